#ifndef VBS_CLASS_REGISTRY_H
#define VBS_CLASS_REGISTRY_H

#include "Basic/ClassId.h"

// The classes of the vision branch's basic library (branch 1, library 0):
// class number, enumerator (the class id), name, base-class name, and the
// class built by vbs_create.
#define VBS_CLASSES( X ) X( 0, vbs_ID_NO_CLASS, "vbs_NoClass", "vbs_NoClass", ebs_NotCreatable )

enum vbs_ClassNumber : uint32
{
#define VBS_ENUM_ROW( numberA, idA, nameA, baseA, typeA ) idA = ebs_classIdOf( 1, 0, numberA ),
    VBS_CLASSES( VBS_ENUM_ROW )
#undef VBS_ENUM_ROW
};
constexpr int32 vbs_CLASS_COUNT = 0 VBS_CLASSES( EBS_CLASS_COUNT_ROW );

// The vision branch's library slot (tag "yp", classes "vyp_...") that no
// library of the system will ever claim: test libraries register there.
constexpr uint32 vbs_TEST_LIB = 48;

// The vision basic library's row of a class (valid before registration).
const ebs_ClassId& ebs_classRow( vbs_ClassNumber numberA );

// Registers a library of the vision branch; callers pass 1024 plus the
// library number.
void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA );

// The create function of the vision basic library (it creates nothing).
ebs_Object* vbs_create( uint32 classIdA );

// Vision basic initialisation, once per process (safe on several threads at
// once): the kernel first.
void vbs_init();

#endif
