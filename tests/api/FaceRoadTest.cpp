// The whole face road through the exported interface alone (only the
// public headers, only libtolv_qksdk.so): the face models of models/ on the
// moving-face scene of fixtures/ (two held-out faces pasted on a photograph,
// 640 x 480 frames), the ensemble detector on grey frames and the tracker
// module on camera planes (Y and NV21 chroma).

#include "v_QKSDK/EnsembleDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/PublicFiles.h"
#include "api/Scene.h"
#include "v_QKSDK/Module.h"

namespace
{

const std::string modelsS = TOLV_MODELS_DIR;
const std::string sceneS = TOLV_SCENE_DIR;

struct Seen
{
    int32 id;
    float cx, cy;
};

// The face of the scene nearest to a point, or -1 beyond a third of its side.
int32 faceAt( const Scene& sceneA, int32 frameA, float xA, float yA )
{
    int32 bestL = -1;
    float bestDistanceL = 0;
    for( size_t fL = 0; fL < sceneA.faces().size(); ++fL )
    {
        const SceneFace& faceL = sceneA.faces()[ fL ];
        if( !faceL.present( frameA ) ) continue;
        const float dL = std::hypot( xA - faceL.centreX( frameA ), yA - faceL.centreY( frameA ) );
        if( dL < float( faceL.side ) / 3 && ( bestL < 0 || dL < bestDistanceL ) )
        {
            bestL = int32( fL );
            bestDistanceL = dL;
        }
    }
    return bestL;
}

} // namespace

// Until frame 8 the faces are apart (they cross about frame 10, where the
// tracks may swap); the model also keeps one false track on the
// photograph, which is not a face of the scene.
constexpr int32 apartS = 8;

TEST( PublicFaceRoadTest, TheEnsembleDetectorFollowsTwoFacesOverTheScene )
{
    const Scene sceneL( sceneS );
    ASSERT_EQ( sceneL.width(), 640 );
    ASSERT_EQ( sceneL.height(), 480 );
    ASSERT_EQ( sceneL.faces().size(), 2u );
    const std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    detectorL->Init( modelsS + "/face-tracker.txt" );
    std::map< int32, int32 > idOfL;   // scene face -> track id
    std::vector< unsigned char > greyL( 640 * 480 );
    for( int32 frameL = 0; frameL <= apartS; ++frameL )
    {
        SCOPED_TRACE( testing::Message() << "frame " << frameL );
        sceneL.compose( frameL, greyL.data() );
        detectorL->SetHwResult( sceneL.hwBlock( frameL ).data() );
        detectorL->SetFrameIndex( frameL );
        detectorL->TrackFace( greyL.data(), 640, 480 );
        if( frameL % 2 != 0 ) continue;
        std::vector< int32 > onFaceL( 2 );
        int32 strayL = 0;
        for( int32 iL = 0; iL < detectorL->NumTracks(); ++iL )
        {
            TrackResult resultL;
            ASSERT_EQ( detectorL->GetTrack( iL, &resultL ), 0 );
            EXPECT_GT( resultL.confidence, 0 );
            const int32 faceL = faceAt( sceneL, frameL, float( resultL.xMin + resultL.xMax ) / 2,
                                        float( resultL.yMin + resultL.yMax ) / 2 );
            if( faceL < 0 )
            {
                ++strayL;
                continue;
            }
            ++onFaceL[ size_t( faceL ) ];
            if( idOfL.count( faceL ) == 0 ) idOfL[ faceL ] = resultL.id;
            EXPECT_EQ( idOfL[ faceL ], resultL.id ) << "face " << faceL << " changed its track";
        }
        // Published from the third processed frame (frame 4) on, once each.
        const int32 expectedL = frameL >= 4 ? 1 : 0;
        EXPECT_EQ( onFaceL, ( std::vector< int32 >{ expectedL, expectedL } ) );
    }
    // The first two tracks are the faces, in the order they were found.
    EXPECT_EQ( idOfL, ( std::map< int32, int32 >{ { 0, 0 }, { 1, 1 } } ) );
}

// Face 1 leaves over the left edge (its centre at x 25.5 on frame 18, past
// the edge from frame 20): the track on it is published while the face is
// partly inside and no longer once it has gone; no box then lies left of
// the frame. Started from frame 12, after the crossing, so that it does not
// wait for the case above.
TEST( PublicFaceRoadTest, TheEnsembleDetectorStopsPublishingAFaceThatLeaves )
{
    const Scene sceneL( sceneS );
    const std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    detectorL->Init( modelsS + "/face-tracker.txt" );
    std::vector< unsigned char > greyL( 640 * 480 );
    int32 leavingIdL = -1;
    for( int32 frameL = 12; frameL < 24; ++frameL )
    {
        SCOPED_TRACE( testing::Message() << "frame " << frameL );
        sceneL.compose( frameL, greyL.data() );
        detectorL->SetHwResult( sceneL.hwBlock( frameL ).data() );
        detectorL->SetFrameIndex( frameL );
        detectorL->TrackFace( greyL.data(), 640, 480 );
        if( frameL < 18 || frameL % 2 != 0 ) continue;
        int32 onLeavingL = 0, strayL = 0;
        for( int32 iL = 0; iL < detectorL->NumTracks(); ++iL )
        {
            TrackResult resultL;
            ASSERT_EQ( detectorL->GetTrack( iL, &resultL ), 0 );
            const int32 faceL = faceAt( sceneL, frameL, float( resultL.xMin + resultL.xMax ) / 2,
                                        float( resultL.yMin + resultL.yMax ) / 2 );
            if( faceL == 1 )
            {
                ++onLeavingL;
                leavingIdL = resultL.id;
            }
            if( frameL >= 20 )
            {
                EXPECT_NE( resultL.id, leavingIdL );
            }
            EXPECT_GT( resultL.xMax, 0 );
            if( faceL < 0 ) ++strayL;
        }
        EXPECT_EQ( onLeavingL, frameL == 18 ? 1 : 0 );
        // The photograph's false track at most.
        EXPECT_LE( strayL, 1 );
    }
    EXPECT_GE( leavingIdL, 0 );
}

TEST( PublicFaceRoadTest, TheTrackerModuleFollowsTheFacesOnCameraPlanes )
{
    const Scene sceneL( sceneS );
    std::string modelL = readWhole( modelsS + "/face-tracker.txt" );
    const size_t atL = modelL.find( "pass color image = false" );
    ASSERT_NE( atL, std::string::npos );
    modelL.replace( atL, 24, "pass color image = true" );
    vtk_GeneralModule moduleL;
    moduleL.read( modelL.data(), uint32( modelL.size() ) );
    const float rangeL[ 2 ] = { 20, 4000 };
    moduleL.execute( "set range", rangeL );
    const std::vector< unsigned char > vuL = sceneL.chroma();
    std::vector< unsigned char > greyL( 640 * 480 );
    std::map< int32, int32 > idOfL;
    vtk_DCR dcrL;
    for( int32 frameL = 0; frameL <= apartS; frameL += 2 )
    {
        SCOPED_TRACE( testing::Message() << "frame " << frameL );
        sceneL.compose( frameL, greyL.data() );
        const std::vector< int32 > rectsL = sceneL.hwBlock( frameL );
        std::vector< float > blockL( 2 + 8 * size_t( rectsL[ 0 ] ) );
        blockL[ 1 ] = float( 8 * rectsL[ 0 ] );
        for( size_t iL = 1; iL < rectsL.size(); ++iL ) blockL[ 1 + iL ] = float( rectsL[ iL ] );
        moduleL.execute( "set hw result", blockL.data() );
        dcrL.putImage( 640, 480, greyL.data(), 1, 640, vuL.data() + 1, 2, 640, vuL.data(), 2, 640, vtk_YUV_420_888_NV21 );
        dcrL >> moduleL;
        std::vector< int32 > onFaceL( 2 );
        for( int32 iL = 0; iL < 64; ++iL )
        {
            const vtk_DCR resultL = moduleL.out();
            if( !resultL.approved() )
            {
                if( resultL.confidence() < 0 ) continue;
                break;
            }
            float xMinL = 0, yMinL = 0, xMaxL = 0, yMaxL = 0;
            resultL.getBoundingBox( xMinL, yMinL, xMaxL, yMaxL );
            const int32 faceL = faceAt( sceneL, frameL, ( xMinL + xMaxL ) / 2, ( yMinL + yMaxL ) / 2 );
            if( faceL < 0 ) continue;
            ++onFaceL[ size_t( faceL ) ];
            if( idOfL.count( faceL ) == 0 ) idOfL[ faceL ] = resultL.trackID();
            EXPECT_EQ( idOfL[ faceL ], resultL.trackID() );
        }
        EXPECT_EQ( onFaceL, ( std::vector< int32 >{ 1, 1 } ) );
    }
    EXPECT_EQ( idOfL, ( std::map< int32, int32 >{ { 0, 0 }, { 1, 1 } } ) );
}
