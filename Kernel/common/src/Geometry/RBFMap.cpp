/*
 * Fits and evaluates warps between two equally sized point clusters: an affine map plus, for each
 * output axis, a weighted sum of a radial kernel centred on the source points. init fills the
 * mutable affine part, widths and coefficients, and mapPoint uses them, calling init itself when
 * fitted() finds no matching fit. Both take phi from kernelValue, so the matrix and the evaluation
 * share one formula. Reading and assignment carry only the inputs and drop the fit. Mapping is
 * const, yet its first call may write the mutable fields.
 */
#include "Geometry/RBFMap.h"

#include <cfloat>
#include <cmath>

#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/FloatMat.h"

namespace
{

constexpr int32 warpVersion = 101;
constexpr int32 rbfTypeCount = 11;

// Entry i names the enum value i + 1, so the order must follow ege_RBFType. The text form stores
// these words, so a renamed entry no longer matches text written before.
const char* const rbfTypeNamesS[ rbfTypeCount ] = {
    "ege_RBF_IDENTITY",
    "ege_RBF_LINEAR",
    "ege_RBF_THIN_PLATE_SPLINE",
    "ege_RBF_GAUSSIAN",
    "ege_RBF_GAUSSIAN_AUTO",
    "ege_RBF_GAUSSIAN_AUTO_LOCAL",
    "ege_RBF_TRANS_FUNC",
    "ege_RBF_ONE_SIDE_CUBIC_SPLINE",
    "ege_RBF_HAIRY",
    "ege_RBF_HAIRY_AUTO",
    "ege_RBF_HAIRY_AUTO_LOCAL",
};

const char* const axisNamesS[ 3 ] = { "x", "y", "z" };

bool validType( int32 typeA )
{
    return typeA >= 1 && typeA <= rbfTypeCount;
}

// The kernels that divide by sigma.
bool dividesBySigma( ege_RBFType typeA )
{
    // The automatic kernels are left out although they divide by a width too: theirs comes from
    // point distances, and init drops the kernel part when that would be 0.
    return typeA == ege_RBF_GAUSSIAN || typeA == ege_RBF_TRANS_FUNC || typeA == ege_RBF_ONE_SIDE_CUBIC_SPLINE;
}

bool usesLocalWidths( ege_RBFType typeA )
{
    return typeA == ege_RBF_GAUSSIAN_AUTO_LOCAL || typeA == ege_RBF_HAIRY_AUTO_LOCAL;
}

void checkSigma( ege_RBFType typeA, float sigmaA, const char* signatureA )
{
    // The negated comparison also refuses a NaN sigma, which a test for sigmaA <= 0 would let
    // through.
    if( dividesBySigma( typeA ) && !( sigmaA > 0 ) )
        throw ert_Error( "%s:\nsigma %g is not positive, and the kernel %s divides by it", signatureA, double( sigmaA ),
                         rbfTypeNamesS[ typeA - 1 ] );
}

// phi of a distance r (squared r2) for a kernel of 2..11; widthA is the
// squared width of the Gaussian and hairy kernels (sigma^2, the automatic
// width or a point's own). Roots, logarithms, exponentials and the cube in
// double, stored as float.
float kernelValue( ege_RBFType typeA, float r2A, float rA, float sigmaA, float widthA )
{
    switch( typeA )
    {
    case ege_RBF_LINEAR: return rA;
    // At r = 0 the logarithm is minus infinity and its product with 0 would be NaN, so the limit 0
    // is returned directly. For r = 2 the value is 4 * 0.693 = 2.77.
    case ege_RBF_THIN_PLATE_SPLINE: return rA == 0 ? 0.0f : r2A * float( std::log( double( rA ) ) );
    case ege_RBF_GAUSSIAN:
    case ege_RBF_GAUSSIAN_AUTO:
    case ege_RBF_GAUSSIAN_AUTO_LOCAL: return float( std::exp( double( -( r2A / widthA ) ) ) );
    case ege_RBF_TRANS_FUNC:
    {
        if( rA > sigmaA ) return 0;
        const float uL = rA / sigmaA;
        // Falls smoothly from 1 at the centre to 0 at sigma; halfway, u = 0.5 gives 1 - 0.25 * 2 =
        // 0.5.
        return 1 - uL * uL * ( 3 - 2 * uL );
    }
    case ege_RBF_ONE_SIDE_CUBIC_SPLINE:
    {
        if( rA > sigmaA ) return 0;
        const float uL = rA / sigmaA;
        // The two pieces meet at u = 0.5, where this one gives 1 + 6 * 0.25 * ( -0.5 ) = 0.25 and
        // the cubic below 2 * 0.125 = 0.25.
        if( rA <= sigmaA / 2 ) return 1 + 6 * uL * uL * ( uL - 1 );
        const double oneMinusL = double( 1 - uL );
        return float( 2 * ( oneMinusL * oneMinusL * oneMinusL ) );
    }
    default: // the hairy kernels
        return float( std::sqrt( double( r2A + widthA ) ) );
    }
}

// The kernel matrix's diagonal: phi( 0 ) as the matrix holds it.
float kernelDiagonal( ege_RBFType typeA, float sigmaA, float widthA )
{
    // Must agree with kernelValue at distance 0, or the solved coefficients would not belong to
    // the sum that mapPoint forms. The default covers kernels 4 to 8, whose value at the centre is
    // 1.
    switch( typeA )
    {
    case ege_RBF_LINEAR:
    case ege_RBF_THIN_PLATE_SPLINE: return 0;
    case ege_RBF_HAIRY:
    case ege_RBF_HAIRY_AUTO: return sigmaA;
    case ege_RBF_HAIRY_AUTO_LOCAL: return float( std::sqrt( double( widthA ) ) );
    default: return 1;
    }
}

float coordinate( const ets_Float2DVec& pA, int32 axisA )
{
    return axisA == 0 ? pA.xE : pA.yE;
}

float coordinate( const ets_Float3DVec& pA, int32 axisA )
{
    return axisA == 0 ? pA.xE : ( axisA == 1 ? pA.yE : pA.zE );
}

void addTo( ets_Float2DVec& pA, const float* sumsA )
{
    // Reads two of the caller's three sums; the third stays 0 in 2D.
    pA.xE += sumsA[ 0 ];
    pA.yE += sumsA[ 1 ];
}

void addTo( ets_Float3DVec& pA, const float* sumsA )
{
    pA.xE += sumsA[ 0 ];
    pA.yE += sumsA[ 1 ];
    pA.zE += sumsA[ 2 ];
}

// Distances from the points' own operations, rounded to float.
template< class P >
void distances( const P& aA, const P& bA, float& r2A, float& rA )
{
    const P dL = aA - bA;
    r2A = float( dL.sqrNorm() );
    rA = float( dL.norm() );
}

} // namespace

// ================================================================ ege_RBFType

ege_RBFType ege_rbfType( ebs_String stringA )
{
    for( int32 iL = 0; iL < rbfTypeCount; ++iL )
        if( stringA == rbfTypeNamesS[ iL ] ) return ege_RBFType( iL + 1 );
    throw ert_Error( "ege_RBFType( ebs_String stringA ): invalid string '%s'", stringA.cStr() );
}

ebs_String ets_string( ege_RBFType typeA )
{
    if( !validType( typeA ) ) throw ert_Error( "ets_string( ege_RBFType ): invalid type number '%i'", int32( typeA ) );
    return ebs_String( rbfTypeNamesS[ typeA - 1 ] );
}

esm_OutStream& operator<<( esm_OutStream& outA, ege_RBFType typeA )
{
    ets_string( typeA ).writePlain( outA );
    return outA;
}

esm_InStream& operator>>( esm_InStream& inA, ege_RBFType& typeA )
{
    ebs_String wordL;
    wordL.readWord( inA );
    // An unknown word throws before the assignment, so typeA keeps its old value.
    typeA = ege_rbfType( wordL );
    return inA;
}

// ================================================================ ege_RBFMapBase

#define EGE_RBF_TEMPLATE                                                                                               \
    template< class Derived, class C, class AltT, class MapBase, auto IdA, int32 DimsA, int32 MinPointsA >
#define EGE_RBF_BASE ege_RBFMapBase< Derived, C, AltT, MapBase, IdA, DimsA, MinPointsA >

// Compares the inputs, not the fitted data. Because fitting rewrites sigma for kernels 5 and 10, a
// fitted warp can differ from an unfitted one with the same clusters by sigma alone.
EGE_RBF_TEMPLATE
bool EGE_RBF_BASE::operator==( const ebs_Object& objectA ) const
{
    if( !ebs_Object::operator==( objectA ) ) return false;
    const Derived& otherL = *ebs_cast< Derived >( &objectA );
    return typeE == otherL.typeE && altTypeE == otherL.altTypeE && sigmaE == otherL.sigmaE &&
           srcClusterE == otherL.srcClusterE && dstClusterE == otherL.dstClusterE;
}

EGE_RBF_TEMPLATE
esm_OutStream& EGE_RBF_BASE::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, this->classId(), warpVersion, false );
    if( !outA.ascii() )
    {
        // The binary form has no labels between the fields, so read must take them in exactly this
        // order.
        outA << srcClusterE << dstClusterE;
        outA.write( int32( typeE ) );
        outA.write( int32( altTypeE ) );
        outA.write( sigmaE );
        return outA;
    }
    outA.write( "src cluster = " );
    outA << srcClusterE;
    outA.write( "\ndst cluster = " );
    outA << dstClusterE;
    outA.write( "\ntype = " );
    outA << typeE;
    outA.write( "\nalt type = " );
    outA << altTypeE;
    outA.write( "\nsigma = " );
    outA.write( sigmaE );
    outA.write( "\n" );
    return outA;
}

EGE_RBF_TEMPLATE
esm_InStream& EGE_RBF_BASE::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, this->classId(), warpVersion, false );
    // Dropped before anything is replaced: new clusters of the same size would otherwise pass
    // fitted() and be mapped with the old coefficients.
    unfit();
    if( inA.ascii() ) inA.expect( "src cluster =" );
    inA >> srcClusterE;
    if( inA.ascii() ) inA.expect( "dst cluster =" );
    inA >> dstClusterE;
    if( inA.ascii() )
    {
        inA.expect( "type =" );
        inA >> typeE;
        inA.expect( "alt type =" );
        inA >> altTypeE;
        inA.expect( "sigma =" );
        inA.read( sigmaE );
        return inA;
    }
    // Read as plain integers so that the ranges are checked before the values become enums. The
    // clusters have been replaced by then, even when a number is refused.
    int32 typeL = 0, altTypeL = 0;
    inA.read( typeL );
    inA.read( altTypeL );
    if( !validType( typeL ) || altTypeL < ets_IDENTITY || altTypeL > ets_RIGID_MIRROR_L2 )
        inA.parseError( "%s:\nkernel %i or fit kind %i is not defined", Derived::readSignature, typeL, altTypeL );
    typeE = ege_RBFType( typeL );
    altTypeE = ets_AltType( altTypeL );
    inA.read( sigmaE );
    return inA;
}

EGE_RBF_TEMPLATE
void EGE_RBF_BASE::copyFields( const ege_RBFMapBase& otherA )
{
    // Self-assignment changes nothing and so keeps the existing fit.
    if( &otherA == this ) return;
    srcClusterE.assign( otherA.srcClusterE );
    dstClusterE.assign( otherA.dstClusterE );
    typeE = otherA.typeE;
    altTypeE = otherA.altTypeE;
    sigmaE = otherA.sigmaE;
    unfit();
}

EGE_RBF_TEMPLATE
void EGE_RBF_BASE::clear()
{
    // Asked before the clusters are emptied, since fitted() compares the fitted size with the
    // source cluster's. A fit that was current is then re-marked for size 0, so the next map uses
    // the affine part as it is instead of calling init on empty clusters.
    const bool fittedL = fitted();
    srcClusterE.clear();
    dstClusterE.clear();
    for( ebs_FloatArr& coeffsL : coeffsE ) coeffsL.release();
    localWidthsE.release();
    kernelE = false;
    // The affine part now stands alone for the empty clusters.
    if( fittedL ) fitSizeE = 0;
}

EGE_RBF_TEMPLATE
bool EGE_RBF_BASE::fitted() const
{
    return fitSizeE >= 0 && fitSizeE == srcClusterE.size() && fitTypeE == typeE && fitAltTypeE == altTypeE;
}

EGE_RBF_TEMPLATE
void EGE_RBF_BASE::init() const
{
    const int32 nL = srcClusterE.size();
    if( dstClusterE.size() != nL )
        throw ert_Error( "%s: source and destination clusters have incompatible size '%d' '%d'", Derived::initSignature,
                         nL, dstClusterE.size() );
    // The limit applies only where a kernel system would be solved: 600 pairs with
    // ege_RBF_IDENTITY pass. This check and the size check come before unfit(), so their errors
    // leave an earlier fit usable.
    if( nL > ege_RBF_MAX_POINTS && nL >= MinPointsA && typeE != ege_RBF_IDENTITY )
        throw ert_Error( "%s:\n%i point pairs are more than the %i a warp fits", Derived::initSignature, nL,
                         ege_RBF_MAX_POINTS );
    // From here on an exception leaves the warp marked unfitted, so the next map tries the fit
    // again rather than using a half-replaced one.
    unfit();
    kernelE = false;
    altE = srcClusterE.alt( dstClusterE, altTypeE );
    // Records what the fit belongs to, in the terms fitted() compares. It is called last on each
    // successful path.
    const auto fittedL = [ & ]( bool kernelA )
    {
        kernelE = kernelA;
        fitSizeE = nL;
        fitTypeE = typeE;
        fitAltTypeE = altTypeE;
    };
    if( nL < MinPointsA || typeE == ege_RBF_IDENTITY ) return fittedL( false );
    if( !validType( typeE ) )
        throw ert_Error( "estimateRBFTransform: undefined radial basis function type '%d'", int32( typeE ) );
    checkSigma( typeE, sigmaE, Derived::initSignature );

    // The smallest squared distance of two source points, and for the local
    // kernels each point's own: s_0 to any other point, s_i (i >= 1) to the
    // points before it.
    float smallestL = FLT_MAX;
    int32 closeIL = 0, closeJL = 0;
    if( usesLocalWidths( typeE ) )
    {
        // Starting at FLT_MAX lets the first measured distance replace the entry.
        localWidthsE.size( nL );
        localWidthsE.fill( FLT_MAX );
    }
    // Visits each pair once. For points at 0, 3 and 4 on a line the squared distances are 9, 16
    // and 1, which gives the local widths 9, 9 and 1 and the smallest distance 1.
    for( int32 iL = 1; iL < nL; ++iL )
        for( int32 jL = 0; jL < iL; ++jL )
        {
            float r2L = 0, rL = 0;
            distances( srcClusterE[ iL ], srcClusterE[ jL ], r2L, rL );
            if( r2L < smallestL )
            {
                smallestL = r2L;
                closeIL = iL;
                closeJL = jL;
            }
            if( !usesLocalWidths( typeE ) ) continue;
            if( r2L < localWidthsE[ iL ] ) localWidthsE[ iL ] = r2L;
            // Point 0 has no earlier points, so its width is gathered from the pairs in which it
            // is the earlier one.
            if( jL == 0 && r2L < localWidthsE[ 0 ] ) localWidthsE[ 0 ] = r2L;
        }
    // Distinct points can end here too: 1e-23 apart, their squared distance of 1e-46 rounds to 0
    // as a float.
    if( smallestL == 0 )
    {
        // Equal source points cannot be interpolated apart: every automatic
        // width would be 0 and the kernel matrix is singular.
        ert_warning( "%s: source points %i and %i coincide; the warp keeps its affine part alone\n",
                     Derived::initSignature, closeJL, closeIL );
        // Recorded as a finished fit, so later maps neither repeat the search nor the warning.
        return fittedL( false );
    }
    // Stored because mapPoint gets the width back as sigma squared: a smallest squared distance of
    // 9 stores sigma 3.
    if( typeE == ege_RBF_GAUSSIAN_AUTO || typeE == ege_RBF_HAIRY_AUTO )
        sigmaE = float( std::sqrt( double( smallestL ) ) );

    // The symmetric kernel matrix from its lower triangle; the pair (i, j),
    // j < i, takes the width of its later point i.
    const float squaredSigmaL = sigmaE * sigmaE;
    const auto widthOf = [ & ]( int32 iA )
    {
        if( usesLocalWidths( typeE ) ) return localWidthsE[ iA ];
        // The unrounded width, which can differ in the last digit from the square of the stored
        // sigma.
        if( typeE == ege_RBF_GAUSSIAN_AUTO || typeE == ege_RBF_HAIRY_AUTO ) return smallestL;
        return squaredSigmaL;
    };
    ets_FloatMat kernelL( nL, nL );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const float widthL = widthOf( iL );
        for( int32 jL = 0; jL < iL; ++jL )
        {
            float r2L = 0, rL = 0;
            distances( srcClusterE[ iL ], srcClusterE[ jL ], r2L, rL );
            kernelL[ iL ][ jL ] = kernelValue( typeE, r2L, rL, sigmaE, widthL );
        }
        kernelL[ iL ][ iL ] = kernelDiagonal( typeE, sigmaE, widthL );
    }
    for( int32 iL = 0; iL < nL; ++iL )
        for( int32 jL = iL + 1; jL < nL; ++jL ) kernelL[ iL ][ jL ] = kernelL[ jL ][ iL ];

    // What the affine part leaves over, axis by axis.
    C mappedL( srcClusterE );
    // Works on a copy because transform changes the cluster in place, while the original source
    // points remain the kernel centres.
    mappedL.transform( altE );
    ets_FloatVec residualL;
    residualL.size( nL );
    for( int32 axisL = 0; axisL < DimsA; ++axisL )
    {
        // If a destination has x = 5 and the affine part gives 4.5, the kernel sum has to supply
        // 0.5 at that source point.
        for( int32 iL = 0; iL < nL; ++iL )
            residualL[ iL ] = coordinate( dstClusterE[ iL ], axisL ) - coordinate( mappedL[ iL ], axisL );
        bool successL = true;
        // The axes share one matrix and differ only in the right-hand side, so solve has to leave
        // kernelL as it was.
        coeffsE[ axisL ] = kernelL.solve( residualL, &successL );
        if( !successL ) ert_warning( "init: matrix inversion failed for %sCoeffs.\n", axisNamesS[ axisL ] );
    }
    // Reached after a failed solve as well, so that maps do not run the same fit again on every
    // call.
    fittedL( true );
}

EGE_RBF_TEMPLATE
template< class P >
void EGE_RBF_BASE::mapPoint( const P& inA, P& outA ) const
{
    if( !fitted() ) init();
    // The copy allows outA to be inA: altE.map overwrites outA before the distances are measured
    // from the unmapped point.
    const P inL = inA;
    altE.map( inL, outA );
    if( !kernelE ) return;
    if( !validType( typeE ) )
        throw ert_Error( "%s: undefined radial basis function type %d", Derived::mapSignature, int32( typeE ) );
    // Checked again because fitted() does not notice a sigma changed since the fit.
    checkSigma( typeE, sigmaE, Derived::mapSignature );
    const float squaredSigmaL = sigmaE * sigmaE;
    float sumsL[ 3 ] = {};
    for( int32 iL = 0; iL < srcClusterE.size(); ++iL )
    {
        float r2L = 0, rL = 0;
        distances( inL, srcClusterE[ iL ], r2L, rL );
        // The local kernels use the width of the source point being summed, whichever pair width
        // the matrix held.
        const float phiL =
            kernelValue( typeE, r2L, rL, sigmaE, usesLocalWidths( typeE ) ? localWidthsE[ iL ] : squaredSigmaL );
        // With the linear kernel, sources at distances 3 and 4 and x coefficients 0.5 and -0.25
        // add 1.5 - 1 = 0.5 to x.
        for( int32 axisL = 0; axisL < DimsA; ++axisL ) sumsL[ axisL ] += phiL * coeffsE[ axisL ][ iL ];
    }
    addTo( outA, sumsL );
}

// The member definitions are in this source file and the header declares these instantiations
// extern, so a further warp class needs its own line here and there.
template class ege_RBFMapBase< ege_RBFMap2D, ege_Cluster2D, ets_Float2DAlt, ets_VectorMap2D, ege_ID_RBF_MAP_2D, 2, 3 >;
template class ege_RBFMapBase< ege_RBFMap3D, ege_Cluster3D, ets_Float3DAlt, ets_VectorMap3D, ege_ID_RBF_MAP_3D, 3, 4 >;

// ================================================================ ege_RBFMap2D

ege_RBFMap2D& ege_RBFMap2D::operator=( const ege_RBFMap2D& mapA )
{
    copyFields( mapA );
    return *this;
}

// The cast selects the assignment from ebs_Object; without it the call would pick this same
// overload and recurse without end.
ets_VectorMap2D& ege_RBFMap2D::operator=( const ets_VectorMap2D& mapA )
{
    operator=( static_cast< const ebs_Object& >( mapA ) );
    return *this;
}

const ets_VectorMap2D& ege_RBFMap2D::map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const
{
    return project( inVecA, outVecA );
}

const ets_VectorMap2D& ege_RBFMap2D::project( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const
{
    mapPoint( inVecA, outVecA );
    return *this;
}

// ================================================================ ege_RBFMap3D

ege_RBFMap3D& ege_RBFMap3D::operator=( const ege_RBFMap3D& mapA )
{
    // copyFields has its own self test, but without this one a self-assignment would still go on
    // to refit.
    if( &mapA == this ) return *this;
    copyFields( mapA );
    // When this throws, the fields are already copied and the previous values are gone.
    init();
    return *this;
}

const ets_VectorMap3D& ege_RBFMap3D::map( const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA ) const
{
    mapPoint( inVecA, outVecA );
    return *this;
}
