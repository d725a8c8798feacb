/*
 * Checks how bitmaps are written as binary PGM and PPM data, how such data is read back, and how
 * damaged or unsupported input is refused. The in-memory tests build a bitmap with bitmapOf, turn
 * it into file bytes with bitmapBytes, and read bytes with readPnm or readBitmap. The tests of
 * file names and extensions go through ScratchDir and egr_BitmapObj instead. Refusals are compared
 * as text through errorText, so a reworded message breaks them. Several start from a one-pixel
 * bitmap of value 42 to see that a refused read leaves its target alone.
 */
#include "Graphics/Pgm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/FStream.h"
#include "Basic/Memory.h"
#include "BitmapSupport.h"
#include "support/ScratchDir.h"

namespace
{

class PgmTest : public GraphicsTest
{
};

// The bitmap is local to the call, so a test that checks what a failed read does to its target has
// to call readBitmap on a bitmap of its own.
egr_Bitmap readPnm( const std::string& bytesA, esm_IOType modeA = esm_IO_PGM )
{
    egr_Bitmap bitmapL;
    readBitmap( bitmapL, bytesA, modeA );
    return bitmapL;
}

} // namespace

TEST_F( PgmTest, FilesAsWritten )
{
    // Width 3 makes two rows of the six pixels, and their samples are expected back to back,
    // without row padding.
    EXPECT_EQ( bitmapBytes( bitmapOf( egr_BYTE_GRAY, 3, { 1, 2, 3, 4, 5, 6 } ), esm_IO_PGM ),
               std::string( "P5\n#\n3 2\n255\n\1\2\3\4\5\6" ) );
    // 0x00102030 comes out red first as 10 20 30; the top byte of the 32-bit pixel is not written.
    EXPECT_EQ( bitmapBytes( bitmapOf( egr_LONG_RGB, 1, { 0x00102030 } ), esm_IO_PPM ), "P6\n#\n1 1\n255\n\x10\x20\x30" );
    // The fourth argument asks for alignment exponent 0; the writer takes only exponent 2, that is
    // rows padded to 4 bytes.
    EXPECT_EQ( errorText( [] { bitmapBytes( bitmapOf( egr_LONG_RGB, 1, { 1 }, 0 ), esm_IO_PPM ); } ),
               "ert_NotImplementedError esm_OutStream& egr_Ppm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) "
               "const: Handling of alignment exponents != 2 not implemented" );
}

TEST_F( PgmTest, HeadersWithCommentsAndLineEnds )
{
    struct Case
    {
        const char* name;
        std::string file;
        int32 width, height;
        std::vector< uint32 > pixels;
    };
    // Some samples are white space to a text parser: \12\40 is line feed and blank, \12\15 is line
    // feed and carriage return. The reader must stop after the separator behind the maximum, or it
    // would swallow pixels: in 255#c\n\12\15 the first line feed ends the comment and the next one
    // is pixel 10. Width 5 leaves padding in a bitmap row that the file lacks; width 8 leaves
    // none.
    const Case casesL[] = {
        { "comment line, CR LF", "P5\r\n3\r\n# a comment\r\n2\r\n255\r\n\1\2\3\4\5\6", 3, 2, { 1, 2, 3, 4, 5, 6 } },
        { "lower-case signature", "p5 2 1 255 \12\40", 2, 1, { 10, 32 } },
        { "comment right after a number", "P5\n2#c\n1 255\n\7\10", 2, 1, { 7, 8 } },
        { "comment after the maximum", "P5 2 1 255#c\n\12\15", 2, 1, { 10, 13 } },
        { "width 5, row by row", "P5 5 2 255\nabcdefghij", 5, 2, { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j' } },
        { "width 8 in one block", "P5 8 1 255\n01234567", 8, 1, { '0', '1', '2', '3', '4', '5', '6', '7' } },
    };
    for( const Case& cL : casesL )
    {
        const egr_Bitmap bitmapL = readPnm( cL.file );
        EXPECT_EQ( bitmapL.width(), cL.width ) << cL.name;
        EXPECT_EQ( bitmapL.height(), cL.height ) << cL.name;
        // Padding needs its own check, because the expected pixel lists hold no padding bytes.
        EXPECT_EQ( bitmapL.bytesPerLine() % 4, 0 );
        EXPECT_EQ( pixelsOf( bitmapL ), cL.pixels ) << cL.name;
    }
    const egr_Bitmap rgbL = readPnm( "P6\n# made by hand\n2 1\n255\n\1\2\3\4\5\6", esm_IO_PPM );
    EXPECT_EQ( rgbL.pixelType(), egr_LONG_RGB );
    EXPECT_EQ( pixelsOf( rgbL ), ( std::vector< uint32 >{ 0x010203, 0x040506 } ) );
}

TEST_F( PgmTest, CorruptHeaders )
{
    const std::string grayErrorL = "ert_NotImplementedError esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& "
                                   "bitmapA ) const ): Corrupt PGM header";
    // 2147483648 is one above the largest int32, and 4294967551 is 2^32 + 255, which would pass as
    // 255 if the digits were summed in 32 bits.
    const std::string headersL[] = {
        "P5 " + std::string( 1024, '1' ) + " 1 255\n", // more than 1023 digits
        "P5 2147483648 1 255\n",                       // beyond int32
        "P5 99999999999999999999 1 255\n",
        "P5 2 1 4294967551\n",                         // a maximum that wraps to 255 in 32 bits
        "P5 2x 1 255\n",                               // a letter
        "P5 -2 1 255\n",
    };
    for( const std::string& headerL : headersL )
    {
        // A new target for each header; the 42 would be lost if the reader resized or filled the
        // bitmap before it had checked the header.
        egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 1, { 42 } );
        EXPECT_EQ( errorText( [ & ] { readBitmap( bitmapL, headerL + "ab", esm_IO_PGM ); } ), grayErrorL ) << headerL;
        EXPECT_TRUE( bitmapL == bitmapOf( egr_BYTE_GRAY, 1, { 42 } ) );
    }
    EXPECT_EQ( errorText( [] { readPnm( "P6 1 1 2550000000000\n", esm_IO_PPM ); } ),
               "ert_NotImplementedError esm_InStream& egr_Ppm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const: "
               "Corrupt PPM header" );
    // A size that the file does not hold is refused before it is allocated.
    EXPECT_NE( errorText( [] { readPnm( "P5 40000 40000 255\nab" ); } ).find( "bytes left in the stream" ),
               std::string::npos );
    // 20000 x 20000 x 3 bytes are 1.2 GB, which still fits an int32, so only a comparison with the
    // two bytes present can refuse it.
    EXPECT_NE( errorText( [] { readPnm( "P6 20000 20000 255\nab", esm_IO_PPM ); } ).find( "bytes left in the stream" ),
               std::string::npos );
}

TEST_F( PgmTest, SamplesOfMoreThanEightBitsAreRefused )
{
    // Read as bytes, two-byte samples gave a picture twice as wide, garbled.
    ScratchDir dirL;
    const std::string grayFileL = dirL.put( "deep.pgm", std::string( "P5 2 1 65535\n\1\2\3\4" ) );
    // 256 is the smallest maximum that needs more than 8 bits.
    const std::string rgbFileL = dirL.put( "deep.ppm", std::string( "P6 1 1 256\n\1\2\3\4\5\6" ) );
    // One target goes through both refusals and is compared once after them.
    egr_BitmapObj bitmapL( bitmapOf( egr_BYTE_GRAY, 1, { 42 } ) );
    EXPECT_EQ( errorText( [ & ] { bitmapL.readFile( grayFileL.c_str() ); } ),
               "ert_NotImplementedError esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const:\nfile '" +
                   grayFileL +
                   "': samples with the maximum value 65535 (more than 8 bits) are not supported; only 8-bit samples "
                   "(maximum value at most 255) are read" );
    EXPECT_EQ( errorText( [ & ] { bitmapL.readFile( rgbFileL.c_str() ); } ),
               "ert_NotImplementedError esm_InStream& egr_Ppm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const:\nfile '" +
                   rgbFileL +
                   "': samples with the maximum value 256 (more than 8 bits) are not supported; only 8-bit samples "
                   "(maximum value at most 255) are read" );
    EXPECT_TRUE( bitmapL == bitmapOf( egr_BYTE_GRAY, 1, { 42 } ) );
    // A stream without a file name says the same without the file.
    EXPECT_EQ( errorText( [] { readPnm( "P5 1 1 300\n\1\2" ); } ),
               "ert_NotImplementedError esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const:\n"
               "samples with the maximum value 300 (more than 8 bits) are not supported; only 8-bit samples (maximum "
               "value at most 255) are read" );
    // A maximum below 255 is accepted and the samples stay as stored: 15 remains 15 and is not
    // stretched to 255.
    EXPECT_EQ( pixelsOf( readPnm( "P5 2 1 15\n\1\17" ) ), ( std::vector< uint32 >{ 1, 15 } ) );
}

TEST_F( PgmTest, AHugeWidthWithoutRowsTakesNoMemory )
{
    // 12 bytes sized a row of 481 MB for a bitmap of no rows, when it was
    // read and when it was written back.
    const int64 baseL = ert_blockBytes();
    // Reset before the read, so that an earlier, higher peak does not count against the limit
    // below.
    ert_resetPeakBlockBytes();
    // The width follows the signature without a blank and the stream ends after it, so the height
    // comes out as 0. One row would take 160601663 x 3 = 481804989 bytes.
    const egr_Bitmap bitmapL = readPnm( "P6160601663\n", esm_IO_PPM );
    EXPECT_EQ( bitmapL.width(), 160601663 );
    EXPECT_EQ( bitmapL.height(), 0 );
    EXPECT_EQ( bitmapBytes( bitmapL, esm_IO_PPM ), "P6\n#\n160601663 0\n255\n" );
    EXPECT_LT( ert_peakBlockBytes() - baseL, 1 << 20 );
}

TEST_F( PgmTest, FilesChooseTheirFormatByExtensionOrLeadingBytes )
{
    ScratchDir dirL;
    const egr_BitmapObj grayL( bitmapOf( egr_BYTE_GRAY, 3, { 1, 2, 3, 4, 5, 6 } ) );
    const egr_BitmapObj rgbL( bitmapOf( egr_LONG_RGB, 3, { 0x010203, 0x040506, 0x070809 } ) );
    struct Case
    {
        const char* name;
        esm_IOType mode;
        const egr_BitmapObj* bitmap;
    };
    // readFile is given no mode. The last two names have no extension that tells the format, so
    // the leading bytes must decide.
    const Case casesL[] = { { "a.bmp", esm_IO_BMP, &grayL }, { "b.BMP", esm_IO_BMP, &rgbL }, { "c.tif", esm_IO_TIFF, &rgbL },
                            { "d.tiff", esm_IO_TIFF, &grayL }, { "e.pgm", esm_IO_PGM, &grayL }, { "f.ppm", esm_IO_PPM, &rgbL },
                            { "g.image", esm_IO_BMP, &rgbL }, { "h", esm_IO_TIFF, &grayL } };
    for( const Case& cL : casesL )
    {
        cL.bitmap->writeFile( dirL.name( cL.name ).c_str(), cL.mode );
        // A new object for each file, so that a bitmap left from the case before cannot satisfy
        // the comparison.
        egr_BitmapObj readL;
        readL.readFile( dirL.name( cL.name ).c_str() );
        EXPECT_TRUE( readL == *cL.bitmap ) << cL.name;
    }
    // The extension decides even when the content is something else.
    const std::string scanL = dirL.put( "scan.pgm", "BM not a pgm" );
    egr_BitmapObj readL;
    // The io type in the message shows which rule won: the leading BM would have led to BMP.
    EXPECT_EQ( errorText( [ & ] { readL.readFile( scanL.c_str() ); } ),
               "ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io type "
               "esm_IO_PGM" );
    // A portable bitmap names its format instead of failing as an object
    // stream.
    const std::string maskL = dirL.put( "mask.pbm", "P4\n1 1\n\x80" );
    EXPECT_EQ( errorText( [ & ] { readL.readFile( maskL.c_str() ); } ),
               "ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ):\nfile '" + maskL +
                   "': PNM and PBM files are not supported; only binary PGM (P5, .pgm) and PPM (P6, .ppm) files are read" );
}
