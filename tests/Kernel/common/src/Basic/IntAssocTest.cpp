/*
 * Exercises a two-way table of unique strings and unique integer keys: adding, looking up,
 * assigning, and the stored text and binary forms. The table shows its state as three parallel
 * arrays, namely the strings in sorted order, the keys in that same order, and the positions of
 * the keys by rising key, and the cases check that the three stay consistent. assocOf() fills a
 * table through add(), and pairs() reads it back in string order for comparison. Stream cases feed
 * literal data through the reader and inspect the table, also after a read that failed.
 */
#include "Basic/IntAssoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Basic/StreamRef.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestObjects.h"
#include "support/WarningCapture.h"

namespace
{

class IntAssocTest : public ::testing::Test
{
protected:
    void SetUp() override { testObjectsInit(); }
};

// A vector and not a map, because the order of the pairs matters: it is the order of adding for
// assocOf() and the string order in results of pairs().
typedef std::vector< std::pair< std::string, int32 > > Pairs;

// add() raises on a repeated string or key, so both must be unique within the list.
ebs_IntAssoc assocOf( const Pairs& pairsA )
{
    ebs_IntAssoc assocL;
    for( const auto& pL : pairsA ) assocL.add( pL.first.c_str(), pL.second );
    return assocL;
}

// The pairs in string order.
Pairs pairs( const ebs_IntAssoc& assocA )
{
    Pairs outL;
    for( int32 iL = 0; iL < assocA.size(); ++iL ) outL.emplace_back( assocA.stringAt( iL ).cStr(), assocA.keyAt( iL ) );
    return outL;
}

std::vector< int32 > ints( const ebs_IntArr& arrA )
{
    return std::vector< int32 >( arrA.begin(), arrA.end() );
}

// Common start of the messages that add() raises, including the error class. Some texts follow
// after a colon and a blank, others after a colon and a line break, so the cases append that part
// themselves.
const char* const addSignature = "ert_Error void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA )";

} // namespace

// ---------------------------------------------------------------- add

TEST_F( IntAssocTest, AddKeepsStringsSortedAndTheKeyOrder )
{
    const ebs_IntAssoc assocL = assocOf( { { "eye", 3 }, { "arm", 7 }, { "nose", 1 } } );
    EXPECT_EQ( pairs( assocL ), ( Pairs{ { "arm", 7 }, { "eye", 3 }, { "nose", 1 } } ) );
    EXPECT_EQ( ints( assocL.keys() ), ( std::vector< int32 >{ 7, 3, 1 } ) );
    // The entries are positions in keys(), listed by rising key. Key 1 is at position 2, key 3 at
    // 1 and key 7 at 0, hence { 2, 1, 0 }.
    EXPECT_EQ( ints( assocL.keyOrder() ), ( std::vector< int32 >{ 2, 1, 0 } ) );
    EXPECT_EQ( assocL.strings().size(), 3 );
}

TEST_F( IntAssocTest, AddRefusesWithTheExactTextsAndChangesNothing )
{
    // The third case repeats both a string and a key and expects the string to be reported, which
    // fixes the order of the checks. Line breaks and quotes are refused because the stored forms
    // use them as delimiters: the binary form ends a string with a line break, the text form
    // encloses it in quotes.
    const struct
    {
        ebs_String string;
        int32 key;
        std::string expected;
    } casesL[] = {
        { "arm", 9, std::string( addSignature ) + ": stringA already contained" },
        { "ear", 3, std::string( addSignature ) + ": keyA already contained" },
        { "arm", 3, std::string( addSignature ) + ": stringA already contained" },
        { "", 9, std::string( addSignature ) + ": string is empty" },
        { "left\neye", 9, std::string( addSignature ) + ":\nstring 'left\neye' contains a line break and cannot be stored" },
        { "eye\r", 9, std::string( addSignature ) + ":\nstring 'eye\r' contains a line break and cannot be stored" },
        { "say \"hi\"", 9, std::string( addSignature ) + ":\nstring 'say \"hi\"' contains '\"' and cannot be stored" },
    };
    // One table serves the whole list, so damage done by a refused add would also show in the
    // cases after it.
    ebs_IntAssoc assocL = assocOf( { { "eye", 3 }, { "arm", 7 }, { "nose", 1 } } );
    for( const auto& caseL : casesL )
    {
        EXPECT_EQ( errorText( [ & ] { assocL.add( caseL.string, caseL.key ); } ), caseL.expected );
        EXPECT_EQ( pairs( assocL ), ( Pairs{ { "arm", 7 }, { "eye", 3 }, { "nose", 1 } } ) );
        EXPECT_EQ( ints( assocL.keyOrder() ), ( std::vector< int32 >{ 2, 1, 0 } ) );
    }

    // A string with a NUL inside (copies would cut it there).
    ebs_String withNulL( "a" );
    // Appended one character at a time, since a C string literal would end at the NUL. The length
    // check below confirms that the NUL was really stored. The message shows only 'a' because the
    // text is cut there.
    withNulL += char( 0 );
    withNulL += 'b';
    ASSERT_EQ( withNulL.length(), 3 );
    EXPECT_EQ( errorText( [ & ] { assocL.add( withNulL, 9 ); } ),
               std::string( addSignature ) + ":\nstring 'a' contains a NUL character and cannot be stored" );
    EXPECT_EQ( assocL.size(), 3 );
}

TEST_F( IntAssocTest, AStringThatSortsLastIsNotComparedPastTheEnd )
{
    // One pair leaves a spare null slot behind it; a copy has no spare slot.
    ebs_IntAssoc oneL = assocOf( { { "b", 1 } } );
    // Confirms the precondition of this step: there is an unused slot behind the only string.
    ASSERT_GT( oneL.strings().capacity(), 1 );
    oneL.add( "c", 2 );
    ebs_IntAssoc copyL( oneL );
    // The copy is exactly full. "d" sorts behind both strings, so its insertion position equals
    // the size, and testing the string at that position for equality would read outside the array.
    ASSERT_EQ( copyL.strings().capacity(), 2 );
    copyL.add( "d", 3 );
    EXPECT_EQ( pairs( copyL ), ( Pairs{ { "b", 1 }, { "c", 2 }, { "d", 3 } } ) );
    // A key that sorts last is likewise new.
    copyL.add( "a", 100 );
    // In string order the keys are 100, 1, 2, 3, so the rising order is positions 1, 2, 3 and then
    // 0.
    EXPECT_EQ( ints( copyL.keyOrder() ), ( std::vector< int32 >{ 1, 2, 3, 0 } ) );
}

TEST_F( IntAssocTest, CapacityGrowsToTwiceTheCountPlusOne )
{
    ebs_IntAssoc assocL;
    std::vector< int32 > capacitiesL;
    for( int32 iL = 0; iL < 7; ++iL )
    {
        assocL.add( ebs_format( "s%i", iL ), iL );
        capacitiesL.push_back( assocL.keys().capacity() );
        EXPECT_EQ( assocL.strings().capacity(), assocL.keys().capacity() );
        EXPECT_EQ( assocL.keyOrder().capacity(), assocL.keys().capacity() );
    }
    // A full table grows to twice the count after the add. The first pair gives 2 * 1 = 2, the
    // third finds 2 slots full and gives 2 * 3 = 6, and the seventh gives 2 * 7 = 14. The three
    // arrays grow together.
    EXPECT_EQ( capacitiesL, ( std::vector< int32 >{ 2, 2, 6, 6, 6, 6, 14 } ) );
}

TEST_F( IntAssocTest, ManyPairsStayConsistentAndAreFound )
{
    // Keys and strings in a scrambled order, with bytes above 0x7f and
    // prefixes; compared with a plain map.
    std::map< std::string, int32 > byStringL;
    ebs_IntAssoc assocL;
    uint32 stateL = 12345;
    for( int32 iL = 0; iL < 300; ++iL )
    {
        // Unsigned arithmetic wraps by definition, so this generator yields the same sequence in
        // each run.
        stateL = stateL * 1103515245u + 12345u;
        // After the shift 24 bits remain, so the cast cannot become negative and the key lies in
        // -1000 to 999.
        const int32 keyL = int32( stateL >> 8 ) % 2000 - 1000;
        // Twelve bits remain, giving the texts "0" to "4095". Cutting every fifth text to one
        // digit creates prefixes of other strings and many duplicates, so refused adds are
        // exercised as well.
        std::string textL = std::to_string( stateL >> 20 );
        if( iL % 3 == 0 ) textL += "\xe9";
        if( iL % 5 == 0 ) textL = textL.substr( 0, 1 );
        // Works out independently whether add() should succeed: neither the string nor the key may
        // be present. The map is updated only for accepted pairs, so it stays a faithful model of
        // the table.
        const bool newL = byStringL.count( textL ) == 0 &&
                          std::none_of( byStringL.begin(), byStringL.end(), [ & ]( const auto& pA ) { return pA.second == keyL; } );
        const std::string messageL = errorText( [ & ] { assocL.add( textL.c_str(), keyL ); } );
        EXPECT_EQ( messageL == "(no error)", newL ) << messageL;
        if( newL ) byStringL[ textL ] = keyL;
    }
    ASSERT_EQ( assocL.size(), int32( byStringL.size() ) );
    int32 iL = 0;
    // Both containers order strings by unsigned bytes, so position iL of the table must match the
    // map's current entry, including strings that contain the byte 0xe9.
    for( const auto& pL : byStringL ) // std::string orders by unsigned bytes
    {
        EXPECT_EQ( std::string( assocL.stringAt( iL ).cStr() ), pL.first );
        EXPECT_EQ( assocL.keyAt( iL ), pL.second );
        ++iL;
        int32 keyL = 0;
        EXPECT_TRUE( assocL.findKey( pL.first.c_str(), &keyL ) );
        EXPECT_EQ( keyL, pL.second );
        // The returned pointer is null when the key is absent, hence the fatal check before it is
        // dereferenced.
        const ebs_String* stringL = assocL.findString( pL.second );
        ASSERT_NE( stringL, nullptr );
        EXPECT_EQ( std::string( stringL->cStr() ), pL.first );
    }
    // Walking the keys through the key order must give strictly rising values; equality would mean
    // that a duplicate key got in.
    for( int32 kL = 1; kL < assocL.size(); ++kL )
        EXPECT_LT( assocL.keys()[ assocL.keyOrder()[ kL - 1 ] ], assocL.keys()[ assocL.keyOrder()[ kL ] ] );
}

TEST_F( IntAssocTest, LookupsOfAbsentEntries )
{
    const ebs_IntAssoc emptyL;
    int32 keyL = 42;
    EXPECT_FALSE( emptyL.findKey( "a", &keyL ) );
    // A failed lookup leaves the caller's variable as it was.
    EXPECT_EQ( keyL, 42 );
    EXPECT_EQ( emptyL.findString( 0 ), nullptr );

    const ebs_IntAssoc assocL = assocOf( { { "eye", 3 }, { "arm", 7 } } );
    // "ey" is a prefix of "eye" and must not match it; "zzz" sorts behind every string, so its
    // search ends at the size. Keys 8 and -1 test the same beyond both ends of the key order.
    EXPECT_FALSE( assocL.findKey( "ey", &keyL ) );
    EXPECT_FALSE( assocL.findKey( "zzz", &keyL ) );
    EXPECT_EQ( assocL.findString( 8 ), nullptr );
    EXPECT_EQ( assocL.findString( -1 ), nullptr );
    // With two pairs, 2 is the first invalid position. Just the error class is checked here, not
    // the full text.
    EXPECT_NE( errorText( [ & ] { assocL.stringAt( 2 ); } ).find( "ert_RangeError" ), std::string::npos );
    EXPECT_NE( errorText( [ & ] { assocL.keyAt( -1 ); } ).find( "ert_RangeError" ), std::string::npos );
}

// ---------------------------------------------------------------- object behaviour

TEST_F( IntAssocTest, AssignmentEqualityAndFree )
{
    ebs_IntAssoc assocL = assocOf( { { "eye", 3 } } );
    // Assigning through the base class reaches the operator that checks the class at run time. A
    // mismatch is refused before the old content is touched.
    EXPECT_EQ( errorText( [ & ] { assocL = asObject( ebs_IntArr() ); } ),
               "ert_Error ebs_Object& ebs_IntAssoc::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_IntArr&' into 'ebs_IntAssoc&'" );
    EXPECT_EQ( pairs( assocL ), ( Pairs{ { "eye", 3 } } ) );

    const ebs_IntAssoc otherL = assocOf( { { "nose", 1 }, { "arm", 7 } } );
    assocL = asObject( otherL );
    EXPECT_EQ( pairs( assocL ), pairs( otherL ) );
    EXPECT_EQ( ints( assocL.keyOrder() ), ints( otherL.keyOrder() ) );
    // Each table has its own string storage, so releasing or changing one leaves the other intact.
    EXPECT_NE( assocL.strings()[ 0 ].ptr(), otherL.strings()[ 0 ].ptr() ); // copied by text
    // Self-assignment must not release the content before copying it.
    assocL = asObject( assocL );
    EXPECT_EQ( pairs( assocL ), pairs( otherL ) );

    // The base's equality: the class alone.
    EXPECT_TRUE( asObject( assocOf( { { "a", 1 } } ) ) == asObject( ebs_IntAssoc() ) );
    EXPECT_FALSE( asObject( ebs_IntAssoc() ) == asObject( ebs_IntArr() ) );

    assocL.free();
    EXPECT_EQ( assocL.size(), 0 );
    // free() gives up the storage as well as the pairs, and the table can still be filled again
    // afterwards.
    EXPECT_EQ( assocL.keys().capacity(), 0 );
    EXPECT_EQ( assocL.strings().capacity(), 0 );
    assocL.add( "again", 1 );
    EXPECT_EQ( pairs( assocL ), ( Pairs{ { "again", 1 } } ) );
}

// ---------------------------------------------------------------- stored forms

TEST_F( IntAssocTest, StoredFormsAreExact )
{
    // The pairs are written in table order, not in the order of adding, so "arm" comes first. The
    // text form quotes its strings and ends with a terminator. The binary form puts the count
    // first instead, then for each pair the string with a line break and the key as four
    // little-endian bytes, so -7 becomes f9 ff ff ff.
    const ebs_IntAssoc assocL = assocOf( { { "eye", 3 }, { "arm", -7 } } );
    EXPECT_EQ( writeToString( assocL, esm_IO_ASCII ), "ebs_IntAssoc \n-7 = \"arm\"\n3 = \"eye\"\nend_of_list\n" );
    EXPECT_EQ( writeToString( ebs_IntAssoc(), esm_IO_ASCII ), "ebs_IntAssoc \nend_of_list\n" );
    EXPECT_EQ( writeToString( assocL, esm_IO_BINARY ),
               header( 16 ) + bytes( { 2, 0, 0, 0 } ) + "arm\n" + bytes( { 0xf9, 0xff, 0xff, 0xff } ) + "eye\n" +
                   bytes( { 3, 0, 0, 0 } ) );
}

TEST_F( IntAssocTest, TextFormsRead )
{
    const struct
    {
        const char* text;
        // Listed in string order, as pairs() returns them, not in the order of the text.
        Pairs expected;
    } casesL[] = {
        { "ebs_IntAssoc\n3 = \"eye\"\n7 = \"arm\"\nend_of_list\n", { { "arm", 7 }, { "eye", 3 } } },
        // Unquoted strings are the rest of their lines, blanks inside kept.
        { "ebs_IntAssoc\n3 = left  eye\n7 =\tupper arm \r\n# note\n-2 = x #y\nend_of_list\n",
          { { "left  eye", 3 }, { "upper arm ", 7 }, { "x #y", -2 } } },
        { "ebs_IntAssoc numberOfAssocs = 2\n3 = left eye\n7 = arm\n", { { "arm", 7 }, { "left eye", 3 } } },
        { "ebs_IntAssoc numberOfAssocs = 0\n", {} },
        { "ebs_IntAssoc end_of_list", {} },
        // A quoted first string makes them all quoted, wherever they stand.
        { "ebs_IntAssoc 1 = \"a b\" 2 =\n\"c\" end_of_list", { { "a b", 1 }, { "c", 2 } } },
    };
    for( const auto& caseL : casesL )
    {
        // The old pair must be gone afterwards, also when the text holds an empty list: reading
        // replaces the content. In the unquoted case, blanks after the '=' are skipped and the
        // carriage return is dropped, but the blank behind "upper arm" is kept. A '#' starts a
        // comment on a line of its own, yet is ordinary text inside a string.
        ebs_IntAssoc assocL = assocOf( { { "stale", 99 } } );
        esm_InMemStream inL = textStream( caseL.text );
        inL >> assocL;
        EXPECT_EQ( pairs( assocL ), caseL.expected ) << caseL.text;
    }
}

TEST_F( IntAssocTest, AListCutOffAtTheEndIsTakenWithAWarning )
{
    // Has to exist before the read, so that the warning raised during it is collected.
    WarningCapture warningsL;
    ebs_IntAssoc assocL;
    esm_InMemStream inL = textStream( "ebs_IntAssoc\n3 = \"eye\"\n7 = \"arm\"\n" );
    inL >> assocL;
    EXPECT_EQ( pairs( assocL ), ( Pairs{ { "arm", 7 }, { "eye", 3 } } ) );
    // Fatal on mismatch, because the first text is accessed right below.
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_NE( WarningCapture::texts()[ 0 ].find(
                   "esm_InStream& ebs_IntAssoc::read( esm_InStream& inA ):\n'end_of_list' missing at the end of the stream" ),
               std::string::npos )
        << WarningCapture::texts()[ 0 ];
}

TEST_F( IntAssocTest, RoundTripsInTextAndBinary )
{
    // Strings that would be misread without quotes: blanks at either end, a leading '#', a tab,
    // bytes above 0x7f and the terminator word itself. The keys include both limits of int32.
    const ebs_IntAssoc assocL = assocOf( { { "  leading", INT32_MIN },
                                           { "trailing  ", INT32_MAX },
                                           { "# not a comment", 0 },
                                           { "tab\there", -1 },
                                           { "\xe4\xff", 12 },
                                           { "end_of_list", 5 } } );
    for( esm_IOType ioTypeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        ebs_IntAssoc backL;
        readInto( backL, writeToString( assocL, ioTypeL ), ioTypeL );
        EXPECT_EQ( pairs( backL ), pairs( assocL ) ) << ioTypeL;
        EXPECT_EQ( ints( backL.keyOrder() ), ints( assocL.keyOrder() ) ) << ioTypeL;
    }
}

TEST_F( IntAssocTest, BadInputIsAnError )
{
    const std::string binL = header( 16 );
    // Pairs are numbered from 0 in the messages, so "pair 1" is the second one. A count is
    // rejected when negative or when larger than the remaining data could hold, as with 1000 or
    // 0x7fffffff here. In the truncated binary case the last key has two of its four bytes.
    const struct
    {
        std::string data;
        esm_IOType ioType;
        const char* expected;
    } casesL[] = {
        { "ebs_IntAssoc numberOfAssocs = -1\n", esm_IO_ASCII, "negative count -1" },
        { "ebs_IntAssoc numberOfAssocs = 1000\n1 = a\n", esm_IO_ASCII, "count 1000 exceeds" },
        { "ebs_IntAssoc numberOfAssocs = 2\n1 = a\n", esm_IO_ASCII, "the key of pair 1 is missing" },
        { "ebs_IntAssoc\n1 = a\n2 = a\nend_of_list\n", esm_IO_ASCII, "stringA already contained" },
        { "ebs_IntAssoc\n1 = \"a\"\n1 = \"b\"\nend_of_list\n", esm_IO_ASCII, "keyA already contained" },
        { "ebs_IntAssoc\n1 = \nend_of_list\n", esm_IO_ASCII, "string is empty" },
        { "ebs_IntAssoc\n1 = \"a\"\n = \"b\"\nend_of_list\n", esm_IO_ASCII, "the key of pair 1 is missing" },
        { "ebs_IntAssoc\n1 : a\nend_of_list\n", esm_IO_ASCII, "expected '='" },
        { binL + bytes( { 0xff, 0xff, 0xff, 0xff } ), esm_IO_BINARY, "negative count -1" },
        { binL + bytes( { 0xff, 0xff, 0xff, 0x7f } ) + "a\n" + bytes( { 1, 0, 0, 0 } ), esm_IO_BINARY, "exceeds" },
        { binL + bytes( { 2, 0, 0, 0 } ) + "aaaa\n" + bytes( { 1, 0, 0, 0 } ) + "b\n" + bytes( { 2, 0 } ), esm_IO_BINARY,
          "could not read binary value" },
        { binL + bytes( { 2, 0, 0, 0 } ) + "a\n" + bytes( { 1, 0, 0, 0 } ) + "b\n" + bytes( { 1, 0, 0, 0 } ),
          esm_IO_BINARY, "keyA already contained" },
    };
    for( const auto& caseL : casesL )
    {
        ebs_IntAssoc assocL;
        const std::string messageL = errorText( [ & ] { readInto( assocL, caseL.data, caseL.ioType ); } );
        EXPECT_NE( messageL.find( caseL.expected ), std::string::npos ) << caseL.data << "\n" << messageL;
    }
}

TEST_F( IntAssocTest, ReadingGivesTheStateOfAddingOneByOne )
{
    // Each pair added renumbered the key order of all pairs before it.
    Pairs pairsL;
    // 37 and 101 share no factor with 300, so both sequences run through 300 different values and
    // no pair is refused. For example, iL = 3 gives "s111" with key 303 % 300 - 50 = -47. The keys
    // span -50 to 249.
    for( int32 iL = 0; iL < 300; ++iL ) pairsL.emplace_back( "s" + std::to_string( ( iL * 37 ) % 300 ), ( iL * 101 ) % 300 - 50 );
    std::shuffle( pairsL.begin(), pairsL.end(), std::mt19937( 5 ) );
    const ebs_IntAssoc expectedL = assocOf( pairsL );
    // Both inputs are assembled by hand in the shuffled order. Written from a table they would
    // come out sorted and would not test insertion at arbitrary positions.
    std::string textL = "ebs_IntAssoc\n";
    for( const auto& pL : pairsL ) textL += std::to_string( pL.second ) + " = \"" + pL.first + "\"\n";
    std::string binaryL = header( 16 ) + le( int32( pairsL.size() ) );
    for( const auto& pL : pairsL ) binaryL += pL.first + "\n" + le( pL.second );
    for( const auto& [ dataL, modeL ] : { std::pair( textL + "end_of_list\n", esm_IO_ASCII ), std::pair( binaryL, esm_IO_BINARY ) } )
    {
        ebs_IntAssoc assocL;
        readInto( assocL, dataL, modeL );
        EXPECT_EQ( pairs( assocL ), pairs( expectedL ) );
        EXPECT_EQ( ints( assocL.keyOrder() ), ints( expectedL.keyOrder() ) );
        // The capacities must match too, so reading has to end with the same storage that repeated
        // adding would leave.
        EXPECT_EQ( assocL.keys().capacity(), expectedL.keys().capacity() );
        EXPECT_EQ( assocL.strings().capacity(), expectedL.strings().capacity() );
        EXPECT_EQ( assocL.keyOrder().capacity(), expectedL.keyOrder().capacity() );
    }

    // A read that fails keeps the pairs before the one that failed.
    const struct
    {
        // In each text the third pair is the bad one: a repeated string, a repeated key or a
        // missing key. In the first text the pair behind it must not be taken either.
        const char* text;
        Pairs kept;
        const char* cause;
    } failuresL[] = {
        { "ebs_IntAssoc 5 = \"e\" 1 = \"a\" 3 = \"e\" 0 = \"z\" end_of_list", { { "a", 1 }, { "e", 5 } }, "stringA already contained" },
        { "ebs_IntAssoc 5 = \"e\" 1 = \"a\" 5 = \"f\" end_of_list", { { "a", 1 }, { "e", 5 } }, "keyA already contained" },
        { "ebs_IntAssoc 5 = \"e\" 1 = \"a\" = \"f\" end_of_list", { { "a", 1 }, { "e", 5 } }, "the key of pair 2 is missing" },
    };
    for( const auto& caseL : failuresL )
    {
        ebs_IntAssoc assocL;
        EXPECT_NE( errorText( [ & ] { readInto( assocL, caseL.text, esm_IO_ASCII ); } ).find( caseL.cause ), std::string::npos )
            << caseL.text;
        EXPECT_EQ( pairs( assocL ), caseL.kept ) << caseL.text;
        // The key order has to be valid even after an aborted read. The kept keys are 1 for "a"
        // and 5 for "e", so the order is 0, 1.
        EXPECT_EQ( ints( assocL.keyOrder() ), ( std::vector< int32 >{ 0, 1 } ) ) << caseL.text;
    }
}

TEST_F( IntAssocTest, HugeCountFromAStreamOfUnknownLengthEndsWithTheData )
{
    const std::string dataL = header( 16 ) + bytes( { 0xff, 0xff, 0xff, 0x7f } ) + "a\n" + bytes( { 1, 0, 0, 0 } );
    esm_InMemStream memL( dataL.data(), int64( dataL.size() ), esm_IO_BINARY );
    // Reading goes through a reference stream instead of the memory stream itself. The huge count
    // is then not rejected up front, as it is when the data is read directly, and the error comes
    // from the data running out.
    esm_InStreamRef refL;
    refL.setStream( &memL );
    refL.setIOType( esm_IO_BINARY );
    ebs_IntAssoc assocL;
    const std::string messageL = errorText( [ & ] { refL >> assocL; } );
    refL.setStream( nullptr );
    // The data ends after the first pair: the next string's key is missing.
    EXPECT_EQ( messageL,
               "ert_Error esm_InStream parse error:\nvoid esm_InStream::read( int32& int32A ): could not read binary value\n" );
    EXPECT_EQ( pairs( assocL ), ( Pairs{ { "a", 1 } } ) );
    // Storage grows with the pairs actually read. Reserving space for the announced 2147483647
    // pairs would break this limit.
    EXPECT_LE( assocL.keys().capacity(), 2 );
}
