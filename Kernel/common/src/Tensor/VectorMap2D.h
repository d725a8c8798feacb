#ifndef ETS_VECTOR_MAP_2D_H
#define ETS_VECTOR_MAP_2D_H

#include "Basic/Object.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/Points.h"

// The interface of every mapping of 2D points to 2D points (matrices, affine
// maps, chains, warps). Abstract; no fields; stored as the class header only.
class ets_VectorMap2D : public ebs_Class< ets_VectorMap2D, ets_ID_VECTOR_MAP_2D >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ets_VectorMap2D::operator=( const ebs_Object& objectA ):";

    // Accepts any 2D map and calls the typed assignment with it; anything
    // else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    // Typed assignment; does nothing here. Every concrete map assigns through
    // its own assignment from any object.
    virtual ets_VectorMap2D& operator=( const ets_VectorMap2D& mapA );
    // The mapped point; the default calls mapped.
    virtual ets_Float2DVec map( const ets_Float2DVec& inVecA ) const;
    // The mapped point through the two-argument map.
    virtual ets_Float2DVec mapped( const ets_Float2DVec& inVecA ) const;
    // Writes the mapped point into outVecA (which may be inVecA itself).
    virtual const ets_VectorMap2D& map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const = 0;

protected:
    ets_VectorMap2D() = default;
    ets_VectorMap2D( const ets_VectorMap2D& ) = default;
};

// The interface of every mapping of 3D points to 3D points. Unlike the 2D
// interface it has no typed assignment.
class ets_VectorMap3D : public ebs_Class< ets_VectorMap3D, ets_ID_VECTOR_MAP_3D >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ets_VectorMap3D::operator=( const ebs_Object& objectA ):";

    // Accepts any 3D map and changes nothing; anything else raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    // The mapped point; the default calls mapped.
    virtual ets_Float3DVec map( const ets_Float3DVec& inVecA ) const;
    // The same as a call; the default calls mapped.
    virtual ets_Float3DVec operator()( const ets_Float3DVec& inVecA ) const;
    // The mapped point through the two-argument map.
    virtual ets_Float3DVec mapped( const ets_Float3DVec& inVecA ) const;
    // Writes the mapped point into outVecA (which may be inVecA itself).
    virtual const ets_VectorMap3D& map( const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA ) const = 0;

    ets_VectorMap3D& operator=( const ets_VectorMap3D& ) = default;

protected:
    ets_VectorMap3D() = default;
    ets_VectorMap3D( const ets_VectorMap3D& ) = default;
};

#endif
