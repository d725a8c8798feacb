// The 8-bit landmark detector on a 640 x 480 frame beside OpenCV doing the
// same sample and the same network: cv::warpAffine (INTER_LINEAR) of the
// 40 x 40 sample through the detector's own map, then a cv::dnn net of the
// same two convolutions (8 kernels of 5 x 5, then 5 of 5 x 5 x 8, as the
// floats of the 8-bit kernels) and a tanh, giving five 32 x 32 heat maps.
// What the detector adds beyond the peer: the pose and the fit of the
// reference, the five heat-map fits and the placement of the nodes in the
// frame. The face's eyes lie 48 frame pixels apart (3 frame pixels per
// sample pixel, so the warp pre-shrinks once) and it is turned by 20
// degrees. Single thread; everything allocated before the timed loops.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../v_LocalFeature/BenchFrame.h"
#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "SamplePeer.h"
#include "Tensor/Alt.h"
#include "v_Detector/Pose.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Int8NetDetector.h"
#include "v_IntNet/NetStack.h"

namespace
{

constexpr int32 sampleSide = 40;
constexpr int32 mapSide = 32;
constexpr int32 nodes = 5;

// A float convolution of random kernels in [-0.2, 0.2] (so that the heat
// maps are not saturated) over sideA x sideA positions of bundleA values.
vin_BundledConvLayer convOf( int32 sideA, int32 bundleA, int32 outputsA, uint32 seedA )
{
    vin_BundledConvLayer convL;
    convL.fBundleE = bundleA;
    convL.rBundleE = outputsA;
    convL.kernelSizeE = vin_ImageSize( 5, 5 );
    convL.fAreaE = vin_ImageSize( sideA * bundleA, sideA );
    convL.rSizeE = vin_ImageSize( sideA - 4, sideA - 4 );
    convL.rAreaE = vin_ImageSize( ( sideA - 4 ) * outputsA, sideA - 4 );
    std::mt19937 randomL( seedA );
    std::uniform_real_distribution< float > valueL( -0.2f, 0.2f );
    convL.weightImageArrE.size( outputsA );
    for( vin_Image& imageL : convL.weightImageArrE )
    {
        imageL.size( bundleA * 5, 5 );
        for( float& wL : imageL ) wL = valueL( randomL );
    }
    return convL;
}

// The 8-bit network: the float stack of both convolutions and a tanh,
// converted.
vin_Int8NetStack landmarkNet()
{
    vin_NetStack stackL;
    stackL.layerArrE.size( 3 );
    stackL.layerArrE.set( 0, convOf( sampleSide, 1, 8, 11 ) );
    stackL.layerArrE.set( 1, convOf( sampleSide - 4, 8, nodes, 12 ) );
    vin_TanhLayer tanhL;
    tanhL.rAreaE = vin_ImageSize( mapSide * nodes, mapSide );
    stackL.layerArrE.set( 2, tanhL );
    return *ebs_cast< vin_Int8NetStack >( stackL.convertToInt8().objectPtr() );
}

// The peer's kernels: the floats of the 8-bit kernels.
OpenCVSamplePeer::Conv peerConv( const vin_Int8NetStack& stackA, int32 layerA )
{
    const vin_BundledConvInt8Layer& convL =
        *ebs_cast< vin_BundledConvInt8Layer >( stackA.layerArrE[ layerA ].objectPtr() );
    OpenCVSamplePeer::Conv peerL{ convL.rBundleE, convL.kernelSizeE.wE, convL.kernelSizeE.hE, {} };
    for( const vin_Int8Image& imageL : convL.weightImageArrE )
    {
        const float factorL = float( vin_pow2( imageL.expE ) );
        for( int32 iL = 0; iL < imageL.size(); ++iL ) peerL.kernels.push_back( float( imageL.data()[ iL ] ) * factorL );
    }
    return peerL;
}

// Eyes, nose and mouth corners; the eyes 16 sample pixels apart.
egp_SpatialGraph referenceGraph()
{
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

struct DetectorSetup
{
    DetectorSetup()
    {
        vin_init();
        detector.refGraphE = referenceGraph();
        detector.refDistanceE.set( 0, 1, 16.0f );
        detector.netE = landmarkNet();
        detector.altArrE.size( nodes );
        for( int32 iL = 0; iL < nodes; ++iL )
        {
            detector.idArrE.append( iL );
            // Sample to heat map: two valid 5 x 5 convolutions take off 4.
            detector.altArrE.set( iL, ets_Float2DAlt( ets_Float2DVec( -4, -4 ), ets_Float2DMat( 1, 0, 0, 1 ) ) );
        }
        ets_Float3DAlt placeL;
        const float cL = 3 * std::cos( 20.0f * 3.14159265f / 180 ), sL = 3 * std::sin( 20.0f * 3.14159265f / 180 );
        placeL.matE = ets_Float3DMat( cL, -sL, 0, sL, cL, 0, 0, 0, 3 );
        placeL.vecE = ets_Float3DVec( 320.5f, 241.25f, 0 );
        face.transform( placeL, referenceGraph() );
        face.principalMatE = vde_poseMat( ets_Float3DVec( 5, -10, 20 ), vde_EULER_ROLL_TILT_PAN );
        for( int32 iL = 0; iL < nodes; ++iL ) detection.idArrE.append( iL );
        detection.detArrE.size( nodes );
    }

    vin_Int8NetDetector detector;
    egp_SpatialGraph face;
    vtp_Detection detection;
};

DetectorSetup& setup()
{
    static DetectorSetup setupS;
    return setupS;
}

void BM_Int8NetDetector( benchmark::State& stateA )
{
    DetectorSetup& setupL = setup();
    float totalL = setupL.detector.process( benchFrame(), setupL.face, setupL.detection );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        totalL = setupL.detector.process( benchFrame(), setupL.face, setupL.detection );
        benchmark::DoNotOptimize( totalL );
        benchmark::DoNotOptimize( setupL.detection.detArrE[ 0 ].data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "total" ] = totalL;
    stateA.counters[ "elements" ] = double( mapSide * mapSide * nodes );
}
BENCHMARK( BM_Int8NetDetector );

// The same sample (the detector's own map from frame to sample) and the
// same network.
void BM_CvWarpDnn( benchmark::State& stateA )
{
    DetectorSetup& setupL = setup();
    const vin_Int8NetStack& netL = *ebs_cast< vin_Int8NetStack >( setupL.detector.netE.objectPtr() );
    eim_ByteImage sampleL;
    ege_Cluster2D clusterL;
    ets_Float2DMat identityL;
    identityL.setIdentity();
    const ets_Float2DAlt gL = setupL.detector.createSample( benchFrame(), setupL.face, netL.fArea(), identityL, sampleL,
                                                            clusterL );
    const double mapL[ 6 ] = { gL.matE.xxE, gL.matE.xyE, gL.vecE.xE, gL.matE.yxE, gL.matE.yyE, gL.vecE.yE };
    OpenCVSamplePeer peerL( sampleSide, sampleSide, { peerConv( netL, 0 ), peerConv( netL, 1 ) } );
    for( auto _ : stateA )
    {
        peerL.run( benchFrame().data(), benchFrame().width(), benchFrame().height(), mapL );
        benchmark::DoNotOptimize( peerL.output( 0, 0, 0 ) );
    }
    stateA.counters[ "elements" ] = double( mapSide * mapSide * nodes );
}
BENCHMARK( BM_CvWarpDnn );

} // namespace

// One pair, spelled as a pair: a brace pair of two strings would also read
// as the vector's iterator range.
BENCH_RATIOS_MAIN( std::pair< std::string, std::string >( "BM_Int8NetDetector", "BM_CvWarpDnn" ) )
