/*
 * Checks how a scan revisor turns a tracked face into a narrowed detector search and takes one
 * answer back as the new graph. A recording detector returns scripted detections and logs each
 * call with its arguments, so the tests compare the whole call sequence and not just the result.
 * The helpers at the top build the tracked graph, the configured revisor and the scripted answers.
 * The last test covers the base interface's defaults, the text and binary forms, and what a copy,
 * a clone or an assignment takes along.
 */
#include "v_Tracker/Revisor.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Image/ByteImage.h"
#include "TrackerTest.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"
#include "v_Detector/Pose.h"

namespace
{

using RevisorTest = TrackerTest;
using Call = vyp_RecordingDetector::Call;

// Refusals are compared as whole strings, so this must match the signature in the error text of
// process character for character, spaces included.
constexpr const char* processSignatureS = "float vtr_ScanRevisor::process( const eim_Image& imageA, const "
                                          "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const";

// Nodes 0 and 1 twenty pixels apart around (20, 20), turned by the pose
// (tilt 0, pan 10, roll 30): the face size is 20, the default box of scale 3
// the window (5, 5, 35, 35).
egp_SpatialGraph trackedGraph()
{
    // Ids 0 and 1 are the ones the default reference distance measures between, so the revisors
    // here need no setting of refDistanceE.
    egp_SpatialGraph graphL = graphOf( { { 0, 10, 20, 0 }, { 1, 30, 20, 0 } } );
    graphL.principalMatE = vde_poseMat( ets_Float3DVec( 0, 10, 30 ), vde_EULER_ROLL_TILT_PAN );
    return graphL;
}

// The detector is left unset; a caller must call setDetector before process, which otherwise
// throws.
vtr_ScanRevisor revisor( float sizeRatioA, float rollRangeA, float panRangeA )
{
    vtr_ScanRevisor revisorL;
    revisorL.regionE.scale( 3 );
    revisorL.sizeRatioE = sizeRatioA;
    revisorL.rollRangeE = rollRangeA;
    revisorL.panRangeE = panRangeA;
    return revisorL;
}

// Detections numbered by their x (1, 2, 3 and so on), so the first argument of detectionToGraph
// tells which one was chosen: with confidences 0.1 and 0.3 the second wins and x is 2.
vde_DetInfoArr answers( std::initializer_list< float > actsA )
{
    vde_DetInfoArr arrL;
    float xL = 1;
    for( float actL : actsA ) arrL.append( vde_DetInfo( ets_Float3DVec( xL++, 2, 0.5f ), actL, 0, 0, 0, 0, 1 ) );
    return arrL;
}

// The sizes are asserted before any element is read, since a shorter list would be indexed past
// its end. A failed ASSERT leaves this helper only, and the calling test runs on.
void expectCalls( const std::vector< Call >& gotA, const std::vector< Call >& expectedA, const char* whatA )
{
    ASSERT_EQ( gotA.size(), expectedA.size() ) << whatA;
    for( size_t iL = 0; iL < gotA.size(); ++iL )
    {
        EXPECT_EQ( gotA[ iL ].name, expectedA[ iL ].name ) << whatA << ", call " << iL;
        ASSERT_EQ( gotA[ iL ].args.size(), expectedA[ iL ].args.size() ) << whatA << ", " << gotA[ iL ].name;
        // The tolerance is relative with a small absolute part, so that an expected 0 has some
        // room too: 40 allows about 0.0008, 0 allows 0.00001.
        for( size_t kL = 0; kL < gotA[ iL ].args.size(); ++kL )
            EXPECT_NEAR( gotA[ iL ].args[ kL ], expectedA[ iL ].args[ kL ], 2e-5 * std::fabs( expectedA[ iL ].args[ kL ] ) + 1e-5 )
                << whatA << ", " << gotA[ iL ].name << " argument " << kL;
    }
}

} // namespace

TEST_F( RevisorTest, DrivesTheDetectorAroundTheTrackedFace )
{
    const eim_ByteImage imageL( 64, 48 );
    const egp_SpatialGraph inL = trackedGraph();
    // Image width and height, then the window's left, top, right and bottom.
    const Call windowL{ "process", { 64, 48, 5, 5, 35, 35 } };
    const Call quadrantL{ "setQuadrant", { -1 } };
    // The distance range is the face size divided and multiplied by the root of the size ratio: 20
    // with ratio 4 gives 20 / 2 = 10 to 20 x 2 = 40. The angle calls take a start and a width, the
    // start lying half the width below the pose: roll 30 with range 20 gives (20, 20), pan 10 with
    // range 40 gives (-10, 40). Where no detection is taken the list ends at process, without
    // detectionToGraph.
    const struct
    {
        const char* what;
        vtr_ScanRevisor revisor;
        vde_DetInfoArr answers;
        std::vector< Call > calls;
        float result;
    } casesL[] = {
        { "size ratio 1, roll and pan range 0: exactly the face's size and angles", revisor( 1, 0, 0 ), answers( { 0.7f } ),
          { { "setDistanceRange", { 20, 20 } }, { "setRollRange", { 30, 0 } }, { "setPanRange", { 10, 0 } }, quadrantL,
            windowL, { "detectionToGraph", { 1, 2, 0.5, 0.7 } } },
          0.7f },
        { "size ratio 4, windows of 20 and 40 degrees centred on the pose", revisor( 4, 20, 40 ), answers( { 0.1f, 0.3f } ),
          { { "setDistanceRange", { 10, 40 } }, { "setRollRange", { 20, 20 } }, { "setPanRange", { -10, 40 } }, quadrantL,
            windowL, { "detectionToGraph", { 2, 2, 0.5, 0.3 } } },
          0.3f },
        { "equal best confidences: the earlier one", revisor( 2, 10, 10 ), answers( { 0.5f, 0.9f, 0.9f, 0.1f } ),
          { { "setDistanceRange", { 20 / std::sqrt( 2.0 ), 20 * std::sqrt( 2.0 ) } }, { "setRollRange", { 25, 10 } },
            { "setPanRange", { 5, 10 } }, quadrantL, windowL, { "detectionToGraph", { 2, 2, 0.5, 0.9 } } },
          0.9f },
        { "a negative first entry: rejected, whatever follows", revisor( 1, 0, 0 ), answers( { -1, 0.9f } ),
          { { "setDistanceRange", { 20, 20 } }, { "setRollRange", { 30, 0 } }, { "setPanRange", { 10, 0 } }, quadrantL,
            windowL },
          -1 },
        { "nothing found", revisor( 1, 0, 0 ), answers( {} ),
          { { "setDistanceRange", { 20, 20 } }, { "setRollRange", { 30, 0 } }, { "setPanRange", { 10, 0 } }, quadrantL,
            windowL },
          0 },
    };
    for( const auto& caseL : casesL )
    {
        vyp_RecordingDetector detectorL;
        detectorL.answersE = caseL.answers;
        // The table is const and setDetector changes the revisor, so each case works on a copy.
        vtr_ScanRevisor revisorL( caseL.revisor );
        revisorL.setDetector( &detectorL );
        // A single node with id 9 marks the output, so a run that takes no detection can be seen
        // to leave it alone.
        egp_SpatialGraph outL = graphOf( { { 9, 1, 1, 1 } } );
        EXPECT_FLOAT_EQ( revisorL.process( imageL, inL, outL ), caseL.result ) << caseL.what;
        expectCalls( detectorL.callsE, caseL.calls, caseL.what );
        // Both -1 for a rejected list and 0 for an empty one go to the second branch.
        if( caseL.result > 0 )
        {
            // The detector's graph of the chosen detection.
            ASSERT_EQ( outL.nodeCount(), 2 ) << caseL.what;
            // The last expected call is detectionToGraph; its first argument is the x of the
            // chosen detection, where the detector puts node 0.
            EXPECT_EQ( outL.position( 0 ).xE, float( caseL.calls.back().args[ 0 ] ) ) << caseL.what;
        }
        else
        {
            ASSERT_EQ( outL.nodeCount(), 1 ) << caseL.what;
            EXPECT_EQ( outL.node( 0 ).idE, 9 ) << caseL.what;
        }
        // A second run gets the same answers, not more.
        detectorL.callsE.clear();
        EXPECT_FLOAT_EQ( revisorL.process( imageL, inL, outL ), caseL.result ) << caseL.what;
    }

    // The window is the box truncated toward zero.
    const struct
    {
        float scale;
        // Counted in units of 10 pixels at this face size, like the scale: -2.35 moves the centre
        // from 20 to -3.5, and scale 1 then spans -8.5 to 1.5. Rounding down instead of truncating
        // would give -9 for the left edge, not -8.
        ets_Float2DVec offset;
        std::vector< double > window;
    } windowsL[] = {
        { 3.1f, ets_Float2DVec( 0, 0 ), { 64, 48, 4, 4, 35, 35 } },        // 4.5 .. 35.5
        { 1, ets_Float2DVec( -2.35f, 0 ), { 64, 48, -8, 15, 1, 25 } },    // -8.5 .. 1.5
    };
    for( const auto& windowL : windowsL )
    {
        vyp_RecordingDetector detectorL;
        vtr_ScanRevisor revisorL = revisor( 1, 0, 0 );
        // Replaces the scale 3 that the helper has set.
        revisorL.regionE.scale( windowL.scale );
        revisorL.regionE.offset( windowL.offset );
        revisorL.setDetector( &detectorL );
        egp_SpatialGraph outL;
        revisorL.process( imageL, inL, outL );
        // With no scripted answers the calls are the four settings and then process, which
        // therefore has index 4.
        ASSERT_EQ( detectorL.callsE.size(), 5u );
        EXPECT_EQ( detectorL.callsE[ 4 ].args, windowL.window );
    }

    // The output may be the input graph.
    vyp_RecordingDetector detectorL;
    detectorL.answersE = answers( { 0.4f } );
    vtr_ScanRevisor revisorL = revisor( 1, 0, 0 );
    revisorL.setDetector( &detectorL );
    egp_SpatialGraph sameL = trackedGraph();
    EXPECT_FLOAT_EQ( revisorL.process( imageL, sameL, sameL ), 0.4f );
    // The detector sets node 1 at 16 x scale to the right of the detection's x of 1, so it is at
    // 9; the tracked graph had it at 30.
    EXPECT_EQ( sameL.position( 1 ).xE, 1 + 16 * 0.5f );
    // A detection the detector cannot turn into a graph gives 0.
    detectorL.refuseGraphsE = true;
    EXPECT_EQ( revisorL.process( imageL, inL, sameL ), 0.0f );
}

// Two kinds of failure are kept apart: a missing detector or a bad size ratio throws, while a
// graph without a usable face size is an ordinary miss and returns 0. Neither may reach the
// detector, not even its range setters, or it would keep settings from a refused call.
TEST_F( RevisorTest, RefusesBeforeTouchingTheDetector )
{
    const eim_ByteImage imageL( 64, 48 );
    const egp_SpatialGraph inL = trackedGraph();
    vyp_RecordingDetector detectorL;
    detectorL.answersE = answers( { 0.5f } );
    egp_SpatialGraph outL;

    // A default revisor has size ratio 0, which would ask for [inf, 0].
    vtr_ScanRevisor defaultL;
    // The size ratio is still 0 here, so this message also fixes the order of the checks: first
    // the detector, then the ratio.
    EXPECT_EQ( errorText( [ & ] { defaultL.process( imageL, inL, outL ); } ),
               std::string( "ert_Error " ) + processSignatureS + ":\nno detector specified" );
    defaultL.setDetector( &detectorL );
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    const struct
    {
        float ratio;
        const char* text;
    } ratiosL[] = { { 0, "0" }, { -1, "-1" }, { nanL, "nan" }, { infL, "inf" } };
    // A nan fails every ordered comparison, so a test for a ratio of 0 or less would let it
    // through; infinity is positive and needs a test of its own.
    for( const auto& ratioL : ratiosL )
    {
        defaultL.sizeRatioE = ratioL.ratio;
        EXPECT_EQ( errorText( [ & ] { defaultL.process( imageL, inL, outL ); } ),
                   std::string( "ert_Error " ) + processSignatureS + ":\nsize ratio " + ratioL.text +
                       " is not a positive finite number" );
    }
    EXPECT_TRUE( detectorL.callsE.empty() );

    // A face size that cannot be measured: nothing found, the detector
    // untouched.
    vtr_ScanRevisor revisorL = revisor( 1, 0, 0 );
    revisorL.setDetector( &detectorL );
    // In turn: node 1 missing, both nodes at one point, an infinite distance, no nodes at all.
    for( const egp_SpatialGraph& graphL : { graphOf( { { 0, 1, 1, 0 }, { 5, 2, 2, 0 } } ),
                                            graphOf( { { 0, 3, 3, 0 }, { 1, 3, 3, 0 } } ),
                                            graphOf( { { 0, 3, 3, 0 }, { 1, infL, 3, 0 } } ), egp_SpatialGraph() } )
    {
        egp_SpatialGraph keptL = graphOf( { { 9, 1, 1, 1 } } );
        EXPECT_EQ( revisorL.process( imageL, graphL, keptL ), 0.0f );
        EXPECT_EQ( keptL.nodeCount(), 1 );
    }
    EXPECT_TRUE( detectorL.callsE.empty() );
}

TEST_F( RevisorTest, InterfaceDefaultsStoredFormsAndAssignment )
{
    vtr_ScanRevisor revisorL;
    // The interface's answers, in slot order, and the scan revisor's own.
    EXPECT_FALSE( revisorL.vtr_Revisor::needsDetector() );
    vyp_RecordingDetector detectorL;
    // The qualified name bypasses the override and runs the base class's version, which stores
    // nothing: the detector asked for next is null.
    revisorL.vtr_Revisor::setDetector( &detectorL );
    EXPECT_EQ( revisorL.vtr_Revisor::detector(), nullptr );
    EXPECT_FALSE( revisorL.vtr_Revisor::setSensitivity( 0.5f ) );
    revisorL.vtr_Revisor::attachSharedData( detectorL );
    revisorL.vtr_Revisor::detachSharedData( detectorL );
    EXPECT_TRUE( revisorL.needsDetector() );
    EXPECT_EQ( revisorL.detector(), nullptr );
    revisorL.setDetector( &detectorL );
    EXPECT_EQ( revisorL.detector(), &detectorL );
    EXPECT_TRUE( revisorL.setSensitivity( 0.75f ) );
    EXPECT_EQ( revisorL.sensitivityE, 0.75f );

    revisorL.regionE.scale( 2.5f );
    revisorL.refDistanceE.set( 3, 4, 0 );
    revisorL.sizeRatioE = 1.5f;
    revisorL.rollRangeE = 30;
    revisorL.panRangeE = -2;
    const std::string textL = "vtr_ScanRevisor 1.01\n"
                              "region =       vde_BoxParam 1.01\naspect ratio = 1\nscale =        2.5\n"
                              "offset =       ( 0, 0 )\npose offset =  ( 0, 0, 0 )\n\n"
                              "ref distance = vde_RefDistance 1.00\nid1 =  3\nid2 =  4\nvalue = 0\n\n"
                              "size ratio =   1.5\nroll range =   30\npan range =    -2\nsensitivity =  0.75\n";
    EXPECT_EQ( writeToString( revisorL, esm_IO_ASCII ), textL );
    const std::string binaryL = writeToString( revisorL, esm_IO_BINARY );
    // Six bytes of header, then version 1.01 as the integer 101.
    EXPECT_EQ( binaryL.substr( 0, 10 ), header( 0x42900A ) + le( int32( 101 ) ) );
    // The last four floats stand in the order of the last four text lines; changing that order
    // would make stored binaries unreadable.
    EXPECT_EQ( binaryL.substr( binaryL.size() - 16 ), le( 1.5f ) + le( 30.0f ) + le( -2.0f ) + le( 0.75f ) );
    for( const auto& [ bytesL, modeL ] :
         { std::pair< std::string, esm_IOType >( textL, esm_IO_ASCII ), { binaryL, esm_IO_BINARY } } )
    {
        vtr_ScanRevisor backL;
        readInto( backL, bytesL, modeL );
        EXPECT_EQ( writeToString( backL, esm_IO_ASCII ), textL );
        // The detector belongs to the caller and is not part of the stored form, so it has to be
        // set again after a read.
        EXPECT_EQ( backL.detector(), nullptr );
    }
    // Version 1.00 has no ref distance: it keeps its default, nodes 0 and 1.
    vtr_ScanRevisor oldL;
    // Other ids are set first, so that the checks can tell a read that restores the default from
    // one that leaves the field as it was.
    oldL.refDistanceE.set( 7, 8, 1 );
    readInto( oldL,
              "vtr_ScanRevisor 1.00\nregion = vde_BoxParam 1.01 aspect ratio = 2 scale = 1 offset = ( 0, 0 )\n"
              "size ratio = 3\nroll range = 4\npan range = 5\nsensitivity = 6\n",
              esm_IO_ASCII );
    EXPECT_EQ( oldL.refDistanceE.id1E, 0 );
    EXPECT_EQ( oldL.refDistanceE.id2E, 1 );
    EXPECT_EQ( oldL.regionE.aspectRatio(), 2.0f );
    EXPECT_EQ( oldL.sensitivityE, 6.0f );
    // A refused read changes nothing.
    vtr_ScanRevisor keptL( revisorL );
    EXPECT_NE( errorText( [ & ] { readInto( keptL, "vtr_ScanRevisor 1.01\nregion = 5\n", esm_IO_ASCII ); } ),
               "(no error)" );
    EXPECT_EQ( keptL.sizeRatioE, 1.5f );

    // The typed assignment copies the configuration and keeps the detector.
    vyp_RecordingDetector otherL;
    vtr_ScanRevisor targetL;
    targetL.setDetector( &otherL );
    // Through ebs_Object& the assignment reaches the operator that accepts any object and checks
    // its class at run time.
    static_cast< ebs_Object& >( targetL ) = revisorL;
    EXPECT_EQ( targetL.detector(), &otherL );
    EXPECT_EQ( writeToString( targetL, esm_IO_ASCII ), textL );
    // revisorL has a detector at this point, so null shows that clones and copies start without
    // one and need setDetector before process.
    EXPECT_EQ( ebs_cast< vtr_ScanRevisor >( &*revisorL.clone() )->detector(), nullptr );
    EXPECT_EQ( vtr_ScanRevisor( revisorL ).detector(), nullptr );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = otherL; } ),
               "ert_Error ebs_Object& vtr_ScanRevisor::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vyp_RecordingDetector&' into 'vtr_ScanRevisor&'" );
}
