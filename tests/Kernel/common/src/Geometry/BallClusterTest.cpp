/*
 * Checks that the radii of a ball cluster stay in step with its points while it is resized,
 * appended to, assigned, scaled, mapped and stored. Test clusters come from one helper, and a
 * second copies the radius array into a vector for exact comparison. The radii need these checks
 * of their own because equality of ball clusters looks at the points and ignores the radii. Many
 * tests carry one cluster through several steps, so an expected value often depends on the calls
 * before it and the order matters.
 */
#include "Geometry/Cluster2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GeometryTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "Tensor/Alt.h"
#include "Tensor/SmallMat.h"

namespace
{

using BallClusterTest = GeometryTest;

// The points go in first because a radius is set by the index of an existing point. Appending a
// point gives it radius 0, so a shorter radius list leaves the remaining points at 0.
ege_BallCluster2D ball( std::initializer_list< XY > pointsA, std::initializer_list< float > radiiA )
{
    ege_BallCluster2D ballL;
    for( const XY& pL : pointsA ) ballL.append( ets_Float2DVec( pL.x, pL.y ) );
    int32 iL = 0;
    for( float rL : radiiA ) ballL.radius( iL++, rL );
    return ballL;
}

std::vector< float > radii( const ege_BallCluster2D& ballA )
{
    return std::vector< float >( ballA.radiusArr().begin(), ballA.radiusArr().end() );
}

// A 2D map that is neither an affine map nor a matrix: it halves x.
class HalveX : public ets_VectorMap2D
{
public:
    using ets_VectorMap2D::map;
    // Overriding one overload would hide the others of the base class, hence the using
    // declaration. The result goes into outA, so (4, 1) gives (2, 1), and the map itself is
    // returned as the interface demands.
    const ets_VectorMap2D& map( const ets_Float2DVec& inA, ets_Float2DVec& outA ) const override
    {
        outA = ets_Float2DVec( inA.xE / 2, inA.yE );
        return *this;
    }
};

} // namespace

TEST_F( BallClusterTest, RadiiFollowTheSize )
{
    ege_BallCluster2D ballL = ball( { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }, { 1, 2, 3, 4 } );
    // Four single appends gave a capacity of 4, and shrinking to 2 keeps it.
    ballL.size( 2 );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 1, 2 } ) );
    // Within the capacity the radii are kept; points that come back into use
    // get radius 0.
    ballL.size( 3 );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 1, 2, 0 } ) );
    // Nine points exceed the capacity, so the storage is made anew and even the radii 1 and 2 of
    // the surviving indices are lost.
    ballL.size( 9 );
    EXPECT_EQ( radii( ballL ), std::vector< float >( 9, 0.0f ) );
    // A grid sets the number of points itself, here 2 x 2 = 4, and the radius array has to shrink
    // from 9 entries with it.
    ballL.setGrid( 0, 0, 2, 2, 1 );
    EXPECT_EQ( radii( ballL ), std::vector< float >( 4, 0.0f ) );
    ballL.clear();
    EXPECT_EQ( ballL.radiusArr().size(), 0 );
    EXPECT_EQ( errorText( [ & ] { ballL.radius( 0 ); } ),
               "ert_RangeError float ege_BallCluster2D::radius( int32 iA ) const:\npoint 0 of 0 does not exist" );
}

TEST_F( BallClusterTest, AppendCarriesRadii )
{
    ege_BallCluster2D ballL = ball( { { 0, 0 } }, { 5 } );
    ballL.append( ets_Float2DVec( 1, 0 ) );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 5, 0 } ) );
    // A ball cluster brings its radii, a plain cluster radius 0 per point.
    ballL.append( ball( { { 2, 0 }, { 3, 0 } }, { 7, 8 } ) );
    ballL.append( cluster2( { { 4, 0 } } ) );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 5, 0, 7, 8, 0 } ) );
    EXPECT_EQ( ballL.size(), 5 );
    // Source and target are the same object here, so the five old radii must survive the growth to
    // ten and be copied once, not read from the part being filled.
    ballL.append( ballL );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 5, 0, 7, 8, 0, 5, 0, 7, 8, 0 } ) );
    EXPECT_EQ( ballL.size(), 10 );

    ege_BallCluster2D otherL = ball( { { 0, 0 }, { 0, 0 } }, { 1, 1 } );
    // Point 2 of the source is (2, 0) with radius 7, and both values arrive at index 1. The plain
    // cluster in the next call has no radius to give, so index 0 keeps its 1; append would have
    // given 0 instead.
    otherL.setPoint( 1, ballL, 2 );
    otherL.setPoint( 0, cluster2( { { 6, 6 } } ), 0 );
    EXPECT_EQ( radii( otherL ), ( std::vector< float >{ 1, 7 } ) );
    EXPECT_TRUE( otherL[ 1 ] == ets_Float2DVec( 2, 0 ) );
}

TEST_F( BallClusterTest, AssignmentCopiesRadiiFromBallClusters )
{
    const ege_BallCluster2D sourceL = ball( { { 1, 1 }, { 2, 2 } }, { 3, 4 } );
    ege_BallCluster2D ballL = ball( { { 9, 9 } }, { 9 } );
    // The cast selects the assignment that takes a general object and finds out the class at run
    // time.
    ballL = static_cast< const ebs_Object& >( sourceL );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 3, 4 } ) );
    EXPECT_TRUE( ballL == sourceL );
    const ege_BallCluster2D copyL( sourceL );
    EXPECT_EQ( radii( copyL ), ( std::vector< float >{ 3, 4 } ) );
    // The clone comes back as a pointer to the general object and must be cast before its radii
    // can be read.
    ebs_ObjectPtr cloneL = sourceL.clone();
    EXPECT_EQ( radii( *ebs_cast< ege_BallCluster2D >( cloneL.ptr() ) ), ( std::vector< float >{ 3, 4 } ) );
    // A plain cluster: the radii follow the resize (kept within capacity).
    ballL = static_cast< const ebs_Object& >( cluster2( { { 5, 5 } } ) );
    // The cluster shrinks from two points to one: radius 3 stays at index 0 although the point
    // there is now (5, 5), and 4 drops out.
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 3 } ) );
    // A 3D cluster is refused here, though a plain 2D cluster accepts one. The refused call must
    // leave the point (5, 5) in place, because the last check of this test compares with it.
    EXPECT_EQ( errorText(
                   [ & ] {
                       ballL = static_cast< const ebs_Object& >( cluster3( { { 1, 2, 3 } } ) );
                   } ),
               "ert_Error ebs_Object& ege_BallCluster2D::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ege_Cluster3D&' into 'ege_BallCluster2D&'" );
    // Radii are not compared.
    EXPECT_TRUE( ballL == ball( { { 5, 5 } }, { 99 } ) );
}

TEST_F( BallClusterTest, RadiiScaleWithThePoints )
{
    ege_BallCluster2D ballL = ball( { { 0, 0 }, { 2, 0 } }, { 1, 2 } );
    // Without a given centre the points scale about their own centre, here (1, 0): x = 0 becomes 1
    // + 3 * (0 - 1) = -2. The radii are simply multiplied by 3.
    ballL.scale( 3 );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 3, 6 } ) );
    EXPECT_TRUE( ballL[ 0 ] == ets_Float2DVec( -2, 0 ) );
    ballL.scale( 0.5f, ets_Float2DVec( 0, 0 ) );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 1.5f, 3 } ) );
    // Section (0, 0)-(10, 20) onto 20 x 20: factor (2 + 1) / 2.
    const ets_FloatRect sectionL( 0, 0, 10, 20 );
    ballL.rescale( ballL, sectionL, 20, 20 );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 2.25f, 4.5f } ) );
    // The inverse averages the inverse factors, (0.5 + 1) / 2 = 0.75, which is not 1 / 1.5. So
    // 2.25 becomes 1.6875 and the round trip does not restore 1.5 when the two axes scale
    // differently.
    ballL.invRescale( ballL, sectionL, 20, 20 );
    EXPECT_EQ( radii( ballL ), ( std::vector< float >{ 1.6875f, 3.375f } ) );
    // Rescaling another ball cluster takes its radii.
    ege_BallCluster2D targetL;
    // The empty target takes the size of its source. The point goes to (10 * 2, 10 * 1), while the
    // radius takes the mean factor: 4 * 1.5 = 6.
    targetL.rescale( ball( { { 10, 10 } }, { 4 } ), sectionL, 20, 20 );
    EXPECT_EQ( radii( targetL ), ( std::vector< float >{ 6 } ) );
    EXPECT_TRUE( targetL[ 0 ] == ets_Float2DVec( 20, 10 ) );
}

TEST_F( BallClusterTest, RadiiUnderMaps )
{
    // The expected radii are the starting radii 1 and 3 times the square root of |det|. For "area
    // 9" the determinant is 1 * 9, so the factor is 3 although x is not stretched at all.
    const struct
    {
        const char* name;
        ets_Float2DMat mat;
        std::vector< float > radii;
    } casesL[] = {
        { "2 identity", ets_Float2DMat( 2, 0, 0, 2 ), { 2, 6 } },
        { "area 9", ets_Float2DMat( 1, 0, 0, 9 ), { 3, 9 } },
        // A mirroring map: the square root of |det|, never NaN.
        { "mirror, det -4", ets_Float2DMat( -2, 0, 0, 2 ), { 2, 6 } },
        { "mirror, det -1", ets_Float2DMat( 0, 1, 1, 0 ), { 1, 3 } },
    };
    for( const auto& caseL : casesL )
    {
        ege_BallCluster2D byAltL = ball( { { 1, 1 }, { 2, 3 } }, { 1, 3 } );
        // The same matrix is tried with a translation and, further down, alone. The radii must
        // agree, since a translation does not change lengths.
        byAltL.transform( ets_Float2DAlt( ets_Float2DVec( 5, 5 ), caseL.mat ) );
        EXPECT_EQ( radii( byAltL ), caseL.radii ) << caseL.name;
        ege_BallCluster2D byMatL = ball( { { 1, 1 }, { 2, 3 } }, { 1, 3 } );
        byMatL.transform( caseL.mat );
        EXPECT_EQ( radii( byMatL ), caseL.radii ) << caseL.name;
        EXPECT_TRUE( byMatL[ 1 ] == caseL.mat.map( ets_Float2DVec( 2, 3 ) ) ) << caseL.name;
    }
    ege_BallCluster2D otherL = ball( { { 4, 1 } }, { 7 } );
    // A general map offers no matrix to take a factor from, so the points move and the radius
    // stays 7.
    otherL.transform( HalveX() );
    EXPECT_EQ( radii( otherL ), ( std::vector< float >{ 7 } ) );
    EXPECT_TRUE( otherL[ 0 ] == ets_Float2DVec( 2, 1 ) );
}

TEST_F( BallClusterTest, StoredForms )
{
    const ege_BallCluster2D ballL = ball( { { 1, 2 } }, { 0.5f } );
    const std::string textL = writeToString( ballL, esm_IO_ASCII );
    // The points come first in the form of a plain cluster, followed by a second version and the
    // radii as a vector with its own size. The binary form keeps this order and writes version
    // 1.00 as the integer 100.
    EXPECT_EQ( textL, "ege_BallCluster2D 1.00\nsize = 1\n( 1, 2 )\nege_BallCluster2D version = 1.00\nradius arr = "
                      "ets_FloatVec size = 1 ( 0.5 )\n" );
    const std::string binaryL = writeToString( ballL, esm_IO_BINARY );
    EXPECT_EQ( binaryL, header( 12292 ) + le< int32 >( 100 ) + le< int32 >( 1 ) + le( 1.0f ) + le( 2.0f ) +
                            le< int32 >( 100 ) + header( 4116 ) + le< int32 >( 1 ) + le( 0.5f ) );
    for( const auto& [ bytesL, modeL ] : { std::pair( textL, esm_IO_ASCII ), std::pair( binaryL, esm_IO_BINARY ) } )
    {
        ege_BallCluster2D backL;
        readInto( backL, bytesL, modeL );
        EXPECT_TRUE( backL == ballL );
        EXPECT_EQ( radii( backL ), ( std::vector< float >{ 0.5f } ) );
    }
    // Radii that do not match the points are refused; the cluster is left
    // empty.
    ege_BallCluster2D backL = ball( { { 3, 3 } }, { 3 } );
    // The stream announces one point but carries two radii, which shows only after the point has
    // been read. Neither the old point (3, 3) nor the newly read (1, 2) may remain afterwards.
    EXPECT_NE( errorText(
                   [ & ]
                   {
                       readInto(
                           backL,
                           "ege_BallCluster2D 1.00 size = 1 ( 1, 2 ) ege_BallCluster2D version = 1.00 radius arr = "
                           "ets_FloatVec size = 2 ( 1, 2 )",
                           esm_IO_ASCII );
                   } )
                   .find( "2 radii for 1 points" ),
               std::string::npos );
    EXPECT_EQ( backL.size(), 0 );
    EXPECT_EQ( backL.radiusArr().size(), 0 );
}
