/*
 * Moves colour pixels between this image and bitmaps, and warps colour or grey images into it.
 * Painting and writing to image files share one path: a temporary 32-bit bitmap is sized, filled
 * by convertTo and then drawn or written, while reading runs the other way through the bitmap
 * assignment. The warp splits its source into byte planes, runs the grey kernel on each plane and
 * interleaves the results.
 */
#include "Image/RGBByteImage.h"

#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Graphics/PixelAccess.h"
#include "Image/ByteImage.h"
#include "Image/Colour.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"

eim_RGBByteImage::eim_RGBByteImage( const eim_Image& imageA )
{
    operator=( imageA );
}

ebs_Object& eim_RGBByteImage::operator=( const ebs_Object& objectA )
{
    // Images are tried first; a false result leaves a bitmap object as the last source accepted
    // before the error.
    if( eim_assignImage( *this, objectA ) ) return *this;
    if( const egr_BitmapObj* bitmapL = ebs_cast< egr_BitmapObj >( &objectA ) )
    {
        operator=( static_cast< const egr_Bitmap& >( *bitmapL ) );
        return *this;
    }
    throw ert_Error( "%s:\ncannot convert %s into %s", "ebs_Object& eim_RGBByteImage::operator=( const ebs_Object& objectA )",
                     objectA.classId().name(), "eim_RGBByteImage" );
}

// ================================================================ bitmaps

eim_RGBByteImage& eim_RGBByteImage::operator=( const egr_Bitmap& bitmapA )
{
    const egr_PixelType typeL = bitmapA.pixelType();
    // Both range tests on the pixel type depend on the order of the enumerators. This one starts
    // at egr_BIT_MASK while convertTo starts at egr_BYTE_GRAY, so bit masks can be read but not
    // exported.
    if( typeL < egr_BIT_MASK || typeL > egr_LONG_ARGB )
        throw ert_NotImplementedError( "eim_RGBByteImage& eim_RGBByteImage::operator=( const egr_Bitmap& bitmapA ): "
                                       "assignment of bitmap of pixel type '%s' is not implemented",
                                       egr_string( typeL ).cStr() );
    eim_colourPixelsOf( bitmapA, *this );
    return *this;
}

egr_Bitmap& eim_RGBByteImage::convertTo( egr_Bitmap& bitmapA ) const
{
    const egr_PixelType typeL = bitmapA.pixelType();
    if( typeL < egr_BYTE_GRAY || typeL > egr_LONG_ARGB )
        throw ert_NotImplementedError( "egr_Bitmap& eim_RGBByteImage::convertTo( egr_Bitmap& bitmapA ) const: export of "
                                       "image to pixeltype '%s' is not implemented",
                                       egr_string( typeL ).cStr() );
    // The bitmap's own pixel type decides the export format, so the type is passed back in when
    // resizing. A bitmap that already has the right size is written in place.
    if( bitmapA.width() != widthE || bitmapA.height() != heightE )
        bitmapA.size( typeL, widthE, heightE, bitmapA.alignmentExponent() );
    // Tested after the resize, so an empty image still gives the bitmap its size.
    if( size() == 0 ) return bitmapA;
    for( int32 yL = 0; yL < heightE; ++yL )
    {
        const ebs_RGBByte* srcL = row( yL );
        uint8* dstL = bitmapA.row( yL );
        for( int32 xL = 0; xL < widthE; ++xL )
        {
            const uint32 rL = srcL[ xL ].rE, gL = srcL[ xL ].gE, bL = srcL[ xL ].bE;
            switch( typeL )
            {
                case egr_BYTE_GRAY: dstL[ xL ] = eim_rgbToY( int32( rL ), int32( gL ), int32( bL ) ); break;
                // Keeps the top five bits of each channel. Red 255, green 128, blue 64 gives
                // 0x7C00 | 0x0200 | 0x0008 = 0x7E08.
                case egr_SHORT_555_RGB: egr_store16( dstL, xL, uint16( ( rL & 0xF8 ) << 7 | ( gL & 0xF8 ) << 2 | bL >> 3 ) ); break;
                // Green keeps six bits here, so red moves up by one. The same colour gives 0xF800
                // | 0x0400 | 0x0008 = 0xFC08.
                case egr_SHORT_565_RGB: egr_store16( dstL, xL, uint16( ( rL & 0xF8 ) << 8 | ( gL & 0xFC ) << 3 | bL >> 3 ) ); break;
                default: egr_store32( dstL, xL, rL << 16 | gL << 8 | bL ); break;
            }
        }
    }
    return bitmapA;
}

// ================================================================ painting

void eim_RGBByteImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    if( widthE == 0 || heightE == 0 ) return;
    egr_Bitmap bitmapL;
    // Sized beforehand to fix the 32-bit type; convertTo then finds matching dimensions and leaves
    // the bitmap's layout alone.
    bitmapL.size( egr_LONG_RGB, widthE, heightE, 2 );
    convertTo( bitmapL );
    graphicsA.drawBitmap( xA, yA, widthE, heightE, bitmapL, 0, 0, widthE, heightE );
}

void eim_RGBByteImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    if( widthE == 0 || heightE == 0 ) return;
    eim_RGBByteImage scaledL;
    scaledL.rescale( *this, widthA, heightA );
    // The copy already has the target size, so the unscaled paint finishes the work, and it draws
    // nothing if the target is empty.
    scaledL.paint( graphicsA, xA, yA );
}

// ================================================================ warp

eim_Image& eim_RGBByteImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA )
{
    const bool greyL = imageA.isA( eim_ByteImage::staticClassId() );
    if( !greyL && !imageA.isA( staticClassId() ) )
        throw ert_Error( "warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument" );
    // Checked before this image is touched, so a refused size leaves its pixels as they were.
    eim_checkSize( widthA, heightA,
                   "eim_Image& eim_RGBByteImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 "
                   "widthA, int32 heightA )" );
    // Each channel as a grey plane through the grey warp's kernel; a grey
    // source is its own plane for all three.
    const int32 srcWidthL = imageA.width(), srcHeightL = imageA.height();
    eim_ByteImage planeL[ 3 ];
    if( greyL )
    {
        planeL[ 0 ] = static_cast< const eim_Image& >( imageA );
    }
    else
    {
        const ebs_RGBByte* srcL = eim_pixelsOf< ebs_RGBByte >( imageA ).data();
        for( eim_ByteImage& pL : planeL ) pL.size( srcWidthL, srcHeightL );
        for( int32 iL = 0; iL < imageA.size(); ++iL )
        {
            planeL[ 0 ].data()[ iL ] = srcL[ iL ].rE;
            planeL[ 1 ].data()[ iL ] = srcL[ iL ].gE;
            planeL[ 2 ].data()[ iL ] = srcL[ iL ].bE;
        }
    }
    // Sized only after the source has been copied into planes, so imageA may be this image itself.
    // That is also why the source dimensions were saved above.
    size( widthA, heightA );
    if( size() == 0 ) return *this;
    // An empty source has no pixel to sample, so the kernel is not called.
    if( srcWidthL == 0 || srcHeightL == 0 )
    {
        fill( ebs_RGBByte( 0, 0, 0 ) );
        return *this;
    }
    // The kernel goes from each destination pixel back to the source, hence the inverse; it is
    // made on a copy because altA is const.
    ets_Float2DAlt inverseL( altA );
    inverseL.invert();
    eim_ByteImage outL[ 3 ];
    const int32 channelsL = greyL ? 1 : 3;
    for( int32 cL = 0; cL < channelsL; ++cL )
    {
        outL[ cL ].size( widthA, heightA );
        eim_warpFloat( planeL[ cL ].data(), srcWidthL, srcHeightL, inverseL, widthA, heightA, outL[ cL ].data() );
    }
    const uint8* rL = outL[ 0 ].data();
    // For a grey source all three pointers read plane 0, and the other two output planes stay
    // empty.
    const uint8* gL = outL[ greyL ? 0 : 1 ].data();
    const uint8* bL = outL[ greyL ? 0 : 2 ].data();
    ebs_RGBByte* dstL = data();
    for( int32 iL = 0; iL < size(); ++iL ) dstL[ iL ] = ebs_RGBByte( rL[ iL ], gL[ iL ], bL[ iL ] );
    return *this;
}

// ================================================================ stored forms

esm_OutStream& eim_RGBByteImage::write( esm_OutStream& outA ) const
{
    // Only the image-file modes go through a bitmap; other streams use the base class's stored
    // form, and read makes the same split.
    if( !egr_isImageFileIOType( outA.ioType() ) ) return eim_PixelImage::write( outA );
    egr_Bitmap bitmapL;
    bitmapL.size( egr_LONG_RGB, widthE, heightE, 2 );
    convertTo( bitmapL );
    bitmapL.write( outA );
    return outA;
}

esm_InStream& eim_RGBByteImage::read( esm_InStream& inA )
{
    if( !egr_isImageFileIOType( inA.ioType() ) ) return eim_PixelImage::read( inA );
    egr_Bitmap bitmapL;
    bitmapL.read( inA );
    // The bitmap assignment resizes this image to whatever the file held.
    operator=( bitmapL );
    return inA;
}
