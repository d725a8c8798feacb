/*
 * Compares written TIFF files with the expected bytes and feeds hand-made ones to the reader, both
 * good and damaged. TiffFile holds the directory entries and the data around them and lays them
 * out in either byte order. grayFile fills one with a plain 8-bit image, which a test then bends
 * by changing entries by index. Data offsets depend on the number of entries, so a test that adds
 * or removes one has to take the strip offset from postStart again before it calls bytes. The
 * bytes then go to readTiff or readBitmap, and refusals are checked through errorText.
 */
#include "Graphics/Tiff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "BitmapSupport.h"

namespace
{

class TiffTest : public GraphicsTest
{
};

// TIFF field type codes: a SHORT value takes 2 bytes, a LONG takes 4.
constexpr uint16 SHORT = 3, LONG = 4;

// A hand-made TIFF file: header, the bytes before the directory, the
// directory, the bytes after it.
struct TiffFile
{
    bool bigEndian = false;
    std::string pre;
    struct Entry
    {
        uint16 tag, type;
        // The value itself, or the file offset of the data when that does not fit into 4 bytes.
        // Nothing here works out which applies, so the test must store the right one.
        uint32 count, value;
    };
    // Written in exactly this order, without sorting, so a test can also put tags where they do
    // not belong.
    std::vector< Entry > entries;
    std::string post;
    // Offset of a further directory; 0 ends the chain.
    uint32 next = 0;
    // Changes only the pointer in the header; bytes() still puts the directory right after pre.
    int64 directory = -1; // default: right after the bytes before it

    std::string u16( uint32 vA ) const { return bigEndian ? u16be( vA ) : u16le( vA ); }
    std::string u32( uint32 vA ) const { return bigEndian ? u32be( vA ) : u32le( vA ); }
    // Header 8, entry count 2, 12 for each entry and 4 for next: eight entries and an empty pre
    // give 8 + 0 + 2 + 96 + 4 = 110. The contents of post do not count, so this may be called
    // before post is filled, but not before pre and entries are complete.
    uint32 postStart() const { return uint32( 8 + pre.size() + 2 + 12 * entries.size() + 4 ); }
    std::string bytes() const
    {
        std::string outL = std::string( bigEndian ? "MM" : "II" ) + u16( 42 ) +
                           u32( directory >= 0 ? uint32( directory ) : uint32( 8 + pre.size() ) ) + pre +
                           u16( uint32( entries.size() ) );
        for( const Entry& eL : entries )
        {
            outL += u16( eL.tag ) + u16( eL.type ) + u32( eL.count );
            // A single SHORT sits in the first two bytes of the 4-byte field. In big-endian order
            // 8 must become 00 08 00 00; written as a 32-bit number it would be 00 00 00 08 and
            // read back as 0.
            outL += eL.type == SHORT && eL.count == 1 ? u16( eL.value ) + u16( 0 ) : u32( eL.value );
        }
        return outL + u32( next ) + post;
    }
};

// A grey image of width x height whose pixels follow the directory.
TiffFile grayFile( int32 widthA, int32 heightA, const std::string& pixelsA, bool bigEndianA )
{
    TiffFile fL;
    fL.bigEndian = bigEndianA;
    // The tests address these by index: 0 width, 1 height, 2 bits per sample, 3 compression, 4
    // photometric interpretation, 5 strip offset, 6 rows per strip, 7 strip byte count. The width
    // is a SHORT, so a test that needs more than 65535 replaces the entry with a LONG one.
    fL.entries = { { 256, SHORT, 1, uint32( widthA ) }, { 257, LONG, 1, uint32( heightA ) }, { 258, SHORT, 1, 8 },
                   { 259, SHORT, 1, 1 },                { 262, SHORT, 1, 1 },                { 273, LONG, 1, 0 },
                   { 278, LONG, 1, uint32( heightA ) }, { 279, LONG, 1, uint32( pixelsA.size() ) } };
    // Filled in only now, because postStart counts the entries.
    fL.entries[ 5 ].value = fL.postStart();
    fL.post = pixelsA;
    return fL;
}

egr_Bitmap readTiff( const std::string& bytesA )
{
    egr_Bitmap bitmapL;
    // With esm_IO_AUTO the leading bytes have to identify the format, so this also covers the
    // recognition of II and MM files.
    readBitmap( bitmapL, bytesA, esm_IO_AUTO );
    return bitmapL;
}

} // namespace

TEST_F( TiffTest, GrayAndRgbFilesAsWritten )
{
    const egr_Bitmap grayL = bitmapOf( egr_BYTE_GRAY, 4, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } );
    const std::string grayFileL = bitmapBytes( grayL, esm_IO_TIFF );
    // Nine entries (\11 below) put the pixels at 8 + 2 + 9 x 12 + 4 = 122, and twelve pixels end
    // at 134.
    ASSERT_EQ( grayFileL.size(), 134u );
    // The length is passed because the literal contains zero bytes, at the first of which the
    // string would otherwise end.
    EXPECT_EQ( grayFileL.substr( 0, 10 ), std::string( "II*\0\10\0\0\0\11\0", 10 ) );
    // StripOffsets 122, and the private end-of-data tag 122 + 12.
    EXPECT_EQ( grayFileL.substr( 10 + 5 * 12, 12 ), u16le( 273 ) + u16le( LONG ) + u32le( 1 ) + u32le( 122 ) );
    EXPECT_EQ( grayFileL.substr( 10 + 8 * 12, 12 ), u16le( 37502 ) + u16le( LONG ) + u32le( 1 ) + u32le( 134 ) );
    EXPECT_EQ( grayFileL.substr( 122 ), bytes( { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 } ) );
    EXPECT_TRUE( readTiff( grayFileL ) == grayL );

    const egr_Bitmap rgbL = bitmapOf( egr_LONG_RGB, 2, { 0x102030, 0x405060 } );
    const std::string rgbFileL = bitmapBytes( rgbL, esm_IO_TIFF );
    // Ten entries move the data to 134. The six colour bytes end at 140, where the three SHORTs
    // for bits per sample follow, since they do not fit into their entry.
    ASSERT_EQ( rgbFileL.size(), 146u );
    EXPECT_EQ( rgbFileL.substr( 10 + 2 * 12, 12 ), u16le( 258 ) + u16le( SHORT ) + u32le( 3 ) + u32le( 140 ) );
    EXPECT_EQ( rgbFileL.substr( 134 ), bytes( { 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 8, 0, 8, 0, 8, 0 } ) );
    EXPECT_TRUE( readTiff( rgbFileL ) == rgbL );

    for( egr_PixelType typeL : { egr_LONG_ARGB, egr_BIT_MASK } )
        EXPECT_EQ( errorText( [ & ] { bitmapBytes( bitmapOf( typeL, 1, { 1 } ), esm_IO_TIFF ); } ),
                   "ert_NotImplementedError egr_Tiff::write: pixel type '" + std::string( egr_string( typeL ).cStr() ) +
                       "' not implemented" );
}

TEST_F( TiffTest, BothByteOrdersAndUnsignedShorts )
{
    for( bool bigL : { false, true } )
    {
        // 640 is 0x0280 and would become 0x8002 = 32770 with its bytes swapped; 40000 would turn
        // negative as a signed 16-bit number.
        for( int32 widthL : { 640, 40000 } )
        {
            std::string pixelsL( size_t( widthL ), '\0' );
            // Only the last pixel is set, so a row that is cut short or shifted shows up.
            pixelsL[ size_t( widthL - 1 ) ] = 9;
            const egr_Bitmap bitmapL = readTiff( grayFile( widthL, 1, pixelsL, bigL ).bytes() );
            EXPECT_EQ( bitmapL.width(), widthL );
            EXPECT_EQ( bitmapL.getPixel( widthL - 1, 0 ), 9u );
        }
    }
}

TEST_F( TiffTest, StripsBeforeTheDirectoryAndSeveralStrips )
{
    // Three rows in strips of two rows and one row, both before the directory.
    TiffFile fL = grayFile( 2, 3, "", true );
    // Must be set before postStart is called below: these six bytes move the directory to 14 and
    // the data after it to 116.
    fL.pre = bytes( { 1, 2, 3, 4, 5, 6 } );
    // Two LONG offsets do not fit into the entry, so its value becomes the position of an array in
    // post.
    fL.entries[ 5 ] = { 273, LONG, 2, 0 };
    fL.entries[ 6 ].value = 2;
    // The first strip starts right after the 8-byte header; its two rows of two pixels take 4
    // bytes, so the second starts at 12.
    fL.post = u32be( 8 ) + u32be( 12 );
    fL.entries[ 5 ].value = fL.postStart();
    EXPECT_EQ( pixelsOf( readTiff( fL.bytes() ) ), ( std::vector< uint32 >{ 1, 2, 3, 4, 5, 6 } ) );
}

TEST_F( TiffTest, PaletteImages )
{
    TiffFile fL = grayFile( 2, 1, bytes( { 5, 0 } ), false );
    fL.entries[ 4 ].value = 3;
    // 768 SHORTs: 256 red values, then 256 green, then 256 blue. Index 5 gets red 0xFFFF and green
    // 0x8000, index 0 gets red 0x1234. Only the high byte of each survives, hence 0xFF8000 and
    // 0x120000 below.
    std::string mapL( 1536, '\0' );
    mapL.replace( 2 * 5, 2, u16le( 0xFFFF ) );
    mapL.replace( 2 * ( 256 + 5 ), 2, u16le( 0x8000 ) );
    mapL.replace( 2 * 0, 2, u16le( 0x1234 ) );
    fL.entries.push_back( { 320, SHORT, 768, 0 } );
    fL.entries[ 5 ].value = fL.postStart();
    // The map follows the two pixel bytes; both offsets are taken after the ninth entry was added.
    fL.entries[ 8 ].value = fL.postStart() + 2;
    fL.post += mapL;
    EXPECT_EQ( pixelsOf( readTiff( fL.bytes() ) ), ( std::vector< uint32 >{ 0xFF8000, 0x120000 } ) );
}

TEST_F( TiffTest, RefusalsOfThePart )
{
    struct Case
    {
        const char* name;
        TiffFile file;
        std::string text;
    };
    // Each push_back copies fL, so it can be rebuilt for the next case without touching those
    // already stored.
    std::vector< Case > casesL;
    TiffFile fL = grayFile( 2, 1, "ab", false );
    fL.entries[ 3 ].value = 5;
    casesL.push_back( { "compressed", fL, "ert_Error egr_Tiff::parseEntry: image is compressed using compression type 5" } );
    fL = grayFile( 2, 1, "ab", false );
    // A non-zero value is enough to announce a second directory; it need not lead to one.
    fL.next = 8;
    casesL.push_back( { "two directories", fL,
                        "ert_Error void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ): stream contains more "
                        "than one image file directory (8) and is most probably messed up" } );
    fL = grayFile( 2, 1, "ab", false );
    fL.entries[ 5 ].value = 4000;
    casesL.push_back( { "strip outside", fL,
                        "ert_Error void egr_Tiff::memSeek( int32 offsetA ): offset points to unresolvable position:\n    "
                        "offset                 = 4000\n    start of post IFD data = 110\n    size of post IFD data  = 2\n" } );
    fL = grayFile( 2, 1, "ab", false );
    fL.entries[ 2 ].value = 16;
    casesL.push_back( { "16 bits", fL, "ert_Error egr_Tiff::parseEntry: image has different color depth, 16 != 8" } );
    fL = grayFile( 2, 1, "ab", false );
    fL.entries[ 4 ].value = 0;
    casesL.push_back( { "white is zero", fL,
                        "ert_Error egr_Tiff::parseEntry: TIFF photometric interpretation type (0) not implemented" } );
    fL = grayFile( 2, 1, "ab", false );
    fL.entries.push_back( { 320, SHORT, 768, 0 } );
    // The added entry moves the pixels from 110 to 122.
    fL.entries[ 5 ].value = fL.postStart();
    casesL.push_back( { "colour map without palette", fL,
                        "ert_Error egr_Tiff::parseEntry: colormap without correct photometric interpretation" } );
    fL = grayFile( 2, 1, "ab", false );
    fL.entries[ 5 ].type = SHORT;
    casesL.push_back( { "short strip offsets", fL,
                        "ert_Error parseEntry: only LONG is supported for strip offset array, type was 3" } );
    fL = grayFile( 2, 1, "ab", false );
    fL.entries[ 2 ].count = 2;
    casesL.push_back(
        { "two samples", fL, "ert_Error egr_Tiff::parseEntry: unhandled number of bits per sample entries (2)" } );
    fL = grayFile( 2, 1, "ab", false );
    // Two bytes from 111 end at 112, one past the last byte of the file. The ends in the message
    // are inclusive, which is why the empty region before the directory reads as 8 to 7.
    fL.entries[ 5 ].value += 1;
    casesL.push_back( { "strip running past the data", fL,
                        "ert_Error void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA ): end of data region "
                        "is not resolvable: \n    endPtr                 = 112\n    start of pre IFD data  = 8\n    end of "
                        "pre IFD data   = 7\n    start of post IFD data = 110\n    end of post IFD data  = 111" } );
    fL = grayFile( 2, 1, "ab", false );
    // Palette interpretation is needed here, or the refusal of a colour map without a palette
    // would come before the count is looked at.
    fL.entries[ 4 ].value = 3;
    fL.entries.push_back( { 320, SHORT, 767, 0 } );
    fL.entries[ 5 ].value = fL.postStart();
    casesL.push_back( { "short colour map", fL, "ert_Error egr_Tiff::parseEntry: wrong number of palette entries (767)" } );
    fL = grayFile( 1, 1, "abc", false );
    fL.entries[ 4 ].value = 2;
    // Three SHORTs do not fit into the entry, so they go behind the three pixel bytes, at 113. The
    // entry is replaced, not added, so the strip offset 110 stays right.
    fL.entries[ 2 ] = { 258, SHORT, 3, fL.postStart() + 3 };
    fL.post += u16le( 8 ) + u16le( 16 ) + u16le( 8 );
    casesL.push_back( { "components", fL,
                        "ert_Error egr_Tiff::parseEntry: different color depth in components of 24-bit bitmap, component: "
                        "1 has color depth: 16 instead of 8" } );
    // The whole message must match, including the offsets in it, so a change to the layout made by
    // grayFile shows up here as well.
    for( const Case& cL : casesL ) EXPECT_EQ( errorText( [ & ] { readTiff( cL.file.bytes() ); } ), cL.text ) << cL.name;
    egr_Bitmap bitmapL;
    // \52 is 42, but with its bytes in big-endian order behind the little-endian mark II. The mode
    // is given explicitly because these headers do not identify themselves as TIFF.
    EXPECT_EQ( errorText( [ & ] { readBitmap( bitmapL, std::string( "II\0\52\10\0\0\0", 8 ), esm_IO_TIFF ); } ),
               "ert_Error egr_Tiff::readHeader: wrong magic number, file is not in TIFF format" );
    EXPECT_EQ( errorText( [ & ] { readBitmap( bitmapL, std::string( "XX*\0\10\0\0\0", 8 ), esm_IO_TIFF ); } ),
               "ert_Error egr_Tiff::readHeader: wrong magic number, file is not in TIFF format" );
}

TEST_F( TiffTest, TiledImagesAreRefused )
{
    // A 1 x 1 grey image in one 16 x 16 tile: it read as a black pixel.
    TiffFile fL;
    // There are no strip entries at all; the tile offset at index 7 leads to the 16 x 16 = 256
    // bytes of the tile.
    fL.entries = { { 256, SHORT, 1, 1 },  { 257, SHORT, 1, 1 },  { 258, SHORT, 1, 8 },  { 259, SHORT, 1, 1 },
                   { 262, SHORT, 1, 1 },  { 322, SHORT, 1, 16 }, { 323, SHORT, 1, 16 }, { 324, LONG, 1, 0 },
                   { 325, LONG, 1, 256 } };
    fL.entries[ 7 ].value = fL.postStart();
    fL.post = std::string( 256, '\x7f' );
    egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 1, { 42 } );
    EXPECT_EQ( errorText( [ & ] { readBitmap( bitmapL, fL.bytes(), esm_IO_TIFF ); } ),
               "ert_NotImplementedError void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ):\ntiled images (tag "
               "322) are not supported; only images in strips are read" );
    EXPECT_TRUE( bitmapL == bitmapOf( egr_BYTE_GRAY, 1, { 42 } ) );
    // Any one of the four tile tags is refused.
    for( uint16 tagL : { 323, 324, 325 } )
    {
        TiffFile oneL = grayFile( 1, 1, "a", false );
        // The file is a complete strip image apart from this entry, so the tile tag alone must
        // cause the refusal.
        oneL.entries.push_back( { tagL, LONG, 1, 16 } );
        oneL.entries[ 5 ].value = oneL.postStart();
        EXPECT_NE( errorText( [ & ] { readTiff( oneL.bytes() ); } ).find( "tiled images (tag " + std::to_string( tagL ) ),
                   std::string::npos );
    }
}

TEST_F( TiffTest, AHugeWidthWithoutRowsTakesNoMemory )
{
    // A row of 1.9 GB was sized for a bitmap of no rows.
    TiffFile fL = grayFile( 2, 0, "", false );
    // The value needs a LONG entry, and it stays below the int32 limit, so the range check does
    // not refuse it.
    fL.entries[ 0 ] = { 256, LONG, 1, 1937007875u };
    const int64 baseL = ert_blockBytes();
    ert_resetPeakBlockBytes();
    const egr_Bitmap bitmapL = readTiff( fL.bytes() );
    EXPECT_EQ( bitmapL.width(), 1937007875 );
    EXPECT_EQ( bitmapL.height(), 0 );
    egr_Bitmap rgbL;
    // A colour row of this width would take 1.5 GB at 3 bytes a pixel.
    rgbL.size( egr_LONG_RGB, 500000000, 0, 2 );
    // Written back too, in every format that takes the pixel type.
    for( const egr_Bitmap* wideL : std::initializer_list< const egr_Bitmap* >{ &bitmapL, &rgbL } )
        for( esm_IOType modeL : { esm_IO_TIFF, esm_IO_BMP, esm_IO_PPM } )
            if( modeL != esm_IO_PPM || wideL == &rgbL ) bitmapBytes( *wideL, modeL );
    // The peak covers the read and all the writes above; the written bytes themselves are not
    // compared.
    EXPECT_LT( ert_peakBlockBytes() - baseL, 1 << 20 );
}

TEST_F( TiffTest, HeaderValuesAreOutsideInput )
{
    struct Case
    {
        const char* name;
        TiffFile file;
        const char* text;
    };
    std::vector< Case > casesL;
    // No photometric interpretation: strips must not land in the caller's
    // bitmap of other dimensions.
    TiffFile fL = grayFile( 64, 64, std::string( 4096, 'x' ), false );
    fL.entries.erase( fL.entries.begin() + 4 );
    // After the erase the strip offset has moved from index 5 to 4, and one entry less puts the
    // pixels at 98.
    fL.entries[ 4 ].value = fL.postStart();
    casesL.push_back( { "no 262", fL, "image data without a preceding photometric interpretation" } );
    // The size tags after 262: the bitmap was sized 0 x 0.
    fL = grayFile( 64, 64, std::string( 4096, 'x' ), false );
    // Puts 262 first and the width just before the strip offset. The number of entries is
    // unchanged, so the offset stays valid.
    std::swap( fL.entries[ 0 ], fL.entries[ 4 ] );
    casesL.push_back( { "late 256", fL, "image data without a preceding photometric interpretation" } );
    fL = grayFile( 2, 1, "ab", false );
    // Near the top of the int32 range, where adding the size of a directory could overflow.
    fL.directory = 0x7FFFFFF0;
    casesL.push_back( { "directory far away", fL, "bytes left in the stream" } );
    fL = grayFile( 2, 1, "ab", false );
    fL.directory = 4;
    casesL.push_back( { "directory in the header", fL, "the directory offset 4 points into the header" } );
    fL = grayFile( 2, 1, "ab", false );
    // 0x40000000 offsets of 4 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic, so a wrapped
    // size would look harmless.
    fL.entries[ 5 ] = { 273, LONG, 0x40000000, 0 };
    casesL.push_back( { "a billion strips", fL, "strip offsets exceed the file" } );
    fL = grayFile( 40000, 40000, "ab", false );
    casesL.push_back( { "1.6 GB from a small file", fL, "needs more data than the file holds" } );
    fL = grayFile( 2, 1, "ab", false );
    // One above the largest int32; as a signed number it would be negative.
    fL.entries[ 0 ] = { 256, LONG, 1, 0x80000000u };
    casesL.push_back( { "width beyond int32", fL, "beyond the int32 range" } );
    fL = grayFile( 2, 1, "ab", false );
    // With a count of 3 the value 0 is an offset, and it points into the header, outside the data
    // before and after the directory.
    fL.entries[ 2 ] = { 258, SHORT, 3, 0 };
    casesL.push_back( { "bits per sample outside", fL, "offset points to unresolvable position" } );
    for( const Case& cL : casesL )
    {
        egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 1, { 42 } );
        const std::string errorL = errorText( [ & ] { readBitmap( bitmapL, cL.file.bytes(), esm_IO_TIFF ); } );
        // Only a part of the message is looked for here, so the full text is printed when it is
        // missing.
        EXPECT_NE( errorL.find( cL.text ), std::string::npos ) << cL.name << ": " << errorL;
    }
    // A data end beyond the stream is cut to the stream.
    fL = grayFile( 2, 1, "ab", false );
    fL.entries.push_back( { 37502, LONG, 1, 0x7FFFFFFF } );
    // Tag 37502 claims data up to 0x7FFFFFFF, while the two pixels start at 122 and the file ends
    // at 124.
    fL.entries[ 5 ].value = fL.postStart();
    EXPECT_EQ( pixelsOf( readTiff( fL.bytes() ) ), ( std::vector< uint32 >{ 'a', 'b' } ) );
    // Separate colour planes would be misread as interleaved samples.
    fL = grayFile( 1, 1, "abc", false );
    fL.entries[ 4 ].value = 2;
    // Inserted behind the strip offset, so the indexes up to 6 keep their meaning.
    fL.entries.insert( fL.entries.begin() + 7, { 284, SHORT, 1, 2 } );
    fL.entries[ 5 ].value = fL.postStart();
    fL.entries[ 2 ] = { 258, SHORT, 1, 8 };
    EXPECT_EQ( errorText( [ & ] { readTiff( fL.bytes() ); } ),
               "ert_Error egr_Tiff::parseEntry: planar configuration 2 is not supported" );
}
