// The spin lock's word on one thread, the encoding of wait times and the
// back-off's generator and sleeps. Contention is in ThreadsTest.cpp, the
// back-off's system calls in SystemCallsTest.cpp.

#include <gtest/gtest.h>

#include <climits>

#include "base/SpinLock.h"

using base::SpinLock;
using base::uint32;

TEST( SpinLockTest, LockSetsBitZeroAndUnlockKeepsOnlyTheCooperativeBit )
{
    SpinLock plainL;
    EXPECT_EQ( plainL.wordValue(), 0u );
    plainL.lock();
    EXPECT_EQ( plainL.wordValue(), 1u );
    plainL.unlock();
    EXPECT_EQ( plainL.wordValue(), 0u );

    SpinLock cooperativeL( base::SchedulingMode::cooperative );
    EXPECT_EQ( cooperativeL.wordValue(), 2u );
    cooperativeL.lock();
    EXPECT_EQ( cooperativeL.wordValue(), 3u );
    cooperativeL.unlock();
    EXPECT_EQ( cooperativeL.wordValue(), 2u );

    // A waiter record (a sleeper's mark, a wait time) goes with the unlock.
    const uint32 heldL[] = { 1u | 8u, 1u | 2u | 8u, 1u | 0xFFFFFFF8u, 3u | ( 1234u << 3 ) };
    for( const uint32 wordL : heldL )
    {
        SpinLock lockL;
        lockL.word().store( wordL );
        lockL.unlock();
        EXPECT_EQ( lockL.wordValue(), wordL & 2u ) << wordL;
    }
}

TEST( SpinLockTest, HolderReleasesAtTheEndOfItsScope )
{
    SpinLock lockL;
    {
        const base::SpinLockHolder holderL( lockL );
        EXPECT_EQ( lockL.wordValue(), 1u );
    }
    EXPECT_EQ( lockL.wordValue(), 0u );
}

// ( wait >> 7 ), at most 0x1FFFFFFF, shifted left by 3; 8 would read as the
// sleeper's mark and becomes 16. A negative wait (the wall clock stepped
// back) is 0, not a word full of set bits.
TEST( SpinLockTest, WaitTimesAreEncodedInTheWaiterRecord )
{
    const struct
    {
        base::int64 nanosE;
        uint32 codeE;
    } casesL[] = {
        { LLONG_MIN, 0 },
        { -1000000, 0 },
        { -1, 0 },
        { 0, 0 },
        { 127, 0 },
        { 128, 16 },
        { 255, 16 },
        { 256, 16 },
        { 384, 24 },
        { 1000000, 62496 },
        { base::int64( 0x1FFFFFFF ) << 7, 0xFFFFFFF8u },
        { base::int64( 0x20000000 ) << 7, 0xFFFFFFF8u },
        { LLONG_MAX, 0xFFFFFFF8u },
    };
    for( const auto& caseL : casesL )
    {
        EXPECT_EQ( SpinLock::encodeWaitTime( caseL.nanosE ), caseL.codeE ) << caseL.nanosE;
        EXPECT_EQ( SpinLock::encodeWaitTime( caseL.nanosE ) & 7u, 0u ) << caseL.nanosE;
    }
}

// The drand48 step in unsigned 64 bits, from state 0, and the sleeps of one
// state over the loops (reference values: reference_values.py of this
// directory).
TEST( SpinLockTest, BackOffSleepsForTheTopBitsOfTheGenerator )
{
    EXPECT_EQ( base::nextBackOffState( 0 ), 0xBull );
    EXPECT_EQ( base::nextBackOffState( 0xB ), 0x40942DE6BAull );
    EXPECT_EQ( base::nextBackOffState( 0x40942DE6BAull ), 0x21280AA8544E593Dull );
    EXPECT_EQ( base::nextBackOffState( 0x21280AA8544E593Dull ), 0x89712D3873C4CD04ull );
    const struct
    {
        base::int32 loopE;
        base::uint64 nanosE;
    } casesL[] = { { 2, 43653 }, { 7, 43653 }, { 8, 87306 }, { 16, 174613 }, { 24, 349226 },
                   { 31, 349226 }, { 32, 698452 }, { 100, 698452 } };
    for( const auto& caseL : casesL )
        EXPECT_EQ( base::backOffNanos( 0x21280AA8544E593Dull, caseL.loopE ), caseL.nanosE ) << caseL.loopE;
    // At most 24 bits: about 16 ms.
    EXPECT_LT( base::backOffNanos( ~0ull, 1000 ), 1ull << 24 );
    EXPECT_EQ( base::backOffNanos( 0x123456789ABCDEF0ull, 32 ), 5666970ull );
}
