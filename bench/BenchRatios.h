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

#include <cstdio>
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

#endif
