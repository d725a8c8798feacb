/*
 * Runs the single-face tracker frame by frame with scripted parts and checks which parts are
 * called, in which order and with what outcome. Within a frame the flow moves the known face
 * first, a due revision follows, then a due or needed detection, and the filter comes last and
 * shapes what is reported. The flow, revisor and filter write to one shared call log and the
 * detector to a log of its own, so both are cleared before each frame. Further tests cover the
 * detector's settings, the setters and refusals, and the stored form and assignment.
 */
#include "v_Tracker/StdTracker.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Image/ByteImage.h"
#include "TrackerTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"

namespace
{

using StdTrackerTest = TrackerTest;
using Call = vyp_PartCall;

// A detection whose graph has two nodes 10 apart from (x, 0): two of them
// x and x' apart have the similarity 5 / (5 + |x - x'|).
vde_DetInfo faceAt( float xA, float actA = 0.8f )
{
    // The recording detector sets the nodes 16 x scale apart, so a scale of 10 / 16 gives the 10
    // pixels. A shift of 1 gives the similarity 5 / 6 = 0.83 and a shift of 15 gives 5 / 20 =
    // 0.25, on either side of the threshold 0.6 that trackerOf sets.
    return vde_DetInfo( ets_Float3DVec( xA, 0, 10.0f / 16.0f ), actA, 0, 0, 0, 0, 1 );
}

// The scripted confidences are used in order, and a single entry serves more than one call: the
// first case below gets 0.9 from the flow at 0.5 and again at 2.6. A negative entry means that the
// part failed.
struct Parts
{
    std::vector< float > flow; // none: no flow
    // In trackerOf this flag decides whether a flow is attached, not the contents of the list.
    bool hasFlow;
    std::vector< float > revisor;
    // With needsDetector the tracker calls setDetector before revisor.process; without it that
    // call is absent from the log.
    bool hasRevisor, needsDetector;
    // The filter adds this to x: 1 stays similar enough to its input, 15 does not.
    float filterShift;
    vtr_Range detection, revision; // the interval ranges
    float frameRate;
};

// thr 0.6 (range [0.4, 0.8] at smoothness 0.5); the intervals at quality
// 0.5; the recording detector; scripted parts (the flow moves the graph by
// 1 a step, the revisor keeps it).
vtr_StdTracker trackerOf( const Parts& partsA )
{
    vtr_StdTracker trackerL;
    trackerL.detectorE = vyp_RecordingDetector();
    if( partsA.hasFlow )
    {
        vyp_ScriptedFlow flowL;
        flowL.resultsE = partsA.flow;
        trackerL.flowE = flowL;
    }
    if( partsA.hasRevisor )
    {
        vyp_ScriptedRevisor revisorL;
        revisorL.resultsE = partsA.revisor;
        revisorL.needsDetectorE = partsA.needsDetector;
        trackerL.revisorE = revisorL;
    }
    vyp_ScriptedFilter filterL;
    filterL.shiftE = partsA.filterShift;
    trackerL.filterE = filterL;
    trackerL.graphSimThrE = vtr_Range( 0.4f, 0.8f );
    trackerL.smoothnessE = 0.5f;
    trackerL.qualityE = 0.5f;
    trackerL.detectionIntervalE = partsA.detection;
    trackerL.revisionIntervalE = partsA.revision;
    trackerL.frameRateE = partsA.frameRate;
    return trackerL;
}

// Answers must be set on, and calls read from, the object the tracker itself holds. trackerOf
// assigns the detector from a temporary, so no other handle to it exists.
vyp_RecordingDetector& recorder( vtr_StdTracker& trackerA )
{
    return *ebs_cast< vyp_RecordingDetector >( trackerA.detectorE.objectPtr() );
}


// Compared as part of a whole error message, so it must match the signature there character for
// character.
const char* const processSignatureS =
    "int32 vtr_StdTracker::process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const";

} // namespace

TEST_F( StdTrackerTest, FramesStepByStep )
{
    struct Frame
    {
        // A negative stamp gives no time; the clock then moves on by 1 / frame rate.
        double stamp;
        std::vector< vde_DetInfo > answers; // of the detector from this frame on
        // What follows: the count reported, its confidence, the face's first
        // x, whether the detector ran, the calls of the parts.
        int32 count;
        // x is checked for a lost face too, against the graph the tracker still holds.
        float confidence, x;
        bool detected;
        std::vector< Call > calls;
    };
    const Call flowL{ "flow.process", {} };
    const Call revisorL{ "revisor.process", {} };
    const Call setDetectorL{ "revisor.setDetector", { 1 } };
    const Call resetL{ "filter.reset", {} };
    const auto flowInit = []( double xA ) { return Call{ "flow.init", { xA } }; };
    // The time logged is the tracker's clock and not the raw stamp: a first stamp of -1 at 30
    // frames a second gives 1 / 30.
    const auto filter = []( float confidenceA, double timeA ) { return Call{ "filter.process", { double( confidenceA ), timeA } }; };
    const std::vector< vde_DetInfo > noneL;
    // Quality 0.5 takes the middle of each range: ( 1 + 3 ) / 2 = 2 and ( 0.5 + 1.5 ) / 2 = 1.
    const vtr_Range detectionL( 1, 3 ), revisionL( 0.5f, 1.5f ); // 2 and 1 seconds
    // The reported x is the followed graph plus the filter's shift. The flow goes on from its own
    // graph and not from the filtered one: flow.init at 100, one step to 101, reported as 102. A
    // detection of a face still being followed confirms it without moving it: at 2.5 the followed
    // graph is at 103 and the detection at 100, the similarity 5 / 8 = 0.625 is above 0.6, so
    // flow.init gets 103 while the confidence 0.8 is the detection's.
    const struct
    {
        const char* what;
        Parts parts;
        // A frame that detects resets the filter before using it, and one that ends without a face
        // logs a second reset. With a shift of 15 the filtered graph is too unlike its input, so
        // the unfiltered one is reported and a reset follows filter.process. When the stamp goes
        // back the flow is skipped and the revisor starts from the graph last reported: 102 goes
        // into flow.init, and 103 comes out of the filter.
        std::vector< Frame > frames;
    } casesL[] = {
        { "the first frame detects; the flow follows; revisions every second, detections every two",
          { { 0.9f }, true, { 0.7f }, true, true, 1, detectionL, revisionL, 30 },
          { { 0, { faceAt( 100 ) }, 1, 0.8f, 101, true, { resetL, flowInit( 100 ), filter( 0.8f, 0 ) } },
            { 0.5, { faceAt( 100 ) }, 1, 0.9f, 102, false, { flowL, filter( 0.9f, 0.5 ) } },
            { 1.2, { faceAt( 100 ) }, 1, 0.7f, 103, false,
              { flowL, setDetectorL, revisorL, flowInit( 102 ), filter( 0.7f, 1.2 ) } },
            { 2.5, { faceAt( 100 ) }, 1, 0.8f, 104, true,
              { flowL, setDetectorL, revisorL, resetL, flowInit( 103 ), filter( 0.8f, 2.5 ) } },
            { 2.6, { faceAt( 100 ) }, 1, 0.9f, 105, false, { flowL, filter( 0.9f, 2.6 ) } } } },
        { "a lost face: the flow fails, the revision and the detection fail; the next frame detects",
          { { 0.9f, -0.5f }, true, { -1 }, true, false, 1, detectionL, revisionL, 30 },
          { { 0, { faceAt( 100 ) }, 1, 0.8f, 101, true, { resetL, flowInit( 100 ), filter( 0.8f, 0 ) } },
            { 0.1, noneL, 1, 0.9f, 102, false, { flowL, filter( 0.9f, 0.1 ) } },
            { 0.2, noneL, 0, 0, 102, true, { flowL, revisorL, resetL, resetL } },
            { 0.3, { faceAt( 120 ) }, 1, 0.8f, 121, true, { resetL, flowInit( 120 ), filter( 0.8f, 0.3 ) } } } },
        { "a failed revision or detection leaves the face's graph",
          { { 0.9f, -1 }, true, { -1 }, true, false, 15, detectionL, revisionL, 30 },
          { { 0, { faceAt( 100 ) }, 1, 0.8f, 100, true, { resetL, flowInit( 100 ), filter( 0.8f, 0 ), resetL } },
            { 0.1, noneL, 1, 0.9f, 101, false, { flowL, filter( 0.9f, 0.1 ), resetL } },
            { 0.2, noneL, 0, 0, 102, true, { flowL, revisorL, resetL, resetL } } } },
        { "a time stamp that goes back resets, then revises and detects in the same call",
          { { 0.9f }, true, { 0.7f }, true, false, 1, detectionL, revisionL, 30 },
          { { 1.0, { faceAt( 100 ) }, 1, 0.8f, 101, true, { resetL, flowInit( 100 ), filter( 0.8f, 1.0 ) } },
            { 1.1, { faceAt( 100 ) }, 1, 0.9f, 102, false, { flowL, filter( 0.9f, 1.1 ) } },
            { 0.5, { faceAt( 100 ) }, 1, 0.8f, 103, true,
              { resetL, revisorL, resetL, flowInit( 102 ), filter( 0.8f, 0.5 ) } } } },
        { "no stamps: 1 / frame rate a frame; intervals [0, 0] revise and detect whenever the clock moves",
          { { 0.9f }, true, { 0.7f }, true, false, 1, vtr_Range(), vtr_Range(), 30 },
          { { -1, { faceAt( 100 ) }, 1, 0.8f, 101, true, { resetL, flowInit( 100 ), filter( 0.8f, 1.0 / 30 ) } },
            { -1, { faceAt( 100 ) }, 1, 0.8f, 102, true,
              { flowL, revisorL, resetL, flowInit( 101 ), filter( 0.8f, 2.0 / 30 ) } },
            { 2.0 / 30, { faceAt( 100 ) }, 1, 0.9f, 103, false, { flowL, filter( 0.9f, 2.0 / 30 ) } } } },
        { "without flow and revisor a followed face is revised to -1 and detected again",
          { {}, false, {}, false, false, 1, detectionL, revisionL, 30 },
          { { 0, { faceAt( 100 ) }, 1, 0.8f, 101, true, { resetL, filter( 0.8f, 0 ) } },
            { 0.1, { faceAt( 100 ) }, 1, 0.8f, 101, true, { resetL, filter( 0.8f, 0.1 ) } } } },
    };
    const eim_ByteImage imageL( 64, 48 );
    for( const auto& caseL : casesL )
    {
        vtr_StdTracker trackerL = trackerOf( caseL.parts );
        // Shared by the frames of a case, so a frame that finds nothing must empty what the one
        // before left in it.
        vde_TrackInfoArr infosL;
        // The tracker's state passes from frame to frame, so their order matters. In the first
        // case a detection also counts as a revision, or one would be due at 0.5. At 1.2 the
        // revision interval of 1 has passed; at 2.5 both are due, 1.3 after the last revision and
        // 2.5 after the last detection; at 2.6 neither is.
        for( size_t iL = 0; iL < caseL.frames.size(); ++iL )
        {
            const Frame& frameL = caseL.frames[ iL ];
            SCOPED_TRACE( testing::Message() << caseL.what << ", frame " << iL );
            // Emptied first, because append would otherwise add to the answers of the frame
            // before.
            recorder( trackerL ).answersE.size( 0 );
            for( const vde_DetInfo& dL : frameL.answers ) recorder( trackerL ).answersE.append( dL );
            recorder( trackerL ).callsE.clear();
            // This log lies outside the tracker and would still hold the calls of the last frame
            // or case.
            vyp_partLog().clear();
            EXPECT_EQ( trackerL.process( imageL, frameL.stamp, infosL ), frameL.count );
            ASSERT_EQ( infosL.size(), frameL.count );
            if( frameL.count == 1 )
            {
                EXPECT_EQ( infosL[ 0 ].idE, 0 );
                EXPECT_FLOAT_EQ( infosL[ 0 ].confE, frameL.confidence );
                EXPECT_FLOAT_EQ( infosL[ 0 ].graphE.position( 0 ).xE, frameL.x );
            }
            // A lost face leaves the confidence at 0; -1 is the value of a new tracker or one just
            // reset.
            EXPECT_EQ( trackerL.confidence(), double( frameL.count == 1 ? frameL.confidence : 0.0f ) );
            EXPECT_FLOAT_EQ( trackerL.graph().position( 0 ).xE, frameL.x );
            bool detectedL = false;
            // Only process counts as a detector run; settings made on the detector do not.
            for( const auto& cL : recorder( trackerL ).callsE ) detectedL = detectedL || cL.name == "process";
            EXPECT_EQ( detectedL, frameL.detected );
            EXPECT_EQ( vyp_partLog(), frameL.calls ) << describe( vyp_partLog() );
        }
    }
}

TEST_F( StdTrackerTest, DetectionHandsTheDetectorItsWindowsOnly )
{
    // The scale range, the angle windows as (min, max - min), the
    // sensitivity with its offset, then the region; no quadrant, hardware
    // regions, exclusions or conf thresh. The detection of greatest
    // confidence (the earliest of equal ones) becomes the face.
    vtr_StdTracker trackerL = trackerOf( { {}, false, {}, false, false, 0, vtr_Range(), vtr_Range(), 30 } );
    trackerL.setDistanceRange( 20, 80 );
    // The arguments are a start and a width, so this window runs from -30 to 30.
    trackerL.setRollRange( -30, 60 );
    trackerL.setPanRange( 5, 10 );
    trackerL.setTiltRange( -20, 5 );
    trackerL.setSensitivity( 0.5f );
    // Added to the tracker's sensitivity on the way to the detector: 0.5 + 0.125 = 0.625 is what
    // setSensitivity must get.
    trackerL.detectorSensitivityOffsetE = 0.125f;
    trackerL.setConfThresh( 0.9f );
    trackerL.setRegion( ets_IntRect( 1, 2, 30, 40 ) );
    const struct
    {
        const char* what;
        std::vector< float > acts;
        double picked; // the x of the detection turned into the face, -1 none
        int32 count;
    } casesL[] = {
        { "the greatest, the earliest of equal ones", { 0.5f, 0.9f, 0.9f, 0.1f }, 2, 1 },
        { "a negative first detection: nothing", { -1, 0.9f }, -1, 0 },
        { "nothing found", {}, -1, 0 },
    };
    for( const auto& caseL : casesL )
    {
        vyp_RecordingDetector& detectorL = recorder( trackerL );
        detectorL.answersE.size( 0 );
        float xL = 1;
        // Numbers the detections by x, so an x of 2 in detectionToGraph means that the second was
        // picked and not the equally confident third.
        for( float actL : caseL.acts ) detectorL.answersE.append( faceAt( xL++, actL ) );
        detectorL.callsE.clear();
        // Each case uses the stamp 1.0 again; the reset makes it a first frame, without the face
        // the case before has found.
        trackerL.reset();
        vde_TrackInfoArr infosL;
        EXPECT_EQ( trackerL.process( eim_ByteImage( 64, 48 ), 1.0, infosL ), caseL.count ) << caseL.what;
        std::vector< vyp_RecordingDetector::Call > expectedL = {
            { "setDistanceRange", { 20, 80 } }, { "setRollRange", { -30, 60 } }, { "setPanRange", { 5, 10 } },
            { "setTiltRange", { -20, 5 } },     { "setSensitivity", { 0.625 } }, { "process", { 64, 48, 1, 2, 30, 40 } },
        };
        // The third argument is the scale 10 / 16 = 0.625, which only happens to equal the
        // sensitivity above. Without a face the calls end at process.
        if( caseL.picked > 0 ) expectedL.push_back( { "detectionToGraph", { caseL.picked, 0, 0.625, double( 0.9f ) } } );
        // The lists are compared whole, so an extra setter call or a changed order fails as well.
        EXPECT_EQ( detectorL.callsE, expectedL ) << caseL.what;
    }
}

TEST_F( StdTrackerTest, SettersRefusalsAndDefaults )
{
    vtr_StdTracker trackerL;
    vde_TrackInfoArr infosL;
    // No detector: 0, nothing changes; one of another class is refused.
    EXPECT_EQ( trackerL.process( eim_ByteImage( 8, 8 ), 5.0, infosL ), 0 );
    // A frame that cannot be processed must not move the clock to its stamp of 5, or later
    // intervals would be counted from it.
    EXPECT_EQ( trackerL.clock(), 0.0 );
    // detectorE accepts an object of another class, so the mismatch comes to light only when
    // process needs a detector.
    trackerL.detectorE = vtr_Range();
    EXPECT_EQ( errorText( [ & ] { trackerL.process( eim_ByteImage( 8, 8 ), 5.0, infosL ); } ),
               std::string( "ert_Error " ) + processSignatureS + ":\nwrong detector (vtr_Range) attached" );
    EXPECT_EQ( trackerL.clock(), 0.0 );

    const std::string smoothnessL = "ert_Error bool vtr_StdTracker::setSmoothness( float smoothnessA ):\nsmoothness out "
                                    "of range (allowed range is 0.0 ... 1.0)";
    const std::string qualityL = "ert_Error bool vtr_StdTracker::setQuality( float qualityA ):\nquality out of range "
                                 "(allowed range is 0.0 ... 1.0)";
    // nan is neither below 0 nor above 1, so the check has to ask whether the value lies inside
    // the range, not whether it lies outside.
    for( float valueL : { -0.5f, 1.5f, std::numeric_limits< float >::quiet_NaN() } )
    {
        EXPECT_EQ( errorText( [ & ] { trackerL.setSmoothness( valueL ); } ), smoothnessL );
        EXPECT_EQ( errorText( [ & ] { trackerL.setQuality( valueL ); } ), qualityL );
    }
    // Without a filter the smoothness is stored, and the answer is false.
    EXPECT_FALSE( trackerL.setSmoothness( 1 ) );
    EXPECT_EQ( trackerL.smoothnessE, 1.0f );
    EXPECT_TRUE( trackerL.setQuality( 0 ) );
    EXPECT_EQ( trackerL.qualityE, 0.0f );
    trackerL.filterE = vyp_ScriptedFilter();
    vyp_partLog().clear();
    EXPECT_TRUE( trackerL.setSmoothness( 0.25f ) );
    // With a filter attached, setSmoothness passes the value on to it at once.
    EXPECT_EQ( vyp_partLog(), ( std::vector< Call >{ { "filter.smoothness", { 0.25 } } } ) );
    EXPECT_FALSE( trackerL.setHwResult( nullptr ) );
    EXPECT_TRUE( trackerL.setRollRange( 10, 20 ) );
    // Start and width become minimum and maximum: 10 + 20 = 30.
    EXPECT_EQ( trackerL.rollRangeE.maxE, 30.0f );
    EXPECT_TRUE( trackerL.setConfThresh( 0.4f ) );
    EXPECT_EQ( trackerL.confThresh(), 0.4f );

    // reset: the filter too.
    vyp_partLog().clear();
    trackerL.reset();
    EXPECT_EQ( vyp_partLog(), ( std::vector< Call >{ { "filter.reset", {} } } ) );
    EXPECT_EQ( trackerL.confidence(), -1.0 );
    // The lowest float lies further back than any interval reaches, so the next frame detects.
    EXPECT_EQ( trackerL.lastDetectionTime(), -3.4028234663852886e38 );
    EXPECT_EQ( trackerL.lastRevisionTime(), -3.4028234663852886e38 );

    const vtr_StdTracker defaultL;
    EXPECT_EQ( defaultL.qualityE, 1.0f );
    EXPECT_EQ( defaultL.smoothnessE, 0.0f );
    EXPECT_EQ( defaultL.frameRateE, 30.0f );
    // A new tracker has the confidence of one just reset, that is, no face yet.
    EXPECT_EQ( defaultL.confidence(), -1.0 );
    EXPECT_TRUE( defaultL.detectorE.isNull() && defaultL.revisorE.isNull() && defaultL.flowE.isNull() &&
                 defaultL.filterE.isNull() );
}

TEST_F( StdTrackerTest, StoredFormAndAssignment )
{
    vtr_StdTracker trackerL = trackerOf( { { 0.9f }, true, { 0.7f }, true, false, 1, vtr_Range( 1, 2 ),
                                           vtr_Range( 3, 4 ), 25 } );
    trackerL.regionE.set( 1, 2, 3, 4 );
    trackerL.setPanRange( -5, 10 );
    trackerL.detectorSensitivityE = 0.25f;
    trackerL.detectorSensitivityOffsetE = -0.5f;
    const auto text = []( const ebs_Object& objectA ) { return writeToString( objectA, esm_IO_ASCII ); };
    const auto refText = []( const ebs_ObjectRef& refA ) { return writeToString( refA, esm_IO_ASCII ); };
    // The text of the attached parts is taken from the parts themselves, so the test fixes the
    // tracker's layout and not theirs.
    const std::string headL = "vtr_StdTracker 1.00\n"
                              "detector =            " + refText( trackerL.detectorE ) + "\n"
                              "revisor =             " + refText( trackerL.revisorE ) + "\n"
                              "flow =                " + refText( trackerL.flowE ) + "\n"
                              "filter =              " + refText( trackerL.filterE ) + "\n"
                              "graph sim thr =       vtr_Range 1.00\nmin = 0.4\nmax = 0.8\n\n"
                              "detection interval =  vtr_Range 1.00\nmin = 1\nmax = 2\n\n"
                              "revision interval =   vtr_Range 1.00\nmin = 3\nmax = 4\n\n";
    // Kept apart so that the form can be put together without it further down.
    const std::string regionL = "region =              " + text( trackerL.regionE ) + "\n";
    // The pan entry shows the conversion made by the setter: setPanRange( -5, 10 ) is stored as
    // minimum -5 and maximum 5.
    const std::string tailL = "scale range =         vtr_Range 1.00\nmin = 0\nmax = 0\n\n"
                              "roll range =          vtr_Range 1.00\nmin = 0\nmax = 0\n\n"
                              "pan range =           vtr_Range 1.00\nmin = -5\nmax = 5\n\n"
                              "tilt range =          vtr_Range 1.00\nmin = 0\nmax = 0\n\n"
                              "detector sensitivity =        0.25\n"
                              "detector sensitivity offset = -0.5\n"
                              "quality =             0.5\n"
                              "smoothness =          0.5\n"
                              "frame rate =          25\n";
    const std::string textL = headL + regionL + tailL;
    EXPECT_EQ( text( trackerL ), textL );
    const std::string binaryL = writeToString( trackerL, esm_IO_BINARY );
    EXPECT_EQ( binaryL.substr( 0, 10 ), header( 0x429003 ) + le( int32( 100 ) ) );
    // Five floats in the order of the last five text lines, from the detector sensitivity to the
    // frame rate.
    EXPECT_EQ( binaryL.substr( binaryL.size() - 20 ), le( 0.25f ) + le( -0.5f ) + le( 0.5f ) + le( 0.5f ) + le( 25.0f ) );
    for( const auto& [ bytesL, modeL ] :
         { std::pair< std::string, esm_IOType >( textL, esm_IO_ASCII ), { binaryL, esm_IO_BINARY } } )
    {
        vtr_StdTracker backL;
        vyp_partLog().clear();
        readInto( backL, bytesL, modeL );
        EXPECT_EQ( text( backL ), textL );
        // Reading hands the restored smoothness to the restored filter, exactly once; otherwise
        // the tracker and its filter could disagree until the next setSmoothness.
        EXPECT_EQ( vyp_partLog(), ( std::vector< Call >{ { "filter.smoothness", { 0.5 } } } ) );
    }
    // Without the region line the region stays.
    vtr_StdTracker keptL;
    keptL.regionE.set( 7, 7, 70, 70 );
    readInto( keptL, headL + tailL, esm_IO_ASCII );
    EXPECT_EQ( keptL.regionE.vecMaxE.xE, 70 );
    EXPECT_EQ( keptL.frameRateE, 25.0f );
    // A frame rate that is not positive and finite is refused (the clock
    // adds its inverse); nothing changes.
    for( const char* rateL : { "0", "-30", "inf", "nan" } )
    {
        std::string badL = textL;
        // 24 is the length of the replaced text with its ten spaces; a wrong count would eat into
        // the line break or leave a digit of 25 behind.
        badL.replace( badL.find( "frame rate =          25" ), 24, std::string( "frame rate =          " ) + rateL );
        vtr_StdTracker refusedL;
        const std::string errorL = errorText( [ & ] { readInto( refusedL, badL, esm_IO_ASCII ); } );
        EXPECT_NE( errorL.find( "esm_InStream parse error" ), std::string::npos ) << errorL;
        EXPECT_NE( errorL.find( "esm_InStream& vtr_StdTracker::read( esm_InStream& inA ):\nframe rate " ), std::string::npos )
            << errorL;
        EXPECT_NE( errorL.find( " is not a positive finite number" ), std::string::npos ) << errorL;
        EXPECT_EQ( refusedL.frameRateE, 30.0f );
        // The detector comes before the frame rate in the form, so a null detector shows that the
        // fields read before the error were not kept.
        EXPECT_TRUE( refusedL.detectorE.isNull() );
    }

    // The typed assignment copies the configuration and conf thresh (the
    // references as clones), not the state.
    vtr_StdTracker targetL = trackerOf( { {}, false, {}, false, false, 0, vtr_Range(), vtr_Range(), 30 } );
    recorder( targetL ).answersE.append( faceAt( 50 ) );
    vde_TrackInfoArr infosL;
    // Gives the target a clock of 3 and a face of confidence 0.8, which the assignment must leave
    // in place.
    targetL.process( eim_ByteImage( 64, 48 ), 3.0, infosL );
    // Conf thresh is not in the stored form, so comparing the texts cannot show that it was
    // copied; it is checked by itself.
    trackerL.setConfThresh( 0.75f );
    static_cast< ebs_Object& >( targetL ) = trackerL;
    EXPECT_EQ( text( targetL ), textL );
    EXPECT_EQ( targetL.confThresh(), 0.75f );
    EXPECT_EQ( targetL.clock(), 3.0 );
    EXPECT_EQ( targetL.confidence(), double( 0.8f ) );
    // Each tracker needs a flow of its own, since the flow carries a position from frame to frame
    // and two trackers sharing one would disturb each other.
    EXPECT_NE( targetL.flowE.objectPtr(), trackerL.flowE.objectPtr() );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = vtr_Range(); } ),
               "ert_Error ebs_Object& vtr_StdTracker::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vtr_Range&' into 'vtr_StdTracker&'" );
}
