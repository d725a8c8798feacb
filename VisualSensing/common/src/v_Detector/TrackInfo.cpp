/*
 * Copies a track and moves it to and from a stream, with graph, id and confidence in the same
 * order both ways, because the binary form has no labels to tell them apart.
 */
#include "v_Detector/TrackInfo.h"

namespace
{

constexpr int32 trackInfoVersion = 100;

} // namespace

vde_TrackInfo& vde_TrackInfo::operator=( const vde_TrackInfo& infoA )
{
    if( &infoA == this ) return *this;
    // A field added to the class must be copied here too, or assigned tracks silently keep their
    // old value.
    graphE = infoA.graphE;
    idE = infoA.idE;
    confE = infoA.confE;
    return *this;
}

esm_OutStream& vde_TrackInfo::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), trackInfoVersion );
    const bool textL = outA.ascii();
    if( textL ) outA.write( "graph = " );
    outA << graphE;
    if( textL ) outA.write( "\nid =    " );
    outA.write( idE );
    if( textL ) outA.write( "\nconf = " );
    outA.write( confE );
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& vde_TrackInfo::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), trackInfoVersion );
    const bool textL = inA.ascii();
    if( textL ) inA.expect( "graph =" );
    inA >> graphE;
    if( textL ) inA.expect( "id =" );
    inA.read( idE );
    if( textL ) inA.expect( "conf =" );
    inA.read( confE );
    return inA;
}
