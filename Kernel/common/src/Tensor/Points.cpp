/*
 * Implements arithmetic, comparison, conversion and streaming for the small point types. Streaming
 * takes one path for all of them: the stream operators call the virtual write or read, which
 * passes the point and its table of member pointers to the field helpers, and these move the
 * values through a local array to the tuple functions. The stream's ascii mode alone decides
 * between marks and raw values, so writer and reader must agree on it. Lengths build on sqrNorm,
 * and normalizing builds on norm.
 */
#include "Tensor/Points.h"

#include <cmath>

#include "Basic/Functions.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/TypedArr.h"

namespace
{

// Sums of integer points wrap instead of overflowing.
int32 wrappingAdd( int32 aA, int32 bA )
{
    // Signed overflow is undefined in C++, so the sum is formed in uint32: 2147483647 + 1 becomes
    // -2147483648.
    return int32( uint32( aA ) + uint32( bA ) );
}

int32 wrappingSub( int32 aA, int32 bA )
{
    return int32( uint32( aA ) - uint32( bA ) );
}

// These tables fix the order of the coordinates in the stream. Write and read share them, so
// reordering an entry changes the stored form and makes earlier data load into the wrong
// coordinates.
constexpr float ets_Float2DVec::* float2DS[] = { &ets_Float2DVec::xE, &ets_Float2DVec::yE };
constexpr float ets_Float3DVec::* float3DS[] = { &ets_Float3DVec::xE, &ets_Float3DVec::yE, &ets_Float3DVec::zE };
constexpr int32 ets_Int2DVec::* int2DS[] = { &ets_Int2DVec::xE, &ets_Int2DVec::yE };
constexpr int32 ets_Int3DVec::* int3DS[] = { &ets_Int3DVec::xE, &ets_Int3DVec::yE, &ets_Int3DVec::zE };
constexpr double ets_Double2DVec::* double2DS[] = { &ets_Double2DVec::xE, &ets_Double2DVec::yE };

} // namespace

bool ets_doubleEqual( double value1A, double value2A )
{
    const double abs1L = std::fabs( value1A );
    const double abs2L = std::fabs( value2A );
    // The tolerance grows with the larger magnitude: 10000 and 10001 differ by 1, within 1.0001,
    // and are equal, while 1 and 1.001 differ by 0.001, beyond about 0.0001, and are not. The
    // bound is inclusive so that 0 equals 0.
    return std::fabs( value1A - value2A ) <= ( abs1L > abs2L ? abs1L : abs2L ) * 0.0001;
}

template< class T >
void ets_writeTuple( esm_OutStream& outA, const T* valuesA, int32 countA )
{
    if( !outA.ascii() )
    {
        // No count is stored with the raw values, so the reader has to ask for the same countA and
        // element type.
        for( int32 iL = 0; iL < countA; ++iL ) outA.write( valuesA[ iL ] );
        return;
    }
    outA.write( "( " );
    for( int32 iL = 0; iL < countA; ++iL )
    {
        // The separator goes before each value but the first, so no comma trails: two values give
        // "( 1, 2 )".
        if( iL > 0 ) outA.write( ", " );
        outA.write( valuesA[ iL ] );
    }
    outA.write( " )" );
}

template< class T >
void ets_readTuple( esm_InStream& inA, T* valuesA, int32 countA )
{
    if( !inA.ascii() )
    {
        for( int32 iL = 0; iL < countA; ++iL ) inA.read( valuesA[ iL ] );
        return;
    }
    inA.expect( "(" );
    for( int32 iL = 0; iL < countA; ++iL )
    {
        if( iL > 0 ) inA.expect( "," );
        inA.read( valuesA[ iL ] );
    }
    inA.expect( ")" );
}

// The header only declares the tuple templates, and their bodies are visible here alone. Its field
// helpers link against these instantiations, so a point with another coordinate type needs its own
// write and read pair added here.
template void ets_writeTuple< float >( esm_OutStream&, const float*, int32 );
template void ets_writeTuple< int32 >( esm_OutStream&, const int32*, int32 );
template void ets_writeTuple< double >( esm_OutStream&, const double*, int32 );
template void ets_readTuple< float >( esm_InStream&, float*, int32 );
template void ets_readTuple< int32 >( esm_InStream&, int32*, int32 );
template void ets_readTuple< double >( esm_InStream&, double*, int32 );

// ================================================================ ets_Float2DVec

ets_Float2DVec& ets_Float2DVec::operator=( const ets_Int2DVec& vecA )
{
    // A float holds integers exactly only up to 2^24 in magnitude; beyond that the conversion may
    // round, as 16777217 becomes 16777216.
    xE = float( vecA.xE );
    yE = float( vecA.yE );
    return *this;
}

const ebs_ClassId& ets_Float2DVec::classId() const
{
    return ebs_classRow( ets_ID_FLOAT_2D_VEC );
}

esm_OutStream& ets_Float2DVec::write( esm_OutStream& outA ) const
{
    ets_writeFields( outA, *this, float2DS );
    return outA;
}

esm_InStream& ets_Float2DVec::read( esm_InStream& inA )
{
    // The coordinates are assigned after the closing mark has been read, not one by one as they
    // arrive.
    ets_readFields( inA, *this, float2DS );
    return inA;
}

ets_Float2DVec& ets_Float2DVec::operator+=( const ets_Float2DVec& vecA )
{
    xE += vecA.xE;
    yE += vecA.yE;
    return *this;
}

ets_Float2DVec& ets_Float2DVec::operator-=( const ets_Float2DVec& vecA )
{
    xE -= vecA.xE;
    yE -= vecA.yE;
    return *this;
}

ets_Float2DVec& ets_Float2DVec::operator*=( float factorA )
{
    xE *= factorA;
    yE *= factorA;
    return *this;
}

bool ets_Float2DVec::operator==( const ets_Float2DVec& vecA ) const
{
    // Each coordinate is judged against its own size, not the point's length: (1000, 0) and (1000,
    // 0.001) differ, since zero equals only zero.
    return ebs_floatEqual( xE, vecA.xE ) && ebs_floatEqual( yE, vecA.yE );
}

double ets_Float2DVec::sqrNorm() const
{
    // The squares are summed before the widening, so the double result has float precision and
    // range: a coordinate of 2e19 already squares to more than the largest float.
    return double( xE * xE + yE * yE );
}

double ets_Float2DVec::norm() const
{
    return std::sqrt( sqrNorm() );
}

ets_Float2DVec operator+( const ets_Float2DVec& aA, const ets_Float2DVec& bA )
{
    return ets_Float2DVec( aA.xE + bA.xE, aA.yE + bA.yE );
}

ets_Float2DVec operator-( const ets_Float2DVec& aA, const ets_Float2DVec& bA )
{
    return ets_Float2DVec( aA.xE - bA.xE, aA.yE - bA.yE );
}

// ================================================================ ets_Float3DVec

ets_Float3DVec& ets_Float3DVec::operator=( const ets_Float2DVec& vecA )
{
    xE = vecA.xE;
    yE = vecA.yE;
    // Clears the old z, which would otherwise survive the assignment of a 2D point.
    zE = 0;
    return *this;
}

const ebs_ClassId& ets_Float3DVec::classId() const
{
    return ebs_classRow( ets_ID_FLOAT_3D_VEC );
}

esm_OutStream& ets_Float3DVec::write( esm_OutStream& outA ) const
{
    ets_writeFields( outA, *this, float3DS );
    return outA;
}

esm_InStream& ets_Float3DVec::read( esm_InStream& inA )
{
    ets_readFields( inA, *this, float3DS );
    return inA;
}

ets_Float3DVec& ets_Float3DVec::operator+=( const ets_Float3DVec& vecA )
{
    xE += vecA.xE;
    yE += vecA.yE;
    zE += vecA.zE;
    return *this;
}

ets_Float3DVec& ets_Float3DVec::operator-=( const ets_Float3DVec& vecA )
{
    xE -= vecA.xE;
    yE -= vecA.yE;
    zE -= vecA.zE;
    return *this;
}

ets_Float3DVec& ets_Float3DVec::operator*=( float factorA )
{
    xE *= factorA;
    yE *= factorA;
    zE *= factorA;
    return *this;
}

ets_Float3DVec ets_Float3DVec::cross( const ets_Float3DVec& aA, const ets_Float3DVec& bA )
{
    // The order of the arguments sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and
    // swapped gives (0, 0, -1).
    return ets_Float3DVec( aA.yE * bA.zE - aA.zE * bA.yE, aA.zE * bA.xE - aA.xE * bA.zE, aA.xE * bA.yE - aA.yE * bA.xE );
}

bool ets_Float3DVec::operator==( const ets_Float3DVec& vecA ) const
{
    return ebs_floatEqual( xE, vecA.xE ) && ebs_floatEqual( yE, vecA.yE ) && ebs_floatEqual( zE, vecA.zE );
}

double ets_Float3DVec::sqrNorm() const
{
    return double( xE * xE + yE * yE + zE * zE );
}

double ets_Float3DVec::norm() const
{
    return std::sqrt( sqrNorm() );
}

ets_Float3DVec& ets_Float3DVec::normalize()
{
    const float lengthL = float( norm() );
    // Avoids the division by zero. Coordinates so small that their float squares underflow, such
    // as 1e-30, also yield length 0 and are left unscaled.
    if( lengthL == 0 ) return *this;
    return operator*=( 1.0f / lengthL );
}

ets_Float3DVec operator+( const ets_Float3DVec& aA, const ets_Float3DVec& bA )
{
    return ets_Float3DVec( aA.xE + bA.xE, aA.yE + bA.yE, aA.zE + bA.zE );
}

ets_Float3DVec operator-( const ets_Float3DVec& aA, const ets_Float3DVec& bA )
{
    return ets_Float3DVec( aA.xE - bA.xE, aA.yE - bA.yE, aA.zE - bA.zE );
}

// ================================================================ ets_Int2DVec

ets_Int2DVec::ets_Int2DVec( const ets_Double2DVec& vecA ) : xE( ebs_toInt32( vecA.xE ) ), yE( ebs_toInt32( vecA.yE ) ) {}

ets_Int2DVec& ets_Int2DVec::operator=( const ets_Double2DVec& vecA )
{
    // The fraction is dropped, not rounded: 2.9 becomes 2 and -2.9 becomes -2.
    xE = ebs_toInt32( vecA.xE );
    yE = ebs_toInt32( vecA.yE );
    return *this;
}

ets_Int2DVec& ets_Int2DVec::operator=( const ets_Float2DVec& vecA )
{
    xE = ebs_toInt32( vecA.xE );
    yE = ebs_toInt32( vecA.yE );
    return *this;
}

const ebs_ClassId& ets_Int2DVec::classId() const
{
    return ebs_classRow( ets_ID_INT_2D_VEC );
}

esm_OutStream& ets_Int2DVec::write( esm_OutStream& outA ) const
{
    ets_writeFields( outA, *this, int2DS );
    return outA;
}

esm_InStream& ets_Int2DVec::read( esm_InStream& inA )
{
    ets_readFields( inA, *this, int2DS );
    return inA;
}

ets_Int2DVec& ets_Int2DVec::operator+=( const ets_Int2DVec& vecA )
{
    xE = wrappingAdd( xE, vecA.xE );
    yE = wrappingAdd( yE, vecA.yE );
    return *this;
}

ets_Int2DVec& ets_Int2DVec::operator-=( const ets_Int2DVec& vecA )
{
    xE = wrappingSub( xE, vecA.xE );
    yE = wrappingSub( yE, vecA.yE );
    return *this;
}

ets_Int2DVec& ets_Int2DVec::operator*=( double factorA )
{
    // Each int32 is exact as a double, so the fraction is lost only once, after the product: 5
    // times 0.5 is 2.5 and becomes 2, and -5 becomes -2.
    xE = ebs_toInt32( double( xE ) * factorA );
    yE = ebs_toInt32( double( yE ) * factorA );
    return *this;
}

// ================================================================ ets_Int3DVec

const ebs_ClassId& ets_Int3DVec::classId() const
{
    return ebs_classRow( ets_ID_INT_3D_VEC );
}

esm_OutStream& ets_Int3DVec::write( esm_OutStream& outA ) const
{
    ets_writeFields( outA, *this, int3DS );
    return outA;
}

esm_InStream& ets_Int3DVec::read( esm_InStream& inA )
{
    ets_readFields( inA, *this, int3DS );
    return inA;
}

// ================================================================ ets_Double2DVec

ets_Double2DVec& ets_Double2DVec::operator=( const ets_Int2DVec& vecA )
{
    // Every int32 fits a double exactly, so nothing is rounded here.
    xE = vecA.xE;
    yE = vecA.yE;
    return *this;
}

const ebs_ClassId& ets_Double2DVec::classId() const
{
    return ebs_classRow( ets_ID_DOUBLE_2D_VEC );
}

esm_OutStream& ets_Double2DVec::write( esm_OutStream& outA ) const
{
    ets_writeFields( outA, *this, double2DS );
    return outA;
}

esm_InStream& ets_Double2DVec::read( esm_InStream& inA )
{
    ets_readFields( inA, *this, double2DS );
    return inA;
}

double ets_Double2DVec::norm() const
{
    return std::sqrt( sqrNorm() );
}

double ets_Double2DVec::normalize()
{
    const double lengthL = norm();
    // A zero length returns before the reciprocal is taken, with both coordinates untouched;
    // callers can detect this case by the returned 0.
    if( lengthL == 0 ) return lengthL;
    const double factorL = 1.0 / lengthL;
    xE *= factorL;
    yE *= factorL;
    // This is the length from before the scaling: (3, 4) returns 5 and becomes about (0.6, 0.8).
    return lengthL;
}

ets_Double2DVec operator+( const ets_Double2DVec& aA, const ets_Double2DVec& bA )
{
    return ets_Double2DVec( aA.xE + bA.xE, aA.yE + bA.yE );
}

ets_Double2DVec operator-( const ets_Double2DVec& aA, const ets_Double2DVec& bA )
{
    return ets_Double2DVec( aA.xE - bA.xE, aA.yE - bA.yE );
}

// ================================================================ stream operators

esm_OutStream& operator<<( esm_OutStream& outA, const ets_Float2DVec& vecA ) { return vecA.write( outA ); }
// Forwarding to the virtual method lets a derived point supply its own stream form through a base
// reference.
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Float3DVec& vecA ) { return vecA.write( outA ); }
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Int2DVec& vecA ) { return vecA.write( outA ); }
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Int3DVec& vecA ) { return vecA.write( outA ); }
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Double2DVec& vecA ) { return vecA.write( outA ); }
// Returning the stream allows chained reads, as in reading two points in one expression.
esm_InStream& operator>>( esm_InStream& inA, ets_Float2DVec& vecA ) { return vecA.read( inA ); }
esm_InStream& operator>>( esm_InStream& inA, ets_Float3DVec& vecA ) { return vecA.read( inA ); }
esm_InStream& operator>>( esm_InStream& inA, ets_Int2DVec& vecA ) { return vecA.read( inA ); }
esm_InStream& operator>>( esm_InStream& inA, ets_Int3DVec& vecA ) { return vecA.read( inA ); }
esm_InStream& operator>>( esm_InStream& inA, ets_Double2DVec& vecA ) { return vecA.read( inA ); }
