/*
 * Checks what esm_OutStream and esm_OutMemStream emit, by writing values and comparing the
 * collected bytes with expected ones. LimitedSink stores the bytes it is given and can refuse
 * further ones, which shows both the exact output and what survives a failed write. A shared table
 * pairs each write call with its text form, its binary form and its error text, and two tests
 * replay it. The remaining tests cover indentation, memory blocks, raw blocks, reading back and
 * the numeric locale. Stream state such as the indentation level lasts between writes, so most
 * checks start from a new stream.
 */
#include "Basic/OutStream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <string>

#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/MemStream.h"
#include "Basic/StreamError.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

// A sink that takes at most capacityA bytes; put reports false beyond.
class LimitedSink : public esm_OutStream
{
public:
    // Without a second argument the capacity is SIZE_MAX, so the sink refuses nothing in practice.
    explicit LimitedSink( esm_IOType ioTypeA, size_t capacityA = SIZE_MAX ) : capacityE( capacityA )
    {
        setIOType( ioTypeA );
    }
    using esm_OutStream::_write;
    bool _put( uint8 byteA ) override
    {
        // The check comes before the append, so bytesE never grows past capacityE and the bytes
        // accepted earlier stay available for comparison. A capacity of 0 refuses the very first
        // byte.
        if( bytesE.size() >= capacityE ) return false;
        bytesE += char( byteA );
        return true;
    }
    void sync() override { ++syncsE; }
    bool isOpen() const override { return true; }
    // Positioning is ignored: bytes are only ever appended, and tellp reports how many have been
    // taken.
    int64 seekp( int64, int32 ) override { return 0; }
    int64 tellp() override { return int64( bytesE.size() ); }

    std::string bytesE;
    size_t capacityE;
    // Counts the calls of sync, so that a test can tell whether newLine caused one.
    int32 syncsE = 0;
};

struct WriteCase
{
    const char* name;
    // Holding the call as a function lets one case be replayed on text, binary and size-limited
    // sinks alike.
    std::function< void( esm_OutStream& ) > write;
    std::string text;
    // A std::string rather than a char pointer, because binary forms may hold zero bytes: 255 from
    // writeHex is FF 00 00 00.
    std::string binary;
    const char* failure; // text of a short binary write
};

// Binary values are expected with the low byte first, so 0x12345678 becomes 78 56 34 12. Text
// floats carry six significant digits: 1234567 turns into 1.23457e+06, and 1/3 into 0.333333. The
// last two doubles lie on either side of the switch to exponent form, as 0.0001 stays plain while
// 0.00001 becomes 1e-05. The uint8 case shows that 65 is written as a number in text but as the
// single byte 'A' in binary.
const WriteCase writeCasesS[] = {
    { "string", []( esm_OutStream& sA ) { sA.write( "ab c" ); }, "ab c", "ab c",
      "void esm_OutStream::write( const char* stringA ): could not write string 'ab c'" },
    { "bool true", []( esm_OutStream& sA ) { sA.write( true ); }, "true", bytes( { 1 } ),
      "void esm_OutStream::write( bool boolA ): could not write binary value" },
    { "bool false", []( esm_OutStream& sA ) { sA.write( false ); }, "false", bytes( { 0 } ),
      "void esm_OutStream::write( bool boolA ): could not write binary value" },
    { "uint8", []( esm_OutStream& sA ) { sA.write( uint8( 65 ) ); }, "65", "A",
      "void esm_OutStream::write( uint8 uint8A ): could not write uint8" },
    { "uint16", []( esm_OutStream& sA ) { sA.write( uint16( 65535 ) ); }, "65535", bytes( { 0xFF, 0xFF } ),
      "void esm_OutStream::write( uint16 uint16A ): could not write binary value" },
    { "int16", []( esm_OutStream& sA ) { sA.write( int16( -2 ) ); }, "-2", bytes( { 0xFE, 0xFF } ),
      "void esm_OutStream::write( int16 int16A ): could not write binary value" },
    { "uint32", []( esm_OutStream& sA ) { sA.write( uint32( 4294967295u ) ); }, "4294967295",
      bytes( { 0xFF, 0xFF, 0xFF, 0xFF } ), "void esm_OutStream::write( uint32 uint32A ): could not write binary value" },
    { "int32", []( esm_OutStream& sA ) { sA.write( int32( -1 ) ); }, "-1", bytes( { 0xFF, 0xFF, 0xFF, 0xFF } ),
      "void esm_OutStream::write( int32 int32A ): could not write binary value" },
    { "int32 positive", []( esm_OutStream& sA ) { sA.write( int32( 0x12345678 ) ); }, "305419896",
      bytes( { 0x78, 0x56, 0x34, 0x12 } ), "void esm_OutStream::write( int32 int32A ): could not write binary value" },
    { "int64", []( esm_OutStream& sA ) { sA.write( int64( -9000000000LL ) ); }, "-9000000000",
      bytes( { 0x00, 0xE6, 0x8E, 0xE7, 0xFD, 0xFF, 0xFF, 0xFF } ),
      "void esm_OutStream::write( int64 int64A ): could not write binary value" },
    { "hex", []( esm_OutStream& sA ) { sA.writeHex( 255 ); }, "0XFF", bytes( { 0xFF, 0x00, 0x00, 0x00 } ),
      "void esm_OutStream::writeHex( uint32 uint32A ): could not write binary value" },
    { "float", []( esm_OutStream& sA ) { sA.write( 0.1f ); }, "0.1", bytes( { 0xCD, 0xCC, 0xCC, 0x3D } ),
      "void esm_OutStream::write( float floatA ): could not write binary value" },
    { "float big", []( esm_OutStream& sA ) { sA.write( 1234567.0f ); }, "1.23457e+06",
      bytes( { 0x38, 0xB4, 0x96, 0x49 } ), "void esm_OutStream::write( float floatA ): could not write binary value" },
    { "double", []( esm_OutStream& sA ) { sA.write( 1.0 / 3.0 ); }, "0.333333",
      bytes( { 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xD5, 0x3F } ),
      "void esm_OutStream::write( double doubleA ): could not write binary value" },
    { "double small", []( esm_OutStream& sA ) { sA.write( 0.0001 ); }, "0.0001",
      bytes( { 0x2D, 0x43, 0x1C, 0xEB, 0xE2, 0x36, 0x1A, 0x3F } ),
      "void esm_OutStream::write( double doubleA ): could not write binary value" },
    { "double tiny", []( esm_OutStream& sA ) { sA.write( 0.00001 ); }, "1e-05",
      bytes( { 0xF1, 0x68, 0xE3, 0x88, 0xB5, 0xF8, 0xE4, 0x3E } ),
      "void esm_OutStream::write( double doubleA ): could not write binary value" },
};

} // namespace

TEST( OutStreamTest, TypedWritesInTextAndBinary )
{
    for( const WriteCase& caseL : writeCasesS )
    {
        LimitedSink textL( esm_IO_ASCII );
        caseL.write( textL );
        EXPECT_EQ( textL.bytesE, caseL.text ) << caseL.name;
        // The three modes must give identical bytes; a mode that names an image format counts as
        // binary here.
        for( const esm_IOType modeL : { esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_BMP } )
        {
            LimitedSink binaryL( modeL );
            caseL.write( binaryL );
            EXPECT_EQ( binaryL.bytesE, caseL.binary ) << caseL.name;
        }
    }
}

TEST( OutStreamTest, ShortWritesRaiseTheirTexts )
{
    for( const WriteCase& caseL : writeCasesS )
    {
        // One byte short of the binary value; the bytes that fitted stay.
        LimitedSink binaryL( esm_IO_BINARY, caseL.binary.size() - 1 );
        // The expected text starts with the error class, so a different exception type fails the
        // check too. For one-byte values such as bool the capacity is 0 and nothing is kept; for
        // an int32 three of the four bytes are.
        EXPECT_EQ( errorText( [ & ] { caseL.write( binaryL ); } ), std::string( "ert_Error " ) + caseL.failure )
            << caseL.name;
        EXPECT_EQ( binaryL.bytesE, caseL.binary.substr( 0, caseL.binary.size() - 1 ) ) << caseL.name;
    }
    // In text mode every form fails through the string write.
    LimitedSink textL( esm_IO_ASCII, 2 );
    // The number is first turned into the text '-12345' and then written as a string, which is why
    // the message names the string overload. With room for two bytes, "-1" remains.
    EXPECT_EQ( errorText( [ & ] { textL.write( int32( -12345 ) ); } ),
               "ert_Error void esm_OutStream::write( const char* stringA ): could not write string '-12345'" );
    EXPECT_EQ( textL.bytesE, "-1" );
}

TEST( OutStreamTest, FixedMemoryBlockRaisesBoundsErrorAndKeepsWhatFitted )
{
    char blockL[ 3 ] = { 'x', 'x', 'x' };
    esm_OutMemStream binaryL( blockL, 3, esm_IO_BINARY );
    // Low byte first, the value is the letters A, B, C, D. Three fit into the block, and the
    // fourth raises the error. Binary data fails in _write and text in _put, so the two messages
    // differ.
    EXPECT_EQ( errorText( [ & ] { binaryL.write( int32( 0x44434241 ) ); } ),
               "esm_BoundsError int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): attempt to write beyond "
               "end of stream" );
    EXPECT_EQ( std::string( blockL, 3 ), "ABC" );

    // The second stream starts again at the front of the same block, so "hel" replaces the "ABC"
    // left by the first.
    esm_OutMemStream textL( blockL, 3, esm_IO_ASCII );
    EXPECT_EQ( errorText( [ & ] { textL.write( "hello" ); } ),
               "esm_BoundsError bool esm_OutMemStream::_put( uint8 byteA ): attempt to write beyond end of stream" );
    EXPECT_EQ( std::string( blockL, 3 ), "hel" );
}

TEST( OutStreamTest, IndentationGoesBeforeEachNonEmptyLine )
{
    LimitedSink textL( esm_IO_ASCII );
    textL.incIndent();
    textL.incIndent();
    // The characters go in one at a time, so the stream itself must remember whether it is at a
    // line start. The second '\n' arrives at a line start but gets no TABs, which keeps the empty
    // line empty.
    for( const char cL : std::string( "a\n\nb" ) ) EXPECT_TRUE( textL.put( uint8( cL ) ) );
    EXPECT_EQ( textL.bytesE, "\t\ta\n\n\t\tb" );

    // Typed writes are indented as well, and no separator is added.
    LimitedSink typedL( esm_IO_ASCII );
    typedL.incIndent();
    typedL.write( "width = " );
    // The 5 continues a line that has already begun, so no TAB precedes it.
    typedL.write( int32( 5 ) );
    typedL.newLine();
    // The TABs are written with the first character of a line and not with the line break before
    // it. Lowering the level after newLine therefore still affects the closing brace.
    typedL.decIndent();
    typedL.write( "}" );
    EXPECT_EQ( typedL.bytesE, "\twidth = 5\n}" );
    EXPECT_EQ( typedL.syncsE, 1 ); // newLine syncs

    // Binary output is never indented.
    LimitedSink binaryL( esm_IO_BINARY );
    // The level may be raised on a binary stream, but 'a' is still the first byte out.
    binaryL.incIndent();
    binaryL.put( 'a' );
    binaryL.write( int16( 1 ) );
    EXPECT_EQ( binaryL.bytesE, bytes( { 'a', 1, 0 } ) );
}

// A memory stream takes texts and numbers into its block in place; a sink
// without one takes them byte by byte. Both get the same bytes, indentation
// included.
TEST( OutStreamTest, WritesInPlaceAsByteByByte )
{
    // One script runs on both streams at indentation levels 0, 1 and 2. It mixes the cases where
    // block copying could differ from single bytes: an empty string, a line break inside a longer
    // text, and numbers written in the middle of a line.
    auto writeL = []( esm_OutStream& outA ) {
        for( int32 indentL = 0; indentL < 3; ++indentL )
        {
            outA.write( "x = " );
            // The smallest int32 is formed by a subtraction because 2147483648 does not fit an
            // int, so negating it would not give an int constant.
            outA.write( int32( -2147483647 - 1 ) );
            outA.write( "\n" );
            outA.write( 1.5e-7f );
            outA.write( ", " );
            outA.write( uint8( 200 ) );
            outA.write( "" );
            outA.write( "a line\nand the next one, longer than sixteen\n" );
            // This is 2^53 + 1, which a double cannot hold, so a detour through floating point
            // would change the last digit.
            outA.write( int64( 9007199254740993LL ) );
            outA.newLine();
            outA.write( 1e300 );
            outA.writeHex( 0xBEEFu );
            outA.write( "\n\n" );
            outA.incIndent();
        }
    };
    for( const esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        esm_OutMemStream memL( ioTypeL );
        LimitedSink sinkL( ioTypeL );
        writeL( memL );
        writeL( sinkL );
        EXPECT_EQ( contents( memL ), sinkL.bytesE ) << ioTypeL;
    }
}

TEST( OutStreamTest, SetIOTypeResetsIndentationAndLineStart )
{
    LimitedSink textL( esm_IO_ASCII );
    textL.incIndent();
    textL.write( "a" );
    // Setting the type that is already in force still resets the stream. The level drops to 0 and
    // the next byte counts as a line start, although no line break was written after "a".
    textL.setIOType( esm_IO_ASCII );
    EXPECT_EQ( textL.indent(), 0 );
    textL.incIndent();
    textL.write( "b" ); // a new line start: indented
    EXPECT_EQ( textL.bytesE, "\ta\tb" );

    textL.decIndent();
    textL.decIndent(); // no bound below 0
    EXPECT_EQ( textL.indent(), -1 );
    // At level -1 a new line simply gets no TAB.
    textL.write( "\nc" );
    EXPECT_EQ( textL.bytesE, "\ta\tb\nc" );
}

TEST( OutStreamTest, BaseBlockWritesGoThroughPut )
{
    LimitedSink textL( esm_IO_ASCII, 4 );
    textL.incIndent();
    // The indentation TAB takes a byte of the sink's room.
    EXPECT_EQ( textL.writeBytes( "abcdef", 6 ), 3 );
    EXPECT_EQ( textL.bytesE, "\tabc" );

    LimitedSink binaryL( esm_IO_BINARY );
    const int16 valuesL[ 2 ] = { 1, -1 };
    // The result is in bytes: two items of two bytes give 4.
    EXPECT_EQ( binaryL.writeRaw( valuesL, 2, 2 ), 4 );
    EXPECT_EQ( binaryL.bytesE, bytes( { 1, 0, 0xFF, 0xFF } ) );
    EXPECT_THROW( binaryL.writeRaw( valuesL, -2, 2 ), ert_RangeError );
    EXPECT_THROW( binaryL.writeRaw( valuesL, 2, -2 ), ert_RangeError );
    // The product of the two sizes would overflow int64, so it has to be refused rather than wrap
    // to some smaller length.
    EXPECT_THROW( binaryL.writeRaw( valuesL, INT64_MAX / 2, 3 ), ert_RangeError );
    EXPECT_THROW( binaryL.writeBytes( valuesL, -1 ), ert_RangeError );
    // The four refused calls threw before anything reached the sink; the size is still that of the
    // first write.
    EXPECT_EQ( binaryL.bytesE.size(), 4u );
    // LimitedSink overrides none of these three, so the answers are the defaults it inherits.
    EXPECT_EQ( binaryL.fileName(), nullptr );
    EXPECT_EQ( binaryL.directory(), nullptr );
    EXPECT_EQ( binaryL.handle(), 0 );
}

TEST( OutStreamTest, TextReadsBackWhatWasWritten )
{
    esm_OutMemStream outL( esm_IO_ASCII );
    outL.write( int32( -7 ) );
    // Writes add no separator of their own, so without the spaces neighbouring numbers would run
    // together and could not be read back one by one.
    outL.write( " " );
    outL.write( uint32( 4000000000u ) );
    outL.write( " " );
    // This writes 0XBEEF, which the plain uint32 read below must recognise as hexadecimal by its
    // prefix.
    outL.writeHex( 0xBEEF );
    outL.write( " " );
    outL.write( 1234567.0f );
    outL.write( " " );
    outL.write( 0.00001 );
    outL.write( " " );
    outL.write( false );
    outL.write( " " );
    outL.write( int64( INT64_MIN ) );

    esm_InMemStream inL( outL.data(), outL.size(), esm_IO_ASCII );
    int32 iL = 0;
    uint32 uL = 0;
    uint32 hexL = 0;
    float fL = 0;
    double dL = 0;
    // Starts as true, so that reading false is visible.
    bool bL = true;
    int64 lL = 0;
    inL.read( iL );
    inL.read( uL );
    inL.read( hexL );
    inL.read( fL );
    inL.read( dL );
    inL.read( bL );
    inL.read( lL );
    EXPECT_EQ( iL, -7 );
    EXPECT_EQ( uL, 4000000000u );
    EXPECT_EQ( hexL, 0xBEEFu );
    EXPECT_EQ( fL, 1234570.0f ); // six digits
    EXPECT_DOUBLE_EQ( dL, 0.00001 );
    EXPECT_FALSE( bL );
    EXPECT_EQ( lL, INT64_MIN );
}

TEST( OutStreamTest, FloatsUseAPointInEveryLocale )
{
    const char* chosenL = nullptr;
    // Systems spell locale names differently, so several are tried until one is installed and
    // really uses a decimal comma.
    for( const char* nameL : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                               "ru_RU.UTF-8", "it_IT.UTF-8" } )
    {
        if( std::setlocale( LC_NUMERIC, nameL ) != nullptr && std::localeconv()->decimal_point[ 0 ] == ',' )
        {
            chosenL = nameL;
            break;
        }
    }
    if( chosenL == nullptr )
    {
        // A candidate may have been set successfully and then rejected for its decimal point, so
        // the numeric locale has to be put back before skipping.
        std::setlocale( LC_NUMERIC, "C" );
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    LimitedSink textL( esm_IO_ASCII );
    textL.write( 0.5f );
    textL.write( " " );
    textL.write( 1.0 / 3.0 );
    // The locale applies to the whole process. It is restored as soon as the writes are done,
    // before the comparison, so later tests run with "C" again.
    std::setlocale( LC_NUMERIC, "C" );
    EXPECT_EQ( textL.bytesE, "0.5 0.333333" ) << chosenL;
}
