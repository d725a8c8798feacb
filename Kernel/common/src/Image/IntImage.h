#ifndef EIM_INT_IMAGE_H
#define EIM_INT_IMAGE_H

#include "Image/PixelImage.h"

// The image of int32 pixels. Float pixels arrive truncated toward zero and
// saturated (NaN as 0); sums and products wrap in two's complement. The
// rotation centre must lie inside the source, its bounds included.
class eim_IntImage : public eim_PixelImage< eim_IntImage, int32, eim_ID_INT_IMAGE >
{
public:
    eim_IntImage() = default;
    eim_IntImage( const eim_IntImage& imageA ) : ert_RefCounter(), eim_PixelImage( imageA ) {}
    eim_IntImage( int32 widthA, int32 heightA ) { size( widthA, heightA ); }
    ~eim_IntImage() override = default;
    eim_IntImage& operator=( const eim_IntImage& ) = default;
    using eim_PixelImage::operator=;
};

// The image of int16 pixels: values of other kinds keep their low 16 bits
// (float pixels after the saturating truncation to int32), colour pixels
// give their luminance and camera frames their Y plane; arithmetic wraps
// modulo 65536.
class eim_ShortImage : public eim_PixelImage< eim_ShortImage, int16, eim_ID_SHORT_IMAGE >
{
public:
    eim_ShortImage() = default;
    eim_ShortImage( const eim_ShortImage& imageA ) : ert_RefCounter(), eim_PixelImage( imageA ) {}
    eim_ShortImage( int32 widthA, int32 heightA ) { size( widthA, heightA ); }
    ~eim_ShortImage() override = default;
    eim_ShortImage& operator=( const eim_ShortImage& ) = default;
    using eim_PixelImage::operator=;

    // Draws the pixels through a byte image: the low 8 bits of each, 0 for
    // negative pixels. Nothing for an empty image.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    // Draws a copy rescaled to widthA x heightA.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using eim_Image::paint;

    // From a complex or amplitude/phase image: the value chosen by typeA
    // (real part, imaginary part, magnitude) mapped from minA .. maxA onto
    // -32767 .. 32767; from complex pixels truncated, from amplitude/phase
    // pixels rounded, both saturated to int32 and kept as their low 16 bits.
    // Other kinds, conversion types and an empty range (maxA == minA) raise
    // ert_Error.
    eim_ShortImage& import( const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA );
};

#endif
