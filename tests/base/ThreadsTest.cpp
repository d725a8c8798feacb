// The base library from eight threads at once: the spin lock, one-time
// flags, the arena allocator and the hook lists. The tsan preset runs these
// under ThreadSanitizer, which reports any access the lock or the flags fail
// to order.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "base/LowLevelAlloc.h"
#include "base/MallocHook.h"
#include "base/Once.h"
#include "base/SpinLock.h"
#include "base/SyncEvents.h"

using base::LowLevelAlloc;

namespace
{

constexpr int kThreads = 8;

template< class Body >
void onThreads( Body bodyA )
{
    std::latch startL( kThreads );
    std::vector< std::thread > threadsL;
    for( int iL = 0; iL < kThreads; ++iL )
        threadsL.emplace_back( [ &, iL ] {
            startL.arrive_and_wait();
            bodyA( iL );
        } );
    for( std::thread& threadL : threadsL ) threadL.join();
}

// Restores the process's spin count.
class SpinCountKeeper
{
public:
    explicit SpinCountKeeper( base::int32 countA ) : countE( base::SpinLock::adaptiveSpinCount() )
    {
        base::SpinLock::setAdaptiveSpinCount( countA );
    }
    ~SpinCountKeeper() { base::SpinLock::setAdaptiveSpinCount( countE ); }

private:
    base::int32 countE;
};

}

// A plain counter stays exact, and nobody is ever inside with another; with
// spinning (1000) and without (0, one processor).
TEST( ThreadsTest, TheLockAdmitsOneThreadAtATime )
{
    for( const base::int32 spinCountL : { 1000, 0 } )
    {
        const SpinCountKeeper keeperL( spinCountL );
        base::SpinLock lockL;
        long long counterL = 0;
        std::atomic< int > insideL{ 0 };
        std::atomic< int > overlapsL{ 0 };
        onThreads( [ & ]( int ) {
            for( int iL = 0; iL < 5000; ++iL )
            {
                const base::SpinLockHolder holderL( lockL );
                if( insideL.fetch_add( 1, std::memory_order_relaxed ) != 0 ) ++overlapsL;
                ++counterL;
                insideL.fetch_sub( 1, std::memory_order_relaxed );
            }
        } );
        EXPECT_EQ( counterL, kThreads * 5000ll ) << spinCountL;
        EXPECT_EQ( overlapsL.load(), 0 ) << spinCountL;
        EXPECT_EQ( lockL.wordValue(), 0u ) << spinCountL;
    }
}

// The holder releases while the other thread sleeps in its back-off: that
// thread takes the lock at its next poll, and the word carries its encoded
// wait until it unlocks.
TEST( ThreadsTest, ALockIsHandedOverWhileTheWaiterSleeps )
{
    const SpinCountKeeper keeperL( 0 );
    base::SpinLock lockL;
    lockL.lock();
    std::atomic< base::uint32 > takenL{ 0 };
    std::thread waiterL( [ & ] {
        lockL.lock();
        takenL = lockL.wordValue();
        lockL.unlock();
    } );
    // The waiter marks itself a sleeper before its first back-off.
    while( lockL.wordValue() != ( 1u | base::SpinLock::kSleeper ) ) std::this_thread::yield();
    std::this_thread::sleep_for( std::chrono::milliseconds( 30 ) );
    lockL.unlock();
    waiterL.join();
    EXPECT_EQ( takenL & 7u, 1u );
    // At least 30 ms of waiting: ( 30e6 >> 7 ) << 3.
    EXPECT_GE( takenL & ~7u, 1875000u );
    EXPECT_EQ( lockL.wordValue(), 0u );
}

namespace
{

std::atomic< int > runsG{ 0 };
int valueG = 0;

void slowInit()
{
    ++runsG;
    std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
    valueG = 42;
}

}

// Eight first calls at once: the function runs once, and every caller
// returns only when it is done, seeing what it wrote.
TEST( ThreadsTest, ConcurrentFirstCallsRunTheFunctionOnce )
{
    base::OnceFlag flagL;
    std::atomic< int > seenL{ 0 };
    onThreads( [ & ]( int ) {
        base::callOnce( flagL, &slowInit );
        if( valueG == 42 && flagL.done() ) ++seenL;
    } );
    EXPECT_EQ( runsG.load(), 1 );
    EXPECT_EQ( seenL.load(), kThreads );
    EXPECT_EQ( flagL.word().load(), 0x3F2D8AB0u );
}

// Threads allocate, fill, check and free blocks of the default and the
// signal-safe arena at once; a block handed out twice or overlapping shows as
// a changed byte.
TEST( ThreadsTest, ArenasServeEightThreads )
{
    const base::int32 defaultBlocksL = ( LowLevelAlloc::Free( LowLevelAlloc::allocate( 1 ) ),
                                         LowLevelAlloc::defaultArena()->allocationCountE );
    std::atomic< int > damagedL{ 0 };
    onThreads( [ & ]( int threadA ) {
        LowLevelAlloc::Arena* arenaL =
            threadA % 2 == 0 ? LowLevelAlloc::defaultArena() : LowLevelAlloc::signalSafeArena();
        std::mt19937 randomL( unsigned( threadA + 1 ) );
        std::vector< std::pair< unsigned char*, size_t > > liveL;
        for( int stepL = 0; stepL < 2000; ++stepL )
        {
            if( liveL.size() < 40 && ( liveL.empty() || randomL() % 2 == 0 ) )
            {
                const size_t sizeL = 1 + randomL() % ( randomL() % 10 == 0 ? 20000 : 300 );
                auto* pL = static_cast< unsigned char* >( LowLevelAlloc::allocateInArena( sizeL, arenaL ) );
                std::memset( pL, threadA * 16 + stepL % 16, sizeL );
                liveL.emplace_back( pL, sizeL );
            }
            else
            {
                const size_t iL = randomL() % liveL.size();
                const auto [ pL, sizeL ] = liveL[ iL ];
                for( size_t jL = 1; jL < sizeL; ++jL )
                    if( pL[ jL ] != pL[ 0 ] || pL[ 0 ] / 16 != threadA ) ++damagedL;
                LowLevelAlloc::Free( pL );
                liveL[ iL ] = liveL.back();
                liveL.pop_back();
            }
        }
        for( const auto& [ pL, sizeL ] : liveL ) LowLevelAlloc::Free( pL );
    } );
    EXPECT_EQ( damagedL.load(), 0 );
    EXPECT_EQ( LowLevelAlloc::defaultArena()->allocationCountE, defaultBlocksL );
}

namespace
{

std::atomic< int > hookCallsG{ 0 };
void countingHook( const void*, size_t ) { ++hookCallsG; }

}

// Readers traverse a hook list without a lock while another thread adds and
// removes a callback.
TEST( ThreadsTest, HookListsAreReadWhileTheyChange )
{
    base::callOnce( base::MallocHook::initialHooksOnce(), &base::MallocHook::removeInitialHooks );
    onThreads( [ & ]( int threadA ) {
        for( int iL = 0; iL < 2000; ++iL )
            if( threadA == 0 )
            {
                base::MallocHook::newHooks.add( &countingHook );
                base::MallocHook::newHooks.remove( &countingHook );
            }
            else
                base::MallocHook::invokeNewHook( nullptr, 1 );
    } );
    EXPECT_TRUE( base::MallocHook::newHooks.isEmpty() );
    EXPECT_LE( hookCallsG.load(), ( kThreads - 1 ) * 2000 );
}

// A teardown waits for a held word to be released before it clears bit 1.
TEST( ThreadsTest, TeardownWaitsForTheHolder )
{
    base::SpinLock lockL( base::SchedulingMode::cooperative );
    base::addEventRecord( &lockL.word() );
    lockL.lock();
    std::atomic< bool > doneL{ false };
    std::thread teardownL( [ & ] {
        base::tearDownSyncWord( &lockL.word() );
        doneL = true;
    } );
    std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
    EXPECT_FALSE( doneL.load() );
    EXPECT_EQ( lockL.wordValue(), 3u );
    lockL.unlock();
    teardownL.join();
    EXPECT_EQ( lockL.wordValue(), 0u );
    EXPECT_EQ( base::eventReferences( &lockL.word() ), 0 );
}
