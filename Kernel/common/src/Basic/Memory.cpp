/*
 * Heap blocks are taken and freed here while process-wide atomic counters follow them.
 * ert_takeBlock first charges the calling thread's meter, which may raise, and then goes on to
 * ert_allocateBlock. The counters use relaxed order: no update is lost, but they order no other
 * memory.
 */
#include "Basic/Memory.h"

#include <atomic>
#include <cstdlib>

#include <malloc.h>

namespace
{

constinit std::atomic< int64 > allocationsS{ 0 };
constinit std::atomic< int64 > bytesS{ 0 };
constinit std::atomic< int64 > peakBytesS{ 0 };
// Blocks left before failures begin; negative: no failures.
constinit std::atomic< int64 > failAfterS{ -1 };

thread_local ert_BlockMeter* meterS = nullptr;

void countIn( void* blockA ) noexcept
{
    const int64 sizeL = int64( malloc_usable_size( blockA ) );
    const int64 nowL = bytesS.fetch_add( sizeL, std::memory_order_relaxed ) + sizeL;
    int64 peakL = peakBytesS.load( std::memory_order_relaxed );
    // Another thread may raise the peak in between; a failed exchange reloads peakL, so a higher
    // peak is not overwritten with a lower one.
    while( nowL > peakL && !peakBytesS.compare_exchange_weak( peakL, nowL, std::memory_order_relaxed ) )
    {
    }
}

} // namespace

void* ert_allocateBlock( size_t bytesA, size_t alignA ) noexcept
{
    allocationsS.fetch_add( 1, std::memory_order_relaxed );
    if( failAfterS.load( std::memory_order_relaxed ) >= 0 && failAfterS.fetch_sub( 1, std::memory_order_relaxed ) <= 0 )
    {
        // With a count of 2 the old values 2 and 1 let two blocks through and 0 fails. Storing 0
        // undoes the decrement, as a negative count would end the failures.
        failAfterS.store( 0, std::memory_order_relaxed );
        return nullptr;
    }
    if( bytesA == 0 ) bytesA = 1;
    void* blockL = nullptr;
    // For alignment 64, 100 bytes are rounded up to 128; a size that would overflow the rounding
    // gives null.
    if( alignA <= alignof( std::max_align_t ) )
        blockL = std::malloc( bytesA );
    // aligned_alloc wants a size that is a multiple of the alignment.
    else if( bytesA <= size_t( -1 ) - alignA )
        blockL = std::aligned_alloc( alignA, ( bytesA + alignA - 1 ) / alignA * alignA );
    if( blockL != nullptr ) countIn( blockL );
    return blockL;
}

void ert_freeBlock( void* blockA ) noexcept
{
    if( blockA == nullptr ) return;
    // Uses the same heap size as countIn, so that taking and freeing cancel out.
    bytesS.fetch_sub( int64( malloc_usable_size( blockA ) ), std::memory_order_relaxed );
    std::free( blockA );
}

int64 ert_blockAllocations() noexcept
{
    return allocationsS.load( std::memory_order_relaxed );
}

int64 ert_blockBytes() noexcept
{
    return bytesS.load( std::memory_order_relaxed );
}

int64 ert_peakBlockBytes() noexcept
{
    return peakBytesS.load( std::memory_order_relaxed );
}

void ert_resetPeakBlockBytes() noexcept
{
    peakBytesS.store( bytesS.load( std::memory_order_relaxed ), std::memory_order_relaxed );
}

void ert_failBlocksAfter( int64 countA ) noexcept
{
    failAfterS.store( countA < 0 ? -1 : countA, std::memory_order_relaxed );
}

ert_BlockMeter* ert_blockMeter() noexcept
{
    return meterS;
}

void ert_setBlockMeter( ert_BlockMeter* meterA ) noexcept
{
    meterS = meterA;
}

void* ert_takeBlock( size_t bytesA, size_t alignA )
{
    if( meterS != nullptr ) meterS->charge( bytesA > size_t( INT64_MAX ) ? INT64_MAX : int64( bytesA ) );
    return ert_allocateBlock( bytesA, alignA );
}
