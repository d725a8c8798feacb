/*
 * Supplies what the image classes share: size checks, fallbacks for operations a class leaves out,
 * and a counted pointer that makes images from a class id, a type number or a stream. Both size
 * checks rest on one test, whose refusal becomes a range error or the stream's parse error.
 * Assignment and comparison through the general object type first establish that the other object
 * is an image, then continue in virtual functions that image classes override. Creation by type
 * number goes through creation by class id, except for stereo pairs. That path and loading both
 * end in the pointer assignment, which checks the object's class before it replaces the old image.
 */
#include "Image/Image.h"

#include <climits>
#include <cstdio>

#include "Basic/InStream.h"
#include "Basic/ObjectPtr.h"
#include "Image/StereoImage.h"

// ================================================================ sizes

namespace
{

// Null when the size is acceptable, else the reason in messageA.
bool sizeRefused( int64 widthA, int64 heightA, char* messageA, size_t messageSizeA )
{
    if( widthA < 0 || heightA < 0 )
    {
        std::snprintf( messageA, messageSizeA, "negative image size %lli x %lli", widthA, heightA );
        return true;
    }
    // Dividing avoids a product that could overflow, and widthA > 0 guards the division. For width
    // 65536 the limit is 2147483647 / 65536 = 32767, so a height of 32768 is refused. A zero width
    // passes with any height up to INT32_MAX and means 0 pixels.
    if( widthA > INT32_MAX || heightA > INT32_MAX || ( widthA > 0 && heightA > INT32_MAX / widthA ) )
    {
        std::snprintf( messageA, messageSizeA, "image of %lli x %lli pixels has more than %i pixels", widthA, heightA,
                       INT32_MAX );
        return true;
    }
    return false;
}

} // namespace

int32 eim_checkSize( int64 widthA, int64 heightA, const char* signatureA )
{
    char messageL[ 160 ];
    // The reason is formatted first and then passed as an argument for %s, so it is never read as
    // a format string itself.
    if( sizeRefused( widthA, heightA, messageL, sizeof( messageL ) ) )
        throw ert_RangeError( "%s:\n%s", signatureA, messageL );
    // The check above has bounded the product, so the narrowing loses nothing.
    return int32( widthA * heightA );
}

int32 eim_checkSize( esm_InStream& inA, int64 widthA, int64 heightA, int64 storedBitsPerPixelA,
                     const char* signatureA )
{
    char messageL[ 160 ];
    // The lines below rely on parseError raising and not returning: they take the size as
    // accepted.
    if( sizeRefused( widthA, heightA, messageL, sizeof( messageL ) ) ) inA.parseError( "%s:\n%s", signatureA, messageL );
    // At most 2^31 pixels: the bit count fits in 64 bits for any pixel type.
    const int64 pixelsL = widthA * heightA;
    // Rounds up to whole bytes: 3 x 3 pixels of 1 bit need ( 9 + 7 ) / 8 = 2 bytes.
    const int64 bytesL = ( pixelsL * storedBitsPerPixelA + 7 ) / 8;
    const int64 leftL = inA.bytesLeft();
    // A negative count means that the stream cannot tell its length; the comparison is then
    // skipped and missing data shows only while reading. Otherwise an oversized header is refused
    // before the caller allocates pixels for it.
    if( leftL >= 0 && bytesL > leftL )
        inA.parseError( "%s:\nimage of %lli x %lli pixels needs at least %lli bytes, more than the %lli bytes left in the "
                        "stream",
                        signatureA, widthA, heightA, bytesL, leftL );
    return int32( pixelsL );
}

int32 eim_readTextPixel( esm_InStream& inA, int32 xA, int32 yA, const char* signatureA )
{
    // Blanks and comments go first, so that the position noted next moves only if a number is
    // really read. Noted earlier, the skipped blanks alone would look like progress and a missing
    // pixel would pass as 0.
    inA.skipSpaceAndComments();
    const int64 atL = inA.tellg();
    int32 valueL = 0;
    inA.read( valueL );
    // The position decides, not the value, because 0 is also a valid pixel.
    if( inA.tellg() == atL ) inA.parseError( "%s:\npixel ( %i, %i ) is missing or unreadable", signatureA, xA, yA );
    return valueL;
}

// ================================================================ eim_Image

ebs_Object& eim_Image::operator=( const ebs_Object& objectA )
{
    const eim_Image* imageL = ebs_cast< eim_Image >( &objectA );
    if( imageL == nullptr )
        throw ert_Error( "ebs_Object& eim_Image::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                         "'%s&'",
                         objectA.classId().name(), "eim_Image" );
    // The argument is now an eim_Image, so this calls the virtual image assignment and a derived
    // class's override does the copying.
    operator=( *imageL );
    return *this;
}

bool eim_Image::operator==( const ebs_Object& objectA ) const
{
    // Requires the very same class, not just a common base, so an image never equals one of a
    // derived class. sameElements then gets an image of its own class.
    if( classId() != objectA.classId() ) return false;
    const eim_Image* imageL = ebs_cast< eim_Image >( &objectA );
    return imageL != nullptr && sameElements( *imageL );
}

eim_Image& eim_Image::operator=( const eim_Image& )
{
    // A class that does not override this ignores assignments silently; unlike the arithmetic
    // defaults, nothing is raised.
    return *this;
}

bool eim_Image::sameElements( const eim_Image& imageA ) const
{
    // Looks at neither sizes nor pixels: a class that keeps this default has all its images of one
    // type compare equal, so classes with pixels need an override.
    return imageType() == imageA.imageType();
}

eim_Image& eim_Image::operator+=( const eim_Image& )
{
    // The message names the class of the actual object, which shows which image class lacks the
    // operation.
    throw ert_NotImplementedError( "operator+=( const eim_Image& ) not implemented for '%s'", className() );
}

eim_Image& eim_Image::operator-=( const eim_Image& )
{
    throw ert_NotImplementedError( "operator-=( const eim_Image& ) not implemented for '%s'", className() );
}

eim_Image& eim_Image::operator*=( const eim_Image& )
{
    throw ert_NotImplementedError( "operator*=( const eim_Image& ) not implemented for '%s'", className() );
}

int32 eim_Image::containerType() const
{
    return 0;
}

void eim_Image::paint( const egr_Graphics&, int32, int32 ) const
{
    throw ert_NotImplementedError( "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented for "
                                   "'%s'",
                                   className() );
}

void eim_Image::paint( const egr_Graphics& graphicsA, const ets_Int2DVec& posA ) const
{
    // Forwards to the virtual coordinate form, so a class that overrides only that one also serves
    // this call. An override named paint hides the other overloads in its class unless a using
    // declaration brings them back.
    paint( graphicsA, posA.xE, posA.yE );
}

void eim_Image::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_NotImplementedError( "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
                                   "implemented for '%s'",
                                   className() );
}

void eim_Image::paint( const egr_Graphics& graphicsA, const ets_IntRect& rectA ) const
{
    // The maximum corner is exclusive: corners ( 10, 20 ) and ( 50, 80 ) give a width of 40 and a
    // height of 60.
    paint( graphicsA, rectA.vecMinE.xE, rectA.vecMinE.yE, rectA.vecMaxE.xE - rectA.vecMinE.xE,
           rectA.vecMaxE.yE - rectA.vecMinE.yE );
}

egr_Bitmap& eim_Image::convertTo( egr_Bitmap& ) const
{
    throw ert_NotImplementedError( "egr_Bitmap& eim_Image::convertTo( egr_Bitmap& bitmapA ) const: not implemented for "
                                   "'%s'",
                                   className() );
}

ets_IntRect eim_Image::rescale( const eim_Image&, int32, int32 )
{
    // Both rescale defaults raise ert_Error where the neighbouring defaults raise
    // ert_NotImplementedError; code that tells the two types apart must expect this.
    throw ert_Error( "rescale( const eim_Image&, int32, int32 ) not implementd for '%s'", className() );
}

ets_IntRect eim_Image::rescale( const eim_Image&, const ets_IntRect&, int32, int32 )
{
    throw ert_Error( "rescale( const eim_Image&, const ets_IntRect&, int32, int32 ) not implementd for '%s'", className() );
}

void eim_Image::copy( const eim_Image&, const ets_IntRect& )
{
    throw ert_NotImplementedError( "copy( const eim_Image&, const ets_IntRect& ) not implemented for '%s'", className() );
}

void eim_Image::copy( int32, int32, const eim_Image& )
{
    throw ert_NotImplementedError( "copy( int32, int32, const eim_Image& ) not implemented for '%s'", className() );
}

void eim_Image::copy( const ets_Int2DVec&, const eim_Image& )
{
    // Unlike the vector form of paint, this does not forward to the coordinate form: a class that
    // offers copying to a position has to override both. The section forms below and the two
    // rotate forms behave the same way.
    throw ert_NotImplementedError( "copy( const ets_Int2DVec&, const eim_Image& ) not implemented for '%s'", className() );
}

void eim_Image::copy( int32, int32, const eim_Image&, const ets_IntRect& )
{
    throw ert_NotImplementedError( "copy( int32, int32, const eim_Image&, const ets_IntRect& ) not implemented for '%s'",
                                   className() );
}

void eim_Image::copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& )
{
    throw ert_NotImplementedError( "copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& ) not implemented "
                                   "for '%s'",
                                   className() );
}

void eim_Image::rotate( const eim_Image&, float, int32, int32 )
{
    throw ert_NotImplementedError( "rotate( const eim_Image&, float, int32, int32 ) not implemented for '%s'", className() );
}

void eim_Image::rotate( const eim_Image&, float, const ets_Int2DVec& )
{
    throw ert_NotImplementedError( "rotate( const eim_Image&, float, const ets_Int2DVec& ) not implemented for '%s'",
                                   className() );
}

eim_Image& eim_Image::warp( const eim_Image&, const ets_Float2DAlt&, int32, int32 )
{
    throw ert_NotImplementedError( "eim_Image::warp( const eim_Image&, const ets_Float2Alt&, int32, int32 ) not "
                                   "implemented for %s",
                                   className() );
}

void eim_Image::mirrorX()
{
    throw ert_NotImplementedError( "mirrorX() not implemented for '%s'", className() );
}

void eim_Image::mirrorY()
{
    throw ert_NotImplementedError( "mirrorY() not implemented for '%s'", className() );
}

// ================================================================ eim_ImagePtr

eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectPtr& objectPtrA )
{
    // Null is handled first, as a normal value that empties this pointer; the error message
    // further down can then dereference objectPtrA.
    if( objectPtrA.isNull() )
    {
        release();
        return *this;
    }
    eim_Image* imageL = ebs_cast< eim_Image >( objectPtrA.ptr() );
    // Raised before assign, so a wrong object leaves the pointer with its old image.
    if( imageL == nullptr )
        throw ert_Error( "eim_ImagePtr& eim_ImagePtr::operator=( const ebs_ObjectPtr& objectPtrA ): pointer references "
                         "wrong object '%s'",
                         objectPtrA->classId().name() );
    assign( imageL );
    return *this;
}

eim_ImagePtr& eim_ImagePtr::create( const ebs_ClassId& classIdA )
{
    // Tests the class before anything is constructed, so a foreign class costs no object and
    // changes nothing.
    if( !classIdA.isA( eim_Image::staticClassId() ) )
        throw ert_Error( "eim_ImagePtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not "
                         "derived from eim_Image",
                         classIdA.name() );
    // The local pointer owns the new object until the assignment shares it, so the object is not
    // lost if that raises.
    ebs_ObjectPtr objectL;
    objectL.adopt( classIdA.create() );
    return operator=( objectL );
}

eim_ImagePtr& eim_ImagePtr::create( eim_ImageType typeA )
{
    eim_ClassNumber classL;
    // Switches on the plain number, so values without a case reach the default. The cases that
    // reach the end of the switch have set classL; the others return or throw.
    switch( int32( typeA ) )
    {
        case 1: classL = eim_ID_BYTE_IMAGE; break;
        case 2: classL = eim_ID_FLOAT_IMAGE; break;
        case 3: classL = eim_ID_COMPLEX_IMAGE; break;
        case 4: classL = eim_ID_ABS_PHASE_IMAGE; break;
        case 6: classL = eim_ID_RGB_BYTE_IMAGE; break;
        case 9: classL = eim_ID_SEGM_LC_BYTE_IMAGE; break;
        case 10: classL = eim_ID_INT_IMAGE; break;
        case 11: classL = eim_ID_SHORT_IMAGE; break;
        // Both pyramid types give the same class, and the type itself is not passed on: the new
        // image does not know which of the two was asked for.
        case 256:
        case 257: classL = eim_ID_PYRAMIDAL_IMAGE; break;
        // The stereo pair is constructed with the type itself.
        case 512:
        case 513:
        case 518:
        case 520:
        case 521:
        case 769:
            // These types carry the stereo part 512 plus a further number, as in 513 = 512 + 1 or
            // 769 = 512 + 257. The class alone would lose that number, so the constructor receives
            // the type and this case bypasses creation by class id.
            ert_holdNew< eim_StereoImage >( *this, typeA );
            return *this;
        default:
            throw ert_Error( "eim_ImagePtr& eim_ImagePtr::create( eim_ImageType typeA ): unhandled type '%s'",
                             eim_string( typeA ).cStr() );
    }
    return create( ebs_classRow( classL ) );
}

esm_InStream& eim_ImagePtr::load( esm_InStream& inA )
{
    ebs_ClassId classL;
    // Looks at the class ahead of the data, so an unsupported object is refused before any of it
    // is loaded. The load below reads from the same stream and depends on peek leaving the object
    // there.
    if( !classL.peek( inA ).isA( eim_Image::staticClassId() ) )
        throw ert_Error( "esm_InStream& eim_ImagePtr::load( esm_InStream& inA ): unsupported file format" );
    // Reading goes into a local pointer, so an error halfway through the data leaves this
    // pointer's image in place; only a complete object is assigned.
    ebs_ObjectPtr objectL;
    objectL.load( inA );
    operator=( objectL );
    return inA;
}
