// One frame of the multi-face tracker on a 640 x 480 frame of unmoving
// textured squares (the scenes of the tracker tests: the tiled detector with
// the blob tracer standing in for the networks, tracks of a scan revisor, a
// Gabor flow and an in-plane filter), with 1 and 5 tracks: a frame without a
// detector run (every hardware rectangle covered), and a frame with one (one
// more rectangle, smaller than the squares' and without a square, makes a
// quadrant run every fourth frame; the three frames between are stepped
// outside the timing). Single thread. Counters: elements (the tracks),
// allocs (per timed frame), runs (detector runs per timed frame).

#include <benchmark/benchmark.h>

#include <vector>

#include "Basic/Memory.h"
#include "Scene.h"
#include "support/VisionTestLibs.h"

namespace
{

void multiFrame( benchmark::State& stateA, int32 tracksA, bool runA )
{
    vlfTestInit();
    const ets_Float2DVec placesL[] = { ets_Float2DVec( 60, 60 ), ets_Float2DVec( 300, 60 ), ets_Float2DVec( 540, 60 ),
                                       ets_Float2DVec( 160, 300 ), ets_Float2DVec( 420, 300 ) };
    std::vector< Square > squaresL;
    for( int32 iL = 0; iL < tracksA; ++iL )
        squaresL.push_back( Square( uint32( 100 + iL ), placesL[ iL ], ets_Float2DVec( 0, 0 ) ) );
    const eim_ByteImage frameL = render( squaresL, 0 );
    std::vector< float > blockL = hardwareOf( squaresL, 0 );
    if( runA )
    {
        for( float vL : { 590.0f, 420.0f, 630.0f, 460.0f, 0.0f, 0.0f, 0.0f, 0.0f } ) blockL.push_back( vL );
        blockL[ 1 ] += 8;
    }
    vtr_MultiTracker trackerL;
    setUpScene( trackerL );
    trackerL.setHwResult( blockL.data() );
    vde_TrackInfoArr infosL;
    // Frames 0 to 8: the tracks start and stop revising; frame 12 is the
    // first timed one with a run.
    for( int32 fL = 0; fL < 9; ++fL ) trackerL.process( frameL, -1, infosL );
    if( trackerL.trackCount() != tracksA ) stateA.SkipWithError( "the scene does not give one track per square" );
    int64 allocationsL = 0;
    int64 runsL = 0;
    for( auto _ : stateA )
    {
        if( runA )
        {
            stateA.PauseTiming();
            for( int32 fL = 0; fL < 3; ++fL ) trackerL.process( frameL, -1, infosL );
            stateA.ResumeTiming();
        }
        const int64 beforeL = ert_blockAllocations();
        trackerL.process( frameL, -1, infosL );
        allocationsL += ert_blockAllocations() - beforeL;
        runsL += trackerL.lastDetectionFrame() == trackerL.frameCounter() ? 1 : 0;
    }
    const double framesL = double( stateA.iterations() );
    stateA.counters[ "allocs" ] = double( allocationsL ) / framesL;
    stateA.counters[ "runs" ] = double( runsL ) / framesL;
    stateA.counters[ "elements" ] = double( tracksA );
}

void BM_MultiTrackerFrame( benchmark::State& stateA )
{
    multiFrame( stateA, int32( stateA.range( 0 ) ), false );
}
BENCHMARK( BM_MultiTrackerFrame )->Arg( 1 )->Arg( 5 );

void BM_MultiTrackerFrameWithRun( benchmark::State& stateA )
{
    multiFrame( stateA, int32( stateA.range( 0 ) ), true );
}
BENCHMARK( BM_MultiTrackerFrameWithRun )->Arg( 1 )->Arg( 5 );

} // namespace
