#ifndef EGP_SPATIAL_GRAPH_H
#define EGP_SPATIAL_GRAPH_H

#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "GraphPoints/RawGraph.h"
#include "Tensor/Alt.h"
#include "Tensor/Rect.h"
#include "Tensor/SmallMat.h"
#include "Tensor/VectorMap2D.h"

class eim_Image;

// The landmark record of the system: a raw graph whose nodes are spatial
// nodes (id, groups, 3D position), with a spatial tag and a principal matrix
// (identity by default) that follows the graph through its motions.
// Detections, tracks, landmarks, poses and the reference shapes of model
// files travel as spatial graphs.
//
// Group operations select the nodes whose group bit field shares a bit with
// the mask. Those that take a source graph select by the groups of the
// graph they change and read positions from the source by index; the source
// must have at least as many nodes (the graph itself, or one of the same
// structure). When every node is selected (also when there are none) they
// move the principal matrix as well. They allocate nothing.
//
// Threads: like every graph, one graph serves one thread at a time, also for
// reading (const operations rebuild the index arrays).
//
// Stored form (class header, then the version line 1.01):
// - text: "raw tag = " and the raw tag in double quotes, a blank, "spatial
//   tag = " and the spatial tag in double quotes, a line feed; "principal
//   mat = " and the matrix object, a line feed; when there are nodes, "nodes:
//   " and a line feed, per node "  id = %4i bf = <bits> pos = ( x, y, z )"
//   and a line feed, and "end_of_nodes" with a line feed; when there are
//   edges, "edges: " and a line feed, per edge two blanks, "connection i, j"
//   and a line feed, and "end_of_edges" with a line feed. Reading adds the
//   nodes with newNode and the edges with addEdge, so edges repeated in
//   either direction become one.
// - binary: both tags with a NUL after each, the matrix object, int32 n and
//   the nodes with their headers, int32 m and the edges.
// Reading also takes the older layout of version 1.00 (tags as lines,
// "principal matrix =", counted and indexed nodes and edges). A tag with a
// double quote (text) or a NUL is refused on writing.
//
// Painting draws the edges first, in (0, 64, 192), then each node's marker
// in the colour of its groups: bit 0x1 (255, 0, 0), else bit 0x2 (255, 255,
// 0), else bit 0x40000000 (255, 0, 255), else (0, 255, 0). It works on a
// clone of the target (which must be an egr_Graphics, else the pointer's
// conversion error): the colours are set on the clone and every line and
// marker is drawn through it, so a target is a handle whose clones draw on
// its surface, and the caller's target keeps its colour. Pixels are
// floor( v + 0.5 ) in double, converted with saturation (NaN gives 0); the
// offset is added with wrap-around.
class egp_SpatialGraph : public ebs_Class< egp_SpatialGraph, egp_ID_SPATIAL_GRAPH, egp_RawGraph >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egp_SpatialGraph::operator=( const ebs_Object& objectA ) :";

    egp_SpatialGraph();
    // Empty, then the assignment.
    egp_SpatialGraph( const egp_SpatialGraph& graphA );
    ~egp_SpatialGraph() override = default;
    // The assignment from any object, of the target's own class.
    egp_SpatialGraph& operator=( const egp_SpatialGraph& graphA );

    // A spatial graph: copySpatial. Another raw graph: its raw part
    // (copyFrom). Anything else raises the raw graph's "cannot convert".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // With a spatial graph: equalStructure, equal spatial tags, tolerantly
    // equal principal matrices and, node by node, tolerantly equal
    // positions. With another raw graph: equalStructure. Else false.
    EBS_DECLARE_EQUALITY( egp_SpatialGraph )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // The raw graph's free, and the spatial tag emptied; the principal
    // matrix stays.
    void free() override;

    // egp_SpatialNode.
    const ebs_ClassId& nodeClassId() const override;
    egp_SpatialNode& insertNode( int32 indexA ) override;
    egp_SpatialNode& newNode() override;

    // ---- painting and depth
    // At the graph's own xy shifted by (xA, yA). Markers have size 1 or 2:
    // 0.25 sqrt( area of the bounding box / node count ), truncated, at
    // least 1 and at most 2. A graph without nodes draws nothing (and needs
    // no clone).
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    // The same at offset (0, 0).
    virtual void paint( const egr_Graphics& graphicsA ) const;
    // Scaled into the box of corner (xA, yA) and size widthA x heightA: with
    // b the bounding box truncated to integers, w and h its size, a position
    // p goes to xA + round( (widthA - 1) / (w - 1) (p.x - b.min.x) ) (in
    // double) and likewise in y. Markers have size 1 for a box up to 64
    // pixels wide, else 2. When w or h is below 2 it warns "egp_SpatialGraph::
    // paint( const egr_Graphics&, int32, int32, int32, bool ): width (w) or
    // height (h) of bounding box illegal, unable to expand" and draws
    // nothing.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using egp_Graph::paint;
    // Sets every node's z from a byte or float image (a depth map): around
    // the pixel (x, y) truncated toward zero, square rings of radius 0, 1, 2
    // ... (row by row, each pixel once) add their non-zero pixels inside the
    // image, until minAveragePixelsA of them are found or a ring lies wholly
    // outside; z = the mean of those times factorA, 0 when none. A count
    // below 1 raises ert_RangeError, another image type ert_Error "unhandled
    // image type: <name>". Visits only pixels inside the image.
    virtual void import( const eim_Image& imageA, float factorA, int32 minAveragePixelsA );

    // ---- access; an index out of range raises ert_RangeError
    egp_SpatialNode& node( int32 indexA );
    const egp_SpatialNode& node( int32 indexA ) const;
    ets_Float3DVec& position( int32 indexA );
    const ets_Float3DVec& position( int32 indexA ) const;
    // The xy positions, or the positions, of the nodes at the indices, in
    // that order (clusterA keeps its block within its capacity).
    void cluster2D( const ert_TmplArr< int32 >& indicesA, ege_Cluster2D& clusterA ) const;
    void cluster3D( const ert_TmplArr< int32 >& indicesA, ege_Cluster3D& clusterA ) const;
    ege_Cluster2D cluster2D( const ert_TmplArr< int32 >& indicesA ) const;
    ege_Cluster3D cluster3D( const ert_TmplArr< int32 >& indicesA ) const;

    // ---- copies
    // The raw part (copyFrom), then the spatial tag, the principal matrix
    // and every position. A copy into a graph of the same structure changes
    // no structure and allocates nothing.
    void copySpatial( const egp_SpatialGraph& graphA );

    // ---- group operations
    // The mean of the selected positions (sums in float times the float of
    // 1 / count); (0, 0, 0) when none is selected.
    ets_Float3DVec center( ebs_BitField groupBFA = egp_ALL_GROUPS ) const;
    // Adds the vector to the selected positions; the principal matrix stays.
    void translate( const ets_Float3DVec& vecA, ebs_BitField groupBFA = egp_ALL_GROUPS );
    // Copies srcA first when the structures differ; then a selected node
    // gets altA of its source position, any other the source position. All
    // selected: principal = altA's matrix * the source's principal.
    void transform( const ets_Float3DAlt& altA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA = egp_ALL_GROUPS );
    // A selected node gets center + matA (source position - center), any
    // other the source position. All selected: principal = matA * the
    // source's principal.
    void transformAround( const ets_Float3DMat& matA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                          ebs_BitField groupBFA = egp_ALL_GROUPS );
    // Every selected position replaced by its image. All selected: each
    // column of the principal matrix, taken as a point, replaced by its
    // image.
    void map( const ets_VectorMap3D& mapA, ebs_BitField groupBFA = egp_ALL_GROUPS );
    // A selected node gets (source position - center) scale + center, any
    // other the source position. All selected: principal = scale * the
    // source's principal.
    void scaleAround( float scaleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                      ebs_BitField groupBFA = egp_ALL_GROUPS );
    // The smallest and largest x and y of the selected nodes (vecMax holds
    // the largest coordinates themselves); all zero when none is selected.
    ets_FloatRect boundingBoxXY( ebs_BitField groupBFA = egp_ALL_GROUPS ) const;

    ets_Float3DMat principalMatE;
    ebs_String spatialTagE;

private:
    // The spatial node at an index of the node array (every node of a
    // spatial graph is one: the graph creates them all).
    static egp_SpatialNode& spatial( const egp_NodePtr& nodeA ) { return static_cast< egp_SpatialNode& >( *nodeA ); }
    // Raises ert_RangeError naming signatureA when srcA has fewer nodes.
    void checkSource( const egp_SpatialGraph& srcA, const char* signatureA ) const;
    // Node by node: a selected node gets moveA of its source position, any
    // other the source position; true when every node was selected.
    template< class Move >
    bool moveFrom( const egp_SpatialGraph& srcA, ebs_BitField groupBFA, Move moveA );
    // The stored forms of each version.
    void writeText( esm_OutStream& outA ) const;
    void readCurrent( esm_InStream& inA );
    void readOlder( esm_InStream& inA );
    // The edges of the text form: collapsed as addEdge does, in O(m log m).
    void readTextEdges( esm_InStream& inA );
};

#endif
