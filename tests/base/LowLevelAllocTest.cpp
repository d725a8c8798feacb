// The arena allocator: its block layout on this target, the level choice,
// fresh arenas, splitting and merging, the hooks of each arena, random
// allocate/free sequences against a shadow model, and every fatal check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/LowLevelAlloc.h"
#include "base/MallocHook.h"
#include "base/RawLogCapture.h"

using base::LowLevelAlloc;
using base::MallocHook;
using base::uint32;
using Arena = LowLevelAlloc::Arena;
using FreeBlock = LowLevelAlloc::FreeBlock;

namespace
{

// Half-open: endE is the first address after the range. A mapping of 65536 bytes at 0x10000 is
// stored as 0x10000 to 0x20000, so ranges that touch have endE equal to the next startE.
struct Range
{
    uintptr_t startE;
    uintptr_t endE;
};

// Points at the ranges of the living MappingRecorder, or is null when there is none. The hook is a
// plain function and can reach the recorder only through this global, so only one recorder may
// live at a time.
std::vector< Range >* mappingsG = nullptr;

void recordMapping( const void* resultA, const void*, size_t sizeA, int, int, int, base::int64 )
{
    // A failed mapping has no range to tile, and a call that arrives while no recorder lives is
    // dropped.
    if( mappingsG != nullptr && resultA != MAP_FAILED )
    {
        const uintptr_t startL = reinterpret_cast< uintptr_t >( resultA );
        mappingsG->push_back( { startL, startL + sizeA } );
    }
}

// The mappings made through the hooked entry points while it lives.
class MappingRecorder
{
public:
    // The once flag makes sure that removeInitialHooks has run, and runs no second time, before a
    // hook of the test is added. The global is set before the hook goes in, so the hook's first
    // call already finds its vector.
    MappingRecorder()
    {
        base::callOnce( MallocHook::initialHooksOnce(), &MallocHook::removeInitialHooks );
        mappingsG = &rangesE;
        MallocHook::mmapHooks.add( &recordMapping );
    }
    // Undone in the reverse order of the constructor: the hook goes first, then the pointer it
    // writes through, which would otherwise dangle once rangesE is destroyed.
    ~MappingRecorder()
    {
        MallocHook::mmapHooks.remove( &recordMapping );
        mappingsG = nullptr;
    }
    // Holds mappings in the order they were made, not by address, and nothing takes a range out
    // again. A caller that needs address order sorts a copy, as arenaProblem does.
    const std::vector< Range >& ranges() const { return rangesE; }

private:
    std::vector< Range > rangesE;
};

// Steps back over the 16-byte block header to the block that a caller's address belongs to. It
// checks nothing, so pointerA must be an address the allocator handed out, not null.
// BlockLayoutFollowsThePointerSize pins the 16.
FreeBlock* blockOf( void* pointerA ) { return reinterpret_cast< FreeBlock* >( static_cast< char* >( pointerA ) - 16 ); }

// A copy of a free block's place and size, which stays readable after the block itself is reused
// or merged.
struct FreeView
{
    uintptr_t startE;
    uint32 sizeE;
};

// Follows level 0, the level every free block is on, so the result is in list order. It takes no
// lock and checks no magic; the arena must be at rest and its list intact, since a list that loops
// would never end.
std::vector< FreeView > freeBlocks( Arena& arenaA )
{
    std::vector< FreeView > blocksL;
    for( FreeBlock* fL = arenaA.freeListE.forwardE[ 0 ]; fL != nullptr; fL = fL->forwardE[ 0 ] )
        blocksL.push_back( { reinterpret_cast< uintptr_t >( fL ), fL->headerE.sizeE } );
    return blocksL;
}

// The shadow record of one block handed out: sizeE is the size asked for, not the rounded block
// size, and fillE is the byte the test wrote to all of it.
struct Live
{
    size_t sizeE;
    unsigned char fillE;
};

// The first broken invariant of arenaA with the blocks liveA handed out, in
// the mappings mappingsA; empty when there is none. The free list is ordered,
// its neighbours are merged, each level is a sorted part of level 0, and free
// and handed-out blocks tile the mappings exactly.
std::string arenaProblem( Arena& arenaA, const std::map< char*, Live >& liveA, std::vector< Range > mappingsA )
{
    // The list head is a FreeBlock inside the arena itself and carries the unallocated magic,
    // keyed by its own address like any free block.
    const FreeBlock& headL = arenaA.freeListE;
    if( headL.headerE.magicE != LowLevelAlloc::Magic( LowLevelAlloc::kMagicUnallocated, &headL.headerE ) )
        return "head magic";
    // Collects the free blocks first and the handed-out ones later. The level check below relies
    // on it holding only free blocks at that point.
    std::vector< Range > blocksL;
    int maxLevelsL = 0;
    const FreeBlock* previousL = nullptr;
    for( const FreeBlock* fL = headL.forwardE[ 0 ]; fL != nullptr; fL = fL->forwardE[ 0 ] )
    {
        const uintptr_t atL = reinterpret_cast< uintptr_t >( fL );
        if( fL->headerE.magicE != LowLevelAlloc::Magic( LowLevelAlloc::kMagicUnallocated, &fL->headerE ) )
            return "free magic";
        if( fL->headerE.arenaE != &arenaA ) return "free arena";
        // 32 bytes is the smallest block; anything smaller or not a multiple of 16 can't come from
        // a correct split or merge.
        if( fL->headerE.sizeE % 16 != 0 || fL->headerE.sizeE < 32 ) return "free size";
        if( fL->levelsE < 1 || fL->levelsE > 29
            || offsetof( FreeBlock, forwardE ) + size_t( fL->levelsE ) * sizeof( FreeBlock* ) > fL->headerE.sizeE )
            return "free levels";
        // Equality counts as a fault too: a 64-byte block at 0x1000 ends at 0x1040, and a free
        // block starting right there should have been merged into it. A smaller address means a
        // wrong order or an overlap.
        if( previousL != nullptr && reinterpret_cast< uintptr_t >( previousL ) + previousL->headerE.sizeE >= atL )
            return "unmerged or unordered free blocks";
        maxLevelsL = std::max( maxLevelsL, fL->levelsE );
        blocksL.push_back( { atL, atL + fL->headerE.sizeE } );
        previousL = fL;
    }
    // The head's level count must equal that of the tallest free block, and 0 for an empty list. A
    // greater count would leave searches starting on empty levels, a smaller one would hide
    // entries.
    if( headL.levelsE != maxLevelsL ) return "head levels";
    // Each higher level must be strictly ascending, hold only blocks tall enough for it, and name
    // only blocks already met on level 0. Starting lastL at 0 lets the first block pass the order
    // test.
    for( int levelL = 1; levelL < headL.levelsE; ++levelL )
    {
        uintptr_t lastL = 0;
        for( const FreeBlock* fL = headL.forwardE[ levelL ]; fL != nullptr; fL = fL->forwardE[ levelL ] )
        {
            const uintptr_t atL = reinterpret_cast< uintptr_t >( fL );
            if( fL->levelsE <= levelL || atL <= lastL ) return "level " + std::to_string( levelL );
            if( !std::any_of( blocksL.begin(), blocksL.end(), [ atL ]( const Range& rA ) { return rA.startE == atL; } ) )
                return "level " + std::to_string( levelL ) + " outside level 0";
            lastL = atL;
        }
    }
    for( const auto& [ pointerL, liveL ] : liveA )
    {
        const FreeBlock* bL = blockOf( pointerL );
        if( reinterpret_cast< uintptr_t >( pointerL ) % 16 != 0 ) return "alignment";
        if( bL->headerE.magicE != LowLevelAlloc::Magic( LowLevelAlloc::kMagicAllocated, &bL->headerE ) )
            return "allocated magic";
        if( bL->headerE.arenaE != &arenaA ) return "allocated arena";
        // The block must hold the request and its header. It may be larger, because of rounding or
        // because a remainder too small to stand alone was left in it.
        if( bL->headerE.sizeE % 16 != 0 || bL->headerE.sizeE < liveL.sizeE + 16 ) return "allocated size";
        const uintptr_t atL = reinterpret_cast< uintptr_t >( bL );
        blocksL.push_back( { atL, atL + bL->headerE.sizeE } );
    }
    // Counts blocks handed out and not yet released, so with an empty liveA it must be 0.
    if( arenaA.allocationCountE != int( liveA.size() ) ) return "allocation count";

    const auto byStartL = []( const Range& aA, const Range& bA ) { return aA.startE < bA.startE; };
    std::sort( blocksL.begin(), blocksL.end(), byStartL );
    std::sort( mappingsA.begin(), mappingsA.end(), byStartL );
    // Index of the next block not yet placed. It runs on across all the ranges, so a block can be
    // used for one range only.
    size_t nextL = 0;
    for( size_t iL = 0; iL < mappingsA.size(); )
    {
        // Neighbouring mappings form one range.
        uintptr_t endL = mappingsA[ iL ].endE;
        // Must be read before the loop below moves iL on. Joining touching mappings matters
        // because free blocks on both sides of such a border can merge, and one block then spans
        // both mappings.
        const uintptr_t startL = mappingsA[ iL ].startE;
        for( ++iL; iL < mappingsA.size() && mappingsA[ iL ].startE == endL; ++iL ) endL = mappingsA[ iL ].endE;
        // Walks from block to block: each must start exactly where the one before ended, so a gap
        // and an overlap both fail. Refusing a block that ends beyond endL also keeps atL from
        // stepping over endL, which would stop the loop from ending there.
        for( uintptr_t atL = startL; atL != endL; atL = blocksL[ nextL++ ].endE )
            if( nextL == blocksL.size() || blocksL[ nextL ].startE != atL || blocksL[ nextL ].endE > endL )
                return "blocks do not tile the mappings";
    }
    // Blocks left over after every range is tiled lie in memory that no recorded mapping covers.
    if( nextL != blocksL.size() ) return "a block outside the mappings";
    return "";
}

}

// 16-byte headers on 4- and 8-byte pointers; the forward entries start after
// the level count, wherever the pointers' alignment puts them.
TEST( LowLevelAllocTest, BlockLayoutFollowsThePointerSize )
{
    // With 8-byte pointers the two 32-bit fields and the arena pointer fill 16 bytes; with 4-byte
    // pointers they take 12 and the rest is padding. The caller's address relies on this size.
    EXPECT_EQ( sizeof( LowLevelAlloc::BlockHeader ), 16u );
    EXPECT_EQ( offsetof( FreeBlock, levelsE ), 16u );
    // The level count ends at offset 20. Pointers of 8 bytes need the next multiple of 8, which is
    // 24, while 4-byte pointers can start at 20 directly.
    EXPECT_EQ( offsetof( FreeBlock, forwardE ), sizeof( void* ) == 8 ? 24u : 20u );
    // The two patterns are bitwise complements, so at one address the allocated and the
    // unallocated magic differ in every bit.
    EXPECT_EQ( LowLevelAlloc::kMagicAllocated, 0x4C833E95u );
    EXPECT_EQ( LowLevelAlloc::kMagicUnallocated, 0xB37CC16Au );
}

// The magic takes the low 32 bits of the header's address.
TEST( LowLevelAllocTest, MagicIsKeyedByTheLow32BitsOfTheAddress )
{
    // Builds an address that is only used as a number; Magic must not read through it, since
    // nothing is mapped there.
    const auto atL = []( uintptr_t addressA ) { return reinterpret_cast< const LowLevelAlloc::BlockHeader* >( addressA ); };
    // The address is combined by exclusive or: 0x4C833E95 ^ 0x9ABCDEF0 = 0xD63FE065. Address 0
    // therefore leaves the pattern unchanged.
    EXPECT_EQ( LowLevelAlloc::Magic( LowLevelAlloc::kMagicAllocated, atL( 0x9ABCDEF0u ) ), 0xD63FE065u );
    EXPECT_EQ( LowLevelAlloc::Magic( LowLevelAlloc::kMagicAllocated, atL( 0 ) ), 0x4C833E95u );
    // Above 4 GB on 64-bit hosts; the same low word on 32-bit targets.
    const base::uint64 highL = 0x12345678ull << 32 | 0x9ABCDEF0u;
    // The conversion to uintptr_t drops the high word on 32-bit targets, so the expected value is
    // the same on both.
    EXPECT_EQ( LowLevelAlloc::Magic( LowLevelAlloc::kMagicAllocated, atL( uintptr_t( highL ) ) ), 0xD63FE065u );
}

// Halvings down to 32, plus one (without a seed) or the generator's draws;
// at most the forward entries that fit and 29. Reference values:
// reference_values.py of this directory.
TEST( LowLevelAllocTest, LevelsFollowTheSizeAndTheDraws )
{
    const bool wideL = sizeof( void* ) == 8;
    // Without a seed the count is fixed: 128 halves to 64 and 32, two steps, plus one gives 3. For
    // 33 bytes one halving plus one gives 2, but with 8-byte pointers ( 33 - 24 ) / 8 leaves room
    // for a single entry.
    const struct
    {
        uint32 sizeE;
        int levelsE;
    } unseededL[] = {
        { 32, 1 }, { 33, wideL ? 1 : 2 }, { 48, 2 }, { 64, 2 }, { 65, 2 }, { 128, 3 }, { 4096, 8 }, { 1u << 20, 16 },
        { 0x80000000u, 27 }, { 0xFFFFFFF0u, 28 },
    };
    for( const auto& caseL : unseededL )
        EXPECT_EQ( LowLevelAlloc::levelsFor( caseL.sizeE, 32, nullptr ), caseL.levelsE ) << caseL.sizeE;

    // The seed is both input and output, so each row also pins how many draws were made. Seeds 0
    // and 12345 end at the same value, with 3 and 2 levels for 48 bytes: the second starts one
    // draw further along the same sequence.
    const struct
    {
        uint32 sizeE;
        uint32 seedE;
        int levelsE;
        uint32 nextSeedE;
    } seededL[] = {
        // Two draws; the 32-byte block holds one forward entry of 8 bytes
        // but three of 4.
        { 32, 0, wideL ? 1 : 2, 3554416254u },
        { 48, 0, 3, 3554416254u },
        { 48, 12345, 2, 3554416254u },
        { 4096, 7, 8, 3429651764u },
        { 4096, 0x40000000u, 8, 1073754169u },
        { 1u << 20, 3, 16, 3310558080u },
        { 0xFFFFFFF0u, 0, 29, 3554416254u },
    };
    for( const auto& caseL : seededL )
    {
        // A copy, because levelsFor advances the seed it is given and the table is const.
        uint32 seedL = caseL.seedE;
        EXPECT_EQ( LowLevelAlloc::levelsFor( caseL.sizeE, 32, &seedL ), caseL.levelsE ) << caseL.sizeE;
        EXPECT_EQ( seedL, caseL.nextSeedE ) << caseL.sizeE;
    }
}

TEST( LowLevelAllocTest, TheForwardEntriesOfEveryLevelFitInTheBlock )
{
    // One seed runs through all 255 sizes and 40 draws each, so the draws vary. The tight cases
    // are the small sizes: with 8-byte pointers a 48-byte block takes at most 3 entries, 24 + 3 *
    // 8 = 48.
    uint32 seedL = 1;
    for( uint32 sizeL = 32; sizeL <= 4096; sizeL += 16 )
        for( int drawL = 0; drawL < 40; ++drawL )
        {
            const int levelsL = LowLevelAlloc::levelsFor( sizeL, 32, &seedL );
            ASSERT_LE( offsetof( FreeBlock, forwardE ) + size_t( levelsL ) * sizeof( FreeBlock* ), sizeL ) << sizeL;
        }
}

// One byte needs 32; the first request maps 16 pages, keeps a 32-byte block
// and leaves the rest as one free block; the caller's address is 16 bytes in.
TEST( LowLevelAllocTest, TheFirstRequestOfAnArenaMapsSixteenPages )
{
    const MappingRecorder recorderL;
    // No initArena call comes before the first request; page size, rounding, smallest size and
    // flags are expected to be in place once that request returns.
    Arena arenaL;
    char* pL = static_cast< char* >( LowLevelAlloc::allocateInArena( 1, &arenaL ) );
    const uintptr_t pageL = uintptr_t( getpagesize() );
    ASSERT_EQ( recorderL.ranges().size(), 1u );
    const Range mappedL = recorderL.ranges()[ 0 ];
    EXPECT_EQ( mappedL.endE - mappedL.startE, 16 * pageL );
    EXPECT_EQ( reinterpret_cast< uintptr_t >( pL ), mappedL.startE + 16 );
    // 1 byte plus the 16-byte header is 17, rounded up to a multiple of 16 gives 32, which is also
    // the smallest block.
    EXPECT_EQ( blockOf( pL )->headerE.sizeE, 32u );
    EXPECT_EQ( arenaL.pageSizeE, int( pageL ) );
    EXPECT_EQ( arenaL.roundUpE, 16 );
    EXPECT_EQ( arenaL.minSizeE, 32 );
    EXPECT_EQ( arenaL.flagsE.load(), 0 );
    EXPECT_EQ( arenaL.allocationCountE, 1 );
    const std::vector< FreeView > freeL = freeBlocks( arenaL );
    ASSERT_EQ( freeL.size(), 1u );
    EXPECT_EQ( freeL[ 0 ].startE, mappedL.startE + 32 );
    // With pages of 4096 bytes the mapping has 65536 bytes, and 65504 of them stay free.
    EXPECT_EQ( freeL[ 0 ].sizeE, 16 * pageL - 32 );

    // A request of 0 bytes gives null and releasing null does nothing; neither may touch the count
    // of blocks handed out.
    EXPECT_EQ( LowLevelAlloc::allocateInArena( 0, &arenaL ), nullptr );
    LowLevelAlloc::Free( nullptr );
    EXPECT_EQ( arenaL.allocationCountE, 1 );

    // Beyond what is free: a mapping of the next multiple of 16 pages.
    void* largeL = LowLevelAlloc::allocateInArena( 16 * pageL, &arenaL );
    // With 4096-byte pages the request needs 65536 + 16 = 65552 bytes, more than the 65504 left,
    // and that rounds up to 131072. Where the system puts the second mapping is open, so the
    // layout is checked by arenaProblem and not by fixed addresses.
    ASSERT_EQ( recorderL.ranges().size(), 2u );
    EXPECT_EQ( recorderL.ranges()[ 1 ].endE - recorderL.ranges()[ 1 ].startE, 32 * pageL );
    EXPECT_EQ( blockOf( largeL )->headerE.sizeE, 16 * pageL + 16 );
    EXPECT_EQ( arenaProblem( arenaL, { { pL, { 1, 0 } }, { static_cast< char* >( largeL ), { 16 * pageL, 0 } } },
                             recorderL.ranges() ),
               "" );
}

// Whatever the order of release, three neighbours and the rest of their
// mapping end as one free block.
TEST( LowLevelAllocTest, ReleasedNeighboursMergeIntoOneBlock )
{
    // Must start in ascending order: next_permutation stops after the last ordering, so this start
    // gives all six.
    int orderL[] = { 0, 1, 2 };
    do
    {
        const MappingRecorder recorderL;
        Arena arenaL;
        void* blocksL[ 3 ];
        for( void*& blockL : blocksL ) blockL = LowLevelAlloc::allocateInArena( 1, &arenaL );
        for( const int iL : orderL ) LowLevelAlloc::Free( blocksL[ iL ] );
        const std::vector< FreeView > freeL = freeBlocks( arenaL );
        ASSERT_EQ( freeL.size(), 1u );
        EXPECT_EQ( freeL[ 0 ].startE, recorderL.ranges()[ 0 ].startE );
        EXPECT_EQ( freeL[ 0 ].sizeE, recorderL.ranges()[ 0 ].endE - recorderL.ranges()[ 0 ].startE );
        EXPECT_EQ( arenaL.allocationCountE, 0 );
        // The merged right neighbours lost their magic and arena.
        EXPECT_EQ( blockOf( blocksL[ 1 ] )->headerE.magicE, 0u );
        // Block 1 shows this in every order, since block 0 always ends up to its left and the
        // merged block starts there. Its header can still be read because the memory stays mapped.
        EXPECT_EQ( blockOf( blocksL[ 1 ] )->headerE.arenaE, nullptr );
    } while( std::next_permutation( orderL, orderL + 3 ) );
}

// A block is split only when the rest makes a block of at least 32 bytes.
TEST( LowLevelAllocTest, ABlockIsSplitOnlyWhenTheRestMakesABlock )
{
    const MappingRecorder recorderL;
    Arena arenaL;
    // With 4096-byte pages this is 65536. The first request of 65472 bytes plus the header makes a
    // block of 65488, and the remaining 48 are enough for a block of their own.
    const uint32 mappedL = 16 * uint32( getpagesize() );
    // Leaves 48 bytes free.
    void* firstL = LowLevelAlloc::allocateInArena( mappedL - 48 - 16, &arenaL );
    EXPECT_EQ( blockOf( firstL )->headerE.sizeE, mappedL - 48 );
    ASSERT_EQ( freeBlocks( arenaL ).size(), 1u );
    EXPECT_EQ( freeBlocks( arenaL )[ 0 ].sizeE, 48u );
    // 32 bytes needed: 16 would be left, so the whole 48 are handed out.
    void* secondL = LowLevelAlloc::allocateInArena( 16, &arenaL );
    // The caller asked for 16 bytes but the block has room for 32. The header must record the full
    // 48, or the last 16 bytes would be lost when it is released.
    EXPECT_EQ( blockOf( secondL )->headerE.sizeE, 48u );
    EXPECT_TRUE( freeBlocks( arenaL ).empty() );
    EXPECT_EQ( recorderL.ranges().size(), 1u );
    EXPECT_EQ( arenaProblem( arenaL,
                             { { static_cast< char* >( firstL ), { mappedL - 64, 0 } },
                               { static_cast< char* >( secondL ), { 16, 0 } } },
                             recorderL.ranges() ),
               "" );
}

namespace
{

// The hook calls in the order they came. Tests compare the whole list, so a call too many, one
// missing or a wrong order all fail.
std::vector< std::string > hookEventsG;

// The suffixes appear only when something is wrong: a test that expects plain "new 5" fails if the
// hook got a null block or ran while the default arena's lock was held, which bit 0 of the lock
// word shows.
void newSeen( const void* blockA, size_t sizeA )
{
    const bool heldL = ( LowLevelAlloc::defaultArena()->lockWordE.wordValue() & 1 ) != 0;
    hookEventsG.push_back( "new " + std::to_string( sizeA ) + ( blockA ? "" : " null" ) + ( heldL ? " held" : "" ) );
}
void deleteSeen( const void* ) { hookEventsG.push_back( "delete" ); }

// Notes the signal mask and the lock state at the moment of mapping. SIGUSR1 and SIGINT stand as
// samples for the whole mask.
bool replacementSeesMask( const void*, size_t, int, int, int, base::int64, void** )
{
    sigset_t maskL;
    // With a null new set this only reads the calling thread's mask, and SIG_BLOCK has no effect.
    pthread_sigmask( SIG_BLOCK, nullptr, &maskL );
    const bool heldL = ( LowLevelAlloc::signalSafeArena()->lockWordE.wordValue() & 1 ) != 0
                       || ( LowLevelAlloc::defaultArena()->lockWordE.wordValue() & 1 ) != 0;
    hookEventsG.push_back( std::string( "map" ) + ( sigismember( &maskL, SIGUSR1 ) ? " blocked" : " open" )
                           + ( sigismember( &maskL, SIGINT ) ? " blocked" : " open" ) + ( heldL ? " held" : "" ) );
    // False declines the request, so the real mapping still takes place; failMapping returns true
    // to take it over.
    return false;
}

// Installs the three recording hooks around each test. They act on the whole process, so they must
// be removed again or they would go on recording during later tests.
class LowLevelAllocHookTest : public testing::Test
{
protected:
    void SetUp() override
    {
        base::callOnce( MallocHook::initialHooksOnce(), &MallocHook::removeInitialHooks );
        // The list is global and still holds what the previous test recorded.
        hookEventsG.clear();
        MallocHook::newHooks.add( &newSeen );
        MallocHook::deleteHooks.add( &deleteSeen );
        MallocHook::mmapReplacement.add( &replacementSeesMask );
    }
    void TearDown() override
    {
        MallocHook::newHooks.remove( &newSeen );
        MallocHook::deleteHooks.remove( &deleteSeen );
        MallocHook::mmapReplacement.remove( &replacementSeesMask );
    }
};

}

// The default arena runs the new and delete hooks, outside its lock; other
// arenas run none.
TEST_F( LowLevelAllocHookTest, OnlyTheDefaultArenaRunsTheBlockHooks )
{
    void* blockL = LowLevelAlloc::allocate( 5 );
    LowLevelAlloc::Free( blockL );
    EXPECT_EQ( LowLevelAlloc::allocate( 0 ), nullptr );
    Arena arenaL;
    LowLevelAlloc::Free( LowLevelAlloc::allocateInArena( 5, &arenaL ) );
    LowLevelAlloc::Free( LowLevelAlloc::allocateInArena( 5, LowLevelAlloc::signalSafeArena() ) );
    // Whether a request has to map depends on what earlier tests left free in the two process-wide
    // arenas, so the mapping events are dropped before the comparison.
    hookEventsG.erase( std::remove_if( hookEventsG.begin(), hookEventsG.end(),
                                       []( const std::string& eA ) { return eA.compare( 0, 3, "map" ) == 0; } ),
                       hookEventsG.end() );
    EXPECT_EQ( hookEventsG, ( std::vector< std::string >{ "new 5", "delete" } ) );
    EXPECT_EQ( LowLevelAlloc::defaultArena()->flagsE.load(), LowLevelAlloc::kCallMallocHook );
    EXPECT_EQ( LowLevelAlloc::signalSafeArena()->flagsE.load(), LowLevelAlloc::kAsyncSignalSafe );
}

// The signal-safe arena keeps every signal blocked while it maps (without
// its lock, and past the hooks), and restores the mask afterwards.
TEST_F( LowLevelAllocHookTest, TheSignalSafeArenaMapsWithSignalsBlocked )
{
    // More than any free block: both arenas must map.
    const size_t largeL = size_t( 8 ) << 20;
    void* safeL = LowLevelAlloc::allocateInArena( largeL, LowLevelAlloc::signalSafeArena() );
    void* plainL = LowLevelAlloc::allocateInArena( largeL, LowLevelAlloc::defaultArena() );
    ASSERT_NE( safeL, nullptr );
    ASSERT_NE( plainL, nullptr );
    LowLevelAlloc::Free( safeL );
    LowLevelAlloc::Free( plainL );
    // The signal-safe arena contributes its mapping alone, with no "new" or "delete". For the
    // default arena the mapping comes before the new hook, which runs once the block exists.
    EXPECT_EQ( hookEventsG, ( std::vector< std::string >{ "map blocked blocked", "map open open",
                                                          "new " + std::to_string( largeL ), "delete" } ) );
    // Read after both arenas are done: a mask that was not restored would leave SIGUSR1 blocked in
    // this thread.
    sigset_t maskL;
    pthread_sigmask( SIG_BLOCK, nullptr, &maskL );
    EXPECT_FALSE( sigismember( &maskL, SIGUSR1 ) );
}

// Random requests of 1 byte to 200 KB and releases in random order, every
// byte of every block written and checked, against a shadow of the blocks
// handed out: no overlap, and the free list stays ordered and merged and
// tiles the mappings with the blocks handed out.
TEST( LowLevelAllocTest, RandomSequencesKeepTheArenaConsistent )
{
    // Fixed seeds make a failing run repeatable, as std::mt19937 gives the same numbers
    // everywhere. The second case runs the same kind of sequence with the signal-safe flag.
    const struct
    {
        unsigned seedE;
        bool blockSignalsE;
    } casesL[] = { { 1, false }, { 2, true }, { 3, false } };
    for( const auto& caseL : casesL )
    {
        const MappingRecorder recorderL;
        auto arenaL = std::make_unique< Arena >();
        LowLevelAlloc::initArena( arenaL.get() );
        // Stored after initArena and before the first request, so the arena works with this flag
        // from its first mapping on.
        if( caseL.blockSignalsE ) arenaL->flagsE.store( LowLevelAlloc::kAsyncSignalSafe );
        std::mt19937 randomL( caseL.seedE );
        std::map< char*, Live > liveL;
        for( int stepL = 0; stepL < 3000; ++stepL )
        {
            // An empty shadow forces an allocation and 200 live blocks force a release; in
            // between, 55 of 100 steps allocate, so the number of live blocks tends to grow.
            if( liveL.size() < 200 && ( liveL.empty() || randomL() % 100 < 55 ) )
            {
                const unsigned kindL = randomL() % 100;
                // 80 of 100 requests have 1 to 256 bytes, 16 have 257 to 4352 and 4 have 4097 to
                // 204096. The large ones exceed a 16-page mapping of 4096-byte pages at times and
                // make the arena map more.
                const size_t sizeL = kindL < 80   ? 1 + randomL() % 256
                                     : kindL < 96 ? 257 + randomL() % 4096
                                                  : 4097 + randomL() % 200000;
                char* pL = static_cast< char* >( LowLevelAlloc::allocateInArena( sizeL, arenaL.get() ) );
                ASSERT_NE( pL, nullptr );
                // The low byte of the step, so step 300 writes 44. Blocks of nearby steps differ,
                // which makes a write into a neighbour visible.
                const unsigned char fillL = static_cast< unsigned char >( stepL );
                std::memset( pL, fillL, sizeL );
                ASSERT_TRUE( liveL.emplace( pL, Live{ sizeL, fillL } ).second ) << "handed out twice";
            }
            else
            {
                auto itL = liveL.begin();
                std::advance( itL, randomL() % liveL.size() );
                // Compared before the release, because from then on the allocator may write its
                // list entries into the block.
                const std::string expectedL( itL->second.sizeE, char( itL->second.fillE ) );
                ASSERT_EQ( std::memcmp( itL->first, expectedL.data(), expectedL.size() ), 0 ) << "overwritten";
                LowLevelAlloc::Free( itL->first );
                liveL.erase( itL );
            }
            // Done on steps 0, 50 and so on up to 2950, 60 times for each case; it walks the whole
            // arena each time.
            if( stepL % 50 == 0 )
            {
                ASSERT_EQ( arenaProblem( *arenaL, liveL, recorderL.ranges() ), "" ) << stepL;
            }
        }
        // The map is not changed inside the loop, which would invalidate its iterator; it is
        // cleared afterwards, so that the last check sees no live block and demands a count of 0.
        for( const auto& [ pointerL, blockL ] : liveL )
        {
            const std::string expectedL( blockL.sizeE, char( blockL.fillE ) );
            ASSERT_EQ( std::memcmp( pointerL, expectedL.data(), expectedL.size() ), 0 ) << "overwritten";
            LowLevelAlloc::Free( pointerL );
        }
        liveL.clear();
        ASSERT_EQ( arenaProblem( *arenaL, liveL, recorderL.ranges() ), "" );
        // All released: each range of mappings is one free block.
        EXPECT_LE( freeBlocks( *arenaL ).size(), recorderL.ranges().size() );
    }
}

namespace
{

// Memory for hand-made blocks, aligned to 16 like real ones. It belongs to no arena's mappings.
alignas( 16 ) char bufferG[ 4096 ];

// Writes a block header at offsetA that is consistent in itself, so that a case can break exactly
// one property. The magic is computed in place, since it depends on the header's address. The
// block is linked into no list; a case that needs that sets forwardE itself.
FreeBlock* craftedBlock( size_t offsetA, uint32 sizeA, uint32 kA, Arena* arenaA )
{
    FreeBlock* blockL = reinterpret_cast< FreeBlock* >( bufferG + offsetA );
    blockL->headerE.sizeE = sizeA;
    blockL->headerE.magicE = LowLevelAlloc::Magic( kA, &blockL->headerE );
    blockL->headerE.arenaE = arenaA;
    blockL->levelsE = 1;
    blockL->forwardE[ 0 ] = nullptr;
    return blockL;
}

Arena* initialised()
{
    static Arena arenaL;
    LowLevelAlloc::initArena( &arenaL );
    return &arenaL;
}

// Serves only as the address of a wrong arena; nothing is allocated from it.
Arena otherG;

// Two neighbouring 32-byte blocks of a fresh arena, the first released: its
// header can then be damaged.
char* releasedBlock()
{
    static Arena arenaL;
    char* firstL = static_cast< char* >( LowLevelAlloc::allocateInArena( 16, &arenaL ) );
    // Stays allocated on purpose: it lies between the first block and the free rest, so the
    // released block can't merge and remains a separate entry at the front of the list, where the
    // next request meets it.
    LowLevelAlloc::allocateInArena( 16, &arenaL );
    LowLevelAlloc::Free( firstL );
    return firstL;
}

bool failMapping( const void*, size_t, int, int, int, base::int64, void** resultA )
{
    // ENOMEM is 12 on Linux, the number the expected message ends with. Returning true reports the
    // request as handled, so no real mapping is tried.
    errno = ENOMEM;
    *resultA = MAP_FAILED;
    return true;
}

}

TEST( LowLevelAllocTest, EveryBrokenCheckEndsTheProcessWithItsLine )
{
    // Each runE is a lambda without captures, as a plain function pointer requires, and runs in a
    // child process of its own. Damaged arenas and static objects therefore never carry over from
    // one case to the next.
    const struct
    {
        const char* nameE;
        void ( *runE )();
        int lineE;
        const char* conditionE;
        const char* explanationE;
    } casesL[] = {
        { "null arena", [] { LowLevelAlloc::allocateInArena( 8, nullptr ); }, LowLevelAlloc::kLineNullArena,
          "arena != 0", "must pass a valid arena" },
        { "request + 16 beyond 32 bits", [] { LowLevelAlloc::allocate( 0xFFFFFFF0u ); }, LowLevelAlloc::kLineOverflow,
          "sum >= a", "LowLevelAlloc arithmetic overflow" },
        { "mapping size beyond 32 bits",
          [] {
              // Adding the header still fits here, 0xFFFFFF00 + 16 = 0xFFFFFF10; only rounding up
              // to a multiple of 16 pages passes 32 bits. In the case before, 0xFFFFFFF0 + 16
              // already wraps to 0.
              static Arena arenaL;
              LowLevelAlloc::allocateInArena( 0xFFFFFF00u, &arenaL );
          },
          LowLevelAlloc::kLineOverflow, "sum >= a", "LowLevelAlloc arithmetic overflow" },
        { "block without a level", [] { LowLevelAlloc::levelsFor( 16, 32, nullptr ); }, LowLevelAlloc::kLineLevel,
          "level >= 1", "block not big enough for even one level" },
        { "removing a block that is not free",
          [] {
              FreeBlock* prevL[ LowLevelAlloc::kMaxLevel ];
              Arena* arenaL = initialised();
              // The crafted block was never inserted, so the search through the empty list can't
              // find it.
              LowLevelAlloc::remove( &arenaL->freeListE,
                                     craftedBlock( 0, 64, LowLevelAlloc::kMagicUnallocated, arenaL ), prevL );
          },
          LowLevelAlloc::kLineFound, "e == found", "element not in freelist" },
        { "freeing into the list without the allocated magic",
          [] {
              Arena* arenaL = initialised();
              // The address of levelsE is 16 bytes into the block, which is the address a caller
              // would hold.
              LowLevelAlloc::addToFreelist( &craftedBlock( 0, 64, LowLevelAlloc::kMagicUnallocated, arenaL )->levelsE,
                                            arenaL );
          },
          LowLevelAlloc::kLineAddMagic, "f->header.magic == Magic(kMagicAllocated, &f->header)",
          "bad magic number in AddToFreelist()" },
        { "freeing into another arena's list",
          [] {
              // The magic is the right one for an allocated block, so the arena pointer is the
              // only thing left to object to.
              LowLevelAlloc::addToFreelist( &craftedBlock( 0, 64, LowLevelAlloc::kMagicAllocated, &otherG )->levelsE,
                                            initialised() );
          },
          LowLevelAlloc::kLineAddArena, "f->header.arena == arena", "bad arena pointer in AddToFreelist()" },
        { "walking a level the block is not on",
          [] {
              Arena* arenaL = initialised();
              FreeBlock* blockL = craftedBlock( 0, 64, LowLevelAlloc::kMagicUnallocated, arenaL );
              // With 0 levels even level 0 is out of range, as 0 < 0 is false.
              blockL->levelsE = 0;
              LowLevelAlloc::next( 0, blockL, arenaL );
          },
          LowLevelAlloc::kLineNextLevels, "i < prev->levels", "too few levels in Next()" },
        { "a free block with a damaged magic",
          [] {
              char* blockL = releasedBlock();
              // One flipped bit is enough. The arena pointer in the same header stays intact, so
              // the next line can still read it.
              blockOf( blockL )->headerE.magicE ^= 1;
              LowLevelAlloc::allocateInArena( 16, blockOf( blockL )->headerE.arenaE );
          },
          LowLevelAlloc::kLineNextMagic, "next->header.magic == Magic(kMagicUnallocated, &next->header)",
          "bad magic number in Next()" },
        { "a free block with a damaged arena",
          [] {
              char* blockL = releasedBlock();
              // Read before the next line overwrites it; the request must go to the true arena,
              // whose list holds the damaged block.
              Arena* arenaL = blockOf( blockL )->headerE.arenaE;
              blockOf( blockL )->headerE.arenaE = &otherG;
              LowLevelAlloc::allocateInArena( 16, arenaL );
          },
          LowLevelAlloc::kLineNextArena, "next->header.arena == arena", "bad arena pointer in Next()" },
        { "a free list pointing back",
          [] {
              Arena* arenaL = initialised();
              FreeBlock* blockL = craftedBlock( 0, 64, LowLevelAlloc::kMagicUnallocated, arenaL );
              // The block follows itself, so the next address is not greater than its own. Magic
              // and arena are valid.
              blockL->forwardE[ 0 ] = blockL;
              LowLevelAlloc::next( 0, blockL, arenaL );
          },
          LowLevelAlloc::kLineNextOrder, "prev < next", "unordered freelist" },
        { "overlapping free blocks",
          [] {
              Arena* arenaL = initialised();
              FreeBlock* blockL = craftedBlock( 0, 64, LowLevelAlloc::kMagicUnallocated, arenaL );
              // The first block covers bytes 0 to 64 and the next starts at 32: the order is
              // right, but 0 + 64 < 32 is false. The first block's own fields end by byte 32, so
              // crafting the second doesn't overwrite them.
              blockL->forwardE[ 0 ] = reinterpret_cast< FreeBlock* >( bufferG + 32 );
              craftedBlock( 32, 32, LowLevelAlloc::kMagicUnallocated, arenaL );
              LowLevelAlloc::next( 0, blockL, arenaL );
          },
          LowLevelAlloc::kLineNextOverlap,
          "reinterpret_cast<char *>(prev) + prev->header.size < reinterpret_cast<char *>(next)", "malformed freelist" },
        { "a listed block of another arena",
          [] {
              Arena* arenaL = initialised();
              FreeBlock* prevL[ LowLevelAlloc::kMaxLevel ];
              FreeBlock* blockL = craftedBlock( 0, 64, LowLevelAlloc::kMagicUnallocated, &otherG );
              // The block goes into the list although its header names another arena; the mismatch
              // is meant to surface in takeBlock.
              LowLevelAlloc::insert( &arenaL->freeListE, blockL, prevL );
              LowLevelAlloc::takeBlock( blockL, 64, arenaL );
          },
          LowLevelAlloc::kLineBlockArena, "s->header.arena == arena", "" },
        { "releasing a block with a damaged magic",
          [] {
              char* blockL = static_cast< char* >( LowLevelAlloc::allocate( 16 ) );
              blockOf( blockL )->headerE.magicE = 0;
              LowLevelAlloc::Free( blockL );
          },
          LowLevelAlloc::kLineFreeMagic, "f->header.magic == Magic(kMagicAllocated, &f->header)",
          "bad magic number in Free()" },
        { "releasing a block twice",
          [] {
              void* blockL = LowLevelAlloc::allocate( 16 );
              LowLevelAlloc::Free( blockL );
              // The first release took the allocated magic away, whether the block now stands
              // alone in the free list or was merged into its left neighbour, so the second finds
              // a mismatch.
              LowLevelAlloc::Free( blockL );
          },
          LowLevelAlloc::kLineFreeMagic, "f->header.magic == Magic(kMagicAllocated, &f->header)",
          "bad magic number in Free()" },
        { "releasing into an arena that counts no block",
          [] {
              static Arena arenaL;
              void* blockL = LowLevelAlloc::allocateInArena( 16, &arenaL );
              // The block itself stays valid and passes the magic check, which leaves the count as
              // the one broken condition.
              arenaL.allocationCountE = 0;
              LowLevelAlloc::Free( blockL );
          },
          LowLevelAlloc::kLineFreeCount, "arena->allocation_count > 0", "nothing in arena to free" },
        { "a guard that was not left",
          [] { LowLevelAlloc::ArenaGuard guardL( initialised() ); }, LowLevelAlloc::kLineLeft, "left_",
          "haven't left Arena region" },
    };
    // Every case must end by SIGABRT and print the line with its own number, condition and
    // explanation, so a case that trips a different check fails as well.
    for( const auto& caseL : casesL )
        EXPECT_EXIT( caseL.runE(), testing::KilledBySignal( SIGABRT ),
                     wholeLine( checkLine( "low_level_alloc", caseL.lineE, caseL.conditionE, caseL.explanationE ) ) )
            << caseL.nameE;

    // A failed mapping names the error number.
    EXPECT_EXIT(
        {
            MallocHook::mmapReplacement.add( &failMapping );
            static Arena arenaL;
            LowLevelAlloc::allocateInArena( 1, &arenaL );
        },
        testing::KilledBySignal( SIGABRT ),
        wholeLine( "[low_level_alloc : " + std::to_string( LowLevelAlloc::kLineMmap ) + "] RAW: mmap error: 12\n" ) );
}
