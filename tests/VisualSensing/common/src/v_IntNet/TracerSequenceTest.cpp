/*
 * Drives a sequence of tracers that evaluates its members in order on one way point and stops once
 * a member returns a non-zero result. The tests mostly fill it with recording tracers, act on the
 * sequence, and then read what each member noted through recorder(). Scripted members take over
 * where the order of calls and the difference between result and status matter. Shared data are
 * followed by address, because reading and copying must attach the set the new sequence itself
 * holds. Error cases compare the raised text and then check that the target is unchanged or that
 * no member was run.
 */
#include "v_IntNet/TracerSequence.h"

#include <string>
#include <vector>

#include "Basic/KeyedSet.h"
#include "Basic/ValueObj.h"
#include "IntNetTest.h"
#include "support/ErrorText.h"
#include "support/TestTracers.h"

namespace
{

using TracerSequenceTest = IntNetTest;

// Sets the way point's status and stage as scripted, returns its own result
// and logs its name into a shared list.
class Scripted : public vyp_RecordingTracer
{
public:
    // Only a reference to the log is kept, so the vector must outlive every tracer built on it.
    Scripted( std::vector< char >& logA, char nameA, int32 resultA, int32 statusA )
        : logE( logA ), nameE( nameA ), resultE( resultA ), scriptedStatusE( statusA )
    {
    }
    // Being const does not stop the push into logE, since the vector lies outside the object.
    // Result and status are scripted separately so that a test can tell which of the two ends the
    // sequence.
    int32 evaluate( const eim_ByteImage&, vlf_WayPoint& wayPointA ) const override
    {
        logE.push_back( nameE );
        wayPointA.statusE = scriptedStatusE;
        // Adds to the stage it finds instead of setting it, so the final stage counts the members
        // that ran on the same way point.
        wayPointA.stageE += 10;
        return resultE;
    }

    std::vector< char >& logE;
    char nameE;
    int32 resultE;
    int32 scriptedStatusE;
};

// The reference points into the sequence and is valid only while that member stays in place. The
// index must be in range and the member a recording tracer. A const sequence still gives a mutable
// tracer.
vyp_RecordingTracer& recorder( const vin_TracerSequence& sequenceA, int32 indexA )
{
    return *ebs_cast< vyp_RecordingTracer >( sequenceA.tracerArrE[ indexA ].objectPtr() );
}

// A sequence of recording tracers answering the statuses.
vin_TracerSequence sequenceOf( std::initializer_list< int32 > statusesA )
{
    vin_TracerSequence sequenceL;
    for( int32 statusL : statusesA )
    {
        vyp_RecordingTracer tracerL;
        tracerL.statusE = statusL;
        // tracerL dies at the end of each pass, so the appended reference has to hold an object of
        // its own.
        sequenceL.tracerArrE.append() = tracerL;
    }
    return sequenceL;
}

// Returned by value, so each holder builds its own set with equal content but a different address.
// The tests rely on this when they compare attached pointers.
ebs_ObjectSSet sharedSet()
{
    ebs_ObjectSSet setL;
    setL.setObject( ebs_String( "net" ), ebs_IntObj( 7 ) );
    return setL;
}

// Compared character by character with the written form of sequenceOf( { 0, -1 } ) at patch size
// 24 x 20, so tabs, padding and the blanks after NULL all count. A change of those values in
// StoredForms needs the same change here.
const char* const textS = "vin_TracerSequence 1.01\n"
                          "{\n"
                          "\ttracer arr =    ebs_ObjectArr size = 2\n"
                          "\tebs_ObjectRef to vyp_RecordingTracer 1.00\n\tstatus = 0\n\n"
                          "\tebs_ObjectRef to vyp_RecordingTracer 1.00\n\tstatus = -1\n\n"
                          "\tref graph ref = ebs_ObjectRef to NULL \n"
                          "\tspecs ref =     ebs_ObjectRef to NULL \n"
                          "\tsample size =   vlf_PatchSize 1.00\n"
                          "\twidth =           24\n"
                          "\theight =          20\n"
                          "\tshared data =   ebs_ObjectRef to NULL \n"
                          "}\n";

} // namespace

TEST_F( TracerSequenceTest, EvaluationStopsAtTheFirstNonZeroResult )
{
    struct Script
    {
        char name;
        int32 result, status;
    };
    // Each member adds 10 to the stage; the way point arrives with status -3
    // and stage 4.
    const struct Case
    {
        const char* what;
        std::vector< Script > members;
        // Expected both as the return value and as the way point's final status, so evaluate has
        // to answer with the status and not with the member's result. With a = { result 5, status
        // 0 } the 5 stops the sequence before b, yet 0 is returned.
        int32 returned;
        const char* evaluated;
        // 4 on arrival plus 10 per evaluated member: three members give 34, two give 24, and an
        // empty sequence leaves 4.
        int32 stage;
    } casesL[] = {
        { "all accept", { { 'a', 0, 0 }, { 'b', 0, 0 }, { 'c', 0, 0 } }, 0, "abc", 34 },
        { "the second rejects", { { 'a', 0, 0 }, { 'b', -1, -1 }, { 'c', 0, 0 } }, -1, "ab", 24 },
        { "a non-zero result leaving status 0", { { 'a', 5, 0 }, { 'b', 0, -1 } }, 0, "a", 14 },
        { "status -1 with result 0 goes on", { { 'a', 0, -1 }, { 'b', 0, 0 } }, 0, "ab", 24 },
        { "no members", {}, -3, "", 4 },
    };
    const eim_ByteImage imageL( 8, 8 );
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.what );
        // Declared before sequenceL so that it is destroyed after it; the members refer to this
        // log.
        std::vector< char > logL;
        vin_TracerSequence sequenceL;
        // Each member is constructed directly in its new slot with the log passed along, and the
        // appending order is the order of evaluation.
        for( const Script& sL : caseL.members )
            ert_holdNew< Scripted >( sequenceL.tracerArrE.append().ptr(), logL, sL.name, sL.result, sL.status );
        vlf_WayPoint pointL;
        // No script uses -3, so getting it back from the empty sequence shows that the incoming
        // status was passed through and not replaced by a default such as 0.
        pointL.statusE = -3;
        pointL.stageE = 4;
        EXPECT_EQ( sequenceL.evaluate( imageL, pointL ), caseL.returned );
        EXPECT_EQ( std::string( logL.begin(), logL.end() ), caseL.evaluated );
        EXPECT_EQ( pointL.stageE, caseL.stage );
        EXPECT_EQ( pointL.statusE, caseL.returned );
    }
}

TEST_F( TracerSequenceTest, StoredForms )
{
    vin_TracerSequence sequenceL = sequenceOf( { 0, -1 } );
    sequenceL.sampleSizeE = vlf_PatchSize( 24, 20 );
    EXPECT_EQ( writeToString( sequenceL, esm_IO_ASCII ), textS );

    // Fields in any order, the patch size in its short form; those not given
    // keep their values.
    vin_TracerSequence readL;
    // The text read next has no sample size, so this value must survive; the width of 3 is checked
    // below.
    readL.sampleSizeE = vlf_PatchSize( 3, 4 );
    readInto( readL, "vin_TracerSequence 1.01 { specs ref = vlf_Specs 1.01 tilt = 1 pan = 2 roll = 3 tilt dev = 0 "
                     "pan dev = 0 roll dev = 0 trans dev = 4 scale dev = -1 ref distance = vde_RefDistance 1.00 "
                     "id1 = 0 id2 = 1 value = 12 "
                     "tracer arr = ebs_ObjectArr size = 1 vyp_RecordingTracer 1.00 status = -2 }",
              esm_IO_ASCII );
    ASSERT_EQ( readL.tracerArrE.size(), 1 );
    EXPECT_EQ( recorder( readL, 0 ).statusE, -2 );
    EXPECT_EQ( readL.sampleSizeE.widthE, 3 );
    vlf_Specs specsL;
    readL.getSpecs( specsL ); // specs without a reference graph
    EXPECT_EQ( specsL.transDevE, 4.0f );
    EXPECT_EQ( specsL.refDistanceE.valueE, 12.0f );
    // "sample" is only the beginning of a field name and is not accepted for it. The reader then
    // expects the closing brace, and the failed read leaves the one member in place.
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vin_TracerSequence 1.01 { sample = ( 1, 2 ) }", esm_IO_ASCII ); } )
                   .find( "'}' expected" ),
               std::string::npos );
    EXPECT_EQ( readL.tracerArrE.size(), 1 );

    // Both modes read what they write.
    ert_holdNew< ebs_ObjectSSet >( sequenceL.sharedDataE.ptr(), sharedSet() );
    ert_holdNew< vlf_Specs >( sequenceL.specsRefE.ptr() );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vin_TracerSequence backL = roundTrip( sequenceL, modeL );
        // Writing both sequences again compares all stored fields at once, without needing an
        // equality operator.
        EXPECT_EQ( writeToString( backL, modeL ), writeToString( sequenceL, modeL ) );
        EXPECT_EQ( backL.sampleSizeE.heightE, 20 );
        ASSERT_NE( backL.sharedDataE.objectPtr(), nullptr );
        // Exactly one entry is expected, and it must be the set backL holds, not the one in
        // sequenceL. As the shared data are stored after the members, the members can be given
        // them only once the whole sequence is read.
        EXPECT_EQ( recorder( backL, 1 ).attachedE, std::vector< const ebs_Object* >{ backL.sharedDataE.objectPtr() } );
    }

    // Binary data of version 1.00 end before the shared data: the same bytes
    // without the last reference, under version 100.
    sequenceL.sharedDataE.clear();
    std::string oldL = writeToString( sequenceL, esm_IO_BINARY );
    const std::string nullRefL = writeToString( ebs_ObjectRef(), esm_IO_BINARY );
    // Proves that the bytes about to be removed are the null reference and nothing else. If a
    // field were ever written after the shared data, the test would stop here instead of building
    // wrong old data.
    ASSERT_EQ( oldL.substr( oldL.size() - nullRefL.size() ), nullRefL );
    oldL.resize( oldL.size() - nullRefL.size() );
    // The version is four bytes from offset 6, lowest byte first: 0x65 is 101. The explicit length
    // of 4 is needed because the literal contains zero bytes. As 100 also fits into one byte,
    // changing the first one is enough.
    ASSERT_EQ( oldL.substr( 6, 4 ), std::string( "\x65\0\0\0", 4 ) );
    oldL[ 6 ] = 100;
    vin_TracerSequence oldSequenceL;
    // Set before reading, because data of version 1.00 say nothing about shared data and so must
    // not clear them.
    ert_holdNew< ebs_ObjectSSet >( oldSequenceL.sharedDataE.ptr(), sharedSet() );
    esm_InMemStream inL( oldL.data(), int64( oldL.size() ), esm_IO_BINARY );
    inL >> oldSequenceL;
    // The read must consume the old data exactly. Bytes left over would mean that a field was
    // missed.
    EXPECT_EQ( inL.getOrEnd(), -1 );
    ASSERT_EQ( oldSequenceL.tracerArrE.size(), 2 );
    EXPECT_EQ( recorder( oldSequenceL, 1 ).statusE, -1 );
    // The shared data held stay, and are handed to the new members.
    EXPECT_EQ( recorder( oldSequenceL, 0 ).attachedE,
               std::vector< const ebs_Object* >{ oldSequenceL.sharedDataE.objectPtr() } );
    // Version 1.00 without shared data attaches nothing.
    vin_TracerSequence plainL;
    readInto( plainL, oldL, esm_IO_BINARY );
    EXPECT_TRUE( plainL.sharedDataE.isNull() );
    EXPECT_TRUE( recorder( plainL, 0 ).attachedE.empty() );
}

TEST_F( TracerSequenceTest, SharedDataAndTilingReachEveryMember )
{
    vin_TracerSequence sequenceL = sequenceOf( { 0, 0 } );
    ert_holdNew< ebs_ObjectSSet >( sequenceL.sharedDataE.ptr(), sharedSet() );
    ert_holdNew< egp_SpatialGraph >( sequenceL.refGraphRefE.ptr() );
    // Empty, since only its address matters. It differs from the set the sequence holds, so the
    // checks show that the members get the argument and not the sequence's own shared data.
    const ebs_ObjectSSet otherL;
    sequenceL.attachSharedData( otherL );
    sequenceL.detachSharedData( otherL );
    const eim_ByteImage imageL( 9, 7 );
    ets_IntRectArr regionsL;
    regionsL.size( 1 );
    regionsL[ 0 ] = ets_IntRect( 1, 2, 3, 4 );
    // Position, step and count differ between x and y, so a swapped pair of arguments would show
    // up in the comparison below.
    sequenceL.initTiling( imageL, -4, -3, 4, 5, 3, 2, 0, regionsL );
    for( int32 iL = 0; iL < 2; ++iL )
    {
        const vyp_RecordingTracer& tracerL = recorder( sequenceL, iL );
        EXPECT_EQ( tracerL.attachedE, std::vector< const ebs_Object* >{ &otherL } );
        EXPECT_EQ( tracerL.detachedE, std::vector< const ebs_Object* >{ &otherL } );
        ASSERT_EQ( tracerL.tilingsE.size(), 1u );
        const vyp_RecordingTracer::Tiling& tL = tracerL.tilingsE[ 0 ];
        EXPECT_EQ( std::vector< int32 >( { tL.width, tL.height, tL.x0, tL.y0, tL.xStep, tL.yStep, tL.xSteps, tL.ySteps } ),
                   std::vector< int32 >( { 9, 7, -4, -3, 4, 5, 3, 2 } ) );
        ASSERT_EQ( tL.regions.size(), 1u );
        // The last of the rectangle's four numbers, which shows that the region's content arrived
        // and not just the number of regions.
        EXPECT_EQ( tL.regions[ 0 ].vecMaxE.yE, 4 );
    }

    // A copy clones members and shared data and attaches its own set.
    const vin_TracerSequence copyL( sequenceL );
    ASSERT_NE( copyL.sharedDataE.objectPtr(), sequenceL.sharedDataE.objectPtr() );
    for( int32 iL = 0; iL < 2; ++iL )
    {
        EXPECT_NE( &recorder( copyL, iL ), &recorder( sequenceL, iL ) );
        // The original's members had recorded otherL by now. The single entry here shows that this
        // record is not carried into the clones and that the copy attaches its own set once.
        EXPECT_EQ( recorder( copyL, iL ).attachedE, std::vector< const ebs_Object* >{ copyL.sharedDataE.objectPtr() } );
    }
    ebs_ObjectPtr holdL;
    holdL.adopt( vin_create( 0x432021 ) );
    ebs_Object& assignedL = *holdL;
    // Both sides are seen as ebs_Object, so the assignment goes through the operator that takes
    // any object and has to find out the class at run time. The same operator refuses the
    // ebs_IntObj below.
    assignedL = static_cast< const ebs_Object& >( sequenceL );
    EXPECT_EQ( ebs_cast< vin_TracerSequence >( &assignedL )->tracerArrE.size(), 2 );
    EXPECT_EQ( errorText( [ & ] { assignedL = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& vin_TracerSequence::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'vin_TracerSequence&'" );

    // free keeps the shared data only.
    sequenceL.free();
    EXPECT_EQ( sequenceL.tracerArrE.size(), 0 );
    EXPECT_TRUE( sequenceL.refGraphRefE.isNull() );
    EXPECT_FALSE( sequenceL.sharedDataE.isNull() );
}

TEST_F( TracerSequenceTest, GraphSpecsAndSampleSize )
{
    vin_TracerSequence sequenceL;
    sequenceL.sampleSizeE = vlf_PatchSize( 28, 30 );
    egp_SpatialGraph graphL;
    vlf_Specs specsL;
    EXPECT_EQ( errorText( [ & ] { sequenceL.getRefGraph( graphL ); } ),
               "ert_Error void vin_TracerSequence::getRefGraph( egp_SpatialGraph& graphA ) const:\nno ref graph specified" );
    EXPECT_EQ( errorText( [ & ] { sequenceL.getSpecs( specsL ); } ),
               "ert_Error void vin_TracerSequence::getSpecs( vlf_Specs& specsA ) const:\nno specs specified" );
    // Setting specs or a graph is left to the base class, whose message names the class of the
    // actual object. Here both are given through the public references instead.
    EXPECT_EQ( errorText( [ & ] { sequenceL.specs( specsL ); } ),
               "ert_Error void vlf_Tracer::specs( const vlf_Specs& specsA ):\nFunction is not available in "
               "vin_TracerSequence\n" );
    EXPECT_EQ( errorText( [ & ] { sequenceL.refGraph( graphL ); } ),
               "ert_Error void vlf_Tracer::refGraph( const egp_SpatialGraph& graphA ):\nFunction is not available in "
               "vin_TracerSequence\n" );
    EXPECT_EQ( sequenceL.sampleSize().widthE, 28 );
    EXPECT_EQ( sequenceL.sampleSize().heightE, 30 );

    egp_SpatialGraph refL;
    refL.newNode().idE = 5;
    sequenceL.refGraphRefE = refL;
    sequenceL.getRefGraph( graphL );
    // Asserted, because node( 0 ) below needs at least one node.
    ASSERT_EQ( graphL.nodeCount(), 1 );
    EXPECT_EQ( graphL.node( 0 ).idE, 5 );
    // A reference to an object of another class raises the reference's error.
    sequenceL.specsRefE = ebs_IntObj( 3 );
    EXPECT_NE( errorText( [ & ] { sequenceL.getSpecs( specsL ); } ).find( "cannot cast" ), std::string::npos );
}

TEST_F( TracerSequenceTest, MembersThatAreNoTracersRaise )
{
    // Read: the sequence stays as it was.
    vin_TracerSequence readL = sequenceOf( { -4 } );
    const struct
    {
        const char* data;
        const char* expected;
    } readsL[] = {
        { "vin_TracerSequence 1.01 { tracer arr = ebs_ObjectArr size = 2 vyp_RecordingTracer 1.00 status = 0 "
          "ebs_IntObj 3 }",
          "member 1 of the tracer arr is no vlf_Tracer (ebs_IntObj)" },
        { "vin_TracerSequence 1.01 { tracer arr = ebs_ObjectArr size = 1 NULL }",
          "member 0 of the tracer arr is no vlf_Tracer (empty)" },
    };
    // readL is shared by the cases, so each failed read must leave it intact for the next. In the
    // first case member 0 is a valid tracer, and it must still not get into readL when member 1
    // fails.
    for( const auto& readL2 : readsL )
    {
        EXPECT_EQ( errorText( [ & ] { readInto( readL, readL2.data, esm_IO_ASCII ); } ),
                   std::string( "ert_Error esm_InStream& vin_TracerSequence::read( esm_InStream& inA ):\n" ) +
                       readL2.expected );
        ASSERT_EQ( readL.tracerArrE.size(), 1 );
        EXPECT_EQ( recorder( readL, 0 ).statusE, -4 );
    }

    // Set directly: assignment, evaluation, tiling and sharing refuse them
    // before any member runs.
    vin_TracerSequence badL = sequenceOf( { 0 } );
    badL.tracerArrE.append() = vlf_Specs();
    vin_TracerSequence targetL = sequenceOf( { -4 } );
    EXPECT_EQ( errorText( [ & ] { targetL = badL; } ),
               "ert_Error vin_TracerSequence& vin_TracerSequence::operator=( const vin_TracerSequence& sequenceA ):\n"
               "member 1 of the tracer arr is no vlf_Tracer (vlf_Specs)" );
    EXPECT_EQ( recorder( targetL, 0 ).statusE, -4 );
    const eim_ByteImage imageL( 4, 4 );
    vlf_WayPoint pointL;
    EXPECT_EQ( errorText( [ & ] { badL.evaluate( imageL, pointL ); } ),
               "ert_Error int32 vin_TracerSequence::evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) "
               "const:\nmember 1 of the tracer arr is no vlf_Tracer (vlf_Specs)" );
    // Member 0 could have run by itself, so its empty record shows that the whole array is checked
    // before the first evaluation. The checks at the end show the same for sharing and tiling.
    EXPECT_TRUE( recorder( badL, 0 ).evaluationsE.empty() );
    const ebs_ObjectSSet setL;
    EXPECT_NE( errorText( [ & ] { badL.attachSharedData( setL ); } ).find( "is no vlf_Tracer" ), std::string::npos );
    EXPECT_NE( errorText( [ & ] { badL.initTiling( imageL, 0, 0, 1, 1, 1, 1, 0, ets_IntRectArr() ); } )
                   .find( "is no vlf_Tracer" ),
               std::string::npos );
    EXPECT_TRUE( recorder( badL, 0 ).attachedE.empty() );
    EXPECT_TRUE( recorder( badL, 0 ).tilingsE.empty() );
}
