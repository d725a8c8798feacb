#ifndef TESTS_GRAPH_POINTS_GRAPH_TEST_H
#define TESTS_GRAPH_POINTS_GRAPH_TEST_H

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "GraphPoints/ClassRegistry.h"
#include "GraphPoints/RawGraph.h"
#include "GraphPoints/SpatialGraph.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

// Shared pieces of the face-graph library's tests.

// Every test starts with the library registered: graphs make their nodes
// by class id.
class GraphTest : public ::testing::Test
{
protected:
    void SetUp() override { egp_init(); }
};

// A node as the tests spell it: id, position, group bit field.
struct NodeSpec
{
    int32 id;
    float x, y, z;
    uint32 groups = egp_DEFAULT_GROUP;
};

typedef std::vector< std::pair< int32, int32 > > EdgeList;

// A spatial graph with the nodes in order and the edges added in order.
inline egp_SpatialGraph spatialGraph( std::initializer_list< NodeSpec > nodesA, const EdgeList& edgesA = {} )
{
    egp_SpatialGraph graphL;
    for( const NodeSpec& specL : nodesA )
    {
        egp_SpatialNode& nodeL = graphL.newNode();
        nodeL.idE = specL.id;
        nodeL.positionE = ets_Float3DVec( specL.x, specL.y, specL.z );
        nodeL.groupBFE = ebs_BitField( specL.groups );
    }
    for( const auto& [ iL, jL ] : edgesA ) graphL.addEdge( iL, jL );
    return graphL;
}

// A raw graph with the ids in order and the edges added in order.
inline egp_RawGraph rawGraph( std::initializer_list< int32 > idsA, const EdgeList& edgesA = {} )
{
    egp_RawGraph graphL;
    for( int32 idL : idsA ) graphL.newNode().idE = idL;
    for( const auto& [ iL, jL ] : edgesA ) graphL.addEdge( iL, jL );
    return graphL;
}

// The edges of a graph as (i, j) pairs.
inline EdgeList edgesOf( const egp_RawGraph& graphA )
{
    EdgeList edgesL;
    for( int32 iL = 0; iL < graphA.edgeCount(); ++iL ) edgesL.emplace_back( graphA.edge( iL ).i(), graphA.edge( iL ).j() );
    return edgesL;
}

// The ids of a graph in index order.
inline std::vector< int32 > idsOf( const egp_RawGraph& graphA )
{
    std::vector< int32 > idsL;
    for( int32 iL = 0; iL < graphA.nodeCount(); ++iL ) idsL.push_back( graphA.node( iL ).idE );
    return idsL;
}

// The coordinates of a graph's positions in index order.
inline std::vector< float > positionsOf( const egp_SpatialGraph& graphA )
{
    std::vector< float > outL;
    for( int32 iL = 0; iL < graphA.nodeCount(); ++iL )
    {
        const ets_Float3DVec& pL = graphA.position( iL );
        outL.insert( outL.end(), { pL.xE, pL.yE, pL.zE } );
    }
    return outL;
}

// The nine elements of a matrix in row order.
inline std::vector< float > elementsOf( const ets_Float3DMat& matA )
{
    return { matA.xxE, matA.xyE, matA.xzE, matA.yxE, matA.yyE, matA.yzE, matA.zxE, matA.zyE, matA.zzE };
}

inline ets_Float3DMat mat3( std::initializer_list< float > elementsA )
{
    const float* eL = elementsA.begin();
    return ets_Float3DMat( eL[ 0 ], eL[ 1 ], eL[ 2 ], eL[ 3 ], eL[ 4 ], eL[ 5 ], eL[ 6 ], eL[ 7 ], eL[ 8 ] );
}

// An int32 array of the values.
inline ebs_IntArr intArr( std::initializer_list< int32 > valuesA )
{
    ebs_IntArr arrL;
    arrL.size( int32( valuesA.size() ) );
    int32 iL = 0;
    for( int32 vL : valuesA ) arrL[ iL++ ] = vL;
    return arrL;
}

// Comparison through the base on the left.
inline const ebs_Object& asObject( const ebs_Object& objectA )
{
    return objectA;
}

// Writes the graph in the mode and tells whether it was written; a refusal
// must leave the stream empty, not half a graph.
inline bool writtenWhole( const ebs_Object& graphA, esm_IOType modeA )
{
    esm_OutMemStream outL( modeA );
    const std::string errorL = errorText( [ & ] { graphA.write( outL ); } );
    if( errorL == "(no error)" ) return true;
    EXPECT_EQ( outL.size(), 0 ) << errorL;
    return false;
}

inline std::vector< int32 > valuesOf( const ert_TmplArr< int32 >& arrA )
{
    return std::vector< int32 >( arrA.begin(), arrA.end() );
}

#endif
