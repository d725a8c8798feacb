#ifndef ENN_FAST_MLP_NET_H
#define ENN_FAST_MLP_NET_H

#include "Basic/TypedArr.h"
#include "NeuralNet/ClassRegistry.h"
#include "NeuralNet/Net.h"

class enn_MlpNet;

// A recall-only two-layer perceptron (inputs, one hidden layer, outputs)
// whose weights lie in one flat array: for each hidden unit h its in
// weights and then its threshold, then for each output unit its hidden
// weights and then its threshold, hidden (in + 1) + out (hidden + 1)
// floats. Recall gives the outputs of the enn_MlpNet it converts from and
// to, bit for bit: hidden[h] = fermiApprox( x . w_h - t_h ) and out[o] =
// fermiApprox( hidden . w_o - t_o ), each dot product a sequential float
// sum in input order. Recall allocates nothing: it works on a copy of the
// weights laid out for it, made whenever the weights change, and on the two
// activity arrays. The network serves one thread at a time.
//
// Stored form: the enn_Net form, then text "enn_FastMlpNet version = 1.00 "
// and a line feed, "in nodes =     ", "hidden nodes = ", "out nodes =    "
// (each an int32 and a line feed) and "weight arr =   " with the array
// object and a line feed; binary int32 100, the three counts and the array.
// Reading looks at the class header: a stored enn_MlpNet (or derived) is
// read and converted; another class raises "esm_InStream&
// enn_FastMlpNet::read( esm_InStream& inA ): cannot read object '%s'".
// Negative counts and a weight array of another size than the counts ask
// for are refused.
class enn_FastMlpNet : public ebs_Class< enn_FastMlpNet, enn_ID_FAST_MLP_NET, enn_Net >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_FastMlpNet::operator=( const ebs_Object& objectA ):";

    enn_FastMlpNet() = default;
    enn_FastMlpNet( const enn_FastMlpNet& netA );
    // The two-layer network converted (fromMlpNet).
    explicit enn_FastMlpNet( const enn_MlpNet& netA );
    // The counts and weights; the activity arrays are sized for them.
    enn_FastMlpNet& operator=( const enn_FastMlpNet& netA );
    // Another enn_FastMlpNet (or derived) or an enn_MlpNet (fromMlpNet);
    // anything else raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // All counts 0, the arrays released.
    void free() override;

    int32 inNodes() const override { return inNodesE; }
    int32 outNodes() const override { return outNodesE; }
    int32 hiddenNodes() const { return hiddenNodesE; }
    // The flat weight array.
    const ebs_FloatArr& weights() const { return weightArrE; }
    // Sets counts and weights; a weight array of another size than the
    // counts ask for, and negative counts, raise and change nothing.
    void set( int32 inNodesA, int32 hiddenNodesA, int32 outNodesA, const ebs_FloatArr& weightArrA );

    // The outputs for an ebs_FloatArr of at least inNodes() values (its tail
    // is not read; a shorter input raises); valid until the next recall.
    const ebs_FloatArr& recall( const ebs_Object& inObjA ) const override;
    // The same for a float array directly.
    const ebs_FloatArr& recall( const ebs_FloatArr& inArrA ) const;
    // The hidden activities of the last recall.
    const ebs_FloatArr& hiddenActivities() const { return hiddenArrE; }

    // This network cannot be trained: both forms raise.
    using enn_Net::learn;
    const ebs_FloatArr& learn( const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                               const enn_LearnParam& learnParamA ) override;
    float learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA ) override;

    // Paints the network as the enn_MlpNet it converts to.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;

    // Takes a two-layer network whose layers hold their nodes: in nodes its
    // input count, hidden the first layer's out count, out its outNodes().
    // Another layer count raises "enn_FastMlpNet& enn_FastMlpNet::operator=(
    // const enn_MlpNet& mlpNetA ): ..."; so do layers without their nodes and
    // nodes with fewer weights than their layer's inputs.
    enn_FastMlpNet& fromMlpNet( const enn_MlpNet& netA );

private:
    // Lays out the recall copy of the weights and sizes the activities.
    void prepare();

    int32 inNodesE = 0;
    int32 hiddenNodesE = 0;
    int32 outNodesE = 0;
    ebs_FloatArr weightArrE;
    // The weights as recall reads them: the hidden weights interleaved by
    // blocks of enn_FAST_LANES units (zero-padded), their thresholds, then
    // the output units' weights and thresholds as stored.
    ebs_FloatArr recallArrE;
    mutable ebs_FloatArr hiddenArrE;
    mutable ebs_FloatArr outArrE;
};

// The hidden units that one pass of the recall kernel sums side by side.
constexpr int32 enn_FAST_LANES = 8;

// The hidden sums of the compact perceptron: for blockCountA blocks of
// enn_FAST_LANES units, sums[b lanes + j] = the sequential float sum over
// i < inCountA of block[i lanes + j] * x[i], each lane its own chain in
// input order (so every lane equals a plain dot product). Blocks are laid
// out one after another, inCountA * lanes floats each. On x86-64 the lanes
// run in AVX (chosen at run time) or SSE2 vectors, elsewhere in the
// portable body; all give the same bits.
void enn_fastHiddenSums( const float* blocksA, const float* xA, int32 inCountA, int32 blockCountA, float* sumsA );
void enn_fastHiddenSumsPortable( const float* blocksA, const float* xA, int32 inCountA, int32 blockCountA,
                                 float* sumsA );
#if defined( __x86_64__ )
// The vector bodies (the AVX one only where the processor has AVX).
void enn_fastHiddenSumsAvx( const float* blocksA, const float* xA, int32 inCountA, int32 blockCountA, float* sumsA );
void enn_fastHiddenSumsSse2( const float* blocksA, const float* xA, int32 inCountA, int32 blockCountA, float* sumsA );
#endif

#endif
