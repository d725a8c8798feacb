/*
 * Computes complex values from amplitude and phase, and moves complex numbers, pixels and flag
 * words through text or binary streams. Binary data carries no marks, so each read must take the
 * fields in exactly the order its write put them. In text, the marks that write emits are checked
 * again by read, so the two must be changed together.
 */
#include "Basic/ValueTypes.h"

#include <cmath>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

// ================================================================ ebs_Complex

ebs_Complex::ebs_Complex( const ebs_AbsPhase& absPhaseA )
    : reE( absPhaseA.amplitudeE * absPhaseA.phaseE.cos() ), imE( absPhaseA.amplitudeE * absPhaseA.phaseE.sin() )
{
}

float ebs_Complex::abs() const
{
    // Squaring in double keeps large and tiny parts usable: 1e30 squared is 1e60, beyond float,
    // and 1e-30 squared would become 0 in float. Only the root is narrowed.
    const double reL = reE;
    const double imL = imE;
    return float( std::sqrt( reL * reL + imL * imL ) );
}

esm_OutStream& ebs_Complex::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( "( " );
        outA.write( reE );
        // The plus is a fixed mark. A negative imaginary part carries its own sign after the i, as
        // in "+ i-2".
        outA.write( " + i" );
        outA.write( imE );
        outA.write( " )" );
    }
    else
    {
        outA.write( reE );
        outA.write( imE );
    }
    return outA;
}

esm_InStream& ebs_Complex::read( esm_InStream& inA )
{
    if( inA.ascii() )
    {
        inA.expect( "(" );
        inA.read( reE );
        inA.expect( "+ i" );
        inA.read( imE );
        inA.expect( ")" );
    }
    else
    {
        inA.read( reE );
        inA.read( imE );
    }
    return inA;
}

// ================================================================ ebs_AbsPhase

esm_OutStream& ebs_AbsPhase::write( esm_OutStream& outA ) const
{
    outA.write( amplitudeE );
    // Both forms share one sequence of amplitude then phase; only the marks depend on ascii(), and
    // the phase picks its own form.
    if( outA.ascii() ) outA.write( " exp( " );
    phaseE.write( outA );
    if( outA.ascii() ) outA.write( "i ) " );
    return outA;
}

esm_InStream& ebs_AbsPhase::read( esm_InStream& inA )
{
    inA.read( amplitudeE );
    if( inA.ascii() ) inA.expect( "exp( " );
    phaseE.read( inA );
    if( inA.ascii() ) inA.expect( "i )" );
    return inA;
}

// ================================================================ ebs_RGBByte

void ebs_RGBByte::toFloat( float* rgbA ) const
{
    rgbA[ 0 ] = rE;
    rgbA[ 1 ] = gE;
    rgbA[ 2 ] = bE;
}

esm_OutStream& ebs_RGBByte::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( "[r = " );
        outA.write( int16( rE ) );
        outA.write( ", g = " );
        outA.write( int16( gE ) );
        outA.write( ", b = " );
        outA.write( int16( bE ) );
        outA.write( "]" );
    }
    else
    {
        outA.write( rE );
        outA.write( gE );
        outA.write( bE );
    }
    return outA;
}

namespace
{

// A channel in text: an int16 of which the low byte is kept.
uint8 readChannel( esm_InStream& inA )
{
    // Going through uint16 makes the low byte well defined for negative numbers too: 300 is 0x012C
    // and gives 44, -1 is 0xFFFF and gives 255.
    int16 valueL = 0;
    inA.read( valueL );
    return uint8( uint16( valueL ) & 0xff );
}

} // namespace

esm_InStream& ebs_RGBByte::read( esm_InStream& inA )
{
    if( inA.ascii() )
    {
        inA.expect( "[r = " );
        rE = readChannel( inA );
        inA.expect( ", g = " );
        gE = readChannel( inA );
        inA.expect( ", b = " );
        bE = readChannel( inA );
        inA.expect( "]" );
    }
    else
    {
        // The byte reader gives 0 at the end of the data; a cut pixel must not
        // read as black.
        uint8 bytesL[ 3 ];
        // All three bytes are fetched before a channel is assigned, so a short read is noticed
        // while the old colour is still intact.
        if( inA.readBytes( bytesL, 3 ) < 3 )
            inA.parseError( "%s", "esm_InStream& ebs_RGBByte::read( esm_InStream& inA ):\ncould not read binary value" );
        rE = bytesL[ 0 ];
        gE = bytesL[ 1 ];
        bE = bytesL[ 2 ];
    }
    return inA;
}

// ================================================================ ebs_BitField

esm_OutStream& ebs_BitField::write( esm_OutStream& outA ) const
{
    // No branch on ascii() is needed, as the stream call itself selects hex text or the four
    // bytes.
    outA.writeHex( wordE );
    return outA;
}

esm_InStream& ebs_BitField::read( esm_InStream& inA )
{
    inA.read( wordE );
    return inA;
}
