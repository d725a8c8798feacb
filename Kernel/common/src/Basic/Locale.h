#ifndef EBS_LOCALE_H
#define EBS_LOCALE_H

#include <cstddef>

#include "Basic/Types.h"

// Number text independent of the process's locale: stored files always use
// '.' as the decimal point, whatever locale the host application sets.

// snprintf in the "C" locale; returns what snprintf returns.
int32 ebs_formatNumber( char* bufA, size_t sizeA, const char* formatA, ... ) ERT_PRINTF( 3, 4 );

// strtod in the "C" locale.
double ebs_parseDouble( const char* textA, char** endA = nullptr );

#endif
