// The kernel library's class table, create function and initialisation.
// Every library has one file like this one: a table of rows in class-number
// order, a maker per creatable row, and an init that first initialises the
// libraries it depends on and then registers the table.

#include "Basic/ClassRegistry.h"

#include <array>

#include "Basic/DataCarrier.h"
#include "Basic/Error.h"
#include "Basic/IntAssoc.h"
#include "Basic/KeyedSet.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectSet.h"
#include "Basic/ObjectStack.h"
#include "Basic/Phase.h"
#include "Basic/Processor.h"
#include "Basic/StreamRef.h"
#include "Basic/StringList.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"

namespace
{

constinit ebs_ClassId classTableS[ ebs_CLASS_COUNT ] = {
    { ebs_ID_NO_CLASS, "ebs_NoClass", "ebs_NoClass" },
    { ebs_ID_ABS_PHASE_ARR, "ebs_AbsPhaseArr", "ebs_Object" },
    { ebs_ID_BOOL_ARR, "ebs_BoolArr", "ebs_Object" },
    { ebs_ID_BYTE_ARR, "ebs_ByteArr", "ebs_Object" },
    { ebs_ID_COMMAND, "ebs_Command", "ebs_NoClass" },
    { ebs_ID_COMPLEX_ARR, "ebs_ComplexArr", "ebs_Object" },
    { ebs_ID_DOUBLE_ARR, "ebs_DoubleArr", "ebs_Object" },
    { ebs_ID_FLOAT_ARR, "ebs_FloatArr", "ebs_Object" },
    { ebs_ID_FLOAT_ARR_ARR, "ebs_FloatArrArr", "ebs_Object" },
    { ebs_ID_FLOAT_ARR_ARR_ARR, "ebs_FloatArrArrArr", "ebs_Object" },
    { ebs_ID_INT_ARR, "ebs_IntArr", "ebs_Object" },
    { ebs_ID_OBJECT, "ebs_Object", "ebs_NoClass" },
    { ebs_ID_RGB_BYTE_ARR, "ebs_RGBByteArr", "ebs_NoClass" },
    { ebs_ID_SHORT_ARR, "ebs_ShortArr", "ebs_Object" },
    { ebs_ID_STRING, "ebs_String", "ebs_NoClass" },
    { ebs_ID_TIME, "ebs_Time", "ebs_NoClass" },
    { ebs_ID_INT_ASSOC, "ebs_IntAssoc", "ebs_Object" },
    { ebs_ID_DATA_CARRIER, "ebs_DataCarrier", "ebs_Object" },
    { ebs_ID_W_STRING, "ebs_WString", "ebs_NoClass" },
    { ebs_ID_REMOVED, "removed", "ebs_NoClass" },
    { ebs_ID_RESERVED, "ebs_Reserved20", "ebs_NoClass" },
    { ebs_ID_OBJECT_LIST, "ebs_ObjectList", "ebs_ObjectCollection" },
    { ebs_ID_OBJECT_ARR, "ebs_ObjectArr", "ebs_ObjectCollection" },
    { ebs_ID_OBJECT_REF, "ebs_ObjectRef", "ebs_NoClass" },
    { ebs_ID_OBJECT_F_REF, "ebs_ObjectFRef", "ebs_NoClass" },
    { ebs_ID_FLOAT_OBJ, "ebs_FloatObj", "ebs_Object" },
    { ebs_ID_INT_OBJ, "ebs_IntObj", "ebs_Object" },
    { ebs_ID_STRING_OBJ, "ebs_StringObj", "ebs_Object" },
    { ebs_ID_STRING_LIST_OBJ, "ebs_StringListObj", "ebs_Object" },
    { ebs_ID_BOOL_OBJ, "ebs_BoolObj", "ebs_Object" },
    { ebs_ID_OBJECT_F_LIST, "ebs_ObjectFList", "ebs_ObjectCollection" },
    { ebs_ID_DOUBLE_OBJ, "ebs_DoubleObj", "ebs_Object" },
    { ebs_ID_OBJECT_SET, "ebs_ObjectSet", "ebs_ObjectCollection" },
    { ebs_ID_OBJECT_COLLECTION, "ebs_ObjectCollection", "ebs_Object" },
    { ebs_ID_CODE_VERSION, "ebs_CodeVersion", "ebs_Object" },
    { ebs_ID_INT64_ARR, "ebs_Int64Arr", "ebs_Object" },
    { ebs_ID_STRING_ARR, "ebs_StringArr", "ebs_Object" },
    { ebs_ID_INT64_OBJ, "ebs_Int64Obj", "ebs_Object" },
    { ebs_ID_TEST, "ebs_Test", "ebs_Object" },
    { ebs_ID_OBJECT_S_SET, "ebs_ObjectSSet", "ebs_ObjectArr" },
    { ebs_ID_OBJECT_S_SET_TEST, "ebs_ObjectSSetTest", "ebs_Test" },
    { ebs_ID_OBJECT_I_SET, "ebs_ObjectISet", "ebs_ObjectArr" },
    { ebs_ID_OBJECT_I_SET_TEST, "ebs_ObjectISetTest", "ebs_Test" },
    { ebs_ID_JOB, "ebs_Job", "ebs_Object" },
    { ebs_ID_JOB_RESULT, "ebs_JobResult", "ebs_Object" },
    { ebs_ID_PROCESSOR, "ebs_Processor", "ebs_Object" },
    { ebs_ID_CALLBACK_PROCESSOR, "ebs_CallbackProcessor", "ebs_Processor" },
    { ebs_ID_OBJECT_STACK, "ebs_ObjectStack", "ebs_Object" },
};

// Makers of the creatable rows, one line per class; the other rows exist
// only to give their classes an id and a name.
constexpr std::array< ebs_ObjectMaker, ebs_CLASS_COUNT > makerTableS = [] {
    std::array< ebs_ObjectMaker, ebs_CLASS_COUNT > makersL{};
    makersL[ ebs_ID_ABS_PHASE_ARR ] = ebs_makeObject< ebs_AbsPhaseArr >;
    makersL[ ebs_ID_BOOL_ARR ] = ebs_makeObject< ebs_BoolArr >;
    makersL[ ebs_ID_BYTE_ARR ] = ebs_makeObject< ebs_ByteArr >;
    makersL[ ebs_ID_COMPLEX_ARR ] = ebs_makeObject< ebs_ComplexArr >;
    makersL[ ebs_ID_DOUBLE_ARR ] = ebs_makeObject< ebs_DoubleArr >;
    makersL[ ebs_ID_FLOAT_ARR ] = ebs_makeObject< ebs_FloatArr >;
    makersL[ ebs_ID_FLOAT_ARR_ARR ] = ebs_makeObject< ebs_FloatArrArr >;
    makersL[ ebs_ID_FLOAT_ARR_ARR_ARR ] = ebs_makeObject< ebs_FloatArrArrArr >;
    makersL[ ebs_ID_INT_ARR ] = ebs_makeObject< ebs_IntArr >;
    makersL[ ebs_ID_SHORT_ARR ] = ebs_makeObject< ebs_ShortArr >;
    makersL[ ebs_ID_INT_ASSOC ] = ebs_makeObject< ebs_IntAssoc >;
    makersL[ ebs_ID_OBJECT_LIST ] = ebs_makeObject< ebs_ObjectList >;
    makersL[ ebs_ID_OBJECT_ARR ] = ebs_makeObject< ebs_ObjectArr >;
    makersL[ ebs_ID_STRING_LIST_OBJ ] = ebs_makeObject< ebs_StringListObj >;
    makersL[ ebs_ID_FLOAT_OBJ ] = ebs_makeObject< ebs_FloatObj >;
    makersL[ ebs_ID_INT_OBJ ] = ebs_makeObject< ebs_IntObj >;
    makersL[ ebs_ID_STRING_OBJ ] = ebs_makeObject< ebs_StringObj >;
    makersL[ ebs_ID_BOOL_OBJ ] = ebs_makeObject< ebs_BoolObj >;
    makersL[ ebs_ID_OBJECT_F_LIST ] = ebs_makeObject< ebs_ObjectFList >;
    makersL[ ebs_ID_DOUBLE_OBJ ] = ebs_makeObject< ebs_DoubleObj >;
    makersL[ ebs_ID_OBJECT_SET ] = ebs_makeObject< ebs_ObjectSet >;
    makersL[ ebs_ID_CODE_VERSION ] = ebs_makeObject< ebs_CodeVersion >;
    makersL[ ebs_ID_INT64_ARR ] = ebs_makeObject< ebs_Int64Arr >;
    makersL[ ebs_ID_STRING_ARR ] = ebs_makeObject< ebs_StringArr >;
    makersL[ ebs_ID_INT64_OBJ ] = ebs_makeObject< ebs_Int64Obj >;
    makersL[ ebs_ID_OBJECT_S_SET ] = ebs_makeObject< ebs_ObjectSSet >;
    makersL[ ebs_ID_OBJECT_I_SET ] = ebs_makeObject< ebs_ObjectISet >;
    makersL[ ebs_ID_PROCESSOR ] = ebs_makeObject< ebs_Processor >;
    makersL[ ebs_ID_CALLBACK_PROCESSOR ] = ebs_makeObject< ebs_CallbackProcessor >;
    makersL[ ebs_ID_OBJECT_STACK ] = ebs_makeObject< ebs_ObjectStack >;
    return makersL;
}();

bool libRegisteredS = false;
bool kernelInitS = false;

} // namespace

const ebs_ClassId& ebs_classRow( ebs_ClassNumber numberA )
{
    return classTableS[ numberA < ebs_CLASS_COUNT ? numberA : ebs_ID_NO_CLASS ];
}

ebs_Object* ebs_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS.data(), ebs_CLASS_COUNT, "ebs_Object* ebs_create( uint32 classIdA )" );
}

void ebs_init()
{
    if( kernelInitS ) return;
    esm_init();
    if( !libRegisteredS )
    {
        ebs_registerLib( 0, classTableS, ebs_CLASS_COUNT, ebs_create );
        libRegisteredS = true;
    }
    ebs_initPhaseTables();
    kernelInitS = true;
}
