#ifndef BENCH_PARTITION_PEER_H
#define BENCH_PARTITION_PEER_H

// OpenCV's cv::partition of 2D points under "squared distance below a
// limit", the usual way of grouping detector hits there. Its own
// translation unit: OpenCV's integer type names clash with the library's.
// Returns the number of classes; labelsA gets one per point.
int partitionPeer( const float* xyA, int countA, float squaredLimitA, int* labelsA );

#endif
