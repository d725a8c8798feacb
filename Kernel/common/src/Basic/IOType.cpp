/*
 * Maps a file extension, given without its dot, to a stream mode by lowering its case and
 * searching a small table in order. The result is written only on a match, so a default set by the
 * caller survives a failed lookup.
 */
#include "Basic/IOType.h"

#include <cctype>
#include <cstddef>
#include <cstring>

bool esm_ioTypeFromExtension( const char* extensionA, esm_IOType& resultA )
{
    if( extensionA == nullptr ) return false;
    const size_t lengthL = std::strlen( extensionA );
    if( lengthL == 0 || lengthL > 5 ) return false;
    // Holds five characters and the NUL, which the loop copies too because it runs up to and
    // including lengthL.
    char lowerL[ 6 ];
    for( size_t iL = 0; iL <= lengthL; ++iL )
        lowerL[ iL ] = char( std::tolower( static_cast< unsigned char >( extensionA[ iL ] ) ) );
    static const struct
    {
        const char* extension;
        esm_IOType type;
    } tableL[] = {
        { "bmp", esm_IO_BMP },  { "jpg", esm_IO_JPEG }, { "tif", esm_IO_TIFF }, { "tiff", esm_IO_TIFF }, { "pgm", esm_IO_PGM },
        { "ppm", esm_IO_PPM },  { "png", esm_IO_PNG },  { "pnm", esm_IO_PNM },  { "tga", esm_IO_TGA },   { "jpeg", esm_IO_JPEG },
        { "gif", esm_IO_GIF },  { "ico", esm_IO_BMP },  { "pcx", esm_IO_PCX },
        // A portable bitmap is a PNM file: refused by its format's name, not
        // read as an object stream.
        { "pbm", esm_IO_PNM },
    };
    for( const auto& rowL : tableL )
    {
        if( std::strcmp( rowL.extension, lowerL ) == 0 )
        {
            resultA = rowL.type;
            return true;
        }
    }
    return false;
}
