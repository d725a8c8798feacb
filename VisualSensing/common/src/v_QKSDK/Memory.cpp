/*
 * Wraps malloc and free for exported buffers, refusing sizes that are negative or do not fit
 * size_t.
 */
#include "v_QKSDK/Memory.h"

#include <cstdint>
#include <cstdlib>

void* vtk_malloc( int64 sizeA )
{
    if( sizeA < 0 ) return nullptr;
    if constexpr( sizeof( size_t ) < sizeof( int64 ) )
    {
        if( uint64_t( sizeA ) > SIZE_MAX ) return nullptr;
    }
    return std::malloc( size_t( sizeA ) );
}

void vtk_free( void* blockA )
{
    std::free( blockA );
}
