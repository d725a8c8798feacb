/*
 * Keeps objects that are found by an integer or a string key, in two parallel arrays where the key
 * and the object at one position belong together. The entries form two ascending blocks: the main
 * block up to blockSizeE, and a short tail into which set inserts, so that a new key does not move
 * the main entries each time. Once the tail has fillMergeSizeE entries, mergeBlocks folds it into
 * the main block; until then a lookup bisects both. Reading fills the arrays without sorted
 * insertion, then merges and checks them, and empties the set on any failure. What depends on the
 * key type, such as comparison, stored form and error texts, comes from the two traits classes the
 * template is instantiated with.
 */
#include "Basic/KeyedSet.h"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "Basic/BinarySearch.h"
#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/Locale.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectSet.h"
#include "Basic/OutStream.h"
#include "Basic/SortedRuns.h"
#include "Basic/StreamLimits.h"
#include "Basic/ValueObj.h"

namespace
{

// Searches the full length instead of stopping at a NUL, so a quote behind one is found too.
// Stored string keys are delimited by quotes, so a key holding one would end early when read back.
bool containsQuote( const ebs_String& textA )
{
    return std::memchr( textA.cStr(), '"', size_t( textA.length() ) ) != nullptr;
}

// A key is kept as a string of its own, which copies up to the first NUL:
// a key holding one would be stored cut and never found again.
bool containsNul( const ebs_String& textA )
{
    // For the four characters a, b, NUL, c the length is 4 while strlen gives 2, and the
    // difference reveals the NUL.
    return int32( std::strlen( textA.cStr() ) ) != textA.length();
}

} // namespace

// ================================================================ ebs_IntKeyTraits

void ebs_IntKeyTraits::write( esm_OutStream& outA, int64 keyA )
{
    outA.write( keyA );
}

int64 ebs_IntKeyTraits::read( esm_InStream& inA )
{
    int64 keyL = 0;
    inA.read( keyL );
    return keyL;
}

// The opening quote of a reference has been taken by readInterpreted. This takes the number and
// the closing quote, so the list goes on right behind it.
int64 ebs_IntKeyTraits::readReferenced( esm_InStream& inA )
{
    const int64 keyL = read( inA );
    inA.expect( "'" );
    return keyL;
}

// Has to throw: objectRef uses the position as an array index right after the call, and that
// position is -1 here.
void ebs_IntKeyTraits::notContained( const char* signatureA, int64 keyA )
{
    throw ert_Error( "%s:\n'%lli' is not contained", signatureA, keyA );
}

// Control must not come back from here, because readInterpreted goes on to clone the entry it has
// just failed to find.
void ebs_IntKeyTraits::notDefined( esm_InStream& inA, int64 keyA )
{
    inA.parseError( "Identifier '%lli' was not defined.", keyA );
}

void ebs_IntKeyTraits::sizeMismatch( int32 keysA, int32 objectsA )
{
    throw ert_Error( "%s:\nsize mismatch: idArrE.size() = %i, ebs_ObjectArr::size() = %i",
                     "void ebs_ObjectISet::checkConsistency() const", keysA, objectsA );
}

void ebs_IntKeyTraits::orderError( int32 index1A, int64 key1A, int32 index2A, int64 key2A )
{
    throw ert_Error( "%s:\norder error: idArrE[ %i ] = %lli, idArrE[ %i ] = %lli",
                     "void ebs_ObjectISet::checkConsistency() const", index1A, key1A, index2A, key2A );
}

// ================================================================ ebs_StringKeyTraits

ebs_StringPtr ebs_StringKeyTraits::element( const ebs_String& keyA )
{
    // Each call makes a new string, so a set shares its key strings neither with the caller nor
    // with the set it is copied from.
    ebs_StringPtr ptrL;
    ert_holdNew< ebs_String >( ptrL, keyA );
    return ptrL;
}

void ebs_StringKeyTraits::write( esm_OutStream& outA, const ebs_String& keyA )
{
    keyA.writeQuoted( outA );
}

ebs_String ebs_StringKeyTraits::read( esm_InStream& inA )
{
    ebs_String keyL;
    keyL.readQuoted( inA );
    return keyL;
}

// Collects the characters up to the closing quote, which is consumed but not kept. The end of the
// stream, a negative value from getOrEnd, ends the key as well. A key that itself contains a
// single quote can be stored but not referenced this way, since the reference would stop at that
// character.
ebs_String ebs_StringKeyTraits::readReferenced( esm_InStream& inA )
{
    ebs_String keyL;
    for( int32 cL = inA.getOrEnd(); cL >= 0 && cL != '\''; cL = inA.getOrEnd() ) keyL += char( cL );
    return keyL;
}

// Called once a lookup has shown that the key is missing, and before anything is added, so a
// refused key leaves the entries as they were. Keys already in the set are not checked again.
void ebs_StringKeyTraits::checkNew( const ebs_String& keyA )
{
    if( containsQuote( keyA ) ) throw ert_Error( "%s:\nstringA contains '\"'", setSignature );
    if( containsNul( keyA ) ) throw ert_Error( "%s:\nstringA '%s' contains a NUL character", setSignature, keyA.cStr() );
}

// The same two refusals as checkNew, but raised through the stream. readBlocks uses this one; the
// list forms reach checkNew by way of arrivedEntry.
void ebs_StringKeyTraits::checkRead( esm_InStream& inA, const ebs_String& keyA )
{
    if( containsQuote( keyA ) ) inA.parseError( "%s:\nkey '%s' contains '\"'", readSignature, keyA.cStr() );
    if( containsNul( keyA ) ) inA.parseError( "%s:\nkey '%s' contains a NUL character", readSignature, keyA.cStr() );
}

void ebs_StringKeyTraits::notContained( const char* signatureA, const ebs_String& keyA )
{
    throw ert_Error( "%s:\n'%s' is not contained", signatureA, keyA.cStr() );
}

void ebs_StringKeyTraits::notDefined( esm_InStream& inA, const ebs_String& keyA )
{
    inA.parseError( "Identifier '%s' was not defined.", keyA.cStr() );
}

void ebs_StringKeyTraits::sizeMismatch( int32 keysA, int32 objectsA )
{
    throw ert_Error( "%s:\nsize mismatch: stringPtrArrE.size() = %i, ebs_ObjectArr::size() = %i",
                     "void ebs_ObjectSSet::checkConsistency() const", keysA, objectsA );
}

void ebs_StringKeyTraits::nullKey( int32 indexA )
{
    throw ert_Error( "%s:\nNULL pointer: stringPtrArrE[ %i ] = NULL", "void ebs_ObjectSSet::checkConsistency() const", indexA );
}

void ebs_StringKeyTraits::orderError( int32 index1A, const ebs_String& key1A, int32 index2A, const ebs_String& key2A )
{
    throw ert_Error( "%s:\norder error: *stringPtrArrE[ %i ] = %s, *stringPtrArrE[ %i ] = %s",
                     "void ebs_ObjectSSet::checkConsistency() const", index1A, key1A.cStr(), index2A, key2A.cStr() );
}

namespace
{

// Puts the last of countA values at firstA and the others one place up, by
// moving their bytes. The keys and the elements are values of one type each
// that hold no pointer into themselves (numbers, counted pointers, references
// holding one), so a permutation of their bytes keeps every value and every
// count as it is, without a store into each moved-from pointer.
template< class T >
void moveBytes( T* toA, T* fromA, int32 countA )
{
    // A run and its target overlap when the run is longer than the distance it moves, as when two
    // values at 1 and 2 go to 2 and 3, so memcpy would not do here.
    if( countA > 0 ) std::memmove( static_cast< void* >( toA ), static_cast< const void* >( fromA ), sizeof( T ) * size_t( countA ) );
}

// The value of fromA moves to toA, whose bytes held no value of their own
// (an empty one, or a copy of bytes that moved on); fromA is empty after.
template< class T >
void takeBytes( T& toA, T& fromA )
{
    // After the copy both places hold the same bytes, though the count was raised only once.
    // Constructing an empty value over fromA, without running its destructor, leaves toA as the
    // one owner. Otherwise the tail arrays in mergeBlocks would release, when they go out of
    // scope, what the set still holds.
    std::memcpy( static_cast< void* >( &toA ), static_cast< const void* >( &fromA ), sizeof( T ) );
    ::new( static_cast< void* >( &fromA ) ) T();
}

// With countA = 4 the values b c d a become a b c d: the bytes of the last one wait in lastL while
// the other three move up one place, then they land in front. countA must be at least 1; set calls
// this with 2 or more.
template< class T >
void rotateUp( T* firstA, int32 countA )
{
    alignas( T ) unsigned char lastL[ sizeof( T ) ];
    std::memcpy( lastL, static_cast< const void* >( firstA + countA - 1 ), sizeof( T ) );
    std::memmove( static_cast< void* >( firstA + 1 ), static_cast< const void* >( firstA ), sizeof( T ) * size_t( countA - 1 ) );
    std::memcpy( static_cast< void* >( firstA ), lastL, sizeof( T ) );
}

} // namespace

// ================================================================ ebs_KeyedSet

template< class KT >
ebs_KeyedSet< KT >::ebs_KeyedSet( const ebs_KeyedSet& setA ) : ert_RefCounter(), ebs_ObjectArr()
{
    // The assignment does all the copying, so a copy comes out merged even when setA still has a
    // tail.
    ebs_KeyedSet::operator=( setA );
}

// ---------------------------------------------------------------- lookup

template< class KT >
void ebs_KeyedSet< KT >::checkInStep() const
{
    // The key array and the object array must have the same size before a position found in one is
    // used in the other. The error is raised under the signature of checkConsistency, whichever
    // method asked.
    if( keyArrE.size() != size() ) KT::sizeMismatch( keyArrE.size(), size() );
}

// Bisects the half-open range from beginA to endA, which must be ascending and so must not span
// both blocks. An empty range gives -1. The middle is formed from the difference because loL + hiL
// could exceed the int32 range.
template< class KT >
int32 ebs_KeyedSet< KT >::search( Arg keyA, int32 beginA, int32 endA ) const
{
    int32 loL = beginA;
    int32 hiL = endA;
    while( loL < hiL )
    {
        const int32 midL = loL + ( hiL - loL ) / 2;
        const int32 cL = KT::compare( KT::view( keyArrE[ midL ] ), keyA );
        if( cL < 0 )
            loL = midL + 1;
        else if( cL == 0 )
            return midL;
        else
            hiL = midL;
    }
    return -1;
}

template< class KT >
int32 ebs_KeyedSet< KT >::index( Arg keyA ) const
{
    // Bounded by both arrays, so a position is always valid for either.
    const int32 sizeL = keyArrE.size() < size() ? keyArrE.size() : size();
    // The block size is clamped to the entries that exist, so neither search can leave the arrays.
    // With a block size of 10 and 13 entries, the main search covers 0 to 9 and the tail search 10
    // to 12.
    const int32 blockL = blockSizeE < 0 ? 0 : ( blockSizeE < sizeL ? blockSizeE : sizeL );
    const int32 mainL = search( keyA, 0, blockL );
    return mainL >= 0 ? mainL : search( keyA, blockL, sizeL );
}

template< class KT >
ebs_ObjectRef& ebs_KeyedSet< KT >::objectRef( Arg keyA )
{
    checkInStep();
    const int32 positionL = index( keyA );
    if( positionL < 0 ) KT::notContained( KT::objectRefSignature, keyA );
    return ( *this )[ positionL ];
}

template< class KT >
const ebs_ObjectRef& ebs_KeyedSet< KT >::objectRef( Arg keyA ) const
{
    checkInStep();
    const int32 positionL = index( keyA );
    if( positionL < 0 ) KT::notContained( KT::constObjectRefSignature, keyA );
    return ( *this )[ positionL ];
}

// ---------------------------------------------------------------- insertion

template< class KT >
void ebs_KeyedSet< KT >::pushEntry( Element&& keyA )
{
    // Appends without looking at order or duplicates. set rotates the entry into its place
    // afterwards, readBlocks keeps the order of the stream, and the list forms sort at the end.
    // Filling the object of the new entry is left to the caller.
    const int32 sizeL = size();
    // Without this check sizeL + 1 would overflow int32.
    if( sizeL == INT32_MAX ) throw ert_Error( "%s:\nthe set is full", KT::setSignature );
    keyArrE.exactSize( false );
    ert_TmplArr< ebs_ObjectRef >::exactSize( false );
    // Keys and objects move into their new blocks; no object is cloned.
    const int32 capacityL = ert_grownCapacity( capacity(), int64( sizeL ) + 1, 1, KT::setSignature );
    // Both arrays get their room before either changes its size, so a failed allocation leaves
    // them in step.
    if( keyArrE.capacity() == sizeL ) keyArrE.reserve( capacityL );
    if( capacity() == sizeL ) ert_TmplArr< ebs_ObjectRef >::reserve( capacityL );
    keyArrE.size( sizeL + 1 );
    // The base class's size is named explicitly because the set's own size( int32 ) refuses to
    // grow.
    ebs_ObjectArr::size( sizeL + 1 );
    keyArrE[ sizeL ] = std::move( keyA );
}

// Returns the entry of the key, adding one when neither block has it. The reference names a place
// in the array, not the key: the next insertion can move another entry there or move the whole
// array, so it has to be used before that.
template< class KT >
ebs_ObjectRef& ebs_KeyedSet< KT >::set( Arg keyA )
{
    checkInStep();
    const int32 sizeL = size();
    const int32 blockL = blockSizeE < 0 ? 0 : ( blockSizeE < sizeL ? blockSizeE : sizeL );
    const int32 mainL = search( keyA, 0, blockL );
    if( mainL >= 0 ) return ( *this )[ mainL ];
    // In the (ascending) tail, the first key that does not sort before the
    // new one: the key itself, or the place in front of which it goes.
    int32 loL = blockL;
    int32 hiL = sizeL;
    while( loL < hiL )
    {
        const int32 midL = loL + ( hiL - loL ) / 2;
        if( KT::compare( KT::view( keyArrE[ midL ] ), keyA ) < 0 )
            loL = midL + 1;
        else
            hiL = midL;
    }
    // loL may equal sizeL when all tail keys sort before the new one, hence the range test before
    // the key is looked at.
    if( loL < sizeL && KT::compare( KT::view( keyArrE[ loL ] ), keyA ) == 0 ) return ( *this )[ loL ];
    KT::checkNew( keyA );
    pushEntry( KT::element( keyA ) );
    // The keys behind the place move up by one.
    const int32 lastL = sizeL;
    // A key that sorts after the whole tail is already in place. Otherwise both arrays are rotated
    // over the same range, which keeps each key beside its object.
    if( loL < lastL )
    {
        rotateUp( keyArrE.data() + loL, lastL - loL + 1 );
        rotateUp( ert_TmplArr< ebs_ObjectRef >::data() + loL, lastL - loL + 1 );
    }
    // With a block size of 10 and a fill merge size of 3, the entries 11 and 12 stay in the tail,
    // and entry 13 makes the difference 3 and starts the merge. A fill merge size of 0 or 1 merges
    // after each new key.
    if( size() - blockSizeE < fillMergeSizeE ) return ( *this )[ loL ];
    mergeBlocks();
    // The merge has moved the entry, so loL no longer names it and the key is looked up again.
    const int32 positionL = index( keyA );
    if( positionL < 0 ) throw ert_InternalError( "%s:\ninternal error - lookup failed", KT::setSignature );
    return ( *this )[ positionL ];
}

// Returns an object of exactly the given class for the key. One already held is kept only when its
// class id is the same, so an object of a derived class is replaced like any other.
template< class KT >
ebs_Object& ebs_KeyedSet< KT >::object( Arg keyA, const ebs_ClassId& classIdA )
{
    const int32 foundL = index( keyA );
    if( foundL >= 0 )
    {
        ebs_Object* heldL = ( *this )[ foundL ].objectPtr();
        if( heldL != nullptr && heldL->classId().id() == classIdA.id() ) return *heldL;
    }
    else
    {
        KT::checkNew( keyA );
    }
    // Created before the key is inserted, so a class that cannot be created
    // leaves the set as it was.
    ebs_ObjectPtr newL;
    newL.create( classIdA );
    ebs_ObjectRef& refL = set( keyA );
    refL.ptr() = newL;
    // newL goes out of scope here, and the pointer stored in the set keeps the object alive.
    return *newL;
}

template< class KT >
ebs_Object& ebs_KeyedSet< KT >::setObject( Arg keyA, const ebs_Object& objectA )
{
    // When objectA is the key's own object, object() returns it unchanged.
    ebs_Object& targetL = object( keyA, objectA.classId() );
    // When the key already held an object of this class, it is that object that is assigned to, so
    // pointers to it stay valid and see the new contents.
    targetL.operator=( objectA );
    return targetL;
}

// ---------------------------------------------------------------- blocks

template< class KT >
void ebs_KeyedSet< KT >::mergeBlocks()
{
    checkInStep();
    const int32 sizeL = size();
    if( blockSizeE > sizeL ) throw ert_InternalError( "%s:\ninternal error blockSizeE > size()", KT::mergeSignature );
    if( blockSizeE == sizeL ) return;
    // With no main block the tail is the whole set and already ascending, so it becomes the main
    // block without a move. A list read and sorted by sortArrivals ends here too.
    if( blockSizeE == 0 )
    {
        blockSizeE = sizeL;
        return;
    }
    const int32 tailL = sizeL - blockSizeE;
    // The temporary arrays get their memory before anything moves, so a failed allocation leaves
    // the set as it was.
    ert_TmplArr< Element > tailKeysL;
    ert_TmplArr< ebs_ObjectPtr > tailPtrsL;
    tailKeysL.size( tailL );
    tailPtrsL.size( tailL );
    for( int32 jL = 0; jL < tailL; ++jL )
    {
        tailKeysL[ jL ] = std::move( keyArrE[ blockSizeE + jL ] );
        tailPtrsL[ jL ] = std::move( ( *this )[ blockSizeE + jL ].ptr() );
    }
    // From the largest tail key down: the main keys above it (found by
    // bisection) move up as one run, then it goes below them. Values are
    // moved as bytes (see rotateUp): every place is written once, with the
    // bytes of the one value that ends there.
    Element* const keysL = keyArrE.data();
    ebs_ObjectRef* const refsL = ert_TmplArr< ebs_ObjectRef >::data();
    // iL is the number of main entries not yet placed and kL the end of the free places, so kL -
    // iL is the number of tail keys left. For main 10 20 30 40 and tail 15 35, key 35 moves 40 to
    // place 5 and takes place 4; key 15 moves 20 and 30 to places 2 and 3 and takes place 1. Then
    // iL equals kL, and 10 is where it belongs.
    int32 iL = blockSizeE;
    int32 kL = sizeL;
    for( int32 jL = tailL - 1; jL >= 0; --jL )
    {
        int32 loL = 0;
        int32 hiL = iL;
        while( loL < hiL )
        {
            const int32 midL = loL + ( hiL - loL ) / 2;
            // An equal main key stays in front of the tail key. The two end up as neighbours,
            // where checkConsistency finds the duplicate.
            if( KT::compare( KT::view( tailKeysL[ jL ] ), KT::view( keysL[ midL ] ) ) < 0 )
                hiL = midL;
            else
                loL = midL + 1;
        }
        const int32 runL = iL - loL;
        moveBytes( keysL + kL - runL, keysL + loL, runL );
        moveBytes( refsL + kL - runL, refsL + loL, runL );
        kL -= runL + 1;
        iL = loL;
        takeBytes( keysL[ kL ], tailKeysL[ jL ] );
        takeBytes( refsL[ kL ].ptr(), tailPtrsL[ jL ] );
    }
    blockSizeE = sizeL;
}

template< class KT >
void ebs_KeyedSet< KT >::checkConsistency() const
{
    const int32 sizeL = size();
    if( keyArrE.size() != sizeL ) KT::sizeMismatch( keyArrE.size(), sizeL );
    // Null keys are ruled out first, so that the order check below views only keys that exist.
    if constexpr( KT::NULLABLE )
    {
        for( int32 iL = 0; iL < sizeL; ++iL )
            if( keyArrE[ iL ].isNull() ) KT::nullKey( iL );
    }
    for( int32 iL = 1; iL < sizeL; ++iL )
    {
        if( iL == blockSizeE ) continue; // the first key of the tail
        // Equal neighbours are refused as well as falling ones, since a key may occur only once.
        if( KT::compare( KT::view( keyArrE[ iL - 1 ] ), KT::view( keyArrE[ iL ] ) ) >= 0 )
            KT::orderError( iL - 1, KT::view( keyArrE[ iL - 1 ] ), iL, KT::view( keyArrE[ iL ] ) );
    }
}

// ---------------------------------------------------------------- object operations

template< class KT >
ebs_KeyedSet< KT >& ebs_KeyedSet< KT >::operator=( const ebs_KeyedSet& setA )
{
    if( this == &setA ) return *this;
    try
    {
        ebs_ObjectArr::operator=( static_cast< const ebs_ObjectArr& >( setA ) );
        copyKeys( setA );
    }
    catch( ... )
    {
        // Half-copied keys and objects would not match.
        free();
        throw;
    }
    return *this;
}

template< class KT >
void ebs_KeyedSet< KT >::copyKeys( const ebs_KeyedSet& setA )
{
    keyArrE.size( setA.keyArrE.size() );
    // Each key is made anew through element, so for string keys the two sets hold separate
    // strings.
    for( int32 iL = 0; iL < setA.keyArrE.size(); ++iL ) keyArrE[ iL ] = KT::element( KT::view( setA.keyArrE[ iL ] ) );
    fillMergeSizeE = setA.fillMergeSizeE;
    blockSizeE = setA.blockSizeE;
    // A tail of the source is folded in at once. The objects must have been copied before, because
    // the merge needs both arrays at the same size.
    mergeBlocks();
}

template< class KT >
bool ebs_KeyedSet< KT >::operator==( const ebs_Object& objectA ) const
{
    // The other's class is this set's class or derived from it, so it is a
    // keyed set of the same keys.
    if( !objectA.isA( classId() ) ) return false;
    const ebs_KeyedSet& otherL = dynamic_cast< const ebs_KeyedSet& >( objectA );
    if( otherL.size() != size() || otherL.keyArrE.size() != otherL.size() ) return false;
    // Keys are unique and the sizes are equal, so finding each key of the other set here is
    // enough. Where the blocks divide does not matter, nor does the fill merge size.
    for( int32 iL = 0; iL < otherL.size(); ++iL )
    {
        const int32 positionL = index( KT::view( otherL.keyArrE[ iL ] ) );
        if( positionL < 0 || ( *this )[ positionL ] != otherL[ iL ] ) return false;
    }
    return true;
}

// fillMergeSizeE is left alone. It is a setting of the set, and readBody relies on it surviving
// the call, because it is read before the old entries are released.
template< class KT >
void ebs_KeyedSet< KT >::free()
{
    ebs_ObjectArr::free();
    keyArrE.release();
    blockSizeE = 0;
}

// ---------------------------------------------------------------- array operations

template< class KT >
ebs_Object& ebs_KeyedSet< KT >::copy( const ebs_Object& objectA )
{
    if( !objectA.isA( classId() ) )
        conversionError( ebs_format( "ebs_Object& %s::copy( const ebs_Object& objectA ):", KT::className ).cStr(), objectA );
    const ebs_KeyedSet& otherL = dynamic_cast< const ebs_KeyedSet& >( objectA );
    if( this == &otherL ) return *this;
    try
    {
        ebs_ObjectArr::copy( otherL );
        copyKeys( otherL );
    }
    catch( ... )
    {
        free();
        throw;
    }
    return *this;
}

// Can only shrink. The last entries go first, so the tail is used up before the main block: with a
// block size of 10 and 12 entries, size( 11 ) keeps the block at 10 and size( 7 ) cuts it to 7.
template< class KT >
void ebs_KeyedSet< KT >::size( int32 sizeA )
{
    if( sizeA > size() )
        throw ert_Error( "void %s::size( int32 sizeA ):\n%i elements asked of a set of %i keys: new elements come with a "
                         "key (set)",
                         KT::className, sizeA, size() );
    if( sizeA < 0 ) ebs_ObjectArr::size( sizeA ); // the array's range error
    checkInStep();
    ert_TmplArr< ebs_ObjectRef >::exactSize( false );
    keyArrE.exactSize( false );
    ebs_ObjectArr::size( sizeA );
    keyArrE.size( sizeA );
    if( blockSizeE > sizeA ) blockSizeE = sizeA;
}

template< class KT >
ebs_ObjectRef& ebs_KeyedSet< KT >::append()
{
    throw ert_Error( "ebs_ObjectRef& %s::append():\nnew elements of a keyed set come with a key (set)", KT::className );
}

template< class KT >
void ebs_KeyedSet< KT >::assign( const ebs_ObjectCollection&, int32 )
{
    throw ert_Error( "void %s::assign( const ebs_ObjectCollection& collectionA, int32 modeA ):\nthe elements of a keyed "
                     "set come with keys: assign a keyed set",
                     KT::className );
}

template< class KT >
ebs_ObjectArr& ebs_KeyedSet< KT >::operator=( const ebs_ObjectArr& arrA )
{
    // Both sides are cast to ebs_Object to select the assignment from any object; assigning the
    // array directly would call this operator again without end.
    static_cast< ebs_Object& >( *this ) = static_cast< const ebs_Object& >( arrA );
    return *this;
}

// ---------------------------------------------------------------- stored form

template< class KT >
esm_OutStream& ebs_KeyedSet< KT >::write( esm_OutStream& outA ) const
{
    // A broken set is refused rather than written out of bounds.
    checkConsistency();
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), VERSION, true );
    if( outA.ascii() )
    {
        // The labels and their order are what readBody and readBlocks expect; a change here needs
        // the same change there.
        outA.write( "fill merge size = " );
        outA.write( fillMergeSizeE );
        outA.write( "\n" );
        outA.write( "block size =    " );
        outA.write( blockSizeE );
        outA.write( "\n" );
        outA.write( "size =          " );
        outA.write( size() );
        outA.write( "\n" );
        for( int32 iL = 0; iL < size(); ++iL )
        {
            KT::write( outA, KT::view( keyArrE[ iL ] ) );
            outA.write( " = " );
            const ebs_Object* objectL = ( *this )[ iL ].objectPtr();
            if( objectL == nullptr )
            {
                outA.write( "NULL\n" );
                continue;
            }
            outA << *objectL;
            outA.write( "\n" );
        }
        return outA;
    }
    // The binary form has no labels, so these three numbers are told apart by their order alone.
    outA.write( fillMergeSizeE );
    outA.write( blockSizeE );
    outA.write( size() );
    for( int32 iL = 0; iL < size(); ++iL )
    {
        KT::write( outA, KT::view( keyArrE[ iL ] ) );
        ( *this )[ iL ].write( outA );
    }
    return outA;
}

template< class KT >
esm_InStream& ebs_KeyedSet< KT >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), VERSION, true );
    try
    {
        readBody( inA );
        // The merge comes before the check so that a key present in both stored blocks ends up
        // beside its double. It keeps the relative order within each block, so a block that was
        // stored out of order still shows as an order error afterwards.
        mergeBlocks();
        checkConsistency();
    }
    catch( ... )
    {
        // Nothing half-read or refused stays behind.
        free();
        throw;
    }
    return inA;
}

template< class KT >
void ebs_KeyedSet< KT >::readBody( esm_InStream& inA )
{
    if( !inA.ascii() )
    {
        readFillMergeSize( inA );
        readBlocks( inA );
        return;
    }
    // The line is optional in text; without it the set keeps the fill merge size it has.
    if( inA.accept( "fill merge size =" ) ) readFillMergeSize( inA );
    if( inA.accept( "block size =" ) )
    {
        readBlocks( inA );
        return;
    }
    // The list forms need an empty set, because the sorted runs number the entries from 0 in the
    // order they arrive, and these numbers are used as array positions.
    free();
    const bool interpretL = inA.accept( "interpret" );
    if( inA.accept( "{" ) )
        readPairs( inA, "}", interpretL );
    else if( interpretL )
        inA.parseError( "Interpretable content must be enclosed in brackets '{ ... }'" );
    else
        readPairs( inA, "end_of_list", false );
}

template< class KT >
void ebs_KeyedSet< KT >::readFillMergeSize( esm_InStream& inA )
{
    const int32 sizeL = esm_readSize( inA, "fill merge size", KT::readSignature );
    // Zero is accepted and makes set merge after each new key.
    if( sizeL < 0 ) inA.parseError( "%s:\nnegative fill merge size %i", KT::readSignature, sizeL );
    fillMergeSizeE = sizeL;
}

// For an emptied set only: the key array is sized up and then back to 0, which would drop existing
// keys while their objects stayed.
template< class KT >
void ebs_KeyedSet< KT >::reserve( int32 capacityA )
{
    keyArrE.exactSize( false );
    ert_TmplArr< ebs_ObjectRef >::exactSize( false );
    keyArrE.size( capacityA );
    keyArrE.size( 0 );
    reallocateMoving( capacityA );
}

template< class KT >
void ebs_KeyedSet< KT >::readBlocks( esm_InStream& inA )
{
    const int32 blockL = esm_readSize( inA, "block size", KT::readSignature );
    if( inA.ascii() ) inA.expect( "size =" );
    const int32 countL = esm_readCount( inA, KT::minEntryBytes( inA.ascii() ), KT::readSignature );
    // The block size may equal the count, which means there is no tail, or be 0, which means there
    // is only a tail.
    if( blockL < 0 || blockL > countL )
        inA.parseError( "%s:\nblock size %i is outside [0, %i]", KT::readSignature, blockL, countL );
    // The old entries go only after both numbers have been read and checked.
    free();
    // Only a first block is reserved here; pushEntry makes the arrays grow when the entries need
    // more.
    reserve( esm_firstBlock( inA, countL, int64( sizeof( Element ) + sizeof( ebs_ObjectRef ) ) ) );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        const Key keyL = KT::read( inA );
        KT::checkRead( inA, keyL );
        if( inA.ascii() ) inA.expect( "=" );
        // Appended as they come: the stream is expected to hold both blocks in order already, and
        // read verifies this after the merge.
        pushEntry( KT::element( keyL ) );
        ( *this )[ iL ].read( inA );
    }
    blockSizeE = blockL;
}

// The pairs of the text list forms arrive in any key order. Inserting each in
// sorted place would move up to all entries before it; instead they are
// appended as they come, found again through sorted runs of their positions,
// and put in key order once at the end: the state that inserting them one by
// one and merging gives.
template< class KT >
struct ebs_KeyedSet< KT >::Arrivals
{
    ebs_SortedRuns runs;
};

template< class KT >
bool ebs_KeyedSet< KT >::entryBefore( int32 aA, int32 bA ) const
{
    return KT::compare( KT::view( keyArrE[ aA ] ), KT::view( keyArrE[ bA ] ) ) < 0;
}

template< class KT >
int32 ebs_KeyedSet< KT >::arrived( const Arrivals& arrivalsA, Arg keyA ) const
{
    return arrivalsA.runs.find( [ & ]( int32 entryA ) { return KT::compare( KT::view( keyArrE[ entryA ] ), keyA ); } );
}

// A key that comes twice is no error: the second time its first entry is returned, and what is
// read then goes into that entry.
template< class KT >
ebs_ObjectRef& ebs_KeyedSet< KT >::arrivedEntry( Arrivals& arrivalsA, Arg keyA )
{
    const int32 foundL = arrived( arrivalsA, keyA );
    if( foundL >= 0 ) return ( *this )[ foundL ];
    KT::checkNew( keyA );
    // Memory first: an entry that comes is always found again.
    arrivalsA.runs.reserveOneMore();
    // The entry has to be in the array before its position joins the runs, because entryBefore
    // reads the key from there.
    pushEntry( KT::element( keyA ) );
    arrivalsA.runs.add( [ this ]( int32 aA, int32 bA ) { return entryBefore( aA, bA ); } );
    return ( *this )[ size() - 1 ];
}

template< class KT >
template< class T >
T& ebs_KeyedSet< KT >::arrivedObject( Arrivals& arrivalsA, Arg keyA )
{
    // As object( key, class ): an object of exactly the class is kept.
    const int32 foundL = arrived( arrivalsA, keyA );
    if( foundL >= 0 )
    {
        ebs_Object* heldL = ( *this )[ foundL ].objectPtr();
        if( heldL != nullptr && heldL->classId().id() == T::staticClassId().id() ) return *ebs_cast< T >( heldL );
    }
    // The object is created before its entry, so a failed creation adds no key without an object.
    ebs_ObjectPtr newL;
    newL.create( T::staticClassId() );
    arrivedEntry( arrivalsA, keyA ).ptr() = newL;
    return *ebs_cast< T >( newL.ptr() );
}

// For keys arriving as 30 10 20 the order is 1 2 0. 30 is set aside, 10 moves to place 0, 20 to
// place 1, and 30 goes to place 2, where the cycle closes. The order array is used up as the
// record of finished places, so the arrivals cannot be searched afterwards.
template< class KT >
void ebs_KeyedSet< KT >::sortArrivals( Arrivals& arrivalsA )
{
    ert_TmplArr< int32 >& orderL = arrivalsA.runs.sorted( [ this ]( int32 aA, int32 bA ) { return entryBefore( aA, bA ); } );
    // Position j takes the entry orderL[ j ]: each cycle of the permutation
    // moves once, and a done position points to itself.
    for( int32 startL = 0; startL < orderL.size(); ++startL )
    {
        if( orderL[ startL ] == startL ) continue;
        Element keyL = std::move( keyArrE[ startL ] );
        ebs_ObjectPtr ptrL = std::move( ( *this )[ startL ].ptr() );
        int32 jL = startL;
        for( ;; )
        {
            const int32 fromL = orderL[ jL ];
            orderL[ jL ] = jL;
            if( fromL == startL )
            {
                keyArrE[ jL ] = std::move( keyL );
                ( *this )[ jL ].ptr() = std::move( ptrL );
                break;
            }
            keyArrE[ jL ] = std::move( keyArrE[ fromL ] );
            ( *this )[ jL ].ptr() = std::move( ( *this )[ fromL ].ptr() );
            jL = fromL;
        }
    }
}

// Reads pairs up to the end mark and sorts once behind the last one. No key may be looked up with
// index or set in between, since the entries are still in order of arrival; arrived and
// arrivedEntry take their place.
template< class KT >
void ebs_KeyedSet< KT >::readPairs( esm_InStream& inA, const char* endA, bool interpretA )
{
    Arrivals arrivalsL;
    esm_readList( inA, endA, KT::readSignature, [ & ] {
        const Key keyL = KT::read( inA );
        inA.expect( "=" );
        if( interpretA )
            readInterpreted( inA, arrivalsL, keyL );
        else
            arrivedEntry( arrivalsL, keyL ).read( inA );
    } );
    sortArrivals( arrivalsL );
}

// The first character behind the equals sign decides the type of the value. A text that fits none
// of the short forms is read as an ordinary object, as is one behind a backslash, which serves for
// objects whose own text starts with one of the special characters.
template< class KT >
void ebs_KeyedSet< KT >::readInterpreted( esm_InStream& inA, Arrivals& arrivalsA, Arg keyA )
{
    inA.skipSpaceAndComments();
    const int32 cL = inA.eof() ? -1 : int32( inA.peek() );
    if( cL == '"' )
    {
        ebs_String textL;
        textL.readQuoted( inA );
        arrivedObject< ebs_StringObj >( arrivalsA, keyA ).setValue( textL.cStr() );
    }
    else if( cL == '+' || cL == '-' || cL == '.' || ( cL >= '0' && cL <= '9' ) )
    {
        // Each plain number becomes an ebs_DoubleObj, so 5 is stored as 5.0 and not as an integer
        // object.
        double valueL = 0.0;
        inA.read( valueL );
        arrivedObject< ebs_DoubleObj >( arrivalsA, keyA ).setValue( valueL );
    }
    else if( cL == '\\' )
    {
        inA.get();
        arrivedEntry( arrivalsA, keyA ).read( inA );
    }
    else if( ( cL == 't' && inA.accept( "true" ) ) || ( cL == 'f' && inA.accept( "false" ) ) )
    {
        arrivedObject< ebs_BoolObj >( arrivalsA, keyA ).setValue( cL == 't' );
    }
    else if( cL == '\'' )
    {
        inA.get();
        const Key referencedL = KT::readReferenced( inA );
        // Only keys that have arrived can be referenced: a key further down the list, or the new
        // key itself on its first appearance, is reported as not defined.
        const int32 positionL = arrived( arrivalsA, referencedL );
        if( positionL < 0 || ( *this )[ positionL ].isNull() ) KT::notDefined( inA, referencedL );
        // A copy of its own, made as a new object: copies of copies then
        // take new memory, which the read's budget counts.
        const ebs_ObjectPtr copyL = ( *this )[ positionL ].ptr()->clone();
        // The clone is made before this call, which may append an entry and move the array that
        // the referenced one lies in.
        arrivedEntry( arrivalsA, keyA ).ptr() = copyL;
    }
    else if( cL == '{' )
    {
        inA.get();
        // listL refers to the list object and not to its array entry. When the key came before
        // with a list, that list is kept and the new elements are added behind its old ones.
        ebs_ObjectList& listL = arrivedObject< ebs_ObjectList >( arrivalsA, keyA );
        esm_readList( inA, "}", KT::readSignature, [ & ] {
            listL.append().read( inA );
            // The comma between elements is optional.
            inA.accept( "," );
        } );
    }
    else
    {
        arrivedEntry( arrivalsA, keyA ).read( inA );
    }
}

// The member definitions are in this source file, so a further key type needs its own
// instantiation here.
template class ebs_KeyedSet< ebs_IntKeyTraits >;
template class ebs_KeyedSet< ebs_StringKeyTraits >;

// ================================================================ ebs_ObjectISet

ebs_Object& ebs_ObjectISet::operator=( const ebs_Object& objectA )
{
    const ebs_ObjectSet* idSetL = ebs_cast< ebs_ObjectSet >( &objectA );
    if( idSetL == nullptr ) return ebs_Class::operator=( objectA );
    const ebs_ObjectSet& setL = *idSetL;
    // Bounded by both arrays of the source, so each index is valid for its id as well as its
    // object.
    const int32 countL = setL.count() < setL.idArr().size() ? setL.count() : setL.idArr().size();
    // All copies first: a clone that fails leaves this set unchanged.
    ert_TmplArr< ebs_ObjectRef > copiesL;
    copiesL.size( countL );
    for( int32 iL = 0; iL < countL; ++iL ) copiesL[ iL ] = setL[ iL ];
    // The entries are set over those already here: an id that exists gets the new object, and keys
    // that setL lacks stay. If an id occurs twice in setL, the later object remains.
    for( int32 iL = 0; iL < countL; ++iL ) set( int64( setL.idArr()[ iL ] ) ).ptr() = copiesL[ iL ].ptr();
    return *this;
}

// ================================================================ ebs_ObjectSSet

namespace
{

// The object of a key; an empty element raises instead of being dereferenced.
const ebs_Object& heldObject( const ebs_ObjectSSet& setA, const ebs_String& stringA, const char* signatureA )
{
    // A missing key already raises in objectRef, so the null test below is for a key whose entry
    // is empty.
    const ebs_Object* objectL = setA.objectRef( stringA ).objectPtr();
    if( objectL == nullptr ) throw ert_Error( "%s:\n'%s' holds no object", signatureA, stringA.cStr() );
    return *objectL;
}

} // namespace

// Integer objects count as true when they are not 0. ebs_DoubleObj has no branch here, and
// readInterpreted turns plain numbers into that class, so a flag in an interpreted list is spelled
// true or false, not 1 or 0.
bool ebs_ObjectSSet::toBool( const ebs_String& stringA ) const
{
    const char* signatureL = "bool ebs_ObjectSSet::toBool( const ebs_String& stringA ) const";
    const ebs_Object& objectL = heldObject( *this, stringA, signatureL );
    if( const ebs_BoolObj* boolL = ebs_cast< ebs_BoolObj >( &objectL ) ) return boolL->value();
    if( const ebs_Int64Obj* int64L = ebs_cast< ebs_Int64Obj >( &objectL ) ) return int64L->value() != 0;
    if( const ebs_IntObj* intL = ebs_cast< ebs_IntObj >( &objectL ) ) return intL->value() != 0;
    throw ert_Error( "%s:\ncannot convert '%s' to bool", signatureL, objectL.classId().name() );
}

double ebs_ObjectSSet::toDouble( const ebs_String& stringA ) const
{
    const char* signatureL = "double ebs_ObjectSSet::toDouble( const ebs_String& stringA ) const";
    const ebs_Object& objectL = heldObject( *this, stringA, signatureL );
    if( const ebs_DoubleObj* doubleL = ebs_cast< ebs_DoubleObj >( &objectL ) ) return doubleL->value();
    if( const ebs_FloatObj* floatL = ebs_cast< ebs_FloatObj >( &objectL ) ) return double( floatL->value() );
    if( const ebs_IntObj* intL = ebs_cast< ebs_IntObj >( &objectL ) ) return double( intL->value() );
    // A double holds integers exactly only up to 2 to the power of 53, so 9007199254740993 comes
    // back as 9007199254740992.
    if( const ebs_Int64Obj* int64L = ebs_cast< ebs_Int64Obj >( &objectL ) ) return double( int64L->value() );
    if( const ebs_StringObj* stringL = ebs_cast< ebs_StringObj >( &objectL ) ) return ebs_parseDouble( stringL->value().cStr() );
    throw ert_Error( "%s:\ncannot convert '%s' to double", signatureL, objectL.classId().name() );
}
