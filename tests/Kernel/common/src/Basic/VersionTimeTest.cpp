/*
 * Pins the stored forms and the error texts of versions, times and chroma byte pairs. A value is
 * written to an esm_OutMemStream, the buffer is compared with literal text or bytes, and for times
 * and chroma pairs the same buffer is then wrapped in an esm_InMemStream and read back. Refusals
 * are mostly checked against the complete message that errorText returns, so a changed signature
 * or wording in the library shows up here. Text forms of times depend on the process-wide TZ
 * variable, which the time fixture therefore saves and restores around each of its tests.
 */
#include "Basic/Time.h"
#include "Basic/UVByte.h"
#include "Basic/Version.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

// Copies the buffer, so the result stays valid after the stream has gone. Comparing vectors also
// counts zero bytes, which a C string comparison would stop at.
std::vector< uint8 > bytesOf( esm_OutMemStream& outA )
{
    const uint8* dataL = outA.data();
    return std::vector< uint8 >( dataL, dataL + outA.size() );
}

// The temporary version lives until the end of the return statement, so version() may be called on
// the reference that read() returns.
int32 readVersion( const char* textA )
{
    esm_InMemStream inL = textStream( textA );
    return ebs_Version().read( inL ).version();
}

// Both prefixes end just before the part that changes from case to case; the tests append the
// quoted word or the name of the bad field.
const char* const versionParseS = "ert_Error ebs_Version& ebs_Version::read( esm_InStream& inA ): could not parse version number ";
const char* const timeParseS = "ert_Error ebs_Time& ebs_Time::time( const char* timeA ): could not parse ";

} // namespace

// ---------------------------------------------------------------- versions

TEST( VersionTest, TextAndWrittenForms )
{
    // The last two decimal digits form the minor part and are padded with a zero: 1234 gives 12
    // and 34, 7 gives 0 and 07.
    const struct
    {
        int32 version;
        const char* text;
    } casesL[] = { { 100, "1.00" }, { 7, "0.07" }, { 101, "1.01" }, { 0, "0.00" }, { 1234, "12.34" }, { 210, "2.10" } };
    for( const auto& caseL : casesL )
    {
        EXPECT_STREQ( ebs_Version( caseL.version ).text().cStr(), caseL.text );
        esm_OutMemStream outL( esm_IO_ASCII );
        ebs_Version( caseL.version ).write( outL );
        // The text form ends in one blank, which separates the version from whatever is written
        // after it.
        EXPECT_EQ( contents( outL ), std::string( caseL.text ) + " " );
    }
    esm_OutMemStream binL( esm_IO_BINARY );
    // Four different bytes make the order visible: the lowest byte, 4, has to come first.
    ebs_Version( 0x01020304 ).write( binL );
    EXPECT_EQ( bytesOf( binL ), ( std::vector< uint8 >{ 4, 3, 2, 1 } ) );
}

TEST( VersionTest, ReadsTextAsMajorTimesHundredPlusMinor )
{
    // Both parts are read as integers, not as a decimal fraction: "1.5" is 1 * 100 + 5 = 105, not
    // 150. Each part carries its own sign, so "-1.-5" is -100 - 5 = -105. Either part may be empty
    // as long as the point is there, and reading stops at the first character that does not belong
    // to the minor part. The last two cases reach the limits of int32 exactly: 21474836 * 100 + 47
    // = 2147483647.
    const struct
    {
        const char* text;
        int32 version;
    } casesL[] = {
        { "1.00 ", 100 }, { "1.5", 105 },  { "2.10", 210 },          { "0.07", 7 },
        { "3.", 300 },    { ".5", 5 },     { " \t\n1.01\n", 101 },   { "1.5x", 105 },
        { "1.2.3", 102 }, { "-1.-5", -105 }, { "21474836.47", INT32_MAX }, { "-21474836.-48", INT32_MIN },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( readVersion( caseL.text ), caseL.version ) << caseL.text;

    // Binary: the raw int32.
    const uint8 bytesL[] = { 0x69, 0, 0, 0 };
    // 0x69 in the lowest byte is 105, the number that "1.5" gives in text.
    esm_InMemStream binL( bytesL, 4, esm_IO_BINARY );
    EXPECT_EQ( ebs_Version().read( binL ).version(), 105 );
    // One byte short of an int32, which must throw instead of giving a partly filled value.
    esm_InMemStream shortL( bytesL, 3, esm_IO_BINARY );
    EXPECT_THROW( ebs_Version().read( shortL ), ert_Error );
}

TEST( VersionTest, RefusesWordsThatAreNoVersion )
{
    // "100" fails for want of a point, although "3." and ".5" are accepted above. The numeric
    // cases check the range of the sum, of the minor part and of the major part separately.
    const char* const wordsL[] = {
        "100",
        "",
        "21474836.48",             // 2147483648 does not fit
        "21474837.0",
        "1.2147483648",            // the minor part alone overflows
        "99999999999999999999.1",  // atoi would be undefined here
        "%s%n%s",                  // text from the data is never a format
    };
    // The message must quote the word unchanged; with "%s%n%s" this also shows that the word is
    // passed as an argument and not as the format.
    for( const char* wordL : wordsL )
        EXPECT_EQ( errorText( [ & ] { readVersion( wordL ); } ), versionParseS + std::string( "'" ) + wordL + "'" ) << wordL;
}

TEST( VersionTest, CheckNewerRefusesOnlyNewerData )
{
    // The object stands for the version the class supports and the argument for the version found
    // in the data. Equal (100) and older (99) data pass, and 101 is the first to be refused.
    const ebs_Version classVersionL( 100 );
    EXPECT_NO_THROW( classVersionL.checkNewer( ebs_Version( 100 ), ebs_classRow( ebs_ID_TIME ) ) );
    EXPECT_NO_THROW( classVersionL.checkNewer( ebs_Version( 99 ), ebs_classRow( ebs_ID_TIME ) ) );
    EXPECT_EQ( errorText( [ & ] { classVersionL.checkNewer( ebs_Version( 101 ), ebs_classRow( ebs_ID_TIME ) ); } ),
               "ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in "
               "class 'ebs_Time' of version '1.00':\nDetected data block with higher version number '1.01'.\nProbably "
               "an update of the KMX library is required." );
}

// ---------------------------------------------------------------- times

class TimeTest : public ::testing::Test
{
protected:
    // The value is copied because the pointer from getenv may become invalid once setenv has
    // changed the variable.
    void SetUp() override
    {
        const char* oldL = std::getenv( "TZ" );
        if( oldL != nullptr ) oldZoneE = oldL;
    }
    // Without this, tests that run later in the same process would see the zone of the last time
    // test. tzset is needed after either branch so that the C library takes up the restored value.
    void TearDown() override
    {
        if( oldZoneE )
            ::setenv( "TZ", oldZoneE->c_str(), 1 );
        else
            ::unsetenv( "TZ" );
        ::tzset();
    }
    // The third argument of setenv lets a test replace a zone it has set before, as the loop over
    // the text forms does.
    static void zone( const char* zoneA )
    {
        ::setenv( "TZ", zoneA, 1 );
        ::tzset();
    }
    // Berlin's rule, spelled out so that no time-zone database is needed.
    static constexpr const char* berlinS = "CET-1CEST,M3.5.0,M10.5.0/3";

    // Empty means that TZ was not set at all, which differs from a variable set to an empty
    // string; TearDown then removes it again.
    std::optional< std::string > oldZoneE;
};

TEST_F( TimeTest, TextFormInLocalTimeWithDaylightFlag )
{
    // The "+1h" is the daylight flag, not the offset from UTC. 1688212800 is noon UTC and shows as
    // 14:00 +1h in summer, while 1673784000.25, also at noon UTC, shows as 13:00 +0h in winter.
    // Milliseconds are cut and not rounded, so .9999 shows as .999 and never carries into the next
    // second.
    const struct
    {
        const char* zone;
        double seconds;
        const char* text;
    } casesL[] = {
        { "UTC0", 0.0, "Thu Jan  1 00:00:00.000 +0h 1970\n" },
        { "UTC0", 1000000000.123456, "Sun Sep  9 01:46:40.123 +0h 2001\n" },
        { "UTC0", 1000000000.9999, "Sun Sep  9 01:46:40.999 +0h 2001\n" },
        { "UTC0", 2147483647.5, "Tue Jan 19 03:14:07.500 +0h 2038\n" },
        { berlinS, 1688212800.0, "Sat Jul  1 14:00:00.000 +1h 2023\n" },
        { berlinS, 1673784000.25, "Sun Jan 15 13:00:00.250 +0h 2023\n" },
        // The same wall-clock time twice on the night the clocks go back.
        { berlinS, 1698539400.0, "Sun Oct 29 02:30:00.000 +1h 2023\n" },
        { berlinS, 1698543000.0, "Sun Oct 29 02:30:00.000 +0h 2023\n" },
    };
    for( const auto& caseL : casesL )
    {
        // The zone must be set before asString, write and read, as all three convert through local
        // time.
        zone( caseL.zone );
        const ebs_Time timeL( caseL.seconds );
        EXPECT_STREQ( timeL.asString().cStr(), caseL.text ) << caseL.seconds;

        esm_OutMemStream outL( esm_IO_ASCII );
        timeL.write( outL );
        EXPECT_EQ( contents( outL ), caseL.text );
        esm_InMemStream inL( outL.data(), outL.size(), esm_IO_ASCII );
        // Starts from a value that no case uses, so that a read which stores nothing would be
        // noticed even for the case of 0 seconds.
        ebs_Time backL( -1.0 );
        backL.read( inL );
        // Agrees to the millisecond.
        const double wholeL = std::floor( caseL.seconds );
        // The expected value is cut in the same way as the text: a fraction of .123456 gives
        // floor( 123.456 ) / 1000 = .123. For the two 02:30 cases only the daylight flag tells the
        // reader which of the two instants, 3600 seconds apart, is meant.
        EXPECT_EQ( backL.seconds(), wholeL + std::floor( ( caseL.seconds - wholeL ) * 1000.0 ) / 1000.0 ) << caseL.text;
    }
}

TEST_F( TimeTest, TextReadSkipsCommentsAndTakesOneLine )
{
    zone( "UTC0" );
    const char textL[] = "  # stamp\n\tThu Jan  1 00:00:01.500 +0h 1970\r\nnext";
    // The terminating zero of the literal is left out, since it is not part of the data.
    esm_InMemStream inL( textL, int64( sizeof( textL ) - 1 ), esm_IO_ASCII );
    ebs_Time timeL( 0.0 );
    timeL.read( inL );
    EXPECT_EQ( timeL.seconds(), 1.5 );
    // The read takes the "\r\n" along with its line but nothing beyond it, so the next reader
    // starts at "next".
    EXPECT_EQ( inL.get(), 'n' );
}

TEST_F( TimeTest, BinaryFormIsTheDouble )
{
    // -1.5 and 1e300 have no text form but must survive in binary, where no date conversion takes
    // place.
    for( const double secondsL : { 1688212800.125, -1.5, 1e300 } )
    {
        esm_OutMemStream outL( esm_IO_BINARY );
        ebs_Time( secondsL ).write( outL );
        std::vector< uint8 > expectedL( 8 );
        // Takes the eight bytes in the machine's own order, so the expectation is the plain memory
        // image of the double.
        std::memcpy( expectedL.data(), &secondsL, 8 );
        EXPECT_EQ( bytesOf( outL ), expectedL );
        esm_InMemStream inL( outL.data(), outL.size(), esm_IO_BINARY );
        ebs_Time backL( 0.0 );
        backL.read( inL );
        EXPECT_EQ( backL.seconds(), secondsL );
    }
    // One byte less than a double.
    const uint8 shortL[ 7 ] = {};
    esm_InMemStream inL( shortL, 7, esm_IO_BINARY );
    ebs_Time timeL( 0.0 );
    EXPECT_THROW( timeL.read( inL ), ert_Error );
}

TEST_F( TimeTest, TimesWithoutTextForm )
{
    zone( "UTC0" );
    // A time has a text form from 0 up to, but not including, 2^32 = 4294967296 seconds. The
    // message shows whole seconds only, so -0.25 appears as "0".
    const struct
    {
        double seconds;
        const char* shown;
    } casesL[] = {
        { -1.0, "-1" }, { -0.25, "0" }, { 4294967296.0, "4294967296" }, { 1e20, "100000000000000000000" },
        { std::nan( "" ), "nan" }, { INFINITY, "inf" },
    };
    for( const auto& caseL : casesL )
    {
        const std::string textL =
            std::string( "time expression '" ) + caseL.shown + " seconds' cannot be converted to a date";
        // asString does not throw here but returns the sentence in place of a date; write throws
        // with the same sentence.
        EXPECT_EQ( ebs_Time( caseL.seconds ).asString().cStr(), textL );
        // Writing it as text would give a line that cannot be read back.
        esm_OutMemStream outL( esm_IO_ASCII );
        EXPECT_EQ( errorText( [ & ] { ebs_Time( caseL.seconds ).write( outL ); } ),
                   "ert_Error void ebs_Time::write( esm_OutStream& outA ) const:\n" + textL );
        // The refusal comes before any output, so the stream is not left with half a line.
        EXPECT_EQ( outL.size(), 0 );
    }
}

TEST_F( TimeTest, ParseErrors )
{
    zone( "UTC0" );
    // The fields are checked in the order month, daylight flag, date, and the first bad one is
    // named. "Thu Jan  1 00:00" lacks both flag and year and is reported for its flag. Month names
    // are case-sensitive, and the flag needs its sign, its digit and the "h".
    const struct
    {
        const char* text;
        const char* what;
    } casesL[] = {
        { "Thu Jxn  1 00:00:00.000 +0h 1970", "month" },
        { "Thu jan  1 00:00:00.000 +0h 1970", "month" },
        { "", "month" },
        { "Thu Ja", "month" },
        { "%s%n%s  1 00:00:00.000 +0h 1970", "month" }, // text from the data is never a format
        { "Thu Jan  1 00:00:00.000 %s%n 1970", "daylight savings time indicator" },
        { "Thu Jan  1 00:00:00.000 +2h 1970", "daylight savings time indicator" },
        { "Thu Jan  1 00:00:00.000 0h 1970", "daylight savings time indicator" },
        { "Thu Jan  1 00:00", "daylight savings time indicator" },
        { "Thu Jan  1 00:00:00.000 +0", "daylight savings time indicator" },
        { "Thu Jan  1 00:00:00.000 +0h 197", "date" },
        { "Thu Jan  1 00:00:00.000 +0h", "date" },
        { "Wed Dec 31 23:59:59.000 +0h 1969", "date" }, // one second before the epoch
        { "Fri Jan  1 00:00:00.000 +0h 2200", "date" }, // beyond 2^32 seconds
    };
    for( const auto& caseL : casesL )
    {
        ebs_Time timeL( 7.0 );
        EXPECT_EQ( errorText( [ & ] { timeL.time( caseL.text ); } ),
                   timeParseS + std::string( caseL.what ) + " of '" + caseL.text + "'" )
            << caseL.text;
        // The old value 7.0 must stand after a refusal; time() may store its result only once the
        // whole text has been accepted.
        EXPECT_EQ( timeL.seconds(), 7.0 );
    }
    // A null pointer is handled like an empty text, so the message quotes ''.
    EXPECT_EQ( errorText( [] { ebs_Time( 0.0 ).time( nullptr ); } ), timeParseS + std::string( "month of ''" ) );
}

TEST_F( TimeTest, ParseIgnoresWeekdayAndAcceptsTheLastSecond )
{
    zone( "UTC0" );
    ebs_Time timeL( 0.0 );
    // Only the weekday's place counts, not its name, and a line end after the year is allowed.
    EXPECT_EQ( timeL.time( "Xyz Jan  1 00:00:00.042 +0h 1970\n" ).seconds(), 0.042 );
    // This is second 2^32 - 1 = 4294967295, the last one before the limit that the text form
    // refuses.
    const char* const lastL = "Sun Feb  7 06:28:15.000 +0h 2106";
    if( sizeof( time_t ) > 4 )
    {
        EXPECT_EQ( timeL.time( lastL ).seconds(), 4294967295.0 );
    }
    else // a 32-bit time_t ends in 2038
    {
        EXPECT_EQ( errorText( [ & ] { timeL.time( lastL ); } ), timeParseS + std::string( "date of '" ) + lastL + "'" );
    }
}

TEST_F( TimeTest, NowAndClass )
{
    // Whole seconds, rounded down, so the current time with its fraction cannot lie below it. The
    // upper bound leaves five seconds for a slow machine.
    const double beforeL = double( std::time( nullptr ) );
    const ebs_Time timeL;
    EXPECT_GE( timeL.seconds(), beforeL );
    EXPECT_LT( timeL.seconds(), beforeL + 5.0 );
    // The number is spelled out instead of taken from ebs_ID_TIME, so that renumbering the class
    // is noticed.
    EXPECT_EQ( timeL.classId().id(), 15u );
    EXPECT_STREQ( timeL.classId().name(), "ebs_Time" );
}

// ---------------------------------------------------------------- chroma pairs

TEST( UVByteTest, TextAndBinaryForms )
{
    // 250 lies above 127 and would come out negative if the bytes were treated as signed.
    const ebs_UVByte uvL( 12, 250 );
    esm_OutMemStream textL( esm_IO_ASCII );
    uvL.write( textL );
    EXPECT_EQ( contents( textL ), "[u = 12, v = 250]" );
    esm_InMemStream inTextL( textL.data(), textL.size(), esm_IO_ASCII );
    ebs_UVByte backL;
    EXPECT_EQ( backL.read( inTextL ), uvL );

    esm_OutMemStream binL( esm_IO_BINARY );
    uvL.write( binL );
    // Just the two bytes, u before v.
    EXPECT_EQ( bytesOf( binL ), ( std::vector< uint8 >{ 12, 250 } ) );
    esm_InMemStream inBinL( binL.data(), binL.size(), esm_IO_BINARY );
    EXPECT_EQ( ebs_UVByte().read( inBinL ), uvL );

    // A difference in either component alone must make the pairs unequal.
    EXPECT_NE( ebs_UVByte( 12, 251 ), uvL );
    EXPECT_NE( ebs_UVByte( 13, 250 ), uvL );
}

TEST( UVByteTest, TextKeepsLowBytesAndChecksKeywords )
{
    // The numbers are read as integers and reduced to their low byte: 268 - 256 = 12, and -1
    // becomes 255. White space before the bracket is skipped.
    const char textL[] = "\n [u = 268, v = -1]";
    esm_InMemStream inL( textL, int64( sizeof( textL ) - 1 ), esm_IO_ASCII );
    EXPECT_EQ( ebs_UVByte().read( inL ), ebs_UVByte( 12, 255 ) );

    // Each cause names what was read and the keyword that was expected.
    const struct
    {
        const char* text;
        // The data left at the point where the keyword did not match, without leading blanks.
        // After "[u = 12" this is "v = 1]"; at the end of the data it is empty.
        const char* reading;
        const char* expected;
    } badL[] = {
        { "[u=12, v = 1]", "[u=12, v = 1]", "[u = " },
        { "[u = 12 v = 1]", "v = 1]", ", v = " },
        { "[u = 12, v = 1", "", "]" },
        { "", "", "[u = " },
    };
    for( const auto& caseL : badL )
    {
        esm_InMemStream badInL = textStream( caseL.text );
        EXPECT_EQ( errorText( [ & ] { ebs_UVByte().read( badInL ); } ),
                   std::string( "ert_Error esm_InStream parse error in line 1:\nreading  '" ) + caseL.reading +
                       "'\nexpected '" + caseL.expected + "'\n" )
            << caseL.text;
    }
}

TEST( UVByteTest, BinaryEndOfData )
{
    // Enough for u but not for v.
    const uint8 bytesL[] = { 7 };
    esm_InMemStream inL( bytesL, 1, esm_IO_BINARY );
    ebs_UVByte uvL( 1, 2 );
    const std::string errorL = errorText( [ & ] { uvL.read( inL ); } );
    EXPECT_NE( errorL.find( "ebs_UVByte& ebs_UVByte::read( esm_InStream& inA ):\nend of data" ), std::string::npos ) << errorL;
    // Both bytes have to be there before either is stored; otherwise u would now be 7.
    EXPECT_EQ( uvL, ebs_UVByte( 1, 2 ) );
}
