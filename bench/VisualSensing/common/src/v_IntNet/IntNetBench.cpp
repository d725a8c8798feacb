// The network library beside OpenCV 4.6, single thread, in one run:
// - BM_Import: vin_Int8Image::import of a 640 x 480 float frame with a given
//   exponent, beside BM_ConvertTo, Mat::convertTo to CV_8S with the scale
//   2^-e; BM_ImportAuto with the automatic exponent beside
//   BM_MinMaxConvertTo, minMaxLoc and convertTo. Both count the elements
//   that differ (counter "differ": a power-of-two product is exact, so 0).
// - BM_Conv/<case>: vin_BundledConvLayer::fwdMap beside BM_DnnConv/<case>, a
//   cv::dnn net of one convolution layer with the same kernels on the same
//   values (NCHW). Counter "maxDiff": the largest difference of the outputs
//   (the library adds its products in patch order, the peer in its own).
// Every benchmark states its output values per call in "elements"; the table
// after Google Benchmark's gives ns per element and the ratio.
// - BM_Int8Conv/<case>: vin_BundledConvInt8Layer::fwdMap (vector sums) beside
//   BM_DnnConv8F/<case> (the same convolution in a float cv::dnn net, on the
//   layer's values as floats) and BM_DnnConv8Q/<case> (that net quantised,
//   8-bit in and out), and beside BM_Int8ConvGeneral/<case>, the same layer
//   forced onto the general sums: a 24 x 24 grey patch with 8 kernels of
//   4 x 4, and a 40 x 40 map of 16 channels with 16 kernels of 3 x 3.
// - BM_Int8Full/256: vin_FullInt8Layer of 256 inputs and 128 outputs beside
//   BM_DnnFullF/256, BM_DnnFullQ/256 (an InnerProduct layer, float and
//   quantised) and BM_Int8FullGeneral/256.
// BM_AlternatingRatios times every pair again in alternating bursts of about
// a millisecond and shows our time over the peer's as counters.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatios.h"
#include "Basic/Memory.h"
#include "OpenCVNetPeer.h"
#include "Basic/ObjectStack.h"
#include "Basic/TypedArr.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"

namespace
{

constexpr int32 frameWidthS = 640;
constexpr int32 frameHeightS = 480;

// A frame of values in [-3, 3) with a few halves of a step at exponent -5.
const vin_Image& frame()
{
    static const vin_Image frameS = [] {
        vin_Image imageL( vin_ImageSize( frameWidthS, frameHeightS ) );
        std::mt19937 randomL( 3 );
        std::uniform_real_distribution< float > valueL( -3.0f, 3.0f );
        for( float& pL : imageL ) pL = valueL( randomL );
        for( int32 iL = 0; iL < imageL.size(); iL += 97 ) imageL.data()[ iL ] = float( iL % 200 - 100 ) / 64.0f;
        return imageL;
    }();
    return frameS;
}

int64 differing( const vin_Int8Image& oursA, const int8_t* theirsA )
{
    int64 countL = 0;
    for( int32 iL = 0; iL < oursA.size(); ++iL ) countL += oursA[ iL ] != theirsA[ iL ];
    return countL;
}

void setElements( benchmark::State& stateA, int64 countA )
{
    stateA.counters[ "elements" ] = double( countA );
    stateA.SetItemsProcessed( stateA.iterations() * countA );
}

void BM_Import( benchmark::State& stateA )
{
    vin_Int8Image imageL;
    imageL.import( frame(), -5 );
    const int64 blocksL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        imageL.import( frame(), -5 );
        benchmark::DoNotOptimize( imageL.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - blocksL ) / double( stateA.iterations() );
    OpenCVQuantizePeer peerL( frameWidthS, frameHeightS, frame().data() );
    peerL.convert( 32.0 );
    stateA.counters[ "differ" ] = double( differing( imageL, peerL.result() ) );
    setElements( stateA, frame().size() );
}

void BM_ConvertTo( benchmark::State& stateA )
{
    OpenCVQuantizePeer peerL( frameWidthS, frameHeightS, frame().data() );
    for( auto _ : stateA )
    {
        peerL.convert( 32.0 );
        benchmark::DoNotOptimize( peerL.result() );
    }
    setElements( stateA, frame().size() );
}

void BM_ImportAuto( benchmark::State& stateA )
{
    vin_Int8Image imageL;
    for( auto _ : stateA )
    {
        imageL.import( frame() );
        benchmark::DoNotOptimize( imageL.data() );
    }
    OpenCVQuantizePeer peerL( frameWidthS, frameHeightS, frame().data() );
    peerL.convertAuto();
    stateA.counters[ "differ" ] = double( differing( imageL, peerL.result() ) );
    stateA.counters[ "exp" ] = double( imageL.expE );
    setElements( stateA, frame().size() );
}

void BM_MinMaxConvertTo( benchmark::State& stateA )
{
    OpenCVQuantizePeer peerL( frameWidthS, frameHeightS, frame().data() );
    for( auto _ : stateA )
    {
        peerL.convertAuto();
        benchmark::DoNotOptimize( peerL.result() );
    }
    setElements( stateA, frame().size() );
}

BENCHMARK( BM_Import );
BENCHMARK( BM_ConvertTo );
BENCHMARK( BM_ImportAuto );
BENCHMARK( BM_MinMaxConvertTo );

// ---------------------------------------------------------------- convolutions

struct ConvCase
{
    const char* name;
    int32 fBundle, rBundle, kernelW, kernelH, spacingX, spacingY, stepX, stepY;
    // Input positions across and down.
    int32 width, height;
};

// A first layer on a grey patch, an inner layer on a feature map, a spaced
// and a strided one.
const ConvCase convCasesS[] = {
    { "first", 1, 8, 5, 5, 1, 1, 1, 1, 64, 64 },
    { "inner", 8, 16, 3, 3, 1, 1, 1, 1, 32, 32 },
    { "spaced", 8, 16, 3, 3, 2, 2, 1, 1, 32, 32 },
    { "strided", 4, 24, 3, 3, 1, 1, 2, 2, 48, 48 },
};

struct ConvSetup
{
    vin_BundledConvLayer layer;
    vin_Image input, output;
    std::vector< float > kernels;
};

ConvSetup makeConv( const ConvCase& caseA )
{
    ConvSetup setupL;
    vin_BundledConvLayer& layerL = setupL.layer;
    layerL.fBundleE = caseA.fBundle;
    layerL.rBundleE = caseA.rBundle;
    layerL.kernelSizeE = vin_ImageSize( caseA.kernelW, caseA.kernelH );
    layerL.kernelSpacingE = ets_Int2DVec( caseA.spacingX, caseA.spacingY );
    layerL.stepE = ets_Int2DVec( caseA.stepX, caseA.stepY );
    const int32 spanWL = caseA.spacingX * ( caseA.kernelW - 1 ) + 1, spanHL = caseA.spacingY * ( caseA.kernelH - 1 ) + 1;
    layerL.rSizeE = vin_ImageSize( ( caseA.width - spanWL ) / caseA.stepX + 1, ( caseA.height - spanHL ) / caseA.stepY + 1 );
    layerL.rAreaE = vin_ImageSize( layerL.rSizeE.wE * caseA.rBundle, layerL.rSizeE.hE );
    layerL.fAreaE = vin_ImageSize( caseA.width * caseA.fBundle, caseA.height );
    std::mt19937 randomL( 5 );
    std::uniform_real_distribution< float > valueL( -1.0f, 1.0f );
    layerL.weightImageArrE.size( caseA.rBundle );
    for( vin_Image& kernelL : layerL.weightImageArrE )
    {
        kernelL.size( caseA.fBundle * caseA.kernelW, caseA.kernelH );
        for( float& wL : kernelL )
        {
            wL = valueL( randomL );
            setupL.kernels.push_back( wL );
        }
    }
    setupL.input = vin_Image( layerL.fAreaE );
    for( float& pL : setupL.input ) pL = valueL( randomL );
    setupL.output = vin_Image( layerL.rAreaE, 0.0f );
    return setupL;
}

void BM_Conv( benchmark::State& stateA, const ConvCase* caseA )
{
    ConvSetup setupL = makeConv( *caseA );
    setupL.layer.map( setupL.input, setupL.output );
    const int64 blocksL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        setupL.layer.map( setupL.input, setupL.output );
        benchmark::DoNotOptimize( setupL.output.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - blocksL ) / double( stateA.iterations() );
    OpenCVConvPeer peerL( caseA->width, caseA->height, caseA->fBundle, setupL.input.data(), caseA->rBundle, caseA->kernelW,
                          caseA->kernelH, caseA->spacingX, caseA->spacingY, caseA->stepX, caseA->stepY,
                          setupL.kernels.data() );
    double maxDiffL = 0;
    const vin_ImageSize& rSizeL = setupL.layer.rSizeE;
    if( peerL.outputWidth() != rSizeL.wE || peerL.outputHeight() != rSizeL.hE )
    {
        stateA.SkipWithError( "the peer's output has another size" );
        return;
    }
    for( int32 yL = 0; yL < rSizeL.hE; ++yL )
        for( int32 xL = 0; xL < rSizeL.wE; ++xL )
            for( int32 kL = 0; kL < caseA->rBundle; ++kL )
                maxDiffL = std::fmax( maxDiffL, std::fabs( double( setupL.output.row( yL )[ xL * caseA->rBundle + kL ] ) -
                                                           peerL.output( xL, yL, kL ) ) );
    stateA.counters[ "maxDiff" ] = maxDiffL;
    setElements( stateA, setupL.output.size() );
}

void BM_DnnConv( benchmark::State& stateA, const ConvCase* caseA )
{
    ConvSetup setupL = makeConv( *caseA );
    OpenCVConvPeer peerL( caseA->width, caseA->height, caseA->fBundle, setupL.input.data(), caseA->rBundle, caseA->kernelW,
                          caseA->kernelH, caseA->spacingX, caseA->spacingY, caseA->stepX, caseA->stepY,
                          setupL.kernels.data() );
    for( auto _ : stateA ) peerL.forward();
    setElements( stateA, setupL.output.size() );
}

const bool registeredS = [] {
    for( const ConvCase& caseL : convCasesS )
    {
        benchmark::RegisterBenchmark( ( std::string( "BM_Conv/" ) + caseL.name ).c_str(), BM_Conv, &caseL );
        benchmark::RegisterBenchmark( ( std::string( "BM_DnnConv/" ) + caseL.name ).c_str(), BM_DnnConv, &caseL );
    }
    return true;
}();

// ---------------------------------------------------------------- 8-bit layers

struct Int8ConvCase
{
    const char* name;
    int32 fBundle, rBundle, kernelW, kernelH;
    // Input positions across and down.
    int32 width, height;
};

const Int8ConvCase int8ConvCasesS[] = {
    { "patch24", 1, 8, 4, 4, 24, 24 },
    { "map40", 16, 16, 3, 3, 40, 40 },
};

// The elements of an 8-bit image as the floats they stand for.
std::vector< float > valuesOf( const vin_Int8Image& imageA )
{
    std::vector< float > valuesL;
    for( int8 qL : imageA ) valuesL.push_back( float( std::ldexp( double( qL ), imageA.expE ) ) );
    return valuesL;
}

// Those of every image of a weight array, one image after the other.
std::vector< float > valuesOf( const vin_Int8ImageArr& arrA )
{
    std::vector< float > valuesL;
    for( const vin_Int8Image& imageL : arrA )
    {
        const std::vector< float > imageValuesL = valuesOf( imageL );
        valuesL.insert( valuesL.end(), imageValuesL.begin(), imageValuesL.end() );
    }
    return valuesL;
}

// A float layer's weight images of wA x hA random values in [-1, 1].
void randomWeights( vin_ImageArr& arrA, int32 countA, int32 wA, int32 hA, uint32 seedA )
{
    std::mt19937 randomL( seedA );
    std::uniform_real_distribution< float > valueL( -1.0f, 1.0f );
    arrA.size( countA );
    for( vin_Image& imageL : arrA )
    {
        imageL.size( wA, hA );
        for( float& wL : imageL ) wL = valueL( randomL );
    }
}

vin_Int8Image randomInput( int32 wA, int32 hA, uint32 seedA )
{
    vin_Int8Image imageL;
    imageL.init( wA, hA, 0, -7 );
    std::mt19937 randomL( seedA );
    for( int8& qL : imageL ) qL = int8( randomL() );
    return imageL;
}

// A stack that holds the passes' temporaries (an 8-bit image, an int array
// and a short array): the library has no init of its own yet, so the stack
// cannot create them by class id here.
void prime( ebs_ObjectStack& stackA )
{
    stackA.push().ptr().adopt( new vin_Int8Image );
    stackA.push().ptr().adopt( new ebs_IntArr );
    stackA.push().ptr().adopt( new ebs_ShortArr );
    stackA.pop( 3 );
}

// The 8-bit convolution made by converting a float one of random kernels in
// [-1, 1], on a random input of exponent -7.
struct Int8ConvSetup
{
    explicit Int8ConvSetup( const Int8ConvCase& caseA )
    {
        vin_BundledConvLayer floatL;
        floatL.fBundleE = caseA.fBundle;
        floatL.rBundleE = caseA.rBundle;
        floatL.kernelSizeE = vin_ImageSize( caseA.kernelW, caseA.kernelH );
        floatL.rSizeE = vin_ImageSize( caseA.width - caseA.kernelW + 1, caseA.height - caseA.kernelH + 1 );
        floatL.rAreaE = vin_ImageSize( floatL.rSizeE.wE * caseA.rBundle, floatL.rSizeE.hE );
        floatL.fAreaE = vin_ImageSize( caseA.width * caseA.fBundle, caseA.height );
        randomWeights( floatL.weightImageArrE, caseA.rBundle, caseA.fBundle * caseA.kernelW, caseA.kernelH, 7 );
        layer = *ebs_cast< vin_BundledConvInt8Layer >( floatL.convertToInt8().objectPtr() );
        input = randomInput( floatL.fAreaE.wE, floatL.fAreaE.hE, 8 );
        prime( stack );
        output.init( floatL.rAreaE.wE, floatL.rAreaE.hE, 0, 0 );
        kernels = valuesOf( layer.weightImageArrE );
    }

    OpenCVConvPeer peer( const Int8ConvCase& caseA, bool quantizedA ) const
    {
        return OpenCVConvPeer( caseA.width, caseA.height, caseA.fBundle, valuesOf( input ).data(), caseA.rBundle, caseA.kernelW,
                               caseA.kernelH, 1, 1, 1, 1, kernels.data(), quantizedA );
    }

    vin_BundledConvInt8Layer layer;
    vin_Int8Image input, output;
    ebs_ObjectStack stack;
    std::vector< float > kernels;
};

// An 8-bit layer's pass on a warm stack, on the vector or the general path.
template< class Setup >
void timeInt8( benchmark::State& stateA, Setup& setupA, bool generalA )
{
    if( generalA ) setupA.layer.kernelModeE = vin_GENERAL_KERNEL;
    setupA.layer.map( setupA.input, setupA.output, setupA.stack );
    const int64 blocksL = ert_blockAllocations();
    for( auto _ : stateA )
    {
        setupA.layer.map( setupA.input, setupA.output, setupA.stack );
        benchmark::DoNotOptimize( setupA.output.data() );
    }
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - blocksL ) / double( stateA.iterations() );
    stateA.counters[ "vector" ] = setupA.layer.kernelModeE == vin_VECTOR_KERNEL ? 1.0 : 0.0;
    setElements( stateA, setupA.output.size() );
}

void BM_Int8Conv( benchmark::State& stateA, const Int8ConvCase* caseA, bool generalA )
{
    Int8ConvSetup setupL( *caseA );
    timeInt8( stateA, setupL, generalA );
}

void BM_DnnConv8( benchmark::State& stateA, const Int8ConvCase* caseA, bool quantizedA )
{
    const Int8ConvSetup setupL( *caseA );
    OpenCVConvPeer peerL = setupL.peer( *caseA, quantizedA );
    for( auto _ : stateA ) peerL.forward();
    setElements( stateA, setupL.output.size() );
}

constexpr int32 fullInputsS = 256;
constexpr int32 fullOutputsS = 128;

struct Int8FullSetup
{
    Int8FullSetup()
    {
        vin_FullLayer floatL;
        floatL.fAreaE = vin_ImageSize( fullInputsS, 1 );
        floatL.rAreaE = vin_ImageSize( fullOutputsS, 1 );
        randomWeights( floatL.weightImageArrE, fullOutputsS, fullInputsS, 1, 9 );
        layer = *ebs_cast< vin_FullInt8Layer >( floatL.convertToInt8().objectPtr() );
        input = randomInput( fullInputsS, 1, 10 );
        prime( stack );
        output.init( fullOutputsS, 1, 0, 0 );
        weights = valuesOf( layer.weightImageArrE );
    }

    OpenCVFullPeer* peer( bool quantizedA ) const
    {
        return new OpenCVFullPeer( fullInputsS, valuesOf( input ).data(), fullOutputsS, weights.data(), quantizedA );
    }

    vin_FullInt8Layer layer;
    vin_Int8Image input, output;
    ebs_ObjectStack stack;
    std::vector< float > weights;
};

void BM_Int8Full( benchmark::State& stateA, bool generalA )
{
    Int8FullSetup setupL;
    timeInt8( stateA, setupL, generalA );
}

void BM_DnnFull( benchmark::State& stateA, bool quantizedA )
{
    const Int8FullSetup setupL;
    std::unique_ptr< OpenCVFullPeer > peerL( setupL.peer( quantizedA ) );
    for( auto _ : stateA ) peerL->forward();
    setElements( stateA, setupL.output.size() );
}

const bool registeredInt8S = [] {
    for( const Int8ConvCase& caseL : int8ConvCasesS )
    {
        const std::string restL = std::string( "/" ) + caseL.name;
        benchmark::RegisterBenchmark( ( "BM_Int8Conv" + restL ).c_str(), BM_Int8Conv, &caseL, false );
        benchmark::RegisterBenchmark( ( "BM_Int8ConvGeneral" + restL ).c_str(), BM_Int8Conv, &caseL, true );
        benchmark::RegisterBenchmark( ( "BM_DnnConv8F" + restL ).c_str(), BM_DnnConv8, &caseL, false );
        benchmark::RegisterBenchmark( ( "BM_DnnConv8Q" + restL ).c_str(), BM_DnnConv8, &caseL, true );
    }
    benchmark::RegisterBenchmark( "BM_Int8Full/256", BM_Int8Full, false );
    benchmark::RegisterBenchmark( "BM_Int8FullGeneral/256", BM_Int8Full, true );
    benchmark::RegisterBenchmark( "BM_DnnFullF/256", BM_DnnFull, false );
    benchmark::RegisterBenchmark( "BM_DnnFullQ/256", BM_DnnFull, true );
    return true;
}();

// Every pair again in alternating bursts (see benchAlternatingRatio), so that
// both see the same load of the shared machine; the ratios as counters.
void BM_AlternatingRatios( benchmark::State& stateA )
{
    std::vector< std::pair< std::string, double > > ratiosL;
    vin_Int8Image imageL;
    OpenCVQuantizePeer peerL( frameWidthS, frameHeightS, frame().data() );
    ratiosL.emplace_back( "import", benchAlternatingRatio( [ & ] { imageL.import( frame(), -5 ); }, [ & ] { peerL.convert( 32.0 ); } ) );
    ratiosL.emplace_back( "import auto", benchAlternatingRatio( [ & ] { imageL.import( frame() ); }, [ & ] { peerL.convertAuto(); } ) );
    for( const ConvCase& caseL : convCasesS )
    {
        ConvSetup setupL = makeConv( caseL );
        OpenCVConvPeer convPeerL( caseL.width, caseL.height, caseL.fBundle, setupL.input.data(), caseL.rBundle, caseL.kernelW,
                                  caseL.kernelH, caseL.spacingX, caseL.spacingY, caseL.stepX, caseL.stepY,
                                  setupL.kernels.data() );
        ratiosL.emplace_back( std::string( "conv " ) + caseL.name,
                              benchAlternatingRatio( [ & ] { setupL.layer.map( setupL.input, setupL.output ); },
                                                     [ & ] { convPeerL.forward(); } ) );
    }
    for( const Int8ConvCase& caseL : int8ConvCasesS )
    {
        Int8ConvSetup setupL( caseL );
        Int8ConvSetup generalL( caseL );
        generalL.layer.kernelModeE = vin_GENERAL_KERNEL;
        OpenCVConvPeer floatPeerL = setupL.peer( caseL, false ), quantizedPeerL = setupL.peer( caseL, true );
        const auto oursL = [ & ] { setupL.layer.map( setupL.input, setupL.output, setupL.stack ); };
        const std::string nameL = std::string( "int8 conv " ) + caseL.name;
        ratiosL.emplace_back( nameL + " / dnn float", benchAlternatingRatio( oursL, [ & ] { floatPeerL.forward(); } ) );
        ratiosL.emplace_back( nameL + " / dnn int8", benchAlternatingRatio( oursL, [ & ] { quantizedPeerL.forward(); } ) );
        ratiosL.emplace_back( nameL + " / general", benchAlternatingRatio( oursL, [ & ] {
                                  generalL.layer.map( generalL.input, generalL.output, generalL.stack );
                              } ) );
    }
    {
        Int8FullSetup setupL, generalL;
        generalL.layer.kernelModeE = vin_GENERAL_KERNEL;
        std::unique_ptr< OpenCVFullPeer > floatPeerL( setupL.peer( false ) ), quantizedPeerL( setupL.peer( true ) );
        const auto oursL = [ & ] { setupL.layer.map( setupL.input, setupL.output, setupL.stack ); };
        ratiosL.emplace_back( "int8 full 256 / dnn float", benchAlternatingRatio( oursL, [ & ] { floatPeerL->forward(); } ) );
        ratiosL.emplace_back( "int8 full 256 / dnn int8", benchAlternatingRatio( oursL, [ & ] { quantizedPeerL->forward(); } ) );
        ratiosL.emplace_back( "int8 full 256 / general", benchAlternatingRatio( oursL, [ & ] {
                                  generalL.layer.map( generalL.input, generalL.output, generalL.stack );
                              } ) );
    }
    for( auto _ : stateA ) benchmark::DoNotOptimize( ratiosL.data() );
    for( const auto& [ nameL, ratioL ] : ratiosL ) stateA.counters[ nameL ] = ratioL;
}
BENCHMARK( BM_AlternatingRatios )->Iterations( 1 )->Unit( benchmark::kMillisecond );

} // namespace

BENCH_RATIOS_MAIN( { "BM_Import", "BM_ConvertTo" }, { "BM_ImportAuto", "BM_MinMaxConvertTo" }, { "BM_Conv", "BM_DnnConv" },
                   { "BM_Int8Conv", "BM_DnnConv8F" }, { "BM_Int8Conv", "BM_DnnConv8Q" }, { "BM_Int8Conv", "BM_Int8ConvGeneral" },
                   { "BM_Int8Full", "BM_DnnFullF" }, { "BM_Int8Full", "BM_DnnFullQ" }, { "BM_Int8Full", "BM_Int8FullGeneral" } )
