/*
 * Checks the spatial graph in memory: making nodes, collecting clusters, copying, comparing and
 * freeing. A triangle with a value in each of its parts serves as the common sample, so that a
 * part left out of a copy or comparison shows. Several tests go through references to the raw
 * graph or the general object, because assignment and comparison must then still act on the
 * spatial graph behind them. One test counts block allocations to hold repeated copies and
 * movements to the memory already in place.
 */
#include "GraphPoints/SpatialGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "GraphTest.h"
#include "support/ErrorText.h"

namespace
{

using SpatialGraphTest = GraphTest;

egp_SpatialGraph faceGraph()
{
    // The ids 1 to 3 differ from the indices 0 to 2, so mixing them up shows. The matrix is a
    // quarter turn about z, not the identity that a new graph starts with.
    egp_SpatialGraph graphL = spatialGraph( { { 1, 10, 20, 0 }, { 2, 30, 20, 1 }, { 3, 20, 40, 2, 0x80000001u } },
                                            { { 0, 1 }, { 1, 2 }, { 2, 0 } } );
    graphL.rawTagE = "landmarks";
    graphL.spatialTagE = "face";
    graphL.principalMatE = mat3( { 0, -1, 0, 1, 0, 0, 0, 0, 1 } );
    return graphL;
}

} // namespace

TEST_F( SpatialGraphTest, ConstructionAndNodes )
{
    egp_SpatialGraph graphL;
    EXPECT_EQ( elementsOf( graphL.principalMatE ), elementsOf( mat3( { 1, 0, 0, 0, 1, 0, 0, 0, 1 } ) ) );
    EXPECT_STREQ( graphL.nodeClassId().name(), "egp_SpatialNode" );
    graphL.initNodes( 2 );
    EXPECT_STREQ( graphL.node( 1 ).classId().name(), "egp_SpatialNode" );
    // Inserting at 1 moves the former node 1 to index 2 and makes three nodes, which is why 3 is
    // the first index refused below.
    egp_SpatialNode& insertedL = graphL.insertNode( 1 );
    insertedL.positionE = ets_Float3DVec( 1, 2, 3 );
    EXPECT_TRUE( graphL.position( 1 ) == ets_Float3DVec( 1, 2, 3 ) );
    // The position is handed out by reference, so writing to it changes the node itself.
    graphL.position( 2 ).zE = 5;
    EXPECT_EQ( graphL.node( 2 ).positionE.zE, 5 );
    EXPECT_EQ( errorText( [ & ] { graphL.position( 3 ); } ),
               "ert_RangeError egp_RawNode& egp_RawGraph::node( int32 indexA ):\nnode index 3 is out of range [0, 3)" );

    // Clusters of the nodes at indices, in that order; an index that no
    // lookup found is refused.
    const egp_SpatialGraph faceL = faceGraph();
    // An index may occur twice and then gives two points. The flat cluster drops z: node 2 at (
    // 20, 40, 2 ) becomes ( 20, 40 ).
    const ege_Cluster2D flatL = faceL.cluster2D( intArr( { 2, 0, 2 } ) );
    EXPECT_EQ( flatL.size(), 3 );
    EXPECT_TRUE( flatL[ 0 ] == ets_Float2DVec( 20, 40 ) );
    EXPECT_TRUE( flatL[ 1 ] == ets_Float2DVec( 10, 20 ) );
    const ege_Cluster3D solidL = faceL.cluster3D( intArr( { 1 } ) );
    EXPECT_TRUE( solidL[ 0 ] == ets_Float3DVec( 30, 20, 1 ) );
    EXPECT_EQ( faceL.cluster3D( intArr( {} ) ).size(), 0 );
    // The lookup takes ids: 3 is found at index 2, while 4 does not exist and yields -1. The
    // cluster must refuse that -1 instead of reading before the first node.
    EXPECT_EQ( errorText( [ & ] { faceL.cluster2D( faceL.nodeIndices( intArr( { 3, 4 } ) ) ); } ),
               "ert_RangeError void egp_SpatialGraph::cluster2D( const ert_TmplArr< int32 >& indicesA, ege_Cluster2D& "
               "clusterA ) const:\nnode index -1 is out of range [0, 3)" );
    EXPECT_EQ( errorText( [ & ] { faceL.cluster3D( intArr( { 3 } ) ); } ),
               "ert_RangeError void egp_SpatialGraph::cluster3D( const ert_TmplArr< int32 >& indicesA, ege_Cluster3D& "
               "clusterA ) const:\nnode index 3 is out of range [0, 3)" );
}

TEST_F( SpatialGraphTest, CopiesTakeEveryPart )
{
    const egp_SpatialGraph sourceL = faceGraph();
    // The target begins with one foreign node and no edges, so the assignment has to replace its
    // structure.
    egp_SpatialGraph copyL = spatialGraph( { { 9, 0, 0, 0 } } );
    copyL = sourceL;
    EXPECT_TRUE( copyL == sourceL );
    EXPECT_EQ( copyL.spatialTagE, "face" );
    EXPECT_EQ( elementsOf( copyL.principalMatE ), elementsOf( sourceL.principalMatE ) );
    EXPECT_EQ( positionsOf( copyL ), positionsOf( sourceL ) );
    EXPECT_EQ( edgesOf( copyL ), edgesOf( sourceL ) );
    const egp_SpatialGraph constructedL( sourceL );
    EXPECT_TRUE( constructedL == sourceL );

    // From a raw graph only the raw part: positions and the spatial part stay
    // where the structure is the same, new nodes start at the origin.
    egp_RawGraph rawL = rawGraph( { 1, 2, 3 }, { { 0, 1 }, { 1, 2 }, { 2, 0 } } );
    rawL.rawTagE = "landmarks";
    rawL.node( 2 ).groupBFE = ebs_BitField( 0x80000001u );
    // The cast selects the assignment from a general object, which has to find out at run time
    // that the source is only a raw graph.
    copyL = static_cast< const ebs_Object& >( rawL );
    EXPECT_EQ( positionsOf( copyL ), positionsOf( sourceL ) );
    EXPECT_EQ( copyL.spatialTagE, "face" );
    // A fourth node changes the structure, so the nodes are made anew and all four positions, 12
    // coordinates, become 0.
    rawL.newNode().idE = 4;
    copyL = static_cast< const ebs_Object& >( rawL );
    EXPECT_EQ( positionsOf( copyL ), std::vector< float >( 12, 0.0f ) );
    EXPECT_EQ( idsOf( copyL ), ( std::vector< int32 >{ 1, 2, 3, 4 } ) );
    EXPECT_STREQ( copyL.node( 3 ).classId().name(), "egp_SpatialNode" );
    EXPECT_EQ( errorText( [ & ] { copyL = static_cast< const ebs_Object& >( ebs_IntObj() ); } ),
               "ert_Error ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'egp_SpatialGraph&'" );
    // Assignment through the raw graph's copy assignment is the full one.
    egp_RawGraph& asRawL = copyL;
    // Both sides are seen as raw graphs here, so the spatial part is copied only if the call
    // reaches the spatial graph's own assignment.
    asRawL = static_cast< const egp_RawGraph& >( sourceL );
    EXPECT_TRUE( copyL == sourceL );
}

TEST_F( SpatialGraphTest, ACopyIntoTheSameLayoutAllocatesNothing )
{
    egp_SpatialGraph trackL = faceGraph();
    egp_SpatialGraph frameL;
    frameL = trackL; // the first copy makes the structure
    // The lambda is called on the spot, so the step can be const although it is filled in several
    // statements.
    const ets_Float3DAlt stepL = []
    {
        ets_Float3DAlt altL;
        altL.setIdentity();
        altL.vecE = ets_Float3DVec( 0.5f, -0.25f, 0 );
        return altL;
    }();
    const ets_Float3DMat turnL = mat3( { 0, -1, 0, 1, 0, 0, 0, 0, 1 } );
    // One frame of a tracker: the track moves, its graph is copied into the
    // frame's and moved there.
    const auto frameStepL = [ & ]
    {
        trackL.translate( ets_Float3DVec( 1, 0, 0 ) );
        frameL = trackL;
        frameL.transform( stepL, trackL );
        frameL.transformAround( turnL, frameL.center(), frameL );
        frameL.scaleAround( 1.01f, frameL.center(), frameL );
        frameL.map( stepL, ebs_BitField( 1 ) );
        frameL.boundingBoxXY();
    };
    frameStepL(); // the first comparison builds the edge index arrays
    // The counter is read after the warm-up step, so only the 99 steps that follow must get by
    // without a new block.
    const int64 beforeL = ert_blockAllocations();
    for( int32 frameNumberL = 1; frameNumberL < 100; ++frameNumberL ) frameStepL();
    EXPECT_EQ( ert_blockAllocations() - beforeL, 0 );
    // The loop leaves the frame's graph moved away from the track, so it is copied once more
    // before the two are compared.
    frameL = trackL;
    EXPECT_TRUE( frameL == trackL );
    // It starts at 10 and gains 1 in each of 1 + 99 steps, which gives 110. The transform with the
    // track as its argument must therefore leave the track unmoved.
    EXPECT_EQ( trackL.position( 0 ).xE, 110 );
}

TEST_F( SpatialGraphTest, Equality )
{
    const egp_SpatialGraph aL = faceGraph();
    // The changes are plain function pointers, so the lambdas in the table cannot capture
    // anything.
    struct Case
    {
        const char* what;
        void ( *change )( egp_SpatialGraph& );
        bool equal;
    };
    // The tolerance is not a fixed distance: 0.002 passes at a coordinate of 30, while 0.000001
    // fails at 0. For the matrix, 1.00005 still equals 1 and 1.001 does not. Tags have no leeway,
    // and upper and lower case differ.
    const Case casesL[] = {
        { "nothing", []( egp_SpatialGraph& ) {}, true },
        { "position within the tolerance", []( egp_SpatialGraph& gA ) { gA.position( 1 ).xE = 30.002f; }, true },
        { "position", []( egp_SpatialGraph& gA ) { gA.position( 1 ).xE = 30.01f; }, false },
        { "z", []( egp_SpatialGraph& gA ) { gA.position( 0 ).zE = 1e-6f; }, false },
        { "spatial tag", []( egp_SpatialGraph& gA ) { gA.spatialTagE = "Face"; }, false },
        { "principal matrix", []( egp_SpatialGraph& gA ) { gA.principalMatE.zzE = 1.001f; }, false },
        { "principal within the tolerance", []( egp_SpatialGraph& gA ) { gA.principalMatE.zzE = 1.00005f; }, true },
        { "raw tag", []( egp_SpatialGraph& gA ) { gA.rawTagE = ""; }, false },
        { "edge", []( egp_SpatialGraph& gA ) { gA.addEdge( 1, 1 ); }, false },
    };
    for( const Case& cL : casesL )
    {
        egp_SpatialGraph bL = aL;
        cL.change( bL );
        EXPECT_EQ( bL == aL, cL.equal ) << cL.what;
        // The same answer is expected with the operands exchanged and the left one known only as
        // an object.
        EXPECT_EQ( asObject( aL ) == bL, cL.equal ) << cL.what;
    }
    // With a raw graph on either side only the raw part counts.
    egp_RawGraph rawL;
    rawL = static_cast< const ebs_Object& >( aL );
    EXPECT_TRUE( aL == rawL );
    EXPECT_TRUE( rawL == aL );
    // An object of an unrelated class compares as unequal; it is not an error, unlike assigning
    // one.
    EXPECT_FALSE( asObject( aL ) == ebs_IntObj() );
}

TEST_F( SpatialGraphTest, FreeKeepsThePrincipalMatrix )
{
    egp_SpatialGraph graphL = faceGraph();
    graphL.free();
    EXPECT_EQ( graphL.nodeCount(), 0 );
    EXPECT_EQ( graphL.edgeCount(), 0 );
    EXPECT_EQ( graphL.rawTagE, "" );
    EXPECT_EQ( graphL.spatialTagE, "" );
    // The sample's matrix is not the identity, so a reset of the matrix by free would be noticed.
    EXPECT_EQ( elementsOf( graphL.principalMatE ), elementsOf( faceGraph().principalMatE ) );
    EXPECT_EQ( graphL.nodeArr().size(), 0 );
}
