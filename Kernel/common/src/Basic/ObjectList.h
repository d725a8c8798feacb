#ifndef EBS_OBJECT_LIST_H
#define EBS_OBJECT_LIST_H

#include "Basic/ObjectCollection.h"
#include "Basic/TmplList.h"

// A linked list of owning references to objects of any class. Access by
// position moves the list's cursor, so walking in order is cheap.
class ebs_ObjectList : public ebs_ObjectCollection, public ert_TmplList< ebs_ObjectRef >
{
public:
    ebs_ObjectList() = default;
    ebs_ObjectList( const ebs_ObjectList& listA );
    ~ebs_ObjectList() override;

    // From a list, an array, a file list or a string list (file names).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    ebs_ObjectCollection& operator=( const ebs_ObjectCollection& collectionA ) override;
    ebs_ObjectList& operator=( const ebs_ObjectList& listA );
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // A deep copy through each element's own copy.
    ebs_Object& copy( const ebs_Object& objectA ) override;
    void embed() override;
    void free() override;

    ebs_ClassId classId( int32 indexA ) const override;
    const ebs_Object& object( int32 indexA ) const override;
    ebs_ObjectPtr objectPtr( int32 indexA ) const override;
    // The position of the element holding this very object; the size when none.
    int32 index( const ebs_Object& objectA ) const override;
    using ebs_ObjectCollection::index;
    int32 size() const override { return count(); }
    using ebs_ObjectCollection::count;
    using ert_TmplList< ebs_ObjectRef >::count;
    // Assigns to the element's object; an empty element gets a clone.
    void set( int32 indexA, const ebs_Object& objectA ) override;
    ebs_Object& object( int32 indexA ) override;
    // The counted pointer of the element.
    virtual ebs_ObjectPtr& ptr( int32 indexA );

    // A new empty element at the end.
    ebs_ObjectRef& append() { return ert_TmplList< ebs_ObjectRef >::append(); }
    // The element at indexA (range-checked).
    ebs_ObjectRef& ref( int32 indexA );
    const ebs_ObjectRef& ref( int32 indexA ) const;

    static const ebs_ClassId& staticClassId();

protected:
    const ebs_Object* objectAt( int32 positionA ) const override { return ( *this )[ positionA ].objectPtr(); }
};

// A linked list of file references: each element holds its object inline or
// names the file it is loaded from on first use.
class ebs_ObjectFList : public ebs_ObjectCollection, public ert_TmplList< ebs_ObjectFRef >
{
public:
    ebs_ObjectFList() = default;
    ebs_ObjectFList( const ebs_ObjectFList& listA );
    ~ebs_ObjectFList() override;

    // From a file list, a list or a string list (file names, nothing loaded).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    ebs_ObjectCollection& operator=( const ebs_ObjectCollection& collectionA ) override;
    ebs_ObjectFList& operator=( const ebs_ObjectFList& listA );
    bool operator==( const ebs_Object& objectA ) const override;
    const ebs_ClassId& classId() const override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Copies each source object into this list's object at the same position.
    ebs_Object& copy( const ebs_Object& objectA ) override;
    // Loads every element and keeps it inline.
    void embed() override;
    void free() override;

    ebs_ClassId classId( int32 indexA ) const override;
    const ebs_Object& object( int32 indexA ) const override;
    ebs_ObjectPtr objectPtr( int32 indexA ) const override;
    using ebs_ObjectCollection::index;
    int32 size() const override { return count(); }
    using ebs_ObjectCollection::count;
    using ert_TmplList< ebs_ObjectFRef >::count;
    void set( int32 indexA, const ebs_Object& objectA ) override;
    ebs_Object& object( int32 indexA ) override;
    // A named element drops its loaded object (loaded again on next use).
    void unload( int32 indexA, bool recursiveA ) override;

    ebs_ObjectFRef& append() { return ert_TmplList< ebs_ObjectFRef >::append(); }
    ebs_ObjectFRef& ref( int32 indexA );
    const ebs_ObjectFRef& ref( int32 indexA ) const;

    // One element per line of a plain text of file names; nothing is loaded.
    void readNames( esm_InStream& inA );

    static const ebs_ClassId& staticClassId();

protected:
    // Loads a named element first.
    const ebs_Object* objectAt( int32 positionA ) const override { return ( *this )[ positionA ].objectPtr(); }
};

#endif
