// The face road of the exported interface beside OpenCV's cascade face
// detectors (haar and lbp of opencv-data), single thread, on the same
// inputs: the 640 x 480 frames of the moving-face scene (tests/api/fixtures)
// and the photographs of skimage (astronaut, the first face model's
// demonstration photograph, not in its training). Before the timings it
// prints which faces each finds (found, missed, false boxes). Then the
// ensemble detector's TrackFace with a detector run (new hardware
// rectangles, no track yet) and without (the faces tracked), and the
// allocations of a warm frame.
//
//   bench_api [benchmark flags]      (run from anywhere; paths are built in)

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "CascadePeer.h"
#include "api/Scene.h"
#include "v_QKSDK/EnsembleDetector.h"
#include "v_QKSDK/Module.h"

namespace
{

const std::string modelsS = TOLV_MODELS_DIR;
const std::string sceneS = TOLV_SCENE_DIR;
const std::string astronautS = TOLV_ASTRONAUT;

struct Box
{
    float xMin, yMin, xMax, yMax;
    float cx() const { return ( xMin + xMax ) / 2; }
    float cy() const { return ( yMin + yMax ) / 2; }
};

struct Truth
{
    float cx, cy, side;
};

const Scene& scene()
{
    static const Scene sceneS( ::sceneS );
    return sceneS;
}

// The photograph is a PNG, which the library does not read: OpenCV decodes
// it for both.
std::vector< unsigned char > astronautGrey( int32& wA, int32& hA )
{
    int wL = 0, hL = 0;
    std::vector< unsigned char > greyL = peerReadGrey( astronautS, wL, hL );
    wA = wL;
    hA = hL;
    return greyL;
}

vtk_GeneralModule& detectorModule()
{
    static vtk_GeneralModule* moduleS = []
    {
        vtk_GeneralModule* mL = new vtk_GeneralModule();
        mL->read( ( modelsS + "/face-detector.txt" ).c_str() );
        return mL;
    }();
    return *moduleS;
}

std::vector< Box > ourFaces( const unsigned char* greyA, int32 wA, int32 hA )
{
    vtk_DCR dcrL;
    dcrL.putImage( greyA, uint32( wA ), uint32( hA ), vtk_GRAY_BYTE );
    dcrL >> detectorModule();
    std::vector< Box > boxesL;
    for( int iL = 0; iL < 256; ++iL )
    {
        const vtk_DCR resultL = detectorModule().out();
        if( !resultL.approved() ) break;
        Box bL{};
        resultL.getBoundingBox( bL.xMin, bL.yMin, bL.xMax, bL.yMax );
        boxesL.push_back( bL );
    }
    return boxesL;
}

std::vector< Box > peerFaces( const CascadePeer& peerA, const unsigned char* greyA, int32 wA, int32 hA )
{
    std::vector< Box > boxesL;
    for( const CascadeBox& bL : peerA.detect( greyA, wA, hA, 40 ) )
        boxesL.push_back( { float( bL.x ), float( bL.y ), float( bL.x + bL.width ), float( bL.y + bL.height ) } );
    return boxesL;
}

const CascadePeer& haar()
{
    static const CascadePeer peerS( cascadePeerDir() + "/haarcascades/haarcascade_frontalface_default.xml" );
    return peerS;
}

const CascadePeer& lbp()
{
    static const CascadePeer peerS( cascadePeerDir() + "/lbpcascades/lbpcascade_frontalface_improved.xml" );
    return peerS;
}

// Found: a box whose centre lies within a third of the face's side of its
// centre; every other box is false.
void tally( const char* whoA, const std::vector< Box >& boxesA, const std::vector< Truth >& truthA, int& foundA,
            int& missedA, int& falseA )
{
    std::vector< bool > hitL( truthA.size() );
    for( const Box& bL : boxesA )
    {
        bool onL = false;
        for( size_t tL = 0; tL < truthA.size(); ++tL )
            if( std::hypot( bL.cx() - truthA[ tL ].cx, bL.cy() - truthA[ tL ].cy ) < truthA[ tL ].side / 3 )
            {
                hitL[ tL ] = true;
                onL = true;
            }
        falseA += onL ? 0 : 1;
    }
    for( bool hL : hitL ) ( hL ? foundA : missedA ) += 1;
    (void)whoA;
}

void printFindings()
{
    const Scene& sL = scene();
    std::printf( "%-28s %6s %6s %6s\n", "faces found on", "found", "missed", "false" );
    const char* namesL[] = { "ours (detector module)", "haar (OpenCV)", "lbp (OpenCV)" };
    for( int whoL = 0; whoL < 3; ++whoL )
    {
        int foundL = 0, missedL = 0, falseL = 0;
        for( int32 fL = 0; fL < 24; fL += 4 )
        {
            const std::vector< unsigned char > greyL = sL.frame( fL );
            std::vector< Truth > truthL;
            for( const SceneFace& faceL : sL.faces() )
                if( faceL.inside( fL, sL.width(), sL.height() ) )
                    truthL.push_back( { faceL.centreX( fL ), faceL.centreY( fL ), float( faceL.side ) } );
            const std::vector< Box > boxesL = whoL == 0 ? ourFaces( greyL.data(), sL.width(), sL.height() )
                                                        : peerFaces( whoL == 1 ? haar() : lbp(), greyL.data(),
                                                                     sL.width(), sL.height() );
            tally( namesL[ whoL ], boxesL, truthL, foundL, missedL, falseL );
        }
        std::printf( "%-28s %6d %6d %6d   (scene frames 0, 4, ..., 20)\n", namesL[ whoL ], foundL, missedL, falseL );
    }
    int32 wL = 0, hL = 0;
    const std::vector< unsigned char > photoL = astronautGrey( wL, hL );
    // The astronaut's face, by eye: centre (219, 102), about 95 pixels wide.
    const std::vector< Truth > truthL = { { 219, 102, 95 } };
    for( int whoL = 0; whoL < 3; ++whoL )
    {
        int foundL = 0, missedL = 0, falseL = 0;
        const std::vector< Box > boxesL =
            whoL == 0 ? ourFaces( photoL.data(), wL, hL ) : peerFaces( whoL == 1 ? haar() : lbp(), photoL.data(), wL, hL );
        tally( namesL[ whoL ], boxesL, truthL, foundL, missedL, falseL );
        std::printf( "%-28s %6d %6d %6d   (astronaut)\n", namesL[ whoL ], foundL, missedL, falseL );
    }
    std::printf( "\n" );
}

void sceneFrame( benchmark::State& stateA, int whoA )
{
    const Scene& sL = scene();
    const std::vector< unsigned char > greyL = sL.frame( 0 );
    for( auto _ : stateA )
    {
        const size_t nL = whoA == 0   ? ourFaces( greyL.data(), sL.width(), sL.height() ).size()
                          : whoA == 1 ? peerFaces( haar(), greyL.data(), sL.width(), sL.height() ).size()
                                      : peerFaces( lbp(), greyL.data(), sL.width(), sL.height() ).size();
        benchmark::DoNotOptimize( nL );
    }
    stateA.counters[ "elements" ] = 1;
}

void photo( benchmark::State& stateA, int whoA )
{
    int32 wL = 0, hL = 0;
    const std::vector< unsigned char > greyL = astronautGrey( wL, hL );
    for( auto _ : stateA )
    {
        const size_t nL = whoA == 0   ? ourFaces( greyL.data(), wL, hL ).size()
                          : whoA == 1 ? peerFaces( haar(), greyL.data(), wL, hL ).size()
                                      : peerFaces( lbp(), greyL.data(), wL, hL ).size();
        benchmark::DoNotOptimize( nL );
    }
    stateA.counters[ "elements" ] = 1;
}

void BM_OursFrame( benchmark::State& stateA ) { sceneFrame( stateA, 0 ); }
void BM_HaarFrame( benchmark::State& stateA ) { sceneFrame( stateA, 1 ); }
void BM_LbpFrame( benchmark::State& stateA ) { sceneFrame( stateA, 2 ); }
void BM_OursPhoto( benchmark::State& stateA ) { photo( stateA, 0 ); }
void BM_HaarPhoto( benchmark::State& stateA ) { photo( stateA, 1 ); }
void BM_LbpPhoto( benchmark::State& stateA ) { photo( stateA, 2 ); }

// TrackFace over the scene's frames 0, 2, ...: with a detector run, a fresh
// detector on every frame (new hardware rectangles and no track, so the
// tracker runs its detector); without, one detector that tracks the faces
// found at the start.
void BM_TrackFaceWithDetection( benchmark::State& stateA )
{
    const Scene& sL = scene();
    const std::vector< unsigned char > greyL = sL.frame( 0 );
    const std::vector< int32 > blockL = sL.hwBlock( 0 );
    std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    detectorL->Init( modelsS + "/face-tracker.txt" );
    for( auto _ : stateA )
    {
        stateA.PauseTiming();
        detectorL.reset( EnsembleDetector::CreateEnsembleDetector() );
        detectorL->Init( modelsS + "/face-tracker.txt" );
        detectorL->SetHwResult( blockL.data() );
        stateA.ResumeTiming();
        detectorL->TrackFace( const_cast< unsigned char* >( greyL.data() ), sL.width(), sL.height() );
    }
    stateA.counters[ "elements" ] = 1;
}

void BM_TrackFaceTracking( benchmark::State& stateA )
{
    const Scene& sL = scene();
    std::vector< std::vector< unsigned char > > framesL;
    for( int32 fL = 0; fL < 16; fL += 2 ) framesL.push_back( sL.frame( fL ) );
    std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    detectorL->Init( modelsS + "/face-tracker.txt" );
    detectorL->SetHwResult( sL.hwBlock( 0 ).data() );
    detectorL->TrackFace( framesL[ 0 ].data(), sL.width(), sL.height() );
    size_t iL = 0;
    for( auto _ : stateA )
    {
        // Back and forth over the frames, so the faces never jump.
        const size_t kL = iL % ( 2 * framesL.size() - 2 );
        std::vector< unsigned char >& frameL = framesL[ kL < framesL.size() ? kL : 2 * framesL.size() - 2 - kL ];
        detectorL->TrackFace( frameL.data(), sL.width(), sL.height() );
        ++iL;
    }
    stateA.counters[ "elements" ] = 1;
    stateA.counters[ "faces" ] = double( detectorL->NumTracks() );
}

BENCHMARK( BM_OursFrame )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_HaarFrame )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_LbpFrame )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_OursPhoto )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_HaarPhoto )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_LbpPhoto )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TrackFaceWithDetection )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_TrackFaceTracking )->Unit( benchmark::kMillisecond );

} // namespace

int main( int argcA, char** argvA )
{
    benchmark::Initialize( &argcA, argvA );
    if( benchmark::ReportUnrecognizedArguments( argcA, argvA ) ) return 1;
    cascadePeerSingleThread();
    if( haar().empty() || lbp().empty() )
    {
        std::fprintf( stderr, "bench_api: opencv-data's cascades are missing under %s\n", cascadePeerDir().c_str() );
        return 1;
    }
    printFindings();
    BenchRatioReporter reporterL( { { "BM_OursFrame", "BM_HaarFrame" }, { "BM_OursFrame", "BM_LbpFrame" },
                                    { "BM_OursPhoto", "BM_HaarPhoto" }, { "BM_OursPhoto", "BM_LbpPhoto" },
                                    { "BM_TrackFaceTracking", "BM_TrackFaceWithDetection" } } );
    benchmark::RunSpecifiedBenchmarks( &reporterL );
    benchmark::Shutdown();
    return 0;
}
