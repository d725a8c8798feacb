// Image pyramids: depth and size, the levels of grey images against numpy's
// block means, colour and camera-frame levels, assignment and arithmetic,
// levels sized before they are written, the refusals, and the frame path
// (joined planes, pyramid, colours, warps) allocating nothing once warm.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Image/Colour.h"
#include "Image/Halving.h"
#include "Image/PyramidalImage.h"
#include "Image/RGBByteImage.h"
#include "Image/Warp.h"
#include "ImageSupport.h"
#include "fixtures/FrameFixtures.h"

namespace
{

class PyramidTest : public ImageTest
{
};

const eim_ByteImage& levelOf( const eim_PyramidalImage& pyramidA, int32 indexA )
{
    return static_cast< const eim_ByteImage& >( pyramidA.image( indexA ) );
}

TEST_F( PyramidTest, NewPyramidsDepthAndSize )
{
    eim_PyramidalImage pyramidL;
    EXPECT_EQ( pyramidL.depth(), 1 );
    EXPECT_EQ( int32( pyramidL.imageType() ), 257 );
    EXPECT_EQ( pyramidL.containerType(), 256 );
    EXPECT_STREQ( pyramidL.image( 0 ).classId().name(), "eim_ByteImage" );
    EXPECT_EQ( pyramidL.width(), 0 );
    EXPECT_TRUE( pyramidL.exactSize() );
    pyramidL.depth( 3 );
    EXPECT_FALSE( pyramidL.exactSize() );
    pyramidL.size( 640, 480 );
    const int32 widthsL[] = { 640, 320, 160 }, heightsL[] = { 480, 240, 120 };
    for( int32 iL = 0; iL < 3; ++iL )
    {
        EXPECT_EQ( pyramidL.image( iL ).width(), widthsL[ iL ] );
        EXPECT_EQ( pyramidL.image( iL ).height(), heightsL[ iL ] );
    }
    EXPECT_EQ( pyramidL.size(), 640 * 480 );
    // 642 is not divisible by 4; the levels stay as they were.
    EXPECT_EQ( errorText( [ & ] { pyramidL.size( 642, 480 ); } ),
               "ert_RangeError void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
               "depth 3 from width = 642 and height = 480" );
    EXPECT_EQ( pyramidL.image( 2 ).width(), 160 );
    EXPECT_EQ( errorText( [ & ] { pyramidL.image( 3 ); } ),
               "ert_RangeError const eim_Image& eim_PyramidalImage::image( int32 indexA ) const: indexA = 3 is out of "
               "range [ 0, 2 ]" );
    EXPECT_EQ( errorText( [ & ] { pyramidL.image( -1 ); } ),
               "ert_RangeError const eim_Image& eim_PyramidalImage::image( int32 indexA ) const: indexA = -1 is out of "
               "range [ 0, 2 ]" );
    EXPECT_EQ( errorText( [ & ] { pyramidL.depth( 0 ); } ),
               "ert_RangeError void eim_PyramidalImage::depth( int32 depthA ): depthA = 0 must be higher than 0" );
    // Within the capacity the remaining levels keep their images.
    pyramidL.depth( 2 );
    EXPECT_EQ( pyramidL.image( 1 ).width(), 320 );
    // Very deep pyramids only divide sizes of 0.
    pyramidL.depth( 40 );
    EXPECT_NE( errorText( [ & ] { pyramidL.size( 2, 2 ); } ).find( "cannot allocate pyramid of depth 40" ), std::string::npos );
    pyramidL.size( 0, 0 );
    EXPECT_EQ( pyramidL.image( 39 ).width(), 0 );
    pyramidL.free();
    EXPECT_EQ( pyramidL.depth(), 1 );
    EXPECT_EQ( pyramidL.width(), 0 );
}

TEST_F( PyramidTest, GreyLevelsMatchNumpy )
{
    eim_PyramidalImage pyramidL;
    pyramidL.depth( 4 );
    pyramidL = byteImageOf( fixtures::pyramidGrey, 64, 48 );
    for( int32 lL = 0; lL < 4; ++lL )
    {
        const eim_ByteImage& levelL = levelOf( pyramidL, lL );
        ASSERT_EQ( levelL.width(), 64 >> lL );
        ASSERT_EQ( levelL.height(), 48 >> lL );
        EXPECT_EQ( pixelsOf( levelL ), pixelsOf( byteImageOf( fixtures::pyramidGreyLevels[ lL ], 64 >> lL, 48 >> lL ) ) )
            << "level " << lL;
    }
    // By hand: level 1 pixel (0, 0) of a 4 x 4 image is (0 + 1 + 4 + 5 + 2) >> 2.
    eim_PyramidalImage smallL;
    smallL.depth( 2 );
    smallL = byteImage( 4, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } );
    EXPECT_EQ( pixelsOf( levelOf( smallL, 1 ) ), ( std::vector< int >{ 3, 5, 11, 13 } ) );
    // The colour kernel per channel against numpy (colour levels wait for the
    // colour image class).
    std::vector< uint8 > levelL( 8 * 4 * 3 ), nextL( 4 * 2 * 3 );
    eim_meanOf2x2( fixtures::pyramidColour, 16 * 3, 8, 4, 3, levelL.data(), 8 * 3 );
    EXPECT_EQ( levelL, std::vector< uint8 >( fixtures::pyramidColourLevel1, fixtures::pyramidColourLevel1 + levelL.size() ) );
    eim_meanOf2x2( levelL.data(), 8 * 3, 4, 2, 3, nextL.data(), 4 * 3 );
    EXPECT_EQ( nextL, std::vector< uint8 >( fixtures::pyramidColourLevel2, fixtures::pyramidColourLevel2 + nextL.size() ) );
}

TEST_F( PyramidTest, MeanKernelBodiesAgree )
{
    // The vector bodies (AVX2, NEON) against the portable one, in place
    // too, over widths around the blocks.
    for( int32 outWidthL : { 1, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 320 } )
    {
        const int32 widthL = 2 * outWidthL + 1, heightL = 7;
        std::vector< uint8 > srcL( size_t( widthL ) * heightL );
        uint32 seedL = uint32( outWidthL );
        for( uint8& bL : srcL )
        {
            seedL = seedL * 1664525u + 1013904223u;
            bL = uint8( seedL >> 24 );
        }
        std::vector< uint8 > fastL( size_t( outWidthL ) * 3 ), plainL( fastL.size() );
        eim_meanOf2x2( srcL.data(), widthL, outWidthL, 3, 1, fastL.data(), outWidthL );
        eim_meanOf2x2Portable( srcL.data(), widthL, outWidthL, 3, 1, plainL.data(), outWidthL );
        ASSERT_EQ( fastL, plainL ) << outWidthL;
        EXPECT_EQ( plainL[ 0 ], uint8( ( srcL[ 0 ] + srcL[ 1 ] + srcL[ size_t( widthL ) ] + srcL[ size_t( widthL ) + 1 ] + 2 ) >> 2 ) );
        std::vector< uint8 > inPlaceL( srcL );
        eim_meanOf2x2( inPlaceL.data(), widthL, outWidthL, 3, 1, inPlaceL.data(), outWidthL );
        ASSERT_EQ( std::vector< uint8 >( inPlaceL.begin(), inPlaceL.begin() + long( plainL.size() ) ), plainL ) << outWidthL;
    }
}

TEST_F( PyramidTest, LevelsAreSizedBeforeTheyAreWritten )
{
    // Level 1 was left 0 x 0 by an earlier depth; create writes the 4 x 4
    // means of an 8 x 8 level 0 into it only after sizing it.
    eim_PyramidalImage pyramidL;
    pyramidL.depth( 3 );
    pyramidL.depth( 1 );
    pyramidL = byteImageOf( fixtures::pyramidGrey, 8, 8 );
    pyramidL.depth( 2 );
    EXPECT_EQ( pyramidL.image( 1 ).width(), 0 );
    pyramidL.create();
    const eim_ByteImage& levelL = levelOf( pyramidL, 1 );
    ASSERT_EQ( levelL.width(), 4 );
    ASSERT_EQ( levelL.height(), 4 );
    eim_ByteImage expectL( 4, 4 );
    eim_meanOf2x2Portable( levelOf( pyramidL, 0 ).data(), 8, 4, 4, 1, expectL.data(), 4 );
    EXPECT_TRUE( levelL == expectL );
    // A level 0 whose size the depth no longer divides (6 x 6 at depth 3):
    // every row of every level is computed from the level above.
    eim_PyramidalImage oddL;
    oddL.depth( 3 );
    oddL.depth( 1 );
    oddL = byteImageOf( fixtures::pyramidGrey, 6, 6 );
    oddL.depth( 3 );
    oddL.create();
    const eim_ByteImage& level1L = levelOf( oddL, 1 );
    ASSERT_EQ( level1L.width(), 3 );
    ASSERT_EQ( levelOf( oddL, 2 ).width(), 1 );
    EXPECT_EQ( levelOf( oddL, 2 ).data()[ 0 ],
               uint8( ( level1L.data()[ 0 ] + level1L.data()[ 1 ] + level1L.data()[ 3 ] + level1L.data()[ 4 ] + 2 ) >> 2 ) );
}

TEST_F( PyramidTest, AssignmentsAndTheirRefusals )
{
    eim_PyramidalImage pyramidL;
    pyramidL.depth( 2 );
    // A size the depth does not divide.
    EXPECT_EQ( errorText( [ & ] { pyramidL = byteImage( 3, { 1, 2, 3, 4, 5, 6 } ); } ),
               "ert_RangeError void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
               "depth 2 from width = 3 and height = 2" );
    // Colour levels are made by class id; each channel halves by the
    // rounded 2 x 2 mean.
    eim_RGBByteImage colourL( 2, 2 );
    const ebs_RGBByte coloursL[] = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 13 } };
    std::copy( std::begin( coloursL ), std::end( coloursL ), colourL.data() );
    pyramidL = colourL;
    EXPECT_STREQ( pyramidL.levelClass().name(), "eim_RGBByteImage" );
    ASSERT_EQ( pyramidL.image( 1 ).width(), 1 );
    EXPECT_EQ( eim_pixelsOf< ebs_RGBByte >( pyramidL.image( 1 ) ).data()[ 0 ], ebs_RGBByte( 6, 7, 8 ) );
    // A kind without halving: every level becomes its class, level 0 is
    // assigned, then create refuses; at depth 1 it is fine.
    eim_UVByteImage uvL( 2, 2 );
    EXPECT_EQ( errorText( [ & ] { pyramidL = uvL; } ),
               "ert_Error void eim_PyramidalImage::create() : instance of baseImageL 'eim_UVByteImage' is not handled" );
    EXPECT_STREQ( pyramidL.levelClass().name(), "eim_UVByteImage" );
    EXPECT_EQ( pyramidL.width(), 2 );
    pyramidL.depth( 1 );
    pyramidL = uvL;
    EXPECT_STREQ( pyramidL.image( 0 ).classId().name(), "eim_UVByteImage" );
    // A pyramid takes another's depth and level 0.
    eim_PyramidalImage sourceL;
    sourceL.depth( 3 );
    sourceL = byteImageOf( fixtures::pyramidGrey, 64, 48 );
    pyramidL = sourceL;
    EXPECT_EQ( pyramidL.depth(), 3 );
    EXPECT_STREQ( pyramidL.levelClass().name(), "eim_ByteImage" );
    EXPECT_TRUE( levelOf( pyramidL, 2 ) == levelOf( sourceL, 2 ) );
    const eim_PyramidalImage copyL( sourceL );
    EXPECT_TRUE( levelOf( copyL, 2 ) == levelOf( sourceL, 2 ) );
    // Comparisons: another type is different, two pyramids are not compared.
    EXPECT_FALSE( static_cast< const ebs_Object& >( pyramidL ) == static_cast< const ebs_Object& >( levelOf( sourceL, 0 ) ) );
    EXPECT_FALSE( pyramidL.sameElements( levelOf( sourceL, 0 ) ) );
    EXPECT_EQ( errorText( [ & ] { return pyramidL == sourceL; } ),
               "ert_NotImplementedError bool eim_PyramidalImage::operator==( const eim_PyramidalImage& /* "
               "pyramidalImageA */ ) const: not impleneted" );
    // What the pyramid does not provide keeps the interface's defaults.
    EXPECT_EQ( errorText( [ & ] { pyramidL.mirrorX(); } ),
               "ert_NotImplementedError mirrorX() not implemented for 'eim_PyramidalImage'" );
}

TEST_F( PyramidTest, ArithmeticOnLevel0 )
{
    eim_PyramidalImage pyramidL;
    pyramidL.depth( 2 );
    pyramidL = byteImage( 2, { 10, 20, 30, 40 } );
    pyramidL += byteImage( 2, { 1, 1, 1, 1 } );
    EXPECT_EQ( pixelsOf( levelOf( pyramidL, 1 ) ), ( std::vector< int >{ 26 } ) );
    pyramidL -= pyramidL;
    EXPECT_EQ( pixelsOf( levelOf( pyramidL, 1 ) ), ( std::vector< int >{ 0 } ) );
    eim_PyramidalImage otherL;
    otherL.depth( 2 );
    otherL = byteImage( 4, { 1, 2, 3, 4, 5, 6, 7, 8 } );
    EXPECT_EQ( errorText( [ & ] { pyramidL *= otherL; } ),
               "ert_RangeError eim_Image& eim_PyramidalImage::operator*=( const eim_Image& imageA ): images differ in "
               "size" );
    EXPECT_EQ( errorText( [ & ] { pyramidL += byteImage( 1, { 1 } ); } ),
               "ert_RangeError eim_Image& eim_ByteImage::operator+=( const eim_Image& imageA ): sizes do not fit" );
}

TEST_F( PyramidTest, FrameLevels )
{
    // Camera-frame levels are the frame's box halving, at its ratio.
    const eim_SegmLCByteImage frameL =
        frameOf( byteImageOf( fixtures::pyramidGrey, 16, 8 ), uvImageOf( fixtures::pyramidColour, 8, 4 ), 1 );
    eim_PyramidalImage pyramidL;
    pyramidL.depth( 3 );
    pyramidL = frameL;
    EXPECT_STREQ( pyramidL.levelClass().name(), "eim_SegmLCByteImage" );
    eim_SegmLCByteImage expectL( frameL ), nextL;
    for( int32 lL = 1; lL < 3; ++lL )
    {
        nextL.downsampleBy2( expectL, eim_YUV_SAMPLE_BOX );
        expectL = nextL;
        const eim_SegmLCByteImage& levelL = static_cast< const eim_SegmLCByteImage& >( pyramidL.image( lL ) );
        EXPECT_TRUE( levelL == expectL ) << lL;
        EXPECT_EQ( levelL.width(), 16 >> lL );
        EXPECT_EQ( levelL.log2SizeRatio(), 1 );
    }
}

TEST_F( PyramidTest, StoredFormsRaiseAfterTheHeader )
{
    const eim_PyramidalImage pyramidL;
    esm_OutMemStream textL( esm_IO_ASCII );
    EXPECT_EQ( errorText( [ & ] { pyramidL.write( textL ); } ),
               "ert_NotImplementedError write(esm_OutStream& outA) not yet implemented" );
    EXPECT_EQ( contents( textL ), "eim_PyramidalImage 1.00 " );
    esm_OutMemStream binaryL( esm_IO_BINARY );
    EXPECT_EQ( errorText( [ & ] { pyramidL.write( binaryL ); } ),
               "ert_NotImplementedError write( esm_OutStream& outA ) not yet implemented" );
    eim_PyramidalImage readL;
    EXPECT_EQ( errorText( [ & ] { readInto( readL, "eim_PyramidalImage 1.00 ", esm_IO_ASCII ); } ),
               "ert_NotImplementedError read(esm_InStream& inA) not yet implemented" );
    EXPECT_EQ( errorText( [ & ] { readInto( readL, contents( binaryL ), esm_IO_BINARY ); } ),
               "ert_NotImplementedError read( esm_InStream& inA ) not yet implemented" );
    EXPECT_NE( errorText( [ & ] { readInto( readL, "eim_PyramidalImage 1.01 ", esm_IO_ASCII ); } ).find( "1.01" ),
               std::string::npos );
}

TEST_F( PyramidTest, TheFramePathAllocatesNothingOnceWarm )
{
    // A camera frame's planes as a carrier holds them, joined without
    // copying, a 4-level pyramid of the frame and of its luminance, its
    // colours, and patches cut out of it: after the first frame nothing is
    // allocated.
    ebs_ObjectPtr yL, uvL;
    ert_holdNew< eim_ByteImage >( yL, byteImageOf( fixtures::pyramidGrey, 64, 48 ) );
    ert_holdNew< eim_UVByteImage >( uvL, uvImageOf( fixtures::pyramidGrey, 32, 24 ) );
    eim_SegmLCByteImage frameL;
    eim_PyramidalImage framePyramidL, greyPyramidL;
    framePyramidL.depth( 4 );
    greyPyramidL.depth( 4 );
    eim_TmplImage< ebs_RGBByte > colourL;
    eim_ByteImage patchL;
    ebs_ByteArr bufferL;
    eim_ByteImage greyL;
    for( int32 frameNumberL = 0; frameNumberL < 3; ++frameNumberL )
    {
        const int64 beforeL = ert_blockAllocations();
        frameL.imagePtr( yL, uvL );
        framePyramidL = frameL;
        greyPyramidL = frameL.yImage();
        frameL.toRGB( colourL );
        greyL = frameL;
        for( int32 iL = 0; iL < 4; ++iL )
        {
            const ets_Float2DAlt altL = ets_Float2DAlt( ets_Float2DVec( -4.0f * iL, -2.0f ),
                                                        ets_Float2DMat().rotation( 0.349066f ) );
            eim_filterWarp( patchL, levelOf( greyPyramidL, 1 ), altL, 16, 16, bufferL, 1.0f, true, true );
        }
        if( frameNumberL > 0 )
        {
            EXPECT_EQ( ert_blockAllocations(), beforeL ) << frameNumberL;
        }
    }
}

} // namespace
