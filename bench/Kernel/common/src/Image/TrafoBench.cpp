// Image transforms beside OpenCV in the same run, on a 640 x 480 frame:
// histogram equalisation (cv::equalizeHist) and the separable convolution
// of a float frame with 7- and 15-tap kernels in both directions
// (eim_Sep2DConvolution beside cv::sepFilter2D, float, zeros outside). The
// allocs counter of our benchmarks is the kernel's allocations per call: 0
// once warm.
//
// The equalisation maps follow different rules (OpenCV leaves out the
// lowest value's count), so only the convolutions are compared, after the
// run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Image/ByteImage.h"
#include "Image/FloatImage.h"
#include "Image/ImageTrafo.h"
#include "Image/Sep2DConvolution.h"
#include "ImageBenchPairs.h"
#if defined( KMX_BENCH_OPENCV )
#include "OpenCVTrafoPeer.h"
#endif

namespace
{

constexpr int32 widthS = 640;
constexpr int32 heightS = 480;

uint32 nextRandom( uint32& seedA )
{
    seedA = seedA * 1664525u + 1013904223u;
    return seedA >> 24;
}

struct Inputs
{
    eim_ByteImage grey;
    std::vector< float > pixels;
    std::vector< float > kernel7, kernel15;

    Inputs() : pixels( size_t( widthS ) * heightS )
    {
        grey.size( widthS, heightS );
        uint32 seedL = 777;
        for( int32 rL = 0; rL < heightS; ++rL )
            for( int32 cL = 0; cL < widthS; ++cL )
            {
                // A dim frame with texture, as equalisation meets it.
                grey.row( rL )[ cL ] = uint8( ( cL / 8 + rL / 6 + ( nextRandom( seedL ) >> 3 ) ) & 127 );
                pixels[ size_t( rL ) * widthS + size_t( cL ) ] = float( grey.row( rL )[ cL ] ) / 255.0f;
            }
        // Gaussian kernels of sigma n / 6.
        for( auto [ kL, nL ] : { std::pair{ &kernel7, 7 }, std::pair{ &kernel15, 15 } } )
        {
            const double sigmaL = nL / 6.0;
            double sumL = 0.0;
            for( int32 iL = 0; iL < nL; ++iL )
            {
                const double xL = iL - ( nL - 1 ) / 2;
                kL->push_back( float( std::exp( -xL * xL / ( 2 * sigmaL * sigmaL ) ) ) );
                sumL += kL->back();
            }
            for( float& vL : *kL ) vL = float( vL / sumL );
        }
    }
};

const Inputs& inputs()
{
    static const Inputs inputsS;
    return inputsS;
}

// The transform with its kernels in both directions, on the float frame.
struct Separable
{
    eim_FloatImage in, out;
    eim_Sep2DConvolution convolution;
    explicit Separable( const std::vector< float >& kA ) : in( widthS, heightS )
    {
        std::copy( inputs().pixels.begin(), inputs().pixels.end(), in.data() );
        convolution.xKernel().size( int32( kA.size() ) );
        convolution.yKernel().size( int32( kA.size() ) );
        for( int32 iL = 0; iL < int32( kA.size() ); ++iL ) convolution.xKernel()[ iL ] = convolution.yKernel()[ iL ] = kA[ size_t( iL ) ];
    }
    void run()
    {
        convolution.process( in, out );
        benchmark::DoNotOptimize( out.data() );
    }
};

} // namespace

void registerTrafoBenchmarks()
{
    const Inputs& inL = inputs();
#if defined( KMX_BENCH_OPENCV )
    auto peerL = std::make_shared< OpenCVTrafoPeer >( widthS, heightS );
    peerL->setGrey( inL.grey.data() );
    peerL->setFloat( inL.pixels.data() );
#endif
    const std::string groupL = "image transforms on a 640 x 480 frame";
    const int64 frameL = int64( widthS ) * heightS;

    auto equalizedL = std::make_shared< eim_ByteImage >();
    auto equalizerL = std::make_shared< eim_HistEqualization >();
    addBenchPair(
        groupL, "histogram equalisation vs equalizeHist", "BM_EimTrafo/equalize", "BM_OpenCVTrafo/equalizeHist",
        [ equalizedL, equalizerL ] {
            equalizerL->equalize( inputs().grey, *equalizedL );
            benchmark::DoNotOptimize( equalizedL->data() );
        },
        BENCH_PEER( [ peerL ] { peerL->equalize(); } ), frameL );

    for( const int32 tapsL : { 7, 15 } )
    {
        const std::vector< float >& kL = tapsL == 7 ? inL.kernel7 : inL.kernel15;
        auto ownL = std::make_shared< Separable >( kL );
        const std::string nameL = std::to_string( tapsL );
        addBenchPair(
            groupL, "separable convolution " + nameL + " x " + nameL + " taps, float, vs sepFilter2D",
            "BM_EimTrafo/separable" + nameL, "BM_OpenCVTrafo/sepFilter2D" + nameL, [ ownL ] { ownL->run(); },
            BENCH_PEER( [ peerL, &kL ] { peerL->sepFilter( kL.data(), int( kL.size() ), kL.data(), int( kL.size() ) ); } ),
            frameL );

#if defined( KMX_BENCH_OPENCV )
        ownL->run();
        peerL->sepFilter( kL.data(), int( kL.size() ), kL.data(), int( kL.size() ) );
        double maxL = 0.0;
        for( int32 iL = 0; iL < ownL->out.size(); ++iL )
            maxL = std::max( maxL, double( std::fabs( ownL->out[ iL ] - peerL->filtered()[ iL ] ) ) );
        char noteL[ 160 ];
        std::snprintf( noteL, sizeof( noteL ), "separable convolution with %i taps against sepFilter2D: largest "
                       "difference %.3g (pixels in [0, 0.5])", tapsL, maxL );
        benchNotes().push_back( noteL );
#endif
    }
}
