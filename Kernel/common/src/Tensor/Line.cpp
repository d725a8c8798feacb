/*
 * Keeps a 2D line as start and direction, streams it in text or binary, and finds where it meets
 * another line.
 */
#include "Tensor/Line.h"

#include <cmath>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

const ebs_ClassId& ets_Line::classId() const
{
    return ebs_classRow( ets_ID_LINE );
}

esm_OutStream& ets_Line::write( esm_OutStream& outA ) const
{
    if( outA.ascii() ) outA.write( "start = " );
    outA << startE;
    if( outA.ascii() ) outA.write( "\ndirection = " );
    outA << directionE;
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& ets_Line::read( esm_InStream& inA )
{
    // Both points go into locals first, so the line changes only after the two reads.
    ets_Double2DVec startL;
    ets_Double2DVec directionL;
    if( inA.ascii() ) inA.expect( "start =" );
    inA >> startL;
    if( inA.ascii() ) inA.expect( "direction =" );
    inA >> directionL;
    set( startL, directionL );
    return inA;
}

ets_Line& ets_Line::set( const ets_Double2DVec& startA, const ets_Double2DVec& directionA )
{
    startE = startA;
    directionE = directionA;
    return *this;
}

double ets_Line::intersect( const ets_Line& otherA ) const
{
    const ets_Double2DVec normalL( -otherA.directionE.yE, otherA.directionE.xE );
    const double denL = directionE.dot( normalL );
    if( std::fabs( denL ) < parallelLimit ) return parallelResult;
    // Start (0, 0), direction (1, 0) against start (3, -1), direction (0, 2): the normal is (-2,
    // 0), so t = -6 / -2 = 3. It counts direction lengths, not distance.
    return ( otherA.startE - startE ).dot( normalL ) / denL;
}

esm_OutStream& operator<<( esm_OutStream& outA, const ets_Line& lineA )
{
    return lineA.write( outA );
}

esm_InStream& operator>>( esm_InStream& inA, ets_Line& lineA )
{
    return lineA.read( inA );
}
