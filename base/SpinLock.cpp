/*
 * Takes a contended SpinLock, and supplies the back-off that spinWait uses too. slowLock
 * alternates between spinLoop, which reads the word and tries to take it, and backOff; before it
 * backs off it marks a sleeper in a word without a waiter record. A thread that wins in spinLoop
 * records its wait time there instead.
 */
#include "base/SpinLock.h"

#include <cerrno>
#include <ctime>

#include <sched.h>

#include "base/SysInfo.h"

namespace base
{

namespace
{

constinit std::atomic< int32 > adaptiveSpinCountG{ 0 };
// Shared by all waiters, so that their sleeps differ.
constinit std::atomic< uint64 > backOffStateG{ 0 };

// Bits 3 to 31: the waiter record.
constexpr uint32 kWaiterMask = ~uint32( 7 );

SchedulingMode modeOf( uint32 wordA )
{
    return ( wordA & SpinLock::kCooperative ) != 0 ? SchedulingMode::cooperative : SchedulingMode::kernelOnly;
}

}

uint32 SpinLock::encodeWaitTime( int64 waitNanosA )
{
    // Units of 128 ns: a wait of 1000000 gives 7812, stored as 62496. A wait of 128 to 255 gives
    // 8, the sleeper mark, hence 16.
    const uint64 unitsL = waitNanosA > 0 ? uint64( waitNanosA ) >> 7 : 0;
    const uint32 codeL = uint32( unitsL < 0x1FFFFFFFu ? unitsL : 0x1FFFFFFFu ) << kWaitShift;
    return codeL == kSleeper ? 2 * kSleeper : codeL;
}

int32 SpinLock::adaptiveSpinCount() { return adaptiveSpinCountG.load( std::memory_order_relaxed ); }

void SpinLock::setAdaptiveSpinCount( int32 countA ) { adaptiveSpinCountG.store( countA, std::memory_order_relaxed ); }

bool SpinLock::spinLoop( int64 startNanosA, uint32* wordA )
{
    // A count of 0 still reads the word once, as the test follows the read.
    int32 countL = adaptiveSpinCount();
    uint32 wordL;
    do
        wordL = lockWordE.load( std::memory_order_relaxed );
    while( ( wordL & kHeld ) != 0 && --countL > 0 );
    if( ( wordL & kHeld ) == 0 )
    {
        // unlock has cleared the waiter record of a free word, so the new one can be OR-ed in.
        const uint32 takenL = wordL | kHeld | encodeWaitTime( nowNanos() - startNanosA );
        if( lockWordE.compare_exchange_strong( wordL, takenL, std::memory_order_acquire, std::memory_order_relaxed ) )
            return true;
    }
    *wordA = wordL;
    return false;
}

void SpinLock::slowLock()
{
    const int64 startL = nowNanos();
    uint32 wordL = 0;
    int32 loopL = 0;
    while( !spinLoop( startL, &wordL ) )
    {
        // Released between the read and the swap: try again at once.
        if( ( wordL & kHeld ) == 0 ) continue;
        if( ( wordL & kWaiterMask ) == 0 )
        {
            // Mark a sleeper; a word that changed meanwhile is looked at again.
            if( !lockWordE.compare_exchange_strong( wordL, wordL | kSleeper, std::memory_order_relaxed ) ) continue;
            wordL |= kSleeper;
        }
        // loopL is raised first, so backing off starts with the yield, not with the idle loop 0.
        backOff( &lockWordE, wordL, ++loopL, modeOf( wordL ) );
    }
}

void backOff( std::atomic< uint32 >* /*wordA*/, uint32 /*valueA*/, int32 loopA, SchedulingMode /*modeA*/ )
{
    if( loopA == 0 ) return;
    const int errnoL = errno;
    if( loopA == 1 )
        sched_yield();
    else
    {
        uint64 stateL = backOffStateG.load( std::memory_order_relaxed );
        uint64 nextL;
        do
            nextL = nextBackOffState( stateL );
        while( !backOffStateG.compare_exchange_weak( stateL, nextL, std::memory_order_relaxed ) );
        // Stays below one second, as tv_nsec requires: loop 2 leaves 20 bits, about 1 ms at most,
        // and loop 32 leaves 24 bits, about 16.8 ms.
        const timespec sleepL{ 0, long( backOffNanos( nextL, loopA ) ) };
        nanosleep( &sleepL, nullptr );
    }
    errno = errnoL;
}

}
