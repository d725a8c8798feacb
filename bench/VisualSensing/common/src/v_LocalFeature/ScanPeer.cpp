/*
 * Wraps the caller's buffers in cv::Mat headers, so OpenCV resizes and rotates without copying
 * pixels in or out.
 */
#include "ScanPeer.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

void scanPeerSingleThread()
{
    cv::setNumThreads( 1 );
}

void scanPeerResize( const uint8_t* srcA, int widthA, int heightA, uint8_t* dstA, int dstWidthA, int dstHeightA,
                     bool areaA )
{
    const cv::Mat srcL( heightA, widthA, CV_8UC1, const_cast< uint8_t* >( srcA ) );
    cv::Mat dstL( dstHeightA, dstWidthA, CV_8UC1, dstA );
    cv::resize( srcL, dstL, dstL.size(), 0, 0, areaA ? cv::INTER_AREA : cv::INTER_LINEAR );
}

void scanPeerRotate( const uint8_t* srcA, int widthA, int heightA, int quarterA, uint8_t* dstA )
{
    const cv::Mat srcL( heightA, widthA, CV_8UC1, const_cast< uint8_t* >( srcA ) );
    const bool turnedL = quarterA != 2;
    // Sides swap for 1 and 3: 640 x 480 gives 640 rows of 480. With another shape cv::rotate would
    // allocate its own buffer and leave dstA unwritten.
    cv::Mat dstL( turnedL ? widthA : heightA, turnedL ? heightA : widthA, CV_8UC1, dstA );
    // Any quarterA other than 1 or 2 turns counterclockwise.
    const int codeL = quarterA == 1 ? cv::ROTATE_90_CLOCKWISE : quarterA == 2 ? cv::ROTATE_180 : cv::ROTATE_90_COUNTERCLOCKWISE;
    cv::rotate( srcL, dstL, codeL );
}
