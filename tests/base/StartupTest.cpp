// The library's start-up, in a process of its own: nothing may have touched
// the hook lists before these tests run (CTest runs every case in a fresh
// process).

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "base/LowLevelAlloc.h"
#include "base/MallocHook.h"
#include "base/RawLog.h"
#include "base/SyncEvents.h"
#include "base/SysInfo.h"

using base::MallocHook;

namespace
{

template< class Hook >
std::vector< Hook > slots( const base::HookList< Hook >& listA )
{
    Hook hooksL[ 7 ] = {};
    return std::vector< Hook >( hooksL, hooksL + listA.traverse( hooksL, 7 ) );
}

}

// Three lists start with their initial hook; the first event removes all
// three.
TEST( StartupTest, TheFirstEventRemovesTheThreeInitialHooks )
{
    ASSERT_FALSE( MallocHook::initialHooksOnce().done() ) << "an event reached the hooks before this test";
    EXPECT_EQ( MallocHook::newHooks.usedEnd(), 1 );
    EXPECT_EQ( slots( MallocHook::newHooks ), std::vector< MallocHook::NewHook >{ &MallocHook::InitialNewHook } );
    EXPECT_EQ( slots( MallocHook::preMmapHooks ),
               std::vector< MallocHook::PreMmapHook >{ &MallocHook::InitialPreMMapHook } );
    EXPECT_EQ( slots( MallocHook::preSbrkHooks ),
               std::vector< MallocHook::PreSbrkHook >{ &MallocHook::InitialPreSbrkHook } );
    for( const bool emptyL :
         { MallocHook::deleteHooks.isEmpty(), MallocHook::mmapHooks.isEmpty(), MallocHook::munmapHooks.isEmpty(),
           MallocHook::mremapHooks.isEmpty(), MallocHook::mmapReplacement.isEmpty(),
           MallocHook::munmapReplacement.isEmpty() } )
        EXPECT_TRUE( emptyL );

    base::LowLevelAlloc::Free( base::LowLevelAlloc::allocate( 1 ) );
    EXPECT_TRUE( MallocHook::initialHooksOnce().done() );
    EXPECT_TRUE( MallocHook::newHooks.isEmpty() );
    EXPECT_TRUE( MallocHook::preMmapHooks.isEmpty() );
    EXPECT_TRUE( MallocHook::preSbrkHooks.isEmpty() );
    EXPECT_EQ( MallocHook::newHooks.usedEnd(), 0 );
    EXPECT_EQ( MallocHook::preMmapHooks.usedEnd(), 0 );
    EXPECT_EQ( MallocHook::preSbrkHooks.usedEnd(), 0 );
}

TEST( StartupTest, TheSpinCountFollowsTheProcessorsOnline )
{
    const long onlineL = sysconf( _SC_NPROCESSORS_ONLN );
    EXPECT_TRUE( base::systemInfo().onceFlag().done() );
    EXPECT_EQ( base::numCPUs(), onlineL );
    EXPECT_EQ( base::SpinLock::adaptiveSpinCount(), onlineL >= 2 ? 1000 : 0 );
}

namespace
{

void reportRelease( const void* )
{
    base::rawLog( base::kLogInfo, "teardown", 1, "record released, lock word %u", base::hookListLock().wordValue() );
}

}

// At exit the hook lists' lock is torn down: its event record goes back to
// the arena allocator (whose delete hook reports it) after bit 1 was
// cleared.
TEST( StartupTest, ExitTearsDownTheStaticWords )
{
    EXPECT_EXIT(
        {
            base::LowLevelAlloc::Free( base::LowLevelAlloc::allocate( 1 ) );
            base::hookListLock().word().fetch_or( base::SpinLock::kCooperative );
            base::addEventRecord( &base::hookListLock().word() );
            MallocHook::deleteHooks.add( &reportRelease );
            std::exit( 0 );
        },
        testing::ExitedWithCode( 0 ), "\\[teardown : 1\\] RAW: record released, lock word 0\n" );
}
