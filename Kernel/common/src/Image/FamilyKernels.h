#ifndef EIM_FAMILY_KERNELS_H
#define EIM_FAMILY_KERNELS_H

#include "Basic/Types.h"
#include "Basic/ValueTypes.h"

// The per-pixel kernels of the image family's conversions and rescales:
// plain functions over raw pointers and counts that trust their arguments.
// Each has a portable body (the ...Portable form) and, where the processor
// has one, a vector body chosen at run time (AVX2) or at build time (NEON)
// that gives the same results bit for bit.

// nA floats into bytes by eim_byteOfFloat: the low 8 bits of the unsigned
// truncation (NaN and values up to 0 give 0, values of 2^32 and beyond 255).
void eim_bytesOfFloats( const float* srcA, int64 nA, uint8* dstA );
void eim_bytesOfFloatsPortable( const float* srcA, int64 nA, uint8* dstA );

// The horizontal pass of the family's float blend over a row of rowWidthA
// pixels: output i is wA[ i ] * rowA[ x1A[ i ] ] + ( 1 - wA[ i ] ) *
// rowA[ x0A[ i ] ] (weights in 0 .. 1), in float without fused operations.
// NEON flushes subnormals and drops NaN payloads: its body takes the
// portable one for every block of 8 where that could show (pixels below
// 2^-64 or weights below 2^-32 in magnitude, other than 0, and NaN results).
void eim_blendFloatTaps( const float* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A, const float* wA,
                         int32 widthA, float* dstA );
void eim_blendFloatTapsPortable( const float* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A,
                                 const float* wA, int32 widthA, float* dstA );

// The vertical pass of the float blend over nA pixels: dstA[ i ] =
// lowerA[ i ] * wA + upperA[ i ] * ( 1 - wA ) (wA in 0 .. 1), with the same
// NEON guard; elsewhere the plain loop vectorises.
void eim_blendFloatRows( const float* upperA, const float* lowerA, float wA, int32 nA, float* dstA );
void eim_blendFloatRowsPortable( const float* upperA, const float* lowerA, float wA, int32 nA, float* dstA );

// The horizontal pass of the colour blend, per channel: the two taps of a
// row of rowWidthA colours weighted by ( 1 - wA[ i ] ) and wA[ i ] (weights
// in 0 .. 1), each product truncated, their sum clamped at 255.
void eim_blendColourTaps( const ebs_RGBByte* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A,
                          const float* wA, int32 widthA, ebs_RGBByte* dstA );
void eim_blendColourTapsPortable( const ebs_RGBByte* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A,
                                  const float* wA, int32 widthA, ebs_RGBByte* dstA );

// The vertical pass of the colour blend over nA bytes (channels side by
// side): dstA[ i ] = trunc( wA * lowerA[ i ] + ( 1 - wA ) * upperA[ i ] ),
// in float (wA in 0 .. 1, so the blend stays within a byte).
void eim_blendByteRows( const uint8* upperA, const uint8* lowerA, float wA, int32 nA, uint8* dstA );
void eim_blendByteRowsPortable( const uint8* upperA, const uint8* lowerA, float wA, int32 nA, uint8* dstA );

#endif
