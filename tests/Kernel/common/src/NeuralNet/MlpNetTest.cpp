// The perceptron's nodes, layers and networks: recall, the training rules
// against numpy's run of them, batch training, errors, stored forms and
// painting.

#include "NeuralNet/MlpNet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "NetTest.h"
#include "NeuralNet/LearnParam.h"
#include "Tensor/FloatMat.h"
#include "Tensor/ScalarOperator.h"
#include "fixtures/TrainingFixtures.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using MlpNetTest = NetTest;
using Log = std::vector< std::string >;

// A network of the given layer sizes whose layers create their nodes at the
// first recall.
enn_MlpNet prenatalNet( std::initializer_list< int32 > sizesA )
{
    enn_MlpNet netL;
    // The first size is the input count and each further one appends a layer: { 3, 4, 2 } gives
    // three inputs, a layer of four nodes and an output layer of two. The list must hold at least
    // one size, as the first is read unchecked.
    const int32* sizeL = sizesA.begin();
    // The input count has to be set before the first layer is appended. A network with 0 inputs
    // raises in appendLayer.
    netL.inNodes( *sizeL++ );
    for( ; sizeL != sizesA.end(); ++sizeL ) netL.appendLayer( *sizeL );
    return netL;
}

// Every node's weights and then its threshold, layer by layer.
ebs_FloatArr netWeights( const enn_MlpNet& netA )
{
    // Nodes that do not exist yet contribute nothing, so the result of a network that was never
    // recalled or trained is empty. This order is also the order of the fixture arrays it is
    // compared with.
    ebs_FloatArr weightsL;
    for( int32 lL = 0; lL < netA.layerCount(); ++lL )
        for( int32 iL = 0; iL < netA.layer( lL ).nodeCount(); ++iL )
        {
            const enn_MlpNode& nodeL = netA.layer( lL ).node( iL );
            for( const float wL : nodeL.weightArrE ) weightsL.append( wL );
            weightsL.append( nodeL.thresholdE );
        }
    return weightsL;
}

// Rows of a fixture as an array of float arrays.
ebs_FloatArrArr rows( const uint32* bitsA, int32 rowCountA, int32 widthA )
{
    ebs_FloatArrArr rowsL;
    rowsL.size( rowCountA );
    // Row iL starts at word iL * widthA. The fixtures hold the bit patterns of floats, so no
    // decimal rounding comes between numpy's values and these.
    for( int32 iL = 0; iL < rowCountA; ++iL ) rowsL[ iL ] = fromBits( bitsA + iL * widthA, widthA );
    return rowsL;
}

// The samples are built at the first call and then shared by reference among the tests, which is
// why the result is const: 12 rows of 3 values.
const ebs_FloatArrArr& netSamples()
{
    static const ebs_FloatArrArr samplesS = rows( fixtures::netSamples, 12, 3 );
    return samplesS;
}

// The fixture holds the learn, decay and momentum factors in the order the constructor takes them.
// A fresh record is returned each time, so a caller may change its copy, as the epoch test does
// with the learn factor.
enn_MlpLearnParam netParam()
{
    return enn_MlpLearnParam( fromBits( fixtures::netFactors[ 0 ] ), fromBits( fixtures::netFactors[ 1 ] ),
                              fromBits( fixtures::netFactors[ 2 ] ) );
}

} // namespace

// ---------------------------------------------------------------- the random register

TEST_F( MlpNetTest, RandomRegisterFollowsNumpysSequences )
{
    // The count follows the fixture, so a seed can be added there without touching this loop,
    // provided that eight more sequence values are added with it.
    const int32 seedCountL = int32( sizeof( fixtures::randomSeeds ) / sizeof( fixtures::randomSeeds[ 0 ] ) );
    for( int32 sL = 0; sL < seedCountL; ++sL )
    {
        uint32 xL = fixtures::randomSeeds[ sL ];
        for( int32 iL = 0; iL < 8; ++iL )
        {
            // The result is also the next state, so a wrong step spoils all the values after it in
            // the same sequence.
            xL = enn_nextRandom( xL );
            EXPECT_EQ( xL, fixtures::randomSequences[ sL * 8 + iL ] ) << "seed " << fixtures::randomSeeds[ sL ];
        }
    }
    // Seed 0 is the step from 1.
    EXPECT_EQ( enn_nextRandom( 0 ), enn_nextRandom( 1 ) );

    enn_MlpNode nodeL;
    nodeL.inNodes( 4000 );
    // A threshold other than 0, so that the last expectation can tell a threshold reset by
    // randomize from one left untouched.
    nodeL.thresholdE = 5;
    // The return value is the register after the last weight. The loop below replays the 4000
    // draws from the same seed and has to end at the same value.
    const uint32 lastL = nodeL.randomize( 17 );
    uint32 seedL = 17;
    for( const float wL : nodeL.weightArrE )
    {
        seedL = enn_nextRandom( seedL );
        // One draw per weight, in array order. The register value is shifted and scaled into [-1,
        // 1): 0 gives -1, 32768 gives 0 and 65535 gives 32767 / 32768, just below 1.
        EXPECT_EQ( wL, float( int32( seedL ) - 32768 ) / 32768.0f );
        EXPECT_TRUE( wL >= -1.0f && wL < 1.0f );
    }
    EXPECT_EQ( lastL, seedL );
    EXPECT_EQ( nodeL.thresholdE, 0 );
}

// ---------------------------------------------------------------- a node

TEST_F( MlpNetTest, NodeRecallIsTheLogisticOfTheSequentialSum )
{
    enn_MlpNode nodeL;
    nodeL.weightArrE = floats( { 0.5f, -0.25f, 2.0f } );
    nodeL.thresholdE = 0.125f;
    const ebs_FloatArr inL = floats( { 1.0f, 3.0f, 0.1f } );
    // Written out in the order in which the node adds, because float addition is not associative
    // and the comparison is exact. The terms are 0.5, -0.75 and 0.2, about -0.05 in sum. The
    // threshold is subtracted afterwards, giving about -0.175 as the argument of the logistic.
    const float sumL = ( ( 0.0f + 1.0f * 0.5f ) + 3.0f * -0.25f ) + 0.1f * 2.0f;
    EXPECT_EQ( nodeL.recall( inL ), fermiApprox( sumL - 0.125f ) );
    // The node keeps the result of its last recall, and activity() returns it without a new input.
    EXPECT_EQ( nodeL.activity(), fermiApprox( sumL - 0.125f ) );
    // The general form takes any ebs_Object and checks its class itself; the ebs_IntArr case below
    // shows the refusal.
    EXPECT_EQ( nodeL.floatRecall( static_cast< const ebs_Object& >( inL ) ), nodeL.activity() );
    EXPECT_EQ( nodeL.inNodes(), 3 );
    EXPECT_EQ( nodeL.outNodes(), 1 );

    // A longer input is accepted (its tail unread); a shorter one would be
    // read past its end and raises.
    EXPECT_EQ( nodeL.recall( floats( { 1.0f, 3.0f, 0.1f, 99.0f } ) ), fermiApprox( sumL - 0.125f ) );
    EXPECT_EQ( errorText( [ & ] { nodeL.recall( floats( { 1.0f, 3.0f } ) ); } ),
               "ert_Error float enn_MlpNode::recall( const ebs_FloatArr& inArrA ) const:\ninArrA holds 2 values, fewer "
               "than the 3 weights" );
    EXPECT_EQ( errorText( [ & ] { nodeL.adapt( floats( { 1.0f } ), 0.5f, 1, 0, 0, nullptr ); } ),
               "ert_Error void enn_MlpNode::adapt( const ebs_FloatArr& inArrA, float errorA, float learnFactorA, float "
               "decayFactorA, float momentumFactorA, float* bpA ):\ninArrA holds 1 values, fewer than the 3 weights" );
    EXPECT_EQ( errorText( [ & ] { nodeL.floatRecall( ebs_IntArr() ); } ),
               "ert_Error float enn_MlpNode::floatRecall( const ebs_Object& inObjA ) const:\ninObjA 'ebs_IntArr' must be "
               "ebs_FloatArr" );

    // A new weight count clears the weights; the same count keeps them.
    nodeL.inNodes( 3 );
    // Setting the present count of 3 has to leave the weights alone. Without this a repeated
    // inNodes call would wipe a trained node.
    EXPECT_EQ( nodeL.weightArrE[ 0 ], 0.5f );
    nodeL.inNodes( 2 );
    EXPECT_EQ( bitsOf( nodeL.weightArrE ), bitsOf( floats( { 0, 0 } ) ) );
}

// Two learn steps in a row for every combination of decay and momentum,
// bit for bit as numpy runs the rules (the second step uses the stored
// previous steps).
TEST_F( MlpNetTest, NodeLearnStepsMatchNumpy )
{
    const ebs_FloatArr inL = fromBits( fixtures::nodeInput, 5 );
    for( int32 cL = 0; cL < 4; ++cL )
    {
        // One row of 14 words per combination: word 0 is the output of the first learn and word 1
        // that of the second, words 2 to 7 are the five weights and the threshold after the first
        // step, and words 8 to 13 the same after the second.
        const uint32* rowL = fixtures::nodeSteps + cL * 14;
        const enn_MlpLearnParam paramL( fromBits( fixtures::nodeFactors[ 3 * cL ] ),
                                        fromBits( fixtures::nodeFactors[ 3 * cL + 1 ] ),
                                        fromBits( fixtures::nodeFactors[ 3 * cL + 2 ] ) );
        enn_MlpNode nodeL;
        // Every combination starts again from the same weights and threshold on a new node, so no
        // stored steps carry over from the combination before.
        nodeL.weightArrE = fromBits( fixtures::nodeWeights, 5 );
        nodeL.thresholdE = fromBits( fixtures::nodeWeights[ 5 ] );
        // The bit patterns are compared, not the values, so even the sign of a zero or a
        // difference in the last place fails. The shift by cL tells which combination broke.
        EXPECT_EQ( std::bit_cast< uint32 >( nodeL.learn( inL, 0.9f, paramL ) ), rowL[ 0 ] ) << cL;
        // A copy, since the threshold is appended to it and the node's own weights must keep their
        // length for the second step.
        ebs_FloatArr firstL = nodeL.weightArrE;
        firstL.append( nodeL.thresholdE );
        EXPECT_EQ( bitsOf( firstL ), bitsOf( rowL + 2, 6 ) ) << cL;
        EXPECT_EQ( std::bit_cast< uint32 >( nodeL.learn( inL, 0.9f, paramL ) ), rowL[ 1 ] ) << cL;
        ebs_FloatArr secondL = nodeL.weightArrE;
        secondL.append( nodeL.thresholdE );
        EXPECT_EQ( bitsOf( secondL ), bitsOf( rowL + 8, 6 ) ) << cL;
        // The stored steps are dw and step alone.
        if( paramL.momentumFactorE != 0 )
        {
            // The previous steps are stored when there is a momentum factor that will use them.
            // Without one the array stays empty.
            EXPECT_EQ( nodeL.prevWeightSteps().size(), 5 );
        }
        else
        {
            EXPECT_EQ( nodeL.prevWeightSteps().size(), 0 );
        }
    }
}

TEST_F( MlpNetTest, PlainDeltaRuleAndStoredSteps )
{
    enn_MlpNode nodeL;
    nodeL.weightArrE = floats( { 0.5f, -1.0f } );
    nodeL.thresholdE = 0.25f;
    const ebs_FloatArr inL = floats( { 1.0f, 0.5f } );
    // learn returns the output from before the step, which lets the lines below rebuild the error
    // from it. This is the node's first step, so there is no earlier step for the momentum factor
    // to add.
    const float outL = nodeL.learn( inL, 1.0f, enn_MlpLearnParam( 0.5f, 0, 0.5f ) );
    // The difference 1 - out is taken in float, the product in double, and the result is rounded
    // to float once. Computing it all in float could change the last bit and fail the exact
    // comparisons.
    const float dL = float( double( 1.0f - outL ) * double( outL ) * ( 1.0 - double( outL ) ) );
    const float stepL = dL * 0.5f;
    // Each weight moves by the step times its input, while the threshold moves the other way
    // because recall subtracts it. With an output of 0.5, for instance, dL would be 0.125 and
    // stepL 0.0625, giving weights of 0.5625 and -0.96875 and a threshold of 0.1875.
    EXPECT_EQ( nodeL.weightArrE[ 0 ], 0.5f + stepL * 1.0f );
    EXPECT_EQ( nodeL.weightArrE[ 1 ], -1.0f + stepL * 0.5f );
    EXPECT_EQ( nodeL.thresholdE, 0.25f - stepL );
    // Without the momentum term.
    EXPECT_EQ( bitsOf( nodeL.prevWeightSteps() ), bitsOf( floats( { stepL * 1.0f, stepL * 0.5f } ) ) );
    EXPECT_EQ( nodeL.prevThresholdStep(), stepL );
    // A learn parameter of another class is refused.
    EXPECT_EQ( errorText( [ & ] { nodeL.learn( inL, 1.0f, enn_LearnParam() ); } ),
               "ert_Error float enn_MlpNode::learn( const ebs_Object& inObjA, float refActivityA, const "
               "enn_LearnParam& learnParamA ): learnParamA 'enn_LearnParam' is of wrong type" );
    // Randomizing forgets the steps.
    nodeL.randomize( 1 );
    // Steps kept from the old weights would otherwise push the new random ones through the
    // momentum term.
    EXPECT_EQ( nodeL.prevWeightSteps().size(), 0 );
    EXPECT_EQ( nodeL.prevThresholdStep(), 0 );
}

// ---------------------------------------------------------------- networks against numpy

TEST_F( MlpNetTest, PrenatalLayersComeFromSeed4660 )
{
    enn_MlpNet netL = prenatalNet( { 3, 4, 2 } );
    // The recall creates the nodes. Before it the network holds the layer sizes and no weights.
    netL.recall( netSamples()[ 0 ] );
    // The 26 values are 4 nodes of 3 weights and a threshold, 16 in all, and 2 nodes of 4 weights
    // and a threshold, 10 in all.
    EXPECT_EQ( bitsOf( netWeights( netL ) ), bitsOf( fixtures::netCreated, 26 ) );
    // Every such layer starts from the same seed.
    enn_MlpLayer layerL;
    layerL.inNodes( 3 );
    layerL.outNodes( 4 );
    // Another sample than the one the network saw. Equal weights then show that the creation
    // depends on the node counts and the seed, not on the input.
    layerL.recall( netSamples()[ 1 ] );
    EXPECT_EQ( bitsOf( layerL.node( 2 ).weightArrE ), bitsOf( netL.layer( 0 ).node( 2 ).weightArrE ) );
    enn_MlpLayer otherL;
    otherL.inNodes( 4 );
    otherL.outNodes( 2 );
    otherL.recall( floats( { 0, 0, 0, 0 } ) );
    enn_MlpLayer freshL;
    freshL.inNodes( 4 );
    freshL.outNodes( 2 );
    // freshL has no nodes yet and otherL has them, but both must end at the same register value,
    // so randomize has to draw for the full counts in either case.
    EXPECT_EQ( freshL.randomize( 4660 ), otherL.randomize( 4660 ) );
    // Randomizing with 4660 by hand gives the weights the first recall had created in the
    // network's second layer.
    EXPECT_EQ( bitsOf( otherL.node( 1 ).weightArrE ), bitsOf( netL.layer( 1 ).node( 1 ).weightArrE ) );
}

TEST_F( MlpNetTest, OneLearnAndOneEpochMatchNumpy )
{
    const ebs_FloatArrArr refsL = rows( fixtures::netRefs, 12, 2 );
    enn_MlpNet netL = prenatalNet( { 3, 4, 2 } );
    // No recall comes first: learning creates the nodes of a prenatal network too, from the same
    // starting weights.
    const ebs_FloatArr outL = netL.learn( netSamples()[ 0 ], refsL[ 0 ], netParam() );
    EXPECT_EQ( bitsOf( outL ), bitsOf( fixtures::netOneLearnOutput, 2 ) );
    EXPECT_EQ( bitsOf( netWeights( netL ) ), bitsOf( fixtures::netOneLearn, 26 ) );

    // One epoch of a weighted batch: sample i with the learn factor
    // n * lf * w[i].
    const ebs_FloatArr weightsL = fromBits( fixtures::netSampleWeights, 12 );
    enn_MlpNet epochL = prenatalNet( { 3, 4, 2 } );
    enn_MlpLearnParam paramL = netParam();
    // The sample count and the learn factor are multiplied first and the sample's weight
    // afterwards. That order decides the rounding, and the result is compared bit for bit. With
    // equal weights of 1/12 the product would come back to about the plain learn factor.
    const float scaledL = 12.0f * paramL.learnFactorE;
    for( int32 iL = 0; iL < 12; ++iL )
    {
        // Overwrites the learn factor for each sample from scaledL, not from its own last value,
        // so the factors do not pile up. Decay and momentum stay as they are.
        paramL.learnFactorE = scaledL * weightsL[ iL ];
        // The weights change after every sample, so the samples must be taken in index order.
        // Summing the steps over the epoch first would give other numbers.
        epochL.learn( netSamples()[ iL ], refsL[ iL ], paramL );
    }
    EXPECT_EQ( bitsOf( netWeights( epochL ) ), bitsOf( fixtures::netOneEpoch, 26 ) );
}

// Whole weighted batch trainings with momentum and decay, toward reference
// arrays and toward activities, and with the uniform weights of the
// unweighted form: the weights and the returned error, bit for bit.
TEST_F( MlpNetTest, BatchTrainingMatchesNumpy )
{
    const ebs_FloatArr weightsL = fromBits( fixtures::netSampleWeights, 12 );
    const ebs_FloatArr labelsL = fromBits( fixtures::netLabels, 12 );

    enn_MlpNet arraysL = prenatalNet( { 3, 4, 2 } );
    // Two output nodes, so each sample has a reference array of two values. The weights are the
    // relative shares of the samples, one for each of the 12.
    const float arraysErrorL = arraysL.batchLearn( netSamples(), rows( fixtures::netRefs, 12, 2 ), weightsL, netParam() );
    ebs_FloatArr resultL = netWeights( arraysL );
    // The returned error goes behind the 26 weights and thresholds as the 27th value, so a single
    // comparison covers both.
    resultL.append( arraysErrorL );
    EXPECT_EQ( bitsOf( resultL ), bitsOf( fixtures::netBatchArrays, 27 ) )
        << "numpy's run took " << fixtures::netBatchArraysEpochs << " epochs";

    // A single output node, so each sample's reference is one float from labelsL. The network has
    // 16 + 5 = 21 values, and the error makes 22.
    enn_MlpNet floatsL = prenatalNet( { 3, 4, 1 } );
    const float floatsErrorL = floatsL.batchLearn( netSamples(), labelsL, weightsL, netParam() );
    resultL = netWeights( floatsL );
    resultL.append( floatsErrorL );
    EXPECT_EQ( bitsOf( resultL ), bitsOf( fixtures::netBatchFloats, 22 ) )
        << "numpy's run took " << fixtures::netBatchFloatsEpochs << " epochs";

    enn_MlpNet uniformL = prenatalNet( { 3, 4, 1 } );
    // The form without a weight array. It has its own fixture, as the uniform weights lead to
    // another course of training than weightsL.
    const float uniformErrorL = uniformL.batchLearn( netSamples(), labelsL, netParam() );
    resultL = netWeights( uniformL );
    resultL.append( uniformErrorL );
    EXPECT_EQ( bitsOf( resultL ), bitsOf( fixtures::netBatchUniform, 22 ) )
        << "numpy's run took " << fixtures::netBatchUniformEpochs << " epochs";

    // Samples in any of the collections train alike.
    ets_FloatVecArr vectorsL;
    // Both collections get copies of the same 12 samples, so any difference in the results below
    // can only come from the way batchLearn walks a collection.
    vectorsL.size( 12 );
    ebs_ObjectList listL;
    for( int32 iL = 0; iL < 12; ++iL )
    {
        vectorsL[ iL ] = netSamples()[ iL ];
        listL.append() = netSamples()[ iL ];
    }
    // Both go in as ebs_Object pointers, so batchLearn has to recognize the collection by its
    // class at run time.
    for( const ebs_Object* samplesL : { static_cast< const ebs_Object* >( &vectorsL ),
                                        static_cast< const ebs_Object* >( &listL ) } )
    {
        // A new network for each collection, because training has to start from the created
        // weights for the error and the weights to equal those of floatsL.
        enn_MlpNet netL = prenatalNet( { 3, 4, 1 } );
        EXPECT_EQ( netL.batchLearn( *samplesL, labelsL, weightsL, netParam() ), floatsErrorL );
        EXPECT_EQ( bitsOf( netWeights( netL ) ), bitsOf( netWeights( floatsL ) ) );
    }

    // A node trains by the same loop.
    enn_MlpNode nodeL;
    nodeL.inNodes( 3 );
    // A single node has to be randomized by hand. With 4660 it starts from the same weights that
    // the layer of the { 3, 1 } network gives its only node at creation, so both trainings can be
    // compared exactly.
    nodeL.randomize( 4660 );
    enn_MlpNet oneL = prenatalNet( { 3, 1 } );
    EXPECT_EQ( nodeL.batchLearn( netSamples(), labelsL, weightsL, netParam() ),
               oneL.batchLearn( netSamples(), labelsL, weightsL, netParam() ) );
    EXPECT_EQ( bitsOf( nodeL.weightArrE ), bitsOf( oneL.layer( 0 ).node( 0 ).weightArrE ) );
}

// The epochs end at the first one that is no better; an error that is not
// a number never compares as better or worse, so it must end them too.
TEST_F( MlpNetTest, BatchTrainingEndsAtAnErrorThatIsNotANumber )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    ebs_FloatArrArr samplesL;
    samplesL.size( 1 );
    // The NaN input makes the weighted sum NaN, and with it the output and the error, from the
    // first epoch on.
    samplesL[ 0 ] = floats( { nanL } );
    enn_MlpNet netL = prenatalNet( { 1, 1 } );
    // That the call returns at all is half of the check: a loop waiting for a comparison with NaN
    // to turn true would hang here.
    EXPECT_TRUE( std::isnan( netL.batchLearn( samplesL, floats( { 1.0f } ), enn_MlpLearnParam() ) ) );
    enn_MlpNode nodeL;
    nodeL.inNodes( 1 );
    EXPECT_TRUE( std::isnan( nodeL.batchLearn( samplesL, floats( { 1.0f } ), enn_MlpLearnParam() ) ) );
    ebs_FloatArrArr refsL;
    refsL.size( 1 );
    refsL[ 0 ] = floats( { 1.0f } );
    // The form with reference arrays has to end the same way as the one with single floats.
    EXPECT_TRUE( std::isnan( netL.batchLearn( samplesL, refsL, enn_MlpLearnParam() ) ) );
}

TEST_F( MlpNetTest, BatchTrainingChecksItsInputs )
{
    enn_MlpNet netL = prenatalNet( { 3, 1 } );
    const char* const signatureL =
        "ert_Error float enn_MlpNet::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
        "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\n";
    // Samples, references and weights of unequal counts.
    EXPECT_EQ( errorText( [ & ] { netL.batchLearn( netSamples(), floats( { 1, 0 } ), floats( { 0.5f, 0.5f } ),
                                                   enn_MlpLearnParam() ); } ),
               std::string( signatureL ) + "12 samples, 2 references and 2 weights: the counts must be equal" );
    EXPECT_EQ( errorText( [ & ] { netL.batchLearn( netSamples(), fromBits( fixtures::netLabels, 12 ),
                                                   floats( { 0.5f } ), enn_MlpLearnParam() ); } ),
               std::string( signatureL ) + "12 samples, 12 references and 1 weights: the counts must be equal" );
    // A plain ebs_FloatArr is one sample, not a collection of three, and is refused although the
    // other two counts are 1.
    EXPECT_EQ( errorText( [ & ] { netL.batchLearn( floats( { 1, 2, 3 } ), floats( { 1 } ), floats( { 1 } ),
                                                   enn_MlpLearnParam() ); } ),
               std::string( signatureL ) + "inObjA (ebs_FloatArr) is not a sample collection (ebs_ObjectList, "
                                           "ebs_ObjectArr, ebs_FloatArrArr or ets_FloatVecArr)" );
    // The message comes from the record's own assignment: batchLearn takes the parameters over
    // into an enn_MlpLearnParam, and the base record cannot be converted into one.
    EXPECT_EQ( errorText( [ & ] { netL.batchLearn( netSamples(), fromBits( fixtures::netLabels, 12 ),
                                                   enn_LearnParam() ); } ),
               "ert_Error ebs_Object& enn_MlpLearnParam::operator=( const ebs_Object& objectA ): cannot convert class "
               "'enn_LearnParam&' into 'enn_MlpLearnParam&'" );
    // Nothing was trained.
    EXPECT_EQ( netL.layer( 0 ).nodeCount(), 0 );
}

// ---------------------------------------------------------------- layers and networks

TEST_F( MlpNetTest, LayerCountsAndErrors )
{
    enn_MlpLayer layerL;
    EXPECT_EQ( errorText( [ & ] { layerL.inNodes( 0 ); } ),
               "ert_Error void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '0' need to be larger than zero" );
    EXPECT_EQ( errorText( [ & ] { layerL.outNodes( -3 ); } ),
               "ert_Error void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '-3' need to be larger than zero" );
    layerL.inNodes( 2 );
    layerL.outNodes( 3 );
    // Creates the nodes without a recall, three of them with two weights each, as the counts set
    // above ask.
    layerL.initNodes();
    EXPECT_EQ( layerL.nodeCount(), 3 );
    EXPECT_EQ( layerL.node( 2 ).inNodes(), 2 );
    // The same count keeps the nodes, another drops them.
    layerL.node( 0 ).thresholdE = 4;
    layerL.outNodes( 3 );
    EXPECT_EQ( layerL.node( 0 ).thresholdE, 4 );
    // A new input count makes the existing weight arrays useless, so the layer becomes prenatal
    // again.
    layerL.inNodes( 5 );
    EXPECT_EQ( layerL.nodeCount(), 0 );
    EXPECT_EQ( errorText( [ & ] { layerL.recall( floats( { 1, 2 } ) ); } ),
               "ert_Error const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const:size inArrA '2' "
               "differs from inNodesE '5'" );
    const char* const adaptL = "ert_Error enn_MlpLayer::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, "
                               "float learnFactorA, float decayFactorA, float momentumFactorA )";
    // adapt does not create nodes by itself. The message also shows that the refused recall above
    // left none behind.
    EXPECT_EQ( errorText( [ & ] { layerL.adapt( floats( { 1, 2, 3, 4, 5 } ), floats( { 0, 0, 0 } ), 1, 0, 0 ); } ),
               std::string( adaptL ) + ":network has not been initialized yet" );
    layerL.initNodes();
    // Now that the nodes exist the sizes are checked. This call has a wrong input size and a right
    // error size, and the next one the reverse.
    EXPECT_EQ( errorText( [ & ] { layerL.adapt( floats( { 1, 2 } ), floats( { 0, 0, 0 } ), 1, 0, 0 ); } ),
               std::string( adaptL ) + ":inArrA.size() '2' != inNodesE '5'" );
    EXPECT_EQ( errorText( [ & ] { layerL.adapt( floats( { 1, 2, 3, 4, 5 } ), floats( { 0 } ), 1, 0, 0 ); } ),
               std::string( adaptL ) + ":bpArrA.size() '1' != outNodesE '3'" );
    // The result is the error passed back to the inputs, one value for each of the 5 inputs and
    // not one per node.
    EXPECT_EQ( layerL.adapt( floats( { 1, 2, 3, 4, 5 } ), floats( { 0, 0, 0 } ), 1, 0, 0 ).size(), 5 );
    EXPECT_EQ( errorText( [ & ] { layerL.node( 3 ); } ),
               "ert_RangeError enn_MlpNode& enn_MlpLayer::node( int32 indexA ):\nindex 3 is outside the 3 nodes" );
}

// A stored layer may hold nodes with more weights than it has inputs; its
// recall and training refuse them instead of reading and writing past the
// arrays.
TEST_F( MlpNetTest, StoredNodesLongerThanTheLayerAreRefused )
{
    // Reading lets the mismatch pass: the layer states one input and its node brings three
    // weights. The input of one value then satisfies the layer's own size check, so the error has
    // to come from the node.
    enn_MlpLayer layerL;
    readInto( layerL,
              "enn_MlpLayer 1.02 innodes = 1 outnodes = 1\nnode 0: enn_MlpNode 1.01\nthreshold = 0\n"
              "weight arr = ebs_FloatArr size = 3 ( 1, 2, 3 )\n",
              esm_IO_ASCII );
    EXPECT_NE( errorText( [ & ] { layerL.recall( floats( { 1 } ) ); } ).find( "fewer than the 3 weights" ),
               std::string::npos );
    EXPECT_NE( errorText( [ & ] { layerL.adapt( floats( { 1 } ), floats( { 1 } ), 1, 0, 0 ); } )
                   .find( "fewer than the 3 weights" ),
               std::string::npos );
}

TEST_F( MlpNetTest, NetworkRecallLearnAndErrors )
{
    enn_MlpNet netL;
    const char* const recallL = "ert_Error const ebs_FloatArr& enn_MlpNet::recall( const ebs_Object& inObjA ) const: ";
    EXPECT_EQ( errorText( [ & ] { netL.recall( floats( { 1 } ) ); } ), std::string( recallL ) + "network has no layers" );
    // The first layer takes its input count from the network, which is still 0, so the message
    // comes from the layer's inNodes.
    EXPECT_EQ( errorText( [ & ] { netL.appendLayer( 2 ); } ),
               "ert_Error void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '0' need to be larger than zero" );
    netL.inNodes( 2 );
    netL.appendLayer( 3 );
    // A last layer without a node count. The network reports 0 outputs until a reference array
    // settles the number.
    netL.appendLayer();
    EXPECT_EQ( netL.outNodes(), 0 );
    EXPECT_EQ( errorText( [ & ] { netL.recall( floats( { 1, 2 } ) ); } ),
               std::string( recallL ) + "network no output nodes specified (probalby untrained)" );
    // The form with a single float does not settle the open output count to 1; it demands that the
    // count be 1 already.
    EXPECT_EQ( errorText( [ & ] { netL.learn( floats( { 1, 2 } ), 0.5f, enn_MlpLearnParam() ); } ),
               "ert_Error enn_MlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& "
               "learnParamA ): number of output nodes '0' is not 1" );
    // The class is checked before the reference is used. Had this failed call fixed the output
    // count at 1, the learn with two references below would be refused.
    EXPECT_EQ( errorText( [ & ] { netL.learn( ebs_IntArr(), floats( { 1 } ), enn_MlpLearnParam() ); } ),
               "ert_Error enn_MlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const "
               "enn_LearnParam& learnParamA )inObjA 'ebs_IntArr' mut be ebs_FloatArr" );
    // The first array learn gives the last layer its out count.
    const ebs_FloatArr outL = netL.learn( floats( { 1, 2 } ), floats( { 1, 0 } ), enn_MlpLearnParam() );
    EXPECT_EQ( outL.size(), 2 );
    EXPECT_EQ( netL.outNodes(), 2 );
    EXPECT_EQ( errorText( [ & ] { netL.recall( ebs_IntArr() ); } ),
               std::string( recallL ) + "inObjA 'ebs_IntArr' mut be ebs_FloatArr" );
    // Once set, the output count stays fixed, and a reference array of another size raises instead
    // of resizing the layer.
    EXPECT_EQ( errorText( [ & ] { netL.learn( floats( { 1, 2 } ), floats( { 1 } ), enn_MlpLearnParam() ); } ),
               "ert_Error enn_MlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const "
               "enn_LearnParam& learnParamA )refArrA.size() = '1' differs from number of output nodes 2" );
    const char* const adaptL = "ert_Error enn_MlpNet::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, "
                               "const enn_LearnParam& learnParamA ): ";
    EXPECT_EQ( errorText( [ & ] { netL.adapt( floats( { 1, 2 } ), floats( { 1 } ), enn_MlpLearnParam() ); } ),
               std::string( adaptL ) + "bpArrA.size() = '1' differs from the number of output nodes '2'" );
    EXPECT_EQ( errorText( [ & ] { netL.adapt( floats( { 1, 2 } ), floats( { 1, 1 } ), enn_LearnParam() ); } ),
               std::string( adaptL ) + "learnParamA 'enn_LearnParam' is of wrong type" );
    EXPECT_EQ( errorText( [ & ] { netL.adapt( floats( { 1, 2 } ), 0.5f, enn_MlpLearnParam() ); } ),
               "ert_Error enn_MlpNet::adapt( const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& "
               "learnParamA ): number of output nodes '2' is not 1" );
    // The error at the inputs.
    EXPECT_EQ( netL.adapt( floats( { 1, 2 } ), floats( { 0.5f, -0.5f } ), enn_MlpLearnParam() ).size(), 2 );
    // The first layer refuses the 0, and the network must then keep its own count of 2 so that the
    // two do not disagree.
    EXPECT_EQ( errorText( [ & ] { netL.inNodes( 0 ); } ),
               "ert_Error void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '0' need to be larger than zero" );
    EXPECT_EQ( netL.inNodes(), 2 );
    EXPECT_EQ( errorText( [ & ] { netL.layer( 2 ); } ),
               "ert_RangeError enn_MlpLayer& enn_MlpNet::layer( int32 indexA ):\nindex 2 is outside the 2 layers" );

    // A float recall is the first output; once every layer has its nodes
    // recall allocates nothing.
    EXPECT_EQ( netL.floatRecall( floats( { 1, 2 } ) ), netL.recall( floats( { 1, 2 } ) )[ 0 ] );
    // The input is built and recalled once before the counter is read, so that neither its own
    // memory nor any first-time setup counts against the ten recalls.
    const ebs_FloatArr inL = floats( { 0.5f, -1 } );
    netL.recall( inL );
    const int64 beforeL = ert_blockAllocations();
    for( int32 iL = 0; iL < 10; ++iL ) netL.recall( inL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );

    // Resets the input count along with the layers, so inNodes has to be called again before a
    // layer can be appended.
    netL.free();
    EXPECT_EQ( netL.layerCount(), 0 );
    EXPECT_EQ( netL.inNodes(), 0 );
}

TEST_F( MlpNetTest, BaseDefaultsRaise )
{
    enn_MlpNet netL;
    enn_MlpNode nodeL;
    // Called through the base reference, recall resolves to the form taking an ebs_Object, which
    // the node leaves to its base. The node's own recall takes an ebs_FloatArr.
    const enn_Net& baseL = nodeL;
    EXPECT_EQ( errorText( [ & ] { baseL.recall( floats( {} ) ); } ),
               "ert_Error const ebs_FloatArr& enn_NetPtr::recall( const ebs_Object& inObjA ) const:\nThis function is "
               "not available in enn_MlpNode" );
    // A node has a single output and offers no learning toward a reference array. The base's
    // default reports that along with the class name of the actual object.
    EXPECT_EQ( errorText( [ & ] { nodeL.learn( floats( {} ), floats( {} ), enn_MlpLearnParam() ); } ),
               "ert_Error const ebs_FloatArr& enn_Net::learn( ... ) const:\nThis function is not available in "
               "enn_MlpNode" );
    EXPECT_EQ( errorText( [ & ] { nodeL.batchLearn( ebs_FloatArrArr(), ebs_FloatArrArr(), enn_MlpLearnParam() ); } ),
               "ert_Error float enn_Net::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, "
               "const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\nFunction is not available in "
               "enn_MlpNode" );
    enn_MlpLayer layerL;
    RecordingGraphics graphicsL;
    // Naming the base class in the call switches off virtual dispatch, so the default body runs
    // although the layer has its own paint. The two calls below do the same for a node and a
    // network.
    EXPECT_EQ( errorText( [ & ] { static_cast< const enn_Layer& >( layerL ).enn_Layer::paint( graphicsL, 0, 0 ); } ),
               "ert_Error enn_Layer::paint( const egr_Graphics&, int32, int32 ): not implemented" );
    EXPECT_EQ( errorText( [ & ] { nodeL.enn_Node::paint( graphicsL, 0, 0, 1, 1 ); } ),
               "ert_Error enn_Node::paint( const egr_Graphics&, int32, int32, int32, int32 ): not implemented" );
    EXPECT_EQ( errorText( [ & ] { netL.enn_Net::paint( graphicsL, 0, 0 ); } ),
               "ert_Error enn_Net::paint( const egr_Graphics&, int32, int32 ): not implemented" );
    struct Case
    {
        ebs_Object* target;
        const char* name;
    };
    // The three messages differ in the class name alone, so the expected text is put together from
    // it. An ebs_IntArr is related to none of the targets.
    const Case casesL[] = { { &nodeL, "enn_MlpNode" }, { &layerL, "enn_MlpLayer" }, { &netL, "enn_MlpNet" } };
    for( const Case& caseL : casesL )
        EXPECT_EQ( errorText( [ & ] { *caseL.target = static_cast< const ebs_Object& >( ebs_IntArr() ); } ),
                   std::string( "ert_Error ebs_Object& " ) + caseL.name +
                       "::operator=( const ebs_Object& objectA ): cannot convert class 'ebs_IntArr&' into '" +
                       caseL.name + "&'" );
}

TEST_F( MlpNetTest, NetworkAssignmentFollowsTheOtherNetwork )
{
    // The target has one layer without nodes and the source three with nodes, so the assignment
    // has to add layers as well as create nodes.
    enn_MlpNet shortL = prenatalNet( { 2, 3 } );
    enn_MlpNet longL = prenatalNet( { 2, 4, 3, 1 } );
    longL.recall( floats( { 1, 2 } ) );
    shortL = longL;
    EXPECT_EQ( shortL.layerCount(), 3 );
    EXPECT_EQ( bitsOf( netWeights( shortL ) ), bitsOf( netWeights( longL ) ) );
    EXPECT_EQ( shortL.recall( floats( { 1, 2 } ) )[ 0 ], longL.recall( floats( { 1, 2 } ) )[ 0 ] );
    // The opposite direction: three layers with nodes shrink to one, and since the source is
    // prenatal no node of the old network may remain.
    longL = prenatalNet( { 5, 2 } );
    EXPECT_EQ( longL.layerCount(), 1 );
    EXPECT_EQ( longL.inNodes(), 5 );
    EXPECT_EQ( longL.layer( 0 ).nodeCount(), 0 );
    // Copy construction has to carry the nodes over just as assignment does.
    enn_MlpNet copyL( shortL );
    EXPECT_EQ( bitsOf( netWeights( copyL ) ), bitsOf( netWeights( shortL ) ) );
}

// ---------------------------------------------------------------- stored forms

TEST_F( MlpNetTest, StoredTextForms )
{
    enn_MlpNode nodeL;
    nodeL.weightArrE = floats( { 1, -2 } );
    nodeL.thresholdE = 0.5f;
    // The node's text is reused inside the network and layer texts below, so the nested form must
    // be the same as the node's own.
    const std::string nodeTextL =
        "enn_MlpNode 1.01\nthreshold =      0.5\nweight arr =     ebs_FloatArr size = 2 ( 1, -2 )\n";
    EXPECT_EQ( writeToString( nodeL, esm_IO_ASCII ), nodeTextL );

    enn_MlpNet netL;
    netL.inNodes( 2 );
    netL.appendLayer( 1 ).initNodes();
    // Replaces the created node by one with known weights. Its two weights fit the two inputs of
    // layer 0.
    netL.layer( 0 ).node( 0 ) = nodeL;
    // This layer stays prenatal, so the network's text mixes a layer written with its nodes and
    // one written as a count.
    netL.appendLayer( 3 );
    EXPECT_EQ( writeToString( netL.layer( 1 ), esm_IO_ASCII ), "enn_MlpLayer 1.02  innodes = 1 outnodes = 3 prenatal\n" );
    // Inside the network a prenatal layer is stored by its node count alone. Its input count
    // follows from the layer before it, here 1, whereas the layer written by itself above states
    // both counts.
    const std::string netTextL = "enn_MlpNet 1.01\n1.01\ninnodes = 2\nlayer 0: enn_MlpLayer 1.02  innodes = 2 "
                                 "outnodes = 1\nnode 0: " +
                                 nodeTextL + "\n\nlayer 1: prenatal 3 nodes \nend_of_list\n";
    EXPECT_EQ( writeToString( netL, esm_IO_ASCII ), netTextL );

    enn_MlpNet backL;
    readInto( backL, netTextL, esm_IO_ASCII );
    // Writing what was read has to give the same text again, which also shows that the prenatal
    // layer did not gain nodes in the reading.
    EXPECT_EQ( writeToString( backL, esm_IO_ASCII ), netTextL );
    // The prenatal layer has no nodes until its first recall creates them.
    EXPECT_EQ( backL.layer( 1 ).nodeCount(), 0 );
    EXPECT_EQ( backL.outNodes(), 3 );
    // This works only if the read gave layer 1 the input count of 1 from layer 0, as its text does
    // not state it.
    EXPECT_EQ( backL.recall( floats( { 1, 2 } ) ).size(), 3 );
    EXPECT_EQ( backL.layer( 1 ).nodeCount(), 3 );

    // A layer holding nodes, but not all of them, cannot be written.
    enn_MlpLayer layerL;
    readInto( layerL, "enn_MlpLayer 1.02 innodes = 1 outnodes = 2\nnode 0: " + nodeTextL + "node 1: " + nodeTextL,
              esm_IO_ASCII );
    // The count is 2 already, so both nodes are kept.
    layerL.outNodes( 2 );
    enn_MlpLayer partialL;
    {
        const std::string binaryL = writeToString( layerL, esm_IO_BINARY );
        // The node count of the binary form, made 1.
        std::string oneL = binaryL;
        // Six bytes and a four-byte version come first, then two four-byte counts, which puts the
        // node count at byte 18. Its low byte is stored first, so changing that one byte turns 2
        // into 1.
        oneL[ 6 + 4 + 8 ] = 1;
        // Keeps the 22 bytes up to the end of the node count and adds one complete node, so the
        // stream is consistent and the read succeeds although the layer states two outputs.
        readInto( partialL, oneL.substr( 0, 6 + 4 + 12 ) + writeToString( nodeL, esm_IO_BINARY ), esm_IO_BINARY );
    }
    EXPECT_EQ( partialL.nodeCount(), 1 );
    EXPECT_EQ( errorText( [ & ] { writeToString( partialL, esm_IO_ASCII ); } ),
               "ert_Error esm_OutStream& enn_MlpLayer::write( esm_OutStream& outA ) const: nodeArrE.size() '1' != "
               "outNodesE '2'" );
}

TEST_F( MlpNetTest, BinaryFormsReadBack )
{
    enn_MlpNet netL = prenatalNet( { 3, 4, 2 } );
    netL.recall( netSamples()[ 0 ] );
    // Appended after the recall, so the stored network has two layers with nodes and a prenatal
    // one.
    netL.appendLayer( 2 );
    const std::string binaryL = writeToString( netL, esm_IO_BINARY );
    enn_MlpNet backL;
    readInto( backL, binaryL, esm_IO_BINARY );
    EXPECT_EQ( bitsOf( netWeights( backL ) ), bitsOf( netWeights( netL ) ) );
    EXPECT_EQ( backL.layer( 2 ).nodeCount(), 0 );
    // Equal bytes after a second writing cover what the weights do not show, such as the counts of
    // the prenatal layer.
    EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), binaryL );
    // A layer count beyond what the stream holds is refused before anything
    // is sized.
    std::string hugeL = binaryL;
    const int32 countAtL = 6 + 4 + 4 + 4;
    // With the low byte first, these four bytes make 0x7FFFFFFF, or 2147483647, the largest int32.
    // It is positive, so a check for negative counts would let it pass, and the size of the stream
    // has to refuse it.
    hugeL[ countAtL ] = char( 0xFF );
    hugeL[ countAtL + 1 ] = char( 0xFF );
    hugeL[ countAtL + 2 ] = char( 0xFF );
    hugeL[ countAtL + 3 ] = char( 0x7F );
    EXPECT_NE( errorText( [ & ] { readInto( backL, hugeL, esm_IO_BINARY ); } ).find( "exceeds the" ), std::string::npos );
    // The target still has the three layers from the successful read above.
    EXPECT_EQ( backL.layerCount(), 3 );
}

TEST_F( MlpNetTest, OldStoredFormsAndReadErrors )
{
    // Nodes of version 1.00 and layers of 1.01 carry an activator type, the
    // network base of 1.00 a tag: all read and dropped.
    enn_MlpNet netL;
    // The labels stand here with single blanks where writing pads them into columns. Reading takes
    // both.
    readInto( netL,
              "enn_MlpNet 1.00\ntag = \"old net\"\n1.01\ninnodes = 1\nlayer 0: enn_MlpLayer 1.01 innodes = 1 "
              "outnodes = 1 activator type = enn_Z_ACTIVATOR\nnode 0: enn_MlpNode 1.00\nactivator type = "
              "enn_S_ACTIVATOR\nthreshold = 0.5\nweight arr = ebs_FloatArr size = 1 ( 2 )\nlayer 1: prenatal 2 nodes\n"
              "end_of_list\n",
              esm_IO_ASCII );
    EXPECT_EQ( netL.layer( 0 ).node( 0 ).thresholdE, 0.5f );
    EXPECT_EQ( netL.layer( 0 ).node( 0 ).weightArrE[ 0 ], 2.0f );
    // The output count comes from the prenatal last layer, which has no nodes yet.
    EXPECT_EQ( netL.outNodes(), 2 );

    enn_MlpNode oldL;
    oldL.weightArrE = floats( { 3 } );
    std::string binaryL = writeToString( oldL, esm_IO_BINARY );
    // Version 100 and four bytes of activator type after it.
    binaryL[ 6 ] = 100;
    // Goes in behind the four version bytes, at 6 + 4 = 10. The explicit length of 4 is needed
    // because a string made from the literal alone would end at its first zero byte.
    binaryL.insert( 10, std::string( "\x02\x00\x00\x00", 4 ) );
    enn_MlpNode backL;
    readInto( backL, binaryL, esm_IO_BINARY );
    EXPECT_EQ( backL.weightArrE[ 0 ], 3.0f );

    struct Case
    {
        const char* text;
        const char* error;
    };
    // Each expected error is looked for as a part of the message, so a case may give the whole
    // text or just the telling words.
    const Case casesL[] = {
        // The first layer of a network without an input count.
        { "enn_MlpNet 1.01\n1.01\ninnodes = 0\nlayer 0: prenatal 2 nodes\nend_of_list\n",
          "ert_Error void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '0' need to be larger than zero" },
        { "enn_MlpNet 1.01\n1.02\ninnodes = 0\nend_of_list\n", "is newer than version number '101' of class" },
        { "enn_MlpNet 1.01\n1.01\ninnodes = -1\nend_of_list\n", "the input count -1 is negative" },
        { "enn_MlpNet 1.01\n1.01\ninnodes = 1\nlayer 1: prenatal 2 nodes\nend_of_list\n", "expected 'layer 0:'" },
        { "enn_MlpNet 1.01\n1.01\ninnodes = 1\nlayer 0: prenatal -2 nodes\nend_of_list\n", "the out count -2 is negative" },
        { "enn_MlpNet 1.01\n1.01\ninnodes = 1\nlayer 0: enn_MlpLayer 1.02 innodes = 1 outnodes = 2\nnode 0: "
          "enn_MlpNode 1.01\nthreshold = 0\nweight arr = ebs_FloatArr size = 1 ( 2 )\nnode 2:",
          "expected 'node 1:'" },
        { "enn_MlpNet 1.01\n1.01\ninnodes = 1\nlayer 0: enn_MlpLayer 1.01 innodes = 1 outnodes = 1 activator type = "
          "enn_Q_ACTIVATOR\n",
          "ert_Error enn_activatorType( ebs_String stringA ): invalid string 'enn_Q_ACTIVATOR'" },
        { "enn_MlpNet 1.01\n1.01\ninnodes = 1\nlayer 0: enn_MlpLayer 1.03 innodes = 1 outnodes = 1 prenatal\n",
          "is newer than version number '102' of class" },
    };
    for( const Case& caseL : casesL )
    {
        // A network with four inputs, a count that none of the texts contains, so one taken over
        // from a failed read would show below.
        enn_MlpNet readL = prenatalNet( { 4, 1 } );
        // The second read in the failure output runs only if the expectation fails, to print the
        // message that was actually raised.
        EXPECT_NE( errorText( [ & ] { readInto( readL, caseL.text, esm_IO_ASCII ); } ).find( caseL.error ),
                   std::string::npos )
            << caseL.text << "\n"
            << errorText( [ & ] { readInto( readL, caseL.text, esm_IO_ASCII ); } );
        // A refused read leaves the network as it was.
        EXPECT_EQ( readL.inNodes(), 4 );
        EXPECT_EQ( readL.layerCount(), 1 );
    }
}

// ---------------------------------------------------------------- painting

TEST_F( MlpNetTest, NodePaintsBarsOnAClone )
{
    enn_MlpNode nodeL;
    nodeL.weightArrE = floats( { 0.5f, -1 } );
    nodeL.thresholdE = 0.25f;
    RecordingGraphics graphicsL;
    nodeL.paint( graphicsL, 10, 20, 40, 20 );
    // Box (10, 20, 40, 20): mid line 30, pitch 34 / 3, bars 8 wide at 14, 25
    // and 36; heights trunc( 20 * 0.25 w ) = 2 and -5, threshold
    // trunc( 0.25 * 0.25 * 20 ) = 1.
    Log expectedL = { "color 255 255 255 on clone", "rect 10 20 40 20 on clone", "rect 11 21 38 18 on clone",
                      "line 10 30 50 30 on clone", "color 0 255 0 on clone" };
    // A bar is eight vertical lines side by side, each running from the mid line at 30 to its top.
    const auto barL = [ & ]( int32 xA, int32 topA ) {
        for( int32 jL = 0; jL < 8; ++jL )
            expectedL.push_back( "line " + std::to_string( xA + jL ) + " 30 " + std::to_string( xA + jL ) + " " +
                                 std::to_string( topA ) + " on clone" );
    };
    // Rows grow downward, so the positive weight ends above the mid line at 30 - 2 = 28 and the
    // negative one below it at 30 + 5 = 35. With the pitch of 11.33 the left edges 14, 25.33 and
    // 36.67 are cut to 14, 25 and 36.
    barL( 14, 28 );
    barL( 25, 35 );
    // The threshold's bar comes last and in another color, as one more bar after the weights. It
    // ends at 30 - 1 = 29.
    expectedL.push_back( "color 255 0 0 on clone" );
    barL( 36, 29 );
    // The whole log is compared, so the order of the calls counts too: the box has to be drawn
    // before the bars that lie on it.
    EXPECT_EQ( graphicsL.log(), expectedL );

    // A position alone paints a 128 x 128 box.
    RecordingGraphics positionL;
    nodeL.paint( positionL, 1, 2 );
    // Entry 0 sets the color, so entry 1 is the first rectangle, the outer box.
    EXPECT_EQ( positionL.log()[ 1 ], "rect 1 2 128 128 on clone" );
}

// All weights and thresholds of a layer 0: the scales would be 0.5 / 0; the
// bars come out finite (of height 0).
TEST_F( MlpNetTest, ZeroLayerPaintsFiniteBars )
{
    enn_MlpLayer layerL;
    layerL.inNodes( 2 );
    layerL.outNodes( 2 );
    // Created this way the nodes have weights and thresholds of 0. A first recall would have
    // filled them with random weights.
    layerL.initNodes();
    RecordingGraphics graphicsL;
    // The 20 columns are shared by two nodes, so each gets a box 10 wide, at 0 and at 10.
    layerL.paint( graphicsL, 0, 0, 20, 10 );
    Log expectedL;
    for( int32 xL : { 0, 10 } )
    {
        // In so small a box each bar is a single line. Two weights and the threshold stand at
        // offsets 4, 5 and 6, and each line starts and ends on the mid row 5, which is a height of
        // 0.
        const std::string x4 = std::to_string( xL + 4 );
        const std::string x5 = std::to_string( xL + 5 );
        const std::string x6 = std::to_string( xL + 6 );
        Log nodeL = { "color 255 255 255 on clone",
                      "rect " + std::to_string( xL ) + " 0 10 10 on clone",
                      "rect " + std::to_string( xL + 1 ) + " 1 8 8 on clone",
                      "line " + std::to_string( xL ) + " 5 " + std::to_string( xL + 10 ) + " 5 on clone",
                      "color 0 255 0 on clone",
                      "line " + x4 + " 5 " + x4 + " 5 on clone",
                      "line " + x5 + " 5 " + x5 + " 5 on clone",
                      "color 255 0 0 on clone",
                      "line " + x6 + " 5 " + x6 + " 5 on clone" };
        expectedL.insert( expectedL.end(), nodeL.begin(), nodeL.end() );
    }
    EXPECT_EQ( graphicsL.log(), expectedL );
}

TEST_F( MlpNetTest, NetworkPaintsLayersInBands )
{
    enn_MlpNet netL = prenatalNet( { 2, 2, 1 } );
    // Creates the nodes, two in the first layer and one in the second.
    netL.recall( floats( { 1, 1 } ) );
    // 60 columns and 41 rows: painting from (0, 1) leaves 40 rows, which the two layers share.
    RecordingGraphics graphicsL( 60, 41 );
    netL.paint( graphicsL, 0, 1 );
    // Bands of 40 / 2 rows; the first layer's two columns of 30, the
    // second's one of 60.
    Log rectsL;
    for( const std::string& callL : graphicsL.log() )
        if( callL.rfind( "rect", 0 ) == 0 ) rectsL.push_back( callL );
    // Each node draws its outer box and a second one set in by one on every side, 30 x 20 and 28 x
    // 18 in the first layer, so three nodes give six rectangles.
    EXPECT_EQ( rectsL, ( Log{ "rect 0 1 30 20 on clone", "rect 1 2 28 18 on clone", "rect 30 1 30 20 on clone",
                              "rect 31 2 28 18 on clone", "rect 0 21 60 20 on clone", "rect 1 22 58 18 on clone" } ) );
    RecordingGraphics emptyL;
    // A network without layers has nothing to share the height among; it must return without a
    // single drawing call.
    enn_MlpNet().paint( emptyL, 0, 0, 10, 10 );
    EXPECT_TRUE( emptyL.log().empty() );
}
