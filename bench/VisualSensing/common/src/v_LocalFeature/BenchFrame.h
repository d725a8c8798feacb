#ifndef BENCH_BENCH_FRAME_H
#define BENCH_BENCH_FRAME_H

#include "Image/ByteImage.h"

// The 640 x 480 frame of the detection framework's benchmarks: smooth, with
// some texture, the same in every run.
inline const eim_ByteImage& benchFrame()
{
    static const eim_ByteImage frameS = [] {
        eim_ByteImage imageL( 640, 480 );
        uint32 stateL = 12345;
        for( int32 yL = 0; yL < imageL.height(); ++yL )
            for( int32 xL = 0; xL < imageL.width(); ++xL )
            {
                stateL = stateL * 1664525u + 1013904223u;
                imageL.row( yL )[ xL ] = uint8( ( xL / 3 + yL / 2 ) % 200 + ( stateL >> 27 ) );
            }
        return imageL;
    }();
    return frameS;
}

#endif
