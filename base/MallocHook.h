#ifndef BASE_MALLOC_HOOK_H
#define BASE_MALLOC_HOOK_H

#include <atomic>
#include <cstddef>

#include "base/Once.h"
#include "base/SpinLock.h"
#include "base/Types.h"

// Lists of callbacks on memory events (a block of the arena allocator handed
// out or released; memory mapped, unmapped or remapped; the program break
// about to move), two lists of replacements that may take over mapping and
// unmapping, and the mapping entry points that run them around the system
// calls. The entry points lie in the section "malloc_hook", whose bounds
// __start_malloc_hook and __stop_malloc_hook the shared library exports, so
// that an observer can tell return addresses inside them; they are hidden and
// replace nothing of the platform. Nothing in this system attaches an
// observer.

namespace base
{

// The lock that every change of any hook list takes.
SpinLock& hookListLock();

// Up to seven callbacks. Reads take no lock (each load is sequentially
// consistent); changes take hookListLock(). A callback removed while another
// thread traverses may still be called once by that thread.
template< class Hook >
class HookList
{
public:
    static constexpr int32 kSlots = 7;

    constexpr HookList() = default;
    // A list that starts with one callback.
    explicit constexpr HookList( Hook initialA ) : usedEndE( 1 ), slotsE{ initialA } {}
    HookList( const HookList& ) = delete;
    HookList& operator=( const HookList& ) = delete;

    // One past the highest slot that may be in use.
    int32 usedEnd() const { return usedEndE.load( std::memory_order_seq_cst ); }
    bool isEmpty() const { return usedEnd() == 0; }

    // Copies the callbacks below usedEnd, in slot order, at most countA of
    // them, into outA; returns how many.
    int32 traverse( Hook* outA, int32 countA ) const
    {
        const int32 endL = usedEnd();
        int32 copiedL = 0;
        for( int32 iL = 0; iL < endL && copiedL < countA; ++iL )
            if( Hook hookL = slotsE[ iL ].load( std::memory_order_seq_cst ) ) outA[ copiedL++ ] = hookL;
        return copiedL;
    }

    // Puts hookA into the first free slot; false when all seven are in use.
    bool add( Hook hookA )
    {
        SpinLockHolder holderL( hookListLock() );
        for( int32 iL = 0; iL < kSlots; ++iL )
            if( slotsE[ iL ].load( std::memory_order_relaxed ) == nullptr )
            {
                slotsE[ iL ].store( hookA, std::memory_order_seq_cst );
                if( iL >= usedEndE.load( std::memory_order_relaxed ) )
                    usedEndE.store( iL + 1, std::memory_order_seq_cst );
                return true;
            }
        return false;
    }

    // Clears the slot below usedEnd that holds hookA and, when it was the last
    // used one, lowers usedEnd past every trailing free slot; false (nothing
    // changed) when no slot holds it.
    bool remove( Hook hookA )
    {
        SpinLockHolder holderL( hookListLock() );
        const int32 endL = usedEndE.load( std::memory_order_relaxed );
        int32 iL = 0;
        while( iL < endL && slotsE[ iL ].load( std::memory_order_relaxed ) != hookA ) ++iL;
        if( iL == endL ) return false;
        slotsE[ iL ].store( nullptr, std::memory_order_seq_cst );
        if( iL == endL - 1 )
        {
            int32 newEndL = iL;
            while( newEndL > 0 && slotsE[ newEndL - 1 ].load( std::memory_order_relaxed ) == nullptr ) --newEndL;
            usedEndE.store( newEndL, std::memory_order_seq_cst );
        }
        return true;
    }

private:
    std::atomic< int32 > usedEndE{ 0 };
    std::atomic< Hook > slotsE[ kSlots ]{};
};

class MallocHook
{
public:
    typedef void ( *NewHook )( const void* blockA, size_t sizeA );
    typedef void ( *DeleteHook )( const void* blockA );
    typedef void ( *PreMmapHook )( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                   int64 offsetA );
    typedef void ( *MmapHook )( const void* resultA, const void* startA, size_t sizeA, int protectionA, int flagsA,
                                int fdA, int64 offsetA );
    typedef void ( *MunmapHook )( const void* addressA, size_t sizeA );
    typedef void ( *MremapHook )( const void* resultA, const void* oldAddressA, size_t oldSizeA, size_t newSizeA,
                                  int flagsA, const void* newAddressA );
    typedef void ( *PreSbrkHook )( ptrdiff_t incrementA );
    // A replacement that handles the call writes the result through resultA
    // and returns true.
    typedef bool ( *MmapReplacement )( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                       int64 offsetA, void** resultA );
    typedef bool ( *MunmapReplacement )( const void* addressA, size_t sizeA, int* resultA );

    // The lists. Three start with their initial hook; the first event that
    // reaches one of those removes all three.
    static HookList< NewHook > newHooks;
    static HookList< DeleteHook > deleteHooks;
    static HookList< PreMmapHook > preMmapHooks;
    static HookList< MmapHook > mmapHooks;
    static HookList< MunmapHook > munmapHooks;
    static HookList< MremapHook > mremapHooks;
    static HookList< PreSbrkHook > preSbrkHooks;
    static HookList< MmapReplacement > mmapReplacement;
    static HookList< MunmapReplacement > munmapReplacement;

    static bool RemoveNewHook( NewHook hookA ) { return newHooks.remove( hookA ); }
    static bool RemovePreMmapHook( PreMmapHook hookA ) { return preMmapHooks.remove( hookA ); }
    static bool RemovePreSbrkHook( PreSbrkHook hookA ) { return preSbrkHooks.remove( hookA ); }

    // Each calls every callback of its list in slot order; an empty list
    // returns at once. The replacements call only the first callback and
    // return what it returns (false for an empty list).
    static void invokeNewHook( const void* blockA, size_t sizeA );
    static void invokeDeleteHook( const void* blockA );
    static void invokePreMmapHook( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                   int64 offsetA );
    static void invokeMmapHook( const void* resultA, const void* startA, size_t sizeA, int protectionA, int flagsA,
                                int fdA, int64 offsetA );
    static void invokeMunmapHook( const void* addressA, size_t sizeA );
    static void invokeMremapHook( const void* resultA, const void* oldAddressA, size_t oldSizeA, size_t newSizeA,
                                  int flagsA, const void* newAddressA );
    // Also returns at once for an increment of 0.
    static void invokePreSbrkHook( ptrdiff_t incrementA );
    static bool invokeMmapReplacement( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                       int64 offsetA, void** resultA );
    static bool invokeMunmapReplacement( const void* addressA, size_t sizeA, int* resultA );

    // The initial hooks: each removes the three initial hooks (once per
    // process) and passes its event on to what else its list holds.
    static void InitialNewHook( const void* blockA, size_t sizeA );
    static void InitialPreMMapHook( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                    int64 offsetA );
    static void InitialPreSbrkHook( ptrdiff_t incrementA );
    // The removal step itself; a hook that is not in its list is fatal
    // ("Check MallocHook::Remove...(&Initial...) failed: " at lines 100 to
    // 102 of base/malloc_hook).
    static void removeInitialHooks();
    // The one-time flag of that removal.
    static OnceFlag& initialHooksOnce();
    static constexpr int32 kLineRemoveNewHook = 100;
    static constexpr int32 kLineRemovePreMmapHook = 101;
    static constexpr int32 kLineRemovePreSbrkHook = 102;

    // The mapping entry points; each takes the platform's arguments and
    // returns its result (MAP_FAILED with errno on failure).
    // Mapping: the pre-mmap hooks, the mmap replacement or a direct mapping,
    // then the mmap hooks with the result.
    static void* map64( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA, int64 offsetA );
    // The same with a 32-bit offset, widened with zeros.
    static void* map( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA, int32 offsetA );
    // The mmap replacement or a direct mapping, and no hooks: for the arena
    // that serves signal handlers.
    static void* mapUnhooked( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA, int64 offsetA );
    // The munmap hooks, then the munmap replacement or the system call.
    static int unmap( void* addressA, size_t sizeA );
    // The system call, then the mremap hooks with the result.
    static void* remap( void* oldAddressA, size_t oldSizeA, size_t newSizeA, int flagsA, void* newAddressA );

    // The direct mapping: an offset that is negative or not a multiple of the
    // page size fails with EINVAL and no system call; otherwise the page-offset
    // mapping call gets the offset in pages.
    static void* directMap( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA, int64 offsetA );
    // The page-offset mapping call: mmap2 where the platform has it (32-bit
    // ARM), else mmap with the offset in bytes. A page offset beyond what the
    // call takes fails with EINVAL.
    static void* pageOffsetMap( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA, uint64 pagesA );

    // Whether addressA lies in the code of the entry points.
    static bool inHookCode( const void* addressA );
};

}

#endif
