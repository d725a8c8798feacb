// The ensemble detector's rules over a tracker module whose tracker is the
// recording tracker of the test support: the model is a text file, and the
// test calls only the exported classes (it looks into the module they hold
// to read the tracker's log and to change its script).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EnsembleDetector.h"
#include "Basic/Memory.h"
#include "Processing/Module.h"
#include "support/ScratchDir.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"
#include "support/WarningCapture.h"
#include "v_Detector/TrackerModule.h"
#include "v_QKSDK/Error.h"
#include "v_QKSDK/Module.h"

namespace
{

using Call = vyp_RecordingTracker::Call;
using Script = std::vector< std::vector< vyp_RecordingTracker::Track > >;

std::string flag( const char* labelA, bool valueA )
{
    return std::string( labelA ) + ( valueA ? " = true\n" : " = false\n" );
}

// A tracker module of the recording tracker without scripts; every allow
// flag as given.
std::string trackerModel( bool flagsA )
{
    std::string modelL = "vde_TrackerModule\n"
                         "epi_Module version = 2.01\n"
                         "module id = 1\n"
                         "process approved only = true\n"
                         "1.02\n"
                         "tracker = vyp_RecordingTracker 1.00 frames = 0\n"
                         "pass color image = false\n";
    for( const char* labelL : { "allow region change", "allow roll change", "allow pan change", "allow tilt change",
                                "allow sensitivity change", "allow smoothness change", "allow quality change" } )
        modelL += flag( labelL, flagsA );
    return modelL + "box param = vde_BoxParam 1.01 aspect ratio = 1 scale = 1 offset = ( 0, 0 )\n";
}

std::string vtkErrorText( const std::function< void() >& callA )
{
    try
    {
        callA();
    }
    catch( const vtk_Error& errorL )
    {
        return errorL.message();
    }
    return "(no error)";
}

class EnsembleRulesTest : public ::testing::Test
{
protected:
    void SetUp() override { vlfTestInit(); }

    // A detector over the model text, its frame index at 0.
    std::unique_ptr< EnsembleDetector > detector( const std::string& modelA )
    {
        std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
        detectorL->Init( scratchE.put( "model" + std::to_string( modelsE++ ) + ".txt", modelA ) );
        return detectorL;
    }

    static vyp_RecordingTracker& recorder( EnsembleDetector& detectorA )
    {
        const vde_TrackerModule& moduleL = static_cast< const vde_TrackerModule& >( detectorA.GetModule()->module() );
        return *ebs_cast< vyp_RecordingTracker >( moduleL.tracker().objectPtr() );
    }

    // Runs one frame with an even index.
    void frame( EnsembleDetector& detectorA )
    {
        detectorA.SetFrameIndex( 0 );
        detectorA.TrackFace( imageE.data(), 32, 24 );
    }

    // The ids published after each of countA frames.
    std::vector< std::vector< int32 > > published( EnsembleDetector& detectorA, int32 countA )
    {
        std::vector< std::vector< int32 > > idsL;
        for( int32 iL = 0; iL < countA; ++iL )
        {
            frame( detectorA );
            idsL.emplace_back();
            for( const Track& trackL : detectorA.GetTracks() ) idsL.back().push_back( trackL.id );
        }
        return idsL;
    }

    ScratchDir scratchE;
    int32 modelsE = 0;
    std::vector< unsigned char > imageE = std::vector< unsigned char >( 32 * 24, 77 );
};

} // namespace

TEST_F( EnsembleRulesTest, InitSendsItsCommandsWhereTheModuleTakesThem )
{
    const std::vector< Call > allL = { { "setDistanceRange", { 20, 4000 } },
                                       { "setConfThresh", { 0.1f } },
                                       { "setRollRange", { -45, 90 } },
                                       { "setQuality", { 0.5f } },
                                       { "setSmoothness", { 0.2f } } };
    // With every flag off only "set range" is taken.
    EXPECT_EQ( recorder( *detector( trackerModel( false ) ) ).callsE, std::vector< Call >{ allL[ 0 ] } );
    EXPECT_EQ( recorder( *detector( trackerModel( true ) ) ).callsE, allL );
    // The threshold is the sensitivity in thousandths; "set conf thresh" goes
    // only where "set sensitivity" is taken.
    std::string modelL = trackerModel( false );
    modelL.replace( modelL.find( "allow sensitivity change = false" ), 32, "allow sensitivity change = true" );
    std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    detectorL->SetSensitivity( 250 );
    detectorL->Init( scratchE.put( "sensitive.txt", modelL ) );
    EXPECT_EQ( recorder( *detectorL ).callsE,
               ( std::vector< Call >{ allL[ 0 ], { "setConfThresh", { 0.25f } } } ) );
    // Init again: a new module, read and configured anew, so its recorder
    // holds only the new model's calls (an address would not tell: the
    // allocator may hand the freed one out again).
    detectorL->Init( scratchE.put( "again.txt", trackerModel( true ) ) );
    std::vector< Call > againL = allL;
    againL[ 1 ] = Call{ "setConfThresh", { 0.25f } };
    EXPECT_EQ( recorder( *detectorL ).callsE, againL );
}

TEST_F( EnsembleRulesTest, EachProcessedFrameSendsThresholdBlockAndImage )
{
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( true ) );
    vyp_RecordingTracker& recorderL = recorder( *detectorL );
    recorderL.callsE.clear();
    // No rectangles yet: the block is sent with none.
    frame( *detectorL );
    EXPECT_EQ( recorderL.callsE, ( std::vector< Call >{ { "setConfThresh", { 0.1f } },
                                                         { "setHwResult", { 0 } },
                                                         { "process", { 32, 24, 1, -1 } } } ) );
    // Two rectangles, eight values each; a changed sensitivity is sent with
    // the next frame.
    const int32 blockL[] = { 2, 10, 20, 110, 120, 15, 1, 2, 3, 300, 40, 380, 130, -30, 0, 0, 0 };
    detectorL->SetHwResult( blockL );
    detectorL->SetSensitivity( 300 );
    recorderL.callsE.clear();
    frame( *detectorL );
    EXPECT_EQ( recorderL.callsE,
               ( std::vector< Call >{ { "setConfThresh", { 0.3f } },
                                      { "setHwResult", { 16, 10, 20, 110, 120, 15, 1, 2, 3, 300, 40, 380, 130, -30, 0, 0, 0 } },
                                      { "process", { 32, 24, 1, -1 } } } ) );
    // A null block keeps them; a count of 0 or below stores none.
    detectorL->SetHwResult( nullptr );
    recorderL.callsE.clear();
    frame( *detectorL );
    EXPECT_EQ( recorderL.callsE[ 1 ].args.size(), 17u );
    for( int32 countL : { 0, -1, -2147483647 - 1 } )
    {
        detectorL->SetHwResult( blockL );
        const int32 noneL[] = { countL, 1, 2, 3, 4, 5, 6, 7, 8 };
        detectorL->SetHwResult( noneL );
        recorderL.callsE.clear();
        frame( *detectorL );
        EXPECT_EQ( recorderL.callsE[ 1 ], ( Call{ "setHwResult", { 0 } } ) ) << countL;
    }
}

TEST_F( EnsembleRulesTest, AtMost99RectanglesAreStoredAndSent )
{
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( false ) );
    vyp_RecordingTracker& recorderL = recorder( *detectorL );
    // 120 rectangles announced and given: the first 99 whole ones go on.
    std::vector< int32 > blockL( 1 + 120 * 8 );
    blockL[ 0 ] = 120;
    for( size_t iL = 1; iL < blockL.size(); ++iL ) blockL[ iL ] = int32( iL );
    detectorL->SetHwResult( blockL.data() );
    recorderL.callsE.clear();
    frame( *detectorL );
    ASSERT_EQ( recorderL.callsE[ 0 ].name, "setHwResult" );
    const std::vector< double >& sentL = recorderL.callsE[ 0 ].args;
    ASSERT_EQ( sentL.size(), 1u + 99 * 8 );
    EXPECT_EQ( sentL[ 0 ], 792 );
    EXPECT_EQ( sentL[ 1 ], 1 );
    EXPECT_EQ( sentL[ 792 ], 792 );
}

TEST_F( EnsembleRulesTest, OnlyEvenFrameIndicesAreProcessed )
{
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( false ) );
    vyp_RecordingTracker& recorderL = recorder( *detectorL );
    recorderL.scriptsE = { { { 7, 0.8f, 100, 60, 0 } } };
    recorderL.callsE.clear();
    struct Step
    {
        int32 index;
        bool processed;
    };
    const Step stepsL[] = { { 3, false }, { 4, true }, { -3, false }, { -4, true }, { 1, false }, { 0, true } };
    size_t processesL = 0;
    for( const Step& stepL : stepsL )
    {
        detectorL->SetFrameIndex( stepL.index );
        detectorL->TrackFace( imageE.data(), 32, 24 );
        if( stepL.processed ) ++processesL;
        size_t seenL = 0;
        for( const Call& callL : recorderL.callsE ) seenL += callL.name == "process";
        EXPECT_EQ( seenL, processesL ) << stepL.index;
    }
    // The skipped frames did not count: the face, seen on three processed
    // frames, is published after the third.
    ASSERT_EQ( detectorL->NumTracks(), 1 );
    EXPECT_EQ( detectorL->GetTracks()[ 0 ].id, 7 );
}

TEST_F( EnsembleRulesTest, FacesArePublishedFromTheirThirdFrame )
{
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( false ) );
    vyp_RecordingTracker& recorderL = recorder( *detectorL );
    // Id 4 throughout; id 6 missing from the third frame, so it starts
    // again; id 8 first lost (below 0), then live.
    recorderL.scriptsE = {
        { { 4, 0.9f, 50, 50, 0 }, { 6, 0.5f, 80, 50, 0 }, { 8, -0.3f, 20, 20, 0 } },
        { { 4, 0.2f, 51, 50, 0 }, { 6, 0.5f, 81, 50, 0 }, { 8, 0.7f, 20, 20, 0 } },
        { { 4, 0.9f, 52, 50, 0 }, { 8, 0.7f, 20, 20, 0 } },
        { { 4, 0.9f, 53, 50, 0 }, { 6, 0.5f, 83, 50, 0 }, { 8, 0.7f, 20, 20, 0 } },
        { { 4, 0.9f, 54, 50, 0 }, { 6, 0.5f, 84, 50, 0 }, { 8, 0.7f, 20, 20, 0 } },
        { { 4, 0.9f, 55, 50, 0 }, { 6, 0.5f, 85, 50, 0 }, { 8, 0.7f, 20, 20, 0 } },
    };
    EXPECT_EQ( published( *detectorL, 6 ), ( std::vector< std::vector< int32 > >{
                                                { }, { }, { 4 }, { 4, 8 }, { 4, 8 }, { 4, 8, 6 } } ) );
    // The box follows the track, the confidence stays the first one; the
    // record truncates both toward zero.
    const Track& trackL = detectorL->GetTracks()[ 0 ];
    // The recording tracker's box: the centre plus and minus 4.
    EXPECT_EQ( trackL.xMin, 51 );
    EXPECT_EQ( trackL.xMax, 59 );
    EXPECT_EQ( trackL.confidence, 0.9f );
    EXPECT_EQ( trackL.lastSeen - trackL.firstSeen, 5 );
    TrackResult resultL;
    ASSERT_EQ( detectorL->GetTrack( 0, &resultL ), 0 );
    EXPECT_EQ( resultL.xMin, 51 );
    EXPECT_EQ( resultL.yMin, 46 );
    EXPECT_EQ( resultL.xMax, 59 );
    EXPECT_EQ( resultL.yMax, 54 );
    EXPECT_EQ( resultL.id, 4 );
    EXPECT_EQ( resultL.confidence, 900 );
    EXPECT_EQ( detectorL->GetTrack( 3, &resultL ), -1 );
    // ClearTracks empties the published list only.
    detectorL->ClearTracks();
    EXPECT_EQ( detectorL->NumTracks(), 0 );
    recorderL.scriptsE = { { { 4, 0.9f, 50, 50, 0 } } };
    EXPECT_EQ( published( *detectorL, 1 ), ( std::vector< std::vector< int32 > >{ { 4 } } ) );
}

TEST_F( EnsembleRulesTest, ALostTrackDoesNotHideTheFacesAfterIt )
{
    // The module hands out the lost track first (not approved, below 0),
    // then the live one, then its end (not approved, 0).
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( false ) );
    recorder( *detectorL ).scriptsE = { { { 5, -0.2f, 40, 30, 10 }, { 9, 0.7f, 100, 60, 0 } } };
    EXPECT_EQ( published( *detectorL, 3 ), ( std::vector< std::vector< int32 > >{ { }, { }, { 9 } } ) );
    EXPECT_EQ( detectorL->GetTracks()[ 0 ].confidence, 0.7f );
}

TEST_F( EnsembleRulesTest, AtMost100TracksAreHeld )
{
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( false ) );
    vyp_RecordingTracker& recorderL = recorder( *detectorL );
    std::vector< vyp_RecordingTracker::Track > manyL;
    for( int32 idL = 0; idL < 101; ++idL ) manyL.push_back( { idL, 0.5f, float( idL ), 10, 0 } );
    recorderL.scriptsE = { manyL };
    published( *detectorL, 3 );
    ASSERT_EQ( detectorL->NumTracks(), 100 );
    EXPECT_EQ( detectorL->GetTracks().back().id, 99 );
    // Without id 0, id 100 still finds all places taken on the first frame
    // (id 0 goes only after the results); it gets in on the next and is
    // published two frames later.
    manyL.erase( manyL.begin() );
    recorderL.scriptsE = { manyL };
    const std::vector< std::vector< int32 > > idsL = published( *detectorL, 4 );
    for( size_t iL = 0; iL < 3; ++iL )
    {
        EXPECT_EQ( idsL[ iL ].size(), 99u ) << iL;
        EXPECT_EQ( idsL[ iL ].back(), 99 ) << iL;
    }
    EXPECT_EQ( idsL[ 3 ].size(), 100u );
    EXPECT_EQ( idsL[ 3 ].back(), 100 );
}

TEST_F( EnsembleRulesTest, RecordConversionsSaturate )
{
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( false ) );
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    recorder( *detectorL ).scriptsE = {
        { { 1, 3e6f, 3e9f, -3e9f, 0 }, { 2, 0.8765f, -20.5f, 30.9f, 0 }, { 3, 0.5f, nanL, 10, 0 } } };
    published( *detectorL, 3 );
    ASSERT_EQ( detectorL->NumTracks(), 3 );
    struct Expected
    {
        int32 xMin, yMin, xMax, yMax, id, confidence;
    };
    const Expected expectedL[] = {
        { 2147483647, -2147483647 - 1, 2147483647, -2147483647 - 1, 1, 2147483647 },
        { -24, 26, -16, 34, 2, 876 },
        { 0, 0, 0, 0, 3, 500 },
    };
    for( int32 iL = 0; iL < 3; ++iL )
    {
        TrackResult resultL;
        ASSERT_EQ( detectorL->GetTrack( iL, &resultL ), 0 );
        const Expected& eL = expectedL[ iL ];
        EXPECT_EQ( ( std::vector< int32 >{ resultL.xMin, resultL.yMin, resultL.xMax, resultL.yMax, resultL.id,
                                           resultL.confidence } ),
                   ( std::vector< int32 >{ eL.xMin, eL.yMin, eL.xMax, eL.yMax, eL.id, eL.confidence } ) )
            << iL;
    }
}

TEST_F( EnsembleRulesTest, TheFrameCountIsSharedByAllDetectors )
{
    std::unique_ptr< EnsembleDetector > firstL = detector( trackerModel( false ) );
    std::unique_ptr< EnsembleDetector > secondL = detector( trackerModel( false ) );
    recorder( *firstL ).scriptsE = { { { 1, 0.5f, 10, 10, 0 } } };
    frame( *firstL );
    frame( *secondL );
    frame( *secondL );
    // Its second frame is the fourth of the process: the face is old enough.
    frame( *firstL );
    EXPECT_EQ( firstL->NumTracks(), 1 );
}

TEST_F( EnsembleRulesTest, ModelsThatCannotBeUsed )
{
    // A directory opens but has no size to read: a warning, and the module
    // object stays empty.
    {
        WarningCapture warningsL;
        std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
        detectorL->Init( scratchE.mkdir( "models" ) );
        ASSERT_EQ( WarningCapture::texts().size(), 1u );
        EXPECT_EQ( WarningCapture::texts()[ 0 ],
                   "void EnsembleDetector::Init( const std::string& pathA ):\ncannot tell the size of model file '" +
                       scratchE.name( "models" ) + "'" );
        EXPECT_EQ( vtkErrorText( [ & ] { frame( *detectorL ); } ),
                   "vtk_Error const epi_Module& vtk_GeneralModule::module() const: module is not loaded" );
    }
    // Data that are not a module, and an empty file, raise from Init.
    std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    EXPECT_EQ( vtkErrorText( [ & ] { detectorL->Init( scratchE.put( "int.txt", "ebs_IntObj 5\n" ) ); } ),
               "vtk_Error void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ): invalid object "
               "'ebs_IntObj' in memory buffer" );
    EXPECT_NE( vtkErrorText( [ & ] { detectorL->Init( scratchE.put( "empty.txt", "" ) ); } ), "(no error)" );
    // A module without a tracker fails its configuration and every frame;
    // the mutex is free after it.
    std::string noTrackerL = trackerModel( false );
    noTrackerL.replace( noTrackerL.find( "vyp_RecordingTracker 1.00 frames = 0" ), 36, "ebs_ObjectRef to NULL" );
    const std::string missingL =
        "vtk_Error void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\nert_Error const void* "
        "vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA ):\ndetector is missing";
    EXPECT_EQ( vtkErrorText( [ & ] { detectorL->Init( scratchE.put( "no-tracker.txt", noTrackerL ) ); } ), missingL );
    EXPECT_EQ( vtkErrorText( [ & ] { frame( *detectorL ); } ), missingL );
    const int32 blockL[] = { 0 };
    detectorL->SetHwResult( blockL );
    EXPECT_EQ( detectorL->NumTracks(), 0 );
}

TEST_F( EnsembleRulesTest, WarmFramesAllocateOnlyTheResultItems )
{
    // Per warm frame: nothing for the frame itself below the module, then
    // the items the module makes for each result and the carrier each out
    // hands back.
    std::unique_ptr< EnsembleDetector > detectorL = detector( trackerModel( true ) );
    vyp_RecordingTracker& recorderL = recorder( *detectorL );
    std::vector< int64 > perFrameL;
    for( size_t facesL : { 0u, 1u, 2u } )
    {
        std::vector< vyp_RecordingTracker::Track > tracksL;
        for( size_t iL = 0; iL < facesL; ++iL ) tracksL.push_back( { int32( iL ), 0.8f, 40.0f + 30 * float( iL ), 40, 0 } );
        recorderL.scriptsE = { tracksL };
        for( int32 iL = 0; iL < 4; ++iL ) frame( *detectorL );
        recorderL.callsE.clear();
        recorderL.callsE.reserve( 64 );
        const int64 beforeL = ert_blockAllocations();
        frame( *detectorL );
        perFrameL.push_back( ert_blockAllocations() - beforeL );
    }
    // Without faces: the recording tracker's log of its three calls and the
    // carrier of the end of the results (41 blocks more per result, today).
    EXPECT_LE( perFrameL[ 0 ], 5 );
    EXPECT_EQ( perFrameL[ 2 ] - perFrameL[ 1 ], perFrameL[ 1 ] - perFrameL[ 0 ] );
}
