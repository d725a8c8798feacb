#ifndef EGP_NODE_H
#define EGP_NODE_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplPtr.h"
#include "Basic/ValueTypes.h"
#include "GraphPoints/ClassRegistry.h"
#include "Tensor/Points.h"

// The group every node created by a graph or read from a stream belongs to.
constexpr uint32 egp_DEFAULT_GROUP = 0x80000000u;
// The mask that selects every node whose group bit field is not 0.
constexpr uint32 egp_ALL_GROUPS = 0xFFFFFFFFu;

// A graph node: a free id (ids need not be unique or ordered and are
// independent of the node's index) and the groups it belongs to. A node is
// selected by a mask when its group bit field and the mask share a bit.
//
// Stored form after the class header (no version): text "id = " id, a line
// feed, "group bit field = " bits ("0X%X"), a line feed; binary the int32 id
// and the uint32 bits. Reading takes the class header only when one of
// egp_RawNode or a derived class is there, accepts "no groups" for the bits
// (0), and then always sets egp_DEFAULT_GROUP: every node read belongs to it.
class egp_RawNode : public ebs_Class< egp_RawNode, egp_ID_RAW_NODE >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& egp_RawNode::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    egp_RawNode() = default;
    egp_RawNode( const egp_RawNode& nodeA ) : ert_RefCounter(), ebs_Class(), idE( nodeA.idE ), groupBFE( nodeA.groupBFE ) {}
    // Copies id and group bit field.
    egp_RawNode& operator=( const egp_RawNode& nodeA );

    // The other must be a node (of any kind): equal ids and group bit fields.
    EBS_DECLARE_EQUALITY( egp_RawNode )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Whether the node belongs to one of the mask's groups.
    bool selected( ebs_BitField maskA ) const { return ( groupBFE.word() & maskA.word() ) != 0; }

    int32 idE = 0;
    ebs_BitField groupBFE = ebs_BitField( egp_DEFAULT_GROUP );

protected:
    // The raw node's stored fields, read after its optional header.
    void readRawFields( esm_InStream& inA );
};

// A node with a 3D position, default (0, 0, 0).
//
// Stored form: the raw node's, then text "position " and the position
// "( x, y, z )", a line feed; binary the three floats and a bool false (one
// byte 0). Text reading takes "position", "(", x, ",", y, then z only when
// a "," follows (else z = 0), and ")". A true bool in binary is the old file
// format, which is refused.
class egp_SpatialNode : public ebs_Class< egp_SpatialNode, egp_ID_SPATIAL_NODE, egp_RawNode >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& egp_SpatialNode::operator=( const ebs_Object& objectA ) :";

    egp_SpatialNode() = default;
    egp_SpatialNode( const egp_SpatialNode& nodeA ) : ert_RefCounter(), ebs_Class( nodeA ), positionE( nodeA.positionE ) {}
    egp_SpatialNode& operator=( const egp_SpatialNode& nodeA );

    // A spatial node: id, group bit field and position; any other node: id
    // and group bit field (the raw node's assignment and its error).
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // With a spatial node also the positions, each coordinate by the
    // tolerant rule; with another node as the raw node.
    EBS_DECLARE_EQUALITY( egp_SpatialNode )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    ets_Float3DVec positionE;
};

// A counting pointer to a node; graphs hold their nodes through it.
class egp_NodePtr : public ert_TmplPtr< egp_RawNode >
{
public:
    egp_NodePtr() = default;
    egp_NodePtr( egp_RawNode* nodeA ) : ert_TmplPtr< egp_RawNode >( nodeA ) {}
    egp_NodePtr( const egp_NodePtr& ) = default;
    egp_NodePtr( egp_NodePtr&& ) = default;
    egp_NodePtr& operator=( const egp_NodePtr& ) = default;
    egp_NodePtr& operator=( egp_NodePtr&& ) = default;
    ~egp_NodePtr() override = default;

    // A new node of the class, held by this pointer alone. The class must be
    // egp_RawNode or derived from it, else ert_Error; the library must be
    // registered (egp_init).
    egp_NodePtr& create( const ebs_ClassId& classIdA );
};

typedef ert_TmplArr< egp_NodePtr > egp_NodePtrArr;

// The text form of a position: "(", x, ",", y, then z when a "," follows
// (else 0), and ")"; binary three floats.
void egp_readPosition( esm_InStream& inA, ets_Float3DVec& positionA );
// A group bit field in text ("no groups" is 0) or binary, with
// egp_DEFAULT_GROUP set.
ebs_BitField egp_readGroups( esm_InStream& inA );

#endif
