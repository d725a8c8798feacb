/*
 * Tracks points with OpenCV, writing positions and status directly into the caller's arrays
 * through cv::Mat headers, then counts the points found.
 */
#include "LucasKanadePeer.h"

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/video/tracking.hpp>

void lucasKanadeSingleThread()
{
    cv::setNumThreads( 1 );
}

int lucasKanade( const uint8_t* prevA, const uint8_t* nextA, int widthA, int heightA, const float* pointsA, int countA,
                 float* movedA, unsigned char* foundA )
{
    const cv::Mat prevL( heightA, widthA, CV_8UC1, const_cast< uint8_t* >( prevA ) );
    const cv::Mat nextL( heightA, widthA, CV_8UC1, const_cast< uint8_t* >( nextA ) );
    const cv::Mat pointsL( countA, 1, CV_32FC2, const_cast< float* >( pointsA ) );
    // Shaped countA x 1 with the types OpenCV produces, so it fills movedA and foundA in place
    // instead of allocating.
    cv::Mat movedL( countA, 1, CV_32FC2, movedA );
    cv::Mat foundL( countA, 1, CV_8UC1, foundA );
    cv::Mat errorsL;
    cv::calcOpticalFlowPyrLK( prevL, nextL, pointsL, movedL, foundL, errorsL, cv::Size( 21, 21 ), 3 );
    int foundCountL = 0;
    // Lost points keep their slot with status 0, so indices match pointsA.
    for( int iL = 0; iL < countA; ++iL ) foundCountL += foundA[ iL ] != 0;
    return foundCountL;
}
