/*
 * Compares and streams a pair of float bounds; reading takes the full object form or, in text
 * only, a bracketed pair, and both paths end in the same assignment.
 */
#include "v_Tracker/Range.h"

#include "Basic/TypedArr.h"

namespace
{

constexpr int32 rangeVersion = 100;

} // namespace

bool vtr_Range::operator==( const ebs_Object& objectA ) const
{
    const vtr_Range* rangeL = ebs_cast< vtr_Range >( &objectA );
    return rangeL != nullptr && ebs_floatEqual( minE, rangeL->minE ) && ebs_floatEqual( maxE, rangeL->maxE );
}

esm_OutStream& vtr_Range::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), rangeVersion );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "min = " );
    outA.write( minE );
    if( textL ) outA.write( "\nmax = " );
    outA.write( maxE );
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& vtr_Range::read( esm_InStream& inA )
{
    // Locals take the values first, so an error raised midway leaves both old bounds in place.
    float minL = 0;
    float maxL = 0;
    // The text test comes first, so binary data is never probed for a bracket; "[0.2,0.6]" gives
    // min 0.2 and max 0.6.
    if( inA.ascii() && inA.accept( "[" ) )
    {
        inA.read( minL );
        inA.expect( "," );
        inA.read( maxL );
        inA.expect( "]" );
    }
    else
    {
        ebs_Object::read( inA );
        ebs_version( inA, classId(), rangeVersion );
        if( inA.ascii() ) inA.expect( "min =" );
        inA.read( minL );
        if( inA.ascii() ) inA.expect( "max =" );
        inA.read( maxL );
    }
    minE = minL;
    maxE = maxL;
    return inA;
}
