#ifndef EBS_CLASS_REGISTRY_H
#define EBS_CLASS_REGISTRY_H

#include "Basic/ClassId.h"

// ---------------------------------------------------------------- class lists
//
// Every library lists its classes once, in its ClassRegistry.h, as a macro
// that applies X to one row per class, in class-number order:
//
//   #define ETS_CLASSES( X )
//       X( 0, ets_ID_NO_CLASS, "ets_NoClass", "ets_NoClass", ebs_NotCreatable )
//       X( 1, ets_ID_FLOAT_VEC, "ets_FloatVec", "ebs_Object", ets_FloatVec )
//
// (each line but the last ending in a backslash)
//
// Columns: class number, enumerator (its value is the class id), class name,
// base-class name, and the C++ class that the create function builds with its
// default constructor (ebs_NotCreatable for rows not created by id). The
// class-number enum, the class table and the maker table all come from that
// list (EBS_DECLARE_CLASS_TABLE and EBS_DEFINE_CLASS_TABLE below);
// EBS_CHECK_CLASS_ORDER refuses at compile time a list whose numbers do not
// run 0, 1, 2, ...

// Marks a row that the create function does not build.
struct ebs_NotCreatable;

template< class T >
constexpr ebs_ObjectMaker ebs_makerOf()
{
    return ebs_makeObject< T >;
}
template<>
constexpr ebs_ObjectMaker ebs_makerOf< ebs_NotCreatable >()
{
    return nullptr;
}

// Expansions of a class list: class-table rows, makers, numbers and the
// count.
#define EBS_CLASS_ROW( numberA, idA, nameA, baseA, typeA ) ebs_ClassId( idA, nameA, baseA ),
#define EBS_CLASS_MAKER( numberA, idA, nameA, baseA, typeA ) ebs_makerOf< typeA >(),
#define EBS_CLASS_NUMBER( numberA, idA, nameA, baseA, typeA ) uint32( numberA ),
#define EBS_CLASS_COUNT_ROW( numberA, idA, nameA, baseA, typeA ) +1

template< uint32 N >
constexpr bool ebs_classNumbersInOrder( const uint32 ( &numbersA )[ N ] )
{
    for( uint32 iL = 0; iL < N; ++iL )
        if( numbersA[ iL ] != iL ) return false;
    return true;
}

#define EBS_CHECK_CLASS_ORDER( listA )                                                                                  \
    static_assert( ebs_classNumbersInOrder( { listA( EBS_CLASS_NUMBER ) } ),                                            \
                   "class list rows must hold the class numbers 0, 1, 2, ... in order" )

// The row of a class id in a library's table (row 0 for numbers beyond it);
// valid before the library is registered too.
template< uint32 N >
const ebs_ClassId& ebs_tableRow( const ebs_ClassId ( &tableA )[ N ], uint32 idA )
{
    const uint32 numberL = ebs_classNumber( idA );
    return tableA[ numberL < N ? numberL : 0 ];
}

// ---------------------------------------------------------------- class tables
//
// A library's ClassRegistry.h follows its class list with
//
//   EBS_DECLARE_CLASS_TABLE( ETS_CLASSES, ets_ClassNumber, 0, 1, ets_create, ets_CLASS_COUNT );
//
// which checks the row order and declares the class-number enum (its
// enumerators are the class ids of branch 0, library 1), the row count, the
// library's ebs_classRow overload (the row of one of its enumerators, valid
// before registration too; the typed base ebs_Class finds rows through it)
// and its create function. Its ClassRegistry.cpp has
//
//   EBS_DEFINE_CLASS_TABLE( ETS_CLASSES, ets_ClassNumber, ets_create, ets_CLASS_COUNT );
//
// which defines, in an unnamed namespace, the constant-initialised class and
// maker tables and registerClassTable( registerA ), which hands the table and
// the create function to the branch's registration function
// (ebs_registerLib, vbs_registerLib) for the slot that its ids name; then
// ebs_classRow and the create function: a new object of a creatable class,
// owned by the caller; other ids raise ebs_createFromTable's errors, signed
// "ebs_Object* ets_create( uint32 classIdA )". The library's init stays its
// own: on an ebs_Once it runs the inits of the libraries it uses, then
// registerClassTable.

// The registration functions of the branches.
typedef void ( *ebs_RegisterLibFPtr )( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA,
                                       ebs_CreateFPtr createFPtrA );

// The library type a registration function takes for a class id: branch << 10 | library.
constexpr ebs_LibType ebs_libTypeOf( uint32 idA ) { return idA >> 12; }

// The enumerators: the first row's is the library's first class id and each
// later row's the next id, which is the id of its class number because the
// rows run 0, 1, 2, ... (the indirection splits the expanded rows into
// arguments).
#define EBS_CLASS_ENUMERATOR( numberA, idA, nameA, baseA, typeA ) , idA
#define EBS_ENUMERATORS_FROM( ... ) EBS_ENUMERATORS_FROM_( __VA_ARGS__ )
#define EBS_ENUMERATORS_FROM_( firstIdA, firstA, ... ) firstA = firstIdA, __VA_ARGS__

#define EBS_DECLARE_CLASS_TABLE( listA, numberTypeA, branchA, libA, createA, countA )                                  \
    EBS_CHECK_CLASS_ORDER( listA );                                                                                     \
    enum numberTypeA : uint32                                                                                           \
    {                                                                                                                   \
        EBS_ENUMERATORS_FROM( ebs_classIdOf( branchA, libA, 0 ) listA( EBS_CLASS_ENUMERATOR ) )                        \
    };                                                                                                                  \
    constexpr int32 countA = 0 listA( EBS_CLASS_COUNT_ROW );                                                            \
    const ebs_ClassId& ebs_classRow( numberTypeA numberA );                                                             \
    ebs_Object* createA( uint32 classIdA )

#define EBS_DEFINE_CLASS_TABLE( listA, numberTypeA, createA, countA )                                                   \
    namespace                                                                                                           \
    {                                                                                                                   \
    constinit ebs_ClassId classTableS[] = { listA( EBS_CLASS_ROW ) };                                                   \
    constexpr ebs_ObjectMaker makerTableS[] = { listA( EBS_CLASS_MAKER ) };                                             \
    void registerClassTable( ebs_RegisterLibFPtr registerA )                                                            \
    {                                                                                                                   \
        registerA( ebs_libTypeOf( classTableS[ 0 ].id() ), classTableS, countA, createA );                              \
    }                                                                                                                   \
    }                                                                                                                   \
    const ebs_ClassId& ebs_classRow( numberTypeA numberA )                                                              \
    {                                                                                                                   \
        return ebs_tableRow( classTableS, numberA );                                                                    \
    }                                                                                                                   \
    ebs_Object* createA( uint32 classIdA )                                                                              \
    {                                                                                                                   \
        return ebs_createFromTable( classIdA, classTableS, makerTableS, countA,                                         \
                                    "ebs_Object* " #createA "( uint32 classIdA )" );                                    \
    }                                                                                                                   \
    static_assert( sizeof( classTableS ) / sizeof( classTableS[ 0 ] ) == uint32( countA ) )

// ---------------------------------------------------------------- the kernel library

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

EBS_DECLARE_CLASS_TABLE( EBS_CLASSES, ebs_ClassNumber, 0, 0, ebs_create, ebs_CLASS_COUNT );

// Kernel initialisation, once per process and safe to call from several
// threads at once: streams, then the kernel library's registration.
void ebs_init();

#endif
