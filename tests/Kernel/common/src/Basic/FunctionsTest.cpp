/*
 * Checks small numeric helpers at the edges of their ranges: clamping to a byte, wrapping an index
 * into 0 to n - 1, rounding, and adding 64-bit integers with saturation. The tests share no state
 * and can run in any order.
 */
#include "Basic/Functions.h"

#include <gtest/gtest.h>

#include <climits>

#include "Basic/Error.h"

TEST( FunctionsTest, ClampToByte )
{
    EXPECT_EQ( ebs_clampToByte( -1 ), 0 );
    EXPECT_EQ( ebs_clampToByte( 0 ), 0 );
    EXPECT_EQ( ebs_clampToByte( 128 ), 128 );
    EXPECT_EQ( ebs_clampToByte( 255 ), 255 );
    EXPECT_EQ( ebs_clampToByte( 256 ), 255 );
}

TEST( FunctionsTest, WrapIndexMatchesStepwiseWrapping )
{
    struct Case
    {
        int32 v, n, expect;
    };
    // The result is the non-negative remainder, where C++'s % would give a negative one: -6 with
    // period 5 gives 4. INT_MIN is -2^31, and 2^31 leaves 2 modulo 7, hence 5.
    const Case casesL[] = { { 0, 5, 0 },  { 4, 5, 4 },   { 5, 5, 0 },          { -1, 5, 4 },       { -5, 5, 0 },
                            { -6, 5, 4 }, { 12, 5, 2 },  { INT_MIN, 7, 5 },    { INT_MAX, 7, 1 },  { 3, 1, 0 },
                            { INT_MIN, INT_MAX, INT_MAX - 1 } };
    for( const Case& cL : casesL ) EXPECT_EQ( ebs_wrapIndex( cL.v, cL.n ), cL.expect ) << cL.v << " " << cL.n;
}

TEST( FunctionsTest, WrapIndexRefusesNonPositivePeriod )
{
    EXPECT_THROW( ebs_wrapIndex( 3, 0 ), ert_RangeError );
    EXPECT_THROW( ebs_wrapIndex( 3, -2 ), ert_RangeError );
}

TEST( FunctionsTest, Round )
{
    EXPECT_EQ( ebs_round( 2.5 ), 3.0 );
    // Halves go up, not away from zero as with std::round, which gives -3.
    EXPECT_EQ( ebs_round( -2.5 ), -2.0 );
    EXPECT_EQ( ebs_round( 2.49 ), 2.0 );
}

TEST( FunctionsTest, SaturatedAddStopsAtTheInt64Limits )
{
    EXPECT_EQ( ebs_saturatedAdd( 1, 2 ), 3 );
    EXPECT_EQ( ebs_saturatedAdd( INT64_MAX, 1 ), INT64_MAX );
    EXPECT_EQ( ebs_saturatedAdd( INT64_MAX - 1, 1 ), INT64_MAX );
    EXPECT_EQ( ebs_saturatedAdd( INT64_MIN, -1 ), INT64_MIN );
    EXPECT_EQ( ebs_saturatedAdd( INT64_MIN, INT64_MAX ), -1 );
    EXPECT_EQ( ebs_saturatedAdd( 5, INT64_MIN ), INT64_MIN + 5 );
}
