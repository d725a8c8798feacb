#ifndef TESTS_GRAPHS_H
#define TESTS_GRAPHS_H

#include <initializer_list>

#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Points.h"

// Spatial graphs spelled out node by node for the tests of the detection and
// tracking libraries.

struct NodeAt
{
    int32 id;
    float x, y, z;
};

// A spatial graph of the nodes in order.
inline egp_SpatialGraph graphOf( std::initializer_list< NodeAt > nodesA )
{
    egp_SpatialGraph graphL;
    for( const NodeAt& nodeL : nodesA )
    {
        egp_SpatialNode& newL = graphL.newNode();
        newL.idE = nodeL.id;
        newL.positionE = ets_Float3DVec( nodeL.x, nodeL.y, nodeL.z );
    }
    return graphL;
}

#endif
