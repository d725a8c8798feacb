// The learning and training parameter records and the activator types.

#include "NeuralNet/LearnParam.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "NetTest.h"
#include "NeuralNet/MlpNet.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

using LearnParamTest = NetTest;

// Compares whole strings, so the column padding and the trailing blanks before some line breaks
// are part of the stored form. A changed label, default or version number fails here.
TEST_F( LearnParamTest, DefaultRecordsWriteTheirLabelledText )
{
    EXPECT_EQ( writeToString( enn_LearnParam(), esm_IO_ASCII ), "enn_LearnParam enn_LearnParam version = 1.00 \n" );
    // The derived record writes its base's version line first and its own after it. The two
    // versions are checked separately on reading, which the newer-version cases below rely on.
    EXPECT_EQ( writeToString( enn_MlpLearnParam(), esm_IO_ASCII ),
               "enn_MlpLearnParam enn_LearnParam version = 1.00 \nenn_MlpLearnParam version = 1.00 \n"
               "learn factor =     0.01\ndecay factor =    0\nmomentum factor = 0\n" );
    EXPECT_EQ( writeToString( enn_AdaBoostParam(), esm_IO_ASCII ),
               "enn_AdaBoostParam enn_AdaBoostParam version = 1.00\nmax classifiers =  0\nmin weight =       0\n"
               "seed network =     ebs_ObjectRef to NULL \nseed learn param = ebs_ObjectRef to NULL \n" );
    EXPECT_EQ( writeToString( enn_TrainParam(), esm_IO_ASCII ),
               "enn_TrainParam enn_TrainParam version = 1.01\nno improve epochs = 50\nmax epochs =        100\n"
               "min error =         0\ntest fraction =     0.25\nshuffle =           true\n" );
    EXPECT_EQ( writeToString( enn_ActivityScheme(), esm_IO_ASCII ),
               "enn_ActivityScheme enn_ActivityScheme version = 1.00\npos distance =    0\nneg distance =    0\n"
               "pattern type =    0\npositions =        0\nborder distance = 0\n" );
}

// Each scalar field gets a value other than its default, so a field lost in writing or reading
// falls back to the default and fails the comparison. The fractions are sums of powers of two,
// such as 0.0625, and survive the decimal text exactly.
TEST_F( LearnParamTest, RecordsReadBackInBothModes )
{
    enn_MlpLearnParam mlpL( 0.25f, 0.5f, -2 );
    enn_TrainParam trainL;
    trainL.noImproveEpochsE = 3;
    trainL.maxEpochsE = 7;
    trainL.minErrorE = 0.125f;
    trainL.testFractionE = 0.5f;
    trainL.shuffleE = false;
    enn_ActivityScheme schemeL;
    schemeL.posDistanceE = 1.5f;
    schemeL.negDistanceE = -2;
    schemeL.patternTypeE = 4;
    schemeL.positionsE = 9;
    schemeL.borderDistanceE = 0.75f;
    enn_AdaBoostParam boostL;
    boostL.maxClassifiersE = 12;
    boostL.minWeightE = 0.0625f;
    boostL.seedNetworkE = enn_MlpNode();
    boostL.seedLearnParamE = mlpL;
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        enn_MlpLearnParam mlpBackL;
        readInto( mlpBackL, writeToString( mlpL, modeL ), modeL );
        EXPECT_TRUE( mlpBackL == mlpL );
        enn_TrainParam trainBackL;
        readInto( trainBackL, writeToString( trainL, modeL ), modeL );
        EXPECT_TRUE( trainBackL == trainL );
        enn_ActivityScheme schemeBackL;
        readInto( schemeBackL, writeToString( schemeL, modeL ), modeL );
        EXPECT_TRUE( schemeBackL == schemeL );
        // This record's equality ignores its fields, so a comparison with boostL would prove
        // nothing. The members are checked one by one instead.
        enn_AdaBoostParam boostBackL;
        readInto( boostBackL, writeToString( boostL, modeL ), modeL );
        EXPECT_EQ( boostBackL.maxClassifiersE, 12 );
        EXPECT_EQ( boostBackL.minWeightE, 0.0625f );
        // ASSERT rather than EXPECT, because the next line dereferences the pointer and a null
        // reference has to end the test here.
        ASSERT_FALSE( boostBackL.seedNetworkE.isNull() );
        // The reference must come back as an object of the stored class. The class id is all that
        // is compared of the seed network.
        EXPECT_EQ( boostBackL.seedNetworkE.objectPtr()->classId().id(), uint32( enn_ID_MLP_NODE ) );
        ASSERT_FALSE( boostBackL.seedLearnParamE.isNull() );
        EXPECT_TRUE( *boostBackL.seedLearnParamE.objectPtr() == mlpL );
    }
}

// Reading accepts a version older than the current one and refuses a newer one. Both are decided
// by the version in the header line.
TEST_F( LearnParamTest, OldAndNewerVersions )
{
    // A training record of version 1.00 has three fields; the others keep
    // their defaults.
    enn_TrainParam oldL;
    readInto( oldL,
              "enn_TrainParam enn_TrainParam version = 1.00\nno improve epochs = 5\nmax epochs = 6\nmin error = 0.5\n",
              esm_IO_ASCII );
    EXPECT_EQ( oldL.noImproveEpochsE, 5 );
    EXPECT_EQ( oldL.maxEpochsE, 6 );
    EXPECT_EQ( oldL.minErrorE, 0.5f );
    EXPECT_EQ( oldL.testFractionE, 0.25f );
    EXPECT_TRUE( oldL.shuffleE );
    enn_TrainParam trainL;
    enn_ActivityScheme schemeL;
    enn_AdaBoostParam boostL;
    enn_MlpLearnParam mlpL;
    enn_LearnParam learnL;
    // Each text stops after a header one step above the written version, so the error has to come
    // from the version check and not from a missing field. The enn_MlpLearnParam case keeps its
    // base line at 1.00, which lets the read get past the base and reach the derived check.
    const struct
    {
        ebs_Object* object;
        const char* text;
    } newerL[] = {
        { &trainL, "enn_TrainParam enn_TrainParam version = 1.02\n" },
        { &schemeL, "enn_ActivityScheme enn_ActivityScheme version = 1.01\n" },
        { &boostL, "enn_AdaBoostParam enn_AdaBoostParam version = 1.01\n" },
        { &mlpL, "enn_MlpLearnParam enn_LearnParam version = 1.00 \nenn_MlpLearnParam version = 1.01 \n" },
        { &learnL, "enn_LearnParam enn_LearnParam version = 1.01 \n" },
    };
    for( const auto& caseL : newerL )
        EXPECT_NE( errorText( [ & ] { readInto( *caseL.object, caseL.text, esm_IO_ASCII ); } )
                       .find( "is newer than version number" ),
                   std::string::npos )
            << caseL.text;
}

TEST_F( LearnParamTest, Equalities )
{
    const enn_MlpLearnParam baseL;
    EXPECT_TRUE( enn_MlpLearnParam() == baseL );
    // Each of these three records differs from the default in one factor, so together they show
    // that every factor takes part in the comparison.
    EXPECT_FALSE( enn_MlpLearnParam( 0.02f, 0, 0 ) == baseL );
    EXPECT_FALSE( enn_MlpLearnParam( 0.01f, 0.1f, 0 ) == baseL );
    EXPECT_FALSE( enn_MlpLearnParam( 0.01f, 0, 0.1f ) == baseL );
    // The base record has no fields that could differ. The class alone makes the two unequal.
    EXPECT_FALSE( enn_LearnParam() == baseL );
    EXPECT_TRUE( enn_LearnParam() == enn_LearnParam() );

    // Boosting parameters compare equal whatever their fields.
    enn_AdaBoostParam boostL;
    boostL.maxClassifiersE = 3;
    boostL.seedNetworkE = enn_MlpNet();
    EXPECT_TRUE( boostL == enn_AdaBoostParam() );
    // Ignoring the fields does not mean ignoring the class: a record of another class is still
    // unequal.
    EXPECT_FALSE( boostL == enn_TrainParam() );

    enn_TrainParam trainL;
    EXPECT_TRUE( trainL == enn_TrainParam() );
    // One changed field is enough to break equality here, unlike with the boosting record above.
    trainL.shuffleE = false;
    EXPECT_FALSE( trainL == enn_TrainParam() );
    enn_ActivityScheme schemeL;
    EXPECT_TRUE( schemeL == enn_ActivityScheme() );
    schemeL.positionsE = 1;
    EXPECT_FALSE( schemeL == enn_ActivityScheme() );
}

TEST_F( LearnParamTest, AssignmentCopiesFieldsAndClonesReferences )
{
    enn_AdaBoostParam sourceL;
    sourceL.maxClassifiersE = 4;
    sourceL.minWeightE = 0.5f;
    enn_MlpNode seedL;
    seedL.thresholdE = 2;
    sourceL.seedNetworkE = seedL;
    enn_AdaBoostParam copyL;
    // The cast selects the assignment from a general ebs_Object, which has to find out the
    // source's class at run time, instead of the class's own copy assignment.
    copyL = static_cast< const ebs_Object& >( sourceL );
    // The source's seed is changed after the copy. If the two records shared one node, the copy
    // would show 7 below instead of 2.
    static_cast< enn_MlpNode* >( sourceL.seedNetworkE.objectPtr() )->thresholdE = 7;
    EXPECT_EQ( copyL.maxClassifiersE, 4 );
    EXPECT_EQ( copyL.minWeightE, 0.5f );
    EXPECT_EQ( static_cast< enn_MlpNode* >( copyL.seedNetworkE.objectPtr() )->thresholdE, 2 );
    // A null reference is copied as null; no default object is created in its place.
    EXPECT_TRUE( copyL.seedLearnParamE.isNull() );

    // A derived record assigns to its base.
    enn_LearnParam baseL;
    // There is no expectation here: an exception from the assignment would fail the test, and that
    // is the check.
    baseL = static_cast< const ebs_Object& >( enn_MlpLearnParam() );

    struct Case
    {
        ebs_Object* target;
        const char* text;
    };
    enn_LearnParam learnL;
    enn_MlpLearnParam mlpL;
    enn_TrainParam trainL;
    enn_ActivityScheme schemeL;
    // One enn_TrainParam serves as the wrong source for all four targets. It cannot be a target in
    // this table, since assigning it to itself is valid, so it gets its own check with schemeL
    // below. The texts differ in the blank before the colon, and the comparison is exact.
    const Case casesL[] = {
        { &learnL, "ert_Error ebs_Object& enn_LearnParam::operator=( const ebs_Object& objectA ): cannot convert class "
                   "'enn_TrainParam&' into 'enn_LearnParam&'" },
        { &mlpL, "ert_Error ebs_Object& enn_MlpLearnParam::operator=( const ebs_Object& objectA ): cannot convert class "
                 "'enn_TrainParam&' into 'enn_MlpLearnParam&'" },
        { &copyL, "ert_Error ebs_Object& enn_AdaBoostParam::operator=( const ebs_Object& objectA ) : cannot convert "
                  "class 'enn_TrainParam&' into 'enn_AdaBoostParam&'" },
        { &schemeL, "ert_Error ebs_Object& enn_ActivityScheme::operator=( const ebs_Object& objectA ) : cannot convert "
                    "class 'enn_TrainParam&' into 'enn_ActivityScheme&'" },
    };
    for( const Case& caseL : casesL )
        EXPECT_EQ( errorText( [ & ] { *caseL.target = static_cast< const ebs_Object& >( trainL ); } ), caseL.text );
    EXPECT_EQ( errorText( [ & ] { trainL = static_cast< const ebs_Object& >( schemeL ); } ),
               "ert_Error ebs_Object& enn_TrainParam::operator=( const ebs_Object& objectA ): cannot convert class "
               "'enn_ActivityScheme&' into 'enn_TrainParam&'" );
    // The base record cannot become the derived one.
    EXPECT_EQ( errorText( [ & ] { mlpL = static_cast< const ebs_Object& >( learnL ); } ),
               "ert_Error ebs_Object& enn_MlpLearnParam::operator=( const ebs_Object& objectA ): cannot convert class "
               "'enn_LearnParam&' into 'enn_MlpLearnParam&'" );
}

// Names are matched whole. A known name with a trailing blank is refused like an unknown one, and
// the message quotes the string untrimmed.
TEST_F( LearnParamTest, ActivatorTypes )
{
    EXPECT_EQ( enn_activatorType( "enn_S_ACTIVATOR" ), 1 );
    EXPECT_EQ( enn_activatorType( "enn_Z_ACTIVATOR" ), 2 );
    for( const char* nameL : { "enn_T_ACTIVATOR", "", "enn_S_ACTIVATOR " } )
        EXPECT_EQ( errorText( [ & ] { enn_activatorType( nameL ); } ),
                   std::string( "ert_Error enn_activatorType( ebs_String stringA ): invalid string '" ) + nameL + "'" );
}
