/*
 * Converts the same NV21 frame into the same RGB matrix on each convert call; first reads that
 * matrix, so convert must run before it.
 */
#include "OpenCVNv21Peer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVNv21Peer::State
{
    // A 640 x 480 frame makes 720 rows: 480 of Y, 240 of V, U pairs.
    cv::Mat frame;
    cv::Mat rgb;
};

OpenCVNv21Peer::OpenCVNv21Peer( const uint8_t* frameA, int widthA, int heightA ) : stateE( std::make_unique< State >() )
{
    cv::setNumThreads( 1 );
    // The caller's bytes, not copied.
    stateE->frame = cv::Mat( heightA * 3 / 2, widthA, CV_8UC1, const_cast< uint8_t* >( frameA ) );
    stateE->rgb = cv::Mat( heightA, widthA, CV_8UC3 );
}

OpenCVNv21Peer::~OpenCVNv21Peer() = default;

void OpenCVNv21Peer::convert()
{
    cv::cvtColor( stateE->frame, stateE->rgb, cv::COLOR_YUV2RGB_NV21 );
}

uint8_t OpenCVNv21Peer::first() const
{
    return stateE->rgb.ptr< uint8_t >()[ 0 ];
}
