#ifndef TESTS_V_DETECTOR_DETECTOR_TEST_H
#define TESTS_V_DETECTOR_DETECTOR_TEST_H

#include <gtest/gtest.h>

#include <initializer_list>

#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Points.h"
#include "v_Detector/ClassRegistry.h"

// Shared pieces of the detection library's tests.

// Every test starts with the library registered (graphs make their nodes by
// class id; records are created by id).
class DetectorTest : public ::testing::Test
{
protected:
    void SetUp() override { vde_init(); }
};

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
