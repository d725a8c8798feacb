// The scan pyramid of the tiled detector on a 640 x 480 frame: the
// fixed-point rescale beside OpenCV's INTER_LINEAR resize, the in-place
// halving beside INTER_AREA, the quarter turns beside cv::rotate, and one
// whole scan with a tracer that rejects every position (the detector's own
// bookkeeping: pyramid, grid, clustering). Single thread; outputs allocated
// before the timed loops.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchRatios.h"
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

// These must equal the size of benchFrame(), because the peers get the frame as a bare pointer
// with these two numbers.
constexpr int32 frameWidth = 640;
constexpr int32 frameHeight = 480;

const eim_ByteImage& frame()
{
    return benchFrame();
}

// Counts the bytes that differ, as a double because it ends up in a benchmark counter; 0 means
// identical images. Both buffers must hold countA bytes.
double mismatches( const uint8* aA, const uint8* bA, int32 countA )
{
    int32 differentL = 0;
    for( int32 iL = 0; iL < countA; ++iL ) differentL += aA[ iL ] != bA[ iL ];
    return double( differentL );
}

// The range is the factor in percent, so 137 scales by 1.37. The call before the loop sizes dstL
// and scratchL, so "allocs" leaves out that first growth.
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
    // Scaled once by the library just for the output size: the peer then fills exactly as many
    // pixels, however the library rounds a size such as 480 * 1.37 = 657.6.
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

// The bytes are compared once, ahead of the loop, so the check costs no measured time;
// "mismatches" should be read together with the speed.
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
        // Halving overwrites its input, so each round needs the full frame again; without this the
        // second round would halve a 320 x 240 image. The size is set before the copy because the
        // image was left smaller. Pausing stops only the clock: allocations made while restoring
        // would still show in "allocs".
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
    // 320 x 240, the 76800 bytes that the in-place halving leaves.
    std::vector< uint8 > dstL( size_t( frameWidth / 2 * frameHeight / 2 ) );
    for( auto _ : stateA )
    {
        scanPeerResize( frame().data(), frameWidth, frameHeight, dstL.data(), frameWidth / 2, frameHeight / 2, true );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.counters[ "elements" ] = double( dstL.size() );
}
BENCHMARK( BM_CvResizeArea );

// The range is the number of quarter turns. The first call sizes dstL, which in turn gives the
// peer's buffer its size, and both results are compared before the timing starts.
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
    // A quarter turn may swap width and height but keeps the number of pixels, so one size serves
    // all three turns.
    std::vector< uint8 > dstL( size_t( frameWidth * frameHeight ) );
    for( auto _ : stateA )
    {
        scanPeerRotate( frame().data(), frameWidth, frameHeight, int( stateA.range( 0 ) ), dstL.data() );
        benchmark::DoNotOptimize( dstL.data() );
    }
    stateA.counters[ "elements" ] = double( dstL.size() );
}
BENCHMARK( BM_CvRotate )->Arg( 1 )->Arg( 2 )->Arg( 3 );

// The ratio of every pair from alternating bursts, as counters: "rescale
// 137" is vlf_scaleByteImage by 1.37 over cv::resize, and so on.
void BM_AlternatingRatios( benchmark::State& stateA )
{
    scanPeerSingleThread();
    const eim_ByteImage& srcL = frame();
    // All measuring happens while this list is filled, ahead of the benchmark loop; the names
    // become the counters' names.
    std::vector< std::pair< std::string, double > > ratiosL;
    for( int32 percentL : { 137, 200, 350, 50 } )
    {
        const double factorL = percentL / 100.0;
        eim_ByteImage dstL;
        vlf_ScaleScratch scratchL;
        // This call must come first: peerL and the peer's target size are both read from dstL.
        vlf_scaleByteImage( srcL, factorL, dstL, scratchL );
        std::vector< uint8 > peerL( size_t( dstL.size() ) );
        ratiosL.emplace_back( "rescale " + std::to_string( percentL ),
                              benchAlternatingRatio( [ & ] { vlf_scaleByteImage( srcL, factorL, dstL, scratchL ); },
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
        // The order of the three calls matters, as the seconds come back by position: 0 is copy
        // and halving, 1 is OpenCV, 2 is the copy alone.
        const std::vector< double > secondsL = benchAlternatingSeconds( {
            [ & ] {
                restoreL();
                vlf_halveInPlace( imageL );
            },
            [ & ] {
                scanPeerResize( srcL.data(), frameWidth, frameHeight, peerL.data(), frameWidth / 2, frameHeight / 2, true );
            },
            restoreL,
        } );
        // With 50 us for copy and halving, 10 us for the copy and 20 us for OpenCV, the ratio is (
        // 50 - 10 ) / 20 = 2.
        ratiosL.emplace_back( "halving", ( secondsL[ 0 ] - secondsL[ 2 ] ) / secondsL[ 1 ] );
    }
    for( int32 quarterL : { 1, 2, 3 } )
    {
        eim_ByteImage dstL;
        std::vector< uint8 > peerL( size_t( srcL.size() ) );
        ratiosL.emplace_back( "turn " + std::to_string( quarterL ),
                              benchAlternatingRatio( [ & ] { vlf_turnQuarter( srcL, quarterL, dstL ); },
                                                [ & ] { scanPeerRotate( srcL.data(), frameWidth, frameHeight, quarterL, peerL.data() ); } ) );
    }
    // The loop only satisfies the benchmark library, which expects it to run; the time it reports
    // means nothing here, the counters are the result.
    for( auto _ : stateA ) benchmark::DoNotOptimize( ratiosL.data() );
    for( const auto& [ nameL, ratioL ] : ratiosL ) stateA.counters[ nameL ] = ratioL;
}
BENCHMARK( BM_AlternatingRatios )->Iterations( 1 )->Unit( benchmark::kMillisecond );

// Rejects every position at once: what remains is the detector's own work.
class RejectingTracer : public vlf_Tracer
{
public:
    // Resets the specs before setting the reference distance, so nothing the caller left in them
    // survives.
    void getSpecs( vlf_Specs& specsA ) const override
    {
        specsA = vlf_Specs();
        specsA.refDistanceE.set( 0, 1, 12.0f );
    }
    // The status is both stored and returned, and the two must agree. SquareTracer calls this for
    // its own rejections.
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
    // With range 1 the detector keeps its default roll range.
    if( stateA.range( 0 ) == 4 ) detectorL.setRollRange( -180.0f, 360.0f );
    ert_holdNew< RejectingTracer >( detectorL.scanTracerE.ptr() );
    // Scan and refinement share one tracer object; no second one is made.
    detectorL.localTracerE.ptr() = detectorL.scanTracerE.ptr();
    vde_DetInfoArr infoL;
    // A first scan outside the loop lets the detector and infoL grow their buffers, so "allocs"
    // counts only what each later scan allocates.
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

// Accepts positions on bright pixels (the faces of the frames below) and
// moves them to the centre of the bright pixels around, as a network would
// centre a face; rejects the rest at once.
class SquareTracer : public RejectingTracer
{
public:
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override
    {
        // The conversion cuts towards zero. The bounds tests stand before the pixel test because
        // row( yL )[ xL ] may only be read inside the image.
        const int32 xL = int32( wayPointA.posE.xE ), yL = int32( wayPointA.posE.yE );
        if( xL < 0 || yL < 0 || xL >= imageA.width() || yL >= imageA.height() || imageA.row( yL )[ xL ] < 128 )
            return RejectingTracer::evaluate( imageA, wayPointA );
        // Averages the bright pixels of a 9 x 9 window clipped to the image. The pixel at the
        // centre has passed the test above, so countL is at least 1 and the division is defined.
        // At the corner ( 40, 60 ) of a square on the unscaled frame, columns 40 to 44 and rows 60
        // to 64 count, which moves the position to ( 42, 62 ).
        int32 countL = 0, sxL = 0, syL = 0;
        for( int32 vL = std::max( yL - 4, 0 ); vL <= std::min( yL + 4, imageA.height() - 1 ); ++vL )
            for( int32 uL = std::max( xL - 4, 0 ); uL <= std::min( xL + 4, imageA.width() - 1 ); ++uL )
                if( imageA.row( vL )[ uL ] >= 128 )
                {
                    ++countL;
                    sxL += uL;
                    syL += vL;
                }
        wayPointA.posE = ets_Float2DVec( float( sxL ) / float( countL ), float( syL ) / float( countL ) );
        wayPointA.statusE = 0;
        wayPointA.stageE = 1;
        wayPointA.confidenceE = 2;
        return 0;
    }
};

// A frame with faces: bright squares of 40 pixels on the textured frame.
eim_ByteImage faceFrame( int32 facesA )
{
    // Works on a copy, as the shared frame must stay the same for the other benchmarks.
    eim_ByteImage imageL( frame() );
    for( int32 fL = 0; fL < facesA; ++fL )
    {
        // Columns are 110 apart and rows cycle through 60, 150 and 240, so the squares never
        // touch. Six faces fit: the sixth covers columns 590 to 629, while a seventh would start
        // at 700, beyond the frame.
        const int32 x0L = 40 + 110 * fL, y0L = 60 + 90 * ( fL % 3 );
        for( int32 yL = y0L; yL < y0L + 40; ++yL )
            for( int32 xL = x0L; xL < x0L + 40; ++xL ) imageL.row( yL )[ xL ] = 240;
    }
    // Darkens the texture to below SquareTracer's threshold of 128, leaving the squares as the
    // only bright pixels. The texture reaches at most 199 + 31 = 230, so the value 240 marks a
    // square without doubt.
    for( int32 iL = 0; iL < imageL.size(); ++iL )
        if( imageL.data()[ iL ] >= 128 && imageL.data()[ iL ] != 240 ) imageL.data()[ iL ] = 127;
    return imageL;
}

// The whole scan of a frame with 0, 1 and 5 faces in all four quarters:
// rescale, halvings, turns, the grid, both loggers, the refinement and the
// detections (8 x 8 tiles, faces from 20 pixels up). "allocs" counts the
// kernel's allocations per call once warm.
void BM_ProcessFaces( benchmark::State& stateA )
{
    const eim_ByteImage imageL = faceFrame( int32( stateA.range( 0 ) ) );
    vlf_TiledDetector detectorL;
    detectorL.tileSizeE = vlf_PatchSize( 8, 8 );
    detectorL.setDistanceRange( 20.0f, -1.0f );
    detectorL.localLoggerE.collectDistanceE = 6;
    detectorL.globalLoggerE.collectDistanceE = 3;
    ert_holdNew< SquareTracer >( detectorL.scanTracerE.ptr() );
    detectorL.localTracerE.ptr() = detectorL.scanTracerE.ptr();
    vde_DetInfoArr infoL;
    detectorL.setRollRange( -180.0f, 360.0f );
    detectorL.process( imageL, infoL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        // Setting the roll range belongs to each round, so its cost is part of the time and of
        // "allocs".
        detectorL.setRollRange( -180.0f, 360.0f );
        detectorL.process( imageL, infoL );
        benchmark::DoNotOptimize( infoL.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    // A negative actE in the first entry marks a scan without detections, so the array's size
    // alone would not tell 0 from 1. Entry 0 must therefore exist even when no face is found.
    stateA.counters[ "detections" ] = double( infoL[ 0 ].actE >= 0 ? infoL.size() : 0 );
    // The planned number, worked out from the frame's size and the settings and not counted during
    // the scan; it does not depend on the faces drawn.
    stateA.counters[ "evaluations" ] = double( detectorL.plan( imageL.width(), imageL.height() ).evaluations );
}
BENCHMARK( BM_ProcessFaces )->Arg( 0 )->Arg( 1 )->Arg( 5 )->Unit( benchmark::kMicrosecond );

} // namespace
