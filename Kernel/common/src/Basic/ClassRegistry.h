#ifndef EBS_CLASS_REGISTRY_H
#define EBS_CLASS_REGISTRY_H

#include "Basic/ClassId.h"

// The kernel library's classes (branch 0, library 0), one row each: class
// number, enumerator, name, base-class name, and the class built by
// ebs_create (ebs_NotCreatable: not created by id). To add a class, append a
// row. In this library the class id equals the class number.
#define EBS_CLASSES( X ) \
    X(  0, ebs_ID_NO_CLASS, "ebs_NoClass", "ebs_NoClass", ebs_NotCreatable ) \
    X(  1, ebs_ID_ABS_PHASE_ARR, "ebs_AbsPhaseArr", "ebs_Object", ebs_AbsPhaseArr ) \
    X(  2, ebs_ID_BOOL_ARR, "ebs_BoolArr", "ebs_Object", ebs_BoolArr ) \
    X(  3, ebs_ID_BYTE_ARR, "ebs_ByteArr", "ebs_Object", ebs_ByteArr ) \
    X(  4, ebs_ID_COMMAND, "ebs_Command", "ebs_NoClass", ebs_NotCreatable ) \
    X(  5, ebs_ID_COMPLEX_ARR, "ebs_ComplexArr", "ebs_Object", ebs_ComplexArr ) \
    X(  6, ebs_ID_DOUBLE_ARR, "ebs_DoubleArr", "ebs_Object", ebs_DoubleArr ) \
    X(  7, ebs_ID_FLOAT_ARR, "ebs_FloatArr", "ebs_Object", ebs_FloatArr ) \
    X(  8, ebs_ID_FLOAT_ARR_ARR, "ebs_FloatArrArr", "ebs_Object", ebs_FloatArrArr ) \
    X(  9, ebs_ID_FLOAT_ARR_ARR_ARR, "ebs_FloatArrArrArr", "ebs_Object", ebs_FloatArrArrArr ) \
    X( 10, ebs_ID_INT_ARR, "ebs_IntArr", "ebs_Object", ebs_IntArr ) \
    X( 11, ebs_ID_OBJECT, "ebs_Object", "ebs_NoClass", ebs_NotCreatable ) \
    X( 12, ebs_ID_RGB_BYTE_ARR, "ebs_RGBByteArr", "ebs_NoClass", ebs_NotCreatable ) \
    X( 13, ebs_ID_SHORT_ARR, "ebs_ShortArr", "ebs_Object", ebs_ShortArr ) \
    X( 14, ebs_ID_STRING, "ebs_String", "ebs_NoClass", ebs_NotCreatable ) \
    X( 15, ebs_ID_TIME, "ebs_Time", "ebs_NoClass", ebs_NotCreatable ) \
    X( 16, ebs_ID_INT_ASSOC, "ebs_IntAssoc", "ebs_Object", ebs_IntAssoc ) \
    X( 17, ebs_ID_DATA_CARRIER, "ebs_DataCarrier", "ebs_Object", ebs_NotCreatable ) \
    X( 18, ebs_ID_W_STRING, "ebs_WString", "ebs_NoClass", ebs_NotCreatable ) \
    X( 19, ebs_ID_REMOVED, "removed", "ebs_NoClass", ebs_NotCreatable ) \
    X( 20, ebs_ID_RESERVED, "ebs_Reserved20", "ebs_NoClass", ebs_NotCreatable ) \
    X( 21, ebs_ID_OBJECT_LIST, "ebs_ObjectList", "ebs_ObjectCollection", ebs_ObjectList ) \
    X( 22, ebs_ID_OBJECT_ARR, "ebs_ObjectArr", "ebs_ObjectCollection", ebs_ObjectArr ) \
    X( 23, ebs_ID_OBJECT_REF, "ebs_ObjectRef", "ebs_NoClass", ebs_NotCreatable ) \
    X( 24, ebs_ID_OBJECT_F_REF, "ebs_ObjectFRef", "ebs_NoClass", ebs_NotCreatable ) \
    X( 25, ebs_ID_FLOAT_OBJ, "ebs_FloatObj", "ebs_Object", ebs_FloatObj ) \
    X( 26, ebs_ID_INT_OBJ, "ebs_IntObj", "ebs_Object", ebs_IntObj ) \
    X( 27, ebs_ID_STRING_OBJ, "ebs_StringObj", "ebs_Object", ebs_StringObj ) \
    X( 28, ebs_ID_STRING_LIST_OBJ, "ebs_StringListObj", "ebs_Object", ebs_StringListObj ) \
    X( 29, ebs_ID_BOOL_OBJ, "ebs_BoolObj", "ebs_Object", ebs_BoolObj ) \
    X( 30, ebs_ID_OBJECT_F_LIST, "ebs_ObjectFList", "ebs_ObjectCollection", ebs_ObjectFList ) \
    X( 31, ebs_ID_DOUBLE_OBJ, "ebs_DoubleObj", "ebs_Object", ebs_DoubleObj ) \
    X( 32, ebs_ID_OBJECT_SET, "ebs_ObjectSet", "ebs_ObjectCollection", ebs_ObjectSet ) \
    X( 33, ebs_ID_OBJECT_COLLECTION, "ebs_ObjectCollection", "ebs_Object", ebs_NotCreatable ) \
    X( 34, ebs_ID_CODE_VERSION, "ebs_CodeVersion", "ebs_Object", ebs_CodeVersion ) \
    X( 35, ebs_ID_INT64_ARR, "ebs_Int64Arr", "ebs_Object", ebs_Int64Arr ) \
    X( 36, ebs_ID_STRING_ARR, "ebs_StringArr", "ebs_Object", ebs_StringArr ) \
    X( 37, ebs_ID_INT64_OBJ, "ebs_Int64Obj", "ebs_Object", ebs_Int64Obj ) \
    X( 38, ebs_ID_TEST, "ebs_Test", "ebs_Object", ebs_NotCreatable ) \
    X( 39, ebs_ID_OBJECT_S_SET, "ebs_ObjectSSet", "ebs_ObjectArr", ebs_ObjectSSet ) \
    X( 40, ebs_ID_OBJECT_S_SET_TEST, "ebs_ObjectSSetTest", "ebs_Test", ebs_NotCreatable ) \
    X( 41, ebs_ID_OBJECT_I_SET, "ebs_ObjectISet", "ebs_ObjectArr", ebs_ObjectISet ) \
    X( 42, ebs_ID_OBJECT_I_SET_TEST, "ebs_ObjectISetTest", "ebs_Test", ebs_NotCreatable ) \
    X( 43, ebs_ID_JOB, "ebs_Job", "ebs_Object", ebs_NotCreatable ) \
    X( 44, ebs_ID_JOB_RESULT, "ebs_JobResult", "ebs_Object", ebs_NotCreatable ) \
    X( 45, ebs_ID_PROCESSOR, "ebs_Processor", "ebs_Object", ebs_Processor ) \
    X( 46, ebs_ID_CALLBACK_PROCESSOR, "ebs_CallbackProcessor", "ebs_Processor", ebs_CallbackProcessor ) \
    X( 47, ebs_ID_OBJECT_STACK, "ebs_ObjectStack", "ebs_Object", ebs_ObjectStack )

enum ebs_ClassNumber : uint32
{
#define EBS_ENUM_ROW( numberA, idA, nameA, baseA, typeA ) idA = ebs_classIdOf( 0, 0, numberA ),
    EBS_CLASSES( EBS_ENUM_ROW )
#undef EBS_ENUM_ROW
    ebs_CLASS_COUNT = 0 EBS_CLASSES( EBS_CLASS_COUNT_ROW )
};

// The kernel library's row of a class (valid before registration too; base
// and library are bound by ebs_init). The typed base ebs_Class finds a
// class's row through this overload.
const ebs_ClassId& ebs_classRow( ebs_ClassNumber numberA );

// The kernel library's create function.
ebs_Object* ebs_create( uint32 classIdA );

// Kernel initialisation, once per process and safe to call from several
// threads at once: streams, then the kernel library's registration.
void ebs_init();

#endif
