#ifndef EIM_HALVING_H
#define EIM_HALVING_H

#include "Basic/Types.h"

// The kernels that halve and double image planes: plain functions over raw
// pointers, sizes and row strides. A plane holds channelsA interleaved byte
// channels per pixel (1 for grey, 2 for chroma pairs, 3 for colours); each
// channel is computed on its own. The callers check their arguments.

// ---------------------------------------------------------------- rounded 2 x 2 means

// Output pixel (i, j) is ( a + b + c + d + 2 ) >> 2 of the input pixels
// (2i, 2j), (2i + 1, 2j), (2i, 2j + 1), (2i + 1, 2j + 1), for i < outWidthA
// and j < outHeightA (strides in bytes). The output may lie over the input
// (the same block, with dstStrideA at most srcStrideA / 2 rounded up): rows
// are read before they are written. One channel takes a vector body where
// the processor has one (AVX2, NEON); eim_meanOf2x2Portable gives the same
// results.
void eim_meanOf2x2( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 outHeightA, int32 channelsA,
                    uint8* dstA, int32 dstStrideA );
void eim_meanOf2x2Portable( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 outHeightA, int32 channelsA,
                            uint8* dstA, int32 dstStrideA );

// ---------------------------------------------------------------- planes of a camera frame

// The planes below are contiguous (row stride = width x channels) and hold 1
// or 2 channels; the output must not overlap the input.

// Box halving of a widthA x heightA plane into ( widthA + 1 ) / 2 x
// ( heightA + 1 ) / 2: a full 2 x 2 block gives ( a + b + c + d ) >> 2; an odd
// last column gives ( top + bottom ) >> 1, an odd last row ( left + right )
// >> 1, and the corner of both the pixel itself.
void eim_boxHalve( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA );
// Box doubling into 2 widthA x 2 heightA: every pixel fills a 2 x 2 block.
void eim_boxDouble( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA );

// The horizontal pass of the filtered halving, widthA x heightA into
// ( widthA + 1 ) / 2 x heightA (widthA at least 1): output i below the last is
// ( s[ 2i ] + 2 s[ 2i + 1 ] + s[ 2i + 2 ] ) >> 2; the last is s[ widthA - 1 ]
// for an odd width, else ( a + ( a >> 1 ) + 2 b + ( b >> 1 ) ) >> 2 of the
// last two pixels a, b.
void eim_filterHalveRows( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA );
// The vertical pass, the same rule on rows: widthA x heightA into widthA x
// ( heightA + 1 ) / 2 (heightA at least 1).
void eim_filterHalveColumns( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA );
// The vertical pass of the filtered doubling, widthA x heightA into widthA x
// 2 heightA: rows 0 and 1 are source row 0, row 2y + 1 is source row y and
// row 2y (y >= 1) is ( row y - 1 + row y ) >> 1.
void eim_filterDoubleColumns( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA );
// The horizontal pass, the same rule along rows: widthA x heightA into
// 2 widthA x heightA.
void eim_filterDoubleRows( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA );

// Halves the width by rounded pair averages: output pixel x of a row is
// ( s[ 2x ] + s[ 2x + 1 ] + 1 ) >> 1 per channel, outWidthA outputs per row
// (strides in bytes). The height is halved the same way by eim_halveHeight
// over rows of width x channels bytes.
void eim_pairMeanRows( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 heightA, int32 channelsA,
                       uint8* dstA, int32 dstStrideA );

#endif
