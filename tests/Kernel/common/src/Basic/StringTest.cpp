/*
 * Exercises ebs_String by itself: building, comparing, appending, formatting, cutting, searching
 * and erasing. Three rules recur: a null C string counts as empty, an argument may point into the
 * string's own block, and a position or count outside the text is clamped or ignored instead of
 * raising an error. The last test holds a string through ebs_StringPtr, which shares it by
 * reference count.
 */
#include "Basic/String.h"

#include <gtest/gtest.h>

#include <string>

TEST( StringTest, ConstructionAndAssignment )
{
    ebs_String emptyL;
    EXPECT_EQ( emptyL.length(), 0 );
    EXPECT_STREQ( emptyL.cStr(), "" );
    ebs_String nullL( nullptr );
    EXPECT_STREQ( nullL.cStr(), "" );
    ebs_String sL( "abc" );
    // The cast names the const char* overload for the null pointer.
    sL = static_cast< const char* >( nullptr );
    EXPECT_EQ( sL.length(), 0 );
    EXPECT_STREQ( sL.cStr(), "" );

    ebs_String aL( "hello" );
    ebs_String bL( aL );
    // Changing the copy must not reach aL, so the two cannot share characters.
    bL = "x";
    EXPECT_TRUE( aL == "hello" );
    aL = aL;
    EXPECT_TRUE( aL == "hello" );
    // The source would be lost if the old block were freed or overwritten before it is read.
    aL.assign( aL.cStr() + 2 ); // a tail of its own block
    EXPECT_TRUE( aL == "llo" );

    ebs_String joinedL( ebs_String( "ab" ), ebs_String( "cd" ) );
    EXPECT_TRUE( joinedL == "abcd" );
}

TEST( StringTest, ComparisonIncludesTerminator )
{
    ebs_String sL( "ab" );
    EXPECT_TRUE( sL == "ab" );
    // Up to the second character the texts agree; the terminator against the c makes the
    // difference.
    EXPECT_FALSE( sL == "abc" );
    EXPECT_FALSE( sL == "a" );
    EXPECT_TRUE( ebs_strEqual( "x", "x" ) );
    EXPECT_FALSE( ebs_strEqual( "x", "xy" ) );
    EXPECT_TRUE( ebs_strEqual( nullptr, "" ) );
}

TEST( StringTest, AppendGrowsAndWorksOnItself )
{
    ebs_String sL;
    for( int iL = 0; iL < 100; ++iL ) sL += 'a';
    EXPECT_EQ( sL.length(), 100 );
    sL = "abc";
    // Source and target are one object, so the length to copy has to be fixed before the string
    // grows.
    sL += sL;
    EXPECT_TRUE( sL == "abcabc" );
    sL += sL.cStr() + 3; // a pointer into its own block
    EXPECT_TRUE( sL == "abcabcabc" );
    sL += static_cast< const char* >( nullptr );
    EXPECT_TRUE( sL == "abcabcabc" );
    ebs_String longL( std::string( 40, 'q' ).c_str() );
    longL += longL;
    EXPECT_EQ( std::string( longL.cStr() ), std::string( 80, 'q' ) );
}

TEST( StringTest, FormatIsNeverCut )
{
    // The lengths lie around 1024: 1023 characters need exactly 1024 bytes with the terminator,
    // and 1024 characters need one more.
    for( int lengthL : { 5, 1022, 1023, 1024, 1025, 3000 } )
    {
        const std::string textL( size_t( lengthL ), 'f' );
        ebs_String sL;
        sL.format( "%s", textL.c_str() );
        EXPECT_EQ( std::string( sL.cStr() ), textL ) << lengthL;
    }
    EXPECT_TRUE( ebs_format( "%i-%s", 5, "x" ) == "5-x" );
}

TEST( StringTest, FormatErrorGivesFallbackText )
{
    ebs_String sL;
    // %ls converts the wide character to the locale's multibyte form. The "C" locale a program
    // starts in normally has none for U+20AC, so formatting fails.
    sL.format( "%ls", L"\x20AC" );
    EXPECT_TRUE( sL == "(text could not be formatted)" );
}

TEST( StringTest, SubString )
{
    const ebs_String sL( "abc" );
    struct Case
    {
        int32 start, count;
        const char* expect;
    };
    // A negative start counts as 0 without shortening the count, so -5 with 2 gives ab. The rows
    // with 2147483647 would overflow int32 if start and count were simply added.
    const Case casesL[] = { { 2, 100, "c" }, { 4, 1, "" }, { 3, 1, "" }, { 0, 2, "ab" }, { 1, 0, "" },
                            { -5, 2, "ab" }, { 1, -3, "" }, { 0, 2147483647, "abc" }, { 2147483647, 2147483647, "" } };
    for( const Case& cL : casesL )
        EXPECT_STREQ( sL.subString( cL.start, cL.count ).cStr(), cL.expect ) << cL.start << " " << cL.count;
}

TEST( StringTest, Search )
{
    const ebs_String sL( "/a/./b" );
    int32 posL = -1;
    EXPECT_TRUE( sL.search( "/./", 0, &posL ) );
    EXPECT_EQ( posL, 2 );
    EXPECT_FALSE( sL.search( "/./", 3, &posL ) );
    // An empty pattern is found at the start position itself.
    EXPECT_TRUE( sL.search( "", 4, &posL ) );
    EXPECT_EQ( posL, 4 );
    EXPECT_FALSE( sL.search( "b", 6, &posL ) );
    EXPECT_FALSE( sL.search( "b", 2147483647, &posL ) );
    EXPECT_TRUE( sL.search( "/a", -3, &posL ) );
    EXPECT_EQ( posL, 0 );
    const ebs_String restartL( "aab" );
    // The first a matches but the next character is not b; the search has to resume at index 1,
    // where ab begins.
    EXPECT_TRUE( restartL.search( "ab", 0, &posL ) );
    EXPECT_EQ( posL, 1 );
}

TEST( StringTest, Erase )
{
    struct Case
    {
        int32 pos, count;
        const char* expect;
    };
    // A count past the end is cut, but a negative position or count erases nothing, unlike in
    // subString. With 2 and 2147483647 the plain sum would overflow.
    const Case casesL[] = { { 1, 2, "adef" }, { 3, 100, "abc" }, { 6, 1, "abcdef" }, { 7, 1, "abcdef" },
                            { -1, 2, "abcdef" }, { 2, -1, "abcdef" }, { 0, 6, "" }, { 2, 2147483647, "ab" } };
    for( const Case& cL : casesL )
    {
        ebs_String sL( "abcdef" );
        sL.erase( cL.pos, cL.count );
        EXPECT_STREQ( sL.cStr(), cL.expect ) << cL.pos << " " << cL.count;
        EXPECT_EQ( sL.length(), int32( std::string( cL.expect ).size() ) );
    }
}

TEST( StringTest, LowerCaseAndSeparators )
{
    ebs_String sL( "A\\B/C.PGM" );
    sL.toLower();
    EXPECT_TRUE( sL == "a\\b/c.pgm" );
    sL.normalisePathSeparators();
    EXPECT_TRUE( sL == "a/b/c.pgm" );
}

TEST( StringTest, ClearLeavesSingleTerminator )
{
    ebs_String sL( "something" );
    sL.clear();
    EXPECT_EQ( sL.length(), 0 );
    EXPECT_STREQ( sL.cStr(), "" );
    // The append has to overwrite the terminator left by clear(); behind it the x would be
    // invisible.
    sL += "x";
    EXPECT_TRUE( sL == "x" );
}

TEST( StringTest, StringsAreCounted )
{
    ebs_StringPtr ptrL;
    {
        ebs_String* sL = new ebs_String( "shared" );
        // Gives up the creator's count without deleting the string. The pointer then raises it
        // from 0 to 1, and the second pointer to 2.
        sL->decRefCount();
        ptrL.assign( sL );
    }
    ebs_StringPtr otherL( ptrL );
    EXPECT_EQ( ptrL->refCount(), 2 );
    EXPECT_TRUE( *otherL == "shared" );
}
