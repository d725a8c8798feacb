/*
 * Treats two images of one kind as a single image by handing each operation to the left half and
 * then to the right. Painting, arithmetic and writing reach the halves through left() and right(),
 * which create a missing half from the stored part type, even on a const pair. The part type is
 * restricted to the kinds listed in isHalfKind(), so creating a half cannot start another pair.
 * Reading works the other way round: the halves come first, and the part type is taken from them
 * once they have passed the checks.
 */
#include "Image/StereoImage.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Image/UVByteImage.h"

namespace
{

constexpr int32 stereoVersion = 100;

// Null means "not a pair". The arithmetic operators then apply the image to both halves, while
// assignment throws.
const eim_StereoImage* pairOf( const eim_Image& imageA )
{
    return imageA.containerType() == eim_STEREO_IMAGE ? dynamic_cast< const eim_StereoImage* >( &imageA ) : nullptr;
}

// Image kinds that a half can have: every plain kind with a class, and the
// pyramids.
bool isHalfKind( int32 typeA )
{
    switch( typeA )
    {
        case eim_BYTE_IMAGE:
        case eim_FLOAT_IMAGE:
        case eim_COMPLEX_IMAGE:
        case eim_ABS_PHASE_IMAGE:
        case eim_RGB_BYTE_IMAGE:
        case eim_UV_BYTE_IMAGE:
        case eim_SEGM_LC_BYTE_IMAGE:
        case eim_INT_IMAGE:
        case eim_SHORT_IMAGE:
        case eim_PYRAMIDAL_IMAGE:
        // A pyramid passes either without a pixel kind or combined with the byte kind; combined
        // with the float kind, for example, it falls through to the default.
        case eim_PYRAMIDAL_IMAGE | eim_BYTE_IMAGE: return true;
        default: return false;
    }
}

} // namespace

eim_ImageType eim_stereoPartType( eim_ImageType typeA, const char* signatureA )
{
    // A type outside the stereo range keeps its value, so a plain kind goes to the check
    // unchanged. With the stereo type at 512, 520 becomes 8, the chroma kind.
    int32 partL = typeA;
    if( typeA == eim_STEREO_IMAGE )
        partL = eim_BYTE_IMAGE;
    else if( typeA > eim_STEREO_IMAGE && typeA < 2 * eim_STEREO_IMAGE )
        partL = typeA - eim_STEREO_IMAGE;
    // The derived kind is tested, not the argument, so a stereo type above an unlisted kind is
    // refused as well. The message names the type as the caller passed it.
    if( !isHalfKind( partL ) )
        throw ert_Error( "%s: unhandled type '%s'", signatureA, eim_string( typeA ).cStr() );
    return eim_ImageType( partL );
}

// ================================================================ construction

eim_StereoImage::eim_StereoImage( eim_ImageType typeA )
    : partTypeE( eim_stereoPartType( typeA, "eim_StereoImage::eim_StereoImage( eim_ImageType typeA )" ) )
{
}

eim_StereoImage::eim_StereoImage( const eim_StereoImage& imageA )
    : ert_RefCounter(), ebs_Class( imageA ), partTypeE( imageA.partTypeE )
{
    // The part type is already set at this point, so the halves that the assignment creates here
    // have the source's kind.
    operator=( static_cast< const eim_Image& >( imageA ) );
}

eim_StereoImage& eim_StereoImage::operator=( const eim_StereoImage& imageA )
{
    // The cast picks the overload for eim_Image; without it this operator would call itself
    // without end.
    operator=( static_cast< const eim_Image& >( imageA ) );
    return *this;
}

eim_Image& eim_StereoImage::half( eim_ImagePtr& ptrA ) const
{
    // The pointer is one of the two mutable members, so the image is made once and later calls
    // return the same one until free() or read() drops it.
    if( ptrA.isNull() )
    {
        // The chroma kind has a class but no image-type creation of its own.
        if( partTypeE == eim_UV_BYTE_IMAGE )
            ptrA.create( eim_UVByteImage::staticClassId() );
        else
            ptrA.create( partTypeE );
    }
    return *ptrA;
}

eim_Image& eim_StereoImage::left() const
{
    return half( leftE );
}

eim_Image& eim_StereoImage::right() const
{
    return half( rightE );
}

void eim_StereoImage::free()
{
    // The next left() or right() makes a new half of the kept part type, so the pair can still be
    // used afterwards.
    leftE.release();
    rightE.release();
}

void eim_StereoImage::size( int32 widthA, int32 heightA )
{
    left().size( widthA, heightA );
    right().size( widthA, heightA );
}

void eim_StereoImage::exactSize( bool exactA )
{
    left().exactSize( exactA );
    right().exactSize( exactA );
}

// ================================================================ assignment and arithmetic

eim_Image& eim_StereoImage::operator=( const eim_Image& imageA )
{
    if( &imageA == this ) return *this;
    const eim_StereoImage* pairL = pairOf( imageA );
    if( pairL == nullptr )
        throw ert_Error( "operator=( const eim_Image& ) cannot copy image of type '%s'into StereoImage",
                         eim_string( imageA.imageType() ).cStr() );
    // Each half is assigned through its own operator=, which decides what happens when the kinds
    // differ; the part type of this pair does not change. Halves missing in the source are created
    // there on the way.
    left() = pairL->left();
    right() = pairL->right();
    return *this;
}

bool eim_StereoImage::sameElements( const eim_Image& imageA ) const
{
    // The image type includes the part type, so pairs of different kinds return false here and
    // only pairs of the same kind reach the exception.
    if( imageA.imageType() != imageType() ) return false;
    throw ert_NotImplementedError( "bool eim_StereoImage::operator==( const eim_StereoImage& /* stereoImageA */ ) const: "
                                   "not impleneted" );
}

eim_Image& eim_StereoImage::operator+=( const eim_Image& imageA )
{
    // Whether sizes and kinds fit is left to the operator of each half. The same pairing is used
    // for -= and *=.
    const eim_StereoImage* pairL = pairOf( imageA );
    left() += pairL != nullptr ? pairL->left() : imageA;
    right() += pairL != nullptr ? pairL->right() : imageA;
    return *this;
}

eim_Image& eim_StereoImage::operator-=( const eim_Image& imageA )
{
    const eim_StereoImage* pairL = pairOf( imageA );
    left() -= pairL != nullptr ? pairL->left() : imageA;
    right() -= pairL != nullptr ? pairL->right() : imageA;
    return *this;
}

eim_Image& eim_StereoImage::operator*=( const eim_Image& imageA )
{
    const eim_StereoImage* pairL = pairOf( imageA );
    left() *= pairL != nullptr ? pairL->left() : imageA;
    right() *= pairL != nullptr ? pairL->right() : imageA;
    return *this;
}

// ================================================================ painting

void eim_StereoImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    left().paint( graphicsA, xA, yA );
    // The sum is formed in 64 bits so that it cannot overflow before the cast. With xA = 10 and a
    // left half 320 wide, the right half starts at 334.
    right().paint( graphicsA, int32( int64( xA ) + left().width() + 4 ), yA );
}

void eim_StereoImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    // Each half gives up 2 pixels for the gap. A width of 200 gives halves of 98, with the right
    // one from 102 to 200; a width of 201 gives the same halves and leaves one column over.
    const int32 halfL = widthA / 2 - 2;
    left().paint( graphicsA, xA, yA, halfL, heightA );
    right().paint( graphicsA, int32( int64( xA ) + halfL + 4 ), yA, halfL, heightA );
}

// ================================================================ stored forms

esm_OutStream& eim_StereoImage::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), stereoVersion );
    outA << left() << right();
    return outA;
}

esm_InStream& eim_StereoImage::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), stereoVersion );
    // The halves are loaded as whole objects and need not match the part type this pair had
    // before.
    leftE.load( inA );
    rightE.load( inA );
    const eim_Image& leftL = *leftE;
    const eim_Image& rightL = *rightE;
    // The pair answers size and type queries from the left half alone, so a right half that
    // differed would be described wrongly.
    if( leftL.imageType() != rightL.imageType() || leftL.width() != rightL.width() || leftL.height() != rightL.height() )
        throw ert_Error( "esm_InStream& eim_StereoImage::read( esm_InStream& inA ): left and right image have different "
                         "settings " );
    // A pair of pairs would make its missing halves pairs again, without end.
    if( !isHalfKind( leftL.imageType() ) )
        inA.parseError( "esm_InStream& eim_StereoImage::read( esm_InStream& inA ):\nhalves of image type %i cannot form "
                        "a pair",
                        int32( leftL.imageType() ) );
    // From here on imageType() matches the loaded halves, and a half created again after free()
    // has their kind.
    partTypeE = leftL.imageType();
    return inA;
}
