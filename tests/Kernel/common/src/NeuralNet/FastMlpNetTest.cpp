// The compact two-layer perceptron: recall, conversions both ways with the
// layered network, stored forms and errors.

#include "NeuralNet/FastMlpNet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Basic/Dot.h"
#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "NetTest.h"
#include "NeuralNet/MlpNet.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using FastMlpNetTest = NetTest;

// A trained-looking two-layer network: weights from the random register,
// thresholds set apart from 0.
enn_MlpNet twoLayers( int32 inA, int32 hiddenA, int32 outA, uint32 seedA )
{
    enn_MlpNet netL;
    netL.inNodes( inA );
    netL.appendLayer( hiddenA );
    netL.appendLayer( outA );
    // Filling the network with random weights creates its nodes, so it must come after the shape
    // is complete and before the thresholds are set.
    netL.randomize( seedA );
    // The thresholds run through -0.25, -0.125, 0, 0.125 and 0.25. These are exact in float, and
    // neighbouring nodes differ, so a threshold taken from the wrong node shows up.
    for( int32 lL = 0; lL < 2; ++lL )
        for( int32 iL = 0; iL < netL.layer( lL ).nodeCount(); ++iL )
            netL.layer( lL ).node( iL ).thresholdE = 0.125f * float( iL % 5 ) - 0.25f;
    return netL;
}

ebs_FloatArr input( int32 sizeA, int32 phaseA )
{
    ebs_FloatArr inL;
    // The remainder lies in 0 to 22, so the values lie in -1 to 1. Since 7 and 23 share no factor,
    // 23 inputs in a row are all different; phaseA shifts the pattern. Example: index 0 with phase
    // 1 gives 1 / 11 - 1, about -0.91.
    for( int32 iL = 0; iL < sizeA; ++iL ) inL.append( float( ( iL * 7 + phaseA ) % 23 ) / 11.0f - 1.0f );
    return inL;
}

} // namespace

TEST_F( FastMlpNetTest, ConversionsRecallBitForBit )
{
    // Hidden counts around the kernel's blocks of eight.
    const int32 shapesL[][ 3 ] = { { 2, 3, 1 }, { 5, 1, 2 }, { 16, 8, 3 }, { 7, 9, 1 }, { 30, 16, 2 }, { 11, 17, 4 },
                                   { 625, 16, 1 } };
    for( const auto& shapeL : shapesL )
    {
        // The hidden count goes into the seed, so the shapes do not all start from the same random
        // sequence.
        const enn_MlpNet netL = twoLayers( shapeL[ 0 ], shapeL[ 1 ], shapeL[ 2 ], 99 + uint32( shapeL[ 1 ] ) );
        enn_FastMlpNet fastL;
        // The cast selects the assignment from a general object, which has to find out at run time
        // that it was given a layered network.
        fastL = static_cast< const ebs_Object& >( netL );
        EXPECT_EQ( fastL.inNodes(), shapeL[ 0 ] );
        EXPECT_EQ( fastL.hiddenNodes(), shapeL[ 1 ] );
        EXPECT_EQ( fastL.outNodes(), shapeL[ 2 ] );
        // Each unit stores its inputs and one threshold. For 2-3-1 that is 3 * ( 2 + 1 ) + 1 * ( 3
        // + 1 ) = 13, for 625-16-1 it is 10016 + 17 = 10033. Lanes that pad the last block of
        // eight are not counted.
        EXPECT_EQ( fastL.weights().size(), shapeL[ 1 ] * ( shapeL[ 0 ] + 1 ) + shapeL[ 2 ] * ( shapeL[ 1 ] + 1 ) );
        for( int32 phaseL = 0; phaseL < 3; ++phaseL )
        {
            const ebs_FloatArr inL = input( shapeL[ 0 ], phaseL );
            // Equality of bits, and not of rounded values, lets a network trained in the layered
            // form be replaced by its compact form without moving any decision at a threshold.
            EXPECT_EQ( bitsOf( fastL.recall( inL ) ), bitsOf( netL.recall( inL ) ) ) << shapeL[ 1 ];
            // The hidden activities belong to the latest recall, so both networks must have seen
            // the same input just before.
            EXPECT_EQ( bitsOf( fastL.hiddenActivities() ), bitsOf( netL.layer( 0 ).outputs() ) );
        }
        // And back: the same weights node by node.
        enn_MlpNet backL;
        backL = static_cast< const ebs_Object& >( fastL );
        // The loops below index two layers, so a wrong layer count has to end the test here.
        ASSERT_EQ( backL.layerCount(), 2 );
        EXPECT_EQ( backL.inNodes(), shapeL[ 0 ] );
        for( int32 lL = 0; lL < 2; ++lL )
            for( int32 iL = 0; iL < netL.layer( lL ).nodeCount(); ++iL )
            {
                EXPECT_EQ( bitsOf( backL.layer( lL ).node( iL ).weightArrE ),
                           bitsOf( netL.layer( lL ).node( iL ).weightArrE ) );
                EXPECT_EQ( backL.layer( lL ).node( iL ).thresholdE, netL.layer( lL ).node( iL ).thresholdE );
            }
        // The compact form is built once more from the converted network, this time through the
        // constructor, and must hold the same flat array.
        EXPECT_EQ( bitsOf( enn_FastMlpNet( backL ).weights() ), bitsOf( fastL.weights() ) );
    }
}

TEST_F( FastMlpNetTest, FlatLayoutAndKernel )
{
    // in 2, hidden 3, out 1: 3 * 3 + 1 * 4 = 13 weights, unit by unit with
    // the threshold last.
    const enn_MlpNet netL = twoLayers( 2, 3, 1, 5 );
    const enn_FastMlpNet fastL( netL );
    ASSERT_EQ( fastL.weights().size(), 13 );
    // A hidden unit takes 2 weights and a threshold, so unit 1 starts at 1 * 3 = 3.
    EXPECT_EQ( fastL.weights()[ 3 ], netL.layer( 0 ).node( 1 ).weightArrE[ 0 ] );
    // Unit 2 starts at 6 and its threshold follows its two weights, at 6 + 2 = 8.
    EXPECT_EQ( fastL.weights()[ 8 ], netL.layer( 0 ).node( 2 ).thresholdE );
    // The three hidden units fill 0 to 8, so the output unit starts at 9 and its weight for hidden
    // unit 2 is at 9 + 2 = 11.
    EXPECT_EQ( fastL.weights()[ 11 ], netL.layer( 1 ).node( 0 ).weightArrE[ 2 ] );
    EXPECT_EQ( fastL.weights()[ 12 ], netL.layer( 1 ).node( 0 ).thresholdE );

    // Every lane of the kernel is the plain sequential dot product, in the
    // vector bodies and the portable one alike, subnormal products
    // included; three blocks take the pair loop and the single block.
    constexpr int32 inL = 37;
    constexpr int32 blocksL = 3;
    // The weights are interleaved: the values of all lanes for one input lie together, then those
    // for the next input. Weight iL of lane jL in block bL is at ( bL * inL + iL ) *
    // enn_FAST_LANES + jL.
    float blocksA[ blocksL * inL * enn_FAST_LANES ];
    float xL[ inL ];
    // Every fifth input is tiny. Times a weight of -2e-19 it gives -6e-39, below the smallest
    // normal float of about 1.18e-38. The other values have mixed signs and inexact products, so a
    // different order of addition would change the last bits.
    for( int32 iL = 0; iL < inL; ++iL ) xL[ iL ] = iL % 5 == 0 ? 3e-20f : float( ( iL * 13 ) % 17 ) * 0.37f - 2.0f;
    for( int32 kL = 0; kL < blocksL * inL * enn_FAST_LANES; ++kL )
        blocksA[ kL ] = kL % 7 == 0 ? -2e-19f : float( ( kL * 29 ) % 31 ) * 0.11f - 1.6f;
    float sumsL[ blocksL * enn_FAST_LANES ];
    float portableL[ blocksL * enn_FAST_LANES ];
    // This entry point is the one to call in general; its result must not depend on which body
    // does the work.
    enn_fastHiddenSums( blocksA, xL, inL, blocksL, sumsL );
    enn_fastHiddenSumsPortable( blocksA, xL, inL, blocksL, portableL );
#if defined( __x86_64__ )
    float sse2L[ blocksL * enn_FAST_LANES ];
    enn_fastHiddenSumsSse2( blocksA, xL, inL, blocksL, sse2L );
    // Comparing the bytes is stricter than comparing floats: 0 and -0 would differ here.
    EXPECT_EQ( std::memcmp( sse2L, portableL, sizeof( sse2L ) ), 0 );
    // SSE2 belongs to every x86-64 processor, but AVX does not, and running its instructions
    // without support would end the program. The test therefore asks the processor first.
    if( __builtin_cpu_supports( "avx" ) )
    {
        float avxL[ blocksL * enn_FAST_LANES ];
        enn_fastHiddenSumsAvx( blocksA, xL, inL, blocksL, avxL );
        EXPECT_EQ( std::memcmp( avxL, portableL, sizeof( avxL ) ), 0 );
    }
#endif
    for( int32 bL = 0; bL < blocksL; ++bL )
        for( int32 jL = 0; jL < enn_FAST_LANES; ++jL )
        {
            float rowL[ inL ];
            // Collects the weights of one lane into a plain row. Example with eight lanes: block
            // 1, input 2, lane 3 is at ( 37 + 2 ) * 8 + 3 = 315.
            for( int32 iL = 0; iL < inL; ++iL ) rowL[ iL ] = blocksA[ ( bL * inL + iL ) * enn_FAST_LANES + jL ];
            // The layered network must get the same sums as the kernel, so the common dot product
            // is the reference for all lanes.
            const uint32 plainL = std::bit_cast< uint32 >( ebs_dotFloat( xL, rowL, inL ) );
            EXPECT_EQ( std::bit_cast< uint32 >( sumsL[ bL * enn_FAST_LANES + jL ] ), plainL );
            EXPECT_EQ( std::bit_cast< uint32 >( portableL[ bL * enn_FAST_LANES + jL ] ), plainL );
        }
    // A subnormal sum survives.
    float tinyRowL[ enn_FAST_LANES ] = { 1e-20f, 0, 0, 0, 0, 0, 0, 0 };
    // The product is about 1e-40, a subnormal number. Arithmetic that flushes such values to zero
    // would lose it and break the equality of bits between the bodies.
    const float tinyXL = 1e-20f;
    float tinySumL[ enn_FAST_LANES ];
    enn_fastHiddenSums( tinyRowL, &tinyXL, 1, 1, tinySumL );
    EXPECT_EQ( tinySumL[ 0 ], 1e-20f * 1e-20f );
    // Needed beside the line above: if the expected product were flushed to zero too, both sides
    // would be equal and the loss would go unseen.
    EXPECT_NE( tinySumL[ 0 ], 0.0f );
}

TEST_F( FastMlpNetTest, RecallChecksItsInputAndAllocatesNothing )
{
    const enn_FastMlpNet fastL( twoLayers( 4, 9, 2, 3 ) );
    const ebs_FloatArr inL = input( 4, 1 );
    // The extra value is large so that it would change the output plainly if recall read it; input
    // past the in nodes is ignored.
    ebs_FloatArr longerL = inL;
    longerL.append( 100 );
    EXPECT_EQ( bitsOf( fastL.recall( longerL ) ), bitsOf( fastL.recall( inL ) ) );
    // A shorter input would be read past its end.
    EXPECT_EQ( errorText( [ & ] { fastL.recall( input( 3, 0 ) ); } ),
               "ert_Error const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_FloatArr& inArrA ) const:\ninArrA holds 3 "
               "values, fewer than the 4 in nodes" );
    // The overload for general objects checks the class before it passes the array on, so an array
    // of integers is refused and not reinterpreted.
    EXPECT_EQ( errorText( [ & ] { fastL.recall( ebs_IntArr() ); } ),
               "ert_Error const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_Object& inObjA ) const:\ninObjA "
               "'ebs_IntArr' must be ebs_FloatArr" );
    // Recalls have already run on this network, so the count covers repeated use. Recall hands out
    // a reference to a result the network keeps, which spares a new array per call.
    const int64 beforeL = ert_blockAllocations();
    for( int32 iL = 0; iL < 20; ++iL ) fastL.recall( static_cast< const ebs_Object& >( inL ) );
    EXPECT_EQ( fastL.floatRecall( inL ), fastL.recall( inL )[ 0 ] );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
    // Without output nodes there is no float recall.
    EXPECT_EQ( errorText( [ & ] { enn_FastMlpNet().floatRecall( inL ); } ),
               "ert_Error float enn_Net::floatRecall( const ebs_Object& inObjA ) const:\nenn_FastMlpNet has no output" );
}

TEST_F( FastMlpNetTest, ConversionErrors )
{
    enn_FastMlpNet fastL;
    const std::string signatureL = "ert_Error enn_FastMlpNet& enn_FastMlpNet::operator=( const enn_MlpNet& mlpNetA ):\n";
    // The third layer is appended after the weights were set and has no nodes yet. The error still
    // speaks of the layers, so their count is checked before the nodes are looked at.
    enn_MlpNet threeL = twoLayers( 2, 2, 2, 1 );
    threeL.appendLayer( 1 );
    EXPECT_EQ( errorText( [ & ] { fastL = static_cast< const ebs_Object& >( threeL ); } ),
               signatureL + "the network has 3 layers, not the required 2 layers" );
    // Here the shape is right but no node was created, since neither randomize nor a recall has
    // run. Copying would reach for nodes that do not exist.
    enn_MlpNet prenatalL;
    prenatalL.inNodes( 2 );
    prenatalL.appendLayer( 2 );
    prenatalL.appendLayer( 1 );
    EXPECT_EQ( errorText( [ & ] { fastL.fromMlpNet( prenatalL ); } ), signatureL + "layer 0 holds 0 of its 2 nodes" );
    enn_MlpNet shortL = twoLayers( 2, 2, 1, 1 );
    // Cuts the output node to 1 weight while the hidden layer still delivers 2 values. The flat
    // array has a fixed stride per unit, so each node must have exactly one weight per input.
    shortL.layer( 1 ).node( 0 ).weightArrE.size( 1 );
    EXPECT_EQ( errorText( [ & ] { fastL.fromMlpNet( shortL ); } ), signatureL + "node 0 of layer 1 has 1 weights for 2 inputs" );
    EXPECT_EQ( errorText( [ & ] { fastL = static_cast< const ebs_Object& >( enn_MlpNode() ); } ),
               "ert_Error ebs_Object& enn_FastMlpNet::operator=( const ebs_Object& objectA ): cannot convert class "
               "'enn_MlpNode&' into 'enn_FastMlpNet&'" );
    // These counts ask for 1 * ( 2 + 1 ) + 1 * ( 1 + 1 ) = 5 weights, and none are given.
    EXPECT_EQ( errorText( [ & ] { fastL.set( 2, 1, 1, ebs_FloatArr() ); } ),
               "ert_Error void enn_FastMlpNet::set( int32 inNodesA, int32 hiddenNodesA, int32 outNodesA, const "
               "ebs_FloatArr& weightArrA ):\n0 weights do not fit 2 in, 1 hidden and 1 out nodes" );
    // After all the refusals the target is still empty: neither a failed conversion nor a failed
    // set leaves counts behind that do not match the weights.
    EXPECT_EQ( fastL.inNodes(), 0 );
    EXPECT_EQ( errorText( [ & ] { fastL.learn( ebs_FloatArr(), ebs_FloatArr(), enn_MlpLearnParam() ); } ),
               "ert_Error enn_FastMlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const "
               "enn_LearnParam& learnParamA )this network cannot be trained" );
    EXPECT_EQ( errorText( [ & ] { fastL.learn( ebs_FloatArr(), 1.0f, enn_MlpLearnParam() ); } ),
               "ert_Error enn_FastMlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& "
               "learnParamA ): this network cannot be trained" );
    // Batch training is not overridden with a message of its own; the base class throws and names
    // the actual class.
    EXPECT_EQ( errorText( [ & ] { fastL.batchLearn( ebs_FloatArrArr(), ebs_FloatArr(), enn_MlpLearnParam() ); } ),
               "ert_Error float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
               "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in "
               "enn_FastMlpNet" );
    // An empty compact network converts to no layered one.
    enn_MlpNet netL;
    // The conversion builds layers from the stored counts, and a layer refuses 0 in nodes, so the
    // error comes from the layer.
    EXPECT_EQ( errorText( [ & ] { netL = static_cast< const ebs_Object& >( enn_FastMlpNet() ); } ),
               "ert_Error void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '0' need to be larger than zero" );
}

TEST_F( FastMlpNetTest, StoredForms )
{
    enn_FastMlpNet fastL;
    // The smallest complete network: hidden weight 0.5 with threshold -1, then output weight 2
    // with threshold 0.25, in the order of the flat array.
    fastL.set( 1, 1, 1, floats( { 0.5f, -1, 2, 0.25f } ) );
    const std::string textL = "enn_FastMlpNet 1.01\nenn_FastMlpNet version = 1.00 \nin nodes =     1\nhidden nodes = 1\n"
                              "out nodes =    1\nweight arr =   ebs_FloatArr size = 4 ( 0.5, -1, 2, 0.25 )\n";
    EXPECT_EQ( writeToString( fastL, esm_IO_ASCII ), textL );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const enn_FastMlpNet bigL( twoLayers( 6, 10, 2, 8 ) );
        // The text round trip uses the small network, whose values have short exact decimals; the
        // random weights of the larger one go through the binary form, which is then compared by
        // bits.
        const std::string formL = writeToString( modeL == esm_IO_ASCII ? fastL : bigL, modeL );
        enn_FastMlpNet backL;
        readInto( backL, formL, modeL );
        // Writing what was read must give the same form again, so nothing is lost or reordered on
        // the way.
        EXPECT_EQ( writeToString( backL, modeL ), formL );
        if( modeL == esm_IO_BINARY )
        {
            EXPECT_EQ( bitsOf( backL.recall( input( 6, 2 ) ) ), bitsOf( bigL.recall( input( 6, 2 ) ) ) );
        }
    }

    // A stored layered network is read through its class header.
    const enn_MlpNet netL = twoLayers( 3, 4, 1, 12 );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        enn_FastMlpNet readL;
        // The reader looks at the class named in the stream: for a layered network it reads that
        // class and converts it, so older users of the layered form need no separate step.
        readInto( readL, writeToString( netL, modeL ), modeL );
        EXPECT_EQ( readL.hiddenNodes(), 4 );
        // Equality of bits is asked of the binary form only; for the text form the check stops at
        // the shape.
        if( modeL == esm_IO_BINARY )
        {
            EXPECT_EQ( bitsOf( readL.recall( input( 3, 0 ) ) ), bitsOf( netL.recall( input( 3, 0 ) ) ) );
        }
    }
    enn_MlpNet threeL = twoLayers( 3, 4, 1, 12 );
    threeL.appendLayer( 1 );
    // One object takes all the refused streams below, so the check at the end covers each of them.
    enn_FastMlpNet refusedL;
    EXPECT_NE( errorText( [ & ] { readInto( refusedL, writeToString( threeL, esm_IO_BINARY ), esm_IO_BINARY ); } )
                   .find( "the network has 3 layers, not the required 2 layers" ),
               std::string::npos );
    // A single node is a known class but no network, so the reader refuses it by name.
    EXPECT_EQ( errorText( [ & ] { readInto( refusedL, writeToString( enn_MlpNode(), esm_IO_ASCII ), esm_IO_ASCII ); } )
                   .find( "esm_InStream& enn_FastMlpNet::read( esm_InStream& inA ): cannot read object 'enn_MlpNode'" ) !=
                   std::string::npos,
               true );

    // Counts that the weights do not fit, and negative counts, are refused
    // before recall could read past the weights.
    const char* const badL[] = {
        "enn_FastMlpNet 1.01\nenn_FastMlpNet version = 1.00\nin nodes = 2\nhidden nodes = 1\nout nodes = 1\n"
        "weight arr = ebs_FloatArr size = 4 ( 0.5, -1, 2, 0.25 )\n",
        "enn_FastMlpNet 1.01\nenn_FastMlpNet version = 1.00\nin nodes = -1\nhidden nodes = 1\nout nodes = 2\n"
        "weight arr = ebs_FloatArr size = 4 ( 0.5, -1, 2, 0.25 )\n",
        "enn_FastMlpNet 1.01\nenn_FastMlpNet version = 1.00\nin nodes = 1000000\nhidden nodes = 4000\nout nodes = 0\n"
        "weight arr = ebs_FloatArr size = 0 (  )\n",
    };
    // The first form needs 3 + 2 = 5 weights and has 4. In the second, 1 * ( -1 + 1 ) + 2 * ( 1 +
    // 1 ) = 4 does match, so just the negative count can give it away. The third needs 4000 *
    // 1000001 = 4000004000 weights, more than an int32 holds, so the count must not be taken from
    // a wrapped product.
    for( const char* textA : badL )
    {
        EXPECT_NE( errorText( [ & ] { readInto( refusedL, textA, esm_IO_ASCII ); } ).find( "weights do not fit" ),
                   std::string::npos )
            << textA;
    }
    // The stream ends after the version line, so the version must be refused before any count is
    // read.
    EXPECT_NE( errorText( [ & ] {
                   readInto( refusedL, "enn_FastMlpNet 1.01\nenn_FastMlpNet version = 1.01\n", esm_IO_ASCII );
               } ).find( "is newer than version number '100' of class" ),
               std::string::npos );
    // None of the failed reads has left a shape in the object.
    EXPECT_EQ( refusedL.inNodes(), 0 );
    // Freeing clears the counts together with the weights; counts that stayed behind would let
    // recall read an empty array.
    fastL.free();
    EXPECT_EQ( fastL.weights().size(), 0 );
    EXPECT_EQ( fastL.outNodes(), 0 );
}

TEST_F( FastMlpNetTest, PaintsAsTheLayeredNetwork )
{
    const enn_MlpNet netL = twoLayers( 3, 2, 1, 4 );
    // The recorder keeps the drawing calls as a log, so two paintings can be compared without a
    // screen. Both networks get the same position and size.
    RecordingGraphics fastGraphicsL;
    enn_FastMlpNet( netL ).paint( fastGraphicsL, 2, 3, 50, 40 );
    RecordingGraphics netGraphicsL;
    netL.paint( netGraphicsL, 2, 3, 50, 40 );
    EXPECT_EQ( fastGraphicsL.log(), netGraphicsL.log() );
    // Two empty logs would be equal as well, so this makes sure that something was drawn.
    EXPECT_FALSE( fastGraphicsL.log().empty() );
    RecordingGraphics emptyL;
    // A network without nodes has nothing to draw and must return quietly, although converting it
    // to a layered one would throw.
    enn_FastMlpNet().paint( emptyL, 0, 0 );
    EXPECT_TRUE( emptyL.log().empty() );
}
