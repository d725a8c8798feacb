#ifndef VIN_HEAT_MAP_H
#define VIN_HEAT_MAP_H

#include "Basic/Types.h"
#include "Tensor/FloatVec.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_LocalFeature/WayPoint.h"

// The read-out of the heat-map tracers: each row of a network's output is a
// heat map over its columns, whose soft-argmax (the activation-weighted mean
// of positions spread evenly over [-1, 1]) is one coordinate estimate, and
// whose activation mass counts into the activity.

// The soft-argmax of every row of a W x H output into resultA (H entries),
// with zero act z and ground act g: positions start at -1 (0 when W < 2)
// and step by 2 / max( W - 1, 1 ); for each row sum = g, acc = 0, and for
// each column v = value - z (0 when negative), acc += t v, sum += v. The
// entry is acc / sum when sum > 0, else acc. Returns the total of every
// row's sum, the ground acts included. A float output's differences are
// taken in float, an 8-bit output's elements dequantised as q 2^e in
// double; sums, positions and products are double.
double vin_softArgmax( const vin_Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA );
double vin_softArgmax( const vin_Int8Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA );

// The estimates scaled and moved row by row: e[ i ] *= diag[ i ] when diag
// is not empty, then e[ i ] += offs[ i ] when offs is not empty (in float).
// A non-empty diag or offs with fewer entries than e raises "<signatureA>:\n
// diag holds <n> entries for <m> estimates" (or "offs ...") before anything
// changes.
void vin_scaleEstimates( ets_FloatVec& estimatesA, const ets_FloatVec& diagA, const ets_FloatVec& offsA,
                         const char* signatureA );

// The activity and confidence of a heat-map evaluation: a = activity +
// total wpa scl (in double) becomes the way point's activity; the status is
// 0 when a > rej thr, else -1; the confidence grows by a / rej thr when rej
// thr > 0, else by 1 (in double). Sets and returns the status (the stage is the
// caller's, after its way point update).
int32 vin_heatMapActivity( double totalA, float wpaSclA, float rejThrA, vlf_WayPoint& wayPointA );

#endif
