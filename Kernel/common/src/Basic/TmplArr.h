#ifndef ERT_TMPL_ARR_H
#define ERT_TMPL_ARR_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Basic/Error.h"
#include "Basic/Memory.h"

// An element type is plain when its block can be raw memory: never
// constructed, copied bit for bit. Every other type is constructed when its
// block is made and destroyed, last to first, when it is freed.
template< class T >
inline constexpr bool ert_isPlainElement = std::is_trivially_default_constructible_v< T > &&
                                           std::is_trivially_copyable_v< T > &&
                                           std::is_trivially_destructible_v< T >;

// The capacity a growable block takes when it must hold neededA elements:
// twice capacityA, but at least minimumA and at least neededA, and never more
// than INT32_MAX. Every amortised growth of the library goes through here. A
// need beyond INT32_MAX raises ert_RangeError naming signatureA.
inline int32 ert_grownCapacity( int32 capacityA, int64 neededA, int32 minimumA, const char* signatureA )
{
    if( neededA > INT32_MAX )
        throw ert_RangeError( "%s:\na block of %lli elements cannot be represented", signatureA, neededA );
    int64 capacityL = 2 * int64( capacityA > 0 ? capacityA : 0 );
    if( capacityL < minimumA ) capacityL = minimumA;
    if( capacityL < neededA ) capacityL = neededA;
    return capacityL > INT32_MAX ? INT32_MAX : int32( capacityL );
}

// Growable array of a data block, a size, a capacity, an exact-size flag and
// an owns-data flag. It may wrap memory owned by somebody else. There is no
// growth margin: the capacity is exactly what was last asked for.
template< class T >
class ert_TmplArr
{
public:
    ert_TmplArr() = default;
    // Deep copy of the elements in use.
    ert_TmplArr( const ert_TmplArr& arrA ) { copyFrom( arrA ); }
    ert_TmplArr( ert_TmplArr&& arrA ) noexcept { swapFields( arrA ); }
    virtual ~ert_TmplArr() { release(); }

    ert_TmplArr& operator=( const ert_TmplArr& arrA )
    {
        if( this != &arrA ) copyFrom( arrA );
        return *this;
    }
    ert_TmplArr& operator=( ert_TmplArr&& arrA ) noexcept
    {
        if( this != &arrA )
        {
            release();
            swapFields( arrA );
        }
        return *this;
    }

    int32 size() const { return sizeE; }

    // The resize rule: within the capacity (and not exact-size, or exactly
    // the capacity) only the size changes; otherwise a new block of exactly
    // sizeA elements replaces the old one, keeping the first elements when
    // keepA is set. Raises ert_RangeError for a negative size and ert_Error
    // when the block cannot be allocated (the array is then left empty unless
    // keepA was set, in which case it is unchanged).
    void size( int32 sizeA, bool keepA = false )
    {
        if( sizeA < 0 )
            throw ert_RangeError( "%s:\nnegative size %i", "void ert_TmplArr<Type>::size( int32 sizeA )", sizeA );
        if( sizeA <= capacityE && ( sizeA == capacityE || !exactSizeE ) )
        {
            sizeE = sizeA;
            return;
        }
        if( !keepA ) release();
        T* newL = sizeA > 0 ? allocate( sizeA ) : nullptr;
        if( keepA )
        {
            const int32 keptL = sizeE < sizeA ? sizeE : sizeA;
            copyElements( newL, dataE, keptL );
            release();
        }
        dataE = newL;
        sizeE = capacityE = sizeA;
        ownsDataE = newL != nullptr;
    }

    int32 capacity() const { return capacityE; }
    bool exactSize() const { return exactSizeE; }
    void exactSize( bool exactA ) { exactSizeE = exactA; }
    bool ownsData() const { return ownsDataE; }

    // Frees an owned block (elements destroyed last to first) and leaves the
    // array empty; wrapped memory is not touched. The exact-size flag stays.
    void release()
    {
        if( ownsDataE && dataE != nullptr ) deallocate( dataE, capacityE );
        dataE = nullptr;
        sizeE = capacityE = 0;
        ownsDataE = false;
    }

    // Wraps a block that belongs to the caller, who keeps it alive.
    void wrap( T* blockA, int32 sizeA )
    {
        if( sizeA < 0 )
            throw ert_RangeError( "%s:\nnegative size %i", "void ert_TmplArr<Type>::wrap( Type* blockA, int32 sizeA )",
                                  sizeA );
        release();
        dataE = sizeA > 0 ? blockA : nullptr;
        sizeE = capacityE = dataE != nullptr ? sizeA : 0;
        ownsDataE = false;
    }

    // No range check at this level.
    T& operator[]( int32 indexA ) { return dataE[ indexA ]; }
    const T& operator[]( int32 indexA ) const { return dataE[ indexA ]; }

    T* data() { return dataE; }
    const T* data() const { return dataE; }
    T* begin() { return dataE; }
    T* end() { return dataE + sizeE; }
    const T* begin() const { return dataE; }
    const T* end() const { return dataE + sizeE; }

    // Room for capacityA elements without a new block: when the block is
    // smaller, the elements in use move into a new one of exactly capacityA
    // (so shared contents stay shared). The size does not change.
    void reserve( int32 capacityA )
    {
        if( capacityA > capacityE ) reallocateMoving( capacityA );
    }
    // Room for one more element, growing by ert_grownCapacity.
    void reserveOneMore( const char* signatureA )
    {
        if( sizeE == capacityE ) reallocateMoving( ert_grownCapacity( capacityE, int64( sizeE ) + 1, 1, signatureA ) );
    }

protected:
    // Replaces the block with one of exactly capacityA elements, moving the
    // elements in use into it (so shared contents stay shared). For growth
    // policies of derived classes; the size does not change.
    void reallocateMoving( int32 capacityA )
    {
        if( capacityA < sizeE ) capacityA = sizeE;
        T* newL = capacityA > 0 ? allocate( capacityA ) : nullptr;
        for( int32 iL = 0; iL < sizeE; ++iL ) newL[ iL ] = std::move( dataE[ iL ] );
        const int32 sizeL = sizeE;
        release();
        dataE = newL;
        sizeE = sizeL;
        capacityE = capacityA;
        ownsDataE = newL != nullptr;
    }

private:
    // Class elements are built in the block one by one (and taken down
    // again should one of them fail), so that every block comes from
    // ert_takeBlock.
    static T* allocate( int32 countA )
    {
        static_assert( alignof( T ) <= alignof( std::max_align_t ), "over-aligned element" );
        // A byte count that does not fit the address space is a failed allocation.
        T* blockL = nullptr;
        if( size_t( countA ) <= size_t( PTRDIFF_MAX ) / sizeof( T ) )
            blockL = static_cast< T* >( ert_takeBlock( size_t( countA ) * sizeof( T ) ) );
        if( blockL == nullptr )
            throw ert_Error( "%s:\nFailed to allocate %i units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                             countA, int32( sizeof( T ) ) );
        if constexpr( !ert_isPlainElement< T > )
        {
            int32 builtL = 0;
            try
            {
                for( ; builtL < countA; ++builtL ) ::new( static_cast< void* >( blockL + builtL ) ) T();
            }
            catch( ... )
            {
                while( builtL > 0 ) blockL[ --builtL ].~T();
                ert_freeBlock( blockL );
                throw;
            }
        }
        return blockL;
    }

    // Class elements are destroyed last to first.
    static void deallocate( T* blockA, int32 countA )
    {
        if constexpr( !ert_isPlainElement< T > )
            for( int32 iL = countA; iL > 0; --iL ) blockA[ iL - 1 ].~T();
        ert_freeBlock( blockA );
    }

    static void copyElements( T* dstA, const T* srcA, int32 countA )
    {
        if( countA <= 0 ) return;
        if constexpr( ert_isPlainElement< T > )
            std::memcpy( dstA, srcA, size_t( countA ) * sizeof( T ) );
        else
            for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = srcA[ iL ];
    }

    void copyFrom( const ert_TmplArr& arrA )
    {
        size( arrA.sizeE );
        copyElements( dataE, arrA.dataE, arrA.sizeE );
    }

    void swapFields( ert_TmplArr& arrA ) noexcept
    {
        std::swap( dataE, arrA.dataE );
        std::swap( sizeE, arrA.sizeE );
        std::swap( capacityE, arrA.capacityE );
        std::swap( exactSizeE, arrA.exactSizeE );
        std::swap( ownsDataE, arrA.ownsDataE );
    }

    T* dataE = nullptr;
    int32 sizeE = 0;
    int32 capacityE = 0;
    bool exactSizeE = false;
    bool ownsDataE = false;
};

#endif
