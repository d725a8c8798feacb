/*
 * Copies and stores graph edges as index pairs. The node pointers follow from the indices, so
 * assignment and reading both drop them, and the graph must link the edge again before its nodes
 * are used.
 */
#include "GraphPoints/Edge.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

egp_Edge& egp_Edge::operator=( const egp_Edge& edgeA )
{
    iE = edgeA.iE;
    jE = edgeA.jE;
    node1E.release();
    node2E.release();
    return *this;
}

const ebs_ClassId& egp_Edge::classId() const
{
    return ebs_classRow( egp_ID_EDGE );
}

esm_OutStream& egp_Edge::write( esm_OutStream& outA ) const
{
    if( outA.ascii() ) outA.write( "connection " );
    outA.write( iE );
    if( outA.ascii() ) outA.write( ", " );
    outA.write( jE );
    return outA;
}

esm_InStream& egp_Edge::read( esm_InStream& inA )
{
    // Read into locals so that an exception partway leaves the edge unchanged.
    int32 iL = 0;
    int32 jL = 0;
    if( inA.ascii() ) inA.expect( "connection" );
    inA.read( iL );
    if( inA.ascii() ) inA.expect( "," );
    inA.read( jL );
    iE = iL;
    jE = jL;
    node1E.release();
    node2E.release();
    return inA;
}
