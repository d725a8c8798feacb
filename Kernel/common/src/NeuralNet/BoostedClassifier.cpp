/*
 * Boosting over clones of a seed network: training builds a list of weak networks with one vote
 * weight each, and recall adds up the votes. The batchLearn without weights derives them from the
 * labels and hands over to the weighted one, which trains, scores and reweights round by round.
 * Its rounds are linked only through the sample weights, which a round raises where its network
 * was wrong, so the next network concentrates on those samples. The members and their weights are
 * what recall reads afterwards, so training has to come first; before that the sum is 0.
 */
#include "NeuralNet/BoostedClassifier.h"

#include <cmath>

#include "Basic/InStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/OutStream.h"
#include "NeuralNet/LearnParam.h"

namespace
{

constexpr int32 boostedVersion = 100;

// The weighted error is kept off 0 and 1, where alpha would be infinite.
constexpr double smallestError = 1e-10;

const char* const weightedLearnSignatureS =
    "float enn_BoostedClassifier::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const "
    "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )";

// Each weight times 1 / (their sum in double), in double and rounded to
// float; a sum that is not positive leaves them.
void normalise( ebs_FloatArr& weightArrA )
{
    double sumL = 0;
    for( const float weightL : weightArrA ) sumL += double( weightL );
    // Written as a negation so that a NaN sum returns here too.
    if( !( sumL > 0 ) ) return;
    const double factorL = 1.0 / sumL;
    for( float& weightL : weightArrA ) weightL = float( double( weightL ) * factorL );
}

// The cast result is dereferenced untested, so every element has to hold an enn_Net; batchLearn
// appends only such objects.
const enn_Net& memberNet( const ebs_ObjectArr& membersA, int32 indexA )
{
    return *ebs_cast< enn_Net >( membersA[ indexA ].objectPtr() );
}

} // namespace

enn_BoostedClassifier::enn_BoostedClassifier( const enn_BoostedClassifier& ) : ert_RefCounter(), ebs_Class() {}

enn_BoostedClassifier& enn_BoostedClassifier::operator=( const enn_BoostedClassifier& )
{
    return *this;
}

esm_OutStream& enn_BoostedClassifier::write( esm_OutStream& outA ) const
{
    enn_Net::write( outA );
    ebs_writeVersion( outA, staticClassId(), boostedVersion, false );
    return outA;
}

esm_InStream& enn_BoostedClassifier::read( esm_InStream& inA )
{
    enn_Net::read( inA );
    ebs_version( inA, staticClassId(), boostedVersion, false );
    return inA;
}

void enn_BoostedClassifier::free() {}

int32 enn_BoostedClassifier::inNodes() const
{
    return memberArrE.size() > 0 ? memberNet( memberArrE, 0 ).inNodes() : 0;
}

// A member gives its whole weight or nothing, however far its output lies above 0.5. With weights
// 0.5, 0.3 and 0.2 and only the second silent, the result is 0.7.
float enn_BoostedClassifier::floatRecall( const ebs_Object& inObjA ) const
{
    float sumL = 0;
    for( int32 tL = 0; tL < memberArrE.size(); ++tL )
        if( memberNet( memberArrE, tL ).floatRecall( inObjA ) > 0.5f ) sumL += memberWeightArrE[ tL ];
    return sumL;
}

// Adds the weights of the samples where label and output fall on different sides of the threshold;
// a value equal to it counts as negative. The result is a fraction only if the weights sum to 1.
float enn_BoostedClassifier::errorRate( const enn_Net& netA, const ebs_Object& samplesA, const ebs_FloatArr& labelArrA,
                                        const ebs_FloatArr& weightArrA, float thresholdA )
{
    enn_checkBatch( samplesA, labelArrA.size(), weightArrA.size(),
                    "static float enn_BoostedClassifier::errorRate( const enn_Net& netA, const ebs_Object& samplesA, "
                    "const ebs_FloatArr& labelArrA, const ebs_FloatArr& weightArrA, float thresholdA )" );
    float errorL = 0;
    for( int32 iL = 0; iL < labelArrA.size(); ++iL )
    {
        const bool labelL = labelArrA[ iL ] > thresholdA;
        const bool outputL = netA.floatRecall( enn_getElement( samplesA, iL ) ) > thresholdA;
        if( labelL != outputL ) errorL += weightArrA[ iL ];
    }
    return errorL;
}

float enn_BoostedClassifier::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                                         const enn_LearnParam& learnParamA )
{
    int32 positivesL = 0;
    for( const float labelL : refActivityArrA )
        if( labelL > 0.5f ) ++positivesL;
    const int32 negativesL = refActivityArrA.size() - positivesL;
    ebs_FloatArr weightsL;
    weightsL.size( refActivityArrA.size() );
    // Each class gets half of the total weight, whatever its size: 2 positives get 0.25 each, 8
    // negatives 0.0625 each. The quotient of an absent class is never evaluated.
    for( int32 iL = 0; iL < refActivityArrA.size(); ++iL )
        weightsL[ iL ] = refActivityArrA[ iL ] > 0.5f ? 0.5f / float( positivesL ) : 0.5f / float( negativesL );
    return batchLearn( inObjA, refActivityArrA, weightsL, learnParamA );
}

float enn_BoostedClassifier::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                                         const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )
{
    enn_AdaBoostParam paramL;
    paramL = learnParamA;
    enn_checkBatch( inObjA, refActivityArrA.size(), weightArrA.size(), weightedLearnSignatureS );
    const enn_Net* seedL = ebs_cast< enn_Net >( paramL.seedNetworkE.objectPtr() );
    if( seedL == nullptr )
        throw ert_Error( "%s:\nthe parameters hold no seed network (an enn_Net)", weightedLearnSignatureS );
    // By its C++ class: boosting parameters are learn parameters too.
    const enn_LearnParam* seedParamL = dynamic_cast< const enn_LearnParam* >( paramL.seedLearnParamE.objectPtr() );
    if( seedParamL == nullptr )
        throw ert_Error( "%s:\nthe parameters hold no seed learn param (an enn_LearnParam)", weightedLearnSignatureS );

    // The old members go only after the seed checks, so a throw there leaves the previous ensemble
    // intact.
    memberArrE.size( 0 );
    memberWeightArrE.size( 0 );
    sampleWeightArrE = weightArrA;
    for( int32 tL = 0; tL < paramL.maxClassifiersE; ++tL )
    {
        ebs_ObjectPtr weakPtrL = seedL->clone();
        enn_Net& weakL = *ebs_cast< enn_Net >( weakPtrL.ptr() );
        weakL.batchLearn( inObjA, refActivityArrA, sampleWeightArrE, *seedParamL );
        double errorL = double( errorRate( weakL, inObjA, refActivityArrA, sampleWeightArrE ) );
        // The negated test also catches a NaN error.
        if( !( errorL >= smallestError ) ) errorL = smallestError;
        if( errorL > 1.0 - smallestError ) errorL = 1.0 - smallestError;
        // An error of 0.2 gives 0.5 ln 4, about 0.69; 0.5 gives 0, and anything worse is negative.
        const float alphaL = float( 0.5 * std::log( ( 1.0 - errorL ) / errorL ) );
        // Leaves before the append, so the weak network just trained is dropped and the sample
        // weights stay as they were.
        if( alphaL < paramL.minWeightE ) break;
        memberArrE.append().ptr() = weakPtrL;
        memberWeightArrE.append( alphaL );
        // For an error of 0.2 the factors are 0.5 and 2: the right samples fall from 0.8 to 0.4
        // and the wrong ones rise from 0.2 to 0.4, so after normalising both groups weigh the
        // same.
        const double rightL = std::exp( -double( alphaL ) );
        const double wrongL = std::exp( double( alphaL ) );
        for( int32 iL = 0; iL < sampleWeightArrE.size(); ++iL )
        {
            const bool agreeL = ( weakL.floatRecall( enn_getElement( inObjA, iL ) ) > 0.5f ) ==
                                ( refActivityArrA[ iL ] > 0.5f );
            sampleWeightArrE[ iL ] = float( double( sampleWeightArrE[ iL ] ) * ( agreeL ? rightL : wrongL ) );
        }
        normalise( sampleWeightArrE );
    }
    // Has to precede the errorRate call, which recalls through this object: with positive weights
    // summing to 1, a recall above 0.5 is a weighted majority.
    normalise( memberWeightArrE );
    // Scored with the caller's weights, not with the reweighted ones of the last round.
    return errorRate( *this, inObjA, refActivityArrA, weightArrA );
}
