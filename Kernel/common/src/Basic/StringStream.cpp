// ebs_String's ties to the object layer: its class row and its stream
// forms. They live apart from String.cpp so that the string itself depends
// on neither the registries nor the streams.

#include "Basic/String.h"

#include <cstring>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

const ebs_ClassId& ebs_String::classId() const
{
    return ebs_classRow( ebs_ID_STRING );
}

void ebs_String::writeQuoted( esm_OutStream& outA ) const
{
    // strlen stops at the first NUL, so a result below the length reveals one inside: "a", NUL,
    // "b" gives 1 against 3. This check and the one for quotes run before any output, so a refused
    // string leaves nothing half written.
    if( int32( std::strlen( cStr() ) ) != length() )
        throw ert_Error( "void ebs_String::writeQuoted( esm_OutStream& outA ) const:\nstring '%s' contains a NUL character "
                         "and cannot be written in %s form",
                         cStr(), outA.ascii() ? "text" : "binary" );
    if( outA.ascii() )
    {
        if( std::strchr( cStr(), '"' ) != nullptr )
            throw ert_Error( "void ebs_String::writeQuoted( esm_OutStream& outA ) const:\nstring '%s' contains '\"' and "
                             "cannot be written in quoted form",
                             cStr() );
        outA.write( "\"" );
        outA.write( cStr() );
        outA.write( "\"" );
        return;
    }
    // The count includes the NUL, which is what ends the string for readQuoted: "abc" takes 4
    // bytes.
    if( outA.writeBytes( cStr(), int64( length() ) + 1 ) < int64( length() ) + 1 )
        throw ert_Error( "void ebs_String::writeQuoted( esm_OutStream& outA ) const: could not write string '%s'", cStr() );
}

void ebs_String::writePlain( esm_OutStream& outA ) const
{
    outA.write( cStr() );
}

void ebs_String::readQuoted( esm_InStream& inA )
{
    clear();
    if( inA.ascii() )
    {
        inA.expect( "\"" );
        // There is no escape for a quote, so the first one ends the string; line feeds before it
        // are kept.
        for( int32 cL = inA.getOrEnd(); cL >= 0 && cL != '"'; cL = inA.getOrEnd() ) *this += char( cL );
        return;
    }
    for( ;; )
    {
        const int32 cL = inA.getOrEnd();
        if( cL < 0 ) inA.parseError( "%s:\nend of data inside a string", "void ebs_String::readQuoted( esm_InStream& inA )" );
        if( cL == 0 ) return;
        *this += char( cL );
    }
}

void ebs_String::readLine( esm_InStream& inA )
{
    clear();
    // A last line without a line feed is accepted, and "a\r\n" gives "a". An empty result can mean
    // a blank line or the end, which the caller must tell apart with eof().
    for( int32 cL = inA.getOrEnd(); cL >= 0 && cL != '\n'; cL = inA.getOrEnd() )
        if( cL != '\r' ) *this += char( cL );
}

void ebs_String::readWord( esm_InStream& inA )
{
    clear();
    inA.skipSpace();
    for( int32 cL = inA.getOrEnd(); cL >= 0; cL = inA.getOrEnd() )
    {
        if( cL == ' ' || cL == '\n' || cL == '\t' || cL == '\r' )
        {
            // Put back so that a following readLine still sees the end of this line.
            inA.putBack( uint8( cL ) );
            return;
        }
        *this += char( cL );
    }
}
