#ifndef BENCH_OPENCV_PEER_H
#define BENCH_OPENCV_PEER_H

#include <cstdint>

// OpenCV's resize of an 8-bit grey frame into an output allocated once. Its
// own translation unit: OpenCV's integer type names clash with the
// library's, so neither sees the other's headers.
class OpenCVPeer
{
public:
    enum class Interpolation
    {
        linear, // INTER_LINEAR
        area,   // INTER_AREA
    };

    OpenCVPeer( const uint8_t* srcA, int srcWidthA, int srcHeightA, int dstWidthA, int dstHeightA,
                Interpolation interpolationA );
    ~OpenCVPeer();
    OpenCVPeer( const OpenCVPeer& ) = delete;
    OpenCVPeer& operator=( const OpenCVPeer& ) = delete;

    void resize();
    const uint8_t* result() const;

    // OpenCV on the calling thread only.
    static void singleThread();

private:
    struct Mats;
    Mats* matsE;
    Interpolation interpolationE;
};

#endif
