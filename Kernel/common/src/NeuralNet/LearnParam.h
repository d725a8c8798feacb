#ifndef ENN_LEARN_PARAM_H
#define ENN_LEARN_PARAM_H

#include "Basic/Object.h"
#include "Basic/ObjectRef.h"
#include "Basic/String.h"
#include "NeuralNet/ClassRegistry.h"

// The training settings of the perceptron library's classifiers: small
// stored records, assigned field by field from an object of their own class
// or a class derived from it (anything else raises "<signature> cannot
// convert class '%s&' into '%s&'"), stored after their class header. Text
// fields are a label padded with blanks, the value and a line feed; readers
// expect the labels without their trailing blanks. A stored version newer
// than the class's is refused.

// The base every learn call accepts; no fields. Stored form: text
// "enn_LearnParam version = 1.00 " and a line feed, binary int32 100.
// Equal to any object of the same class id.
class enn_LearnParam : public ebs_Class< enn_LearnParam, enn_ID_LEARN_PARAM >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_LearnParam::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    enn_LearnParam() = default;
    enn_LearnParam( const enn_LearnParam& ) = default;
    enn_LearnParam& operator=( const enn_LearnParam& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

protected:
    // The record after the class header, which derived records continue.
    void writeBody( esm_OutStream& outA ) const;
    void readBody( esm_InStream& inA );
};

// Back-propagation factors. Stored form: the enn_LearnParam form, then text
// "enn_MlpLearnParam version = 1.00 " and a line feed and the three fields
// ("learn factor =     ", "decay factor =    ", "momentum factor = "), binary
// int32 100 and the three floats. Equal to an object of the same class id
// with the same three factors.
class enn_MlpLearnParam : public ebs_Class< enn_MlpLearnParam, enn_ID_MLP_LEARN_PARAM, enn_LearnParam >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& enn_MlpLearnParam::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    enn_MlpLearnParam() = default;
    enn_MlpLearnParam( float learnFactorA, float decayFactorA, float momentumFactorA )
        : learnFactorE( learnFactorA ), decayFactorE( decayFactorA ), momentumFactorE( momentumFactorA )
    {
    }
    enn_MlpLearnParam( const enn_MlpLearnParam& ) = default;
    enn_MlpLearnParam& operator=( const enn_MlpLearnParam& ) = default;

    EBS_DECLARE_EQUALITY( enn_MlpLearnParam )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    float learnFactorE = 0.01f;
    float decayFactorE = 0;
    float momentumFactorE = 0;
};

// Boosting settings: at most max classifiers rounds, a round whose member
// weight falls below min weight ends the training; the seed network is
// cloned for every round and trained with the seed learn param. Assignment
// clones both referenced objects. Equal to every enn_AdaBoostParam (the
// fields are not compared). Stored form: text "enn_AdaBoostParam version =
// 1.00" and a line feed, then "max classifiers =  ", "min weight =       ",
// "seed network =     " and "seed learn param = " (the references in their
// own form); binary int32 100, int32, float and the two references.
// Training takes it where every learn call takes its parameters, as an
// enn_LearnParam: in C++ it derives from that class, while its class table
// row keeps the base ebs_Object (its stored form has no enn_LearnParam
// part, and lookups by class see a record of its own).
class enn_AdaBoostParam : public ebs_Class< enn_AdaBoostParam, enn_ID_ADA_BOOST_PARAM, enn_LearnParam >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& enn_AdaBoostParam::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    enn_AdaBoostParam() = default;
    enn_AdaBoostParam( const enn_AdaBoostParam& ) = default;
    enn_AdaBoostParam& operator=( const enn_AdaBoostParam& ) = default;

    EBS_DECLARE_EQUALITY( enn_AdaBoostParam )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    int32 maxClassifiersE = 0;
    float minWeightE = 0;
    ebs_ObjectRef seedNetworkE;
    ebs_ObjectRef seedLearnParamE;
};

// Epoch control for training tools (stored, copied and compared only).
// Version 1.01; data of version 1.00 hold the first three fields and the
// others keep their defaults. Stored form: the long version record, then
// "no improve epochs = ", "max epochs =        ", "min error =         ",
// "test fraction =     ", "shuffle =           "; binary the values in that
// order (the flag as one byte). Equal to an object of the same class id with
// the same five fields.
class enn_TrainParam : public ebs_Class< enn_TrainParam, enn_ID_TRAIN_PARAM >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_TrainParam::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    enn_TrainParam() = default;
    enn_TrainParam( const enn_TrainParam& ) = default;
    enn_TrainParam& operator=( const enn_TrainParam& ) = default;

    EBS_DECLARE_EQUALITY( enn_TrainParam )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    int32 noImproveEpochsE = 50;
    int32 maxEpochsE = 100;
    float minErrorE = 0;
    float testFractionE = 0.25f;
    bool shuffleE = true;
};

// Sampling of training patterns for training tools (stored, copied and
// compared only). Stored form: the long version record 1.00, then
// "pos distance =    ", "neg distance =    ", "pattern type =    ",
// "positions =        ", "border distance = ". Equal to an
// enn_ActivityScheme (or derived) with the same five fields.
class enn_ActivityScheme : public ebs_Class< enn_ActivityScheme, enn_ID_ACTIVITY_SCHEME >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& enn_ActivityScheme::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    enn_ActivityScheme() = default;
    enn_ActivityScheme( const enn_ActivityScheme& ) = default;
    enn_ActivityScheme& operator=( const enn_ActivityScheme& ) = default;

    EBS_DECLARE_EQUALITY( enn_ActivityScheme )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    float posDistanceE = 0;
    float negDistanceE = 0;
    int32 patternTypeE = 0;
    int32 positionsE = 0;
    float borderDistanceE = 0;
};

// The activator type of a name that older stored nodes and layers carry:
// "enn_S_ACTIVATOR" 1, "enn_Z_ACTIVATOR" 2; any other name raises
// "enn_activatorType( ebs_String stringA ): invalid string '%s'". Every unit
// computes fermiApprox whatever its stored type.
int32 enn_activatorType( ebs_String stringA );

// Reads and drops the activator type of an older stored node or layer:
// text "activator type =" and a name (checked), binary four bytes.
void enn_skipActivatorType( esm_InStream& inA );

#endif
