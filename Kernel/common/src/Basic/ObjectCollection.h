#ifndef EBS_OBJECT_COLLECTION_H
#define EBS_OBJECT_COLLECTION_H

#include "Basic/ClassRegistry.h"
#include "Basic/Object.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectRef.h"
#include "Basic/TmplArr.h"

// The interface of the heterogeneous containers: an indexed sequence of
// references to objects of any class. Indices and ids given by the caller are
// range-checked (ert_RangeError); an element without an object raises
// ert_Error where an object is required.
class ebs_ObjectCollection : public ebs_Class< ebs_ObjectCollection, ebs_ID_OBJECT_COLLECTION >
{
public:
    // Each collection brings its own assignment.
    static constexpr const char* assignSignature = nullptr;
    using ebs_Class::operator=;

    ~ebs_ObjectCollection() override = default;

    // Assignment from another collection.
    virtual ebs_ObjectCollection& operator=( const ebs_ObjectCollection& collectionA );
    // The negation of operator==.
    virtual bool operator!=( const ebs_Object& objectA ) const;
    // The class of the object of element indexA.
    virtual ebs_ClassId classId( int32 indexA ) const = 0;
    using ebs_Class::classId;
    // The object of element indexA.
    virtual const ebs_Object& object( int32 indexA ) const = 0;
    // A pointer sharing the object of element indexA.
    virtual ebs_ObjectPtr objectPtr( int32 indexA ) const;
    // The index of the numberA-th element (from 0) whose class is classIdA or
    // derived from it; the size when there are not that many. Elements without
    // an object do not count.
    virtual int32 index( const ebs_ClassId& classIdA, int32 numberA ) const;
    // The index of a given object; the base raises ert_NotImplementedError.
    virtual int32 index( const ebs_Object& objectA ) const;
    virtual int32 size() const = 0;
    // The number of elements whose class is classIdA or derived from it.
    virtual int32 count( const ebs_ClassId& classIdA ) const;
    // Stores an object in element indexA.
    virtual void set( int32 indexA, const ebs_Object& objectA ) = 0;
    virtual ebs_Object& object( int32 indexA ) = 0;
    // Releases memory held through an element; recursively into nested
    // collections when asked.
    virtual void unload( int32 indexA, bool recursiveA );

protected:
    // The object at a position (0 to size - 1), or null for an empty element.
    virtual const ebs_Object* objectAt( int32 positionA ) const = 0;
};

// Array of references to objects of any class. Elements own their objects
// except where an operation shares them (assign mode 1, objectPtr, the list
// forms of reading, append's growth).
class ebs_ObjectArr : public ebs_Class< ebs_ObjectArr, ebs_ID_OBJECT_ARR, ebs_ObjectCollection >,
                      public ert_TmplArr< ebs_ObjectRef >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ObjectArr::operator=( const ebs_Object& objectA ):";

    ebs_ObjectArr() = default;
    // Every object cloned.
    ebs_ObjectArr( const ebs_ObjectArr& arrA );
    ~ebs_ObjectArr() override = default;

    // From an ebs_ObjectArr (or derived) the typed assignment; from an
    // ebs_ObjectList clones of its elements; else "cannot convert".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    ebs_ObjectCollection& operator=( const ebs_ObjectCollection& collectionA ) override;
    // Resized to the other's size; every object cloned, empty stays empty.
    virtual ebs_ObjectArr& operator=( const ebs_ObjectArr& arrA );
    EBS_DECLARE_EQUALITY( ebs_ObjectArr )
    using ebs_Class::classId;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Rebuilds every element by class and copies into it.
    ebs_Object& copy( const ebs_Object& objectA ) override;
    void embed() override;
    void free() override;

    ebs_ClassId classId( int32 indexA ) const override;
    const ebs_Object& object( int32 indexA ) const override;
    ebs_ObjectPtr objectPtr( int32 indexA ) const override;
    using ebs_ObjectCollection::index;
    int32 size() const override { return ert_TmplArr< ebs_ObjectRef >::size(); }
    using ebs_ObjectCollection::count;
    // In place when the element holds an object of exactly objectA's class,
    // else the element gets a clone.
    void set( int32 indexA, const ebs_Object& objectA ) override;
    ebs_Object& object( int32 indexA ) override;

    // The operations that change the number of elements are virtual, so
    // that a keyed set keeps its keys in step whatever it is called through.
    // Resizes without keeping; new elements are empty references.
    virtual void size( int32 sizeA );
    // Every element gets a new object of the class.
    void create( const ebs_ClassId& classIdA );
    // Takes over a collection: mode 0 clones, mode 1 shares, others only
    // resize.
    virtual void assign( const ebs_ObjectCollection& collectionA, int32 modeA = 1 );
    // Adds one empty element at the end and returns it; growth doubles the
    // capacity and keeps the existing objects shared.
    virtual ebs_ObjectRef& append();

    // The element at indexA (range-checked).
    ebs_ObjectRef& ref( int32 indexA );
    const ebs_ObjectRef& ref( int32 indexA ) const;

protected:
    const ebs_Object* objectAt( int32 positionA ) const override { return ( *this )[ positionA ].objectPtr(); }
    // Reads the elements of the text list forms up to "}" (bracesA) or
    // "end_of_list", or the end of the stream.
    void readList( esm_InStream& inA, bool bracesA );
    void checkIndex( int32 indexA, const char* signatureA ) const;

private:
    // The work of size and append, for the array's own operations.
    void resize( int32 sizeA );
    ebs_ObjectRef& appendEmpty();
};

#endif
