#ifndef EGR_BITMAP_H
#define EGR_BITMAP_H

#include "Basic/IOType.h"
#include "Basic/Object.h"
#include "Basic/String.h"
#include "Basic/TmplArr.h"
#include "Graphics/ClassRegistry.h"

class esm_InStream;
class esm_OutStream;

// The pixel types of a bitmap. Words are stored in the machine's byte order
// (little-endian): an egr_LONG_RGB pixel lies in memory as blue, green, red, 0.
enum egr_PixelType : int32
{
    egr_BIT_MASK = 0,      // 1 bit; the leftmost pixel of a byte is its bit 0x80
    egr_BYTE_GRAY = 1,     // one grey byte
    egr_SHORT_555_RGB = 2, // red bits 10-14, green 5-9, blue 0-4; bit 15 unused
    egr_SHORT_565_RGB = 3, // red bits 11-15, green 5-10, blue 0-4
    egr_LONG_RGB = 4,      // red bits 16-23, green 8-15, blue 0-7; top byte 0
    egr_LONG_ARGB = 5,     // as egr_LONG_RGB with alpha in bits 24-31
};

// "egr_BIT_MASK" ... "egr_LONG_ARGB"; other values raise ert_Error.
ebs_String egr_string( egr_PixelType pixelTypeA );
// The type of a name (exact comparison); other strings raise ert_Error.
egr_PixelType egr_pixelType( const ebs_String& stringA );
// 1, 8, 16, 16, 32, 32; other values raise ert_NotImplementedError (or the
// name lookup's ert_Error for values outside the table).
int32 egr_bitsPerPixel( egr_PixelType pixelTypeA );
// The name as plain characters, in every mode.
esm_OutStream& operator<<( esm_OutStream& outA, egr_PixelType pixelTypeA );
// One word, converted with egr_pixelType.
esm_InStream& operator>>( esm_InStream& inA, egr_PixelType& pixelTypeA );

// The colour of one pixel (alpha 255 except for egr_LONG_ARGB); another type
// raises ert_Error.
void egr_decompose( egr_PixelType pixelTypeA, uint32 pixelA, uint8& redA, uint8& greenA, uint8& blueA, uint8& alphaA );
// The pixel of a colour; 0 for another type.
uint32 egr_compose( egr_PixelType pixelTypeA, uint8 redA, uint8 greenA, uint8 blueA, uint8 alphaA );

// True for the stream modes that are image files (esm_IO_TIFF to
// esm_IO_PPM): a bitmap reads and writes them as files of other programs.
bool egr_isImageFileIOType( esm_IOType ioTypeA );

// ---------------------------------------------------------------- sizes

// The row layout of a bitmap.
struct egr_Layout
{
    int32 bitsPerPixel;
    int32 bytesPerLine;
    int32 byteSize; // height x bytes per line
};

// Alignment exponents above this (rows padded to more than 64 KiB) are refused.
constexpr int32 egr_MAX_ALIGNMENT_EXPONENT = 16;

// The one size check of bitmaps, used by size, wrap and every reader.
// Width and height must be >= 0, the exponent within
// [0, egr_MAX_ALIGNMENT_EXPONENT], and the byte size (computed in 64 bits)
// within int32; otherwise ert_RangeError "<signatureA>:\n..." is raised. An
// unknown pixel type raises egr_bitsPerPixel's error.
egr_Layout egr_checkLayout( egr_PixelType pixelTypeA, int64 widthA, int64 heightA, int64 exponentA,
                            const char* signatureA );
// The same for a reader whose file stores heightA rows of
// streamBytesPerRowA bytes each: those must also be within what the stream
// has left (where it knows that). Every refusal is the stream's parse error.
egr_Layout egr_checkLayout( esm_InStream& inA, egr_PixelType pixelTypeA, int64 widthA, int64 heightA,
                            int64 exponentA, int64 streamBytesPerRowA, const char* signatureA );
// The refusal of a form of image file that the readers do not read:
// ert_NotImplementedError "<signatureA>:\nfile '<name>': <whatA>" (without
// the file part for a stream that has no file name).
[[noreturn]] void egr_refuseFile( const esm_InStream& inA, const char* signatureA, const char* whatA );

// ---------------------------------------------------------------- bitmap

// A raster of one pixel type, rows padded to a multiple of 2^exponent bytes.
// Images export into it and import from it, the painting operations draw
// into it, and it reads and writes itself as BMP, TIFF, PGM and PPM files
// by the mode of the stream. The pixel array is the ert_TmplArr base; it is
// owned unless the bitmap wraps a caller's buffer.
class egr_Bitmap : protected ert_TmplArr< unsigned char >
{
public:
    // The empty bitmap: 0 x 0, egr_LONG_RGB, alignment exponent 2, no pixels.
    egr_Bitmap() = default;
    // An independent copy (owned pixels).
    egr_Bitmap( const egr_Bitmap& bitmapA );
    ~egr_Bitmap() override = default;

    // ---- virtual operations, in this order
    // The class descriptor (egr_Bitmap).
    virtual const ebs_ClassId& classId() const;
    // Type, width, height and exponent; the bytes per line are
    // width x bits per pixel rounded up to a multiple of 8 x 2^exponent bits,
    // in bytes. The block is replaced by a new zeroed one of exactly the
    // needed bytes when they exceed the capacity (or differ from it with the
    // exact-size flag set); otherwise it stays, contents included. The clip
    // becomes the whole bitmap. Checked by egr_checkLayout first; a refused
    // size or a failed allocation leaves the bitmap as it was.
    virtual void size( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA = 2 );
    // Lays the bitmap over the caller's buffer (not owned, never freed; the
    // caller keeps it alive) of height x bytes per line bytes. A null buffer
    // is accepted only for a bitmap of 0 bytes.
    virtual void wrap( void* bufferA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA,
                       int32 alignmentExponentA );
    // The stored form by the stream's mode: text and binary (the bitmap's
    // own form), esm_IO_TIFF, esm_IO_BMP, esm_IO_PGM (egr_BYTE_GRAY only)
    // and esm_IO_PPM (egr_LONG_RGB only); other modes raise.
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    // Reads the stored form by the stream's mode: text, binary, TIFF, BMP,
    // PGM and PPM (the last two only when the stream holds their signature).
    virtual esm_InStream& read( esm_InStream& inA );

    // Painting: each writes the caller's fill value (already in this pixel
    // format) inside the clip, on bitmaps of 8, 16 and 32 bits per pixel;
    // other depths only produce a warning. Nothing raises.
    virtual void drawPixel( int32 xA, int32 yA, uint32 fillA );
    virtual void drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA );
    // The outline; nothing when the rectangle misses the clip.
    virtual void drawRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA );
    virtual void fillRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA );
    // Ellipses inscribed in the rectangle; nothing for a width or height <= 0.
    virtual void drawOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA );
    virtual void fillOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA );
    // Copies a block of pixels by (deltaXA, deltaYA); block and destination
    // are cut to the clip; overlapping blocks are moved without smearing.
    virtual void move( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 deltaXA, int32 deltaYA );

    // Stretching a rectangle of srcA into a rectangle of this bitmap with
    // conversion of the pixel type; the corners must lie inside their
    // bitmaps (else ert_RangeError), the far edges are cut.
    // Blends neighbouring source pixels; conversions go through import.
    virtual void stretchInterpolation( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 dstHeightA,
                                       const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA,
                                       int32 srcHeightA );
    // Repeats or drops whole pixels; pairs without a conversion raise
    // ert_Error "Cannot convert from <type> to <type>" at the first pixel.
    virtual void stretchPixelReplication( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 dstHeightA,
                                          const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA,
                                          int32 srcHeightA );

    // ---- copies and comparison
    // The other's type, width, height and exponent (through the virtual
    // size), then all of its bytes, padding included.
    egr_Bitmap& operator=( const egr_Bitmap& bitmapA );
    // Equal geometry, type and exponent, and every byte (padding included).
    bool operator==( const egr_Bitmap& bitmapA ) const;
    bool operator!=( const egr_Bitmap& bitmapA ) const { return !operator==( bitmapA ); }

    // ---- pixels (no range check: x and y must lie inside)
    // 1 bit: 0 or 1; 8 bits: the byte; 16 bits: the word sign-extended to 32
    // bits; 32 bits: the word.
    uint32 getPixel( int32 xA, int32 yA ) const;
    // Stores the low bits of the value (1 bit: set for non-zero).
    void setPixel( int32 xA, int32 yA, uint32 valueA );
    // The first byte of row y.
    uint8* row( int32 yA ) { return data() + int64( yA ) * bytesPerLineE; }
    const uint8* row( int32 yA ) const { return data() + int64( yA ) * bytesPerLineE; }
    // Sets every byte, padding included, to 0.
    void clear();

    // This bitmap becomes the source converted to the type and exponent
    // (the assignment when both already match). Pairs without a conversion
    // raise ert_NotImplementedError after this bitmap was sized.
    void import( const egr_Bitmap& srcA, egr_PixelType pixelTypeA, int32 alignmentExponentA, bool useAlphaA );

    // The TIFF writer; lzwCmprA true raises esm_Error.
    esm_OutStream& writeTiff( esm_OutStream& outA, bool lzwCmprA ) const;
    // Raises ert_NotImplementedError: JPEG files are not written.
    esm_OutStream& writeJpg( esm_OutStream& outA, int32 qualityA ) const;

    // ---- layout
    int32 width() const { return widthE; }
    int32 height() const { return heightE; }
    egr_PixelType pixelType() const { return pixelTypeE; }
    int32 alignmentExponent() const { return alignmentExponentE; }
    int32 bytesPerLine() const { return bytesPerLineE; }
    int32 bitsPerPixel() const { return bitsPerPixelE; }
    // The number of pixel bytes (height x bytes per line).
    int32 size() const { return ert_TmplArr::size(); }

    // The clipping rectangle of painting (maxima exclusive).
    int32 clipXMin() const { return clipXMinE; }
    int32 clipYMin() const { return clipYMinE; }
    int32 clipXMax() const { return clipXMaxE; }
    int32 clipYMax() const { return clipYMaxE; }
    // Sets the clip, cut to the bitmap.
    void clip( int32 xMinA, int32 yMinA, int32 xMaxA, int32 yMaxA );

    using ert_TmplArr::capacity;
    using ert_TmplArr::data;
    using ert_TmplArr::exactSize;
    using ert_TmplArr::ownsData;

    static const ebs_ClassId& staticClassId();

protected:
    // Releases the pixel array; width, height and type stay.
    void freePixels();

private:
    void setLayout( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 exponentA, const egr_Layout& layoutA );
    void writeText( esm_OutStream& outA ) const;
    void writeBinary( esm_OutStream& outA ) const;
    void readText( esm_InStream& inA );
    void readBinary( esm_InStream& inA );
    bool paintDepthSupported( const char* signatureA ) const;

    int32 widthE = 0;
    int32 heightE = 0;
    egr_PixelType pixelTypeE = egr_LONG_RGB;
    int32 alignmentExponentE = 2;
    int32 bytesPerLineE = 0;
    int32 bitsPerPixelE = 32;
    int32 clipXMinE = 0;
    int32 clipYMinE = 0;
    int32 clipXMaxE = 0;
    int32 clipYMaxE = 0;
};

// A bitmap that is also an object: it is created by id, stored inside model
// data (its class header, then the bitmap's text or binary form) and read
// from image files (the bitmap's file forms alone).
class egr_BitmapObj : public ebs_Class< egr_BitmapObj, egr_ID_BITMAP_OBJ >, public egr_Bitmap
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egr_BitmapObj::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    egr_BitmapObj() = default;
    egr_BitmapObj( const egr_BitmapObj& bitmapA ) : ert_RefCounter(), ebs_Class(), egr_Bitmap( bitmapA ) {}
    explicit egr_BitmapObj( const egr_Bitmap& bitmapA ) : egr_Bitmap( bitmapA ) {}

    egr_BitmapObj& operator=( const egr_BitmapObj& bitmapA );
    egr_BitmapObj& operator=( const egr_Bitmap& bitmapA );
    // False for another class, else the bitmap equality.
    EBS_DECLARE_EQUALITY( egr_BitmapObj )
    const ebs_ClassId& classId() const override { return staticClassId(); }
    // Text and the binary modes 3 and 4: the class header, then the bitmap;
    // every other mode: the bitmap alone (an image file).
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the pixel array (width, height and type stay).
    void free() override;

    using ebs_Class::staticClassId;
};

#endif
