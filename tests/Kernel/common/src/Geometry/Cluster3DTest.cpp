/*
 * Exercises ege_Cluster3D, a growable list of 3D points: its centre and radius, the motions done
 * in place, its growth, and its stored text and binary forms. Two of the tests carry one cluster
 * from step to step, so their later expectations depend on the earlier calls and their order.
 * Stored forms are compared byte for byte and then read back, and refusals are checked through the
 * message that errorText() returns.
 */
#include "Geometry/Cluster3D.h"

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

using Cluster3DTest = GeometryTest;

} // namespace

TEST_F( Cluster3DTest, CentreAndMotions )
{
    EXPECT_TRUE( ege_Cluster3D().center() == ets_Float3DVec( 0, 0, 0 ) );
    ege_Cluster3D clusterL = cluster3( { { 1, 2, 3 }, { 3, 4, 5 } } );
    EXPECT_TRUE( clusterL.center() == ets_Float3DVec( 2, 3, 4 ) );
    // The shift gives (2, 3, 4) and (4, 5, 6); doubling the distance from (3, 4, 5), their new
    // centre, then gives (1, 2, 3) and (5, 6, 7). All values are small integers, so the floats can
    // be compared exactly.
    clusterL.translate( ets_Float3DVec( 1, 1, 1 ) );
    clusterL.scale( 2, ets_Float3DVec( 3, 4, 5 ) );
    EXPECT_EQ( coordinates( clusterL ), ( std::vector< float >{ 1, 2, 3, 5, 6, 7 } ) );
    ets_Float3DAlt altL;
    altL.setIdentity();
    altL.matE.zzE = -1;
    altL.vecE = ets_Float3DVec( 0, 0, 10 );
    clusterL.transform( altL );
    EXPECT_EQ( coordinates( clusterL ), ( std::vector< float >{ 1, 2, 7, 5, 6, 3 } ) );
}

TEST_F( Cluster3DTest, RootMeanSquareRadius )
{
    EXPECT_EQ( ege_Cluster3D().rmsRadius(), 0.0f );
    EXPECT_EQ( cluster3( { { 1, 2, 3 } } ).rmsRadius(), 0.0f );
    // The eight corners of a cube of side 2: every corner sqrt( 3 ) from the
    // centre.
    const ege_Cluster3D cubeL = cluster3( { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 }, { 2, 2, 0 }, { 0, 0, 2 }, { 2, 0, 2 },
                                            { 0, 2, 2 }, { 2, 2, 2 } } );
    EXPECT_FLOAT_EQ( cubeL.rmsRadius(), std::sqrt( 3.0f ) );
    // Flat in z: the 2D cluster's radius.
    const ege_Cluster3D flatL = cluster3( { { 0, 4, 7 }, { 2, 4, 7 }, { 2, 6, 7 }, { 0, 6, 7 } } );
    // Both radii are sqrt( 2 ): the centre is (1, 5, 7), and z adds nothing because it is the same
    // for all four points. Building the 2D cluster from the 3D one drops z.
    EXPECT_EQ( flatL.rmsRadius(), ege_Cluster2D( flatL ).rmsRadius() );
}

TEST_F( Cluster3DTest, AppendGrowthGridsAndSetPoint )
{
    ege_Cluster3D clusterL;
    clusterL.append( ets_Float3DVec( 1, 1, 1 ) );
    EXPECT_EQ( clusterL.capacity(), 1 );
    for( float vL : { 2.0f, 3.0f, 4.0f, 5.0f } ) clusterL.append( ets_Float3DVec( vL, vL, vL ) );
    // Five single appends end at 8, which fits doubling from 1: 1, 2, 4, 8.
    EXPECT_EQ( clusterL.capacity(), 8 );
    // The cluster is its own source here, so its five points must survive the reallocation.
    // Appending a whole cluster grows to just the size needed, 10, not to the next doubling, 16.
    clusterL.append( clusterL );
    EXPECT_EQ( clusterL.size(), 10 );
    EXPECT_EQ( clusterL.capacity(), 10 );
    EXPECT_TRUE( clusterL[ 9 ] == ets_Float3DVec( 5, 5, 5 ) );

    // z outermost, then y, then x.
    clusterL.setGrid( 0, 10, 100, 2, 2, 2, 1, 2, 3 );
    EXPECT_EQ( coordinates( clusterL ), ( std::vector< float >{ 0, 10, 100, 1, 10, 100, 0, 12, 100, 1, 12, 100,
                                                                0, 10, 103, 1, 10, 103, 0, 12, 103, 1, 12, 103 } ) );
    clusterL.setGrid( 0, 0, 0, 1, 1, 3, 0.5f );
    EXPECT_EQ( coordinates( clusterL ), ( std::vector< float >{ 0, 0, 0, 0, 0, 0.5f, 0, 0, 1 } ) );
    // 2048 * 2048 * 2048 is 2^33, more than an int32 can hold, so the count has to be refused
    // rather than wrap round.
    EXPECT_EQ(
        errorText( [ & ] { clusterL.setGrid( 0, 0, 0, 2048, 2048, 2048, 1 ); } ),
        "ert_RangeError ege_Cluster3D& ege_Cluster3D::setGrid( float x0A, float y0A, float z0A, int32 nxA, int32 "
        "nyA, int32 nzA, float dxA, float dyA, float dzA ):\na grid of 2048 x 2048 x 2048 points cannot be made" );

    clusterL.setPoint( 0, cluster3( { { 7, 8, 9 } } ), 0 );
    EXPECT_TRUE( clusterL[ 0 ] == ets_Float3DVec( 7, 8, 9 ) );
    // The 3 in the message shows that the refused grid above left the number of points unchanged.
    EXPECT_NE( errorText( [ & ] { clusterL.setPoint( 0, clusterL, -1 ); } ).find( "point 0 of 3 or point -1 of 3" ),
               std::string::npos );
}

TEST_F( Cluster3DTest, EqualityAndStoredForms )
{
    const ege_Cluster3D clusterL = cluster3( { { 1, -2, 0.25f } } );
    // Equality has a tolerance: a difference of about 0.00009 passes, one of 0.01 does not.
    EXPECT_TRUE( clusterL == cluster3( { { 1.00009f, -2, 0.25f } } ) );
    EXPECT_FALSE( clusterL == cluster3( { { 1, -2, 0.26f } } ) );
    const std::string textL = writeToString( clusterL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ege_Cluster3D ege_Object3D version = 1.00\nversion nr. of ege_Cluster3D = 1.00\nsize = 1\n"
                      "( 1, -2, 0.25 )\n" );
    const std::string binaryL = writeToString( clusterL, esm_IO_BINARY );
    // Version 1.00 is stored as the integer 100, once for ege_Object3D and once for ege_Cluster3D;
    // the point count and the coordinates follow.
    EXPECT_EQ( binaryL, header( 12294 ) + le< int32 >( 100 ) + le< int32 >( 100 ) + le< int32 >( 1 ) + le( 1.0f ) +
                            le( -2.0f ) + le( 0.25f ) );
    for( const auto& [ bytesL, modeL ] : { std::pair( textL, esm_IO_ASCII ), std::pair( binaryL, esm_IO_BINARY ) } )
    {
        // Two points beforehand prove that reading replaces the content instead of adding to it.
        ege_Cluster3D backL = cluster3( { { 9, 9, 9 }, { 9, 9, 9 } } );
        readInto( backL, bytesL, modeL );
        EXPECT_TRUE( backL == clusterL );
    }
    ege_Cluster3D backL;
    // The two version numbers are checked separately: a wrong first one is reported for
    // ege_Object3D, a wrong second one, below, for ege_Cluster3D.
    EXPECT_NE( errorText(
                   [ & ]
                   {
                       readInto( backL,
                                 "ege_Cluster3D ege_Object3D version = 1.01\nversion nr. of ege_Cluster3D = 1.00\n",
                                 esm_IO_ASCII );
                   } )
                   .find( "into class 'ege_Object3D'" ),
               std::string::npos );
    EXPECT_NE( errorText(
                   [ & ]
                   {
                       readInto( backL,
                                 "ege_Cluster3D ege_Object3D version = 1.00\nversion nr. of ege_Cluster3D = 2.00\n",
                                 esm_IO_ASCII );
                   } )
                   .find( "into class 'ege_Cluster3D'" ),
               std::string::npos );
    EXPECT_NE(
        errorText( [ & ] { readInto( backL, "ege_Cluster3D ege_Object3D version = 1.00\nsize = 1\n", esm_IO_ASCII ); } )
            .find( "expected 'version nr. of ege_Cluster3D ='" ),
        std::string::npos );
}
