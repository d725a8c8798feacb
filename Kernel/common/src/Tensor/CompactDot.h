#ifndef ETS_COMPACT_DOT_H
#define ETS_COMPACT_DOT_H

#include "Basic/Types.h"

// The kernels of the compact vectors, over raw packed words.
//
// Packing: sizeA signed two's-complement fields of bitsA bits (2 to 16),
// least significant bit first in consecutive 16-bit words: field i occupies
// stream bits i * bitsA to i * bitsA + bitsA - 1, bit 0 being bit 0 of word
// 0. The value of a field is the int16 whose top bitsA bits hold it (field
// << (16 - bitsA)); callers scale it by the vector's backward factor. The
// words must hold every field's bits, at least ceil( bitsA * sizeA / 16 );
// nothing past them is read. bitsA outside 2 to 16 raises ert_InternalError
// (the vectors check their widths before they get here).
//
// Sixteen fields are always bitsA whole words, so the kernels unpack sixteen
// fields at a time with the shifts known at compile time, and the last
// fields one by one with the generic bit reader.

// The sum over i < sizeA of value( i ) * xA[ i ]: each product formed in
// float and added in double, element i to partial sum i % 8, the eight sums
// added at the end as ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)). The
// order is part of the result: every variant below adds in it.
double ets_compactDotSum( const uint16* wordsA, int32 sizeA, int32 bitsA, const float* xA );
// The same sum with every field taken by the generic bit reader; the
// reference of the word-wise paths, which give the same bits.
double ets_compactDotSumGeneric( const uint16* wordsA, int32 sizeA, int32 bitsA, const float* xA );

// outA[ i ] = float( value( i ) ) * factorA for i < sizeA.
void ets_compactDecode( const uint16* wordsA, int32 sizeA, int32 bitsA, float factorA, float* outA );
// The value of field indexA by the generic bit reader.
int16 ets_compactField( const uint16* wordsA, int64 indexA, int32 bitsA );

#endif
