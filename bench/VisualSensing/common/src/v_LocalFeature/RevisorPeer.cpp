/*
 * Wraps the caller's buffers in cv::Mat headers without copying, so OpenCV reads and writes them
 * directly.
 */
#include "RevisorPeer.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

void revisorPeerSingleThread()
{
    cv::setNumThreads( 1 );
}

void revisorPeerWarp( const uint8_t* srcA, int widthA, int heightA, const double* mapA, uint8_t* dstA, int dstWidthA,
                      int dstHeightA )
{
    const cv::Mat srcL( heightA, widthA, CV_8UC1, const_cast< uint8_t* >( srcA ) );
    cv::Mat dstL( dstHeightA, dstWidthA, CV_8UC1, dstA );
    const cv::Mat mapL( 2, 3, CV_64F, const_cast< double* >( mapA ) );
    // dstL already has the requested size and type, so warpAffine keeps its memory, dstA.
    cv::warpAffine( srcL, dstL, mapL, dstL.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE );
}
