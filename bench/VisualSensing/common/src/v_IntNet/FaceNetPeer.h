#ifndef BENCH_FACE_NET_PEER_H
#define BENCH_FACE_NET_PEER_H

#include <cstdint>

// The face model's networks as cv::dnn nets, in their own translation unit
// so that the library's headers never meet OpenCV's: a convolution, the
// normalisation of each position's channels (NormalizeBBox, the square root
// of the sum of squares plus the ground), a bias per channel (Scale), tanh,
// a convolution with a bias per kernel, tanh and a fully connected layer
// with a bias per output, over the patch as the tracer feeds a float network.

// The weights in the network library's layouts (bundle layout: the channels
// of a position side by side).
struct FaceNetWeights
{
    int patch;
    // First convolution: kernels0 kernels of kernel0 x kernel0, step0 apart.
    int kernel0, step0, kernels0;
    const float* weights0;
    float ground;
    const float* bias0;
    // Second convolution: kernels1 kernels of (kernels0 kernel1) x kernel1.
    int kernel1, step1, kernels1;
    const float* weights1;
    const float* bias1;
    // outputs weight images of the second convolution's output map.
    int outputs;
    const float* weightsF;
    const float* biasF;
};

class FaceNetPeer
{
public:
    explicit FaceNetPeer( const FaceNetWeights& weightsA );
    ~FaceNetPeer();
    FaceNetPeer( const FaceNetPeer& ) = delete;
    FaceNetPeer& operator=( const FaceNetPeer& ) = delete;

    // The net on a patch of patch x patch bytes (rows stepA apart), each
    // value ( byte - 128 ) 0.0078.
    void forward( const uint8_t* bytesA, int stepA );
    float output( int iA ) const;

private:
    struct Net;
    Net* netE;
};

#endif
