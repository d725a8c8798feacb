#ifndef EBS_TYPES_H
#define EBS_TYPES_H

// Fixed-width integer types used in every signature of the library.
// int64 is 'long long' on every target so that "%lli" formats it everywhere
// (on 32-bit ARM 'long' is only 32 bits wide).

typedef signed char int8;
typedef unsigned char uint8;
typedef short int16;
typedef unsigned short uint16;
typedef int int32;
typedef unsigned int uint32;
typedef long long int64;
typedef unsigned long long uint64;

static_assert( sizeof( int8 ) == 1 && sizeof( int16 ) == 2 && sizeof( int32 ) == 4 && sizeof( int64 ) == 8,
               "unexpected integer widths" );

#if defined( __GNUC__ )
#define ERT_PRINTF( fmtIndex, argIndex ) __attribute__( ( format( printf, fmtIndex, argIndex ) ) )
#else
#define ERT_PRINTF( fmtIndex, argIndex )
#endif

#endif
