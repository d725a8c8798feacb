#ifndef TESTS_TEST_OBJECTS_H
#define TESTS_TEST_OBJECTS_H

#include "Basic/InStream.h"
#include "Basic/MemStream.h"
#include "Basic/Object.h"
#include "Basic/ObjectRef.h"
#include "Basic/OutStream.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

// A small test library (kernel slot 26, tag "zq") with classes that exercise
// the object base: a point with two fields and a version, a derived label,
// and a holder that owns a nested reference.
constexpr uint32 testLibNumber = 26;
constexpr uint32 testPointId = ebs_classIdOf( 0, testLibNumber, 1 );
constexpr uint32 testLabelId = ebs_classIdOf( 0, testLibNumber, 2 );
constexpr uint32 testHolderId = ebs_classIdOf( 0, testLibNumber, 3 );

// Registers the kernel and the test library (once).
void testObjectsInit();

class ezq_Point : public ebs_Object
{
public:
    ezq_Point() = default;
    ezq_Point( int32 xA, int32 yA ) : xE( xA ), yE( yA ) {}
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    static const ebs_ClassId& staticClassId();

    int32 xE = 0;
    int32 yE = 0;
};

class ezq_Label : public ezq_Point
{
public:
    const ebs_ClassId& classId() const override;
    static const ebs_ClassId& staticClassId();
};

class ezq_Holder : public ebs_Object
{
public:
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void embed() override;
    static const ebs_ClassId& staticClassId();

    ebs_ObjectFRef childE;
};

// Comparison through the base on both sides (two different derived classes
// would make a == b ambiguous).
inline const ebs_Object& asObject( const ebs_Object& objectA )
{
    return objectA;
}

#endif
