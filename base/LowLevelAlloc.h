#ifndef BASE_LOW_LEVEL_ALLOC_H
#define BASE_LOW_LEVEL_ALLOC_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <signal.h>

#include "base/SpinLock.h"
#include "base/Types.h"

// A small allocator on anonymous mappings that never calls the general heap,
// so that it can serve code inside the heap's own machinery, inside the
// allocation hooks and, for one arena, inside signal handlers. Each arena
// keeps its free blocks in one skip list ordered by address, splits blocks
// on allocation and merges neighbours on release; every block header carries
// a magic word. Memory is never given back to the system. Every broken check
// ends the process through the raw log ("Check %s failed: %s", source path
// base/low_level_alloc, the line of kLine...).

namespace base
{

class LowLevelAlloc
{
public:
    struct Arena;

    // At the start of every block, allocated or free: 16 bytes on every
    // target (the alignment is what pads it on 32-bit ones).
    struct alignas( 16 ) BlockHeader
    {
        // The whole block in bytes, header included.
        uint32 sizeE = 0;
        // Magic( kMagicAllocated or kMagicUnallocated, this ); 0 once merged
        // into its left neighbour.
        uint32 magicE = 0;
        // The owning arena; null once merged.
        Arena* arenaE = nullptr;
    };

    // Skip-list levels: a block takes part in 1 to kMaxLevel - 1 of them.
    static constexpr int32 kMaxLevel = 30;

    // A free block; an allocated one hands out the address of levelsE. Only
    // the forward entries of its levels lie inside the block.
    struct FreeBlock
    {
        BlockHeader headerE;
        int32 levelsE = 0;
        FreeBlock* forwardE[ kMaxLevel ] = {};
    };

    static constexpr uint32 kMagicAllocated = 0x4C833E95u;
    static constexpr uint32 kMagicUnallocated = ~kMagicAllocated;
    // k XOR the low 32 bits of the header's address.
    static uint32 Magic( uint32 kA, const BlockHeader* headerA )
    {
        return kA ^ uint32( reinterpret_cast< uintptr_t >( headerA ) );
    }

    // Bit 0: the allocation hooks run for the arena's blocks. Bit 1: all
    // signals are blocked while the arena's lock is held.
    static constexpr int32 kCallMallocHook = 1;
    static constexpr int32 kAsyncSignalSafe = 2;

    // An arena, uninitialised (pageSizeE 0) until its first allocation. A
    // static arena other than the two of the library starts without flags.
    struct Arena
    {
        constexpr Arena() = default;
        Arena( const Arena& ) = delete;
        Arena& operator=( const Arena& ) = delete;

        SpinLock lockWordE;
        // The skip-list head: size 0, the free magic, this arena, levelsE the
        // highest level in use.
        FreeBlock freeListE;
        // Blocks handed out and not yet released.
        int32 allocationCountE = 0;
        std::atomic< int32 > flagsE{ 0 };
        int32 pageSizeE = 0;
        // The allocation granularity, 16 (the smallest power of two not below
        // the header's size), and the smallest block, twice that.
        int32 roundUpE = 0;
        int32 minSizeE = 0;
        // The state of the level generator.
        uint32 seedE = 0;
    };

    // A block of at least requestA bytes from the default arena, then the
    // new hooks with its address and requestA; null for 0 bytes.
    static void* allocate( size_t requestA );
    // The same from arenaA (a null arena is fatal); the new hooks run when
    // the arena's flags ask for them.
    static void* allocateInArena( size_t requestA, Arena* arenaA );
    // Releases a block of any arena, after the delete hooks when its arena
    // asks for them; null does nothing.
    static void Free( void* blockA );

    // The default arena (hooks) and the arena that signal handlers may use
    // (signals blocked; its mappings bypass the hooks).
    static Arena* defaultArena();
    static Arena* signalSafeArena();

    // The line each check reports.
    enum CheckLine : int32
    {
        kLineLeft = 230,
        kLineLevel = 260,
        kLineFound = 300,
        kLineAddMagic = 340,
        kLineAddArena = 341,
        kLineNextLevels = 380,
        kLineNextMagic = 381,
        kLineNextArena = 382,
        kLineNextOrder = 383,
        kLineNextOverlap = 384,
        kLineOverflow = 420,
        kLineMmap = 430,
        kLineBlockArena = 440,
        kLineNullArena = 445,
        kLineFreeMagic = 446,
        kLineFreeCount = 447,
    };

    // ---- The allocator's steps, public so that tests reach each check on
    // blocks they build. All but the guard expect the arena's lock held.

    // Takes the arena's lock; for the signal-safe arena and any arena with
    // kAsyncSignalSafe all signals are blocked first. leave() releases the
    // lock and then restores the mask; a guard destroyed before leave() is
    // fatal.
    class ArenaGuard
    {
    public:
        explicit ArenaGuard( Arena* arenaA );
        ~ArenaGuard();
        ArenaGuard( const ArenaGuard& ) = delete;
        ArenaGuard& operator=( const ArenaGuard& ) = delete;
        void leave();

    private:
        bool leftE = false;
        bool maskValidE = false;
        Arena* arenaE;
        sigset_t maskE;
    };

    // Initialises an arena that is not yet (pageSizeE 0).
    static void initArena( Arena* arenaA );

    // The levels of a free block of sizeA bytes: the halvings of sizeA down
    // to baseA, plus 1 (without a seed) or the draws of the generator until
    // bit 30 is set (with one); at most as many as its forward entries that
    // fit in the block and kMaxLevel - 1. Below 1 is fatal.
    static int32 levelsFor( uint32 sizeA, int32 baseA, uint32* seedA );

    // The skip list from headA, ordered by address. search records in prevA
    // the last block before eA on each level and returns the level-0
    // successor of that record; insert links eA on its levels; remove
    // unlinks eA, which must be in the list.
    static FreeBlock* search( FreeBlock* headA, FreeBlock* eA, FreeBlock** prevA );
    static void insert( FreeBlock* headA, FreeBlock* eA, FreeBlock** prevA );
    static void remove( FreeBlock* headA, FreeBlock* eA, FreeBlock** prevA );

    // The block after prevA on level iA of arenaA's list, checked.
    static FreeBlock* next( int32 iA, FreeBlock* prevA, Arena* arenaA );

    // Puts the allocated block whose caller address is blockA into arenaA's
    // list and merges it with both neighbours.
    static void addToFreelist( void* blockA, Arena* arenaA );
    // Merges aA with its level-0 successor when that starts right at its end.
    static void coalesce( FreeBlock* aA );

    // Takes sA (in arenaA's list, at least neededA bytes) out of the list,
    // splits off the rest when it makes a block of its own, marks it
    // allocated and returns its caller address.
    static void* takeBlock( FreeBlock* sA, uint32 neededA, Arena* arenaA );
};

}

#endif
