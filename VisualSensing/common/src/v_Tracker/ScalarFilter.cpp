/*
 * Smooths one float over time with a constant-velocity Kalman filter and stores its settings. Each
 * update predicts value and covariance forward to the new time, then corrects both by the
 * measurement, while predict only extrapolates from the last corrected state. After reset the next
 * update loads the state from its measurement and pInitE, so a changed pInitE shows only then.
 */
#include "v_Tracker/ScalarFilter.h"

#include <cfloat>

namespace
{

constexpr int32 kalmanVersion = 100;

} // namespace

// ================================================================ vtr_ScalarFilter

float vtr_ScalarFilter::update( double timeA, float valueA, float )
{
    // A derived class whose two-argument update calls this overload must override both, as the
    // Kalman filter does, or the two would call each other without end.
    return update( timeA, valueA );
}

// ================================================================ vtr_KalmanScalarFilter

vtr_KalmanScalarFilter::vtr_KalmanScalarFilter( const vtr_KalmanScalarFilter& filterA )
    : ert_RefCounter(), vde_Kind()
{
    operator=( filterA );
}

vtr_KalmanScalarFilter& vtr_KalmanScalarFilter::operator=( const vtr_KalmanScalarFilter& filterA )
{
    pInitE = filterA.pInitE;
    qE = filterA.qE;
    rE = filterA.rE;
    return *this;
}

esm_OutStream& vtr_KalmanScalarFilter::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), kalmanVersion );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "p init = " );
    outA << pInitE;
    if( textL ) outA.write( "\nq =      " );
    outA << qE;
    if( textL ) outA.write( "\nr =      " );
    outA.write( rE );
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& vtr_KalmanScalarFilter::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), kalmanVersion );
    const bool textL = inA.ascii();
    // Parsed into locals so that an error raised midway leaves the settings as they were.
    ets_Float3DVec pInitL, qL;
    float rL = 0;
    if( textL ) inA.expect( "p init =" );
    inA >> pInitL;
    if( textL ) inA.expect( "q =" );
    inA >> qL;
    if( textL ) inA.expect( "r =" );
    inA.read( rL );
    pInitE = pInitL;
    qE = qL;
    rE = rL;
    return inA;
}

void vtr_KalmanScalarFilter::reset()
{
    lastTimeE = -double( FLT_MAX );
}

float vtr_KalmanScalarFilter::update( double timeA, float valueA )
{
    return update( timeA, valueA, 1.0f );
}

float vtr_KalmanScalarFilter::update( double timeA, float valueA, float weightA )
{
    if( lastTimeE < 0 )
    {
        velocityE = 0;
        lastTimeE = timeA;
        valueE = valueA;
        p00E = pInitE.xE;
        p11E = pInitE.yE;
        p01E = pInitE.zE;
        return valueA;
    }
    const float dtL = float( timeA - lastTimeE );
    const double dtD = dtL;
    // This line and the next need the old p01E and p11E, so the fields are written only after the
    // correction.
    const float p00L = float( ( ( double( p00E ) + double( qE.xE ) ) + 2.0 * dtD * double( p01E ) ) +
                              ( dtD * dtD ) * double( p11E ) );
    const float p01L = ( p01E + dtL * p11E ) + qE.zE;
    const float p11L = p11E + qE.yE;
    const float predictedL = valueE + velocityE * dtL;

    const float sL = p00L + weightA * rE;
    // For p00L = 4, rE = 1 and weight 1, sL is 5 and gain0L 0.8: a prediction of 0 and a
    // measurement of 10 give 8, and p00E falls to 0.8. Weight 4 makes sL 8 and the result 5.
    const double kL = sL > 0 ? 1.0 / double( sL ) : 0.0;
    const float gain0L = float( double( p00L ) * kL );
    const float gain1L = float( double( p01L ) * kL );

    const float innovationL = valueA - predictedL;
    valueE = predictedL + gain0L * innovationL;
    velocityE = velocityE + gain1L * innovationL;
    p00E = p00L - gain0L * p00L;
    p01E = p01L - gain0L * p01L;
    p11E = p11L - gain1L * p01L;
    lastTimeE = timeA;
    return valueE;
}

float vtr_KalmanScalarFilter::predict( double timeA ) const
{
    return float( double( valueE ) + double( velocityE ) * ( timeA - lastTimeE ) );
}
