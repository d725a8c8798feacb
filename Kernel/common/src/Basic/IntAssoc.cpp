#include "Basic/IntAssoc.h"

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

namespace
{

const char* const addSignatureS = "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA )";
const char* const readSignatureS = "esm_InStream& ebs_IntAssoc::read( esm_InStream& inA )";

// Fewest bytes a pair takes in the stream: binary a character, its line feed
// and the key; text "0=a".
constexpr int64 minBinaryPairBytes = 6;
constexpr int64 minTextPairBytes = 3;

// A string of its own, held only by the returned pointer.
ebs_StringPtr ownedCopy( const ebs_String& stringA )
{
    ebs_StringPtr ptrL;
    ert_holdNew< ebs_String >( ptrL, stringA );
    return ptrL;
}

} // namespace

ebs_IntAssoc& ebs_IntAssoc::operator=( const ebs_IntAssoc& assocA )
{
    if( this == &assocA ) return *this;
    // Built aside first, so that a failed allocation leaves this unchanged.
    ebs_StringPtrArr stringsL;
    stringsL.size( assocA.countE );
    for( int32 iL = 0; iL < assocA.countE; ++iL ) stringsL[ iL ] = ownedCopy( *assocA.stringsE[ iL ] );
    ebs_IntArr keysL( assocA.keysE );
    ebs_IntArr keyOrderL( assocA.keyOrderE );
    stringsE = std::move( stringsL );
    keysE = std::move( keysL );
    keyOrderE = std::move( keyOrderL );
    countE = assocA.countE;
    return *this;
}

void ebs_IntAssoc::free()
{
    stringsE.release();
    keysE.release();
    keyOrderE.release();
    countE = 0;
}

void ebs_IntAssoc::reserveOneMore()
{
    const int32 nL = countE;
    // The key array leads; the others follow it, or grow on their own
    // should one of them ever be short.
    const bool allL = keysE.capacity() <= nL;
    if( !allL && stringsE.capacity() > nL && keyOrderE.capacity() > nL ) return;
    if( nL >= INT32_MAX / 2 ) throw ert_Error( "%s:\nthe association already holds %i pairs", addSignatureS, nL );
    const int32 capacityL = ert_grownCapacity( nL, int64( nL ) + 1, 2 * ( nL + 1 ), addSignatureS );
    // Each step keeps the contents, so a failure leaves the pairs as they are.
    if( allL || stringsE.capacity() <= nL ) stringsE.reserve( capacityL );
    if( allL ) keysE.reserve( capacityL );
    if( allL || keyOrderE.capacity() <= nL ) keyOrderE.reserve( capacityL );
}

void ebs_IntAssoc::checkString( const ebs_String& stringA )
{
    if( stringA.empty() ) throw ert_Error( "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA ): string is empty" );
    // The stored forms read strings as lines (binary, text without quotes)
    // or up to a quote (quoted text): such strings would come back split.
    if( int32( std::strlen( stringA.cStr() ) ) != stringA.length() )
        throw ert_Error( "%s:\nstring '%s' contains a NUL character and cannot be stored", addSignatureS, stringA.cStr() );
    if( std::strpbrk( stringA.cStr(), "\n\r" ) != nullptr )
        throw ert_Error( "%s:\nstring '%s' contains a line break and cannot be stored", addSignatureS, stringA.cStr() );
    if( std::strchr( stringA.cStr(), '"' ) != nullptr )
        throw ert_Error( "%s:\nstring '%s' contains '\"' and cannot be stored", addSignatureS, stringA.cStr() );
}

void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA )
{
    checkString( stringA );
    const int32 nL = countE;
    int32 psL = 0;
    int32 pkL = 0;
    if( nL > 0 )
    {
        psL = ebs_binarySearch( stringA, stringsE );
        pkL = ebs_binarySearch( keyA, keysE, keyOrderE );
        // psL is nL when the string sorts after all others.
        if( psL < nL && *stringsE[ psL ] == stringA ) stringContained();
        if( pkL < nL && keysE[ keyOrderE[ pkL ] ] == keyA ) keyContained();
    }

    // Everything that can fail comes before the first change.
    ebs_StringPtr newL = ownedCopy( stringA );
    reserveOneMore();

    stringsE.size( nL + 1 );
    keysE.size( nL + 1 );
    keyOrderE.size( nL + 1 );
    for( int32 iL = nL; iL > psL; --iL )
    {
        stringsE[ iL ] = std::move( stringsE[ iL - 1 ] );
        keysE[ iL ] = keysE[ iL - 1 ];
    }
    stringsE[ psL ] = std::move( newL );
    keysE[ psL ] = keyA;

    for( int32 iL = 0; iL < nL; ++iL )
        if( keyOrderE[ iL ] >= psL ) ++keyOrderE[ iL ];
    for( int32 iL = nL; iL > pkL; --iL ) keyOrderE[ iL ] = keyOrderE[ iL - 1 ];
    keyOrderE[ pkL ] = psL;
    countE = nL + 1;
}

void ebs_IntAssoc::stringContained()
{
    throw ert_Error( "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA ): stringA already contained" );
}

void ebs_IntAssoc::keyContained()
{
    throw ert_Error( "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA ): keyA already contained" );
}

int32 ebs_IntAssoc::stringIndex( const ebs_String& stringA ) const
{
    if( countE == 0 ) return -1;
    const int32 posL = ebs_binarySearch( stringA, stringsE );
    return posL < countE && *stringsE[ posL ] == stringA ? posL : -1;
}

bool ebs_IntAssoc::findKey( const ebs_String& stringA, int32* keyA ) const
{
    const int32 indexL = stringIndex( stringA );
    if( indexL < 0 ) return false;
    if( keyA != nullptr ) *keyA = keysE[ indexL ];
    return true;
}

const ebs_String* ebs_IntAssoc::findString( int32 keyA ) const
{
    if( countE == 0 ) return nullptr;
    const int32 posL = ebs_binarySearch( keyA, keysE, keyOrderE );
    if( posL >= countE || keysE[ keyOrderE[ posL ] ] != keyA ) return nullptr;
    return stringsE[ keyOrderE[ posL ] ].ptr();
}

const ebs_String& ebs_IntAssoc::stringAt( int32 indexA ) const
{
    if( indexA < 0 || indexA >= countE )
        throw ert_RangeError( "%s:\nindex %i is outside [0, %i)", "const ebs_String& ebs_IntAssoc::stringAt( int32 indexA ) const",
                              indexA, countE );
    return *stringsE[ indexA ];
}

int32 ebs_IntAssoc::keyAt( int32 indexA ) const
{
    if( indexA < 0 || indexA >= countE )
        throw ert_RangeError( "%s:\nindex %i is outside [0, %i)", "int32 ebs_IntAssoc::keyAt( int32 indexA ) const", indexA,
                              countE );
    return keysE[ indexA ];
}

esm_OutStream& ebs_IntAssoc::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( outA.ascii() )
    {
        outA.write( "\n" );
        for( int32 iL = 0; iL < countE; ++iL )
        {
            outA.write( keysE[ iL ] );
            outA.write( " = " );
            stringsE[ iL ]->writeQuoted( outA );
            outA.write( "\n" );
        }
        outA.write( "end_of_list\n" );
        return outA;
    }
    outA.write( countE );
    for( int32 iL = 0; iL < countE; ++iL )
    {
        stringsE[ iL ]->writePlain( outA );
        outA.write( "\n" );
        outA.write( keysE[ iL ] );
    }
    return outA;
}

// The pairs of a read arrive in any order. Adding each in sorted place would
// move and renumber up to all pairs before it; instead they are collected as
// they come (with the checks of add, found again through sorted runs) and
// put in order once: the state that adding them one by one gives, also when
// reading fails half-way.
struct ebs_IntAssoc::Arrivals
{
    ebs_StringPtrArr strings;
    ert_TmplArr< int32 > keys;
    ebs_SortedRuns stringRuns;
    ebs_SortedRuns keyRuns;

    bool stringBefore( int32 aA, int32 bA ) const { return ebs_compareStrings( *strings[ aA ], *strings[ bA ] ) < 0; }
    bool keyBefore( int32 aA, int32 bA ) const { return keys[ aA ] < keys[ bA ]; }

    // A pair, checked as add checks it.
    void add( const ebs_String& stringA, int32 keyA )
    {
        checkString( stringA );
        if( stringRuns.find( [ & ]( int32 entryA ) { return ebs_compareStrings( *strings[ entryA ], stringA ); } ) >= 0 )
            stringContained();
        const int32 keyFoundL = keyRuns.find( [ & ]( int32 entryA ) {
            return keys[ entryA ] < keyA ? -1 : ( keys[ entryA ] > keyA ? 1 : 0 );
        } );
        if( keyFoundL >= 0 ) keyContained();
        // Memory first: the pair is taken whole or not at all.
        ebs_StringPtr newL = ownedCopy( stringA );
        strings.reserveOneMore( readSignatureS );
        keys.reserveOneMore( readSignatureS );
        stringRuns.reserveOneMore();
        keyRuns.reserveOneMore();
        const int32 nL = strings.size();
        strings.size( nL + 1 );
        keys.size( nL + 1 );
        strings[ nL ] = std::move( newL );
        keys[ nL ] = keyA;
        stringRuns.add( [ this ]( int32 aA, int32 bA ) { return stringBefore( aA, bA ); } );
        keyRuns.add( [ this ]( int32 aA, int32 bA ) { return keyBefore( aA, bA ); } );
    }
};

esm_InStream& ebs_IntAssoc::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    free();
    Arrivals arrivalsL;
    try
    {
        readPairs( inA, arrivalsL );
    }
    catch( ... )
    {
        try
        {
            takeArrivals( arrivalsL );
        }
        catch( ... )
        {
            // The failure of the read is the one to report.
        }
        throw;
    }
    takeArrivals( arrivalsL );
    return inA;
}

void ebs_IntAssoc::takeArrivals( Arrivals& arrivalsA )
{
    const int32 nL = arrivalsA.strings.size();
    if( nL == 0 ) return;
    // Added one by one, the arrays would have grown to 2, 6, 14, ... pairs.
    int64 capacityL = 2;
    while( capacityL < nL ) capacityL = 2 * capacityL + 2;
    if( capacityL > INT32_MAX ) capacityL = INT32_MAX;
    try
    {
        // All memory first, so that nothing has moved when it is not there.
        const ert_TmplArr< int32 >& byStringL = arrivalsA.stringRuns.sorted(
            [ &arrivalsA ]( int32 aA, int32 bA ) { return arrivalsA.stringBefore( aA, bA ); } );
        const ert_TmplArr< int32 >& byKeyL =
            arrivalsA.keyRuns.sorted( [ &arrivalsA ]( int32 aA, int32 bA ) { return arrivalsA.keyBefore( aA, bA ); } );
        ert_TmplArr< int32 > placeL;
        placeL.size( nL );
        stringsE.reserve( int32( capacityL ) );
        keysE.reserve( int32( capacityL ) );
        keyOrderE.reserve( int32( capacityL ) );
        stringsE.size( nL );
        keysE.size( nL );
        keyOrderE.size( nL );
        for( int32 jL = 0; jL < nL; ++jL )
        {
            stringsE[ jL ] = std::move( arrivalsA.strings[ byStringL[ jL ] ] );
            keysE[ jL ] = arrivalsA.keys[ byStringL[ jL ] ];
            placeL[ byStringL[ jL ] ] = jL;
        }
        for( int32 kL = 0; kL < nL; ++kL ) keyOrderE[ kL ] = placeL[ byKeyL[ kL ] ];
        countE = nL;
    }
    catch( ... )
    {
        free();
        throw;
    }
}

void ebs_IntAssoc::readPairs( esm_InStream& inA, Arrivals& arrivalsA )
{
    if( !inA.ascii() )
    {
        const int32 countL = esm_readCount( inA, minBinaryPairBytes, readSignatureS );
        for( int32 iL = 0; iL < countL; ++iL )
        {
            ebs_String stringL;
            stringL.readLine( inA );
            int32 keyL = 0;
            inA.read( keyL );
            arrivalsA.add( stringL, keyL );
        }
        return;
    }

    // A key, then "=": a missing key is an error rather than key 0.
    auto readKeyL = [ &inA ]( int32 pairA ) {
        inA.skipSpaceAndComments();
        const int64 atL = inA.tellg();
        int32 keyL = 0;
        inA.read( keyL );
        if( inA.tellg() == atL ) inA.parseError( "%s:\nthe key of pair %i is missing or unreadable", readSignatureS, pairA );
        inA.expect( "=" );
        return keyL;
    };
    // The rest of the line after blanks and comments.
    auto readRestL = [ &inA ]( ebs_String& stringA ) {
        inA.skip( " \t", "#" );
        stringA.readLine( inA );
    };

    if( inA.accept( "numberOfAssocs =" ) )
    {
        const int32 countL = esm_readCount( inA, minTextPairBytes, readSignatureS );
        for( int32 iL = 0; iL < countL; ++iL )
        {
            const int32 keyL = readKeyL( iL );
            ebs_String stringL;
            readRestL( stringL );
            arrivalsA.add( stringL, keyL );
        }
        return;
    }

    // The first pair decides whether the strings are quoted.
    bool decidedL = false;
    bool quotedL = false;
    for( int32 iL = 0;; ++iL )
    {
        if( inA.accept( "end_of_list" ) ) return;
        if( inA.eof() )
        {
            esm_warnMissingEnd( inA, "end_of_list", readSignatureS );
            return;
        }
        const int32 keyL = readKeyL( iL );
        if( !decidedL )
        {
            inA.skip( " \t", "#" );
            quotedL = !inA.eof() && inA.peek() == '"';
            decidedL = true;
        }
        ebs_String stringL;
        if( quotedL )
            stringL.readQuoted( inA );
        else
            readRestL( stringL );
        arrivalsA.add( stringL, keyL );
    }
}
