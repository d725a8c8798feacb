/*
 * Holds a graph's nodes and edges in two lists and writes, reads, copies and compares them. The
 * lists are the truth; two index arrays are caches that a structure change empties and the next
 * nodeArr or edgeArr call refills. Edges refer to nodes twice, by index and by pointer, so code
 * that appends edges must run linkEdges once the nodes are in place, while addEdge links its new
 * edge itself. Assignment and copy construction end in copyFrom. Writing and reading go through a
 * shared pair of methods for nodes and edges, whose order of fields must stay the same on both
 * sides.
 */
#include "GraphPoints/RawGraph.h"

#include <algorithm>
#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/Version.h"

namespace
{

constexpr int32 rawGraphVersion = 100;

// The fewest bytes a node or an edge takes in the older forms: text
// "node index0:id =0group bit field =0" and "edge index0:connection0,0",
// binary a node without header (id and bits) and two int32.
constexpr int64 minTextNodeBytes = 34;
// These minimums are lower bounds for checking a count against the rest of the stream. With 80
// bytes left, a binary count above 10 nodes cannot be true. Too large a minimum would refuse valid
// streams; too small a one merely weakens the check.
constexpr int64 minBinaryNodeBytes = 8;
constexpr int64 minTextEdgeBytes = 25;
constexpr int64 minBinaryEdgeBytes = 8;

// An index array made to hold the list's elements in list order.
template< class T >
void rebuild( ert_TmplArr< T >& arrA, const ert_TmplList< T >& listA )
{
    // The walk is bounded by the count and does not test for a null element, so an empty list is
    // never dereferenced.
    arrA.size( listA.count() );
    const typename ert_TmplList< T >::Element* elementL = listA.first();
    for( int32 iL = 0; iL < listA.count(); ++iL, elementL = elementL->next() ) arrA[ iL ] = elementL->value();
}

// An index array dropped: its pointers released, its block kept for the
// rebuild.
template< class T >
void drop( ert_TmplArr< T >& arrA )
{
    // Releasing has to come before the size is cut: the loop reaches just the elements inside the
    // current size.
    for( T& ptrL : arrA ) ptrL.release();
    arrA.size( 0 );
}

// The range is half open, so with a count of 0 no index passes. The signature is the caller's,
// which lets the error name the method that was called.
void checkIndex( int32 indexA, int32 countA, const char* signatureA, const char* whatA )
{
    if( indexA < 0 || indexA >= countA )
        throw ert_RangeError( "%s:\n%s index %i is out of range [0, %i)", signatureA, whatA, indexA, countA );
}

} // namespace

ebs_String& operator<<( ebs_String& stringA, egp_EqualType equalTypeA )
{
    if( equalTypeA != egp_EQUAL_TOPOLOGY )
        throw ert_Error( "ebs_String& operator<<( ebs_String& stringA, egp_EqualType equalTypeA ): undefined equality type" );
    stringA += "EqualTopology";
    return stringA;
}

// ================================================================ lookups by id

void egp_sortedIdIndices( const egp_RawGraph& graphA, egp_IdIndexArr& sortedA, bool nonNegativeA )
{
    const egp_NodePtrArr& nodesL = graphA.nodeArr();
    // Sized for the case that no node is skipped, then cut to the number found before sorting, so
    // that unused entries stay out of the order. Ids 7, 3, 7 at indices 0, 1, 2, all in some
    // group, give (3, 1), (7, 0), (7, 2).
    sortedA.size( nodesL.size() );
    int32 countL = 0;
    for( int32 iL = 0; iL < nodesL.size(); ++iL )
    {
        const egp_RawNode& nodeL = *nodesL[ iL ];
        if( nodeL.groupBFE.word() == 0 || ( nonNegativeA && nodeL.idE < 0 ) ) continue;
        // The index stored is the node's place in the graph, not its place among the nodes kept,
        // so skipped nodes do not shift the others.
        sortedA[ countL++ ] = egp_IdIndex{ nodeL.idE, iL };
    }
    sortedA.size( countL );
    // (id, index) pairs are distinct: any sort gives the same order.
    std::sort( sortedA.begin(), sortedA.end(), []( const egp_IdIndex& aA, const egp_IdIndex& bA ) {
        return aA.idE != bA.idE ? aA.idE < bA.idE : aA.indexE < bA.indexE;
    } );
}

int32 egp_firstIndexOf( const egp_IdIndexArr& sortedA, int32 idA )
{
    // Comparing ids alone is enough: equal ids are sorted by index, so the first entry not below
    // idA has the smallest index. The end must be tested before the entry is read, since an id
    // above all others leads there.
    const egp_IdIndex* foundL = std::lower_bound( sortedA.begin(), sortedA.end(), idA,
                                                  []( const egp_IdIndex& entryA, int32 valueA ) { return entryA.idE < valueA; } );
    return foundL != sortedA.end() && foundL->idE == idA ? foundL->indexE : -1;
}

// ================================================================ lifetime and assignment

egp_RawGraph::egp_RawGraph( const egp_RawGraph& graphA ) : ert_RefCounter(), ebs_Class()
{
    // While this constructor runs, virtual calls go no further than this class, so the copy gets
    // nodes of class egp_RawNode even from a source of a derived class.
    operator=( graphA );
}

egp_RawGraph& egp_RawGraph::operator=( const egp_RawGraph& graphA )
{
    // The cast selects the virtual overload for ebs_Object. Without it this method would call
    // itself without end.
    operator=( static_cast< const ebs_Object& >( graphA ) );
    return *this;
}

ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA )
{
    const egp_RawGraph* graphL = ebs_cast< egp_RawGraph >( &objectA );
    if( graphL == nullptr ) conversionError( assignSignature, objectA );
    copyFrom( *graphL );
    return *this;
}

bool egp_RawGraph::operator==( const ebs_Object& objectA ) const
{
    const egp_RawGraph* graphL = ebs_cast< egp_RawGraph >( &objectA );
    // A graph of a derived class is accepted too, and then just the raw parts are compared.
    return graphL != nullptr && equalStructure( *this, *graphL );
}

// Lists and arrays must be emptied together: nodeArr and edgeArr rebuild an array only when its
// size is 0, so a filled one would go on showing removed nodes or edges.
void egp_RawGraph::free()
{
    rawTagE.clear();
    edgeListE.clear();
    nodeListE.clear();
    // A graph emptied for good gives its blocks back.
    nodeArrE.release();
    edgeArrE.release();
}

const ebs_ClassId& egp_RawGraph::nodeClassId() const
{
    // appendNode and insertNode create their nodes from this class id, so an override changes the
    // class of node a graph is filled with.
    return ebs_classRow( egp_ID_RAW_NODE );
}

// ================================================================ structure

void egp_RawGraph::resetNodeArr()
{
    // Size 0 is the mark by which nodeArr knows that it has to rebuild.
    drop( nodeArrE );
}

void egp_RawGraph::resetEdgeArr()
{
    drop( edgeArrE );
}

egp_RawNode& egp_RawGraph::appendNode()
{
    // Not virtual itself, but the class of the node comes from the virtual nodeClassId. initNodes
    // and the reader use this method instead of newNode, so what an override of newNode adds to a
    // node does not happen there.
    egp_NodePtr nodeL;
    nodeL.create( nodeClassId() );
    resetNodeArr();
    return *nodeListE.append( nodeL );
}

void egp_RawGraph::appendEdge( int32 iA, int32 jA )
{
    egp_EdgePtr edgeL;
    ert_holdNew< egp_Edge >( edgeL, iA, jA );
    // The new edge has indices but no node pointers set here; the caller has to link it.
    resetEdgeArr();
    edgeListE.append( edgeL );
}

void egp_RawGraph::initNodes( int32 countA )
{
    if( countA < 0 )
        throw ert_RangeError( "%s:\nnegative node count %i", "void egp_RawGraph::initNodes( int32 countA )", countA );
    // Edges go along with the nodes, as their indices would otherwise point outside the new range.
    // A count of 0 just empties both lists.
    resetEdgeArr();
    edgeListE.clear();
    resetNodeArr();
    nodeListE.clear();
    for( int32 iL = 0; iL < countA; ++iL ) appendNode();
}

egp_RawNode& egp_RawGraph::insertNode( int32 indexA )
{
    // The node count itself is allowed here, unlike in node(): it appends, and then no edge index
    // changes.
    if( indexA < 0 || indexA > nodeCount() )
        throw ert_RangeError( "%s:\nnode index %i is out of range [0, %i]", "egp_RawNode& egp_RawGraph::insertNode( int32 indexA )",
                              indexA, nodeCount() );
    egp_NodePtr nodeL;
    nodeL.create( nodeClassId() );
    resetNodeArr();
    nodeListE.insert( indexA, nodeL );
    const ert_TmplList< egp_EdgePtr >::Element* elementL = edgeListE.first();
    for( int32 iL = 0; iL < edgeListE.count(); ++iL, elementL = elementL->next() )
    {
        egp_Edge& edgeL = *elementL->value();
        // Inserting at 1 turns edges (0, 1) and (1, 2) into (0, 2) and (2, 3). The edges' node
        // pointers need no change because the nodes stay the same objects, and the edge array
        // stays valid because it refers to these same edges.
        if( edgeL.iE >= indexA ) ++edgeL.iE;
        if( edgeL.jE >= indexA ) ++edgeL.jE;
    }
    return *nodeL;
}

egp_RawNode& egp_RawGraph::newNode()
{
    return appendNode();
}

void egp_RawGraph::initEdges( int32 countA )
{
    const char* const signatureL = "void egp_RawGraph::initEdges( int32 countA )";
    if( countA < 0 ) throw ert_RangeError( "%s:\nnegative edge count %i", signatureL, countA );
    // An edge (0, 0) needs a node 0, so without nodes it would break the rule that edge indices
    // lie below the node count. A count of 0 is accepted.
    if( countA > 0 && nodeCount() == 0 )
        throw ert_RangeError( "%s:\n%i edges (0, 0) in a graph without nodes", signatureL, countA );
    resetEdgeArr();
    edgeListE.clear();
    for( int32 iL = 0; iL < countA; ++iL ) appendEdge( 0, 0 );
}

int32 egp_RawGraph::addEdge( int32 iA, int32 jA )
{
    const char* const signatureL = "int32 egp_RawGraph::addEdge( int32 iA, int32 jA )";
    checkIndex( iA, nodeCount(), signatureL, "node" );
    checkIndex( jA, nodeCount(), signatureL, "node" );
    const ert_TmplList< egp_EdgePtr >::Element* elementL = edgeListE.first();
    // With edge (2, 5) at index 0, a call with 5 and 2 returns 0 and the edge keeps its direction.
    // The search is linear, so adding many edges one by one takes quadratic time.
    for( int32 iL = 0; iL < edgeListE.count(); ++iL, elementL = elementL->next() )
        if( elementL->value()->joins( iA, jA ) ) return iL;
    appendEdge( iA, jA );
    egp_Edge& edgeL = *edgeListE[ edgeListE.count() - 1 ];
    // Only the new edge is linked; the others keep their pointers, as no node has moved.
    const egp_NodePtrArr& nodesL = nodeArr();
    edgeL.node1E = nodesL[ iA ];
    edgeL.node2E = nodesL[ jA ];
    return edgeListE.count() - 1;
}

void egp_RawGraph::linkEdges()
{
    const egp_NodePtrArr& nodesL = nodeArr();
    const ert_TmplList< egp_EdgePtr >::Element* elementL = edgeListE.first();
    for( int32 iL = 0; iL < edgeListE.count(); ++iL, elementL = elementL->next() )
    {
        egp_Edge& edgeL = *elementL->value();
        // appendEdge checks nothing, so this test guards the array access below. When it raises,
        // the edges before this one are already linked.
        if( edgeL.iE < 0 || edgeL.iE >= nodeCount() || edgeL.jE < 0 || edgeL.jE >= nodeCount() )
            throw ert_RangeError( "%s:\nedge %i joins nodes %i and %i of a graph of %i nodes",
                                  "void egp_RawGraph::linkEdges()", iL, edgeL.iE, edgeL.jE, nodeCount() );
        edgeL.node1E = nodesL[ edgeL.iE ];
        edgeL.node2E = nodesL[ edgeL.jE ];
    }
}

// ================================================================ access

egp_RawNode& egp_RawGraph::node( int32 indexA )
{
    checkIndex( indexA, nodeCount(), "egp_RawNode& egp_RawGraph::node( int32 indexA )", "node" );
    // Goes through the list and not the array, so no cache is built for a single access.
    return *nodeListE[ indexA ];
}

const egp_RawNode& egp_RawGraph::node( int32 indexA ) const
{
    checkIndex( indexA, nodeCount(), "const egp_RawNode& egp_RawGraph::node( int32 indexA ) const", "node" );
    return *nodeListE[ indexA ];
}

const egp_Edge& egp_RawGraph::edge( int32 indexA ) const
{
    checkIndex( indexA, edgeCount(), "const egp_Edge& egp_RawGraph::edge( int32 indexA ) const", "edge" );
    return *edgeListE[ indexA ];
}

const egp_NodePtrArr& egp_RawGraph::nodeArr() const
{
    // The count test spares an empty graph a pointless rebuild. The reference returned is to the
    // cache itself: the next structure change empties it, so fetch it again afterwards.
    if( nodeArrE.size() == 0 && nodeListE.count() > 0 ) rebuild( nodeArrE, nodeListE );
    return nodeArrE;
}

const egp_EdgePtrArr& egp_RawGraph::edgeArr() const
{
    if( edgeArrE.size() == 0 && edgeListE.count() > 0 ) rebuild( edgeArrE, edgeListE );
    return edgeArrE;
}

int32 egp_RawGraph::nodeIndex( int32 idA ) const
{
    const egp_NodePtrArr& nodesL = nodeArr();
    for( int32 iL = 0; iL < nodesL.size(); ++iL )
        if( nodesL[ iL ]->idE == idA ) return iL;
    return -1;
}

ebs_IntArr egp_RawGraph::nodeIds( ebs_BitField maskA ) const
{
    const egp_NodePtrArr& nodesL = nodeArr();
    ebs_IntArr idsL;
    idsL.size( nodesL.size() );
    int32 countL = 0;
    for( const egp_NodePtr& nodeL : nodesL )
        if( nodeL->selected( maskA ) ) idsL[ countL++ ] = nodeL->idE;
    idsL.size( countL );
    return idsL;
}

ebs_IntArr egp_RawGraph::nodeIndices( const ert_TmplArr< int32 >& idsA ) const
{
    egp_IdIndexArr sortedL;
    // Sorting once and then searching by halves avoids a walk over the nodes per id. Negative ids
    // are kept, so they can be looked up; a repeated id in the list gets the same index again.
    egp_sortedIdIndices( *this, sortedL, false );
    ebs_IntArr indicesL;
    indicesL.size( idsA.size() );
    for( int32 iL = 0; iL < idsA.size(); ++iL ) indicesL[ iL ] = egp_firstIndexOf( sortedL, idsA[ iL ] );
    return indicesL;
}

// ================================================================ copies and comparisons

void egp_RawGraph::copyFrom( const egp_RawGraph& graphA )
{
    if( &graphA == this ) return;
    // Stands before the comparison so that the attachment is shared even when the structures are
    // equal.
    shareAttachment( graphA );
    // With equal structure the target keeps its node objects, and with them whatever a derived
    // node class carries besides id and groups. Past this line they are replaced by new ones.
    if( equalStructure( *this, graphA ) ) return;
    rawTagE = graphA.rawTagE;
    // Must precede the edges, since initNodes clears the edge list. The source's edges are copied
    // by index and then linked to this graph's own nodes, not to the source's.
    initNodes( graphA.nodeCount() );
    const ert_TmplList< egp_EdgePtr >::Element* elementL = graphA.edgeListE.first();
    for( int32 iL = 0; iL < graphA.edgeCount(); ++iL, elementL = elementL->next() )
        appendEdge( elementL->value()->iE, elementL->value()->jE );
    linkEdges();
    const egp_NodePtrArr& nodesL = nodeArr();
    const egp_NodePtrArr& sourceL = graphA.nodeArr();
    // The two graphs may have different node classes, so the raw node's assignment is named
    // explicitly: id and group bit field are what they share.
    for( int32 iL = 0; iL < nodesL.size(); ++iL ) nodesL[ iL ]->egp_RawNode::operator=( *sourceL[ iL ] );
}

bool egp_RawGraph::equalStructure( const egp_RawGraph& aA, const egp_RawGraph& bA )
{
    // Comparing lengths first keeps memcmp within both tags, and comparing bytes lets a NUL inside
    // a tag count.
    if( aA.rawTagE.length() != bA.rawTagE.length() ||
        std::memcmp( aA.rawTagE.cStr(), bA.rawTagE.cStr(), size_t( aA.rawTagE.length() ) ) != 0 )
        return false;
    // The loops below index both graphs' arrays by the first one's size, so the counts have to
    // agree first.
    if( aA.nodeCount() != bA.nodeCount() || aA.edgeCount() != bA.edgeCount() ) return false;
    const egp_NodePtrArr& nodesAL = aA.nodeArr();
    const egp_NodePtrArr& nodesBL = bA.nodeArr();
    for( int32 iL = 0; iL < nodesAL.size(); ++iL )
        if( nodesAL[ iL ]->idE != nodesBL[ iL ]->idE || nodesAL[ iL ]->groupBFE != nodesBL[ iL ]->groupBFE ) return false;
    const egp_EdgePtrArr& edgesAL = aA.edgeArr();
    const egp_EdgePtrArr& edgesBL = bA.edgeArr();
    for( int32 iL = 0; iL < edgesAL.size(); ++iL )
        if( !( *edgesAL[ iL ] == *edgesBL[ iL ] ) ) return false;
    return true;
}

bool egp_RawGraph::equal( const egp_Graph& graphA, egp_EqualType equalTypeA ) const
{
    if( equalTypeA != egp_EQUAL_TOPOLOGY )
    {
        ebs_String typeL;
        typeL << equalTypeA;
        throw ert_Error( "bool egp_RawGraph::equal( const egp_Graph& graphA, egp_EqualType equalTypeA ) const: equality "
                         "type '%s' not supported",
                         typeL.cStr() );
    }
    const egp_RawGraph* graphL = ebs_cast< egp_RawGraph >( &graphA );
    if( graphL == nullptr || graphL->nodeCount() != nodeCount() || graphL->edgeCount() != edgeCount() ) return false;
    // The comparison follows edge order: edges (0, 1), (1, 2) against (1, 2), (0, 1) are unequal
    // although they join the same nodes.
    const egp_EdgePtrArr& edgesL = edgeArr();
    const egp_EdgePtrArr& otherL = graphL->edgeArr();
    for( int32 iL = 0; iL < edgesL.size(); ++iL )
        if( !( *edgesL[ iL ] == *otherL[ iL ] ) ) return false;
    return true;
}

// ================================================================ stored form

void egp_RawGraph::checkLineTag( const ebs_String& tagA, const char* nameA, esm_OutStream& outA,
                                 const char* signatureA ) const
{
    // strlen stops at the first NUL, so a shorter result than the stored length reveals one inside
    // the tag.
    const bool nulL = int32( std::strlen( tagA.cStr() ) ) != tagA.length();
    const bool breakL = std::strpbrk( tagA.cStr(), "\n\r" ) != nullptr;
    // Matters in text alone, where readLineTag skips blanks after the label and would lose them
    // from the tag; binary reading takes the bytes as they are.
    const bool blankL = outA.ascii() && ( tagA[ 0 ] == ' ' || tagA[ 0 ] == '\t' );
    if( nulL || breakL || blankL )
        throw ert_Error( "%s:\n%s '%s' of class '%s' %s and cannot be written as a line", signatureA, nameA, tagA.cStr(),
                         classId().name(),
                         nulL ? "contains a NUL character" : breakL ? "contains a line break" : "begins with a blank" );
}

void egp_RawGraph::readLineTag( esm_InStream& inA, const char* labelA, ebs_String& tagA )
{
    if( inA.ascii() )
    {
        inA.expect( labelA );
        inA.skipBlanks();
    }
    tagA.readLine( inA );
}

void egp_RawGraph::readCheckedEdge( esm_InStream& inA, egp_Edge& edgeA, int32 nodeCountA, const char* readerA )
{
    edgeA.read( inA );
    // Has to happen before the caller passes the indices to appendEdge, which takes them
    // unchecked.
    if( edgeA.iE < 0 || edgeA.iE >= nodeCountA || edgeA.jE < 0 || edgeA.jE >= nodeCountA )
        inA.parseError( "%s:\nedge (%i, %i) joins nodes outside the %i nodes of the graph", readerA, edgeA.iE, edgeA.jE,
                        nodeCountA );
}

void egp_RawGraph::readNodesAndEdges( esm_InStream& inA, const char* readerA )
{
    const bool textL = inA.ascii();
    if( textL ) inA.expect( "number of nodes =" );
    const int32 nodesL = esm_readCount( inA, textL ? minTextNodeBytes : minBinaryNodeBytes, readerA );
    // The old nodes and edges go only after the node count was accepted. A failure further on
    // leaves the graph with the part read so far, its edges not yet linked.
    initNodes( 0 );
    // The nodes are made as they arrive, so that a count from a stream of
    // unknown length allocates no more than the stream holds.
    for( int32 iL = 0; iL < nodesL; ++iL )
    {
        if( textL )
        {
            inA.expect( "node index" );
            int32 indexL = 0;
            inA.read( indexL );
            if( indexL != iL ) throw ert_Error( "%s: wrong node index '%i' read; '%i' expected", readerA, indexL, iL );
            inA.expect( ":" );
        }
        appendNode().read( inA );
    }
    if( textL ) inA.expect( "number of edges =" );
    const int32 edgesL = esm_readCount( inA, textL ? minTextEdgeBytes : minBinaryEdgeBytes, readerA );
    // One edge serves as buffer for the whole loop; appendEdge takes its two indices into a new
    // edge.
    egp_Edge edgeL;
    for( int32 iL = 0; iL < edgesL; ++iL )
    {
        if( textL )
        {
            inA.expect( "edge index" );
            int32 indexL = 0;
            inA.read( indexL );
            if( indexL != iL ) throw ert_Error( "%s: wrong edge index '%i' read; '%i' expected", readerA, indexL, iL );
            inA.expect( ":" );
        }
        readCheckedEdge( inA, edgeL, nodesL, readerA );
        appendEdge( edgeL.iE, edgeL.jE );
    }
    linkEdges();
}

void egp_RawGraph::writeNodesAndEdges( esm_OutStream& outA, const char* nodeLeadA ) const
{
    // The caller supplies the text before a node's index, so a derived form can put a line feed
    // ahead of it; "node index" must remain in it for the reader. Binary holds no running indices,
    // just counts and contents.
    const egp_NodePtrArr& nodesL = nodeArr();
    const egp_EdgePtrArr& edgesL = edgeArr();
    if( !outA.ascii() )
    {
        outA.write( nodeCount() );
        for( const egp_NodePtr& nodeL : nodesL ) nodeL->write( outA );
        outA.write( edgeCount() );
        for( const egp_EdgePtr& edgeL : edgesL ) edgeL->write( outA );
        return;
    }
    outA.write( "number of nodes = " );
    outA.write( nodeCount() );
    outA.write( "\n" );
    for( int32 iL = 0; iL < nodesL.size(); ++iL )
    {
        outA.write( nodeLeadA );
        outA.write( iL );
        outA.write( ": " );
        nodesL[ iL ]->write( outA );
        outA.write( "\n" );
    }
    outA.write( "number of edges = " );
    outA.write( edgeCount() );
    outA.write( "\n" );
    for( int32 iL = 0; iL < edgesL.size(); ++iL )
    {
        outA.write( "edge index " );
        outA.write( iL );
        outA.write( ": " );
        edgesL[ iL ]->write( outA );
        outA.write( "\n" );
    }
}

esm_OutStream& egp_RawGraph::write( esm_OutStream& outA ) const
{
    // Checked before the first output, so a refused tag leaves nothing half written.
    checkLineTag( rawTagE, "raw tag", outA );
    ebs_Object::write( outA );
    ebs_Version( rawGraphVersion ).write( outA );
    if( outA.ascii() ) outA.write( "raw tag = " );
    outA.write( rawTagE.cStr() );
    // Written in binary too: no length is stored, so the line feed is what ends the tag for the
    // reader.
    outA.write( "\n" );
    writeNodesAndEdges( outA, "node index " );
    return outA;
}

esm_InStream& egp_RawGraph::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_Version versionL;
    versionL.read( inA );
    // The version is tested before the tag and lists are touched, so a newer form is refused with
    // the graph's contents still in place.
    ebs_Version( rawGraphVersion ).checkNewer( versionL, classId() );
    readLineTag( inA, "raw tag =", rawTagE );
    readNodesAndEdges( inA, "egp_RawGraph::read( esm_InStream& inA )" );
    return inA;
}
