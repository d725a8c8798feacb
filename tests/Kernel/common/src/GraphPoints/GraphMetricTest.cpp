/*
 * Checks two small objects that work on a pair of graphs: a metric that returns their similarity,
 * and a rigid fit steered by two flags that limit the source or the destination to x and y. The
 * tests make a shape and a copy moved by a known map, then compare the results with the plain
 * similarity function or with that map. The rest covers their use as ebs_Object: text and binary
 * forms with a version number, and assignment through the base.
 */
#include "GraphPoints/GraphMetric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Basic/ValueObj.h"
#include "GraphPoints/GraphFit.h"
#include "GraphTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using GraphMetricTest = GraphTest;

// A shape that is not flat, ids 0 to 4, and a node of a negative id.
egp_SpatialGraph shape()
{
    return spatialGraph( { { 0, 0, 0, 0 }, { 1, 10, 0, 2 }, { 2, 0, 10, -1 }, { 3, 10, 10, 4 }, { 4, 5, -3, 8 },
                           { -1, 99, 99, 99 } } );
}

// The shape's points moved through a map, in reverse node order.
egp_SpatialGraph mapped( const egp_SpatialGraph& graphA, const ets_Float3DAlt& altA, bool flattenA )
{
    egp_SpatialGraph outL;
    // Going backwards puts id -1 first and id 0 last, so only the ids can tell which nodes belong
    // together.
    for( int32 iL = graphA.nodeCount() - 1; iL >= 0; --iL )
    {
        egp_SpatialNode& nodeL = outL.newNode();
        nodeL.idE = graphA.node( iL ).idE;
        altA.map( graphA.position( iL ), nodeL.positionE );
        // Must follow the map: dropping z afterwards gives the flat view of the turned shape,
        // whereas dropping it before would lose the heights that the rotation carries into x and
        // y.
        if( flattenA ) nodeL.positionE.zE = 0;
        // Replaces the mapped position, so that pairing the two nodes of id -1 would pull the fit
        // off.
        if( nodeL.idE < 0 ) nodeL.positionE = ets_Float3DVec( -50, 70, 3 );
    }
    return outL;
}

ets_Float3DAlt alt( const ets_Float3DMat& matA, const ets_Float3DVec& vecA )
{
    ets_Float3DAlt altL;
    altL.matE = matA;
    altL.vecE = vecA;
    return altL;
}

// Partners are looked up by id because the node orders differ. The non-negative ids of srcA must
// all be in dstA, as the index found goes straight into position(). With xyOnlyA the z of the
// result is left open, for a destination that was flattened.
void expectMapsOnto( const ets_Float3DAlt& fitA, const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, bool xyOnlyA,
                     const char* whatA )
{
    for( int32 iL = 0; iL < srcA.nodeCount(); ++iL )
    {
        if( srcA.node( iL ).idE < 0 ) continue;
        ets_Float3DVec outL;
        fitA.map( srcA.position( iL ), outL );
        const ets_Float3DVec& wantL = dstA.position( dstA.nodeIndex( srcA.node( iL ).idE ) );
        EXPECT_NEAR( outL.xE, wantL.xE, 2e-3 ) << whatA << " node " << iL;
        EXPECT_NEAR( outL.yE, wantL.yE, 2e-3 ) << whatA << " node " << iL;
        if( !xyOnlyA )
        {
            EXPECT_NEAR( outL.zE, wantL.zE, 2e-3 ) << whatA << " node " << iL;
        }
    }
}

egp_StdRigidFit rigidFit( bool srcA, bool dstA )
{
    egp_StdRigidFit fitL;
    fitL.limitSrcToXYE = srcA;
    fitL.limitDstToXYE = dstA;
    return fitL;
}

} // namespace

TEST_F( GraphMetricTest, TheStandardMetricIsTheGraphSimilarity )
{
    const egp_StdGraphMetric metricL;
    const egp_SpatialGraph aL = shape();
    const egp_SpatialGraph bL = mapped( aL, alt( mat3( { 1, 0, 0, 0, 1, 0, 0, 0, 1 } ), ets_Float3DVec( 1, 2, 0 ) ), false );
    EXPECT_FLOAT_EQ( metricL.sim( aL, bL ), egp_graphSim( aL, bL ) );
    // Rules out that the equality above holds only because both values are 0.
    EXPECT_GT( metricL.sim( aL, bL ), 0.5f );
    // The call operator of the base must lead to the derived sim(); the error text for the raw
    // graph below confirms it by naming that method.
    const egp_GraphMetric& baseL = metricL;
    EXPECT_FLOAT_EQ( baseL( aL, aL ), 1 );
    const egp_RawGraph rawL = rawGraph( { 0, 1 } );
    EXPECT_EQ( errorText( [ & ] { metricL.sim( aL, rawL ); } ),
               "ert_Error float egp_StdGraphMetric::sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const:\n"
               "both graphs must be egp_SpatialGraph" );
    EXPECT_EQ( errorText( [ & ] { baseL( rawL, aL ); } ),
               "ert_Error float egp_StdGraphMetric::sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const:\n"
               "both graphs must be egp_SpatialGraph" );

    EXPECT_EQ( writeToString( metricL, esm_IO_ASCII ), "egp_StdGraphMetric 1.00\n" );
    // Version 1.00 is stored in binary as the integer 100, and nothing follows it.
    EXPECT_EQ( writeToString( metricL, esm_IO_BINARY ), header( 0x7015 ) + le( int32( 100 ) ) );
    egp_StdGraphMetric backL;
    readInto( backL, "egp_StdGraphMetric 1.00\n", esm_IO_ASCII );
    readInto( backL, header( 0x7015 ) + le( int32( 100 ) ), esm_IO_BINARY );
    EXPECT_NE( errorText( [ & ] { readInto( backL, "egp_StdGraphMetric 1.01\n", esm_IO_ASCII ); } )
                   .find( "version number '101' of stream data is newer than version number '100' of class" ),
               std::string::npos );
}

TEST_F( GraphMetricTest, RigidFitByItsFlags )
{
    const egp_SpatialGraph srcL = shape();
    // A rotation by 0.6 in xy scaled by 1.5, moved.
    const float cL = 1.5f * std::cos( 0.6f ), sL = 1.5f * std::sin( 0.6f );
    const ets_Float3DAlt flatL = alt( mat3( { cL, -sL, 0, sL, cL, 0, 0, 0, 1 } ), ets_Float3DVec( 20, -10, 4 ) );
    // A scaled rotation about x by 0.5, then about z by 0.6.
    const float c2L = std::cos( 0.5f ), s2L = std::sin( 0.5f );
    // The right-hand factor acts first: the tilt about x brings heights into y, then the turn
    // about z spreads them over x and y. The scale 1.5 is the same along the three axes, so the
    // product is still a similarity.
    const ets_Float3DMat solidMatL = mat3( { cL, -sL, 0, sL, cL, 0, 0, 0, 1.5f } ) * mat3( { 1, 0, 0, 0, c2L, -s2L, 0, s2L, c2L } );
    const ets_Float3DAlt solidL = alt( solidMatL, ets_Float3DVec( 5, 6, -7 ) );

    // Both limited: the 2D rigid fit embedded, z scaled like x and y.
    const ets_Float3DAlt bothL = rigidFit( true, true ).alt( srcL, mapped( srcL, flatL, false ) );
    EXPECT_NEAR( bothL.matE.xxE, cL, 1e-4 );
    EXPECT_NEAR( bothL.matE.xyE, -sL, 1e-4 );
    EXPECT_NEAR( bothL.matE.yxE, sL, 1e-4 );
    // The map behind the data leaves z unscaled and moves it by 4. With both sides limited z has
    // no say: its scale is taken from x and y, and its move stays 0.
    EXPECT_NEAR( bothL.matE.zzE, 1.5f, 1e-4 );
    EXPECT_EQ( bothL.matE.xzE, 0 );
    EXPECT_EQ( bothL.matE.zxE, 0 );
    EXPECT_NEAR( bothL.vecE.xE, 20, 1e-3 );
    EXPECT_NEAR( bothL.vecE.yE, -10, 1e-3 );
    EXPECT_EQ( bothL.vecE.zE, 0 );
    // Only the destination limited: the pose of the 3D shape in the plane.
    const egp_SpatialGraph imageL = mapped( srcL, solidL, true );
    expectMapsOnto( rigidFit( false, true ).alt( srcL, imageL ), srcL, imageL, true, "pose" );
    // Neither: the 3D rigid fit.
    const egp_SpatialGraph movedL = mapped( srcL, solidL, false );
    expectMapsOnto( rigidFit( false, false ).alt( srcL, movedL ), srcL, movedL, false, "3D" );
    // Only the source limited: not built.
    EXPECT_EQ( errorText( [ & ] { rigidFit( true, false ).alt( srcL, movedL ); } ),
               "ert_Error ets_Float3DAlt egp_StdRigidFit::alt( const egp_SpatialGraph& srcA, const egp_SpatialGraph& "
               "dstA ) const:\nlimitSrcToXYE && !limitDstToXYE is not implemented" );

    // No or one pair: the reduced maps, never NaN.
    const egp_SpatialGraph oneL = spatialGraph( { { 4, 1, 2, 3 } } );
    const egp_SpatialGraph otherL = spatialGraph( { { 4, 4, 6, 8 }, { 5, 0, 0, 0 } } );
    // The flags true, false are left out since that combination throws. The one common node moves
    // by (4 - 1, 6 - 2) = (3, 4). Its z difference of 5 is not checked, because with both sides
    // limited the move in z stays 0.
    for( const auto& [ srcFlagL, dstFlagL ] : { std::pair{ true, true }, std::pair{ false, true }, std::pair{ false, false } } )
    {
        const egp_StdRigidFit fitL = rigidFit( srcFlagL, dstFlagL );
        const ets_Float3DAlt noneL = fitL.alt( oneL, spatialGraph( { { 7, 1, 1, 1 } } ) );
        EXPECT_TRUE( noneL.vecE == ets_Float3DVec( 0, 0, 0 ) ) << srcFlagL << dstFlagL;
        EXPECT_EQ( noneL.matE.xxE, 1 ) << srcFlagL << dstFlagL;
        EXPECT_EQ( noneL.matE.zzE, 1 ) << srcFlagL << dstFlagL;
        const ets_Float3DAlt moveL = fitL.alt( oneL, otherL );
        EXPECT_EQ( moveL.vecE.xE, 3 ) << srcFlagL << dstFlagL;
        EXPECT_EQ( moveL.vecE.yE, 4 ) << srcFlagL << dstFlagL;
        EXPECT_EQ( moveL.matE.yyE, 1 ) << srcFlagL << dstFlagL;
    }
}

TEST_F( GraphMetricTest, RigidFitStoredForms )
{
    // The flags differ so that a swapped order would show in both forms. This is the combination
    // alt() refuses, yet it can be stored and read.
    const egp_StdRigidFit fitL = rigidFit( true, false );
    EXPECT_EQ( writeToString( fitL, esm_IO_ASCII ), "egp_StdRigidFit 1.00\nlimit src to xy = true\nlimit dst to xy = false\n" );
    EXPECT_EQ( writeToString( fitL, esm_IO_BINARY ), header( 0x7019 ) + le( int32( 100 ) ) + bytes( { 1, 0 } ) );
    struct Case
    {
        const char* text;
        bool src, dst;
    };
    // A flag whose line is absent is false in a fresh object, and 1, true and TRUE are all read as
    // true.
    const Case casesL[] = {
        { "egp_StdRigidFit 1.00\n", false, false },
        { "egp_StdRigidFit 1.00\nlimit dst to xy = 1\n", false, true },
        { "egp_StdRigidFit 1.00\nlimit src to xy = TRUE\n", true, false },
        { "egp_StdRigidFit 1.00\nlimit src to xy = 1\nlimit dst to xy = true\n", true, true },
    };
    for( const Case& cL : casesL )
    {
        egp_StdRigidFit backL;
        readInto( backL, cL.text, esm_IO_ASCII );
        EXPECT_EQ( backL.limitSrcToXYE, cL.src ) << cL.text;
        EXPECT_EQ( backL.limitDstToXYE, cL.dst ) << cL.text;
    }
    egp_StdRigidFit backL;
    readInto( backL, header( 0x7019 ) + le( int32( 100 ) ) + bytes( { 0, 1 } ), esm_IO_BINARY );
    EXPECT_TRUE( backL == rigidFit( false, true ) );
    EXPECT_FALSE( backL == fitL );
    // 2.00 counts as 200, above the 100 that the class writes, so the data are refused.
    EXPECT_NE( errorText( [ & ] { readInto( backL, "egp_StdRigidFit 2.00\n", esm_IO_ASCII ); } )
                   .find( "version number '200' of stream data is newer than version number '100' of class" ),
               std::string::npos );
}

TEST_F( GraphMetricTest, AssignmentTakesOnlyItsOwnKind )
{
    egp_StdRigidFit fitL;
    // The cast selects the assignment from ebs_Object; without it the ordinary copy assignment
    // would be chosen and the check of the class would go untested.
    fitL = static_cast< const ebs_Object& >( rigidFit( true, true ) );
    EXPECT_TRUE( fitL == rigidFit( true, true ) );
    fitL = static_cast< const ebs_Object& >( fitL );
    EXPECT_TRUE( fitL.limitSrcToXYE );
    egp_StdGraphMetric metricL;
    metricL = static_cast< const ebs_Object& >( egp_StdGraphMetric() );
    EXPECT_EQ( errorText( [ & ] { fitL = static_cast< const ebs_Object& >( metricL ); } ),
               "ert_Error ebs_Object& egp_StdRigidFit::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'egp_StdGraphMetric&' into 'egp_StdRigidFit&'" );
    EXPECT_EQ( errorText( [ & ] { metricL = static_cast< const ebs_Object& >( ebs_IntObj() ); } ),
               "ert_Error ebs_Object& egp_StdGraphMetric::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'egp_StdGraphMetric&'" );
    const ebs_ObjectPtr cloneL = fitL.clone();
    EXPECT_TRUE( *cloneL == fitL );
}
