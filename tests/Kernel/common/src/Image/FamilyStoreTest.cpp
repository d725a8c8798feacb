// Stored forms of the template image family, the colour image's bitmaps and
// image files, and camera frames in colour images.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Basic/FStream.h"
#include "Basic/MemStream.h"
#include "Basic/ValueObj.h"
#include "FamilySupport.h"
#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Image/Colour.h"
#include "support/Pipes.h"
#include "support/ScratchDir.h"

namespace
{

// Adds nothing to ImageTest. The derived class gives the tests below a suite name of their own.
class FamilyStoreTest : public ImageTest
{
};

// Stores the image and reads it into a fresh one in the same mode, then compares the two with ==.
// NaN pixels cannot be used here, because float == makes a NaN unequal to itself. The message
// names the class and the mode number, since one test calls this for many kinds in a loop and the
// line alone would not tell which one failed.
template< class I >
void expectRoundTrip( const I& imageA, esm_IOType modeA )
{
    // Starts out empty, so size and pixels have to come from the stored form.
    I backL;
    readInto( backL, writeToString( imageA, modeA ), modeA );
    EXPECT_TRUE( backL == imageA ) << imageA.classId().name() << " in mode " << int32( modeA );
}

// KMX_GRAPHICS_FIXTURES has to be defined by the build as the fixture directory, without a
// trailing slash. The path is returned by value, so a c_str() taken from the call is valid until
// the end of that full expression, long enough for the calls below.
std::string fixture( const std::string& nameA )
{
    return std::string( KMX_GRAPHICS_FIXTURES ) + "/" + nameA;
}

} // namespace

// The pixel separators depend on the pixel type. Float, complex and colour pixels have a comma and
// a blank between neighbours and nothing after the last of a row, while int and short pixels are
// each followed by a blank, even at the end of a row.
TEST_F( FamilyStoreTest, TextForms )
{
    EXPECT_EQ( writeToString( imageOf< eim_FloatImage >( 2, { 1, 2.5f } ), esm_IO_ASCII ),
               "eim_FloatImage 1.00\nwidth = 2\nheight = 1\n1, 2.5\n" );
    EXPECT_EQ( writeToString( imageOf< eim_IntImage >( 2, { 1, 2 } ), esm_IO_ASCII ),
               "eim_IntImage 1.00\nwidth = 2\nheight = 1\n1 2 \n" );
    // Two pixels at width 1 make two rows, which shows that the line break comes after a row and
    // not just at the end of the image.
    EXPECT_EQ( writeToString( imageOf< eim_ShortImage >( 1, { -3, 4 } ), esm_IO_ASCII ),
               "eim_ShortImage 1.00\nwidth = 1\nheight = 2\n-3 \n4 \n" );
    // A negative real part keeps its sign inside the brackets, and the imaginary part follows the
    // letter i.
    EXPECT_EQ( writeToString( imageOf< eim_ComplexImage >( 2, { ebs_Complex( 1, 2 ), ebs_Complex( -3, 0.5f ) } ),
                              esm_IO_ASCII ),
               "eim_ComplexImage 1.00\nwidth = 2\nheight = 1\n( 1 + i2 ), ( -3 + i0.5 )\n" );
    EXPECT_EQ( writeToString( imageOf< eim_RGBByteImage >( 2, { ebs_RGBByte( 1, 2, 3 ), ebs_RGBByte( 255, 0, 9 ) } ),
                              esm_IO_ASCII ),
               "eim_RGBByteImage 1.00\nwidth = 2\nheight = 1\n[r = 1, g = 2, b = 3], [r = 255, g = 0, b = 9]\n" );
    // Rows of no pixels write nothing.
    EXPECT_EQ( writeToString( eim_IntImage( 0, 3 ), esm_IO_ASCII ), "eim_IntImage 1.00\nwidth = 0\nheight = 3\n" );
}

// Compares the tail of the stored bytes, from the width on, so the tests do not depend on the
// class header in front. A stored form shorter than the tail makes the start position wrap round,
// and substr then throws.
TEST_F( FamilyStoreTest, BinaryForms )
{
    // One pixel takes 4 + 4 bytes for the sizes, 4 for the amplitude and 2 for the phase, 14 in
    // all. 2.0f is 00 00 00 40 with the low byte first, and the phase -2 is FE FF.
    const eim_AbsPhaseImage polarL = imageOf< eim_AbsPhaseImage >( 1, { ebs_AbsPhase( 2.0f, ebs_Phase( -2 ) ) } );
    const std::string storedL = writeToString( polarL, esm_IO_BINARY );
    // Width, height, the float amplitude and the int16 phase.
    EXPECT_EQ( storedL.substr( storedL.size() - 14 ),
               std::string( "\1\0\0\0\1\0\0\0\0\0\0\x40\xFE\xFF", 14 ) );
    // Two shorts follow the sizes: 8 + 2 * 2 = 12 bytes. The length is passed to std::string
    // because the bytes contain zeros, which would otherwise end the literal early.
    const std::string shortsL = writeToString( imageOf< eim_ShortImage >( 2, { 1, -2 } ), esm_IO_BINARY );
    EXPECT_EQ( shortsL.substr( shortsL.size() - 12 ), std::string( "\2\0\0\0\1\0\0\0\1\0\xFE\xFF", 12 ) );
    // A colour pixel is stored as its three channels in the order red, green, blue with no padding
    // byte, so one pixel gives 8 + 3 = 11 bytes.
    const std::string coloursL =
        writeToString( imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 1, 2, 3 ) } ), esm_IO_BINARY );
    EXPECT_EQ( coloursL.substr( coloursL.size() - 11 ), std::string( "\1\0\0\0\1\0\0\0\1\2\3", 11 ) );
}

// The pixel values sit at the ends of their types' ranges, where a sign, a digit or an exponent is
// lost most easily.
TEST_F( FamilyStoreTest, EveryKindReadsBackInEveryMode )
{
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2 } )
    {
        // In ASCII the very small and very large values compare equal only if the text keeps
        // enough digits and the exponent.
        expectRoundTrip( imageOf< eim_FloatImage >( 3, { 1.5f, -2e-7f, 3e30f, 0, 1, 2 } ), modeL );
        // INT32_MIN has no positive counterpart in int32, so a reader that parsed the digits first
        // and negated them afterwards in int32 would overflow.
        expectRoundTrip( imageOf< eim_IntImage >( 2, { INT32_MIN, INT32_MAX, 0, -7 } ), modeL );
        expectRoundTrip( imageOf< eim_ShortImage >( 2, { -32768, 32767 } ), modeL );
        expectRoundTrip( imageOf< eim_ComplexImage >( 2, { ebs_Complex( 1, -2 ), ebs_Complex( 0.25f, 1e6f ) } ), modeL );
        expectRoundTrip( imageOf< eim_AbsPhaseImage >( 2, { ebs_AbsPhase( 1, ebs_Phase( 100 ) ),
                                                            ebs_AbsPhase( 0.5f, ebs_Phase( -32768 ) ) } ),
                         modeL );
        expectRoundTrip( imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 0, 128, 255 ), ebs_RGBByte( 7, 8, 9 ) } ), modeL );
        // With a width of 0 there are no pixels to store, so the reader must cope with a form that
        // ends after the sizes.
        expectRoundTrip( eim_FloatImage( 0, 5 ), modeL );
    }
}

// Stored sizes are outside input: numbers beyond int32 and sizes the
// stream cannot hold are refused before anything is allocated.
TEST_F( FamilyStoreTest, StoredSizesAreChecked )
{
    // 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits and then match the one pixel
    // given, so the range has to be checked on the full number. The 100000 x 100000 case asks for
    // 10^10 pixels and supplies one. The complex case has both pixels but lacks the comma between
    // them, and the last case carries a higher version than the 1.00 that is written.
    const struct
    {
        const char* text;
        // A part of the error text, looked up with find, so the rest of the message may change
        // freely.
        const char* expected;
    } casesL[] = {
        { "eim_IntImage 1.00\nwidth = 4294967297\nheight = 1\n1 ", "the width 4294967297 does not fit in int32" },
        { "eim_IntImage 1.00\nwidth = 1\nheight = -1\n", "negative image size 1 x -1" },
        { "eim_IntImage 1.00\nwidth = 100000\nheight = 100000\n1 ", "parse error" },
        { "eim_IntImage 1.00\nwidth = 3\nheight = 1\n1 2 ", "parse error" },
        { "eim_ComplexImage 1.00\nwidth = 2\nheight = 1\n( 1 + i2 ) ( 3 + i4 )\n", "parse error" },
        { "eim_IntImage 1.01\nwidth = 1\nheight = 1\n1 ", "ert_Error" },
    };
    for( const auto& caseL : casesL )
    {
        // Fresh images for each case, so a refused read leaves nothing behind for the next one.
        eim_IntImage intL;
        eim_ComplexImage complexL;
        // The class name in the text decides which image reads it. Both branches are cast to
        // ebs_Object& because the conditional operator needs one common type to yield a reference.
        ebs_Object& objectL = std::string( caseL.text ).find( "Complex" ) != std::string::npos
                                  ? static_cast< ebs_Object& >( complexL )
                                  : static_cast< ebs_Object& >( intL );
        // A read that succeeds gives "(no error)", which contains none of the expected parts, so
        // wrongly accepted text fails the check too.
        const std::string errorL = errorText( [ & ] { readInto( objectL, caseL.text, esm_IO_ASCII ); } );
        EXPECT_NE( errorL.find( caseL.expected ), std::string::npos ) << caseL.text << "\n" << errorL;
    }
    // Binary: a size the bytes left cannot hold.
    std::string storedL = writeToString( imageOf< eim_FloatImage >( 2, { 1, 2 } ), esm_IO_BINARY );
    // Two floats need 8 bytes and 7 are left, so the form is short by a single byte.
    storedL.resize( storedL.size() - 1 );
    eim_FloatImage floatL;
    EXPECT_NE( errorText( [ & ] { readInto( floatL, storedL, esm_IO_BINARY ); } ).find( "parse error" ), std::string::npos );
}

// Text that ends before the last pixel is refused by a stream that knows its
// length (too few bytes for the size) and by one that does not (a pixel
// missing), alike. Valid compact text passes both.
TEST_F( FamilyStoreTest, TextEndingEarlyIsRefusedByEveryStream )
{
    // Four one-digit pixels need at least seven characters, four digits and three separators. The
    // two bad texts have five after the height line, the good one exactly seven without a trailing
    // blank.
    const struct
    {
        const char* text;
        bool good;
    } casesL[] = {
        { "eim_ShortImage 1.00\nwidth = 2\nheight = 2\n- 2 \n", false },
        { "eim_ShortImage 1.00\nwidth = 2\nheight = 2\n1 2\n3", false },
        { "eim_ShortImage 1.00\nwidth = 2\nheight = 2\n1 2 3 4", true },
    };
    for( const auto& caseL : casesL )
    {
        eim_ShortImage memoryL;
        const std::string memoryErrorL = errorText( [ & ] { readInto( memoryL, caseL.text, esm_IO_ASCII ); } );
        // Declared ahead of the stream that reads from its end, so the pipe is destroyed after
        // that stream.
        Pipe pipeL;
        pipeL.fill( caseL.text );
        esm_InFStream inL( pipeL.readEnd(), esm_IO_ASCII );
        eim_ShortImage pipedL;
        const std::string pipeErrorL = errorText( [ & ] { pipedL.read( inL ); } );
        // Comparing the two truth values checks both directions: bad text must raise an error and
        // good text must not.
        EXPECT_EQ( memoryErrorL == "(no error)", caseL.good ) << caseL.text << memoryErrorL;
        EXPECT_EQ( pipeErrorL == "(no error)", caseL.good ) << caseL.text << pipeErrorL;
        if( caseL.good )
        {
            EXPECT_EQ( pixelsText( pipedL ), "1 2 3 4" );
        }
    }
}

// Takes bitmaps of several pixel types into a colour image, writes a colour image out to them, and
// goes through the general object assignment at the end.
TEST_F( FamilyStoreTest, ColourBitmaps )
{
    // Import by pixel type.
    const struct
    {
        // Channels with fewer than 8 bits are shifted up and their low bits stay 0. The largest
        // 5-bit value 31 becomes 31 << 3 = 248 and the largest 6-bit value 63 becomes 63 << 2 =
        // 252, so white in a 16-bit bitmap does not come back as 255. The top byte of an ARGB
        // pixel is dropped.
        egr_PixelType type;
        uint32 value;
        const char* expected;
    } importsL[] = {
        { egr_BYTE_GRAY, 77, "[77 77 77]" },
        { egr_SHORT_565_RGB, 0xFFFF, "[248 252 248]" },
        { egr_SHORT_555_RGB, 0x7FFF, "[248 248 248]" },
        { egr_SHORT_555_RGB, 0x7C00, "[248 0 0]" },
        { egr_LONG_RGB, 0x123456, "[18 52 86]" },
        { egr_LONG_ARGB, 0xFF123456, "[18 52 86]" },
    };
    for( const auto& caseL : importsL )
    {
        egr_Bitmap bitmapL;
        bitmapL.size( caseL.type, 1, 1 );
        bitmapL.setPixel( 0, 0, caseL.value );
        eim_RGBByteImage colourL;
        colourL = bitmapL;
        EXPECT_EQ( pixelsText( colourL ), caseL.expected ) << egr_string( caseL.type ).cStr();
    }
    egr_Bitmap maskL;
    maskL.size( egr_BIT_MASK, 8, 1 );
    // 0xA0 is 1010 0000 in binary. The highest bit is the leftmost pixel and a set bit is white,
    // so pixels 0 and 2 are white and the other six black.
    maskL.row( 0 )[ 0 ] = 0xA0;
    eim_RGBByteImage colourL;
    colourL = maskL;
    EXPECT_EQ( pixelsText( colourL ),
               "[255 255 255] [0 0 0] [255 255 255] [0 0 0] [0 0 0] [0 0 0] [0 0 0] [0 0 0]" );

    // Export by pixel type.
    colourL = imageOf< eim_RGBByteImage >( 2, { ebs_RGBByte( 255, 255, 255 ), ebs_RGBByte( 200, 100, 50 ) } );
    const struct
    {
        egr_PixelType type;
        // Expected values of the white pixel and of ( 200, 100, 50 ). In 565 the second is 200 <<
        // 8 | 100 << 3 | 6 = 0xCB26. In 555 green loses one more bit, 100 becoming 96, which gives
        // 0x6586. The ARGB export leaves the top byte 0.
        uint32 first, second;
    } exportsL[] = {
        { egr_SHORT_565_RGB, 0xFFFF, ( 200u & 0xF8 ) << 8 | ( 100u & 0xFC ) << 3 | 50u >> 3 },
        { egr_SHORT_555_RGB, 0x7FFF, ( 200u & 0xF8 ) << 7 | ( 100u & 0xF8 ) << 2 | 50u >> 3 },
        { egr_LONG_RGB, 0xFFFFFF, 0xC86432 },
        { egr_LONG_ARGB, 0xFFFFFF, 0xC86432 },
        { egr_BYTE_GRAY, 255, eim_rgbToY( 200, 100, 50 ) },
    };
    for( const auto& caseL : exportsL )
    {
        egr_Bitmap bitmapL;
        // Starts as a single pixel although the image has two: convertTo has to resize the bitmap
        // and keep its pixel type.
        bitmapL.size( caseL.type, 1, 1, 0 );
        colourL.convertTo( bitmapL );
        // Has to hold before pixel 1 is read below, hence the assertion that ends the test.
        ASSERT_EQ( bitmapL.width(), 2 );
        // 16-bit pixels come back sign-extended.
        const uint32 maskL = egr_bitsPerPixel( caseL.type ) == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        // Without the mask, white in 565 would read as 0xFFFFFFFF instead of 0xFFFF.
        EXPECT_EQ( bitmapL.getPixel( 0, 0 ) & maskL, caseL.first ) << egr_string( caseL.type ).cStr();
        EXPECT_EQ( bitmapL.getPixel( 1, 0 ) & maskL, caseL.second ) << egr_string( caseL.type ).cStr();
    }
    egr_Bitmap maskOutL;
    // Already has the size of the image, so the pixel type is what gets refused.
    maskOutL.size( egr_BIT_MASK, 2, 1 );
    EXPECT_EQ( errorText( [ & ] { colourL.convertTo( maskOutL ); } ),
               "ert_NotImplementedError egr_Bitmap& eim_RGBByteImage::convertTo( egr_Bitmap& bitmapA ) const: export of "
               "image to pixeltype 'egr_BIT_MASK' is not implemented" );
    // Through the object assignment, as a bitmap object.
    egr_BitmapObj objectL;
    objectL.size( egr_BYTE_GRAY, 1, 1 );
    objectL.setPixel( 0, 0, 9 );
    // The cast selects the assignment declared in ebs_Object, which reaches the colour image's own
    // version through virtual dispatch. The image also shrinks from two pixels to the bitmap's
    // one.
    static_cast< ebs_Object& >( colourL ) = objectL;
    EXPECT_EQ( pixelsText( colourL ), "[9 9 9]" );
    // An object that is no image or bitmap is refused with both class names in the message.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( colourL ) = ebs_IntObj(); } ),
               "ert_Error ebs_Object& eim_RGBByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ebs_IntObj "
               "into eim_RGBByteImage" );
}

TEST_F( FamilyStoreTest, Painting )
{
    KeepingGraphics graphicsL;
    // Empty images must not reach drawBitmap. This comes first, while the call counter is still 0.
    eim_RGBByteImage().paint( graphicsL );
    eim_ShortImage().paint( graphicsL, 0, 0 );
    EXPECT_EQ( graphicsL.callsE, 0 );
    imageOf< eim_RGBByteImage >( 2, { ebs_RGBByte( 1, 2, 3 ), ebs_RGBByte( 4, 5, 6 ) } ).paint( graphicsL, 3, 4 );
    // Without a target size the image is painted at its own, here 2 x 1.
    EXPECT_EQ( graphicsL.placeE, ( std::vector< int32 >{ 3, 4, 2, 1 } ) );
    EXPECT_EQ( graphicsL.bitmapE.pixelType(), egr_LONG_RGB );
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 1, 0 ), 0x040506u );
    // Float pixels over their range; a flat image paints zeros.
    imageOf< eim_FloatImage >( 3, { -1, 0, 1 } ).paint( graphicsL, 0, 0 );
    // The range -1 to 1 is spread over 0 to 255 and the fraction cut off: the middle value 0 lands
    // on 127.5 and gives 127.
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 0, 0 ), 0u );
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 1, 0 ), 127u );
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 2, 0 ), 255u );
    imageOf< eim_FloatImage >( 1, { 5 } ).paint( graphicsL, 0, 0 );
    // With equal minimum and maximum there is no range to divide by.
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 0, 0 ), 0u );
    // Short pixels keep their low 8 bits, negative ones give 0.
    imageOf< eim_ShortImage >( 3, { 300, -4, 17 } ).paint( graphicsL, 0, 0 );
    // 300 is 256 + 44, so 44 remains. The low byte of -4 would be 252, but negative pixels are cut
    // to 0 instead.
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 0, 0 ), 44u );
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 1, 0 ), 0u );
    imageOf< eim_ShortImage >( 2, { 10, 20 } ).paint( graphicsL, 1, 1, 4, 2 );
    // The requested target size 4 x 2 arrives in place of the image's own 2 x 1.
    EXPECT_EQ( graphicsL.placeE, ( std::vector< int32 >{ 1, 1, 4, 2 } ) );
}

// Builds a small frame from a brightness plane and a chroma plane of half its width and height,
// then checks the conversion to colour twice, against toRGB and against the formula for single
// pixels.
TEST_F( FamilyStoreTest, CameraFramesAndColourImages )
{
    eim_ByteImage yL;
    yL.size( 6, 4 );
    // The largest value is 20 + 23 * 9 = 227, so the ramp fits in uint8 and the 24 pixels all
    // differ.
    for( int32 iL = 0; iL < yL.size(); ++iL ) yL.data()[ iL ] = uint8( 20 + iL * 9 );
    eim_UVByteImage uvL( 3, 2 );
    for( int32 iL = 0; iL < uvL.size(); ++iL ) uvL.data()[ iL ] = ebs_UVByte( uint8( 40 + iL * 30 ), uint8( 200 - iL * 25 ) );
    const eim_SegmLCByteImage frameL = frameOf( yL, uvL, 1 );
    eim_RGBByteImage colourL;
    colourL = frameL;
    eim_TmplImage< ebs_RGBByte > expectL;
    frameL.toRGB( expectL );
    // The comparison below reads as many pixels from expectL as the colour image has, so a wrong
    // width ends the test here.
    ASSERT_EQ( colourL.width(), 6 );
    EXPECT_TRUE( std::equal( colourL.begin(), colourL.end(), expectL.begin() ) );
    // Every pixel by the per-pixel formula.
    for( int32 iL = 0; iL < colourL.size(); ++iL )
    {
        // Each chroma pixel covers 2 x 2 brightness pixels. Pixel 15 is at x = 3, y = 2, so its
        // chroma is at x = 1, y = 1, index 1 * 3 + 1 = 4.
        const ebs_UVByte& pL = uvL.data()[ ( iL / 6 / 2 ) * 3 + iL % 6 / 2 ];
        ASSERT_EQ( colourL.data()[ iL ], eim_yuvToRgb( yL.data()[ iL ], pL.u, pL.v ) ) << iL;
    }
    // Back into a frame, and the frame's Y plane into a short image.
    eim_SegmLCByteImage backL;
    backL = colourL;
    EXPECT_EQ( backL.width(), 6 );
    eim_ShortImage shortL;
    shortL = frameL;
    // The two images have different pixel types, int16 and uint8, but their texts are both plain
    // decimals and can be compared.
    EXPECT_EQ( pixelsText( shortL ), pixelsText( yL ) );
    // The frame painted through a colour image, also rescaled.
    KeepingGraphics graphicsL;
    frameL.paint( graphicsL, 0, 0, 3, 2 );
    eim_RGBByteImage smallL;
    // The reference for the painted frame: the colour image already checked above, rescaled to the
    // same 3 x 2.
    smallL.rescale( colourL, 3, 2 );
    EXPECT_EQ( graphicsL.placeE, ( std::vector< int32 >{ 0, 0, 3, 2 } ) );
    // Pixel ( 2, 1 ) of an image 3 wide has the index 1 * 3 + 2 = 5. Its channels are packed with
    // red highest, as in an egr_LONG_RGB bitmap.
    EXPECT_EQ( graphicsL.bitmapE.getPixel( 2, 1 ),
               uint32( smallL.data()[ 5 ].rE ) << 16 | uint32( smallL.data()[ 5 ].gE ) << 8 | smallL.data()[ 5 ].bE );
}

TEST_F( FamilyStoreTest, ReadsImageFilesOfOtherPrograms )
{
    for( const char* nameL : { "netpbm.ppm", "comment-rgb.ppm", "netpbm-24bit.bmp", "netpbm-4bit.bmp", "netpbm-1bit.bmp",
                               "magick-palette8.bmp", "magick-32bit.bmp", "magick-24bit.bmp", "netpbm-rgb.tif",
                               "tiffcp-rgb-L-r7.tif", "magick-palette.tif", "magick-rgb-msb.tif", "netpbm-grey.tif",
                               "comment-grey.pgm", "netpbm.pgm" } )
    {
        int32 widthL = 0, heightL = 0;
        // The expected colours of a fixture lie beside it under its full name with .ppm added, so
        // netpbm-4bit.bmp is checked against netpbm-4bit.bmp.ppm. This holds for the fixtures that
        // are PPM files themselves as well.
        const std::vector< ebs_RGBByte > expectL = netpbmColours( fixture( std::string( nameL ) + ".ppm" ), widthL, heightL );
        ASSERT_FALSE( expectL.empty() ) << nameL;
        eim_RGBByteImage colourL;
        colourL.readFile( fixture( nameL ).c_str() );
        // Both sizes must match before the pixels are compared, because std::equal takes the
        // length from the image and would otherwise read past the end of expectL.
        ASSERT_EQ( colourL.width(), widthL ) << nameL;
        ASSERT_EQ( colourL.height(), heightL ) << nameL;
        EXPECT_TRUE( std::equal( colourL.begin(), colourL.end(), expectL.begin() ) ) << nameL;
        // The same file through a pointer, by its leading bytes.
        esm_InFStream inL( ebs_String( fixture( nameL ).c_str() ), esm_IO_AUTO );
        eim_ImagePtr ptrL;
        ptrL.load( inL );
        ASSERT_FALSE( ptrL.isNull() );
        // Converted to a colour image whatever class the pointer holds, so that grey and colour
        // files can be compared in the same way.
        eim_RGBByteImage viaPtrL( *ptrL );
        EXPECT_TRUE( viaPtrL == colourL ) << nameL;
    }
}

TEST_F( FamilyStoreTest, WritesImageFilesOtherProgramsRead )
{
    // A width of 13 gives rows of 39 bytes at 3 bytes a pixel. BMP pads rows to a multiple of 4,
    // so a mistake in the padding would shift the rows that follow.
    eim_RGBByteImage colourL( 13, 5 );
    // The casts to uint8 wrap round on purpose of the pattern: red at index 7 is 259 - 256 = 3.
    // The three channels run differently, so swapped channels show up.
    for( int32 iL = 0; iL < colourL.size(); ++iL )
        colourL.data()[ iL ] = ebs_RGBByte( uint8( iL * 37 ), uint8( 255 - iL * 11 ), uint8( iL * iL ) );
    ScratchDir dirL;
    for( const ColourFileKind& fileL : colourFileKinds )
    {
        const std::string pathL = dirL.name( fileL.name );
        colourL.writeFile( pathL.c_str(), fileL.mode );
        int32 widthL = 0, heightL = 0;
        // The colours as another program sees them, which catches errors that the writer and
        // reader here might share.
        const std::vector< ebs_RGBByte > seenL = toolColours( pathL, fileL.tool, widthL, heightL );
        EXPECT_EQ( widthL, 13 ) << fileL.tool;
        // With both ends given, std::equal also fails on different lengths, so an empty result
        // from the tool needs no check of its own.
        EXPECT_TRUE( std::equal( colourL.begin(), colourL.end(), seenL.begin(), seenL.end() ) ) << fileL.name;
        eim_RGBByteImage backL;
        // The mode is not passed on, so the reader has to find the format without it.
        backL.readFile( pathL.c_str() );
        EXPECT_TRUE( backL == colourL ) << fileL.name;
    }
    // A grey file holds one channel: PGM refuses colour bitmaps.
    esm_OutMemStream pgmL( esm_IO_PGM );
    EXPECT_NE( errorText( [ & ] { colourL.write( pgmL ); } ).find( "pgm format does not support writing bitmap" ),
               std::string::npos );
}
