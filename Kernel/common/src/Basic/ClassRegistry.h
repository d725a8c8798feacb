#ifndef EBS_CLASS_REGISTRY_H
#define EBS_CLASS_REGISTRY_H

#include "Basic/ClassId.h"

// Class numbers of the kernel library (branch 0, library 0); in this library
// the class id equals the class number.
enum ebs_ClassNumber : uint32
{
    ebs_ID_NO_CLASS = 0,
    ebs_ID_ABS_PHASE_ARR = 1,
    ebs_ID_BOOL_ARR = 2,
    ebs_ID_BYTE_ARR = 3,
    ebs_ID_COMMAND = 4,
    ebs_ID_COMPLEX_ARR = 5,
    ebs_ID_DOUBLE_ARR = 6,
    ebs_ID_FLOAT_ARR = 7,
    ebs_ID_FLOAT_ARR_ARR = 8,
    ebs_ID_FLOAT_ARR_ARR_ARR = 9,
    ebs_ID_INT_ARR = 10,
    ebs_ID_OBJECT = 11,
    ebs_ID_RGB_BYTE_ARR = 12,
    ebs_ID_SHORT_ARR = 13,
    ebs_ID_STRING = 14,
    ebs_ID_TIME = 15,
    ebs_ID_INT_ASSOC = 16,
    ebs_ID_DATA_CARRIER = 17,
    ebs_ID_W_STRING = 18,
    ebs_ID_REMOVED = 19,
    ebs_ID_RESERVED = 20,
    ebs_ID_OBJECT_LIST = 21,
    ebs_ID_OBJECT_ARR = 22,
    ebs_ID_OBJECT_REF = 23,
    ebs_ID_OBJECT_F_REF = 24,
    ebs_ID_FLOAT_OBJ = 25,
    ebs_ID_INT_OBJ = 26,
    ebs_ID_STRING_OBJ = 27,
    ebs_ID_STRING_LIST_OBJ = 28,
    ebs_ID_BOOL_OBJ = 29,
    ebs_ID_OBJECT_F_LIST = 30,
    ebs_ID_DOUBLE_OBJ = 31,
    ebs_ID_OBJECT_SET = 32,
    ebs_ID_OBJECT_COLLECTION = 33,
    ebs_ID_CODE_VERSION = 34,
    ebs_ID_INT64_ARR = 35,
    ebs_ID_STRING_ARR = 36,
    ebs_ID_INT64_OBJ = 37,
    ebs_ID_TEST = 38,
    ebs_ID_OBJECT_S_SET = 39,
    ebs_ID_OBJECT_S_SET_TEST = 40,
    ebs_ID_OBJECT_I_SET = 41,
    ebs_ID_OBJECT_I_SET_TEST = 42,
    ebs_ID_JOB = 43,
    ebs_ID_JOB_RESULT = 44,
    ebs_ID_PROCESSOR = 45,
    ebs_ID_CALLBACK_PROCESSOR = 46,
    ebs_ID_OBJECT_STACK = 47,
    ebs_CLASS_COUNT = 48
};

// The kernel library's row of a class number (valid before registration too;
// base and library are bound by ebs_init).
const ebs_ClassId& ebs_classRow( ebs_ClassNumber numberA );

// The kernel library's create function.
ebs_Object* ebs_create( uint32 classIdA );

// Kernel initialisation, once per process: streams, the kernel library's
// registration, the phase tables.
void ebs_init();

#endif
