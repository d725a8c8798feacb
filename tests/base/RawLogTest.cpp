// The raw log: the prefix with the file's base name, the line, the cut of a
// message that does not fit its 3000-byte buffer, and the abort of a fatal
// line.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "base/RawLog.h"
#include "base/RawLogCapture.h"

namespace
{

std::string logged( const char* fileA, int lineA, const std::string& messageA )
{
    StderrCapture captureL;
    base::rawLog( base::kLogInfo, fileA, lineA, "%s", messageA.c_str() );
    return captureL.text();
}

}

TEST( RawLogTest, PrefixNamesTheBaseNameAndTheLine )
{
    const struct
    {
        const char* fileE;
        int lineE;
        const char* expectedE;
    } casesL[] = {
        { "base/low_level_alloc", 446, "[low_level_alloc : 446] RAW: text\n" },
        { "plain", 7, "[plain : 7] RAW: text\n" },
        { "a/b/c.cpp", -1, "[c.cpp : -1] RAW: text\n" },
        { "dir/", 3, "[ : 3] RAW: text\n" },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( logged( caseL.fileE, caseL.lineE, "text" ), caseL.expectedE ) << caseL.fileE;
}

TEST( RawLogTest, FormatsItsArguments )
{
    StderrCapture captureL;
    base::rawLog( base::kLogWarning, "f", 1, "%s=%d, %u", "size", -5, 7u );
    EXPECT_EQ( captureL.text(), "[f : 1] RAW: size=-5, 7\n" );
}

// "[f : 1] RAW: " takes 13 of the 3000 bytes: 2987 remain for the message,
// its line feed and the terminator. A message that does not fit keeps 2961
// characters and ends with the marker, so every line is at most 2999
// characters and ends with a line feed.
TEST( RawLogTest, AMessageThatDoesNotFitIsCutAndMarked )
{
    const std::string prefixL = "[f : 1] RAW: ";
    const std::string markerL = " ... (message truncated)\n";
    const struct
    {
        size_t lengthE;
        bool cutE;
    } casesL[] = {
        { 0, false },
        { 2985, false },
        // Fits, but its line feed would not.
        { 2986, true },
        // vsnprintf's result equals the space left: its last character is
        // already lost.
        { 2987, true },
        { 3500, true },
    };
    for( const auto& caseL : casesL )
    {
        std::string messageL;
        for( size_t iL = 0; iL < caseL.lengthE; ++iL ) messageL += char( 'a' + iL % 26 );
        const std::string lineL = logged( "f", 1, messageL );
        const std::string expectedL =
            caseL.cutE ? prefixL + messageL.substr( 0, 2961 ) + markerL : prefixL + messageL + "\n";
        // Lengths and ends first: the whole lines are long to print.
        ASSERT_EQ( lineL.size(), expectedL.size() ) << caseL.lengthE;
        const size_t tailL = std::min< size_t >( 40, lineL.size() );
        EXPECT_EQ( lineL.substr( lineL.size() - tailL ), expectedL.substr( expectedL.size() - tailL ) ) << caseL.lengthE;
        EXPECT_TRUE( lineL == expectedL ) << caseL.lengthE;
        EXPECT_LE( lineL.size(), 2999u ) << caseL.lengthE;
    }
}

TEST( RawLogTest, AFatalLineIsWrittenWholeAndAborts )
{
    EXPECT_EXIT( base::rawLog( base::kLogFatal, "base/low_level_alloc", 446, "Check %s failed: %s", "x > 0", "why" ),
                 testing::KilledBySignal( SIGABRT ),
                 wholeLine( "[low_level_alloc : 446] RAW: Check x > 0 failed: why\n" ) );
}

TEST( RawLogTest, TheCheckMacroLogsOnlyAFailedCondition )
{
    StderrCapture captureL;
    BASE_RAW_CHECK( 1 + 1 == 2, "base/x", 5, "1 + 1 == 2", "arithmetic" );
    EXPECT_EQ( captureL.text(), "" );
    EXPECT_EXIT( BASE_RAW_CHECK( 1 + 1 == 3, "base/x", 5, "1 + 1 == 3", "arithmetic" ),
                 testing::KilledBySignal( SIGABRT ), wholeLine( "[x : 5] RAW: Check 1 + 1 == 3 failed: arithmetic\n" ) );
}
