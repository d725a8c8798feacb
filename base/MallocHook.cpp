/*
 * Runs registered callbacks around memory events and wraps the system calls that map, unmap and
 * remap memory. A mapping entry point announces the event, offers the work to the first
 * replacement callback, and otherwise goes through directMap and pageOffsetMap to the kernel.
 * Callbacks run from a local copy of their list, without the list lock. Three lists start with an
 * initial hook; the first event to reach one of them removes all three under a shared one-time
 * flag and is then raised again.
 */
#include "base/MallocHook.h"

#include <cerrno>
#include <climits>
#include <cstdint>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/RawLog.h"

// The bounds of the entry points' section, made by the linker.
extern "C" char __start_malloc_hook[];
// The linker derives these two names from the section's name, so they must change together with
// the string in BASE_HOOK_SECTION.
extern "C" char __stop_malloc_hook[];

// Inlined into a caller, an entry point's code would land outside the section and inHookCode would
// miss its return addresses; noinline prevents that.
#define BASE_HOOK_SECTION __attribute__( ( section( "malloc_hook" ), noinline ) )

namespace base
{

namespace
{

constexpr const char* kFile = "base/malloc_hook";

// One lock serves the changes of all lists, so a callback list must not be changed by code that
// already holds it.
constinit SpinLock hookListLockG;
constinit OnceFlag removeInitialHooksOnceG;

// Calls every callback of listA with the event's arguments.
template< class Hook, class... Args >
void invokeAll( const HookList< Hook >& listA, Args... argsA )
{
    if( listA.isEmpty() ) return;
    // The copy has room for every slot, so no callback is cut off. Because no lock is held during
    // the calls, a callback may add or remove hooks; such a change does not affect the copy being
    // worked through.
    Hook hooksL[ HookList< Hook >::kSlots ];
    const int32 countL = listA.traverse( hooksL, HookList< Hook >::kSlots );
    for( int32 iL = 0; iL < countL; ++iL ) hooksL[ iL ]( argsA... );
}

// Calls the first callback of listA; true when it handled the event.
template< class Hook, class... Args >
bool invokeFirst( const HookList< Hook >& listA, Args... argsA )
{
    if( listA.isEmpty() ) return false;
    Hook hooksL[ HookList< Hook >::kSlots ];
    const int32 countL = listA.traverse( hooksL, HookList< Hook >::kSlots );
    // The count is tested again because the last callback may have been removed since isEmpty,
    // which would leave hooksL[ 0 ] unset.
    return countL > 0 && hooksL[ 0 ]( argsA... );
}

}

SpinLock& hookListLock() { return hookListLockG; }

OnceFlag& MallocHook::initialHooksOnce() { return removeInitialHooksOnceG; }

// Constant initialisation has the lists ready for allocations made by static constructors, with
// the initial hooks already in slot 0.
constinit HookList< MallocHook::NewHook > MallocHook::newHooks( &MallocHook::InitialNewHook );
constinit HookList< MallocHook::DeleteHook > MallocHook::deleteHooks;
constinit HookList< MallocHook::PreMmapHook > MallocHook::preMmapHooks( &MallocHook::InitialPreMMapHook );
constinit HookList< MallocHook::MmapHook > MallocHook::mmapHooks;
constinit HookList< MallocHook::MunmapHook > MallocHook::munmapHooks;
constinit HookList< MallocHook::MremapHook > MallocHook::mremapHooks;
constinit HookList< MallocHook::PreSbrkHook > MallocHook::preSbrkHooks( &MallocHook::InitialPreSbrkHook );
constinit HookList< MallocHook::MmapReplacement > MallocHook::mmapReplacement;
constinit HookList< MallocHook::MunmapReplacement > MallocHook::munmapReplacement;

void MallocHook::invokeNewHook( const void* blockA, size_t sizeA ) { invokeAll( newHooks, blockA, sizeA ); }

void MallocHook::invokeDeleteHook( const void* blockA ) { invokeAll( deleteHooks, blockA ); }

void MallocHook::invokePreMmapHook( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                    int64 offsetA )
{
    invokeAll( preMmapHooks, startA, sizeA, protectionA, flagsA, fdA, offsetA );
}

void MallocHook::invokeMmapHook( const void* resultA, const void* startA, size_t sizeA, int protectionA, int flagsA,
                                 int fdA, int64 offsetA )
{
    invokeAll( mmapHooks, resultA, startA, sizeA, protectionA, flagsA, fdA, offsetA );
}

void MallocHook::invokeMunmapHook( const void* addressA, size_t sizeA ) { invokeAll( munmapHooks, addressA, sizeA ); }

void MallocHook::invokeMremapHook( const void* resultA, const void* oldAddressA, size_t oldSizeA, size_t newSizeA,
                                   int flagsA, const void* newAddressA )
{
    invokeAll( mremapHooks, resultA, oldAddressA, oldSizeA, newSizeA, flagsA, newAddressA );
}

void MallocHook::invokePreSbrkHook( ptrdiff_t incrementA )
{
    if( incrementA != 0 ) invokeAll( preSbrkHooks, incrementA );
}

bool MallocHook::invokeMmapReplacement( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                        int64 offsetA, void** resultA )
{
    return invokeFirst( mmapReplacement, startA, sizeA, protectionA, flagsA, fdA, offsetA, resultA );
}

bool MallocHook::invokeMunmapReplacement( const void* addressA, size_t sizeA, int* resultA )
{
    return invokeFirst( munmapReplacement, addressA, sizeA, resultA );
}

void MallocHook::removeInitialHooks()
{
    // The removals happen inside the check conditions, so dropping a check would leave its hook
    // installed. A second run would find the hooks gone and be fatal, which is why the callers go
    // through callOnce. Each removal takes hookListLock(), so the caller must not hold it.
    BASE_RAW_CHECK( RemoveNewHook( &InitialNewHook ), kFile, kLineRemoveNewHook,
                    "MallocHook::RemoveNewHook(&InitialNewHook)", "" );
    BASE_RAW_CHECK( RemovePreMmapHook( &InitialPreMMapHook ), kFile, kLineRemovePreMmapHook,
                    "MallocHook::RemovePreMmapHook(&InitialPreMMapHook)", "" );
    BASE_RAW_CHECK( RemovePreSbrkHook( &InitialPreSbrkHook ), kFile, kLineRemovePreSbrkHook,
                    "MallocHook::RemovePreSbrkHook(&InitialPreSbrkHook)", "" );
}

void MallocHook::InitialNewHook( const void* blockA, size_t sizeA )
{
    callOnce( removeInitialHooksOnceG, &removeInitialHooks );
    // The list is read anew here. Since the removal has taken this hook out, the nested call does
    // not come back to it.
    invokeNewHook( blockA, sizeA );
}

void MallocHook::InitialPreMMapHook( const void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                     int64 offsetA )
{
    // The flag is shared with the other two initial hooks. If the first event is a default-arena
    // allocation, its mapping arrives here first and InitialNewHook is gone before the new hooks
    // run.
    callOnce( removeInitialHooksOnceG, &removeInitialHooks );
    invokePreMmapHook( startA, sizeA, protectionA, flagsA, fdA, offsetA );
}

void MallocHook::InitialPreSbrkHook( ptrdiff_t incrementA )
{
    callOnce( removeInitialHooksOnceG, &removeInitialHooks );
    invokePreSbrkHook( incrementA );
}

BASE_HOOK_SECTION void* MallocHook::pageOffsetMap( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                                   uint64 pagesA )
{
#if defined( SYS_mmap2 )
    // The call takes an unsigned long, so where that has 32 bits a count of 2^32 pages would be
    // cut to 0 and map the wrong part of the file.
    if( pagesA > ULONG_MAX )
    {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return reinterpret_cast< void* >(
        syscall( SYS_mmap2, startA, sizeA, protectionA, flagsA, fdA, static_cast< unsigned long >( pagesA ) ) );
#else
    const uint64 pageSizeL = uint64( getpagesize() );
    // Dividing the limit avoids overflow in the product below. With 4096-byte pages and a 64-bit
    // long, 2^51 pages would make 2^63 bytes, one more than LONG_MAX.
    if( pagesA > uint64( LONG_MAX ) / pageSizeL )
    {
        errno = EINVAL;
        return MAP_FAILED;
    }
    // On failure syscall returns -1 with errno set, and -1 as a pointer is MAP_FAILED, so the
    // result needs no translation.
    return reinterpret_cast< void* >(
        syscall( SYS_mmap, startA, sizeA, protectionA, flagsA, fdA, static_cast< long >( pagesA * pageSizeL ) ) );
#endif
}

BASE_HOOK_SECTION void* MallocHook::directMap( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                               int64 offsetA )
{
    const int64 pageSizeL = getpagesize();
    // The division below would hide a misaligned offset: with 4096-byte pages, 5000 would become
    // page 1 and map from byte 4096. A negative offset would turn into a huge page count.
    if( offsetA < 0 || offsetA % pageSizeL != 0 )
    {
        errno = EINVAL;
        return MAP_FAILED;
    }
    return pageOffsetMap( startA, sizeA, protectionA, flagsA, fdA, uint64( offsetA / pageSizeL ) );
}

BASE_HOOK_SECTION void* MallocHook::map64( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                           int64 offsetA )
{
    invokePreMmapHook( startA, sizeA, protectionA, flagsA, fdA, offsetA );
    void* resultL = nullptr;
    if( !invokeMmapReplacement( startA, sizeA, protectionA, flagsA, fdA, offsetA, &resultL ) )
        resultL = directMap( startA, sizeA, protectionA, flagsA, fdA, offsetA );
    // These hooks see failures too, as MAP_FAILED. They run before the caller looks at errno, so a
    // callback must preserve it.
    invokeMmapHook( resultL, startA, sizeA, protectionA, flagsA, fdA, offsetA );
    return resultL;
}

BASE_HOOK_SECTION void* MallocHook::map( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                         int32 offsetA )
{
    // The detour through uint32 prevents sign extension: the bit pattern 0x80000000 becomes
    // 2147483648, whereas a negative offset would be refused by directMap.
    return map64( startA, sizeA, protectionA, flagsA, fdA, int64( uint32( offsetA ) ) );
}

BASE_HOOK_SECTION void* MallocHook::mapUnhooked( void* startA, size_t sizeA, int protectionA, int flagsA, int fdA,
                                                 int64 offsetA )
{
    void* resultL = nullptr;
    // The replacement is still consulted, so one that is installed must be able to run with the
    // signal-safe arena's signals blocked.
    if( !invokeMmapReplacement( startA, sizeA, protectionA, flagsA, fdA, offsetA, &resultL ) )
        resultL = directMap( startA, sizeA, protectionA, flagsA, fdA, offsetA );
    return resultL;
}

BASE_HOOK_SECTION int MallocHook::unmap( void* addressA, size_t sizeA )
{
    // The hooks come first because the range is still mapped then, and because another thread may
    // be given the same addresses as soon as the call returns.
    invokeMunmapHook( addressA, sizeA );
    int resultL = 0;
    if( !invokeMunmapReplacement( addressA, sizeA, &resultL ) ) resultL = int( syscall( SYS_munmap, addressA, sizeA ) );
    return resultL;
}

BASE_HOOK_SECTION void* MallocHook::remap( void* oldAddressA, size_t oldSizeA, size_t newSizeA, int flagsA,
                                           void* newAddressA )
{
    // There is no replacement list for this event. newAddressA is passed on in every case; the
    // kernel uses it only when the flags ask for a fixed address.
    void* resultL =
        reinterpret_cast< void* >( syscall( SYS_mremap, oldAddressA, oldSizeA, newSizeA, flagsA, newAddressA ) );
    invokeMremapHook( resultL, oldAddressA, oldSizeA, newSizeA, flagsA, newAddressA );
    return resultL;
}

bool MallocHook::inHookCode( const void* addressA )
{
    // Integers are compared because ordering pointers into unrelated objects is unspecified. The
    // stop symbol lies one past the section's last byte, hence the strict upper bound.
    const uintptr_t addressL = reinterpret_cast< uintptr_t >( addressA );
    return addressL >= reinterpret_cast< uintptr_t >( __start_malloc_hook )
           && addressL < reinterpret_cast< uintptr_t >( __stop_malloc_hook );
}

}
