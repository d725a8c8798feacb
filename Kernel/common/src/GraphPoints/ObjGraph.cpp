/*
 * Implements a spatial graph whose nodes each refer to an object, with a generic reference that
 * new nodes start from and a global one for the graph. Plain assignment copies the references,
 * while copy clones the objects behind them; both run through copyGraph, which reuses the present
 * nodes when the topologies match and rebuilds them otherwise. The node class layers its reference
 * over the spatial node in assignment, comparison and storage. In the stored form the tags come
 * first, then the matrix, the nodes and edges, and the two graph references, which older data may
 * lack.
 */
#include "GraphPoints/ObjGraph.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Version.h"

namespace
{

// Version 101 added the generic reference and 102 the global one; read decides by these numbers
// which of them to expect.
constexpr int32 objGraphVersion = 102;

const char* const writeSignatureS = "esm_OutStream& egp_ObjGraph::write( esm_OutStream& outA ) const";

} // namespace

// ================================================================ egp_ObjNode

egp_ObjNode& egp_ObjNode::operator=( const egp_ObjNode& nodeA )
{
    if( &nodeA == this ) return *this;
    egp_SpatialNode::operator=( static_cast< const egp_SpatialNode& >( nodeA ) );
    objectRefE = nodeA.objectRefE;
    return *this;
}

ebs_Object& egp_ObjNode::operator=( const ebs_Object& objectA )
{
    // The typed overload copies the reference too. Any other object goes to the spatial node's
    // assignment, which leaves objectRefE as it is.
    if( const egp_ObjNode* nodeL = ebs_cast< egp_ObjNode >( &objectA ) ) return *this = *nodeL;
    return egp_SpatialNode::operator=( objectA );
}

bool egp_ObjNode::operator==( const ebs_Object& objectA ) const
{
    if( !egp_SpatialNode::operator==( objectA ) ) return false;
    const egp_ObjNode* nodeL = ebs_cast< egp_ObjNode >( &objectA );
    // A node of another kind has no reference to compare, so the spatial comparison alone decides.
    return nodeL == nullptr || objectRefE == nodeL->objectRefE;
}

esm_OutStream& egp_ObjNode::write( esm_OutStream& outA ) const
{
    egp_SpatialNode::write( outA );
    // The reference follows the complete spatial node, its binary trailer flag included, and read
    // takes them in the same order.
    objectRefE.write( outA );
    return outA;
}

esm_InStream& egp_ObjNode::read( esm_InStream& inA )
{
    egp_SpatialNode::read( inA );
    objectRefE.read( inA );
    return inA;
}

void egp_ObjNode::embed()
{
    // A node without an object has nothing to embed and is passed over.
    if( ebs_Object* objectL = object() ) objectL->embed();
}

void egp_ObjNode::free()
{
    objectRefE.clear();
}

void egp_ObjNode::deepCopy( const egp_ObjNode& nodeA )
{
    // Without this test a node would replace its own object by a clone.
    if( &nodeA == this ) return;
    egp_SpatialNode::operator=( static_cast< const egp_SpatialNode& >( nodeA ) );
    const ebs_Object* sourceL = nodeA.object();
    if( sourceL == nullptr )
    {
        objectRefE.clear();
        return;
    }
    // The clone is made from the source object's own class id, so a derived object keeps its
    // class. It is put in place only once it is filled, so if creating or copying throws, the node
    // still holds its former object, though its id, groups and position are already the new ones.
    ebs_ObjectPtr copyL;
    copyL.create( sourceL->classId() );
    copyL->copy( *sourceL );
    objectRefE.ptr() = copyL;
}

// ================================================================ egp_ObjGraph

egp_ObjGraph::egp_ObjGraph( const egp_ObjGraph& graphA ) : ert_RefCounter(), ebs_Class()
{
    // The bases start out empty and the assignment brings in everything, the attachment included,
    // so the copy refers to the source's objects and does not clone them.
    operator=( graphA );
}

egp_ObjGraph& egp_ObjGraph::operator=( const egp_ObjGraph& graphA )
{
    copyGraph( graphA, false );
    return *this;
}

ebs_Object& egp_ObjGraph::operator=( const ebs_Object& objectA )
{
    if( const egp_ObjGraph* graphL = ebs_cast< egp_ObjGraph >( &objectA ) )
    {
        copyGraph( *graphL, false );
        return *this;
    }
    const egp_SpatialGraph* spatialL = ebs_cast< egp_SpatialGraph >( &objectA );
    // A plain spatial graph carries no objects. If its topology matches, the objects here can stay
    // with their nodes; if not, there is no node-to-node match to keep them by, and the base
    // assignment takes over, as it does for an object that is not a spatial graph.
    if( spatialL == nullptr || !equal( *spatialL, egp_EQUAL_TOPOLOGY ) ) return egp_SpatialGraph::operator=( objectA );
    // The same layout: positions and the rest, every node's object kept.
    shareAttachment( *spatialL );
    rawTagE = spatialL->rawTagE;
    principalMatE = spatialL->principalMatE;
    spatialTagE = spatialL->spatialTagE;
    const egp_NodePtrArr& nodesL = nodeArr();
    const egp_NodePtrArr& sourceL = spatialL->nodeArr();
    // Equal topology is what lets one index serve both node arrays. The qualified call bypasses
    // the object node's own assignment, so objectRefE is not touched.
    for( int32 iL = 0; iL < nodesL.size(); ++iL )
        objNode( nodesL[ iL ] ).egp_SpatialNode::operator=( static_cast< const egp_SpatialNode& >( *sourceL[ iL ] ) );
    return *this;
}

ebs_Object& egp_ObjGraph::copy( const ebs_Object& objectA )
{
    const egp_ObjGraph* graphL = ebs_cast< egp_ObjGraph >( &objectA );
    // Unlike assignment, copy takes only object graphs. conversionError must not return, as graphL
    // is dereferenced right after it.
    if( graphL == nullptr ) conversionError( "ebs_Object& egp_ObjGraph::copy( const ebs_Object& objectA ):", objectA );
    copyGraph( *graphL, true );
    return *this;
}

void egp_ObjGraph::copyGraph( const egp_ObjGraph& graphA, bool deepA )
{
    // Copying a graph onto itself has to stop here, or a deep copy would work on nodes that are
    // source and target at once.
    if( &graphA == this ) return;
    const egp_NodePtrArr* sourceL = &graphA.nodeArr();
    // With equal topology the nodes are overwritten in place and not recreated, so a node held
    // elsewhere stays part of the graph and shows the new values.
    if( equal( graphA, egp_EQUAL_TOPOLOGY ) )
    {
        shareAttachment( graphA );
        rawTagE = graphA.rawTagE;
        principalMatE = graphA.principalMatE;
        spatialTagE = graphA.spatialTagE;
        const egp_NodePtrArr& nodesL = nodeArr();
        for( int32 iL = 0; iL < nodesL.size(); ++iL )
        {
            const egp_ObjNode& fromL = objNode( ( *sourceL )[ iL ] );
            if( deepA )
                objNode( nodesL[ iL ] ).deepCopy( fromL );
            else
                objNode( nodesL[ iL ] ) = fromL;
        }
    }
    else
    {
        // This brings over the spatial part and the layout, after which both graphs have matching
        // node indices; the loop then only has to settle the references.
        copySpatial( graphA );
        const egp_NodePtrArr& nodesL = nodeArr();
        for( int32 iL = 0; iL < nodesL.size(); ++iL )
        {
            const egp_ObjNode& fromL = objNode( ( *sourceL )[ iL ] );
            egp_ObjNode& toL = objNode( nodesL[ iL ] );
            // The reference is cleared explicitly, so that nothing the target node came with
            // remains where the source has no object.
            if( fromL.object() == nullptr )
                toL.objectRefE.clear();
            else if( deepA )
                toL.deepCopy( fromL );
            else
                toL.objectRefE = fromL.objectRefE;
        }
    }
    // These belong to the graph and not to a node, so they follow after either branch. The two
    // references are assigned directly even when deepA is set; only node objects go through
    // deepCopy.
    objTagE = graphA.objTagE;
    genericObjectRefE = graphA.genericObjectRefE;
    globalObjectRefE = graphA.globalObjectRefE;
}

bool egp_ObjGraph::operator==( const ebs_Object& objectA ) const
{
    // This has to come first: the loop below indexes the other graph's nodes with this graph's
    // count and relies on unequal layouts having been rejected.
    if( !egp_SpatialGraph::operator==( objectA ) ) return false;
    const egp_ObjGraph* graphL = ebs_cast< egp_ObjGraph >( &objectA );
    // A graph of another kind that passed the spatial comparison counts as equal, since it has no
    // objects to compare.
    if( graphL == nullptr ) return true;
    if( objTagE != graphL->objTagE ) return false;
    const egp_NodePtrArr& nodesL = nodeArr();
    const egp_NodePtrArr& otherL = graphL->nodeArr();
    for( int32 iL = 0; iL < nodesL.size(); ++iL )
        if( !( objNode( nodesL[ iL ] ) == objNode( otherL[ iL ] ) ) ) return false;
    return true;
}

void egp_ObjGraph::embed()
{
    // The call is made per node, so an object that two nodes refer to is told to embed twice.
    for( const egp_NodePtr& nodeL : nodeArr() ) objNode( nodeL ).embed();
}

void egp_ObjGraph::free()
{
    // The base frees the spatial part; of the fields added here only the tag is cleared, and the
    // generic and global references are not touched.
    egp_SpatialGraph::free();
    objTagE.clear();
}

const ebs_ClassId& egp_ObjGraph::nodeClassId() const
{
    // The static casts in insertNode, newNode and node are valid only as long as the graph's nodes
    // are of this class or derived from it.
    return ebs_classRow( egp_ID_OBJ_NODE );
}

egp_ObjNode& egp_ObjGraph::insertNode( int32 indexA )
{
    egp_ObjNode& nodeL = static_cast< egp_ObjNode& >( egp_SpatialGraph::insertNode( indexA ) );
    // The new node refers to whatever the generic reference holds at this moment; changing the
    // generic reference later does not go back to nodes already made.
    nodeL.objectRefE = genericObjectRefE;
    return nodeL;
}

egp_ObjNode& egp_ObjGraph::newNode()
{
    egp_ObjNode& nodeL = static_cast< egp_ObjNode& >( egp_SpatialGraph::newNode() );
    nodeL.objectRefE = genericObjectRefE;
    return nodeL;
}

void egp_ObjGraph::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    // Only what the spatial graph paints is drawn; the nodes' objects are not asked to paint.
    egp_SpatialGraph::paint( graphicsA, xA, yA );
}

void egp_ObjGraph::paint( const egr_Graphics&, int32, int32, int32, int32 ) const
{
    throw ert_NotImplementedError( "egp_ObjGraph::paint( const egr_Graphics&, int32, int32, int32, int32 ): not "
                                   "implemented" );
}

egp_ObjNode& egp_ObjGraph::node( int32 indexA )
{
    return static_cast< egp_ObjNode& >( egp_SpatialGraph::node( indexA ) );
}

const egp_ObjNode& egp_ObjGraph::node( int32 indexA ) const
{
    return static_cast< const egp_ObjNode& >( egp_SpatialGraph::node( indexA ) );
}

// ================================================================ stored form

esm_OutStream& egp_ObjGraph::write( esm_OutStream& outA ) const
{
    // All three tags are checked before the first output, so a refused tag does not leave half a
    // graph in the stream.
    checkLineTag( rawTagE, "raw tag", outA, writeSignatureS );
    checkLineTag( spatialTagE, "spatial tag", outA, writeSignatureS );
    checkLineTag( objTagE, "obj tag", outA, writeSignatureS );
    ebs_Object::write( outA );
    ebs_Version( objGraphVersion ).write( outA );
    const bool textL = outA.ascii();
    const char* const labelsL[] = { "raw tag = ", "spatial tag = ", "obj tag = " };
    const ebs_String* const tagsL[] = { &rawTagE, &spatialTagE, &objTagE };
    for( int32 iL = 0; iL < 3; ++iL )
    {
        if( textL ) outA.write( labelsL[ iL ] );
        outA.write( tagsL[ iL ]->cStr() );
        // The line feed is written in binary as well, where it marks the end of the tag; in text
        // the label comes before it.
        outA.write( "\n" );
    }
    if( textL ) outA.write( "principal matrix = " );
    principalMatE.write( outA );
    if( textL ) outA.write( "\n" );
    writeNodesAndEdges( outA, "\nnode index " );
    if( textL ) outA.write( "generic object ref = " );
    genericObjectRefE.write( outA );
    if( textL ) outA.write( "\nglobal object ref = " );
    globalObjectRefE.write( outA );
    if( textL ) outA.write( "\n" );
    return outA;
}

esm_InStream& egp_ObjGraph::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_Version versionL;
    versionL.read( inA );
    // Data from a newer version is refused before any field of this graph is changed.
    ebs_Version( objGraphVersion ).checkNewer( versionL, classId() );
    readLineTag( inA, "raw tag =", rawTagE );
    readLineTag( inA, "spatial tag =", spatialTagE );
    readLineTag( inA, "obj tag =", objTagE );
    if( inA.ascii() ) inA.expect( "principal matrix =" );
    inA >> principalMatE;
    readNodesAndEdges( inA, "egp_ObjGraph::read( esm_InStream& inA )" );
    // Clearing first keeps references from before the read out of the result when the data has
    // none: version 100 leaves both empty, 101 fills the generic one and 102 fills both.
    genericObjectRefE.clear();
    globalObjectRefE.clear();
    if( versionL.version() > 100 )
    {
        if( inA.ascii() ) inA.expect( "generic object ref =" );
        genericObjectRefE.read( inA );
    }
    if( versionL.version() >= 102 )
    {
        if( inA.ascii() ) inA.expect( "global object ref =" );
        globalObjectRefE.read( inA );
    }
    return inA;
}
