#ifndef ENN_NET_H
#define ENN_NET_H

#include <cfloat>

#include "Basic/Object.h"
#include "Basic/TypedArr.h"
#include "NeuralNet/ClassRegistry.h"
#include "NeuralNet/LearnParam.h"

class egr_Graphics;

// The interfaces of the perceptron library: networks (enn_Net), single
// units (enn_Node) and rows of units (enn_Layer). Inputs and outputs are
// float arrays (ebs_FloatArr or a class derived from it); every unit is the
// logistic function fermiApprox. A network keeps its activities and
// training state in itself and serves one thread at a time.

// A network. Abstract; no fields. Operations a class does not provide raise
// ert_Error with the texts below. Stored form: the class header and the
// short version line 1.01; data of version 1.00 carry an old tag after the
// version (text "tag =" and a quoted string, binary characters up to a NUL),
// which is read and dropped.
class enn_Net : public ebs_Class< enn_Net, enn_ID_NET >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_Net::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;
    enn_Net& operator=( const enn_Net& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The number of input values and of output values.
    virtual int32 inNodes() const = 0;
    virtual int32 outNodes() const = 0;
    // Paints the network for inspection into the target's surface, from the
    // position to the target's size, or into the given box. Raises
    // "enn_Net::paint( const egr_Graphics&, int32, int32 ): not implemented"
    // (and the five-argument text) by default.
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const;
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const;
    // The output for an input object; valid until the network's next call.
    // The default raises "const ebs_FloatArr& enn_NetPtr::recall( const
    // ebs_Object& inObjA ) const:\nThis function is not available in %s".
    virtual const ebs_FloatArr& recall( const ebs_Object& inObjA ) const;
    // The first output value (the float recall); an empty output raises.
    virtual float floatRecall( const ebs_Object& inObjA ) const;
    // One training step toward the reference; returns the output before the
    // step. The defaults raise "const ebs_FloatArr& enn_Net::learn( ... )
    // const:\nThis function is not available in %s".
    virtual const ebs_FloatArr& learn( const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                                       const enn_LearnParam& learnParamA );
    virtual float learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA );
    // Batch training over the samples of inObjA toward one reference per
    // sample; the unweighted forms give every sample the weight 1 / count
    // and call the weighted forms. The weighted defaults raise "float
    // enn_Net::batchLearn( ... ):\nFunction is not available in %s".
    virtual float batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA,
                              const enn_LearnParam& learnParamA );
    virtual float batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                              const enn_LearnParam& learnParamA );
    virtual float batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA,
                              const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA );
    virtual float batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                              const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA );

protected:
    enn_Net() = default;
    enn_Net( const enn_Net& ) = default;
};

// A single unit: a network with one output. Abstract; stored as its class
// header only (no version record of its own); its paint operations raise
// "enn_Node::paint( ... ): not implemented" by default.
class enn_Node : public ebs_Class< enn_Node, enn_ID_NODE, enn_Net >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_Node::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;
    enn_Node& operator=( const enn_Node& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;

    // The unit's output for an input array.
    using enn_Net::recall;
    virtual float recall( const ebs_FloatArr& inArrA ) const = 0;

protected:
    enn_Node() = default;
    enn_Node( const enn_Node& ) = default;
};

// A row of units, the part of a layered network. Abstract; stored as its
// class header only; its paint operations raise "enn_Layer::paint( ... ):
// not implemented" by default.
class enn_Layer : public ebs_Class< enn_Layer, enn_ID_LAYER >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_Layer::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;
    enn_Layer& operator=( const enn_Layer& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    virtual int32 inNodes() const = 0;
    virtual int32 outNodes() const = 0;
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const;
    virtual void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const;
    // The layer's outputs for an input array; valid until its next call.
    virtual const ebs_FloatArr& recall( const ebs_FloatArr& inArrA ) const = 0;

protected:
    enn_Layer() = default;
    enn_Layer( const enn_Layer& ) = default;
};

// ---------------------------------------------------------------- samples

// Sample indexA of a sample collection: an element of an ebs_ObjectList
// (moving its cursor), the object of an element of an ebs_ObjectArr, or an
// element of an ebs_FloatArrArr or ets_FloatVecArr. The class must be
// exactly one of these four, else "const ebs_Object& enn_getElement( const
// ebs_Object& arrA, int32 indexA ):\narrA (%s) is not a recognized array
// type"; an index outside the collection raises ert_RangeError.
const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA );
// The number of samples of such a collection (the same class check).
int32 enn_sampleCount( const ebs_Object& arrA );
// Refuses, naming signatureA, samples that are not such a collection and
// counts of samples, references and weights that differ.
void enn_checkBatch( const ebs_Object& samplesA, int32 referenceCountA, int32 weightCountA, const char* signatureA );

// ---------------------------------------------------------------- training

// One step of the 16-bit linear feedback shift register behind the random
// weights: x = seed (1 when seed is 0), then 16 times the parity of
// x AND 0x8013 shifted in at bit 15 as x moves right by one within 16
// bits. The result lies in [0, 65535].
uint32 enn_nextRandom( uint32 seedA );

// The weighted batch training of nodes and networks, in epochs. learnParamA
// is copied as an enn_MlpLearnParam (another class raises its assignment
// error); n is the number of weights. In each epoch sample i is learnt in
// order with the learn factor n * (learnParamA's factor) * w[i] (float
// products left to right; with uniform weights 1 / n this is the plain
// factor up to one rounding) by learnOneA( i, param ), which returns the
// sample's squared difference between output and reference; the epoch's
// error is the float sum of w[i] times it. Training ends with the first
// epoch whose error is not below the previous one's (the first is compared
// with 3.4028235e38), and returns that error: an error that is not a number
// ends it too and is returned.
template< class LearnOne >
float enn_trainBatch( const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA, LearnOne learnOneA )
{
    enn_MlpLearnParam paramL;
    paramL = learnParamA;
    const int32 countL = weightArrA.size();
    const float scaledL = float( countL ) * paramL.learnFactorE;
    float previousL = FLT_MAX;
    for( ;; )
    {
        float errorL = 0;
        for( int32 iL = 0; iL < countL; ++iL )
        {
            paramL.learnFactorE = scaledL * weightArrA[ iL ];
            const float squaredL = learnOneA( iL, static_cast< const enn_LearnParam& >( paramL ) );
            errorL += weightArrA[ iL ] * squaredL;
        }
        if( !( errorL < previousL ) ) return errorL;
        previousL = errorL;
    }
}

// The weighted batch training of a network toward one activity per sample
// (enn_trainBatch over its float learn), after enn_checkBatch with
// signatureA.
float enn_trainActivities( enn_Net& netA, const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                           const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA, const char* signatureA );

#endif
