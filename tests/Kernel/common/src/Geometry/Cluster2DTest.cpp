/*
 * Checks the plain 2D point cluster: its centre and radius, geometric changes, growth of its
 * storage, grids, conversion from and to other classes, and its text and binary forms. Points are
 * compared as a flat list x, y, x, y, mostly exactly and with a small tolerance once a rotation is
 * involved. Several tests let one cluster pass through a chain of calls, so each expected list
 * builds on the previous result. Refused calls are checked by their error text, and in places also
 * by the points being unchanged afterwards.
 */
#include "Geometry/Cluster2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Basic/MemStream.h"
#include "Basic/TypedArr.h"
#include "Geometry/Cluster3D.h"
#include "GeometryTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "Tensor/Alt.h"
#include "Tensor/SmallMat.h"

namespace
{

using Cluster2DTest = GeometryTest;


// With the default tolerance of 0 the values must match exactly. A wrong length ends this helper
// before the loop could read past the shorter list, but the calling test goes on. The index
// printed on failure counts coordinates, so an odd one is a y value.
void expectPoints( const ege_Cluster2D& clusterA, const std::vector< float >& expectedA, float toleranceA = 0 )
{
    const std::vector< float > gotL = coordinates( clusterA );
    ASSERT_EQ( gotL.size(), expectedA.size() );
    for( size_t iL = 0; iL < gotL.size(); ++iL ) EXPECT_NEAR( gotL[ iL ], expectedA[ iL ], toleranceA ) << iL;
}

} // namespace

TEST_F( Cluster2DTest, CentreAndRadius )
{
    // An empty cluster has no count to divide by, so centre and radius are defined as zero.
    EXPECT_TRUE( ege_Cluster2D().center() == ets_Float2DVec( 0, 0 ) );
    EXPECT_EQ( cluster2( { { 3, 4 } } ).rmsRadius(), 0.0f );
    EXPECT_EQ( ege_Cluster2D().rmsRadius(), 0.0f );
    // The corners of a square of side 2 about (1, 5): radius sqrt( 2 ).
    const ege_Cluster2D squareL = cluster2( { { 0, 4 }, { 2, 4 }, { 2, 6 }, { 0, 6 } } );
    EXPECT_TRUE( squareL.center() == ets_Float2DVec( 1, 5 ) );
    EXPECT_FLOAT_EQ( squareL.rmsRadius(), std::sqrt( 2.0f ) );
    // The sums times the float reciprocal of n: 1/3 is not exact.
    const ege_Cluster2D threeL = cluster2( { { 1, 0 }, { 1, 0 }, { 1, 0 } } );
    EXPECT_EQ( threeL.center().xE, 3.0f * float( 1.0 / 3 ) );
}

TEST_F( Cluster2DTest, TranslateScaleRotateTransform )
{
    ege_Cluster2D clusterL = cluster2( { { 1, 2 }, { 3, -1 } } );
    clusterL.translate( ets_Float2DVec( 10, 20 ) );
    expectPoints( clusterL, { 11, 22, 13, 19 } );
    // The centre (11, 22) is itself a point of the cluster and stays put. The other is (2, -3)
    // away, which doubles to (4, -6) and gives (15, 16).
    clusterL.scale( 2, ets_Float2DVec( 11, 22 ) );
    expectPoints( clusterL, { 11, 22, 15, 16 } );
    // A quarter turn about (11, 22): (15, 16) - c = (4, -6) becomes (6, 4).
    clusterL.rotate( float( M_PI / 2 ), ets_Float2DVec( 11, 22 ) );
    // The float value of a quarter turn is not exact, so neither is the result. Between 16 and 32
    // neighbouring floats lie about 1.9e-6 apart, so the tolerance allows roughly one step.
    expectPoints( clusterL, { 11, 22, 17, 26 }, 2e-6f );
    ets_Float2DAlt altL( ets_Float2DVec( 1, -1 ), ets_Float2DMat( 0, 1, 1, 0 ) );
    // The matrix is applied before the translation: it swaps (17, 26) to (26, 17), and adding (1,
    // -1) gives (27, 16).
    clusterL.transform( altL );
    expectPoints( clusterL, { 23, 10, 27, 16 }, 2e-6f );
}

TEST_F( Cluster2DTest, RescaleMapsTheSectionOntoTheFrame )
{
    const ets_FloatRect sectionL( 10, 20, 30, 60 );
    const ege_Cluster2D sourceL = cluster2( { { 20, 40 }, { 10, 60 } } );
    ege_Cluster2D clusterL = cluster2( { { 9, 9 }, { 9, 9 }, { 9, 9 } } );
    // The section is 20 x 40, so the factor is 5 on both axes once its origin is subtracted: (20 -
    // 10) * 5 = 50 and (40 - 20) * 5 = 100. The three old points of the target are replaced by the
    // two of the source.
    clusterL.rescale( sourceL, sectionL, 100, 200 );
    expectPoints( clusterL, { 50, 100, 0, 200 } );
    // The inverse, in place.
    clusterL.invRescale( clusterL, sectionL, 100, 200 );
    expectPoints( clusterL, { 20, 40, 10, 60 } );
    // The frame has the size of the section, so the factor is 1 and just the shift by (-10, -20)
    // remains.
    clusterL.rescale( clusterL, sectionL, 20, 40 );
    expectPoints( clusterL, { 10, 20, 0, 40 } );

    // This is a 2D object but not a cluster. Both directions must refuse it before touching the
    // target, which the last check of this test confirms.
    const BareObject2D bareL;
    EXPECT_EQ( errorText( [ & ] { clusterL.rescale( bareL, sectionL, 1, 1 ); } ),
               "ert_Error ege_Cluster2D::rescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
               "tgtWidthA, int32 tgtHeightA ): object2DA 'ege_Object2D' is not an ege_Cluster2D " );
    EXPECT_EQ(
        errorText( [ & ] { clusterL.invRescale( bareL, sectionL, 1, 1 ); } ),
        "ert_Error ege_Cluster2D::invRescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 "
        "srcWidthA, int32 srcHeightA ): object2DA 'ege_Object2D' is not an ege_Cluster2D " );
    expectPoints( clusterL, { 10, 20, 0, 40 } );
}

TEST_F( Cluster2DTest, AppendGrowth )
{
    ege_Cluster2D clusterL;
    clusterL.append( ets_Float2DVec( 1, 1 ) );
    EXPECT_EQ( clusterL.capacity(), 1 );
    // The capacity doubles from 1 to 2 and then to 4, so the cluster is exactly full after four
    // points.
    for( float vL : { 2.0f, 3.0f, 4.0f } ) clusterL.append( ets_Float2DVec( vL, -vL ) );
    EXPECT_EQ( clusterL.size(), 4 );
    EXPECT_EQ( clusterL.capacity(), 4 );
    // A full cluster of 4 doubles and keeps its points.
    clusterL.append( ets_Float2DVec( 5, -5 ) );
    EXPECT_EQ( clusterL.capacity(), 8 );
    expectPoints( clusterL, { 1, 1, 2, -2, 3, -3, 4, -4, 5, -5 } );
    // A cluster grows to exactly the sum when that exceeds its capacity.
    clusterL.append( cluster2( { { 6, 0 }, { 7, 0 }, { 8, 0 }, { 9, 0 } } ) );
    EXPECT_EQ( clusterL.size(), 9 );
    // 5 + 4 = 9 points exceed the capacity of 8; doubling would have given 16 instead.
    EXPECT_EQ( clusterL.capacity(), 9 );
    // Appending to itself copies the points it had.
    ege_Cluster2D selfL = cluster2( { { 1, 2 }, { 3, 4 } } );
    selfL.append( selfL );
    expectPoints( selfL, { 1, 2, 3, 4, 1, 2, 3, 4 } );
    // The argument refers to an element inside the cluster's own array. Its value must survive if
    // the append moves that array to make room.
    selfL.append( selfL[ 0 ] );
    EXPECT_EQ( selfL.size(), 5 );
    EXPECT_TRUE( selfL[ 4 ] == ets_Float2DVec( 1, 2 ) );
}

TEST_F( Cluster2DTest, AppendInExactSizeModeKeepsThePoints )
{
    // Not full but in exact-size mode: the resize to one more point must not
    // drop the points.
    ege_Cluster2D clusterL;
    // Going up to 4 and back to 2 leaves room for two more points, so the append below would not
    // need new storage if it were not for the exact-size mode.
    clusterL.size( 4 );
    clusterL.size( 2 );
    clusterL[ 0 ] = ets_Float2DVec( 1, 2 );
    clusterL[ 1 ] = ets_Float2DVec( 3, 4 );
    clusterL.exactSize( true );
    clusterL.append( ets_Float2DVec( 5, 6 ) );
    expectPoints( clusterL, { 1, 2, 3, 4, 5, 6 } );
}

TEST_F( Cluster2DTest, SizeFollowsTheArrayRule )
{
    ege_Cluster2D clusterL = cluster2( { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 } } );
    // Going back to 4 stays within the capacity, and the last two points reappear with their old
    // values. The radii of a ball cluster behave differently and come back as 0.
    clusterL.size( 2 );
    clusterL.size( 4 );
    expectPoints( clusterL, { 1, 2, 3, 4, 5, 6, 7, 8 } );
    // Five points exceed the capacity, so the array is made anew and filled with zeros. Growing by
    // size() therefore loses the points, whereas append keeps them.
    clusterL.size( 5 );
    expectPoints( clusterL, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } );
    EXPECT_NE( errorText( [ & ] { clusterL.size( -1 ); } ).find( "negative size -1" ), std::string::npos );
    // Clearing gives up the storage as well as the points.
    clusterL.clear();
    EXPECT_EQ( clusterL.size(), 0 );
    EXPECT_EQ( clusterL.capacity(), 0 );
}

TEST_F( Cluster2DTest, Grids )
{
    ege_Cluster2D clusterL = cluster2( { { 9, 9 } } );
    // The points reach both edges of the rectangle, so the steps are 10 / (3 - 1) = 5 and 4 / (2 -
    // 1) = 4. x runs fastest: a whole row is made before y advances.
    clusterL.setGrid( 3, 2, ets_FloatRect( 0, 0, 10, 4 ) );
    expectPoints( clusterL, { 0, 0, 5, 0, 10, 0, 0, 4, 5, 4, 10, 4 } );
    // With a single column the step 7 / (1 - 1) does not exist, so the column stands at the left
    // edge, x = 3.
    clusterL.setGrid( 1, 2, ets_FloatRect( 3, 0, 10, 4 ) );
    expectPoints( clusterL, { 3, 0, 3, 4 } );
    // This form takes a start point and the steps instead of a rectangle: 0.5 in x and 2 in y.
    clusterL.setGrid( 1.5f, -1, 2, 2, 0.5f, 2 );
    expectPoints( clusterL, { 1.5f, -1, 2, -1, 1.5f, 1, 2, 1 } );
    clusterL.setGrid( 0, 0, 2, 1, 3 );
    expectPoints( clusterL, { 0, 0, 3, 0 } );
    // A count of zero is allowed and gives an empty cluster; it is not an error.
    clusterL.setGrid( 0, 0, 0, 5, 1 );
    EXPECT_EQ( clusterL.size(), 0 );
    const char* sigL =
        "ert_RangeError ege_Cluster2D& ege_Cluster2D::setGrid( float x0A, float y0A, int32 nxA, int32 nyA, "
        "float dxA, float dyA ):\na grid of ";
    // The product of -2 and -3 is a harmless looking 6, so the counts have to be checked one by
    // one.
    EXPECT_EQ( errorText( [ & ] { clusterL.setGrid( 0, 0, -2, -3, 1 ); } ),
               std::string( sigL ) + "-2 x -3 points cannot be made" );
    // 65536 * 65536 is 2^32, which does not fit into an int32 and would wrap to 0 in 32 bits, so
    // the product must be checked without overflow.
    EXPECT_EQ( errorText( [ & ] { clusterL.setGrid( 0, 0, 65536, 65536, 1 ); } ),
               std::string( sigL ) + "65536 x 65536 points cannot be made" );
}

TEST_F( Cluster2DTest, SetPoint )
{
    ege_Cluster2D clusterL = cluster2( { { 1, 1 }, { 2, 2 } } );
    clusterL.setPoint( 0, cluster2( { { 7, 8 }, { 9, 10 } } ), 1 );
    expectPoints( clusterL, { 9, 10, 2, 2 } );
    // Valid indices end at 1, so the target index 2 fails while the source index 0 is fine. The
    // message gives both pairs because one check covers them.
    EXPECT_EQ(
        errorText( [ & ] { clusterL.setPoint( 2, clusterL, 0 ); } ),
        "ert_RangeError ege_Cluster2D& ege_Cluster2D::setPoint( int32 iA, const ege_Cluster2D& clusterA, int32 jA "
        "):\npoint 2 of 2 or point 0 of 2 does not exist" );
}

TEST_F( Cluster2DTest, AssignmentAndConversions )
{
    const ege_Cluster3D threeL = cluster3( { { 1, 2, 3 }, { 4, 5, 6 } } );
    ege_Cluster2D clusterL;
    // Going from 3D to 2D drops z.
    clusterL = static_cast< const ebs_Object& >( threeL );
    expectPoints( clusterL, { 1, 2, 4, 5 } );
    expectPoints( ege_Cluster2D( threeL ), { 1, 2, 4, 5 } );
    ege_Cluster3D backL = cluster3( { { 9, 9, 9 } } );
    // Going back sets z to 0 and does not keep the old 9; the target also grows from one point to
    // two.
    backL = static_cast< const ebs_Object& >( clusterL );
    EXPECT_EQ( coordinates( backL ), ( std::vector< float >{ 1, 2, 0, 4, 5, 0 } ) );

    // A ball cluster gives its points.
    ege_BallCluster2D ballL;
    ballL.append( ets_Float2DVec( 7, 7 ) );
    clusterL = static_cast< const ebs_Object& >( ballL );
    expectPoints( clusterL, { 7, 7 } );
    const ege_Cluster2D copyL( clusterL );
    expectPoints( copyL, { 7, 7 } );

    // An integer array has no points to convert, so both cluster classes refuse it. The 2D cluster
    // must still hold (7, 7) afterwards.
    const ebs_IntArr arrL;
    EXPECT_EQ( errorText( [ & ] { clusterL = static_cast< const ebs_Object& >( arrL ); } ),
               "ert_Error ebs_Object& ege_Cluster2D::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_IntArr&' into 'ege_Cluster2D&'" );
    EXPECT_EQ( errorText( [ & ] { backL = static_cast< const ebs_Object& >( arrL ); } ),
               "ert_Error ebs_Object& ege_Cluster3D::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_IntArr&' into 'ege_Cluster3D&'" );
    expectPoints( clusterL, { 7, 7 } );

    // The abstract object takes any 2D object and copies nothing.
    BareObject2D bareL;
    // The cast makes the call go through the general object interface, where the class of the
    // target decides what is accepted.
    EXPECT_NO_THROW( static_cast< ebs_Object& >( bareL ) = clusterL );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( bareL ) = threeL; } ),
               "ert_Error ebs_Object& ege_Object2D::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ege_Cluster3D&' into 'ege_Object2D&'" );
}

TEST_F( Cluster2DTest, Equality )
{
    const ege_Cluster2D aL = cluster2( { { 1, 0 }, { 0, 2 } } );
    // Coordinates are compared with a tolerance: a difference of 0.00009 still counts as equal,
    // while 0.0002 does not.
    EXPECT_TRUE( aL == cluster2( { { 1.00009f, 0 }, { 0, 2 } } ) );
    EXPECT_FALSE( aL == cluster2( { { 1.0002f, 0 }, { 0, 2 } } ) );
    EXPECT_FALSE( aL == cluster2( { { 1, 0 } } ) );
    ege_BallCluster2D ballL;
    ballL = static_cast< const ebs_Object& >( aL );
    // Both hold the same points, but through the object interface the class counts too. The
    // comparison is made in both orders so that neither side accepts the other.
    EXPECT_FALSE( asObject( aL ) == ballL );
    EXPECT_FALSE( asObject( ballL ) == aL );
}

TEST_F( Cluster2DTest, StoredForms )
{
    const ege_Cluster2D clusterL = cluster2( { { 1.5f, -2 }, { 3, 4 } } );
    const std::string textL = writeToString( clusterL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ege_Cluster2D 1.00\nsize = 2\n( 1.5, -2 )\n( 3, 4 )\n" );
    const std::string binaryL = writeToString( clusterL, esm_IO_BINARY );
    // The text version 1.00 is the integer 100 here, followed by the count and then x and y of
    // each point as floats.
    EXPECT_EQ( binaryL, header( 12290 ) + le< int32 >( 100 ) + le< int32 >( 2 ) + le( 1.5f ) + le( -2.0f ) +
                            le( 3.0f ) + le( 4.0f ) );
    for( const auto& [ bytesL, modeL ] : { std::pair( textL, esm_IO_ASCII ), std::pair( binaryL, esm_IO_BINARY ) } )
    {
        // Reading empties the cluster first.
        ege_Cluster2D backL = cluster2( { { 9, 9 }, { 9, 9 }, { 9, 9 } } );
        readInto( backL, bytesL, modeL );
        EXPECT_TRUE( backL == clusterL );
    }
    ege_Cluster2D emptyL;
    // The reader accepts a space where the writer puts a line break.
    readInto( emptyL, "ege_Cluster2D 1.00 size = 0", esm_IO_ASCII );
    EXPECT_EQ( emptyL.size(), 0 );

    // The broken inputs below share this target. The count 1 << 30 would need 8 GiB at two 4-byte
    // floats per point, so it has to be compared with the bytes left in the stream first.
    ege_Cluster2D backL;
    EXPECT_NE( errorText( [ & ] { readInto( backL, "ege_Cluster2D 1.01\nsize = 0\n", esm_IO_ASCII ); } )
                   .find( "version number '101' of stream data is newer than version number '100'" ),
               std::string::npos );
    EXPECT_NE( errorText( [ & ] { readInto( backL, "ege_Cluster2D 1.00\nsize = -1\n", esm_IO_ASCII ); } )
                   .find( "negative count" ),
               std::string::npos );
    // A count the stream cannot hold is refused before anything is allocated.
    EXPECT_NE(
        errorText(
            [ & ] { readInto( backL, header( 12290 ) + le< int32 >( 100 ) + le< int32 >( 1 << 30 ), esm_IO_BINARY ); } )
            .find( "exceeds the 0 bytes left" ),
        std::string::npos );
    // Two points are announced but one follows. The helper returns "(no error)" when nothing is
    // thrown, so this demands some error without fixing its wording.
    EXPECT_NE( errorText( [ & ] { readInto( backL, "ege_Cluster2D 1.00\nsize = 2\n( 1, 2 )\n", esm_IO_ASCII ); } ),
               "(no error)" );
}
