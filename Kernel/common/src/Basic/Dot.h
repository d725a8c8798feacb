#ifndef EBS_DOT_H
#define EBS_DOT_H

#include "Basic/Types.h"

// Dot products, the inner loops of the vector, matrix and network code. Both
// vectors hold sizeA elements; a size of 0 or below gives 0.

// The sum of aA[ i ] * bA[ i ], exact modulo 2^32 (a NEON body on ARM).
int32 ebs_dotInt8( const int8* aA, const int8* bA, int32 sizeA );
// The same sum by the portable body, which every target has.
int32 ebs_dotInt8Portable( const int8* aA, const int8* bA, int32 sizeA );

// One accumulator, the products added in index order with each product
// rounded first: bit-identical to a plain sequential loop in the element type.
float ebs_dotFloat( const float* aA, const float* bA, int32 sizeA );
double ebs_dotDouble( const double* aA, const double* bA, int32 sizeA );

#endif
