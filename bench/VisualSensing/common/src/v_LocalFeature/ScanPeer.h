#ifndef BENCH_SCAN_PEER_H
#define BENCH_SCAN_PEER_H

#include <cstdint>

// OpenCV's resize and rotation of 8-bit grey frames over the caller's memory
// (contiguous rows, outputs allocated by the caller), the peers of the scan
// pyramid's rescale, halving and quarter turns. Its own translation unit:
// OpenCV's integer type names clash with the library's.

// OpenCV on the calling thread only.
void scanPeerSingleThread();
// cv::resize into dstWidthA x dstHeightA, INTER_AREA when areaA, else
// INTER_LINEAR.
void scanPeerResize( const uint8_t* srcA, int widthA, int heightA, uint8_t* dstA, int dstWidthA, int dstHeightA,
                     bool areaA );
// cv::rotate by a quarter turn: 1 clockwise, 2 half a turn, 3
// counterclockwise (the result is heightA wide for 1 and 3).
void scanPeerRotate( const uint8_t* srcA, int widthA, int heightA, int quarterA, uint8_t* dstA );

#endif
