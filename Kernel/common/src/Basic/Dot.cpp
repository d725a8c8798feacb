/*
 * Computes dot products of bytes, floats and doubles. For bytes the build picks a NEON, an AVX2 or
 * a portable body; the vector bodies sum whole blocks in lanes and hand the lane total and the
 * leftover elements to the scalar tail. Sums modulo 2^32 do not depend on grouping, so these
 * bodies agree bit for bit. Floating-point sums do depend on it, so they go through one sequential
 * template.
 */
#include "Basic/Dot.h"

#if defined( __ARM_NEON )
#include <arm_neon.h>
#elif defined( __AVX2__ )
#include <immintrin.h>
#endif

namespace
{

// Products of bytes fit an int32; their sum wraps in uint32, so long vectors
// never overflow a signed accumulator.
uint32 dotInt8Tail( const int8* aA, const int8* bA, int32 sizeA, uint32 sumA )
{
    // The product is formed signed and then converted, so -1 * 1 adds 0xFFFFFFFF, which takes 1
    // off the sum modulo 2^32.
    for( int32 iL = 0; iL < sizeA; ++iL ) sumA += uint32( int32( aA[ iL ] ) * int32( bA[ iL ] ) );
    return sumA;
}

// Unrolled by eight but still one chain of additions; splitting it into several accumulators would
// change the rounding. In float, 1e8 + 1 - 1e8 gives 0 in this order but 1 if the large terms meet
// first.
template< class T >
T dotSequential( const T* aA, const T* bA, int32 sizeA )
{
    T accL = 0;
    int32 iL = 0;
    // Comparing the remainder keeps iL + 8 from overflowing near the largest int32. With 19
    // elements, two blocks take 16 and the last loop takes 3.
    for( ; sizeA - iL >= 8; iL += 8 )
    {
        accL = accL + aA[ iL ] * bA[ iL ];
        accL = accL + aA[ iL + 1 ] * bA[ iL + 1 ];
        accL = accL + aA[ iL + 2 ] * bA[ iL + 2 ];
        accL = accL + aA[ iL + 3 ] * bA[ iL + 3 ];
        accL = accL + aA[ iL + 4 ] * bA[ iL + 4 ];
        accL = accL + aA[ iL + 5 ] * bA[ iL + 5 ];
        accL = accL + aA[ iL + 6 ] * bA[ iL + 6 ];
        accL = accL + aA[ iL + 7 ] * bA[ iL + 7 ];
    }
    for( ; iL < sizeA; ++iL ) accL = accL + aA[ iL ] * bA[ iL ];
    return accL;
}

} // namespace

// Also the body that ebs_dotInt8 falls back on when neither NEON nor AVX2 is enabled.
int32 ebs_dotInt8Portable( const int8* aA, const int8* bA, int32 sizeA )
{
    if( sizeA <= 0 ) return 0;
    return int32( dotInt8Tail( aA, bA, sizeA, 0 ) );
}

int32 ebs_dotInt8( const int8* aA, const int8* bA, int32 sizeA )
{
#if defined( __ARM_NEON )
    if( sizeA <= 0 ) return 0;
    // 16-bit products of 8-bit pairs (at most 16384 in magnitude), added
    // pairwise into four 32-bit lanes; lane sums wrap like the portable sum.
    int32x4_t lanesL = vdupq_n_s32( 0 );
    int32 iL = 0;
    for( ; sizeA - iL >= 16; iL += 16 )
    {
        const int8x16_t aL = vld1q_s8( aA + iL );
        const int8x16_t bL = vld1q_s8( bA + iL );
        lanesL = vpadalq_s16( lanesL, vmull_s8( vget_low_s8( aL ), vget_low_s8( bL ) ) );
        lanesL = vpadalq_s16( lanesL, vmull_s8( vget_high_s8( aL ), vget_high_s8( bL ) ) );
    }
    // Runs at most once, as fewer than 16 elements remain: 29 split into 16, 8 and a tail of 5.
    for( ; sizeA - iL >= 8; iL += 8 )
        lanesL = vpadalq_s16( lanesL, vmull_s8( vld1_s8( aA + iL ), vld1_s8( bA + iL ) ) );
    // The lanes are added as unsigned words because scalar signed overflow would be undefined,
    // while uint32 wraps.
    const uint32x4_t wordsL = vreinterpretq_u32_s32( lanesL );
    const uint32 sumL = vgetq_lane_u32( wordsL, 0 ) + vgetq_lane_u32( wordsL, 1 ) + vgetq_lane_u32( wordsL, 2 ) +
                        vgetq_lane_u32( wordsL, 3 );
    return int32( dotInt8Tail( aA + iL, bA + iL, sizeA - iL, sumL ) );
#elif defined( __AVX2__ )
    if( sizeA <= 0 ) return 0;
    // Bytes widened to 16 bits, multiplied and added pairwise into eight
    // 32-bit lanes (a pair sums to at most 32768); two accumulators hide the
    // latency of the adds. Lane sums wrap like the portable sum.
    __m256i sumAL = _mm256_setzero_si256();
    __m256i sumBL = _mm256_setzero_si256();
    int32 iL = 0;
    for( ; sizeA - iL >= 32; iL += 32 )
    {
        const __m128i* aPL = reinterpret_cast< const __m128i* >( aA + iL );
        const __m128i* bPL = reinterpret_cast< const __m128i* >( bA + iL );
        // Unaligned loads, so the vectors may start at any address.
        const __m256i aLowL = _mm256_cvtepi8_epi16( _mm_loadu_si128( aPL ) );
        const __m256i bLowL = _mm256_cvtepi8_epi16( _mm_loadu_si128( bPL ) );
        const __m256i aHighL = _mm256_cvtepi8_epi16( _mm_loadu_si128( aPL + 1 ) );
        const __m256i bHighL = _mm256_cvtepi8_epi16( _mm_loadu_si128( bPL + 1 ) );
        sumAL = _mm256_add_epi32( sumAL, _mm256_madd_epi16( aLowL, bLowL ) );
        sumBL = _mm256_add_epi32( sumBL, _mm256_madd_epi16( aHighL, bHighL ) );
    }
    // At most one block of 16 is left here: 55 elements split into 32, 16 and a tail of 7.
    for( ; sizeA - iL >= 16; iL += 16 )
    {
        const __m256i aL = _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( aA + iL ) ) );
        const __m256i bL = _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( bA + iL ) ) );
        sumAL = _mm256_add_epi32( sumAL, _mm256_madd_epi16( aL, bL ) );
    }
    const __m256i sumL = _mm256_add_epi32( sumAL, sumBL );
    // Folds eight lanes to four, then swaps halves and neighbours to reach one total. Lanes 1, 2,
    // 3, 4 become 4, 6, 4, 6 and then 10 in each.
    const __m128i halfL = _mm_add_epi32( _mm256_castsi256_si128( sumL ), _mm256_extracti128_si256( sumL, 1 ) );
    const __m128i pairL = _mm_add_epi32( halfL, _mm_shuffle_epi32( halfL, 0x4e ) );
    const uint32 totalL = uint32( _mm_cvtsi128_si32( _mm_add_epi32( pairL, _mm_shuffle_epi32( pairL, 0xb1 ) ) ) );
    return int32( dotInt8Tail( aA + iL, bA + iL, sizeA - iL, totalL ) );
#else
    return ebs_dotInt8Portable( aA, bA, sizeA );
#endif
}

float ebs_dotFloat( const float* aA, const float* bA, int32 sizeA )
{
    // The accumulator has the element type, so float sums are not widened to double.
    return dotSequential( aA, bA, sizeA );
}

double ebs_dotDouble( const double* aA, const double* bA, int32 sizeA )
{
    return dotSequential( aA, bA, sizeA );
}
