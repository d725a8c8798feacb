/*
 * Checks the string array as a stored object and as a container: its exact text and binary forms,
 * the errors for damaged input, comparison and assignment through the object base class, and
 * growth by append. Most stream tests write or read through small helpers and then compare plain
 * std::string vectors. Where reading fails, the text of the error tells which check caught it.
 */
#include "Basic/TypedArr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Basic/StreamRef.h"
#include "support/Bytes.h"
#include "support/TestObjects.h"

namespace
{

class StringArrTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};

ebs_StringArr arrOf( const std::vector< const char* >& textsA )
{
    ebs_StringArr arrL;
    for( const char* textL : textsA ) arrL.append( textL );
    return arrL;
}

// Copies the elements into standard strings, which gtest can compare and print. Since it goes
// through cStr(), an element would be cut at a zero byte.
std::vector< std::string > texts( const ebs_StringArr& arrA )
{
    std::vector< std::string > outL;
    for( const ebs_String& sL : arrA ) outL.emplace_back( sL.cStr() );
    return outL;
}

} // namespace

// ---------------------------------------------------------------- stored forms

TEST_F( StringArrTest, StoredFormsAreExact )
{
    EXPECT_EQ( writeToString( arrOf( { "a", "b" } ), esm_IO_ASCII ), "ebs_StringArr 1.00\nsize = 2\n\"a\"\n\"b\"\n" );
    EXPECT_EQ( writeToString( ebs_StringArr(), esm_IO_ASCII ), "ebs_StringArr 1.00\nsize = 0\n" );
    // After the header come two four-byte numbers, low byte first: 100 for version 1.00 and the
    // count 2. The strings follow, each closed by a zero, so "a" takes two bytes and the empty
    // string one.
    EXPECT_EQ( writeToString( arrOf( { "a", "" } ), esm_IO_BINARY ),
               header( 36 ) + bytes( { 100, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0 } ) );
}

TEST_F( StringArrTest, TextFormsRead )
{
    const struct
    {
        const char* text;
        std::vector< std::string > expected;
    } casesL[] = {
        { "ebs_StringArr 1.00 { \"a\" \"b\" }", { "a", "b" } },
        { "ebs_StringArr 1.00\n{\n  \"a\" # first\n  \"b\"\n}\n", { "a", "b" } },
        { "ebs_StringArr 1.00 {}", {} },
        { "ebs_StringArr 1.00\nsize = 2\n\"a\"\n\"b\"\n", { "a", "b" } },
        { "ebs_StringArr 1.00 size = 3 \"x y\" \"\" \"#z\"", { "x y", "", "#z" } },
        { "ebs_StringArr 1.00 size = 0", {} },
        { "ebs_StringArr 0.50 size = 1 \"old\"", { "old" } },
    };
    for( const auto& caseL : casesL )
    {
        // The array starts with two old elements, so a read that appended to them instead of
        // replacing them would fail, most visibly in the cases that expect an empty result.
        ebs_StringArr arrL = arrOf( { "stale", "stale" } );
        esm_InMemStream inL = textStream( caseL.text );
        inL >> arrL;
        EXPECT_EQ( texts( arrL ), caseL.expected ) << caseL.text;
    }
}

TEST_F( StringArrTest, RoundTripsInTextAndBinary )
{
    // Picked to upset a text reader: outer blanks, comment and brace characters that mean
    // something outside quotes, a tab, and bytes above 127.
    const ebs_StringArr arrL = arrOf( { "", "  leading", "trailing  ", "# not a comment", "tab\there", "\xe4\xff", "{", "}" } );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        ebs_StringArr backL;
        readInto( backL, writeToString( arrL, ioTypeL ), ioTypeL );
        EXPECT_EQ( texts( backL ), texts( arrL ) ) << ioTypeL;
        EXPECT_TRUE( asObject( backL ) == asObject( arrL ) );
    }
}

TEST_F( StringArrTest, BadInputIsAParseErrorOrRefused )
{
    // A valid start up to and including the version, so that the binary cases fail in what
    // follows: a count of -1, a count of 2147483647 with one byte behind it, and a second string
    // whose closing zero is missing.
    const std::string binL = header( 36 ) + bytes( { 100, 0, 0, 0 } );
    const struct
    {
        std::string data;
        esm_IOType ioType;
        const char* expected;
    } casesL[] = {
        { "ebs_StringArr 1.00 size = -1", esm_IO_ASCII, "negative count -1" },
        { "ebs_StringArr 1.00 size = 5 \"a\"", esm_IO_ASCII, "count 5 exceeds" },
        { "ebs_StringArr 1.00 ( \"a\" )", esm_IO_ASCII, "expected 'size ='" },
        { "ebs_StringArr 1.00 size = 2 \"a\" b", esm_IO_ASCII, "expected '\"'" },
        { "ebs_StringArr 1.00 { \"a\"", esm_IO_ASCII, "expected '\"'" },
        { "ebs_StringArr 1.01 size = 0", esm_IO_ASCII, "version number '101' of stream data is newer" },
        { binL + bytes( { 0xff, 0xff, 0xff, 0xff } ), esm_IO_BINARY, "negative count -1" },
        { binL + bytes( { 0xff, 0xff, 0xff, 0x7f } ) + "a", esm_IO_BINARY, "exceeds" },
        { binL + bytes( { 2, 0, 0, 0, 'a', 0, 'b' } ), esm_IO_BINARY, "end of data inside a string" },
    };
    for( const auto& caseL : casesL )
    {
        ebs_StringArr arrL;
        const std::string messageL = errorText( [ & ] { readInto( arrL, caseL.data, caseL.ioType ); } );
        EXPECT_NE( messageL.find( caseL.expected ), std::string::npos ) << caseL.data << "\n" << messageL;
    }
}

TEST_F( StringArrTest, HugeCountFromAStreamOfUnknownLengthGrowsWhileRead )
{
    const std::string dataL = header( 36 ) + bytes( { 100, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 'a', 0 } );
    esm_InMemStream memL( dataL.data(), int64( dataL.size() ), esm_IO_BINARY );
    esm_InStreamRef refL;
    refL.setStream( &memL );
    refL.setIOType( esm_IO_BINARY );
    ebs_StringArr arrL;
    // Read directly from memory, this count is refused at once as exceeding the data. Through the
    // reference the length is unknown, so elements are read until the data runs out, and the one
    // complete string stays in the array.
    const std::string messageL = errorText( [ & ] { refL >> arrL; } );
    refL.setStream( nullptr );
    EXPECT_NE( messageL.find( "end of data inside a string" ), std::string::npos ) << messageL;
    EXPECT_EQ( texts( arrL ), std::vector< std::string >{ "a" } );
}

// ---------------------------------------------------------------- object behaviour

TEST_F( StringArrTest, EqualityThroughTheBaseComparesTheStrings )
{
    const ebs_StringArr abL = arrOf( { "a", "b" } );
    EXPECT_TRUE( asObject( abL ) == asObject( arrOf( { "a", "b" } ) ) );
    EXPECT_FALSE( asObject( abL ) == asObject( arrOf( { "a", "c" } ) ) );
    EXPECT_FALSE( asObject( abL ) == asObject( arrOf( { "a" } ) ) );
    // "a", "b" and "ab" have the same letters, so the comparison must respect where elements end.
    // Two empty arrays of different classes are unequal as well.
    EXPECT_FALSE( asObject( abL ) == asObject( arrOf( { "ab" } ) ) );
    EXPECT_FALSE( asObject( ebs_StringArr() ) == asObject( ebs_IntArr() ) );
}

TEST_F( StringArrTest, AssignmentFromObjects )
{
    ebs_StringArr arrL = arrOf( { "keep" } );
    EXPECT_EQ( errorText( [ & ] { arrL = asObject( ebs_IntArr() ); } ),
               "ert_Error ebs_Object& ebs_StringArr::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntArr&' into 'ebs_StringArr&'" );
    // The class is checked before anything is changed, so the refused assignment keeps the old
    // content.
    EXPECT_EQ( texts( arrL ), std::vector< std::string >{ "keep" } );

    arrL = asObject( arrOf( { "x", "y" } ) );
    EXPECT_EQ( texts( arrL ), ( std::vector< std::string >{ "x", "y" } ) );
    // Assigning the array to itself must not release the strings before they are copied.
    arrL = asObject( arrL );
    EXPECT_EQ( texts( arrL ), ( std::vector< std::string >{ "x", "y" } ) );

    // The copy owns its strings.
    ebs_StringArr copyL( arrL );
    arrL[ 0 ] = "changed";
    EXPECT_EQ( texts( copyL ), ( std::vector< std::string >{ "x", "y" } ) );
}

TEST_F( StringArrTest, AppendDoublesAndClearsTheExactSizeFlag )
{
    ebs_StringArr arrL;
    std::vector< int32 > capacitiesL;
    for( const char* textL : { "a", "b", "c", "d", "e" } )
    {
        arrL.append( textL );
        capacitiesL.push_back( arrL.capacity() );
    }
    // Capacity doubles only when the array is full: the third element takes it from 2 to 4, the
    // fourth fits, and the fifth takes it to 8.
    EXPECT_EQ( capacitiesL, ( std::vector< int32 >{ 1, 2, 4, 4, 8 } ) );

    ebs_StringArr exactL;
    exactL.exactSize( true );
    exactL.size( 3 );
    // Three elements fill the exact capacity, so the fourth doubles it to 6 and the flag no longer
    // holds.
    exactL.append( "z" );
    EXPECT_FALSE( exactL.exactSize() );
    EXPECT_EQ( exactL.capacity(), 6 );
    EXPECT_EQ( texts( exactL ), ( std::vector< std::string >{ "", "", "", "z" } ) );

    // Appending an element of the array itself.
    arrL.size( 4 );
    // The cut to 4 has dropped "e". The argument refers into the array's own storage, so append()
    // must still get "a" from it while it changes that storage.
    arrL.append( arrL[ 0 ] );
    EXPECT_EQ( texts( arrL ), ( std::vector< std::string >{ "a", "b", "c", "d", "a" } ) );

    arrL.free();
    EXPECT_EQ( arrL.size(), 0 );
    EXPECT_EQ( arrL.capacity(), 0 );
}
