/*
 * Gives vector maps their common assignment and by-value mapping, plus a concrete map that scales
 * a vector to unit length. Assignment from an arbitrary object is checked by a cast and then
 * handed to the virtual typed assignment, where a derived class does its own copying. The by-value
 * map likewise rests on the virtual two-argument map.
 */
#include "Tensor/VectorMap.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 normalizerVersion = 100;

} // namespace

// ================================================================ ets_VectorMap

ebs_Object& ets_VectorMap::operator=( const ebs_Object& objectA )
{
    const ets_VectorMap* mapL = ebs_cast< ets_VectorMap >( &objectA );
    // The interface names itself in the error, whatever the object's class.
    if( mapL == nullptr )
        throw ert_Error( "%s cannot convert class '%s&' into '%s&'", assignSignature, objectA.classId().name(),
                         staticClassId().name() );
    // The argument now has the interface type, so this picks the typed overload instead of
    // recursing, and virtual dispatch reaches the derived class's version.
    return operator=( *mapL );
}

bool ets_VectorMap::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

ets_VectorMap& ets_VectorMap::operator=( const ets_VectorMap& )
{
    return *this;
}

ets_FloatVec ets_VectorMap::map( const ets_FloatVec& inVecA ) const
{
    ets_FloatVec outL;
    map( inVecA, outL );
    return outL;
}

// ================================================================ ets_Normalizer

ets_VectorMap& ets_Normalizer::operator=( const ets_VectorMap& mapA )
{
    copy( mapA );
    return *this;
}

esm_OutStream& ets_Normalizer::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), normalizerVersion );
    return outA;
}

esm_InStream& ets_Normalizer::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), normalizerVersion );
    return inA;
}

const ets_VectorMap& ets_Normalizer::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const
{
    outVecA = inVecA;
    outVecA.normalize();
    return *this;
}
