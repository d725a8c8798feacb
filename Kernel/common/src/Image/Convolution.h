#ifndef EIM_CONVOLUTION_H
#define EIM_CONVOLUTION_H

#include "Basic/Types.h"

// The kernels of the separable convolution: correlations of float lines
// with a kernel of tapsA taps, tap t weighing the input at offset t - r,
// r = ( tapsA - 1 ) / 2 (an even kernel has its extra tap on the right).
// Terms outside the line are left out (zero padding, no renormalisation);
// a kernel longer than the line gives 0, an empty kernel 0 too. Every output
// sums its products in the order of the taps, in float (no fused
// multiply-add), so the vector bodies (AVX2, NEON where the processor has
// it) and the portable bodies give the same results.

// Each of heightA rows of widthA pixels (row stride = width) correlated
// along the row. srcA and dstA must not overlap.
void eim_correlateRows( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA,
                        float* dstA );
void eim_correlateRowsPortable( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA,
                                float* dstA );
// Each column correlated along the column.
void eim_correlateColumns( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA,
                           float* dstA );
void eim_correlateColumnsPortable( const float* srcA, int32 widthA, int32 heightA, const float* kernelA, int32 tapsA,
                                   float* dstA );

#endif
