// The first face model (models/face/) on the main road, single thread, in
// one run:
// - BM_Evaluate/float and BM_Evaluate/int8: vin_NetTracer::evaluate of the
//   model's scan tracer (the window cut from the frame, the network, the
//   vector map and the way point's steps) on a held-out face patch, with
//   the float network and with its 8-bit conversion, beside
//   BM_DnnEvaluate/float and BM_DnnEvaluate/int8, the same float network as
//   a cv::dnn net on the same patch (the bytes converted as the tracer
//   converts them, then the forward pass). Counter "maxDiff": the largest
//   difference of the five outputs from the peer's (the float network only;
//   the 8-bit one answers with its own rounding).
// - BM_Process/640x480: vlf_TiledDetector::process of the 8-bit model on a
//   640 x 480 frame (a scene of held-out faces, enlarged), in ms per frame;
//   counter "detections".
// BM_AlternatingRatios times the pairs again in alternating bursts and
// shows our time over the peer's as counters.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatios.h"
#include "FaceNetPeer.h"
#include "Basic/FStream.h"
#include "Image/ByteImage.h"
#include "Tensor/VectorMap.h"
#include "support/VisionTestLibs.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/Net.h"
#include "v_IntNet/NetStack.h"
#include "v_IntNet/NetTracer.h"
#include "v_IntNet/PoolNormFullLayer.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/WayPoint.h"

namespace
{

std::string modelFile( const char* nameA )
{
    return std::string( KMX_FACE_MODEL_DIR ) + "/" + nameA;
}

struct Model
{
    vlf_TiledDetector floatDetector, detector;
    eim_ByteImage patch, frame;

    Model()
    {
        vinTestInit();
        esm_InFStream floatInL( modelFile( "face_detector_float.txt" ).c_str(), esm_IO_ASCII );
        floatInL >> floatDetector;
        esm_InFStream inL( modelFile( "face_detector.txt" ).c_str(), esm_IO_ASCII );
        inL >> detector;
        // The first held-out face of the tests' patches.
        eim_ByteImage patchesL;
        patchesL.readFile( modelFile( "images/heldout_patches.pgm" ).c_str() );
        patch = eim_ByteImage( 20, 20 );
        std::copy( patchesL.data(), patchesL.data() + 400, patch.data() );
        // A 640 x 480 frame: the first scene enlarged twice (nearest pixel).
        eim_ByteImage sceneL;
        sceneL.readFile( modelFile( "images/scene0.pgm" ).c_str() );
        frame = eim_ByteImage( 2 * sceneL.width(), 2 * sceneL.height() );
        for( int32 yL = 0; yL < frame.height(); ++yL )
            for( int32 xL = 0; xL < frame.width(); ++xL )
                frame.data()[ yL * frame.width() + xL ] = sceneL.data()[ ( yL / 2 ) * sceneL.width() + xL / 2 ];
    }

    static const vin_NetTracer& scanTracer( const vlf_TiledDetector& detectorA )
    {
        return static_cast< const vin_NetTracer& >( detectorA.scanTracerE.object( vin_NetTracer::staticClassId() ) );
    }
};

const Model& model()
{
    static const Model modelS;
    return modelS;
}

// The float scan network's weights in the peer's terms.
struct PeerWeights
{
    std::vector< float > w0, b0, w1, b1, wf, bf;
    FaceNetWeights weights{};

    explicit PeerWeights( const vin_NetStack& netA )
    {
        const auto& conv0L = static_cast< const vin_BundledConvLayer& >( netA.layer( 0 ) );
        const auto& norm0L = static_cast< const vin_BundledNormLayer& >( netA.layer( 1 ) );
        const auto& tanh0L = static_cast< const vin_BiasedTanhLayer& >( netA.layer( 2 ) );
        const auto& conv1L = static_cast< const vin_BundledConvLayer& >( netA.layer( 3 ) );
        const auto& tanh1L = static_cast< const vin_BiasedTanhLayer& >( netA.layer( 4 ) );
        const auto& fullL = static_cast< const vin_FullLayer& >( netA.layer( 5 ) );
        for( int32 kL = 0; kL < conv0L.weightImageArrE.size(); ++kL )
            w0.insert( w0.end(), conv0L.weightImageArrE[ kL ].begin(), conv0L.weightImageArrE[ kL ].end() );
        for( int32 kL = 0; kL < conv1L.weightImageArrE.size(); ++kL )
            w1.insert( w1.end(), conv1L.weightImageArrE[ kL ].begin(), conv1L.weightImageArrE[ kL ].end() );
        for( int32 kL = 0; kL < fullL.weightImageArrE.size(); ++kL )
            wf.insert( wf.end(), fullL.weightImageArrE[ kL ].begin(), fullL.weightImageArrE[ kL ].end() );
        // The bias images repeat one bias per channel at every position.
        b0.assign( tanh0L.biasE.data(), tanh0L.biasE.data() + conv0L.rBundleE );
        b1.assign( tanh1L.biasE.data(), tanh1L.biasE.data() + conv1L.rBundleE );
        bf.assign( size_t( fullL.weightImageArrE.size() ), 0.0f );
        weights = { 20, conv0L.kernelSizeE.wE, conv0L.stepE.xE, conv0L.rBundleE, w0.data(), norm0L.groundE, b0.data(),
                    conv1L.kernelSizeE.hE, conv1L.stepE.xE, conv1L.rBundleE, w1.data(), b1.data(),
                    int( fullL.weightImageArrE.size() ), wf.data(), bf.data() };
    }
};

const PeerWeights& peerWeights()
{
    static const PeerWeights weightsS(
        static_cast< const vin_NetStack& >( Model::scanTracer( model().floatDetector ).netE.object( vin_NetStack::staticClassId() ) ) );
    return weightsS;
}

// One evaluation at the patch centre, from a fresh way point.
struct Evaluation
{
    const vin_NetTracer& tracer;
    vlf_WayPoint point;

    explicit Evaluation( bool int8A )
        : tracer( Model::scanTracer( int8A ? model().detector : model().floatDetector ) )
    {
        run();
    }

    void run()
    {
        point.reset( ets_Float2DVec( 10.0f, 10.0f ) );
        benchmark::DoNotOptimize( tracer.evaluate( model().patch, point ) );
    }
};

void BM_Evaluate( benchmark::State& stateA, bool int8A )
{
    Evaluation evaluationL( int8A );
    for( auto _ : stateA ) evaluationL.run();
    stateA.counters[ "elements" ] = 1;
}

void BM_DnnEvaluate( benchmark::State& stateA, bool int8A )
{
    FaceNetPeer peerL( peerWeights().weights );
    for( auto _ : stateA ) peerL.forward( model().patch.data(), 20 );
    // The library's outputs before the vector map, beside the peer's.
    const vin_NetStack& netL = static_cast< const vin_NetStack& >(
        Model::scanTracer( model().floatDetector ).netE.object( vin_NetStack::staticClassId() ) );
    vin_Image inL( vin_ImageSize( 20, 20 ) );
    vin_Image outL( netL.rArea(), 0.0f );
    for( int32 iL = 0; iL < 400; ++iL ) inL.data()[ iL ] = ( float( model().patch.data()[ iL ] ) - 128.0f ) * 0.0078f;
    netL.map( inL, outL );
    double maxDiffL = 0;
    for( int32 iL = 0; iL < outL.size(); ++iL ) maxDiffL = std::max( maxDiffL, std::fabs( double( outL.data()[ iL ] ) - peerL.output( iL ) ) );
    if( !int8A ) stateA.counters[ "maxDiff" ] = maxDiffL;
    stateA.counters[ "elements" ] = 1;
}

void BM_Process( benchmark::State& stateA )
{
    vde_DetInfoArr infoL;
    model().detector.process( model().frame, ets_IntRect(), infoL );
    for( auto _ : stateA ) model().detector.process( model().frame, ets_IntRect(), infoL );
    stateA.counters[ "detections" ] = infoL.size();
}

BENCHMARK_CAPTURE( BM_Evaluate, float, false );
BENCHMARK_CAPTURE( BM_Evaluate, int8, true );
BENCHMARK_CAPTURE( BM_DnnEvaluate, float, false );
BENCHMARK_CAPTURE( BM_DnnEvaluate, int8, true );
BENCHMARK( BM_Process )->Name( "BM_Process/640x480" )->Unit( benchmark::kMillisecond );

void BM_AlternatingRatios( benchmark::State& stateA )
{
    Evaluation floatL( false ), int8L( true );
    FaceNetPeer peerL( peerWeights().weights );
    const auto peerRunL = [ & ] { peerL.forward( model().patch.data(), 20 ); };
    const double floatRatioL = benchAlternatingRatio( [ & ] { floatL.run(); }, peerRunL );
    const double int8RatioL = benchAlternatingRatio( [ & ] { int8L.run(); }, peerRunL );
    for( auto _ : stateA ) benchmark::DoNotOptimize( &peerL );
    stateA.counters[ "evaluate float / dnn" ] = floatRatioL;
    stateA.counters[ "evaluate int8 / dnn" ] = int8RatioL;
}
BENCHMARK( BM_AlternatingRatios )->Iterations( 1 )->Unit( benchmark::kMillisecond );

} // namespace

// BENCH_RATIOS_MAIN's braces cannot hold a single pair.
int main( int argcA, char** argvA )
{
    benchmark::Initialize( &argcA, argvA );
    if( benchmark::ReportUnrecognizedArguments( argcA, argvA ) ) return 1;
    BenchRatioReporter reporterL( std::vector< std::pair< std::string, std::string > >{ { "BM_Evaluate", "BM_DnnEvaluate" } } );
    benchmark::RunSpecifiedBenchmarks( &reporterL );
    benchmark::Shutdown();
    return 0;
}
