#ifndef ETS_SMALL_MAT_H
#define ETS_SMALL_MAT_H

#include "Basic/RefCounter.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/Points.h"
#include "Tensor/VectorMap2D.h"

// The small matrices. Every default matrix is the zero matrix, not the
// identity. Text forms are the rows in row order, "( ( xx, xy ), ( yx, yy ) )";
// binary forms the raw elements in row order.

// A 3x3 double matrix: a value type with a count of its own; no class
// header, no version.
class ets_Double3DMat : public ert_RefCounter
{
public:
    ets_Double3DMat() = default;
    ets_Double3DMat( const ets_Double3DMat& ) = default;
    ets_Double3DMat& operator=( const ets_Double3DMat& ) = default;

    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    virtual esm_InStream& read( esm_InStream& inA );

    // All nine elements by the tolerant double rule.
    bool operator==( const ets_Double3DMat& matA ) const;

    double xxE = 0, xyE = 0, xzE = 0;
    double yxE = 0, yyE = 0, yzE = 0;
    double zxE = 0, zyE = 0, zzE = 0;
};

// A 2x2 float matrix as a linear 2D map: out.x = xx in.x + xy in.y,
// out.y = yx in.x + yy in.y. Stored as the class header and the four
// elements (no version). The virtual equality compares class ids only; the
// typed equality is exact.
class ets_Float2DMat : public ebs_Class< ets_Float2DMat, ets_ID_FLOAT_2D_MAT, ets_VectorMap2D >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Float2DMat::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ets_Float2DMat() = default;
    ets_Float2DMat( float xxA, float xyA, float yxA, float yyA ) : xxE( xxA ), xyE( xyA ), yxE( yxA ), yyE( yyA ) {}
    ets_Float2DMat( const ets_Float2DMat& ) = default;
    ets_Float2DMat& operator=( const ets_Float2DMat& ) = default;
    // The object copy (a foreign map raises "cannot convert class").
    ets_VectorMap2D& operator=( const ets_VectorMap2D& mapA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Always reads the class header first.
    esm_InStream& read( esm_InStream& inA ) override;

    using ets_VectorMap2D::map;
    ets_Float2DVec map( const ets_Float2DVec& inVecA ) const override;
    const ets_VectorMap2D& map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const override;

    // The product this * matA.
    ets_Float2DMat operator*( const ets_Float2DMat& matA ) const;
    ets_Float2DMat& operator*=( float factorA );
    // Exact comparison of the four elements.
    bool sameElements( const ets_Float2DMat& matA ) const;

    // xx yy - xy yx.
    float det() const;
    // In place; a matrix whose determinant is exactly 0 becomes zero.
    ets_Float2DMat& invert();
    // The rotation by angleA radians (cosine and sine in double).
    ets_Float2DMat& rotation( float angleA );
    ets_Float2DMat& setIdentity();

    float xxE = 0, xyE = 0;
    float yxE = 0, yyE = 0;
};

// A 3x3 float matrix as a linear 3D map, out = M in. Stored as the class
// header and the nine elements (no version); a text matrix without its
// class header is read too. The typed equality is tolerant.
class ets_Float3DMat : public ebs_Class< ets_Float3DMat, ets_ID_FLOAT_3D_MAT, ets_VectorMap3D >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Float3DMat::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ets_Float3DMat() = default;
    // The nine elements in row order.
    ets_Float3DMat( float xxA, float xyA, float xzA, float yxA, float yyA, float yzA, float zxA, float zyA, float zzA );
    ets_Float3DMat( const ets_Float3DMat& ) = default;
    ets_Float3DMat& operator=( const ets_Float3DMat& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Reads the class header when one is there (peeked), then the elements.
    esm_InStream& read( esm_InStream& inA ) override;

    using ets_VectorMap3D::map;
    ets_Float3DVec map( const ets_Float3DVec& inVecA ) const override;
    const ets_VectorMap3D& map( const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA ) const override;

    // The product this * matA.
    ets_Float3DMat operator*( const ets_Float3DMat& matA ) const;
    // Every element times the factor.
    ets_Float3DMat operator*( float factorA ) const;
    ets_Float3DMat& operator*=( float factorA );
    // All nine elements by the tolerant float rule.
    bool sameElements( const ets_Float3DMat& matA ) const;

    // The rule of Sarrus, in float.
    float det() const;
    // In place: the adjugate over the determinant; exactly singular gives zero.
    ets_Float3DMat& invert();
    // Scales every element so that the determinant becomes +-1; a singular
    // matrix is left unchanged.
    ets_Float3DMat& normalizeDet();
    ets_Float3DMat& setIdentity();

    float xxE = 0, xyE = 0, xzE = 0;
    float yxE = 0, yyE = 0, yzE = 0;
    float zxE = 0, zyE = 0, zzE = 0;
};

esm_OutStream& operator<<( esm_OutStream& outA, const ets_Double3DMat& matA );
esm_InStream& operator>>( esm_InStream& inA, ets_Double3DMat& matA );

#endif
