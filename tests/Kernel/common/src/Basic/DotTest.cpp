/*
 * Checks the int8, float and double dot products against plain loops written here. Both int8 entry
 * points must return the exact sum reduced modulo 2^32, for short and long inputs and shifted
 * start addresses. The float and double versions must equal a strict left-to-right accumulation
 * bit for bit, so a regrouping of the additions fails. Sizes of zero or below must give zero. The
 * random generators have fixed seeds, so a failing length can be reproduced.
 */
#include "Basic/Dot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

// The exact sum, cut to 32 bits.
int32 referenceDot( const int8* aA, const int8* bA, int32 sizeA )
{
    // The 64-bit sum cannot overflow for an int32 size: fewer than 2^31 products of at most 2^14
    // each stay below 2^45.
    int64 sumL = 0;
    for( int32 iL = 0; iL < sizeA; ++iL ) sumL += int64( aA[ iL ] ) * bA[ iL ];
    return int32( uint32( uint64( sumL ) ) );
}

template< class T >
T sequentialDot( const T* aA, const T* bA, int32 sizeA )
{
    T accL = 0;
    for( int32 iL = 0; iL < sizeA; ++iL )
    {
        // Product and sum are two steps that each round to T. A fused multiply-add rounds once and
        // could differ in the last bit.
        const T productL = aA[ iL ] * bA[ iL ];
        accL = accL + productL;
    }
    return accL;
}

template< class T >
bool sameBits( T aA, T bA )
{
    // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different, and a NaN matches a
    // NaN with the same bits.
    return std::memcmp( &aA, &bA, sizeof( T ) ) == 0;
}

} // namespace

TEST( DotTest, Int8BothBodiesGiveTheExactSum )
{
    std::mt19937 rngL( 2024 );
    std::uniform_int_distribution< int32 > byteL( -128, 127 );
    // Room for every length up to 100 at start offsets 0 to 3, so the NEON
    // loads also run unaligned.
    std::vector< int8 > aL( 104 ), bL( 104 );
    // These pairs hold the largest product, -128 * -128 = 16384, and the smallest, -128 * 127 =
    // -16256. Two of the largest add up to 32768, one more than an int16 holds.
    const int8 extremesL[][ 2 ] = { { -128, -128 }, { 127, 127 }, { -128, 127 }, { 0, -128 } };
    for( int32 fillL = 0; fillL < 5; ++fillL )
    {
        for( size_t iL = 0; iL < aL.size(); ++iL )
        {
            // Fills 0 to 3 repeat one pair over the whole array; fill 4 draws random bytes and
            // must not index the table.
            aL[ iL ] = fillL < 4 ? extremesL[ fillL ][ 0 ] : int8( byteL( rngL ) );
            bL[ iL ] = fillL < 4 ? extremesL[ fillL ][ 1 ] : int8( byteL( rngL ) );
        }
        for( int32 offsetL = 0; offsetL < 4; ++offsetL )
            for( int32 sizeL = 0; sizeL <= 100; ++sizeL )
            {
                const int8* pL = aL.data() + offsetL;
                const int8* qL = bL.data() + offsetL;
                const int32 expectedL = referenceDot( pL, qL, sizeL );
                ASSERT_EQ( ebs_dotInt8( pL, qL, sizeL ), expectedL ) << fillL << " " << offsetL << " " << sizeL;
                ASSERT_EQ( ebs_dotInt8Portable( pL, qL, sizeL ), expectedL ) << fillL << " " << offsetL << " " << sizeL;
            }
    }
}

TEST( DotTest, Int8Values )
{
    const std::vector< int8 > minL( 23, -128 );
    // 23 * 16384 = 376832. 23 is a multiple of neither 8 nor 16.
    EXPECT_EQ( ebs_dotInt8( minL.data(), minL.data(), 23 ), 376832 );
    EXPECT_EQ( ebs_dotInt8Portable( minL.data(), minL.data(), 23 ), 376832 );

    // 200000 * 16384 exceeds the int32 range: the sum wraps modulo 2^32.
    const std::vector< int8 > longL( 200000, -128 );
    const int32 wrappedL = int32( uint32( uint64( 200000 ) * 16384u ) );
    // 200000 * 16384 = 3276800000, and subtracting 4294967296 leaves -1018167296.
    EXPECT_EQ( wrappedL, -1018167296 );
    EXPECT_EQ( ebs_dotInt8( longL.data(), longL.data(), 200000 ), wrappedL );
    EXPECT_EQ( ebs_dotInt8Portable( longL.data(), longL.data(), 200000 ), wrappedL );
}

TEST( DotTest, NegativeSizesGiveZero )
{
    const int8 aL[ 16 ] = { 1, 2, 3 };
    const float fL[ 16 ] = { 1, 2, 3 };
    const double dL[ 16 ] = { 1, 2, 3 };
    // The last value is the smallest int32, whose negation overflows. The arrays start with
    // non-zero values, so a single step taken by mistake would already return 1.
    for( int32 sizeL : { 0, -1, -8, -17, int32( 0x80000000u ) } )
    {
        EXPECT_EQ( ebs_dotInt8( aL, aL, sizeL ), 0 );
        EXPECT_EQ( ebs_dotInt8Portable( aL, aL, sizeL ), 0 );
        EXPECT_EQ( ebs_dotFloat( fL, fL, sizeL ), 0.0f );
        EXPECT_EQ( ebs_dotDouble( dL, dL, sizeL ), 0.0 );
    }
}

TEST( DotTest, FloatAndDoubleAddInIndexOrder )
{
    // Sequential float addition loses the 1: ( 1e8 + 1 ) is 1e8.
    const float aL[] = { 1e8f, 1, -1e8f };
    const float onesL[] = { 1, 1, 1 };
    // Floats near 1e8 are 8 apart, so the 1 is rounded away. Cancelling the two large terms first
    // would give 1.
    EXPECT_EQ( ebs_dotFloat( aL, onesL, 3 ), 0.0f );
    const double bigL[] = { 1e17, 1, -1e17 };
    const double dOnesL[] = { 1, 1, 1 };
    // Doubles near 1e17 are 16 apart, so the same loss happens here.
    EXPECT_EQ( ebs_dotDouble( bigL, dOnesL, 3 ), 0.0 );

    // Mixed magnitudes make every other order of additions visible.
    std::mt19937 rngL( 99 );
    std::uniform_real_distribution< float > mantissaL( -1.0f, 1.0f );
    std::uniform_int_distribution< int32 > exponentL( -20, 20 );
    std::vector< float > faL( 40 ), fbL( 40 );
    std::vector< double > daL( 40 ), dbL( 40 );
    for( int32 roundL = 0; roundL < 20; ++roundL )
    {
        for( size_t iL = 0; iL < faL.size(); ++iL )
        {
            faL[ iL ] = std::ldexp( mantissaL( rngL ), exponentL( rngL ) );
            fbL[ iL ] = std::ldexp( mantissaL( rngL ), exponentL( rngL ) );
            // Tripling the exponent spreads the doubles over 2^-60 to 2^60, because their longer
            // mantissa would hide more of the rounding in the float range.
            daL[ iL ] = std::ldexp( double( mantissaL( rngL ) ), 3 * exponentL( rngL ) );
            dbL[ iL ] = std::ldexp( double( mantissaL( rngL ) ), 3 * exponentL( rngL ) );
        }
        for( int32 sizeL = 0; sizeL <= 40; ++sizeL )
        {
            const float floatL = ebs_dotFloat( faL.data(), fbL.data(), sizeL );
            ASSERT_TRUE( sameBits( floatL, sequentialDot( faL.data(), fbL.data(), sizeL ) ) ) << roundL << " " << sizeL;
            const double doubleL = ebs_dotDouble( daL.data(), dbL.data(), sizeL );
            ASSERT_TRUE( sameBits( doubleL, sequentialDot( daL.data(), dbL.data(), sizeL ) ) ) << roundL << " " << sizeL;
        }
    }
}
