#include "Basic/ObjectCollection.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/ObjectList.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

// ================================================================ ebs_ObjectCollection

ebs_ObjectCollection& ebs_ObjectCollection::operator=( const ebs_ObjectCollection& collectionA )
{
    operator=( static_cast< const ebs_Object& >( collectionA ) );
    return *this;
}

bool ebs_ObjectCollection::operator!=( const ebs_Object& objectA ) const
{
    return !operator==( objectA );
}

ebs_ObjectPtr ebs_ObjectCollection::objectPtr( int32 indexA ) const
{
    return ebs_ObjectPtr( const_cast< ebs_Object* >( &object( indexA ) ) );
}

int32 ebs_ObjectCollection::index( const ebs_Object& ) const
{
    throw ert_NotImplementedError( "int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not "
                                   "implemented in %s",
                                   classId().name() );
}

int32 ebs_ObjectCollection::index( const ebs_ClassId& classIdA, int32 numberA ) const
{
    const int32 sizeL = size();
    for( int32 iL = 0; iL < sizeL; ++iL )
    {
        const ebs_Object* objectL = objectAt( iL );
        if( objectL != nullptr && objectL->isA( classIdA ) && numberA-- == 0 ) return iL;
    }
    return sizeL;
}

int32 ebs_ObjectCollection::count( const ebs_ClassId& classIdA ) const
{
    const int32 sizeL = size();
    int32 countL = 0;
    for( int32 iL = 0; iL < sizeL; ++iL )
    {
        const ebs_Object* objectL = objectAt( iL );
        if( objectL != nullptr && objectL->isA( classIdA ) ) ++countL;
    }
    return countL;
}

void ebs_ObjectCollection::unload( int32 indexA, bool recursiveA )
{
    if( !recursiveA ) return;
    const ebs_ObjectPtr ptrL = objectPtr( indexA );
    ebs_ObjectCollection* nestedL = ebs_cast< ebs_ObjectCollection >( ptrL.ptr() );
    if( nestedL == nullptr ) return;
    for( int32 iL = 0; iL < nestedL->size(); ++iL ) nestedL->unload( iL, true );
}

// ================================================================ ebs_ObjectArr

ebs_ObjectArr::ebs_ObjectArr( const ebs_ObjectArr& arrA ) : ert_RefCounter(), ebs_Class(), ert_TmplArr< ebs_ObjectRef >()
{
    operator=( arrA );
}

void ebs_ObjectArr::checkIndex( int32 indexA, const char* signatureA ) const
{
    if( indexA < 0 || indexA >= size() )
        throw ert_RangeError( "%s:\nindex %i is out of range [0, %i)", signatureA, indexA, size() );
}

ebs_ObjectRef& ebs_ObjectArr::ref( int32 indexA )
{
    checkIndex( indexA, "ebs_ObjectRef& ebs_ObjectArr::ref( int32 indexA )" );
    return ( *this )[ indexA ];
}

const ebs_ObjectRef& ebs_ObjectArr::ref( int32 indexA ) const
{
    checkIndex( indexA, "const ebs_ObjectRef& ebs_ObjectArr::ref( int32 indexA ) const" );
    return ( *this )[ indexA ];
}

void ebs_ObjectArr::size( int32 sizeA )
{
    resize( sizeA );
}

void ebs_ObjectArr::resize( int32 sizeA )
{
    const int32 oldL = size();
    ert_TmplArr< ebs_ObjectRef >::size( sizeA );
    // Elements that leave the size let go of their objects, so growing back
    // within the capacity shows empty references, never old objects.
    for( int32 iL = sizeA; iL < oldL && iL < capacity(); ++iL ) data()[ iL ].clear();
    for( int32 iL = oldL; iL < sizeA; ++iL ) ( *this )[ iL ].clear();
}

ebs_ObjectArr& ebs_ObjectArr::operator=( const ebs_ObjectArr& arrA )
{
    if( this == &arrA ) return *this;
    resize( arrA.size() );
    for( int32 iL = 0; iL < arrA.size(); ++iL ) ( *this )[ iL ] = arrA[ iL ];
    return *this;
}

ebs_Object& ebs_ObjectArr::operator=( const ebs_Object& objectA )
{
    if( const ebs_ObjectList* listL = ebs_cast< ebs_ObjectList >( &objectA ) )
    {
        resize( listL->size() );
        for( int32 iL = 0; iL < listL->size(); ++iL ) ( *this )[ iL ] = listL->ref( iL );
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

ebs_ObjectCollection& ebs_ObjectArr::operator=( const ebs_ObjectCollection& collectionA )
{
    operator=( static_cast< const ebs_Object& >( collectionA ) );
    return *this;
}

bool ebs_ObjectArr::operator==( const ebs_Object& objectA ) const
{
    const ebs_ObjectArr* otherL = ebs_cast< ebs_ObjectArr >( &objectA );
    if( otherL == nullptr || otherL->size() != size() ) return false;
    for( int32 iL = 0; iL < size(); ++iL )
        if( ( *this )[ iL ] != ( *otherL )[ iL ] ) return false;
    return true;
}

esm_OutStream& ebs_ObjectArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( outA.ascii() )
    {
        outA.write( "size = " );
        outA.write( size() );
        outA.write( "\n" );
        for( int32 iL = 0; iL < size(); ++iL )
        {
            ( *this )[ iL ].write( outA );
            outA.write( "\n" );
        }
        return outA;
    }
    outA.write( size() );
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ].write( outA );
    return outA;
}

esm_InStream& ebs_ObjectArr::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const char* signatureL = "esm_InStream& ebs_ObjectArr::read( esm_InStream& inA )";
    if( !inA.ascii() || inA.accept( "size =" ) )
    {
        // Every element takes at least one byte.
        const int32 countL = esm_readCount( inA, 1, signatureL );
        const int32 firstL = esm_firstBlock( inA, countL, int64( sizeof( ebs_ObjectRef ) ) );
        resize( firstL );
        for( int32 iL = 0; iL < firstL; ++iL ) ( *this )[ iL ].read( inA );
        if( firstL == countL ) return inA;
        // A stream that cannot tell how much is left: the elements beyond the
        // first block grow as they arrive, and the array ends as the stored
        // count sizes it.
        const bool exactL = exactSize();
        for( int32 iL = firstL; iL < countL; ++iL ) appendEmpty().read( inA );
        reallocateMoving( countL );
        exactSize( exactL );
        return inA;
    }
    readList( inA, inA.accept( "{" ) );
    return inA;
}

void ebs_ObjectArr::readList( esm_InStream& inA, bool bracesA )
{
    resize( 0 );
    esm_readList( inA, bracesA ? "}" : "end_of_list", "esm_InStream& ebs_ObjectArr::read( esm_InStream& inA )",
                  [ & ] { appendEmpty().read( inA ); } );
}

ebs_Object& ebs_ObjectArr::copy( const ebs_Object& objectA )
{
    const ebs_ObjectArr* otherArrL = ebs_cast< ebs_ObjectArr >( &objectA );
    if( otherArrL == nullptr ) conversionError( "ebs_Object& ebs_ObjectArr::copy( const ebs_Object& objectA ):", objectA );
    const ebs_ObjectArr& otherL = *otherArrL;
    if( this == &otherL ) return *this;
    resize( otherL.size() );
    for( int32 iL = 0; iL < otherL.size(); ++iL )
    {
        const ebs_Object* sourceL = otherL[ iL ].objectPtr();
        if( sourceL == nullptr ) continue;
        ebs_ObjectPtr newL;
        newL.create( sourceL->classId() );
        newL->copy( *sourceL );
        ( *this )[ iL ].ptr() = newL;
    }
    return *this;
}

void ebs_ObjectArr::embed()
{
    ebs_ReadScope scopeL; // the files loaded are one read
    for( int32 iL = 0; iL < size(); ++iL )
        if( ebs_Object* objectL = ( *this )[ iL ].objectPtr() ) objectL->embed();
}

void ebs_ObjectArr::free()
{
    release();
}

ebs_ClassId ebs_ObjectArr::classId( int32 indexA ) const
{
    return object( indexA ).classId();
}

const ebs_Object& ebs_ObjectArr::object( int32 indexA ) const
{
    const ebs_Object* objectL = ref( indexA ).objectPtr();
    if( objectL == nullptr )
        throw ert_Error( "%s:\nelement %i holds no object", "const ebs_Object& ebs_ObjectArr::object( int32 indexA ) const",
                         indexA );
    return *objectL;
}

ebs_Object& ebs_ObjectArr::object( int32 indexA )
{
    ebs_Object* objectL = ref( indexA ).objectPtr();
    if( objectL == nullptr )
        throw ert_Error( "%s:\nelement %i holds no object", "ebs_Object& ebs_ObjectArr::object( int32 indexA )", indexA );
    return *objectL;
}

ebs_ObjectPtr ebs_ObjectArr::objectPtr( int32 indexA ) const
{
    return ref( indexA ).ptr();
}


void ebs_ObjectArr::set( int32 indexA, const ebs_Object& objectA )
{
    ebs_ObjectRef& refL = ref( indexA );
    ebs_Object* heldL = refL.objectPtr();
    if( heldL != nullptr && heldL->classId().id() == objectA.classId().id() )
        heldL->operator=( objectA );
    else
        refL = objectA;
}

void ebs_ObjectArr::create( const ebs_ClassId& classIdA )
{
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ].ptr().create( classIdA );
}

void ebs_ObjectArr::assign( const ebs_ObjectCollection& collectionA, int32 modeA )
{
    if( &collectionA == this ) return;
    const int32 sizeL = collectionA.size();
    resize( sizeL );
    if( modeA != 0 && modeA != 1 ) return;
    for( int32 iL = 0; iL < sizeL; ++iL )
    {
        const ebs_ObjectPtr ptrL = collectionA.objectPtr( iL );
        if( ptrL.isNull() )
            ( *this )[ iL ].clear();
        else if( modeA == 0 )
            ( *this )[ iL ] = *ptrL;
        else
            ( *this )[ iL ].ptr() = ptrL;
    }
}

ebs_ObjectRef& ebs_ObjectArr::append()
{
    return appendEmpty();
}

ebs_ObjectRef& ebs_ObjectArr::appendEmpty()
{
    exactSize( false );
    const int32 sizeL = size();
    reserveOneMore( "ebs_ObjectRef& ebs_ObjectArr::append()" );
    ert_TmplArr< ebs_ObjectRef >::size( sizeL + 1 );
    ebs_ObjectRef& newL = ( *this )[ sizeL ];
    newL.clear();
    return newL;
}
