/*
 * Exercises the float pooling, normalisation and fully connected layers without any trained net.
 * Small builders make layers whose areas agree with their other fields, and the tests then either
 * run them or spoil one field and look at the error text. Results are held against fixture tables
 * and hand-computed values, stored forms against literal text, and conversions against the fields
 * of the 8-bit layers. Output images start out filled with a marker value, so a test can tell what
 * a pass wrote and what it left alone. A layer's sizes have to be complete before it is read,
 * assigned or run, because those steps check them.
 */
#include "v_IntNet/PoolNormFullLayer.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "IntNetTest.h"
#include "fixtures/PoolFixtures.h"
#include "support/ErrorText.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"

namespace
{

using PoolNormFullLayerTest = IntNetTest;

// Filled into output images before a pass. A place that still holds 7 afterwards was not written,
// which is how the tests see that a neighbouring column or a refused pass left the image alone.
constexpr float sentinelS = 7.0f;

// The array carries no length of its own, so it must hold at least wA * hA values. The fixtures
// keep their pixels and weights as such flat arrays.
vin_Image imageFrom( int32 wA, int32 hA, const float* valuesA )
{
    vin_Image imageL( vin_ImageSize( wA, hA ) );
    std::copy( valuesA, valuesA + imageL.size(), imageL.data() );
    return imageL;
}

// Derives both areas from the other arguments, so a test that wants a bad layer changes one field
// afterwards. Bundle 2, pool 2 x 2, step (1, 1) and steps 2 x 2 give an r area of 4 x 2 and an f
// area of 6 x 3: across, 2 * (2 + 1) values, down, 2 + 1 rows.
vin_BundledMaxPoolLayer maxPoolOf( int32 bundleA, const vin_ImageSize& poolA, const ets_Int2DVec& stepA,
                                   const vin_ImageSize& stepsA )
{
    vin_BundledMaxPoolLayer layerL;
    layerL.fBundleE = bundleA;
    layerL.poolAreaE = poolA;
    layerL.stepE = stepA;
    layerL.stepsE = stepsA;
    layerL.rAreaE = vin_ImageSize( stepsA.wE * bundleA, stepsA.hE );
    // Has to come after the assignments above, since the layer works out its extent from its own
    // fields.
    layerL.fAreaE = vin_ImageSize( int32( layerL.extentW() ), int32( layerL.extentH() ) );
    return layerL;
}

// The row width is bundle times bundles, so normOf( 2, 2, 1, ... ) works on a 4 x 1 area holding
// two bundles of two values side by side.
vin_BundledNormLayer normOf( int32 bundleA, int32 bundlesA, int32 rowsA, float groundA )
{
    vin_BundledNormLayer layerL;
    layerL.fBundleE = bundleA;
    layerL.xBundlesE = bundlesA;
    layerL.groundE = groundA;
    layerL.rAreaE = vin_ImageSize( bundleA * bundlesA, rowsA );
    return layerL;
}

// One weight image of 1 x 1, value i, per output i.
vin_FullLayer fullOf( int32 wA, int32 hA )
{
    vin_FullLayer layerL;
    layerL.fAreaE = vin_ImageSize( 1, 1 );
    layerL.rAreaE = vin_ImageSize( wA, hA );
    // The number of weight images must equal the number of outputs, otherwise the layer is refused
    // before it runs.
    layerL.weightImageArrE.size( wA * hA );
    // On a 1 x 1 input holding x, output i becomes i * x, so an output in the wrong place shows by
    // its value.
    for( int32 iL = 0; iL < wA * hA; ++iL ) layerL.weightImageArrE[ iL ] = imageOf( 1, 1, { float( iL ) } );
    return layerL;
}

// Heading of an error raised in a forward pass. The three layers share the signature, so the class
// name is the only part that varies. Calls through map are expected to carry this heading too,
// because the check sits in fwdMap.
std::string passOf( const char* classA )
{
    return std::string( "ert_Error void " ) + classA +
           "::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA, vin_Image& rImgA ) const:\n";
}

} // namespace

// ================================================================ results

TEST_F( PoolNormFullLayerTest, ResultsAgreeWithNumpy )
{
    for( const fixtures::PoolCase& cL : fixtures::poolCases )
    {
        SCOPED_TRACE( cL.name );
        const vin_BundledMaxPoolLayer layerL = maxPoolOf( cL.bundle, vin_ImageSize( cL.poolW, cL.poolH ),
                                                          ets_Int2DVec( cL.stepX, cL.stepY ), vin_ImageSize( cL.stepsW, cL.stepsH ) );
        vin_Image outL( layerL.rAreaE, sentinelS );
        // The input offset comes from the case, so the layer may have to read from the middle of a
        // larger image, while the output starts at the corner and fills outL completely.
        layerL.fwdMap( vin_Offset( cL.fOffX, cL.fOffY ), vin_Offset(), imageFrom( cL.width, cL.height, cL.pixels ), outL );
        // Maxima of float values are those values.
        for( int32 iL = 0; iL < outL.size(); ++iL ) EXPECT_EQ( double( outL.data()[ iL ] ), cL.outputs[ iL ] ) << iL;
    }
    for( const fixtures::NormCase& cL : fixtures::normCases )
    {
        SCOPED_TRACE( cL.name );
        const vin_BundledNormLayer layerL = normOf( cL.bundle, cL.bundles, cL.rows, cL.ground );
        vin_Image outL( layerL.rAreaE, sentinelS );
        layerL.fwdMap( vin_Offset( cL.fOffX, cL.fOffY ), vin_Offset(), imageFrom( cL.width, cL.height, cL.pixels ), outL );
        // Relative error bound in units of 2^-24, the rounding unit of float. It grows with the
        // bundle because more squares are summed: a bundle of 2 allows 8 * 2^-24, about 4.8e-7.
        // Where the expected value is 0 the bound is 0 as well, so the output must be exactly
        // zero.
        const double boundL = ( cL.bundle + 6 ) * std::ldexp( 1.0, -24 );
        for( int32 iL = 0; iL < outL.size(); ++iL )
            EXPECT_LE( std::fabs( outL.data()[ iL ] - cL.outputs[ iL ] ), boundL * std::fabs( cL.outputs[ iL ] ) ) << iL;
    }
    for( const fixtures::FullCase& cL : fixtures::fullCases )
    {
        SCOPED_TRACE( cL.name );
        vin_FullLayer layerL;
        layerL.fAreaE = vin_ImageSize( cL.fAreaW, cL.fAreaH );
        layerL.rAreaE = vin_ImageSize( cL.rAreaW, cL.rAreaH );
        const int32 outputsL = cL.rAreaW * cL.rAreaH;
        layerL.weightImageArrE.size( outputsL );
        // The weights of all outputs lie one after another in a single array. This pointer marks
        // where the next image starts.
        const float* weightL = cL.weights;
        for( int32 iL = 0; iL < outputsL; ++iL )
        {
            // Sizes are stored as pairs, width at 2 * i and height at 2 * i + 1, so the weight
            // images of one layer may differ in size.
            layerL.weightImageArrE[ iL ] = imageFrom( cL.weightSizes[ 2 * iL ], cL.weightSizes[ 2 * iL + 1 ], weightL );
            // Moves on by the size of the image just filled. A fixed stride would go wrong as soon
            // as two images differ in size.
            weightL += layerL.weightImageArrE[ iL ].size();
        }
        // One column wider than the r area. The pass writes with output offset (1, 0), so column 0
        // must stay untouched.
        vin_Image outL( vin_ImageSize( cL.rAreaW + 1, cL.rAreaH ), sentinelS );
        layerL.fwdMap( vin_Offset( cL.fOffX, cL.fOffY ), vin_Offset( 1, 0 ), imageFrom( cL.width, cL.height, cL.pixels ), outL );
        for( int32 iL = 0; iL < outputsL; ++iL )
        {
            // With n the width of the weight image and u = 2^-24, the sum may be off by n * u / (
            // 1 - n * u ) times the magnitude given by the case. The height does not widen the
            // bound. The second term below allows for one more rounding of the result to float.
            const double unitL = cL.weightSizes[ 2 * iL ] * std::ldexp( 1.0, -24 );
            // Turns the output index into a place in the wider image. With an r area 3 wide,
            // output 4 lies in row 1 at column 1 + 1 = 2.
            const double outL0 = outL.row( iL / cL.rAreaW )[ 1 + iL % cL.rAreaW ];
            EXPECT_LE( std::fabs( outL0 - cL.outputs[ iL ] ),
                       unitL / ( 1.0 - unitL ) * cL.magnitudes[ iL ] + std::ldexp( std::fabs( cL.outputs[ iL ] ), -24 ) )
                << iL;
        }
        EXPECT_EQ( outL.data()[ 0 ], sentinelS );
    }
}

TEST_F( PoolNormFullLayerTest, SmallestCases )
{
    // (3, 4) with ground 0.01: (3, 4) / sqrt( 25.01 ); a zero bundle gives
    // zeros, and NaN with ground 0 (0 times infinity).
    vin_Image outL( vin_ImageSize( 4, 1 ), sentinelS );
    normOf( 2, 2, 1, 0.01f ).map( imageOf( 4, 1, { 3, 4, 0, 0 } ), outL );
    // Exact comparison that fixes the order of rounding: the ground is added in float, root and
    // reciprocal are taken in double, and the factor is narrowed to float before it multiplies the
    // value. Another order can differ in the last bit.
    EXPECT_EQ( outL.data()[ 0 ], 3.0f * float( 1.0 / std::sqrt( double( 25.0f + 0.01f ) ) ) );
    // Plain decimal values beside the exact one, so the formula itself is checked and not just
    // repeated: 3 / 5.001 and 4 / 5.001.
    EXPECT_NEAR( outL.data()[ 0 ], 0.59988, 1e-5 );
    EXPECT_NEAR( outL.data()[ 1 ], 0.79984, 1e-5 );
    EXPECT_EQ( outL.data()[ 2 ], 0.0f );
    normOf( 2, 2, 1, 0.0f ).map( imageOf( 4, 1, { 3, 4, 0, 0 } ), outL );
    EXPECT_TRUE( std::isnan( outL.data()[ 3 ] ) );

    // A window of NaN values keeps the lowest float.
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    vin_Image pooledL( vin_ImageSize( 1, 1 ), sentinelS );
    // Any comparison with NaN is false, so neither value can replace the maximum the search starts
    // from.
    maxPoolOf( 1, vin_ImageSize( 2, 1 ), ets_Int2DVec(), vin_ImageSize( 1, 1 ) ).map( imageOf( 2, 1, { nanL, nanL } ), pooledL );
    EXPECT_EQ( pooledL.data()[ 0 ], -FLT_MAX );

    // r area 2 x 3: weight image i for output i in row-major order.
    vin_Image fullOutL( vin_ImageSize( 2, 3 ), sentinelS );
    // The area is deliberately not square. If the outputs were laid out column by column, the
    // second value would be 3 instead of 1.
    fullOf( 2, 3 ).map( imageOf( 1, 1, { 1 } ), fullOutL );
    for( int32 iL = 0; iL < 6; ++iL ) EXPECT_EQ( fullOutL.data()[ iL ], float( iL ) );
}

// ================================================================ stored forms

TEST_F( PoolNormFullLayerTest, StoredForms )
{
    // With a single window the step has no effect on the area: 2 values times 2 places gives a
    // width of 4, and the height is the pool height 2, as the text below shows.
    vin_BundledMaxPoolLayer poolL = maxPoolOf( 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 2 ), vin_ImageSize( 1, 1 ) );
    // The whole text is compared, including tabs and the padding behind the labels, so a renamed
    // label or a changed order of fields fails here.
    EXPECT_EQ( writeToString( poolL, esm_IO_ASCII ), "vin_BundledMaxPoolLayer 1.00\n"
                                                     "{\n"
                                                     "\tf bundle =  2\n"
                                                     "\tf area =    vin_ImageSize 1.00\n"
                                                     "\t{\n"
                                                     "\t\tw = 4\n"
                                                     "\t\th = 2\n"
                                                     "\t}\n"
                                                     "\tpool area = vin_ImageSize 1.00\n"
                                                     "\t{\n"
                                                     "\t\tw = 2\n"
                                                     "\t\th = 2\n"
                                                     "\t}\n"
                                                     "\tstep =      ( 1, 2 )\n"
                                                     "\tr area =    vin_ImageSize 1.00\n"
                                                     "\t{\n"
                                                     "\t\tw = 2\n"
                                                     "\t\th = 1\n"
                                                     "\t}\n"
                                                     "\tsteps =     vin_ImageSize 1.00\n"
                                                     "\t{\n"
                                                     "\t\tw = 1\n"
                                                     "\t\th = 1\n"
                                                     "\t}\n"
                                                     "}\n" );
    const vin_BundledNormLayer normL = normOf( 3, 1, 2, 0.25f );
    EXPECT_EQ( writeToString( normL, esm_IO_ASCII ), "vin_BundledNormLayer 1.00\n"
                                                     "{\n"
                                                     "\tr area =    vin_ImageSize 1.00\n"
                                                     "\t{\n"
                                                     "\t\tw = 3\n"
                                                     "\t\th = 2\n"
                                                     "\t}\n"
                                                     "\tf bundle =  3\n"
                                                     "\tground =    0.25\n"
                                                     "\tx bundles = 1\n"
                                                     "}\n" );
    vin_FullLayer fullL = fullOf( 1, 1 );
    // One grad image that is never filled. It shows how an empty image is written, with width and
    // height 0 and no values, and gives free something to remove further down.
    fullL.gradImageArrE.size( 1 );
    // A negative exponent, so that the sign has to survive both stored forms.
    fullL.rExpE = -4;
    EXPECT_EQ( writeToString( fullL, esm_IO_ASCII ), "vin_FullLayer 1.00\n"
                                                     "{\n"
                                                     "\tf area =           vin_ImageSize 1.00\n"
                                                     "\t{\n"
                                                     "\t\tw = 1\n"
                                                     "\t\th = 1\n"
                                                     "\t}\n"
                                                     "\tr area =           vin_ImageSize 1.00\n"
                                                     "\t{\n"
                                                     "\t\tw = 1\n"
                                                     "\t\th = 1\n"
                                                     "\t}\n"
                                                     "\tweight image arr = vin_ImageArr 1.00\n"
                                                     "\t{\n"
                                                     "\t\tvin_Image 1.00\n"
                                                     "\t\twidth = 1\n"
                                                     "\t\theight = 1\n"
                                                     "\t\t0\n"
                                                     "\n"
                                                     "\t}\n"
                                                     "\tgrad image arr =   vin_ImageArr 1.00\n"
                                                     "\t{\n"
                                                     "\t\tvin_Image 1.00\n"
                                                     "\t\twidth = 0\n"
                                                     "\t\theight = 0\n"
                                                     "\n"
                                                     "\t}\n"
                                                     "\tr exp =            -4\n"
                                                     "}\n" );
    // Whichever form the trip used, the result is compared in binary, so text and binary must
    // restore the same fields.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        EXPECT_EQ( writeToString( roundTrip( poolL, modeL ), esm_IO_BINARY ), writeToString( poolL, esm_IO_BINARY ) );
        EXPECT_EQ( writeToString( roundTrip( normL, modeL ), esm_IO_BINARY ), writeToString( normL, esm_IO_BINARY ) );
        EXPECT_EQ( writeToString( roundTrip( fullL, modeL ), esm_IO_BINARY ), writeToString( fullL, esm_IO_BINARY ) );
    }
    // "steps" and "step" in any order; other labels refused.
    const ebs_ObjectPtr readL = loadFrom( "vin_BundledMaxPoolLayer 1.00 { steps = vin_ImageSize 1.00 { w = 0 h = 3 } "
                                          "step = ( 5, 6 ) r area = vin_ImageSize 1.00 { w = 0 h = 3 } }" );
    // The text above names neither bundle nor f area. With 0 steps across, the output is 0 wide
    // whatever the bundle is, so an r area of 0 x 3 holds it and the layer passes its check on
    // reading.
    const vin_BundledMaxPoolLayer* readPoolL = ebs_cast< vin_BundledMaxPoolLayer >( &*readL );
    ASSERT_NE( readPoolL, nullptr );
    EXPECT_EQ( readPoolL->stepsE.hE, 3 );
    EXPECT_EQ( readPoolL->stepE.yE, 6 );
    // "steps" is a label of the pooling layer but not of this one. The reader takes an unknown
    // label as the end of the fields and misses the closing brace.
    EXPECT_NE( errorText( [] { loadFrom( "vin_BundledNormLayer 1.00 { steps = 1 }" ); } ).find( "'}' expected" ),
               std::string::npos );

    // free empties the grad images only.
    fullL.free();
    EXPECT_EQ( fullL.gradImageArrE.size(), 0 );
    EXPECT_EQ( fullL.weightImageArrE.size(), 1 );
    // The single weight made by fullOf( 1, 1 ) has the value 0, so 0 is the true maximum here.
    EXPECT_EQ( fullL.maxWeight(), 0.0f );
    EXPECT_FALSE( fullL.hasNaN() );
    // A pooling layer has no weights and answers 0.
    EXPECT_EQ( poolL.minWeight(), 0.0f );
}

// ================================================================ checks

TEST_F( PoolNormFullLayerTest, FieldsAreChecked )
{
    // One spoiled layer and the message it must cause. The text leaves out the heading, which
    // depends on whether reading, assigning or running found the problem. The pointers refer to
    // the local layers below.
    struct Case
    {
        vin_Net* layer;
        const char* problem;
    };
    vin_BundledMaxPoolLayer poolWindowsL = maxPoolOf( 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 2 ) );
    // The windows need 2 * (2 + 1) = 6 columns, one more than this area has.
    poolWindowsL.fAreaE = vin_ImageSize( 5, 3 );
    vin_BundledMaxPoolLayer poolOutputL = maxPoolOf( 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 2 ) );
    // Two steps of two values need 4 columns, so a width of 3 is one too small.
    poolOutputL.rAreaE = vin_ImageSize( 3, 2 );
    vin_BundledMaxPoolLayer poolStepL = maxPoolOf( 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 2 ) );
    poolStepL.stepE = ets_Int2DVec( 0, -1 );
    vin_BundledNormLayer normRowL = normOf( 3, 2, 1, 0.01f );
    // Two bundles of three values need 6 columns, again one more than there are.
    normRowL.rAreaE = vin_ImageSize( 5, 1 );
    vin_BundledNormLayer normNegativeL = normOf( 3, 2, 1, 0.01f );
    // The product -2 * 3 = -6 is below the r area width of 6, so comparing the row width with the
    // area would not notice it. The sign needs a check of its own.
    normNegativeL.xBundlesE = -2;
    vin_FullLayer fullCountL = fullOf( 2, 2 );
    // 2 x 2 outputs need four weight images, and here there are three.
    fullCountL.weightImageArrE.size( 3, true );
    vin_FullLayer fullWindowL = fullOf( 2, 1 );
    // Image 0 stays valid, so the message has to name index 1 and not simply the first image.
    fullWindowL.weightImageArrE[ 1 ] = imageOf( 2, 1, { 1, 2 } );
    Case casesL[] = {
        { &poolWindowsL, "the windows (6 x 3) do not lie inside the f area (5 x 3)" },
        { &poolOutputL, "r area (3 x 2) does not hold the output (4 x 2)" },
        { &poolStepL, "'step' is negative (0, -1)" },
        { &normRowL, "a row of 2 bundles of 3 values does not fit the r area (5 x 1)" },
        { &normNegativeL, "'x bundles' is negative (-2)" },
        { &fullCountL, "3 weight images for 4 outputs" },
        { &fullWindowL, "weight image 1 (2 x 1) does not lie inside the f area (1 x 1)" },
    };
    // Sends each layer through the three ways its fields can enter use: reading, assignment and a
    // forward pass. Writing does not check the fields, which is what makes it possible to produce
    // the bad streams.
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.problem );
        // Name of the actual class, although the layer is held by a pointer to vin_Net.
        const char* nameL = caseL.layer->classId().name();
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            ebs_ObjectPtr readL;
            const std::string errorL = errorText( [ & ] { readL = loadFrom( writeToString( *caseL.layer, modeL ) ); } );
            // The message is searched for inside the read error, while the two checks below demand
            // the complete text.
            EXPECT_NE( errorL.find( std::string( "esm_InStream& " ) + nameL + "::read( esm_InStream& inA ):\n" + caseL.problem ),
                       std::string::npos )
                << errorL;
        }
        ebs_ObjectPtr targetL;
        // The target must have the same class as the source. Both sides of the assignment are seen
        // through a base class, and the expected heading shows that the class's own operator= is
        // reached.
        targetL.create( caseL.layer->classId() );
        EXPECT_EQ( errorText( [ & ] { *targetL = *caseL.layer; } ),
                   std::string( "ert_Error " ) + nameL + "& " + nameL + "::operator=( const " + nameL + "& layerA ):\n" +
                       caseL.problem );
        // Larger than any area in the table, so no offset or size can be the reason for the
        // refusal.
        vin_Image bigL( vin_ImageSize( 8, 8 ), 0.0f );
        EXPECT_EQ( errorText( [ & ] { caseL.layer->map( bigL, bigL ); } ), passOf( nameL ) + caseL.problem );
    }
}

TEST_F( PoolNormFullLayerTest, AreasOfThePass )
{
    // The f area of 6 x 3 and the output of 4 x 2 fill the two images exactly, so moving either by
    // one place must be refused: 1 + 6 > 6 across for the input, 1 + 2 > 2 down for the output.
    const vin_BundledMaxPoolLayer poolL = maxPoolOf( 2, vin_ImageSize( 2, 2 ), ets_Int2DVec( 1, 1 ), vin_ImageSize( 2, 2 ) );
    vin_Image inL( vin_ImageSize( 6, 3 ), 1.0f ), outL( vin_ImageSize( 4, 2 ), sentinelS );
    EXPECT_EQ( errorText( [ & ] { poolL.fwdMap( vin_Offset( 1, 0 ), vin_Offset(), inL, outL ); } ),
               passOf( "vin_BundledMaxPoolLayer" ) + "input offset (1,0) and area (6,3) does not fit into image (6,3)" );
    EXPECT_EQ( errorText( [ & ] { poolL.fwdMap( vin_Offset(), vin_Offset( 0, 1 ), inL, outL ); } ),
               passOf( "vin_BundledMaxPoolLayer" ) + "output offset (0,1) and area (4,2) does not fit into image (4,2)" );
    // Its 4 x 2 input fits into the 6 x 3 image, which leaves the output offset as the only
    // problem: 1 + 4 > 4.
    const vin_BundledNormLayer normL = normOf( 2, 2, 2, 0.01f );
    EXPECT_EQ( errorText( [ & ] { normL.fwdMap( vin_Offset(), vin_Offset( 1, 0 ), inL, outL ); } ),
               passOf( "vin_BundledNormLayer" ) + "output offset (1,0) and area (4,2) does not fit into image (4,2)" );
    vin_FullLayer fullL = fullOf( 1, 2 );
    // The whole f area must fit, here 4 + 3 > 6. Weight image 0 is still 1 x 1 and would fit at
    // that offset, but that does not count.
    fullL.fAreaE = vin_ImageSize( 3, 1 );
    fullL.weightImageArrE[ 1 ] = imageOf( 3, 1, { 1, 1, 1 } );
    EXPECT_EQ( errorText( [ & ] { fullL.fwdMap( vin_Offset( 4, 0 ), vin_Offset(), inL, outL ); } ),
               passOf( "vin_FullLayer" ) + "input offset (4,0) and area (3,1) does not fit into image (6,3)" );
    // The checks come before the first write, so four refused passes leave all 8 values as they
    // were.
    EXPECT_EQ( std::count( outL.begin(), outL.end(), sentinelS ), outL.size() );

    // In place: the input as it was.
    vin_Image selfL = imageOf( 4, 1, { 1, 2, 3, 4 } );
    // Three overlapping windows over four values, with maxima 2, 3 and 4.
    vin_BundledMaxPoolLayer pairL = maxPoolOf( 1, vin_ImageSize( 2, 1 ), ets_Int2DVec( 1, 0 ), vin_ImageSize( 3, 1 ) );
    pairL.map( selfL, selfL );
    EXPECT_EQ( selfL.data()[ 0 ], 2.0f );
    EXPECT_EQ( selfL.data()[ 2 ], 4.0f );
    vin_Image normSelfL = imageOf( 3, 1, { 0, 3, 4 } );
    // Reads columns 1 and 2 and writes columns 0 and 1, so column 1 is both input and output. The
    // length of (3, 4) is 5, which gives 0.6 and 0.8.
    normOf( 2, 1, 1, 0.0f ).fwdMap( vin_Offset( 1, 0 ), vin_Offset(), normSelfL, normSelfL );
    EXPECT_EQ( normSelfL.data()[ 0 ], 0.6f );
    EXPECT_EQ( normSelfL.data()[ 1 ], 0.8f );
    vin_Image fullSelfL = imageOf( 2, 1, { 2, 5 } );
    vin_FullLayer sumL = fullOf( 2, 1 );
    sumL.fAreaE = vin_ImageSize( 2, 1 );
    // Sum and difference of the same two inputs: 2 + 5 = 7 and 2 - 5 = -3. If the first result
    // were stored before the second was computed, the second would come out as 7 - 5 = 2.
    sumL.weightImageArrE[ 0 ] = imageOf( 2, 1, { 1, 1 } );
    sumL.weightImageArrE[ 1 ] = imageOf( 2, 1, { 1, -1 } );
    sumL.map( fullSelfL, fullSelfL );
    EXPECT_EQ( fullSelfL.data()[ 0 ], 7.0f );
    EXPECT_EQ( fullSelfL.data()[ 1 ], -3.0f );
}

// ================================================================ conversion

TEST_F( PoolNormFullLayerTest, ConversionToThe8BitTwins )
{
    const vin_BundledMaxPoolLayer poolL = maxPoolOf( 3, vin_ImageSize( 2, 3 ), ets_Int2DVec( 2, 1 ), vin_ImageSize( 2, 2 ) );
    const ebs_ObjectRef poolRefL = poolL.convertToInt8();
    // The cast yields null for another class, so the assertion must precede any use. The object
    // belongs to poolRefL, which therefore stays a named local while the pointer is used.
    const vin_BundledMaxPoolInt8Layer* poolTwinL = ebs_cast< vin_BundledMaxPoolInt8Layer >( poolRefL.objectPtr() );
    ASSERT_NE( poolTwinL, nullptr );
    // Beyond the first 10 bytes the two binary forms must be identical, so the pooling fields go
    // over unchanged and in the same order.
    EXPECT_EQ( writeToString( *poolTwinL, esm_IO_BINARY ).substr( 10 ), writeToString( poolL, esm_IO_BINARY ).substr( 10 ) );

    const vin_BundledNormLayer normL = normOf( 4, 3, 2, 0.5f );
    const ebs_ObjectRef normRefL = normL.convertToInt8();
    const vin_BundledNormInt8Layer* normTwinL = ebs_cast< vin_BundledNormInt8Layer >( normRefL.objectPtr() );
    ASSERT_NE( normTwinL, nullptr );
    EXPECT_EQ( normTwinL->groundE, 0.5f );
    EXPECT_EQ( normTwinL->xBundlesE, 3 );
    EXPECT_EQ( normTwinL->rAreaE.wE, 12 );

    vin_FullLayer fullL;
    fullL.fAreaE = vin_ImageSize( 2, 2 );
    fullL.rAreaE = vin_ImageSize( 2, 1 );
    fullL.rExpE = -3;
    fullL.weightImageArrE.size( 2 );
    fullL.weightImageArrE[ 0 ] = imageOf( 2, 2, { 0.5f, -1, 0.25f, 0 } );
    fullL.weightImageArrE[ 1 ] = imageOf( 2, 2, { 10, 20, 30, 40 } );
    // Five grad images for two outputs do not match, and the conversion is expected to succeed all
    // the same.
    fullL.gradImageArrE.size( 5 );
    const ebs_ObjectRef fullRefL = fullL.convertToInt8();
    const vin_FullInt8Layer* fullTwinL = ebs_cast< vin_FullInt8Layer >( fullRefL.objectPtr() );
    ASSERT_NE( fullTwinL, nullptr );
    EXPECT_EQ( fullTwinL->rExpE, -3 );
    // Each weight image gets its own exponent, with value = stored * 2^exp. The largest magnitude
    // here is 1, stored as 64 * 2^-6, so -1 becomes -64.
    EXPECT_EQ( fullTwinL->weightImageArrE[ 0 ].expE, -6 );
    EXPECT_EQ( fullTwinL->weightImageArrE[ 0 ].data()[ 1 ], -64 );
    // The largest weight is 40. At exponent -1 it is stored as 80; at -2 it would be 160, beyond
    // the 127 an 8-bit value can hold.
    EXPECT_EQ( fullTwinL->weightImageArrE[ 1 ].expE, -1 );
    EXPECT_EQ( fullTwinL->weightImageArrE[ 1 ].data()[ 3 ], 80 );
    EXPECT_EQ( fullTwinL->kernelModeE, vin_GENERAL_KERNEL );

    // The 8-bit sums read the whole f area from every weight image.
    fullL.weightImageArrE[ 1 ] = imageOf( 2, 1, { 1, 2 } );
    // A 2 x 1 image lies inside the 2 x 2 f area, which is enough for the float layer, but the
    // conversion wants 2 * 2 = 4 values and finds 2.
    EXPECT_EQ( errorText( [ & ] { fullL.convertToInt8(); } ),
               "ert_Error ebs_ObjectRef vin_FullLayer::convertToInt8() const:\nweight image 1 holds 2 values, the input (2 x 2) 4" );
}
