#ifndef ESM_IO_TYPE_H
#define ESM_IO_TYPE_H

#include "Basic/Types.h"

// The mode of a stream. Only text (2) versus every other value matters to
// the stream operations; the image-file modes are served by the bitmap classes.
enum esm_IOType : int32
{
    esm_IO_AUTO = 1,     // detect on opening (input streams)
    esm_IO_ASCII = 2,    // text
    esm_IO_BINARY = 3,   // binary: raw little-endian values
    esm_IO_BINARY_2 = 4, // binary; some classes keep an older layout for it
    esm_IO_BINARY_3 = 5, // binary; some classes treat it like 4
    esm_IO_TIFF = 6,
    esm_IO_BMP = 7,
    esm_IO_JPEG = 8,
    esm_IO_TIFF_LZW = 9,
    esm_IO_GIF = 10,
    esm_IO_PCX = 11,
    esm_IO_TGA = 12,
    esm_IO_PNM = 13,
    esm_IO_PNG = 14,
    esm_IO_PGM = 15,
    esm_IO_PPM = 16,
};

// The mode of a file extension (case-insensitive, at most five characters).
bool esm_ioTypeFromExtension( const char* extensionA, esm_IOType& resultA );

#endif
