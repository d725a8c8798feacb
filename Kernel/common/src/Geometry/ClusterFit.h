#ifndef EGE_CLUSTER_FIT_H
#define EGE_CLUSTER_FIT_H

#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "Tensor/Alt.h"

// The fits between clusters whose points correspond by index. The affine
// fits of each kind are the clusters' alt members (declared with the
// clusters, defined beside this function); this one carries 3D model
// points onto 2D image points.

// A scaled rotation whose first two output rows map the source's points
// onto the target's least squares (then made orthogonal, of equal length
// sigma); the third row is their cross product, the vector carries the
// centres ((c2.x, c2.y, 0) - M c3). A model whose z spread is below 1e-8 of
// its x and y spread counts as planar. Collinear or coincident model points
// give the zero matrix (only the translation is left). Different sizes
// raise ert_Error "...:\ncluster-sizes differ".
ets_Float3DAlt ege_rigidAlt( const ege_Cluster3D& srcA, const ege_Cluster2D& dstA );

#endif
