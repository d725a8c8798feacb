/*
 * Pins the stored forms of vlf_PatchSize, vlf_WayPoint and vlf_Opinion, and how these records
 * copy, assign, compare and reset. The usual path is to fill an object by hand, write it with
 * writeToString, compare the text or bytes with a literal, and read them back with readInto.
 * Failing input goes through errorText, which hands the raised message back as a string to compare
 * or search. The tests share no objects, so they can run in any order.
 */
#include "v_LocalFeature/WayPoint.h"

#include "Basic/Error.h"
#include "Basic/ObjectRef.h"
#include "LocalFeatureTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

using WayPointTest = LocalFeatureTest;

} // namespace

TEST_F( WayPointTest, PatchSizeLongAndShortForms )
{
    const vlf_PatchSize sizeL( 28, 24 );
    const std::string textL = writeToString( sizeL, esm_IO_ASCII );
    EXPECT_EQ( textL, "vlf_PatchSize 1.00\nwidth =           28\nheight =          24\n" );
    // The binary form stores the version as the integer 100 where the text says 1.00, followed by
    // width and height as bare int32 values without their names.
    EXPECT_EQ( writeToString( sizeL, esm_IO_BINARY ), header( 0x425005 ) + le( int32( 100 ) ) + le( int32( 28 ) ) + le( int32( 24 ) ) );

    vlf_PatchSize readL;
    readInto( readL, textL, esm_IO_ASCII );
    EXPECT_EQ( readL.widthE, 28 );
    EXPECT_EQ( readL.heightE, 24 );

    // The short form carries no header and no version; writing gives the long form.
    readInto( readL, "( 28, 28 )", esm_IO_ASCII );
    EXPECT_EQ( readL.widthE, 28 );
    EXPECT_EQ( readL.heightE, 28 );
    EXPECT_EQ( writeToString( readL, esm_IO_ASCII ), "vlf_PatchSize 1.00\nwidth =           28\nheight =          28\n" );
    // Blanks inside the brackets are optional, but the comma is not: the next case leaves it out
    // and must fail.
    readInto( readL, "(3,4)", esm_IO_ASCII );
    EXPECT_EQ( readL.widthE, 3 );
    EXPECT_EQ( readL.heightE, 4 );
    EXPECT_NE( errorText( [ & ] { readInto( readL, "( 3 4 )", esm_IO_ASCII ); } ).find( "expected ','" ), std::string::npos );
}

TEST_F( WayPointTest, WayPointStoredForms )
{
    vlf_WayPoint pointL;
    // The fractions are sums of powers of two, such as 0.75 and -0.125, so they print in few
    // digits and survive the trip through text without rounding.
    pointL.posE = ets_Float2DVec( 1.5f, -2 );
    pointL.activityE = 0.25f;
    pointL.stageE = 3;
    pointL.statusE = -1;
    pointL.confidenceE = 0.75f;
    pointL.lScaleE = -0.125f;
    pointL.rollE = 10;
    pointL.tiltE = -5;
    pointL.panE = 2.5f;
    const std::string textL = writeToString( pointL, esm_IO_ASCII );
    EXPECT_EQ( textL, "vlf_WayPoint 1.00\n{\n\tpos =        ( 1.5, -2 )\n\tactivity =   0.25\n\tstage =      3\n\tstatus =     "
                      "-1\n\tconfidence = 0.75\n\tl scale =    -0.125\n\troll =       10\n\ttilt =       -5\n\tpan =        "
                      "2.5\n}\n" );
    // The binary values follow the same order as the text keys, with the position as two floats.
    // Stage and status are int32, the rest are floats.
    std::string expectedL = header( 0x425020 ) + le( int32( 100 ) ) + le( 1.5f ) + le( -2.0f ) + le( 0.25f ) +
                            le( int32( 3 ) ) + le( int32( -1 ) ) + le( 0.75f ) + le( -0.125f ) + le( 10.0f ) +
                            le( -5.0f ) + le( 2.5f );
    const std::string binL = writeToString( pointL, esm_IO_BINARY );
    EXPECT_EQ( binL, expectedL );
    // Both forms are read with esm_IO_AUTO, so the reader has to tell text from binary by the data
    // itself. Writing the result again as binary compares all the stored values at once.
    for( const std::string& dataL : { textL, binL } )
    {
        vlf_WayPoint readL;
        readInto( readL, dataL, esm_IO_AUTO );
        EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), expectedL );
    }
}

TEST_F( WayPointTest, WayPointBlockKeysInAnyOrder )
{
    // A key that the block leaves out is expected to be 0, which is what a new way point holds.
    struct Case
    {
        const char* block;
        float activity;
        int32 stage;
        float pan;
        float lScale;
    } casesL[] = {
        { "{ }", 0, 0, 0, 0 },
        { "{ pan = 4 stage = 2 activity = 1 }", 1, 2, 4, 0 },
        { "{ l scale = 0.5 pan = 1 pan = 7 }", 0, 0, 7, 0.5f },     // the last repeat wins
        { "{ stage = 1 status = -2 stage = 5 }", 0, 5, 0, 0 },      // stage and status share a prefix
        { "{ activity=3 l scale=-1 }", 3, 0, 0, -1 },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.block );
        vlf_WayPoint pointL;
        readInto( pointL, std::string( "vlf_WayPoint 1.00 " ) + caseL.block, esm_IO_ASCII );
        EXPECT_EQ( pointL.activityE, caseL.activity );
        EXPECT_EQ( pointL.stageE, caseL.stage );
        EXPECT_EQ( pointL.panE, caseL.pan );
        EXPECT_EQ( pointL.lScaleE, caseL.lScale );
    }
    // An unknown key has no message of its own: whatever is not a known key is taken for the end
    // of the block, so it gives the same error as a missing brace. The third case shows this also
    // holds after a valid key.
    for( const char* badL : { "{ scale = 1 }", "{ pan = 1", "{ pos = ( 1, 2 ) weight = 1 }" } )
    {
        SCOPED_TRACE( badL );
        vlf_WayPoint pointL;
        EXPECT_NE( errorText( [ & ] { readInto( pointL, std::string( "vlf_WayPoint 1.00 " ) + badL, esm_IO_ASCII ); } )
                       .find( "'}' expected" ),
                   std::string::npos );
    }
    vlf_WayPoint pointL;
    // The stored version may not be above the 1.00 that the class itself writes.
    EXPECT_NE( errorText( [ & ] { readInto( pointL, "vlf_WayPoint 1.01 { }", esm_IO_ASCII ); } ).find( "is newer" ),
               std::string::npos );
}

TEST_F( WayPointTest, ResetKeepsScaleAndAnglesAndRefusesWhileObjectsAreTaken )
{
    vlf_WayPoint pointL;
    pointL.activityE = 1;
    pointL.stageE = 2;
    pointL.statusE = -1;
    pointL.confidenceE = 0.5f;
    pointL.lScaleE = 0.3f;
    pointL.rollE = 20;
    pointL.tiltE = -4;
    pointL.panE = 9;
    // Every field was set to a nonzero value first, so the checks below can tell a cleared field
    // from a kept one.
    pointL.reset( ets_Float2DVec( 7, 8 ) );
    EXPECT_EQ( pointL.posE.xE, 7 );
    EXPECT_EQ( pointL.posE.yE, 8 );
    EXPECT_EQ( pointL.activityE, 0 );
    EXPECT_EQ( pointL.stageE, 0 );
    EXPECT_EQ( pointL.statusE, 0 );
    EXPECT_EQ( pointL.confidenceE, 0 );
    EXPECT_EQ( pointL.lScaleE, 0.3f );
    EXPECT_EQ( pointL.rollE, 20 );
    EXPECT_EQ( pointL.tiltE, -4 );
    EXPECT_EQ( pointL.panE, 9 );

    pointL.objectStack().push( ebs_classRow( vlf_ID_HIT ) );
    pointL.activityE = 2;
    EXPECT_EQ( errorText( [ & ] { pointL.reset( ets_Float2DVec( 1, 1 ) ); } ),
               "ert_Error void vlf_WayPoint::reset( const ets_Float2DVec& posA ):\nattempting to reset while objects are "
               "on stack" );
    // The position and activity from before the call are still there, so the refusal has to come
    // before reset changes any field.
    EXPECT_EQ( pointL.posE.xE, 7 );
    EXPECT_EQ( pointL.activityE, 2 );
    // Once the stack is empty again, the very same reset goes through.
    pointL.objectStack().pop();
    pointL.reset( ets_Float2DVec( 1, 1 ) );
    EXPECT_EQ( pointL.activityE, 0 );
}

TEST_F( WayPointTest, WayPointCopiesLeaveThePoolAlone )
{
    vlf_WayPoint sourceL;
    sourceL.posE = ets_Float2DVec( 3, 4 );
    sourceL.panE = 1;
    sourceL.objectStack().push( ebs_classRow( vlf_ID_HIT ) );
    const vlf_WayPoint copyL( sourceL );
    // The copy takes the values but starts with an empty stack, although the source holds one
    // object.
    EXPECT_EQ( copyL.objectStack().size(), 0 );
    EXPECT_EQ( copyL.posE.xE, 3 );
    vlf_WayPoint targetL;
    targetL.objectStack().push( ebs_classRow( vlf_ID_HIT ) );
    targetL.objectStack().push( ebs_classRow( vlf_ID_HIT ) );
    // The cast selects the assignment that takes any ebs_Object, which finds out the class of its
    // argument at run time.
    targetL = static_cast< const ebs_Object& >( sourceL );
    // The target keeps its own two objects; neither the count nor the content of the source's
    // stack is carried over.
    EXPECT_EQ( targetL.objectStack().size(), 2 );
    EXPECT_EQ( targetL.panE, 1 );
    // Both stacks are emptied by hand before the way points go out of scope.
    targetL.objectStack().pop( 2 );
    sourceL.objectStack().pop();
}

TEST_F( WayPointTest, OpinionStoredFormsAndDefaults )
{
    vlf_Opinion opinionL;
    // A new opinion has hit = 1 while all its other values are 0.
    EXPECT_EQ( writeToString( opinionL, esm_IO_ASCII ),
               "vlf_Opinion 1.00\nactivity =   0\nstage =      0\nstages =     0\nstatus =     0\nconfidence = 0\nhit = 1\n" );
    opinionL.activityE = -1.5f;
    opinionL.stageE = 4;
    opinionL.stagesE = 7;
    opinionL.statusE = -1;
    opinionL.confidenceE = 0.125f;
    // This differs from the default of 1, so a reader that skipped the field would be noticed.
    opinionL.hitE = 0;
    const std::string binL = writeToString( opinionL, esm_IO_BINARY );
    // Stage and stages are stored unsigned, status signed so that it can hold -1, and hit takes a
    // full int32.
    EXPECT_EQ( binL, header( 0x425003 ) + le( int32( 100 ) ) + le( -1.5f ) + le( uint32( 4 ) ) + le( uint32( 7 ) ) +
                         le( int32( -1 ) ) + le( 0.125f ) + le( int32( 0 ) ) );
    for( const std::string& dataL : { writeToString( opinionL, esm_IO_ASCII ), binL } )
    {
        vlf_Opinion readL;
        readInto( readL, dataL, esm_IO_AUTO );
        EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), binL );
    }
    // A fixed order.
    vlf_Opinion readL;
    // Unlike the way point's block, the keys cannot be swapped: reading stops at the first one
    // because activity has to lead.
    EXPECT_NE( errorText( [ & ] {
                   readInto( readL, "vlf_Opinion 1.00 stage = 0 activity = 0 stages = 0 status = 0 confidence = 0 hit = 1",
                             esm_IO_ASCII );
               } ).find( "expected 'activity ='" ),
               std::string::npos );
}

TEST_F( WayPointTest, RecordsAssignAndCompareByClass )
{
    vlf_Opinion opinionL;
    vlf_WayPoint pointL;
    vlf_PatchSize sizeL( 1, 2 );
    EXPECT_EQ( errorText( [ & ] { opinionL = static_cast< const ebs_Object& >( pointL ); } ),
               "ert_Error ebs_Object& vlf_Opinion::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vlf_WayPoint&' into 'vlf_Opinion&'" );
    EXPECT_TRUE( opinionL == vlf_Opinion() );
    // Comparing through the base class with an object of another class gives false and raises
    // nothing.
    EXPECT_FALSE( static_cast< const ebs_Object& >( opinionL ) == pointL );
    vlf_PatchSize otherL;
    otherL = static_cast< const ebs_Object& >( sizeL );
    EXPECT_EQ( otherL.heightE, 2 );
    EXPECT_TRUE( otherL == vlf_PatchSize( 5, 5 ) ); // values are not compared
}
