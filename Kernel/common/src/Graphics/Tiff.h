#ifndef EGR_TIFF_H
#define EGR_TIFF_H

#include <climits>

#include "Basic/TmplArr.h"
#include "Graphics/Bitmap.h"

class esm_InStream;
class esm_OutStream;

// One directory entry of a TIFF file (12 bytes in the file): tag, field
// type, count, and the value field (the value itself when it fits in 4
// bytes, else the file offset of the values), as numbers in host order.
struct egr_TiffEntry
{
    uint16 tag;
    uint16 type;
    uint32 count;
    uint32 value;
};

// The TIFF field types.
enum egr_TiffType : int32
{
    egr_TIFF_BYTE = 1,
    egr_TIFF_ASCII = 2,
    egr_TIFF_SHORT = 3,
    egr_TIFF_LONG = 4,
    egr_TIFF_RATIONAL = 5,
    egr_TIFF_SBYTE = 6,
    egr_TIFF_UNDEFINED = 7,
    egr_TIFF_SSHORT = 8,
    egr_TIFF_SLONG = 9,
    egr_TIFF_SRATIONAL = 10,
    egr_TIFF_FLOAT = 11,
    egr_TIFF_DOUBLE = 12,
};

// Baseline TIFF files with one image directory, uncompressed strips and 8
// bits per sample. Writing gives little-endian grey (egr_BYTE_GRAY) or RGB
// (egr_LONG_RGB) files; reading takes both byte orders and grey, RGB and
// palette images. The reader keeps the bytes before and after the directory
// in memory and resolves every offset of the file inside them; every
// refusal is an ert_Error.
class egr_Tiff
{
public:
    egr_Tiff() = default;
    virtual ~egr_Tiff() = default;
    // egr_Tiff.
    virtual const ebs_ClassId& classId() const;

    // lzwA true and pixel types other than grey and RGB raise
    // ert_NotImplementedError.
    void write( esm_OutStream& outA, const egr_Bitmap& bitmapA, bool lzwA );
    // Reads one file into the bitmap, which is sized from the file's own
    // width and height before any pixel is stored.
    void read( esm_InStream& inA, egr_Bitmap& bitmapA );

    // The length in bytes of one value of a field type; other types raise.
    static int32 getTypeLength( egr_TiffType typeA );

private:
    int64 readHeader( esm_InStream& inA );
    void readEntry( const uint8* bytesA, egr_TiffEntry& entryA ) const;
    void parseEntry( const egr_TiffEntry& entryA, egr_Bitmap& bitmapA );
    void memSeek( int32 offsetA );
    void readFromMemory( char* bufferA, int32 numberOfBytesA );
    void readColorMap( const egr_TiffEntry& entryA );
    void readStrips( egr_Bitmap& bitmapA, bool paletteA );
    uint16 shortValue( const egr_TiffEntry& entryA ) const;
    uint32 scalarValue( const egr_TiffEntry& entryA ) const;
    uint16 memoryShort();
    uint32 memoryLong();
    void readBlock( esm_InStream& inA, ert_TmplArr< unsigned char >& blockA, int64 sizeA );

    uint8 bigEndianE = 0;
    uint8 paletteE = 0;
    int64 widthE = 0;
    int64 heightE = 0;
    ert_TmplArr< unsigned char > preIfdE;
    int32 preIfdStartE = 8;
    ert_TmplArr< unsigned char > postIfdE;
    int32 postIfdStartE = 0;
    ert_TmplArr< egr_TiffEntry > entriesE;
    int64 cursorE = 0;
    ert_TmplArr< uint32 > stripOffsetsE;
    int64 rowsPerStripE = INT32_MAX;
    int32 photometricE = -1;
    // Set once photometric interpretation sized the bitmap from this file.
    bool sizedE = false;
    ert_TmplArr< uint32 > colorMapE;
};

#endif
