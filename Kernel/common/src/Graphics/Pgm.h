#ifndef EGR_PGM_H
#define EGR_PGM_H

#include "Graphics/Bitmap.h"

class esm_InStream;
class esm_OutStream;

// Binary PGM files ("P5", one grey byte per pixel) for egr_BYTE_GRAY
// bitmaps. Samples are single bytes: a maximum value above 255 (16-bit
// samples) is refused with egr_refuseFile. Written as "P5\n#\n", "<width> <height>\n", "255\n" and the
// rows without padding.
class egr_Pgm
{
public:
    egr_Pgm() = default;
    virtual ~egr_Pgm() = default;
    virtual void spare() {}
    // egr_Pgm.
    virtual const ebs_ClassId& classId() const;

    // True when the next two bytes (not consumed) are 'P' or 'p' and '5'.
    static bool isPgm( esm_InStream& inA );
    // One decimal number of the header: digits up to a blank or control
    // byte (pushed back); a '#' comment after the digits ends the number.
    // -1 for more than 1023 digits, a value beyond int32, or another
    // printable byte (a corrupt header); 0 when there are no digits.
    static int32 readHeaderNumber( esm_InStream& inA );

    void write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const;
    // A corrupt header raises ert_NotImplementedError "... Corrupt PGM
    // header" and leaves the bitmap unchanged; pixel data that the stream
    // does not hold raise its parse error.
    void read( esm_InStream& inA, egr_Bitmap& bitmapA ) const;
};

// Binary PPM files ("P6", red, green and blue bytes per pixel) for
// egr_LONG_RGB bitmaps, written as "P6\n#\n", "<width> <height>\n", "255\n"
// and the pixels.
class egr_Ppm
{
public:
    egr_Ppm() = default;
    virtual ~egr_Ppm() = default;
    virtual void spare() {}
    // egr_Ppm.
    virtual const ebs_ClassId& classId() const;

    // True when the next two bytes (not consumed) are 'P' or 'p' and '6'.
    static bool isPpm( esm_InStream& inA );

    // Bitmaps whose alignment exponent is not 2 raise ert_NotImplementedError.
    void write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const;
    // As the PGM reader, with "... Corrupt PPM header".
    void read( esm_InStream& inA, egr_Bitmap& bitmapA ) const;
};

#endif
