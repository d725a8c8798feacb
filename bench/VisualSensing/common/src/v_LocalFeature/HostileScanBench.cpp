// Hostile models used as the running system uses them: a tiled detector
// scanning a 640 x 480 frame with 1 x 1 tiles and a tracer that accepts
// every position, with 256 scales per octave down to the smallest faces,
// and with copies enlarged beyond their limit; a hit logger whose hits all
// link to each other; a face graph warped through its common nodes. Each
// reports the time of one call, and "refused" is 1 where the library ends
// it with its error (the scan limits, the warp's limit).

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "Basic/Error.h"
#include "Basic/TmplPtr.h"
#include "GraphPoints/ClassRegistry.h"
#include "GraphPoints/GraphFit.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/Tracer.h"

namespace
{

// Accepts every position, or none, at once (reference distance 8).
class ConstantTracer : public vlf_Tracer
{
public:
    explicit ConstantTracer( int32 statusA = 0 ) : statusE( statusA ) {}
    void getSpecs( vlf_Specs& specsA ) const override
    {
        specsA = vlf_Specs();
        specsA.refDistanceE.set( 0, 1, 8.0f );
    }
    int32 evaluate( const eim_ByteImage&, vlf_WayPoint& wayPointA ) const override
    {
        wayPointA.statusE = statusE;
        wayPointA.stageE = 1;
        wayPointA.confidenceE = statusE == 0 ? 2.0f : 0.0f;
        return statusE;
    }
    int32 statusE;
};

// One call, timed by the benchmark; refusals by the library are counted.
template< class F >
void hostileBench( benchmark::State& stateA, F callA )
{
    bool refusedL = false;
    for( auto _ : stateA )
    {
        try
        {
            callA();
        }
        catch( const ert_Error& )
        {
            refusedL = true;
        }
    }
    stateA.counters[ "refused" ] = refusedL ? 1 : 0;
}

void scanBench( benchmark::State& stateA, int32 tileA, int32 scalesA, float minA, float maxA, int32 statusA )
{
    vlf_TiledDetector detectorL;
    detectorL.tileSizeE = vlf_PatchSize( tileA, tileA );
    detectorL.scalesPerOctaveE = scalesA;
    detectorL.minDistanceE = minA;
    detectorL.maxDistanceE = maxA;
    ert_holdNew< ConstantTracer >( detectorL.scanTracerE.ptr(), statusA );
    detectorL.localTracerE.ptr() = detectorL.scanTracerE.ptr();
    const eim_ByteImage frameL( 640, 480 );
    vde_DetInfoArr infoL;
    hostileBench( stateA, [ & ] { detectorL.process( frameL, infoL ); } );
    stateA.counters[ "evaluations" ] = double( detectorL.plan( 640, 480 ).evaluations );
}

// 1 x 1 tiles, every position accepted, at one scale: 308321 evaluations
// (within the limit), the batch of hits bounded (805 s before, in the hit
// logger's insertion).
void BM_HostileOnePixelTilesOneScale( benchmark::State& stateA )
{
    scanBench( stateA, 1, 2, 8, 8.5f, 0 );
}
BENCHMARK( BM_HostileOnePixelTilesOneScale )->Unit( benchmark::kMillisecond );

// The same from scale 1 up: over the limit, refused.
void BM_HostileOnePixelTiles( benchmark::State& stateA )
{
    scanBench( stateA, 1, 2, 8, -1, 0 );
}
BENCHMARK( BM_HostileOnePixelTiles )->Unit( benchmark::kMillisecond );

// 1 x 1 tiles, 256 scales per octave from the smallest faces: 1.75e9
// evaluations planned, refused (48 s before, with a tracer that rejects at
// once).
void BM_HostileScalesPerOctave( benchmark::State& stateA )
{
    scanBench( stateA, 1, 256, 1, -1, -1 );
}
BENCHMARK( BM_HostileScalesPerOctave )->Unit( benchmark::kMillisecond );

// 64 x 64 tiles from the smallest faces: copies of 12 million pixels,
// refused.
void BM_HostileEnlargedCopies( benchmark::State& stateA )
{
    scanBench( stateA, 64, 2, 1, -1, -1 );
}
BENCHMARK( BM_HostileEnlargedCopies )->Unit( benchmark::kMillisecond );

// A batch whose hits all lie within the collect distance of each other, the
// newest the heaviest each time: every add walks every hit held, up to the
// batch's bound; further hits are not taken.
void BM_HostileHitsAllLinked( benchmark::State& stateA )
{
    const int32 countL = int32( stateA.range( 0 ) );
    std::vector< vlf_Hit > hitsL;
    for( int32 iL = 0; iL < countL; ++iL )
        hitsL.emplace_back( ets_Float2DVec( float( iL % 97 ) * 0.01f, float( iL % 89 ) * 0.01f ), float( iL ) );
    vlf_HitLogger loggerL;
    loggerL.collectDistanceE = 1e6f;
    hostileBench( stateA, [ & ] {
        loggerL.clear();
        for( const vlf_Hit& hitL : hitsL ) loggerL.add( hitL );
        benchmark::DoNotOptimize( loggerL.cluster() );
    } );
    stateA.counters[ "held" ] = double( loggerL.hitCount() );
}
BENCHMARK( BM_HostileHitsAllLinked )->Arg( 8192 )->Arg( 65536 )->Unit( benchmark::kMillisecond );

// A face graph warped through its common nodes with the thin-plate kernel:
// 512 nodes fit, 1400 (38 KB stored; 8 s before) are refused.
void BM_HostileGraphWarp( benchmark::State& stateA )
{
    egp_init();
    const int32 nodesL = int32( stateA.range( 0 ) );
    egp_SpatialGraph srcL, dstL;
    std::mt19937 randomL( 7 );
    for( int32 iL = 0; iL < nodesL; ++iL )
    {
        egp_SpatialNode& aL = srcL.newNode();
        aL.idE = iL;
        aL.positionE = ets_Float3DVec( float( randomL() % 10000 ) / 10, float( randomL() % 10000 ) / 10, float( randomL() % 100 ) );
        egp_SpatialNode& bL = dstL.newNode();
        bL.idE = iL;
        bL.positionE = ets_Float3DVec( aL.positionE.xE + 1, aL.positionE.yE - 2, aL.positionE.zE );
    }
    ege_RBFMap3D warpL;
    hostileBench( stateA, [ & ] { egp_commonNodeRBFMap( srcL, dstL, warpL, ets_LINEAR, ege_RBF_THIN_PLATE_SPLINE ); } );
}
BENCHMARK( BM_HostileGraphWarp )->Arg( 512 )->Arg( 1400 )->Unit( benchmark::kMillisecond );

} // namespace
