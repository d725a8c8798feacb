#ifndef EIM_BYTE_IMAGE_H
#define EIM_BYTE_IMAGE_H

#include "Basic/ValueTypes.h"
#include "Image/Image.h"
#include "Image/Resample.h"

class egr_Bitmap;
class esm_InStream;
class esm_OutStream;

// The grey image: one unsigned byte per pixel, row-major with the row stride
// equal to the width. Pixel arithmetic keeps the low 8 bits (values wrap
// modulo 256); real values become pixels by unsigned truncation.
//
// Stored forms, by the stream's mode:
// - text and binary: the class header, the version record in its long form
//   (version 101), then text "compression type = <name>", "width = ",
//   "height = " and each row's pixels as numbers followed by a blank; binary
//   the compression type as one byte, then for eim_UNCOMPRESSED the int32
//   width and height and the raw pixels, for eim_4x4_PATCH the compressed
//   form (writeCompressed);
// - the image-file modes: the image goes through an egr_Bitmap, so it reads
//   BMP, TIFF, PGM and PPM files (colour files by luminance) and writes BMP,
//   TIFF and PGM as grey files and PPM with the grey in all three channels.
class eim_ByteImage : public eim_TmplImage< uint8 >, public ebs_Class< eim_ByteImage, eim_ID_BYTE_IMAGE, eim_Image >
{
public:
    static constexpr const char* assignSignature = nullptr;

    // Empty (0 x 0), compression type eim_4x4_PATCH, no work image.
    eim_ByteImage() = default;
    // The same, then the converting assignment from the image.
    explicit eim_ByteImage( const eim_Image& imageA );
    eim_ByteImage( const eim_ByteImage& imageA );
    // widthA x heightA zeroed pixels; exactSizeA sets the array's flag.
    eim_ByteImage( int32 widthA, int32 heightA, bool exactSizeA = false );
    ~eim_ByteImage() override = default;

    // The converting assignment (copies the pixels of another byte image).
    eim_ByteImage& operator=( const eim_ByteImage& imageA );

    // ---- ebs_Object
    // An image: the converting assignment; an egr_BitmapObj: its bitmap; an
    // eim_PreImage: it fills this image; anything else raises ert_Error
    // "...:\ncannot convert <name> into eim_ByteImage".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the pixels; width and height become 0.
    void free() override;

    // ---- eim_Image
    // Sized to the argument, the pixels converted by its image type: byte
    // (copied, with the compression type), float (unsigned truncation),
    // complex (magnitude), RGB (luminance), int and short (low 8 bits);
    // other types raise ert_Error "... attempt to copy an unknown type".
    eim_Image& operator=( const eim_Image& imageA ) override;
    // The same image type, width, height and pixels.
    bool sameElements( const eim_Image& imageA ) const override;
    // Pixel by pixel modulo 256 with a byte, int or float image of the same
    // size (else ert_RangeError "... sizes do not fit"); other types raise.
    eim_Image& operator+=( const eim_Image& imageA ) override;
    eim_Image& operator-=( const eim_Image& imageA ) override;
    eim_Image& operator*=( const eim_Image& imageA ) override;

    int32 width() const override { return widthE; }
    int32 height() const override { return heightE; }
    bool ownData() const override { return ownsData(); }
    bool exactSize() const override { return eim_TmplImage::exactSize(); }
    int32 allocatedSize() const override { return capacity(); }
    int32 size() const override { return eim_TmplImage::size(); }
    eim_ImageType imageType() const override { return eim_BYTE_IMAGE; }
    // Validated by eim_checkSize; the pixel values are not kept.
    void size( int32 widthA, int32 heightA ) override { eim_TmplImage::size( widthA, heightA ); }
    void exactSize( bool exactA ) override { eim_TmplImage::exactSize( exactA ); }

    // Draws the pixels as a grey bitmap (wrapped, not copied) at (x, y);
    // nothing for an empty image.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    // Draws a copy rescaled to widthA x heightA at (x, y).
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using eim_Image::paint;

    // Exports into the bitmap (resized to the image with its own type and
    // exponent when the sizes differ): bit mask, grey, 555, 565, RGB, ARGB.
    egr_Bitmap& convertTo( egr_Bitmap& bitmapA ) const override;

    // This image becomes the section of the source (byte or float image;
    // outside the source its edge pixels repeat) scaled to widthA x heightA:
    // repeated halving by pair averages while the section is at least twice
    // the target, then bilinear resampling. Returns the part of the source
    // covered (the halving drops odd last columns and rows). Negative target
    // sizes raise ert_RangeError.
    ets_IntRect rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA ) override;
    ets_IntRect rescale( const eim_Image& imageA, int32 widthA, int32 heightA ) override;

    // This image becomes the section of another image (edge pixels repeat
    // outside it).
    void copy( const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    void copy( int32 xA, int32 yA, const eim_Image& imageA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA ) override;
    // Copies the section of a byte or float image (its pixels truncated) so
    // that its minimum corner lands at (xA, yA), clipped to this image, which
    // keeps its size; outside the source its edge pixels repeat. An empty
    // clipped section or an empty source copies nothing.
    void copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    using eim_Image::copy;

    // This image becomes the byte image imageA rotated by angleA (radians)
    // about the centre, clamped into the source, with the source repeated
    // periodically beyond its edges; same size as the source. A quarter turn
    // given as the float nearest to it moves the pixels exactly.
    void rotate( const eim_Image& imageA, float angleA, int32 xA, int32 yA ) override;
    void rotate( const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA ) override;

    // This image becomes the widthA x heightA warp of a grey or colour image
    // (its luminance): pixel (x, y) samples the source at the inverse of
    // altA, bilinearly in float, the nearest integer stored; outside the
    // source the edge pixels repeat. An empty source gives zeros. Other
    // sources raise ert_Error "warp: only eim_RGBByteImage or eim_ByteImage
    // allowed as first argument". The fast fixed-point warps are in
    // Image/Warp.h.
    eim_Image& warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA ) override;

    void mirrorX() override;
    void mirrorY() override;

    // ---- the byte image's own operations
    // Sets every pixel.
    void fill( uint8 valueA );
    // Sized to the argument: bitmap mask bits as 0 and 255, grey copied,
    // colour types by luminance.
    eim_ByteImage& operator=( const egr_Bitmap& bitmapA );
    // From a complex or amplitude/phase image: the unsigned truncation of
    // 255 (v - minA) / (maxA - minA), v its real part (typeA 1), imaginary
    // part (2) or magnitude (3). maxA == minA raises ert_Error.
    eim_ByteImage& import( const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA );
    // From a short image: the unsigned truncation of 255 (s - minA) / (maxA -
    // minA) of each pixel s. Other kinds and maxA == minA raise ert_Error.
    eim_ByteImage& import( const eim_Image& imageA, float minA, float maxA );

    eim_CompressionType compressionType() const { return compressionTypeE; }
    // The form of the binary storage.
    void compressionType( eim_CompressionType typeA ) { compressionTypeE = typeA; }

    // The compressed binary form: int16 width and height, then one byte
    // array of 4 x 4 patches (each its bit count, its minimum and the packed
    // differences). compressionTypeA must be eim_4x4_PATCH, and the sizes
    // must fit int16.
    esm_OutStream& writeCompressed( esm_OutStream& outA, eim_CompressionType compressionTypeA ) const;
    // Reads the compressed form into this image; the compression type must
    // be eim_4x4_PATCH.
    esm_InStream& readCompressed( esm_InStream& inA );

    using ebs_Class::staticClassId;

private:
    // Pixels to resample from: a section inside a byte image is read in
    // place, everything else through the work image.
    struct View
    {
        const uint8* pixels;
        int32 stride;
        int32 width;
        int32 height;
    };
    View sourceView( const eim_Image& imageA, const ets_IntRect& sectionA, int32 sectionWidthA,
                     int32 sectionHeightA );
    eim_ByteImage& workImage();
    void readObjectForm( esm_InStream& inA );

    eim_CompressionType compressionTypeE = eim_4x4_PATCH;
    // The work image of rescale, kept between calls.
    eim_ImagePtr workImagePtrE;
    // Taps and intermediate rows of rescale, kept between calls.
    eim_ResampleScratch scratchE;
};

// A class whose objects fill images: an image assigned such an object (by
// ebs_Object assignment) hands itself to produce. No class of the system
// derives from it; callers may.
class eim_PreImage : public ebs_Class< eim_PreImage, eim_ID_PRE_IMAGE >
{
public:
    static constexpr const char* assignSignature = nullptr;

    // Fills the image (sizing it as needed).
    virtual void produce( eim_Image& imageA ) const = 0;

protected:
    eim_PreImage() = default;
    eim_PreImage( const eim_PreImage& ) = default;
};

// The part of the assignment from any object that every image kind shares:
// an image goes to imageA's image assignment, an eim_PreImage fills imageA.
// False for any other object.
bool eim_assignImage( eim_Image& imageA, const ebs_Object& objectA );

// Counted pointer to a byte image; the default constructor holds a new empty
// image.
class eim_ByteImagePtr : public ert_TmplPtr< eim_ByteImage >
{
public:
    eim_ByteImagePtr();
    eim_ByteImagePtr( eim_ByteImage* imageA ) : ert_TmplPtr< eim_ByteImage >( imageA ) {}
    eim_ByteImagePtr( const eim_ByteImagePtr& ) = default;
    eim_ByteImagePtr& operator=( const eim_ByteImagePtr& ) = default;
    ~eim_ByteImagePtr() override = default;
};

#endif
