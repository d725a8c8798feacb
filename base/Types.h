#ifndef BASE_TYPES_H
#define BASE_TYPES_H

// The base support library stands below every other library, so it keeps its
// own names for the fixed-width types, inside its namespace; they are the
// same types as the object kernel's.

namespace base
{
using int32 = int;
using uint32 = unsigned int;
using int64 = long long;
using uint64 = unsigned long long;
static_assert( sizeof( int32 ) == 4 && sizeof( int64 ) == 8, "unexpected integer widths" );
}

#endif
