#ifndef VBS_CLASS_REGISTRY_H
#define VBS_CLASS_REGISTRY_H

#include "Basic/ClassId.h"

// Class numbers of the vision branch's basic library (branch 1, library 0).
enum vbs_ClassNumber : uint32
{
    vbs_ID_NO_CLASS = 0x400000,
};
constexpr int32 vbs_CLASS_COUNT = 1;

// Registers a library of the vision branch; callers pass 1024 plus the
// library number.
void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, ebs_CreateFPtr createFPtrA );

// The create function of the vision basic library (it creates nothing).
ebs_Object* vbs_create( uint32 classIdA );

// Vision basic initialisation, once per process: the kernel first.
void vbs_init();

#endif
