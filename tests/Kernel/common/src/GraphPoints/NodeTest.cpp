/*
 * Checks the text and binary forms, reading, assignment and equality of raw nodes, spatial nodes
 * and edges. Expected bytes are put together from header, le and bytes, so the order and width of
 * the fields stand in the tests themselves. Reading puts a node into the default group whatever
 * was stored, while spatialNode takes the group word as given; nodes expected after a read
 * therefore have to name the bit 0x80000000 themselves.
 */
#include "GraphPoints/Node.h"

#include <gtest/gtest.h>

#include <string>

#include "GraphPoints/Edge.h"
#include "GraphTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "Tensor/SmallMat.h"

namespace
{

using NodeTest = GraphTest;

// Sets the group word exactly as given and adds no default group: 0 gives a node in no group at
// all, as AssignmentAndEquality uses for its target.
egp_SpatialNode spatialNode( int32 idA, uint32 groupsA, const ets_Float3DVec& positionA )
{
    egp_SpatialNode nodeL;
    nodeL.idE = idA;
    nodeL.groupBFE = ebs_BitField( groupsA );
    nodeL.positionE = positionA;
    return nodeL;
}

} // namespace

TEST_F( NodeTest, StoredFormsWritten )
{
    egp_RawNode rawL;
    rawL.idE = 5;
    rawL.groupBFE = ebs_BitField( 0x80000001u );
    EXPECT_EQ( writeToString( rawL, esm_IO_ASCII ), "egp_RawNode id = 5\ngroup bit field = 0X80000001\n" );
    EXPECT_EQ( writeToString( rawL, esm_IO_BINARY ), header( 0x700D ) + le( int32( 5 ) ) + le( uint32( 0x80000001u ) ) );
    const egp_SpatialNode spatialL = spatialNode( -3, 0x80000000u, ets_Float3DVec( 1.5f, -2, 0.25f ) );
    EXPECT_EQ( writeToString( spatialL, esm_IO_ASCII ),
               "egp_SpatialNode id = -3\ngroup bit field = 0X80000000\nposition ( 1.5, -2, 0.25 )\n" );
    // The byte after the three coordinates belongs to the form. The reader accepts 0 there and
    // refuses 1 as an old file, so leaving it out would shift whatever is stored next.
    EXPECT_EQ( writeToString( spatialL, esm_IO_BINARY ), header( 0x700F ) + le( int32( -3 ) ) + le( 0x80000000u ) +
                                                             le( 1.5f ) + le( -2.0f ) + le( 0.25f ) + bytes( { 0 } ) );
}

// Reading sets bit 31 on top of the stored groups: 0X3 becomes 0x80000003, and both 0 and "no
// groups" become 0x80000000. A word that has the bit already comes back unchanged.
TEST_F( NodeTest, EveryNodeReadBelongsToTheDefaultGroup )
{
    struct Case
    {
        const char* text;
        int32 id;
        uint32 groups;
    };
    const Case casesL[] = {
        { "egp_RawNode id = 7\ngroup bit field = 0X3\n", 7, 0x80000003u },
        { "id = 7 group bit field = no groups", 7, 0x80000000u },   // no header, no groups
        { "egp_RawNode id = -1 group bit field = 0", -1, 0x80000000u },
        { "id = 2 group bit field = 0x80000000", 2, 0x80000000u },
    };
    for( const Case& cL : casesL )
    {
        egp_RawNode nodeL;
        // Emptied first, so that the default group found below must come from read and not from
        // the node's construction.
        nodeL.groupBFE = ebs_BitField( 0 );
        esm_InMemStream inL = textStream( cL.text );
        nodeL.read( inL );
        EXPECT_EQ( nodeL.idE, cL.id ) << cL.text;
        EXPECT_EQ( nodeL.groupBFE.word(), cL.groups ) << cL.text;
    }
    // Binary, with and without the header.
    for( const std::string& dataL : { header( 0x700D ) + le( int32( 9 ) ) + le( uint32( 0 ) ),
                                      le( int32( 9 ) ) + le( uint32( 0 ) ) } )
    {
        egp_RawNode nodeL;
        In inL( dataL, esm_IO_BINARY );
        nodeL.read( *inL );
        EXPECT_EQ( nodeL.idE, 9 );
        EXPECT_EQ( nodeL.groupBFE.word(), 0x80000000u );
    }
}

TEST_F( NodeTest, SpatialNodesReadTwoCoordinatesAndRefuseTheOldBinaryTrailer )
{
    egp_SpatialNode nodeL;
    esm_InMemStream textL = textStream( "egp_SpatialNode id = 1\ngroup bit field = 0X1\nposition ( 4, 5 )\n" );
    // The nines show that a position of two numbers sets z to 0 instead of leaving the 9.
    nodeL.positionE = ets_Float3DVec( 9, 9, 9 );
    nodeL.read( textL );
    EXPECT_TRUE( nodeL == spatialNode( 1, 0x80000001u, ets_Float3DVec( 4, 5, 0 ) ) );
    esm_InMemStream threeL = textStream( "id = 2 group bit field = no groups position ( 4, 5, -6 )" );
    nodeL.read( threeL );
    EXPECT_TRUE( nodeL == spatialNode( 2, 0x80000000u, ets_Float3DVec( 4, 5, -6 ) ) );

    // Shared by the two streams below, which differ in their last byte alone.
    const std::string fieldsL = le( int32( 3 ) ) + le( uint32( 1 ) ) + le( 1.0f ) + le( 2.0f ) + le( 3.0f );
    In currentL( header( 0x700F ) + fieldsL + bytes( { 0 } ), esm_IO_BINARY );
    nodeL.read( *currentL );
    EXPECT_TRUE( nodeL == spatialNode( 3, 0x80000001u, ets_Float3DVec( 1, 2, 3 ) ) );
    In oldL( header( 0x700F ) + fieldsL + bytes( { 1 } ), esm_IO_BINARY );
    EXPECT_EQ( errorText( [ & ] { nodeL.read( *oldL ); } ),
               "ert_Error egp_SpatialNode::read( esm_InStream&, esm_IOType ): old file format" );
    // A position without its closing parenthesis is the stream's parse error.
    esm_InMemStream brokenL = textStream( "id = 2 group bit field = 0 position ( 4, 5, 6" );
    EXPECT_NE( errorText( [ & ] { nodeL.read( brokenL ); } ).find( "expected ')'" ), std::string::npos );
}

TEST_F( NodeTest, AssignmentAndEquality )
{
    const egp_SpatialNode aL = spatialNode( 4, 0x80000002u, ets_Float3DVec( 1, 0, 0 ) );
    egp_RawNode rawL;
    // Seen through the base class, the source's class has to be found at run time; passed
    // directly, an overload for its static type could be chosen instead.
    rawL = static_cast< const ebs_Object& >( aL );
    EXPECT_EQ( rawL.idE, 4 );
    EXPECT_EQ( rawL.groupBFE.word(), 0x80000002u );
    // From a raw node a spatial node takes id and groups; the position stays.
    egp_SpatialNode bL = spatialNode( 0, 0, ets_Float3DVec( 7, 8, 9 ) );
    bL = static_cast< const ebs_Object& >( rawL );
    EXPECT_TRUE( bL == spatialNode( 4, 0x80000002u, ets_Float3DVec( 7, 8, 9 ) ) );
    bL = static_cast< const ebs_Object& >( aL );
    EXPECT_TRUE( bL == aL );

    struct Case
    {
        ets_Float3DVec position;
        bool equal;
    };
    // Against x = 1 a difference of 0.00009 still counts as equal and 0.0002 does not, yet 1e-30
    // differs from 0. The tolerance thus goes with the size of the values; an absolute one would
    // let the last case pass as equal.
    const Case casesL[] = { { { 1, 0, 0 }, true }, { { 1.00009f, 0, 0 }, true }, { { 1.0002f, 0, 0 }, false },
                            { { 1, 0, 1e-30f }, false } };
    for( const Case& cL : casesL )
    {
        const egp_SpatialNode otherL = spatialNode( 4, 0x80000002u, cL.position );
        EXPECT_EQ( otherL == aL, cL.equal ) << cL.position.xE;
        // A raw node compares id and groups only, on either side.
        EXPECT_TRUE( rawL == otherL );
        EXPECT_TRUE( asObject( otherL ) == rawL );
    }
    egp_RawNode otherIdL = rawL;
    otherIdL.idE = 5;
    EXPECT_FALSE( otherIdL == rawL );
    otherIdL = rawL;
    // Has to be a group that 0x80000002 does not contain yet, since setting one it has would leave
    // the nodes equal.
    otherIdL.groupBFE.set( 1, true );
    EXPECT_FALSE( otherIdL == rawL );

    const ets_Float3DMat matL;
    EXPECT_EQ( errorText( [ & ] { rawL = static_cast< const ebs_Object& >( matL ); } ),
               "ert_Error ebs_Object& egp_RawNode::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_Float3DMat&' into 'egp_RawNode&'" );
    // The message names the raw node's operator for a spatial node too, but gives the target's own
    // class.
    EXPECT_EQ( errorText( [ & ] { bL = static_cast< const ebs_Object& >( matL ); } ),
               "ert_Error ebs_Object& egp_RawNode::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_Float3DMat&' into 'egp_SpatialNode&'" );
    // Comparing with an unrelated class gives false, where assigning from it throws.
    EXPECT_FALSE( asObject( rawL ) == matL );
}

TEST_F( NodeTest, EdgesStoreTheirIndicesWithoutHeader )
{
    egp_Edge edgeL( 3, 4 );
    EXPECT_STREQ( edgeL.classId().name(), "egp_Edge" );
    EXPECT_EQ( edgeL.classId().id(), 0x7003u );
    EXPECT_EQ( writeToString( edgeL, esm_IO_ASCII ), "connection 3, 4" );
    EXPECT_EQ( writeToString( edgeL, esm_IO_BINARY ), le( int32( 3 ) ) + le( int32( 4 ) ) );
    esm_InMemStream textL = textStream( "  connection 1 ,2" );
    edgeL.read( textL );
    EXPECT_EQ( edgeL.i(), 1 );
    EXPECT_EQ( edgeL.j(), 2 );
    // A negative index is read without complaint here; the range is checked by egp_ObjGraph::read,
    // which knows the number of nodes.
    In binaryL( le( int32( -5 ) ) + le( int32( 6 ) ), esm_IO_BINARY );
    edgeL.read( *binaryL );
    EXPECT_TRUE( edgeL == egp_Edge( -5, 6 ) );
    // Equality minds the order of the two indices, joins does not.
    EXPECT_FALSE( edgeL == egp_Edge( 6, -5 ) );
    EXPECT_TRUE( edgeL.joins( 6, -5 ) );
    EXPECT_FALSE( edgeL.joins( 6, 6 ) );
    esm_InMemStream wrongL = textStream( "edge 1, 2" );
    EXPECT_NE( errorText( [ & ] { edgeL.read( wrongL ); } ).find( "expected 'connection'" ), std::string::npos );
}
