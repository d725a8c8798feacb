/*
 * Drives vde_DetectorModule with a detector that records its calls and answers with prepared
 * detections. A frame goes in through in, which runs the detector once; each out then hands on one
 * detection, best activity first, until a carrier that is not approved ends the list. The other
 * tests cover the text commands and the flags that unlock them, the exact error texts, and the
 * stored forms of several versions. Calls are read back from the module's own detector through
 * recorder, and drain collects what out delivers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/ObjectPtr.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ImageInfo.h"
#include "Processing/GeneralModule.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"
#include "ModuleTest.h"
#include "v_Detector/DetectorModule.h"

namespace
{

using Call = vyp_RecordingDetector::Call;

class DetectorModuleTest : public ModuleTest
{
};

// Part of the expected error texts, so it must match the signature that execute reports character
// for character.
const char* executeSignature = "const void* vde_DetectorModule::execute( const ebs_String& commandA, const void* argPtrA )";

// A detection at ( x, y ) of scale s with the activity and angles given.
vde_DetInfo detection( float xA, float yA, float sA, float actA, float rollA = 0, float tiltA = 0, float panA = 0 )
{
    // The constructor takes activity, tilt, pan and roll in that order, while this helper puts
    // roll first, so the angles are reordered here.
    return vde_DetInfo( ets_Float3DVec( xA, yA, sA ), actA, tiltA, panA, rollA, 0, 1 );
}

// A module with a recording detector answering the detections given and
// every flag as given.
vde_DetectorModule moduleWith( const std::vector< vde_DetInfo >& answersA, bool flagsA = false )
{
    vyp_RecordingDetector detectorL;
    for( const vde_DetInfo& infoL : answersA ) detectorL.answersE.append( infoL );
    vde_DetectorModule moduleL;
    // detectorL ends with this function, but the module goes on using its detector. Tests must
    // therefore look at the one the module holds, through recorder.
    moduleL.detector( detectorL );
    for( bool* flagL : { &moduleL.allowRollChangeE, &moduleL.allowPanChangeE, &moduleL.allowTiltChangeE,
                         &moduleL.allowSensitivityChangeE, &moduleL.allowMaxObjectsChangeE } )
        *flagL = flagsA;
    return moduleL;
}

// The module must hold a vyp_RecordingDetector, because the cast result is dereferenced directly.
// A const module still gives a recorder that can be changed, which the tests use to clear calls
// and set flags.
vyp_RecordingDetector& recorder( const vde_DetectorModule& moduleA )
{
    return *ebs_cast< vyp_RecordingDetector >( moduleA.detector().objectPtr() );
}

// The defaulted comparison is exact, floats included, so expected values must come out bit for
// bit.
struct Result
{
    bool approved;
    float confidence;
    float xMin, yMin, xMax, yMax;
    bool operator==( const Result& ) const = default;
};

// Every carrier out hands out up to the first that is not approved (at most
// 10), each with its confidence and box (zeros without one).
std::vector< Result > drain( const epi_Module& moduleA )
{
    std::vector< Result > resultsL;
    // The limit keeps the loop finite if the module never hands out an unapproved carrier.
    for( int32 iL = 0; iL < 10; ++iL )
    {
        const epi_CommonDCR carrierL = moduleA.out();
        Result resultL{ carrierL.approved(), 0, 0, 0, 0, 0 };
        // Both items are optional in a carrier, so each is asked for before it is read and stays
        // zero otherwise.
        if( carrierL.contains( epi_CONFIDENCE ) ) resultL.confidence = carrierL.confidence();
        if( carrierL.contains( epi_TOOLKIT_BOUNDING_BOX ) )
        {
            const ets_FloatRect& boxL = static_cast< const ets_FloatRect& >( carrierL.object( epi_TOOLKIT_BOUNDING_BOX ) );
            resultL.xMin = boxL.vecMinE.xE;
            resultL.yMin = boxL.vecMinE.yE;
            resultL.xMax = boxL.vecMaxE.xE;
            resultL.yMax = boxL.vecMaxE.yE;
        }
        resultsL.push_back( resultL );
        // The unapproved carrier is stored before the loop ends, so the result is one longer than
        // the list of approved detections.
        if( !carrierL.approved() ) break;
    }
    return resultsL;
}

} // namespace

TEST_F( DetectorModuleTest, CommandsTranslateIntoTheDetectorsSetters )
{
    struct Case
    {
        const char* command;
        std::vector< float > floats;
        std::vector< int32 > ints;
        Call call;
    };
    // Angle commands give the two ends, and the detector gets the start and the span: -30 to 10
    // becomes ( -30, 40 ). A single roll of 45 means -45 to 45, so ( -45, 90 ). Reversed ends give
    // a span of 0, as for 10 and -30, and a reversed distance range 4000, 20 becomes 4000, 4000.
    const Case casesL[] = {
        { "set range", { 20, 4000 }, {}, { "setDistanceRange", { 20, 4000 } } },
        { "set range", { 4000, 20 }, {}, { "setDistanceRange", { 4000, 4000 } } },
        { "set scale range", { 1, 3 }, {}, { "setDistanceRange", { 1, 3 } } },
        { "set roll", { 45 }, {}, { "setRollRange", { -45, 90 } } },
        { "set roll", { -10 }, {}, { "setRollRange", { 10, 0 } } },
        { "set roll range", { -30, 10 }, {}, { "setRollRange", { -30, 40 } } },
        { "set roll range", { 10, -30 }, {}, { "setRollRange", { 10, 0 } } },
        { "set pan range", { -20, 40 }, {}, { "setPanRange", { -20, 60 } } },
        { "set tilt range", { 5, 15 }, {}, { "setTiltRange", { 5, 10 } } },
        { "set sensitivity", { 0.25f }, {}, { "setSensitivity", { 0.25f } } },
        { "set max objects", {}, { 3 }, { "setMaxObjects", { 3 } } },
    };
    // Opens every flag, since most of these commands are refused without theirs.
    vde_DetectorModule moduleL = moduleWith( {}, true );
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.command );
        recorder( moduleL ).callsE.clear();
        EXPECT_TRUE( moduleL.canExecute( caseL.command ) );
        // The argument block has no type of its own: execute reads it as floats or integers
        // depending on the command. A case without floats passes its integers, and the cast gives
        // both branches a common pointer type.
        const void* argL = caseL.floats.empty() ? static_cast< const void* >( caseL.ints.data() ) : caseL.floats.data();
        EXPECT_EQ( moduleL.execute( caseL.command, argL ), nullptr );
        // Compares the whole list, so an additional setter call would fail as well.
        EXPECT_EQ( recorder( moduleL ).callsE, std::vector< Call >{ caseL.call } );
    }
    // "set region" changes the module's scan region only, which the next
    // frame's scan gets; an empty region is accepted.
    recorder( moduleL ).callsE.clear();
    const int32 regionL[] = { 1, 2, 12, 7 };
    moduleL.execute( "set region", regionL );
    EXPECT_TRUE( recorder( moduleL ).callsE.empty() );
    EXPECT_EQ( moduleL.scanRegion(), ets_IntRect( 1, 2, 12, 7 ) );
    moduleL.in( frameCarrier( false ) );
    // The first two numbers are the frame's size, 16 x 8, and the rest is the region set above.
    EXPECT_EQ( recorder( moduleL ).callsE, ( std::vector< Call >{ { "process", { 16, 8, 1, 2, 12, 7 } } } ) );
    const int32 emptyL[] = { 3, 3, 3, 3 };
    moduleL.execute( "set region", emptyL );
    EXPECT_EQ( moduleL.scanRegion(), ets_IntRect( 3, 3, 3, 3 ) );
    // Commands are compared exactly; the tracker module's own commands are
    // not the detector module's.
    for( const char* otherL : { "Set range", "set range ", "set", "", "set conf thresh", "set hw result", "set quality" } )
    {
        EXPECT_FALSE( moduleL.canExecute( otherL ) ) << otherL;
        EXPECT_EQ( errorText( [ & ] { moduleL.execute( otherL, regionL ); } ), noFunction( otherL ) );
    }
}

TEST_F( DetectorModuleTest, GatedCommandsAndRefusals )
{
    // With the flags closed, the distance and region commands still work; the others behave like
    // unknown commands.
    vde_DetectorModule moduleL = moduleWith( {} );
    // A valid argument block, so that the refusals below come from the closed flags and not from a
    // null pointer.
    const float argsL[] = { 1, 2, 3, 4 };
    for( const char* commandL : { "set range", "set scale range", "set region" } )
        EXPECT_TRUE( moduleL.canExecute( commandL ) ) << commandL;
    for( const char* commandL :
         { "set roll", "set roll range", "set pan range", "set tilt range", "set sensitivity", "set max objects" } )
    {
        EXPECT_FALSE( moduleL.canExecute( commandL ) ) << commandL;
        EXPECT_EQ( errorText( [ & ] { moduleL.execute( commandL, argsL ); } ), noFunction( commandL ) );
    }
    EXPECT_TRUE( recorder( moduleL ).callsE.empty() );
    // Each flag opens its commands only.
    moduleL.allowMaxObjectsChangeE = true;
    EXPECT_TRUE( moduleL.canExecute( "set max objects" ) );
    EXPECT_FALSE( moduleL.canExecute( "set sensitivity" ) );
    moduleL.allowRollChangeE = true;
    // The roll flag covers both the single-angle and the two-angle command.
    EXPECT_TRUE( moduleL.canExecute( "set roll" ) );
    EXPECT_TRUE( moduleL.canExecute( "set roll range" ) );
    EXPECT_FALSE( moduleL.canExecute( "set pan range" ) );

    // A null block, an invalid region and a missing detector reach nothing.
    const int32 regionsL[][ 4 ] = { { 5, 0, 4, 10 }, { 0, 5, 10, 4 } };
    // "set max objects" gets as far as the null check because its flag was opened above; while
    // closed it would be reported as an unknown function.
    for( const char* commandL : { "set range", "set region", "set max objects" } )
        EXPECT_EQ( errorText( [ & ] { moduleL.execute( commandL, nullptr ); } ),
                   std::string( "ert_Error " ) + executeSignature + ":\nargPtrA == NULL" );
    // The first region is reversed in x only, the second in y only, so each axis needs its own
    // check.
    EXPECT_EQ( errorText( [ & ] { moduleL.execute( "set region", regionsL[ 0 ] ); } ),
               std::string( "ert_Error " ) + executeSignature +
                   ":\nInvalid scan region: xMin = 5, yMin = 0, xMax = 4, yMax = 10" );
    EXPECT_EQ( errorText( [ & ] { moduleL.execute( "set region", regionsL[ 1 ] ); } ),
               std::string( "ert_Error " ) + executeSignature +
                   ":\nInvalid scan region: xMin = 0, yMin = 5, xMax = 10, yMax = 4" );
    // The refused regions must not have been stored, not even in part.
    EXPECT_EQ( moduleL.scanRegion(), ets_IntRect() );
    EXPECT_TRUE( recorder( moduleL ).callsE.empty() );
    // bareL has no detector and wrongL holds an object of another class. execute reports both as
    // missing, whereas in names the wrong class.
    vde_DetectorModule bareL, wrongL;
    wrongL.detector( ebs_IntObj( 1 ) );
    for( vde_DetectorModule* withoutL : { &bareL, &wrongL } )
    {
        for( const char* commandL : { "set range", "set scale range" } )
            EXPECT_EQ( errorText( [ & ] { withoutL->execute( commandL, argsL ); } ),
                       std::string( "ert_Error " ) + executeSignature + ":\ndetector is missing" );
        // The region is the module's own.
        const int32 regionL[] = { 0, 0, 8, 8 };
        withoutL->execute( "set region", regionL );
        EXPECT_EQ( withoutL->scanRegion(), ets_IntRect( 0, 0, 8, 8 ) );
    }
}

TEST_F( DetectorModuleTest, DetectionsComeOutByActivityWithBoxPoseAndGraph )
{
    // The answers are not sorted by activity, 0.9, 0.3, 0.6, so the order checked below has to
    // come from the module.
    vde_DetectorModule moduleL = moduleWith( { detection( 10, 20, 2, 0.9f, 15, -5, 8 ), detection( 40, 10, 1, 0.3f ),
                                               detection( 5, 6, 0.5f, 0.6f ) } );
    epi_CommonDCR carrierL = frameCarrier( false );
    // Results of an earlier image are dropped, the rest stays.
    carrierL.set( epi_LM_ID, ebs_IntObj( 1 ) );
    carrierL.set( epi_USER1, ebs_IntObj( 2 ) );
    moduleL.in( carrierL );
    // The untouched scan region is handed on as four zeros.
    EXPECT_EQ( recorder( moduleL ).callsE, ( std::vector< Call >{ { "process", { 16, 8, 0, 0, 0, 0 } } } ) );

    // The first: act 0.9 reported as the graph's confidence, so (0.9 + 1) / 2;
    // the box from the corner over 16 x 16 patch pixels at scale 2.
    const epi_CommonDCR firstL = moduleL.out();
    EXPECT_TRUE( firstL.approved() );
    EXPECT_FLOAT_EQ( firstL.confidence(), 0.95f );
    EXPECT_FLOAT_EQ( float( firstL.imageInfo( epi_MAIN_IMAGE_INFO ).confidenceE ), 0.95f );
    EXPECT_FALSE( firstL.contains( epi_LM_ID ) );
    EXPECT_TRUE( firstL.contains( epi_USER1 ) );
    EXPECT_FALSE( firstL.contains( epi_TRACK_ID ) );
    const ebs_FloatArr& poseL = static_cast< const ebs_FloatArr& >( firstL.object( epi_POSE_INFO ) );
    // The size is asserted first because the elements are indexed next. They are stored as tilt,
    // pan, roll.
    ASSERT_EQ( poseL.size(), 3 );
    EXPECT_EQ( poseL[ 0 ], -5 );
    EXPECT_EQ( poseL[ 1 ], 8 );
    EXPECT_EQ( poseL[ 2 ], 15 );
    // The recording detector's graph: nodes at the corner and 16 x scale to
    // the right of it; two copies.
    const egp_SpatialGraph& graphL = firstL.spatialGraph( epi_MAIN_SPATIAL_GRAPH );
    ASSERT_EQ( graphL.nodeCount(), 2 );
    EXPECT_EQ( graphL.position( 0 ), ets_Float3DVec( 10, 20, 0 ) );
    EXPECT_EQ( graphL.position( 1 ), ets_Float3DVec( 42, 20, 0 ) );
    EXPECT_TRUE( firstL.spatialGraph( epi_TOOLKIT_GRAPH ) == graphL );
    // Equal content in separate objects, so changing one graph in the carrier leaves the other
    // alone.
    EXPECT_NE( &firstL.object( epi_TOOLKIT_GRAPH ), &firstL.object( epi_MAIN_SPATIAL_GRAPH ) );
    const ets_FloatRect& boxL = static_cast< const ets_FloatRect& >( firstL.object( epi_TOOLKIT_BOUNDING_BOX ) );
    EXPECT_EQ( boxL.vecMinE, ets_Float2DVec( 10, 20 ) );
    // The side is 16 x 2 = 32, which takes the corner ( 10, 20 ) to ( 42, 52 ).
    EXPECT_EQ( boxL.vecMaxE, ets_Float2DVec( 42, 52 ) );

    // Then 0.6 and 0.3; the end is not approved and keeps the last items.
    const std::vector< Result > restL = drain( moduleL );
    // Two detections remain after the first, plus the closing carrier.
    ASSERT_EQ( restL.size(), 3u );
    // Activity 0.6 gives ( 0.6 + 1 ) / 2 = 0.8. At scale 0.5 the side is 8, so the box runs from (
    // 5, 6 ) to ( 13, 14 ).
    EXPECT_EQ( restL[ 0 ], ( Result{ true, 0.8f, 5, 6, 13, 14 } ) );
    EXPECT_TRUE( restL[ 1 ].approved );
    EXPECT_FLOAT_EQ( restL[ 1 ].confidence, 0.65f );
    EXPECT_EQ( restL[ 1 ].xMax, 56 );
    EXPECT_FALSE( restL[ 2 ].approved );
    // Each result's graph came from its own detection, in the order handed out.
    std::vector< double > actsL;
    for( const Call& callL : recorder( moduleL ).callsE )
        if( callL.name == "detectionToGraph" ) actsL.push_back( float( callL.args[ 3 ] ) );
    // Three entries for four calls of out: the closing carrier asks for no graph. The recorded
    // activities are cast to float above so that they equal the widened float literals exactly.
    EXPECT_EQ( actsL, ( std::vector< double >{ 0.9f, 0.6f, 0.3f } ) );
    // The next frame starts over.
    moduleL.in( frameCarrier( false ) );
    // Three detections and the closing carrier again, although the earlier list had been used up.
    EXPECT_EQ( drain( moduleL ).size(), 4u );
}

TEST_F( DetectorModuleTest, NothingFoundAndTheDetectorsFallback )
{
    struct Case
    {
        const char* name;
        std::vector< vde_DetInfo > answers;
        // What drain returns, including the last carrier, which is not approved.
        std::vector< Result > results;
    };
    const Case casesL[] = {
        { "no detections", {}, { { false, 0, 0, 0, 0, 0 } } },
        // The fallback entry alone, not approved, confidence (-1 + 1) / 2.
        { "fallback", { detection( 2, 3, 0.25f, -1 ) }, { { false, 0, 2, 3, 6, 7 } } },
        // A best entry below 0 hides the others.
        { "all below 0", { detection( 0, 0, 1, -3 ), detection( 2, 3, 0.25f, -1 ) }, { { false, 0, 2, 3, 6, 7 } } },
        // Act 0 is not approved either, but does not cut the list.
        { "zero and above", { detection( 0, 0, 1, 0 ), detection( 1, 1, 1, 1 ) },
          { { true, 1, 1, 1, 17, 17 }, { false, 0.5f, 0, 0, 16, 16 } } },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        // A fresh module for each case, so no results or carrier items carry over.
        vde_DetectorModule moduleL = moduleWith( caseL.answers );
        moduleL.in( frameCarrier( false ) );
        EXPECT_EQ( drain( moduleL ), caseL.results );
    }
}

TEST_F( DetectorModuleTest, ColourFrameOnlyWhenAskedAndPresent )
{
    struct Case
    {
        bool passColour, colourFrame;
        int32 imageType;
    };
    // The colour frame is used if the flag is set and the carrier has one. Asked for but absent,
    // it gives way to the same image type as when it is not asked for.
    const Case casesL[] = { { false, true, 1 }, { true, false, 1 }, { true, true, 9 } };
    for( const Case& caseL : casesL )
    {
        vde_DetectorModule moduleL = moduleWith( { detection( 1, 1, 1, 0.5f ) } );
        moduleL.passColorImageE = caseL.passColour;
        moduleL.in( frameCarrier( caseL.colourFrame ) );
        EXPECT_EQ( recorder( moduleL ).lastImageTypeE, caseL.imageType );
        EXPECT_EQ( drain( moduleL ).size(), 2u );
    }
}

TEST_F( DetectorModuleTest, RefusalsOfInAndOut )
{
    // Errors raised while in runs are wrapped with the module's class name. Those from out are
    // not, so the texts for out below go without this prefix.
    const std::string prefixL = "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In "
                                "module 'vde_DetectorModule':\n-> ert_Error ";
    vde_DetectorModule moduleL;
    const epi_CommonDCR carrierL = frameCarrier( false );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( carrierL ); } ),
               prefixL + "void vde_DetectorModule::inProcess() const:\ndetector is missing" );
    // Unlike an empty reference, an object of the wrong class is named in the message.
    moduleL.detector( ebs_IntObj( 3 ) );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( carrierL ); } ),
               prefixL + "void vde_DetectorModule::inProcess() const:\nincorrect detector attached (ebs_IntObj); must be "
                         "vde_Detector" );
    moduleL = moduleWith( { detection( 1, 1, 1, 0.5f ) } );
    epi_CommonDCR noImageL;
    // The module by default processes approved carriers only, as its stored form shows, so this
    // one is approved to get as far as the missing image.
    noImageL.approved( true );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( noImageL ); } ),
               prefixL + "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not contained" );

    // A detector that cannot place a graph stops out, unwrapped.
    recorder( moduleL ).refuseGraphsE = true;
    // This still succeeds, because the detector is not asked for a graph until out.
    moduleL.in( carrierL );
    EXPECT_EQ( errorText( [ & ] { moduleL.out(); } ),
               "ert_Error void vde_DetectorModule::outProcess() const:\ndetector could not create graph" );
    // A detector taken away between in and out is reported, not followed.
    moduleL = moduleWith( { detection( 1, 1, 1, 0.5f ) } );
    moduleL.in( carrierL );
    // Replaced after detection, so results are waiting but no vde_Detector is left to build their
    // graphs. Here the wrong class is reported as missing.
    moduleL.detector( ebs_IntObj( 3 ) );
    EXPECT_EQ( errorText( [ & ] { moduleL.out(); } ),
               "ert_Error void vde_DetectorModule::outProcess() const:\ndetector is missing" );
}

TEST_F( DetectorModuleTest, StoredFormsAndSharedData )
{
    vde_DetectorModule defaultL;
    // Pins the layout down to the spaces, since stored models depend on it. The module part with
    // its own version 2.01 comes first, then the detector module's 1.02 and its fields.
    EXPECT_EQ( writeToString( defaultL, esm_IO_ASCII ),
               "vde_DetectorModule \n"
               "epi_Module version =    2.01\n"
               "module id =             0\n"
               "process approved only = true\n"
               "1.02\n"
               "detector =                 ebs_ObjectRef to NULL \n"
               "shared data =              ebs_ObjectRef to NULL \n"
               "scan region =              ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 ) \n"
               "pass color image =         false\n"
               "allow roll change =        false\n"
               "allow pan change =         false\n"
               "allow tilt change =        false\n"
               "allow sensitivity change = false\n"
               "allow max objects change = false\n" );

    // A text model of a few lines: the optional fields left out.
    const std::string modelL = "vde_DetectorModule\n"
                               "epi_Module version = 2.01\n"
                               "module id = 7\n"
                               "process approved only = true\n"
                               "1.02\n"
                               "detector = vyp_RecordingDetector 1.00 answers = vde_DetInfoArr size = 0\n"
                               "pass color image = true\n"
                               "allow roll change = false\n"
                               "allow pan change = true\n"
                               "allow tilt change = false\n"
                               "allow sensitivity change = false\n"
                               "allow max objects change = true\n";
    vde_DetectorModule moduleL;
    // Set beforehand so that the fields left out of the text are seen to be reset on reading, not
    // kept.
    moduleL.scanRegion( ets_IntRect( 1, 1, 2, 2 ) );
    moduleL.sharedData( ebs_IntObj( 1 ) );
    readInto( moduleL, modelL, esm_IO_ASCII );
    EXPECT_EQ( moduleL.moduleId(), 7 );
    EXPECT_TRUE( moduleL.passColorImageE );
    EXPECT_TRUE( moduleL.allowPanChangeE );
    EXPECT_TRUE( moduleL.allowMaxObjectsChangeE );
    EXPECT_EQ( moduleL.scanRegion(), ets_IntRect() );
    EXPECT_TRUE( moduleL.sharedData().isNull() );
    ASSERT_NE( ebs_cast< vyp_RecordingDetector >( moduleL.detector().objectPtr() ), nullptr );

    moduleL.scanRegion( ets_IntRect( 4, 5, 60, 70 ) );
    moduleL.sharedData( ebs_IntObj( 4 ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        vde_DetectorModule backL;
        readInto( backL, writeToString( moduleL, modeL ), modeL );
        // Comparing the written forms covers all stored fields at once; the checks after it make
        // sure that the values are not simply defaults on both sides.
        EXPECT_EQ( writeToString( backL, modeL ), writeToString( moduleL, modeL ) );
        EXPECT_EQ( backL.scanRegion(), ets_IntRect( 4, 5, 60, 70 ) );
        EXPECT_TRUE( backL.allowMaxObjectsChangeE );
        EXPECT_FALSE( backL.sharedData().isNull() );
    }
    // The typed assignment clones the parts.
    vde_DetectorModule assignedL;
    // Assigned through the base class, yet the region and flags arrive too, so the call has to
    // reach the derived class.
    static_cast< epi_Module& >( assignedL ) = moduleL;
    // The two modules hold separate detectors, so a command to one does not affect the other.
    EXPECT_NE( assignedL.detector().objectPtr(), moduleL.detector().objectPtr() );
    EXPECT_EQ( assignedL.moduleId(), 7 );
    EXPECT_EQ( assignedL.scanRegion(), ets_IntRect( 4, 5, 60, 70 ) );
    EXPECT_TRUE( assignedL.allowPanChangeE );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( assignedL ) = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& vde_DetectorModule::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'vde_DetectorModule&'" );

    // Version 1.00 holds no max-objects flag, which reads as false; in text
    // the line is then not read.
    std::string oldTextL = modelL;
    // Finds the detector module's own version line; the module part's version is 2.01 and is left
    // as it is.
    oldTextL.replace( oldTextL.find( "1.02\n" ), 5, "1.00\n" );
    // This is the last line of the text, so everything from here on can go.
    oldTextL.erase( oldTextL.find( "allow max objects" ) );
    vde_DetectorModule oldL;
    // Preset to true, so that false can only come from reading.
    oldL.allowMaxObjectsChangeE = true;
    readInto( oldL, oldTextL, esm_IO_ASCII );
    EXPECT_FALSE( oldL.allowMaxObjectsChangeE );
    EXPECT_TRUE( oldL.allowPanChangeE );
    // Binary 1.01 holds no shared-data reference: the module part (15
    // bytes) and the version, the detector's null reference (7 bytes), then
    // the region and the flags; 1.00 lacks the last bool too.
    std::string binaryL = writeToString( defaultL, esm_IO_BINARY );
    // Byte 15 is the low byte of the version, 102 or 0x66, stored with the lowest byte first. The
    // assertion guards the edits below, which rely on fixed positions.
    ASSERT_EQ( binaryL.substr( 15, 4 ), std::string( "\x66\0\0\0", 4 ) );
    std::string v101L = binaryL;
    v101L[ 15 ] = 101;
    // The version takes bytes 15 to 18 and the null detector 19 to 25, so the shared-data
    // reference is the seven bytes from 26 on.
    v101L.erase( 26, 7 );
    vde_DetectorModule v101ModuleL;
    v101ModuleL.sharedData( ebs_IntObj( 1 ) );
    readInto( v101ModuleL, v101L, esm_IO_BINARY );
    EXPECT_TRUE( v101ModuleL.sharedData().isNull() );
    // Writing uses the current version whatever was read, so the result equals the default
    // module's 1.02 form again.
    EXPECT_EQ( writeToString( v101ModuleL, esm_IO_BINARY ), binaryL );
    std::string v100L = v101L;
    v100L[ 15 ] = 100;
    // The flags are written last, one byte each, and the max-objects flag is the final one.
    v100L.pop_back();
    vde_DetectorModule v100ModuleL;
    v100ModuleL.allowMaxObjectsChangeE = true;
    readInto( v100ModuleL, v100L, esm_IO_BINARY );
    EXPECT_EQ( writeToString( v100ModuleL, esm_IO_BINARY ), binaryL );
}

TEST_F( DetectorModuleTest, CreatedByIdAndReadAsAGeneralModule )
{
    ebs_ObjectPtr moduleL;
    moduleL.create( ebs_classIdEntry( 0x41F00B ) );
    // Must hold before the static_cast below, which does not check the class itself.
    ASSERT_EQ( &moduleL->classId(), &vde_DetectorModule::staticClassId() );
    vde_DetectorModule& detectorModuleL = static_cast< vde_DetectorModule& >( *moduleL );
    detectorModuleL = moduleWith( { detection( 1, 2, 1, 0.5f ) } );
    detectorModuleL.passColorImageE = true;
    const ebs_ObjectPtr cloneL = moduleL->clone();
    const vde_DetectorModule& copyL = static_cast< const vde_DetectorModule& >( *cloneL );
    EXPECT_TRUE( copyL.passColorImageE );
    // The clone has a detector of its own, not a shared one.
    EXPECT_NE( copyL.detector().objectPtr(), detectorModuleL.detector().objectPtr() );

    // In model data a general module is its header and a module, and passes
    // every carrier and command on.
    epi_GeneralModule generalL;
    // The detector's prepared answers are part of the stored text, so the module read back still
    // finds its one detection.
    readInto( generalL, "epi_GeneralModule " + writeToString( detectorModuleL, esm_IO_ASCII ), esm_IO_ASCII );
    ASSERT_FALSE( generalL.module().isNull() );
    EXPECT_TRUE( generalL.canExecute( "set region" ) );
    const int32 regionL[] = { 0, 0, 8, 4 };
    generalL.execute( "set region", regionL );
    generalL.in( frameCarrier( false ) );
    // Reads the module held inside generalL, since the commands and frames sent to the wrapper end
    // up there.
    const vde_DetectorModule& innerL = static_cast< const vde_DetectorModule& >( *generalL.module() );
    EXPECT_EQ( recorder( innerL ).callsE[ 0 ], ( Call{ "process", { 16, 8, 0, 0, 8, 4 } } ) );
    // Activity 0.5 gives confidence 0.75, and scale 1 a box of side 16 from ( 1, 2 ). The closing
    // carrier differs in its approval alone, because it keeps the last result's items.
    EXPECT_EQ( drain( generalL ), ( std::vector< Result >{ { true, 0.75f, 1, 2, 17, 18 }, { false, 0.75f, 1, 2, 17, 18 } } ) );
}
