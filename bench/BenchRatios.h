#ifndef BENCH_BENCH_RATIOS_H
#define BENCH_BENCH_RATIOS_H

// A benchmark main that prints, after Google Benchmark's own table, each
// paired benchmark's time per element beside its peer's and their ratio,
// all from the same run. A benchmark states its elements per iteration in
// the counter "elements"; pairs are named by family ("BM_X" against
// "BM_Y") and matched by the rest of the run name ("/8", "/1024").
//
//     BENCH_RATIOS_MAIN( { "BM_CompactDot", "BM_DenseDot" }, { ... } )

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class BenchRatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit BenchRatioReporter( std::vector< std::pair< std::string, std::string > > pairsA )
        : pairsE( std::move( pairsA ) )
    {
    }

    void ReportRuns( const std::vector< Run >& runsA ) override
    {
        benchmark::ConsoleReporter::ReportRuns( runsA );
        for( const Run& runL : runsA )
        {
            if( runL.error_occurred || runL.run_type != Run::RT_Iteration ) continue;
            const auto elementsL = runL.counters.find( "elements" );
            if( elementsL == runL.counters.end() || elementsL->second.value <= 0 ) continue;
            const double nsL = runL.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier( runL.time_unit ) * 1e9;
            nsPerElementE.emplace_back( runL.benchmark_name(), nsL / elementsL->second.value );
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        std::printf( "\n%-40s %12s %12s %8s\n", "benchmark / peer", "ns/element", "peer ns/el", "ratio" );
        for( const auto& [ subjectL, peerL ] : pairsE )
            for( const auto& [ nameL, nsL ] : nsPerElementE )
            {
                if( nameL.compare( 0, subjectL.size(), subjectL ) != 0 ) continue;
                const std::string restL = nameL.substr( subjectL.size() );
                if( !restL.empty() && restL[ 0 ] != '/' ) continue;
                const std::string peerNameL = peerL + restL;
                for( const auto& [ otherL, peerNsL ] : nsPerElementE )
                    if( otherL == peerNameL )
                        std::printf( "%-40s %12.4f %12.4f %8.3f\n", ( nameL + " / " + peerL ).c_str(), nsL, peerNsL,
                                     nsL / peerNsL );
            }
    }

private:
    std::vector< std::pair< std::string, std::string > > pairsE;
    // In the order of the run.
    std::vector< std::pair< std::string, double > > nsPerElementE;
};

// The main of a benchmark executable built with kmx_bench( ... OWN_MAIN ).
#define BENCH_RATIOS_MAIN( ... )                                                                                       \
    int main( int argcA, char** argvA )                                                                                \
    {                                                                                                                  \
        benchmark::Initialize( &argcA, argvA );                                                                        \
        if( benchmark::ReportUnrecognizedArguments( argcA, argvA ) ) return 1;                                         \
        BenchRatioReporter reporterL( { __VA_ARGS__ } );                                                               \
        benchmark::RunSpecifiedBenchmarks( &reporterL );                                                               \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }

// The mean time per call of each of the calls, from 200 rounds of bursts of
// about a millisecond of each in turn, so that all see the same load of the
// shared machine.
inline std::vector< double > benchAlternatingSeconds( const std::vector< std::function< void() > >& callsA )
{
    const auto secondsL = []( const std::function< void() >& callA, int repsA ) {
        const auto startL = std::chrono::steady_clock::now();
        for( int iL = 0; iL < repsA; ++iL ) callA();
        return std::chrono::duration< double >( std::chrono::steady_clock::now() - startL ).count();
    };
    std::vector< int > repsL;
    for( const auto& callL : callsA )
    {
        callL();
        const double onceL = secondsL( callL, 3 ) / 3;
        repsL.push_back( onceL >= 1e-3 ? 1 : int( 1e-3 / onceL ) );
    }
    // A smoke run (KMX_BENCH_SMOKE set, as under the target's emulator) only
    // shows that the calls run: two rounds.
    const int roundsL = std::getenv( "KMX_BENCH_SMOKE" ) != nullptr ? 2 : 200;
    std::vector< double > totalL( callsA.size(), 0.0 );
    for( int roundL = 0; roundL < roundsL; ++roundL )
        for( size_t iL = 0; iL < callsA.size(); ++iL ) totalL[ iL ] += secondsL( callsA[ iL ], repsL[ iL ] ) / repsL[ iL ];
    return totalL;
}

// Our time over the peer's from alternating bursts.
inline double benchAlternatingRatio( const std::function< void() >& oursA, const std::function< void() >& peerA )
{
    const std::vector< double > secondsL = benchAlternatingSeconds( { oursA, peerA } );
    return secondsL[ 0 ] / secondsL[ 1 ];
}

#endif
