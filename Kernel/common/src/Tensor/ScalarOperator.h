#ifndef ETS_SCALAR_OPERATOR_H
#define ETS_SCALAR_OPERATOR_H

#include "Basic/Object.h"
#include "Tensor/ClassRegistry.h"

// The interface of a float-to-float function object (an interpolation
// table, a scripted expression, ...). Abstract; no fields; stored as the
// class header only.
class ets_ScalarOperator : public ebs_Class< ets_ScalarOperator, ets_ID_SCALAR_OPERATOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ets_ScalarOperator::operator=( const ebs_Object& objectA ) :";

    // Accepts any scalar operator and calls the typed assignment with it;
    // anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // True for any scalar operator: no field is compared.
    EBS_DECLARE_EQUALITY( ets_ScalarOperator )

    // Typed assignment; does nothing here.
    virtual ets_ScalarOperator& operator=( const ets_ScalarOperator& operatorA );
    // The function's value at valA.
    virtual float map( float valA ) const = 0;

protected:
    ets_ScalarOperator() = default;
    ets_ScalarOperator( const ets_ScalarOperator& ) = default;
};

// The segments of fermiApprox: the logistic value at each knot -10 + i / 2
// and about twice the rise to the next knot (six significant digits).
inline constexpr int32 ets_FERMI_SEGMENTS = 40;
inline constexpr float ets_fermiBaseS[ ets_FERMI_SEGMENTS ] = {
    4.53979e-05f, 7.48462e-05f, 0.000123395f, 0.000203427f, 0.00033535f, 0.000552779f, 0.000911051f, 0.00150118f,
    0.00247262f,  0.00407014f,  0.00669285f,  0.0109869f,   0.0179862f,  0.0293122f,   0.0474259f,   0.0758582f,
    0.119203f,    0.182426f,    0.268941f,    0.377541f,    0.5f,        0.622459f,    0.731059f,    0.817575f,
    0.880797f,    0.924142f,    0.952574f,    0.970688f,    0.982014f,   0.989013f,    0.993307f,    0.99593f,
    0.997527f,    0.998499f,    0.999089f,    0.999447f,    0.999665f,   0.999797f,    0.999877f,    0.999925f,
};
inline constexpr float ets_fermiSlopeS[ ets_FERMI_SEGMENTS ] = {
    5.88967e-05f, 9.70967e-05f, 0.000160065f, 0.000263846f, 0.000434857f, 0.000716545f, 0.00118026f, 0.00194288f,
    0.00319503f,  0.00524543f,  0.00858818f,  0.0139985f,   0.022652f,    0.0362273f,   0.0568646f,  0.0866895f,
    0.126445f,    0.173032f,    0.217198f,    0.244919f,    0.244919f,    0.217198f,    0.173032f,   0.126445f,
    0.0866895f,   0.0568646f,   0.0362272f,   0.022652f,    0.0139986f,   0.00858819f,  0.00524533f, 0.00319505f,
    0.00194287f,  0.00118029f,  0.000716567f, 0.000434875f, 0.00026381f,  0.000160098f, 9.70364e-05f, 5.88894e-05f,
};

// The logistic function 1 / (1 + e^-x) as 40 linear segments with knots
// every 0.5 on [-10, 10): segment i = lrintf( 2x - 0.49999f ) + 20 (ties to
// even; just below a knot the next segment is taken and extrapolated back),
// value base( i ) + (x - knot( i )) slope( i ), in float with a separate
// multiply and add on even segments and in double on odd ones. Outside the
// segments the value saturates at 1e-5 below 0 and at 0.99999f
// (0x3F7FFF58) above, for any magnitude and for the infinities; the segment
// is decided before anything is converted to an integer. A NaN gives NaN.
// Inline for the per-element loops that call it; like the whole library it
// must be compiled without contracting the float multiply and add.
inline float fermiApprox( float xA )
{
    if( xA != xA ) return xA;
    const float tL = 2.0f * xA - 0.49999f;
    // Only values that round into or next to the segments are converted.
    // Adding and taking away 1.5 * 2^23 rounds to the nearest integer, ties
    // to even, as lrintf does.
    if( tL >= -21.0f && tL < 20.0f )
    {
        const int32 iL = int32( ( tL + 12582912.0f ) - 12582912.0f ) + 20;
        if( iL >= 0 && iL < ets_FERMI_SEGMENTS )
        {
            const float knotL = -10.0f + 0.5f * float( iL );
            if( ( iL & 1 ) != 0 )
                return float( double( ets_fermiBaseS[ iL ] ) +
                              ( double( xA ) - double( knotL ) ) * double( ets_fermiSlopeS[ iL ] ) );
            const float offsetL = xA - knotL;
            const float riseL = offsetL * ets_fermiSlopeS[ iL ];
            return ets_fermiBaseS[ iL ] + riseL;
        }
    }
    return xA < 0 ? 1e-5f : 0.99999f;
}

#endif
