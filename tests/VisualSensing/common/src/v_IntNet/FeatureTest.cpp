/*
 * Exercises vin_Feature and its 8-bit counterpart vin_Int8Feature on tiny patches whose network is
 * a clamp layer, so that expected numbers can be worked out by hand. The tests follow the path of
 * a patch: preparePatch() turns bytes into network input, activity() scales the network output by
 * factorE, and opinion() adds that to a running activity and compares the sum with rejThrE. Around
 * this they pin the text and binary forms, the errors raised for unsuitable networks, and the
 * independence of copies. Builder functions supply a consistent feature, which a test then alters
 * in the fields it is about.
 */
#include "v_IntNet/Feature.h"

#include <cmath>
#include <string>
#include <vector>

#include "IntNetTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "v_IntNet/NetStack.h"

namespace
{

using FeatureTest = IntNetTest;

// A feature of a wA x hA patch whose network is the clamp of that area:
// its activity is the first prepared value, clamped to [-1, 1].
vin_Feature clampFeature( int32 wA, int32 hA )
{
    vin_ClinActLayer clampL;
    clampL.rAreaE = vin_ImageSize( wA, hA );
    vin_Feature featureL;
    // The patch size must equal the area given to the clamp layer, otherwise checkIntegrity()
    // refuses the feature; tests that want the mismatch change patchHeightE afterwards.
    featureL.patchWidthE = wA;
    featureL.patchHeightE = hA;
    featureL.netE = clampL;
    return featureL;
}

// The patch takes a bare pointer and a row step, so pixelsA must cover ( height - 1 ) x rowStepA +
// width bytes: a 2 x 2 patch with step 3 needs at least 5.
vin_Image prepared( const vin_Feature& featureA, const std::vector< uint8 >& pixelsA, int32 rowStepA )
{
    vin_Image imageL;
    featureA.preparePatch( vlf_Patch( pixelsA.data(), featureA.patchWidthE, featureA.patchHeightE, rowStepA ), imageL );
    return imageL;
}

} // namespace

TEST_F( FeatureTest, StoredForms )
{
    vin_Feature featureL = clampFeature( 2, 1 );
    featureL.groundVarianceE = 0.5f;
    featureL.factorE = 2.0f;
    featureL.rejThrE = -0.25f;
    featureL.normalizeVarianceE = true;
    featureL.specsE.transDevE = 2.6f;
    // The whole text is compared, so a changed label, tab, default value or field order fails
    // here. The nested specs keep the indentation of the feature, while the network object is
    // indented one level deeper.
    EXPECT_EQ( writeToString( featureL, esm_IO_ASCII ), "vin_Feature 1.00\n"
                                                        "{\n"
                                                        "\tpatch width =        2\n"
                                                        "\tpatch height =       1\n"
                                                        "\tground variance =    0.5\n"
                                                        "\tmin variance =       0\n"
                                                        "\tspecs =              vlf_Specs 1.01\n"
                                                        "\ttilt =      0\n"
                                                        "\tpan =       0\n"
                                                        "\troll =      0\n"
                                                        "\ttilt dev =  0\n"
                                                        "\tpan dev =   0\n"
                                                        "\troll dev =  0\n"
                                                        "\ttrans dev = 2.6\n"
                                                        "\tscale dev = -1\n"
                                                        "\tref distance = vde_RefDistance 1.00\n"
                                                        "\tid1 =  0\n"
                                                        "\tid2 =  1\n"
                                                        "\tvalue = 0\n"
                                                        "\n"
                                                        "\tfactor =             2\n"
                                                        "\trej thr =            -0.25\n"
                                                        "\tnormalize variance = true\n"
                                                        "\tnet =                ebs_ObjectRef to vin_ClinActLayer 1.00\n"
                                                        "\t{\n"
                                                        "\t\tr area = vin_ImageSize 1.00\n"
                                                        "\t\t{\n"
                                                        "\t\t\tw = 2\n"
                                                        "\t\t\th = 1\n"
                                                        "\t\t}\n"
                                                        "\t}\n"
                                                        "\n"
                                                        "\tclassic confidence = true\n"
                                                        "}\n" );
    const std::string binaryL = writeToString( featureL, esm_IO_BINARY );
    // The first 26 bytes are a 6 byte header and five 4 byte values: 100 for the version, patch
    // width 2, patch height 1, ground variance 0.5 and min variance 0, in the order of the text
    // form.
    EXPECT_EQ( binaryL.substr( 0, 26 ), header( 0x432011 ) + le( int32( 100 ) ) + le( int32( 2 ) ) + le( int32( 1 ) ) +
                                            le( 0.5f ) + le( 0.0f ) );
    // factor, rej thr and the bool after the specs object; the last byte is the
    // classic confidence.
    EXPECT_EQ( binaryL.back(), '\1' );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vin_Feature backL = roundTrip( featureL, modeL );
        // Comparing the binary form of the feature read back covers the stored fields at once,
        // including those the ASCII trip had to print and parse, such as 2.6 and -0.25.
        EXPECT_EQ( writeToString( backL, esm_IO_BINARY ), binaryL );
        EXPECT_EQ( backL.scanStep(), 5 );
    }
    // Labels in any order; a float network is not looked at while reading.
    const ebs_ObjectPtr readL = loadFrom( "vin_Feature 1.00 { net = NULL factor = 3 patch height = 4 classic confidence = "
                                          "false patch width = 5 }" );
    const vin_Feature* featurePtrL = ebs_cast< vin_Feature >( &*readL );
    // The cast gives a null pointer for another class, so the test has to stop here before the
    // pointer is used.
    ASSERT_NE( featurePtrL, nullptr );
    EXPECT_EQ( featurePtrL->patchWidth(), 5 );
    EXPECT_EQ( featurePtrL->patchHeight(), 4 );
    EXPECT_EQ( featurePtrL->factorE, 3.0f );
    EXPECT_FALSE( featurePtrL->classicConfidenceE );
    // An unknown label ends the list of fields: the reader meets 'weight' where it can accept only
    // a known label or the closing brace, and so it reports the missing brace.
    EXPECT_NE( errorText( [] { loadFrom( "vin_Feature 1.00 { patch width = 5 weight = 1 }" ); } ).find( "'}' expected" ),
               std::string::npos );
    // A version other than the stored 1.00 must raise an error; its wording is left open here.
    EXPECT_NE( errorText( [] { loadFrom( "vin_Feature 1.01 { }" ); } ), "(no error)" );
}

TEST_F( FeatureTest, IntegrityIsCheckedInOrder )
{
    vin_Feature missingL;
    vin_Feature wrongL = clampFeature( 2, 2 );
    // netE accepts an object of a class that is no network, so the wrong type comes to light in
    // checkIntegrity() and not at the assignment.
    wrongL.netE = vin_ImageSize( 2, 2 );
    vin_Feature frontL = clampFeature( 2, 2 );
    frontL.patchHeightE = 3;
    vin_TanhLayer emptyLayerL;
    vin_NetStack mutedL;
    // A stack holding a default constructed layer yields no output. silentL keeps its default
    // patch size, and the expected message shows that the comparison with the front area lets it
    // through to the output check.
    mutedL.layerArrE.append() = emptyLayerL;
    vin_Feature silentL;
    silentL.netE = mutedL;
    struct Case
    {
        const vin_Feature* feature;
        const char* error;
    } casesL[] = {
        { &missingL, "network is missing" },
        { &wrongL, "incorrect network (vin_ImageSize); vin_Net expected." },
        { &frontL, "network front area (2x2) differs from patch size (2x3)." },
        { &silentL, "network has no output" },
    };
    // The four messages share the prefix built from the method signature, so the table holds just
    // the part that differs.
    for( const Case& caseL : casesL )
        EXPECT_EQ( errorText( [ & ] { caseL.feature->checkIntegrity(); } ),
                   std::string( "ert_Error void vin_Feature::checkIntegrity() const:\n" ) + caseL.error );
    // The counterpart to the failures: a 3 x 1 feature straight from the builder passes, so the
    // errors above come from the changes made to the features.
    EXPECT_EQ( errorText( [] { clampFeature( 3, 1 ).checkIntegrity(); } ), "(no error)" );
}

TEST_F( FeatureTest, Preparations )
{
    // The fixed mapping: 0.0078, not 1/128; rows by the row step.
    const vin_Feature fixedL = clampFeature( 3, 1 );
    const vin_Image fixedImageL = prepared( fixedL, { 0, 255, 128 }, 3 );
    // ( 0 - 128 ) x 0.0078 = -0.9984 and ( 255 - 128 ) x 0.0078 = 0.9906. A factor of 1/128 would
    // give -1 and 0.9921875, far outside the tolerance of these comparisons.
    EXPECT_FLOAT_EQ( fixedImageL.data()[ 0 ], -0.9984f );
    EXPECT_FLOAT_EQ( fixedImageL.data()[ 1 ], 0.9906f );
    // Exact equality pins the arithmetic itself: the float product of -128 and 0.0078f, without
    // the few units of rounding that EXPECT_FLOAT_EQ lets pass.
    EXPECT_EQ( fixedImageL.data()[ 0 ], -128.0f * 0.0078f );
    EXPECT_EQ( fixedImageL.data()[ 2 ], 0.0f );

    struct Case
    {
        float ground;
        float floor;
        std::vector< uint8 > pixels;
        // Expected values are ( pixel - mean ) / sqrt( v ), where v is the patch variance plus the
        // ground, raised to the floor if it lies below. For ground 1 that is ( 0 - 1 ) / sqrt( 1 +
        // 1 ), about -0.707. The offset of 128 plays no part, as subtracting the mean cancels it.
        std::vector< float > values;
    } casesL[] = {
        // mean 1, variance 1
        { 0.0f, 0.0f, { 0, 2, 0, 2 }, { -1, 1, -1, 1 } },
        // the ground raises the variance to 2
        { 1.0f, 0.0f, { 0, 2, 0, 2 }, { -1 / std::sqrt( 2.0f ), 1 / std::sqrt( 2.0f ), -1 / std::sqrt( 2.0f ), 1 / std::sqrt( 2.0f ) } },
        // a constant patch: the floor 0.5 keeps the scale finite, the values 0
        { 0.0f, 0.5f, { 7, 7, 7, 7 }, { 0, 0, 0, 0 } },
        // the floor below the variance changes nothing
        { 0.0f, 0.25f, { 0, 2, 0, 2 }, { -1, 1, -1, 1 } },
        // a variance that is not positive gives 0 everywhere
        { -5.0f, 0.0f, { 0, 2, 0, 2 }, { 0, 0, 0, 0 } },
    };
    for( const Case& caseL : casesL )
    {
        vin_Feature featureL = clampFeature( 2, 2 );
        featureL.normalizeVarianceE = true;
        featureL.groundVarianceE = caseL.ground;
        featureL.minVarianceE = caseL.floor;
        // The pixels { 0, 2, 0, 2 } become { 0, 2, 99, 0, 2, 99 }. If a 99 entered the mean or the
        // variance, the four results would shift visibly.
        std::vector< uint8 > stridedL;
        // Rows 3 bytes apart: the third byte of each row is not read.
        for( int32 iL = 0; iL < 4; iL += 2 ) stridedL.insert( stridedL.end(), { caseL.pixels[ iL ], caseL.pixels[ iL + 1 ], 99 } );
        const vin_Image imageL = prepared( featureL, stridedL, 3 );
        // The size is asserted first because the loop below reads four elements through a bare
        // pointer.
        ASSERT_EQ( imageL.size(), 4 );
        for( int32 iL = 0; iL < 4; ++iL ) EXPECT_FLOAT_EQ( imageL.data()[ iL ], caseL.values[ iL ] ) << caseL.ground << " " << iL;
    }
}

TEST_F( FeatureTest, ActivityAndOpinion )
{
    vin_Feature featureL = clampFeature( 2, 2 );
    featureL.factorE = 2.0f;
    const uint8 pixelsL[ 6 ] = { 192, 0, 9, 0, 0, 9 };
    const vlf_Patch patchL( pixelsL, 2, 2, 3 );
    // The first pixel gives 64 x 0.0078 = 0.4992, inside [-1, 1], so the clamp leaves it alone and
    // the factor 2 makes the activity 0.9984. Computing it in float as here allows exact
    // comparison.
    const float firstL = ( 192.0f - 128.0f ) * 0.0078f;
    EXPECT_EQ( featureL.activity( patchL ), firstL * 2.0f );
    // activity() wants the exact patch size and refuses even a wider patch, whereas opinion()
    // further down accepts one.
    EXPECT_EQ( errorText( [ & ] { featureL.activity( vlf_Patch( pixelsL, 3, 2, 3 ) ); } ),
               "ert_Error float vin_Feature::activity( const vlf_Patch& patchA ) const:\npatch size mismatch" );
    // A feature without a network answers with activity 0 and raises no error.
    EXPECT_EQ( vin_Feature().activity( patchL ), 0.0f );
    EXPECT_EQ( featureL.stages(), 1 );
    EXPECT_EQ( featureL.activeStages(), 1 );

    // Without a network only the status is set.
    vlf_Opinion keptL;
    keptL.activityE = 3.0f;
    keptL.stageE = 2;
    keptL.confidenceE = 1.5f;
    // The status starts at -1 so that the 0 written by the call can be told from a value left
    // alone; the other fields start at values that must survive.
    keptL.statusE = -1;
    EXPECT_EQ( vin_Feature().opinion( patchL, keptL ), 0 );
    EXPECT_EQ( keptL.statusE, 0 );
    EXPECT_EQ( keptL.activityE, 3.0f );
    EXPECT_EQ( keptL.stageE, 2u );
    EXPECT_EQ( keptL.confidenceE, 1.5f );

    // d = running activity + output - rej thr; the output here is 2 x firstL.
    const float outputL = 2.0f * firstL;
    struct Case
    {
        bool classic;
        float before;
        float threshold;
        int32 status;
        // Classic confidence adds 1 on acceptance and 0 on rejection in these cases. The other
        // mode fits 1 + d for d > 0 and 1 / ( 1 - d ) otherwise: d = 1 adds 2, d = -1 adds 0.5,
        // and d = -3 adds 0.25.
        float increment;
    } casesL[] = {
        { true, 0.0f, outputL - 1.0f, 0, 1.0f },
        { true, 0.0f, outputL + 1.0f, -1, 0.0f },
        { false, 0.0f, outputL - 1.0f, 0, 2.0f },
        { false, 0.0f, outputL + 1.0f, -1, 0.5f },
        { false, -3.0f, outputL, -1, 0.25f },
        // d = 0 is a rejection
        { true, 0.0f, outputL, -1, 0.0f },
    };
    for( const Case& caseL : casesL )
    {
        featureL.classicConfidenceE = caseL.classic;
        featureL.rejThrE = caseL.threshold;
        // A fresh opinion for each case keeps the stage counters at their start, so one call must
        // bring both to 1. The confidence starts at 0.5 to show that the increment is added and
        // does not replace it.
        vlf_Opinion opinionL;
        opinionL.activityE = caseL.before;
        opinionL.confidenceE = 0.5f;
        EXPECT_EQ( featureL.opinion( patchL, opinionL ), caseL.status );
        EXPECT_EQ( opinionL.statusE, caseL.status );
        EXPECT_EQ( opinionL.activityE, caseL.before + outputL );
        EXPECT_EQ( opinionL.stageE, 1u );
        EXPECT_EQ( opinionL.stagesE, 1u );
        // Thresholds such as outputL - 1 are rounded to float, so d may miss 1 by a tiny amount;
        // hence the tolerant comparison for the confidence, while the activity is compared
        // exactly.
        EXPECT_FLOAT_EQ( opinionL.confidenceE, 0.5f + caseL.increment ) << caseL.classic << " " << caseL.threshold;
        // decide() takes no opinion and therefore no running activity, so its result is compared
        // with opinion() just where that activity is 0.
        if( caseL.before == 0.0f )
        {
            EXPECT_EQ( featureL.decide( patchL ), caseL.status );
        }
    }

    // A larger patch is read from its top left corner; a smaller one would
    // be read beyond its pixels and is refused.
    vlf_Opinion opinionL;
    // The loop leaves the threshold equal to the output, which would be a rejection; with 0 the
    // difference is 0.9984 and the status 0.
    featureL.rejThrE = 0.0f;
    // The same six bytes now count as three columns. The output stays the same because the 9s in
    // the third column are not used.
    EXPECT_EQ( featureL.opinion( vlf_Patch( pixelsL, 3, 2, 3 ), opinionL ), 0 );
    EXPECT_EQ( opinionL.activityE, outputL );
    vlf_Opinion untouchedL;
    // One patch is too narrow and the other too low, so both dimensions have to be checked.
    for( const vlf_Patch& smallL : { vlf_Patch( pixelsL, 1, 2, 3 ), vlf_Patch( pixelsL, 2, 1, 3 ) } )
        EXPECT_EQ( errorText( [ & ] { featureL.opinion( smallL, untouchedL ); } ),
                   "ert_Error int32 vin_Feature::opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const:\npatch "
                   "size mismatch" );
    // The refusal comes before the opinion is changed: its stage is still 0.
    EXPECT_EQ( untouchedL.stageE, 0u );
}

TEST_F( FeatureTest, CopiesSpecsAndUnavailableOperations )
{
    const vin_Feature featureL = clampFeature( 2, 1 );
    vin_Feature copyL;
    copyL = featureL;
    ASSERT_NE( copyL.net(), nullptr );
    // Assignment copies the network as well. Different addresses mean that altering or freeing one
    // feature leaves the other intact, which the end of this test relies on.
    EXPECT_NE( copyL.net(), featureL.net() );
    // Assignment through the ebs_Object base compiles for an object of another class, so the
    // mismatch has to be caught at run time, with both class names in the message.
    EXPECT_EQ( errorText( [ & ] { copyL = vin_ImageSize(); } ),
               "ert_Error ebs_Object& vin_Feature::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vin_ImageSize&' into 'vin_Feature&'" );
    vlf_Specs specsL;
    specsL.rollE = 12.0f;
    copyL.specs( specsL );
    EXPECT_EQ( copyL.specs().rollE, 12.0f );
    // roll() and mirror() exist in the interface but raise an error, so callers cannot take them
    // for operations without effect.
    EXPECT_EQ( errorText( [ & ] { copyL.roll( 1.0f ); } ),
               "ert_Error void vin_Feature::roll( float angleA ):\nFunction is not implemented" );
    EXPECT_EQ( errorText( [ & ] { copyL.mirror( 1.0f ); } ),
               "ert_Error void vin_Feature::mirror( float angleA ):\nFunction is not implemented" );
    // free() drops the network of the copy; the network of the source remains.
    copyL.free();
    EXPECT_EQ( copyL.net(), nullptr );
    EXPECT_NE( featureL.net(), nullptr );
}

// ================================================================ the 8-bit feature

namespace
{

// Same construction as clampFeature(), but with the 8-bit clamp, because vin_Int8Feature refuses a
// float network in checkIntegrity().
vin_Int8Feature int8Feature( int32 wA, int32 hA )
{
    vin_ClinActInt8Layer clampL;
    clampL.rAreaE = vin_ImageSize( wA, hA );
    vin_Int8Feature featureL;
    featureL.patchWidthE = wA;
    featureL.patchHeightE = hA;
    featureL.netE = clampL;
    return featureL;
}

} // namespace

TEST_F( FeatureTest, Int8Preparations )
{
    struct Case
    {
        bool normalize;
        float ground, floor;
        std::vector< uint8 > pixels;
        // An element stands for value x 2^exp, so exponent and values must be read together: -2 at
        // exponent -1 is -1, the same as ( 0 - 4 ) / 4 in the second case.
        int32 exp;
        std::vector< int32 > values;
    } casesL[] = {
        // byte - 128, exponent -7
        { false, 0, 0, { 0, 255, 128, 1 }, -7, { -128, 127, 0, -127 } },
        // q = 0, 8, 0, 8: mean 4, variance 16, scale 1/4 = 0.5 x 2^-1
        { true, 0, 0, { 128, 136, 128, 136 }, -1, { -2, 2, -2, 2 } },
        // the ground adds to the variance: 16 + 48 = 64, scale 1/8 = 0.5 x 2^-2
        { true, 48, 0, { 128, 136, 128, 136 }, -2, { -2, 2, -2, 2 } },
        // q = -9, 9: variance 81, scale 1/9 = 0.444 x 2^-2 (doubled past 0.5,
        // halved back): 0.444 x 9 = 4
        { true, 0, 0, { 119, 137, 119, 137 }, -2, { -4, 4, -4, 4 } },
        // A constant patch has no variance: the scale 0 has no mantissa, every
        // value 0 (and the floor of the float feature is not used).
        { true, 0, 0.5f, { 7, 7, 7, 7 }, -7, { 0, 0, 0, 0 } },
        { true, -100, 0, { 128, 136, 128, 136 }, -7, { 0, 0, 0, 0 } },
    };
    for( const Case& caseL : casesL )
    {
        vin_Int8Feature featureL = int8Feature( 2, 2 );
        featureL.normalizeVarianceE = caseL.normalize;
        featureL.groundVarianceE = caseL.ground;
        featureL.minVarianceE = caseL.floor;
        vin_Int8Image imageL;
        featureL.preparePatch( vlf_Patch( caseL.pixels.data(), 2, 2, 2 ), imageL );
        // A wrong exponent would scale the whole image by a power of two while the elements still
        // looked right, so it is checked separately.
        EXPECT_EQ( imageL.expE, caseL.exp ) << caseL.ground;
        for( int32 iL = 0; iL < 4; ++iL ) EXPECT_EQ( imageL.data()[ iL ], caseL.values[ iL ] ) << caseL.ground << " " << iL;
    }
}

TEST_F( FeatureTest, Int8NetworksAndReading )
{
    // The activity of the clamp is the first input element, dequantised.
    vin_Int8Feature featureL = int8Feature( 2, 1 );
    featureL.factorE = 0.5f;
    const uint8 pixelsL[] = { 192, 0 };
    // ( 192 - 128 ) x 2^-7 = 0.5, and the factor 0.5 makes it 0.25. These powers of two are exact
    // in float, unlike the 0.0078 of the float feature.
    EXPECT_EQ( featureL.activity( vlf_Patch( pixelsL, 2, 1, 2 ) ), 0.25f );
    EXPECT_EQ( errorText( [ & ] { featureL.activity( vlf_Patch( pixelsL, 1, 1, 2 ) ); } ),
               "ert_Error float vin_Int8Feature::activity( const vlf_Patch& patchA ) const:\npatch size mismatch" );
    // Setting netE directly does not convert a float network; the conversion shown below belongs
    // to reading, so here the integrity check reports the wrong kind.
    featureL.netE = clampFeature( 2, 1 ).netE;
    EXPECT_EQ( errorText( [ & ] { featureL.checkIntegrity(); } ),
               "ert_Error void vin_Int8Feature::checkIntegrity() const:\nincorrect network (vin_ClinActLayer); vin_Int8Net "
               "expected." );

    // A float network read into an 8-bit feature is converted.
    const ebs_ObjectPtr readL = loadFrom( "vin_Int8Feature 1.00 { patch width = 3 patch height = 1 net = vin_NetStack "
                                          "1.00 { vin_ClinActLayer 1.00 { r area = vin_ImageSize 1.00 { w = 3 h = 1 } } } }" );
    // The static_cast checks nothing itself; it relies on the text above naming vin_Int8Feature as
    // the class to load.
    const vin_Int8Feature& convertedL = static_cast< const vin_Int8Feature& >( *readL );
    const vin_Int8NetStack* stackL = ebs_cast< vin_Int8NetStack >( convertedL.net() );
    ASSERT_NE( stackL, nullptr );
    // The conversion reaches inside the stack: the stack becomes its 8-bit kind and the layer
    // within it does too.
    EXPECT_STREQ( stackL->layer( 0 ).classId().name(), "vin_ClinActInt8Layer" );
    EXPECT_EQ( errorText( [ & ] { convertedL.checkIntegrity(); } ), "(no error)" );
    // Because reading converts the network, an object that is no network already fails there,
    // while the float feature leaves that to checkIntegrity().
    EXPECT_NE( errorText( [] { loadFrom( "vin_Int8Feature 1.00 { net = vin_ImageSize 1.00 { w = 1 h = 1 } }" ); } )
                   .find( "esm_InStream& vin_Int8Feature::read( esm_InStream& inA ):\ninvalid network (vin_ImageSize)" ),
               std::string::npos );
    // A float network without a twin raises its own error.
    EXPECT_NE( errorText( [] {
                   loadFrom( "vin_Int8Feature 1.00 { net = vin_BiasedFermiLayer 1.00 { r area = vin_ImageSize 1.00 { w = 1 "
                             "h = 1 } bias = vin_Image 1.00 width = 1 height = 1 0 } }" );
               } ).find( "function is not available in vin_BiasedFermiLayer" ),
               std::string::npos );
    EXPECT_EQ( errorText( [ & ] { featureL.roll( 1 ); } ),
               "ert_Error void vin_Int8Feature::roll( float angleA ):\nFunction is not implemented" );
}
