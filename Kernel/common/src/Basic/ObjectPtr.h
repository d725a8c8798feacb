#ifndef EBS_OBJECT_PTR_H
#define EBS_OBJECT_PTR_H

#include "Basic/Object.h"
#include "Basic/TmplPtr.h"

// Counting pointer to any object; copies share the object.
class ebs_ObjectPtr : public ert_TmplPtr< ebs_Object >
{
public:
    ebs_ObjectPtr() = default;
    ebs_ObjectPtr( ebs_Object* objectA ) : ert_TmplPtr< ebs_Object >( objectA ) {}
    ebs_ObjectPtr( const ebs_ObjectPtr& ) = default;
    ebs_ObjectPtr( ebs_ObjectPtr&& ) = default;
    ebs_ObjectPtr& operator=( const ebs_ObjectPtr& ) = default;
    ebs_ObjectPtr& operator=( ebs_ObjectPtr&& ) = default;
    ~ebs_ObjectPtr() override = default;

    // A new object of the class, owned by this pointer alone. Raises
    // ert_Error when the class is not derived from ebs_Object.
    ebs_ObjectPtr& create( const ebs_ClassId& classIdA );

    // Reads an object of any class in any stored form (file references
    // included) and holds it.
    ebs_ObjectPtr& load( esm_InStream& inA );

    // Takes a freshly created object (creation count 1) as its only owner.
    ebs_ObjectPtr& adopt( ebs_Object* objectA );
};

#endif
