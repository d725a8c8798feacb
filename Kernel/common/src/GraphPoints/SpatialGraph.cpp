/*
 * Gives a raw graph its geometry: copying, comparing, indexed access and group-wise motion of
 * nodes that carry a 3D position. The base class keeps nodes and edges, while this layer adds
 * positions, a tag and the principal matrix, and casts the base's nodes to the spatial type.
 * Assignment from another spatial graph ends in copySpatial. Motions with a source graph run
 * through moveFrom, whose result decides whether the principal matrix follows. Two graphs are
 * paired by node index, so structure or node count has to be settled before such a loop starts.
 */
#include "GraphPoints/SpatialGraph.h"

namespace
{

// The range is half open: with a count of 3 the indices 0 to 2 pass, and with a count of 0 every
// index throws. The signature puts the public caller's name in the message.
void checkIndex( int32 indexA, int32 countA, const char* signatureA )
{
    if( indexA < 0 || indexA >= countA )
        throw ert_RangeError( "%s:\nnode index %i is out of range [0, %i)", signatureA, indexA, countA );
}

} // namespace

// ================================================================ lifetime and assignment

egp_SpatialGraph::egp_SpatialGraph()
{
    principalMatE.setIdentity();
}

// The bases are default constructed instead of copied, so the content of graphA arrives through
// the assignment alone.
egp_SpatialGraph::egp_SpatialGraph( const egp_SpatialGraph& graphA ) : ert_RefCounter(), ebs_Class()
{
    principalMatE.setIdentity();
    operator=( graphA );
}

egp_SpatialGraph& egp_SpatialGraph::operator=( const egp_SpatialGraph& graphA )
{
    // The cast selects the ebs_Object overload. Without it the call would resolve to this same
    // operator and recurse without end.
    operator=( static_cast< const ebs_Object& >( graphA ) );
    return *this;
}

ebs_Object& egp_SpatialGraph::operator=( const ebs_Object& objectA )
{
    if( const egp_SpatialGraph* graphL = ebs_cast< egp_SpatialGraph >( &objectA ) )
    {
        copySpatial( *graphL );
        return *this;
    }
    return egp_RawGraph::operator=( objectA );
}

bool egp_SpatialGraph::operator==( const ebs_Object& objectA ) const
{
    const egp_SpatialGraph* graphL = ebs_cast< egp_SpatialGraph >( &objectA );
    if( graphL == nullptr ) return egp_RawGraph::operator==( objectA );
    // The structure test has to come first: the loop below walks both node arrays with this
    // graph's count and relies on their equal length.
    if( !equalStructure( *this, *graphL ) || spatialTagE != graphL->spatialTagE ||
        !principalMatE.sameElements( graphL->principalMatE ) )
        return false;
    const egp_NodePtrArr& nodesL = nodeArr();
    const egp_NodePtrArr& otherL = graphL->nodeArr();
    for( int32 iL = 0; iL < nodesL.size(); ++iL )
        if( !( spatial( nodesL[ iL ] ).positionE == spatial( otherL[ iL ] ).positionE ) ) return false;
    return true;
}

void egp_SpatialGraph::free()
{
    egp_RawGraph::free();
    spatialTagE.clear();
}

// The static casts to egp_SpatialNode in this class are unchecked and rest on the nodes being of
// this class.
const ebs_ClassId& egp_SpatialGraph::nodeClassId() const
{
    return ebs_classRow( egp_ID_SPATIAL_NODE );
}

egp_SpatialNode& egp_SpatialGraph::insertNode( int32 indexA )
{
    return static_cast< egp_SpatialNode& >( egp_RawGraph::insertNode( indexA ) );
}

egp_SpatialNode& egp_SpatialGraph::newNode()
{
    return static_cast< egp_SpatialNode& >( egp_RawGraph::newNode() );
}

// ================================================================ access

egp_SpatialNode& egp_SpatialGraph::node( int32 indexA )
{
    return static_cast< egp_SpatialNode& >( egp_RawGraph::node( indexA ) );
}

const egp_SpatialNode& egp_SpatialGraph::node( int32 indexA ) const
{
    return static_cast< const egp_SpatialNode& >( egp_RawGraph::node( indexA ) );
}

// The reference points into the node itself, so writing through it moves the node. The principal
// matrix does not follow such a write.
ets_Float3DVec& egp_SpatialGraph::position( int32 indexA )
{
    return node( indexA ).positionE;
}

const ets_Float3DVec& egp_SpatialGraph::position( int32 indexA ) const
{
    return node( indexA ).positionE;
}

void egp_SpatialGraph::cluster2D( const ert_TmplArr< int32 >& indicesA, ege_Cluster2D& clusterA ) const
{
    const char* const signatureL =
        "void egp_SpatialGraph::cluster2D( const ert_TmplArr< int32 >& indicesA, ege_Cluster2D& clusterA ) const";
    const egp_NodePtrArr& nodesL = nodeArr();
    // Every index is checked before clusterA is resized, so a bad index throws with the caller's
    // cluster unchanged. Repeated indices are allowed: 2, 0, 2 gives three points, the first and
    // last equal.
    for( int32 indexL : indicesA ) checkIndex( indexL, nodesL.size(), signatureL );
    clusterA.size( indicesA.size() );
    for( int32 iL = 0; iL < indicesA.size(); ++iL )
    {
        const ets_Float3DVec& pL = spatial( nodesL[ indicesA[ iL ] ] ).positionE;
        clusterA[ iL ] = ets_Float2DVec( pL.xE, pL.yE );
    }
}

void egp_SpatialGraph::cluster3D( const ert_TmplArr< int32 >& indicesA, ege_Cluster3D& clusterA ) const
{
    const char* const signatureL =
        "void egp_SpatialGraph::cluster3D( const ert_TmplArr< int32 >& indicesA, ege_Cluster3D& clusterA ) const";
    const egp_NodePtrArr& nodesL = nodeArr();
    for( int32 indexL : indicesA ) checkIndex( indexL, nodesL.size(), signatureL );
    clusterA.size( indicesA.size() );
    for( int32 iL = 0; iL < indicesA.size(); ++iL ) clusterA[ iL ] = spatial( nodesL[ indicesA[ iL ] ] ).positionE;
}

ege_Cluster2D egp_SpatialGraph::cluster2D( const ert_TmplArr< int32 >& indicesA ) const
{
    ege_Cluster2D clusterL;
    cluster2D( indicesA, clusterL );
    return clusterL;
}

ege_Cluster3D egp_SpatialGraph::cluster3D( const ert_TmplArr< int32 >& indicesA ) const
{
    ege_Cluster3D clusterL;
    cluster3D( indicesA, clusterL );
    return clusterL;
}

// ================================================================ copies

void egp_SpatialGraph::copySpatial( const egp_SpatialGraph& graphA )
{
    // A self copy ends here, before copyFrom would be given the graph as its own source.
    if( &graphA == this ) return;
    // Has to precede the position loop, which pairs nodes by index and needs the node count of
    // graphA. The node array is fetched afterwards for the same reason.
    copyFrom( graphA );
    if( spatialTagE != graphA.spatialTagE ) spatialTagE = graphA.spatialTagE;
    principalMatE = graphA.principalMatE;
    const egp_NodePtrArr& nodesL = nodeArr();
    const egp_NodePtrArr& sourceL = graphA.nodeArr();
    for( int32 iL = 0; iL < nodesL.size(); ++iL ) spatial( nodesL[ iL ] ).positionE = spatial( sourceL[ iL ] ).positionE;
}

// ================================================================ group operations

template< class Move >
bool egp_SpatialGraph::moveFrom( const egp_SpatialGraph& srcA, ebs_BitField groupBFA, Move moveA )
{
    // No length check happens here: callers first ensure that the source has at least as many
    // nodes, through checkSource or equalStructure.
    const egp_NodePtrArr& nodesL = nodeArr();
    const egp_NodePtrArr& sourceL = srcA.nodeArr();
    int32 selectedL = 0;
    for( int32 iL = 0; iL < nodesL.size(); ++iL )
    {
        // A copy: the source may be the graph itself.
        const ets_Float3DVec pL = spatial( sourceL[ iL ] ).positionE;
        ets_Float3DVec& targetL = spatial( nodesL[ iL ] ).positionE;
        if( nodesL[ iL ]->selected( groupBFA ) )
        {
            moveA( pL, targetL );
            ++selectedL;
        }
        else
        {
            targetL = pL;
        }
    }
    // With 5 nodes of which 4 are selected this is false and the caller leaves the principal
    // matrix alone. An empty graph compares 0 with 0 and counts as wholly selected.
    return selectedL == nodesL.size();
}

void egp_SpatialGraph::checkSource( const egp_SpatialGraph& srcA, const char* signatureA ) const
{
    // A larger source passes and its surplus nodes are ignored: 5 nodes can feed a graph of 3, but
    // 2 cannot. Callers check before the first position is written.
    if( srcA.nodeCount() < nodeCount() )
        throw ert_RangeError( "%s:\nthe source has %i nodes, fewer than the %i of the graph", signatureA, srcA.nodeCount(),
                              nodeCount() );
}

ets_Float3DVec egp_SpatialGraph::center( ebs_BitField groupBFA ) const
{
    ets_Float3DVec sumL;
    int32 countL = 0;
    for( const egp_NodePtr& nodeL : nodeArr() )
    {
        if( !nodeL->selected( groupBFA ) ) continue;
        sumL += spatial( nodeL ).positionE;
        ++countL;
    }
    // The guard avoids dividing by zero and leaves the initial sum as the result when nothing is
    // selected. For 4 nodes with x adding up to 10, the factor 0.25 gives 2.5.
    if( countL > 0 ) sumL *= float( 1.0 / countL );
    return sumL;
}

void egp_SpatialGraph::translate( const ets_Float3DVec& vecA, ebs_BitField groupBFA )
{
    for( const egp_NodePtr& nodeL : nodeArr() )
        if( nodeL->selected( groupBFA ) ) spatial( nodeL ).positionE += vecA;
}

void egp_SpatialGraph::transform( const ets_Float3DAlt& altA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA )
{
    // A differing structure is replaced here instead of refused, tag and principal matrix
    // included. When the structures already agree, the tag keeps its old value, and so does the
    // matrix unless every node is selected.
    if( !equalStructure( *this, srcA ) ) copySpatial( srcA );
    const bool allL =
        moveFrom( srcA, groupBFA, [ & ]( const ets_Float3DVec& pA, ets_Float3DVec& outA ) { altA.map( pA, outA ); } );
    if( allL ) principalMatE = altA.matE * srcA.principalMatE;
}

void egp_SpatialGraph::transformAround( const ets_Float3DMat& matA, const ets_Float3DVec& centerA,
                                        const egp_SpatialGraph& srcA, ebs_BitField groupBFA )
{
    checkSource( srcA, "void egp_SpatialGraph::transformAround( const ets_Float3DMat& matA, const ets_Float3DVec& centerA, "
                       "const egp_SpatialGraph& srcA, ebs_BitField groupBFA )" );
    const bool allL = moveFrom( srcA, groupBFA, [ & ]( const ets_Float3DVec& pA, ets_Float3DVec& outA ) {
        // With a matrix that doubles, center x = 1 and source x = 3, the difference 2 becomes 4,
        // and adding the center back gives 5.
        matA.map( pA - centerA, outA );
        outA += centerA;
    } );
    // Multiplying from the left applies the new motion after those already in the source's matrix.
    // The center only shifts positions and does not enter.
    if( allL ) principalMatE = matA * srcA.principalMatE;
}

void egp_SpatialGraph::map( const ets_VectorMap3D& mapA, ebs_BitField groupBFA )
{
    int32 selectedL = 0;
    for( const egp_NodePtr& nodeL : nodeArr() )
    {
        if( !nodeL->selected( groupBFA ) ) continue;
        // A copy: a map need not take its output as its input.
        ets_Float3DVec& pL = spatial( nodeL ).positionE;
        const ets_Float3DVec inL = pL;
        mapA.map( inL, pL );
        ++selectedL;
    }
    // A partial selection leaves the matrix as it is. An empty graph passes this test, so its
    // matrix is still mapped.
    if( selectedL < nodeCount() ) return;
    ets_Float3DMat& mL = principalMatE;
    // Each row of this table holds pointers to one matrix column from top to bottom, so the loop
    // can read and write columns in place.
    float* const columnsL[ 3 ][ 3 ] = { { &mL.xxE, &mL.yxE, &mL.zxE },
                                       { &mL.xyE, &mL.yyE, &mL.zyE },
                                       { &mL.xzE, &mL.yzE, &mL.zzE } };
    for( float* const* columnL : columnsL )
    {
        const ets_Float3DVec inL( *columnL[ 0 ], *columnL[ 1 ], *columnL[ 2 ] );
        ets_Float3DVec cL;
        // The column is mapped as a point, not as a direction, so an offset in the map enters the
        // matrix too: a map adding (1, 0, 0) turns the column (0, 1, 0) into (1, 1, 0).
        mapA.map( inL, cL );
        *columnL[ 0 ] = cL.xE;
        *columnL[ 1 ] = cL.yE;
        *columnL[ 2 ] = cL.zE;
    }
}

void egp_SpatialGraph::scaleAround( float scaleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                                    ebs_BitField groupBFA )
{
    checkSource( srcA, "void egp_SpatialGraph::scaleAround( float scaleA, const ets_Float3DVec& centerA, const "
                       "egp_SpatialGraph& srcA, ebs_BitField groupBFA )" );
    const bool allL = moveFrom( srcA, groupBFA, [ & ]( const ets_Float3DVec& pA, ets_Float3DVec& outA ) {
        // outA serves as workspace, which works because pA is moveFrom's own copy, even when
        // source and target are one graph. With scale 0.5, center x = 2 and source x = 6, the
        // steps give 4, 2 and 4.
        outA = pA - centerA;
        outA *= scaleA;
        outA += centerA;
    } );
    if( allL ) principalMatE = srcA.principalMatE * scaleA;
}

ets_FloatRect egp_SpatialGraph::boundingBoxXY( ebs_BitField groupBFA ) const
{
    ets_FloatRect boxL;
    bool firstL = true;
    for( const egp_NodePtr& nodeL : nodeArr() )
    {
        if( !nodeL->selected( groupBFA ) ) continue;
        const ets_Float3DVec& pL = spatial( nodeL ).positionE;
        // The first selected node seeds both corners. Starting from zero instead would pull the
        // origin into the box: (3, 5) and (1, 7) must give (1, 5) to (3, 7).
        if( firstL )
        {
            boxL.vecMinE = boxL.vecMaxE = ets_Float2DVec( pL.xE, pL.yE );
            firstL = false;
            continue;
        }
        // Comparisons with NaN are false, so a NaN coordinate in a later node leaves the box
        // unchanged.
        if( pL.xE < boxL.vecMinE.xE ) boxL.vecMinE.xE = pL.xE;
        if( pL.yE < boxL.vecMinE.yE ) boxL.vecMinE.yE = pL.yE;
        if( pL.xE > boxL.vecMaxE.xE ) boxL.vecMaxE.xE = pL.xE;
        if( pL.yE > boxL.vecMaxE.yE ) boxL.vecMaxE.yE = pL.yE;
    }
    return boxL;
}
