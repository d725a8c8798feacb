// PGM and PPM files read from memory (the first byte chooses the reader's
// mode): bad input ends in an ert_Error; a bitmap that was read writes and
// reads back unchanged.

#include "BitmapFileFuzz.h"

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* dataA, size_t sizeA )
{
    if( sizeA < 1 ) return 0;
    return egr_fuzzBitmapFile( dataA + 1, sizeA - 1, ( dataA[ 0 ] & 1 ) ? esm_IO_PPM : esm_IO_PGM );
}
