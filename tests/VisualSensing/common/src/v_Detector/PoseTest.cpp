#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/ErrorText.h"
#include "fixtures/PoseFixtures.h"
#include "v_Detector/Pose.h"

namespace
{

const float* elements( const ets_Float3DMat& matA )
{
    return &matA.xxE;
}

void expectMatrix( const ets_Float3DMat& matA, const double ( &expectedA )[ 9 ], double tolA, const std::string& whatA )
{
    const float* mL = elements( matA );
    for( int32 iL = 0; iL < 9; ++iL ) EXPECT_NEAR( mL[ iL ], expectedA[ iL ], tolA ) << whatA << " element " << iL;
}

ets_Float3DMat matrixOf( const double ( &elementsA )[ 9 ] )
{
    const double* eL = elementsA;
    return ets_Float3DMat( float( eL[ 0 ] ), float( eL[ 1 ] ), float( eL[ 2 ] ), float( eL[ 3 ] ), float( eL[ 4 ] ),
                           float( eL[ 5 ] ), float( eL[ 6 ] ), float( eL[ 7 ] ), float( eL[ 8 ] ) );
}

std::string describe( const vde_PoseFixture& fixtureA )
{
    return "convention " + std::to_string( fixtureA.convention ) + " (" + std::to_string( fixtureA.angles[ 0 ] ) + ", " +
           std::to_string( fixtureA.angles[ 1 ] ) + ", " + std::to_string( fixtureA.angles[ 2 ] ) + ")";
}

} // namespace

TEST( PoseTest, MatricesMatchProductsOfAxisRotations )
{
    for( const vde_PoseFixture& fixtureL : poseFixtures )
    {
        const ets_Float3DVec anglesL( fixtureL.angles[ 0 ], fixtureL.angles[ 1 ], fixtureL.angles[ 2 ] );
        expectMatrix( vde_poseMat( anglesL, vde_EulerConvention( fixtureL.convention ) ), fixtureL.matrix, 2e-7,
                      describe( fixtureL ) );
    }
}

TEST( PoseTest, AnglesComeBackBelow89Degrees )
{
    for( const vde_PoseFixture& fixtureL : poseFixtures )
    {
        const float* aL = fixtureL.angles;
        if( std::fabs( aL[ 0 ] ) >= 89 || std::fabs( aL[ 1 ] ) >= 89 || std::fabs( aL[ 2 ] ) >= 180 ) continue;
        const ets_Float3DVec backL =
            vde_poseVec( matrixOf( fixtureL.matrix ), vde_EulerConvention( fixtureL.convention ) );
        EXPECT_NEAR( backL.xE, aL[ 0 ], 2e-3 ) << describe( fixtureL );
        EXPECT_NEAR( backL.yE, aL[ 1 ], 2e-3 ) << describe( fixtureL );
        EXPECT_NEAR( backL.zE, aL[ 2 ], 2e-3 ) << describe( fixtureL );
    }
}

TEST( PoseTest, EveryMatrixDecomposesIntoAnglesThatRebuildIt )
{
    // Right angles included: the nudge keeps them out of the degenerate
    // cases, and the angles found rebuild the same rotation.
    for( const vde_PoseFixture& fixtureL : poseFixtures )
    {
        const vde_EulerConvention conventionL = vde_EulerConvention( fixtureL.convention );
        const ets_Float3DVec anglesL = vde_poseVec( matrixOf( fixtureL.matrix ), conventionL );
        expectMatrix( vde_poseMat( anglesL, conventionL ), fixtureL.matrix, 2e-4, describe( fixtureL ) );
    }
}

TEST( PoseTest, RightTiltIsNudgedOutOfTheDegenerateCase )
{
    // (90, 0, 0) becomes the matrix of tilt 89.991 degrees, which decomposes
    // as such, in both conventions.
    for( vde_EulerConvention conventionL : { vde_EULER_ROLL_PAN_TILT, vde_EULER_ROLL_TILT_PAN } )
    {
        const ets_Float3DMat matL = vde_poseMat( ets_Float3DVec( 90, 0, 0 ), conventionL );
        EXPECT_NEAR( matL.zzE, std::cos( 89.991 * std::numbers::pi / 180 ), 1e-7 );
        const ets_Float3DVec backL = vde_poseVec( matL, conventionL );
        EXPECT_NEAR( backL.xE, 89.991, 1e-3 );
        EXPECT_NEAR( backL.yE, 0, 1e-4 );
        EXPECT_NEAR( backL.zE, 0, 1e-4 );
    }
    // The tilt test is signed: 120 degrees shrinks to 119.988, -60 stays.
    EXPECT_NEAR( vde_poseMat( ets_Float3DVec( 120, 0, 0 ), vde_EULER_ROLL_TILT_PAN ).zyE, -std::sin( 119.988 * std::numbers::pi / 180 ),
                 1e-7 );
    EXPECT_NEAR( vde_poseMat( ets_Float3DVec( -60, 0, 0 ), vde_EULER_ROLL_TILT_PAN ).zyE, std::sin( 60 * std::numbers::pi / 180 ),
                 1e-7 );
}

TEST( PoseTest, DegenerateMatricesTakeRightAnglesBySign )
{
    // Exact rotations, composed by hand; c and s of 30 degrees.
    const double cL = std::sqrt( 3.0 ) / 2, sL = 0.5;
    struct Case
    {
        const char* what;
        vde_EulerConvention convention;
        double matrix[ 9 ];
        float angles[ 3 ];
    };
    const std::vector< Case > casesL = {
        // Rz(0) Ry(0) Rx(-90): the cosine of the tilt vanishes, m21 < 0.
        { "0: tilt 90", vde_EULER_ROLL_PAN_TILT, { 1, 0, 0, 0, 0, 1, 0, -1, 0 }, { 90, 0, 0 } },
        // Rz(30) Ry(0) Rx(90): m21 > 0 gives the negative tilt.
        { "0: tilt -90, roll 30", vde_EULER_ROLL_PAN_TILT, { cL, 0, sL, sL, 0, -cL, 0, 1, 0 }, { -90, 0, 30 } },
        // Rz(0) Ry(-90) Rx(0): the cosine of the pan vanishes, tilt 0.
        { "0: pan 90", vde_EULER_ROLL_PAN_TILT, { 0, 0, -1, 0, 1, 0, 1, 0, 0 }, { 0, 90, 0 } },
        // Rz(30) Ry(90): pan -90.
        { "0: pan -90, roll 30", vde_EULER_ROLL_PAN_TILT, { 0, -sL, cL, 0, cL, sL, -1, 0, 0 }, { 0, -90, 30 } },
        // Rz(0) Rx(0) Ry(-90): the cosine of the pan vanishes.
        { "1: pan 90", vde_EULER_ROLL_TILT_PAN, { 0, 0, -1, 0, 1, 0, 1, 0, 0 }, { 0, 90, 0 } },
        // Rz(0) Rx(-90) Ry(0): the cosine of the tilt vanishes, pan 0; the
        // roll is read from the first column, so (90, 0, 0) comes back.
        { "1: tilt 90", vde_EULER_ROLL_TILT_PAN, { 1, 0, 0, 0, 0, 1, 0, -1, 0 }, { 90, 0, 0 } },
        // Rz(30) Rx(90): tilt -90, roll 30.
        { "1: tilt -90, roll 30", vde_EULER_ROLL_TILT_PAN, { cL, 0, sL, sL, 0, -cL, 0, 1, 0 }, { -90, 0, 30 } },
        // Rz(0) Rx(-90) Ry(-30): pan and roll locked, roll takes 30.
        { "1: tilt 90, pan 30", vde_EULER_ROLL_TILT_PAN, { cL, 0, -sL, sL, 0, cL, 0, -1, 0 }, { 90, 0, 30 } },
    };
    for( const Case& caseL : casesL )
    {
        const ets_Float3DMat matL = matrixOf( caseL.matrix );
        const ets_Float3DVec anglesL = vde_poseVec( matL, caseL.convention );
        EXPECT_NEAR( anglesL.xE, caseL.angles[ 0 ], 1e-4 ) << caseL.what;
        EXPECT_NEAR( anglesL.yE, caseL.angles[ 1 ], 1e-4 ) << caseL.what;
        EXPECT_NEAR( anglesL.zE, caseL.angles[ 2 ], 1e-4 ) << caseL.what;
        // Rebuilt (with the nudge of right angles) the rotation is the same.
        expectMatrix( vde_poseMat( anglesL, caseL.convention ), caseL.matrix, 2e-4, caseL.what );
    }
}

TEST( PoseTest, OtherConventionsAreRefused )
{
    EXPECT_EQ( errorText( [] { vde_poseMat( ets_Float3DVec(), vde_EulerConvention( 2 ) ); } ),
               "ert_Error ets_Float3DMat vde_poseMat( const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA ):\n"
               "unhandled convention '2'" );
    EXPECT_EQ( errorText( [] { vde_poseVec( ets_Float3DMat(), vde_EulerConvention( -1 ) ); } ),
               "ert_Error ets_Float3DVec vde_poseVec( const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA ):\n"
               "unhandled convention '-1'" );
}
