// The image family's conversion and rescale kernels: each vector body (the
// one this processor runs) against the portable body, over edge values and
// sizes that leave every kind of tail.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Image/FamilyKernels.h"
#include "Image/Image.h"
#include "Image/PixelImage.h"
#include "Image/Resample.h"

namespace
{

constexpr float infS = std::numeric_limits< float >::infinity();

uint32 nextRandom( uint32& seedA )
{
    seedA = seedA * 1664525u + 1013904223u;
    return seedA;
}

// Floats that test truncation and saturation: NaN, the infinities, values
// beyond uint32 and int32, negatives, halves and the subnormals.
const std::vector< float >& edgeFloats()
{
    static const std::vector< float > valuesS = {
        std::nanf( "" ), -std::nanf( "" ), infS, -infS, 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, 254.5f, 255.5f, 256.5f,
        255.0f, 256.0f, -1.0f, -255.5f, 2147483520.0f, 2147483648.0f, -2147483648.0f, 3e9f, 4294967040.0f,
        4294967296.0f, 1e30f, -1e30f, std::numeric_limits< float >::max(), std::numeric_limits< float >::min(),
        std::numeric_limits< float >::denorm_min(), -std::numeric_limits< float >::denorm_min(), 8388607.5f,
        16777217.0f };
    return valuesS;
}

// Edge values first, then random bit patterns (every kind of float).
std::vector< float > testFloats( size_t countA, uint32 seedA )
{
    std::vector< float > valuesL( countA );
    for( size_t iL = 0; iL < countA; ++iL )
    {
        if( iL < edgeFloats().size() )
        {
            valuesL[ iL ] = edgeFloats()[ iL ];
            continue;
        }
        const uint32 bitsL = nextRandom( seedA );
        // Half of them plain pixel values, with their .5 cases.
        if( bitsL & 1 )
            valuesL[ iL ] = float( int32( bitsL >> 20 ) - 1024 ) * 0.5f;
        else
            std::memcpy( &valuesL[ iL ], &bitsL, 4 );
    }
    return valuesL;
}

bool sameFloat( float aA, float bA )
{
    // The payload of a sum of two NaNs is the hardware's operand order, so a
    // NaN only has to stay NaN.
    if( std::isnan( aA ) || std::isnan( bA ) ) return std::isnan( aA ) && std::isnan( bA );
    return std::memcmp( &aA, &bA, 4 ) == 0;
}

// Taps of the family's resampling between the sizes, and random taps
// (unordered, any pixel of the row) with weights over 0 .. 1 and its edges.
struct Taps
{
    std::vector< int32 > x0, x1;
    std::vector< float > w;
};

Taps familyTaps( int32 srcA, int32 dstA )
{
    Taps tapsL{ std::vector< int32 >( size_t( dstA ) ), std::vector< int32 >( size_t( dstA ) ),
                std::vector< float >( size_t( dstA ) ) };
    eim_familyTaps( srcA, dstA, tapsL.x0.data(), tapsL.x1.data(), tapsL.w.data() );
    return tapsL;
}

Taps randomTaps( int32 srcA, int32 dstA, uint32 seedA )
{
    static const float edgeWeightsS[] = { 0.0f, 1.0f, 0.5f, 0.25f, std::nextafter( 1.0f, 0.0f ),
                                          std::numeric_limits< float >::denorm_min(), 1e-30f, 1.0f / 3.0f };
    Taps tapsL = familyTaps( srcA, dstA );
    for( int32 iL = 0; iL < dstA; ++iL )
    {
        tapsL.x0[ size_t( iL ) ] = int32( nextRandom( seedA ) % uint32( srcA ) );
        tapsL.x1[ size_t( iL ) ] = int32( nextRandom( seedA ) % uint32( srcA ) );
        const uint32 pickL = nextRandom( seedA );
        tapsL.w[ size_t( iL ) ] = pickL % 3 == 0 ? edgeWeightsS[ ( pickL >> 8 ) % 8 ] : float( pickL >> 8 ) / 16777216.0f;
    }
    return tapsL;
}

} // namespace

TEST( FamilyKernelsTest, BytesOfFloatsEqualTheTruncationsLowByte )
{
    const std::vector< float > valuesL = testFloats( 4099, 7 );
    // Every start and length up to a few vectors, then the whole block.
    for( int32 startL = 0; startL < 3; ++startL )
        for( int64 nL : { 0, 1, 7, 8, 9, 31, 32, 33, 63, 65, 100, 4099 - 3 } )
        {
            std::vector< uint8 > fastL( size_t( nL ) + 1, 0xA5 ), plainL( size_t( nL ) + 1, 0xA5 );
            eim_bytesOfFloats( valuesL.data() + startL, nL, fastL.data() );
            eim_bytesOfFloatsPortable( valuesL.data() + startL, nL, plainL.data() );
            ASSERT_EQ( fastL, plainL ) << "start " << startL << ", " << nL << " floats";
            for( int64 iL = 0; iL < nL; ++iL )
                ASSERT_EQ( plainL[ size_t( iL ) ], uint8( eim_unsignedTruncation( valuesL[ size_t( startL + iL ) ] ) ) )
                    << valuesL[ size_t( startL + iL ) ];
        }
}

TEST( FamilyKernelsTest, FloatTapsBodiesAgree )
{
    for( int32 srcL : { 1, 2, 3, 9, 17, 640 } )
    {
        const std::vector< float > rowL = testFloats( size_t( srcL ), uint32( srcL ) );
        for( int32 dstL : { 1, 5, 7, 8, 9, 15, 17, 33, 467, 1000 } )
            for( const Taps& tapsL : { familyTaps( srcL, dstL ), randomTaps( srcL, dstL, uint32( dstL ) ) } )
            {
                std::vector< float > fastL( static_cast< size_t >( dstL ) ), plainL( static_cast< size_t >( dstL ) );
                eim_blendFloatTaps( rowL.data(), srcL, tapsL.x0.data(), tapsL.x1.data(), tapsL.w.data(), dstL, fastL.data() );
                eim_blendFloatTapsPortable( rowL.data(), srcL, tapsL.x0.data(), tapsL.x1.data(), tapsL.w.data(), dstL,
                                            plainL.data() );
                for( int32 iL = 0; iL < dstL; ++iL )
                    ASSERT_TRUE( sameFloat( fastL[ size_t( iL ) ], plainL[ size_t( iL ) ] ) )
                        << srcL << " -> " << dstL << " at " << iL << ": " << fastL[ size_t( iL ) ] << " vs "
                        << plainL[ size_t( iL ) ];
            }
    }
}

TEST( FamilyKernelsTest, FloatRowBlendBodiesAgree )
{
    // Rows of every kind of float (the subnormals and NaNs that NEON would
    // change among them), every tail length, weights with their edges; the
    // bits must match, NaN payloads included.
    const std::vector< float > upperL = testFloats( 1000, 3 ), lowerL = testFloats( 1000, 4 );
    for( float wL : { 0.0f, 1.0f, 0.5f, 0.25f, std::nextafter( 1.0f, 0.0f ), std::numeric_limits< float >::denorm_min(),
                      1e-30f, 1.0f / 3.0f } )
        for( int32 startL : { 0, 1, 5 } )
            for( int32 nL : { 0, 1, 7, 8, 9, 15, 16, 17, 33, 995 } )
            {
                std::vector< float > fastL( size_t( nL ) + 1, 7.0f ), plainL( size_t( nL ) + 1, 7.0f );
                eim_blendFloatRows( upperL.data() + startL, lowerL.data() + startL, wL, nL, fastL.data() );
                eim_blendFloatRowsPortable( upperL.data() + startL, lowerL.data() + startL, wL, nL, plainL.data() );
                ASSERT_EQ( 0, std::memcmp( fastL.data(), plainL.data(), fastL.size() * sizeof( float ) ) )
                    << "weight " << wL << ", start " << startL << ", " << nL << " floats";
            }
    // Plain pixels: w lower + ( 1 - w ) upper, here exactly.
    const float upL[ 9 ] = { 0, 10, 20, 30, 40, 50, 60, 70, 80 }, downL[ 9 ] = { 8, 18, 28, 38, 48, 58, 68, 78, 88 };
    float outL[ 9 ];
    eim_blendFloatRows( upL, downL, 0.25f, 9, outL );
    for( int32 iL = 0; iL < 9; ++iL ) EXPECT_EQ( outL[ iL ], upL[ iL ] + 2.0f ) << iL;
}

TEST( FamilyKernelsTest, ColourTapsBodiesAgree )
{
    uint32 seedL = 5;
    for( int32 srcL : { 1, 2, 3, 4, 9, 17, 640 } )
    {
        // The row sits at the end of its block, so reading past it shows.
        std::vector< ebs_RGBByte > rowL( static_cast< size_t >( srcL ) );
        for( ebs_RGBByte& pL : rowL )
        {
            const uint32 bitsL = nextRandom( seedL );
            // Whole channels of 0 and 255 beside random ones.
            pL = ebs_RGBByte( uint8( bitsL >> 8 ), ( bitsL & 3 ) == 0 ? 255 : uint8( bitsL >> 16 ),
                              ( bitsL & 12 ) == 0 ? 0 : uint8( bitsL >> 24 ) );
        }
        for( int32 dstL : { 1, 5, 7, 8, 9, 15, 17, 33, 467, 1000 } )
            for( const Taps& tapsL : { familyTaps( srcL, dstL ), randomTaps( srcL, dstL, uint32( dstL ) ) } )
            {
                std::vector< ebs_RGBByte > fastL( static_cast< size_t >( dstL ) ), plainL( static_cast< size_t >( dstL ) );
                eim_blendColourTaps( rowL.data(), srcL, tapsL.x0.data(), tapsL.x1.data(), tapsL.w.data(), dstL,
                                     fastL.data() );
                eim_blendColourTapsPortable( rowL.data(), srcL, tapsL.x0.data(), tapsL.x1.data(), tapsL.w.data(), dstL,
                                             plainL.data() );
                ASSERT_EQ( 0, std::memcmp( fastL.data(), plainL.data(), 3 * size_t( dstL ) ) ) << srcL << " -> " << dstL;
            }
    }
}

TEST( FamilyKernelsTest, ByteRowBlendBodiesAgree )
{
    uint32 seedL = 11;
    std::vector< uint8 > upperL( 1000 ), lowerL( 1000 );
    for( size_t iL = 0; iL < upperL.size(); ++iL )
    {
        // Whole rows of 0 and 255 at the start, then noise.
        upperL[ iL ] = iL < 64 ? 255 : uint8( nextRandom( seedL ) >> 24 );
        lowerL[ iL ] = iL < 32 ? 255 : ( iL < 64 ? 0 : uint8( nextRandom( seedL ) >> 24 ) );
    }
    for( float wL : { 0.0f, 1.0f, 0.5f, 0.25f, std::nextafter( 1.0f, 0.0f ), std::numeric_limits< float >::denorm_min(),
                      1.0f / 3.0f, 0.73f } )
        for( int32 nL : { 0, 1, 31, 32, 33, 95, 1000 } )
        {
            std::vector< uint8 > fastL( static_cast< size_t >( nL ) ), plainL( static_cast< size_t >( nL ) );
            eim_blendByteRows( upperL.data(), lowerL.data(), wL, nL, fastL.data() );
            eim_blendByteRowsPortable( upperL.data(), lowerL.data(), wL, nL, plainL.data() );
            ASSERT_EQ( fastL, plainL ) << "weight " << wL << ", " << nL << " bytes";
        }
}
