/*
 * Gives scalar operators their field-free base behaviour: object assignment checks the class by
 * cast, and equality looks at the class alone.
 */
#include "Tensor/ScalarOperator.h"

// ================================================================ ets_ScalarOperator

ebs_Object& ets_ScalarOperator::operator=( const ebs_Object& objectA )
{
    const ets_ScalarOperator* operatorL = ebs_cast< ets_ScalarOperator >( &objectA );
    // The interface names itself in the error, whatever the object's class.
    if( operatorL == nullptr )
        throw ert_Error( "%s cannot convert class '%s&' into '%s&'", assignSignature, objectA.classId().name(),
                         staticClassId().name() );
    // This call is virtual, so a derived class that overrides the typed assignment does the
    // copying itself.
    return operator=( *operatorL );
}

bool ets_ScalarOperator::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

ets_ScalarOperator& ets_ScalarOperator::operator=( const ets_ScalarOperator& )
{
    return *this;
}
