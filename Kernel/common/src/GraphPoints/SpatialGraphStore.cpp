// The stored forms of the spatial graph.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "GraphPoints/SpatialGraph.h"

namespace
{

// Written into the header by write and compared in read: a stored version of 101 or more goes to
// readCurrent, a lower one to readOlder.
constexpr int32 spatialGraphVersion = 101;

// The fewest bytes a node or an edge takes in binary: a node without header
// (id, bits, three floats and the trailer byte), two int32.
constexpr int64 minBinaryNodeBytes = 21;
constexpr int64 minBinaryEdgeBytes = 8;

// The helpers below read pass this text along, so their errors name the public method the caller
// used.
const char* const readSignatureS = "esm_InStream& egp_SpatialGraph::read( esm_InStream& inA )";

// An edge as read, with its place in the text.
struct ReadEdge
{
    int32 iE;
    int32 jE;
    int32 orderE;
};

// A tag that its quoted form cannot carry (a NUL, and in text a double
// quote) is refused before anything is written, so no half graph is left.
void checkQuotedTag( const ebs_String& tagA, const char* nameA, const esm_OutStream& outA )
{
    // strlen stops at the first NUL, so a length mismatch reveals one inside the tag: 'a', NUL,
    // 'b' has length 3 but strlen gives 1.
    const bool nulL = int32( std::strlen( tagA.cStr() ) ) != tagA.length();
    // A double quote matters in text alone, where it would end the quoted tag early; a binary
    // stream accepts it.
    if( !nulL && !( outA.ascii() && std::strchr( tagA.cStr(), '"' ) != nullptr ) ) return;
    throw ert_Error( "%s:\n%s '%s' %s and cannot be written in quotes",
                     "esm_OutStream& egp_SpatialGraph::write( esm_OutStream& outA ) const", nameA, tagA.cStr(),
                     nulL ? "contains a NUL character" : "contains '\"'" );
}

} // namespace

// The binary order is tags, matrix, node count, nodes, edge count, edges. readCurrent depends on
// exactly this order, as binary fields carry no labels.
esm_OutStream& egp_SpatialGraph::write( esm_OutStream& outA ) const
{
    checkQuotedTag( rawTagE, "raw tag", outA );
    checkQuotedTag( spatialTagE, "spatial tag", outA );
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), spatialGraphVersion );
    if( outA.ascii() )
    {
        writeText( outA );
        return outA;
    }
    rawTagE.writeQuoted( outA );
    spatialTagE.writeQuoted( outA );
    principalMatE.write( outA );
    // Both counts are written even when zero, because the binary reader reads them
    // unconditionally.
    outA.write( nodeCount() );
    for( const egp_NodePtr& nodeL : nodeArr() ) nodeL->write( outA );
    outA.write( edgeCount() );
    for( const egp_EdgePtr& edgeL : edgeArr() ) edgeL->write( outA );
    return outA;
}

void egp_SpatialGraph::writeText( esm_OutStream& outA ) const
{
    outA.write( "raw tag = " );
    rawTagE.writeQuoted( outA );
    outA.write( " spatial tag = " );
    spatialTagE.writeQuoted( outA );
    outA.write( "\nprincipal mat = " );
    principalMatE.write( outA );
    outA.write( "\n" );
    // An empty list leaves out its heading and its end mark together; readCurrent tests for the
    // heading with accept and so copes with its absence.
    if( nodeCount() > 0 )
    {
        outA.write( "nodes: \n" );
        for( const egp_NodePtr& nodeL : nodeArr() )
        {
            char idL[ 32 ];
            // The width 4 is a minimum that lines up short ids. The longest int32 has 11
            // characters, so the text takes at most 20 bytes with its NUL and fits the buffer.
            std::snprintf( idL, sizeof( idL ), "  id = %4i ", nodeL->idE );
            outA.write( idL );
            outA.write( "bf = " );
            nodeL->groupBFE.write( outA );
            outA.write( " pos = " );
            outA << spatial( nodeL ).positionE;
            outA.write( "\n" );
        }
        outA.write( "end_of_nodes\n" );
    }
    if( edgeCount() > 0 )
    {
        outA.write( "edges: \n" );
        for( const egp_EdgePtr& edgeL : edgeArr() )
        {
            outA.write( "  " );
            edgeL->write( outA );
            outA.write( "\n" );
        }
        outA.write( "end_of_edges\n" );
    }
}

esm_InStream& egp_SpatialGraph::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    const int32 versionL = ebs_version( inA, classId(), spatialGraphVersion );
    if( versionL >= spatialGraphVersion )
        readCurrent( inA );
    else
        readOlder( inA );
    return inA;
}

void egp_SpatialGraph::readCurrent( esm_InStream& inA )
{
    // The graph is emptied before the first field is read, so a read that throws later does not
    // bring the old contents back.
    free();
    // Text and binary share the order of the fields; the labels stand in text only.
    if( inA.ascii() ) inA.expect( "raw tag =" );
    rawTagE.readQuoted( inA );
    if( inA.ascii() ) inA.expect( "spatial tag =" );
    spatialTagE.readQuoted( inA );
    if( inA.ascii() ) inA.expect( "principal mat =" );
    inA >> principalMatE;
    if( !inA.ascii() )
    {
        // The minimum size lets the count be weighed against the stream: at 21 bytes a node, 210
        // bytes hold no more than 10 nodes.
        const int32 nodesL = esm_readCount( inA, minBinaryNodeBytes, readSignatureS );
        // Made as they arrive: a count from a stream of unknown length
        // allocates no more than the stream holds.
        for( int32 iL = 0; iL < nodesL; ++iL ) appendNode().read( inA );
        const int32 edgesL = esm_readCount( inA, minBinaryEdgeBytes, readSignatureS );
        egp_Edge edgeL;
        for( int32 iL = 0; iL < edgesL; ++iL )
        {
            // The node count goes along with each edge, which is why the nodes have to come before
            // the edges.
            readCheckedEdge( inA, edgeL, nodesL, readSignatureS );
            // Edges are appended in stream order without the search for repeated pairs that
            // readTextEdges makes.
            appendEdge( edgeL.i(), edgeL.j() );
        }
        // Linking runs once, after the last edge is in, and the text path ends with the same call.
        linkEdges();
        return;
    }
    if( inA.accept( "nodes:" ) )
    {
        esm_readList( inA, "end_of_nodes", readSignatureS,
                      [ & ]
                      {
                          inA.expect( "id =" );
                          int32 idL = 0;
                          inA.read( idL );
                          inA.expect( "bf =" );
                          const ebs_BitField groupsL = egp_readGroups( inA );
                          inA.expect( "pos =" );
                          ets_Float3DVec positionL;
                          egp_readPosition( inA, positionL );
                          // The node is made after its whole line has been parsed, so a line that
                          // fails adds no half-filled node.
                          egp_SpatialNode& nodeL = newNode();
                          nodeL.idE = idL;
                          nodeL.groupBFE = groupsL;
                          nodeL.positionE = positionL;
                      } );
    }
    if( inA.accept( "edges:" ) ) readTextEdges( inA );
    linkEdges();
}

// Reads the edges into a plain array first and removes repeats by sorting a copy, which avoids
// comparing each new edge with all earlier ones.
void egp_SpatialGraph::readTextEdges( esm_InStream& inA )
{
    ert_TmplArr< ReadEdge > readL;
    int32 countL = 0;
    egp_Edge edgeL;
    esm_readList( inA, "end_of_edges", readSignatureS,
                  [ & ]
                  {
                      readCheckedEdge( inA, edgeL, nodeCount(), readSignatureS );
                      readL.reserveOneMore( readSignatureS );
                      // Only the new last slot is filled below, so the edges read earlier have to
                      // survive each change of size.
                      readL.size( countL + 1, true );
                      readL[ countL ] = ReadEdge{ edgeL.i(), edgeL.j(), countL };
                      ++countL;
                  } );
    // addEdge keeps the first edge between two nodes, in either direction:
    // sorted by the node pair, the first of each run is kept.
    ert_TmplArr< ReadEdge > sortedL( readL );
    // Puts the smaller index first, so 5-2 and 2-5 both give (2, 5) and count as the same pair.
    auto pairOf = []( const ReadEdge& edgeA ) {
        return std::pair< int32, int32 >( std::min( edgeA.iE, edgeA.jE ), std::max( edgeA.iE, edgeA.jE ) );
    };
    // std::sort does not keep equal elements in order, so the place in the text decides between
    // equal pairs. Without it, a later repeat could lead its run and be the one kept.
    std::sort( sortedL.begin(), sortedL.end(), [ & ]( const ReadEdge& aA, const ReadEdge& bA ) {
        return pairOf( aA ) != pairOf( bA ) ? pairOf( aA ) < pairOf( bA ) : aA.orderE < bA.orderE;
    } );
    // Indexed by place in the text, not by sorted place. Edges 3-1, 2-4, 1-3 sort to places 0, 2,
    // 1, and the flags become true, true, false.
    ert_TmplArr< bool > keptL;
    keptL.size( countL );
    for( int32 iL = 0; iL < countL; ++iL )
        keptL[ sortedL[ iL ].orderE ] = iL == 0 || pairOf( sortedL[ iL ] ) != pairOf( sortedL[ iL - 1 ] );
    // This pass follows the text again, so the kept edges retain their order and direction: 3-1 is
    // appended as 3-1, not as 1-3.
    for( int32 iL = 0; iL < countL; ++iL )
        if( keptL[ iL ] ) appendEdge( readL[ iL ].iE, readL[ iL ].jE );
}

void egp_SpatialGraph::readOlder( esm_InStream& inA )
{
    free();
    readLineTag( inA, "raw tag =", rawTagE );
    readLineTag( inA, "spatial tag =", spatialTagE );
    // The older text form spells this label differently from the current one, so the two readers
    // cannot share the step.
    if( inA.ascii() ) inA.expect( "principal matrix =" );
    inA >> principalMatE;
    readNodesAndEdges( inA, "egp_SpatialGraph::read( esm_InStream& inA )" );
}
