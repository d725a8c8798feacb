/*
 * Scales regions of one bitmap into regions of another, by repeating and dropping pixels or by
 * interpolating between neighbours. Expected pixels are worked out by hand for tiny sources, which
 * pins down the step width, the rounding and the treatment of the last row and column. Replication
 * also converts between pixel types, while interpolation is tried within one type, with a mixed
 * pair refused. The remaining tests cover regions at the edge of their bitmaps, the exact range
 * errors and a bitmap that is its own source.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitmapSupport.h"
#include "Graphics/Bitmap.h"

namespace
{

class BitmapStretchTest : public GraphicsTest
{
};

} // namespace

TEST_F( BitmapStretchTest, ReplicationRepeatsAndDropsPixels )
{
    const egr_Bitmap smallL = bitmapOf( egr_BYTE_GRAY, 2, { 1, 2, 3, 4 } );
    egr_Bitmap largeL;
    largeL.size( egr_BYTE_GRAY, 4, 4, 2 );
    // The source position advances by 2 / 4 = 0.5 per target pixel and is cut to an integer, so
    // target columns 0 to 3 read source columns 0, 0, 1, 1.
    largeL.stretchPixelReplication( 0, 0, 4, 4, smallL, 0, 0, 2, 2 );
    EXPECT_EQ( pixelsOf( largeL ), ( std::vector< uint32 >{ 1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4 } ) );
    const egr_Bitmap fourL = bitmapOf( egr_BYTE_GRAY, 4, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } );
    egr_Bitmap twoL;
    twoL.size( egr_BYTE_GRAY, 2, 2, 2 );
    twoL.stretchPixelReplication( 0, 0, 2, 2, fourL, 0, 0, 4, 4 );
    EXPECT_EQ( pixelsOf( twoL ), ( std::vector< uint32 >{ 1, 3, 9, 11 } ) ); // columns and rows 0 and 2
}

TEST_F( BitmapStretchTest, ReplicationConvertsPixelTypes )
{
    struct Case
    {
        egr_PixelType from;
        uint32 pixel;
        egr_PixelType to;
        uint32 expected;
    };
    // Channels are cut by dropping low bits: grey 0xC8 becomes 25 in five bits, and 25 in all
    // three channels is 0x6739. Going from 555 to 565 shifts green from 31 to 62, which gives
    // 0xFFDF and not 0xFFFF. A mask bit is set from 0x80 upwards, by grey value or by alpha. A set
    // mask pixel becomes opaque black in ARGB but white in 555, and ARGB to ARGB replaces the
    // alpha with 0xFF.
    const Case casesL[] = {
        { egr_BIT_MASK, 1, egr_LONG_ARGB, 0xFF000000 },       { egr_BIT_MASK, 1, egr_SHORT_555_RGB, 0x7FFF },
        { egr_BYTE_GRAY, 0xC8, egr_SHORT_555_RGB, 0x6739 },   { egr_BYTE_GRAY, 0x80, egr_BIT_MASK, 1 },
        { egr_BYTE_GRAY, 0x7F, egr_BIT_MASK, 0 },             { egr_BYTE_GRAY, 0x12, egr_LONG_ARGB, 0xFF121212 },
        { egr_SHORT_555_RGB, 0x7FFF, egr_SHORT_565_RGB, 0xFFDF }, { egr_SHORT_565_RGB, 0xFFFF, egr_SHORT_555_RGB, 0x7FFF },
        { egr_LONG_RGB, 0xFF8040, egr_SHORT_555_RGB, 0x7E08 }, { egr_LONG_ARGB, 0x12FF8040, egr_LONG_ARGB, 0xFFFF8040 },
        { egr_LONG_ARGB, 0x7F000000, egr_BIT_MASK, 0 },       { egr_LONG_ARGB, 0x80000000, egr_BIT_MASK, 1 },
    };
    for( const Case& cL : casesL )
    {
        const egr_Bitmap srcL = bitmapOf( cL.from, 1, { cL.pixel } );
        egr_Bitmap dstL;
        // The target is twice as wide as the source, and its second pixel is the one read below,
        // so the value has been both converted and repeated.
        dstL.size( cL.to, 2, 1, 2 );
        dstL.stretchPixelReplication( 0, 0, 2, 1, srcL, 0, 0, 1, 1 );
        // getPixel sign-extends 16-bit pixels, so the expected value is widened the same way:
        // 0xFFDF is compared as 0xFFFFFFDF.
        EXPECT_EQ( dstL.getPixel( 1, 0 ) & 0xFFFFFFFF, cL.to == egr_SHORT_565_RGB || cL.to == egr_SHORT_555_RGB
                                                             ? uint32( int32( int16( cL.expected ) ) )
                                                             : cL.expected )
            << cL.from << " -> " << cL.to;
    }
    // Pairs of types without a conversion must be reported by name and not leave the target
    // silently untouched.
    const egr_Bitmap rgbL = bitmapOf( egr_LONG_RGB, 1, { 1 } );
    egr_Bitmap grayL;
    grayL.size( egr_BYTE_GRAY, 2, 2, 2 );
    EXPECT_EQ( errorText( [ & ] { grayL.stretchPixelReplication( 0, 0, 2, 2, rgbL, 0, 0, 1, 1 ); } ),
               "ert_Error Cannot convert from egr_LONG_RGB to egr_BYTE_GRAY" );
    egr_Bitmap maskL;
    maskL.size( egr_BIT_MASK, 2, 2, 2 );
    EXPECT_EQ( errorText( [ & ] { maskL.stretchPixelReplication( 0, 0, 2, 2, bitmapOf( egr_SHORT_565_RGB, 1, { 1 } ), 0, 0,
                                                                 1, 1 ); } ),
               "ert_Error Cannot convert from egr_SHORT_565_RGB to egr_BIT_MASK" );
}

TEST_F( BitmapStretchTest, ReplicationFromAlphaSetsMaskBits )
{
    const egr_Bitmap argbL = bitmapOf( egr_LONG_ARGB, 4, { 0x80000000, 0x7FFFFFFF, 0xFF000000, 0 } );
    egr_Bitmap maskL;
    maskL.size( egr_BIT_MASK, 4, 1, 0 );
    maskL.stretchPixelReplication( 0, 0, 4, 1, argbL, 0, 0, 4, 1 );
    // Only the alpha decides, from 0x80 on: 0x7FFFFFFF is white in its colour channels and still
    // gives 0. The bits 1, 0, 1, 0 fill the byte from its highest bit, which makes 0xA0.
    EXPECT_EQ( maskL.data()[ 0 ], 0xA0 );
}

TEST_F( BitmapStretchTest, GrayInterpolationKeepsCorners )
{
    egr_Bitmap lineL;
    lineL.size( egr_BYTE_GRAY, 3, 1, 2 );
    // The step is (2 - 1) / (3 - 1) = 0.5, so the last target pixel lands exactly on the last
    // source pixel. The middle is 127.5, and grey drops the fraction.
    lineL.stretchInterpolation( 0, 0, 3, 1, bitmapOf( egr_BYTE_GRAY, 2, { 0, 255 } ), 0, 0, 2, 1 );
    EXPECT_EQ( pixelsOf( lineL ), ( std::vector< uint32 >{ 0, 127, 255 } ) );
    // By hand: steps 0.5; inner pixels bilinear, the last column vertical,
    // the last row horizontal, its last pixel the nearest one.
    egr_Bitmap squareL;
    squareL.size( egr_BYTE_GRAY, 3, 3, 2 );
    squareL.stretchInterpolation( 0, 0, 3, 3, bitmapOf( egr_BYTE_GRAY, 2, { 0, 100, 200, 255 } ), 0, 0, 2, 2 );
    // The centre is (0 + 100 + 200 + 255) / 4 = 138.75, stored as 138; the right column and the
    // bottom row give 177.5 and 227.5, stored as 177 and 227.
    EXPECT_EQ( pixelsOf( squareL ), ( std::vector< uint32 >{ 0, 50, 100, 100, 138, 177, 200, 227, 255 } ) );
    // A destination of one pixel takes the nearest source pixel.
    egr_Bitmap oneL;
    oneL.size( egr_BYTE_GRAY, 1, 1, 2 );
    oneL.stretchInterpolation( 0, 0, 1, 1, bitmapOf( egr_BYTE_GRAY, 2, { 9, 100, 200, 255 } ), 0, 0, 2, 2 );
    EXPECT_EQ( oneL.getPixel( 0, 0 ), 9u );
    EXPECT_NE( errorText( [ & ] { oneL.stretchInterpolation( 0, 0, 1, 1, bitmapOf( egr_LONG_RGB, 1, { 1 } ), 0, 0, 1, 1 ); } )
                   .find( "conversion of bitmap from type 'egr_LONG_RGB' to 'egr_BYTE_GRAY' not implemented" ),
               std::string::npos );
}

TEST_F( BitmapStretchTest, InterpolationTapsStayInsideOnePixelRegions )
{
    // A source one row high at the bottom of its bitmap: the Part's second
    // tap row would lie below it.
    const egr_Bitmap srcL = bitmapOf( egr_SHORT_565_RGB, 2, { 0x0000, 0xFFFF } );
    // The target region starts at column 1, so 0x1234 in column 0 must survive.
    egr_Bitmap dstL = bitmapOf( egr_SHORT_565_RGB, 3, { 0x1234, 0, 0 } );
    dstL.stretchInterpolation( 1, 0, 2, 1, srcL, 0, 0, 2, 1 );
    // Step (2 - 1) / 2; the middle channels round 15.5 and 31.5 up.
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< uint32 >{ 0x1234, 0, 0xFFFF8410 } ) );
    // A source one column wide at the right edge.
    const egr_Bitmap rgbL = bitmapOf( egr_LONG_RGB, 3, { 1, 2, 0x102030, 4, 5, 0x305070 } );
    egr_Bitmap outL;
    outL.size( egr_LONG_RGB, 2, 2, 2 );
    // Both target columns must equal the source column, without mixing in the 2 and 5 to its left.
    // Row 1 lies halfway between the two source rows: 0x10 and 0x30 give 0x20, 0x20 and 0x50 give
    // 0x38, 0x30 and 0x70 give 0x50.
    outL.stretchInterpolation( 0, 0, 2, 2, rgbL, 2, 0, 1, 2 );
    EXPECT_EQ( pixelsOf( outL ), ( std::vector< uint32 >{ 0x102030, 0x102030, 0x203850, 0x203850 } ) );
}

TEST_F( BitmapStretchTest, InterpolationCopiesAndSkips )
{
    const egr_Bitmap srcL = bitmapOf( egr_SHORT_565_RGB, 2, { 1, 2, 3, 4 } );
    egr_Bitmap copyL;
    copyL.size( egr_SHORT_565_RGB, 3, 3, 2 );
    // Equal extents copy the pixels unchanged, and the third row and column of the target stay 0.
    copyL.stretchInterpolation( 0, 0, 2, 2, srcL, 0, 0, 2, 2 );
    EXPECT_EQ( pixelsOf( copyL ), ( std::vector< uint32 >{ 1, 2, 0, 3, 4, 0, 0, 0, 0 } ) );
    egr_Bitmap l555L = bitmapOf( egr_SHORT_555_RGB, 2, { 7, 7 } );
    // Interpolating 555 pixels to another size neither paints nor raises an error, so the target
    // keeps its two sevens.
    l555L.stretchInterpolation( 0, 0, 2, 1, bitmapOf( egr_SHORT_555_RGB, 3, { 1, 2, 3 } ), 0, 0, 3, 1 );
    EXPECT_EQ( pixelsOf( l555L ), ( std::vector< uint32 >{ 7, 7 } ) );
    EXPECT_NE( errorText( [ & ] { l555L.stretchInterpolation( -1, 0, 1, 1, srcL, 0, 0, 1, 1 ); } ).find( "outside their bitmaps" ),
               std::string::npos );
    EXPECT_NE( errorText( [ & ] { l555L.stretchPixelReplication( 0, 0, 1, 1, srcL, 0, 5, 1, 1 ); } ).find( "outside their "
                                                                                                         "bitmaps" ),
               std::string::npos );
}

TEST_F( BitmapStretchTest, CornersOnTheFarEdgeAreOutside )
{
    // A corner must lie below width and height: at (5, 0) of a 5 x 5 bitmap
    // interpolation drew nothing without a word.
    egr_Bitmap dstL;
    dstL.size( egr_BYTE_GRAY, 5, 5, 2 );
    const egr_Bitmap srcL = bitmapOf( egr_BYTE_GRAY, 2, { 1, 2, 3, 4 } );
    const char* const interpolationL =
        "ert_RangeError void egr_Bitmap::stretchInterpolation( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 "
        "dstHeightA, const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA ):\n"
        "rectangle corners (%i, %i) and (%i, %i) outside their bitmaps";
    const char* const replicationL =
        "ert_RangeError void egr_Bitmap::stretchPixelReplication( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 "
        "dstHeightA, const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA ):\n"
        "rectangle corners (%i, %i) and (%i, %i) outside their bitmaps";
    // Each case moves one coordinate onto the first position outside: 5 for the 5 x 5 target, 2
    // for the 2 x 2 source. The other three stay at 0, so the error can only come from that one.
    const struct
    {
        int32 dstX, dstY, srcX, srcY;
    } casesL[] = { { 5, 0, 0, 0 }, { 0, 5, 0, 0 }, { 0, 0, 2, 0 }, { 0, 0, 0, 2 } };
    for( const auto& cL : casesL )
        for( bool interpolateL : { true, false } )
        {
            const std::string textL = errorText( [ & ] {
                if( interpolateL )
                    dstL.stretchInterpolation( cL.dstX, cL.dstY, 2, 2, srcL, cL.srcX, cL.srcY, 2, 2 );
                else
                    dstL.stretchPixelReplication( cL.dstX, cL.dstY, 3, 3, srcL, cL.srcX, cL.srcY, 2, 2 );
            } );
            EXPECT_EQ( textL, ebs_format( interpolateL ? interpolationL : replicationL, cL.dstX, cL.dstY, cL.srcX,
                                          cL.srcY )
                                  .cStr() );
        }
}

TEST_F( BitmapStretchTest, SourceEqualToDestination )
{
    // With one bitmap on both sides, a target pixel written early can be a source pixel needed
    // later, for example (1, 1) in the interpolation. The result must therefore match that of a
    // stretch from a separate copy.
    for( bool interpolateL : { false, true } )
    {
        egr_Bitmap selfL = bitmapOf( egr_LONG_RGB, 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } );
        egr_Bitmap otherL = selfL;
        const egr_Bitmap copyL = selfL;
        if( interpolateL )
        {
            selfL.stretchInterpolation( 1, 1, 2, 2, selfL, 0, 0, 3, 3 );
            otherL.stretchInterpolation( 1, 1, 2, 2, copyL, 0, 0, 3, 3 );
        }
        else
        {
            selfL.stretchPixelReplication( 0, 0, 3, 3, selfL, 1, 1, 2, 2 );
            otherL.stretchPixelReplication( 0, 0, 3, 3, copyL, 1, 1, 2, 2 );
        }
        EXPECT_TRUE( selfL == otherL );
        // Guards against a stretch that does nothing, which would also leave the two results
        // equal.
        EXPECT_FALSE( selfL == copyL );
    }
}
