/*
 * Checks the Kalman scalar filter against reference values, then its start after a reset and its
 * stored forms. The tests write the settings pInitE, qE and rE directly and read the state through
 * accessors; update moves the state on, and predict looks ahead from it. Stored forms, clones and
 * typed assignment carry the settings but none of the state.
 */
#include "v_Tracker/ScalarFilter.h"

#include <string>

#include "TrackerTest.h"
#include "fixtures/KalmanFixtures.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "v_Tracker/Range.h"

namespace
{

using ScalarFilterTest = TrackerTest;

// The components of p init are p00, p11 and p01 in that order, the off-diagonal last, as
// KalmanResetAndFirstUpdate shows with ( 2, 3, 0.5 ).
vtr_KalmanScalarFilter configured( const float* pInitA, const float* qA, float rA )
{
    vtr_KalmanScalarFilter filterL;
    filterL.pInitE = ets_Float3DVec( pInitA[ 0 ], pInitA[ 1 ], pInitA[ 2 ] );
    filterL.qE = ets_Float3DVec( qA[ 0 ], qA[ 1 ], qA[ 2 ] );
    filterL.rE = rA;
    return filterL;
}

} // namespace

TEST_F( ScalarFilterTest, KalmanStepsAgainstNumpyBitForBit )
{
    // numpy runs the same steps at the same precisions: every value, the
    // state and the prediction agree exactly.
    for( const kalman::Case& caseL : kalman::cases )
    {
        SCOPED_TRACE( caseL.name );
        vtr_KalmanScalarFilter filterL = configured( caseL.pInit, caseL.q, caseL.r );
        // Without a reset the first step starts from a new filter's state, whose last time is 0
        // and not the reset mark.
        if( caseL.reset ) filterL.reset();
        vtr_ScalarFilter& asFilterL = filterL;
        for( int32 iL = 0; iL < caseL.steps; ++iL )
        {
            const kalman::Step& stepL = caseL.step[ iL ];
            const float valueL =
                stepL.weighted ? asFilterL.update( stepL.t, stepL.z, stepL.w ) : asFilterL.update( stepL.t, stepL.z );
            EXPECT_EQ( valueL, stepL.value ) << "step " << iL;
            EXPECT_EQ( filterL.value(), stepL.value ) << "step " << iL;
            EXPECT_EQ( filterL.velocity(), stepL.velocity ) << "step " << iL;
            EXPECT_EQ( filterL.p00(), stepL.p00 ) << "step " << iL;
            EXPECT_EQ( filterL.p01(), stepL.p01 ) << "step " << iL;
            EXPECT_EQ( filterL.p11(), stepL.p11 ) << "step " << iL;
            EXPECT_EQ( filterL.lastTime(), stepL.t ) << "step " << iL;
            // Looks 0.5 ahead between two updates. If predict changed the state, the exact
            // comparisons of the next step would fail.
            EXPECT_EQ( asFilterL.predict( stepL.t + 0.5 ), stepL.predicted ) << "step " << iL;
        }
    }
}

TEST_F( ScalarFilterTest, KalmanResetAndFirstUpdate )
{
    vtr_KalmanScalarFilter filterL;
    filterL.pInitE = ets_Float3DVec( 2, 3, 0.5f );
    EXPECT_EQ( filterL.lastTime(), 0.0 );
    filterL.reset();
    // The lowest float, held as a double. A new filter has 0 here, so the two starting states
    // differ.
    EXPECT_EQ( filterL.lastTime(), -3.4028234663852886e38 );
    // The first update after a reset returns its measurement and starts
    // from p init with no velocity, whatever came before.
    for( int32 roundL = 0; roundL < 2; ++roundL )
    {
        // The weight of 3 has no influence on a first update.
        EXPECT_EQ( filterL.update( 7.5, 1.25f, 3.0f ), 1.25f );
        EXPECT_EQ( filterL.velocity(), 0.0f );
        EXPECT_EQ( filterL.p00(), 2.0f );
        EXPECT_EQ( filterL.p11(), 3.0f );
        EXPECT_EQ( filterL.p01(), 0.5f );
        EXPECT_EQ( filterL.lastTime(), 7.5 );
        // With velocity 0 the prediction stays at the value however far ahead it looks, here 92.5
        // after the update.
        EXPECT_EQ( filterL.predict( 100 ), 1.25f );
        // Gives the second round a filter with some history for the reset to discard.
        filterL.update( 8.5, 9.0f );
        filterL.reset();
    }
}

TEST_F( ScalarFilterTest, KalmanStoredFormsAndAssignment )
{
    vtr_KalmanScalarFilter filterL;
    filterL.pInitE = ets_Float3DVec( 1, 0.5f, -2 );
    filterL.qE = ets_Float3DVec( 0.25f, 4, 0 );
    filterL.rE = 0.125f;
    const std::string textL =
        "vtr_KalmanScalarFilter 1.00\np init = ( 1, 0.5, -2 )\nq =      ( 0.25, 4, 0 )\nr =      0.125\n";
    EXPECT_EQ( writeToString( filterL, esm_IO_ASCII ), textL );
    // After the header come version 1.00 as the integer 100 and seven floats in the order of the
    // text form.
    const std::string binaryL = header( 0x429005 ) + le( int32( 100 ) ) + le( 1.0f ) + le( 0.5f ) + le( -2.0f ) +
                                le( 0.25f ) + le( 4.0f ) + le( 0.0f ) + le( 0.125f );
    EXPECT_EQ( writeToString( filterL, esm_IO_BINARY ), binaryL );
    for( const auto& [ bytesL, modeL ] :
         { std::pair< std::string, esm_IOType >( textL, esm_IO_ASCII ), { binaryL, esm_IO_BINARY } } )
    {
        vtr_KalmanScalarFilter backL;
        readInto( backL, bytesL, modeL );
        EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), binaryL );
    }
    // Version 1.01 counts as 101, above the 100 of this class; a newer form is refused rather than
    // read as if it were known.
    EXPECT_NE( errorText( [] {
                   vtr_KalmanScalarFilter newerL;
                   readInto( newerL, "vtr_KalmanScalarFilter 1.01\np init = ( 1, 0.5, -2 )\nq = ( 0, 0, 0 )\nr = 1\n",
                             esm_IO_ASCII );
               } ).find( "is newer than version number '100' of class" ),
               std::string::npos );

    // The typed assignment, and so a clone, copies the configuration only.
    filterL.reset();
    // These updates move the last time to 2 and the value away from 0, so the zeros expected of
    // the clone show that no state came over.
    filterL.update( 1, 5 );
    filterL.update( 2, 6 );
    const ebs_ObjectPtr cloneL = filterL.clone();
    const vtr_KalmanScalarFilter& copyL = *ebs_cast< vtr_KalmanScalarFilter >( &*cloneL );
    EXPECT_EQ( writeToString( copyL, esm_IO_BINARY ), binaryL );
    EXPECT_EQ( copyL.value(), 0.0f );
    EXPECT_EQ( copyL.lastTime(), 0.0 );
    EXPECT_EQ( copyL.p00(), 0.0f );
    // Equality looks at the settings only, since the two states differ here. An object of another
    // class compares unequal, while assigning one throws.
    EXPECT_TRUE( copyL == filterL );
    EXPECT_FALSE( copyL == vtr_Range() );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( filterL ) = vtr_Range(); } ),
               "ert_Error ebs_Object& vtr_KalmanScalarFilter::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'vtr_Range&' into 'vtr_KalmanScalarFilter&'" );
}
