#ifndef BENCH_REVISOR_PEER_H
#define BENCH_REVISOR_PEER_H

#include <cstdint>

// OpenCV's affine warp of an 8-bit grey frame over the caller's memory
// (contiguous rows, the patch allocated by the caller), the peer of the
// sample the tracer revisor cuts. Its own translation unit: OpenCV's integer
// type names clash with the library's.

// OpenCV on the calling thread only.
void revisorPeerSingleThread();
// cv::warpAffine INTER_LINEAR, BORDER_REPLICATE, with the map from frame to
// patch ( xx, xy, tx, yx, yy, ty ).
void revisorPeerWarp( const uint8_t* srcA, int widthA, int heightA, const double* mapA, uint8_t* dstA, int dstWidthA,
                      int dstHeightA );

#endif
