#ifndef EGP_GRAPH_FIT_H
#define EGP_GRAPH_FIT_H

#include "Basic/TmplArr.h"
#include "Geometry/RBFMap.h"
#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Alt.h"

// Fits and similarity between two graphs over their common nodes.
//
// Common nodes: the nodes of graph 1 in index order that belong to some
// group (mask egp_ALL_GROUPS) and have an id of at least 0, each paired with
// the first node of graph 2 (in index order) that belongs to some group and
// has the same id; a graph-1 node is paired as the first graph-1 node of its
// id, so an id that graph 1 holds twice makes that pair twice. Nodes with a
// negative id or a group bit field of 0 never take part.
//
// Each function reads its graphs only, but a graph rebuilds its index
// arrays on demand: neither may be used on another thread meanwhile. The
// scratch memory of the pairing belongs to the calling thread and is kept,
// so repeated calls on graphs of a size seen before allocate nothing (the 3D
// rigid fit and the warp's fit excepted).

// The node indices of the common nodes, pair k being (indices1A[k],
// indices2A[k]). The arrays keep their blocks within their capacities.
void egp_commonNodeIndices( const egp_RawGraph& graph1A, const egp_RawGraph& graph2A, ert_TmplArr< int32 >& indices1A,
                            ert_TmplArr< int32 >& indices2A );

// The least-squares 2D map of the kind that carries the xy positions of
// srcA's common nodes onto dstA's (the 2D cluster fit: 0 pairs give the
// identity, 1 pair a translation).
ets_Float2DAlt egp_commonNodeFit( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, ets_AltType typeA );
// The same in 3D over the full positions (the 3D cluster fit).
ets_Float3DAlt egp_commonNodeFit3D( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, ets_AltType typeA );
// Sets mapA's kernel and fit kinds, its source and destination clusters to
// the 3D positions of srcA's and dstA's common nodes, and fits it (its
// errors unchanged).
void egp_commonNodeRBFMap( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, ege_RBFMap3D& mapA,
                           ets_AltType altTypeA, ege_RBFType rbfTypeA );
// The rigid map that carries srcA onto dstA over the common nodes:
// - both limits set: the 2D rigid fit (scaled rotation) of the xy
//   positions, embedded in 3D, z scaled by the same factor (the square root
//   of the determinant, 0 for a negative one);
// - only the destination limited to xy: the rigid map of the 3D source
//   positions onto the 2D destination positions (ege_rigidAlt, a pose); for
//   fewer than 2 pairs the reduced map of the fits instead: the identity, or
//   the translation of the one pair's x and y;
// - neither: the 3D rigid fit of the full positions;
// - only the source limited to xy: ert_Error (not implemented).
ets_Float3DAlt egp_commonNodeRigidFit( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA, bool limitSrcToXYA,
                                       bool limitDstToXYA );
// The similarity of the xy positions of the common nodes, in [0, 1]: with n
// pairs, m the smaller root-mean-square radius of the two point sets and d
// the sum of the squared distances between paired points, m / (sqrt( d / n )
// + m) in float; 0 for fewer than 2 pairs, for m below 1e-10 and for
// positions that are not finite.
float egp_graphSim( const egp_SpatialGraph& graph1A, const egp_SpatialGraph& graph2A );

#endif
