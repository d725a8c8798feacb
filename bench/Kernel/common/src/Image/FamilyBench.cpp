// The template image family beside OpenCV in the same run, on a 640 x 480
// frame: grey to float and back (Mat::convertTo), colour to grey
// (cv::cvtColor RGB2GRAY), and rescales of the colour and the float frame
// by 0.73 (cv::resize INTER_LINEAR). The allocs counter of our benchmarks is
// the kernel's allocations per call: 0 once warm.
//
// Our results follow the library's own rules (float pixels truncated into
// bytes where OpenCV rounds and saturates; the luminance weights 19596,
// 38469, 7471; the rescale's halving before the blend), so the pairs
// compare the same work, not the same bytes.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Image/FloatImage.h"
#include "Image/RGBByteImage.h"
#include "ImageBenchPairs.h"
#if defined( KMX_BENCH_OPENCV )
#include "OpenCVFamilyPeer.h"
#endif

namespace
{

constexpr int32 widthS = 640;
constexpr int32 heightS = 480;
constexpr int32 smallWidthS = 467;
constexpr int32 smallHeightS = 350;

struct Inputs
{
    eim_ByteImage grey;
    eim_FloatImage floats;
    eim_RGBByteImage rgb;

    Inputs()
    {
        grey.size( widthS, heightS );
        rgb.size( widthS, heightS );
        uint32 seedL = 4711;
        for( int32 iL = 0; iL < grey.size(); ++iL )
        {
            seedL = seedL * 1664525u + 1013904223u;
            const int32 xL = iL % widthS, yL = iL / widthS;
            grey.data()[ iL ] = uint8( ( xL / 3 + yL / 2 + ( seedL >> 28 ) ) & 255 );
            rgb.data()[ iL ] = ebs_RGBByte( uint8( xL / 3 + ( seedL >> 29 ) ), uint8( yL / 2 ), uint8( ( xL + yL ) / 5 ) );
        }
        floats = grey;
    }
};

const Inputs& inputs()
{
    static const Inputs inputsS;
    return inputsS;
}

} // namespace

void registerFamilyBenchmarks()
{
#if defined( KMX_BENCH_OPENCV )
    const Inputs& inL = inputs();
    auto peerL = std::make_shared< OpenCVFamilyPeer >( widthS, heightS, inL.grey.data(),
                                                       reinterpret_cast< const uint8* >( inL.rgb.data() ) );
#endif
    const std::string groupL = "the image family on a 640 x 480 frame";
    const int64 frameL = int64( widthS ) * heightS;

    auto floatsL = std::make_shared< eim_FloatImage >();
    addBenchPair(
        groupL, "grey to float vs convertTo CV_32F", "BM_EimFamily/greyToFloat", "BM_OpenCVFamily/greyToFloat",
        [ floatsL ] {
            *floatsL = inputs().grey;
            benchmark::DoNotOptimize( floatsL->data() );
        },
        BENCH_PEER( [ peerL ] { peerL->greyToFloat(); } ), frameL );
    auto greyL = std::make_shared< eim_ByteImage >();
    addBenchPair(
        groupL, "float to grey vs convertTo CV_8U", "BM_EimFamily/floatToGrey", "BM_OpenCVFamily/floatToGrey",
        [ greyL ] {
            *greyL = inputs().floats;
            benchmark::DoNotOptimize( greyL->data() );
        },
        BENCH_PEER( [ peerL ] { peerL->floatToGrey(); } ), frameL );
    addBenchPair(
        groupL, "colour to grey vs RGB2GRAY", "BM_EimFamily/rgbToGrey", "BM_OpenCVFamily/rgbToGrey",
        [ greyL ] {
            *greyL = inputs().rgb;
            benchmark::DoNotOptimize( greyL->data() );
        },
        BENCH_PEER( [ peerL ] { peerL->rgbToGrey(); } ), frameL );
    auto rgbL = std::make_shared< eim_RGBByteImage >();
    addBenchPair(
        groupL, "colour rescale 0.73x vs INTER_LINEAR", "BM_EimFamily/rgbRescale", "BM_OpenCVFamily/rgbResize",
        [ rgbL ] {
            rgbL->rescale( inputs().rgb, smallWidthS, smallHeightS );
            benchmark::DoNotOptimize( rgbL->data() );
        },
        BENCH_PEER( [ peerL ] { peerL->resizeRgb( smallWidthS, smallHeightS ); } ), frameL );
    auto smallFloatsL = std::make_shared< eim_FloatImage >();
    addBenchPair(
        groupL, "float rescale 0.73x vs INTER_LINEAR", "BM_EimFamily/floatRescale", "BM_OpenCVFamily/floatResize",
        [ smallFloatsL ] {
            smallFloatsL->rescale( inputs().floats, smallWidthS, smallHeightS );
            benchmark::DoNotOptimize( smallFloatsL->data() );
        },
        BENCH_PEER( [ peerL ] { peerL->resizeFloat( smallWidthS, smallHeightS ); } ), frameL );
}
