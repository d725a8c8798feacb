// The compact perceptron's recall (625-16-1, the size of a 25 x 25 patch
// classifier) beside OpenCV's dnn module running the same two fully
// connected layers with sigmoid activations, built in code from the same
// weights, single thread; and the layered network's recall of the same
// weights. The compact recall sums every unit's products in input order in
// one float each (the library's rule), sixteen hidden units side by side;
// OpenCV's sums are its own. The allocs counter is the kernel's
// allocations per recall: 0.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Basic/Memory.h"
#include "BenchRatios.h"
#include "NeuralNet/ClassRegistry.h"
#include "NeuralNet/FastMlpNet.h"
#include "NeuralNet/MlpNet.h"

#ifdef KMX_BENCH_OPENCV
#include "OpenCVMlpPeer.h"
#endif

namespace
{

constexpr int32 inS = 625;
constexpr int32 hiddenS = 16;
constexpr int32 outS = 1;

struct Setup
{
    enn_MlpNet net;
    enn_FastMlpNet fast;
    ebs_FloatArr input;
};

// Weights from the random register scaled to a trained network's range,
// and a patch-like input.
const Setup& setup()
{
    static const std::unique_ptr< Setup > setupS = []
    {
        enn_init();
        auto setupL = std::make_unique< Setup >();
        setupL->net.inNodes( inS );
        setupL->net.appendLayer( hiddenS );
        setupL->net.appendLayer( outS );
        setupL->net.randomize( 4660 );
        for( int32 iL = 0; iL < hiddenS; ++iL )
        {
            for( float& wL : setupL->net.layer( 0 ).node( iL ).weightArrE ) wL *= 0.05f;
            setupL->net.layer( 0 ).node( iL ).thresholdE = 0.1f * float( iL - 8 );
        }
        setupL->fast = setupL->net;
        setupL->input.size( inS );
        for( int32 kL = 0; kL < inS; ++kL ) setupL->input[ kL ] = ( float( ( kL * 37 ) % 256 ) - 128.0f ) * 0.0078f;
        return setupL;
    }();
    return *setupS;
}

template< class Net >
void recallBench( benchmark::State& stateA, const Net& netA )
{
    const ebs_FloatArr& inL = setup().input;
    netA.recall( inL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA ) benchmark::DoNotOptimize( netA.recall( inL )[ 0 ] );
    stateA.counters[ "allocs" ] =
        benchmark::Counter( double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() ) );
    stateA.counters[ "elements" ] = 1;
}

void BM_FastMlpRecall( benchmark::State& stateA )
{
    recallBench( stateA, setup().fast );
}
BENCHMARK( BM_FastMlpRecall );

void BM_MlpNetRecall( benchmark::State& stateA )
{
    recallBench( stateA, setup().net );
}
BENCHMARK( BM_MlpNetRecall );

#ifdef KMX_BENCH_OPENCV
void BM_OpenCVDnnRecall( benchmark::State& stateA )
{
    const Setup& setupL = setup();
    // The same weights; the biases are minus the thresholds.
    const ebs_FloatArr& wL = setupL.fast.weights();
    std::vector< float > w1L, b1L, w2L, b2L;
    for( int32 hL = 0; hL < hiddenS; ++hL )
    {
        for( int32 iL = 0; iL < inS; ++iL ) w1L.push_back( wL[ hL * ( inS + 1 ) + iL ] );
        b1L.push_back( -wL[ hL * ( inS + 1 ) + inS ] );
    }
    const int32 baseL = hiddenS * ( inS + 1 );
    for( int32 oL = 0; oL < outS; ++oL )
    {
        for( int32 jL = 0; jL < hiddenS; ++jL ) w2L.push_back( wL[ baseL + oL * ( hiddenS + 1 ) + jL ] );
        b2L.push_back( -wL[ baseL + oL * ( hiddenS + 1 ) + hiddenS ] );
    }
    OpenCVMlpPeer peerL( inS, hiddenS, outS, w1L.data(), b1L.data(), w2L.data(), b2L.data() );
    // fermiApprox is the logistic function to a few thousandths.
    const float oursL = setupL.fast.recall( setupL.input )[ 0 ];
    const float theirsL = peerL.recall( setupL.input.data() )[ 0 ];
    if( std::fabs( oursL - theirsL ) > 5e-3f )
    {
        std::fprintf( stderr, "the networks differ: %g against OpenCV's %g\n", double( oursL ), double( theirsL ) );
        std::abort();
    }
    for( auto _ : stateA ) benchmark::DoNotOptimize( peerL.recall( setupL.input.data() )[ 0 ] );
    stateA.counters[ "elements" ] = 1;
}
BENCHMARK( BM_OpenCVDnnRecall );
#endif

} // namespace

BENCH_RATIOS_MAIN( { "BM_FastMlpRecall", "BM_OpenCVDnnRecall" }, { "BM_MlpNetRecall", "BM_OpenCVDnnRecall" },
                   { "BM_FastMlpRecall", "BM_MlpNetRecall" } )
