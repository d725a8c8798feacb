/*
 * Finds faces with an OpenCV cascade and returns plain boxes free of OpenCV types. The constructor
 * does not report a failed load, so check empty() before detect().
 */
#include "CascadePeer.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/objdetect.hpp>

struct CascadePeer::Impl
{
    mutable cv::CascadeClassifier classifierE;
    // Scratch shared by the detect() calls of one object, so concurrent calls on it would
    // overwrite each other's result.
    mutable std::vector< cv::Rect > facesE;
};

void cascadePeerSingleThread()
{
    cv::setNumThreads( 1 );
}

CascadePeer::CascadePeer( const std::string& fileA ) : implE( new Impl )
{
    implE->classifierE.load( fileA );
}

// Defined here because unique_ptr needs the complete Impl to delete it.
CascadePeer::~CascadePeer() = default;

bool CascadePeer::empty() const
{
    return implE->classifierE.empty();
}

std::vector< CascadeBox > CascadePeer::detect( const uint8_t* greyA, int widthA, int heightA, int minSizeA ) const
{
    const cv::Mat frameL( heightA, widthA, CV_8UC1, const_cast< uint8_t* >( greyA ) );
    implE->classifierE.detectMultiScale( frameL, implE->facesE, 1.1, 3, 0, cv::Size( minSizeA, minSizeA ) );
    std::vector< CascadeBox > boxesL;
    for( const cv::Rect& rL : implE->facesE ) boxesL.push_back( { rL.x, rL.y, rL.width, rL.height } );
    return boxesL;
}

std::vector< uint8_t > peerReadGrey( const std::string& pathA, int& widthA, int& heightA )
{
    const cv::Mat greyL = cv::imread( pathA, cv::IMREAD_GRAYSCALE );
    widthA = greyL.cols;
    heightA = greyL.rows;
    std::vector< uint8_t > bytesL;
    // Copied row by row because a cv::Mat may pad its rows; an unreadable file gives 0 x 0 and no
    // bytes.
    for( int yL = 0; yL < greyL.rows; ++yL ) bytesL.insert( bytesL.end(), greyL.ptr( yL ), greyL.ptr( yL ) + greyL.cols );
    return bytesL;
}

std::string cascadePeerDir()
{
    return "/usr/share/opencv4";
}
