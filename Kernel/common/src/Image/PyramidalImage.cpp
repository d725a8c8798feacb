/*
 * Keeps an image together with its successive halvings in one array of counted pointers, level 0
 * being the source and the other levels derived from it. Assignment first settles depth, level
 * class and size, then copies the pixels into level 0; the arithmetic operators change level 0 in
 * place. Both end in create, which recomputes level 1 from level 0, level 2 from level 1 and so
 * on. A slot may be null after the depth changes, so code reaches levels through level(), which
 * fills the slot on demand, or fills it itself as create does.
 */
#include "Image/PyramidalImage.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Version.h"
#include "Image/ByteImage.h"
#include "Image/Halving.h"
#include "Image/SegmLCByteImage.h"

namespace
{

constexpr int32 pyramidVersion = 100;

// sizeA >> levelA for any level (beyond 30 only 0 is divisible anyway).
int32 levelSize( int32 sizeA, int32 levelA )
{
    // A shift by 32 or more is undefined for an int32, so deep levels are cut to 0 instead. For
    // example 640 at level 3 gives 80.
    return levelA > 30 ? 0 : sizeA >> levelA;
}

// Returns null for an image that is not a pyramid. The cast also yields null if another class
// reports the same container type, so callers only need the null test.
const eim_PyramidalImage* pyramidOf( const eim_Image& imageA )
{
    return imageA.containerType() == eim_PYRAMIDAL_IMAGE ? dynamic_cast< const eim_PyramidalImage* >( &imageA )
                                                         : nullptr;
}

} // namespace

// ================================================================ construction

eim_PyramidalImage::eim_PyramidalImage() : levelClassE( &eim_ByteImage::staticClassId() )
{
    levelsE.exactSize( true );
    levelsE.size( 1 );
    // From here on the depth is at least 1, which level0() and the size queries built on it rely
    // on.
    ert_holdNew< eim_ByteImage >( levelsE[ 0 ] );
}

// The default constructor runs first, because the assignment reads the depth, the level class and
// the size of level 0.
eim_PyramidalImage::eim_PyramidalImage( const eim_PyramidalImage& imageA ) : eim_PyramidalImage()
{
    operator=( static_cast< const eim_Image& >( imageA ) );
}

eim_PyramidalImage& eim_PyramidalImage::operator=( const eim_PyramidalImage& imageA )
{
    // The cast selects the general overload. Without it this operator would call itself without
    // end.
    operator=( static_cast< const eim_Image& >( imageA ) );
    return *this;
}

void eim_PyramidalImage::free()
{
    levelsE.size( 1 );
    // The level class survives, so a pyramid that held colour levels gets an empty colour image
    // here, not a grey one.
    levelsE[ 0 ].create( *levelClassE );
}

// Does no range check; callers pass 0 to depth - 1. A null slot is filled even in a const pyramid.
// A higher level asks level 0 for its class, which may create level 0 on the way, so the recursion
// is one step deep.
eim_Image& eim_PyramidalImage::level( int32 indexA ) const
{
    eim_ImagePtr& ptrL = levelsE[ indexA ];
    if( ptrL.isNull() ) ptrL.create( indexA == 0 ? *levelClassE : level( 0 ).classId() );
    return *ptrL;
}

eim_Image& eim_PyramidalImage::level0() const
{
    return level( 0 );
}

void eim_PyramidalImage::replaceLevels( const ebs_ClassId& classA )
{
    ert_TmplArr< eim_ImagePtr > levelsL;
    levelsL.size( levelsE.size() );
    for( eim_ImagePtr& ptrL : levelsL ) ptrL.create( classA );
    // The flag is saved before the move and set again after it, so exactSize() answers as before
    // whatever the move does to it.
    const bool exactL = levelsE.exactSize();
    levelsE = std::move( levelsL );
    levelsE.exactSize( exactL );
    // Set last: if making one of the new images raises, the old levels and the old class still
    // belong together.
    levelClassE = &classA;
}

// ================================================================ levels

void eim_PyramidalImage::depth( int32 depthA )
{
    if( depthA == depth() ) return;
    if( depthA <= 0 )
        throw ert_RangeError( "void eim_PyramidalImage::depth( int32 depthA ): depthA = %i must be higher than 0", depthA );
    // The flag stays cleared, so a change of depth also changes what exactSize() reports.
    levelsE.exactSize( false );
    levelsE.size( depthA );
}

const eim_Image& eim_PyramidalImage::image( int32 indexA ) const
{
    if( indexA < 0 || indexA >= depth() )
        throw ert_RangeError( "const eim_Image& eim_PyramidalImage::image( int32 indexA ) const: indexA = %i is out of "
                              "range [ 0, %i ]",
                              indexA, depth() - 1 );
    return level( indexA );
}

void eim_PyramidalImage::size( int32 widthA, int32 heightA )
{
    const int32 stepsL = depth() - 1;
    // The mask holds the low depth - 1 bits, which must be zero for every halving to be even.
    // Depth 4 gives mask 7: 640 passes, 644 leaves 4 and raises. From 63 steps on the mask is all
    // ones, so only 0 passes, and no shift reaches 64.
    const uint64 maskL = stepsL >= 63 ? ~uint64( 0 ) : ( uint64( 1 ) << stepsL ) - 1;
    if( ( uint64( int64( widthA ) ) & maskL ) != 0 || ( uint64( int64( heightA ) ) & maskL ) != 0 )
        throw ert_RangeError( "void eim_PyramidalImage::size( int32 widthA, int32 heightA ): cannot allocate pyramid of "
                              "depth %i from width = %i and height = %i",
                              depth(), widthA, heightA );
    // Reached only after the check, so a rejected size leaves every level as it was.
    for( int32 iL = 0; iL < depth(); ++iL ) level( iL ).size( levelSize( widthA, iL ), levelSize( heightA, iL ) );
}

void eim_PyramidalImage::create()
{
    const int32 depthL = depth();
    // A pyramid of depth 1 returns before the class test below, so it can hold an image class that
    // has no halving here.
    if( depthL <= 1 ) return;
    const eim_Image& baseL = level0();
    const ebs_ClassId& classL = baseL.classId();
    enum class Kind
    {
        grey,
        colour,
        frame
    } kindL;
    if( baseL.isA( eim_ByteImage::staticClassId() ) )
        kindL = Kind::grey;
    else if( baseL.isA( ebs_classRow( eim_ID_RGB_BYTE_IMAGE ) ) )
        kindL = Kind::colour;
    else if( baseL.isA( eim_SegmLCByteImage::staticClassId() ) )
        kindL = Kind::frame;
    else
        throw ert_Error( "void eim_PyramidalImage::create() : instance of baseImageL '%s' is not handled", classL.name() );
    const int32 widthL = baseL.width(), heightL = baseL.height();
    for( int32 lL = 1; lL < depthL; ++lL )
    {
        // Each level of the class of level 0, sized before it is written
        // (a level left smaller by an earlier size would be written past
        // its end).
        eim_ImagePtr& ptrL = levelsE[ lL ];
        if( ptrL.isNull() || ptrL->classId() != classL ) ptrL.create( classL );
        // Not null: level0() above made level 0 if it was missing, and each earlier pass made its
        // own level.
        const eim_Image& fromL = *levelsE[ lL - 1 ];
        eim_Image& toL = *ptrL;
        switch( kindL )
        {
            case Kind::grey:
            case Kind::colour:
            {
                const int32 channelsL = kindL == Kind::grey ? 1 : 3;
                toL.size( levelSize( widthL, lL ), levelSize( heightL, lL ) );
                // Colour pixels are read as interleaved bytes, so the strides passed below are
                // widths times three: a row of 640 colour pixels is 1920 bytes.
                const uint8* srcL = kindL == Kind::grey
                                        ? eim_pixelsOf< uint8 >( fromL ).data()
                                        : reinterpret_cast< const uint8* >( eim_pixelsOf< ebs_RGBByte >( fromL ).data() );
                uint8* dstL = kindL == Kind::grey ? const_cast< uint8* >( eim_pixelsOf< uint8 >( toL ).data() )
                                                  : reinterpret_cast< uint8* >( const_cast< ebs_RGBByte* >(
                                                        eim_pixelsOf< ebs_RGBByte >( toL ).data() ) );
                // A level can be empty when the depth was raised after sizing: a 4 x 4 base at
                // depth 4 has a level 3 of 0 x 0, and there is nothing to average.
                if( toL.size() > 0 )
                    eim_meanOf2x2( srcL, fromL.width() * channelsL, toL.width(), toL.height(), channelsL, dstL,
                                   toL.width() * channelsL );
                break;
            }
            case Kind::frame:
                // Both casts hold, since kindL came from the class of level 0 and each level
                // written here has that same class.
                static_cast< eim_SegmLCByteImage& >( toL ).downsampleBy2( static_cast< const eim_SegmLCByteImage& >( fromL ),
                                                                          eim_YUV_SAMPLE_BOX );
                break;
        }
    }
}

// ================================================================ assignment and arithmetic

eim_Image& eim_PyramidalImage::operator=( const eim_Image& imageA )
{
    if( &imageA == this ) return *this;
    const eim_Image* srcL = &imageA;
    if( const eim_PyramidalImage* pyramidL = pyramidOf( imageA ) )
    {
        // The depth comes first because size tests divisibility against it.
        depth( pyramidL->depth() );
        srcL = &pyramidL->level0();
    }
    // The class comes before the size: replaced levels are empty, so the comparison below sees the
    // difference and sizes them.
    if( srcL->classId() != *levelClassE ) replaceLevels( srcL->classId() );
    if( width() != srcL->width() || height() != srcL->height() ) size( srcL->width(), srcL->height() );
    level0() = *srcL;
    create();
    return *this;
}

bool eim_PyramidalImage::sameElements( const eim_Image& imageA ) const
{
    if( imageA.imageType() != imageType() ) return false;
    throw ert_NotImplementedError( "bool eim_PyramidalImage::operator==( const eim_PyramidalImage& /* pyramidalImageA */ ) "
                                   "const: not impleneted" );
}

namespace
{

// The image to apply to level 0: the image itself, or a pyramid's level 0,
// which must have the pyramid's size.
const eim_Image& operandOf( const eim_PyramidalImage& pyramidA, const eim_Image& imageA, const char* signatureA )
{
    const eim_PyramidalImage* otherL = pyramidOf( imageA );
    if( otherL == nullptr ) return imageA;
    // Only pyramids are compared here; for a plain image the size rule is that of level 0's own
    // operator.
    if( otherL->width() != pyramidA.width() || otherL->height() != pyramidA.height() )
        throw ert_RangeError( "%s: images differ in size", signatureA );
    // Goes through the public image( 0 ), as level0() is private to the class. If a pyramid is
    // combined with itself, this is the very image being changed.
    return otherL->image( 0 );
}

} // namespace

eim_Image& eim_PyramidalImage::operator+=( const eim_Image& imageA )
{
    level0() += operandOf( *this, imageA, "eim_Image& eim_PyramidalImage::operator+=( const eim_Image& imageA )" );
    // The levels are rebuilt, not combined one by one, because rounding differs. Two grey blocks
    // 0, 0, 0, 1 each halve to 0, but their plain sum 0, 0, 0, 2 halves to 1.
    create();
    return *this;
}

eim_Image& eim_PyramidalImage::operator-=( const eim_Image& imageA )
{
    level0() -= operandOf( *this, imageA, "eim_Image& eim_PyramidalImage::operator-=( const eim_Image& imageA )" );
    create();
    return *this;
}

eim_Image& eim_PyramidalImage::operator*=( const eim_Image& imageA )
{
    level0() *= operandOf( *this, imageA, "eim_Image& eim_PyramidalImage::operator*=( const eim_Image& imageA )" );
    create();
    return *this;
}

// ================================================================ painting

void eim_PyramidalImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    level0().paint( graphicsA, xA, yA );
}

void eim_PyramidalImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    // The scaling starts from level 0 even when a smaller level would be nearer the target size.
    level0().paint( graphicsA, xA, yA, widthA, heightA );
}

// ================================================================ stored forms

esm_OutStream& eim_PyramidalImage::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_Version( pyramidVersion ).write( outA );
    if( outA.ascii() ) throw ert_NotImplementedError( "write(esm_OutStream& outA) not yet implemented" );
    throw ert_NotImplementedError( "write( esm_OutStream& outA ) not yet implemented" );
}

esm_InStream& eim_PyramidalImage::read( esm_InStream& inA )
{
    // Reads in the order write uses, object header and then version.
    ebs_Object::read( inA );
    ebs_Version versionL;
    versionL.read( inA );
    ebs_Version( pyramidVersion ).checkNewer( versionL, classId() );
    if( inA.ascii() ) throw ert_NotImplementedError( "read(esm_InStream& inA) not yet implemented" );
    throw ert_NotImplementedError( "read( esm_InStream& inA ) not yet implemented" );
}
