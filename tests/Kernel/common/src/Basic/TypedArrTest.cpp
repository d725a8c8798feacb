/*
 * Pins down the typed arrays such as ebs_FloatArr: their exact text and binary forms, the reading
 * of good and broken input, equality, statistics, conversions between classes and growth. arrOf()
 * builds arrays and elements() unpacks them; writeToString() and readInto() take them through
 * memory streams, while readThroughRef() uses a stream that cannot tell its remaining length. Many
 * tests are tables run by one loop, so a further case is a further row. Error texts are compared
 * in full, so a changed wording breaks the tests.
 */
#include "Basic/TypedArr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Basic/StreamRef.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/WarningCapture.h"

namespace
{

class TypedArrTest : public ::testing::Test
{
protected:
    // SetUp runs before each test of the fixture, so ebs_init() has to bear repeated calls in one
    // process.
    void SetUp() override { ebs_init(); }
};

// The same through a stream that cannot tell how many bytes it has left.
void readThroughRef( ebs_Object& objectA, const std::string& dataA, esm_IOType ioTypeA )
{
    // memL is declared before refL, so refL is destroyed first. This matters when reading throws:
    // the detaching at the end is then skipped, but the stream beneath still outlives the
    // reference.
    esm_InMemStream memL( dataA.data(), int64( dataA.size() ), ioTypeA );
    esm_InStreamRef refL;
    refL.setStream( &memL );
    // The reference has an I/O type of its own, which has to agree with that of the stream beneath
    // it.
    refL.setIOType( ioTypeA );
    refL >> objectA;
    refL.setStream( nullptr );
}

// The compiler cannot deduce A from its nested ElementType, so callers name it, as in arrOf<
// ebs_FloatArr >( { 1 } ). In return the values in braces convert to the element type.
template< class A >
A arrOf( std::initializer_list< typename A::ElementType > valuesA )
{
    A arrL;
    // The loop writes by index, so the array needs its full size beforehand.
    arrL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( const auto& vL : valuesA ) arrL[ iL++ ] = vL;
    return arrL;
}

// Copies into a std::vector, whose comparison is exact; the == of the float arrays allows a
// tolerance and would hide small errors.
template< class A >
std::vector< typename A::ElementType > elements( const A& arrA )
{
    return std::vector< typename A::ElementType >( arrA.begin(), arrA.end() );
}

// The second inner array stays empty, so whatever uses this value also covers an inner array
// without elements.
ebs_FloatArrArr nested()
{
    ebs_FloatArrArr arrL;
    arrL.size( 2 );
    arrL[ 0 ] = arrOf< ebs_FloatArr >( { 1 } );
    return arrL;
}

} // namespace

// ---------------------------------------------------------------- stored forms

TEST_F( TypedArrTest, TextFormsAreExact )
{
    ebs_FloatArrArrArr deepL;
    deepL.size( 1 );
    deepL[ 0 ].size( 1 );
    deepL[ 0 ][ 0 ] = arrOf< ebs_FloatArr >( { 2 } );
    ebs_AbsPhaseArr absPhaseL;
    absPhaseL.size( 1 );
    absPhaseL[ 0 ] = ebs_AbsPhase( 2, ebs_Phase( 0 ) );

    // An empty list keeps both of its inner blanks, "(  )". Inner arrays repeat their own class
    // name and size. The ebs_Int64Arr value is 2^32 + 5, which would show as 5 if it were cut to
    // 32 bits, and the byte 200 must appear as a number, neither as a character nor as a negative
    // value.
    const struct
    {
        std::string text;
        const char* expected;
    } casesL[] = {
        { writeToString( ebs_FloatArr(), esm_IO_ASCII ), "ebs_FloatArr size = 0 (  )" },
        { writeToString( arrOf< ebs_FloatArr >( { 1.5f, -2 } ), esm_IO_ASCII ), "ebs_FloatArr size = 2 ( 1.5, -2 )" },
        { writeToString( arrOf< ebs_DoubleArr >( { 0.25 } ), esm_IO_ASCII ), "ebs_DoubleArr size = 1 ( 0.25 )" },
        { writeToString( arrOf< ebs_IntArr >( { 3, -4 } ), esm_IO_ASCII ), "ebs_IntArr size = 2 ( 3, -4 )" },
        { writeToString( arrOf< ebs_ShortArr >( { -1 } ), esm_IO_ASCII ), "ebs_ShortArr size = 1 ( -1 )" },
        { writeToString( arrOf< ebs_Int64Arr >( { 4294967301LL } ), esm_IO_ASCII ), "ebs_Int64Arr size = 1 ( 4294967301 )" },
        { writeToString( arrOf< ebs_ByteArr >( { 200, 7 } ), esm_IO_ASCII ), "ebs_ByteArr size = 2 ( 200, 7 )" },
        { writeToString( arrOf< ebs_BoolArr >( { true, false } ), esm_IO_ASCII ), "ebs_BoolArr size = 2 ( true, false )" },
        { writeToString( arrOf< ebs_ComplexArr >( { ebs_Complex( 1, -2 ) } ), esm_IO_ASCII ),
          "ebs_ComplexArr size = 1 ( ( 1 + i-2 ) )" },
        { writeToString( absPhaseL, esm_IO_ASCII ), "ebs_AbsPhaseArr size = 1 ( 2 exp( 0PI i )  )" },
        { writeToString( nested(), esm_IO_ASCII ),
          "ebs_FloatArrArr size = 2 (\nebs_FloatArr size = 1 ( 1 ), \nebs_FloatArr size = 0 (  ) )" },
        { writeToString( deepL, esm_IO_ASCII ),
          "ebs_FloatArrArrArr size = 1 ( ebs_FloatArrArr size = 1 (\nebs_FloatArr size = 1 ( 2 ) ) )" },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( caseL.text, caseL.expected );
}

TEST_F( TypedArrTest, BinaryFormsAreExact )
{
    ebs_AbsPhaseArr absPhaseL;
    absPhaseL.size( 1 );
    absPhaseL[ 0 ] = ebs_AbsPhase( 1, ebs_Phase( 0x4000 ) );

    // After the header with the class id come a four-byte count and the raw elements, both with
    // the low byte first: 1.5f is 0x3fc00000 and appears as 0, 0, 0xc0, 0x3f. 4294967301 is 2^32 +
    // 5, hence a 5 in the low half and a 1 in the high half. A bool takes one byte. In a nested
    // array each inner array brings its own header and count, even when it is empty.
    const struct
    {
        std::string data;
        std::string expected;
    } casesL[] = {
        { writeToString( arrOf< ebs_FloatArr >( { 1.5f, -2 } ), esm_IO_BINARY ),
          header( 7 ) + bytes( { 2, 0, 0, 0, 0, 0, 0xc0, 0x3f, 0, 0, 0, 0xc0 } ) },
        { writeToString( ebs_FloatArr(), esm_IO_BINARY ), header( 7 ) + bytes( { 0, 0, 0, 0 } ) },
        { writeToString( arrOf< ebs_DoubleArr >( { 1.0 } ), esm_IO_BINARY ),
          header( 6 ) + bytes( { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f } ) },
        { writeToString( arrOf< ebs_IntArr >( { -2 } ), esm_IO_BINARY ),
          header( 10 ) + bytes( { 1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff } ) },
        { writeToString( arrOf< ebs_ShortArr >( { -2 } ), esm_IO_BINARY ), header( 13 ) + bytes( { 1, 0, 0, 0, 0xfe, 0xff } ) },
        { writeToString( arrOf< ebs_Int64Arr >( { 4294967301LL } ), esm_IO_BINARY ),
          header( 35 ) + bytes( { 1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0 } ) },
        { writeToString( arrOf< ebs_ByteArr >( { 200 } ), esm_IO_BINARY ), header( 3 ) + bytes( { 1, 0, 0, 0, 200 } ) },
        { writeToString( arrOf< ebs_BoolArr >( { true, false } ), esm_IO_BINARY ), header( 2 ) + bytes( { 2, 0, 0, 0, 1, 0 } ) },
        { writeToString( arrOf< ebs_ComplexArr >( { ebs_Complex( 1, 2 ) } ), esm_IO_BINARY ),
          header( 5 ) + bytes( { 1, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40 } ) },
        { writeToString( absPhaseL, esm_IO_BINARY ), header( 1 ) + bytes( { 1, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0x40 } ) },
        { writeToString( nested(), esm_IO_BINARY ),
          header( 8 ) + bytes( { 2, 0, 0, 0 } ) + header( 7 ) + bytes( { 1, 0, 0, 0, 0, 0, 0x80, 0x3f } ) + header( 7 ) +
              bytes( { 0, 0, 0, 0 } ) },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( caseL.data, caseL.expected );
}

// Writes, reads back and writes again, then compares the two outputs. Comparing the arrays with ==
// would be weaker, as it tolerates small differences in floats.
template< class A >
void expectRoundTrip( const A& arrA )
{
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        // This first output serves both as the input of the read and as the expected second
        // output.
        const std::string firstL = writeToString( arrA, ioTypeL );
        A backL;
        backL.size( 3 ); // reading replaces whatever was there
        readInto( backL, firstL, ioTypeL );
        EXPECT_EQ( backL.size(), arrA.size() ) << arrA.classId().name();
        EXPECT_EQ( writeToString( backL, ioTypeL ), firstL );
    }
}

TEST_F( TypedArrTest, EveryMemberReadsBackWhatItWrote )
{
    expectRoundTrip( ebs_FloatArr() );
    // 3e-7f is small enough for its text to need an exponent or many digits, which the reader has
    // to understand.
    expectRoundTrip( arrOf< ebs_FloatArr >( { 1.5f, -2, 3e-7f } ) );
    expectRoundTrip( arrOf< ebs_DoubleArr >( { 0.125, -8 } ) );
    // INT32_MIN is the delicate value: its magnitude 2147483648 does not fit an int32, so a reader
    // that parses the digits first and negates later would overflow. INT64_MIN below tests the
    // same for 64 bits.
    expectRoundTrip( arrOf< ebs_IntArr >( { INT32_MIN, 0, INT32_MAX } ) );
    expectRoundTrip( arrOf< ebs_ShortArr >( { -32768, 32767 } ) );
    expectRoundTrip( arrOf< ebs_Int64Arr >( { INT64_MIN, INT64_MAX } ) );
    expectRoundTrip( arrOf< ebs_ByteArr >( { 0, 200, 255 } ) );
    expectRoundTrip( arrOf< ebs_BoolArr >( { true, false, true } ) );
    expectRoundTrip( arrOf< ebs_ComplexArr >( { ebs_Complex( 1, 2 ), ebs_Complex( -0.5f, 0 ) } ) );
    ebs_AbsPhaseArr absPhaseL;
    absPhaseL.size( 2 );
    absPhaseL[ 0 ] = ebs_AbsPhase( 1.5f, ebs_Phase( 0x4000 ) );
    // -32768 is the lowest 16-bit value and has no positive counterpart.
    absPhaseL[ 1 ] = ebs_AbsPhase( 3, ebs_Phase( -32768 ) );
    expectRoundTrip( absPhaseL );
    expectRoundTrip( nested() );
    ebs_FloatArrArrArr deepL;
    // Only the second element is filled; the first stays an empty ebs_FloatArrArr and must come
    // back empty.
    deepL.size( 2 );
    deepL[ 1 ] = nested();
    expectRoundTrip( deepL );
}

TEST_F( TypedArrTest, ListsWithoutCount )
{
    // Without a count, commas are optional and one may trail. With a count, commas are required
    // between elements, as the table of bad inputs further down shows.
    for( const char* textL : { "ebs_FloatArr ( 1.5 2.5 )", "ebs_FloatArr ( 1.5, 2.5 )", "ebs_FloatArr ( 1.5, 2.5, )",
                               "ebs_FloatArr (1.5,2.5)", "ebs_FloatArr size = 2 ( 1.5, 2.5 )" } )
    {
        ebs_FloatArr arrL;
        readInto( arrL, textL, esm_IO_ASCII );
        EXPECT_EQ( elements( arrL ), ( std::vector< float >{ 1.5f, 2.5f } ) ) << textL;
    }
    // Starts with one element, so a reader that merely found nothing to store would leave it
    // behind.
    ebs_FloatArr emptyL = arrOf< ebs_FloatArr >( { 1 } );
    readInto( emptyL, "ebs_FloatArr ( )", esm_IO_ASCII );
    EXPECT_EQ( emptyL.size(), 0 );

    ebs_IntArr intL;
    readInto( intL, "ebs_IntArr ( 4 -5, 6 )", esm_IO_ASCII );
    EXPECT_EQ( elements( intL ), ( std::vector< int32 >{ 4, -5, 6 } ) );
    ebs_BoolArr boolL;
    // Truth values may be words in either case or digits, and the comma may be missing here too.
    readInto( boolL, "ebs_BoolArr ( true, FALSE 1 )", esm_IO_ASCII );
    EXPECT_EQ( elements( boolL ), ( std::vector< bool >{ true, false, true } ) );
}

TEST_F( TypedArrTest, SizeIsRequiredWhereTheClassSaysSo )
{
    // These classes accept no list without a count. The rows hold raw pointers because the arrays
    // are of different classes; the loop deletes each one after its check.
    const struct
    {
        const char* name;
        ebs_Object* arr;
    } casesL[] = {
        { "ebs_DoubleArr", new ebs_DoubleArr },  { "ebs_ByteArr", new ebs_ByteArr },
        { "ebs_ShortArr", new ebs_ShortArr },    { "ebs_Int64Arr", new ebs_Int64Arr },
        { "ebs_ComplexArr", new ebs_ComplexArr }, { "ebs_FloatArrArr", new ebs_FloatArrArr },
    };
    for( const auto& caseL : casesL )
    {
        const std::string textL = std::string( caseL.name ) + " ( 1.5 2.5 )";
        // Reading stops at the parenthesis, before any element is parsed, so 1.5 does no harm for
        // the integer classes. EXPECT_EQ does not leave the loop on a mismatch, so the delete is
        // still reached.
        EXPECT_EQ( errorText( [ & ] { readInto( *caseL.arr, textL, esm_IO_ASCII ); } ),
                   "ert_Error esm_InStream parse error in line 1:\nreading  '( 1.5 2.5 )'\nexpected 'size ='\n" )
            << caseL.name;
        delete caseL.arr;
    }
}

TEST_F( TypedArrTest, ByteTextKeepsTheLowByte )
{
    ebs_ByteArr arrL;
    // Only the low eight bits are stored: 300 is 256 + 44 and gives 44, and -1 gives 255.
    readInto( arrL, "ebs_ByteArr size = 3 ( 200, 300, -1 )", esm_IO_ASCII );
    EXPECT_EQ( elements( arrL ), ( std::vector< uint8 >{ 200, 44, 255 } ) );
}

TEST_F( TypedArrTest, BinaryBoolBytesBecomeFlags )
{
    ebs_BoolArr arrL;
    // Each byte other than 0 becomes true, so 2 and 0xff are written back as 1. Copying the bytes
    // straight into bool objects would not do, since C++ does not define a bool with such a
    // content.
    readInto( arrL, header( 2 ) + bytes( { 3, 0, 0, 0, 2, 0, 0xff } ), esm_IO_BINARY );
    EXPECT_EQ( elements( arrL ), ( std::vector< bool >{ true, false, true } ) );
    EXPECT_EQ( writeToString( arrL, esm_IO_BINARY ), header( 2 ) + bytes( { 3, 0, 0, 0, 1, 0, 1 } ) );
}

// ---------------------------------------------------------------- outside input

TEST_F( TypedArrTest, BadCountsAndTruncatedBodiesAreParseErrors )
{
    // Errors in text name the line; those in binary data have no line to name, hence two prefixes.
    const std::string prefixL = "ert_Error esm_InStream parse error in line 1:\n";
    const std::string binPrefixL = "ert_Error esm_InStream parse error:\n";
    // kept is what the array holds after the error. A bad count leaves it empty, while a fault
    // among the elements keeps those already read. In "size = 1000 ( 1 )" six characters follow
    // the count, too few for 1000 elements of at least one character each. In the last row three
    // floats need 12 bytes but 6 are left. The missing element is reported as element 1 because
    // indices start at 0.
    const struct
    {
        std::string data;
        esm_IOType ioType;
        std::string message;
        std::vector< float > kept;
    } casesL[] = {
        { "ebs_FloatArr size = -1 (  )", esm_IO_ASCII,
          prefixL + "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA ):\nnegative count -1\n", {} },
        { "ebs_FloatArr size = 1000 ( 1 )", esm_IO_ASCII,
          prefixL + "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA ):\ncount 1000 exceeds the 6 bytes left in the "
                    "stream\n",
          {} },
        { "ebs_FloatArr ( 1 2", esm_IO_ASCII, prefixL + "reading  ''\nexpected ')'\n", { 1, 2 } },
        { "ebs_FloatArr ( 1 x )", esm_IO_ASCII, prefixL + "reading  'x )'\nexpected ')'\n", { 1 } },
        { "ebs_FloatArr size = 3 ( 1, 2 )", esm_IO_ASCII, prefixL + "reading  ')'\nexpected ','\n", { 1, 2 } },
        { "ebs_FloatArr size = 2 ( 1, )", esm_IO_ASCII,
          prefixL + "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA ):\nelement 1 is missing or unreadable\n",
          { 1 } },
        { header( 7 ) + bytes( { 0xff, 0xff, 0xff, 0xff } ), esm_IO_BINARY,
          binPrefixL + "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA ):\nnegative count -1\n", {} },
        { header( 7 ) + bytes( { 0xff, 0xff, 0xff, 0x7f, 0, 0, 0x80, 0x3f } ), esm_IO_BINARY,
          binPrefixL + "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA ):\ncount 2147483647 exceeds the 4 bytes "
                       "left in the stream\n",
          {} },
        { header( 7 ) + bytes( { 3, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0 } ), esm_IO_BINARY,
          binPrefixL + "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA ):\ncount 3 exceeds the 6 bytes left in the "
                       "stream\n",
          {} },
    };
    for( const auto& caseL : casesL )
    {
        // Four nines are there beforehand, so a failed read that left old elements behind would be
        // seen.
        ebs_FloatArr arrL = arrOf< ebs_FloatArr >( { 9, 9, 9, 9 } );
        EXPECT_EQ( errorText( [ & ] { readInto( arrL, caseL.data, caseL.ioType ); } ), caseL.message );
        EXPECT_EQ( elements( arrL ), caseL.kept ) << caseL.message;
    }
}

TEST_F( TypedArrTest, StreamsOfUnknownLengthGrowWhileReading )
{
    const std::string binPrefixL = "ert_Error esm_InStream parse error:\n";
    // A count of 2^31 - 1 over two floats: no block of 8 GiB is ever asked for.
    ebs_FloatArr arrL;
    // The stream cannot say how much is left, so the count cannot be checked in advance. Storage
    // has to grow with the data that really arrives, and the error comes only when the data ends
    // after the floats 1 and 2.
    EXPECT_EQ( errorText( [ & ] {
                   readThroughRef( arrL, header( 7 ) + bytes( { 0xff, 0xff, 0xff, 0x7f, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40 } ),
                                   esm_IO_BINARY );
               } ),
               binPrefixL + "esm_InStream& ebs_FloatArr::readBody( esm_InStream& inA ):\nthe block of 2147483647 elements ends "
                            "after 2\n" );
    EXPECT_EQ( elements( arrL ), ( std::vector< float >{ 1, 2 } ) );

    // A partial last element is not kept.
    ebs_IntArr intL;
    // Five bytes follow the count: four make up the 7, and the fifth is only the beginning of the
    // second element.
    EXPECT_EQ( errorText( [ & ] { readThroughRef( intL, header( 10 ) + bytes( { 2, 0, 0, 0, 7, 0, 0, 0, 1 } ), esm_IO_BINARY ); } ),
               binPrefixL + "esm_InStream& ebs_IntArr::readBody( esm_InStream& inA ):\nthe block of 2 elements ends after 1\n" );
    EXPECT_EQ( elements( intL ), ( std::vector< int32 >{ 7 } ) );

    ebs_FloatArrArr nestedL;
    // The second element's header is cut: the error of the element's header.
    EXPECT_EQ( errorText( [ & ] {
                   // The data holds the first inner array completely, with its header and a count
                   // of 0, and then ends. The outer array therefore keeps one element, although
                   // its count announced 2147483647.
                   readThroughRef( nestedL, header( 8 ) + bytes( { 0xff, 0xff, 0xff, 0x7f } ) + header( 7 ) + bytes( { 0, 0, 0, 0 } ),
                                   esm_IO_BINARY );
               } ),
               "ert_Error esm_InStream parse error:\nesm_InStream& ebs_Object(ebs_FloatArr)::read( esm_InStream& inA ): Error "
               "reading class id from file. Original error message:\nert_Error esm_InStream parse error:\nvoid "
               "esm_InStream::read( uint32& uint32A ): could not read binary value\n\n" );
    EXPECT_EQ( nestedL.size(), 1 );

    ebs_DoubleArr textL;
    // After the 2 the count still demands more elements, so the reader wants a comma and finds the
    // closing parenthesis. What it had read by then stays.
    EXPECT_EQ( errorText( [ & ] { readThroughRef( textL, "ebs_DoubleArr size = 2147483647 ( 1, 2 )", esm_IO_ASCII ); } ),
               "ert_Error esm_InStream parse error in line 1:\nreading  ')'\nexpected ','\n" );
    EXPECT_EQ( elements( textL ), ( std::vector< double >{ 1, 2 } ) );

    // Large arrays that are all there come out whole and exact.
    ebs_IntArr bigL;
    bigL.size( 100000 );
    bigL.fillIndices( 1 );
    for( esm_IOType ioTypeL : { esm_IO_BINARY, esm_IO_ASCII } )
    {
        ebs_IntArr backL;
        readThroughRef( backL, writeToString( bigL, ioTypeL ), ioTypeL );
        EXPECT_TRUE( backL == bigL );
        // The storage grows step by step while reading, yet must end at exactly the announced
        // count. Pure doubling from 1 would pass 100000 and stop at 131072.
        EXPECT_EQ( backL.capacity(), 100000 );
    }
}

// ---------------------------------------------------------------- equality

TEST_F( TypedArrTest, TolerantFloatEquality )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    // The tolerance is relative to the size of the values: -5e6 and -5.0004e6 differ by 400, which
    // is only 0.00008 of the value and passes, whereas 0 and 1e-30 are different, as no share of
    // so small a value covers the gap. NaN does not even equal itself, and arrays of different
    // sizes are never equal.
    const struct
    {
        std::vector< float > a, b;
        bool equal;
    } casesL[] = {
        { { 1.0f }, { 1.00009f }, true },  { { 1.0f }, { 1.0002f }, false }, { { 0.0f }, { 1e-30f }, false },
        { { 0.0f }, { -0.0f }, true },     { { nanL }, { nanL }, false },     { { 1, 2 }, { 1 }, false },
        { { -5e6f }, { -5.0004e6f }, true }, { {}, {}, true },
    };
    for( const auto& caseL : casesL )
    {
        ebs_FloatArr aL, bL;
        // std::copy does not enlarge its target, so both arrays get their sizes first.
        aL.size( int32( caseL.a.size() ) );
        bL.size( int32( caseL.b.size() ) );
        std::copy( caseL.a.begin(), caseL.a.end(), aL.begin() );
        std::copy( caseL.b.begin(), caseL.b.end(), bL.begin() );
        EXPECT_EQ( aL == bL, caseL.equal ) << ( caseL.a.empty() ? 0.0f : caseL.a[ 0 ] );
        EXPECT_EQ( aL != bL, !caseL.equal );
        if( caseL.a.size() == 1 && caseL.b.size() == 1 )
        {
            // For single values the scalar function has to give the same answer as the array
            // comparison.
            EXPECT_EQ( ebs_floatEqual( caseL.a[ 0 ], caseL.b[ 0 ] ), caseL.equal );
        }
    }
    // The bound is the float 1e-4 widened: 1 + 1e-4 itself is just outside.
    EXPECT_FALSE( ebs_floatEqual( 1.0f, 1.0001f ) );

    EXPECT_TRUE( arrOf< ebs_DoubleArr >( { 1.0 } ) == arrOf< ebs_DoubleArr >( { 1.00009 } ) );
    EXPECT_FALSE( arrOf< ebs_DoubleArr >( { 1.0 } ) == arrOf< ebs_DoubleArr >( { 1.0002 } ) );
    // The double arrays use a relative bound as well, so zero matches no other value, however
    // small.
    EXPECT_FALSE( arrOf< ebs_DoubleArr >( { 0.0 } ) == arrOf< ebs_DoubleArr >( { 1e-300 } ) );
}

TEST_F( TypedArrTest, EqualityThroughTheObjectBase )
{
    const ebs_FloatArr float1L = arrOf< ebs_FloatArr >( { 1 } ), float2L = arrOf< ebs_FloatArr >( { 2, 3 } );
    const ebs_IntArr int1L = arrOf< ebs_IntArr >( { 1 } ), int2L = arrOf< ebs_IntArr >( { 2 } );
    const ebs_Int64Arr int64L = arrOf< ebs_Int64Arr >( { 1 } );
    // The members are references to the base class, so == is chosen as for any ebs_Object. Some
    // rows bind temporaries; because the table is initialised with braces, these live as long as
    // casesL does. A constructor taking references would not extend their lives.
    const struct
    {
        const ebs_Object& a;
        const ebs_Object& b;
        bool equal;
    } casesL[] = {
        { float1L, float2L, true }, // array-first classes compare class ids only
        { float1L, int1L, false },  { int1L, int2L, false }, { int1L, arrOf< ebs_IntArr >( { 1 } ), true },
        { int1L, int64L, false },   { int64L, arrOf< ebs_Int64Arr >( { 1 } ), true },
        { int64L, arrOf< ebs_Int64Arr >( { 2 } ), false },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( caseL.a == caseL.b, caseL.equal ) << caseL.a.classId().name() << " " << caseL.b.classId().name();
}

TEST_F( TypedArrTest, ExactIntegerEquality )
{
    EXPECT_TRUE( arrOf< ebs_ShortArr >( { 1, -2 } ) == arrOf< ebs_ShortArr >( { 1, -2 } ) );
    EXPECT_FALSE( arrOf< ebs_ShortArr >( { 1, -2 } ) == arrOf< ebs_ShortArr >( { 1, -3 } ) );
    // The two values differ by one part in 2^40, which the tolerance of the float arrays would
    // call equal; integer arrays must tell them apart.
    EXPECT_FALSE( arrOf< ebs_Int64Arr >( { 1LL << 40 } ) == arrOf< ebs_Int64Arr >( { ( 1LL << 40 ) + 1 } ) );
    EXPECT_FALSE( arrOf< ebs_IntArr >( { 1 } ) == arrOf< ebs_IntArr >( { 1, 1 } ) );
}

// ---------------------------------------------------------------- statistics

TEST_F( TypedArrTest, Statistics )
{
    // The sum is 9 and the mean 9 / 4 = 2.25. The maximum 4 occurs twice, and maxIndex() reports
    // the first place. countGreater( 2 ) leaves out the 2 itself, so only the two fours count.
    const ebs_FloatArr arrL = arrOf< ebs_FloatArr >( { 2, -1, 4, 4 } );
    EXPECT_EQ( arrL.min(), -1.0f );
    EXPECT_EQ( arrL.max(), 4.0f );
    EXPECT_EQ( arrL.maxIndex(), 2 );
    EXPECT_EQ( arrL.sum(), 9.0f );
    EXPECT_EQ( arrL.mean(), 2.25f );
    EXPECT_EQ( arrL.countGreater( 2 ), 2 );
    EXPECT_EQ( arrOf< ebs_FloatArr >( { 3, 5, 5 } ).maxIndex(), 1 );
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    // Comparisons with NaN are false, so it never replaces the 1 as the largest value so far.
    EXPECT_EQ( arrOf< ebs_FloatArr >( { 1, nanL, 0.5f } ).maxIndex(), 0 );
    // The sum runs in double: 2^24 + 1 + 1 would stay 2^24 in float.
    EXPECT_EQ( arrOf< ebs_FloatArr >( { 16777216.0f, 1, 1 } ).sum(), 16777218.0f );

    const ebs_DoubleArr doubleL = arrOf< ebs_DoubleArr >( { 0.5, -7, 3 } );
    EXPECT_EQ( doubleL.min(), -7.0 );
    EXPECT_EQ( doubleL.max(), 3.0 );
}

TEST_F( TypedArrTest, StatisticsOfAnEmptyArrayWarn )
{
    const ebs_FloatArr emptyL;
    const ebs_DoubleArr emptyDoubleL;
    // Has to exist before the calls below, so that their warnings end up in its list.
    WarningCapture captureL;
    EXPECT_EQ( emptyL.min(), 0.0f );
    EXPECT_EQ( emptyL.max(), 0.0f );
    EXPECT_EQ( emptyL.maxIndex(), 0 );
    EXPECT_EQ( emptyL.mean(), 0.0f );
    // The sum of nothing is a proper 0, so this call adds no warning: seven calls, six texts.
    EXPECT_EQ( emptyL.sum(), 0.0f );
    EXPECT_EQ( emptyDoubleL.min(), 0.0 );
    EXPECT_EQ( emptyDoubleL.max(), 0.0 );
    EXPECT_EQ( WarningCapture::texts(), ( std::vector< std::string >{
                                            "float ebs_FloatArr::min() const: array is empty",
                                            "float ebs_FloatArr::max() const: array is empty",
                                            "int32 ebs_FloatArr::maxIndex() const: array is empty",
                                            "float ebs_FloatArr::mean() const: array is empty",
                                            "double ebs_DoubleArr::min() const: array is empty",
                                            "double ebs_DoubleArr::max() const: array is empty",
                                        } ) );
}

// ---------------------------------------------------------------- conversions

TEST_F( TypedArrTest, IntArrConversions )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    ebs_AbsPhaseArr absPhaseL;
    absPhaseL.size( 1 );
    // Conversions to plain numbers take the amplitude and ignore the phase, so -7.9 becomes -7
    // below.
    absPhaseL[ 0 ] = ebs_AbsPhase( -7.9f, ebs_Phase( 5 ) );
    // Fractions are cut towards zero, so 2.7 and -2.7 give 2 and -2. Floating-point values beyond
    // the range are clamped and NaN becomes 0; a bare cast would be undefined behaviour for these.
    // ebs_Int64Arr behaves differently and keeps the low 32 bits, so 2^32 + 5 gives 5. A complex
    // number yields its magnitude: 3 and 4 give 5.
    const struct
    {
        const ebs_Object& src;
        std::vector< int32 > expected;
    } casesL[] = {
        { arrOf< ebs_FloatArr >( { 2.7f, -2.7f } ), { 2, -2 } },
        { arrOf< ebs_FloatArr >( { 3e9f, -3e9f, nanL, std::numeric_limits< float >::infinity() } ),
          { INT32_MAX, INT32_MIN, 0, INT32_MAX } },
        { arrOf< ebs_DoubleArr >( { -0.5, 2147483647.9, -2147483648.9, 1e300 } ), { 0, INT32_MAX, INT32_MIN, INT32_MAX } },
        { arrOf< ebs_Int64Arr >( { ( 1LL << 32 ) + 5, -1 } ), { 5, -1 } },
        { arrOf< ebs_ByteArr >( { 200 } ), { 200 } },
        { arrOf< ebs_ComplexArr >( { ebs_Complex( 3, 4 ) } ), { 5 } },
        { absPhaseL, { -7 } },
        { arrOf< ebs_IntArr >( { 8, 9 } ), { 8, 9 } },
    };
    for( const auto& caseL : casesL )
    {
        // The argument is seen only as an ebs_Object, so the conversion is chosen by the class the
        // object has at run time.
        ebs_IntArr arrL( caseL.src );
        EXPECT_EQ( elements( arrL ), caseL.expected ) << caseL.src.classId().name();
    }
}

TEST_F( TypedArrTest, DoubleAndInt64Conversions )
{
    ebs_AbsPhaseArr absPhaseL;
    absPhaseL.size( 1 );
    absPhaseL[ 0 ] = ebs_AbsPhase( 0.25f, ebs_Phase( 5 ) );
    // The expected value double( 0.1f ) is not 0.1 but about 0.10000000149: widening keeps the
    // rounding error that the float already had.
    const struct
    {
        const ebs_Object& src;
        std::vector< double > expected;
    } casesL[] = {
        { arrOf< ebs_FloatArr >( { 0.1f } ), { double( 0.1f ) } },
        { arrOf< ebs_ByteArr >( { 255 } ), { 255 } },
        { arrOf< ebs_IntArr >( { -3 } ), { -3 } },
        // The magnitude is rounded to float before it is widened.
        { arrOf< ebs_ComplexArr >( { ebs_Complex( 1, 1 ) } ), { double( float( std::sqrt( 2.0 ) ) ) } },
        { absPhaseL, { 0.25 } },
    };
    for( const auto& caseL : casesL )
    {
        ebs_DoubleArr arrL( caseL.src );
        EXPECT_EQ( elements( arrL ), caseL.expected ) << caseL.src.classId().name();
    }

    // The -1 shows that the sign is extended into the upper 32 bits.
    ebs_Int64Arr int64L( arrOf< ebs_IntArr >( { -1, 7 } ) );
    EXPECT_EQ( elements( int64L ), ( std::vector< int64 >{ -1, 7 } ) );

    ebs_FloatArr floatL;
    floatL.import( arrOf< ebs_DoubleArr >( { 0.1 } ) );
    EXPECT_EQ( elements( floatL ), ( std::vector< float >{ 0.1f } ) );
    // The same target is imported into three times, with one, two and one elements, so each import
    // must also replace the former size.
    floatL.import( arrOf< ebs_ComplexArr >( { ebs_Complex( 3, -4 ), ebs_Complex( 0, 0 ) } ) );
    EXPECT_EQ( elements( floatL ), ( std::vector< float >{ 5, 0 } ) );
    floatL.import( absPhaseL );
    EXPECT_EQ( elements( floatL ), ( std::vector< float >{ 0.25f } ) );
}

TEST_F( TypedArrTest, WrongClassesAreRefused )
{
    const ebs_ShortArr shortL = arrOf< ebs_ShortArr >( { 1 } );
    const ebs_IntArr intL = arrOf< ebs_IntArr >( { 1 } );
    const ebs_FloatArr floatL = arrOf< ebs_FloatArr >( { 1 } );
    // Filled beforehand, so that the checks after the loop can tell whether a refused assignment
    // touched the target.
    ebs_IntArr intDstL = arrOf< ebs_IntArr >( { 4, 5 } );
    ebs_FloatArr floatDstL = arrOf< ebs_FloatArr >( { 4 } );
    ebs_DoubleArr doubleDstL;
    ebs_Int64Arr int64DstL;
    ebs_ByteArr byteDstL;
    // dst refers to the base class, so the assignment in the loop goes through the operator= for
    // any ebs_Object, where the source class is tested at run time. The refusals depend on the
    // pair: ebs_IntArr takes an ebs_FloatArr, as shown above, but not the other way round.
    const struct
    {
        ebs_Object& dst;
        const ebs_Object& src;
        const char* message;
    } casesL[] = {
        { intDstL, shortL,
          "ert_Error ebs_Object& ebs_IntArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_ShortArr&' into "
          "'ebs_IntArr&'" },
        { floatDstL, intL,
          "ert_Error ebs_Object& ebs_FloatArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntArr&' "
          "into 'ebs_FloatArr&'" },
        { doubleDstL, shortL,
          "ert_Error ebs_Object& ebs_DoubleArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_ShortArr&' "
          "into 'ebs_DoubleArr&'" },
        { int64DstL, floatL,
          "ert_Error ebs_Object& ebs_Int64Arr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_FloatArr&' "
          "into 'ebs_Int64Arr&'" },
        { byteDstL, intL,
          "ert_Error ebs_Object& ebs_ByteArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntArr&' "
          "into 'ebs_ByteArr&'" },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( errorText( [ & ] { caseL.dst = caseL.src; } ), caseL.message );
    // The old elements are still there, so the class is rejected before the target is resized or
    // cleared.
    EXPECT_EQ( elements( intDstL ), ( std::vector< int32 >{ 4, 5 } ) );
    EXPECT_EQ( elements( floatDstL ), ( std::vector< float >{ 4 } ) );
}

// ---------------------------------------------------------------- storage

TEST_F( TypedArrTest, AppendDoublesTheCapacity )
{
    ebs_FloatArr arrL;
    // Records the capacity after each append: it doubles when full, and the fourth element fits
    // into the block of 4 without a new one.
    std::vector< int32 > capacitiesL;
    for( int32 iL = 0; iL < 5; ++iL )
    {
        arrL.append( float( iL ) );
        capacitiesL.push_back( arrL.capacity() );
    }
    EXPECT_EQ( capacitiesL, ( std::vector< int32 >{ 1, 2, 4, 4, 8 } ) );
    EXPECT_EQ( elements( arrL ), ( std::vector< float >{ 0, 1, 2, 3, 4 } ) );

    ebs_IntArr exactL;
    // With exactSize on, capacity follows size, so each append moves to a new block: less memory,
    // but more copying.
    exactL.exactSize( true );
    capacitiesL.clear();
    for( int32 iL = 0; iL < 3; ++iL )
    {
        exactL.append( iL );
        capacitiesL.push_back( exactL.capacity() );
    }
    EXPECT_EQ( capacitiesL, ( std::vector< int32 >{ 1, 2, 3 } ) );

    // An element of the array itself survives the reallocation.
    ebs_IntArr selfL = arrOf< ebs_IntArr >( { 42 } );
    // The array is full with one element, so this append has to reallocate while its argument
    // still refers to the old block. The value must be taken before that block goes.
    selfL.append( selfL[ 0 ] );
    EXPECT_EQ( elements( selfL ), ( std::vector< int32 >{ 42, 42 } ) );
}

TEST_F( TypedArrTest, CopiesFillCountAndFree )
{
    ebs_FloatArrArr srcL = nested();
    ebs_FloatArrArr copyL;
    copyL = srcL;
    copyL[ 0 ][ 0 ] = 5;
    EXPECT_EQ( srcL[ 0 ][ 0 ], 1.0f ); // element-wise, not shared
    EXPECT_TRUE( ebs_FloatArrArr( srcL ) == srcL );
    EXPECT_FALSE( copyL == srcL );
    // The cast selects the assignment from ebs_Object, the path on which the source class is
    // looked up, and this one has to notice the identical object as well.
    copyL = static_cast< const ebs_Object& >( copyL ); // self-assignment keeps everything
    EXPECT_EQ( copyL[ 0 ][ 0 ], 5.0f );

    ebs_BoolArr boolL;
    boolL.size( 5 );
    // Sets all five elements explicitly, so the counts below do not depend on what size() leaves
    // in them.
    boolL.fill( false );
    boolL[ 3 ] = true;
    EXPECT_EQ( boolL.count( true ), 1 );
    EXPECT_EQ( boolL.count( false ), 4 );
    EXPECT_EQ( ebs_BoolArr( boolL ).count( true ), 1 );

    ebs_ShortArr shortL;
    shortL.size( 2 );
    shortL.fill( -3 );
    EXPECT_EQ( elements( shortL ), ( std::vector< int16 >{ -3, -3 } ) );

    ebs_Object& objectL = shortL;
    // Called through the base class, free() gives back the block too, so the capacity falls to 0
    // along with the size.
    objectL.free();
    EXPECT_EQ( shortL.size(), 0 );
    EXPECT_EQ( shortL.capacity(), 0 );
}

TEST_F( TypedArrTest, ClassRows )
{
    // The ids are the numbers that the binary headers above carry, such as header( 7 ) for
    // ebs_FloatArr. Renumbering a class would make data already stored unreadable, so they are
    // fixed here one by one. The arrays are temporaries that are gone before the loop runs, so the
    // rows have to live outside them.
    const struct
    {
        const ebs_ClassId& row;
        uint32 id;
        const char* name;
    } casesL[] = {
        { ebs_AbsPhaseArr().classId(), 1, "ebs_AbsPhaseArr" },   { ebs_BoolArr().classId(), 2, "ebs_BoolArr" },
        { ebs_ByteArr().classId(), 3, "ebs_ByteArr" },           { ebs_ComplexArr().classId(), 5, "ebs_ComplexArr" },
        { ebs_DoubleArr().classId(), 6, "ebs_DoubleArr" },       { ebs_FloatArr().classId(), 7, "ebs_FloatArr" },
        { ebs_FloatArrArr().classId(), 8, "ebs_FloatArrArr" },   { ebs_FloatArrArrArr().classId(), 9, "ebs_FloatArrArrArr" },
        { ebs_IntArr().classId(), 10, "ebs_IntArr" },            { ebs_ShortArr().classId(), 13, "ebs_ShortArr" },
        { ebs_Int64Arr().classId(), 35, "ebs_Int64Arr" },
    };
    for( const auto& caseL : casesL )
    {
        EXPECT_EQ( caseL.row.id(), caseL.id );
        EXPECT_STREQ( caseL.row.name(), caseL.name );
    }
    // Compares addresses, not contents: the class and the registry must refer to one and the same
    // row.
    EXPECT_EQ( &ebs_FloatArr::staticClassId(), &ebs_classRow( ebs_ID_FLOAT_ARR ) );
}
