// The stored forms of the perceptron's nodes, layers and networks.

#include <cstdio>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/Version.h"
#include "NeuralNet/Fields.h"
#include "NeuralNet/MlpNet.h"

namespace
{

// Versions times 100, so 102 stands for 1.02. The node and layer reads compare the stream's
// version with these constants to decide whether an activator type follows, so raising one also
// needs a change in read: with nodeVersion at 102, data of version 101 would wrongly take the
// branch for old data.
constexpr int32 nodeVersion = 101;
constexpr int32 layerVersion = 102;
constexpr int32 netVersion = 101;

const char* const layerReadSignatureS = "esm_InStream& enn_MlpLayer::read( esm_InStream& inA )";
const char* const netReadSignatureS = "esm_InStream& enn_MlpNet::read( esm_InStream& inA )";

// The smallest binary forms: a node (header, version, threshold, an empty
// weight array) and a layer (header, version, three counts).
constexpr int64 nodeMinBytes = 6 + 4 + 4 + 6 + 4;
constexpr int64 layerMinBytes = 6 + 4 + 12;

// A count read from the stream that must not be negative.
int32 readCount( esm_InStream& inA, const char* whatA, const char* signatureA )
{
    // The sign is tested here because the counts end up as node and weight dimensions; zero
    // passes, since a layer without counts is a valid stored state.
    const int32 countL = esm_readSize( inA, whatA, signatureA );
    if( countL < 0 ) inA.parseError( "%s:\nthe %s %i is negative", signatureA, whatA, countL );
    return countL;
}

// "<word> <index>:" as labels of list elements.
void expectIndexLabel( esm_InStream& inA, const char* wordA, int32 indexA )
{
    // 48 characters are ample: "layer", a blank, at most 11 characters of an int32, the colon and
    // the end mark.
    char labelL[ 48 ];
    // The label carries the running index, so a list with a gap or in another order does not
    // match. It stops at the colon; the blank that writeIndexLabel adds is left to the next read.
    std::snprintf( labelL, sizeof( labelL ), "%s %i:", wordA, indexA );
    inA.expect( labelL );
}

void writeIndexLabel( esm_OutStream& outA, const char* wordA, int32 indexA )
{
    char labelL[ 48 ];
    std::snprintf( labelL, sizeof( labelL ), "%s %i: ", wordA, indexA );
    outA.write( labelL );
}

} // namespace

// ================================================================ enn_MlpNode

esm_OutStream& enn_MlpNode::write( esm_OutStream& outA ) const
{
    enn_Node::write( outA );
    ebs_writeVersion( outA, staticClassId(), nodeVersion );
    enn_writeField( outA, "threshold =      ", thresholdE );
    if( outA.ascii() ) outA.write( "weight arr =     " );
    outA << weightArrE;
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

// Everything is read into locals first and moved into the node at the end, so an exception from
// the stream leaves the old weights and threshold in place.
esm_InStream& enn_MlpNode::read( esm_InStream& inA )
{
    enn_Node::read( inA );
    const int32 versionL = ebs_version( inA, staticClassId(), nodeVersion );
    if( versionL < nodeVersion ) enn_skipActivatorType( inA );
    float thresholdL = 0;
    enn_readField( inA, "threshold =      ", thresholdL );
    ebs_FloatArr weightsL;
    enn_expectLabel( inA, "weight arr =     " );
    inA >> weightsL;
    weightArrE = std::move( weightsL );
    thresholdE = thresholdL;
    // The momentum steps belong to the replaced weights and may have another count, so training
    // restarts from zero steps.
    prevWeightStepArrE.size( 0 );
    prevThresholdStepE = 0;
    return inA;
}

// ================================================================ enn_MlpLayer

esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const
{
    // Tested before the first byte goes out, so a refused layer leaves the stream untouched. The
    // text form has no node count of its own: with 2 nodes and an out count of 3, read would wait
    // for a "node 2:" that was never written.
    if( nodeArrE.size() > 0 && nodeArrE.size() != outNodesE )
        throw ert_Error( "esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const: nodeArrE.size() '%i' != "
                         "outNodesE '%i'",
                         nodeArrE.size(), outNodesE );
    enn_Layer::write( outA );
    ebs_Version( layerVersion ).write( outA );
    if( !outA.ascii() )
    {
        outA.write( inNodesE );
        outA.write( outNodesE );
        // The separate node count lets a layer without nodes keep its out count: in 4, out 3,
        // nodes 0 comes back as a layer that can still create its 3 nodes.
        outA.write( nodeArrE.size() );
        for( const enn_MlpNode& nodeL : nodeArrE ) outA << nodeL;
        return outA;
    }
    outA.write( " innodes = " );
    outA.write( inNodesE );
    outA.write( " outnodes = " );
    outA.write( outNodesE );
    if( nodeArrE.size() == 0 )
    {
        outA.write( " prenatal\n" );
        return outA;
    }
    outA.write( "\n" );
    for( int32 iL = 0; iL < nodeArrE.size(); ++iL )
    {
        writeIndexLabel( outA, "node", iL );
        outA << nodeArrE[ iL ];
        outA.write( "\n" );
    }
    return outA;
}

// Fills locals and replaces the members only after the last node has been read, so an exception
// part way keeps the previous layer whole.
esm_InStream& enn_MlpLayer::read( esm_InStream& inA )
{
    enn_Layer::read( inA );
    const int32 versionL = ebs_version( inA, staticClassId(), layerVersion );
    if( inA.ascii() ) inA.expect( "innodes =" );
    const int32 inL = readCount( inA, "in count", layerReadSignatureS );
    if( inA.ascii() ) inA.expect( "outnodes =" );
    const int32 outL = readCount( inA, "out count", layerReadSignatureS );
    if( versionL < layerVersion ) enn_skipActivatorType( inA );
    // Text holds "prenatal" or out count nodes, binary a count of its own;
    // the nodes grow as they are read, so that a count cannot ask for more
    // than the stream holds.
    int32 countL = outL;
    if( inA.ascii() )
    {
        // The out count has already been read and is kept; only the number of nodes to read drops
        // to 0.
        if( inA.accept( "prenatal" ) ) countL = 0;
    }
    else
    {
        countL = esm_readCount( inA, nodeMinBytes, layerReadSignatureS );
    }
    ert_TmplArr< enn_MlpNode > nodesL;
    for( int32 iL = 0; iL < countL; ++iL )
    {
        if( inA.ascii() ) expectIndexLabel( inA, "node", iL );
        nodesL.reserveOneMore( layerReadSignatureS );
        // Nodes 0 to iL - 1 are already filled and have to survive this growth by one.
        nodesL.size( iL + 1, true );
        inA >> nodesL[ iL ];
    }
    inNodesE = inL;
    outNodesE = outL;
    nodeArrE = std::move( nodesL );
    // One zero output per node read, so outputs() shows no values of the former nodes before the
    // next recall.
    outArrE.size( nodeArrE.size() );
    outArrE.fill( 0 );
    return inA;
}

// ================================================================ enn_MlpNet

esm_OutStream& enn_MlpNet::write( esm_OutStream& outA ) const
{
    enn_Net::write( outA );
    ebs_writeVersion( outA, staticClassId(), netVersion );
    const int32 countL = layerListE.count();
    if( !outA.ascii() )
    {
        outA.write( inNodesE );
        outA.write( countL );
        // Binary data hold even a layer without nodes as a full layer with a node count of 0, so
        // read needs no special case.
        for( int32 iL = 0; iL < countL; ++iL ) outA << layerListE[ iL ];
        return outA;
    }
    outA.write( "innodes = " );
    outA.write( inNodesE );
    outA.write( "\n" );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        const enn_MlpLayer& layerL = layerListE[ iL ];
        writeIndexLabel( outA, "layer", iL );
        // The short text form leaves out the in count, because appendLayer derives it from the
        // layer before when the list is read back.
        if( layerL.nodeCount() > 0 )
        {
            outA << layerL;
        }
        else
        {
            outA.write( "prenatal " );
            outA.write( layerL.outNodes() );
            outA.write( " nodes " );
        }
        outA.write( "\n" );
    }
    // The text form stores no layer count, so this word is what ends the list.
    outA.write( "end_of_list\n" );
    return outA;
}

// Builds the whole network in netL and assigns it last, so an exception while reading leaves the
// layers and input count of this network as they were.
esm_InStream& enn_MlpNet::read( esm_InStream& inA )
{
    enn_Net::read( inA );
    ebs_version( inA, staticClassId(), netVersion );
    enn_MlpNet netL;
    if( inA.ascii() ) inA.expect( "innodes =" );
    // Has to be set before the first appendLayer, which gives this count to the first layer.
    netL.inNodesE = readCount( inA, "input count", netReadSignatureS );
    if( inA.ascii() )
    {
        esm_readList( inA, "end_of_list", netReadSignatureS, [ & ] {
            // The number of layers appended so far is the index expected next: after two layers
            // the label must be "layer 2:".
            expectIndexLabel( inA, "layer", netL.layerCount() );
            if( inA.accept( "prenatal" ) )
            {
                const int32 outL = readCount( inA, "out count", netReadSignatureS );
                inA.expect( "nodes" );
                // The new layer gets its in count from its predecessor. The out count is set only
                // when positive, as outNodes( 0 ) raises.
                enn_MlpLayer& layerL = netL.appendLayer();
                // A layer whose out count is still open is written with 0.
                if( outL > 0 ) layerL.outNodes( outL );
                return;
            }
            // appendLayer sets an in count first, then the layer's own read overwrites both counts
            // with the stored ones.
            inA >> netL.appendLayer();
        } );
    }
    else
    {
        const int32 countL = esm_readCount( inA, layerMinBytes, netReadSignatureS );
        for( int32 iL = 0; iL < countL; ++iL ) inA >> netL.appendLayer();
    }
    *this = netL;
    return inA;
}
