/*
 * Tests the two rigid graph filters, one in 3D and one in the image plane. A filter fits its
 * centred reference graph to a measured graph, passes the pose parameters through optional scalar
 * filters and redraws the reference at the resulting pose. Helpers build a reference, carry it by
 * a known pose and compare node positions, while recording scalar filters log their calls in one
 * shared log that tests clear before the frames they check. The cases cover exact redrawing, noise
 * reduction, call order, resets, fits without a pose, mirror images, stored forms, errors and
 * allocations.
 */
#include "v_Tracker/Filter.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "TrackerTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"
#include "v_Detector/Pose.h"
#include "v_Tracker/Range.h"

namespace
{

using FilterTest = TrackerTest;
using Entry = vyp_RecordingScalarFilter::Entry;

// A face-like reference of six nodes (ids 0 to 5) away from the origin, in
// depth or flat.
egp_SpatialGraph reference( bool flatA )
{
    // A factor of 0 puts all nodes into one plane and leaves x and y as they are, so both
    // references share the same outline.
    const float zL = flatA ? 0.0f : 1.0f;
    return graphOf( { { 0, -13, -18, 7 * zL }, { 1, 27, -18, 7 * zL }, { 2, 7, -3, 17 * zL },
                      { 3, -8, 17, 5 * zL }, { 4, 22, 17, 5 * zL }, { 5, 7, -33, 2 * zL } } );
}

// The truth a test graph is built from. Scale is a plain factor here, while the filters keep its
// logarithm, so comparisons with a filter's pose take std::log first.
struct Pose
{
    float tilt, pan, roll; // degrees for the 3D filter; roll in radians for the planar one
    float scale, x, y;
};

// The centred graph carried by the pose: scale times the rotation (the 3D
// convention, or the in-plane turn), then (x, y, 0).
egp_SpatialGraph posed( const egp_SpatialGraph& graphA, const Pose& poseA, bool planarA )
{
    // The planar branch reads roll alone and ignores tilt and pan; the other branch uses all
    // three, in degrees.
    ets_Float3DMat rotationL;
    if( planarA )
    {
        const float cL = std::cos( poseA.roll ), sL = std::sin( poseA.roll );
        rotationL = ets_Float3DMat( cL, -sL, 0, sL, cL, 0, 0, 0, 1 );
    }
    else
    {
        rotationL = vde_poseMat( ets_Float3DVec( poseA.tilt, poseA.pan, poseA.roll ), vde_EULER_ROLL_TILT_PAN );
    }
    const ets_Float3DVec centreL = graphA.center();
    // Copying the graph keeps its node ids and structure, which the fit needs to pair nodes with
    // the reference. Positions are then replaced one by one, with the centre taken from the
    // untouched source graph.
    egp_SpatialGraph outL( graphA );
    for( int32 iL = 0; iL < outL.nodeCount(); ++iL )
    {
        const ets_Float3DVec pL = graphA.position( iL ) - centreL;
        ets_Float3DVec qL;
        rotationL.map( pL, qL );
        // The shift applies to x and y after scaling, so (x, y) is where the reference's centre
        // lands. Depth is scaled about 0 and gets no shift.
        outL.position( iL ) = ets_Float3DVec( poseA.scale * qL.xE + poseA.x, poseA.scale * qL.yE + poseA.y,
                                              poseA.scale * qL.zE );
    }
    return outL;
}

// The largest distance between nodes of equal index, not of equal id. A differing node count fails
// the test, and the loop stops at the shorter graph so that nothing is read past its end. With
// xyOnlyA the depth difference is left out.
double worstDistance( const egp_SpatialGraph& aA, const egp_SpatialGraph& bA, bool xyOnlyA = false )
{
    EXPECT_EQ( aA.nodeCount(), bA.nodeCount() );
    double worstL = 0;
    for( int32 iL = 0; iL < aA.nodeCount() && iL < bA.nodeCount(); ++iL )
    {
        const ets_Float3DVec dL = aA.position( iL ) - bA.position( iL );
        const double squareL = double( dL.xE ) * dL.xE + double( dL.yE ) * dL.yE + ( xyOnlyA ? 0 : double( dL.zE ) * dL.zE );
        worstL = std::max( worstL, std::sqrt( squareL ) );
    }
    return std::isnan( worstL ) ? 1e30 : worstL;
}

// The average distance in x and y, by node index. The first graph must have at least one node and
// the second at least as many as the first.
double meanDistance( const egp_SpatialGraph& aA, const egp_SpatialGraph& bA )
{
    double sumL = 0;
    for( int32 iL = 0; iL < aA.nodeCount(); ++iL )
    {
        const ets_Float3DVec dL = aA.position( iL ) - bA.position( iL );
        sumL += std::sqrt( double( dL.xE ) * dL.xE + double( dL.yE ) * dL.yE );
    }
    return sumL / aA.nodeCount();
}

// The scalar filter references stay empty, so a filter made here uses the measured pose unchanged
// until a test sets some.
template< class F >
F withReference( bool flatA )
{
    F filterL;
    filterL.refGraphE = reference( flatA );
    return filterL;
}

// Recording scalar filters tagged by their stored index.
template< class F, int32 N >
F recording( float smoothnessA = 1.0f )
{
    // The tag is the index in filterE, so the log shows which stored parameter a call belongs to
    // even where the calls run in another order. N must not exceed the number of scalar filters of
    // F: 6 for the 3D filter, 4 for the planar one.
    F filterL = withReference< F >( false );
    for( int32 iL = 0; iL < N; ++iL ) filterL.filterE[ iL ] = vyp_RecordingScalarFilter( iL );
    filterL.smoothnessE = smoothnessA;
    return filterL;
}

// Flattens log entries to texts such as "weighted update 5", so that a whole call sequence can be
// compared at once.
std::vector< std::string > calls( const std::vector< Entry >& logA )
{
    std::vector< std::string > outL;
    for( const Entry& entryL : logA ) outL.push_back( entryL.call + " " + std::to_string( entryL.tag ) );
    return outL;
}

// A small deterministic noise source (xorshift), the sum of four uniforms
// scaled to the given spread.
struct Noise
{
    // The start value must not be 0, since xorshift would then stay at 0. A fixed start gives the
    // same sequence in every run.
    uint32 stateE = 2463534242u;
    float next( float spreadA )
    {
        float sumL = 0;
        for( int32 iL = 0; iL < 4; ++iL )
        {
            stateE ^= stateE << 13;
            stateE ^= stateE >> 17;
            stateE ^= stateE << 5;
            // Each term lies between -0.5 and 0.5, so the sum stays within -2 and 2; a spread of 4
            // moves a coordinate by at most 8, with a standard deviation of about 2.3.
            sumL += float( stateE ) / 4294967296.0f - 0.5f;
        }
        return sumL * spreadA;
    }
};

// Both settings come from two numbers: kalman( 0.5, 0.001 ) gives an initial p of ( 0.5, 0.01, 0 )
// and a q of ( 0.001, 0.001, 0 ). The third components stay 0.
vtr_KalmanScalarFilter kalman( float rA, float qA )
{
    vtr_KalmanScalarFilter filterL;
    filterL.pInitE = ets_Float3DVec( rA, 10 * qA, 0 );
    filterL.qE = ets_Float3DVec( qA, qA, 0 );
    filterL.rE = rA;
    return filterL;
}

} // namespace

TEST_F( FilterTest, WithoutScalarFiltersTheReferenceIsRedrawnAtTheMeasuredPose )
{
    // A reference carried along a known trajectory: the 3D filter measures
    // the scale as det^0.333, so it redraws at s^0.999; the planar filter
    // at s itself.
    const Pose trajectoryL[] = {
        { 0, 0, 0, 1, 0, 0 },         { 5, -10, 20, 1.5f, 100, 80 },  { -15, 25, -40, 0.75f, 300, 40 },
        { 30, 5, 170, 2, 10, -20 },   { 0, -40, 90, 1.2f, 64, 64 },   { 12, 18, -120, 3, -50, 200 },
    };
    for( const bool flatL : { false, true } )
    {
        const egp_SpatialGraph refL = reference( flatL );
        // One filter object serves all steps without a reset. With no scalar filters, earlier
        // poses must leave no trace in later results.
        vtr_RigidFilter filterL = withReference< vtr_RigidFilter >( flatL );
        for( int32 stepL = 0; stepL < 6; ++stepL )
        {
            const Pose& poseL = trajectoryL[ stepL ];
            SCOPED_TRACE( std::string( flatL ? "flat" : "deep" ) + " reference, step " + std::to_string( stepL ) );
            // Of the six poses only the first has both tilt and pan at 0, so the flat reference is
            // measured at that one.
            if( flatL && ( poseL.tilt != 0 || poseL.pan != 0 ) ) continue; // a flat face seen in the image plane
            const egp_SpatialGraph inL = posed( refL, poseL, false );
            egp_SpatialGraph outL;
            EXPECT_EQ( filterL.process( 0.8f, stepL, inL, outL ), 0.8f );
            Pose expectedL = poseL;
            // The determinant of the fitted matrix is the cube of the scale, and its power 0.333
            // is slightly less than a cube root. A scale of 3 thus comes back as about 2.9967,
            // which the expected graph has to include.
            expectedL.scale = float( std::pow( double( poseL.scale ), 0.999 ) );
            // The bound grows with the scale, as errors in the matrix are multiplied by the size
            // of the drawn graph: 0.08 at scale 1 and 0.24 at scale 3.
            EXPECT_LT( worstDistance( outL, posed( refL, expectedL, false ) ), 2e-3 * poseL.scale * 40 );
            EXPECT_NEAR( filterL.pose( vtr_RigidFilter::SCALE ), 0.999 * std::log( poseL.scale ), 1e-5 );
            EXPECT_NEAR( filterL.pose( vtr_RigidFilter::X ), poseL.x, 1e-3 );
            EXPECT_NEAR( filterL.pose( vtr_RigidFilter::Y ), poseL.y, 1e-3 );
            EXPECT_NEAR( filterL.pose( vtr_RigidFilter::TILT ), poseL.tilt, 5e-3 );
            EXPECT_NEAR( filterL.pose( vtr_RigidFilter::PAN ), poseL.pan, 5e-3 );
            EXPECT_NEAR( filterL.pose( vtr_RigidFilter::ROLL ), poseL.roll, 5e-3 );
            // The principal matrix follows the map.
            const ets_Float3DMat expectedMatL =
                vde_poseMat( ets_Float3DVec( poseL.tilt, poseL.pan, poseL.roll ), vde_EULER_ROLL_TILT_PAN );
            EXPECT_NEAR( outL.principalMatE.xyE, expectedL.scale * expectedMatL.xyE, 1e-4 );
            EXPECT_NEAR( outL.principalMatE.zzE, expectedL.scale * expectedMatL.zzE, 1e-4 );
            EXPECT_FALSE( filterL.resetPending() );
        }
    }

    vtr_RigidPlanarFilter planarL = withReference< vtr_RigidPlanarFilter >( false );
    const egp_SpatialGraph refL = reference( false );
    for( int32 stepL = 0; stepL < 6; ++stepL )
    {
        // The planar filter works in radians, so a trajectory roll of 170 degrees becomes about
        // 2.967. All rolls lie within half a turn of 0, so the measured angle can be compared
        // without wrapping.
        const Pose poseL{ 0, 0, trajectoryL[ stepL ].roll * float( M_PI / 180 ), trajectoryL[ stepL ].scale,
                          trajectoryL[ stepL ].x, trajectoryL[ stepL ].y };
        SCOPED_TRACE( "planar, step " + std::to_string( stepL ) );
        egp_SpatialGraph outL;
        // The confidence is returned as given, even when negative.
        EXPECT_EQ( planarL.process( -1, stepL, posed( refL, poseL, true ), outL ), -1.0f );
        // z scaled by s, never taken from the input.
        EXPECT_LT( worstDistance( outL, posed( refL, poseL, true ) ), 1e-4 * poseL.scale * 40 );
        EXPECT_NEAR( planarL.pose( vtr_RigidPlanarFilter::SCALE ), std::log( poseL.scale ), 1e-6 );
        EXPECT_NEAR( planarL.pose( vtr_RigidPlanarFilter::ROLL ), poseL.roll, 1e-5 );
    }
    // The output may be the input graph.
    for( const bool planarL : { false, true } )
    {
        const Pose poseL{ 0, 0, planarL ? 0.4f : 20, 1.5f, 100, 80 };
        // Input and output are the same object here, so a filter that wrote nodes before it had
        // finished measuring would spoil its own input.
        egp_SpatialGraph sameL = posed( refL, poseL, planarL );
        vtr_RigidFilter rigidL = withReference< vtr_RigidFilter >( false );
        vtr_RigidPlanarFilter flatL = withReference< vtr_RigidPlanarFilter >( false );
        ( planarL ? static_cast< const vtr_Filter& >( flatL ) : rigidL ).process( 1, 0, sameL, sameL );
        Pose expectedL = poseL;
        if( !planarL ) expectedL.scale = float( std::pow( 1.5, 0.999 ) );
        EXPECT_LT( worstDistance( sameL, posed( refL, expectedL, planarL ) ), 1e-2 ) << planarL;
    }
    // The input's z does not reach the output.
    egp_SpatialGraph liftedL = posed( refL, { 0, 0, 0.3f, 1.5f, 10, 10 }, true );
    for( int32 iL = 0; iL < liftedL.nodeCount(); ++iL ) liftedL.position( iL ).zE = 1000;
    egp_SpatialGraph outL;
    // This is the planar filter from above again; the loop's flag of the same name has gone out of
    // scope. Its output depth must be 1.5 times the centred reference's depth, not 1000.
    planarL.process( 1, 7, liftedL, outL );
    EXPECT_LT( worstDistance( outL, posed( refL, { 0, 0, 0.3f, 1.5f, 10, 10 }, true ) ), 1e-3 );
}

TEST_F( FilterTest, KalmanFiltersReduceTheErrorOfANoisyPath )
{
    // A constant-velocity path, node positions with seeded noise: the
    // filtered graphs lie nearer the true ones than the measured ones do.
    const egp_SpatialGraph refL = reference( false );
    for( const bool planarL : { false, true } )
    {
        SCOPED_TRACE( planarL ? "planar" : "3D" );
        vtr_RigidFilter rigidL = withReference< vtr_RigidFilter >( false );
        vtr_RigidPlanarFilter flatL = withReference< vtr_RigidPlanarFilter >( false );
        // The settings follow the units of the parameters. Positions are in image units, the scale
        // is a logarithm and so varies far less, and angles are in degrees for the 3D filter but
        // radians for the planar one.
        const vtr_KalmanScalarFilter positionL = kalman( 0.5f, 0.001f );
        const vtr_KalmanScalarFilter scaleL = kalman( 1e-4f, 1e-7f );
        const vtr_KalmanScalarFilter angleL = kalman( planarL ? 1e-4f : 0.5f, planarL ? 1e-7f : 0.001f );
        // Indices 0 and 1 are x and y in both filters. The parameters after them are set by name,
        // because the 3D filter has two more angles.
        for( int32 iL = 0; iL < 2; ++iL )
        {
            rigidL.filterE[ iL ] = positionL;
            flatL.filterE[ iL ] = positionL;
        }
        rigidL.filterE[ vtr_RigidFilter::SCALE ] = scaleL;
        flatL.filterE[ vtr_RigidPlanarFilter::SCALE ] = scaleL;
        for( int32 iL : { vtr_RigidFilter::ROLL, vtr_RigidFilter::PAN, vtr_RigidFilter::TILT } ) rigidL.filterE[ iL ] = angleL;
        flatL.filterE[ vtr_RigidPlanarFilter::ROLL ] = angleL;
        // The cast gives both branches the type of the common base, so the result refers to one of
        // the two filters and copies neither. process is const, yet it still advances the filter's
        // state.
        const vtr_Filter& filterL = planarL ? static_cast< const vtr_Filter& >( flatL ) : rigidL;

        // Created anew for each filter, so both meet the same noise sequence.
        Noise noiseL;
        double rawL = 0, filteredL = 0;
        for( int32 tL = 0; tL < 60; ++tL )
        {
            // All parameters that vary do so linearly in time. Over the 60 frames roll runs from
            // 10 to 39.5 degrees, x from 100 to 218 and scale from 1.2 to 1.436.
            const float rollL = 10 + 0.5f * tL;
            const Pose poseL{ planarL ? 0 : 4.0f, planarL ? 0 : 10 - 0.2f * tL,
                              planarL ? rollL * float( M_PI / 180 ) : rollL, 1.2f + 0.004f * tL, 100 + 2.0f * tL,
                              80 + 1.0f * tL };
            const egp_SpatialGraph trueL = posed( refL, poseL, planarL );
            egp_SpatialGraph noisyL( trueL );
            for( int32 nL = 0; nL < noisyL.nodeCount(); ++nL )
            {
                // Depth gets no noise. Drawing x and y in separate statements fixes the order in
                // which the numbers are used.
                noisyL.position( nL ).xE += noiseL.next( 4 );
                noisyL.position( nL ).yE += noiseL.next( 4 );
            }
            egp_SpatialGraph outL;
            filterL.process( 1, tL, noisyL, outL );
            if( tL < 10 ) continue; // the filters settle
            rawL += meanDistance( noisyL, trueL );
            filteredL += meanDistance( outL, trueL );
        }
        // Frames 10 to 59 are summed, hence the division by 50 in the failure text. The filtered
        // error has to be less than half the measured one.
        EXPECT_LT( filteredL, 0.5 * rawL ) << "raw " << rawL / 50 << ", filtered " << filteredL / 50;
    }
}

TEST_F( FilterTest, ScalarFiltersAreResetUpdatedAndPredictedInOrder )
{
    // The log is shared by all recording filters, so it has to be cleared before each sequence
    // that is checked.
    std::vector< Entry >& logL = vyp_RecordingScalarFilter::log();
    const egp_SpatialGraph refL = reference( false );
    const egp_SpatialGraph inL = posed( refL, { 5, 10, 15, 1.25f, 40, 30 }, false );
    egp_SpatialGraph outL;

    // The weight: smoothness / confidence, or the smoothness for a
    // confidence of 0 or below.
    const struct
    {
        float smoothness, confidence, weight;
    } weightsL[] = { { 1, 2, 0.5f }, { 1, 0, 1 }, { 3, -1, 3 }, { 0.5f, 0.25f, 2 } };
    for( const auto& caseL : weightsL )
    {
        // A new filter starts with a reset pending, so its first frame logs six resets followed by
        // six updates.
        vtr_RigidFilter filterL = recording< vtr_RigidFilter, 6 >( caseL.smoothness );
        logL.clear();
        filterL.process( caseL.confidence, 4.5, inL, outL );
        // Reset, then update, in the order x, y, scale, tilt, pan, roll (the
        // stored order is x, y, scale, roll, pan, tilt).
        EXPECT_EQ( calls( logL ), ( std::vector< std::string >{ "reset 0", "reset 1", "reset 2", "reset 5", "reset 4",
                                                                 "reset 3", "weighted update 0", "weighted update 1",
                                                                 "weighted update 2", "weighted update 5",
                                                                 "weighted update 4", "weighted update 3" } ) );
        for( size_t iL = 6; iL < logL.size(); ++iL )
        {
            EXPECT_EQ( logL[ iL ].weight, caseL.weight );
            EXPECT_EQ( logL[ iL ].time, 4.5 );
        }
        // Entries 6 to 11 are the updates in call order: x, y, scale, tilt, pan, roll. Scale
        // arrives as a logarithm, here 0.999 times ln 1.25, about 0.2229.
        EXPECT_NEAR( logL[ 6 ].value, 40, 1e-3 );
        EXPECT_NEAR( logL[ 8 ].value, std::log( std::pow( 1.25 * 1.25 * 1.25, 0.333 ) ), 1e-5 );
        EXPECT_NEAR( logL[ 9 ].value, 5, 5e-3 );  // tilt
        EXPECT_NEAR( logL[ 11 ].value, 15, 5e-3 ); // roll
    }
    vtr_RigidPlanarFilter planarL = recording< vtr_RigidPlanarFilter, 4 >( 2 );
    logL.clear();
    planarL.process( 4, 1, inL, outL );
    EXPECT_EQ( calls( logL ),
               ( std::vector< std::string >{ "reset 0", "reset 1", "reset 2", "reset 3", "weighted update 0",
                                             "weighted update 1", "weighted update 2", "weighted update 3" } ) );
    // Smoothness 2 divided by confidence 4.
    EXPECT_EQ( logL.back().weight, 0.5f );

    // Later frames update only; a reset (or a new smoothness) makes the next
    // frame reset again; predict never clears it and answers 0 meanwhile.
    vtr_RigidFilter filterL = recording< vtr_RigidFilter, 6 >();
    filterL.process( 0.5f, 1, inL, outL );
    logL.clear();
    filterL.process( 0.5f, 2, inL, outL );
    EXPECT_EQ( logL.size(), 6u );
    EXPECT_EQ( logL.front().call, "weighted update" );
    logL.clear();
    // The answer is the confidence of the last processed frame, and each scalar filter is asked
    // once for the requested time.
    EXPECT_EQ( filterL.predict( 3, outL ), 0.5f );
    EXPECT_EQ( logL.size(), 6u );
    for( const Entry& entryL : logL )
    {
        EXPECT_EQ( entryL.call, "predict" );
        EXPECT_EQ( entryL.time, 3.0 );
    }
    EXPECT_LT( worstDistance( outL, inL ), 0.1 );
    for( const bool bySmoothnessL : { false, true } )
    {
        if( bySmoothnessL )
            filterL.smoothness( 0.25f );
        else
            filterL.reset();
        EXPECT_TRUE( filterL.resetPending() );
        logL.clear();
        egp_SpatialGraph predictedL;
        // While a reset is pending the scalar filters are not asked at all, as their state belongs
        // to the track before it. The centred reference at scale 1 is drawn instead.
        EXPECT_EQ( filterL.predict( 3, predictedL ), 0.0f );
        EXPECT_TRUE( logL.empty() );
        EXPECT_LT( worstDistance( predictedL, posed( refL, { 0, 0, 0, 1, 0, 0 }, false ) ), 1e-5 );
        EXPECT_TRUE( filterL.resetPending() );
        filterL.process( 0.5f, 4, inL, outL );
        // Six resets and six updates again: the pending request survived the predict call and is
        // used up by this frame.
        EXPECT_EQ( logL.size(), 12u );
        EXPECT_EQ( logL.front().call, "reset" );
    }
    EXPECT_EQ( filterL.smoothnessE, 0.25f );

    // The filters' answers are the pose: x filtered 5 to the right moves the
    // output; parameters without a filter keep the measurement.
    vtr_RigidFilter shiftedL = withReference< vtr_RigidFilter >( false );
    // The second argument is added to what this filter answers, so a measured x of 40 becomes 45.
    // The other parameters have no filter, which is why the log below holds two entries.
    shiftedL.filterE[ vtr_RigidFilter::X ] = vyp_RecordingScalarFilter( 0, 5 );
    logL.clear();
    shiftedL.process( 1, 1, inL, outL );
    EXPECT_EQ( calls( logL ), ( std::vector< std::string >{ "reset 0", "weighted update 0" } ) );
    egp_SpatialGraph movedL( inL );
    movedL.translate( ets_Float3DVec( 5, 0, 0 ) );
    EXPECT_LT( worstDistance( outL, movedL, true ), 2e-2 );
}

TEST_F( FilterTest, PredictBeforeAnyProcessGivesTheCentredReference )
{
    const egp_SpatialGraph centredL = posed( reference( false ), { 0, 0, 0, 1, 0, 0 }, false );
    // A graph with one foreign node goes in, so the output must be replaced as a whole; a leftover
    // node would show as a wrong count or position.
    egp_SpatialGraph outL = graphOf( { { 9, 1, 1, 1 } } );
    EXPECT_EQ( withReference< vtr_RigidFilter >( false ).predict( 5, outL ), 0.0f );
    EXPECT_LT( worstDistance( outL, centredL ), 1e-5 );
    outL = graphOf( { { 9, 1, 1, 1 } } );
    EXPECT_EQ( withReference< vtr_RigidPlanarFilter >( false ).predict( 5, outL ), 0.0f );
    EXPECT_LT( worstDistance( outL, centredL ), 1e-5 );
}

TEST_F( FilterTest, AFitWithoutAPoseResetsAndPassesTheInputOn )
{
    // Common nodes at one point (determinant 0: log scale -inf), a position
    // that is not finite, too few nodes in common for a 2D scale: no scalar
    // filter sees a value, a reset is requested, the input is the output.
    std::vector< Entry >& logL = vyp_RecordingScalarFilter::log();
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    const egp_SpatialGraph inL = posed( reference( false ), { 5, 10, 15, 1.25f, 40, 30 }, false );
    const egp_SpatialGraph flatInL = posed( reference( false ), { 0, 0, 0.25f, 1.25f, 40, 30 }, true );
    egp_SpatialGraph nanGraphL( inL ), infGraphL( inL );
    // A single bad coordinate in one node is enough to leave the whole fit without a usable pose.
    nanGraphL.position( 2 ).xE = nanL;
    infGraphL.position( 4 ).yE = infL;
    const struct
    {
        const char* what;
        egp_SpatialGraph graph;
    } casesL[] = {
        { "common nodes at one point", graphOf( { { 0, 3, 3, 0 }, { 2, 3, 3, 0 }, { 4, 3, 3, 0 } } ) },
        { "a NaN position", nanGraphL },
        { "an infinite position", infGraphL },
    };
    for( const auto& caseL : casesL )
        for( const bool planarL : { false, true } )
        {
            SCOPED_TRACE( std::string( caseL.what ) + ( planarL ? ", planar" : ", 3D" ) );
            vtr_RigidFilter rigidL = recording< vtr_RigidFilter, 6 >();
            vtr_RigidPlanarFilter flatL = recording< vtr_RigidPlanarFilter, 4 >();
            const vtr_Filter& filterL = planarL ? static_cast< const vtr_Filter& >( flatL ) : rigidL;
            egp_SpatialGraph outL;
            // A normal frame first clears the reset request that a new filter starts with. Without
            // it the later check for a pending reset would hold even if the bad frame had
            // requested nothing.
            filterL.process( 1, 1, inL, outL );
            logL.clear();
            // The confidence is still returned for a frame without a pose, so the return value
            // does not tell the caller that the fit failed.
            EXPECT_EQ( filterL.process( 0.75f, 2, caseL.graph, outL ), 0.75f );
            EXPECT_TRUE( logL.empty() );
            EXPECT_TRUE( egp_RawGraph::equalStructure( outL, caseL.graph ) );
            // Node 0 is finite in all three cases. Comparing the node that holds NaN would fail
            // even for an exact copy, since NaN equals nothing.
            EXPECT_EQ( outL.position( 0 ).xE, caseL.graph.position( 0 ).xE );
            EXPECT_TRUE( planarL ? flatL.resetPending() : rigidL.resetPending() );
            egp_SpatialGraph sameL( caseL.graph );
            // With one graph as input and output, passing the input on must not empty it.
            filterL.process( 0.75f, 2, sameL, sameL );
            EXPECT_EQ( sameL.nodeCount(), caseL.graph.nodeCount() );
            // The next frame with a pose starts over.
            const egp_SpatialGraph& nextL = planarL ? flatInL : inL;
            filterL.process( 1, 3, nextL, outL );
            EXPECT_EQ( logL.front().call, "reset" );
            EXPECT_LT( worstDistance( outL, nextL, true ), 1e-2 );
        }

    // With Kalman filters the state stays finite through it all.
    vtr_RigidFilter kalmanL = withReference< vtr_RigidFilter >( false );
    for( ebs_ObjectRef& refL : kalmanL.filterE ) refL = kalman( 0.5f, 0.01f );
    egp_SpatialGraph outL;
    // Even times give the good graph, odd ones a bad graph: times 1, 3, 5 and 7 pick cases 0, 1, 2
    // and 0. The last frame is a bad one, so the check reads the state just after a failed fit.
    for( int32 tL = 0; tL < 8; ++tL ) kalmanL.process( 1, tL, tL % 2 == 0 ? inL : casesL[ tL / 2 % 3 ].graph, outL );
    for( const ebs_ObjectRef& refL : kalmanL.filterE )
        EXPECT_TRUE( std::isfinite( ebs_cast< vtr_KalmanScalarFilter >( refL.objectPtr() )->value() ) );
}

TEST_F( FilterTest, MirroredFitsGiveFinitePoses )
{
    // A flat reference onto its mirror image: the 3D fit turns the plane
    // over (a rotation), so the mirror image is redrawn exactly.
    std::vector< Entry >& logL = vyp_RecordingScalarFilter::log();
    for( const bool flatL : { true, false } )
    {
        SCOPED_TRACE( flatL ? "flat reference" : "deep reference" );
        const egp_SpatialGraph refL = reference( flatL );
        egp_SpatialGraph mirroredL = posed( refL, { 0, 0, 0, 1.5f, 50, 60 }, false );
        // Reflects x about 50, which is also the x of the graph's centre, so the centre stays in
        // place and only the handedness changes.
        for( int32 iL = 0; iL < mirroredL.nodeCount(); ++iL )
            mirroredL.position( iL ).xE = 100 - mirroredL.position( iL ).xE;
        vtr_RigidFilter filterL = recording< vtr_RigidFilter, 6 >();
        // Replaces the deep reference that the helper has set, as this loop also needs the flat
        // one.
        filterL.refGraphE = refL;
        egp_SpatialGraph outL;
        logL.clear();
        filterL.process( 1, 1, mirroredL, outL );
        ASSERT_EQ( logL.size(), 12u );
        for( const Entry& entryL : logL ) EXPECT_TRUE( std::isfinite( entryL.value ) ) << entryL.tag;
        EXPECT_FALSE( filterL.resetPending() );
        // The scale from |det|; a deep reference's reflection turns into the
        // turn of the matrix with its third column negated: the same xy.
        EXPECT_NEAR( filterL.pose( vtr_RigidFilter::SCALE ), 0.999 * std::log( 1.5 ), 1e-4 );
        // Half a turn may be reported as 180 or -180 degrees, so the sign is dropped.
        EXPECT_NEAR( std::fabs( filterL.pose( vtr_RigidFilter::PAN ) ), 180, 1e-2 );
        // Depth is left out because a rotation cannot match both the mirrored outline and the
        // unmirrored depth of the deep reference.
        EXPECT_LT( worstDistance( outL, mirroredL, true ), 0.05 );
    }
}

TEST_F( FilterTest, StoredFormsAssignmentAndErrors )
{
    vtr_RigidFilter filterL;
    const std::string textL =
        "vtr_RigidFilter 1.01\nref graph =    ebs_ObjectRef to NULL \nx filter =     ebs_ObjectRef to NULL \n"
        "y filter =     ebs_ObjectRef to NULL \nscale filter = ebs_ObjectRef to NULL \nroll filter =  ebs_ObjectRef to "
        "NULL \npan filter =   ebs_ObjectRef to NULL \ntilt filter =  ebs_ObjectRef to NULL \nsmoothness = 1\n";
    EXPECT_EQ( writeToString( filterL, esm_IO_ASCII ), textL );
    vtr_RigidPlanarFilter planarL;
    const std::string planarTextL =
        "vtr_RigidPlanarFilter 1.00\nref graph =    ebs_ObjectRef to NULL \nx filter =     ebs_ObjectRef to NULL \n"
        "y filter =     ebs_ObjectRef to NULL \nscale filter = ebs_ObjectRef to NULL \nroll filter =  ebs_ObjectRef to "
        "NULL \nsmoothness = 1\n";
    EXPECT_EQ( writeToString( planarL, esm_IO_ASCII ), planarTextL );

    // A configured filter: a reference graph and two Kalman filters.
    filterL.refGraphE = reference( false );
    filterL.filterE[ vtr_RigidFilter::SCALE ] = kalman( 0.5f, 0.25f );
    filterL.filterE[ vtr_RigidFilter::TILT ] = kalman( 2, 1 );
    filterL.smoothnessE = 0.5f;
    const std::string binaryL = writeToString( filterL, esm_IO_BINARY );
    // The first ten bytes are the six-byte object header and the version as a 32-bit number, 101
    // for 1.01. The forms below are cut at this boundary.
    EXPECT_EQ( binaryL.substr( 0, 10 ), header( 0x429006 ) + le( int32( 101 ) ) );
    EXPECT_EQ( binaryL.substr( binaryL.size() - 4 ), le( 0.5f ) );
    const std::string writtenL = writeToString( filterL, esm_IO_ASCII );
    EXPECT_NE( writtenL.find( "\ntilt filter =  ebs_ObjectRef" ), std::string::npos );
    // Binary data of version 1.00 carries the version record twice; text
    // data once.
    const std::string v100L = header( 0x429006 ) + le( int32( 100 ) ) + le( int32( 100 ) ) + binaryL.substr( 10 );
    std::string v100TextL = writtenL;
    // The first "1.01" in the text is the version after the filter's own class name, so versions
    // of the nested objects stay untouched.
    v100TextL.replace( v100TextL.find( "1.01" ), 4, "1.00" );
    const struct
    {
        std::string bytes;
        esm_IOType mode;
    } formsL[] = { { binaryL, esm_IO_BINARY }, { writtenL, esm_IO_ASCII }, { v100L, esm_IO_BINARY }, { v100TextL, esm_IO_ASCII } };
    for( const auto& formL : formsL )
    {
        vtr_RigidFilter backL;
        readInto( backL, formL.bytes, formL.mode );
        // Whatever form was read, writing gives the current binary form, so data of version 1.00
        // comes out as 1.01.
        EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), binaryL );
    }
    // Unpadded labels read as well; a newer version does not.
    vtr_RigidPlanarFilter readL;
    readInto( readL,
              "vtr_RigidPlanarFilter 1.00 ref graph = NULL x filter = NULL y filter = NULL scale filter = NULL "
              "roll filter = vtr_KalmanScalarFilter 1.00 p init = ( 1, 1, 0 ) q = ( 0, 0, 0 ) r = 1 smoothness = 0.5",
              esm_IO_ASCII );
    EXPECT_EQ( readL.smoothnessE, 0.5f );
    EXPECT_NE( readL.filterE[ vtr_RigidPlanarFilter::ROLL ].objectPtr(), nullptr );
    // The class name and its space take 22 characters and "1.00\n" the next five, so joining at 22
    // and 27 changes the version alone.
    EXPECT_NE( errorText( [ & ] { readInto( readL, planarTextL.substr( 0, 22 ) + "1.01\n" + planarTextL.substr( 27 ), esm_IO_ASCII ); } )
                   .find( "newer" ),
               std::string::npos );
    // The rejected text holds a smoothness of 1. The 0.5 from the earlier read shows that the
    // version is checked before the object is changed.
    EXPECT_EQ( readL.smoothnessE, 0.5f );

    // The typed assignment (so a clone) copies the references as clones and
    // the smoothness, not the state.
    egp_SpatialGraph outL;
    // Gives the original a state (no pending reset, a last confidence, filter times), so that the
    // checks on the clone can show it was not carried over.
    filterL.process( 1, 1, posed( reference( false ), { 0, 0, 10, 1, 5, 5 }, false ), outL );
    EXPECT_FALSE( filterL.resetPending() );
    const ebs_ObjectPtr cloneL = filterL.clone();
    const vtr_RigidFilter& copyL = *ebs_cast< vtr_RigidFilter >( &*cloneL );
    EXPECT_EQ( writeToString( copyL, esm_IO_BINARY ), binaryL );
    EXPECT_TRUE( copyL.resetPending() );
    EXPECT_EQ( copyL.lastConfidence(), 0.0f );
    EXPECT_NE( copyL.filterE[ vtr_RigidFilter::SCALE ].objectPtr(), filterL.filterE[ vtr_RigidFilter::SCALE ].objectPtr() );
    EXPECT_EQ( ebs_cast< vtr_KalmanScalarFilter >( copyL.filterE[ vtr_RigidFilter::SCALE ].objectPtr() )->lastTime(), 0.0 );
    // Equality compares the configuration: the two differ in pending reset and last confidence and
    // still count as equal.
    EXPECT_TRUE( copyL == filterL );
    EXPECT_FALSE( copyL == planarL );
    // The cast selects the assignment through the base class, which checks the class at run time;
    // the typed assignment would not accept the other filter at compile time.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( filterL ) = planarL; } ),
               "ert_Error ebs_Object& vtr_RigidFilter::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vtr_RigidPlanarFilter&' into 'vtr_RigidFilter&'" );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( planarL ) = filterL; } ),
               "ert_Error ebs_Object& vtr_RigidPlanarFilter::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'vtr_RigidFilter&' into 'vtr_RigidPlanarFilter&'" );

    // Without a reference graph both operations raise; a reference or a
    // scalar filter of another class raises the reference's error.
    const egp_SpatialGraph inL = reference( false );
    const vtr_RigidFilter noGraphL;
    const vtr_RigidPlanarFilter noPlanarGraphL;
    const std::string processL = "( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA, "
                                 "egp_SpatialGraph& outGraphA ) const:\nreference graph missing";
    const std::string predictL = "( double timeA, egp_SpatialGraph& outGraphA ) const:\nreference graph missing";
    const struct
    {
        const vtr_Filter& filter;
        const char* name;
    } missingL[] = { { noGraphL, "vtr_RigidFilter" }, { noPlanarGraphL, "vtr_RigidPlanarFilter" } };
    for( const auto& caseL : missingL )
    {
        EXPECT_EQ( errorText( [ & ] { caseL.filter.process( 1, 0, inL, outL ); } ),
                   "ert_Error float " + std::string( caseL.name ) + "::process" + processL );
        EXPECT_EQ( errorText( [ & ] { caseL.filter.predict( 0, outL ); } ),
                   "ert_Error float " + std::string( caseL.name ) + "::predict" + predictL );
    }
    vtr_RigidFilter wrongL = withReference< vtr_RigidFilter >( false );
    // The assignment itself takes an object of any class. The mismatch shows when process casts
    // the reference to a scalar filter.
    wrongL.filterE[ vtr_RigidFilter::PAN ] = vtr_Range();
    EXPECT_NE( errorText( [ & ] { wrongL.process( 1, 0, inL, outL ); } ).find( "cannot cast 'vtr_Range&'" ),
               std::string::npos );
    wrongL.refGraphE = vtr_Range();
    EXPECT_NE( errorText( [ & ] { wrongL.predict( 0, outL ); } ).find( "cannot cast 'vtr_Range&'" ), std::string::npos );
}

TEST_F( FilterTest, APlanarFilterOnTheFramesAllocatesNothingOnceWarm )
{
    vtr_RigidPlanarFilter filterL = withReference< vtr_RigidPlanarFilter >( false );
    for( ebs_ObjectRef& refL : filterL.filterE ) refL = kalman( 0.5f, 0.01f );
    const egp_SpatialGraph inL = posed( reference( false ), { 0, 0, 0.2f, 1.1f, 30, 40 }, true );
    egp_SpatialGraph outL;
    // One process and one predict fill the output graph and whatever the filter keeps between
    // calls. Both are needed before the count is taken, as the loop calls both.
    filterL.process( 1, 0, inL, outL );
    filterL.predict( 0.5, outL );
    const int64 beforeL = ert_blockAllocations();
    for( int32 tL = 1; tL < 20; ++tL )
    {
        // Reusing the same output graph is part of the condition, since a new one would need
        // storage for its nodes. Times rise throughout: 1, 1.5, 2 and so on.
        filterL.process( 1, tL, inL, outL );
        filterL.predict( tL + 0.5, outL );
    }
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}
