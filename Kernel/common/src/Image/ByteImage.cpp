/*
 * Turns images and bitmaps of other pixel types into rows of grey bytes and back, and computes,
 * mirrors, copies, scales, rotates and paints such rows. The image and bitmap assignments and both
 * imports check the source type first, then size this image, then let a pixel loop fill it, so a
 * rejected type leaves the old pixels alone. Sizing does not keep pixel values, so a source that
 * is this same image must be refused, skipped or copied away beforehand. For that, rescale and
 * rotate share the lazily created work image; rescale also alternates it with scratch bytes, and
 * both buffers live on between calls.
 */
#include "Image/ByteImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Graphics/PixelAccess.h"
#include "Image/Colour.h"
#include "Image/FamilyKernels.h"
#include "Image/SegmLCByteImage.h"

// ================================================================ construction

eim_ByteImage::eim_ByteImage( const eim_Image& imageA )
{
    operator=( imageA );
}

// The bases start fresh and the members take their default initialisers; the assignment then
// brings over the pixels and the compression type. The source's work image and scratch memory are
// not taken along.
eim_ByteImage::eim_ByteImage( const eim_ByteImage& imageA ) : ert_RefCounter(), eim_TmplImage(), ebs_Class()
{
    operator=( static_cast< const eim_Image& >( imageA ) );
}

eim_ByteImage::eim_ByteImage( int32 widthA, int32 heightA, bool exactSizeA )
{
    size( widthA, heightA );
    exactSize( exactSizeA );
}

// Forwards to the image assignment, so only pixels and compression type are copied. A member-wise
// copy would also touch the work image pointer and the scratch buffers, which belong to each
// image's own rescaling.
eim_ByteImage& eim_ByteImage::operator=( const eim_ByteImage& imageA )
{
    operator=( static_cast< const eim_Image& >( imageA ) );
    return *this;
}

void eim_ByteImage::free()
{
    // Only the image's own pixels are released here; the work image and the scratch buffers are
    // left as they are.
    freePixels();
}

void eim_ByteImage::fill( uint8 valueA )
{
    // An empty image may have no memory, and memset must not get a null pointer even for zero
    // bytes.
    if( size() > 0 ) std::memset( data(), valueA, size_t( size() ) );
}

eim_ByteImage& eim_ByteImage::workImage()
{
    // The pointer can hold any kind of image, so the type is checked before the static_cast below
    // relies on it. The image is created on first use and then reused with whatever size and
    // pixels the last user left, so callers must size and fill it themselves.
    if( workImagePtrE.isNull() || workImagePtrE->imageType() != eim_BYTE_IMAGE ) ert_holdNew< eim_ByteImage >( workImagePtrE );
    return static_cast< eim_ByteImage& >( *workImagePtrE );
}

// ================================================================ conversions

namespace
{

// The six pixel types of bitmaps, which the byte image converts from and to.
bool knownPixelType( egr_PixelType typeA )
{
    // Relies on the order of the enumeration: the accepted types must lie side by side between
    // these two. A type inserted between them would pass here and be handled by the 32-bit default
    // branches of the import and the export.
    return typeA >= egr_BIT_MASK && typeA <= egr_LONG_ARGB;
}

// Source and destination are two images: no aliasing, so the loops
// vectorise.
template< class T, class Convert >
void convertPixels( const eim_Image& imageA, uint8* __restrict dstA, Convert convertA )
{
    // The __restrict promise holds because the assignment returns early for the image itself and
    // the imports accept only pixel types other than bytes. dstA must already have room for
    // imageA.size() bytes.
    const T* __restrict srcL = eim_pixelsOf< T >( imageA ).data();
    const int32 nL = imageA.size();
    for( int32 iL = 0; iL < nL; ++iL ) dstA[ iL ] = convertA( srcL[ iL ] );
}

} // namespace

bool eim_assignImage( eim_Image& imageA, const ebs_Object& objectA )
{
    if( const eim_Image* otherL = ebs_cast< eim_Image >( &objectA ) )
    {
        // The assignment is virtual, so the class of imageA decides how the pixels are converted.
        imageA = *otherL;
        return true;
    }
    if( const eim_PreImage* preImageL = ebs_cast< eim_PreImage >( &objectA ) )
    {
        preImageL->produce( imageA );
        return true;
    }
    return false;
}

ebs_Object& eim_ByteImage::operator=( const ebs_Object& objectA )
{
    if( eim_assignImage( *this, objectA ) ) return *this;
    if( const egr_BitmapObj* bitmapL = ebs_cast< egr_BitmapObj >( &objectA ) )
    {
        // The cast picks the bitmap overload; the object is an ebs_Object as well, and this class
        // has an overload for that too.
        operator=( static_cast< const egr_Bitmap& >( *bitmapL ) );
        return *this;
    }
    throw ert_Error( "%s:\ncannot convert %s into %s", "ebs_Object& eim_ByteImage::operator=( const ebs_Object& objectA )",
                     objectA.classId().name(), "eim_ByteImage" );
}

eim_Image& eim_ByteImage::operator=( const eim_Image& imageA )
{
    // Assigning an image to itself must stop here, because the sizing below does not keep the
    // pixels it would then read.
    if( &imageA == this ) return *this;
    const int32 typeL = imageA.imageType();
    // This first switch only sorts out types that are redirected or refused. It runs before the
    // sizing, so an unknown type raises while this image is still unchanged.
    switch( typeL )
    {
        case eim_BYTE_IMAGE:
        case eim_FLOAT_IMAGE:
        case eim_RGB_BYTE_IMAGE:
        case eim_INT_IMAGE:
        case eim_SHORT_IMAGE: break;
        // With the range 0 to 255 the scale in import is 255 / 255 = 1, so the plain magnitude is
        // truncated. An amplitude/phase image is not accepted by this assignment and has to go
        // through import directly.
        case eim_COMPLEX_IMAGE: import( imageA, ebs_CMPL_ABS, 0.0f, 255.0f ); return *this;
        case eim_SEGM_LC_BYTE_IMAGE:
            // A camera frame gives its luminance plane.
            if( const eim_SegmLCByteImage* frameL = dynamic_cast< const eim_SegmLCByteImage* >( &imageA ) )
                return operator=( static_cast< const eim_Image& >( frameL->yImage() ) );
            throw ert_InternalError( "eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ):\nimage of class '%s' "
                                     "reports the camera frame's type",
                                     imageA.classId().name() );
        default:
            throw ert_Error( "eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an unknown "
                             "type" );
    }
    size( imageA.width(), imageA.height() );
    uint8* dstL = data();
    switch( typeL )
    {
        case eim_BYTE_IMAGE:
            if( size() > 0 ) std::memcpy( dstL, eim_pixelsOf< uint8 >( imageA ).data(), size_t( size() ) );
            // Only a real eim_ByteImage carries a compression type. For another class that reports
            // byte pixels, this image keeps the type it had.
            if( const eim_ByteImage* byteL = ebs_cast< eim_ByteImage >( &imageA ) )
                compressionTypeE = byteL->compressionTypeE;
            break;
        case eim_FLOAT_IMAGE:
            eim_bytesOfFloats( eim_pixelsOf< float >( imageA ).data(), size(), dstL );
            break;
        case eim_RGB_BYTE_IMAGE: eim_rgbToYRow( eim_pixelsOf< ebs_RGBByte >( imageA ).data(), size(), dstL ); break;
        // The cast keeps the low 8 bits and does not clamp: 300 becomes 44 and -1 becomes 255.
        case eim_INT_IMAGE: convertPixels< int32 >( imageA, dstL, []( int32 vA ) { return uint8( vA ); } ); break;
        case eim_SHORT_IMAGE: convertPixels< int16 >( imageA, dstL, []( int16 vA ) { return uint8( vA ); } ); break;
        default: break;
    }
    return *this;
}

bool eim_ByteImage::sameElements( const eim_Image& imageA ) const
{
    // The sizes must agree before memcmp, which reads size() bytes from both images. The
    // compression type takes no part, so images that differ only in their stored form compare
    // equal.
    if( !eim_Image::sameElements( imageA ) || imageA.width() != widthE || imageA.height() != heightE ) return false;
    return size() == 0 || std::memcmp( data(), eim_pixelsOf< uint8 >( imageA ).data(), size_t( size() ) ) == 0;
}

eim_ByteImage& eim_ByteImage::operator=( const egr_Bitmap& bitmapA )
{
    if( !knownPixelType( bitmapA.pixelType() ) )
        throw ert_NotImplementedError( "eim_ByteImage& eim_ByteImage::operator=( const egr_Bitmap& bitmapA ): import of "
                                       "bitmaps of pixel type '%s' is not implemented",
                                       egr_string( bitmapA.pixelType() ).cStr() );
    size( bitmapA.width(), bitmapA.height() );
    // Rows of a bitmap without pixels have no memory: nothing to visit.
    if( size() == 0 ) return *this;
    for( int32 yL = 0; yL < heightE; ++yL )
    {
        // Rows are fetched one at a time because a bitmap line may be longer than the image is
        // wide, whereas the rows of this image follow each other without a gap.
        const uint8* srcL = bitmapA.row( yL );
        uint8* dstL = row( yL );
        switch( bitmapA.pixelType() )
        {
            case egr_BIT_MASK:
                for( int32 xL = 0; xL < widthE; ++xL ) dstL[ xL ] = egr_loadBit( srcL, xL ) != 0 ? 255 : 0;
                break;
            case egr_BYTE_GRAY: std::memcpy( dstL, srcL, size_t( widthE ) ); break;
            case egr_SHORT_555_RGB:
                for( int32 xL = 0; xL < widthE; ++xL )
                {
                    const uint32 pL = egr_load16( srcL, xL );
                    // Each 5-bit channel is moved to the top of a byte and the low three bits stay
                    // zero, so white, 0x7FFF, enters the luminance as 248, 248, 248. The mask with
                    // 255 cuts off the green bits that the multiplication by 8 moves above the
                    // blue ones.
                    dstL[ xL ] = eim_luminance( ( pL & 0x7C00 ) >> 7, ( pL & 0x3E0 ) >> 2, ( pL * 8 ) & 255 );
                }
                break;
            case egr_SHORT_565_RGB:
                for( int32 xL = 0; xL < widthE; ++xL )
                {
                    const uint32 pL = egr_load16( srcL, xL );
                    // As above, but green has 6 bits: full green, 0x7E0, shifted right by 3 gives
                    // 252, while full red, 0xF800, shifted right by 8 gives 248.
                    dstL[ xL ] = eim_luminance( ( pL & 0xF800 ) >> 8, ( pL & 0x7E0 ) >> 3, ( pL * 8 ) & 255 );
                }
                break;
            // Only the two 32-bit types are left, since knownPixelType has refused everything
            // outside its range. The top byte, alpha in the ARGB case, is ignored.
            default:
                for( int32 xL = 0; xL < widthE; ++xL )
                {
                    const uint32 pL = egr_load32( srcL, xL );
                    dstL[ xL ] = eim_luminance( ( pL >> 16 ) & 255, ( pL >> 8 ) & 255, pL & 255 );
                }
                break;
        }
    }
    return *this;
}

egr_Bitmap& eim_ByteImage::convertTo( egr_Bitmap& bitmapA ) const
{
    if( !knownPixelType( bitmapA.pixelType() ) )
        throw ert_NotImplementedError( "egr_Bitmap& eim_ByteImage::convertTo( egr_Bitmap& bitmapA ) const: export of image "
                                       "to pixeltype '%s' is not implemented",
                                       egr_string( bitmapA.pixelType() ).cStr() );
    // When the sizes already agree the bitmap's memory is reused; otherwise it is resized but
    // keeps its own pixel type and alignment.
    if( bitmapA.width() != widthE || bitmapA.height() != heightE )
        bitmapA.size( bitmapA.pixelType(), widthE, heightE, bitmapA.alignmentExponent() );
    // Without padding at the line ends the bitmap has the same layout as this image, so one block
    // copy does it. A padded grey bitmap goes through the row loop below.
    if( bitmapA.pixelType() == egr_BYTE_GRAY && bitmapA.bytesPerLine() == widthE )
    {
        if( size() > 0 ) std::memcpy( bitmapA.data(), data(), size_t( size() ) );
        return bitmapA;
    }
    if( size() == 0 ) return bitmapA;
    for( int32 yL = 0; yL < heightE; ++yL )
    {
        const uint8* srcL = row( yL );
        uint8* dstL = bitmapA.row( yL );
        for( int32 xL = 0; xL < widthE; ++xL )
        {
            const uint32 gL = srcL[ xL ];
            switch( bitmapA.pixelType() )
            {
                // Any grey other than 0 sets the bit, so the way back is not exact: a pixel of 1
                // exported to a mask and imported again is 255.
                case egr_BIT_MASK: egr_storeBit( dstL, xL, gL != 0 ); break;
                case egr_BYTE_GRAY: dstL[ xL ] = uint8( gL ); break;
                case egr_SHORT_555_RGB:
                {
                    const uint32 hL = gL & 0xF8;
                    // Multiplying by 132 = 128 + 4 puts the top five bits into the red and green
                    // fields at once, and the shift by 3 fills blue. For 255, hL is 0xF8, the
                    // product is 0x7FE0, and with 0x1F the result is 0x7FFF.
                    egr_store16( dstL, xL, uint16( hL * 132 | hL >> 3 ) );
                    break;
                }
                // Green keeps six bits, red and blue five. For 255 the three terms are 0x7E0,
                // 0xF800 and 0x1F, together 0xFFFF.
                case egr_SHORT_565_RGB: egr_store16( dstL, xL, uint16( ( gL & 0xFC ) * 8 | ( gL & 0xF8 ) << 8 | gL >> 3 ) ); break;
                // The multiplication repeats the grey in the three low bytes and leaves the top
                // byte 0: 0x80 becomes 0x808080.
                case egr_LONG_RGB: egr_store32( dstL, xL, gL * 0x010101u ); break;
                // The ARGB pixel gets the same three bytes with alpha 255, so it is fully opaque.
                default: egr_store32( dstL, xL, 0xFF000000u | gL << 16 | gL << 8 | gL ); break;
            }
        }
    }
    return bitmapA;
}

eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA )
{
    const char* signatureL =
        "eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float minA, float maxA )";
    const int32 imageTypeL = imageA.imageType();
    if( imageTypeL != eim_COMPLEX_IMAGE && imageTypeL != eim_ABS_PHASE_IMAGE )
        throw ert_Error( "%s: only complex valued images allowed", signatureL );
    if( typeA != ebs_CMPL_REAL && typeA != ebs_CMPL_IMAG && typeA != ebs_CMPL_ABS )
        throw ert_Error( "%s: wrong conversion type", signatureL );
    // The scale 255 / (max - min) would be infinite.
    if( maxA == minA ) throw ert_Error( "%s: empty value range (maxA == minA == %g)", signatureL, double( minA ) );
    // Only equal limits are refused. With minA 0 and maxA 2 the scale is 127.5, so the value 1
    // lands on 127.5 before truncation. Limits in falling order give a negative scale and invert
    // the picture: with minA 255 and maxA 0 the value 0 becomes 255.
    const float scaleL = 255.0f / ( maxA - minA );
    size( imageA.width(), imageA.height() );
    // Both branches below share this mapping. minA and maxA only set the scale; values outside
    // them are not clamped here.
    auto pixelL = [ & ]( float vA ) { return uint8( eim_unsignedTruncation( scaleL * ( vA - minA ) ) ); };
    if( imageTypeL == eim_COMPLEX_IMAGE )
    {
        convertPixels< ebs_Complex >( imageA, data(), [ & ]( const ebs_Complex& cA ) {
            // The conversion type was checked above, so whatever is neither real nor imaginary
            // part is the magnitude.
            return pixelL( typeA == ebs_CMPL_REAL ? cA.reE : ( typeA == ebs_CMPL_IMAG ? cA.imE : cA.abs() ) );
        } );
    }
    else
    {
        convertPixels< ebs_AbsPhase >( imageA, data(), [ & ]( const ebs_AbsPhase& pA ) {
            // The pixel is stored in polar form, so the parts are computed as amplitude times
            // cosine or sine, while the magnitude is the stored amplitude itself.
            if( typeA == ebs_CMPL_REAL ) return pixelL( pA.amplitudeE * pA.phaseE.cos() );
            if( typeA == ebs_CMPL_IMAG ) return pixelL( pA.amplitudeE * pA.phaseE.sin() );
            return pixelL( pA.amplitudeE );
        } );
    }
    return *this;
}

eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, float minA, float maxA )
{
    const char* signatureL = "eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, float minA, float maxA )";
    if( imageA.imageType() != eim_SHORT_IMAGE ) throw ert_Error( "%s: only short images allowed", signatureL );
    if( maxA == minA ) throw ert_Error( "%s: empty value range (maxA == minA == %g)", signatureL, double( minA ) );
    const float scaleL = 255.0f / ( maxA - minA );
    size( imageA.width(), imageA.height() );
    // An int16 is exact as a float, so the subtraction cannot overflow or round off the pixel
    // beforehand. With minA -100 and maxA 155 the scale is 1, so -100 becomes 0 and 155 becomes
    // 255.
    convertPixels< int16 >( imageA, data(), [ & ]( int16 vA ) { return uint8( eim_unsignedTruncation( scaleL * ( float( vA ) - minA ) ) ); } );
    return *this;
}

// ================================================================ arithmetic

namespace
{

// Pixel by pixel p = op( p, q ) with q the argument's pixel: a byte or the
// int32 as an unsigned word (only its low 8 bits matter), or the float.
template< class Op >
void combine( uint8* pixelsA, const eim_Image& imageA, const char* signatureA, const char* unknownA, Op opA )
{
    // The count comes from the argument, so pixelsA must hold at least as many pixels; the
    // operators ensure this with checkSameSize before they call. The argument may be this very
    // image, because each pixel is read before it is written.
    const int32 nL = imageA.size();
    switch( imageA.imageType() )
    {
        case eim_BYTE_IMAGE:
        {
            const uint8* qL = eim_pixelsOf< uint8 >( imageA ).data();
            for( int32 iL = 0; iL < nL; ++iL ) pixelsA[ iL ] = opA( pixelsA[ iL ], uint32( qL[ iL ] ) );
            return;
        }
        case eim_INT_IMAGE:
        {
            const int32* qL = eim_pixelsOf< int32 >( imageA ).data();
            // As an unsigned word a negative value still gives the right low byte, without signed
            // overflow: 5 plus -1 is 5 + 0xFFFFFFFF, which keeps 4.
            for( int32 iL = 0; iL < nL; ++iL ) pixelsA[ iL ] = opA( pixelsA[ iL ], uint32( qL[ iL ] ) );
            return;
        }
        case eim_FLOAT_IMAGE:
        {
            const float* qL = eim_pixelsOf< float >( imageA ).data();
            // The float argument selects the other overload of opA, which decides itself whether
            // to truncate before or after the operation.
            for( int32 iL = 0; iL < nL; ++iL ) pixelsA[ iL ] = opA( pixelsA[ iL ], qL[ iL ] );
            return;
        }
        default: break;
    }
    throw ert_Error( "%s: %s", signatureA, unknownA );
}

void checkSameSize( const eim_Image& aA, const eim_Image& bA, const char* signatureA )
{
    // Width and height are compared separately, since a 2 x 8 and a 4 x 4 image have the same
    // number of pixels.
    if( aA.width() != bA.width() || aA.height() != bA.height() ) throw ert_RangeError( "%s: sizes do not fit", signatureA );
}

} // namespace

eim_Image& eim_ByteImage::operator+=( const eim_Image& imageA )
{
    const char* signatureL = "eim_Image& eim_ByteImage::operator+=( const eim_Image& imageA )";
    checkSameSize( *this, imageA, signatureL );
    struct
    {
        // The sum wraps and does not saturate: 200 + 100 = 300 is stored as 44.
        uint8 operator()( uint8 pA, uint32 qA ) const { return uint8( pA + qA ); }
        uint8 operator()( uint8 pA, float qA ) const { return uint8( pA + eim_unsignedTruncation( qA ) ); }
    } addL;
    combine( data(), imageA, signatureL, "attempt to add an unknown type", addL );
    return *this;
}

eim_Image& eim_ByteImage::operator-=( const eim_Image& imageA )
{
    const char* signatureL = "eim_Image& eim_ByteImage::operator-=( const eim_Image& imageA )";
    checkSameSize( *this, imageA, signatureL );
    struct
    {
        // A difference below zero wraps as well: 10 - 20 is stored as 246.
        uint8 operator()( uint8 pA, uint32 qA ) const { return uint8( pA - qA ); }
        uint8 operator()( uint8 pA, float qA ) const { return uint8( pA - eim_unsignedTruncation( qA ) ); }
    } subtractL;
    combine( data(), imageA, signatureL, "attempt to subtract an unknown type", subtractL );
    return *this;
}

eim_Image& eim_ByteImage::operator*=( const eim_Image& imageA )
{
    const char* signatureL = "eim_Image& eim_ByteImage::operator*=( const eim_Image& imageA )";
    checkSameSize( *this, imageA, signatureL );
    struct
    {
        uint8 operator()( uint8 pA, uint32 qA ) const { return uint8( pA * qA ); }
        // The product is formed in float and truncated afterwards, so fractional factors work: 101
        // times 0.5 is 50.5 and gives 50. Truncating the factor first would turn 0.5 into 0.
        uint8 operator()( uint8 pA, float qA ) const { return uint8( eim_unsignedTruncation( float( pA ) * qA ) ); }
    } multiplyL;
    combine( data(), imageA, signatureL, "attempt to multiply with an unknown type", multiplyL );
    return *this;
}

// ================================================================ mirrors

void eim_ByteImage::mirrorX()
{
    if( size() == 0 ) return;
    for( int32 yL = 0; yL < heightE; ++yL ) std::reverse( row( yL ), row( yL ) + widthE );
}

void eim_ByteImage::mirrorY()
{
    if( size() == 0 ) return;
    // Only the upper half is visited, as each step exchanges two rows; going on would swap them
    // back. With 5 rows, 0 and 4, then 1 and 3 change places, and row 2 stays.
    for( int32 yL = 0; yL < heightE / 2; ++yL ) std::swap_ranges( row( yL ), row( yL ) + widthE, row( heightE - 1 - yL ) );
}

// ================================================================ section copy

void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )
{
    const char* signatureL = "void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )";
    // The sizing below would discard the pixels still to be read. The positioned copy further down
    // accepts the image itself, because it keeps its size and works from a duplicate.
    if( &imageA == this ) throw ert_Error( "%s: destination and source is the same image", signatureL );
    // The extents are formed in 64 bits, so corners far apart cannot overflow before the check.
    // Once it has passed, the int32 subtractions in the next statement are in range.
    eim_checkSize( int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE, int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE,
                   signatureL );
    size( sectionA.vecMaxE.xE - sectionA.vecMinE.xE, sectionA.vecMaxE.yE - sectionA.vecMinE.yE );
    // Nothing is copied from an empty source: the section is black then.
    if( imageA.width() == 0 || imageA.height() == 0 ) fill( 0 );
    copy( 0, 0, imageA, sectionA );
}

void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA )
{
    copy( xA, yA, imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ) );
}

void eim_ByteImage::copy( const ets_Int2DVec& posA, const eim_Image& imageA )
{
    copy( posA.xE, posA.yE, imageA );
}

void eim_ByteImage::copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA )
{
    copy( posA.xE, posA.yE, imageA, sectionA );
}

void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA )
{
    if( &imageA == this )
    {
        // Source and destination areas may overlap within one image, so the pixels are read from a
        // duplicate. The nested call sees a different source address and does not come back here.
        const eim_ByteImage copyL( *this );
        copy( xA, yA, copyL, sectionA );
        return;
    }
    // The destination rectangle, clipped to this image; the source rectangle
    // is the same moved by the offset back.
    const int64 offsetXL = int64( xA ) - sectionA.vecMinE.xE;
    const int64 offsetYL = int64( yA ) - sectionA.vecMinE.yE;
    // Example along x for an image 100 wide: xA = -3 and a section from 10 to 20 give the offset
    // -13, x0L = 0 and x1L = min( 20 - 13, 100 ) = 7. Seven columns are written, read from source
    // column 0 + 13 = 13 onwards.
    const int64 x0L = std::max< int64 >( xA, 0 );
    const int64 y0L = std::max< int64 >( yA, 0 );
    const int64 x1L = std::min< int64 >( sectionA.vecMaxE.xE + offsetXL, widthE );
    const int64 y1L = std::min< int64 >( sectionA.vecMaxE.yE + offsetYL, heightE );
    // This test comes before the class check, so a section that misses the image, or is empty,
    // returns quietly whatever the source's class.
    if( x1L <= x0L || y1L <= y0L ) return;
    const bool byteL = imageA.isA( eim_ByteImage::staticClassId() );
    if( !byteL && !imageA.isA( ebs_classRow( eim_ID_FLOAT_IMAGE ) ) )
        throw ert_NotImplementedError( "void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
                                       "ets_IntRect& sectionA ): cannot copy from '%s'",
                                       imageA.classId().name() );
    const int32 srcWidthL = imageA.width(), srcHeightL = imageA.height();
    // Edge replication needs an edge.
    if( srcWidthL == 0 || srcHeightL == 0 ) return;
    uint8* dstL = data() + y0L * widthE + x0L;
    const int32 wL = int32( x1L - x0L ), hL = int32( y1L - y0L );
    if( byteL )
        eim_copyReplicated( eim_pixelsOf< uint8 >( imageA ).data(), srcWidthL, srcHeightL, x0L - offsetXL, y0L - offsetYL,
                            wL, hL, dstL, widthE );
    else
        eim_copyReplicated( eim_pixelsOf< float >( imageA ).data(), srcWidthL, srcHeightL, x0L - offsetXL, y0L - offsetYL,
                            wL, hL, dstL, widthE );
}

// ================================================================ rescale

eim_ByteImage::View eim_ByteImage::sourceView( const eim_Image& imageA, const ets_IntRect& sectionA,
                                               int32 sectionWidthA, int32 sectionHeightA )
{
    const ets_Int2DVec& minL = sectionA.vecMinE;
    const ets_Int2DVec& maxL = sectionA.vecMaxE;
    // Reading in place needs byte pixels, a section wholly inside the source, and a source other
    // than this image, because rescale resizes this image while the view is still in use. All else
    // is copied into the work image, which also converts floats and repeats edges.
    if( &imageA != this && imageA.imageType() == eim_BYTE_IMAGE && minL.xE >= 0 && minL.yE >= 0 &&
        maxL.xE <= imageA.width() && maxL.yE <= imageA.height() )
    {
        const uint8* pixelsL = eim_pixelsOf< uint8 >( imageA ).data();
        // The stride is the width of the whole source, not of the section, so stepping down one
        // row stays in the same column.
        return View{ pixelsL + int64( minL.yE ) * imageA.width() + minL.xE, imageA.width(), sectionWidthA,
                     sectionHeightA };
    }
    eim_ByteImage& workL = workImage();
    workL.copy( imageA, sectionA );
    return View{ workL.data(), sectionWidthA, sectionWidthA, sectionHeightA };
}

ets_IntRect eim_ByteImage::rescale( const eim_Image& imageA, int32 widthA, int32 heightA )
{
    return rescale( imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ), widthA, heightA );
}

ets_IntRect eim_ByteImage::rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA )
{
    const char* signatureL =
        "ets_IntRect eim_ByteImage::rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 "
        "heightA )";
    // A negative target would never end the halving.
    eim_checkSize( widthA, heightA, signatureL );
    const int64 sectionWidthL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
    const int64 sectionHeightL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
    if( sectionWidthL == 0 || sectionHeightL == 0 )
    {
        // An empty section has no pixels to scale, so the target is delivered black and the
        // section is returned as given.
        size( widthA, heightA );
        fill( 0 );
        return sectionA;
    }
    // This return also protects the halving loops: with a target of 0 their condition, wL >= 0,
    // would hold for ever.
    if( widthA == 0 || heightA == 0 )
    {
        size( 0, 0 );
        return sectionA;
    }
    eim_checkSize( sectionWidthL, sectionHeightL, signatureL );
    // The view has to be taken before this image is sized, since imageA may be this image; its
    // pixels are then in the work image.
    View viewL = sourceView( imageA, sectionA, int32( sectionWidthL ), int32( sectionHeightL ) );

    // The halvings: all of the width first, then the height. An odd last
    // column (row) is dropped and counted in source pixels.
    int32 widthHalvingsL = 0, heightHalvingsL = 0;
    // A column lost after n halvings stands for 2 to the power n source columns. From width 14 to
    // target 3: 14 halves to 7 with nothing lost, then 7 halves to 3 and loses one column worth 2,
    // so the covered width is 12 = 3 * 4.
    int64 droppedXL = 0, droppedYL = 0;
    int32 wL = viewL.width, hL = viewL.height;
    if( widthA < wL )
        for( ; wL >= 2 * int64( widthA ); wL >>= 1, ++widthHalvingsL )
            if( wL & 1 ) droppedXL += int64( 1 ) << widthHalvingsL;
    if( heightA < hL )
        for( ; hL >= 2 * int64( heightA ); hL >>= 1, ++heightHalvingsL )
            if( hL & 1 ) droppedYL += int64( 1 ) << heightHalvingsL;
    ets_IntRect resultL( sectionA );
    // Only the maximum corner moves, because columns and rows are dropped at the right and bottom
    // ends.
    resultL.vecMaxE.xE = int32( resultL.vecMaxE.xE - droppedXL );
    resultL.vecMaxE.yE = int32( resultL.vecMaxE.yE - droppedYL );

    const bool finalSizeL = wL == widthA && hL == heightA;
    // When both directions are halved, the last width halving and the first height halving run as
    // one pass. Two width and three height halvings thus take four passes: width, both, height,
    // height.
    int32 passesL = widthHalvingsL + heightHalvingsL - ( widthHalvingsL > 0 && heightHalvingsL > 0 ? 1 : 0 );
    if( passesL == 0 && finalSizeL )
    {
        size( widthA, heightA );
        // The source may have a larger stride than this image, hence the copy row by row.
        for( int32 yL = 0; yL < hL; ++yL ) std::memcpy( row( yL ), viewL.pixels + int64( yL ) * viewL.stride, size_t( wL ) );
        return resultL;
    }
    // The intermediate images alternate between the work image and the
    // scratch bytes; the last pass writes straight into this image when no
    // resampling follows.
    eim_ByteImage& workL = workImage();
    // If the section was copied into the work image, the first pass has to write elsewhere, or it
    // would overwrite its own input.
    bool inWorkL = viewL.pixels == workL.data();
    int32 doneXL = 0, doneYL = 0;
    while( passesL > 0 )
    {
        // True once at most: the pass raises doneXL to widthHalvingsL, so later passes halve only
        // the height. Without width halvings the comparison is with -1 and never holds.
        const bool fusedL = doneXL == widthHalvingsL - 1 && heightHalvingsL > 0;
        const bool widthL = doneXL < widthHalvingsL && !fusedL;
        // The shift drops an odd last column or row, just as the counting loops above assumed.
        const int32 outWL = widthL || fusedL ? viewL.width >> 1 : viewL.width;
        const int32 outHL = widthL ? viewL.height : viewL.height >> 1;
        uint8* outL;
        if( passesL == 1 && finalSizeL )
        {
            // Sizing this image cannot harm the input, as the view points into the source, the
            // work image or the scratch bytes, never into this image.
            size( outWL, outHL );
            outL = data();
        }
        else if( inWorkL )
        {
            scratchE.bytesE.size( eim_checkSize( outWL, outHL, signatureL ) );
            outL = scratchE.bytesE.data();
        }
        else
        {
            // Here the input is either the source itself or the scratch bytes, so the work image
            // is free to be overwritten.
            workL.size( outWL, outHL );
            outL = workL.data();
        }
        if( fusedL )
            eim_halveBoth( viewL.pixels, viewL.stride, outWL, outHL, outL, outWL );
        else if( widthL )
            eim_halveWidth( viewL.pixels, viewL.stride, outWL, outHL, outL, outWL );
        else
            eim_halveHeight( viewL.pixels, viewL.stride, outWL, outHL, outL, outWL );
        if( fusedL || widthL ) ++doneXL;
        if( fusedL || !widthL ) ++doneYL;
        // The output becomes the next input. Its rows are packed, so the stride is now its width.
        viewL = View{ outL, outWL, outWL, outHL };
        inWorkL = outL == workL.data();
        --passesL;
    }
    if( finalSizeL ) return resultL;
    size( widthA, heightA );
    // By now each side is less than twice its target, so what remains is a mild reduction, an
    // enlargement, or no change in one direction.
    eim_bilinear( viewL.pixels, viewL.stride, viewL.width, viewL.height, data(), widthA, heightA, scratchE );
    return resultL;
}

// ================================================================ rotation

void eim_ByteImage::rotate( const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA )
{
    rotate( imageA, angleA, centerA.xE, centerA.yE );
}

void eim_ByteImage::rotate( const eim_Image& imageA, float angleA, int32 xA, int32 yA )
{
    // The class is required, not just the pixel type, because the width and height members are
    // read directly below.
    const eim_ByteImage* srcL = ebs_cast< eim_ByteImage >( &imageA );
    if( srcL == nullptr ) throw ert_Error( "rotate: only eim_ByteImage allowed as first argument" );
    const int32 wL = srcL->widthE, hL = srcL->heightE;
    if( wL == 0 || hL == 0 )
    {
        size( wL, hL );
        return;
    }
    // The centre is moved to the nearest pixel of the source: in a width of 100, 150 becomes 99
    // and -5 becomes 0. The empty source must have returned before, as wL - 1 would be -1.
    xA = xA < 0 ? 0 : ( xA >= wL ? wL - 1 : xA );
    yA = yA < 0 ? 0 : ( yA >= hL ? hL - 1 : yA );
    if( srcL == this )
    {
        eim_ByteImage& workL = workImage();
        // A rotated pixel can come from anywhere in the source, so rotating in place would read
        // pixels already replaced; the work image keeps the original.
        workL = *this;
        srcL = &workL;
    }
    size( wL, hL );
    float cL = std::cos( angleA );
    float sL = std::sin( angleA );
    // In float the cosine of a quarter turn is a tiny number instead of 0. The correction has to
    // come before eim_rotate, so that such turns move whole pixels.
    eim_snapQuarterTurn( angleA, cL, sL );
    eim_rotate( srcL->data(), wL, hL, cL, sL, xA, yA, data() );
}

// ================================================================ painting

void eim_ByteImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    if( widthE == 0 || heightE == 0 ) return;
    egr_Bitmap bitmapL;
    // The bitmap only lends the pixels to the painting target.
    bitmapL.wrap( const_cast< uint8* >( data() ), egr_BYTE_GRAY, widthE, heightE, 0 );
    graphicsA.drawBitmap( xA, yA, widthE, heightE, bitmapL, 0, 0, widthE, heightE );
}

void eim_ByteImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    if( widthE == 0 || heightE == 0 ) return;
    eim_ByteImage scaledL;
    // The scaled copy is a separate image, so this one stays const and is read in place. A target
    // width or height of 0 leaves the copy empty, and painting it then draws nothing.
    scaledL.rescale( *this, widthA, heightA );
    scaledL.paint( graphicsA, xA, yA );
}

// ================================================================ eim_ByteImagePtr

eim_ByteImagePtr::eim_ByteImagePtr()
{
    // The pointer never starts out null this way, so it can be used at once; the constructor
    // taking an image holds whatever it is given.
    ert_holdNew< eim_ByteImage >( *this );
}
