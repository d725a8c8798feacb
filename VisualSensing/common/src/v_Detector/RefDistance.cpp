/*
 * Keeps a pair of node ids with a value, streams them in a fixed order and measures how far apart
 * the two nodes lie in a given graph. The stored value takes no part in that measurement.
 */
#include "v_Detector/RefDistance.h"

#include <cmath>

namespace
{

constexpr int32 refDistanceVersion = 100;

} // namespace

esm_OutStream& vde_RefDistance::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), refDistanceVersion );
    const bool textL = outA.ascii();
    // Labels are padded to line up the values; read expects them only up to the equals sign.
    if( textL ) outA.write( "id1 =  " );
    outA.write( id1E );
    if( textL ) outA.write( "\nid2 =  " );
    outA.write( id2E );
    if( textL ) outA.write( "\nvalue = " );
    outA.write( valueE );
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& vde_RefDistance::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), refDistanceVersion );
    const bool textL = inA.ascii();
    if( textL ) inA.expect( "id1 =" );
    inA.read( id1E );
    if( textL ) inA.expect( "id2 =" );
    inA.read( id2E );
    if( textL ) inA.expect( "value =" );
    inA.read( valueE );
    return inA;
}

void vde_RefDistance::set( int32 id1A, int32 id2A, float valueA )
{
    id1E = id1A;
    id2E = id2A;
    valueE = valueA;
}

float vde_RefDistance::distance( const egp_SpatialGraph& graphA ) const
{
    const ets_Float3DVec* aL = nullptr;
    const ets_Float3DVec* bL = nullptr;
    // Stops once both nodes are found, so later duplicates of an id are ignored.
    for( int32 iL = 0; iL < graphA.nodeCount() && ( aL == nullptr || bL == nullptr ); ++iL )
    {
        const int32 idL = graphA.node( iL ).idE;
        // With id1 = id2 = 7 and node ids 7, 3, 7, node 0 becomes the first end and node 2 the
        // second.
        if( aL == nullptr && idL == id1E )
            aL = &graphA.position( iL );
        else if( bL == nullptr && idL == id2E )
            bL = &graphA.position( iL );
    }
    if( aL == nullptr || bL == nullptr ) return -1.0f;
    // Widened to double before subtracting, so the squares cannot overflow float.
    const double dxL = double( aL->xE ) - bL->xE;
    const double dyL = double( aL->yE ) - bL->yE;
    const double dzL = double( aL->zE ) - bL->zE;
    return float( std::sqrt( dxL * dxL + dyL * dyL + dzL * dzL ) );
}
