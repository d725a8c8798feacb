#ifndef VTR_PLAIN_SIM_H
#define VTR_PLAIN_SIM_H

#include "GraphPoints/SpatialGraph.h"

// The similarity of two landmark graphs of the same size by list position
// (not by node id), x and y only, in [0, 1]: with n nodes, r1 and r2 the
// root-mean-square xy distances of each graph's nodes from its own centre
// (all nodes), rd that of the paired nodes from each other, and m the
// smaller of r1 and r2, it is m / (m + rd) (float sums and roots). 1 for
// identical graphs whose nodes are not all at one point; 0 for n = 0, for
// coincident nodes (m + rd = 0) and for positions that give no finite
// value. Graphs of different sizes raise ert_Error "...:\ngraphs differ in
// size". The multi-face tracker finds duplicate tracks with it.
float vtr_plainSim( const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A );

#endif
