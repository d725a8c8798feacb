// The camera frame's stored forms: text and binary with both planes as
// objects, the older form without a layout, the checks of what was read,
// and image files read from other programs and written for them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Basic/ObjectPtr.h"
#include "Image/Colour.h"
#include "Image/SegmLCByteImage.h"
#include "ImageSupport.h"
#include "support/Bytes.h"
#include "support/ScratchDir.h"

namespace
{

// eim_init in the base class registers the image classes before each test reads one from a stream.
class FrameStoreTest : public ImageTest
{
};

// Takes ints so that literals and sums need no casts, and keeps the low eight bits of each: p(
// 783, -96 ) is u = 15, v = 160.
ebs_UVByte p( int uA, int vA )
{
    return ebs_UVByte( uint8( uA ), uint8( vA ) );
}

TEST_F( FrameStoreTest, TextForm )
{
    // frameOf reads the frame from text, so this is a read followed by a write. At ratio 1 a
    // single pair serves all 2 x 2 pixels.
    const eim_SegmLCByteImage frameL = frameOf( byteImage( 2, { 10, 20, 30, 40 } ), uvImage( 1, { p( 1, 2 ) } ), 1 );
    EXPECT_EQ( writeToString( frameL, esm_IO_ASCII ),
               "eim_SegmLCByteImage 1.01\n"
               "luminance image (y):\n"
               "eim_ByteImage eim_ByteImage version = 1.01\ncompression type = eim_4x4_PATCH\nwidth = 2\nheight = 2\n10 20 \n30 "
               "40 \n"
               "log2SizeRatio = 1\nuvOffsetX = 0\nuvOffsetY = 0\n"
               "chrominance image (uv):\n"
               "eim_UVByteImage 1.00\nwidth = 1\nheight = 1\n[u = 1, v = 2]\n" );
}

TEST_F( FrameStoreTest, ObjectFormsReadBackInEveryMode )
{
    // Odd sizes and a one-sided offset, so that a lost or swapped offset shows. At ratio 1 the
    // width needs ( 5 + 1 ) / 2 = 3 pairs and the height 3 / 2 rounded up, 2: the six given.
    const eim_SegmLCByteImage frameL = frameOf( byteImage( 5, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } ),
                                                uvImage( 3, { p( 1, 2 ), p( 3, 4 ), p( 5, 6 ), p( 7, 8 ), p( 9, 10 ), p( 11, 12 ) } ),
                                                1, 1, 0 );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_BINARY_3 } )
    {
        const std::string bytesL = writeToString( frameL, modeL );
        // esm_IO_AUTO leaves the mode to be told from the bytes, and the object pointer finds the
        // class from them too; nothing here says that a frame is coming.
        esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), esm_IO_AUTO );
        ebs_ObjectPtr objectL;
        objectL.load( inL );
        ASSERT_FALSE( objectL.isNull() );
        EXPECT_TRUE( *objectL == frameL ) << modeL;
        EXPECT_EQ( writeToString( *objectL, modeL ), bytesL ) << modeL;
    }
    // Binary: the Y plane, three int32 and the UV plane.
    const std::string binaryL = writeToString( frameL, esm_IO_BINARY );
    const std::string yL = writeToString( frameL.yImage(), esm_IO_BINARY );
    const std::string uvL = writeToString( frameL.uvImage(), esm_IO_BINARY );
    // After the class number 16405 comes version 1.01 as 101, then ratio 1, X offset 1 and Y
    // offset 0 between the planes. Each plane stands there exactly as it is written by itself.
    EXPECT_EQ( binaryL, header( 16405 ) + le( int32( 101 ) ) + yL + le( int32( 1 ) ) + le( int32( 1 ) ) + le( int32( 0 ) ) + uvL );
}

TEST_F( FrameStoreTest, OlderFormsTakeTheRatioFromThePlanes )
{
    // Version 1.00 stores no layout: a 4 x 2 chroma plane under an 8 x 4
    // luminance plane is ratio 1.
    eim_ByteImage yL;
    yL.size( 8, 4 );
    eim_UVByteImage uvL( 4, 2 );
    // The chroma title follows the luminance pixels directly, without the three layout lines of
    // version 1.01. The ratio has to come from 8 / 4 = 2 and 4 / 2 = 2, and 2 is 2 to the power 1.
    const std::string textL = "eim_SegmLCByteImage 1.00\nluminance image (y):\n" + writeToString( yL, esm_IO_ASCII ) +
                              "chrominance image (uv):\n" + writeToString( uvL, esm_IO_ASCII );
    eim_SegmLCByteImage frameL;
    readInto( frameL, textL, esm_IO_ASCII );
    EXPECT_EQ( frameL.log2SizeRatio(), 1 );
    EXPECT_EQ( frameL.uvOffsetX(), 0 );
    const std::string binaryL = header( 16405 ) + le( int32( 100 ) ) + writeToString( yL, esm_IO_BINARY ) +
                                writeToString( uvL, esm_IO_BINARY );
    eim_SegmLCByteImage binaryFrameL;
    readInto( binaryFrameL, binaryL, esm_IO_BINARY );
    EXPECT_EQ( binaryFrameL.log2SizeRatio(), 1 );
    EXPECT_TRUE( binaryFrameL == frameL );
}

TEST_F( FrameStoreTest, StoredLayoutsAreChecked )
{
    // Every index into the chroma plane comes from the layout: a stored one
    // that the planes do not carry is refused.
    const eim_ByteImage yL = byteImage( 4, { 1, 2, 3, 4, 5, 6, 7, 8 } );
    const eim_UVByteImage uvL = uvImage( 2, { p( 1, 1 ), p( 2, 2 ) } );
    // An offset has to be below 2 to the power of the ratio, so at ratio 1 just 0 and 1 pass. In
    // the last row both offsets are in range, but they raise the need to ( 4 + 1 ) / 2 rounded up,
    // 3, by ( 2 + 1 ) / 2 rounded up, 2.
    const struct
    {
        int32 ratio, offsetX, offsetY;
        const char* refusal;
    } casesL[] = {
        { -1, 0, 0, "log2SizeRatio = -1 is outside [ 0, 16 ]" },
        { 17, 0, 0, "log2SizeRatio = 17 is outside [ 0, 16 ]" },
        { 1, 2, 0, "the offsets 2, 0 are outside [ 0, 1 ] at log2SizeRatio = 1" },
        { 1, 0, -1, "the offsets 0, -1 are outside [ 0, 1 ] at log2SizeRatio = 1" },
        { 0, 0, 0, "the chrominance image of 2x1 pairs is smaller than the 4x2 that a frame of 4x2 at log2SizeRatio = 0 "
                   "needs" },
        { 1, 1, 1, "the chrominance image of 2x1 pairs is smaller than the 3x2 that a frame of 4x2 at log2SizeRatio = 1 "
                   "needs" },
    };
    for( const auto& caseL : casesL )
    {
        eim_SegmLCByteImage frameL;
        const std::string textL =
            errorText( [ & ] { readInto( frameL, frameText( yL, uvL, caseL.ratio, caseL.offsetX, caseL.offsetY ), esm_IO_ASCII ); } );
        EXPECT_NE( textL.find( caseL.refusal ), std::string::npos ) << textL;
    }
    // The ratio 1 layout itself reads.
    eim_SegmLCByteImage frameL;
    // The same planes pass with a layout that fits, so the refusals above came from the layouts
    // and not from the planes.
    readInto( frameL, frameText( yL, uvL, 1, 0, 0 ), esm_IO_ASCII );
    EXPECT_EQ( frameL.requiredUVWidth(), 2 );
    // Planes of the wrong class.
    const std::string swappedL = "eim_SegmLCByteImage 1.01\nluminance image (y):\n" + writeToString( uvL, esm_IO_ASCII ) +
                                 "log2SizeRatio = 0\nuvOffsetX = 0\nuvOffsetY = 0\nchrominance image (uv):\n" +
                                 writeToString( uvL, esm_IO_ASCII );
    // swappedL has a chroma plane in both places, of equal size and at ratio 0. Sizes and layout
    // agree, so the class of the first plane is what gets refused.
    EXPECT_NE( errorText( [ & ] { readInto( frameL, swappedL, esm_IO_ASCII ); } )
                   .find( "the luminance image is stored as a 'eim_UVByteImage', not as a 'eim_ByteImage'" ),
               std::string::npos );
}

// ---------------------------------------------------------------- image files

std::string fixture( const std::string& nameA )
{
    return std::string( KMX_GRAPHICS_FIXTURES ) + "/" + nameA;
}

std::vector< ebs_RGBByte > coloursOf( const eim_SegmLCByteImage& frameA )
{
    eim_TmplImage< ebs_RGBByte > colourL;
    frameA.toRGB( colourL );
    return std::vector< ebs_RGBByte >( colourL.begin(), colourL.end() );
}

TEST_F( FrameStoreTest, ReadsColourFilesOfOtherPrograms )
{
    for( const char* nameL : { "netpbm.ppm", "comment-rgb.ppm", "netpbm-24bit.bmp", "netpbm-4bit.bmp", "magick-palette8.bmp",
                               "magick-32bit.bmp", "netpbm-rgb.tif", "tiffcp-rgb-L-r7.tif", "magick-palette.tif",
                               "netpbm-grey.tif", "comment-grey.pgm" } )
    {
        int32 widthL = 0, heightL = 0;
        // The expected colours of each picture lie beside it under its full name plus .ppm, for
        // example netpbm-rgb.tif.ppm, and are parsed without the engine's reader.
        const std::vector< ebs_RGBByte > expectL = netpbmColours( fixture( std::string( nameL ) + ".ppm" ), widthL, heightL );
        ASSERT_FALSE( expectL.empty() ) << nameL;
        eim_SegmLCByteImage frameL;
        frameL.readFile( fixture( nameL ).c_str() );
        ASSERT_EQ( frameL.width(), widthL ) << nameL;
        ASSERT_EQ( frameL.height(), heightL ) << nameL;
        EXPECT_EQ( frameL.log2SizeRatio(), 0 );
        // At ratio 0 every pixel has its own pair, so one index runs through both planes. The
        // values must be equal exactly, grey pictures included.
        for( int32 iL = 0; iL < widthL * heightL; ++iL )
        {
            const ebs_RGBByte& cL = expectL[ size_t( iL ) ];
            ASSERT_EQ( frameL.yImage().data()[ iL ], eim_rgbToY( cL.rE, cL.gE, cL.bE ) ) << nameL << " at " << iL;
            ASSERT_EQ( frameL.uvImage().data()[ iL ], eim_rgbToUV( cL.rE, cL.gE, cL.bE ) ) << nameL << " at " << iL;
        }
    }
}

TEST_F( FrameStoreTest, WritesColourFiles )
{
    // A camera frame at half chroma resolution, written as a colour picture.
    eim_ByteImage yL;
    yL.size( 14, 8 );
    for( int32 iL = 0; iL < yL.size(); ++iL ) yL.data()[ iL ] = uint8( iL * 37 );
    eim_UVByteImage uvL( 7, 4 );
    for( int32 iL = 0; iL < uvL.size(); ++iL ) uvL.data()[ iL ] = p( iL * 29, 255 - iL * 13 );
    const eim_SegmLCByteImage frameL = frameOf( yL, uvL, 1 );
    const std::vector< ebs_RGBByte > coloursL = coloursOf( frameL );
    ScratchDir dirL;
    for( const ColourFileKind& fileL : colourFileKinds )
    {
        const std::string pathL = dirL.name( fileL.name );
        frameL.writeFile( pathL.c_str(), fileL.mode );
        // The other programs see the frame's colours ...
        int32 widthL = 0, heightL = 0;
        // The decoded copy gets .ppm added to the path, so even colour.ppm is not overwritten by
        // its own decoding. A tool that fails gives no colours and so fails the comparison.
        EXPECT_EQ( toolColours( pathL, fileL.tool, widthL, heightL ), coloursL ) << fileL.name;
        EXPECT_EQ( widthL, 14 );
        // ... and so does the engine, at full chroma resolution.
        eim_SegmLCByteImage backL;
        backL.readFile( pathL.c_str() );
        EXPECT_EQ( backL.log2SizeRatio(), 0 );
        // The frame read back has one pair per pixel and cannot equal frameL with its 7 x 4 pairs.
        // The expected frame therefore takes the same way through colours, without a file.
        eim_SegmLCByteImage expectL;
        eim_TmplImage< ebs_RGBByte > pixelsL;
        frameL.toRGB( pixelsL );
        expectL.fromRGB( pixelsL );
        EXPECT_TRUE( backL == expectL ) << fileL.name;
    }
    // A grey file format cannot hold colours: the bitmap's refusal.
    EXPECT_NE( errorText( [ & ] { frameL.writeFile( dirL.name( "frame.pgm" ).c_str(), esm_IO_PGM ); } )
                   .find( "pgm format does not support writing bitmap of pixeltype" ),
               std::string::npos );
}

} // namespace
