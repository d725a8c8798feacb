/*
 * Wraps indices, rounds, steps a random generator, reads the clock and converts doubles to
 * integers with saturation. The functions share no state; the fractional generator goes through
 * ebs_toInt32 and the integer generator.
 */
#include "Basic/Functions.h"

#include <cmath>
#include <cstdint>

#include <sys/time.h>

#include "Basic/Error.h"

int32 ebs_wrapIndex( int32 vA, int32 nA )
{
    if( nA <= 0 )
        throw ert_RangeError( "%s:\nperiod %i is not positive", "int32 ebs_wrapIndex( int32 vA, int32 nA )", nA );
    // The remainder gives what adding or subtracting nA step by step gives.
    const int32 remL = vA % nA;
    // The remainder takes the sign of vA: -1 with period 4 leaves -1, which becomes 3.
    return remL < 0 ? remL + nA : remL;
}

double ebs_round( double xA )
{
    return std::floor( xA + 0.5 );
}

int32 ebs_random( int32 seedA )
{
    uint32 seedL = uint32( seedA );
    // Both 0 and the modulus 2147483647 would yield 0, and the sequence would then stay there.
    if( seedL == 0 ) seedL = 1;
    if( seedL >= 0x7FFFFFFEu ) seedL = 0x7FFFFFFEu;
    return int32( uint64( seedL ) * 16807u % 2147483647u );
}

double ebs_random( double xA )
{
    const int32 seedL = ebs_toInt32( std::floor( 0.5 + xA * 2147483647.0 ) );
    return double( ebs_random( seedL ) ) / 2147483647.0;
}

void ert_gettimeofday( int64* secondsA, int32* microsecondsA )
{
    struct timeval timeL;
    ::gettimeofday( &timeL, nullptr );
    if( secondsA != nullptr ) *secondsA = int64( timeL.tv_sec );
    if( microsecondsA != nullptr ) *microsecondsA = int32( timeL.tv_usec );
}

int32 ebs_toInt32( double valueA )
{
    if( std::isnan( valueA ) ) return 0;
    if( valueA >= 2147483647.0 ) return INT32_MAX;
    if( valueA <= -2147483648.0 ) return INT32_MIN;
    return int32( valueA );
}

int64 ebs_toInt64( double valueA )
{
    if( std::isnan( valueA ) ) return 0;
    // As a double this literal rounds to 2^63, the first value that no longer fits.
    if( valueA >= 9223372036854775807.0 ) return INT64_MAX;
    if( valueA <= -9223372036854775808.0 ) return INT64_MIN;
    return int64( valueA );
}
