#ifndef BENCH_OPENCV_FRAME_PEER_H
#define BENCH_OPENCV_FRAME_PEER_H

#include <cstdint>

// OpenCV's colour conversions, pyramids and affine warp on a frame, with
// every output allocated once. Its own translation unit, as OpenCVPeer.
class OpenCVFramePeer
{
public:
    OpenCVFramePeer( int widthA, int heightA );
    ~OpenCVFramePeer();
    OpenCVFramePeer( const OpenCVFramePeer& ) = delete;
    OpenCVFramePeer& operator=( const OpenCVFramePeer& ) = delete;

    // The inputs: an NV21 frame (the Y plane, then V, U pairs at half
    // resolution), a colour frame (r, g, b bytes) and a grey frame.
    void setNv21( const uint8_t* yA, const uint8_t* vuA );
    void setRgb( const uint8_t* rgbA );
    void setGrey( const uint8_t* greyA );

    // cv::cvtColor COLOR_YUV2RGB_NV21, COLOR_RGB2YUV_I420 and COLOR_RGB2YUV.
    void nv21ToRgb();
    void rgbToI420();
    void rgbToYuv();
    // One level and levels 1 to 3: cv::pyrDown, and cv::resize INTER_AREA
    // to half the size.
    void pyrDownOnce();
    void areaOnce();
    void pyrDownThrice();
    void areaThrice();
    // cv::warpAffine INTER_LINEAR (INTER_NEAREST with nearestA) of the grey
    // frame with the map source -> patch ( xx, xy, tx; yx, yy, ty ) into a
    // patch of the given size; the frame's edges repeat outside it.
    void warp( const double* mapA, int widthA, int heightA, bool nearestA = false );

    // Level 1 to 3 of the INTER_AREA halvings; the patch.
    const uint8_t* areaLevel( int levelA ) const;
    const uint8_t* patch() const;

    // OpenCV on the calling thread only.
    static void singleThread();

private:
    struct Mats;
    Mats* matsE;
};

#endif
