/*
 * Checks what callers of vlf_Feature and vlf_Tracer get when a concrete class leaves a call at its
 * default, and pins down the behaviour of the small test tracers. Default calls are made on
 * minimal classes and the resulting error texts are compared whole; calls meant to do nothing must
 * leave the object equal to a fresh one. The recording tracer is loaded from text, driven through
 * a tiling and two evaluations, and then its log is read. The blob tracer is loaded likewise and
 * run on synthetic images from notchedSquare, whose place, size and orientation are known in
 * advance.
 */
#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "Basic/KeyedSet.h"
#include "LocalFeatureTest.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestTracers.h"
#include "v_LocalFeature/Feature.h"
#include "v_LocalFeature/Tracer.h"

namespace
{

using InterfaceTest = LocalFeatureTest;

// A dark image with a bright side x side square whose upper left corner is
// (x0, y0), and a dark notch of a quarter side in the middle of the side
// that the direction (0 up, 1 right, 2 down, 3 left) names.
eim_ByteImage notchedSquare( int32 x0A, int32 y0A, int32 sideA, int32 directionA )
{
    // Only pixels of the square are written, with no check against the border, so x0 + side and y0
    // + side must stay within 96. The largest reach used here is 60 + 16 = 76.
    eim_ByteImage imageL( 96, 96 );
    const int32 notchL = sideA / 4;
    const int32 midL = sideA / 2 - notchL / 2;
    for( int32 yL = 0; yL < sideA; ++yL )
        for( int32 xL = 0; xL < sideA; ++xL )
        {
            // In the square's upright frame, the notch is at the top.
            int32 uL = xL, vL = yL;
            // Each case turns an image pixel back into the upright frame. With side 16 and
            // direction 1, the pixel x = 15, y = 7 gives u = 7, v = 0, which lies in the notch (u
            // from 6 to 9, v from 0 to 3), so the notch shows up on the right edge.
            switch( directionA )
            {
            case 1: uL = yL, vL = sideA - 1 - xL; break;
            case 2: uL = sideA - 1 - xL, vL = sideA - 1 - yL; break;
            case 3: uL = sideA - 1 - yL, vL = xL; break;
            default: break;
            }
            // The two grey values lie on either side of the threshold of 128 that the blob test
            // loads, so the notch counts as background there.
            const bool notchedL = vL < notchL && uL >= midL && uL < midL + notchL;
            imageL.row( y0A + yL )[ x0A + xL ] = notchedL ? 20 : 230;
        }
    return imageL;
}

} // namespace

TEST_F( InterfaceTest, FeatureDefaultsNameTheConcreteClass )
{
    vyp_MeanFeature featureL;
    vlf_Specs specsL;
    // errorText runs its lambda while the table is being built, so the loop below only compares
    // stored strings. The scanStep row expects the text of specs(), because the step is derived
    // from the specs and the failure arises there.
    struct Case
    {
        std::string message;
        const char* expected;
    } casesL[] = {
        { errorText( [ & ] { featureL.atoms(); } ), "int32 vlf_Feature::atoms() const:\nfunction is not available in " },
        { errorText( [ & ] { featureL.stages(); } ), "int32 vlf_Feature::stages() const:\nfunction is not available in " },
        { errorText( [ & ] { featureL.activeStages(); } ),
          "int32 vlf_Feature::activeStages() const:\nfunction is not available in " },
        { errorText( [ & ] { featureL.fpr( 3 ); } ),
          "float vlf_Feature::fpr( int32 stagesA ) const:\nfunction is not available in " },
        { errorText( [ & ] { featureL.specs(); } ),
          "const vlf_Specs& vlf_Feature::specs() const:\nfunction is not available in " },
        { errorText( [ & ] { featureL.scanStep(); } ),
          "const vlf_Specs& vlf_Feature::specs() const:\nfunction is not available in " },
        { errorText( [ & ] { featureL.patchWidth(); } ),
          "virtual int32 vlf_Feature::patchWidth() const:\nFunction is not available in " },
        { errorText( [ & ] { featureL.patchHeight(); } ),
          "virtual int32 vlf_Feature::patchHeight() const:\nFunction is not available in " },
        { errorText( [ & ] { featureL.specs( specsL ); } ),
          "void vlf_Feature::specs( const vlf_Specs& specsA ) const:\ncannot set specs in " },
        { errorText( [ & ] { featureL.activeStages( 2 ); } ),
          "void vlf_Feature::activeStages( int32 stagesA ):\nFunction is not available in " },
        { errorText( [ & ] { featureL.resetActiveStages(); } ),
          "void vlf_Feature::resetActiveStages():\nFunction is not available in " },
        { errorText( [ & ] { featureL.checkIntegrity(); } ),
          "void vlf_Feature::checkIntegrity() const:\nFunction is not available in " },
    };
    // The comparison covers the whole text, so the differing "function" and "Function" in the rows
    // matter. The suffix is the concrete class, although the signature in the message names the
    // base.
    for( const Case& caseL : casesL )
        EXPECT_EQ( caseL.message, std::string( "ert_Error " ) + caseL.expected + "vyp_MeanFeature" );
}

TEST_F( InterfaceTest, ScanStepFromTheTranslationTolerance )
{
    const float infL = std::numeric_limits< float >::infinity();
    // The finite steps match twice the tolerance rounded down: 2.6 gives 5.2 and so 5, while -0.2
    // gives -0.4 and so -1, where truncation towards zero would give 0.
    struct Case
    {
        float transDev;
        int32 step;
    } casesL[] = {
        { 2.6f, 5 }, { -0.2f, -1 }, { 0, 0 }, { 0.5f, 1 }, { 3, 6 },
        // Beyond the int32 range the step saturates.
        { 1e10f, INT32_MAX }, { -1e10f, INT32_MIN }, { infL, INT32_MAX }, { -infL, INT32_MIN },
        { std::numeric_limits< float >::quiet_NaN(), INT32_MIN },
    };
    // One feature serves all rows and its specs are changed in place, so a step remembered from an
    // earlier call would fail the next row.
    vyp_SpecsFeature featureL;
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.transDev );
        featureL.specsE.transDevE = caseL.transDev;
        EXPECT_EQ( featureL.scanStep(), caseL.step );
    }
    // Supplying readable specs does not make them settable: the setter still raises the default
    // error.
    EXPECT_EQ( errorText( [ & ] { featureL.specs( vlf_Specs() ); } ),
               "ert_Error void vlf_Feature::specs( const vlf_Specs& specsA ) const:\ncannot set specs in vyp_SpecsFeature" );
}

TEST_F( InterfaceTest, DecideAndTheForwardingOverloads )
{
    // The fourth byte of each row, 9, is padding outside both patches. The bright patch covers the
    // first two rows, and the dark one starts at byte 8, the third row.
    uint8 pixelsL[ 4 * 3 ] = { 255, 255, 255, 9, 255, 255, 255, 9, 0, 0, 0, 9 }; // rows of 3 with a step of 4
    const vlf_Patch brightL( pixelsL, 3, 2, 4 );
    const vlf_Patch darkL( pixelsL + 8, 3, 1, 4 );
    const vyp_MeanFeature featureL;
    // Calling through the base reference finds the overloads declared in vlf_Feature even where
    // the concrete class declares the same name and would hide them.
    const vlf_Feature& baseL = featureL;
    for( const vlf_Patch* patchL : { &brightL, &darkL } )
    {
        vlf_Opinion opinionL;
        const int32 statusL = featureL.opinion( *patchL, opinionL );
        EXPECT_EQ( baseL.decide( *patchL ), statusL );
        // The extra integer, here and in the opinion call below, is arbitrary: the result must
        // equal that of the call without it.
        EXPECT_EQ( baseL.decide( *patchL, 12345 ), statusL );
        vlf_Opinion forwardedL;
        EXPECT_EQ( baseL.opinion( *patchL, -7, forwardedL ), statusL );
        EXPECT_EQ( forwardedL.stageE, 1u );
        EXPECT_EQ( forwardedL.activityE, opinionL.activityE );
    }
    // The loop only compares the calls with one another; these two lines fix the actual statuses,
    // 0 for the accepted patch and -1 for the rejected one.
    EXPECT_EQ( baseL.decide( brightL ), 0 );
    EXPECT_EQ( baseL.decide( darkL ), -1 );
}

TEST_F( InterfaceTest, TracerDefaults )
{
    vyp_RecordingTracer tracerL;
    egp_SpatialGraph graphL;
    vlf_Specs specsL;
    struct Case
    {
        std::string message;
        const char* expected;
    } casesL[] = {
        { errorText( [ & ] { tracerL.getRefGraph( graphL ); } ),
          "void vlf_Tracer::getRefGraph( egp_SpatialGraph& graphA ) const" },
        { errorText( [ & ] { tracerL.getSpecs( specsL ); } ), "void vlf_Tracer::getSpecs( vlf_Specs& specsA ) const" },
        { errorText( [ & ] { tracerL.sampleSize(); } ), "vlf_PatchSize vlf_Tracer::sampleSize() const" },
        { errorText( [ & ] { tracerL.specs( specsL ); } ), "void vlf_Tracer::specs( const vlf_Specs& specsA )" },
        { errorText( [ & ] { tracerL.refGraph( graphL ); } ),
          "void vlf_Tracer::refGraph( const egp_SpatialGraph& graphA )" },
    };
    // Unlike the feature messages, these end with a line break after the class name.
    for( const Case& caseL : casesL )
        EXPECT_EQ( caseL.message,
                   std::string( "ert_Error " ) + caseL.expected + ":\nFunction is not available in vyp_RecordingTracer\n" );

    // The tiling and shared-data calls do nothing where a tracer leaves them.
    vyp_BlobTracer blobL;
    vlf_Tracer& baseL = blobL;
    const eim_ByteImage imageL( 8, 8 );
    ebs_ObjectSSet sharedL;
    baseL.initTiling( imageL, 0, 0, 4, 4, 2, 2, 0, ets_IntRectArr() );
    baseL.attachSharedData( sharedL );
    baseL.detachSharedData( sharedL );
    EXPECT_TRUE( baseL == vyp_BlobTracer() );
}

TEST_F( InterfaceTest, RecordingTracerLogsItsCalls )
{
    const ebs_ObjectPtr objectL = loadFrom( "vyp_RecordingTracer 1.00 status = -2" );
    const vlf_Tracer* tracerL = ebs_cast< vlf_Tracer >( &*objectL );
    ASSERT_NE( tracerL, nullptr );
    // Refers to the same object as tracerL, so whatever is logged through the base pointer can be
    // read here. objectL must outlive both.
    const vyp_RecordingTracer& recorderL = *ebs_cast< vyp_RecordingTracer >( tracerL );
    EXPECT_EQ( recorderL.statusE, -2 );

    const eim_ByteImage imageL( 40, 30 );
    ets_IntRectArr regionsL;
    regionsL.size( 1 );
    regionsL[ 0 ] = ets_IntRect( 1, 2, 3, 4 );
    // initTiling changes the tracer while tracerL points to const, hence the cast.
    const_cast< vlf_Tracer* >( tracerL )->initTiling( imageL, -4, -3, 8, 6, 5, 4, 0, regionsL );
    vlf_WayPoint pointL;
    for( float xL : { 4.0f, 12.0f } )
    {
        // The way point is reused, so it is reset to its new position before each evaluation.
        pointL.reset( ets_Float2DVec( xL, 3 ) );
        EXPECT_EQ( tracerL->evaluate( imageL, pointL ), -2 );
        EXPECT_EQ( pointL.statusE, -2 );
        EXPECT_EQ( pointL.objectStack().size(), 0 ); // its scratch object went back
    }
    // The sizes are asserted before the logs are indexed, since a missing entry would otherwise be
    // read out of range.
    ASSERT_EQ( recorderL.tilingsE.size(), 1u );
    const vyp_RecordingTracer::Tiling& tilingL = recorderL.tilingsE[ 0 ];
    EXPECT_EQ( tilingL.width, 40 );
    EXPECT_EQ( tilingL.x0, -4 );
    EXPECT_EQ( tilingL.yStep, 6 );
    EXPECT_EQ( tilingL.ySteps, 4 );
    ASSERT_EQ( tilingL.regions.size(), 1u );
    EXPECT_EQ( tilingL.regions[ 0 ].vecMaxE.yE, 4 );
    ASSERT_EQ( recorderL.evaluationsE.size(), 2u );
    EXPECT_EQ( recorderL.evaluationsE[ 1 ].pos.xE, 12 );
    EXPECT_EQ( recorderL.evaluationsE[ 1 ].height, 30 );
    // A copy keeps the status, not the log.
    EXPECT_TRUE( vyp_RecordingTracer( recorderL ).evaluationsE.empty() );
}

TEST_F( InterfaceTest, BlobTracerFindsTheNotchedSquare )
{
    const ebs_ObjectPtr objectL =
        loadFrom( "vyp_BlobTracer 1.00 patch size = ( 16, 16 ) threshold = 128 search radius = 24 min pixels = 8" );
    ASSERT_NE( ebs_cast< vlf_Tracer >( &*objectL ), nullptr );
    const vlf_Tracer& tracerL = *ebs_cast< vlf_Tracer >( &*objectL );
    // The roll follows the notch: right is 90, left is -90. The last row doubles the 16 pixel
    // patch side, and log10( 32 / 16 ) is 0.30103.
    struct Case
    {
        int32 side, direction;
        float roll, lScale;
    } casesL[] = {
        { 16, 0, 0, 0 }, { 16, 1, 90, 0 }, { 16, 2, 180, 0 }, { 16, 3, -90, 0 }, { 32, 0, 0, 0.30103f },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.side * 10 + caseL.direction );
        const eim_ByteImage imageL = notchedSquare( 30, 34, caseL.side, caseL.direction );
        vlf_WayPoint pointL;
        // The start is deliberately off centre, so the tracer has to move the point: for side 16
        // it is (35, 46), while the square's centre is (37.5, 41.5).
        pointL.reset( ets_Float2DVec( float( 27 + caseL.side / 2 ), float( 38 + caseL.side / 2 ) ) );
        ASSERT_EQ( tracerL.evaluate( imageL, pointL ), 0 );
        const float centreL = float( caseL.side - 1 ) / 2;
        EXPECT_NEAR( pointL.posE.xE, 30 + centreL, 1.0f );
        EXPECT_NEAR( pointL.posE.yE, 34 + centreL, 1.0f );
        // The remainder brings the difference into -180 to 180, so a roll of -180 also matches an
        // expected 180.
        EXPECT_NEAR( std::remainder( pointL.rollE - caseL.roll, 360.0f ), 0, 1.0f );
        EXPECT_NEAR( pointL.lScaleE, caseL.lScale, 0.02f );
        EXPECT_EQ( pointL.stageE, 1 );
    }
    // Nothing bright near the way point: rejected.
    vlf_WayPoint pointL;
    pointL.reset( ets_Float2DVec( 5, 5 ) );
    EXPECT_EQ( tracerL.evaluate( notchedSquare( 60, 60, 16, 0 ), pointL ), -1 );
    EXPECT_EQ( pointL.statusE, -1 );
    // A radius from model data beyond the stand-in's bound searches no
    // farther than it: a square 60 pixels off stays out of reach.
    vyp_BlobTracer farL;
    farL.searchRadiusE = 3250;
    pointL.reset( ets_Float2DVec( 5, 5 ) );
    EXPECT_EQ( farL.evaluate( notchedSquare( 60, 60, 16, 0 ), pointL ), -1 );
    // The same tracer and image succeed from a nearer start, 15 pixels from the square along each
    // axis, which shows that the rejection above came from the distance.
    pointL.reset( ets_Float2DVec( 45, 45 ) );
    EXPECT_EQ( farL.evaluate( notchedSquare( 60, 60, 16, 0 ), pointL ), 0 );

    // The reference distance is checked both as the value stored in the specs and as measured on
    // the tracer's own graph; the two must agree.
    vlf_Specs specsL;
    tracerL.getSpecs( specsL );
    EXPECT_EQ( specsL.transDevE, 12 );
    EXPECT_EQ( specsL.refDistanceE.valueE, 8 );
    egp_SpatialGraph graphL;
    tracerL.getRefGraph( graphL );
    EXPECT_EQ( specsL.refDistanceE.distance( graphL ), 8 );
    EXPECT_EQ( tracerL.sampleSize().widthE, 16 );
}
