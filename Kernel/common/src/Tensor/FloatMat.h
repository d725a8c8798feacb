#ifndef ETS_FLOAT_MAT_H
#define ETS_FLOAT_MAT_H

#include "Basic/TmplArr.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/FloatVec.h"
#include "Tensor/VectorMap.h"

// Arrays of vectors and the dense matrices built on them (a matrix is an
// array of row vectors). Stored form, after the class header:
// - text "ets_FloatVecArr version = 1.00" (or "ets_DoubleVecArr ..."), a line
//   feed, "size = " n " (\n", the vectors as complete objects separated by
//   ", \n", and " )";
// - binary the version, the int32 count and the vectors as complete objects.
// Data of a newer version is refused. Matrices write exactly as their base
// arrays; their readers also take the bare form without class header and
// version ("size =" n "(" rows ")"), and refuse rows of unequal length.

// The common part of the vector arrays: the object part first (a vector map
// or a plain object), the vectors second. Derived names its reader's
// signature (readSignature).
template< class Derived, class V, auto IdA, class ObjectBase >
class ets_VecArrBase : public ebs_Class< Derived, IdA, ObjectBase >, public ert_TmplArr< V >
{
public:
    typedef V ElementType;
    using ebs_Class< Derived, IdA, ObjectBase >::operator=;
    using ert_TmplArr< V >::size;

    // Resizes without keeping and copies each vector.
    Derived& operator=( const ert_TmplArr< V >& arrA )
    {
        ert_TmplArr< V >::operator=( arrA );
        return static_cast< Derived& >( *this );
    }

    // The other is an array of this class (or derived) with as many vectors,
    // each tolerantly equal to its counterpart.
    EBS_DECLARE_EQUALITY( ets_VecArrBase )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the vectors.
    void free() override { this->release(); }

protected:
    ets_VecArrBase() = default;
    ets_VecArrBase( const ets_VecArrBase& ) = default;
    ets_VecArrBase& operator=( const ets_VecArrBase& ) = default;
};

// Vectors of any sizes. As a vector map it maps nothing: map raises.
class ets_FloatVecArr : public ets_VecArrBase< ets_FloatVecArr, ets_FloatVec, ets_ID_FLOAT_VEC_ARR, ets_VectorMap >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_FloatVecArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ets_FloatVecArr::read( esm_InStream& inA )";
    using ets_VecArrBase::operator=;

    ets_FloatVecArr() = default;
    ets_FloatVecArr( const ets_FloatVecArr& ) = default;
    ets_FloatVecArr& operator=( const ets_FloatVecArr& ) = default;
    // The object copy (a foreign map raises "cannot convert class").
    ets_VectorMap& operator=( const ets_VectorMap& mapA ) override;

    using ets_VectorMap::map;
    // Raises "Function is not available in <class>".
    const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const override;
};

// A float matrix: height rows of width elements, element (i, j) row i,
// position j; the width is the size of row 0 (0 without rows). Every
// operation that indexes by the width refuses a matrix whose rows differ in
// length with ert_Error.
class ets_FloatMat : public ebs_Class< ets_FloatMat, ets_ID_FLOAT_MAT, ets_FloatVecArr >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA ) :";
    using ert_TmplArr< ets_FloatVec >::size;

    ets_FloatMat() = default;
    // heightA rows of widthA zeros.
    ets_FloatMat( int32 widthA, int32 heightA );
    ets_FloatMat( const ets_FloatMat& ) = default;
    ets_FloatMat& operator=( const ets_FloatMat& ) = default;

    // Accepts ets_FloatMat (copy), ets_SparseMat and ets_CompactMat (their
    // dense form) and ets_DoubleMat (converted to float); rows of unequal
    // length and anything else raise.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // Reads the full form when the class header names ets_FloatMat, else the
    // bare form.
    esm_InStream& read( esm_InStream& inA ) override;

    int32 width() const { return size() > 0 ? ( *this )[ 0 ].size() : 0; }
    int32 height() const { return size(); }
    // heightA rows of widthA elements; contents are not kept (new elements
    // are not set).
    ets_FloatMat& size( int32 widthA, int32 heightA );
    // The nA x nA identity.
    ets_FloatMat& setIdentity( int32 nA );
    ets_FloatMat& fill( float valueA );

    // Column indexA as a new vector of height elements; an index outside
    // [0, width) raises ert_RangeError.
    ets_FloatVec column( int32 indexA ) const;
    // Sets column indexA; an index outside [0, width) or a column whose size
    // is not the height raises ert_RangeError.
    void column( int32 indexA, const ebs_FloatArr& colA );

    // The product this * floatMatA: this width must be the other's height.
    // Element (i, j) is the float dot product of row i and column j.
    ets_FloatMat operator*( const ets_FloatMat& floatMatA ) const;
    // height elements, element i the float dot product of row i and the
    // vector over the row's length; a vector shorter than the width raises.
    ets_FloatVec operator*( const ets_FloatVec& floatVecA ) const;
    using ets_VectorMap::map;
    // outVecA = this * inVecA.
    const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const override;
    ets_FloatMat transpose() const;

    // Solves this x = vecA by Gauss-Jordan elimination with full pivoting in
    // float. A matrix that is not square or has size 0, or a vector of
    // another size, raises. A singular system raises nothing: *successPtrA
    // (when given) becomes false and the partly reduced vector is returned.
    // Singularity means that no non-zero pivot is left (no tolerance).
    ets_FloatVec solve( const ets_FloatVec& vecA, bool* successPtrA = nullptr ) const;
    // The inverse by the same elimination; the flag as for solve.
    ets_FloatMat inverse( bool* successPtrA = nullptr ) const;
    // Replaces this matrix by its inverse when that succeeded; otherwise
    // this matrix is unchanged.
    ets_FloatMat& invert( bool* successPtrA = nullptr );

    // The same number of rows, every row tolerantly equal.
    bool sameElements( const ets_FloatMat& matA ) const;

    // Raises ert_Error naming signatureA when a row's length differs from
    // row 0's.
    void checkRows( const char* signatureA ) const;

private:
    // this * floatVecA into outA; signatureA names the caller in errors.
    void multiply( const ets_FloatVec& floatVecA, ets_FloatVec& outA, const char* signatureA ) const;
};

// Double vectors of any sizes; not a map.
class ets_DoubleVecArr : public ets_VecArrBase< ets_DoubleVecArr, ets_DoubleVec, ets_ID_DOUBLE_VEC_ARR, ebs_Object >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_DoubleVecArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ets_DoubleVecArr::read( esm_InStream& inA )";
    using ets_VecArrBase::operator=;

    ets_DoubleVecArr() = default;
    ets_DoubleVecArr( const ets_DoubleVecArr& ) = default;
    ets_DoubleVecArr& operator=( const ets_DoubleVecArr& ) = default;
};

// A double matrix: rows of double vectors; no arithmetic.
class ets_DoubleMat : public ebs_Class< ets_DoubleMat, ets_ID_DOUBLE_MAT, ets_DoubleVecArr >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA ) :";
    using ert_TmplArr< ets_DoubleVec >::size;

    ets_DoubleMat() = default;
    ets_DoubleMat( const ets_DoubleMat& ) = default;
    ets_DoubleMat& operator=( const ets_DoubleMat& ) = default;

    // Accepts ets_DoubleMat; rows of unequal length and anything else raise.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The full form when the class header names ets_DoubleMat, else the bare form.
    esm_InStream& read( esm_InStream& inA ) override;

    int32 width() const { return size() > 0 ? ( *this )[ 0 ].size() : 0; }
    int32 height() const { return size(); }
    // heightA rows of widthA elements; contents are not kept.
    ets_DoubleMat& size( int32 widthA, int32 heightA );

    // Raises ert_Error naming signatureA when a row's length differs from
    // row 0's.
    void checkRows( const char* signatureA ) const;
};

// The arrays are instantiated once, in FloatMat.cpp.
extern template class ets_VecArrBase< ets_FloatVecArr, ets_FloatVec, ets_ID_FLOAT_VEC_ARR, ets_VectorMap >;
extern template class ets_VecArrBase< ets_DoubleVecArr, ets_DoubleVec, ets_ID_DOUBLE_VEC_ARR, ebs_Object >;

#endif
