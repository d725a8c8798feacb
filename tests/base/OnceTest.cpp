// One-time flags on one thread and the waiting table; concurrent first
// calls are in ThreadsTest.cpp.

#include <gtest/gtest.h>

#include "base/Once.h"

using base::uint32;

namespace
{

int runsG = 0;
// The flag's word as countRun saw it, since the running state can't be read once callOnce has
// returned.
uint32 seenG = 0;
// countRun takes no argument and finds the flag here. It must be set before the call and points to
// a local of the test, so it is valid only during that test.
base::OnceFlag* flagG = nullptr;

void countRun()
{
    ++runsG;
    seenG = flagG->word().load();
}

// The argument must point to an int.
void countRunWith( void* argumentA ) { ++*static_cast< int* >( argumentA ); }

}

TEST( OnceTest, TheFunctionRunsOnceAndTheFlagReadsDone )
{
    base::OnceFlag flagL;
    flagG = &flagL;
    runsG = 0;
    EXPECT_EQ( flagL.word().load(), 0u );
    base::callOnce( flagL, &countRun );
    // While it ran the flag read running.
    EXPECT_EQ( seenG, 0x65C2937Bu );
    EXPECT_EQ( flagL.word().load(), 0x3F2D8AB0u );
    EXPECT_TRUE( flagL.done() );
    base::callOnce( flagL, &countRun );
    EXPECT_EQ( runsG, 1 );

    int countL = 0;
    base::OnceFlag withArgumentL;
    base::callOnce( withArgumentL, &countRunWith, &countL );
    base::callOnce( withArgumentL, &countRunWith, &countL );
    base::OnceFlag withModeL;
    base::callOnce( base::SchedulingMode::cooperative, withModeL, &countRunWith, &countL );
    base::callOnce( base::SchedulingMode::cooperative, withModeL, &countRunWith, &countL );
    // Two flags with two calls each: one run per flag.
    EXPECT_EQ( countL, 2 );
    EXPECT_TRUE( withArgumentL.done() );
    EXPECT_TRUE( withModeL.done() );
}

TEST( OnceTest, AWaitFollowsItsTableToARowMarkedDone )
{
    // From 1 the word steps to 2, then to 3, whose row is marked done. From 7 the word becomes 9
    // but 7 is returned: the result is the value before the last step.
    const base::WaitTransition tableL[] = {
        { 1, 2, false },
        { 2, 3, false },
        { 3, 3, true },
        { 7, 9, true },
    };
    const struct
    {
        uint32 startE;
        uint32 returnedE;
        uint32 finalE;
    } casesL[] = { { 1, 3, 3 }, { 2, 3, 3 }, { 3, 3, 3 }, { 7, 7, 9 } };
    for( const auto& caseL : casesL )
    {
        std::atomic< uint32 > wordL{ caseL.startE };
        // The 4 is the number of rows and has to follow the table.
        EXPECT_EQ( base::spinWait( &wordL, 4, tableL, base::SchedulingMode::kernelOnly ), caseL.returnedE )
            << caseL.startE;
        EXPECT_EQ( wordL.load(), caseL.finalE ) << caseL.startE;
    }
    EXPECT_EQ( sizeof( base::WaitTransition ), 12u );
}
