/*
 * Checks the BMP reader and writer byte for byte against files assembled by hand. BmpFile starts
 * out as the header of a 1 x 1, 24-bit image; a test changes a few fields, calls bytes() and
 * either compares the result with what the engine wrote or feeds it to readBitmap. The failing
 * inputs fall into two groups: unsupported headers give one warning and leave the target bitmap as
 * it was, while sizes the file cannot hold raise an error. The cases sit in tables, and each pass
 * of a loop reads into a new bitmap.
 */
#include "Graphics/Bmp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BitmapSupport.h"

namespace
{

class BmpTest : public GraphicsTest
{
};

// The fields of a hand-made BMP file; the offset defaults to the end of the
// palette.
struct BmpFile
{
    int32 width = 1;
    int32 height = 1;
    uint32 bits = 24;
    std::string palette; // 4 bytes per entry: blue, green, red, 0
    std::string rows;
    uint32 compression = 0;
    uint32 planes = 1;
    uint32 headerSize = 40;
    uint32 colorsUsed = 0;
    // A negative value asks bytes() to compute the offset; zero and above are written as given,
    // even if they point outside the file.
    int64 offset = -1;
    std::string magic = "BM";

    // Joins the 14-byte file header, the 40-byte info header, the palette and the rows, with no
    // checks, so inconsistent files can be built. The 54 stays fixed even when headerSize is
    // changed. A gap before the pixels has to be put into rows together with a matching offset,
    // because nothing is inserted here.
    std::string bytes() const
    {
        const uint32 offsetL = offset >= 0 ? uint32( offset ) : uint32( 54 + palette.size() );
        return magic + u32le( uint32( 54 + palette.size() + rows.size() ) ) + u32le( 0 ) + u32le( offsetL ) +
               u32le( headerSize ) + u32le( uint32( width ) ) + u32le( uint32( height ) ) + u16le( planes ) + u16le( bits ) +
               u32le( compression ) + u32le( 0 ) + u32le( 0 ) + u32le( 0 ) + u32le( colorsUsed ) + u32le( 0 ) + palette +
               rows;
    }
};

// 256 entries of 4 bytes, 1024 in total. The braces build each entry from a list of characters, so
// zero bytes are kept instead of ending the string.
std::string grayPalette()
{
    std::string outL;
    for( int iL = 0; iL < 256; ++iL ) outL += std::string{ char( iL ), char( iL ), char( iL ), 0 };
    return outL;
}

// Takes red, green, blue but stores blue first, as the file does: entry( 9, 8, 7 ) gives the bytes
// 7, 8, 9, 0.
std::string entry( int rA, int gA, int bA )
{
    return std::string{ char( bA ), char( gA ), char( rA ), 0 };
}

} // namespace

TEST_F( BmpTest, GrayBitmapsAreWrittenWithAGrayPalette )
{
    const egr_Bitmap grayL = bitmapOf( egr_BYTE_GRAY, 3, { 1, 2, 3, 4, 5, 6 } );
    const std::string fileL = bitmapBytes( grayL, esm_IO_BMP );
    // 54 header bytes, 1024 of palette and two rows of 3 pixels padded to 4 bytes: 54 + 1024 + 8 =
    // 1086.
    ASSERT_EQ( fileL.size(), 1086u );
    BmpFile expectedL;
    expectedL.width = 3;
    expectedL.height = 2;
    expectedL.bits = 8;
    expectedL.palette = grayPalette();
    expectedL.rows = bytes( { 4, 5, 6, 0, 1, 2, 3, 0 } ); // bottom row first
    EXPECT_EQ( fileL, expectedL.bytes() );
    egr_Bitmap backL;
    // The format is left to detection here, so this also checks that the written file is
    // recognised as a BMP.
    readBitmap( backL, fileL, esm_IO_AUTO );
    EXPECT_TRUE( backL == grayL );
}

TEST_F( BmpTest, ColourBitmapsAreWrittenAs24Bit )
{
    const std::string fileL = bitmapBytes( bitmapOf( egr_LONG_RGB, 1, { 0x00112233 } ), esm_IO_BMP );
    BmpFile expectedL;
    // One pixel takes 3 bytes in the order blue, green, red, and a zero pads the row to 4. That
    // makes the file 54 + 4 = 58 bytes long.
    expectedL.rows = bytes( { 0x33, 0x22, 0x11, 0 } );
    EXPECT_EQ( fileL, expectedL.bytes() );
    EXPECT_EQ( fileL.size(), 58u );
    // Width 3: rows of 9 bytes and 3 padding bytes; every colour type as RGB.
    const egr_Bitmap sourcesL[] = { bitmapOf( egr_LONG_RGB, 3, { 0x010203, 0x040506, 0x070809 } ),
                                    bitmapOf( egr_LONG_ARGB, 3, { 0xFF010203, 0x44040506, 0x00070809 } ) };
    for( const egr_Bitmap& srcL : sourcesL )
    {
        const std::string wideL = bitmapBytes( srcL, esm_IO_BMP );
        EXPECT_EQ( wideL.substr( 54 ), bytes( { 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0 } ) );
        egr_Bitmap backL;
        readBitmap( backL, wideL, esm_IO_BMP );
        EXPECT_EQ( backL.pixelType(), egr_LONG_RGB );
        EXPECT_EQ( pixelsOf( backL ), ( std::vector< uint32 >{ 0x010203, 0x040506, 0x070809 } ) );
    }
    const std::string shortL = bitmapBytes( bitmapOf( egr_SHORT_565_RGB, 1, { 0xFFFF } ), esm_IO_BMP );
    // The 5-bit channels widen as 31 * 8 = 248 and the 6-bit green as 63 * 4 = 252, so white in
    // 565 does not become 255.
    EXPECT_EQ( shortL.substr( 54 ), bytes( { 248, 252, 248, 0 } ) );
    // Bit masks are refused before a byte is written.
    esm_OutMemStream outL( esm_IO_BMP );
    EXPECT_EQ( errorText( [ & ] { bitmapOf( egr_BIT_MASK, 1, { 1 } ).write( outL ); } ),
               "ert_NotImplementedError void egr_Bmp::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ): bitmaps of "
               "pixel type 'egr_BIT_MASK' cannot be written as BMP files" );
    EXPECT_EQ( outL.size(), 0 );
}

TEST_F( BmpTest, ReadsEveryUncompressedDepth )
{
    struct Case
    {
        const char* name;
        BmpFile file;
        egr_PixelType type;
        std::vector< uint32 > pixels;
    };
    BmpFile oneL;
    oneL.width = 10, oneL.height = 1, oneL.bits = 1;
    oneL.palette = entry( 0, 0, 0 ) + entry( 255, 0, 0 );
    // The highest bit is the leftmost pixel: 0xA5 is 10100101 and the top two bits of 0x40 are 01,
    // which gives the ten pixels. The other six bits and the two zero bytes are filler.
    oneL.rows = bytes( { 0xA5, 0x40, 0, 0 } );
    BmpFile fourL;
    fourL.width = 5, fourL.height = 1, fourL.bits = 4;
    // colorsUsed stays 0, which means a full palette of 16 entries for 4 bits, hence the 14 black
    // ones added behind the two in use.
    fourL.palette = entry( 1, 2, 3 ) + entry( 4, 5, 6 ) + std::string( 14 * 4, '\0' );
    // The high nibble comes first, giving the indices 0, 1, 1, 0, 1. The final F lies beyond the
    // width of 5 and must not show up as a pixel.
    fourL.rows = bytes( { 0x01, 0x10, 0x1F, 0 } ); // 3 bytes of pixels, 1 skipped
    BmpFile paletteL;
    paletteL.width = 2, paletteL.height = 2, paletteL.bits = 8;
    paletteL.palette = grayPalette();
    // One coloured entry is enough to turn the result from grey into RGB. The file stores the row
    // 7, 1 first, so it is the bottom row and comes last in the expected pixels.
    paletteL.palette.replace( 4 * 7, 4, entry( 9, 8, 7 ) ); // one entry not grey
    paletteL.rows = bytes( { 7, 1, 0, 0, 2, 3, 0, 0 } );
    // Copied after the size and rows are set, so the two cases differ in entry 7 of the palette
    // alone.
    BmpFile grayL = paletteL;
    grayL.palette = grayPalette();
    BmpFile topDownL;
    // A negative height means that the first stored row is the top one, so the expected pixels
    // keep the file's order.
    topDownL.width = 1, topDownL.height = -2;
    topDownL.rows = bytes( { 1, 2, 3, 0, 4, 5, 6, 0 } );
    BmpFile wordL;
    wordL.width = 2, wordL.height = 1, wordL.bits = 32;
    // Four bytes per pixel need no padding. The fourth byte is dropped: the result is plain RGB
    // whether it holds 0xFF or 0x80.
    wordL.rows = bytes( { 1, 2, 3, 0xFF, 4, 5, 6, 0x80 } );
    // Fewer palette entries than the depth allows, and a gap before the rows.
    BmpFile shortPaletteL;
    shortPaletteL.width = 3, shortPaletteL.height = 1, shortPaletteL.bits = 8, shortPaletteL.colorsUsed = 2;
    shortPaletteL.palette = entry( 10, 20, 30 ) + entry( 40, 50, 60 );
    shortPaletteL.offset = 54 + 8 + 4;
    // The four 0xEE bytes are the gap that the offset of 66 skips. Index 5 has no entry in the
    // two-colour palette and must read as black.
    shortPaletteL.rows = bytes( { 0xEE, 0xEE, 0xEE, 0xEE, 1, 0, 5, 0 } );
    const Case casesL[] = {
        { "1 bit", oneL, egr_LONG_RGB, { 0xFF0000, 0, 0xFF0000, 0, 0, 0xFF0000, 0, 0xFF0000, 0, 0xFF0000 } },
        { "4 bit", fourL, egr_LONG_RGB, { 0x010203, 0x040506, 0x040506, 0x010203, 0x040506 } },
        { "8 bit colour", paletteL, egr_LONG_RGB, { 0x020202, 0x030303, 0x090807, 0x010101 } },
        { "8 bit grey", grayL, egr_BYTE_GRAY, { 2, 3, 7, 1 } },
        { "top-down", topDownL, egr_LONG_RGB, { 0x030201, 0x060504 } },
        { "32 bit", wordL, egr_LONG_RGB, { 0x030201, 0x060504 } },
        { "short palette", shortPaletteL, egr_LONG_RGB, { 0x28323C, 0x0A141E, 0 } },
    };
    for( const Case& cL : casesL )
    {
        egr_Bitmap bitmapL;
        readBitmap( bitmapL, cL.file.bytes(), esm_IO_BMP );
        EXPECT_EQ( bitmapL.pixelType(), cL.type ) << cL.name;
        EXPECT_EQ( pixelsOf( bitmapL ), cL.pixels ) << cL.name;
    }
}

TEST_F( BmpTest, HeaderProblemsWarnAndLeaveTheBitmap )
{
    struct Case
    {
        BmpFile file;
        const char* warning;
    };
    // Each case spoils one field of the default file. That file has no rows, so the warning has to
    // come before pixel data is needed.
    std::vector< Case > casesL( 6 );
    casesL[ 0 ].file.magic = "BA";
    casesL[ 0 ].warning = "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong magic number, file is not "
                          "bmp type";
    casesL[ 1 ].file.headerSize = 124;
    casesL[ 1 ].warning = "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong size of info header (124 != "
                          "40)";
    casesL[ 2 ].file.planes = 2;
    casesL[ 2 ].warning = "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): more than one color plane (2)";
    casesL[ 3 ].file.compression = 1;
    casesL[ 3 ].warning = "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): compressed bitmaps are not "
                          "supported";
    // The depth is refused before a palette of 65536 entries is read.
    casesL[ 4 ].file.bits = 16;
    casesL[ 4 ].warning = "esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong color depth "
                          "(16)";
    casesL[ 5 ].file.bits = 0;
    casesL[ 5 ].warning = "esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong color depth "
                          "(0)";
    for( const Case& cL : casesL )
    {
        WarningCapture warningsL;
        // The value 42 is there to show whether a refused read touched the bitmap.
        egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 1, { 42 } );
        readBitmap( bitmapL, cL.file.bytes(), esm_IO_BMP );
        // Must stop the test on failure, since the next line indexes the first text.
        ASSERT_EQ( WarningCapture::texts().size(), 1u );
        EXPECT_EQ( WarningCapture::texts()[ 0 ], cL.warning );
        EXPECT_TRUE( bitmapL == bitmapOf( egr_BYTE_GRAY, 1, { 42 } ) );
    }
}

TEST_F( BmpTest, SizesAreCheckedAgainstTheFile )
{
    struct Case
    {
        BmpFile file;
        const char* text;
    };
    std::vector< Case > casesL( 5 );
    casesL[ 0 ].file.width = 20000, casesL[ 0 ].file.height = 20000; // 1.6 GB promised by a 58-byte file
    casesL[ 0 ].file.rows = "abcd";
    casesL[ 0 ].text = "bytes left in the stream";
    casesL[ 1 ].file.width = -3;
    casesL[ 1 ].text = "negative bitmap size -3 x 1";
    // The lowest int32 has no positive counterpart: negating it would need 2147483648, one more
    // than the type can hold.
    casesL[ 2 ].file.height = int32( 0x80000000u ); // top-down with 2^31 rows
    casesL[ 2 ].text = "beyond the int32 range";
    casesL[ 3 ].file.offset = 100000; // rows far behind the end of the file
    casesL[ 3 ].file.rows = "abcd";
    casesL[ 3 ].text = "bytes left in the stream";
    // With 8 bits and colorsUsed at 0 the palette takes 1024 bytes, but only these 4 follow the
    // headers.
    casesL[ 4 ].file.bits = 8, casesL[ 4 ].file.palette = "abcd"; // a palette cut short
    casesL[ 4 ].text = "exceeds the 4 bytes left in the stream";
    for( const Case& cL : casesL )
    {
        egr_Bitmap bitmapL;
        const std::string errorL = errorText( [ & ] { readBitmap( bitmapL, cL.file.bytes(), esm_IO_BMP ); } );
        EXPECT_NE( errorL.find( cL.text ), std::string::npos ) << errorL;
        // A refused size must not leave a bitmap that is allocated but unfilled.
        EXPECT_EQ( bitmapL.size(), 0 );
    }
    // A file cut inside its headers is the stream's binary parse error.
    egr_Bitmap bitmapL;
    // The magic number is intact, so reading goes on to the 4-byte file size and finds just two
    // bytes of it.
    EXPECT_NE( errorText( [ & ] { readBitmap( bitmapL, "BM\1\2", esm_IO_BMP ); } ).find( "esm_InStream parse error" ),
               std::string::npos );
}
