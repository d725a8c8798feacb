#ifndef BENCH_OPENCV_MLP_PEER_H
#define BENCH_OPENCV_MLP_PEER_H

// OpenCV's dnn module running a two-layer perceptron built in code, in a
// unit of its own (OpenCV's int64 and uint64 clash with the kernel's).
// Plain types only.

#include <memory>

// Two fully connected layers with sigmoid activations: hidden = sigmoid(
// W1 x + b1 ), out = sigmoid( W2 hidden + b2 ), the weights row by row (one
// row per unit), single thread.
class OpenCVMlpPeer
{
public:
    OpenCVMlpPeer( int inA, int hiddenA, int outA, const float* w1A, const float* b1A, const float* w2A,
                   const float* b2A );
    ~OpenCVMlpPeer();
    // The outputs for an input of in values; valid until the next call.
    const float* recall( const float* inA );

private:
    struct State;
    std::unique_ptr< State > stateE;
};

#endif
