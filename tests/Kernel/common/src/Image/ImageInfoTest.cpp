#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Basic/ObjectPtr.h"
#include "Image/ImageInfo.h"
#include "ImageSupport.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class ImageInfoTest : public ImageTest
{
};

std::string doubles( std::initializer_list< double > valuesA )
{
    std::string outL;
    for( double vL : valuesA ) outL += le( vL );
    return outL;
}

eim_ImageInfo sampleInfo()
{
    eim_ImageInfo infoL;
    infoL.acquisitionTimeE.seconds( 1000000.25 );
    infoL.idE = 3;
    infoL.sequenceNumberE = 4;
    infoL.sequenceCounterE = 5;
    infoL.imageNumberE = 6;
    infoL.boundingBoxE = ets_FloatRect( 1, 2, 30, 40 );
    infoL.boundingPolygonE.size( 2 );
    infoL.boundingPolygonE[ 0 ] = ets_Float2DVec( 1, 2 );
    infoL.boundingPolygonE[ 1 ] = ets_Float2DVec( 3, 4 );
    infoL.cameraParamE.baseWidthE = 0.5;
    infoL.imageTagE = ebs_String( "left cam 2" );
    infoL.principalMatE = ets_Float3DMat( 2, 0, 0, 0, 2, 0, 0, 0, 1 );
    infoL.confidenceE = 0.75;
    infoL.histogramEqualizationE = true;
    return infoL;
}

} // namespace

TEST_F( ImageInfoTest, CameraProjectionFromImageSizeAndVisualAngle )
{
    const eim_Camera cameraL;
    const double focalL = 320 / ( 2 * std::tan( 0.25132741228718347 ) );
    EXPECT_NEAR( focalL, 623.159, 1e-3 );
    const ets_Double3DMat& mL = cameraL.projectionMatE;
    EXPECT_DOUBLE_EQ( mL.xxE, focalL );
    EXPECT_DOUBLE_EQ( mL.yyE, -focalL );
    EXPECT_EQ( mL.xzE, -160 );
    EXPECT_EQ( mL.yzE, -120 );
    EXPECT_EQ( mL.zzE, -1 );
    EXPECT_EQ( mL.xyE + mL.yxE + mL.zxE + mL.zyE, 0 );
    EXPECT_EQ( cameraL.baseWidthE, 0.08 );
    eim_Camera otherL;
    EXPECT_EQ( errorText( [ & ] { otherL.computeProjectionMatrix( 640.0, 480.0, 0.0 ); } ),
               "ert_RangeError void eim_Camera::computeProjectionMatrix( double, double, double ): horizontal visual "
               "angle is zero" );
    EXPECT_EQ( otherL.projectionMatE.xzE, -160 );
}

TEST_F( ImageInfoTest, CameraStoredForms )
{
    eim_Camera cameraL;
    ets_Double3DMat& mL = cameraL.projectionMatE; // of a 4 x 2 image with f = 4
    mL.xxE = 4;
    mL.xzE = -2;
    mL.yyE = -4;
    mL.yzE = -1;
    cameraL.vergenceAngleE = 0.125;
    EXPECT_EQ( writeToString( cameraL, esm_IO_ASCII ), "eim_Camera 1.00 projection matrix:\n"
                                                       "( ( 4, 0, -2 ), ( 0, -4, -1 ), ( 0, 0, -1 ) )\n"
                                                       "base width = 0.08\n"
                                                       "vergence angle = 0.125\n" );
    const std::string binaryL = header( 16390 ) + le< int32 >( 100 ) + doubles( { 4, 0, -2, 0, -4, -1, 0, 0, -1 } ) +
                                doubles( { 0.08, 0.125 } );
    EXPECT_EQ( writeToString( cameraL, esm_IO_BINARY ), binaryL );
    eim_Camera readL;
    readInto( readL, binaryL, esm_IO_BINARY );
    EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), binaryL );
    // Text keeps the values as far as its digits go.
    eim_Camera textL;
    readInto( textL, writeToString( cameraL, esm_IO_ASCII ), esm_IO_ASCII );
    EXPECT_TRUE( textL.sameContent( cameraL ) );
    EXPECT_NEAR( textL.baseWidthE, 0.08, 1e-15 );
}

TEST_F( ImageInfoTest, InfoBinaryFormByteForByte )
{
    const eim_ImageInfo infoL = sampleInfo();
    const std::string binaryL = header( 16397 ) + le< int32 >( 200 ) + std::string( "left cam 2", 11 ) +
                                doubles( { 1000000.25 } ) + le< int32 >( 3 ) + le< int32 >( 4 ) + le< int32 >( 5 ) +
                                le< int32 >( 6 ) + le( 1.0f ) + le( 2.0f ) + le( 30.0f ) + le( 40.0f ) + le< int32 >( 2 ) +
                                le( 1.0f ) + le( 2.0f ) + le( 3.0f ) + le( 4.0f ) +
                                writeToString( infoL.cameraParamE, esm_IO_BINARY ) +
                                writeToString( infoL.principalMatE, esm_IO_BINARY ) + doubles( { 0.75 } ) +
                                bytes( { 0, 1 } );
    EXPECT_EQ( writeToString( infoL, esm_IO_BINARY ), binaryL );
    eim_ImageInfo readL;
    readInto( readL, binaryL, esm_IO_BINARY );
    EXPECT_TRUE( readL == infoL );
    EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), binaryL );
}

TEST_F( ImageInfoTest, InfoTextFormKeepsATagWithBlanks )
{
    const eim_ImageInfo infoL = sampleInfo();
    const std::string textL = writeToString( infoL, esm_IO_ASCII );
    const std::string headL = "eim_ImageInfo version = 2.00 \nacquisition time = ";
    EXPECT_EQ( textL.substr( 0, headL.size() ), headL );
    const std::string middleL = "image tag =        left cam 2\n"
                                "id =               3\n"
                                "sequence number =  4\n"
                                "sequence counter = 5\n"
                                "image number =     6\n"
                                "bounding box:\n";
    EXPECT_NE( textL.find( middleL ), std::string::npos ) << textL;
    const std::string tailL = "\nconfidence =  0.75\nbackground suppression =  false\nhistogram equalization =  true\n";
    EXPECT_EQ( textL.substr( textL.size() - tailL.size() ), tailL );
    eim_ImageInfo readL;
    readInto( readL, textL, esm_IO_ASCII );
    EXPECT_STREQ( readL.imageTagE.cStr(), "left cam 2" );
    EXPECT_EQ( readL.boundingPolygonE.size(), 2 );
    EXPECT_EQ( readL.cameraParamE.baseWidthE, 0.5 );
    EXPECT_TRUE( readL == infoL );
}

TEST_F( ImageInfoTest, EqualityAssignmentAndFree )
{
    eim_ImageInfo firstL = sampleInfo();
    eim_ImageInfo secondL = sampleInfo();
    EXPECT_TRUE( firstL == secondL );
    secondL.confidenceE = 0.75 * 1.00005;
    EXPECT_TRUE( firstL == secondL );
    secondL.confidenceE = 0.75 * 1.0002;
    EXPECT_FALSE( firstL == secondL );
    secondL = sampleInfo();
    secondL.acquisitionTimeE.seconds( 1000000.26 );
    EXPECT_FALSE( firstL == secondL );
    static_cast< ebs_Object& >( secondL ) = firstL;
    EXPECT_TRUE( firstL == secondL );
    EXPECT_FALSE( static_cast< const ebs_Object& >( firstL ) == firstL.cameraParamE );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( firstL ) = eim_Camera(); } ),
               "ert_Error ebs_Object& eim_ImageInfo::operator=( const ebs_Object& objectA ): cannot convert class "
               "'eim_Camera&' into 'eim_ImageInfo&'" );
    EXPECT_EQ( firstL.recordType(), 106 );
    firstL.free();
    EXPECT_STREQ( firstL.imageTagE.cStr(), "" );
    EXPECT_EQ( firstL.boundingPolygonE.size(), 0 );
    EXPECT_EQ( firstL.idE, 3 );
}

TEST_F( ImageInfoTest, CreatedByIdAndPolygonCountsChecked )
{
    for( uint32 idL : { 16390u, 16397u } )
    {
        ebs_ObjectPtr objectL;
        objectL.create( ebs_classIdEntry( idL ) );
        EXPECT_EQ( objectL->classId().id(), idL );
    }
    std::string binaryL = writeToString( sampleInfo(), esm_IO_BINARY );
    const size_t countAtL = 6 + 4 + 11 + 8 + 16 + 16;
    binaryL.replace( countAtL, 4, le< int32 >( 0x10000000 ) );
    eim_ImageInfo readL;
    EXPECT_NE( errorText( [ & ] { readInto( readL, binaryL, esm_IO_BINARY ); } ), "(no error)" );
}
