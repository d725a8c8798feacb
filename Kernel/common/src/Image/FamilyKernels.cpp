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
#else
    (void)rowWidthA;
#endif
    floatTapsFrom( rowA, x0A, x1A, wA, 0, widthA, dstA );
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
#endif
    byteRowsFrom( upperA, lowerA, wA, doneL, nA, dstA );
}
