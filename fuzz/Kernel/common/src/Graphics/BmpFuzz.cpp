// Bmp files read from memory: bad input ends in an ert_Error or a warning; a
// bitmap that was read writes and reads back unchanged.

#include "BitmapFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    return egr_fuzzBitmapFile( dataA, sizeA, esm_IO_BMP );
}
