#include "Basic/Memory.h"

#include <atomic>
#include <cstdlib>

namespace
{

constinit std::atomic< int64 > allocationsS{ 0 };

} // namespace

void* ert_allocateBlock( size_t bytesA, size_t alignA ) noexcept
{
    allocationsS.fetch_add( 1, std::memory_order_relaxed );
    if( bytesA == 0 ) bytesA = 1;
    if( alignA <= alignof( std::max_align_t ) ) return std::malloc( bytesA );
    // aligned_alloc wants a size that is a multiple of the alignment.
    if( bytesA > size_t( -1 ) - alignA ) return nullptr;
    return std::aligned_alloc( alignA, ( bytesA + alignA - 1 ) / alignA * alignA );
}

void ert_freeBlock( void* blockA ) noexcept
{
    std::free( blockA );
}

int64 ert_blockAllocations() noexcept
{
    return allocationsS.load( std::memory_order_relaxed );
}
