// The affine fits between clusters and the rigid fit of a 3D model onto 2D
// points. Every sum is accumulated in float in point order; the choices
// between candidate matrices keep the first of equal scores, so a fit
// repeats bit for bit.

#include "Geometry/ClusterFit.h"

#include <cfloat>
#include <cmath>

#include "Basic/StreamRef.h"
#include "Tensor/FloatMat.h"
#include "Tensor/SmallMat.h"
#include "Tensor/SymEigen.h"

namespace
{

// Below this a sum of squares counts as zero.
constexpr double tinyS = 1e-20;

// sqrt( b / a ) with the quotient in float; a below 1e-20 in magnitude is
// replaced by 1e-20, that quotient taken in double.
float scaleOf( float sumAA, float sumBA )
{
    if( std::fabs( double( sumAA ) ) < tinyS ) return float( std::sqrt( double( sumBA ) / tinyS ) );
    return float( std::sqrt( double( sumBA / sumAA ) ) );
}

// The kind actually fitted for nA point pairs; the identity (ets_IDENTITY)
// for no points.
ets_AltType reduced2D( ets_AltType typeA, int32 nA )
{
    if( nA == 0 ) return ets_IDENTITY;
    if( nA == 1 &&
        ( typeA == ets_TRANS_SCALE || typeA == ets_RIGID || typeA == ets_LINEAR || typeA == ets_RIGID_MIRROR ) )
        return ets_TRANS;
    if( nA == 2 && ( typeA == ets_LINEAR || typeA == ets_RIGID_MIRROR ) ) return ets_RIGID;
    return typeA;
}

ets_AltType reduced3D( ets_AltType typeA, int32 nA )
{
    if( nA == 0 ) return ets_IDENTITY;
    if( nA == 1 && ( typeA == ets_TRANS_SCALE || typeA == ets_RIGID || typeA == ets_LINEAR ) ) return ets_TRANS;
    if( nA == 2 && ( typeA == ets_RIGID || typeA == ets_LINEAR ) ) return ets_TRANS_SCALE;
    if( nA == 3 && typeA == ets_LINEAR ) return ets_RIGID;
    return typeA;
}

// The cross sums of the offsets a (source) and b (target):
// xu = sum a.x b.x, xv = sum a.x b.y, yu = sum a.y b.x, yv = sum a.y b.y.
struct CrossSums
{
    float xuE = 0, xvE = 0, yuE = 0, yvE = 0;
};

// sum b . (R a) from the cross sums, added in this order.
float score( const ets_Float2DMat& rA, const CrossSums& sA )
{
    return rA.xxE * sA.xuE + rA.xyE * sA.yuE + rA.yxE * sA.xvE + rA.yyE * sA.yvE;
}

// |cos| and |sin| of the angle whose tangent is numA / denA; (0, 1) when the
// denominator is below 1e-20 in magnitude.
void cosSin( float numA, float denA, float& cA, float& sA )
{
    if( std::fabs( double( denA ) ) < tinyS )
    {
        cA = 0;
        sA = 1;
        return;
    }
    const float rL = numA / denA;
    cA = float( std::sqrt( double( 1 / ( rL * rL + 1 ) ) ) );
    sA = float( std::sqrt( double( 1 - cA * cA ) ) );
}

// The rotation (and, with mirrorsA, the reflection) of the best score:
// rotations R0..R3 from c = |cos|, d = |sin|, reflections R4..R7 from e, f.
// Rotations alone: the first whose score is at least every other's. With
// reflections the scan starts from a best score of -FLT_MAX and a candidate
// replaces the best only when strictly greater. Either way the first of
// equal scores wins.
ets_Float2DMat bestOrthogonal( const CrossSums& sA, bool mirrorsA )
{
    float cL = 0, dL = 0, eL = 0, fL = 0;
    cosSin( sA.xvE - sA.yuE, sA.xuE + sA.yvE, cL, dL );
    if( mirrorsA ) cosSin( -sA.xvE - sA.yuE, sA.yvE - sA.xuE, eL, fL );
    const ets_Float2DMat candidatesL[ 8 ] = {
        ets_Float2DMat( cL, -dL, dL, cL ),   // R0
        ets_Float2DMat( cL, dL, -dL, cL ),   // R1
        ets_Float2DMat( -cL, -dL, dL, -cL ), // R2
        ets_Float2DMat( -cL, dL, -dL, -cL ), // R3
        ets_Float2DMat( -eL, -fL, -fL, eL ), // R4
        ets_Float2DMat( -eL, fL, fL, eL ),   // R5
        ets_Float2DMat( eL, -fL, -fL, -eL ), // R6
        ets_Float2DMat( eL, fL, fL, -eL ),   // R7
    };
    ets_Float2DMat bestL;
    bestL.setIdentity();
    float bestScoreL = -FLT_MAX;
    int32 firstL = 0;
    if( !mirrorsA )
    {
        bestL = candidatesL[ 0 ];
        bestScoreL = score( bestL, sA );
        firstL = 1;
    }
    for( int32 kL = firstL; kL < ( mirrorsA ? 8 : 4 ); ++kL )
    {
        const float scoreL = score( candidatesL[ kL ], sA );
        if( scoreL > bestScoreL )
        {
            bestScoreL = scoreL;
            bestL = candidatesL[ kL ];
        }
    }
    return bestL;
}

// The map M x + t with t = cDst - M cSrc.
ets_Float2DAlt centred( const ets_Float2DMat& matA, const ets_Float2DVec& cSrcA, const ets_Float2DVec& cDstA )
{
    return ets_Float2DAlt( cDstA - matA.map( cSrcA ), matA );
}

ets_Float3DAlt centred( const ets_Float3DMat& matA, const ets_Float3DVec& cSrcA, const ets_Float3DVec& cDstA )
{
    ets_Float3DAlt altL;
    altL.matE = matA;
    altL.vecE = cDstA - matA.map( cSrcA );
    return altL;
}

ets_Float2DMat scaled( ets_Float2DMat matA, float factorA )
{
    matA *= factorA;
    return matA;
}

ets_Float3DMat diagonal( float xA, float yA, float zA )
{
    return ets_Float3DMat( xA, 0, 0, 0, yA, 0, 0, 0, zA );
}

ets_FloatMat floatMat( const float ( &elementsA )[ 3 ][ 3 ] )
{
    ets_FloatMat matL( 3, 3 );
    for( int32 rL = 0; rL < 3; ++rL )
        for( int32 kL = 0; kL < 3; ++kL ) matL[ rL ][ kL ] = elementsA[ rL ][ kL ];
    return matL;
}

ets_Float3DMat smallMat( const ets_FloatMat& matA )
{
    return ets_Float3DMat( matA[ 0 ][ 0 ], matA[ 0 ][ 1 ], matA[ 0 ][ 2 ], matA[ 1 ][ 0 ], matA[ 1 ][ 1 ],
                           matA[ 1 ][ 2 ], matA[ 2 ][ 0 ], matA[ 2 ][ 1 ], matA[ 2 ][ 2 ] );
}

// The similarity [[A, B], [-B, A]] (mirroredA: [[-A, B], [B, A]], the fit of
// the offsets mirrored in x) that fits the offsets from the centres least
// squares; the identity when the source offsets are all zero.
ets_Float2DMat similarity( const ege_Cluster2D& srcA, const ets_Float2DVec& cSrcA, const ege_Cluster2D& dstA,
                           const ets_Float2DVec& cDstA, float sumAA, bool mirroredA )
{
    ets_Float2DMat matL;
    matL.setIdentity();
    if( std::fabs( double( sumAA ) ) < tinyS ) return matL;
    float abL = 0, crossL = 0;
    for( int32 iL = 0; iL < srcA.size(); ++iL )
    {
        const ets_Float2DVec aL = srcA[ iL ] - cSrcA;
        const ets_Float2DVec bL = dstA[ iL ] - cDstA;
        const float axL = mirroredA ? -aL.xE : aL.xE;
        abL += axL * bL.xE + aL.yE * bL.yE;
        crossL += aL.yE * bL.xE - axL * bL.yE;
    }
    const float a2L = abL / sumAA;
    const float b2L = crossL / sumAA;
    return mirroredA ? ets_Float2DMat( -a2L, b2L, b2L, a2L ) : ets_Float2DMat( a2L, b2L, -b2L, a2L );
}

float residual( const ets_Float2DAlt& altA, const ege_Cluster2D& srcA, const ege_Cluster2D& dstA )
{
    float sumL = 0;
    for( int32 iL = 0; iL < srcA.size(); ++iL )
    {
        const ets_Float2DVec dL = altA.map( srcA[ iL ] ) - dstA[ iL ];
        sumL += dL.xE * dL.xE + dL.yE * dL.yE;
    }
    return sumL;
}

} // namespace

// ================================================================ 2D

ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const
{
    const int32 nL = size();
    if( clusterA.size() != nL )
        throw ert_Error(
            "ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const: "
            "clusterA.size() = '%i' differs from size() = '%i' ",
            clusterA.size(), nL );
    ets_Float2DAlt altL;
    altL.setIdentity();
    const ets_AltType typeL = reduced2D( altTypeA, nL );
    if( typeL == ets_IDENTITY ) return altL;

    const ets_Float2DVec cSrcL = center();
    const ets_Float2DVec cDstL = clusterA.center();
    if( typeL == ets_TRANS )
    {
        altL.vecE = cDstL - cSrcL;
        return altL;
    }
    if( typeL != ets_TRANS_SCALE && typeL != ets_RIGID && typeL != ets_LINEAR && typeL != ets_RIGID_MIRROR &&
        typeL != ets_RIGID_L2 && typeL != ets_RIGID_MIRROR_L2 )
        throw ert_Error(
            "ets_Float2DAlt ege_Cluster2D::alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const: "
            "altType '%s' is not handled",
            ets_string( typeL ).cStr() );

    // The sums of squares of the offsets from the centres and their cross
    // sums.
    float sumAL = 0, sumBL = 0;
    CrossSums crossL;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const ets_Float2DVec aL = ( *this )[ iL ] - cSrcL;
        const ets_Float2DVec bL = clusterA[ iL ] - cDstL;
        sumAL += aL.xE * aL.xE + aL.yE * aL.yE;
        sumBL += bL.xE * bL.xE + bL.yE * bL.yE;
        crossL.xuE += aL.xE * bL.xE;
        crossL.xvE += aL.xE * bL.yE;
        crossL.yuE += aL.yE * bL.xE;
        crossL.yvE += aL.yE * bL.yE;
    }

    switch( typeL )
    {
    case ets_TRANS_SCALE:
    {
        const float sL = scaleOf( sumAL, sumBL );
        return centred( ets_Float2DMat( sL, 0, 0, sL ), cSrcL, cDstL );
    }
    case ets_RIGID:
    case ets_RIGID_MIRROR:
        return centred( scaled( bestOrthogonal( crossL, typeL == ets_RIGID_MIRROR ), scaleOf( sumAL, sumBL ) ), cSrcL,
                        cDstL );
    case ets_LINEAR:
    {
        // The cross sums with the targets taken relative to the source centre.
        float sxxL = 0, sxyL = 0, syyL = 0, sxuL = 0, sxvL = 0, syuL = 0, syvL = 0;
        for( int32 iL = 0; iL < nL; ++iL )
        {
            const ets_Float2DVec aL = ( *this )[ iL ] - cSrcL;
            const ets_Float2DVec qL = clusterA[ iL ] - cSrcL;
            sxxL += aL.xE * aL.xE;
            sxyL += aL.xE * aL.yE;
            syyL += aL.yE * aL.yE;
            sxuL += aL.xE * qL.xE;
            sxvL += aL.xE * qL.yE;
            syuL += aL.yE * qL.xE;
            syvL += aL.yE * qL.yE;
        }
        const float detL = sxxL * syyL - sxyL * sxyL;
        ets_Float2DMat matL;
        matL.setIdentity();
        if( std::fabs( double( detL ) ) >= tinyS )
            matL = ets_Float2DMat( ( sxuL * syyL - syuL * sxyL ) / detL, ( syuL * sxxL - sxuL * sxyL ) / detL,
                                   ( sxvL * syyL - syvL * sxyL ) / detL, ( syvL * sxxL - sxvL * sxyL ) / detL );
        return centred( matL, cSrcL, cDstL );
    }
    case ets_RIGID_L2: return centred( similarity( *this, cSrcL, clusterA, cDstL, sumAL, false ), cSrcL, cDstL );
    default: // ets_RIGID_MIRROR_L2
    {
        const ets_Float2DAlt plainL =
            centred( similarity( *this, cSrcL, clusterA, cDstL, sumAL, false ), cSrcL, cDstL );
        const ets_Float2DAlt mirroredL =
            centred( similarity( *this, cSrcL, clusterA, cDstL, sumAL, true ), cSrcL, cDstL );
        // A tie goes to the mirrored map.
        return residual( plainL, *this, clusterA ) < residual( mirroredL, *this, clusterA ) ? plainL : mirroredL;
    }
    }
}

// ================================================================ 3D

ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) const
{
    const int32 nL = size();
    if( clusterA.size() != nL )
        throw ert_Error(
            "ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) const: "
            "clusterA.size() = '%i' differs from size() = '%i' ",
            clusterA.size(), nL );
    ets_Float3DAlt altL;
    altL.setIdentity();
    const ets_AltType typeL = reduced3D( altTypeA, nL );
    if( typeL == ets_IDENTITY ) return altL;

    const ets_Float3DVec cSrcL = center();
    const ets_Float3DVec cDstL = clusterA.center();
    if( typeL == ets_TRANS )
    {
        altL.vecE = cDstL - cSrcL;
        return altL;
    }
    if( typeL != ets_TRANS_SCALE && typeL != ets_RIGID && typeL != ets_LINEAR && typeL != ets_TRANS_SCALE_XYZ )
        throw ert_Error(
            "ets_Float3DAlt ege_Cluster3D::alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) const: "
            "altType '%s' is not handled",
            ets_string( typeL ).cStr() );

    // Per axis and over all axes the sums of squares of the offsets from
    // the centres; B = sum b a^T and A = sum a a^T (row r, column k).
    float sumAL[ 3 ] = {}, sumBL[ 3 ] = {}, crossL[ 3 ][ 3 ] = {}, covL[ 3 ][ 3 ] = {};
    float sumAAllL = 0, sumBAllL = 0;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const ets_Float3DVec aL = ( *this )[ iL ] - cSrcL;
        const ets_Float3DVec bL = clusterA[ iL ] - cDstL;
        sumAAllL += aL.xE * aL.xE + aL.yE * aL.yE + aL.zE * aL.zE;
        sumBAllL += bL.xE * bL.xE + bL.yE * bL.yE + bL.zE * bL.zE;
        const float aC[ 3 ] = { aL.xE, aL.yE, aL.zE };
        const float bC[ 3 ] = { bL.xE, bL.yE, bL.zE };
        for( int32 rL = 0; rL < 3; ++rL )
        {
            sumAL[ rL ] += aC[ rL ] * aC[ rL ];
            sumBL[ rL ] += bC[ rL ] * bC[ rL ];
            for( int32 kL = 0; kL < 3; ++kL )
            {
                crossL[ rL ][ kL ] += bC[ rL ] * aC[ kL ];
                covL[ rL ][ kL ] += aC[ rL ] * aC[ kL ];
            }
        }
    }
    const float sL = scaleOf( sumAAllL, sumBAllL );

    ets_Float3DMat matL;
    switch( typeL )
    {
    case ets_TRANS_SCALE: matL = diagonal( sL, sL, sL ); break;
    case ets_RIGID:
    {
        // R = U V^T of the decomposition B = U diag( w ) V^T, orthogonal
        // whatever the rank: a reflection only for B of full rank with a
        // negative determinant.
        ets_FloatMat uL, vL;
        ebs_FloatArr wL;
        est_svd( floatMat( crossL ), uL, wL, vL );
        matL = smallMat( uL * vL.transpose() );
        for( float* elementL :
             { &matL.xxE, &matL.xyE, &matL.xzE, &matL.yxE, &matL.yyE, &matL.yzE, &matL.zxE, &matL.zyE, &matL.zzE } )
            *elementL *= sL;
        break;
    }
    case ets_LINEAR:
    {
        ets_FloatMat inverseL = floatMat( covL );
        bool successL = false;
        inverseL.invert( &successL );
        if( successL )
        {
            matL = smallMat( floatMat( crossL ) * inverseL );
        }
        else
        {
            // A singular covariance (coplanar points) falls back to the
            // uniform scale; the fit says so and goes on.
            esm_stdOut().write( "no success\n" );
            matL = diagonal( sL, sL, sL );
        }
        break;
    }
    default: // ets_TRANS_SCALE_XYZ
        matL = diagonal( scaleOf( sumAL[ 0 ], sumBL[ 0 ] ), scaleOf( sumAL[ 1 ], sumBL[ 1 ] ),
                         scaleOf( sumAL[ 2 ], sumBL[ 2 ] ) );
        break;
    }
    return centred( matL, cSrcL, cDstL );
}

// ================================================================ 3D onto 2D

ets_Float3DAlt ege_rigidAlt( const ege_Cluster3D& srcA, const ege_Cluster2D& dstA )
{
    if( srcA.size() != dstA.size() )
        throw ert_Error( "%s:\ncluster-sizes differ",
                         "ets_Float3DAlt ege_rigidAlt( const ege_Cluster3D& srcA, const ege_Cluster2D& dstA )" );
    const ets_Float3DVec c3L = srcA.center();
    const ets_Float2DVec c2L = dstA.center();
    float sxxL = 0, sxyL = 0, sxzL = 0, syyL = 0, syzL = 0, szzL = 0;
    float pxxL = 0, pxyL = 0, pxzL = 0, pyxL = 0, pyyL = 0, pyzL = 0;
    for( int32 iL = 0; iL < srcA.size(); ++iL )
    {
        const ets_Float3DVec aL = srcA[ iL ] - c3L;
        const ets_Float2DVec bL = dstA[ iL ] - c2L;
        sxxL += aL.xE * aL.xE;
        sxyL += aL.xE * aL.yE;
        sxzL += aL.xE * aL.zE;
        syyL += aL.yE * aL.yE;
        syzL += aL.yE * aL.zE;
        szzL += aL.zE * aL.zE;
        pxxL += bL.xE * aL.xE;
        pxyL += bL.xE * aL.yE;
        pxzL += bL.xE * aL.zE;
        pyxL += bL.yE * aL.xE;
        pyyL += bL.yE * aL.yE;
        pyzL += bL.yE * aL.zE;
    }
    // A flat model: its normal is taken as z, whose rows then stay free.
    if( double( szzL ) * 1e8 < double( sxxL ) + double( syyL ) )
    {
        szzL = 1;
        sxzL = 0;
        syzL = 0;
    }
    ets_Float3DMat covL( sxxL, sxyL, sxzL, sxyL, syyL, syzL, sxzL, syzL, szzL );
    covL.invert();
    const ets_Float3DMat projL( pxxL, pxyL, pxzL, pyxL, pyyL, pyzL, 0, 0, 0 );
    const ets_Float3DMat qL = projL * covL;
    ets_Float3DVec r1L( qL.xxE, qL.xyE, qL.xzE );
    ets_Float3DVec r2L( qL.yxE, qL.yyE, qL.yzE );

    // Both rows moved by the same multiple of their sum until orthogonal.
    const ets_Float3DVec gL = r1L + r2L;
    const float ggL = gL.dot( gL );
    if( double( ggL ) >= tinyS )
    {
        const float kL = 0.25f - r1L.dot( r2L ) / ggL;
        const float hL = 0.5f - float( std::sqrt( double( kL > 0 ? kL : 0.0f ) ) );
        ets_Float3DVec shiftL = gL;
        shiftL *= hL;
        r1L -= shiftL;
        r2L -= shiftL;
    }
    const float sigmaL = float( std::sqrt( double( ( r1L.dot( r1L ) + r2L.dot( r2L ) ) / 2 ) ) );
    if( double( r1L.dot( r1L ) ) >= tinyS ) r1L.normalize();
    if( double( r2L.dot( r2L ) ) >= tinyS ) r2L.normalize();
    const ets_Float3DVec r3L = ets_Float3DVec::cross( r1L, r2L );

    ets_Float3DAlt altL;
    altL.matE = ets_Float3DMat( sigmaL * r1L.xE, sigmaL * r1L.yE, sigmaL * r1L.zE, sigmaL * r2L.xE, sigmaL * r2L.yE,
                                sigmaL * r2L.zE, sigmaL * r3L.xE, sigmaL * r3L.yE, sigmaL * r3L.zE );
    altL.vecE = ets_Float3DVec( c2L.xE, c2L.yE, 0 ) - altL.matE.map( c3L );
    return altL;
}
