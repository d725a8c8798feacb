/*
 * Saves and restores a single detection, and ranks an array of detections by activity without
 * moving them. Writer and reader walk the fields in the same order in both modes, so a change to
 * one needs the same change in the other. The ranking sorts a copy of the activities and carries
 * an index list along.
 */
#include "v_Detector/DetInfo.h"

#include "Basic/HeapSort.h"

namespace
{

constexpr int32 detInfoVersion = 100;

} // namespace

// The activity comes second here but after roll in the stored form. The four values are all
// floats, so a mixed-up order would compile unnoticed.
vde_DetInfo::vde_DetInfo( const ets_Float3DVec& ulsA, float actA, float tiltA, float panA, float rollA, int32 gdxA,
                          int32 hitA )
    : ulsE( ulsA ), tiltE( tiltA ), panE( panA ), rollE( rollA ), actE( actA ), gdxE( gdxA ), hitE( hitA )
{
}

esm_OutStream& vde_DetInfo::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), detInfoVersion );
    if( !outA.ascii() )
    {
        outA << ulsE;
        outA.write( tiltE );
        outA.write( panE );
        outA.write( rollE );
        outA.write( actE );
        outA.write( gdxE );
        outA.write( hitE );
        return outA;
    }
    outA.write( "uls =  " );
    outA << ulsE;
    outA.write( "\ntilt = " );
    outA.write( tiltE );
    outA.write( "\npan =  " );
    outA.write( panE );
    outA.write( "\nroll = " );
    outA.write( rollE );
    outA.write( "\nact =  " );
    outA.write( actE );
    outA.write( "\ngdx =  " );
    outA.write( gdxE );
    outA.write( "\nhit =  " );
    outA.write( hitE );
    outA.write( "\n" );
    return outA;
}

esm_InStream& vde_DetInfo::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    // The returned version is not needed, as the reader knows a single layout.
    ebs_version( inA, classId(), detInfoVersion );
    const bool textL = inA.ascii();
    if( textL ) inA.expect( "uls =" );
    inA >> ulsE;
    if( textL ) inA.expect( "tilt =" );
    inA.read( tiltE );
    if( textL ) inA.expect( "pan =" );
    inA.read( panE );
    if( textL ) inA.expect( "roll =" );
    inA.read( rollE );
    if( textL ) inA.expect( "act =" );
    inA.read( actE );
    if( textL ) inA.expect( "gdx =" );
    inA.read( gdxE );
    if( textL ) inA.expect( "hit =" );
    inA.read( hitE );
    return inA;
}

ebs_IntArr vde_DetInfoArr::sortedIndices( int32 orderA ) const
{
    ebs_IntArr indicesL;
    indicesL.size( size() );
    indicesL.fillIndices( 0 );
    // The indices 0 to n - 1 are already the answer for fewer than two detections or an unknown
    // order.
    if( size() < 2 || ( orderA != 0 && orderA != 1 ) ) return indicesL;
    ert_TmplArr< float > actL;
    actL.size( size() );
    for( int32 iL = 0; iL < size(); ++iL ) actL[ iL ] = ( *this )[ iL ].actE;
    // Another name for indicesL under its array type, so the sort rearranges the result itself.
    ert_TmplArr< int32 >& indexArrL = indicesL;
    // Activities 0.2, 0.9, 0.5 give 0, 2, 1 ascending and 1, 2, 0 descending. The sort takes the
    // last index, not the count, hence size() - 1.
    if( orderA == 0 )
        ebs_heapSortAscend( actL, indexArrL, 0, size() - 1 );
    else
        ebs_heapSortDescend( actL, indexArrL, 0, size() - 1 );
    return indicesL;
}
