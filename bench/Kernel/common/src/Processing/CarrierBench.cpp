// A camera frame into a carrier: putImage of a 640 x 480 NV21 frame (the Y
// plane copied, the V, U pairs at half resolution converted and spread over
// the full-size chroma plane) beside OpenCV's cv::cvtColor
// COLOR_YUV2RGB_NV21 of the same bytes into an RGB frame (the work a caller
// without the carrier would do to get at the colours). Single thread; outputs
// allocated before the timed loops, the allocs counter the kernel's
// allocations per call (0 once warm).

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "Processing/ClassRegistry.h"
#include "Processing/CommonDCR.h"
#if defined( KMX_BENCH_OPENCV )
#include "OpenCVNv21Peer.h"
#endif

namespace
{

constexpr int32 widthS = 640;
constexpr int32 heightS = 480;

// Smooth shading and some texture, like a camera's.
const std::vector< uint8 >& nv21Frame()
{
    static const std::vector< uint8 > frameS = [] {
        std::vector< uint8 > frameL( size_t( widthS * heightS * 3 / 2 ) );
        uint32 seedL = 12345;
        for( size_t iL = 0; iL < frameL.size(); ++iL )
        {
            seedL = seedL * 1664525u + 1013904223u;
            frameL[ iL ] = uint8( ( iL % size_t( widthS ) ) / 3 + ( seedL >> 28 ) + ( iL < size_t( widthS * heightS ) ? 0 : 64 ) );
        }
        return frameL;
    }();
    return frameS;
}

void BM_PutImageNv21( benchmark::State& stateA )
{
    epi_init();
    const std::vector< uint8 >& frameL = nv21Frame();
    const uint8* vuL = frameL.data() + widthS * heightS;
    epi_CommonDCR carrierL;
    auto putL = [ & ] {
        carrierL.putImage( widthS, heightS, frameL.data(), 1, widthS, vuL + 1, 2, widthS, vuL, 2, widthS,
                           epi_YUV_420_888_NV21 );
    };
    putL();
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA ) putL();
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.counters[ "elements" ] = double( widthS * heightS );
}
BENCHMARK( BM_PutImageNv21 );

#if defined( KMX_BENCH_OPENCV )
void BM_CvtColorNv21( benchmark::State& stateA )
{
    OpenCVNv21Peer peerL( nv21Frame().data(), widthS, heightS );
    for( auto _ : stateA )
    {
        peerL.convert();
        benchmark::DoNotOptimize( peerL.first() );
    }
    stateA.counters[ "elements" ] = double( widthS * heightS );
}
BENCHMARK( BM_CvtColorNv21 );
#endif

} // namespace

BENCH_RATIOS_MAIN( std::pair< std::string, std::string >( "BM_PutImageNv21", "BM_CvtColorNv21" ) )
