#ifndef TESTS_SCAN_IMAGES_H
#define TESTS_SCAN_IMAGES_H

#include <random>
#include <vector>

#include "Image/ByteImage.h"

// Byte images of random pixels, the same for the same seed.
inline eim_ByteImage randomImage( int32 widthA, int32 heightA, uint32 seedA )
{
    std::mt19937 rngL( seedA );
    eim_ByteImage imageL( widthA, heightA );
    for( int32 iL = 0; iL < widthA * heightA; ++iL ) imageL.data()[ iL ] = uint8( rngL() );
    return imageL;
}

// The pixels in row order, as numbers.
inline std::vector< int32 > pixelsOf( const eim_ByteImage& imageA )
{
    return std::vector< int32 >( imageA.data(), imageA.data() + imageA.size() );
}

#endif
