/*
 * Copies, compares, stores and lazily loads references to objects that are held inline or kept in
 * a file of their own. The read methods peek at the class header and branch on it; objects read
 * inline end up in loadObject, which calls the reference readers again when one reference is
 * stored inside another. A file-backed pointer with a name loads on the first objectPtr() call and
 * keeps the result in the mutable ptrE, so const calls can open files. ebs_ObjectRef loads a named
 * file at once and forgets the name, while ebs_ObjectFRef keeps the name and writes it back.
 */
#include "Basic/ObjectRef.h"

#include <cstdlib>
#include <cstring>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/FStream.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Path.h"

namespace
{

// Up to maxA bytes of the input for a message; stops at the end of the data
// and, when lineA is set, before a line break.
ebs_String inputSnippet( esm_InStream& inA, int32 maxA, bool lineA )
{
    // The characters are taken out of the stream, so this is for callers that give up on the input
    // afterwards. A zero byte ends the text too.
    ebs_String textL;
    while( textL.length() < maxA )
    {
        if( inA.eof() ) break;
        const uint8 cL = inA.peek();
        if( lineA && ( cL == '\n' || cL == '\r' ) ) break;
        if( cL == 0 ) break;
        textL += char( inA.get() );
    }
    return textL;
}

// The rows are fixed from the start; their ids are constants.
const ebs_ClassId& refRow()
{
    static const ebs_ClassId& rowS = ebs_classRow( ebs_ID_OBJECT_REF );
    return rowS;
}

const ebs_ClassId& frefRow()
{
    static const ebs_ClassId& rowS = ebs_classRow( ebs_ID_OBJECT_F_REF );
    return rowS;
}

} // namespace

// ================================================================ ebs_ObjectRef

ebs_ObjectRef::ebs_ObjectRef( const ebs_ObjectRef& refA )
{
    if( !refA.ptrE.isNull() ) ptrE = refA.ptrE->clone();
}

ebs_ObjectRef& ebs_ObjectRef::operator=( const ebs_Object& objectA )
{
    // The clone exists before the old object is let go, so objectA may be the very object held
    // here.
    ptrE = objectA.clone();
    return *this;
}

ebs_ObjectRef& ebs_ObjectRef::operator=( const ebs_ObjectRef& refA )
{
    // Without this a self-assignment would replace the object by a clone, and raw pointers from
    // objectPtr() would no longer point at the held one.
    if( this == &refA ) return *this;
    if( refA.ptrE.isNull() )
        ptrE.release();
    else
        ptrE = refA.ptrE->clone();
    return *this;
}

ebs_ObjectRef& ebs_ObjectRef::operator=( const ebs_ObjectFRef& frefA )
{
    if( !frefA.isSet() )
    {
        ptrE.release();
        return *this;
    }
    ebs_Object* objectL = frefA.objectPtr();
    // A named but empty file yields no object although isSet() was true, so null has to be checked
    // again.
    if( objectL == nullptr )
        ptrE.release();
    else
        ptrE = objectL->clone();
    return *this;
}

bool ebs_ObjectRef::operator==( const ebs_Object& objectA ) const
{
    return !ptrE.isNull() && *ptrE == objectA;
}

bool ebs_ObjectRef::operator==( const ebs_ObjectRef& refA ) const
{
    // Equal pointers cover a shared object as well as two empty references; after this line at
    // most one side is null.
    if( ptrE.ptr() == refA.ptrE.ptr() ) return true;
    if( ptrE.isNull() || refA.ptrE.isNull() ) return false;
    return *ptrE == *refA.ptrE;
}

const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const
{
    if( ptrE.isNull() )
        throw ert_Error( "const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cidA = %s no object is "
                         "referenced",
                         cidA.name() );
    if( !ptrE->isA( cidA ) )
        throw ert_Error( "const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const: cannot cast '%s&' to "
                         "'%s&'",
                         ptrE->classId().name(), cidA.name() );
    return *ptrE;
}

ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA )
{
    if( ptrE.isNull() )
        throw ert_Error( "ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ): cidA = %s no object is referenced",
                         cidA.name() );
    if( !ptrE->isA( cidA ) )
        throw ert_Error( "ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ): cannot cast '%s&' to '%s&'",
                         ptrE->classId().name(), cidA.name() );
    return *ptrE;
}

esm_OutStream& ebs_ObjectRef::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( "ebs_ObjectRef" );
        outA.write( " to " );
        if( ptrE.isNull() )
            outA.write( "NULL " );
        else
            outA << *ptrE;
        return outA;
    }
    // The header and the flag in one piece where the sink has room for it.
    if( uint8* roomL = outA.takeRoom( 7 ) )
    {
        // The header fills bytes 0 to 5 and the presence flag is byte 6, which makes the 7. The
        // other branch has to produce the same layout, since read() knows only one.
        ebs_ClassId::putBinaryHeader( roomL, outA.ioType(), refRow().id() );
        roomL[ 6 ] = !ptrE.isNull();
    }
    else
    {
        refRow().write( outA );
        outA.write( !ptrE.isNull() );
    }
    // The object brings its own class header, from which load() learns the class to create.
    if( !ptrE.isNull() ) outA << *ptrE;
    return outA;
}

esm_InStream& ebs_ObjectRef::read( esm_InStream& inA )
{
    // Elements of collections are read through here: the files they name
    // count against the read of inA.
    ebs_ReadScope scopeL( inA );
    if( inA.ascii() )
    {
        if( inA.lookAhead( "\"" ) )
        {
            ebs_String nameL;
            nameL.readQuoted( inA );
            // The file is read now and replaces what this reference holds; the name itself is not
            // kept.
            readFile( ebs_resolveModelPath( nameL.cStr(), inA.directory() ).cStr() );
            return inA;
        }
        if( inA.accept( "NULL" ) )
        {
            ptrE.release();
            return inA;
        }
    }
    ebs_ClassId cidL;
    // The header stays in the stream, because the reader chosen below takes it in again.
    cidL.peek( inA );
    if( cidL.id() == 0 )
    {
        const ebs_String snippetL = inputSnippet( inA, 63, false );
        inA.parseError( "ebs_ObjectRef& ebs_ObjectRef::read( esm_InStream& inA ):\nCould not detect class ID.\nUnknown data "
                        "format.\n...reading:\n%s",
                        snippetL.cStr() );
    }
    if( cidL.id() == frefRow().id() )
    {
        ebs_ObjectFRef frefL;
        // The assignment that follows loads a named file right away and clones its object, so
        // nothing here depends on frefL or the file any more.
        frefL.read( inA );
        *this = frefL;
        return inA;
    }
    if( cidL.id() == refRow().id() )
    {
        // Released first, so that a stored null needs no further step. If the rest of the read
        // fails, the reference is left empty.
        ptrE.release();
        cidL.read( inA );
        if( inA.ascii() )
        {
            inA.expect( "to" );
            if( !inA.accept( "NULL" ) ) ptrE.load( inA );
        }
        else
        {
            bool presentL = false;
            inA.read( presentL );
            if( presentL ) ptrE.load( inA );
        }
        return inA;
    }
    // A plain object with its header. Here a failed read keeps the former object, as load()
    // assigns only at its end.
    ptrE.load( inA );
    return inA;
}

void ebs_ObjectRef::readFile( const char* fileA )
{
    // Set before the stream is opened and kept until read() returns, so the file counts as being
    // loaded while the files it names are read.
    ebs_FileLoading loadingL( fileA );
    esm_InFStream inL( fileA, esm_IO_AUTO );
    ebs_ReadScope scopeL( inL );
    read( inL );
}

// ================================================================ ebs_TmplFileRefPtr

template< class T >
void ebs_TmplFileRefPtr< T >::writeFileName( esm_OutStream& outA ) const
{
    fileNameE.writePlain( outA );
    outA.write( "\n" );
}

template< class T >
void ebs_TmplFileRefPtr< T >::readFileName( esm_InStream& inA )
{
    // The old object must not live on under the new name. Nothing is loaded here.
    ptrE.release();
    fileNameE.clear();
    if( inA.ascii() ) inA.skipBlanks();
    fileNameE.readLine( inA );
    fileNameE.normalisePathSeparators();
}

template< class T >
void ebs_TmplFileRefPtr< T >::setFileName( const char* nameA )
{
    fileNameE = nameA;
    fileNameE.normalisePathSeparators();
    // A virtual call, so ebs_ObjectFRPtr applies its own path and extension rules.
    loadFile();
}

template< class T >
void ebs_TmplFileRefPtr< T >::loadFile() const
{
    // No directory here: the "./" rule belongs to ebs_ObjectFRPtr.
    const ebs_String pathL = ebs_resolveModelPath( fileNameE.cStr(), nullptr );
    ebs_FileLoading loadingL( pathL.cStr() );
    esm_InFStream inL( pathL, esm_IO_AUTO );
    if( inL.length() == 0 )
    {
        ptrE.release();
        return;
    }
    load( inL );
}

// The template's bodies are in this source file, so other units link against this instantiation;
// another T needs a line of its own.
template class ebs_TmplFileRefPtr< ebs_Object >;

// ================================================================ ebs_ObjectFRPtr

namespace
{

// Reads an object at the current position in any stored form into ptrA: an
// object with its header, a file reference, or a reference (its object).
// ptrA changes only when the read succeeds.
void loadObject( esm_InStream& inA, ebs_ObjectPtr& ptrA )
{
    // A reference may hold another reference, so this function can be entered again through the
    // read calls below, with a nesting guard at each level.
    ebs_ReadNesting nestingL( inA );
    ebs_ClassId cidL;
    cidL.peek( inA );
    if( cidL.id() == 0 )
    {
        const char* nameL = inA.fileName();
        if( inA.ascii() )
        {
            const ebs_String lineL = inputSnippet( inA, 254, true );
            if( nameL != nullptr )
                throw ert_Error( "esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: Could not detect format of "
                                 "ascii file '%s'\nCurrent line read:\n%s",
                                 nameL, lineL.cStr() );
            throw ert_Error( "esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: Could not detect format of "
                             "ascii stream\nCurrent line read:\n%s",
                             lineL.cStr() );
        }
        if( nameL != nullptr )
            throw ert_Error( "esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: could not detect format of "
                             "binary file '%s'",
                             nameL );
        throw ert_Error( "esm_InStream& ebs_ObjectFRPtr::load( esm_InStream& inA ) const: could not detect stream format" );
    }
    if( cidL.id() == frefRow().id() )
    {
        ebs_ObjectFRef frefL;
        frefL.read( inA );
        // A named file is loaded at this point. The object is shared and not cloned, since frefL
        // is about to go away; an empty file makes ptrA null.
        ptrA.assign( frefL.objectPtr() );
        return;
    }
    // A reference is no object to create, but what it refers to is one.
    if( cidL.id() == refRow().id() )
    {
        ebs_ObjectRef refL;
        refL.read( inA );
        ptrA = refL.ptr();
        return;
    }
    ebs_ObjectPtr newL;
    // Raises for a class not derived from ebs_Object before the object's own read() starts.
    newL.create( cidL );
    newL->read( inA );
    ptrA = newL;
}

} // namespace

void ebs_ObjectFRPtr::load( esm_InStream& inA ) const
{
    // Only the object changes. loadFile() relies on the name staying, so that the object can be
    // unloaded and loaded again.
    loadObject( inA, ptrE );
}


ebs_String ebs_ObjectFRPtr::resolvedPath() const
{
    return ebs_resolveModelPath( fileNameE.cStr(), directoryE.cStr() );
}

void ebs_ObjectFRPtr::loadFile() const
{
    const ebs_String pathL = resolvedPath();
    const ebs_ClassId& cidL = ebs_classId( ebs_classNameFromExtension( ebs_fileExtension( pathL ) ) );
    // Id 0 means that the extension gives no class, and the content has to tell it. Otherwise the
    // class is settled by the extension and its own readFile() does the reading.
    if( cidL.id() == 0 )
    {
        ebs_FileLoading loadingL( pathL.cStr() );
        esm_InFStream inL( pathL, esm_IO_AUTO );
        // Empty content means no object only for a named file; without a name load() decides.
        if( inL.length() == 0 && !fileNameE.empty() )
        {
            ptrE.release();
            return;
        }
        load( inL );
        return;
    }
    // readFile marks the file as being loaded itself.
    ebs_ObjectPtr newL;
    newL.create( cidL );
    newL->readFile( pathL.cStr() );
    // Assigned last, so a failed read leaves ptrE as it was, and a pointer not yet loaded tries
    // again on its next use.
    ptrE = newL;
}

ebs_Object* ebs_ObjectFRPtr::objectPtr() const
{
    // A null ptrE is the only sign of "not loaded", so a named file that is empty is opened again
    // on each call.
    if( ptrE.isNull() && !fileNameE.empty() ) loadFile();
    return ptrE.ptr();
}

ebs_Object& ebs_ObjectFRPtr::object() const
{
    ebs_Object* objectL = objectPtr();
    if( objectL == nullptr )
        throw ert_Error( "ebs_Object& ebs_ObjectFRPtr::object() const: no object is referenced (file '%s')", fileNameE.cStr() );
    return *objectL;
}

const ebs_ObjectPtr& ebs_ObjectFRPtr::ptr() const
{
    objectPtr();
    return ptrE;
}

void ebs_ObjectFRPtr::embed()
{
    if( ptrE.isNull() && fileNameE.empty() ) return;
    // The files loaded count as one read (unless a read is in progress).
    ebs_ReadScope scopeL;
    objectPtr();
    // Taken while name and directory are still set. An empty path further down means that the
    // object was inline from the start.
    const ebs_String pathL = fileNameE.empty() ? ebs_String() : resolvedPath();
    fileNameE.clear();
    directoryE.clear();
    // The named file was empty: the name is gone as well, and isSet() is false from here on.
    if( ptrE.isNull() ) return;
    if( pathL.empty() )
    {
        ptrE->embed();
        return;
    }
    // The file stays "being loaded" while what it names is embedded, so a
    // cycle of files ends in an error instead of endless recursion.
    ebs_FileLoading loadingL( pathL.cStr() );
    ptrE->embed();
}

void ebs_ObjectFRPtr::unload()
{
    // An inline object has no file to come back from, so it stays. Changes made to a loaded object
    // are lost unless another pointer holds it.
    if( !fileNameE.empty() ) ptrE.release();
}

void ebs_ObjectFRPtr::setName( const ebs_String& nameA, const ebs_String& directoryA )
{
    ptrE.release();
    fileNameE = nameA;
    fileNameE.normalisePathSeparators();
    directoryE = directoryA;
}

void ebs_ObjectFRPtr::setObject( const ebs_ObjectPtr& ptrA )
{
    // If a name stayed, unload() could drop the object, and ebs_ObjectFRef::write would store the
    // name in its place.
    fileNameE.clear();
    directoryE.clear();
    ptrE = ptrA;
}

void ebs_ObjectFRPtr::reset()
{
    fileNameE.clear();
    directoryE.clear();
    ptrE.release();
}

// ================================================================ ebs_ObjectFRef

ebs_ObjectFRef::ebs_ObjectFRef( const ebs_ObjectFRef& frefA )
{
    // Shares the cloning step of the assignment; copying frPtrE alone would leave both references
    // on one object.
    operator=( frefA );
}

ebs_ObjectFRef& ebs_ObjectFRef::operator=( const ebs_ObjectFRef& frefA )
{
    if( this == &frefA ) return *this;
    frPtrE = frefA.frPtrE; // name, directory, and the object shared for now
    // Asks loaded() and not objectPtr(), so copying opens no file; an unloaded copy loads its own
    // object later. holdObject() keeps the name just copied, which setObject() would clear.
    if( frPtrE.loaded() ) frPtrE.holdObject( frPtrE.ptr()->clone() );
    return *this;
}

ebs_ObjectFRef& ebs_ObjectFRef::operator=( const ebs_Object& objectA )
{
    frPtrE.setObject( objectA.clone() );
    return *this;
}

ebs_ObjectFRef& ebs_ObjectFRef::operator=( const ebs_ObjectRef& refA )
{
    if( refA.isNull() )
        frPtrE.reset();
    else
        frPtrE.setObject( refA.objectPtr()->clone() );
    return *this;
}

bool ebs_ObjectFRef::operator==( const ebs_Object& objectA ) const
{
    if( !frPtrE.isSet() ) return false;
    const ebs_Object* objectL = frPtrE.objectPtr();
    return objectL != nullptr && *objectL == objectA;
}

esm_OutStream& ebs_ObjectFRef::write( esm_OutStream& outA ) const
{
    const bool setL = frPtrE.isSet();
    const bool namedL = !frPtrE.fileName().empty();
    if( outA.ascii() )
    {
        outA.write( "ebs_ObjectFRef" );
        outA.write( " to " );
        if( !setL )
        {
            outA.write( "NULL " );
            return outA;
        }
    }
    else
    {
        frefRow().write( outA );
        // After the header, false alone stands for no object, true and true precede a quoted name,
        // and true and false precede an inline object. read() takes the flags in this order.
        outA.write( setL );
        if( !setL ) return outA;
        outA.write( namedL );
    }
    // The name wins even when the object is loaded, so changes to that object are not written
    // here. object() cannot raise in the other branch: set without a name means that an object is
    // held.
    if( namedL )
        frPtrE.fileName().writeQuoted( outA );
    else
        outA << frPtrE.object();
    return outA;
}

esm_InStream& ebs_ObjectFRef::read( esm_InStream& inA )
{
    ebs_ReadScope scopeL( inA );
    // A quoted name: remembered, loaded on first use. "./" names resolve
    // against the reading file's directory, made absolute now.
    auto readNameL = [ & ]() {
        ebs_String nameL;
        nameL.readQuoted( inA );
        nameL.normalisePathSeparators();
        // An empty quoted name counts as no reference, because an empty fileNameE marks an inline
        // object.
        if( nameL.empty() )
            frPtrE.reset();
        else
            frPtrE.setName( nameL, ebs_nameDirectory( nameL.cStr(), inA.directory() ) );
    };
    if( inA.ascii() && inA.lookAhead( "\"" ) )
    {
        readNameL();
        return inA;
    }
    ebs_ClassId cidL;
    cidL.peek( inA );
    if( cidL.id() == 0 )
    {
        const ebs_String snippetL = inputSnippet( inA, 63, false );
        throw ert_Error( "ebs_ObjectFRef& ebs_ObjectFRef::read( esm_InStream& inA ): unknown file format\n...reading:\n%s",
                         snippetL.cStr() );
    }
    if( cidL.id() == refRow().id() )
    {
        ebs_ObjectRef refL;
        // A file named inside an ebs_ObjectRef is loaded by this call, so the result is inline and
        // has no name to write back.
        refL.read( inA );
        if( refL.isNull() )
            frPtrE.reset();
        else
            frPtrE.setObject( refL.ptr() ); // the temporary's own copy
        return inA;
    }
    if( cidL.id() == frefRow().id() )
    {
        // Cleared before the flags are read, so the early return for an unset reference leaves it
        // empty.
        frPtrE.reset();
        cidL.read( inA );
        if( inA.ascii() )
        {
            inA.expect( "to" );
            // Text has no flags: a quote announces a name, NULL no object, and anything else is
            // read as an object.
            if( inA.lookAhead( "\"" ) )
                readNameL();
            else if( !inA.accept( "NULL" ) )
                loadInline( inA );
            return inA;
        }
        bool setL = false;
        inA.read( setL );
        if( !setL ) return inA;
        bool namedL = false;
        inA.read( namedL );
        if( namedL )
            readNameL();
        else
            loadInline( inA );
        return inA;
    }
    loadInline( inA );
    return inA;
}

void ebs_ObjectFRef::loadInline( esm_InStream& inA )
{
    // Loaded through a separate pointer, so a failure leaves frPtrE alone. A nested null reference
    // gives a null object, after which isSet() is false.
    ebs_ObjectFRPtr inlineL;
    inlineL.load( inA );
    frPtrE.setObject( inlineL.ptr() );
}
