/*
 * Checks how a spatial graph is written to and read from streams, in text and in binary form. One
 * sample graph is paired with its expected text and its expected bytes, and the small builders
 * that make up those bytes also produce damaged or older input. Reading goes through a helper that
 * fills a fresh graph and lets errors pass to the caller. The tests cover exact output and round
 * trips, the freedom the text reader allows, the older layout 1.00, refused input, and tags that a
 * form cannot carry.
 */
#include "GraphPoints/SpatialGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using SpatialGraphStoreTest = GraphTest;

constexpr uint32 matrixIdS = 0x100D; // ets_Float3DMat

// Two nodes, one edge, both tags and a principal matrix of scale 2.
egp_SpatialGraph storedGraph()
{
    // The expected text and bytes below spell out this graph, so a change here must be made in
    // both. The first node has only the default group 0x80000000, the second one more bit, and the
    // coordinates are exact in binary, which keeps the output free of rounding.
    egp_SpatialGraph graphL = spatialGraph( { { 7, 1, 2, 3 }, { -2, 0.5f, -1, 0, 0x80000001u } }, { { 0, 1 } } );
    graphL.rawTagE = "raw";
    graphL.spatialTagE = "a b";
    graphL.principalMatE = mat3( { 2, 0, 0, 0, 2, 0, 0, 0, 2 } );
    return graphL;
}

// Ids are right-aligned in four columns after a blank, and "nodes: " and "edges: " end in a blank
// before the line break. Both details are part of the comparison.
const char* const storedTextS = "egp_SpatialGraph 1.01\n"
                                "raw tag = \"raw\" spatial tag = \"a b\"\n"
                                "principal mat = ets_Float3DMat ( ( 2, 0, 0 ), ( 0, 2, 0 ), ( 0, 0, 2 ) )\n"
                                "nodes: \n"
                                "  id =    7 bf = 0X80000000 pos = ( 1, 2, 3 )\n"
                                "  id =   -2 bf = 0X80000001 pos = ( 0.5, -1, 0 )\n"
                                "end_of_nodes\n"
                                "edges: \n"
                                "  connection 0, 1\n"
                                "end_of_edges\n";

std::string matrixBytes( float scaleA )
{
    // Only the diagonal is filled, so the bytes are the same whether the elements are taken by
    // rows or by columns.
    std::string outL = header( matrixIdS );
    for( float vL : { scaleA, 0.0f, 0.0f, 0.0f, scaleA, 0.0f, 0.0f, 0.0f, scaleA } ) outL += le( vL );
    return outL;
}

// The last byte closes the node record. The current form has 0 there; the refusal test passes 1 to
// get a record that the reader rejects as an old format.
std::string nodeBytes( int32 idA, uint32 groupsA, float xA, float yA, float zA, int trailerA = 0 )
{
    return header( 0x700F ) + le( idA ) + le( groupsA ) + le( xA ) + le( yA ) + le( zA ) + bytes( { trailerA } );
}

// The order is graph header, version 101 for the 1.01 of the text, two tags each ended by a zero
// byte, matrix, node count and nodes, edge count and one pair of node indices per edge. Unlike the
// text form, this one has no end markers, so the counts alone tell the reader where a block stops.
const std::string storedBinaryS = header( 0x700E ) + le( int32( 101 ) ) + "raw" + bytes( { 0 } ) + "a b" + bytes( { 0 } ) +
                                  matrixBytes( 2 ) + le( int32( 2 ) ) + nodeBytes( 7, 0x80000000u, 1, 2, 3 ) +
                                  nodeBytes( -2, 0x80000001u, 0.5f, -1, 0 ) + le( int32( 1 ) ) + le( int32( 0 ) ) +
                                  le( int32( 1 ) );

egp_SpatialGraph readGraph( const std::string& dataA, esm_IOType modeA )
{
    egp_SpatialGraph graphL;
    readInto( graphL, dataA, modeA );
    return graphL;
}

} // namespace

// Exact strings are compared first, so a change of format fails even if writer and reader were
// changed together and the round trip still worked.
TEST_F( SpatialGraphStoreTest, WritesTheCurrentFormsByteForByte )
{
    const egp_SpatialGraph graphL = storedGraph();
    EXPECT_EQ( writeToString( graphL, esm_IO_ASCII ), storedTextS );
    EXPECT_EQ( writeToString( graphL, esm_IO_BINARY ), storedBinaryS );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const egp_SpatialGraph backL = readGraph( writeToString( graphL, modeL ), modeL );
        EXPECT_TRUE( backL == graphL ) << modeL;
        // The edge must point at the node inside the graph that was read, so the address is
        // compared and not just the content.
        EXPECT_EQ( backL.edge( 0 ).node2().ptr(), &backL.node( 1 ) );
    }
    // Without nodes and edges neither block is written, and the text reads
    // back as an empty graph.
    egp_SpatialGraph emptyL;
    const std::string emptyTextL = "egp_SpatialGraph 1.01\n"
                                   "raw tag = \"\" spatial tag = \"\"\n"
                                   "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n";
    EXPECT_EQ( writeToString( emptyL, esm_IO_ASCII ), emptyTextL );
    // The target starts out filled, so reading the empty text has to remove the old nodes, edges
    // and tags and put the identity in place of the old matrix.
    egp_SpatialGraph backL = storedGraph();
    readInto( backL, emptyTextL, esm_IO_ASCII );
    EXPECT_EQ( backL.nodeCount(), 0 );
    EXPECT_TRUE( backL == emptyL );
    // Nodes without edges: only the nodes block.
    const egp_SpatialGraph loneL = spatialGraph( { { 12345, 0, 0, 0 } } );
    EXPECT_EQ( writeToString( loneL, esm_IO_ASCII ),
               "egp_SpatialGraph 1.01\nraw tag = \"\" spatial tag = \"\"\n"
               "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
               "nodes: \n  id = 12345 bf = 0X80000000 pos = ( 0, 0, 0 )\nend_of_nodes\n" );
}

TEST_F( SpatialGraphStoreTest, TextNodesAndEdgesAsTheReaderTakesThem )
{
    // "no groups" and bit fields without the default group, a position of
    // two coordinates, and edges repeated in both directions.
    const egp_SpatialGraph graphL = readGraph( "egp_SpatialGraph 1.01 raw tag = \"r\" spatial tag = \"\"\n"
                                               "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
                                               "nodes:\n"
                                               "  id = 3 bf = no groups pos = ( 1, 2 )\n"
                                               "  id = 4 bf = 0X0 pos = ( 4, 5, 6 )\n"
                                               "  id = 5 bf = 0X2 pos = ( 7, 8, 9 )\n"
                                               "end_of_nodes\n"
                                               "edges:\n"
                                               "  connection 1, 2\n  connection 2, 1\n  connection 0, 0\n"
                                               "  connection 2, 0\n  connection 1, 2\n  connection 0, 0\n"
                                               "end_of_edges\n",
                                               esm_IO_ASCII );
    EXPECT_EQ( idsOf( graphL ), ( std::vector< int32 >{ 3, 4, 5 } ) );
    // The default group 0x80000000 is added to whatever was read: "no groups" and 0X0 both give
    // 0x80000000, and 0X2 gives 0x80000002.
    EXPECT_EQ( graphL.node( 0 ).groupBFE.word(), 0x80000000u );
    EXPECT_EQ( graphL.node( 1 ).groupBFE.word(), 0x80000000u );
    EXPECT_EQ( graphL.node( 2 ).groupBFE.word(), 0x80000002u );
    // The first node names two coordinates only; its z is read as 0.
    EXPECT_EQ( positionsOf( graphL ), ( std::vector< float >{ 1, 2, 0, 4, 5, 6, 7, 8, 9 } ) );
    // Six connections shrink to three. The pair 2, 1 counts as a repeat of 1, 2, and the loop 0, 0
    // is kept once. The first mention decides both the place in the list and the direction.
    EXPECT_EQ( edgesOf( graphL ), ( EdgeList{ { 1, 2 }, { 0, 0 }, { 2, 0 } } ) );
    EXPECT_EQ( graphL.edge( 2 ).node1().ptr(), &graphL.node( 2 ) );
}

TEST_F( SpatialGraphStoreTest, ReadsTheOlderLayout )
{
    // Layout 1.00 has tags without quotes that run to the end of the line, counts in front of the
    // nodes and edges instead of end markers, and a running index on each entry. The class name
    // before a node's id may be there or not, as the two entries show.
    const std::string textL = "egp_SpatialGraph 1.00\n"
                              "raw tag = old tag\n"
                              "spatial tag = \"quoted\" \n"
                              "principal matrix = ets_Float3DMat ( ( 2, 0, 0 ), ( 0, 2, 0 ), ( 0, 0, 2 ) )\n"
                              "number of nodes = 2\n"
                              "node index 0: egp_SpatialNode id = 7\ngroup bit field = no groups\nposition ( 1, 2, 3 )\n"
                              "node index 1: id = -2 group bit field = 0X1 position ( 0.5, -1 )\n"
                              "number of edges = 2\n"
                              "edge index 0: connection 0, 1\n"
                              "edge index 1: connection 1, 0\n";
    const egp_SpatialGraph textGraphL = readGraph( textL, esm_IO_ASCII );
    EXPECT_EQ( textGraphL.rawTagE, "old tag" );
    EXPECT_EQ( textGraphL.spatialTagE, "\"quoted\" " ); // the rest of the line, as it is
    EXPECT_EQ( elementsOf( textGraphL.principalMatE ), elementsOf( mat3( { 2, 0, 0, 0, 2, 0, 0, 0, 2 } ) ) );
    EXPECT_EQ( idsOf( textGraphL ), ( std::vector< int32 >{ 7, -2 } ) );
    EXPECT_EQ( textGraphL.node( 1 ).groupBFE.word(), 0x80000001u );
    EXPECT_EQ( positionsOf( textGraphL ), ( std::vector< float >{ 1, 2, 3, 0.5f, -1, 0 } ) );
    // The older layout keeps its edges as stored, one per line.
    EXPECT_EQ( edgesOf( textGraphL ), ( EdgeList{ { 0, 1 }, { 1, 0 } } ) );

    // In the older binary layout the tags end with a line break instead of a zero byte, and the
    // version is 100. From the matrix on the bytes are those of the current form, so the result
    // must equal the same sample graph.
    const std::string binaryL = header( 0x700E ) + le( int32( 100 ) ) + "raw\n" + "a b\n" + matrixBytes( 2 ) +
                                le( int32( 2 ) ) + nodeBytes( 7, 0x80000000u, 1, 2, 3 ) +
                                nodeBytes( -2, 0x80000001u, 0.5f, -1, 0 ) + le( int32( 1 ) ) + le( int32( 0 ) ) +
                                le( int32( 1 ) );
    EXPECT_TRUE( readGraph( binaryL, esm_IO_BINARY ) == storedGraph() );

    // A running index that does not match names the spatial reader.
    const std::string startL = "egp_SpatialGraph 1.00\nraw tag = \nspatial tag = \n"
                               "principal matrix = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n";
    EXPECT_EQ( errorText( [ & ] { readGraph( startL + "number of nodes = 1\nnode index 1: id = 0 group bit field = 0 "
                                                      "position ( 0, 0 )\n",
                                             esm_IO_ASCII ); } ),
               "ert_Error egp_SpatialGraph::read( esm_InStream& inA ): wrong node index '1' read; '0' expected" );
    // The node entry is well formed, so reading gets as far as the edges. The index is counted
    // from 0 again there, and the 3 is refused.
    EXPECT_EQ( errorText( [ & ] { readGraph( startL + "number of nodes = 1\nnode index 0: id = 0 group bit field = 0 "
                                                      "position ( 0, 0 )\nnumber of edges = 1\nedge index 3: "
                                                      "connection 0, 0\n",
                                             esm_IO_ASCII ); } ),
               "ert_Error egp_SpatialGraph::read( esm_InStream& inA ): wrong edge index '3' read; '0' expected" );
}

TEST_F( SpatialGraphStoreTest, ReadingRefusesBadData )
{
    // Both starts are valid up to the point where the nodes follow, so each case adds only the
    // part that is to be refused.
    const std::string textStartL = "egp_SpatialGraph 1.01\nraw tag = \"\" spatial tag = \"\"\n"
                                   "principal mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n";
    const std::string binaryStartL =
        header( 0x700E ) + le( int32( 101 ) ) + bytes( { 0 } ) + bytes( { 0 } ) + matrixBytes( 1 );
    // The error is a fragment to be found in the message, not the whole text, so the call path
    // around it and the figures after it stay open.
    struct Case
    {
        const char* what;
        std::string data;
        esm_IOType mode;
        const char* error;
    };
    // The newer version is refused although nothing follows it, so the version is checked before
    // the tags are read. An edge is tested with its second index out of range in text and its
    // first in binary. The counts of 2147483647 and 1000 have no data behind them and must be
    // refused as counts, not by running into the end of the stream.
    const Case casesL[] = {
        { "newer version", "egp_SpatialGraph 1.02\n", esm_IO_ASCII,
          "version number '102' of stream data is newer than version number '101' of class" },
        { "text edge beyond the nodes",
          textStartL + "nodes:\n  id = 1 bf = 0X1 pos = ( 0, 0, 0 )\nend_of_nodes\nedges:\n  connection 0, 1\nend_of_edges\n",
          esm_IO_ASCII, "edge (0, 1) joins nodes outside the 1 nodes of the graph" },
        { "text edge without nodes", textStartL + "edges:\n  connection 0, 0\nend_of_edges\n", esm_IO_ASCII,
          "edge (0, 0) joins nodes outside the 0 nodes of the graph" },
        { "missing position", textStartL + "nodes:\n  id = 1 bf = 0X1\nend_of_nodes\n", esm_IO_ASCII,
          "expected 'pos ='" },
        { "unquoted tag", "egp_SpatialGraph 1.01\nraw tag = r spatial tag = \"\"\n", esm_IO_ASCII, "expected '\"'" },
        { "binary edge beyond the nodes",
          binaryStartL + le( int32( 1 ) ) + nodeBytes( 1, 1, 0, 0, 0 ) + le( int32( 1 ) ) + le( int32( 1 ) ) +
              le( int32( 0 ) ),
          esm_IO_BINARY, "edge (1, 0) joins nodes outside the 1 nodes of the graph" },
        { "binary negative node count", binaryStartL + le( int32( -1 ) ), esm_IO_BINARY, "negative count -1" },
        { "binary node count beyond the data", binaryStartL + le( int32( 0x7FFFFFFF ) ), esm_IO_BINARY,
          "count 2147483647 exceeds the" },
        { "binary edge count beyond the data", binaryStartL + le( int32( 0 ) ) + le( int32( 1000 ) ), esm_IO_BINARY,
          "count 1000 exceeds the" },
        { "old binary node trailer", binaryStartL + le( int32( 1 ) ) + nodeBytes( 1, 1, 0, 0, 0, 1 ) + le( int32( 0 ) ),
          esm_IO_BINARY, "egp_SpatialNode::read( esm_InStream&, esm_IOType ): old file format" },
    };
    for( const Case& cL : casesL )
    {
        const std::string errorL = errorText( [ & ] { readGraph( cL.data, cL.mode ); } );
        // The full message is printed on failure, because a mismatch usually means that another
        // error came first.
        EXPECT_NE( errorL.find( cL.error ), std::string::npos ) << cL.what << ": " << errorL;
    }
}

TEST_F( SpatialGraphStoreTest, TagsThatQuotesCannotCarryAreRefusedOnWriting )
{
    // The two flags tell whether the graph can be written in the text and in the binary form.
    struct Case
    {
        std::string raw;
        std::string spatial;
        bool text;
        bool binary;
    };
    // A double quote would end the tag early in text but is an ordinary character in binary, where
    // a zero byte ends the tag. The NUL fails in both forms. Its string is built with an explicit
    // length of 3, as the literal alone would stop after the "a".
    const Case casesL[] = {
        { "say \"hi\"", "", false, true },
        { "", "a\"", false, true },
        { std::string( "a\0b", 3 ), "", false, false },
        { "line\nbreak", "tab\there", true, true }, // quotes carry both
    };
    for( const Case& cL : casesL )
    {
        egp_SpatialGraph graphL = storedGraph();
        // The raw tag is built up character by character, since assigning a C string would end at
        // the NUL. The spatial tags in the table contain none, so c_str() is enough for them.
        graphL.rawTagE.clear();
        for( char cL2 : cL.raw ) graphL.rawTagE += cL2; // NULs included
        graphL.spatialTagE = cL.spatial.c_str();
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            const bool writtenL = modeL == esm_IO_ASCII ? cL.text : cL.binary;
            EXPECT_EQ( writtenWhole( graphL, modeL ), writtenL ) << cL.raw;
            // What is accepted must also read back equal, so a tag that is written but changed on
            // the way fails here.
            if( writtenL )
            {
                EXPECT_TRUE( readGraph( writeToString( graphL, modeL ), modeL ) == graphL ) << cL.raw;
            }
        }
    }
    egp_SpatialGraph graphL;
    graphL.spatialTagE = "\"";
    // The graph is otherwise empty, so the spatial tag alone causes the refusal, and the message
    // has to say which tag it was.
    EXPECT_EQ( errorText( [ & ] { writeToString( graphL, esm_IO_ASCII ); } ),
               "ert_Error esm_OutStream& egp_SpatialGraph::write( esm_OutStream& outA ) const:\nspatial tag '\"' "
               "contains '\"' and cannot be written in quotes" );
}
