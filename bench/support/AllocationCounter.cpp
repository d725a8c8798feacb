// Replaces the global allocation operators with counting ones, so that a
// benchmark can tell how many allocations a repeated operation makes.

#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

std::atomic< long long > allocationsS{ 0 };

} // namespace

long long benchAllocations()
{
    return allocationsS.load();
}

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new( size_t sizeA )
{
    ++allocationsS;
    if( void* blockL = std::malloc( sizeA ? sizeA : 1 ) ) return blockL;
    throw std::bad_alloc();
}

void* operator new[]( size_t sizeA )
{
    return operator new( sizeA );
}

void* operator new( size_t sizeA, const std::nothrow_t& ) noexcept
{
    ++allocationsS;
    return std::malloc( sizeA ? sizeA : 1 );
}

void* operator new[]( size_t sizeA, const std::nothrow_t& tagA ) noexcept
{
    return operator new( sizeA, tagA );
}

void operator delete( void* blockA ) noexcept
{
    std::free( blockA );
}

void operator delete[]( void* blockA ) noexcept
{
    std::free( blockA );
}

void operator delete( void* blockA, size_t ) noexcept
{
    std::free( blockA );
}

void operator delete[]( void* blockA, size_t ) noexcept
{
    std::free( blockA );
}
