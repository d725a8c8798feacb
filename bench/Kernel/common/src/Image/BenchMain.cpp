// bench_eim's main: the image library beside OpenCV in one run, single
// thread, outputs allocated before the timed loops; after the table it
// prints our time / OpenCV's for every pair (the medians with
// --benchmark_repetitions).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "Image/ClassRegistry.h"
#include "OpenCVPeer.h"

std::vector< BenchRatio >& benchRatios()
{
    static std::vector< BenchRatio > ratiosS;
    return ratiosS;
}

std::vector< std::string >& benchNotes()
{
    static std::vector< std::string > notesS;
    return notesS;
}

namespace
{

// The console table, plus the times of every run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns( const std::vector< Run >& runsA ) override
    {
        // The median of repetitions where there are some, else the run.
        for( const Run& runL : runsA )
        {
            if( runL.error_occurred ) continue;
            const std::string nameL = runL.run_name.str();
            if( runL.run_type == Run::RT_Aggregate && runL.aggregate_name == "median" )
                medianE[ nameL ] = runL.GetAdjustedRealTime();
            else if( runL.run_type == Run::RT_Iteration )
                timesE[ nameL ] = runL.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns( runsA );
    }

    void printRatios()
    {
        for( const auto& medianL : medianE ) timesE[ medianL.first ] = medianL.second;
        std::string groupL;
        for( const BenchRatio& ratioL : benchRatios() )
        {
            const auto oursL = timesE.find( ratioL.ours );
            const auto peerL = timesE.find( ratioL.peer );
            if( oursL == timesE.end() || peerL == timesE.end() ) continue;
            if( ratioL.group != groupL )
            {
                groupL = ratioL.group;
                std::printf( "\n%s, ours / OpenCV's (single thread):\n", groupL.c_str() );
            }
            std::printf( "  %-46s %9.1f us %9.1f us  ratio %.2f\n", ratioL.label.c_str(), oursL->second / 1000.0,
                         peerL->second / 1000.0, oursL->second / peerL->second );
        }
    }

private:
    std::map< std::string, double > timesE;
    std::map< std::string, double > medianE;
};

} // namespace

int main( int argcA, char** argvA )
{
    eim_init();
    OpenCVPeer::singleThread();
    registerRescaleBenchmarks();
    registerFrameBenchmarks();
    benchmark::Initialize( &argcA, argvA );
    if( benchmark::ReportUnrecognizedArguments( argcA, argvA ) ) return 1;
    RatioReporter reporterL;
    benchmark::RunSpecifiedBenchmarks( &reporterL );
    reporterL.printRatios();
    if( !benchNotes().empty() ) std::printf( "\n" );
    for( const std::string& noteL : benchNotes() ) std::printf( "%s\n", noteL.c_str() );
    benchmark::Shutdown();
    return 0;
}
