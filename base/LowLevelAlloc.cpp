/*
 * Hands out blocks cut from anonymous mappings and keeps the free ones in a skip list per arena,
 * ordered by address. An allocation locks the arena through a guard, sets it up on first use,
 * takes the first free block that is large enough, maps more pages when there is none, and splits
 * off what it does not need. A release finds the arena through the header in front of the caller's
 * address, relinks the block and merges it with neighbours it touches. The lock covers the list,
 * the count and the level seed; the allocation and mapping hooks run outside it.
 */
#include "base/LowLevelAlloc.h"

#include <cerrno>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "base/MallocHook.h"
#include "base/RawLog.h"

namespace base
{

namespace
{

constexpr const char* kFile = "base/low_level_alloc";

#define LLA_CHECK( conditionA, lineA, textA, explanationA )                                                          \
    BASE_RAW_CHECK( conditionA, kFile, LowLevelAlloc::lineA, textA, explanationA )

using FreeBlock = LowLevelAlloc::FreeBlock;
using Arena = LowLevelAlloc::Arena;

// Constant initialisation makes both arenas usable before any static constructor runs; pageSizeE 0
// leaves the rest to initArena.
constinit Arena defaultArenaG;
constinit Arena signalSafeArenaG;

// The layout follows the structure, so that it holds for 4- and 8-byte
// pointers alike.
constexpr int64 kForwardOffset = int64( offsetof( FreeBlock, forwardE ) );
// With 8-byte pointers forwardE starts 24 bytes into the block, so a 32-byte block holds (32 - 24)
// / 8 = 1 link; with 4-byte pointers it starts at 20 and the same block holds 3.
constexpr int64 kLinkSize = int64( sizeof( FreeBlock* ) );
constexpr uint32 kHeaderSize = uint32( sizeof( LowLevelAlloc::BlockHeader ) );
static_assert( kHeaderSize == 16 && offsetof( FreeBlock, levelsE ) == kHeaderSize,
               "the caller's address lies 16 bytes into the block" );

constexpr int32 granularity()
{
    int32 roundUpL = 1;
    while( uint32( roundUpL ) < kHeaderSize ) roundUpL *= 2;
    return roundUpL;
}

bool below( const void* aA, const void* bA )
{
    return reinterpret_cast< uintptr_t >( aA ) < reinterpret_cast< uintptr_t >( bA );
}

FreeBlock* blockOf( void* blockA )
{
    return reinterpret_cast< FreeBlock* >( static_cast< char* >( blockA ) - kHeaderSize );
}

// Sizes are 32 bits wide on every target.
uint32 checkedAdd( uint64 aA, uint64 bA )
{
    // The first comparison catches a wrapped 64-bit sum, the second a sum too large for sizeE.
    const uint64 sumL = aA + bA;
    LLA_CHECK( sumL >= aA && sumL <= 0xFFFFFFFFu, kLineOverflow, "sum >= a", "LowLevelAlloc arithmetic overflow" );
    return uint32( sumL );
}

// alignA must be a power of two, because the mask clears the low bits: 116 at alignment 16 gives
// 131 & ~15 = 128.
uint32 roundUp( uint64 sizeA, uint32 alignA ) { return checkedAdd( sizeA, alignA - 1 ) & ~( alignA - 1 ); }

// The number of draws of the generator until bit 30 of its state is set.
int32 randomLevels( uint32* seedA )
{
    // The result is at least 1, and larger values grow rarer, which thins out the upper levels.
    // From state 0 the first draw gives 12345, bit 30 clear, and the second 3554416254, bit 30
    // set, so the result is 2.
    int32 drawsL = 0;
    do
    {
        *seedA = *seedA * 1103515245u + 12345u;
        ++drawsL;
    } while( ( ( *seedA >> 30 ) & 1 ) == 0 );
    return drawsL;
}

void* allocFromArena( size_t requestA, Arena* arenaA )
{
    if( requestA == 0 ) return nullptr;
    LowLevelAlloc::ArenaGuard guardL( arenaA );
    LowLevelAlloc::initArena( arenaA );
    // A request of 1 byte needs 17 with its header and becomes 32; one of 100 needs 116 and
    // becomes 128. The result is therefore never below minSizeE.
    const uint32 neededL = roundUp( checkedAdd( requestA, kHeaderSize ), uint32( arenaA->roundUpE ) );
    FreeBlock* blockL = nullptr;
    for( ;; )
    {
        // Without a seed levelsFor gives the fewest levels that a free block of this size can
        // have, so every block large enough is linked on levelL and the walk can skip smaller
        // ones. For 128 bytes and minimum 32 there are two halvings plus 1, hence level index 2.
        const int32 levelL = LowLevelAlloc::levelsFor( neededL, arenaA->minSizeE, nullptr ) - 1;
        // next() is fatal for a level the head does not have, so an empty list, with levelsE 0,
        // must go straight to mapping.
        if( levelL < arenaA->freeListE.levelsE )
        {
            FreeBlock* beforeL = &arenaA->freeListE;
            while( ( blockL = LowLevelAlloc::next( levelL, beforeL, arenaA ) ) != nullptr
                   && blockL->headerE.sizeE < neededL )
                beforeL = blockL;
            if( blockL != nullptr ) break;
        }
        // Nothing fits: map more, without the lock (signals stay blocked).
        arenaA->lockWordE.unlock();
        // With 4096-byte pages this rounds to multiples of 65536, so one mapping serves many small
        // requests.
        const uint32 mapSizeL = roundUp( neededL, uint32( arenaA->pageSizeE ) * 16 );
        const int protectionL = PROT_READ | PROT_WRITE;
        const int flagsL = MAP_ANONYMOUS | MAP_PRIVATE;
        // The arena's address decides here, not its flags. The hooks that map64 runs may
        // themselves allocate from this arena, which is why the lock was dropped first.
        void* pagesL = arenaA == &signalSafeArenaG
                           ? MallocHook::mapUnhooked( nullptr, mapSizeL, protectionL, flagsL, -1, 0 )
                           : MallocHook::map64( nullptr, mapSizeL, protectionL, flagsL, -1, 0 );
        if( pagesL == MAP_FAILED ) rawLog( kLogFatal, kFile, LowLevelAlloc::kLineMmap, "mmap error: %d", errno );
        arenaA->lockWordE.lock();
        FreeBlock* newL = static_cast< FreeBlock* >( pagesL );
        // The fresh mapping is dressed up as an allocated block because addToFreelist accepts
        // nothing else. allocationCountE stays as it is, since no caller holds this block. The
        // loop then searches again from the head, as other threads may have changed the list while
        // the lock was free.
        newL->headerE.sizeE = mapSizeL;
        newL->headerE.magicE = LowLevelAlloc::Magic( LowLevelAlloc::kMagicAllocated, &newL->headerE );
        newL->headerE.arenaE = arenaA;
        LowLevelAlloc::addToFreelist( &newL->levelsE, arenaA );
    }
    void* resultL = LowLevelAlloc::takeBlock( blockL, neededL, arenaA );
    guardL.leave();
    return resultL;
}

}

LowLevelAlloc::Arena* LowLevelAlloc::defaultArena() { return &defaultArenaG; }

LowLevelAlloc::Arena* LowLevelAlloc::signalSafeArena() { return &signalSafeArenaG; }

LowLevelAlloc::ArenaGuard::ArenaGuard( Arena* arenaA ) : arenaE( arenaA )
{
    // The signal-safe arena is recognised by address because its flag is stored only by initArena,
    // which runs after the first guard has been taken.
    if( arenaA == &signalSafeArenaG || ( arenaA->flagsE.load( std::memory_order_relaxed ) & kAsyncSignalSafe ) != 0 )
    {
        sigset_t allL;
        sigfillset( &allL );
        maskValidE = pthread_sigmask( SIG_BLOCK, &allL, &maskE ) == 0;
    }
    // Locking comes after blocking: a handler that interrupted this thread between the two could
    // wait for a lock its own thread holds.
    arenaE->lockWordE.lock();
}

LowLevelAlloc::ArenaGuard::~ArenaGuard() { LLA_CHECK( leftE, kLineLeft, "left_", "haven't left Arena region" ); }

void LowLevelAlloc::ArenaGuard::leave()
{
    // The unlock comes first, since a pending signal may be delivered as soon as the mask is
    // restored, and its handler may need this lock.
    arenaE->lockWordE.unlock();
    if( maskValidE ) pthread_sigmask( SIG_SETMASK, &maskE, nullptr );
    leftE = true;
}

void LowLevelAlloc::initArena( Arena* arenaA )
{
    // The page size doubles as the mark of an initialised arena, so this test and the writes below
    // need the arena's lock.
    if( arenaA->pageSizeE != 0 ) return;
    arenaA->pageSizeE = getpagesize();
    arenaA->roundUpE = granularity();
    arenaA->minSizeE = 2 * arenaA->roundUpE;
    // Size 0 keeps coalesce from merging the head with the first block, because the head's end is
    // then its own address.
    arenaA->freeListE.headerE.sizeE = 0;
    arenaA->freeListE.headerE.magicE = Magic( kMagicUnallocated, &arenaA->freeListE.headerE );
    arenaA->freeListE.headerE.arenaE = arenaA;
    arenaA->freeListE.levelsE = 0;
    for( FreeBlock*& forwardL : arenaA->freeListE.forwardE ) forwardL = nullptr;
    arenaA->allocationCountE = 0;
    // The store replaces whatever flagsE held, so flags given to another arena last only when set
    // after this step.
    const int32 flagsL = arenaA == &defaultArenaG ? kCallMallocHook : arenaA == &signalSafeArenaG ? kAsyncSignalSafe : 0;
    arenaA->flagsE.store( flagsL, std::memory_order_relaxed );
}

int32 LowLevelAlloc::levelsFor( uint32 sizeA, int32 baseA, uint32* seedA )
{
    // The forward entries that fit in the block.
    const int64 maxL = ( int64( sizeA ) - kForwardOffset ) / kLinkSize;
    int32 levelL = 0;
    // A block of 64 bytes with base 32 is halved once; two draws then make 3 levels. A 32-byte
    // block is not halved, and with 8-byte pointers its single link cuts any draw down to 1.
    for( uint32 restL = sizeA; restL > uint32( baseA ); restL >>= 1 ) ++levelL;
    levelL += seedA != nullptr ? randomLevels( seedA ) : 1;
    if( levelL > maxL ) levelL = int32( maxL );
    if( levelL > kMaxLevel - 1 ) levelL = kMaxLevel - 1;
    LLA_CHECK( levelL >= 1, kLineLevel, "level >= 1", "block not big enough for even one level" );
    return levelL;
}

LowLevelAlloc::FreeBlock* LowLevelAlloc::search( FreeBlock* headA, FreeBlock* eA, FreeBlock** prevA )
{
    FreeBlock* pL = headA;
    // Each level continues from the block reached on the level above. Entries of prevA at or above
    // the head's levelsE are left unwritten.
    for( int32 levelL = headA->levelsE - 1; levelL >= 0; --levelL )
    {
        for( FreeBlock* nL; ( nL = pL->forwardE[ levelL ] ) != nullptr && below( nL, eA ); ) pL = nL;
        prevA[ levelL ] = pL;
    }
    return headA->levelsE == 0 ? nullptr : prevA[ 0 ]->forwardE[ 0 ];
}

void LowLevelAlloc::insert( FreeBlock* headA, FreeBlock* eA, FreeBlock** prevA )
{
    search( headA, eA, prevA );
    // search filled no entry for levels the list did not have yet; there the head itself comes
    // before eA. With 2 levels in the list and 4 in eA, entries 2 and 3 become the head.
    for( ; headA->levelsE < eA->levelsE; ++headA->levelsE ) prevA[ headA->levelsE ] = headA;
    for( int32 iL = 0; iL < eA->levelsE; ++iL )
    {
        eA->forwardE[ iL ] = prevA[ iL ]->forwardE[ iL ];
        prevA[ iL ]->forwardE[ iL ] = eA;
    }
}

void LowLevelAlloc::remove( FreeBlock* headA, FreeBlock* eA, FreeBlock** prevA )
{
    FreeBlock* foundL = search( headA, eA, prevA );
    // Checked before any link changes. The loop at the end trims empty top levels, so that levelsE
    // counts only levels that hold a block.
    LLA_CHECK( eA == foundL, kLineFound, "e == found", "element not in freelist" );
    for( int32 iL = 0; iL < eA->levelsE; ++iL )
        if( prevA[ iL ]->forwardE[ iL ] == eA ) prevA[ iL ]->forwardE[ iL ] = eA->forwardE[ iL ];
    while( headA->levelsE > 0 && headA->forwardE[ headA->levelsE - 1 ] == nullptr ) --headA->levelsE;
}

LowLevelAlloc::FreeBlock* LowLevelAlloc::next( int32 iA, FreeBlock* prevA, Arena* arenaA )
{
    LLA_CHECK( iA < prevA->levelsE, kLineNextLevels, "i < prev->levels", "too few levels in Next()" );
    FreeBlock* nextL = prevA->forwardE[ iA ];
    if( nextL == nullptr ) return nullptr;
    LLA_CHECK( nextL->headerE.magicE == Magic( kMagicUnallocated, &nextL->headerE ), kLineNextMagic,
               "next->header.magic == Magic(kMagicUnallocated, &next->header)", "bad magic number in Next()" );
    LLA_CHECK( nextL->headerE.arenaE == arenaA, kLineNextArena, "next->header.arena == arena",
               "bad arena pointer in Next()" );
    // The head lies in the arena object and not among the mapped blocks, so its address says
    // nothing about order.
    if( prevA != &arenaA->freeListE )
    {
        LLA_CHECK( below( prevA, nextL ), kLineNextOrder, "prev < next", "unordered freelist" );
        LLA_CHECK( below( reinterpret_cast< char* >( prevA ) + prevA->headerE.sizeE, nextL ), kLineNextOverlap,
                   "reinterpret_cast<char *>(prev) + prev->header.size < reinterpret_cast<char *>(next)",
                   "malformed freelist" );
    }
    return nextL;
}

void LowLevelAlloc::addToFreelist( void* blockA, Arena* arenaA )
{
    FreeBlock* fL = blockOf( blockA );
    LLA_CHECK( fL->headerE.magicE == Magic( kMagicAllocated, &fL->headerE ), kLineAddMagic,
               "f->header.magic == Magic(kMagicAllocated, &f->header)", "bad magic number in AddToFreelist()" );
    LLA_CHECK( fL->headerE.arenaE == arenaA, kLineAddArena, "f->header.arena == arena",
               "bad arena pointer in AddToFreelist()" );
    fL->levelsE = levelsFor( fL->headerE.sizeE, arenaA->minSizeE, &arenaA->seedE );
    FreeBlock* prevL[ kMaxLevel ];
    insert( &arenaA->freeListE, fL, prevL );
    // The mark has to precede the merges: if the left neighbour absorbs fL, its magic becomes 0
    // and must stay so.
    fL->headerE.magicE = Magic( kMagicUnallocated, &fL->headerE );
    // The right side goes first. Merging into the left neighbour first would take fL out of the
    // list before its own merge. prevL[ 0 ] stays valid, since this call removes at most the block
    // after fL.
    coalesce( fL );
    coalesce( prevL[ 0 ] );
}

void LowLevelAlloc::coalesce( FreeBlock* aA )
{
    FreeBlock* nL = aA->forwardE[ 0 ];
    if( nL == nullptr || reinterpret_cast< char* >( aA ) + aA->headerE.sizeE != reinterpret_cast< char* >( nL ) )
        return;
    // Neighbouring mappings on a 64-bit host could add up beyond a size.
    if( uint64( aA->headerE.sizeE ) + nL->headerE.sizeE > 0xFFFFFFFFu ) return;
    Arena* arenaL = aA->headerE.arenaE;
    aA->headerE.sizeE += nL->headerE.sizeE;
    // Zero matches neither magic: headers are 16-byte aligned, so their addresses end in hex 0,
    // while the two constants end in 5 and A.
    nL->headerE.magicE = 0;
    nL->headerE.arenaE = nullptr;
    FreeBlock* prevL[ kMaxLevel ];
    remove( &arenaL->freeListE, nL, prevL );
    remove( &arenaL->freeListE, aA, prevL );
    // The larger size may call for more levels, and the search in allocFromArena relies on them,
    // so the block is unlinked and inserted afresh.
    aA->levelsE = levelsFor( aA->headerE.sizeE, arenaL->minSizeE, &arenaL->seedE );
    insert( &arenaL->freeListE, aA, prevL );
}

void* LowLevelAlloc::takeBlock( FreeBlock* sA, uint32 neededA, Arena* arenaA )
{
    FreeBlock* prevL[ kMaxLevel ];
    // Unlinking must precede the split, because the rest's header can overwrite sA's links: with
    // 8-byte pointers 20 links reach 184 bytes into the block, while a rest after 128 bytes starts
    // among them.
    remove( &arenaA->freeListE, sA, prevL );
    // Taking 128 from 65536 leaves 65408, which becomes a free block. A rest of 16 is too small
    // for one; it stays in sA, whose sizeE still counts it, so Free gets it back.
    if( sA->headerE.sizeE - neededA >= uint32( arenaA->minSizeE ) )
    {
        FreeBlock* restL = reinterpret_cast< FreeBlock* >( reinterpret_cast< char* >( sA ) + neededA );
        restL->headerE.sizeE = sA->headerE.sizeE - neededA;
        restL->headerE.magicE = Magic( kMagicAllocated, &restL->headerE );
        restL->headerE.arenaE = arenaA;
        addToFreelist( &restL->levelsE, arenaA );
        sA->headerE.sizeE = neededA;
    }
    sA->headerE.magicE = Magic( kMagicAllocated, &sA->headerE );
    LLA_CHECK( sA->headerE.arenaE == arenaA, kLineBlockArena, "s->header.arena == arena", "" );
    ++arenaA->allocationCountE;
    return &sA->levelsE;
}

void* LowLevelAlloc::allocate( size_t requestA )
{
    void* resultL = allocFromArena( requestA, &defaultArenaG );
    // The flags are read after the allocation because the first one sets them. The guard has been
    // left by now, so a hook may allocate too.
    if( resultL != nullptr && ( defaultArenaG.flagsE.load( std::memory_order_relaxed ) & kCallMallocHook ) != 0 )
        MallocHook::invokeNewHook( resultL, requestA );
    return resultL;
}

void* LowLevelAlloc::allocateInArena( size_t requestA, Arena* arenaA )
{
    LLA_CHECK( arenaA != nullptr, kLineNullArena, "arena != 0", "must pass a valid arena" );
    void* resultL = allocFromArena( requestA, arenaA );
    if( resultL != nullptr && ( arenaA->flagsE.load( std::memory_order_relaxed ) & kCallMallocHook ) != 0 )
        MallocHook::invokeNewHook( resultL, requestA );
    return resultL;
}

void LowLevelAlloc::Free( void* blockA )
{
    if( blockA == nullptr ) return;
    FreeBlock* fL = blockOf( blockA );
    // A block that is already in the free list carries the other magic, so releasing it again ends
    // here, before its arena pointer is used.
    LLA_CHECK( fL->headerE.magicE == Magic( kMagicAllocated, &fL->headerE ), kLineFreeMagic,
               "f->header.magic == Magic(kMagicAllocated, &f->header)", "bad magic number in Free()" );
    Arena* arenaL = fL->headerE.arenaE;
    // The delete hooks run before the lock is taken and while the block's contents are still
    // untouched.
    if( ( arenaL->flagsE.load( std::memory_order_relaxed ) & kCallMallocHook ) != 0 && !MallocHook::deleteHooks.isEmpty() )
        MallocHook::invokeDeleteHook( blockA );
    ArenaGuard guardL( arenaL );
    addToFreelist( blockA, arenaL );
    LLA_CHECK( arenaL->allocationCountE > 0, kLineFreeCount, "arena->allocation_count > 0", "nothing in arena to free" );
    --arenaL->allocationCountE;
    guardL.leave();
}

}
