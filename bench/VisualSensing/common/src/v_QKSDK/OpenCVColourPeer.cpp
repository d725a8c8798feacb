/*
 * Holds a converter's buffers between calls, so that convert() can run repeatedly in a timed loop
 * without allocating its output again.
 */
#include "OpenCVColourPeer.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

struct OpenCVColourPeer::State
{
    // A header over the caller's memory, which must outlive this object.
    cv::Mat frame;
    cv::Mat converted;
    int code;
};

OpenCVColourPeer::OpenCVColourPeer( const uint8_t* frameA, int widthA, int heightA, bool toYuvA )
    : stateE( std::make_unique< State >() )
{
    // This setting is process-wide, not per object.
    cv::setNumThreads( 1 );
    stateE->frame = cv::Mat( heightA, widthA, CV_8UC3, const_cast< uint8_t* >( frameA ) );
    stateE->converted = cv::Mat( heightA, widthA, CV_8UC3 );
    stateE->code = toYuvA ? cv::COLOR_RGB2YUV : cv::COLOR_YUV2RGB;
}

OpenCVColourPeer::~OpenCVColourPeer() = default;

void OpenCVColourPeer::convert()
{
    cv::cvtColor( stateE->frame, stateE->converted, stateE->code );
}

uint8_t OpenCVColourPeer::first() const
{
    return stateE->converted.ptr< uint8_t >()[ 0 ];
}
