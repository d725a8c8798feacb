/*
 * Runs the Gabor jet tracker on synthetic noise frames and checks its map, graph, confidence,
 * refusals and stored forms. A test configures a flow, gives init a frame and a face graph to fix
 * the patch and the reference jets, then calls process, which follows the face and writes its
 * graph. Since frames are derived from one shared noise image by known motions, the expected graph
 * is computed rather than recorded. Both calls are const yet carry tracking state in the flow, so
 * a flow must be started before it follows anything, and separate cases use separate flows.
 */
#include "v_Tracker/Flow.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "Basic/Memory.h"
#include "Frames.h"
#include "Image/FloatImage.h"
#include "Image/SegmLCByteImage.h"
#include "TrackerTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "v_Detector/Pose.h"
#include "v_Tracker/Range.h"

namespace
{

using FlowTest = TrackerTest;

// The error tests compare complete texts that begin with these signatures, so a change to the
// declaration of init or process, even of a parameter name, has to be repeated here.
constexpr const char* initSignatureS =
    "void vtr_GaborFlow::init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const";
constexpr const char* processSignatureS =
    "float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const";

// Built on the first call and then shared by all tests here. Returning a reference to a static
// lets case tables keep pointers to the frame, and tests must derive altered frames from it
// instead of changing it.
const eim_ByteImage& frame0()
{
    static const eim_ByteImage frameS = smoothNoise( 640, 480, 20240501u, 1 );
    return frameS;
}

// The largest xy distance between the nodes of two graphs, node by node.
float largestOffset( const egp_SpatialGraph& aA, const egp_SpatialGraph& bA )
{
    // A count mismatch is recorded but does not stop the function. The loop is therefore bounded
    // by both counts, and the result covers only the nodes both graphs have; for an empty graph it
    // is 0.
    EXPECT_EQ( aA.nodeCount(), bA.nodeCount() );
    float worstL = 0;
    for( int32 iL = 0; iL < aA.nodeCount() && iL < bA.nodeCount(); ++iL )
        worstL = std::max( worstL, std::hypot( aA.position( iL ).xE - bA.position( iL ).xE,
                                               aA.position( iL ).yE - bA.position( iL ).yE ) );
    return worstL;
}

// Lifts the plane motion to three dimensions and writes the result into a new graph, so the input
// stays usable as the reference for later comparisons.
egp_SpatialGraph mapped( const egp_SpatialGraph& graphA, const ets_Float2DAlt& motionA )
{
    egp_SpatialGraph outL;
    outL.transform( ets_Float3DAlt( motionA ), graphA );
    return outL;
}

} // namespace

TEST_F( FlowTest, FollowsKnownMotions )
{
    // Shifts by whole pixels and turns of a few degrees about the face,
    // once or frame after frame: the graph of init moves by the motion so
    // far, its pose turns with it, and the face still matches its first
    // jets.
    const ets_Float2DVec centreL( 300, 250 );
    // Angle and shift are per frame. In { 2, 2, -1, 4 } the face turns by 2 degrees four times, so
    // the final roll must be 2 * 4 = 8 degrees.
    const struct
    {
        float angle, dx, dy;
        int32 frames;
    } casesL[] = {
        { 0, 3, -2, 1 }, { 0, -4, 5, 1 }, { 0, 1, 0, 1 }, { 3, 0, 0, 1 },
        { -4, 2, 1, 1 }, { 5, -3, -3, 1 }, { 2, 2, -1, 4 }, { -1, -3, 0, 3 },
    };
    for( const auto& caseL : casesL )
    {
        SCOPED_TRACE( testing::Message() << caseL.angle << " degrees, (" << caseL.dx << ", " << caseL.dy << ") x "
                                         << caseL.frames );
        const ets_Float2DAlt stepL = motion( caseL.angle, centreL, ets_Float2DVec( caseL.dx, caseL.dy ) );
        // A new flow for each case keeps the map and jets of the previous motion from leaking in.
        // It can be const because init and process are.
        const vtr_GaborFlow flowL = gaborFlow();
        const egp_SpatialGraph inL = faceAt( 300, 250, 1.25f );
        flowL.init( frame0(), inL );
        ets_Float2DAlt soFarL;
        soFarL.setIdentity();
        egp_SpatialGraph outL;
        for( int32 fL = 1; fL <= caseL.frames; ++fL )
        {
            // The new step is applied after the motion so far. Turns are about the fixed centre
            // (300, 250), not the face's current place, so shifts can't simply be added up once
            // there is rotation.
            soFarL = stepL * soFarL;
            // The frame is resampled from frame0 with the total motion, not from the previous
            // moved frame, so interpolation blur does not build up over the sequence.
            const float confidenceL = flowL.process( moved( frame0(), soFarL ), outL );
            // Comparing with the start graph under the total motion, instead of with the previous
            // output, makes drift count: the error after four frames must still be below 0.3
            // pixels.
            EXPECT_LT( largestOffset( outL, mapped( inL, soFarL ) ), 0.3f ) << "frame " << fL;
            EXPECT_GT( confidenceL, 0.85f ) << "frame " << fL;
        }
        const ets_Float3DVec poseL = vde_poseVec( outL.principalMatE, vde_EULER_ROLL_TILT_PAN );
        EXPECT_NEAR( poseL.zE, caseL.angle * float( caseL.frames ), 0.5f );
        // A rigid motion: depth keeps its scale.
        EXPECT_NEAR( outL.principalMatE.zzE, 1.0f, 0.01f );
    }
}

TEST_F( FlowTest, AnIdenticalFrameGivesTheInputBack )
{
    // Whatever the pose and whichever frame class: every point is found in
    // place, and the confidence is the jets' self-similarity (1 for
    // normalised jets) plus the offset.
    eim_SegmLCByteImage cameraL( frame0() );
    // The table holds pointers, so the frames have to outlive it: frame0 is static and cameraL is
    // declared before the table.
    const struct
    {
        const char* what;
        const eim_Image* frame;
        ets_Float3DVec pose;
    } casesL[] = {
        { "grey, upright", &frame0(), ets_Float3DVec( 0, 0, 0 ) },
        { "grey, turned in depth and plane", &frame0(), ets_Float3DVec( 10, -20, 30 ) },
        { "camera frame", &cameraL, ets_Float3DVec( 0, 15, -10 ) },
    };
    for( const auto& caseL : casesL )
    {
        vtr_GaborFlow flowL = gaborFlow();
        // The offset is added to the mean match: a perfect 1 plus 0.25 gives the 1.25 expected
        // below.
        flowL.confOffsetE = 0.25f;
        egp_SpatialGraph inL = faceAt( 200.5f, 150.25f );
        inL.principalMatE = vde_poseMat( caseL.pose, vde_EULER_ROLL_TILT_PAN );
        flowL.init( *caseL.frame, inL );
        egp_SpatialGraph outL;
        // The same frame is processed three times because each step starts from the state the last
        // one left; a small bias per step would add up.
        for( int32 fL = 0; fL < 3; ++fL )
        {
            EXPECT_NEAR( flowL.process( *caseL.frame, outL ), 1.25f, 1e-4 ) << caseL.what;
            // Fatal, unlike the checks around it, because the id loop below indexes both graphs by
            // the node count of the input.
            ASSERT_EQ( outL.nodeCount(), inL.nodeCount() );
            EXPECT_LT( largestOffset( outL, inL ), 2e-3f ) << caseL.what;
            for( int32 iL = 0; iL < inL.nodeCount(); ++iL ) EXPECT_EQ( outL.node( iL ).idE, inL.node( iL ).idE );
            // The pose has to compare equal with ==, while positions are allowed 2e-3: a step
            // without motion must not disturb the rotation part.
            EXPECT_TRUE( outL.principalMatE == inL.principalMatE ) << caseL.what;
        }
    }
}

TEST_F( FlowTest, ThePatchFrame )
{
    // The reference shape, upright, at the reference distance 24 and
    // centred at (32, 34) of the 64-pixel patch: eyes at (20, 26.91...).
    // A face of any size, turn or mirror image maps onto it; a face turned
    // in depth keeps that turn in the patch.
    const float kL = 24.0f / 30.0f;
    // The patch is centred on the mean of the nodes, not on the shape's origin. The mean height of
    // the four nodes is 6 / 4 = 1.5, so the origin lands at 34 - 0.8 * 1.5 = 32.8.
    const float cyL = 34 - kL * ( -8 - 8 + 4 + 18 ) / 4.0f;
    const egp_SpatialGraph patchL = graphOf( { { 0, 32 - 15 * kL, cyL - 8 * kL, 0 }, { 1, 32 + 15 * kL, cyL - 8 * kL, 0 },
                                               { 2, 32, cyL + 4 * kL, 0 }, { 3, 32, cyL + 18 * kL, 0 } } );
    const ets_Float2DVec centreL( 250, 200 );
    // The products apply the right factor first: the shape is scaled or mirrored about its origin
    // and then moved, or moved to centreL and then turned about it. The larger face has eyes 30 *
    // 1.5 = 45 apart, so its map must shrink by 24 / 45.
    const struct
    {
        const char* what;
        ets_Float2DAlt place;
        bool mirrored;
    } casesL[] = {
        { "larger and moved", motion( 0, ets_Float2DVec( 0, 0 ), ets_Float2DVec( 250, 200 ) ) * ets_Float2DAlt( ets_Float2DVec( 0, 0 ), ets_Float2DMat( 1.5f, 0, 0, 1.5f ) ), false },
        { "turned by 20 degrees", motion( 20, centreL, ets_Float2DVec( 0, 0 ) ) * motion( 0, ets_Float2DVec( 0, 0 ), centreL ), false },
        { "mirrored", motion( 0, ets_Float2DVec( 0, 0 ), centreL ) * ets_Float2DAlt( ets_Float2DVec( 0, 0 ), ets_Float2DMat( -1.2f, 0, 0, 1.2f ) ), true },
    };
    for( const auto& caseL : casesL )
    {
        const vtr_GaborFlow flowL = gaborFlow();
        const egp_SpatialGraph inL = mapped( faceShape(), caseL.place );
        flowL.init( frame0(), inL );
        // The map leads from frame to patch coordinates, so applying it to the input graph must
        // give the expected patch positions in every case.
        EXPECT_LT( largestOffset( mapped( inL, flowL.initMap() ), patchL ), 1e-3f ) << caseL.what;
        // A negative determinant means a reflection. The mirrored face has factors -1.2 and 1.2,
        // so the map that brings it onto the unmirrored reference has to reflect as well.
        EXPECT_EQ( flowL.initMap().matE.det() < 0, caseL.mirrored ) << caseL.what;
        // Right after init nothing has moved yet, so the running map and cluster start as the
        // initial ones.
        EXPECT_TRUE( flowL.currentMap() == flowL.initMap() ) << caseL.what;
        EXPECT_TRUE( flowL.currentCluster() == flowL.initClusterE ) << caseL.what;
        // Fatal because the pixel comparison below indexes rows and columns of the patch.
        ASSERT_EQ( flowL.workImage().width(), 64 );
        ASSERT_EQ( flowL.workImage().height(), 64 );
        // The patch is the frame through the map: the work image's pixel at
        // the left eye is the frame's at the face's left eye.
        const ets_Float3DVec eyeL = inL.position( 0 );
        const ets_Float3DVec patchEyeL = patchL.position( 0 );
        // Both eye positions are rounded to whole pixels, which moves each by up to half a pixel.
        // At a map scale of 24 / 45 half a patch pixel is nearly a whole frame pixel, hence the
        // wide tolerance of 40 grey levels.
        EXPECT_NEAR( double( flowL.workImage().row( int32( std::lround( patchEyeL.yE ) ) )[ int32( std::lround( patchEyeL.xE ) ) ] ),
                     double( frame0().row( int32( std::lround( eyeL.yE ) ) )[ int32( std::lround( eyeL.xE ) ) ] ), 40.0 ) << caseL.what;
        // The mirror image is followed on an identical frame as well.
        egp_SpatialGraph outL;
        EXPECT_GT( flowL.process( frame0(), outL ), 0.99f ) << caseL.what;
        EXPECT_LT( largestOffset( outL, inL ), 2e-3f ) << caseL.what;
    }

    // Turned in depth (pan 30) and in the plane (roll 45): the patch shape is
    // the reference turned in depth the same way, but upright.
    vtr_GaborFlow flowL = gaborFlow();
    // Unlike the flat shape, this reference has depth, so a pan really changes its outline in the
    // plane.
    flowL.refGraphE = graphOf( { { 0, -15, -8, 5 }, { 1, 15, -8, -5 }, { 2, 0, 4, 12 }, { 3, 0, 18, 0 } } );
    egp_SpatialGraph inL = faceAt( 300, 200 );
    // Only the pose is set; the node positions stay those of faceAt. The reference must therefore
    // take its turn in depth from the matrix and not from the nodes.
    inL.principalMatE = vde_poseMat( ets_Float3DVec( 0, 30, 45 ), vde_EULER_ROLL_TILT_PAN );
    flowL.init( frame0(), inL );
    const egp_SpatialGraph inPatchL = mapped( inL, flowL.initMap() );
    // The roll is dropped: the patch stays upright (its eyes level).
    // A rigid fit of the flat face onto the turned shape, without a
    // reflection.
    EXPECT_GT( flowL.initMap().matE.det(), 0.0f );
    // Had the roll been kept, the line between the eyes would be tilted by about 45 degrees in the
    // patch, far beyond this one pixel.
    EXPECT_LT( std::fabs( inPatchL.position( 1 ).yE - inPatchL.position( 0 ).yE ), 1.0f );
}

TEST_F( FlowTest, RefusalsAndTheirStates )
{
    const vtr_GaborFlow flowL = gaborFlow();
    const egp_SpatialGraph inL = faceAt( 300, 250 );
    // One node with id 7 serves as a marker: a graph that was cleared, or overwritten with the
    // face, would have another node count.
    egp_SpatialGraph outL = graphOf( { { 7, 1, 2, 3 } } );
    // Before init nothing is followed: 0, the graph as it was.
    EXPECT_EQ( flowL.process( frame0(), outL ), 0.0f );
    EXPECT_EQ( outL.nodeCount(), 1 );

    const std::string wrongL = ":\neim_ByteImage or eim_SegmLCByteImage required";
    // It has the same size as frame0, so the class of the image is the sole reason for the
    // refusal.
    const eim_FloatImage floatL( 640, 480 );
    EXPECT_EQ( errorText( [ & ] { flowL.init( floatL, inL ); } ), std::string( "ert_Error " ) + initSignatureS + wrongL );
    // The flow has not been started here, yet the call throws where a byte frame gave 0: the image
    // class is checked before the started state.
    EXPECT_EQ( errorText( [ & ] { flowL.process( floatL, outL ); } ),
               std::string( "ert_Error " ) + processSignatureS + wrongL );
    flowL.init( frame0(), inL );
    const ets_Float2DAlt mapL = flowL.initMap();
    // This init names another face at (100, 100). If it stored anything before checking the image,
    // the map compared below would differ, and the later process would follow the wrong place.
    EXPECT_EQ( errorText( [ & ] { flowL.init( floatL, faceAt( 100, 100 ) ); } ),
               std::string( "ert_Error " ) + initSignatureS + wrongL );
    EXPECT_EQ( errorText( [ & ] { flowL.process( floatL, outL ); } ),
               std::string( "ert_Error " ) + processSignatureS + wrongL );
    EXPECT_TRUE( flowL.initMap() == mapL );
    EXPECT_EQ( outL.nodeCount(), 1 );
    // The first init is still in force after both refusals, and the graph follows the face at
    // (300, 250).
    EXPECT_GT( flowL.process( frame0(), outL ), 0.99f );
    EXPECT_LT( largestOffset( outL, inL ), 2e-3f );

    // What cannot frame a patch is refused before anything changes.
    const struct
    {
        const char* what;
        egp_SpatialGraph reference;
        float value;
        int32 width;
        std::string text;
    } casesL[] = {
        { "no reference graph", egp_SpatialGraph(), 24, 64, ":\nreference graph missing" },
        { "coincident reference nodes", graphOf( { { 0, 1, 1, 0 }, { 1, 1, 1, 0 }, { 2, 5, 5, 0 } } ), 24, 64,
          ":\nthe reference graph measures 0, which cannot be scaled to the reference distance 24" },
        { "a zero reference value", faceShape(), 0, 64,
          ":\nthe reference graph measures 30, which cannot be scaled to the reference distance 0" },
        { "an unconfigured work width", faceShape(), 24, 0, ":\nwork width 0 is below 1" },
    };
    for( const auto& caseL : casesL )
    {
        vtr_GaborFlow badL = gaborFlow();
        // A graph without nodes in the table stands for no graph at all: the reference is cleared
        // to null, which is what the message about a missing graph refers to.
        if( caseL.reference.nodeCount() == 0 ) badL.refGraphE.clear();
        else badL.refGraphE = caseL.reference;
        // Only the value is replaced; the pair of node ids set by gaborFlow stays in use, which is
        // why faceShape measures 30 in the expected text.
        badL.refDistanceE.valueE = caseL.value;
        badL.workWidthE = caseL.width;
        EXPECT_EQ( errorText( [ & ] { badL.init( frame0(), inL ); } ),
                   std::string( "ert_Error " ) + initSignatureS + caseL.text )
            << caseL.what;
        // A refused init must not leave the flow half started, so process answers as it does
        // before any init.
        EXPECT_EQ( badL.process( frame0(), outL ), 0.0f ) << caseL.what;
    }
    // A node the reference lacks measures -1: the scale is negative, the
    // patch turned half round, and the flow proceeds.
    vtr_GaborFlow missingL = gaborFlow();
    // Node 9 does not exist, so the scale becomes 24 / -1 = -24.
    missingL.refDistanceE.set( 0, 9, 24 );
    missingL.init( frame0(), inL );
    // Negating both axes keeps the determinant positive, since -24 * -24 > 0, while xx turns
    // negative. Together the two checks tell a half turn from a mirror image.
    EXPECT_GT( missingL.initMap().matE.det(), 0.0f );
    EXPECT_LT( missingL.initMap().matE.xxE, 0.0f );
    EXPECT_GT( missingL.process( frame0(), outL ), 0.99f );
}

TEST_F( FlowTest, FoundPointsAndEmptyClusters )
{
    // No displacement steps: every similarity stays 0, so a point counts as
    // found only with sim thr <= 0, and then does not move; either way the
    // graph stays where it was, whatever the frame shows.
    const eim_ByteImage shiftedL = moved( frame0(), motion( 0, ets_Float2DVec(), ets_Float2DVec( 3, 2 ) ) );
    const egp_SpatialGraph inL = faceAt( 300, 250 );
    // An ordinary flow on the same shifted frame gives the confidence that the flows held in place
    // are measured against.
    const vtr_GaborFlow followingL = gaborFlow();
    followingL.init( frame0(), inL );
    egp_SpatialGraph followedL;
    const float followedConfidenceL = followingL.process( shiftedL, followedL );
    // With every similarity at 0, the threshold 0.5 rejects all points, while 0 and -1 accept them
    // with no displacement. The two routes must end in the same graph.
    for( float thresholdL : { 0.5f, 0.0f, -1.0f } )
    {
        vtr_GaborFlow flowL = gaborFlow();
        flowL.dispIterationsE = 0;
        flowL.simThrE = thresholdL;
        flowL.init( frame0(), inL );
        egp_SpatialGraph outL;
        const float confidenceL = flowL.process( shiftedL, outL );
        EXPECT_LT( largestOffset( outL, inL ), 2e-3f ) << thresholdL;
        // Points that are not found are not dropped from the cluster; otherwise one bad frame
        // would leave fewer points for the next.
        EXPECT_TRUE( flowL.currentCluster() == flowL.initClusterE ) << thresholdL;
        // The jets of init match less well where the face no longer is.
        EXPECT_LT( confidenceL, followedConfidenceL - 0.05f ) << thresholdL;
    }
    // With displacement steps but a threshold no point reaches, the points
    // stay as well.
    vtr_GaborFlow strictL = gaborFlow();
    // Normalised jets reach a similarity of 1 at most, so 2 rejects every point even though
    // displacements are now estimated.
    strictL.simThrE = 2.0f;
    strictL.init( frame0(), inL );
    egp_SpatialGraph outL;
    strictL.process( shiftedL, outL );
    EXPECT_LT( largestOffset( outL, inL ), 2e-3f );

    // An empty cluster: confidence 0 (not 0 / 0), the graph where it was.
    vtr_GaborFlow emptyL = gaborFlow();
    emptyL.initClusterE.clear();
    // A nonzero offset shows that it is not added when there are no points: the result must be
    // exactly 0, not 0.5.
    emptyL.confOffsetE = 0.5f;
    emptyL.init( frame0(), inL );
    const float confidenceL = emptyL.process( shiftedL, outL );
    EXPECT_EQ( confidenceL, 0.0f );
    EXPECT_LT( largestOffset( outL, inL ), 2e-3f );
}

TEST_F( FlowTest, StepsAllocateNothingOnceWarm )
{
    const vtr_GaborFlow flowL = gaborFlow();
    const egp_SpatialGraph inL = faceAt( 300, 250, 1.25f );
    const eim_ByteImage frame1L = moved( frame0(), motion( 2, ets_Float2DVec( 300, 250 ), ets_Float2DVec( 1, 1 ) ) );
    // Both extra frames are built before the counter is read, so their own storage is not charged
    // to the steps.
    eim_SegmLCByteImage cameraL( frame1L );
    flowL.init( frame0(), inL );
    egp_SpatialGraph outL;
    // The first step may still allocate work buffers and the nodes of outL. Passing the same outL
    // from here on lets its storage be reused.
    flowL.process( frame1L, outL );
    const int64 beforeL = ert_blockAllocations();
    for( int32 fL = 0; fL < 4; ++fL )
    {
        // Alternates between the start frame and the moved one, so the steps measured include real
        // motion and not just an unchanged image.
        flowL.process( fL % 2 == 0 ? frame0() : frame1L, outL );
        // The warm-up used only a plain byte image, so the first camera frame in the loop also has
        // to manage with the existing buffers.
        flowL.process( cameraL, outL );
    }
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}

TEST_F( FlowTest, DefaultsAndAssignment )
{
    // These values do not make a usable flow: init needs a reference graph, a nonzero distance and
    // a work width of at least 1, so a default flow has to be configured or read first.
    const vtr_GaborFlow defaultL;
    EXPECT_TRUE( defaultL.gaborParamE == egc_GaborParam() );
    EXPECT_TRUE( defaultL.refGraphE.isNull() );
    EXPECT_EQ( defaultL.refDistanceE.id1E, 0 );
    EXPECT_EQ( defaultL.refDistanceE.id2E, 1 );
    EXPECT_EQ( defaultL.refDistanceE.valueE, 0.0f );
    EXPECT_EQ( defaultL.workWidthE, 0 );
    EXPECT_EQ( defaultL.yOffsE, 0 );
    EXPECT_EQ( defaultL.initClusterE.size(), 0 );
    EXPECT_EQ( defaultL.dispIterationsE, 0 );
    EXPECT_EQ( defaultL.simThrE, 0.0f );
    EXPECT_EQ( defaultL.confOffsetE, 0.0f );
    EXPECT_EQ( defaultL.trackTypeE, ets_RIGID );
    EXPECT_FALSE( defaultL.filterWarpCoordAdjustE );

    // The assignment takes the eleven configuration fields and nothing of
    // the work state: a clone of a started flow has not started.
    vtr_GaborFlow sourceL = gaborFlow();
    sourceL.yOffsE = -3;
    sourceL.confOffsetE = 0.125f;
    sourceL.trackTypeE = ets_RIGID_MIRROR;
    sourceL.filterWarpCoordAdjustE = true;
    sourceL.init( frame0(), faceAt( 300, 250 ) );
    const ebs_ObjectPtr cloneL = sourceL.clone();
    // A reference into the object held by cloneL, which must stay in scope as long as copyL is
    // used.
    const vtr_GaborFlow& copyL = *ebs_cast< vtr_GaborFlow >( &*cloneL );
    // Comparing the stored bytes covers the whole stored configuration at once, including the four
    // fields changed above.
    EXPECT_EQ( writeToString( copyL, esm_IO_BINARY ), writeToString( sourceL, esm_IO_BINARY ) );
    EXPECT_EQ( copyL.currentCluster().size(), 0 );
    egp_SpatialGraph outL;
    EXPECT_EQ( copyL.process( frame0(), outL ), 0.0f );
    EXPECT_EQ( outL.nodeCount(), 0 );
    vtr_GaborFlow targetL = gaborFlow();
    // The target is started on a different face than the source, so a map copied by mistake would
    // not equal the one kept.
    targetL.init( frame0(), faceAt( 100, 100 ) );
    const ets_Float2DAlt keptL = targetL.initMap();
    // Assigning through the base class exercises the virtual operator, which has to find the
    // concrete type of the source itself.
    static_cast< ebs_Object& >( targetL ) = sourceL;
    EXPECT_TRUE( targetL.initMap() == keptL );
    EXPECT_EQ( targetL.yOffsE, -3 );
    EXPECT_TRUE( targetL.filterWarpCoordAdjustE );
    // Negative sizes and counts are refused.
    for( const auto& [ widthL, iterationsL, textL ] :
         { std::tuple< int32, int32, const char* >( -1, 3, "work width -1 is negative" ),
           { 64, -2, "disp iterations -2 is negative" } } )
    {
        vtr_GaborFlow badL = gaborFlow();
        badL.workWidthE = widthL;
        badL.dispIterationsE = iterationsL;
        // Called on the concrete type, so the error carries the signature of the typed operator;
        // the assignment through the base class further down reports its own.
        EXPECT_EQ( errorText( [ & ] { targetL = badL; } ),
                   std::string( "ert_Error vtr_GaborFlow& vtr_GaborFlow::operator=( const vtr_GaborFlow& flowA ):\n" ) +
                       textL );
    }
    // The first row tried to assign a width of -1. Still finding 64 shows that the values are
    // checked before any field is taken over.
    EXPECT_EQ( targetL.workWidthE, 64 );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = vtr_Range(); } ),
               "ert_Error ebs_Object& vtr_GaborFlow::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vtr_Range&' into 'vtr_GaborFlow&'" );
}

TEST_F( FlowTest, StoredForms )
{
    vtr_GaborFlow flowL = gaborFlow();
    flowL.yOffsE = -3;
    flowL.simThrE = 0.75f;
    flowL.confOffsetE = -0.5f;
    flowL.trackTypeE = ets_TRANS_SCALE;
    flowL.filterWarpCoordAdjustE = true;
    const auto text = []( const ebs_Object& objectA ) { return writeToString( objectA, esm_IO_ASCII ); };
    const auto binary = []( const ebs_Object& objectA ) { return writeToString( objectA, esm_IO_BINARY ); };
    // References get their own writers because a reference is stored in a different form from the
    // object itself, and the graph is held by reference.
    const auto refText = []( const ebs_ObjectRef& refA ) { return writeToString( refA, esm_IO_ASCII ); };
    const auto refBinary = []( const ebs_ObjectRef& refA ) { return writeToString( refA, esm_IO_BINARY ); };
    // The text pins names, order and column spacing of what is written. Reading is more lenient:
    // the older texts below omit the padding and still load.
    const std::string textL = "vtr_GaborFlow 1.02\n"
                              "gabor param =     " + text( flowL.gaborParamE ) + "\n"
                              "ref graph =       " + refText( flowL.refGraphE ) + "\n"
                              "ref distance =    " + text( flowL.refDistanceE ) + "\n"
                              "work width =      64\n"
                              "y offs =          -3\n"
                              "init cluster =    " + text( flowL.initClusterE ) + "\n"
                              "disp iterations = 3\n"
                              "sim thr =         0.75\n"
                              "conf offset =     -0.5\n"
                              "track type =      ets_TRANS_SCALE\n"
                              "filter warp coord adjust = true\n";
    EXPECT_EQ( text( flowL ), textL );
    // The binary record is cut in front of the ref distance and behind it, because that field
    // differs between versions; the older records below reuse both pieces unchanged.
    const std::string bodyL = binary( flowL.gaborParamE ) + refBinary( flowL.refGraphE );
    const std::string tailL = le( int32( 64 ) ) + le( int32( -3 ) ) + binary( flowL.initClusterE ) + le( int32( 3 ) ) +
                              le( 0.75f ) + le( -0.5f );
    // Order: header, version 102 for 1.02, the fields, then the track type as an integer (3 for
    // ets_TRANS_SCALE) and the flag as a single byte. A new field or a reordering breaks stored
    // data and needs a new version.
    const std::string binaryL =
        header( 0x429007 ) + le( int32( 102 ) ) + bodyL + binary( flowL.refDistanceE ) + tailL + le( int32( 3 ) ) + "\x01";
    EXPECT_EQ( binary( flowL ), binaryL );
    // Both forms are compared as text after reading. This is exact, as 0.75 and -0.5 have no
    // rounding error in a float.
    for( const auto& [ bytesL, modeL ] :
         { std::pair< std::string, esm_IOType >( textL, esm_IO_ASCII ), { binaryL, esm_IO_BINARY } } )
    {
        vtr_GaborFlow backL;
        readInto( backL, bytesL, modeL );
        EXPECT_EQ( text( backL ), textL );
    }

    // Older data: 1.01 without the flag; 1.00 also without the track type,
    // its ref distance a bare float between nodes 0 and 1, and in binary
    // its version record twice.
    const struct
    {
        const char* what;
        std::string bytes;
        esm_IOType mode;
        ets_AltType trackType;
    } oldL[] = {
        { "binary 1.01",
          header( 0x429007 ) + le( int32( 101 ) ) + bodyL + binary( flowL.refDistanceE ) + tailL + le( int32( 3 ) ),
          esm_IO_BINARY, ets_TRANS_SCALE },
        { "binary 1.00", header( 0x429007 ) + le( int32( 100 ) ) + le( int32( 100 ) ) + bodyL + le( 24.0f ) + tailL,
          esm_IO_BINARY, ets_RIGID },
        { "text 1.00",
          "vtr_GaborFlow 1.00\ngabor param = " + text( flowL.gaborParamE ) + "ref graph = " + refText( flowL.refGraphE ) +
              "ref distance = 24\nwork width = 64\ny offs = -3\ninit cluster = " + text( flowL.initClusterE ) +
              "disp iterations = 3\nsim thr = 0.75\nconf offset = -0.5\n",
          esm_IO_ASCII, ets_RIGID },
        { "text 1.01",
          "vtr_GaborFlow 1.01\ngabor param = " + text( flowL.gaborParamE ) + "ref graph = " + refText( flowL.refGraphE ) +
              "ref distance = vde_RefDistance 1.00 id1 = 0 id2 = 1 value = 24\nwork width = 64\ny offs = -3\n"
              "init cluster = " + text( flowL.initClusterE ) +
              "disp iterations = 3\nsim thr = 0.75\nconf offset = -0.5\ntrack type = ets_TRANS_SCALE\n",
          esm_IO_ASCII, ets_TRANS_SCALE },
    };
    for( const auto& caseL : oldL )
    {
        vtr_GaborFlow backL;
        // Set to values that no record contains, so ids 0 and 1 afterwards prove that the reader
        // fills them in even where 1.00 stores only the distance.
        backL.refDistanceE.set( 5, 6, 7 );
        backL.filterWarpCoordAdjustE = false;
        readInto( backL, caseL.bytes, caseL.mode );
        EXPECT_EQ( backL.refDistanceE.id1E, 0 ) << caseL.what;
        EXPECT_EQ( backL.refDistanceE.id2E, 1 ) << caseL.what;
        EXPECT_EQ( backL.refDistanceE.valueE, 24.0f ) << caseL.what;
        EXPECT_EQ( backL.trackTypeE, caseL.trackType ) << caseL.what;
        EXPECT_FALSE( backL.filterWarpCoordAdjustE ) << caseL.what;
        EXPECT_EQ( backL.dispIterationsE, 3 ) << caseL.what;
        EXPECT_EQ( backL.confOffsetE, -0.5f ) << caseL.what;
        EXPECT_TRUE( backL.initClusterE == flowL.initClusterE ) << caseL.what;
    }
    // The stream ends after its version line, so the error must name the newer version and not
    // merely a missing field.
    EXPECT_NE( errorText( [ & ] {
                   vtr_GaborFlow backL;
                   readInto( backL, "vtr_GaborFlow 1.03\n", esm_IO_ASCII );
               } ).find( "newer" ),
               std::string::npos );

    // Refused: a work width below 1, a negative count of steps, a track
    // type that is no fit kind; the flow stays as it was.
    const std::string readSignatureL = "esm_InStream& vtr_GaborFlow::read( esm_InStream& inA ):\n";
    std::string zeroWidthL = textL;
    // The count 20 is the length of the text searched for, padding included, and must change with
    // it. If the layout changes so that the text is not found, replace throws instead of leaving
    // valid data behind.
    zeroWidthL.replace( zeroWidthL.find( "work width =      64" ), 20, "work width =      0" );
    std::string negativeStepsL = textL;
    negativeStepsL.replace( negativeStepsL.find( "disp iterations = 3" ), 19, "disp iterations = -1" );
    std::string badTypeL = binaryL;
    // The last byte is the flag, so the four bytes before it, starting 5 from the end, hold the
    // track type.
    badTypeL.replace( badTypeL.size() - 5, 4, le( int32( 12 ) ) );
    const struct
    {
        std::string bytes;
        esm_IOType mode;
        std::string text;
    } refusedL[] = {
        { zeroWidthL, esm_IO_ASCII, readSignatureL + "work width 0 is below 1\n" },
        { negativeStepsL, esm_IO_ASCII, readSignatureL + "disp iterations -1 is negative\n" },
        { badTypeL, esm_IO_BINARY, readSignatureL + "track type 12 is no fit kind\n" },
    };
    for( const auto& caseL : refusedL )
    {
        vtr_GaborFlow keptL = gaborFlow();
        const std::string errorL = errorText( [ & ] { readInto( keptL, caseL.bytes, caseL.mode ); } );
        EXPECT_NE( errorL.find( "esm_InStream parse error" ), std::string::npos ) << errorL;
        // Only the end of the message is compared, since the stream puts its own parse error in
        // front. The min keeps substr within bounds when the message is shorter than expected, so
        // the check fails normally instead of throwing.
        EXPECT_EQ( errorL.substr( errorL.size() - std::min( errorL.size(), caseL.text.size() ) ), caseL.text );
        EXPECT_EQ( keptL.workWidthE, 64 );
        EXPECT_EQ( keptL.dispIterationsE, 3 );
        // The refused binary record is valid up to its track type, so a reader that stored fields
        // as it went could already have changed the flow by then.
        EXPECT_EQ( keptL.trackTypeE, ets_RIGID );
    }
}
