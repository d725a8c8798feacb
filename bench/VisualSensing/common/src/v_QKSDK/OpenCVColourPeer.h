#ifndef BENCH_OPENCV_COLOUR_PEER_H
#define BENCH_OPENCV_COLOUR_PEER_H

// OpenCV's colour conversions between RGB and YUV, in a unit of its own
// (OpenCV's int64 and uint64 clash with the kernel's). Plain types only.

#include <cstdint>
#include <memory>

// cv::cvtColor of an interleaved frame the caller holds (not copied) into a
// frame allocated once, single thread: COLOR_RGB2YUV (R, G, B to Y, U, V per
// pixel) or COLOR_YUV2RGB.
class OpenCVColourPeer
{
public:
    OpenCVColourPeer( const uint8_t* frameA, int widthA, int heightA, bool toYuvA );
    ~OpenCVColourPeer();
    void convert();
    // The first byte of the result, so that the work is not dropped.
    uint8_t first() const;

private:
    struct State;
    std::unique_ptr< State > stateE;
};

#endif
