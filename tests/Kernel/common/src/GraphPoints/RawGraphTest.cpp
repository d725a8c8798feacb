/*
 * Checks the raw graph through its public operations: changing nodes and edges, looking nodes up
 * by id, copying, comparing, painting, and storing as text or binary. Most tests build a small
 * graph with the fixture's helpers, change it, and compare its edges and ids as plain lists. Edges
 * hold both node indices and pointers to nodes, so many checks ask that the two still agree after
 * a change, a copy or a read. Failing calls are turned into text by errorText, which makes the
 * message, often with the signature, part of what is tested. Reading tests feed handmade data
 * through the same stream helpers that the round trips use.
 */
#include "GraphPoints/RawGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "GraphTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/Pipes.h"

namespace
{

using RawGraphTest = GraphTest;

// A graph that is neither raw nor spatial: only the interface's own
// operations.
class BareGraph : public egp_Graph
{
public:
    using egp_Graph::operator=;
    // Both counts below are zero, so there is no node that this class id would have to describe.
    const ebs_ClassId& nodeClassId() const override { return ebs_classRow( egp_ID_RAW_NODE ); }
    int32 nodeCount() const override { return 0; }
    int32 edgeCount() const override { return 0; }
};

// A painting target that draws nothing.
class NullGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap&, int32, int32, int32, int32 ) const override {}
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
};

// The graph written in a mode and read back into a new one.
egp_RawGraph roundTrip( const egp_RawGraph& graphA, esm_IOType modeA )
{
    // The result is returned by value, and StoredForms checks that its edges point at its own
    // nodes, so a copy or move on the way out has to keep them linked.
    egp_RawGraph backL;
    readInto( backL, writeToString( graphA, modeA ), modeA );
    return backL;
}

} // namespace

TEST_F( RawGraphTest, InsertingANodeRenumbersTheEdges )
{
    struct Case
    {
        // Position of the new node, from 0 up to and including the old node count.
        int32 index;
        // Edges expected after the insertion, in their old order.
        EdgeList edges;
    };
    // End indices at or above the insertion point go up by one and the others stay. With index 1,
    // the edges (0, 1), (1, 2), (2, 0) become (0, 2), (2, 3), (3, 0).
    const Case casesL[] = {
        { 0, { { 1, 2 }, { 2, 3 }, { 3, 1 } } },
        { 1, { { 0, 2 }, { 2, 3 }, { 3, 0 } } },
        { 2, { { 0, 1 }, { 1, 3 }, { 3, 0 } } },
        { 3, { { 0, 1 }, { 1, 2 }, { 2, 0 } } }, // the node count appends
    };
    for( const Case& cL : casesL )
    {
        // Each case starts from a fresh graph, since an insertion would shift the indices of the
        // next one.
        egp_RawGraph graphL = rawGraph( { 10, 11, 12 }, { { 0, 1 }, { 1, 2 }, { 2, 0 } } );
        // The address is kept rather than the index, because the index of this node changes when
        // the new node goes in front of it.
        const egp_RawNode* firstL = graphL.edge( 0 ).node1().ptr();
        egp_RawNode& newL = graphL.insertNode( cL.index );
        EXPECT_EQ( &newL, &graphL.node( cL.index ) );
        // A new node starts with id 0 and a group word in which only the top bit is set.
        EXPECT_EQ( newL.idE, 0 );
        EXPECT_EQ( newL.groupBFE.word(), 0x80000000u );
        EXPECT_EQ( edgesOf( graphL ), cL.edges ) << cL.index;
        // The edges still point at the nodes they joined, now at their new
        // indices; the index array holds the new order.
        EXPECT_EQ( graphL.edge( 0 ).node1().ptr(), firstL );
        // For insertion at 0 the first edge now starts at index 1, otherwise still at 0. The array
        // has to lead to the same node either way.
        EXPECT_EQ( graphL.nodeArr()[ graphL.edge( 0 ).i() ].ptr(), firstL );
        EXPECT_EQ( graphL.nodeArr().size(), 4 );
        EXPECT_EQ( graphL.nodeArr()[ cL.index ].ptr(), &newL );
    }
    // The single-edge case: (0, 1) with a node in front becomes (1, 2).
    egp_RawGraph pairL = rawGraph( { 1, 2 }, { { 0, 1 } } );
    pairL.insertNode( 0 );
    EXPECT_EQ( edgesOf( pairL ), ( EdgeList{ { 1, 2 } } ) );
    // The node in front has the default id 0; the ids of the old nodes move along unchanged.
    EXPECT_EQ( idsOf( pairL ), ( std::vector< int32 >{ 0, 1, 2 } ) );
}

TEST_F( RawGraphTest, AddingAnEdgeCollapsesBothDirections )
{
    // All cases work on this one graph and build on each other, so their order matters.
    egp_RawGraph graphL = rawGraph( { 7, 8, 9 } );
    struct Case
    {
        int32 i, j;
        // Index returned by addEdge, which is that of the existing edge if the two nodes are
        // already joined.
        int32 index;
        // Number of edges after the call.
        int32 count;
    };
    // Adding (1, 0) after (0, 1) finds edge 0 and leaves the count at 1. A loop such as (2, 2) is
    // accepted as edge 2, and the second attempt finds it again. Only (2, 0) at the end is new
    // once more and becomes edge 3.
    const Case casesL[] = { { 0, 1, 0, 1 }, { 1, 0, 0, 1 }, { 1, 2, 1, 2 }, { 0, 1, 0, 2 },
                            { 2, 2, 2, 3 }, { 2, 1, 1, 3 }, { 2, 2, 2, 3 }, { 2, 0, 3, 4 } };
    for( const Case& cL : casesL )
    {
        EXPECT_EQ( graphL.addEdge( cL.i, cL.j ), cL.index ) << cL.i << " " << cL.j;
        EXPECT_EQ( graphL.edgeCount(), cL.count );
    }
    // An edge keeps the direction in which it was first added; the later (1, 0) and (2, 1) turned
    // nothing round.
    EXPECT_EQ( edgesOf( graphL ), ( EdgeList{ { 0, 1 }, { 1, 2 }, { 2, 2 }, { 2, 0 } } ) );
    // A new edge is linked to its nodes at once.
    EXPECT_EQ( graphL.edge( 3 ).node1()->idE, 9 );
    // Edge 3 is (2, 0), so its ends are the nodes with ids 9 and 7 in that order.
    EXPECT_EQ( graphL.edge( 3 ).node2()->idE, 7 );
    EXPECT_EQ( graphL.edgeArr().size(), 4 );
    EXPECT_EQ( graphL.edgeArr()[ 1 ]->j(), 2 );
}

TEST_F( RawGraphTest, StructureChanges )
{
    egp_RawGraph graphL = rawGraph( { 1, 2 }, { { 0, 1 } } );
    // The old edge is dropped, and the three new ones carry indices (0, 0) but no node pointers
    // until linkEdges is called.
    graphL.initEdges( 3 );
    EXPECT_EQ( edgesOf( graphL ), ( EdgeList{ { 0, 0 }, { 0, 0 }, { 0, 0 } } ) );
    EXPECT_TRUE( graphL.edge( 2 ).node1().isNull() );
    // Turns the stored indices into pointers; index 0 leads to the node with id 1.
    graphL.linkEdges();
    EXPECT_EQ( graphL.edge( 2 ).node2()->idE, 1 );
    // New nodes replace the old ones, and the edges go with them, since they joined nodes that no
    // longer exist.
    graphL.initNodes( 4 );
    EXPECT_EQ( graphL.nodeCount(), 4 );
    EXPECT_EQ( graphL.edgeCount(), 0 );
    EXPECT_EQ( idsOf( graphL ), ( std::vector< int32 >{ 0, 0, 0, 0 } ) );
    EXPECT_STREQ( graphL.node( 3 ).classId().name(), "egp_RawNode" );
    // The array was not asked for before this call, but it must include the appended node when it
    // is.
    graphL.newNode().idE = 5;
    EXPECT_EQ( graphL.nodeArr().size(), 5 );
    EXPECT_EQ( graphL.nodeArr()[ 4 ]->idE, 5 );
    graphL.resetNodeArr();
    graphL.resetEdgeArr();
    EXPECT_EQ( graphL.nodeArr()[ 4 ]->idE, 5 ); // rebuilt on use
    graphL.initEdges( 0 );
    egp_RawGraph emptyL;
    // Zero edges are allowed without nodes, while a single one is refused, as
    // IndicesFromOutsideAreChecked shows.
    emptyL.initEdges( 0 );
    emptyL.linkEdges();
    EXPECT_EQ( emptyL.nodeArr().size(), 0 );
    // Without nodes even the default id 0 is not found.
    EXPECT_EQ( emptyL.nodeIndex( 0 ), -1 );
}

TEST_F( RawGraphTest, IndicesFromOutsideAreChecked )
{
    egp_RawGraph graphL = rawGraph( { 1, 2, 3 }, { { 0, 1 } } );
    // Going through a const reference picks the const overloads, whose messages carry their own
    // signature.
    const egp_RawGraph& constL = graphL;
    egp_RawGraph emptyL;
    struct Case
    {
        // The failing calls run while the table below is being filled, so all of them are over
        // before the first comparison.
        std::string error;
        std::string expected;
    };
    // Access takes a half-open range, so node 3 of three is refused. Insertion takes a closed one,
    // where 3 would append and 4 is the first bad index. An edge into an empty graph has no valid
    // index at all, hence [0, 0).
    const Case casesL[] = {
        { errorText( [ & ] { graphL.node( 3 ); } ),
          "ert_RangeError egp_RawNode& egp_RawGraph::node( int32 indexA ):\nnode index 3 is out of range [0, 3)" },
        { errorText( [ & ] { constL.node( -1 ); } ), "ert_RangeError const egp_RawNode& egp_RawGraph::node( int32 indexA ) "
                                                     "const:\nnode index -1 is out of range [0, 3)" },
        { errorText( [ & ] { constL.edge( 1 ); } ), "ert_RangeError const egp_Edge& egp_RawGraph::edge( int32 indexA ) "
                                                    "const:\nedge index 1 is out of range [0, 1)" },
        { errorText( [ & ] { graphL.insertNode( 4 ); } ),
          "ert_RangeError egp_RawNode& egp_RawGraph::insertNode( int32 indexA ):\nnode index 4 is out of range [0, 3]" },
        { errorText( [ & ] { graphL.insertNode( -1 ); } ),
          "ert_RangeError egp_RawNode& egp_RawGraph::insertNode( int32 indexA ):\nnode index -1 is out of range [0, 3]" },
        { errorText( [ & ] { graphL.addEdge( 0, 3 ); } ),
          "ert_RangeError int32 egp_RawGraph::addEdge( int32 iA, int32 jA ):\nnode index 3 is out of range [0, 3)" },
        { errorText( [ & ] { graphL.addEdge( -1, 0 ); } ),
          "ert_RangeError int32 egp_RawGraph::addEdge( int32 iA, int32 jA ):\nnode index -1 is out of range [0, 3)" },
        { errorText( [ & ] { emptyL.addEdge( 0, 0 ); } ),
          "ert_RangeError int32 egp_RawGraph::addEdge( int32 iA, int32 jA ):\nnode index 0 is out of range [0, 0)" },
        { errorText( [ & ] { graphL.initNodes( -1 ); } ),
          "ert_RangeError void egp_RawGraph::initNodes( int32 countA ):\nnegative node count -1" },
        { errorText( [ & ] { graphL.initEdges( -2 ); } ),
          "ert_RangeError void egp_RawGraph::initEdges( int32 countA ):\nnegative edge count -2" },
        { errorText( [ & ] { emptyL.initEdges( 1 ); } ),
          "ert_RangeError void egp_RawGraph::initEdges( int32 countA ):\n1 edges (0, 0) in a graph without nodes" },
    };
    for( const Case& cL : casesL ) EXPECT_EQ( cL.error, cL.expected );
    // Nothing changed.
    EXPECT_EQ( idsOf( graphL ), ( std::vector< int32 >{ 1, 2, 3 } ) );
    // Successful calls of initNodes and initEdges drop the edges, so the surviving edge shows that
    // the count is checked before anything is cleared.
    EXPECT_EQ( edgesOf( graphL ), ( EdgeList{ { 0, 1 } } ) );
}

TEST_F( RawGraphTest, LookupsById )
{
    // Node 0 has left every group; id 20 occurs twice.
    egp_RawGraph graphL = rawGraph( { 10, 20, 30, 20, -4 } );
    // A word of 0 lacks even the top bit that new nodes have, and this is what makes a node belong
    // to no group.
    graphL.node( 0 ).groupBFE = ebs_BitField( 0 );
    graphL.node( 2 ).groupBFE = ebs_BitField( 0x80000004u );
    // Nodes 1 and 3 share this id, and the lower index wins.
    EXPECT_EQ( graphL.nodeIndex( 20 ), 1 );
    EXPECT_EQ( graphL.nodeIndex( 10 ), 0 ); // by id alone
    EXPECT_EQ( graphL.nodeIndex( 99 ), -1 );
    // Without a mask, node 0 is left out because its word is 0. The repeated id is listed twice.
    EXPECT_EQ( valuesOf( graphL.nodeIds() ), ( std::vector< int32 >{ 20, 30, 20, -4 } ) );
    // A node is listed if its word shares a bit with the mask. Only node 2, with 0x80000004, has
    // bit 4 set.
    EXPECT_EQ( valuesOf( graphL.nodeIds( ebs_BitField( 4 ) ) ), ( std::vector< int32 >{ 30 } ) );
    // A zero mask shares a bit with no word, so the list is empty.
    EXPECT_EQ( valuesOf( graphL.nodeIds( ebs_BitField( 0 ) ) ), std::vector< int32 >{} );
    // True node indices: the node without groups is never found and shifts
    // nothing; a repeated id gives its first node.
    EXPECT_EQ( valuesOf( graphL.nodeIndices( intArr( { 10, 20, 30, -4, 99, 20 } ) ) ),
               ( std::vector< int32 >{ -1, 1, 2, 4, -1, 1 } ) );
    // The result has one entry for each requested id even if the graph has no nodes.
    EXPECT_EQ( valuesOf( egp_RawGraph().nodeIndices( intArr( { 0 } ) ) ), ( std::vector< int32 >{ -1 } ) );
}

TEST_F( RawGraphTest, CopiesAndComparisons )
{
    egp_RawGraph sourceL = rawGraph( { 4, 5, 6 }, { { 0, 2 }, { 2, 1 } } );
    sourceL.rawTagE = "tag";
    // This word lacks the top bit, so a copy that gave its nodes the default groups would be
    // noticed.
    sourceL.node( 1 ).groupBFE = ebs_BitField( 3 );
    ebs_ObjectPtr attachmentL;
    attachmentL.adopt( new ebs_IntObj() );
    sourceL.attach( attachmentL );

    // The target already has a node, so the assignment has to replace content and not just fill an
    // empty graph.
    egp_RawGraph copyL = rawGraph( { 1 } );
    copyL = sourceL;
    EXPECT_TRUE( copyL == sourceL );
    EXPECT_EQ( copyL.rawTagE, "tag" );
    EXPECT_EQ( copyL.node( 1 ).groupBFE.word(), 3u );
    EXPECT_EQ( edgesOf( copyL ), edgesOf( sourceL ) );
    EXPECT_EQ( copyL.edge( 1 ).node1().ptr(), &copyL.node( 2 ) ); // linked to its own nodes
    EXPECT_EQ( copyL.attachment().ptr(), attachmentL.ptr() );     // shared, not copied
    EXPECT_NE( &copyL.node( 0 ), &sourceL.node( 0 ) );
    // Assigning a graph to itself must not clear the nodes before they are copied.
    copyL = copyL;
    EXPECT_TRUE( copyL == sourceL );

    // equalStructure: tags, counts, ids, groups and edges, one at a time.
    struct Case
    {
        const char* what;
        // A plain function pointer suffices, since the lambdas in the table capture nothing.
        void ( *change )( egp_RawGraph& );
    };
    const Case casesL[] = {
        { "tag", []( egp_RawGraph& gA ) { gA.rawTagE = "tah"; } },
        { "id", []( egp_RawGraph& gA ) { gA.node( 2 ).idE = 7; } },
        { "groups", []( egp_RawGraph& gA ) { gA.node( 0 ).groupBFE.set( 1, true ); } },
        { "node count", []( egp_RawGraph& gA ) { gA.newNode().idE = 6; } },
        { "edge count", []( egp_RawGraph& gA ) { gA.addEdge( 0, 1 ); } },
        { "edge direction", []( egp_RawGraph& gA ) {
              // The edges must be cleared first: with (0, 2) still present, adding (2, 0) would
              // only return the existing edge. The result has the same count and the same joined
              // pairs as the source, and differs only in the direction of edge 0.
              gA.initEdges( 2 );
              gA.initEdges( 0 );
              gA.addEdge( 2, 0 );
              gA.addEdge( 2, 1 );
          } },
    };
    for( const Case& cL : casesL )
    {
        egp_RawGraph otherL = sourceL;
        EXPECT_TRUE( egp_RawGraph::equalStructure( otherL, sourceL ) );
        cL.change( otherL );
        EXPECT_FALSE( egp_RawGraph::equalStructure( otherL, sourceL ) ) << cL.what;
        EXPECT_FALSE( otherL == sourceL ) << cL.what;
        // copyL still holds the graph of the previous case, so the assignment also runs from four
        // nodes back to three and between different edge counts.
        copyL = otherL;
        EXPECT_TRUE( copyL == otherL ) << cL.what;
    }

    // The topology alone: ids, groups and tags do not count, edge order does.
    egp_RawGraph renamedL = rawGraph( { 40, 50, 60 }, { { 0, 2 }, { 2, 1 } } );
    EXPECT_TRUE( renamedL.equal( sourceL, egp_EQUAL_TOPOLOGY ) );
    EXPECT_FALSE( renamedL == sourceL );
    // The same two edges in swapped order count as a different topology.
    EXPECT_FALSE( rawGraph( { 4, 5, 6 }, { { 2, 1 }, { 0, 2 } } ).equal( sourceL, egp_EQUAL_TOPOLOGY ) );
    EXPECT_FALSE( rawGraph( { 4, 5 }, {} ).equal( sourceL, egp_EQUAL_TOPOLOGY ) );
    // A graph of an unrelated class compares as unequal and raises no error.
    EXPECT_FALSE( sourceL.equal( BareGraph(), egp_EQUAL_TOPOLOGY ) );
    ebs_String nameL;
    nameL << egp_EQUAL_TOPOLOGY;
    EXPECT_EQ( nameL, "EqualTopology" );
    // The value 2 names no equality type. The message comes from the output operator, which is
    // asked to print the type.
    EXPECT_EQ( errorText( [ & ] { sourceL.equal( renamedL, egp_EqualType( 2 ) ); } ),
               "ert_Error ebs_String& operator<<( ebs_String& stringA, egp_EqualType equalTypeA ): undefined equality "
               "type" );
}

TEST_F( RawGraphTest, AssignmentFromOtherClasses )
{
    // From a spatial graph the raw part, with nodes of the raw graph's class.
    egp_SpatialGraph spatialL = spatialGraph( { { 3, 1, 2, 3 }, { 4, 5, 6, 7 } }, { { 1, 0 } } );
    spatialL.rawTagE = "r";
    egp_RawGraph rawL;
    // The cast selects the assignment from ebs_Object, which has to find out at run time whether
    // the source is a graph it can take.
    rawL = static_cast< const ebs_Object& >( spatialL );
    EXPECT_TRUE( rawL == spatialL );
    EXPECT_STREQ( rawL.node( 1 ).classId().name(), "egp_RawNode" );
    EXPECT_EQ( errorText( [ & ] { rawL = static_cast< const ebs_Object& >( ebs_IntObj() ); } ),
               "ert_Error ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'egp_RawGraph&'" );
    BareGraph bareL;
    EXPECT_EQ( errorText( [ & ] { bareL = static_cast< const ebs_Object& >( ebs_IntObj() ); } ),
               "ert_Error ebs_Object& egp_Graph::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_IntObj&' into 'egp_Graph&'" );
    // The interface shares the attachment and has nothing to free.
    ebs_ObjectPtr attachmentL;
    attachmentL.adopt( new ebs_IntObj() );
    rawL.attach( attachmentL );
    bareL = static_cast< const ebs_Object& >( rawL );
    EXPECT_EQ( bareL.attachment().ptr(), attachmentL.ptr() );
    EXPECT_EQ( errorText( [ & ] { bareL.free(); } ), "ert_NotImplementedError void egp_Graph::free(): not implemented" );
    EXPECT_EQ( bareL.interfaceVersion(), 102 );
    EXPECT_EQ( rawL.interfaceVersion(), 102 );
}

TEST_F( RawGraphTest, GraphsWithoutPaintingRaise )
{
    // Raw graphs have no positions to draw; the vector form forwards.
    const NullGraphics graphicsL;
    const egp_RawGraph rawL;
    // The error is raised in the base class but names egp_RawGraph, so the class name is taken
    // from the object at run time.
    EXPECT_EQ( errorText( [ & ] { rawL.paint( graphicsL, 1, 2 ); } ),
               "ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32 ): 'egp_RawGraph' cannot be displayed" );
    EXPECT_EQ( errorText( [ & ] { rawL.paint( graphicsL, ets_Int2DVec( 1, 2 ) ); } ),
               "ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32 ): 'egp_RawGraph' cannot be displayed" );
    EXPECT_EQ( errorText( [ & ] { rawL.paint( graphicsL, 1, 2, 3, 4 ); } ),
               "ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ): 'egp_RawGraph' cannot be "
               "displayed" );
    EXPECT_EQ( errorText( [ & ] { rawL.paint( graphicsL, ets_IntRect( 1, 2, 3, 4 ) ); } ),
               "ert_Error egp_Graph::paint( const egr_Graphics&, int32, int32, int32, int32 ): 'egp_RawGraph' cannot be "
               "displayed" );
}

TEST_F( RawGraphTest, StoredForms )
{
    egp_RawGraph graphL = rawGraph( { 5, -2 }, { { 0, 1 } } );
    graphL.rawTagE = "face";
    // Sets the lowest bit besides the top one, which gives the two nodes different group words in
    // the stored data.
    graphL.node( 0 ).groupBFE = ebs_BitField( 0x80000001u );
    const std::string textL = "egp_RawGraph 1.00 raw tag = face\n"
                              "number of nodes = 2\n"
                              "node index 0: egp_RawNode id = 5\ngroup bit field = 0X80000001\n\n"
                              "node index 1: egp_RawNode id = -2\ngroup bit field = 0X80000000\n\n"
                              "number of edges = 1\n"
                              "edge index 0: connection 0, 1\n";
    EXPECT_EQ( writeToString( graphL, esm_IO_ASCII ), textL );
    // The graph's header is followed by version 1.00 as the integer 100, the tag ended by a line
    // break, and the node count. Each node has its own header 0x700D, its id and its group word.
    // Edges have neither header nor index in this form: after their count come only the two node
    // indices.
    const std::string binaryL = header( 0x700C ) + le( int32( 100 ) ) + "face\n" + le( int32( 2 ) ) + header( 0x700D ) +
                                le( int32( 5 ) ) + le( 0x80000001u ) + header( 0x700D ) + le( int32( -2 ) ) +
                                le( 0x80000000u ) + le( int32( 1 ) ) + le( int32( 0 ) ) + le( int32( 1 ) );
    EXPECT_EQ( writeToString( graphL, esm_IO_BINARY ), binaryL );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const egp_RawGraph backL = roundTrip( graphL, modeL );
        EXPECT_TRUE( backL == graphL );
        EXPECT_EQ( backL.edge( 0 ).node2().ptr(), &backL.node( 1 ) );
    }
    // Nodes without headers, "no groups", a tag with blanks inside and after.
    egp_RawGraph readL;
    // The class name in front of a node may be missing when reading, although writing puts it
    // there.
    readInto( readL,
              "egp_RawGraph 1.00 raw tag =   a  b  \nnumber of nodes = 1\nnode index 0: id = 3 group bit field = no groups\n"
              "number of edges = 0\n",
              esm_IO_ASCII );
    EXPECT_EQ( readL.rawTagE, "a  b  " );
    EXPECT_EQ( idsOf( readL ), std::vector< int32 >{ 3 } );
    // The words "no groups" read as the word with only the top bit set, not as 0.
    EXPECT_EQ( readL.node( 0 ).groupBFE.word(), 0x80000000u );
    // Reading drops the blanks before the tag and keeps those behind it, so a tag that was read
    // once survives another round trip.
    EXPECT_EQ( roundTrip( readL, esm_IO_ASCII ).rawTagE, "a  b  " );
    // An empty graph, and reading replaces everything but the attachment.
    readInto( readL, writeToString( egp_RawGraph(), esm_IO_ASCII ), esm_IO_ASCII );
    EXPECT_TRUE( readL == egp_RawGraph() );
    EXPECT_EQ( writeToString( egp_RawGraph(), esm_IO_ASCII ),
               "egp_RawGraph 1.00 raw tag = \nnumber of nodes = 0\nnumber of edges = 0\n" );
}

TEST_F( RawGraphTest, TagsThatALineCannotCarryAreRefusedOnWriting )
{
    struct Case
    {
        const char* tag;
        // Whether the tag can be written as text; the next field says the same for binary.
        bool text;
        bool binary;
    };
    // A line break would end the tag early in both forms. Leading blanks are lost only when text
    // is read, so " lead" would come back as "lead" there, while binary keeps it. Blanks inside or
    // at the end survive in both.
    const Case casesL[] = { { "a\nb", false, false }, { "a\rb", false, false }, { " lead", false, true },
                            { "\tlead", false, true }, { "trail ", true, true },  { "in side", true, true } };
    for( const Case& cL : casesL )
    {
        egp_RawGraph graphL;
        graphL.rawTagE = cL.tag;
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            const bool writtenL = modeL == esm_IO_ASCII ? cL.text : cL.binary;
            EXPECT_EQ( writtenWhole( graphL, modeL ), writtenL ) << cL.tag;
            if( writtenL )
            {
                // What is accepted for writing must come back unchanged.
                EXPECT_EQ( roundTrip( graphL, modeL ).rawTagE, cL.tag );
            }
        }
    }
    egp_RawGraph graphL;
    graphL.rawTagE = "a\nb";
    // The message quotes the tag as it is, so the expected text contains the line break too.
    EXPECT_EQ( errorText( [ & ] { writeToString( graphL, esm_IO_BINARY ); } ),
               "ert_Error esm_OutStream& egp_RawGraph::write( esm_OutStream& outA ) const:\nraw tag 'a\nb' of class "
               "'egp_RawGraph' contains a line break and cannot be written as a line" );
}

TEST_F( RawGraphTest, ReadingChecksIndicesAndCounts )
{
    const std::string startL = "egp_RawGraph 1.00 raw tag = \n";
    struct Case
    {
        std::string data;
        esm_IOType mode;
        // Part of the message that has to occur; the rest is not compared.
        const char* error;
    };
    // Header, version 1.00 and an empty tag, up to the point where the node count follows.
    const std::string binaryStartL = header( 0x700C ) + le( int32( 100 ) ) + "\n";
    // Indices must run from 0 without gaps, and an edge may only join nodes already read.
    // 4294967297 is 2^32 + 1 and would turn into 1 if it were cut to 32 bits, so it must be
    // refused before narrowing. The binary case has one node, without its header, and an edge with
    // -1 as its first end.
    const Case casesL[] = {
        { startL + "number of nodes = 1\nnode index 1: id = 0 group bit field = 0\n", esm_IO_ASCII,
          "ert_Error egp_RawGraph::read( esm_InStream& inA ): wrong node index '1' read; '0' expected" },
        { startL + "number of nodes = 1\nnode index 0: id = 0 group bit field = 0\nnumber of edges = 1\nedge index 2: "
                   "connection 0, 0\n",
          esm_IO_ASCII, "ert_Error egp_RawGraph::read( esm_InStream& inA ): wrong edge index '2' read; '0' expected" },
        { startL + "number of nodes = 2\nnode index 0: id = 0 group bit field = 0\nnode index 1: id = 0 group bit field "
                   "= 0\nnumber of edges = 1\nedge index 0: connection 0, 2\n",
          esm_IO_ASCII, "edge (0, 2) joins nodes outside the 2 nodes of the graph" },
        { startL + "number of nodes = -1\n", esm_IO_ASCII, "negative count -1" },
        { startL + "number of nodes = 1000\nnode index 0: id = 0 group bit field = 0\n", esm_IO_ASCII,
          "count 1000 exceeds the" },
        { startL + "number of nodes = 4294967297\n", esm_IO_ASCII, "the count 4294967297 does not fit in int32" },
        { startL + "number of nodes = 0\nnumber of edges = 1\nedge index 0: connection 0, 0\n", esm_IO_ASCII,
          "edge (0, 0) joins nodes outside the 0 nodes of the graph" },
        { "egp_RawGraph 1.01 raw tag = \n", esm_IO_ASCII, "Detected data block with higher version number '1.01'" },
        { binaryStartL + le( int32( 1 ) ) + le( int32( 0 ) ) + le( uint32( 0 ) ) + le( int32( 1 ) ) + le( int32( -1 ) ) +
              le( int32( 0 ) ),
          esm_IO_BINARY, "edge (-1, 0) joins nodes outside the 1 nodes of the graph" },
        { binaryStartL + le( int32( 0x7FFFFFFF ) ), esm_IO_BINARY, "count 2147483647 exceeds the" },
    };
    for( const Case& cL : casesL )
    {
        egp_RawGraph graphL;
        const std::string errorL = errorText( [ & ] { readInto( graphL, cL.data, cL.mode ); } );
        EXPECT_NE( errorL.find( cL.error ), std::string::npos ) << errorL;
    }
}

TEST_F( RawGraphTest, ACountFromAPipeAllocatesOnlyWhatArrives )
{
    // Two thousand million nodes announced, one there: the reader makes the
    // nodes as they arrive and ends at the data's end.
    Pipe pipeL;
    pipeL.fill( "egp_RawGraph 1.00 raw tag = x\nnumber of nodes = 2000000000\nnode index 0: id = 1 group bit field = 0\n" );
    // A pipe has no known size, so the announced count cannot be held against the remaining data
    // in advance.
    esm_InFStream inL( pipeL.readEnd(), esm_IO_ASCII );
    // The bytes already in use are subtracted later, and the peak is reset before reading so that
    // earlier tests do not count.
    const int64 baseL = ert_blockBytes();
    ert_resetPeakBlockBytes();
    egp_RawGraph graphL;
    EXPECT_NE( errorText( [ & ] { inL >> graphL; } ), "(no error)" );
    // The limit is 1 MiB, far below what two thousand million nodes would take even at one byte
    // each.
    EXPECT_LT( ert_peakBlockBytes() - baseL, int64( 1 ) << 20 );
    EXPECT_EQ( idsOf( graphL ), std::vector< int32 >{ 1 } ); // as far as it got
}
