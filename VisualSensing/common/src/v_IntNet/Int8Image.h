#ifndef VIN_INT8_IMAGE_H
#define VIN_INT8_IMAGE_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "Image/Image.h"
#include "Tensor/FloatVec.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_IntNet/Image.h"

// The images of the 8-bit networks: signed bytes with one power-of-two
// exponent per image. An element q of an image with exponent e stands for
// q 2^e; every conversion in either direction uses that exact power of two.
// Bundle layout as for the float images.

// 2^kA as a double: exact, and 0 or infinity beyond the double range. Every
// power of two of an exponent in the 8-bit networks is this one.
double vin_pow2( int64 kA );

// The quantisation kernel: dstA[ i ] for countA floats, y = srcA[ i ] factorA
// in float; -128 if y < -128, 127 if y > 127, else y rounded to the nearest
// integer in the current rounding mode (ties to even); 0 for a NaN y. The
// portable body and the vector body (AVX2 chosen at run time, NEON at build
// time) give the same elements for every input.
void vin_quantize( const float* srcA, int32 countA, int8* dstA, float factorA );
void vin_quantizePortable( const float* srcA, int32 countA, int8* dstA, float factorA );

// The image. Stored after the class header and version 1.00:
// - text "{", "width =  " w, "height = " h, "exp =    " e (one line each),
//   one line per row with every element as "% 4i " (a sign blank, width 4,
//   a blank), "}". Reading repeats until "}": "width" and "height" if
//   present, a resize to the sizes read so far (0 x 0 before any), "exp" if
//   present, then w h integers of which each element keeps the low 8 bits; a
//   pass that consumes nothing raises "'}' expected";
// - binary int32 w, int32 h, int32 e and the w h bytes.
// Sizes are checked (at least 0, w h within int32 and the bytes the stream
// has left) before the image is resized.
// Equal to another vin_Int8Image of the same width, height, exponent and
// elements.
class vin_Int8Image : public ebs_Class< vin_Int8Image, vin_ID_INT8_IMAGE >, public eim_TmplImage< int8 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_Int8Image::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;
    using eim_TmplImage< int8 >::size;

    vin_Int8Image() = default;
    vin_Int8Image( const vin_Int8Image& imageA );
    // Copies exponent, width, height and every element.
    vin_Int8Image& operator=( const vin_Int8Image& imageA );
    ~vin_Int8Image() override = default;

    // A vin_Int8Image is copied; a vin_Image is quantised with its
    // automatically chosen exponent; any other class raises "ebs_Object&
    // vin_Int8Image::operator=( const ebs_Object& objectA ) : cannot convert
    // class '<from>&' into 'vin_Int8Image&'".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    EBS_DECLARE_EQUALITY( vin_Int8Image )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the elements; width and height become 0.
    void free() override { freePixels(); }

    // Resizes to wA x hA, sets every element to valueA and the exponent.
    void init( int32 wA, int32 hA, int8 valueA, int32 expA );
    // Sets every element and the exponent; the size stays.
    void fill( int8 valueA, int32 expA );

    // Quantises with exponent expA: the image takes the source's size and
    // the exponent; each element is y = v f in float with f = 2^-expA (a
    // double power of two converted to float, so beyond the float range 0 or
    // infinity): -128 if y < -128, 127 if y > 127, else y rounded to the
    // nearest integer in the current rounding mode (ties to even). A NaN y
    // (a NaN pixel, or 0 times an infinite factor) gives 0.
    void import( const vin_Image& imageA, int32 expA );
    // Quantises with the exponent autoExp chooses; raises its error.
    void import( const vin_Image& imageA );
    // The exponent that brings the source's largest magnitude m, the larger
    // of -min and max of its pixels (eim_FloatImage's), into (63.5, 127]:
    // m is doubled while below 127 and halved while above. A zero m (an
    // all-zero or empty source; an empty one warns as the float image's
    // minimum and maximum do) gives 0; a NaN or infinite m raises
    // "int32 vin_Int8Image::autoExp( const vin_Image& imageA ):\nno exponent
    // for the largest magnitude %g".
    static int32 autoExp( const vin_Image& imageA );

    // The vector becomes the element count; element i is 2^e (a float, 0
    // or infinity beyond the float range) times q, and 0 for q = 0.
    void toFloat( ets_FloatVec& vecA ) const;
    // The exact int32 sum of the products of the first n elements of both
    // images, n this image's element count (ebs_dotInt8). No range check:
    // imageA holds at least n elements.
    int32 dot( const vin_Int8Image& imageA ) const;

    // The float image's two window copies (same windows, same errors, with
    // this class's signatures); imageA also takes this image's exponent.
    void getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Int8Image& imageA ) const;
    void getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA, int32 xBundleA,
                      vin_Int8Image& imageA ) const;

    // Per channel maxima over a window of bundles: the bA outputs start at
    // -128; for window row r < sizeA.h and bundle c < sizeA.w output k
    // becomes the larger of itself and the element at (offsetA.x + c bA + k,
    // offsetA.y + r). Bundles of a row are consecutive, window rows are
    // consecutive image rows. No range check.
    void maxAt( const vin_Offset& offsetA, int32 bundleA, const vin_ImageSize& sizeA, int8* outA ) const;
    // The same for windows of 2 x 2 and 3 x 3 bundles.
    void maxAt2x2( const vin_Offset& offsetA, int32 bundleA, int8* outA ) const;
    void maxAt3x3( const vin_Offset& offsetA, int32 bundleA, int8* outA ) const;

    // The image's size as a value.
    vin_ImageSize imageSize() const { return vin_ImageSize( widthE, heightE ); }

    // The exponent e.
    int32 expE = 0;
};

// An array of vin_Int8Image, the 8-bit layers' weight banks, stored as
// vin_ImageArrBase says. Text may hold float images (vin_Image), which are
// quantised; every entry of a collection assigned to it must hold an object,
// else "ebs_Object& vin_Int8ImageArr::operator=( const ebs_Object& objectA
// ):\nentry %i holds no object" is raised.
class vin_Int8ImageArr : public vin_ImageArrBase< vin_Int8ImageArr, vin_Int8Image, vin_ID_INT8_IMAGE_ARR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vin_Int8ImageArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& vin_Int8ImageArr::read( esm_InStream& inA )";
    static constexpr const char* entrySignature = "ebs_Object& vin_Int8ImageArr::operator=( const ebs_Object& objectA )";
    // The header (6 bytes), the version, width, height and exponent.
    static constexpr int64 elementBytes = 6 + 4 + 12;
    static constexpr bool entriesRequired = true;
    using vin_ImageArrBase::operator=;

    vin_Int8ImageArr() = default;
    vin_Int8ImageArr( const vin_Int8ImageArr& ) = default;
    vin_Int8ImageArr& operator=( const vin_Int8ImageArr& ) = default;
};

extern template class vin_ImageArrBase< vin_Int8ImageArr, vin_Int8Image, vin_ID_INT8_IMAGE_ARR >;

#endif
