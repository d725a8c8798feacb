// The byte image's rescale of a 640 x 480 frame beside OpenCV's cv::resize
// in the same run: 0.73x, 0.5x and 1.37x against INTER_LINEAR, and the
// halving (the same 0.5x call) against INTER_AREA, which averages 2 x 2
// blocks.
//
// The results are not OpenCV's: the rescale follows its own rules (pair
// averages width first, then bilinear sampling in float with truncation),
// which the tests hold bit for bit.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ImageBenchPairs.h"
#include "Image/ByteImage.h"
#if defined( KMX_BENCH_OPENCV )
#include "OpenCVPeer.h"
#else
// The interpolations of the cases, without the peer.
struct OpenCVPeer
{
    enum class Interpolation { linear, area };
};
#endif

namespace
{

constexpr int32 frameWidthS = 640;
constexpr int32 frameHeightS = 480;

struct Case
{
    const char* name;
    int32 width, height;
    OpenCVPeer::Interpolation interpolation;
};

// 0.73 x 640 = 467.2, 0.73 x 480 = 350.4; 1.37 x 640 = 876.8, 1.37 x 480 = 657.6.
const Case casesS[] = {
    { "0.73x", 467, 350, OpenCVPeer::Interpolation::linear },
    { "0.5x", 320, 240, OpenCVPeer::Interpolation::linear },
    { "1.37x", 877, 658, OpenCVPeer::Interpolation::linear },
    { "halving", 320, 240, OpenCVPeer::Interpolation::area },
};

// A frame with smooth shading and some texture, like a camera's.
const eim_ByteImage& frame()
{
    static const eim_ByteImage frameS = [] {
        eim_ByteImage imageL;
        imageL.size( frameWidthS, frameHeightS );
        uint32 seedL = 12345;
        for( int32 yL = 0; yL < frameHeightS; ++yL )
            for( int32 xL = 0; xL < frameWidthS; ++xL )
            {
                seedL = seedL * 1664525u + 1013904223u;
                imageL.data()[ yL * frameWidthS + xL ] = uint8( ( xL / 3 + yL / 2 + ( seedL >> 28 ) ) & 255 );
            }
        return imageL;
    }();
    return frameS;
}

} // namespace

void registerRescaleBenchmarks()
{
    for( const Case& caseL : casesS )
    {
        // The images and the peer live as long as the program.
        auto dstL = std::make_shared< eim_ByteImage >();
#if defined( KMX_BENCH_OPENCV )
        auto peerL = std::make_shared< OpenCVPeer >( frame().data(), frameWidthS, frameHeightS, caseL.width, caseL.height,
                                                     caseL.interpolation );
#endif
        const Case* caseP = &caseL;
        char labelL[ 64 ];
        std::snprintf( labelL, sizeof( labelL ), "%-8s %4i x %-4i %s", caseL.name, caseL.width, caseL.height,
                       caseL.interpolation == OpenCVPeer::Interpolation::area ? "INTER_AREA" : "INTER_LINEAR" );
        addBenchPair(
            "rescale of a 640 x 480 frame", labelL, std::string( "BM_Eim/" ) + caseL.name,
            std::string( "BM_OpenCV/" ) + caseL.name,
            [ dstL, caseP ] {
                dstL->rescale( frame(), caseP->width, caseP->height );
                benchmark::DoNotOptimize( dstL->data() );
            },
            BENCH_PEER( [ peerL ] {
                peerL->resize();
                benchmark::DoNotOptimize( peerL->result() );
            } ),
            int64( caseL.width ) * caseL.height );
    }
}
