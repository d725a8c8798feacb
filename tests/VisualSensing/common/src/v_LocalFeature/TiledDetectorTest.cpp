/*
 * Runs the tiled detector on small synthetic images with tracers that record what they are asked.
 * The usual setup is one recorder installed as scan and local tracer: process() then leaves a list
 * of prepared images and evaluated positions, which is compared with worked tables of scales,
 * quarter turns and grids. Other tests use a blob tracer on notched squares for real detections.
 * The rest cover stored forms, setters, refusals, scan limits and allocation counts. A recorder's
 * lists grow across calls until a test clears them.
 */
#include "v_LocalFeature/TiledDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/Memory.h"
#include "Basic/TmplPtr.h"
#include "Image/ByteImage.h"
#include "LocalFeatureTest.h"
#include "Tensor/ScalarOperator.h"
#include "support/ErrorText.h"
#include "support/TestTracers.h"
#include "v_LocalFeature/ScanGeometry.h"
#include "v_LocalFeature/Specs.h"

namespace
{

using TiledDetectorTest = LocalFeatureTest;

// The recording tracer with a reference distance, and the corner pixel of
// every image it is prepared for (it tells the quarter turn apart).
class Recorder : public vyp_RecordingTracer
{
public:
    // The reference distance is the distance at scale 1. With 8, a range of 8 to 32 means scales 1
    // to 4, the arithmetic behind most tables below. The base recorder offers no specs and raises
    // instead.
    void getSpecs( vlf_Specs& specsA ) const override
    {
        specsA = vlf_Specs();
        specsA.refDistanceE.set( 0, 1, refDistanceE );
    }
    void initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA,
                     int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA ) override
    {
        vyp_RecordingTracer::initTiling( srcA, x0A, y0A, xStepA, yStepA, xStepsA, yStepsA, flagA, regionsA );
        // One entry per prepared image, so cornersE[ i ] belongs to tilingsE[ i ]; a test that
        // pairs them has to clear both lists together. An image without pixels gives -1, which no
        // grey value can equal.
        cornersE.push_back( srcA.size() > 0 ? srcA.data()[ 0 ] : -1 );
    }

    float refDistanceE = 8.0f;
    mutable std::vector< int32 > cornersE;
};

// The blob tracer with a confidence of 2, so that every accepted position
// weighs ( 2 - 1 ) x 2.
class ConfidentBlob : public vyp_BlobTracer
{
public:
    // Only the confidence of accepted positions (status 0) is replaced; the rest of the way point
    // stays as the blob tracer left it. With a confidence of 1 a hit would weigh 0 and no cluster
    // could gain a positive activity.
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override
    {
        const int32 statusL = vyp_BlobTracer::evaluate( imageA, wayPointA );
        if( statusL == 0 ) wayPointA.confidenceE = 2.0f;
        return statusL;
    }
};

// Counts the shared data handed to it.
class SharingRecorder : public Recorder
{
public:
    // Just the addresses are kept, without ownership, because the test asks whether the very same
    // object arrives.
    void attachSharedData( const ebs_Object& sharedA ) override { attachedE.push_back( &sharedA ); }
    void detachSharedData( const ebs_Object& sharedA ) override { detachedE.push_back( &sharedA ); }

    std::vector< const ebs_Object* > attachedE;
    std::vector< const ebs_Object* > detachedE;
};

// 2 x + 1.
class Affine : public ets_ScalarOperator
{
public:
    using ets_ScalarOperator::operator=;
    float map( float valA ) const override { return 2 * valA + 1; }
};

// A detector whose scan and local tracer are one shared object of class T.
template< class T >
T& shareTracer( vlf_TiledDetector& detectorA )
{
    // Both pointers end up holding the same object, so settings made through the returned
    // reference act on the scan and on the refinement, and a recorder sees the calls of both. The
    // reference is valid only while the detector holds the tracer.
    T& tracerL = ert_holdNew< T >( detectorA.scanTracerE.ptr() );
    detectorA.localTracerE.ptr() = detectorA.scanTracerE.ptr();
    return tracerL;
}

// A detector of notched squares: the confident blob tracer of the radius as
// both tracers, 16 x 16 patches, the loggers' collect distances 10 and 3.
void squareDetector( vlf_TiledDetector& detectorA, int32 radiusA )
{
    // The patch size must match the 16 x 16 patch of the blob tracer, because the found position
    // and size are derived from it: a detection spans 16 times its scale.
    shareTracer< ConfidentBlob >( detectorA ).searchRadiusE = radiusA;
    detectorA.patchWidthE = detectorA.patchHeightE = 16;
    detectorA.localLoggerE.collectDistanceE = 10;
    detectorA.globalLoggerE.collectDistanceE = 3;
}

// Sets just the grid and the scales; the patch stays at its default of 28 x 28. That is why many
// expected positions below contain 14, half a patch.
vlf_TiledDetector gridDetector( float minA, float maxA, int32 scalesA = 2 )
{
    vlf_TiledDetector detectorL;
    detectorL.tileSizeE = vlf_PatchSize( 8, 8 );
    detectorL.minDistanceE = minA;
    detectorL.maxDistanceE = maxA;
    detectorL.scalesPerOctaveE = scalesA;
    return detectorL;
}

// An image whose four quadrants have the grey values 10 (top left), 20 (top
// right), 30 (bottom left) and 40 (bottom right).
eim_ByteImage quadrantImage( int32 widthA, int32 heightA )
{
    eim_ByteImage imageL( widthA, heightA );
    for( int32 yL = 0; yL < heightA; ++yL )
        for( int32 xL = 0; xL < widthA; ++xL )
            imageL.row( yL )[ xL ] = uint8( 10 + ( xL >= widthA / 2 ? 10 : 0 ) + ( yL >= heightA / 2 ? 20 : 0 ) );
    return imageL;
}

// The quarter of a turned quadrant image from its corner pixel.
int32 quarterOf( int32 cornerA )
{
    // A clockwise quarter turn brings the bottom left corner to the top left, so 30 means quarter
    // 1. After two turns the bottom right (40) is there, after three the top right (20).
    switch( cornerA )
    {
        case 10: return 0;
        case 30: return 1;
        case 40: return 2;
        case 20: return 3;
        default: return -1;
    }
}

struct Tiling
{
    int32 width, height, x0, y0, xSteps, ySteps;
};

// The step and the flag are the same for each tiling of these tests, so they are checked here and
// left out of the comparison.
std::vector< Tiling > tilingsOf( const Recorder& recorderA )
{
    std::vector< Tiling > tilingsL;
    for( const auto& tL : recorderA.tilingsE )
    {
        EXPECT_EQ( tL.xStep, 8 );
        EXPECT_EQ( tL.yStep, 8 );
        EXPECT_EQ( tL.flag, 0 );
        tilingsL.push_back( { tL.width, tL.height, tL.x0, tL.y0, tL.xSteps, tL.ySteps } );
    }
    return tilingsL;
}

bool operator==( const Tiling& aA, const Tiling& bA )
{
    return aA.width == bA.width && aA.height == bA.height && aA.x0 == bA.x0 && aA.y0 == bA.y0 &&
           aA.xSteps == bA.xSteps && aA.ySteps == bA.ySteps;
}

// Lets the test framework print readable tilings when two lists differ, instead of raw bytes.
std::ostream& operator<<( std::ostream& osA, const Tiling& tA )
{
    return osA << tA.width << "x" << tA.height << " (" << tA.x0 << ", " << tA.y0 << ") " << tA.xSteps << "x" << tA.ySteps;
}

std::string bytesOf( const ebs_Object& objectA, esm_IOType modeA )
{
    esm_OutMemStream outL( modeA );
    outL << objectA;
    return std::string( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
}

// ---------------------------------------------------------------- stored form

TEST_F( TiledDetectorTest, DefaultsAndCreationById )
{
    ebs_ObjectPtr objectL;
    // vlf_create() returns a new object, and adopt() makes the pointer its owner, so the detector
    // is released with objectL.
    objectL.adopt( vlf_create( 0x425022 ) );
    const vlf_TiledDetector* detectorL = ebs_cast< vlf_TiledDetector >( &*objectL );
    ASSERT_NE( detectorL, nullptr );
    EXPECT_EQ( detectorL->minDistanceE, 10.0f );
    EXPECT_EQ( detectorL->maxDistanceE, -1.0f );
    EXPECT_EQ( detectorL->quadrantsE.size(), 0 );
    EXPECT_EQ( detectorL->scalesPerOctaveE, 2 );
    EXPECT_EQ( detectorL->tileSizeE.widthE, 0 );
    EXPECT_EQ( detectorL->minImageSizeE.widthE, -1 );
    EXPECT_EQ( detectorL->minImageSizeE.heightE, -1 );
    EXPECT_TRUE( detectorL->scanTracerE.isNull() && detectorL->localTracerE.isNull() && detectorL->sensSclOpE.isNull() &&
                 detectorL->sharedDataE.isNull() );
    EXPECT_EQ( detectorL->log2ScaleToDistanceE, 10.0f );
    EXPECT_EQ( detectorL->stageBaseE, 2.0f );
    EXPECT_EQ( detectorL->minStageE, -1 );
    EXPECT_EQ( detectorL->patchWidth(), 28 );
    EXPECT_EQ( detectorL->patchHeight(), 28 );
    EXPECT_EQ( detectorL->tiledMethodE, 1 );
    EXPECT_EQ( detectorL->localLoggerE.pruneDistanceE, -1.0f );
    EXPECT_EQ( detectorL->graphClassId().name(), std::string( "egp_SpatialGraph" ) );
}

TEST_F( TiledDetectorTest, TextFormLabelsAndRoundTrips )
{
    vlf_TiledDetector detectorL = gridDetector( 12.5f, 300.0f, 3 );
    detectorL.scanTracerE = vyp_BlobTracer();
    detectorL.localTracerE = vyp_BlobTracer();
    // The range from -45 to 135 degrees selects quarters 0 and 3. A mixed pattern is more telling
    // in the round trips than four equal flags.
    detectorL.quadrantsE = vlf_quarterFlags( -45, 180 );
    detectorL.tiledMethodE = 2;
    detectorL.patchWidthE = 20;
    const std::string textL = bytesOf( detectorL, esm_IO_ASCII );
    const char* labelsL[] = { "{\n",
                              "min distance =           ",
                              "max distance =           ",
                              "quadrants =              ",
                              "scales per octave =      3\n",
                              "tile size =              ",
                              "min image size =         ",
                              "scan tracer =            ",
                              "local tracer =           ",
                              "sensitivity =            ",
                              "local logger =           ",
                              "global logger =          ",
                              "log2 scale to distance = ",
                              "stage base =             ",
                              "min stage =              -1\n",
                              "sens scl op =            ",
                              "patch width =            20\n",
                              "patch height =           28\n",
                              "shared data =            ",
                              "tiled method = 2\n",
                              "}\n" };
    // Each search starts behind the previous label, so the labels must appear in exactly this
    // order. The padding belongs to the strings, which pins the column of the values as well.
    size_t atL = 0;
    for( const char* labelL : labelsL )
    {
        const size_t foundL = textL.find( labelL, atL );
        ASSERT_NE( foundL, std::string::npos ) << labelL << "\n" << textL;
        atL = foundL + 1;
    }
    EXPECT_EQ( textL.find( "vlf_TiledDetector" ), 0u ) << textL;

    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2 } )
    {
        const std::string bytesL = bytesOf( detectorL, modeL );
        const ebs_ObjectPtr readL = loadFrom( bytesL );
        const vlf_TiledDetector* backL = ebs_cast< vlf_TiledDetector >( &*readL );
        ASSERT_NE( backL, nullptr );
        // Equal bytes after a second writing cover the fields that are stored. The single checks
        // that follow are needed besides: a field that was never written would be absent from both
        // texts and go unnoticed.
        EXPECT_EQ( bytesOf( *backL, modeL ), bytesL );
        EXPECT_EQ( backL->tiledMethodE, 2 );
        EXPECT_EQ( backL->scalesPerOctaveE, 3 );
        EXPECT_EQ( backL->quadrantsE.size(), 4 );
    }
}

TEST_F( TiledDetectorTest, TextLabelsInAnyOrderWithShortSizes )
{
    // The order differs from the written one, min distance occurs twice and the later 6.5 wins,
    // and fields without a label keep their defaults, such as the patch width 28 and the max
    // distance -1.
    const ebs_ObjectPtr readL = loadFrom( "vlf_TiledDetector 1.03 {\n"
                                          "  tiled method = 2\n"
                                          "  tile size = ( 24, 20 )\n"
                                          "  min image size = ( 30, 31 )\n"
                                          "  patch height = 17\n"
                                          "  min distance = 5.5\n"
                                          "  stage base = 3\n"
                                          "  min distance = 6.5\n"
                                          "}\n" );
    const vlf_TiledDetector* detectorL = ebs_cast< vlf_TiledDetector >( &*readL );
    ASSERT_NE( detectorL, nullptr );
    EXPECT_EQ( detectorL->tiledMethodE, 2 );
    EXPECT_EQ( detectorL->tileSizeE.widthE, 24 );
    EXPECT_EQ( detectorL->tileSizeE.heightE, 20 );
    EXPECT_EQ( detectorL->minImageSizeE.heightE, 31 );
    EXPECT_EQ( detectorL->patchHeightE, 17 );
    EXPECT_EQ( detectorL->patchWidthE, 28 );
    EXPECT_EQ( detectorL->minDistanceE, 6.5f );
    EXPECT_EQ( detectorL->stageBaseE, 3.0f );
    EXPECT_EQ( detectorL->maxDistanceE, -1.0f );

    // An unknown label is not skipped: the reader takes it as the end of the fields and asks for
    // the closing brace.
    EXPECT_NE( errorText( [] { loadFrom( "vlf_TiledDetector 1.03 { tile size = ( 1, 1 ) patch depth = 3 }" ); } ).find( "'}' expected" ),
               std::string::npos );
    EXPECT_NE( errorText( [] { loadFrom( "vlf_TiledDetector 1.04 { }" ); } ).find( "newer" ), std::string::npos );
}

TEST_F( TiledDetectorTest, OlderBinaryVersionsEndEarlier )
{
    vlf_TiledDetector detectorL = gridDetector( 11.0f, 99.0f );
    detectorL.patchWidthE = 21;
    detectorL.patchHeightE = 23;
    detectorL.tiledMethodE = 2;
    const std::string fullL = bytesOf( detectorL, esm_IO_BINARY );
    // The size of an empty reference as stored. The detector has no shared data, so exactly these
    // bytes stand between the patch height and the tiled method, and the cuts below can be
    // computed from it.
    const std::string nullRefL = [] {
        esm_OutMemStream outL( esm_IO_BINARY );
        ebs_ObjectRef().write( outL );
        return std::string( reinterpret_cast< const char* >( outL.data() ), size_t( outL.size() ) );
    }();
    // 0x67 is 103, the current version as a little-endian integer. The length 4 is given
    // explicitly, since the string would otherwise end at its first zero byte.
    const size_t versionAtL = fullL.find( std::string( "\x67\0\0\0", 4 ) );
    ASSERT_NE( versionAtL, std::string::npos );
    // Each version lacks a tail of the next: 102 has no tiled method (4 bytes), 101 no shared data
    // either, and 100 also no patch width and height (8 bytes more). What is cut off has to come
    // back as the default, 28 for the width and 1 for the method.
    const struct
    {
        char version;
        size_t cut;
        int32 width, method;
    } casesL[] = {
        { 102, 4, 21, 1 },
        { 101, 4 + nullRefL.size(), 21, 1 },
        { 100, 12 + nullRefL.size(), 28, 1 },
    };
    for( const auto& caseL : casesL )
    {
        std::string bytesL = fullL.substr( 0, fullL.size() - caseL.cut );
        // One byte is enough to change the version, because 100 to 103 fit into the lowest byte of
        // the integer.
        bytesL[ versionAtL ] = caseL.version;
        const ebs_ObjectPtr readL = loadFrom( bytesL );
        const vlf_TiledDetector* backL = ebs_cast< vlf_TiledDetector >( &*readL );
        ASSERT_NE( backL, nullptr );
        EXPECT_EQ( backL->patchWidthE, caseL.width ) << int( caseL.version );
        EXPECT_EQ( backL->tiledMethodE, caseL.method ) << int( caseL.version );
        EXPECT_EQ( backL->maxDistanceE, 99.0f );
    }
}

// ---------------------------------------------------------------- setters and answers

TEST_F( TiledDetectorTest, SettersAndAnswers )
{
    vlf_TiledDetector detectorL;
    // The cases build on each other, starting from the defaults 10 and -1. In the second, 50 is
    // far from -1, so the minimum is replaced too although 10.05 is close to 10. In the last,
    // 10.45 and 49.95 are both within 0.1 of the stored values and change nothing, yet the call
    // still returns true.
    const struct
    {
        float min, max, storedMin, storedMax;
    } rangesL[] = {
        { 10.05f, -1.05f, 10.0f, -1.0f }, // both within 0.1: kept
        { 10.05f, 50.0f, 10.05f, 50.0f }, // one beyond: both replaced
        { 10.5f, 50.0f, 10.5f, 50.0f },
        { 10.45f, 49.95f, 10.5f, 50.0f },
    };
    for( const auto& rangeL : rangesL )
    {
        EXPECT_TRUE( detectorL.setDistanceRange( rangeL.min, rangeL.max ) );
        EXPECT_EQ( detectorL.minDistanceE, rangeL.storedMin );
        EXPECT_EQ( detectorL.maxDistanceE, rangeL.storedMax );
    }
    detectorL.setScaleRange( 30.0f, 60.0f );
    EXPECT_EQ( detectorL.minDistanceE, 30.0f );

    // 45 to 135 degrees is quarter 3 alone. The setter stores the flags and not the angles, so the
    // exact range cannot be read back.
    EXPECT_TRUE( detectorL.setRollRange( 45, 90 ) );
    ASSERT_EQ( detectorL.quadrantsE.size(), 4 );
    EXPECT_TRUE( !detectorL.quadrantsE[ 0 ] && !detectorL.quadrantsE[ 1 ] && !detectorL.quadrantsE[ 2 ] &&
                 detectorL.quadrantsE[ 3 ] );
    EXPECT_TRUE( detectorL.setQuadrant( 2 ) );
    EXPECT_EQ( detectorL.quadrantE, 2 );
    EXPECT_TRUE( detectorL.setSensitivity( 0.25f ) );
    EXPECT_EQ( detectorL.sensitivityE, 0.25f );
    EXPECT_TRUE( detectorL.setConfThresh( 0.5f ) );
    EXPECT_EQ( detectorL.confThreshE, 0.5f );
    EXPECT_TRUE( detectorL.addExclusion( ets_IntRect( 1, 2, 3, 4 ) ) );
    EXPECT_TRUE( detectorL.addExclusion( ets_IntRect( 5, 6, 7, 8 ) ) );
    ASSERT_EQ( detectorL.exclusionsE.size(), 2 );
    EXPECT_EQ( detectorL.exclusionsE[ 1 ].vecMinE.xE, 5 );
    EXPECT_TRUE( detectorL.clearExclusions() );
    EXPECT_EQ( detectorL.exclusionsE.size(), 0 );
    EXPECT_FALSE( detectorL.setPanRange( 0, 10 ) );
    EXPECT_FALSE( detectorL.setTiltRange( 0, 10 ) );
    EXPECT_FALSE( detectorL.setMaxObjects( 3 ) );

    // The two lists are paired by position: the first rectangle goes with roll 0, the second with
    // roll 200.
    ert_TmplList< ets_IntRect > rectsL;
    ert_TmplList< int32 > rollsL;
    rectsL.append( ets_IntRect( 300, 200, 340, 240 ) );
    rectsL.append( ets_IntRect( 5, 5, 5, 10 ) );
    rollsL.append( 0 );
    rollsL.append( 200 );
    EXPECT_TRUE( detectorL.setHwRegions( rectsL, rollsL ) );
    ASSERT_EQ( detectorL.hwRegionsE.size(), 2 );
    EXPECT_TRUE( detectorL.hwRegionsE[ 0 ].hasRegionE );
    EXPECT_EQ( detectorL.hwRegionsE[ 0 ].regionE.vecMinE.xE, 280 );
    EXPECT_EQ( detectorL.hwRegionsE[ 0 ].regionE.vecMaxE.yE, 260 );
    EXPECT_TRUE( detectorL.hwRegionsE[ 0 ].quartersE[ 0 ] && !detectorL.hwRegionsE[ 0 ].quartersE[ 2 ] );
    // The empty rectangle still restricts the quarters, without a region.
    EXPECT_FALSE( detectorL.hwRegionsE[ 1 ].hasRegionE );
    EXPECT_TRUE( detectorL.hwRegionsE[ 1 ].quartersE[ 2 ] && !detectorL.hwRegionsE[ 1 ].quartersE[ 0 ] );
    // The rolls still have two entries here. The number of regions follows the rectangles, so none
    // are left.
    rectsL.clear();
    EXPECT_TRUE( detectorL.setHwRegions( rectsL, rollsL ) );
    EXPECT_EQ( detectorL.hwRegionsE.size(), 0 );

    // Assignment copies the stored fields and the threshold, not the
    // runtime state.
    detectorL.addExclusion( ets_IntRect( 1, 2, 3, 4 ) );
    vlf_TiledDetector copyL;
    copyL = detectorL;
    EXPECT_EQ( copyL.confThreshE, 0.5f );
    EXPECT_EQ( copyL.minDistanceE, 30.0f );
    EXPECT_EQ( copyL.quadrantE, -1 );
    EXPECT_EQ( copyL.exclusionsE.size(), 0 );
    EXPECT_EQ( errorText( [ & ] { copyL = ets_IntRect(); } ),
               "ert_Error ebs_Object& vlf_TiledDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_IntRect&' into 'vlf_TiledDetector&'" );

    copyL.scanTracerE = vyp_BlobTracer();
    copyL.free();
    EXPECT_TRUE( copyL.scanTracerE.isNull() );
    EXPECT_EQ( copyL.quadrantsE.size(), 0 );
}

TEST_F( TiledDetectorTest, DetectionToGraphAndConfidenceAdjustment )
{
    vlf_TiledDetector detectorL;
    egp_SpatialGraph graphL;
    EXPECT_NE( errorText( [ & ] { detectorL.detectionToGraph( vde_DetInfo(), graphL ); } ).find( "no object" ),
               std::string::npos );
    detectorL.scanTracerE = vyp_BlobTracer();
    // The blob tracer's graph: nodes at (4, 8) and (12, 8) of its 16 x 16
    // patch. Roll 90 turns (x, y) into (-y, x).
    const vde_DetInfo infoL( ets_Float3DVec( 10, 20, 2 ), 0.5f, 0, 0, 90, 0, 1 );
    // The centre of the detection is (10, 20) plus half a patch times the scale, 14 x 2, which is
    // (38, 48). Node (4, 8) turns into (-8, 4), doubles to (-16, 8) and lands at (22, 56); node
    // (12, 8) turns into (-8, 12) and lands at (22, 72).
    ASSERT_TRUE( detectorL.detectionToGraph( infoL, graphL ) );
    ASSERT_EQ( graphL.nodeCount(), 2 );
    EXPECT_NEAR( graphL.position( 0 ).xE, 22.0f, 1e-4f );
    EXPECT_NEAR( graphL.position( 0 ).yE, 56.0f, 1e-4f );
    EXPECT_NEAR( graphL.position( 1 ).xE, 22.0f, 1e-4f );
    EXPECT_NEAR( graphL.position( 1 ).yE, 72.0f, 1e-4f );
    EXPECT_NEAR( graphL.principalMatE.xyE, -1.0f, 1e-6f );
    EXPECT_NEAR( graphL.principalMatE.yxE, 1.0f, 1e-6f );
    float confidenceL = 0;
    // The form with an image also reports a confidence. The expected value is the activity 0.5 of
    // the detection passed in.
    ASSERT_TRUE( detectorL.detectionToGraph( infoL, eim_ByteImage(), graphL, &confidenceL ) );
    EXPECT_EQ( confidenceL, 0.5f );

    // Without an operator the confidence comes back unchanged. With one, it is turned into odds c
    // / ( 1 - c ), shifted by the difference of the operator's two values, and turned back by o /
    // ( 1 + o ) if the odds are positive. Affine gives 3, 5 and 7 for 1, 2 and 3.
    EXPECT_EQ( detectorL.adjustConfidence( 0.75f, 1, 2 ), 0.75f );
    ert_holdNew< Affine >( detectorL.sensSclOpE.ptr() );
    // Odds 3, plus op( 1 ) - op( 2 ) = -2: odds 1, confidence 0.5.
    EXPECT_FLOAT_EQ( detectorL.adjustConfidence( 0.75f, 1, 2 ), 0.5f );
    // Odds 3 - 4 = -1 stays as it is.
    EXPECT_FLOAT_EQ( detectorL.adjustConfidence( 0.75f, 1, 3 ), -1.0f );
    // A confidence at or below 0 is taken as it is: -0.5 + 2 = 1.5, 0.6.
    EXPECT_FLOAT_EQ( detectorL.adjustConfidence( -0.5f, 2, 1 ), 0.6f );
}

TEST_F( TiledDetectorTest, SharedDataReachBothTracers )
{
    vlf_TiledDetector detectorL;
    // Two separate recorders instead of one shared object, so that each list shows what its own
    // tracer received.
    SharingRecorder& scanL = ert_holdNew< SharingRecorder >( detectorL.scanTracerE.ptr() );
    SharingRecorder& localL = ert_holdNew< SharingRecorder >( detectorL.localTracerE.ptr() );
    const vlf_HitLogger sharedL;
    detectorL.attachSharedData( sharedL );
    detectorL.detachSharedData( sharedL );
    for( const SharingRecorder* tracerL : { &scanL, &localL } )
    {
        EXPECT_EQ( tracerL->attachedE, std::vector< const ebs_Object* >{ &sharedL } );
        EXPECT_EQ( tracerL->detachedE, std::vector< const ebs_Object* >{ &sharedL } );
    }
    // A missing tracer, or an object that is no tracer, is passed over.
    detectorL.localTracerE = vlf_HitLogger();
    detectorL.scanTracerE.clear();
    detectorL.attachSharedData( sharedL );

    // Assigning a detector with shared data attaches them to the tracers:
    // the shared object itself is a clone, held by the new detector.
    vlf_TiledDetector sourceL;
    ert_holdNew< vlf_HitLogger >( sourceL.sharedDataE.ptr() );
    vlf_TiledDetector targetL;
    targetL = sourceL;
    ASSERT_FALSE( targetL.sharedDataE.isNull() );
    EXPECT_NE( targetL.sharedDataE.objectPtr(), sourceL.sharedDataE.objectPtr() );
}

// ---------------------------------------------------------------- the scan

TEST_F( TiledDetectorTest, PhasesOctavesAndGrids )
{
    // With two scales per octave, phase 0 halves the source (320, 160, 80) and phase 1 starts at
    // the factor 0.9 x 2^( 1 / 2 ) = 1.273, so 320 becomes 251 and then 125. A grid start lies one
    // step before the first point: 251 holds 31 steps of 8 with 3 left over, half of that rounds
    // down to 1, so x0 is 1 - 8 = -7 with 32 points.
    const struct
    {
        int32 scales;
        float min, max;
        std::vector< Tiling > tilings;
        // The fallback: the first grid point, the only one with a
        // confidence above -FLT_MAX, at the first image's factor.
        float x, y, z;
    } casesL[] = {
        { 2, 8, 32,
          { { 320, 240, -8, -8, 41, 31 }, { 160, 120, -8, -8, 21, 16 }, { 80, 60, -8, -6, 11, 8 },
            { 251, 188, -7, -6, 32, 24 }, { 125, 94, -6, -5, 16, 12 } },
          -14, -14, 1 },
        { 1, 8, 32, { { 320, 240, -8, -8, 41, 31 }, { 160, 120, -8, -8, 21, 16 }, { 80, 60, -8, -6, 11, 8 } }, -14, -14, 1 },
        { 3, 8, 16,
          { { 320, 240, -8, -8, 41, 31 }, { 160, 120, -8, -8, 21, 16 }, { 282, 211, -7, -7, 36, 27 },
            { 223, 167, -5, -5, 28, 21 } },
          -14, -14, 1 },
        // min above max: the single scale of max distance, 0.9 x 2.
        { 2, 40, 16, { { 177, 133, -8, -6, 23, 17 } }, -25.2f, 2 * 1.8f - 25.2f, 1.8f },
    };
    for( const auto& caseL : casesL )
    {
        vlf_TiledDetector detectorL = gridDetector( caseL.min, caseL.max, caseL.scales );
        Recorder& recorderL = shareTracer< Recorder >( detectorL );
        // Rejecting everywhere keeps the local tracer idle and the loggers empty. The evaluations
        // are then exactly the grid points, and the fallback is the single result.
        recorderL.statusE = -1;
        vde_DetInfoArr infoL;
        EXPECT_EQ( detectorL.process( eim_ByteImage( 320, 240 ), infoL ), 1 );
        EXPECT_EQ( tilingsOf( recorderL ), caseL.tilings ) << caseL.scales << " " << caseL.min << " " << caseL.max;
        // Every grid point is evaluated once, row by row.
        size_t evaluationsL = 0;
        for( const Tiling& tL : caseL.tilings ) evaluationsL += size_t( tL.xSteps * tL.ySteps );
        ASSERT_EQ( recorderL.evaluationsE.size(), evaluationsL );
        // Points are x0 plus one step onward, so a tiling that starts at -8 is first evaluated at
        // 0 and its 41st point is 320, the right edge itself.
        EXPECT_EQ( recorderL.evaluationsE[ 0 ].pos.xE, 0.0f );
        EXPECT_EQ( recorderL.evaluationsE[ 1 ].pos.xE, 8.0f );
        EXPECT_EQ( recorderL.evaluationsE[ evaluationsL - 1 ].pos.xE,
                   float( caseL.tilings.back().x0 + 8 * caseL.tilings.back().xSteps ) );
        ASSERT_EQ( infoL.size(), 1 );
        // An activity of -1 marks the fallback. Its position is the best point minus half a patch,
        // times the factor: in the last case y is ( 2 - 14 ) x 1.8, with 2 as the first row of the
        // grid.
        EXPECT_EQ( infoL[ 0 ].actE, -1.0f );
        EXPECT_FLOAT_EQ( infoL[ 0 ].ulsE.xE, caseL.x );
        EXPECT_FLOAT_EQ( infoL[ 0 ].ulsE.yE, caseL.y );
        EXPECT_FLOAT_EQ( infoL[ 0 ].ulsE.zE, caseL.z );
    }
}

TEST_F( TiledDetectorTest, QuadrantsSplitPhasesAndQuarters )
{
    const eim_ByteImage imageL = quadrantImage( 320, 240 );
    vlf_TiledDetector detectorL = gridDetector( 8, 16 );
    Recorder& recorderL = shareTracer< Recorder >( detectorL );
    recorderL.statusE = -1;
    vde_DetInfoArr infoL;

    // All quarters, every phase: phase 0 (320 x 240 and 160 x 120) and
    // phase 1 (251 x 188), each in quarters 0 to 3.
    detectorL.setRollRange( -180, 360 );
    detectorL.process( imageL, infoL );
    std::vector< std::pair< int32, int32 > > seenL;
    // The pixel count does not change under a turn, so it identifies the scale while the corner
    // pixel identifies the quarter: 76800 is 320 x 240 as well as 240 x 320, and 47188 is 251 x
    // 188.
    for( size_t iL = 0; iL < recorderL.tilingsE.size(); ++iL )
        seenL.push_back( { recorderL.tilingsE[ iL ].width * recorderL.tilingsE[ iL ].height, quarterOf( recorderL.cornersE[ iL ] ) } );
    const std::vector< std::pair< int32, int32 > > allL = {
        { 76800, 0 }, { 19200, 0 }, { 76800, 1 }, { 19200, 1 }, { 76800, 2 }, { 19200, 2 }, { 76800, 3 }, { 19200, 3 },
        { 47188, 0 }, { 47188, 1 }, { 47188, 2 }, { 47188, 3 } };
    EXPECT_EQ( seenL, allL );
    EXPECT_EQ( recorderL.tilingsE[ 2 ].width, 240 );

    // Quadrants 0 to 3 on four calls: each pair of phase and quarter once.
    const std::vector< std::vector< std::pair< int32, int32 > > > expectedL = {
        { { 76800, 2 }, { 19200, 2 }, { 47188, 0 } },
        { { 76800, 3 }, { 19200, 3 }, { 47188, 1 } },
        { { 76800, 0 }, { 19200, 0 }, { 47188, 2 } },
        { { 76800, 1 }, { 19200, 1 }, { 47188, 3 } },
    };
    for( int32 quadrantL = 0; quadrantL < 4; ++quadrantL )
    {
        recorderL.tilingsE.clear();
        recorderL.cornersE.clear();
        // The roll range has to be set again before each call, because process() overwrites the
        // stored flags when a quadrant is chosen.
        detectorL.setRollRange( -180, 360 );
        detectorL.setQuadrant( quadrantL );
        detectorL.process( imageL, infoL );
        seenL.clear();
        for( size_t iL = 0; iL < recorderL.tilingsE.size(); ++iL )
            seenL.push_back( { recorderL.tilingsE[ iL ].width * recorderL.tilingsE[ iL ].height, quarterOf( recorderL.cornersE[ iL ] ) } );
        EXPECT_EQ( seenL, expectedL[ size_t( quadrantL ) ] ) << quadrantL;
        // The stored flags stay overwritten.
        ASSERT_EQ( detectorL.quadrantsE.size(), 4 );
        // Even quadrants leave flag 0 set and odd ones flag 1; the next call would start from
        // these flags if the range were not renewed.
        EXPECT_EQ( detectorL.quadrantsE[ 0 ], quadrantL % 2 == 0 );
        EXPECT_EQ( detectorL.quadrantsE[ 1 ], quadrantL % 2 == 1 );
    }

    // Two flags count as upright only; afterwards there are four.
    detectorL.setQuadrant( -1 );
    // Resizes the array to two flags. Though they select quarter 1, the three images are expected
    // upright, with the corner value 10.
    detectorL.quadrantsE.size( 2 );
    detectorL.quadrantsE[ 0 ] = false;
    detectorL.quadrantsE[ 1 ] = true;
    recorderL.cornersE.clear();
    detectorL.process( imageL, infoL );
    EXPECT_EQ( recorderL.cornersE, ( std::vector< int32 >{ 10, 10, 10 } ) );
    ASSERT_EQ( detectorL.quadrantsE.size(), 4 );
    EXPECT_TRUE( detectorL.quadrantsE[ 0 ] && !detectorL.quadrantsE[ 1 ] );
}

TEST_F( TiledDetectorTest, HardwareRegionsChooseQuartersAndRegionsOfInterest )
{
    const eim_ByteImage imageL = quadrantImage( 640, 480 );
    vlf_TiledDetector detectorL = gridDetector( 8, 32 );
    Recorder& recorderL = shareTracer< Recorder >( detectorL );
    recorderL.statusE = -1;
    // The roll range allows all four quarters, so the restriction to quarter 0 seen below comes
    // from the hardware roll alone.
    detectorL.setRollRange( -180, 360 );
    ert_TmplList< ets_IntRect > rectsL;
    ert_TmplList< int32 > rollsL;
    rectsL.append( ets_IntRect( 300, 200, 340, 240 ) );
    rollsL.append( 0 );
    detectorL.setHwRegions( rectsL, rollsL );
    vde_DetInfoArr infoL;
    detectorL.process( imageL, infoL );

    // Quarter 0 only; the region (280, 180, 360, 260) estimates a distance of
    // 20, scale 2.5, index 3: it reaches the images from index 3 on.
    ASSERT_EQ( recorderL.tilingsE.size(), 5u );
    // Phase 0 has the indices 0, 2 and 4 (widths 640, 320, 160), phase 1 the indices 1 and 3 (502,
    // 251), so the region goes to widths 160 and 251. It is divided by the image's factor and cut
    // to whole pixels: by 4 for width 160, and by 2.546 for width 251, where 280 becomes 109 and
    // 360 becomes 141.
    const struct
    {
        int32 width;
        std::vector< int32 > region;
    } expectedL[] = {
        { 640, {} }, { 320, {} }, { 160, { 70, 45, 90, 65 } }, { 502, {} }, { 251, { 109, 70, 141, 102 } } };
    for( size_t iL = 0; iL < 5; ++iL )
    {
        const auto& tL = recorderL.tilingsE[ iL ];
        EXPECT_EQ( quarterOf( recorderL.cornersE[ iL ] ), 0 );
        EXPECT_EQ( tL.width, expectedL[ iL ].width );
        if( expectedL[ iL ].region.empty() )
        {
            EXPECT_TRUE( tL.regions.empty() ) << iL;
            continue;
        }
        ASSERT_EQ( tL.regions.size(), 1u ) << iL;
        const ets_IntRect& rL = tL.regions[ 0 ];
        EXPECT_EQ( std::vector< int32 >( { rL.vecMinE.xE, rL.vecMinE.yE, rL.vecMaxE.xE, rL.vecMaxE.yE } ),
                   expectedL[ iL ].region )
            << iL;
    }

    // A region turned by quarter 1 is turned within the frame, and clipped
    // to the image it is handed with.
    recorderL.tilingsE.clear();
    rollsL.clear();
    rectsL.clear();
    rectsL.append( ets_IntRect( 0, 0, 100, 100 ) );
    rollsL.append( -90 );
    detectorL.setHwRegions( rectsL, rollsL );
    detectorL.process( imageL, infoL );
    ASSERT_FALSE( recorderL.tilingsE.empty() );
    const auto& firstL = recorderL.tilingsE[ 0 ];
    // Roll -90 means quarter 1, where the 480 rows of the frame become the width.
    EXPECT_EQ( firstL.width, 480 );
    // The region (0, 0, 150, 150), estimate 37, index 4: turned into
    // (330, 0, 480, 150) of the frame and reduced by 4 at index 4.
    bool seenL = false;
    for( const auto& tL : recorderL.tilingsE )
        if( tL.width == 120 )
        {
            ASSERT_EQ( tL.regions.size(), 1u );
            EXPECT_EQ( tL.regions[ 0 ].vecMinE.xE, 82 );
            EXPECT_EQ( tL.regions[ 0 ].vecMaxE.xE, 120 );
            EXPECT_EQ( tL.regions[ 0 ].vecMaxE.yE, 37 );
            seenL = true;
        }
    EXPECT_TRUE( seenL );
}

TEST_F( TiledDetectorTest, ExclusionsSkipGridPoints )
{
    // A 100 x 100 region of a 200 x 200 image, one scale: the grid 2, 10,
    // ..., 98 in both directions, all inside the exclusion.
    eim_ByteImage imageL( 200, 200 );
    vlf_TiledDetector detectorL = gridDetector( 8, 8 );
    Recorder& recorderL = shareTracer< Recorder >( detectorL );
    // The tracer would accept everywhere, so the missing detections below are due to the exclusion
    // and not to the tracer.
    recorderL.statusE = 0;
    const ets_IntRect regionL( 10, 20, 110, 120 );
    detectorL.addExclusion( ets_IntRect( 0, 0, 300, 300 ) );
    vde_DetInfoArr infoL;
    ASSERT_EQ( detectorL.process( imageL, regionL, infoL ), 1 );
    EXPECT_TRUE( recorderL.evaluationsE.empty() );
    ASSERT_EQ( recorderL.tilingsE.size(), 1u );
    EXPECT_EQ( recorderL.tilingsE[ 0 ].width, 100 );
    EXPECT_EQ( infoL[ 0 ].actE, -1.0f );
    // With no point evaluated there is no best position, and the fallback takes the centre of the
    // region: 50 minus half a patch, moved by the region's origin into image coordinates.
    EXPECT_EQ( infoL[ 0 ].ulsE.xE, 50.0f - 14.0f + 10.0f );
    EXPECT_EQ( infoL[ 0 ].ulsE.yE, 50.0f - 14.0f + 20.0f );

    // An exclusion of the region's upper left quarter (image coordinates)
    // skips the grid points below (60, 70) of the region.
    detectorL.clearExclusions();
    detectorL.addExclusion( ets_IntRect( 10, 20, 60, 70 ) );
    recorderL.evaluationsE.clear();
    // Accepted points would also call the shared recorder as the local tracer and spoil the count,
    // so this run rejects.
    recorderL.statusE = -1;
    detectorL.process( imageL, regionL, infoL );
    // In region coordinates the exclusion covers 0 to 50. Of the 13 points per axis, 2, 10, 18,
    // 26, 34 and 42 lie in it, while 50 is already outside, so 6 x 6 points are skipped.
    EXPECT_EQ( recorderL.evaluationsE.size(), size_t( 13 * 13 - 6 * 6 ) );
    for( const auto& eL : recorderL.evaluationsE ) EXPECT_FALSE( eL.pos.xE < 50 && eL.pos.yE < 50 );
}

TEST_F( TiledDetectorTest, SquaresAtFourRollsGiveOneDetectionEach )
{
    const struct
    {
        float roll;
        int32 notchX, notchY; // the notch's side: -1, 0, 1
    } casesL[] = { { 0, 0, -1 }, { 90, 1, 0 }, { 180, 0, 1 }, { -90, -1, 0 } };
    // Seen from the top side at roll 0, a roll of 90 puts the notch on the right, 180 at the
    // bottom and -90 on the left, the clockwise order of the quarter turns.
    for( const auto& caseL : casesL )
    {
        // A 40 x 40 bright square at (150, 90) with an 8 x 8 notch in the
        // middle of one side.
        eim_ByteImage imageL( 320, 240 );
        const int32 x0L = 150, y0L = 90, sideL = 40;
        for( int32 yL = y0L; yL < y0L + sideL; ++yL )
            for( int32 xL = x0L; xL < x0L + sideL; ++xL )
            {
                const int32 uL = xL - x0L, vL = yL - y0L;
                const bool notchL = ( caseL.notchY == -1 && vL < 8 && uL >= 16 && uL < 24 ) ||
                                    ( caseL.notchY == 1 && vL >= 32 && uL >= 16 && uL < 24 ) ||
                                    ( caseL.notchX == -1 && uL < 8 && vL >= 16 && vL < 24 ) ||
                                    ( caseL.notchX == 1 && uL >= 32 && vL >= 16 && vL < 24 );
                imageL.row( yL )[ xL ] = notchL ? 0 : 255;
            }
        vlf_TiledDetector detectorL = gridDetector( 16, 32 );
        squareDetector( detectorL, 20 );
        // All four quarters are scanned for each image, yet one detection is expected: a square
        // must not be reported again from the other turns.
        detectorL.setRollRange( -180, 360 );
        vde_DetInfoArr infoL;
        ASSERT_EQ( detectorL.process( imageL, infoL ), 1 ) << caseL.roll;
        const vde_DetInfo& dL = infoL[ 0 ];
        EXPECT_GT( dL.actE, 0.0f );
        // The scale relates the 16 pixel patch to the image, so a side of 40 means about 2.5. The
        // position is the patch's upper left corner, hence half a patch, 8 times the scale, is
        // added to reach the centre (170, 110).
        const float zL = dL.ulsE.zE;
        EXPECT_NEAR( 16 * zL, float( sideL ), 4.0f ) << caseL.roll;
        EXPECT_NEAR( dL.ulsE.xE + 8 * zL, float( x0L ) + 20.0f, 2.5f ) << caseL.roll;
        EXPECT_NEAR( dL.ulsE.yE + 8 * zL, float( y0L ) + 20.0f, 2.5f ) << caseL.roll;
        // Folds the difference into -180 to 180, so that a roll reported as -179 counts as 1
        // degree from 180 and not as 359.
        const float offL = std::remainder( dL.rollE - caseL.roll, 360.0f );
        EXPECT_NEAR( offL, 0.0f, 6.0f ) << caseL.roll << " found " << dL.rollE;
        EXPECT_NEAR( dL.tiltE, 0.0f, 1e-3f );
        EXPECT_NEAR( dL.panE, 0.0f, 1e-3f );
    }
}

TEST_F( TiledDetectorTest, TiledMethodsAndThresholds )
{
    // The recording tracer accepts everywhere with confidence 1 at stage 1:
    // weight 0 per hit, so every cluster has c = 0 and activity 0.
    eim_ByteImage imageL( 64, 48 );
    for( int32 methodL : { 1, 2, 3 } )
    {
        vlf_TiledDetector detectorL = gridDetector( 8, 8 );
        Recorder& recorderL = shareTracer< Recorder >( detectorL );
        recorderL.statusE = 0;
        detectorL.tiledMethodE = methodL;
        vde_DetInfoArr infoL;
        // Activity 0 does not pass a threshold of 0: the fallback, at the
        // best position (the first grid point with confidence 1).
        ASSERT_EQ( detectorL.process( imageL, infoL ), 1 );
        EXPECT_EQ( infoL[ 0 ].actE, -1.0f ) << methodL;
        EXPECT_EQ( infoL[ 0 ].ulsE.xE, 0.0f - 14.0f ) << methodL;
        // The comparison is strict: activity 0 fails at threshold 0 but passes at -0.5. Methods 1
        // and 2 now return their clusters, so the fallback is no longer needed there.
        detectorL.setConfThresh( -0.5f );
        detectorL.process( imageL, infoL );
        if( methodL == 3 )
        {
            // Nothing is logged: always the fallback.
            ASSERT_EQ( infoL.size(), 1 );
            EXPECT_EQ( infoL[ 0 ].actE, -1.0f );
        }
        else
        {
            ASSERT_GE( infoL.size(), 1 );
            for( int32 iL = 0; iL < infoL.size(); ++iL ) EXPECT_EQ( infoL[ iL ].actE, 0.0f ) << methodL;
        }
    }
}

// Accepts everywhere at the largest stage.
class LastStage : public Recorder
{
public:
    // The base call records the evaluation and fills the way point. Its status is then dropped,
    // and the stage is set last so that nothing overwrites it.
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override
    {
        Recorder::evaluate( imageA, wayPointA );
        wayPointA.stageE = INT32_MAX;
        return 0;
    }
};

TEST_F( TiledDetectorTest, TheLargestStagesPreloadTheLocalTracer )
{
    // Method 2 carries the stage as a float (2^31 here) into the local
    // tracer's way point; the weights overflow and are not taken.
    vlf_TiledDetector detectorL = gridDetector( 8, 8 );
    // INT32_MAX has no exact float and rounds up to 2^31, one more than an int32 can hold.
    // Converting it back without a bound would be undefined behaviour, which makes this the
    // critical stage for method 2.
    shareTracer< LastStage >( detectorL );
    detectorL.tiledMethodE = 2;
    vde_DetInfoArr infoL;
    ASSERT_EQ( detectorL.process( eim_ByteImage( 24, 16 ), infoL ), 1 );
    EXPECT_EQ( infoL[ 0 ].actE, -1.0f );
}

TEST_F( TiledDetectorTest, RefusalsComeBeforeTheListIsTouched )
{
    eim_ByteImage imageL( 64, 48 );
    // Hands in a list with one entry and returns the error text. The size alone would prove
    // little, because a successful call also leaves one entry, the fallback; the text tells the
    // two apart.
    const auto refusalL = []( vlf_TiledDetector& detectorA, const eim_ByteImage& imageA ) {
        vde_DetInfoArr infoL;
        infoL.append( vde_DetInfo() );
        const std::string textL = errorText( [ & ] { detectorA.process( imageA, infoL ); } );
        EXPECT_EQ( infoL.size(), 1 );
        return textL;
    };
    {
        vlf_TiledDetector detectorL = gridDetector( 8, 8 );
        EXPECT_NE( refusalL( detectorL, imageL ).find( "no object" ), std::string::npos );
        detectorL.scanTracerE = vlf_HitLogger();
        detectorL.localTracerE = vlf_HitLogger();
        // A hit logger is no tracer, so its class is refused. The wording is not pinned, only that
        // something was raised.
        EXPECT_NE( refusalL( detectorL, imageL ), "(no error)" );
        // The recording tracer has no specs.
        detectorL.scanTracerE = vyp_RecordingTracer();
        detectorL.localTracerE = vyp_RecordingTracer();
        EXPECT_NE( refusalL( detectorL, imageL ).find( "Function is not available in vyp_RecordingTracer" ),
                   std::string::npos );
    }
    // One parameter is wrong per row and the others are valid, so the message can name a single
    // cause. NaN has its own row because it fails each ordered comparison, and a check for values
    // at or below 0 would let it through.
    const struct
    {
        float refDistance;
        int32 tileWidth, tileHeight, scales;
        float stageBase;
        const char* text;
    } casesL[] = {
        { 0.0f, 8, 8, 2, 2.0f, "reference distance 0 is not a positive finite value" },
        { -8.0f, 8, 8, 2, 2.0f, "reference distance -8 is not" },
        { std::numeric_limits< float >::quiet_NaN(), 8, 8, 2, 2.0f, "is not a positive finite value" },
        { std::numeric_limits< float >::infinity(), 8, 8, 2, 2.0f, "is not a positive finite value" },
        { 8.0f, 0, 8, 2, 2.0f, "tile size 0 x 8 is not positive" },
        { 8.0f, 8, -1, 2, 2.0f, "tile size 8 x -1 is not positive" },
        { 8.0f, 8, 8, 0, 2.0f, "scales per octave 0 is outside 1 to 256" },
        { 8.0f, 8, 8, 257, 2.0f, "scales per octave 257 is outside 1 to 256" },
        { 8.0f, 8, 8, 2, 1.0f, "stage base 1 is not" },
        { 8.0f, 8, 8, 2, 0.0f, "stage base 0 is not" },
        { 8.0f, 8, 8, 2, -2.0f, "stage base -2 is not" },
    };
    for( const auto& caseL : casesL )
    {
        vlf_TiledDetector detectorL = gridDetector( 8, 8, caseL.scales );
        Recorder& recorderL = shareTracer< Recorder >( detectorL );
        recorderL.refDistanceE = caseL.refDistance;
        detectorL.tileSizeE = vlf_PatchSize( caseL.tileWidth, caseL.tileHeight );
        detectorL.stageBaseE = caseL.stageBase;
        const std::string textL = refusalL( detectorL, imageL );
        EXPECT_NE( textL.find( caseL.text ), std::string::npos ) << textL;
        EXPECT_NE( textL.find( "vlf_TiledDetector::process" ), std::string::npos ) << textL;
        EXPECT_TRUE( recorderL.evaluationsE.empty() );
    }

    // A sensitivity operator of another class raises after the list was
    // emptied.
    vlf_TiledDetector detectorL = gridDetector( 8, 8 );
    // The one refusal that comes late: the operator's class is found out after the list was
    // emptied, so a caller cannot count on the old entries surviving each error.
    shareTracer< Recorder >( detectorL );
    detectorL.sensSclOpE = vlf_HitLogger();
    vde_DetInfoArr infoL;
    infoL.append( vde_DetInfo() );
    EXPECT_NE( errorText( [ & ] { detectorL.process( imageL, infoL ); } ), "(no error)" );
    EXPECT_EQ( infoL.size(), 0 );
}

TEST_F( TiledDetectorTest, EmptyImagesAndEmptiedRangesScanNothing )
{
    vlf_TiledDetector detectorL = gridDetector( 8, -1 );
    Recorder& recorderL = shareTracer< Recorder >( detectorL );
    recorderL.statusE = 0;
    vde_DetInfoArr infoL;
    // Images without pixels are no error. They return the fallback like a scan without hits, so a
    // caller can read the first entry without asking for the size.
    for( const auto& sizeL : { std::pair< int32, int32 >{ 0, 0 }, { 0, 40 }, { 40, 0 } } )
    {
        ASSERT_EQ( detectorL.process( eim_ByteImage( sizeL.first, sizeL.second ), infoL ), 1 );
        EXPECT_EQ( infoL[ 0 ].actE, -1.0f );
    }
    // The size limit (1000 x 1000 images at least) leaves no scale.
    detectorL.minImageSizeE = vlf_PatchSize( 1000, 1000 );
    ASSERT_EQ( detectorL.process( eim_ByteImage( 64, 48 ), infoL ), 1 );
    EXPECT_TRUE( recorderL.tilingsE.empty() );
    EXPECT_TRUE( recorderL.evaluationsE.empty() );

    // No limit at all: the octaves run until the image has no pixels, and no
    // empty image reaches the tracer.
    detectorL.minImageSizeE = vlf_PatchSize( 0, 0 );
    recorderL.statusE = -1;
    ASSERT_EQ( detectorL.process( eim_ByteImage( 64, 48 ), infoL ), 1 );
    ASSERT_FALSE( recorderL.tilingsE.empty() );
    for( const auto& tL : recorderL.tilingsE ) EXPECT_TRUE( tL.width > 0 && tL.height > 0 );
}

TEST_F( TiledDetectorTest, TheScanAllocatesNothingPerPointOnceWarm )
{
    // The same call twice allocates the same: nothing grows with the grid.
    eim_ByteImage smallL( 64, 48 ), largeL( 256, 192 );
    vlf_TiledDetector detectorL = gridDetector( 8, 8 );
    Recorder& recorderL = shareTracer< Recorder >( detectorL );
    // Rejecting keeps hits out of the picture, so the two image sizes differ in the number of grid
    // points alone: 9 x 7 = 63 against 33 x 25 = 825.
    recorderL.statusE = -1;
    recorderL.evaluationsE.reserve( 4096 );
    vde_DetInfoArr infoL;
    // The first call at each size lets the buffers grow; the second is the one that is measured.
    // Equal counts for 63 and 825 points mean that no allocation depends on the grid.
    detectorL.process( smallL, infoL );
    const int64 beforeSmallL = ert_blockAllocations();
    detectorL.process( smallL, infoL );
    const int64 smallCallL = ert_blockAllocations() - beforeSmallL;
    detectorL.process( largeL, infoL );
    const int64 beforeLargeL = ert_blockAllocations();
    detectorL.process( largeL, infoL );
    EXPECT_EQ( ert_blockAllocations() - beforeLargeL, smallCallL );
}

// ---------------------------------------------------------------- plans and limits

TEST_F( TiledDetectorTest, ThePlanCountsEveryEvaluation )
{
    // The plan's grid points are the recording tracer's evaluations, its
    // largest grid the largest tiling, for phases, octaves, quarters,
    // quadrants, hardware regions, regions and enlarged copies alike.
    ert_TmplList< ets_IntRect > rectsL;
    ert_TmplList< int32 > rollsL;
    rectsL.append( ets_IntRect( 300, 200, 340, 240 ) );
    rollsL.append( 90 );
    const struct
    {
        const char* name;
        int32 scales, tileWidth, tileHeight;
        float min, max;
        bool allQuarters;
        int32 quadrant;
        bool hwRegions;
        ets_IntRect region;
    } casesL[] = {
        { "upright", 2, 8, 8, 8, 32, false, -1, false, ets_IntRect() },
        { "all quarters, odd tiles", 3, 5, 7, 8, -1, true, -1, false, ets_IntRect() },
        { "enlarged", 4, 16, 16, 2, 20, true, -1, false, ets_IntRect() },
        { "quadrant 1", 2, 8, 8, 8, -1, true, 1, false, ets_IntRect() },
        { "quadrant 2", 2, 8, 8, 8, -1, true, 2, false, ets_IntRect() },
        { "hardware region", 2, 8, 8, 8, -1, true, -1, true, ets_IntRect() },
        { "region", 1, 4, 4, 8, 64, true, -1, false, ets_IntRect( 30, 20, 250, 180 ) },
        { "nothing to scan", 2, 8, 8, 8, 4, false, -1, false, ets_IntRect() },
    };
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        vlf_TiledDetector detectorL = gridDetector( caseL.min, caseL.max, caseL.scales );
        detectorL.tileSizeE = vlf_PatchSize( caseL.tileWidth, caseL.tileHeight );
        Recorder& recorderL = shareTracer< Recorder >( detectorL );
        // An accepted point would add evaluations of the local tracer to the same recorder. The
        // plan counts grid points, so the comparison needs a tracer that rejects.
        recorderL.statusE = -1;
        if( caseL.allQuarters ) detectorL.setRollRange( -180, 360 );
        detectorL.setQuadrant( caseL.quadrant );
        if( caseL.hwRegions ) detectorL.setHwRegions( rectsL, rollsL );
        const eim_ByteImage imageL = quadrantImage( 320, 240 );
        ets_IntRect sectionL;
        // Repeats the rule of process(): the region is cut to the image, and an empty one stands
        // for the whole image. The plan takes a size and no position, so only the sides of the
        // section matter.
        sectionL.intersection( caseL.region, ets_IntRect( 0, 0, 320, 240 ) );
        const bool wholeL = sectionL.width() <= 0 || sectionL.height() <= 0;
        // Asked before process() runs, because with a quadrant the scan overwrites the quarter
        // flags that the plan depends on.
        const vlf_TiledDetector::Plan planL =
            detectorL.plan( wholeL ? 320 : sectionL.width(), wholeL ? 240 : sectionL.height() );
        vde_DetInfoArr infoL;
        detectorL.process( imageL, caseL.region, infoL );
        EXPECT_EQ( planL.evaluations, int64( recorderL.evaluationsE.size() ) );
        int64 largestL = 0, largestImageL = 0;
        for( const auto& tL : recorderL.tilingsE )
        {
            largestL = std::max( largestL, int64( tL.xSteps ) * tL.ySteps );
            largestImageL = std::max( largestImageL, int64( tL.width ) * tL.height );
        }
        EXPECT_EQ( planL.largestGrid, largestL );
        // The plan reports enlarged pixels exactly when some prepared image has more pixels than
        // the input; scans that only reduce must report none.
        EXPECT_EQ( planL.enlargedPixels > 0, largestImageL > ( wholeL ? 320 * 240 : sectionL.width() * sectionL.height() ) );
    }
}

// The standard limits for the test's scope, whatever it changes.
struct StandardLimits
{
    // The limits are global state. Setting them on entry makes the test independent of what ran
    // before, and the destructor restores them even if an assertion leaves the test early.
    StandardLimits() { vlf_setScanLimits( vlf_ScanLimits::standard() ); }
    ~StandardLimits() { vlf_setScanLimits( vlf_ScanLimits::standard() ); }
};

TEST_F( TiledDetectorTest, PlansBeyondTheLimitsAreRefusedBeforeAnyEvaluation )
{
    const StandardLimits limitsL;
    // 4915200 pixels are 16 frames of 640 x 480. The evaluation limit lies just above the 641 x
    // 481 = 308321 points that 1 x 1 tiles give on one frame, so that case is refused because of
    // its smaller copies.
    EXPECT_EQ( vlf_ScanLimits::standard().evaluations, 311696 );
    EXPECT_EQ( vlf_ScanLimits::standard().enlargedPixels, 4915200 );
    const eim_ByteImage frameL( 640, 480 );
    const struct
    {
        const char* name;
        int32 tile, scales;
        float min;
        const char* text;
    } casesL[] = {
        // 1 x 1 tiles and faces from the smallest scale up, in 256 scales
        // per octave: 1.75e9 evaluations, on copies enlarged up to 5 times
        // (the counts of these cases as the rules give them, worked out
        // apart from the library in Python).
        { "256 scales per octave", 1, 256, 1,
          "the scan of a 640 x 480 image has 1752991150 grid points, over the limit of 311696 evaluations "
          "(vlf_setScanLimits raises it)" },
        // 1 x 1 tiles from scale 1 up: the frame's 308321 points and its
        // smaller copies.
        { "1 x 1 tiles", 1, 2, 8, "grid points, over the limit of 311696 evaluations" },
        // 6121 grid points, but a copy of 4022 x 3017 pixels (the scale
        // index rounds 0.2 to 2^( -5 / 2 ), the first phase takes 0.9 of it).
        { "enlarged 6 times", 64, 2, 1,
          "the scan of a 640 x 480 image enlarges it to 12134374 pixels, over the limit of 4915200 (vlf_setScanLimits "
          "raises it)" },
    };
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        vlf_TiledDetector detectorL = gridDetector( caseL.min, -1, caseL.scales );
        detectorL.tileSizeE = vlf_PatchSize( caseL.tile, caseL.tile );
        Recorder& recorderL = shareTracer< Recorder >( detectorL );
        recorderL.statusE = 0;
        vde_DetInfoArr infoL;
        infoL.append( vde_DetInfo() );
        // The plan is checked first, so a refused scan costs no image work: no tiling was
        // prepared, no point evaluated, and the caller's list keeps its entry.
        const std::string textL = errorText( [ & ] { detectorL.process( frameL, infoL ); } );
        EXPECT_NE( textL.find( caseL.text ), std::string::npos ) << textL;
        EXPECT_NE( textL.find( "vlf_TiledDetector::process" ), std::string::npos ) << textL;
        EXPECT_TRUE( recorderL.evaluationsE.empty() );
        EXPECT_TRUE( recorderL.tilingsE.empty() );
        EXPECT_EQ( infoL.size(), 1 );
    }

    // The caller raises them, as the read budget: the enlarged scan then
    // runs as planned.
    vlf_TiledDetector detectorL = gridDetector( 1, -1, 2 );
    detectorL.tileSizeE = vlf_PatchSize( 64, 64 );
    Recorder& recorderL = shareTracer< Recorder >( detectorL );
    recorderL.statusE = -1;
    // Setting the limits returns the previous ones. Four times the standard allows 19660800
    // pixels, enough for the enlarged copy of 12134374.
    const vlf_ScanLimits oldL = vlf_setScanLimits( vlf_ScanLimits::standard().scaled( 4 ) );
    EXPECT_EQ( oldL.enlargedPixels, 4915200 );
    EXPECT_EQ( vlf_scanLimits().enlargedPixels, 4 * 4915200 );
    vde_DetInfoArr infoL;
    EXPECT_EQ( detectorL.process( frameL, infoL ), 1 );
    EXPECT_EQ( int64( recorderL.evaluationsE.size() ), detectorL.plan( 640, 480 ).evaluations );
    EXPECT_EQ( detectorL.plan( 640, 480 ).evaluations, 6121 );
    EXPECT_EQ( detectorL.plan( 640, 480 ).enlargedPixels, 12134374 );
    // Scaling saturates: the product would exceed 64 bits, and a wrapped value could turn a
    // generous limit into a tiny or negative one.
    EXPECT_EQ( vlf_ScanLimits::standard().scaled( int64( 1 ) << 62 ).evaluations, INT64_MAX );
    // Each of the two has one bad member, so both limits have to be checked on their own.
    for( const vlf_ScanLimits& badL : { vlf_ScanLimits{ 0, 1 }, vlf_ScanLimits{ 1, -5 } } )
        EXPECT_NE( errorText( [ & ] { vlf_setScanLimits( badL ); } ).find( "limits must be at least 1" ), std::string::npos );
}

// A 640 x 480 frame with faceCountA bright squares of 36 pixels, each with a
// dark notch at its top, moved by the frame number.
eim_ByteImage faceFrame( int32 faceCountA, int32 frameA )
{
    eim_ByteImage imageL( 640, 480 );
    imageL.fill( 20 );
    for( int32 fL = 0; fL < faceCountA; ++fL )
    {
        // The squares are 110 pixels apart and the sixth still ends at 632, so faceCountA may be
        // at most 6; a seventh would write beyond the row. The offsets repeat after 7 and 11
        // frames, which gives 77 different placements.
        const int32 x0L = 40 + 110 * fL + frameA % 7, y0L = 60 + 70 * ( fL % 3 ) + ( frameA * 3 ) % 11;
        for( int32 yL = y0L; yL < y0L + 36; ++yL )
            for( int32 xL = x0L; xL < x0L + 36; ++xL )
                imageL.row( yL )[ xL ] = yL < y0L + 7 && xL >= x0L + 14 && xL < x0L + 22 ? 0 : 240;
    }
    return imageL;
}

TEST_F( TiledDetectorTest, AWarmScanAllocatesNothingWithAnyNumberOfFaces )
{
    // The whole scan (rescale, halvings, turns, the grid, both loggers, the
    // refinement and the detections) on 100 frames of sequences with 0, 1
    // and 5 faces: once warm on one frame, nothing is allocated, also when
    // more faces appear.
    vlf_TiledDetector detectorL = gridDetector( 16, 40 );
    squareDetector( detectorL, 5 );
    // The list is the caller's: room for every detection.
    vde_DetInfoArr infoL;
    // Growth of the list would be counted as an allocation of the scan, so the room is made before
    // the measurement.
    infoL.reserve( 256 );
    detectorL.setRollRange( -180, 360 );
    // The only warming call, and on a frame without faces. The buffers for hits must therefore
    // reach their size without having seen a detection.
    detectorL.process( faceFrame( 0, 0 ), infoL );
    for( int32 facesL : { 0, 1, 5 } )
    {
        std::vector< eim_ByteImage > framesL;
        // The frames are built before the counter is read, because each of them allocates an image
        // of its own.
        for( int32 iL = 0; iL < 100; ++iL ) framesL.push_back( faceFrame( facesL, iL ) );
        int32 detectionsL = 0;
        const int64 beforeL = ert_blockAllocations();
        for( const eim_ByteImage& frameL : framesL )
        {
            // Called for each frame inside the measured part, so the setter is held to the same
            // rule and must reuse the array of flags.
            detectorL.setRollRange( -180, 360 );
            detectorL.process( frameL, infoL );
            // The fallback has the activity -1 and is not counted; without this test an empty
            // frame would seem to contain a face.
            for( int32 iL = 0; iL < infoL.size(); ++iL ) detectionsL += infoL[ iL ].actE >= 0 ? 1 : 0;
        }
        EXPECT_EQ( ert_blockAllocations(), beforeL ) << facesL;
        // Guards against a scan that allocates nothing because it finds nothing: on average each
        // face has to be detected at least once per frame. More is accepted, so this is a lower
        // bound.
        if( facesL == 0 ) EXPECT_EQ( detectionsL, 0 );
        else EXPECT_GE( detectionsL, 100 * facesL ) << facesL;
    }
}

} // namespace
