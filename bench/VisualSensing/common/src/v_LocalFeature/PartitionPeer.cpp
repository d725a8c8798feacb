/*
 * Groups points with cv::partition, copying through static vectors that keep their capacity
 * between calls; calls must therefore not overlap.
 */
#include "PartitionPeer.h"

#include <vector>

#include <opencv2/core.hpp>

int partitionPeer( const float* xyA, int countA, float squaredLimitA, int* labelsA )
{
    static std::vector< cv::Point2f > pointsS;
    static std::vector< int > labelsS;
    pointsS.resize( size_t( countA ) );
    for( int iL = 0; iL < countA; ++iL ) pointsS[ size_t( iL ) ] = cv::Point2f( xyA[ 2 * iL ], xyA[ 2 * iL + 1 ] );
    // The comparison is strict: under a limit of 16, points exactly 4 apart link only through
    // others.
    const int classesL = cv::partition( pointsS, labelsS, [ squaredLimitA ]( const cv::Point2f& aA, const cv::Point2f& bA ) {
        const cv::Point2f dL = aA - bA;
        return dL.x * dL.x + dL.y * dL.y < squaredLimitA;
    } );
    for( int iL = 0; iL < countA; ++iL ) labelsA[ iL ] = labelsS[ size_t( iL ) ];
    return classesL;
}
