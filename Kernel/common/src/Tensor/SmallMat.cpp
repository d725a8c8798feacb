/*
 * Implements storage, comparison and arithmetic for three small matrix classes. Tables of member
 * pointers list the elements of each class in row order, and the shared templates for writing,
 * reading and comparing walk these tables. The double matrix is stored as bare rows, while the two
 * float matrices put a class header in front. The float matrices also act as linear maps, and
 * their inversion and scaling start from det(), with an exactly zero determinant handled before
 * any division or logarithm.
 */
#include "Tensor/SmallMat.h"

#include <cmath>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"

namespace
{

// The rows of a matrix whose elements the member pointers name in row
// order: text "( ( a, b ), ( c, d ) )", binary the raw elements. Reading sets
// the elements only when all were read.
template< class M, class T, int32 N >
void writeRows( esm_OutStream& outA, const M& matA, T M::* const ( &elementsA )[ N ], int32 colsA )
{
    // The elements are separate members, so they are gathered into one array from which
    // ets_writeTuple can take a row at a time.
    T valuesL[ N ];
    for( int32 iL = 0; iL < N; ++iL ) valuesL[ iL ] = matA.*elementsA[ iL ];
    if( outA.ascii() ) outA.write( "( " );
    // With N = 9 and colsA = 3 the rows start at 0, 3 and 6, and the loop ends at rL = 3 because 9
    // is not below 9. N must be a multiple of colsA, or the last row would run past the array.
    for( int32 rL = 0; rL * colsA < N; ++rL )
    {
        if( rL > 0 && outA.ascii() ) outA.write( ", " );
        ets_writeTuple( outA, valuesL + rL * colsA, colsA );
    }
    if( outA.ascii() ) outA.write( " )" );
}

template< class M, class T, int32 N >
void readRows( esm_InStream& inA, M& matA, T M::* const ( &elementsA )[ N ], int32 colsA )
{
    T valuesL[ N ];
    // The brackets and commas mirror those of writeRows; in binary there are none, and the
    // elements follow each other directly.
    if( inA.ascii() ) inA.expect( "(" );
    for( int32 rL = 0; rL * colsA < N; ++rL )
    {
        if( rL > 0 && inA.ascii() ) inA.expect( "," );
        ets_readTuple( inA, valuesL + rL * colsA, colsA );
    }
    if( inA.ascii() ) inA.expect( ")" );
    for( int32 iL = 0; iL < N; ++iL ) matA.*elementsA[ iL ] = valuesL[ iL ];
}

// The order of these tables is the storage order. Swapping two entries would make existing data
// load into the wrong elements, and a left-out entry would be neither stored nor compared.
constexpr double ets_Double3DMat::* double3DS[] = {
    &ets_Double3DMat::xxE, &ets_Double3DMat::xyE, &ets_Double3DMat::xzE, &ets_Double3DMat::yxE, &ets_Double3DMat::yyE,
    &ets_Double3DMat::yzE, &ets_Double3DMat::zxE, &ets_Double3DMat::zyE, &ets_Double3DMat::zzE };
constexpr float ets_Float2DMat::* float2DS[] = { &ets_Float2DMat::xxE, &ets_Float2DMat::xyE, &ets_Float2DMat::yxE,
                                                 &ets_Float2DMat::yyE };
constexpr float ets_Float3DMat::* float3DS[] = {
    &ets_Float3DMat::xxE, &ets_Float3DMat::xyE, &ets_Float3DMat::xzE, &ets_Float3DMat::yxE, &ets_Float3DMat::yyE,
    &ets_Float3DMat::yzE, &ets_Float3DMat::zxE, &ets_Float3DMat::zyE, &ets_Float3DMat::zzE };

// All elements named by the member pointers equal by equalA.
template< class M, class T, int32 N, class Equal >
bool equalElements( const M& aA, const M& bA, T M::* const ( &elementsA )[ N ], Equal equalA )
{
    // Stops at the first pair that differs. The rule comes from the caller, which lets the exact
    // and the tolerant comparisons share this loop.
    for( int32 iL = 0; iL < N; ++iL )
        if( !equalA( aA.*elementsA[ iL ], bA.*elementsA[ iL ] ) ) return false;
    return true;
}

} // namespace

// ================================================================ ets_Double3DMat


const ebs_ClassId& ets_Double3DMat::classId() const
{
    // This class does not derive from ebs_Class, so it looks up its own row by id.
    return ebs_classRow( ets_ID_DOUBLE_3D_MAT );
}

esm_OutStream& ets_Double3DMat::write( esm_OutStream& outA ) const
{
    writeRows( outA, *this, double3DS, 3 );
    return outA;
}

esm_InStream& ets_Double3DMat::read( esm_InStream& inA )
{
    readRows( inA, *this, double3DS, 3 );
    return inA;
}

bool ets_Double3DMat::operator==( const ets_Double3DMat& matA ) const
{
    return equalElements( *this, matA, double3DS, ets_doubleEqual );
}

esm_OutStream& operator<<( esm_OutStream& outA, const ets_Double3DMat& matA )
{
    // Forwards to the virtual write, so a derived matrix is written in its own form.
    return matA.write( outA );
}

esm_InStream& operator>>( esm_InStream& inA, ets_Double3DMat& matA )
{
    return matA.read( inA );
}

// ================================================================ ets_Float2DMat


ets_VectorMap2D& ets_Float2DMat::operator=( const ets_VectorMap2D& mapA )
{
    copy( mapA );
    return *this;
}

esm_OutStream& ets_Float2DMat::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeRows( outA, *this, float2DS, 2 );
    return outA;
}

esm_InStream& ets_Float2DMat::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readRows( inA, *this, float2DS, 2 );
    return inA;
}

ets_Float2DVec ets_Float2DMat::map( const ets_Float2DVec& inVecA ) const
{
    return ets_Float2DVec( xxE * inVecA.xE + xyE * inVecA.yE, yxE * inVecA.xE + yyE * inVecA.yE );
}

const ets_VectorMap2D& ets_Float2DMat::map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const
{
    // The input is copied first so that inVecA and outVecA may be the same vector; otherwise the
    // new x would enter the sum for y.
    const float xL = inVecA.xE;
    const float yL = inVecA.yE;
    outVecA.xE = xxE * xL + xyE * yL;
    outVecA.yE = yxE * xL + yyE * yL;
    return *this;
}

ets_Float2DMat ets_Float2DMat::operator*( const ets_Float2DMat& matA ) const
{
    return ets_Float2DMat( xxE * matA.xxE + xyE * matA.yxE, xxE * matA.xyE + xyE * matA.yyE,
                           yxE * matA.xxE + yyE * matA.yxE, yxE * matA.xyE + yyE * matA.yyE );
}

ets_Float2DMat& ets_Float2DMat::operator*=( float factorA )
{
    xxE *= factorA, xyE *= factorA;
    yxE *= factorA, yyE *= factorA;
    return *this;
}

bool ets_Float2DMat::sameElements( const ets_Float2DMat& matA ) const
{
    // Plain float equality: 0 and -0 count as equal, and a matrix holding a NaN differs even from
    // itself.
    return equalElements( *this, matA, float2DS, []( float aA, float bA ) { return aA == bA; } );
}

float ets_Float2DMat::det() const
{
    return xxE * yyE - xyE * yxE;
}

ets_Float2DMat& ets_Float2DMat::invert()
{
    const float detL = det();
    // Only an exact zero is caught here; a tiny determinant still goes on to the division and can
    // give very large elements.
    if( detL == 0 ) return *this = ets_Float2DMat();
    // For rows (2, 0) and (0, 4) the determinant is 8 and rL is 0.125, which gives (0.5, 0) and
    // (0, 0.25). The new matrix is complete before it is assigned, so each element is computed
    // from the old ones.
    const float rL = 1.0f / detL;
    *this = ets_Float2DMat( yyE * rL, -xyE * rL, -yxE * rL, xxE * rL );
    return *this;
}

ets_Float2DMat& ets_Float2DMat::rotation( float angleA )
{
    const double cosL = std::cos( double( angleA ) );
    const double sinL = std::sin( double( angleA ) );
    // Overwrites all four elements, so the earlier content does not matter. The first column is
    // (cos, sin): a quarter turn takes (1, 0) to (0, 1), up to rounding.
    xxE = yyE = float( cosL );
    yxE = float( sinL );
    xyE = float( -sinL );
    return *this;
}

ets_Float2DMat& ets_Float2DMat::setIdentity()
{
    return *this = ets_Float2DMat( 1, 0, 0, 1 );
}

// ================================================================ ets_Float3DMat

ets_Float3DMat::ets_Float3DMat( float xxA, float xyA, float xzA, float yxA, float yyA, float yzA, float zxA, float zyA,
                                float zzA )
    : xxE( xxA ), xyE( xyA ), xzE( xzA ), yxE( yxA ), yyE( yyA ), yzE( yzA ), zxE( zxA ), zyE( zyA ), zzE( zzA )
{
}


esm_OutStream& ets_Float3DMat::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeRows( outA, *this, float3DS, 3 );
    return outA;
}

esm_InStream& ets_Float3DMat::read( esm_InStream& inA )
{
    ebs_ClassId headerL;
    // An id of 0 means that no class header lies ahead, and the rows are read at once. The peek
    // must not consume the header, because ebs_Object::read reads it again.
    if( headerL.peek( inA ).id() != 0 ) ebs_Object::read( inA );
    readRows( inA, *this, float3DS, 3 );
    return inA;
}

ets_Float3DVec ets_Float3DMat::map( const ets_Float3DVec& inVecA ) const
{
    ets_Float3DVec outL;
    // Delegates to the overload with an output vector, which keeps the formula in one place.
    map( inVecA, outL );
    return outL;
}

const ets_VectorMap3D& ets_Float3DMat::map( const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA ) const
{
    // As in the 2D map, the copies allow the output to be the input vector.
    const float xL = inVecA.xE;
    const float yL = inVecA.yE;
    const float zL = inVecA.zE;
    outVecA.xE = xxE * xL + xyE * yL + xzE * zL;
    outVecA.yE = yxE * xL + yyE * yL + yzE * zL;
    outVecA.zE = zxE * xL + zyE * yL + zzE * zL;
    return *this;
}

ets_Float3DMat ets_Float3DMat::operator*( const ets_Float3DMat& matA ) const
{
    const ets_Float3DMat& bL = matA;
    // Each element is a row of this matrix times a column of matA. The result is a new object, so
    // both operands stay unchanged and may be the same matrix.
    return ets_Float3DMat( xxE * bL.xxE + xyE * bL.yxE + xzE * bL.zxE, xxE * bL.xyE + xyE * bL.yyE + xzE * bL.zyE,
                           xxE * bL.xzE + xyE * bL.yzE + xzE * bL.zzE, yxE * bL.xxE + yyE * bL.yxE + yzE * bL.zxE,
                           yxE * bL.xyE + yyE * bL.yyE + yzE * bL.zyE, yxE * bL.xzE + yyE * bL.yzE + yzE * bL.zzE,
                           zxE * bL.xxE + zyE * bL.yxE + zzE * bL.zxE, zxE * bL.xyE + zyE * bL.yyE + zzE * bL.zyE,
                           zxE * bL.xzE + zyE * bL.yzE + zzE * bL.zzE );
}

ets_Float3DMat ets_Float3DMat::operator*( float factorA ) const
{
    ets_Float3DMat productL = *this;
    productL *= factorA;
    return productL;
}

ets_Float3DMat& ets_Float3DMat::operator*=( float factorA )
{
    xxE *= factorA, xyE *= factorA, xzE *= factorA;
    yxE *= factorA, yyE *= factorA, yzE *= factorA;
    zxE *= factorA, zyE *= factorA, zzE *= factorA;
    return *this;
}

bool ets_Float3DMat::sameElements( const ets_Float3DMat& matA ) const
{
    return equalElements( *this, matA, float3DS, ebs_floatEqual );
}

float ets_Float3DMat::det() const
{
    // Regrouping these terms can change the rounding, and with it whether invert and normalizeDet
    // see an exact zero.
    return xyE * yzE * zxE + xxE * yyE * zzE + xzE * yxE * zyE - xxE * yzE * zyE - xyE * yxE * zzE - xzE * yyE * zxE;
}

ets_Float3DMat& ets_Float3DMat::invert()
{
    const float detL = det();
    if( detL == 0 ) return *this = ets_Float3DMat();
    // The cofactors below are already transposed. For the diagonal 1, 2, 4 the determinant is 8,
    // and the products 8, 4 and 2 times 0.125 give the diagonal 1, 0.5, 0.25.
    const float rL = 1.0f / detL;
    *this = ets_Float3DMat( ( yyE * zzE - yzE * zyE ) * rL, ( xzE * zyE - xyE * zzE ) * rL, ( xyE * yzE - xzE * yyE ) * rL,
                            ( yzE * zxE - yxE * zzE ) * rL, ( xxE * zzE - xzE * zxE ) * rL, ( xzE * yxE - xxE * yzE ) * rL,
                            ( yxE * zyE - yyE * zxE ) * rL, ( xyE * zxE - xxE * zyE ) * rL, ( xxE * yyE - xyE * yxE ) * rL );
    return *this;
}

ets_Float3DMat& ets_Float3DMat::normalizeDet()
{
    const float detL = det();
    // Without this exit the logarithm of 0 would be minus infinity and the factor infinite.
    if( detL == 0 ) return *this;
    // Not exactly -1/3: the constant has fifteen decimal threes.
    const float factorL = float( std::exp( std::log( std::fabs( double( detL ) ) ) * -0.333333333333333 ) );
    // Scaling all nine elements by s multiplies the determinant by s cubed, hence the inverse cube
    // root: determinant 8 gives a factor of about 0.5. The root is taken of the absolute value, so
    // a negative determinant ends near -1 and keeps its sign.
    xxE *= factorL, xyE *= factorL, xzE *= factorL;
    yxE *= factorL, yyE *= factorL, yzE *= factorL;
    zxE *= factorL, zyE *= factorL, zzE *= factorL;
    return *this;
}

ets_Float3DMat& ets_Float3DMat::setIdentity()
{
    return *this = ets_Float3DMat( 1, 0, 0, 0, 1, 0, 0, 0, 1 );
}
