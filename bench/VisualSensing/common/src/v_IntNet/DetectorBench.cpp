// The two users of a network on a face graph, each on a 640 x 480 frame
// beside OpenCV doing the same sample and the same network: cv::warpAffine
// (INTER_LINEAR) of the 38 x 38 sample through the same map, then a
// cv::dnn net of the same layers (the floats of the 8-bit weights). Both
// nets start with two convolutions (8 kernels of 4 x 4, then kernels of
// 4 x 4 x 8: patches of 16 and 128 values, which the 8-bit sums take on
// their vector path):
// - BM_Int8NetDetector, the landmark detector, beside BM_CvWarpDnn: five
//   kernels give five 32 x 32 heat maps through a tanh. What the detector
//   adds beyond the peer: the pose and the fit of the reference, the five
//   heat-map fits and the placement of the nodes in the frame.
// - BM_NetRevisor, the tracer revisor with a net tracer as its main tracer,
//   beside BM_CvWarpDnnFull: four kernels, a fully connected layer of 4
//   outputs and a tanh (the tracer reads the activity). What the revisor
//   adds: the turn and the fit of the reference, the tracer's reading and
//   the placement of the graph back into the frame.
// The face's eyes lie 48 frame pixels apart (3 frame pixels per sample
// pixel, so both warps pre-shrink once) and it is turned by 20 degrees.
// Single thread; everything allocated before the timed loops.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../v_LocalFeature/BenchFrame.h"
#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "SamplePeer.h"
#include "Tensor/Alt.h"
#include "GraphPoints/GraphFit.h"
#include "v_Detector/Pose.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Int8NetDetector.h"
#include "v_IntNet/NetStack.h"
#include "v_IntNet/NetTracer.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"
#include "v_IntNet/PoolNormFullLayer.h"
#include "v_LocalFeature/TracerRevisor.h"

namespace
{

constexpr int32 sampleSide = 38;
constexpr int32 kernelSide = 4;
constexpr int32 mapSide = 32;
constexpr int32 nodes = 5;

// countA weight images of wA x hA random values in [-rangeA, rangeA].
void randomWeights( vin_ImageArr& arrA, int32 countA, int32 wA, int32 hA, float rangeA, uint32 seedA )
{
    std::mt19937 randomL( seedA );
    std::uniform_real_distribution< float > valueL( -rangeA, rangeA );
    arrA.size( countA );
    for( vin_Image& imageL : arrA )
    {
        imageL.size( wA, hA );
        for( float& wL : imageL ) wL = valueL( randomL );
    }
}

// A float convolution of random kernels in [-0.2, 0.2] (so that the heat
// maps are not saturated) over sideA x sideA positions of bundleA values.
vin_BundledConvLayer convOf( int32 sideA, int32 bundleA, int32 outputsA, uint32 seedA )
{
    vin_BundledConvLayer convL;
    convL.fBundleE = bundleA;
    convL.rBundleE = outputsA;
    convL.kernelSizeE = vin_ImageSize( kernelSide, kernelSide );
    convL.fAreaE = vin_ImageSize( sideA * bundleA, sideA );
    const int32 rSideL = sideA - kernelSide + 1;
    convL.rSizeE = vin_ImageSize( rSideL, rSideL );
    convL.rAreaE = vin_ImageSize( rSideL * outputsA, rSideL );
    randomWeights( convL.weightImageArrE, outputsA, bundleA * kernelSide, kernelSide, 0.2f, seedA );
    return convL;
}

// The 8-bit network: the float stack of both convolutions and a tanh,
// converted.
vin_Int8NetStack landmarkNet()
{
    vin_NetStack stackL;
    stackL.layerArrE.size( 3 );
    stackL.layerArrE.set( 0, convOf( sampleSide, 1, 8, 11 ) );
    stackL.layerArrE.set( 1, convOf( sampleSide - kernelSide + 1, 8, nodes, 12 ) );
    vin_TanhLayer tanhL;
    tanhL.rAreaE = vin_ImageSize( mapSide * nodes, mapSide );
    stackL.layerArrE.set( 2, tanhL );
    return *ebs_cast< vin_Int8NetStack >( stackL.convertToInt8().objectPtr() );
}

// The floats of 8-bit weights, image after image.
std::vector< float > floatsOf( const vin_Int8ImageArr& arrA )
{
    std::vector< float > valuesL;
    for( const vin_Int8Image& imageL : arrA )
    {
        const float factorL = float( vin_pow2( imageL.expE ) );
        for( int32 iL = 0; iL < imageL.size(); ++iL ) valuesL.push_back( float( imageL.data()[ iL ] ) * factorL );
    }
    return valuesL;
}

// The peer's kernels: the floats of the 8-bit kernels.
OpenCVSamplePeer::Conv peerConv( const vin_Int8NetStack& stackA, int32 layerA )
{
    const vin_BundledConvInt8Layer& convL =
        *ebs_cast< vin_BundledConvInt8Layer >( stackA.layerArrE[ layerA ].objectPtr() );
    return OpenCVSamplePeer::Conv{ convL.rBundleE, convL.kernelSizeE.wE, convL.kernelSizeE.hE,
                                   floatsOf( convL.weightImageArrE ) };
}

// The frame-to-sample map as OpenCV takes it.
struct CvMap
{
    explicit CvMap( const ets_Float2DAlt& altA )
        : values{ altA.matE.xxE, altA.matE.xyE, altA.vecE.xE, altA.matE.yxE, altA.matE.yyE, altA.vecE.yE }
    {
    }
    double values[ 6 ];
};

// Eyes, nose and mouth corners; the eyes 16 sample pixels apart. Graphs
// create their nodes by class id: the network library's init registers the
// graph library too.
egp_SpatialGraph referenceGraph()
{
    vin_init();
    const float nodesL[ nodes ][ 3 ] = { { -8, -6, 0 }, { 8, -6, 0 }, { 0, 2, 5 }, { -6, 10, 1 }, { 6, 10, 1 } };
    egp_SpatialGraph graphL;
    for( int32 iL = 0; iL < nodes; ++iL )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = iL;
        nodeL.positionE = ets_Float3DVec( nodesL[ iL ][ 0 ], nodesL[ iL ][ 1 ], nodesL[ iL ][ 2 ] );
    }
    return graphL;
}

// The face in the frame: the reference at 3 frame pixels per sample pixel,
// turned by 20 degrees, in the frame's middle, with a tilt and a pan.
egp_SpatialGraph faceGraph()
{
    ets_Float3DAlt placeL;
    const float cL = 3 * std::cos( 20.0f * 3.14159265f / 180 ), sL = 3 * std::sin( 20.0f * 3.14159265f / 180 );
    placeL.matE = ets_Float3DMat( cL, -sL, 0, sL, cL, 0, 0, 0, 3 );
    placeL.vecE = ets_Float3DVec( 320.5f, 241.25f, 0 );
    egp_SpatialGraph graphL;
    graphL.transform( placeL, referenceGraph() );
    graphL.principalMatE = vde_poseMat( ets_Float3DVec( 5, -10, 20 ), vde_EULER_ROLL_TILT_PAN );
    return graphL;
}

struct DetectorSetup
{
    DetectorSetup()
    {
        detector.refGraphE = referenceGraph();
        detector.refDistanceE.set( 0, 1, 16.0f );
        detector.netE = landmarkNet();
        detector.altArrE.size( nodes );
        for( int32 iL = 0; iL < nodes; ++iL )
        {
            detector.idArrE.append( iL );
            // Sample to heat map: two valid 4 x 4 convolutions take off 3.
            detector.altArrE.set( iL, ets_Float2DAlt( ets_Float2DVec( -3, -3 ), ets_Float2DMat( 1, 0, 0, 1 ) ) );
        }
        for( int32 iL = 0; iL < nodes; ++iL ) detection.idArrE.append( iL );
        detection.detArrE.size( nodes );
    }

    vin_Int8NetDetector detector;
    egp_SpatialGraph face = faceGraph();
    vtp_Detection detection;
};

DetectorSetup& setup()
{
    static DetectorSetup setupS;
    return setupS;
}

// One frame's detection: the rows emptied (they keep their blocks), then
// the nodes placed.
float detect( DetectorSetup& setupA )
{
    for( int32 iL = 0; iL < nodes; ++iL ) setupA.detection.detArrE[ iL ].size( 0 );
    return setupA.detector.process( benchFrame(), setupA.face, setupA.detection );
}

void BM_Int8NetDetector( benchmark::State& stateA )
{
    DetectorSetup& setupL = setup();
    float totalL = detect( setupL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        totalL = detect( setupL );
        benchmark::DoNotOptimize( totalL );
        benchmark::DoNotOptimize( setupL.detection.detArrE[ 0 ].data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "total" ] = totalL;
    stateA.counters[ "elements" ] = double( mapSide * mapSide * nodes );
}
BENCHMARK( BM_Int8NetDetector );

// The detector's own map from frame to sample.
CvMap detectorMap()
{
    DetectorSetup& setupL = setup();
    const vin_Int8Net& netL = *ebs_cast< vin_Int8Net >( setupL.detector.netE.objectPtr() );
    eim_ByteImage sampleL;
    ege_Cluster2D clusterL;
    ets_Float2DMat identityL;
    identityL.setIdentity();
    return CvMap(
        setupL.detector.createSample( benchFrame(), setupL.face, netL.fArea(), identityL, sampleL, clusterL ) );
}

std::unique_ptr< OpenCVSamplePeer > detectorPeer()
{
    const vin_Int8NetStack& netL = *ebs_cast< vin_Int8NetStack >( setup().detector.netE.objectPtr() );
    return std::make_unique< OpenCVSamplePeer >( sampleSide, sampleSide,
                                                 std::vector{ peerConv( netL, 0 ), peerConv( netL, 1 ) } );
}

void runPeer( OpenCVSamplePeer& peerA, const CvMap& mapA )
{
    peerA.run( benchFrame().data(), benchFrame().width(), benchFrame().height(), mapA.values );
    benchmark::DoNotOptimize( peerA.output( 0, 0, 0 ) );
}

// The same sample and the same network.
void BM_CvWarpDnn( benchmark::State& stateA )
{
    const CvMap mapL = detectorMap();
    const std::unique_ptr< OpenCVSamplePeer > peerL = detectorPeer();
    for( auto _ : stateA ) runPeer( *peerL, mapL );
    stateA.counters[ "elements" ] = double( mapSide * mapSide * nodes );
}
BENCHMARK( BM_CvWarpDnn );

// ---------------------------------------------------------------- the tracer revisor

// The net tracer's 8-bit network: two convolutions, a fully connected layer
// of 4 outputs and a tanh, converted from floats.
vin_Int8NetStack tracerNet()
{
    vin_NetStack stackL;
    stackL.layerArrE.size( 4 );
    stackL.layerArrE.set( 0, convOf( sampleSide, 1, 8, 21 ) );
    stackL.layerArrE.set( 1, convOf( sampleSide - kernelSide + 1, 8, 4, 22 ) );
    vin_FullLayer fullL;
    fullL.fAreaE = vin_ImageSize( mapSide * 4, mapSide );
    fullL.rAreaE = vin_ImageSize( 4, 1 );
    randomWeights( fullL.weightImageArrE, 4, mapSide * 4, mapSide, 0.02f, 23 );
    stackL.layerArrE.set( 2, fullL );
    vin_TanhLayer tanhL;
    tanhL.rAreaE = vin_ImageSize( 4, 1 );
    stackL.layerArrE.set( 3, tanhL );
    return *ebs_cast< vin_Int8NetStack >( stackL.convertToInt8().objectPtr() );
}

struct RevisorSetup
{
    RevisorSetup()
    {
        vin_NetTracer tracerL;
        tracerL.netE = tracerNet();
        tracerL.refGraph( referenceGraph() );
        // Output 0 is the activity; every face is taken.
        tracerL.actIndexE = 0;
        tracerL.rejThrE = -10.0f;
        // The copy resolves the network in use, as reading does.
        revisor.mainTracerRefE = vin_NetTracer( tracerL );
    }

    const vin_NetTracer& tracer() const { return *ebs_cast< vin_NetTracer >( revisor.mainTracerRefE.objectPtr() ); }

    vlf_TracerRevisor revisor;
    egp_SpatialGraph face = faceGraph();
};

RevisorSetup& revisorSetup()
{
    static RevisorSetup setupS;
    return setupS;
}

void BM_NetRevisor( benchmark::State& stateA )
{
    RevisorSetup& setupL = revisorSetup();
    egp_SpatialGraph outL;
    float resultL = setupL.revisor.process( benchFrame(), setupL.face, outL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        resultL = setupL.revisor.process( benchFrame(), setupL.face, outL );
        benchmark::DoNotOptimize( resultL );
        benchmark::DoNotOptimize( outL.position( 0 ) );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "result" ] = resultL;
    stateA.counters[ "elements" ] = double( sampleSide * sampleSide );
}
BENCHMARK( BM_NetRevisor );

// The revisor's map from frame to sample: the rigid fit of the face graph
// onto the reference turned by its tilt and pan about its centre, moved to
// the sample's centre.
CvMap revisorMap()
{
    const egp_SpatialGraph& faceL = revisorSetup().face;
    const egp_SpatialGraph referenceL = referenceGraph();
    ets_Float3DVec poseL = vde_poseVec( faceL.principalMatE, vde_EULER_ROLL_TILT_PAN );
    poseL.zE = 0;
    egp_SpatialGraph turnedL = referenceL;
    turnedL.transformAround( vde_poseMat( poseL, vde_EULER_ROLL_TILT_PAN ), referenceL.center(), referenceL );
    ets_Float2DAlt altL = egp_commonNodeFit( faceL, turnedL, ets_RIGID );
    altL.vecE += ets_Float2DVec( sampleSide / 2, sampleSide / 2 );
    return CvMap( altL );
}

std::unique_ptr< OpenCVSamplePeer > revisorPeer()
{
    const vin_Int8NetStack& netL = *ebs_cast< vin_Int8NetStack >( revisorSetup().tracer().netE.objectPtr() );
    const vin_FullInt8Layer& fullL = *ebs_cast< vin_FullInt8Layer >( netL.layerArrE[ 2 ].objectPtr() );
    return std::make_unique< OpenCVSamplePeer >( sampleSide, sampleSide,
                                                 std::vector{ peerConv( netL, 0 ), peerConv( netL, 1 ) },
                                                 OpenCVSamplePeer::Full{ 4, floatsOf( fullL.weightImageArrE ) } );
}

void BM_CvWarpDnnFull( benchmark::State& stateA )
{
    const CvMap mapL = revisorMap();
    const std::unique_ptr< OpenCVSamplePeer > peerL = revisorPeer();
    for( auto _ : stateA ) runPeer( *peerL, mapL );
    stateA.counters[ "elements" ] = double( sampleSide * sampleSide );
}
BENCHMARK( BM_CvWarpDnnFull );

// Both pairs again in alternating bursts (see benchAlternatingRatio), so
// that ours and the peer see the same load of the shared machine; the
// ratios as counters.
void BM_AlternatingRatios( benchmark::State& stateA )
{
    DetectorSetup& detectorL = setup();
    RevisorSetup& revisorL = revisorSetup();
    const CvMap detectorMapL = detectorMap(), revisorMapL = revisorMap();
    const std::unique_ptr< OpenCVSamplePeer > detectorPeerL = detectorPeer(), revisorPeerL = revisorPeer();
    egp_SpatialGraph outL;
    const double detectorRatioL = benchAlternatingRatio(
        [ & ] { benchmark::DoNotOptimize( detect( detectorL ) ); },
        [ & ] { runPeer( *detectorPeerL, detectorMapL ); } );
    const double revisorRatioL = benchAlternatingRatio(
        [ & ] { benchmark::DoNotOptimize( revisorL.revisor.process( benchFrame(), revisorL.face, outL ) ); },
        [ & ] { runPeer( *revisorPeerL, revisorMapL ); } );
    for( auto _ : stateA ) benchmark::DoNotOptimize( outL.position( 0 ) );
    stateA.counters[ "detector" ] = detectorRatioL;
    stateA.counters[ "revisor" ] = revisorRatioL;
}
BENCHMARK( BM_AlternatingRatios )->Iterations( 1 )->Unit( benchmark::kMillisecond );

} // namespace

BENCH_RATIOS_MAIN( { "BM_Int8NetDetector", "BM_CvWarpDnn" }, { "BM_NetRevisor", "BM_CvWarpDnnFull" } )
