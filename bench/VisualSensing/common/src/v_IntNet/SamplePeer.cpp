/*
 * Cuts a sample out of an 8-bit frame with an affine warp, scales it to floats and passes it
 * through a small cv::dnn net. The constructor builds the net once, reordering the weights into
 * OpenCV's plane layout, and runs a pass on an input not yet filled. Each run then overwrites the
 * same sample and input buffers and leaves its result for output, so values are meaningful only
 * after a run.
 */
#include "SamplePeer.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVSamplePeer::Net
{
    cv::dnn::Net net;
    cv::Mat sample, input, output;
};

OpenCVSamplePeer::OpenCVSamplePeer( int sampleWA, int sampleHA, const std::vector< Conv >& convsA, const Full& fullA )
    : netE( new Net )
{
    cv::setNumThreads( 1 );
    netE->sample = cv::Mat( sampleHA, sampleWA, CV_8UC1 );
    const int inputSizeL[] = { 1, 1, sampleHA, sampleWA };
    netE->input = cv::Mat( 4, inputSizeL, CV_32F );
    // Values per position entering the next layer: 1 for the grey sample, then the output count of
    // the convolution before. The kernels must be sized to match this chain.
    int bundleL = 1;
    int layerL = 0;
    for( const Conv& convL : convsA )
    {
        const int weightSizeL[] = { convL.outputs, bundleL, convL.kernelH, convL.kernelW };
        cv::Mat weightsL( 4, weightSizeL, CV_32F );
        float* wL = weightsL.ptr< float >();
        const int lengthL = bundleL * convL.kernelW * convL.kernelH;
        // Kernel values interleaved by b become planes: with bundle 2 and 3 x 3 kernels, k = 0, b
        // = 1, row 0, column 2 is read at 5 and written at 11.
        for( int kL = 0; kL < convL.outputs; ++kL )
            for( int bL = 0; bL < bundleL; ++bL )
                for( int rL = 0; rL < convL.kernelH; ++rL )
                    for( int cL = 0; cL < convL.kernelW; ++cL )
                        wL[ ( ( kL * bundleL + bL ) * convL.kernelH + rL ) * convL.kernelW + cL ] =
                            convL.kernels[ size_t( kL * lengthL + rL * bundleL * convL.kernelW + cL * bundleL + bL ) ];
        cv::dnn::LayerParams paramsL;
        paramsL.name = "conv" + std::to_string( layerL++ );
        paramsL.type = "Convolution";
        paramsL.set( "kernel_w", convL.kernelW );
        paramsL.set( "kernel_h", convL.kernelH );
        paramsL.set( "num_output", convL.outputs );
        paramsL.set( "bias_term", false );
        paramsL.blobs.push_back( weightsL );
        netE->net.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
        bundleL = convL.outputs;
    }
    if( fullA.outputs > 0 )
    {
        // Our weights run over rows of positions of bundleL values, OpenCV's
        // over planes.
        int sideWL = sampleWA, sideHL = sampleHA;
        // No stride or padding is set, so each convolution shrinks a side by its kernel size less
        // one: 32 with kernels of 5 and 3 leaves 26. The sides must equal the real map's, as they
        // fix the layer's input count and the reordering below.
        for( const Conv& convL : convsA )
        {
            sideWL -= convL.kernelW - 1;
            sideHL -= convL.kernelH - 1;
        }
        const int inputsL = bundleL * sideWL * sideHL;
        cv::Mat weightsL( fullA.outputs, inputsL, CV_32F );
        for( int oL = 0; oL < fullA.outputs; ++oL )
            for( int yL = 0; yL < sideHL; ++yL )
                for( int xL = 0; xL < sideWL; ++xL )
                    for( int bL = 0; bL < bundleL; ++bL )
                        weightsL.at< float >( oL, ( bL * sideHL + yL ) * sideWL + xL ) =
                            fullA.weights[ size_t( oL * inputsL + ( yL * sideWL + xL ) * bundleL + bL ) ];
        cv::dnn::LayerParams paramsL;
        paramsL.name = "full";
        paramsL.type = "InnerProduct";
        paramsL.set( "num_output", fullA.outputs );
        paramsL.set( "bias_term", false );
        paramsL.blobs.push_back( weightsL );
        netE->net.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
    }
    cv::dnn::LayerParams tanhL;
    tanhL.name = "tanh";
    tanhL.type = "TanH";
    netE->net.addLayerToPrev( tanhL.name, tanhL.type, tanhL );
    netE->net.setPreferableBackend( cv::dnn::DNN_BACKEND_OPENCV );
    netE->net.setPreferableTarget( cv::dnn::DNN_TARGET_CPU );
    netE->net.setInput( netE->input );
    netE->output = netE->net.forward();
}

OpenCVSamplePeer::~OpenCVSamplePeer()
{
    delete netE;
}

void OpenCVSamplePeer::run( const uint8_t* frameA, int widthA, int heightA, const double* mapA )
{
    // Wraps the caller's frame without a copy, hence the const_cast; rows must follow each other
    // without padding.
    const cv::Mat frameL( heightA, widthA, CV_8UC1, const_cast< uint8_t* >( frameA ) );
    const cv::Mat mapL( 2, 3, CV_64F, const_cast< double* >( mapA ) );
    cv::warpAffine( frameL, netE->sample, mapL, netE->sample.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE );
    // A 2-D view of the input blob's memory. Size and type already fit, so convertTo writes
    // straight into the blob: byte 0 gives -1, 128 gives 0 and 255 about 0.992.
    cv::Mat planeL( netE->sample.rows, netE->sample.cols, CV_32F, netE->input.ptr< float >() );
    netE->sample.convertTo( planeL, CV_32F, 1.0 / 128, -1.0 );
    // Set anew on each run, so that the pass takes the new values.
    netE->net.setInput( netE->input );
    netE->output = netE->net.forward();
}

float OpenCVSamplePeer::output( int xA, int yA, int kA ) const
{
    // A fully connected layer leaves a 1 x outputs blob without positions, so xA and yA are
    // ignored. Otherwise the blob has four dimensions, one plane for each kA.
    if( netE->output.dims == 2 ) return netE->output.ptr< float >()[ kA ];
    const int hL = netE->output.size[ 2 ], wL = netE->output.size[ 3 ];
    return netE->output.ptr< float >()[ ( kA * hL + yA ) * wL + xA ];
}
