/*
 * Compares, copies and streams lists of strings, and wraps such a list as an object. The object
 * writes its base part and then hands over to the list, which picks text or binary from the
 * stream's mode; reading follows the same order. Both list readers empty the list first and then
 * append as they go, so an exception midway leaves the strings read so far.
 */
#include "Basic/StringList.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

// ================================================================ ebs_StringList

ebs_StringList& ebs_StringList::operator=( const ebs_StringList& listA )
{
    if( this == &listA ) return *this;
    assignElements( listA, []( ebs_String& mineA, const ebs_String& theirsA ) { mineA = theirsA; } );
    return *this;
}

bool ebs_StringList::operator==( const ebs_StringList& listA ) const
{
    // Equal counts are settled first, so the index below is valid in both lists.
    if( count() != listA.count() ) return false;
    for( int32 iL = 0; iL < count(); ++iL )
        if( ( *this )[ iL ] != listA[ iL ] ) return false;
    return true;
}

void ebs_StringList::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( "\n" );
        for( int32 iL = 0; iL < count(); ++iL )
        {
            ( *this )[ iL ].writeQuoted( outA );
            outA.write( "\n" );
        }
        outA.write( "end_of_list\n" );
        return;
    }
    outA.write( int32( 0 ) );
    outA.write( count() );
    for( int32 iL = 0; iL < count(); ++iL ) ( *this )[ iL ].writeQuoted( outA );
}

void ebs_StringList::readBlock( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& ebs_StringList::readBlock( esm_InStream& inA )";
    clear();
    if( !inA.ascii() )
    {
        // Starts at a value other than the expected 0, so a read that stored nothing would not
        // pass the check.
        int32 markL = -1;
        inA.read( markL );
        if( markL != 0 ) throw ert_Error( "esm_InStream& ebs_StringList::readBlock( esm_InStream& inA ): binary detection failed" );
        const int32 countL = esm_readCount( inA, 1, signatureL );
        for( int32 iL = 0; iL < countL; ++iL ) append().readQuoted( inA );
        return;
    }
    // The three text forms are told apart by their opening: "size =" is tried first, then "{", and
    // anything else is read up to "end_of_list", the form that write produces.
    if( inA.accept( "size =" ) )
    {
        const int32 countL = esm_readCount( inA, 2, signatureL );
        for( int32 iL = 0; iL < countL; ++iL ) append().readQuoted( inA );
        return;
    }
    esm_readList( inA, inA.accept( "{" ) ? "}" : "end_of_list", signatureL, [ & ] { append().readQuoted( inA ); } );
}

void ebs_StringList::readLines( esm_InStream& inA )
{
    clear();
    while( !inA.eof() )
    {
        ebs_String lineL;
        lineL.readLine( inA );
        // Drops the empty read after a final line feed, so "a\nb\n" gives two strings. A blank
        // line with more text after it is kept.
        if( lineL.empty() && inA.eof() ) break;
        append( lineL );
    }
}

// ================================================================ ebs_StringListObj

ebs_StringListObj::~ebs_StringListObj()
{
    listE.clear();
}

bool ebs_StringListObj::operator==( const ebs_Object& objectA ) const
{
    // The ids are compared before the cast, so the cast only meets an object of this very class.
    if( objectA.classId().id() != classId().id() ) return false;
    return listE == ebs_cast< ebs_StringListObj >( &objectA )->listE;
}

esm_OutStream& ebs_StringListObj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    listE.write( outA );
    return outA;
}

esm_InStream& ebs_StringListObj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    listE.readBlock( inA );
    return inA;
}

void ebs_StringListObj::free()
{
    listE.clear();
}
