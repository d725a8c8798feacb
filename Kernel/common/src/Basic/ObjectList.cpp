#include "Basic/ObjectList.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Path.h"
#include "Basic/StreamLimits.h"
#include "Basic/StringList.h"

namespace
{

// The text form "load" and a quoted file name: the whole list comes from
// that file, found along KMX_PATH.
void readLoadLine( esm_InStream& inA, ebs_Object& listA )
{
    inA.expect( "load" );
    ebs_String nameL;
    nameL.readQuoted( inA );
    ebs_String pathL;
    ebs_findFile( pathL, nameL.cStr(), "KMX_PATH", ebs_READ_ACCESS );
    listA.readFile( pathL.cStr() );
}

// The next object in the stream (in any reference form), or null.
ebs_ObjectPtr readAnyObject( esm_InStream& inA )
{
    ebs_ObjectRef refL;
    refL.read( inA );
    return refL.ptr();
}

template< class List >
void checkListIndex( const List& listA, int32 indexA, const char* signatureA )
{
    if( indexA < 0 || indexA >= listA.count() )
        throw ert_RangeError( "%s:\nindex %i is out of range [0, %i)", signatureA, indexA, listA.count() );
}

// The list's element at a position, range-checked.
template< class List >
auto& listElement( List& listA, int32 indexA, const char* signatureA )
{
    checkListIndex( listA, indexA, signatureA );
    return listA[ indexA ];
}

// The stored form of both lists after the class header: text a line break
// before each element and "end_of_list"; binary the count and the elements.
template< class List >
esm_OutStream& writeElements( const List& listA, esm_OutStream& outA )
{
    if( outA.ascii() )
    {
        for( int32 iL = 0; iL < listA.count(); ++iL )
        {
            outA.write( "\n" );
            listA[ iL ].write( outA );
        }
        outA.write( "\nend_of_list\n" );
        return outA;
    }
    outA.write( listA.count() );
    for( int32 iL = 0; iL < listA.count(); ++iL ) listA[ iL ].write( outA );
    return outA;
}

// The binary body of both lists: the count, then that many elements.
template< class List >
void readCountedElements( List& listA, esm_InStream& inA, const char* signatureA )
{
    int32 countL = 0;
    inA.read( countL );
    esm_checkCount( inA, countL, 1, signatureA );
    for( int32 iL = 0; iL < countL; ++iL ) listA.append().read( inA );
}

// An object of another class takes the list's place through the list's
// assignment from any object; a null reference empties it.
template< class List >
void readOtherObject( List& listA, esm_InStream& inA )
{
    const ebs_ObjectPtr otherL = readAnyObject( inA );
    if( otherL.isNull() )
        listA.clear();
    else
        listA = *otherL;
}

// Compares two lists position by position as references.
template< class Ref >
bool sameObject( const ebs_Object* aA, const ebs_Object* bA )
{
    if( aA == bA ) return true;
    if( aA == nullptr || bA == nullptr ) return false;
    return *aA == *bA;
}

} // namespace

// ================================================================ ebs_ObjectList

const ebs_ClassId& ebs_ObjectList::staticClassId()
{
    return ebs_classRow( ebs_ID_OBJECT_LIST );
}

const ebs_ClassId& ebs_ObjectList::classId() const
{
    return staticClassId();
}

ebs_ObjectList::ebs_ObjectList( const ebs_ObjectList& listA )
    : ert_RefCounter(), ebs_ObjectCollection(), ert_TmplList< ebs_ObjectRef >()
{
    operator=( listA );
}

ebs_ObjectList::~ebs_ObjectList()
{
    clear();
}

ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA )
{
    return listElement( *this, indexA, "ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA )" );
}

const ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA ) const
{
    return listElement( *this, indexA, "const ebs_ObjectRef& ebs_ObjectList::ref( int32 indexA ) const" );
}

ebs_ObjectList& ebs_ObjectList::operator=( const ebs_ObjectList& listA )
{
    if( this == &listA ) return *this;
    assignElements( listA, []( ebs_ObjectRef& mineA, const ebs_ObjectRef& theirsA ) { mineA = theirsA; } );
    return *this;
}

ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA )
{
    if( objectA.isA( staticClassId() ) ) return operator=( static_cast< const ebs_ObjectList& >( objectA ) );
    if( objectA.isA( ebs_ObjectArr::staticClassId() ) )
    {
        const ebs_ObjectArr& arrL = static_cast< const ebs_ObjectArr& >( objectA );
        clear();
        for( int32 iL = 0; iL < arrL.size(); ++iL ) append() = arrL[ iL ];
        return *this;
    }
    if( objectA.isA( ebs_ObjectFList::staticClassId() ) )
    {
        const ebs_ObjectFList& flistL = static_cast< const ebs_ObjectFList& >( objectA );
        clear();
        for( int32 iL = 0; iL < flistL.count(); ++iL ) append() = flistL[ iL ];
        return *this;
    }
    if( objectA.isA( ebs_StringListObj::staticClassId() ) )
    {
        ebs_ObjectFList flistL;
        flistL = objectA;
        return operator=( static_cast< const ebs_Object& >( flistL ) );
    }
    conversionError( "ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA ):", objectA );
}

ebs_ObjectCollection& ebs_ObjectList::operator=( const ebs_ObjectCollection& collectionA )
{
    operator=( static_cast< const ebs_Object& >( collectionA ) );
    return *this;
}

bool ebs_ObjectList::operator==( const ebs_Object& objectA ) const
{
    if( !objectA.isA( classId() ) ) return false;
    const ebs_ObjectList& otherL = static_cast< const ebs_ObjectList& >( objectA );
    if( otherL.count() != count() ) return false;
    for( int32 iL = 0; iL < count(); ++iL )
        if( ( *this )[ iL ] != otherL[ iL ] ) return false;
    return true;
}

esm_OutStream& ebs_ObjectList::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    return writeElements( *this, outA );
}

esm_InStream& ebs_ObjectList::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& ebs_ObjectList::read( esm_InStream& inA )";
    ebs_ClassId cidL;
    cidL.peek( inA );
    if( cidL.id() == 0 )
    {
        // A plain file of names: every file is loaded.
        ebs_ObjectFList namesL;
        namesL.readNames( inA );
        operator=( static_cast< const ebs_Object& >( namesL ) );
        return inA;
    }
    if( !cidL.isA( staticClassId() ) )
    {
        readOtherObject( *this, inA );
        return inA;
    }
    clear();
    ebs_Object::read( inA );
    if( !inA.ascii() )
    {
        readCountedElements( *this, inA, signatureL );
        return inA;
    }
    if( inA.lookAhead( "load" ) )
    {
        readLoadLine( inA, *this );
        return inA;
    }
    esm_readList( inA, inA.accept( "{" ) ? "}" : "end_of_list", signatureL, [ & ] { append().read( inA ); } );
    return inA;
}

ebs_Object& ebs_ObjectList::copy( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ebs_ObjectList::copy( const ebs_Object& objectA ):", objectA );
    const ebs_ObjectList& otherL = static_cast< const ebs_ObjectList& >( objectA );
    if( this == &otherL ) return *this;
    clear();
    for( int32 iL = 0; iL < otherL.count(); ++iL )
    {
        ebs_ObjectRef& refL = append();
        const ebs_Object* sourceL = otherL[ iL ].objectPtr();
        if( sourceL == nullptr ) continue;
        refL.ptr().create( sourceL->classId() );
        refL.objectPtr()->copy( *sourceL );
    }
    return *this;
}

void ebs_ObjectList::embed()
{
    for( int32 iL = 0; iL < count(); ++iL )
        if( ebs_Object* objectL = ( *this )[ iL ].objectPtr() ) objectL->embed();
}

void ebs_ObjectList::free()
{
    clear();
}

ebs_ClassId ebs_ObjectList::classId( int32 indexA ) const
{
    return object( indexA ).classId();
}

const ebs_Object& ebs_ObjectList::object( int32 indexA ) const
{
    const ebs_Object* objectL = ref( indexA ).objectPtr();
    if( objectL == nullptr )
        throw ert_Error( "%s:\nelement %i holds no object", "const ebs_Object& ebs_ObjectList::object( int32 indexA ) const",
                         indexA );
    return *objectL;
}

ebs_Object& ebs_ObjectList::object( int32 indexA )
{
    ebs_Object* objectL = ref( indexA ).objectPtr();
    if( objectL == nullptr )
        throw ert_Error( "%s:\nelement %i holds no object", "ebs_Object& ebs_ObjectList::object( int32 indexA )", indexA );
    return *objectL;
}

ebs_ObjectPtr ebs_ObjectList::objectPtr( int32 indexA ) const
{
    return ref( indexA ).ptr();
}

ebs_ObjectPtr& ebs_ObjectList::ptr( int32 indexA )
{
    return ref( indexA ).ptr();
}


int32 ebs_ObjectList::index( const ebs_Object& objectA ) const
{
    for( int32 iL = 0; iL < count(); ++iL )
        if( ( *this )[ iL ].objectPtr() == &objectA ) return iL;
    return count();
}


void ebs_ObjectList::set( int32 indexA, const ebs_Object& objectA )
{
    ebs_ObjectRef& refL = ref( indexA );
    if( ebs_Object* heldL = refL.objectPtr() )
        heldL->operator=( objectA );
    else
        refL = objectA;
}

// ================================================================ ebs_ObjectFList

const ebs_ClassId& ebs_ObjectFList::staticClassId()
{
    return ebs_classRow( ebs_ID_OBJECT_F_LIST );
}

const ebs_ClassId& ebs_ObjectFList::classId() const
{
    return staticClassId();
}

ebs_ObjectFList::ebs_ObjectFList( const ebs_ObjectFList& listA )
    : ert_RefCounter(), ebs_ObjectCollection(), ert_TmplList< ebs_ObjectFRef >()
{
    operator=( listA );
}

ebs_ObjectFList::~ebs_ObjectFList()
{
    clear();
}

ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA )
{
    return listElement( *this, indexA, "ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA )" );
}

const ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA ) const
{
    return listElement( *this, indexA, "const ebs_ObjectFRef& ebs_ObjectFList::ref( int32 indexA ) const" );
}

ebs_ObjectFList& ebs_ObjectFList::operator=( const ebs_ObjectFList& listA )
{
    if( this == &listA ) return *this;
    assignElements( listA, []( ebs_ObjectFRef& mineA, const ebs_ObjectFRef& theirsA ) { mineA = theirsA; } );
    return *this;
}

ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA )
{
    if( objectA.isA( staticClassId() ) ) return operator=( static_cast< const ebs_ObjectFList& >( objectA ) );
    if( objectA.isA( ebs_ObjectList::staticClassId() ) )
    {
        const ebs_ObjectList& listL = static_cast< const ebs_ObjectList& >( objectA );
        clear();
        for( int32 iL = 0; iL < listL.count(); ++iL ) append() = listL[ iL ];
        return *this;
    }
    if( objectA.isA( ebs_StringListObj::staticClassId() ) )
    {
        const ebs_StringList& namesL = static_cast< const ebs_StringListObj& >( objectA ).list();
        clear();
        for( int32 iL = 0; iL < namesL.count(); ++iL ) append().frPtr().setName( namesL[ iL ], ebs_String() );
        return *this;
    }
    conversionError( "ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA ):", objectA );
}

ebs_ObjectCollection& ebs_ObjectFList::operator=( const ebs_ObjectCollection& collectionA )
{
    operator=( static_cast< const ebs_Object& >( collectionA ) );
    return *this;
}

bool ebs_ObjectFList::operator==( const ebs_Object& objectA ) const
{
    if( !objectA.isA( classId() ) ) return false;
    const ebs_ObjectFList& otherL = static_cast< const ebs_ObjectFList& >( objectA );
    if( otherL.count() != count() ) return false;
    for( int32 iL = 0; iL < count(); ++iL )
        if( !sameObject< ebs_ObjectFRef >( ( *this )[ iL ].objectPtr(), otherL[ iL ].objectPtr() ) ) return false;
    return true;
}

esm_OutStream& ebs_ObjectFList::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    return writeElements( *this, outA );
}

void ebs_ObjectFList::readNames( esm_InStream& inA )
{
    ebs_StringList namesL;
    namesL.readLines( inA );
    clear();
    // "./" names are relative to the list's own file.
    ebs_String dirL;
    if( inA.directory() != nullptr )
    {
        dirL = inA.directory();
        dirL.normalizePath();
    }
    for( int32 iL = 0; iL < namesL.count(); ++iL )
    {
        const bool localL = ebs_explicitLocalPath( namesL[ iL ].cStr() );
        append().frPtr().setName( namesL[ iL ], localL ? dirL : ebs_String() );
    }
}

esm_InStream& ebs_ObjectFList::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& ebs_ObjectFList::read( esm_InStream& inA )";
    ebs_ClassId cidL;
    cidL.peek( inA );
    if( cidL.id() == 0 )
    {
        readNames( inA );
        return inA;
    }
    if( !cidL.isA( staticClassId() ) )
    {
        readOtherObject( *this, inA );
        return inA;
    }
    clear();
    ebs_Object::read( inA );
    if( !inA.ascii() )
    {
        readCountedElements( *this, inA, signatureL );
        return inA;
    }
    if( inA.lookAhead( "load" ) )
    {
        readLoadLine( inA, *this );
        return inA;
    }
    esm_readList( inA, "end_of_list", signatureL, [ & ] { append().read( inA ); } );
    return inA;
}

ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA ):", objectA );
    const ebs_ObjectFList& otherL = static_cast< const ebs_ObjectFList& >( objectA );
    if( this == &otherL ) return *this;
    const int32 commonL = count() < otherL.count() ? count() : otherL.count();
    for( int32 iL = 0; iL < commonL; ++iL )
    {
        const ebs_Object* sourceL = otherL[ iL ].objectPtr();
        ebs_Object* targetL = ( *this )[ iL ].objectPtr();
        if( sourceL == nullptr )
            ( *this )[ iL ].frPtr().reset();
        else if( targetL != nullptr && targetL->classId().id() == sourceL->classId().id() )
            targetL->copy( *sourceL );
        else
            ( *this )[ iL ] = *sourceL;
    }
    // Elements beyond get a new object of the source element's class.
    for( int32 iL = commonL; iL < otherL.count(); ++iL )
    {
        ebs_ObjectFRef& frefL = append();
        const ebs_Object* sourceL = otherL[ iL ].objectPtr();
        if( sourceL == nullptr ) continue;
        ebs_ObjectPtr newL;
        newL.create( sourceL->classId() );
        newL->copy( *sourceL );
        frefL.frPtr().setObject( newL );
    }
    while( count() > otherL.count() ) remove( count() - 1 );
    return *this;
}

void ebs_ObjectFList::embed()
{
    for( int32 iL = 0; iL < count(); ++iL ) ( *this )[ iL ].frPtr().embed();
}

void ebs_ObjectFList::free()
{
    clear();
}

ebs_ClassId ebs_ObjectFList::classId( int32 indexA ) const
{
    return object( indexA ).classId();
}

const ebs_Object& ebs_ObjectFList::object( int32 indexA ) const
{
    return ref( indexA ).object();
}

ebs_Object& ebs_ObjectFList::object( int32 indexA )
{
    return ref( indexA ).object();
}

ebs_ObjectPtr ebs_ObjectFList::objectPtr( int32 indexA ) const
{
    return ref( indexA ).frPtr().ptr();
}



void ebs_ObjectFList::set( int32 indexA, const ebs_Object& objectA )
{
    ebs_ObjectFRef& frefL = ref( indexA );
    if( ebs_Object* heldL = frefL.objectPtr() )
        heldL->operator=( objectA );
    else
        frefL = objectA;
}

void ebs_ObjectFList::unload( int32 indexA, bool recursiveA )
{
    ebs_ObjectFRef& frefL = ref( indexA );
    if( !frefL.fileName().empty() )
        frefL.frPtr().unload();
    else
        ebs_ObjectCollection::unload( indexA, recursiveA );
}
