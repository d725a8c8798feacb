#ifndef FUZZ_BITMAP_FILE_FUZZ_H
#define FUZZ_BITMAP_FILE_FUZZ_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Graphics/Bitmap.h"
#include "Graphics/ClassRegistry.h"

// The body of the bitmap file targets: the input is read as an image file of
// the mode; every bad input must end in an ert_Error or a warning. A bitmap
// that was read is written back in the same format, which must read back as
// the same bitmap (the formats hold every pixel type their readers give).
inline int egr_fuzzBitmapFile( const uint8_t* dataA, size_t sizeA, esm_IOType modeA )
{
    static const bool initS = ( egr_init(), ert_setWarningSink( []( const char* ) {} ), true );
    (void)initS;
    egr_Bitmap bitmapL;
    try
    {
        esm_InMemStream inL( dataA, int64( sizeA ), modeA );
        bitmapL.read( inL );
    }
    catch( const ert_InternalError& )
    {
        std::abort();
    }
    catch( const ert_Error& )
    {
        return 0;
    }
    esm_OutMemStream outL( modeA );
    try
    {
        bitmapL.write( outL );
    }
    catch( const ert_Error& errorL )
    {
        std::fprintf( stderr, "a bitmap read from the format does not write back: %s\n", errorL.message() );
        std::abort();
    }
    egr_Bitmap backL;
    esm_InMemStream backInL( outL.data(), outL.size(), modeA );
    backL.read( backInL );
    if( !( backL == bitmapL ) )
    {
        std::fprintf( stderr, "written form reads back differently (%i x %i, type %i)\n", bitmapL.width(),
                      bitmapL.height(), int( bitmapL.pixelType() ) );
        std::abort();
    }
    return 0;
}

#endif
