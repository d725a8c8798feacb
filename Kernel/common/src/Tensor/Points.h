#ifndef ETS_POINTS_H
#define ETS_POINTS_H

#include "Basic/ClassId.h"
#include "Basic/Types.h"
#include "Tensor/ClassRegistry.h"

class esm_InStream;
class esm_OutStream;
class ets_Double2DVec;
class ets_Float2DVec;
class ets_Int2DVec;

// The 2D and 3D points: plain polymorphic value types (no object base, no
// count) with a class descriptor from the vector library's table and a
// stream form without class header or version:
// - text "( x, y )" or "( x, y, z )"; read as the tokens "(" x "," y ")";
// - binary the raw coordinates.
// Default points are all zero.

// Tolerant equality of the points and matrices: |a - b| <= max(|a|, |b|) *
// 1e-4, the difference and magnitudes in float (ebs_floatEqual) or, for
// doubles, in double. Zero equals only zero; NaN equals nothing.
bool ets_doubleEqual( double value1A, double value2A );

// The stream form of a tuple of countA values: text "( a, b, ... )", binary
// the raw values; reading takes "(", the values separated by ",", and ")".
// Missing marks are the stream's parse error.
template< class T >
void ets_writeTuple( esm_OutStream& outA, const T* valuesA, int32 countA );
template< class T >
void ets_readTuple( esm_InStream& inA, T* valuesA, int32 countA );

// The same for the fields of a value named by member pointers, in order:
// reading sets them only when all were read.
template< class P, class T, int32 N >
void ets_writeFields( esm_OutStream& outA, const P& valueA, T P::* const ( &fieldsA )[ N ] )
{
    T valuesL[ N ];
    for( int32 iL = 0; iL < N; ++iL ) valuesL[ iL ] = valueA.*fieldsA[ iL ];
    ets_writeTuple( outA, valuesL, N );
}
template< class P, class T, int32 N >
void ets_readFields( esm_InStream& inA, P& valueA, T P::* const ( &fieldsA )[ N ] )
{
    T valuesL[ N ] = {};
    ets_readTuple( inA, valuesL, N );
    for( int32 iL = 0; iL < N; ++iL ) valueA.*fieldsA[ iL ] = valuesL[ iL ];
}

class ets_Float2DVec
{
public:
    ets_Float2DVec() = default;
    ets_Float2DVec( float xA, float yA ) : xE( xA ), yE( yA ) {}
    ets_Float2DVec( const ets_Float2DVec& ) = default;
    ets_Float2DVec& operator=( const ets_Float2DVec& ) = default;
    virtual ~ets_Float2DVec() = default;

    // Both coordinates converted from int32.
    ets_Float2DVec& operator=( const ets_Int2DVec& vecA );

    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    virtual esm_InStream& read( esm_InStream& inA );

    // x * x2 + y * y2 in float.
    float dot( const ets_Float2DVec& vecA ) const { return xE * vecA.xE + yE * vecA.yE; }
    ets_Float2DVec& operator+=( const ets_Float2DVec& vecA );
    ets_Float2DVec& operator-=( const ets_Float2DVec& vecA );
    ets_Float2DVec& operator*=( float factorA );
    // Tolerant equality of both coordinates.
    bool operator==( const ets_Float2DVec& vecA ) const;
    // x * x + y * y in float, returned as double.
    double sqrNorm() const;
    // The square root of sqrNorm, in double.
    double norm() const;

    float xE = 0;
    float yE = 0;
};

ets_Float2DVec operator+( const ets_Float2DVec& aA, const ets_Float2DVec& bA );
ets_Float2DVec operator-( const ets_Float2DVec& aA, const ets_Float2DVec& bA );

class ets_Float3DVec
{
public:
    ets_Float3DVec() = default;
    ets_Float3DVec( float xA, float yA, float zA ) : xE( xA ), yE( yA ), zE( zA ) {}
    ets_Float3DVec( const ets_Float3DVec& ) = default;
    ets_Float3DVec& operator=( const ets_Float3DVec& ) = default;
    // x and y copied, z = 0.
    explicit ets_Float3DVec( const ets_Float2DVec& vecA ) : xE( vecA.xE ), yE( vecA.yE ) {}
    ets_Float3DVec& operator=( const ets_Float2DVec& vecA );
    virtual ~ets_Float3DVec() = default;

    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    virtual esm_InStream& read( esm_InStream& inA );

    ets_Float3DVec& operator+=( const ets_Float3DVec& vecA );
    ets_Float3DVec& operator-=( const ets_Float3DVec& vecA );
    ets_Float3DVec& operator*=( float factorA );
    // x * x2 + y * y2 + z * z2 in float.
    float dot( const ets_Float3DVec& vecA ) const { return xE * vecA.xE + yE * vecA.yE + zE * vecA.zE; }
    // (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
    static ets_Float3DVec cross( const ets_Float3DVec& aA, const ets_Float3DVec& bA );
    // Tolerant equality of all three coordinates.
    bool operator==( const ets_Float3DVec& vecA ) const;
    // The float sum of squares, returned as double.
    double sqrNorm() const;
    double norm() const;
    // Scales to length 1 by 1 / float( norm() ); a zero vector stays zero.
    ets_Float3DVec& normalize();

    float xE = 0;
    float yE = 0;
    float zE = 0;
};

ets_Float3DVec operator+( const ets_Float3DVec& aA, const ets_Float3DVec& bA );
ets_Float3DVec operator-( const ets_Float3DVec& aA, const ets_Float3DVec& bA );

// Integer points. Conversions from floating point truncate toward zero and
// saturate at the int32 limits (NaN gives 0); sums wrap modulo 2^32.
class ets_Int2DVec
{
public:
    ets_Int2DVec() = default;
    ets_Int2DVec( int32 xA, int32 yA ) : xE( xA ), yE( yA ) {}
    ets_Int2DVec( const ets_Int2DVec& ) = default;
    ets_Int2DVec& operator=( const ets_Int2DVec& ) = default;
    explicit ets_Int2DVec( const ets_Double2DVec& vecA );
    ets_Int2DVec& operator=( const ets_Double2DVec& vecA );
    ets_Int2DVec& operator=( const ets_Float2DVec& vecA );
    virtual ~ets_Int2DVec() = default;

    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    virtual esm_InStream& read( esm_InStream& inA );

    ets_Int2DVec& operator+=( const ets_Int2DVec& vecA );
    ets_Int2DVec& operator-=( const ets_Int2DVec& vecA );
    // Each coordinate becomes the double product, truncated toward zero.
    ets_Int2DVec& operator*=( double factorA );
    bool operator==( const ets_Int2DVec& vecA ) const { return xE == vecA.xE && yE == vecA.yE; }

    int32 xE = 0;
    int32 yE = 0;
};

class ets_Int3DVec
{
public:
    ets_Int3DVec() = default;
    ets_Int3DVec( int32 xA, int32 yA, int32 zA ) : xE( xA ), yE( yA ), zE( zA ) {}
    ets_Int3DVec( const ets_Int3DVec& ) = default;
    ets_Int3DVec& operator=( const ets_Int3DVec& ) = default;
    virtual ~ets_Int3DVec() = default;

    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    virtual esm_InStream& read( esm_InStream& inA );

    bool operator==( const ets_Int3DVec& vecA ) const { return xE == vecA.xE && yE == vecA.yE && zE == vecA.zE; }

    int32 xE = 0;
    int32 yE = 0;
    int32 zE = 0;
};

class ets_Double2DVec
{
public:
    ets_Double2DVec() = default;
    ets_Double2DVec( double xA, double yA ) : xE( xA ), yE( yA ) {}
    ets_Double2DVec( const ets_Double2DVec& ) = default;
    ets_Double2DVec& operator=( const ets_Double2DVec& ) = default;
    explicit ets_Double2DVec( const ets_Int2DVec& vecA ) : xE( vecA.xE ), yE( vecA.yE ) {}
    ets_Double2DVec& operator=( const ets_Int2DVec& vecA );
    virtual ~ets_Double2DVec() = default;

    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    virtual esm_InStream& read( esm_InStream& inA );

    double dot( const ets_Double2DVec& vecA ) const { return xE * vecA.xE + yE * vecA.yE; }
    double sqrNorm() const { return xE * xE + yE * yE; }
    double norm() const;
    // Scales to length 1 and returns the old length; a zero vector stays.
    double normalize();

    double xE = 0;
    double yE = 0;
};

ets_Double2DVec operator+( const ets_Double2DVec& aA, const ets_Double2DVec& bA );
ets_Double2DVec operator-( const ets_Double2DVec& aA, const ets_Double2DVec& bA );

// Stream operators of the value types; containers read their points through
// them.
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Float2DVec& vecA );
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Float3DVec& vecA );
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Int2DVec& vecA );
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Int3DVec& vecA );
esm_OutStream& operator<<( esm_OutStream& outA, const ets_Double2DVec& vecA );
esm_InStream& operator>>( esm_InStream& inA, ets_Float2DVec& vecA );
esm_InStream& operator>>( esm_InStream& inA, ets_Float3DVec& vecA );
esm_InStream& operator>>( esm_InStream& inA, ets_Int2DVec& vecA );
esm_InStream& operator>>( esm_InStream& inA, ets_Int3DVec& vecA );
esm_InStream& operator>>( esm_InStream& inA, ets_Double2DVec& vecA );

#endif
