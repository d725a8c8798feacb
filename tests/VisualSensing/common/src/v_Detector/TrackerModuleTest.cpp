/*
 * Tests the tracker module from its commands to its stored forms, with a recording tracker in
 * place of a real one. Commands given to execute become setter calls on that tracker; a carrier
 * given to in becomes one process call, and each call of out then hands over the next track. The
 * tests read the recorded calls back from the tracker the module holds and clear them between
 * steps. Text models supply the scripted tracks, while the storage tests also cover older data,
 * copies and a general module wrapped around the tracker module.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
#include "v_Detector/Pose.h"
#include "v_Detector/TrackerModule.h"

namespace
{

using Call = vyp_RecordingTracker::Call;

class TrackerModuleTest : public ModuleTest
{
};

// Opens the messages of execute for bad arguments and a missing tracker; a command that is unknown
// or switched off gives the noFunction text instead.
const char* executeSignature = "const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA )";

// A module with a recording tracker (no scripts) and every flag as given.
vde_TrackerModule moduleWithFlags( bool flagsA )
{
    vde_TrackerModule moduleL;
    moduleL.tracker( vyp_RecordingTracker() );
    // Covers the flags that open commands; passing colour images is a separate setting and stays
    // at its default.
    for( bool* flagL : { &moduleL.allowRegionChangeE, &moduleL.allowRollChangeE, &moduleL.allowPanChangeE,
                         &moduleL.allowTiltChangeE, &moduleL.allowSensitivityChangeE, &moduleL.allowSmoothnessChangeE,
                         &moduleL.allowQualityChangeE } )
        *flagL = flagsA;
    return moduleL;
}

// Fetches the tracker from the module because the object handed to it was a temporary. The list of
// calls can be cleared even through this const reference.
const vyp_RecordingTracker& recorder( const vde_TrackerModule& moduleA )
{
    return *ebs_cast< vyp_RecordingTracker >( moduleA.tracker().objectPtr() );
}

// The model of a few text lines: a recording tracker answering one frame of
// a track of confidence -0.2 (id 5, roll 10, at ( 40, 30 )) before a live one
// of confidence 0.7 (id 9, at ( 100, 60 )); pass color image as given, the
// other flags off but allow roll change.
std::string trackerModel( bool colourA )
{
    // Leaves out the shared-data line and the pose offset that the writer puts out, so each
    // reading of this model also shows that both may be missing. The storage test depends on the
    // shared data not being here.
    return std::string( "vde_TrackerModule\n"
                        "epi_Module version = 2.01\n"
                        "module id = 7\n"
                        "process approved only = true\n"
                        "1.02\n"
                        "tracker = vyp_RecordingTracker 1.00\n"
                        "  frames = 1\n"
                        "  tracks = 2\n"
                        "  track = 5 -0.2 40 30 10\n"
                        "  track = 9 0.7 100 60 0\n"
                        "pass color image = " ) +
           ( colourA ? "true" : "false" ) +
           "\n"
           "allow region change = false\n"
           "allow roll change = true\n"
           "allow pan change = false\n"
           "allow tilt change = false\n"
           "allow sensitivity change = false\n"
           "allow smoothness change = false\n"
           "allow quality change = false\n"
           "box param = vde_BoxParam 1.01 aspect ratio = 1 scale = 1 offset = ( 0, 0 )\n";
}

struct Result
{
    bool approved;
    float confidence;
    // Set to -1 when the carrier holds no track id.
    int32 trackId;
    // Lets whole lists of results be compared at once. The confidence is compared exactly, so it
    // must pass through the module unchanged.
    bool operator==( const Result& ) const = default;
};

// Every carrier out hands out, up to the first that is not approved after
// the results ran out (at most 10).
std::vector< Result > drain( const epi_Module& moduleA )
{
    std::vector< Result > resultsL;
    for( int32 iL = 0; iL < 10; ++iL )
    {
        // Each call moves on to the next track, so draining uses the results up and a second drain
        // needs a new image first.
        const epi_CommonDCR carrierL = moduleA.out();
        const bool trackL = carrierL.contains( epi_TRACK_ID );
        resultsL.push_back( { carrierL.approved(), carrierL.confidence(), trackL ? carrierL.trackID() : -1 } );
        // Both conditions are needed: a track of confidence -0.2 is not approved either, but live
        // tracks may follow it. The closing carrier is the one with confidence exactly 0.
        if( !carrierL.approved() && carrierL.confidence() == 0.0f ) break;
    }
    return resultsL;
}

} // namespace

TEST_F( TrackerModuleTest, CommandsTranslateIntoTheTrackersSetters )
{
    struct Case
    {
        const char* command;
        // A case fills either the floats or the ints; the one that is not empty becomes the
        // argument block.
        std::vector< float > floats;
        std::vector< int32 > ints;
        Call call;
    };
    const float blockL[] = { 0, 8, 10, 20, 110, 120, 15, 0, 0, 0 };
    // The tracker takes a start and a width for angles, not two limits: -30 to 10 becomes -30 and
    // 40, and a roll of 45 becomes -45 and 90. A reversed range gets width 0, as 10 to -30 does.
    // For distances the far limit is raised to the near one, so 4000 and 20 give 4000 twice.
    // Regions pass unchanged, even when both corners are equal.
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
        { "set region", {}, { 1, 2, 30, 40 }, { "setRegion", { 1, 2, 30, 40 } } },
        { "set region", {}, { 3, 3, 3, 3 }, { "setRegion", { 3, 3, 3, 3 } } },
        { "set sensitivity", { 0.25f }, {}, { "setSensitivity", { 0.25f } } },
        { "set conf thresh", { 0.1f }, {}, { "setConfThresh", { 0.1f } } },
        { "set smoothness", { 0.2f }, {}, { "setSmoothness", { 0.2f } } },
        { "set quality", { 0.5f }, {}, { "setQuality", { 0.5f } } },
    };
    vde_TrackerModule moduleL = moduleWithFlags( true );
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.command );
        // Needed for each case, because the module is shared and the check below expects exactly
        // one call.
        recorder( moduleL ).callsE.clear();
        EXPECT_TRUE( moduleL.canExecute( caseL.command ) );
        // The command alone decides how the untyped block is read: set region takes integers, the
        // other commands in this table take floats.
        const void* argL = caseL.floats.empty() ? static_cast< const void* >( caseL.ints.data() ) : caseL.floats.data();
        EXPECT_EQ( moduleL.execute( caseL.command, argL ), nullptr );
        EXPECT_EQ( recorder( moduleL ).callsE, std::vector< Call >{ caseL.call } );
    }
    // The hardware block goes on as it is; a null block clears.
    recorder( moduleL ).callsE.clear();
    moduleL.execute( "set hw result", blockL );
    moduleL.execute( "set hw result", nullptr );
    // The recorded call starts at the second value of the block, 8, and holds the nine values from
    // there. The null block is recorded as a call without values.
    EXPECT_EQ( recorder( moduleL ).callsE,
               ( std::vector< Call >{ { "setHwResult", { 8, 10, 20, 110, 120, 15, 0, 0, 0 } }, { "setHwResult", {} } } ) );
    // Commands are compared exactly.
    for( const char* otherL : { "Set range", "set range ", "set", "" } )
    {
        EXPECT_FALSE( moduleL.canExecute( otherL ) );
        EXPECT_EQ( errorText( [ & ] { moduleL.execute( otherL, blockL ); } ), noFunction( otherL ) );
    }
}

TEST_F( TrackerModuleTest, GatedCommandsAndRefusals )
{
    vde_TrackerModule moduleL = moduleWithFlags( false );
    const float argsL[] = { 1, 2, 3, 4 };
    // These commands do not depend on a flag and stay available when all the flags are off.
    for( const char* commandL : { "set range", "set scale range", "set conf thresh", "set hw result" } )
        EXPECT_TRUE( moduleL.canExecute( commandL ) ) << commandL;
    for( const char* commandL : { "set roll", "set roll range", "set pan range", "set tilt range", "set region",
                                  "set sensitivity", "set smoothness", "set quality" } )
    {
        EXPECT_FALSE( moduleL.canExecute( commandL ) ) << commandL;
        // A command whose flag is off is refused with the same text as one that does not exist, so
        // the caller cannot tell the two apart.
        EXPECT_EQ( errorText( [ & ] { moduleL.execute( commandL, argsL ); } ), noFunction( commandL ) );
    }
    EXPECT_TRUE( recorder( moduleL ).callsE.empty() );
    // Each flag opens its commands only.
    moduleL.allowRollChangeE = true;
    // One flag opens both roll commands, while the pan command stays closed.
    EXPECT_TRUE( moduleL.canExecute( "set roll" ) );
    EXPECT_TRUE( moduleL.canExecute( "set roll range" ) );
    EXPECT_FALSE( moduleL.canExecute( "set pan range" ) );

    // A null block, an invalid region and a missing tracker never reach a
    // tracker.
    moduleL.allowRegionChangeE = true;
    // Each region is reversed in one direction only, so both comparisons are tested: first xMax 4
    // below xMin 5, then yMax 4 below yMin 5.
    const int32 regionsL[][ 4 ] = { { 5, 0, 4, 10 }, { 0, 5, 10, 4 } };
    // A null block is an error here, unlike for set hw result, where it clears.
    EXPECT_EQ( errorText( [ & ] { moduleL.execute( "set range", nullptr ); } ),
               std::string( "ert_Error " ) + executeSignature + ":\nargPtrA == NULL" );
    EXPECT_EQ( errorText( [ & ] { moduleL.execute( "set region", regionsL[ 0 ] ); } ),
               std::string( "ert_Error " ) + executeSignature +
                   ":\nInvalid scan region: xMin = 5, yMin = 0, xMax = 4, yMax = 10" );
    EXPECT_EQ( errorText( [ & ] { moduleL.execute( "set region", regionsL[ 1 ] ); } ),
               std::string( "ert_Error " ) + executeSignature +
                   ":\nInvalid scan region: xMin = 0, yMin = 5, xMax = 10, yMax = 4" );
    EXPECT_TRUE( recorder( moduleL ).callsE.empty() );
    vde_TrackerModule bareL, wrongL;
    // Execute reports an attached object of the wrong class just like no tracker at all; only
    // inProcess names the wrong class.
    wrongL.tracker( ebs_IntObj( 1 ) );
    for( vde_TrackerModule* withoutL : { &bareL, &wrongL } )
        for( const char* commandL : { "set range", "set hw result" } )
            EXPECT_EQ( errorText( [ & ] { withoutL->execute( commandL, argsL ); } ),
                       std::string( "ert_Error " ) + executeSignature + ":\ndetector is missing" );
}

TEST_F( TrackerModuleTest, TextModelHandsOutTracksInOrderWithTheirApproval )
{
    vde_TrackerModule moduleL;
    readInto( moduleL, trackerModel( false ), esm_IO_ASCII );
    EXPECT_EQ( moduleL.moduleId(), 7 );
    EXPECT_TRUE( moduleL.allowRollChangeE );
    EXPECT_TRUE( moduleL.canExecute( "set roll" ) );
    EXPECT_FALSE( moduleL.canExecute( "set pan range" ) );

    epi_CommonDCR carrierL = frameCarrier( false );
    // Has to be set before in, since the time goes to the tracker as the last value of the process
    // call.
    carrierL.setAcquisitionTime( 2.5 );
    // Results of an earlier image are dropped, the rest stays.
    carrierL.set( epi_LM_ID, ebs_IntObj( 1 ) );
    carrierL.set( epi_USER1, ebs_IntObj( 2 ) );
    moduleL.in( carrierL );
    // The third value is the image type and the last the time 2.5. Reading the model made no
    // recorded call, so process is the first entry.
    EXPECT_EQ( recorder( moduleL ).callsE, ( std::vector< Call >{ { "process", { 16, 8, 1, 2.5 } } } ) );

    // The track without confidence comes first, not approved, then the live
    // one; then a carrier that is not approved with confidence 0.
    const epi_CommonDCR firstL = moduleL.out();
    EXPECT_FALSE( firstL.approved() );
    EXPECT_EQ( firstL.confidence(), -0.2f );
    EXPECT_EQ( firstL.trackID(), 5 );
    EXPECT_FALSE( firstL.contains( epi_LM_ID ) );
    EXPECT_TRUE( firstL.contains( epi_USER1 ) );
    // The confidence is written to two places, the carrier itself and its image information, and
    // both must agree.
    EXPECT_FLOAT_EQ( float( firstL.imageInfo( epi_MAIN_IMAGE_INFO ).confidenceE ), -0.2f );
    const egp_SpatialGraph& graphL = firstL.spatialGraph( epi_MAIN_SPATIAL_GRAPH );
    ASSERT_EQ( graphL.nodeCount(), 2 );
    // The scripted track at ( 40, 30 ) has its nodes 8 to the left and right of that point. The
    // roll of 10 does not turn them; it appears only in the pose below.
    EXPECT_EQ( graphL.position( 0 ), ets_Float3DVec( 32, 30, 0 ) );
    EXPECT_EQ( graphL.position( 1 ), ets_Float3DVec( 48, 30, 0 ) );
    EXPECT_TRUE( firstL.spatialGraph( epi_TOOLKIT_GRAPH ) == graphL );
    // The two graphs are equal but separate objects, and neither the carrier's main graph nor the
    // module's stored result is the same object, so a change to one leaves the other alone.
    EXPECT_NE( &firstL.object( epi_TOOLKIT_GRAPH ), &firstL.object( epi_MAIN_SPATIAL_GRAPH ) );
    EXPECT_NE( &graphL, &moduleL.results()[ 0 ].graphE );
    // The default box: the root-mean-square radius 8 about the centre.
    const ets_FloatRect& boxL = static_cast< const ets_FloatRect& >( firstL.object( epi_TOOLKIT_BOUNDING_BOX ) );
    // Both nodes lie 8 from the centre, so the root of ( 64 + 64 ) / 2 is 8. With scale 1 that is
    // the side of the box, giving 4 to each side of ( 40, 30 ).
    EXPECT_EQ( boxL.vecMinE, ets_Float2DVec( 36, 26 ) );
    EXPECT_EQ( boxL.vecMaxE, ets_Float2DVec( 44, 34 ) );
    const ebs_FloatArr& poseL = static_cast< const ebs_FloatArr& >( firstL.object( epi_POSE_INFO ) );
    ASSERT_EQ( poseL.size(), 3 );
    EXPECT_NEAR( poseL[ 0 ], 0, 1e-4 );
    EXPECT_NEAR( poseL[ 1 ], 0, 1e-4 );
    EXPECT_NEAR( poseL[ 2 ], 10, 1e-4 );

    // The first track was taken by the call above, so only the live one and the closing carrier
    // remain. The closing one still carries id 9 because the last track id is not removed.
    EXPECT_EQ( drain( moduleL ), ( std::vector< Result >{ { true, 0.7f, 9 }, { false, 0.0f, 9 } } ) );
    // The caller's carrier shares the items: it holds the last result.
    EXPECT_EQ( carrierL.trackID(), 9 );

    // A second frame without 45075: the time is -1, whatever the image
    // information says.
    epi_CommonDCR secondL = frameCarrier( false );
    // The image information is given a time of 7 to show that it is not used as a substitute.
    static_cast< eim_ImageInfo& >( secondL.set( epi_MAIN_IMAGE_INFO, eim_ImageInfo::staticClassId() ) )
        .acquisitionTimeE.seconds( 7 );
    recorder( moduleL ).callsE.clear();
    moduleL.in( secondL );
    EXPECT_EQ( recorder( moduleL ).callsE, ( std::vector< Call >{ { "process", { 16, 8, 1, -1 } } } ) );
    // The second image starts the sequence over, although the first one had already run to its
    // end.
    EXPECT_EQ( drain( moduleL ), ( std::vector< Result >{ { false, -0.2f, 5 }, { true, 0.7f, 9 }, { false, 0.0f, 9 } } ) );
    // A carrier that is not approved is not processed.
    secondL.approved( false );
    recorder( moduleL ).callsE.clear();
    // The model has process approved only set to true, which makes the module pass over this
    // carrier without calling the tracker.
    moduleL.in( secondL );
    EXPECT_TRUE( recorder( moduleL ).callsE.empty() );
}

TEST_F( TrackerModuleTest, ColourFrameOnlyWhenAskedAndPresent )
{
    struct Case
    {
        bool passColour, colourFrame;
        double imageType;
    };
    // The third value of the process call becomes 9 only when the model asks for colour and the
    // frame has it. If either is missing, the tracker gets the plain image and there is no error.
    const Case casesL[] = { { false, true, 1 }, { true, false, 1 }, { true, true, 9 } };
    for( const Case& caseL : casesL )
    {
        vde_TrackerModule moduleL;
        readInto( moduleL, trackerModel( caseL.passColour ), esm_IO_ASCII );
        const epi_CommonDCR carrierL = frameCarrier( caseL.colourFrame );
        moduleL.in( carrierL );
        EXPECT_EQ( recorder( moduleL ).callsE, ( std::vector< Call >{ { "process", { 16, 8, caseL.imageType, -1 } } } ) );
        // Two tracks and the closing carrier, whichever image was used.
        EXPECT_EQ( drain( moduleL ).size(), 3u );
    }
}

TEST_F( TrackerModuleTest, InProcessRefusalsComeWrappedByIn )
{
    // Errors thrown while processing are caught in the base module, which puts its own signature
    // and the class name of the module in front.
    const std::string prefixL = "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In "
                                "module 'vde_TrackerModule':\n-> ert_Error ";
    vde_TrackerModule moduleL;
    const epi_CommonDCR carrierL = frameCarrier( false );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( carrierL ); } ),
               prefixL + "void vde_TrackerModule::inProcess() const:\ndetector is missing" );
    // The setter accepts an object of any class; the mismatch is reported when an image is
    // processed, together with the class found.
    moduleL.tracker( ebs_IntObj( 3 ) );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( carrierL ); } ),
               prefixL + "void vde_TrackerModule::inProcess() const:\nincorrect tracker attached (ebs_IntObj); must be "
                         "vde_Tracker" );
    moduleL.tracker( vyp_RecordingTracker() );
    epi_CommonDCR noImageL;
    // The carrier has to be approved, since the module would otherwise skip it and never look for
    // the image.
    noImageL.approved( true );
    EXPECT_EQ( errorText( [ & ] { moduleL.in( noImageL ); } ),
               prefixL + "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not contained" );
}

TEST_F( TrackerModuleTest, StoredFormsAndSharedData )
{
    vde_TrackerModule defaultL;
    // A default module is written with both references as null and the flags off. The version 1.02
    // stands on a line of its own after the part of the base module.
    EXPECT_EQ( writeToString( defaultL, esm_IO_ASCII ),
               "vde_TrackerModule \n"
               "epi_Module version =    2.01\n"
               "module id =             0\n"
               "process approved only = true\n"
               "1.02\n"
               "tracker =                  ebs_ObjectRef to NULL \n"
               "shared data =              ebs_ObjectRef to NULL \n"
               "pass color image =         false\n"
               "allow region change =      false\n"
               "allow roll change =        false\n"
               "allow pan change =         false\n"
               "allow tilt change =        false\n"
               "allow sensitivity change = false\n"
               "allow smoothness change =  false\n"
               "allow quality change =     false\n"
               "box param =                vde_BoxParam 1.01\n"
               "aspect ratio = 1\n"
               "scale =        1\n"
               "offset =       ( 0, 0 )\n"
               "pose offset =  ( 0, 0, 0 )\n"
               "\n" );

    vde_TrackerModule moduleL;
    readInto( moduleL, trackerModel( true ), esm_IO_ASCII );
    // Done after the model has supplied a tracker, so the data is attached to it at once. This is
    // the single call expected below.
    moduleL.sharedData( ebs_IntObj( 4 ) );
    moduleL.allowQualityChangeE = true;
    vde_BoxParam paramL;
    paramL.scale( 2 );
    moduleL.boxParam( paramL );
    // The recorder keeps numbers only, so the attached object is identified by the number of its
    // class.
    const double sharedIdL = double( ebs_IntObj::staticClassId().id() );
    EXPECT_EQ( recorder( moduleL ).callsE, ( std::vector< Call >{ { "attachSharedData", { sharedIdL } } } ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        vde_TrackerModule backL;
        readInto( backL, writeToString( moduleL, modeL ), modeL );
        // Writing the module again and comparing the whole text or byte string covers all the
        // stored fields; the checks after it show the important ones by name.
        EXPECT_EQ( writeToString( backL, modeL ), writeToString( moduleL, modeL ) );
        EXPECT_EQ( backL.moduleId(), 7 );
        EXPECT_TRUE( backL.passColorImageE );
        EXPECT_TRUE( backL.allowQualityChangeE );
        EXPECT_EQ( backL.boxParam().scale(), 2.0f );
        EXPECT_EQ( recorder( backL ).scriptsE.size(), 1u );
        // The tracker that was read is a new object, so reading the module has to attach the
        // shared data to it again.
        EXPECT_EQ( recorder( backL ).callsE, ( std::vector< Call >{ { "attachSharedData", { sharedIdL } } } ) );
    }
    // The typed assignment clones the parts and attaches again.
    vde_TrackerModule assignedL;
    // The cast selects the assignment declared for modules; the one for any object is used further
    // down, where the wrong class has to be refused.
    static_cast< epi_Module& >( assignedL ) = moduleL;
    EXPECT_NE( assignedL.tracker().objectPtr(), moduleL.tracker().objectPtr() );
    EXPECT_EQ( assignedL.moduleId(), 7 );
    EXPECT_EQ( recorder( assignedL ).callsE, ( std::vector< Call >{ { "attachSharedData", { sharedIdL } } } ) );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( assignedL ) = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& vde_TrackerModule::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntObj&' into 'vde_TrackerModule&'" );

    // Version 1.01 in binary holds no shared-data reference: the module part
    // (15 bytes) and the version, the tracker's null reference (7 bytes),
    // then the flags.
    std::string oldL = writeToString( defaultL, esm_IO_BINARY );
    // 0x66 is 102, the current version, stored right after the 15 bytes of the module part. This
    // makes sure of the offsets before the bytes are changed.
    ASSERT_EQ( oldL.substr( 15, 4 ), std::string( "\x66\0\0\0", 4 ) );
    oldL[ 15 ] = 101;
    // The version ends at byte 19 and the tracker's null reference at 26, so the 7 bytes from
    // there are the shared-data reference that version 1.01 does not have.
    oldL.erase( 26, 7 );
    vde_TrackerModule oldModuleL;
    // Set beforehand so that reading has something to clear; an older model must not leave the
    // previous shared data in place.
    oldModuleL.sharedData( ebs_IntObj( 1 ) );
    readInto( oldModuleL, oldL, esm_IO_BINARY );
    EXPECT_TRUE( oldModuleL.sharedData().isNull() );
    // Once read, the old data is written in the current form, including the null reference that
    // was cut out above.
    EXPECT_EQ( writeToString( oldModuleL, esm_IO_BINARY ), writeToString( defaultL, esm_IO_BINARY ) );
    // Text: the shared data is optional.
    std::string withoutL = trackerModel( false );
    vde_TrackerModule textL;
    // As with the binary form, a model without the entry has to reset what was set before.
    textL.sharedData( ebs_IntObj( 1 ) );
    readInto( textL, withoutL, esm_IO_ASCII );
    EXPECT_TRUE( textL.sharedData().isNull() );
}

TEST_F( TrackerModuleTest, GeneralModuleHoldingATrackerModule )
{
    // Stored, a general module is its tracker module.
    epi_GeneralModule generalL;
    vde_TrackerModule trackerModuleL;
    readInto( trackerModuleL, trackerModel( false ), esm_IO_ASCII );
    generalL.module( trackerModuleL );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const std::string bytesL = writeToString( generalL, modeL );
        // The general module adds nothing of its own when written, so loading these bytes gives a
        // tracker module and not the wrapper.
        EXPECT_EQ( bytesL, writeToString( trackerModuleL, modeL ) );
        In inL( bytesL, modeL );
        ebs_ObjectPtr backL;
        backL.load( *inL );
        EXPECT_EQ( &backL->classId(), &vde_TrackerModule::staticClassId() );
    }
    // In model data a general module is its header and a module; it passes
    // every carrier on, commands included.
    epi_GeneralModule modelL;
    readInto( modelL, "epi_GeneralModule " + trackerModel( false ), esm_IO_ASCII );
    ASSERT_FALSE( modelL.module().isNull() );
    EXPECT_EQ( &modelL.module()->classId(), &vde_TrackerModule::staticClassId() );
    // Refers to the module inside the wrapper, so the calls made through the wrapper can be seen
    // on its tracker.
    const vde_TrackerModule& innerL = static_cast< const vde_TrackerModule& >( *modelL.module() );
    // The answers follow the flags of the inner module: the model allows roll changes and no
    // quality changes.
    EXPECT_TRUE( modelL.canExecute( "set roll" ) );
    EXPECT_FALSE( modelL.canExecute( "set quality" ) );
    const float rollL = 30;
    modelL.execute( "set roll", &rollL );
    modelL.in( frameCarrier( false ) );
    // A roll of 30 arrives as start -30 and width 60, followed by the image without a time. Both
    // calls reach the same inner tracker, in the order they were made.
    EXPECT_EQ( recorder( innerL ).callsE,
               ( std::vector< Call >{ { "setRollRange", { -30, 60 } }, { "process", { 16, 8, 1, -1 } } } ) );
    // The results of the inner module also come out through the wrapper, in the same order and
    // with the same closing carrier.
    EXPECT_EQ( drain( modelL ), ( std::vector< Result >{ { false, -0.2f, 5 }, { true, 0.7f, 9 }, { false, 0.0f, 9 } } ) );
    // From another module: a new module of its class.
    epi_GeneralModule assignedL;
    // Unlike the tracker module, which refuses an object of another class, the general module
    // accepts a module and wraps a copy of it.
    static_cast< ebs_Object& >( assignedL ) = trackerModuleL;
    ASSERT_FALSE( assignedL.module().isNull() );
    EXPECT_EQ( &assignedL.module()->classId(), &vde_TrackerModule::staticClassId() );
    EXPECT_EQ( assignedL.module()->moduleId(), 7 );

    // The module pointer's stored forms.
    epi_ModulePtr ptrL;
    ptrL.create( vde_TrackerModule::staticClassId() );
    // A value other than the default shows that the pointer stores the content of the module and
    // not just its class.
    ptrL->moduleId( 12 );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        epi_ModulePtr backL;
        In inL( writeToString( ptrL, modeL ), modeL );
        // The pointer starts out null; reading has to create a module of the stored class before
        // it can fill it.
        backL.read( *inL );
        ASSERT_FALSE( backL.isNull() );
        EXPECT_EQ( &backL->classId(), &vde_TrackerModule::staticClassId() );
        EXPECT_EQ( backL->moduleId(), 12 );
    }
}

TEST_F( TrackerModuleTest, CreatedByIdAndCloned )
{
    ebs_ObjectPtr moduleL;
    moduleL.create( ebs_classIdEntry( 0x41F00E ) );
    EXPECT_EQ( &moduleL->classId(), &vde_TrackerModule::staticClassId() );
    vde_TrackerModule& trackerModuleL = static_cast< vde_TrackerModule& >( *moduleL );
    // The tracker and the flag are set after creation so that the clone differs from a freshly
    // created module and the copying can be seen.
    trackerModuleL.tracker( vyp_RecordingTracker() );
    trackerModuleL.passColorImageE = true;
    const ebs_ObjectPtr cloneL = moduleL->clone();
    const vde_TrackerModule& copyL = static_cast< const vde_TrackerModule& >( *cloneL );
    EXPECT_TRUE( copyL.passColorImageE );
    EXPECT_NE( copyL.tracker().objectPtr(), nullptr );
    // The clone owns a tracker of its own, so settings and tracking state are not shared with the
    // source.
    EXPECT_NE( copyL.tracker().objectPtr(), trackerModuleL.tracker().objectPtr() );
}
