#include <gtest/gtest.h>

#include <vector>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Image/ImageTrafo.h"
#include "ImageSupport.h"
#include "fixtures/TrafoFixtures.h"
#include "support/Bytes.h"

class TrafoTest : public ImageTest
{
};

// ---------------------------------------------------------------- histogram equalisation

TEST_F( TrafoTest, EqualisationMatchesTheReference )
{
    const eim_ByteImage inL = byteImageOf( fixtures::equalizeInput, fixtures::equalizeWidth, fixtures::equalizeHeight );
    const std::vector< int > expectedL( std::begin( fixtures::equalizeOutput ), std::end( fixtures::equalizeOutput ) );
    const eim_HistEqualization equalizerL;
    eim_ByteImage outL;
    equalizerL.process( inL, outL );
    EXPECT_EQ( outL.width(), fixtures::equalizeWidth );
    EXPECT_EQ( outL.height(), fixtures::equalizeHeight );
    EXPECT_EQ( pixelsOf( outL ), expectedL );

    // In place, and as a new image of the input's class.
    eim_ByteImage sameL( inL );
    equalizerL.equalize( sameL, sameL );
    EXPECT_EQ( pixelsOf( sameL ), expectedL );
    const ebs_ObjectRef refL = equalizerL.process( inL );
    ASSERT_EQ( refL.objectPtr()->classId(), eim_ByteImage::staticClassId() );
    EXPECT_EQ( pixelsOf( static_cast< const eim_ByteImage& >( *refL.objectPtr() ) ), expectedL );
}

TEST_F( TrafoTest, EqualisationEdgeCases )
{
    const eim_HistEqualization equalizerL;
    const struct
    {
        eim_ByteImage in;
        std::vector< int > out;
    } casesL[] = {
        { byteImage( 3, { 100, 100, 100, 100, 100, 100 } ), { 255, 255, 255, 255, 255, 255 } },
        { byteImage( 2, { 0, 255, 255, 0 } ), { 127, 255, 255, 127 } },
        { byteImage( 4, { 3, 1, 2, 0 } ), { 255, 127, 191, 63 } },
        { eim_ByteImage(), {} },
    };
    for( const auto& caseL : casesL )
    {
        eim_ByteImage outL( 7, 7 );
        equalizerL.equalize( caseL.in, outL );
        EXPECT_EQ( pixelsOf( outL ), caseL.out );
        EXPECT_EQ( outL.width(), caseL.in.width() );
    }
}

// cum x 255 exceeds int32 once a frame has more than 8,421,504 pixels.
TEST_F( TrafoTest, EqualisationOfFramesBeyondTheInt32Product )
{
    eim_ByteImage inL( 3000, 3000 );
    for( int32 iL = 0; iL < 500000; ++iL ) inL.data()[ iL ] = 255;
    eim_ByteImage outL;
    eim_HistEqualization().equalize( inL, outL );
    // 8.5 M zeros of 9 M pixels: 8500000 * 255 / 9000000 = 240.8.
    EXPECT_EQ( outL.data()[ 0 ], 255 );
    EXPECT_EQ( outL.data()[ 500000 ], 240 );

    uint32 histogramL[ 256 ] = {};
    histogramL[ 0 ] = 0x7FFFFFFFu;
    histogramL[ 255 ] = 0x7FFFFFFFu;
    uint8 mapL[ 256 ];
    eim_equalizationMap( histogramL, mapL );
    EXPECT_EQ( mapL[ 0 ], 127 );
    EXPECT_EQ( mapL[ 254 ], 127 );
    EXPECT_EQ( mapL[ 255 ], 255 );
}

TEST_F( TrafoTest, EqualisationRefusesOtherImageTypes )
{
    const eim_HistEqualization equalizerL;
    const eim_ByteImage greyL = byteImage( 2, { 1, 2 } );
    eim_UVByteImage chromaL;
    eim_ByteImage outL = byteImage( 1, { 9 } );
    const std::string textL = "ert_Error eim_HistEqualization::equalize( const eim_Image&, eim_Image& ): image type "
                              "\"UVByteImage\" not supported";
    EXPECT_EQ( errorText( [ & ] { equalizerL.process( chromaL, outL ); } ), textL );
    EXPECT_EQ( pixelsOf( outL ), std::vector< int >{ 9 } );
    // The message names the input's type even when only the output is wrong.
    EXPECT_EQ( errorText( [ & ] { equalizerL.process( greyL, chromaL ); } ),
               "ert_Error eim_HistEqualization::equalize( const eim_Image&, eim_Image& ): image type \"ByteImage\" not "
               "supported" );
    EXPECT_TRUE( equalizerL.accepts( greyL, outL ) );
    EXPECT_FALSE( equalizerL.accepts( greyL, chromaL ) );
}

TEST_F( TrafoTest, EqualizerStoredFormsAndCreation )
{
    const eim_HistEqualization equalizerL;
    EXPECT_EQ( writeToString( equalizerL, esm_IO_ASCII ), "eim_HistEqualization 1.00 " );
    EXPECT_EQ( writeToString( equalizerL, esm_IO_BINARY ), header( 16395 ) + le( int32( 100 ) ) );
    eim_HistEqualization readL;
    readInto( readL, "eim_HistEqualization 1.00 ", esm_IO_ASCII );
    readInto( readL, header( 16395 ) + le( int32( 100 ) ), esm_IO_BINARY );
    EXPECT_EQ( errorText( [ & ] { readInto( readL, "eim_HistEqualization 1.01 ", esm_IO_ASCII ); } ),
               "ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in "
               "class 'eim_HistEqualization' of version '1.00':\nDetected data block with higher version number "
               "'1.01'.\nProbably an update of the KMX library is required." );

    ebs_ObjectPtr createdL;
    createdL.create( ebs_classRow( eim_ID_HIST_EQUALIZATION ) );
    EXPECT_TRUE( createdL->isA( eim_ImageTrafo::staticClassId() ) );
    const eim_ByteImage greyL;
    EXPECT_EQ( errorText( [ & ] { *createdL = static_cast< const ebs_Object& >( greyL ); } ),
               "ert_Error ebs_Object& eim_HistEqualization::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'eim_ByteImage&' into 'eim_HistEqualization&'" );
}
