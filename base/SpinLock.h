#ifndef BASE_SPIN_LOCK_H
#define BASE_SPIN_LOCK_H

#include <atomic>

#include "base/Types.h"

// The base library's own lock: one word, no heap and no thread library, so
// that the arena allocator and the allocation hooks can use it. On several
// processors a contended lock spins briefly, then it backs off by yielding
// and sleeping; an unlock wakes nobody, sleepers poll.

namespace base
{

// How a waiter gives the processor away; both modes wait the same here.
enum class SchedulingMode : int32
{
    kernelOnly = 0,
    cooperative = 1,
};

class SpinLock
{
public:
    // The lock word: bit 0 held, bit 1 cooperative mode (kept by unlock),
    // bit 2 reserved, bits 3 to 31 the waiter record: 0 nobody waits, 8 a
    // sleeping waiter, else the encoded wait time of the thread that took the
    // lock after waiting.
    static constexpr uint32 kHeld = 1;
    static constexpr uint32 kCooperative = 2;
    static constexpr uint32 kSleeper = 8;
    static constexpr int32 kWaitShift = 3;

    constexpr SpinLock() : lockWordE( 0 ) {}
    explicit constexpr SpinLock( SchedulingMode modeA )
        : lockWordE( modeA == SchedulingMode::cooperative ? kCooperative : 0 )
    {
    }
    SpinLock( const SpinLock& ) = delete;
    SpinLock& operator=( const SpinLock& ) = delete;

    // Takes the lock (acquire order); waits as long as it takes.
    void lock()
    {
        uint32 wordL = lockWordE.load( std::memory_order_relaxed );
        while( ( wordL & kHeld ) == 0 )
            if( lockWordE.compare_exchange_strong( wordL, wordL | kHeld, std::memory_order_acquire,
                                                   std::memory_order_relaxed ) )
                return;
        slowLock();
    }

    // Releases the lock (release order): the word keeps only bit 1, so a
    // waiter record goes with it.
    void unlock() { lockWordE.fetch_and( kCooperative, std::memory_order_release ); }

    // The lock word, for the teardown of static words and for tests.
    std::atomic< uint32 >& word() { return lockWordE; }
    uint32 wordValue() const { return lockWordE.load( std::memory_order_relaxed ); }

    // The waiter record of a wait of waitNanosA nanoseconds, in place:
    // ( wait >> 7 ), at most 0x1FFFFFFF, shifted left by 3; 8 (the sleeper
    // mark) is stored as 16. A negative wait (the clock stepped back) counts
    // as 0.
    static uint32 encodeWaitTime( int64 waitNanosA );

    // How often a waiter reads the word before it backs off: 0 at load time,
    // 1000 from start-up on when more than one processor is online.
    static int32 adaptiveSpinCount();
    static void setAdaptiveSpinCount( int32 countA );

private:
    void slowLock();
    // Reads the word up to the spin count times (at least once) while it is
    // held, then tries to take it; true when taken, else *wordA is the value
    // found.
    bool spinLoop( int64 startNanosA, uint32* wordA );

    std::atomic< uint32 > lockWordE;
};

// Holds a lock for its scope.
class SpinLockHolder
{
public:
    explicit SpinLockHolder( SpinLock& lockA ) : lockE( lockA ) { lockE.lock(); }
    ~SpinLockHolder() { lockE.unlock(); }
    SpinLockHolder( const SpinLockHolder& ) = delete;
    SpinLockHolder& operator=( const SpinLockHolder& ) = delete;

private:
    SpinLock& lockE;
};

// One step of backing off while waiting for wordA (which read valueA), in
// loop loopA: loop 0 returns at once, loop 1 yields the processor, later
// loops sleep for backOffNanos of the next state of the shared generator.
// The caller's errno is kept.
void backOff( std::atomic< uint32 >* wordA, uint32 valueA, int32 loopA, SchedulingMode modeA );

// The back-off generator (the 48-bit drand48 step, in unsigned 64 bits):
// r * 0x5DEECE66D + 0xB.
constexpr uint64 nextBackOffState( uint64 stateA ) { return stateA * 0x5DEECE66Dull + 0xBull; }

// The sleep of loop loopA for the generator state stateA, in nanoseconds:
// the top bits of its 48 bits, ( state << 16 ) >> ( 44 - min( loop, 32 ) / 8 ),
// up to about 16 ms.
constexpr uint64 backOffNanos( uint64 stateA, int32 loopA )
{
    return ( stateA << 16 ) >> ( 44 - ( loopA < 32 ? loopA : 32 ) / 8 );
}

}

#endif
