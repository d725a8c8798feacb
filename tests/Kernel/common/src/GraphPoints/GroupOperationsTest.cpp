/*
 * Checks the operations of a spatial graph that act on the nodes selected by a group mask: moving,
 * scaling and mapping positions, and finding their centre and bounding box. A node is selected
 * when it shares at least one bit with the mask, so a node without groups never is. The graph's
 * principal matrix follows a transform, a scaling or a map only when every node was selected, and
 * a translation leaves it alone. The moved positions and matrices come out as small whole numbers,
 * which lets them be compared exactly.
 */
#include "GraphPoints/SpatialGraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GraphTest.h"
#include "support/ErrorText.h"

namespace
{

using GroupOperationsTest = GraphTest;

// Four nodes in groups 1, 2, 1 and 4 (and the default group), with a
// principal matrix that is not symmetric.
egp_SpatialGraph groupGraph()
{
    // Bit 31 is set in all four nodes, so the mask 0x80000000 selects the whole graph, while 1
    // selects nodes 0 and 2, and 6 (2 | 4) nodes 1 and 3. The positions add up to (8, 8, 4), which
    // puts the centre at (2, 2, 1).
    egp_SpatialGraph graphL = spatialGraph( { { 10, 2, 0, 0, 0x80000001u },
                                              { 11, 0, 4, 0, 0x80000002u },
                                              { 12, 2, 4, 8, 0x80000001u },
                                              { 13, 4, 0, -4, 0x80000004u } },
                                            { { 0, 1 }, { 2, 3 } } );
    // The off-diagonal 2 makes the order of a product show: with turnAlt's matrix M, the first row
    // of M P is 0 -1 0, but that of P M would be 2 -1 0.
    graphL.principalMatE = mat3( { 1, 2, 0, 0, 1, 0, 0, 0, 1 } );
    return graphL;
}

// A quarter turn about z with z doubled, then moved by (1, 2, 3).
ets_Float3DAlt turnAlt()
{
    ets_Float3DAlt altL;
    // Together with the move, (x, y, z) goes to (1 - y, 2 + x, 3 + 2 z), so node 2 at (2, 4, 8)
    // lands on (-3, 4, 19).
    altL.matE = mat3( { 0, -1, 0, 1, 0, 0, 0, 0, 2 } );
    altL.vecE = ets_Float3DVec( 1, 2, 3 );
    return altL;
}

// principalS and positionsS repeat the values in groupGraph() and must change together with it.
const std::vector< float > principalS = { 1, 2, 0, 0, 1, 0, 0, 0, 1 };
const std::vector< float > positionsS = { 2, 0, 0, 0, 4, 0, 2, 4, 8, 4, 0, -4 };

} // namespace

TEST_F( GroupOperationsTest, MovesTheSelectedNodesAndThePrincipalMatrixWhenAllAre )
{
    // Expected values worked by hand: M = turnAlt's matrix, c = (2, 2, 1)
    // the centre of all nodes; M P = ( 0 -1 0 / 1 2 0 / 0 0 2 ).
    const ets_Float3DVec centerL( 2, 2, 1 );
    struct Case
    {
        const char* what;
        std::function< void( egp_SpatialGraph&, const egp_SpatialGraph& ) > run;
        std::vector< float > positions;
        std::vector< float > principal;
    };
    const Case casesL[] = {
        { "translate group 2", []( egp_SpatialGraph& gA, const egp_SpatialGraph& ) {
              gA.translate( ets_Float3DVec( 1, 1, 1 ), ebs_BitField( 2 ) );
          },
          { 2, 0, 0, 1, 5, 1, 2, 4, 8, 4, 0, -4 }, principalS },
        { "translate all", []( egp_SpatialGraph& gA, const egp_SpatialGraph& ) {
              gA.translate( ets_Float3DVec( -2, 0, 0 ) );
          },
          { 0, 0, 0, -2, 4, 0, 0, 4, 8, 2, 0, -4 }, principalS }, // the principal matrix stays
        { "transform all", []( egp_SpatialGraph& gA, const egp_SpatialGraph& sA ) { gA.transform( turnAlt(), sA ); },
          { 1, 4, 3, -3, 2, 3, -3, 4, 19, 1, 6, -5 }, { 0, -1, 0, 1, 2, 0, 0, 0, 2 } },
        { "transform group 1", []( egp_SpatialGraph& gA, const egp_SpatialGraph& sA ) {
              gA.transform( turnAlt(), sA, ebs_BitField( 1 ) );
          },
          { 1, 4, 3, 0, 4, 0, -3, 4, 19, 4, 0, -4 }, principalS },
        { "transform by the default group", []( egp_SpatialGraph& gA, const egp_SpatialGraph& sA ) {
              gA.transform( turnAlt(), sA, ebs_BitField( 0x80000000u ) );
          },
          { 1, 4, 3, -3, 2, 3, -3, 4, 19, 1, 6, -5 }, { 0, -1, 0, 1, 2, 0, 0, 0, 2 } },
        { "transformAround all", [ & ]( egp_SpatialGraph& gA, const egp_SpatialGraph& sA ) {
              // The result is M (p - c) + c: node 0 at (2, 0, 0) lies (0, -2, -1) from the centre,
              // which turns into (2, 0, -2) and ends at (4, 2, -1). The principal matrix becomes M
              // P, and the centre plays no part in it.
              gA.transformAround( turnAlt().matE, centerL, sA );
          },
          { 4, 2, -1, 0, 0, -1, 0, 2, 15, 4, 4, -9 }, { 0, -1, 0, 1, 2, 0, 0, 0, 2 } },
        { "transformAround groups 2 and 4", [ & ]( egp_SpatialGraph& gA, const egp_SpatialGraph& sA ) {
              gA.transformAround( turnAlt().matE, centerL, sA, ebs_BitField( 6 ) );
          },
          { 2, 0, 0, 0, 0, -1, 2, 4, 8, 4, 4, -9 }, principalS },
        { "scaleAround all", [ & ]( egp_SpatialGraph& gA, const egp_SpatialGraph& sA ) {
              gA.scaleAround( 2, centerL, sA );
          },
          { 2, -2, -1, -2, 6, -1, 2, 6, 15, 6, -2, -9 }, { 2, 4, 0, 0, 2, 0, 0, 0, 2 } },
        { "scaleAround group 4", [ & ]( egp_SpatialGraph& gA, const egp_SpatialGraph& sA ) {
              gA.scaleAround( 2, centerL, sA, ebs_BitField( 4 ) );
          },
          { 2, 0, 0, 0, 4, 0, 2, 4, 8, 6, -2, -9 }, principalS },
        // The columns of P, (1, 0, 0), (2, 1, 0) and (0, 0, 1), are mapped
        // as points: M c + (1, 2, 3).
        { "map all", []( egp_SpatialGraph& gA, const egp_SpatialGraph& ) { gA.map( turnAlt() ); },
          { 1, 4, 3, -3, 2, 3, -3, 4, 19, 1, 6, -5 }, { 1, 0, 1, 3, 4, 2, 3, 3, 5 } },
        { "map group 2", []( egp_SpatialGraph& gA, const egp_SpatialGraph& ) { gA.map( turnAlt(), ebs_BitField( 2 ) ); },
          { 2, 0, 0, -3, 2, 3, 2, 4, 8, 4, 0, -4 }, principalS },
        { "a node without groups is never selected", []( egp_SpatialGraph& gA, const egp_SpatialGraph& ) {
              // Clearing the groups takes node 3 out even when no mask is given. Only three of the
              // four nodes are then scaled, so the principal matrix stays too.
              gA.node( 3 ).groupBFE = ebs_BitField( 0 );
              gA.scaleAround( 2, ets_Float3DVec( 0, 0, 0 ), gA );
          },
          { 4, 0, 0, 0, 8, 0, 4, 8, 16, 4, 0, -4 }, principalS },
    };
    for( const Case& cL : casesL )
    {
        egp_SpatialGraph graphL = groupGraph();
        const egp_SpatialGraph sourceL = graphL;
        cL.run( graphL, sourceL );
        EXPECT_EQ( positionsOf( graphL ), cL.positions ) << cL.what;
        EXPECT_EQ( elementsOf( graphL.principalMatE ), cL.principal ) << cL.what;
    }
    // The source may be the graph itself.
    egp_SpatialGraph selfL = groupGraph();
    // The centre is worked out before the call starts to move nodes, so the result equals that of
    // the case with a separate source.
    selfL.transformAround( turnAlt().matE, selfL.center(), selfL );
    EXPECT_EQ( positionsOf( selfL ), ( std::vector< float >{ 4, 2, -1, 0, 0, -1, 0, 2, 15, 4, 4, -9 } ) );
}

TEST_F( GroupOperationsTest, CentreAndBoundingBox )
{
    const egp_SpatialGraph graphL = groupGraph();
    struct Case
    {
        uint32 mask;
        ets_Float3DVec center;
        std::vector< float > box; // min x, min y, max x, max y
    };
    // Mask 5 (1 | 4) selects nodes 0, 2 and 3, so x is (2 + 2 + 4) / 3 and z is (0 + 8 - 4) / 3.
    // Mask 8 matches no node, and the centre must then be zero instead of a division by 0.
    const Case casesL[] = {
        { egp_ALL_GROUPS, { 2, 2, 1 }, { 0, 0, 4, 4 } },
        { 1, { 2, 2, 4 }, { 2, 0, 2, 4 } },
        { 2, { 0, 4, 0 }, { 0, 4, 0, 4 } },
        { 5, { 8.0f / 3, 4.0f / 3, 4.0f / 3 }, { 2, 0, 4, 4 } },
        { 8, { 0, 0, 0 }, { 0, 0, 0, 0 } }, // nothing selected
    };
    for( const Case& cL : casesL )
    {
        const ets_Float3DVec centerL = graphL.center( ebs_BitField( cL.mask ) );
        EXPECT_FLOAT_EQ( centerL.xE, cL.center.xE ) << cL.mask;
        EXPECT_FLOAT_EQ( centerL.yE, cL.center.yE ) << cL.mask;
        EXPECT_FLOAT_EQ( centerL.zE, cL.center.zE ) << cL.mask;
        const ets_FloatRect boxL = graphL.boundingBoxXY( ebs_BitField( cL.mask ) );
        EXPECT_EQ( ( std::vector< float >{ boxL.vecMinE.xE, boxL.vecMinE.yE, boxL.vecMaxE.xE, boxL.vecMaxE.yE } ), cL.box )
            << cL.mask;
    }
    // A box of negative coordinates starts at its first node, not at 0.
    const egp_SpatialGraph farL = spatialGraph( { { 1, -5, -6, 0 }, { 2, -3, -9, 0 } } );
    // A box started at 0 would have its maximum at (0, 0) here. The minimum takes x from the first
    // node and y from the second.
    const ets_FloatRect boxL = farL.boundingBoxXY();
    EXPECT_EQ( ( std::vector< float >{ boxL.vecMinE.xE, boxL.vecMinE.yE, boxL.vecMaxE.xE, boxL.vecMaxE.yE } ),
               ( std::vector< float >{ -5, -9, -3, -6 } ) );
    EXPECT_TRUE( egp_SpatialGraph().center() == ets_Float3DVec( 0, 0, 0 ) );
}

// Without nodes the condition that every node is selected holds trivially, so the principal matrix
// still moves. The centre (5, 5, 5) has no influence on it. The matrix is set again before each
// later call, since the previous one has overwritten it.
TEST_F( GroupOperationsTest, EmptyGraphsStillMoveThePrincipalMatrix )
{
    const ets_Float3DMat pL = mat3( { 1, 2, 0, 0, 1, 0, 0, 0, 1 } );
    egp_SpatialGraph sourceL;
    sourceL.principalMatE = pL;
    egp_SpatialGraph graphL;
    graphL.transform( turnAlt(), sourceL );
    EXPECT_EQ( elementsOf( graphL.principalMatE ), ( std::vector< float >{ 0, -1, 0, 1, 2, 0, 0, 0, 2 } ) );
    graphL.principalMatE = pL;
    graphL.transformAround( turnAlt().matE, ets_Float3DVec( 5, 5, 5 ), graphL );
    EXPECT_EQ( elementsOf( graphL.principalMatE ), ( std::vector< float >{ 0, -1, 0, 1, 2, 0, 0, 0, 2 } ) );
    graphL.principalMatE = pL;
    graphL.scaleAround( 3, ets_Float3DVec( 5, 5, 5 ), graphL );
    EXPECT_EQ( elementsOf( graphL.principalMatE ), ( std::vector< float >{ 3, 6, 0, 0, 3, 0, 0, 0, 3 } ) );
    graphL.principalMatE = pL;
    graphL.map( turnAlt() );
    EXPECT_EQ( elementsOf( graphL.principalMatE ), ( std::vector< float >{ 1, 0, 1, 3, 4, 2, 3, 3, 5 } ) );
    EXPECT_EQ( graphL.nodeCount(), 0 );
}

TEST_F( GroupOperationsTest, TransformOntoAnotherStructureCopiesTheSourceFirst )
{
    egp_SpatialGraph sourceL = groupGraph();
    sourceL.rawTagE = "raw";
    sourceL.spatialTagE = "spatial";
    egp_SpatialGraph graphL = spatialGraph( { { 1, 9, 9, 9 } } );
    graphL.principalMatE = mat3( { 5, 0, 0, 0, 5, 0, 0, 0, 5 } );
    // graphL has one node and sourceL four, so the structure, tag and principal matrix must come
    // from the source before nodes 0 and 2 are moved. Nothing of the diagonal matrix set above may
    // remain.
    graphL.transform( turnAlt(), sourceL, ebs_BitField( 1 ) );
    EXPECT_TRUE( egp_RawGraph::equalStructure( graphL, sourceL ) );
    EXPECT_EQ( graphL.spatialTagE, "spatial" );
    EXPECT_EQ( edgesOf( graphL ), edgesOf( sourceL ) );
    EXPECT_EQ( positionsOf( graphL ), ( std::vector< float >{ 1, 4, 3, 0, 4, 0, -3, 4, 19, 4, 0, -4 } ) );
    EXPECT_EQ( elementsOf( graphL.principalMatE ), principalS ); // the source's: not every node was selected
}

TEST_F( GroupOperationsTest, ASourceWithFewerNodesIsRefused )
{
    egp_SpatialGraph graphL = groupGraph();
    const egp_SpatialGraph smallL = spatialGraph( { { 10, 0, 0, 0 } } );
    const ets_Float3DVec centerL( 0, 0, 0 );
    // Unlike transform(), these two calls do not take over the source's structure. They need a
    // source node for each node of the graph, so one against four is refused.
    EXPECT_EQ( errorText( [ & ] { graphL.transformAround( turnAlt().matE, centerL, smallL ); } ),
               "ert_RangeError void egp_SpatialGraph::transformAround( const ets_Float3DMat& matA, const ets_Float3DVec& "
               "centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA ):\nthe source has 1 nodes, fewer than the 4 "
               "of the graph" );
    EXPECT_EQ( errorText( [ & ] { graphL.scaleAround( 2, centerL, smallL ); } ),
               "ert_RangeError void egp_SpatialGraph::scaleAround( float scaleA, const ets_Float3DVec& centerA, const "
               "egp_SpatialGraph& srcA, ebs_BitField groupBFA ):\nthe source has 1 nodes, fewer than the 4 of the graph" );
    // The count has to be checked before the first node is moved.
    EXPECT_EQ( positionsOf( graphL ), positionsS ); // unchanged
    // A larger source is fine: its first nodes are read.
    egp_SpatialGraph bigL = groupGraph();
    bigL.newNode().positionE = ets_Float3DVec( 100, 100, 100 );
    // Scaling by 1 about the origin gives back the positions read, so an equal result shows that
    // the first four source nodes were used and the fifth, at (100, 100, 100), was ignored.
    graphL.scaleAround( 1, centerL, bigL );
    EXPECT_EQ( positionsOf( graphL ), positionsS );
}
