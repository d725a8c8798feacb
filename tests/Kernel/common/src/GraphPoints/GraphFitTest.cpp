/*
 * Checks what two spatial graphs give when their nodes are paired by id: the pairing itself, the
 * 2D and 3D fits and the warp computed from the pairs, and a similarity between 0 and 1. The fit
 * tests send a source graph through a known map into a second graph with another node order and
 * expect that map back. Nodes that must not pair, because of a negative id, missing groups or an
 * unmatched id, lie far away, so that one wrong pair would clearly spoil a result.
 */
#include "GraphPoints/GraphFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fixtures/GraphSimFixtures.h"
#include "GraphTest.h"
#include "support/ErrorText.h"

namespace
{

using GraphFitTest = GraphTest;

// A reference shape that is not flat, ids 0 to 5.
const ets_Float3DVec referenceS[] = { { 0, 0, 0 }, { 10, 0, 1 }, { 0, 10, 2 }, { 10, 10, -3 }, { 5, -4, 6 }, { -3, 7, 4 } };
// Must equal the number of rows in referenceS, since the loops over the table run up to it.
constexpr int32 referenceCountS = 6;

egp_SpatialGraph reference()
{
    egp_SpatialGraph graphL;
    for( int32 iL = 0; iL < referenceCountS; ++iL )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = iL;
        nodeL.positionE = referenceS[ iL ];
    }
    return graphL;
}

// The reference moved by a map, its nodes shuffled, with strangers that no
// fit may use: an id only this graph has, a negative id and a node without
// groups, both of which the reference gets too, far away.
template< class Map >
egp_SpatialGraph movedReference( Map mapA, egp_SpatialGraph* withStrangersA = nullptr )
{
    // Index 0 holds id 3, index 1 id 0 and so on, so a fit that paired nodes by index would
    // recover a wrong map.
    const int32 orderL[] = { 3, 0, 5, 1, 4, 2 };
    egp_SpatialGraph graphL;
    for( int32 kL : orderL )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = kL;
        nodeL.positionE = mapA( referenceS[ kL ] );
    }
    // An insertion shifts the nodes behind it, so the indices below depend on the order of the
    // calls. From ids 3 0 5 1 4 2 the three calls make -1 3 0 42 4 5 1 4 2, where the first 4 has
    // no groups and the live one stands at index 7.
    const auto addL = []( egp_SpatialGraph& gA, int32 indexA, int32 idA, uint32 groupsA, float xA )
    {
        egp_SpatialNode& nodeL = gA.insertNode( indexA );
        nodeL.idE = idA;
        nodeL.groupBFE = ebs_BitField( groupsA );
        nodeL.positionE = ets_Float3DVec( xA, -xA, xA );
    };
    addL( graphL, 2, 42, egp_DEFAULT_GROUP, 500 );
    addL( graphL, 0, -1, egp_DEFAULT_GROUP, 9000 );
    addL( graphL, 4, 4, 0, -7000 ); // ahead of the live node of id 4
    // These go into the caller's graph, so a second call with it would add them again. A six-node
    // reference becomes 2 0 -1 1 2 3 4 5 77, its live reference nodes still in id order. Id -1
    // lies at 9000 in one graph and -9000 in the other, which would wreck a fit that paired it.
    if( withStrangersA != nullptr )
    {
        addL( *withStrangersA, 1, -1, egp_DEFAULT_GROUP, -9000 );
        addL( *withStrangersA, 0, 2, 0, 8000 );
        addL( *withStrangersA, withStrangersA->nodeCount(), 77, egp_DEFAULT_GROUP, 300 );
    }
    return graphL;
}

// Rotation by angleA about z, scaled, then moved.
struct Similarity2D
{
    float angle, scale;
    ets_Float3DVec move;
    ets_Float3DVec operator()( const ets_Float3DVec& pA ) const
    {
        const float cL = scale * std::cos( angle );
        const float sL = scale * std::sin( angle );
        // z is doubled whatever scale is, so this is a similarity in x and y only, and the 2D fits
        // must not let z in.
        return ets_Float3DVec( cL * pA.xE - sL * pA.yE + move.xE, sL * pA.xE + cL * pA.yE + move.yE, 2 * pA.zE + move.zE );
    }
};

// A scaled rotation about the axis (1, 2, 2) / 3, then moved.
struct Similarity3D
{
    float angle, scale;
    ets_Float3DVec move;
    // Builds the rotation from axis and angle, in row order. The formula needs an axis of length
    // 1, which holds because 1 + 4 + 4 = 9; another length would distort the shape as well as turn
    // it. The work is done in double, so that rounding to float happens once, at the end.
    ets_Float3DMat matrix() const
    {
        const double xL = 1.0 / 3, yL = 2.0 / 3, zL = 2.0 / 3;
        const double cL = std::cos( angle ), sL = std::sin( angle ), tL = 1 - cL;
        const double mL[ 9 ] = { tL * xL * xL + cL,      tL * xL * yL - sL * zL, tL * xL * zL + sL * yL,
                                 tL * xL * yL + sL * zL, tL * yL * yL + cL,      tL * yL * zL - sL * xL,
                                 tL * xL * zL - sL * yL, tL * yL * zL + sL * xL, tL * zL * zL + cL };
        return ets_Float3DMat( float( scale * mL[ 0 ] ), float( scale * mL[ 1 ] ), float( scale * mL[ 2 ] ),
                               float( scale * mL[ 3 ] ), float( scale * mL[ 4 ] ), float( scale * mL[ 5 ] ),
                               float( scale * mL[ 6 ] ), float( scale * mL[ 7 ] ), float( scale * mL[ 8 ] ) );
    }
    ets_Float3DVec operator()( const ets_Float3DVec& pA ) const
    {
        ets_Float3DVec outL;
        matrix().map( pA, outL );
        outL += move;
        return outL;
    }
};

void expectNear( const ets_Float3DVec& aA, const ets_Float3DVec& bA, float toleranceA, const char* whatA )
{
    EXPECT_NEAR( aA.xE, bA.xE, toleranceA ) << whatA;
    EXPECT_NEAR( aA.yE, bA.yE, toleranceA ) << whatA;
    EXPECT_NEAR( aA.zE, bA.zE, toleranceA ) << whatA;
}

egp_SpatialGraph fromFixture( const fixtures::SimNode* nodesA, int32 countA )
{
    egp_SpatialGraph graphL;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = nodesA[ iL ].id;
        nodeL.groupBFE = ebs_BitField( nodesA[ iL ].groups );
        nodeL.positionE = ets_Float3DVec( nodesA[ iL ].x, nodesA[ iL ].y, nodesA[ iL ].z );
    }
    return graphL;
}

} // namespace

// The index arrays run in parallel: entry k of both names one pair, in the node order of the first
// graph. Ids 5 3 5 -1 7 against 3 5 5 -1 8 give 0 1 0 and 1 0 1: the second 5 yields a pair again,
// but both sides point to their first live 5. Id -1 is in both graphs and still left out, and 7
// and 8 find no partner.
TEST_F( GraphFitTest, CommonNodesPairByIdAtTheirFirstLiveNode )
{
    struct Case
    {
        const char* what;
        egp_SpatialGraph a, b;
        std::vector< int32 > indicesA, indicesB;
    };
    const egp_SpatialGraph leftL = spatialGraph( { { 1, 0, 0, 0, 0 }, { 2, 0, 0, 0 }, { 3, 0, 0, 0 } } );
    const Case casesL[] = {
        // The first node left every group: the later ones keep their own
        // indices.
        { "no groups", leftL, spatialGraph( { { 1, 0, 0, 0 }, { 2, 0, 0, 0 }, { 3, 0, 0, 0 } } ), { 1, 2 }, { 1, 2 } },
        { "repeated ids", spatialGraph( { { 5, 0, 0, 0 }, { 3, 0, 0, 0 }, { 5, 0, 0, 0 }, { -1, 0, 0, 0 }, { 7, 0, 0, 0 } } ),
          spatialGraph( { { 3, 0, 0, 0 }, { 5, 0, 0, 0 }, { 5, 0, 0, 0 }, { -1, 0, 0, 0 }, { 8, 0, 0, 0 } } ), { 0, 1, 0 },
          { 1, 0, 1 } },
        { "a live node behind one without groups",
          spatialGraph( { { 4, 0, 0, 0 }, { 6, 0, 0, 0 } } ),
          spatialGraph( { { 6, 0, 0, 0, 0 }, { 4, 0, 0, 0 }, { 6, 0, 0, 0, 2 } } ), { 0, 1 }, { 1, 2 } },
        { "nothing in common", spatialGraph( { { 1, 0, 0, 0 } } ), spatialGraph( { { 2, 0, 0, 0 } } ), {}, {} },
        { "empty", egp_SpatialGraph(), spatialGraph( { { 2, 0, 0, 0 } } ), {}, {} },
    };
    for( const Case& cL : casesL )
    {
        ert_TmplArr< int32 > aL, bL;
        egp_commonNodeIndices( cL.a, cL.b, aL, bL );
        EXPECT_EQ( valuesOf( aL ), cL.indicesA ) << cL.what;
        EXPECT_EQ( valuesOf( bL ), cL.indicesB ) << cL.what;
    }
}

TEST_F( GraphFitTest, FitsRecoverKnownMapsOverCommonNodes )
{
    egp_SpatialGraph srcL = reference();
    const Similarity2D flatL{ 0.5f, 1.5f, ets_Float3DVec( 20, -10, 5 ) };
    // Also adds the strangers to srcL, so the fits below face extra nodes on both sides.
    const egp_SpatialGraph dstL = movedReference( flatL, &srcL );

    const ets_Float2DAlt rigidL = egp_commonNodeFit( srcL, dstL, ets_RIGID );
    const float cL = 1.5f * std::cos( 0.5f ), sL = 1.5f * std::sin( 0.5f );
    EXPECT_NEAR( rigidL.matE.xxE, cL, 1e-4 );
    EXPECT_NEAR( rigidL.matE.xyE, -sL, 1e-4 );
    EXPECT_NEAR( rigidL.matE.yxE, sL, 1e-4 );
    EXPECT_NEAR( rigidL.matE.yyE, cL, 1e-4 );
    EXPECT_NEAR( rigidL.vecE.xE, 20, 1e-3 );
    EXPECT_NEAR( rigidL.vecE.yE, -10, 1e-3 );
    const ets_Float2DAlt linearL = egp_commonNodeFit( srcL, dstL, ets_LINEAR );
    EXPECT_NEAR( linearL.matE.xyE, -sL, 1e-4 );
    EXPECT_NEAR( linearL.vecE.yE, -10, 1e-3 );
    // srcL is not passed this time: it already has its strangers and would get them twice.
    const ets_Float2DAlt shiftL = egp_commonNodeFit( srcL, movedReference( []( const ets_Float3DVec& pA ) {
                                                         return ets_Float3DVec( pA.xE + 3, pA.yE - 4, pA.zE );
                                                     } ),
                                                     ets_TRANS );
    EXPECT_TRUE( shiftL.vecE == ets_Float2DVec( 3, -4 ) );
    EXPECT_EQ( shiftL.matE.xxE, 1 );

    const Similarity3D solidL{ 0.7f, 0.8f, ets_Float3DVec( -5, 6, 7 ) };
    const egp_SpatialGraph dst3L = movedReference( solidL );
    const ets_Float3DAlt alt3L = egp_commonNodeFit3D( srcL, dst3L, ets_RIGID );
    for( int32 iL = 0; iL < referenceCountS; ++iL )
    {
        ets_Float3DVec outL;
        // The 3D fit is judged by where it sends the points, not by its matrix entries. The points
        // do not lie in one plane, so agreement at all six fixes the whole map.
        alt3L.map( referenceS[ iL ], outL );
        expectNear( outL, solidL( referenceS[ iL ] ), 2e-3f, "3D rigid fit" );
    }

    // The warp interpolates at its source points, taken in the source's
    // node order.
    const auto bendL = []( const ets_Float3DVec& pA ) {
        // The square of y bends the shape, so no affine map reproduces it and the radial part of
        // the warp has to supply the rest. For example, (10, 10, -3) goes to (15, 9, -2).
        return ets_Float3DVec( pA.xE + 0.05f * pA.yE * pA.yE, pA.yE - 0.1f * pA.xE, pA.zE + 1 );
    };
    const egp_SpatialGraph bentL = movedReference( bendL );
    ege_RBFMap3D warpL;
    egp_commonNodeRBFMap( srcL, bentL, warpL, ets_RIGID, ege_RBF_LINEAR );
    EXPECT_EQ( warpL.typeE, ege_RBF_LINEAR );
    EXPECT_EQ( warpL.altTypeE, ets_RIGID );
    // Six points although srcL has nine nodes, since the three strangers find no partner. The test
    // must stop here on a mismatch, because the loop indexes the cluster up to this count.
    ASSERT_EQ( warpL.srcClusterE.size(), referenceCountS );
    for( int32 iL = 0; iL < referenceCountS; ++iL )
    {
        EXPECT_TRUE( warpL.srcClusterE[ iL ] == referenceS[ iL ] ) << iL;
        ets_Float3DVec outL;
        warpL.map( referenceS[ iL ], outL );
        expectNear( outL, bendL( referenceS[ iL ] ), 1e-3f, "warp" );
    }
}

// Three ways to the same 3D matrix have to agree. With z = 0 everywhere the data say nothing about
// the third axis, so its scale must come from x and y: a turn by -0.3 scaled by 1.25 gives 1.25 in
// zz and 0 in the rest of the third row and column.
TEST_F( GraphFitTest, FlatGraphsGiveScaledRotationsIn3D )
{
    // Landmark graphs measured in an image are flat (z = 0): every 3D user
    // of the rigid fit gets s Rz, z scaled by s as well, not a matrix
    // without its third row.
    egp_SpatialGraph flatL;
    for( int32 iL = 0; iL < referenceCountS; ++iL )
    {
        egp_SpatialNode& nodeL = flatL.newNode();
        nodeL.idE = iL;
        nodeL.positionE = ets_Float3DVec( referenceS[ iL ].xE, referenceS[ iL ].yE, 0 );
    }
    const Similarity2D turnL{ -0.3f, 1.25f, ets_Float3DVec( 7, 2, 0 ) };
    // The lambda drops z before turning, because movedReference() hands it the reference points
    // with their heights. The paired targets then have z = 0 too.
    const egp_SpatialGraph turnedL = movedReference(
        [ & ]( const ets_Float3DVec& pA ) { return turnL( ets_Float3DVec( pA.xE, pA.yE, 0 ) ); } );
    ege_RBFMap3D warpL;
    // Must come before the table below is filled, since warpL.affinePart() is read there.
    egp_commonNodeRBFMap( flatL, turnedL, warpL, ets_RIGID, ege_RBF_LINEAR );
    const struct
    {
        const char* user;
        ets_Float3DAlt alt;
    } usersL[] = {
        { "3D fit over common nodes", egp_commonNodeFit3D( flatL, turnedL, ets_RIGID ) },
        { "rigid fit of full positions", egp_commonNodeRigidFit( flatL, turnedL, false, false ) },
        { "warp's affine part", warpL.affinePart() },
    };
    const float cL = 1.25f * std::cos( -0.3f ), sL = 1.25f * std::sin( -0.3f );
    const float expectedL[ 9 ] = { cL, -sL, 0, sL, cL, 0, 0, 0, 1.25f };
    for( const auto& userL : usersL )
    {
        const ets_Float3DMat& mL = userL.alt.matE;
        const float gotL[ 9 ] = { mL.xxE, mL.xyE, mL.xzE, mL.yxE, mL.yyE, mL.yzE, mL.zxE, mL.zyE, mL.zzE };
        for( int32 iL = 0; iL < 9; ++iL )
            EXPECT_NEAR( gotL[ iL ], expectedL[ iL ], 1e-4 ) << userL.user << ", element " << iL;
        EXPECT_NEAR( mL.det(), 1.25 * 1.25 * 1.25, 1e-4 ) << userL.user;
    }
    ets_Float3DVec liftedL;
    warpL.map( ets_Float3DVec( 1, 2, 4 ), liftedL );
    // The input height 4 is scaled by 1.25 to 5, so the warp also carries points that lie off the
    // plane it was fitted in.
    EXPECT_NEAR( liftedL.zE, 5, 1e-3 );
}

TEST_F( GraphFitTest, AWarpOverMoreCommonNodesThanTheLimitIsRefused )
{
    // A graph of 1400 nodes (38 KB stored) warped through its common nodes
    // took more than 8 s; one node beyond the warp's limit is refused.
    egp_SpatialGraph srcL, dstL;
    // The <= makes one node more than the limit: ids 0 to 512, so 513 pairs. Rows of 31 keep the
    // points distinct, with node 512 at (16, 16).
    for( int32 iL = 0; iL <= ege_RBF_MAX_POINTS; ++iL )
    {
        egp_SpatialNode& aL = srcL.newNode();
        aL.idE = iL;
        aL.positionE = ets_Float3DVec( float( iL % 31 ), float( iL / 31 ), 0 );
        egp_SpatialNode& bL = dstL.newNode();
        bL.idE = iL;
        bL.positionE = ets_Float3DVec( float( iL % 31 ) + 2, float( iL / 31 ), 1 );
    }
    ege_RBFMap3D warpL;
    EXPECT_EQ( errorText( [ & ] { egp_commonNodeRBFMap( srcL, dstL, warpL, ets_RIGID, ege_RBF_THIN_PLATE_SPLINE ); } ),
               "ert_Error void ege_RBFMap3D::init() const:\n513 point pairs are more than the 512 a warp fits" );
}

// One pair fixes a move but neither rotation nor scale, so the matrix must stay the identity for
// the types listed. Id 3 goes from (1, 2, 3) to (4, 6, 8), a move of (3, 4, 5). Id -1 is in both
// graphs and must not count as a second pair.
TEST_F( GraphFitTest, FitsOverNoneOrOnePairGiveTheReducedMap )
{
    const egp_SpatialGraph oneL = spatialGraph( { { 3, 1, 2, 3 }, { -1, 5, 5, 5 } } );
    const egp_SpatialGraph otherL = spatialGraph( { { 9, 7, 7, 7 }, { 3, 4, 6, 8 }, { -1, 0, 0, 0 } } );
    const egp_SpatialGraph noneL = spatialGraph( { { 8, 4, 6, 8 } } );
    for( ets_AltType typeL : { ets_TRANS, ets_TRANS_SCALE, ets_RIGID, ets_LINEAR, ets_RIGID_MIRROR } )
    {
        const ets_Float2DAlt identityL = egp_commonNodeFit( oneL, noneL, typeL );
        EXPECT_TRUE( identityL.vecE == ets_Float2DVec( 0, 0 ) ) << typeL;
        EXPECT_EQ( identityL.matE.xxE, 1 ) << typeL;
        EXPECT_EQ( identityL.matE.xyE, 0 ) << typeL;
        const ets_Float2DAlt moveL = egp_commonNodeFit( oneL, otherL, typeL );
        EXPECT_TRUE( moveL.vecE == ets_Float2DVec( 3, 4 ) ) << typeL;
        EXPECT_EQ( moveL.matE.yyE, 1 ) << typeL;
    }
    for( ets_AltType typeL : { ets_TRANS, ets_TRANS_SCALE, ets_RIGID, ets_LINEAR } )
    {
        const ets_Float3DAlt identityL = egp_commonNodeFit3D( oneL, noneL, typeL );
        EXPECT_TRUE( identityL.vecE == ets_Float3DVec( 0, 0, 0 ) ) << typeL;
        EXPECT_EQ( identityL.matE.zzE, 1 ) << typeL;
        const ets_Float3DAlt moveL = egp_commonNodeFit3D( oneL, otherL, typeL );
        EXPECT_TRUE( moveL.vecE == ets_Float3DVec( 3, 4, 5 ) ) << typeL;
        EXPECT_EQ( moveL.matE.xxE, 1 ) << typeL;
    }
}

TEST_F( GraphFitTest, SimilarityAgainstNumpy )
{
    for( const fixtures::SimCase& cL : fixtures::simCases )
    {
        const egp_SpatialGraph aL = fromFixture( cL.a, cL.aCount );
        const egp_SpatialGraph bL = fromFixture( cL.b, cL.bCount );
        // The tolerance is relative: an expected 0.5 allows 5e-6, and an expected 0 would demand
        // an exact match.
        EXPECT_NEAR( egp_graphSim( aL, bL ), cL.similarity, 1e-5 * cL.similarity ) << cL.what;
    }
}

// With a single common node, or with one side gathered on one point, the value must be 0 even
// where partners coincide. Coordinates that are not finite give 0 too, instead of spreading into
// the result. 3e38 is close to the largest float, about 3.4e38, so sums or squares of it formed in
// float would overflow.
TEST_F( GraphFitTest, SimilarityEdgeCasesStayInTheUnitInterval )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    const egp_SpatialGraph faceL = reference();
    struct Case
    {
        const char* what;
        egp_SpatialGraph a, b;
        float similarity;
    };
    const Case casesL[] = {
        { "identical", faceL, faceL, 1 },
        { "one common node", spatialGraph( { { 1, 0, 0, 0 }, { 2, 5, 5, 0 } } ),
          spatialGraph( { { 1, 0, 0, 0 }, { 3, 5, 5, 0 } } ), 0 },
        { "all on one point", spatialGraph( { { 1, 2, 2, 0 }, { 2, 2, 2, 9 } } ),
          spatialGraph( { { 1, 2, 2, 0 }, { 2, 2, 2, 0 } } ), 0 },
        { "one side on one point", spatialGraph( { { 1, 0, 0, 0 }, { 2, 4, 0, 0 } } ),
          spatialGraph( { { 1, 1, 1, 0 }, { 2, 1, 1, 0 } } ), 0 },
        // Radii 2 and 2, rms distance 2: 2 / (2 + 2).
        { "moved by their size", spatialGraph( { { 1, 0, 0, 0 }, { 2, 4, 0, 0 } } ),
          spatialGraph( { { 1, 0, 2, 0 }, { 2, 4, 2, 0 } } ), 0.5f },
        { "negative ids and nodes without groups take no part",
          spatialGraph( { { -5, 100, 100, 0 }, { 1, 0, 0, 0 }, { 2, 4, 0, 0 }, { 3, 50, 0, 0, 0 } } ),
          spatialGraph( { { 3, -50, 0, 0, 0 }, { 1, 0, 2, 0 }, { -5, -100, 0, 0 }, { 2, 4, 2, 0 } } ), 0.5f },
        { "not a number", spatialGraph( { { 1, nanL, 0, 0 }, { 2, 4, 0, 0 }, { 3, 0, 4, 0 } } ), faceL, 0 },
        { "infinite", spatialGraph( { { 1, infL, 0, 0 }, { 2, 4, 0, 0 }, { 3, 0, 4, 0 } } ), faceL, 0 },
        { "far apart", spatialGraph( { { 1, 0, 0, 0 }, { 2, 1, 0, 0 } } ),
          spatialGraph( { { 1, 3e38f, 0, 0 }, { 2, 3e38f, 1, 0 } } ), 0 },
    };
    for( const Case& cL : casesL )
    {
        const float simL = egp_graphSim( cL.a, cL.b );
        EXPECT_FLOAT_EQ( simL, cL.similarity ) << cL.what;
        EXPECT_FLOAT_EQ( egp_graphSim( cL.b, cL.a ), cL.similarity ) << cL.what;
    }
}
