#ifndef ETS_SPARSE_MAT_H
#define ETS_SPARSE_MAT_H

#include "Basic/ObjectCollection.h"
#include "Basic/TypedArr.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/CompactVec.h"
#include "Tensor/FloatMat.h"
#include "Tensor/FloatVec.h"
#include "Tensor/VectorMap.h"

// Matrices that keep of each dense row of length width only the span
// between its first and last significant element: row r holds the span,
// its element k stands for dense position offsets[ r ] + k, the positions
// outside it are 0. There are height rows and height offsets, and every
// span lies inside the width; the readers refuse data that breaks this (a
// refused matrix is left empty), and nothing else can break it.
//
// Stored form: the class header, version 1.00, then text "width =    " w,
// "height =   " h, "vec arr =  " the rows as a complete object and
// "offs arr = " the offsets as a complete ebs_IntArr, each on its own line;
// binary int32 width, int32 height, the rows object and the offsets object.

// Float spans; a dense map with the zeros left out.
class ets_SparseMat : public ebs_Class< ets_SparseMat, ets_ID_SPARSE_MAT, ets_VectorMap >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_SparseMat::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ets_SparseMat() = default;
    ets_SparseMat( const ets_SparseMat& ) = default;
    ets_SparseMat& operator=( const ets_SparseMat& ) = default;
    // The dense matrix's rows, trimmed.
    explicit ets_SparseMat( const ets_FloatMat& matA ) { operator=( matA ); }
    ets_SparseMat& operator=( const ets_FloatMat& matA );

    // Copies an ets_SparseMat; converts an ets_FloatMat (its rows trimmed);
    // anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    ets_VectorMap& operator=( const ets_VectorMap& mapA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases rows and offsets; width and height become 0.
    void free() override;

    using ets_VectorMap::map;
    // outVecA[ r ] = the float dot product of row r's span with inVecA from
    // offsets[ r ] on. inVecA must hold width elements, else ert_Error
    // "inVecA has wrong size".
    const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const override;

    // widthA x heightA with empty rows at offset 0.
    void size( int32 widthA, int32 heightA );
    // Stores dense row indexA (width elements) trimmed: with scale =
    // sqrt( size ) / |vecA| (0 for a zero vector), the span runs from the
    // first to the last element with |scale * v| >= 1e-5; a vector without
    // one gives an empty span at offset 0. Raises "indexA is out of range"
    // and "vecA has wrong size".
    void row( int32 indexA, const ets_FloatVec& vecA );
    // Dense row indexA: width elements, the span at its offset, zeros
    // elsewhere. An index outside [0, height) raises ert_RangeError.
    ets_FloatVec row( int32 indexA ) const;
    // The dense matrix, width x height.
    ets_FloatMat dense() const;

    int32 width() const { return widthE; }
    int32 height() const { return heightE; }
    const ets_FloatVecArr& spans() const { return rowsE; }
    const ebs_IntArr& offsets() const { return offsetsE; }

private:
    friend class ets_CompactMat;

    int32 widthE = 0;
    int32 heightE = 0;
    ets_FloatVecArr rowsE;
    ebs_IntArr offsetsE;
};

// Compact spans: every row an ets_CompactVec, evaluated without
// decompressing. The rows are stored as a complete ebs_ObjectArr; an
// element that is not an ets_CompactVec is refused.
class ets_CompactMat : public ebs_Class< ets_CompactMat, ets_ID_COMPACT_MAT, ets_VectorMap >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_CompactMat::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ets_CompactMat() = default;
    ets_CompactMat( const ets_CompactMat& ) = default;
    ets_CompactMat& operator=( const ets_CompactMat& ) = default;

    ets_VectorMap& operator=( const ets_VectorMap& mapA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    using ets_VectorMap::map;
    // outVecA[ r ] = row r's compact dot product with inVecA from
    // offsets[ r ] on; inVecA must hold width elements, else ert_Error
    // "inVecA has wrong size %i - it should be %i". Allocates nothing once
    // outVecA holds height elements.
    const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const override;

    // widthA x heightA with empty rows at offset 0.
    void size( int32 widthA, int32 heightA );
    // Row indexA becomes vecA at offsetA; the span must lie inside the
    // width (ert_RangeError otherwise, as for an index outside [0, height)).
    void row( int32 indexA, int32 offsetA, const ets_CompactVec& vecA );
    // The spans of a sparse matrix, each quantised to bitsA bits.
    void create( const ets_SparseMat& matA, int32 bitsA );
    // Row indexA and its offset; an index outside [0, height) raises
    // ert_RangeError.
    const ets_CompactVec& row( int32 indexA ) const;
    int32 offset( int32 indexA ) const;
    // The sparse matrix of the decoded rows (same width, height, offsets),
    // and through it the dense one.
    ets_SparseMat sparse() const;
    ets_FloatMat dense() const;

    int32 width() const { return widthE; }
    int32 height() const { return heightE; }

private:
    // Row r, known to be an ets_CompactVec.
    const ets_CompactVec& compactRow( int32 rA ) const
    {
        return static_cast< const ets_CompactVec& >( *rowsE[ rA ].objectPtr() );
    }
    void checkIndex( int32 indexA, const char* signatureA ) const;
    // No rows, width and height 0.
    void clear();

    int32 widthE = 0;
    int32 heightE = 0;
    ebs_ObjectArr rowsE;
    ebs_IntArr offsetsE;
};

#endif
