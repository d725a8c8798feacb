// The generated Gabor dot products at the jet transform's shape (16 sums,
// eight complex kernels, over T = 17 x 17 taps) beside plain C++ computing
// the same sums on the same data: the loop the tests take as reference (one
// output after the other) and the loop order that compilers vectorise (all
// 16 sums per tap).

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "generated/GaborDot.h"

namespace
{

constexpr int32 tapsS = 289;
constexpr int32 outputsS = 16;

struct Data
{
    std::vector< int16 > imageE;
    std::vector< int16 > filterE;
    Data() : imageE( tapsS ), filterE( std::size_t( outputsS ) * tapsS )
    {
        std::mt19937 randomL( 289 );
        std::uniform_int_distribution< int > valueL( -32768, 32767 );
        for( int16& vL : imageE ) vL = int16( valueL( randomL ) );
        for( int16& vL : filterE ) vL = int16( valueL( randomL ) );
    }
};
const Data dataS;

// The plain loops.
void plainByOutput( int32* resultA )
{
    for( int32 xL = 0; xL < outputsS; ++xL )
    {
        uint32 sumL = 0;
        for( int32 tL = 0; tL < tapsS; ++tL )
            sumL += uint32( int32( dataS.imageE[ tL ] ) * int32( dataS.filterE[ xL + tL * outputsS ] ) );
        resultA[ xL ] = int32( sumL );
    }
}

void plainByTap( int32* resultA )
{
    uint32 sumsL[ outputsS ] = {};
    for( int32 tL = 0; tL < tapsS; ++tL )
    {
        const int32 imageL = dataS.imageE[ tL ];
        const int16* rowL = dataS.filterE.data() + tL * outputsS;
        for( int32 xL = 0; xL < outputsS; ++xL ) sumsL[ xL ] += uint32( imageL * int32( rowL[ xL ] ) );
    }
    for( int32 xL = 0; xL < outputsS; ++xL ) resultA[ xL ] = int32( sumsL[ xL ] );
}

struct Views
{
    std::vector< int32 > resultE = std::vector< int32 >( outputsS );
    egc_BufferView imageE{ dataS.imageE.data(), tapsS };
    egc_BufferView filterE{ dataS.filterE.data(), outputsS, tapsS };
    egc_BufferView resultViewE{ resultE.data(), outputsS };
    int run() { return egc_gaborDot( imageE.buffer(), filterE.buffer(), resultViewE.buffer() ); }
};

void BM_GaborDot( benchmark::State& stateA )
{
    Views viewsL;
    for( auto _ : stateA )
    {
        benchmark::DoNotOptimize( viewsL.run() );
        benchmark::ClobberMemory();
    }
}
BENCHMARK( BM_GaborDot );

// Side by side: each iteration times a burst of pipeline calls and a burst
// of plain calls, so both see the same machine; the counters are the
// nanoseconds per call of each and their ratio (below 1: the pipeline is
// faster).
void BM_GaborDotVsPlain( benchmark::State& stateA )
{
    void ( *const plainL )( int32* ) = stateA.range( 0 ) == 0 ? plainByOutput : plainByTap;
    stateA.SetLabel( stateA.range( 0 ) == 0 ? "plain by output" : "plain by tap" );
    constexpr int burstL = 32;
    Views viewsL;
    std::vector< int32 > plainResultL( outputsS );
    std::chrono::duration< double, std::nano > pipelineL{ 0 }, plainTotalL{ 0 };
    for( auto _ : stateA )
    {
        const auto t0L = std::chrono::steady_clock::now();
        for( int iL = 0; iL < burstL; ++iL )
        {
            benchmark::DoNotOptimize( viewsL.run() );
            benchmark::ClobberMemory();
        }
        const auto t1L = std::chrono::steady_clock::now();
        for( int iL = 0; iL < burstL; ++iL )
        {
            plainL( plainResultL.data() );
            benchmark::DoNotOptimize( plainResultL.data() );
            benchmark::ClobberMemory();
        }
        const auto t2L = std::chrono::steady_clock::now();
        pipelineL += t1L - t0L;
        plainTotalL += t2L - t1L;
    }
    if( plainResultL != viewsL.resultE ) stateA.SkipWithError( "the pipeline and the plain loop differ" );
    const double callsL = double( stateA.iterations() ) * burstL;
    stateA.counters[ "pipelineNs" ] = pipelineL.count() / callsL;
    stateA.counters[ "plainNs" ] = plainTotalL.count() / callsL;
    stateA.counters[ "ratio" ] = pipelineL.count() / plainTotalL.count();
}
BENCHMARK( BM_GaborDotVsPlain )->Arg( 0 )->Arg( 1 );

// The checked call adds the report handling around the same run.
void BM_GaborDotChecked( benchmark::State& stateA )
{
    Views viewsL;
    for( auto _ : stateA )
    {
        egc_gaborDotChecked( viewsL.imageE.buffer(), viewsL.filterE.buffer(), viewsL.resultViewE.buffer() );
        benchmark::ClobberMemory();
    }
}
BENCHMARK( BM_GaborDotChecked );

} // namespace
