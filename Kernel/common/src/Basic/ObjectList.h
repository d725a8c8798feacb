#ifndef EBS_OBJECT_LIST_H
#define EBS_OBJECT_LIST_H

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectCollection.h"
#include "Basic/TmplList.h"

// The common part of ebs_ObjectList and ebs_ObjectFList: a linked list of
// references (Ref is ebs_ObjectRef or ebs_ObjectFRef) as a collection.
// Access by position moves the list's cursor, so walking in order is cheap.
// Derived gives the signatures of its range-checked ref (refSignature,
// constRefSignature).
template< class Derived, auto IdA, class Ref >
class ebs_RefList : public ebs_Class< Derived, IdA, ebs_ObjectCollection >, public ert_TmplList< Ref >
{
    typedef ebs_Class< Derived, IdA, ebs_ObjectCollection > ClassBase;
    typedef ert_TmplList< Ref > ListBase;

public:
    using ClassBase::operator=;
    ebs_ObjectCollection& operator=( const ebs_ObjectCollection& collectionA ) override;
    // The same class (or derived), the same count, and element by element
    // the same object, none on both sides, or equal objects.
    bool operator==( const ebs_Object& objectA ) const override;
    // Text: a line break before each element, then "end_of_list"; binary the
    // count and the elements.
    esm_OutStream& write( esm_OutStream& outA ) const override;
    void free() override;

    ebs_ClassId classId( int32 indexA ) const override;
    using ClassBase::classId;
    using ebs_ObjectCollection::index;
    int32 size() const override { return ListBase::count(); }
    using ebs_ObjectCollection::count;
    using ListBase::count;
    // Assigns to the element's object; an empty element gets a clone.
    void set( int32 indexA, const ebs_Object& objectA ) override;

    // A new empty element at the end.
    Ref& append() { return ListBase::append(); }
    // The element at indexA (range-checked).
    Ref& ref( int32 indexA );
    const Ref& ref( int32 indexA ) const;

protected:
    ebs_RefList() = default;
    ebs_RefList( const ebs_RefList& ) = delete;
    ebs_RefList& operator=( const ebs_RefList& ) = delete;
    ~ebs_RefList() override { ListBase::clear(); }

    // Element-wise copy: each reference assigned from the other's.
    void assignList( const ebs_RefList& listA );
    // The binary body (count and elements), the text list up to terminatorA,
    // or a whole list from the file of a "load" line.
    void readElements( esm_InStream& inA, const char* terminatorA, const char* signatureA );

    // Loads a named element first.
    const ebs_Object* objectAt( int32 positionA ) const override { return ( *this )[ positionA ].objectPtr(); }
};

// A linked list of owning references to objects of any class.
class ebs_ObjectList : public ebs_RefList< ebs_ObjectList, ebs_ID_OBJECT_LIST, ebs_ObjectRef >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA ):";
    static constexpr const char* refSignature = "ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA )";
    static constexpr const char* constRefSignature = "const ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA ) const";

    ebs_ObjectList() = default;
    ebs_ObjectList( const ebs_ObjectList& listA );
    ~ebs_ObjectList() override = default;

    // From a list, an array, a file list or a string list (file names).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    using ebs_RefList::operator=;
    ebs_ObjectList& operator=( const ebs_ObjectList& listA );
    esm_InStream& read( esm_InStream& inA ) override;
    // A deep copy through each element's own copy.
    ebs_Object& copy( const ebs_Object& objectA ) override;
    void embed() override;

    const ebs_Object& object( int32 indexA ) const override;
    ebs_Object& object( int32 indexA ) override;
    ebs_ObjectPtr objectPtr( int32 indexA ) const override;
    // The position of the element holding this very object; the size when none.
    int32 index( const ebs_Object& objectA ) const override;
    using ebs_RefList::index;
    // The counted pointer of the element.
    virtual ebs_ObjectPtr& ptr( int32 indexA );
};

// A linked list of file references: each element holds its object inline or
// names the file it is loaded from on first use.
class ebs_ObjectFList : public ebs_RefList< ebs_ObjectFList, ebs_ID_OBJECT_F_LIST, ebs_ObjectFRef >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA ):";
    static constexpr const char* refSignature = "ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA )";
    static constexpr const char* constRefSignature = "const ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA ) const";

    ebs_ObjectFList() = default;
    ebs_ObjectFList( const ebs_ObjectFList& listA );
    ~ebs_ObjectFList() override = default;

    // From a file list, a list or a string list (file names, nothing loaded).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    using ebs_RefList::operator=;
    ebs_ObjectFList& operator=( const ebs_ObjectFList& listA );
    esm_InStream& read( esm_InStream& inA ) override;
    // Copies each source object into this list's object at the same position.
    ebs_Object& copy( const ebs_Object& objectA ) override;
    // Loads every element and keeps it inline.
    void embed() override;

    const ebs_Object& object( int32 indexA ) const override;
    ebs_Object& object( int32 indexA ) override;
    ebs_ObjectPtr objectPtr( int32 indexA ) const override;
    // A named element drops its loaded object (loaded again on next use).
    void unload( int32 indexA, bool recursiveA ) override;

    // One element per line of a plain text of file names; nothing is loaded.
    void readNames( esm_InStream& inA );
};

extern template class ebs_RefList< ebs_ObjectList, ebs_ID_OBJECT_LIST, ebs_ObjectRef >;
extern template class ebs_RefList< ebs_ObjectFList, ebs_ID_OBJECT_F_LIST, ebs_ObjectFRef >;

#endif
