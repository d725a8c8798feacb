#ifndef EBS_FUNCTIONS_H
#define EBS_FUNCTIONS_H

#include <cstdint>

#include "Basic/Types.h"

// Small numeric functions shared by all subsystems.

// The value within 0..255; 0 below, 255 above.
inline int32 ebs_clampToByte( int32 valueA )
{
    return valueA < 0 ? 0 : ( valueA > 255 ? 255 : valueA );
}

// vA wrapped into [0, nA). Raises ert_RangeError for nA <= 0.
int32 ebs_wrapIndex( int32 vA, int32 nA );

// floor(x + 0.5) as a double.
double ebs_round( double xA );

// One step of the Park-Miller minimal standard generator: 0 counts as 1,
// seeds from 0x7FFFFFFE up (read unsigned, so every negative seed) as
// 0x7FFFFFFE; the result, in 1 .. 2147483646, is the next seed.
int32 ebs_random( int32 seedA );
// The same step on a state held as a fraction in (0, 1).
double ebs_random( double xA );

// The platform's time of day; either pointer may be null. The seconds keep
// every bit the platform gives.
void ert_gettimeofday( int64* secondsA, int32* microsecondsA );

// aA + bA, saturated at the int64 limits (stream positions).
inline int64 ebs_saturatedAdd( int64 aA, int64 bA )
{
    if( bA > 0 && aA > INT64_MAX - bA ) return INT64_MAX;
    if( bA < 0 && aA < INT64_MIN - bA ) return INT64_MIN;
    return aA + bA;
}

// The truncating conversions of the library (real to integer everywhere):
// truncation toward zero with saturation at the int32 limits; NaN gives 0.
int32 ebs_toInt32( double valueA );
// The same for int64.
int64 ebs_toInt64( double valueA );

#endif
