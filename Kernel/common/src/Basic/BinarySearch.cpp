/*
 * Finds a value's position in a sorted array by building the index from its highest bit down. A
 * bit stays set while the index is within the array and its element does not sort after the value.
 * This leaves the last element not after the value, or index 0, and one final comparison chooses
 * between that index and the next. The direction comes from the first and last elements alone, so
 * the array must already be sorted.
 */
#include "Basic/BinarySearch.h"

#include <cstring>


namespace
{


const ert_String& stringAt( const ert_TmplArr< ebs_StringPtr >& arrA, int64 indexA )
{
    // The function returns a reference, so the empty string for a null pointer has to outlive the
    // call.
    static const ebs_String emptyS;
    const ebs_StringPtr& ptrL = arrA[ int32( indexA ) ];
    return ptrL.isNull() ? emptyS : *ptrL;
}

} // namespace

int32 ebs_binarySearch( const ebs_String& valueA, const ert_TmplArr< ebs_StringPtr >& arrA )
{
    const int64 nL = arrA.size();
    if( nL <= 0 ) return 0;
    const int64 lastL = nL - 1;
    const bool ascendingL = ebs_compareStrings( stringAt( arrA, 0 ), stringAt( arrA, lastL ) ) <= 0;

    // Ends as the smallest power of two above lastL: 6 elements give lastL 5, powerL 8 and a first
    // probe at 4. A single element gives bitL 0 and skips the loop.
    int64 powerL = 1;
    while( powerL <= lastL ) powerL <<= 1;
    int64 bitL = powerL / 2;
    int64 kL = bitL;
    while( bitL != 0 )
    {
        if( kL > lastL ) kL &= ~bitL;
        else
        {
            const int cmpL = ebs_compareStrings( stringAt( arrA, kL ), valueA );
            // Equality keeps the bit, which is what leads to the last of several equal strings.
            if( ascendingL ? cmpL > 0 : cmpL < 0 ) kL &= ~bitL;
        }
        bitL /= 2;
        kL |= bitL;
    }

    // A value before the element at kL can only occur with kL 0, so returning kL then means
    // insertion at the front.
    const int cmpL = ebs_compareStrings( valueA, stringAt( arrA, kL ) );
    if( ascendingL ) return int32( cmpL <= 0 ? kL : kL + 1 );
    return int32( cmpL >= 0 ? kL : kL + 1 );
}

// ================================================================ integers

#include "Basic/TypedArr.h"

namespace
{

// The search over the n values atA(0) ... atA(n - 1).
template< class At >
int32 binarySearchInts( int32 valueA, int64 nA, At atA )
{
    if( nA <= 0 ) return 0;
    const int64 lastL = nA - 1;
    const bool ascendingL = atA( lastL ) >= atA( 0 );

    int64 powerL = 1;
    while( powerL <= lastL ) powerL <<= 1;
    int64 bitL = powerL / 2;
    int64 kL = bitL;
    while( bitL != 0 )
    {
        // The range test comes first so that atA is not called beyond lastL. In {10, 20, 20, 40},
        // searching 20 probes 2 (kept), then 3 (40 is greater, bit cleared) and ends at 2.
        if( kL > lastL || ( ascendingL ? valueA < atA( kL ) : valueA > atA( kL ) ) ) kL &= ~bitL;
        bitL /= 2;
        kL |= bitL;
    }

    const int32 foundL = atA( kL );
    // Searching 30 in {10, 20, 20, 40} also ends the loop at 2, and since 30 exceeds 20 the result
    // is 3.
    if( ascendingL ) return int32( valueA <= foundL ? kL : kL + 1 );
    return int32( valueA >= foundL ? kL : kL + 1 );
}

} // namespace

int32 ebs_binarySearch( const int32& valueA, const ert_TmplArr< int >& arrA )
{
    return binarySearchInts( valueA, arrA.size(), [ & ]( int64 kA ) { return arrA[ int32( kA ) ]; } );
}

int32 ebs_binarySearch( const int32& valueA, const ert_TmplArr< int >& arrA, const ert_TmplArr< int >& indexArrA )
{
    const char* signatureL =
        "int32 ebs_binarySearch( const int32& valueA, const ert_TmplArr<int>& arrA, const ert_TmplArr<int>& indexArrA )";
    const int32 nL = arrA.size();
    if( indexArrA.size() < nL )
        throw ert_RangeError( "%s:\nthe index array has %i entries for %i elements", signatureL, indexArrA.size(), nL );
    return binarySearchInts( valueA, nL, [ & ]( int64 kA ) {
        const int32 indexL = indexArrA[ int32( kA ) ];
        // Checked for the probed positions only, before the entry is used as an index into arrA.
        if( indexL < 0 || indexL >= nL )
            throw ert_RangeError( "%s:\nindex %i at position %lli is outside [0, %i)", signatureL, indexL, kA, nL );
        return arrA[ indexL ];
    } );
}

int32 ebs_binarySearch( int32 valueA, const ebs_IntArr& arrA )
{
    // The cast selects the ert_TmplArr overload; without it this function would be the best match
    // and call itself.
    return ebs_binarySearch( valueA, static_cast< const ert_TmplArr< int >& >( arrA ) );
}

int32 ebs_binarySearch( int32 valueA, const ebs_IntArr& arrA, const ebs_IntArr& indexArrA )
{
    return ebs_binarySearch( valueA, static_cast< const ert_TmplArr< int >& >( arrA ),
                             static_cast< const ert_TmplArr< int >& >( indexArrA ) );
}
