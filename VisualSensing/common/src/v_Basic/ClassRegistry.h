#ifndef VBS_CLASS_REGISTRY_H
#define VBS_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The classes of the vision branch's basic library (branch 1, library 0); it
// creates nothing.
#define VBS_CLASSES( X ) X( 0, vbs_ID_NO_CLASS, "vbs_NoClass", "vbs_NoClass", ebs_NotCreatable )

EBS_DECLARE_CLASS_TABLE( VBS_CLASSES, vbs_ClassNumber, 1, 0, vbs_create, vbs_CLASS_COUNT );

// The vision branch's library slot (tag "yp", classes "vyp_...") that no
// library of the system will ever claim: test libraries register there.
constexpr uint32 vbs_TEST_LIB = 48;

// Registers a library of the vision branch; callers pass 1024 plus the
// library number.
void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA );

// Vision basic initialisation, once per process (safe on several threads at
// once): the kernel first.
void vbs_init();

#endif
