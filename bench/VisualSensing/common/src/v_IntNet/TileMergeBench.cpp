// The tile-merge tracers on a 640 x 480 scan with the tiled detector's grid
// of 4 x 4 steps (161 x 121 way points), single thread, in one run:
// - BM_ScanOptimized: vin_TileMergeScanInt8Tracer with optimized tiling, one
//   initTiling of the frame and the evaluation of every grid point, beside
//   BM_ScanPerPoint, the same tracer computing the four tiles of each way
//   point on the spot (the peer: the same networks without shared tiles).
// - BM_TileOneRegion: the heat-map tile-merge tracer's initTiling restricted
//   to one region of interest of 96 x 96 pixels, beside BM_TileFull, a
//   region covering the frame.
// The networks: a tile net of 32 kernels of 4 x 4 over each tile (one 8-bit
// convolution, 512 products a tile) and a merge net of 2 kernels over the
// 2 x 2 tiles' 32 features (256 products a way point). Each benchmark states
// its way points (or tilings) per call in "elements"; the table after Google
// Benchmark's gives ns per element and the ratio. The counter "blocks" is
// the memory blocks a warm call allocates. BM_AlternatingRatios times both
// pairs again in alternating bursts and shows our time over the peer's.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatios.h"
#include "TracerTest.h"
#include "Basic/Memory.h"
#include "Image/ByteImage.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/HmsTileMergeScanInt8Tracer.h"
#include "v_IntNet/TileMergeScanTracer.h"
#include "v_LocalFeature/WayPoint.h"

namespace
{

constexpr int32 frameWidthS = 640;
constexpr int32 frameHeightS = 480;
constexpr int32 stepS = 4;
// The detector's grid: positions stepS apart from 0, the tiling's origin one
// step before.
constexpr int32 xPointsS = frameWidthS / stepS + 1;
constexpr int32 yPointsS = frameHeightS / stepS + 1;

const eim_ByteImage& frame()
{
    static const eim_ByteImage frameS = [] {
        eim_ByteImage imageL( frameWidthS, frameHeightS );
        std::mt19937 randomL( 17 );
        for( int32 iL = 0; iL < frameWidthS * frameHeightS; ++iL ) imageL.data()[ iL ] = uint8( randomL() );
        return imageL;
    }();
    return frameS;
}


// Tile net 4 x 4 -> 32 x 1, merge net 64 x 2 -> 2 x 1.
template< class Tracer >
Tracer tracer( bool optimizedA )
{
    vin_init(); // the way point's object stack creates its images by class id
    std::mt19937 randomL( 5 );
    Tracer tracerL;
    const ets_Int2DVec oneL( 1, 1 );
    tracerL.tileNetE = randomConv( randomL, 1, 32, vin_ImageSize( stepS, stepS ), oneL, vin_ImageSize( 1, 1 ) );
    tracerL.mergeNetE = randomConv( randomL, 32, 2, vin_ImageSize( 2, 2 ), oneL, vin_ImageSize( 1, 1 ) );
    tracerL.optimizedTilingE = optimizedA;
    tracerL.resolve();
    return tracerL;
}

ets_IntRectArr regions( const ets_IntRect& rectA )
{
    ets_IntRectArr arrL;
    arrL.size( 1 );
    arrL[ 0 ] = rectA;
    return arrL;
}

// One scan: the tiling of the frame, then every grid point.
struct Scan
{
    explicit Scan( bool optimizedA ) : tracerE( tracer< vin_TileMergeScanInt8Tracer >( optimizedA ) )
    {
        tracerE.actIndexE = 0;
    }
    void operator()()
    {
        tracerE.initTiling( frame(), -stepS, -stepS, stepS, stepS, xPointsS, yPointsS, 0, noRegionsE );
        for( int32 yL = 0; yL < yPointsS; ++yL )
            for( int32 xL = 0; xL < xPointsS; ++xL )
            {
                pointE.reset( ets_Float2DVec( float( stepS * xL ), float( stepS * yL ) ) );
                acceptedE += tracerE.evaluate( frame(), pointE ) == 0;
            }
    }
    vin_TileMergeScanInt8Tracer tracerE;
    vlf_WayPoint pointE;
    ets_IntRectArr noRegionsE;
    int64 acceptedE = 0;
};

struct Tiling
{
    explicit Tiling( const ets_IntRect& regionA )
        : tracerE( tracer< vin_HmsTileMergeScanInt8Tracer >( true ) ), regionsE( regions( regionA ) )
    {
    }
    void operator()()
    {
        tracerE.initTiling( frame(), -stepS, -stepS, stepS, stepS, xPointsS, yPointsS, 0, regionsE );
    }
    vin_HmsTileMergeScanInt8Tracer tracerE;
    ets_IntRectArr regionsE;
};

const ets_IntRect oneRegionS( 272, 192, 368, 288 );
const ets_IntRect fullRegionS( 0, 0, frameWidthS, frameHeightS );

template< class Call >
void run( benchmark::State& stateA, Call& callA, int64 elementsA )
{
    callA();
    const int64 blocksL = ert_blockAllocations();
    callA();
    stateA.counters[ "blocks" ] = double( ert_blockAllocations() - blocksL );
    for( auto _ : stateA ) callA();
    stateA.counters[ "elements" ] = double( elementsA );
    stateA.SetItemsProcessed( stateA.iterations() * elementsA );
}

void BM_ScanOptimized( benchmark::State& stateA )
{
    Scan scanL( true );
    run( stateA, scanL, int64( xPointsS ) * yPointsS );
}

void BM_ScanPerPoint( benchmark::State& stateA )
{
    Scan scanL( false );
    run( stateA, scanL, int64( xPointsS ) * yPointsS );
}

void BM_TileOneRegion( benchmark::State& stateA )
{
    Tiling tilingL( oneRegionS );
    run( stateA, tilingL, 1 );
}

void BM_TileFull( benchmark::State& stateA )
{
    Tiling tilingL( fullRegionS );
    run( stateA, tilingL, 1 );
}

BENCHMARK( BM_ScanOptimized )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ScanPerPoint )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TileOneRegion )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TileFull )->Unit( benchmark::kMillisecond );

// Both pairs again in alternating bursts (see benchAlternatingRatio), so
// that both sides see the same load of the shared machine.
void BM_AlternatingRatios( benchmark::State& stateA )
{
    Scan optimizedL( true ), perPointL( false );
    Tiling oneL( oneRegionS ), fullL( fullRegionS );
    const double scanL = benchAlternatingRatio( [ & ] { optimizedL(); }, [ & ] { perPointL(); } );
    const double tilingL = benchAlternatingRatio( [ & ] { oneL(); }, [ & ] { fullL(); } );
    for( auto _ : stateA ) benchmark::DoNotOptimize( scanL + tilingL );
    stateA.counters[ "optimized / per point" ] = scanL;
    stateA.counters[ "one region / full" ] = tilingL;
}
BENCHMARK( BM_AlternatingRatios )->Iterations( 1 )->Unit( benchmark::kMillisecond );

} // namespace

BENCH_RATIOS_MAIN( { "BM_ScanOptimized", "BM_ScanPerPoint" }, { "BM_TileOneRegion", "BM_TileFull" } )
