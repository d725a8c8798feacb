#include "Image/FamilyKernels.h"

#include <cstring>

#include "Image/Image.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

namespace
{

// One channel of the colour blend's taps (0 .. 255 each, as the weights
// are 0 .. 1, so only the sum needs the clamp).
inline uint8 colourTaps( uint8 p0A, uint8 p1A, float w0A, float w1A )
{
    const int32 sumL = int32( float( p0A ) * w0A ) + int32( float( p1A ) * w1A );
    return uint8( sumL < 255 ? sumL : 255 );
}

void colourTapsFrom( const ebs_RGBByte* rowA, const int32* x0A, const int32* x1A, const float* wA, int32 fromA,
                     int32 toA, ebs_RGBByte* dstA )
{
    for( int32 iL = fromA; iL < toA; ++iL )
    {
        const ebs_RGBByte& p0L = rowA[ x0A[ iL ] ];
        const ebs_RGBByte& p1L = rowA[ x1A[ iL ] ];
        const float w1L = wA[ iL ], w0L = 1.0f - w1L;
        dstA[ iL ] = ebs_RGBByte( colourTaps( p0L.rE, p1L.rE, w0L, w1L ), colourTaps( p0L.gE, p1L.gE, w0L, w1L ),
                                  colourTaps( p0L.bE, p1L.bE, w0L, w1L ) );
    }
}

void floatTapsFrom( const float* rowA, const int32* x0A, const int32* x1A, const float* wA, int32 fromA, int32 toA,
                    float* dstA )
{
    for( int32 iL = fromA; iL < toA; ++iL )
        dstA[ iL ] = wA[ iL ] * rowA[ x1A[ iL ] ] + ( 1.0f - wA[ iL ] ) * rowA[ x0A[ iL ] ];
}

void floatRowsFrom( const float* upperA, const float* lowerA, float wA, int32 fromA, int32 toA, float* dstA )
{
    for( int32 iL = fromA; iL < toA; ++iL ) dstA[ iL ] = lowerA[ iL ] * wA + upperA[ iL ] * ( 1.0f - wA );
}

void byteRowsFrom( const uint8* upperA, const uint8* lowerA, float wA, int32 fromA, int32 toA, uint8* dstA )
{
    for( int32 iL = fromA; iL < toA; ++iL )
        dstA[ iL ] = uint8( int32( wA * float( lowerA[ iL ] ) + ( 1.0f - wA ) * float( upperA[ iL ] ) ) );
}

void bytesOfFloatsFrom( const float* srcA, int64 fromA, int64 toA, uint8* dstA )
{
    for( int64 iL = fromA; iL < toA; ++iL ) dstA[ iL ] = eim_byteOfFloat( srcA[ iL ] );
}

#if defined( __x86_64__ ) || defined( __i386__ )

// 8 floats into the low bytes of 8 int32. The conversion gives 0x80000000
// (low byte 0) for NaN and beyond int32, which is also the low byte of the
// truncations from 2^31 to 2^32; negative results give 0, values from 2^32
// on 255.
__attribute__( ( target( "avx2" ) ) ) inline __m256i bytesOf8Avx2( const float* srcA )
{
    const __m256 vL = _mm256_loadu_ps( srcA );
    const __m256i truncatedL = _mm256_max_epi32( _mm256_cvttps_epi32( vL ), _mm256_setzero_si256() );
    const __m256i bigL = _mm256_castps_si256( _mm256_cmp_ps( vL, _mm256_set1_ps( 4294967296.0f ), _CMP_GE_OQ ) );
    return _mm256_and_si256( _mm256_or_si256( truncatedL, bigL ), _mm256_set1_epi32( 0xFF ) );
}

__attribute__( ( target( "avx2" ) ) ) int64 bytesOfFloatsAvx2( const float* srcA, int64 nA, uint8* dstA )
{
    int64 iL = 0;
    for( ; iL + 32 <= nA; iL += 32 )
    {
        const __m256i p01L = _mm256_packus_epi32( bytesOf8Avx2( srcA + iL ), bytesOf8Avx2( srcA + iL + 8 ) );
        const __m256i p23L = _mm256_packus_epi32( bytesOf8Avx2( srcA + iL + 16 ), bytesOf8Avx2( srcA + iL + 24 ) );
        // The packs work per 128-bit lane: put the groups of four back in order.
        const __m256i bytesL = _mm256_permutevar8x32_epi32( _mm256_packus_epi16( p01L, p23L ),
                                                            _mm256_setr_epi32( 0, 4, 1, 5, 2, 6, 3, 7 ) );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( dstA + iL ), bytesL );
    }
    return iL;
}

// The vector bodies of the taps read a window of 16 source pixels from the
// block's first tap, where all of its taps fall in it (a shrink by less
// than 2, as the rescales do after halving); other blocks take the
// portable body. The window's start for the 8 outputs from iA, their taps
// relative to it in idx0A and idx1A; -1 where the window does not serve.
__attribute__( ( target( "avx2" ) ) ) inline int32 windowAvx2( const int32* x0A, const int32* x1A, int32 iA,
                                                               int32 rowWidthA, __m256i& idx0A, __m256i& idx1A )
{
    const int32 baseL = x0A[ iA ];
    const __m256i baseV = _mm256_set1_epi32( baseL );
    idx0A = _mm256_sub_epi32( _mm256_loadu_si256( reinterpret_cast< const __m256i* >( x0A + iA ) ), baseV );
    idx1A = _mm256_sub_epi32( _mm256_loadu_si256( reinterpret_cast< const __m256i* >( x1A + iA ) ), baseV );
    const __m256i maxL = _mm256_max_epu32( idx0A, idx1A );
    return baseL <= rowWidthA - 16 && _mm256_testz_si256( maxL, _mm256_set1_epi32( ~15 ) ) ? baseL : -1;
}

// The window's pixels loA (0 .. 7) and hiA (8 .. 15) at the 8 taps idxA.
__attribute__( ( target( "avx2" ) ) ) inline __m256 selectAvx2( __m256 loA, __m256 hiA, __m256i idxA )
{
    return _mm256_blendv_ps( _mm256_permutevar8x32_ps( loA, idxA ), _mm256_permutevar8x32_ps( hiA, idxA ),
                             _mm256_castsi256_ps( _mm256_cmpgt_epi32( idxA, _mm256_set1_epi32( 7 ) ) ) );
}

__attribute__( ( target( "avx2" ) ) ) void floatTapsAvx2( const float* rowA, int32 rowWidthA, const int32* x0A,
                                                          const int32* x1A, const float* wA, int32 widthA, float* dstA )
{
    int32 iL = 0;
    for( ; iL + 8 <= widthA; iL += 8 )
    {
        __m256i idx0L, idx1L;
        const int32 baseL = windowAvx2( x0A, x1A, iL, rowWidthA, idx0L, idx1L );
        if( baseL < 0 )
        {
            floatTapsFrom( rowA, x0A, x1A, wA, iL, iL + 8, dstA );
            continue;
        }
        const __m256 loL = _mm256_loadu_ps( rowA + baseL ), hiL = _mm256_loadu_ps( rowA + baseL + 8 );
        const __m256 w1L = _mm256_loadu_ps( wA + iL );
        const __m256 w0L = _mm256_sub_ps( _mm256_set1_ps( 1.0f ), w1L );
        _mm256_storeu_ps( dstA + iL, _mm256_add_ps( _mm256_mul_ps( w1L, selectAvx2( loL, hiL, idx1L ) ),
                                                    _mm256_mul_ps( w0L, selectAvx2( loL, hiL, idx0L ) ) ) );
    }
    floatTapsFrom( rowA, x0A, x1A, wA, iL, widthA, dstA );
}

// The 24 bytes of 8 colours at the taps idxA (0 .. 15) of a window of 16
// colours, whose three 16-byte parts are in both lanes of partA: byte k
// (in the order of the output) is window byte 3 idx[ k / 3 ] + k % 3.
__attribute__( ( target( "avx2" ) ) ) inline __m256i tapBytesAvx2( const __m256i* partA, __m256i idxA )
{
    const __m256i idx3L = _mm256_add_epi32( idxA, _mm256_add_epi32( idxA, idxA ) );
    const __m128i eightL = _mm_packus_epi16(
        _mm_packus_epi32( _mm256_castsi256_si128( idx3L ), _mm256_extracti128_si256( idx3L, 1 ) ), _mm_setzero_si128() );
    const __m256i spreadL = _mm256_setr_epi8( 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 0,
                                              0, 0, 0, 0, 0, 0, 0 );
    const __m256i offsetsL = _mm256_setr_epi8( 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0,
                                               0, 0, 0, 0, 0, 0, 0 );
    const __m256i atL = _mm256_add_epi8( _mm256_shuffle_epi8( _mm256_broadcastsi128_si256( eightL ), spreadL ), offsetsL );
    // The shuffle takes the low 4 bits of each index: the part is chosen after.
    const __m256i fromFirstL = _mm256_shuffle_epi8( partA[ 0 ], atL );
    const __m256i fromSecondL = _mm256_shuffle_epi8( partA[ 1 ], atL );
    const __m256i fromThirdL = _mm256_shuffle_epi8( partA[ 2 ], atL );
    const __m256i upToSecondL = _mm256_blendv_epi8( fromFirstL, fromSecondL, _mm256_cmpgt_epi8( atL, _mm256_set1_epi8( 15 ) ) );
    return _mm256_blendv_epi8( upToSecondL, fromThirdL, _mm256_cmpgt_epi8( atL, _mm256_set1_epi8( 31 ) ) );
}

// Truncated products of three groups of 8 bytes (bytes 0 .. 7 and 8 .. 15 of
// lane 0, 0 .. 7 of lane 1) with their colours' weights.
__attribute__( ( target( "avx2" ) ) ) inline void tapTimesAvx2( __m256i bytesA, __m256 wA, __m256i* productsA )
{
    const __m128i lowL = _mm256_castsi256_si128( bytesA );
    const __m128i groupL[ 3 ] = { lowL, _mm_srli_si128( lowL, 8 ), _mm256_extracti128_si256( bytesA, 1 ) };
    const __m256i ownerL[ 3 ] = { _mm256_setr_epi32( 0, 0, 0, 1, 1, 1, 2, 2 ), _mm256_setr_epi32( 2, 3, 3, 3, 4, 4, 4, 5 ),
                                  _mm256_setr_epi32( 5, 5, 6, 6, 6, 7, 7, 7 ) };
    for( int32 gL = 0; gL < 3; ++gL )
        productsA[ gL ] = _mm256_cvttps_epi32( _mm256_mul_ps( _mm256_cvtepi32_ps( _mm256_cvtepu8_epi32( groupL[ gL ] ) ),
                                                              _mm256_permutevar8x32_ps( wA, ownerL[ gL ] ) ) );
}

__attribute__( ( target( "avx2" ) ) ) void colourTapsAvx2( const ebs_RGBByte* rowA, int32 rowWidthA, const int32* x0A,
                                                           const int32* x1A, const float* wA, int32 widthA,
                                                           ebs_RGBByte* dstA )
{
    const uint8* bytesL = reinterpret_cast< const uint8* >( rowA );
    const __m256i maxL = _mm256_set1_epi32( 255 );
    int32 iL = 0;
    for( ; iL + 8 <= widthA; iL += 8 )
    {
        __m256i idx0L, idx1L;
        const int32 baseL = windowAvx2( x0A, x1A, iL, rowWidthA, idx0L, idx1L );
        if( baseL < 0 )
        {
            colourTapsFrom( rowA, x0A, x1A, wA, iL, iL + 8, dstA );
            continue;
        }
        const uint8* windowL = bytesL + 3 * int64( baseL );
        __m256i partL[ 3 ];
        for( int32 jL = 0; jL < 3; ++jL )
            partL[ jL ] = _mm256_broadcastsi128_si256( _mm_loadu_si128( reinterpret_cast< const __m128i* >( windowL + 16 * jL ) ) );
        const __m256 w1L = _mm256_loadu_ps( wA + iL );
        const __m256 w0L = _mm256_sub_ps( _mm256_set1_ps( 1.0f ), w1L );
        __m256i firstL[ 3 ], secondL[ 3 ], sumL[ 3 ];
        tapTimesAvx2( tapBytesAvx2( partL, idx0L ), w0L, firstL );
        tapTimesAvx2( tapBytesAvx2( partL, idx1L ), w1L, secondL );
        for( int32 gL = 0; gL < 3; ++gL ) sumL[ gL ] = _mm256_min_epi32( _mm256_add_epi32( firstL[ gL ], secondL[ gL ] ), maxL );
        // The packs work per lane: dwords A0 B0 C0 C0 | A1 B1 C1 C1 back in
        // the order A0 A1 B0 B1 C0 C1.
        const __m256i packedL = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16( _mm256_packus_epi32( sumL[ 0 ], sumL[ 1 ] ), _mm256_packus_epi32( sumL[ 2 ], sumL[ 2 ] ) ),
            _mm256_setr_epi32( 0, 4, 1, 5, 2, 6, 3, 7 ) );
        uint8* dL = reinterpret_cast< uint8* >( dstA + iL );
        _mm_storeu_si128( reinterpret_cast< __m128i* >( dL ), _mm256_castsi256_si128( packedL ) );
        _mm_storel_epi64( reinterpret_cast< __m128i* >( dL + 16 ), _mm256_extracti128_si256( packedL, 1 ) );
    }
    colourTapsFrom( rowA, x0A, x1A, wA, iL, widthA, dstA );
}

__attribute__( ( target( "avx2" ) ) ) int32 byteRowsAvx2( const uint8* upperA, const uint8* lowerA, float wA, int32 nA,
                                                          uint8* dstA )
{
    const __m256 wLowerL = _mm256_set1_ps( wA ), wUpperL = _mm256_set1_ps( 1.0f - wA );
    int32 iL = 0;
    for( ; iL + 32 <= nA; iL += 32 )
    {
        __m256i blendL[ 4 ];
        for( int32 gL = 0; gL < 4; ++gL )
        {
            const __m256 lowerL = _mm256_cvtepi32_ps(
                _mm256_cvtepu8_epi32( _mm_loadl_epi64( reinterpret_cast< const __m128i* >( lowerA + iL + 8 * gL ) ) ) );
            const __m256 upperL = _mm256_cvtepi32_ps(
                _mm256_cvtepu8_epi32( _mm_loadl_epi64( reinterpret_cast< const __m128i* >( upperA + iL + 8 * gL ) ) ) );
            blendL[ gL ] = _mm256_cvttps_epi32( _mm256_add_ps( _mm256_mul_ps( wLowerL, lowerL ), _mm256_mul_ps( wUpperL, upperL ) ) );
        }
        const __m256i bytesL = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16( _mm256_packus_epi32( blendL[ 0 ], blendL[ 1 ] ), _mm256_packus_epi32( blendL[ 2 ], blendL[ 3 ] ) ),
            _mm256_setr_epi32( 0, 4, 1, 5, 2, 6, 3, 7 ) );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( dstA + iL ), bytesL );
    }
    return iL;
}

#elif defined( __ARM_NEON )

// NEON's conversion saturates (NaN gives 0); only values in ( 0, 2^31 ) are
// taken from it. Subnormals, flushed to 0 here, give 0 in both bodies.
inline uint32x4_t bytesOf4Neon( const float* srcA )
{
    const float32x4_t vL = vld1q_f32( srcA );
    const uint32x4_t inRangeL = vandq_u32( vcgtq_f32( vL, vdupq_n_f32( 0.0f ) ), vcltq_f32( vL, vdupq_n_f32( 2147483648.0f ) ) );
    const uint32x4_t truncatedL = vandq_u32( vreinterpretq_u32_s32( vcvtq_s32_f32( vL ) ), inRangeL );
    const uint32x4_t bigL = vcgeq_f32( vL, vdupq_n_f32( 4294967296.0f ) );
    return vandq_u32( vorrq_u32( truncatedL, bigL ), vdupq_n_u32( 0xFF ) );
}

int64 bytesOfFloatsNeon( const float* srcA, int64 nA, uint8* dstA )
{
    int64 iL = 0;
    for( ; iL + 8 <= nA; iL += 8 )
    {
        const uint16x8_t halvesL = vcombine_u16( vmovn_u32( bytesOf4Neon( srcA + iL ) ), vmovn_u32( bytesOf4Neon( srcA + iL + 4 ) ) );
        vst1_u8( dstA + iL, vmovn_u16( halvesL ) );
    }
    return iL;
}

// NEON flushes subnormal inputs and results to 0 and gives NaN results
// without their payload, where the portable body is IEEE. A float blend
// w1 p1 + w0 p0 (w0 = 1 - w1) is exact in NEON when every nonzero |p| is at
// least 2^-64 and every nonzero |w| at least 2^-32: the products are then 0
// or at least 2^-96, and a nonzero sum of two of them is a multiple of
// 2^-119. Lanes outside that, or with a NaN result, are set in the mask.
inline uint32x4_t belowNeon( float32x4_t vA, uint32 limitBitsA )
{
    // 0 < |v| < limit, on the bits (NEON compares would see subnormals as 0).
    const uint32x4_t magnitudeL = vandq_u32( vreinterpretq_u32_f32( vA ), vdupq_n_u32( 0x7FFFFFFFu ) );
    return vcltq_u32( vsubq_u32( magnitudeL, vdupq_n_u32( 1 ) ), vdupq_n_u32( limitBitsA - 1 ) );
}

constexpr uint32 pixelLimitS = uint32( 127 - 64 ) << 23; // 2^-64
constexpr uint32 weightLimitS = uint32( 127 - 32 ) << 23; // 2^-32

inline uint32x4_t inexactNeon( float32x4_t p0A, float32x4_t p1A, float32x4_t sumA )
{
    return vorrq_u32( vorrq_u32( belowNeon( p0A, pixelLimitS ), belowNeon( p1A, pixelLimitS ) ),
                      vmvnq_u32( vceqq_f32( sumA, sumA ) ) );
}

inline bool anyLaneNeon( uint32x4_t maskA )
{
    const uint32x2_t halvesL = vorr_u32( vget_low_u32( maskA ), vget_high_u32( maskA ) );
    return vget_lane_u32( vpmax_u32( halvesL, halvesL ), 0 ) != 0;
}

// 8 outputs per step, the taps loaded lane by lane; a block whose blend
// NEON would not give exactly takes the portable body.
void floatTapsNeon( const float* rowA, const int32* x0A, const int32* x1A, const float* wA, int32 widthA, float* dstA )
{
    const float32x4_t unitL = vdupq_n_f32( 1.0f );
    int32 iL = 0;
    for( ; iL + 8 <= widthA; iL += 8 )
    {
        float32x4_t resultL[ 2 ];
        uint32x4_t inexactL = vdupq_n_u32( 0 );
        for( int32 hL = 0; hL < 2; ++hL )
        {
            const int32* t0L = x0A + iL + 4 * hL;
            const int32* t1L = x1A + iL + 4 * hL;
            float32x4_t p0L = vld1q_dup_f32( rowA + t0L[ 0 ] ), p1L = vld1q_dup_f32( rowA + t1L[ 0 ] );
            p0L = vld1q_lane_f32( rowA + t0L[ 1 ], p0L, 1 );
            p1L = vld1q_lane_f32( rowA + t1L[ 1 ], p1L, 1 );
            p0L = vld1q_lane_f32( rowA + t0L[ 2 ], p0L, 2 );
            p1L = vld1q_lane_f32( rowA + t1L[ 2 ], p1L, 2 );
            p0L = vld1q_lane_f32( rowA + t0L[ 3 ], p0L, 3 );
            p1L = vld1q_lane_f32( rowA + t1L[ 3 ], p1L, 3 );
            const float32x4_t w1L = vld1q_f32( wA + iL + 4 * hL );
            resultL[ hL ] = vaddq_f32( vmulq_f32( w1L, p1L ), vmulq_f32( vsubq_f32( unitL, w1L ), p0L ) );
            inexactL = vorrq_u32( inexactL, vorrq_u32( inexactNeon( p0L, p1L, resultL[ hL ] ), belowNeon( w1L, weightLimitS ) ) );
        }
        if( anyLaneNeon( inexactL ) )
        {
            floatTapsFrom( rowA, x0A, x1A, wA, iL, iL + 8, dstA );
            continue;
        }
        vst1q_f32( dstA + iL, resultL[ 0 ] );
        vst1q_f32( dstA + iL + 4, resultL[ 1 ] );
    }
    floatTapsFrom( rowA, x0A, x1A, wA, iL, widthA, dstA );
}

// The vertical float blend, 8 outputs per step with the same guard (the
// weight is checked once).
int32 floatRowsNeon( const float* upperA, const float* lowerA, float wA, int32 nA, float* dstA )
{
    uint32 bitsL;
    std::memcpy( &bitsL, &wA, 4 );
    bitsL &= 0x7FFFFFFFu;
    if( bitsL != 0 && bitsL < weightLimitS ) return 0;
    const float32x4_t wLowerL = vdupq_n_f32( wA ), wUpperL = vdupq_n_f32( 1.0f - wA );
    int32 iL = 0;
    for( ; iL + 8 <= nA; iL += 8 )
    {
        float32x4_t resultL[ 2 ];
        uint32x4_t inexactL = vdupq_n_u32( 0 );
        for( int32 hL = 0; hL < 2; ++hL )
        {
            const float32x4_t lowerL = vld1q_f32( lowerA + iL + 4 * hL ), upperL = vld1q_f32( upperA + iL + 4 * hL );
            resultL[ hL ] = vaddq_f32( vmulq_f32( lowerL, wLowerL ), vmulq_f32( upperL, wUpperL ) );
            inexactL = vorrq_u32( inexactL, inexactNeon( upperL, lowerL, resultL[ hL ] ) );
        }
        if( anyLaneNeon( inexactL ) )
        {
            floatRowsFrom( upperA, lowerA, wA, iL, iL + 8, dstA );
            continue;
        }
        vst1q_f32( dstA + iL, resultL[ 0 ] );
        vst1q_f32( dstA + iL + 4, resultL[ 1 ] );
    }
    return iL;
}

// Colours as planes: the 8 colours at the taps tA into 24 bytes, split by
// channel.
inline uint8x8x3_t tapColoursNeon( const ebs_RGBByte* rowA, const int32* tA )
{
    uint8 bytesL[ 24 ];
    for( int32 kL = 0; kL < 8; ++kL ) std::memcpy( bytesL + 3 * kL, rowA + tA[ kL ], 3 );
    return vld3_u8( bytesL );
}

// One channel of 4 colours times their weights, truncated (the products
// lie in 0 .. 255, where a flushed subnormal truncates to 0 as it would).
inline uint32x4_t tapTimesNeon( uint16x4_t channelA, float32x4_t wA )
{
    return vcvtq_u32_f32( vmulq_f32( vcvtq_f32_u32( vmovl_u16( channelA ) ), wA ) );
}

// 8 colours per step: both taps' channels as planes, the truncated products
// added and clamped at 255 in 32-bit lanes.
void colourTapsNeon( const ebs_RGBByte* rowA, const int32* x0A, const int32* x1A, const float* wA, int32 widthA,
                     ebs_RGBByte* dstA )
{
    static_assert( sizeof( ebs_RGBByte ) == 3, "colours are three bytes" );
    const float32x4_t unitL = vdupq_n_f32( 1.0f );
    const uint32x4_t maxL = vdupq_n_u32( 255 );
    int32 iL = 0;
    for( ; iL + 8 <= widthA; iL += 8 )
    {
        const uint8x8x3_t firstL = tapColoursNeon( rowA, x0A + iL ), secondL = tapColoursNeon( rowA, x1A + iL );
        const float32x4_t w1L[ 2 ] = { vld1q_f32( wA + iL ), vld1q_f32( wA + iL + 4 ) };
        const float32x4_t w0L[ 2 ] = { vsubq_f32( unitL, w1L[ 0 ] ), vsubq_f32( unitL, w1L[ 1 ] ) };
        uint8x8x3_t outL;
        for( int32 cL = 0; cL < 3; ++cL )
        {
            const uint16x8_t p0L = vmovl_u8( firstL.val[ cL ] ), p1L = vmovl_u8( secondL.val[ cL ] );
            const uint32x4_t lowL = vminq_u32(
                vaddq_u32( tapTimesNeon( vget_low_u16( p0L ), w0L[ 0 ] ), tapTimesNeon( vget_low_u16( p1L ), w1L[ 0 ] ) ), maxL );
            const uint32x4_t highL = vminq_u32(
                vaddq_u32( tapTimesNeon( vget_high_u16( p0L ), w0L[ 1 ] ), tapTimesNeon( vget_high_u16( p1L ), w1L[ 1 ] ) ),
                maxL );
            outL.val[ cL ] = vmovn_u16( vcombine_u16( vmovn_u32( lowL ), vmovn_u32( highL ) ) );
        }
        vst3_u8( reinterpret_cast< uint8* >( dstA + iL ), outL );
    }
    colourTapsFrom( rowA, x0A, x1A, wA, iL, widthA, dstA );
}

// The vertical colour blend, 8 bytes per step (the blend lies in 0 .. 255,
// where a flushed subnormal product changes no truncation).
int32 byteRowsNeon( const uint8* upperA, const uint8* lowerA, float wA, int32 nA, uint8* dstA )
{
    const float32x4_t wLowerL = vdupq_n_f32( wA ), wUpperL = vdupq_n_f32( 1.0f - wA );
    int32 iL = 0;
    for( ; iL + 8 <= nA; iL += 8 )
    {
        const uint16x8_t lowerL = vmovl_u8( vld1_u8( lowerA + iL ) ), upperL = vmovl_u8( vld1_u8( upperA + iL ) );
        auto blendL = [ & ]( uint16x4_t lA, uint16x4_t uA ) {
            return vmovn_u32( vcvtq_u32_f32( vaddq_f32( vmulq_f32( wLowerL, vcvtq_f32_u32( vmovl_u16( lA ) ) ),
                                                        vmulq_f32( wUpperL, vcvtq_f32_u32( vmovl_u16( uA ) ) ) ) ) );
        };
        vst1_u8( dstA + iL, vmovn_u16( vcombine_u16( blendL( vget_low_u16( lowerL ), vget_low_u16( upperL ) ),
                                                     blendL( vget_high_u16( lowerL ), vget_high_u16( upperL ) ) ) ) );
    }
    return iL;
}

#endif

} // namespace

void eim_bytesOfFloatsPortable( const float* srcA, int64 nA, uint8* dstA )
{
    bytesOfFloatsFrom( srcA, 0, nA, dstA );
}

void eim_bytesOfFloats( const float* srcA, int64 nA, uint8* dstA )
{
    int64 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = bytesOfFloatsAvx2( srcA, nA, dstA );
#elif defined( __ARM_NEON )
    doneL = bytesOfFloatsNeon( srcA, nA, dstA );
#endif
    bytesOfFloatsFrom( srcA, doneL, nA, dstA );
}

void eim_blendFloatTapsPortable( const float* rowA, int32, const int32* x0A, const int32* x1A, const float* wA,
                                 int32 widthA, float* dstA )
{
    floatTapsFrom( rowA, x0A, x1A, wA, 0, widthA, dstA );
}

void eim_blendFloatTaps( const float* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A, const float* wA,
                         int32 widthA, float* dstA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() )
    {
        floatTapsAvx2( rowA, rowWidthA, x0A, x1A, wA, widthA, dstA );
        return;
    }
#elif defined( __ARM_NEON )
    (void)rowWidthA;
    floatTapsNeon( rowA, x0A, x1A, wA, widthA, dstA );
    return;
#else
    (void)rowWidthA;
#endif
    floatTapsFrom( rowA, x0A, x1A, wA, 0, widthA, dstA );
}

void eim_blendFloatRowsPortable( const float* upperA, const float* lowerA, float wA, int32 nA, float* dstA )
{
    floatRowsFrom( upperA, lowerA, wA, 0, nA, dstA );
}

void eim_blendFloatRows( const float* upperA, const float* lowerA, float wA, int32 nA, float* dstA )
{
    int32 doneL = 0;
#if defined( __ARM_NEON )
    doneL = floatRowsNeon( upperA, lowerA, wA, nA, dstA );
#endif
    floatRowsFrom( upperA, lowerA, wA, doneL, nA, dstA );
}

void eim_blendColourTapsPortable( const ebs_RGBByte* rowA, int32, const int32* x0A, const int32* x1A,
                                  const float* wA, int32 widthA, ebs_RGBByte* dstA )
{
    colourTapsFrom( rowA, x0A, x1A, wA, 0, widthA, dstA );
}

void eim_blendColourTaps( const ebs_RGBByte* rowA, int32 rowWidthA, const int32* x0A, const int32* x1A,
                          const float* wA, int32 widthA, ebs_RGBByte* dstA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() )
    {
        colourTapsAvx2( rowA, rowWidthA, x0A, x1A, wA, widthA, dstA );
        return;
    }
#elif defined( __ARM_NEON )
    (void)rowWidthA;
    colourTapsNeon( rowA, x0A, x1A, wA, widthA, dstA );
    return;
#else
    (void)rowWidthA;
#endif
    colourTapsFrom( rowA, x0A, x1A, wA, 0, widthA, dstA );
}

void eim_blendByteRowsPortable( const uint8* upperA, const uint8* lowerA, float wA, int32 nA, uint8* dstA )
{
    byteRowsFrom( upperA, lowerA, wA, 0, nA, dstA );
}

void eim_blendByteRows( const uint8* upperA, const uint8* lowerA, float wA, int32 nA, uint8* dstA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = byteRowsAvx2( upperA, lowerA, wA, nA, dstA );
#elif defined( __ARM_NEON )
    doneL = byteRowsNeon( upperA, lowerA, wA, nA, dstA );
#endif
    byteRowsFrom( upperA, lowerA, wA, doneL, nA, dstA );
}
