#ifndef EIM_FLOAT_IMAGE_H
#define EIM_FLOAT_IMAGE_H

#include "Image/Image.h"

class esm_InStream;
class esm_OutStream;

// The image of 32-bit float pixels, row-major with the row stride equal to
// the width: the working image of filters and the base of the networks'
// images. Pixels taken from other images are converted by the source's
// image type: a byte as its value, a float as itself, a complex pixel as its
// magnitude (in double, rounded), an amplitude/phase pixel as its amplitude,
// an int32 rounded to the nearest float.
//
// Stored form (class header, version 1.00 as a version value): text
// "width = ", "height = ", then one line per row with the pixels separated
// by ", "; binary int32 width, int32 height and the raw floats.
class eim_FloatImage : public eim_TmplImage< float >, public ebs_Class< eim_FloatImage, eim_ID_FLOAT_IMAGE, eim_Image >
{
public:
    static constexpr const char* assignSignature = nullptr;

    // Empty (0 x 0), no scratch image.
    eim_FloatImage() = default;
    // The pixels (never the scratch image).
    eim_FloatImage( const eim_FloatImage& imageA );
    // The converting assignment from the image.
    explicit eim_FloatImage( const eim_Image& imageA );
    ~eim_FloatImage() override = default;
    eim_FloatImage& operator=( const eim_FloatImage& imageA );

    // ---- ebs_Object
    // An image: the converting assignment; an eim_PreImage fills this image;
    // anything else raises ert_Error.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A version newer than 1.00 is refused; a read that fails after the size
    // leaves the image at the new size with the pixels read so far.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the pixels; width and height become 0.
    void free() override;

    // ---- eim_Image
    // Sized to the source, every pixel converted (byte, float, complex,
    // amplitude/phase and int sources; others raise "attempt to copy an
    // unknown type").
    eim_Image& operator=( const eim_Image& imageA ) override;
    // The same image type, width, height and pixels (by float ==, so a NaN
    // is unequal to itself).
    bool sameElements( const eim_Image& imageA ) const override;
    // Width, height and pixels alone: what a == b means for two float
    // images.
    bool sameElements( const eim_FloatImage& imageA ) const;
    // Pixel by pixel with a converted source pixel of a source of the same
    // size (else ert_RangeError "... sizes do not fit"); sources as for the
    // assignment. Nothing changes on an error.
    eim_Image& operator+=( const eim_Image& imageA ) override;
    eim_Image& operator-=( const eim_Image& imageA ) override;
    eim_Image& operator*=( const eim_Image& imageA ) override;

    int32 width() const override { return widthE; }
    int32 height() const override { return heightE; }
    bool ownData() const override { return ownsData(); }
    bool exactSize() const override { return eim_TmplImage::exactSize(); }
    int32 allocatedSize() const override { return capacity(); }
    int32 size() const override { return eim_TmplImage::size(); }
    eim_ImageType imageType() const override { return eim_FLOAT_IMAGE; }
    // Validated by eim_checkSize; the pixel values are not kept.
    void size( int32 widthA, int32 heightA ) override { eim_TmplImage::size( widthA, heightA ); }
    void exactSize( bool exactA ) override { eim_TmplImage::exactSize( exactA ); }

    // Grey levels from the smallest (0) to the largest pixel (255), painted
    // as a byte image at (x, y).
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    // Raises ert_NotImplementedError.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using eim_Image::paint;

    // This image becomes the section of the source (sources as for copy;
    // outside the source its edge pixels repeat) scaled to widthA x heightA:
    // repeated halving by pair averages while the section is at least twice
    // the target, then bilinear resampling. Returns the section covered (the
    // halving drops odd last columns and rows). An empty section gives
    // zeros, a zero target size an empty image.
    ets_IntRect rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA ) override;
    ets_IntRect rescale( const eim_Image& imageA, int32 widthA, int32 heightA ) override;

    // This image becomes the section of the source (edge pixels repeat
    // outside it).
    void copy( const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    void copy( int32 xA, int32 yA, const eim_Image& imageA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA ) override;
    // Copies the section of a byte, float, complex or amplitude/phase image
    // so that its minimum corner lands at (xA, yA), clipped to this image,
    // which keeps its size; outside the source its edge pixels repeat. An
    // empty source copies nothing; a placement sharing no pixel with this
    // image raises.
    void copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    void copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA ) override;
    using eim_Image::copy;

    // This image becomes the float image imageA rotated by angleA (radians)
    // about the centre, clamped into the source, with the source repeated
    // periodically beyond its edges; same size as the source.
    void rotate( const eim_Image& imageA, float angleA, int32 xA, int32 yA ) override;
    void rotate( const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA ) override;

    // This image becomes the widthA x heightA warp of a float image (or of a
    // class derived from it): pixel (x, y) samples the source bilinearly at
    // the inverse of altA; outside the source the edge pixels repeat. An
    // empty source gives zeros.
    eim_Image& warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA ) override;

    void mirrorX() override;
    void mirrorY() override;

    // ---- the float image's own operations
    // The largest and smallest pixel; an empty image warns "max: image is
    // empty" or "min: image is empty" and gives 0.
    float max() const;
    float min() const;
    // Sets every pixel.
    void fill( float valueA );
    // Multiplies every pixel.
    eim_Image& operator*=( float factorA );

    using ebs_Class::staticClassId;

private:
    // The scratch image of rescale, kept between calls.
    eim_FloatImage& scratch();
    // Halves the width (or height) of the scratch image by pair averages
    // while it is at least twice targetA; returns the columns (rows) the odd
    // sizes dropped.
    int32 halve( int32 targetA, bool widthA );

    eim_ImagePtr scratchPtrE;
};

#endif
