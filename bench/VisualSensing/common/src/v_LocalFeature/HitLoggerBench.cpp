// Clustering a scan's worth of hits: blobs of hits around a few positions
// and a scatter of lone ones, as the tiled detector's first step sees them,
// beside OpenCV's partition of the same points under the same distance.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Basic/Memory.h"
#include "BenchRatios.h"
#include "PartitionPeer.h"
#include "v_LocalFeature/HitLogger.h"

namespace
{

// Both sides link under this distance: the logger takes it as it is, partitionPeer its square, 16.
constexpr float collectDistance = 4;

// The same points in two layouts: hit i is also the pair xy[ 2 * i ], xy[ 2 * i + 1 ].
struct Scan
{
    std::vector< vlf_Hit > hits;
    std::vector< float > xy;
};

// The seed is fixed and the dimension does not touch the draws, so scans of equal count hold the
// same points in 2 and in 10 dimensions. The + 1 keeps one centre at least, which the modulus
// below needs: 256 hits get 6 centres, 4096 get 82.
Scan scanHits( int32 countA, int32 dimensionA )
{
    std::mt19937 randomL( 1061 );
    std::normal_distribution< float > spreadL( 0, 2 );
    std::uniform_real_distribution< float > xL( 0, 640 ), yL( 0, 480 ), weightL( 0, 1 );
    std::vector< ets_Float2DVec > centresL;
    for( int32 iL = 0; iL < countA / 50 + 1; ++iL ) centresL.emplace_back( xL( randomL ), yL( randomL ) );
    Scan scanL;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        ets_Float2DVec pL( xL( randomL ), yL( randomL ) );
        // Seven hits in ten give up their lone position for one near a centre, the centres taken
        // in turn. The deviation of 2 is half the collect distance, which keeps a blob's hits
        // linked.
        if( iL % 10 < 7 )
        {
            const ets_Float2DVec& cL = centresL[ size_t( iL ) % centresL.size() ];
            pL = ets_Float2DVec( cL.xE + spreadL( randomL ), cL.yE + spreadL( randomL ) );
        }
        ets_FloatVec vL;
        vL.size( dimensionA );
        vL.fill( 0 );
        vL[ 0 ] = pL.xE;
        vL[ 1 ] = pL.yE;
        // A 2D vector has no component 9, hence the guard.
        if( dimensionA >= 10 ) vL[ 9 ] = 1; // L of the second step's measure
        scanL.hits.emplace_back( vL, weightL( randomL ) );
        scanL.xy.push_back( pL.xE );
        scanL.xy.push_back( pL.yE );
    }
    return scanL;
}

// Times the whole life of a batch: clear, add every hit, cluster, then average each cluster by its
// index below the returned count.
void clusterBench( benchmark::State& stateA, int32 dimensionA, vlf_HitDistanceFPtr distanceA )
{
    const int32 countL = int32( stateA.range( 0 ) );
    const Scan scanL = scanHits( countL, dimensionA );
    vlf_HitLogger loggerL;
    loggerL.collectDistanceE = collectDistance;
    loggerL.pruneDistanceE = 6;
    loggerL.distanceFunction( distanceA );
    int32 clustersL = 0;
    vlf_Hit averageL;
    const auto batchL = [ & ] {
        loggerL.clear();
        for( const vlf_Hit& hitL : scanL.hits ) loggerL.add( hitL );
        clustersL = loggerL.cluster();
        for( int32 cL = 0; cL < clustersL; ++cL )
        {
            loggerL.avgHit( cL, averageL );
            benchmark::DoNotOptimize( averageL.vecE.data() );
        }
    };
    // One batch runs before the allocation count is read, so "allocs" shows what a warm logger
    // still allocates per batch.
    batchL();
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA ) batchL();
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "elements" ] = double( countL );
    stateA.counters[ "clusters" ] = double( clustersL );
}

void BM_HitLogger( benchmark::State& stateA )
{
    clusterBench( stateA, 2, nullptr );
}
BENCHMARK( BM_HitLogger )->RangeMultiplier( 4 )->Range( 256, 4096 );

void BM_HitLoggerGlobalDev( benchmark::State& stateA )
{
    clusterBench( stateA, 10, vlf_globalDev );
}
BENCHMARK( BM_HitLoggerGlobalDev )->RangeMultiplier( 4 )->Range( 256, 4096 );

void BM_PartitionPeer( benchmark::State& stateA )
{
    const int32 countL = int32( stateA.range( 0 ) );
    const Scan scanL = scanHits( countL, 2 );
    std::vector< int > labelsL( static_cast< size_t >( countL ) );
    int classesL = 0;
    for( auto _ : stateA )
    {
        // The copies into and out of OpenCV's types are timed too.
        classesL = partitionPeer( scanL.xy.data(), countL, collectDistance * collectDistance, labelsL.data() );
        benchmark::DoNotOptimize( labelsL.data() );
    }
    stateA.counters[ "elements" ] = double( countL );
    stateA.counters[ "clusters" ] = double( classesL );
}
BENCHMARK( BM_PartitionPeer )->RangeMultiplier( 4 )->Range( 256, 4096 );

} // namespace

// The last three pairs name benchmarks registered in ScanBench.cpp; the strings must match the
// function names.
BENCH_RATIOS_MAIN( { "BM_HitLogger", "BM_PartitionPeer" }, { "BM_HitLoggerGlobalDev", "BM_PartitionPeer" },
                   { "BM_ScaleByteImage", "BM_CvResizeLinear" }, { "BM_HalveInPlace", "BM_CvResizeArea" },
                   { "BM_TurnQuarter", "BM_CvRotate" } )
