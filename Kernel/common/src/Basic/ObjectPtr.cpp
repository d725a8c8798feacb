/*
 * Makes counted pointers from a class row or from a stream.
 */
#include "Basic/ObjectPtr.h"

#include "Basic/Error.h"
#include "Basic/ObjectRef.h"

ebs_ObjectPtr& ebs_ObjectPtr::adopt( ebs_Object* objectA )
{
    ert_TmplPtr< ebs_Object >::adopt( objectA );
    return *this;
}

ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA )
{
    if( !classIdA.isA( ebs_Object::staticClassId() ) )
        throw ert_Error( "ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA ): '%s' is not derived from "
                         "ebs_Object",
                         classIdA.name() );
    return adopt( classIdA.create() );
}

ebs_ObjectPtr& ebs_ObjectPtr::load( esm_InStream& inA )
{
    // A temporary ebs_ObjectFRPtr detects the stored form and shares its object with this pointer,
    // which stays unchanged when the read fails.
    ebs_ObjectFRPtr frPtrL;
    frPtrL.load( inA );
    *this = frPtrL.ptr();
    return *this;
}

