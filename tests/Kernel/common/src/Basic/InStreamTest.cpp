/*
 * Fixes how esm_InStream parses numbers, booleans and keywords from text, reads little-endian
 * values and blocks from binary data, reports parse errors and behaves at the end of the data.
 * Many tests run a table: a row's text becomes a fresh stream, one value is read from it, and both
 * the value and the text left over are compared, so the exact stopping point is part of the
 * contract. ByteSource supplies a byte-by-byte source to compare with memory streams, and file
 * streams repeat some of the checks. Reads on one stream build on each other, so their order
 * within a test matters.
 */
#include "Basic/InStream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Basic/FStream.h"
#include "Basic/MemStream.h"
#include "Basic/StreamError.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/ScratchDir.h"

namespace
{

// The type T alone selects the read overload, so the caller must name it. The value starts at
// zero, so a read that leaves its argument untouched shows up as 0 and not as a random value.
template< class T >
T readAs( esm_InStream& inA )
{
    T valueL{};
    inA.read( valueL );
    return valueL;
}

// The least a source needs, so that the base's own block operations run.
class ByteSource : public esm_InStream
{
public:
    // Starts in binary mode; a test that wants numbers parsed from text must switch to
    // esm_IO_ASCII first, as expectTheSameRead does.
    explicit ByteSource( std::string bytesA ) : bytesE( std::move( bytesA ) ) { setIOType( esm_IO_BINARY ); }
    using esm_InStream::_peek;
    bool eof() const override { return posE >= int64( bytesE.size() ); }
    // At the end this gives 0 and leaves posE alone, so the position cannot run past the data. A 0
    // may also be a real byte; only eof() tells the two apart.
    uint8 _get() override { return eof() ? 0 : uint8( bytesE[ size_t( posE++ ) ] ); }
    // Declaring this override would hide the base's block form _peek( void*, int64 ), which
    // BaseBlockOperations calls; the using declaration above keeps it visible.
    uint8 _peek() override { return eof() ? 0 : uint8( bytesE[ size_t( posE ) ] ); }
    // The byte passed in is ignored, since stepping posE back exposes the stored byte again. At
    // the start of the data the call does nothing.
    void _putBack( uint8 ) override
    {
        if( posE > 0 ) --posE;
    }
    bool isOpen() const override { return true; }
    // The second argument is ignored and the index is not checked: positions count from the start,
    // and one beyond the data simply makes eof() true.
    int64 seekg( int64 indexA, int32 ) override { return posE = indexA; }
    int64 tellg() override { return posE; }

private:
    std::string bytesE;
    int64 posE = 0;
};

} // namespace

// ---------------------------------------------------------------- integers in text

TEST( InStreamTest, Int32TokenRules )
{
    // The rest column shows what the parser gives back. Digits accumulate modulo 2^32, so
    // 4294967295 reads as -1 and 4294967296 as 0. An exponent is allowed on integers: 12e3 is
    // 12000. A letter e with no digits after it is still consumed and counts as exponent 0, and so
    // "east" gives 0 and leaves "ast". A lone sign is consumed too, which leaves " 5" from "- 5".
    const struct
    {
        const char* text;
        int32 value;
        const char* rest;
    } casesL[] = {
        { "-42", -42, "" },
        { "  +7 rest", 7, " rest" },
        { "\t\r\n 12abc", 12, "abc" },
        { "# note\n-42", -42, "" },
        { "0x1F", 31, "" },
        { "0X1f", 31, "" },
        { "0xffffffff", -1, "" },
        { "0x ", 0, " " },           // "0x" consumed, no digit
        { "12e3", 12000, "" },
        { "12E3", 12000, "" },
        { "12e+2", 1200, "" },
        { "12e-1", 0, "" },          // a negative exponent gives 0
        { "12e # c\n 2", 1200, "" }, // space and comments between the letter and the sign
        { "12e # c\n -2", 0, "" },
        { "abc", 0, "abc" },
        { "east", 0, "ast" }, // the e is taken as an exponent
        { "Ex", 0, "x" },
        { "- 5", 0, " 5" }, // no space between sign and digits
        { "4294967295", -1, "" },
        { "4294967296", 0, "" },
        { "1e2000000000", 0, "" }, // stops at once: 10^64 wraps to 0
        { "", 0, "" },
    };
    for( const auto& caseL : casesL )
    {
        In inL( caseL.text );
        EXPECT_EQ( readAs< int32 >( *inL ), caseL.value ) << caseL.text;
        EXPECT_EQ( rest( *inL ), caseL.rest ) << caseL.text;
    }
}

TEST( InStreamTest, UnsignedRefusesSignButKeepsDigits )
{
    // A minus sign is consumed but ends the number with 0, so the digits stay behind: after "-5"
    // the next read would give 5. A plus sign is accepted as part of the number.
    const struct
    {
        const char* text;
        uint32 value;
        const char* rest;
    } casesL[] = {
        { "-5", 0, "5" },
        { "+5", 5, "" },
        { "4294967295", 4294967295u, "" },
        { "0xFFFFFFFF", 4294967295u, "" },
        { "12e-1", 0, "" },
        { "3e2", 300, "" },
    };
    for( const auto& caseL : casesL )
    {
        In inL( caseL.text );
        EXPECT_EQ( readAs< uint32 >( *inL ), caseL.value ) << caseL.text;
        EXPECT_EQ( rest( *inL ), caseL.rest ) << caseL.text;
    }
}

TEST( InStreamTest, NarrowTypesKeepTheLowBits )
{
    EXPECT_EQ( readAs< uint8 >( *In( "65" ) ), 65 ); // a number, not the letter A
    // Out-of-range numbers are cut to the width of the type, not clamped or refused: 300 - 256 =
    // 44. In the same way 200 becomes 200 - 256 = -56 as int8, and 70000 becomes 70000 - 65536 =
    // 4464 as int16.
    EXPECT_EQ( readAs< uint8 >( *In( "300" ) ), 44 );
    EXPECT_EQ( readAs< int8 >( *In( "-1" ) ), -1 );
    EXPECT_EQ( readAs< int8 >( *In( "200" ) ), -56 );
    EXPECT_EQ( readAs< uint16 >( *In( "65535" ) ), 65535 );
    EXPECT_EQ( readAs< uint16 >( *In( "65536" ) ), 0 );
    EXPECT_EQ( readAs< int16 >( *In( "-2" ) ), -2 );
    EXPECT_EQ( readAs< int16 >( *In( "70000" ) ), 4464 );
    // char is one byte in every mode, no number.
    In charL( " 7" );
    // The leading space is returned as data, so reading a char skips no white space, unlike the
    // number reads.
    EXPECT_EQ( readAs< char >( *charL ), ' ' );
    EXPECT_EQ( readAs< char >( *charL ), '7' );
}

TEST( InStreamTest, SixtyFourBitIntegersWrapWithoutUndefinedArithmetic )
{
    EXPECT_EQ( readAs< int64 >( *In( "-9000000000" ) ), -9000000000LL );
    EXPECT_EQ( readAs< int64 >( *In( "9223372036854775807" ) ), INT64_MAX );
    // The digits alone exceed INT64_MAX by one, so the sign has to be applied in unsigned
    // arithmetic; negating a signed value here would overflow.
    EXPECT_EQ( readAs< int64 >( *In( "-9223372036854775808" ) ), INT64_MIN );
    EXPECT_EQ( readAs< int64 >( *In( "18446744073709551615" ) ), -1 );
    EXPECT_EQ( readAs< int64 >( *In( "1e18" ) ), 1000000000000000000LL );
    EXPECT_EQ( readAs< int64 >( *In( "0x7fffffffffffffff" ) ), INT64_MAX );

    // The result is the true value modulo 2^64: 10^20 - 1 less five times 2^64 leaves
    // 7766279631452241919.
    EXPECT_EQ( In( "99999999999999999999" )->readUInt64Ascii(), 7766279631452241919ULL );
    EXPECT_EQ( In( "3e19" )->readUInt64Ascii(), 11553255926290448384ULL );
    // 5e63 equals 5^64 * 2^63, an odd number times 2^63, so only the top bit survives. One more
    // factor of ten adds another factor of two, and 5e64 wraps to 0.
    EXPECT_EQ( In( "5e63" )->readUInt64Ascii(), 9223372036854775808ULL );
    EXPECT_EQ( In( "5e64" )->readUInt64Ascii(), 0u );
    EXPECT_EQ( In( "0e2000000000" )->readUInt64Ascii(), 0u );
}

TEST( InStreamTest, ExponentsBeyondInt32Saturate )
{
    // Too large an exponent must stick at the limit. If it wrapped, a huge exponent could turn
    // into a small one or change its sign and yield a plausible but wrong number. The two rows
    // that hit the limits exactly show that the extreme values themselves are read correctly.
    EXPECT_EQ( In( "e99999999999" )->readExponent(), INT32_MAX );
    EXPECT_EQ( In( "E-99999999999" )->readExponent(), INT32_MIN );
    EXPECT_EQ( In( "e-2147483648" )->readExponent(), INT32_MIN );
    EXPECT_EQ( In( "e2147483647" )->readExponent(), INT32_MAX );
    EXPECT_EQ( In( "e12" )->readExponent(), 12 );
    In noneL( "x" );
    // Without a leading e or E the exponent is 0 and nothing is consumed, so callers can ask for
    // an exponent after any mantissa.
    EXPECT_EQ( noneL->readExponent(), 0 );
    EXPECT_EQ( rest( *noneL ), "x" );
}

TEST( InStreamTest, ReadDigitsReportsHexAndCount )
{
    // Both outputs start with values the first call must overwrite, so a call that forgets to set
    // them fails the test.
    bool hexL = true;
    int64 countL = -1;
    In decL( "0123x" );
    EXPECT_EQ( decL->readDigits( &hexL, &countL ), 123 );
    EXPECT_FALSE( hexL );
    // The count includes leading zeros, and a leading 0 does not mean octal: "0123" is 123 with
    // four characters.
    EXPECT_EQ( countL, 4 );
    EXPECT_EQ( rest( *decL ), "x" );

    In hexInL( "0xBeEf;" );
    EXPECT_EQ( hexInL->readDigits( &hexL, &countL ), 0xBEEF );
    EXPECT_TRUE( hexL );
    // The count includes the prefix: two characters for "0x" and four digits.
    EXPECT_EQ( countL, 6 );
    EXPECT_EQ( rest( *hexInL ), ";" );

    In noneL( "z" );
    EXPECT_EQ( noneL->readDigits( &hexL, &countL ), 0 );
    // The count is what separates "no number here" from a real zero, as the value is 0 in both
    // cases.
    EXPECT_EQ( countL, 0 );
    EXPECT_EQ( rest( *noneL ), "z" );
}

// ---------------------------------------------------------------- floats in text

TEST( InStreamTest, FloatTokenRules )
{
    // Values are compared exactly, so the decimal conversion has to hit the nearest float in these
    // rows. Too large a number becomes infinity with its sign kept, too small a one becomes 0, and
    // neither raises an error. The words "inf" and "nan" are not numbers here: they give 0 and
    // stay in the stream, so an infinity written as a word cannot be read back.
    const struct
    {
        const char* text;
        float value;
        const char* rest;
    } casesL[] = {
        { "-1.5e2", -150.0f, "" },
        { ".25", 0.25f, "" },
        { "3.", 3.0f, "" },
        { "  2.5e-1,", 0.25f, "," },
        { "0.1", 0.1f, "" },
        { "1.23457e+06", 1234570.0f, "" },
        { "1e-05", 1e-5f, "" },
        { "0x10", 16.0f, "" },
        { "-0x10", -16.0f, "" },
        { "0x10.5", 16.0f, ".5" }, // a hexadecimal integer ends the number
        { "abc", 0.0f, "abc" },
        { "east", 0.0f, "ast" },
        { "inf", 0.0f, "inf" },
        { "nan", 0.0f, "nan" },
        { "", 0.0f, "" },
        { "3.4028235e38", FLT_MAX, "" }, // rounds to the largest float
        { "1e39", HUGE_VALF, "" },
        { "-1e39", -HUGE_VALF, "" },
        { "1e2000000000", HUGE_VALF, "" },
        { "5e-2000000000", 0.0f, "" },
        { "0e2000000000", 0.0f, "" }, // 0, not NaN
    };
    for( const auto& caseL : casesL )
    {
        In inL( caseL.text );
        const float valueL = readAs< float >( *inL );
        EXPECT_EQ( valueL, caseL.value ) << caseL.text;
        EXPECT_EQ( rest( *inL ), caseL.rest ) << caseL.text;
    }
}

TEST( InStreamTest, DoubleDigitsBeyondNineteenStayExact )
{
    // These texts have more digits than 64 bits can hold, so surplus digits must shift the scale
    // instead of wrapping the mantissa. For 2^64 a wrapped mantissa would give 0. Leading zeros do
    // not use up precision, so the 42 row allows no error at all. The tolerances elsewhere leave
    // room for rounding in the last places.
    const struct
    {
        const char* text;
        double value;
        double tolerance;
    } casesL[] = {
        { "0.333333", 0.333333, 1e-15 },
        { "123456789012345678901234567890", 1.2345678901234568e29, 1e14 },
        { "000000000000000000000042", 42.0, 0.0 },
        { "0.1234567890123456789012345", 0.12345678901234568, 1e-15 },
        { "0.0000000000000000000000125", 1.25e-23, 1e-37 },
        { "1.0000000000000000000000001", 1.0, 1e-16 },
        { "-7.50000000000000000000000", -7.5, 1e-15 },
        { "18446744073709551616", 18446744073709551616.0, 1e4 }, // 2^64, wraps in 64 bits
    };
    for( const auto& caseL : casesL )
    {
        In inL( caseL.text );
        EXPECT_NEAR( readAs< double >( *inL ), caseL.value, caseL.tolerance ) << caseL.text;
        // Surplus digits must be consumed even when they no longer change the value; otherwise the
        // next read would take them for a new number.
        EXPECT_TRUE( inL->eof() ) << caseL.text;
    }
}

namespace
{

// Reads a T from the text through a memory stream and byte by byte; both
// give the same bits, the same rest and the same line count.
template< class T >
void expectTheSameRead( const std::string& textA )
{
    ByteSource byteL( textA );
    // The constructor chose binary mode, in which the read would copy raw bytes instead of parsing
    // the text.
    byteL.setIOType( esm_IO_ASCII );
    In inL( textA );
    const T viewL = readAs< T >( *inL );
    const T byteValueL = readAs< T >( byteL );
    // Comparing bytes is stricter than ==, which holds 0 and -0 equal; the text "-0" needs the
    // difference. It would also match two NaNs with the same bits.
    EXPECT_EQ( std::memcmp( &viewL, &byteValueL, sizeof( T ) ), 0 ) << textA << ": " << viewL << " " << byteValueL;
    // A number may span lines, as in "7e#c\n3", so reading in place has to count line feeds just
    // as reading byte by byte does.
    EXPECT_EQ( inL->lineCount(), byteL.lineCount() ) << textA;
    EXPECT_EQ( rest( *inL ), rest( byteL ) ) << textA;
}

} // namespace

// A memory stream reads numbers from its bytes in place; a source without
// them in memory reads byte by byte. Both give the same bits and leave the
// same rest and line count, also where a number runs to the end of the data.
TEST( InStreamTest, NumbersReadInPlaceAsByteByByte )
{
    // The texts aim at places where the two ways of reading could part: exponents cut short,
    // comments after the e, and digit runs of 7, 8, 9, 16 and more. In "98765432:" the character
    // after the digits is the one that follows '9' in ASCII, which catches a digit test that is
    // off by one.
    const char* textsL[] = {
        "0.1", "-1.5e2", "+.25", "3.", "1e-05", "1.23457e+06", "-0", "00012.5000", "7e", "7e+", "7e-x", "7e 3",
        "7e#c\n3", "1E0x10", "0x1F.5", "1.0x5", " \n # c\n 2.5 ,", "123456789012345678901234567890.5e-3",
        "0.0000000000000000000000125", "9999999999999999999", "18446744073709551616", "1e2000000000",
        "5e-2000000000", "0e99999", "-", "+x", "", "  ", ".", ".e5", "6.02214076e23", "-3.4028235e38",
        "1.17549435e-38", "4.9406564584124654e-324", "2.5e+", "1.5e-2147483649", "-2147483648", "4294967297",
        "-9223372036854775808", "99999999999999999999", "12e18", "0x7fffffffffffffff", "3e-2", "12345678",
        "123456789", "1234567812345678", "0000000012345678901234567", "1234567890123456789", "12345678.87654321e5",
        "1234567a8", "98765432:", "0.00000000000000001234567890123",
    };
    for( const char* numberL : textsL )
    {
        // The empty suffix lets the text stop right after the number, where reading in place must
        // not look beyond the data. The other suffix puts more bytes behind it.
        for( const char* afterL : { "", " , 1" } )
        {
            const std::string textL = std::string( numberL ) + afterL;
            expectTheSameRead< double >( textL );
            expectTheSameRead< float >( textL );
            expectTheSameRead< int64 >( textL );
            expectTheSameRead< int32 >( textL );
        }
    }
}

// ---------------------------------------------------------------- booleans

TEST( InStreamTest, BooleanWords )
{
    // Words match without a boundary behind them: "truex" is true and leaves "x", and "10" is true
    // and leaves "0".
    const struct
    {
        const char* text;
        bool value;
        const char* rest;
    } casesL[] = {
        { "TRUE", true, "" },   { "true", true, "" },    { "1", true, "" },     { "FALSE", false, "" },
        { "false", false, "" }, { "0", false, "" },      { " # c\n true", true, "" },
        { "truex", true, "x" }, { "10", true, "0" },
    };
    for( const auto& caseL : casesL )
    {
        In inL( caseL.text );
        // Starting from the opposite value proves that the call really stored its result.
        bool valueL = !caseL.value;
        inL->readBoolAscii( valueL );
        EXPECT_EQ( valueL, caseL.value ) << caseL.text;
        EXPECT_EQ( rest( *inL ), caseL.rest ) << caseL.text;
    }
    // Only the all-upper and all-lower spellings count, so mixed case is refused, as are other
    // digits, cut-off words and an empty text.
    for( const char* badL : { "True", "tRUE", "yes", "2", "", "tru", "FALS" } )
    {
        In inL( badL );
        bool valueL = false;
        try
        {
            // This goes through the general read, yet the message names readBoolAscii: in text
            // mode the one hands over to the other. An exception of another type would escape the
            // catch and fail the test.
            inL->read( valueL );
            ADD_FAILURE() << badL;
        }
        catch( const esm_Error& errorL )
        {
            EXPECT_STREQ( errorL.message(),
                          "esm_Error bool esm_InStream::readBoolAscii( bool& boolA ): could not read boolean from stream" );
        }
    }
}

// ---------------------------------------------------------------- white space, keywords, words

TEST( InStreamTest, SkipVariants )
{
    In blanksL( " \t\n x" );
    // Blanks are spaces and tabs only; the line feed stops the skip, which keeps line-based
    // parsing possible.
    blanksL->skipBlanks();
    EXPECT_EQ( rest( *blanksL ), "\n x" );

    In spaceL( " \r\n\t# x\n" );
    // This variant crosses line ends but stops at '#', since comments are left to
    // skipSpaceAndComments.
    spaceL->skipSpace();
    EXPECT_EQ( rest( *spaceL ), "# x\n" );

    In commentsL( " # one\n\t# two\r\n  z # three" );
    // Skipping alternates between space and comments until neither is found, so several comment
    // lines go in one call. Both line feeds are counted, and the comment behind z is not touched.
    commentsL->skipSpaceAndComments();
    EXPECT_EQ( commentsL->lineCount(), 2 );
    EXPECT_EQ( rest( *commentsL ), "z # three" );

    // A comment that reaches the end without a line feed ends the skip.
    In openL( "  # no line feed" );
    openL->skipSpaceAndComments();
    EXPECT_TRUE( openL->eof() );

    In customL( "--;; x" );
    // The first argument lists the characters to skip, the second the characters that open a
    // comment.
    customL->skip( "-", ";" );
    EXPECT_EQ( rest( *customL ), "" ); // ';' starts a comment up to the end
}

TEST( InStreamTest, AcceptHasNoWordBoundary )
{
    In inL( "  sizes = 3" );
    // White space before the keyword is skipped, and "size" matches the start of "sizes". Where
    // one keyword begins another, the longer one must therefore be tried first.
    EXPECT_TRUE( inL->accept( "size" ) );
    EXPECT_EQ( rest( *inL ), "s = 3" );

    In failL( " # c\n sizx" );
    // The characters "siz" had matched before the mismatch and are put back, so another keyword
    // can be tried at the same place.
    EXPECT_FALSE( failL->accept( "size" ) );
    EXPECT_EQ( rest( *failL ), "sizx" ); // the skipped space stays consumed

    In shortL( "siz" );
    // Text that ends inside the keyword counts as a mismatch and is restored as well.
    EXPECT_FALSE( shortL->accept( "size" ) );
    EXPECT_EQ( rest( *shortL ), "siz" );

    In nullL( "  x" );
    // A null keyword is accepted at once, without even skipping the leading blanks.
    EXPECT_TRUE( nullL->accept( nullptr ) );
    EXPECT_EQ( rest( *nullL ), "  x" );
}

TEST( InStreamTest, LookAheadLeavesTheKeyword )
{
    In inL( "  size = 3" );
    // Only the keyword is put back. The blanks in front of it are gone, so the position can change
    // even though nothing was accepted.
    EXPECT_TRUE( inL->lookAhead( "size =" ) );
    EXPECT_EQ( rest( *inL ), "size = 3" );

    In missL( "  width = 3" );
    EXPECT_FALSE( missL->lookAhead( "size =" ) );
    EXPECT_EQ( rest( *missL ), "width = 3" );

    // A keyword over a line feed keeps the line counter right.
    In lineL( "a\nb" );
    EXPECT_TRUE( lineL->lookAhead( "a\nb" ) );
    EXPECT_EQ( lineL->lineCount(), 0 );
}

TEST( InStreamTest, ReadUntilAndPeek )
{
    char bufL[ 16 ];
    In inL( "abc def" );
    // The peeking form copies the word and returns to where it began, so the same word can be read
    // again below.
    inL->readUntilPeek( bufL, sizeof( bufL ), " " );
    EXPECT_STREQ( bufL, "abc" );
    EXPECT_EQ( inL->tellg(), 0 );
    // The delimiter ends the word but stays in the stream; a loop over words has to skip it
    // itself, or the next call returns an empty word.
    inL->readUntil( bufL, sizeof( bufL ), " " );
    EXPECT_STREQ( bufL, "abc" );
    EXPECT_EQ( rest( *inL ), " def" );

    In cutL( "abcdef" );
    // The size counts the terminating NUL: three bytes hold two characters, and "cdef" is left for
    // the next call.
    cutL->readUntil( bufL, 3, " " );
    EXPECT_STREQ( bufL, "ab" );
    EXPECT_EQ( rest( *cutL ), "cdef" );

    In endL( "xy" );
    endL->readUntil( bufL, sizeof( bufL ), " " );
    EXPECT_STREQ( bufL, "xy" );
    // At the end the buffer receives an empty string and no error is raised, so a loop must test
    // eof() to stop.
    endL->readUntil( bufL, sizeof( bufL ), " " );
    EXPECT_STREQ( bufL, "" );

    bufL[ 0 ] = 'q';
    In zeroL( "xy" );
    // With size 0 there is no room for a terminator, so the buffer keeps its old content and the
    // stream does not move.
    zeroL->readUntil( bufL, 0, " " );
    EXPECT_EQ( bufL[ 0 ], 'q' );
    EXPECT_EQ( zeroL->tellg(), 0 );

    // A real NUL ends the word; the peeking form leaves it in the stream.
    In nulL( std::string( "ab\0cd", 5 ) );
    nulL->readUntilPeek( bufL, sizeof( bufL ), " " );
    EXPECT_STREQ( bufL, "ab" );
    EXPECT_EQ( nulL->tellg(), 0 );
}

TEST( InStreamTest, LineCounter )
{
    In inL( "a\nb\nc" );
    inL->get();
    EXPECT_EQ( inL->get(), '\n' );
    EXPECT_EQ( inL->lineCount(), 1 );
    // Putting back a line feed takes the count down again, which keeps line numbers right after
    // the parser has looked ahead.
    inL->putBack( '\n' );
    EXPECT_EQ( inL->lineCount(), 0 );
    // The skip runs over "\nb\n" and stops at c, so both line feeds are counted.
    inL->skip( "ab\n", nullptr );
    EXPECT_EQ( inL->lineCount(), 2 );
    // Setting the mode restarts the line count, even in the middle of the text.
    inL->setIOType( esm_IO_ASCII );
    EXPECT_EQ( inL->lineCount(), 0 );

    In commentL( "# note\n-42" );
    EXPECT_EQ( readAs< int32 >( *commentL ), -42 );
    EXPECT_EQ( commentL->lineCount(), 1 );
}

// ---------------------------------------------------------------- parse errors

TEST( InStreamTest, ExpectNamesTheLineAndTheRest )
{
    // Messages number lines from 1, while lineCount() starts at 0.
    In inL( "height = 5" );
    EXPECT_EQ( errorText( [ & ] { inL->expect( "width =" ); } ),
               "ert_Error esm_InStream parse error in line 1:\nreading  'height = 5'\nexpected 'width ='\n" );

    In secondL( "width = 1\n  height = 5\r\nnext" );
    secondL->expect( "width =" );
    EXPECT_EQ( readAs< int32 >( *secondL ), 1 );
    EXPECT_EQ( errorText( [ & ] { secondL->expect( "width =" ); } ),
               "ert_Error esm_InStream parse error in line 2:\nreading  'height = 5'\nexpected 'width ='\n" );
    EXPECT_EQ( rest( *secondL ), "\r\nnext" ); // the line end is not consumed

    // The quoted text is limited to 63 characters, which keeps the message short when the data has
    // no line ends.
    In longL( std::string( 100, 'x' ) );
    EXPECT_EQ( errorText( [ & ] { longL->expect( "y" ); } ),
               "ert_Error esm_InStream parse error in line 1:\nreading  '" + std::string( 63, 'x' ) +
                   "'\nexpected 'y'\n" );

    In endL( "" );
    EXPECT_EQ( errorText( [ & ] { endL->expect( "y" ); } ),
               "ert_Error esm_InStream parse error in line 1:\nreading  ''\nexpected 'y'\n" );
}

TEST( InStreamTest, ParseErrorFormsByModeAndFileName )
{
    In binaryL( "", esm_IO_BINARY );
    // Binary data has no lines, so the message carries neither a line number nor the text being
    // read.
    EXPECT_EQ( errorText( [ & ] { binaryL->parseError( "bad %i", 7 ); } ), "ert_Error esm_InStream parse error:\nbad 7\n" );

    ScratchDir dirL;
    const std::string pathL = dirL.put( "obj.txt", "a\nheight = 5\n" );
    esm_InFStream textL( pathL.c_str(), esm_IO_ASCII );
    textL.expect( "a" );
    EXPECT_EQ( errorText( [ & ] { textL.expect( "width =" ); } ),
               "ert_Error esm_InStream parse error in file '" + pathL +
                   "', line 2:\nreading  'height = 5'\nexpected 'width ='\n" );

    esm_InFStream rawL( pathL.c_str(), esm_IO_BINARY );
    // The details are formatted once only: the %s inside the argument comes out unchanged. The
    // same file opened in binary mode shows its name but no line.
    EXPECT_EQ( errorText( [ & ] { rawL.parseError( "%s", "text %s" ); } ),
               "ert_Error esm_InStream parse error in file '" + pathL + "':\ntext %s\n" );

    // Details are cut to 1023 characters.
    const std::string longL( 2000, 'd' );
    EXPECT_EQ( errorText( [ & ] { binaryL->parseError( "%s", longL.c_str() ); } ),
               "ert_Error esm_InStream parse error:\n" + std::string( 1023, 'd' ) + "\n" );
}

// ---------------------------------------------------------------- binary reads

TEST( InStreamTest, TypedBinaryReadsAreLittleEndian )
{
    // The length 36 must be given because the data holds zero bytes, at which a plain C string
    // would end. It is the sum of the field sizes: four single bytes, then 2 + 2 + 4 + 4 + 8 + 4 +
    // 8. Adding a field means changing it.
    In inL( std::string( "\x01\xFF\x41\x02"
                         "\x34\x12"
                         "\xFE\xFF"
                         "\x78\x56\x34\x12"
                         "\xFF\xFF\xFF\xFF"
                         "\x00\xE6\x8E\xE7\xFD\xFF\xFF\xFF"
                         "\x00\x00\xC0\x3F"
                         "\x55\x55\x55\x55\x55\x55\xD5\x3F",
                         36 ),
            esm_IO_BINARY );
    EXPECT_EQ( readAs< uint8 >( *inL ), 1 );
    EXPECT_EQ( readAs< int8 >( *inL ), -1 );
    EXPECT_EQ( readAs< char >( *inL ), 'A' );
    EXPECT_TRUE( readAs< bool >( *inL ) ); // any byte but 0
    // The low byte comes first: 34 12 is 0x1234. Floats follow the same order, so 00 00 C0 3F is
    // 0x3FC00000, which is 1.5.
    EXPECT_EQ( readAs< uint16 >( *inL ), 0x1234 );
    EXPECT_EQ( readAs< int16 >( *inL ), -2 );
    EXPECT_EQ( readAs< uint32 >( *inL ), 0x12345678u );
    EXPECT_EQ( readAs< int32 >( *inL ), -1 );
    EXPECT_EQ( readAs< int64 >( *inL ), -9000000000LL );
    EXPECT_EQ( readAs< float >( *inL ), 1.5f );
    EXPECT_EQ( readAs< double >( *inL ), 1.0 / 3.0 );
    EXPECT_TRUE( inL->eof() );
    // Single bytes at the end read as 0 without an error.
    EXPECT_EQ( readAs< uint8 >( *inL ), 0 );
    EXPECT_EQ( readAs< int8 >( *inL ), 0 );
    EXPECT_EQ( readAs< char >( *inL ), 0 );
    EXPECT_FALSE( readAs< bool >( *inL ) );
}

TEST( InStreamTest, ShortBinaryReadsRaiseTheParseError )
{
    // The lambdas give the differently typed reads one signature, so they fit in a table. The
    // expected texts contain the full signature with its parameter name, so renaming a parameter
    // in those messages breaks this test.
    const struct
    {
        std::function< void( esm_InStream& ) > read;
        int32 size;
        const char* text;
    } casesL[] = {
        { []( esm_InStream& inA ) { readAs< uint16 >( inA ); }, 2,
          "void esm_InStream::read( uint16& uint16A ): could not read binary value" },
        { []( esm_InStream& inA ) { readAs< int16 >( inA ); }, 2,
          "void esm_InStream::read( int16& int16A ): could not read binary value" },
        { []( esm_InStream& inA ) { readAs< uint32 >( inA ); }, 4,
          "void esm_InStream::read( uint32& uint32A ): could not read binary value" },
        { []( esm_InStream& inA ) { readAs< int32 >( inA ); }, 4,
          "void esm_InStream::read( int32& int32A ): could not read binary value" },
        { []( esm_InStream& inA ) { readAs< int64 >( inA ); }, 8,
          "void esm_InStream::read( int64& int64A ): could not read binary value" },
        { []( esm_InStream& inA ) { readAs< float >( inA ); }, 4,
          "void esm_InStream::read( float& floatA ): could not read binary value" },
        { []( esm_InStream& inA ) { readAs< double >( inA ); }, 8,
          "void esm_InStream::read( double& doubleA ): could not read binary value" },
    };
    for( const auto& caseL : casesL )
    {
        // One byte less than the type needs must raise an error, in contrast to single-byte reads,
        // which give 0 at the end.
        In inL( std::string( size_t( caseL.size - 1 ), '\x7F' ), esm_IO_BINARY );
        EXPECT_EQ( errorText( [ & ] { caseL.read( *inL ); } ),
                   std::string( "ert_Error esm_InStream parse error:\n" ) + caseL.text + "\n" );
        // The same bytes at full length must read without an error, which shows that the missing
        // byte caused the failure and not the content.
        In fullL( std::string( size_t( caseL.size ), '\x7F' ), esm_IO_BINARY );
        EXPECT_EQ( errorText( [ & ] { caseL.read( *fullL ); } ), "(no error)" ) << caseL.text;
    }
}

TEST( InStreamTest, BinaryModesSeeTokensAsRawBytes )
{
    In inL( "  12 true", esm_IO_BINARY_2 );
    // accept still skips the leading blanks in this mode, but the read after it takes the next raw
    // byte, the space, instead of looking for a number.
    EXPECT_TRUE( inL->accept( "12" ) );
    EXPECT_EQ( readAs< uint8 >( *inL ), ' ' ); // no number parsing
    EXPECT_FALSE( inL->ascii() );
}

// ---------------------------------------------------------------- blocks

TEST( InStreamTest, BlockCountsAreChecked )
{
    In inL( "abcdefgh", esm_IO_BINARY );
    char bufL[ 8 ];
    EXPECT_THROW( inL->readRaw( bufL, -1, 2 ), ert_RangeError );
    EXPECT_THROW( inL->readRaw( bufL, 2, -1 ), ert_RangeError );
    // The product of the two counts exceeds INT64_MAX, so it has to be checked before multiplying;
    // a wrapped product could pass as a small or negative size.
    EXPECT_THROW( inL->readRaw( bufL, INT64_MAX / 2, 3 ), ert_RangeError );
    EXPECT_THROW( inL->peekRaw( bufL, INT64_MAX / 2, 3 ), ert_RangeError );
    EXPECT_THROW( inL->readBytes( bufL, -1 ), ert_RangeError );
    // The refused calls have consumed nothing, so the reads below start at 'a'.
    EXPECT_EQ( inL->tellg(), 0 );
    EXPECT_EQ( inL->peekRaw( bufL, 2, 2 ), 4 );
    // The result is a count of bytes, not of elements: 2 * 3 = 6. The peek before it did not move
    // the position, so the data starts at "a".
    EXPECT_EQ( inL->readRaw( bufL, 2, 3 ), 6 );
    EXPECT_EQ( std::string( bufL, 6 ), "abcdef" );
    // Only "gh" is left, so a block read returns the 2 bytes it got and raises no error; callers
    // must compare the count themselves.
    EXPECT_EQ( inL->readRaw( bufL, 4, 1 ), 2 );
    EXPECT_EQ( inL->readRaw( bufL, 0, 5 ), 0 );
}

TEST( InStreamTest, BaseBlockOperations )
{
    ByteSource sourceL( "xyz" );
    char bufL[ 8 ];
    // ByteSource does not override the block read, so this runs the base version, which stops at
    // the end and returns the number of bytes delivered.
    EXPECT_EQ( sourceL._read( bufL, 8 ), 3 );
    EXPECT_EQ( std::string( bufL, 3 ), "xyz" );
    EXPECT_EQ( sourceL._read( bufL, 8 ), 0 );
    EXPECT_THROW( sourceL._read( bufL, -1 ), ert_RangeError );
    // A block peek has no base version to fall back on, so a source that needs it must supply its
    // own.
    EXPECT_EQ( errorText( [ & ] { sourceL._peek( bufL, 1 ); } ),
               "ert_NotImplementedError int64 esm_InStream::_peek( void*, int64 ): function is not implemented" );
    EXPECT_EQ( sourceL.fileName(), nullptr );
    EXPECT_EQ( sourceL.directory(), nullptr );
    EXPECT_EQ( sourceL.handle(), 0 );
}

// ---------------------------------------------------------------- the end of the data

TEST( InStreamTest, GetAtTheEndReturnsZeroWithoutMoving )
{
    In inL( "ab" );
    // With 2 as second argument the offset counts from the end, as tellg() confirms below.
    inL->seekg( 0, 2 );
    EXPECT_EQ( inL->get(), 0 );
    EXPECT_EQ( inL->peek(), 0 );
    EXPECT_EQ( inL->tellg(), 2 );
    // get() and peek() return 0 here, which could also be a real byte. getOrEnd() answers -1
    // instead, outside the range of a byte.
    EXPECT_EQ( inL->getOrEnd(), -1 );
    EXPECT_EQ( inL->tellg(), 2 );
}

TEST( InStreamTest, TruncatedTextsNeverReadAByteTwice )
{
    // Each text ends inside a token; reading it must consume exactly all of it.
    const struct
    {
        const char* text;
        int64 value;
    } casesL[] = {
        { "12", 12 }, { "0x", 0 }, { "0xA", 10 }, { "1e", 1 }, { "1e-", 1 }, { "1e+", 1 }, { "-", 0 },
        { "7 #", 7 }, { "0", 0 },  { "1", 1 },    { "  ", 0 }, { "e", 0 },
    };
    ScratchDir dirL;
    for( const auto& caseL : casesL )
    {
        In memL( caseL.text );
        EXPECT_EQ( memL->readInt64Ascii(), caseL.value ) << caseL.text;
        // If the parser put back a byte it had not read when it met the end, the last digit would
        // come round again: "12" would yield 12 and then 2.
        EXPECT_EQ( readAs< int32 >( *memL ), 0 ) << caseL.text; // nothing left for a second number

        // File streams step back by position, not by storing the byte.
        esm_InFStream fileL( dirL.put( "t.txt", caseL.text ).c_str(), esm_IO_ASCII );
        EXPECT_EQ( fileL.readInt64Ascii(), caseL.value ) << caseL.text;
        EXPECT_EQ( fileL.readInt64Ascii(), 0 ) << caseL.text;
        // At most space or a comment may still be left at this point, so the stream must now be at
        // its end.
        fileL.skipSpaceAndComments();
        EXPECT_TRUE( fileL.eof() ) << caseL.text;
    }
    In floatL( "2.5e" );
    // The dangling e is consumed with exponent 0, as for integers, so the second read finds
    // nothing and gives 0.
    EXPECT_EQ( readAs< float >( *floatL ), 2.5f );
    EXPECT_EQ( readAs< float >( *floatL ), 0.0f );
}

TEST( InStreamTest, RealZeroAndOneBytesAfterDigitsStayInTheStream )
{
    // The explicit length keeps the zero byte in the text; the literal alone would end after the
    // 5.
    In zeroL( std::string( "5\0", 2 ) );
    EXPECT_EQ( readAs< int32 >( *zeroL ), 5 );
    // The parser has to look at the byte after the digit to know the number is over. A real zero
    // byte must not be mistaken for the end, so it stays in the stream and is then returned as 0,
    // not -1.
    EXPECT_EQ( zeroL->tellg(), 1 );
    EXPECT_EQ( zeroL->getOrEnd(), 0 );
    EXPECT_TRUE( zeroL->eof() );

    In oneL( "5\x01" );
    EXPECT_EQ( readAs< int32 >( *oneL ), 5 );
    EXPECT_EQ( oneL->getOrEnd(), 1 );
}
