/*
 * Exercises bitmaps apart from painting and stretching: registration of the library's classes,
 * pixel types, memory layout, conversion by import and the stored forms. Most checks build a small
 * bitmap pixel by pixel, run one operation and compare pixels, raw bytes or the exact error text.
 * Equality of bitmaps includes the row padding, so a round trip through a stream is judged on the
 * whole block of bytes. Refusals are tested with equal care, including what state the target is
 * left in. The last part covers the reference-counted object around a bitmap and the pointer that
 * accepts only painting targets.
 */
#include "Graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Basic/ObjectPtr.h"
#include "Basic/ValueObj.h"
#include "Graphics/ClassRegistry.h"
#include "Graphics/Graphics.h"
#include "BitmapSupport.h"
#include "support/ErrorText.h"
#include "support/Pipes.h"
#include "support/WarningCapture.h"
#include "support/TestObjects.h"

namespace
{

class BitmapTest : public GraphicsTest
{
};

} // namespace

TEST_F( BitmapTest, ClassTableAndCreation )
{
    // SetUp has already called this, so the test also requires that a second call leaves the class
    // table intact.
    egr_init();
    const struct
    {
        uint32 id;
        const char* name;
        const char* base;
    } rowsL[] = { { 8192, "egr_NoClass", "egr_NoClass" }, { 8193, "egr_Bitmap", "egr_NoClass" },
                  { 8194, "egr_Bmp", "egr_NoClass" },     { 8195, "egr_Tiff", "egr_NoClass" },
                  { 8197, "egr_Graphics", "ebs_Object" }, { 8199, "egr_Pgm", "egr_NoClass" },
                  { 8201, "egr_Ppm", "egr_NoClass" },     { 8202, "egr_BitmapObj", "ebs_Object" } };
    // The lookup goes by name and compares the number, so a class that is renumbered or moved to
    // another base is noticed. The numbers are what egr_create takes.
    for( const auto& rowL : rowsL )
    {
        const ebs_ClassId& cidL = ebs_classId( rowL.name );
        EXPECT_EQ( cidL.id(), rowL.id ) << rowL.name;
        EXPECT_STREQ( cidL.baseName(), rowL.base ) << rowL.name;
        EXPECT_STREQ( cidL.lib()->name(), "Graphics" );
    }
    ebs_ObjectPtr objectL;
    objectL.adopt( egr_create( 8202 ) );
    ASSERT_NE( ebs_cast< egr_BitmapObj >( objectL.ptr() ), nullptr );
    const egr_BitmapObj& bitmapL = *ebs_cast< egr_BitmapObj >( objectL.ptr() );
    EXPECT_EQ( bitmapL.width(), 0 );
    EXPECT_EQ( bitmapL.pixelType(), egr_LONG_RGB );
    EXPECT_EQ( bitmapL.alignmentExponent(), 2 );
    // Three ways to fail: 8193 is registered but has no creator, 8196 is a reserved slot inside
    // the table, and 8203 is one past the last entry and so gets a different message.
    EXPECT_EQ( errorText( [] { egr_create( 8193 ); } ),
               "ert_Error ebs_Object* egr_create( uint32 classIdA ): creation of class 'egr_Bitmap' is disabled or not "
               "implemented" );
    EXPECT_EQ( errorText( [] { egr_create( 8196 ); } ),
               "ert_Error ebs_Object* egr_create( uint32 classIdA ): creation of class 'egr_Reserved4' is disabled or not "
               "implemented" );
    EXPECT_EQ( errorText( [] { egr_create( 8203 ); } ),
               "ert_Error ebs_Object* egr_create( uint32 classIdA ): cannot create class of type number '8203' class is not "
               "registred" );
}

TEST_F( BitmapTest, PixelTypeNamesAndDepths )
{
    const char* namesL[] = { "egr_BIT_MASK",      "egr_BYTE_GRAY", "egr_SHORT_555_RGB",
                             "egr_SHORT_565_RGB", "egr_LONG_RGB",  "egr_LONG_ARGB" };
    const int32 bitsL[] = { 1, 8, 16, 16, 32, 32 };
    // The index doubles as the enumerator, so both tables must keep the order of the enumeration,
    // from 0 for the mask to 5 for ARGB.
    for( int32 iL = 0; iL < 6; ++iL )
    {
        EXPECT_TRUE( egr_string( egr_PixelType( iL ) ) == namesL[ iL ] );
        EXPECT_EQ( egr_pixelType( ebs_String( namesL[ iL ] ) ), egr_PixelType( iL ) );
        EXPECT_EQ( egr_bitsPerPixel( egr_PixelType( iL ) ), bitsL[ iL ] );
    }
    EXPECT_EQ( errorText( [] { egr_string( egr_PixelType( 6 ) ); } ),
               "ert_Error ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '6'" );
    // The expected text names egr_string, although the depth was asked for.
    EXPECT_EQ( errorText( [] { egr_bitsPerPixel( egr_PixelType( -1 ) ); } ),
               "ert_Error ebs_String egr_string( egr_PixelType pixelTypeA ): invalid type number '-1'" );
    // Names are matched with their case; the lower-case spelling is refused and not mapped to
    // egr_BYTE_GRAY.
    EXPECT_EQ( errorText( [] { egr_pixelType( ebs_String( "egr_byte_gray" ) ); } ),
               "ert_Error egr_PixelType egr_pixelType( const ebs_String& stringA ): invalid string 'egr_byte_gray'" );
}

TEST_F( BitmapTest, ComposeAndDecompose )
{
    // The channels add up to 384 here and to 385 in the next line, and only the second sets the
    // bit. An average cut to an integer would be 128 both times and could not tell them apart.
    EXPECT_EQ( egr_compose( egr_BIT_MASK, 128, 128, 128, 0 ), 0u );
    EXPECT_EQ( egr_compose( egr_BIT_MASK, 129, 128, 128, 0 ), 1u );
    EXPECT_EQ( egr_compose( egr_BYTE_GRAY, 1, 2, 4, 0 ), 2u );
    EXPECT_EQ( egr_compose( egr_SHORT_555_RGB, 255, 255, 255, 0 ), 0x7FFFu );
    // Red 255 gives 31, green 128 gives 32 and blue 8 gives 1: 0xF800 + 0x400 + 1 = 0xFC01.
    EXPECT_EQ( egr_compose( egr_SHORT_565_RGB, 255, 128, 8, 0 ), 0xFC01u );
    EXPECT_EQ( egr_compose( egr_LONG_ARGB, 1, 2, 3, 4 ), 0x04010203u );
    // An unknown type composes to 0 without an error, whereas egr_decompose below refuses one.
    EXPECT_EQ( egr_compose( egr_PixelType( 9 ), 1, 2, 3, 4 ), 0u );
    struct Case
    {
        egr_PixelType type;
        uint32 pixel;
        uint8 r, g, b, a;
    };
    // Short channels are shifted up without filling the low bits, so full five-bit red comes back
    // as 248 and full six-bit green as 252. Grey uses the low byte of 0x1C8 only. The top byte of
    // an RGB pixel is ignored and its alpha reported as 255.
    const Case casesL[] = {
        { egr_BIT_MASK, 1, 255, 255, 255, 255 },          { egr_BYTE_GRAY, 0x1C8, 0xC8, 0xC8, 0xC8, 255 },
        { egr_SHORT_555_RGB, 0x7FFF, 248, 248, 248, 255 }, { egr_SHORT_565_RGB, 0xFFFF, 248, 252, 248, 255 },
        { egr_LONG_RGB, 0xAA112233, 0x11, 0x22, 0x33, 255 }, { egr_LONG_ARGB, 0xAA112233, 0x11, 0x22, 0x33, 0xAA },
    };
    for( const Case& cL : casesL )
    {
        uint8 rL, gL, bL, aL;
        egr_decompose( cL.type, cL.pixel, rL, gL, bL, aL );
        // The four bytes are widened to int, so a mismatch is printed as numbers and not as
        // characters.
        EXPECT_EQ( ( std::vector< int >{ rL, gL, bL, aL } ), ( std::vector< int >{ cL.r, cL.g, cL.b, cL.a } ) ) << cL.type;
    }
    uint8 vL;
    EXPECT_NE( errorText( [ & ] { egr_decompose( egr_PixelType( 7 ), 0, vL, vL, vL, vL ); } ).find( "unknown pixel type" ),
               std::string::npos );
}

TEST_F( BitmapTest, SizingRowLayout )
{
    struct Case
    {
        egr_PixelType type;
        int32 width, height, exponent, bytesPerLine, size;
    };
    // A row takes the bits of its pixels rounded up to whole bytes, then up to a multiple of 2 to
    // the exponent. Nine mask pixels need 2 bytes; exponent 2 makes that 4, and two rows 8. One
    // grey pixel at exponent 4 still takes 16. A width of 0 needs no bytes, whatever the height.
    const Case casesL[] = {
        { egr_BYTE_GRAY, 5, 3, 2, 8, 24 },     { egr_BYTE_GRAY, 5, 3, 0, 5, 15 },  { egr_BIT_MASK, 9, 1, 0, 2, 2 },
        { egr_BIT_MASK, 9, 2, 2, 4, 8 },       { egr_LONG_RGB, 3, 1, 2, 12, 12 },   { egr_SHORT_565_RGB, 3, 2, 2, 8, 16 },
        { egr_SHORT_555_RGB, 3, 1, 0, 6, 6 },  { egr_BYTE_GRAY, 1, 1, 4, 16, 16 },  { egr_LONG_ARGB, 0, 7, 2, 0, 0 },
    };
    for( const Case& cL : casesL )
    {
        egr_Bitmap bitmapL;
        bitmapL.size( cL.type, cL.width, cL.height, cL.exponent );
        EXPECT_EQ( bitmapL.bytesPerLine(), cL.bytesPerLine ) << cL.type << " " << cL.width;
        EXPECT_EQ( bitmapL.size(), cL.size ) << cL.type << " " << cL.width;
        // Sizing opens the clip to the whole bitmap; the maxima are exclusive and therefore equal
        // width and height.
        EXPECT_EQ( bitmapL.clipXMax(), cL.width );
        EXPECT_EQ( bitmapL.clipYMax(), cL.height );
    }
}

TEST_F( BitmapTest, SizeValidatesBeforeChangingAnything )
{
    // Common start of the range errors raised by size itself. The invalid pixel type further down
    // is reported with a different text, so only a fragment is searched there.
    const char* sigL = "ert_RangeError void egr_Bitmap::size( egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 "
                       "alignmentExponentA ):\n";
    egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 2, { 7, 8 } );
    EXPECT_EQ( errorText( [ & ] { bitmapL.size( egr_BYTE_GRAY, -1, 2, 2 ); } ),
               std::string( sigL ) + "negative bitmap size -1 x 2" );
    EXPECT_EQ( errorText( [ & ] { bitmapL.size( egr_BYTE_GRAY, 1, 1, 17 ); } ),
               std::string( sigL ) + "alignment exponent 17 is outside [0, 16]" );
    EXPECT_EQ( errorText( [ & ] { bitmapL.size( egr_BYTE_GRAY, 1, 1, -1 ); } ),
               std::string( sigL ) + "alignment exponent -1 is outside [0, 16]" );
    // 65536 x 65536 x 4 bytes does not fit an int32.
    EXPECT_EQ( errorText( [ & ] { bitmapL.size( egr_LONG_RGB, 65536, 65536, 2 ); } ),
               std::string( sigL ) +
                   "bitmap of 65536 x 65536 pixels of type 'egr_LONG_RGB' with alignment exponent 2 needs more than "
                   "2147483647 bytes" );
    EXPECT_NE( errorText( [ & ] { bitmapL.size( egr_PixelType( 6 ), 1, 1, 2 ); } ).find( "invalid type number '6'" ),
               std::string::npos );
    // Compared only after the five refused calls: none of them may have touched the type, the
    // extents or the pixels.
    EXPECT_TRUE( bitmapL == bitmapOf( egr_BYTE_GRAY, 2, { 7, 8 } ) );
}

TEST_F( BitmapTest, NewBlocksAreZeroedAndBlocksAreReused )
{
    egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 3, { 1, 2, 3, 4, 5, 6 } );
    const uint8* blockL = bitmapL.data();
    // The old block holds two rows of 4 bytes, 8 in all, and the new layout needs 4. Byte 0 is
    // pixel (0, 0) in both layouts, so the old 1 shows through; a caller that wants a blank bitmap
    // must clear a reused block.
    bitmapL.size( egr_BYTE_GRAY, 2, 2, 0 ); // smaller: the block and its bytes stay
    EXPECT_EQ( bitmapL.data(), blockL );
    EXPECT_EQ( bitmapL.getPixel( 0, 0 ), 1u );
    // Five rows of 20 bytes need 100, more than the old block holds.
    bitmapL.size( egr_LONG_RGB, 5, 5, 2 ); // larger: a new block, all zero
    for( int32 iL = 0; iL < bitmapL.size(); ++iL ) ASSERT_EQ( bitmapL.data()[ iL ], 0 ) << iL;
    // With the exact-size flag every other size gets a block of its own.
    bitmapL.exactSize( true );
    bitmapL.size( egr_BYTE_GRAY, 1, 1, 0 );
    // Without the flag the 100-byte block would have been kept for this single byte. Setting the
    // flag alone does not reallocate; the next sizing does.
    EXPECT_EQ( bitmapL.capacity(), 1 );
    EXPECT_TRUE( bitmapL.exactSize() );
}

TEST_F( BitmapTest, WrapUsesTheCallersBuffer )
{
    // Two rows of 3 pixels padded to 4 bytes make 8. The buffer is declared before the bitmap, so
    // it is destroyed after the bitmap that points into it; the bitmap does not own it.
    uint8 bufferL[ 8 ] = { 0 };
    egr_Bitmap bitmapL;
    bitmapL.wrap( bufferL, egr_BYTE_GRAY, 3, 2, 2 );
    EXPECT_FALSE( bitmapL.ownsData() );
    EXPECT_EQ( bitmapL.size(), 8 );
    bitmapL.setPixel( 2, 1, 9 );
    // Row 1 starts at byte 4, so pixel (2, 1) is byte 6.
    EXPECT_EQ( bufferL[ 6 ], 9 );
    // Assignment from a bitmap of the same size writes into the buffer.
    bitmapL = bitmapOf( egr_BYTE_GRAY, 3, { 1, 2, 3, 4, 5, 6 } );
    // The buffer now holds 1, 2, 3, padding, 4, 5, 6, padding. Assignment copied into the caller's
    // memory and did not swap in a block of the bitmap's own.
    EXPECT_EQ( bufferL[ 4 ], 4 );
    EXPECT_EQ( errorText( [ & ] { bitmapL.wrap( nullptr, egr_BYTE_GRAY, 1, 1, 0 ); } ),
               "ert_Error void egr_Bitmap::wrap( void* bufferA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA, "
               "int32 alignmentExponentA ):\nnull buffer for 1 bytes" );
    // A null buffer is accepted when the layout needs no bytes, here 0 columns by 5 rows.
    bitmapL.wrap( nullptr, egr_BYTE_GRAY, 0, 5, 0 );
    EXPECT_EQ( bitmapL.size(), 0 );
}

TEST_F( BitmapTest, PixelAccessByDepth )
{
    egr_Bitmap shortL = bitmapOf( egr_SHORT_565_RGB, 2, { 0x8000, 0x7FFF } );
    // 0x8000 has bit 15 set and is widened to 0xFFFF8000. Code that compares 16-bit pixels with
    // plain constants has to mask the upper half, as the import test does.
    EXPECT_EQ( shortL.getPixel( 0, 0 ), 4294934528u ); // sign-extended
    EXPECT_EQ( shortL.getPixel( 1, 0 ), 0x7FFFu );
    // The first pixel goes into the highest bit, so 1, 0, 1 gives 0xA0. The ninth pixel opens a
    // second byte, and its value 7 stores a single bit there without spilling into its neighbours.
    egr_Bitmap maskL = bitmapOf( egr_BIT_MASK, 9, { 1, 0, 1, 0, 0, 0, 0, 0, 7 } );
    EXPECT_EQ( maskL.data()[ 0 ], 0xA0 );
    EXPECT_EQ( maskL.data()[ 1 ], 0x80 );
    maskL.setPixel( 2, 0, 0 );
    EXPECT_EQ( maskL.getPixel( 2, 0 ), 0u );
    egr_Bitmap grayL;
    grayL.size( egr_BYTE_GRAY, 5, 2, 2 );
    // Values wider than the pixel are cut to it: 0x1FF is stored as 0xFF and must not carry into
    // the next byte.
    grayL.setPixel( 1, 1, 0x1FF );
    EXPECT_EQ( grayL.data()[ 9 ], 0xFF ); // row 1 starts at byte 8
}

TEST_F( BitmapTest, CopyAndEqualityIncludePadding )
{
    egr_Bitmap aL = bitmapOf( egr_BYTE_GRAY, 3, { 1, 2, 3 } );
    // The copy gets a block of its own, so the change to bL below cannot reach aL.
    egr_Bitmap bL( aL );
    EXPECT_TRUE( aL == bL );
    EXPECT_TRUE( bL.ownsData() );
    // Three grey pixels at exponent 2 occupy 4 bytes, so byte 3 belongs to no pixel and still
    // makes the two bitmaps unequal.
    bL.data()[ 3 ] = 1; // the padding byte
    EXPECT_FALSE( aL == bL );
    egr_Bitmap cL = bitmapOf( egr_BYTE_GRAY, 3, { 1, 2, 3 }, 0 );
    EXPECT_FALSE( aL == cL ); // another exponent
    // Assigning a bitmap to itself must not release or clear the block it is about to copy from.
    aL = aL;
    EXPECT_EQ( aL.getPixel( 2, 0 ), 3u );
}

TEST_F( BitmapTest, ImportConversions )
{
    struct Case
    {
        egr_PixelType from;
        uint32 pixel;
        egr_PixelType to;
        bool useAlpha;
        uint32 expected;
    };
    // Grey 200 gives 25 in five bits and 50 in six: 0xC800 + 0x640 + 0x19 = 0xCE59. ARGB to RGB
    // without the alpha flag carries the top byte along unchanged. For a mask, a single low bit is
    // enough to set the pixel, be it grey 3, blue 1 or alpha 1, unlike the replicating stretch,
    // which sets it from 0x80. The top byte of an RGB pixel does not count for a mask.
    const Case casesL[] = {
        { egr_SHORT_555_RGB, 0x7FFF, egr_LONG_RGB, false, 0xF8F8F8 },
        { egr_BYTE_GRAY, 200, egr_SHORT_565_RGB, false, 0xCE59 },
        { egr_LONG_RGB, 0xFF8040, egr_SHORT_565_RGB, false, 0xFC08 },
        { egr_LONG_ARGB, 0xC8FF8040, egr_SHORT_565_RGB, false, 0xFC08 },
        { egr_LONG_ARGB, 0xC8FF8040, egr_SHORT_565_RGB, true, 0xCE59 }, // alpha 200 as grey
        { egr_SHORT_565_RGB, 0xFFFF, egr_LONG_RGB, false, 0xF8FCF8 },
        { egr_BYTE_GRAY, 0x12, egr_LONG_RGB, false, 0x121212 },
        { egr_BIT_MASK, 1, egr_LONG_RGB, false, 0xFFFFFF },
        { egr_BIT_MASK, 1, egr_SHORT_565_RGB, false, 0xFFFF },
        { egr_LONG_ARGB, 0x7F000000, egr_LONG_RGB, true, 0x7F7F7F },
        { egr_LONG_ARGB, 0x7F102030, egr_LONG_RGB, false, 0x7F102030 },
        { egr_LONG_RGB, 0x01000000, egr_BIT_MASK, false, 0 },
        { egr_LONG_RGB, 0x000001, egr_BIT_MASK, false, 1 },
        { egr_LONG_ARGB, 0x01000000, egr_BIT_MASK, true, 1 },
        { egr_BYTE_GRAY, 3, egr_BIT_MASK, false, 1 },
    };
    for( const Case& cL : casesL )
    {
        const egr_Bitmap srcL = bitmapOf( cL.from, 1, { cL.pixel } );
        egr_Bitmap dstL;
        // The target starts out empty; import gives it the type, extents and alignment before it
        // converts.
        dstL.import( srcL, cL.to, 0, cL.useAlpha );
        EXPECT_EQ( dstL.pixelType(), cL.to );
        // 16-bit pixels come back sign-extended.
        const uint32 maskL = dstL.bitsPerPixel() == 16 ? 0xFFFF : 0xFFFFFFFF;
        EXPECT_EQ( dstL.getPixel( 0, 0 ) & maskL, cL.expected ) << cL.from << " -> " << cL.to;
    }
    // Only the row padding changes: the 16-bit and RGB types re-align (grey,
    // mask and ARGB have no such pair, see below).
    for( egr_PixelType typeL : { egr_SHORT_555_RGB, egr_SHORT_565_RGB, egr_LONG_RGB } )
    {
        // Packed rows of three pixels take 6 bytes at 16 bits and 12 at 32 bits; exponent 3 raises
        // them to 8 and 16. Copying the block as a whole would shift the second row, so the rows
        // have to be copied one by one.
        const egr_Bitmap packedL = bitmapOf( typeL, 3, { 1, 2, 3, 4, 5, 6 }, 0 );
        egr_Bitmap alignedL;
        alignedL.import( packedL, typeL, 3, false );
        EXPECT_EQ( alignedL.bytesPerLine(), typeL == egr_LONG_RGB ? 16 : 8 );
        EXPECT_EQ( pixelsOf( alignedL ), pixelsOf( packedL ) );
    }
    // A bitmap imports itself.
    egr_Bitmap selfL = bitmapOf( egr_BYTE_GRAY, 2, { 5, 6 } );
    // The target is resized from one to four bytes per pixel while it is also the source, so the
    // old pixels have to be kept until they are converted.
    selfL.import( selfL, egr_LONG_RGB, 2, false );
    EXPECT_EQ( pixelsOf( selfL ), ( std::vector< uint32 >{ 0x050505, 0x060606 } ) );
}

TEST_F( BitmapTest, ImportRefusesMissingConversionsAfterSizing )
{
    struct Case
    {
        egr_PixelType from, to;
        bool useAlpha;
        int32 exponent; // the target's; the source's is 2
        const char* text;
    };
    // These pairs have no conversion, although some of the opposite directions exist, such as grey
    // to RGB. The alpha flag can decide: ARGB to a mask works with it, as tested above, and is
    // refused without it.
    const Case casesL[] = {
        { egr_LONG_ARGB, egr_BIT_MASK, false, 2, "'egr_LONG_ARGB' to 'egr_BIT_MASK'" },
        { egr_LONG_RGB, egr_BYTE_GRAY, false, 2, "'egr_LONG_RGB' to 'egr_BYTE_GRAY'" },
        { egr_BIT_MASK, egr_BYTE_GRAY, false, 2, "'egr_BIT_MASK' to 'egr_BYTE_GRAY'" },
        { egr_LONG_RGB, egr_LONG_ARGB, false, 2, "'egr_LONG_RGB' to 'egr_LONG_ARGB'" },
        { egr_BYTE_GRAY, egr_SHORT_555_RGB, false, 2, "'egr_BYTE_GRAY' to 'egr_SHORT_555_RGB'" },
        // The own type at another exponent is no pair of the table either.
        { egr_BYTE_GRAY, egr_BYTE_GRAY, false, 0, "'egr_BYTE_GRAY' to 'egr_BYTE_GRAY'" },
        { egr_BIT_MASK, egr_BIT_MASK, false, 0, "'egr_BIT_MASK' to 'egr_BIT_MASK'" },
        { egr_LONG_ARGB, egr_LONG_ARGB, true, 3, "'egr_LONG_ARGB' to 'egr_LONG_ARGB'" },
    };
    for( const Case& cL : casesL )
    {
        const egr_Bitmap srcL = bitmapOf( cL.from, 2, { 1, 2 } );
        egr_Bitmap dstL;
        EXPECT_EQ( errorText( [ & ] { dstL.import( srcL, cL.to, cL.exponent, cL.useAlpha ); } ),
                   std::string( "ert_NotImplementedError import( const egr_Bitmap&, egr_PixelType, int32, bool ): "
                                "conversion of bitmap from type " ) +
                       cL.text + " not implemented" );
        // The target already has the new type and extents when the conversion is refused. A caller
        // that catches the error must not expect the old contents, in contrast to a refused size
        // call.
        EXPECT_EQ( dstL.pixelType(), cL.to );
        EXPECT_EQ( dstL.width(), 2 );
    }
}

TEST_F( BitmapTest, TextFormExact )
{
    const egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 2, { 0, 255 } );
    // The text form lists pixels and not raw bytes: the two padding bytes of this row do not
    // appear.
    EXPECT_EQ( bitmapBytes( bitmapL, esm_IO_ASCII ),
               "egr_Bitmap version = 1.00 \nwidth =              2\nheight =             1\npixel type =         "
               "egr_BYTE_GRAY\nalignment exponent = 2\narray =              0 255 \n" );
    const egr_Bitmap shortL = bitmapOf( egr_SHORT_555_RGB, 1, { 0x8000 } );
    // The text takes the sign-extended value of getPixel, so 0x8000 is written as 4294934528 and
    // not as 32768. Readers have to accept that and keep the low 16 bits.
    EXPECT_NE( bitmapBytes( shortL, esm_IO_ASCII ).find( "array =              4294934528 \n" ), std::string::npos );
}

TEST_F( BitmapTest, StoredFormsReadBack )
{
    // One bitmap for each pixel type plus an empty one, with alignment exponents 0, 2 and 3. The
    // mask has 9 columns, so its rows end within a byte.
    const egr_Bitmap bitmapsL[] = {
        bitmapOf( egr_BIT_MASK, 9, { 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1 } ),
        bitmapOf( egr_BYTE_GRAY, 3, { 0, 128, 255, 1, 2, 3 } ),
        bitmapOf( egr_SHORT_555_RGB, 3, { 0x7FFF, 0x8000, 0 }, 0 ),
        bitmapOf( egr_SHORT_565_RGB, 1, { 0xFFFF, 0x1234 } ),
        bitmapOf( egr_LONG_RGB, 2, { 0x123456, 0xFFFFFF } ),
        bitmapOf( egr_LONG_ARGB, 2, { 0xFF123456, 0x01020304 }, 3 ),
        egr_Bitmap(),
    };
    for( const egr_Bitmap& bitmapL : bitmapsL )
    {
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            egr_Bitmap backL;
            readBitmap( backL, bitmapBytes( bitmapL, modeL ), modeL );
            // Equality covers type, alignment and padding, so a reader that restored only the
            // pixel values would fail here.
            EXPECT_TRUE( backL == bitmapL ) << bitmapL.pixelType() << " mode " << modeL;
        }
    }
    // Binary carries the padding bytes.
    egr_Bitmap paddedL = bitmapOf( egr_BYTE_GRAY, 1, { 5 } );
    paddedL.data()[ 3 ] = 9;
    egr_Bitmap backL;
    readBitmap( backL, bitmapBytes( paddedL, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_TRUE( backL == paddedL );
    // The header is five 32-bit numbers: version 1.00 as 100, width, height, pixel type and
    // alignment exponent. The row follows with its padding; \11 is octal for the 9 set above. The
    // length 4 is passed explicitly because the string contains zero bytes.
    EXPECT_EQ( bitmapBytes( paddedL, esm_IO_BINARY ),
               u32le( 100 ) + u32le( 1 ) + u32le( 1 ) + u32le( 1 ) + u32le( 2 ) + std::string( "\5\0\0\11", 4 ) );
}

TEST_F( BitmapTest, StoredFormRefusals )
{
    egr_Bitmap bitmapL;
    // The stored version is one step newer than the 1.00 this class writes, and that alone must
    // stop the read.
    std::string textL = "egr_Bitmap version = 1.01 width = 1 height = 1 pixel type = egr_BYTE_GRAY alignment exponent = 0 "
                        "array = 0";
    EXPECT_EQ( errorText( [ & ] { readBitmap( bitmapL, textL, esm_IO_ASCII ); } ),
               "ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class "
               "'egr_Bitmap' of version '1.00':\nDetected data block with higher version number '1.01'.\nProbably an "
               "update of the KMX library is required." );
    // A size the stream cannot hold is refused before anything is allocated.
    const std::string hugeL = u32le( 100 ) + u32le( 30000 ) + u32le( 30000 ) + u32le( 1 ) + u32le( 0 ) + "xy";
    EXPECT_NE( errorText( [ & ] { readBitmap( bitmapL, hugeL, esm_IO_BINARY ); } )
                   .find( "needs 30000 rows of 30000 bytes, more than the 2 bytes left in the stream" ),
               std::string::npos );
    textL = "egr_Bitmap version = 1.00 width = 100 height = 100 pixel type = egr_BYTE_GRAY alignment exponent = 0 array = 1";
    EXPECT_NE( errorText( [ & ] { readBitmap( bitmapL, textL, esm_IO_ASCII ); } ).find( "bytes left in the stream" ),
               std::string::npos );
    // Pixels missing at the end are an error, also where the check above
    // leaves room (the bytes of "array =") and where the stream cannot tell
    // its length.
    egr_Bitmap shortL;
    // Six pixels are announced and four given. The fifth has index 4, which is column 4 % 3 = 1
    // and row 4 / 3 = 1, the position named in the error.
    textL = "egr_Bitmap version = 1.00 width = 3 height = 2 pixel type = egr_BYTE_GRAY alignment exponent = 0 "
            "array = 1 2 3 4";
    EXPECT_NE( errorText( [ & ] { readBitmap( shortL, textL, esm_IO_ASCII ); } )
                   .find( "pixel ( 1, 1 ) is missing or unreadable" ),
               std::string::npos );
    PipeStream pipeL( textL, esm_IO_ASCII );
    EXPECT_NE( errorText( [ & ] { shortL.read( *pipeL ); } ).find( "pixel ( 1, 1 ) is missing or unreadable" ),
               std::string::npos );
    const std::string badTypeL = u32le( 100 ) + u32le( 1 ) + u32le( 1 ) + u32le( 77 ) + u32le( 0 ) + "x";
    EXPECT_NE( errorText( [ & ] { readBitmap( bitmapL, badTypeL, esm_IO_BINARY ); } ).find( "invalid pixel type 77" ),
               std::string::npos );
    // The width is stored as the two's complement of 4 and must be read as signed; taken as
    // unsigned it would be about 4.29e9.
    const std::string negativeL = u32le( 100 ) + u32le( uint32( -4 ) ) + u32le( 1 ) + u32le( 1 ) + u32le( 0 );
    EXPECT_NE( errorText( [ & ] { readBitmap( bitmapL, negativeL, esm_IO_BINARY ); } ).find( "negative bitmap size -4 x 1" ),
               std::string::npos );
    // bitmapL went through the refusals that come before any pixel is read and must still be
    // empty. The reads that fail in the middle of the pixels use shortL, whose state is not
    // checked.
    EXPECT_EQ( bitmapL.width(), 0 );
}

TEST_F( BitmapTest, BitmapsWithoutPixelsCostNothing )
{
    // 0 x 2^30: no bytes, so no row is visited when written or read.
    egr_Bitmap emptyL;
    emptyL.size( egr_BYTE_GRAY, 0, 1 << 30, 2 );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BMP, esm_IO_TIFF, esm_IO_PGM } )
    {
        const std::string bytesL = bitmapBytes( emptyL, modeL );
        // The limit leaves room for a header only. Even one byte written per row would make 2^30
        // bytes.
        EXPECT_LT( bytesL.size(), 1200u ) << modeL;
        egr_Bitmap backL;
        readBitmap( backL, bytesL, modeL );
        // The height must survive although no pixel backs it up, so it has to come from the
        // header.
        EXPECT_EQ( backL.height(), 1 << 30 ) << modeL;
    }
}

TEST_F( BitmapTest, ConversionsPaintingAndStretchingWithoutPixels )
{
    // 0 x 2e9 and 2e9 x 0 bitmaps of every type: their rows hold no bytes,
    // so nothing visits them (each of these took seconds over empty rows).
    const egr_PixelType typesL[] = { egr_BIT_MASK,      egr_BYTE_GRAY, egr_SHORT_555_RGB,
                                     egr_SHORT_565_RGB, egr_LONG_RGB,  egr_LONG_ARGB };
    for( const auto& shapeL : { std::pair< int32, int32 >{ 0, 2000000000 }, { 2000000000, 0 } } )
        for( egr_PixelType fromL : typesL )
        {
            egr_Bitmap emptyL;
            // Types whose rows of 2e9 pixels would exceed int32 bytes cannot be sized and are
            // skipped: 16-bit pixels would need 4e9 bytes. Grey fits with 2e9. Exponent 0 avoids
            // padding on top of that.
            if( errorText( [ & ] { emptyL.size( fromL, shapeL.first, shapeL.second, 0 ); } ) != "(no error)" ) continue;
            for( egr_PixelType toL : typesL )
            {
                SCOPED_TRACE( std::to_string( shapeL.first ) + " " + std::to_string( fromL ) + " -> " + std::to_string( toL ) );
                // Rows of 2e9 pixels beyond int32 bytes are refused.
                egr_Bitmap importedL;
                // Import may refuse the pair of types or the size of the target row. Only when it
                // succeeds are the height and the empty block checked.
                if( errorText( [ & ] { importedL.import( emptyL, toL, 3, true ); } ) == "(no error)" )
                {
                    EXPECT_EQ( importedL.height(), shapeL.second );
                    EXPECT_EQ( importedL.size(), 0 );
                }
                egr_Bitmap targetL;
                targetL.size( toL, 8, 8, 2 );
                // The stretches end, drawing nothing or refusing the pair of types.
                errorText( [ & ] { targetL.stretchInterpolation( 0, 0, 8, 8, emptyL, 0, 0, shapeL.first, shapeL.second ); } );
                // The error text is dropped on purpose: refusing and drawing nothing are both
                // accepted, and what counts is that the call returns.
                errorText( [ & ] { targetL.stretchPixelReplication( 0, 0, 8, 8, emptyL, 0, 0, shapeL.first, shapeL.second ); } );
            }
            const WarningCapture warningsL; // bit masks are not painted
            emptyL.fillRect( 0, 0, shapeL.first, shapeL.second, 1 );
            emptyL.fillOval( 0, 0, shapeL.first, shapeL.second, 1 );
            emptyL.drawOval( 0, 0, shapeL.first, shapeL.second, 1 );
            emptyL.drawLine( 0, 0, shapeL.first, shapeL.second, 1 );
            EXPECT_EQ( emptyL.size(), 0 );
        }
}

TEST_F( BitmapTest, ModesWithoutReaderOrWriter )
{
    const egr_Bitmap rgbL = bitmapOf( egr_LONG_RGB, 1, { 1 } );
    struct Case
    {
        esm_IOType mode;
        const char* text;
    };
    // Modes that cannot write an RGB bitmap. PGM stands here because of the pixel type and not the
    // format: it takes grey, and PPM below refuses grey in turn.
    const Case writesL[] = {
        { esm_IO_BINARY_2, "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type" },
        { esm_IO_BINARY_3, "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type" },
        { esm_IO_PCX, "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const: unsupported io type" },
        { esm_IO_TIFF_LZW,
          "esm_Error egr_Bitmap::write( esm_OutStream& outA ) const:\nCreation of LZW image types is diabled" },
        { esm_IO_GIF, "ert_NotImplementedError esm_OutStream& egr_Bitmap::write(esm_OutStream& outA ) const: GIF format "
                      "is not supported yet " },
        { esm_IO_JPEG, "ert_NotImplementedError esm_OutStream& egr_Bitmap::writeJpg( esm_OutStream& outA, int32 qualityA "
                       ") const: not implemented for given io type" },
        { esm_IO_PGM, "ert_Error esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: pgm format does not "
                      "support writing bitmap of pixeltype 'egr_LONG_RGB'" },
    };
    for( const Case& cL : writesL ) EXPECT_EQ( errorText( [ & ] { bitmapBytes( rgbL, cL.mode ); } ), cL.text );
    EXPECT_NE( errorText( [ & ] { bitmapBytes( bitmapOf( egr_BYTE_GRAY, 1, { 1 } ), esm_IO_PPM ); } )
                   .find( "ppm format does not support writing bitmap of pixeltype 'egr_BYTE_GRAY'" ),
               std::string::npos );
    esm_OutMemStream lzwL( esm_IO_BINARY );
    // Calling writeTiff directly with compression must be refused as well, with its own signature
    // in the text and not that of write.
    EXPECT_EQ( errorText( [ & ] { rgbL.writeTiff( lzwL, true ); } ),
               "esm_Error esm_OutStream& egr_Bitmap::writeTiff( esm_OutStream& outA, bool lzwCmprA ) const:\nCreation of "
               "LZW image types is diabled" );
    const Case readsL[] = {
        { esm_IO_GIF, "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for "
                      "GIF format" },
        { esm_IO_PNG, "ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for "
                      "PNG format" },
        { esm_IO_PGM, "ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for "
                      "io type esm_IO_PGM" },
        { esm_IO_PPM, "ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for "
                      "io type esm_IO_PPM" },
        { esm_IO_JPEG, "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented "
                       "for given io type" },
        { esm_IO_BINARY_2, "ert_NotImplementedError esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not "
                           "implemented for given io type" },
    };
    egr_Bitmap bitmapL;
    // The bytes start with P7, the signature of neither PGM nor PPM, so those two modes end in the
    // error as well; a PGM file written by this library is read back in the tests around this one.
    for( const Case& cL : readsL ) EXPECT_EQ( errorText( [ & ] { readBitmap( bitmapL, "P7 not an image", cL.mode ); } ), cL.text );
    EXPECT_TRUE( egr_isImageFileIOType( esm_IO_TIFF ) && egr_isImageFileIOType( esm_IO_PPM ) );
    EXPECT_FALSE( egr_isImageFileIOType( esm_IO_BINARY_3 ) || egr_isImageFileIOType( esm_IOType( 17 ) ) );
}

TEST_F( BitmapTest, BitmapObjectStoredFormsAndAssignment )
{
    egr_BitmapObj bitmapL( bitmapOf( egr_BYTE_GRAY, 2, { 0, 255 } ) );
    const std::string textL = writeToString( bitmapL, esm_IO_ASCII );
    // The object's text form is its class name followed by the unchanged form of the bitmap it
    // holds.
    EXPECT_EQ( textL.substr( 0, 35 ), "egr_BitmapObj egr_Bitmap version = " );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BMP, esm_IO_TIFF, esm_IO_PGM } )
    {
        const std::string bytesL = writeToString( bitmapL, modeL );
        // The reader is told to find the mode from the bytes, except for PGM, which is named
        // outright. The check of ioType after reading shows that BMP and TIFF were recognised.
        esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), modeL == esm_IO_PGM ? esm_IO_PGM : esm_IO_AUTO );
        if( modeL == esm_IO_ASCII || modeL == esm_IO_BINARY )
        {
            ebs_ObjectPtr readL;
            // The pointer starts empty: load takes the class from the stream and creates the
            // object. This works only for the two modes that store the class in front of the
            // bitmap.
            readL.load( inL );
            EXPECT_TRUE( *readL == bitmapL ) << modeL;
            continue;
        }
        egr_BitmapObj readL;
        readL.read( inL ); // an image file: the bitmap's file form alone
        EXPECT_EQ( inL.ioType(), modeL );
        EXPECT_TRUE( readL == bitmapL ) << modeL;
    }
    const ebs_ObjectPtr cloneL = bitmapL.clone();
    EXPECT_TRUE( *cloneL == bitmapL );
    // Comparing with an object of another class gives false and no error, while assigning from one
    // is refused below.
    EXPECT_FALSE( asObject( bitmapL ) == asObject( ebs_IntObj() ) );
    EXPECT_EQ( errorText( [ & ] { bitmapL = asObject( ebs_IntObj() ); } ),
               "ert_Error ebs_Object& egr_BitmapObj::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'egr_BitmapObj&'" );
    // The refused assignment must leave the bitmap as it was.
    EXPECT_EQ( bitmapL.width(), 2 );
    bitmapL.free();
    // free drops the pixels and sets the extents to 0 but keeps the pixel type, so the object can
    // still be stored.
    EXPECT_EQ( bitmapL.size(), 0 );
    EXPECT_EQ( bitmapL.width(), 0 );
    EXPECT_EQ( bitmapL.pixelType(), egr_BYTE_GRAY );
    // The bitmap's part is its header of five 4-byte numbers with no pixel bytes after it; the
    // other 6 bytes are what the object form puts in front.
    EXPECT_EQ( writeToString( bitmapL, esm_IO_BINARY ).size(), 6u + 20u );
}

namespace
{

// A painting target that records what it is asked.
class RecordingGraphics : public egr_Graphics
{
public:
    // These four have empty bodies. Size, lines and rectangles are left to the defaults of the
    // base class, which a later test relies on.
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override {}
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
};

} // namespace

TEST_F( BitmapTest, GraphicsPointerAcceptsOnlyPaintingTargets )
{
    ebs_ObjectPtr targetL;
    targetL.adopt( new RecordingGraphics() );
    egr_GraphicsPtr graphicsL;
    graphicsL = targetL;
    // The general pointer and the painting pointer must refer to the same object once it is cast
    // to egr_Graphics.
    EXPECT_EQ( graphicsL.ptr(), static_cast< egr_Graphics* >( ebs_cast< egr_Graphics >( targetL.ptr() ) ) );
    // Both pointers hold a reference now: adopt took over the one from creation, and the
    // assignment added another.
    EXPECT_EQ( targetL->refCount(), 2 );
    ebs_ObjectPtr otherL;
    otherL.adopt( new ebs_IntObj() );
    EXPECT_EQ( errorText( [ & ] { graphicsL = otherL; } ),
               "ert_Error egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert "
               "class 'ebs_IntObj*' to 'egr_Graphics*'" );
    // The refused assignment keeps the previous target and does not leave the pointer null.
    EXPECT_FALSE( graphicsL.isNull() );
    // A null pointer is no wrong class: it is accepted, clears the target and gives its reference
    // back, so the count returns to 1.
    graphicsL = ebs_ObjectPtr();
    EXPECT_TRUE( graphicsL.isNull() );
    EXPECT_EQ( targetL->refCount(), 1 );
}

namespace
{

// A target with a surface of its own that records the lines it is given.
class SizedGraphics : public RecordingGraphics
{
public:
    // Only the width and the line are overridden; the height and rectangles still come from the
    // base class.
    int32 width() const override { return 640; }
    void drawLine( int32 x1A, int32, int32, int32 ) const override { lastLineE = x1A; }
    // Mutable because drawLine is const in the interface. The start value -1 differs from the 7
    // passed in the test, so a call that does not arrive is noticed.
    mutable int32 lastLineE = -1;
};

} // namespace

TEST_F( BitmapTest, GraphicsSizeAndOutlinesHaveDefaults )
{
    // Targets that show only bitmaps and markers know no size and ignore
    // lines and rectangles; a target that has them is reached through the
    // interface.
    const RecordingGraphics plainL;
    // The calls go through a reference to the base class, as a caller would make them, so the
    // virtual dispatch is tested and not just the methods of the derived class.
    const egr_Graphics& plainRefL = plainL;
    EXPECT_EQ( plainRefL.width(), 0 );
    EXPECT_EQ( plainRefL.height(), 0 );
    plainRefL.drawLine( 0, 0, 5, 5 );
    plainRefL.drawRect( 0, 0, 5, 5 );
    const SizedGraphics sizedL;
    const egr_Graphics& sizedRefL = sizedL;
    EXPECT_EQ( sizedRefL.width(), 640 );
    sizedRefL.drawLine( 7, 0, 5, 5 );
    EXPECT_EQ( sizedL.lastLineE, 7 );
}
