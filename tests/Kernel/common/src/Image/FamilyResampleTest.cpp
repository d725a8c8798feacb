// Rescale, rotation and warps of the template image family.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "FamilySupport.h"
#include "Tensor/Alt.h"

namespace
{

class FamilyResampleTest : public ImageTest
{
};

ets_Float2DAlt mapOf( float xxA, float xyA, float yxA, float yyA, float txA, float tyA )
{
    ets_Float2DAlt altL;
    altL.matE.xxE = xxA;
    altL.matE.xyE = xyA;
    altL.matE.yxE = yxA;
    altL.matE.yyE = yyA;
    altL.vecE.xE = txA;
    altL.vecE.yE = tyA;
    return altL;
}

} // namespace

TEST_F( FamilyResampleTest, RescaleHalvesThenBlends )
{
    // 11 -> 5 -> 2: pair means twice, the last 3 source columns dropped.
    eim_FloatImage rampL( 11, 1 );
    for( int32 iL = 0; iL < 11; ++iL ) rampL.data()[ iL ] = float( iL );
    eim_FloatImage floatL;
    const ets_IntRect usedL = floatL.rescale( rampL, ets_IntRect( 0, 0, 11, 1 ), 2, 1 );
    EXPECT_EQ( pixelsText( floatL ), "1.5 5.5" );
    EXPECT_EQ( usedL.vecMaxE.xE, 8 );
    EXPECT_EQ( usedL.vecMaxE.yE, 1 );
    // 2 x 1 to width 3: step (2 - 1) / (3 - 1).
    floatL.rescale( imageOf< eim_FloatImage >( 2, { 0, 1 } ), 3, 1 );
    EXPECT_EQ( pixelsText( floatL ), "0 0.5 1" );
    // An empty section gives zeros, a target of width 0 an empty image.
    floatL.rescale( rampL, ets_IntRect( 3, 0, 3, 1 ), 2, 2 );
    EXPECT_EQ( pixelsText( floatL ), "0 0 0 0" );
    floatL.rescale( rampL, 0, 4 );
    EXPECT_EQ( floatL.size(), 0 );
    eim_IntImage intL = imageOf< eim_IntImage >( 2, { 1, 2 } );
    intL.rescale( intL, 0, 1 );
    EXPECT_EQ( intL.size(), 0 );
    // From itself, through the scratch image.
    floatL = rampL;
    floatL.rescale( floatL, ets_IntRect( 0, 0, 11, 1 ), 2, 1 );
    EXPECT_EQ( pixelsText( floatL ), "1.5 5.5" );
    // A negative target raises instead of halving forever.
    EXPECT_NE( errorText( [ & ] { floatL.rescale( rampL, -1, 1 ); } ).find( "ert_RangeError" ), std::string::npos );
    // So does a section whose corners are swapped, inside the source too.
    EXPECT_NE( errorText( [ & ] { floatL.rescale( rampL, ets_IntRect( 5, 0, 3, 1 ), 2, 1 ); } ).find( "ert_RangeError" ),
               std::string::npos );
}

namespace
{

// The blend of the rescale written as one formula per output pixel, with
// the taps of its rule: the reference for the passes that compute it.
template< class T, class Pixel >
std::vector< Pixel > formulaRescale( const T* srcA, int32 swA, int32 shA, int32 widthA, int32 heightA, Pixel ( *pixelA )( float ) )
{
    auto tapsL = []( int32 srcA, int32 dstA, std::vector< int32 >& i0A, std::vector< int32 >& i1A, std::vector< float >& tA ) {
        const float rL = float( dstA ) / float( srcA );
        const float stepL = rL < 1.0f ? 1.0f / rL : ( rL > 1.0f ? float( srcA - 1 ) / float( dstA - 1 ) : 1.0f );
        float fL = 0.0f;
        for( int32 iL = 0; iL < dstA; ++iL, fL += stepL )
        {
            int32 i0L = int32( fL );
            const int32 nextL = int32( fL + 1.0f );
            float tL = nextL == i0L ? 0.0f : ( fL + 1.0f ) - float( nextL );
            if( nextL >= srcA && i0L >= srcA - 1 )
            {
                --i0L;
                tL = 1.0f;
            }
            i0A.push_back( std::clamp( i0L, 0, srcA - 1 ) );
            i1A.push_back( std::clamp( i0L + 1, 0, srcA - 1 ) );
            tA.push_back( tL );
        }
    };
    std::vector< int32 > x0L, x1L, y0L, y1L;
    std::vector< float > txL, tyL;
    tapsL( swA, widthA, x0L, x1L, txL );
    tapsL( shA, heightA, y0L, y1L, tyL );
    std::vector< Pixel > outL;
    for( int32 yL = 0; yL < heightA; ++yL )
        for( int32 xL = 0; xL < widthA; ++xL )
        {
            auto sL = [ & ]( int32 rA, int32 cA ) { return float( srcA[ int64( rA ) * swA + cA ] ); };
            const float tx = txL[ size_t( xL ) ], ty = tyL[ size_t( yL ) ];
            const int32 a = x0L[ size_t( xL ) ], b = x1L[ size_t( xL ) ], r0 = y0L[ size_t( yL ) ], r1 = y1L[ size_t( yL ) ];
            outL.push_back( pixelA( ( tx * sL( r1, b ) + ( 1.0f - tx ) * sL( r1, a ) ) * ty +
                                    ( tx * sL( r0, b ) + ( 1.0f - tx ) * sL( r0, a ) ) * ( 1.0f - ty ) ) );
        }
    return outL;
}

float asFloat( float vA )
{
    return vA;
}
int16 asShort( float vA )
{
    return eim_low16( eim_truncateToInt32( vA ) );
}

} // namespace

// The passes (rows blended once and kept, sections read in place or through
// the scratch image) give the formula's pixels exactly.
TEST_F( FamilyResampleTest, RescaleEqualsTheFormula )
{
    eim_FloatImage floatL( 37, 23 );
    eim_ShortImage shortL( 37, 23 );
    for( int32 iL = 0; iL < floatL.size(); ++iL )
    {
        floatL.data()[ iL ] = float( ( iL * 7919 ) % 1000 ) * 0.37f - 100.0f;
        shortL.data()[ iL ] = int16( ( iL * 7919 ) % 65536 - 32768 );
    }
    // Sizes without halvings (the formula reads the section itself).
    const int32 sizesL[][ 2 ] = { { 27, 17 }, { 50, 31 }, { 37, 23 }, { 19, 40 }, { 19, 12 }, { 100, 12 } };
    for( const auto& sizeL : sizesL )
    {
        const int32 wL = sizeL[ 0 ], hL = sizeL[ 1 ];
        eim_FloatImage outL;
        outL.rescale( floatL, wL, hL );
        const std::vector< float > expectL = formulaRescale( floatL.data(), 37, 23, wL, hL, asFloat );
        EXPECT_TRUE( std::equal( outL.begin(), outL.end(), expectL.begin(), expectL.end() ) ) << wL << " x " << hL;
        eim_ShortImage shortOutL;
        shortOutL.rescale( shortL, wL, hL );
        const std::vector< int16 > shortExpectL = formulaRescale( shortL.data(), 37, 23, wL, hL, asShort );
        EXPECT_TRUE( std::equal( shortOutL.begin(), shortOutL.end(), shortExpectL.begin(), shortExpectL.end() ) )
            << wL << " x " << hL;
        // A section read in place equals the same section copied first.
        eim_FloatImage sectionL, copiedL;
        sectionL.rescale( floatL, ets_IntRect( 3, 2, 30, 20 ), wL, hL );
        copiedL.copy( floatL, ets_IntRect( 3, 2, 30, 20 ) );
        outL.rescale( copiedL, wL, hL );
        EXPECT_TRUE( sectionL == outL ) << wL << " x " << hL;
    }
}

TEST_F( FamilyResampleTest, HalvingRoundsByKind )
{
    const struct
    {
        int32 a, b;
        const char* intHalf;
        const char* shortHalf;
    } casesL[] = {
        { 1, 2, "1", "2" },
        { -1, -2, "-1", "-1" },
        { 3, -4, "0", "0" },
        { 32767, 32767, "32767", "32767" },
    };
    for( const auto& caseL : casesL )
    {
        eim_IntImage intL;
        intL.rescale( imageOf< eim_IntImage >( 2, { caseL.a, caseL.b } ), 1, 1 );
        EXPECT_EQ( pixelsText( intL ), caseL.intHalf ) << caseL.a << " " << caseL.b;
        eim_ShortImage shortL;
        shortL.rescale( imageOf< eim_ShortImage >( 2, { int16( caseL.a ), int16( caseL.b ) } ), 1, 1 );
        EXPECT_EQ( pixelsText( shortL ), caseL.shortHalf ) << caseL.a << " " << caseL.b;
    }
    // Int widths halve from the wrapping int32 sum, heights from that sum
    // rounded to float.
    eim_IntImage intL;
    intL.rescale( imageOf< eim_IntImage >( 2, { INT_MAX, 1 } ), 1, 1 );
    EXPECT_EQ( pixelsText( intL ), "-1073741824" );
    intL.rescale( imageOf< eim_IntImage >( 2, { 16777219, 0 } ), 1, 1 );
    EXPECT_EQ( pixelsText( intL ), "8388609" );
    intL.rescale( imageOf< eim_IntImage >( 1, { 16777219, 0 } ), 1, 1 );
    EXPECT_EQ( pixelsText( intL ), "8388610" );
    // The blend truncates toward zero and saturates.
    intL.rescale( imageOf< eim_IntImage >( 2, { -1, 0 } ), 3, 1 );
    EXPECT_EQ( pixelsText( intL ), "-1 0 0" );
    eim_ShortImage shortL;
    shortL.rescale( imageOf< eim_ShortImage >( 2, { -32768, 32767 } ), 3, 1 );
    EXPECT_EQ( pixelsText( shortL ), "-32768 0 32767" );
}

// One column or row: only that column or row is sampled, nothing outside the
// source is read (the scratch image holds nothing left of it).
TEST_F( FamilyResampleTest, OnePixelSectionsReadOnlyTheSection )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const eim_FloatImage sourceL = imageOf< eim_FloatImage >( 3, { 10, nanL, nanL, 10, nanL, nanL } );
    eim_FloatImage floatL;
    floatL.rescale( sourceL, ets_IntRect( 0, 0, 1, 2 ), 3, 4 );
    EXPECT_EQ( pixelsText( floatL ), "10 10 10 10 10 10 10 10 10 10 10 10" );
    floatL.rescale( imageOf< eim_FloatImage >( 1, { 4 } ), 5, 3 );
    EXPECT_EQ( pixelsText( floatL ), "4 4 4 4 4 4 4 4 4 4 4 4 4 4 4" );
    eim_ShortImage shortL;
    shortL.rescale( imageOf< eim_ShortImage >( 2, { 7, 9 } ), 4, 3 );
    EXPECT_EQ( pixelsText( shortL ), "7 7 8 9 7 7 8 9 7 7 8 9" );
    eim_RGBByteImage colourL;
    colourL.rescale( imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 1, 2, 3 ) } ), 2, 2 );
    EXPECT_EQ( pixelsText( colourL ), "[1 2 3] [1 2 3] [1 2 3] [1 2 3]" );
}

TEST_F( FamilyResampleTest, RepeatedRescalesAllocateNothing )
{
    eim_FloatImage sourceL( 64, 48 );
    for( int32 iL = 0; iL < sourceL.size(); ++iL ) sourceL.data()[ iL ] = float( iL % 97 );
    eim_FloatImage floatL;
    eim_RGBByteImage colourL, colourSourceL( 64, 48 );
    for( int32 roundL = 0; roundL < 3; ++roundL )
    {
        const int64 beforeL = ert_blockAllocations();
        floatL.rescale( sourceL, ets_IntRect( 3, 2, 60, 47 ), 13, 9 );
        colourL.rescale( colourSourceL, 27, 20 );
        if( roundL > 0 )
        {
            EXPECT_EQ( ert_blockAllocations(), beforeL );
        }
    }
}

TEST_F( FamilyResampleTest, ColourRescale )
{
    // 401 -> 200 -> 100: the right edge one less.
    eim_RGBByteImage wideL( 401, 1 );
    eim_RGBByteImage colourL;
    EXPECT_EQ( colourL.rescale( wideL, 100, 1 ).vecMaxE.xE, 400 );
    EXPECT_EQ( colourL.width(), 100 );
    // Rounded pair means per channel; the blend truncates each tap.
    colourL.rescale( imageOf< eim_RGBByteImage >( 2, { ebs_RGBByte( 0, 1, 10 ), ebs_RGBByte( 255, 2, 20 ) } ), 1, 1 );
    EXPECT_EQ( pixelsText( colourL ), "[128 2 15]" );
    colourL.rescale( imageOf< eim_RGBByteImage >( 2, { ebs_RGBByte( 0, 0, 0 ), ebs_RGBByte( 255, 255, 255 ) } ), 3, 1 );
    EXPECT_EQ( pixelsText( colourL ), "[0 0 0] [127 127 127] [255 255 255]" );
    // A target of width 0 and an empty section give empty images.
    colourL.rescale( wideL, 0, 1 );
    EXPECT_EQ( colourL.size(), 0 );
    colourL.rescale( wideL, ets_IntRect( 4, 0, 4, 1 ), 3, 3 );
    EXPECT_EQ( colourL.size(), 0 );
    EXPECT_EQ( errorText( [ & ] { colourL.rescale( byteImage( 1, { 1 } ), 2, 2 ); } ),
               "ert_Error eim_RGBByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 ): only color "
               "image types are supported" );
}

TEST_F( FamilyResampleTest, Rotation )
{
    eim_FloatImage sourceL( 5, 4 );
    for( int32 iL = 0; iL < sourceL.size(); ++iL ) sourceL.data()[ iL ] = float( iL * iL % 23 );
    eim_FloatImage floatL;
    floatL.rotate( sourceL, 0.0f, 2, 2 );
    EXPECT_TRUE( floatL == sourceL );
    // A centre outside the float source is clamped into it.
    eim_FloatImage clampedL;
    floatL.rotate( sourceL, 0.4f, -5, 1000 );
    clampedL.rotate( sourceL, 0.4f, ets_Int2DVec( 0, 3 ) );
    EXPECT_TRUE( floatL == clampedL );
    // In place.
    clampedL.rotate( clampedL, 0.0f, 1, 1 );
    EXPECT_TRUE( floatL == clampedL );
    EXPECT_EQ( errorText( [ & ] { floatL.rotate( eim_IntImage( 2, 2 ), 0.0f, 0, 0 ); } ),
               "ert_Error rotate: only eim_FloatImage allowed as first argument" );

    // The integer images check the centre, bounds included.
    eim_IntImage tallL( 2, 5 );
    eim_IntImage intL;
    intL.rotate( tallL, 1.0f, 0, 5 );
    EXPECT_EQ( intL.height(), 5 );
    EXPECT_EQ( errorText( [ & ] { intL.rotate( tallL, 1.0f, 3, 0 ); } ),
               "ert_NotImplementedError rotate: rotation center not within image : not implemented " );
    EXPECT_EQ( errorText( [ & ] { intL.rotate( eim_ShortImage( 2, 2 ), 0.0f, 0, 0 ); } ),
               "ert_Error rotate: only eim_IntImage allowed as first argument" );
    EXPECT_EQ( errorText( [ & ] { eim_ShortImage().rotate( tallL, 0.0f, 0, 0 ); } ),
               "ert_Error rotate: only eim_ShortImage allowed as first argument" );
}

// A quarter turn of an image eight times wider than high: positions run
// several periods beyond the source and wrap with a full modulo.
TEST_F( FamilyResampleTest, RotationWrapsByFullPeriods )
{
    eim_IntImage wideL( 8, 2 );
    for( int32 iL = 0; iL < wideL.size(); ++iL ) wideL.data()[ iL ] = iL * 10;
    eim_IntImage intL;
    intL.rotate( wideL, float( M_PI / 2 ), 0, 0 );
    eim_ShortImage shortL;
    eim_ShortImage wideShortL;
    wideShortL = wideL;
    shortL.rotate( wideShortL, float( M_PI / 2 ), 0, 0 );
    // Output (x, y) samples source column -y and row x, both periodic.
    for( int32 yL = 0; yL < 2; ++yL )
        for( int32 xL = 0; xL < 8; ++xL )
        {
            const int32 expectL = wideL.data()[ ( xL % 2 ) * 8 + ( 8 - yL ) % 8 ];
            EXPECT_EQ( intL.data()[ yL * 8 + xL ], expectL ) << xL << ", " << yL;
            EXPECT_EQ( shortL.data()[ yL * 8 + xL ], expectL ) << xL << ", " << yL;
        }
}

TEST_F( FamilyResampleTest, FloatWarp )
{
    eim_FloatImage sourceL( 4, 3 );
    for( int32 iL = 0; iL < sourceL.size(); ++iL ) sourceL.data()[ iL ] = float( iL ) + 0.25f;
    eim_FloatImage floatL;
    floatL.warp( sourceL, mapOf( 1, 0, 0, 1, 0, 0 ), 4, 3 );
    EXPECT_TRUE( floatL == sourceL );
    // A map of determinant 0 samples the top left pixel everywhere.
    floatL.warp( sourceL, mapOf( 0, 0, 0, 0, 3, 3 ), 2, 2 );
    EXPECT_EQ( pixelsText( floatL ), "0.25 0.25 0.25 0.25" );
    // Doubling: half-way positions blend without rounding; the edges repeat.
    floatL.warp( sourceL, mapOf( 2, 0, 0, 2, 0, 0 ), 8, 1 );
    EXPECT_EQ( pixelsText( floatL ), "0.25 0.75 1.25 1.75 2.25 2.75 3.25 3.25" );
    // In place, and from an empty source.
    floatL = sourceL;
    floatL.warp( floatL, mapOf( 1, 0, 0, 1, 0, 0 ), 4, 3 );
    EXPECT_TRUE( floatL == sourceL );
    floatL.warp( eim_FloatImage(), mapOf( 1, 0, 0, 1, 0, 0 ), 2, 1 );
    EXPECT_EQ( pixelsText( floatL ), "0 0" );
    EXPECT_EQ( errorText( [ & ] { floatL.warp( eim_IntImage( 1, 1 ), mapOf( 1, 0, 0, 1, 0, 0 ), 1, 1 ); } ),
               "ert_Error warp: only eim_FloatImage allowed as first argument" );
}

TEST_F( FamilyResampleTest, ColourWarpIsTheGreyWarpPerChannel )
{
    eim_RGBByteImage sourceL( 9, 7 );
    eim_ByteImage planesL[ 3 ];
    for( eim_ByteImage& pL : planesL ) pL.size( 9, 7 );
    for( int32 iL = 0; iL < sourceL.size(); ++iL )
    {
        sourceL.data()[ iL ] = ebs_RGBByte( uint8( iL * 7 ), uint8( 255 - iL * 3 ), uint8( iL * iL ) );
        planesL[ 0 ].data()[ iL ] = sourceL.data()[ iL ].rE;
        planesL[ 1 ].data()[ iL ] = sourceL.data()[ iL ].gE;
        planesL[ 2 ].data()[ iL ] = sourceL.data()[ iL ].bE;
    }
    const ets_Float2DAlt mapL = mapOf( 0.8f, -0.3f, 0.35f, 0.9f, 1.5f, -2.0f );
    eim_RGBByteImage colourL;
    colourL.warp( sourceL, mapL, 12, 10 );
    for( int32 cL = 0; cL < 3; ++cL )
    {
        eim_ByteImage greyL;
        greyL.warp( planesL[ cL ], mapL, 12, 10 );
        for( int32 iL = 0; iL < greyL.size(); ++iL )
        {
            const ebs_RGBByte& pL = colourL.data()[ iL ];
            ASSERT_EQ( cL == 0 ? pL.rE : ( cL == 1 ? pL.gE : pL.bE ), greyL.data()[ iL ] ) << cL << " at " << iL;
        }
    }
    // One pixel with the identity; grey sources; empty sources give black.
    colourL.warp( imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 9, 8, 7 ) } ), mapOf( 1, 0, 0, 1, 0, 0 ), 2, 2 );
    EXPECT_EQ( pixelsText( colourL ), "[9 8 7] [9 8 7] [9 8 7] [9 8 7]" );
    colourL.warp( byteImage( 1, { 5 } ), mapOf( 1, 0, 0, 1, 0, 0 ), 1, 1 );
    EXPECT_EQ( pixelsText( colourL ), "[5 5 5]" );
    colourL.warp( eim_RGBByteImage(), mapOf( 1, 0, 0, 1, 0, 0 ), 2, 1 );
    EXPECT_EQ( pixelsText( colourL ), "[0 0 0] [0 0 0]" );
    EXPECT_EQ( errorText( [ & ] { colourL.warp( eim_FloatImage( 1, 1 ), mapL, 1, 1 ); } ),
               "ert_Error warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument" );
}
