#include "Image/Colour.h"

#include "Graphics/Bitmap.h"
#include "Graphics/PixelAccess.h"

// ================================================================ Y+UV to RGB

namespace
{

// The chroma terms of one pair. Y 65536 is a multiple of 65536, so
// ( Y 65536 + t + 32768 ) >> 16 = Y + ( ( t + 32768 ) >> 16 ): a colour
// channel is its luminance plus a term of the pair alone, clamped.
struct ChromaTerms
{
    int32 red, green, blue;

    explicit ChromaTerms( const ebs_UVByte& pairA )
    {
        const int32 uL = int32( pairA.u ) - 128, vL = int32( pairA.v ) - 128;
        red = ( 74442 * vL + 32768 ) >> 16;
        green = ( -25947 * uL - 37899 * vL + 32768 ) >> 16;
        blue = ( 133770 * uL + 32768 ) >> 16;
    }

    ebs_RGBByte colour( int32 yA ) const
    {
        return ebs_RGBByte( eim_clampToByte( yA + red ), eim_clampToByte( yA + green ), eim_clampToByte( yA + blue ) );
    }
};

} // namespace

void eim_yuvToRgbRowsPortable( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA, int32 rowsA, int32 widthA,
                               int32 log2RatioA, int32 offsetXA, ebs_RGBByte* dstA, int32 dstStrideA )
{
    // The block loop: the run of luminance pixels of chroma pair c is
    // [ c 2^k - offset, ( c + 1 ) 2^k - offset ) within the row.
    const int64 stepL = int64( 1 ) << log2RatioA;
    int64 xL = 0;
    for( int64 cL = 0; xL < widthA; ++cL )
    {
        const int64 endL = ( cL + 1 ) * stepL - offsetXA < widthA ? ( cL + 1 ) * stepL - offsetXA : widthA;
        const ChromaTerms termsL( uvA[ cL ] );
        for( int32 rL = 0; rL < rowsA; ++rL )
        {
            const uint8* yRowL = yA + int64( rL ) * yStrideA;
            ebs_RGBByte* dstRowL = dstA + int64( rL ) * dstStrideA;
            for( int64 iL = xL; iL < endL; ++iL ) dstRowL[ iL ] = termsL.colour( yRowL[ iL ] );
        }
        xL = endL;
    }
}

void eim_yuvToRgbRows( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA, int32 rowsA, int32 widthA,
                       int32 log2RatioA, int32 offsetXA, ebs_RGBByte* dstA, int32 dstStrideA )
{
    eim_yuvToRgbRowsPortable( yA, yStrideA, uvA, rowsA, widthA, log2RatioA, offsetXA, dstA, dstStrideA );
}

// ================================================================ RGB to Y+UV

void eim_rgbToYuvRowPortable( const ebs_RGBByte* srcA, int32 widthA, uint8* yA, ebs_UVByte* uvA )
{
    for( int32 iL = 0; iL < widthA; ++iL )
    {
        const int32 rL = srcA[ iL ].rE, gL = srcA[ iL ].gE, bL = srcA[ iL ].bE;
        yA[ iL ] = eim_rgbToY( rL, gL, bL );
        uvA[ iL ] = eim_rgbToUV( rL, gL, bL );
    }
}

void eim_rgbToYuvRow( const ebs_RGBByte* srcA, int32 widthA, uint8* yA, ebs_UVByte* uvA )
{
    eim_rgbToYuvRowPortable( srcA, widthA, yA, uvA );
}

// ================================================================ bitmaps

void eim_colourPixelsOf( const egr_Bitmap& bitmapA, eim_TmplImage< ebs_RGBByte >& pixelsA )
{
    pixelsA.size( bitmapA.width(), bitmapA.height() );
    const int32 widthL = bitmapA.width();
    for( int32 yL = 0; yL < bitmapA.height(); ++yL )
    {
        const uint8* srcL = bitmapA.row( yL );
        ebs_RGBByte* dstL = pixelsA.row( yL );
        switch( bitmapA.pixelType() )
        {
            case egr_BIT_MASK:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    const uint8 vL = egr_loadBit( srcL, xL ) != 0 ? 255 : 0;
                    dstL[ xL ] = ebs_RGBByte( vL, vL, vL );
                }
                break;
            case egr_BYTE_GRAY:
                for( int32 xL = 0; xL < widthL; ++xL ) dstL[ xL ] = ebs_RGBByte( srcL[ xL ], srcL[ xL ], srcL[ xL ] );
                break;
            case egr_SHORT_555_RGB:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    const uint32 pL = egr_load16( srcL, xL );
                    dstL[ xL ] = ebs_RGBByte( uint8( ( pL & 0x7C00 ) >> 7 ), uint8( ( pL & 0x3E0 ) >> 2 ), uint8( pL << 3 ) );
                }
                break;
            case egr_SHORT_565_RGB:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    const uint32 pL = egr_load16( srcL, xL );
                    dstL[ xL ] = ebs_RGBByte( uint8( ( pL & 0xF800 ) >> 8 ), uint8( ( pL & 0x7E0 ) >> 3 ), uint8( pL << 3 ) );
                }
                break;
            default:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    const uint32 pL = egr_load32( srcL, xL );
                    dstL[ xL ] = ebs_RGBByte( uint8( pL >> 16 ), uint8( pL >> 8 ), uint8( pL ) );
                }
                break;
        }
    }
}

void eim_colourBitmapOf( const eim_TmplImage< ebs_RGBByte >& pixelsA, egr_Bitmap& bitmapA )
{
    bitmapA.size( egr_LONG_RGB, pixelsA.width(), pixelsA.height(), 2 );
    for( int32 yL = 0; yL < pixelsA.height(); ++yL )
    {
        const ebs_RGBByte* srcL = pixelsA.row( yL );
        uint8* dstL = bitmapA.row( yL );
        for( int32 xL = 0; xL < pixelsA.width(); ++xL )
            egr_store32( dstL, xL, uint32( srcL[ xL ].rE ) << 16 | uint32( srcL[ xL ].gE ) << 8 | srcL[ xL ].bE );
    }
}
