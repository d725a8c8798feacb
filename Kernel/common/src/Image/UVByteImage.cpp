/*
 * Implements an image whose pixels are pairs of two bytes: copying, comparing, mirroring, section
 * copies and storing. Copies of a whole image meet in the assignment from eim_Image, which accepts
 * only this image type and resizes the target. Section copies meet in the copy() that takes a
 * position and a section; it keeps the target's size, clips the block to it and clamps source
 * positions into the source. When an image is read, its stored dimensions are checked before
 * size() is called, and the pixels follow in the row order used by write().
 */
#include "Image/UVByteImage.h"

#include <algorithm>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Image/ByteImage.h"
#include "Image/Resample.h"

namespace
{

constexpr int32 uvImageVersion = 100;

} // namespace

// ================================================================ construction

eim_UVByteImage::eim_UVByteImage( const eim_UVByteImage& imageA ) : ert_RefCounter(), eim_TmplImage(), ebs_Class()
{
    // The bases are default-built rather than copied, so it is this assignment that sizes the
    // image and gives it pixels of its own.
    operator=( static_cast< const eim_Image& >( imageA ) );
}

eim_UVByteImage::eim_UVByteImage( int32 widthA, int32 heightA, bool exactSizeA )
{
    size( widthA, heightA );
    exactSize( exactSizeA );
}

eim_UVByteImage& eim_UVByteImage::operator=( const eim_UVByteImage& imageA )
{
    operator=( static_cast< const eim_Image& >( imageA ) );
    return *this;
}

void eim_UVByteImage::free()
{
    freePixels();
}

void eim_UVByteImage::fill( const ebs_UVByte& pairA )
{
    std::fill( begin(), end(), pairA );
}

// ================================================================ assignment and equality

ebs_Object& eim_UVByteImage::operator=( const ebs_Object& objectA )
{
    // A false result means that the object was not taken over, and it ends in an error naming both
    // classes.
    if( eim_assignImage( *this, objectA ) ) return *this;
    throw ert_Error( "%s:\ncannot convert %s into %s", "ebs_Object& eim_UVByteImage::operator=( const ebs_Object& objectA )",
                     objectA.classId().name(), "eim_UVByteImage" );
}

eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA )
{
    if( &imageA == this ) return *this;
    // There is no conversion from other kinds here; even another image with two bytes per pixel is
    // refused.
    if( imageA.imageType() != eim_UV_BYTE_IMAGE )
    {
        // A type without a name is named by its number.
        const int32 typeL = imageA.imageType();
        ebs_String nameL;
        try
        {
            // eim_string() can throw for a type without a name. Catching that keeps the caller's
            // error about the failed copy, not about the missing name.
            nameL = eim_string( imageA.imageType() );
        }
        catch( const ert_Error& )
        {
            nameL = ebs_format( "%i", typeL );
        }
        throw ert_Error( "eim_Image& eim_UVByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
                         "type \"%s\"",
                         nameL.cStr() );
    }
    const eim_TmplImage< ebs_UVByte >& srcL = eim_pixelsOf< ebs_UVByte >( imageA );
    size( srcL.width(), srcL.height() );
    // An empty image is skipped because memcpy must not be given a null pointer, even for 0 bytes.
    // The count is widened before it is multiplied: 4 x 3 pixels are 12 pairs, or 24 bytes at two
    // bytes a pair.
    if( size() > 0 ) std::memcpy( static_cast< void* >( data() ), srcL.data(), size_t( size() ) * sizeof( ebs_UVByte ) );
    return *this;
}

bool eim_UVByteImage::sameElements( const eim_Image& imageA ) const
{
    if( !eim_Image::sameElements( imageA ) ) return false;
    const eim_TmplImage< ebs_UVByte >& otherL = eim_pixelsOf< ebs_UVByte >( imageA );
    // The dimensions must be compared first. std::equal reads as many pairs from the other image
    // as this one holds and would run past the end of a smaller one; 2 x 6 and 3 x 4 also have
    // equal counts but different rows.
    return otherL.width() == widthE && otherL.height() == heightE && std::equal( begin(), end(), otherL.begin() );
}

bool eim_UVByteImage::equalContent( const eim_UVByteImage& imageA ) const
{
    return sameElements( imageA );
}

// ================================================================ mirrors

void eim_UVByteImage::mirrorX()
{
    // An image of width 0 can still have a height, so without this test the loop would ask for
    // rows that have no pixels.
    if( size() == 0 ) return;
    // Whole pairs are swapped, so the two bytes of a pixel keep their order.
    for( int32 yL = 0; yL < heightE; ++yL ) std::reverse( row( yL ), row( yL ) + widthE );
}

void eim_UVByteImage::mirrorY()
{
    if( size() == 0 ) return;
    // Only the upper half is walked, as each step swaps two rows. With 5 rows, 0 swaps with 4 and
    // 1 with 3, while row 2 stays; going over all rows would undo the mirror.
    for( int32 yL = 0; yL < heightE / 2; ++yL ) std::swap_ranges( row( yL ), row( yL ) + widthE, row( heightE - 1 - yL ) );
}

// ================================================================ copies

void eim_UVByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )
{
    const char* signatureL = "void eim_UVByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )";
    // This has to come before size(), which would change the source before it is read.
    if( &imageA == this ) throw ert_Error( "%s:\n: destination and source is the same image", signatureL );
    // The upper corner is exclusive: a section from 2 to 10 is 8 wide. The difference is taken in
    // 64 bits, as the distance between two int32 values may not fit in 32, and it is checked
    // before being narrowed.
    const int64 widthL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
    const int64 heightL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
    eim_checkSize( widthL, heightL, signatureL );
    size( int32( widthL ), int32( heightL ) );
    // Nothing is copied from an empty source: the section has no colour.
    if( imageA.width() == 0 || imageA.height() == 0 ) fill( ebs_UVByte( 128, 128 ) );
    // The block starts at (0, 0) and is as large as this image, so it covers every pixel. With an
    // empty source the call returns at once and the fill above remains.
    copy( 0, 0, imageA, sectionA );
}

void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA )
{
    // The section is the whole source, so this image is changed only where the source overlaps it;
    // its size stays as it is.
    copy( xA, yA, imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ) );
}

void eim_UVByteImage::copy( const ets_Int2DVec& posA, const eim_Image& imageA )
{
    copy( posA.xE, posA.yE, imageA );
}

void eim_UVByteImage::copy( const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA )
{
    copy( posA.xE, posA.yE, imageA, sectionA );
}

void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA )
{
    const char* signatureL =
        "void eim_UVByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA )";
    // This comes before all other tests, so an empty source of any type is accepted silently and
    // changes nothing.
    if( imageA.width() == 0 || imageA.height() == 0 ) return;
    if( &imageA == this ) throw ert_Error( "%s:\ndestination and source is the same image", signatureL );
    // The destination block: the section's size at (x, y).
    const int64 widthL = int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE;
    const int64 heightL = int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE;
    // These are the last column and row of the block, inclusive: xA = -3 with a width of 8 ends at
    // column 4.
    const int64 lastXL = int64( xA ) + widthL - 1, lastYL = int64( yA ) + heightL - 1;
    // A block that lies wholly outside gives a warning and not an error. The test precedes the
    // type check, so a source of the wrong type only warns in that case too.
    if( ( xA < 0 && lastXL < 0 ) || ( xA > widthE && lastXL > widthE ) || ( yA < 0 && lastYL < 0 ) ||
        ( yA > heightE && lastYL > heightE ) )
    {
        ert_warning( "%s:\nno section shared by destination and source rectangle", signatureL );
        return;
    }
    if( imageA.imageType() != eim_UV_BYTE_IMAGE )
        throw ert_Error( "%s:\n: source image (%s) not handled", signatureL, imageA.classId().name() );
    // The block clipped to this image; its source positions clamp into the
    // source.
    const int64 x0L = std::max< int64 >( xA, 0 ), y0L = std::max< int64 >( yA, 0 );
    const int64 x1L = std::min< int64 >( lastXL + 1, widthE ), y1L = std::min< int64 >( lastYL + 1, heightE );
    // An empty section, or a block that starts exactly at the right or lower edge, ends here
    // without a warning.
    if( x1L <= x0L || y1L <= y0L ) return;
    const eim_TmplImage< ebs_UVByte >& srcL = eim_pixelsOf< ebs_UVByte >( imageA );
    // The source start moves by as much as the clipping cut off. In an image 10 wide, with xA = -3
    // and section columns 2 to 10, columns 0 to 4 are written and reading starts at 0 + 3 + 2 = 5,
    // giving source columns 5 to 9.
    eim_copyReplicated( srcL.data(), srcL.width(), srcL.height(), x0L - xA + sectionA.vecMinE.xE,
                        y0L - yA + sectionA.vecMinE.yE, int32( x1L - x0L ), int32( y1L - y0L ),
                        data() + y0L * widthE + x0L, widthE );
}

// ================================================================ stored forms

esm_OutStream& eim_UVByteImage::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), uvImageVersion );
    if( outA.ascii() )
    {
        outA.write( "width = " );
        outA.write( widthE );
        outA.write( "\nheight = " );
        outA.write( heightE );
        outA.write( "\n" );
        // Rows without pixels write nothing.
        for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
        {
            const ebs_UVByte* rowL = row( yL );
            for( int32 xL = 0; xL < widthE; ++xL )
            {
                if( xL > 0 ) outA.write( ", " );
                rowL[ xL ].write( outA );
            }
            outA.write( "\n" );
        }
        return outA;
    }
    outA.write( widthE );
    outA.write( heightE );
    // size() counts pairs, so the byte count is twice that and is formed in 64 bits: 1.5 billion
    // pairs fit in int32, their 3 billion bytes do not. A short write is reported as an error.
    if( outA.writeBytes( data(), 2 * int64( size() ) ) != 2 * int64( size() ) )
        throw ert_Error( "esm_OutStream& eim_UVByteImage::write( esm_OutStream& outA ) const:\ncould not write %i pixel "
                         "pairs",
                         size() );
    return outA;
}

esm_InStream& eim_UVByteImage::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& eim_UVByteImage::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    ebs_version( inA, classId(), uvImageVersion );
    // The dimensions go into locals first, so this image keeps its old size if they are refused.
    int32 widthL = 0, heightL = 0;
    if( inA.ascii() )
    {
        inA.expect( "width =" );
        widthL = esm_readSize( inA, "width", signatureL );
        inA.expect( "height =" );
        heightL = esm_readSize( inA, "height", signatureL );
        // A pair takes at least "[u = 0, v = 0]", 14 characters.
        eim_checkSize( inA, widthL, heightL, 14 * 8, signatureL );
        size( widthL, heightL );
        // Rows without pixels hold nothing to read.
        for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
        {
            ebs_UVByte* rowL = row( yL );
            for( int32 xL = 0; xL < widthE; ++xL )
            {
                // Commas stand only between the pairs of a row. The last pair of a row is followed
                // by the line feed from write(), for which nothing is expected here.
                if( xL > 0 ) inA.expect( "," );
                rowL[ xL ].read( inA );
            }
        }
        return inA;
    }
    widthL = esm_readSize( inA, "width", signatureL );
    heightL = esm_readSize( inA, "height", signatureL );
    // The least size of a pair is given in bits, here 16 for two bytes, just as the text form
    // counts 14 characters of 8 bits. The check must stay ahead of size(), which would otherwise
    // allocate for whatever dimensions the stream names.
    eim_checkSize( inA, widthL, heightL, 16, signatureL );
    size( widthL, heightL );
    // The result is compared in bytes, two for each pair, so 4 x 3 pixels must yield 24; anything
    // else is a parse error.
    if( inA.readRaw( data(), 2, size() ) != 2 * int64( size() ) ) inA.parseError( "%s:\nthe pixel pairs end early", signatureL );
    return inA;
}

// ================================================================ eim_UVByteImagePtr

eim_UVByteImagePtr::eim_UVByteImagePtr()
{
    ert_holdNew< eim_UVByteImage >( *this );
}
