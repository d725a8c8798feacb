// One step of the Gabor flow of the tests (a three-level, eight-direction
// bank, 16 points on a 64-pixel patch) on a 640 x 480 frame of smooth noise
// moved by 2 and 1 pixels and turned by 1 degree, beside OpenCV's pyramidal
// Lucas-Kanade flow (21 x 21 window, 3 levels) at the same 16 points of the
// same frames. Single thread. Counters: elements (the points), allocs (ours,
// per step once warm), error (the largest distance of a point from where the
// motion put it, pixels).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "Frames.h"
#include "LucasKanadePeer.h"
#include "v_Tracker/ClassRegistry.h"
#include "v_Tracker/Flow.h"

namespace
{

constexpr int32 pointCount = 16;

struct Scene
{
    eim_ByteImage frame0E;
    eim_ByteImage frame1E;
    ets_Float2DAlt motionE;
    egp_SpatialGraph faceE;
    vtr_GaborFlow flowE;

    Scene()
    {
        vtr_init();
        frame0E = smoothNoise( 640, 480, 20240501u, 1 );
        motionE = motion( 1, ets_Float2DVec( 300, 250 ), ets_Float2DVec( 2, 1 ) );
        frame1E = moved( frame0E, motionE );
        faceE = faceAt( 300, 250, 1.25f );
        flowE = gaborFlow();
    }

    // The patch points in frame coordinates.
    std::vector< float > points() const
    {
        vtr_GaborFlow flowL( flowE );
        flowL.init( frame0E, faceE );
        ets_Float2DAlt backL = flowL.initMap();
        backL.invert();
        std::vector< float > pointsL;
        for( int32 iL = 0; iL < flowE.initClusterE.size(); ++iL )
        {
            const ets_Float2DVec pL = backL.map( flowE.initClusterE[ iL ] );
            pointsL.push_back( pL.xE );
            pointsL.push_back( pL.yE );
        }
        return pointsL;
    }
};

const Scene& scene()
{
    static const Scene sceneS;
    return sceneS;
}

void BM_GaborFlowStep( benchmark::State& stateA )
{
    const Scene& sceneL = scene();
    const vtr_GaborFlow flowL( sceneL.flowE );
    flowL.init( sceneL.frame0E, sceneL.faceE );
    egp_SpatialGraph outL;
    flowL.process( sceneL.frame1E, outL );
    float errorL = 0;
    for( int32 iL = 0; iL < outL.nodeCount(); ++iL )
    {
        const ets_Float3DVec& pL = sceneL.faceE.position( iL );
        const ets_Float2DVec wantL = sceneL.motionE.map( ets_Float2DVec( pL.xE, pL.yE ) );
        errorL = std::max( errorL, std::hypot( outL.position( iL ).xE - wantL.xE, outL.position( iL ).yE - wantL.yE ) );
    }
    const int64 beforeL = ert_blockAllocations();
    bool backL = false;
    for( auto _ : stateA )
    {
        benchmark::DoNotOptimize( flowL.process( backL ? sceneL.frame0E : sceneL.frame1E, outL ) );
        backL = !backL;
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "error" ] = double( errorL );
    stateA.counters[ "elements" ] = double( pointCount );
}
BENCHMARK( BM_GaborFlowStep );

void BM_CvPyrLK( benchmark::State& stateA )
{
    lucasKanadeSingleThread();
    const Scene& sceneL = scene();
    const std::vector< float > pointsL = sceneL.points();
    std::vector< float > movedL( pointsL.size() );
    std::vector< unsigned char > foundL( pointsL.size() / 2 );
    const int32 countL = int32( foundL.size() );
    int foundCountL = 0;
    for( auto _ : stateA )
    {
        foundCountL = lucasKanade( sceneL.frame0E.data(), sceneL.frame1E.data(), 640, 480, pointsL.data(), countL,
                                   movedL.data(), foundL.data() );
        benchmark::DoNotOptimize( movedL.data() );
    }
    float errorL = 0;
    for( int32 iL = 0; iL < countL; ++iL )
    {
        const ets_Float2DVec wantL = sceneL.motionE.map( ets_Float2DVec( pointsL[ 2 * iL ], pointsL[ 2 * iL + 1 ] ) );
        errorL = std::max( errorL, std::hypot( movedL[ 2 * iL ] - wantL.xE, movedL[ 2 * iL + 1 ] - wantL.yE ) );
    }
    stateA.counters[ "found" ] = double( foundCountL );
    stateA.counters[ "error" ] = double( errorL );
    stateA.counters[ "elements" ] = double( countL );
}
BENCHMARK( BM_CvPyrLK );

} // namespace

BENCH_RATIOS_MAIN( std::pair< std::string, std::string >( "BM_GaborFlowStep", "BM_CvPyrLK" ) )
