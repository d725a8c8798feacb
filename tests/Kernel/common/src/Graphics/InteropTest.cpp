// Image files are where the engine meets other programs, so they are tested
// against other programs: files made by ImageMagick, netpbm and libtiff's
// tools (fixtures/, made by fixtures/make-fixtures.sh) must read with the
// pixels that netpbm decodes from them, and files the engine writes must be
// read by those tools with the pixels written. The tools come from the
// Debian packages imagemagick, netpbm and libtiff-tools, which the test
// command installs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BitmapSupport.h"
#include "Graphics/Bitmap.h"
#include "support/ScratchDir.h"

namespace
{

class InteropTest : public GraphicsTest
{
};

std::string fixture( const std::string& nameA )
{
    return std::string( KMX_GRAPHICS_FIXTURES ) + "/" + nameA;
}

// Reads in binary mode so that pixel bytes are not translated. A file that cannot be opened gives
// an empty string, which parseNetpbmPpm turns into a failed picture.
std::string fileBytes( const std::string& pathA )
{
    std::ifstream inL( pathA, std::ios::binary );
    std::stringstream bytesL;
    bytesL << inL.rdbuf();
    return bytesL.str();
}

// The pixels of a binary PPM as the tools write it ("P6", width, height and
// 255, with comment lines between them from ImageMagick): r << 16 | g << 8
// | b. Parsed here, not by the engine's reader.
struct Picture
{
    // The -1 marks a picture that could not be parsed; it differs from the size of a real bitmap,
    // so the comparison fails.
    int width = -1, height = -1;
    std::vector< uint32 > pixels;
};

// Reads four text tokens, then takes the rest as raw pixels. A wrong magic number, a maximum other
// than 255 or a wrong length returns the default Picture instead of a partial one.
Picture parseNetpbmPpm( const std::string& bytesA )
{
    Picture pL;
    std::istringstream inL( bytesA );
    auto tokenL = [ & ]() {
        // Skips white space and whole comment lines, repeating because several comments may follow
        // each other. At the end of the input the token is empty and atoi makes it 0.
        for( inL >> std::ws; inL.peek() == '#'; inL >> std::ws )
        {
            std::string lineL;
            std::getline( inL, lineL );
        }
        std::string wordL;
        inL >> wordL;
        return wordL;
    };
    const std::string magicL = tokenL();
    pL.width = std::atoi( tokenL().c_str() );
    pL.height = std::atoi( tokenL().c_str() );
    const int maxL = std::atoi( tokenL().c_str() );
    // Exactly one white-space character separates the header from the pixels. Skipping more, as
    // tokenL does, would swallow leading pixel bytes with values such as 10 or 32.
    inL.get();
    if( magicL != "P6" || maxL != 255 ) return Picture();
    const size_t startL = size_t( inL.tellg() );
    // The length must match exactly: a 13 x 7 picture needs 3 * 91 = 273 bytes after the header,
    // so both cut-off files and trailing bytes are rejected.
    if( bytesA.size() != startL + size_t( 3 * pL.width * pL.height ) ) return Picture();
    // The bytes go through uint8 first because char may be signed; 0xFF would otherwise widen to
    // 0xFFFFFFFF and overwrite the other channels.
    for( size_t iL = startL; iL < bytesA.size(); iL += 3 )
        pL.pixels.push_back( uint32( uint8( bytesA[ iL ] ) ) << 16 | uint32( uint8( bytesA[ iL + 1 ] ) ) << 8 |
                             uint8( bytesA[ iL + 2 ] ) );
    return pL;
}

// The colours of a bitmap as the same r << 16 | g << 8 | b words.
Picture pictureOf( const egr_Bitmap& bitmapA )
{
    Picture pL;
    pL.width = bitmapA.width();
    pL.height = bitmapA.height();
    for( int32 yL = 0; yL < bitmapA.height(); ++yL )
        for( int32 xL = 0; xL < bitmapA.width(); ++xL )
        {
            uint8 rL, gL, bL, aL;
            // Works for the different pixel types, so grey and 565 bitmaps can be compared with a
            // PPM. Alpha is decomposed but left out, since a PPM does not carry it.
            egr_decompose( bitmapA.pixelType(), bitmapA.getPixel( xL, yL ), rL, gL, bL, aL );
            pL.pixels.push_back( uint32( rL ) << 16 | uint32( gL ) << 8 | bL );
        }
    return pL;
}

// Uses EXPECT so that size and pixel differences are reported together. At least one side should
// come from pictureOf, because two failed parses would compare equal.
void expectSamePicture( const Picture& aA, const Picture& bA, const std::string& whatA )
{
    EXPECT_EQ( aA.width, bA.width ) << whatA;
    EXPECT_EQ( aA.height, bA.height ) << whatA;
    EXPECT_EQ( aA.pixels, bA.pixels ) << whatA;
}

// Asks the shell whether it can find the command and looks only at the exit status. The name is
// pasted in unquoted, so it must be a single plain word.
bool haveTool( const char* toolA )
{
    return std::system( ( std::string( "command -v " ) + toolA + " >/dev/null 2>&1" ).c_str() ) == 0;
}

// A missing tool counts as a failure, not as a skipped test, and the message says which packages
// to install. The check ends at the first tool not found.
void requireTools()
{
    for( const char* toolL : { "bmptopnm", "tifftopnm", "ppmtoppm", "tiffcp", "convert" } )
        ASSERT_TRUE( haveTool( toolL ) ) << toolL
                                         << " is missing: install the Debian packages imagemagick, netpbm and "
                                            "libtiff-tools (scripts/test.sh does)";
}

// Runs a shell command; its failure fails the test.
void run( const std::string& commandA )
{
    // The braces make the redirection cover the whole pipeline, and the shell needs the semicolon
    // before the closing one. For a pipeline the status is that of its last command.
    EXPECT_EQ( std::system( ( "{ " + commandA + "; } 2>/dev/null" ).c_str() ), 0 ) << commandA;
}

// Lets errors from the reader pass through, which is why the test of refused files calls it inside
// errorText.
egr_BitmapObj readFileBitmap( const std::string& pathA )
{
    egr_BitmapObj bitmapL;
    bitmapL.readFile( pathA.c_str() );
    return bitmapL;
}

// A 13 x 7 picture (odd width: every row format pads) of the type.
egr_Bitmap testPicture( egr_PixelType typeA )
{
    egr_Bitmap bitmapL;
    bitmapL.size( typeA, 13, 7, 2 );
    for( int32 yL = 0; yL < 7; ++yL )
        for( int32 xL = 0; xL < 13; ++xL )
        {
            // The channels follow different formulas, so swapped channels, flipped rows or shifted
            // columns change the picture. Green falls by 20 per row, from 255 to 135. Red and blue
            // wrap at 256 by intent of the cast: at x = 12, y = 6 red is 228 + 42 = 270, stored as
            // 14.
            const uint8 rL = uint8( 19 * xL + 7 * yL ), gL = uint8( 255 - 20 * yL ), bL = uint8( 37 * ( xL ^ yL ) );
            // Types with fewer bits cannot hold these values exactly, so tests compare with
            // pictureOf the bitmap and not with the formulas.
            bitmapL.setPixel( xL, yL, egr_compose( typeA, rL, gL, bL, uint8( 11 * xL ) ) );
        }
    return bitmapL;
}

} // namespace

TEST_F( InteropTest, FilesOfOtherProgramsReadAsNetpbmDecodesThem )
{
    struct Case
    {
        const char* file;
        // Checked separately because the colour comparison cannot tell a grey bitmap from an RGB
        // one with equal channels. It is an int so that -1 fits beside the enum values.
        int type; // expected pixel type, -1: not checked
    };
    const Case casesL[] = {
        { "netpbm-1bit.bmp", egr_LONG_RGB },          { "netpbm-4bit.bmp", egr_LONG_RGB },
        { "netpbm-palette8.bmp", egr_LONG_RGB },      { "netpbm-grey8.bmp", -1 },
        { "netpbm-24bit.bmp", egr_LONG_RGB },         { "magick-palette8.bmp", egr_LONG_RGB },
        { "magick-24bit.bmp", egr_LONG_RGB },         { "magick-32bit.bmp", egr_LONG_RGB },
        { "netpbm-grey.tif", egr_BYTE_GRAY },         { "netpbm-rgb.tif", egr_LONG_RGB },
        { "tiffcp-grey-L-r1.tif", egr_BYTE_GRAY },    { "tiffcp-grey-L-r3.tif", egr_BYTE_GRAY },
        { "tiffcp-grey-L-r7.tif", egr_BYTE_GRAY },    { "tiffcp-grey-B-r1.tif", egr_BYTE_GRAY },
        { "tiffcp-grey-B-r3.tif", egr_BYTE_GRAY },    { "tiffcp-grey-B-r7.tif", egr_BYTE_GRAY },
        { "tiffcp-rgb-L-r1.tif", egr_LONG_RGB },      { "tiffcp-rgb-L-r3.tif", egr_LONG_RGB },
        { "tiffcp-rgb-L-r7.tif", egr_LONG_RGB },      { "tiffcp-rgb-B-r1.tif", egr_LONG_RGB },
        { "tiffcp-rgb-B-r3.tif", egr_LONG_RGB },      { "tiffcp-rgb-B-r7.tif", egr_LONG_RGB },
        { "magick-palette.tif", egr_LONG_RGB },       { "magick-rgb-msb.tif", egr_LONG_RGB },
        { "netpbm.pgm", egr_BYTE_GRAY },              { "comment-grey.pgm", egr_BYTE_GRAY },
        { "magick-comment.pgm", egr_BYTE_GRAY },      { "netpbm.ppm", egr_LONG_RGB },
        { "comment-rgb.ppm", egr_LONG_RGB },
    };
    for( const Case& cL : casesL )
    {
        const Picture expectedL = parseNetpbmPpm( fileBytes( fixture( std::string( cL.file ) + ".ppm" ) ) );
        // Each dump is 13 pixels wide. A missing or malformed one parses to -1 and stops here,
        // before it can be mistaken for a fault of the reader.
        ASSERT_EQ( expectedL.width, 13 ) << cL.file << ": no netpbm dump";
        const egr_BitmapObj bitmapL = readFileBitmap( fixture( cL.file ) );
        if( cL.type >= 0 )
        {
            EXPECT_EQ( bitmapL.pixelType(), cL.type ) << cL.file;
        }
        expectSamePicture( pictureOf( bitmapL ), expectedL, cL.file );
    }
}

TEST_F( InteropTest, RefusedVariantsOfOtherPrograms )
{
    // ImageMagick's default 32-bit BMP has a version 5 header with bit fields.
    WarningCapture warningsL;
    const egr_BitmapObj bitmapL = readFileBitmap( fixture( "magick-32bit-v5.bmp" ) );
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ],
               "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong size of info header (124 != 40)" );
    // The refused header leaves the new bitmap empty, and the read ends without an error.
    EXPECT_EQ( bitmapL.width(), 0 );
}

TEST_F( InteropTest, FormsTheReadersDoNotTakeAreRefusedByName )
{
    // Tiled TIFF read as black and 16-bit netpbm files as garbled pixels,
    // both without a word; a PBM file failed as an object stream.
    requireTools();
    ScratchDir dirL;
    const std::string tifL = dirL.name( "engine.tif" ), pgmL = dirL.name( "engine.pgm" ), ppmL = dirL.name( "engine.ppm" );
    // The engine writes the ordinary files first; the tools then turn them into the forms to be
    // refused, so these differ from readable files mainly in the feature under test.
    egr_BitmapObj( testPicture( egr_BYTE_GRAY ) ).writeFile( tifL.c_str(), esm_IO_TIFF );
    egr_BitmapObj( testPicture( egr_BYTE_GRAY ) ).writeFile( pgmL.c_str(), esm_IO_PGM );
    egr_BitmapObj( testPicture( egr_LONG_RGB ) ).writeFile( ppmL.c_str(), esm_IO_PPM );
    const std::string tiledL = dirL.name( "tiled.tif" ), deepGrayL = dirL.name( "deep.pgm" ),
                      deepRgbL = dirL.name( "deep.ppm" ), maskL = dirL.name( "mask.pbm" );
    // TIFF tile sides are multiples of 16, so the 13 x 7 picture fits into a single tile.
    // Compression is switched off to leave tiling as the reason for the refusal.
    run( "tiffcp -c none -t -w 16 -l 16 '" + tifL + "' '" + tiledL + "'" );
    // A depth of 16 gives the file a maximum value of 65535 and two bytes per sample. The prefix
    // before the output name fixes the format.
    run( "convert '" + pgmL + "' -depth 16 PGM:'" + deepGrayL + "'" );
    run( "convert '" + ppmL + "' -depth 16 PPM:'" + deepRgbL + "'" );
    // pamditherbw reduces the grey picture to black and white in PAM form, and pamtopnm turns that
    // into a PBM file.
    run( "pamditherbw '" + pgmL + "' | pamtopnm > '" + maskL + "'" );
    // Starts with the quote that closes the file name, since both 16-bit cases append it directly
    // after their path.
    const std::string deepL = "': samples with the maximum value 65535 (more than 8 bits) are not supported; only 8-bit "
                              "samples (maximum value at most 255) are read";
    const struct
    {
        std::string file, text;
    } casesL[] = {
        { tiledL, "ert_NotImplementedError void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ):\nfile '" +
                      tiledL + "': tiled images (tag 322) are not supported; only images in strips are read" },
        { deepGrayL, "ert_NotImplementedError esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) "
                     "const:\nfile '" +
                         deepGrayL + deepL },
        { deepRgbL, "ert_NotImplementedError esm_InStream& egr_Ppm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) "
                    "const:\nfile '" +
                        deepRgbL + deepL },
        { maskL, "ert_NotImplementedError esm_InStream& egr_Bitmap::read( esm_InStream& inA ):\nfile '" + maskL +
                     "': PNM and PBM files are not supported; only binary PGM (P5, .pgm) and PPM (P6, .ppm) files are "
                     "read" },
    };
    // The whole text is compared, including the path, so a user can tell which file was refused
    // and why.
    for( const auto& cL : casesL )
        EXPECT_EQ( errorText( [ & ] { readFileBitmap( cL.file ); } ), cL.text ) << cL.file;
}

TEST_F( InteropTest, FilesTheEngineWritesReadInOtherPrograms )
{
    requireTools();
    ScratchDir dirL;
    struct Case
    {
        const char* file;
        egr_PixelType type;
        std::vector< std::string > decoders; // each prints the picture as a PPM to standard output
    };
    // bmptopnm and tifftopnm may produce a PGM for a grey picture; ppmtoppm makes it a PPM, the
    // one form parseNetpbmPpm accepts.
    const Case casesL[] = {
        { "grey.bmp", egr_BYTE_GRAY, { "bmptopnm %s | ppmtoppm", "convert %s ppm:-" } },
        { "rgb.bmp", egr_LONG_RGB, { "bmptopnm %s | ppmtoppm", "convert %s ppm:-" } },
        { "565.bmp", egr_SHORT_565_RGB, { "bmptopnm %s | ppmtoppm" } },
        { "555.bmp", egr_SHORT_555_RGB, { "bmptopnm %s | ppmtoppm" } },
        { "argb.bmp", egr_LONG_ARGB, { "bmptopnm %s | ppmtoppm" } },
        { "grey.tif", egr_BYTE_GRAY, { "tifftopnm %s | ppmtoppm", "convert %s ppm:-" } },
        { "rgb.tif", egr_LONG_RGB, { "tifftopnm %s | ppmtoppm", "convert %s ppm:-" } },
        { "grey.pgm", egr_BYTE_GRAY, { "ppmtoppm < %s", "convert %s ppm:-" } },
        { "rgb.ppm", egr_LONG_RGB, { "ppmtoppm < %s", "convert %s ppm:-" } },
    };
    for( const Case& cL : casesL )
    {
        const egr_BitmapObj bitmapL( testPicture( cL.type ) );
        const std::string pathL = dirL.name( cL.file );
        esm_IOType modeL = esm_IO_AUTO;
        // Takes the format from the text after the last dot, so "grey.tif" selects TIFF. An
        // unknown extension stops the test before anything is written.
        ASSERT_TRUE( esm_ioTypeFromExtension( pathL.substr( pathL.rfind( '.' ) + 1 ).c_str(), modeL ) );
        bitmapL.writeFile( pathL.c_str(), modeL );
        for( const std::string& decoderL : cL.decoders )
        {
            const std::string outL = dirL.name( "decoded.ppm" );
            std::string commandL = decoderL;
            // Replaces just the first %s, so a decoder must contain exactly one; without it, find
            // returns npos and replace throws. The quotes keep a path with spaces in one piece.
            commandL.replace( commandL.find( "%s" ), 2, "'" + pathL + "'" );
            // The shell empties the output file before the decoder starts, so a failing decoder
            // cannot pass with the picture left by the previous one.
            run( commandL + " > '" + outL + "'" );
            // The expected side is what the bitmap holds after conversion to its type, so the bits
            // lost in 565 or 555 do not count as differences.
            expectSamePicture( parseNetpbmPpm( fileBytes( outL ) ), pictureOf( bitmapL ), commandL );
        }
    }
    // libtiff reads the engine's TIFF files and writes them again, in both
    // byte orders; the engine reads what libtiff wrote.
    for( egr_PixelType typeL : { egr_BYTE_GRAY, egr_LONG_RGB } )
    {
        const egr_BitmapObj bitmapL( testPicture( typeL ) );
        const std::string pathL = dirL.name( "engine.tif" );
        bitmapL.writeFile( pathL.c_str(), esm_IO_TIFF );
        // Neither strip height divides the 7 rows: 2 gives three full strips and one of a single
        // row, 5 gives strips of 5 and 2 rows. The short last strip is therefore read both times.
        for( const char* optionsL : { "-B -r 2", "-L -r 5" } )
        {
            const std::string copyL = dirL.name( "copy.tif" );
            run( std::string( "tiffcp -c none " ) + optionsL + " '" + pathL + "' '" + copyL + "'" );
            // Compares the bitmaps themselves, so here the pixel type has to survive the round
            // trip as well as the colours.
            EXPECT_TRUE( readFileBitmap( copyL ) == bitmapL ) << optionsL;
        }
    }
}
