// The scan pyramid of the tiled detector on a 640 x 480 frame: the
// fixed-point rescale beside OpenCV's INTER_LINEAR resize, the in-place
// halving beside INTER_AREA, the quarter turns beside cv::rotate, and one
// whole scan with a tracer that rejects every position (the detector's own
// bookkeeping: pyramid, grid, clustering). Single thread; outputs allocated
// before the timed loops.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/TmplPtr.h"
#include "BenchFrame.h"
#include "Image/ByteImage.h"
#include "ScanPeer.h"
#include "v_LocalFeature/ScaleByteImage.h"
#include "v_LocalFeature/ScanGeometry.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/Tracer.h"

namespace
{

constexpr int32 frameWidth = 640;
constexpr int32 frameHeight = 480;

const eim_ByteImage& frame()
{
    return benchFrame();
}

double mismatches( const uint8* aA, const uint8* bA, int32 countA )
{
    int32 differentL = 0;
    for( int32 iL = 0; iL < countA; ++iL ) differentL += aA[ iL ] != bA[ iL ];
    return double( differentL );
}

void BM_ScaleByteImage( benchmark::State& stateA )
{
    const double factorL = double( stateA.range( 0 ) ) / 100.0;
    eim_ByteImage dstL;
    vlf_ScaleScratch scratchL;
    vlf_scaleByteImage( frame(), factorL, dstL, scratchL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        vlf_scaleByteImage( frame(), factorL, dstL, scratchL );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "elements" ] = double( dstL.size() );
}
BENCHMARK( BM_ScaleByteImage )->Arg( 137 )->Arg( 200 )->Arg( 350 )->Arg( 50 );

void BM_CvResizeLinear( benchmark::State& stateA )
{
    scanPeerSingleThread();
    eim_ByteImage oursL;
    vlf_scaleByteImage( frame(), double( stateA.range( 0 ) ) / 100.0, oursL );
    std::vector< uint8 > dstL( size_t( oursL.size() ) );
    for( auto _ : stateA )
    {
        scanPeerResize( frame().data(), frameWidth, frameHeight, dstL.data(), oursL.width(), oursL.height(), false );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.counters[ "elements" ] = double( oursL.size() );
}
BENCHMARK( BM_CvResizeLinear )->Arg( 137 )->Arg( 200 )->Arg( 350 )->Arg( 50 );

void BM_HalveInPlace( benchmark::State& stateA )
{
    eim_ByteImage imageL( frame() );
    vlf_halveInPlace( imageL );
    // The same bytes as OpenCV's INTER_AREA halving.
    std::vector< uint8 > peerL( size_t( imageL.size() ) );
    scanPeerResize( frame().data(), frameWidth, frameHeight, peerL.data(), imageL.width(), imageL.height(), true );
    const double differentL = mismatches( imageL.data(), peerL.data(), imageL.size() );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        stateA.PauseTiming();
        imageL.size( frameWidth, frameHeight );
        std::memcpy( imageL.data(), frame().data(), size_t( frame().size() ) );
        stateA.ResumeTiming();
        vlf_halveInPlace( imageL );
        benchmark::DoNotOptimize( imageL.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "mismatches" ] = differentL;
    stateA.counters[ "elements" ] = double( imageL.size() );
}
BENCHMARK( BM_HalveInPlace );

void BM_CvResizeArea( benchmark::State& stateA )
{
    scanPeerSingleThread();
    std::vector< uint8 > dstL( size_t( frameWidth / 2 * frameHeight / 2 ) );
    for( auto _ : stateA )
    {
        scanPeerResize( frame().data(), frameWidth, frameHeight, dstL.data(), frameWidth / 2, frameHeight / 2, true );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.counters[ "elements" ] = double( dstL.size() );
}
BENCHMARK( BM_CvResizeArea );

void BM_TurnQuarter( benchmark::State& stateA )
{
    const int32 quarterL = int32( stateA.range( 0 ) );
    eim_ByteImage dstL;
    vlf_turnQuarter( frame(), quarterL, dstL );
    std::vector< uint8 > peerL( size_t( dstL.size() ) );
    scanPeerRotate( frame().data(), frameWidth, frameHeight, quarterL, peerL.data() );
    const double differentL = mismatches( dstL.data(), peerL.data(), dstL.size() );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        vlf_turnQuarter( frame(), quarterL, dstL );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "mismatches" ] = differentL;
    stateA.counters[ "elements" ] = double( dstL.size() );
}
BENCHMARK( BM_TurnQuarter )->Arg( 1 )->Arg( 2 )->Arg( 3 );

void BM_CvRotate( benchmark::State& stateA )
{
    scanPeerSingleThread();
    std::vector< uint8 > dstL( size_t( frameWidth * frameHeight ) );
    for( auto _ : stateA )
    {
        scanPeerRotate( frame().data(), frameWidth, frameHeight, int( stateA.range( 0 ) ), dstL.data() );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.counters[ "elements" ] = double( dstL.size() );
}
BENCHMARK( BM_CvRotate )->Arg( 1 )->Arg( 2 )->Arg( 3 );

// The mean time per call of each of the calls, from 200 rounds of bursts of
// about a millisecond of each in turn, so that all see the same load of the
// shared machine.
std::vector< double > alternatingSeconds( const std::vector< std::function< void() > >& callsA )
{
    const auto secondsL = []( const std::function< void() >& callA, int32 repsA ) {
        const auto startL = std::chrono::steady_clock::now();
        for( int32 iL = 0; iL < repsA; ++iL ) callA();
        return std::chrono::duration< double >( std::chrono::steady_clock::now() - startL ).count();
    };
    std::vector< int32 > repsL;
    for( const auto& callL : callsA )
    {
        callL();
        const double onceL = secondsL( callL, 3 ) / 3;
        repsL.push_back( onceL >= 1e-3 ? 1 : int32( 1e-3 / onceL ) );
    }
    std::vector< double > totalL( callsA.size(), 0.0 );
    for( int32 roundL = 0; roundL < 200; ++roundL )
        for( size_t iL = 0; iL < callsA.size(); ++iL ) totalL[ iL ] += secondsL( callsA[ iL ], repsL[ iL ] ) / repsL[ iL ];
    return totalL;
}

double alternatingRatio( const std::function< void() >& oursA, const std::function< void() >& peerA )
{
    const std::vector< double > secondsL = alternatingSeconds( { oursA, peerA } );
    return secondsL[ 0 ] / secondsL[ 1 ];
}

// The ratio of every pair from alternating bursts, as counters: "rescale
// 137" is vlf_scaleByteImage by 1.37 over cv::resize, and so on.
void BM_AlternatingRatios( benchmark::State& stateA )
{
    scanPeerSingleThread();
    const eim_ByteImage& srcL = frame();
    std::vector< std::pair< std::string, double > > ratiosL;
    for( int32 percentL : { 137, 200, 350, 50 } )
    {
        const double factorL = percentL / 100.0;
        eim_ByteImage dstL;
        vlf_ScaleScratch scratchL;
        vlf_scaleByteImage( srcL, factorL, dstL, scratchL );
        std::vector< uint8 > peerL( size_t( dstL.size() ) );
        ratiosL.emplace_back( "rescale " + std::to_string( percentL ),
                              alternatingRatio( [ & ] { vlf_scaleByteImage( srcL, factorL, dstL, scratchL ); },
                                                [ & ] {
                                                    scanPeerResize( srcL.data(), frameWidth, frameHeight, peerL.data(),
                                                                    dstL.width(), dstL.height(), false );
                                                } ) );
    }
    {
        eim_ByteImage imageL( srcL );
        std::vector< uint8 > peerL( size_t( frameWidth / 2 * frameHeight / 2 ) );
        // The halving works in place, so each call first copies the frame
        // back; the copy alone is timed beside and taken off.
        const auto restoreL = [ & ] {
            imageL.size( frameWidth, frameHeight );
            std::memcpy( imageL.data(), srcL.data(), size_t( srcL.size() ) );
        };
        const std::vector< double > secondsL = alternatingSeconds( {
            [ & ] {
                restoreL();
                vlf_halveInPlace( imageL );
            },
            [ & ] {
                scanPeerResize( srcL.data(), frameWidth, frameHeight, peerL.data(), frameWidth / 2, frameHeight / 2, true );
            },
            restoreL,
        } );
        ratiosL.emplace_back( "halving", ( secondsL[ 0 ] - secondsL[ 2 ] ) / secondsL[ 1 ] );
    }
    for( int32 quarterL : { 1, 2, 3 } )
    {
        eim_ByteImage dstL;
        std::vector< uint8 > peerL( size_t( srcL.size() ) );
        ratiosL.emplace_back( "turn " + std::to_string( quarterL ),
                              alternatingRatio( [ & ] { vlf_turnQuarter( srcL, quarterL, dstL ); },
                                                [ & ] { scanPeerRotate( srcL.data(), frameWidth, frameHeight, quarterL, peerL.data() ); } ) );
    }
    for( auto _ : stateA ) benchmark::DoNotOptimize( ratiosL.data() );
    for( const auto& [ nameL, ratioL ] : ratiosL ) stateA.counters[ nameL ] = ratioL;
}
BENCHMARK( BM_AlternatingRatios )->Iterations( 1 )->Unit( benchmark::kMillisecond );

// Rejects every position at once: what remains is the detector's own work.
class RejectingTracer : public vlf_Tracer
{
public:
    void getSpecs( vlf_Specs& specsA ) const override
    {
        specsA = vlf_Specs();
        specsA.refDistanceE.set( 0, 1, 12.0f );
    }
    int32 evaluate( const eim_ByteImage&, vlf_WayPoint& wayPointA ) const override
    {
        wayPointA.statusE = -1;
        return -1;
    }
};

// The whole scan of a frame, upright only (range 1) or in all four
// quarters (range 4): faces from 20 pixels up, 8 x 8 tiles, two scales per
// octave.
void BM_Process( benchmark::State& stateA )
{
    vlf_TiledDetector detectorL;
    detectorL.tileSizeE = vlf_PatchSize( 8, 8 );
    detectorL.setDistanceRange( 20.0f, -1.0f );
    if( stateA.range( 0 ) == 4 ) detectorL.setRollRange( -180.0f, 360.0f );
    ert_holdNew< RejectingTracer >( detectorL.scanTracerE.ptr() );
    detectorL.localTracerE.ptr() = detectorL.scanTracerE.ptr();
    vde_DetInfoArr infoL;
    detectorL.process( frame(), infoL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        detectorL.process( frame(), infoL );
        benchmark::DoNotOptimize( infoL.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
}
BENCHMARK( BM_Process )->Arg( 1 )->Arg( 4 )->Unit( benchmark::kMicrosecond );

} // namespace
