/*
 * Covers the arrays of clusters, ege_Cluster2DArr and ege_Cluster3DArr: storing them as text and
 * binary, reading them back, comparing, assigning and cloning. twoClusters() supplies the sample
 * array, whose elements differ in length, so a reader that lost its place between elements would
 * be noticed. Where the tests go through ebs_Object references, the class of the object itself has
 * to decide the outcome, not the type of the reference.
 */
#include "Geometry/ClusterArr.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ObjectPtr.h"
#include "Basic/TypedArr.h"
#include "GeometryTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using ClusterArrTest = GeometryTest;

ege_Cluster2DArr twoClusters()
{
    ege_Cluster2DArr arrL;
    // The size has to be set first, since the elements are then assigned by index.
    arrL.size( 2 );
    arrL[ 0 ] = cluster2( { { 1, 2 } } );
    arrL[ 1 ] = cluster2( { { 3, 4 }, { 5, 6 } } );
    return arrL;
}

} // namespace

TEST_F( ClusterArrTest, EmptyArraysInText )
{
    const ege_Cluster2DArr emptyL;
    EXPECT_EQ( writeToString( emptyL, esm_IO_ASCII ),
               "ege_Cluster2DArr ege_Cluster2DArr version = 1.00\nsize = 0 (  )" );
    // Starts with two clusters, so a size of 0 can only result if reading drops the old elements.
    ege_Cluster2DArr backL = twoClusters();
    readInto( backL, writeToString( emptyL, esm_IO_ASCII ), esm_IO_ASCII );
    EXPECT_EQ( backL.size(), 0 );
    EXPECT_EQ( writeToString( ege_Cluster3DArr(), esm_IO_ASCII ),
               "ege_Cluster3DArr ege_Cluster3DArr version = 1.00\nsize = 0 (  )" );
}

TEST_F( ClusterArrTest, StoredForms )
{
    const ege_Cluster2DArr arrL = twoClusters();
    const std::string textL = writeToString( arrL, esm_IO_ASCII );
    EXPECT_EQ( textL,
               "ege_Cluster2DArr ege_Cluster2DArr version = 1.00\nsize = 2 ( ege_Cluster2D 1.00\nsize = 1\n( 1, 2 )\n, "
               "ege_Cluster2D 1.00\nsize = 2\n( 3, 4 )\n( 5, 6 )\n )" );
    const std::string binaryL = writeToString( arrL, esm_IO_BINARY );
    // After the array's own header, version and count, each element is stored exactly as it would
    // be when written alone.
    EXPECT_EQ( binaryL, header( 12301 ) + le< int32 >( 100 ) + le< int32 >( 2 ) +
                            writeToString( arrL[ 0 ], esm_IO_BINARY ) + writeToString( arrL[ 1 ], esm_IO_BINARY ) );
    for( const auto& [ bytesL, modeL ] : { std::pair( textL, esm_IO_ASCII ), std::pair( binaryL, esm_IO_BINARY ) } )
    {
        ege_Cluster2DArr backL;
        readInto( backL, bytesL, modeL );
        EXPECT_TRUE( backL == arrL );
    }
    ege_Cluster3DArr arr3L;
    arr3L.size( 1 );
    arr3L[ 0 ] = cluster3( { { 1, 2, 3 } } );
    ege_Cluster3DArr back3L;
    readInto( back3L, writeToString( arr3L, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_TRUE( back3L == arr3L );

    ege_Cluster2DArr backL;
    // The stored count is checked against what the stream still holds: 1000 clusters cannot fit
    // into the 20 bytes that follow.
    EXPECT_NE( errorText(
                   [ & ]
                   {
                       readInto( backL,
                                 header( 12301 ) + le< int32 >( 100 ) + le< int32 >( 1000 ) + std::string( 20, '\0' ),
                                 esm_IO_BINARY );
                   } )
                   .find( "count 1000 exceeds" ),
               std::string::npos );
    // An element of another class is refused. Only the fact that an error is raised is checked,
    // not its text.
    EXPECT_NE( errorText(
                   [ & ]
                   {
                       readInto(
                           backL,
                           "ege_Cluster2DArr ege_Cluster2DArr version = 1.00 size = 1 ( ebs_IntArr size = 0 (  ) )",
                           esm_IO_ASCII );
                   } ),
               "(no error)" );
}

TEST_F( ClusterArrTest, AssignmentAndClonesCopyTheClusters )
{
    const ege_Cluster2DArr arrL = twoClusters();
    ege_Cluster2DArr targetL;
    // The cast selects the assignment that takes an ebs_Object, which has to find out the class of
    // its argument at run time.
    targetL = static_cast< const ebs_Object& >( arrL );
    EXPECT_TRUE( targetL == arrL );
    EXPECT_EQ( targetL.size(), 2 );
    const ebs_ObjectPtr cloneL = arrL.clone();
    EXPECT_TRUE( *cloneL == arrL );
    EXPECT_EQ( ebs_cast< ege_Cluster2DArr >( cloneL.ptr() )->size(), 2 );
    // The copy is deep.
    targetL[ 1 ][ 0 ] = ets_Float2DVec( 0, 0 );
    EXPECT_TRUE( arrL[ 1 ][ 0 ] == ets_Float2DVec( 3, 4 ) );

    ege_Cluster3DArr arr3L;
    arr3L.size( 1 );
    arr3L[ 0 ] = cluster3( { { 1, 2, 3 } } );
    EXPECT_TRUE( *arr3L.clone() == arr3L );

    targetL.clear();
    EXPECT_EQ( targetL.size(), 0 );
    EXPECT_FALSE( targetL == arrL );
    EXPECT_EQ( errorText( [ & ] { targetL = static_cast< const ebs_Object& >( arr3L ); } ),
               "ert_Error ebs_Object& ege_Cluster2DArr::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ege_Cluster3DArr&' into 'ege_Cluster2DArr&'" );
    // Unlike assignment, comparison with an object of another class gives an answer, false, and
    // raises no error.
    EXPECT_FALSE( asObject( arrL ) == arr3L );
    EXPECT_FALSE( asObject( arrL ) == ebs_IntArr() );
}
