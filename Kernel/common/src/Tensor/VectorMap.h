#ifndef ETS_VECTOR_MAP_H
#define ETS_VECTOR_MAP_H

#include "Basic/Object.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/FloatVec.h"

// The interface of every mapping from a float vector to a float vector
// (matrices, affine, sparse and compact maps, chains, network layers).
// Abstract; no fields; stored as the class header only.
class ets_VectorMap : public ebs_Class< ets_VectorMap, ets_ID_VECTOR_MAP >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_VectorMap::operator=( const ebs_Object& objectA ) :";

    // Accepts any vector map and calls the typed assignment with it;
    // anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // True for any vector map: no field is compared.
    EBS_DECLARE_EQUALITY( ets_VectorMap )

    // Typed assignment; does nothing here.
    virtual ets_VectorMap& operator=( const ets_VectorMap& mapA );
    // A new vector filled by the two-argument map.
    virtual ets_FloatVec map( const ets_FloatVec& inVecA ) const;
    // Writes the image of inVecA into outVecA.
    virtual const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const = 0;

protected:
    ets_VectorMap() = default;
    ets_VectorMap( const ets_VectorMap& ) = default;
};

// Maps a vector to its direction: a copy normalised to Euclidean length 1
// (ets_FloatVec::normalize; a zero vector stays zero). Stored as the class
// header and version 1.00.
class ets_Normalizer : public ebs_Class< ets_Normalizer, ets_ID_NORMALIZER, ets_VectorMap >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Normalizer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ets_Normalizer() = default;
    ets_Normalizer( const ets_Normalizer& ) = default;
    ets_Normalizer& operator=( const ets_Normalizer& ) = default;
    // The object copy (a foreign map raises "cannot convert class").
    ets_VectorMap& operator=( const ets_VectorMap& mapA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    using ets_VectorMap::map;
    const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const override;
};

#endif
