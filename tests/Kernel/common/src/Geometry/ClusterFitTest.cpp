/*
 * Checks the fits that carry one point set onto another: alt() of the 2D and 3D clusters, and
 * ege_rigidAlt(), which places a 3D model over 2D image points. Several tests move a known cluster
 * through a known map with mapped() and expect the fit to give that map back; others take point
 * pairs and expected maps from the fixtures. elementsOf() brings maps of both dimensions into one
 * list of twelve numbers, which expectMap() compares with separate tolerances for matrix and
 * vector. Points are paired by index, so source and target need equal sizes and the same order.
 */
#include "Geometry/ClusterFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/StreamRef.h"
#include "GeometryTest.h"
#include "fixtures/FitFixtures.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using ClusterFitTest = GeometryTest;

// The nine matrix elements and three vector elements of a map (2D maps fill
// the upper-left part).
std::vector< double > elementsOf( const ets_Float2DAlt& altA )
{
    // A 2D map leaves zz at 0, not 1, so it must be compared with a list filled the same way.
    const ets_Float2DMat& mL = altA.matE;
    return { mL.xxE, mL.xyE, 0, mL.yxE, mL.yyE, 0, 0, 0, 0, altA.vecE.xE, altA.vecE.yE, 0 };
}

std::vector< double > elementsOf( const ets_Float3DAlt& altA )
{
    const ets_Float3DMat& mL = altA.matE;
    return { mL.xxE, mL.xyE, mL.xzE, mL.yxE,       mL.yyE,       mL.yzE,
             mL.zxE, mL.zyE, mL.zzE, altA.vecE.xE, altA.vecE.yE, altA.vecE.zE };
}

void expectMap( const std::vector< double >& gotA, const std::vector< double >& expectedA, double matTolA,
                double vecTolA, const std::string& whatA )
{
    // On failure ASSERT_EQ leaves only this helper, which is enough to keep the loop from reading
    // past the end of a short list. A tolerance of 0 asks for equal values, though 0 and -0 still
    // count as equal.
    ASSERT_EQ( gotA.size(), 12u );
    for( size_t iL = 0; iL < 12; ++iL )
        EXPECT_NEAR( gotA[ iL ], expectedA[ iL ], iL < 9 ? matTolA : vecTolA ) << whatA << " element " << iL;
}

ets_Float2DAlt alt2( float xxA, float xyA, float yxA, float yyA, float xA, float yA )
{
    return ets_Float2DAlt( ets_Float2DVec( xA, yA ), ets_Float2DMat( xxA, xyA, yxA, yyA ) );
}

ege_Cluster2D mapped( const ege_Cluster2D& clusterA, const ets_Float2DAlt& altA )
{
    ege_Cluster2D outL( clusterA );
    outL.transform( altA );
    return outL;
}

ege_Cluster3D mapped( const ege_Cluster3D& clusterA, const ets_Float3DAlt& altA )
{
    ege_Cluster3D outL( clusterA );
    outL.transform( altA );
    return outL;
}

const ege_Cluster2D& pentagon()
{
    // Five points that are not on one line, more than the three pairs a 2D linear map needs. They
    // are built on the first call and shared by the tests afterwards, hence const.
    static const ege_Cluster2D pentagonS = cluster2( { { 0, 0 }, { 4, 1 }, { 5, 5 }, { 1, 6 }, { -2, 3 } } );
    return pentagonS;
}

const ege_Cluster3D& tetrahedron()
{
    // Holds five points, despite the name. They do not lie in one plane, as the 3D linear fit
    // requires: the second to fourth, seen from the first, have the determinant 89.
    static const ege_Cluster3D shapeS =
        cluster3( { { 0, 0, 0 }, { 4, 1, -1 }, { 1, 5, 2 }, { -1, 2, 6 }, { 3, 3, 3 } } );
    return shapeS;
}

// What the standard output stream receives while a call runs.
template< class F >
std::string standardOutput( F callA )
{
    esm_OutMemStream memL( esm_IO_ASCII );
    // Output goes to memL only between the two setStream() calls. The stream has to be detached
    // before memL goes out of scope, or esm_stdOut() would be left with a pointer to a dead
    // object.
    esm_stdOut().setStream( &memL );
    callA();
    esm_stdOut().setStream( nullptr );
    return contents( memL );
}

} // namespace

TEST_F( ClusterFitTest, NoisyPointSetsAgainstNumpy )
{
    for( const fits::FitCase& caseL : fits::fitCases )
    {
        // The rigid 3D fit's vectors come from the eigen solver, whose
        // inverse iteration refuses every vector of a matrix with eigenvalues
        // far above 1 (here about 1e8); its subspace iteration stops at
        // changes near 3e-3.
        const double matTolL = caseL.dim == 3 && caseL.kind == ets_RIGID ? 2e-3 : 1e-4;
        // The fixture keeps matrix and vector apart; joined in this order they match elementsOf(),
        // with the vector at indices 9 to 11.
        const std::vector< double > expectedL = { caseL.mat[ 0 ], caseL.mat[ 1 ], caseL.mat[ 2 ], caseL.mat[ 3 ],
                                                  caseL.mat[ 4 ], caseL.mat[ 5 ], caseL.mat[ 6 ], caseL.mat[ 7 ],
                                                  caseL.mat[ 8 ], caseL.vec[ 0 ], caseL.vec[ 1 ], caseL.vec[ 2 ] };
        const std::string whatL = std::to_string( caseL.dim ) + "D " + caseL.name;
        if( caseL.dim == 2 )
        {
            ege_Cluster2D srcL, dstL;
            for( int32 iL = 0; iL < fits::fitPoints; ++iL )
            {
                srcL.append( ets_Float2DVec( caseL.src[ 2 * iL ], caseL.src[ 2 * iL + 1 ] ) );
                dstL.append( ets_Float2DVec( caseL.dst[ 2 * iL ], caseL.dst[ 2 * iL + 1 ] ) );
            }
            expectMap( elementsOf( srcL.alt( dstL, caseL.kind ) ), expectedL, matTolL, 2e-3, whatL );
        }
        else
        {
            ege_Cluster3D srcL, dstL;
            for( int32 iL = 0; iL < fits::fitPoints; ++iL )
            {
                srcL.append( ets_Float3DVec( caseL.src[ 3 * iL ], caseL.src[ 3 * iL + 1 ], caseL.src[ 3 * iL + 2 ] ) );
                dstL.append( ets_Float3DVec( caseL.dst[ 3 * iL ], caseL.dst[ 3 * iL + 1 ], caseL.dst[ 3 * iL + 2 ] ) );
            }
            // The shift follows from the centres and the matrix, so an error in the matrix is
            // multiplied by the size of the coordinates. Hence the wider limit: 0.1 for the rigid
            // kind, 0.005 for the others.
            expectMap( elementsOf( srcL.alt( dstL, caseL.kind ) ), expectedL, matTolL, 50 * matTolL, whatL );
        }
    }
}

TEST_F( ClusterFitTest, FlatCollinearAndMirroredClustersGiveScaledRotations )
{
    // The 3D scaled rotation of clusters whose cross covariance has rank
    // below 3: s R with R orthogonal (a rotation; a reflection only for the
    // full 3D mirror), so |det M| = s^3 and the rows are orthogonal of length
    // s; numpy's matrix where the points fix it, else the points carried
    // onto their targets; a cluster onto itself gives the identity.
    for( const fits::FlatFitCase& caseL : fits::flatFitCases )
    {
        SCOPED_TRACE( caseL.name );
        ege_Cluster3D srcL, dstL;
        for( int32 iL = 0; iL < caseL.n; ++iL )
        {
            srcL.append( ets_Float3DVec( caseL.src[ 3 * iL ], caseL.src[ 3 * iL + 1 ], caseL.src[ 3 * iL + 2 ] ) );
            dstL.append( ets_Float3DVec( caseL.dst[ 3 * iL ], caseL.dst[ 3 * iL + 1 ], caseL.dst[ 3 * iL + 2 ] ) );
        }
        const ets_Float3DAlt fitL = srcL.alt( dstL, ets_RIGID );
        const std::vector< double > gotL = elementsOf( fitL );
        // The length of the first row of the expected matrix, which for s R is s itself. The
        // limits below are multiplied by its powers, so large and small scales are held to the
        // same relative error.
        const double sL = std::sqrt( caseL.mat[ 0 ] * caseL.mat[ 0 ] + caseL.mat[ 1 ] * caseL.mat[ 1 ] +
                                     caseL.mat[ 2 ] * caseL.mat[ 2 ] );
        for( int32 rL = 0; rL < 3; ++rL )
            for( int32 kL = 0; kL < 3; ++kL )
            {
                double dotL = 0;
                for( int32 jL = 0; jL < 3; ++jL ) dotL += gotL[ 3 * rL + jL ] * gotL[ 3 * kL + jL ];
                EXPECT_NEAR( dotL, rL == kL ? sL * sL : 0, 1e-5 * sL * sL ) << "rows " << rL << ", " << kL;
            }
        const double detL = fitL.matE.det();
        EXPECT_NEAR( std::fabs( detL ), sL * sL * sL, 1e-5 * sL * sL * sL );
        // The size of the determinant was checked just above, so only its sign is left: 1 for a
        // rotation, -1 for a reflection.
        EXPECT_EQ( detL > 0 ? 1 : -1, caseL.det );
        if( caseL.unique )
        {
            const std::vector< double > expectedL = { caseL.mat[ 0 ], caseL.mat[ 1 ], caseL.mat[ 2 ], caseL.mat[ 3 ],
                                                      caseL.mat[ 4 ], caseL.mat[ 5 ], caseL.mat[ 6 ], caseL.mat[ 7 ],
                                                      caseL.mat[ 8 ], caseL.vec[ 0 ], caseL.vec[ 1 ], caseL.vec[ 2 ] };
            expectMap( gotL, expectedL, 1e-4 * sL, 1e-3, caseL.name );
        }
        else
        {
            // Points on a line, for instance, leave the turn about that line open, so the matrix
            // is not compared, only where each point lands.
            for( int32 iL = 0; iL < caseL.n; ++iL )
            {
                const ets_Float3DVec mappedL = fitL.map( srcL[ iL ] );
                EXPECT_NEAR( mappedL.xE, dstL[ iL ].xE, 1e-3 ) << "point " << iL;
                EXPECT_NEAR( mappedL.yE, dstL[ iL ].yE, 1e-3 ) << "point " << iL;
                EXPECT_NEAR( mappedL.zE, dstL[ iL ].zE, 1e-3 ) << "point " << iL;
            }
        }
        // The identity is demanded even when the points leave the map open. The whole coordinate
        // arrays are compared, not just the first caseL.n points.
        if( std::equal( std::begin( caseL.src ), std::end( caseL.src ), std::begin( caseL.dst ) ) )
        {
            ets_Float3DAlt identityL;
            identityL.setIdentity();
            expectMap( gotL, elementsOf( identityL ), 1e-5, 1e-4, "onto itself" );
        }
    }
}

TEST_F( ClusterFitTest, EveryKindRecoversExactData2D )
{
    const double c30 = std::cos( M_PI / 6 ), s30 = std::sin( M_PI / 6 );
    // Here ets_RIGID includes a uniform scale: the rotation with rows (2c, -2s) and (2s, 2c) has
    // determinant 4, the reflection with rows (2c, 2s) and (2s, -2c) has -4. The last case gives
    // the mirrored least-squares kind a plain quarter turn, so it must choose the rotation when a
    // reflection fits worse.
    const struct
    {
        const char* name;
        ets_AltType kind;
        ets_Float2DAlt map;
    } casesL[] = {
        { "translation", ets_TRANS, alt2( 1, 0, 0, 1, 3, -1 ) },
        { "uniform scale", ets_TRANS_SCALE, alt2( 1.5f, 0, 0, 1.5f, 3, -1 ) },
        { "scaled rotation", ets_RIGID,
          alt2( float( 2 * c30 ), float( -2 * s30 ), float( 2 * s30 ), float( 2 * c30 ), 3, -1 ) },
        { "linear", ets_LINEAR, alt2( 1.25f, -0.5f, 0.75f, 2, -4, 2 ) },
        { "scaled reflection", ets_RIGID_MIRROR,
          alt2( float( 2 * c30 ), float( 2 * s30 ), float( 2 * s30 ), float( -2 * c30 ), 3, -1 ) },
        { "scaled rotation, least squares", ets_RIGID_L2,
          alt2( float( 2 * c30 ), float( -2 * s30 ), float( 2 * s30 ), float( 2 * c30 ), 3, -1 ) },
        { "scaled reflection, least squares", ets_RIGID_MIRROR_L2,
          alt2( float( 2 * c30 ), float( 2 * s30 ), float( 2 * s30 ), float( -2 * c30 ), 3, -1 ) },
        { "rotation by the mirrored least squares", ets_RIGID_MIRROR_L2, alt2( 0, -1, 1, 0, 0, 0 ) },
    };
    for( const auto& caseL : casesL )
    {
        // The targets are the mapped source points up to float rounding, so the fit can only be
        // right by returning the map that made them.
        const ege_Cluster2D dstL = mapped( pentagon(), caseL.map );
        const ets_Float2DAlt fitL = pentagon().alt( dstL, caseL.kind );
        expectMap( elementsOf( fitL ), elementsOf( caseL.map ), 2e-6, 2e-5, caseL.name );
    }
    // The identity whatever the points.
    const ets_Float2DAlt identityL = pentagon().alt( mapped( pentagon(), alt2( 2, 0, 0, 2, 1, 1 ) ), ets_IDENTITY );
    expectMap( elementsOf( identityL ), elementsOf( alt2( 1, 0, 0, 1, 0, 0 ) ), 0, 0, "identity" );
}

TEST_F( ClusterFitTest, EveryKindRecoversExactData3D )
{
    ets_Float3DAlt linearL;
    linearL.matE = ets_Float3DMat( 1.5f, -0.5f, 0.25f, 0.5f, 1, 0, -0.25f, 0.75f, 2 );
    linearL.vecE = ets_Float3DVec( 1, -2, 3 );
    // A scaled rotation of 2/3 (1, 2, 2)-style rows: exact in float up to the scale.
    ets_Float3DAlt rigidL;
    // With the factor 1.5 the rows are (1, -0.5, 1), (1, 1, -0.5) and (-0.5, 1, 1): orthogonal,
    // each of length 1.5, with determinant 3.375.
    rigidL.matE = ets_Float3DMat( 2.0f / 3 * 1.5f, -1.0f / 3 * 1.5f, 2.0f / 3 * 1.5f, 2.0f / 3 * 1.5f, 2.0f / 3 * 1.5f,
                                  -1.0f / 3 * 1.5f, -1.0f / 3 * 1.5f, 2.0f / 3 * 1.5f, 2.0f / 3 * 1.5f );
    rigidL.vecE = ets_Float3DVec( -1, 0, 4 );
    ets_Float3DAlt axesL;
    axesL.matE = ets_Float3DMat( 2, 0, 0, 0, 0.5f, 0, 0, 0, 3 );
    axesL.vecE = ets_Float3DVec( 1, 1, 1 );
    ets_Float3DAlt scaleL;
    scaleL.matE = ets_Float3DMat( 0.75f, 0, 0, 0, 0.75f, 0, 0, 0, 0.75f );
    scaleL.vecE = ets_Float3DVec( 0, 5, 0 );
    ets_Float3DAlt transL;
    transL.setIdentity();
    transL.vecE = ets_Float3DVec( 7, 8, 9 );
    const struct
    {
        const char* name;
        ets_AltType kind;
        // A reference, so the maps above have to live as long as the table.
        const ets_Float3DAlt& map;
    } casesL[] = {
        { "translation", ets_TRANS, transL },
        { "uniform scale", ets_TRANS_SCALE, scaleL },
        { "scaled rotation", ets_RIGID, rigidL },
        { "linear", ets_LINEAR, linearL },
        { "scale per axis", ets_TRANS_SCALE_XYZ, axesL },
    };
    for( const auto& caseL : casesL )
    {
        const ets_Float3DAlt fitL = tetrahedron().alt( mapped( tetrahedron(), caseL.map ), caseL.kind );
        expectMap( elementsOf( fitL ), elementsOf( caseL.map ), 2e-5, 1e-4, caseL.name );
    }
}

TEST_F( ClusterFitTest, FewPointsReduceTheKind )
{
    const ege_Cluster2D oneL = cluster2( { { 1, 2 } } );
    const ege_Cluster2D oneDstL = cluster2( { { 4, 0 } } );
    // (4, 0) - (1, 2) = (3, -2): one pair can only fix a shift, so each kind in the loop falls
    // back to it.
    const std::vector< double > shiftL = elementsOf( alt2( 1, 0, 0, 1, 3, -2 ) );
    for( ets_AltType kindL :
         { ets_TRANS, ets_TRANS_SCALE, ets_RIGID, ets_LINEAR, ets_RIGID_MIRROR, ets_RIGID_L2, ets_RIGID_MIRROR_L2 } )
        expectMap( elementsOf( oneL.alt( oneDstL, kindL ) ), shiftL, 0, 0,
                   "one point, " + std::string( ets_string( kindL ).cStr() ) );
    // Two pairs: a scaled rotation through the midpoints, for the linear and
    // the mirroring kinds too. (0, 0), (2, 0) onto (1, 1), (1, 3): a quarter
    // turn about the origin, then (1, 1).
    const ege_Cluster2D twoL = cluster2( { { 0, 0 }, { 2, 0 } } );
    const ege_Cluster2D twoDstL = cluster2( { { 1, 1 }, { 1, 3 } } );
    const std::vector< double > rigidL = elementsOf( twoL.alt( twoDstL, ets_RIGID ) );
    expectMap( rigidL, elementsOf( alt2( 0, -1, 1, 0, 1, 1 ) ), 1e-7, 1e-6, "two points" );
    // Two pairs give four equations for the six unknowns of a linear map, so the rigid result is
    // expected unchanged, without a tolerance.
    EXPECT_EQ( elementsOf( twoL.alt( twoDstL, ets_LINEAR ) ), rigidL );
    EXPECT_EQ( elementsOf( twoL.alt( twoDstL, ets_RIGID_MIRROR ) ), rigidL );

    // 3D: one pair translates, two scale uniformly, three fit linear as rigid.
    const ege_Cluster3D one3L = cluster3( { { 1, 1, 1 } } );
    const ege_Cluster3D one3DstL = cluster3( { { 2, 3, 4 } } );
    for( ets_AltType kindL : { ets_TRANS_SCALE, ets_RIGID, ets_LINEAR } )
        expectMap( elementsOf( one3L.alt( one3DstL, kindL ) ), { 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3 }, 0, 0,
                   "one 3D point" );
    const ege_Cluster3D two3L = cluster3( { { 0, 0, 0 }, { 2, 0, 0 } } );
    // The distance grows from 2 to 4, giving scale 2, and the shift is (0, 2, 0) - 2 * (1, 0, 0) =
    // (-2, 2, 0). The turn from x to y is not recovered: the first point lands at (-2, 2, 0), not
    // at its target (0, 0, 0).
    const ege_Cluster3D two3DstL = cluster3( { { 0, 0, 0 }, { 0, 4, 0 } } );
    for( ets_AltType kindL : { ets_RIGID, ets_LINEAR } )
        expectMap( elementsOf( two3L.alt( two3DstL, kindL ) ), { 2, 0, 0, 0, 2, 0, 0, 0, 2, -2, 2, 0 }, 0, 0,
                   "two 3D points" );
    const ege_Cluster3D three3L = cluster3( { { 0, 0, 0 }, { 3, 0, 0 }, { 0, 3, 0 } } );
    const ege_Cluster3D three3DstL = cluster3( { { 1, 0, 0 }, { 4, 0, 0 }, { 1, 3, 0 } } );
    EXPECT_EQ( elementsOf( three3L.alt( three3DstL, ets_LINEAR ) ),
               elementsOf( three3L.alt( three3DstL, ets_RIGID ) ) );

    // No points: the identity for every kind, handled or not.
    for( int32 kindL : { 0, 1, 2, 5, 6, 9, 10 } )
    {
        // The numbers 0 and 10 are refused as invalid when there are points, so the empty case has
        // to return before the kind is looked at.
        expectMap( elementsOf( ege_Cluster2D().alt( ege_Cluster2D(), ets_AltType( kindL ) ) ),
                   elementsOf( alt2( 1, 0, 0, 1, 0, 0 ) ), 0, 0, "no 2D points" );
        expectMap( elementsOf( ege_Cluster3D().alt( ege_Cluster3D(), ets_AltType( kindL ) ) ),
                   { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }, 0, 0, "no 3D points" );
    }
    // The identity kind for any number of points.
    expectMap( elementsOf( twoL.alt( twoDstL, ets_IDENTITY ) ), elementsOf( alt2( 1, 0, 0, 1, 0, 0 ) ), 0, 0,
               "identity" );
}

TEST_F( ClusterFitTest, RefusedSizesAndKinds )
{
    const ege_Cluster2D twoL = cluster2( { { 0, 0 }, { 1, 0 } } );
    EXPECT_EQ(
        errorText(
            [ & ] {
                twoL.alt( cluster2( { { 0, 0 } } ), ets_RIGID );
            } ),
        "ert_Error ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const: "
        "clusterA.size() = '1' differs from size() = '2' " );
    // The scale per axis is handled for 3D clusters only. Source and target are the same cluster
    // here, so the sizes agree and only the kind can cause the refusal.
    EXPECT_EQ(
        errorText( [ & ] { twoL.alt( twoL, ets_TRANS_SCALE_XYZ ); } ),
        "ert_Error ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const: "
        "altType 'ets_TRANS_SCALE_XYZ' is not handled" );
    // The message comes from ets_string(), not from alt(): a number that names no kind fails in
    // the lookup of its name before alt() can report it itself.
    EXPECT_EQ( errorText( [ & ] { twoL.alt( twoL, ets_AltType( 10 ) ); } ),
               "ert_Error ebs_String ets_string( ets_AltType altTypeA ): invalid type number '10'" );
    const ege_Cluster3D threeL = cluster3( { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } } );
    EXPECT_EQ(
        errorText( [ & ] { threeL.alt( ege_Cluster3D(), ets_RIGID ); } ),
        "ert_Error ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) const: "
        "clusterA.size() = '0' differs from size() = '3' " );
    for( ets_AltType kindL : { ets_RIGID_MIRROR, ets_RIGID_L2, ets_RIGID_MIRROR_L2 } )
        EXPECT_EQ(
            errorText( [ & ] { threeL.alt( threeL, kindL ); } ),
            std::string( "ert_Error ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType "
                         "altTypeA ) const: altType '" ) +
                ets_string( kindL ).cStr() + "' is not handled" );
    EXPECT_EQ( errorText( [ & ] { threeL.alt( threeL, ets_AltType( 0 ) ); } ),
               "ert_Error ebs_String ets_string( ets_AltType altTypeA ): invalid type number '0'" );
}

TEST_F( ClusterFitTest, TiesKeepTheFirstCandidate )
{
    // A cluster onto itself: R0 and R1 both are the identity, told apart only
    // by the sign of their zero elements; R0 = [[1, -0], [0, 1]] wins.
    const ets_Float2DAlt selfL = pentagon().alt( pentagon(), ets_RIGID );
    EXPECT_EQ( selfL.matE.xxE, 1.0f );
    // -0 and 0 compare equal, so only signbit() can tell which candidate won.
    EXPECT_TRUE( std::signbit( selfL.matE.xyE ) );
    EXPECT_FALSE( std::signbit( selfL.matE.yxE ) );

    // A target without spread: every score is 0, so R0 (c = 0, d = 1, a
    // quarter turn) is kept, times the scale 0; t carries the centres.
    const ege_Cluster2D lineL = cluster2( { { -1, 0 }, { 1, 0 } } );
    const ets_Float2DAlt flatL = lineL.alt( cluster2( { { 5, 5 }, { 5, 5 } } ), ets_RIGID );
    // The quarter turn with rows (0, -1) and (1, 0), times 0, leaves only its signs: -0 in xy and
    // 0 elsewhere.
    EXPECT_FALSE( std::signbit( flatL.matE.xxE ) );
    EXPECT_TRUE( std::signbit( flatL.matE.xyE ) );
    EXPECT_FALSE( std::signbit( flatL.matE.yxE ) );
    EXPECT_FALSE( std::signbit( flatL.matE.yyE ) );
    EXPECT_TRUE( flatL.vecE == ets_Float2DVec( 5, 5 ) );

    // Points on a line fit a rotation and a reflection equally well: the
    // scan meets the rotation first.
    const ets_Float2DAlt mirrorL = lineL.alt( lineL, ets_RIGID_MIRROR );
    // All points have y = 0, so yy = 1 and yy = -1 map them alike; the result shows only which
    // candidate was kept.
    EXPECT_EQ( mirrorL.matE.yyE, 1.0f );
    EXPECT_EQ( mirrorL.matE.det(), 1.0f );
    // The least-squares pair ties at residual 0: the mirrored map is returned.
    const ets_Float2DAlt mirrorL2L = lineL.alt( lineL, ets_RIGID_MIRROR_L2 );
    // The opposite choice to the scan above: yy = -1, a reflection, although the rotation has the
    // same residual.
    EXPECT_EQ( mirrorL2L.matE.xxE, 1.0f );
    EXPECT_EQ( mirrorL2L.matE.yyE, -1.0f );
    EXPECT_EQ( lineL.alt( lineL, ets_RIGID_L2 ).matE.yyE, 1.0f );
}

TEST_F( ClusterFitTest, EdgeCasesOfTheKinds )
{
    // A square onto its mirror image (x negated).
    const ege_Cluster2D squareL = cluster2( { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 0, 1 } } );
    const ege_Cluster2D mirroredL = mapped( squareL, alt2( -1, 0, 0, 1, 0, 0 ) );
    // A kind restricted to rotations keeps a positive determinant even where a reflection would
    // fit exactly.
    EXPECT_GT( squareL.alt( mirroredL, ets_RIGID ).matE.det(), 0.0f );
    for( ets_AltType kindL : { ets_RIGID_MIRROR, ets_RIGID_MIRROR_L2 } )
    {
        const ets_Float2DAlt fitL = squareL.alt( mirroredL, kindL );
        expectMap( elementsOf( fitL ), elementsOf( alt2( -1, 0, 0, 1, 0, 0 ) ), 1e-6, 1e-6,
                   ets_string( kindL ).cStr() );
    }
    // Three collinear points: the linear fit's determinant is 0, so M = I
    // and t carries the centres.
    const ets_Float2DAlt collinearL =
        cluster2( { { 0, 0 }, { 1, 1 }, { 2, 2 } } ).alt( cluster2( { { 1, 0 }, { 3, 1 }, { 2, 5 } } ), ets_LINEAR );
    // The centres are (1, 1) and (2, 2), so t = (1, 1).
    expectMap( elementsOf( collinearL ), elementsOf( alt2( 1, 0, 0, 1, 1, 1 ) ), 0, 0, "collinear" );
    // All source points equal: the scale divides by 1e-20.
    const ets_Float2DAlt pointL =
        cluster2( { { 1, 1 }, { 1, 1 } } ).alt( cluster2( { { 0, 0 }, { 0, 2 } } ), ets_TRANS_SCALE );
    // The targets lie 1 away from their centre (0, 1), so their squared spread is 2 and the scale
    // is sqrt( 2 / 1e-20 ), about 1.4e10, still well within float. The small divisor keeps the
    // result finite.
    EXPECT_FLOAT_EQ( pointL.matE.xxE, float( std::sqrt( 2.0 / 1e-20 ) ) );

    // Four coplanar points: the 3D linear fit says "no success" and scales.
    const ege_Cluster3D planeL = cluster3( { { 0, 0, 1 }, { 2, 0, 1 }, { 0, 2, 1 }, { 2, 2, 1 } } );
    // The side doubles, so the fallback's scale is 2; the centres (1, 1, 1) and (2, 2, 0) then
    // give t = (0, 0, -2).
    const ege_Cluster3D planeDstL = cluster3( { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 }, { 4, 4, 0 } } );
    ets_Float3DAlt linearL;
    EXPECT_EQ( standardOutput( [ & ] { linearL = planeL.alt( planeDstL, ets_LINEAR ); } ), "no success\n" );
    expectMap( elementsOf( linearL ), { 2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, -2 }, 0, 0, "coplanar" );
}

TEST_F( ClusterFitTest, RigidFitOfAModelOntoImagePoints )
{
    // A flat model onto its own x and y: sigma 1, the unit rows.
    const ege_Cluster3D flatL = cluster3( { { 0, 0, 5 }, { 3, 0, 5 }, { 0, 2, 5 }, { 3, 2, 5 }, { 1, 1, 5 } } );
    // Building the 2D cluster drops z, so the image points are the model's own x and y. The image
    // has no depth: the fit puts the model's centre at z = 0, hence the -5 in the vector.
    const ege_Cluster2D flatDstL( flatL );
    expectMap( elementsOf( ege_rigidAlt( flatL, flatDstL ) ), { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -5 }, 1e-6, 1e-5,
               "flat" );

    // A flat model turned about z by 30 degrees, scaled by 2, shifted.
    const double c30 = std::cos( M_PI / 6 ), s30 = std::sin( M_PI / 6 );
    ege_Cluster2D turnedL;
    for( const ets_Float3DVec& pL : flatL )
        turnedL.append( ets_Float2DVec( float( 2 * ( c30 * pL.xE - s30 * pL.yE ) + 10 ),
                                        float( 2 * ( s30 * pL.xE + c30 * pL.yE ) - 4 ) ) );
    // The third row is perpendicular to the first two and also of length 2, and the z shift is -2
    // * 5 = -10.
    expectMap( elementsOf( ege_rigidAlt( flatL, turnedL ) ),
               { 2 * c30, -2 * s30, 0, 2 * s30, 2 * c30, 0, 0, 0, 2, 10, -4, -10 }, 2e-6, 2e-5, "flat, turned" );

    // A solid model under a scaled rotation: the first two rows of s R, and
    // their cross product.
    const double rL[ 3 ][ 3 ] = { { 2.0 / 3, -1.0 / 3, 2.0 / 3 },
                                  { 2.0 / 3, 2.0 / 3, -1.0 / 3 },
                                  { -1.0 / 3, 2.0 / 3, 2.0 / 3 } };
    // Only the first two rows of the map reach the image; the third has to be rebuilt by the fit.
    ege_Cluster2D imageL;
    for( const ets_Float3DVec& pL : tetrahedron() )
        imageL.append( ets_Float2DVec(
            float( 1.5 * ( rL[ 0 ][ 0 ] * pL.xE + rL[ 0 ][ 1 ] * pL.yE + rL[ 0 ][ 2 ] * pL.zE ) + 3 ),
            float( 1.5 * ( rL[ 1 ][ 0 ] * pL.xE + rL[ 1 ][ 1 ] * pL.yE + rL[ 1 ][ 2 ] * pL.zE ) - 1 ) ) );
    const ets_Float3DAlt solidL = ege_rigidAlt( tetrahedron(), imageL );
    const ets_Float3DVec cL = tetrahedron().center();
    // Minus the scaled third row times the centre, which brings the centre to z = 0: with the
    // centre (1.4, 2.2, 2) this is -1.5 * ( -1.4 + 4.4 + 4 ) / 3 = -3.5.
    const double tzL = -1.5 * ( rL[ 2 ][ 0 ] * cL.xE + rL[ 2 ][ 1 ] * cL.yE + rL[ 2 ][ 2 ] * cL.zE );
    expectMap( elementsOf( solidL ),
               { 1.5 * rL[ 0 ][ 0 ], 1.5 * rL[ 0 ][ 1 ], 1.5 * rL[ 0 ][ 2 ], 1.5 * rL[ 1 ][ 0 ], 1.5 * rL[ 1 ][ 1 ],
                 1.5 * rL[ 1 ][ 2 ], 1.5 * rL[ 2 ][ 0 ], 1.5 * rL[ 2 ][ 1 ], 1.5 * rL[ 2 ][ 2 ], 3, -1, tzL },
               1e-5, 1e-4, "solid" );

    // Collinear model points: only the translation is left.
    const ets_Float3DAlt lineL = ege_rigidAlt( cluster3( { { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 } } ),
                                               cluster2( { { 1, 1 }, { 2, 2 }, { 3, 3 } } ) );
    // With the matrix at 0 every model point lands on the image centre (2, 2), at z = 0.
    expectMap( elementsOf( lineL ), { 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0 }, 0, 0, "collinear" );

    // Five model points against one image point: pairs are formed by index, so the sizes have to
    // agree.
    EXPECT_EQ( errorText(
                   [ & ] {
                       ege_rigidAlt( flatL, cluster2( { { 0, 0 } } ) );
                   } ),
               "ert_Error ets_Float3DAlt ege_rigidAlt( const ege_Cluster3D& srcA, const ege_Cluster2D& dstA ):\n"
               "cluster-sizes differ" );
}
