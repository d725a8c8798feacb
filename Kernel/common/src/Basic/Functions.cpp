#include "Basic/Functions.h"

#include <cmath>

#include "Basic/Error.h"

int32 ebs_wrapIndex( int32 vA, int32 nA )
{
    if( nA <= 0 )
        throw ert_RangeError( "%s:\nperiod %i is not positive", "int32 ebs_wrapIndex( int32 vA, int32 nA )", nA );
    // The remainder gives what adding or subtracting nA step by step gives.
    const int32 remL = vA % nA;
    return remL < 0 ? remL + nA : remL;
}

double ebs_round( double xA )
{
    return std::floor( xA + 0.5 );
}
