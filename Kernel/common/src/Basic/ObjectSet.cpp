/*
 * Keeps a sorted array of int32 ids beside a list of object references, where the id at a position
 * belongs to the element at the same position. Lookups search the ids and then index the list, so
 * the ids must stay strictly ascending and both parts must change together. Assignment has two
 * forms, one sharing the objects and one copying them. The binary form stores the ids ahead of the
 * elements. The text form puts an id before each element and may arrive unsorted, so reading
 * collects first and sorts at the end.
 */
#include "Basic/ObjectSet.h"

#include <climits>
#include <cstring>
#include <utility>

#include "Basic/BinarySearch.h"
#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/SortedRuns.h"
#include "Basic/StreamLimits.h"

// The bases are default-constructed and the typed assignment then fills them: the new set has its
// own ids but shares the objects of setA.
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
    // The search gives the place where idA is or would go, possibly one past the end, so the bound
    // is tested before the entry is read. With ids 10, 20, 30, looking for 20 gives 1, while 25
    // meets 30 at place 2 and gives count(), here 3.
    const int32 pL = ebs_binarySearch( idA, idArrE );
    return pL < idArrE.size() && idArrE[ pL ] == idA ? pL : count();
}

bool ebs_ObjectSet::containsId( int32 idA ) const
{
    return position( idA ) < count();
}

// Opens a gap in the ids only; the caller has to insert the list element at the same position.
// positionA must be the place the binary search gave, or the order breaks. With 64 ids and a
// capacity of 64, room for 128 is reserved.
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
    // Fetched only now, since reserving may move the block.
    int32* idsL = idArrE.data();
    // Source and target overlap, hence memmove. With 5 ids and position 2, three ids move up by
    // one.
    std::memmove( idsL + positionA + 1, idsL + positionA, sizeof( int32 ) * size_t( sizeL - positionA ) );
    idsL[ positionA ] = idA;
}

// Leaves the list one element short until the caller inserts one at the returned position, as add
// does.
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
    // One search serves both outcomes: the place found is either the element's position or where
    // the id and its element go in.
    const int32 pL = ebs_binarySearch( idA, idArrE );
    if( pL < idArrE.size() && idArrE[ pL ] == idA ) return ( *this )[ pL ];
    insertId( pL, idA );
    return insert( pL ).value();
}

ebs_Object& ebs_ObjectSet::object( int32 idA, const ebs_ClassId& classIdA )
{
    ebs_ObjectRef& refL = set( idA );
    // An object that passes isA is kept with its contents; otherwise the element gets an object
    // created as classIdA.
    if( refL.objectPtr() == nullptr || !refL.objectPtr()->isA( classIdA ) ) refL.ptr().create( classIdA );
    return *refL.objectPtr();
}

ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA )
{
    // position reports an absent id as count(), which is no valid index, so it is ruled out before
    // the list is accessed.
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
    int32* idsL = idArrE.data();
    // Closes the gap: with 5 ids, removing position 1 moves three down, and removing the last
    // moves none.
    std::memmove( idsL + pL, idsL + pL + 1, sizeof( int32 ) * size_t( idArrE.size() - 1 - pL ) );
    idArrE.size( idArrE.size() - 1 );
    ert_TmplList< ebs_ObjectRef >::remove( pL );
}

// ---------------------------------------------------------------- assignment

ebs_ObjectSet& ebs_ObjectSet::operator=( const ebs_ObjectSet& setA )
{
    if( this == &setA ) return *this;
    idArrE = setA.idArrE;
    // Only the pointers are assigned, so a change made to an object through one set shows in the
    // other.
    assignElements( setA, []( ebs_ObjectRef& mineA, const ebs_ObjectRef& theirsA ) { mineA.ptr() = theirsA.ptr(); } );
    return *this;
}

ebs_Object& ebs_ObjectSet::operator=( const ebs_Object& objectA )
{
    // Copies of the objects, where the typed assignment shares them.
    const ebs_ObjectSet* otherSetL = ebs_cast< ebs_ObjectSet >( &objectA );
    // conversionError must not return, since the pointer is dereferenced right after it.
    if( otherSetL == nullptr ) conversionError( assignSignature, objectA );
    const ebs_ObjectSet& otherL = *otherSetL;
    if( this == &otherL ) return *this;
    assignElements( otherL, []( ebs_ObjectRef& mineA, const ebs_ObjectRef& theirsA ) { mineA = theirsA; } );
    idArrE = otherL.idArrE;
    return *this;
}

ebs_ObjectCollection& ebs_ObjectSet::operator=( const ebs_ObjectCollection& collectionA )
{
    // The cast selects the overload for ebs_Object; without it this function would call itself
    // endlessly.
    operator=( static_cast< const ebs_Object& >( collectionA ) );
    return *this;
}

bool ebs_ObjectSet::operator==( const ebs_Object& objectA ) const
{
    const ebs_ObjectSet* otherSetL = ebs_cast< ebs_ObjectSet >( &objectA );
    if( otherSetL == nullptr ) return false;
    const ebs_ObjectSet& otherL = *otherSetL;
    // Equal id arrays also mean equal counts, so the loop can index both lists by one position.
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
    // Without this test, clear would empty the source before it is copied.
    if( this == &otherL ) return *this;
    clear();
    for( int32 iL = 0; iL < otherL.count(); ++iL )
    {
        // Appended before the source is looked at, so that an empty source element still takes its
        // position and the ids assigned at the end line up.
        ebs_ObjectRef& refL = append();
        const ebs_Object* sourceL = otherL[ iL ].objectPtr();
        if( sourceL == nullptr ) continue;
        // Created from the source's own class id and then filled by its copy, so each object keeps
        // its actual class.
        refL.ptr().create( sourceL->classId() );
        refL.objectPtr()->copy( *sourceL );
    }
    idArrE = otherL.idArrE;
    return *this;
}

void ebs_ObjectSet::embed()
{
    ebs_ReadScope scopeL; // the files loaded are one read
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
    // A contained id may still have an empty element, as add leaves it. That is a second failure,
    // apart from the absent id that objectRef raises.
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
    // Going through objectRef means this form never inserts; the one that takes only an id does.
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
    // Two of the binary types carry no element count. read makes the same test, and if the two
    // differed, everything after the ids would be read shifted.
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
            // Equal neighbours fail too, since an id may occur only once: 3, 7, 7 stops at the
            // second 7. The ids are dropped before raising because no element has been read yet
            // and the two parts would disagree.
            if( idArrE[ iL - 1 ] >= idArrE[ iL ] )
            {
                const int32 badL = idArrE[ iL ];
                idArrE.free();
                inA.parseError( "%s:\nstored ids are not strictly ascending at id %i", signatureL, badL );
            }
        }
        if( inA.ioType() != esm_IO_BINARY_2 && inA.ioType() != esm_IO_BINARY_3 )
        {
            // Read only to move past it; the number of elements follows from the ids.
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
    // The ids arrive in any order. Inserting each in sorted place would move
    // up to all ids and walk the list each time; instead they are appended
    // as they come, found again through sorted runs, and put in id order
    // once: the state that adding them one by one gives, also when reading
    // fails half-way.
    ert_TmplArr< int32 > arrivedL;
    // Works on indexes into arrivedL, not on the ids themselves; the comparisons below look the
    // ids up.
    ebs_SortedRuns runsL;
    auto beforeL = [ &arrivedL ]( int32 aA, int32 bA ) { return arrivedL[ aA ] < arrivedL[ bA ]; };
    // Sorting may need memory; when it is not there the set ends empty.
    auto sortL = [ & ] {
        try
        {
            putInIdOrder( arrivedL, runsL.sorted( beforeL ) );
        }
        catch( ... )
        {
            // The elements are still in arrival order and have no ids in idArrE, so both parts are
            // emptied.
            free();
            throw;
        }
    };
    try
    {
        // An opening brace makes "}" the end mark; without one the list runs to "end_of_list", the
        // mark that write puts out.
        esm_readList( inA, inA.accept( "{" ) ? "}" : "end_of_list", signatureL, [ & ] {
            inA.expect( "id =" );
            int32 idL = 0;
            inA.read( idL );
            const int32 foundL = runsL.find( [ & ]( int32 entryA ) {
                return arrivedL[ entryA ] < idL ? -1 : ( arrivedL[ entryA ] > idL ? 1 : 0 );
            } );
            if( foundL >= 0 ) throw ert_Error( "int32 ebs_ObjectSet::addId( int32 idA ): id = %i is already in use", idL );
            // Memory first: the id and its element come together or not at all.
            arrivedL.reserveOneMore( signatureL );
            runsL.reserveOneMore();
            ebs_ObjectRef& refL = append();
            arrivedL.size( arrivedL.size() + 1 );
            arrivedL[ arrivedL.size() - 1 ] = idL;
            // beforeL reads arrivedL, so the id has to be stored there before it joins the runs.
            runsL.add( beforeL );
            // When this fails, the id and its element are both in place, so the sort in the
            // handler still finds one id for each element.
            refL.read( inA );
        } );
    }
    catch( ... )
    {
        try
        {
            sortL();
        }
        catch( ... )
        {
            // The failure of the read is the one to report.
        }
        throw;
    }
    sortL();
    return inA;
}

// Entry k of idsA belongs to element k, and orderA lists these k by ascending id. Ids 30, 10, 20
// come with the order 1, 2, 0 and give 10, 20, 30, with the pointers moved alike. The reserve
// rounds up to whole steps: 65 ids get room for 128.
void ebs_ObjectSet::putInIdOrder( const ert_TmplArr< int32 >& idsA, const ert_TmplArr< int32 >& orderA )
{
    const int32 countL = idsA.size();
    // All memory first, so that nothing has moved when it is not there.
    ert_TmplArr< ebs_ObjectPtr > ptrsL;
    ptrsL.size( countL );
    // Added one by one, the ids would have grown in steps of ID_GROWTH.
    idArrE.reserve( countL > INT32_MAX - ID_GROWTH ? countL : ( countL + ID_GROWTH - 1 ) / ID_GROWTH * ID_GROWTH );
    // All pointers are moved out before one is put back, since filling the places directly would
    // overwrite pointers still needed.
    for( int32 iL = 0; iL < countL; ++iL ) ptrsL[ iL ] = std::move( ( *this )[ iL ].ptr() );
    idArrE.size( countL );
    for( int32 jL = 0; jL < countL; ++jL )
    {
        idArrE[ jL ] = idsA[ orderA[ jL ] ];
        ( *this )[ jL ].ptr() = std::move( ptrsL[ orderA[ jL ] ] );
    }
}

// ---------------------------------------------------------------- ebs_ObjectSetPtr

ebs_ObjectSetPtr::ebs_ObjectSetPtr()
{
    // Each default construction makes its own set, so two such pointers do not share one.
    ert_holdNew< ebs_ObjectSet >( *this );
}
