/*
 * Checks how background pixels are pulled towards an average grey a: a pixel v becomes a + f^n ( v
 * - a ), with n growing away from the part that is kept. Three shapes are covered: a band along
 * the image border, the surroundings of a rectangle and those of a polygon. The first two are
 * compared with slow, literal statements of the rule, computed from the untouched source, while
 * polygons use images whose average is known beforehand. The later tests fix error texts, stored
 * forms and the absence of allocations. Random input comes from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Basic/Memory.h"
#include "Image/BackgrSuppr.h"
#include "Image/FloatImage.h"
#include "Image/ImageTrafo.h"
#include "ImageSupport.h"
#include "support/Bytes.h"
#include "support/WarningCapture.h"

// The fixture adds nothing to ImageTest but a suite name; each test gets a fresh object of it.
class BackgrSupprTest : public ImageTest
{
};

namespace
{

// A blend as the suppressor forms it.
uint8 tonedByte( double vA, double tA, double aA )
{
    // The conversion cuts the fraction off instead of rounding. With v = 10, t = 0.8 and a = 25 it
    // gives 25 - 12 = 13; with t = 0.8^14 = 0.044 it gives 24.34, stored as 24.
    return uint8( aA + tA * ( vA - aA ) );
}

// A linear congruential generator that wraps in 32 bits, so one seed gives one image. The top 8
// bits become the pixel, which makes the floats whole numbers from 0 to 255.
FloatStandIn floatNoise( int32 widthA, int32 heightA, uint32 seedA )
{
    FloatStandIn imageL( 0, {} );
    imageL.eim_TmplImage< float >::size( widthA, heightA );
    for( float& pL : imageL )
    {
        seedA = seedA * 1664525u + 1013904223u;
        pL = float( seedA >> 24 );
    }
    return imageL;
}

// Keeps the points as given, repeats and points outside any image included, so tests can hand over
// degenerate outlines.
ets_IntPolygon polygon( std::initializer_list< ets_Int2DVec > pointsA )
{
    ets_IntPolygon polygonL;
    polygonL.size( int32( pointsA.size() ) );
    int32 iL = 0;
    for( const ets_Int2DVec& pL : pointsA ) polygonL[ iL++ ] = pL;
    return polygonL;
}

} // namespace

TEST_F( BackgrSupprTest, BorderBandOfASmallImage )
{
    // With the default factor 0.8, b = min( 1, 4 / 2, 4 / 2 ) = 1 and the averaging ring lies on
    // the inner pixels, so a = 100. A border pixel is one step out and becomes 100 + 0.8 ( 0 - 100
    // ) = 20.
    eim_ToneDownBckSpp suppressorL;
    const eim_ByteImage srcL = byteImage( 4, { 0, 0, 0, 0, 0, 100, 100, 0, 0, 100, 100, 0, 0, 0, 0, 0 } );
    eim_ByteImage dstL;
    suppressorL.suppress( srcL, 1, dstL );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ 20, 20, 20, 20, 20, 100, 100, 20, 20, 100, 100, 20, 20, 20, 20, 20 } ) );

    // Nothing to do: the destination is an exact copy.
    const eim_ByteImage noiseL = noiseImage( 9, 7, 3 );
    // Each case brings the band width min( width, W / 2, H / 2 ) to 0 or below: two by the width
    // asked for, the single column and single row because 1 / 2 is 0 in integers, the last by
    // having no pixels.
    const struct
    {
        eim_ByteImage image;
        int32 width;
    } copiesL[] = { { noiseL, 0 }, { noiseL, -3 }, { noiseImage( 1, 9, 4 ), 5 }, { noiseImage( 9, 1, 5 ), 5 },
                    { eim_ByteImage(), 2 } };
    for( const auto& caseL : copiesL )
    {
        suppressorL.suppress( caseL.image, caseL.width, dstL );
        EXPECT_EQ( pixelsOf( dstL ), pixelsOf( caseL.image ) );
        EXPECT_EQ( dstL.width(), caseL.image.width() );
    }
}

// The reference: every pixel at distance k < b from the border gets
// f^( b - k ), the average taken over the ring at d = D / sqrt( 2 ).
TEST_F( BackgrSupprTest, BorderBandMatchesTheRule )
{
    // For f = 0.7 the ring distance before its limit is int( 6.456 / 1.414 ) = 4. Width 3 gives b
    // = 3 and pulls d down to 3, width 7 gives b = 7 and d = 4, and width 40 is cut to b = 17 / 2
    // = 8.
    for( const int32 widthL : { 3, 7, 40 } )
    {
        FloatStandIn imageL = floatNoise( 25, 17, 11 );
        const FloatStandIn srcL = imageL;
        eim_ToneDownBckSpp suppressorL;
        suppressorL.toneDecFactor( 0.7 );
        suppressorL.suppress( imageL, widthL );
        const int32 wL = 25, hL = 17;
        const int32 bL = std::min( { widthL, wL / 2, hL / 2 } );
        const int32 dL = std::min( int32( std::log( 0.1 ) / std::log( 0.7 ) / std::sqrt( 2.0 ) ), bL );
        double sumL = 0.0;
        int32 countL = 0;
        // These bounds decide which samples form the average, so they belong to the rule. For d =
        // 4 they take columns 4 to 19 of rows 4 and 12 and rows 5 to 10 of columns 4 and 20, 44
        // samples in all.
        for( int32 xL = dL; xL <= wL - dL - 2; ++xL, countL += 2 )
            sumL += srcL.data()[ dL * wL + xL ] + srcL.data()[ ( hL - dL - 1 ) * wL + xL ];
        for( int32 yL = dL + 1; yL <= hL - dL - 3; ++yL, countL += 2 )
            sumL += srcL.data()[ yL * wL + dL ] + srcL.data()[ yL * wL + wL - dL - 1 ];
        const double aL = sumL / countL;
        for( int32 yL = 0; yL < hL; ++yL )
            for( int32 xL = 0; xL < wL; ++xL )
            {
                // k is 0 on the border itself, so the border gets the strongest fade f^b and the
                // innermost row of the band f^1. From k = b on the pixel must be unchanged.
                const int32 kL = std::min( { xL, yL, wL - 1 - xL, hL - 1 - yL } );
                const double vL = srcL.data()[ yL * wL + xL ];
                const double expectedL = kL < bL ? aL + std::pow( 0.7, bL - kL ) * ( vL - aL ) : vL;
                ASSERT_NEAR( imageL.data()[ yL * wL + xL ], expectedL, 1e-3 ) << widthL << " " << xL << " " << yL;
            }
    }
}

// A ring without pixels takes the mean of the image border.
TEST_F( BackgrSupprTest, EmptyRingsFallBackToTheBorder )
{
    eim_ToneDownBckSpp suppressorL;
    // Here b = d = 1, and the ring would run from column 1 to column 2 - 1 - 2 = -1, so it has no
    // samples to divide by. With the fallback average 25 the pixels become 13, 21, 29 and 37.
    const eim_ByteImage srcL = byteImage( 2, { 10, 20, 30, 40 } );
    eim_ByteImage dstL;
    suppressorL.suppress( srcL, 1, dstL );
    // Rows 0 and 1 and columns 0 and 1, over 2 ( W + H ) = 8 pixels: 25.
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ tonedByte( 10, 0.8, 25 ), tonedByte( 20, 0.8, 25 ),
                                                       tonedByte( 30, 0.8, 25 ), tonedByte( 40, 0.8, 25 ) } ) );
    // The rectangle form's ring outside the image does the same.
    suppressorL.suppress( srcL, ets_IntRect( 10, 10, 20, 20 ), 3, dstL );
    // b = 3, the inner rectangle ( 13, 13 )-( 17, 17 ): pixel ( 0, 0 ) is 13 away.
    EXPECT_EQ( pixelsOf( dstL )[ 0 ], tonedByte( 10, std::pow( 0.8, 14 ), 25 ) );
}

namespace
{

// The rectangle rule spelled out as walks from the inner rectangle outward,
// the walks kept to the image.
std::vector< double > rectReference( const FloatStandIn& srcA, const ets_IntRect& rA, int32 widthA, double fA )
{
    const int32 wL = srcA.width(), hL = srcA.height();
    // 64 bits keep the extents and walks from overflowing. Both corners are inclusive: 4 to 16
    // covers 13 pixels.
    const int64 xMinL = rA.vecMinE.xE, yMinL = rA.vecMinE.yE, xMaxL = rA.vecMaxE.xE, yMaxL = rA.vecMaxE.yE;
    std::vector< double > outL( srcA.data(), srcA.data() + srcA.size() );
    // Half of each extent limits b, so that insetting by it cannot turn the rectangle inside out.
    // An inverted rectangle gives 0 or less here, as does a width of 0 or less, and the image
    // stays as it is.
    const int64 bL = std::min( { ( yMaxL - yMinL ) / 2, ( xMaxL - xMinL ) / 2, int64( widthA ) } );
    if( bL <= 0 ) return outL;
    // The quotient of the logarithms is the number of steps after which f^n has dropped to 0.1:
    // 10.32 for f = 0.8. Times 0.7071 and cut off this is 7; a smaller b moves the ring onto the
    // inner rectangle.
    const int64 dL = std::min( int64( std::log( 0.1 ) / std::log( fA ) * std::sqrt( 0.5 ) ), bL );
    double sumL = 0.0;
    int64 countL = 0;
    auto inL = [ & ]( int64 xA, int64 yA ) { return xA >= 0 && xA < wL && yA >= 0 && yA < hL; };
    // Rows and columns both include the ring's corners, so a corner counts twice. For ( 4, 4 )-(
    // 16, 16 ) with b = d = 2 the ring runs from 6 to 14 and gives 4 x 9 = 36 samples from 32
    // pixels.
    for( int64 yL : { yMinL + dL, yMaxL - dL } )
        for( int64 xL = xMinL + dL; xL <= xMaxL - dL; ++xL )
            if( inL( xL, yL ) ) sumL += srcA.data()[ yL * wL + xL ], ++countL;
    for( int64 xL : { xMinL + dL, xMaxL - dL } )
        for( int64 yL = yMinL + dL; yL <= yMaxL - dL; ++yL )
            if( inL( xL, yL ) ) sumL += srcA.data()[ yL * wL + xL ], ++countL;
    // Nothing of the ring lies in the image. The image border is averaged instead, its corners
    // again counted twice, which makes the count 2 ( W + H ).
    if( countL == 0 )
    {
        for( int32 xL = 0; xL < wL; ++xL ) sumL += srcA.data()[ xL ] + srcA.data()[ ( hL - 1 ) * wL + xL ];
        for( int32 yL = 0; yL < hL; ++yL ) sumL += srcA.data()[ yL * wL ] + srcA.data()[ yL * wL + wL - 1 ];
        countL = 2 * ( wL + hL );
    }
    const double aL = sumL / double( countL );
    const int64 x0L = xMinL + bL, y0L = yMinL + bL, x1L = xMaxL - bL, y1L = yMaxL - bL;
    // Reads the source and assigns the result, so a pixel visited twice gets the same value and
    // not a second fade. That happens when b is half an extent and the inner rectangle shrinks to
    // a line.
    auto toneL = [ & ]( int64 xA, int64 yA, int64 kA ) {
        if( !inL( xA, yA ) ) return;
        const double vL = srcA.data()[ yA * wL + xA ];
        outL[ size_t( yA * wL + xA ) ] = aL + std::pow( fA, double( kA + 1 ) ) * ( vL - aL );
    };
    // 400 rings cover the image from every rectangle used here, whose coordinates stay between -50
    // and 60. A rectangle farther away would need a larger limit, or outer pixels would stay
    // untoned.
    for( int64 kL = 0; kL < 400; ++kL )
    {
        // The rows carry the corners and the columns leave them out. k = 0 is the boundary of the
        // inner rectangle and gets f^1; the given rectangle's own edge lies at k = b and gets f^(
        // b + 1 ).
        for( int64 xL = x0L - kL; xL <= x1L + kL; ++xL ) toneL( xL, y0L - kL, kL ), toneL( xL, y1L + kL, kL );
        for( int64 yL = y0L - kL + 1; yL <= y1L + kL - 1; ++yL ) toneL( x0L - kL, yL, kL ), toneL( x1L + kL, yL, kL );
    }
    return outL;
}

} // namespace

TEST_F( BackgrSupprTest, RectangleMatchesTheRule )
{
    // Width 2 makes b = d = 2 for each of these. Of the third rectangle's ring only column 10
    // crosses the image, with 18 samples; the four beside the image use the border mean. The last
    // has the whole image within its inner rectangle, so no pixel may change.
    const ets_IntRect rectsL[] = {
        ets_IntRect( 4, 4, 16, 16 ),
        ets_IntRect( 2, 3, 19, 11 ),
        // Reaching outside the image, beyond each side, and far away.
        ets_IntRect( -8, -5, 12, 30 ),
        ets_IntRect( 25, 2, 40, 14 ),
        ets_IntRect( -40, 2, -6, 14 ),
        ets_IntRect( 3, 30, 15, 50 ),
        ets_IntRect( 3, -50, 15, -25 ),
        ets_IntRect( -30, -30, 60, 60 ),
    };
    for( const ets_IntRect& rectL : rectsL )
    {
        FloatStandIn imageL = floatNoise( 22, 18, 7 );
        // Taken before the in-place call, which overwrites the noise. The 0.8 must match the
        // default factor of the suppressor below.
        const std::vector< double > expectedL = rectReference( imageL, rectL, 2, 0.8 );
        eim_ToneDownBckSpp().suppress( imageL, rectL, 2 );
        for( int32 iL = 0; iL < imageL.size(); ++iL )
            ASSERT_NEAR( imageL.data()[ iL ], expectedL[ size_t( iL ) ], 1e-3 )
                << rectL.vecMinE.xE << " " << rectL.vecMinE.yE << " pixel " << iL;
    }

    // Random rectangles anywhere around the image, inverted ones included.
    uint32 seedL = 5;
    // The low bits of such a generator repeat in short cycles, so they are shifted out before the
    // remainder is taken.
    auto nextL = [ &seedL ]( int32 rangeA ) {
        seedL = seedL * 1664525u + 1013904223u;
        return int32( ( seedL >> 8 ) % uint32( rangeA ) );
    };
    for( int32 iL = 0; iL < 100; ++iL )
    {
        // Corners lie between -40 and 59 in no order. C++ leaves open which argument draws first;
        // the check holds either way, as both sides get the same rectangle.
        const ets_IntRect rectL( nextL( 100 ) - 40, nextL( 100 ) - 40, nextL( 100 ) - 40, nextL( 100 ) - 40 );
        const int32 widthL = nextL( 14 ) - 2;
        FloatStandIn imageL = floatNoise( 22, 18, uint32( iL ) );
        const std::vector< double > expectedL = rectReference( imageL, rectL, widthL, 0.8 );
        eim_ToneDownBckSpp().suppress( imageL, rectL, widthL );
        for( int32 pL = 0; pL < imageL.size(); ++pL )
            ASSERT_NEAR( imageL.data()[ pL ], expectedL[ size_t( pL ) ], 1e-3 ) << iL << " pixel " << pL;
    }

    // The inner rectangle's boundary gets f, two rows above it f^3, its inside
    // nothing. b = 10 and d = 7; the ring inset by 7 is all 0, so a = 0.
    FloatStandIn imageL( 0, {} );
    imageL.eim_TmplImage< float >::size( 40, 40 );
    std::fill( imageL.begin(), imageL.end(), 100.0f );
    // Draws the averaging ring, rows and columns 4 + 7 = 11 and 36 - 7 = 29. With a = 0 the
    // results are pure powers: 100 x 0.8 = 80 and 100 x 0.512 = 51.2.
    for( int32 iL = 11; iL <= 29; ++iL )
    {
        imageL.data()[ 11 * 40 + iL ] = imageL.data()[ 29 * 40 + iL ] = 0.0f;
        imageL.data()[ iL * 40 + 11 ] = imageL.data()[ iL * 40 + 29 ] = 0.0f;
    }
    eim_ToneDownBckSpp().suppress( imageL, ets_IntRect( 4, 4, 36, 36 ), 10 );
    EXPECT_FLOAT_EQ( imageL.data()[ 14 * 40 + 20 ], 80.0f );
    EXPECT_FLOAT_EQ( imageL.data()[ 12 * 40 + 20 ], 51.2f );
    EXPECT_FLOAT_EQ( imageL.data()[ 20 * 40 + 20 ], 100.0f );
}

TEST_F( BackgrSupprTest, PolygonTonesItsOutsideByDistance )
{
    // Vertex pixels 0 and the rest 100: the vertex average is 0, so a pixel
    // at distance k outside an edge keeps 100 f^k.
    FloatStandIn srcL( 0, {} );
    srcL.eim_TmplImage< float >::size( 40, 40 );
    std::fill( srcL.begin(), srcL.end(), 100.0f );
    const ets_IntPolygon squareL = polygon( { { 10, 10 }, { 30, 10 }, { 30, 30 }, { 10, 30 } } );
    for( const ets_Int2DVec& vL : squareL ) srcL.data()[ vL.yE * 40 + vL.xE ] = 0.0f;
    eim_ToneDownBckSpp suppressorL;
    suppressorL.pixelAvgType( eim_PIXEL_AVG_NODES );
    FloatStandIn dstL = srcL;
    // The stand-in has no assignment of its own: the destination starts as
    // the copy here.
    suppressorL.suppress( srcL, squareL, dstL );
    // Each pixel lies straight across from a side, so its distance is a coordinate difference: 35
    // - 30 = 5, 10 - 3 = 7, 10 - 2 = 8 and 36 - 30 = 6.
    EXPECT_NEAR( dstL.data()[ 35 * 40 + 20 ], 100.0 * std::pow( 0.8, 5 ), 1e-3 );
    EXPECT_NEAR( dstL.data()[ 20 * 40 + 3 ], 100.0 * std::pow( 0.8, 7 ), 1e-3 );
    EXPECT_NEAR( dstL.data()[ 2 * 40 + 20 ], 100.0 * std::pow( 0.8, 8 ), 1e-3 );
    EXPECT_NEAR( dstL.data()[ 20 * 40 + 36 ], 100.0 * std::pow( 0.8, 6 ), 1e-3 );
    for( int32 yL = 11; yL < 30; ++yL )
        for( int32 xL = 11; xL < 30; ++xL ) ASSERT_EQ( dstL.data()[ yL * 40 + xL ], 100.0f ) << xL << " " << yL;

    // Either orientation, repeated vertices and vertices outside the image
    // clamped to it give the same result.
    const ets_IntPolygon sameL[] = {
        polygon( { { 10, 30 }, { 30, 30 }, { 30, 10 }, { 10, 10 } } ),
        polygon( { { 10, 10 }, { 10, 10 }, { 30, 10 }, { 30, 30 }, { 30, 30 }, { 10, 30 }, { 10, 10 } } ),
    };
    // All vertex pixels are 0, so counting a repeated vertex again cannot move the average.
    // Equality is exact: the values may not depend on the direction of the outline or on edges of
    // length zero.
    for( const ets_IntPolygon& pL : sameL )
    {
        FloatStandIn otherL = srcL;
        suppressorL.suppress( srcL, pL, otherL );
        for( int32 iL = 0; iL < 1600; ++iL ) ASSERT_EQ( otherL.data()[ iL ], dstL.data()[ iL ] ) << iL;
    }
}

TEST_F( BackgrSupprTest, PolygonTraps )
{
    eim_ToneDownBckSpp suppressorL;
    const eim_ByteImage srcL = noiseImage( 30, 20, 9 );
    eim_ByteImage dstL;
    // Fewer than three distinct vertices: the copy only.
    const ets_IntPolygon copiesL[] = { polygon( {} ), polygon( { { 5, 5 } } ), polygon( { { 5, 5 }, { 20, 10 } } ),
                                       polygon( { { 5, 5 }, { 5, 5 }, { 5, 5 } } ),
                                       polygon( { { -9, -9 }, { -5, -20 }, { -30, -4 } } ) };
    // The last outline has three different vertices, but clamped to the image they all fall on (
    // 0, 0 ), so it counts as a single point.
    for( const ets_IntPolygon& pL : copiesL )
    {
        suppressorL.suppress( srcL, pL, dstL );
        EXPECT_EQ( pixelsOf( dstL ), pixelsOf( srcL ) );
    }
    // Vertices far outside the image and huge coordinates stay in the image.
    const ets_IntPolygon wildL[] = {
        polygon( { { -100, -100 }, { 200, -50 }, { 15, 300 } } ),
        polygon( { { 2147483647, 0 }, { -2147483647 - 1, 5 }, { 0, 2147483647 }, { 10, 10 } } ),
        polygon( { { 5, 5 }, { 25, 5 }, { 5, 5 }, { 25, 15 } } ),
    };
    // The second outline holds the extremes of int32, where a plain difference of two coordinates
    // would overflow. The third runs out and back along two lines and encloses no area. Only the
    // size is checked, not the pixels.
    for( const ets_IntPolygon& pL : wildL )
    {
        suppressorL.suppress( srcL, pL, dstL );
        EXPECT_EQ( dstL.width(), 30 );
    }
    // Random polygons of 3 to 7 vertices reaching far outside the image, with
    // repeats and collinear runs: every write stays in the image (the
    // sanitizer builds check it) and the image keeps its size.
    uint32 seedL = 99;
    auto nextL = [ &seedL ]( int32 rangeA ) {
        seedL = seedL * 1664525u + 1013904223u;
        return int32( ( seedL >> 8 ) % uint32( rangeA ) );
    };
    for( int32 iL = 0; iL < 300; ++iL )
    {
        ets_IntPolygon pL;
        pL.size( 3 + nextL( 5 ) );
        for( ets_Int2DVec& vL : pL ) vL = ets_Int2DVec( nextL( 90 ) - 30, nextL( 70 ) - 25 );
        // Runs from 0.05 to 0.941, inside the open interval that the setter demands.
        suppressorL.toneDecFactor( 0.05 + 0.9 * nextL( 100 ) / 100.0 );
        suppressorL.suppress( srcL, pL, dstL );
        ASSERT_EQ( dstL.width(), 30 );
        ASSERT_EQ( dstL.height(), 20 );
    }
    suppressorL.toneDecFactor( 0.8 );
    // In place: byte images go through a working copy; others are refused.
    eim_ByteImage inPlaceL = srcL;
    const ets_IntPolygon triangleL = polygon( { { 4, 3 }, { 26, 6 }, { 12, 17 } } );
    suppressorL.suppress( inPlaceL, triangleL );
    suppressorL.suppress( srcL, triangleL, dstL );
    // The inequality below keeps this from passing when both forms merely copy.
    EXPECT_EQ( pixelsOf( inPlaceL ), pixelsOf( dstL ) );
    EXPECT_NE( pixelsOf( dstL ), pixelsOf( srcL ) );
    FloatStandIn floatL = floatNoise( 4, 4, 1 );
    EXPECT_EQ( errorText( [ & ] { suppressorL.suppress( floatL, triangleL ); } ),
               "ert_Error eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA ): image type "
               "\"FloatImage\" not supported" );

    // Averages: no vertex in the image gives 0; a constant image its value.
    eim_ByteImage constantL( 30, 20 );
    constantL.fill( 77 );
    EXPECT_EQ( suppressorL.compAvgGrayValue( constantL, triangleL ), 77.0 );
    suppressorL.pixelAvgType( eim_PIXEL_AVG_NODES );
    // Vertices outside are left out here, not clamped: each has a coordinate outside 30 x 20, so
    // no sample remains and the result is 0 instead of a division by zero.
    EXPECT_EQ( suppressorL.compAvgGrayValue( constantL, polygon( { { -1, 0 }, { 40, 3 }, { 5, -8 } } ) ), 0.0 );
    // The setter takes the 7 without complaint; the refusal comes when an average is asked for.
    suppressorL.pixelAvgType( eim_PixelAvgType( 7 ) );
    EXPECT_EQ( errorText( [ & ] { suppressorL.compAvgGrayValue( constantL, triangleL ); } ),
               "ert_Error eim_ToneDownBckSpp::compAvgGrayValue( const eim_Image&, const ets_IntPolygon& ): cannot "
               "process pixel average type '7'" );
}

TEST_F( BackgrSupprTest, UnsupportedImageTypes )
{
    eim_ToneDownBckSpp suppressorL;
    const eim_UVByteImage srcL = uvImage( 4, { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 }, { 1, 2 }, { 3, 4 }, { 5, 6 },
                                               { 7, 8 }, { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 } } );
    eim_UVByteImage dstL;
    EXPECT_EQ( errorText( [ & ] { suppressorL.suppress( srcL, 1, dstL ); } ),
               "ert_Error void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, int32 "
               "borderDistanceA ) const: unsupported image type \"UVByteImage\"" );
    // The call failed, yet the destination has the source's size: it is filled before the average
    // is computed, so a caller that catches the error does not find its old image.
    EXPECT_EQ( dstL.width(), 4 );
    EXPECT_EQ( errorText( [ & ] { suppressorL.suppress( srcL, ets_IntRect( 0, 0, 4, 3 ), 1, dstL ); } ),
               "ert_Error void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, const "
               "ets_IntRect& rectA, int32 distanceA ) const: unsupported image type \"UVByteImage\"" );
    EXPECT_EQ( errorText( [ & ] { suppressorL.suppress( srcL, polygon( { { 0, 0 }, { 3, 0 }, { 0, 2 } } ), dstL ); } ),
               "ert_Error eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image&, const ets_IntPolygon& ): "
               "image type \"UVByteImage\" not supported" );
}

TEST_F( BackgrSupprTest, SettingsAndStoredForms )
{
    eim_ToneDownBckSpp suppressorL;
    EXPECT_TRUE( suppressorL.available() );
    const std::string textL =
        "eim_ToneDownBckSpp 1.00\ntone decrease factor per pixel = 0.8\npixel average type = PixelAvgBackground\n";
    EXPECT_EQ( writeToString( suppressorL, esm_IO_ASCII ), textL );
    // Version 1.00 is stored as the integer 100, and the average type as a number where the text
    // has a name.
    EXPECT_EQ( writeToString( suppressorL, esm_IO_BINARY ), header( 16409 ) + le( int32( 100 ) ) + le( 0.8 ) + le( int32( 0 ) ) );
    EXPECT_EQ( errorText( [ & ] { static_cast< const eim_BackgrSuppr& >( suppressorL ).toneDecFactor(); } ),
               "ert_NotImplementedError double eim_BackgrSuppr::toneDecFactor(): not implemented" );

    // Factors outside ( 0, 1 ) make no fading distance: refused on set and on
    // read, the settings kept.
    for( const double fL : { 0.0, 1.0, -0.5, 1.5, std::nan( "" ), HUGE_VAL } )
    {
        // NaN is listed because every ordered comparison with it is false: a check for f <= 0 or f
        // >= 1 would let it pass.
        EXPECT_NE( errorText( [ & ] { suppressorL.toneDecFactor( fL ); } ).find( "ert_RangeError" ), std::string::npos );
        // The stored type is 1 while the suppressor has 0. If the type were taken over although
        // the factor is refused, the comparison with textL after the loop would show it.
        std::string badL = header( 16409 ) + le( int32( 100 ) ) + le( fL ) + le( int32( 1 ) );
        EXPECT_NE( errorText( [ & ] { readInto( suppressorL, badL, esm_IO_BINARY ); } ).find( "not between 0 and 1" ),
                   std::string::npos );
    }
    EXPECT_EQ( writeToString( suppressorL, esm_IO_ASCII ), textL );

    suppressorL.toneDecFactor( 0.5 );
    suppressorL.pixelAvgType( eim_PIXEL_AVG_NODES );
    const std::string otherL = writeToString( suppressorL, esm_IO_ASCII );
    EXPECT_EQ( otherL, "eim_ToneDownBckSpp 1.00\ntone decrease factor per pixel = 0.5\npixel average type = PixelAvgNodes\n" );
    eim_ToneDownBckSpp readL;
    readInto( readL, otherL, esm_IO_ASCII );
    EXPECT_EQ( writeToString( readL, esm_IO_ASCII ), otherL );
    readL = eim_ToneDownBckSpp();
    readInto( readL, writeToString( suppressorL, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_EQ( writeToString( readL, esm_IO_ASCII ), otherL );

    // Another class next: a warning, nothing read, the settings kept.
    WarningCapture warningsL;
    eim_ToneDownBckSpp oldL;
    esm_InMemStream inL = textStream( "eim_HistEqualization 1.00 " );
    // The foreign class name is looked at but not consumed: the stream still holds its whole text
    // for the next reader.
    oldL.read( inL );
    EXPECT_EQ( writeToString( oldL, esm_IO_ASCII ), textL );
    ASSERT_EQ( WarningCapture::texts().size(), 1u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ],
               "esm_InStream& eim_ToneDownBckSpp::read( esm_InStream& inA ): old format detected" );
    EXPECT_EQ( rest( inL ), "eim_HistEqualization 1.00 " );

    const eim_ByteImage imageL;
    // The casts to ebs_Object pick the assignment that checks the class at run time; without the
    // one further below, the class's own copy assignment would be chosen.
    EXPECT_EQ( errorText( [ & ] { oldL = static_cast< const ebs_Object& >( imageL ); } ),
               "ert_Error ebs_Object& eim_ToneDownBckSpp::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'eim_ByteImage&' into 'eim_ToneDownBckSpp&'" );
    oldL = static_cast< const ebs_Object& >( suppressorL );
    EXPECT_EQ( writeToString( oldL, esm_IO_ASCII ), otherL );
}

// Frame after frame, the suppressor and the equaliser allocate nothing
// once warm (their working storage stays with them).
TEST_F( BackgrSupprTest, AllocatesNothingOnceWarm )
{
    eim_ToneDownBckSpp suppressorL;
    const eim_ByteImage srcL = noiseImage( 64, 48, 2 );
    // The destinations live outside the loop and get their size in frame 0, so only later frames
    // are checked. Made anew in each frame, they would allocate again.
    eim_ByteImage dstL, inPlaceL;
    const ets_IntPolygon polygonL = polygon( { { 10, 8 }, { 50, 12 }, { 40, 40 }, { 12, 30 } } );
    for( int32 frameL = 0; frameL < 3; ++frameL )
    {
        const int64 beforeL = ert_blockAllocations();
        suppressorL.suppress( srcL, 6, dstL );
        suppressorL.suppress( srcL, ets_IntRect( 8, 6, 50, 40 ), 5, dstL );
        suppressorL.suppress( srcL, polygonL, dstL );
        inPlaceL = srcL;
        suppressorL.suppress( inPlaceL, polygonL );
        eim_HistEqualization().equalize( srcL, dstL );
        if( frameL > 0 )
        {
            EXPECT_EQ( ert_blockAllocations() - beforeL, 0 ) << frameL;
        }
    }
}

// Float images through the copying forms: a byte source into a float
// destination tones the same values without truncation.
TEST_F( BackgrSupprTest, FloatDestinations )
{
    eim_ToneDownBckSpp suppressorL;
    const eim_ByteImage srcL = byteImage( 4, { 0, 0, 0, 0, 0, 100, 100, 0, 0, 100, 100, 0, 0, 0, 0, 0 } );
    eim_FloatImage dstL;
    suppressorL.suppress( srcL, 1, dstL );
    EXPECT_EQ( dstL.width(), 4 );
    EXPECT_FLOAT_EQ( dstL.data()[ 0 ], 20.0f );
    EXPECT_FLOAT_EQ( dstL.data()[ 5 ], 100.0f );
    const eim_FloatImage floatL = dstL;
    eim_FloatImage rectL;
    // The far corner ( 4, 4 ) is inclusive and lies one pixel outside the image. b = 1, so the
    // inner rectangle runs from 1 to 3.
    suppressorL.suppress( floatL, ets_IntRect( 0, 0, 4, 4 ), 1, rectL );
    EXPECT_EQ( rectL.width(), 4 );
    eim_FloatImage polygonL;
    // The outline joins the four inner pixels, leaving the border outside. For this form and the
    // rectangle, only the acceptance of a float source and the resulting width are checked.
    suppressorL.suppress( floatL, polygon( { { 1, 1 }, { 2, 1 }, { 2, 2 }, { 1, 2 } } ), polygonL );
    EXPECT_EQ( polygonL.width(), 4 );
}
