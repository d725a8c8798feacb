/*
 * Checks how a graph whose nodes hold objects copies, assigns, compares, stores and embeds them.
 * The tests start from sourceGraph or storedGraph, change or copy the graph, and then look at it
 * through objectsOf for the contents and through pointersOf or node addresses for the identity of
 * the objects, because a clone and a shared object read the same as text. The stored forms are
 * spelled out by textForm and binaryForm, which have to describe exactly what storedGraph builds:
 * a change to one of the three needs the same change in the others.
 */
#include "GraphPoints/ObjGraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Basic/ObjectList.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "GraphTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/ScratchDir.h"

namespace
{

using ObjGraphTest = GraphTest;

ebs_FloatArr floatArr( std::initializer_list< float > valuesA )
{
    ebs_FloatArr arrL;
    for( float vL : valuesA ) arrL.append( vL );
    return arrL;
}

// What a node's object is, as text: "-", "int 7" or "floats 1.5 -2".
std::string describe( const ebs_Object* objectA )
{
    if( objectA == nullptr ) return "-";
    if( const ebs_IntObj* intL = ebs_cast< ebs_IntObj >( objectA ) ) return "int " + std::to_string( intL->value() );
    const ebs_FloatArr* arrL = ebs_cast< ebs_FloatArr >( objectA );
    // Any other class appears under its name, so a wrong object shows in the failure message
    // instead of passing as an array.
    if( arrL == nullptr ) return objectA->classId().name();
    std::string textL = "floats";
    // std::to_string writes six decimals, and the first four characters are kept: 1.5 gives
    // "1.50", -2 gives "-2.0" and 3 gives "3.00". Expected texts have to use these cut forms, and
    // values that differ only further right look the same.
    for( float vL : *arrL ) textL += " " + std::to_string( vL ).substr( 0, 4 );
    return textL;
}

std::vector< std::string > objectsOf( const egp_ObjGraph& graphA )
{
    std::vector< std::string > outL;
    for( int32 iL = 0; iL < graphA.nodeCount(); ++iL ) outL.push_back( describe( graphA.node( iL ).object() ) );
    return outL;
}

// Addresses to go with the texts of objectsOf: the same text at another address is a clone, the
// same address is the very same object. Null entries stand for nodes without an object.
std::vector< const ebs_Object* > pointersOf( const egp_ObjGraph& graphA )
{
    std::vector< const ebs_Object* > outL;
    for( int32 iL = 0; iL < graphA.nodeCount(); ++iL ) outL.push_back( graphA.node( iL ).object() );
    return outL;
}

// Three nodes on a path, holding an int, floats and nothing; both
// references and all three tags set.
egp_ObjGraph sourceGraph()
{
    egp_ObjGraph graphL;
    // A row is id, x, y, z and, if wanted, the group word; edges name nodes by index, not by id,
    // so { 0, 1 } joins ids 5 and 6. The source is a spatial graph, so the nodes arrive without
    // objects and these are set afterwards.
    graphL = spatialGraph( { { 5, 1, 2, 3 }, { 6, 4, 5, 6, 0x80000002u }, { 7, -1, 0, 1 } }, { { 0, 1 }, { 1, 2 } } );
    graphL.node( 0 ).objectRefE = ebs_IntObj( 7 );
    graphL.node( 1 ).objectRefE = floatArr( { 1.5f, -2 } );
    graphL.rawTagE = "raw";
    graphL.spatialTagE = "spatial";
    graphL.objTagE = "objects";
    // Twice the identity, because the identity is what a graph has when no matrix is set: a matrix
    // that was not replaced by an assignment can then be told from one that was.
    graphL.principalMatE = mat3( { 2, 0, 0, 0, 2, 0, 0, 0, 2 } );
    graphL.genericObjectRefE = ebs_IntObj( 42 );
    graphL.globalObjectRefE = floatArr( { 3 } );
    return graphL;
}

// The same path with other ids, positions and objects: the same topology.
egp_ObjGraph sameLayout()
{
    egp_ObjGraph graphL;
    graphL = spatialGraph( { { 1, 0, 0, 0 }, { 2, 0, 0, 0 }, { 3, 0, 0, 0 } }, { { 0, 1 }, { 1, 2 } } );
    // The third node gets an object as well, although the third node of sourceGraph has none.
    // Copying into this layout must therefore remove an object and not only replace some.
    for( int32 iL = 0; iL < 3; ++iL ) graphL.node( iL ).objectRefE = ebs_IntObj( 100 + iL );
    return graphL;
}

} // namespace

// Each path has to give equal contents at other addresses, whether the target was empty or had
// nodes to reuse. Addresses are compared for nodes 0 and 1 only: node 2 holds nothing, and two
// null pointers would be equal.
TEST_F( ObjGraphTest, EveryCopyPathGivesOwnObjectsOfEqualContents )
{
    const egp_ObjGraph sourceL = sourceGraph();
    struct Path
    {
        const char* name;
        std::function< egp_ObjGraph( const egp_ObjGraph& ) > run;
    };
    const Path pathsL[] = {
        { "assignment into an empty graph", []( const egp_ObjGraph& srcA ) { egp_ObjGraph gL; gL = srcA; return gL; } },
        { "assignment into the same layout",
          []( const egp_ObjGraph& srcA ) { egp_ObjGraph gL = sameLayout(); gL = asObject( srcA ); return gL; } },
        { "copy constructor", []( const egp_ObjGraph& srcA ) { return egp_ObjGraph( srcA ); } },
        { "clone",
          []( const egp_ObjGraph& srcA ) {
              // The clone is held by a local pointer, so the graph is copied out by value before
              // that pointer goes. The path thus runs through clone and the copy constructor one
              // after the other.
              const ebs_ObjectPtr cloneL = srcA.clone();
              return egp_ObjGraph( static_cast< const egp_ObjGraph& >( *cloneL ) );
          } },
        { "deep copy into an empty graph", []( const egp_ObjGraph& srcA ) { egp_ObjGraph gL; gL.copy( srcA ); return gL; } },
        { "deep copy into the same layout",
          []( const egp_ObjGraph& srcA ) { egp_ObjGraph gL = sameLayout(); gL.copy( srcA ); return gL; } },
    };
    for( const Path& pathL : pathsL )
    {
        SCOPED_TRACE( pathL.name );
        const egp_ObjGraph copyL = pathL.run( sourceL );
        EXPECT_TRUE( copyL == sourceL );
        EXPECT_EQ( idsOf( copyL ), ( std::vector< int32 >{ 5, 6, 7 } ) );
        EXPECT_EQ( positionsOf( copyL ), positionsOf( sourceL ) );
        EXPECT_EQ( edgesOf( copyL ), ( EdgeList{ { 0, 1 }, { 1, 2 } } ) );
        EXPECT_EQ( objectsOf( copyL ), ( std::vector< std::string >{ "int 7", "floats 1.50 -2.0", "-" } ) );
        EXPECT_EQ( copyL.rawTagE, ebs_String( "raw" ) );
        EXPECT_EQ( copyL.objTagE, ebs_String( "objects" ) );
        EXPECT_EQ( describe( copyL.genericObjectRefE.objectPtr() ), "int 42" );
        EXPECT_EQ( describe( copyL.globalObjectRefE.objectPtr() ), "floats 3.00" );
        // Objects of their own: never the source's.
        for( int32 iL = 0; iL < 2; ++iL ) EXPECT_NE( copyL.node( iL ).object(), sourceL.node( iL ).object() ) << iL;
        EXPECT_NE( copyL.genericObjectRefE.objectPtr(), sourceL.genericObjectRefE.objectPtr() );
        EXPECT_NE( copyL.globalObjectRefE.objectPtr(), sourceL.globalObjectRefE.objectPtr() );
        // The edges point at the copy's nodes.
        EXPECT_EQ( copyL.edge( 1 ).node2().ptr(), &copyL.node( 2 ) );
    }
    // The source is as it was.
    EXPECT_EQ( objectsOf( sourceL ), ( std::vector< std::string >{ "int 7", "floats 1.50 -2.0", "-" } ) );
}

TEST_F( ObjGraphTest, SpatialAndRawSourcesKeepOrDropTheObjects )
{
    // Assigning a graph that is no object graph: the same topology keeps
    // every node's very object; another topology makes new nodes without.
    struct Case
    {
        const char* name;
        std::function< void( egp_ObjGraph& ) > assign;
        bool kept;
        std::vector< int32 > ids;
    };
    const egp_SpatialGraph sameL = spatialGraph( { { 8, 9, 9, 9 }, { 9, 8, 8, 8 }, { 10, 7, 7, 7 } }, { { 0, 1 }, { 1, 2 } } );
    // The same nodes as sameL and only other edges: { 0, 2 } alone makes it another topology. An
    // equal number of nodes is not enough to keep the objects.
    const egp_SpatialGraph otherL = spatialGraph( { { 8, 9, 9, 9 }, { 9, 8, 8, 8 }, { 10, 7, 7, 7 } }, { { 0, 2 } } );
    const egp_RawGraph rawL = rawGraph( { 11, 12 } );
    const Case casesL[] = {
        { "spatial graph of the same layout", [ & ]( egp_ObjGraph& gA ) { gA = asObject( sameL ); }, true, { 8, 9, 10 } },
        { "spatial graph of another layout", [ & ]( egp_ObjGraph& gA ) { gA = asObject( otherL ); }, false, { 8, 9, 10 } },
        { "raw graph", [ & ]( egp_ObjGraph& gA ) { gA = asObject( rawL ); }, false, { 11, 12 } },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        egp_ObjGraph graphL = sourceGraph();
        // Taken before the assignment and used as addresses only, never followed: where the
        // objects are dropped they may no longer exist.
        const std::vector< const ebs_Object* > beforeL = pointersOf( graphL );
        caseL.assign( graphL );
        EXPECT_EQ( idsOf( graphL ), caseL.ids );
        if( caseL.kept )
        {
            EXPECT_EQ( pointersOf( graphL ), beforeL );
            EXPECT_EQ( objectsOf( graphL ), ( std::vector< std::string >{ "int 7", "floats 1.50 -2.0", "-" } ) );
            EXPECT_EQ( positionsOf( graphL ), positionsOf( sameL ) );
            // The doubled matrix of sourceGraph must have given way to that of the assigned graph,
            // which shows that keeping the objects does not keep the old spatial data.
            EXPECT_TRUE( graphL.principalMatE.sameElements( sameL.principalMatE ) );
            EXPECT_EQ( graphL.rawTagE, ebs_String( "" ) );
            EXPECT_TRUE( asObject( graphL ) == sameL );
        }
        else
        {
            // One "-" for each node the graph has now: three after the other layout, two after the
            // raw graph.
            EXPECT_EQ( objectsOf( graphL ), std::vector< std::string >( size_t( graphL.nodeCount() ), "-" ) );
        }
        // What a spatial graph does not have stays.
        EXPECT_EQ( graphL.objTagE, ebs_String( "objects" ) );
        EXPECT_EQ( describe( graphL.genericObjectRefE.objectPtr() ), "int 42" );
    }
    // The deep copy is stricter than assignment: it refuses the spatial graph that operator=
    // accepts above.
    EXPECT_EQ( errorText( [] { egp_ObjGraph().copy( egp_SpatialGraph() ); } ),
               "ert_Error ebs_Object& egp_ObjGraph::copy( const ebs_Object& objectA ): cannot convert class "
               "'egp_SpatialGraph&' into 'egp_ObjGraph&'" );
    // The conversion is refused in the raw graph's operator, which the message names, together
    // with the target's real class.
    EXPECT_EQ( errorText( [] { egp_ObjGraph() = asObject( egp_SpatialNode() ); } ),
               "ert_Error ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'egp_SpatialNode&' into 'egp_ObjGraph&'" );
}

TEST_F( ObjGraphTest, NewNodesGetTheirOwnCloneOfTheGenericObject )
{
    egp_ObjGraph graphL = sourceGraph();
    egp_ObjNode& appendedL = graphL.newNode();
    EXPECT_EQ( describe( appendedL.object() ), "int 42" );
    EXPECT_NE( appendedL.object(), graphL.genericObjectRefE.objectPtr() );
    // Inserted at 0: the edges move along, the new node holds its own clone.
    egp_ObjNode& insertedL = graphL.insertNode( 0 );
    EXPECT_EQ( describe( insertedL.object() ), "int 42" );
    // The appended node was number 3 behind the three of the source and is number 4 since the
    // insertion at 0. Both new nodes read "int 42", so only the addresses prove two clones.
    EXPECT_NE( insertedL.object(), graphL.node( 4 ).object() );
    // Edges follow their nodes and not the index: ( 0, 1 ) and ( 1, 2 ) each move up by one, and
    // the inserted node 0 is joined to nothing.
    EXPECT_EQ( edgesOf( graphL ), ( EdgeList{ { 1, 2 }, { 2, 3 } } ) );
    EXPECT_EQ( objectsOf( graphL ), ( std::vector< std::string >{ "int 42", "int 7", "floats 1.50 -2.0", "-", "int 42" } ) );
    EXPECT_EQ( insertedL.groupBFE.word(), egp_DEFAULT_GROUP );
    // initNodes makes nodes without objects; without a generic object new
    // nodes have none either.
    graphL.initNodes( 2 );
    EXPECT_EQ( objectsOf( graphL ), ( std::vector< std::string >{ "-", "-" } ) );
    graphL.genericObjectRefE.clear();
    EXPECT_EQ( graphL.newNode().object(), nullptr );
    // free empties the graph and the obj tag; the references stay.
    graphL.free();
    EXPECT_EQ( graphL.nodeCount(), 0 );
    EXPECT_EQ( graphL.objTagE, ebs_String( "" ) );
    EXPECT_EQ( describe( graphL.globalObjectRefE.objectPtr() ), "floats 3.00" );
}

TEST_F( ObjGraphTest, EqualityAndNodeAssignment )
{
    const egp_ObjGraph sourceL = sourceGraph();
    struct Case
    {
        const char* name;
        std::function< void( egp_ObjGraph& ) > change;
        bool equal;
    };
    // Each case changes one thing on a fresh copy, so the result depends on that change alone.
    // Objects count by value and by presence: 7 against 8 differs, and so does an object against
    // none, on either side.
    const Case casesL[] = {
        { "unchanged", []( egp_ObjGraph& ) {}, true },
        { "another obj tag", []( egp_ObjGraph& gA ) { gA.objTagE = "other"; }, false },
        { "another node value", []( egp_ObjGraph& gA ) { gA.node( 0 ).objectRefE = ebs_IntObj( 8 ); }, false },
        { "a node object removed", []( egp_ObjGraph& gA ) { gA.node( 0 ).free(); }, false },
        { "a node object added", []( egp_ObjGraph& gA ) { gA.node( 2 ).objectRefE = ebs_IntObj( 1 ); }, false },
        { "another position", []( egp_ObjGraph& gA ) { gA.position( 2 ).zE = 9; }, false },
        // Neither the references nor the raw tag's twin in the obj tag.
        { "another generic object", []( egp_ObjGraph& gA ) { gA.genericObjectRefE.clear(); }, true },
    };
    for( const Case& caseL : casesL )
    {
        egp_ObjGraph otherL( sourceL );
        caseL.change( otherL );
        EXPECT_EQ( otherL == sourceL, caseL.equal ) << caseL.name;
        // The operands are swapped and the left one is seen as its base class, so the answer may
        // depend neither on the order nor on the static type.
        EXPECT_EQ( asObject( sourceL ) == otherL, caseL.equal ) << caseL.name;
    }
    // Against a spatial graph: the spatial comparison alone.
    egp_SpatialGraph spatialL;
    // Takes over the spatial part of the graph; the node objects have no place in a spatial graph.
    spatialL = sourceL;
    EXPECT_TRUE( asObject( sourceL ) == spatialL );
    EXPECT_TRUE( asObject( spatialL ) == sourceL );

    // Nodes: from an object node everything, from a spatial node the
    // spatial part (the object stays), from a raw node id and groups.
    egp_ObjNode nodeL;
    nodeL = asObject( sourceL.node( 1 ) );
    EXPECT_EQ( describe( nodeL.object() ), "floats 1.50 -2.0" );
    // Assigning a node clones its object, so the two nodes can be changed apart from each other.
    EXPECT_NE( nodeL.object(), sourceL.node( 1 ).object() );
    EXPECT_TRUE( nodeL == sourceL.node( 1 ) );
    egp_SpatialNode spatialNodeL;
    spatialNodeL.idE = 3;
    spatialNodeL.positionE = ets_Float3DVec( 1, 1, 1 );
    nodeL = asObject( spatialNodeL );
    EXPECT_EQ( nodeL.idE, 3 );
    EXPECT_EQ( nodeL.positionE.xE, 1.0f );
    EXPECT_EQ( describe( nodeL.object() ), "floats 1.50 -2.0" );
    EXPECT_TRUE( asObject( nodeL ) == spatialNodeL );
    egp_RawNode rawNodeL;
    rawNodeL.idE = 4;
    nodeL = asObject( rawNodeL );
    EXPECT_EQ( nodeL.idE, 4 );
    // Still the 1 from the spatial node before: a raw node has no position to give.
    EXPECT_EQ( nodeL.positionE.xE, 1.0f );
    // A deep node copy of a node without object leaves none.
    nodeL.deepCopy( sourceL.node( 2 ) );
    EXPECT_EQ( nodeL.object(), nullptr );
    EXPECT_EQ( errorText( [ & ] { nodeL = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& egp_RawNode::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'egp_ObjNode&'" );
}

namespace
{

// Two nodes (an int on the first), one edge, every tag, the generic object
// an int and no global object.
egp_ObjGraph storedGraph()
{
    egp_ObjGraph graphL;
    // The first row leaves out the group word and gets the default 0x80000000, the second gives
    // 0x80000001; both words appear in the stored forms below. The matrix and the global reference
    // are not set and are stored as the identity and as a null reference.
    graphL = spatialGraph( { { 5, 1, 2, 3 }, { -6, 0.5f, -1, 0, 0x80000001u } }, { { 0, 1 } } );
    graphL.node( 0 ).objectRefE = ebs_IntObj( 7 );
    // The blank inside makes sure that a tag is read to the end of its line and not just to the
    // next blank.
    graphL.rawTagE = "r t";
    graphL.spatialTagE = "s";
    graphL.objTagE = "o";
    graphL.genericObjectRefE = ebs_IntObj( 42 );
    return graphL;
}

// The part of the text that is the same in every version. It is compared character by character,
// so the blank behind each object reference and the empty line before each node count too.
const std::string nodesTextS = "number of nodes = 2\n"
                               "\n"
                               "node index 0: egp_ObjNode id = 5\n"
                               "group bit field = 0X80000000\n"
                               "position ( 1, 2, 3 )\n"
                               "ebs_ObjectRef to ebs_IntObj 7 \n"
                               "\n"
                               "node index 1: egp_ObjNode id = -6\n"
                               "group bit field = 0X80000001\n"
                               "position ( 0.5, -1, 0 )\n"
                               "ebs_ObjectRef to NULL \n"
                               "number of edges = 1\n"
                               "edge index 0: connection 0, 1\n";

// Text of storedGraph in the form of one version. 1.00 ends with the edges, 1.01 adds the generic
// reference and 1.02 the global one as well. The two flags are not worked out from versionA: the
// caller has to pass those that belong to it, or the reader would look for a line that is not
// there or leave one unread.
std::string textForm( const char* versionA, bool genericA, bool globalA )
{
    std::string textL = std::string( "egp_ObjGraph " ) + versionA +
                        " raw tag = r t\n"
                        "spatial tag = s\n"
                        "obj tag = o\n"
                        "principal matrix = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n" +
                        nodesTextS;
    if( genericA ) textL += "generic object ref = ebs_ObjectRef to ebs_IntObj 42 \n";
    if( globalA ) textL += "global object ref = ebs_ObjectRef to NULL \n";
    return textL;
}

// A byte behind the header tells whether an object follows: 1 and then the object's bytes, or 0
// and nothing more when objectA is empty.
std::string refBytes( const std::string& objectA )
{
    return header( 0x17 ) + bytes( { objectA.empty() ? 0 : 1 } ) + objectA;
}

// The fields of a spatial node in their order, including the zero byte after the position, and
// then the object reference. A node without an object still has its reference, in the short null
// form.
std::string nodeBytes( int32 idA, uint32 groupsA, float xA, float yA, float zA, const std::string& objectA )
{
    return header( 0x7008 ) + le( idA ) + le( groupsA ) + le( xA ) + le( yA ) + le( zA ) + bytes( { 0 } ) +
           refBytes( objectA );
}

const std::string intSevenS = header( 0x1A ) + le( int32( 7 ) );

// Binary counterpart of textForm, with the same rule for the flags. The version is a whole number,
// 102 for 1.02. The tags are lines ended by a line break even here, which is why a tag with a
// break in it cannot be stored in binary either. Nodes and edges have a count in front but no
// index of their own, and an edge is two plain numbers without a header.
std::string binaryForm( int32 versionA, bool genericA, bool globalA )
{
    std::string outL = header( 0x7007 ) + le( versionA ) + "r t\ns\no\n" + header( 0x100D );
    for( float vL : { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f } ) outL += le( vL );
    outL += le( int32( 2 ) ) + nodeBytes( 5, 0x80000000u, 1, 2, 3, intSevenS ) +
            nodeBytes( -6, 0x80000001u, 0.5f, -1, 0, "" ) + le( int32( 1 ) ) + le( int32( 0 ) ) + le( int32( 1 ) );
    if( genericA ) outL += refBytes( header( 0x1A ) + le( int32( 42 ) ) );
    if( globalA ) outL += refBytes( "" );
    return outL;
}

// Reads dataA into a graph whose references are already set, so that a version without them has to
// clear them and cannot pass by leaving them alone. What remains in the stream is checked as well:
// a reader that stops before the last reference would otherwise go unnoticed. That check does not
// end the test, and the graph is returned either way.
egp_ObjGraph readGraph( const std::string& dataA, esm_IOType modeA )
{
    egp_ObjGraph graphL;
    graphL.genericObjectRefE = ebs_IntObj( -1 ); // what is not stored becomes null
    graphL.globalObjectRefE = ebs_IntObj( -1 );
    In inL( dataA, modeA );
    graphL.read( *inL );
    const std::string restL = rest( *inL );
    EXPECT_EQ( restL.find_first_not_of( " \n" ), std::string::npos ) << restL; // all read but blanks
    return graphL;
}

} // namespace

TEST_F( ObjGraphTest, StoredFormsOfEachVersion )
{
    const egp_ObjGraph graphL = storedGraph();
    EXPECT_EQ( writeToString( graphL, esm_IO_ASCII ), textForm( "1.02", true, true ) );
    EXPECT_EQ( writeToString( graphL, esm_IO_BINARY ), binaryForm( 102, true, true ) );
    struct Case
    {
        int32 version;
        bool generic;
        bool global;
    };
    // The flags follow the version, each one adding a reference to the one before.
    for( const Case& caseL : { Case{ 100, false, false }, Case{ 101, true, false }, Case{ 102, true, true } } )
    {
        // Puts the two decimals together one by one to keep the zero: 102 gives "1", then 2 / 10 =
        // 0, then 102 % 10 = 2, so "1.02". Writing 102 % 100 in one go would give "1.2".
        const std::string versionL = std::to_string( caseL.version / 100 ) + "." + std::to_string( caseL.version % 100 / 10 ) +
                                     std::to_string( caseL.version % 10 );
        for( const auto& [ dataL, modeL ] : { std::pair( textForm( versionL.c_str(), caseL.generic, caseL.global ), esm_IO_ASCII ),
                                             std::pair( binaryForm( caseL.version, caseL.generic, caseL.global ),
                                                        esm_IO_BINARY ) } )
        {
            SCOPED_TRACE( versionL + ( modeL == esm_IO_ASCII ? " text" : " binary" ) );
            const egp_ObjGraph backL = readGraph( dataL, modeL );
            // Holds for 1.00 too, although its generic reference is missing, because equality
            // leaves the references out. They are therefore checked on their own below.
            EXPECT_TRUE( backL == graphL );
            EXPECT_EQ( backL.rawTagE, ebs_String( "r t" ) );
            EXPECT_EQ( backL.spatialTagE, ebs_String( "s" ) );
            EXPECT_EQ( backL.objTagE, ebs_String( "o" ) );
            EXPECT_EQ( objectsOf( backL ), ( std::vector< std::string >{ "int 7", "-" } ) );
            EXPECT_EQ( describe( backL.genericObjectRefE.objectPtr() ), caseL.generic ? "int 42" : "-" );
            EXPECT_EQ( backL.globalObjectRefE.objectPtr(), nullptr );
            EXPECT_EQ( backL.edge( 0 ).node2().ptr(), &backL.node( 1 ) );
            // Written back, every version gives the current form.
            if( caseL.generic )
            {
                // Version 1.00 is left out because its generic reference comes back null and would
                // be written as such, while the expected form holds 42. Version 1.01 only lacks
                // the global reference, which is null in the current form as well, so it gives the
                // same output as 1.02.
                EXPECT_EQ( writeToString( backL, modeL ),
                           modeL == esm_IO_ASCII ? textForm( "1.02", true, true ) : binaryForm( 102, true, true ) );
            }
        }
    }
}

TEST_F( ObjGraphTest, RefusedStoredFormsAndTags )
{
    const std::string goodL = textForm( "1.02", true, true );
    // Changes the first place where fromA occurs in the good text and leaves the rest alone. fromA
    // has to occur there: otherwise find gives npos and replace throws std::out_of_range.
    auto replaced = [ & ]( const std::string& fromA, const std::string& toA ) {
        std::string textL = goodL;
        textL.replace( textL.find( fromA ), fromA.size(), toA );
        return textL;
    };
    struct Case
    {
        const char* name;
        std::string text;
        std::string error;
    };
    const Case casesL[] = {
        { "newer version", replaced( "1.02", "1.03" ),
          "ert_Error void ebs_Version::checkNewer( const ebs_Version& versionA, ebs_ClassId classIdA ) const: in class "
          "'egp_ObjGraph' of version '1.02':\nDetected data block with higher version number '1.03'.\nProbably an "
          "update of the KMX library is required." },
        { "node index out of turn", replaced( "node index 1", "node index 2" ),
          "ert_Error egp_ObjGraph::read( esm_InStream& inA ): wrong node index '2' read; '1' expected" },
        { "edge index out of turn", replaced( "edge index 0", "edge index 1" ),
          "ert_Error egp_ObjGraph::read( esm_InStream& inA ): wrong edge index '1' read; '0' expected" },
        // Checked before the edges are linked to nodes that do not exist.
        { "edge beyond the nodes", replaced( "connection 0, 1", "connection 0, 2" ),
          "ert_Error esm_InStream parse error in line 17:\negp_ObjGraph::read( esm_InStream& inA ):\nedge (0, 2) joins "
          "nodes outside the 2 nodes of the graph\n" },
        { "negative edge index", replaced( "connection 0, 1", "connection -1, 1" ),
          "ert_Error esm_InStream parse error in line 17:\negp_ObjGraph::read( esm_InStream& inA ):\nedge (-1, 1) joins "
          "nodes outside the 2 nodes of the graph\n" },
        { "more nodes than the text holds", replaced( "number of nodes = 2", "number of nodes = 9999" ),
          "ert_Error esm_InStream parse error in line 5:\negp_ObjGraph::read( esm_InStream& inA ):\ncount 9999 "
          "exceeds the 373 bytes left in the stream\n" },
    };
    for( const Case& caseL : casesL )
    {
        egp_ObjGraph graphL;
        const std::string errorL = errorText( [ & ] {
            In inL( caseL.text );
            graphL.read( *inL );
        } );
        EXPECT_EQ( errorL, caseL.error ) << caseL.name;
    }

    // A tag its line cannot carry is refused before anything is written.
    for( const char* tagL : { "a\nb", "a\rb", " lead" } )
        for( int32 whichL = 0; whichL < 3; ++whichL )
        {
            egp_ObjGraph graphL = storedGraph();
            ( whichL == 0 ? graphL.rawTagE : whichL == 1 ? graphL.spatialTagE : graphL.objTagE ) = tagL;
            EXPECT_FALSE( writtenWhole( graphL, esm_IO_ASCII ) ) << tagL << whichL;
            // In binary only the line breaks are refused: the leading blank of " lead" is
            // acceptable there but not in the text form. The comparison is thus true for that tag
            // alone, in each of the three places.
            EXPECT_EQ( writtenWhole( graphL, esm_IO_BINARY ), tagL[ 0 ] == ' ' ) << tagL << whichL;
        }
    egp_ObjGraph graphL = storedGraph();
    graphL.objTagE = "x\ny";
    // The message tells which of the three tags is meant and repeats it with its line break as it
    // is.
    EXPECT_EQ( errorText( [ & ] { writeToString( graphL, esm_IO_BINARY ); } ),
               "ert_Error esm_OutStream& egp_ObjGraph::write( esm_OutStream& outA ) const:\nobj tag 'x\ny' of class "
               "'egp_ObjGraph' contains a line break and cannot be written as a line" );
}

TEST_F( ObjGraphTest, ResolvesTheFileReferencesOfItsNodeObjectsOnly )
{
    // A list of file names held by a node and as the generic object: only
    // the node's is loaded and kept inline.
    ScratchDir dirL;
    // The list holds one file name per line, and the file behind it is opened only by embed. The
    // scratch directory therefore has to last until then.
    In namesL( dirL.put( "five.txt", "ebs_IntObj 5\n" ) + "\n" );
    ebs_ObjectFList filesL;
    filesL.readNames( *namesL );
    egp_ObjGraph graphL = storedGraph();
    graphL.node( 1 ).objectRefE = filesL;
    graphL.genericObjectRefE = filesL;
    // Both references are taken before embed and used after it, so embed has to resolve the files
    // inside the existing objects and not put new ones in their place. The casts are not checked
    // and rely on the two assignments above.
    const ebs_ObjectFList& nodeFilesL = static_cast< const ebs_ObjectFList& >( *graphL.node( 1 ).object() );
    const ebs_ObjectFList& genericFilesL = static_cast< const ebs_ObjectFList& >( *graphL.genericObjectRefE.objectPtr() );
    // Ends the test if the file is loaded already, since the checks after embed would then prove
    // nothing about embed.
    ASSERT_FALSE( nodeFilesL[ 0 ].frPtr().loaded() );
    graphL.embed();
    EXPECT_TRUE( nodeFilesL[ 0 ].frPtr().loaded() );
    EXPECT_TRUE( nodeFilesL[ 0 ].fileName().empty() );
    EXPECT_EQ( describe( nodeFilesL[ 0 ].objectPtr() ), "int 5" );
    // Both lists came from the same filesL, so this also shows that node and generic reference
    // hold separate lists: loading one leaves the other's file name in place.
    EXPECT_FALSE( genericFilesL[ 0 ].frPtr().loaded() );
    EXPECT_FALSE( genericFilesL[ 0 ].fileName().empty() );
}
