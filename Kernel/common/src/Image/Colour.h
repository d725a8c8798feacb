#ifndef EIM_COLOUR_H
#define EIM_COLOUR_H

#include "Basic/UVByte.h"
#include "Basic/ValueTypes.h"
#include "Image/Image.h"

class egr_Bitmap;

// The colour conversions of the image library, in 32-bit integers with
// 16-bit fixed-point constants, arithmetic right shifts and clamping to
// 0..255. A chroma value c stands for the signed value c - 128; 128 is
// neutral.

static_assert( sizeof( ebs_RGBByte ) == 3, "a colour pixel is three bytes" );

inline uint8 eim_clampToByte( int32 valueA )
{
    return uint8( valueA < 0 ? 0 : ( valueA > 255 ? 255 : valueA ) );
}

// Y of a colour: (19596 r + 38469 g + 7471 b + 32768) >> 16.
inline uint8 eim_rgbToY( int32 redA, int32 greenA, int32 blueA )
{
    return eim_luminance( uint32( redA ), uint32( greenA ), uint32( blueA ) );
}

// The chroma pair of a colour:
// u = clamp( ( ( -9568 r - 18874 g + 28443 b + 32768 ) >> 16 ) + 128 ),
// v = clamp( ( ( 40436 r - 33883 g - 6554 b + 32768 ) >> 16 ) + 128 ).
inline ebs_UVByte eim_rgbToUV( int32 redA, int32 greenA, int32 blueA )
{
    return ebs_UVByte( eim_clampToByte( ( ( -9568 * redA - 18874 * greenA + 28443 * blueA + 32768 ) >> 16 ) + 128 ),
                       eim_clampToByte( ( ( 40436 * redA - 33883 * greenA - 6554 * blueA + 32768 ) >> 16 ) + 128 ) );
}

// The colour of a luminance and a chroma pair, with u' = u - 128 and
// v' = v - 128: r = clamp( ( Y 65536 + 74442 v' + 32768 ) >> 16 ),
// g = clamp( ( Y 65536 - 25947 u' - 37899 v' + 32768 ) >> 16 ),
// b = clamp( ( Y 65536 + 133770 u' + 32768 ) >> 16 ).
inline ebs_RGBByte eim_yuvToRgb( int32 yA, int32 uA, int32 vA )
{
    const int32 uL = uA - 128, vL = vA - 128, yL = yA * 65536 + 32768;
    return ebs_RGBByte( eim_clampToByte( ( yL + 74442 * vL ) >> 16 ),
                        eim_clampToByte( ( yL - 25947 * uL - 37899 * vL ) >> 16 ),
                        eim_clampToByte( ( yL + 133770 * uL ) >> 16 ) );
}

// ---------------------------------------------------------------- row kernels

// rowsA rows of widthA luminance pixels (rows yStrideA bytes apart) that
// share one chroma row into colour rows dstStrideA pixels apart: pixel x
// takes the pair uvA[ ( x + offsetXA ) >> log2RatioA ] (0 <= offsetXA <
// 2^log2RatioA; the chroma row must hold every pair that is reached).
// Each pair's terms are computed once for its whole block. Frames at full
// chroma resolution and at half resolution without offset take a vector
// body where the processor has one (AVX2, NEON); the portable body gives the
// same results.
void eim_yuvToRgbRows( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA, int32 rowsA, int32 widthA,
                       int32 log2RatioA, int32 offsetXA, ebs_RGBByte* dstA, int32 dstStrideA );
void eim_yuvToRgbRowsPortable( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA, int32 rowsA, int32 widthA,
                               int32 log2RatioA, int32 offsetXA, ebs_RGBByte* dstA, int32 dstStrideA );

// widthA colours into luminance and chroma at full resolution (vector body
// where present, the same results).
void eim_rgbToYuvRow( const ebs_RGBByte* srcA, int32 widthA, uint8* yA, ebs_UVByte* uvA );
void eim_rgbToYuvRowPortable( const ebs_RGBByte* srcA, int32 widthA, uint8* yA, ebs_UVByte* uvA );
// widthA colours into their luminance only (vector body where present, the
// same results).
void eim_rgbToYRow( const ebs_RGBByte* srcA, int32 widthA, uint8* yA );
void eim_rgbToYRowPortable( const ebs_RGBByte* srcA, int32 widthA, uint8* yA );

// ---------------------------------------------------------------- colour pixels and bitmaps

// The colour pixels of a bitmap of any of its six pixel types, sized to it:
// bit mask 255 or 0 in every channel (most significant bit first), grey in
// every channel, 555 ( ( p & 0x7C00 ) >> 7, ( p & 0x3E0 ) >> 2, ( p << 3 ) &
// 0xFF ), 565 ( ( p & 0xF800 ) >> 8, ( p & 0x7E0 ) >> 3, ( p << 3 ) & 0xFF ),
// RGB and ARGB words ( p >> 16, p >> 8, p ) & 0xFF.
void eim_colourPixelsOf( const egr_Bitmap& bitmapA, eim_TmplImage< ebs_RGBByte >& pixelsA );
// A new egr_LONG_RGB bitmap (alignment exponent 2) of the pixels, each word
// r << 16 | g << 8 | b.
void eim_colourBitmapOf( const eim_TmplImage< ebs_RGBByte >& pixelsA, egr_Bitmap& bitmapA );

#endif
