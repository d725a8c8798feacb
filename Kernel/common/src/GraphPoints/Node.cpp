/*
 * Implements the nodes of a graph, their copying, comparison and stored form, and the pointer that
 * creates them by class. Each node class handles its own fields and leaves the rest to its base,
 * so a spatial node's data is the raw node's fields followed by the position. Assignment and
 * comparison accept nodes of another kind and then work on the part both share. The two stream
 * helpers read a position and a group bit field in text or binary.
 */
#include "GraphPoints/Node.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/Points.h"

// ================================================================ stream helpers

void egp_readPosition( esm_InStream& inA, ets_Float3DVec& positionA )
{
    if( !inA.ascii() )
    {
        inA.read( positionA.xE );
        inA.read( positionA.yE );
        inA.read( positionA.zE );
        return;
    }
    // Text goes through a local, so a syntax error that throws leaves positionA unchanged, and a
    // two-coordinate position keeps the local's z of 0.
    ets_Float3DVec pL;
    inA.expect( "(" );
    inA.read( pL.xE );
    inA.expect( "," );
    inA.read( pL.yE );
    if( inA.accept( "," ) ) inA.read( pL.zE );
    inA.expect( ")" );
    positionA = pL;
}

ebs_BitField egp_readGroups( esm_InStream& inA )
{
    ebs_BitField groupsL;
    // The ascii test comes first so that binary data is never searched for the words.
    if( !inA.ascii() || !inA.accept( "no groups" ) ) groupsL.read( inA );
    // Stored bits of 0x5 come back as 0x80000005, and "no groups" as 0x80000000, so a node that
    // was in no group is in one after reading.
    groupsL.set( egp_DEFAULT_GROUP, true );
    return groupsL;
}

// ================================================================ egp_RawNode

egp_RawNode& egp_RawNode::operator=( const egp_RawNode& nodeA )
{
    idE = nodeA.idE;
    groupBFE = nodeA.groupBFE;
    return *this;
}

bool egp_RawNode::operator==( const ebs_Object& objectA ) const
{
    const egp_RawNode* nodeL = ebs_cast< egp_RawNode >( &objectA );
    return nodeL != nullptr && nodeL->idE == idE && nodeL->groupBFE == groupBFE;
}

esm_OutStream& egp_RawNode::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( !outA.ascii() )
    {
        outA.write( idE );
        outA.write( groupBFE.word() );
        return outA;
    }
    outA.write( "id = " );
    outA.write( idE );
    outA.write( "\ngroup bit field = " );
    groupBFE.write( outA );
    outA.write( "\n" );
    return outA;
}

void egp_RawNode::readRawFields( esm_InStream& inA )
{
    // Nodes stored without their header are read too.
    ebs_ClassId headerL;
    // The class id is only peeked at, so when no node header is there the stream still stands at
    // the id.
    if( headerL.peek( inA ).isA( egp_RawNode::staticClassId() ) ) ebs_Object::read( inA );
    int32 idL = 0;
    if( inA.ascii() ) inA.expect( "id =" );
    inA.read( idL );
    if( inA.ascii() ) inA.expect( "group bit field =" );
    groupBFE = egp_readGroups( inA );
    // Both fields are set only after both were read, so a read that throws leaves the node's id
    // and groups as they were.
    idE = idL;
}

esm_InStream& egp_RawNode::read( esm_InStream& inA )
{
    readRawFields( inA );
    return inA;
}

// ================================================================ egp_SpatialNode

egp_SpatialNode& egp_SpatialNode::operator=( const egp_SpatialNode& nodeA )
{
    egp_RawNode::operator=( static_cast< const egp_RawNode& >( nodeA ) );
    positionE = nodeA.positionE;
    return *this;
}

ebs_Object& egp_SpatialNode::operator=( const ebs_Object& objectA )
{
    if( const egp_SpatialNode* nodeL = ebs_cast< egp_SpatialNode >( &objectA ) ) return *this = *nodeL;
    // The position is not touched on this path, as a raw node has none to give.
    return egp_RawNode::operator=( objectA );
}

bool egp_SpatialNode::operator==( const ebs_Object& objectA ) const
{
    if( !egp_RawNode::operator==( objectA ) ) return false;
    const egp_SpatialNode* nodeL = ebs_cast< egp_SpatialNode >( &objectA );
    // Against a node without a position the raw comparison decides, so two nodes at different
    // places can both equal the same raw node.
    return nodeL == nullptr || nodeL->positionE == positionE;
}

esm_OutStream& egp_SpatialNode::write( esm_OutStream& outA ) const
{
    egp_RawNode::write( outA );
    if( !outA.ascii() )
    {
        outA << positionE;
        outA.write( false ); // the old format's trailer flag
        return outA;
    }
    outA.write( "position " );
    outA << positionE;
    outA.write( "\n" );
    return outA;
}

esm_InStream& egp_SpatialNode::read( esm_InStream& inA )
{
    readRawFields( inA );
    if( inA.ascii() ) inA.expect( "position" );
    egp_readPosition( inA, positionE );
    if( !inA.ascii() )
    {
        bool oldFormatL = false;
        // The flag has to be consumed even when false, or whatever follows the node would be read
        // one byte off.
        inA.read( oldFormatL );
        if( oldFormatL ) throw ert_Error( "egp_SpatialNode::read( esm_InStream&, esm_IOType ): old file format" );
    }
    return inA;
}

// ================================================================ egp_NodePtr

egp_NodePtr& egp_NodePtr::create( const ebs_ClassId& classIdA )
{
    if( !classIdA.isA( egp_RawNode::staticClassId() ) )
        throw ert_Error( "egp_NodePtr::create( const ebs_ClassId& classIdA ): request to create a class '%s' that is not "
                         "derived from egp_RawNode",
                         classIdA.name() );
    ebs_Object* objectL = classIdA.create();
    egp_RawNode* nodeL = ebs_cast< egp_RawNode >( objectL );
    if( nodeL == nullptr )
    {
        // The object is not yet held by a pointer here, so it has to be deleted by hand before the
        // throw. The node held so far is replaced only at adopt, so a failed create keeps it.
        delete objectL;
        throw ert_InternalError( "egp_NodePtr::create( const ebs_ClassId& classIdA ):\nclass '%s' made an object that is "
                                 "not a node",
                                 classIdA.name() );
    }
    adopt( nodeL );
    return *this;
}
