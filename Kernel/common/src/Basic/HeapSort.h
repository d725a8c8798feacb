#ifndef EBS_HEAP_SORT_H
#define EBS_HEAP_SORT_H

#include "Basic/Error.h"
#include "Basic/TmplArr.h"

// Heap sorts of an inclusive index range of an array, alone or together
// with an index array whose entries travel with their keys. Equal keys do
// not keep their order; the order they end up in is part of the contract
// (permutations built from it are stored), so the steps below must not be
// replaced by another sort.

// Moves vA down from position pA of the heap aA[0 .. hA-1]. aboveA(x, y)
// says that x belongs above y: a child is taken only when strictly above,
// so ties (and NaN keys) never move.
template< class Type, class IndexType, class Above >
void ebs_heapSiftDown( Type* aA, IndexType* indexA, int64 pA, int64 hA, Type vA, IndexType ivA, Above aboveA )
{
    int64 cL = 2 * pA + 1;
    while( cL < hA )
    {
        if( cL + 1 < hA && aboveA( aA[ cL + 1 ], aA[ cL ] ) ) ++cL;
        if( !aboveA( aA[ cL ], vA ) ) break;
        aA[ pA ] = aA[ cL ];
        if( indexA != nullptr ) indexA[ pA ] = indexA[ cL ];
        pA = cL;
        cL = 2 * cL + 1;
    }
    aA[ pA ] = vA;
    if( indexA != nullptr ) indexA[ pA ] = ivA;
}

// Sorts aA[0 .. mA-1] (and indexA alongside when not null): build the heap
// from (m - 1) / 2 down to 0, then move the top behind the shrinking heap.
template< class Type, class IndexType, class Above >
void ebs_heapSortRange( Type* aA, IndexType* indexA, int32 mA, Above aboveA )
{
    const IndexType noIndexL{};
    for( int64 pL = ( int64( mA ) - 1 ) / 2; pL >= 0; --pL )
        ebs_heapSiftDown( aA, indexA, pL, mA, Type( aA[ pL ] ), indexA != nullptr ? indexA[ pL ] : noIndexL, aboveA );
    for( int64 hL = int64( mA ) - 1; hL >= 1; --hL )
    {
        Type vL = aA[ hL ];
        aA[ hL ] = aA[ 0 ];
        IndexType ivL = noIndexL;
        if( indexA != nullptr )
        {
            ivL = indexA[ hL ];
            indexA[ hL ] = indexA[ 0 ];
        }
        ebs_heapSiftDown( aA, indexA, 0, hL, vL, ivL, aboveA );
    }
}

// Sorts [index1A, index2A] ascending. Nothing happens when index1A >= index2A;
// otherwise both must lie in [0, size) or ert_RangeError is raised before
// anything moves.
template< class Type >
void ebs_heapSortAscend( ert_TmplArr< Type >& arrA, int32 index1A, int32 index2A )
{
    if( index1A >= index2A ) return;
    if( index1A < 0 || index2A >= arrA.size() )
        throw ert_RangeError(
            "void ebs_heapSortAscend( ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A ): index invalid or out of range" );
    int32* noIndexL = nullptr;
    ebs_heapSortRange( arrA.data() + index1A, noIndexL, index2A - index1A + 1,
                       []( const Type& xA, const Type& yA ) { return xA > yA; } );
}

// Sorts [index1A, index2A] descending; the mirror of ebs_heapSortAscend.
template< class Type >
void ebs_heapSortDescend( ert_TmplArr< Type >& arrA, int32 index1A, int32 index2A )
{
    if( index1A >= index2A ) return;
    if( index1A < 0 || index2A >= arrA.size() )
        throw ert_RangeError(
            "void ebs_heapSortDescend( ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A ): index invalid or out of range" );
    int32* noIndexL = nullptr;
    ebs_heapSortRange( arrA.data() + index1A, noIndexL, index2A - index1A + 1,
                       []( const Type& xA, const Type& yA ) { return xA < yA; } );
}

// Sorts [index1A, index2A] ascending and moves the index entries of the range
// with their keys. The index array must have the size of arrA.
template< class Type, class IndexType >
void ebs_heapSortAscend( ert_TmplArr< Type >& arrA, ert_TmplArr< IndexType >& indexArrA, int32 index1A, int32 index2A )
{
    if( index1A >= index2A ) return;
    if( index1A < 0 || index2A >= arrA.size() )
        throw ert_RangeError( "void ebs_heapSortAscend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 "
                              "index1A, int32 index2A ): index invalid or out of range" );
    if( indexArrA.size() != arrA.size() )
        throw ert_RangeError( "void ebs_heapSortAscend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 "
                              "index1A, int32 index2A ): arrA and indexArrA are different size" );
    ebs_heapSortRange( arrA.data() + index1A, indexArrA.data() + index1A, index2A - index1A + 1,
                       []( const Type& xA, const Type& yA ) { return xA > yA; } );
}

// Sorts [index1A, index2A] descending with the index array; the mirror of
// the ascending form.
template< class Type, class IndexType >
void ebs_heapSortDescend( ert_TmplArr< Type >& arrA, ert_TmplArr< IndexType >& indexArrA, int32 index1A, int32 index2A )
{
    if( index1A >= index2A ) return;
    if( index1A < 0 || index2A >= arrA.size() )
        throw ert_RangeError( "void ebs_heapSortDescend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 "
                              "index1A, int32 index2A ): index invalid or out of range" );
    if( indexArrA.size() != arrA.size() )
        throw ert_RangeError( "void ebs_heapSortDescend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 "
                              "index1A, int32 index2A ): arrA and indexArrA are different size" );
    ebs_heapSortRange( arrA.data() + index1A, indexArrA.data() + index1A, index2A - index1A + 1,
                       []( const Type& xA, const Type& yA ) { return xA < yA; } );
}

#endif
