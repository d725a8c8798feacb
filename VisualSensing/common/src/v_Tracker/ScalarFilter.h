#ifndef VTR_SCALAR_FILTER_H
#define VTR_SCALAR_FILTER_H

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/Points.h"
#include "v_Detector/Record.h"
#include "v_Tracker/ClassRegistry.h"

// A filter of one scalar over time: the graph filters smooth each pose
// parameter with one. The operations come in this order. Its equality
// answers whether the other object is of the class or derived from it; its
// assignment copies nothing.
class vtr_ScalarFilter : public vde_Kind< vtr_ScalarFilter, vtr_ID_SCALAR_FILTER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_ScalarFilter::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vtr_ScalarFilter() override = default;
    vtr_ScalarFilter& operator=( const vtr_ScalarFilter& ) { return *this; }

    // The next update starts afresh from its measurement.
    virtual void reset() = 0;
    // Takes the measurement valueA at timeA and returns the new filtered
    // value.
    virtual float update( double timeA, float valueA ) = 0;
    // The same with a weight on the measurement noise (larger: the
    // measurement counts less); the base ignores the weight.
    virtual float update( double timeA, float valueA, float weightA );
    // The filtered value extrapolated to timeA.
    virtual float predict( double timeA ) const = 0;

protected:
    vtr_ScalarFilter() = default;
    vtr_ScalarFilter( const vtr_ScalarFilter& ) = default;
};

// A constant-velocity Kalman filter of one value: state value and velocity
// (per time unit) with the covariance P00 (value), P11 (velocity) and P01.
//
// Configuration (stored, copied by the typed assignment and so by clone):
// p init, the initial variances (x of the value, y of the velocity, z
// their covariance); q, the process noise added on each step (x to P00,
// y to P11, z to P01); r, the measurement noise variance. The state is
// not stored: a new filter holds zeros with last time 0, a reset one a
// last time of -FLT_MAX (as a double), which makes the next update start
// afresh.
//
// Stored form (class header, version 1.00): text "p init = ", "q =      ",
// "r =      " with the two points and the float, one line each, read in
// that order; binary the same.
//
// Precision, bit for bit on every platform: dt = float( t - last time );
// P00' = ( ( P00 + q.x ) + 2 dt P01 ) + ( dt dt ) P11 in double, rounded to
// float; P01' = ( P01 + dt P11 ) + q.z, P11' = P11 + q.y, the predicted
// value value + velocity dt, S = P00' + w r in float; k = 1 / S in double
// for S > 0, else 0 (no gain: the prediction stands); the gains P00' k and
// P01' k in double, rounded to float; the rest in float.
class vtr_KalmanScalarFilter : public vde_Kind< vtr_KalmanScalarFilter, vtr_ID_KALMAN_SCALAR_FILTER, vtr_ScalarFilter >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_KalmanScalarFilter::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vtr_KalmanScalarFilter() = default;
    // The configuration; a new state.
    vtr_KalmanScalarFilter( const vtr_KalmanScalarFilter& filterA );
    // Copies p init, q and r; the state stays.
    vtr_KalmanScalarFilter& operator=( const vtr_KalmanScalarFilter& filterA );
    ~vtr_KalmanScalarFilter() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Last time -FLT_MAX.
    void reset() override;
    // The weight 1.
    float update( double timeA, float valueA ) override;
    // With a last time below 0: value = valueA, velocity 0, P = p init, last
    // time = timeA, and valueA is returned. Otherwise one predict and
    // correct step of dt = timeA - last time with the measurement noise
    // weightA r.
    float update( double timeA, float valueA, float weightA ) override;
    // value + velocity ( timeA - last time ), in double.
    float predict( double timeA ) const override;

    // The state.
    float value() const { return valueE; }
    float velocity() const { return velocityE; }
    double lastTime() const { return lastTimeE; }
    float p00() const { return p00E; }
    float p01() const { return p01E; }
    float p11() const { return p11E; }

    ets_Float3DVec pInitE;
    ets_Float3DVec qE;
    float rE = 0;

private:
    float valueE = 0;
    float velocityE = 0;
    double lastTimeE = 0;
    float p00E = 0;
    float p11E = 0;
    float p01E = 0;
};

#endif
