// The affine warps: the byte image's float warp and the fixed-point family,
// against reference samplers written here from the rules in double and
// 64-bit arithmetic, their edge cases and limits, maps that leave the 16.16
// range, and the kernels' vector and portable bodies.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Image/Halving.h"
#include "Image/Warp.h"
#include "ImageSupport.h"

namespace
{

class WarpTest : public ImageTest
{
};

// out = scale R(angle) in + (tx, ty): the map from source to destination.
ets_Float2DAlt similarity( double angleA, double scaleA, float txA, float tyA )
{
    ets_Float2DAlt altL;
    altL.matE = ets_Float2DMat( float( scaleA * std::cos( angleA ) ), float( -scaleA * std::sin( angleA ) ),
                                float( scaleA * std::sin( angleA ) ), float( scaleA * std::cos( angleA ) ) );
    altL.vecE = ets_Float2DVec( txA, tyA );
    return altL;
}

ets_Float2DAlt affine( float xxA, float xyA, float yxA, float yyA, float txA, float tyA )
{
    ets_Float2DAlt altL;
    altL.matE = ets_Float2DMat( xxA, xyA, yxA, yyA );
    altL.vecE = ets_Float2DVec( txA, tyA );
    return altL;
}

ets_Float2DAlt inverseOf( const ets_Float2DAlt& altA )
{
    ets_Float2DAlt inverseL( altA );
    inverseL.invert();
    return inverseL;
}

// ---------------------------------------------------------------- the float warp

// The float warp from the rules: positions as running float sums, indices
// the nearest integer to p - 0.49999, the values in double. Sets nearHalfA
// where the double value lies so close to a half that float and double may
// round apart.
std::vector< int > referenceFloatWarp( const eim_ByteImage& srcA, const ets_Float2DAlt& altA, int32 widthA,
                                       int32 heightA, std::vector< bool >& nearHalfA )
{
    const ets_Float2DAlt mL = inverseOf( altA );
    const int32 wL = srcA.width(), hL = srcA.height();
    auto pL = [ & ]( int64 xA, int64 yA ) { return double( srcA.data()[ yA * wL + xA ] ); };
    std::vector< int > outL;
    nearHalfA.assign( size_t( widthA ) * heightA, false );
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        float sxL = mL.vecE.xE + mL.matE.xyE * float( yL );
        float syL = mL.vecE.yE + mL.matE.yyE * float( yL );
        for( int32 xL = 0; xL < widthA; ++xL, sxL += mL.matE.xxE, syL += mL.matE.yxE )
        {
            const int64 ixL = std::lrint( float( double( sxL ) - 0.49999 ) );
            const int64 iyL = std::lrint( float( double( syL ) - 0.49999 ) );
            const double fxL = double( sxL - float( ixL ) ), fyL = double( syL - float( iyL ) );
            double vL;
            bool directL = false;
            if( iyL < 0 || iyL >= hL - 1 )
            {
                const int64 rL = iyL < 0 ? 0 : hL - 1;
                directL = ixL < 0 || ixL >= wL - 1;
                vL = ixL < 0 ? pL( 0, rL ) : ( ixL >= wL - 1 ? pL( wL - 1, rL ) : pL( ixL + 1, rL ) * fxL + pL( ixL, rL ) * ( 1 - fxL ) );
            }
            else if( ixL < 0 || ixL >= wL - 1 )
            {
                const int64 cL = ixL < 0 ? 0 : wL - 1;
                vL = pL( cL, iyL + 1 ) * fyL + pL( cL, iyL ) * ( 1 - fyL );
            }
            else
            {
                vL = ( pL( ixL + 1, iyL + 1 ) * fxL + pL( ixL, iyL + 1 ) * ( 1 - fxL ) ) * fyL +
                     ( pL( ixL + 1, iyL ) * fxL + pL( ixL, iyL ) * ( 1 - fxL ) ) * ( 1 - fyL );
            }
            outL.push_back( directL ? int( vL ) : int( std::nearbyint( vL ) ) );
            nearHalfA[ size_t( yL ) * widthA + xL ] = std::fabs( vL - std::floor( vL ) - 0.5 ) < 1e-3;
        }
    }
    return outL;
}

void expectFloatWarp( const eim_ByteImage& warpedA, const std::vector< int >& expectA,
                      const std::vector< bool >& nearHalfA, const std::string& whatA )
{
    ASSERT_EQ( size_t( warpedA.size() ), expectA.size() ) << whatA;
    for( size_t iL = 0; iL < expectA.size(); ++iL )
    {
        const int gotL = warpedA.data()[ iL ];
        if( nearHalfA[ iL ] )
            EXPECT_LE( std::abs( gotL - expectA[ iL ] ), 1 ) << whatA << " at " << iL;
        else
            EXPECT_EQ( gotL, expectA[ iL ] ) << whatA << " at " << iL;
    }
}

TEST_F( WarpTest, FloatWarpMatchesTheReference )
{
    const eim_ByteImage srcL = noiseImage( 37, 23, 5 );
    const struct
    {
        ets_Float2DAlt alt;
        int32 width, height;
    } casesL[] = {
        { similarity( 0.0, 1.0, 0.0f, 0.0f ), 37, 23 },
        { similarity( 0.349, 0.6, -4.0f, 2.5f ), 24, 17 },
        { similarity( -1.2, 2.3, 30.0f, 60.0f ), 40, 40 },
        { similarity( 2.5, 0.8, 20.0f, 15.0f ), 30, 25 },
        { affine( 1.3f, 0.4f, -0.2f, 0.7f, -10.0f, 3.0f ), 50, 20 },
        { similarity( 0.1, 1.0, -100.0f, -100.0f ), 5, 5 },
    };
    for( const auto& caseL : casesL )
    {
        std::vector< bool > nearHalfL;
        const std::vector< int > expectL = referenceFloatWarp( srcL, caseL.alt, caseL.width, caseL.height, nearHalfL );
        eim_ByteImage dstL;
        dstL.warp( srcL, caseL.alt, caseL.width, caseL.height );
        expectFloatWarp( dstL, expectL, nearHalfL, std::to_string( caseL.width ) + "x" + std::to_string( caseL.height ) );
    }
    // The identity copies exactly.
    eim_ByteImage copyL;
    copyL.warp( srcL, similarity( 0.0, 1.0, 0.0f, 0.0f ), 37, 23 );
    EXPECT_TRUE( copyL == srcL );
}

TEST_F( WarpTest, FloatWarpEdgeCases )
{
    // In place, from a colour image's luminance, from an empty source.
    eim_ByteImage selfL = noiseImage( 9, 7, 3 );
    eim_ByteImage fromCopyL;
    const ets_Float2DAlt altL = similarity( 0.4, 1.3, 1.0f, -2.0f );
    fromCopyL.warp( eim_ByteImage( selfL ), altL, 6, 5 );
    selfL.warp( selfL, altL, 6, 5 );
    EXPECT_TRUE( selfL == fromCopyL );
    eim_ByteImage imageL;
    imageL.warp( RGBStandIn( 2, { { 255, 0, 0 }, { 0, 255, 0 } } ), similarity( 0.0, 1.0, 0.0f, 0.0f ), 2, 1 );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 76, 150 } ) );
    imageL.warp( eim_ByteImage(), altL, 3, 2 );
    EXPECT_EQ( pixelsOf( imageL ), std::vector< int >( 6, 0 ) );
    // A 1 x 1 source fills the patch.
    imageL.warp( byteImage( 1, { 99 } ), altL, 2, 2 );
    EXPECT_EQ( pixelsOf( imageL ), std::vector< int >( 4, 99 ) );
    EXPECT_EQ( errorText( [ & ] { imageL.warp( FloatStandIn( 1, { 1.0f } ), altL, 1, 1 ); } ),
               "ert_Error warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument" );
    // Positions beyond 32767 columns: 32-bit indices (16-bit ones would wrap
    // to the left edge).
    eim_ByteImage wideL;
    wideL.size( 40000, 2 );
    for( int32 xL = 0; xL < 40000; ++xL ) wideL.data()[ xL ] = wideL.data()[ 40000 + xL ] = uint8( xL / 7 );
    imageL.warp( wideL, similarity( 0.0, 1.0, -33000.0f, 0.0f ), 3, 1 );
    EXPECT_EQ( pixelsOf( imageL ),
               ( std::vector< int >{ uint8( 33000 / 7 ), uint8( 33001 / 7 ), uint8( 33002 / 7 ) } ) );
    // A map that is not finite samples edges, without reading outside.
    imageL.warp( noiseImage( 4, 4, 1 ), affine( NAN, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f ), 3, 3 );
    EXPECT_EQ( imageL.width(), 3 );
    imageL.warp( noiseImage( 4, 4, 1 ), affine( 1e-30f, 0.0f, 0.0f, 1e-30f, 0.0f, 0.0f ), 3, 3 );
    EXPECT_EQ( imageL.width(), 3 );
}

TEST_F( WarpTest, FloatKernelBodiesAgree )
{
    // The vector body (AVX2 where the processor has it) against the portable
    // one over maps inside, across and outside the source, runs of columns
    // longer and shorter than the vector steps, and maps that are not finite.
    const eim_ByteImage srcL = noiseImage( 53, 41, 21 );
    const ets_Float2DAlt mapsL[] = {
        inverseOf( similarity( 0.349, 0.6, 2.0f, 3.0f ) ), inverseOf( similarity( -1.1, 1.7, 40.0f, 10.0f ) ),
        inverseOf( similarity( 0.0, 1.0, 0.0f, 0.0f ) ),   inverseOf( similarity( 3.0, 0.3, 200.0f, -50.0f ) ),
        affine( 0.5f, 0.0f, 0.0f, 0.5f, 0.25f, 0.25f ),    affine( 1e10f, 0.0f, 0.0f, 1.0f, -3e9f, 2.0f ),
        affine( NAN, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f ),       affine( 1.0f, 0.0f, 0.0f, 1.0f, INFINITY, 0.0f ),
        // Subnormal positions and steps (NEON takes them as 0), positions
        // just below integers (negative fractions) and halves of odd sums.
        affine( 1e-40f, 0.0f, 0.0f, 1e-40f, 3e-39f, 1e-45f ),
        affine( 1.0f, 0.0f, 0.0f, 1.0f, 2.999995f, 39.999995f ),
        affine( 1.0f, 0.5f, 0.5f, 1.0f, -0.5f, -0.49999f ),
        affine( 0.999999f, 0.0f, 0.0f, 1.0f, 1.0f - 1e-7f, 0.5f ),
    };
    for( const ets_Float2DAlt& mapL : mapsL )
        for( int32 widthL : { 1, 7, 8, 9, 64, 65, 130 } )
        {
            std::vector< uint8 > fastL( size_t( widthL ) * 9 ), plainL( fastL.size() );
            eim_warpFloat( srcL.data(), 53, 41, mapL, widthL, 9, fastL.data() );
            eim_warpFloatPortable( srcL.data(), 53, 41, mapL, widthL, 9, plainL.data() );
            ASSERT_EQ( fastL, plainL ) << widthL;
        }
    // Sources of fewer than 4 pixels take the portable body.
    const eim_ByteImage tinyL = byteImage( 3, { 10, 200, 30 } );
    std::vector< uint8 > outL( 16 );
    eim_warpFloat( tinyL.data(), 3, 1, mapsL[ 4 ], 16, 1, outL.data() );
    // Position 0.25 on the only row: 200 x 0.25 + 10 x 0.75 = 57.5, to even.
    EXPECT_EQ( outL[ 0 ], 58 );
}

// ---------------------------------------------------------------- the fixed-point warps

struct Plane
{
    int32 width = 0, height = 0;
    std::vector< uint8 > pixels;
    int64 at( int64 xA, int64 yA ) const { return pixels[ size_t( yA * width + xA ) ]; }
};

// The fixed-point warps from the rules, in 64 bits: the inverse in 16.16,
// the pre-shrink of the covered region, then every pixel by the border
// rules (which give the fast path's values inside the source).
std::vector< int > referenceFixedWarp( const eim_ByteImage& srcA, const ets_Float2DAlt& altA, int32 widthA,
                                       int32 heightA, float thresholdA, bool interpolateA, bool adjustA )
{
    if( srcA.size() == 0 || altA.matE.det() == 0.0f ) return std::vector< int >( size_t( widthA ) * heightA, 0 );
    const ets_Float2DAlt mL = inverseOf( altA );
    auto fixedL = []( float vA ) { return int64( double( vA * 65536.0f + 0.5f ) ); };
    int64 xx = fixedL( mL.matE.xxE ), xy = fixedL( mL.matE.xyE ), yx = fixedL( mL.matE.yxE ), yy = fixedL( mL.matE.yyE );
    int64 tx = fixedL( mL.vecE.xE ), ty = fixedL( mL.vecE.yE );
    if( adjustA && interpolateA )
    {
        tx += ( xx + xy - 65535 ) >> 1;
        ty += ( yx + yy - 65535 ) >> 1;
    }
    Plane pL{ srcA.width(), srcA.height(), std::vector< uint8 >( srcA.data(), srcA.data() + srcA.size() ) };
    int32 kL = 0;
    if( thresholdA > 0 )
    {
        const int64 sL = std::min( std::max( std::abs( xx ), std::abs( yx ) ), std::max( std::abs( xy ), std::abs( yy ) ) );
        const int64 tL = int64( uint32( thresholdA * 65536.0f ) );
        while( ( sL >> kL ) > tL ) ++kL;
        while( kL > 0 && ( pL.width >> kL ) <= 1 ) --kL;
        while( kL > 0 && ( pL.height >> kL ) <= 1 ) --kL;
        int64 x0L = 0, y0L = 0, rwL = 0, rhL = 0;
        if( kL > 0 )
        {
            std::vector< int64 > xsL, ysL;
            for( int64 cL : { int64( 0 ), int64( widthA ) } )
                for( int64 rL : { int64( 0 ), int64( heightA ) } )
                {
                    xsL.push_back( tx + cL * xx + rL * xy );
                    ysL.push_back( ty + cL * yx + rL * yy );
                }
            x0L = std::clamp< int64 >( *std::min_element( xsL.begin(), xsL.end() ) >> 16, 0, pL.width );
            y0L = std::clamp< int64 >( *std::min_element( ysL.begin(), ysL.end() ) >> 16, 0, pL.height );
            const int64 x1L = std::max< int64 >( ( *std::max_element( xsL.begin(), xsL.end() ) >> 16 ) + 2, 0 );
            const int64 y1L = std::max< int64 >( ( *std::max_element( ysL.begin(), ysL.end() ) >> 16 ) + 2, 0 );
            rwL = x1L > pL.width ? pL.width - x0L : x1L - x0L;
            rhL = y1L > pL.height ? pL.height - y0L : y1L - y0L;
            while( kL > 0 && ( rwL >> kL ) <= 1 ) --kL;
            while( kL > 0 && ( rhL >> kL ) <= 1 ) --kL;
        }
        if( kL > 0 )
        {
            Plane regionL{ int32( rwL ), int32( rhL ), {} };
            for( int64 yL = 0; yL < rhL; ++yL )
                for( int64 xL = 0; xL < rwL; ++xL ) regionL.pixels.push_back( uint8( pL.at( x0L + xL, y0L + yL ) ) );
            for( int32 iL = 0; iL < kL; ++iL )
            {
                Plane halfL{ regionL.width / 2, regionL.height / 2, {} };
                for( int64 yL = 0; yL < halfL.height; ++yL )
                    for( int64 xL = 0; xL < halfL.width; ++xL )
                        halfL.pixels.push_back( uint8( ( regionL.at( 2 * xL, 2 * yL ) + regionL.at( 2 * xL + 1, 2 * yL ) +
                                                          regionL.at( 2 * xL, 2 * yL + 1 ) +
                                                          regionL.at( 2 * xL + 1, 2 * yL + 1 ) + 2 ) >>
                                                        2 ) );
                regionL = halfL;
            }
            pL = regionL;
            tx = ( tx - x0L * 65536 ) >> kL;
            ty = ( ty - y0L * 65536 ) >> kL;
            xx >>= kL, xy >>= kL, yx >>= kL, yy >>= kL;
        }
    }
    const int64 lastXL = pL.width - 1, lastYL = pL.height - 1;
    std::vector< int > outL;
    for( int64 rL = 0; rL < heightA; ++rL )
        for( int64 cL = 0; cL < widthA; ++cL )
        {
            const int64 pxL = tx + rL * xy + cL * xx, pyL = ty + rL * yy + cL * yx;
            if( !interpolateA )
            {
                const int64 ixL = std::clamp< int64 >( ( ( pxL >> 15 ) + 1 ) >> 1, 0, lastXL );
                const int64 iyL = std::clamp< int64 >( ( ( pyL >> 15 ) + 1 ) >> 1, 0, lastYL );
                outL.push_back( int( pL.at( ixL, iyL ) ) );
                continue;
            }
            const int64 ixL = pxL >> 16, iyL = pyL >> 16;
            const double fxL = double( pxL & 0xFFFF ), fyL = double( pyL & 0xFFFF );
            auto lineL = [ & ]( double aA, double bA, double fA ) {
                return std::floor( ( aA * ( 65536 - fA ) + 32768 + fA * bA ) / 65536 );
            };
            auto twoStageL = [ & ]( int64 xA, int64 yA ) {
                const double topL = std::floor( ( ( 65536 - fxL ) * pL.at( xA, yA ) + 2048 + fxL * pL.at( xA + 1, yA ) ) / 4096 );
                const double bottomL =
                    std::floor( ( ( 65536 - fxL ) * pL.at( xA, yA + 1 ) + 2048 + fxL * pL.at( xA + 1, yA + 1 ) ) / 4096 );
                return std::floor( ( ( 65536 - fyL ) * topL + 524288 + fyL * bottomL ) / 1048576 );
            };
            double vL;
            if( iyL < 0 || iyL >= lastYL )
            {
                const int64 yL = iyL < 0 ? 0 : lastYL;
                vL = ixL < 0 ? double( pL.at( 0, yL ) )
                             : ( ixL >= lastXL ? double( pL.at( lastXL, yL ) )
                                               : lineL( double( pL.at( ixL, yL ) ), double( pL.at( ixL + 1, yL ) ), fxL ) );
            }
            else if( ixL < 0 || ixL >= lastXL )
            {
                const int64 xL = ixL < 0 ? 0 : lastXL;
                vL = lineL( double( pL.at( xL, iyL ) ), double( pL.at( xL, iyL + 1 ) ), fyL );
            }
            else
            {
                vL = twoStageL( ixL, iyL );
            }
            outL.push_back( int( vL ) );
        }
    return outL;
}

struct FixedCase
{
    const char* what;
    ets_Float2DAlt alt;
    int32 width, height;
    float threshold;
    bool adjust;
};

TEST_F( WarpTest, FixedWarpsMatchTheReference )
{
    const eim_ByteImage srcL = noiseImage( 64, 48, 11 );
    const FixedCase casesL[] = {
        { "identity", similarity( 0.0, 1.0, 0.0f, 0.0f ), 64, 48, 0.0f, false },
        { "rotation 20 degrees, scale 0.6", similarity( 0.349066, 0.6, -2.0f, -5.0f ), 24, 20, 0.0f, false },
        { "the same with pixel centres", similarity( 0.349066, 0.6, -2.0f, -5.0f ), 24, 20, 0.0f, true },
        { "the same pre-shrunk", similarity( 0.349066, 0.6, -2.0f, -5.0f ), 24, 20, 1.0f, true },
        { "shrink by 4, threshold 1: two halvings", similarity( 0.0, 0.25, 0.0f, 0.0f ), 16, 12, 1.0f, false },
        { "shrink by 5 about a corner", similarity( 0.3, 0.2, 3.0f, 1.0f ), 12, 9, 1.0f, false },
        { "partly outside: border rules", similarity( 0.5, 1.5, 30.0f, -20.0f ), 50, 40, 0.0f, false },
        { "all outside", similarity( 0.0, 1.0, 500.0f, 500.0f ), 8, 8, 0.0f, false },
        { "enlarging", affine( 3.0f, 0.5f, -0.25f, 2.0f, -40.0f, -10.0f ), 60, 50, 1.0f, true },
        { "a thin region keeps its pixels", affine( 0.05f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f ), 3, 40, 1.0f, false },
        { "mirrored", affine( -1.0f, 0.0f, 0.0f, 1.0f, 63.0f, 0.0f ), 64, 48, 0.0f, false },
    };
    for( const FixedCase& caseL : casesL )
        for( bool interpolateL : { true, false } )
        {
            const std::vector< int > expectL = referenceFixedWarp( srcL, caseL.alt, caseL.width, caseL.height,
                                                                   caseL.threshold, interpolateL, caseL.adjust );
            eim_ByteImage dstL;
            ebs_ByteArr bufferL;
            eim_filterWarp( dstL, srcL, caseL.alt, caseL.width, caseL.height, bufferL, caseL.threshold, interpolateL,
                            caseL.adjust );
            EXPECT_EQ( dstL.width(), caseL.width ) << caseL.what;
            EXPECT_EQ( pixelsOf( dstL ), expectL ) << caseL.what << ( interpolateL ? " (bilinear)" : " (nearest)" );
        }
    // The identity copies exactly in both.
    eim_ByteImage copyL;
    eim_filterWarp( copyL, srcL, similarity( 0.0, 1.0, 0.0f, 0.0f ), 64, 48, 0.0f, true, false );
    EXPECT_TRUE( copyL == srcL );
    eim_filterWarp( copyL, srcL, similarity( 0.0, 1.0, 0.0f, 0.0f ), 64, 48, 0.0f, false, false );
    EXPECT_TRUE( copyL == srcL );
}

TEST_F( WarpTest, FixedWarpEdgeCases )
{
    eim_ByteImage dstL;
    ebs_ByteArr bufferL;
    // Determinant 0 and an empty source: zeros of the requested size.
    eim_filterWarpInterpolation( dstL, noiseImage( 4, 4, 1 ), affine( 1.0f, 2.0f, 2.0f, 4.0f, 0.0f, 0.0f ), 3, 2, bufferL, 0.0f,
                                 false );
    EXPECT_EQ( pixelsOf( dstL ), std::vector< int >( 6, 0 ) );
    eim_filterWarpPixelReplication( dstL, eim_ByteImage(), similarity( 0.0, 1.0, 0.0f, 0.0f ), 2, 2, bufferL, 0.0f );
    EXPECT_EQ( pixelsOf( dstL ), std::vector< int >( 4, 0 ) );
    // Nearest pixels: x.5 rounds up.
    const eim_ByteImage rowL = byteImage( 4, { 10, 20, 30, 40 } );
    eim_filterWarpPixelReplication( dstL, rowL, affine( 1.0f, 0.0f, 0.0f, 1.0f, -0.5f, 0.0f ), 3, 1, bufferL, 0.0f );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ 20, 30, 40 } ) );
    // A corner whose rounded index is the width sends the patch through the
    // clamping: the last pixel repeats.
    eim_filterWarpPixelReplication( dstL, rowL, affine( 1.0f, 0.0f, 0.0f, 1.0f, -1.5f, 0.0f ), 3, 1, bufferL, 0.0f );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ 30, 40, 40 } ) );
    // Bilinear outside repeats the edges.
    eim_filterWarpInterpolation( dstL, rowL, affine( 1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 0.0f ), 4, 1, bufferL, 0.0f, false );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ 10, 10, 10, 20 } ) );
    // In place: the source is copied into the buffer first.
    eim_ByteImage selfL = noiseImage( 9, 7, 3 );
    eim_ByteImage fromCopyL;
    const ets_Float2DAlt altL = similarity( 0.4, 1.3, 1.0f, -2.0f );
    eim_filterWarp( fromCopyL, eim_ByteImage( selfL ), altL, 6, 5, 0.0f, true, true );
    eim_filterWarp( selfL, selfL, altL, 6, 5, 0.0f, true, true );
    EXPECT_TRUE( selfL == fromCopyL );
    // Pixel centres move the map by ( xx + xy - 65535 ) >> 1: with the
    // inverse [[1, 2^-16], [0, 1]] that is one unit of 16.16, which takes the
    // fraction 120 to 121 and the value over its rounding step.
    const float unitL = 1.0f / 65536.0f;
    const ets_Float2DAlt shearL = affine( 1.0f, -unitL, 0.0f, 1.0f, -120.0f * unitL, 0.0f );
    const eim_ByteImage stepL = byteImage( 2, { 0, 255, 0, 255 } );
    eim_filterWarpInterpolation( dstL, stepL, shearL, 1, 1, bufferL, 0.0f, false );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ 0 } ) );
    eim_filterWarpInterpolation( dstL, stepL, shearL, 1, 1, bufferL, 0.0f, true );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ 1 } ) );
    // A patch without pixels.
    eim_filterWarp( dstL, noiseImage( 4, 4, 1 ), altL, 0, 3, bufferL, 1.0f, true, true );
    EXPECT_EQ( dstL.height(), 3 );
    EXPECT_EQ( dstL.size(), 0 );
}

TEST_F( WarpTest, LimitsInOrder )
{
    const char* sigL = "ert_Error void eim_filterWarpInterpolation( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, "
                       "const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, "
                       "bool coordAdjustA ):\n";
    const eim_ByteImage wideL( 32769, 1 ), highL( 1, 32769 ), smallL( 1, 1 );
    eim_ByteImage dstL;
    ebs_ByteArr bufferL;
    const ets_Float2DAlt singularL = affine( 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f );
    const struct
    {
        const eim_ByteImage* source;
        int32 width, height;
        std::string text;
    } casesL[] = {
        // The source width before anything else, the singular map included.
        { &wideL, 32769, 32769, std::string( sigL ) + "srcImageA.width() (32769) > 32768" },
        { &highL, 32769, 32769, std::string( sigL ) + "srcImageA.height() (32769) > 32768" },
        { &smallL, 32769, 32769, std::string( sigL ) + "widthA (32769) > 32768" },
        { &smallL, 3, 32769, std::string( sigL ) + "heightA (32769) > 32768" },
    };
    for( const auto& caseL : casesL )
        EXPECT_EQ( errorText( [ & ] {
                       eim_filterWarpInterpolation( dstL, *caseL.source, singularL, caseL.width, caseL.height, bufferL, 0.0f,
                                                    false );
                   } ),
                   caseL.text );
    EXPECT_EQ( errorText( [ & ] { eim_filterWarpPixelReplication( dstL, wideL, singularL, 1, 1, bufferL, 0.0f ); } ),
               "ert_Error void eim_filterWarpPixelReplication( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, "
               "const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA ):\n"
               "srcImageA.width() (32769) > 32768" );
}

TEST_F( WarpTest, MapsBeyondTheFixedPointRange )
{
    // The inverse step 32768 pixels per column is 2^31 in 16.16: in 32 bits
    // the last corner of a 3-pixel patch wraps back inside the source while
    // the middle pixel lies 32768 pixels out. In 64 bits the patch goes
    // through the border rules and takes the edge.
    const eim_ByteImage srcL = noiseImage( 4, 4, 9 );
    const ets_Float2DAlt altL = affine( 1.0f / 32768.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f );
    eim_ByteImage dstL;
    ebs_ByteArr bufferL;
    for( bool interpolateL : { true, false } )
        for( float thresholdL : { 0.0f, 1.0f } )
        {
            eim_filterWarp( dstL, srcL, altL, 3, 1, bufferL, thresholdL, interpolateL, false );
            EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ srcL.data()[ 0 ], srcL.data()[ 3 ], srcL.data()[ 3 ] } ) )
                << interpolateL << " " << thresholdL;
            EXPECT_EQ( pixelsOf( dstL ), referenceFixedWarp( srcL, altL, 3, 1, thresholdL, interpolateL, false ) );
        }
    // Inverse entries beyond what 16.16 holds, and maps that are not finite.
    eim_filterWarp( dstL, srcL, affine( 1e-9f, 0.0f, 0.0f, 1e-9f, 1.0f, 1.0f ), 3, 3, bufferL, 1.0f, true, true );
    EXPECT_EQ( dstL.size(), 9 );
    eim_filterWarp( dstL, srcL, affine( NAN, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f ), 2, 2, bufferL, 0.0f, true, false );
    EXPECT_EQ( pixelsOf( dstL ), std::vector< int >( 4, 0 ) );
    eim_filterWarp( dstL, srcL, affine( 1e-40f, 0.0f, 0.0f, 1e-40f, 0.0f, 0.0f ), 2, 2, bufferL, 0.0f, false, false );
    EXPECT_EQ( pixelsOf( dstL ), std::vector< int >( 4, 0 ) );
}

// Calls fnA with 200 random patches of 1 x 1 to 40 x 30 pixels (every tail
// length of the vector steps) whose steps of at most half a pixel keep them
// within 35 pixels of a start within a pixel of (x0A, y0A).
template< class Fn >
void randomPatches( uint32 seedA, int32 x0A, int32 y0A, Fn fnA )
{
    auto nextL = [ & ]( int32 rangeA ) {
        seedA = seedA * 1664525u + 1013904223u;
        return int32( ( seedA >> 8 ) % uint32( rangeA ) );
    };
    for( int32 caseL = 0; caseL < 200; ++caseL )
    {
        const int32 wL = 1 + nextL( 40 ), hL = 1 + nextL( 30 );
        eim_FixedMap mapL;
        mapL.xx = nextL( 65536 ) - 32768;
        mapL.yx = nextL( 65536 ) - 32768;
        mapL.xy = nextL( 65536 ) - 32768;
        mapL.yy = nextL( 65536 ) - 32768;
        mapL.tx = x0A * 65536 + nextL( 65536 );
        mapL.ty = y0A * 65536 + nextL( 65536 );
        fnA( mapL, wL, hL, caseL );
    }
}

TEST_F( WarpTest, InsideKernelBodiesAgree )
{
    // The vector body (AVX2 or NEON where the processor has it) against the
    // portable one, for maps whose every position lies inside.
    const eim_ByteImage srcL = noiseImage( 200, 150, 17 );
    randomPatches( 5, 75, 70, [ & ]( const eim_FixedMap& mapA, int32 wA, int32 hA, int32 caseA ) {
        std::vector< uint8 > fastL( size_t( wA ) * hA ), plainL( fastL.size() );
        eim_warpBilinearInside( srcL.data(), 200, mapA, wA, hA, fastL.data() );
        eim_warpBilinearInsidePortable( srcL.data(), 200, mapA, wA, hA, plainL.data() );
        ASSERT_EQ( fastL, plainL ) << caseA;
    } );
    // Positions at the last row and column that the fast path allows.
    eim_FixedMap edgeL{ 65535, 0, 0, 65535, 198 * 65536 + 65535 - 3 * 65535, 148 * 65536 + 65535 - 3 * 65535 };
    std::vector< uint8 > fastL( 16 ), plainL( 16 );
    eim_warpBilinearInside( srcL.data(), 200, edgeL, 4, 4, fastL.data() );
    eim_warpBilinearInsidePortable( srcL.data(), 200, edgeL, 4, 4, plainL.data() );
    EXPECT_EQ( fastL, plainL );
    // The largest sums: a checker of 0 and 255 and white, sampled at the
    // fractions 0, 1, 32768 and 65535 of both axes, 8 to 17 columns.
    eim_ByteImage checkerL;
    checkerL.size( 40, 30 );
    for( int32 iL = 0; iL < checkerL.size(); ++iL ) checkerL.data()[ iL ] = ( iL + iL / 40 ) % 2 == 0 ? 255 : 0;
    eim_ByteImage whiteL;
    whiteL.size( 40, 30 );
    whiteL.fill( 255 );
    for( const eim_ByteImage* imageL : { &checkerL, &whiteL } )
        for( int64 fL : { 0, 1, 32768, 65535 } )
            for( int32 wL : { 8, 15, 16, 17 } )
            {
                const eim_FixedMap mapL{ 65536, 0, 0, 65536, 3 * 65536 + fL, 2 * 65536 + ( 65535 - fL ) };
                std::vector< uint8 > extremeL( size_t( wL ) * 5 ), expectL( extremeL.size() );
                eim_warpBilinearInside( imageL->data(), 40, mapL, wL, 5, extremeL.data() );
                eim_warpBilinearInsidePortable( imageL->data(), 40, mapL, wL, 5, expectL.data() );
                ASSERT_EQ( extremeL, expectL ) << fL << " " << wL;
            }
    // White stays white at every fraction.
    std::vector< uint8 > outL( 17 * 5 );
    eim_warpBilinearInside( whiteL.data(), 40, eim_FixedMap{ 65535, 1, 1, 65535, 3 * 65536 + 65535, 65535 }, 17, 5,
                            outL.data() );
    EXPECT_EQ( outL, std::vector< uint8 >( outL.size(), 255 ) );
}

TEST_F( WarpTest, NearestInsideKernelBodiesAgree )
{
    // Maps whose rounded positions stay inside, over patches of every tail
    // length, then from just above -0.5 (index 0) to the last row and
    // column.
    const eim_ByteImage srcL = noiseImage( 120, 90, 23 );
    randomPatches( 9, 40, 35, [ & ]( const eim_FixedMap& mapA, int32 wA, int32 hA, int32 caseA ) {
        std::vector< uint8 > fastL( size_t( wA ) * hA ), plainL( fastL.size() );
        eim_warpNearestInside( srcL.data(), 120, 90, mapA, wA, hA, fastL.data() );
        eim_warpNearestInsidePortable( srcL.data(), 120, 90, mapA, wA, hA, plainL.data() );
        ASSERT_EQ( fastL, plainL ) << caseA;
    } );
    // From -0.5 (rounds to 0) to 119.49998 along a row, and down the last
    // column.
    const eim_FixedMap rowL{ 524287, 0, 0, 0, -32768, 89 * 65536 + 32767 };
    std::vector< uint8 > fastL( 16 ), plainL( 16 );
    eim_warpNearestInside( srcL.data(), 120, 90, rowL, 16, 1, fastL.data() );
    eim_warpNearestInsidePortable( srcL.data(), 120, 90, rowL, 16, 1, plainL.data() );
    EXPECT_EQ( fastL, plainL );
    EXPECT_EQ( fastL[ 0 ], srcL.data()[ 89 * 120 ] );
    EXPECT_EQ( fastL[ 15 ], srcL.data()[ 89 * 120 + 119 ] );
    // Sources of fewer than 4 pixels, whose words would reach past them.
    const eim_ByteImage tinyL = byteImage( 3, { 10, 200, 30 } );
    const eim_FixedMap tinyMapL{ 65536 / 8, 0, 0, 0, 0, 0 };
    std::vector< uint8 > tinyOutL( 17 ), tinyPlainL( 17 );
    eim_warpNearestInside( tinyL.data(), 3, 1, tinyMapL, 17, 1, tinyOutL.data() );
    eim_warpNearestInsidePortable( tinyL.data(), 3, 1, tinyMapL, 17, 1, tinyPlainL.data() );
    EXPECT_EQ( tinyOutL, tinyPlainL );
    EXPECT_EQ( tinyOutL[ 16 ], 30 );
}

TEST_F( WarpTest, RepeatedWarpsAllocateNothing )
{
    const eim_ByteImage frameL = noiseImage( 160, 120, 4 );
    eim_ByteImage patchL, selfL = noiseImage( 40, 30, 2 );
    ebs_ByteArr bufferL;
    const ets_Float2DAlt shrinkL = similarity( 0.349066, 0.3, 10.0f, 5.0f );
    const ets_Float2DAlt rotateL = similarity( 0.349066, 0.6, -20.0f, -20.0f );
    for( int32 roundL = 0; roundL < 2; ++roundL )
    {
        const int64 beforeL = ert_blockAllocations();
        eim_filterWarp( patchL, frameL, rotateL, 32, 32, bufferL, 0.0f, true, true );
        eim_filterWarp( patchL, frameL, shrinkL, 32, 32, bufferL, 1.0f, true, true );
        eim_filterWarp( patchL, frameL, shrinkL, 32, 32, bufferL, 1.0f, false, false );
        eim_filterWarp( selfL, selfL, rotateL, 40, 30, bufferL, 0.0f, true, false );
        if( roundL == 1 )
        {
            EXPECT_EQ( ert_blockAllocations(), beforeL );
        }
    }
}

} // namespace
