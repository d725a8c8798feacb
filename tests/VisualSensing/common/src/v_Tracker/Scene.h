#ifndef TESTS_V_TRACKER_SCENE_H
#define TESTS_V_TRACKER_SCENE_H

#include <cmath>
#include <numbers>
#include <vector>

#include "Basic/TmplPtr.h"
#include "Frames.h"
#include "support/Graphs.h"
#include "support/TestTracers.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_Tracker/Filter.h"
#include "v_Tracker/Flow.h"
#include "v_Tracker/MultiTracker.h"
#include "v_Tracker/Revisor.h"
#include "v_Tracker/ScalarFilter.h"
#include "v_Tracker/Track.h"

// Scenes of textured squares for the multi-face tracker without networks:
// the tiled detector with the blob tracer of the test support finds the
// squares, tracks of a scan revisor, a Gabor flow and an in-plane filter
// follow them, and the hardware rectangles come from where the squares are.

inline constexpr int32 sideS = 48;
inline constexpr int32 notchS = 10;

// The blob tracer with a confidence of 2, so that its accepted positions
// weigh ( 2 - 1 ) x 2 and a square's detection has a positive confidence,
// and with its two reference nodes about the patch centre, so that a
// detection's graph lies on its square.
class ConfidentBlob : public vyp_BlobTracer
{
public:
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override
    {
        const int32 statusL = vyp_BlobTracer::evaluate( imageA, wayPointA );
        if( statusL == 0 ) wayPointA.confidenceE = 2.0f;
        return statusL;
    }
    void getRefGraph( egp_SpatialGraph& graphA ) const override
    {
        const float quarterL = float( patchSizeE.widthE ) / 4;
        graphA = graphOf( { { 0, -quarterL, 0, 0 }, { 1, quarterL, 0, 0 } } );
    }
};

// A square of its own texture (bright: 150 to 250) with a dark notch in the
// middle of its top side, its top left corner moving by a step per frame.
struct Square
{
    eim_ByteImage textureE;
    ets_Float2DVec startE, stepE;
    int32 fromE; // the first frame it is in the scene

    Square( uint32 seedA, ets_Float2DVec startA, ets_Float2DVec stepA, int32 fromA = 0 )
        : textureE( smoothNoise( sideS, sideS, seedA, 1 ) ), startE( startA ), stepE( stepA ), fromE( fromA )
    {
        for( int32 yL = 0; yL < sideS; ++yL )
            for( int32 xL = 0; xL < sideS; ++xL )
            {
                uint8& pL = textureE.row( yL )[ xL ];
                const bool notchL = yL < notchS && xL >= ( sideS - notchS ) / 2 && xL < ( sideS + notchS ) / 2;
                pL = notchL ? 0 : uint8( 150 + ( int32( pL ) - 16 ) * 100 / 224 );
            }
    }
    // The top left corner in frame fA (whole pixels).
    ets_Int2DVec corner( int32 fA ) const
    {
        const int32 tL = fA - fromE;
        return ets_Int2DVec( int32( std::lround( startE.xE + stepE.xE * float( tL ) ) ),
                             int32( std::lround( startE.yE + stepE.yE * float( tL ) ) ) );
    }
    bool present( int32 fA ) const { return fA >= fromE; }
    // Wholly inside the 640 x 480 frame: the camera reports it.
    bool reported( int32 fA ) const
    {
        const ets_Int2DVec cL = corner( fA );
        return present( fA ) && cL.xE >= 0 && cL.yE >= 0 && cL.xE + sideS <= 640 && cL.yE + sideS <= 480;
    }
    ets_Float2DVec centre( int32 fA ) const
    {
        const ets_Int2DVec cL = corner( fA );
        return ets_Float2DVec( float( cL.xE ) + sideS / 2.0f, float( cL.yE ) + sideS / 2.0f );
    }
};

inline eim_ByteImage render( const std::vector< Square >& squaresA, int32 fA )
{
    eim_ByteImage frameL( 640, 480 );
    for( int32 iL = 0; iL < frameL.size(); ++iL ) frameL.data()[ iL ] = 40;
    for( const Square& sL : squaresA )
    {
        if( !sL.present( fA ) ) continue;
        const ets_Int2DVec cL = sL.corner( fA );
        for( int32 yL = 0; yL < sideS; ++yL )
            for( int32 xL = 0; xL < sideS; ++xL )
            {
                const int32 uL = cL.xE + xL, vL = cL.yE + yL;
                if( uL >= 0 && uL < 640 && vL >= 0 && vL < 480 ) frameL.row( vL )[ uL ] = sL.textureE.row( yL )[ xL ];
            }
    }
    return frameL;
}

// The hardware block: each reported square's box grown by 8 on every side.
inline std::vector< float > hardwareOf( const std::vector< Square >& squaresA, int32 fA )
{
    std::vector< float > blockL = { 0, 0 };
    for( const Square& sL : squaresA )
    {
        if( !sL.reported( fA ) ) continue;
        const ets_Int2DVec cL = sL.corner( fA );
        for( float vL : { float( cL.xE - 8 ), float( cL.yE - 8 ), float( cL.xE + sideS + 8 ), float( cL.yE + sideS + 8 ),
                          0.0f, 0.0f, 0.0f, 0.0f } )
            blockL.push_back( vL );
    }
    blockL[ 1 ] = float( blockL.size() - 2 );
    return blockL;
}

// The tracker: the tiled detector with the confident blob tracer (held as it
// is, never copied: a clone would be the plain tracer), tracks of a scan
// revisor, a Gabor flow on a 64-pixel patch of the square and an in-plane
// filter.
inline void setUpScene( vtr_MultiTracker& trackerL )
{
    vlf_TiledDetector& detectorL = ert_holdNew< vlf_TiledDetector >( trackerL.detectorE.ptr() );
    detectorL.tileSizeE = vlf_PatchSize( 8, 8 );
    detectorL.patchWidthE = detectorL.patchHeightE = 16;
    detectorL.localLoggerE.collectDistanceE = 10;
    detectorL.globalLoggerE.collectDistanceE = 3;
    ConfidentBlob& blobL = ert_holdNew< ConfidentBlob >( detectorL.scanTracerE.ptr() );
    blobL.searchRadiusE = 12;
    detectorL.localTracerE.ptr() = detectorL.scanTracerE.ptr();

    vtr_GaborFlow flowL;
    flowL.gaborParamE.create( 3, 8, std::numbers::pi / 2, 1 / std::sqrt( 2.0 ), 2 * std::numbers::pi, 3.0 );
    flowL.refGraphE = graphOf( { { 0, -12, 0, 0 }, { 1, 12, 0, 0 } } );
    flowL.refDistanceE.set( 0, 1, 32 );
    flowL.workWidthE = 64;
    flowL.initClusterE.setGrid( 14, 14, 4, 4, 12 );
    flowL.dispIterationsE = 3;
    flowL.simThrE = 0.5f;
    flowL.confOffsetE = -0.5f;
    vtr_ScanRevisor revisorL;
    revisorL.regionE.scale( 6 );
    revisorL.sizeRatioE = 2;
    revisorL.rollRangeE = 60;
    // The in-plane filter smooths the position with Kalman filters.
    vtr_RigidPlanarFilter filterL;
    filterL.refGraphE = graphOf( { { 0, -12, 0, 0 }, { 1, 12, 0, 0 } } );
    vtr_KalmanScalarFilter kalmanL;
    kalmanL.pInitE = ets_Float3DVec( 4, 4, 0 );
    kalmanL.qE = ets_Float3DVec( 0.5f, 0.5f, 0 );
    kalmanL.rE = 1;
    filterL.filterE[ vtr_RigidPlanarFilter::X ] = kalmanL;
    filterL.filterE[ vtr_RigidPlanarFilter::Y ] = kalmanL;
    vtr_StdTrack trackL;
    trackL.flowE = flowL;
    trackL.revisorE = revisorL;
    trackL.filterE = filterL;
    trackL.graphSimThrE = vtr_Range( 0.5f, 0.9f );
    trackL.smoothnessE = 0.5f;
    trackerL.trackE = trackL;

    vde_BoxParam blindL;
    blindL.scale( 5 );
    trackerL.blindRegionE = blindL;
    trackerL.matchGraphSimThrE = 0.3f;
    trackerL.identityGraphSimThrE = 0.8f;
    trackerL.setRollRange( -45, 90 );
}

#endif
