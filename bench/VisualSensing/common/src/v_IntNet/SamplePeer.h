#ifndef BENCH_SAMPLE_PEER_H
#define BENCH_SAMPLE_PEER_H

#include <cstdint>
#include <vector>

// OpenCV's counterpart of a network on a face sample: cv::warpAffine
// (INTER_LINEAR, replicated borders) of the sample out of an 8-bit frame,
// its bytes b as (b - 128) / 128 into a float blob, and a cv::dnn net of
// convolutions (no bias), optionally a fully connected layer (no bias), and
// a tanh. Its own translation unit, so that
// the library's headers never meet OpenCV's.
class OpenCVSamplePeer
{
public:
    // One convolution: outputs kernels of (bundle kernelW) x kernelH values
    // in bundle layout, as the network library stores them.
    struct Conv
    {
        int outputs, kernelW, kernelH;
        std::vector< float > kernels;
    };

    // The fully connected layer: outputs weight images over the last
    // convolution's map in bundle layout, as the network library stores
    // them (none: outputs 0).
    struct Full
    {
        int outputs;
        std::vector< float > weights;
    };

    OpenCVSamplePeer( int sampleWA, int sampleHA, const std::vector< Conv >& convsA, const Full& fullA = Full{ 0, {} } );
    ~OpenCVSamplePeer();
    OpenCVSamplePeer( const OpenCVSamplePeer& ) = delete;
    OpenCVSamplePeer& operator=( const OpenCVSamplePeer& ) = delete;

    // The sample through the map from frame to sample ( xx, xy, tx, yx, yy,
    // ty ), then the net's pass.
    void run( const uint8_t* frameA, int widthA, int heightA, const double* mapA );
    // Output k at (x, y) of the last pass (output k of a fully connected
    // net).
    float output( int xA, int yA, int kA ) const;

private:
    struct Net;
    Net* netE;
};

#endif
