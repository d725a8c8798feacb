// The boosted classifier: its vote, the weighted error, the sample
// collections, and discrete AdaBoost against numpy's run of it.

#include "NeuralNet/BoostedClassifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Basic/KeyedSet.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectPtr.h"
#include "NetTest.h"
#include "NeuralNet/FastMlpNet.h"
#include "NeuralNet/LearnParam.h"
#include "NeuralNet/MlpNet.h"
#include "Tensor/FloatMat.h"
#include "fixtures/TrainingFixtures.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using BoostedClassifierTest = NetTest;

// A network of one unit on 2-D points.
enn_MlpNet unit( float wxA, float wyA, float thresholdA )
{
    // The single node answers with the logistic of wx * x + wy * y - threshold, so a negative
    // threshold pushes the answer towards yes. Example: unit( 4, 0, 2 ) at x = 1 gives the
    // logistic of 4 - 2 = 2, about 0.88.
    enn_MlpNet netL;
    netL.inNodes( 2 );
    // The node must exist before its weights can be set: appendLayer alone fixes the count of
    // nodes, and initNodes creates them. The random weights are then overwritten.
    netL.appendLayer( 1 ).initNodes();
    netL.layer( 0 ).node( 0 ).weightArrE = floats( { wxA, wyA } );
    netL.layer( 0 ).node( 0 ).thresholdE = thresholdA;
    return netL;
}

enn_AdaBoostParam boostParam( const enn_Net& seedA, int32 maxA, float minWeightA, const enn_MlpLearnParam& learnA )
{
    // The training takes one parameter object: the round limit, the alpha a new member must reach,
    // and the network and learn parameter that new members start from.
    enn_AdaBoostParam paramL;
    paramL.maxClassifiersE = maxA;
    paramL.minWeightE = minWeightA;
    paramL.seedNetworkE = seedA;
    paramL.seedLearnParamE = learnA;
    return paramL;
}

ebs_FloatArrArr points( int32 countA )
{
    ebs_FloatArrArr pointsL;
    pointsL.size( countA );
    // The fixture holds x and y of a point side by side as float bits, so point iL starts at word
    // 2 * iL. Callers may ask for up to the 20 points the numpy comparison uses; a smaller count
    // takes the first ones.
    for( int32 iL = 0; iL < countA; ++iL ) pointsL[ iL ] = fromBits( fixtures::boostPoints + 2 * iL, 2 );
    return pointsL;
}

struct BoostCase
{
    // Three words: the weight along x, the weight along y and the threshold of the unit that seeds
    // the members.
    const uint32* seed;
    int32 maxClassifiers;
    // The 20 sample weights before the first round, as bits. The training derives its own from the
    // labels, so these serve to measure the first member alone.
    const uint32* start;
    const uint32* roundErrors;
    // The member weights as the classifier reports them, one for each of memberCount members.
    const uint32* alphas;
    int32 memberCount;
    const uint32* sampleWeights;
    const uint32* votes;
    uint32 error;
    // Three words for each member, in the order x weight, y weight, threshold.
    const uint32* members;
};

} // namespace

// Two runs from stump-like seed units (a steep unit along x, one along y):
// every member's weights, the member weights, the sample weights after the
// last round, the votes and the returned error, bit for bit.
TEST_F( BoostedClassifierTest, AdaBoostMatchesNumpy )
{
    // The expected member count comes from the size of the alpha table, four bytes an entry, so a
    // run that ends before its maximum needs no separate number.
    const BoostCase casesL[] = {
        { fixtures::boostSeed0, fixtures::boostMax0, fixtures::boostStart0, fixtures::boostRoundErrors0,
          fixtures::boostAlphas0, int32( sizeof( fixtures::boostAlphas0 ) / 4 ), fixtures::boostSampleWeights0,
          fixtures::boostVotes0, fixtures::boostError0[ 0 ], fixtures::boostMembers0 },
        { fixtures::boostSeed1, fixtures::boostMax1, fixtures::boostStart1, fixtures::boostRoundErrors1,
          fixtures::boostAlphas1, int32( sizeof( fixtures::boostAlphas1 ) / 4 ), fixtures::boostSampleWeights1,
          fixtures::boostVotes1, fixtures::boostError1[ 0 ], fixtures::boostMembers1 },
    };
    const ebs_FloatArrArr pointsL = points( 20 );
    const ebs_FloatArr labelsL = fromBits( fixtures::boostLabels, 20 );
    // The learn factors come from bits as well; a decimal constant that rounded differently from
    // numpy's would shift each trained weight.
    const enn_MlpLearnParam learnL( fromBits( fixtures::boostFactors[ 0 ] ), fromBits( fixtures::boostFactors[ 1 ] ),
                                    fromBits( fixtures::boostFactors[ 2 ] ) );
    for( const BoostCase& caseL : casesL )
    {
        const enn_MlpNet seedL = unit( fromBits( caseL.seed[ 0 ] ), fromBits( caseL.seed[ 1 ] ), fromBits( caseL.seed[ 2 ] ) );
        enn_BoostedClassifier boostL;
        // No sample weights are passed, so training starts from the ones it derives from the
        // labels. The min weight of 0 lets a member join as long as its weighted error is below
        // 0.5.
        const float errorL = boostL.batchLearn( pointsL, labelsL, boostParam( seedL, caseL.maxClassifiers, 0, learnL ) );
        EXPECT_EQ( std::bit_cast< uint32 >( errorL ), caseL.error );
        // This must stop the test on a mismatch, because the loop below asks for members by index
        // up to the expected count.
        ASSERT_EQ( boostL.members().size(), caseL.memberCount );
        EXPECT_EQ( bitsOf( boostL.memberWeights() ), bitsOf( caseL.alphas, caseL.memberCount ) );
        EXPECT_EQ( bitsOf( boostL.sampleWeights() ), bitsOf( caseL.sampleWeights, 20 ) );
        // The trained units are flattened into the fixture's order of three values a member, so
        // one comparison covers the whole ensemble.
        ebs_FloatArr membersL;
        for( int32 tL = 0; tL < caseL.memberCount; ++tL )
        {
            const enn_MlpNode& nodeL =
                static_cast< const enn_MlpNet& >( boostL.members().object( tL ) ).layer( 0 ).node( 0 );
            membersL.append( nodeL.weightArrE[ 0 ] );
            membersL.append( nodeL.weightArrE[ 1 ] );
            membersL.append( nodeL.thresholdE );
        }
        EXPECT_EQ( bitsOf( membersL ), bitsOf( caseL.members, 3 * caseL.memberCount ) );
        ebs_FloatArr votesL;
        for( int32 iL = 0; iL < 20; ++iL ) votesL.append( boostL.floatRecall( pointsL[ iL ] ) );
        EXPECT_EQ( bitsOf( votesL ), bitsOf( caseL.votes, 20 ) );
        // The first member's error under the start weights.
        EXPECT_EQ( std::bit_cast< uint32 >( enn_BoostedClassifier::errorRate(
                       static_cast< const enn_Net& >( boostL.members().object( 0 ) ), pointsL, labelsL,
                       fromBits( caseL.start, 20 ) ) ),
                   caseL.roundErrors[ 0 ] );
        // The ensemble has no layers of its own; the input count can be known only once it holds
        // members, and is 0 for an empty one.
        EXPECT_EQ( boostL.inNodes(), 2 );
        EXPECT_EQ( boostL.outNodes(), 1 );
    }
}

// Positives and negatives share the start weight half and half, whatever their numbers, so the
// rarer class is not drowned out. A label counts as positive only above 0.5: the 0.9 is one of the
// two positives, the 0.5 one of the six negatives.
TEST_F( BoostedClassifierTest, StartWeightsAndAnEmptyEnsemble )
{
    // 2 positive and 6 negative labels: 0.25 each and 1/12 each.
    const ebs_FloatArr labelsL = floats( { 1, 0, 0, 0.9f, 0, 0.5f, 0, 0 } );
    enn_BoostedClassifier boostL;
    const float errorL =
        boostL.batchLearn( points( 8 ), labelsL, boostParam( unit( 1, 0, 0 ), 0, 0, enn_MlpLearnParam() ) );
    // The expected values are computed as 0.5f / 6 in float, because the comparison is by bits and
    // a rounded decimal could miss the last one.
    EXPECT_EQ( bitsOf( boostL.sampleWeights() ),
               bitsOf( floats( { 0.25f, 0.5f / 6, 0.5f / 6, 0.25f, 0.5f / 6, 0.5f / 6, 0.5f / 6, 0.5f / 6 } ) ) );
    EXPECT_EQ( boostL.members().size(), 0 );
    // Max classifiers 0: the error is the weight of the labels above 0.5.
    EXPECT_EQ( errorL, 0.5f );
    // With no member to vote the sum stays 0, which reads as "no" for every sample. That is why
    // the error above equals the weight of the positives.
    EXPECT_EQ( boostL.floatRecall( floats( { 0, 0 } ) ), 0 );
    EXPECT_EQ( boostL.inNodes(), 0 );
}

// Three runs walk a constant classifier through the stop rule: alpha = 0.5 ln( ( 1 - error ) /
// error ) is compared with the min weight before the member is added. The returned error is that
// of the finished ensemble, which may be empty.
TEST_F( BoostedClassifierTest, RoundsEndAtAlphaBelowTheMinWeight )
{
    // A unit that answers "yes" everywhere and does not learn (learn factor
    // 0): its error is the weight of the negatives.
    const enn_MlpNet yesL = unit( 0, 0, -10 );
    // With all learn factors at 0 the members stay equal to the seed, so the errors can be worked
    // out by hand.
    const enn_MlpLearnParam stillL( 0, 0, 0 );
    const ebs_FloatArr labelsL = floats( { 1, 0, 0, 0 } );
    enn_BoostedClassifier boostL;
    // Weighted error 0.9 above 0.5: alpha below 0 ends the training at once.
    EXPECT_EQ( boostL.batchLearn( points( 4 ), labelsL, floats( { 0.1f, 0.3f, 0.3f, 0.3f } ),
                                  boostParam( yesL, 5, 0, stillL ) ),
               0.1f );
    // Alpha is 0.5 ln( 0.1 / 0.9 ), about -1.1, so the candidate is dropped. The empty ensemble
    // answers "no" everywhere and misses just the positive sample, whose weight 0.1 is the
    // returned error.
    EXPECT_EQ( boostL.members().size(), 0 );
    // Error 0.2: alpha = 0.5 ln 4 = 0.693..., below a min weight of 1.
    EXPECT_EQ( boostL.batchLearn( points( 4 ), labelsL, floats( { 0.8f, 0.1f, 0.05f, 0.05f } ),
                                  boostParam( yesL, 5, 1, stillL ) ),
               0.8f );
    // The rejected candidate leaves no trace in the vote: the error is again the weight of the one
    // positive, now 0.8, and not the 0.2 the candidate would have reached.
    EXPECT_EQ( boostL.members().size(), 0 );
    // With min weight 0.5 the member joins; its round leaves the weights
    // even (0.4 and 0.4 by exp( -+alpha )), so the next one has error 0.5,
    // alpha 0, and ends the training.
    EXPECT_EQ( boostL.batchLearn( points( 4 ), labelsL, floats( { 0.8f, 0.1f, 0.05f, 0.05f } ),
                                  boostParam( yesL, 3, 0.5f, stillL ) ),
               0.2f );
    // The returned 0.2 is measured under the weights the caller passed. Under the weights left by
    // the last round the same ensemble would have an error of 0.25 + 0.125 + 0.125 = 0.5.
    EXPECT_EQ( boostL.members().size(), 1 );
    // Member weights are scaled to a sum of 1, so a lone member has 1 and not its raw alpha of
    // 0.693.
    EXPECT_EQ( bitsOf( boostL.memberWeights() ), bitsOf( floats( { 1.0f } ) ) );
    // The positive was right and shrinks to 0.8 / 2 = 0.4; the negatives were wrong and double to
    // 0.2, 0.1 and 0.1. Dividing by the sum 0.8 gives these values.
    EXPECT_EQ( bitsOf( boostL.sampleWeights() ), bitsOf( floats( { 0.5f, 0.25f, 0.125f, 0.125f } ) ) );
}

// A member without an error would make alpha infinite and every sample
// weight NaN at the next normalisation; the error is kept at 1e-10.
TEST_F( BoostedClassifierTest, AFlawlessMemberKeepsTheWeightsFinite )
{
    // The labels below are all positive, so this constant "yes" makes no mistake in any round.
    const enn_MlpNet yesL = unit( 0, 0, -10 );
    enn_BoostedClassifier boostL;
    const ebs_FloatArr weightsL = floats( { 0.5f, 0.25f, 0.25f } );
    EXPECT_EQ( boostL.batchLearn( points( 3 ), floats( { 1, 1, 1 } ), weightsL,
                                  boostParam( yesL, 2, 0, enn_MlpLearnParam( 0, 0, 0 ) ) ),
               0.0f );
    // A perfect round does not end the training: both rounds allowed by the maximum add a member.
    // With the error held at 1e-10 alpha is about 0.5 ln( 1e10 ) = 11.5 in each, hence the equal
    // shares.
    ASSERT_EQ( boostL.members().size(), 2 );
    EXPECT_EQ( bitsOf( boostL.memberWeights() ), bitsOf( floats( { 0.5f, 0.5f } ) ) );
    // All samples were right and shrink by the same factor, so the normalisation brings back the
    // start weights exactly.
    EXPECT_EQ( bitsOf( boostL.sampleWeights() ), bitsOf( weightsL ) );
    // The vote adds up decisions and not activities: the unit's own output is the logistic of 10,
    // about 0.99995, while two "yes" votes of weight 0.5 give exactly 1.
    EXPECT_EQ( boostL.floatRecall( floats( { 0, 0 } ) ), 1.0f );
}

TEST_F( BoostedClassifierTest, TrainingChecksItsParametersAndCounts )
{
    enn_BoostedClassifier boostL;
    // The calls below pass no sample weights, yet the errors name the overload that takes them:
    // the shorter form derives the weights and hands over, and the checks live in one place.
    const std::string signatureL =
        "ert_Error float enn_BoostedClassifier::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& "
        "refActivityArrA, const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA ):\n";
    enn_AdaBoostParam noSeedL = boostParam( unit( 1, 0, 0 ), 3, 0, enn_MlpLearnParam() );
    noSeedL.seedNetworkE.clear();
    EXPECT_EQ( errorText( [ & ] { boostL.batchLearn( points( 2 ), floats( { 1, 0 } ), noSeedL ); } ),
               signatureL + "the parameters hold no seed network (an enn_Net)" );
    enn_AdaBoostParam noParamL = boostParam( unit( 1, 0, 0 ), 3, 0, enn_MlpLearnParam() );
    // An enn_TrainParam is a parameter object but no enn_LearnParam, so the holder is not empty
    // and the refusal rests on the class of its content.
    noParamL.seedLearnParamE = enn_TrainParam();
    EXPECT_EQ( errorText( [ & ] { boostL.batchLearn( points( 2 ), floats( { 1, 0 } ), noParamL ); } ),
               signatureL + "the parameters hold no seed learn param (an enn_LearnParam)" );
    // The message counts 2 weights because the start weights are derived from the 2 labels and not
    // from the 3 samples.
    EXPECT_EQ( errorText( [ & ] {
                   boostL.batchLearn( points( 3 ), floats( { 1, 0 } ), boostParam( unit( 1, 0, 0 ), 3, 0,
                                                                                   enn_MlpLearnParam() ) );
               } ),
               signatureL + "3 samples, 2 references and 2 weights: the counts must be equal" );
    // A learn parameter of another class is refused by the conversion to enn_AdaBoostParam, so the
    // error carries that operator's signature.
    EXPECT_EQ( errorText( [ & ] { boostL.batchLearn( points( 2 ), floats( { 1, 0 } ), enn_MlpLearnParam() ); } ),
               "ert_Error ebs_Object& enn_AdaBoostParam::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'enn_MlpLearnParam&' into 'enn_AdaBoostParam&'" );
    // The static errorRate can be called without any training, so it makes the same check of the
    // counts itself.
    EXPECT_EQ( errorText( [ & ] {
                   enn_BoostedClassifier::errorRate( unit( 1, 0, 0 ), points( 2 ), floats( { 1, 0 } ), floats( { 1 } ) );
               } ),
               "ert_Error static float enn_BoostedClassifier::errorRate( const enn_Net& netA, const ebs_Object& "
               "samplesA, const ebs_FloatArr& labelArrA, const ebs_FloatArr& weightArrA, float thresholdA ):\n2 "
               "samples, 2 references and 1 weights: the counts must be equal" );
    // The members' own errors pass through.
    EXPECT_NE( errorText( [ & ] {
                   // The compact network is an enn_Net and passes the seed check, but it cannot be
                   // trained. The failure comes from the member's own training, so only part of
                   // the text is compared.
                   boostL.batchLearn( points( 2 ), floats( { 1, 0 } ),
                                      boostParam( enn_FastMlpNet(), 3, 0, enn_MlpLearnParam() ) );
               } ).find( "Function is not available in enn_FastMlpNet" ),
               std::string::npos );
    // The ensemble yields one number, through floatRecall; the array form of recall has no result
    // to refer to and throws.
    EXPECT_EQ( errorText( [ & ] { boostL.recall( floats( { 1, 2 } ) ); } ),
               "ert_Error const ebs_FloatArr& enn_NetPtr::recall( const ebs_Object& inObjA ) const:\nThis function is "
               "not available in enn_BoostedClassifier" );
}

// The sample weights are powers of two, so their sums are exact in float and each subset of wrong
// samples has its own sum.
TEST_F( BoostedClassifierTest, ErrorRateCountsDisagreementsAboveTheThreshold )
{
    // The unit's output rises with x: about 0.12, 0.5 and 0.88.
    const enn_MlpNet netL = unit( 4, 0, 2 );
    ebs_FloatArrArr samplesL;
    samplesL.size( 3 );
    samplesL[ 0 ] = floats( { 0, 0 } );
    samplesL[ 1 ] = floats( { 0.5f, 0 } );
    samplesL[ 2 ] = floats( { 1, 0 } );
    const ebs_FloatArr weightsL = floats( { 0.125f, 0.25f, 0.5f } );
    // At x = 0.5 the weighted sum is 2 - 2 = 0 and the output exactly 0.5, which is not above the
    // threshold and counts as "no". The answers are no, no, yes, so these labels are all missed:
    // 0.125 + 0.25 + 0.5 = 0.875.
    EXPECT_EQ( enn_BoostedClassifier::errorRate( netL, samplesL, floats( { 1, 1, 0 } ), weightsL ), 0.875f );
    EXPECT_EQ( enn_BoostedClassifier::errorRate( netL, samplesL, floats( { 0, 0, 1 } ), weightsL ), 0.0f );
    // With the threshold at 0.05 even the lowest output, about 0.12, is a "yes", so all three
    // negative labels are missed.
    EXPECT_EQ( enn_BoostedClassifier::errorRate( netL, samplesL, floats( { 0, 0, 0 } ), weightsL, 0.05f ), 0.875f );
}

// Training and errorRate take their samples as a plain ebs_Object, and these two functions find
// the count and the elements by its class. The same two samples are stored in each accepted
// collection, so one loop can check them all.
TEST_F( BoostedClassifierTest, SampleCollections )
{
    const ebs_FloatArr aL = floats( { 1, 2 } );
    const ebs_FloatArr bL = floats( { 3, 4 } );
    ebs_FloatArrArr arraysL;
    arraysL.size( 2 );
    arraysL[ 0 ] = aL;
    arraysL[ 1 ] = bL;
    ets_FloatVecArr vectorsL;
    vectorsL.size( 2 );
    vectorsL[ 0 ] = aL;
    vectorsL[ 1 ] = bL;
    ebs_ObjectArr objectsL;
    objectsL.size( 2 );
    objectsL.set( 0, aL );
    objectsL.set( 1, bL );
    ebs_ObjectList listL;
    listL.append() = aL;
    listL.append() = bL;
    for( const ebs_Object* collectionL : { static_cast< const ebs_Object* >( &arraysL ),
                                           static_cast< const ebs_Object* >( &vectorsL ),
                                           static_cast< const ebs_Object* >( &objectsL ),
                                           static_cast< const ebs_Object* >( &listL ) } )
    {
        EXPECT_EQ( enn_sampleCount( *collectionL ), 2 );
        const ebs_FloatArr* secondL = ebs_cast< ebs_FloatArr >( &enn_getElement( *collectionL, 1 ) );
        // The pointer is dereferenced next, so a failed cast must end the test; the class name
        // tells which of the collections was at fault.
        ASSERT_NE( secondL, nullptr ) << collectionL->classId().name();
        EXPECT_EQ( ( *secondL )[ 1 ], 4.0f );
        // Index 2 is the first one past the end. It is refused with the count in the message and
        // never reaches the collection's own access.
        EXPECT_EQ( errorText( [ & ] { enn_getElement( *collectionL, 2 ); } ),
                   "ert_RangeError const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA ):\nindexA 2 "
                   "is outside the 2 samples" );
    }
    // Exactly these four classes: derived collections are refused too.
    ebs_ObjectSSet keyedL;
    ets_FloatMat matL;
    // A single feature array is refused too, so one sample passed where a set is expected cannot
    // be read as a row of samples.
    for( const ebs_Object* otherL :
         { static_cast< const ebs_Object* >( &aL ), static_cast< const ebs_Object* >( &keyedL ),
           static_cast< const ebs_Object* >( &matL ) } )
        EXPECT_EQ( errorText( [ & ] { enn_getElement( *otherL, 0 ); } ),
                   std::string( "ert_Error const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA ):\n"
                                "arrA (" ) +
                       otherL->classId().name() + ") is not a recognized array type" );
}

// The ensemble exists only in memory: stored, copied and cloned it has no
// members.
TEST_F( BoostedClassifierTest, StoredFormsCarryNoMembers )
{
    enn_BoostedClassifier boostL;
    boostL.batchLearn( points( 20 ), fromBits( fixtures::boostLabels, 20 ),
                       boostParam( unit( 6, 0, 3.3f ), 2, 0, enn_MlpLearnParam( 4, 0.01f, 0.5f ) ) );
    // Without members in the original the checks for 0 below would hold for any stored form, so
    // the training must have added at least one.
    ASSERT_GT( boostL.members().size(), 0 );
    const std::string textL = writeToString( boostL, esm_IO_ASCII );
    // The text is the class header and the version line, with no trace of the training; a program
    // that needs the ensemble later has to train it again.
    EXPECT_EQ( textL, "enn_BoostedClassifier 1.01\nenn_BoostedClassifier version = 1.00\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        enn_BoostedClassifier backL;
        readInto( backL, writeToString( boostL, modeL ), modeL );
        EXPECT_EQ( backL.members().size(), 0 );
        // What is read back behaves like a new classifier and votes 0, so it answers "no" to all
        // input.
        EXPECT_EQ( backL.floatRecall( floats( { 0.5f, 0.5f } ) ), 0 );
        EXPECT_EQ( backL.inNodes(), 0 );
    }
    EXPECT_EQ( ebs_cast< enn_BoostedClassifier >( boostL.clone().ptr() )->members().size(), 0 );
    enn_BoostedClassifier newerL;
    // The stored version 1.01 is above the class's 1.00. Reading must throw here, since a newer
    // form could hold data this reader would leave in the stream.
    EXPECT_NE( errorText( [ & ] {
                   readInto( newerL, "enn_BoostedClassifier 1.01\nenn_BoostedClassifier version = 1.01\n", esm_IO_ASCII );
               } ).find( "is newer" ),
               std::string::npos );
    // Assignment through the base class checks the class at run time, because the compiler accepts
    // any ebs_Object here.
    EXPECT_EQ( errorText( [ & ] { newerL = static_cast< const ebs_Object& >( enn_MlpNet() ); } ),
               "ert_Error ebs_Object& enn_BoostedClassifier::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'enn_MlpNet&' into 'enn_BoostedClassifier&'" );
}
