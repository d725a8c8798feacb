// Colour frames through the exported carrier: putImage of a 640 x 480 RGB
// frame (luminance and full-resolution chroma) beside OpenCV's cv::cvtColor
// COLOR_RGB2YUV of the same bytes, and getImage of that carrier as RGB beside
// COLOR_YUV2RGB of an interleaved Y, U, V frame. Single thread; outputs
// allocated before the timed loops, the allocs counter the kernel's
// allocations per call (0 once warm).

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "OpenCVColourPeer.h"
#include "v_QKSDK/DCR.h"

namespace
{

constexpr int32 widthS = 640;
constexpr int32 heightS = 480;

// Smooth shading and some texture, like a camera's.
const std::vector< uint8 >& rgbFrame()
{
    static const std::vector< uint8 > frameS = [] {
        std::vector< uint8 > frameL( size_t( widthS * heightS * 3 ) );
        uint32 seedL = 12345;
        for( size_t iL = 0; iL < frameL.size(); ++iL )
        {
            seedL = seedL * 1664525u + 1013904223u;
            frameL[ iL ] = uint8( ( iL / 3 % size_t( widthS ) ) / 3 + ( seedL >> 28 ) + 40 * ( iL % 3 ) );
        }
        return frameL;
    }();
    return frameS;
}

void countPerCall( benchmark::State& stateA, int64 beforeA )
{
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeA ) / double( stateA.iterations() );
    stateA.counters[ "elements" ] = double( widthS * heightS );
}

void BM_PutImageRgb( benchmark::State& stateA )
{
    vtk_DCR dcrL;
    const uint8* rgbL = rgbFrame().data();
    dcrL.putImage( rgbL, widthS, heightS, vtk_RGB_BYTE );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA ) dcrL.putImage( rgbL, widthS, heightS, vtk_RGB_BYTE );
    countPerCall( stateA, beforeL );
}
BENCHMARK( BM_PutImageRgb );

void BM_CvtColorRgbToYuv( benchmark::State& stateA )
{
    OpenCVColourPeer peerL( rgbFrame().data(), widthS, heightS, true );
    for( auto _ : stateA )
    {
        peerL.convert();
        benchmark::DoNotOptimize( peerL.first() );
    }
    stateA.counters[ "elements" ] = double( widthS * heightS );
}
BENCHMARK( BM_CvtColorRgbToYuv );

void BM_GetImageRgb( benchmark::State& stateA )
{
    vtk_DCR dcrL;
    dcrL.putImage( rgbFrame().data(), widthS, heightS, vtk_RGB_BYTE );
    std::vector< uint8 > outL( rgbFrame().size() );
    const int bytesL = int( outL.size() );
    dcrL.getImage( vtk_RGB_BYTE, nullptr, nullptr, outL.data(), bytesL );
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        dcrL.getImage( vtk_RGB_BYTE, nullptr, nullptr, outL.data(), bytesL );
        benchmark::DoNotOptimize( outL.data() );
    }
    countPerCall( stateA, beforeL );
}
BENCHMARK( BM_GetImageRgb );

void BM_CvtColorYuvToRgb( benchmark::State& stateA )
{
    // The frame's bytes taken as Y, U, V per pixel: the same work whatever
    // they are.
    OpenCVColourPeer peerL( rgbFrame().data(), widthS, heightS, false );
    for( auto _ : stateA )
    {
        peerL.convert();
        benchmark::DoNotOptimize( peerL.first() );
    }
    stateA.counters[ "elements" ] = double( widthS * heightS );
}
BENCHMARK( BM_CvtColorYuvToRgb );

} // namespace

BENCH_RATIOS_MAIN( std::pair< std::string, std::string >( "BM_PutImageRgb", "BM_CvtColorRgbToYuv" ),
                   std::pair< std::string, std::string >( "BM_GetImageRgb", "BM_CvtColorYuvToRgb" ) )
