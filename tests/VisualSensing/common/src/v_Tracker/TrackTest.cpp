/*
 * Drives vtr_StdTrack with scripted flow, revisor and filter parts whose answers and shifts are
 * fixed in advance, so each confidence and graph position can be worked out by hand. The parts
 * write their calls to one shared log, vyp_partLog(), which has to be cleared before the action
 * under test and compared right after it. The first test walks tables of steps through fresh
 * clones and compares state and calls after each step. The others cover start errors, the errors
 * of the bare interface, stored forms and assignment, and the passing on of shared data.
 */
#include "v_Tracker/Track.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Basic/TmplPtr.h"
#include "Image/ByteImage.h"
#include "TrackerTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"

namespace
{

using TrackTest = TrackerTest;
using Call = vyp_PartCall;

// NaN compares false with every number, so a flow answering it is neither above nor below zero;
// the track has to count that as a failure.
const float nanS = std::numeric_limits< float >::quiet_NaN();

// Two nodes 10 apart from (x, 0): two of them x and x' apart have the
// similarity 5 / (5 + |x - x'|).
egp_SpatialGraph at( float xA )
{
    // Both nodes move together and stay 10 apart, so the similarity depends on the shift alone and
    // the first node's x identifies the whole graph. Shifts of 1, 5 and 15 give 5/6 = 0.83, 5/10 =
    // 0.5 and 5/20 = 0.25.
    return graphOf( { { 0, xA, 0, 0 }, { 1, xA + 10, 0, 0 } } );
}

// The tables fill this by position, so the order of the fields must match every initializer below.
struct Parts
{
    // The smoothness picks the working threshold thr inside this range, falling from the upper
    // bound at 0 to the lower bound at 1. With 0.4 to 0.8 and smoothness 0.5 that is 0.8 - 0.5 *
    // 0.4 = 0.6.
    vtr_Range threshold;
    float smoothness;
    // Answers of successive process calls; a script with one entry gives that answer again on
    // later calls. An answer above zero means the flow still holds the face.
    std::vector< float > flow;
    // Answers of successive revisions, used up only by steps that really call the revisor. An
    // answer of 0 or less on top of a failed flow loses the track.
    std::vector< float > revisor;
    // Added to the x of the graph being revised: flow at 101 and shift 15 give 116.
    float revisorShift;
    bool filter;
    // Added to the filtered graph only. The flow goes on from its own position, so this shift
    // doesn't build up from step to step. Unused when filter is false.
    float filterShift;
};

// A track of scripted parts (the flow moves the graph by 1 per step).
vtr_StdTrack trackOf( const Parts& partsA )
{
    vtr_StdTrack trackL;
    vyp_ScriptedFlow flowL;
    flowL.resultsE = partsA.flow;
    vyp_ScriptedRevisor revisorL;
    revisorL.resultsE = partsA.revisor;
    revisorL.shiftE = partsA.revisorShift;
    trackL.flowE = flowL;
    trackL.revisorE = revisorL;
    if( partsA.filter )
    {
        vyp_ScriptedFilter filterL;
        filterL.shiftE = partsA.filterShift;
        trackL.filterE = filterL;
    }
    trackL.graphSimThrE = partsA.threshold;
    trackL.smoothnessE = partsA.smoothness;
    return trackL;
}


} // namespace

// Each case is a script of operations on one track, and every step depends on the state the steps
// before it left behind. Inserting or reordering steps therefore changes the expected values of
// the later ones.
TEST_F( TrackTest, TheStateMachineStepByStep )
{
    // Init and Dormant both hand the detector to the revisor, but only Init starts the flow.
    // Inject offers a graph from outside, which the track may ignore.
    enum class Op
    {
        Init,
        Dormant,
        Inject,
        Process,
    };
    struct Step
    {
        Op op;
        // The track's age is this time minus that of the start, and it decides whether a step is
        // revised while the flow holds.
        double time;
        // Process rows hold 0 in both, since that operation takes neither.
        float confidence, x; // of init and inject
        // What follows the step: process's result, confidence(), the
        // reported confidence, the graph's first x, the calls of the parts.
        float result, weighed, reported, graphX;
        // Compared as a whole, so a missing call, an extra call or a changed order fails the step.
        // An empty list states that the operation touched no part, as for an ignored injection.
        std::vector< Call > calls;
    };
    const Call setDetectorL{ "revisor.setDetector", { 1 } };
    const Call flowL{ "flow.process", {} };
    const Call revisorL{ "revisor.process", {} };
    const Call resetL{ "filter.reset", {} };
    // The parts log their arguments as doubles. The x values used here are whole numbers, which
    // float and double both hold exactly.
    const auto flowInit = []( double xA ) { return Call{ "flow.init", { xA } }; };
    // The confidence goes through float first because calls are compared exactly: 0.8f widened to
    // double is not the double 0.8.
    const auto filter = []( float confidenceA, double timeA ) { return Call{ "filter.process", { double( confidenceA ), timeA } }; };
    // thr = 0.6: the revisor's or the filter's graph 1 apart (similarity
    // 0.83) is taken, 15 apart (0.25) is not.
    const vtr_Range middleL( 0.4f, 0.8f );
    // In the first case the flow moves 100 to 101 and the filter makes it 102. The next step
    // starts from the flow's own 101, not from 102, so it ends at 101 + 1 + 1 = 103. In the second
    // case the revisor turns 101 into 116; that is too far off (0.25 < 0.6), so the flow restarts
    // there and the filter gives 117. At time 5 the track is too old for a routine revision, but
    // the failed flow forces one: 117 + 15 = 132, filtered to 133.
    const struct
    {
        const char* what;
        // With thr [0, 0] even an injection 200 away (5/205 = 0.02) counts as similar and is
        // ignored. With thr 0.5, x = 105 against 100 gives exactly 0.5 and is ignored, while 106
        // gives 5/11 = 0.45 and replaces graph and confidence. With smoothness 0 the filter's
        // graph reaches only 0.83 < 0.9, so the track keeps 101 and resets the filter.
        Parts parts;
        // In the dormant case the flow was never given a graph and adds nothing, so 101 is the
        // start at 100 plus the filter's 1. In the last case, 12.0000001 would round to 12 as a
        // float and still be revised; the step passes only if the age is computed in double.
        std::vector< Step > steps;
    } casesL[] = {
        { "the flow holds; revised while young, then smoothed only",
          { middleL, 0.5f, { 0.9f }, { 0.7f }, 0, true, 1 },
          { { Op::Init, 0, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Process, 1, 0, 0, 0.8f, 0.8f, 0.8f, 102, { flowL, revisorL, filter( 0.8f, 1 ) } },
            { Op::Process, 3, 0, 0, 0.8f, 0.8f, 0.8f, 103, { flowL, filter( 0.8f, 3 ) } } } },
        { "a positive revision restores the base confidence and restarts the flow on its graph",
          { middleL, 0.5f, { 0.5f, -0.5f }, { 0.3f, 0.6f }, 15, true, 1 },
          { { Op::Init, 0, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Process, 1, 0, 0, 0.8f, 0.8f, 0.8f, 117, { flowL, revisorL, flowInit( 116 ), filter( 0.8f, 1 ) } },
            { Op::Process, 5, 0, 0, 0.8f, 0.8f, 0.8f, 133, { flowL, revisorL, flowInit( 132 ), filter( 0.8f, 5 ) } } } },
        { "both fail: lost, not moved or revised again; an injection while lost restarts it",
          { middleL, 0.5f, { -1 }, { -0.2f }, 0, true, 1 },
          { { Op::Init, 0, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Process, 4, 0, 0, -0.2f, -1, -0.2f, 101, { flowL, revisorL, resetL } },
            { Op::Process, 5, 0, 0, -0.2f, -1, -0.2f, 101, { resetL } },
            { Op::Inject, 6, 0.9f, 101, 0, 0.9f, 0.9f, 101, { flowInit( 101 ), resetL } },
            { Op::Process, 7, 0, 0, -0.2f, -1, -0.2f, 102, { flowL, revisorL, resetL } } } },
        { "thr [0, 0]: a followed track ignores every injection, the filter's graph is taken",
          { vtr_Range( 0, 0 ), 0.5f, { 0.9f }, { 0.5f }, 0, true, 3 },
          { { Op::Init, 0, 0.7f, 100, 0, 0.7f, 0.7f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Inject, 0.5, 0.95f, 300, 0, 0.7f, 0.7f, 100, {} },
            { Op::Process, 1, 0, 0, 0.7f, 0.7f, 0.7f, 104, { flowL, revisorL, filter( 0.7f, 1 ) } } } },
        { "an injection exactly as similar as thr (0.5) is ignored",
          { vtr_Range( 0.5f, 0.5f ), 0.5f, { 0.9f }, { 0.5f }, 0, true, 1 },
          { { Op::Init, 0, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Inject, 1, 0.6f, 105, 0, 0.8f, 0.8f, 100, {} },
            { Op::Inject, 2, 0.6f, 106, 0, 0.6f, 0.6f, 106, { flowInit( 106 ), resetL } } } },
        { "smoothness 0: thr is the upper bound 0.9",
          { vtr_Range( 0.3f, 0.9f ), 0, { 0.9f }, { 0.5f }, 0, true, 1 },
          { { Op::Init, 0, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Process, 1, 0, 0, 0.8f, 0.8f, 0.8f, 101, { flowL, revisorL, filter( 0.8f, 1 ), resetL } },
            { Op::Inject, 1.5, 0.6f, 101, 0, 0.8f, 0.8f, 101, {} },
            { Op::Inject, 2, 0.6f, 102, 0, 0.6f, 0.6f, 102, { flowInit( 102 ), resetL } } } },
        { "smoothness 1: thr is the lower bound 0.3",
          { vtr_Range( 0.3f, 0.9f ), 1, { 0.9f }, { 0.5f }, 0, true, 1 },
          { { Op::Init, 0, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Process, 1, 0, 0, 0.8f, 0.8f, 0.8f, 102, { flowL, revisorL, filter( 0.8f, 1 ) } },
            { Op::Inject, 2, 0.6f, 105, 0, 0.8f, 0.8f, 102, {} },
            { Op::Inject, 2.5, 0.6f, 120, 0, 0.6f, 0.6f, 120, { flowInit( 120 ), resetL } } } },
        { "a dormant start leaves the flow alone; its first step fails and revises",
          { middleL, 0.5f, { 0 }, { 0.5f }, 0, true, 1 },
          { { Op::Dormant, 0, 0.6f, 100, 0, 0.6f, 0.6f, 100, { setDetectorL } },
            { Op::Process, 1, 0, 0, 0.6f, 0.6f, 0.6f, 101, { flowL, revisorL, filter( 0.6f, 1 ) } } } },
        { "a flow answering NaN has lost the face",
          { middleL, 0.5f, { nanS }, { 0 }, 0, true, 1 },
          { { Op::Init, 0, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Process, 3, 0, 0, 0, -1, 0, 101, { flowL, revisorL, resetL } },
            { Op::Process, 4, 0, 0, 0, -1, 0, 101, { resetL } } } },
        { "without a filter; revised up to 2.0 after the start, not beyond",
          { middleL, 0.5f, { 0.9f }, { 0.5f }, 0, false, 0 },
          { { Op::Init, 10, 0.8f, 100, 0, 0.8f, 0.8f, 100, { setDetectorL, flowInit( 100 ) } },
            { Op::Process, 12, 0, 0, 0.8f, 0.8f, 0.8f, 101, { flowL, revisorL } },
            { Op::Process, 12.0000001, 0, 0, 0.8f, 0.8f, 0.8f, 102, { flowL } } } },
    };
    const eim_ByteImage imageL( 32, 24 );
    // Tracks receive this by plain pointer, so it is declared outside the loop and outlives every
    // clone.
    vyp_RecordingDetector detectorL;
    for( const auto& caseL : casesL )
    {
        // Each case starts from a fresh clone of the configured track.
        const vtr_StdTrack prototypeL = trackOf( caseL.parts );
        // Holds the clone for the whole case; trackL below is only a reference into it.
        const ebs_ObjectPtr cloneL = prototypeL.clone();
        vtr_StdTrack& trackL = *ebs_cast< vtr_StdTrack >( &*cloneL );
        for( size_t iL = 0; iL < caseL.steps.size(); ++iL )
        {
            const Step& stepL = caseL.steps[ iL ];
            SCOPED_TRACE( testing::Message() << caseL.what << ", step " << iL );
            // Leaves just this step's calls in the log for the comparison at the end of the loop
            // body.
            vyp_partLog().clear();
            float resultL = 0;
            switch( stepL.op )
            {
            case Op::Init:
                // Every start passes id 7, and the check after each step shows that neither
                // processing nor injections change it.
                trackL.init( &detectorL, imageL, at( stepL.x ), stepL.confidence, stepL.time, 7 );
                break;
            case Op::Dormant:
                trackL.initDormant( &detectorL, imageL, at( stepL.x ), stepL.confidence, stepL.time, 7 );
                break;
            case Op::Inject: trackL.inject( imageL, at( stepL.x ), stepL.confidence, stepL.time ); break;
            case Op::Process: resultL = trackL.process( imageL, stepL.time ); break;
            }
            if( stepL.op == Op::Process ) { EXPECT_FLOAT_EQ( resultL, stepL.result ); }
            // For a lost track this is -1, while the reported confidence keeps the revisor's
            // failing answer, such as -0.2. The two agree as long as the track is followed.
            EXPECT_FLOAT_EQ( trackL.confidence(), stepL.weighed );
            const vde_TrackInfo infoL = trackL.trackInfo();
            EXPECT_FLOAT_EQ( infoL.confE, stepL.reported );
            EXPECT_EQ( infoL.idE, 7 );
            // Stops the test here if the graph has the wrong size, because the next lines index
            // node 0.
            ASSERT_EQ( infoL.graphE.nodeCount(), 2 );
            EXPECT_FLOAT_EQ( infoL.graphE.position( 0 ).xE, stepL.graphX );
            EXPECT_FLOAT_EQ( trackL.graph().position( 0 ).xE, stepL.graphX );
            EXPECT_EQ( vyp_partLog(), stepL.calls ) << describe( vyp_partLog() );
        }
    }
}

// Covers the track outside its normal run: just cloned, never started, or started without a part
// it needs.
TEST_F( TrackTest, FreshClonesAndMissingParts )
{
    const eim_ByteImage imageL( 32, 24 );
    vyp_RecordingDetector detectorL;
    // Error texts begin with the full signature of the method that raised them, so renaming a
    // parameter there means changing these strings too.
    const std::string processL = "float vtr_StdTrack::process( const eim_Image& imageA, double timeA )";
    const std::string initL = "void vtr_StdTrack::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const "
                              "egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )";
    const std::string dormantL = "void vtr_StdTrack::initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA, "
                                 "const egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )";
    const std::string injectL = "void vtr_StdTrack::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
                                "float confidenceA, double timeA )";

    // A clone of a running track starts fresh: no confidence, id 0, no
    // graph, no detector, and the start time of a default track.
    vtr_StdTrack runningL = trackOf( { vtr_Range( 0.4f, 0.8f ), 0.5f, { 0.9f }, { 0.7f }, 0, true, 1 } );
    // Time 5 and id 3 differ from the values of a fresh track, so state leaking into the clone
    // would show.
    runningL.init( &detectorL, imageL, at( 100 ), 0.8f, 5, 3 );
    runningL.process( imageL, 6 );
    vyp_partLog().clear();
    const ebs_ObjectPtr cloneL = runningL.clone();
    const vtr_StdTrack& freshL = *ebs_cast< vtr_StdTrack >( &*cloneL );
    // Cloning must not start, reset or otherwise drive any part.
    EXPECT_TRUE( vyp_partLog().empty() );
    // A track that never ran answers -1 here but reports 0 in its track info.
    EXPECT_EQ( freshL.confidence(), -1.0f );
    const vde_TrackInfo infoL = freshL.trackInfo();
    EXPECT_EQ( infoL.confE, 0.0f );
    EXPECT_EQ( infoL.idE, 0 );
    EXPECT_EQ( infoL.graphE.nodeCount(), 0 );
    EXPECT_EQ( freshL.trackId(), 0 );
    EXPECT_EQ( freshL.detector(), nullptr );
    // The lowest finite float, written with enough digits to compare exactly.
    EXPECT_EQ( freshL.timestamp(), -3.4028234663852886e38f );
    // The two differ in state but not in stored form, so the running state is not part of what
    // gets written.
    EXPECT_EQ( writeToString( freshL, esm_IO_BINARY ), writeToString( runningL, esm_IO_BINARY ) );
    // Its own parts: a clone of the revisor has no detector.
    vtr_StdTrack& clonedL = *ebs_cast< vtr_StdTrack >( &*cloneL );
    // The original's revisor got its detector from init; carrying it over would tie the clone to a
    // detector it was never started with.
    EXPECT_EQ( ebs_cast< vtr_Revisor >( clonedL.revisorE.objectPtr() )->detector(), nullptr );
    EXPECT_NE( clonedL.flowE.objectPtr(), runningL.flowE.objectPtr() );
    // Never started: process refuses.
    EXPECT_EQ( errorText( [ & ] { clonedL.process( imageL, 0 ); } ),
               "ert_Error " + processL + ":\nno detector pointer set" );

    // A missing revisor or flow is refused by every start before anything
    // changes; inject needs the flow only.
    const struct
    {
        const char* what;
        bool revisor, flow;
        // The revisor is checked before the flow, so with neither present both starts name the
        // revisor, while inject names the flow.
        std::string init, dormant, inject;
    } casesL[] = {
        { "no revisor", false, true, initL + ":\nno revisor\n", dormantL + ":\nno revisor\n", "(no error)" },
        { "no flow", true, false, initL + ":\nno flow\n", dormantL + ":\nno flow\n", injectL + ":\nno flow\n" },
        { "neither", false, false, initL + ":\nno revisor\n", dormantL + ":\nno revisor\n", injectL + ":\nno flow\n" },
    };
    for( const auto& caseL : casesL )
    {
        vtr_StdTrack trackL = trackOf( { vtr_Range(), 0, {}, {}, 0, false, 0 } );
        // A value unlike the start time 1 passed below, so a refused start that had already stored
        // its time would be noticed.
        trackL.timestamp( 4.0f );
        if( !caseL.revisor ) trackL.revisorE.clear();
        if( !caseL.flow ) trackL.flowE.clear();
        const auto withError = [ & ]( const std::string& textA ) { return textA == "(no error)" ? textA : "ert_Error " + textA; };
        vyp_partLog().clear();
        EXPECT_EQ( errorText( [ & ] { trackL.init( &detectorL, imageL, at( 1 ), 0.5f, 1, 9 ); } ), withError( caseL.init ) )
            << caseL.what;
        EXPECT_EQ( errorText( [ & ] { trackL.initDormant( &detectorL, imageL, at( 1 ), 0.5f, 1, 9 ); } ),
                   withError( caseL.dormant ) )
            << caseL.what;
        // Checked after both refused starts: id 9, time 1, the graph and the detector must not
        // have been stored.
        EXPECT_EQ( trackL.trackId(), 0 ) << caseL.what;
        EXPECT_EQ( trackL.timestamp(), 4.0f ) << caseL.what;
        EXPECT_EQ( trackL.graph().nodeCount(), 0 ) << caseL.what;
        EXPECT_EQ( trackL.detector(), nullptr ) << caseL.what;
        // The track was never started and so follows nothing, which is why the injection isn't
        // dropped as similar and gets as far as needing the flow.
        EXPECT_EQ( errorText( [ & ] { trackL.inject( imageL, at( 1 ), -0.5f, 2 ); } ), withError( caseL.inject ) )
            << caseL.what;
        // With a flow present the injection went through and changed the track, so the checks for
        // an untouched state hold only for the cases without one.
        if( caseL.flow ) continue;
        EXPECT_EQ( trackL.confidence(), -1.0f ) << caseL.what;
        EXPECT_TRUE( vyp_partLog().empty() ) << caseL.what;
    }

    // A part of another class raises the reference's error when it is used.
    vtr_StdTrack wrongL = trackOf( { vtr_Range(), 0, {}, {}, 0, false, 0 } );
    // The reference accepts an object of any class on assignment; the mismatch surfaces only when
    // init needs it as a flow.
    wrongL.flowE = vtr_Range();
    EXPECT_NE( errorText( [ & ] { wrongL.init( &detectorL, imageL, at( 1 ), 0.5f, 1, 9 ); } ).find( "cannot cast" ),
               std::string::npos );
}

TEST_F( TrackTest, InterfaceDefaults )
{
    // Every operation of the interface names its signature and the class.
    class Bare : public vtr_Track
    {
    public:
        // Borrows a registered class id. The error text takes the class name from here, which is
        // why the expected messages end in vyp_ScriptedFlow and not in Bare.
        const ebs_ClassId& classId() const override { return vyp_ScriptedFlow::staticClassId(); }
    };
    Bare bareL;
    const eim_ByteImage imageL( 8, 8 );
    const egp_SpatialGraph graphL;
    vde_TrackInfo infoL;
    const struct
    {
        // The lambdas capture the locals above by reference, so the table must not outlive them.
        // The trackInfo overload that fills an argument is expected to raise the error of the one
        // without arguments, since it relies on it.
        std::function< void() > call;
        const char* signature;
    } casesL[] = {
        { [ & ] { bareL.graph(); }, "const egp_SpatialGraph& vtr_Track::graph() const" },
        { [ & ] { bareL.confidence(); }, "float vtr_Track::confidence() const" },
        { [ & ] { bareL.timestamp(); }, "float vtr_Track::timestamp() const" },
        { [ & ] { bareL.trackId(); }, "int32 vtr_Track::trackId() const" },
        { [ & ] { bareL.trackInfo(); }, "vde_TrackInfo vtr_Track::trackInfo() const" },
        { [ & ] { bareL.trackInfo( infoL ); }, "vde_TrackInfo vtr_Track::trackInfo() const" },
        { [ & ] { bareL.quality( 1 ); }, "void vtr_Track::quality( float qualityA )" },
        { [ & ] { bareL.smoothness( 1 ); }, "void vtr_Track::smoothness( float smoothnessA )" },
        { [ & ] { bareL.timestamp( 1.0f ); }, "void vtr_Track::timestamp( float timeA )" },
        { [ & ] { bareL.init( nullptr, imageL, graphL, 1, 0, 0 ); },
          "void vtr_Track::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, "
          "float confidenceA, double timeA, int32 idA )" },
        { [ & ] { bareL.initDormant( nullptr, imageL, graphL, 1, 0, 0 ); },
          "void vtr_Track::initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& "
          "graphA, float confidenceA, double timeA, int32 idA )" },
        { [ & ] { bareL.process( imageL, 0 ); }, "float vtr_Track::process( const eim_Image& imageA, double timeA )" },
        { [ & ] { bareL.inject( imageL, graphL, 1, 0 ); },
          "void vtr_Track::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double "
          "timeA )" },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( errorText( caseL.call ),
                   std::string( "ert_Error " ) + caseL.signature + ":\nfunction is not implemented in vyp_ScriptedFlow" );
    // Unlike the operations in the table, these two have a default that does nothing; an error
    // here would escape and fail the test.
    bareL.attachSharedData( imageL );
    bareL.detachSharedData( imageL );
}

TEST_F( TrackTest, SettersSharedDataAndStoredForms )
{
    vtr_StdTrack trackL = trackOf( { vtr_Range( 0.25f, 0.75f ), 0.5f, {}, {}, 0, true, 0 } );
    vyp_partLog().clear();
    trackL.smoothness( 0.3f );
    trackL.quality( 0.9f );
    EXPECT_EQ( trackL.smoothnessE, 0.3f );
    EXPECT_EQ( trackL.qualityE, 0.9f );
    // Only the smoothness is passed on to the filter; setting the quality must log nothing.
    EXPECT_EQ( vyp_partLog(), ( std::vector< Call >{ { "filter.smoothness", { double( 0.3f ) } } } ) );
    trackL.revisionIntervalE = vtr_Range( 1, 2 );

    const std::string textL = "vtr_StdTrack 1.01\n"
                              "revisor =           ebs_ObjectRef to vyp_ScriptedRevisor 1.00\n\n"
                              "flow =              ebs_ObjectRef to vyp_ScriptedFlow 1.00\n\n"
                              "filter =            ebs_ObjectRef to vyp_ScriptedFilter 1.00\n\n"
                              "graph sim thr =     vtr_Range 1.00\nmin = 0.25\nmax = 0.75\n\n"
                              "revision interval = vtr_Range 1.00\nmin = 1\nmax = 2\n\n"
                              "quality =           0.9\n"
                              "smoothness =        0.3\n";
    EXPECT_EQ( writeToString( trackL, esm_IO_ASCII ), textL );
    const std::string binaryL = writeToString( trackL, esm_IO_BINARY );
    // The first 6 bytes are the class header, followed by the version as a 4-byte integer: 101
    // stands for 1.01.
    EXPECT_EQ( binaryL.substr( 0, 10 ), header( 0x42900E ) + le( int32( 101 ) ) );
    EXPECT_EQ( binaryL.substr( binaryL.size() - 8 ), le( 0.9f ) + le( 0.3f ) );
    // Binary data of 1.00 repeats its version record; text holds it once.
    std::string oldBinaryL = binaryL;
    // Swaps the 4 version bytes after the header for two records of 100, which makes the data 4
    // bytes longer.
    oldBinaryL.replace( 6, 4, le( int32( 100 ) ) + le( int32( 100 ) ) );
    std::string oldTextL = textL;
    // Finds the track's own version at the very start; the parts further on carry 1.00.
    oldTextL.replace( oldTextL.find( "1.01" ), 4, "1.00" );
    // Current and old forms must load to the same configuration, and writing it back always yields
    // the current text with 1.01.
    for( const auto& [ bytesL, modeL ] :
         { std::pair< std::string, esm_IOType >( textL, esm_IO_ASCII ), { binaryL, esm_IO_BINARY },
           { oldBinaryL, esm_IO_BINARY }, { oldTextL, esm_IO_ASCII } } )
    {
        vtr_StdTrack backL;
        vyp_partLog().clear();
        readInto( backL, bytesL, modeL );
        EXPECT_EQ( writeToString( backL, esm_IO_ASCII ), textL );
        // The filter read gets the smoothness read.
        EXPECT_EQ( vyp_partLog(), ( std::vector< Call >{ { "filter.smoothness", { double( 0.3f ) } } } ) );
    }
    // A version above the current 1.01 has to be refused, not read as far as it goes.
    EXPECT_NE( errorText( [ & ] {
                   vtr_StdTrack backL;
                   readInto( backL, "vtr_StdTrack 1.02\n", esm_IO_ASCII );
               } ).find( "newer" ),
               std::string::npos );
    // A filter of another class refuses the read, which changes nothing.
    std::string wrongL = textL;
    // 23 is the length of the text being replaced; the new entry is a complete vtr_Range, so the
    // data stays readable and only the class is wrong.
    wrongL.replace( wrongL.find( "vyp_ScriptedFilter 1.00" ), 23, "vtr_Range 1.00 min = 0 max = 1" );
    vtr_StdTrack keptL = trackOf( { vtr_Range( 0.1f, 0.2f ), 0, {}, {}, 0, false, 0 } );
    EXPECT_NE( errorText( [ & ] { readInto( keptL, wrongL, esm_IO_ASCII ); } ), "(no error)" );
    // The threshold follows the filter in the data and the revisor and flow come before it; keptL
    // must keep its old values whichever had been read by then.
    EXPECT_EQ( keptL.graphSimThrE.maxE, 0.2f );
    EXPECT_TRUE( keptL.filterE.isNull() );

    // The typed assignment copies the configuration; the state stays.
    const eim_ByteImage imageL( 8, 8 );
    vyp_RecordingDetector detectorL;
    vtr_StdTrack targetL = trackOf( { vtr_Range(), 0, {}, {}, 0, false, 0 } );
    targetL.init( &detectorL, imageL, at( 50 ), 0.4f, 2, 11 );
    // The cast selects the assignment taking an ebs_Object, which checks the class at run time,
    // instead of the ordinary copy assignment between two tracks.
    static_cast< ebs_Object& >( targetL ) = trackL;
    EXPECT_EQ( writeToString( targetL, esm_IO_ASCII ), textL );
    // Id, confidence, detector and graph still come from the init above, although the stored form
    // now equals that of trackL.
    EXPECT_EQ( targetL.trackId(), 11 );
    EXPECT_EQ( targetL.confidence(), 0.4f );
    EXPECT_EQ( targetL.detector(), &detectorL );
    EXPECT_EQ( targetL.graph().position( 0 ).xE, 50.0f );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = detectorL; } ),
               "ert_Error ebs_Object& vtr_StdTrack::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vyp_RecordingDetector&' into 'vtr_StdTrack&'" );

    // Defaults.
    const vtr_StdTrack defaultL;
    EXPECT_TRUE( defaultL.revisorE.isNull() && defaultL.flowE.isNull() && defaultL.filterE.isNull() );
    EXPECT_EQ( defaultL.qualityE, 0.5f );
    EXPECT_EQ( defaultL.smoothnessE, 0.1f );
    EXPECT_EQ( defaultL.threshold(), 0.0f );
    // The start time is a double while timestamp() returns a float; both begin at the lowest
    // float, so the same digits fit either.
    EXPECT_EQ( defaultL.initTime(), -3.4028234663852886e38 );
}

TEST_F( TrackTest, SharedDataReachesTheRevisorAndTheFlow )
{
    // Parts that count what they are handed.
    struct Counted
    {
        std::vector< const ebs_Object* > attached, detached;
    };
    // Static because member functions of a local class can't use the automatic variables of the
    // enclosing function.
    static Counted countsS;
    class SharingFlow : public vyp_ScriptedFlow
    {
    public:
        void attachSharedData( const ebs_Object& sharedA ) override { countsS.attached.push_back( &sharedA ); }
        void detachSharedData( const ebs_Object& sharedA ) override { countsS.detached.push_back( &sharedA ); }
    };
    class SharingRevisor : public vyp_ScriptedRevisor
    {
    public:
        void attachSharedData( const ebs_Object& sharedA ) override { countsS.attached.push_back( &sharedA ); }
        void detachSharedData( const ebs_Object& sharedA ) override { countsS.detached.push_back( &sharedA ); }
    };
    vtr_StdTrack trackL;
    // Places the derived parts directly in the references, so the overrides above are the ones
    // that get called.
    ert_holdNew< SharingFlow >( trackL.flowE.ptr() );
    ert_holdNew< SharingRevisor >( trackL.revisorE.ptr() );
    const vtr_Range sharedL;
    trackL.attachSharedData( sharedL );
    trackL.detachSharedData( sharedL );
    // One entry from the flow and one from the revisor, both with the address of the caller's
    // object. The check doesn't tell which of them was served first.
    EXPECT_EQ( countsS.attached, ( std::vector< const ebs_Object* >{ &sharedL, &sharedL } ) );
    EXPECT_EQ( countsS.detached, ( std::vector< const ebs_Object* >{ &sharedL, &sharedL } ) );
    // Without parts nothing happens.
    vtr_StdTrack().attachSharedData( sharedL );
}

