#ifndef ENN_BOOSTED_CLASSIFIER_H
#define ENN_BOOSTED_CLASSIFIER_H

#include "Basic/ObjectCollection.h"
#include "Basic/TypedArr.h"
#include "NeuralNet/ClassRegistry.h"
#include "NeuralNet/Net.h"

// A two-class ensemble: the weighted vote of member networks, each member's
// float recall thresholded at 0.5. It is trained by discrete AdaBoost from
// the seed network and seed learn parameter of an enn_AdaBoostParam, and
// exists only in memory: its stored form (the enn_Net form, then the long
// version record "enn_BoostedClassifier version = 1.00") carries no
// members, and its assignment copies nothing, so a clone or a classifier
// read back has no members (recall 0, inNodes 0).
class enn_BoostedClassifier : public ebs_Class< enn_BoostedClassifier, enn_ID_BOOSTED_CLASSIFIER, enn_Net >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& enn_BoostedClassifier::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    enn_BoostedClassifier() = default;
    // Copies nothing (see above).
    enn_BoostedClassifier( const enn_BoostedClassifier& );
    enn_BoostedClassifier& operator=( const enn_BoostedClassifier& );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Does nothing.
    void free() override;

    // The first member's in count (0 without members), and 1.
    int32 inNodes() const override;
    int32 outNodes() const override { return 1; }

    // The sum of the member weights of the members whose float recall of
    // inObjA is above 0.5.
    float floatRecall( const ebs_Object& inObjA ) const override;

    // The weighted error of a net: the sum over the labels of weight[i]
    // where exactly one of label[i] > threshold and the net's float recall
    // of sample i > threshold holds (a float sum in sample order). Labels,
    // weights and samples must have equal counts.
    static float errorRate( const enn_Net& netA, const ebs_Object& samplesA, const ebs_FloatArr& labelArrA,
                            const ebs_FloatArr& weightArrA, float thresholdA = 0.5f );

    // Discrete AdaBoost with start weights 0.5 / (number of labels > 0.5)
    // for those samples and 0.5 / (number of the others) for the rest.
    using enn_Net::batchLearn;
    float batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                      const enn_LearnParam& learnParamA ) override;
    // Discrete AdaBoost from the given sample weights; learnParamA must be an
    // enn_AdaBoostParam holding a seed network (an enn_Net) and a seed learn
    // parameter (an enn_LearnParam), and samples, labels and weights must
    // have equal counts, else it raises before training. Round t (while t
    // < max classifiers): a clone of the seed network is trained by its
    // weighted float batchLearn with the current sample weights; e is its
    // errorRate, clamped into [1e-10, 1 - 1e-10] (a member without errors,
    // or without a single right answer, would make alpha infinite and the
    // next weights NaN); alpha = 0.5 ln( (1 - e) / e ) in double, stored as
    // float. A round with alpha below the min weight is dropped and ends the
    // training; otherwise the member joins with weight alpha and each sample
    // weight is multiplied (in double, rounded to float) by exp( -alpha )
    // where the member's thresholded output agrees with the thresholded
    // label and by exp( alpha ) where not, then all by 1 / (their sum in
    // double). At the end the member weights are normalised the same way (a
    // zero sum leaves them). Returns the ensemble's errorRate under
    // weightArrA. Errors of the members' training pass through.
    float batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const ebs_FloatArr& weightArrA,
                      const enn_LearnParam& learnParamA ) override;

    // The members (each an ebs_ObjectRef to its network), their weights and
    // the sample weights after the last round.
    const ebs_ObjectArr& members() const { return memberArrE; }
    const ebs_FloatArr& memberWeights() const { return memberWeightArrE; }
    const ebs_FloatArr& sampleWeights() const { return sampleWeightArrE; }

private:
    ebs_ObjectArr memberArrE;
    ebs_FloatArr memberWeightArrE;
    ebs_FloatArr sampleWeightArrE;
};

#endif
