#ifndef BENCH_OPENCV_TRAFO_PEER_H
#define BENCH_OPENCV_TRAFO_PEER_H

#include <cstdint>

// OpenCV's histogram equalisation and separable filter on a frame, with
// every output allocated once. Its own translation unit, as OpenCVPeer.
class OpenCVTrafoPeer
{
public:
    OpenCVTrafoPeer( int widthA, int heightA );
    ~OpenCVTrafoPeer();
    OpenCVTrafoPeer( const OpenCVTrafoPeer& ) = delete;
    OpenCVTrafoPeer& operator=( const OpenCVTrafoPeer& ) = delete;

    void setGrey( const uint8_t* greyA );
    void setFloat( const float* pixelsA );
    // cv::equalizeHist of the grey frame.
    void equalize();
    // cv::sepFilter2D of the float frame into float, the kernels centred,
    // zeros outside (BORDER_CONSTANT): the same correlation as ours.
    void sepFilter( const float* kxA, int nxA, const float* kyA, int nyA );
    const float* filtered() const;

private:
    struct Mats;
    Mats* matsE;
};

#endif
