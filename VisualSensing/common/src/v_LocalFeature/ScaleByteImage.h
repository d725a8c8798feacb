#ifndef VLF_SCALE_BYTE_IMAGE_H
#define VLF_SCALE_BYTE_IMAGE_H

#include "Basic/TmplArr.h"
#include "Basic/Types.h"

class eim_ByteImage;

// The scan pyramid's rescale: bilinear in integer arithmetic, the same bytes
// on every platform. With W x H the source size and step = factor x 65536
// truncated to an integer (the 16.16 source distance between neighbouring
// outputs), the result is ( W x 65536 ) / step x ( H x 65536 ) / step
// pixels (unsigned 64-bit division). Output row y reads the source rows
// r0 = min( iy, H - 1 ) and r1 = min( iy + 1, H - 1 ) of q = y x step
// (iy = q >> 16, fy = q & 0xFFFF) into a row buffer
//   buf[ x ] = ( ( 65536 - fy ) src( x, r0 ) + fy src( x, r1 ) ) >> 10,
// with buf[ W ] = buf[ W - 1 ]; output column x (p = step x x, ix = p >> 16,
// fx = p & 0xFFFF) is
//   ( ( 65536 - fx ) buf[ ix ] + fx buf[ ix + 1 ] ) >> 22.
// Every shift truncates. A factor below 1 enlarges.

// Column tables and the row buffer, kept by a caller that rescales often so
// that repeated calls of one size allocate nothing.
struct vlf_ScaleScratch
{
    ert_TmplArr< int32 > indexE;
    ert_TmplArr< int32 > fractionE;
    ert_TmplArr< uint16 > rowE;
    // The row's neighbour pairs as words, for the vector body.
    ert_TmplArr< uint32 > pairsE;
};

// The pair words a row of W values needs room for: W + this.
constexpr int32 vlf_PAIR_PADDING = 32;

// dstA is resized and filled from srcA reduced by factorA. Raises ert_Error
// when both are the same image, when the factor is not finite or not above
// 0, when the step is 0 (a factor below 1 / 65536) and when the result would
// not fit the int32 sizes of an image; dstA is then unchanged. An empty
// source gives an empty result.
void vlf_scaleByteImage( const eim_ByteImage& srcA, double factorA, eim_ByteImage& dstA );
void vlf_scaleByteImage( const eim_ByteImage& srcA, double factorA, eim_ByteImage& dstA, vlf_ScaleScratch& scratchA );

// ---------------------------------------------------------------- kernels
// Plain functions over raw pointers; the caller checks the sizes. Each has a
// vector body where the processor has one (AVX2, chosen at run time on x86,
// and NEON) and a portable body with the same results.

// The vertical pass of one output row: bufA[ x ] for x < widthA from the
// source rows r0A and r1A with the 16-bit fraction fyA, then
// bufA[ widthA ] = bufA[ widthA - 1 ] (widthA at least 1).
void vlf_scaleRows( const uint8* r0A, const uint8* r1A, int32 widthA, uint32 fyA, uint16* bufA );
void vlf_scaleRowsPortable( const uint8* r0A, const uint8* r1A, int32 widthA, uint32 fyA, uint16* bufA );

// The horizontal pass of one output row: dstA[ x ] for x < widthA from the
// row buffer of bufWidthA + 1 values with the column tables (indexA[ x ] + 1
// must lie in the buffer, the indices must not fall). pairsA is scratch of
// bufWidthA + vlf_PAIR_PADDING words.
void vlf_scaleColumns( const uint16* bufA, int32 bufWidthA, const int32* indexA, const int32* fractionA, int32 widthA,
                       uint32* pairsA, uint8* dstA );
void vlf_scaleColumnsPortable( const uint16* bufA, const int32* indexA, const int32* fractionA, int32 widthA,
                               uint8* dstA );

#endif
