#include "VisualCue/RawCorrl.h"

#include <bit>
#include <cstring>

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>

#include "Image/Resample.h"
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

// A stream's words are read as bytes in memory order: the template records
// hold two 16-bit words per 32-bit word, the first in the low half.
static_assert( std::endian::native == std::endian::little );

namespace
{

inline uint32 wordAt( const uint8* dataA, uint64 indexA )
{
    uint16 wordL;
    std::memcpy( &wordL, dataA + 2 * indexA, 2 );
    return wordL;
}

// Value iA of a stream of bitsA bits, widened to 16 bits: the value's bits
// moved to the top of 32, then shifted back arithmetically by 16.
inline int32 widenedAt( const uint8* dataA, uint32 bitsA, uint64 indexA )
{
    const uint64 positionL = indexA * bitsA;
    const uint64 wordL = positionL >> 4;
    const uint32 offsetL = uint32( positionL & 15 );
    uint32 rawL = wordAt( dataA, wordL );
    if( offsetL + bitsA > 16 ) rawL |= wordAt( dataA, wordL + 1 ) << 16;
    return int32( ( rawL >> offsetL ) << ( 32 - bitsA ) ) >> 16;
}

uint32 valuesSum( const uint8* aA, uint32 aBitsA, const uint8* bA, uint32 bBitsA, uint32 sizeA )
{
    uint32 sumL = 0;
    for( uint32 iL = 0; iL < sizeA; ++iL )
    {
        const int32 productL = widenedAt( aA, aBitsA, iL ) * widenedAt( bA, bBitsA, iL );
        sumL += uint32( ( productL + 2048 ) >> 12 );
    }
    return sumL;
}

// Nibble kA of a word, sign-extended.
inline int32 nibble( uint32 wordA, int32 kA )
{
    return int32( wordA << ( 28 - 4 * kA ) ) >> 28;
}

// The word-wise sums of values firstA to sizeA - 1, where firstA starts a
// word (a group of 3 words at 6 bits), scaled to the correlation.
uint32 wordsSum( const uint8* aA, const uint8* bA, uint32 bitsA, uint32 firstA, uint32 sizeA )
{
    const uint64 firstWordL = uint64( firstA ) * bitsA / 16;
    aA += 2 * firstWordL;
    bA += 2 * firstWordL;
    const uint32 countL = sizeA - firstA;
    uint32 productsL = 0;
    uint32 doneL = 0;
    uint32 scaleL = 0;
    switch( bitsA )
    {
        case 16:
            for( uint32 iL = 0; iL < countL; ++iL )
            {
                const int32 productL = int32( int16( wordAt( aA, iL ) ) ) * int32( int16( wordAt( bA, iL ) ) );
                productsL += uint32( ( productL + 2048 ) >> 12 );
            }
            return productsL;
        case 8:
            for( uint32 wL = 0; wL < countL / 2; ++wL )
            {
                const uint32 xL = wordAt( aA, wL ), yL = wordAt( bA, wL );
                productsL += uint32( int32( int8( xL ) ) * int32( int8( yL ) ) +
                                     int32( int8( xL >> 8 ) ) * int32( int8( yL >> 8 ) ) );
            }
            doneL = countL & ~1u;
            scaleL = 16;
            break;
        case 4:
            for( uint32 wL = 0; wL < countL / 4; ++wL )
            {
                const uint32 xL = wordAt( aA, wL ), yL = wordAt( bA, wL );
                productsL += uint32( nibble( xL, 0 ) * nibble( yL, 0 ) + nibble( xL, 1 ) * nibble( yL, 1 ) +
                                     nibble( xL, 2 ) * nibble( yL, 2 ) + nibble( xL, 3 ) * nibble( yL, 3 ) );
            }
            doneL = countL & ~3u;
            scaleL = 4096;
            break;
        case 6:
            for( uint32 gL = 0; gL < countL / 8; ++gL )
            {
                const uint64 xL = wordAt( aA, 3 * uint64( gL ) ) | wordAt( aA, 3 * uint64( gL ) + 1 ) << 16 |
                                  uint64( wordAt( aA, 3 * uint64( gL ) + 2 ) ) << 32;
                const uint64 yL = wordAt( bA, 3 * uint64( gL ) ) | wordAt( bA, 3 * uint64( gL ) + 1 ) << 16 |
                                  uint64( wordAt( bA, 3 * uint64( gL ) + 2 ) ) << 32;
                int32 sumL = 0;
                for( int32 jL = 0; jL < 8; ++jL )
                    sumL += ( int32( uint32( xL >> ( 6 * jL ) ) << 26 ) >> 26 ) *
                            ( int32( uint32( yL >> ( 6 * jL ) ) << 26 ) >> 26 );
                productsL += uint32( sumL );
            }
            doneL = countL & ~7u;
            scaleL = 256;
            break;
        default:
            return valuesSum( aA, bitsA, bA, bitsA, countL );
    }
    // The values of the last, partly filled word (group) one by one.
    const uint64 tailL = uint64( doneL ) * bitsA / 16;
    return scaleL * productsL + valuesSum( aA + 2 * tailL, bitsA, bA + 2 * tailL, bitsA, countL - doneL );
}

#if defined( __x86_64__ ) || defined( __i386__ )

__attribute__( ( target( "avx2" ) ) ) inline uint32 horizontalSum( __m256i vA )
{
    __m128i sL = _mm_add_epi32( _mm256_castsi256_si128( vA ), _mm256_extracti128_si256( vA, 1 ) );
    sL = _mm_add_epi32( sL, _mm_shuffle_epi32( sL, 0x4E ) );
    sL = _mm_add_epi32( sL, _mm_shuffle_epi32( sL, 0xB1 ) );
    return uint32( _mm_cvtsi128_si32( sL ) );
}

__attribute__( ( target( "avx2" ) ) ) inline __m256i load256( const uint8* pA )
{
    return _mm256_loadu_si256( reinterpret_cast< const __m256i* >( pA ) );
}

// 8 bits, 32 values per step: bytes widened to 16 bits, multiply-adds of
// pairs into 32-bit sums.
__attribute__( ( target( "avx2" ) ) ) uint32 products8Avx2( const uint8* aA, const uint8* bA, uint32 blocksA )
{
    __m256i sum0L = _mm256_setzero_si256();
    __m256i sum1L = _mm256_setzero_si256();
    for( uint64 kL = 0; kL < blocksA; ++kL )
    {
        const uint8* xL = aA + 32 * kL;
        const uint8* yL = bA + 32 * kL;
        const __m256i x0L = _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( xL ) ) );
        const __m256i y0L = _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( yL ) ) );
        const __m256i x1L = _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( xL + 16 ) ) );
        const __m256i y1L = _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( yL + 16 ) ) );
        sum0L = _mm256_add_epi32( sum0L, _mm256_madd_epi16( x0L, y0L ) );
        sum1L = _mm256_add_epi32( sum1L, _mm256_madd_epi16( x1L, y1L ) );
    }
    return horizontalSum( _mm256_add_epi32( sum0L, sum1L ) );
}

// The products of the nibbles of 32 bytes, four to a 16-bit lane: each
// nibble sign-extended ((n ^ 8) - 8), then |a| times b with a's sign, whose
// byte products (at most 64) sum in pairs without saturating.
__attribute__( ( target( "avx2" ) ) ) inline __m256i nibbleProducts( __m256i xA, __m256i yA )
{
    const __m256i maskL = _mm256_set1_epi8( 0x0F );
    const __m256i eightL = _mm256_set1_epi8( 8 );
    const __m256i xLowL = _mm256_sub_epi8( _mm256_xor_si256( _mm256_and_si256( xA, maskL ), eightL ), eightL );
    const __m256i yLowL = _mm256_sub_epi8( _mm256_xor_si256( _mm256_and_si256( yA, maskL ), eightL ), eightL );
    const __m256i xHighL =
        _mm256_sub_epi8( _mm256_xor_si256( _mm256_and_si256( _mm256_srli_epi16( xA, 4 ), maskL ), eightL ), eightL );
    const __m256i yHighL =
        _mm256_sub_epi8( _mm256_xor_si256( _mm256_and_si256( _mm256_srli_epi16( yA, 4 ), maskL ), eightL ), eightL );
    return _mm256_add_epi16( _mm256_maddubs_epi16( _mm256_abs_epi8( xLowL ), _mm256_sign_epi8( yLowL, xLowL ) ),
                             _mm256_maddubs_epi16( _mm256_abs_epi8( xHighL ), _mm256_sign_epi8( yHighL, xHighL ) ) );
}

// 4 bits, 64 values per step, two steps at a time: 16-bit sums over up to
// 64 steps (at most 256 each), then widened into 32-bit sums.
__attribute__( ( target( "avx2" ) ) ) uint32 products4Avx2( const uint8* aA, const uint8* bA, uint32 blocksA )
{
    const __m256i onesL = _mm256_set1_epi16( 1 );
    __m256i sumL = _mm256_setzero_si256();
    for( uint64 kL = 0; kL < blocksA; )
    {
        const uint64 endL = kL + 64 < blocksA ? kL + 64 : blocksA;
        __m256i short0L = _mm256_setzero_si256();
        __m256i short1L = _mm256_setzero_si256();
        for( ; kL + 2 <= endL; kL += 2 )
        {
            short0L = _mm256_add_epi16( short0L, nibbleProducts( load256( aA + 32 * kL ), load256( bA + 32 * kL ) ) );
            short1L =
                _mm256_add_epi16( short1L, nibbleProducts( load256( aA + 32 * kL + 32 ), load256( bA + 32 * kL + 32 ) ) );
        }
        if( kL < endL )
        {
            short0L = _mm256_add_epi16( short0L, nibbleProducts( load256( aA + 32 * kL ), load256( bA + 32 * kL ) ) );
            ++kL;
        }
        sumL = _mm256_add_epi32( sumL, _mm256_madd_epi16( _mm256_add_epi16( short0L, short1L ), onesL ) );
    }
    return horizontalSum( sumL );
}

// 16 bits, 16 values per step, each product rounded on its own: with the
// product p = 65536 h + l (h its signed high half, l its low half),
// ( p + 2048 ) >> 12 = 16 h + ( ( l >> 1 ) + 1024 ) >> 11, in 16-bit lanes.
__attribute__( ( target( "avx2" ) ) ) uint32 rounded16Avx2( const uint8* aA, const uint8* bA, uint32 blocksA )
{
    const __m256i sixteenL = _mm256_set1_epi16( 16 );
    const __m256i onesL = _mm256_set1_epi16( 1 );
    const __m256i halfL = _mm256_set1_epi16( 1024 );
    __m256i sumL = _mm256_setzero_si256();
    for( uint64 kL = 0; kL < blocksA; ++kL )
    {
        const __m256i xL = load256( aA + 32 * kL );
        const __m256i yL = load256( bA + 32 * kL );
        const __m256i highL = _mm256_mulhi_epi16( xL, yL );
        const __m256i lowL = _mm256_mullo_epi16( xL, yL );
        const __m256i roundL = _mm256_srli_epi16( _mm256_add_epi16( _mm256_srli_epi16( lowL, 1 ), halfL ), 11 );
        sumL = _mm256_add_epi32(
            sumL, _mm256_add_epi32( _mm256_madd_epi16( highL, sixteenL ), _mm256_madd_epi16( roundL, onesL ) ) );
    }
    return horizontalSum( sumL );
}

#elif defined( __ARM_NEON )

inline uint32 horizontalSum( int32x4_t vA )
{
    const uint32x4_t uL = vreinterpretq_u32_s32( vA );
    uint32x2_t sL = vadd_u32( vget_low_u32( uL ), vget_high_u32( uL ) );
    sL = vpadd_u32( sL, sL );
    return vget_lane_u32( sL, 0 );
}

// 8 bits, 16 values per step: widening products, added pairwise into
// 32-bit sums.
uint32 products8Neon( const uint8* aA, const uint8* bA, uint32 blocksA )
{
    int32x4_t sumL = vdupq_n_s32( 0 );
    for( uint32 kL = 0; kL < blocksA; ++kL )
    {
        const int8x16_t xL = vld1q_s8( reinterpret_cast< const int8* >( aA ) + 16 * kL );
        const int8x16_t yL = vld1q_s8( reinterpret_cast< const int8* >( bA ) + 16 * kL );
        sumL = vpadalq_s16( sumL, vmull_s8( vget_low_s8( xL ), vget_low_s8( yL ) ) );
        sumL = vpadalq_s16( sumL, vmull_s8( vget_high_s8( xL ), vget_high_s8( yL ) ) );
    }
    return horizontalSum( sumL );
}

// 4 bits, 32 values per step: the nibbles sign-extended by shifts, four
// products (at most 64 each) summed in a 16-bit lane.
uint32 products4Neon( const uint8* aA, const uint8* bA, uint32 blocksA )
{
    int32x4_t sumL = vdupq_n_s32( 0 );
    for( uint32 kL = 0; kL < blocksA; ++kL )
    {
        const int8x16_t xL = vld1q_s8( reinterpret_cast< const int8* >( aA ) + 16 * kL );
        const int8x16_t yL = vld1q_s8( reinterpret_cast< const int8* >( bA ) + 16 * kL );
        const int8x16_t xLowL = vshrq_n_s8( vshlq_n_s8( xL, 4 ), 4 );
        const int8x16_t yLowL = vshrq_n_s8( vshlq_n_s8( yL, 4 ), 4 );
        const int8x16_t xHighL = vshrq_n_s8( xL, 4 );
        const int8x16_t yHighL = vshrq_n_s8( yL, 4 );
        int16x8_t productsL = vmull_s8( vget_low_s8( xLowL ), vget_low_s8( yLowL ) );
        productsL = vmlal_s8( productsL, vget_high_s8( xLowL ), vget_high_s8( yLowL ) );
        productsL = vmlal_s8( productsL, vget_low_s8( xHighL ), vget_low_s8( yHighL ) );
        productsL = vmlal_s8( productsL, vget_high_s8( xHighL ), vget_high_s8( yHighL ) );
        sumL = vpadalq_s16( sumL, productsL );
    }
    return horizontalSum( sumL );
}

// 16 bits, 8 values per step: 32-bit products, each rounded by the rounding
// shift ( p + 2048 ) >> 12.
uint32 rounded16Neon( const uint8* aA, const uint8* bA, uint32 blocksA )
{
    int32x4_t sumL = vdupq_n_s32( 0 );
    for( uint32 kL = 0; kL < blocksA; ++kL )
    {
        const int16x8_t xL = vreinterpretq_s16_s8( vld1q_s8( reinterpret_cast< const int8* >( aA ) + 16 * kL ) );
        const int16x8_t yL = vreinterpretq_s16_s8( vld1q_s8( reinterpret_cast< const int8* >( bA ) + 16 * kL ) );
        const int32x4_t lowL = vrshrq_n_s32( vmull_s16( vget_low_s16( xL ), vget_low_s16( yL ) ), 12 );
        const int32x4_t highL = vrshrq_n_s32( vmull_s16( vget_high_s16( xL ), vget_high_s16( yL ) ), 12 );
        // The lanes wrap as the scalar sum does.
        sumL = vreinterpretq_s32_u32( vaddq_u32( vreinterpretq_u32_s32( sumL ),
                                                 vaddq_u32( vreinterpretq_u32_s32( lowL ), vreinterpretq_u32_s32( highL ) ) ) );
    }
    return horizontalSum( sumL );
}

#endif

} // namespace

int32 evc_rawCorrlValues( const uint16* data1A, uint32 bits1A, const uint16* data2A, uint32 bits2A, uint32 sizeA )
{
    return int32( valuesSum( reinterpret_cast< const uint8* >( data1A ), bits1A,
                             reinterpret_cast< const uint8* >( data2A ), bits2A, sizeA ) );
}

int32 evc_rawCorrlWords( const uint16* data1A, const uint16* data2A, uint32 bitsA, uint32 sizeA )
{
    return int32( wordsSum( reinterpret_cast< const uint8* >( data1A ), reinterpret_cast< const uint8* >( data2A ),
                            bitsA, 0, sizeA ) );
}

namespace
{

// A vector body: its sum over whole blocks of values, the values a block
// holds and the factor that scales its sum to the correlation.
struct VectorBody
{
    uint32 ( *sum )( const uint8*, const uint8*, uint32 ) = nullptr;
    uint32 block = 1;
    uint32 scale = 1;
};

VectorBody vectorBody( uint32 bitsA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    if( !eim_haveAvx2() ) return VectorBody();
    switch( bitsA )
    {
        case 4: return { products4Avx2, 64, 4096 };
        case 8: return { products8Avx2, 32, 16 };
        case 16: return { rounded16Avx2, 16, 1 };
        default: break;
    }
#elif defined( __ARM_NEON )
    switch( bitsA )
    {
        case 4: return { products4Neon, 32, 4096 };
        case 8: return { products8Neon, 16, 16 };
        case 16: return { rounded16Neon, 8, 1 };
        default: break;
    }
#else
    static_cast< void >( bitsA );
#endif
    return VectorBody();
}

} // namespace

int32 evc_rawCorrlFast( const uint16* data1A, const uint16* data2A, uint32 bitsA, uint32 sizeA )
{
    const uint8* aL = reinterpret_cast< const uint8* >( data1A );
    const uint8* bL = reinterpret_cast< const uint8* >( data2A );
    const VectorBody bodyL = vectorBody( bitsA );
    if( bodyL.sum == nullptr ) return int32( wordsSum( aL, bL, bitsA, 0, sizeA ) );
    const uint32 blocksL = sizeA / bodyL.block;
    const uint32 sumL = bodyL.scale * bodyL.sum( aL, bL, blocksL );
    const uint32 doneL = blocksL * bodyL.block;
    if( doneL == sizeA ) return int32( sumL );
    return int32( sumL + wordsSum( aL, bL, bitsA, doneL, sizeA ) );
}

int32 evc_rawCorrl( const uint16* data1A, uint32 bits1A, const uint16* data2A, uint32 bits2A, uint32 sizeA )
{
    if( bits1A == bits2A && ( bits1A == 4 || bits1A == 6 || bits1A == 8 || bits1A == 16 ) )
        return evc_rawCorrlFast( data1A, data2A, bits1A, sizeA );
    return evc_rawCorrlValues( data1A, bits1A, data2A, bits2A, sizeA );
}
