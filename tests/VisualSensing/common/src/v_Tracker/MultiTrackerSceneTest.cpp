// The multi-face tracker end to end without networks, on the scenes of
// Scene.h.

#include "v_Tracker/MultiTracker.h"

#include <map>
#include <vector>

#include "Basic/Memory.h"
#include "Scene.h"
#include "TrackerTest.h"

namespace
{

using MultiTrackerSceneTest = TrackerTest;

ets_Float2DVec centreOf( const egp_SpatialGraph& graphA )
{
    const ets_Float3DVec cL = graphA.center();
    return ets_Float2DVec( cL.xE, cL.yE );
}

} // namespace

TEST_F( MultiTrackerSceneTest, SquaresKeepTheirIdsAndNoRunWhileAllAreCovered )
{
    const std::vector< Square > squaresL = { Square( 11u, ets_Float2DVec( 60, 60 ), ets_Float2DVec( 3, 1 ) ),
                                             Square( 22u, ets_Float2DVec( 500, 80 ), ets_Float2DVec( -2, 2 ) ),
                                             Square( 33u, ets_Float2DVec( 280, 380 ), ets_Float2DVec( 1, -3 ) ) };
    std::vector< eim_ByteImage > framesL;
    for( int32 fL = 0; fL < 25; ++fL ) framesL.push_back( render( squaresL, fL ) );
    vtr_MultiTracker trackerL;
    setUpScene( trackerL );
    vde_TrackInfoArr infosL;
    std::map< int32, size_t > squareOfL; // track id -> square
    int64 allocationsL = 0;
    for( int32 fL = 0; fL < 25; ++fL )
    {
        SCOPED_TRACE( testing::Message() << "frame " << fL );
        const std::vector< float > blockL = hardwareOf( squaresL, fL );
        const int64 beforeL = ert_blockAllocations();
        trackerL.setHwResult( blockL.data() );
        ASSERT_EQ( trackerL.process( framesL[ size_t( fL ) ], -1, infosL ), 3 );
        if( fL >= 5 ) allocationsL += ert_blockAllocations() - beforeL;
        for( int32 kL = 0; kL < infosL.size(); ++kL )
        {
            const vde_TrackInfo& infoL = infosL[ kL ];
            EXPECT_GT( infoL.confE, 0.0f ) << "track " << infoL.idE;
            const ets_Float2DVec atL = centreOf( infoL.graphE );
            if( fL == 0 )
            {
                // Each track starts on one square.
                size_t nearestL = 0;
                for( size_t sL = 1; sL < squaresL.size(); ++sL )
                    if( ( atL - squaresL[ sL ].centre( 0 ) ).norm() < ( atL - squaresL[ nearestL ].centre( 0 ) ).norm() )
                        nearestL = sL;
                squareOfL[ infoL.idE ] = nearestL;
            }
            ASSERT_EQ( squareOfL.count( infoL.idE ), 1u ) << "a new id " << infoL.idE;
            EXPECT_LT( ( atL - squaresL[ squareOfL[ infoL.idE ] ].centre( fL ) ).norm(), 4.0f ) << "track " << infoL.idE;
        }
        // After the first frame every rectangle is covered: no detector run.
        EXPECT_EQ( trackerL.lastDetectionFrame(), 0 );
    }
    EXPECT_EQ( squareOfL.size(), 3u );
    EXPECT_EQ( trackerL.trackCount(), 3 );
    // Frames without a run (and beyond the tracks' revisions) allocate
    // nothing.
    EXPECT_EQ( allocationsL, 0 );
}

TEST_F( MultiTrackerSceneTest, ASquareThatLeavesLosesItsTrackUntilTheNextRun )
{
    // Square 0 leaves to the right (from frame 10 it is no longer reported,
    // from frame 15 it is gone); square 2 comes in at frame 20 and makes
    // the next run.
    const std::vector< Square > squaresL = { Square( 44u, ets_Float2DVec( 520, 200 ), ets_Float2DVec( 8, 0 ) ),
                                             Square( 55u, ets_Float2DVec( 200, 150 ), ets_Float2DVec( 1, 1 ) ),
                                             Square( 66u, ets_Float2DVec( 300, 350 ), ets_Float2DVec( -1, 0 ), 20 ) };
    vtr_MultiTracker trackerL;
    setUpScene( trackerL );
    vde_TrackInfoArr infosL;
    int32 leavingIdL = -1;
    for( int32 fL = 0; fL < 26; ++fL )
    {
        SCOPED_TRACE( testing::Message() << "frame " << fL );
        const std::vector< float > blockL = hardwareOf( squaresL, fL );
        trackerL.setHwResult( blockL.data() );
        const eim_ByteImage frameL = render( squaresL, fL );
        trackerL.process( frameL, -1, infosL );
        if( fL == 0 )
        {
            ASSERT_EQ( infosL.size(), 2 );
            for( int32 kL = 0; kL < 2; ++kL )
                if( centreOf( infosL[ kL ].graphE ).xE > 400 ) leavingIdL = infosL[ kL ].idE;
            ASSERT_GE( leavingIdL, 0 );
        }
        const vde_TrackInfo* leavingL = nullptr;
        for( int32 kL = 0; kL < infosL.size(); ++kL )
            if( infosL[ kL ].idE == leavingIdL ) leavingL = &infosL[ kL ];
        if( fL < 20 )
        {
            // Both tracks stay listed; the leaving one turns non-positive
            // once its square is gone, and no run happens.
            ASSERT_EQ( infosL.size(), 2 );
            ASSERT_NE( leavingL, nullptr );
            if( fL < 10 ) { EXPECT_GT( leavingL->confE, 0.0f ); }
            if( fL >= 15 ) { EXPECT_LE( leavingL->confE, 0.0f ); }
            EXPECT_EQ( trackerL.lastDetectionFrame(), 0 );
        }
        else
        {
            // The new square's run deletes the lost track and starts one.
            EXPECT_EQ( trackerL.lastDetectionFrame(), 20 );
            EXPECT_EQ( leavingL, nullptr );
            ASSERT_EQ( infosL.size(), 2 );
            for( int32 kL = 0; kL < 2; ++kL )
            {
                EXPECT_GT( infosL[ kL ].confE, 0.0f );
                const bool newL = infosL[ kL ].idE == 2;
                const ets_Float2DVec wantL = squaresL[ newL ? 2 : 1 ].centre( fL );
                EXPECT_LT( ( centreOf( infosL[ kL ].graphE ) - wantL ).norm(), 4.0f ) << "track " << infosL[ kL ].idE;
            }
        }
    }
}
