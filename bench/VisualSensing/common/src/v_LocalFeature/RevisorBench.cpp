// The tracer revisor on a 640 x 480 frame with a tracer that needs no
// network (it reads every pixel of the sample once and accepts), beside
// OpenCV's warpAffine (INTER_LINEAR) of the same 64 x 64 sample through the
// same map: what the revisor adds to cutting its sample (the fit, the turn
// of the reference, the placement back into the frame). The face spans 2 or
// 3 frame pixels per sample pixel (range 20 or 30, in tenths) and is turned
// by 20 degrees; at 3 the revisor's warp first halves the frame region (its
// pre-shrink beyond a step of 2), which OpenCV does not. Single thread;
// everything allocated before the timed loops.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "Basic/TmplPtr.h"
#include "BenchFrame.h"
#include "GraphPoints/GraphFit.h"
#include "Image/ByteImage.h"
#include "RevisorPeer.h"
#include "v_Detector/Pose.h"
#include "v_LocalFeature/Tracer.h"
#include "v_LocalFeature/TracerRevisor.h"
#include "v_Tracker/ClassRegistry.h"

namespace
{

constexpr int32 frameWidth = 640;
constexpr int32 frameHeight = 480;
constexpr int32 sampleSide = 64;

// Seven face nodes about the sample's centre: eyes, nose, mouth corners,
// chin and brow. Graphs create their nodes by class id: the tracking
// library's init registers the graph library too.
egp_SpatialGraph faceGraph()
{
    vtr_init();
    const float nodesL[][ 3 ] = { { -12, -8, 0 }, { 12, -8, 0 }, { 0, 2, 6 }, { -9, 12, 1 }, { 9, 12, 1 }, { 0, 22, -2 },
                                  { 0, -18, 2 } };
    egp_SpatialGraph graphL;
    for( int32 iL = 0; iL < 7; ++iL )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = iL;
        nodeL.positionE = ets_Float3DVec( nodesL[ iL ][ 0 ], nodesL[ iL ][ 1 ], nodesL[ iL ][ 2 ] );
    }
    return graphL;
}

// Reads every pixel of the sample once (the least a network does) and
// accepts at stage 1 with a confidence of 1.5 plus the mean over 1000.
class MeanTracer : public vlf_Tracer
{
public:
    void getRefGraph( egp_SpatialGraph& graphA ) const override { graphA = graphE; }
    vlf_PatchSize sampleSize() const override { return vlf_PatchSize( sampleSide, sampleSide ); }
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override
    {
        uint32 sumL = 0;
        for( int32 iL = 0; iL < imageA.size(); ++iL ) sumL += imageA.data()[ iL ];
        wayPointA.activityE = float( sumL ) / float( imageA.size() );
        wayPointA.stageE = 1;
        wayPointA.statusE = 0;
        wayPointA.confidenceE = 1.5f + wayPointA.activityE / 1000;
        return 0;
    }

    egp_SpatialGraph graphE = faceGraph();
};

// The tracked graph: the face graph at the scale, turned by 20 degrees, in
// the frame's middle.
egp_SpatialGraph trackedGraph( float scaleA )
{
    egp_SpatialGraph graphL = faceGraph();
    ets_Float3DAlt placeL;
    const float cL = scaleA * std::cos( 20.0f * 3.14159265f / 180 ), sL = scaleA * std::sin( 20.0f * 3.14159265f / 180 );
    placeL.matE = ets_Float3DMat( cL, -sL, 0, sL, cL, 0, 0, 0, scaleA );
    placeL.vecE = ets_Float3DVec( 320.5f, 241.25f, 0 );
    graphL.transform( placeL, faceGraph() );
    graphL.principalMatE = vde_poseMat( ets_Float3DVec( 5, -10, 20 ), vde_EULER_ROLL_TILT_PAN );
    return graphL;
}

void BM_TracerRevisor( benchmark::State& stateA )
{
    vlf_TracerRevisor revisorL;
    ert_holdNew< MeanTracer >( revisorL.mainTracerRefE.ptr() );
    const egp_SpatialGraph inL = trackedGraph( float( stateA.range( 0 ) ) / 10 );
    egp_SpatialGraph outL;
    float resultL = revisorL.process( benchFrame(), inL, outL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        resultL = revisorL.process( benchFrame(), inL, outL );
        benchmark::DoNotOptimize( resultL );
        benchmark::DoNotOptimize( outL.position( 0 ) );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "result" ] = resultL;
    stateA.counters[ "elements" ] = double( sampleSide * sampleSide );
}
BENCHMARK( BM_TracerRevisor )->Arg( 20 )->Arg( 30 );

// The revisor's map from frame to sample: the rigid fit of the tracked
// graph onto the reference turned by the tracked tilt and pan, moved to the
// sample's centre.
void BM_CvWarpAffine( benchmark::State& stateA )
{
    revisorPeerSingleThread();
    const egp_SpatialGraph inL = trackedGraph( float( stateA.range( 0 ) ) / 10 );
    egp_SpatialGraph turnedL = faceGraph();
    ets_Float3DVec poseL = vde_poseVec( inL.principalMatE, vde_EULER_ROLL_TILT_PAN );
    poseL.zE = 0;
    const egp_SpatialGraph referenceL = faceGraph();
    turnedL.transformAround( vde_poseMat( poseL, vde_EULER_ROLL_TILT_PAN ), referenceL.center(), referenceL );
    ets_Float2DAlt altL = egp_commonNodeFit( inL, turnedL, ets_RIGID );
    altL.vecE += ets_Float2DVec( sampleSide / 2, sampleSide / 2 );
    const double mapL[ 6 ] = { altL.matE.xxE, altL.matE.xyE, altL.vecE.xE, altL.matE.yxE, altL.matE.yyE, altL.vecE.yE };
    std::vector< uint8 > sampleL( size_t( sampleSide * sampleSide ) );
    for( auto _ : stateA )
    {
        revisorPeerWarp( benchFrame().data(), frameWidth, frameHeight, mapL, sampleL.data(), sampleSide, sampleSide );
        benchmark::DoNotOptimize( sampleL.data() );
    }
    stateA.counters[ "elements" ] = double( sampleSide * sampleSide );
}
BENCHMARK( BM_CvWarpAffine )->Arg( 20 )->Arg( 30 );

} // namespace

// One pair, spelled as a pair: a brace pair of two strings would also read
// as the vector's iterator range.
BENCH_RATIOS_MAIN( std::pair< std::string, std::string >( "BM_TracerRevisor", "BM_CvWarpAffine" ) )
