/*
 * Checks how ebs_String passes through streams: quoted and plain writing, and reading of quoted
 * strings, lines and words. Writers fill an esm_OutMemStream whose bytes contents() returns;
 * readers run on an In built over literal data, and rest() shows what they left behind. The quoted
 * form depends on the stream type: text puts quotes around the string, binary ends it with a NUL.
 * For refused strings errorText() supplies the message, and a stream size of 0 shows that the
 * check comes before any output.
 */
#include "Basic/String.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

// Builds a, b, NUL, c by appending, because a C string given to the constructor would end at the
// NUL.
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
    // A hash sign between the quotes is content, not a comment. The last text has bytes above 127:
    // as a signed char 0xff equals -1, which must not be taken for the end of the data.
    for( const char* textL : { "", "a b", "tab\there", "line\nfeed", "#not a comment", "\xe4\xff" } )
    {
        esm_OutMemStream outL( esm_IO_ASCII );
        ebs_String( textL ).writeQuoted( outL );
        EXPECT_EQ( contents( outL ), "\"" + std::string( textL ) + "\"" );
        In inL( contents( outL ) + " after", esm_IO_ASCII );
        // The old value must vanish, so reading replaces the string and does not append.
        ebs_String backL( "old" );
        backL.readQuoted( *inL );
        EXPECT_STREQ( backL.cStr(), textL );
        // The reader stops right behind the closing quote and leaves even the following blank.
        EXPECT_EQ( rest( *inL ), " after" );
    }
}

TEST( StringStreamTest, QuotedTextReading )
{
    ebs_String sL;
    // White space and comments before the opening quote are skipped.
    In commentL( " \t# remark \"no\"\n  \"name\"", esm_IO_ASCII );
    // The quotes around no belong to the comment, so the comment has to be skipped to its line end
    // before an opening quote is looked for.
    sL.readQuoted( *commentL );
    EXPECT_STREQ( sL.cStr(), "name" );

    // A stored string ends at the first quote after the opening one.
    In cutL( "\"ab\"cd\"", esm_IO_ASCII );
    sL.readQuoted( *cutL );
    EXPECT_STREQ( sL.cStr(), "ab" );
    EXPECT_EQ( rest( *cutL ), "cd\"" );

    // Without a closing quote the string runs to the end.
    In openL( "\"abc", esm_IO_ASCII );
    sL.readQuoted( *openL );
    EXPECT_STREQ( sL.cStr(), "abc" );

    // Unlike the closing quote, the opening one is mandatory: reading fails at the a.
    In noQuoteL( "abc\"", esm_IO_ASCII );
    const std::string errorL = errorText( [ & ] { sL.readQuoted( *noQuoteL ); } );
    EXPECT_NE( errorL.find( "expected '\"'" ), std::string::npos ) << errorL;
}

TEST( StringStreamTest, QuotedTextRefusesQuote )
{
    esm_OutMemStream outL( esm_IO_ASCII );
    // Written as it is, this text would come back as the four characters before its first inner
    // quote, so it is refused.
    EXPECT_EQ( errorText( [ & ] { ebs_String( "say \"hi\"" ).writeQuoted( outL ); } ),
               "ert_Error void ebs_String::writeQuoted( esm_OutStream& outA ) const:\nstring 'say \"hi\"' contains "
               "'\"' and cannot be written in quoted form" );
    EXPECT_EQ( outL.size(), 0 );
}

TEST( StringStreamTest, QuotedBinary )
{
    esm_OutMemStream emptyL( esm_IO_BINARY );
    ebs_String().writeQuoted( emptyL );
    EXPECT_EQ( contents( emptyL ), std::string( 1, '\0' ) );

    esm_OutMemStream outL( esm_IO_BINARY );
    ebs_String( "a\"b" ).writeQuoted( outL );
    // The explicit length 4 keeps the NUL in the expected value. The inner quote is allowed here
    // because only the NUL ends a binary string.
    EXPECT_EQ( contents( outL ), std::string( "a\"b\0", 4 ) );

    // Two strings lie back to back: the first read takes four bytes with its NUL, the second takes
    // the lone NUL as an empty string, and c remains.
    In inL( std::string( "a\"b\0\0c", 6 ), esm_IO_BINARY );
    ebs_String sL( "old" );
    sL.readQuoted( *inL );
    EXPECT_STREQ( sL.cStr(), "a\"b" );
    sL.readQuoted( *inL );
    EXPECT_STREQ( sL.cStr(), "" );
    EXPECT_EQ( rest( *inL ), "c" );

    // The end of the data before the NUL is an error, not a shorter string.
    In endL( "ab", esm_IO_BINARY );
    const std::string errorL = errorText( [ & ] { sL.readQuoted( *endL ); } );
    EXPECT_NE( errorL.find( "void ebs_String::readQuoted( esm_InStream& inA ):\nend of data inside a string" ), std::string::npos )
        << errorL;
}

TEST( StringStreamTest, QuotedBinaryRefusesNul )
{
    const ebs_String sL = withNul();
    // An ASSERT, because without the embedded NUL the refusal below would not be tested at all.
    ASSERT_EQ( sL.length(), 4 );
    esm_OutMemStream outL( esm_IO_BINARY );
    EXPECT_EQ( errorText( [ & ] { sL.writeQuoted( outL ); } ),
               "ert_Error void ebs_String::writeQuoted( esm_OutStream& outA ) const:\nstring 'ab' contains a NUL "
               "character and cannot be written in binary form" );
    EXPECT_EQ( outL.size(), 0 );
}

TEST( StringStreamTest, QuotedTextRefusesNul )
{
    // Text would come back cut at the NUL as well.
    const ebs_String sL = withNul();
    esm_OutMemStream outL( esm_IO_ASCII );
    EXPECT_EQ( errorText( [ & ] { sL.writeQuoted( outL ); } ),
               "ert_Error void ebs_String::writeQuoted( esm_OutStream& outA ) const:\nstring 'ab' contains a NUL "
               "character and cannot be written in text form" );
    EXPECT_EQ( outL.size(), 0 );
}

TEST( StringStreamTest, PlainHasNoQuotesNorTerminator )
{
    for( const esm_IOType typeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        esm_OutMemStream outL( typeL );
        ebs_String( "a\"b c" ).writePlain( outL );
        EXPECT_EQ( contents( outL ), "a\"b c" );
    }
}

TEST( StringStreamTest, ReadLine )
{
    // A carriage return is dropped wherever it stands, so mid and dle join. The last line needs no
    // newline, and reading at the end gives an empty string, just as the blank line does; the
    // result alone cannot tell the two apart.
    In inL( "line one\r\nmid\rdle\n\nlast", esm_IO_ASCII );
    ebs_String sL( "old" );
    sL.readLine( *inL );
    EXPECT_STREQ( sL.cStr(), "line one" );
    sL.readLine( *inL );
    EXPECT_STREQ( sL.cStr(), "middle" );
    sL.readLine( *inL );
    EXPECT_STREQ( sL.cStr(), "" );
    sL.readLine( *inL );
    EXPECT_STREQ( sL.cStr(), "last" );
    sL.readLine( *inL );
    EXPECT_STREQ( sL.cStr(), "" );
}

TEST( StringStreamTest, ReadWord )
{
    In inL( " \t\r\nword1 word2\tword3\r\n# not\n", esm_IO_ASCII );
    ebs_String sL( "old" );
    sL.readWord( *inL );
    EXPECT_STREQ( sL.cStr(), "word1" );
    EXPECT_EQ( inL->peek(), ' ' ); // the delimiter stays
    sL.readWord( *inL );
    EXPECT_STREQ( sL.cStr(), "word2" );
    sL.readWord( *inL );
    EXPECT_STREQ( sL.cStr(), "word3" );
    EXPECT_EQ( inL->peek(), '\r' );
    sL.readWord( *inL ); // comments are words here
    EXPECT_STREQ( sL.cStr(), "#" );
    sL.readWord( *inL );
    EXPECT_STREQ( sL.cStr(), "not" );
    // Only white space is left, which yields an empty word and no error.
    sL.readWord( *inL );
    EXPECT_STREQ( sL.cStr(), "" );
}
