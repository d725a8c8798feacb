/*
 * Runs and trains a layered perceptron: a node weighs its inputs, subtracts a threshold and
 * squashes the sum, a layer does this for all its nodes, and the net passes the outputs of one
 * layer on as inputs of the next. Learning is a recall followed by adapt, which goes from the last
 * layer to the first. Adapt relies on the activities and outputs which that recall left in the
 * nodes and layers, so no recall with another input may come between the two. Layers get their
 * nodes late, from randomize or from their first recall. The arrays returned by recall and adapt
 * are internal buffers that later calls overwrite.
 */
#include "NeuralNet/MlpNet.h"

#include <climits>
#include <cmath>

#include "Basic/Dot.h"
#include "Graphics/Graphics.h"
#include "NeuralNet/FastMlpNet.h"
#include "Tensor/ScalarOperator.h"

namespace
{

// The seed of the layers whose nodes are created by their first recall.
constexpr uint32 prenatalSeed = 4660;

const char* const layerAdaptSignatureS =
    "enn_MlpLayer::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, float learnFactorA, float "
    "decayFactorA, float momentumFactorA )";
const char* const netRecallSignatureS = "const ebs_FloatArr& enn_MlpNet::recall( const ebs_Object& inObjA ) const";
const char* const netLearnArrSignatureS =
    "enn_MlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const enn_LearnParam& learnParamA )";
const char* const netLearnFloatSignatureS =
    "enn_MlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& learnParamA )";
const char* const netAdaptSignatureS =
    "enn_MlpNet::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, const enn_LearnParam& learnParamA )";

// Gives back the caller's own object, not a copy, so the reference is valid only as long as
// learnParamA. A plain enn_LearnParam is refused, since it has no factors; signatureA lets the
// message name the calling method.
const enn_MlpLearnParam& mlpParam( const enn_LearnParam& learnParamA, const char* signatureA )
{
    const enn_MlpLearnParam* paramL = ebs_cast< enn_MlpLearnParam >( &learnParamA );
    if( paramL == nullptr )
        throw ert_Error( "%s: learnParamA '%s' is of wrong type", signatureA, learnParamA.classId().name() );
    return *paramL;
}

// Painting coordinates: truncated toward zero, NaN as 0, within a range
// that sums of a few of them cannot leave.
int32 truncated( double valueA )
{
    // NaN is the one value unequal to itself. It must be caught first, because both range tests
    // below are false for it and converting it to int32 is undefined.
    if( !( valueA == valueA ) ) return 0;
    // A quarter of the range, 536870911, so that even four such values add up to less than
    // INT32_MAX.
    constexpr double limitL = double( INT32_MAX / 4 );
    if( valueA > limitL ) return int32( limitL );
    if( valueA < -limitL ) return int32( -limitL );
    return int32( valueA );
}

// Callers widen an operand to int64 before they add, so the sum cannot wrap before it is limited
// here: 2147483647 + 1 gives 2147483647 and not a negative coordinate.
int32 clampedSum( int64 valueA )
{
    return valueA > INT32_MAX ? INT32_MAX : valueA < INT32_MIN ? INT32_MIN : int32( valueA );
}

// A bar of widthA vertical lines from (xA, y0A) to the top, clamped to
// [yMinA, yMaxA].
void drawBar( const egr_Graphics& targetA, int64 xA, int32 widthA, int32 y0A, int64 topA, int32 yMinA, int32 yMaxA )
{
    // The top may lie on either side of y0A, so a bar can point up or down. In a frame from 0 to
    // 128 a top of -40 becomes 0 and one of 200 becomes 128.
    const int32 topL = clampedSum( topA < yMinA ? yMinA : topA > yMaxA ? yMaxA : topA );
    for( int32 jL = 0; jL < widthA; ++jL )
    {
        const int32 xL = clampedSum( xA + jL );
        targetA.drawLine( xL, y0A, xL, topL );
    }
}

// A clone of the target, for the colours.
egr_GraphicsPtr paintTarget( const egr_Graphics& graphicsA )
{
    egr_GraphicsPtr targetL;
    targetL = graphicsA.clone();
    // Tested here because enn_MlpNode::paint, whose signature the message carries, uses the clone
    // without a test of its own.
    if( targetL.isNull() )
        throw ert_Error( "%s:\nthe painting target '%s' gave no clone",
                         "void enn_MlpNode::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 "
                         "heightA, float weightScaleA, float thresholdScaleA ) const",
                         graphicsA.classId().name() );
    return targetL;
}

} // namespace

// ================================================================ enn_MlpNode

enn_MlpNode::enn_MlpNode( const enn_MlpNode& nodeA ) : ert_RefCounter(), ebs_Class()
{
    // The bases are constructed afresh and not copied from nodeA; the assignment then takes over
    // the weights and the threshold.
    operator=( nodeA );
}

// Takes over what recall computes with. The last activity and the previous momentum steps are not
// copied, so this node needs a recall of its own before adapt.
enn_MlpNode& enn_MlpNode::operator=( const enn_MlpNode& nodeA )
{
    if( &nodeA == this ) return *this;
    weightArrE = nodeA.weightArrE;
    thresholdE = nodeA.thresholdE;
    return *this;
}

void enn_MlpNode::inNodes( int32 inNodesA )
{
    if( inNodesA < 0 )
        throw ert_Error( "void enn_MlpNode::inNodes( int32 inNodesA ): inNodesA = '%i' must not be negative", inNodesA );
    // The same count keeps the weights. Another count sets all of them to 0, not just added ones,
    // and leaves the threshold alone.
    if( inNodesA == weightArrE.size() ) return;
    weightArrE.size( inNodesA );
    weightArrE.fill( 0 );
}

float enn_MlpNode::recall( const ebs_FloatArr& inArrA ) const
{
    const int32 countL = weightArrE.size();
    // Longer input is accepted and its tail ignored: a node with 3 weights uses the first 3 of 5
    // values. The layer is stricter and wants the exact count.
    if( inArrA.size() < countL )
        throw ert_Error( "float enn_MlpNode::recall( const ebs_FloatArr& inArrA ) const:\ninArrA holds %i values, fewer "
                         "than the %i weights",
                         inArrA.size(), countL );
    // The activity is stored as well as returned, because adapt computes its slope from it.
    // Weights 0.5 and 0.25, inputs 1 and 2 and threshold 0.4 pass 0.5 + 0.5 - 0.4 = 0.6 to
    // fermiApprox.
    activityE = fermiApprox( ebs_dotFloat( inArrA.data(), weightArrE.data(), countL ) - thresholdE );
    return activityE;
}

float enn_MlpNode::floatRecall( const ebs_Object& inObjA ) const
{
    const ebs_FloatArr* inL = ebs_cast< ebs_FloatArr >( &inObjA );
    if( inL == nullptr )
        throw ert_Error( "float enn_MlpNode::floatRecall( const ebs_Object& inObjA ) const:\ninObjA '%s' must be "
                         "ebs_FloatArr",
                         inObjA.classId().name() );
    return recall( *inL );
}

float enn_MlpNode::learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA )
{
    const char* const signatureL =
        "float enn_MlpNode::learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA )";
    const ebs_FloatArr* inL = ebs_cast< ebs_FloatArr >( &inObjA );
    if( inL == nullptr )
        throw ert_Error( "%s:\ninObjA '%s' must be ebs_FloatArr", signatureL, inObjA.classId().name() );
    // Input and parameter types are both checked before the recall, so a wrong one leaves the node
    // unchanged.
    const enn_MlpLearnParam& paramL = mlpParam( learnParamA, signatureL );
    const float outL = recall( *inL );
    // The error is reference minus output: 1 against 0.7 gives 0.3 and moves the output up. A
    // single node has no layer before it, hence no array for errors to pass back. The value
    // returned is the output before this step.
    adapt( *inL, refActivityA - outL, paramL.learnFactorE, paramL.decayFactorE, paramL.momentumFactorE, nullptr );
    return outL;
}

float enn_MlpNode::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                               const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )
{
    return enn_trainActivities( *this, inObjA, refActivityArrA, weightArrA, learnParamA,
                                "float enn_MlpNode::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& "
                                "refActivityArrA, const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )" );
}

// Moves the weights and the threshold along the error, and adds the node's share of the error of
// its inputs to bpA if that is given. Needs a preceding recall with the same inArrA, and a bpA
// with room for one value per weight.
void enn_MlpNode::adapt( const ebs_FloatArr& inArrA, float errorA, float learnFactorA, float decayFactorA,
                         float momentumFactorA, float* bpA )
{
    const int32 countL = weightArrE.size();
    if( inArrA.size() < countL )
        throw ert_Error( "void enn_MlpNode::adapt( const ebs_FloatArr& inArrA, float errorA, float learnFactorA, float "
                         "decayFactorA, float momentumFactorA, float* bpA ):\ninArrA holds %i values, fewer than the %i "
                         "weights",
                         inArrA.size(), countL );
    const float aL = activityE;
    // The factor a * (1 - a) is the slope of the logistic curve, written in terms of its output.
    // Error 0.5 at activity 0.8 gives 0.5 * 0.8 * 0.2 = 0.08. At activity 0 or 1 it is 0, and only
    // decay and momentum still move the weights.
    const float dL = float( double( errorA ) * double( aL ) * ( 1.0 - double( aL ) ) );
    const float stepL = dL * learnFactorA;
    const float* xL = inArrA.data();
    float* wL = weightArrE.data();
    // Must come before the updates below, since the error is passed back through the weights that
    // produced the output. It adds instead of setting, because all nodes of a layer share the
    // array, which the layer clears beforehand.
    if( bpA != nullptr )
        for( int32 kL = 0; kL < countL; ++kL ) bpA[ kL ] += wL[ kL ] * dL;
    const float dcL = decayFactorA;
    const float moL = momentumFactorA;
    if( moL != 0 )
    {
        // True on the first use of momentum and after the weights changed in number or were
        // randomized. The history then starts at zero, for the threshold too.
        if( prevWeightStepArrE.size() != countL )
        {
            prevWeightStepArrE.size( countL );
            prevWeightStepArrE.fill( 0 );
            prevThresholdStepE = 0;
        }
        float* prevL = prevWeightStepArrE.data();
        for( int32 kL = 0; kL < countL; ++kL )
        {
            const float dwL = stepL * xL[ kL ];
            // Decay takes a fraction of the current weight: with a factor of 0.01 a weight of 2
            // loses 0.02 in each step.
            if( dcL != 0 )
                wL[ kL ] += dwL - wL[ kL ] * dcL + moL * prevL[ kL ];
            else
                wL[ kL ] += dwL + moL * prevL[ kL ];
            // Stores the plain step without its momentum and decay parts, so momentum reaches back
            // one step and does not build up. With a step of 0.1, a previous one of 0.2 and
            // momentum 0.5 the weight gains 0.2, but 0.1 is kept.
            prevL[ kL ] = dwL;
        }
        // Recall subtracts the threshold, so it learns like a weight whose input is constantly -1:
        // the step and the momentum are subtracted. Decay still pulls it toward 0.
        if( dcL != 0 )
            thresholdE -= stepL + moL * prevThresholdStepE + thresholdE * dcL;
        else
            thresholdE -= stepL + moL * prevThresholdStepE;
        prevThresholdStepE = stepL;
        return;
    }
    // The same update without momentum; the stored previous steps are neither read nor changed.
    for( int32 kL = 0; kL < countL; ++kL )
    {
        const float dwL = stepL * xL[ kL ];
        if( dcL != 0 )
            wL[ kL ] += dwL - wL[ kL ] * dcL;
        else
            wL[ kL ] += dwL;
    }
    if( dcL != 0 )
        thresholdE -= stepL + thresholdE * dcL;
    else
        thresholdE -= stepL;
}

uint32 enn_MlpNode::randomize( uint32 seedA )
{
    uint32 seedL = seedA;
    for( float& weightL : weightArrE )
    {
        // Only the low 16 bits of the seed enter the generator. A result of 0 becomes the weight
        // -1, 49152 becomes 0.5 and 65535 just under 1.
        seedL = enn_nextRandom( seedL & 0xFFFF );
        weightL = float( int32( seedL ) - 32768 ) / 32768.0f;
    }
    // Threshold and momentum history belong to the old weights and are reset with them. The last
    // seed is returned so that the next node can continue the sequence; with the same start seed
    // it would get the same weights. A node without weights returns seedA.
    thresholdE = 0;
    prevThresholdStepE = 0;
    prevWeightStepArrE.size( 0 );
    return seedL;
}

// The shorter overloads only fill in defaults, first 128 by 128 and then 0.25 for both scales; the
// last one draws.
void enn_MlpNode::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    paint( graphicsA, xA, yA, 128, 128 );
}

void enn_MlpNode::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    paint( graphicsA, xA, yA, widthA, heightA, 0.25f, 0.25f );
}

void enn_MlpNode::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA,
                         float weightScaleA, float thresholdScaleA ) const
{
    egr_GraphicsPtr targetL = paintTarget( graphicsA );
    const int32 countL = weightArrE.size();
    // The scale of a weight: weightScaleA, or one over the weights' length.
    float scaleL = weightScaleA;
    // A scale of 0 asks for weights normalized to length 1: for 3 and 4 the length is 5 and the
    // scale 0.2, giving 0.6 and 0.8. If all weights are 0 the scale stays 0, which avoids a
    // division by zero.
    if( scaleL == 0 )
    {
        double squaresL = 0;
        for( const float weightL : weightArrE ) squaresL += double( weightL ) * double( weightL );
        scaleL = squaresL > 0 ? float( 1.0 / std::sqrt( squaresL ) ) : 0.0f;
    }
    targetL->setColor( 255, 255, 255 );
    targetL->drawRect( xA, yA, widthA, heightA );
    targetL->drawRect( clampedSum( int64( xA ) + 1 ), clampedSum( int64( yA ) + 1 ), clampedSum( int64( widthA ) - 2 ),
                       clampedSum( int64( heightA ) - 2 ) );
    // The zero line lies halfway down, while bars are scaled by the full height. With height 128 a
    // scaled weight of 0.5 is 64 high and just reaches the frame; larger ones are cut there.
    // Positive values go toward smaller y.
    const int32 y0L = clampedSum( int64( yA ) + heightA / 2 );
    const int32 yMaxL = clampedSum( int64( yA ) + heightA );
    targetL->drawLine( xA, y0L, clampedSum( int64( xA ) + widthA ), y0L );
    // One slot per weight and one more for the threshold. A width of 128 and 9 weights give 122 /
    // 10 = 12.2 per slot and bars 9 wide.
    const float pitchL = float( int64( widthA ) - 6 ) / float( int64( countL ) + 1 );
    int32 barL = truncated( 0.75f * pitchL );
    // Keeps bars visible when the slots get narrower than a line; they may then overlap.
    if( barL < 1 ) barL = 1;
    targetL->setColor( 0, 255, 0 );
    for( int32 kL = 0; kL < countL; ++kL )
    {
        const float scaledL = weightArrE[ kL ] * scaleL;
        drawBar( *targetL, int64( xA ) + 4 + truncated( pitchL * float( kL ) ), barL, y0L,
                 int64( y0L ) - truncated( float( heightA ) * scaledL ), yA, yMaxL );
    }
    // Here 0 means a fixed 0.1, as a single threshold gives no length to normalize by.
    const float thresholdScaleL = thresholdScaleA != 0 ? thresholdScaleA : 0.1f;
    targetL->setColor( 255, 0, 0 );
    drawBar( *targetL, int64( xA ) + 4 + truncated( pitchL * float( countL ) ), barL, y0L,
             int64( y0L ) - truncated( thresholdE * thresholdScaleL * float( heightA ) ), yA, yMaxL );
}

// ================================================================ enn_MlpLayer

enn_MlpLayer::enn_MlpLayer( const enn_MlpLayer& layerA ) : ert_RefCounter(), ebs_Class()
{
    operator=( layerA );
}

// Leaves out bpArrE, which adapt resizes and clears before it uses it.
enn_MlpLayer& enn_MlpLayer::operator=( const enn_MlpLayer& layerA )
{
    if( &layerA == this ) return *this;
    inNodesE = layerA.inNodesE;
    outNodesE = layerA.outNodesE;
    nodeArrE = layerA.nodeArrE;
    outArrE = layerA.outArrE;
    return *this;
}

void enn_MlpLayer::inNodes( int32 inNodesA )
{
    // Refused first, so that a layer never takes a count of 0 from its
    // network.
    if( inNodesA <= 0 )
        throw ert_Error( "void enn_MlpLayer::inNodes( int32 inNodesA ): inNodesA = '%i' need to be larger than zero",
                         inNodesA );
    if( inNodesA == inNodesE ) return;
    inNodesE = inNodesA;
    // Nodes made for another input count are dropped along with what they learned; randomize or
    // the next recall makes new ones.
    nodeArrE.release();
}

void enn_MlpLayer::outNodes( int32 outNodesA )
{
    if( outNodesA <= 0 )
        throw ert_Error( "void enn_MlpLayer::outNodes( int32 outNodesA ): outNodesA = '%i' need to be larger than zero",
                         outNodesA );
    if( outNodesA == outNodesE ) return;
    outNodesE = outNodesA;
    nodeArrE.release();
}

void enn_MlpLayer::initNodes()
{
    // A node array of another size is made afresh, so that no node of an
    // earlier one remains.
    if( nodeArrE.size() != outNodesE )
    {
        nodeArrE.release();
        nodeArrE.size( outNodesE );
    }
    // Nodes that already have this input count keep their weights; new ones get weights of 0. The
    // outputs read 0 until the next recall.
    for( enn_MlpNode& nodeL : nodeArrE ) nodeL.inNodes( inNodesE );
    outArrE.size( outNodesE );
    outArrE.fill( 0 );
}

uint32 enn_MlpLayer::randomize( uint32 seedA )
{
    // The nodes must exist before they can be seeded. The seed then runs on from node to node, so
    // that they start with different weights.
    initNodes();
    uint32 seedL = seedA;
    for( enn_MlpNode& nodeL : nodeArrE ) seedL = nodeL.randomize( seedL );
    return seedL;
}

const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const
{
    if( inArrA.size() != inNodesE )
        throw ert_Error( "const ebs_FloatArr& enn_MlpLayer::recall( const ebs_FloatArr& inArrA ) const:size inArrA '%i' "
                         "differs from inNodesE '%i'",
                         inArrA.size(), inNodesE );
    // The nodes of a layer that has none are part of its value: they come
    // from the fixed seed, whoever recalls first.
    if( nodeArrE.size() != outNodesE ) const_cast< enn_MlpLayer& >( *this ).randomize( prenatalSeed );
    outArrE.size( nodeArrE.size() );
    for( int32 iL = 0; iL < nodeArrE.size(); ++iL ) outArrE[ iL ] = nodeArrE[ iL ].recall( inArrA );
    return outArrE;
}

const ebs_FloatArr& enn_MlpLayer::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA, float learnFactorA,
                                         float decayFactorA, float momentumFactorA )
{
    // Unlike recall, this does not create missing nodes, as new ones would have no activity to
    // learn from.
    if( nodeArrE.size() != outNodesE ) throw ert_Error( "%s:network has not been initialized yet", layerAdaptSignatureS );
    if( inArrA.size() != inNodesE )
        throw ert_Error( "%s:inArrA.size() '%i' != inNodesE '%i'", layerAdaptSignatureS, inArrA.size(), inNodesE );
    if( bpArrA.size() != outNodesE )
        throw ert_Error( "%s:bpArrA.size() '%i' != outNodesE '%i'", layerAdaptSignatureS, bpArrA.size(), outNodesE );
    // Holds one error per input, summed over all nodes, so it has to be cleared before they add to
    // it. The net passes it to the layer before as that layer's output errors.
    bpArrE.size( inNodesE );
    bpArrE.fill( 0 );
    for( int32 iL = 0; iL < nodeArrE.size(); ++iL )
        nodeArrE[ iL ].adapt( inArrA, bpArrA[ iL ], learnFactorA, decayFactorA, momentumFactorA, bpArrE.data() );
    return bpArrE;
}

void enn_MlpLayer::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    // Uses the area from the given point to the right and lower edges: a target 640 wide and xA 40
    // leave 600.
    paint( graphicsA, xA, yA, clampedSum( int64( graphicsA.width() ) - xA ),
           clampedSum( int64( graphicsA.height() ) - yA ) );
}

void enn_MlpLayer::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    // A layer whose nodes are not made yet paints nothing. Past the return outNodesE is at least
    // 1, which the division below needs.
    const int32 countL = nodeArrE.size() < outNodesE ? nodeArrE.size() : outNodesE;
    if( countL <= 0 ) return;
    const int32 columnL = widthA / outNodesE;
    float weightScaleL = 0.25f;
    float thresholdScaleL = 0.25f;
    // Several nodes share one scale, so that their bars can be compared. A largest weight of 2
    // gives 0.25, and its bar just fills half the height. A lone node keeps the fixed scales.
    if( nodeArrE.size() > 1 )
    {
        float largestWeightL = 0;
        float largestThresholdL = 0;
        for( const enn_MlpNode& nodeL : nodeArrE )
        {
            for( const float weightL : nodeL.weightArrE )
                if( std::fabs( weightL ) > largestWeightL ) largestWeightL = std::fabs( weightL );
            if( std::fabs( nodeL.thresholdE ) > largestThresholdL ) largestThresholdL = std::fabs( nodeL.thresholdE );
        }
        // All zero: scale 0, which the node paints finitely.
        weightScaleL = largestWeightL > 0 ? 0.5f / largestWeightL : 0.0f;
        thresholdScaleL = largestThresholdL > 0 ? 0.5f / largestThresholdL : 0.0f;
    }
    for( int32 iL = 0; iL < countL; ++iL )
        nodeArrE[ iL ].paint( graphicsA, clampedSum( int64( xA ) + int64( iL ) * columnL ), yA, columnL, heightA,
                              weightScaleL, thresholdScaleL );
}

// Counts the nodes that exist, not outNodesE, so even index 0 is refused until randomize or a
// recall has made them.
void enn_MlpLayer::checkIndex( int32 indexA ) const
{
    if( indexA < 0 || indexA >= nodeArrE.size() )
        throw ert_RangeError( "enn_MlpNode& enn_MlpLayer::node( int32 indexA ):\nindex %i is outside the %i nodes",
                              indexA, nodeArrE.size() );
}

const enn_MlpNode& enn_MlpLayer::node( int32 indexA ) const
{
    checkIndex( indexA );
    return nodeArrE[ indexA ];
}

enn_MlpNode& enn_MlpLayer::node( int32 indexA )
{
    checkIndex( indexA );
    return nodeArrE[ indexA ];
}

// ================================================================ enn_MlpNet

enn_MlpNet::enn_MlpNet( const enn_MlpNet& netA ) : ert_RefCounter(), ebs_Class()
{
    operator=( netA );
}

enn_MlpNet& enn_MlpNet::operator=( const enn_MlpNet& netA )
{
    if( &netA == this ) return *this;
    // The function given here copies the contents of a layer into one of this net's own through
    // the layer's assignment. The scratch array errorArrE is not taken over.
    layerListE.assignElements( netA.layerListE,
                               []( enn_MlpLayer& mineA, const enn_MlpLayer& theirsA ) { mineA = theirsA; } );
    inNodesE = netA.inNodesE;
    return *this;
}

ebs_Object& enn_MlpNet::operator=( const ebs_Object& objectA )
{
    // The net's own class is tried first, then the fast form, which fromFast converts. For
    // anything else conversionError throws, so no return follows it.
    if( const enn_MlpNet* netL = ebs_cast< enn_MlpNet >( &objectA ) ) return operator=( *netL );
    if( const enn_FastMlpNet* fastL = ebs_cast< enn_FastMlpNet >( &objectA ) ) return fromFast( *fastL );
    conversionError( assignSignature, objectA );
}

void enn_MlpNet::free()
{
    layerListE.clear();
    // With the input count back at 0, inNodes has to be called before a layer is appended, because
    // a first layer takes its count from here and refuses 0.
    inNodesE = 0;
}

int32 enn_MlpNet::outNodes() const
{
    // 0 stands for a net without layers as well as for a last layer whose count is still open;
    // recall and learn tell the two apart by the layer count.
    return layerListE.count() > 0 ? layerListE[ layerListE.count() - 1 ].outNodes() : 0;
}

void enn_MlpNet::inNodes( int32 inNodesA )
{
    if( inNodesA == inNodesE ) return;
    if( inNodesA < 0 )
        throw ert_Error( "void enn_MlpNet::inNodes( int32 inNodesA ): inNodesA = '%i' must not be negative", inNodesA );
    // The first layer goes first because it may throw, for 0 for instance; inNodesE then still
    // matches it. Later layers do not depend on this count and keep their nodes.
    if( layerListE.count() > 0 ) layerListE[ 0 ].inNodes( inNodesA );
    inNodesE = inNodesA;
}

// Leaves the output count open; learn with a reference array can fill it in while this layer is
// the last. Until it is set no further layer can be appended, since that one would get 0 inputs
// and throw.
enn_MlpLayer& enn_MlpNet::appendLayer()
{
    enn_MlpLayer layerL;
    layerL.inNodes( layerListE.count() > 0 ? layerListE[ layerListE.count() - 1 ].outNodes() : inNodesE );
    return layerListE.append( layerL );
}

enn_MlpLayer& enn_MlpNet::appendLayer( int32 outNodesA )
{
    enn_MlpLayer layerL;
    layerL.inNodes( layerListE.count() > 0 ? layerListE[ layerListE.count() - 1 ].outNodes() : inNodesE );
    // Set on the local layer before the append, so that a refused count leaves the net as it was.
    layerL.outNodes( outNodesA );
    return layerListE.append( layerL );
}

void enn_MlpNet::checkIndex( int32 indexA ) const
{
    if( indexA < 0 || indexA >= layerListE.count() )
        throw ert_RangeError( "enn_MlpLayer& enn_MlpNet::layer( int32 indexA ):\nindex %i is outside the %i layers", indexA,
                              layerListE.count() );
}

const enn_MlpLayer& enn_MlpNet::layer( int32 indexA ) const
{
    checkIndex( indexA );
    return layerListE[ indexA ];
}

enn_MlpLayer& enn_MlpNet::layer( int32 indexA )
{
    checkIndex( indexA );
    return layerListE[ indexA ];
}

const ebs_FloatArr& enn_MlpNet::recall( const ebs_Object& inObjA ) const
{
    if( layerListE.count() == 0 ) throw ert_Error( "%s: network has no layers", netRecallSignatureS );
    if( outNodes() == 0 )
        throw ert_Error( "%s: network no output nodes specified (probalby untrained)", netRecallSignatureS );
    const ebs_FloatArr* inL = ebs_cast< ebs_FloatArr >( &inObjA );
    if( inL == nullptr ) throw ert_Error( "%s: inObjA '%s' mut be ebs_FloatArr", netRecallSignatureS, inObjA.classId().name() );
    // A net without an input count adopts the size of its first non-empty input. From then on the
    // first layer refuses other sizes.
    if( inNodesE == 0 && inL->size() > 0 )
    {
        layerListE[ 0 ].inNodes( inL->size() );
        inNodesE = inL->size();
    }
    // Each layer reads the output buffer of the one before. The result belongs to the last layer,
    // so a caller who needs it beyond the next recall must copy it.
    const ebs_FloatArr* outL = inL;
    for( int32 iL = 0; iL < layerListE.count(); ++iL ) outL = &layerListE[ iL ].recall( *outL );
    return *outL;
}

const ebs_FloatArr& enn_MlpNet::learn( const ebs_Object& inObjA, const ebs_FloatArr& refArrA,
                                       const enn_LearnParam& learnParamA )
{
    const ebs_FloatArr* inL = ebs_cast< ebs_FloatArr >( &inObjA );
    if( inL == nullptr ) throw ert_Error( "%sinObjA '%s' mut be ebs_FloatArr", netLearnArrSignatureS, inObjA.classId().name() );
    // Must precede the recall, which throws while the output count is 0. A reference array of 4
    // values gives the last layer 4 nodes.
    if( layerListE.count() > 0 && outNodes() == 0 ) layerListE[ layerListE.count() - 1 ].outNodes( refArrA.size() );
    const ebs_FloatArr& outL = recall( *inL );
    if( outL.size() != refArrA.size() )
        throw ert_Error( "%srefArrA.size() = '%i' differs from number of output nodes %i", netLearnArrSignatureS,
                         refArrA.size(), outL.size() );
    errorArrE.size( refArrA.size() );
    for( int32 kL = 0; kL < refArrA.size(); ++kL ) errorArrE[ kL ] = refArrA[ kL ] - outL[ kL ];
    // Changes weights but not the stored outputs, so outL still holds the answer given before this
    // step when it is returned.
    adapt( *inL, errorArrE, learnParamA );
    return outL;
}

float enn_MlpNet::learn( const ebs_Object& inObjA, float refActivityA, const enn_LearnParam& learnParamA )
{
    // This also refuses an open output count: unlike the array version, this one never sets it.
    if( outNodes() != 1 )
        throw ert_Error( "%s: number of output nodes '%i' is not 1", netLearnFloatSignatureS, outNodes() );
    const ebs_FloatArr* inL = ebs_cast< ebs_FloatArr >( &inObjA );
    if( inL == nullptr )
        throw ert_Error( "%sinObjA '%s' mut be ebs_FloatArr", netLearnFloatSignatureS, inObjA.classId().name() );
    const float outL = recall( *inL )[ 0 ];
    adapt( *inL, refActivityA - outL, learnParamA );
    return outL;
}

const ebs_FloatArr& enn_MlpNet::adapt( const ebs_FloatArr& inArrA, const ebs_FloatArr& bpArrA,
                                       const enn_LearnParam& learnParamA )
{
    if( bpArrA.size() != outNodes() )
        throw ert_Error( "%s: bpArrA.size() = '%i' differs from the number of output nodes '%i'", netAdaptSignatureS,
                         bpArrA.size(), outNodes() );
    const enn_MlpLearnParam& paramL = mlpParam( learnParamA, netAdaptSignatureS );
    // Reached without layers only when bpArrA is empty, as outNodes() is then 0 and the size test
    // passes.
    if( layerListE.count() == 0 ) throw ert_Error( "%s: network has no layers", netAdaptSignatureS );
    // Goes backwards, each layer receiving the errors the later one returned. With three layers,
    // layer 2 adapts to the outputs of layer 1, layer 1 to those of layer 0, and layer 0 to
    // inArrA, which must be the input of the last recall. The result is the error at the net's
    // inputs, for use by whatever feeds them.
    const ebs_FloatArr* errorL = &bpArrA;
    for( int32 iL = layerListE.count() - 1; iL >= 1; --iL )
        errorL = &layerListE[ iL ].adapt( layerListE[ iL - 1 ].outputs(), *errorL, paramL.learnFactorE,
                                          paramL.decayFactorE, paramL.momentumFactorE );
    return layerListE[ 0 ].adapt( inArrA, *errorL, paramL.learnFactorE, paramL.decayFactorE, paramL.momentumFactorE );
}

const ebs_FloatArr& enn_MlpNet::adapt( const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& learnParamA )
{
    if( outNodes() != 1 )
        throw ert_Error( "enn_MlpNet::adapt( const ebs_FloatArr& inArrA, float bpValueA, const enn_LearnParam& "
                         "learnParamA ): number of output nodes '%i' is not 1",
                         outNodes() );
    // Wraps the single error in the scratch array, so that both versions share one path; the array
    // version only reads it.
    errorArrE.size( 1 );
    errorArrE[ 0 ] = bpValueA;
    return adapt( inArrA, errorArrE, learnParamA );
}

float enn_MlpNet::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA,
                              const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )
{
    enn_checkBatch( inObjA, refArrArrA.size(), weightArrA.size(),
                    "float enn_MlpNet::batchLearn( const ebs_Object& inObjA, const ebs_FloatArrArr& refArrArrA, const "
                    "ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )" );
    // Learns one pattern and returns its squared error, summed over the outputs as they were
    // before the step: outputs 0.8 and 0.1 against 1 and 0 give 0.04 + 0.01 = 0.05. It learns with
    // the paramA handed in by enn_trainBatch, not with learnParamA.
    return enn_trainBatch( weightArrA, learnParamA, [ & ]( int32 iA, const enn_LearnParam& paramA ) {
        const ebs_FloatArr& refL = refArrArrA[ iA ];
        const ebs_FloatArr& outL = learn( enn_getElement( inObjA, iA ), refL, paramA );
        float squaredL = 0;
        for( int32 kL = 0; kL < refL.size(); ++kL )
        {
            const float differenceL = outL[ kL ] - refL[ kL ];
            squaredL += differenceL * differenceL;
        }
        return squaredL;
    } );
}

float enn_MlpNet::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& refActivityArrA,
                              const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )
{
    // One reference value per pattern, handled by the same helper as the single node's batchLearn.
    return enn_trainActivities( *this, inObjA, refActivityArrA, weightArrA, learnParamA,
                                "float enn_MlpNet::batchLearn( const ebs_Object& inObjA, const ebs_FloatArr& "
                                "refActivityArrA, const ebs_FloatArr& weightArrA, const enn_LearnParam& learnParamA )" );
}

uint32 enn_MlpNet::randomize( uint32 seedA )
{
    uint32 seedL = seedA;
    // The seed runs on through the layers, so one start seed reproduces the whole net. Layers left
    // to their first recall differ in this: each of them starts from prenatalSeed.
    for( int32 iL = 0; iL < layerListE.count(); ++iL ) seedL = layerListE[ iL ].randomize( seedL );
    return seedL;
}

void enn_MlpNet::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    paint( graphicsA, xA, yA, clampedSum( int64( graphicsA.width() ) - xA ),
           clampedSum( int64( graphicsA.height() ) - yA ) );
}

void enn_MlpNet::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    const int32 countL = layerListE.count();
    if( countL == 0 ) return;
    // Equal bands, the first layer at yA. The remainder stays unpainted: height 100 and 3 layers
    // give bands of 33 and leave one row.
    const int32 bandL = heightA / countL;
    for( int32 iL = 0; iL < countL; ++iL )
        layerListE[ iL ].paint( graphicsA, xA, clampedSum( int64( yA ) + int64( iL ) * bandL ), widthA, bandL );
}
