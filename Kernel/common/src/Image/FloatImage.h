#ifndef EIM_FLOAT_IMAGE_H
#define EIM_FLOAT_IMAGE_H

#include "Image/PixelImage.h"

// The image of 32-bit float pixels, the working image of the filters. It
// takes byte, float, complex (magnitude), amplitude/phase (amplitude) and
// int images (the value rounded to float) in its assignment and arithmetic,
// and all of them but int images in its copies and rescale. Its rotation
// clamps the centre into the source.
class eim_FloatImage : public eim_PixelImage< eim_FloatImage, float, eim_ID_FLOAT_IMAGE >
{
public:
    eim_FloatImage() = default;
    eim_FloatImage( const eim_FloatImage& imageA ) : ert_RefCounter(), eim_PixelImage( imageA ) {}
    // widthA x heightA zeroed pixels.
    eim_FloatImage( int32 widthA, int32 heightA ) { size( widthA, heightA ); }
    ~eim_FloatImage() override = default;
    eim_FloatImage& operator=( const eim_FloatImage& ) = default;
    using eim_PixelImage::operator=;
    using eim_PixelImage::operator*=;

    // Draws the pixels as grey levels: (p - min) 255 / (max - min) (a range
    // of 0 taken as 1), through a byte image.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using eim_Image::paint;

    // This image becomes the widthA x heightA warp of a float image (or an
    // image derived from it): pixel (x, y) samples the source at the
    // inverse of altA, bilinearly in float, outside the source its edge
    // pixels repeating; nothing is rounded. An empty source gives zeros.
    eim_Image& warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA ) override;

    // The largest and smallest pixel; an empty image warns and gives 0.
    float max() const;
    float min() const;
    // Multiplies every pixel.
    eim_Image& operator*=( float factorA );
};

#endif
