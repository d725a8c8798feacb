/*
 * Keeps rectangular pixel arrays in six pixel types, converts between some of them and stores them
 * as text, binary or image files. A layout check works out bits per pixel, padded bytes per row
 * and total size before size or wrap touches the array, and setLayout then records the matching
 * geometry. The text and binary readers check the stored sizes against the stream, call size and
 * fill the pixels. write and read choose the form by the stream's io type and hand image formats
 * to their own classes; the object variant puts a class header before the object forms.
 */
#include "Graphics/Bitmap.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamError.h"
#include "Basic/StreamLimits.h"
#include "Basic/Version.h"
#include "Graphics/Bmp.h"
#include "Graphics/Pgm.h"
#include "Graphics/Tiff.h"
#include "Graphics/PixelAccess.h"

namespace
{

// Both stored forms begin with this number, and both readers pass the stored one to checkNewer
// before they read any size.
constexpr int32 bitmapVersion = 100;

// Indexed by the enum value, so the order has to follow the enum. The text form stores these
// names, so changing one makes existing text bitmaps unreadable.
const char* const pixelTypeNamesS[] = { "egr_BIT_MASK",      "egr_BYTE_GRAY", "egr_SHORT_555_RGB",
                                        "egr_SHORT_565_RGB", "egr_LONG_RGB",  "egr_LONG_ARGB" };
// Has to equal the number of names above, since knownType uses it to guard the index into the
// table.
constexpr int32 pixelTypeCount = 6;

bool knownType( egr_PixelType typeA )
{
    // The binary reader casts a stored int32 to the enum, so values below zero and past the end do
    // reach this test.
    return typeA >= 0 && typeA < pixelTypeCount;
}

// The layout of a bitmap, or false with the reason in messageA.
bool layoutOf( egr_PixelType typeA, int64 widthA, int64 heightA, int64 exponentA, egr_Layout& layoutA,
               char* messageA, size_t messageSizeA )
{
    // The sizes arrive as int64, so they can be tested before they are narrowed to int32.
    if( widthA < 0 || heightA < 0 )
    {
        std::snprintf( messageA, messageSizeA, "negative bitmap size %lli x %lli", widthA, heightA );
        return false;
    }
    if( widthA > INT32_MAX || heightA > INT32_MAX )
    {
        std::snprintf( messageA, messageSizeA, "bitmap size %lli x %lli beyond the int32 range", widthA, heightA );
        return false;
    }
    // Tested before the shift below, which needs a small exponent that is not negative.
    if( exponentA < 0 || exponentA > egr_MAX_ALIGNMENT_EXPONENT )
    {
        std::snprintf( messageA, messageSizeA, "alignment exponent %lli is outside [0, %i]", exponentA,
                       egr_MAX_ALIGNMENT_EXPONENT );
        return false;
    }
    const int64 bitsL = egr_bitsPerPixel( typeA );
    // Rows are padded to 2^exponent bytes. With exponent 2 the unit is 32 bits, so a mask 33
    // pixels wide needs ( 33 + 31 ) / 32 = 2 units, which makes 8 bytes per row.
    const int64 alignBitsL = int64( 8 ) << exponentA;
    // At most 2^31 pixels of 32 bits: every product fits in 64 bits.
    const int64 lineL = ( widthA * bitsL + alignBitsL - 1 ) / alignBitsL * alignBitsL / 8;
    // Dividing the limit avoids forming the product first. A width of 0 gives 0 bytes per row,
    // skips the division and is accepted with any height in range.
    if( lineL > INT32_MAX || ( lineL > 0 && heightA > INT32_MAX / lineL ) )
    {
        std::snprintf( messageA, messageSizeA,
                       "bitmap of %lli x %lli pixels of type '%s' with alignment exponent %lli needs more than %i bytes",
                       widthA, heightA, pixelTypeNamesS[ typeA ], exponentA, INT32_MAX );
        return false;
    }
    // The tests above keep all three values within int32. When one of them fails, layoutA is left
    // unwritten.
    layoutA.bitsPerPixel = int32( bitsL );
    layoutA.bytesPerLine = int32( lineL );
    layoutA.byteSize = int32( lineL * heightA );
    return true;
}

} // namespace

// ================================================================ pixel types

ebs_String egr_string( egr_PixelType pixelTypeA )
{
    // The check has to come before the table is indexed, as the enum may hold a cast number.
    if( !knownType( pixelTypeA ) )
        throw ert_Error( "ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '%i'", int32( pixelTypeA ) );
    return ebs_String( pixelTypeNamesS[ pixelTypeA ] );
}

// The inverse of egr_string: the name must match exactly, and an unknown one throws instead of
// giving a default type.
egr_PixelType egr_pixelType( const ebs_String& stringA )
{
    for( int32 iL = 0; iL < pixelTypeCount; ++iL )
        if( stringA == pixelTypeNamesS[ iL ] ) return egr_PixelType( iL );
    throw ert_Error( "egr_PixelType egr_pixelType( const ebs_String& stringA ): invalid string '%s'", stringA.cStr() );
}

int32 egr_bitsPerPixel( egr_PixelType pixelTypeA )
{
    switch( pixelTypeA )
    {
        case egr_BIT_MASK: return 1;
        case egr_BYTE_GRAY: return 8;
        case egr_SHORT_555_RGB:
        case egr_SHORT_565_RGB: return 16;
        case egr_LONG_RGB:
        case egr_LONG_ARGB: return 32;
    }
    // For a number outside the enum, egr_string is evaluated first and throws its own ert_Error,
    // so that is the error the caller gets.
    throw ert_NotImplementedError( "int32 egr_bitsPerPixel( egr_PixelType pixelTypeA ): not implemented for pixel type '%s'",
                                   egr_string( pixelTypeA ).cStr() );
}

esm_OutStream& operator<<( esm_OutStream& outA, egr_PixelType pixelTypeA )
{
    egr_string( pixelTypeA ).writePlain( outA );
    return outA;
}

esm_InStream& operator>>( esm_InStream& inA, egr_PixelType& pixelTypeA )
{
    ebs_String wordL;
    wordL.readWord( inA );
    // An unknown word throws inside egr_pixelType, before the assignment, so pixelTypeA keeps its
    // old value.
    pixelTypeA = egr_pixelType( wordL );
    return inA;
}

// Spreads a stored pixel to four 8-bit channels. Narrow channels are shifted up with zeros below,
// not stretched, so full 5-bit red gives 248 rather than 255.
void egr_decompose( egr_PixelType pixelTypeA, uint32 pixelA, uint8& redA, uint8& greenA, uint8& blueA, uint8& alphaA )
{
    // Types without an alpha channel count as opaque; the ARGB case overwrites this value.
    alphaA = 255;
    switch( pixelTypeA )
    {
        case egr_BIT_MASK: redA = greenA = blueA = pixelA != 0 ? 255 : 0; return;
        case egr_BYTE_GRAY: redA = greenA = blueA = uint8( pixelA ); return;
        case egr_SHORT_555_RGB:
            redA = uint8( ( pixelA & 0x7C00 ) >> 7 );
            greenA = uint8( ( pixelA & 0x3E0 ) >> 2 );
            // The cast to uint8 drops the red and green bits that the shift moves above bit 7:
            // 0x7FFF gives 0xF8.
            blueA = uint8( pixelA << 3 );
            return;
        case egr_SHORT_565_RGB:
            redA = uint8( ( pixelA >> 8 ) & 0xF8 );
            // Green has 6 bits here, so its mask keeps one more bit and its maximum is 252.
            greenA = uint8( ( pixelA >> 3 ) & 0xFC );
            blueA = uint8( pixelA << 3 );
            return;
        case egr_LONG_ARGB: alphaA = uint8( pixelA >> 24 ); [[fallthrough]];
        case egr_LONG_RGB:
            redA = uint8( pixelA >> 16 );
            greenA = uint8( pixelA >> 8 );
            blueA = uint8( pixelA );
            return;
    }
    throw ert_Error( "egr_decompose( egr_PixelType pixelTypeA, uint32 pixelA, uint8& redA, uint8& greenA, uint8& blueA, "
                     "uint8& alphaA ): unknown pixel type" );
}

uint32 egr_compose( egr_PixelType pixelTypeA, uint8 redA, uint8 greenA, uint8 blueA, uint8 alphaA )
{
    const uint32 rL = redA, gL = greenA, bL = blueA;
    switch( pixelTypeA )
    {
        // The channels are multiplied, so a single zero channel gives 0, even for pure red. Grey
        // 128 gives exactly 2097152 and stays 0; grey 129 gives 2146689 and becomes 1.
        case egr_BIT_MASK: return rL * gL * bL > 2097152u ? 1 : 0;
        // The plain average of the channels, rounded down: 10, 20 and 31 add up to 61 and give 20.
        case egr_BYTE_GRAY: return ( rL + gL + bL ) / 3;
        // The masks cut off the low bits that do not fit, so they cannot spill into the
        // neighbouring channel: green 255 shifted is 0x3FC and is cut to 0x3E0.
        case egr_SHORT_555_RGB: return ( ( rL << 7 ) & 0x7C00 ) | ( ( gL << 2 ) & 0x3E0 ) | bL >> 3;
        case egr_SHORT_565_RGB: return ( ( rL << 8 ) & 0xF800 ) | ( ( gL << 3 ) & 0x7E0 ) | bL >> 3;
        case egr_LONG_RGB: return rL << 16 | gL << 8 | bL;
        case egr_LONG_ARGB: return uint32( alphaA ) << 24 | rL << 16 | gL << 8 | bL;
    }
    // An unknown type gives 0 here, whereas egr_decompose throws for it.
    return 0;
}

bool egr_isImageFileIOType( esm_IOType ioTypeA )
{
    // Tests a range of enum values, so it depends on the image file types standing together
    // between TIFF and PPM.
    return ioTypeA >= esm_IO_TIFF && ioTypeA <= esm_IO_PPM;
}

// ================================================================ sizes

egr_Layout egr_checkLayout( egr_PixelType pixelTypeA, int64 widthA, int64 heightA, int64 exponentA,
                            const char* signatureA )
{
    egr_Layout layoutL;
    char messageL[ 256 ];
    // For sizes given by a caller. An unknown type does not get as far as the name table:
    // egr_bitsPerPixel throws for it inside layoutOf.
    if( !layoutOf( pixelTypeA, widthA, heightA, exponentA, layoutL, messageL, sizeof( messageL ) ) )
        throw ert_RangeError( "%s:\n%s", signatureA, messageL );
    return layoutL;
}

egr_Layout egr_checkLayout( esm_InStream& inA, egr_PixelType pixelTypeA, int64 widthA, int64 heightA,
                            int64 exponentA, int64 streamBytesPerRowA, const char* signatureA )
{
    egr_Layout layoutL;
    char messageL[ 256 ];
    // The type is tested first, so that a bad number in a stream is reported as a parse error and
    // not by egr_bitsPerPixel.
    if( !knownType( pixelTypeA ) ) inA.parseError( "%s:\ninvalid pixel type %i", signatureA, int32( pixelTypeA ) );
    if( !layoutOf( pixelTypeA, widthA, heightA, exponentA, layoutL, messageL, sizeof( messageL ) ) )
        inA.parseError( "%s:\n%s", signatureA, messageL );
    // A negative value means that the stream holds rows with the same padding as memory; the text
    // reader passes its own minimum instead.
    const int64 rowL = streamBytesPerRowA < 0 ? layoutL.bytesPerLine : streamBytesPerRowA;
    const int64 leftL = inA.bytesLeft();
    // Refuses an impossible height before any pixels are allocated: with 100 bytes left and rows
    // of 30, 3 rows pass and 4 do not. A negative leftL means the length is unknown, and the test
    // is skipped.
    if( leftL >= 0 && rowL > 0 && heightA > leftL / rowL )
        inA.parseError( "%s:\nbitmap of %lli x %lli pixels needs %lli rows of %lli bytes, more than the %lli bytes left in "
                        "the stream",
                        signatureA, widthA, heightA, heightA, rowL, leftL );
    return layoutL;
}

// Ends in a throw on both paths, so a caller needs no return after it. The file name is added when
// the stream has one.
void egr_refuseFile( const esm_InStream& inA, const char* signatureA, const char* whatA )
{
    const char* nameL = inA.fileName();
    if( nameL == nullptr ) throw ert_NotImplementedError( "%s:\n%s", signatureA, whatA );
    throw ert_NotImplementedError( "%s:\nfile '%s': %s", signatureA, nameL, whatA );
}

// ================================================================ egr_Bitmap

egr_Bitmap::egr_Bitmap( const egr_Bitmap& bitmapA ) : ert_TmplArr()
{
    // The base array starts empty, so the assignment gives the copy its own block even when the
    // source wraps a foreign buffer.
    operator=( bitmapA );
}

const ebs_ClassId& egr_Bitmap::staticClassId()
{
    return ebs_classRow( egr_ID_BITMAP );
}

const ebs_ClassId& egr_Bitmap::classId() const
{
    return staticClassId();
}

// Records the geometry without touching pixels, so the array must already have the matching size.
// The clip range goes back to the whole bitmap.
void egr_Bitmap::setLayout( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 exponentA,
                            const egr_Layout& layoutA )
{
    pixelTypeE = pixelTypeA;
    widthE = widthA;
    heightE = heightA;
    alignmentExponentE = exponentA;
    bitsPerPixelE = layoutA.bitsPerPixel;
    bytesPerLineE = layoutA.bytesPerLine;
    clipXMinE = clipYMinE = 0;
    clipXMaxE = widthA;
    clipYMaxE = heightA;
}

void egr_Bitmap::size( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA )
{
    const egr_Layout layoutL =
        egr_checkLayout( pixelTypeA, widthA, heightA, alignmentExponentA,
                         "void egr_Bitmap::size( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 "
                         "alignmentExponentA )" );
    const int32 capacityL = capacity();
    // A block that is large enough is reused: with capacity 1000, a need of 800 bytes allocates
    // nothing. With exactSize set, any difference from the capacity makes a new block.
    if( layoutL.byteSize > capacityL || ( exactSize() && layoutL.byteSize != capacityL ) )
    {
        // The new block is made before the old one goes, so a failed
        // allocation leaves the bitmap as it was; new blocks start zeroed,
        // since their padding reaches files and comparisons.
        ert_TmplArr< unsigned char > blockL;
        blockL.size( layoutL.byteSize );
        if( layoutL.byteSize > 0 ) std::memset( blockL.data(), 0, size_t( layoutL.byteSize ) );
        // The flag belongs to this bitmap, so it is saved before the move and set again after it;
        // otherwise the new block's setting could replace it.
        const bool exactL = exactSize();
        ert_TmplArr::operator=( std::move( blockL ) );
        exactSize( exactL );
    }
    else
    {
        // A reused block is not zeroed here and may still hold old bytes, so a caller that needs
        // zeros has to call clear.
        ert_TmplArr::size( layoutL.byteSize );
    }
    // Comes after the steps that can throw, so the geometry does not change unless the array did.
    setLayout( pixelTypeA, widthA, heightA, alignmentExponentA, layoutL );
}

// Works on the caller's buffer, which must hold all rows with their padding: 10 x 4 pixels of 32
// bits with exponent 0 need 160 bytes.
void egr_Bitmap::wrap( void* bufferA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA )
{
    const char* signatureL = "void egr_Bitmap::wrap( void* bufferA, egr_PixelType pixelTypeA, int32 widthA, int32 "
                             "heightA, int32 alignmentExponentA )";
    const egr_Layout layoutL = egr_checkLayout( pixelTypeA, widthA, heightA, alignmentExponentA, signatureL );
    // A null buffer is accepted when there are no bytes to address, as for a width or height of 0.
    if( bufferA == nullptr && layoutL.byteSize > 0 )
        throw ert_Error( "%s:\nnull buffer for %i bytes", signatureL, layoutL.byteSize );
    ert_TmplArr::wrap( static_cast< unsigned char* >( bufferA ), layoutL.byteSize );
    setLayout( pixelTypeA, widthA, heightA, alignmentExponentA, layoutL );
}

void egr_Bitmap::freePixels()
{
    // The pixel type, the bits per pixel and the alignment exponent are kept; only the sizes and
    // the clip range go to zero.
    ert_TmplArr::release();
    // No pixels are left to address: the geometry follows the array.
    widthE = heightE = bytesPerLineE = 0;
    clipXMinE = clipYMinE = clipXMaxE = clipYMaxE = 0;
}

void egr_Bitmap::clear()
{
    // Zeroes the row padding along with the pixels. The size test keeps memset away from the
    // pointer of an empty array.
    if( size() > 0 ) std::memset( data(), 0, size_t( size() ) );
}

// Cuts each bound to the bitmap on its own: on a width of 100, -5 to 120 becomes 0 to 100. A
// minimum above its maximum is not swapped.
void egr_Bitmap::clip( int32 xMinA, int32 yMinA, int32 xMaxA, int32 yMaxA )
{
    auto cutL = []( int32 vA, int32 limitA ) { return vA < 0 ? 0 : ( vA > limitA ? limitA : vA ); };
    clipXMinE = cutL( xMinA, widthE );
    clipYMinE = cutL( yMinA, heightE );
    clipXMaxE = cutL( xMaxA, widthE );
    clipYMaxE = cutL( yMaxA, heightE );
}

egr_Bitmap& egr_Bitmap::operator=( const egr_Bitmap& bitmapA )
{
    // Without this test, memcpy would run on overlapping memory and the clip range would be reset.
    if( this == &bitmapA ) return *this;
    // The same type, sizes and exponent give the same byte count, so the whole array can be copied
    // at once with its padding. The clip range of the source is not taken over.
    size( bitmapA.pixelTypeE, bitmapA.widthE, bitmapA.heightE, bitmapA.alignmentExponentE );
    if( size() > 0 ) std::memcpy( data(), bitmapA.data(), size_t( size() ) );
    return *this;
}

// Bitmaps with the same pixels but different alignment are unequal. Padding bytes take part in the
// comparison, the clip range does not.
bool egr_Bitmap::operator==( const egr_Bitmap& bitmapA ) const
{
    if( widthE != bitmapA.widthE || heightE != bitmapA.heightE || pixelTypeE != bitmapA.pixelTypeE ||
        alignmentExponentE != bitmapA.alignmentExponentE || size() != bitmapA.size() )
        return false;
    return size() == 0 || std::memcmp( data(), bitmapA.data(), size_t( size() ) ) == 0;
}

uint32 egr_Bitmap::getPixel( int32 xA, int32 yA ) const
{
    const uint32 valueL = egr_loadPixel( row( yA ), xA, bitsPerPixelE );
    // 16-bit values are widened with their sign, so 0xFFFF comes back as 0xFFFFFFFF. Code that
    // compares the result with a plain 16-bit number has to mask it first.
    return bitsPerPixelE == 16 ? uint32( int32( int16( valueL ) ) ) : valueL;
}

void egr_Bitmap::setPixel( int32 xA, int32 yA, uint32 valueA )
{
    egr_storePixel( row( yA ), xA, bitsPerPixelE, valueA );
}

// ---------------------------------------------------------------- conversion

namespace
{

// The converted value of one pixel (p as its source type stores it), for the
// pairs that import knows.
typedef uint32 ( *PixelConversion )( uint32 pA );

// Puts one grey value in all three channels, with 6 bits for green and 5 for the others: 128 gives
// 0x8000 for red, 0x400 for green and 0x10 for blue, together 0x8410.
uint32 grayTo565( uint32 gA )
{
    return ( gA & 0xFC ) << 3 | ( gA & 0xF8 ) << 8 | gA >> 3;
}

// Chooses the conversion once per import, so the pixel loop does not test types. A null result
// means the pair is unknown, which import turns into an error.
PixelConversion importConversion( egr_PixelType dstA, egr_PixelType srcA, bool useAlphaA )
{
    switch( dstA )
    {
        case egr_BIT_MASK:
            // Any colour other than black sets the bit, so 0x000001 gives 1, unlike the threshold
            // in egr_compose.
            if( srcA == egr_LONG_RGB ) return []( uint32 pA ) -> uint32 { return ( pA & 0xFFFFFF ) != 0; };
            // An ARGB source becomes a mask through its alpha alone; without useAlphaA the pair
            // counts as unknown.
            if( srcA == egr_LONG_ARGB && useAlphaA ) return []( uint32 pA ) -> uint32 { return ( pA >> 24 ) != 0; };
            if( srcA == egr_BYTE_GRAY ) return []( uint32 pA ) -> uint32 { return pA != 0; };
            break;
        case egr_SHORT_565_RGB:
            if( srcA == egr_BIT_MASK ) return []( uint32 pA ) -> uint32 { return pA != 0 ? 0xFFFF : 0; };
            if( srcA == egr_BYTE_GRAY ) return grayTo565;
            // Has to stand before the general ARGB test below, which would otherwise take the
            // colours and ignore useAlphaA.
            if( srcA == egr_LONG_ARGB && useAlphaA ) return []( uint32 pA ) { return grayTo565( pA >> 24 ); };
            // Keeps the top 5, 6 and 5 bits of the channels and closes the gaps: 0xFF8040 gives
            // 0xF800, 0x400 and 8, together 0xFC08.
            if( srcA == egr_LONG_RGB || srcA == egr_LONG_ARGB )
                return []( uint32 pA ) { return ( pA & 0xF80000 ) >> 8 | ( pA & 0xFC00 ) >> 5 | ( ( pA >> 3 ) & 0x1F ); };
            break;
        case egr_LONG_RGB:
            if( srcA == egr_BIT_MASK ) return []( uint32 pA ) -> uint32 { return pA != 0 ? 0xFFFFFF : 0; };
            // The multiplication repeats the grey byte in all three channels: 0x80 becomes
            // 0x808080.
            if( srcA == egr_BYTE_GRAY ) return []( uint32 pA ) { return pA * 0x010101u; };
            // Each channel moves to the top of its byte with three zero bits below, so white
            // 0x7FFF becomes 0xF8F8F8.
            if( srcA == egr_SHORT_555_RGB )
                return []( uint32 pA ) { return ( pA & 0x7C00 ) << 9 | ( pA & 0x3E0 ) << 6 | ( pA & 0x1F ) << 3; };
            if( srcA == egr_SHORT_565_RGB )
                return []( uint32 pA ) { return ( pA & 0xF800 ) << 8 | ( pA & 0x7E0 ) << 5 | ( pA & 0x1F ) << 3; };
            if( srcA == egr_LONG_ARGB && useAlphaA ) return []( uint32 pA ) { return ( pA >> 24 ) * 0x010101u; };
            // The value passes through whole, so the alpha stays in the top byte of the RGB pixel.
            if( srcA == egr_LONG_ARGB ) return []( uint32 pA ) { return pA; };
            break;
        default: break;
    }
    return nullptr;
}

} // namespace

void egr_Bitmap::import( const egr_Bitmap& srcA, egr_PixelType pixelTypeA, int32 alignmentExponentA, bool useAlphaA )
{
    if( &srcA == this )
    {
        // Sizing this bitmap would destroy the source.
        const egr_Bitmap copyL( srcA );
        import( copyL, pixelTypeA, alignmentExponentA, useAlphaA );
        return;
    }
    // With the same type and alignment this is a plain copy, and useAlphaA has no effect.
    if( srcA.pixelTypeE == pixelTypeA && srcA.alignmentExponentE == alignmentExponentA )
    {
        operator=( srcA );
        return;
    }
    // The target takes its new shape before the conversion is looked up, so an unknown pair throws
    // with this bitmap already resized.
    size( pixelTypeA, srcA.widthE, srcA.heightE, alignmentExponentA );
    // Only the 16-bit and RGB types copy their rows to another exponent; a
    // mask, grey or ARGB target has no such conversion.
    const bool realignL = srcA.pixelTypeE == pixelTypeA &&
                          ( pixelTypeA == egr_SHORT_555_RGB || pixelTypeA == egr_SHORT_565_RGB || pixelTypeA == egr_LONG_RGB );
    const PixelConversion convertL = realignL ? nullptr : importConversion( pixelTypeA, srcA.pixelTypeE, useAlphaA );
    if( !realignL && convertL == nullptr )
        throw ert_NotImplementedError( "import( const egr_Bitmap&, egr_PixelType, int32, bool ): conversion of bitmap from "
                                       "type '%s' to '%s' not implemented",
                                       egr_string( srcA.pixelTypeE ).cStr(), egr_string( pixelTypeA ).cStr() );
    // Rows without pixels hold no bytes: nothing to convert.
    if( size() == 0 ) return;
    if( realignL )
    {
        // Only the row padding differs.
        const size_t rowBytesL = size_t( ( int64( widthE ) * bitsPerPixelE + 7 ) / 8 );
        // Copies the bytes that hold pixels, not the padding, since the row lengths differ: 3
        // pixels of 16 bits are 6 bytes, whether a row takes 6 or 8.
        for( int32 yL = 0; yL < heightE; ++yL ) std::memcpy( row( yL ), srcA.row( yL ), rowBytesL );
        return;
    }
    for( int32 yL = 0; yL < heightE; ++yL )
    {
        // Source and target rows are addressed separately, as their pixel width and padding may
        // differ.
        const uint8* srcRowL = srcA.row( yL );
        uint8* dstRowL = row( yL );
        for( int32 xL = 0; xL < widthE; ++xL )
            egr_storePixel( dstRowL, xL, bitsPerPixelE, convertL( egr_loadPixel( srcRowL, xL, srcA.bitsPerPixelE ) ) );
    }
}

// ---------------------------------------------------------------- stored forms

void egr_Bitmap::writeText( esm_OutStream& outA ) const
{
    // The labels must agree with those readText expects; the blanks after the equals signs just
    // line up the values.
    outA.write( "egr_Bitmap version = " );
    ebs_Version( bitmapVersion ).write( outA );
    outA.write( "\nwidth =              " );
    outA.write( widthE );
    outA.write( "\nheight =             " );
    outA.write( heightE );
    outA.write( "\npixel type =         " );
    outA << pixelTypeE;
    outA.write( "\nalignment exponent = " );
    outA.write( alignmentExponentE );
    outA.write( "\narray =              " );
    // Rows without pixels are not written: a bitmap 0 pixels wide costs
    // nothing however many rows it has.
    for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
    {
        for( int32 xL = 0; xL < widthE; ++xL )
        {
            // Each number is followed by a blank, which separates it from the next and backs the 2
            // bytes per pixel that readText counts on. 16-bit pixels appear in the widened form
            // getPixel returns.
            outA.write( getPixel( xL, yL ) );
            outA.write( " " );
        }
        outA.write( "\n" );
    }
}

void egr_Bitmap::writeBinary( esm_OutStream& outA ) const
{
    outA.write( int32( bitmapVersion ) );
    outA.write( widthE );
    outA.write( heightE );
    // The type is stored by number, unlike in text, so the enum values are part of the binary
    // form.
    outA.write( int32( pixelTypeE ) );
    outA.write( alignmentExponentE );
    // Rows with their padding as they are in memory: the whole array.
    if( outA.writeBytes( data(), size() ) != size() )
        throw ert_Error( "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const:\ncould not write %i pixel bytes",
                         size() );
}

void egr_Bitmap::readText( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& egr_Bitmap::read( esm_InStream& inA )";
    inA.expect( "egr_Bitmap version =" );
    ebs_Version versionL;
    versionL.read( inA );
    ebs_Version( bitmapVersion ).checkNewer( versionL, staticClassId() );
    int32 widthL = 0, heightL = 0, exponentL = 0;
    egr_PixelType typeL = egr_LONG_RGB;
    inA.expect( "width =" );
    widthL = esm_readSize( inA, "width", signatureL );
    inA.expect( "height =" );
    heightL = esm_readSize( inA, "height", signatureL );
    inA.expect( "pixel type =" );
    inA >> typeL;
    inA.expect( "alignment exponent =" );
    inA.read( exponentL );
    // Each pixel takes at least a digit and a blank.
    egr_checkLayout( inA, typeL, widthL, heightL, exponentL, 2 * int64( widthL ), signatureL );
    // Memory is taken only after the header has passed the check, so an absurd size in a short
    // stream fails before the allocation.
    size( typeL, widthL, heightL, exponentL );
    // size may have reused a block with old bytes, and the loop below sets pixels only, so the
    // padding has to be zeroed here.
    clear();
    inA.expect( "array =" );
    for( int32 yL = 0; yL < heightL && widthL > 0; ++yL )
        for( int32 xL = 0; xL < widthL; ++xL )
        {
            // A number read where none stands gives 0: a pixel missing at
            // the end of a stream that cannot tell its length is an error,
            // as the check above makes it for the others.
            inA.skipSpaceAndComments();
            // Taken after the blanks are skipped: otherwise the read could move past blanks alone
            // and a missing pixel would look like a number.
            const int64 atL = inA.tellg();
            uint32 valueL = 0;
            inA.read( valueL );
            if( inA.tellg() == atL ) inA.parseError( "%s:\npixel ( %i, %i ) is missing or unreadable", signatureL, xL, yL );
            setPixel( xL, yL, valueL );
        }
}

void egr_Bitmap::readBinary( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& egr_Bitmap::read( esm_InStream& inA )";
    int32 versionL = 0, widthL = 0, heightL = 0, typeL = 0, exponentL = 0;
    inA.read( versionL );
    ebs_Version( bitmapVersion ).checkNewer( ebs_Version( versionL ), staticClassId() );
    widthL = esm_readSize( inA, "width", signatureL );
    heightL = esm_readSize( inA, "height", signatureL );
    inA.read( typeL );
    inA.read( exponentL );
    // The type is still an unchecked number when it is cast here; this call rejects it before size
    // uses it. The -1 says that the rows are stored with their padding.
    egr_checkLayout( inA, egr_PixelType( typeL ), widthL, heightL, exponentL, -1, signatureL );
    size( egr_PixelType( typeL ), widthL, heightL, exponentL );
    // Fills the whole array, padding included, so no clear is needed first. A short read is an
    // error and not a partly filled bitmap.
    if( inA.readRaw( data(), 1, size() ) != size() ) inA.parseError( "%s:\nthe pixel bytes end early", signatureL );
}

// The object forms are written here, the image forms by their format classes. A type without a
// writer throws.
esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const
{
    switch( outA.ioType() )
    {
        case esm_IO_ASCII: writeText( outA ); return outA;
        case esm_IO_BINARY: writeBinary( outA ); return outA;
        case esm_IO_TIFF: return writeTiff( outA, false );
        case esm_IO_BMP: egr_Bmp().write( outA, *this ); return outA;
        case esm_IO_JPEG: return writeJpg( outA, 100 );
        case esm_IO_TIFF_LZW:
            throw esm_Error( "egr_Bitmap::write( esm_OutStream& outA ) const:\nCreation of LZW image types is diabled" );
        case esm_IO_GIF:
            throw ert_NotImplementedError(
                "esm_OutStream& egr_Bitmap::write(esm_OutStream& outA ) const: GIF format is not supported yet " );
        case esm_IO_PNG:
            throw ert_NotImplementedError(
                "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: PNG format is not supported" );
        case esm_IO_PGM:
            // Tested before the writer is called, so a refusal leaves nothing of this bitmap in
            // the stream.
            if( pixelTypeE != egr_BYTE_GRAY )
                throw ert_Error( "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: pgm format does not "
                                 "support writing bitmap of pixeltype '%s'",
                                 egr_string( pixelTypeE ).cStr() );
            egr_Pgm().write( outA, *this );
            return outA;
        case esm_IO_PPM:
            // ARGB is refused as well, although it has the same pixel size; import can turn it
            // into RGB first.
            if( pixelTypeE != egr_LONG_RGB )
                throw ert_Error( "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: ppm format does not "
                                 "support writing bitmap of pixeltype '%s'",
                                 egr_string( pixelTypeE ).cStr() );
            egr_Ppm().write( outA, *this );
            return outA;
        default: break;
    }
    throw esm_Error( "egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type" );
}

// Mirrors write, but reads no JPEG: that type reaches the final throw.
esm_InStream& egr_Bitmap::read( esm_InStream& inA )
{
    switch( inA.ioType() )
    {
        case esm_IO_ASCII: readText( inA ); return inA;
        case esm_IO_BINARY: readBinary( inA ); return inA;
        case esm_IO_TIFF: egr_Tiff().read( inA, *this ); return inA;
        case esm_IO_BMP: egr_Bmp().read( inA, *this ); return inA;
        case esm_IO_GIF:
            throw ert_NotImplementedError( "esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for GIF "
                                           "format" );
        case esm_IO_PNG:
            throw ert_NotImplementedError( "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for PNG "
                                           "format" );
        case esm_IO_PGM:
            // The io type alone is not enough; the content has to be recognised as well before the
            // reader starts.
            if( !egr_Pgm::isPgm( inA ) )
                throw ert_NotImplementedError( "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io "
                                               "type esm_IO_PGM" );
            egr_Pgm().read( inA, *this );
            return inA;
        case esm_IO_PPM:
            if( !egr_Ppm::isPpm( inA ) )
                throw ert_NotImplementedError( "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io "
                                               "type esm_IO_PPM" );
            egr_Ppm().read( inA, *this );
            return inA;
        case esm_IO_PNM:
            // The extensions pnm and pbm: say what is read instead.
            egr_refuseFile( inA, "esm_InStream& egr_Bitmap::read( esm_InStream& inA )",
                            "PNM and PBM files are not supported; only binary PGM (P5, .pgm) and PPM (P6, .ppm) "
                            "files are read" );
        default: break;
    }
    throw ert_NotImplementedError( "esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type" );
}

esm_OutStream& egr_Bitmap::writeTiff( esm_OutStream& outA, bool lzwCmprA ) const
{
    // The compressed form is refused before any output, and the call below passes false for the
    // same choice.
    if( lzwCmprA )
        throw esm_Error( "esm_OutStream& egr_Bitmap::writeTiff( esm_OutStream& outA, bool lzwCmprA ) const:\nCreation of LZW "
                         "image types is diabled" );
    egr_Tiff().write( outA, *this, false );
    return outA;
}

// Throws for every call, which is why the parameters have no names; write reaches it for the JPEG
// type.
esm_OutStream& egr_Bitmap::writeJpg( esm_OutStream&, int32 ) const
{
    throw ert_NotImplementedError( "esm_OutStream& egr_Bitmap::writeJpg( esm_OutStream& outA, int32 qualityA ) const: not "
                                   "implemented for given io type" );
}

// ================================================================ egr_BitmapObj

egr_BitmapObj& egr_BitmapObj::operator=( const egr_BitmapObj& bitmapA )
{
    // Assigns the bitmap part alone; the ebs_Object part of the target is not assigned.
    egr_Bitmap::operator=( bitmapA );
    return *this;
}

egr_BitmapObj& egr_BitmapObj::operator=( const egr_Bitmap& bitmapA )
{
    egr_Bitmap::operator=( bitmapA );
    return *this;
}

bool egr_BitmapObj::operator==( const ebs_Object& objectA ) const
{
    // An object that cannot be cast to a bitmap object gives null and compares unequal without an
    // error.
    const egr_BitmapObj* otherL = ebs_cast< egr_BitmapObj >( &objectA );
    return otherL != nullptr && egr_Bitmap::operator==( *otherL );
}

namespace
{

// The modes in which a bitmap object is stored as an object (with its class
// header) rather than as an image file.
bool objectForm( esm_IOType ioTypeA )
{
    return ioTypeA == esm_IO_ASCII || ioTypeA == esm_IO_BINARY || ioTypeA == esm_IO_BINARY_2;
}

} // namespace

esm_OutStream& egr_BitmapObj::write( esm_OutStream& outA ) const
{
    // The class header goes before the bitmap in the object forms alone: an image file has to
    // begin with its own format's header.
    if( objectForm( outA.ioType() ) ) ebs_Object::write( outA );
    return egr_Bitmap::write( outA );
}

esm_InStream& egr_BitmapObj::read( esm_InStream& inA )
{
    // Uses the same test as write, so a header is expected exactly where write puts one.
    if( objectForm( inA.ioType() ) ) ebs_Object::read( inA );
    return egr_Bitmap::read( inA );
}

void egr_BitmapObj::free()
{
    // Releases the pixels and leaves an empty bitmap that size can shape again.
    freePixels();
}
