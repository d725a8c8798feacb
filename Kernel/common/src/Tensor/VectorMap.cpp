#include "Tensor/VectorMap.h"

ebs_Object& ets_VectorMap::operator=( const ebs_Object& objectA )
{
    const ets_VectorMap* mapL = ebs_cast< ets_VectorMap >( &objectA );
    // The interface names itself in the error, whatever the object's class.
    if( mapL == nullptr )
        throw ert_Error( "%s cannot convert class '%s&' into '%s&'", assignSignature, objectA.classId().name(),
                         staticClassId().name() );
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
