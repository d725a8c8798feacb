#ifndef EGP_RAW_GRAPH_H
#define EGP_RAW_GRAPH_H

#include "Basic/String.h"
#include "Basic/TmplList.h"
#include "Basic/TypedArr.h"
#include "GraphPoints/Edge.h"
#include "GraphPoints/Graph.h"
#include "GraphPoints/Node.h"

// The kinds of graph comparison of egp_RawGraph::equal.
enum egp_EqualType : int32
{
    // Equal node and edge counts and, edge by edge, equal i and j.
    egp_EQUAL_TOPOLOGY = 1,
};

// Appends the type's name ("EqualTopology"); another value raises ert_Error
// "undefined equality type".
ebs_String& operator<<( ebs_String& stringA, egp_EqualType equalTypeA );

// A graph of nodes in index order, edges between them and a raw tag.
//
// Nodes and edges are held in lists in index order; node and edge access by
// index walks the lists' cursors (constant time for indices in order). The
// index arrays are caches of the lists for random access: an empty array is
// rebuilt on first use and kept until the structure changes (initNodes,
// insertNode, newNode, initEdges, addEdge, free).
//
// Invariant: every edge index lies in [0, nodeCount); every operation that
// takes indices from outside (callers, streams) checks them.
//
// Threads: const operations rebuild the index arrays, so one graph serves
// one thread at a time, also for reading.
//
// Stored form (class header, the version record 1.00 and a blank, then):
// text "raw tag = " and the tag as it is, a line feed; "number of nodes = "
// n, a line feed; per node "node index " i ": ", the node with its class
// header, a line feed; "number of edges = " m, a line feed; per edge "edge
// index " i ": " and the edge's text, a line feed. Binary: the tag's
// characters and a byte 10; int32 n and the nodes with their headers; int32
// m and the edges. A tag that this form cannot carry (a line feed, a
// carriage return or a NUL, and in text a leading blank or TAB, which the
// reader skips) is refused on writing.
class egp_RawGraph : public ebs_Class< egp_RawGraph, egp_ID_RAW_GRAPH, egp_Graph >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) :";

    egp_RawGraph() = default;
    // Empty, then the assignment.
    egp_RawGraph( const egp_RawGraph& graphA );
    ~egp_RawGraph() override = default;
    // The assignment from any object, of the target's own class.
    egp_RawGraph& operator=( const egp_RawGraph& graphA );

    // Accepts any raw graph (a spatial one too) and copies its raw part
    // (copyFrom); anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The other must be a raw graph (of any kind): equalStructure.
    EBS_DECLARE_EQUALITY( egp_RawGraph )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Refuses a newer version than 1.00; node and edge counts are checked
    // against what the stream has left, node and edge indices against the
    // running index, and edge indices against the node count.
    esm_InStream& read( esm_InStream& inA ) override;
    // Empties the raw tag and removes every node and edge.
    void free() override;

    // egp_RawNode.
    const ebs_ClassId& nodeClassId() const override;
    int32 nodeCount() const override { return nodeListE.count(); }
    int32 edgeCount() const override { return edgeListE.count(); }

    // ---- structure
    // Drops an index array; the next use rebuilds it.
    virtual void resetNodeArr();
    void resetEdgeArr();
    // Removes every node and edge, then appends countA new nodes of the
    // node class. A negative count raises ert_RangeError.
    virtual void initNodes( int32 countA );
    // A new node of the node class that gets index indexA (the node count
    // appends); every edge index i or j at least indexA grows by one. An
    // index outside [0, nodeCount] raises ert_RangeError.
    virtual egp_RawNode& insertNode( int32 indexA );
    // A new node of the node class, appended.
    virtual egp_RawNode& newNode();
    // Removes every edge, then appends countA edges (0, 0), not linked. A
    // negative count, or edges in a graph without nodes, raise
    // ert_RangeError.
    void initEdges( int32 countA );
    // The index of the edge that joins iA and jA in either direction, which
    // is then left alone; else a new edge (iA, jA), linked to its nodes. An
    // index outside [0, nodeCount) raises ert_RangeError.
    int32 addEdge( int32 iA, int32 jA );
    // Points every edge at the nodes of its indices.
    void linkEdges();

    // ---- access; an index out of range raises ert_RangeError
    egp_RawNode& node( int32 indexA );
    const egp_RawNode& node( int32 indexA ) const;
    const egp_Edge& edge( int32 indexA ) const;
    // The index arrays (rebuilt when empty).
    const egp_NodePtrArr& nodeArr() const;
    const egp_EdgePtrArr& edgeArr() const;
    // The index of the first node with the id; -1 when there is none.
    int32 nodeIndex( int32 idA ) const;
    // The ids of the nodes selected by the mask, in index order.
    ebs_IntArr nodeIds( ebs_BitField maskA = egp_ALL_GROUPS ) const;
    // For each id of the list the index of the first node (in index order)
    // that has it and belongs to some group; -1 when none does. A node whose
    // group bit field is 0 is never found, and shifts no other node.
    ebs_IntArr nodeIndices( const ert_TmplArr< int32 >& idsA ) const;

    // ---- copies and comparisons
    // Nothing for the graph itself. Shares the attachment; when
    // equalStructure holds that is all. Otherwise copies the raw tag, makes
    // the source's number of nodes of its own node class and the source's
    // edges, links them, and copies id and group bit field node by node.
    void copyFrom( const egp_RawGraph& graphA );
    // Equal raw tags, node and edge counts, node by node equal id and group
    // bit field, edge by edge equal i and j.
    static bool equalStructure( const egp_RawGraph& aA, const egp_RawGraph& bA );
    // egp_EQUAL_TOPOLOGY: equal node and edge counts and edge by edge equal
    // i and j (ids, groups, tags and positions are not compared); false for
    // a graph that is not a raw graph. Other types raise ert_Error.
    bool equal( const egp_Graph& graphA, egp_EqualType equalTypeA ) const;

protected:
    // A new node of the node class appended, without the virtual newNode.
    egp_RawNode& appendNode();
    // A new edge (iA, jA) appended; the indices must be valid. Not linked.
    void appendEdge( int32 iA, int32 jA );
    // A tag of the stored forms that write it as a line; refuses tags that
    // the line cannot carry, naming the writer signatureA.
    void checkLineTag( const ebs_String& tagA, const char* nameA, esm_OutStream& outA,
                       const char* signatureA = "esm_OutStream& egp_RawGraph::write( esm_OutStream& outA ) const" ) const;
    // The tag line of the stored forms: text after labelA and blanks,
    // binary the bytes before the next line feed.
    static void readLineTag( esm_InStream& inA, const char* labelA, ebs_String& tagA );
    // n nodes and m edges of the older forms, each introduced in text by
    // "node index" or "edge index", its running index and ":", then linked;
    // the errors name readerA.
    void readNodesAndEdges( esm_InStream& inA, const char* readerA );
    // Their stored form: text "number of nodes = " n, per node nodeLeadA, its
    // index, ": " and the node, "number of edges = " m and per edge "edge
    // index " i ": " and the edge, each ended by a line feed; binary the
    // counts, nodes and edges.
    void writeNodesAndEdges( esm_OutStream& outA, const char* nodeLeadA ) const;
    // The edge read from the stream, checked against the node count.
    static void readCheckedEdge( esm_InStream& inA, egp_Edge& edgeA, int32 nodeCountA, const char* readerA );

    // The index arrays, caches of the lists.
    mutable egp_NodePtrArr nodeArrE;
    mutable egp_EdgePtrArr edgeArrE;
    ert_TmplList< egp_NodePtr > nodeListE;
    ert_TmplList< egp_EdgePtr > edgeListE;

public:
    ebs_String rawTagE;
};

// A node's id and index, for the lookups by id.
struct egp_IdIndex
{
    int32 idE;
    int32 indexE;
};
typedef ert_TmplArr< egp_IdIndex > egp_IdIndexArr;

// The graph's nodes that belong to some group (and, with nonNegativeA, have
// an id of at least 0) as (id, index), sorted by id, then index. The array
// keeps its block: within its capacity nothing is allocated.
void egp_sortedIdIndices( const egp_RawGraph& graphA, egp_IdIndexArr& sortedA, bool nonNegativeA );
// The smallest index of the id in such an array; -1 when it is absent.
int32 egp_firstIndexOf( const egp_IdIndexArr& sortedA, int32 idA );

#endif
