#ifndef BENCH_CASCADE_PEER_H
#define BENCH_CASCADE_PEER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// OpenCV's cascade face detectors (cv::CascadeClassifier::detectMultiScale
// with its default scale factor 1.1, 3 neighbours and no size limits) on
// 8-bit grey frames over the caller's memory: the peers of the detector and
// the ensemble detector. Their own translation unit: OpenCV's integer type
// names clash with the library's.

// OpenCV on the calling thread only.
void cascadePeerSingleThread();

struct CascadeBox
{
    int x, y, width, height;
};

class CascadePeer
{
public:
    // Loads a cascade file (opencv-data's XML); empty() tells whether it did.
    explicit CascadePeer( const std::string& fileA );
    ~CascadePeer();
    bool empty() const;
    // The faces of a grey frame (rows without gaps), minimum face size
    // minSizeA pixels (0: none).
    std::vector< CascadeBox > detect( const uint8_t* greyA, int widthA, int heightA, int minSizeA = 0 ) const;

private:
    struct Impl;
    std::unique_ptr< Impl > implE;
};

// A photograph (PNG too) as grey bytes through OpenCV's codecs; empty when
// it cannot be read.
std::vector< uint8_t > peerReadGrey( const std::string& pathA, int& widthA, int& heightA );

// The place of opencv-data's cascades.
std::string cascadePeerDir();

#endif
