/*
 * Runs OpenCV's float to 8-bit conversion and one-layer cv::dnn nets on values handed over in the
 * network library's layouts. The constructors do the preparation: they copy the caller's values,
 * and the two net peers also build their layer through finishNet and run a first pass. After that
 * convert, convertAuto and forward repeat just the work itself on buffers kept behind matsE or
 * netE, and the accessors read what the last such call left there.
 */
#include "OpenCVNetPeer.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

// Complete only in this file, so the constructor and the destructor that deletes it have to stay
// here.
struct OpenCVQuantizePeer::Mats
{
    cv::Mat floats, bytes;
};

OpenCVQuantizePeer::OpenCVQuantizePeer( int widthA, int heightA, const float* pixelsA ) : matsE( new Mats )
{
    matsE->floats = cv::Mat( heightA, widthA, CV_32F );
    // The pixels are copied, so the caller may free them afterwards; a freshly allocated Mat has
    // no gaps between its rows, which lets one run of total() values fill it.
    std::copy( pixelsA, pixelsA + matsE->floats.total(), matsE->floats.ptr< float >() );
    // Allocated ahead with the size and type convertTo asks for, so the conversions write into
    // this buffer instead of allocating. Its values are undefined until the first conversion.
    matsE->bytes = cv::Mat( heightA, widthA, CV_8S );
}

OpenCVQuantizePeer::~OpenCVQuantizePeer()
{
    delete matsE;
}

void OpenCVQuantizePeer::convert( double scaleA )
{
    // convertTo rounds and saturates: 100 at scale 2 gives 127, not a wrapped 200.
    matsE->floats.convertTo( matsE->bytes, CV_8S, scaleA );
}

void OpenCVQuantizePeer::convertAuto()
{
    double minL = 0, maxL = 0;
    cv::minMaxLoc( matsE->floats, &minL, &maxL );
    const double mL = std::fmax( -minL, maxL );
    int expL = 0;
    // The smallest power of two that brings the largest magnitude to 127 or less. For 300, log2(
    // 300 / 127 ) is about 1.24, so the exponent is 2, the scale 1/4 and 300 becomes 75. An
    // all-zero frame skips the logarithm, which would be minus infinity, and keeps exponent 0.
    if( mL > 0 ) expL = int( std::ceil( std::log2( mL / 127.0 ) ) );
    matsE->floats.convertTo( matsE->bytes, CV_8S, std::ldexp( 1.0, -expL ) );
}

const int8_t* OpenCVQuantizePeer::result() const
{
    return matsE->bytes.ptr< int8_t >();
}

struct OpenCVConvPeer::Net
{
    cv::dnn::Net net;
    cv::Mat input, output;
};

namespace
{

// The net quantised with its input as calibration data, taking and giving
// 8-bit blobs; its input the float input in the net's input scale.
void quantizeNet( cv::dnn::Net& netA, cv::Mat& inputA )
{
    netA.setInput( inputA );
    cv::dnn::Net quantizedL = netA.quantize( inputA, CV_8S, CV_8S );
    std::vector< float > scalesL;
    std::vector< int > zeroPointsL;
    quantizedL.getInputDetails( scalesL, zeroPointsL );
    cv::Mat bytesL;
    // A value x becomes x / scale + zero point: with scale 0.5 and zero point -10, 3.0 gives -4.
    inputA.convertTo( bytesL, CV_8S, 1.0 / scalesL[ 0 ], zeroPointsL[ 0 ] );
    // Both arguments are replaced in the caller, so the setInput that follows in finishNet pairs
    // the quantised net with its byte blob.
    netA = quantizedL;
    inputA = bytesL;
    // Set again because the preferences made in finishNet belonged to the net just replaced.
    netA.setPreferableBackend( cv::dnn::DNN_BACKEND_OPENCV );
    netA.setPreferableTarget( cv::dnn::DNN_TARGET_CPU );
}

// The net of the one layer on OpenCV's own CPU backend, quantised on
// request, with its input set.
void finishNet( cv::dnn::Net& netA, const cv::dnn::LayerParams& paramsA, cv::Mat& inputA, bool quantizedA )
{
    // Copied because addLayerToPrev takes its parameters by non-const reference.
    cv::dnn::LayerParams paramsL = paramsA;
    netA.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
    netA.setPreferableBackend( cv::dnn::DNN_BACKEND_OPENCV );
    netA.setPreferableTarget( cv::dnn::DNN_TARGET_CPU );
    if( quantizedA ) quantizeNet( netA, inputA );
    netA.setInput( inputA );
}

} // namespace

OpenCVConvPeer::OpenCVConvPeer( int widthA, int heightA, int bundleA, const float* pixelsA, int outputsA, int kernelWA,
                                int kernelHA, int spacingXA, int spacingYA, int strideXA, int strideYA,
                                const float* kernelsA, bool quantizedA )
    : netE( new Net )
{
    // This setting holds for OpenCV in the whole process, not just for this peer.
    cv::setNumThreads( 1 );
    const int inputSizeL[] = { 1, bundleA, heightA, widthA };
    netE->input = cv::Mat( 4, inputSizeL, CV_32F );
    float* inL = netE->input.ptr< float >();
    // From values interleaved by position to one plane per b. With width 4, height 3 and bundle 2,
    // the value b = 1 at (1, 2) moves from index 19 to index 21.
    for( int bL = 0; bL < bundleA; ++bL )
        for( int yL = 0; yL < heightA; ++yL )
            for( int xL = 0; xL < widthA; ++xL )
                inL[ ( bL * heightA + yL ) * widthA + xL ] = pixelsA[ ( yL * widthA + xL ) * bundleA + bL ];
    const int weightSizeL[] = { outputsA, bundleA, kernelHA, kernelWA };
    cv::Mat weightsL( 4, weightSizeL, CV_32F );
    float* wL = weightsL.ptr< float >();
    const int kernelLengthL = bundleA * kernelWA * kernelHA;
    // The same reordering for each kernel: with bundle 2 and 3 x 3 kernels, k = 1, b = 0, row 1,
    // column 2 is read at 28 and written at 23.
    for( int kL = 0; kL < outputsA; ++kL )
        for( int bL = 0; bL < bundleA; ++bL )
            for( int rL = 0; rL < kernelHA; ++rL )
                for( int cL = 0; cL < kernelWA; ++cL )
                    wL[ ( ( kL * bundleA + bL ) * kernelHA + rL ) * kernelWA + cL ] =
                        kernelsA[ kL * kernelLengthL + rL * bundleA * kernelWA + cL * bundleA + bL ];
    cv::dnn::LayerParams paramsL;
    paramsL.name = "conv";
    paramsL.type = "Convolution";
    paramsL.set( "kernel_w", kernelWA );
    paramsL.set( "kernel_h", kernelHA );
    paramsL.set( "stride_w", strideXA );
    paramsL.set( "stride_h", strideYA );
    paramsL.set( "dilation_w", spacingXA );
    paramsL.set( "dilation_h", spacingYA );
    paramsL.set( "num_output", outputsA );
    paramsL.set( "bias_term", false );
    paramsL.blobs.push_back( weightsL );
    finishNet( netE->net, paramsL, netE->input, quantizedA );
    // The first pass gives the output blob its shape, which output, outputWidth and outputHeight
    // read.
    forward();
}

OpenCVConvPeer::~OpenCVConvPeer()
{
    delete netE;
}

void OpenCVConvPeer::forward()
{
    netE->net.forward( netE->output );
}

float OpenCVConvPeer::output( int xA, int yA, int kA ) const
{
    const int hL = netE->output.size[ 2 ], wL = netE->output.size[ 3 ];
    return netE->output.ptr< float >()[ ( kA * hL + yA ) * wL + xA ];
}

int OpenCVConvPeer::outputWidth() const
{
    return netE->output.size[ 3 ];
}

int OpenCVConvPeer::outputHeight() const
{
    return netE->output.size[ 2 ];
}

struct OpenCVFullPeer::Net
{
    cv::dnn::Net net;
    cv::Mat input, output;
};

OpenCVFullPeer::OpenCVFullPeer( int inputsA, const float* valuesA, int outputsA, const float* weightsA, bool quantizedA )
    : netE( new Net )
{
    cv::setNumThreads( 1 );
    netE->input = cv::Mat( 1, inputsA, CV_32F );
    std::copy( valuesA, valuesA + inputsA, netE->input.ptr< float >() );
    cv::Mat weightsL( outputsA, inputsA, CV_32F );
    // The rows already have InnerProduct's order, so a plain copy does. The product is taken in 64
    // bits because outputs times inputs could exceed an int.
    std::copy( weightsA, weightsA + int64_t( outputsA ) * inputsA, weightsL.ptr< float >() );
    cv::dnn::LayerParams paramsL;
    paramsL.name = "full";
    paramsL.type = "InnerProduct";
    paramsL.set( "num_output", outputsA );
    paramsL.set( "bias_term", false );
    paramsL.blobs.push_back( weightsL );
    finishNet( netE->net, paramsL, netE->input, quantizedA );
    forward();
}

OpenCVFullPeer::~OpenCVFullPeer()
{
    delete netE;
}

void OpenCVFullPeer::forward()
{
    netE->net.forward( netE->output );
}

float OpenCVFullPeer::output( int iA ) const
{
    return netE->output.ptr< float >()[ iA ];
}
