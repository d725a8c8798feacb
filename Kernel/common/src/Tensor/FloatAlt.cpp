/*
 * Evaluates, stores and converts maps that multiply by a dense, sparse or compact matrix and then
 * add a vector. One template does the shared work: map lets the matrix fill the output and then
 * adds the vector, while write and read handle the same two members, matrix first, under one
 * version number. The dense and sparse classes add object assignments that convert between
 * representations and hand what they do not recognise to the template's base.
 */
#include "Tensor/FloatAlt.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/VecArr.h"

namespace
{

constexpr int32 vectorAltVersion = 100;

} // namespace

// ================================================================ ets_VectorAltBase

template< class D, auto IdA, class M >
ets_VectorMap& ets_VectorAltBase< D, IdA, M >::operator=( const ets_VectorMap& mapA )
{
    this->copy( mapA );
    return *this;
}

template< class D, auto IdA, class M >
esm_OutStream& ets_VectorAltBase< D, IdA, M >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // The base class depends on template parameters, so classId is found only through this->.
    ebs_writeVersion( outA, this->classId(), vectorAltVersion );
    ets_writeAffine( outA, matE, vecE );
    return outA;
}

template< class D, auto IdA, class M >
esm_InStream& ets_VectorAltBase< D, IdA, M >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, this->classId(), vectorAltVersion );
    ets_readAffine( inA, matE, vecE );
    return inA;
}

template< class D, auto IdA, class M >
const ets_VectorMap& ets_VectorAltBase< D, IdA, M >::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const
{
    // The sum's size rule is checked first, so that a failing map leaves
    // outVecA as it was.
    const int32 heightL = matE.height();
    // An empty vector or a matrix of height 0 skips this test. The message names operator+=
    // because this check stands in for the one that sum would make after outVecA had been
    // overwritten.
    if( vecE.size() != 0 && heightL != 0 && vecE.size() != heightL )
        throw ert_Error( "%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                         "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )", vecE.size(), heightL );
    matE.map( inVecA, outVecA );
    outVecA += vecE;
    return *this;
}

// The template bodies are visible only here, so a further matrix kind needs a line here and a
// matching extern declaration in the header.
template class ets_VectorAltBase< ets_FloatAlt, ets_ID_FLOAT_ALT, ets_FloatMat >;
template class ets_VectorAltBase< ets_SparseAlt, ets_ID_SPARSE_ALT, ets_SparseMat >;
template class ets_VectorAltBase< ets_CompactAlt, ets_ID_COMPACT_ALT, ets_CompactMat >;

// ================================================================ ets_FloatAlt

ebs_Object& ets_FloatAlt::operator=( const ebs_Object& objectA )
{
    if( const ets_SparseAlt* sparseL = ebs_cast< ets_SparseAlt >( &objectA ) )
    {
        matE = sparseL->matE.dense();
        vecE = sparseL->vecE;
        return *this;
    }
    if( const ets_CompactAlt* compactL = ebs_cast< ets_CompactAlt >( &objectA ) )
    {
        matE = compactL->matE.dense();
        vecE = compactL->vecE;
        return *this;
    }
    // The qualified call avoids virtual dispatch, which would come straight back to this override.
    return ets_VectorAltBase::operator=( objectA );
}

bool ets_FloatAlt::operator==( const ebs_Object& objectA ) const
{
    const ets_FloatAlt* otherL = ebs_cast< ets_FloatAlt >( &objectA );
    // Stricter than assignment: a sparse or compact map can be assigned, yet compares unequal
    // because the cast gives null.
    return otherL != nullptr && matE == otherL->matE && vecE == otherL->vecE;
}

void ets_FloatAlt::free()
{
    matE.free();
    vecE.free();
}

// ================================================================ ets_SparseAlt

ebs_Object& ets_SparseAlt::operator=( const ebs_Object& objectA )
{
    if( const ets_FloatAlt* denseL = ebs_cast< ets_FloatAlt >( &objectA ) )
    {
        matE = denseL->matE;
        vecE = denseL->vecE;
        return *this;
    }
    // A compact map also ends up here and is refused, since only the dense form is converted
    // above.
    return ets_VectorAltBase::operator=( objectA );
}

void ets_SparseAlt::free()
{
    matE.free();
    vecE.free();
}
