#ifndef EGP_OBJ_GRAPH_H
#define EGP_OBJ_GRAPH_H

#include "Basic/ObjectRef.h"
#include "Basic/String.h"
#include "GraphPoints/SpatialGraph.h"

// A spatial node that carries an object of any class (an owning reference,
// null by default).
//
// Stored form: the spatial node's, then the reference in its own form (text
// "ebs_ObjectRef to " and the object with its header, or "NULL "; binary the
// reference's header, a bool and the object).
class egp_ObjNode : public ebs_Class< egp_ObjNode, egp_ID_OBJ_NODE, egp_SpatialNode >
{
public:
    static constexpr const char* assignSignature = nullptr;

    egp_ObjNode() = default;
    // The spatial part, and a clone of the object.
    egp_ObjNode( const egp_ObjNode& nodeA ) : ert_RefCounter(), ebs_Class( nodeA ), objectRefE( nodeA.objectRefE ) {}
    // Id, groups, position and a clone of the other's object (or null).
    egp_ObjNode& operator=( const egp_ObjNode& nodeA );

    // An object node: as the typed assignment. A spatial node: id, groups
    // and position, the object stays. Another node: id and groups. Anything
    // else raises the raw node's "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // With an object node: spatial node equality and equal references (the
    // same object or none, or equal objects). With another node: as the
    // spatial node.
    EBS_DECLARE_EQUALITY( egp_ObjNode )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Resolves the file references inside the object.
    void embed() override;
    // Releases the object; the reference becomes null.
    void free() override;

    // The spatial part as the typed assignment, then a new object of the
    // source object's class given its contents through its copy (which for
    // some classes copies deeper than assignment); no object for a source
    // without one.
    void deepCopy( const egp_ObjNode& nodeA );

    // The node's object, or null.
    ebs_Object* object() const { return objectRefE.objectPtr(); }

    ebs_ObjectRef objectRefE;
};

// A spatial graph whose nodes are object nodes, with a third tag and two
// references: a generic object that every node made by newNode or
// insertNode receives a clone of, and a global object of the graph as a
// whole. Nothing in the system creates or reads object graphs besides model
// data and tools; which objects nodes carry is open.
//
// Copies (operator= from an object graph, and copy):
// - when the two graphs have equal topology (egp_RawGraph::equal with
//   egp_EQUAL_TOPOLOGY), the raw tag, the principal matrix and the spatial
//   tag are copied, and node by node id, groups, position and the object
//   (a clone by assignment; by copy a new object filled through its own
//   copy);
// - otherwise the full spatial copy runs first (new nodes without
//   objects), then node by node the object as above, or none;
// - then the obj tag and both references (clones) in every case.
// Assigning a spatial graph that is no object graph copies the spatial part
// and keeps every node's object when the topology is equal; otherwise the
// full spatial copy makes new nodes without objects. A raw graph gives its
// raw part.
//
// Stored form (class header, then the version record 1.02 and a blank):
// - text: "raw tag = ", "spatial tag = ", "obj tag = ", each tag as a line;
//   "principal matrix = " and the matrix object, a line feed; "number of
//   nodes = " n, a line feed; per node a line feed, "node index " i ": ", the
//   node with its header, a line feed; "number of edges = " m, a line feed;
//   per edge "edge index " i ": connection i, j" and a line feed; "generic
//   object ref = " and "global object ref = ", each reference and a line
//   feed.
// - binary: the three tags, each ended by a byte 10; the matrix object;
//   int32 n and the nodes; int32 m and the edges; both references.
// Reading takes versions up to 1.02: version 1.00 holds neither reference
// (both become null), 1.01 only the generic one. Counts are checked against
// what the stream has left, indices against the running index and edge
// indices against the node count. A tag that its line cannot carry (a line
// break, a NUL, in text a leading blank) is refused before anything is
// written.
class egp_ObjGraph : public ebs_Class< egp_ObjGraph, egp_ID_OBJ_GRAPH, egp_SpatialGraph >
{
public:
    static constexpr const char* assignSignature = nullptr;

    egp_ObjGraph() = default;
    // Empty, then the assignment.
    egp_ObjGraph( const egp_ObjGraph& graphA );
    ~egp_ObjGraph() override = default;
    egp_ObjGraph& operator=( const egp_ObjGraph& graphA );

    // See the copies above; anything that is no raw graph raises the raw
    // graph's "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // With an object graph: spatial graph equality, equal obj tags and node
    // by node object node equality. Otherwise as the spatial graph.
    EBS_DECLARE_EQUALITY( egp_ObjGraph )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // The deep copy; only an object graph is accepted, else ert_Error
    // "ebs_Object& egp_ObjGraph::copy( const ebs_Object& objectA ): cannot
    // convert class".
    ebs_Object& copy( const ebs_Object& objectA ) override;
    // Resolves the file references inside every node's object; the graph's
    // own two references are left alone.
    void embed() override;
    // The spatial graph's free, and the obj tag emptied.
    void free() override;

    // egp_ObjNode.
    const ebs_ClassId& nodeClassId() const override;
    // As the raw graph, then the new node gets a clone of the generic object
    // (null when there is none). initNodes makes nodes without objects.
    egp_ObjNode& insertNode( int32 indexA ) override;
    egp_ObjNode& newNode() override;

    // That of the spatial graph.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    // Not available: raises ert_NotImplementedError.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    using egp_SpatialGraph::paint;

    // ---- access; an index out of range raises ert_RangeError
    egp_ObjNode& node( int32 indexA );
    const egp_ObjNode& node( int32 indexA ) const;

    ebs_String objTagE;
    ebs_ObjectRef genericObjectRefE;
    ebs_ObjectRef globalObjectRefE;

private:
    // The copy of an object graph, by node assignment or deep node copies.
    void copyGraph( const egp_ObjGraph& graphA, bool deepA );
    static egp_ObjNode& objNode( const egp_NodePtr& nodeA ) { return static_cast< egp_ObjNode& >( *nodeA ); }
};

#endif
