/*
 * Supplies the defaults of the 2D and 3D point map interfaces. By-value calls go through mapped,
 * which fills a local point with the two-argument map, so a concrete class has to implement only
 * the latter. Assignment from an object raises on a foreign class; after that check the 2D form
 * dispatches to the virtual typed assignment, while the 3D form is done.
 */
#include "Tensor/VectorMap2D.h"

namespace
{

// The interfaces name themselves in the error, whatever the object's class.
[[noreturn]] void refuse( const char* signatureA, const ebs_Object& objectA, const ebs_ClassId& ownA )
{
    throw ert_Error( "%s cannot convert class '%s&' into '%s&'", signatureA, objectA.classId().name(), ownA.name() );
}

} // namespace

// ================================================================ ets_VectorMap2D

ebs_Object& ets_VectorMap2D::operator=( const ebs_Object& objectA )
{
    const ets_VectorMap2D* mapL = ebs_cast< ets_VectorMap2D >( &objectA );
    if( mapL == nullptr ) refuse( assignSignature, objectA, staticClassId() );
    return operator=( *mapL );
}

ets_VectorMap2D& ets_VectorMap2D::operator=( const ets_VectorMap2D& )
{
    return *this;
}

ets_Float2DVec ets_VectorMap2D::map( const ets_Float2DVec& inVecA ) const
{
    return mapped( inVecA );
}

ets_Float2DVec ets_VectorMap2D::mapped( const ets_Float2DVec& inVecA ) const
{
    ets_Float2DVec outL;
    // Must be the two-argument overload: the one-argument map calls mapped by default, so using it
    // here would recurse without end.
    map( inVecA, outL );
    return outL;
}

// ================================================================ ets_VectorMap3D

ebs_Object& ets_VectorMap3D::operator=( const ebs_Object& objectA )
{
    if( ebs_cast< ets_VectorMap3D >( &objectA ) == nullptr ) refuse( assignSignature, objectA, staticClassId() );
    return *this;
}

ets_Float3DVec ets_VectorMap3D::map( const ets_Float3DVec& inVecA ) const
{
    return mapped( inVecA );
}

ets_Float3DVec ets_VectorMap3D::operator()( const ets_Float3DVec& inVecA ) const
{
    return mapped( inVecA );
}

ets_Float3DVec ets_VectorMap3D::mapped( const ets_Float3DVec& inVecA ) const
{
    ets_Float3DVec outL;
    map( inVecA, outL );
    return outL;
}
