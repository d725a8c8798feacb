// The frame path beside OpenCV in the same run: a 640 x 480 camera frame
// with chroma at half resolution to RGB (cv::cvtColor NV21), RGB to a frame
// (cv::cvtColor to I420, which also halves the chroma, and to YUV at full
// resolution, which matches our output), one pyramid level and a 4-level
// pyramid (cv::pyrDown, and cv::resize INTER_AREA, whose 2 x 2 rounded
// means are ours bit for bit), and a 64 x 64 patch warped out of the frame
// at 20 degrees and scale 0.6 (cv::warpAffine INTER_LINEAR). The allocs
// counter of our benchmarks is the kernel's allocations per call: 0 once
// warm.
//
// Our results follow the library's own integer and fixed-point rules, which
// the tests hold bit for bit; OpenCV's colour conversions use other
// coefficients (limited-range BT.601) and its warp 5-bit fractions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ImageBenchPairs.h"
#include "Image/Colour.h"
#include "Image/PyramidalImage.h"
#include "Image/SegmLCByteImage.h"
#include "Image/Warp.h"
#if defined( KMX_BENCH_OPENCV )
#include "OpenCVFramePeer.h"
#endif

namespace
{

constexpr int32 widthS = 640;
constexpr int32 heightS = 480;
constexpr int32 patchS = 64;

uint32 nextRandom( uint32& seedA )
{
    seedA = seedA * 1664525u + 1013904223u;
    return seedA >> 24;
}

// Smooth shading and some texture, like a camera's, in every plane.
struct Inputs
{
    eim_ByteImage grey;
    ebs_ObjectPtr y, uv;
    eim_TmplImage< ebs_RGBByte > rgb;
    std::vector< uint8 > vu; // the chroma as NV21 holds it: v first

    Inputs()
    {
        ert_holdNew< eim_ByteImage >( y );
        ert_holdNew< eim_UVByteImage >( uv );
        eim_ByteImage& yL = static_cast< eim_ByteImage& >( *y );
        eim_UVByteImage& uvL = static_cast< eim_UVByteImage& >( *uv );
        yL.size( widthS, heightS );
        uvL.size( widthS / 2, heightS / 2 );
        rgb.size( widthS, heightS );
        uint32 seedL = 12345;
        for( int32 rL = 0; rL < heightS; ++rL )
            for( int32 cL = 0; cL < widthS; ++cL )
            {
                yL.row( rL )[ cL ] = uint8( ( cL / 3 + rL / 2 + ( nextRandom( seedL ) >> 4 ) ) & 255 );
                rgb.row( rL )[ cL ] = ebs_RGBByte( uint8( cL / 3 + ( nextRandom( seedL ) >> 5 ) ), uint8( rL / 2 ),
                                                   uint8( ( cL + rL ) / 5 ) );
            }
        for( int32 iL = 0; iL < uvL.size(); ++iL )
            uvL.data()[ iL ] = ebs_UVByte( uint8( 96 + ( iL % 61 ) ), uint8( 160 - ( iL % 47 ) ) );
        for( const ebs_UVByte& pL : uvL )
        {
            vu.push_back( pL.v );
            vu.push_back( pL.u );
        }
        grey = yL;
    }
};

const Inputs& inputs()
{
    static const Inputs inputsS;
    return inputsS;
}

// The patch's map: source to patch, scale 0.6 rotated by 20 degrees about
// the frame's centre, which lands on the patch's centre. OpenCV samples
// destination pixel p at the inverse of its map at p; the fixed-point warp
// with its pixel-centre option at the inverse at p + 1/2, less 1/2. For the
// same sampling OpenCV takes that map shifted by half a pixel on both sides,
// m( q + 1/2 ) - 1/2: the same matrix, t + M (1/2, 1/2) - (1/2, 1/2).
struct PatchMap
{
    double m[ 6 ], centred[ 6 ];
    ets_Float2DAlt alt;

    PatchMap()
    {
        const double angleL = 20.0 * M_PI / 180.0, scaleL = 0.6;
        const double cL = scaleL * std::cos( angleL ), sL = scaleL * std::sin( angleL );
        const double txL = patchS / 2.0 - ( cL * widthS / 2.0 - sL * heightS / 2.0 );
        const double tyL = patchS / 2.0 - ( sL * widthS / 2.0 + cL * heightS / 2.0 );
        const double mL[ 6 ] = { cL, -sL, txL, sL, cL, tyL };
        for( int32 iL = 0; iL < 6; ++iL ) m[ iL ] = centred[ iL ] = mL[ iL ];
        centred[ 2 ] = txL + 0.5 * ( cL - sL ) - 0.5;
        centred[ 5 ] = tyL + 0.5 * ( sL + cL ) - 0.5;
        alt.matE = ets_Float2DMat( float( cL ), float( -sL ), float( sL ), float( cL ) );
        alt.vecE = ets_Float2DVec( float( txL ), float( tyL ) );
    }
};

#if defined( KMX_BENCH_OPENCV )
// The largest difference between a patch of ours and OpenCV's last one, and
// how many pixels differ, as "6 (812 px)".
std::string patchDifference( const eim_ByteImage& patchA, const OpenCVFramePeer& peerA )
{
    int largestL = 0, differentL = 0;
    for( int32 iL = 0; iL < patchA.size(); ++iL )
    {
        const int dL = std::abs( int( patchA.data()[ iL ] ) - int( peerA.patch()[ iL ] ) );
        largestL = std::max( largestL, dL );
        differentL += dL != 0;
    }
    return std::to_string( largestL ) + " (" + std::to_string( differentL ) + " px)";
}
#endif

const PatchMap& patchMap()
{
    static const PatchMap mapS;
    return mapS;
}

} // namespace

void registerFrameBenchmarks()
{
    const Inputs& inL = inputs();
#if defined( KMX_BENCH_OPENCV )
    auto peerL = std::make_shared< OpenCVFramePeer >( widthS, heightS );
    OpenCVFramePeer::singleThread();
    peerL->setNv21( static_cast< const eim_ByteImage& >( *inL.y ).data(), inL.vu.data() );
    peerL->setRgb( reinterpret_cast< const uint8* >( inL.rgb.data() ) );
    peerL->setGrey( inL.grey.data() );
#endif
    const std::string groupL = "the frame path on a 640 x 480 frame";
    const int64 frameL = int64( widthS ) * heightS, patchL = int64( patchS ) * patchS;

    // Y+UV to RGB: a frame joined over the planes, its colours.
    auto joinedL = std::make_shared< eim_SegmLCByteImage >();
    joinedL->imagePtr( inL.y, inL.uv );
    auto coloursL = std::make_shared< eim_TmplImage< ebs_RGBByte > >();
    addBenchPair(
        groupL, "Y+UV (half chroma) to RGB vs NV21 to RGB", "BM_EimFrame/toRGB", "BM_OpenCVFrame/NV21toRGB",
        [ joinedL, coloursL ] {
            joinedL->toRGB( *coloursL );
            benchmark::DoNotOptimize( coloursL->data() );
        },
        BENCH_PEER( [ peerL ] { peerL->nv21ToRgb(); } ), frameL );

    // RGB to Y+UV at full chroma resolution.
    auto ownL = std::make_shared< eim_SegmLCByteImage >();
    auto fromRgbL = [ ownL ] {
        ownL->fromRGB( inputs().rgb );
        benchmark::DoNotOptimize( ownL->yImage().data() );
    };
    addBenchPair( groupL, "RGB to Y+UV vs RGB to I420", "BM_EimFrame/fromRGB", "BM_OpenCVFrame/RGBtoI420", fromRgbL,
                  BENCH_PEER( [ peerL ] { peerL->rgbToI420(); } ), frameL );
    addBenchPair( groupL, "RGB to Y+UV vs RGB to YUV (full chroma)", "", "BM_OpenCVFrame/RGBtoYUV",
                  fromRgbL, BENCH_PEER( [ peerL ] { peerL->rgbToYuv(); } ), frameL );

    // Pyramids of the grey frame: create() from level 0.
    for( int32 depthL : { 2, 4 } )
    {
        auto pyramidL = std::make_shared< eim_PyramidalImage >();
        pyramidL->depth( depthL );
        *pyramidL = inL.grey;
        auto createL = [ pyramidL, depthL ] {
            pyramidL->create();
            benchmark::DoNotOptimize( &pyramidL->image( depthL - 1 ) );
        };
        const bool oneL = depthL == 2;
        addBenchPair( groupL, oneL ? "one pyramid level vs pyrDown" : "4-level pyramid vs 3 x pyrDown",
                      oneL ? "BM_EimPyramid/level" : "BM_EimPyramid/4levels",
                      oneL ? "BM_OpenCVPyramid/pyrDown" : "BM_OpenCVPyramid/pyrDown3", createL,
                      BENCH_PEER( [ peerL, oneL ] { oneL ? peerL->pyrDownOnce() : peerL->pyrDownThrice(); } ), frameL );
        addBenchPair( groupL, oneL ? "one pyramid level vs INTER_AREA" : "4-level pyramid vs 3 x INTER_AREA",
                      "",
                      oneL ? "BM_OpenCVPyramid/area" : "BM_OpenCVPyramid/area3", createL,
                      BENCH_PEER( [ peerL, oneL ] { oneL ? peerL->areaOnce() : peerL->areaThrice(); } ), frameL );
    }

    // The patch: fixed point (pixel centres) without and with the
    // pre-shrink beside OpenCV with the centred map, the float warp beside
    // OpenCV with the plain one (both sample the inverse at the pixel), and
    // the nearest pixel (halves up) beside INTER_NEAREST.
    auto warpCentredL = BENCH_PEER( [ peerL ] { peerL->warp( patchMap().centred, patchS, patchS ); } );
    auto warpPlainL = BENCH_PEER( [ peerL ] { peerL->warp( patchMap().m, patchS, patchS ); } );
    auto warpNearestL = BENCH_PEER( [ peerL ] { peerL->warp( patchMap().m, patchS, patchS, true ); } );
    for( float thresholdL : { 0.0f, 1.0f } )
    {
        auto dstL = std::make_shared< eim_ByteImage >();
        auto bufferL = std::make_shared< ebs_ByteArr >();
        addBenchPair( groupL,
                      thresholdL > 0.0f ? "the same pre-shrunk (threshold 1)" : "64 x 64 patch, 20 deg, 0.6: fixed point",
                      thresholdL > 0.0f ? "BM_EimWarp/fixedPreShrunk" : "BM_EimWarp/fixed",
                      thresholdL > 0.0f ? "" : "BM_OpenCVWarp/warpAffine",
                      [ dstL, bufferL, thresholdL ] {
                          eim_filterWarpInterpolation( *dstL, inputs().grey, patchMap().alt, patchS, patchS, *bufferL,
                                                       thresholdL, true );
                          benchmark::DoNotOptimize( dstL->data() );
                      },
                      warpCentredL, patchL );
    }
    auto floatDstL = std::make_shared< eim_ByteImage >();
    addBenchPair( groupL, "the same in float (eim_ByteImage::warp)", "BM_EimWarp/float", "",
                  [ floatDstL ] {
                      floatDstL->warp( inputs().grey, patchMap().alt, patchS, patchS );
                      benchmark::DoNotOptimize( floatDstL->data() );
                  },
                  warpPlainL, patchL );
    auto nearestDstL = std::make_shared< eim_ByteImage >();
    auto nearestBufferL = std::make_shared< ebs_ByteArr >();
    addBenchPair( groupL, "the same, nearest pixel vs INTER_NEAREST", "BM_EimWarp/nearest", "BM_OpenCVWarp/nearest",
                  [ nearestDstL, nearestBufferL ] {
                      eim_filterWarpPixelReplication( *nearestDstL, inputs().grey, patchMap().alt, patchS, patchS,
                                                      *nearestBufferL, 0.0f );
                      benchmark::DoNotOptimize( nearestDstL->data() );
                  },
                  warpNearestL, patchL );

#if defined( KMX_BENCH_OPENCV )
    // What remains between the warps and OpenCV's on the same map (and, for
    // scale, the fixed-point warp beside OpenCV on the map without the shift).
    eim_ByteImage checkL;
    ebs_ByteArr checkBufferL;
    eim_filterWarpInterpolation( checkL, inL.grey, patchMap().alt, patchS, patchS, checkBufferL, 0.0f, true );
    warpCentredL();
    const std::string fixedL = patchDifference( checkL, *peerL );
    warpPlainL();
    const std::string unshiftedL = patchDifference( checkL, *peerL );
    checkL.warp( inL.grey, patchMap().alt, patchS, patchS );
    const std::string floatL = patchDifference( checkL, *peerL );
    eim_filterWarpPixelReplication( checkL, inL.grey, patchMap().alt, patchS, patchS, checkBufferL, 0.0f );
    warpNearestL();
    const std::string nearestL = patchDifference( checkL, *peerL );
    char warpNoteL[ 300 ];
    std::snprintf( warpNoteL, sizeof( warpNoteL ),
                   "64 x 64 patch warps against warpAffine on the same map, largest pixel difference (pixels that "
                   "differ): fixed point %s (on the unshifted map %s), float %s, nearest pixel %s",
                   fixedL.c_str(), unshiftedL.c_str(), floatL.c_str(), nearestL.c_str() );
    benchNotes().push_back( warpNoteL );

    // The pyramid's levels are INTER_AREA's, bit for bit.
    eim_PyramidalImage pyramidL;
    pyramidL.depth( 4 );
    pyramidL = inL.grey;
    peerL->areaThrice();
    int64 differentL = 0;
    for( int32 lL = 1; lL < 4; ++lL )
    {
        const eim_ByteImage& levelL = static_cast< const eim_ByteImage& >( pyramidL.image( lL ) );
        for( int32 iL = 0; iL < levelL.size(); ++iL ) differentL += levelL.data()[ iL ] != peerL->areaLevel( lL )[ iL ];
    }
    char noteL[ 160 ];
    std::snprintf( noteL, sizeof( noteL ), "pyramid levels 1 to 3 against INTER_AREA's: %lli pixels differ",
                   static_cast< long long >( differentL ) );
    benchNotes().push_back( noteL );
#endif
}
