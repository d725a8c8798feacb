#ifndef ETS_FLOAT_ALT_H
#define ETS_FLOAT_ALT_H

#include "Tensor/ClassRegistry.h"
#include "Tensor/FloatMat.h"
#include "Tensor/FloatVec.h"
#include "Tensor/SparseMat.h"
#include "Tensor/VectorMap.h"

// The affine maps of any dimension, out = mat in + vec, on a dense, sparse
// or compact matrix. The vector is added by the vector rules: an empty one
// adds nothing; otherwise it must have the matrix's height (checked before
// out is written). Stored form: the class header, version 1.00, then text
// "mat = " and the matrix as a complete object, a line feed, "vec = " and the
// vector as a complete object, a line feed; binary the two objects.
template< class Derived, auto IdA, class Mat >
class ets_VectorAltBase : public ebs_Class< Derived, IdA, ets_VectorMap >
{
public:
    using ebs_Class< Derived, IdA, ets_VectorMap >::operator=;

    // The object copy (a foreign map raises "cannot convert class").
    ets_VectorMap& operator=( const ets_VectorMap& mapA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    using ets_VectorMap::map;
    // outVecA = mat inVecA + vec, with the matrix's size checks.
    const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const override;

    Mat matE;
    ets_FloatVec vecE;

protected:
    ets_VectorAltBase() = default;
    ets_VectorAltBase( const ets_VectorAltBase& ) = default;
    ets_VectorAltBase& operator=( const ets_VectorAltBase& ) = default;
};

// On a dense matrix (whose reader also takes the bare matrix form).
class ets_FloatAlt : public ets_VectorAltBase< ets_FloatAlt, ets_ID_FLOAT_ALT, ets_FloatMat >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_FloatAlt::operator=( const ebs_Object& objectA ) :";
    using ets_VectorAltBase::operator=;

    ets_FloatAlt() = default;
    ets_FloatAlt( const ets_FloatAlt& ) = default;
    ets_FloatAlt& operator=( const ets_FloatAlt& ) = default;

    // Copies an ets_FloatAlt; an ets_SparseAlt or ets_CompactAlt gives its
    // vector and its matrix in dense form; anything else raises "cannot
    // convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The other is an ets_FloatAlt with tolerantly equal matrix and vector.
    EBS_DECLARE_EQUALITY( ets_FloatAlt )
    // Releases matrix and vector.
    void free() override;
};

class ets_SparseAlt : public ets_VectorAltBase< ets_SparseAlt, ets_ID_SPARSE_ALT, ets_SparseMat >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_SparseAlt::operator=( const ebs_Object& objectA ) :";
    using ets_VectorAltBase::operator=;

    ets_SparseAlt() = default;
    ets_SparseAlt( const ets_SparseAlt& ) = default;
    ets_SparseAlt& operator=( const ets_SparseAlt& ) = default;

    // Copies an ets_SparseAlt; an ets_FloatAlt gives its vector and its
    // matrix trimmed; anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // Releases matrix and vector.
    void free() override;
};

// Accepts only ets_CompactAlt.
class ets_CompactAlt : public ets_VectorAltBase< ets_CompactAlt, ets_ID_COMPACT_ALT, ets_CompactMat >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_CompactAlt::operator=( const ebs_Object& objectA ) :";
    using ets_VectorAltBase::operator=;

    ets_CompactAlt() = default;
    ets_CompactAlt( const ets_CompactAlt& ) = default;
    ets_CompactAlt& operator=( const ets_CompactAlt& ) = default;
};

// The maps are instantiated once, in FloatAlt.cpp.
extern template class ets_VectorAltBase< ets_FloatAlt, ets_ID_FLOAT_ALT, ets_FloatMat >;
extern template class ets_VectorAltBase< ets_SparseAlt, ets_ID_SPARSE_ALT, ets_SparseMat >;
extern template class ets_VectorAltBase< ets_CompactAlt, ets_ID_COMPACT_ALT, ets_CompactMat >;

#endif
