#ifndef EGR_BMP_H
#define EGR_BMP_H

#include "Basic/TmplArr.h"
#include "Graphics/Bitmap.h"

class esm_InStream;
class esm_OutStream;

// Windows BMP files ("BM" and the 40-byte information header) for bitmaps.
// Writing: egr_BYTE_GRAY bitmaps as 8-bit files with a grey palette, the
// colour types as 24-bit files. Reading: uncompressed files of 1, 4, 8, 24
// and 32 bits per pixel, bottom-up or top-down; a file whose palette is
// exactly the 256 greys becomes an egr_BYTE_GRAY bitmap, every other an
// egr_LONG_RGB one. Header problems and unsupported depths are warnings
// (ert_warning) that leave the bitmap unchanged; sizes that cannot be (or
// that the stream does not hold) raise the stream's parse error.
class egr_Bmp
{
public:
    egr_Bmp() = default;
    virtual ~egr_Bmp() = default;
    // egr_Bmp.
    virtual const ebs_ClassId& classId() const;

    // Writes the file; an egr_BIT_MASK bitmap raises ert_NotImplementedError
    // before anything is written.
    void write( esm_OutStream& outA, const egr_Bitmap& bitmapA );
    // Reads one file into the bitmap.
    void read( esm_InStream& inA, egr_Bitmap& bitmapA );

    // The header fields as the file holds them.
    uint16 typeE = 0x4D42;
    uint32 fileSizeE = 0;
    uint16 reserved1E = 0;
    uint16 reserved2E = 0;
    uint32 offsetE = 0;
    uint32 headerSizeE = 40;
    int32 widthE = 0;
    int32 heightE = 0;
    uint16 planesE = 1;
    uint16 bitCountE = 0;
    uint32 compressionE = 0;
    uint32 imageSizeE = 0;
    int32 xPelsPerMeterE = 0;
    int32 yPelsPerMeterE = 0;
    uint32 colorsUsedE = 0;
    uint32 colorsImportantE = 0;
    // Entries red << 16 | green << 8 | blue.
    ert_TmplArr< unsigned int > paletteE;

private:
    void writeHeaders( esm_OutStream& outA ) const;
    void readHeaders( esm_InStream& inA );
    void write8Bit( esm_OutStream& outA, const egr_Bitmap& bitmapA );
    void write24Bit( esm_OutStream& outA, const egr_Bitmap& bitmapA );
};

#endif
