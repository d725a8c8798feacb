// The ensemble detector's threads, also under ThreadSanitizer (the tsan
// preset runs this suite): hardware rectangles stored from a second thread
// while frames run, and two detectors on two threads advancing the one
// frame count of the process.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EnsembleDetector.h"
#include "api/TrackerModel.h"
#include "Processing/Module.h"
#include "support/ScratchDir.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"
#include "v_Detector/TrackerModule.h"
#include "v_QKSDK/Module.h"

namespace
{

// A tracker module of the recording tracker that reports one face in every
// frame.
const std::string modelS =
    trackerModuleText( 1, "vyp_RecordingTracker 1.00 frames = 1 tracks = 1 track = 3 0.9 40 30 0\n" );

constexpr int32 framesS = 200;

const vyp_RecordingTracker& recorder( EnsembleDetector& detectorA )
{
    const vde_TrackerModule& moduleL = static_cast< const vde_TrackerModule& >( detectorA.GetModule()->module() );
    return *ebs_cast< vyp_RecordingTracker >( moduleL.tracker().objectPtr() );
}

void runFrames( EnsembleDetector& detectorA )
{
    std::vector< unsigned char > imageL( 32 * 24, 50 );
    for( int32 iL = 0; iL < framesS; ++iL )
    {
        detectorA.SetFrameIndex( 2 * iL );
        detectorA.TrackFace( imageL.data(), 32, 24 );
    }
}

} // namespace

TEST( EnsembleThreadsTest, HardwareRectanglesStoredWhileFramesRun )
{
    vlfTestInit();
    ScratchDir scratchL;
    const std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    detectorL->Init( scratchL.put( "model.txt", modelS ) );
    const int32 oneL[] = { 1, 10, 20, 110, 120, 5, 0, 0, 0 };
    const int32 twoL[] = { 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    std::atomic< bool > doneL{ false };
    std::thread cameraL( [ & ] {
        for( int32 iL = 0; !doneL.load(); ++iL ) detectorL->SetHwResult( iL % 2 == 0 ? oneL : twoL );
    } );
    runFrames( *detectorL );
    doneL = true;
    cameraL.join();

    // Every block sent holds one of the stored lists whole.
    const std::vector< double > noneL = { 0 };
    const std::vector< double > sentOneL( oneL + 1, oneL + 9 ), sentTwoL( twoL + 1, twoL + 17 );
    int32 blocksL = 0;
    for( const vyp_RecordingTracker::Call& callL : recorder( *detectorL ).callsE )
    {
        if( callL.name != "setHwResult" ) continue;
        ++blocksL;
        const std::vector< double > valuesL( callL.args.begin() + 1, callL.args.end() );
        EXPECT_TRUE( callL.args == noneL || ( callL.args[ 0 ] == 8 && valuesL == sentOneL ) ||
                     ( callL.args[ 0 ] == 16 && valuesL == sentTwoL ) );
    }
    EXPECT_EQ( blocksL, framesS );
    EXPECT_EQ( detectorL->NumTracks(), 1 );
}

TEST( EnsembleThreadsTest, TwoDetectorsShareTheFrameCount )
{
    vlfTestInit();
    ScratchDir scratchL;
    std::unique_ptr< EnsembleDetector > detectorsL[ 2 ];
    for( std::unique_ptr< EnsembleDetector >& detectorL : detectorsL )
    {
        detectorL.reset( EnsembleDetector::CreateEnsembleDetector() );
        detectorL->Init( scratchL.put( "model.txt", modelS ) );
    }
    std::thread otherL( [ & ] { runFrames( *detectorsL[ 1 ] ); } );
    runFrames( *detectorsL[ 0 ] );
    otherL.join();
    // Each saw its face on every frame; between them they counted every
    // frame once.
    const Track& firstL = detectorsL[ 0 ]->GetTracks().at( 0 );
    const Track& secondL = detectorsL[ 1 ]->GetTracks().at( 0 );
    const int32 spanL = std::max( firstL.lastSeen, secondL.lastSeen ) - std::min( firstL.firstSeen, secondL.firstSeen );
    EXPECT_EQ( spanL, 2 * framesS - 1 );
}
