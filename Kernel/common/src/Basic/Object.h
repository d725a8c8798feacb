#ifndef EBS_OBJECT_H
#define EBS_OBJECT_H

#include <concepts>

#include "Basic/ClassId.h"
#include "Basic/Error.h"
#include "Basic/IOType.h"
#include "Basic/ReadBudget.h"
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

    // a == b always runs a's operator== (see ebs_MixedObjects below).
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

// ---------------------------------------------------------------- typed access

// The object as a T when its class is T's registered class or derived from
// it (the registry's isA), else null. Debug builds also confirm that the C++
// hierarchy agrees with the registry's base names and raise
// ert_InternalError when it does not.
template< class T >
const T* ebs_cast( const ebs_Object* objectA )
{
    if( objectA == nullptr || !objectA->isA( T::staticClassId() ) ) return nullptr;
#ifndef NDEBUG
    if( dynamic_cast< const T* >( objectA ) == nullptr )
        throw ert_InternalError( "const T* ebs_cast( const ebs_Object* objectA ):\nclass '%s' is registered as a '%s' but "
                                 "is not one in C++",
                                 objectA->classId().name(), T::staticClassId().name() );
#endif
    return static_cast< const T* >( objectA );
}

template< class T >
T* ebs_cast( ebs_Object* objectA )
{
    return const_cast< T* >( ebs_cast< T >( static_cast< const ebs_Object* >( objectA ) ) );
}

// ---------------------------------------------------------------- equality
//
// a == b runs the left operand's virtual operator==, whatever the static
// types of the operands. C++20 also tries b.operator==( a ) for a == b and
// takes it when it needs fewer conversions (a declared as ebs_Object&, b as
// a class that declares its own operator==), so the answer depended on the
// declarations. Three kinds of candidates that the compiler prefers put the
// left operand first:
// - ebs_MixedObjects below: operands of two different classes;
// - the typed base's friends for two operands of one class (the element
//   comparison sameElements where the class has one, as the typed arrays);
// - EBS_DECLARE_EQUALITY's friends for ebs_Object& on the left and the class
//   on the right.

template< class A, class B >
concept ebs_MixedObjects = std::derived_from< A, ebs_Object > && std::derived_from< B, ebs_Object > &&
                           !std::same_as< A, B >;

template< class A, class B >
    requires ebs_MixedObjects< A, B >
bool operator==( const A& aA, const B& bA )
{
    return static_cast< const ebs_Object& >( aA ).operator==( static_cast< const ebs_Object& >( bA ) );
}

template< class A, class B >
    requires ebs_MixedObjects< A, B >
bool operator!=( const A& aA, const B& bA )
{
    return !static_cast< const ebs_Object& >( aA ).operator==( static_cast< const ebs_Object& >( bA ) );
}

// Declares a class's own equality: use it, inside the class Xxx, in place of
// "bool operator==( const ebs_Object& objectA ) const override;" (which still
// compiles, but then a == b with a declared as ebs_Object& runs b's equality).
#define EBS_DECLARE_EQUALITY( Xxx )                                                                                    \
    bool operator==( const ebs_Object& objectA ) const override;                                                       \
    friend bool operator==( const ebs_Object& aA, const Xxx& bA )                                                      \
    {                                                                                                                  \
        return aA.operator==( static_cast< const ebs_Object& >( bA ) );                                                \
    }                                                                                                                  \
    friend bool operator!=( const ebs_Object& aA, const Xxx& bA )                                                      \
    {                                                                                                                  \
        return !aA.operator==( static_cast< const ebs_Object& >( bA ) );                                               \
    }

// The typed base of every registered class: Derived is the class itself, IdA
// its enumerator in its library's class list and Base its C++ base
// (ebs_Object or another registered class; for the typed arrays, the object
// part of the array). It gives the class
// - classId() and staticClassId(): the row of IdA, found through the
//   library's ebs_classRow overload;
// - operator=( const ebs_Object& ): accepts Derived and classes derived from
//   it and copies through Derived's own copy assignment; anything else raises
//   "<Derived::assignSignature> cannot convert class '%s&' into '%s&'" and
//   leaves the object unchanged. Derived declares
//       static constexpr const char* assignSignature =
//           "ebs_Object& ets_Xxx::operator=( const ebs_Object& objectA ) :";
//   (each class's own text, with or without the blank before the colon) and
//   "using ebs_Class::operator=;" so that its copy assignment does not hide
//   the one from any object. A class that adds no assignment of its own (an
//   interface, or a class that only renames its base) declares
//   assignSignature = nullptr and keeps its base's assignment.
// clone() is ebs_Object's: create by id, then assign.
template< class Derived, auto IdA, class Base = ebs_Object >
class ebs_Class : public Base
{
public:
    using Base::Base;

    using Base::classId;
    const ebs_ClassId& classId() const override { return staticClassId(); }
    static const ebs_ClassId& staticClassId() { return ebs_classRow( IdA ); }

    ebs_Object& operator=( const ebs_Object& objectA ) override
    {
        if constexpr( Derived::assignSignature == nullptr )
        {
            return Base::operator=( objectA );
        }
        else
        {
            const Derived* srcL = ebs_cast< Derived >( &objectA );
            if( srcL == nullptr ) this->conversionError( Derived::assignSignature, objectA );
            if( srcL != this ) static_cast< Derived& >( *this ) = *srcL;
            return *this;
        }
    }

    // Two operands of the class: the left one's equality, or the element
    // comparison where the class has one (see ebs_MixedObjects).
    friend bool operator==( const Derived& aA, const Derived& bA ) { return sameObjects( aA, bA ); }
    friend bool operator!=( const Derived& aA, const Derived& bA ) { return !sameObjects( aA, bA ); }

protected:
    ebs_Class() = default;
    ebs_Class( const ebs_Class& ) = default;
    ebs_Class& operator=( const ebs_Class& ) = default;
    ~ebs_Class() override = default;

private:
    static bool sameObjects( const Derived& aA, const Derived& bA )
    {
        if constexpr( requires { aA.sameElements( bA ); } )
            return aA.sameElements( bA );
        else
            return static_cast< const ebs_Object& >( aA ).operator==( static_cast< const ebs_Object& >( bA ) );
    }
};

inline esm_OutStream& operator<<( esm_OutStream& outA, const ebs_Object& objectA )
{
    return objectA.write( outA );
}
// Reads a nested object; nesting beyond ebs_MAX_READ_DEPTH levels raises.
esm_InStream& operator>>( esm_InStream& inA, ebs_Object& objectA );

// Objects nest inside objects as deep as the input says; reading refuses
// more levels than any real model needs before the stack runs out.
constexpr int32 ebs_MAX_READ_DEPTH = 128;

// Counts one level of nested reading on the calling thread while it lives;
// the outermost one begins the read (ebs_ReadScope).
class ebs_ReadNesting
{
public:
    explicit ebs_ReadNesting( esm_InStream& inA );
    ~ebs_ReadNesting();
    ebs_ReadNesting( const ebs_ReadNesting& ) = delete;
    ebs_ReadNesting& operator=( const ebs_ReadNesting& ) = delete;

private:
    ebs_ReadScope scopeE;
};

// Marks a file as being loaded on the calling thread while it lives; loading
// a file that is already being loaded (a file that references itself, or a
// cycle of files) raises ert_Error naming the file. fileA must outlive it.
class ebs_FileLoading
{
public:
    explicit ebs_FileLoading( const char* fileA );
    ~ebs_FileLoading();
    ebs_FileLoading( const ebs_FileLoading& ) = delete;
    ebs_FileLoading& operator=( const ebs_FileLoading& ) = delete;

private:
    // The file as the cycle test compares it: its real path, or the name.
    const char* key() const { return realPathE != nullptr ? realPathE : nameE; }

    const char* nameE;
    char* realPathE;
    ebs_FileLoading* outerE;
    int32 depthE;
};

// Writes the version record: binary an int32; text "%i.%02i" of
// version / 100 and version % 100 and a line break, in the long form after
// the class name and " version = ".
void ebs_writeVersion( esm_OutStream& outA, const ebs_ClassId& cidA, int32 versionA, bool shortFormA = true );
// Reads a version record and returns it; a version above versionA raises.
int32 ebs_version( esm_InStream& inA, const ebs_ClassId& cidA, int32 versionA, bool shortFormA = true );

#endif
