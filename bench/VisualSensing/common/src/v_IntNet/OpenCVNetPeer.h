#ifndef BENCH_OPENCV_NET_PEER_H
#define BENCH_OPENCV_NET_PEER_H

#include <cstdint>

// OpenCV's counterparts of the network library's hot paths, in their own
// translation unit so that the library's headers never meet OpenCV's.

// Mat::convertTo to CV_8S with a scale, of a float frame; with the scale
// taken from the largest magnitude (minMaxLoc) in the automatic form.
class OpenCVQuantizePeer
{
public:
    OpenCVQuantizePeer( int widthA, int heightA, const float* pixelsA );
    ~OpenCVQuantizePeer();
    OpenCVQuantizePeer( const OpenCVQuantizePeer& ) = delete;
    OpenCVQuantizePeer& operator=( const OpenCVQuantizePeer& ) = delete;

    void convert( double scaleA );
    // The exponent of the automatic quantisation from minMaxLoc, then the
    // conversion.
    void convertAuto();
    const int8_t* result() const;

private:
    struct Mats;
    Mats* matsE;
};

// A cv::dnn net of one convolution layer (no bias) over an NCHW input of
// the same values as a bundle-layout feature map; quantised (Net::quantize
// with the input as calibration data, 8-bit inputs and outputs) on request.
class OpenCVConvPeer
{
public:
    // kernelsA: outputs kernels of (bundle kernelW) x kernelH values in
    // bundle layout, as the network library stores them; pixelsA the map in
    // bundle layout, widthA positions of bundleA values and heightA rows.
    OpenCVConvPeer( int widthA, int heightA, int bundleA, const float* pixelsA, int outputsA, int kernelWA, int kernelHA,
                    int spacingXA, int spacingYA, int strideXA, int strideYA, const float* kernelsA, bool quantizedA = false );
    ~OpenCVConvPeer();
    OpenCVConvPeer( const OpenCVConvPeer& ) = delete;
    OpenCVConvPeer& operator=( const OpenCVConvPeer& ) = delete;

    void forward();
    // Output k of position (x, y), once forward has run.
    float output( int xA, int yA, int kA ) const;
    int outputWidth() const;
    int outputHeight() const;

private:
    struct Net;
    Net* netE;
};

// A cv::dnn net of one fully connected layer (InnerProduct, no bias) of
// inputsA values to outputsA, float or quantised as OpenCVConvPeer.
class OpenCVFullPeer
{
public:
    // weightsA: outputsA rows of inputsA values.
    OpenCVFullPeer( int inputsA, const float* valuesA, int outputsA, const float* weightsA, bool quantizedA );
    ~OpenCVFullPeer();
    OpenCVFullPeer( const OpenCVFullPeer& ) = delete;
    OpenCVFullPeer& operator=( const OpenCVFullPeer& ) = delete;

    void forward();
    // Output i (float peers only).
    float output( int iA ) const;

private:
    struct Net;
    Net* netE;
};

#endif
