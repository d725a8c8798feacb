// bench_eim's main: the image library beside OpenCV in one run, single
// thread, outputs allocated before the timed loops. After the table every
// pair is timed again in alternating bursts of about a millisecond each,
// ours then the peer's, and the program prints our time / OpenCV's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ImageBenchPairs.h"
#include "Basic/Memory.h"
#include "Image/ClassRegistry.h"
#if defined( KMX_BENCH_OPENCV )
#include "OpenCVPeer.h"
#endif

namespace
{

// Filled by addBenchPair() during registration and read by printRatios() once the table is done,
// in the order of registration.
std::vector< BenchPair >& pairs()
{
    static std::vector< BenchPair > pairsS;
    return pairsS;
}

// Wraps a plain callable as a benchmark. Allocations are counted only for our side, since the
// counter covers the kernel's own allocator and says nothing about the peer's.
void timedCalls( benchmark::State& stateA, const std::function< void() >& callA, int64 itemsA, bool countA )
{
    // An untimed first call lets the outputs reach their size, so the count that follows shows the
    // warm state.
    callA();
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA ) callA();
    if( countA )
        stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.SetItemsProcessed( stateA.iterations() * itemsA );
}

// Seconds of countA calls.
double seconds( const std::function< void() >& callA, int32 countA )
{
    const auto startL = std::chrono::steady_clock::now();
    for( int32 iL = 0; iL < countA; ++iL ) callA();
    return std::chrono::duration< double >( std::chrono::steady_clock::now() - startL ).count();
}

// Times every registered pair afresh, whatever benchmark filter was given on the command line.
void printRatios()
{
    std::string groupL;
    for( const BenchPair& pairL : pairs() )
    {
        // Bursts of about a millisecond, 200 of each, alternating.
        int32 callsL = 1;
        while( seconds( pairL.ours, callsL ) < 1e-3 && callsL < ( 1 << 20 ) ) callsL *= 2;
        // The burst length was found by doubling: a call of 3 us stops at 512 calls, about 1.5 ms,
        // as 256 take only 0.77 ms. The peer runs the same number of calls, however long they
        // take.
        double oursL = 0.0, peerL = 0.0;
        for( int32 roundL = 0; roundL < 200; ++roundL )
        {
            oursL += seconds( pairL.ours, callsL );
            peerL += seconds( pairL.peer, callsL );
        }
        // A heading is printed when the group changes, so a group's pairs must be registered one
        // after another or its heading appears again.
        if( pairL.group != groupL )
        {
            groupL = pairL.group;
            std::printf( "\n%s, ours / OpenCV's (single thread, alternating bursts):\n", groupL.c_str() );
        }
        // Turns summed seconds into microseconds per call: with 512 calls a burst, 0.3072 s over
        // 200 bursts gives 3.0 us.
        const double perCallL = 1e6 / ( 200.0 * callsL );
        std::printf( "  %-46s %9.1f us %9.1f us  ratio %.2f\n", pairL.label.c_str(), oursL * perCallL, peerL * perCallL,
                     oursL / peerL );
    }
}

} // namespace

// An empty name leaves that side out of the table but still times it for the ratio, so one
// callable of ours can meet several peers without being listed twice.
void addBenchPair( const std::string& groupA, const std::string& labelA, const std::string& oursNameA,
                   const std::string& peerNameA, std::function< void() > oursA, std::function< void() > peerA,
                   int64 itemsA )
{
    if( !oursNameA.empty() )
        benchmark::RegisterBenchmark( oursNameA.c_str(), [ oursA, itemsA ]( benchmark::State& stateA ) {
            timedCalls( stateA, oursA, itemsA, true );
        } );
    // Without a peer callable there is nothing to compare, so only our benchmark remains.
    if( !peerA ) return;
    if( !peerNameA.empty() )
        benchmark::RegisterBenchmark( peerNameA.c_str(), [ peerA, itemsA ]( benchmark::State& stateA ) {
            timedCalls( stateA, peerA, itemsA, false );
        } );
    // The moves come last because the lambdas above copy the callables.
    pairs().push_back( { groupA, labelA, std::move( oursA ), std::move( peerA ) } );
}

std::vector< std::string >& benchNotes()
{
    static std::vector< std::string > notesS;
    return notesS;
}

int main( int argcA, char** argvA )
{
    // Must precede the registrations, which already build images and pyramids.
    eim_init();
#if defined( KMX_BENCH_OPENCV )
    OpenCVPeer::singleThread();
#endif
    registerRescaleBenchmarks();
    registerFrameBenchmarks();
    registerFamilyBenchmarks();
    registerTrafoBenchmarks();
    benchmark::Initialize( &argcA, argvA );
    // An unknown flag ends the program before anything is timed.
    if( benchmark::ReportUnrecognizedArguments( argcA, argvA ) ) return 1;
    benchmark::RunSpecifiedBenchmarks();
    printRatios();
    // Notes are gathered during registration and printed after the ratios.
    if( !benchNotes().empty() ) std::printf( "\n" );
    for( const std::string& noteL : benchNotes() ) std::printf( "%s\n", noteL.c_str() );
    benchmark::Shutdown();
    return 0;
}
