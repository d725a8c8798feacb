#ifndef BENCH_OPENCV_JET_PEER_H
#define BENCH_OPENCV_JET_PEER_H

// OpenCV computing Gabor responses at single points, in a unit of its own
// (OpenCV's int64 and uint64 clash with the kernel's). Plain types only.

#include <memory>
#include <vector>

struct OpenCVJetKernel
{
    int level;
    int size;
    double sigma;
    double kx, ky; // at the kernel's level
};

struct OpenCVJetLevel
{
    const unsigned char* pixels;
    int width, height;
};

// Same-size cv::getGaborKernel kernels (real: psi 0, imaginary: psi pi / 2)
// against each point's patch of the kernel's level, by cv::Mat::dot on a
// float patch converted once per level and size (filter2D would compute
// every pixel of the patch, n^2 times the work for the one response).
class OpenCVJetPeer
{
public:
    OpenCVJetPeer( const std::vector< OpenCVJetKernel >& kernelsA, const std::vector< OpenCVJetLevel >& levelsA );
    ~OpenCVJetPeer();
    // Amplitude and phase (radians) per kernel at level-0 pixel (x, y),
    // which must lie far enough inside the frame for every patch.
    void jet( int xA, int yA, float* amplitudesA, double* phasesA );

private:
    struct State;
    std::unique_ptr< State > stateE;
};

#endif
