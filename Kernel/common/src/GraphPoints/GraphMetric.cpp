/*
 * Implements the standard similarity and the standard rigid alignment of graphs as storable
 * objects. The numeric work is passed on to egp_graphSim and egp_commonNodeRigidFit; what remains
 * here is checking arguments, copying and comparing the two flags, and the stored form. That form
 * has the class header first, then the version, then the flags if there are any, and read has to
 * follow the order of write.
 */
#include "GraphPoints/GraphMetric.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "GraphPoints/GraphFit.h"

namespace
{

// Each stored form carries its own version number, so one can change without the other.
constexpr int32 metricVersion = 100;
constexpr int32 rigidFitVersion = 100;

} // namespace

// ================================================================ egp_StdGraphMetric

esm_OutStream& egp_StdGraphMetric::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), metricVersion );
    return outA;
}

esm_InStream& egp_StdGraphMetric::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), metricVersion );
    return inA;
}

float egp_StdGraphMetric::sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const
{
    const egp_SpatialGraph* graph1L = ebs_cast< egp_SpatialGraph >( &graph1A );
    const egp_SpatialGraph* graph2L = ebs_cast< egp_SpatialGraph >( &graph2A );
    // The metric interface takes any graph, but the similarity needs positions, so both casts are
    // checked before they are dereferenced.
    if( graph1L == nullptr || graph2L == nullptr )
        throw ert_Error( "%s:\nboth graphs must be egp_SpatialGraph",
                         "float egp_StdGraphMetric::sim( const egp_Graph& graph1A, const egp_Graph& graph2A ) const" );
    return egp_graphSim( *graph1L, *graph2L );
}

// ================================================================ egp_StdRigidFit

egp_StdRigidFit::egp_StdRigidFit( const egp_StdRigidFit& fitA )
    : ert_RefCounter(), ebs_Class( fitA ), limitSrcToXYE( fitA.limitSrcToXYE ), limitDstToXYE( fitA.limitDstToXYE )
{
}

egp_StdRigidFit& egp_StdRigidFit::operator=( const egp_StdRigidFit& fitA )
{
    limitSrcToXYE = fitA.limitSrcToXYE;
    limitDstToXYE = fitA.limitDstToXYE;
    return *this;
}

bool egp_StdRigidFit::operator==( const ebs_Object& objectA ) const
{
    const egp_StdRigidFit* fitL = ebs_cast< egp_StdRigidFit >( &objectA );
    // The null test has to come first, as the flag comparisons dereference fitL.
    return fitL != nullptr && ebs_Object::operator==( objectA ) && fitL->limitSrcToXYE == limitSrcToXYE &&
           fitL->limitDstToXYE == limitDstToXYE;
}

esm_OutStream& egp_StdRigidFit::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), rigidFitVersion );
    if( outA.ascii() ) outA.write( "limit src to xy = " );
    // Binary data holds the two bools with no label between them, so read depends on source coming
    // before destination.
    outA.write( limitSrcToXYE );
    if( outA.ascii() ) outA.write( "\nlimit dst to xy = " );
    outA.write( limitDstToXYE );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& egp_StdRigidFit::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), rigidFitVersion );
    // Reading goes into locals, so a read that throws midway leaves both flags as they were.
    bool srcL = limitSrcToXYE;
    bool dstL = limitDstToXYE;
    if( !inA.ascii() )
    {
        inA.read( srcL );
        inA.read( dstL );
    }
    else
    {
        // Either line may be missing, and they may come in either order.
        for( int32 passL = 0; passL < 2; ++passL )
        {
            // If the destination line comes first, pass 0 misses the source label and takes the
            // destination, and pass 1 takes the source. With neither line there, both passes
            // change nothing.
            if( inA.accept( "limit src to xy =" ) )
                inA.read( srcL );
            else if( inA.accept( "limit dst to xy =" ) )
                inA.read( dstL );
        }
    }
    limitSrcToXYE = srcL;
    limitDstToXYE = dstL;
    return inA;
}

ets_Float3DAlt egp_StdRigidFit::alt( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA ) const
{
    // The fit function refuses this combination too; testing it here makes the message name this
    // object's flags.
    if( limitSrcToXYE && !limitDstToXYE )
        throw ert_Error( "%s:\nlimitSrcToXYE && !limitDstToXYE is not implemented",
                         "ets_Float3DAlt egp_StdRigidFit::alt( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA ) "
                         "const" );
    return egp_commonNodeRigidFit( srcA, dstA, limitSrcToXYE, limitDstToXYE );
}
