#ifndef ERT_REF_COUNTER_H
#define ERT_REF_COUNTER_H

#include <cstddef>
#include <cstdint>
#include <new>

#include "Basic/Error.h"
#include "Basic/Memory.h"
#include "Basic/Types.h"

// A reference count, 1 at construction. The creator owns that first count;
// counting pointers add to it and take away from it. Counts are plain
// integers: an object and its pointers stay on one thread at a time.
// Counted things created with new take their memory from ert_takeBlock; when
// it is not there, new raises ert_Error ("Failed to allocate"), never
// std::bad_alloc.
class ert_RefCounter
{
public:
    ert_RefCounter() = default;
    // A copy is a new object with a count of its own.
    ert_RefCounter( const ert_RefCounter& ) {}
    ert_RefCounter& operator=( const ert_RefCounter& ) { return *this; }
    virtual ~ert_RefCounter() = default;

    int32 refCount() const { return refCountE; }
    void incRefCount() { ++refCountE; }
    // Lowers the count and returns the new value; deletes nothing.
    int32 decRefCount() { return --refCountE; }

    static void* operator new( size_t sizeA ) { return checked( ert_takeBlock( sizeA ), sizeA ); }
    static void* operator new( size_t sizeA, std::align_val_t alignA )
    {
        return checked( ert_takeBlock( sizeA, size_t( alignA ) ), sizeA );
    }
    static void* operator new( size_t sizeA, const std::nothrow_t& ) noexcept { return ert_allocateBlock( sizeA ); }
    static void* operator new( size_t, void* placeA ) noexcept { return placeA; }
    static void operator delete( void* blockA ) noexcept { ert_freeBlock( blockA ); }
    static void operator delete( void* blockA, std::align_val_t ) noexcept { ert_freeBlock( blockA ); }
    static void operator delete( void* blockA, const std::nothrow_t& ) noexcept { ert_freeBlock( blockA ); }
    static void operator delete( void*, void* ) noexcept {}

private:
    static void* checked( void* blockA, size_t sizeA )
    {
        if( blockA == nullptr )
            throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n",
                             "static void* ert_RefCounter::operator new( size_t sizeA )", 1,
                             sizeA > size_t( INT32_MAX ) ? INT32_MAX : int32( sizeA ) );
        return blockA;
    }

    int32 refCountE = 1;
};

#endif
