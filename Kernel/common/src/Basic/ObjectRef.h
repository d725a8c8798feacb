#ifndef EBS_OBJECT_REF_H
#define EBS_OBJECT_REF_H

#include "Basic/ObjectPtr.h"
#include "Basic/String.h"

class ebs_ObjectFRef;

// An owning reference to one object or none. Copies clone the object, so
// two references never share one unless it was set through ptr(). Stored
// inline, as null, or (when read) as the name of the file that holds it.
class ebs_ObjectRef
{
public:
    ebs_ObjectRef() = default;
    // Holds a new object of the class.
    explicit ebs_ObjectRef( const ebs_ClassId& classIdA ) { ptrE.create( classIdA ); }
    // Holds a clone of the object.
    explicit ebs_ObjectRef( const ebs_Object& objectA ) : ptrE( objectA.clone() ) {}
    ebs_ObjectRef( const ebs_ObjectRef& refA );
    // Moves take the object over (it stays shared with whoever else holds it).
    ebs_ObjectRef( ebs_ObjectRef&& refA ) noexcept = default;
    virtual ~ebs_ObjectRef() = default;

    // A clone of the object.
    ebs_ObjectRef& operator=( const ebs_Object& objectA );
    // A clone of the other's object, or null.
    ebs_ObjectRef& operator=( const ebs_ObjectRef& refA );
    ebs_ObjectRef& operator=( ebs_ObjectRef&& refA ) noexcept = default;
    // Null when the file reference holds nothing and names nothing, else a
    // clone of its object (loaded from its file if necessary).
    ebs_ObjectRef& operator=( const ebs_ObjectFRef& frefA );

    // The held object compared with objectA; false when nothing is held.
    virtual bool operator==( const ebs_Object& objectA ) const;
    // Both hold the same object or none, or their objects compare equal.
    bool operator==( const ebs_ObjectRef& refA ) const;
    bool operator!=( const ebs_ObjectRef& refA ) const { return !operator==( refA ); }

    // The held object as the given class; raises "no object is referenced"
    // or "cannot cast".
    const ebs_Object& object( const ebs_ClassId& cidA ) const;
    ebs_Object& object( const ebs_ClassId& cidA );

    // The held pointer; assigning to it shares an object into the reference.
    ebs_ObjectPtr& ptr() { return ptrE; }
    const ebs_ObjectPtr& ptr() const { return ptrE; }
    // The raw object (null when nothing is held).
    ebs_Object* objectPtr() const { return ptrE.ptr(); }
    bool isNull() const { return ptrE.isNull(); }
    void clear() { ptrE.release(); }

    // Text "ebs_ObjectRef to " and the object or "NULL "; binary the header,
    // a bool and the object.
    esm_OutStream& write( esm_OutStream& outA ) const;
    // Accepts a quoted file name, NULL, a reference, a file reference or an
    // object with its header.
    esm_InStream& read( esm_InStream& inA );
    // Reads the reference from a named file.
    void readFile( const char* fileA );

private:
    ebs_ObjectPtr ptrE;
};

// The file-backed pointer: a file name (separators normalised to '/'; empty
// when the object is held inline) and the object, loaded on first use.
template< class T >
class ebs_TmplFileRefPtr
{
public:
    ebs_TmplFileRefPtr() = default;
    ebs_TmplFileRefPtr( const ebs_TmplFileRefPtr& ) = default;
    ebs_TmplFileRefPtr& operator=( const ebs_TmplFileRefPtr& ) = default;
    virtual ~ebs_TmplFileRefPtr() = default;

    // The file name as plain characters and a line break.
    virtual void writeFileName( esm_OutStream& outA ) const;
    // Releases the object and reads the rest of the line as the file name.
    virtual void readFileName( esm_InStream& inA );
    // Reads the object from a stream.
    virtual void load( esm_InStream& inA ) const = 0;
    // Stores the name and loads the file.
    virtual void setFileName( const char* nameA );
    // Loads the object from the named file (searched along KMX_PATH); an
    // empty file gives no object.
    virtual void loadFile() const;

    const ebs_String& fileName() const { return fileNameE; }

protected:
    ebs_String fileNameE;
    // Loaded lazily, also through const access.
    mutable ebs_ObjectPtr ptrE;
};

// The file-backed pointer inside ebs_ObjectFRef. It also keeps the directory
// of the file it was read from, against which names starting with "./"
// resolve; copies keep it.
class ebs_ObjectFRPtr : public ebs_TmplFileRefPtr< ebs_Object >
{
public:
    ebs_ObjectFRPtr() = default;
    // Shares the object; no name.
    explicit ebs_ObjectFRPtr( const ebs_ObjectPtr& ptrA ) { ptrE = ptrA; }
    // Copies the name and the directory and shares the object.
    ebs_ObjectFRPtr( const ebs_ObjectFRPtr& ) = default;
    ebs_ObjectFRPtr& operator=( const ebs_ObjectFRPtr& ) = default;
    ~ebs_ObjectFRPtr() override = default;

    // Reads an object at the current position in any stored form: an object
    // with its header, a file reference, or a reference (its object).
    void load( esm_InStream& inA ) const override;
    // The "./" rule against the directory, the extension rule, then the
    // automatic stream form; an empty named file gives no object.
    void loadFile() const override;

    // The object, loaded first when necessary; null when none (an empty file).
    ebs_Object* objectPtr() const;
    // The same, raising "no object is referenced" when there is none.
    ebs_Object& object() const;
    // The held pointer (loading first when necessary).
    const ebs_ObjectPtr& ptr() const;
    // Whether an object is held or a file name is set.
    bool isSet() const { return !ptrE.isNull() || !fileNameE.empty(); }
    bool loaded() const { return !ptrE.isNull(); }
    // Loads the object if needed and keeps it inline from now on.
    void embed();
    // Drops a loaded object of a named file (it is loaded again on next use).
    void unload();

    const ebs_String& directory() const { return directoryE; }
    // Sets name and directory without loading.
    void setName( const ebs_String& nameA, const ebs_String& directoryA );
    // Holds objectA (shared), no name.
    void setObject( const ebs_ObjectPtr& ptrA );
    // Holds objectA (shared); name and directory stay.
    void holdObject( const ebs_ObjectPtr& ptrA ) { ptrE = ptrA; }
    // No name, no object.
    void reset();

private:
    // The file to load: "./" names against the directory, others along KMX_PATH.
    ebs_String resolvedPath() const;

    ebs_String directoryE;
};

// A reference that remembers the file its object came from and writes the
// file name back; otherwise it holds its object inline.
class ebs_ObjectFRef
{
public:
    ebs_ObjectFRef() = default;
    // Copies name and directory; clones the object when one is held.
    ebs_ObjectFRef( const ebs_ObjectFRef& frefA );
    ebs_ObjectFRef& operator=( const ebs_ObjectFRef& frefA );
    virtual ~ebs_ObjectFRef() = default;

    // Drops object and name and holds a clone of objectA inline.
    ebs_ObjectFRef& operator=( const ebs_Object& objectA );
    // The same with the reference's object; an empty reference empties this.
    ebs_ObjectFRef& operator=( const ebs_ObjectRef& refA );

    // False when nothing is referenced; else the object (loaded if needed)
    // compared with objectA.
    virtual bool operator==( const ebs_Object& objectA ) const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    esm_InStream& read( esm_InStream& inA );

    ebs_ObjectFRPtr& frPtr() { return frPtrE; }
    const ebs_ObjectFRPtr& frPtr() const { return frPtrE; }
    // The object (loading it first); raises when there is none.
    ebs_Object& object() const { return frPtrE.object(); }
    ebs_Object* objectPtr() const { return frPtrE.objectPtr(); }
    bool isSet() const { return frPtrE.isSet(); }
    const ebs_String& fileName() const { return frPtrE.fileName(); }

private:
    void loadInline( esm_InStream& inA );

    ebs_ObjectFRPtr frPtrE;
};

#endif
