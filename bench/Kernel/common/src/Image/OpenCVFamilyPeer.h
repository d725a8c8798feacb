#ifndef BENCH_OPENCV_FAMILY_PEER_H
#define BENCH_OPENCV_FAMILY_PEER_H

#include <cstdint>

// OpenCV's conversions and resizes of grey, float and colour frames, with
// every output allocated once. Its own translation unit, as OpenCVPeer.
class OpenCVFamilyPeer
{
public:
    OpenCVFamilyPeer( int widthA, int heightA, const uint8_t* greyA, const uint8_t* rgbA );
    ~OpenCVFamilyPeer();
    OpenCVFamilyPeer( const OpenCVFamilyPeer& ) = delete;
    OpenCVFamilyPeer& operator=( const OpenCVFamilyPeer& ) = delete;

    // Mat::convertTo CV_32F of the grey frame, and back to CV_8U.
    void greyToFloat();
    void floatToGrey();
    // cv::cvtColor COLOR_RGB2GRAY.
    void rgbToGrey();
    // cv::resize INTER_LINEAR of the colour and the float frame.
    void resizeRgb( int widthA, int heightA );
    void resizeFloat( int widthA, int heightA );

private:
    struct Mats;
    Mats* matsE;
};

#endif
