// The system calls of the base library, seen through stand-ins for
// sched_yield, nanosleep and syscall that this executable defines (they take
// the place of the C library's for the whole program and pass the calls on):
// the back-off's yields and sleeps, and the page-offset mapping behind the
// direct mapping.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <ctime>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/MallocHook.h"
#include "base/SpinLock.h"

namespace
{

// Calls are recorded only on the watched thread.
std::atomic< pthread_t > watchedG{};
bool watched() { return pthread_equal( watchedG.load(), pthread_self() ) != 0; }

// "yield", or the nanoseconds of a sleep.
std::vector< long > backOffsG;
std::atomic< int > sleepsG{ 0 };

struct Call
{
    long numberE;
    long argsE[ 6 ];
};
std::vector< Call > callsG;

template< class Function >
Function next( const char* nameA )
{
    return reinterpret_cast< Function >( dlsym( RTLD_NEXT, nameA ) );
}

constexpr long kYield = -1;

}

extern "C" int sched_yield() noexcept
{
    if( watched() ) backOffsG.push_back( kYield );
    static const auto realL = next< int ( * )() >( "sched_yield" );
    return realL();
}

// Sleeps nothing and fails with EINTR: the back-off must keep its caller's
// errno anyway.
extern "C" int nanosleep( const timespec* requestA, timespec* )
{
    if( !watched() )
    {
        static const auto realL = next< int ( * )( const timespec*, timespec* ) >( "nanosleep" );
        return realL( requestA, nullptr );
    }
    backOffsG.push_back( requestA->tv_sec == 0 ? requestA->tv_nsec : -2 );
    ++sleepsG;
    errno = EINTR;
    return -1;
}

extern "C" long syscall( long numberA, ... ) noexcept
{
    va_list argsL;
    va_start( argsL, numberA );
    Call callL{ numberA, {} };
    for( long& argL : callL.argsE ) argL = va_arg( argsL, long );
    va_end( argsL );
    if( watched() ) callsG.push_back( callL );
    static const auto realL = next< long ( * )( long, ... ) >( "syscall" );
    return realL( numberA, callL.argsE[ 0 ], callL.argsE[ 1 ], callL.argsE[ 2 ], callL.argsE[ 3 ], callL.argsE[ 4 ],
                  callL.argsE[ 5 ] );
}

namespace
{

class SystemCallsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        watchedG = pthread_self();
        backOffsG.clear();
        callsG.clear();
    }
    void TearDown() override { watchedG = pthread_t{}; }
};

}

TEST_F( SystemCallsTest, BackOffYieldsThenSleepsAndKeepsErrno )
{
    errno = 4321;
    base::backOff( nullptr, 1, 0, base::SchedulingMode::kernelOnly );
    EXPECT_TRUE( backOffsG.empty() );
    base::backOff( nullptr, 1, 1, base::SchedulingMode::kernelOnly );
    EXPECT_EQ( backOffsG, std::vector< long >{ kYield } );
    base::backOff( nullptr, 1, 2, base::SchedulingMode::cooperative );
    base::backOff( nullptr, 1, 32, base::SchedulingMode::kernelOnly );
    EXPECT_EQ( errno, 4321 );
    ASSERT_EQ( backOffsG.size(), 3u );
    // Loops below 8 sleep up to 2^20 ns, loop 32 and beyond up to 2^24.
    EXPECT_GE( backOffsG[ 1 ], 0 );
    EXPECT_LT( backOffsG[ 1 ], 1l << 20 );
    EXPECT_GE( backOffsG[ 2 ], 0 );
    EXPECT_LT( backOffsG[ 2 ], 1l << 24 );
}

// With the spin count of one processor (0) a waiter reads the word once per
// round: its first back-off yields, every later one sleeps, and the lock
// goes to it at a poll after the holder's unlock.
TEST_F( SystemCallsTest, AContendedLockYieldsOnceThenSleeps )
{
    const base::int32 spinCountL = base::SpinLock::adaptiveSpinCount();
    base::SpinLock::setAdaptiveSpinCount( 0 );
    base::SpinLock lockL;
    lockL.lock();
    sleepsG = 0;
    // Only the waiter is watched, not this thread's yields.
    watchedG = pthread_t{};
    std::atomic< base::uint32 > takenWordL{ 0 };
    std::thread waiterL( [ & ] {
        watchedG = pthread_self();
        lockL.lock();
        takenWordL = lockL.wordValue();
        lockL.unlock();
    } );
    while( sleepsG.load() < 3 ) std::this_thread::yield();
    EXPECT_EQ( lockL.wordValue() & ~1u, base::SpinLock::kSleeper );
    lockL.unlock();
    waiterL.join();
    base::SpinLock::setAdaptiveSpinCount( spinCountL );

    ASSERT_GE( backOffsG.size(), 4u );
    EXPECT_EQ( backOffsG[ 0 ], kYield );
    for( size_t iL = 1; iL < backOffsG.size(); ++iL ) EXPECT_GE( backOffsG[ iL ], 0 ) << iL;
    // Held, with the waiter's encoded wait in place of the sleeper's mark.
    EXPECT_EQ( takenWordL & 7u, 1u );
    EXPECT_NE( takenWordL & ~7u, base::SpinLock::kSleeper );
    EXPECT_EQ( lockL.wordValue(), 0u );
}

TEST_F( SystemCallsTest, DirectMappingPassesTheOffsetInPages )
{
    const long pageL = sysconf( _SC_PAGESIZE );
    const int flagsL = MAP_PRIVATE | MAP_ANONYMOUS;
    for( const long pagesL : { 0l, 3l } )
    {
        callsG.clear();
        void* mappedL = base::MallocHook::directMap( nullptr, size_t( pageL ), PROT_READ, flagsL, -1, pagesL * pageL );
        ASSERT_EQ( callsG.size(), 1u ) << pagesL;
        const Call& callL = callsG[ 0 ];
#if defined( SYS_mmap2 )
        EXPECT_EQ( callL.numberE, SYS_mmap2 );
        EXPECT_EQ( callL.argsE[ 5 ], pagesL );
#else
        EXPECT_EQ( callL.numberE, SYS_mmap );
        EXPECT_EQ( callL.argsE[ 5 ], pagesL * pageL );
#endif
        EXPECT_EQ( callL.argsE[ 0 ], 0 );
        EXPECT_EQ( callL.argsE[ 1 ], pageL );
        EXPECT_EQ( callL.argsE[ 2 ], PROT_READ );
        EXPECT_EQ( callL.argsE[ 3 ], flagsL );
        EXPECT_EQ( int( callL.argsE[ 4 ] ), -1 );
        if( mappedL != MAP_FAILED ) munmap( mappedL, size_t( pageL ) );
    }
}

// Half a page would be passed as 0 pages by the page-offset call and map the
// wrong part of a file: it fails before any system call.
TEST_F( SystemCallsTest, ANegativeOrUnalignedOffsetMakesNoSystemCall )
{
    const long pageL = sysconf( _SC_PAGESIZE );
    const base::int64 offsetsL[] = { pageL / 2, 1, pageL + 1, -pageL, -1 };
    for( const base::int64 offsetL : offsetsL )
    {
        errno = 0;
        EXPECT_EQ( base::MallocHook::map64( nullptr, size_t( pageL ), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, offsetL ),
                   MAP_FAILED )
            << offsetL;
        EXPECT_EQ( errno, EINVAL ) << offsetL;
    }
    EXPECT_TRUE( callsG.empty() );
    // A page offset that the 32-bit call cannot take fails the same way.
    if constexpr( sizeof( long ) == 4 )
    {
        EXPECT_EQ( base::MallocHook::pageOffsetMap( nullptr, size_t( pageL ), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                                                    1ull << 32 ),
                   MAP_FAILED );
        EXPECT_EQ( errno, EINVAL );
        EXPECT_TRUE( callsG.empty() );
    }
}

TEST_F( SystemCallsTest, UnmappingAndRemappingAreSystemCalls )
{
    const long pageL = sysconf( _SC_PAGESIZE );
    void* mappedL = mmap( nullptr, size_t( pageL ), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
    ASSERT_NE( mappedL, MAP_FAILED );
    void* movedL = base::MallocHook::remap( mappedL, size_t( pageL ), size_t( 2 * pageL ), MREMAP_MAYMOVE, nullptr );
    ASSERT_NE( movedL, MAP_FAILED );
    EXPECT_EQ( base::MallocHook::unmap( movedL, size_t( 2 * pageL ) ), 0 );
    ASSERT_EQ( callsG.size(), 2u );
    EXPECT_EQ( callsG[ 0 ].numberE, SYS_mremap );
    EXPECT_EQ( callsG[ 0 ].argsE[ 0 ], reinterpret_cast< long >( mappedL ) );
    EXPECT_EQ( callsG[ 0 ].argsE[ 1 ], pageL );
    EXPECT_EQ( callsG[ 0 ].argsE[ 2 ], 2 * pageL );
    EXPECT_EQ( callsG[ 0 ].argsE[ 3 ], MREMAP_MAYMOVE );
    EXPECT_EQ( callsG[ 1 ].numberE, SYS_munmap );
    EXPECT_EQ( callsG[ 1 ].argsE[ 0 ], reinterpret_cast< long >( movedL ) );
    EXPECT_EQ( callsG[ 1 ].argsE[ 1 ], 2 * pageL );
}
