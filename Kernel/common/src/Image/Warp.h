#ifndef EIM_WARP_H
#define EIM_WARP_H

#include "Basic/TypedArr.h"
#include "Image/ByteImage.h"
#include "Tensor/Alt.h"

// The fast affine warps of grey images, for the scanning loops: the
// destination pixel (x, y) samples the source at the inverse of altA
// (altA maps source positions to destination positions), in 16.16 fixed
// point. A patch whose four corners sample inside the source runs without
// border tests; otherwise every pixel repeats the source's edge pixels
// outside it. With scaleThresholdA above 0 a strongly shrinking map first
// reduces the source region that the patch covers (plus two pixels) by
// 2 x 2 means, k times, until the smaller source step is at most the
// threshold. The work buffer receives that region (or a copy of the source
// when dstImageA is srcImageA); a caller that warps many patches passes one
// buffer, so that nothing is allocated after the first.
//
// Sources and patches wider or higher than 32768 raise ert_Error; a source
// without pixels or a map whose matrix has determinant 0 (or that is not
// finite) gives a zero-filled patch. Positions are computed in 64 bits, so
// maps that reach far outside the source still take the edge pixels.

// Bilinear: top = ( ( 65536 - fx ) a + 2048 + fx b ) >> 12 on two rows, then
// ( ( 65536 - fy ) top + 0x80000 + fy bottom ) >> 20. With coordAdjustA the
// map refers to pixel centres.
void eim_filterWarpInterpolation( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA,
                                  int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA,
                                  bool coordAdjustA );
// Nearest pixel, halves rounding up.
void eim_filterWarpPixelReplication( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA,
                                     const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA,
                                     float scaleThresholdA );
// One of the two by interpolateA.
void eim_filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                     int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, bool interpolateA, bool coordAdjustA );
// The same with a work buffer of its own for the call.
void eim_filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                     int32 heightA, float scaleThresholdA, bool interpolateA, bool coordAdjustA );

// ---------------------------------------------------------------- kernels

// The float warp of eim_ByteImage::warp over raw pixels: destination pixel
// (x, y) samples the source at the running float sums from ( tx + xy y,
// ty + yy y ) by ( xx, yx ) per column of mapA (the map from destination to
// source); the index is the nearest integer to p - 0.49999, outside the
// source the edge rows and columns repeat, blends are rounded to the
// nearest integer. A vector body where the processor has one (AVX2, NEON);
// the portable body gives the same results.
void eim_warpFloat( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA, int32 widthA,
                    int32 heightA, uint8* dstA );
void eim_warpFloatPortable( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA,
                            int32 widthA, int32 heightA, uint8* dstA );

// The same rule over float pixels, nothing rounded: the float image's warp.
void eim_warpFloatPixels( const float* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA,
                          int32 widthA, int32 heightA, float* dstA );

// A map from destination pixels to source positions in 16.16 fixed point:
// pixel (c, r) samples ( tx + c xx + r xy, ty + c yx + r yy ).
struct eim_FixedMap
{
    int64 xx, xy, yx, yy, tx, ty;
};

// Bilinear sampling of a widthA x heightA patch from a source of srcWidthA
// pixels per row whose every sampled position has its integer part in
// [ 0, W - 2 ] x [ 0, H - 2 ] (the caller has checked the four corners).
// A vector body where the processor has one (AVX2, NEON); the portable body
// gives the same results.
void eim_warpBilinearInside( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA,
                             int32 heightA, uint8* dstA );
void eim_warpBilinearInsidePortable( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA,
                                     int32 heightA, uint8* dstA );

// Nearest-pixel sampling (halves round up) of a widthA x heightA patch from
// a srcWidthA x srcHeightA source whose every rounded position lies in
// [ 0, W - 1 ] x [ 0, H - 1 ] (the caller has checked the four corners).
// A vector body where the processor has one (AVX2, NEON); the portable body
// gives the same results.
void eim_warpNearestInside( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA,
                            int32 widthA, int32 heightA, uint8* dstA );
void eim_warpNearestInsidePortable( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA,
                                    int32 widthA, int32 heightA, uint8* dstA );

#endif
