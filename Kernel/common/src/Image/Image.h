#ifndef EIM_IMAGE_H
#define EIM_IMAGE_H

#include <cstring>
#include <typeinfo>

#include "Basic/Object.h"
#include "Basic/ObjectPtr.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplPtr.h"
#include "Image/ClassRegistry.h"
#include "Image/ImageTypes.h"
#include "Tensor/Points.h"
#include "Tensor/Rect.h"

class egr_Bitmap;
class egr_Graphics;
class esm_InStream;
class ets_Float2DAlt;

// ---------------------------------------------------------------- sizes

// The one size check of images, used by every size operation and by every
// image reader: width and height at least 0 and their product (in 64 bits)
// within int32. Returns the pixel count; a refused size raises
// ert_RangeError "<signatureA>:\n..." and changes nothing.
int32 eim_checkSize( int64 widthA, int64 heightA, const char* signatureA );
// The same for a reader whose stored form still holds at least
// storedBitsPerPixelA bits per pixel: those must also be within what the
// stream has left (where it knows that). Every refusal is the stream's parse
// error.
int32 eim_checkSize( esm_InStream& inA, int64 widthA, int64 heightA, int64 storedBitsPerPixelA,
                     const char* signatureA );
// A number read where none stands gives 0: where the stream cannot tell its
// length, the size check above cannot see that pixels are missing at the
// end, so each text pixel is read through this, which raises the stream's
// parse error "<signatureA>:\npixel ( x, y ) is missing or unreadable".
int32 eim_readTextPixel( esm_InStream& inA, int32 xA, int32 yA, const char* signatureA );

// Unsigned truncation of a real value, as pixels take it: toward zero,
// negative values and NaN giving 0, values beyond uint32 its largest value.
// Stored in a byte, only the low 8 bits stay.
inline uint32 eim_unsignedTruncation( double valueA )
{
    if( !( valueA > 0.0 ) ) return 0;
    return valueA < 4294967296.0 ? uint32( valueA ) : 0xFFFFFFFFu;
}

// The low 8 bits of eim_unsignedTruncation( valueA ), in a form that
// vectorises: below 2^31 the int32 truncation; floats from 2^31 to 2^32 are
// multiples of 256 (low byte 0); beyond, the largest value (255).
inline uint8 eim_byteOfFloat( float valueA )
{
    // Comparisons combined with & (not &&), so that no branch stops the
    // vectoriser.
    const bool inRangeL = ( valueA > 0.0f ) & ( valueA < 2147483648.0f );
    const int32 truncatedL = int32( inRangeL ? valueA : 0.0f );
    return uint8( valueA >= 4294967296.0f ? 255 : truncatedL );
}

// The grey value of a colour, the same everywhere in the image library.
inline uint8 eim_luminance( uint32 redA, uint32 greenA, uint32 blueA )
{
    return uint8( ( 19596 * redA + 38469 * greenA + 7471 * blueA + 32768 ) >> 16 );
}

// ---------------------------------------------------------------- interface

// The interface of every image, whatever its pixel type. The operations come
// in this order; those a class does not provide keep the defaults here,
// which raise errors naming the operation's signature and the object's
// class. The typed comparison (the interface's second operation) is
// sameElements, which a == b means for two images of one class.
class eim_Image : public ebs_Class< eim_Image, eim_ID_IMAGE >
{
public:
    static constexpr const char* assignSignature = nullptr;
    using ebs_Object::copy;

    // The argument must be an eim_Image (else ert_Error "... cannot convert
    // class '<name>&' into 'eim_Image&'"); the image assignment does the work.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // False unless the class ids are equal; then sameElements decides.
    EBS_DECLARE_EQUALITY( eim_Image )

    // 1: the default assigns nothing.
    virtual eim_Image& operator=( const eim_Image& imageA );
    // 2: the default is true when both report the same imageType().
    virtual bool sameElements( const eim_Image& imageA ) const;
    // 3 to 5: pixel arithmetic; the defaults raise ert_NotImplementedError.
    virtual eim_Image& operator+=( const eim_Image& imageA );
    virtual eim_Image& operator-=( const eim_Image& imageA );
    virtual eim_Image& operator*=( const eim_Image& imageA );

    // 6 to 13: state of the pixel array.
    virtual int32 width() const = 0;
    virtual int32 height() const = 0;
    virtual bool ownData() const = 0;
    virtual bool exactSize() const = 0;
    virtual int32 allocatedSize() const = 0;
    // The number of pixels.
    virtual int32 size() const = 0;
    virtual eim_ImageType imageType() const = 0;
    // The compound part of the type only: 0 plain, 256 pyramid, 512 stereo.
    virtual int32 containerType() const;

    // 14, 15
    virtual void size( int32 widthA, int32 heightA ) = 0;
    virtual void exactSize( bool exactA ) = 0;

    // 16 to 19: drawing into a painting target; the coordinate forms raise
    // ert_NotImplementedError, the vector and rectangle forms forward.
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const;
    virtual void paint( const egr_Graphics& graphicsA, const ets_Int2DVec& posA ) const;
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const;
    virtual void paint( const egr_Graphics& graphicsA, const ets_IntRect& rectA ) const;

    // 20: export into a bitmap; the default raises ert_NotImplementedError.
    virtual egr_Bitmap& convertTo( egr_Bitmap& bitmapA ) const;

    // 21, 22: this image becomes (a section of) the source scaled to
    // widthA x heightA; returns the part of the source covered. The defaults
    // raise ert_Error.
    virtual ets_IntRect rescale( const eim_Image& imageA, int32 widthA, int32 heightA );
    virtual ets_IntRect rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA );

    // 23 to 27: copies of sections; the defaults raise ert_NotImplementedError.
    virtual void copy( const eim_Image& imageA, const ets_IntRect& sectionA );
    virtual void copy( int32 xA, int32 yA, const eim_Image& imageA );
    virtual void copy( const ets_Int2DVec& posA, const eim_Image& imageA );
    virtual void copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA );
    virtual void copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA );

    // 28 to 32: rotation (radians), affine warp and mirrors; the defaults
    // raise ert_NotImplementedError.
    virtual void rotate( const eim_Image& imageA, float angleA, int32 xA, int32 yA );
    virtual void rotate( const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA );
    virtual eim_Image& warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA );
    virtual void mirrorX();
    virtual void mirrorY();

protected:
    eim_Image() = default;
    eim_Image( const eim_Image& imageA ) : ert_RefCounter(), ebs_Class( imageA ) {}
    // The class name for the defaults' messages.
    const char* className() const { return classId().name(); }
};

// ---------------------------------------------------------------- template images

// The pixel array of a template image: an ert_TmplArr< T > with a width and
// a height, rows one after the other (row stride = width); pixel (x, y) is
// element y * width + x. A template image class has this first and
// eim_Image second among its bases.
template< class T >
class eim_TmplImage : public ert_TmplArr< T >
{
public:
    typedef T PixelType;

    eim_TmplImage() = default;
    eim_TmplImage( const eim_TmplImage& ) = default;
    eim_TmplImage& operator=( const eim_TmplImage& ) = default;
    ~eim_TmplImage() override = default;

    // widthA x heightA pixels, checked by eim_checkSize first. The block is
    // replaced by a new zeroed one when the pixels exceed its capacity (or
    // differ from it with the exact-size flag set); otherwise it stays with
    // its old values. A refused size or a failed allocation changes nothing.
    void size( int32 widthA, int32 heightA );
    // The number of pixels.
    int32 size() const { return ert_TmplArr< T >::size(); }
    // Lays the image over a caller's block of widthA x heightA pixels (not
    // owned, never freed; the caller keeps it alive).
    void wrap( T* pixelsA, int32 widthA, int32 heightA );
    // Releases the pixels; width and height become 0.
    void freePixels();

    int32 width() const { return widthE; }
    int32 height() const { return heightE; }
    T* row( int32 yA ) { return this->data() + int64( yA ) * widthE; }
    const T* row( int32 yA ) const { return this->data() + int64( yA ) * widthE; }

protected:
    int32 widthE = 0;
    int32 heightE = 0;
};

template< class T >
void eim_TmplImage< T >::size( int32 widthA, int32 heightA )
{
    const int32 countL = eim_checkSize( widthA, heightA, "void eim_TmplImage< T >::size( int32 widthA, int32 heightA )" );
    const int32 capacityL = this->capacity();
    if( countL > capacityL || ( this->exactSize() && countL != capacityL ) )
    {
        // The new block is made before the old one goes; new blocks start
        // zeroed, so that no earlier contents reach files or comparisons.
        ert_TmplArr< T > blockL;
        blockL.size( countL );
        if constexpr( ert_isPlainElement< T > )
            if( countL > 0 ) std::memset( static_cast< void* >( blockL.data() ), 0, size_t( countL ) * sizeof( T ) );
        const bool exactL = this->exactSize();
        ert_TmplArr< T >::operator=( std::move( blockL ) );
        this->exactSize( exactL );
    }
    else
    {
        ert_TmplArr< T >::size( countL );
    }
    widthE = widthA;
    heightE = heightA;
}

template< class T >
void eim_TmplImage< T >::wrap( T* pixelsA, int32 widthA, int32 heightA )
{
    const int32 countL = eim_checkSize( widthA, heightA, "void eim_TmplImage< T >::wrap( T* pixelsA, int32 widthA, int32 heightA )" );
    if( pixelsA == nullptr && countL > 0 )
        throw ert_Error( "void eim_TmplImage< T >::wrap( T* pixelsA, int32 widthA, int32 heightA ):\nnull block for %i "
                         "pixels",
                         countL );
    ert_TmplArr< T >::wrap( pixelsA, countL );
    widthE = widthA;
    heightE = heightA;
}

template< class T >
void eim_TmplImage< T >::freePixels()
{
    this->release();
    widthE = heightE = 0;
}

// The pixel array of an image whose imageType() says it is a template image
// of pixel type T. Conversions between image kinds reach the pixels of the
// other kind through it. An image that reports the type but is no such
// template image is a broken invariant (ert_InternalError).
template< class T >
const eim_TmplImage< T >& eim_pixelsOf( const eim_Image& imageA )
{
    const eim_TmplImage< T >* pixelsL = dynamic_cast< const eim_TmplImage< T >* >( &imageA );
    if( pixelsL == nullptr )
        throw ert_InternalError( "const eim_TmplImage< T >& eim_pixelsOf( const eim_Image& imageA ):\nimage of class '%s' "
                                 "with image type %i is no template image of the pixel type %s",
                                 imageA.classId().name(), int32( imageA.imageType() ), typeid( T ).name() );
    return *pixelsL;
}

// ---------------------------------------------------------------- pointers

// Counted pointer to an image; it creates images by class id or image type
// and reads them from streams. A failed create or load leaves it as it was.
class eim_ImagePtr : public ert_TmplPtr< eim_Image >
{
public:
    eim_ImagePtr() = default;
    eim_ImagePtr( eim_Image* imageA ) : ert_TmplPtr< eim_Image >( imageA ) {}
    eim_ImagePtr( const eim_ImagePtr& ) = default;
    eim_ImagePtr& operator=( const eim_ImagePtr& ) = default;
    ~eim_ImagePtr() override = default;

    // Shares the object, which must be an image (else ert_Error "... pointer
    // references wrong object '<name>'"); a null pointer makes this one null.
    eim_ImagePtr& operator=( const ebs_ObjectPtr& objectPtrA );
    // A new empty image of the class, which must derive from eim_Image.
    eim_ImagePtr& create( const ebs_ClassId& classIdA );
    // A new empty image of the class of an image type (1, 2, 3, 4, 6, 9, 10,
    // 11, the pyramids 256 and 257, the stereo kinds 512, 513, 518, 520, 521,
    // 769); other types raise ert_Error "... unhandled type '<name>'".
    eim_ImagePtr& create( eim_ImageType typeA );
    // Reads the image at the stream position, an object of an image class or
    // an image file (by the stream's mode); anything else raises ert_Error
    // "... unsupported file format".
    esm_InStream& load( esm_InStream& inA );
};

#endif
