/*
 * Checks the float bundled convolution layer and its pooled form against slow reference versions
 * that cut out each patch and sum it in order, and against stored float64 results. Random layers
 * and inputs come from seeded generators, so a run can be repeated. Comparisons with the
 * references are exact, which ties the layers to one order of additions; only the float64 results
 * get an error bound. Further tests cover the refusal of fields and images that do not fit, the
 * stored text and binary forms, allocation-free repeated passes and writing into the input.
 */
#include "v_IntNet/BundledConvLayer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "IntNetTest.h"
#include "fixtures/ConvFixtures.h"
#include "support/ErrorText.h"

namespace
{

using BundledConvLayerTest = IntNetTest;

constexpr float nanS = std::numeric_limits< float >::quiet_NaN();
constexpr float sentinelS = 7.0f;

// Draws from the half-open range -1 to 1. The generator advances with each call, so adding or
// moving a call changes the images drawn after it.
vin_Image randomImage( std::mt19937& randomA, int32 wA, int32 hA )
{
    std::uniform_real_distribution< float > valueL( -1.0f, 1.0f );
    vin_Image imageL( vin_ImageSize( wA, hA ) );
    for( float& pL : imageL ) pL = valueL( randomA );
    return imageL;
}

// Takes the patch size, whose width already includes the f bundle, and not the kernel size.
// Passing the kernel size would make the kernels too short whenever the bundle is above 1.
void randomKernels( std::mt19937& randomA, vin_ImageArr& weightsA, int32 countA, const vin_ImageSize& patchA )
{
    weightsA.size( countA );
    for( vin_Image& kernelL : weightsA ) kernelL = randomImage( randomA, patchA.wE, patchA.hE );
}

// The dot product as vin_Image::dot defines it, written out: one float sum
// in patch order.
float patchDot( const vin_Image& patchA, const vin_Image& kernelA )
{
    float sumL = 0.0f;
    // The order matters: float addition rounds at each step, so summing in groups can give other
    // last bits, and the results are compared exactly. An empty patch leaves the 0 from above.
    for( int32 iL = 0; iL < patchA.size(); ++iL ) sumL = sumL + patchA.data()[ iL ] * kernelA.data()[ iL ];
    return sumL;
}

// NaN differs from itself under ==, so two NaNs are accepted explicitly. 0 and -0 count as equal
// here; where the sign matters, the caller has to compare it too.
bool same( float aA, float bA )
{
    return ( std::isnan( aA ) && std::isnan( bA ) ) || aA == bA;
}

// The convolution computed output by output from gathered patches.
void referenceConv( const vin_BundledConvLayer& layerA, const vin_Offset& fOffA, const vin_Offset& rOffA,
                    const vin_Image& fImgA, vin_Image& rImgA )
{
    // With spacing (1, 1) the patch is one block and is cut out whole. Any other spacing has to
    // gather the elements bundle by bundle, which is what the longer getSubImage call does.
    const bool plainL = layerA.kernelSpacingE.xE == 1 && layerA.kernelSpacingE.yE == 1;
    vin_Image patchL;
    for( int32 yL = 0; yL < layerA.rSizeE.hE; ++yL )
        for( int32 xL = 0; xL < layerA.rSizeE.wE; ++xL )
        {
            // Steps count bundles in x and rows in y. With offset (3, 0), step (2, 3) and f bundle
            // 3, output (2, 1) reads from x = 3 + 2 * 2 * 3 = 15 and y = 0 + 1 * 3 = 3.
            const vin_Offset originL( fOffA.xE + xL * layerA.stepE.xE * layerA.fBundleE, fOffA.yE + yL * layerA.stepE.yE );
            if( plainL )
                fImgA.getSubImage( originL, layerA.patchSize(), patchL );
            else
                fImgA.getSubImage( originL, layerA.kernelSpacingE, layerA.kernelSizeE, layerA.fBundleE, patchL );
            // The results of all kernels for one position lie side by side. With r offset 2 and r
            // bundle 4, position 4 and kernel 3 write to column 2 + 4 * 4 + 3 = 21.
            for( int32 kL = 0; kL < layerA.rBundleE; ++kL )
                rImgA.row( rOffA.yE + yL )[ rOffA.xE + xL * layerA.rBundleE + kL ] =
                    patchDot( patchL, layerA.weightImageArrE[ kL ] );
        }
}

// Works out each maximum from scratch, patch by patch. It is slow but shares no sums between
// windows, so it can serve as a check on the layer.
void referencePool( const vin_BundledConvPoolFwdLayer& layerA, const vin_Offset& fOffA, const vin_Offset& rOffA,
                    const vin_Image& fImgA, vin_Image& rImgA )
{
    vin_Image patchL;
    for( int32 yL = 0; yL < layerA.poolStepsE.hE; ++yL )
        for( int32 xL = 0; xL < layerA.poolStepsE.wE; ++xL )
            for( int32 kL = 0; kL < layerA.rBundleE; ++kL )
            {
                // The lowest finite float, so any finite sum is at least as large. It is also the
                // result when the window is empty, and a sum of minus infinity does not replace
                // it.
                float maxL = -FLT_MAX;
                for( int32 pyL = 0; pyL < layerA.poolSizeE.hE; ++pyL )
                    for( int32 pxL = 0; pxL < layerA.poolSizeE.wE; ++pxL )
                    {
                        // Cells lie a whole window apart, while rows inside a window follow one
                        // another whatever the y conv step is. With offset y 1, pool height 2 and
                        // conv step y 2, cell row 1 and window row 1 start at 1 + 2 * 2 * 1 + 1 =
                        // 6.
                        const vin_Offset originL(
                            fOffA.xE + layerA.poolSizeE.wE * layerA.convStepE.xE * xL + pxL * layerA.convStepE.xE,
                            fOffA.yE + layerA.poolSizeE.hE * layerA.convStepE.yE * yL + pyL );
                        fImgA.getSubImage( originL, layerA.patchSize(), patchL );
                        const float dL = patchDot( patchL, layerA.weightImageArrE[ kL ] );
                        // Written as a negated > because comparisons with NaN are false. With
                        // maximum 2 a NaN sum is taken; a following 1 is taken as well, and the 2
                        // is forgotten. The more usual maxL < dL would skip NaN sums instead.
                        if( !( maxL > dL ) ) maxL = dL;
                    }
                rImgA.row( rOffA.yE + yL )[ rOffA.xE + xL * layerA.rBundleE + kL ] = maxL;
            }
}

// Walks the values of the first image only, so both images must have the same size. It returns a
// count, so that a failure shows how much is wrong.
int32 differing( const vin_Image& aA, const vin_Image& bA )
{
    int32 countL = 0;
    for( int32 iL = 0; iL < aA.size(); ++iL ) countL += !same( aA.data()[ iL ], bA.data()[ iL ] );
    return countL;
}

// The case tables fill this by position. The two bundles share a type, as do spacing and step, so
// exchanging fields would compile and silently change the cases. The offsets belong to the pass,
// not to the layer.
struct ConvGeometry
{
    int32 fBundle, rBundle;
    vin_ImageSize kernel;
    ets_Int2DVec spacing, step;
    vin_ImageSize rSize;
    vin_Offset fOff, rOff;
};

// Leaves the f area at its default, since these float passes measure the patches against the input
// image. The offsets in gA are not used here; callers hand them to fwdMap.
vin_BundledConvLayer convOf( const ConvGeometry& gA, std::mt19937& randomA )
{
    vin_BundledConvLayer layerL;
    layerL.fBundleE = gA.fBundle;
    layerL.rBundleE = gA.rBundle;
    layerL.kernelSizeE = gA.kernel;
    layerL.kernelSpacingE = gA.spacing;
    layerL.stepE = gA.step;
    layerL.rSizeE = gA.rSize;
    layerL.rAreaE = vin_ImageSize( gA.rSize.wE * gA.rBundle, gA.rSize.hE );
    // Comes after the bundle and kernel size are set, because patchSize() is worked out from them.
    randomKernels( randomA, layerL.weightImageArrE, gA.rBundle, layerL.patchSize() );
    return layerL;
}

// The two getSubImage forms raise under their own signatures, so the expected text also tells
// whether a patch was cut out whole or gathered with spacing.
const char* plainSignatureS =
    "ert_Error void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& imageA ) "
    "const:\n";
const char* gatherSignatureS = "ert_Error void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                               "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Image& imageA ) const:\n";

} // namespace

// ================================================================ results

TEST_F( BundledConvLayerTest, ConvolutionEqualsThePatchByPatchSums )
{
    const ConvGeometry casesL[] = {
        { 1, 1, vin_ImageSize( 3, 3 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 4, 3 ), vin_Offset(), vin_Offset() },
        // 6 x 3 patches, 2 x values apart; 20 values in one output row.
        { 2, 4, vin_ImageSize( 3, 3 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 5, 1 ), vin_Offset( 1, 2 ), vin_Offset( 2, 1 ) },
        // Spacing (2, 2): a window 10 values wide and 5 rows high.
        { 2, 3, vin_ImageSize( 3, 3 ), ets_Int2DVec( 2, 2 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 2 ), vin_Offset(), vin_Offset() },
        { 3, 9, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 2, 3 ), vin_ImageSize( 3, 2 ), vin_Offset( 3, 0 ), vin_Offset() },
        { 1, 16, vin_ImageSize( 4, 4 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 6, 2 ), vin_Offset(), vin_Offset( 0, 1 ) },
        { 4, 5, vin_ImageSize( 1, 1 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 7, 3 ), vin_Offset(), vin_Offset() },
        { 1, 2, vin_ImageSize( 2, 3 ), ets_Int2DVec( 3, 1 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 5, 2 ), vin_Offset( 0, 1 ), vin_Offset() },
        // Zero steps read one patch; an empty patch sums to 0.
        { 2, 3, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 0, 0 ), vin_ImageSize( 3, 2 ), vin_Offset( 1, 1 ), vin_Offset() },
        { 2, 2, vin_ImageSize( 0, 0 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 1 ), vin_Offset(), vin_Offset() },
    };
    std::mt19937 randomL( 11 );
    for( const ConvGeometry& gL : casesL )
    {
        const vin_BundledConvLayer layerL = convOf( gL, randomL );
        SCOPED_TRACE( testing::Message() << "bundles " << gL.fBundle << "/" << gL.rBundle << ", kernel " << gL.kernel.wE << " x "
                                         << gL.kernel.hE << ", spacing " << gL.spacing.xE << ", step " << gL.step.xE );
        // The input just holds the last patch's window.
        const int32 lastXL = gL.fOff.xE + ( gL.rSize.wE - 1 ) * gL.step.xE * gL.fBundle;
        const int32 lastYL = gL.fOff.yE + ( gL.rSize.hE - 1 ) * gL.step.yE;
        // An empty kernel has no window. Without this case spacing 2 and f bundle 2 would give 2 *
        // (2 * -1 + 1) = -2 instead of 0.
        const int32 windowWL = gL.kernel.wE > 0 ? gL.fBundle * ( gL.spacing.xE * ( gL.kernel.wE - 1 ) + 1 ) : 0;
        const int32 windowHL = gL.kernel.hE > 0 ? gL.spacing.yE * ( gL.kernel.hE - 1 ) + 1 : 0;
        const vin_Image inL = randomImage( randomL, lastXL + windowWL, lastYL + windowHL );
        // One column and one row more than the output needs. Since the whole images are compared,
        // a write before the offset or past the end shows up as a lost sentinel.
        const vin_ImageSize outSizeL( gL.rOff.xE + layerL.rAreaE.wE + 1, gL.rOff.yE + layerL.rAreaE.hE + 1 );
        vin_Image outL( outSizeL, sentinelS ), expectedL( outSizeL, sentinelS );
        layerL.fwdMap( gL.fOff, gL.rOff, inL, outL );
        referenceConv( layerL, gL.fOff, gL.rOff, inL, expectedL );
        EXPECT_EQ( differing( outL, expectedL ), 0 );
        // The reference starts from the same fill, so this also rules out that both versions wrote
        // into the spare row alike.
        EXPECT_EQ( outL.row( outSizeL.hE - 1 )[ 0 ], sentinelS );
    }
}

TEST_F( BundledConvLayerTest, PoolingEqualsThePatchByPatchMaxima )
{
    struct Case
    {
        int32 fBundle, rBundle;
        vin_ImageSize kernel;
        ets_Int2DVec convStep;
        vin_ImageSize poolSize, poolSteps;
        vin_Offset fOff, rOff;
    } casesL[] = {
        // Four convolutions at ( 2x, 2y ), ( 2x + 1, 2y ), ( 2x, 2y + 1 ), ( 2x + 1, 2y + 1 ).
        { 1, 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 2 ), vin_ImageSize( 3, 2 ), vin_Offset(), vin_Offset() },
        // Pooled row y starts at input row 2 pool size.h y; its window rows follow one another.
        { 1, 3, vin_ImageSize( 2, 1 ), ets_Int2DVec( 1, 2 ), vin_ImageSize( 2, 2 ), vin_ImageSize( 2, 3 ), vin_Offset( 1, 1 ), vin_Offset( 1, 0 ) },
        { 2, 9, vin_ImageSize( 2, 2 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 3, 2 ), vin_ImageSize( 2, 2 ), vin_Offset(), vin_Offset() },
        { 3, 1, vin_ImageSize( 1, 2 ), ets_Int2DVec( 3, 1 ), vin_ImageSize( 1, 3 ), vin_ImageSize( 4, 1 ), vin_Offset(), vin_Offset( 0, 1 ) },
        // No window: the maxima stay at the lowest float.
        { 1, 2, vin_ImageSize( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 0, 2 ), vin_ImageSize( 2, 1 ), vin_Offset(), vin_Offset() },
    };
    std::mt19937 randomL( 12 );
    for( const Case& cL : casesL )
    {
        vin_BundledConvPoolFwdLayer layerL;
        layerL.fBundleE = cL.fBundle;
        layerL.rBundleE = cL.rBundle;
        layerL.kernelSizeE = cL.kernel;
        layerL.convStepE = cL.convStep;
        layerL.poolSizeE = cL.poolSize;
        layerL.poolStepsE = cL.poolSteps;
        layerL.rAreaE = vin_ImageSize( cL.poolSteps.wE * cL.rBundle, cL.poolSteps.hE );
        randomKernels( randomL, layerL.weightImageArrE, cL.rBundle, layerL.patchSize() );
        SCOPED_TRACE( testing::Message() << "pool " << cL.poolSize.wE << " x " << cL.poolSize.hE << ", conv step "
                                         << cL.convStep.xE << ", " << cL.convStep.yE );
        // Somewhat more than the patches need, unlike the tight inputs of the convolution test.
        // The first case reads 7 x 5 values and gets 8 x 6.
        const int32 widthL = cL.fOff.xE + cL.poolSize.wE * cL.convStep.xE * cL.poolSteps.wE + cL.fBundle * cL.kernel.wE;
        const int32 heightL = cL.fOff.yE + cL.poolSize.hE * cL.convStep.yE * cL.poolSteps.hE + cL.kernel.hE;
        vin_Image inL = randomImage( randomL, widthL, heightL );
        // A NaN in some patches: a NaN sum replaces the maximum, and the next
        // number replaces the NaN.
        inL.row( cL.fOff.yE )[ cL.fOff.xE ] = nanS;
        const vin_ImageSize outSizeL( cL.rOff.xE + layerL.rAreaE.wE, cL.rOff.yE + layerL.rAreaE.hE );
        vin_Image outL( outSizeL, sentinelS ), expectedL( outSizeL, sentinelS );
        layerL.fwdMap( cL.fOff, cL.rOff, inL, outL );
        referencePool( layerL, cL.fOff, cL.rOff, inL, expectedL );
        EXPECT_EQ( differing( outL, expectedL ), 0 );
    }
}

TEST_F( BundledConvLayerTest, PoolingOfSingleConvolutionsIsTheConvolution )
{
    std::mt19937 randomL( 13 );
    vin_BundledConvLayer convL =
        convOf( { 2, 5, vin_ImageSize( 2, 3 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 4, 3 ), vin_Offset(),
                  vin_Offset() },
                randomL );
    vin_BundledConvPoolFwdLayer poolL;
    poolL.fBundleE = 2;
    poolL.rBundleE = 5;
    poolL.kernelSizeE = vin_ImageSize( 2, 3 );
    // The x conv step counts values, so it is the convolution's step 2 times its f bundle 2. Over
    // a 1 x 1 window the maximum is the one sum itself.
    poolL.convStepE = ets_Int2DVec( 4, 1 );
    poolL.poolSizeE = vin_ImageSize( 1, 1 );
    poolL.poolStepsE = vin_ImageSize( 4, 3 );
    poolL.rAreaE = convL.rAreaE;
    poolL.weightImageArrE = convL.weightImageArrE;
    // Exactly what both layers read: 3 * 2 * 2 + 2 * 2 = 16 values in width and 2 + 3 = 5 rows.
    const vin_Image inL = randomImage( randomL, 16, 5 );
    vin_Image convOutL( convL.rAreaE, 0.0f ), poolOutL( convL.rAreaE, 0.0f );
    convL.map( inL, convOutL );
    poolL.map( inL, poolOutL );
    EXPECT_EQ( differing( convOutL, poolOutL ), 0 );
}

// Against float64 sums: a float sum of n products added one after the
// other is within n u / (1 - n u) (u = 2^-24) of the sum of the magnitudes
// of its products of the exact sum; the maximum of such sums within the
// largest of their bounds.
TEST_F( BundledConvLayerTest, ResultsAgreeWithNumpy )
{
    for( const fixtures::ConvCase& cL : fixtures::convCases )
    {
        SCOPED_TRACE( cL.name );
        vin_Image inL( vin_ImageSize( cL.width, cL.height ) );
        std::copy( cL.pixels, cL.pixels + inL.size(), inL.data() );
        vin_ImageArr weightsL;
        weightsL.size( cL.rBundle );
        // The number of products in one output, used both to cut the kernels from the stored
        // array, where they follow one another, and as n in the error bound.
        const int32 lengthL = cL.fBundle * cL.kernelW * cL.kernelH;
        for( int32 kL = 0; kL < cL.rBundle; ++kL )
        {
            weightsL[ kL ].size( cL.fBundle * cL.kernelW, cL.kernelH );
            std::copy( cL.kernels + kL * lengthL, cL.kernels + ( kL + 1 ) * lengthL, weightsL[ kL ].data() );
        }
        const vin_ImageSize areaL( cL.outW * cL.rBundle, cL.outH );
        vin_Image outL( areaL, 0.0f );
        // A pool width of 0 marks a plain convolution among the cases; the others run through the
        // pooled layer with their own conv step.
        if( cL.poolW == 0 )
        {
            vin_BundledConvLayer layerL;
            layerL.fBundleE = cL.fBundle;
            layerL.rBundleE = cL.rBundle;
            layerL.kernelSizeE = vin_ImageSize( cL.kernelW, cL.kernelH );
            layerL.kernelSpacingE = ets_Int2DVec( cL.spacingX, cL.spacingY );
            layerL.stepE = ets_Int2DVec( cL.stepX, cL.stepY );
            layerL.rSizeE = vin_ImageSize( cL.outW, cL.outH );
            layerL.rAreaE = areaL;
            layerL.weightImageArrE = weightsL;
            layerL.map( inL, outL );
        }
        else
        {
            vin_BundledConvPoolFwdLayer layerL;
            layerL.fBundleE = cL.fBundle;
            layerL.rBundleE = cL.rBundle;
            layerL.kernelSizeE = vin_ImageSize( cL.kernelW, cL.kernelH );
            layerL.convStepE = ets_Int2DVec( cL.convStepX, cL.convStepY );
            layerL.poolSizeE = vin_ImageSize( cL.poolW, cL.poolH );
            layerL.poolStepsE = vin_ImageSize( cL.outW, cL.outH );
            layerL.rAreaE = areaL;
            layerL.weightImageArrE = weightsL;
            layerL.map( inL, outL );
        }
        // For 18 products this is 18 / 2^24, about 1.07e-6, and the bound is that share of the
        // output's summed magnitudes. It scales with the magnitudes and not with the result,
        // because terms that cancel leave a small sum with the rounding errors of large ones.
        const double unitL = std::ldexp( 1.0, -24 ) * lengthL;
        const double gammaL = unitL / ( 1.0 - unitL );
        for( int32 iL = 0; iL < outL.size(); ++iL )
            ASSERT_LE( std::fabs( double( outL.data()[ iL ] ) - cL.outputs[ iL ] ), gammaL * cL.magnitudes[ iL ] )
                << "output " << iL;
    }
}

TEST_F( BundledConvLayerTest, VectorAndPortableSumsAgree )
{
    std::mt19937 randomL( 17 );
    std::uniform_real_distribution< float > valueL( -2.0f, 2.0f );
    std::vector< float > imageL( 4096 );
    for( float& vL : imageL ) vL = valueL( randomL );
    // Values on which two versions are likely to part: NaN, infinity, negative zero, a number
    // below the normal float range, one whose product with 1.5 overflows, and one whose square
    // vanishes to 0.
    const float specialsL[] = { nanS, std::numeric_limits< float >::infinity(), -0.0f, 1e-40f, -3e38f, 1e-30f };
    for( size_t iL = 0; iL < imageL.size(); iL += 61 ) imageL[ iL ] = specialsL[ ( iL / 61 ) % 6 ];
    // Length 0 covers a patch without elements. The other lengths and block counts make the loops
    // run once, an odd number of times and many times.
    for( const int32 lengthL : { 0, 1, 9, 50 } )
        for( const int32 blocksL : { 1, 2, 3 } )
        {
            std::vector< int32 > tapsL( static_cast< size_t >( lengthL ) );
            // Taps stay below 1000 and the furthest origin is 3000, so the highest index read is
            // 3999, inside the 4096 values. Raising either number needs a larger image.
            for( int32& tL : tapsL ) tL = int32( randomL() % 1000 );
            std::vector< float > packedL( size_t( lengthL * blocksL * vin_KERNEL_LANES ) );
            for( float& wL : packedL ) wL = valueL( randomL );
            for( size_t iL = 0; iL < packedL.size(); iL += 37 ) packedL[ iL ] = specialsL[ iL % 6 ];
            // The first two origins are neighbours, the others lie far apart. Should
            // vin_MAX_ORIGINS grow, the extra entries would be null until more origins are listed
            // here.
            const float* originsL[ vin_MAX_ORIGINS ] = { imageL.data(), imageL.data() + 1, imageL.data() + 1500,
                                                         imageL.data() + 3000 };
            for( int32 countL = 1; countL <= vin_MAX_ORIGINS; ++countL )
            {
                // Sized for the largest number of origins whatever countL is, and filled with 5.
                // Both buffers are compared in full, so versions that disagree about writing
                // beyond countL origins are noticed.
                std::vector< float > vectorL( size_t( vin_MAX_ORIGINS * blocksL * vin_KERNEL_LANES ), 5.0f );
                std::vector< float > portableL = vectorL;
                vin_patchSums( originsL, countL, tapsL.data(), lengthL, packedL.data(), blocksL, vectorL.data() );
                vin_patchSumsPortable( originsL, countL, tapsL.data(), lengthL, packedL.data(), blocksL, portableL.data() );
                // The sign bits are compared on top, because same() takes 0 and -0 as equal. This
                // also demands the same sign on two NaNs.
                for( size_t iL = 0; iL < vectorL.size(); ++iL )
                    ASSERT_TRUE( same( vectorL[ iL ], portableL[ iL ] ) && std::signbit( vectorL[ iL ] ) == std::signbit( portableL[ iL ] ) )
                        << "length " << lengthL << ", blocks " << blocksL << ", origins " << countL << ", sum " << iL;
            }
        }
}

// ================================================================ checks

TEST_F( BundledConvLayerTest, PatchesOutsideTheInputRaiseBeforeWriting )
{
    std::mt19937 randomL( 14 );
    // Each case names the first patch that does not fit. In the last one the third origin would be
    // 2 * 2^30 = 2^31, one more than int32 holds, but the second at 2^30 already lies outside and
    // is the one reported.
    struct Case
    {
        ConvGeometry geometry;
        vin_ImageSize input;
        std::string error;
    } casesL[] = {
        { { 1, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 2 ), vin_Offset(), vin_Offset() },
          vin_ImageSize( 3, 3 ), std::string( plainSignatureS ) + "offset (2,0) and area (2,2) does not fit into image (3,3)" },
        { { 1, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 1, 3 ), vin_Offset(), vin_Offset() },
          vin_ImageSize( 3, 3 ), std::string( plainSignatureS ) + "offset (0,2) and area (2,2) does not fit into image (3,3)" },
        { { 2, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 1 ), vin_Offset( -2, 0 ), vin_Offset() },
          vin_ImageSize( 8, 2 ), std::string( plainSignatureS ) + "offset (-2,0) and area (4,2) does not fit into image (8,2)" },
        { { 2, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 2, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 1 ), vin_Offset(), vin_Offset() },
          vin_ImageSize( 9, 2 ), std::string( gatherSignatureS ) + "offset (4,0) and area (6,2) does not fit into image (9,2)" },
        // Steps far beyond the image: extents in 64 bits.
        { { 1, 1, vin_ImageSize( 1, 1 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1 << 30, 1 ), vin_ImageSize( 3, 1 ), vin_Offset(), vin_Offset() },
          vin_ImageSize( 4, 1 ), std::string( plainSignatureS ) + "offset (1073741824,0) and area (1,1) does not fit into image (4,1)" },
    };
    for( Case& caseL : casesL )
    {
        const vin_BundledConvLayer layerL = convOf( caseL.geometry, randomL );
        const vin_Image inL = randomImage( randomL, caseL.input.wE, caseL.input.hE );
        vin_Image outL( layerL.rAreaE, sentinelS );
        EXPECT_EQ( errorText( [ & ] { layerL.fwdMap( caseL.geometry.fOff, vin_Offset(), inL, outL ); } ), caseL.error );
        // Some patches before the failing one do fit, for instance at x = 0 and 1 in the first
        // case. Unchanged sentinels mean that all patches were checked before any output was
        // written.
        EXPECT_EQ( std::count( outL.begin(), outL.end(), sentinelS ), outL.size() );
    }

    // The conv step is left at its default. The expected offsets (3,0) and (0,3) follow from a
    // default of (1, 1): 2 * 1 * 1 + 1 = 3.
    vin_BundledConvPoolFwdLayer poolL;
    poolL.fBundleE = 1;
    poolL.rBundleE = 1;
    poolL.kernelSizeE = vin_ImageSize( 2, 2 );
    poolL.poolSizeE = vin_ImageSize( 2, 2 );
    poolL.poolStepsE = vin_ImageSize( 2, 2 );
    poolL.rAreaE = vin_ImageSize( 2, 2 );
    randomKernels( randomL, poolL.weightImageArrE, 1, poolL.patchSize() );
    // The second cell's second column of patches leaves a 4 wide input, the
    // second row of cells' second row of patches a 4 high one.
    const vin_Image inL = randomImage( randomL, 4, 6 );
    vin_Image outL( poolL.rAreaE, sentinelS );
    EXPECT_EQ( errorText( [ & ] { poolL.map( inL, outL ); } ),
               std::string( plainSignatureS ) + "offset (3,0) and area (2,2) does not fit into image (4,6)" );
    const vin_Image tallL = randomImage( randomL, 6, 4 );
    EXPECT_EQ( errorText( [ & ] { poolL.map( tallL, outL ); } ),
               std::string( plainSignatureS ) + "offset (0,3) and area (2,2) does not fit into image (6,4)" );
    EXPECT_EQ( std::count( outL.begin(), outL.end(), sentinelS ), outL.size() );
    // The output lacks its second row while the 6 x 6 input holds the 5 x 5 values the layer
    // reads, so only the output can be the reason to refuse.
    vin_Image smallL( vin_ImageSize( 2, 1 ), 0.0f );
    EXPECT_EQ( errorText( [ & ] { poolL.map( randomImage( randomL, 6, 6 ), smallL ); } ),
               "ert_Error void vin_BundledConvPoolFwdLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
               "vin_Image& fImgA, vin_Image& rImgA ) const:\noutput offset (0,0) and area (2,2) does not fit into image "
               "(2,1)" );
}

// The fields must agree where they come in: reading, typed assignment and
// each pass refuse layers whose kernels the dot products would overrun,
// whose output the r area does not hold, or with negative fields.
TEST_F( BundledConvLayerTest, FieldsAreChecked )
{
    std::mt19937 randomL( 15 );
    // One step and a 2 x 2 kernel per output need a 3 x 2 input and give a 4 x 1 output, two
    // positions with two kernels each. The messages below refer to these numbers.
    const ConvGeometry goodL = { 1, 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ),
                                 vin_ImageSize( 2, 1 ), vin_Offset(), vin_Offset() };
    struct Case
    {
        void ( *spoil )( vin_BundledConvLayer& );
        const char* problem;
    } casesL[] = {
        { []( vin_BundledConvLayer& lA ) { lA.weightImageArrE.size( 1, true ); }, "1 weight images for 2 kernels" },
        { []( vin_BundledConvLayer& lA ) { lA.weightImageArrE[ 1 ].size( 3, 1 ); },
          "weight image 1 holds 3 values, the patch (2 x 2) 4" },
        { []( vin_BundledConvLayer& lA ) { lA.rAreaE = vin_ImageSize( 3, 1 ); },
          "r area (3 x 1) does not hold the output (4 x 1)" },
        { []( vin_BundledConvLayer& lA ) { lA.stepE = ets_Int2DVec( -1, 1 ); }, "'step' is negative (-1, 1)" },
        { []( vin_BundledConvLayer& lA ) { lA.kernelSpacingE = ets_Int2DVec( 1, -2 ); },
          "'kernel spacing' is negative (1, -2)" },
        { []( vin_BundledConvLayer& lA ) { lA.fBundleE = -1; }, "'f bundle' is negative (-1)" },
        { []( vin_BundledConvLayer& lA ) { lA.fAreaE = vin_ImageSize( 0, -1 ); }, "'f area' is negative (0 x -1)" },
        { []( vin_BundledConvLayer& lA ) {
             // 65536 * 65536 is 2^32, which becomes 0 in 32 bits. A patch width worked out in
             // int32 would look empty, so the message must show the full 64-bit product.
             lA.fBundleE = 65536;
             lA.kernelSizeE = vin_ImageSize( 65536, 1 );
         },
          "the patch (4294967296 x 1) is too large" },
        // A width whose product with the height leaves int64.
        { []( vin_BundledConvLayer& lA ) {
             // The width 2^30 * 2^28 = 2^58 still fits into int64, but times 2^20 rows it is 2^78.
             // The limit therefore cannot be tested on the finished product of width and height.
             lA.fBundleE = 1 << 30;
             lA.kernelSizeE = vin_ImageSize( 1 << 28, 1 << 20 );
         },
          "the patch (288230376151711744 x 1048576) is too large" },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.problem );
        vin_BundledConvLayer badL = convOf( goodL, randomL );
        caseL.spoil( badL );
        // Both stored forms are tried, because the fields must be checked after reading whichever
        // way they came in.
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            vin_BundledConvLayer readL;
            const std::string errorL = errorText( [ & ] { readInto( readL, writeToString( badL, modeL ), modeL ); } );
            EXPECT_NE( errorL.find( std::string( "esm_InStream& vin_BundledConvLayer::read( esm_InStream& inA ):\n" ) +
                                    caseL.problem ),
                       std::string::npos )
                << errorL;
            EXPECT_EQ( readL.rBundleE, 0 ); // nothing half-read kept
        }
        vin_BundledConvLayer targetL = convOf( goodL, randomL );
        EXPECT_EQ( errorText( [ & ] { targetL = badL; } ),
                   std::string( "ert_Error vin_BundledConvLayer& vin_BundledConvLayer::operator=( const "
                                "vin_BundledConvLayer& layerA ):\n" ) +
                       caseL.problem );
        EXPECT_EQ( targetL.rBundleE, 2 );
        // Large enough for the unspoilt layer, so the error has to come from its fields and not
        // from the images.
        vin_Image inL( vin_ImageSize( 4, 4 ), 0.0f ), outL( vin_ImageSize( 8, 2 ), 0.0f );
        EXPECT_EQ( errorText( [ & ] { badL.map( inL, outL ); } ),
                   std::string( "ert_Error void vin_BundledConvLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& "
                                "rOffA, const vin_Image& fImgA, vin_Image& rImgA ) const:\n" ) +
                       caseL.problem );
    }

    // Only the counts and the r area are set. One untouched kernel image agrees with the default
    // kernel size, so this nearly empty layer must still be accepted.
    vin_BundledConvPoolFwdLayer poolL;
    poolL.rBundleE = 1;
    poolL.poolStepsE = vin_ImageSize( 3, 1 );
    poolL.rAreaE = vin_ImageSize( 3, 1 );
    poolL.weightImageArrE.size( 1 );
    vin_BundledConvPoolFwdLayer copyL;
    copyL = poolL;
    EXPECT_EQ( copyL.poolStepsE.wE, 3 );
    // Three pool steps with one kernel write three values per row, one more than this area holds.
    poolL.rAreaE = vin_ImageSize( 2, 1 );
    EXPECT_EQ( errorText( [ & ] { copyL = poolL; } ),
               "ert_Error vin_BundledConvPoolFwdLayer& vin_BundledConvPoolFwdLayer::operator=( const "
               "vin_BundledConvPoolFwdLayer& layerA ):\nr area (2 x 1) does not hold the output (3 x 1)" );
    // Put back so that the negative conv step is the only problem that reading can find.
    poolL.rAreaE = vin_ImageSize( 3, 1 );
    poolL.convStepE = ets_Int2DVec( 0, -1 );
    EXPECT_NE( errorText( [ & ] { loadFrom( writeToString( poolL, esm_IO_BINARY ) ); } )
                   .find( "esm_InStream& vin_BundledConvPoolFwdLayer::read( esm_InStream& inA ):\n'conv step' is negative "
                          "(0, -1)" ),
               std::string::npos );
}

// ================================================================ stored forms and use

TEST_F( BundledConvLayerTest, StoredForms )
{
    // Apart from the 1 x 1 kernel size each pair holds two different numbers, so exchanged
    // coordinates would show in the text. The weight 0.5 is exact in binary and survives the text
    // form unchanged.
    vin_BundledConvLayer layerL;
    layerL.fBundleE = 1;
    layerL.rBundleE = 1;
    layerL.kernelSizeE = vin_ImageSize( 1, 1 );
    layerL.kernelSpacingE = ets_Int2DVec( 2, 3 );
    layerL.fAreaE = vin_ImageSize( 4, 5 );
    layerL.stepE = ets_Int2DVec( 1, 2 );
    layerL.rSizeE = vin_ImageSize( 2, 1 );
    layerL.rAreaE = vin_ImageSize( 2, 1 );
    layerL.weightImageArrE.size( 1 );
    layerL.weightImageArrE[ 0 ] = imageOf( 1, 1, { 0.5f } );
    layerL.rExpE = -5;
    // The whole text is spelled out, so labels, their order, padding and nesting are all fixed.
    // Stored layers depend on this form; changing it affects what can be read back.
    EXPECT_EQ( writeToString( layerL, esm_IO_ASCII ), "vin_BundledConvLayer 1.00\n"
                                                      "{\n"
                                                      "\tf bundle =         1\n"
                                                      "\tr bundle =         1\n"
                                                      "\tkernel size =      vin_ImageSize 1.00\n"
                                                      "\t{\n"
                                                      "\t\tw = 1\n"
                                                      "\t\th = 1\n"
                                                      "\t}\n"
                                                      "\tkernel spacing =   ( 2, 3 )\n"
                                                      "\tf area =           vin_ImageSize 1.00\n"
                                                      "\t{\n"
                                                      "\t\tw = 4\n"
                                                      "\t\th = 5\n"
                                                      "\t}\n"
                                                      "\tstep =             ( 1, 2 )\n"
                                                      "\tr size =           vin_ImageSize 1.00\n"
                                                      "\t{\n"
                                                      "\t\tw = 2\n"
                                                      "\t\th = 1\n"
                                                      "\t}\n"
                                                      "\tr area =           vin_ImageSize 1.00\n"
                                                      "\t{\n"
                                                      "\t\tw = 2\n"
                                                      "\t\th = 1\n"
                                                      "\t}\n"
                                                      "\tweight image arr = vin_ImageArr 1.00\n"
                                                      "\t{\n"
                                                      "\t\tvin_Image 1.00\n"
                                                      "\t\twidth = 1\n"
                                                      "\t\theight = 1\n"
                                                      "\t\t0.5\n"
                                                      "\n"
                                                      "\t}\n"
                                                      "\tr exp =            -5\n"
                                                      "}\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vin_BundledConvLayer backL = roundTrip( layerL, modeL );
        // Comparing the binary forms covers all stored fields at once, without naming each of them
        // here.
        EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), writeToString( layerL, esm_IO_BINARY ) );
        EXPECT_EQ( backL.fArea().hE, 5 );
        EXPECT_EQ( backL.rArea().wE, 2 );
    }

    vin_BundledConvPoolFwdLayer poolL;
    poolL.convStepE = ets_Int2DVec( 3, 1 );
    poolL.poolSizeE = vin_ImageSize( 2, 2 );
    // Only the lines that set the pooled layer apart are looked for. The last one also shows that
    // r exp is written last, with its default -6.
    const std::string textL = writeToString( poolL, esm_IO_ASCII );
    for( const char* lineL : { "\n\tconv step =        ( 3, 1 )\n", "\n\tpool size =        vin_ImageSize",
                               "\n\tpool steps =       vin_ImageSize", "\n\tr exp =            -6\n}\n" } )
        EXPECT_NE( textL.find( lineL ), std::string::npos ) << lineL;
    EXPECT_EQ( writeToString( roundTrip( poolL, esm_IO_ASCII ), esm_IO_BINARY ), writeToString( poolL, esm_IO_BINARY ) );
    // Labels in any order; others refused.
    const ebs_ObjectPtr readL = loadFrom( "vin_BundledConvPoolFwdLayer 1.00 { r exp = 3 conv step = ( 2, 2 ) }" );
    ASSERT_NE( ebs_cast< vin_BundledConvPoolFwdLayer >( &*readL ), nullptr );
    EXPECT_EQ( ebs_cast< vin_BundledConvPoolFwdLayer >( &*readL )->rExpE, 3 );
    // conv step belongs to the pooled layer only. The plain layer does not know the label, so the
    // reader takes its fields as finished and asks for the closing brace.
    EXPECT_NE( errorText( [] { loadFrom( "vin_BundledConvLayer 1.00 { conv step = ( 2, 2 ) }" ); } ).find( "'}' expected" ),
               std::string::npos );
}

TEST_F( BundledConvLayerTest, WarmPassesAllocateNothingAndMayRunInPlace )
{
    std::mt19937 randomL( 16 );
    const vin_BundledConvLayer layerL =
        convOf( { 2, 11, vin_ImageSize( 3, 3 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 5, 4 ), vin_Offset(),
                  vin_Offset() },
                randomL );
    // Exactly what the layer reads: 4 * 2 + 2 * 3 = 14 values in width and 3 + 3 = 6 rows.
    const vin_Image inL = randomImage( randomL, 14, 6 );
    vin_Image outL( layerL.rAreaE, 0.0f );
    layerL.map( inL, outL );
    // Taken after a first pass, which may still allocate working memory. The count must not move
    // during the second one.
    const int64 blocksL = ert_blockAllocations();
    layerL.map( inL, outL );
    EXPECT_EQ( ert_blockAllocations(), blocksL );

    EXPECT_EQ( layerL.minWeight(), layerL.weightImageArrE.min() );
    EXPECT_EQ( layerL.maxWeight(), layerL.weightImageArrE.max() );
    EXPECT_FALSE( layerL.hasNaN() );

    // Writing into the input reads the input as it was.
    vin_Image bothL( vin_ImageSize( 56, 6 ), 0.0f );
    for( int32 yL = 0; yL < 6; ++yL ) std::copy( inL.row( yL ), inL.row( yL ) + 14, bothL.row( yL ) );
    vin_Image expectedL = bothL;
    // Has to run before the pass in place, while bothL still holds the input. There the output
    // covers input rows 0 to 3 from column 1 on, values that other patches also read, so sums
    // written too early would spoil later ones.
    layerL.fwdMap( vin_Offset(), vin_Offset( 1, 0 ), bothL, expectedL );
    layerL.fwdMap( vin_Offset(), vin_Offset( 1, 0 ), bothL, bothL );
    EXPECT_EQ( differing( bothL, expectedL ), 0 );
}
