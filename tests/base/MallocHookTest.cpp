// The hook lists (slots, usedEnd, traverse, remove), the invocations, the
// mapping entry points around the system calls, the removal of the initial
// hooks and its fatal checks. The entry points' system calls themselves are
// observed in SystemCallsTest.cpp, the lists at start-up in StartupTest.cpp.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "base/MallocHook.h"
#include "base/RawLogCapture.h"

using base::MallocHook;

namespace
{

// The log shared by the recording callbacks below. Each appends one line when it is called, so
// comparing the whole vector checks at once which callbacks ran, in what order and with what
// arguments. It outlives a single test, so SetUp empties it.
std::vector< std::string > eventsG;

// Recorded and expected texts both go through this function, so the tests don't depend on how the
// C library prints a pointer.
std::string hex( const void* pointerA )
{
    char textL[ 32 ];
    std::snprintf( textL, sizeof( textL ), "%p", pointerA );
    return textL;
}

// Three callbacks that differ only in their letter, so that a list's order and a removed entry can
// be told apart.
void newA( const void*, size_t sizeA ) { eventsG.push_back( "newA " + std::to_string( sizeA ) ); }
void newB( const void*, size_t sizeA ) { eventsG.push_back( "newB " + std::to_string( sizeA ) ); }
void newC( const void*, size_t sizeA ) { eventsG.push_back( "newC " + std::to_string( sizeA ) ); }
void deleteA( const void* blockA ) { eventsG.push_back( "delete " + hex( blockA ) ); }
// Runs before the mapping exists, so it has no result address to record, unlike mmapSeen.
void preMmap( const void*, size_t sizeA, int, int, int, base::int64 offsetA )
{
    eventsG.push_back( "preMmap " + std::to_string( sizeA ) + " " + std::to_string( offsetA ) );
}
void mmapSeen( const void* resultA, const void*, size_t sizeA, int, int, int, base::int64 )
{
    eventsG.push_back( "mmap " + hex( resultA ) + " " + std::to_string( sizeA ) );
}
void munmapSeen( const void* addressA, size_t sizeA )
{
    eventsG.push_back( "munmap " + hex( addressA ) + " " + std::to_string( sizeA ) );
}
void mremapSeen( const void* resultA, const void* oldA, size_t oldSizeA, size_t newSizeA, int, const void* )
{
    eventsG.push_back( "mremap " + hex( resultA ) + " " + hex( oldA ) + " " + std::to_string( oldSizeA ) + " "
                       + std::to_string( newSizeA ) );
}
void preSbrk( ptrdiff_t incrementA ) { eventsG.push_back( "preSbrk " + std::to_string( incrementA ) ); }

// Only compared, never dereferenced: no memory is mapped for it.
void* const kReplaced = reinterpret_cast< void* >( 0x10000 );
// Leaves the result untouched, so a caller's initial value must survive a refusal.
bool declineMmap( const void*, size_t, int, int, int, base::int64, void** )
{
    eventsG.push_back( "declineMmap" );
    return false;
}
// Handles the call without mapping anything. What the caller gets back must not be read, written
// or really unmapped.
bool replaceMmap( const void*, size_t, int, int, int, base::int64 offsetA, void** resultA )
{
    eventsG.push_back( "replaceMmap " + std::to_string( offsetA ) );
    *resultA = kReplaced;
    return true;
}
// Reports success (0) but leaves the pages mapped, so a test that uses it on real pages has to
// unmap them afterwards.
bool replaceMunmap( const void* addressA, size_t, int* resultA )
{
    eventsG.push_back( "replaceMunmap " + hex( addressA ) );
    *resultA = 0;
    return true;
}

// The hook lists hold the initial hooks until the first event; these tests
// start after their removal and leave the lists as they found them.
class MallocHookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Goes through the library's own flag because the removal may run only once: a second
        // direct call would find the lists without their initial hooks and abort. If an earlier
        // event has already removed them, this does nothing.
        base::callOnce( MallocHook::initialHooksOnce(), &MallocHook::removeInitialHooks );
        eventsG.clear();
    }
    void TearDown() override
    {
        // The lists are static, so a callback left behind would run in later tests and occupy one
        // of the seven slots. Removing a callback that was not added just returns false, so every
        // test can share this list of removals. One call frees one slot: a test that adds the same
        // callback twice to a static list must remove the other itself.
        for( auto* hookL : { &newA, &newB, &newC } ) MallocHook::newHooks.remove( hookL );
        MallocHook::deleteHooks.remove( &deleteA );
        MallocHook::preMmapHooks.remove( &preMmap );
        MallocHook::mmapHooks.remove( &mmapSeen );
        MallocHook::munmapHooks.remove( &munmapSeen );
        MallocHook::mremapHooks.remove( &mremapSeen );
        MallocHook::preSbrkHooks.remove( &preSbrk );
        MallocHook::mmapReplacement.remove( &declineMmap );
        MallocHook::mmapReplacement.remove( &replaceMmap );
        MallocHook::munmapReplacement.remove( &replaceMunmap );
    }
};

// countA must not exceed 7, the size of the local array. The number traverse returns sets the end
// of the copied range, so unused elements don't show up as null callbacks.
std::vector< MallocHook::NewHook > traversed( const base::HookList< MallocHook::NewHook >& listA, int countA = 7 )
{
    MallocHook::NewHook hooksL[ 7 ] = {};
    return std::vector< MallocHook::NewHook >( hooksL, hooksL + listA.traverse( hooksL, countA ) );
}

}

TEST_F( MallocHookTest, ListsKeepTheirCallbacksInSlotOrder )
{
    base::HookList< MallocHook::NewHook > listL;
    EXPECT_TRUE( listL.isEmpty() );
    EXPECT_TRUE( traversed( listL ).empty() );
    ASSERT_TRUE( listL.add( &newA ) );
    ASSERT_TRUE( listL.add( &newB ) );
    ASSERT_TRUE( listL.add( &newC ) );
    EXPECT_EQ( listL.usedEnd(), 3 );

    // Slot 1 emptied: traverse skips it, usedEnd stays.
    EXPECT_TRUE( listL.remove( &newB ) );
    EXPECT_EQ( listL.usedEnd(), 3 );
    EXPECT_EQ( traversed( listL ), ( std::vector< MallocHook::NewHook >{ &newA, &newC } ) );
    // The count limits how much is written to the caller's array: 1 stops after newA although newC
    // follows, and 0 writes nothing.
    EXPECT_EQ( traversed( listL, 1 ), ( std::vector< MallocHook::NewHook >{ &newA } ) );
    EXPECT_EQ( traversed( listL, 0 ), ( std::vector< MallocHook::NewHook >{} ) );

    // A callback that is not in the list: false, nothing changes.
    EXPECT_FALSE( listL.remove( &newB ) );
    EXPECT_EQ( listL.usedEnd(), 3 );
    EXPECT_EQ( traversed( listL ), ( std::vector< MallocHook::NewHook >{ &newA, &newC } ) );

    // Slots 0 and 2 in use, slot 1 empty: removing slot 2 leaves usedEnd 1.
    EXPECT_TRUE( listL.remove( &newC ) );
    // The end moves back over all trailing empty slots, not just the one freed now: from 3 past
    // slots 2 and 1 to 1.
    EXPECT_EQ( listL.usedEnd(), 1 );
    EXPECT_TRUE( listL.remove( &newA ) );
    EXPECT_EQ( listL.usedEnd(), 0 );
    EXPECT_TRUE( listL.isEmpty() );
}

TEST_F( MallocHookTest, ListsHoldSevenCallbacksAndReuseFreedSlots )
{
    // The constructor puts its callback in slot 0, so the list starts with one entry and no add.
    base::HookList< MallocHook::NewHook > listL( &newA );
    EXPECT_EQ( listL.usedEnd(), 1 );
    // Duplicates are accepted and take a slot each: one newA and six newB fill all seven.
    for( int iL = 1; iL < 7; ++iL ) ASSERT_TRUE( listL.add( &newB ) );
    // A full list refuses the callback by returning false; callers have to check the result.
    EXPECT_FALSE( listL.add( &newC ) );
    EXPECT_EQ( listL.usedEnd(), 7 );
    // Removes the first slot that holds it.
    EXPECT_TRUE( listL.remove( &newA ) );
    // Slot 0 is free now, but slot 6 is still in use and holds the end at 7.
    EXPECT_EQ( listL.usedEnd(), 7 );
    ASSERT_TRUE( listL.add( &newC ) );
    // newC was added last but comes first, because add took the free slot 0. Once slots are
    // reused, the order is that of the slots and no longer that of the adds.
    EXPECT_EQ( traversed( listL, 2 ), ( std::vector< MallocHook::NewHook >{ &newC, &newB } ) );
}

TEST_F( MallocHookTest, InvocationsCallEveryCallbackInOrder )
{
    // With no callback installed an invocation does nothing.
    MallocHook::invokeNewHook( nullptr, 5 );
    EXPECT_TRUE( eventsG.empty() );
    // newB goes in before newA, so the expected events follow the adds and not the names.
    ASSERT_TRUE( MallocHook::newHooks.add( &newB ) );
    ASSERT_TRUE( MallocHook::newHooks.add( &newA ) );
    ASSERT_TRUE( MallocHook::preSbrkHooks.add( &preSbrk ) );
    MallocHook::invokeNewHook( nullptr, 5 );
    // An increment of 0 only asks for the current break and moves nothing, so the hook is not
    // called. The expected events hold the -4096 alone.
    MallocHook::invokePreSbrkHook( 0 );
    MallocHook::invokePreSbrkHook( -4096 );
    EXPECT_EQ( eventsG, ( std::vector< std::string >{ "newB 5", "newA 5", "preSbrk -4096" } ) );
}

// Only the first replacement is asked; it handles the call when it returns
// true.
TEST_F( MallocHookTest, ReplacementsTakeTheFirstCallback )
{
    // Starts as null so that a write by the declining callback would be noticed.
    void* resultL = nullptr;
    // Without a replacement the answer is false, which tells the caller to make the system call
    // itself.
    EXPECT_FALSE( MallocHook::invokeMmapReplacement( nullptr, 4096, 0, 0, -1, 0, &resultL ) );
    ASSERT_TRUE( MallocHook::mmapReplacement.add( &declineMmap ) );
    ASSERT_TRUE( MallocHook::mmapReplacement.add( &replaceMmap ) );
    EXPECT_FALSE( MallocHook::invokeMmapReplacement( nullptr, 4096, 0, 0, -1, 0, &resultL ) );
    EXPECT_EQ( resultL, nullptr );
    EXPECT_EQ( eventsG, ( std::vector< std::string >{ "declineMmap" } ) );

    // The first callback is the one in the first slot in use, not whatever slot 0 holds: with slot
    // 0 emptied, replaceMmap in slot 1 is asked.
    MallocHook::mmapReplacement.remove( &declineMmap );
    eventsG.clear();
    EXPECT_TRUE( MallocHook::invokeMmapReplacement( nullptr, 4096, 0, 0, -1, 8192, &resultL ) );
    EXPECT_EQ( resultL, kReplaced );
    EXPECT_EQ( eventsG, ( std::vector< std::string >{ "replaceMmap 8192" } ) );
}

TEST_F( MallocHookTest, MappingRunsTheHooksAroundTheSystemCall )
{
    // Sizes are built from the real page size, so the test also holds where pages are not 4096
    // bytes.
    const long pageL = sysconf( _SC_PAGESIZE );
    ASSERT_TRUE( MallocHook::preMmapHooks.add( &preMmap ) );
    ASSERT_TRUE( MallocHook::mmapHooks.add( &mmapSeen ) );
    ASSERT_TRUE( MallocHook::munmapHooks.add( &munmapSeen ) );
    ASSERT_TRUE( MallocHook::mremapHooks.add( &mremapSeen ) );

    char* pagesL = static_cast< char* >(
        MallocHook::map64( nullptr, size_t( 2 * pageL ), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 ) );
    ASSERT_NE( pagesL, MAP_FAILED );
    // Fills both pages so that the check after the remap can tell whether their contents came
    // along.
    std::memset( pagesL, 0x5A, size_t( 2 * pageL ) );
    // MREMAP_MAYMOVE lets the kernel choose another address when the pages can't grow in place.
    // From here on only movedL may be used; pagesL serves just as a number in the expected text.
    char* movedL = static_cast< char* >(
        MallocHook::remap( pagesL, size_t( 2 * pageL ), size_t( 3 * pageL ), MREMAP_MAYMOVE, nullptr ) );
    ASSERT_NE( movedL, MAP_FAILED );
    // The last byte of the old size: index 8191 with 4096-byte pages. The third page is new and
    // was never filled.
    EXPECT_EQ( movedL[ 2 * pageL - 1 ], 0x5A );
    EXPECT_EQ( MallocHook::unmap( movedL, size_t( 3 * pageL ) ), 0 );
    const std::string twoL = std::to_string( 2 * pageL );
    // The mmap and mremap events contain the result address, so those hooks can only have run
    // after their system calls. The remap shows up as a single event, not as an unmap and a map.
    EXPECT_EQ( eventsG, ( std::vector< std::string >{ "preMmap " + twoL + " 0", "mmap " + hex( pagesL ) + " " + twoL,
                                                      "mremap " + hex( movedL ) + " " + hex( pagesL ) + " " + twoL
                                                          + " " + std::to_string( 3 * pageL ),
                                                      "munmap " + hex( movedL ) + " " + std::to_string( 3 * pageL ) } ) );

    // The unhooked mapping runs no hook.
    eventsG.clear();
    // All four hooks are still installed, so an empty log means they were passed over, not that
    // there was nothing to call.
    void* quietL = MallocHook::mapUnhooked( nullptr, size_t( pageL ), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
    ASSERT_NE( quietL, MAP_FAILED );
    EXPECT_TRUE( eventsG.empty() );
    EXPECT_EQ( munmap( quietL, size_t( pageL ) ), 0 );
}

TEST_F( MallocHookTest, AReplacementTakesOverMapping )
{
    ASSERT_TRUE( MallocHook::mmapHooks.add( &mmapSeen ) );
    ASSERT_TRUE( MallocHook::mmapReplacement.add( &replaceMmap ) );
    // The hook runs even though no system call was made, and it is given the replacement's
    // address. The size of 100 needs no rounding here, since nothing is mapped.
    EXPECT_EQ( MallocHook::map64( nullptr, 100, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 ), kReplaced );
    // Passes over the hooks but not the replacement, which is why its "replaceMmap 0" has no mmap
    // event after it.
    EXPECT_EQ( MallocHook::mapUnhooked( nullptr, 100, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 ), kReplaced );
    // The 32-bit offset is widened with zeros.
    EXPECT_EQ( MallocHook::map( nullptr, 100, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, -4096 ), kReplaced );
    // As an unsigned 32-bit value -4096 is 0xFFFFF000, which is 4294963200. Widening with the sign
    // would have recorded -4096.
    EXPECT_EQ( eventsG, ( std::vector< std::string >{ "replaceMmap 0", "mmap " + hex( kReplaced ) + " 100",
                                                      "replaceMmap 0", "replaceMmap 4294963200",
                                                      "mmap " + hex( kReplaced ) + " 100" } ) );
}

// Whether or not a mapping is replaced, an unmap asks the munmap
// replacement.
TEST_F( MallocHookTest, TheMunmapReplacementIsAskedOnItsOwn )
{
    const long pageL = sysconf( _SC_PAGESIZE );
    // A real mapping, made with no replacement installed. Read access is enough: a new anonymous
    // page reads as zero, and the test only reads it.
    void* pagesL = MallocHook::map64( nullptr, size_t( pageL ), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
    ASSERT_NE( pagesL, MAP_FAILED );
    ASSERT_TRUE( MallocHook::munmapReplacement.add( &replaceMunmap ) );
    EXPECT_EQ( MallocHook::unmap( pagesL, size_t( pageL ) ), 0 );
    EXPECT_EQ( eventsG, ( std::vector< std::string >{ "replaceMunmap " + hex( pagesL ) } ) );
    // The replacement took the call: the page is still mapped.
    EXPECT_EQ( static_cast< volatile char* >( pagesL )[ 0 ], 0 );
    // Has to come before the second unmap, or the replacement would take that call too and the
    // page would stay mapped.
    MallocHook::munmapReplacement.remove( &replaceMunmap );
    EXPECT_EQ( MallocHook::unmap( pagesL, size_t( pageL ) ), 0 );
}

TEST_F( MallocHookTest, DirectMappingRefusesANegativeOrUnalignedOffset )
{
    const long pageL = sysconf( _SC_PAGESIZE );
    // With 4096-byte pages these are 2048, 1, -4096, -1 and 4097. -4096 is aligned, so only its
    // sign can get it refused; the positive ones fail on alignment alone.
    const base::int64 offsetsL[] = { pageL / 2, 1, -pageL, -1, pageL + 1 };
    for( const base::int64 offsetL : offsetsL )
    {
        // Cleared in each round so that EINVAL must come from this call and not from the round
        // before.
        errno = 0;
        // The other arguments are valid for an anonymous page, which leaves the offset as the
        // reason for the failure.
        EXPECT_EQ( MallocHook::directMap( nullptr, size_t( pageL ), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, offsetL ),
                   MAP_FAILED )
            << offsetL;
        EXPECT_EQ( errno, EINVAL ) << offsetL;
    }
}

TEST_F( MallocHookTest, TheEntryPointsLieInTheHookSection )
{
    EXPECT_TRUE( MallocHook::inHookCode( reinterpret_cast< const void* >( &MallocHook::map64 ) ) );
    EXPECT_TRUE( MallocHook::inHookCode( reinterpret_cast< const void* >( &MallocHook::unmap ) ) );
    EXPECT_TRUE( MallocHook::inHookCode( reinterpret_cast< const void* >( &MallocHook::directMap ) ) );
    // Being a member of the same class is not enough: this function lies outside the section.
    EXPECT_FALSE( MallocHook::inHookCode( reinterpret_cast< const void* >( &MallocHook::invokeNewHook ) ) );
    const int localL = 0;
    EXPECT_FALSE( MallocHook::inHookCode( &localL ) );
}

// The removal of the initial hooks finds each in its list or ends the
// process. Each case takes the earlier hooks back into their lists first.
TEST_F( MallocHookTest, ARemovalThatFindsNoInitialHookIsFatal )
{
    const struct
    {
        int restoredE;
        int lineE;
        const char* conditionE;
    } casesL[] = {
        { 0, 100, "MallocHook::RemoveNewHook(&InitialNewHook)" },
        { 1, 101, "MallocHook::RemovePreMmapHook(&InitialPreMMapHook)" },
        { 2, 102, "MallocHook::RemovePreSbrkHook(&InitialPreSbrkHook)" },
    };
    // The reported lines are fixed constants. Checking them here makes a changed number fail
    // plainly instead of as an unmatched death-test pattern.
    EXPECT_EQ( MallocHook::kLineRemoveNewHook, 100 );
    EXPECT_EQ( MallocHook::kLineRemovePreMmapHook, 101 );
    EXPECT_EQ( MallocHook::kLineRemovePreSbrkHook, 102 );
    // Each statement runs in a child process, so neither the hooks it adds nor the abort reach
    // this process, and every case starts from empty lists again. wholeLine escapes the
    // parentheses in the conditions, which the pattern would otherwise read as groups.
    for( const auto& caseL : casesL )
        EXPECT_EXIT(
            {
                if( caseL.restoredE >= 1 ) MallocHook::newHooks.add( &MallocHook::InitialNewHook );
                if( caseL.restoredE >= 2 ) MallocHook::preMmapHooks.add( &MallocHook::InitialPreMMapHook );
                MallocHook::removeInitialHooks();
            },
            testing::KilledBySignal( SIGABRT ), wholeLine( checkLine( "malloc_hook", caseL.lineE, caseL.conditionE, "" ) ) )
            << caseL.conditionE;
}
