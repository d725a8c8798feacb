/*
 * Covers how the type of a stream is found and how stream references behave around the stream they
 * hold. The type comes from a known file extension or else from the first bytes, which must be
 * back in the stream afterwards. A reference raises an error while it has neither stream nor
 * descriptor, forwards to a counted stream that other references may share, or opens a text stream
 * on a descriptor. The last test temporarily redirects descriptor 2 of the whole process, so it
 * has to restore it before it ends.
 */
#include "Basic/StreamRef.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "Basic/FStream.h"
#include "Basic/IOType.h"
#include "Basic/MemStream.h"
#include "Basic/StreamError.h"
#include "support/ErrorText.h"
#include "support/ScratchDir.h"

namespace
{

// The tail shared by the errors of input and output references alike. The tests put "esm_Error "
// and the signature of the failing method in front and compare the whole message.
const std::string noStreamText = ": no output stream attached (forgot to initialize library ?)";

} // namespace

// ---------------------------------------------------------------- stream types

TEST( StreamRefTest, DetectionFromTheFirstBytes )
{
    const struct
    {
        // Strings with zero bytes are built with an explicit length, because a plain literal would
        // end at its first zero: "\0\3" would arrive as an empty input and be detected as text.
        std::string bytes;
        esm_IOType type;
        // True where the first byte is itself 1, 2 or 3, with no zero before it. The newer form
        // has the zero first, so "\0\4" and "\2" both mean esm_IO_BINARY_2 but differ in this
        // flag.
        bool legacy;
    } casesL[] = {
        { std::string( "\0\3", 2 ), esm_IO_BINARY, false },
        { std::string( "\0\4rest", 6 ), esm_IO_BINARY_2, false },
        { std::string( "\0\5", 2 ), esm_IO_BINARY_3, false },
        { std::string( "\0\2", 2 ), esm_IO_BINARY, false }, // text is no binary header mode
        { std::string( "\0\7", 2 ), esm_IO_BINARY, false },
        { std::string( "\0\0", 2 ), esm_IO_BINARY, false },
        { std::string( "\0", 1 ), esm_IO_BINARY, false },
        { "\1", esm_IO_BINARY, true },
        { "\2xyz", esm_IO_BINARY_2, true },
        { "\3", esm_IO_BINARY_3, true },
        { std::string( "II*\0", 4 ), esm_IO_TIFF, false },
        { std::string( "MM\0*", 4 ), esm_IO_TIFF, false },
        { "II*\1", esm_IO_ASCII, false },
        { "II", esm_IO_ASCII, false },
        { std::string( "BM\x36\0\0\0\0\0", 8 ), esm_IO_BMP, false },
        { std::string( "BMxxxx\0", 7 ), esm_IO_BMP, false },
        { "BMxxxx\1", esm_IO_ASCII, false },
        { std::string( "BM\0\0\0\0", 6 ), esm_IO_ASCII, false }, // byte 6 is missing
        { "BX", esm_IO_ASCII, false },
        { "P5 2 2 255", esm_IO_ASCII, false }, // PGM only by its extension
        { "abc", esm_IO_ASCII, false },
        { "", esm_IO_ASCII, false },
    };
    for( const auto& caseL : casesL )
    {
        esm_InMemStream inL( caseL.bytes.data(), int64( caseL.bytes.size() ), esm_IO_AUTO );
        EXPECT_EQ( inL.ioType(), caseL.type ) << testing::PrintToString( caseL.bytes );
        EXPECT_EQ( inL.legacyBinary(), caseL.legacy ) << testing::PrintToString( caseL.bytes );
        // Every byte looked at went back.
        EXPECT_EQ( inL.tellg(), 0 );
        std::string readL;
        // getOrEnd() returns a negative number at the end, so its result stays an int32 until it
        // is tested. Cast to char first, a byte such as 0xff could be taken for the end.
        for( int32 cL = inL.getOrEnd(); cL >= 0; cL = inL.getOrEnd() ) readL += char( cL );
        EXPECT_EQ( readL, caseL.bytes );
    }
}

TEST( StreamRefTest, LegacyFlagIsClearedAtEachDetection )
{
    const char legacyL[] = { 2, 0 };
    const char currentL[] = { 0, 3 };
    esm_InMemStream inL( legacyL, 2, esm_IO_AUTO );
    EXPECT_TRUE( inL.legacyBinary() );
    // Opening the same object again must not keep the flag of the previous input: the first bytes
    // 2, 0 set it and 0, 3 have to clear it.
    inL.open( currentL, 2, esm_IO_AUTO );
    EXPECT_FALSE( inL.legacyBinary() );
    EXPECT_EQ( inL.ioType(), esm_IO_BINARY );
    // A given mode is taken as it is.
    inL.open( legacyL, 2, esm_IO_PNG );
    EXPECT_EQ( inL.ioType(), esm_IO_PNG );
    // An explicit call looks at the bytes even though the stream was opened as PNG, and it sets
    // the legacy flag along with its result.
    EXPECT_EQ( inL.detectIOType(), esm_IO_BINARY_2 );
    EXPECT_TRUE( inL.legacyBinary() );
}

TEST( StreamRefTest, ExtensionTable )
{
    const struct
    {
        const char* extension;
        bool known;
        // For an unknown extension the lookup returns false and must leave the caller's variable
        // alone, which is why these rows expect the esm_IO_AUTO it was set to beforehand.
        esm_IOType type;
    } casesL[] = {
        { "bmp", true, esm_IO_BMP },   { "jpg", true, esm_IO_JPEG },  { "tif", true, esm_IO_TIFF },
        { "tiff", true, esm_IO_TIFF }, { "pgm", true, esm_IO_PGM },   { "ppm", true, esm_IO_PPM },
        { "png", true, esm_IO_PNG },   { "pnm", true, esm_IO_PNM },   { "tga", true, esm_IO_TGA },
        { "jpeg", true, esm_IO_JPEG }, { "gif", true, esm_IO_GIF },   { "ico", true, esm_IO_BMP },
        { "pcx", true, esm_IO_PCX },   { "BMP", true, esm_IO_BMP },   { "TiFf", true, esm_IO_TIFF },
        { "JPEG", true, esm_IO_JPEG }, { "", false, esm_IO_AUTO },    { "jpe", false, esm_IO_AUTO },
        { "tiffx", false, esm_IO_AUTO }, { "bmpbmp", false, esm_IO_AUTO }, { "txt", false, esm_IO_AUTO },
        { "bm", false, esm_IO_AUTO },
        // Portable bitmaps are refused as PNM files, not read as object streams.
        { "pbm", true, esm_IO_PNM },   { "PBM", true, esm_IO_PNM },
    };
    for( const auto& caseL : casesL )
    {
        esm_IOType typeL = esm_IO_AUTO;
        EXPECT_EQ( esm_ioTypeFromExtension( caseL.extension, typeL ), caseL.known ) << caseL.extension;
        EXPECT_EQ( typeL, caseL.type ) << caseL.extension;
    }
}

// A known extension decides alone, even for an empty file or one whose content says otherwise.
// Without one, as in "noext", "trailing." or "model.bin", the first bytes decide, and the position
// must still be 0 afterwards.
TEST( StreamRefTest, DetectionFromTheFileName )
{
    ScratchDir dirL;
    const struct
    {
        const char* name;
        std::string bytes;
        esm_IOType type;
    } casesL[] = {
        { "model.bin", std::string( "\0\3", 2 ), esm_IO_BINARY },
        { "picture.JPEG", "plain text", esm_IO_JPEG }, // the bytes are not looked at
        { "scan.pgm", "not a pgm", esm_IO_PGM },
        { "photo.ico", "", esm_IO_BMP },
        { "x.abcdef", std::string( "\0\4", 2 ), esm_IO_BINARY_2 }, // six characters: by the bytes
        { "noext", std::string( "II*\0", 4 ), esm_IO_TIFF },
        { "trailing.", "\2", esm_IO_BINARY_2 },
        { "a.tif.txt", "text", esm_IO_ASCII }, // the last extension counts
    };
    for( const auto& caseL : casesL )
    {
        esm_InFStream inL( dirL.put( caseL.name, caseL.bytes ).c_str(), esm_IO_AUTO );
        EXPECT_EQ( inL.ioType(), caseL.type ) << caseL.name;
        EXPECT_EQ( inL.tellg(), 0 ) << caseL.name;
    }
}

// ---------------------------------------------------------------- references

TEST( StreamRefTest, InputReferenceWithoutDescriptorRaises )
{
    esm_InStreamRef refL;
    EXPECT_FALSE( refL.isOpen() );
    // An unattached reference is not at its end either, so a loop that waits for eof() gets the
    // error from its first read instead of stopping quietly.
    EXPECT_FALSE( refL.eof() );
    EXPECT_EQ( refL.fileName(), nullptr );
    EXPECT_EQ( refL.directory(), nullptr );
    char bufL[ 4 ];
    const struct
    {
        std::function< void() > call;
        const char* signature;
    } casesL[] = {
        { [ & ] { refL._get(); }, "uint8 esm_InStreamRef::_get()" },
        { [ & ] { refL.get(); }, "uint8 esm_InStreamRef::_get()" },
        { [ & ] { refL._peek(); }, "uint8 esm_InStreamRef::_peek()" },
        { [ & ] { refL._putBack( 'x' ); }, "void esm_InStreamRef::_putBack( uint8 byteA )" },
        { [ & ] { refL._read( bufL, 4 ); }, "int64 esm_InStreamRef::_read( void* bufA, int64 sizeA )" },
        { [ & ] { refL._peek( bufL, 4 ); }, "int64 esm_InStreamRef::_peek( void* bufA, int64 sizeA )" },
        { [ & ] { refL.seekg( 0, 0 ); }, "int64 esm_InStreamRef::seekg( int64 indexA, int32 seekTypeA )" },
        { [ & ] { refL.tellg(); }, "int64 esm_InStreamRef::tellg()" },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( errorText( caseL.call ), std::string( "esm_Error " ) + caseL.signature + noStreamText );
}

TEST( StreamRefTest, OutputReferenceWithoutDescriptorRaises )
{
    esm_OutStreamRef refL;
    EXPECT_FALSE( refL.isOpen() );
    EXPECT_EQ( refL.fileName(), nullptr );
    const struct
    {
        std::function< void() > call;
        const char* signature;
    } casesL[] = {
        { [ & ] { refL.sync(); }, "void esm_OutStreamRef::sync()" },
        { [ & ] { refL._put( 'x' ); }, "bool esm_OutStreamRef::_put( uint8 byteA )" },
        { [ & ] { refL.write( "x" ); }, "bool esm_OutStreamRef::_put( uint8 byteA )" },
        { [ & ] { refL._write( "x", 1 ); }, "int64 esm_OutStreamRef::_write( const void* bufA, int64 sizeA )" },
        { [ & ] { refL._write( "x", 1, 1 ); },
          "int64 esm_OutStreamRef::_write( const void* bufA, int64 typeSizeA, int64 sizeA )" },
        { [ & ] { refL.seekp( 0, 0 ); }, "int64 esm_OutStreamRef::seekp( int64 indexA, int32 seekTypeA )" },
        { [ & ] { refL.tellp(); }, "int64 esm_OutStreamRef::tellp()" },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( errorText( caseL.call ), std::string( "esm_Error " ) + caseL.signature + noStreamText );
}

TEST( StreamRefTest, ReferencesForwardToTheHeldStream )
{
    const std::string textL = "a\nb 12";
    // The new stream starts with a count of one and setStream() adds another, so the test gives up
    // its own. From then on memL is a plain pointer that is valid only as long as some reference
    // holds the stream.
    esm_InMemStream* memL = new esm_InMemStream( textL.data(), int64( textL.size() ), esm_IO_ASCII );
    esm_InStreamRef refL;
    refL.setIOType( esm_IO_ASCII );
    refL.setStream( memL );
    memL->decRefCount(); // the reference holds the only count
    EXPECT_TRUE( refL.isOpen() );
    EXPECT_EQ( refL.get(), 'a' );
    EXPECT_EQ( refL.get(), '\n' );
    EXPECT_EQ( refL.lineCount(), 1 );
    EXPECT_EQ( memL->lineCount(), 1 ); // the held stream counts as well
    // Putting the newline back undoes its effect on the line count of the held stream as well as
    // on the position: from 2 to 1, and from one line to none.
    refL.putBack( '\n' );
    EXPECT_EQ( memL->tellg(), 1 );
    EXPECT_EQ( memL->lineCount(), 0 );
    refL.get();
    EXPECT_TRUE( refL.accept( "b" ) );
    int32 valueL = 0;
    refL.read( valueL );
    EXPECT_EQ( valueL, 12 );
    EXPECT_TRUE( refL.eof() );
    EXPECT_EQ( refL.seekg( 2, 0 ), 2 );
    EXPECT_EQ( refL.tellg(), 2 );
    char bufL[ 8 ];
    // From position 2 of the six bytes, four are left, so a peek for eight returns 4. It does not
    // move the position: the following read still starts at "b ".
    EXPECT_EQ( refL._peek( bufL, 8 ), 4 );
    EXPECT_EQ( refL._read( bufL, 2 ), 2 );
    EXPECT_EQ( std::string( bufL, 2 ), "b " );

    // Assignment shares the held stream.
    esm_InStreamRef otherL;
    otherL = refL;
    EXPECT_EQ( memL->refCount(), 2 );
    // Both references use one position. The read above left it at 4, so this one takes '1' and
    // refL then reports 5.
    EXPECT_EQ( otherL.get(), '1' );
    EXPECT_EQ( refL.tellg(), 5 );
}

TEST( StreamRefTest, OutputReferenceIndentsAndForwards )
{
    esm_OutMemStream* memL = new esm_OutMemStream( esm_IO_ASCII );
    esm_OutStreamRef refL;
    refL.setStream( memL );
    memL->decRefCount();
    EXPECT_TRUE( refL.isOpen() );
    refL.incIndent();
    refL.write( "x = " );
    refL.write( int32( 3 ) );
    refL.newLine();
    refL.writeBytes( "ab", 2 );
    // The nine bytes are a tab, "x = 3", the newline and "ab". The tab comes from the indent at
    // the first write; writeBytes() starts a new line too but adds none.
    EXPECT_EQ( refL.tellp(), 9 );
    EXPECT_EQ( std::string( reinterpret_cast< char* >( memL->data() ), size_t( memL->size() ) ), "\tx = 3\nab" );
    EXPECT_THROW( refL.seekp( 0, 0 ), ert_NotImplementedError );

    esm_OutStreamRef otherL;
    otherL = refL;
    EXPECT_EQ( memL->refCount(), 2 );
    // Assignment takes over the indent of the source reference as well as its stream.
    EXPECT_EQ( otherL.indent(), 1 );
}

TEST( StreamRefTest, ReferenceOnADescriptorOpensATextStream )
{
    int fdsL[ 2 ];
    ASSERT_EQ( ::pipe2( fdsL, O_CLOEXEC ), 0 );
    {
        esm_OutStreamRef outL;
        outL.setDescriptor( fdsL[ 1 ] );
        EXPECT_TRUE( outL.isOpen() ); // before first use
        outL.write( int32( 41 ) );
        outL.write( " true" );
        outL.sync();
    }
    ::close( fdsL[ 1 ] );
    // The write end is closed by now, so after "41 true" the reader meets the end of the pipe.
    // With it still open, reading past the last letter would wait for more data.
    esm_InStreamRef inL;
    inL.setIOType( esm_IO_ASCII );
    inL.setDescriptor( fdsL[ 0 ] );
    EXPECT_TRUE( inL.isOpen() );
    int32 valueL = 0;
    bool flagL = false;
    inL.read( valueL );
    inL.read( flagL );
    EXPECT_EQ( valueL, 41 );
    EXPECT_TRUE( flagL );
    EXPECT_TRUE( inL.eof() );
    ::close( fdsL[ 0 ] );
}

TEST( StreamRefTest, EmptySourceOnFirstUseReadsAsEmpty )
{
    ScratchDir dirL;
    const int fdL = ::open( dirL.put( "empty", "" ).c_str(), O_RDONLY | O_CLOEXEC );
    ASSERT_GE( fdL, 0 );
    esm_InStreamRef inL;
    inL.setIOType( esm_IO_ASCII );
    inL.setDescriptor( fdL );
    EXPECT_TRUE( inL.eof() );
    // Starts at 5 to show that a read at the end stores 0 and does not leave the old value.
    int32 valueL = 5;
    inL.read( valueL ); // no push-back onto the empty file
    EXPECT_EQ( valueL, 0 );
    EXPECT_FALSE( inL.accept( "x" ) );
    ::close( fdL );
}

// ---------------------------------------------------------------- standard streams

TEST( StreamRefTest, StandardStreamsAfterInit )
{
    // Called twice because a repeated call must leave the standard streams usable on their usual
    // descriptors.
    esm_init();
    esm_init();
    EXPECT_EQ( esm_stdOut().descriptor(), 1 );
    EXPECT_EQ( esm_stdErr().descriptor(), 2 );
    EXPECT_EQ( esm_stdIn().descriptor(), 0 );
    EXPECT_EQ( esm_stdOut2().descriptor(), 1 );
    EXPECT_TRUE( esm_stdErr().isOpen() );
    EXPECT_TRUE( esm_stdIn().isOpen() );
    EXPECT_TRUE( esm_stdIn().ascii() );
    EXPECT_TRUE( esm_stdOut().ascii() );

    // Standard error writes text to descriptor 2, whatever that is now.
    int fdsL[ 2 ];
    ASSERT_EQ( ::pipe2( fdsL, O_CLOEXEC ), 0 );
    // Text still buffered in stdio has to go out before the switch, or it could land in the pipe
    // and spoil the comparison.
    std::fflush( stderr );
    const int savedL = ::dup( 2 );
    ASSERT_GE( savedL, 0 );
    ::dup2( fdsL[ 1 ], 2 );
    esm_stdErr().write( "note " );
    esm_stdErr().write( int32( 7 ) );
    esm_stdErr().newLine();
    ::dup2( savedL, 2 );
    ::close( savedL );
    ::close( fdsL[ 1 ] );
    char bufL[ 64 ];
    // The data already waits in the pipe, and its write ends are closed, so this returns at once
    // even if nothing was written. A result of 0 or -1 becomes an empty string and fails the
    // comparison.
    const ssize_t nL = ::read( fdsL[ 0 ], bufL, sizeof( bufL ) );
    ::close( fdsL[ 0 ] );
    EXPECT_EQ( std::string( bufL, size_t( nL > 0 ? nL : 0 ) ), "note 7\n" );
    EXPECT_EQ( esm_stdErr().descriptor(), 2 );
}
