#include "Tensor/SymEigen.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "Basic/Dot.h"
#include "Basic/Functions.h"
#include "Basic/HeapSort.h"

namespace
{

constexpr const char* symEigenSignature = "void est_symEigen( ets_FloatMat& aA, ebs_FloatArr& wA, ets_FloatMat& vA, "
                                          "int32 firstA, int32 countA, int32 zeroCountA )";

constexpr float tinyPivotF = 1e-20f;
constexpr double tinyPivot = double( tinyPivotF );
constexpr int32 maxStarts = 100;
constexpr int32 maxRounds = 100;

// A pivot or Rayleigh quotient kept away from zero: (0, tiny) becomes tiny,
// (-tiny, 0] becomes -tiny.
template< class T >
T awayFromZero( T valueA, T tinyA )
{
    if( valueA > 0 && valueA < tinyA ) return tinyA;
    if( valueA > -tinyA && valueA <= 0 ) return -tinyA;
    return valueA;
}

// Adds one element at the end (the lists here hold at most n entries).
template< class T >
void push( ert_TmplArr< T >& arrA, T valueA )
{
    arrA.reserveOneMore( symEigenSignature );
    arrA.size( arrA.size() + 1, true );
    arrA[ arrA.size() - 1 ] = valueA;
}

double dotDouble( const float* aA, const float* bA, int32 nA )
{
    double sumL = 0;
    for( int32 iL = 0; iL < nA; ++iL ) sumL += double( aA[ iL ] ) * double( bA[ iL ] );
    return sumL;
}

// ---------------------------------------------------------------- Householder

// aA becomes tridiagonal in place; qA accumulates the orthogonal transform,
// so that aA = Q^T A Q.
void tridiagonalise( ets_FloatMat& aA, ets_FloatMat& qA )
{
    const int32 nL = aA.height();
    qA.setIdentity( nL );
    ert_TmplArr< float > uL, pL, qvL;
    uL.size( nL );
    pL.size( nL );
    qvL.size( nL );
    for( int32 lL = nL - 1; lL >= 1; --lL )
    {
        for( int32 jL = 0; jL < lL; ++jL ) uL[ jL ] = aA[ lL ][ jL ];
        uL[ lL ] = 0;
        const float sigmaL = ebs_dotFloat( uL.data(), uL.data(), lL );
        float alphaL = float( std::sqrt( double( sigmaL ) ) );
        if( !( uL[ lL - 1 ] > 0 ) ) alphaL = -alphaL;
        const float hL = ( sigmaL + alphaL * alphaL + 2 * uL[ lL - 1 ] * alphaL ) / 2;
        uL[ lL - 1 ] += alphaL;
        const float fL = hL != 0 ? float( 1.0 / double( hL ) ) : 0.0f;
        for( int32 jL = 0; jL <= lL; ++jL ) pL[ jL ] = fL * ebs_dotFloat( aA[ jL ].data(), uL.data(), lL );
        const float kL = ebs_dotFloat( pL.data(), uL.data(), lL + 1 );
        const float halfL = float( double( kL ) * double( fL ) * 0.5 );
        for( int32 jL = 0; jL < lL; ++jL ) qvL[ jL ] = pL[ jL ] - halfL * uL[ jL ];
        for( int32 jL = 0; jL < lL; ++jL )
            for( int32 cL = 0; cL < lL; ++cL ) aA[ jL ][ cL ] -= qvL[ jL ] * uL[ cL ] + uL[ jL ] * qvL[ cL ];
        aA[ lL ][ lL - 1 ] -= uL[ lL - 1 ] * pL[ lL ];
        aA[ lL - 1 ][ lL ] -= uL[ lL - 1 ] * pL[ lL ];
        for( int32 jL = lL - 2; jL >= 0; --jL ) aA[ lL ][ jL ] = aA[ jL ][ lL ] = 0;
        for( int32 rL = 0; rL < nL; ++rL )
        {
            float* rowL = qA[ rL ].data();
            const float tL = ebs_dotFloat( rowL, uL.data(), lL );
            for( int32 cL = 0; cL < lL; ++cL ) rowL[ cL ] -= tL * fL * uL[ cL ];
        }
    }
}

// ---------------------------------------------------------------- QR steps

// The eigenvalues of the tridiagonal matrix (diagonal dA, off-diagonal eA)
// by explicit shifted QR steps in double, in row order.
void tridiagonalEigenvalues( const float* dA, const float* eA, int32 nA, float* valuesA )
{
    // 0, d0, e0, d1, ..., e(n-2), d(n-1), 0: d_i at 2i + 1, e_(i-1) at 2i.
    ert_TmplArr< double > formL;
    formL.size( 2 * nA + 1 );
    formL[ 0 ] = formL[ 2 * nA ] = 0;
    for( int32 iL = 0; iL < nA; ++iL ) formL[ 2 * iL + 1 ] = dA[ iL ];
    for( int32 iL = 0; iL + 1 < nA; ++iL ) formL[ 2 * iL + 2 ] = eA[ iL ];
    double* const wL = formL.data();
    auto dL = [ wL ]( int32 iA ) -> double& { return wL[ 2 * iA + 1 ]; };
    auto eL = [ wL ]( int32 iA ) -> double& { return wL[ 2 * iA + 2 ]; };

    // Per column i of the factorised block: R's bands r(i,i), r(i-1,i),
    // r(i-2,i) and rows i-1, i, i+1 of the orthonormal column q_i.
    ert_TmplArr< double > rDiagL, rAboveL, rAbove2L, qaL, qbL, qcL;
    for( auto* arrL : { &rDiagL, &rAboveL, &rAbove2L, &qaL, &qbL, &qcL } ) arrL->size( nA );

    int32 mL = nA;
    for( int32 stepL = 0; mL >= 2; )
    {
        const double aL = dL( mL - 2 );
        const double cL = dL( mL - 1 );
        const double bL = eL( mL - 2 );
        const double midL = ( aL + cL ) / 2;
        const double radiusL = std::sqrt( bL * bL + ( aL - cL ) * ( aL - cL ) / 4 );
        const double muL = midL > cL ? midL - radiusL : midL + radiusL;

        // Gram-Schmidt on the columns (e(i-1), d_i - mu, e_i) of the block.
        for( int32 iL = 0; iL < mL; ++iL )
        {
            const double aboveL = eL( iL - 1 );
            const double diagonalL = dL( iL ) - muL;
            const double belowL = eL( iL );
            const double r2L = iL >= 2 ? qcL[ iL - 2 ] * aboveL : 0;
            const double r1L = iL >= 1 ? qbL[ iL - 1 ] * aboveL + qcL[ iL - 1 ] * diagonalL : 0;
            const double normL = aboveL * aboveL + diagonalL * diagonalL + belowL * belowL;
            const double restL = normL - r2L * r2L - r1L * r1L;
            const double r0L = std::sqrt( restL > 0 ? restL : 0 );
            const double vaL = aboveL - r2L * ( iL >= 2 ? qcL[ iL - 2 ] : 0 ) - r1L * ( iL >= 1 ? qbL[ iL - 1 ] : 0 );
            const double vbL = diagonalL - r1L * ( iL >= 1 ? qcL[ iL - 1 ] : 0 );
            rDiagL[ iL ] = r0L;
            rAboveL[ iL ] = r1L;
            rAbove2L[ iL ] = r2L;
            qaL[ iL ] = r0L != 0 ? vaL / r0L : 0;
            qbL[ iL ] = r0L != 0 ? vbL / r0L : 0;
            qcL[ iL ] = r0L != 0 ? belowL / r0L : 0;
        }
        // R Q + mu I.
        for( int32 kL = 0; kL < mL; ++kL )
            dL( kL ) = rDiagL[ kL ] * qbL[ kL ] + ( kL + 1 < mL ? rAboveL[ kL + 1 ] * qcL[ kL ] : 0 ) + muL;
        for( int32 kL = 0; kL + 1 < mL; ++kL )
            eL( kL ) = rDiagL[ kL ] * qaL[ kL + 1 ] + rAboveL[ kL + 1 ] * qbL[ kL + 1 ] +
                       ( kL + 2 < mL ? rAbove2L[ kL + 2 ] * qcL[ kL + 1 ] : 0 );
        eL( mL - 1 ) = 0;

        while( mL > 1 && eL( mL - 2 ) * eL( mL - 2 ) < ( dL( mL - 2 ) * dL( mL - 2 ) + dL( mL - 1 ) * dL( mL - 1 ) ) * 1e-8 )
        {
            eL( mL - 2 ) = 0;
            --mL;
        }
        if( ++stepL > 30 * nA ) break;
    }
    for( int32 iL = 0; iL < nA; ++iL ) valuesA[ iL ] = float( dL( iL ) );
}

// ---------------------------------------------------------------- eigenvectors

// Inverse iteration on the tridiagonal matrix with random starts, and the
// fallbacks of the full stage.
class TridiagonalVectors
{
public:
    TridiagonalVectors( const ets_FloatMat& tA, float seedValueA ) : nE( tA.height() )
    {
        dE.size( nE );
        eE.size( nE );
        for( int32 iL = 0; iL < nE; ++iL )
        {
            dE[ iL ] = tA[ iL ][ iL ];
            eE[ iL ] = iL + 1 < nE ? tA[ iL + 1 ][ iL ] : 0.0f;
        }
        for( auto* arrL : { &mulE, &pivotE, &xE, &yE, &zE, &bestE } ) arrL->size( nE );
        seedE = std::fabs( seedValueA ) < 1 ? double( seedValueA ) : 1.0 / double( seedValueA );
        startCountE = nE < maxStarts ? nE : maxStarts;
        startsE.size( startCountE * nE );
        for( float& sL : startsE ) sL = nextRandom();
    }

    int32 size() const { return nE; }
    const float* diagonal() const { return dE.data(); }
    const float* offDiagonal() const { return eE.data(); }

    // The next element of a random vector: x - 0.5 of the next step.
    float nextRandom()
    {
        seedE = ebs_random( seedE );
        return float( seedE - 0.5 );
    }

    // Inverse iteration for lambdaA; true with the unit vector in vA and
    // the refined value in refinedA when it converged to a vector that is
    // not nearer to one of laterA[ 0 .. laterCountA - 1 ] and that keeps
    // 0.99 of its square length when made orthogonal to the acceptedCountA
    // rows of acceptedA.
    bool find( float lambdaA, const float* laterA, int32 laterCountA, const float* const* acceptedA,
               int32 acceptedCountA, float* vA, float& refinedA )
    {
        factorise( lambdaA );
        double bestGL = -1;
        for( int32 sL = 0; sL < startCountE && bestGL <= 10000; ++sL )
        {
            const float* startL = startsE.data() + sL * nE;
            const double normL = std::sqrt( dotDouble( startL, startL, nE ) );
            if( !( normL > 0 ) ) continue; // worn away by the orthogonalisations
            for( int32 iL = 0; iL < nE; ++iL ) xE[ iL ] = double( startL[ iL ] ) / normL;
            solve( xE.data(), yE.data() );
            const double gL = squareLength( yE.data() );
            if( gL > bestGL && std::isfinite( gL ) )
            {
                bestGL = gL;
                bestE = yE;
            }
        }
        if( bestGL <= 1 ) return false;
        normalise( bestE.data() );

        double previousL = 3.4028234663852886e38;
        for( int32 roundL = 0; roundL < maxRounds; ++roundL )
        {
            multiply( bestE.data(), zE.data() );
            const double muL = awayFromZero( dot( zE.data(), bestE.data() ), tinyPivot );
            const float inverseL = 1.0f / float( muL );
            double residualL = 0;
            for( int32 kL = 0; kL < nE; ++kL )
            {
                const double dL = double( inverseL ) * zE[ kL ] - bestE[ kL ];
                residualL += dL * dL;
            }
            if( roundL > 2 )
            {
                if( !( residualL < previousL ) ) break;
                factorise( muL );
            }
            solve( bestE.data(), yE.data() );
            // A solution that over- or underflowed ends the refinement.
            const double gL = squareLength( yE.data() );
            if( !( gL > 0 ) || !std::isfinite( gL ) ) break;
            bestE = yE;
            normalise( bestE.data() );
            previousL = residualL;
        }
        multiply( bestE.data(), zE.data() );
        const float refinedL = float( awayFromZero( dot( zE.data(), bestE.data() ), tinyPivot ) );
        for( int32 iL = 0; iL < nE; ++iL ) vA[ iL ] = float( bestE[ iL ] );

        const float distanceL = std::fabs( lambdaA - refinedL );
        for( int32 jL = 0; jL < laterCountA; ++jL )
            if( std::fabs( laterA[ jL ] - refinedL ) < distanceL ) return false;
        orthogonalise( vA, acceptedA, acceptedCountA );
        const double lengthL = dotDouble( vA, vA, nE );
        if( !( lengthL > 0.99 ) ) return false;
        scale( vA, float( 1.0 / std::sqrt( lengthL ) ) );
        refinedA = refinedL;
        return true;
    }

    // Every start vector loses its part along the new eigenvector vA.
    void removeFromStarts( const float* vA )
    {
        for( int32 sL = 0; sL < startCountE; ++sL )
        {
            float* startL = startsE.data() + sL * nE;
            const float dL = float( dotDouble( vA, startL, nE ) );
            for( int32 iL = 0; iL < nE; ++iL ) startL[ iL ] -= dL * vA[ iL ];
        }
    }

    // vA -= (b . vA) b for each of the countA unit rows b of basisA, the
    // dot products summed in double.
    void orthogonalise( float* vA, const float* const* basisA, int32 countA ) const
    {
        for( int32 bL = 0; bL < countA; ++bL )
        {
            const float dL = float( dotDouble( basisA[ bL ], vA, nE ) );
            for( int32 iL = 0; iL < nE; ++iL ) vA[ iL ] -= dL * basisA[ bL ][ iL ];
        }
    }

    // vA made orthogonal to the countA unit rows of basisA and normalised.
    // When too little of it is left for a direction of its own (nothing at
    // all for a zero vector, or a rest that underflowed), it is replaced by
    // the unit axis that lies farthest from the basis: a basis of fewer than
    // n vectors leaves at least 1 / n of some axis's square length. Never
    // gives a zero vector.
    void orthonormalise( float* vA, const float* const* basisA, int32 countA ) const
    {
        const double beforeL = dotDouble( vA, vA, nE );
        // Twice: one pass in float leaves what cancelled as noise that is not
        // orthogonal.
        orthogonalise( vA, basisA, countA );
        orthogonalise( vA, basisA, countA );
        // Scaled to its largest element first, so that a small rest
        // normalises without overflow.
        float largestL = 0;
        for( int32 iL = 0; iL < nE; ++iL ) largestL = std::fmax( largestL, std::fabs( vA[ iL ] ) );
        bool usableL = largestL >= FLT_MIN && largestL <= FLT_MAX;
        if( usableL )
        {
            for( int32 iL = 0; iL < nE; ++iL ) vA[ iL ] = float( double( vA[ iL ] ) / largestL );
            usableL = dotDouble( vA, vA, nE ) * largestL * largestL > 1e-8 * beforeL;
        }
        if( !usableL )
        {
            int32 axisL = 0;
            double farthestL = -1;
            for( int32 aL = 0; aL < nE; ++aL )
            {
                double leftL = 1;
                for( int32 bL = 0; bL < countA; ++bL ) leftL -= double( basisA[ bL ][ aL ] ) * basisA[ bL ][ aL ];
                if( leftL > farthestL )
                {
                    farthestL = leftL;
                    axisL = aL;
                }
            }
            for( int32 iL = 0; iL < nE; ++iL ) vA[ iL ] = iL == axisL ? 1.0f : 0.0f;
            orthogonalise( vA, basisA, countA );
            orthogonalise( vA, basisA, countA );
        }
        scale( vA, float( 1.0 / std::sqrt( dotDouble( vA, vA, nE ) ) ) );
    }

    // outA = T vA in float.
    void multiply( const float* vA, float* outA ) const
    {
        for( int32 iL = 0; iL < nE; ++iL )
        {
            float sL = dE[ iL ] * vA[ iL ];
            if( iL > 0 ) sL += eE[ iL - 1 ] * vA[ iL - 1 ];
            if( iL + 1 < nE ) sL += eE[ iL ] * vA[ iL + 1 ];
            outA[ iL ] = sL;
        }
    }

private:
    // The LU triples of T - shift I: multipliers, pivots kept away from
    // zero (the first one in float), and the off-diagonal.
    void factorise( double shiftA )
    {
        mulE[ 0 ] = 0;
        pivotE[ 0 ] = awayFromZero( dE[ 0 ] - float( shiftA ), tinyPivotF );
        for( int32 iL = 1; iL < nE; ++iL )
        {
            mulE[ iL ] = double( eE[ iL - 1 ] ) / pivotE[ iL - 1 ];
            pivotE[ iL ] =
                awayFromZero( ( double( dE[ iL ] ) - shiftA ) - mulE[ iL ] * double( eE[ iL - 1 ] ), tinyPivot );
        }
    }

    // (T - shift I) yA = xA by the triples; yA may be xA.
    void solve( const double* xA, double* yA ) const
    {
        yA[ 0 ] = xA[ 0 ];
        for( int32 iL = 1; iL < nE; ++iL ) yA[ iL ] = xA[ iL ] - mulE[ iL ] * yA[ iL - 1 ];
        yA[ nE - 1 ] /= pivotE[ nE - 1 ];
        for( int32 iL = nE - 2; iL >= 0; --iL ) yA[ iL ] = ( yA[ iL ] - double( eE[ iL ] ) * yA[ iL + 1 ] ) / pivotE[ iL ];
    }

    // zA = T yA in double.
    void multiply( const double* yA, double* zA ) const
    {
        for( int32 iL = 0; iL < nE; ++iL )
        {
            double sL = double( dE[ iL ] ) * yA[ iL ];
            if( iL > 0 ) sL += double( eE[ iL - 1 ] ) * yA[ iL - 1 ];
            if( iL + 1 < nE ) sL += double( eE[ iL ] ) * yA[ iL + 1 ];
            zA[ iL ] = sL;
        }
    }

    double dot( const double* aA, const double* bA ) const { return ebs_dotDouble( aA, bA, nE ); }
    double squareLength( const double* aA ) const { return ebs_dotDouble( aA, aA, nE ); }
    void normalise( double* aA ) const
    {
        const double lengthL = std::sqrt( squareLength( aA ) );
        for( int32 iL = 0; iL < nE; ++iL ) aA[ iL ] /= lengthL;
    }
    void scale( float* vA, float factorA ) const
    {
        for( int32 iL = 0; iL < nE; ++iL ) vA[ iL ] *= factorA;
    }

    int32 nE;
    ert_TmplArr< float > dE, eE;
    ert_TmplArr< double > mulE, pivotE, xE, yE, zE, bestE;
    double seedE = 0;
    int32 startCountE = 0;
    ert_TmplArr< float > startsE;
};

// Subspace iteration over the failed indices: a random orthonormal basis of
// the space orthogonal to the accepted vectors, iterated with T and
// projected back onto it. Each failed index gets its vector as row of vA
// and |T c| as its value.
void subspaceIteration( TridiagonalVectors& vectorsA, const ert_TmplArr< int32 >& failedA,
                        ert_TmplArr< const float* >& acceptedA, ets_FloatMat& vA, ebs_FloatArr& refinedA )
{
    const int32 nL = vectorsA.size();
    const int32 nfL = failedA.size();
    ets_FloatMat basisL( nL, nfL );
    ert_TmplArr< const float* > knownL;
    knownL.size( acceptedA.size() + nfL );
    for( int32 iL = 0; iL < acceptedA.size(); ++iL ) knownL[ iL ] = acceptedA[ iL ];
    for( int32 jL = 0; jL < nfL; ++jL )
    {
        for( float& xL : basisL[ jL ] ) xL = vectorsA.nextRandom();
        vectorsA.orthonormalise( basisL[ jL ].data(), knownL.data(), acceptedA.size() + jL );
        knownL[ acceptedA.size() + jL ] = basisL[ jL ].data();
    }
    ets_FloatMat currentL = basisL;
    ert_TmplArr< float > valuesL, tL;
    valuesL.size( nfL );
    tL.size( nL );
    ert_TmplArr< const float* > doneL;
    doneL.size( acceptedA.size() + nfL );
    for( int32 iL = 0; iL < acceptedA.size(); ++iL ) doneL[ iL ] = acceptedA[ iL ];
    for( int32 roundL = 0; roundL < maxRounds; ++roundL )
    {
        double changeL = 0;
        for( int32 jL = 0; jL < nfL; ++jL )
        {
            float* cL = currentL[ jL ].data();
            vectorsA.multiply( cL, tL.data() );
            const float nuL = float( std::sqrt( dotDouble( tL.data(), tL.data(), nL ) ) );
            double deltaL = 0;
            for( int32 iL = 0; iL < nL; ++iL )
            {
                const float uL = nuL != 0 ? tL[ iL ] / nuL : 0.0f;
                deltaL += double( uL - cL[ iL ] ) * double( uL - cL[ iL ] );
            }
            changeL += deltaL * deltaL;
            valuesL[ jL ] = nuL;
            for( int32 iL = 0; iL < nL; ++iL ) cL[ iL ] = 0;
            for( int32 bL = 0; bL < nfL; ++bL )
            {
                const float* bVecL = basisL[ bL ].data();
                const float dL = float( dotDouble( bVecL, tL.data(), nL ) );
                for( int32 iL = 0; iL < nL; ++iL ) cL[ iL ] += dL * bVecL[ iL ];
            }
            // Orthogonal to the accepted vectors (as the basis is) and to
            // the vectors before it; a vector that T maps to zero keeps a
            // direction of its own.
            vectorsA.orthonormalise( cL, doneL.data(), acceptedA.size() + jL );
            doneL[ acceptedA.size() + jL ] = cL;
        }
        if( changeL < nfL * 1e-10 ) break;
    }
    for( int32 jL = 0; jL < nfL; ++jL )
    {
        vA[ failedA[ jL ] ] = currentL[ jL ];
        refinedA[ failedA[ jL ] ] = valuesL[ jL ];
        push< const float* >( acceptedA, vA[ failedA[ jL ] ].data() );
    }
}

// The full stage: a vector for each of the m eigenvalues in wA (descending),
// refined values back in wA.
void fullStage( TridiagonalVectors& vectorsA, ebs_FloatArr& wA, ets_FloatMat& vA )
{
    const int32 nL = vectorsA.size();
    const int32 mL = wA.size();
    vA.size( nL, mL );
    vA.fill( 0 );
    ebs_FloatArr refinedL = wA;
    ert_TmplArr< const float* > acceptedL;
    ert_TmplArr< int32 > failedL;
    for( int32 iL = 0; iL < mL; ++iL )
    {
        float refinedValueL = 0;
        if( wA[ iL ] == 0 ||
            !vectorsA.find( wA[ iL ], wA.data() + iL + 1, mL - iL - 1, acceptedL.data(), acceptedL.size(),
                            vA[ iL ].data(), refinedValueL ) )
        {
            push( failedL, iL );
            continue;
        }
        refinedL[ iL ] = refinedValueL;
        push< const float* >( acceptedL, vA[ iL ].data() );
        vectorsA.removeFromStarts( vA[ iL ].data() );
    }
    if( failedL.size() > 0 )
    {
        float failedMaxL = 0;
        for( int32 iL : failedL ) failedMaxL = std::fmax( failedMaxL, std::fabs( wA[ iL ] ) );
        const float maxL = wA.size() > 0 ? std::fmax( wA.max(), wA.min() ) : 0.0f;
        // Only eigenvalues that are not all zero span a space that T maps
        // anywhere; a zero one (the zero matrix) is completed at random.
        if( failedMaxL > 0 && double( failedMaxL ) >= double( maxL ) * 1e-5 )
        {
            subspaceIteration( vectorsA, failedL, acceptedL, vA, refinedL );
        }
        else
        {
            for( int32 iL : failedL )
            {
                float* vL = vA[ iL ].data();
                for( int32 kL = 0; kL < nL; ++kL ) vL[ kL ] = vectorsA.nextRandom();
                vectorsA.orthonormalise( vL, acceptedL.data(), acceptedL.size() );
                push< const float* >( acceptedL, vL );
                // The value stays the estimate: such eigenvalues are below
                // 1e-5 of the largest.
            }
        }
    }
    wA = refinedL;
}

// The sub-range stage: only the vectors that inverse iteration finds, in
// order of acceptance, with their refined values.
void subRangeStage( TridiagonalVectors& vectorsA, ebs_FloatArr& wA, ets_FloatMat& vA )
{
    const int32 nL = vectorsA.size();
    const int32 mL = wA.size();
    vA.size( nL, mL );
    vA.fill( 0 );
    ebs_FloatArr refinedL;
    refinedL.size( mL );
    ert_TmplArr< const float* > acceptedL;
    for( int32 iL = 0; iL < mL; ++iL )
    {
        const int32 slotL = acceptedL.size();
        float refinedValueL = 0;
        if( !vectorsA.find( wA[ iL ], wA.data() + iL + 1, mL - iL - 1, acceptedL.data(), acceptedL.size(),
                            vA[ slotL ].data(), refinedValueL ) )
            continue;
        refinedL[ slotL ] = refinedValueL;
        push< const float* >( acceptedL, vA[ slotL ].data() );
        vectorsA.removeFromStarts( vA[ slotL ].data() );
    }
    vA.ert_TmplArr< ets_FloatVec >::size( acceptedL.size(), true );
    refinedL.size( acceptedL.size(), true );
    wA = refinedL;
}

// ---------------------------------------------------------------- SVD

// Column kA of U as it was computed holds when its value is above 1e-10 and
// its squared length is within 0.5 of 1. For a value that is only rounding
// the two disagree by orders of magnitude: A v is rounding of the size of
// u |A|, the value the root of an eigenvalue's rounding, about sqrt( u ) |A|.
bool columnHolds( const ets_FloatMat& uA, const ebs_FloatArr& wA, int32 kA )
{
    if( !( wA[ kA ] > 1e-10f ) ) return false;
    double lengthL = 0;
    for( const ets_FloatVec& rowL : uA ) lengthL += double( rowL[ kA ] ) * double( rowL[ kA ] );
    return std::fabs( lengthL - 1 ) <= 0.5;
}

// The sign of the determinant of the square matrix (rows in double,
// overwritten), by elimination with partial pivoting.
int32 determinantSign( ert_TmplArr< double >& mA, int32 nA )
{
    int32 signL = 1;
    for( int32 cL = 0; cL < nA; ++cL )
    {
        int32 pivotL = cL;
        for( int32 rL = cL + 1; rL < nA; ++rL )
            if( std::fabs( mA[ rL * nA + cL ] ) > std::fabs( mA[ pivotL * nA + cL ] ) ) pivotL = rL;
        if( mA[ pivotL * nA + cL ] == 0 ) return 0;
        if( pivotL != cL )
        {
            signL = -signL;
            for( int32 kL = 0; kL < nA; ++kL ) std::swap( mA[ pivotL * nA + kL ], mA[ cL * nA + kL ] );
        }
        if( mA[ cL * nA + cL ] < 0 ) signL = -signL;
        for( int32 rL = cL + 1; rL < nA; ++rL )
        {
            const double fL = mA[ rL * nA + cL ] / mA[ cL * nA + cL ];
            for( int32 kL = cL; kL < nA; ++kL ) mA[ rL * nA + kL ] -= fL * mA[ cL * nA + kL ];
        }
    }
    return signL;
}

// The columns of U from the first that does not hold on (U has m rows, V
// its n eigenvectors as rows) become an orthonormal completion, in double
// and in a fixed order: for three rows the third is the cross product of
// the first two; any other is the eigenvector of its value (for square
// input) made orthogonal to the columns before it, when at least half of
// its squared length is left, else the unit axis of which most is left.
// Their values become 0. Only min( m, n ) columns can be orthonormal; the
// rest stay zero. For square input the last completed column takes the
// sign that gives U the orientation of V, so that U V^T is a rotation.
void completeColumns( ets_FloatMat& uA, ebs_FloatArr& wA, const ets_FloatMat& vA )
{
    const int32 mL = uA.height();
    const int32 nL = uA.width();
    const int32 fullL = mL < nL ? mL : nL;
    int32 keptL = 0;
    while( keptL < fullL && columnHolds( uA, wA, keptL ) ) ++keptL;
    if( keptL == fullL ) return;

    ert_TmplArr< double > columnL, bestL;
    columnL.size( mL );
    bestL.size( mL );
    // What is left of the candidate in columnL once the columns before kA
    // are taken out (twice, for orthogonality to rounding); its squared
    // length.
    auto orthogonalL = [ & ]( int32 kA )
    {
        for( int32 passL = 0; passL < 2; ++passL )
            for( int32 jL = 0; jL < kA; ++jL )
            {
                double dotL = 0;
                for( int32 rL = 0; rL < mL; ++rL ) dotL += double( uA[ rL ][ jL ] ) * columnL[ rL ];
                for( int32 rL = 0; rL < mL; ++rL ) columnL[ rL ] -= dotL * double( uA[ rL ][ jL ] );
            }
        double lengthL = 0;
        for( int32 rL = 0; rL < mL; ++rL ) lengthL += columnL[ rL ] * columnL[ rL ];
        return lengthL;
    };
    for( int32 kL = keptL; kL < fullL; ++kL )
    {
        wA[ kL ] = 0;
        double lengthL = 0;
        if( mL == 3 && kL == 2 )
        {
            const double xL[ 3 ] = { uA[ 0 ][ 0 ], uA[ 1 ][ 0 ], uA[ 2 ][ 0 ] };
            const double yL[ 3 ] = { uA[ 0 ][ 1 ], uA[ 1 ][ 1 ], uA[ 2 ][ 1 ] };
            columnL[ 0 ] = xL[ 1 ] * yL[ 2 ] - xL[ 2 ] * yL[ 1 ];
            columnL[ 1 ] = xL[ 2 ] * yL[ 0 ] - xL[ 0 ] * yL[ 2 ];
            columnL[ 2 ] = xL[ 0 ] * yL[ 1 ] - xL[ 1 ] * yL[ 0 ];
            lengthL = columnL[ 0 ] * columnL[ 0 ] + columnL[ 1 ] * columnL[ 1 ] + columnL[ 2 ] * columnL[ 2 ];
        }
        if( lengthL == 0 && mL == nL )
        {
            for( int32 rL = 0; rL < mL; ++rL ) columnL[ rL ] = vA[ kL ][ rL ];
            lengthL = orthogonalL( kL );
        }
        if( !( lengthL >= 0.5 ) )
        {
            double bestLengthL = -1;
            for( int32 axisL = 0; axisL < mL; ++axisL )
            {
                for( int32 rL = 0; rL < mL; ++rL ) columnL[ rL ] = rL == axisL ? 1 : 0;
                const double leftL = orthogonalL( kL );
                if( leftL > bestLengthL )
                {
                    bestLengthL = leftL;
                    for( int32 rL = 0; rL < mL; ++rL ) bestL[ rL ] = columnL[ rL ];
                }
            }
            for( int32 rL = 0; rL < mL; ++rL ) columnL[ rL ] = bestL[ rL ];
            lengthL = bestLengthL;
        }
        const double scaleL = 1 / std::sqrt( lengthL );
        for( int32 rL = 0; rL < mL; ++rL ) uA[ rL ][ kL ] = float( columnL[ rL ] * scaleL );
    }
    for( int32 kL = fullL; kL < nL; ++kL ) wA[ kL ] = 0;
    if( mL != nL ) return;

    // det V is the determinant of its rows.
    ert_TmplArr< double > squareL;
    squareL.size( nL * nL );
    for( int32 rL = 0; rL < nL; ++rL )
        for( int32 kL = 0; kL < nL; ++kL ) squareL[ rL * nL + kL ] = uA[ rL ][ kL ];
    const int32 signUL = determinantSign( squareL, nL );
    for( int32 rL = 0; rL < nL; ++rL )
        for( int32 kL = 0; kL < nL; ++kL ) squareL[ rL * nL + kL ] = vA[ rL ][ kL ];
    if( signUL * determinantSign( squareL, nL ) < 0 )
        for( int32 rL = 0; rL < nL; ++rL ) uA[ rL ][ nL - 1 ] = -uA[ rL ][ nL - 1 ];
}

} // namespace

void est_symEigen( ets_FloatMat& aA, ebs_FloatArr& wA, ets_FloatMat& vA, int32 firstA, int32 countA, int32 zeroCountA )
{
    aA.checkRows( symEigenSignature );
    const int32 nL = aA.width();
    if( nL != aA.height() ) throw ert_Error( "%s:\nthe matrix is %i x %i, not square", symEigenSignature, aA.height(), nL );
    const int32 firstL = firstA < 0 ? 0 : ( firstA < nL ? firstA : nL );
    int32 resultsL = countA == -1 ? nL - firstL : ( countA < nL - firstL ? countA : nL - firstL );
    if( resultsL < 0 ) resultsL = 0;
    const bool fullL = firstA == 0 && countA == -1;

    ets_FloatMat qL;
    tridiagonalise( aA, qL );
    ebs_FloatArr valuesL;
    valuesL.size( nL );
    {
        ert_TmplArr< float > dL, eL;
        dL.size( nL );
        eL.size( nL );
        for( int32 iL = 0; iL < nL; ++iL )
        {
            dL[ iL ] = aA[ iL ][ iL ];
            eL[ iL ] = iL + 1 < nL ? aA[ iL + 1 ][ iL ] : 0.0f;
        }
        tridiagonalEigenvalues( dL.data(), eL.data(), nL, valuesL.data() );
    }
    for( float& vL : valuesL )
        if( vL < 0 ) vL = 0;
    ebs_heapSortDescend( valuesL, 0, nL - 1 );
    const int32 zeroedL = zeroCountA < nL ? zeroCountA : nL;
    for( int32 iL = nL - zeroedL; iL < nL && zeroedL > 0; ++iL ) valuesL[ iL ] = 0;
    wA.size( resultsL );
    for( int32 iL = 0; iL < resultsL; ++iL ) wA[ iL ] = valuesL[ firstL + iL ];

    if( resultsL == 0 )
    {
        vA.size( nL, 0 );
        return;
    }
    if( nL == 1 )
    {
        // One row has no tridiagonal products: its eigenvector is (1).
        vA.size( 1, resultsL );
        vA.fill( 1 );
        return;
    }
    TridiagonalVectors vectorsL( aA, wA[ 0 ] );
    if( fullL )
        fullStage( vectorsL, wA, vA );
    else
        subRangeStage( vectorsL, wA, vA );

    // Back from the tridiagonal matrix: v_j = Q row j . v.
    ets_FloatVec backL;
    backL.size( nL );
    for( ets_FloatVec& rowL : vA )
    {
        for( int32 jL = 0; jL < nL; ++jL ) backL[ jL ] = ebs_dotFloat( qL[ jL ].data(), rowL.data(), nL );
        rowL = backL;
    }
}

void est_svd( const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& wA, ets_FloatMat& vA )
{
    aA.checkRows( "void est_svd( const ets_FloatMat& aA, ets_FloatMat& uA, ebs_FloatArr& wA, ets_FloatMat& vA )" );
    const int32 mL = aA.height();
    const int32 nL = aA.width();
    ets_FloatMat gramL( nL, nL );
    for( const ets_FloatVec& rowL : aA )
        for( int32 iL = 0; iL < nL; ++iL )
        {
            gramL[ iL ][ iL ] += rowL[ iL ] * rowL[ iL ];
            for( int32 jL = 0; jL < iL; ++jL ) gramL[ iL ][ jL ] += rowL[ iL ] * rowL[ jL ];
        }
    for( int32 iL = 0; iL < nL; ++iL )
        for( int32 jL = 0; jL < iL; ++jL ) gramL[ jL ][ iL ] = gramL[ iL ][ jL ];

    est_symEigen( gramL, wA, vA, 0, -1, nL > mL ? nL - mL : 0 );
    for( float& wL : wA ) wL = std::sqrt( wL > 0 ? wL : 0.0f );
    uA.size( nL, mL );
    for( int32 rL = 0; rL < mL; ++rL )
        for( int32 kL = 0; kL < nL; ++kL )
        {
            const float gL = wA[ kL ] > 1e-10f ? 1.0f / wA[ kL ] : 0.0f;
            uA[ rL ][ kL ] = ebs_dotFloat( aA[ rL ].data(), vA[ kL ].data(), nL ) * gL;
        }
    completeColumns( uA, wA, vA );
    vA = vA.transpose();
}
