#ifndef EPI_CAMERA_PLANES_H
#define EPI_CAMERA_PLANES_H

#include "Basic/Types.h"
#include "Basic/UVByte.h"

// The plane kernels behind epi_CommonDCR::putImage: camera planes given by a
// base pointer, a pixel stride and a row stride (byte (x, y) at base + y
// rowStride + x pixelStride, offsets in 64 bits; strides may be negative)
// copied into images whose row stride is their width. Callers check the
// pointers and sizes.

// The NV21 conversion of a chroma value, in 32-bit integers with arithmetic
// right shifts: U' = ( ( U - 128 ) 55648 + 32768 ) >> 16, plus 128 (never
// leaves 0 ... 255); V' = ( ( V - 128 ) 79075 + 32768 ) >> 16, plus 128,
// clamped to 0 ... 255.
constexpr uint8 epi_nv21U( int32 uA )
{
    return uint8( ( ( ( uA - 128 ) * 55648 + 32768 ) >> 16 ) + 128 );
}
constexpr uint8 epi_nv21V( int32 vA )
{
    const int32 vL = ( ( ( vA - 128 ) * 79075 + 32768 ) >> 16 ) + 128;
    return uint8( vL < 0 ? 0 : ( vL > 255 ? 255 : vL ) );
}

// widthA x heightA bytes of a plane into dstA (row stride widthA); one block
// copy where the plane is dense.
void epi_copyPlane( const uint8* srcA, int32 pixelStrideA, int32 rowStrideA, int32 widthA, int32 heightA, uint8* dstA );

// The chroma of a camera frame of widthA x heightA pixels into pairs (row
// stride widthA), NV21-converted when convertA is set, else as they are.
// 4:4:4: pair (x, y) from the samples (x, y) of the U and V planes.
// 4:2:0 (even sizes): the samples (i, j) fill the pairs (2i, 2j), (2i + 1,
// 2j), (2i, 2j + 1), (2i + 1, 2j + 1), as two 32-bit stores. Both convert
// through tables of the 256 values.
void epi_chroma444( const uint8* uA, int32 uPixelStrideA, int32 uRowStrideA, const uint8* vA, int32 vPixelStrideA,
                    int32 vRowStrideA, int32 widthA, int32 heightA, bool convertA, ebs_UVByte* dstA );
void epi_chroma420( const uint8* uA, int32 uPixelStrideA, int32 uRowStrideA, const uint8* vA, int32 vPixelStrideA,
                    int32 vRowStrideA, int32 widthA, int32 heightA, bool convertA, ebs_UVByte* dstA );

#endif
