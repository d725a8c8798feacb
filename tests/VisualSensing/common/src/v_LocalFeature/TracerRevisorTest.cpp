#include "v_LocalFeature/TracerRevisor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/TmplPtr.h"
#include "Image/ByteImage.h"
#include "Image/FloatImage.h"
#include "LocalFeatureTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/Graphs.h"
#include "support/MemStreams.h"
#include "support/TestTracers.h"
#include "v_Detector/Pose.h"
#include "v_LocalFeature/HitLogger.h"

namespace
{

using TracerRevisorTest = LocalFeatureTest;

constexpr double pi = 3.14159265358979323846;
constexpr float nanS = std::numeric_limits< float >::quiet_NaN();
constexpr float infS = std::numeric_limits< float >::infinity();

// The scene, in reference coordinates (one unit a sample pixel of a face of
// the reference size): a 25 x 25 square with a 9 x 6 notch in the middle
// of its top side, moved down by the notch's pull on the centroid
// ( 9.5 x 54 / 571 ), so that the centroid of its bright area, where the blob
// tracer puts it, is the origin. Its sides lie half-way between the sample's
// pixels when it stands upright in it.
constexpr double centroidShift = 9.5 * 54.0 / 571.0;

bool inShape( double uA, double vA )
{
    const double yL = vA + centroidShift;
    if( std::fabs( uA ) >= 12.5 || std::fabs( yL ) >= 12.5 ) return false;
    return !( std::fabs( uA ) < 4.5 && yL < -6.5 );
}

// A similarity of the plane: scale, angle in degrees (turning +x towards
// +y, as a roll does), translation.
struct Similarity
{
    double k, angle, tx, ty;

    void map( double xA, double yA, double& uA, double& vA ) const
    {
        const double cL = std::cos( angle * pi / 180 ), sL = std::sin( angle * pi / 180 );
        uA = k * ( cL * xA - sL * yA ) + tx;
        vA = k * ( sL * xA + cL * yA ) + ty;
    }
    void unmap( double uA, double vA, double& xA, double& yA ) const
    {
        const double cL = std::cos( angle * pi / 180 ), sL = std::sin( angle * pi / 180 );
        const double duL = ( uA - tx ) / k, dvL = ( vA - ty ) / k;
        xA = cL * duL + sL * dvL;
        yA = -sL * duL + cL * dvL;
    }
};

// A 200 x 160 frame with the shape placed by the similarity, drawn with
// smooth edges (4 x 4 samples per pixel), so that the sample the revisor
// cuts shows the edges where they are.
eim_ByteImage scene( const Similarity& placeA )
{
    eim_ByteImage imageL( 200, 160 );
    for( int32 yL = 0; yL < imageL.height(); ++yL )
        for( int32 xL = 0; xL < imageL.width(); ++xL )
        {
            int32 insideL = 0;
            for( int32 jL = 0; jL < 4; ++jL )
                for( int32 iL = 0; iL < 4; ++iL )
                {
                    double uL, vL;
                    placeA.unmap( xL + ( iL - 1.5 ) / 4, yL + ( jL - 1.5 ) / 4, uL, vL );
                    insideL += inShape( uL, vL );
                }
            imageL.row( yL )[ xL ] = uint8( 20 + ( 210 * insideL + 8 ) / 16 );
        }
    return imageL;
}

// The reference graph: four nodes around the shape's centroid and one in
// front of it.
egp_SpatialGraph referenceGraph()
{
    return graphOf( { { 0, -8, -6, 0 }, { 1, 8, -6, 0 }, { 2, -8, 6, 0 }, { 3, 8, 6, 0 }, { 4, 0, 0, 5 } } );
}

// The tracked graph: the xy of the reference turned by the pose's tilt and
// pan about its centre (what a face of that pose shows), placed by the
// similarity; the pose becomes its principal matrix.
egp_SpatialGraph trackedGraph( const Similarity& placeA, const ets_Float3DVec& poseA = ets_Float3DVec() )
{
    egp_SpatialGraph graphL = referenceGraph();
    const ets_Float3DMat turnL = vde_poseMat( ets_Float3DVec( poseA.xE, poseA.yE, 0 ), vde_EULER_ROLL_TILT_PAN );
    graphL.transformAround( turnL, graphL.center(), graphL );
    for( int32 iL = 0; iL < graphL.nodeCount(); ++iL )
    {
        ets_Float3DVec& pL = graphL.position( iL );
        double uL, vL;
        placeA.map( pL.xE, pL.yE, uL, vL );
        pL = ets_Float3DVec( float( uL ), float( vL ), 0 );
    }
    graphL.principalMatE = vde_poseMat( poseA, vde_EULER_ROLL_TILT_PAN );
    return graphL;
}

// The blob tracer as the revisor's main tracer: its object is 25 pixels
// wide (l scale 0 for the shape at the reference size) in a 48 x 48 sample;
// it answers with the reference graph above, may replace the answer's
// status, stage and confidence, and keeps the way point it was given and
// the one it returned.
class SceneTracer : public vyp_BlobTracer
{
public:
    SceneTracer()
    {
        patchSizeE = vlf_PatchSize( 25, 25 );
        searchRadiusE = 22;
        graphE = referenceGraph();
    }

    vlf_PatchSize sampleSize() const override { return sampleE; }
    void getRefGraph( egp_SpatialGraph& graphA ) const override { graphA = graphE; }
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override
    {
        ++evaluationsE;
        arrivedE = wayPointA;
        if( keepSampleE ) sampleSeenE = imageA;
        vyp_BlobTracer::evaluate( imageA, wayPointA );
        if( answerE )
        {
            wayPointA.statusE = statusE;
            wayPointA.stageE = stageE;
            wayPointA.confidenceE = confidenceE;
        }
        answeredE = wayPointA;
        return wayPointA.statusE;
    }

    vlf_PatchSize sampleE = vlf_PatchSize( 48, 48 );
    egp_SpatialGraph graphE;
    bool answerE = false;
    int32 statusE = 0, stageE = 0;
    float confidenceE = 0;
    bool keepSampleE = false;

    mutable int32 evaluationsE = 0;
    mutable vlf_WayPoint arrivedE, answeredE;
    mutable eim_ByteImage sampleSeenE;
};

// A post tracer that moves, rescales and turns the way point it is given
// (kept), rejects it and spoils its score.
class Nudger : public vyp_RecordingTracer
{
public:
    int32 evaluate( const eim_ByteImage&, vlf_WayPoint& wayPointA ) const override
    {
        ++evaluationsE;
        arrivedE = wayPointA;
        wayPointA.posE += ets_Float2DVec( 2.0f, -1.5f );
        wayPointA.lScaleE += lScaleStepE;
        wayPointA.rollE += 10.0f;
        wayPointA.statusE = -1;
        wayPointA.stageE = 7;
        wayPointA.confidenceE = 0;
        return -1;
    }

    float lScaleStepE = 0.1f;
    mutable int32 evaluationsE = 0;
    mutable vlf_WayPoint arrivedE;
};

// The scene tracer that, when told to, takes a slot of the way point's pool
// and raises without giving it back.
class FailingTracer : public SceneTracer
{
public:
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override
    {
        if( !failE ) return SceneTracer::evaluate( imageA, wayPointA );
        wayPointA.objectStack().push( ebs_classRow( vlf_ID_HIT ) );
        throw ert_Error( "int32 FailingTracer::evaluate( ... ) const:\nfailed" );
    }

    bool failE = true;
};

// Counts the shared data handed to it.
class Sharing : public vyp_RecordingTracer
{
public:
    void attachSharedData( const ebs_Object& sharedA ) override { attachedE.push_back( &sharedA ); }
    void detachSharedData( const ebs_Object& sharedA ) override { detachedE.push_back( &sharedA ); }

    std::vector< const ebs_Object* > attachedE, detachedE;
};

// A graph the revisor must leave alone.
egp_SpatialGraph untouched()
{
    return graphOf( { { 9, 1, 2, 3 } } );
}

bool isUntouched( const egp_SpatialGraph& graphA )
{
    return graphA.nodeCount() == 1 && graphA.node( 0 ).idE == 9 && graphA.position( 0 ).xE == 1;
}

// The reference nodes placed by the similarity, z scaled with it, within a
// pixel (z within 5 % of its scale).
void expectOnTheSquare( const egp_SpatialGraph& graphA, const Similarity& trueA, const char* whatA )
{
    const egp_SpatialGraph referenceL = referenceGraph();
    ASSERT_EQ( graphA.nodeCount(), referenceL.nodeCount() ) << whatA;
    for( int32 iL = 0; iL < referenceL.nodeCount(); ++iL )
    {
        const ets_Float3DVec& pL = referenceL.position( iL );
        double uL, vL;
        trueA.map( pL.xE, pL.yE, uL, vL );
        EXPECT_EQ( graphA.node( iL ).idE, referenceL.node( iL ).idE ) << whatA;
        EXPECT_NEAR( graphA.position( iL ).xE, uL, 1.0 ) << whatA << ", node " << iL;
        EXPECT_NEAR( graphA.position( iL ).yE, vL, 1.0 ) << whatA << ", node " << iL;
        EXPECT_NEAR( graphA.position( iL ).zE, trueA.k * pL.zE, 0.05 * trueA.k * 5 ) << whatA << ", node " << iL;
    }
}

// A revisor whose main tracer is a scene tracer held as it is (a clone
// would be a plain blob tracer).
SceneTracer& holdScene( vlf_TracerRevisor& revisorA )
{
    return ert_holdNew< SceneTracer >( revisorA.mainTracerRefE.ptr() );
}

constexpr const char* processSignatureS =
    "float vtr_Revisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, egp_SpatialGraph& "
    "outGraphA ) const";

} // namespace

TEST_F( TracerRevisorTest, PutsTheReferenceOnTheTrueSquare )
{
    // The tracked similarities differ from the true ones by a shift, a
    // scale and quarter turns: the blob tracer measures the angle of a
    // square upright on the pixel grid only, and at large sizes only at the
    // reference size.
    const struct
    {
        const char* what;
        Similarity truth;     // where the square is
        Similarity tracked;   // where the tracked graph has it
        ets_Float3DVec pose;  // the tracked graph's principal matrix
    } casesL[] = {
        { "tracked exactly", { 1, 0, 100, 80 }, { 1, 0, 100, 80 }, {} },
        { "off by 3 pixels, 10 % small", { 1.5, 30, 90, 75 }, { 1.35, 30, 93, 73 }, {} },
        { "upside down, 15 % large, off by a quarter turn", { 0.8, -120, 110, 90 }, { 0.92, -30, 108, 93 }, {} },
        // The sample is cut with a source step above 2: pre-shrunk.
        { "2.4 times the size, off by a quarter turn", { 2.4, 20, 100, 80 }, { 2.4, 110, 102, 81 }, {} },
        // Tilt and pan turn the reference before the fit; the roll of the
        // principal matrix is not part of the prior.
        { "a pose prior with a roll", { 1.2, 10, 95, 82 }, { 1.2, 10, 95, 82 }, { 20, 35, 40 } },
        { "a pose prior, off by 2 pixels and a quarter", { 1.2, -20, 95, 82 }, { 1.1, 70, 97, 80 }, { -15, -30, -70 } },
    };
    for( const auto& caseL : casesL )
    {
        vlf_TracerRevisor revisorL;
        SceneTracer& tracerL = holdScene( revisorL );
        tracerL.answerE = true;
        tracerL.confidenceE = 3;
        tracerL.stageE = 1;
        const eim_ByteImage imageL = scene( caseL.truth );
        egp_SpatialGraph outL = untouched();
        EXPECT_FLOAT_EQ( revisorL.process( imageL, trackedGraph( caseL.tracked, caseL.pose ), outL ), 2.0f / 3.0f )
            << caseL.what;
        expectOnTheSquare( outL, caseL.truth, caseL.what );

        // What the tracer saw: a fresh way point at the sample's centre, and
        // the square where the tracked similarity's inverse, moved to the
        // centre, puts it.
        EXPECT_EQ( tracerL.arrivedE.posE.xE, 24.0f ) << caseL.what;
        EXPECT_EQ( tracerL.arrivedE.posE.yE, 24.0f ) << caseL.what;
        double xL, yL;
        caseL.tracked.unmap( caseL.truth.tx, caseL.truth.ty, xL, yL );
        EXPECT_NEAR( tracerL.answeredE.posE.xE, 24 + xL, 0.5 ) << caseL.what;
        EXPECT_NEAR( tracerL.answeredE.posE.yE, 24 + yL, 0.5 ) << caseL.what;
        EXPECT_NEAR( tracerL.answeredE.lScaleE, std::log10( caseL.truth.k / caseL.tracked.k ), 0.01 ) << caseL.what;
        const double rollL = caseL.truth.angle - caseL.tracked.angle;
        EXPECT_NEAR( std::remainder( tracerL.answeredE.rollE - rollL, 360.0 ), 0, 5.0 ) << caseL.what;

        // The principal matrix is the way point's pose.
        const ets_Float3DVec poseL = vde_poseVec( outL.principalMatE, vde_EULER_ROLL_TILT_PAN );
        EXPECT_NEAR( poseL.xE, 0, 1e-3 ) << caseL.what;
        EXPECT_NEAR( poseL.yE, 0, 1e-3 ) << caseL.what;
        EXPECT_NEAR( poseL.zE, tracerL.answeredE.rollE, 1e-3 ) << caseL.what;
    }
}

TEST_F( TracerRevisorTest, CutsTheSampleBilinearlyAndAveragesBeyondAStepOf2 )
{
    // Columns alternating between 20 and 230: a 2 x 2 mean is 125
    // everywhere, a bilinear sample in between shows grey levels between
    // the two, a nearest-pixel sample only the two.
    eim_ByteImage stripesL( 200, 160 );
    for( int32 yL = 0; yL < 160; ++yL )
        for( int32 xL = 0; xL < 200; ++xL ) stripesL.row( yL )[ xL ] = xL % 2 == 0 ? 20 : 230;
    for( const double scaleL : { 1.9, 2.1 } )
    {
        SCOPED_TRACE( scaleL );
        vlf_TracerRevisor revisorL;
        SceneTracer& tracerL = holdScene( revisorL );
        tracerL.keepSampleE = true;
        egp_SpatialGraph outL;
        revisorL.process( stripesL, trackedGraph( { scaleL, 0, 100, 80 } ), outL );
        const eim_ByteImage& sampleL = tracerL.sampleSeenE;
        ASSERT_EQ( sampleL.width(), 48 );
        ASSERT_EQ( sampleL.height(), 48 );
        int32 lowL = 255, highL = 0, betweenL = 0;
        for( int32 iL = 0; iL < sampleL.size(); ++iL )
        {
            const int32 vL = sampleL.data()[ iL ];
            lowL = std::min( lowL, vL );
            highL = std::max( highL, vL );
            betweenL += vL > 30 && vL < 220;
        }
        if( scaleL > 2 )
        {
            EXPECT_EQ( lowL, 125 );
            EXPECT_EQ( highL, 125 );
        }
        else
        {
            EXPECT_LT( lowL, 60 );
            EXPECT_GT( highL, 190 );
            EXPECT_GT( betweenL, sampleL.size() / 4 );
        }
    }
}

TEST_F( TracerRevisorTest, ScoresByStatusStageMinStageAndConfidence )
{
    const Similarity truthL{ 1.4, 25, 100, 80 };
    const Similarity trackedL{ 1.3, 25, 102, 78 };
    const eim_ByteImage imageL = scene( truthL );
    const egp_SpatialGraph inL = trackedGraph( trackedL );
    const struct
    {
        int32 status, stage, minStage;
        float confidence, result; // -1: rejected, the graph untouched
    } casesL[] = {
        { 0, 1, -1, 1.5f, 1.0f / 3.0f },
        { 0, 0, -1, 1.0f, 0.5f },   // confidence - stage = 1
        { 0, 0, -1, 0.0f, 0.0f },   // q = 0: 0, the graph placed
        { 0, 4, 9, 6.0f, 2.0f / 3.0f },
        { -1, 3, 3, 4.0f, 0.5f },   // rejected at stage 3, min stage 3
        { -2, 5, 3, 5.25f, 0.2f },
        { -1, 2, 3, 4.0f, -1 },     // below min stage
        { -1, 3, -1, 4.0f, -1 },    // min stage -1: rejected is rejected
        { -1, 0, 0, 0.5f, 1.0f / 3.0f },
        // Scores below the stage: q < 0 would leave [0, 1), q = -1 divide
        // by zero.
        { 0, 2, -1, 1.5f, -1 },
        { -1, 3, 3, 2.0f, -1 },
        { -1, 3, 3, 2.5f, -1 },
        { 0, 1, -1, nanS, -1 },
        { 0, 0, -1, infS, -1 },
    };
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( testing::Message() << "status " << caseL.status << ", stage " << caseL.stage << ", min stage "
                                         << caseL.minStage << ", confidence " << caseL.confidence );
        vlf_TracerRevisor revisorL;
        revisorL.minStageE = caseL.minStage;
        SceneTracer& tracerL = holdScene( revisorL );
        tracerL.answerE = true;
        tracerL.statusE = caseL.status;
        tracerL.stageE = caseL.stage;
        tracerL.confidenceE = caseL.confidence;
        Nudger& postL = ert_holdNew< Nudger >( revisorL.postTracerRefE.ptr() );
        postL.lScaleStepE = 0;
        egp_SpatialGraph outL = untouched();
        const float resultL = revisorL.process( imageL, inL, outL );
        if( caseL.result < 0 )
        {
            EXPECT_EQ( resultL, -1.0f );
            EXPECT_TRUE( isUntouched( outL ) );
            EXPECT_EQ( postL.evaluationsE, 0 );
            continue;
        }
        EXPECT_FLOAT_EQ( resultL, caseL.result );
        EXPECT_EQ( postL.evaluationsE, 1 );
        ASSERT_EQ( outL.nodeCount(), 5 );
    }

    // The blob tracer's own answer: stage 1, confidence 1, so 0.
    vlf_TracerRevisor revisorL;
    holdScene( revisorL );
    egp_SpatialGraph outL = untouched();
    EXPECT_EQ( revisorL.process( imageL, inL, outL ), 0.0f );
    expectOnTheSquare( outL, truthL, "the blob tracer's own answer" );
    // Nothing near the sample's centre: rejected.
    outL = untouched();
    EXPECT_EQ( revisorL.process( eim_ByteImage( 200, 160 ), inL, outL ), -1.0f );
    EXPECT_TRUE( isUntouched( outL ) );
}

TEST_F( TracerRevisorTest, ThePostTracerPlacesTheMainTracerScores )
{
    const Similarity truthL{ 1.25, -40, 100, 80 };
    const Similarity trackedL{ 1.2, -37, 99, 82 };
    egp_SpatialGraph expectedL;
    const eim_ByteImage imageL = scene( truthL );
    vlf_TracerRevisor revisorL;
    SceneTracer& tracerL = holdScene( revisorL );
    tracerL.answerE = true;
    tracerL.stageE = 2;
    tracerL.confidenceE = 3;
    Nudger& postL = ert_holdNew< Nudger >( revisorL.postTracerRefE.ptr() );
    egp_SpatialGraph outL = untouched();
    // The main answer's q = 1, whatever the post tracer says.
    EXPECT_FLOAT_EQ( revisorL.process( imageL, trackedGraph( trackedL ), outL ), 0.5f );
    ASSERT_EQ( postL.evaluationsE, 1 );
    // It continued from the main answer.
    EXPECT_EQ( postL.arrivedE.posE.xE, tracerL.answeredE.posE.xE );
    EXPECT_EQ( postL.arrivedE.lScaleE, tracerL.answeredE.lScaleE );
    EXPECT_EQ( postL.arrivedE.stageE, 2 );
    // Its way point placed the graph: p -> s R p + pos in the sample, then
    // back through the tracked similarity (the fit is exact: the tracked
    // graph is a similarity of the reference), z by its scale.
    const double sL = std::pow( 10.0, double( postL.arrivedE.lScaleE ) + 0.1 );
    const double rollL = ( double( postL.arrivedE.rollE ) + 10 ) * pi / 180;
    const egp_SpatialGraph referenceL = referenceGraph();
    ASSERT_EQ( outL.nodeCount(), referenceL.nodeCount() );
    for( int32 iL = 0; iL < referenceL.nodeCount(); ++iL )
    {
        const ets_Float3DVec& pL = referenceL.position( iL );
        const double xL = sL * ( std::cos( rollL ) * pL.xE - std::sin( rollL ) * pL.yE ) + postL.arrivedE.posE.xE + 2;
        const double yL = sL * ( std::sin( rollL ) * pL.xE + std::cos( rollL ) * pL.yE ) + postL.arrivedE.posE.yE - 1.5;
        double uL, vL;
        trackedL.map( xL - 24, yL - 24, uL, vL );
        EXPECT_NEAR( outL.position( iL ).xE, uL, 2e-3 ) << iL;
        EXPECT_NEAR( outL.position( iL ).yE, vL, 2e-3 ) << iL;
        EXPECT_NEAR( outL.position( iL ).zE, trackedL.k * sL * pL.zE, 1e-4 ) << iL;
    }
    EXPECT_NEAR( vde_poseVec( outL.principalMatE, vde_EULER_ROLL_TILT_PAN ).zE, postL.arrivedE.rollE + 10, 1e-3 );
    expectedL = outL;

    // The next run starts from a fresh way point, not from the post
    // tracer's angles and scale.
    revisorL.process( imageL, trackedGraph( trackedL ), outL );
    EXPECT_EQ( tracerL.arrivedE.rollE, 0.0f );
    EXPECT_EQ( tracerL.arrivedE.lScaleE, 0.0f );
    EXPECT_EQ( tracerL.arrivedE.stageE, 0 );
    // A placement that is not finite rejects, the graph untouched.
    postL.lScaleStepE = 1e30f;
    outL = untouched();
    EXPECT_EQ( revisorL.process( imageL, trackedGraph( trackedL ), outL ), -1.0f );
    EXPECT_TRUE( isUntouched( outL ) );

    // The output may be the input, which is read before it is written.
    postL.lScaleStepE = 0.1f;
    egp_SpatialGraph sameL = trackedGraph( trackedL );
    EXPECT_FLOAT_EQ( revisorL.process( imageL, sameL, sameL ), 0.5f );
    EXPECT_TRUE( sameL == expectedL );
}

TEST_F( TracerRevisorTest, MapsWithoutAnInverseReject )
{
    const Similarity placeL{ 1, 0, 100, 80 };
    const eim_ByteImage imageL = scene( placeL );
    egp_SpatialGraph allAtOneL = trackedGraph( placeL );
    for( int32 iL = 0; iL < allAtOneL.nodeCount(); ++iL ) allAtOneL.position( iL ) = ets_Float3DVec( 100, 80, 0 );
    egp_SpatialGraph farL = trackedGraph( placeL );
    farL.position( 2 ).xE = infS;
    const struct
    {
        const char* what;
        egp_SpatialGraph tracked;
        bool referenceAtOnePoint;
    } casesL[] = {
        { "the reference's nodes coincide: a zero map", trackedGraph( placeL ), true },
        { "the tracked nodes coincide", allAtOneL, false },
        { "a tracked node at infinity", farL, false },
    };
    for( const auto& caseL : casesL )
    {
        vlf_TracerRevisor revisorL;
        SceneTracer& tracerL = holdScene( revisorL );
        if( caseL.referenceAtOnePoint )
            for( int32 iL = 0; iL < tracerL.graphE.nodeCount(); ++iL ) tracerL.graphE.position( iL ) = ets_Float3DVec( 3, 4, 0 );
        egp_SpatialGraph outL = untouched();
        EXPECT_EQ( revisorL.process( imageL, caseL.tracked, outL ), -1.0f ) << caseL.what;
        EXPECT_TRUE( isUntouched( outL ) ) << caseL.what;
        EXPECT_EQ( tracerL.evaluationsE, 0 ) << caseL.what;
    }

    // One common node is a translation, which has an inverse.
    vlf_TracerRevisor revisorL;
    holdScene( revisorL );
    egp_SpatialGraph outL;
    EXPECT_EQ( revisorL.process( imageL, graphOf( { { 4, 100, 80, 0 } } ), outL ), 0.0f );
    expectOnTheSquare( outL, placeL, "one common node" );
}

TEST_F( TracerRevisorTest, RefusesBeforeTouchingTheGraph )
{
    const Similarity placeL{ 1, 0, 100, 80 };
    const egp_SpatialGraph inL = trackedGraph( placeL );
    const eim_ByteImage imageL = scene( placeL );
    vlf_TracerRevisor revisorL;
    egp_SpatialGraph outL = untouched();
    const auto refusalL = [ & ]( const eim_Image& imageA ) { return errorText( [ & ] { revisorL.process( imageA, inL, outL ); } ); };

    const eim_FloatImage floatL;
    EXPECT_EQ( refusalL( floatL ), std::string( "ert_Error " ) + processSignatureS +
                                       ":imageA (eim_FloatImage) must be eim_ByteImage\n" );
    EXPECT_EQ( refusalL( imageL ), "ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: "
                                   "cidA = vlf_Tracer no object is referenced" );
    SceneTracer& tracerL = holdScene( revisorL );
    revisorL.postTracerRefE = vlf_HitLogger();
    EXPECT_EQ( refusalL( imageL ), "ert_Error const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: "
                                   "cannot cast 'vlf_HitLogger&' to 'vlf_Tracer&'" );
    revisorL.postTracerRefE.clear();
    for( const vlf_PatchSize& sizeL : { vlf_PatchSize( 0, 48 ), vlf_PatchSize( 48, -2 ) } )
    {
        tracerL.sampleE = sizeL;
        EXPECT_EQ( refusalL( imageL ),
                   "ert_Error float vlf_TracerRevisor::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
                   "egp_SpatialGraph& outGraphA ) const:\nthe main tracer's sample size " +
                       std::to_string( sizeL.widthE ) + " x " + std::to_string( sizeL.heightE ) + " is not positive" );
    }
    EXPECT_EQ( tracerL.evaluationsE, 0 );
    // An error of the tracer passes through; the slot it left taken does
    // not stop the next run.
    FailingTracer& failingL = ert_holdNew< FailingTracer >( revisorL.mainTracerRefE.ptr() );
    EXPECT_EQ( refusalL( imageL ), "ert_Error int32 FailingTracer::evaluate( ... ) const:\nfailed" );
    EXPECT_TRUE( isUntouched( outL ) );
    failingL.failE = false;
    EXPECT_EQ( revisorL.process( imageL, inL, outL ), 0.0f );
    outL = untouched();
    // A tracer without a reference graph: its error passes through.
    ert_holdNew< vyp_RecordingTracer >( revisorL.mainTracerRefE.ptr() );
    EXPECT_EQ( refusalL( imageL ), "ert_Error void vlf_Tracer::getRefGraph( egp_SpatialGraph& graphA ) const:\nFunction "
                                   "is not available in vyp_RecordingTracer\n" );
    EXPECT_TRUE( isUntouched( outL ) );
}

TEST_F( TracerRevisorTest, WarmRunsAllocateNothing )
{
    const Similarity truthL{ 1.5, 30, 90, 75 };
    const eim_ByteImage imageL = scene( truthL );
    const egp_SpatialGraph inL = trackedGraph( { 1.4, 33, 92, 74 } );
    vlf_TracerRevisor revisorL;
    holdScene( revisorL ).answerE = true;
    ert_holdNew< Nudger >( revisorL.postTracerRefE.ptr() ).lScaleStepE = 0;
    egp_SpatialGraph outL;
    revisorL.process( imageL, inL, outL );
    const int64 beforeL = ert_blockAllocations();
    for( int32 iL = 0; iL < 3; ++iL ) revisorL.process( imageL, inL, outL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}

TEST_F( TracerRevisorTest, StoredFormsAssignmentAndSharedData )
{
    vlf_TracerRevisor revisorL;
    EXPECT_EQ( revisorL.minStageE, -1 );
    EXPECT_FALSE( revisorL.needsDetector() );
    EXPECT_EQ( revisorL.detector(), nullptr );
    EXPECT_FALSE( revisorL.setSensitivity( 0.5f ) );

    vyp_RecordingTracer mainL;
    mainL.statusE = -3;
    revisorL.mainTracerRefE = mainL;
    revisorL.minStageE = 4;
    const std::string textL = "vlf_TracerRevisor 1.00\n{\n"
                              "\tmain tracer ref = ebs_ObjectRef to vyp_RecordingTracer 1.00\n\tstatus = -3\n\n"
                              "\tpost tracer ref = ebs_ObjectRef to NULL \n"
                              "\tmin stage =       4\n}\n";
    EXPECT_EQ( writeToString( revisorL, esm_IO_ASCII ), textL );
    const std::string binaryL = writeToString( revisorL, esm_IO_BINARY );
    EXPECT_EQ( binaryL.substr( 0, 10 ), header( 0x425023 ) + le( int32( 100 ) ) );
    EXPECT_EQ( binaryL.substr( binaryL.size() - 4 ), le( int32( 4 ) ) );
    for( const auto& [ bytesL, modeL ] :
         { std::pair< std::string, esm_IOType >( textL, esm_IO_ASCII ), { binaryL, esm_IO_BINARY } } )
    {
        const ebs_ObjectPtr backL = loadFrom( bytesL );
        ASSERT_NE( ebs_cast< vlf_TracerRevisor >( &*backL ), nullptr );
        EXPECT_EQ( writeToString( *backL, esm_IO_ASCII ), textL ) << modeL;
    }
    // Text fields in any order; one that is not given keeps its value.
    vlf_TracerRevisor readL( revisorL );
    readInto( readL,
              "vlf_TracerRevisor 1.00 { min stage = 2 post tracer ref = vyp_RecordingTracer 1.00 status = 5 }",
              esm_IO_ASCII );
    EXPECT_EQ( readL.minStageE, 2 );
    ASSERT_NE( ebs_cast< vyp_RecordingTracer >( readL.postTracerRefE.objectPtr() ), nullptr );
    EXPECT_EQ( ebs_cast< vyp_RecordingTracer >( readL.postTracerRefE.objectPtr() )->statusE, 5 );
    EXPECT_EQ( ebs_cast< vyp_RecordingTracer >( readL.mainTracerRefE.objectPtr() )->statusE, -3 );
    // Another key, or a broken value, refuses the read and changes nothing.
    for( const char* badL : { "vlf_TracerRevisor 1.00 { min stage = 1 tracer = NULL }",
                              "vlf_TracerRevisor 1.00 { min stage = 1 main tracer ref = vlf_Nothing }",
                              "vlf_TracerRevisor 1.01 { }" } )
    {
        vlf_TracerRevisor keptL( revisorL );
        EXPECT_NE( errorText( [ & ] { readInto( keptL, badL, esm_IO_ASCII ); } ), "(no error)" ) << badL;
        EXPECT_EQ( writeToString( keptL, esm_IO_ASCII ), textL ) << badL;
    }
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vlf_TracerRevisor 1.00 { min stage = 1 tracer = NULL }", esm_IO_ASCII ); } )
                   .find( "'}' expected" ),
               std::string::npos );

    // The typed assignment clones the tracers and copies min stage.
    vlf_TracerRevisor copyL;
    static_cast< ebs_Object& >( copyL ) = revisorL;
    EXPECT_EQ( writeToString( copyL, esm_IO_ASCII ), textL );
    EXPECT_NE( copyL.mainTracerRefE.objectPtr(), revisorL.mainTracerRefE.objectPtr() );
    EXPECT_EQ( writeToString( *revisorL.clone(), esm_IO_ASCII ), textL );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( copyL ) = mainL; } ),
               "ert_Error ebs_Object& vlf_TracerRevisor::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vyp_RecordingTracer&' into 'vlf_TracerRevisor&'" );
    // Equality is the revisor interface's: any revisor.
    EXPECT_TRUE( revisorL == vtr_ScanRevisor() );
    EXPECT_FALSE( revisorL == mainL );

    // Shared data reach each tracer that is there, and a reference to
    // anything else refuses.
    vlf_TracerRevisor sharingL;
    const vlf_HitLogger sharedL;
    sharingL.attachSharedData( sharedL );
    Sharing& firstL = ert_holdNew< Sharing >( sharingL.mainTracerRefE.ptr() );
    sharingL.attachSharedData( sharedL );
    Sharing& secondL = ert_holdNew< Sharing >( sharingL.postTracerRefE.ptr() );
    sharingL.detachSharedData( sharedL );
    EXPECT_EQ( firstL.attachedE, std::vector< const ebs_Object* >( { &sharedL } ) );
    EXPECT_EQ( firstL.detachedE, std::vector< const ebs_Object* >( { &sharedL } ) );
    EXPECT_TRUE( secondL.attachedE.empty() );
    EXPECT_EQ( secondL.detachedE, std::vector< const ebs_Object* >( { &sharedL } ) );
    sharingL.postTracerRefE = sharedL;
    EXPECT_NE( errorText( [ & ] { sharingL.attachSharedData( sharedL ); } ).find( "cannot cast 'vlf_HitLogger&'" ),
               std::string::npos );
}
