#include "Tensor/SymEigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures/LinalgFixtures.h"
#include "support/ErrorText.h"
#include "TensorTest.h"

namespace
{

using SymEigenTest = TensorTest;

ets_FloatMat mat( int32 rowsA, int32 colsA, const float* valuesA )
{
    ets_FloatMat mL( colsA, rowsA );
    for( int32 iL = 0; iL < rowsA; ++iL )
        for( int32 jL = 0; jL < colsA; ++jL ) mL[ iL ][ jL ] = valuesA[ iL * colsA + jL ];
    return mL;
}

double dotD( const float* aA, const double* bA, int32 nA )
{
    double sL = 0;
    for( int32 iL = 0; iL < nA; ++iL ) sL += double( aA[ iL ] ) * bA[ iL ];
    return sL;
}

double dotFF( const float* aA, const float* bA, int32 nA )
{
    double sL = 0;
    for( int32 iL = 0; iL < nA; ++iL ) sL += double( aA[ iL ] ) * double( bA[ iL ] );
    return sL;
}

// The largest |A v - lambda v| over the rows of V, in double.
double worstResidual( const ets_FloatMat& aA, const ebs_FloatArr& wA, const ets_FloatMat& vA )
{
    double worstL = 0;
    for( int32 kL = 0; kL < vA.height(); ++kL )
    {
        double sumL = 0;
        for( int32 iL = 0; iL < aA.height(); ++iL )
        {
            const double rL = dotFF( aA[ iL ].data(), vA[ kL ].data(), aA.width() ) - double( wA[ kL ] ) * vA[ kL ][ iL ];
            sumL += rL * rL;
        }
        worstL = std::max( worstL, std::sqrt( sumL ) );
    }
    return worstL;
}

// The largest |v_i . v_j - delta_ij| over the rows of V.
double worstOrthonormality( const ets_FloatMat& vA )
{
    double worstL = 0;
    for( int32 iL = 0; iL < vA.height(); ++iL )
        for( int32 jL = 0; jL < vA.height(); ++jL )
            worstL = std::max( worstL, std::fabs( dotFF( vA[ iL ].data(), vA[ jL ].data(), vA.width() ) - ( iL == jL ) ) );
    return worstL;
}

bool finite( const ets_FloatMat& vA )
{
    for( const ets_FloatVec& rowL : vA )
        for( float xL : rowL )
            if( !std::isfinite( xL ) ) return false;
    return true;
}

} // namespace

TEST_F( SymEigenTest, AgainstNumpy )
{
    // Float Householder reduction and double QR: every eigenvalue within a
    // few n u ||A|| of LAPACK's (reported as 0 where it is negative). An
    // eigenvector of an eigenvalue at a distance g from the others is within
    // an angle of about n u ||A|| / g of LAPACK's; every set of vectors is
    // orthonormal and leaves residuals of a few n u ||A||.
    for( const linalg::EigenCase& cL : linalg::eigenCases )
    {
        const int32 nL = cL.n;
        const ets_FloatMat aL = mat( nL, nL, cL.a );
        double normL = 0;
        for( int32 iL = 0; iL < nL; ++iL ) normL = std::max( normL, std::fabs( cL.values[ iL ] ) );
        const double scaleL = std::max( normL, 1e-30 );
        const double boundL = 16 * nL * unitRoundoff * scaleL;
        ets_FloatMat workL = aL;
        ebs_FloatArr wL;
        ets_FloatMat vL;
        est_symEigen( workL, wL, vL, 0, -1, 0 );
        ASSERT_EQ( wL.size(), nL );
        ASSERT_EQ( vL.height(), nL );
        ASSERT_EQ( vL.width(), nL );
        ASSERT_TRUE( finite( vL ) ) << nL;
        for( int32 kL = 0; kL < nL; ++kL )
        {
            EXPECT_NEAR( wL[ kL ], std::max( cL.values[ kL ], 0.0 ), boundL ) << "n = " << nL << ", value " << kL;
            if( kL > 0 )
            {
                EXPECT_GE( wL[ kL - 1 ], wL[ kL ] );
            }
        }
        EXPECT_LT( worstOrthonormality( vL ), 8 * nL * unitRoundoff ) << nL;
        for( int32 kL = 0; kL < nL; ++kL )
        {
            if( cL.values[ kL ] <= 0 ) continue; // reported as 0: any vector of that space
            double gapL = 1e300;
            for( int32 jL = 0; jL < nL; ++jL )
                if( jL != kL ) gapL = std::min( gapL, std::fabs( cL.values[ jL ] - cL.values[ kL ] ) );
            if( gapL < 1e-3 * scaleL ) continue; // a repeated eigenvalue: see below
            const double cosineL = std::fabs( dotD( vL[ kL ].data(), cL.vectors + kL * nL, nL ) );
            EXPECT_GT( cosineL, 1 - 0.5 * std::pow( boundL / gapL, 2 ) - 4 * nL * unitRoundoff ) << "n = " << nL << ", vector " << kL;
            // The residual of the positive eigenvalues' vectors.
            double sumL = 0;
            for( int32 iL = 0; iL < nL; ++iL )
            {
                const double rL = dotFF( aL[ iL ].data(), vL[ kL ].data(), nL ) - double( wL[ kL ] ) * vL[ kL ][ iL ];
                sumL += rL * rL;
            }
            EXPECT_LT( std::sqrt( sumL ), boundL ) << "n = " << nL << ", vector " << kL;
        }
        // The vectors of eigenvalues reported as 0 span the space of those
        // that are not positive.
        for( int32 kL = 0; kL < nL; ++kL )
        {
            if( cL.values[ kL ] > 0 ) continue;
            double insideL = 0;
            for( int32 jL = 0; jL < nL; ++jL )
                if( cL.values[ jL ] <= 0 ) insideL += std::pow( dotD( vL[ kL ].data(), cL.vectors + jL * nL, nL ), 2 );
            EXPECT_NEAR( insideL, 1, 1e-5 ) << "n = " << nL << ", vector " << kL;
        }
    }
}

TEST_F( SymEigenTest, DiagonalZeroAndRepeatedEigenvalues )
{
    // A diagonal matrix: sorted values, the unit axes.
    const float diagonalL[] = { 3, 0, 0, 0, 1, 0, 0, 0, 2 };
    ets_FloatMat aL = mat( 3, 3, diagonalL );
    ebs_FloatArr wL;
    ets_FloatMat vL;
    est_symEigen( aL, wL, vL, 0, -1, 0 );
    EXPECT_EQ( std::vector< float >( wL.begin(), wL.end() ), ( std::vector< float >{ 3, 2, 1 } ) );
    const int32 axesL[] = { 0, 2, 1 };
    for( int32 kL = 0; kL < 3; ++kL )
        for( int32 iL = 0; iL < 3; ++iL ) EXPECT_NEAR( std::fabs( vL[ kL ][ iL ] ), iL == axesL[ kL ] ? 1 : 0, 1e-6 );

    // The zero matrix: zeros and an orthonormal basis, not a NaN in it.
    for( int32 nL : { 2, 3, 5 } )
    {
        ets_FloatMat zeroL( nL, nL );
        est_symEigen( zeroL, wL, vL, 0, -1, 0 );
        ASSERT_EQ( vL.height(), nL );
        EXPECT_TRUE( finite( vL ) );
        EXPECT_LT( worstOrthonormality( vL ), 1e-6 );
        for( float xL : wL ) EXPECT_EQ( xL, 0 );
    }

    // A negative eigenvalue is reported as 0.
    const float negativeL[] = { 2, 0, 0, -5 };
    ets_FloatMat indefiniteL = mat( 2, 2, negativeL );
    est_symEigen( indefiniteL, wL, vL, 0, -1, 0 );
    EXPECT_EQ( std::vector< float >( wL.begin(), wL.end() ), ( std::vector< float >{ 2, 0 } ) );
    EXPECT_NEAR( std::fabs( vL[ 1 ][ 1 ] ), 1, 1e-6 );

    // Two equal eigenvalues: two orthonormal vectors of their space.
    for( const linalg::EigenCase& cL : linalg::eigenCases )
    {
        if( cL.n != 3 || cL.values[ 0 ] < 1 || std::fabs( cL.values[ 0 ] - cL.values[ 1 ] ) > 1e-6 ) continue;
        const ets_FloatMat sourceL = mat( 3, 3, cL.a );
        ets_FloatMat workL = sourceL;
        est_symEigen( workL, wL, vL, 0, -1, 0 );
        EXPECT_NEAR( wL[ 0 ], 2, 1e-5 );
        EXPECT_NEAR( wL[ 1 ], 2, 1e-5 );
        EXPECT_LT( worstResidual( sourceL, wL, vL ), 1e-5 );
        EXPECT_LT( worstOrthonormality( vL ), 1e-6 );
    }
}

TEST_F( SymEigenTest, DegenerateSpectraGiveOrthonormalVectors )
{
    // Repeated and clustered eigenvalues make inverse iteration fail, so
    // the subspace iteration and the random completion take over, also for
    // directions that T maps to (almost) nothing. Whatever the path, the
    // vectors are finite and orthonormal, and without forced zeros each one
    // leaves a small residual.
    uint32 stateL = 1;
    const auto normalL = [ &stateL ]() {
        double sumL = 0; // the sum of twelve uniforms, centred
        for( int32 iL = 0; iL < 12; ++iL )
        {
            stateL = stateL * 1664525u + 1013904223u;
            sumL += double( stateL ) / 4294967296.0;
        }
        return sumL - 6;
    };
    const double spectraL[][ 5 ] = {
        { 1, 1, 1, 1, 1 }, { 1, 1, 0, 0, 0 }, { 2, 2, 2, 2, 1e-3 }, { 1 + 1e-7, 1, 1 + 1e-7, 1, 1 + 1e-7 }, { 3, 0, 0, 0, 0 },
    };
    for( int32 trialL = 0; trialL < 300; ++trialL )
    {
        const int32 nL = 3 + trialL % 3;
        const double* spectrumL = spectraL[ ( trialL / 3 ) % 5 ];
        const int32 zerosL = ( trialL / 15 ) % 2;
        // A random orthogonal matrix by Gram-Schmidt in double.
        double qL[ 5 ][ 5 ];
        for( int32 iL = 0; iL < nL; ++iL )
        {
            for( int32 jL = 0; jL < nL; ++jL ) qL[ iL ][ jL ] = normalL();
            for( int32 kL = 0; kL < iL; ++kL )
            {
                double dL = 0;
                for( int32 jL = 0; jL < nL; ++jL ) dL += qL[ iL ][ jL ] * qL[ kL ][ jL ];
                for( int32 jL = 0; jL < nL; ++jL ) qL[ iL ][ jL ] -= dL * qL[ kL ][ jL ];
            }
            double lengthL = 0;
            for( int32 jL = 0; jL < nL; ++jL ) lengthL += qL[ iL ][ jL ] * qL[ iL ][ jL ];
            for( int32 jL = 0; jL < nL; ++jL ) qL[ iL ][ jL ] /= std::sqrt( lengthL );
        }
        ets_FloatMat aL( nL, nL );
        for( int32 iL = 0; iL < nL; ++iL )
            for( int32 jL = 0; jL <= iL; ++jL )
            {
                double sL = 0;
                for( int32 kL = 0; kL < nL; ++kL ) sL += qL[ kL ][ iL ] * spectrumL[ kL ] * qL[ kL ][ jL ];
                aL[ iL ][ jL ] = aL[ jL ][ iL ] = float( sL );
            }
        ets_FloatMat workL = aL;
        ebs_FloatArr wL;
        ets_FloatMat vL;
        est_symEigen( workL, wL, vL, 0, -1, zerosL );
        ASSERT_TRUE( finite( vL ) ) << "trial " << trialL;
        EXPECT_LT( worstOrthonormality( vL ), 1e-5 ) << "trial " << trialL;
        if( zerosL == 0 )
        {
            EXPECT_LT( worstResidual( aL, wL, vL ), 1e-5 ) << "trial " << trialL;
        }
    }
}

TEST_F( SymEigenTest, ForcedZerosSubRangesAndSmallProblems )
{
    const linalg::EigenCase* psdL = nullptr;
    for( const linalg::EigenCase& cL : linalg::eigenCases )
        if( cL.n == 3 && cL.values[ 2 ] > 0.1 && cL.values[ 1 ] - cL.values[ 2 ] > 0.1 && cL.values[ 0 ] - cL.values[ 1 ] > 0.1 )
        {
            psdL = &cL;
            break;
        }
    ASSERT_NE( psdL, nullptr );
    const ets_FloatMat aL = mat( 3, 3, psdL->a );
    ebs_FloatArr wL;
    ets_FloatMat vL;

    // The last eigenvalue forced to 0 is not refined; its vector is the one
    // unit vector orthogonal to the other two, and it keeps the value 0.
    ets_FloatMat workL = aL;
    est_symEigen( workL, wL, vL, 0, -1, 1 );
    ASSERT_EQ( wL.size(), 3 );
    EXPECT_EQ( wL[ 2 ], 0 );
    EXPECT_NEAR( std::fabs( dotD( vL[ 2 ].data(), psdL->vectors + 6, 3 ) ), 1, 1e-5 );
    EXPECT_LT( worstOrthonormality( vL ), 1e-6 );

    // A sub-range: the middle eigenvalue alone, with its vector.
    workL = aL;
    est_symEigen( workL, wL, vL, 1, 1, 0 );
    ASSERT_EQ( wL.size(), 1 );
    ASSERT_EQ( vL.height(), 1 );
    EXPECT_NEAR( wL[ 0 ], psdL->values[ 1 ], 1e-5 );
    EXPECT_NEAR( std::fabs( dotD( vL[ 0 ].data(), psdL->vectors + 3, 3 ) ), 1, 1e-5 );
    // Past the end and nothing asked for.
    workL = aL;
    est_symEigen( workL, wL, vL, 5, -1, 0 );
    EXPECT_EQ( wL.size(), 0 );
    EXPECT_EQ( vL.height(), 0 );

    // Repeated calls give the same bits.
    ebs_FloatArr w2L;
    ets_FloatMat v2L;
    workL = aL;
    est_symEigen( workL, wL, vL, 0, -1, 0 );
    workL = aL;
    est_symEigen( workL, w2L, v2L, 0, -1, 0 );
    EXPECT_EQ( std::vector< float >( wL.begin(), wL.end() ), std::vector< float >( w2L.begin(), w2L.end() ) );
    for( int32 kL = 0; kL < 3; ++kL )
        EXPECT_EQ( std::vector< float >( vL[ kL ].begin(), vL[ kL ].end() ),
                   std::vector< float >( v2L[ kL ].begin(), v2L[ kL ].end() ) );

    // One row: its value (0 when negative) and the vector (1).
    for( float xL : { 2.5f, -1.0f } )
    {
        ets_FloatMat oneL = mat( 1, 1, &xL );
        est_symEigen( oneL, wL, vL, 0, -1, 0 );
        ASSERT_EQ( wL.size(), 1 );
        EXPECT_EQ( wL[ 0 ], std::max( xL, 0.0f ) );
        EXPECT_EQ( vL[ 0 ][ 0 ], 1 );
    }
    ets_FloatMat emptyL;
    est_symEigen( emptyL, wL, vL, 0, -1, 0 );
    EXPECT_EQ( wL.size(), 0 );
    ets_FloatMat wideL( 3, 2 );
    EXPECT_NE( errorText( [ & ] { est_symEigen( wideL, wL, vL, 0, -1, 0 ); } ).find( "the matrix is 2 x 3, not square" ),
               std::string::npos );
}

TEST_F( SymEigenTest, SingularValueDecomposition )
{
    // Against numpy's singular values; A = U diag( w ) V^T, V orthogonal,
    // the columns of U of unit length where the value is not zero and zero
    // where it is.
    for( const linalg::SvdCase& cL : linalg::svdCases )
    {
        const ets_FloatMat aL = mat( cL.m, cL.n, cL.a );
        ets_FloatMat uL;
        ebs_FloatArr wL;
        ets_FloatMat vL;
        est_svd( aL, uL, wL, vL );
        ASSERT_EQ( wL.size(), cL.n );
        ASSERT_EQ( uL.height(), cL.m );
        ASSERT_EQ( uL.width(), cL.n );
        ASSERT_EQ( vL.height(), cL.n );
        ASSERT_TRUE( finite( uL ) && finite( vL ) );
        const double scaleL = cL.values[ 0 ];
        // The values come from the eigenvalues of A^T A: sqrt( scale^2 n u ).
        for( int32 kL = 0; kL < cL.n; ++kL )
            EXPECT_NEAR( wL[ kL ], cL.values[ kL ], 16 * std::sqrt( cL.n * unitRoundoff ) * scaleL )
                << cL.m << " x " << cL.n << ", value " << kL;
        const ets_FloatMat vtL = vL.transpose();
        EXPECT_LT( worstOrthonormality( vtL ), 1e-5 );
        for( int32 rL = 0; rL < cL.m; ++rL )
            for( int32 jL = 0; jL < cL.n; ++jL )
            {
                double sumL = 0;
                for( int32 kL = 0; kL < cL.n; ++kL ) sumL += double( uL[ rL ][ kL ] ) * wL[ kL ] * vL[ jL ][ kL ];
                EXPECT_NEAR( sumL, aL[ rL ][ jL ], 1e-4 * scaleL ) << cL.m << " x " << cL.n;
            }
        for( int32 kL = 0; kL < cL.n; ++kL )
        {
            double lengthL = 0;
            for( int32 rL = 0; rL < cL.m; ++rL ) lengthL += double( uL[ rL ][ kL ] ) * uL[ rL ][ kL ];
            // The error of a small value's eigenvalue is about n u scale^2,
            // relative to its square w^2.
            const double relativeL = 32 * cL.n * unitRoundoff * std::pow( scaleL / wL[ kL ], 2 );
            if( wL[ kL ] > 1e-10f )
                EXPECT_NEAR( lengthL, 1, relativeL ) << cL.m << " x " << cL.n << ", column " << kL;
            else
                EXPECT_EQ( lengthL, 0 );
        }
    }

    // A rotation: singular values 1, 1, 1 and U V^T the rotation.
    const double cL = std::cos( 0.7 ), sL = std::sin( 0.7 );
    const float rotationL[] = { float( cL ), float( -sL ), 0, float( sL ), float( cL ), 0, 0, 0, 1 };
    const ets_FloatMat rL = mat( 3, 3, rotationL );
    ets_FloatMat uL, vL;
    ebs_FloatArr wL;
    est_svd( rL, uL, wL, vL );
    for( float xL : wL ) EXPECT_NEAR( xL, 1, 1e-6 );
    const ets_FloatMat productL = uL * vL.transpose();
    for( int32 iL = 0; iL < 3; ++iL )
        for( int32 jL = 0; jL < 3; ++jL ) EXPECT_NEAR( productL[ iL ][ jL ], rL[ iL ][ jL ], 1e-5 );

    // The zero matrix: zero values, orthogonal V and U completed as V, so
    // that U V^T is the identity.
    ets_FloatMat zeroL( 3, 3 );
    est_svd( zeroL, uL, wL, vL );
    for( float xL : wL ) EXPECT_EQ( xL, 0 );
    EXPECT_LT( worstOrthonormality( vL ), 1e-6 );
    const ets_FloatMat identityL = uL * vL.transpose();
    for( int32 iL = 0; iL < 3; ++iL )
        for( int32 jL = 0; jL < 3; ++jL ) EXPECT_NEAR( identityL[ iL ][ jL ], iL == jL, 1e-6 );
}

// The determinant of a square matrix in double (elimination with partial
// pivoting).
double determinant( const ets_FloatMat& aA )
{
    const int32 nL = aA.height();
    std::vector< double > mL;
    for( const ets_FloatVec& rowL : aA ) mL.insert( mL.end(), rowL.begin(), rowL.end() );
    double detL = 1;
    for( int32 cL = 0; cL < nL; ++cL )
    {
        int32 pL = cL;
        for( int32 rL = cL + 1; rL < nL; ++rL )
            if( std::fabs( mL[ rL * nL + cL ] ) > std::fabs( mL[ pL * nL + cL ] ) ) pL = rL;
        if( pL != cL )
        {
            for( int32 kL = 0; kL < nL; ++kL ) std::swap( mL[ pL * nL + kL ], mL[ cL * nL + kL ] );
            detL = -detL;
        }
        detL *= mL[ cL * nL + cL ];
        if( detL == 0 ) return 0;
        for( int32 rL = cL + 1; rL < nL; ++rL )
            for( int32 kL = nL - 1; kL >= cL; --kL )
                mL[ rL * nL + kL ] -= mL[ rL * nL + cL ] / mL[ cL * nL + cL ] * mL[ cL * nL + kL ];
    }
    return detL;
}

TEST_F( SymEigenTest, SingularValueDecompositionOfEveryRank )
{
    // Against numpy's singular values of matrices below full rank: U and V
    // orthonormal whatever the rank (the first min( m, n ) columns of U),
    // the values beyond the rank exactly 0, A = U diag( w ) V^T, U V^T a
    // rotation for square input, and a second call giving the same bits.
    for( const linalg::DegenerateSvdCase& cL : linalg::degenerateSvdCases )
    {
        const std::string whatL = std::to_string( cL.m ) + " x " + std::to_string( cL.n ) + " of rank " +
                                  std::to_string( cL.rank );
        const ets_FloatMat aL = mat( cL.m, cL.n, cL.a );
        ets_FloatMat uL, vL;
        ebs_FloatArr wL;
        est_svd( aL, uL, wL, vL );
        ASSERT_EQ( wL.size(), cL.n ) << whatL;
        ASSERT_EQ( uL.height(), cL.m ) << whatL;
        ASSERT_EQ( uL.width(), cL.n ) << whatL;
        const double scaleL = std::max( cL.values[ 0 ], 1.0 );
        for( int32 kL = 0; kL < cL.n; ++kL )
        {
            EXPECT_NEAR( wL[ kL ], cL.values[ kL ], 16 * std::sqrt( cL.n * unitRoundoff ) * scaleL ) << whatL << ", value " << kL;
            if( kL >= cL.rank )
            {
                EXPECT_EQ( wL[ kL ], 0 ) << whatL << ", value " << kL;
            }
        }
        EXPECT_LT( worstOrthonormality( vL.transpose() ), 1e-5 ) << whatL;
        // The columns of the nonzero values are as exact as the smallest of
        // them allows (see above); the completed ones add nothing.
        const double smallestL = cL.rank > 0 ? cL.values[ cL.rank - 1 ] : scaleL;
        const double columnTolL = std::max( 1e-5, 32 * cL.n * unitRoundoff * std::pow( scaleL / smallestL, 2 ) );
        const int32 fullL = std::min( cL.m, cL.n );
        ets_FloatMat columnsL = uL.transpose();
        columnsL.size( fullL, true );
        EXPECT_LT( worstOrthonormality( columnsL ), columnTolL ) << whatL;
        for( int32 rL = 0; rL < cL.m; ++rL )
            for( int32 jL = 0; jL < cL.n; ++jL )
            {
                double sumL = 0;
                for( int32 kL = 0; kL < cL.n; ++kL ) sumL += double( uL[ rL ][ kL ] ) * wL[ kL ] * vL[ jL ][ kL ];
                EXPECT_NEAR( sumL, aL[ rL ][ jL ], 1e-5 * scaleL ) << whatL;
            }
        if( cL.m == cL.n )
        {
            EXPECT_NEAR( determinant( uL * vL.transpose() ), 1, columnTolL ) << whatL;
        }

        ets_FloatMat u2L, v2L;
        ebs_FloatArr w2L;
        est_svd( aL, u2L, w2L, v2L );
        EXPECT_EQ( std::vector< float >( wL.begin(), wL.end() ), std::vector< float >( w2L.begin(), w2L.end() ) );
        for( int32 rL = 0; rL < cL.m; ++rL )
            EXPECT_EQ( std::vector< float >( uL[ rL ].begin(), uL[ rL ].end() ),
                       std::vector< float >( u2L[ rL ].begin(), u2L[ rL ].end() ) )
                << whatL;
    }
}
