#include "Basic/String.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/Error.h"
#include "Basic/MemStream.h"

namespace
{

std::string bytesOf( esm_OutMemStream& outA )
{
    return std::string( reinterpret_cast< const char* >( outA.data() ), size_t( outA.size() ) );
}

// The message of the ert_Error that fnA raises, or "" when it raises none.
template< class Fn >
std::string errorOf( Fn fnA )
{
    try
    {
        fnA();
    }
    catch( const ert_Error& errorL )
    {
        return errorL.message();
    }
    return "";
}

// An input stream over the bytes of a literal, NULs included.
class Input
{
public:
    Input( const std::string& bytesA, esm_IOType ioTypeA )
        : bytesE( bytesA ), inE( bytesE.data(), int64( bytesE.size() ), ioTypeA )
    {
    }
    esm_InStream& in() { return inE; }
    // The bytes not read yet.
    std::string rest()
    {
        std::string restL;
        for( int32 cL = inE.getOrEnd(); cL >= 0; cL = inE.getOrEnd() ) restL += char( cL );
        return restL;
    }

private:
    std::string bytesE;
    esm_InMemStream inE;
};

ebs_String withNul()
{
    ebs_String sL( "ab" );
    sL += '\0';
    sL += "c";
    return sL;
}

} // namespace

TEST( StringStreamTest, QuotedTextRoundTrip )
{
    for( const char* textL : { "", "a b", "tab\there", "line\nfeed", "#not a comment", "\xe4\xff" } )
    {
        esm_OutMemStream outL( esm_IO_ASCII );
        ebs_String( textL ).writeQuoted( outL );
        EXPECT_EQ( bytesOf( outL ), "\"" + std::string( textL ) + "\"" );
        Input inL( bytesOf( outL ) + " after", esm_IO_ASCII );
        ebs_String backL( "old" );
        backL.readQuoted( inL.in() );
        EXPECT_STREQ( backL.cStr(), textL );
        EXPECT_EQ( inL.rest(), " after" );
    }
}

TEST( StringStreamTest, QuotedTextReading )
{
    ebs_String sL;
    // White space and comments before the opening quote are skipped.
    Input commentL( " \t# remark \"no\"\n  \"name\"", esm_IO_ASCII );
    sL.readQuoted( commentL.in() );
    EXPECT_STREQ( sL.cStr(), "name" );

    // A stored string ends at the first quote after the opening one.
    Input cutL( "\"ab\"cd\"", esm_IO_ASCII );
    sL.readQuoted( cutL.in() );
    EXPECT_STREQ( sL.cStr(), "ab" );
    EXPECT_EQ( cutL.rest(), "cd\"" );

    // Without a closing quote the string runs to the end.
    Input openL( "\"abc", esm_IO_ASCII );
    sL.readQuoted( openL.in() );
    EXPECT_STREQ( sL.cStr(), "abc" );

    Input noQuoteL( "abc\"", esm_IO_ASCII );
    const std::string errorL = errorOf( [ & ] { sL.readQuoted( noQuoteL.in() ); } );
    EXPECT_NE( errorL.find( "expected '\"'" ), std::string::npos ) << errorL;
}

TEST( StringStreamTest, QuotedTextRefusesQuote )
{
    esm_OutMemStream outL( esm_IO_ASCII );
    EXPECT_EQ( errorOf( [ & ] { ebs_String( "say \"hi\"" ).writeQuoted( outL ); } ),
               "ert_Error void ebs_String::writeQuoted( esm_OutStream& outA ) const:\nstring 'say \"hi\"' contains "
               "'\"' and cannot be written in quoted form" );
    EXPECT_EQ( outL.size(), 0 );
}

TEST( StringStreamTest, QuotedBinary )
{
    esm_OutMemStream emptyL( esm_IO_BINARY );
    ebs_String().writeQuoted( emptyL );
    EXPECT_EQ( bytesOf( emptyL ), std::string( 1, '\0' ) );

    esm_OutMemStream outL( esm_IO_BINARY );
    ebs_String( "a\"b" ).writeQuoted( outL );
    EXPECT_EQ( bytesOf( outL ), std::string( "a\"b\0", 4 ) );

    Input inL( std::string( "a\"b\0\0c", 6 ), esm_IO_BINARY );
    ebs_String sL( "old" );
    sL.readQuoted( inL.in() );
    EXPECT_STREQ( sL.cStr(), "a\"b" );
    sL.readQuoted( inL.in() );
    EXPECT_STREQ( sL.cStr(), "" );
    EXPECT_EQ( inL.rest(), "c" );

    // The end of the data before the NUL is an error, not a shorter string.
    Input endL( "ab", esm_IO_BINARY );
    const std::string errorL = errorOf( [ & ] { sL.readQuoted( endL.in() ); } );
    EXPECT_NE( errorL.find( "void ebs_String::readQuoted( esm_InStream& inA ):\nend of data inside a string" ), std::string::npos )
        << errorL;
}

TEST( StringStreamTest, QuotedBinaryRefusesNul )
{
    const ebs_String sL = withNul();
    ASSERT_EQ( sL.length(), 4 );
    esm_OutMemStream outL( esm_IO_BINARY );
    EXPECT_EQ( errorOf( [ & ] { sL.writeQuoted( outL ); } ),
               "ert_Error void ebs_String::writeQuoted( esm_OutStream& outA ) const:\nstring 'ab' contains a NUL "
               "character and cannot be written in binary form" );
    EXPECT_EQ( outL.size(), 0 );
}

TEST( StringStreamTest, PlainHasNoQuotesNorTerminator )
{
    for( const esm_IOType typeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        esm_OutMemStream outL( typeL );
        ebs_String( "a\"b c" ).writePlain( outL );
        EXPECT_EQ( bytesOf( outL ), "a\"b c" );
    }
}

TEST( StringStreamTest, ReadLine )
{
    Input inL( "line one\r\nmid\rdle\n\nlast", esm_IO_ASCII );
    ebs_String sL( "old" );
    sL.readLine( inL.in() );
    EXPECT_STREQ( sL.cStr(), "line one" );
    sL.readLine( inL.in() );
    EXPECT_STREQ( sL.cStr(), "middle" );
    sL.readLine( inL.in() );
    EXPECT_STREQ( sL.cStr(), "" );
    sL.readLine( inL.in() );
    EXPECT_STREQ( sL.cStr(), "last" );
    sL.readLine( inL.in() );
    EXPECT_STREQ( sL.cStr(), "" );
}

TEST( StringStreamTest, ReadWord )
{
    Input inL( " \t\r\nword1 word2\tword3\r\n# not\n", esm_IO_ASCII );
    ebs_String sL( "old" );
    sL.readWord( inL.in() );
    EXPECT_STREQ( sL.cStr(), "word1" );
    EXPECT_EQ( inL.in().peek(), ' ' ); // the delimiter stays
    sL.readWord( inL.in() );
    EXPECT_STREQ( sL.cStr(), "word2" );
    sL.readWord( inL.in() );
    EXPECT_STREQ( sL.cStr(), "word3" );
    EXPECT_EQ( inL.in().peek(), '\r' );
    sL.readWord( inL.in() ); // comments are words here
    EXPECT_STREQ( sL.cStr(), "#" );
    sL.readWord( inL.in() );
    EXPECT_STREQ( sL.cStr(), "not" );
    sL.readWord( inL.in() );
    EXPECT_STREQ( sL.cStr(), "" );
}
