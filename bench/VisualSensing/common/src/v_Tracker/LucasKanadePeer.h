#ifndef BENCH_LUCAS_KANADE_PEER_H
#define BENCH_LUCAS_KANADE_PEER_H

#include <cstdint>

// OpenCV's pyramidal Lucas-Kanade optical flow over the caller's 8-bit grey
// frames (contiguous rows), the peer of the Gabor flow. Its own translation
// unit: OpenCV's integer type names clash with the library's.

// OpenCV on the calling thread only.
void lucasKanadeSingleThread();
// cv::calcOpticalFlowPyrLK from prevA to nextA for countA points (x, y
// pairs in pointsA) with a 21 x 21 window and 3 pyramid levels; the
// points found go to movedA, their status to foundA. Returns the number
// found.
int lucasKanade( const uint8_t* prevA, const uint8_t* nextA, int widthA, int heightA, const float* pointsA, int countA,
                 float* movedA, unsigned char* foundA );

#endif
