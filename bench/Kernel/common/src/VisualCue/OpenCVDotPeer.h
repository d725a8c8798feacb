#ifndef BENCH_OPENCV_DOT_PEER_H
#define BENCH_OPENCV_DOT_PEER_H

// OpenCV's dot product of int16 vectors, in a unit of its own (OpenCV's
// int64 and uint64 clash with the kernel's). Plain types only.

#include <memory>
#include <vector>

// A probe against a gallery of vectors of its length by cv::Mat::dot: the
// vectors are the rows of one CV_16S matrix, each row's header made once;
// single thread.
class OpenCVDotPeer
{
public:
    OpenCVDotPeer( const std::vector< short >& probeA, const std::vector< short >& galleryA, int countA );
    ~OpenCVDotPeer();
    // The sum of the probe's dot products with every vector.
    double dotAll() const;

private:
    struct State;
    std::unique_ptr< State > stateE;
};

#endif
