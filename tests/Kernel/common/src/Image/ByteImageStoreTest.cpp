// The byte image's stored forms: text, binary (raw and 4 x 4 patches), the
// older binary layout, refusals of sizes and patch data from the stream,
// and image files through the bitmap library, by stream, by pointer and by
// file reference.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Basic/ClassId.h"
#include "Basic/FStream.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectRef.h"
#include "Image/ByteImage.h"
#include "Image/RGBByteImage.h"
#include "ImageSupport.h"
#include "support/Bytes.h"
#include "support/Pipes.h"
#include "support/ScratchDir.h"

namespace
{

// Adds nothing to ImageTest but the suite name of the tests below.
class ByteImageStoreTest : public ImageTest
{
};

// Reads into a fresh image, so pixels and compression type found afterwards come from the bytes or
// from the defaults. Errors pass through, which lets a test wrap the call in errorText. With
// esm_IO_AUTO the mode is taken from the bytes themselves.
eim_ByteImage readImage( const std::string& bytesA, esm_IOType ioTypeA )
{
    eim_ByteImage imageL;
    readInto( imageL, bytesA, ioTypeA );
    return imageL;
}

// The cast decides that two bytes are written, as le goes by the type of its argument. A value
// beyond the int16 range would wrap.
std::string int16le( int32 vA )
{
    return le( int16( vA ) );
}

// The binary object form up to the compression type.
std::string binaryHead( int32 versionA = 101, esm_IOType modeA = esm_IO_BINARY )
{
    // Ten bytes: a zero, the mode, the class number in four and the version in four. The zero sets
    // this header apart from the legacy one further below, which starts with a 2.
    return std::string( 1, '\0' ) + char( modeA ) + le( uint32( 16389 ) ) + le( int32( versionA ) );
}

TEST_F( ByteImageStoreTest, TextForm )
{
    // The text holds the pixels as plain numbers although the type says patches: here the type is
    // only recorded, to be found again on reading.
    const eim_ByteImage imageL = byteImage( 2, { 0, 255, 7, 44 } );
    const std::string textL = writeToString( imageL, esm_IO_ASCII );
    EXPECT_EQ( textL, "eim_ByteImage eim_ByteImage version = 1.01\ncompression type = eim_4x4_PATCH\nwidth = 2\nheight = "
                      "2\n0 255 \n7 44 \n" );
    eim_ByteImage backL = readImage( textL, esm_IO_ASCII );
    EXPECT_TRUE( backL == imageL );
    // Values keep their low 8 bits; version 1.00 has no compression type.
    backL = readImage( "eim_ByteImage eim_ByteImage version = 1.00 width = 3 height = 1 300 -1 5", esm_IO_ASCII );
    // 300 is 256 + 44 and leaves 44; -1 has all its bits set and leaves 255.
    EXPECT_EQ( pixelsOf( backL ), ( std::vector< int >{ 44, 255, 5 } ) );
    EXPECT_EQ( backL.compressionType(), eim_4x4_PATCH );
    backL = readImage( "eim_ByteImage eim_ByteImage version = 1.01 compression type = eim_UNCOMPRESSED width = 1 height = "
                       "1 9",
                       esm_IO_ASCII );
    EXPECT_EQ( backL.compressionType(), eim_UNCOMPRESSED );
    // Sizes of 0 keep the pixels out of play, so the refusal comes from the version.
    EXPECT_NE( errorText( [] { readImage( "eim_ByteImage eim_ByteImage version = 1.02 width = 0 height = 0", esm_IO_ASCII ); } )
                   .find( "version number '102' of stream data is newer than version number '101' of class" ),
               std::string::npos );
    // An image without columns writes no row lines, however many rows.
    eim_ByteImage tallL;
    // With a line end for each row, this image without a single pixel would take a million of
    // them.
    tallL.size( 0, 1000000 );
    EXPECT_EQ( writeToString( tallL, esm_IO_ASCII ),
               "eim_ByteImage eim_ByteImage version = 1.01\ncompression type = eim_4x4_PATCH\nwidth = 0\nheight = "
               "1000000\n" );
}

TEST_F( ByteImageStoreTest, UncompressedBinaryForm )
{
    eim_ByteImage imageL = byteImage( 3, { 1, 2, 3, 4, 5, 6 } );
    imageL.compressionType( eim_UNCOMPRESSED );
    // After the head come the type byte 1, two int32 sizes and the pixels row by row without
    // padding, 6 bytes for 3 x 2. The type byte also decides the width of the sizes, as the patch
    // form stores them in int16.
    const std::string expectL = binaryHead() + bytes( { 1 } ) + le( int32( 3 ) ) + le( int32( 2 ) ) +
                                bytes( { 1, 2, 3, 4, 5, 6 } );
    EXPECT_EQ( writeToString( imageL, esm_IO_BINARY ), expectL );
    const eim_ByteImage backL = readImage( expectL, esm_IO_BINARY );
    EXPECT_TRUE( backL == imageL );
    EXPECT_EQ( backL.compressionType(), eim_UNCOMPRESSED );
    // Older binary data of modes 3 and 5 is raw without a type byte.
    EXPECT_EQ( pixelsOf( readImage( binaryHead( 100 ) + le( int32( 1 ) ) + le( int32( 2 ) ) + bytes( { 8, 9 } ),
                                    esm_IO_BINARY ) ),
               ( std::vector< int >{ 8, 9 } ) );
}

TEST_F( ByteImageStoreTest, PatchCompression )
{
    // Type byte 2 announces int16 sizes, an int32 byte count and the patches. A patch is one byte
    // with its bits per pixel n, one with its minimum, and then the differences to that minimum in
    // n bits each, highest bit first, filled up with zeros to whole bytes.
    const std::string compressedHeadL = binaryHead() + bytes( { 2 } );
    const struct
    {
        const char* what;
        eim_ByteImage image;
        std::string patches; // the byte array's elements
    } casesL[] = {
        // A flat patch: its bit count 0 and its minimum.
        { "flat 4x4", byteImage( 4, std::initializer_list< int >( { 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9 } ) ),
          bytes( { 0, 9 } ) },
        // Differences 0, 7, 2, 1 in 3 bits: 000 111 010 001, then zero bits.
        { "min 10 max 17", byteImage( 4, { 10, 17, 12, 11 } ), bytes( { 3, 10, 0x1D, 0x10 } ) },
        // With 18 the difference 8 needs 4 bits.
        { "min 10 max 18", byteImage( 4, { 10, 18, 12, 11 } ), bytes( { 4, 10, 0x08, 0x21 } ) },
        { "full range", byteImage( 2, { 0, 255 } ), bytes( { 8, 0, 0, 255 } ) },
        // 5 x 5: patches of 4x4, 1x4, 4x1 and 1x1, rows of patches from the top.
        { "5x5",
          byteImage( 5, { 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 10 } ),
          bytes( { 0, 9, 0, 9, 0, 9, 0, 10 } ) },
        { "empty", eim_ByteImage(), "" },
    };
    for( const auto& caseL : casesL )
    {
        // The count covers the patch bytes alone. For 10, 18, 12, 11 the differences 0, 8, 2 and 1
        // in 4 bits make 0x08 and 0x21; with the two leading bytes the count is 4.
        const std::string expectL = compressedHeadL + int16le( caseL.image.width() ) + int16le( caseL.image.height() ) +
                                    le( int32( caseL.patches.size() ) ) + caseL.patches;
        // Writer and reader are each held against the same bytes made by hand, so a mistake common
        // to both cannot cancel out.
        EXPECT_EQ( writeToString( caseL.image, esm_IO_BINARY ), expectL ) << caseL.what;
        EXPECT_TRUE( readImage( expectL, esm_IO_BINARY ) == caseL.image ) << caseL.what;
    }
    // Every bit count on a larger image, in every binary mode.
    eim_ByteImage noiseL;
    // Neither size is a multiple of 4: the patches at the right edge are 1 pixel wide and those at
    // the bottom 3 pixels high.
    noiseL.size( 37, 23 );
    // Pixel i lies between 0 and i % 256, because the remainder is taken by 1 + i % 256. The
    // spread within a patch therefore changes over the image, and with it the number of bits.
    for( int32 iL = 0; iL < noiseL.size(); ++iL ) noiseL.data()[ iL ] = uint8( ( iL * 7919 ) % ( 1 + iL % 256 ) );
    for( esm_IOType modeL : { esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_BINARY_3 } )
    {
        const std::string bytesL = writeToString( noiseL, modeL );
        EXPECT_TRUE( readImage( bytesL, esm_IO_AUTO ) == noiseL ) << modeL;
    }
}

TEST_F( ByteImageStoreTest, ImagesBeyondTheCompressedSizesAreStoredRaw )
{
    // The compressed form holds int16 sizes; 40000 would wrap.
    eim_ByteImage wideL;
    // As an int16, 40000 would become 40000 - 65536 = -25536. The image still has the default
    // patch type, so it is the size alone that makes the writer turn to the raw form.
    wideL.size( 40000, 1 );
    // A mark in the last pixel, which would be lost if the row were cut short.
    wideL.data()[ 39999 ] = 5;
    const std::string bytesL = writeToString( wideL, esm_IO_BINARY );
    // 19 bytes are the head of ten, the type byte and two int32 sizes.
    EXPECT_EQ( bytesL.substr( 0, 19 ), binaryHead() + bytes( { 1 } ) + le( int32( 40000 ) ) + le( int32( 1 ) ) );
    const eim_ByteImage backL = readImage( bytesL, esm_IO_BINARY );
    EXPECT_TRUE( backL == wideL );
    // Called directly, the function has no raw form to turn to, so it refuses the size instead of
    // wrapping it.
    EXPECT_EQ( errorText( [ & ] {
                   esm_OutMemStream outL( esm_IO_BINARY );
                   wideL.writeCompressed( outL, eim_4x4_PATCH );
               } ),
               "ert_Error esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType "
               "compressionTypeA ) const:\nan image of 40000 x 1 pixels does not fit the compressed form" );
    // Another compression type: the sizes are written, then the refusal.
    esm_OutMemStream outL( esm_IO_BINARY );
    EXPECT_EQ( errorText( [ & ] { byteImage( 1, { 1 } ).writeCompressed( outL, eim_UNCOMPRESSED ); } ),
               "ert_Error esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType "
               "compressionTypeA ) const : unsupported compression type 'eim_UNCOMPRESSED'" );
    // What was written before the refusal stays in the stream: two sizes of two bytes each, the
    // start of an image that has no pixels.
    EXPECT_EQ( contents( outL ), int16le( 1 ) + int16le( 1 ) );
}

TEST_F( ByteImageStoreTest, OlderBinaryLayoutOfMode4 )
{
    // A 2 x 1 image in one patch, 1 bit per pixel above the minimum 6. 0x40 is 0100 0000, so the
    // first two bits are 0 and 1 and the pixels 6 and 7. The fourth byte is counted but not
    // needed, and the reader accepts it.
    const std::string patchesL = int16le( 2 ) + int16le( 1 ) + le( int32( 4 ) ) + bytes( { 1, 6, 0x40, 0 } );
    // A version of 100 in mode 4: a type byte, then patches whatever it says.
    eim_ByteImage imageL = readImage( binaryHead( 100, esm_IO_BINARY_2 ) + bytes( { 1 } ) + patchesL, esm_IO_AUTO );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 6, 7 } ) );
    // Data with a legacy class header (first byte 2: mode 4) carries a bare
    // int16 version.
    const std::string legacyL = bytes( { 2 } ) + int16le( 0 ) + int16le( 0 ) + int16le( 4 ) + int16le( 5 );
    // The version takes two bytes here instead of four, and the type byte is 7 where it was 1
    // above. Both images come out the same, as the byte has no say in this layout.
    imageL = readImage( legacyL + int16le( 100 ) + bytes( { 7 } ) + patchesL, esm_IO_AUTO );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 6, 7 } ) );
    // The short version field is checked like the long one: 102 is newer than the 101 of the
    // class.
    EXPECT_NE( errorText( [ & ] { readImage( legacyL + int16le( 102 ) + bytes( { 1 } ) + patchesL, esm_IO_AUTO ); } )
                   .find( "eim_ByteImage" ),
               std::string::npos );
}

TEST_F( ByteImageStoreTest, CompressedReaderRefusals )
{
    const std::string headL = binaryHead() + bytes( { 2 } );
    // The byte count agrees with the patches passed in, so these cases fail on the sizes or on the
    // content of the patches and not on a wrong count.
    auto withPatches = [ & ]( int32 wA, int32 hA, const std::string& patchesA ) {
        return headL + int16le( wA ) + int16le( hA ) + le( int32( patchesA.size() ) ) + patchesA;
    };
    const std::string sigL = "esm_InStream& eim_ByteImage::readCompressed( esm_InStream& inA )";
    const struct
    {
        const char* what;
        std::string bytes;
        std::string refusal;
    } casesL[] = {
        // A bit count above 8 would shift the mask beyond the byte.
        { "9 bits", withPatches( 1, 1, bytes( { 9, 0, 0xFF, 0xFF } ) ), sigL + ":\na patch of 9 bits per pixel (at most 8)" },
        { "255 bits", withPatches( 1, 1, bytes( { 255, 0 } ) ), sigL + ":\na patch of 255 bits per pixel (at most 8)" },
        // Every fetch is checked: the patch needs two more bytes.
        { "short patch", withPatches( 4, 1, bytes( { 3, 10 } ) ), sigL + ":\nthe patch data end after 2 bytes" },
        { "no minimum", withPatches( 1, 1, bytes( { 0 } ) ), sigL + ":\nthe patch data end after 1 bytes" },
        { "no patches", withPatches( 5, 5, "" ), sigL + ":\nthe patch data end after 0 bytes" },
        // Sizes before anything is allocated: one bit per pixel at least.
        { "negative", withPatches( -1, 1, bytes( { 0, 0 } ) ), sigL + ":\nnegative image size -1 x 1" },
        { "too large", headL + int16le( 32767 ) + int16le( 32767 ) + le( int32( 0 ) ),
          sigL + ":\nimage of 32767 x 32767 pixels needs at least 134209537 bytes, more than the 4 bytes left in the "
                 "stream" },
    };
    // The size check is a lower bound, since a flat patch stores 16 pixels in 2 bytes. 32767 x
    // 32767 bits are 134209536.125 bytes, rounded up. 5 x 5 pixels round up to 4 bytes, just what
    // the empty array's count takes, so that case passes the check and fails at its first fetch.
    // The 4 x 1 patch needs 12 bits, two bytes that are not there.
    for( const auto& caseL : casesL )
    {
        const std::string textL = errorText( [ & ] { readImage( caseL.bytes, esm_IO_BINARY ); } );
        EXPECT_NE( textL.find( caseL.refusal ), std::string::npos ) << caseL.what << ": " << textL;
    }
    // Another type byte is refused once the sizes are read.
    const std::string otherL = binaryHead() + bytes( { 3 } ) + int16le( 1 ) + int16le( 1 ) + le( int32( 2 ) ) +
                               bytes( { 0, 0 } );
    // The sizes and patch bytes are well formed, so the type alone causes the refusal; an unknown
    // type is not read as patches.
    EXPECT_EQ( errorText( [ & ] { readImage( otherL, esm_IO_BINARY ); } ),
               "ert_Error esm_InStream& eim_ByteImage::readCompressed( esm_InStream& inA ): unsupported compression type "
               "'3'" );
}

TEST_F( ByteImageStoreTest, RawAndTextSizesAreCheckedAgainstTheStream )
{
    const std::string sigL = "esm_InStream& eim_ByteImage::read( esm_InStream& inA ):\n";
    const struct
    {
        const char* what;
        std::string bytes;
        esm_IOType mode;
        std::string refusal;
    } casesL[] = {
        { "raw", binaryHead() + bytes( { 1 } ) + le( int32( 100000 ) ) + le( int32( 100000 ) ) + bytes( { 1, 2 } ),
          esm_IO_BINARY, sigL + "image of 100000 x 100000 pixels has more than 2147483647 pixels" },
        { "raw short", binaryHead() + bytes( { 1 } ) + le( int32( 3 ) ) + le( int32( 1 ) ) + bytes( { 1, 2 } ),
          esm_IO_BINARY, sigL + "image of 3 x 1 pixels needs at least 3 bytes, more than the 2 bytes left in the stream" },
        { "raw negative", binaryHead() + bytes( { 1 } ) + le( int32( 3 ) ) + le( int32( -1 ) ), esm_IO_BINARY,
          sigL + "negative image size 3 x -1" },
        { "text", "eim_ByteImage eim_ByteImage version = 1.00 width = 40000 height = 40000 1 2 3", esm_IO_ASCII,
          sigL + "image of 40000 x 40000 pixels needs at least 1600000000 bytes, more than the 6 bytes left in the "
                 "stream" },
    };
    // The first case has 10^10 pixels, too many for an int32 count. 40000 x 40000 is 1.6 x 10^9
    // and still fits, so the text case is caught by the length: a pixel takes at least one
    // character, and the three numbers with their blanks have six.
    for( const auto& caseL : casesL )
    {
        // One known pixel beforehand, so that a reader which sizes or clears the image too early
        // is noticed.
        eim_ByteImage imageL = byteImage( 1, { 3 } );
        const std::string textL = errorText( [ & ] { readInto( imageL, caseL.bytes, caseL.mode ); } );
        EXPECT_NE( textL.find( caseL.refusal ), std::string::npos ) << caseL.what << ": " << textL;
        // Refused before the image was sized.
        EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 3 } ) ) << caseL.what;
    }
}

TEST_F( ByteImageStoreTest, TextPixelsMissingAtTheEndAreAnError )
{
    // Where the size check leaves room, and where the stream cannot tell its
    // length at all, a missing pixel still refuses the image.
    const std::string textL = "eim_ByteImage eim_ByteImage version = 1.01\ncompression type = eim_4x4_PATCH\nwidth = 3\n height = 2\n"
                              "1 2 3\n4\n";
    // Six pixels need at least six bytes and eight follow from the first pixel on, so the size
    // check passes. Four pixels are there; the fifth is column 1 of row 1.
    const std::string refusalL = "esm_InStream& eim_ByteImage::read( esm_InStream& inA ):\npixel ( 1, 1 ) is missing or "
                                 "unreadable";
    eim_ByteImage imageL;
    EXPECT_NE( errorText( [ & ] { readInto( imageL, textL, esm_IO_ASCII ); } ).find( refusalL ),
               std::string::npos );
    PipeStream pipeL( textL, esm_IO_ASCII );
    EXPECT_NE( errorText( [ & ] { imageL.read( *pipeL ); } ).find( refusalL ), std::string::npos );
    // The same text made complete must be read from a pipe, so an unknown length may not be taken
    // for an empty stream.
    PipeStream wholeL( textL + "5 6\n", esm_IO_ASCII );
    imageL.read( *wholeL );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 2, 3, 4, 5, 6 } ) );
}

// ---------------------------------------------------------------- image files

std::string fixture( const std::string& nameA )
{
    return std::string( KMX_GRAPHICS_FIXTURES ) + "/" + nameA;
}

// netpbm's decoding of a fixture as grey by luminance.
std::vector< int > netpbmGrey( const std::string& pathA, int32& widthA, int32& heightA )
{
    std::vector< int > greyL;
    // The weights add up to 65536, so the shift divides by their sum and 32768 rounds to the
    // nearest. Equal channels g, g, g come back as g; pure red 255 gives 5029748 >> 16 = 76. The
    // comparisons are exact, so the image reader has to agree with this formula in weights and
    // rounding.
    for( const ebs_RGBByte& cL : netpbmColours( pathA, widthA, heightA ) )
        greyL.push_back( int( ( 19596 * cL.rE + 38469 * cL.gE + 7471 * cL.bE + 32768 ) >> 16 ) );
    return greyL;
}

// Each name stands for two files: the image and its decoding under the same name with .ppm added,
// such as netpbm.pgm and netpbm.pgm.ppm. A new entry needs both.
const char* const fixtureNamesS[] = {
    "netpbm.pgm",         "comment-grey.pgm",     "magick-comment.pgm", "netpbm.ppm",
    "comment-rgb.ppm",    "netpbm-grey8.bmp",     "netpbm-24bit.bmp",   "netpbm-1bit.bmp",
    "netpbm-4bit.bmp",    "magick-palette8.bmp",  "magick-32bit.bmp",   "netpbm-grey.tif",
    "netpbm-rgb.tif",     "tiffcp-grey-B-r3.tif", "tiffcp-rgb-L-r7.tif", "magick-palette.tif",
};

TEST_F( ByteImageStoreTest, ReadsImageFilesOfOtherPrograms )
{
    for( const char* nameL : fixtureNamesS )
    {
        int32 widthL = 0, heightL = 0;
        const std::vector< int > expectL = netpbmGrey( fixture( std::string( nameL ) + ".ppm" ), widthL, heightL );
        // An image that was not read is empty as well, so an empty reference would let the
        // comparisons below pass. The test stops here instead.
        ASSERT_FALSE( expectL.empty() ) << nameL;
        eim_ByteImage imageL;
        imageL.readFile( fixture( nameL ).c_str() );
        EXPECT_EQ( imageL.width(), widthL ) << nameL;
        EXPECT_EQ( imageL.height(), heightL ) << nameL;
        EXPECT_EQ( pixelsOf( imageL ), expectL ) << nameL;
    }
}

TEST_F( ByteImageStoreTest, WritesImageFiles )
{
    ScratchDir dirL;
    eim_ByteImage imageL;
    imageL.size( 13, 7 );
    // 37 is odd, so the 91 values are all different modulo 256 and a swapped or mirrored row
    // shows. BMP rows are padded to multiples of 4 bytes, and 13 pixels need that padding at one
    // byte each as well as at three.
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = uint8( iL * 37 );
    const struct
    {
        const char* name;
        esm_IOType mode;
    } filesL[] = {
        { "grey.pgm", esm_IO_PGM },
        { "grey.bmp", esm_IO_BMP },
        { "grey.tif", esm_IO_TIFF },
        // PPM files carry colour: the grey in every channel.
        { "grey.ppm", esm_IO_PPM },
    };
    for( const auto& fileL : filesL )
    {
        const std::string pathL = dirL.name( fileL.name );
        imageL.writeFile( pathL.c_str(), fileL.mode );
        eim_ByteImage backL;
        // No mode is passed, so the reader has to find out the format without help.
        backL.readFile( pathL.c_str() );
        EXPECT_TRUE( backL == imageL ) << fileL.name;
        // The other programs see the same pixels.
        const std::string decodedL = dirL.name( std::string( fileL.name ) + ".ppm" );
        // PGM and PPM files go through pnmtopnm. ppmtoppm then turns what arrives into the colour
        // form that netpbmGrey reads, and equal channels come out of its weights unchanged.
        const std::string toolL = fileL.mode == esm_IO_BMP ? "bmptopnm" : fileL.mode == esm_IO_TIFF ? "tifftopnm" : "pnmtopnm";
        // The shell reports the status of the last command in the pipe. ppmtoppm fails when it
        // gets no image, so a tool that is not installed fails the test and does not skip it.
        ASSERT_EQ( std::system( ( toolL + " " + pathL + " 2>/dev/null | ppmtoppm >" + decodedL ).c_str() ), 0 ) << toolL;
        int32 widthL = 0, heightL = 0;
        EXPECT_EQ( netpbmGrey( decodedL, widthL, heightL ), pixelsOf( imageL ) ) << fileL.name;
    }
    // A PGM file starts with its header.
    std::ifstream pgmL( dirL.name( "grey.pgm" ), std::ios::binary );
    std::string magicL( 2, ' ' );
    pgmL.read( magicL.data(), 2 );
    // P5 marks a grey map with binary pixels; P2 would be the kind written as text.
    EXPECT_EQ( magicL, "P5" );
    // Modes without a writer raise the bitmap's errors.
    EXPECT_NE( errorText( [ & ] { imageL.writeFile( dirL.name( "grey.gif" ).c_str(), esm_IO_GIF ); } ).find( "GIF" ),
               std::string::npos );
}

TEST_F( ByteImageStoreTest, ImageFilesByPointerAndReference )
{
    ScratchDir dirL;
    // Put together by hand, so that reading it does not depend on the PGM writer: three header
    // lines, then one byte per pixel.
    const std::string pgmL = std::string( "P5\n3 1\n255\n" ) + bytes( { 10, 20, 30 } );
    dirL.put( "face.pgm", pgmL );
    byteImage( 3, { 10, 20, 30 } ).writeFile( dirL.name( "face.bmp" ).c_str(), esm_IO_BMP );

    // An image file has no class header: its mode names the class.
    ebs_ClassId classL;
    {
        esm_InFStream inL( ebs_String( dirL.name( "face.pgm" ).c_str() ), esm_IO_AUTO );
        // peek may not use up any bytes, because load below reads the file from the same stream
        // and needs its header.
        EXPECT_STREQ( classL.peek( inL ).name(), "eim_ByteImage" );
        eim_ImagePtr ptrL;
        ptrL.load( inL );
        ASSERT_FALSE( ptrL.isNull() );
        EXPECT_TRUE( *ptrL == byteImage( 3, { 10, 20, 30 } ) );
    }
    {
        esm_InFStream inL( ebs_String( dirL.name( "face.bmp" ).c_str() ), esm_IO_AUTO );
        // This file was written from a grey image, yet the colour class is named: the class
        // follows from the file format and not from the pixels.
        EXPECT_STREQ( classL.peek( inL ).name(), "eim_RGBByteImage" );
        EXPECT_EQ( inL.tellg(), 0 );
    }
    // File references in a model file: a "./" name next to the model.
    const std::string modelL = dirL.put( "model.txt", "ebs_ObjectFRef to \"./face.pgm\"\n" );
    {
        esm_InFStream inL( ebs_String( modelL.c_str() ), esm_IO_AUTO );
        ebs_ObjectFRef refL;
        refL.read( inL );
        const eim_ByteImage* imageL = ebs_cast< eim_ByteImage >( refL.objectPtr() );
        // Stops before the pointer is used, as a missing image or one of another class must fail
        // the test and not crash it.
        ASSERT_NE( imageL, nullptr );
        EXPECT_EQ( pixelsOf( *imageL ), ( std::vector< int >{ 10, 20, 30 } ) );
    }
    const std::string refModelL = dirL.put( "ref.txt", "\"./face.pgm\"\n" );
    {
        esm_InFStream inL( ebs_String( refModelL.c_str() ), esm_IO_AUTO );
        // This kind of reference is stored as the bare quoted name, while ebs_ObjectFRef above
        // writes its class name in front.
        ebs_ObjectRef refL;
        refL.read( inL );
        const eim_ByteImage* imageL = ebs_cast< eim_ByteImage >( refL.objectPtr() );
        ASSERT_NE( imageL, nullptr );
        EXPECT_EQ( imageL->width(), 3 );
    }
    // Colour files load as colour images.
    const std::string bmpModelL = dirL.put( "bmp.txt", "ebs_ObjectFRef to \"./face.bmp\"\n" );
    esm_InFStream inL( ebs_String( bmpModelL.c_str() ), esm_IO_AUTO );
    ebs_ObjectFRef refL;
    refL.read( inL );
    const eim_RGBByteImage* colourL = ebs_cast< eim_RGBByteImage >( refL.objectPtr() );
    ASSERT_NE( colourL, nullptr );
    EXPECT_EQ( colourL->width(), 3 );
    // The grey 20 stands in all three channels, so the way through a BMP file and the colour class
    // keeps the value.
    EXPECT_EQ( colourL->data()[ 1 ], ebs_RGBByte( 20, 20, 20 ) );
}

TEST_F( ByteImageStoreTest, ObjectFormsReadBackInEveryMode )
{
    eim_ByteImage imageL;
    imageL.size( 9, 6 );
    // The values run from 200 to 253 and do not wrap. 9 x 6 gives patches 4 and 1 pixels wide and
    // 4 and 2 high.
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = uint8( 200 + iL );
    for( eim_CompressionType typeL : { eim_UNCOMPRESSED, eim_4x4_PATCH } )
    {
        imageL.compressionType( typeL );
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_BINARY_3 } )
        {
            const std::string bytesL = writeToString( imageL, modeL );
            // The reader is told neither the mode nor the class. The mode is found in the bytes,
            // and the pointer creates an object of the class they name.
            esm_InMemStream inL( bytesL.data(), int64( bytesL.size() ), esm_IO_AUTO );
            ebs_ObjectPtr objectL;
            objectL.load( inL );
            ASSERT_FALSE( objectL.isNull() );
            EXPECT_TRUE( *objectL == imageL ) << modeL;
            const eim_ByteImage* backL = ebs_cast< eim_ByteImage >( objectL.ptr() );
            ASSERT_NE( backL, nullptr );
            // The type must survive in every mode, also in text, where it has no effect on how the
            // pixels are stored.
            EXPECT_EQ( backL->compressionType(), typeL ) << modeL;
            // Writing again what was read gives the same bytes, so loading and saving an image
            // leaves its stored form as it was.
            EXPECT_EQ( writeToString( *backL, modeL ), bytesL ) << modeL;
        }
    }
}

} // namespace
