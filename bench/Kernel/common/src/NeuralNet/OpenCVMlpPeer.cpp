/*
 * Builds a dnn network by hand and runs it one input row at a time. The constructor chains
 * InnerProduct and Sigmoid layers in call order, since each is linked to the layer added before
 * it; recall then reuses the held input matrix.
 */
#include "OpenCVMlpPeer.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

struct OpenCVMlpPeer::State
{
    cv::dnn::Net net;
    cv::Mat input;
    cv::Mat output;
};

namespace
{

void addDense( cv::dnn::Net& netA, const char* nameA, int inA, int outA, const float* wA, const float* bA )
{
    cv::dnn::LayerParams paramsL;
    paramsL.name = nameA;
    paramsL.type = "InnerProduct";
    paramsL.set( "num_output", outA );
    paramsL.set( "bias_term", true );
    // Flattens from dimension 1 on, so that dimension 0 stays the batch: a 1 x inA input gives a 1
    // x outA output.
    paramsL.set( "axis", 1 );
    // The clone gives the layer its own weights, so the caller's arrays need not outlive the
    // constructor.
    paramsL.blobs.push_back( cv::Mat( outA, inA, CV_32F, const_cast< float* >( wA ) ).clone() );
    paramsL.blobs.push_back( cv::Mat( 1, outA, CV_32F, const_cast< float* >( bA ) ).clone() );
    netA.addLayerToPrev( paramsL.name, paramsL.type, paramsL );
    cv::dnn::LayerParams sigmoidL;
    sigmoidL.name = std::string( nameA ) + "_sigmoid";
    sigmoidL.type = "Sigmoid";
    netA.addLayerToPrev( sigmoidL.name, sigmoidL.type, sigmoidL );
}

} // namespace

OpenCVMlpPeer::OpenCVMlpPeer( int inA, int hiddenA, int outA, const float* w1A, const float* b1A, const float* w2A,
                              const float* b2A )
    : stateE( std::make_unique< State >() )
{
    cv::setNumThreads( 1 );
    addDense( stateE->net, "hidden", inA, hiddenA, w1A, b1A );
    addDense( stateE->net, "out", hiddenA, outA, w2A, b2A );
    stateE->net.setPreferableBackend( cv::dnn::DNN_BACKEND_OPENCV );
    stateE->net.setPreferableTarget( cv::dnn::DNN_TARGET_CPU );
    stateE->input = cv::Mat( 1, inA, CV_32F );
}

OpenCVMlpPeer::~OpenCVMlpPeer() = default;

const float* OpenCVMlpPeer::recall( const float* inA )
{
    std::memcpy( stateE->input.ptr< float >(), inA, stateE->input.total() * sizeof( float ) );
    stateE->net.setInput( stateE->input );
    // Held in the state so that the returned pointer still has its data after this call.
    stateE->output = stateE->net.forward();
    return stateE->output.ptr< float >();
}
