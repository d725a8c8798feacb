#ifndef BENCH_OPENCV_NV21_PEER_H
#define BENCH_OPENCV_NV21_PEER_H

// OpenCV's NV21 conversion, in a unit of its own (OpenCV's int64 and uint64
// clash with the kernel's). Plain types only.

#include <cstdint>
#include <memory>

// cv::cvtColor COLOR_YUV2RGB_NV21 of a frame held as NV21 (the Y plane, then
// V, U pairs at half resolution) into an RGB frame allocated once; single
// thread.
class OpenCVNv21Peer
{
public:
    OpenCVNv21Peer( const uint8_t* frameA, int widthA, int heightA );
    ~OpenCVNv21Peer();
    void convert();
    // The first byte of the result, so that the work is not dropped.
    uint8_t first() const;

private:
    struct State;
    std::unique_ptr< State > stateE;
};

#endif
