#include "Basic/ObjectSet.h"

#include "Basic/BinarySearch.h"
#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

ebs_ObjectSet::ebs_ObjectSet( const ebs_ObjectSet& setA )
    : ert_RefCounter(), ebs_Class(), ert_TmplList< ebs_ObjectRef >()
{
    operator=( setA );
}

ebs_ObjectSet::~ebs_ObjectSet()
{
    clear();
}

// ---------------------------------------------------------------- ids

int32 ebs_ObjectSet::position( int32 idA ) const
{
    const int32 pL = ebs_binarySearch( idA, idArrE );
    return pL < idArrE.size() && idArrE[ pL ] == idA ? pL : count();
}

bool ebs_ObjectSet::containsId( int32 idA ) const
{
    return position( idA ) < count();
}

void ebs_ObjectSet::insertId( int32 positionA, int32 idA )
{
    const int32 sizeL = idArrE.size();
    // Steps of ID_GROWTH instead of doubling; the last step stops at the
    // largest block there is.
    if( sizeL == idArrE.capacity() )
        idArrE.reserve( sizeL > INT32_MAX - ID_GROWTH
                            ? ert_grownCapacity( sizeL, int64( sizeL ) + 1, 1, "int32 ebs_ObjectSet::addId( int32 idA )" )
                            : sizeL + ID_GROWTH );
    idArrE.size( sizeL + 1 );
    for( int32 iL = sizeL; iL > positionA; --iL ) idArrE[ iL ] = idArrE[ iL - 1 ];
    idArrE[ positionA ] = idA;
}

int32 ebs_ObjectSet::addId( int32 idA )
{
    const int32 pL = ebs_binarySearch( idA, idArrE );
    if( pL < idArrE.size() && idArrE[ pL ] == idA )
        throw ert_Error( "int32 ebs_ObjectSet::addId( int32 idA ): id = %i is already in use", idA );
    insertId( pL, idA );
    return pL;
}

ebs_ObjectRef& ebs_ObjectSet::add( int32 idA )
{
    const int32 pL = addId( idA );
    return insert( pL ).value();
}

ebs_ObjectRef& ebs_ObjectSet::set( int32 idA )
{
    const int32 pL = ebs_binarySearch( idA, idArrE );
    if( pL < idArrE.size() && idArrE[ pL ] == idA ) return ( *this )[ pL ];
    insertId( pL, idA );
    return insert( pL ).value();
}

ebs_Object& ebs_ObjectSet::object( int32 idA, const ebs_ClassId& classIdA )
{
    ebs_ObjectRef& refL = set( idA );
    if( refL.objectPtr() == nullptr || !refL.objectPtr()->isA( classIdA ) ) refL.ptr().create( classIdA );
    return *refL.objectPtr();
}

ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA )
{
    const int32 pL = position( idA );
    if( pL == count() ) throw ert_Error( "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '%i' is not contained", idA );
    return ( *this )[ pL ];
}

const ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ) const
{
    const int32 pL = position( idA );
    if( pL == count() )
        throw ert_Error( "const ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ) const: id '%i' is not contained", idA );
    return ( *this )[ pL ];
}

void ebs_ObjectSet::remove( int32 idA )
{
    const int32 pL = position( idA );
    if( pL == count() ) return;
    for( int32 iL = pL; iL + 1 < idArrE.size(); ++iL ) idArrE[ iL ] = idArrE[ iL + 1 ];
    idArrE.size( idArrE.size() - 1 );
    ert_TmplList< ebs_ObjectRef >::remove( pL );
}

// ---------------------------------------------------------------- assignment

ebs_ObjectSet& ebs_ObjectSet::operator=( const ebs_ObjectSet& setA )
{
    if( this == &setA ) return *this;
    idArrE = setA.idArrE;
    assignElements( setA, []( ebs_ObjectRef& mineA, const ebs_ObjectRef& theirsA ) { mineA.ptr() = theirsA.ptr(); } );
    return *this;
}

ebs_Object& ebs_ObjectSet::operator=( const ebs_Object& objectA )
{
    // Copies of the objects, where the typed assignment shares them.
    const ebs_ObjectSet* otherSetL = ebs_cast< ebs_ObjectSet >( &objectA );
    if( otherSetL == nullptr ) conversionError( assignSignature, objectA );
    const ebs_ObjectSet& otherL = *otherSetL;
    if( this == &otherL ) return *this;
    assignElements( otherL, []( ebs_ObjectRef& mineA, const ebs_ObjectRef& theirsA ) { mineA = theirsA; } );
    idArrE = otherL.idArrE;
    return *this;
}

ebs_ObjectCollection& ebs_ObjectSet::operator=( const ebs_ObjectCollection& collectionA )
{
    operator=( static_cast< const ebs_Object& >( collectionA ) );
    return *this;
}

bool ebs_ObjectSet::operator==( const ebs_Object& objectA ) const
{
    const ebs_ObjectSet* otherSetL = ebs_cast< ebs_ObjectSet >( &objectA );
    if( otherSetL == nullptr ) return false;
    const ebs_ObjectSet& otherL = *otherSetL;
    if( !( idArrE == otherL.idArrE ) ) return false;
    for( int32 iL = 0; iL < count(); ++iL )
        if( ( *this )[ iL ] != otherL[ iL ] ) return false;
    return true;
}

ebs_Object& ebs_ObjectSet::copy( const ebs_Object& objectA )
{
    const ebs_ObjectSet* otherSetL = ebs_cast< ebs_ObjectSet >( &objectA );
    if( otherSetL == nullptr ) conversionError( "ebs_Object& ebs_ObjectSet::copy( const ebs_Object& objectA ):", objectA );
    const ebs_ObjectSet& otherL = *otherSetL;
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
    idArrE = otherL.idArrE;
    return *this;
}

void ebs_ObjectSet::embed()
{
    for( int32 iL = 0; iL < count(); ++iL )
        if( ebs_Object* objectL = ( *this )[ iL ].objectPtr() ) objectL->embed();
}

void ebs_ObjectSet::free()
{
    idArrE.free();
    clear();
}

// ---------------------------------------------------------------- collection

ebs_ClassId ebs_ObjectSet::classId( int32 idA ) const
{
    return object( idA ).classId();
}

const ebs_Object& ebs_ObjectSet::object( int32 idA ) const
{
    const ebs_Object* objectL = objectRef( idA ).objectPtr();
    if( objectL == nullptr )
        throw ert_Error( "%s:\nid '%i' holds no object", "const ebs_Object& ebs_ObjectSet::object( int32 idA ) const", idA );
    return *objectL;
}

ebs_Object& ebs_ObjectSet::object( int32 idA )
{
    ebs_Object* objectL = objectRef( idA ).objectPtr();
    if( objectL == nullptr )
        throw ert_Error( "%s:\nid '%i' holds no object", "ebs_Object& ebs_ObjectSet::object( int32 idA )", idA );
    return *objectL;
}



void ebs_ObjectSet::set( int32 idA, const ebs_Object& objectA )
{
    objectRef( idA ) = objectA;
}

// ---------------------------------------------------------------- stored form

esm_OutStream& ebs_ObjectSet::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( outA.ascii() )
    {
        for( int32 iL = 0; iL < count(); ++iL )
        {
            outA.write( "id = " );
            outA.write( idArrE[ iL ] );
            outA.write( "\n" );
            ( *this )[ iL ].write( outA );
            outA.write( "\n" );
        }
        outA.write( "end_of_list\n" );
        return outA;
    }
    outA << idArrE;
    const bool countedL = outA.ioType() != esm_IO_BINARY_2 && outA.ioType() != esm_IO_BINARY_3;
    if( countedL ) outA.write( count() );
    for( int32 iL = 0; iL < count(); ++iL ) ( *this )[ iL ].write( outA );
    return outA;
}

esm_InStream& ebs_ObjectSet::read( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& ebs_ObjectSet::read( esm_InStream& inA )";
    free();
    ebs_Object::read( inA );
    if( !inA.ascii() )
    {
        inA >> idArrE;
        for( int32 iL = 1; iL < idArrE.size(); ++iL )
        {
            if( idArrE[ iL - 1 ] >= idArrE[ iL ] )
            {
                const int32 badL = idArrE[ iL ];
                idArrE.free();
                inA.parseError( "%s:\nstored ids are not strictly ascending at id %i", signatureL, badL );
            }
        }
        if( inA.ioType() != esm_IO_BINARY_2 && inA.ioType() != esm_IO_BINARY_3 )
        {
            int32 unusedCountL = 0;
            inA.read( unusedCountL );
        }
        for( int32 iL = 0; iL < idArrE.size(); ++iL )
        {
            ebs_ObjectRef& refL = append();
            refL.read( inA );
        }
        return inA;
    }
    esm_readList( inA, inA.accept( "{" ) ? "}" : "end_of_list", signatureL, [ & ] {
        inA.expect( "id =" );
        int32 idL = 0;
        inA.read( idL );
        add( idL ).read( inA );
    } );
    return inA;
}

// ---------------------------------------------------------------- ebs_ObjectSetPtr

ebs_ObjectSetPtr::ebs_ObjectSetPtr()
{
    ert_holdNew< ebs_ObjectSet >( *this );
}
