#ifndef EBS_OBJECT_H
#define EBS_OBJECT_H

#include "Basic/ClassId.h"
#include "Basic/IOType.h"
#include "Basic/RefCounter.h"

class esm_InStream;
class esm_OutStream;
class ebs_ObjectPtr;

// The base of every serialisable class. An object writes its class header,
// usually its version record, then its fields; reading mirrors it. Every
// class keeps the order of these virtual operations and appends its own
// after clone.
class ebs_Object : public virtual ert_RefCounter
{
public:
    ebs_Object() = default;
    ebs_Object( const ebs_Object& ) : ert_RefCounter() {}
    ~ebs_Object() override = default;

    // Assignment from any object; each concrete class accepts its own class
    // and the classes derived from it and raises "cannot convert" otherwise.
    // The base does nothing.
    virtual ebs_Object& operator=( const ebs_Object& objectA );
    // The base: both objects have the same class id.
    virtual bool operator==( const ebs_Object& objectA ) const;
    // The class's registered descriptor.
    virtual const ebs_ClassId& classId() const;
    // The base writes the class header.
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    // The base reads a class header and checks that it names an object.
    virtual esm_InStream& read( esm_InStream& inA );
    // The base assigns from any object.
    virtual ebs_Object& copy( const ebs_Object& objectA );
    // Turns file references held by the object into inline objects.
    virtual void embed();
    // Empties the object's contents.
    virtual void free();
    // Does nothing in every class.
    virtual void spare();
    // A new object of the same class holding a copy of this one.
    virtual ebs_ObjectPtr clone() const;

    // C++20 also tries b == a for a == b: with two different derived classes
    // on the two sides that is ambiguous, so compare through ebs_Object&.
    bool operator!=( const ebs_Object& objectA ) const { return !operator==( objectA ); }

    // Whether the object's class or one of its bases is the given class.
    bool isA( const ebs_ClassId& classIdA ) const { return classId().isA( classIdA ); }

    // Writes the object to a new (truncated) file in the given mode.
    void writeFile( const char* fileA, esm_IOType ioTypeA ) const;
    // Reads the object from a file, detecting the mode.
    void readFile( const char* fileA );

    // The descriptor of ebs_Object itself.
    static const ebs_ClassId& staticClassId();

protected:
    // Raises the standard "cannot convert class" error of an assignment from
    // any object; signatureA is the assignment's signature with its colon.
    [[noreturn]] void conversionError( const char* signatureA, const ebs_Object& objectA ) const;
};

esm_OutStream& operator<<( esm_OutStream& outA, const ebs_Object& objectA );
// Reads a nested object; nesting beyond ebs_MAX_READ_DEPTH levels raises.
esm_InStream& operator>>( esm_InStream& inA, ebs_Object& objectA );

// Objects nest inside objects as deep as the input says; reading refuses
// more levels than any real model needs before the stack runs out.
constexpr int32 ebs_MAX_READ_DEPTH = 128;

// Counts one level of nested reading on the calling thread while it lives.
class ebs_ReadNesting
{
public:
    explicit ebs_ReadNesting( esm_InStream& inA );
    ~ebs_ReadNesting();
    ebs_ReadNesting( const ebs_ReadNesting& ) = delete;
    ebs_ReadNesting& operator=( const ebs_ReadNesting& ) = delete;
};

// Marks a file as being loaded on the calling thread while it lives; loading
// a file that is already being loaded (a file that references itself, or a
// cycle of files) raises ert_Error naming the file.
class ebs_FileLoading
{
public:
    explicit ebs_FileLoading( const char* fileA );
    ~ebs_FileLoading();
    ebs_FileLoading( const ebs_FileLoading& ) = delete;
    ebs_FileLoading& operator=( const ebs_FileLoading& ) = delete;

private:
    int32 depthE;
};

// Writes the version record: binary an int32; text "%i.%02i" of
// version / 100 and version % 100 and a line break, in the long form after
// the class name and " version = ".
void ebs_writeVersion( esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool shortFormA = true );
// Reads a version record and returns it; a version above versionA raises.
int32 ebs_version( esm_InStream& inA, const ebs_ClassId& cidA, int32 versionA, bool shortFormA = true );

#endif
