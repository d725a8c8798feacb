#ifndef TESTS_V_TRACKER_FRAMES_H
#define TESTS_V_TRACKER_FRAMES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "Image/ByteImage.h"
#include "Image/Warp.h"
#include "Tensor/Alt.h"
#include "support/Graphs.h"
#include "v_Tracker/Flow.h"

// Frames for the flow and the trackers: seeded smooth noise, and a frame
// moved by a known map; the face shape and the Gabor flow that follows it.

// Noise of a linear congruential generator, blurred by two passes of a
// (2 r + 1)-wide box in each direction and stretched to 16 .. 240.
inline eim_ByteImage smoothNoise( int32 widthA, int32 heightA, uint32 seedA, int32 radiusA = 2 )
{
    std::vector< double > valuesL( size_t( widthA ) * size_t( heightA ) );
    uint32 stateL = seedA;
    for( double& vL : valuesL )
    {
        stateL = stateL * 1664525u + 1013904223u;
        vL = double( stateL >> 24 );
    }
    std::vector< double > tempL( valuesL.size() );
    const auto blurL = [ & ]( bool rowsA ) {
        for( int32 yL = 0; yL < heightA; ++yL )
            for( int32 xL = 0; xL < widthA; ++xL )
            {
                double sumL = 0;
                for( int32 dL = -radiusA; dL <= radiusA; ++dL )
                {
                    const int32 uL = rowsA ? std::clamp( xL + dL, 0, widthA - 1 ) : xL;
                    const int32 vL = rowsA ? yL : std::clamp( yL + dL, 0, heightA - 1 );
                    sumL += valuesL[ size_t( vL ) * size_t( widthA ) + size_t( uL ) ];
                }
                tempL[ size_t( yL ) * size_t( widthA ) + size_t( xL ) ] = sumL / double( 2 * radiusA + 1 );
            }
        valuesL.swap( tempL );
    };
    for( int32 passL = 0; passL < 2; ++passL )
    {
        blurL( true );
        blurL( false );
    }
    double lowL = 1e9, highL = -1e9;
    for( double vL : valuesL )
    {
        lowL = std::min( lowL, vL );
        highL = std::max( highL, vL );
    }
    eim_ByteImage imageL( widthA, heightA );
    for( int32 yL = 0; yL < heightA; ++yL )
        for( int32 xL = 0; xL < widthA; ++xL )
            imageL.row( yL )[ xL ] = uint8( std::lrint(
                16.0 + 224.0 * ( valuesL[ size_t( yL ) * size_t( widthA ) + size_t( xL ) ] - lowL ) / ( highL - lowL ) ) );
    return imageL;
}

// The map that turns by angleA degrees about centreA, then shifts by shiftA.
inline ets_Float2DAlt motion( float angleA, const ets_Float2DVec& centreA, const ets_Float2DVec& shiftA )
{
    ets_Float2DMat turnL;
    turnL.rotation( float( angleA * 3.14159265358979323846 / 180.0 ) );
    const ets_Float2DVec turnedL = turnL.map( centreA );
    return ets_Float2DAlt( ets_Float2DVec( centreA.xE - turnedL.xE + shiftA.xE, centreA.yE - turnedL.yE + shiftA.yE ),
                           turnL );
}

// The frame whose pixel at motionA( p ) shows the source's pixel p
// (bilinear; edge pixels repeat outside).
inline eim_ByteImage moved( const eim_ByteImage& frameA, const ets_Float2DAlt& motionA )
{
    eim_ByteImage movedL;
    eim_filterWarp( movedL, frameA, motionA, frameA.width(), frameA.height(), 0.0f, true, false );
    return movedL;
}

// A face shape: eyes 30 apart (nodes 0 and 1), nose, mouth.
inline egp_SpatialGraph faceShape()
{
    return graphOf( { { 0, -15, -8, 0 }, { 1, 15, -8, 0 }, { 2, 0, 4, 0 }, { 3, 0, 18, 0 } } );
}

// The shape placed on the frame at (x, y), scaled.
inline egp_SpatialGraph faceAt( float xA, float yA, float scaleA = 1.0f )
{
    egp_SpatialGraph graphL = faceShape();
    for( int32 iL = 0; iL < graphL.nodeCount(); ++iL )
    {
        ets_Float3DVec& pL = graphL.position( iL );
        pL = ets_Float3DVec( xA + scaleA * pL.xE, yA + scaleA * pL.yE, scaleA * pL.zE );
    }
    return graphL;
}

// The flow of a 3 x 8 bank on a 64-pixel patch in which the eyes lie 24
// apart, with 16 points on a 4 x 4 grid 8 apart about the patch centre.
inline vtr_GaborFlow gaborFlow()
{
    vtr_GaborFlow flowL;
    flowL.gaborParamE.create( 3, 8, std::numbers::pi / 2, 1 / std::sqrt( 2.0 ), 2 * std::numbers::pi, 3.0 );
    flowL.refGraphE = faceShape();
    flowL.refDistanceE.set( 0, 1, 24 );
    flowL.workWidthE = 64;
    flowL.yOffsE = 2;
    flowL.initClusterE.setGrid( 20, 20, 4, 4, 8 );
    flowL.dispIterationsE = 3;
    flowL.simThrE = 0.5f;
    flowL.confOffsetE = 0;
    return flowL;
}

#endif
