/*
 * Checks the default behaviour of cues, cue collections and cue images through small test classes
 * whose answers are easy to compute. The expected numbers show the arithmetic: comparing two value
 * cues multiplies their values, while a disparity returns the left value and puts left minus right
 * in x and the negative of that in y. Collections average these results over pairs, and images
 * first turn a position into a cue and then compare it. Several tests also check that a refused
 * call leaves the output arrays as they were.
 */
#include "VisualCue/Cue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/TypedArr.h"
#include "Geometry/Cluster2D.h"
#include "Tensor/FloatVec.h"
#include "Tensor/VecArr.h"
#include "VisualCue/CueArr.h"
#include "VisualCue/FloatCue.h"
#include "VisualCue/Relator.h"
#include "ValueCues.h"
#include "support/ErrorText.h"

namespace
{

class CueTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

// A cue that overrides nothing: every default shows.
class BareCue : public evc_Cue
{
};

// Answers ValueCue( x + 10 y ) anywhere.
class ValueImage : public evc_CueImage
{
public:
    int32 width() const override { return 8; }
    int32 height() const override { return 6; }
    // The returned reference points to the one member cue, which the next call overwrites, so a
    // caller has to use or copy the answer before it asks for another position.
    const evc_Cue& cue( float xA, float yA ) const override
    {
        cueE.valueE = xA + 10.0f * yA;
        return cueE;
    }
    mutable ValueCue cueE;
};

// Answers a float cue of ( x, y ) anywhere.
class FloatImage : public evc_CueImage
{
public:
    int32 width() const override { return 8; }
    int32 height() const override { return 6; }
    const evc_Cue& cue( float xA, float yA ) const override
    {
        cueE.vector().size( 2 );
        cueE.vector()[ 0 ] = xA;
        cueE.vector()[ 1 ] = yA;
        return cueE;
    }
    mutable evc_FloatCue cueE;
};

ege_Cluster2D cluster( std::initializer_list< ets_Float2DVec > pointsA )
{
    ege_Cluster2D clusterL;
    for( const ets_Float2DVec& pointL : pointsA ) clusterL.append( pointL );
    return clusterL;
}

} // namespace

TEST_F( CueTest, DefaultsRaiseWithTheOperationAndTheClasses )
{
    // Both test classes report themselves as evc_Cue, so the messages below show that name for the
    // left and for the right cue.
    BareCue cueL;
    const ValueCue otherL;
    uint32 wordsL[ 4 ] = {};
    ets_Float2DVec vecL;
    ets_FloatVec floatVecL;
    EXPECT_EQ( cueL.formatId(), -1 );
    EXPECT_EQ( cueL.score(), -1.0f );
    EXPECT_EQ( cueL.exportSize(), 0 );
    EXPECT_TRUE( cueL.trafo( 0 ).isNull() );
    EXPECT_EQ( errorText( [ & ] { cueL.score( 1.0f ); } ),
               "ert_Error void evc_Cue::score( float scoreA ):\nFunction is not available for evc_Cue.\n" );
    EXPECT_EQ( errorText( [ & ] { cueL.exportArr( wordsL, 4 ); } ),
               "ert_NotImplementedError int32 evc_Cue::exportArr( uint32* arrA, int32 arrSizeA ) const:\nFunction is "
               "not implemented in 'evc_Cue'\n" );
    EXPECT_EQ( errorText( [ & ] { cueL.importArr( wordsL, 4 ); } ),
               "ert_NotImplementedError int32 evc_Cue::importArr( const uint32* arrA, int32 arrSizeA ):\nFunction is "
               "not implemented in 'evc_Cue'\n" );
    EXPECT_EQ( errorText( [ & ] { cueL.sim( otherL ); } ),
               "ert_NotImplementedError float evc_Cue::sim( const evc_Cue& cueA ) const: cue 'evc_Cue' cannot compute "
               "similarity to 'evc_Cue'; function is not implemented" );
    EXPECT_EQ( errorText( [ & ] { cueL.disp( otherL, vecL ); } ),
               "ert_NotImplementedError float evc_Cue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cue "
               "'evc_Cue' cannot compute disparity to 'evc_Cue'; function is not implemented" );
    EXPECT_EQ( errorText( [ & ] { cueL.vec( otherL, floatVecL ); } ),
               "ert_NotImplementedError void evc_Cue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const: cue "
               "'evc_Cue' cannot compute vector relation to 'evc_Cue'; function is not implemented" );
    // The relator form asks the relator, which asks the first cue.
    const evc_Relator relatorL;
    EXPECT_EQ( ValueCue( 3.0f ).sim( ValueCue( 2.0f ), relatorL ), 6.0f );
}

TEST_F( CueTest, CollectionsAverageOverTheShorterSideOrEveryElement )
{
    const ValueCollection threeL{ 1.0f, 2.0f, 4.0f };
    const ValueCollection twoL{ 3.0f, 5.0f };
    const ValueCue singleL( 2.0f );
    struct Case
    {
        const evc_CueCollection* left;
        const evc_Cue* right;
        float sim;
        float dispSim;
        ets_Float2DVec vec;
    };
    // Two collections are paired by index up to the shorter length, so the 4 of the longer one is
    // ignored. Swapping the sides keeps the similarity but not the disparity, which averages the
    // left values: 1.5 for 1 and 2, but 4 for 3 and 5. A single cue is compared with every
    // element.
    const Case casesL[] = {
        // (1 * 3 + 2 * 5) / 2; disp: values 1, 2 averaged, vectors (-2, 2) + (-3, 3) halved.
        { &threeL, &twoL, 6.5f, 1.5f, ets_Float2DVec( -2.5f, 2.5f ) },
        { &twoL, &threeL, 6.5f, 4.0f, ets_Float2DVec( 2.5f, -2.5f ) },
        // (2 + 4 + 8) / 3; disp vectors (-1, 1) + (0, 0) + (2, -2), times float( 1.0 / 3 ).
        { &threeL, &singleL, 14.0f / 3.0f, 7.0f / 3.0f, ets_Float2DVec( float( 1.0 / 3 ), -float( 1.0 / 3 ) ) },
    };
    for( const Case& caseL : casesL )
    {
        EXPECT_FLOAT_EQ( caseL.left->sim( *caseL.right ), caseL.sim );
        // Starts at 9 so that a disparity which added to the vector instead of replacing it would
        // fail.
        ets_Float2DVec vecL( 9.0f, 9.0f );
        EXPECT_FLOAT_EQ( caseL.left->disp( *caseL.right, vecL ), caseL.dispSim );
        EXPECT_FLOAT_EQ( vecL.xE, caseL.vec.xE );
        EXPECT_FLOAT_EQ( vecL.yE, caseL.vec.yE );
    }
    const ValueCollection emptyL{};
    ets_Float2DVec vecL( 9.0f, 9.0f );
    EXPECT_EQ( emptyL.sim( threeL ), 0.0f );
    EXPECT_EQ( emptyL.disp( singleL, vecL ), 0.0f );
    EXPECT_EQ( vecL.xE, 0.0f );
    EXPECT_EQ( vecL.yE, 0.0f );
    EXPECT_TRUE( emptyL.trafo( 7 ).isNull() );
    EXPECT_FALSE( threeL.trafo( 7 ).isNull() ); // the first element's
}

TEST_F( CueTest, CollectionDispArrChecksTheOtherSideFirst )
{
    const ValueCollection threeL{ 1.0f, 2.0f, 4.0f };
    const ValueCollection twoL{ 3.0f, 5.0f };
    ets_Float2DVecArr vecsL;
    ebs_FloatArr simsL;
    // The left side has two cues and the right three, which is enough. Element 1 pairs 5 with 2,
    // giving a similarity of 5 and an x of 3.
    twoL.dispArr( threeL, vecsL, simsL );
    ASSERT_EQ( simsL.size(), 2 );
    EXPECT_EQ( simsL[ 1 ], 5.0f );
    EXPECT_EQ( vecsL[ 1 ].xE, 3.0f );
    const std::string errorL = errorText( [ & ] { threeL.dispArr( twoL, vecsL, simsL ); } );
    EXPECT_NE( errorL.find( "cueA holds 2 cues, fewer than the 3 of *this" ), std::string::npos ) << errorL;
    EXPECT_EQ( simsL.size(), 2 );
    EXPECT_EQ( vecsL.size(), 2 );
}

TEST_F( CueTest, CueImageAnswersBothOrdersAndWholeClusters )
{
    const ValueImage imageL;
    const ValueCue twoL( 2.0f );
    ets_Float2DVec vecL;
    // At (1, 2) the image cue has the value 1 + 10 * 2 = 21, so both orders give 21 * 2 = 42.
    EXPECT_EQ( imageL.sim( 1.0f, 2.0f, twoL ), 42.0f );
    EXPECT_EQ( imageL.sim( twoL, 1.0f, 2.0f ), 42.0f );
    // The order matters for the disparity: with the image first the result is 21 and x is 21 - 2 =
    // 19, with the cue first they are 2 and -19.
    EXPECT_EQ( imageL.disp( 1.0f, 2.0f, twoL, vecL ), 21.0f );
    EXPECT_EQ( vecL.xE, 19.0f );
    EXPECT_EQ( imageL.disp( twoL, 1.0f, 2.0f, vecL ), 2.0f );
    EXPECT_EQ( vecL.xE, -19.0f );
    EXPECT_TRUE( imageL.acceptsCueClass( ebs_classRow( evc_ID_CUE_COLLECTION ) ) );
    EXPECT_FALSE( imageL.acceptsCueClass( ebs_classRow( evc_ID_RELATOR ) ) );
    EXPECT_STREQ( imageL.collectionClass().name(), "evc_CueArr" );
    EXPECT_EQ( imageL.cacheVeto( twoL, 3 ), 0 );

    // The points give the image values 1 and 10. They pair with the cues 2 and 3, so the
    // similarities are 2 and 30, and the extra cue 5 is not used.
    const ege_Cluster2D pointsL = cluster( { ets_Float2DVec( 1.0f, 0.0f ), ets_Float2DVec( 0.0f, 1.0f ) } );
    const ValueCollection cuesL{ 2.0f, 3.0f, 5.0f };
    ebs_FloatArr simsL;
    ets_Float2DVecArr vecsL;
    imageL.simArr( pointsL, cuesL, simsL );
    ASSERT_EQ( simsL.size(), 2 );
    EXPECT_EQ( simsL[ 0 ], 2.0f );
    EXPECT_EQ( simsL[ 1 ], 30.0f );
    // With the cues on the left, element 1 is 3 against 10, so the result is 3 and x is -7; the
    // swapped call below gives 10 and 7.
    imageL.dispArr( cuesL, pointsL, simsL, vecsL );
    ASSERT_EQ( vecsL.size(), 2 );
    EXPECT_EQ( simsL[ 1 ], 3.0f );
    EXPECT_EQ( vecsL[ 1 ].xE, -7.0f );
    imageL.dispArr( pointsL, cuesL, simsL, vecsL );
    EXPECT_EQ( simsL[ 1 ], 10.0f );
    EXPECT_EQ( vecsL[ 1 ].xE, 7.0f );

    // A collection shorter than the cluster is refused before any output
    // changes, in all four forms.
    const ValueCollection oneL{ 4.0f };
    // Relies on both arrays still holding two entries from the calls above, so the refused calls
    // must come after them.
    const auto checkL = [ & ]( auto callA ) {
        const std::string errorL = errorText( callA );
        EXPECT_NE( errorL.find( "the collection holds 1 cues for 2 cluster points" ), std::string::npos ) << errorL;
        EXPECT_EQ( simsL.size(), 2 );
        EXPECT_EQ( vecsL.size(), 2 );
    };
    checkL( [ & ] { imageL.simArr( pointsL, oneL, simsL ); } );
    checkL( [ & ] { imageL.simArr( oneL, pointsL, simsL ); } );
    checkL( [ & ] { imageL.dispArr( pointsL, oneL, simsL, vecsL ); } );
    checkL( [ & ] { imageL.dispArr( oneL, pointsL, simsL, vecsL ); } );

    // Being an evc_CueCollection is not enough for the default extraction: this target is refused,
    // while the evc_CueArr in the next test is filled.
    ValueCollection targetL{};
    EXPECT_EQ( errorText( [ & ] { imageL.extractCues( pointsL, targetL ); } ),
               "ert_Error virtual evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
               "outCueCollectionA ) const: cannot store extracted cues into 'evc_CueCollection'" );
}

TEST_F( CueTest, TheDefaultExtractionFillsCueArrays )
{
    const FloatImage imageL;
    evc_CueArr arrL;
    EXPECT_EQ( &imageL.extractCues( cluster( { ets_Float2DVec( 1.0f, 2.0f ), ets_Float2DVec( 3.0f, 4.0f ),
                                               ets_Float2DVec( 5.0f, 6.0f ) } ),
                                    arrL ),
               &arrL );
    ASSERT_EQ( arrL.size(), 3 );
    for( int32 iL = 0; iL < 3; ++iL )
    {
        const evc_FloatCue* cueL = ebs_cast< evc_FloatCue >( &arrL.cue( iL ) );
        ASSERT_NE( cueL, nullptr );
        ASSERT_EQ( cueL->vector().size(), 2 );
        // Point iL is ( 2 * iL + 1, 2 * iL + 2 ), for example (3, 4) at index 1. Three different
        // pairs show that the array does not hold three references to the image's one cue.
        EXPECT_EQ( cueL->vector()[ 0 ], float( 2 * iL + 1 ) );
        EXPECT_EQ( cueL->vector()[ 1 ], float( 2 * iL + 2 ) );
    }
    // The cues of an image whose class is not created by id: the array keeps
    // what it held.
    const ValueImage valueImageL;
    EXPECT_EQ( errorText( [ & ] { valueImageL.extractCues( cluster( { ets_Float2DVec( 1.0f, 0.0f ) } ), arrL ); } ),
               "ert_Error ebs_Object* evc_create( uint32 classIdA ): creation of class 'evc_Cue' is disabled or not "
               "implemented" );
    EXPECT_EQ( arrL.size(), 3 );
    // An empty cluster is valid input and empties the array, unlike the failed call before it.
    imageL.extractCues( ege_Cluster2D(), arrL );
    EXPECT_EQ( arrL.size(), 0 );
}
