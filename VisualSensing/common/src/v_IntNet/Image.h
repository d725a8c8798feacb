#ifndef VIN_IMAGE_H
#define VIN_IMAGE_H

#include <algorithm>
#include <climits>

#include "Basic/InStream.h"
#include "Basic/Object.h"
#include "Basic/ObjectList.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/TmplArr.h"
#include "Image/FloatImage.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Points.h"
#include "Tensor/VecArr.h"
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

// The copies of the windows of both image kinds, after the checks above:
// the plain window into a sizeA.w wide block, and the gather into an
// xBundleA sizeA.w wide one.
template< class T >
void vin_copyWindow( const T* srcA, int32 srcWidthA, const vin_Offset& offsetA, const vin_ImageSize& sizeA, T* dstA )
{
    for( int32 rL = 0; rL < sizeA.hE; ++rL )
    {
        const T* fromL = srcA + ( offsetA.yE + int64( rL ) ) * srcWidthA + offsetA.xE;
        std::copy( fromL, fromL + sizeA.wE, dstA + int64( rL ) * sizeA.wE );
    }
}

template< class T >
void vin_gatherBundles( const T* srcA, int32 srcWidthA, const vin_Offset& offsetA, const ets_Int2DVec& stepA,
                        const vin_ImageSize& sizeA, int32 xBundleA, T* dstA )
{
    const int64 strideL = int64( stepA.xE ) * xBundleA;
    for( int32 rL = 0; rL < sizeA.hE; ++rL )
    {
        const T* fromL = srcA + ( offsetA.yE + int64( rL ) * stepA.yE ) * srcWidthA + offsetA.xE;
        T* toL = dstA + int64( rL ) * sizeA.wE * xBundleA;
        for( int32 cL = 0; cL < sizeA.wE; ++cL )
            std::copy( fromL + cL * strideL, fromL + cL * strideL + xBundleA, toL + int64( cL ) * xBundleA );
    }
}

// An array of vin_Image, the layers' weight banks. Stored after the class
// header and version 1.00: text "{", every image as a full object and a line
// break, "}"; binary the int64 count and the images as full objects. Text
// is gathered into an object list first and then assigned (see operator=),
// so it may hold eim_FloatImage objects, and NULL for an empty image. The
// binary count is checked before anything is allocated. Equality as
// vin_ImageSize's.
class vin_ImageArr : public ebs_Class< vin_ImageArr, vin_ID_IMAGE_ARR >, public ert_TmplArr< vin_Image >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vin_ImageArr::operator=( const ebs_Object& objectA ) :";
    using ert_TmplArr< vin_Image >::size;

    vin_ImageArr() = default;
    vin_ImageArr( const vin_ImageArr& arrA ) : ert_RefCounter(), ebs_Class(), ert_TmplArr< vin_Image >( arrA ) {}
    vin_ImageArr& operator=( const vin_ImageArr& arrA );
    ~vin_ImageArr() override = default;

    // A vin_ImageArr is copied; any ebs_ObjectCollection gives its size and
    // element i from its object i through vin_Image's assignment (a vin_Image
    // or an eim_FloatImage; an element without object becomes an empty
    // image); anything else raises "ebs_Object& vin_ImageArr::operator=(
    // const ebs_Object& objectA ) : cannot convert class '<from>&' into
    // 'vin_ImageArr&'". A failed assignment leaves the array unchanged.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    EBS_DECLARE_EQUALITY( vin_ImageArr )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the images.
    void free() override { release(); }

    // 0 for an empty array; else the smallest (largest) of the images' own
    // minima (maxima), eim_FloatImage's, searched from +3.4028235e38
    // (-3.4028235e38) taking strictly smaller (greater) values. An empty
    // image warns and counts as 0.
    float min() const;
    float max() const;
    bool hasNaN() const;
    // The target takes as many images, each quantised with its automatically
    // chosen exponent (vin_Int8Image::import); an image that has none raises
    // that error.
    void toInt8( vin_Int8ImageArr& arrA ) const;
};

// ---------------------------------------------------------------- stored forms
//
// The text forms of the network classes are "{" blocks of labelled fields,
// one per line, written in a fixed order and read in any order.

// "{" and a line break, then one more level of indentation; and back.
void vin_beginBlock( esm_OutStream& outA );
void vin_endBlock( esm_OutStream& outA );
// A field line: the label (with its " = " and padding), the value and a
// line break.
void vin_writeField( esm_OutStream& outA, const char* labelA, int32 valueA );
void vin_writeField( esm_OutStream& outA, const char* labelA, const ets_Int2DVec& valueA );
// The label and the object in full; the object ends its own last line.
void vin_writeObjectField( esm_OutStream& outA, const char* labelA, const ebs_Object& objectA );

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

// Reads a "{" block up to "}": fieldA( labels ) reads the next field when
// one of its labels follows and returns false otherwise, which raises
// "'}' expected".
template< class Field >
void vin_readBlock( esm_InStream& inA, Field fieldA )
{
    inA.expect( "{" );
    vin_Labels labelsL( inA );
    while( !inA.accept( "}" ) )
        if( !fieldA( labelsL ) ) inA.parseError( "'}' expected" );
}

// The arrays' element lists: text "{", every element as a full object and a
// line break, "}"; binary the int64 count and the elements.
template< class T >
void vin_writeObjects( esm_OutStream& outA, const ert_TmplArr< T >& arrA )
{
    if( !outA.ascii() )
    {
        outA.write( int64( arrA.size() ) );
        for( const T& elementL : arrA ) outA << elementL;
        return;
    }
    vin_beginBlock( outA );
    for( const T& elementL : arrA )
    {
        outA << elementL;
        outA.write( "\n" );
    }
    vin_endBlock( outA );
}

// The text list: "{", full objects (or NULL or file references) up to "}".
void vin_readObjectList( esm_InStream& inA, ebs_ObjectList& listA, const char* signatureA );

// The binary list: the int64 count, checked (at least 0, within int32, and
// minBytesA bytes per element within what the stream has left) before
// anything is allocated; then each element read in place.
template< class T >
void vin_readObjects( esm_InStream& inA, ert_TmplArr< T >& arrA, int64 minBytesA, const char* signatureA )
{
    int64 countL = 0;
    inA.read( countL );
    esm_checkCount( inA, countL, minBytesA, signatureA );
    if( countL > INT32_MAX ) inA.parseError( "%s:\ncount %lli does not fit in int32", signatureA, countL );
    ets_readElements( inA, arrA, int32( countL ), minBytesA, signatureA,
                      [ &inA ]( T& elementA, int32 ) { inA >> elementA; } );
}

#endif
