#ifndef EGP_EDGE_H
#define EGP_EDGE_H

#include "Basic/RefCounter.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplPtr.h"
#include "GraphPoints/Node.h"

class esm_InStream;
class esm_OutStream;

// An edge of a graph: the indices i and j of its two end nodes, and counted
// pointers to those nodes. The indices are the truth; the graph derives the
// pointers from them (egp_RawGraph::linkEdges). Not an object: edges are
// stored without class header, text "connection " i ", " j, binary the two
// int32. Only graphs set the indices of their edges, always within their
// node count.
class egp_Edge : public ert_RefCounter
{
public:
    egp_Edge() = default;
    egp_Edge( int32 iA, int32 jA ) : iE( iA ), jE( jA ) {}
    // i and j; the node pointers stay null.
    egp_Edge( const egp_Edge& edgeA ) : ert_RefCounter(), iE( edgeA.iE ), jE( edgeA.jE ) {}
    // Copies i and j and clears both node pointers.
    egp_Edge& operator=( const egp_Edge& edgeA );
    ~egp_Edge() override = default;

    // egp_Edge's row of the class table.
    virtual const ebs_ClassId& classId() const;
    virtual esm_OutStream& write( esm_OutStream& outA ) const;
    // Text "connection", i, ",", j; binary two int32. Sets the indices only;
    // the node pointers are cleared.
    virtual esm_InStream& read( esm_InStream& inA );

    // Equal i and equal j.
    bool operator==( const egp_Edge& edgeA ) const { return iE == edgeA.iE && jE == edgeA.jE; }
    // Whether the edge joins the two nodes, in either direction.
    bool joins( int32 aA, int32 bA ) const { return ( iE == aA && jE == bA ) || ( iE == bA && jE == aA ); }

    int32 i() const { return iE; }
    int32 j() const { return jE; }
    // The end nodes as last linked (null before).
    const egp_NodePtr& node1() const { return node1E; }
    const egp_NodePtr& node2() const { return node2E; }

private:
    friend class egp_RawGraph;

    egp_NodePtr node1E;
    egp_NodePtr node2E;
    int32 iE = 0;
    int32 jE = 0;
};

// A counting pointer to an edge; graphs hold their edges through it.
class egp_EdgePtr : public ert_TmplPtr< egp_Edge >
{
public:
    egp_EdgePtr() = default;
    egp_EdgePtr( egp_Edge* edgeA ) : ert_TmplPtr< egp_Edge >( edgeA ) {}
    egp_EdgePtr( const egp_EdgePtr& ) = default;
    egp_EdgePtr( egp_EdgePtr&& ) = default;
    egp_EdgePtr& operator=( const egp_EdgePtr& ) = default;
    egp_EdgePtr& operator=( egp_EdgePtr&& ) = default;
    ~egp_EdgePtr() override = default;
};

typedef ert_TmplArr< egp_EdgePtr > egp_EdgePtrArr;

#endif
