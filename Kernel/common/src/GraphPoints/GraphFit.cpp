/*
 * Pairs the nodes of two graphs by id and computes maps or a similarity from the paired positions.
 * The helper pairs fills two parallel index arrays, the graphs turn them into point clusters in
 * the same order, and the cluster code solves the fit. Apart from the warp, whose clusters live in
 * the caller's map, the work happens in one scratch object per thread, which the next call on that
 * thread overwrites.
 */
#include "GraphPoints/GraphFit.h"

#include <cmath>

#include "Geometry/ClusterFit.h"

namespace
{

// The calling thread's scratch: the sorted id tables, the pairs and the
// clusters of the last call, kept for the next.
struct Scratch
{
    egp_IdIndexArr sorted1E;
    egp_IdIndexArr sorted2E;
    ert_TmplArr< int32 > indices1E;
    ert_TmplArr< int32 > indices2E;
    ege_Cluster2D flat1E;
    ege_Cluster2D flat2E;
    ege_Cluster3D solid1E;
    ege_Cluster3D solid2E;
};

Scratch& scratch()
{
    // One object per thread keeps concurrent calls apart without a lock; within a thread each
    // caller gets this same object.
    thread_local Scratch scratchS;
    return scratchS;
}

// The common nodes of the two graphs into the scratch's index arrays.
Scratch& pairs( const egp_RawGraph& graph1A, const egp_RawGraph& graph2A )
{
    Scratch& sL = scratch();
    egp_commonNodeIndices( graph1A, graph2A, sL.indices1E, sL.indices2E );
    return sL;
}

} // namespace

void egp_commonNodeIndices( const egp_RawGraph& graph1A, const egp_RawGraph& graph2A, ert_TmplArr< int32 >& indices1A,
                            ert_TmplArr< int32 >& indices2A )
{
    // The output arrays may be the scratch's own indices1E and indices2E, as in pairs: the lookups
    // read only the sorted tables, so writing the results does not disturb them.
    Scratch& sL = scratch();
    egp_sortedIdIndices( graph1A, sL.sorted1E, true );
    egp_sortedIdIndices( graph2A, sL.sorted2E, true );
    const egp_NodePtrArr& nodesL = graph1A.nodeArr();
    // Graph 1's table has to have an entry for each node that can pair, as its size is the room
    // the loop writes into; the arrays are cut to countL afterwards.
    indices1A.size( sL.sorted1E.size() );
    indices2A.size( sL.sorted1E.size() );
    int32 countL = 0;
    for( const egp_NodePtr& nodeL : nodesL )
    {
        if( nodeL->groupBFE.word() == 0 || nodeL->idE < 0 ) continue;
        const int32 index2L = egp_firstIndexOf( sL.sorted2E, nodeL->idE );
        if( index2L < 0 ) continue;
        // With ids 5, -1, 7, 5 in graph 1 and 7, 5, 5 in graph 2, all in some group, the pairs are
        // (0, 1), (2, 0) and again (0, 1).
        indices1A[ countL ] = egp_firstIndexOf( sL.sorted1E, nodeL->idE );
        indices2A[ countL ] = index2L;
        ++countL;
    }
    indices1A.size( countL );
    indices2A.size( countL );
}

ets_Float2DAlt egp_commonNodeFit( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, ets_AltType typeA )
{
    Scratch& sL = pairs( srcA, dstA );
    srcA.cluster2D( sL.indices1E, sL.flat1E );
    dstA.cluster2D( sL.indices2E, sL.flat2E );
    return sL.flat1E.alt( sL.flat2E, typeA );
}

ets_Float3DAlt egp_commonNodeFit3D( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, ets_AltType typeA )
{
    Scratch& sL = pairs( srcA, dstA );
    srcA.cluster3D( sL.indices1E, sL.solid1E );
    dstA.cluster3D( sL.indices2E, sL.solid2E );
    return sL.solid1E.alt( sL.solid2E, typeA );
}

void egp_commonNodeRBFMap( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, ege_RBFMap3D& mapA,
                           ets_AltType altTypeA, ege_RBFType rbfTypeA )
{
    Scratch& sL = pairs( srcA, dstA );
    mapA.typeE = rbfTypeA;
    mapA.altTypeE = altTypeA;
    // The clusters go straight into the map. init has to come last, as it fits from the clusters
    // and kinds set here.
    srcA.cluster3D( sL.indices1E, mapA.srcClusterE );
    dstA.cluster3D( sL.indices2E, mapA.dstClusterE );
    mapA.init();
}

ets_Float3DAlt egp_commonNodeRigidFit( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, bool limitSrcToXYA,
                                       bool limitDstToXYA )
{
    if( limitSrcToXYA && !limitDstToXYA )
        throw ert_Error( "%s:\na source limited to xy onto a destination in 3D is not implemented",
                         "ets_Float3DAlt egp_commonNodeRigidFit( const egp_SpatialGraph& srcA, const egp_SpatialGraph& "
                         "dstA, bool limitSrcToXYA, bool limitDstToXYA )" );
    Scratch& sL = pairs( srcA, dstA );
    if( !limitDstToXYA )
    {
        srcA.cluster3D( sL.indices1E, sL.solid1E );
        dstA.cluster3D( sL.indices2E, sL.solid2E );
        return sL.solid1E.alt( sL.solid2E, ets_RIGID );
    }
    dstA.cluster2D( sL.indices2E, sL.flat2E );
    ets_Float3DAlt altL;
    if( limitSrcToXYA )
    {
        srcA.cluster2D( sL.indices1E, sL.flat1E );
        altL.set( sL.flat1E.alt( sL.flat2E, ets_RIGID ) );
        // For a scale of 2 the embedded map has determinant 4, z still being 1, and z becomes 2.
        // Anything not above 0, NaN included, counts as 0, so the root is never taken of a
        // negative number.
        const float detL = altL.matE.det();
        altL.matE.zzE = float( std::sqrt( double( detL > 0 ? detL : 0.0f ) ) );
        return altL;
    }
    srcA.cluster3D( sL.indices1E, sL.solid1E );
    if( sL.solid1E.size() >= 2 ) return ege_rigidAlt( sL.solid1E, sL.flat2E );
    // Too few pairs for a pose.
    altL.setIdentity();
    // A source at (1, 2, 9) and a destination at (4, 6) give the translation (3, 4, 0); z stays 9.
    if( sL.solid1E.size() == 1 )
        altL.vecE = ets_Float3DVec( sL.flat2E[ 0 ].xE - sL.solid1E[ 0 ].xE, sL.flat2E[ 0 ].yE - sL.solid1E[ 0 ].yE, 0 );
    return altL;
}

float egp_graphSim( const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A )
{
    Scratch& sL = pairs( graph1A, graph2A );
    const int32 nL = sL.indices1E.size();
    if( nL < 2 ) return 0;
    graph1A.cluster2D( sL.indices1E, sL.flat1E );
    graph2A.cluster2D( sL.indices2E, sL.flat2E );
    const float radius1L = sL.flat1E.rmsRadius();
    const float radius2L = sL.flat2E.rmsRadius();
    // Measuring the distances against the smaller radius makes the result independent of a common
    // scale: doubling both graphs doubles the radius and the distances alike.
    const float mL = radius1L < radius2L ? radius1L : radius2L;
    // NaN fails every test below as well.
    if( !( mL >= 1e-10 ) || !std::isfinite( radius1L ) || !std::isfinite( radius2L ) ) return 0;
    float dL = 0;
    for( int32 kL = 0; kL < nL; ++kL )
    {
        const ets_Float2DVec differenceL = sL.flat1E[ kL ] - sL.flat2E[ kL ];
        dL += differenceL.dot( differenceL );
    }
    // The points (-1, 0), (1, 0) against (-2, 0), (2, 0) have radii 1 and 2, so m = 1, d = 2 and n
    // = 2, which gives 1 / (1 + 1) = 0.5. No fit is made first, so a shifted copy scores below 1.
    const float simL = mL / ( std::sqrt( dL / float( nL ) ) + mL );
    return std::isfinite( simL ) && simL >= 0 && simL <= 1 ? simL : 0;
}
