/*
 * Checks the warps that carry source points onto destination points by an affine part plus
 * weighted radial kernels, in 2D and 3D. A warp is filled through its public clusters, kernel type
 * and sigma; init, or the first map, then fits the affine part and the kernel coefficients, and
 * later maps reuse them. The fit can happen on a const warp, so mapping may change what fitted,
 * coefficients and sigmaE report. The tests compare mapped points with reference values, then
 * cover degenerate input, refused parameters, refitting, assignment and the stored forms. Two
 * small five-pair warps serve as the common starting point.
 */
#include "Geometry/RBFMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Basic/TypedArr.h"
#include "GeometryTest.h"
#include "fixtures/FitFixtures.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/WarningCapture.h"

namespace
{

using RBFMapTest = GeometryTest;

// ege_RBF_IDENTITY is left out because it adds no kernel term to the affine part, so it can't be
// expected to reach the destinations. A new kernel has to be added here to be covered by the loops
// below.
const ege_RBFType allKernelsS[] = { ege_RBF_LINEAR,
                                    ege_RBF_THIN_PLATE_SPLINE,
                                    ege_RBF_GAUSSIAN,
                                    ege_RBF_GAUSSIAN_AUTO,
                                    ege_RBF_GAUSSIAN_AUTO_LOCAL,
                                    ege_RBF_TRANS_FUNC,
                                    ege_RBF_ONE_SIDE_CUBIC_SPLINE,
                                    ege_RBF_HAIRY,
                                    ege_RBF_HAIRY_AUTO,
                                    ege_RBF_HAIRY_AUTO_LOCAL };

// False for the two kinds that use a separate width for each point: their warp may miss the
// destinations, and one test requires a visible miss.
bool interpolates( ege_RBFType typeA )
{
    return typeA != ege_RBF_GAUSSIAN_AUTO_LOCAL && typeA != ege_RBF_HAIRY_AUTO_LOCAL;
}

// Five source points around a square and their bent destinations.
ege_RBFMap2D warp2( ege_RBFType typeA, float sigmaA = 4 )
{
    // The warp is returned unfitted, so a caller can still change points, kernel or sigma before
    // init or map. Five pairs are enough for kernel coefficients, and the bend can't be reproduced
    // by an affine map alone, which leaves the kernels something to correct.
    ege_RBFMap2D warpL;
    warpL.srcClusterE = cluster2( { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 }, { 2, 1.5f } } );
    warpL.dstClusterE = cluster2( { { 0.5f, 0 }, { 4, 0.5f }, { 4.5f, 4 }, { 0, 3.5f }, { 2.5f, 2 } } );
    warpL.typeE = typeA;
    warpL.sigmaE = sigmaA;
    return warpL;
}

// The 3D counterpart, also returned unfitted. The five source points don't lie in one plane, so
// they determine an affine part in three dimensions.
ege_RBFMap3D warp3( ege_RBFType typeA, float sigmaA = 4 )
{
    ege_RBFMap3D warpL;
    warpL.srcClusterE = cluster3( { { 0, 0, 0 }, { 4, 0, 0 }, { 0, 4, 0 }, { 0, 0, 4 }, { 3, 3, 3 } } );
    warpL.dstClusterE =
        cluster3( { { 0.5f, 0, 0 }, { 4, 0.5f, 0 }, { 0, 4, 0.5f }, { 0.5f, 0.5f, 4 }, { 3, 3.5f, 3 } } );
    warpL.typeE = typeA;
    warpL.sigmaE = sigmaA;
    return warpL;
}

// The affine part alone at a point, as the warp applies it.
template< class W, class P >
P affineOnly( const W& warpA, const P& pA )
{
    // Reads the affine part as it stands and does not start a fit: on a warp that was never fitted
    // it is the identity. Callers therefore run init or map first.
    P outL;
    warpA.affinePart().map( pA, outL );
    return outL;
}

} // namespace

TEST_F( RBFMapTest, KernelNames )
{
    // Names are matched exactly, including case, and the numbers 0 and 12 are refused rather than
    // turned into some default text.
    EXPECT_EQ( ege_rbfType( "ege_RBF_HAIRY_AUTO_LOCAL" ), ege_RBF_HAIRY_AUTO_LOCAL );
    EXPECT_STREQ( ets_string( ege_RBF_IDENTITY ).cStr(), "ege_RBF_IDENTITY" );
    EXPECT_STREQ( ets_string( ege_RBF_ONE_SIDE_CUBIC_SPLINE ).cStr(), "ege_RBF_ONE_SIDE_CUBIC_SPLINE" );
    EXPECT_EQ( errorText( [] { ege_rbfType( "ege_RBF_linear" ); } ),
               "ert_Error ege_RBFType( ebs_String stringA ): invalid string 'ege_RBF_linear'" );
    EXPECT_EQ( errorText( [] { ets_string( ege_RBFType( 12 ) ); } ),
               "ert_Error ets_string( ege_RBFType ): invalid type number '12'" );
    EXPECT_EQ( errorText( [] { ets_string( ege_RBFType( 0 ) ); } ),
               "ert_Error ets_string( ege_RBFType ): invalid type number '0'" );
}

TEST_F( RBFMapTest, AgainstNumpy )
{
    // The cases hold coordinates in flat arrays: point i of a 2D case starts at 2 * i, of a 3D
    // case at 3 * i. The same layout is used for sources, destinations, queries and expected
    // results.
    for( const fits::WarpCase& caseL : fits::warpCases )
    {
        const std::string whatL = std::to_string( caseL.dim ) + "D " + ets_string( caseL.kind ).cStr();
        // The float solve of a system with condition number k loses about
        // k float roundings.
        const double toleranceL = 1e-4 + 10 * caseL.cond * 6e-8 * 10;
        if( caseL.dim == 2 )
        {
            ege_RBFMap2D warpL;
            for( int32 iL = 0; iL < caseL.n; ++iL )
            {
                warpL.srcClusterE.append( ets_Float2DVec( caseL.src[ 2 * iL ], caseL.src[ 2 * iL + 1 ] ) );
                warpL.dstClusterE.append( ets_Float2DVec( caseL.dst[ 2 * iL ], caseL.dst[ 2 * iL + 1 ] ) );
            }
            warpL.typeE = caseL.kind;
            warpL.sigmaE = caseL.sigma;
            // No init here: the first query makes the 2D warp fit itself, and the following ones
            // use that fit. The 3D branch calls init explicitly.
            for( int32 qL = 0; qL < fits::rbfQueries; ++qL )
            {
                const ets_Float2DVec outL =
                    warpL.map( ets_Float2DVec( caseL.queries[ 2 * qL ], caseL.queries[ 2 * qL + 1 ] ) );
                EXPECT_NEAR( outL.xE, caseL.mapped[ 2 * qL ], toleranceL ) << whatL << " query " << qL;
                EXPECT_NEAR( outL.yE, caseL.mapped[ 2 * qL + 1 ], toleranceL ) << whatL << " query " << qL;
            }
        }
        else
        {
            ege_RBFMap3D warpL;
            for( int32 iL = 0; iL < caseL.n; ++iL )
            {
                warpL.srcClusterE.append(
                    ets_Float3DVec( caseL.src[ 3 * iL ], caseL.src[ 3 * iL + 1 ], caseL.src[ 3 * iL + 2 ] ) );
                warpL.dstClusterE.append(
                    ets_Float3DVec( caseL.dst[ 3 * iL ], caseL.dst[ 3 * iL + 1 ], caseL.dst[ 3 * iL + 2 ] ) );
            }
            warpL.typeE = caseL.kind;
            warpL.sigmaE = caseL.sigma;
            warpL.init();
            for( int32 qL = 0; qL < fits::rbfQueries; ++qL )
            {
                const ets_Float3DVec outL = warpL.map( ets_Float3DVec(
                    caseL.queries[ 3 * qL ], caseL.queries[ 3 * qL + 1 ], caseL.queries[ 3 * qL + 2 ] ) );
                EXPECT_NEAR( outL.xE, caseL.mapped[ 3 * qL ], toleranceL ) << whatL << " query " << qL;
                EXPECT_NEAR( outL.yE, caseL.mapped[ 3 * qL + 1 ], toleranceL ) << whatL << " query " << qL;
                EXPECT_NEAR( outL.zE, caseL.mapped[ 3 * qL + 2 ], toleranceL ) << whatL << " query " << qL;
            }
        }
    }
}

TEST_F( RBFMapTest, SourcePointsLandOnTheirDestinations )
{
    for( ege_RBFType typeL : allKernelsS )
    {
        // The warp is const, yet the first map fits it; the fit is state that const methods may
        // fill in.
        const ege_RBFMap2D warpL = warp2( typeL );
        for( int32 iL = 0; iL < warpL.srcClusterE.size(); ++iL )
        {
            const ets_Float2DVec outL = warpL.map( warpL.srcClusterE[ iL ] );
            const double errorL = ( outL - warpL.dstClusterE[ iL ] ).norm();
            if( interpolates( typeL ) )
            {
                EXPECT_LT( errorL, 1e-4 ) << ets_string( typeL ).cStr() << " point " << iL;
            }
            else if( iL == 4 )
            {
                // Point 4 is the one inside the square. For the kinds with local widths it has to
                // miss by more than 1e-3, which keeps interpolates honest; their misses at the
                // four corners are not asserted.
                EXPECT_GT( errorL, 1e-3 ) << ets_string( typeL ).cStr();
            }
        }
        // In 3D the local kinds are run without any bound on their error, so only a raised error
        // would be noticed for them.
        const ege_RBFMap3D warp3L = warp3( typeL );
        warp3L.init();
        for( int32 iL = 0; iL < warp3L.srcClusterE.size(); ++iL )
        {
            const ets_Float3DVec outL = warp3L.map( warp3L.srcClusterE[ iL ] );
            if( interpolates( typeL ) )
            {
                EXPECT_LT( ( outL - warp3L.dstClusterE[ iL ] ).norm(), 1e-4 )
                    << ets_string( typeL ).cStr() << " point " << iL;
            }
        }
    }
}

TEST_F( RBFMapTest, TooFewPairsKeepTheAffinePart )
{
    for( ege_RBFType typeL : allKernelsS )
    {
        ege_RBFMap2D warpL;
        warpL.typeE = typeL;
        // The source step ( 1, 0 ) becomes the destination step ( 0, 1 ), so a point ( x, y ) goes
        // to ( -y + 1, x + 1 ), and ( 3, 5 ) to ( -4, 4 ). Two pairs can't determine a full affine
        // map, hence the reduced kind.
        warpL.srcClusterE = cluster2( { { 0, 0 }, { 1, 0 } } );
        warpL.dstClusterE = cluster2( { { 1, 1 }, { 1, 2 } } );
        // Two pairs: the linear kind reduces to a scaled rotation, a quarter
        // turn, then (1, 1).
        const ets_Float2DVec outL = warpL.map( ets_Float2DVec( 3, 5 ) );
        EXPECT_NEAR( outL.xE, -4, 1e-6 ) << ets_string( typeL ).cStr();
        EXPECT_NEAR( outL.yE, 4, 1e-6 ) << ets_string( typeL ).cStr();
        // Fitted means that the fit matches the current points and kernel, not that there are
        // kernel coefficients: here it is true with none.
        EXPECT_TRUE( warpL.fitted() );
        EXPECT_EQ( warpL.coefficients( 0 ).size(), 0 );
    }
    // Three pairs in 3D are still the affine part alone.
    ege_RBFMap3D warpL;
    warpL.srcClusterE = cluster3( { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } } );
    warpL.dstClusterE = cluster3( { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 2, 0 } } );
    warpL.init();
    // The flat triangle's fit is 2 R with R a rotation to rounding.
    const ets_Float3DVec mapped3L = warpL.map( ets_Float3DVec( 1, 1, 0 ) );
    EXPECT_NEAR( mapped3L.xE, 2, 1e-5 );
    EXPECT_NEAR( mapped3L.yE, 2, 1e-5 );
    EXPECT_NEAR( mapped3L.zE, 0, 1e-5 );
    // The triangle lies in z = 0 and says nothing direct about height. A z of 2 shows that the
    // third axis gets the same scale as the other two and is not mirrored, which would give -2.
    const ets_Float3DVec liftedL = warpL.map( ets_Float3DVec( 1, 1, 1 ) );
    EXPECT_NEAR( liftedL.zE, 2, 1e-5 );
    // The identity kernel with many pairs.
    ege_RBFMap2D identityL = warp2( ege_RBF_IDENTITY );
    // This map has to come before affineOnly, since it is what fits the affine part being
    // compared.
    const ets_Float2DVec mappedL = identityL.map( ets_Float2DVec( 1, 1 ) );
    EXPECT_TRUE( mappedL == affineOnly( identityL, ets_Float2DVec( 1, 1 ) ) );
    // Guards the check above: if the affine part had stayed the identity, both sides would agree
    // without any fit having taken place.
    EXPECT_FALSE( mappedL == ets_Float2DVec( 1, 1 ) );
}

TEST_F( RBFMapTest, AutomaticWidths )
{
    for( ege_RBFType typeL : { ege_RBF_GAUSSIAN_AUTO, ege_RBF_HAIRY_AUTO } )
    {
        // The 99 is a decoy: for these kinds init replaces sigmaE by the distance of the closest
        // source pair, here sqrt( 2 * 2 + 1.5 * 1.5 ) = 2.5.
        ege_RBFMap2D warpL = warp2( typeL, 99 );
        warpL.init();
        // The closest pair: (2, 1.5) and (4, 0) or (0, 0), squared distance 6.25.
        EXPECT_FLOAT_EQ( warpL.sigmaE, 2.5f ) << ets_string( typeL ).cStr();
        // The width found by the fit is what gets written, not the one the caller had set.
        EXPECT_NE( writeToString( warpL, esm_IO_ASCII ).find( "sigma = 2.5\n" ), std::string::npos );
    }
    // Points at x = 0, 10 and 11: widths 100, 100 and 1 (each point's to the
    // points before it, the first point's to all).
    ege_RBFMap2D warpL;
    warpL.typeE = ege_RBF_GAUSSIAN_AUTO_LOCAL;
    warpL.srcClusterE = cluster2( { { 0, 0 }, { 10, 0 }, { 11, 0 } } );
    warpL.dstClusterE = cluster2( { { 0, 1 }, { 10, 0 }, { 11, 1 } } );
    warpL.init();
    // Widths are squared distances to the nearest point considered, in point order. The last point
    // has 121 to the first and 1 to the second, so it gets 1; the first has 100 and 121 and gets
    // 100.
    EXPECT_EQ( std::vector< float >( warpL.localWidths().begin(), warpL.localWidths().end() ),
               ( std::vector< float >{ 100, 100, 1 } ) );
}

TEST_F( RBFMapTest, CoincidingSourcePointsKeepTheAffinePart )
{
    for( ege_RBFType typeL : allKernelsS )
    {
        ege_RBFMap2D warpL = warp2( typeL );
        // Point 3 now repeats point 1 while their destinations still differ, so no map can satisfy
        // both pairs, and two rows of a kernel matrix would be equal.
        warpL.srcClusterE[ 3 ] = warpL.srcClusterE[ 1 ];
        // The capture has to exist before init for the warning to land in it, and a fresh one per
        // kernel starts the count again.
        WarningCapture warningsL;
        warpL.init();
        const ets_Float2DVec outL = warpL.map( ets_Float2DVec( 1, 2 ) );
        // One warning after both init and map: the map accepts the reduced fit instead of trying
        // again and warning a second time.
        ASSERT_EQ( WarningCapture::texts().size(), 1u ) << ets_string( typeL ).cStr();
        EXPECT_EQ(
            WarningCapture::texts()[ 0 ],
            "void ege_RBFMap2D::init() const: source points 1 and 3 coincide; the warp keeps its affine part alone\n" );
        EXPECT_TRUE( std::isfinite( outL.xE ) && std::isfinite( outL.yE ) );
        // Exact equality is right here, because no kernel term is added that could bring in
        // rounding.
        EXPECT_TRUE( outL == affineOnly( warpL, ets_Float2DVec( 1, 2 ) ) ) << ets_string( typeL ).cStr();
        // Holds for the automatic kinds as well: the closest distance is 0, and the given sigma
        // stays instead of being replaced by it.
        EXPECT_EQ( warpL.sigmaE, 4.0f );
    }
    ege_RBFMap3D warpL = warp3( ege_RBF_GAUSSIAN_AUTO );
    warpL.srcClusterE[ 4 ] = warpL.srcClusterE[ 0 ];
    WarningCapture warningsL;
    warpL.init();
    EXPECT_EQ( WarningCapture::texts().size(), 1u );
    const ets_Float3DVec outL = warpL.map( ets_Float3DVec( 1, 1, 1 ) );
    EXPECT_TRUE( outL == affineOnly( warpL, ets_Float3DVec( 1, 1, 1 ) ) );
}

TEST_F( RBFMapTest, SingularKernelMatricesWarn )
{
    // A Gaussian far wider than the points: every entry rounds to 1.
    ege_RBFMap2D warpL = warp2( ege_RBF_GAUSSIAN, 1e30f );
    // With equal entries the matrix has equal rows and no inverse. The failure is reported once
    // per coordinate, hence two messages for a 2D warp.
    WarningCapture warningsL;
    warpL.init();
    EXPECT_EQ( WarningCapture::texts(),
               ( std::vector< std::string >{ "init: matrix inversion failed for xCoeffs.\n",
                                             "init: matrix inversion failed for yCoeffs.\n" } ) );
    // A failed inversion is a warning, not an error: the warp counts as fitted and has one
    // coefficient per pair, so later maps don't repeat the attempt.
    EXPECT_TRUE( warpL.fitted() );
    EXPECT_EQ( warpL.coefficients( 1 ).size(), 5 );
}

TEST_F( RBFMapTest, SigmaMustBePositiveWhereAKernelDividesByIt )
{
    for( ege_RBFType typeL : { ege_RBF_GAUSSIAN, ege_RBF_TRANS_FUNC, ege_RBF_ONE_SIDE_CUBIC_SPLINE } )
        for( float sigmaL : { 0.0f, -1.0f, NAN } )
        {
            // NAN is in the list because it compares false with everything: a test for sigma <= 0
            // would let it through, while one that demands sigma > 0 refuses it.
            const ege_RBFMap2D warpL = warp2( typeL, sigmaL );
            const std::string textL = errorText( [ & ] { warpL.init(); } );
            // rfind with start position 0 can match only at the beginning, so this is a prefix
            // test; the text after it depends on the sigma value.
            EXPECT_EQ( textL.rfind( "ert_Error void ege_RBFMap2D::init() const:\nsigma ", 0 ), 0u ) << textL;
            EXPECT_NE( textL.find( std::string( "the kernel " ) + ets_string( typeL ).cStr() + " divides by it" ),
                       std::string::npos );
            // The refusal leaves the warp unfitted, so a later map meets the same check instead of
            // using half a fit.
            EXPECT_FALSE( warpL.fitted() );
            const ege_RBFMap3D warp3L = warp3( typeL, sigmaL );
            EXPECT_NE( errorText( [ & ] { warp3L.init(); } ).find( "is not positive" ), std::string::npos );
        }
    // The hairy kernel only adds sigma^2: sigma 0 is the linear kernel with
    // its diagonal.
    const ege_RBFMap2D hairyL = warp2( ege_RBF_HAIRY, 0 );
    const ege_RBFMap2D linearL = warp2( ege_RBF_LINEAR );
    // Adding 0 to the squared distance changes no bit, so the two kernels have to agree exactly
    // and not just closely.
    EXPECT_TRUE( hairyL.map( ets_Float2DVec( 1, 3 ) ) == linearL.map( ets_Float2DVec( 1, 3 ) ) );
}

TEST_F( RBFMapTest, ErrorsOfInit )
{
    ege_RBFMap2D warpL = warp2( ege_RBF_LINEAR );
    // Six destinations now face five sources. The error arrives through map, which shows that
    // fitting on demand runs the same checks as init.
    warpL.dstClusterE.append( ets_Float2DVec( 1, 1 ) );
    EXPECT_EQ(
        errorText( [ & ] { warpL.map( ets_Float2DVec( 0, 0 ) ); } ),
        "ert_Error void ege_RBFMap2D::init() const: source and destination clusters have incompatible size '5' '6'" );
    ege_RBFMap3D warp3L = warp3( ege_RBF_LINEAR );
    warp3L.srcClusterE.append( ets_Float3DVec( 1, 1, 1 ) );
    EXPECT_EQ(
        errorText( [ & ] { warp3L.init(); } ),
        "ert_Error void ege_RBFMap3D::init() const: source and destination clusters have incompatible size '6' '5'" );
    ege_RBFMap2D unknownL = warp2( ege_RBFType( 12 ) );
    EXPECT_EQ( errorText( [ & ] { unknownL.init(); } ),
               "ert_Error estimateRBFTransform: undefined radial basis function type '12'" );
    // The affine part was fitted before the kernel was looked at.
    EXPECT_NEAR( unknownL.affinePart().matE.xxE, 1, 0.2 );
    ege_RBFMap2D altL = warp2( ege_RBF_LINEAR );
    // This selects how the affine part is fitted, independently of the kernel; a kind that the
    // warp can't fit is refused by name.
    altL.altTypeE = ets_TRANS_SCALE_XYZ;
    EXPECT_NE( errorText( [ & ] { altL.init(); } ).find( "altType 'ets_TRANS_SCALE_XYZ' is not handled" ),
               std::string::npos );
}

TEST_F( RBFMapTest, PairsBeyondTheLimitAreRefusedBeforeAnyChange )
{
    // Elimination over the kernel system grows as the cube of the pairs: a
    // face graph of 1400 nodes took more than 8 s. One pair beyond the limit
    // is refused before the warp changes; the affine kernel, which solves
    // nothing, takes any number.
    ege_RBFMap2D warpL;
    // The <= makes 513 pairs, one more than the limit. They lie on a grid 23 points wide, the last
    // at ( 6, 22 ), so no two sources coincide and the refusal can't come from that check.
    for( int32 iL = 0; iL <= ege_RBF_MAX_POINTS; ++iL )
    {
        warpL.srcClusterE.append( ets_Float2DVec( float( iL % 23 ), float( iL / 23 ) ) );
        warpL.dstClusterE.append( ets_Float2DVec( float( iL % 23 ) + 1, float( iL / 23 ) * 1.5f ) );
    }
    ASSERT_EQ( warpL.srcClusterE.size(), 513 );
    EXPECT_EQ( errorText( [ & ] { warpL.map( ets_Float2DVec( 2, 3 ) ); } ),
               "ert_Error void ege_RBFMap2D::init() const:\n513 point pairs are more than the 512 a warp fits" );
    // Together with the identity matrix entry and the zero shift below, this shows that the limit
    // is checked before the affine part is fitted.
    EXPECT_FALSE( warpL.fitted() );
    EXPECT_EQ( warpL.affinePart().matE.xxE, 1.0f );
    EXPECT_EQ( warpL.affinePart().vecE.xE, 0.0f );
    ege_RBFMap3D solidL;
    // The casts select the assignment from a general object, which accepts a 2D cluster for a 3D
    // one and keeps the number of points.
    solidL.srcClusterE = static_cast< const ebs_Object& >( warpL.srcClusterE );
    solidL.dstClusterE = static_cast< const ebs_Object& >( warpL.dstClusterE );
    EXPECT_EQ( errorText( [ & ] { solidL.init(); } ),
               "ert_Error void ege_RBFMap3D::init() const:\n513 point pairs are more than the 512 a warp fits" );
    // The destinations are ( x + 1, 1.5 * y ), an exact affine map, so the affine part alone takes
    // ( 2, 3 ) to ( 3, 4.5 ).
    warpL.typeE = ege_RBF_IDENTITY;
    const ets_Float2DVec movedL = warpL.map( ets_Float2DVec( 2, 3 ) );
    EXPECT_NEAR( movedL.xE, 3.0f, 1e-4f );
    EXPECT_NEAR( movedL.yE, 4.5f, 1e-4f );
}

TEST_F( RBFMapTest, ThreeDWarpsFitOnDemand )
{
    // Read without init: the first map fits, instead of reading coefficients
    // that belong to nothing.
    const ege_RBFMap3D fittedL = warp3( ege_RBF_THIN_PLATE_SPLINE );
    fittedL.init();
    ege_RBFMap3D readL;
    // Coefficients aren't restored by reading: the warp comes back with its points and settings
    // but unfitted.
    readInto( readL, writeToString( fittedL, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_FALSE( readL.fitted() );
    const ets_Float3DVec pL( 1, 2, 3 );
    // The refit starts from the same floats and takes the same steps, so the results are compared
    // exactly.
    EXPECT_TRUE( readL.map( pL ) == fittedL.map( pL ) );
    EXPECT_TRUE( readL.fitted() );
    // Clusters set and a kernel changed without init: the sizes no longer
    // match, so the map fits again.
    ege_RBFMap3D setL;
    setL.srcClusterE = fittedL.srcClusterE;
    setL.dstClusterE = fittedL.dstClusterE;
    setL.typeE = ege_RBF_THIN_PLATE_SPLINE;
    EXPECT_TRUE( setL.map( pL ) == fittedL.map( pL ) );
    // A plain field write notifies nobody. The previous kernel left no local widths, the new one
    // needs five, and fitted finds out by comparing sizes.
    setL.typeE = ege_RBF_HAIRY_AUTO_LOCAL;
    EXPECT_FALSE( setL.fitted() );
    EXPECT_TRUE( std::isfinite( setL.map( pL ).xE ) );
    EXPECT_EQ( setL.localWidths().size(), 5 );
}

TEST_F( RBFMapTest, AssignmentEqualityAndClear )
{
    const ege_RBFMap2D sourceL = warp2( ege_RBF_HAIRY );
    sourceL.init();
    ege_RBFMap2D copyL;
    // The cast picks the assignment from a general object, which checks the class at run time. In
    // 2D it copies points and settings but leaves the fit to the next map.
    copyL = static_cast< const ebs_Object& >( sourceL );
    EXPECT_FALSE( copyL.fitted() );
    EXPECT_TRUE( copyL == sourceL );
    EXPECT_TRUE( copyL.map( ets_Float2DVec( 1, 1 ) ) == sourceL.map( ets_Float2DVec( 1, 1 ) ) );
    // Through the map interface, with its class check.
    ets_VectorMap2D& asMapL = copyL;
    asMapL = static_cast< const ets_VectorMap2D& >( warp2( ege_RBF_LINEAR ) );
    EXPECT_EQ( copyL.typeE, ege_RBF_LINEAR );
    // A matrix is a 2D map too, so this compiles; the class check at run time is what rejects it.
    EXPECT_EQ( errorText( [ & ] { asMapL = ets_Float2DMat(); } ),
               "ert_Error ebs_Object& ege_RBFMap2D::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_Float2DMat&' into 'ege_RBFMap2D&'" );

    ege_RBFMap3D warp3L;
    warp3L = static_cast< const ebs_Object& >( warp3( ege_RBF_LINEAR ) );
    // Unlike the 2D warp, the 3D one is fitted right after assignment, even though the source
    // never had init called.
    EXPECT_TRUE( warp3L.fitted() );
    EXPECT_EQ( warp3L.coefficients( 2 ).size(), 5 );
    EXPECT_EQ( errorText( [ & ] { warp3L = static_cast< const ebs_Object& >( sourceL ); } ),
               "ert_Error ebs_Object& ege_RBFMap3D::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ege_RBFMap2D&' into 'ege_RBFMap3D&'" );

    // Equality: kinds, exact sigma, clusters.
    ege_RBFMap2D otherL = warp2( ege_RBF_HAIRY );
    EXPECT_TRUE( otherL == sourceL );
    // The next float above 4, the smallest possible change, so equality must not use a tolerance.
    otherL.sigmaE = std::nextafter( 4.0f, 5.0f );
    EXPECT_FALSE( otherL == sourceL );
    // Starts again from an equal warp, so that each inequality comes from a single difference.
    otherL = warp2( ege_RBF_HAIRY );
    otherL.altTypeE = ets_RIGID;
    EXPECT_FALSE( otherL == sourceL );
    otherL = warp2( ege_RBF_HAIRY );
    otherL.dstClusterE[ 0 ] = ets_Float2DVec( 9, 9 );
    EXPECT_FALSE( otherL == sourceL );

    // clear: the affine part goes on mapping alone.
    ege_RBFMap2D clearedL = warp2( ege_RBF_LINEAR );
    clearedL.init();
    // Taken before clear, because the affine part must be compared with what it was while the
    // points were still there.
    const ets_Float2DVec affineL = affineOnly( clearedL, ets_Float2DVec( 7, 7 ) );
    clearedL.clear();
    EXPECT_EQ( clearedL.srcClusterE.size(), 0 );
    EXPECT_EQ( clearedL.coefficients( 0 ).size(), 0 );
    // The map after clear must not fit the empty clusters, or the affine part kept from the
    // earlier fit would be lost.
    EXPECT_TRUE( clearedL.map( ets_Float2DVec( 7, 7 ) ) == affineL );
}

TEST_F( RBFMapTest, StoredForms )
{
    ege_RBFMap2D warpL;
    warpL.srcClusterE = cluster2( { { 1, 2 } } );
    warpL.dstClusterE = cluster2( { { 3, 4 } } );
    warpL.typeE = ege_RBF_GAUSSIAN;
    warpL.altTypeE = ets_RIGID;
    warpL.sigmaE = 0.5f;
    const std::string textL = writeToString( warpL, esm_IO_ASCII );
    EXPECT_EQ( textL,
               "ege_RBFMap2D ege_RBFMap2D version = 1.01\nsrc cluster = ege_Cluster2D 1.00\nsize = 1\n( 1, 2 )\n\n"
               "dst cluster = ege_Cluster2D 1.00\nsize = 1\n( 3, 4 )\n\ntype = ege_RBF_GAUSSIAN\nalt type = "
               "ets_RIGID\nsigma = 0.5\n" );
    const std::string binaryL = writeToString( warpL, esm_IO_BINARY );
    // Binary holds the class id, then version 1.01 as the integer 101, both clusters, the kernel
    // and affine kinds as numbers (4 for each here) and sigma. The text form spells the kinds by
    // name, so renumbering them would break binary data alone.
    EXPECT_EQ( binaryL, header( 12302 ) + le< int32 >( 101 ) + writeToString( warpL.srcClusterE, esm_IO_BINARY ) +
                            writeToString( warpL.dstClusterE, esm_IO_BINARY ) + le< int32 >( 4 ) + le< int32 >( 4 ) +
                            le( 0.5f ) );
    for( const auto& [ bytesL, modeL ] : { std::pair( textL, esm_IO_ASCII ), std::pair( binaryL, esm_IO_BINARY ) } )
    {
        // Starts out fitted to five other pairs, so the read has to replace the points and also
        // drop the old fit.
        ege_RBFMap2D backL = warp2( ege_RBF_LINEAR );
        backL.init();
        readInto( backL, bytesL, modeL );
        EXPECT_TRUE( backL == warpL );
        EXPECT_FALSE( backL.fitted() );
    }
    ege_RBFMap3D warp3L = warp3( ege_RBF_HAIRY_AUTO_LOCAL );
    // A prefix test again: the 3D cluster writes a longer header than the 2D one, and the rest of
    // the text is covered by reading it back.
    EXPECT_EQ( writeToString( warp3L, esm_IO_ASCII )
                   .rfind( "ege_RBFMap3D ege_RBFMap3D version = 1.01\nsrc cluster = "
                           "ege_Cluster3D ege_Object3D version = 1.00\n",
                           0 ),
               0u );
    ege_RBFMap3D back3L;
    readInto( back3L, writeToString( warp3L, esm_IO_ASCII ), esm_IO_ASCII );
    EXPECT_TRUE( back3L == warp3L );

    ege_RBFMap2D backL;
    EXPECT_EQ(
        errorText(
            [ & ]
            {
                // Spaces stand where the writer puts line breaks; reading still gets as far as the
                // kernel name, which is the first thing wrong.
                readInto(
                    backL,
                    "ege_RBFMap2D ege_RBFMap2D version = 1.01 src cluster = ege_Cluster2D 1.00 size = 0 dst cluster "
                    "= ege_Cluster2D 1.00 size = 0 type = ege_RBF_CUBIC alt type = ets_RIGID sigma = 1",
                    esm_IO_ASCII );
            } ),
        "ert_Error ege_RBFType( ebs_String stringA ): invalid string 'ege_RBF_CUBIC'" );
    // Data of a newer version is refused from its header, before any cluster is looked for.
    EXPECT_NE(
        errorText( [ & ]
                   { readInto( backL, std::string( "ege_RBFMap2D ege_RBFMap2D version = 1.02 " ), esm_IO_ASCII ); } )
            .find( "version number '102' of stream data is newer than version number '101'" ),
        std::string::npos );
    // Numbers outside the kinds are refused in binary.
    const std::string clustersL =
        writeToString( warpL.srcClusterE, esm_IO_BINARY ) + writeToString( warpL.dstClusterE, esm_IO_BINARY );
    // The first two pairs have a bad kernel number, the last two a bad affine kind; both sorts end
    // in the message that begins with the kernel. The lambda copies typeL and altL by name because
    // structured bindings can't be captured directly before C++20.
    for( const auto& [ typeL, altL ] :
         { std::pair( 12, 4 ), std::pair( 0, 4 ), std::pair( 2, 10 ), std::pair( 2, 0 ) } )
        EXPECT_NE( errorText(
                       [ &, typeL = typeL, altL = altL ]
                       {
                           readInto( backL,
                                     header( 12302 ) + le< int32 >( 101 ) + clustersL + le< int32 >( typeL ) +
                                         le< int32 >( altL ) + le( 1.0f ),
                                     esm_IO_BINARY );
                       } )
                       .find( "esm_InStream& ege_RBFMap2D::read( esm_InStream& inA ):\nkernel " ),
                   std::string::npos )
            << typeL << " " << altL;
}
