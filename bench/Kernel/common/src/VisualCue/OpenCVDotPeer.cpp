/*
 * Copies the probe and the gallery into matrices at construction, then sums one dot product per
 * gallery row on each dotAll call.
 */
#include "OpenCVDotPeer.h"

#include <opencv2/core.hpp>

struct OpenCVDotPeer::State
{
    cv::Mat probe;
    cv::Mat all;
    std::vector< cv::Mat > gallery;
};

OpenCVDotPeer::OpenCVDotPeer( const std::vector< short >& probeA, const std::vector< short >& galleryA, int countA )
    : stateE( std::make_unique< State >() )
{
    cv::setNumThreads( 1 );
    const int lengthL = int( probeA.size() );
    stateE->probe = cv::Mat( 1, lengthL, CV_16S );
    std::copy( probeA.begin(), probeA.end(), stateE->probe.ptr< short >() );
    stateE->all = cv::Mat( countA, lengthL, CV_16S );
    std::copy( galleryA.begin(), galleryA.end(), stateE->all.ptr< short >() );
    // Each row header points into the block of all, so no values are copied again.
    for( int iL = 0; iL < countA; ++iL ) stateE->gallery.push_back( stateE->all.row( iL ) );
}

OpenCVDotPeer::~OpenCVDotPeer() = default;

double OpenCVDotPeer::dotAll() const
{
    // With 512 values of 16 bits one dot product can reach 2^39, too large for an int32.
    double sumL = 0.0;
    for( const cv::Mat& matL : stateE->gallery ) sumL += stateE->probe.dot( matL );
    return sumL;
}
