#include "Tensor/ScalarOperator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Tensor/FloatVec.h"
#include "support/ErrorText.h"
#include "TensorTest.h"

namespace
{

using ScalarOperatorTest = TensorTest;

// A scalar operator of the test: 2 x. It has the interface's class row.
class Doubling : public ets_ScalarOperator
{
public:
    using ets_ScalarOperator::operator=;
    float map( float valA ) const override { return 2 * valA; }
};

double logistic( double xA )
{
    return 1 / ( 1 + std::exp( -xA ) );
}

} // namespace

TEST_F( ScalarOperatorTest, TheInterfaceAcceptsAnyScalarOperator )
{
    Doubling aL;
    const Doubling bL;
    aL = asObject( bL );
    EXPECT_EQ( aL.map( 1.5f ), 3.0f );
    EXPECT_TRUE( asObject( aL ) == asObject( bL ) );
    EXPECT_FALSE( asObject( aL ) == asObject( ets_FloatVec() ) );
    EXPECT_EQ( errorText( [ & ] { aL = asObject( ets_FloatVec() ); } ),
               "ert_Error ebs_Object& ets_ScalarOperator::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatVec&' into 'ets_ScalarOperator&'" );
    EXPECT_EQ( errorText( [] { delete ets_create( ets_ID_SCALAR_OPERATOR ); } ),
               "ert_Error ebs_Object* ets_create( uint32 classIdA ): creation of class 'ets_ScalarOperator' is disabled or "
               "not implemented" );
}

TEST_F( ScalarOperatorTest, FermiApproxAtItsKnotsAndSaturation )
{
    // The worked values: the knots give their base, segment 20 is float
    // arithmetic, segment 39 double.
    EXPECT_EQ( fermiApprox( 0 ), 0.5f );
    EXPECT_EQ( fermiApprox( -10 ), 4.53979e-05f );
    EXPECT_EQ( fermiApprox( 9.75f ), float( double( 0.999925f ) + 0.25 * double( 5.88894e-05f ) ) );
    EXPECT_EQ( fermiApprox( 0.25f ), 0.5f + 0.25f * 0.244919f );
    EXPECT_EQ( fermiApprox( 10 ), 0.99999f );
    EXPECT_EQ( fermiApprox( -10.5f ), 1e-5f );
    // Just below a knot the next segment is extrapolated back over the
    // sliver: 2x - 0.49999 = 0.500004 rounds to 1, segment 21 (knot 0.5).
    const float sliverL = 0.5f - 3e-6f;
    EXPECT_EQ( fermiApprox( sliverL ), float( double( 0.622459f ) + ( double( sliverL ) - 0.5 ) * double( 0.217198f ) ) );
    // The upper saturation value is the float 0x3F7FFF58.
    const float upperL = fermiApprox( 10 );
    uint32 bitsL = 0;
    std::memcpy( &bitsL, &upperL, sizeof( bitsL ) );
    EXPECT_EQ( bitsL, 0x3F7FFF58u );

    // Any magnitude saturates before anything is converted to an integer.
    const float bigL[] = { 32768, 1e9f, 3e9f, 1e30f, FLT_MAX, std::numeric_limits< float >::infinity() };
    for( float xL : bigL )
    {
        EXPECT_EQ( fermiApprox( xL ), 0.99999f ) << xL;
        EXPECT_EQ( fermiApprox( -xL ), 1e-5f ) << xL;
    }
    // A NaN stays a NaN.
    EXPECT_TRUE( std::isnan( fermiApprox( std::numeric_limits< float >::quiet_NaN() ) ) );

    // Every knot: the table's base, which is the logistic value to six
    // significant digits (an oracle for the table).
    for( int32 iL = 0; iL < 40; ++iL )
    {
        const float knotL = -10 + 0.5f * float( iL );
        const double valueL = fermiApprox( knotL );
        EXPECT_NEAR( valueL, logistic( knotL ), 5e-6 * logistic( knotL ) ) << knotL;
    }
}

TEST_F( ScalarOperatorTest, FermiApproxFollowsTheLogisticFunction )
{
    // Between the knots the segments are the chords of the logistic
    // function (error below h^2 / 8 max |f''| = 0.003 for h = 0.5); they meet
    // at the knots (up to the six digits of the table), so the function
    // rises throughout.
    float previousL = fermiApprox( -12 );
    double worstL = 0;
    for( float xL = -12; xL < 12; xL += 1.0f / 1024 )
    {
        const float valueL = fermiApprox( xL );
        worstL = std::fmax( worstL, std::fabs( valueL - logistic( xL ) ) );
        EXPECT_GE( valueL, previousL - 1e-6f ) << xL;
        previousL = valueL;
    }
    EXPECT_LT( worstL, 0.003 );
    for( int32 iL = 1; iL < 40; ++iL )
    {
        const float knotL = -10 + 0.5f * float( iL );
        EXPECT_NEAR( fermiApprox( knotL - 1e-5f ), fermiApprox( knotL ), 1e-5 ) << knotL;
    }
}
