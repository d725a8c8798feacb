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

// The next object in the stream (in any reference form), or null.
ebs_ObjectPtr readAnyObject( esm_InStream& inA )
{
    ebs_ObjectRef refL;
    refL.read( inA );
    return refL.ptr();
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

// The same object, none on both sides, or two equal objects.
bool sameObject( const ebs_Object* aA, const ebs_Object* bA )
{
    if( aA == bA ) return true;
    if( aA == nullptr || bA == nullptr ) return false;
    return *aA == *bA;
}

} // namespace

// ================================================================ ebs_RefList

template< class D, auto I, class R >
R& ebs_RefList< D, I, R >::ref( int32 indexA )
{
    if( indexA < 0 || indexA >= count() )
        throw ert_RangeError( "%s:\nindex %i is out of range [0, %i)", D::refSignature, indexA, count() );
    return ( *this )[ indexA ];
}

template< class D, auto I, class R >
const R& ebs_RefList< D, I, R >::ref( int32 indexA ) const
{
    if( indexA < 0 || indexA >= count() )
        throw ert_RangeError( "%s:\nindex %i is out of range [0, %i)", D::constRefSignature, indexA, count() );
    return ( *this )[ indexA ];
}

template< class D, auto I, class R >
ebs_ObjectCollection& ebs_RefList< D, I, R >::operator=( const ebs_ObjectCollection& collectionA )
{
    this->operator=( static_cast< const ebs_Object& >( collectionA ) );
    return *this;
}

template< class D, auto I, class R >
void ebs_RefList< D, I, R >::assignList( const ebs_RefList& listA )
{
    if( this == &listA ) return;
    this->assignElements( listA, []( R& mineA, const R& theirsA ) { mineA = theirsA; } );
}

template< class D, auto I, class R >
bool ebs_RefList< D, I, R >::operator==( const ebs_Object& objectA ) const
{
    if( !objectA.isA( this->classId() ) ) return false;
    const D& otherL = *ebs_cast< D >( &objectA );
    if( otherL.count() != count() ) return false;
    for( int32 iL = 0; iL < count(); ++iL )
        if( !sameObject( ( *this )[ iL ].objectPtr(), otherL[ iL ].objectPtr() ) ) return false;
    return true;
}

template< class D, auto I, class R >
esm_OutStream& ebs_RefList< D, I, R >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( outA.ascii() )
    {
        for( int32 iL = 0; iL < count(); ++iL )
        {
            outA.write( "\n" );
            ( *this )[ iL ].write( outA );
        }
        outA.write( "\nend_of_list\n" );
        return outA;
    }
    outA.write( count() );
    for( int32 iL = 0; iL < count(); ++iL ) ( *this )[ iL ].write( outA );
    return outA;
}

template< class D, auto I, class R >
void ebs_RefList< D, I, R >::readElements( esm_InStream& inA, const char* terminatorA, const char* signatureA )
{
    if( !inA.ascii() )
    {
        const int32 countL = esm_readCount( inA, 1, signatureA );
        for( int32 iL = 0; iL < countL; ++iL ) append().read( inA );
        return;
    }
    if( inA.lookAhead( "load" ) )
    {
        // The whole list comes from the named file.
        inA.expect( "load" );
        ebs_String nameL;
        nameL.readQuoted( inA );
        this->readFile( ebs_resolveModelPath( nameL.cStr(), inA.directory() ).cStr() );
        return;
    }
    if( terminatorA == nullptr ) terminatorA = inA.accept( "{" ) ? "}" : "end_of_list";
    esm_readList( inA, terminatorA, signatureA, [ & ] { append().read( inA ); } );
}

template< class D, auto I, class R >
void ebs_RefList< D, I, R >::free()
{
    ListBase::clear();
}

template< class D, auto I, class R >
ebs_ClassId ebs_RefList< D, I, R >::classId( int32 indexA ) const
{
    return this->object( indexA ).classId();
}

template< class D, auto I, class R >
void ebs_RefList< D, I, R >::set( int32 indexA, const ebs_Object& objectA )
{
    R& refL = ref( indexA );
    if( ebs_Object* heldL = refL.objectPtr() )
        heldL->operator=( objectA );
    else
        refL = objectA;
}

template class ebs_RefList< ebs_ObjectList, ebs_ID_OBJECT_LIST, ebs_ObjectRef >;
template class ebs_RefList< ebs_ObjectFList, ebs_ID_OBJECT_F_LIST, ebs_ObjectFRef >;

// ================================================================ ebs_ObjectList

ebs_ObjectList::ebs_ObjectList( const ebs_ObjectList& listA ) : ert_RefCounter(), ebs_RefList()
{
    operator=( listA );
}

ebs_ObjectList& ebs_ObjectList::operator=( const ebs_ObjectList& listA )
{
    assignList( listA );
    return *this;
}

ebs_Object& ebs_ObjectList::operator=( const ebs_Object& objectA )
{
    if( const ebs_ObjectArr* arrL = ebs_cast< ebs_ObjectArr >( &objectA ) )
    {
        clear();
        for( int32 iL = 0; iL < arrL->size(); ++iL ) append() = ( *arrL )[ iL ];
        return *this;
    }
    if( const ebs_ObjectFList* flistL = ebs_cast< ebs_ObjectFList >( &objectA ) )
    {
        clear();
        for( int32 iL = 0; iL < flistL->count(); ++iL ) append() = ( *flistL )[ iL ];
        return *this;
    }
    if( ebs_cast< ebs_StringListObj >( &objectA ) != nullptr )
    {
        ebs_ObjectFList flistL;
        flistL = objectA;
        return operator=( static_cast< const ebs_Object& >( flistL ) );
    }
    return ebs_RefList::operator=( objectA );
}

esm_InStream& ebs_ObjectList::read( esm_InStream& inA )
{
    // A file of names loads every file it names: they count against inA.
    ebs_ReadScope scopeL( inA );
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
    readElements( inA, nullptr, "esm_InStream& ebs_ObjectList::read( esm_InStream& inA )" );
    return inA;
}

ebs_Object& ebs_ObjectList::copy( const ebs_Object& objectA )
{
    const ebs_ObjectList* otherL = ebs_cast< ebs_ObjectList >( &objectA );
    if( otherL == nullptr ) conversionError( "ebs_Object& ebs_ObjectList::copy( const ebs_Object& objectA ):", objectA );
    if( this == otherL ) return *this;
    clear();
    for( int32 iL = 0; iL < otherL->count(); ++iL )
    {
        ebs_ObjectRef& refL = append();
        const ebs_Object* sourceL = ( *otherL )[ iL ].objectPtr();
        if( sourceL == nullptr ) continue;
        refL.ptr().create( sourceL->classId() );
        refL.objectPtr()->copy( *sourceL );
    }
    return *this;
}

void ebs_ObjectList::embed()
{
    ebs_ReadScope scopeL; // the files loaded are one read
    for( int32 iL = 0; iL < count(); ++iL )
        if( ebs_Object* objectL = ( *this )[ iL ].objectPtr() ) objectL->embed();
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

// ================================================================ ebs_ObjectFList

ebs_ObjectFList::ebs_ObjectFList( const ebs_ObjectFList& listA ) : ert_RefCounter(), ebs_RefList()
{
    operator=( listA );
}

ebs_ObjectFList& ebs_ObjectFList::operator=( const ebs_ObjectFList& listA )
{
    assignList( listA );
    return *this;
}

ebs_Object& ebs_ObjectFList::operator=( const ebs_Object& objectA )
{
    if( const ebs_ObjectList* listL = ebs_cast< ebs_ObjectList >( &objectA ) )
    {
        clear();
        for( int32 iL = 0; iL < listL->count(); ++iL ) append() = ( *listL )[ iL ];
        return *this;
    }
    if( const ebs_StringListObj* namesL = ebs_cast< ebs_StringListObj >( &objectA ) )
    {
        const ebs_StringList& listL = namesL->list();
        clear();
        for( int32 iL = 0; iL < listL.count(); ++iL ) append().frPtr().setName( listL[ iL ], ebs_String() );
        return *this;
    }
    return ebs_RefList::operator=( objectA );
}

void ebs_ObjectFList::readNames( esm_InStream& inA )
{
    ebs_StringList namesL;
    namesL.readLines( inA );
    clear();
    // "./" names are relative to the list's own file.
    for( int32 iL = 0; iL < namesL.count(); ++iL )
        append().frPtr().setName( namesL[ iL ], ebs_nameDirectory( namesL[ iL ].cStr(), inA.directory() ) );
}

esm_InStream& ebs_ObjectFList::read( esm_InStream& inA )
{
    ebs_ReadScope scopeL( inA );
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
    readElements( inA, "end_of_list", "esm_InStream& ebs_ObjectFList::read( esm_InStream& inA )" );
    return inA;
}

ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA )
{
    const ebs_ObjectFList* otherL = ebs_cast< ebs_ObjectFList >( &objectA );
    if( otherL == nullptr ) conversionError( "ebs_Object& ebs_ObjectFList::copy( const ebs_Object& objectA ):", objectA );
    if( this == otherL ) return *this;
    const int32 commonL = count() < otherL->count() ? count() : otherL->count();
    for( int32 iL = 0; iL < commonL; ++iL )
    {
        const ebs_Object* sourceL = ( *otherL )[ iL ].objectPtr();
        ebs_Object* targetL = ( *this )[ iL ].objectPtr();
        if( sourceL == nullptr )
            ( *this )[ iL ].frPtr().reset();
        else if( targetL != nullptr && targetL->classId().id() == sourceL->classId().id() )
            targetL->copy( *sourceL );
        else
            ( *this )[ iL ] = *sourceL;
    }
    // Elements beyond get a new object of the source element's class.
    for( int32 iL = commonL; iL < otherL->count(); ++iL )
    {
        ebs_ObjectFRef& frefL = append();
        const ebs_Object* sourceL = ( *otherL )[ iL ].objectPtr();
        if( sourceL == nullptr ) continue;
        ebs_ObjectPtr newL;
        newL.create( sourceL->classId() );
        newL->copy( *sourceL );
        frefL.frPtr().setObject( newL );
    }
    while( count() > otherL->count() ) remove( count() - 1 );
    return *this;
}

void ebs_ObjectFList::embed()
{
    ebs_ReadScope scopeL; // the files loaded are one read
    for( int32 iL = 0; iL < count(); ++iL ) ( *this )[ iL ].frPtr().embed();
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

void ebs_ObjectFList::unload( int32 indexA, bool recursiveA )
{
    ebs_ObjectFRef& frefL = ref( indexA );
    if( !frefL.fileName().empty() )
        frefL.frPtr().unload();
    else
        ebs_ObjectCollection::unload( indexA, recursiveA );
}
