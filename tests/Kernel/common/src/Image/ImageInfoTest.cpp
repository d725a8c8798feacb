/*
 * Checks the camera and the image info: default values, equality, and the exact text and bytes
 * each writes and reads back. The storage tests build an object with known values, compare its
 * written form with one assembled by hand, then read that form into a fresh object and expect
 * equality. The info holds a camera, so its stored forms contain the camera's, and setMatrix
 * supplies the same exact matrix elements to both. The text form shows the acquisition time as a
 * date, so the fixture pins the time zone before each test and puts the old one back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Image/ImageInfo.h"
#include "ImageSupport.h"
#include "support/Bytes.h"

class ImageInfoTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        const char* oldL = std::getenv( "TZ" );
        // The text is copied before setenv, because the pointer from getenv may not outlive a
        // change of the variable.
        if( oldL != nullptr ) oldZoneE = oldL;
        ::setenv( "TZ", "UTC0", 1 );
        ::tzset();
    }
    void TearDown() override
    {
        // oldZoneE stays empty when TZ was not set, and the variable is then removed. tzset makes
        // the C library take the change up.
        if( !oldZoneE.empty() )
            ::setenv( "TZ", oldZoneE.c_str(), 1 );
        else
            ::unsetenv( "TZ" );
        ::tzset();
    }

    std::string oldZoneE;
};

namespace
{

// The matrix of a 4 x 2 image at 90 degrees, with exact elements.
void setMatrix( eim_Camera& cameraA )
{
    // f = 4 / ( 2 tan( 45 degrees ) ) = 2, and the centre is at -4 / 2 = -2 and -2 / 2 = -1. The
    // elements are written out because a computed tangent need not be exactly 1.
    ets_Double3DMat& mL = cameraA.projectionMatrixE;
    mL.xxE = 2.0, mL.xyE = 0.0, mL.xzE = -2.0;
    mL.yxE = 0.0, mL.yyE = -2.0, mL.yzE = -1.0;
    mL.zxE = 0.0, mL.zyE = 0.0, mL.zzE = -1.0;
}

} // namespace

TEST_F( ImageInfoTest, CameraProjection )
{
    // A new camera stands for an image of 320 x 240 with a visual angle of 28.8 degrees, twice the
    // 14.4 used here.
    const eim_Camera cameraL;
    // f = 320 / ( 2 tan( 14.4 degrees ) ), worked out with the maths library.
    const double fL = 320.0 / ( 2.0 * std::tan( 14.4 * M_PI / 180.0 ) );
    EXPECT_NEAR( fL, 623.159, 1e-3 );
    const ets_Double3DMat& mL = cameraL.projectionMatrixE;
    EXPECT_DOUBLE_EQ( mL.xxE, fL );
    EXPECT_DOUBLE_EQ( mL.yyE, -fL );
    EXPECT_EQ( mL.xzE, -160.0 );
    EXPECT_EQ( mL.yzE, -120.0 );
    EXPECT_EQ( mL.zzE, -1.0 );
    EXPECT_EQ( mL.xyE + mL.yxE + mL.zxE + mL.zyE, 0.0 );
    EXPECT_EQ( cameraL.baseWidthE, 0.08 );
    EXPECT_EQ( cameraL.vergenceAngleE, 0.0 );

    eim_Camera otherL;
    otherL.baseWidthE = 0.5;
    EXPECT_EQ( errorText( [ & ] { otherL.computeProjectionMatrix( 640.0, 480.0, 0.0 ); } ),
               "ert_RangeError void eim_Camera::computeProjectionMatrix( double, double, double ): horizontal visual "
               "angle is zero" );
    EXPECT_TRUE( otherL.projectionMatrixE == cameraL.projectionMatrixE );
    // f = 640 / ( 2 tan( 45 degrees ) ) = 320, and the vertical centre is -480 / 2 = -240.
    otherL.computeProjectionMatrix( 640.0, 480.0, M_PI / 2.0 );
    EXPECT_DOUBLE_EQ( otherL.projectionMatrixE.xxE, 320.0 );
    EXPECT_EQ( otherL.projectionMatrixE.yzE, -240.0 );
    EXPECT_EQ( otherL.baseWidthE, 0.5 );
    EXPECT_FALSE( otherL.equalContent( cameraL ) );
    otherL = cameraL;
    EXPECT_TRUE( otherL.equalContent( cameraL ) );
}

TEST_F( ImageInfoTest, CameraStoredForms )
{
    eim_Camera cameraL;
    setMatrix( cameraL );
    cameraL.baseWidthE = 0.25;
    cameraL.vergenceAngleE = -1.5;
    const std::string textL = writeToString( cameraL, esm_IO_ASCII );
    EXPECT_EQ( textL, "eim_Camera 1.00 projection matrix:\n( ( 2, 0, -2 ), ( 0, -2, -1 ), ( 0, 0, -1 ) )\nbase width = "
                      "0.25\nvergence angle = -1.5\n" );
    // Eleven doubles follow the version 100: the matrix row by row, the base width and the
    // vergence angle.
    std::string binaryL = header( 16390 ) + le( int32( 100 ) );
    for( double vL : { 2.0, 0.0, -2.0, 0.0, -2.0, -1.0, 0.0, 0.0, -1.0, 0.25, -1.5 } ) binaryL += le( vL );
    EXPECT_EQ( writeToString( cameraL, esm_IO_BINARY ), binaryL );
    for( const auto& [ dataL, modeL ] : { std::pair{ textL, esm_IO_ASCII }, std::pair{ binaryL, esm_IO_BINARY } } )
    {
        eim_Camera readL;
        readInto( readL, dataL, modeL );
        EXPECT_TRUE( readL.equalContent( cameraL ) );
    }
}

TEST_F( ImageInfoTest, DefaultsAndEquality )
{
    eim_ImageInfo infoL;
    EXPECT_EQ( infoL.sequenceNumberE, -1 );
    EXPECT_EQ( infoL.principalMatrixE.xxE, 1.0f );
    EXPECT_EQ( infoL.principalMatrixE.xyE, 0.0f );
    EXPECT_EQ( infoL.infoKind(), 106 );
    EXPECT_TRUE( infoL.cameraParamE.equalContent( eim_Camera() ) );

    eim_ImageInfo otherL;
    // The time is set relative to infoL's, so the two differ whatever time a new info starts with.
    otherL.acquisitionTimeE.seconds( infoL.acquisitionTimeE.seconds() + 1e-6 );
    EXPECT_FALSE( infoL == otherL );
    otherL = infoL;
    EXPECT_TRUE( infoL == otherL );
    // At 1.0 a difference of 0.00005 still counts as equal and 0.0002 does not, yet at 0.0 even
    // 1e-9 is too much: the tolerance goes with the size of the values.
    const struct
    {
        double a, b;
        bool equal;
    } confidencesL[] = { { 1.0, 1.00005, true }, { 1.0, 1.0002, false }, { 0.0, 0.0, true }, { 0.0, 1e-9, false } };
    for( const auto& cL : confidencesL )
    {
        infoL.confidenceE = cL.a;
        otherL.confidenceE = cL.b;
        EXPECT_EQ( infoL == otherL, cL.equal ) << cL.a << " " << cL.b;
    }
    // Each copy wipes out the previous change, so the next comparison differs in one field alone.
    otherL = infoL;
    otherL.imageTagE = "a";
    EXPECT_FALSE( infoL == otherL );
    otherL = infoL;
    otherL.cameraParamE.vergenceAngleE = 0.1;
    EXPECT_FALSE( infoL == otherL );
    EXPECT_FALSE( infoL == eim_Camera() );

    otherL.imageTagE = "tag";
    otherL.boundingPolygonE.size( 3 );
    otherL.idE = 5;
    otherL.free();
    EXPECT_TRUE( otherL.imageTagE.empty() );
    EXPECT_EQ( otherL.boundingPolygonE.size(), 0 );
    EXPECT_EQ( otherL.idE, 5 );
}

namespace
{

eim_ImageInfo sampleInfo()
{
    eim_ImageInfo infoL;
    // One day and a quarter of a second after the start of 1970, which the text form shows as Jan
    // 2 00:00:00.250.
    infoL.acquisitionTimeE.seconds( 86400.25 );
    infoL.imageTagE = "left cam  7";
    infoL.idE = 3;
    infoL.sequenceNumberE = 4;
    infoL.sequenceCounterE = -5;
    infoL.imageNumberE = 6;
    infoL.boundingBoxE = ets_FloatRect( 1.5f, 2.0f, 30.0f, 40.5f );
    infoL.boundingPolygonE.size( 2 );
    infoL.boundingPolygonE[ 0 ] = ets_Float2DVec( 1.0f, 2.0f );
    infoL.boundingPolygonE[ 1 ] = ets_Float2DVec( 3.5f, 4.0f );
    setMatrix( infoL.cameraParamE );
    infoL.confidenceE = 0.75;
    infoL.backgroundSuppressionE = true;
    return infoL;
}

} // namespace

TEST_F( ImageInfoTest, StoredForms )
{
    const eim_ImageInfo infoL = sampleInfo();
    const std::string textL = writeToString( infoL, esm_IO_ASCII );
    EXPECT_EQ( textL, "eim_ImageInfo version = 2.00 \n"
                      "acquisition time = Fri Jan  2 00:00:00.250 +0h 1970\n"
                      "image tag =        left cam  7\n"
                      "id =               3\n"
                      "sequence number =  4\n"
                      "sequence counter = -5\n"
                      "image number =     6\n"
                      "bounding box:\nvecMin = ( 1.5, 2 ) vecMax = ( 30, 40.5 ) \n"
                      "bounding polygon =\nets_FloatPolygon size = 2 ( ( 1, 2 ), ( 3.5, 4 ) )\n"
                      "camera param:\neim_Camera 1.00 projection matrix:\n( ( 2, 0, -2 ), ( 0, -2, -1 ), ( 0, 0, -1 ) )\n"
                      "base width = 0.08\nvergence angle = 0\n\n"
                      "principal matrix:\nets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
                      "confidence =  0.75\n"
                      "background suppression =  true\n"
                      "histogram equalization =  false\n" );
    // Unlike the text, the binary form puts the tag before the time and ends it with a zero byte.
    // That byte is appended as a string of its own, since a literal would end at it.
    std::string binaryL = header( 16397 ) + le( int32( 200 ) ) + "left cam  7" + std::string( 1, '\0' ) + le( 86400.25 ) +
                          le( int32( 3 ) ) + le( int32( 4 ) ) + le( int32( -5 ) ) + le( int32( 6 ) );
    for( float vL : { 1.5f, 2.0f, 30.0f, 40.5f } ) binaryL += le( vL );
    binaryL += le( int32( 2 ) );
    for( float vL : { 1.0f, 2.0f, 3.5f, 4.0f } ) binaryL += le( vL );
    // The last two bytes are the background suppression, 1, and the histogram equalization, 0.
    binaryL += writeToString( infoL.cameraParamE, esm_IO_BINARY ) + writeToString( infoL.principalMatrixE, esm_IO_BINARY ) +
               le( 0.75 ) + bytes( { 1, 0 } );
    EXPECT_EQ( writeToString( infoL, esm_IO_BINARY ), binaryL );
    for( const auto& [ dataL, modeL ] : { std::pair{ textL, esm_IO_ASCII }, std::pair{ binaryL, esm_IO_BINARY } } )
    {
        eim_ImageInfo readL;
        readInto( readL, dataL, modeL );
        EXPECT_TRUE( readL == infoL ) << dataL;
        EXPECT_EQ( std::string( readL.imageTagE.cStr() ), "left cam  7" );
    }
}

TEST_F( ImageInfoTest, TagsWithoutATextForm )
{
    eim_ImageInfo infoL = sampleInfo();
    // The text form gives the tag one line, so a line break inside it could not be read back.
    infoL.imageTagE = "two\nlines";
    EXPECT_EQ( errorText( [ & ] { writeToString( infoL, esm_IO_ASCII ); } ),
               "ert_Error esm_OutStream& eim_ImageInfo::write( esm_OutStream& outA ) const: image tag with a line break "
               "has no text form" );
    // Binary carries it.
    eim_ImageInfo readL;
    readInto( readL, writeToString( infoL, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_TRUE( readL == infoL );

    std::string newerL = writeToString( sampleInfo(), esm_IO_ASCII );
    newerL.replace( newerL.find( "2.00" ), 4, "2.01" );
    EXPECT_NE( errorText( [ & ] { readInto( readL, newerL, esm_IO_ASCII ); } ).find( "higher version number '2.01'" ),
               std::string::npos );
}
