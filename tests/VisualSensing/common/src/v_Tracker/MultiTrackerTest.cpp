#include "v_Tracker/MultiTracker.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Basic/TmplPtr.h"
#include "Image/ByteImage.h"
#include "TrackerTest.h"
#include "v_Tracker/Range.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"

namespace
{

using MultiTrackerTest = TrackerTest;
using Call = vyp_RecordingDetector::Call;
using Entry = vyp_RecordingTrack::Entry;

const char* const processSignatureS =
    "int32 vtr_MultiTracker::process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const";
const float nanS = std::numeric_limits< float >::quiet_NaN();
const float infS = std::numeric_limits< float >::infinity();

// A detection whose graph (of the recording detector) has its nodes at
// (x, y) and (x + 16 z, y).
vde_DetInfo detectionAt( float xA, float yA, float actA = 0.9f, float zA = 2 )
{
    return vde_DetInfo( ets_Float3DVec( xA, yA, zA ), actA, 0, 0, 0, 0, 1 );
}

// The face box of such a detection of z = 2 under the blind region of
// scale 4: 64 x 64 about the nodes' mean.
ets_IntRect faceOf( int32 xA, int32 yA )
{
    return ets_IntRect( xA - 16, yA - 32, xA + 48, yA + 32 );
}

struct Rect
{
    float xMin, yMin, xMax, yMax, roll;
};

// A hardware block: element 1 the count of values, eight per rectangle.
std::vector< float > block( const std::vector< Rect >& rectsA )
{
    std::vector< float > blockL = { 0, float( 8 * rectsA.size() ) };
    for( const Rect& rL : rectsA )
        for( float vL : { rL.xMin, rL.yMin, rL.xMax, rL.yMax, rL.roll, 7.0f, 7.0f, 7.0f } ) blockL.push_back( vL );
    return blockL;
}

Rect rectOf( const ets_IntRect& rA, float rollA = 0 )
{
    return { float( rA.vecMinE.xE ), float( rA.vecMinE.yE ), float( rA.vecMaxE.xE ), float( rA.vecMaxE.yE ), rollA };
}

// The tracker of the scenarios: the recording detector, the recording
// track as the prototype, a blind region of scale 4 unless none is wanted,
// thresholds that keep faces 100 pixels apart apart (similarities of their
// graphs about 0.14).
vtr_MultiTracker tracker( bool blindA = true )
{
    vtr_MultiTracker trackerL;
    trackerL.matchGraphSimThrE = 0.5f;
    trackerL.identityGraphSimThrE = 0.9f;
    trackerL.detectorE = vyp_RecordingDetector();
    trackerL.trackE = vyp_RecordingTrack();
    if( blindA )
    {
        vde_BoxParam blindL;
        blindL.scale( 4 );
        trackerL.blindRegionE = blindL;
    }
    return trackerL;
}

vyp_RecordingDetector& recorder( vtr_MultiTracker& trackerA )
{
    return *ebs_cast< vyp_RecordingDetector >( trackerA.detectorE.objectPtr() );
}

void setHw( vtr_MultiTracker& trackerA, const std::vector< Rect >& rectsA )
{
    const std::vector< float > blockL = block( rectsA );
    EXPECT_TRUE( trackerA.setHwResult( blockL.data() ) );
}

// Runs one frame; the quadrant of the detector's run, or -2 for none.
int32 frame( vtr_MultiTracker& trackerA, vde_TrackInfoArr& infosA, double timeA = -1 )
{
    static const eim_ByteImage imageS( 640, 480 );
    vyp_RecordingDetector& detectorL = recorder( trackerA );
    detectorL.callsE.clear();
    trackerA.process( imageS, timeA, infosA );
    for( const Call& callL : detectorL.callsE )
        if( callL.name == "setQuadrant" ) return int32( callL.args[ 0 ] );
    return -2;
}

// Starts tracks on the detections with an uncovered rectangle far away in
// frame 0 (a whole run), then takes the hardware rectangles away and gives
// the detector nothing more to find.
void startTracks( vtr_MultiTracker& trackerA, const std::vector< vde_DetInfo >& detectionsA )
{
    vyp_RecordingDetector& detectorL = recorder( trackerA );
    detectorL.answersE.size( 0 );
    for( const vde_DetInfo& dL : detectionsA ) detectorL.answersE.append( dL );
    setHw( trackerA, { { 560, 400, 620, 460, 0 } } );
    vde_TrackInfoArr infosL;
    ASSERT_EQ( frame( trackerA, infosL ), -1 );
    ASSERT_EQ( trackerA.trackCount(), int32( detectionsA.size() ) );
    detectorL.answersE.size( 0 );
    trackerA.setHwResult( nullptr );
}

std::vector< int32 > idsOf( const vtr_MultiTracker& trackerA )
{
    std::vector< int32 > idsL;
    for( int32 kL = 0; kL < trackerA.trackCount(); ++kL ) idsL.push_back( trackerA.track( kL ).trackId() );
    return idsL;
}

// The log entries of the calls named.
std::vector< Entry > entries( std::initializer_list< const char* > callsA )
{
    std::vector< Entry > outL;
    for( const Entry& eL : vyp_RecordingTrack::log() )
        for( const char* cL : callsA )
            if( eL.call == cL ) outL.push_back( eL );
    return outL;
}

class TrackerLogs : public MultiTrackerTest
{
protected:
    void SetUp() override
    {
        MultiTrackerTest::SetUp();
        vyp_RecordingTrack::log().clear();
        vyp_RecordingTrack::script().clear();
    }
};

// The recording detector, but refusing exclusions.
class NoExclusions : public vyp_RecordingDetector
{
public:
    bool clearExclusions() override
    {
        vyp_RecordingDetector::clearExclusions();
        return false;
    }
};

} // namespace

TEST_F( TrackerLogs, WithoutHardwareRectanglesTheDetectorNeverRuns )
{
    vtr_MultiTracker trackerL = tracker();
    recorder( trackerL ).answersE.append( detectionAt( 10, 10 ) );
    vde_TrackInfoArr infosL;
    for( int32 fL = 0; fL < 6; ++fL )
    {
        EXPECT_EQ( frame( trackerL, infosL ), -2 );
        EXPECT_TRUE( recorder( trackerL ).callsE.empty() );
        // No tracks: the (empty) detections of the last run, and 1.
        EXPECT_EQ( infosL.size(), 0 );
    }
    EXPECT_EQ( trackerL.process( eim_ByteImage( 8, 8 ), -1, infosL ), 1 );
    EXPECT_EQ( trackerL.frameCounter(), 6 );

    // Without a detector nothing happens, not even the clock; a detector of
    // another class is refused before anything changes.
    vtr_MultiTracker emptyL;
    infosL.size( 3 );
    EXPECT_EQ( emptyL.process( eim_ByteImage( 8, 8 ), 2.0, infosL ), 0 );
    EXPECT_EQ( infosL.size(), 3 );
    EXPECT_EQ( emptyL.frameCounter(), -1 );
    EXPECT_EQ( emptyL.clock(), 0.0 );
    emptyL.detectorE = vtr_Range();
    EXPECT_EQ( errorText( [ & ] { emptyL.process( eim_ByteImage( 8, 8 ), 2.0, infosL ); } ),
               std::string( "ert_Error " ) + processSignatureS + ":\nwrong detector (vtr_Range) attached" );
    EXPECT_EQ( emptyL.frameCounter(), -1 );
}

TEST_F( MultiTrackerTest, HardwareBlocks )
{
    // Element 1 counts values: a partial eighth is dropped; values are
    // truncated toward zero; a rectangle that is empty, inverted or holds a
    // value an int32 cannot take is dropped; a count that is negative or not
    // a number gives none.
    const struct
    {
        const char* what;
        std::vector< float > block;
        std::vector< std::vector< int32 > > rects; // xMin, yMin, xMax, yMax, roll
    } casesL[] = {
        { "15 values: one rectangle",
          { 0, 15, 10.9f, 20.2f, 50.7f, 60, 30.6f, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7 },
          { { 10, 20, 50, 60, 30 } } },
        { "16 values: two", { 0, 16, 10, 20, 50, 60, 30, 0, 0, 0, 1, 2, 3, 4, -5.9f, 6, 7, 8 },
          { { 10, 20, 50, 60, 30 }, { 1, 2, 3, 4, -5 } } },
        { "a count of 16.9 is 16", { 0, 16.9f, 10, 20, 50, 60, 0, 0, 0, 0, -3.5f, -2, 3, 4, 200, 6, 7, 8 },
          { { 10, 20, 50, 60, 0 }, { -3, -2, 3, 4, 200 } } },
        { "a negative count", { 0, -8, 10, 20, 50, 60, 0, 0, 0, 0 }, {} },
        { "a count that is not a number", { 0, nanS, 10, 20, 50, 60, 0, 0, 0, 0 }, {} },
        { "an infinite count", { 0, infS, 10, 20, 50, 60, 0, 0, 0, 0 }, {} },
        { "a count beyond int32", { 0, 3e9f, 10, 20, 50, 60, 0, 0, 0, 0 }, {} },
        { "empty, inverted and unrepresentable rectangles are dropped",
          { 0, 48, 10, 20, 10, 60, 0, 0, 0, 0,     // zero width
            10, 20, 50, 20, 0, 0, 0, 0,            // zero height
            50, 20, 10, 60, 0, 0, 0, 0,            // inverted
            10.5f, 20, 10.9f, 60, 0, 0, 0, 0,      // empty once truncated
            nanS, 20, 50, 60, 0, 0, 0, 0,          // not a number
            10, 20, 3e9f, 60, 0, 0, 0, 0 },        // beyond int32
          {} },
        { "a roll beyond int32 drops its rectangle, the next one stays",
          { 0, 16, 10, 20, 50, 60, -infS, 0, 0, 0, 1, 2, 3, 4, 90, 0, 0, 0 }, { { 1, 2, 3, 4, 90 } } },
    };
    for( const auto& caseL : casesL )
    {
        vtr_MultiTracker trackerL;
        setHw( trackerL, { { 1, 1, 2, 2, 0 } } );
        EXPECT_TRUE( trackerL.setHwResult( caseL.block.data() ) );
        ASSERT_EQ( trackerL.hwRects().size(), int32( caseL.rects.size() ) ) << caseL.what;
        for( int32 kL = 0; kL < trackerL.hwRects().size(); ++kL )
        {
            const ets_IntRect& rL = trackerL.hwRects()[ kL ];
            EXPECT_EQ( ( std::vector< int32 >{ rL.vecMinE.xE, rL.vecMinE.yE, rL.vecMaxE.xE, rL.vecMaxE.yE,
                                               trackerL.hwRolls()[ kL ] } ),
                       caseL.rects[ size_t( kL ) ] )
                << caseL.what;
        }
    }
    vtr_MultiTracker trackerL;
    setHw( trackerL, { { 1, 1, 2, 2, 0 } } );
    EXPECT_TRUE( trackerL.setHwResult( nullptr ) );
    EXPECT_EQ( trackerL.hwRects().size(), 0 );
}

TEST_F( TrackerLogs, TheClockAndTheFrameNumbers )
{
    // Time stamps in seconds set the clock; a stamp below it resets the
    // tracker first; frames without one advance it by 1/15 s. Tracks count
    // frames.
    vtr_MultiTracker trackerL = tracker();
    startTracks( trackerL, { detectionAt( 100, 100 ) } );
    EXPECT_EQ( trackerL.clock(), 0.0 + 1.0 / 15.0 );
    vde_TrackInfoArr infosL;
    const struct
    {
        double stamp;
        double clock;
        int32 tracks;
    } stepsL[] = {
        { 1.0, 1.0, 1 }, { 1.0, 1.0, 1 }, { -1, 1.0 + 1.0 / 15.0, 1 }, { 2.5, 2.5, 1 }, { 0.5, 0.5, 0 }, { -0.25, 0.5 + 1.0 / 15.0, 0 },
    };
    vyp_RecordingTrack::log().clear();
    for( const auto& stepL : stepsL )
    {
        frame( trackerL, infosL, stepL.stamp );
        EXPECT_DOUBLE_EQ( trackerL.clock(), stepL.clock ) << stepL.stamp;
        EXPECT_EQ( trackerL.trackCount(), stepL.tracks ) << stepL.stamp;
    }
    // The track stepped at frames 1 to 4; the reset kept the frame counter
    // and restarted the ids.
    std::vector< double > timesL;
    for( const Entry& eL : entries( { "process" } ) ) timesL.push_back( eL.time );
    EXPECT_EQ( timesL, ( std::vector< double >{ 1, 2, 3, 4 } ) );
    EXPECT_EQ( trackerL.frameCounter(), 6 );
    EXPECT_EQ( trackerL.nextId(), 0 );
}

TEST_F( TrackerLogs, Coverage )
{
    // One track, its face box (84, 68, 148, 132) with the core
    // (96, 80, 135, 119); a rectangle counts as covered when the core's
    // overlap over their bounding rectangle exceeds 0.2. Seen at frame 4,
    // the first run after the one that started the track: no run when all
    // are covered, else the uncovered ones go to the detector.
    const struct
    {
        const char* what;
        std::vector< Rect > hw;
        bool blind;
        float confidence; // of the track before frame 4
        int32 uncovered;  // handed to the detector; -1: no run
    } casesL[] = {
        { "the face box itself (0.37)", { rectOf( faceOf( 100, 100 ) ) }, true, 0.9f, -1 },
        { "the box moved by 10 (0.37)", { { 94, 68, 158, 132, 0 } }, true, 0.9f, -1 },
        { "the box moved by 40 (0.07)", { { 124, 68, 188, 132, 0 } }, true, 0.9f, 1 },
        { "a small one inside the core (0.59)", { { 100, 85, 130, 115, 0 } }, true, 0.9f, -1 },
        { "exactly 0.2 is not enough", { { 96, 2, 135, 197, 0 } }, true, 0.9f, 1 },
        { "a large one around it (0.04)", { { 20, 0, 220, 200, 0 } }, true, 0.9f, 1 },
        { "the better of two; the other stays uncovered",
          { { 124, 68, 188, 132, 0 }, rectOf( faceOf( 100, 100 ) ) }, true, 0.9f, 1 },
        { "a lost track covers nothing", { rectOf( faceOf( 100, 100 ) ) }, true, 0, 1 },
        { "without a blind region nothing is covered", { rectOf( faceOf( 100, 100 ) ) }, false, 0.9f, 1 },
    };
    for( const auto& caseL : casesL )
    {
        vtr_MultiTracker trackerL = tracker( caseL.blind );
        startTracks( trackerL, { detectionAt( 100, 100 ) } );
        vyp_RecordingTrack::script() = { { 0, caseL.confidence } };
        setHw( trackerL, caseL.hw );
        vde_TrackInfoArr infosL;
        for( int32 fL = 1; fL < 4; ++fL ) EXPECT_EQ( frame( trackerL, infosL ), -2 ) << caseL.what;
        const int32 quadrantL = frame( trackerL, infosL );
        EXPECT_EQ( quadrantL, caseL.uncovered < 0 ? -2 : 1 ) << caseL.what;
        if( caseL.uncovered < 0 ) continue;
        ASSERT_FALSE( recorder( trackerL ).callsE.empty() ) << caseL.what;
        EXPECT_EQ( recorder( trackerL ).callsE[ 0 ],
                   ( Call{ "setHwRegions", { double( caseL.uncovered ), double( caseL.uncovered ) } } ) )
            << caseL.what;
    }
}

TEST_F( TrackerLogs, TheScheduleOverTwentyFrames )
{
    // Five tracks covering their rectangles (64 x 64, area 4096); from frame
    // `from` one more rectangle comes. Whole runs are urgent ones at least 5
    // frames after the last run; quadrant runs come on every fourth frame,
    // quadrants 0, 1, 2, 3 in turn by the frame number.
    const std::vector< vde_DetInfo > fiveL = { detectionAt( 50, 100 ), detectionAt( 150, 100 ), detectionAt( 250, 100 ),
                                               detectionAt( 350, 100 ), detectionAt( 450, 100 ) };
    std::vector< Rect > coveredL;
    for( int32 xL : { 50, 150, 250, 350, 450 } ) coveredL.push_back( rectOf( faceOf( xL, 100 ) ) );
    const Rect smallL{ 300, 300, 340, 340, 0 };  // 1600
    const Rect sameL{ 300, 300, 364, 364, 0 };   // 4096, no larger
    const Rect largeL{ 300, 200, 317, 441, 0 };  // 4097
    const auto withL = [ & ]( std::vector< Rect > rectsA, std::vector< Rect > moreA ) {
        rectsA.insert( rectsA.end(), moreA.begin(), moreA.end() );
        return rectsA;
    };
    const struct
    {
        const char* what;
        int32 tracks;
        std::vector< Rect > hw;
        int32 from;
        std::vector< std::pair< int32, int32 > > runs; // frame, quadrant
    } casesL[] = {
        { "one rectangle and no track", 0, { smallL }, 1, { { 1, -1 }, { 4, 1 }, { 8, 2 }, { 12, 3 }, { 16, 0 }, { 20, 1 } } },
        { "every rectangle covered", 5, coveredL, 1, {} },
        { "five covered, the sixth smaller: quadrants only", 5, withL( coveredL, { smallL } ), 6,
          { { 8, 2 }, { 12, 3 }, { 16, 0 }, { 20, 1 } } },
        { "five covered, the sixth as large as the smallest: quadrants only", 5, withL( coveredL, { sameL } ), 6,
          { { 8, 2 }, { 12, 3 }, { 16, 0 }, { 20, 1 } } },
        { "five covered, the sixth larger: urgent", 5, withL( coveredL, { largeL } ), 6,
          { { 6, -1 }, { 8, 2 }, { 12, 3 }, { 16, 0 }, { 20, 1 } } },
        { "four covered: urgent", 4, withL( std::vector< Rect >( coveredL.begin(), coveredL.begin() + 4 ), { smallL } ),
          6, { { 6, -1 }, { 8, 2 }, { 12, 3 }, { 16, 0 }, { 20, 1 } } },
        { "urgent again after a quiet gap", 0, { smallL }, 13, { { 13, -1 }, { 16, 0 }, { 20, 1 } } },
    };
    for( const auto& caseL : casesL )
    {
        vtr_MultiTracker trackerL = tracker();
        if( caseL.tracks > 0 )
            startTracks( trackerL, std::vector< vde_DetInfo >( fiveL.begin(), fiveL.begin() + caseL.tracks ) );
        else
        {
            vde_TrackInfoArr infosL;
            EXPECT_EQ( frame( trackerL, infosL ), -2 );
        }
        std::vector< std::pair< int32, int32 > > runsL;
        vde_TrackInfoArr infosL;
        for( int32 fL = 1; fL <= 20; ++fL )
        {
            if( fL == caseL.from ) setHw( trackerL, caseL.hw );
            const int32 quadrantL = frame( trackerL, infosL );
            if( quadrantL > -2 ) runsL.push_back( { fL, quadrantL } );
        }
        EXPECT_EQ( runsL, caseL.runs ) << caseL.what;
        EXPECT_EQ( trackerL.trackCount(), caseL.tracks ) << caseL.what;
    }
}

TEST_F( TrackerLogs, TheDetectorIsSetUpInOrder )
{
    // A track covers its rectangle, one rectangle (400, 300, 500, 360) is
    // not: the quadrant run of frame 4 hands the detector the uncovered
    // rectangle, the distance range from its width (100 / 4 to 100), the
    // quadrant, the angle windows, the sensitivity with its offset and the
    // conf thresh; then the track's face box and, as something is covered,
    // the cells that stay away from the uncovered rectangle are excluded,
    // the region scanned, and the regions and exclusions cleared.
    const auto setUpL = []( vtr_MultiTracker& trackerA ) {
        trackerA.setRollRange( -30, 60 );
        trackerA.setPanRange( -10, 30 );
        trackerA.setSensitivity( 0.5f );
        trackerA.detectorSensitivityOffsetE = 0.25f;
        trackerA.setConfThresh( 0.125f );
        trackerA.setRegion( ets_IntRect( 10, 20, 600, 460 ) );
        trackerA.setDistanceRange( 1, 2 ); // not handed on
    };
    const std::vector< Call > headL = { { "setRollRange", { -30, 60 } },
                                        { "setPanRange", { -10, 30 } },
                                        { "setTiltRange", { 0, 0 } },
                                        { "setSensitivity", { 0.75 } },
                                        { "setConfThresh", { 0.125 } } };
    const std::vector< Call > cellsL = {
        { "addExclusion", { 0, 0, 320, 240 } },       { "addExclusion", { 320, 0, 640, 240 } },
        { "addExclusion", { 0, 240, 320, 480 } },     { "addExclusion", { 320, 240, 400, 300 } },
        { "addExclusion", { 400, 240, 480, 300 } },   { "addExclusion", { 320, 300, 400, 360 } },
        { "addExclusion", { 480, 240, 560, 300 } },   { "addExclusion", { 560, 240, 640, 300 } },
        { "addExclusion", { 520, 300, 560, 330 } },   { "addExclusion", { 520, 330, 560, 360 } },
        { "addExclusion", { 560, 300, 640, 360 } },   { "addExclusion", { 320, 360, 480, 480 } },
        { "addExclusion", { 480, 360, 640, 480 } },
    };
    const Call processL{ "process", { 640, 480, 10, 20, 600, 460 } };
    const std::vector< Call > tailL = { { "setHwRegions", { 0, 0 } }, { "clearExclusions", {} } };
    const auto join = []( std::initializer_list< std::vector< Call > > partsA ) {
        std::vector< Call > outL;
        for( const auto& pL : partsA ) outL.insert( outL.end(), pL.begin(), pL.end() );
        return outL;
    };
    const Rect uncoveredL{ 400, 300, 500, 360, 10 };
    const struct
    {
        const char* what;
        bool blind, refuse;
        std::vector< Rect > hw;
        std::vector< Call > calls;
        int32 tracksAfter;
    } casesL[] = {
        { "with exclusions", true, false, { rectOf( faceOf( 100, 100 ) ), uncoveredL },
          join( { { { "setHwRegions", { 1, 1 } }, { "setDistanceRange", { 25, 100 } }, { "setQuadrant", { 1 } } },
                  headL,
                  { { "clearExclusions", {} }, { "addExclusion", { 84, 68, 148, 132 } } },
                  cellsL,
                  { processL },
                  tailL } ),
          1 },
        { "nothing covered: the track's box, but no cells", true, false, { uncoveredL },
          join( { { { "setHwRegions", { 1, 1 } }, { "setDistanceRange", { 25, 100 } }, { "setQuadrant", { 1 } } },
                  headL,
                  { { "clearExclusions", {} }, { "addExclusion", { 84, 68, 148, 132 } }, processL },
                  tailL } ),
          1 },
        { "a detector that refuses exclusions: a run without them", true, true,
          { rectOf( faceOf( 100, 100 ) ), uncoveredL },
          join( { { { "setHwRegions", { 1, 1 } }, { "setDistanceRange", { 25, 100 } }, { "setQuadrant", { 1 } } },
                  headL,
                  { { "clearExclusions", {} }, processL },
                  tailL } ),
          0 },
        { "without a blind region: nothing covered, nothing excluded", false, false,
          { rectOf( faceOf( 100, 100 ) ), uncoveredL },
          join( { { { "setHwRegions", { 2, 2 } }, { "setDistanceRange", { 20, 100 } }, { "setQuadrant", { 1 } } },
                  headL,
                  { processL },
                  tailL } ),
          0 },
    };
    for( const auto& caseL : casesL )
    {
        vtr_MultiTracker trackerL = tracker( caseL.blind );
        // Held as it is: a clone would be the recording detector.
        if( caseL.refuse ) ert_holdNew< NoExclusions >( trackerL.detectorE.ptr() );
        startTracks( trackerL, { detectionAt( 100, 100 ) } );
        setUpL( trackerL );
        setHw( trackerL, caseL.hw );
        vde_TrackInfoArr infosL;
        for( int32 fL = 1; fL < 4; ++fL ) frame( trackerL, infosL );
        EXPECT_EQ( frame( trackerL, infosL ), 1 ) << caseL.what;
        EXPECT_EQ( recorder( trackerL ).callsE, caseL.calls ) << caseL.what;
        EXPECT_EQ( trackerL.lastDetectionFrame(), 4 ) << caseL.what;
        // An unmatched track outlives a run with exclusions only.
        EXPECT_EQ( trackerL.trackCount(), caseL.tracksAfter ) << caseL.what;
    }
}

TEST_F( TrackerLogs, ScanCellsStayAwayFromUncoveredRectangles )
{
    // The cells of a 200 x 200 square with one uncovered rectangle in its
    // top left quadrant: that quadrant is split until its cells are below 50
    // and dropped where they meet the rectangle; a covered rectangle splits
    // nothing; too small a square gives none.
    ert_TmplArr< ets_IntRect > hwL;
    hwL.size( 2 );
    hwL[ 0 ].set( 10, 10, 30, 30 );
    hwL[ 1 ].set( 150, 150, 160, 160 );
    ert_TmplArr< bool > coveredL;
    coveredL.size( 2 );
    coveredL[ 0 ] = false;
    coveredL[ 1 ] = true;
    ert_TmplArr< ets_IntRect > cellsL;
    vtr_MultiTracker::scanRegions( hwL, coveredL, ets_IntRect( 0, 0, 200, 200 ), cellsL );
    const std::vector< std::vector< int32 > > expectedL = {
        { 50, 0, 100, 50 }, { 0, 50, 50, 100 }, { 50, 50, 100, 100 }, // the top left quadrant, split once
        { 100, 0, 200, 100 }, { 0, 100, 100, 200 }, { 100, 100, 200, 200 },
    };
    ASSERT_EQ( cellsL.size(), int32( expectedL.size() ) );
    for( int32 iL = 0; iL < cellsL.size(); ++iL )
        EXPECT_EQ( ( std::vector< int32 >{ cellsL[ iL ].vecMinE.xE, cellsL[ iL ].vecMinE.yE, cellsL[ iL ].vecMaxE.xE,
                                           cellsL[ iL ].vecMaxE.yE } ),
                   expectedL[ size_t( iL ) ] );
    cellsL.size( 0 );
    vtr_MultiTracker::scanRegions( hwL, coveredL, ets_IntRect( 0, 0, 49, 200 ), cellsL );
    EXPECT_EQ( cellsL.size(), 0 );
}

TEST_F( TrackerLogs, Matching )
{
    // Graphs of z = 1: nodes 16 apart, similarity 8 / (8 + d) for a shift
    // by d. Tracks started at frame 0; at frame 4 (a quadrant run with
    // exclusions) the detector answers; injections and new tracks follow.
    const struct
    {
        const char* what;
        std::vector< float > tracks;           // x of each track, y 100
        std::vector< vde_DetInfo > detections; // at frame 4
        float threshold;
        bool refuse;
        std::vector< Entry > calls;            // injections and starts
        std::vector< int32 > ids;
    } casesL[] = {
        { "each detection to its nearest track, the closest pair first",
          { 100, 200 }, { detectionAt( 202, 100, 0.7f, 1 ), detectionAt( 99, 100, 0.8f, 1 ) }, 0.5f, false,
          { { "inject", 0, 4, 0.8f, 99 }, { "inject", 1, 4, 0.7f, 202 } }, { 0, 1 } },
        { "below the match threshold a detection starts a track",
          { 100 }, { detectionAt( 120, 100, 0.6f, 1 ) }, 0.5f, false, { { "init", 1, 4, 0.6f, 120 } }, { 0, 1 } },
        { "a tie between tracks: the earlier track",
          { 100, 120 }, { detectionAt( 110, 100, 0.6f, 1 ) }, 0.25f, false, { { "inject", 0, 4, 0.6f, 110 } }, { 0, 1 } },
        { "a tie between detections: the earlier one; the other starts a track",
          { 100 }, { detectionAt( 95, 100, 0.6f, 1 ), detectionAt( 105, 100, 0.5f, 1 ) }, 0.25f, false,
          { { "inject", 0, 4, 0.6f, 95 }, { "init", 1, 4, 0.5f, 105 } }, { 0, 1 } },
        { "a later row wins only when strictly larger", { 100, 300 },
          { detectionAt( 290, 100, 0.6f, 1 ), detectionAt( 90, 100, 0.5f, 1 ) }, 0.25f, false,
          { { "inject", 1, 4, 0.6f, 290 }, { "inject", 0, 4, 0.5f, 90 } }, { 0, 1 } },
        { "a negative first detection voids the list", { 100 },
          { detectionAt( 100, 100, -1, 1 ), detectionAt( 100, 100, 0.9f, 1 ) }, 0.25f, false, {}, { 0 } },
        { "detections without a graph take no part", { 100 }, { detectionAt( 100, 100, 0.9f, 1 ) }, 0.25f, true, {},
          { 0 } },
    };
    for( const auto& caseL : casesL )
    {
        vtr_MultiTracker trackerL = tracker();
        trackerL.matchGraphSimThrE = caseL.threshold;
        std::vector< vde_DetInfo > startL;
        for( float xL : caseL.tracks ) startL.push_back( detectionAt( xL, 100, 0.9f, 1 ) );
        startTracks( trackerL, startL );
        setHw( trackerL, { { 560, 400, 620, 460, 0 } } );
        vde_TrackInfoArr infosL;
        for( int32 fL = 1; fL < 4; ++fL ) frame( trackerL, infosL );
        for( const vde_DetInfo& dL : caseL.detections ) recorder( trackerL ).answersE.append( dL );
        recorder( trackerL ).refuseGraphsE = caseL.refuse;
        vyp_RecordingTrack::log().clear();
        ASSERT_EQ( frame( trackerL, infosL ), 1 ) << caseL.what;
        EXPECT_EQ( entries( { "inject", "init" } ), caseL.calls ) << caseL.what;
        EXPECT_EQ( idsOf( trackerL ), caseL.ids ) << caseL.what;
    }
}

TEST_F( TrackerLogs, LostTracksAndDuplicates )
{
    // After a run with exclusions an unmatched track goes only when lost
    // (confidence() below 0, so also at a confidence of 0); after one
    // without, every unmatched track goes.
    const struct
    {
        const char* what;
        bool blind;
        std::vector< std::pair< int32, float > > script;
        std::vector< int32 > ids;
    } lostL[] = {
        { "with exclusions", true, { { 1, -0.5f }, { 2, 0 } }, { 0, 3 } },
        { "without exclusions", false, { { 1, -0.5f } }, { 3 } },
    };
    for( const auto& caseL : lostL )
    {
        vtr_MultiTracker trackerL = tracker( caseL.blind );
        startTracks( trackerL, { detectionAt( 100, 100 ), detectionAt( 200, 100 ), detectionAt( 300, 100 ) } );
        vyp_RecordingTrack::script() = caseL.script;
        setHw( trackerL, { { 560, 400, 620, 460, 0 } } );
        recorder( trackerL ).answersE.append( detectionAt( 500, 300 ) );
        vde_TrackInfoArr infosL;
        for( int32 fL = 1; fL <= 4; ++fL ) frame( trackerL, infosL );
        EXPECT_EQ( idsOf( trackerL ), caseL.ids ) << caseL.what;
        // Lost tracks are reported as they are until a run decides.
    }

    // Two tracks of one face: the later goes when their plain similarity
    // exceeds the identity threshold; graphs of other sizes never match.
    class ThirdNode : public vyp_RecordingDetector
    {
    public:
        using vyp_RecordingDetector::detectionToGraph;
        bool detectionToGraph( const vde_DetInfo& infoA, egp_SpatialGraph& graphA ) const override
        {
            vyp_RecordingDetector::detectionToGraph( infoA, graphA );
            if( infoA.gdxE == 1 ) graphA.newNode().positionE = graphA.position( 0 );
            return true;
        }
    };
    const struct
    {
        const char* what;
        float identity;
        int32 gdx;
        std::vector< int32 > ids;
        int32 reported;
    } duplicatesL[] = {
        { "similar beyond the threshold", 0.5f, 0, { 0, 2 }, 2 },
        { "not beyond", 1.0f, 0, { 0, 1, 2 }, 3 },
        { "of other sizes", 0.5f, 1, { 0, 1, 2 }, 3 },
    };
    for( const auto& caseL : duplicatesL )
    {
        vtr_MultiTracker trackerL = tracker();
        ert_holdNew< ThirdNode >( trackerL.detectorE.ptr() );
        trackerL.identityGraphSimThrE = caseL.identity;
        vde_DetInfo secondL = detectionAt( 100, 100 );
        secondL.gdxE = caseL.gdx;
        recorder( trackerL ).answersE.append( detectionAt( 100, 100 ) );
        recorder( trackerL ).answersE.append( secondL );
        recorder( trackerL ).answersE.append( detectionAt( 300, 100 ) );
        setHw( trackerL, { { 560, 400, 620, 460, 0 } } );
        vde_TrackInfoArr infosL;
        EXPECT_EQ( trackerL.process( eim_ByteImage( 640, 480 ), -1, infosL ), caseL.reported ) << caseL.what;
        EXPECT_EQ( idsOf( trackerL ), caseL.ids ) << caseL.what;
        ASSERT_EQ( infosL.size(), caseL.reported ) << caseL.what;
        for( int32 kL = 0; kL < infosL.size(); ++kL ) EXPECT_EQ( infosL[ kL ].idE, caseL.ids[ size_t( kL ) ] );
    }
}

TEST_F( TrackerLogs, IdsWrapAndNewTracksGetTheSharedData )
{
    vtr_MultiTracker trackerL = tracker();
    const vtr_Range sharedL;
    trackerL.attachSharedData( sharedL );
    trackerL.nextId( 2147483646 );
    startTracks( trackerL, { detectionAt( 100, 100 ), detectionAt( 200, 100 ), detectionAt( 300, 100 ) } );
    EXPECT_EQ( idsOf( trackerL ), ( std::vector< int32 >{ 2147483646, 2147483647, 0 } ) );
    EXPECT_EQ( trackerL.nextId(), 1 );
    // Each new track is started, then handed the shared data.
    std::vector< std::string > callsL;
    for( const Entry& eL : vyp_RecordingTrack::log() ) callsL.push_back( eL.call + " " + std::to_string( eL.id ) );
    EXPECT_EQ( callsL, ( std::vector< std::string >{ "attachSharedData 0", "init 2147483646", "attachSharedData 2147483646",
                                                     "init 2147483647", "attachSharedData 2147483647", "init 0",
                                                     "attachSharedData 0" } ) );
    // Forgotten once detached.
    trackerL.detachSharedData( sharedL );
    vyp_RecordingTrack::log().clear();
    recorder( trackerL ).answersE.append( detectionAt( 500, 300 ) );
    setHw( trackerL, { { 560, 400, 620, 460, 0 } } );
    vde_TrackInfoArr infosL;
    for( int32 fL = 1; fL <= 4; ++fL ) frame( trackerL, infosL );
    EXPECT_TRUE( entries( { "attachSharedData" } ).empty() );
    EXPECT_EQ( entries( { "init" } ).size(), 1u );
}

TEST_F( TrackerLogs, WithoutTracksTheLastDetectionsAreReported )
{
    // A negative first detection starts nothing; every stored detection is
    // reported with id -1, frame after frame, until the next run.
    vtr_MultiTracker trackerL = tracker();
    recorder( trackerL ).answersE.append( detectionAt( 10, 20, -1 ) );
    recorder( trackerL ).answersE.append( detectionAt( 30, 40, 0.5f ) );
    setHw( trackerL, { { 560, 400, 620, 460, 0 } } );
    vde_TrackInfoArr infosL;
    for( int32 fL = 0; fL < 3; ++fL )
    {
        EXPECT_EQ( trackerL.process( eim_ByteImage( 640, 480 ), -1, infosL ), 1 );
        EXPECT_EQ( trackerL.trackCount(), 0 );
        ASSERT_EQ( infosL.size(), 2 );
        EXPECT_EQ( infosL[ 0 ].idE, -1 );
        EXPECT_EQ( infosL[ 0 ].confE, -1.0f );
        EXPECT_EQ( infosL[ 0 ].graphE.position( 0 ).xE, 10.0f );
        EXPECT_EQ( infosL[ 1 ].idE, -1 );
        EXPECT_EQ( infosL[ 1 ].confE, 0.5f );
        EXPECT_EQ( infosL[ 1 ].graphE.position( 1 ).xE, 30.0f + 32.0f );
    }
}

TEST_F( TrackerLogs, SettersAndThePrototype )
{
    vtr_MultiTracker trackerL = tracker();
    vyp_RecordingTrack::log().clear();
    const std::string smoothnessL = "ert_Error bool vtr_MultiTracker::setSmoothness( float smoothnessA ):\nsmoothness out "
                                    "of range (allowed range is 0.0 ... 1.0)";
    const std::string qualityL = "ert_Error bool vtr_MultiTracker::setQuality( float qualityA ):\nquality out of range "
                                 "(allowed range is 0.0 ... 1.0)";
    for( float valueL : { -0.01f, 1.01f, nanS } )
    {
        EXPECT_EQ( errorText( [ & ] { trackerL.setSmoothness( valueL ); } ), smoothnessL );
        EXPECT_EQ( errorText( [ & ] { trackerL.setQuality( valueL ); } ), qualityL );
    }
    EXPECT_EQ( trackerL.smoothnessE, 0.0f );
    EXPECT_EQ( trackerL.qualityE, 1.0f );
    EXPECT_TRUE( vyp_RecordingTrack::log().empty() );
    for( float valueL : { 0.0f, 1.0f, 0.25f } )
    {
        EXPECT_TRUE( trackerL.setSmoothness( valueL ) );
        EXPECT_TRUE( trackerL.setQuality( valueL ) );
    }
    EXPECT_EQ( trackerL.smoothnessE, 0.25f );
    EXPECT_EQ( trackerL.qualityE, 0.25f );
    ASSERT_EQ( vyp_RecordingTrack::log().size(), 6u );
    EXPECT_EQ( vyp_RecordingTrack::log()[ 4 ], ( Entry{ "smoothness", 0, 0, 0.25f, 0 } ) );
    EXPECT_EQ( vyp_RecordingTrack::log()[ 5 ], ( Entry{ "quality", 0, 0, 0.25f, 0 } ) );

    // The other setters store and answer true.
    EXPECT_TRUE( trackerL.setRegion( ets_IntRect( 1, 2, 3, 4 ) ) );
    EXPECT_TRUE( trackerL.setDistanceRange( 5, 6 ) );
    EXPECT_TRUE( trackerL.setRollRange( -10, 25 ) );
    EXPECT_TRUE( trackerL.setPanRange( 3, 4 ) );
    EXPECT_TRUE( trackerL.setTiltRange( -7, 1 ) );
    EXPECT_TRUE( trackerL.setSensitivity( 0.5f ) );
    EXPECT_TRUE( trackerL.setConfThresh( 0.75f ) );
    EXPECT_EQ( trackerL.regionE.vecMaxE.yE, 4 );
    EXPECT_EQ( trackerL.scaleRangeE.maxE, 6.0f );
    EXPECT_EQ( trackerL.rollRangeE.minE, -10.0f );
    EXPECT_EQ( trackerL.rollRangeE.maxE, 15.0f );
    EXPECT_EQ( trackerL.panRangeE.maxE, 7.0f );
    EXPECT_EQ( trackerL.tiltRangeE.maxE, -6.0f );
    EXPECT_EQ( trackerL.detectorSensitivityE, 0.5f );
    EXPECT_EQ( trackerL.confThresh(), 0.75f );

    // Made by id the tracker has no prototype: the setters skip it, and a
    // frame that would start a track raises.
    ebs_ObjectPtr madeL;
    madeL.adopt( vtr_create( 0x42900D ) );
    vtr_MultiTracker& bareL = *ebs_cast< vtr_MultiTracker >( &*madeL );
    EXPECT_TRUE( bareL.setSmoothness( 0.5f ) );
    EXPECT_TRUE( bareL.setQuality( 0.5f ) );
    bareL.attachSharedData( bareL );
    bareL.detectorE = vyp_RecordingDetector();
    recorder( bareL ).answersE.append( detectionAt( 10, 10 ) );
    setHw( bareL, { { 560, 400, 620, 460, 0 } } );
    vde_TrackInfoArr infosL;
    EXPECT_EQ( errorText( [ & ] { bareL.process( eim_ByteImage( 640, 480 ), -1, infosL ); } ),
               std::string( "ert_Error " ) + processSignatureS + ":\nno prototype track" );
    // Without detections it runs.
    recorder( bareL ).answersE.size( 0 );
    for( int32 fL = 0; fL < 5; ++fL ) EXPECT_EQ( bareL.process( eim_ByteImage( 640, 480 ), -1, infosL ), 1 );
}

TEST_F( TrackerLogs, StoredFormAndAssignment )
{
    vtr_MultiTracker trackerL = tracker();
    trackerL.matchGraphSimThrE = 0.5f;
    trackerL.identityGraphSimThrE = 0.75f;
    trackerL.detectionIntervalE = vtr_Range( 1, 2 );
    trackerL.regionE.set( 1, 2, 3, 4 );
    trackerL.setRollRange( -45, 90 );
    trackerL.detectorSensitivityE = 0.25f;
    trackerL.detectorSensitivityOffsetE = -0.125f;
    trackerL.qualityE = 0.5f;
    trackerL.smoothnessE = 0.2f;
    trackerL.frameRateE = 15;
    const auto text = []( const ebs_Object& objectA ) { return writeToString( objectA, esm_IO_ASCII ); };
    const auto refText = []( const ebs_ObjectRef& refA ) { return writeToString( refA, esm_IO_ASCII ); };
    const std::string regionL = "region =                      " + text( trackerL.regionE ) + "\n";
    const std::string headL = "vtr_MultiTracker 1.00\n"
                              "detector =                    " + refText( trackerL.detectorE ) + "\n"
                              "track =                       " + refText( trackerL.trackE ) + "\n"
                              "match graph sim thr =         0.5\n"
                              "identity graph sim thr =      0.75\n"
                              "detection interval =          vtr_Range 1.00\nmin = 1\nmax = 2\n\n";
    const std::string tailL = "blind region =                " + refText( trackerL.blindRegionE ) + "\n"
                              "scale range =                 vtr_Range 1.00\nmin = 0\nmax = 0\n\n"
                              "roll range =                  vtr_Range 1.00\nmin = -45\nmax = 45\n\n"
                              "pan range =                   vtr_Range 1.00\nmin = 0\nmax = 0\n\n"
                              "tilt range =                  vtr_Range 1.00\nmin = 0\nmax = 0\n\n"
                              "detector sensitivity =        0.25\n"
                              "detector sensitivity offset = -0.125\n"
                              "quality =                     0.5\n"
                              "smoothness =                  0.2\n"
                              "frame rate =                  15\n";
    const std::string textL = headL + regionL + tailL;
    EXPECT_EQ( text( trackerL ), textL );
    const std::string binaryL = writeToString( trackerL, esm_IO_BINARY );
    EXPECT_EQ( binaryL.substr( 0, 10 ), header( 0x42900D ) + le( int32( 100 ) ) );
    EXPECT_EQ( binaryL.substr( binaryL.size() - 20 ), le( 0.25f ) + le( -0.125f ) + le( 0.5f ) + le( 0.2f ) + le( 15.0f ) );
    for( const auto& [ bytesL, modeL ] :
         { std::pair< std::string, esm_IOType >( textL, esm_IO_ASCII ), { binaryL, esm_IO_BINARY } } )
    {
        vtr_MultiTracker backL;
        vyp_RecordingTrack::log().clear();
        readInto( backL, bytesL, modeL );
        EXPECT_EQ( text( backL ), textL );
        // The prototype gets quality and smoothness.
        ASSERT_EQ( vyp_RecordingTrack::log().size(), 2u );
        EXPECT_EQ( vyp_RecordingTrack::log()[ 0 ], ( Entry{ "quality", 0, 0, 0.5f, 0 } ) );
        EXPECT_EQ( vyp_RecordingTrack::log()[ 1 ], ( Entry{ "smoothness", 0, 0, 0.2f, 0 } ) );
    }
    // The region line may be absent: the region stays.
    vtr_MultiTracker keptL;
    keptL.regionE.set( 9, 9, 99, 99 );
    readInto( keptL, headL + tailL, esm_IO_ASCII );
    EXPECT_EQ( keptL.regionE.vecMaxE.xE, 99 );
    EXPECT_EQ( keptL.frameRateE, 15.0f );
    // A model without a prototype track is refused and changes nothing.
    std::string noTrackL = textL;
    noTrackL.replace( noTrackL.find( refText( trackerL.trackE ) ), refText( trackerL.trackE ).size(), "NULL " );
    vtr_MultiTracker refusedL;
    EXPECT_EQ( errorText( [ & ] { readInto( refusedL, noTrackL, esm_IO_ASCII ); } ),
               "ert_Error esm_InStream& vtr_MultiTracker::read( esm_InStream& inA ):\nthe prototype track is required" );
    EXPECT_TRUE( refusedL.detectorE.isNull() );
    EXPECT_EQ( refusedL.frameRateE, 30.0f );

    // The typed assignment copies the configuration and conf thresh, and
    // deletes the tracks, which borrow the replaced detector.
    vtr_MultiTracker targetL = tracker();
    startTracks( targetL, { detectionAt( 100, 100 ), detectionAt( 300, 100 ) } );
    trackerL.setConfThresh( 0.375f );
    static_cast< ebs_Object& >( targetL ) = trackerL;
    EXPECT_EQ( text( targetL ), textL );
    EXPECT_EQ( targetL.confThresh(), 0.375f );
    EXPECT_EQ( targetL.trackCount(), 0 );
    EXPECT_EQ( targetL.nextId(), 0 );
    EXPECT_EQ( targetL.clock(), 0.0 );
    EXPECT_EQ( targetL.frameCounter(), 0 );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = vtr_Range(); } ),
               "ert_Error ebs_Object& vtr_MultiTracker::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vtr_Range&' into 'vtr_MultiTracker&'" );

    // Defaults.
    const vtr_MultiTracker defaultL;
    EXPECT_TRUE( defaultL.detectorE.isNull() && defaultL.trackE.isNull() && defaultL.blindRegionE.isNull() );
    EXPECT_EQ( defaultL.qualityE, 1.0f );
    EXPECT_EQ( defaultL.frameRateE, 30.0f );
    EXPECT_EQ( defaultL.frameCounter(), -1 );
    EXPECT_EQ( defaultL.lastDetectionFrame(), -5 );
}
