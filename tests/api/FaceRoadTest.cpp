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

TEST( PublicFaceRoadTest, TheEnsembleDetectorFollowsTwoFacesOverTheScene )
{
    const Scene sceneL( sceneS );
    ASSERT_EQ( sceneL.width(), 640 );
    ASSERT_EQ( sceneL.height(), 480 );
    ASSERT_EQ( sceneL.faces().size(), 2u );
    const std::unique_ptr< EnsembleDetector > detectorL( EnsembleDetector::CreateEnsembleDetector() );
    detectorL->Init( modelsS + "/face-tracker.txt" );
    std::map< int32, int32 > faceOfL;           // track id -> scene face
    std::map< int32, int32 > firstPublishedL;   // scene face -> frame
    std::vector< unsigned char > greyL( 640 * 480 );
    for( int32 frameL = 0; frameL < 24; ++frameL )
    {
        SCOPED_TRACE( testing::Message() << "frame " << frameL );
        sceneL.compose( frameL, greyL.data() );
        detectorL->SetHwResult( sceneL.hwBlock( frameL ).data() );
        detectorL->SetFrameIndex( frameL );
        detectorL->TrackFace( greyL.data(), 640, 480 );
        if( frameL % 2 != 0 ) continue;
        std::vector< bool > publishedL( 2 );
        for( int32 iL = 0; iL < detectorL->NumTracks(); ++iL )
        {
            TrackResult resultL;
            ASSERT_EQ( detectorL->GetTrack( iL, &resultL ), 0 );
            const float cxL = float( resultL.xMin + resultL.xMax ) / 2, cyL = float( resultL.yMin + resultL.yMax ) / 2;
            const int32 faceL = faceAt( sceneL, frameL, cxL, cyL );
            ASSERT_GE( faceL, 0 ) << "a box about (" << cxL << ", " << cyL << ") on no face";
            EXPECT_GT( resultL.confidence, 0 );
            if( faceOfL.count( resultL.id ) == 0 ) faceOfL[ resultL.id ] = faceL;
            EXPECT_EQ( faceOfL[ resultL.id ], faceL ) << "track " << resultL.id << " moved to another face";
            publishedL[ size_t( faceL ) ] = true;
            if( firstPublishedL.count( faceL ) == 0 ) firstPublishedL[ faceL ] = frameL;
        }
        for( int32 fL = 0; fL < 2; ++fL )
        {
            const SceneFace& faceL = sceneL.faces()[ size_t( fL ) ];
            // A face inside the frame since frame 0 is published from the third
            // processed frame (frame 4) on; one that has left is not.
            if( frameL >= 4 && faceL.inside( frameL, 640, 480 ) )
            {
                EXPECT_TRUE( publishedL[ size_t( fL ) ] ) << "face " << fL;
            }
            if( frameL < 4 || !faceL.present( frameL ) || faceL.x( frameL ) + faceL.side / 2 < 0 )
            {
                EXPECT_FALSE( publishedL[ size_t( fL ) ] ) << "face " << fL;
            }
        }
    }
    // Two tracks, ids 0 and 1 in the order the faces were found.
    ASSERT_EQ( faceOfL.size(), 2u );
    EXPECT_EQ( faceOfL.begin()->first, 0 );
    EXPECT_EQ( faceOfL.rbegin()->first, 1 );
    EXPECT_EQ( firstPublishedL[ 0 ], 4 );
    EXPECT_EQ( firstPublishedL[ 1 ], 4 );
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
    std::map< int32, int32 > faceOfL;
    vtk_DCR dcrL;
    for( int32 frameL = 0; frameL < 12; ++frameL )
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
        int32 liveL = 0;
        for( int32 iL = 0; iL < 16; ++iL )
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
            ASSERT_GE( faceL, 0 ) << xMinL << " " << yMinL << " " << xMaxL << " " << yMaxL << " id " << resultL.trackID() << " c " << resultL.confidence();
            const int32 idL = resultL.trackID();
            if( faceOfL.count( idL ) == 0 ) faceOfL[ idL ] = faceL;
            EXPECT_EQ( faceOfL[ idL ], faceL );
            ++liveL;
        }
        EXPECT_EQ( liveL, 2 );
    }
    EXPECT_EQ( faceOfL.size(), 2u );
}
