/*
 * Resizes one grey frame repeatedly into the same output with a fixed interpolation. The
 * destination matrix is created at its final size, so cv::resize reuses it and the pointer from
 * result() stays valid as long as the object.
 */
#include "OpenCVPeer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVPeer::Mats
{
    cv::Mat src;
    cv::Mat dst;
};

OpenCVPeer::OpenCVPeer( const uint8_t* srcA, int srcWidthA, int srcHeightA, int dstWidthA, int dstHeightA,
                        Interpolation interpolationA )
    : matsE( new Mats ), interpolationE( interpolationA )
{
    // Wraps the caller's pixels without copying: they must outlive this object, with rows packed
    // at srcWidthA bytes.
    matsE->src = cv::Mat( srcHeightA, srcWidthA, CV_8UC1, const_cast< uint8_t* >( srcA ) );
    matsE->dst = cv::Mat( dstHeightA, dstWidthA, CV_8UC1 );
}

OpenCVPeer::~OpenCVPeer()
{
    delete matsE;
}

void OpenCVPeer::resize()
{
    cv::resize( matsE->src, matsE->dst, matsE->dst.size(), 0, 0,
                interpolationE == Interpolation::area ? cv::INTER_AREA : cv::INTER_LINEAR );
}

const uint8_t* OpenCVPeer::result() const
{
    return matsE->dst.data;
}

void OpenCVPeer::singleThread()
{
    cv::setNumThreads( 1 );
}
