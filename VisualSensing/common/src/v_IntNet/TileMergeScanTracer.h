#ifndef VIN_TILE_MERGE_SCAN_TRACER_H
#define VIN_TILE_MERGE_SCAN_TRACER_H

#include "Basic/TypedArr.h"
#include "Image/ByteImage.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"

// ---------------------------------------------------------------- tile inputs

// The float input of the tile at (xA, yA) of wA x hA pixels: (byte - 128)
// 0.0078 of the window's bytes when it lies inside the image; otherwise the
// window warped out of the image by the translation (-xA, -yA)
// (eim_filterWarp: interpolated, scale threshold 2, no coordinate
// adjustment; positions outside take the edge pixels) into warpA, bufA its
// work buffer. tileA becomes wA x hA.
void vin_cutFloatTile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Image& tileA,
                       eim_ByteImage& warpA, ebs_ByteArr& bufA );

// The 8-bit input of the same tile: byte - 128 with exponent -7. Outside the
// image each pixel comes from the nearest one inside (row and column
// clamped), so the border is replicated; an image without pixels gives
// zeros. tileA becomes wA x hA.
void vin_cutInt8Tile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Int8Image& tileA );

#endif
