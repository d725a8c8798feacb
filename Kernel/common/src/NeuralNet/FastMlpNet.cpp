/*
 * Computes the outputs of a two-layer perceptron from one flat weight array and converts such
 * networks from and to enn_MlpNet. Copying, converting and reading all end in set(), which checks
 * the sizes, stores the weights and has prepare() derive the interleaved copy that recall() works
 * on. recall() sums the hidden units eight at a time, subtracts their thresholds and applies
 * fermiApprox, then does the same for one output unit after another. The kernels differ in vector
 * width but not in the order of additions, so the choice between them does not change the result.
 */
#include "NeuralNet/FastMlpNet.h"

#include <climits>

#if defined( __x86_64__ )
#include <immintrin.h>
#endif

#include "Basic/Dot.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/Version.h"
#include "NeuralNet/Fields.h"
#include "NeuralNet/MlpNet.h"
#include "Tensor/ScalarOperator.h"

namespace
{

constexpr int32 fastVersion = 100;

const char* const fromMlpSignatureS = "enn_FastMlpNet& enn_FastMlpNet::operator=( const enn_MlpNet& mlpNetA )";
const char* const readSignatureS = "esm_InStream& enn_FastMlpNet::read( esm_InStream& inA )";

// The weight count of a network of these counts, -1 for negative counts.
int64 weightCount( int32 inA, int32 hiddenA, int32 outA )
{
    // The -1 can never equal an array size, so callers catch negative counts and wrong sizes with
    // one comparison. In int64 the sum cannot overflow for int32 counts. Example: 3 in, 10 hidden
    // and 2 out nodes need 10 * 4 + 2 * 11 = 62 weights.
    if( inA < 0 || hiddenA < 0 || outA < 0 ) return -1;
    return int64( hiddenA ) * ( int64( inA ) + 1 ) + int64( outA ) * ( int64( hiddenA ) + 1 );
}

int32 blockCount( int32 hiddenA )
{
    // Rounds up to whole blocks: 10 hidden units give ( 10 + 7 ) / 8 = 2 blocks. The addition is
    // done in int64 because it could overflow int32 for counts near the limit.
    return int32( ( int64( hiddenA ) + enn_FAST_LANES - 1 ) / enn_FAST_LANES );
}

// The size of the recall layout; -1 beyond int32.
int64 recallSize( int32 inA, int32 hiddenA, int32 outA )
{
    // Padding makes this larger than the weight count, so it needs its own limit check. With 3 in,
    // 10 hidden and 2 out nodes it is 2 * 8 * 3 + 10 + 22 = 80 floats for 62 weights; one hidden
    // unit with 300 million inputs fits int32 as weights but not here.
    const int64 sizeL = int64( blockCount( hiddenA ) ) * enn_FAST_LANES * inA + hiddenA +
                        int64( outA ) * ( int64( hiddenA ) + 1 );
    return sizeL > INT32_MAX ? -1 : sizeL;
}

} // namespace

void enn_fastHiddenSumsPortable( const float* blocksA, const float* xA, int32 inCountA, int32 blockCountA,
                                 float* sumsA )
{
    constexpr int32 lanesL = enn_FAST_LANES;
    const int64 strideL = int64( inCountA ) * lanesL;
    for( int32 bL = 0; bL < blockCountA; ++bL )
    {
        // Block b starts at b * inCount * 8 and holds one row of eight weights per input. Hidden
        // unit 9 is therefore lane 1 of block 1.
        const float* aL = blocksA + bL * strideL;
        float sL[ lanesL ] = {};
        for( int32 iL = 0; iL < inCountA; ++iL )
        {
            const float xL = xA[ iL ];
            const float* rowL = aL + int64( iL ) * lanesL;
            // Each lane adds its products strictly by rising input. Regrouping the additions would
            // round differently and break the bit equality with the vector bodies.
            for( int32 jL = 0; jL < lanesL; ++jL ) sL[ jL ] = sL[ jL ] + rowL[ jL ] * xL;
        }
        for( int32 jL = 0; jL < lanesL; ++jL ) sumsA[ bL * lanesL + jL ] = sL[ jL ];
    }
}

#if defined( __x86_64__ )

// Two blocks side by side where there are two (four and two independent
// chains); every lane adds its rounded product in input order, as the
// portable body does.
__attribute__( ( target( "avx" ) ) ) void enn_fastHiddenSumsAvx( const float* blocksA, const float* xA, int32 inCountA,
                                                                 int32 blockCountA, float* sumsA )
{
    const int64 strideL = int64( inCountA ) * enn_FAST_LANES;
    int32 bL = 0;
    // Takes blocks in pairs while two are left; the loop below handles an odd last one. Five
    // blocks run as 0 and 1, 2 and 3, then 4 alone. The literal 8 here and below is
    // enn_FAST_LANES, so changing that constant means rewriting the vector bodies.
    for( ; bL + 2 <= blockCountA; bL += 2 )
    {
        const float* aL = blocksA + bL * strideL;
        const float* cL = aL + strideL;
        __m256 s0L = _mm256_setzero_ps();
        __m256 s1L = _mm256_setzero_ps();
        for( int32 iL = 0; iL < inCountA; ++iL )
        {
            const __m256 xL = _mm256_set1_ps( xA[ iL ] );
            // Product and sum stay two separately rounded steps. A fused multiply-add would round
            // once and give other bits than the portable and SSE2 bodies.
            s0L = _mm256_add_ps( s0L, _mm256_mul_ps( _mm256_loadu_ps( aL + int64( iL ) * 8 ), xL ) );
            s1L = _mm256_add_ps( s1L, _mm256_mul_ps( _mm256_loadu_ps( cL + int64( iL ) * 8 ), xL ) );
        }
        _mm256_storeu_ps( sumsA + bL * 8, s0L );
        _mm256_storeu_ps( sumsA + bL * 8 + 8, s1L );
    }
    for( ; bL < blockCountA; ++bL )
    {
        const float* aL = blocksA + bL * strideL;
        __m256 sL = _mm256_setzero_ps();
        for( int32 iL = 0; iL < inCountA; ++iL )
            sL = _mm256_add_ps( sL, _mm256_mul_ps( _mm256_loadu_ps( aL + int64( iL ) * 8 ), _mm256_set1_ps( xA[ iL ] ) ) );
        _mm256_storeu_ps( sumsA + bL * 8, sL );
    }
    // Clears the upper register halves, so that SSE code running afterwards does not pay for
    // mixing with AVX state.
    _mm256_zeroupper();
}

// The same with the 4-lane vectors every x86-64 has.
void enn_fastHiddenSumsSse2( const float* blocksA, const float* xA, int32 inCountA, int32 blockCountA, float* sumsA )
{
    const int64 strideL = int64( inCountA ) * enn_FAST_LANES;
    for( int32 bL = 0; bL < blockCountA; ++bL )
    {
        const float* aL = blocksA + bL * strideL;
        __m128 s0L = _mm_setzero_ps();
        __m128 s1L = _mm_setzero_ps();
        for( int32 iL = 0; iL < inCountA; ++iL )
        {
            const __m128 xL = _mm_set1_ps( xA[ iL ] );
            // One block is split over two registers: s0L holds lanes 0 to 3, s1L lanes 4 to 7.
            s0L = _mm_add_ps( s0L, _mm_mul_ps( _mm_loadu_ps( aL + int64( iL ) * 8 ), xL ) );
            s1L = _mm_add_ps( s1L, _mm_mul_ps( _mm_loadu_ps( aL + int64( iL ) * 8 + 4 ), xL ) );
        }
        _mm_storeu_ps( sumsA + bL * 8, s0L );
        _mm_storeu_ps( sumsA + bL * 8 + 4, s1L );
    }
}

namespace
{

bool haveAvx()
{
    // The processor is asked on the first call only; the static keeps the answer for all later
    // recalls.
    static const bool haveS = __builtin_cpu_supports( "avx" );
    return haveS;
}

} // namespace

#endif

void enn_fastHiddenSums( const float* blocksA, const float* xA, int32 inCountA, int32 blockCountA, float* sumsA )
{
#if defined( __x86_64__ )
    // Whichever body runs writes blockCountA * 8 floats, padding lanes included, so sumsA must
    // have room for whole blocks and not just for the hidden units.
    if( haveAvx() )
        enn_fastHiddenSumsAvx( blocksA, xA, inCountA, blockCountA, sumsA );
    else
        enn_fastHiddenSumsSse2( blocksA, xA, inCountA, blockCountA, sumsA );
#else
    // IEEE float lanes only: ARMv7 NEON would flush subnormal products.
    enn_fastHiddenSumsPortable( blocksA, xA, inCountA, blockCountA, sumsA );
#endif
}

// ================================================================ enn_FastMlpNet

enn_FastMlpNet::enn_FastMlpNet( const enn_FastMlpNet& netA ) : ert_RefCounter(), ebs_Class()
{
    operator=( netA );
}

enn_FastMlpNet::enn_FastMlpNet( const enn_MlpNet& netA )
{
    fromMlpNet( netA );
}

enn_FastMlpNet& enn_FastMlpNet::operator=( const enn_FastMlpNet& netA )
{
    // Assigns through set(), so the recall copy is rebuilt from the weights and the activities of
    // netA's last recall are not taken over.
    if( &netA == this ) return *this;
    set( netA.inNodesE, netA.hiddenNodesE, netA.outNodesE, netA.weightArrE );
    return *this;
}

ebs_Object& enn_FastMlpNet::operator=( const ebs_Object& objectA )
{
    if( const enn_FastMlpNet* netL = ebs_cast< enn_FastMlpNet >( &objectA ) ) return operator=( *netL );
    if( const enn_MlpNet* mlpL = ebs_cast< enn_MlpNet >( &objectA ) ) return fromMlpNet( *mlpL );
    conversionError( assignSignature, objectA );
}

void enn_FastMlpNet::free()
{
    inNodesE = hiddenNodesE = outNodesE = 0;
    weightArrE.release();
    recallArrE.release();
    hiddenArrE.release();
    outArrE.release();
}

void enn_FastMlpNet::set( int32 inNodesA, int32 hiddenNodesA, int32 outNodesA, const ebs_FloatArr& weightArrA )
{
    // All checks come before the first assignment, so a refused call leaves the network as it was.
    // The count is compared in int64, where huge node counts cannot wrap round to a matching size,
    // and the test for -1 comes first because recallSize() expects counts that are not negative.
    const int64 countL = weightCount( inNodesA, hiddenNodesA, outNodesA );
    if( countL < 0 || countL != weightArrA.size() || recallSize( inNodesA, hiddenNodesA, outNodesA ) < 0 )
        throw ert_Error( "void enn_FastMlpNet::set( int32 inNodesA, int32 hiddenNodesA, int32 outNodesA, const "
                         "ebs_FloatArr& weightArrA ):\n%i weights do not fit %i in, %i hidden and %i out nodes",
                         weightArrA.size(), inNodesA, hiddenNodesA, outNodesA );
    // The caller may pass this network's own weights() back in; the array is then already in
    // place.
    if( &weightArrA != &weightArrE ) weightArrE = weightArrA;
    inNodesE = inNodesA;
    hiddenNodesE = hiddenNodesA;
    outNodesE = outNodesA;
    // Has to come last, as it reads the counts and weights just stored. Any new code that changes
    // them must call it too, or recall() would go on using the old layout.
    prepare();
}

// Writes the recall layout front to back through one pointer, so the order of the three parts must
// match the offsets recall() computes. With 3 in, 10 hidden and 2 out nodes the blocks fill 0 to
// 47, the hidden thresholds 48 to 57 and the output units 58 to 79.
void enn_FastMlpNet::prepare()
{
    const int32 inL = inNodesE;
    const int32 hiddenL = hiddenNodesE;
    const int32 blocksL = blockCount( hiddenL );
    recallArrE.size( int32( recallSize( inL, hiddenL, outNodesE ) ) );
    float* dstL = recallArrE.data();
    const float* wL = weightArrE.data();
    for( int32 bL = 0; bL < blocksL; ++bL )
        for( int32 iL = 0; iL < inL; ++iL )
            for( int32 jL = 0; jL < enn_FAST_LANES; ++jL )
            {
                // Turns the unit-by-unit order into eight units side by side. For 3 inputs and 10
                // hidden units, block 1, input 2, lane 1 is unit 9: its weight moves from 9 * 4 +
                // 2 = 38 to ( 3 + 2 ) * 8 + 1 = 41. Lanes 2 to 7 of that block have no unit and
                // get zeros.
                const int32 hL = bL * enn_FAST_LANES + jL;
                *dstL++ = hL < hiddenL ? wL[ int64( hL ) * ( inL + 1 ) + iL ] : 0.0f;
            }
    for( int32 hL = 0; hL < hiddenL; ++hL ) *dstL++ = wL[ int64( hL ) * ( inL + 1 ) + inL ];
    const int64 outStartL = int64( hiddenL ) * ( inL + 1 );
    for( int64 kL = outStartL; kL < weightArrE.size(); ++kL ) *dstL++ = wL[ kL ];
    // The hidden sums are written block by block into the hidden array's
    // block, which has room for the padding lanes.
    hiddenArrE.size( blocksL * enn_FAST_LANES );
    // Shrinks the visible count to the real units, so hiddenActivities() shows no padding. It
    // relies on size() keeping the larger block: for 10 units the kernel still writes 16 floats
    // there.
    hiddenArrE.size( hiddenL );
    outArrE.size( outNodesE );
}

const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_Object& inObjA ) const
{
    const ebs_FloatArr* inL = ebs_cast< ebs_FloatArr >( &inObjA );
    if( inL == nullptr )
        throw ert_Error( "const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_Object& inObjA ) const:\ninObjA '%s' must "
                         "be ebs_FloatArr",
                         inObjA.classId().name() );
    return recall( *inL );
}

const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_FloatArr& inArrA ) const
{
    const int32 inL = inNodesE;
    const int32 hiddenL = hiddenNodesE;
    // Checked before the kernel runs, since that reads inL values without looking at the array's
    // size.
    if( inArrA.size() < inL )
        throw ert_Error( "const ebs_FloatArr& enn_FastMlpNet::recall( const ebs_FloatArr& inArrA ) const:\ninArrA holds "
                         "%i values, fewer than the %i in nodes",
                         inArrA.size(), inL );
    const int32 blocksL = blockCount( hiddenL );
    const float* blocksStartL = recallArrE.data();
    float* hiddenL_ = hiddenArrE.data();
    enn_fastHiddenSums( blocksStartL, inArrA.data(), inL, blocksL, hiddenL_ );
    const float* thresholdL = blocksStartL + int64( blocksL ) * enn_FAST_LANES * inL;
    // The raw sums are replaced in place by activities. The threshold is subtracted after the full
    // sum, not used as its start value, because the rounding would differ. Only real units are
    // visited; padding lanes keep their raw sums and are not read.
    for( int32 hL = 0; hL < hiddenL; ++hL ) hiddenL_[ hL ] = fermiApprox( hiddenL_[ hL ] - thresholdL[ hL ] );
    const float* outWeightsL = thresholdL + hiddenL;
    for( int32 oL = 0; oL < outNodesE; ++oL )
    {
        // Each output unit takes hiddenL weights and then its threshold. With 10 hidden units,
        // output 1 starts at offset 11 and its threshold is at 21.
        const float* wL = outWeightsL + int64( oL ) * ( hiddenL + 1 );
        outArrE[ oL ] = fermiApprox( ebs_dotFloat( hiddenL_, wL, hiddenL ) - wL[ hiddenL ] );
    }
    return outArrE;
}

const ebs_FloatArr& enn_FastMlpNet::learn( const ebs_Object&, const ebs_FloatArr&, const enn_LearnParam& )
{
    throw ert_Error( "enn_FastMlpNet::learn( const ebs_Object& inObjA const ebs_FloatArr& refArrA, const enn_LearnParam& "
                     "learnParamA )this network cannot be trained" );
}

float enn_FastMlpNet::learn( const ebs_Object&, float, const enn_LearnParam& )
{
    throw ert_Error( "enn_FastMlpNet::learn( const ebs_Object& inObjA float refActivityA, const enn_LearnParam& "
                     "learnParamA ): this network cannot be trained" );
}

void enn_FastMlpNet::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    // An empty network paints nothing. Otherwise each call builds a temporary enn_MlpNet with all
    // the weights, so painting costs a full conversion.
    if( inNodesE == 0 || hiddenNodesE == 0 || outNodesE == 0 ) return;
    enn_MlpNet netL;
    netL.fromFast( *this );
    netL.paint( graphicsA, xA, yA );
}

void enn_FastMlpNet::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    if( inNodesE == 0 || hiddenNodesE == 0 || outNodesE == 0 ) return;
    enn_MlpNet netL;
    netL.fromFast( *this );
    netL.paint( graphicsA, xA, yA, widthA, heightA );
}

enn_FastMlpNet& enn_FastMlpNet::fromMlpNet( const enn_MlpNet& netA )
{
    if( netA.layerCount() != 2 )
        throw ert_Error( "%s:\nthe network has %i layers, not the required 2 layers", fromMlpSignatureS, netA.layerCount() );
    const int32 inL = netA.inNodes();
    for( int32 lL = 0; lL < 2; ++lL )
    {
        const enn_MlpLayer& layerL = netA.layer( lL );
        // A layer can state an out count without holding that many nodes; the copy loops below run
        // to outNodes() and index the nodes directly.
        if( layerL.nodeCount() == 0 || layerL.nodeCount() != layerL.outNodes() )
            throw ert_Error( "%s:\nlayer %i holds %i of its %i nodes", fromMlpSignatureS, lL, layerL.nodeCount(),
                             layerL.outNodes() );
        // Nodes of the first layer need one weight per network input, those of the second one per
        // hidden unit. A node with more weights passes, and its surplus weights are not copied.
        const int32 neededL = lL == 0 ? inL : netA.layer( 0 ).outNodes();
        for( int32 iL = 0; iL < layerL.nodeCount(); ++iL )
            if( layerL.node( iL ).inNodes() < neededL )
                throw ert_Error( "%s:\nnode %i of layer %i has %i weights for %i inputs", fromMlpSignatureS, iL, lL,
                                 layerL.node( iL ).inNodes(), neededL );
    }
    const enn_MlpLayer& hiddenLayerL = netA.layer( 0 );
    const enn_MlpLayer& outLayerL = netA.layer( 1 );
    const int32 hiddenL = hiddenLayerL.outNodes();
    const int32 outL = outLayerL.outNodes();
    const int64 countL = weightCount( inL, hiddenL, outL );
    // Both sizes are checked before the cast to int32 below, which would otherwise cut a larger
    // count down.
    if( countL > INT32_MAX || recallSize( inL, hiddenL, outL ) < 0 )
        throw ert_Error( "%s:\na network of %i in, %i hidden and %i out nodes is too large", fromMlpSignatureS, inL,
                         hiddenL, outL );
    // The weights are gathered in a local array and handed over by set() at the end, so an error
    // on the way leaves this network unchanged.
    ebs_FloatArr weightsL;
    weightsL.size( int32( countL ) );
    float* dstL = weightsL.data();
    for( int32 hL = 0; hL < hiddenL; ++hL )
    {
        const enn_MlpNode& nodeL = hiddenLayerL.node( hL );
        for( int32 iL = 0; iL < inL; ++iL ) *dstL++ = nodeL.weightArrE[ iL ];
        *dstL++ = nodeL.thresholdE;
    }
    for( int32 oL = 0; oL < outL; ++oL )
    {
        const enn_MlpNode& nodeL = outLayerL.node( oL );
        for( int32 jL = 0; jL < hiddenL; ++jL ) *dstL++ = nodeL.weightArrE[ jL ];
        *dstL++ = nodeL.thresholdE;
    }
    set( inL, hiddenL, outL, weightsL );
    return *this;
}

esm_OutStream& enn_FastMlpNet::write( esm_OutStream& outA ) const
{
    // The order of the fields here is the order read() expects. Only counts and weights are
    // stored; the recall copy and the activities are derived again on reading.
    enn_Net::write( outA );
    if( outA.ascii() ) outA.write( "enn_FastMlpNet version = " );
    ebs_Version( fastVersion ).write( outA );
    if( outA.ascii() ) outA.write( "\n" );
    enn_writeField( outA, "in nodes =     ", inNodesE );
    enn_writeField( outA, "hidden nodes = ", hiddenNodesE );
    enn_writeField( outA, "out nodes =    ", outNodesE );
    if( outA.ascii() ) outA.write( "weight arr =   " );
    outA << weightArrE;
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& enn_FastMlpNet::read( esm_InStream& inA )
{
    ebs_ClassId headerL;
    // Only peeks at the class header, so the stored enn_MlpNet can still be read as a whole object
    // by the branch below.
    headerL.peek( inA );
    if( headerL.id() != 0 && headerL.isA( enn_MlpNet::staticClassId() ) )
    {
        enn_MlpNet netL;
        inA >> netL;
        fromMlpNet( netL );
        return inA;
    }
    if( headerL.id() == 0 || !headerL.isA( staticClassId() ) )
        inA.parseError( "%s: cannot read object '%s'", readSignatureS, headerL.name() );
    enn_Net::read( inA );
    ebs_version( inA, staticClassId(), fastVersion, false );
    int32 inL = 0;
    int32 hiddenL = 0;
    int32 outL = 0;
    enn_expectLabel( inA, "in nodes =" );
    inL = esm_readSize( inA, "in count", readSignatureS );
    enn_expectLabel( inA, "hidden nodes =" );
    hiddenL = esm_readSize( inA, "hidden count", readSignatureS );
    enn_expectLabel( inA, "out nodes =" );
    outL = esm_readSize( inA, "out count", readSignatureS );
    // Counts and weights go into locals first, so this network's own counts and weights change
    // only once the whole record has been read and found to fit.
    ebs_FloatArr weightsL;
    enn_expectLabel( inA, "weight arr =" );
    inA >> weightsL;
    // The same test as in set(), made here so that a mismatch is reported as a parse error of the
    // stream.
    const int64 countL = weightCount( inL, hiddenL, outL );
    if( countL < 0 || countL != weightsL.size() || recallSize( inL, hiddenL, outL ) < 0 )
        inA.parseError( "%s:\n%i weights do not fit %i in, %i hidden and %i out nodes", readSignatureS, weightsL.size(), inL,
                        hiddenL, outL );
    set( inL, hiddenL, outL, weightsL );
    return inA;
}

// ================================================================ the conversion back

enn_MlpNet& enn_MlpNet::fromFast( const enn_FastMlpNet& netA )
{
    const int32 inL = netA.inNodes();
    const int32 hiddenL = netA.hiddenNodes();
    const int32 outL = netA.outNodes();
    // Walks the flat array once from front to back, in the order fromMlpNet() writes it, so the
    // two must be changed together. With 3 in, 10 hidden and 2 out nodes the hidden loop takes 40
    // values and the output loop the other 22.
    const float* wL = netA.weights().data();
    enn_MlpNet netL;
    netL.inNodes( inL );
    enn_MlpLayer& hiddenLayerL = netL.appendLayer( hiddenL );
    hiddenLayerL.initNodes();
    for( int32 hL = 0; hL < hiddenL; ++hL )
    {
        enn_MlpNode& nodeL = hiddenLayerL.node( hL );
        for( int32 iL = 0; iL < inL; ++iL ) nodeL.weightArrE[ iL ] = *wL++;
        nodeL.thresholdE = *wL++;
    }
    enn_MlpLayer& outLayerL = netL.appendLayer( outL );
    outLayerL.initNodes();
    for( int32 oL = 0; oL < outL; ++oL )
    {
        enn_MlpNode& nodeL = outLayerL.node( oL );
        for( int32 jL = 0; jL < hiddenL; ++jL ) nodeL.weightArrE[ jL ] = *wL++;
        nodeL.thresholdE = *wL++;
    }
    // The network is built in a local and assigned only when complete, so an error while building
    // it leaves this one as it was.
    return *this = netL;
}
