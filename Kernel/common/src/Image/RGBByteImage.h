#ifndef EIM_RGB_BYTE_IMAGE_H
#define EIM_RGB_BYTE_IMAGE_H

#include "Image/PixelImage.h"

class egr_Bitmap;

// The colour image: one ebs_RGBByte (r, g, b) per pixel. Grey images give
// r = g = b, camera frames their colours; sums and differences of colour
// images saturate per channel. Copies replicate the edge pixels (a block
// beside the image is only a warning); rescale halves by rounded pair means
// and blends bilinearly in bytes; warps sample each channel as the grey
// warp does.
//
// Stored forms: in the image-file modes a 32-bit RGB bitmap in the file's
// format (BMP, TIFF, PPM; reading takes every bitmap the files give);
// otherwise version 1.00, text "width = ", "height = " and one line per row
// of "[r = 1, g = 2, b = 3]" separated by ", ", binary the int32 width and
// height and three bytes per pixel.
class eim_RGBByteImage : public eim_PixelImage< eim_RGBByteImage, ebs_RGBByte, eim_ID_RGB_BYTE_IMAGE >
{
public:
    eim_RGBByteImage() = default;
    eim_RGBByteImage( const eim_RGBByteImage& imageA ) : ert_RefCounter(), eim_PixelImage( imageA ) {}
    // The converting assignment from the image.
    explicit eim_RGBByteImage( const eim_Image& imageA );
    eim_RGBByteImage( int32 widthA, int32 heightA ) { size( widthA, heightA ); }
    ~eim_RGBByteImage() override = default;
    eim_RGBByteImage& operator=( const eim_RGBByteImage& ) = default;
    using eim_PixelImage::operator=;

    // An image: the converting assignment; an egr_BitmapObj: its bitmap; an
    // eim_PreImage: it fills this image; anything else raises ert_Error
    // "...:\ncannot convert <name> into eim_RGBByteImage".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Draws the pixels as a 32-bit RGB bitmap at (x, y), or a copy rescaled
    // to widthA x heightA; nothing for an empty image.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    void paint( const egr_Graphics& graphicsA ) const { paint( graphicsA, 0, 0 ); }
    using eim_Image::paint;

    // Exports into the bitmap (resized to the image with its own type and
    // exponent when the sizes differ): grey by luminance, 555, 565, 32-bit
    // RGB and ARGB (top byte 0). Other types raise ert_NotImplementedError.
    egr_Bitmap& convertTo( egr_Bitmap& bitmapA ) const override;
    // Sized to the bitmap: mask bits as black and white, grey, 555, 565 and
    // 32-bit pixels; other types raise ert_NotImplementedError.
    eim_RGBByteImage& operator=( const egr_Bitmap& bitmapA );

    // This image becomes the widthA x heightA warp of a colour or grey
    // image (r = g = b): each channel sampled at the inverse of altA by the
    // grey warp's rule. An empty source gives black. Other sources raise
    // ert_Error "warp: only eim_RGBByteImage or eim_ByteImage allowed as first
    // argument".
    eim_Image& warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA ) override;

private:
    friend class eim_PixelImage< eim_RGBByteImage, ebs_RGBByte, eim_ID_RGB_BYTE_IMAGE >;
    // A camera frame by its colours.
    void assignFrame( const eim_SegmLCByteImage& frameA ) { frameA.toRGB( *this ); }
};

// Counted pointer to a colour image.
class eim_RGBByteImagePtr : public ert_TmplPtr< eim_RGBByteImage >
{
public:
    eim_RGBByteImagePtr() = default;
    eim_RGBByteImagePtr( eim_RGBByteImage* imageA ) : ert_TmplPtr< eim_RGBByteImage >( imageA ) {}
    eim_RGBByteImagePtr( const eim_RGBByteImagePtr& ) = default;
    eim_RGBByteImagePtr& operator=( const eim_RGBByteImagePtr& ) = default;
    ~eim_RGBByteImagePtr() override = default;
};

#endif
