// The base library's lock and arena allocator beside the standard peers, on
// one and four threads, with the ratios at the end of the run:
// - a lock taken and released around one increment, each thread with its
//   own lock (uncontended) or all on one (contended), beside std::mutex;
// - 32 blocks of 16 to 256 bytes from the default arena, released in
//   another order, beside malloc and free.
// Times are per element (one lock round or one block) over all threads.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

#include "BenchRatios.h"
#include "base/LowLevelAlloc.h"
#include "base/SpinLock.h"

namespace
{

const benchmark::Counter kOneElement( 1, benchmark::Counter::kAvgThreads );

template< class Lock >
void uncontended( benchmark::State& stateA )
{
    Lock lockL;
    long long counterL = 0;
    for( auto _ : stateA )
    {
        lockL.lock();
        ++counterL;
        lockL.unlock();
        benchmark::DoNotOptimize( counterL );
    }
    stateA.counters[ "elements" ] = kOneElement;
}

template< class Lock >
void contended( benchmark::State& stateA )
{
    static Lock lockS;
    static long long counterS = 0;
    for( auto _ : stateA )
    {
        lockS.lock();
        ++counterS;
        lockS.unlock();
    }
    benchmark::DoNotOptimize( counterS );
    stateA.counters[ "elements" ] = kOneElement;
}

void BM_SpinLockUncontended( benchmark::State& stateA ) { uncontended< base::SpinLock >( stateA ); }
void BM_MutexUncontended( benchmark::State& stateA ) { uncontended< std::mutex >( stateA ); }
void BM_SpinLockContended( benchmark::State& stateA ) { contended< base::SpinLock >( stateA ); }
void BM_MutexContended( benchmark::State& stateA ) { contended< std::mutex >( stateA ); }
BENCHMARK( BM_SpinLockUncontended )->Threads( 1 )->Threads( 4 )->UseRealTime();
BENCHMARK( BM_MutexUncontended )->Threads( 1 )->Threads( 4 )->UseRealTime();
BENCHMARK( BM_SpinLockContended )->Threads( 1 )->Threads( 4 )->UseRealTime();
BENCHMARK( BM_MutexContended )->Threads( 1 )->Threads( 4 )->UseRealTime();

constexpr int kBlocks = 32;

template< class Allocate, class Release >
void blocks( benchmark::State& stateA, Allocate allocateA, Release releaseA )
{
    std::mt19937 randomL( unsigned( stateA.thread_index() + 1 ) );
    std::vector< size_t > sizesL( kBlocks );
    for( size_t& sizeL : sizesL ) sizeL = 16 + randomL() % 241;
    std::vector< int > orderL( kBlocks );
    for( int iL = 0; iL < kBlocks; ++iL ) orderL[ size_t( iL ) ] = iL;
    std::shuffle( orderL.begin(), orderL.end(), randomL );
    void* blocksL[ kBlocks ];
    for( auto _ : stateA )
    {
        for( int iL = 0; iL < kBlocks; ++iL ) blocksL[ iL ] = allocateA( sizesL[ size_t( iL ) ] );
        benchmark::DoNotOptimize( blocksL );
        for( const int iL : orderL ) releaseA( blocksL[ iL ] );
    }
    stateA.counters[ "elements" ] = benchmark::Counter( kBlocks, benchmark::Counter::kAvgThreads );
}

void BM_LowLevelAlloc( benchmark::State& stateA )
{
    blocks( stateA, []( size_t sizeA ) { return base::LowLevelAlloc::allocate( sizeA ); },
            []( void* blockA ) { base::LowLevelAlloc::Free( blockA ); } );
}
void BM_Malloc( benchmark::State& stateA )
{
    blocks( stateA, []( size_t sizeA ) { return std::malloc( sizeA ); }, []( void* blockA ) { std::free( blockA ); } );
}
BENCHMARK( BM_LowLevelAlloc )->Threads( 1 )->Threads( 4 )->UseRealTime();
BENCHMARK( BM_Malloc )->Threads( 1 )->Threads( 4 )->UseRealTime();

}

BENCH_RATIOS_MAIN( { "BM_SpinLockUncontended", "BM_MutexUncontended" }, { "BM_SpinLockContended", "BM_MutexContended" },
                   { "BM_LowLevelAlloc", "BM_Malloc" } )
