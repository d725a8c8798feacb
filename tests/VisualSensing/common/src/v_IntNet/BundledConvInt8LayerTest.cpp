/*
 * Checks the 8-bit bundled convolution layer and its pooled counterpart: exact results on small
 * inputs, refusal of fields that disagree, patches that leave the input, scratch reuse, passes
 * into their own input and conversion from the float layers. convOf and poolOf build layers with
 * random kernels and an f area that just fits, and finish with deriveValues so that the kernel
 * mode matches the fields. The tests then change fields by hand and run map or fwdMap with an
 * ebs_ObjectStack that several passes may share. Error tests compare message texts, so a changed
 * signature or wording shows up here.
 */
#include "v_IntNet/BundledConvInt8Layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "Basic/Memory.h"
#include "IntNetTest.h"
#include "support/ErrorText.h"
#include "v_IntNet/BundledConvLayer.h"

namespace
{

using BundledConvInt8LayerTest = IntNetTest;

// Fills output images before a pass, so that values left unwritten can be told from results. A
// real sum may also come out as 99, so it is counted only where a pass must write nothing at all.
constexpr int8 sentinelS = 99;

// The cast keeps the low byte of each draw, so the values cover the whole int8 range including
// -128. The generator is taken by reference: successive images differ, while a fixed seed repeats
// the whole run.
vin_Int8Image randomInt8( std::mt19937& randomA, int32 wA, int32 hA, int32 expA )
{
    vin_Int8Image imageL;
    imageL.init( wA, hA, 0, expA );
    for( int8& qL : imageL ) qL = int8( randomA() );
    return imageL;
}

// The default exponent 0 differs from the layers' default result exponent -6, which lets a test
// see whether a pass has set expE.
vin_Int8Image filled( int32 wA, int32 hA, int8 valueA, int32 expA = 0 )
{
    vin_Int8Image imageL;
    imageL.init( wA, hA, valueA, expA );
    return imageL;
}

// A convolution of random kernels (exponents -8 and below) whose f area
// just holds its patches.
vin_BundledConvInt8Layer convOf( std::mt19937& randomA, int32 bundleA, int32 kernelsA, const vin_ImageSize& kernelA,
                                 const ets_Int2DVec& spacingA, const ets_Int2DVec& stepA, const vin_ImageSize& rSizeA )
{
    vin_BundledConvInt8Layer layerL;
    layerL.fBundleE = bundleA;
    layerL.rBundleE = kernelsA;
    layerL.kernelSizeE = kernelA;
    layerL.kernelSpacingE = spacingA;
    layerL.stepE = stepA;
    layerL.rSizeE = rSizeA;
    layerL.rAreaE = vin_ImageSize( rSizeA.wE * kernelsA, rSizeA.hE );
    // The x step counts bundles, so it is multiplied by the bundle size. Bundle 2, kernel 2 x 3,
    // spacing (1, 1), step (2, 1) and 3 x 3 outputs give 2 * 2 * 2 + 2 * 2 = 12 values in width
    // and 2 * 1 + 2 + 1 = 5 rows.
    layerL.fAreaE = vin_ImageSize( ( rSizeA.wE - 1 ) * stepA.xE * bundleA + bundleA * ( spacingA.xE * ( kernelA.wE - 1 ) + 1 ),
                                   ( rSizeA.hE - 1 ) * stepA.yE + spacingA.yE * ( kernelA.hE - 1 ) + 1 );
    layerL.weightImageArrE.size( kernelsA );
    // The exponents run -8, -9, -10, -8 and so on, so neighbouring kernels need different scaling
    // to reach the one result exponent of the layer.
    for( int32 kL = 0; kL < kernelsA; ++kL )
        layerL.weightImageArrE[ kL ] = randomInt8( randomA, bundleA * kernelA.wE, kernelA.hE, -8 - kL % 3 );
    // Has to follow the field assignments: the kernel mode is worked out from them, and setting a
    // field later does not update it.
    layerL.deriveValues();
    return layerL;
}

// Here the x conv step counts single values, not bundles as in stepE of the plain layer, so a
// caller that wants to move by one bundle passes the bundle size.
vin_BundledConvPoolInt8Layer poolOf( std::mt19937& randomA, int32 bundleA, int32 kernelsA, const vin_ImageSize& kernelA,
                                     const ets_Int2DVec& convStepA, const vin_ImageSize& poolA, const vin_ImageSize& stepsA )
{
    vin_BundledConvPoolInt8Layer layerL;
    layerL.fBundleE = bundleA;
    layerL.rBundleE = kernelsA;
    layerL.kernelSizeE = kernelA;
    layerL.convStepE = convStepA;
    layerL.poolSizeE = poolA;
    layerL.poolStepsE = stepsA;
    layerL.rAreaE = vin_ImageSize( stepsA.wE * kernelsA, stepsA.hE );
    // Window columns lie one conv step apart, but window rows follow one another, hence poolA.hE -
    // 1 without a factor. Kernel 2 x 2, bundle 1, conv step (1, 1), pool 2 x 2 and 2 x 1 pool
    // steps give 2 + 1 + 2 = 5 wide and 0 + 1 + 2 = 3 high.
    layerL.fAreaE = vin_ImageSize( poolA.wE * convStepA.xE * ( stepsA.wE - 1 ) + convStepA.xE * ( poolA.wE - 1 ) + bundleA * kernelA.wE,
                                   poolA.hE * convStepA.yE * ( stepsA.hE - 1 ) + poolA.hE - 1 + kernelA.hE );
    layerL.weightImageArrE.size( kernelsA );
    for( int32 kL = 0; kL < kernelsA; ++kL ) layerL.weightImageArrE[ kL ] = randomInt8( randomA, bundleA * kernelA.wE, kernelA.hE, -9 );
    layerL.deriveValues();
    return layerL;
}

// Kept without the leading "ert_Error ", which the comparison adds. Calls to map are expected to
// report fwdMap as well.
const char* passSignatureS = "void vin_BundledConvInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
                             "vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const:\n";

} // namespace

// ================================================================ results

// A window of negative sums keeps its largest: the maxima start at the
// lowest int32, not at 0.
TEST_F( BundledConvInt8LayerTest, PoolingKeepsTheLargestOfNegativeSums )
{
    vin_BundledConvPoolInt8Layer layerL;
    layerL.fBundleE = 1;
    layerL.rBundleE = 1;
    layerL.kernelSizeE = vin_ImageSize( 1, 1 );
    layerL.convStepE = ets_Int2DVec( 1, 1 );
    layerL.poolSizeE = vin_ImageSize( 2, 2 );
    layerL.poolStepsE = vin_ImageSize( 1, 1 );
    layerL.fAreaE = vin_ImageSize( 2, 2 );
    layerL.rAreaE = vin_ImageSize( 1, 1 );
    // Input, kernel and result exponents are all 0, so a sum reaches the output unscaled and the
    // expected value can be worked out by hand.
    layerL.rExpE = 0;
    layerL.weightImageArrE.size( 1 );
    layerL.weightImageArrE[ 0 ] = filled( 1, 1, -1 );
    layerL.deriveValues();
    vin_Int8Image inL = filled( 2, 2, 0 );
    // The 1 x 1 kernel of -1 turns these into -5, -3, -9 and -7, and the single 2 x 2 window keeps
    // -3. Maxima that started at 0 would give 0.
    const int8 valuesL[] = { 5, 3, 9, 7 };
    std::copy( valuesL, valuesL + 4, inL.data() );
    vin_Int8Image outL = filled( 1, 1, sentinelS );
    ebs_ObjectStack stackL;
    layerL.map( inL, outL, stackL );
    EXPECT_EQ( outL.data()[ 0 ], -3 );
    EXPECT_EQ( outL.expE, 0 );
}

// With pool size 1 x 1 and conv step ( step.x f bundle, step.y ) the pooled
// layer is the convolution.
TEST_F( BundledConvInt8LayerTest, PoolingOfSingleConvolutionsIsTheConvolution )
{
    std::mt19937 randomL( 41 );
    for( const vin_ImageSize& kernelL : { vin_ImageSize( 2, 3 ), vin_ImageSize( 4, 2 ) } )
    {
        const vin_BundledConvInt8Layer convL =
            convOf( randomL, 2, 5, kernelL, ets_Int2DVec( 1, 1 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 3, 3 ) );
        // The conv step 4 is the convolution's x step 2 times its f bundle 2. Both layers then
        // read the same 12 x 5 area for the 2 x 3 kernel and the same 16 x 4 area for the 4 x 2
        // kernel.
        vin_BundledConvPoolInt8Layer poolL = poolOf( randomL, 2, 5, kernelL, ets_Int2DVec( 4, 1 ), vin_ImageSize( 1, 1 ),
                                                     vin_ImageSize( 3, 3 ) );
        // Replaces the kernels poolOf drew, whose exponents are all -9, by the convolution's mixed
        // ones. The shapes are the same, so the geometry still fits.
        poolL.weightImageArrE = convL.weightImageArrE;
        const vin_Int8Image inL = randomInt8( randomL, convL.fAreaE.wE, convL.fAreaE.hE, -7 );
        vin_Int8Image convOutL = filled( convL.rAreaE.wE, convL.rAreaE.hE, sentinelS ), poolOutL = convOutL;
        ebs_ObjectStack stackL;
        convL.map( inL, convOutL, stackL );
        poolL.map( inL, poolOutL, stackL );
        EXPECT_TRUE( convOutL == poolOutL ) << kernelL.wE;
        // Neither layer sets rExpE, so this is its default. The output started with exponent 0,
        // which shows that the pass itself stores the result exponent.
        EXPECT_EQ( convOutL.expE, -6 );
    }
}

// The kernel mode is derived where the fields come in; a pass takes the
// vector sums only where the fields allow them, so a stale mode costs
// speed, never a result.
TEST_F( BundledConvInt8LayerTest, KernelModeFollowsTheFields )
{
    std::mt19937 randomL( 42 );
    vin_BundledConvInt8Layer layerL =
        convOf( randomL, 1, 3, vin_ImageSize( 4, 4 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 2 ) );
    EXPECT_EQ( layerL.kernelModeE, vin_VECTOR_KERNEL );
    // Deliberately wrong for these fields: assignment and reading must work out the mode anew
    // instead of carrying this value over.
    layerL.kernelModeE = vin_GENERAL_KERNEL;
    // Declared first and assigned afterwards, because an initialisation with = would run the copy
    // constructor and not the operator= under test.
    vin_BundledConvInt8Layer copyL;
    copyL = layerL;
    EXPECT_EQ( copyL.kernelModeE, vin_VECTOR_KERNEL );
    EXPECT_EQ( roundTrip( layerL, esm_IO_BINARY ).kernelModeE, vin_VECTOR_KERNEL );
    const vin_BundledConvInt8Layer spacedL =
        convOf( randomL, 1, 3, vin_ImageSize( 4, 4 ), ets_Int2DVec( 2, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 2 ) );
    EXPECT_EQ( spacedL.kernelModeE, vin_GENERAL_KERNEL );
    EXPECT_EQ( roundTrip( spacedL, esm_IO_ASCII ).kernelModeE, vin_GENERAL_KERNEL );

    // A spacing set without deriving the mode again: the general sums of the
    // gathered patches, as a layer whose mode was derived.
    vin_BundledConvInt8Layer staleL = layerL;
    // The f area and kernels have to move along with the spacing. At spacing 2 a 4 wide kernel
    // spans 2 * 3 + 1 = 7 values, so three outputs need 9 columns where layerL has 6, and the pass
    // would refuse the layer.
    staleL.kernelSpacingE = spacedL.kernelSpacingE;
    staleL.fAreaE = spacedL.fAreaE;
    staleL.weightImageArrE = spacedL.weightImageArrE;
    // Set last, so the layer enters the pass with a mode that its spacing rules out. Equal outputs
    // show that the pass looks at the fields as well as at the mode.
    staleL.kernelModeE = vin_VECTOR_KERNEL;
    const vin_Int8Image inL = randomInt8( randomL, spacedL.fAreaE.wE, spacedL.fAreaE.hE, -7 );
    vin_Int8Image staleOutL = filled( spacedL.rAreaE.wE, spacedL.rAreaE.hE, sentinelS ), spacedOutL = staleOutL;
    ebs_ObjectStack stackL;
    staleL.map( inL, staleOutL, stackL );
    spacedL.map( inL, spacedOutL, stackL );
    EXPECT_TRUE( staleOutL == spacedOutL );

    vin_BundledConvPoolInt8Layer poolL = poolOf( randomL, 3, 2, vin_ImageSize( 1, 3 ), ets_Int2DVec( 3, 1 ),
                                                 vin_ImageSize( 2, 1 ), vin_ImageSize( 2, 2 ) );
    EXPECT_EQ( poolL.kernelModeE, vin_GENERAL_KERNEL );
    EXPECT_EQ( poolL.fBundle(), 3 );
    EXPECT_EQ( poolL.rBundle(), 2 );
}

// ================================================================ checks

// The fields must agree where they come in: reading, typed assignment and
// each pass refuse layers whose sums would not be exact, whose kernels the
// sums would overrun, whose output the r area does not hold or whose
// patches leave the f area.
TEST_F( BundledConvInt8LayerTest, FieldsAreChecked )
{
    std::mt19937 randomL( 43 );
    // A function and not one shared layer, so each case spoils a fresh one. The layer has a 3 x 2
    // f area and a 4 x 1 r area (two outputs of two kernels), the sizes the messages below refer
    // to.
    const auto goodL = [ & ] {
        return convOf( randomL, 1, 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 1 ) );
    };
    // Each entry pairs a change with the problem it must be refused for. Some changes break
    // several rules at once: the 512 x 256 kernel size also leaves the weight images too short and
    // the f area too small, so its message fixes the patch length as the check that comes first.
    struct Case
    {
        void ( *spoil )( vin_BundledConvInt8Layer& );
        const char* problem;
    } casesL[] = {
        { []( vin_BundledConvInt8Layer& lA ) { lA.weightImageArrE.size( 1, true ); }, "1 weight images for 2 kernels" },
        { []( vin_BundledConvInt8Layer& lA ) { lA.weightImageArrE[ 1 ].size( 3, 1 ); },
          "weight image 1 holds 3 values, the patch (2 x 2) 4" },
        { []( vin_BundledConvInt8Layer& lA ) { lA.rAreaE = vin_ImageSize( 3, 1 ); },
          "r area (3 x 1) does not hold the output (4 x 1)" },
        { []( vin_BundledConvInt8Layer& lA ) { lA.fAreaE = vin_ImageSize( 3, 1 ); },
          "the patches (3 x 2) do not lie inside the f area (3 x 1)" },
        { []( vin_BundledConvInt8Layer& lA ) { lA.stepE = ets_Int2DVec( 2, 1 ); },
          "the patches (4 x 2) do not lie inside the f area (3 x 2)" },
        { []( vin_BundledConvInt8Layer& lA ) { lA.kernelSpacingE = ets_Int2DVec( 1, -2 ); },
          "'kernel spacing' is negative (1, -2)" },
        { []( vin_BundledConvInt8Layer& lA ) { lA.fBundleE = -1; }, "'f bundle' is negative (-1)" },
        // 131072 products of -128 -128 overflow an int32 sum.
        { []( vin_BundledConvInt8Layer& lA ) { lA.kernelSizeE = vin_ImageSize( 512, 256 ); },
          "the patch length (131072) exceeds 131071, the most products of 8-bit elements an int32 sum holds exactly" },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.problem );
        vin_BundledConvInt8Layer badL = goodL();
        // The fields are public and changed directly, so nothing checks them until the layer is
        // read back, assigned or run.
        caseL.spoil( badL );
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            vin_BundledConvInt8Layer readL;
            // Writing does not refuse the layer; the error must come from reading. The text is
            // searched for and not compared whole, so the stream may add its own words around it.
            const std::string errorL = errorText( [ & ] { readInto( readL, writeToString( badL, modeL ), modeL ); } );
            EXPECT_NE( errorL.find( std::string( "esm_InStream& vin_BundledConvInt8Layer::read( esm_InStream& inA ):\n" ) +
                                    caseL.problem ),
                       std::string::npos )
                << errorL;
            EXPECT_EQ( readL.rBundleE, 0 );
        }
        // The exponent 3 marks the target. badL carries the default, so an assignment that copied
        // fields before checking them would lose the 3.
        vin_BundledConvInt8Layer targetL = goodL();
        targetL.rExpE = 3;
        EXPECT_EQ( errorText( [ & ] { targetL = badL; } ),
                   std::string( "ert_Error vin_BundledConvInt8Layer& vin_BundledConvInt8Layer::operator=( const "
                                "vin_BundledConvInt8Layer& layerA ):\n" ) +
                       caseL.problem );
        EXPECT_EQ( targetL.rExpE, 3 );
        // Both images are larger than the unspoilt layer needs, so the refusal has to come from
        // the fields and not from an image that is too small.
        vin_Int8Image inL = filled( 4, 4, 1 ), outL = filled( 8, 2, sentinelS );
        ebs_ObjectStack stackL;
        EXPECT_EQ( errorText( [ & ] { badL.map( inL, outL, stackL ); } ), std::string( "ert_Error " ) + passSignatureS + caseL.problem );
        // A completed pass would have stored the layer's result exponent; 0 shows that it stopped
        // before touching the output.
        EXPECT_EQ( outL.expE, 0 );
    }

    vin_BundledConvPoolInt8Layer poolL = poolOf( randomL, 1, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ),
                                                 vin_ImageSize( 2, 2 ), vin_ImageSize( 2, 1 ) );
    EXPECT_EQ( poolL.fAreaE.wE, 5 );
    poolL.fAreaE = vin_ImageSize( 4, 3 );
    vin_BundledConvPoolInt8Layer copyL;
    EXPECT_EQ( errorText( [ & ] { copyL = poolL; } ),
               "ert_Error vin_BundledConvPoolInt8Layer& vin_BundledConvPoolInt8Layer::operator=( const "
               "vin_BundledConvPoolInt8Layer& layerA ):\nthe patches (5 x 3) do not lie inside the f area (4 x 3)" );
    // Restores the fitting f area, so that the conv step is the only problem left for the next
    // check.
    poolL.fAreaE = vin_ImageSize( 5, 3 );
    poolL.convStepE = ets_Int2DVec( 0, -1 );
    EXPECT_NE( errorText( [ & ] { loadFrom( writeToString( poolL, esm_IO_BINARY ) ); } )
                   .find( "esm_InStream& vin_BundledConvPoolInt8Layer::read( esm_InStream& inA ):\n'conv step' is negative "
                          "(0, -1)" ),
               std::string::npos );
}

// The fields of these layers agree and pass the field checks; only the input or the offset is
// wrong. The message must name the first patch that does not fit, and the output must stay
// untouched.
TEST_F( BundledConvInt8LayerTest, PatchesOutsideTheInputRaiseBeforeWriting )
{
    std::mt19937 randomL( 44 );
    const std::string plainL = "ert_Error void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& "
                               "sizeA, vin_Int8Image& imageA ) const:\n";
    const std::string gatherL = "ert_Error void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                                "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Int8Image& imageA ) const:\n";
    // In the last case spacing 2 and bundle 2 make each patch span 2 * (2 + 1) = 6 values. The
    // origins are 0, 2 and 4: the second ends at 8 and fits into 9 columns, the third would end at
    // 10. Spaced patches go through the gathering getSubImage, hence the other signature.
    struct Case
    {
        vin_BundledConvInt8Layer layer;
        vin_ImageSize input;
        vin_Offset fOff;
        std::string error;
    } casesL[] = {
        { convOf( randomL, 1, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 2 ) ),
          vin_ImageSize( 3, 3 ), vin_Offset(), plainL + "offset (2,0) and area (2,2) does not fit into image (3,3)" },
        { convOf( randomL, 1, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 1, 3 ) ),
          vin_ImageSize( 3, 3 ), vin_Offset(), plainL + "offset (0,2) and area (2,2) does not fit into image (3,3)" },
        { convOf( randomL, 2, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 1 ) ),
          vin_ImageSize( 8, 2 ), vin_Offset( -2, 0 ), plainL + "offset (-2,0) and area (4,2) does not fit into image (8,2)" },
        { convOf( randomL, 2, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 2, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 3, 1 ) ),
          vin_ImageSize( 9, 2 ), vin_Offset(), gatherL + "offset (4,0) and area (6,2) does not fit into image (9,2)" },
    };
    for( Case& caseL : casesL )
    {
        const vin_Int8Image inL = randomInt8( randomL, caseL.input.wE, caseL.input.hE, -7 );
        vin_Int8Image outL = filled( caseL.layer.rAreaE.wE, caseL.layer.rAreaE.hE, sentinelS );
        ebs_ObjectStack stackL;
        EXPECT_EQ( errorText( [ & ] { caseL.layer.fwdMap( caseL.fOff, vin_Offset(), inL, outL, stackL ); } ), caseL.error );
        // In the first case the patches at x = 0 and 1 do fit. A pass that wrote results as it
        // went would have replaced their sentinels before reaching the one that fails.
        EXPECT_EQ( std::count( outL.begin(), outL.end(), sentinelS ), outL.size() );
        EXPECT_EQ( outL.expE, 0 );
    }

    // The patch origins are 0, 1, 2 and 3 in both directions, so with 2 x 2 kernels the layer
    // needs 5 x 5 values. A 4 wide input fails at x = 3, the second column of the second cell.
    vin_BundledConvPoolInt8Layer poolL = poolOf( randomL, 1, 1, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ),
                                                 vin_ImageSize( 2, 2 ), vin_ImageSize( 2, 2 ) );
    ebs_ObjectStack stackL;
    vin_Int8Image outL = filled( 2, 2, sentinelS );
    EXPECT_EQ( errorText( [ & ] { poolL.map( randomInt8( randomL, 4, 6, 0 ), outL, stackL ); } ),
               plainL + "offset (3,0) and area (2,2) does not fit into image (4,6)" );
    // The 6 x 6 input holds all patches, which leaves the missing second output row as the only
    // reason to refuse.
    vin_Int8Image smallL = filled( 2, 1, sentinelS );
    EXPECT_EQ( errorText( [ & ] { poolL.map( randomInt8( randomL, 6, 6, 0 ), smallL, stackL ); } ),
               "ert_Error void vin_BundledConvPoolInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
               "vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const:\noutput offset (0,0) and area "
               "(2,2) does not fit into image (2,1)" );
    EXPECT_EQ( std::count( outL.begin(), outL.end(), sentinelS ), outL.size() );
    // Passes that raise must leave nothing behind on the stack, since the caller goes on using it.
    EXPECT_EQ( stackL.size(), 0 );
}

// A warm stack makes a pass allocation-free; a pass into its own input
// reads the input as it was.
TEST_F( BundledConvInt8LayerTest, WarmPassesAllocateNothingAndMayRunInPlace )
{
    std::mt19937 randomL( 45 );
    // Needs an input of 4 * 16 + 3 * 16 = 112 x 5 values. The pooled layer below reads 96 x 4, so
    // one input serves all three layers.
    vin_BundledConvInt8Layer vectorL =
        convOf( randomL, 16, 7, vin_ImageSize( 3, 3 ), ets_Int2DVec( 1, 1 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 5, 3 ) );
    // Same fields and kernels with the mode switched by hand, so that the general sums are
    // measured too.
    vin_BundledConvInt8Layer generalL = vectorL;
    generalL.kernelModeE = vin_GENERAL_KERNEL;
    const vin_BundledConvPoolInt8Layer poolL = poolOf( randomL, 16, 7, vin_ImageSize( 3, 3 ), ets_Int2DVec( 16, 1 ),
                                                       vin_ImageSize( 2, 2 ), vin_ImageSize( 2, 1 ) );
    const vin_Int8Image inL = randomInt8( randomL, vectorL.fAreaE.wE, vectorL.fAreaE.hE, -7 );
    ebs_ObjectStack stackL;
    // The casts give the list elements one common type; three pointers to different classes would
    // not form a list to loop over.
    for( const vin_Int8Net* netL : { static_cast< const vin_Int8Net* >( &vectorL ), static_cast< const vin_Int8Net* >( &generalL ),
                                     static_cast< const vin_Int8Net* >( &poolL ) } )
    {
        vin_Int8Image outL = filled( netL->rArea().wE, netL->rArea().hE, 0 );
        netL->map( inL, outL, stackL );
        // Counted after a first pass, which may still fill the stack. The output already has its
        // final size, so the second pass has no reason to allocate.
        const int64 blocksL = ert_blockAllocations();
        netL->map( inL, outL, stackL );
        EXPECT_EQ( ert_blockAllocations(), blocksL ) << netL->classId().name();

        // Written into the input one row down.
        vin_Int8Image bothL = filled( std::max( inL.width(), outL.width() ), inL.height() + 1, 5, -7 );
        for( int32 yL = 0; yL < inL.height(); ++yL ) std::copy( inL.row( yL ), inL.row( yL ) + inL.width(), bothL.row( yL ) );
        vin_Int8Image expectedL = bothL;
        // This pass has to come first, while bothL still holds the input. In the next one output
        // row 0 lands on input row 1, which patches of output row 1 read, so writing too early
        // would change later sums.
        netL->fwdMap( vin_Offset(), vin_Offset( 0, 1 ), bothL, expectedL, stackL );
        netL->fwdMap( vin_Offset(), vin_Offset( 0, 1 ), bothL, bothL, stackL );
        EXPECT_TRUE( bothL == expectedL ) << netL->classId().name();
    }
    EXPECT_EQ( stackL.size(), 0 );
}

// ================================================================ conversion

TEST_F( BundledConvInt8LayerTest, ConversionFromTheFloatLayers )
{
    std::mt19937 randomL( 46 );
    std::uniform_real_distribution< float > valueL( -1.0f, 1.0f );
    const auto kernelL = [ & ]( int32 wA, int32 hA, float scaleA ) {
        vin_Image imageL( vin_ImageSize( wA, hA ) );
        for( float& pL : imageL ) pL = valueL( randomL ) * scaleA;
        return imageL;
    };
    vin_BundledConvLayer convL;
    convL.fBundleE = 2;
    convL.rBundleE = 2;
    convL.kernelSizeE = vin_ImageSize( 2, 2 );
    convL.kernelSpacingE = ets_Int2DVec( 2, 1 );
    convL.stepE = ets_Int2DVec( 1, 2 );
    convL.rSizeE = vin_ImageSize( 3, 2 );
    convL.rAreaE = vin_ImageSize( 6, 2 );
    // Just holds the patches: 2 * 1 * 2 + 2 * (2 * 1 + 1) = 10 values in width and 1 * 2 + 1 + 1 =
    // 4 rows.
    convL.fAreaE = vin_ImageSize( 10, 4 );
    convL.rExpE = -5;
    convL.weightImageArrE.size( 2 );
    convL.weightImageArrE[ 0 ] = kernelL( 4, 2, 1.0f );
    // A hundred times the scale of the first kernel, so the two need different exponents and one
    // shared by both would be noticed.
    convL.weightImageArrE[ 1 ] = kernelL( 4, 2, 100.0f );
    // Stays a named variable because twinL points into the object it holds.
    const ebs_ObjectRef refL = convL.convertToInt8();
    const vin_BundledConvInt8Layer* twinL = ebs_cast< vin_BundledConvInt8Layer >( refL.objectPtr() );
    ASSERT_NE( twinL, nullptr );
    EXPECT_EQ( twinL->rExpE, -5 );
    EXPECT_EQ( twinL->kernelSpacingE.xE, 2 );
    EXPECT_EQ( twinL->stepE.yE, 2 );
    EXPECT_EQ( twinL->rSizeE.wE, 3 );
    EXPECT_EQ( twinL->fAreaE.wE, 10 );
    EXPECT_EQ( twinL->kernelModeE, vin_GENERAL_KERNEL );
    // Each kernel with its own automatic exponent.
    for( int32 kL = 0; kL < 2; ++kL )
    {
        vin_Int8Image expectedL;
        expectedL.import( convL.weightImageArrE[ kL ] );
        EXPECT_TRUE( twinL->weightImageArrE[ kL ] == expectedL ) << kL;
    }
    EXPECT_NE( twinL->weightImageArrE[ 0 ].expE, twinL->weightImageArrE[ 1 ].expE );

    // Refused where the twin's fields do not hold: named by the float layer.
    convL.fAreaE = vin_ImageSize( 9, 4 );
    EXPECT_EQ( errorText( [ & ] { convL.convertToInt8(); } ),
               "ert_Error ebs_ObjectRef vin_BundledConvLayer::convertToInt8() const:\nthe patches (10 x 4) do not lie inside "
               "the f area (9 x 4)" );
    // Undone before the next fault is set, otherwise the f area could be reported in place of the
    // infinite weight.
    convL.fAreaE = vin_ImageSize( 10, 4 );
    // A kernel without exponent raises the quantisation's error.
    convL.weightImageArrE[ 1 ].data()[ 3 ] = std::numeric_limits< float >::infinity();
    EXPECT_EQ( errorText( [ & ] { convL.convertToInt8(); } ),
               "ert_Error int32 vin_Int8Image::autoExp( const vin_Image& imageA ):\nno exponent for the largest magnitude inf" );

    vin_BundledConvPoolFwdLayer poolL;
    poolL.fBundleE = 1;
    poolL.rBundleE = 1;
    poolL.kernelSizeE = vin_ImageSize( 4, 4 );
    poolL.convStepE = ets_Int2DVec( 1, 1 );
    poolL.poolSizeE = vin_ImageSize( 2, 2 );
    poolL.poolStepsE = vin_ImageSize( 2, 1 );
    poolL.rAreaE = vin_ImageSize( 2, 1 );
    // The least area for these fields: 2 * 1 + 1 + 4 = 7 wide and 0 + 1 + 4 = 5 high.
    poolL.fAreaE = vin_ImageSize( 7, 5 );
    poolL.weightImageArrE.size( 1 );
    poolL.weightImageArrE[ 0 ] = kernelL( 4, 4, 0.5f );
    const ebs_ObjectRef poolRefL = poolL.convertToInt8();
    const vin_BundledConvPoolInt8Layer* poolTwinL = ebs_cast< vin_BundledConvPoolInt8Layer >( poolRefL.objectPtr() );
    ASSERT_NE( poolTwinL, nullptr );
    EXPECT_EQ( poolTwinL->poolSizeE.wE, 2 );
    EXPECT_EQ( poolTwinL->convStepE.xE, 1 );
    // The float layer's rExpE was not set above, so this is the default carried into the twin.
    EXPECT_EQ( poolTwinL->rExpE, -6 );
    EXPECT_EQ( poolTwinL->kernelModeE, vin_VECTOR_KERNEL );

    // The default conv step of the 8-bit pooled layer is (0, 0).
    EXPECT_NE( writeToString( vin_BundledConvPoolInt8Layer(), esm_IO_ASCII ).find( "\n\tconv step =        ( 0, 0 )\n" ),
               std::string::npos );
}
