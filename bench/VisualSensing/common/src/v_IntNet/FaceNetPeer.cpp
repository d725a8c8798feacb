/*
 * Builds a small two-convolution network in cv::dnn from weights held in bundle layout, and runs
 * it on byte patches. The constructor reorders the weights into the peer's layouts, chains the
 * layers and makes one pass on a zero input. After that, forward() refills the same input matrix
 * and runs the net, and output() reads the result of the latest pass. The weights are copied on
 * the way in, so the caller's arrays need not outlive the constructor.
 */
#include "FaceNetPeer.h"

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

struct FaceNetPeer::Net
{
    cv::dnn::Net net;
    cv::Mat input, output;
    int patch;
};

namespace
{

// Kernels in bundle layout ((bundle kernelW) x kernelH values each) as OIHW.
cv::Mat oihw( const float* kernelsA, int countA, int bundleA, int kernelA )
{
    const int sizeL[] = { countA, bundleA, kernelA, kernelA };
    cv::Mat matL( 4, sizeL, CV_32F );
    float* wL = matL.ptr< float >();
    const int lengthL = bundleA * kernelA * kernelA;
    for( int kL = 0; kL < countA; ++kL )
        for( int bL = 0; bL < bundleA; ++bL )
            for( int rL = 0; rL < kernelA; ++rL )
                for( int cL = 0; cL < kernelA; ++cL )
                    wL[ ( ( kL * bundleA + bL ) * kernelA + rL ) * kernelA + cL ] =
                        kernelsA[ kL * lengthL + rL * bundleA * kernelA + cL * bundleA + bL ];
    return matL;
}

cv::Mat row( const float* valuesA, int countA )
{
    cv::Mat matL( 1, countA, CV_32F );
    std::copy( valuesA, valuesA + countA, matL.ptr< float >() );
    return matL;
}

// Appends to the layer added last, so the order of the calls is the order of the network. A null
// biasA gives a convolution without a bias.
void addConv( cv::dnn::Net& netA, const char* nameA, const float* kernelsA, int countA, int bundleA, int kernelA, int stepA,
              const float* biasA )
{
    cv::dnn::LayerParams paramsL;
    paramsL.name = nameA;
    paramsL.type = "Convolution";
    paramsL.set( "kernel_w", kernelA );
    paramsL.set( "kernel_h", kernelA );
    paramsL.set( "stride_w", stepA );
    paramsL.set( "stride_h", stepA );
    paramsL.set( "num_output", countA );
    paramsL.set( "bias_term", biasA != nullptr );
    paramsL.blobs.push_back( oihw( kernelsA, countA, bundleA, kernelA ) );
    if( biasA != nullptr ) paramsL.blobs.push_back( row( biasA, countA ).reshape( 1, countA ) );
    netA.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
}

void addTanh( cv::dnn::Net& netA, const char* nameA )
{
    cv::dnn::LayerParams paramsL;
    paramsL.name = nameA;
    paramsL.type = "TanH";
    netA.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
}

} // namespace

FaceNetPeer::FaceNetPeer( const FaceNetWeights& wA ) : netE( new Net )
{
    // This setting holds for the whole process, not just for this net.
    cv::setNumThreads( 1 );
    netE->patch = wA.patch;
    const int inputSizeL[] = { 1, 1, wA.patch, wA.patch };
    netE->input = cv::Mat( 4, inputSizeL, CV_32F, cv::Scalar( 0 ) );
    cv::dnn::Net& netL = netE->net;
    // No bias here: it has to be added after the normalisation, by the layer "bias0".
    addConv( netL, "conv0", wA.weights0, wA.kernels0, 1, wA.kernel0, wA.step0, nullptr );
    {
        cv::dnn::LayerParams paramsL;
        paramsL.name = "norm";
        paramsL.type = "Normalize";
        paramsL.set( "p", 2 );
        paramsL.set( "eps", wA.ground );
        // Each position gets its own norm over its channels, not one norm for the whole map.
        paramsL.set( "across_spatial", false );
        netL.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
    }
    {
        cv::dnn::LayerParams paramsL;
        paramsL.name = "bias0";
        paramsL.type = "Scale";
        paramsL.set( "bias_term", true );
        // Factors of one leave the values as they are, so the layer just adds the bias.
        std::vector< float > onesL( size_t( wA.kernels0 ), 1.0f );
        paramsL.blobs.push_back( row( onesL.data(), wA.kernels0 ) );
        paramsL.blobs.push_back( row( wA.bias0, wA.kernels0 ) );
        netL.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
    }
    addTanh( netL, "tanh0" );
    addConv( netL, "conv1", wA.weights1, wA.kernels1, wA.kernels0, wA.kernel1, wA.step1, wA.bias1 );
    addTanh( netL, "tanh1" );
    {
        // The weight images are in bundle layout (y, x, channel); the peer's
        // input is flattened as (channel, y, x).
        const int side0L = ( wA.patch - wA.kernel0 ) / wA.step0 + 1;
        const int sideL = ( side0L - wA.kernel1 ) / wA.step1 + 1;
        const int inputsL = sideL * sideL * wA.kernels1;
        cv::Mat weightsL( wA.outputs, inputsL, CV_32F );
        // With sideL 4 and 16 kernels, the weight at y 1, x 2, channel 3 moves from ( 4 + 2 ) 16 +
        // 3 = 99 to ( 3 * 4 + 1 ) 4 + 2 = 54.
        for( int oL = 0; oL < wA.outputs; ++oL )
            for( int yL = 0; yL < sideL; ++yL )
                for( int xL = 0; xL < sideL; ++xL )
                    for( int cL = 0; cL < wA.kernels1; ++cL )
                        weightsL.at< float >( oL, ( cL * sideL + yL ) * sideL + xL ) =
                            wA.weightsF[ oL * inputsL + ( yL * sideL + xL ) * wA.kernels1 + cL ];
        cv::dnn::LayerParams paramsL;
        paramsL.name = "full";
        paramsL.type = "InnerProduct";
        paramsL.set( "num_output", wA.outputs );
        paramsL.set( "bias_term", true );
        paramsL.blobs.push_back( weightsL );
        paramsL.blobs.push_back( row( wA.biasF, wA.outputs ) );
        netL.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
    }
    netL.setPreferableBackend( cv::dnn::DNN_BACKEND_OPENCV );
    netL.setPreferableTarget( cv::dnn::DNN_TARGET_CPU );
    // This first pass sets up the layers and their buffers outside any timed loop, and gives
    // output() something to read before forward() is called.
    netL.setInput( netE->input );
    netL.forward( netE->output );
}

FaceNetPeer::~FaceNetPeer()
{
    delete netE;
}

void FaceNetPeer::forward( const uint8_t* bytesA, int stepA )
{
    float* inL = netE->input.ptr< float >();
    for( int yL = 0; yL < netE->patch; ++yL )
        for( int xL = 0; xL < netE->patch; ++xL )
            inL[ yL * netE->patch + xL ] = ( float( bytesA[ yL * stepA + xL ] ) - 128.0f ) * 0.0078f;
    // The refilled matrix must be handed over before each pass, as the net works on the input it
    // was last given.
    netE->net.setInput( netE->input );
    netE->net.forward( netE->output );
}

// The index is not checked; it must lie in [0, outputs).
float FaceNetPeer::output( int iA ) const
{
    return netE->output.ptr< float >()[ iA ];
}
