#ifndef EVC_RAW_CORRL_H
#define EVC_RAW_CORRL_H

#include "Basic/Types.h"

// The kernels of the compact cues' raw correlation: plain functions over
// packed value streams. A stream of b bits per value (1 <= b <= 16) is one
// bit stream over 16-bit words, least significant bit first: value i holds
// stream bits i b to (i + 1) b - 1, stream bit j being bit j mod 16 of word
// j / 16, so a value may cross a word. Each value is a b-bit two's-complement
// number, widened to 16 bits as v 2^(16 - b) (the value in the top b bits).
// The correlation of two streams of sizeA values is the sum over i of
// ( a_i b_i + 2048 ) >> 12 (arithmetic shift of the int32 product of the
// widened values), wrapping modulo 2^32. Every kernel reads the
// ceil( sizeA b / 16 ) words that hold the values and nothing beyond, byte by
// byte, so a stream may lie inside an array of 32-bit words. The callers
// check the widths and the lengths; the kernels trust them.

// Value by value, for any two widths.
int32 evc_rawCorrlValues( const uint16* data1A, uint32 bits1A, const uint16* data2A, uint32 bits2A, uint32 sizeA );

// Both streams of one width of 4, 6, 8 or 16 bits (any other width goes value
// by value): 4 values per word, 8 per 3 words, 2 per word, 1 per word. At 4,
// 6 and 8 bits the products of the raw values are summed and scaled once (the
// shift is exact there); at 16 bits each product is rounded on its own. The
// same results as evc_rawCorrlValues, portable.
int32 evc_rawCorrlWords( const uint16* data1A, const uint16* data2A, uint32 bitsA, uint32 sizeA );

// evc_rawCorrlWords with vector bodies for 4, 8 and 16 bits where the
// processor has them (AVX2, chosen at run time on x86; NEON): the same
// results.
int32 evc_rawCorrlFast( const uint16* data1A, const uint16* data2A, uint32 bitsA, uint32 sizeA );

// The kernel that applies: evc_rawCorrlFast for one width of 4, 6, 8 or 16
// bits, else evc_rawCorrlValues.
int32 evc_rawCorrl( const uint16* data1A, uint32 bits1A, const uint16* data2A, uint32 bits2A, uint32 sizeA );

#endif
