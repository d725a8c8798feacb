#ifndef TESTS_BITMAP_SUPPORT_H
#define TESTS_BITMAP_SUPPORT_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Graphics/Bitmap.h"
#include "Graphics/ClassRegistry.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/WarningCapture.h"

// Bitmaps built pixel by pixel and streamed through memory in a mode.

class GraphicsTest : public ::testing::Test
{
protected:
    void SetUp() override { egr_init(); }
};

// A bitmap of the type whose rows hold the given pixel values.
inline egr_Bitmap bitmapOf( egr_PixelType typeA, int32 widthA, std::initializer_list< uint32 > pixelsA,
                            int32 exponentA = 2 )
{
    egr_Bitmap bitmapL;
    const int32 heightL = widthA > 0 ? int32( pixelsA.size() ) / widthA : 0;
    bitmapL.size( typeA, widthA, heightL, exponentA );
    int32 iL = 0;
    for( uint32 pL : pixelsA )
    {
        bitmapL.setPixel( iL % widthA, iL / widthA, pL );
        ++iL;
    }
    return bitmapL;
}

// The pixels row by row, as getPixel gives them.
inline std::vector< uint32 > pixelsOf( const egr_Bitmap& bitmapA )
{
    std::vector< uint32 > outL;
    for( int32 yL = 0; yL < bitmapA.height(); ++yL )
        for( int32 xL = 0; xL < bitmapA.width(); ++xL ) outL.push_back( bitmapA.getPixel( xL, yL ) );
    return outL;
}

// The bytes a bitmap writes in a mode.
inline std::string bitmapBytes( const egr_Bitmap& bitmapA, esm_IOType ioTypeA )
{
    esm_OutMemStream outL( ioTypeA );
    bitmapA.write( outL );
    return contents( outL );
}

// Reads a bitmap from the bytes in a mode.
inline void readBitmap( egr_Bitmap& bitmapA, const std::string& bytesA, esm_IOType ioTypeA )
{
    esm_InMemStream inL( bytesA.data(), int64( bytesA.size() ), ioTypeA );
    bitmapA.read( inL );
}

// Little-endian byte strings for hand-made file fixtures.
inline std::string u16le( uint32 vA )
{
    return std::string{ char( vA & 0xFF ), char( ( vA >> 8 ) & 0xFF ) };
}
inline std::string u32le( uint32 vA )
{
    return u16le( vA & 0xFFFF ) + u16le( vA >> 16 );
}
inline std::string u16be( uint32 vA )
{
    return std::string{ char( ( vA >> 8 ) & 0xFF ), char( vA & 0xFF ) };
}
inline std::string u32be( uint32 vA )
{
    return u16be( vA >> 16 ) + u16be( vA & 0xFFFF );
}

#endif
