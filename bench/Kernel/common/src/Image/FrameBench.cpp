// The frame path beside OpenCV in the same run: a 640 x 480 camera frame
// with chroma at half resolution to RGB (cv::cvtColor NV21), RGB to a frame
// (cv::cvtColor to I420, which also halves the chroma, and to YUV at full
// resolution, which matches our output), one pyramid level and a 4-level
// pyramid (cv::pyrDown, and cv::resize INTER_AREA, whose 2 x 2 rounded
// means are ours bit for bit), and a 64 x 64 patch warped out of the frame
// at 20 degrees and scale 0.6 (cv::warpAffine INTER_LINEAR). The allocs
// counter is the kernel's allocations per call: 0 once warm.
//
// Our results follow the library's own integer and fixed-point rules, which
// the tests hold bit for bit; OpenCV's colour conversions use other
// coefficients (limited-range BT.601) and its warp 5-bit fractions.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "Image/Colour.h"
#include "Image/PyramidalImage.h"
#include "Image/SegmLCByteImage.h"
#include "Image/Warp.h"
#include "OpenCVFramePeer.h"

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
// the frame's centre, which lands on the patch's centre.
struct PatchMap
{
    double m[ 6 ];
    ets_Float2DAlt alt;

    PatchMap()
    {
        const double angleL = 20.0 * M_PI / 180.0, scaleL = 0.6;
        const double cL = scaleL * std::cos( angleL ), sL = scaleL * std::sin( angleL );
        const double txL = patchS / 2.0 - ( cL * widthS / 2.0 - sL * heightS / 2.0 );
        const double tyL = patchS / 2.0 - ( sL * widthS / 2.0 + cL * heightS / 2.0 );
        const double mL[ 6 ] = { cL, -sL, txL, sL, cL, tyL };
        for( int32 iL = 0; iL < 6; ++iL ) m[ iL ] = mL[ iL ];
        alt.matE = ets_Float2DMat( float( cL ), float( -sL ), float( sL ), float( cL ) );
        alt.vecE = ets_Float2DVec( float( txL ), float( tyL ) );
    }
};

const PatchMap& patchMap()
{
    static const PatchMap mapS;
    return mapS;
}

// Runs opA in the timed loop and counts the kernel's allocations per call.
template< class Op >
void timed( benchmark::State& stateA, Op opA, int64 pixelsA )
{
    opA();
    const int64 beforeL = ert_blockAllocations();
    for( auto _ : stateA ) opA();
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - beforeL ) / double( stateA.iterations() );
    stateA.SetItemsProcessed( stateA.iterations() * pixelsA );
}

// ---------------------------------------------------------------- ours

void BM_EimFrameToRgb( benchmark::State& stateA )
{
    eim_SegmLCByteImage frameL;
    frameL.imagePtr( inputs().y, inputs().uv );
    eim_TmplImage< ebs_RGBByte > rgbL;
    timed(
        stateA,
        [ & ] {
            frameL.toRGB( rgbL );
            benchmark::DoNotOptimize( rgbL.data() );
        },
        widthS * heightS );
}

void BM_EimRgbToFrame( benchmark::State& stateA )
{
    eim_SegmLCByteImage frameL;
    timed(
        stateA,
        [ & ] {
            frameL.fromRGB( inputs().rgb );
            benchmark::DoNotOptimize( frameL.yImage().data() );
        },
        widthS * heightS );
}

void BM_EimPyramid( benchmark::State& stateA, int32 depthA )
{
    eim_PyramidalImage pyramidL;
    pyramidL.depth( depthA );
    pyramidL = inputs().grey;
    timed(
        stateA,
        [ & ] {
            pyramidL.create();
            benchmark::DoNotOptimize( &pyramidL.image( depthA - 1 ) );
        },
        widthS * heightS );
}

void BM_EimWarp( benchmark::State& stateA, float thresholdA )
{
    eim_ByteImage patchL;
    ebs_ByteArr bufferL;
    timed(
        stateA,
        [ & ] {
            eim_filterWarpInterpolation( patchL, inputs().grey, patchMap().alt, patchS, patchS, bufferL, thresholdA, true );
            benchmark::DoNotOptimize( patchL.data() );
        },
        patchS * patchS );
}

void BM_EimFloatWarp( benchmark::State& stateA )
{
    eim_ByteImage patchL;
    timed(
        stateA,
        [ & ] {
            patchL.warp( inputs().grey, patchMap().alt, patchS, patchS );
            benchmark::DoNotOptimize( patchL.data() );
        },
        patchS * patchS );
}

// ---------------------------------------------------------------- OpenCV

OpenCVFramePeer& peer()
{
    static OpenCVFramePeer peerS( widthS, heightS );
    return peerS;
}

template< class Op >
void BM_OpenCV( benchmark::State& stateA, Op opA, int64 pixelsA )
{
    opA();
    for( auto _ : stateA ) opA();
    stateA.SetItemsProcessed( stateA.iterations() * pixelsA );
}

} // namespace

void registerFrameBenchmarks()
{
    OpenCVFramePeer& peerL = peer();
    const Inputs& inL = inputs();
    peerL.setNv21( static_cast< const eim_ByteImage& >( *inL.y ).data(), inL.vu.data() );
    peerL.setRgb( reinterpret_cast< const uint8* >( inL.rgb.data() ) );
    peerL.setGrey( inL.grey.data() );

    const std::string frameGroupL = "the frame path on a 640 x 480 frame";
    auto pairL = [ & ]( const char* labelA, const std::string& oursA, const std::string& peerA ) {
        benchRatios().push_back( { frameGroupL, labelA, oursA, peerA } );
    };
    benchmark::RegisterBenchmark( "BM_EimFrame/toRGB", BM_EimFrameToRgb );
    benchmark::RegisterBenchmark( "BM_OpenCVFrame/NV21toRGB", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.nv21ToRgb(); }, widthS * heightS );
    } );
    pairL( "Y+UV (half chroma) to RGB vs NV21 to RGB", "BM_EimFrame/toRGB", "BM_OpenCVFrame/NV21toRGB" );

    benchmark::RegisterBenchmark( "BM_EimFrame/fromRGB", BM_EimRgbToFrame );
    benchmark::RegisterBenchmark( "BM_OpenCVFrame/RGBtoI420", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.rgbToI420(); }, widthS * heightS );
    } );
    benchmark::RegisterBenchmark( "BM_OpenCVFrame/RGBtoYUV", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.rgbToYuv(); }, widthS * heightS );
    } );
    pairL( "RGB to Y+UV vs RGB to I420", "BM_EimFrame/fromRGB", "BM_OpenCVFrame/RGBtoI420" );
    pairL( "RGB to Y+UV vs RGB to YUV (full chroma)", "BM_EimFrame/fromRGB", "BM_OpenCVFrame/RGBtoYUV" );

    benchmark::RegisterBenchmark( "BM_EimPyramid/level", BM_EimPyramid, 2 );
    benchmark::RegisterBenchmark( "BM_OpenCVPyramid/pyrDown", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.pyrDownOnce(); }, widthS * heightS );
    } );
    benchmark::RegisterBenchmark( "BM_OpenCVPyramid/area", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.areaOnce(); }, widthS * heightS );
    } );
    pairL( "one pyramid level vs pyrDown", "BM_EimPyramid/level", "BM_OpenCVPyramid/pyrDown" );
    pairL( "one pyramid level vs INTER_AREA", "BM_EimPyramid/level", "BM_OpenCVPyramid/area" );

    benchmark::RegisterBenchmark( "BM_EimPyramid/4levels", BM_EimPyramid, 4 );
    benchmark::RegisterBenchmark( "BM_OpenCVPyramid/pyrDown3", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.pyrDownThrice(); }, widthS * heightS );
    } );
    benchmark::RegisterBenchmark( "BM_OpenCVPyramid/area3", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.areaThrice(); }, widthS * heightS );
    } );
    pairL( "4-level pyramid vs 3 x pyrDown", "BM_EimPyramid/4levels", "BM_OpenCVPyramid/pyrDown3" );
    pairL( "4-level pyramid vs 3 x INTER_AREA", "BM_EimPyramid/4levels", "BM_OpenCVPyramid/area3" );

    benchmark::RegisterBenchmark( "BM_EimWarp/fixed", BM_EimWarp, 0.0f );
    benchmark::RegisterBenchmark( "BM_EimWarp/fixedPreShrunk", BM_EimWarp, 1.0f );
    benchmark::RegisterBenchmark( "BM_EimWarp/float", BM_EimFloatWarp );
    benchmark::RegisterBenchmark( "BM_OpenCVWarp/warpAffine", [ &peerL ]( benchmark::State& sA ) {
        BM_OpenCV( sA, [ &peerL ] { peerL.warp( patchMap().m, patchS, patchS ); }, patchS * patchS );
    } );
    pairL( "64 x 64 patch, 20 deg, 0.6: fixed point", "BM_EimWarp/fixed", "BM_OpenCVWarp/warpAffine" );
    pairL( "the same pre-shrunk (threshold 1)", "BM_EimWarp/fixedPreShrunk", "BM_OpenCVWarp/warpAffine" );
    pairL( "the same in float (eim_ByteImage::warp)", "BM_EimWarp/float", "BM_OpenCVWarp/warpAffine" );

    // The pyramid's levels are INTER_AREA's, bit for bit.
    eim_PyramidalImage pyramidL;
    pyramidL.depth( 4 );
    pyramidL = inL.grey;
    peerL.areaThrice();
    int64 differentL = 0;
    for( int32 lL = 1; lL < 4; ++lL )
    {
        const eim_ByteImage& levelL = static_cast< const eim_ByteImage& >( pyramidL.image( lL ) );
        for( int32 iL = 0; iL < levelL.size(); ++iL ) differentL += levelL.data()[ iL ] != peerL.areaLevel( lL )[ iL ];
    }
    char noteL[ 160 ];
    std::snprintf( noteL, sizeof( noteL ), "pyramid levels 1 to 3 against INTER_AREA's: %lli pixels differ",
                   static_cast< long long >( differentL ) );
    benchNotes().push_back( noteL );
}
