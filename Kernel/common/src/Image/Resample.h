#ifndef EIM_RESAMPLE_H
#define EIM_RESAMPLE_H

#include "Basic/TmplArr.h"
#include "Basic/Types.h"
#include "Basic/UVByte.h"

// The per-pixel kernels of the byte image's section copy, halving, bilinear
// resampling and rotation: plain functions over raw pointers, sizes and row
// strides (in pixels). The image classes check their arguments and call
// these; the kernels trust them. Rows are contiguous, so the loops are
// written for the compiler to vectorise (AVX2, NEON).

#if defined( __x86_64__ ) || defined( __i386__ )
// Whether the processor runs AVX2: the vector bodies of the image kernels
// are chosen by it at run time on x86.
bool eim_haveAvx2();
#endif

// ---------------------------------------------------------------- section copy

// Copies a widthA x heightA block whose top left corner is the source
// position (srcXA, srcYA) into dstA. Every source row and column is clamped
// into the source, so a block reaching outside repeats the edge pixels. The
// source must hold at least one pixel.
void eim_copyReplicated( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA,
                         int32 widthA, int32 heightA, uint8* dstA, int32 dstStrideA );
// The same from float pixels, each stored as the low 8 bits of its unsigned
// truncation.
void eim_copyReplicated( const float* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA,
                         int32 widthA, int32 heightA, uint8* dstA, int32 dstStrideA );
// The same for chroma pairs.
void eim_copyReplicated( const ebs_UVByte* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA,
                         int32 widthA, int32 heightA, ebs_UVByte* dstA, int32 dstStrideA );

// ---------------------------------------------------------------- halving

// Halves the width: output pixel x of a row is (a + b + 1) >> 1 of the input
// pixels 2x and 2x + 1; outWidthA output pixels per row.
void eim_halveWidth( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 heightA, uint8* dstA,
                     int32 dstStrideA );
// Halves the height: output row y is (a + b + 1) >> 1 of the input rows 2y
// and 2y + 1; outHeightA output rows of widthA pixels.
void eim_halveHeight( const uint8* srcA, int32 srcStrideA, int32 widthA, int32 outHeightA, uint8* dstA,
                      int32 dstStrideA );
// Both in one pass, the width first: exactly eim_halveWidth followed by
// eim_halveHeight, without the intermediate image.
void eim_halveBoth( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 outHeightA, uint8* dstA,
                    int32 dstStrideA );

// ---------------------------------------------------------------- bilinear

// The taps of one axis of the bilinear resampling from srcSizeA to
// dstSizeA pixels (both at least 1): for output i the source pixels i0 and
// i1 and their weights w1 (of i1) and w0 = 1 - w1 (of i0). The position of
// output i is i times the step, accumulated in float from 0.0; the step is
// src / dst when shrinking, (src - 1) / (dst - 1) when enlarging and 1 when
// equal. A position at or beyond the last source pixel takes the last pixel
// whole; a source of one pixel uses it alone.
void eim_bilinearTaps( int32 srcSizeA, int32 dstSizeA, int32* i0A, int32* i1A, float* w0A, float* w1A );

// The horizontal taps of a resampling, shared by every row: output i takes
// the source pixels x0[ i ] and x0[ i ] + 1 (both 0 for a source one pixel
// wide) with the weights w0[ i ] and w1[ i ]. For the vector bodies the
// outputs also come in blocks of eim_TAP_BLOCK: block b reads the 16 source
// bytes from base[ b ], and mask[ b ] holds the offsets of its first taps
// (bytes 0 to 7) and second taps (bytes 8 to 15) in them. The leading
// blocks whose bytes lie inside the row are listed; the rest of a row goes
// the portable way.
constexpr int32 eim_TAP_BLOCK = 8;
struct eim_RowTaps
{
    int32 srcWidth;
    int32 width;
    const int32* x0;
    const float* w0;
    const float* w1;
    int32 blocks;
    const int32* base;
    const uint8* mask;
};

// The blocks of the taps x0A (widthA outputs on a source row of srcWidthA
// pixels) into baseA and maskA (room for widthA / eim_TAP_BLOCK blocks);
// returns the number of leading blocks whose 16 bytes lie inside the row.
int32 eim_tapBlocks( int32 srcWidthA, const int32* x0A, int32 widthA, int32* baseA, uint8* maskA );

// One row of the horizontal pass: outA[ i ] = row[ x0[ i ] + 1 ] * w1[ i ] +
// row[ x0[ i ] ] * w0[ i ], in float. pairsA is scratch for the width.
// eim_bilinearRow takes a vector body where the processor has one (AVX2,
// NEON); eim_bilinearRowPortable is the plain body, with the same results.
void eim_bilinearRow( const uint8* rowA, const eim_RowTaps& tapsA, uint16* pairsA, float* outA );
void eim_bilinearRowPortable( const uint8* rowA, const eim_RowTaps& tapsA, uint16* pairsA, float* outA );
// One output row of the vertical pass: the unsigned truncation of
// row1[ i ] * w1 + row0[ i ] * w0, in float (NEON body where present; the
// plain loop vectorises elsewhere).
void eim_bilinearBlend( const float* row0A, const float* row1A, float w0A, float w1A, int32 widthA, uint8* dstA );
void eim_bilinearBlendPortable( const float* row0A, const float* row1A, float w0A, float w1A, int32 widthA,
                                uint8* dstA );

// Scratch memory of the resampling, kept by its owner between calls so
// that repeated calls of one size allocate nothing.
struct eim_ResampleScratch
{
    // The taps of both axes and the blocks of the horizontal ones.
    ert_TmplArr< int32 > x0E, x1E, y0E, y1E, baseE;
    ert_TmplArr< float > wx0E, wx1E, wy0E, wy1E;
    ert_TmplArr< uint8 > maskE;
    // Two horizontally resampled rows and the tap pairs of one.
    ert_TmplArr< float > row0E, row1E;
    ert_TmplArr< uint16 > pairsE;
    // Intermediate images of the halving.
    ert_TmplArr< uint8 > bytesE;
};

// Resamples a srcWidthA x srcHeightA byte image (rows srcStrideA apart)
// bilinearly to dstWidthA x dstHeightA (all at least 1) with the taps of
// eim_bilinearTaps on both axes: the value of an output pixel is
// (P[y1][x1] w1x + P[y1][x0] w0x) w1y + (P[y0][x1] w1x + P[y0][x0] w0x) w0y
// in float, stored as its unsigned truncation.
void eim_bilinear( const uint8* srcA, int32 srcStrideA, int32 srcWidthA, int32 srcHeightA, uint8* dstA,
                   int32 dstWidthA, int32 dstHeightA, eim_ResampleScratch& scratchA );

// ---------------------------------------------------------------- rotation

// The rotated copy of a widthA x heightA image about (centerXA, centerYA)
// (inside the image): output pixel (x, y) samples the source, repeated
// periodically, at sx = s cy + (1 - c) cx - s y + c x, sy = (1 - c) cy - s cx
// + c y + s x with c = cosA and s = sinA, in float, and blends its four
// neighbours in double. A position below 0 gets one period added in float;
// positions still outside wrap with a full modulo.
void eim_rotate( const uint8* srcA, int32 widthA, int32 heightA, float cosA, float sinA, int32 centerXA,
                 int32 centerYA, uint8* dstA );

// The position sA on one axis of a source of nA pixels repeated
// periodically: tap i0, its right neighbour i1 (the first pixel after the
// last one) and the fraction f. One period is added to a position below 0
// in float, so positions within one period outside give the classic
// results; positions further outside (and beyond int32) wrap with a full
// modulo; NaN and infinities give pixel 0.
void eim_periodicTaps( float sA, int32 nA, int32& i0A, int32& i1A, float& fA );

// A quarter turn given as the float nearest to it leaves a cosine or sine
// within one unit in the last place of the angle from 0; taken as 0 (and
// the other as +-1), quarter turns move pixels exactly instead of blending
// neighbours.
void eim_snapQuarterTurn( float angleA, float& cosA, float& sinA );

#endif
