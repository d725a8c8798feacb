#ifndef ETS_VECTOR_MAP_ARR_H
#define ETS_VECTOR_MAP_ARR_H

#include "Basic/ObjectCollection.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectRef.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/VectorMap.h"
#include "Tensor/VectorMap2D.h"

// Chains of maps: a reference to an object collection whose elements are
// applied in collection order, the first one first; without a collection
// (a null reference) a chain maps every input to itself. Every element must
// be a map of the chain's kind: a collection with an element of another
// class, or with an element that holds no object, is refused where it is
// read or assigned, and an element that a collection loads later and that is
// not a map raises when it is applied.
//
// Stored form: the class header, version 1.00, then text "map arr ref = "
// and the reference (the collection, NULL or a file name), a line feed;
// binary the reference.
template< class Derived, auto IdA, class Map >
class ets_MapChainBase : public ebs_Class< Derived, IdA, Map >
{
public:
    using ebs_Class< Derived, IdA, Map >::operator=;

    // Copies a chain of this class (cloning its collection); any object
    // collection of maps of the kind is held as a clone; anything else
    // raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The object copy (a foreign map raises "cannot convert class").
    Map& operator=( const Map& mapA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Refused data leaves the chain without a collection.
    esm_InStream& read( esm_InStream& inA ) override;
    // Forwards to the collection (file references become inline objects).
    void embed() override;
    // Drops the collection.
    void free() override;

    // The collection; null for a null reference.
    const ebs_ObjectCollection* maps() const;
    // The number of maps (0 for a null reference).
    int32 mapCount() const;

protected:
    ets_MapChainBase() = default;
    ets_MapChainBase( const ets_MapChainBase& ) = default;
    ets_MapChainBase& operator=( const ets_MapChainBase& ) = default;

    // Map indexA of the collection, shared into holdA for as long as it is
    // used; raises ert_Error when that element is not a map of the kind.
    const Map& mapAt( int32 indexA, ebs_ObjectPtr& holdA ) const;

    ebs_ObjectRef mapArrRefE;
};

// A chain of vector maps.
class ets_VectorMapArr : public ets_MapChainBase< ets_VectorMapArr, ets_ID_VECTOR_MAP_ARR, ets_VectorMap >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_VectorMapArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& ets_VectorMapArr::read( esm_InStream& inA )";
    static constexpr const char* mapSignature =
        "const ets_VectorMap& ets_VectorMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const";
    using ets_MapChainBase::operator=;

    ets_VectorMapArr() = default;
    ets_VectorMapArr( const ets_VectorMapArr& ) = default;
    ets_VectorMapArr& operator=( const ets_VectorMapArr& ) = default;

    using ets_VectorMap::map;
    // outVecA = inVecA, then outVecA = map i's value form of outVecA for
    // every map in order.
    const ets_VectorMap& map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const override;
};

// A chain of 2D maps.
class ets_VectorMap2DArr : public ets_MapChainBase< ets_VectorMap2DArr, ets_ID_VECTOR_MAP_2D_ARR, ets_VectorMap2D >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ets_VectorMap2DArr::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* readSignature = "esm_InStream& ets_VectorMap2DArr::read( esm_InStream& inA )";
    static constexpr const char* mapSignature =
        "const ets_VectorMap2D& ets_VectorMap2DArr::map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const";
    using ets_MapChainBase::operator=;

    ets_VectorMap2DArr() = default;
    ets_VectorMap2DArr( const ets_VectorMap2DArr& ) = default;
    ets_VectorMap2DArr& operator=( const ets_VectorMap2DArr& ) = default;

    using ets_VectorMap2D::map;
    // outVecA = inVecA, then outVecA = map i's mapped( outVecA ) for every
    // map in order.
    const ets_VectorMap2D& map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const override;
};

// The chains are instantiated once, in VectorMapArr.cpp.
extern template class ets_MapChainBase< ets_VectorMapArr, ets_ID_VECTOR_MAP_ARR, ets_VectorMap >;
extern template class ets_MapChainBase< ets_VectorMap2DArr, ets_ID_VECTOR_MAP_2D_ARR, ets_VectorMap2D >;

#endif
