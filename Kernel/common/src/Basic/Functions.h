#ifndef EBS_FUNCTIONS_H
#define EBS_FUNCTIONS_H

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

#endif
