#ifndef EBS_OBJECT_SET_H
#define EBS_OBJECT_SET_H

#include "Basic/ObjectCollection.h"
#include "Basic/TmplList.h"
#include "Basic/TmplPtr.h"
#include "Basic/TypedArr.h"

// A collection addressed by int32 ids: a list of owning references kept in
// ascending id order by a sorted array of the ids. For the collection
// operations the int32 argument of object, objectPtr, classId and set is an
// id; index and count work on positions.
class ebs_ObjectSet : public ebs_Class< ebs_ObjectSet, ebs_ID_OBJECT_SET, ebs_ObjectCollection >,
                      public ert_TmplList< ebs_ObjectRef >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ebs_ObjectSet::operator=( const ebs_Object& objectA ):";

    ebs_ObjectSet() = default;
    ebs_ObjectSet( const ebs_ObjectSet& setA );
    ~ebs_ObjectSet() override;

    // Copies the ids; the elements share the other set's objects.
    ebs_ObjectSet& operator=( const ebs_ObjectSet& setA );
    // From a set (or derived): copies of the objects. Else "cannot convert".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    ebs_ObjectCollection& operator=( const ebs_ObjectCollection& collectionA ) override;
    EBS_DECLARE_EQUALITY( ebs_ObjectSet )
    using ebs_Class::classId;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    ebs_Object& copy( const ebs_Object& objectA ) override;
    void embed() override;
    void free() override;

    ebs_ClassId classId( int32 idA ) const override;
    const ebs_Object& object( int32 idA ) const override;
    using ebs_ObjectCollection::index;
    int32 size() const override { return count(); }
    using ebs_ObjectCollection::count;
    using ert_TmplList< ebs_ObjectRef >::count;
    // The element of the id takes a copy; an absent id raises.
    void set( int32 idA, const ebs_Object& objectA ) override;
    ebs_Object& object( int32 idA ) override;

    bool containsId( int32 idA ) const;
    // The position of an id; the size when absent.
    int32 position( int32 idA ) const;
    // Inserts the id at its sorted position; an id in use raises.
    int32 addId( int32 idA );
    // A new empty element for a new id.
    ebs_ObjectRef& add( int32 idA );
    // The element of the id, inserted when new.
    ebs_ObjectRef& set( int32 idA );
    // The object of the id as the class, created when missing or of another
    // class.
    ebs_Object& object( int32 idA, const ebs_ClassId& classIdA );
    // The element of an id; an absent id raises.
    ebs_ObjectRef& objectRef( int32 idA );
    const ebs_ObjectRef& objectRef( int32 idA ) const;
    // Removes an id and its element; an absent id changes nothing.
    void remove( int32 idA );

    const ebs_IntArr& idArr() const { return idArrE; }

protected:
    const ebs_Object* objectAt( int32 positionA ) const override { return ( *this )[ positionA ].objectPtr(); }

private:
    // The id array grows in steps of this many entries.
    static constexpr int32 ID_GROWTH = 64;
    void insertId( int32 positionA, int32 idA );
    // After a text read: the ids (in the order read) and the elements (the
    // same order) put in the order orderA gives.
    void putInIdOrder( const ert_TmplArr< int32 >& idsA, const ert_TmplArr< int32 >& orderA );

    ebs_IntArr idArrE;
};

// Counted pointer to a set; a default-constructed one holds a new empty set.
class ebs_ObjectSetPtr : public ert_TmplPtr< ebs_ObjectSet >
{
public:
    ebs_ObjectSetPtr();
    ebs_ObjectSetPtr( const ebs_ObjectSetPtr& ) = default;
    ebs_ObjectSetPtr& operator=( const ebs_ObjectSetPtr& ) = default;
    ~ebs_ObjectSetPtr() override = default;
};

#endif
