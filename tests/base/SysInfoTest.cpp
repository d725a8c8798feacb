// System information from files and a processor count that the tests hand
// in, the number-from-file reader, the clock, and the spin count that
// start-up derives from the processor count.

#include <gtest/gtest.h>

#include <string>

#include <sys/time.h>

#include "base/SpinLock.h"
#include "base/SysInfo.h"
#include "support/ScratchDir.h"

namespace
{

// SystemSources takes a plain function, which cannot carry a test's value, so each row puts its
// count here before it builds its SystemInfo.
long processorsG = 0;
long processors() { return processorsG; }

// Restores the process's spin count.
class SpinCountKeeper
{
public:
    SpinCountKeeper() : countE( base::SpinLock::adaptiveSpinCount() ) {}
    // Runs on every way out of the test, so the rows' spin counts do not reach the locks of later
    // tests in this process.
    ~SpinCountKeeper() { base::SpinLock::setAdaptiveSpinCount( countE ); }

private:
    base::int32 countE;
};

}

TEST( SysInfoTest, ReadsADecimalNumberEndingAtALineFeedOrTheEnd )
{
    const ScratchDir dirL;
    // valueE counts only where foundE is true; a refused text must leave the caller's variable
    // alone.
    const struct
    {
        const char* contentE;
        bool foundE;
        base::int64 valueE;
    } casesL[] = {
        { "1800000\n", true, 1800000 },
        { "1800000", true, 1800000 },
        { "  42\n", true, 42 },
        { "-7\n", true, -7 },
        // Not empty, and the parse stops at the line feed.
        { "\n", true, 0 },
        { "abc", false, 0 },
        { "", false, 0 },
        { "12 3\n", false, 0 },
        { "12x\n", false, 0 },
    };
    for( const auto& caseL : casesL )
    {
        const std::string pathL = dirL.put( "number", caseL.contentE );
        // No row parses to -99, so finding it afterwards shows that nothing was stored, which a
        // start value of 0 could not tell from the "\n" row's result.
        base::int64 valueL = -99;
        EXPECT_EQ( base::readNumberFromFile( pathL.c_str(), &valueL ), caseL.foundE ) << caseL.contentE;
        EXPECT_EQ( valueL, caseL.foundE ? caseL.valueE : -99 ) << caseL.contentE;
    }
    // A file that cannot be opened is answered like one that does not parse: false, with the
    // output untouched.
    base::int64 valueL = -99;
    EXPECT_FALSE( base::readNumberFromFile( dirL.name( "missing" ).c_str(), &valueL ) );
    EXPECT_EQ( valueL, -99 );
}

TEST( SysInfoTest, FrequencyComesFromTheFirstFileWithANumberInKiloHertz )
{
    const ScratchDir dirL;
    const struct
    {
        const char* tscE;  // null: no such file
        const char* maxE;
        // Kilohertz times 1000: 1800000 gives 1.8e9. With no number in either file the frequency
        // is 1.0.
        double hertzE;
    } casesL[] = {
        { "1800000\n", "2000000\n", 1.8e9 },
        { "abc", "2000000\n", 2.0e9 },
        { nullptr, "2400000", 2.4e9 },
        { "abc", "x", 1.0 },
        { nullptr, nullptr, 1.0 },
    };
    for( const auto& caseL : casesL )
    {
        // All rows share one directory, so a missing file needs a name that is not written in any
        // row; "tsc" could still hold the text of an earlier row.
        const std::string tscL = caseL.tscE ? dirL.put( "tsc", caseL.tscE ) : dirL.name( "no-tsc" );
        const std::string maxL = caseL.maxE ? dirL.put( "max", caseL.maxE ) : dirL.name( "no-max" );
        // The sources hold bare pointers into tscL and maxL, so both strings have to outlive
        // infoL.
        const base::SystemSources sourcesL{ tscL.c_str(), maxL.c_str(), &processors };
        base::SystemInfo infoL( sourcesL );
        EXPECT_EQ( infoL.nominalFrequency(), caseL.hertzE ) << ( caseL.tscE ? caseL.tscE : "-" );
    }
}

TEST( SysInfoTest, ProcessorCountIsTheSystemsAndAtLeastZero )
{
    const struct
    {
        long reportedE;
        base::int32 countE;
    } casesL[] = { { -1, 0 }, { 0, 0 }, { 1, 1 }, { 6, 6 } };
    for( const auto& caseL : casesL )
    {
        processorsG = caseL.reportedE;
        const base::SystemSources sourcesL{ "/nonexistent/a", "/nonexistent/b", &processors };
        base::SystemInfo infoL( sourcesL );
        EXPECT_EQ( infoL.numCPUs(), caseL.countE ) << caseL.reportedE;
        // Computed once: later answers of the source do not count.
        processorsG = 99;
        // The source would now say 99, so the unchanged answer has to come from the value kept by
        // the first call.
        EXPECT_EQ( infoL.numCPUs(), caseL.countE );
        EXPECT_EQ( infoL.nominalFrequency(), 1.0 );
    }
}

TEST( SysInfoTest, SpinCountIs1000FromTwoProcessorsOn )
{
    const SpinCountKeeper keeperL;
    const struct
    {
        long reportedE;
        base::int32 spinCountE;
    } casesL[] = { { 0, 0 }, { 1, 0 }, { 2, 1000 }, { 15, 1000 } };
    for( const auto& caseL : casesL )
    {
        processorsG = caseL.reportedE;
        const base::SystemSources sourcesL{ "/nonexistent/a", "/nonexistent/b", &processors };
        base::SystemInfo infoL( sourcesL );
        // Clears the 1000 of the row before, so that the row with 15 processors has to set it
        // again.
        base::SpinLock::setAdaptiveSpinCount( 0 );
        base::initAdaptiveSpinCount( infoL );
        EXPECT_EQ( base::SpinLock::adaptiveSpinCount(), caseL.spinCountE ) << caseL.reportedE;
    }
}

TEST( SysInfoTest, ThePlatformsSourcesAreTheSystemFiles )
{
    EXPECT_STREQ( base::platformSources().tscFrequencyPathE, "/sys/devices/system/cpu/cpu0/tsc_freq_khz" );
    EXPECT_STREQ( base::platformSources().maxFrequencyPathE, "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq" );
    EXPECT_EQ( base::numCPUs(), base::int32( base::platformSources().processorsOnlineE() ) );
}

TEST( SysInfoTest, ClockIsTheWallClockInNanoseconds )
{
    timeval beforeL;
    gettimeofday( &beforeL, nullptr );
    const base::int64 nowL = base::nowNanos();
    timeval afterL;
    gettimeofday( &afterL, nullptr );
    // Widening tv_sec to 64 bits before multiplying keeps the product from overflowing where
    // time_t is 32 bits. Microseconds times 1000 are nanoseconds.
    EXPECT_LE( ( base::int64( beforeL.tv_sec ) * 1000000 + beforeL.tv_usec ) * 1000, nowL );
    EXPECT_GE( ( base::int64( afterL.tv_sec ) * 1000000 + afterL.tv_usec ) * 1000, nowL );
    // The clock advances in whole microseconds. The bounds above include equality because all
    // three readings can fall into the same microsecond.
    EXPECT_EQ( nowL % 1000, 0 );
}
