#ifndef EBS_BINARY_SEARCH_H
#define EBS_BINARY_SEARCH_H

#include <cstring>

#include "Basic/String.h"
#include "Basic/TmplArr.h"

// Binary searches in arrays sorted ascending or descending. An array counts
// as ascending unless its first element is greater than its last. A present
// value gives the index of its last occurrence, an absent one the position
// at which it would be inserted; an empty array gives 0.

// Strings compare as unsigned bytes over their common length; when that part
// is equal the longer string is the greater. A null pointer counts as the
// empty string.
int32 ebs_binarySearch( const ebs_String& valueA, const ert_TmplArr< ebs_StringPtr >& arrA );
// That order of strings: -1, 0 or 1 as aA sorts before, with or after bA.
inline int32 ebs_compareStrings( const ert_String& aA, const ert_String& bA )
{
    const int32 commonL = aA.length() < bA.length() ? aA.length() : bA.length();
    const int cmpL = commonL > 0 ? std::memcmp( aA.cStr(), bA.cStr(), size_t( commonL ) ) : 0;
    if( cmpL != 0 ) return cmpL < 0 ? -1 : 1;
    return aA.length() < bA.length() ? -1 : aA.length() > bA.length() ? 1 : 0;
}

class ebs_IntArr;

// Integers. The index-array forms search arrA in the order
// arrA[indexArrA[0]], arrA[indexArrA[1]], ... and return a position in the
// index array; they search arrA.size() positions. An index array with fewer
// entries, or an entry looked at that lies outside [0, arrA.size()), raises
// ert_RangeError.
int32 ebs_binarySearch( const int32& valueA, const ert_TmplArr< int >& arrA );
int32 ebs_binarySearch( const int32& valueA, const ert_TmplArr< int >& arrA, const ert_TmplArr< int >& indexArrA );
int32 ebs_binarySearch( int32 valueA, const ebs_IntArr& arrA );
int32 ebs_binarySearch( int32 valueA, const ebs_IntArr& arrA, const ebs_IntArr& indexArrA );

#endif
