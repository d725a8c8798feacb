#ifndef TESTS_TEST_OBJECTS_H
#define TESTS_TEST_OBJECTS_H

#include "Basic/ClassRegistry.h"
#include "Basic/InStream.h"
#include "Basic/MemStream.h"
#include "Basic/Object.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

// A small test library in the kernel's test slot (ebs_TEST_LIB, tag "zq"),
// built as every library is: a point with two fields and a version, a
// derived label, and a holder that owns a nested reference.
#define EZQ_CLASSES( X ) \
    X( 0, ezq_ID_NO_CLASS, "ezq_NoClass", "ezq_NoClass", ebs_NotCreatable ) \
    X( 1, ezq_ID_POINT, "ezq_Point", "ebs_Object", ezq_Point ) \
    X( 2, ezq_ID_LABEL, "ezq_Label", "ezq_Point", ezq_Label ) \
    X( 3, ezq_ID_HOLDER, "ezq_Holder", "ebs_Object", ezq_Holder )

EBS_DECLARE_CLASS_TABLE( EZQ_CLASSES, ezq_ClassNumber, 0, ebs_TEST_LIB, ezq_create, ezq_CLASS_COUNT );

constexpr uint32 testLibNumber = ebs_TEST_LIB;
constexpr uint32 testPointId = ezq_ID_POINT;
constexpr uint32 testLabelId = ezq_ID_LABEL;
constexpr uint32 testHolderId = ezq_ID_HOLDER;

// Registers the kernel and the test library (once; safe on several threads).
void testObjectsInit();

class ezq_Point : public ebs_Class< ezq_Point, ezq_ID_POINT >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ezq_Point::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    ezq_Point() = default;
    ezq_Point( int32 xA, int32 yA ) : xE( xA ), yE( yA ) {}
    EBS_DECLARE_EQUALITY( ezq_Point )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    int32 xE = 0;
    int32 yE = 0;
};

// A point under another name: it keeps the point's assignment.
class ezq_Label : public ebs_Class< ezq_Label, ezq_ID_LABEL, ezq_Point >
{
public:
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;
};

class ezq_Holder : public ebs_Class< ezq_Holder, ezq_ID_HOLDER >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ezq_Holder::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    EBS_DECLARE_EQUALITY( ezq_Holder )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void embed() override;

    ebs_ObjectFRef childE;
};

// Comparison through the base (kept for older tests: a == b runs a's
// equality whatever the static types).
inline const ebs_Object& asObject( const ebs_Object& objectA )
{
    return objectA;
}

#endif
