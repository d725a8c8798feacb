/*
 * Checks the three steps that turn a heat map into a position and a verdict, mostly against
 * numbers worked out by hand. vin_softArgmax() reduces each row of a float or 8-bit map to one
 * estimate and returns a total for the map, vin_scaleEstimates() maps such estimates to other
 * units, and vin_heatMapActivity() adds a total to the activity of a way point and judges it.
 * Results are compared exactly, so even a change in the order or precision of the arithmetic can
 * fail a test.
 */
#include "v_IntNet/HeatMap.h"

#include <string>

#include "IntNetTest.h"
#include "fixtures/SoftArgmaxFixtures.h"
#include "support/ErrorText.h"

namespace
{

using HeatMapTest = IntNetTest;

ets_FloatVec vecOf( std::initializer_list< float > valuesA )
{
    ets_FloatVec vecL;
    // The vector gets its length first, since the loop below writes by index and does not append.
    vecL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( float vL : valuesA ) vecL[ iL++ ] = vL;
    return vecL;
}

} // namespace

TEST_F( HeatMapTest, SoftArgmaxMatchesNumpyBitForBit )
{
    for( const fixtures::SoftArgmaxCase& caseL : fixtures::softArgmaxCases )
    {
        SCOPED_TRACE( testing::Message() << caseL.width << " x " << caseL.height << " exp " << caseL.exp );
        ets_FloatVec resultL;
        double totalL;
        // A fixture holds either float values or 8-bit elements with an exponent; a null values
        // pointer selects the second form.
        if( caseL.values != nullptr )
        {
            vin_Image mapL( vin_ImageSize( caseL.width, caseL.height ) );
            for( int32 iL = 0; iL < caseL.width * caseL.height; ++iL ) mapL.data()[ iL ] = caseL.values[ iL ];
            totalL = vin_softArgmax( mapL, caseL.zeroAct, caseL.groundAct, resultL );
        }
        else
        {
            vin_Int8Image mapL;
            mapL.init( caseL.width, caseL.height, 0, caseL.exp );
            for( int32 iL = 0; iL < caseL.width * caseL.height; ++iL ) mapL.data()[ iL ] = caseL.elements[ iL ];
            totalL = vin_softArgmax( mapL, caseL.zeroAct, caseL.groundAct, resultL );
        }
        EXPECT_EQ( totalL, caseL.total );
        // One estimate per row is required before the loop indexes the result by row.
        ASSERT_EQ( resultL.size(), caseL.height );
        for( int32 rL = 0; rL < caseL.height; ++rL ) EXPECT_EQ( resultL[ rL ], caseL.estimates[ rL ] ) << "row " << rL;
    }
}

TEST_F( HeatMapTest, SoftArgmaxByHand )
{
    // Ground act 0.1, zero act 0.25.
    const struct
    {
        int32 width;
        std::initializer_list< float > row;
        float estimate;
        // For one row, the total is the ground act plus v - z over the elements above the zero act
        // z. The ground act is a float widened to double, so double( 0.1f ) is needed: a plain 0.1
        // differs in its last digits and would fail the exact comparison.
        double total;
    } casesL[] = {
        // Nothing above the zero act: estimate 0, the total just the ground act.
        { 3, { 0.25f, -1.0f, 0.0f }, 0.0f, double( 0.1f ) },
        // One column: its position is 0.
        { 1, { 3.25f }, 0.0f, double( 0.1f ) + 3.0 },
        // v at the last of W >= 2 columns: ( v - z ) / ( g + v - z ).
        { 3, { 0.0f, 0.0f, 2.25f }, float( 2.0 / ( double( 0.1f ) + 2.0 ) ), double( 0.1f ) + 2.0 },
        // Two columns at -1 and 1 of equal weight.
        { 2, { 1.25f, 1.25f }, 0.0f, double( 0.1f ) + 2.0 },
        { 5, { 1.25f, 0.0f, 0.0f, 0.0f, 0.0f }, float( -1.0 / ( double( 0.1f ) + 1.0 ) ), double( 0.1f ) + 1.0 },
    };
    for( const auto& caseL : casesL )
    {
        vin_Image mapL = imageOf( caseL.width, 1, caseL.row );
        ets_FloatVec resultL;
        EXPECT_EQ( vin_softArgmax( mapL, 0.25f, 0.1f, resultL ), caseL.total );
        ASSERT_EQ( resultL.size(), 1 );
        EXPECT_EQ( resultL[ 0 ], caseL.estimate );
    }

    // An 8-bit map: 64 at exponent -6 is 1.0; a ground act of -2 leaves a
    // sum below 0, and the estimate is acc itself: 1 x ( 1 - 0.25 ).
    vin_Int8Image int8L;
    int8L.init( 3, 1, 0, -6 );
    int8L.data()[ 2 ] = 64;
    ets_FloatVec resultL;
    // The total is -2 + 0.75 = -1.25. Dividing by it would turn the estimate into -0.6, on the
    // wrong side of the centre.
    EXPECT_EQ( vin_softArgmax( int8L, 0.25f, -2.0f, resultL ), -1.25 );
    EXPECT_EQ( resultL[ 0 ], 0.75f );
}

TEST_F( HeatMapTest, EstimatesScaledAndMoved )
{
    ets_FloatVec eL = vecOf( { 1.0f, -0.5f } );
    // Each estimate becomes e x diag + offs: 1 x 10 + 0.5 = 10.5 and -0.5 x 4 + 1 = -1. The
    // surplus entry 99 is ignored.
    vin_scaleEstimates( eL, vecOf( { 10.0f, 4.0f, 99.0f } ), vecOf( { 0.5f, 1.0f } ), "sig" );
    EXPECT_EQ( eL[ 0 ], 10.5f );
    EXPECT_EQ( eL[ 1 ], -1.0f );
    // Empty arrays stand for no scaling and no offset.
    vin_scaleEstimates( eL, ets_FloatVec(), ets_FloatVec(), "sig" );
    EXPECT_EQ( eL[ 0 ], 10.5f );

    // Arrays shorter than the estimates are refused before anything changes.
    const struct
    {
        ets_FloatVec diag, offs;
        const char* expected;
    } badL[] = {
        { vecOf( { 2.0f } ), ets_FloatVec(), "ert_Error sig:\ndiag holds 1 entries for 2 estimates" },
        { vecOf( { 2.0f, 2.0f } ), vecOf( { 1.0f } ), "ert_Error sig:\noffs holds 1 entries for 2 estimates" },
    };
    for( const auto& caseL : badL )
    {
        EXPECT_EQ( errorText( [ & ] { vin_scaleEstimates( eL, caseL.diag, caseL.offs, "sig" ); } ), caseL.expected );
        EXPECT_EQ( eL[ 0 ], 10.5f );
    }
}

TEST_F( HeatMapTest, ActivityStatusAndConfidence )
{
    const struct
    {
        float activity, confidence;
        double total;
        float wpaScl, rejThr;
        int32 status;
        // The new activity is activity + wpa scl x total, for example 1 + 0.5 x 4 = 3, and the
        // confidence grows by activity / rej thr, here 3 / 2. A threshold of 0 allows no such
        // ratio and adds 1 instead, even on rejection.
        float newActivity, newConfidence;
    } casesL[] = {
        // rej thr 0: every evaluation adds 1.
        { 0.0f, 0.5f, 2.0, 1.0f, 0.0f, 0, 2.0f, 1.5f },
        { 0.0f, 0.0f, -2.0, 1.0f, 0.0f, -1, -2.0f, 1.0f },
        // rej thr 2, activity 3: adds 1.5.
        { 1.0f, 0.0f, 4.0, 0.5f, 2.0f, 0, 3.0f, 1.5f },
        // At the threshold: rejected, the ratio still added.
        { 0.0f, 1.0f, 2.0, 1.0f, 2.0f, -1, 2.0f, 2.0f },
    };
    for( const auto& caseL : casesL )
    {
        vlf_WayPoint pointL;
        pointL.activityE = caseL.activity;
        pointL.confidenceE = caseL.confidence;
        EXPECT_EQ( vin_heatMapActivity( caseL.total, caseL.wpaScl, caseL.rejThr, pointL ), caseL.status );
        EXPECT_EQ( pointL.statusE, caseL.status );
        EXPECT_EQ( pointL.activityE, caseL.newActivity );
        EXPECT_EQ( pointL.confidenceE, caseL.newConfidence );
        // Unlike vin_Feature::opinion(), this function leaves the stage at 0.
        EXPECT_EQ( pointL.stageE, 0 );
    }
}
