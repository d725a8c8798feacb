#ifndef ENN_MLP_NET_H
#define ENN_MLP_NET_H

#include "Basic/TmplArr.h"
#include "Basic/TmplList.h"
#include "Basic/TypedArr.h"
#include "NeuralNet/ClassRegistry.h"
#include "NeuralNet/LearnParam.h"
#include "NeuralNet/Net.h"

class egr_Graphics;
class enn_FastMlpNet;

// Multi-layer perceptrons trained by back-propagation with learning rate,
// weight decay and momentum: logistic units (enn_MlpNode), rows of them
// (enn_MlpLayer) and chains of rows (enn_MlpNet). Every step of recall and
// training is fixed (float arithmetic in the order written below, the
// double steps where named), so a training run gives the same weights on
// every machine. A network keeps activities and training state inside
// itself and rebuilds missing nodes inside its const recall: it serves one
// thread at a time. Errors are ert_Error with the texts below.

// One logistic unit: activity = fermiApprox( x . w - threshold ), the dot
// product a sequential float sum over the weights.
//
// Training step (learn, and adapt inside a layer) for error e, learn
// factor lf, decay dc and momentum mo, with the activity a of the last
// recall: d = e a (1 - a) in double rounded to float; step = d lf; inside a
// layer first bp[k] += w[k] d for every input, with the weight before its
// change; then for each weight dw = step x[k] and
//   w[k] += dw - w[k] dc + mo prev[k]   (the decay term only when dc != 0,
//                                        the momentum term only when mo != 0)
// and prev[k] = dw when mo != 0 (the previous steps are created zero-filled,
// with a zero previous threshold step, when they do not exist yet); then
//   threshold -= step + mo prevStep + threshold dc   (likewise), prevStep = step.
// The stored previous steps hold dw and step alone.
//
// Stored form: the class header, the short version line 1.01, then text
// "threshold =      " value and a line feed, "weight arr =     " the weight
// array as an object and a line feed; binary the float threshold and the
// array. Data of version 1.00 carry an activator type before the threshold,
// read and dropped. Assignment copies weights and threshold only.
class enn_MlpNode : public ebs_Class< enn_MlpNode, enn_ID_MLP_NODE, enn_Node >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_MlpNode::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    enn_MlpNode() = default;
    enn_MlpNode( const enn_MlpNode& nodeA );
    enn_MlpNode& operator=( const enn_MlpNode& nodeA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // The weight count, and 1.
    int32 inNodes() const override { return weightArrE.size(); }
    int32 outNodes() const override { return 1; }
    // A count other than the weight count resizes the weights to it, all 0.
    void inNodes( int32 inNodesA );

    // The activity for an input of at least inNodes() values (longer inputs
    // are accepted, their tail unread); a shorter one raises.
    using enn_Node::recall;
    float recall( const ebs_FloatArr& inArrA ) const override;
    // The same for an ebs_FloatArr object; other classes raise.
    float floatRecall( const ebs_Object& inObjA ) const override;
    // out = recall, then the training step toward refActivityA; returns out.
    // learnParamA must be an enn_MlpLearnParam.
    using enn_Net::learn;
    float learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA ) override;
    // Weighted batch training (enn_trainBatch) of the samples of inObjA (a
    // sample collection, see enn_getElement) toward one activity each;
    // samples, references and weights must have equal counts.
    using enn_Net::batchLearn;
    float batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const ebs_FloatArr& weightArrA,
                      const enn_LearnParam& learnParamA ) override;

    // The training step for error errorA on input inArrA (at least inNodes()
    // values, else it raises); with bpA not null its first inNodes() values
    // get w[k] d added first (the layer form).
    void adapt( const ebs_FloatArr& inArrA, float errorA, float learnFactorA, float decayFactorA,
                float momentumFactorA, float* bpA );

    // Weights from the random register: for each weight in order seed =
    // enn_nextRandom( seed AND 0xFFFF ) and w = (seed - 32768) / 32768, in
    // [-1, 1); then threshold and previous steps 0 (the weight steps
    // emptied). Returns the last seed.
    uint32 randomize( uint32 seedA );

    // Paints the weights as green bars and the threshold as a red bar in a
    // 128 x 128 box or the given one (both scales 0.25).
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;
    // The same with the weight scale and the threshold scale of a layer: the
    // weights times weightScaleA (normalised to unit length when it is 0),
    // the box and the box shrunk by a pixel outlined in white with the mid
    // line, bar pitch p = (w - 6) / (inNodes + 1), bars trunc(0.75 p) wide
    // (at least 1) at x + 4 + trunc(p k) from the mid line to trunc(h w_k)
    // above it, clamped to the box; the threshold bar after them, height
    // trunc(threshold ts h) (ts = 0.1 when thresholdScaleA is 0).
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA, float weightScaleA,
                float thresholdScaleA ) const;

    // The output of the last recall; the previous steps of momentum.
    float activity() const { return activityE; }
    const ebs_FloatArr& prevWeightSteps() const { return prevWeightStepArrE; }
    float prevThresholdStep() const { return prevThresholdStepE; }

    // The stored fields: one weight per input and the threshold.
    ebs_FloatArr weightArrE;
    float thresholdE = 0;

private:
    ebs_FloatArr prevWeightStepArrE;
    float prevThresholdStepE = 0;
    mutable float activityE = 0;
};

// A row of logistic units over the same inputs. A layer whose node array
// does not hold outNodes() nodes (never created, or read as "prenatal")
// creates them from seed 4660 at its first recall, so that such layers are
// identical and repeatable.
//
// Stored form: the class header, the version record 1.02 (text "1.02 "),
// then text " innodes = " in, " outnodes = " out, and either a line feed and
// per node "node ", its index, ": ", the node and a line feed, or
// " prenatal" and a line feed when it has no nodes. Binary: int32 in, int32
// out, int32 node count and the nodes. A layer with nodes, but not
// outNodes() of them, cannot be written. Data of version 1.01 carry an
// activator type after the out count, read and dropped. Negative counts are
// refused. Assignment copies the counts, the nodes and the outputs.
class enn_MlpLayer : public ebs_Class< enn_MlpLayer, enn_ID_MLP_LAYER, enn_Layer >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_MlpLayer::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    enn_MlpLayer() = default;
    enn_MlpLayer( const enn_MlpLayer& layerA );
    enn_MlpLayer& operator=( const enn_MlpLayer& layerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    int32 inNodes() const override { return inNodesE; }
    int32 outNodes() const override { return outNodesE; }
    // 0 or less raises "void enn_MlpLayer::inNodes( int32 inNodesA ):
    // inNodesA = '%i' need to be larger than zero" (and the same for out
    // nodes); a count equal to the current one changes nothing; any other
    // count is set and the nodes are dropped.
    void inNodes( int32 inNodesA );
    void outNodes( int32 outNodesA );

    // outNodes() nodes of inNodes() zero weights each (nodes that exist keep
    // weights of the right count), and as many outputs.
    void initNodes();
    // initNodes, then every node randomized in turn, the seed running on.
    uint32 randomize( uint32 seedA );

    // Every node's activity for an input of exactly inNodes() values (else
    // "const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA )
    // const:size inArrA '%i' differs from inNodesE '%i'"); missing nodes are
    // created first (seed 4660). Allocates nothing once the nodes exist.
    const ebs_FloatArr& recall( const ebs_FloatArr& inArrA ) const override;
    // The training step of every node i with error bpArrA[i] on the input of
    // the last recall; returns the error at the inputs (inNodes() values).
    // Refuses a layer without its nodes ("network has not been initialized
    // yet"), an input of another size than inNodes() and an error of another
    // size than outNodes().
    const ebs_FloatArr& adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, float learnFactorA,
                               float decayFactorA, float momentumFactorA );

    // Paints the nodes side by side in columns of width / outNodes(), weight
    // scale 0.5 / (largest absolute weight) and threshold scale 0.5 /
    // (largest absolute threshold), both 0.25 for at most one node and 0
    // when the largest is 0 (so that zero layers paint finite bars).
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;

    int32 nodeCount() const { return nodeArrE.size(); }
    const enn_MlpNode& node( int32 indexA ) const;
    enn_MlpNode& node( int32 indexA );
    // The outputs of the last recall.
    const ebs_FloatArr& outputs() const { return outArrE; }

private:
    void checkIndex( int32 indexA ) const;

    int32 inNodesE = 0;
    int32 outNodesE = 0;
    // Created inside the const recall when missing.
    mutable ert_TmplArr< enn_MlpNode > nodeArrE;
    mutable ebs_FloatArr outArrE;
    ebs_FloatArr bpArrE;
};

// A chain of layers, from the input to the output. Stored form: the enn_Net
// form, its own short version line 1.01, then text "innodes = " count and a
// line feed, per layer "layer ", its index, ": " and either the layer (when
// it has nodes) or "prenatal ", its out count and " nodes ", and a line
// feed, and "end_of_list" and a line feed; binary int32 input count, int32
// layer count and the layers. Reading empties the network first and appends
// every layer with appendLayer (so a first layer of a network without an
// input count raises the layer's in-nodes error); a text list may end with
// the stream. Assignment from another network assigns the layers pairwise,
// appends copies of missing ones and removes surplus ones, and copies the
// input count; from an enn_FastMlpNet see fromFast.
class enn_MlpNet : public ebs_Class< enn_MlpNet, enn_ID_MLP_NET, enn_Net >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& enn_MlpNet::operator=( const ebs_Object& objectA ):";

    enn_MlpNet() = default;
    enn_MlpNet( const enn_MlpNet& netA );
    enn_MlpNet& operator=( const enn_MlpNet& netA );
    // Another enn_MlpNet (or derived) or an enn_FastMlpNet; anything else
    // raises "cannot convert class".
    ebs_Object& operator=( const ebs_Object& objectA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // Removes every layer; the input count becomes 0.
    void free() override;

    // The input count, and the last layer's out count (0 without layers).
    int32 inNodes() const override { return inNodesE; }
    int32 outNodes() const override;
    // A new count is given to the first layer (with its errors) and stored.
    void inNodes( int32 inNodesA );

    // Appends a layer whose in count is the out count of the layer before
    // it, or the input count for the first layer (a count of 0 raises the
    // layer's error); the second form also sets its out count.
    enn_MlpLayer& appendLayer();
    enn_MlpLayer& appendLayer( int32 outNodesA );
    int32 layerCount() const { return layerListE.count(); }
    const enn_MlpLayer& layer( int32 indexA ) const;
    enn_MlpLayer& layer( int32 indexA );

    // The last layer's outputs for an ebs_FloatArr input. Refuses a network
    // without layers, one with no output nodes (untrained) and other input
    // classes; an input count of 0 is first taken from the input. Allocates
    // nothing once every layer has its nodes.
    const ebs_FloatArr& recall( const ebs_Object& inObjA ) const override;
    // out = recall, the error ref - out taken back through every layer
    // (adapt); returns out. The array form first gives a last layer without
    // out nodes as many as the reference has; the float form needs exactly
    // one output.
    const ebs_FloatArr& learn( const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                               const enn_LearnParam& learnParamA ) override;
    float learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA ) override;
    // Back-propagation of the error at the outputs, from the last layer
    // down, each layer on the outputs of the one below it (the first on
    // inArrA); learnParamA must be an enn_MlpLearnParam. Returns the error at
    // the inputs.
    const ebs_FloatArr& adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA,
                               const enn_LearnParam& learnParamA );
    const ebs_FloatArr& adapt( const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& learnParamA );
    // Weighted batch training (enn_trainBatch) of the samples of inObjA
    // toward one reference array or activity each; samples, references and
    // weights must have equal counts.
    using enn_Net::batchLearn;
    float batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const ebs_FloatArr& weightArrA,
                      const enn_LearnParam& learnParamA ) override;
    float batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA, const ebs_FloatArr& weightArrA,
                      const enn_LearnParam& learnParamA ) override;

    // Every layer randomized in turn, the seed running on; returns it.
    uint32 randomize( uint32 seedA );

    // The layers in horizontal bands of height / layerCount(), top to
    // bottom; nothing without layers.
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    void paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const override;

    // Replaces the layers by the two of a compact network: its input count,
    // a first layer of hidden nodes and a second of out nodes with their
    // weights and thresholds.
    enn_MlpNet& fromFast( const enn_FastMlpNet& netA );

private:
    void checkIndex( int32 indexA ) const;

    // The const recall takes an input count of 0 from its input and gives it
    // to the first layer.
    mutable ert_TmplList< enn_MlpLayer > layerListE;
    mutable int32 inNodesE = 0;
    // The error at the outputs of a learn step.
    ebs_FloatArr errorArrE;
};

#endif
