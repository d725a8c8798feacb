/*
 * Writes a chroma pair to a stream and reads it back, with the stream's ascii() choosing between
 * the marked text form and two bare bytes.
 */
#include "Basic/UVByte.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

void ebs_UVByte::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( "[u = " );
        outA.write( int16( u ) );
        outA.write( ", v = " );
        outA.write( int16( v ) );
        outA.write( "]" );
        return;
    }
    outA.put( u );
    outA.put( v );
}

ebs_UVByte& ebs_UVByte::read( esm_InStream& inA )
{
    if( inA.ascii() )
    {
        int16 valueL = 0;
        inA.expect( "[u = " );
        inA.read( valueL );
        // Out-of-range numbers wrap instead of failing: 300 gives 44 and -1 gives 255.
        u = uint8( uint16( valueL ) );
        inA.expect( ", v = " );
        inA.read( valueL );
        v = uint8( uint16( valueL ) );
        inA.expect( "]" );
        return *this;
    }
    const int32 uL = inA.getOrEnd();
    // The second byte is fetched only if the first was there, so testing vL alone covers both
    // missing bytes.
    const int32 vL = uL < 0 ? -1 : inA.getOrEnd();
    if( vL < 0 )
        inA.parseError( "%s:\nend of data inside a chroma pair", "ebs_UVByte& ebs_UVByte::read( esm_InStream& inA )" );
    u = uint8( uL );
    v = uint8( vL );
    return *this;
}
