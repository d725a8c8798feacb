#ifndef VIN_IMAGE_H
#define VIN_IMAGE_H

#include <algorithm>
#include <array>
#include <climits>

#include "Basic/InStream.h"
#include "Basic/Object.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "Basic/TmplArr.h"
#include "Image/FloatImage.h"
#include "Image/Image.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Points.h"
#include "v_IntNet/ClassRegistry.h"

// The float images of the networks and what addresses their windows.
//
// Feature maps lie in bundle layout: a map of W x H positions with B
// channels per position is one image of width W B and height H, the B
// values of a position (a bundle) side by side along x. Offsets and widths
// count values (pixels), not positions, unless a layer says otherwise.

class vin_Int8ImageArr;

// Offsets into network images are plain integer points.
typedef ets_Int2DVec vin_Offset;

// ---------------------------------------------------------------- stored forms
//
// The text forms of the network classes are "{" blocks of labelled fields,
// one per line, written in a fixed order and read in any order; their binary
// forms are the same fields in the same order.

// "{" and a line break, then one more level of indentation; and back.
void vin_beginBlock( esm_OutStream& outA );
void vin_endBlock( esm_OutStream& outA );

// One stored field: the label it is read by, the start of its text line as
// written (the label, " = " and any padding) and the value, an int32 (in
// decimal; binary raw), a float or a bool (the stream's forms; a bool is one
// byte in binary), a point (its value form), a reference (its own form, the
// line ended after it) or an object (in full, ending its own last line).
class vin_Field
{
public:
    vin_Field( const char* labelA, const char* lineA, int32& valueA ) : labelE( labelA ), lineE( lineA ), intE( &valueA ) {}
    vin_Field( const char* labelA, const char* lineA, float& valueA ) : labelE( labelA ), lineE( lineA ), floatE( &valueA )
    {
    }
    vin_Field( const char* labelA, const char* lineA, bool& valueA ) : labelE( labelA ), lineE( lineA ), boolE( &valueA ) {}
    vin_Field( const char* labelA, const char* lineA, ebs_ObjectRef& valueA )
        : labelE( labelA ), lineE( lineA ), refE( &valueA )
    {
    }
    vin_Field( const char* labelA, const char* lineA, ets_Int2DVec& valueA )
        : labelE( labelA ), lineE( lineA ), pointE( &valueA )
    {
    }
    vin_Field( const char* labelA, const char* lineA, ebs_Object& valueA )
        : labelE( labelA ), lineE( lineA ), objectE( &valueA )
    {
    }

    // An object whose text form does not end its line (a typed array): the
    // line is ended after it.
    static vin_Field array( const char* labelA, const char* lineA, ebs_Object& valueA )
    {
        vin_Field fieldL( labelA, lineA, valueA );
        fieldL.endLineE = true;
        return fieldL;
    }

    const char* label() const { return labelE; }
    // The text line or the binary value.
    void write( esm_OutStream& outA ) const;
    // The value alone.
    void read( esm_InStream& inA ) const;

private:
    const char* labelE;
    const char* lineE;
    int32* intE = nullptr;
    float* floatE = nullptr;
    bool* boolE = nullptr;
    ets_Int2DVec* pointE = nullptr;
    ebs_ObjectRef* refE = nullptr;
    ebs_Object* objectE = nullptr;
    bool endLineE = false;
};

// Text: a "{" block of the fields' lines; binary: the values in order.
void vin_writeFields( esm_OutStream& outA, const vin_Field* fieldsA, int32 countA );
// Binary: the values in order; text: a "{" block of labelled values in any
// order, each label followed by "=", up to "}" (any other label raises
// "'}' expected"). Fields that text does not name keep their values.
void vin_readFields( esm_InStream& inA, const vin_Field* fieldsA, int32 countA );

template< size_t N >
void vin_writeFields( esm_OutStream& outA, const std::array< vin_Field, N >& fieldsA )
{
    vin_writeFields( outA, fieldsA.data(), int32( N ) );
}
template< size_t N >
void vin_readFields( esm_InStream& inA, const std::array< vin_Field, N >& fieldsA )
{
    vin_readFields( inA, fieldsA.data(), int32( N ) );
}

// Accepts a label and the "=" after it.
class vin_Labels
{
public:
    explicit vin_Labels( esm_InStream& inA ) : inE( inA ) {}
    // True, with the label and "=" consumed, when the label follows.
    bool operator()( const char* labelA );

private:
    esm_InStream& inE;
};

// A width and a height. Stored after the class header and version 1.00:
// text "{", "w = " w, "h = " h (one line each; read in any order, any other
// label raises "'}' expected"), "}"; binary int32 w, int32 h. Equals any
// object of its class or a derived one: no field is compared.
class vin_ImageSize : public ebs_Class< vin_ImageSize, vin_ID_IMAGE_SIZE >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_ImageSize::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_ImageSize() = default;
    vin_ImageSize( int32 wA, int32 hA ) : wE( wA ), hE( hA ) {}
    vin_ImageSize( const vin_ImageSize& sizeA ) : ert_RefCounter(), ebs_Class(), wE( sizeA.wE ), hE( sizeA.hE ) {}
    vin_ImageSize& operator=( const vin_ImageSize& sizeA );

    EBS_DECLARE_EQUALITY( vin_ImageSize )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // w x h in 64 bits.
    int64 area() const { return int64( wE ) * hE; }
    // The stored fields.
    std::array< vin_Field, 2 > fields() { return { vin_Field( "w", "w = ", wE ), vin_Field( "h", "h = ", hE ) }; }

    int32 wE = 0;
    int32 hE = 0;
};

// An offset and a size. Stored after the class header and version 1.00:
// text "{", "offset = " and the point's value form, "size =   " and the size
// as a full object (read in any order), "}"; binary the point's raw
// coordinates, then the size object. Equality as vin_ImageSize's.
class vin_Region : public ebs_Class< vin_Region, vin_ID_REGION >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_Region::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vin_Region() = default;
    vin_Region( const vin_Region& regionA );
    vin_Region& operator=( const vin_Region& regionA );

    EBS_DECLARE_EQUALITY( vin_Region )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    std::array< vin_Field, 2 > fields()
    {
        return { vin_Field( "offset", "offset = ", offsetE ), vin_Field( "size", "size =   ", sizeE ) };
    }

    vin_Offset offsetE;
    vin_ImageSize sizeE;
};

// A float image with the operations of the network layers. Pixels are
// float32, row-major, the row stride equal to the width. Written and read
// exactly as an eim_FloatImage, under its own class header. Equal to
// another vin_Image of the same size and pixels (the float image's
// equality); nothing else equals it.
class vin_Image : public ebs_Class< vin_Image, vin_ID_IMAGE, eim_FloatImage >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_Image::operator=( const ebs_Object& objectA ) :";

    vin_Image() = default;
    // sizeA.w x sizeA.h pixels (zeros).
    explicit vin_Image( const vin_ImageSize& sizeA );
    // sizeA.w x sizeA.h pixels, every one valueA.
    vin_Image( const vin_ImageSize& sizeA, float valueA );
    vin_Image( const vin_Image& imageA ) : ert_RefCounter(), ebs_Class( imageA ) {}
    vin_Image& operator=( const vin_Image& imageA );
    ~vin_Image() override = default;

    // Accepts a vin_Image or any eim_FloatImage (its pixels copied); any
    // other class raises "ebs_Object& vin_Image::operator=( const ebs_Object&
    // objectA ) : cannot convert class '<from>&' into 'vin_Image&'".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    using eim_FloatImage::operator=;
    EBS_DECLARE_EQUALITY( vin_Image )
    // (free, the float image's, releases the pixels; width and height
    // become 0.)

    // Resizes to wA x hA (contents not kept) and sets every pixel to valueA.
    void init( int32 wA, int32 hA, float valueA );
    // Makes the image a wA x hA view of the vector's storage: nothing is
    // copied and the image does not own it (the caller keeps the vector alive
    // and unchanged in size while the view is used). The vector must hold
    // exactly wA hA values, else "vin_Image& vin_Image::refFromVec( int32 wA,
    // int32 hA, const ets_FloatVec& vecA ):\n vector size (%i) differs from
    // required size (%ix%i)" is raised and the image is unchanged.
    vin_Image& refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA );
    // The vector becomes w h elements, the pixels in order.
    void toVec( ets_FloatVec& vecA ) const;

    // imageA becomes sizeA.w x sizeA.h and receives the window at offsetA.
    // A window that does not lie inside this image (an offset or a size
    // below 0, or beyond the width or height) raises "<signature>:\noffset
    // (x,y) and area (w,h) does not fit into image (w,h)"; imageA is then
    // unchanged. imageA may be this image.
    void getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& imageA ) const;
    // The strided gather of bundles: imageA becomes (xBundleA sizeA.w) x
    // sizeA.h; for row r < sizeA.h and column c < sizeA.w the xBundleA values
    // at (offsetA.x + c stepA.x xBundleA, offsetA.y + r stepA.y) go to
    // (c xBundleA, r). The window xBundleA (stepA.x (sizeA.w - 1) + 1) wide
    // and stepA.y (sizeA.h - 1) + 1 high at offsetA must fit, as above (its
    // extents are computed in 64 bits; an empty size needs an empty window);
    // negative steps, bundles and sizes raise the same error.
    void getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA, int32 xBundleA,
                      vin_Image& imageA ) const;

    // The sum of the products of the first n pixels of both images, n this
    // image's pixel count, in float in pixel order (ebs_dotFloat). No range
    // check: imageA holds at least n pixels.
    virtual float dot( const vin_Image& imageA ) const;
    // For every row r of weightsA the float dot product of that row with
    // the weightsA.width pixels from (offsetA.x, offsetA.y + r); the row
    // sums are added in double and the total returned as float. No range
    // check: the window lies inside this image.
    float dotAt( const vin_Offset& offsetA, const vin_Image& weightsA ) const;
    // The largest pixel at (offsetA.x + c stepA.x, offsetA.y + r stepA.y),
    // r < sizeA.h, c < sizeA.w, starting from -3.4028235e38 and taking only
    // strictly greater values (a NaN never wins). No range check.
    float maxAt( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA ) const;
    bool hasNaN() const;

    // Element-wise over the pixel count; both images must hold as many
    // pixels, else "vin_Image& operator+=( const vin_Image& imageA ):\nimages
    // differ in size (%i vs. %i)" (or "-=") and this image is unchanged.
    virtual vin_Image& operator+=( const vin_Image& imageA );
    virtual vin_Image& operator-=( const vin_Image& imageA );
    using eim_FloatImage::operator+=;
    using eim_FloatImage::operator-=;

    // The image's size as a value.
    vin_ImageSize imageSize() const { return vin_ImageSize( widthE, heightE ); }
};

// The window error of the image's windows: "<signatureA>:\noffset (x,y) and
// area (w,h) does not fit into image (w,h)", unless the window of wA x hA
// values at offsetA lies inside an image of imageWidthA x imageHeightA
// (offsets at least 0, sizes at least 0, the far edges within the image).
void vin_checkWindow( const char* signatureA, const vin_Offset& offsetA, int64 wA, int64 hA, int32 imageWidthA,
                      int32 imageHeightA );
// The same for the window of a strided gather of sizeA bundles of xBundleA
// values stepA apart (see vin_Image::getSubImage); negative steps, bundles
// and sizes raise the same error.
void vin_checkGather( const char* signatureA, const vin_Offset& offsetA, const ets_Int2DVec& stepA,
                      const vin_ImageSize& sizeA, int32 xBundleA, int32 imageWidthA, int32 imageHeightA );

// The two window copies of both image kinds (see vin_Image::getSubImage),
// signed signatureA: imageA takes the window's size (and, for the 8-bit
// images, the exponent); imageA may be the source.
template< class I >
void vin_getSubImage( const I& srcA, const vin_Offset& offsetA, const vin_ImageSize& sizeA, I& imageA,
                      const char* signatureA )
{
    vin_checkWindow( signatureA, offsetA, sizeA.wE, sizeA.hE, srcA.width(), srcA.height() );
    I copyL;
    I& dstL = &imageA == &srcA ? copyL : imageA;
    dstL.size( sizeA.wE, sizeA.hE );
    if constexpr( requires { dstL.expE; } ) dstL.expE = srcA.expE;
    for( int32 rL = 0; rL < sizeA.hE && sizeA.wE > 0; ++rL )
    {
        const auto* fromL = srcA.row( offsetA.yE + rL ) + offsetA.xE;
        std::copy( fromL, fromL + sizeA.wE, dstL.row( rL ) );
    }
    if( &dstL != &imageA ) imageA = dstL;
}

template< class I >
void vin_getSubImage( const I& srcA, const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA,
                      int32 xBundleA, I& imageA, const char* signatureA )
{
    vin_checkGather( signatureA, offsetA, stepA, sizeA, xBundleA, srcA.width(), srcA.height() );
    const int64 widthL = int64( xBundleA ) * sizeA.wE;
    eim_checkSize( widthL, sizeA.hE, signatureA );
    I copyL;
    I& dstL = &imageA == &srcA ? copyL : imageA;
    dstL.size( int32( widthL ), sizeA.hE );
    if constexpr( requires { dstL.expE; } ) dstL.expE = srcA.expE;
    const int64 strideL = int64( stepA.xE ) * xBundleA;
    for( int32 rL = 0; rL < sizeA.hE && widthL > 0; ++rL )
    {
        const auto* fromL = srcA.data() + ( offsetA.yE + int64( rL ) * stepA.yE ) * srcA.width() + offsetA.xE;
        auto* toL = dstL.row( rL );
        for( int32 cL = 0; cL < sizeA.wE; ++cL )
            std::copy( fromL + cL * strideL, fromL + cL * strideL + xBundleA, toL + int64( cL ) * xBundleA );
    }
    if( &dstL != &imageA ) imageA = dstL;
}

// The image arrays, the layers' weight banks. Stored after the class header
// and version 1.00: text "{", every image as a full object and a line break,
// "}"; binary the int64 count and the images as full objects. Text is
// gathered into an object list first and then assigned (see operator=). The
// binary count is checked (at least 0, within int32 and the least bytes of
// an image per element within what the stream has left) before anything is
// allocated. Equal to any object of the class or a derived one: no field
// is compared. Derived names its reader's signature (readSignature), the
// least bytes of a binary image (elementBytes) and whether every entry of
// a collection assigned to it must hold an object (entriesRequired, with
// the signature of that error, entrySignature).
template< class Derived, class T, auto IdA >
class vin_ImageArrBase : public ebs_Class< Derived, IdA >, public ert_TmplArr< T >
{
public:
    using ert_TmplArr< T >::size;

    // An array of the class is copied; any ebs_ObjectCollection gives its
    // size and element i from its object i through T's assignment from any
    // object; anything else raises "<assignSignature> cannot convert class
    // '<from>&' into '<class>&'". A failed assignment leaves the array
    // unchanged.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    EBS_DECLARE_EQUALITY( vin_ImageArrBase )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the images.
    void free() override { this->release(); }

protected:
    vin_ImageArrBase() = default;
    vin_ImageArrBase( const vin_ImageArrBase& arrA ) : ert_RefCounter(), ebs_Class< Derived, IdA >(), ert_TmplArr< T >( arrA )
    {
    }
    vin_ImageArrBase& operator=( const vin_ImageArrBase& arrA )
    {
        ert_TmplArr< T >::operator=( arrA );
        return *this;
    }
    ~vin_ImageArrBase() override = default;
};

// An array of vin_Image. Text may hold eim_FloatImage objects (copied as
// images) and NULL (an empty image).
class vin_ImageArr : public vin_ImageArrBase< vin_ImageArr, vin_Image, vin_ID_IMAGE_ARR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_ImageArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& vin_ImageArr::read( esm_InStream& inA )";
    // The header (6 bytes), the version, width and height.
    static constexpr int64 elementBytes = 6 + 4 + 8;
    static constexpr bool entriesRequired = false;
    using vin_ImageArrBase::operator=;

    vin_ImageArr() = default;
    vin_ImageArr( const vin_ImageArr& ) = default;
    vin_ImageArr& operator=( const vin_ImageArr& ) = default;

    // 0 for an empty array; else the smallest (largest) of the images' own
    // minima (maxima), eim_FloatImage's, searched from +3.4028235e38
    // (-3.4028235e38) taking strictly smaller (greater) values. An empty
    // image warns and counts as 0.
    float min() const;
    float max() const;
    bool hasNaN() const;
    // The target takes as many images, each quantised with its automatically
    // chosen exponent (vin_Int8Image::import); an image that has none raises
    // that error and leaves the target as it was.
    void toInt8( vin_Int8ImageArr& arrA ) const;
};

extern template class vin_ImageArrBase< vin_ImageArr, vin_Image, vin_ID_IMAGE_ARR >;

#endif
