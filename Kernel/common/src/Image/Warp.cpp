// The affine warps of grey images: the general one of the byte image in
// float, and the fixed-point family of the scanning loops.

#include "Image/Warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Image/Halving.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

// ================================================================ the byte image's warp

namespace
{

// lrintf of a value within int32: the nearest integer, ties to even (the
// default rounding), without the library call on x86.
inline int32 nearestInt( float valueA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    return _mm_cvtss_si32( _mm_set_ss( valueA ) );
#else
    return int32( std::lrintf( valueA ) );
#endif
}

// The nearest integer to p - 0.49999 (ties to even), the subtraction in
// double rounded to float: the floor of p except just below an integer.
// Positions beyond a billion pixels (and NaN) are taken as that far out, so
// that the index stays a valid int32 and lands on an edge.
inline int32 warpIndex( float posA )
{
    float shiftedL = float( double( posA ) - 0.49999 );
    if( !( shiftedL > -1e9f ) ) shiftedL = -1e9f;
    if( shiftedL > 1e9f ) shiftedL = 1e9f;
    return nearestInt( shiftedL );
}

inline uint8 nearestByte( float valueA )
{
    return uint8( nearestInt( valueA ) );
}

// One pixel of the float warp at the source position ( sx, sy ): a pixel
// taken whole is copied, every blend goes through roundA.
template< class P, class Round >
inline P sampleAt( const P* srcA, int32 srcWidthA, int32 srcHeightA, float sxA, float syA, Round roundA )
{
    const int32 lastXL = srcWidthA - 1, lastYL = srcHeightA - 1;
    const int32 ixL = warpIndex( sxA ), iyL = warpIndex( syA );
    const float fxL = sxA - float( ixL ), fyL = syA - float( iyL );
    if( iyL < 0 || iyL >= lastYL )
    {
        const P* rL = srcA + int64( iyL < 0 ? 0 : lastYL ) * srcWidthA;
        if( ixL < 0 ) return rL[ 0 ];
        if( ixL >= lastXL ) return rL[ lastXL ];
        return roundA( float( rL[ ixL + 1 ] ) * fxL + float( rL[ ixL ] ) * ( 1.0f - fxL ) );
    }
    const P* r0L = srcA + int64( iyL ) * srcWidthA;
    const P* r1L = r0L + srcWidthA;
    if( ixL < 0 || ixL >= lastXL )
    {
        const int32 cL = ixL < 0 ? 0 : lastXL;
        return roundA( float( r1L[ cL ] ) * fyL + float( r0L[ cL ] ) * ( 1.0f - fyL ) );
    }
    const float bottomL = float( r1L[ ixL + 1 ] ) * fxL + float( r1L[ ixL ] ) * ( 1.0f - fxL );
    const float topL = float( r0L[ ixL + 1 ] ) * fxL + float( r0L[ ixL ] ) * ( 1.0f - fxL );
    return roundA( bottomL * fyL + topL * ( 1.0f - fyL ) );
}

inline uint8 floatSample( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, float sxA, float syA )
{
    return sampleAt( srcA, srcWidthA, srcHeightA, sxA, syA, nearestByte );
}

// The rows of a warp with the running float positions of the map.
template< class P, class Sample >
void warpRows( const ets_Float2DAlt& mapA, int32 widthA, int32 heightA, P* dstA, Sample sampleA )
{
    const float xxL = mapA.matE.xxE, xyL = mapA.matE.xyE, yxL = mapA.matE.yxE, yyL = mapA.matE.yyE;
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        float sxL = mapA.vecE.xE + xyL * float( yL );
        float syL = mapA.vecE.yE + yyL * float( yL );
        P* dL = dstA + int64( yL ) * widthA;
        for( int32 xL = 0; xL < widthA; ++xL, sxL += xxL, syL += yxL ) dL[ xL ] = sampleA( sxL, syL );
    }
}

#if defined( __x86_64__ ) || defined( __i386__ )

// Eight values in 0 .. 255, the lanes of valueA, into eight bytes.
__attribute__( ( target( "avx2" ) ) ) inline void storeEightBytesAvx2( __m256i valueA, uint8* dstA )
{
    const __m256i packedL = _mm256_packus_epi16( _mm256_packus_epi32( valueA, valueA ), valueA );
    const uint32 lowL = uint32( _mm256_extract_epi32( packedL, 0 ) ), highL = uint32( _mm256_extract_epi32( packedL, 4 ) );
    std::memcpy( dstA, &lowL, 4 );
    std::memcpy( dstA + 4, &highL, 4 );
}

// warpIndex of 8 positions.
__attribute__( ( target( "avx2" ) ) ) inline __m256i warpIndices( __m256 posA )
{
    const __m256d shiftL = _mm256_set1_pd( 0.49999 );
    const __m128 lowL = _mm256_cvtpd_ps( _mm256_sub_pd( _mm256_cvtps_pd( _mm256_castps256_ps128( posA ) ), shiftL ) );
    const __m128 highL = _mm256_cvtpd_ps( _mm256_sub_pd( _mm256_cvtps_pd( _mm256_extractf128_ps( posA, 1 ) ), shiftL ) );
    // max( NaN, -1e9 ) is -1e9, as in warpIndex.
    const __m256 clampedL = _mm256_min_ps( _mm256_max_ps( _mm256_set_m128( highL, lowL ), _mm256_set1_ps( -1e9f ) ),
                                           _mm256_set1_ps( 1e9f ) );
    return _mm256_cvtps_epi32( clampedL );
}

// The pixels at two columns x0 and x0 + stepA (stepA 0 or 1) of 8 rows of
// a source of sizeA >= 4 pixels, from one 32-bit word per lane that holds
// both and never reaches past the source.
__attribute__( ( target( "avx2" ) ) ) inline void gatherPairs( const uint8* srcA, int32 sizeA, __m256i offsetsA,
                                                                 __m256i stepA, __m256& firstA, __m256& secondA )
{
    const __m256i startL = _mm256_max_epi32(
        _mm256_min_epi32( _mm256_sub_epi32( offsetsA, _mm256_set1_epi32( 2 ) ), _mm256_set1_epi32( sizeA - 4 ) ),
        _mm256_setzero_si256() );
    const __m256i wordsL = _mm256_i32gather_epi32( reinterpret_cast< const int* >( srcA ), startL, 1 );
    const __m256i shiftL = _mm256_slli_epi32( _mm256_sub_epi32( offsetsA, startL ), 3 );
    const __m256i byteL = _mm256_set1_epi32( 0xFF );
    firstA = _mm256_cvtepi32_ps( _mm256_and_si256( _mm256_srlv_epi32( wordsL, shiftL ), byteL ) );
    secondA = _mm256_cvtepi32_ps(
        _mm256_and_si256( _mm256_srlv_epi32( wordsL, _mm256_add_epi32( shiftL, _mm256_slli_epi32( stepA, 3 ) ) ), byteL ) );
}

// 8 pixels of the float warp at the positions, by the same formulas as
// floatSample in every case (edge pixels copied, one-dimensional blends
// along the edges, the bilinear blend inside).
__attribute__( ( target( "avx2" ) ) ) void floatSamplesAvx2( const uint8* srcA, int32 srcWidthA, int32 srcHeightA,
                                                               const float* sxA, const float* syA, uint8* dstA )
{
    const __m256 sxL = _mm256_loadu_ps( sxA ), syL = _mm256_loadu_ps( syA );
    const __m256i ixL = warpIndices( sxL ), iyL = warpIndices( syL );
    const __m256 fxL = _mm256_sub_ps( sxL, _mm256_cvtepi32_ps( ixL ) );
    const __m256 fyL = _mm256_sub_ps( syL, _mm256_cvtepi32_ps( iyL ) );
    const __m256i zeroL = _mm256_setzero_si256();
    const __m256i lastXL = _mm256_set1_epi32( srcWidthA - 1 ), lastYL = _mm256_set1_epi32( srcHeightA - 1 );
    const __m256i oneL = _mm256_set1_epi32( 1 );
    // Edges: below 0, or at or beyond the last row (column).
    const __m256i rowEdgeL = _mm256_or_si256( _mm256_cmpgt_epi32( zeroL, iyL ),
                                              _mm256_cmpgt_epi32( iyL, _mm256_sub_epi32( lastYL, oneL ) ) );
    const __m256i columnEdgeL = _mm256_or_si256( _mm256_cmpgt_epi32( zeroL, ixL ),
                                                 _mm256_cmpgt_epi32( ixL, _mm256_sub_epi32( lastXL, oneL ) ) );
    const __m256i y0L = _mm256_min_epi32( _mm256_max_epi32( iyL, zeroL ), lastYL );
    const __m256i x0L = _mm256_min_epi32( _mm256_max_epi32( ixL, zeroL ), lastXL );
    const __m256i y1L = _mm256_blendv_epi8( _mm256_add_epi32( y0L, oneL ), y0L, rowEdgeL );
    // The second column is the next one, or the same at an edge.
    const __m256i stepL = _mm256_andnot_si256( columnEdgeL, oneL );
    const __m256i widthL = _mm256_set1_epi32( srcWidthA );
    const int32 sizeL = srcWidthA * srcHeightA;
    __m256 p00L, p01L, p10L, p11L;
    gatherPairs( srcA, sizeL, _mm256_add_epi32( _mm256_mullo_epi32( y0L, widthL ), x0L ), stepL, p00L, p01L );
    gatherPairs( srcA, sizeL, _mm256_add_epi32( _mm256_mullo_epi32( y1L, widthL ), x0L ), stepL, p10L, p11L );
    const __m256 unitL = _mm256_set1_ps( 1.0f );
    const __m256 gxL = _mm256_sub_ps( unitL, fxL ), gyL = _mm256_sub_ps( unitL, fyL );
    const __m256 topL = _mm256_add_ps( _mm256_mul_ps( p01L, fxL ), _mm256_mul_ps( p00L, gxL ) );
    const __m256 bottomL = _mm256_add_ps( _mm256_mul_ps( p11L, fxL ), _mm256_mul_ps( p10L, gxL ) );
    const __m256 insideL = _mm256_add_ps( _mm256_mul_ps( bottomL, fyL ), _mm256_mul_ps( topL, gyL ) );
    const __m256 verticalL = _mm256_add_ps( _mm256_mul_ps( p10L, fyL ), _mm256_mul_ps( p00L, gyL ) );
    const __m256 rowEdgeF = _mm256_castsi256_ps( rowEdgeL ), columnEdgeF = _mm256_castsi256_ps( columnEdgeL );
    // Inside or along a column edge by the row's state; along a row edge the
    // upper blend (or the pixel at a corner).
    const __m256 innerL = _mm256_blendv_ps( insideL, verticalL, columnEdgeF );
    const __m256 outerL = _mm256_blendv_ps( topL, p00L, columnEdgeF );
    storeEightBytesAvx2( _mm256_cvtps_epi32( _mm256_blendv_ps( innerL, outerL, rowEdgeF ) ), dstA );
}

#elif defined( __ARM_NEON )

// The nearest integers (ties to even) of floats within +-1e9: below 2^23 in
// magnitude by adding and taking away 2^23 with the value's sign (the sum
// rounds as the default rounding does, the difference is exact); larger
// floats are integers already.
inline int32x4_t nearestIntsNeon( float32x4_t vA )
{
    const float32x4_t twoTo23L = vdupq_n_f32( 8388608.0f );
    const uint32x4_t signL = vandq_u32( vreinterpretq_u32_f32( vA ), vdupq_n_u32( 0x80000000u ) );
    const float32x4_t magicL = vreinterpretq_f32_u32( vorrq_u32( signL, vreinterpretq_u32_f32( twoTo23L ) ) );
    const float32x4_t roundedL = vsubq_f32( vaddq_f32( vA, magicL ), magicL );
    return vcvtq_s32_f32( vbslq_f32( vcltq_f32( vabsq_f32( vA ), twoTo23L ), roundedL, vA ) );
}

// 8 pixels of the float warp at the positions, by the same formulas as
// floatSample (edge pixels copied, one-dimensional blends along the edges,
// the bilinear blend inside). The double subtraction of warpIndex and the
// pixel loads stay scalar (NEON has neither double lanes nor a gather);
// the rest runs in 4 lanes. NEON flushes subnormals: a position or
// fraction below 2^-126 is taken as 0, which moves a blend by less than
// 2^-118 and so never changes its nearest integer.
void floatSamplesNeon( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const float* sxA, const float* syA,
                       uint8* dstA )
{
    float shiftedXL[ 8 ], shiftedYL[ 8 ];
    for( int32 kL = 0; kL < 8; ++kL )
    {
        shiftedXL[ kL ] = float( double( sxA[ kL ] ) - 0.49999 );
        shiftedYL[ kL ] = float( double( syA[ kL ] ) - 0.49999 );
    }
    const int32x4_t zeroL = vdupq_n_s32( 0 ), oneL = vdupq_n_s32( 1 );
    const int32x4_t lastXL = vdupq_n_s32( srcWidthA - 1 ), lastYL = vdupq_n_s32( srcHeightA - 1 );
    const float32x4_t lowL = vdupq_n_f32( -1e9f ), highL = vdupq_n_f32( 1e9f );
    int32x4_t ixL[ 2 ], iyL[ 2 ];
    uint32x4_t rowEdgeL[ 2 ], columnEdgeL[ 2 ];
    int32 upperL[ 8 ], lowerL[ 8 ], stepL[ 8 ];
    for( int32 hL = 0; hL < 2; ++hL )
    {
        // As warpIndex: NaN and values up to -1e9 become -1e9.
        float32x4_t txL = vld1q_f32( shiftedXL + 4 * hL ), tyL = vld1q_f32( shiftedYL + 4 * hL );
        txL = vminq_f32( vbslq_f32( vcgtq_f32( txL, lowL ), txL, lowL ), highL );
        tyL = vminq_f32( vbslq_f32( vcgtq_f32( tyL, lowL ), tyL, lowL ), highL );
        ixL[ hL ] = nearestIntsNeon( txL );
        iyL[ hL ] = nearestIntsNeon( tyL );
        rowEdgeL[ hL ] = vorrq_u32( vcltq_s32( iyL[ hL ], zeroL ), vcgeq_s32( iyL[ hL ], lastYL ) );
        columnEdgeL[ hL ] = vorrq_u32( vcltq_s32( ixL[ hL ], zeroL ), vcgeq_s32( ixL[ hL ], lastXL ) );
        const int32x4_t y0L = vminq_s32( vmaxq_s32( iyL[ hL ], zeroL ), lastYL );
        const int32x4_t x0L = vminq_s32( vmaxq_s32( ixL[ hL ], zeroL ), lastXL );
        const int32x4_t y1L = vbslq_s32( rowEdgeL[ hL ], y0L, vaddq_s32( y0L, oneL ) );
        const int32x4_t widthL = vdupq_n_s32( srcWidthA );
        vst1q_s32( upperL + 4 * hL, vmlaq_s32( x0L, y0L, widthL ) );
        vst1q_s32( lowerL + 4 * hL, vmlaq_s32( x0L, y1L, widthL ) );
        // The second column is the next one, or the same at an edge.
        vst1q_s32( stepL + 4 * hL, vbicq_s32( oneL, vreinterpretq_s32_u32( columnEdgeL[ hL ] ) ) );
    }
    uint8 p00L[ 8 ], p01L[ 8 ], p10L[ 8 ], p11L[ 8 ];
    for( int32 kL = 0; kL < 8; ++kL )
    {
        p00L[ kL ] = srcA[ upperL[ kL ] ];
        p01L[ kL ] = srcA[ upperL[ kL ] + stepL[ kL ] ];
        p10L[ kL ] = srcA[ lowerL[ kL ] ];
        p11L[ kL ] = srcA[ lowerL[ kL ] + stepL[ kL ] ];
    }
    const uint16x8_t w00L = vmovl_u8( vld1_u8( p00L ) ), w01L = vmovl_u8( vld1_u8( p01L ) );
    const uint16x8_t w10L = vmovl_u8( vld1_u8( p10L ) ), w11L = vmovl_u8( vld1_u8( p11L ) );
    const float32x4_t unitL = vdupq_n_f32( 1.0f );
    uint16x4_t valuesL[ 2 ];
    for( int32 hL = 0; hL < 2; ++hL )
    {
        auto floatsL = [ hL ]( uint16x8_t wA ) {
            return vcvtq_f32_u32( vmovl_u16( hL == 0 ? vget_low_u16( wA ) : vget_high_u16( wA ) ) );
        };
        const float32x4_t p00F = floatsL( w00L ), p01F = floatsL( w01L ), p10F = floatsL( w10L ), p11F = floatsL( w11L );
        const float32x4_t fxL = vsubq_f32( vld1q_f32( sxA + 4 * hL ), vcvtq_f32_s32( ixL[ hL ] ) );
        const float32x4_t fyL = vsubq_f32( vld1q_f32( syA + 4 * hL ), vcvtq_f32_s32( iyL[ hL ] ) );
        const float32x4_t gxL = vsubq_f32( unitL, fxL ), gyL = vsubq_f32( unitL, fyL );
        const float32x4_t topL = vaddq_f32( vmulq_f32( p01F, fxL ), vmulq_f32( p00F, gxL ) );
        const float32x4_t bottomL = vaddq_f32( vmulq_f32( p11F, fxL ), vmulq_f32( p10F, gxL ) );
        const float32x4_t insideL = vaddq_f32( vmulq_f32( bottomL, fyL ), vmulq_f32( topL, gyL ) );
        const float32x4_t verticalL = vaddq_f32( vmulq_f32( p10F, fyL ), vmulq_f32( p00F, gyL ) );
        // Inside or along a column edge by the row's state; along a row edge
        // the upper blend (or the pixel at a corner).
        const float32x4_t innerL = vbslq_f32( columnEdgeL[ hL ], verticalL, insideL );
        const float32x4_t outerL = vbslq_f32( columnEdgeL[ hL ], p00F, topL );
        const int32x4_t valueL = nearestIntsNeon( vbslq_f32( rowEdgeL[ hL ], outerL, innerL ) );
        valuesL[ hL ] = vmovn_u32( vreinterpretq_u32_s32( valueL ) );
    }
    // The low byte of each value, as uint8( nearestInt( v ) ).
    vst1_u8( dstA, vmovn_u16( vcombine_u16( valuesL[ 0 ], valuesL[ 1 ] ) ) );
}

#endif

// The float warp 8 samples at a time by samplesA: the positions of a run of
// columns as the running sums, four rows at a time (four independent chains
// of additions, each the portable body's), the rest of a run the portable
// way.
template< class Samples >
void warpFloatBlocks( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA, int32 widthA,
                      int32 heightA, uint8* dstA, Samples samplesA )
{
    const float xxL = mapA.matE.xxE, xyL = mapA.matE.xyE, yxL = mapA.matE.yxE, yyL = mapA.matE.yyE;
    constexpr int32 runL = 64, rowsL = 4;
    float sxsL[ rowsL ][ runL ], sysL[ rowsL ][ runL ];
    for( int32 yL = 0; yL < heightA; yL += rowsL )
    {
        const int32 groupL = heightA - yL < rowsL ? heightA - yL : rowsL;
        float sxL[ rowsL ], syL[ rowsL ];
        for( int32 gL = 0; gL < rowsL; ++gL )
        {
            sxL[ gL ] = mapA.vecE.xE + xyL * float( yL + gL );
            syL[ gL ] = mapA.vecE.yE + yyL * float( yL + gL );
        }
        for( int32 xL = 0; xL < widthA; )
        {
            const int32 countL = widthA - xL < runL ? widthA - xL : runL;
            for( int32 iL = 0; iL < countL; ++iL )
                for( int32 gL = 0; gL < rowsL; ++gL )
                {
                    sxsL[ gL ][ iL ] = sxL[ gL ];
                    sysL[ gL ][ iL ] = syL[ gL ];
                    sxL[ gL ] += xxL;
                    syL[ gL ] += yxL;
                }
            for( int32 gL = 0; gL < groupL; ++gL )
            {
                uint8* dL = dstA + int64( yL + gL ) * widthA + xL;
                int32 iL = 0;
                for( ; iL + 8 <= countL; iL += 8 ) samplesA( sxsL[ gL ] + iL, sysL[ gL ] + iL, dL + iL );
                for( ; iL < countL; ++iL )
                    dL[ iL ] = floatSample( srcA, srcWidthA, srcHeightA, sxsL[ gL ][ iL ], sysL[ gL ][ iL ] );
            }
            xL += countL;
        }
    }
}

} // namespace

void eim_warpFloatPortable( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA,
                            int32 widthA, int32 heightA, uint8* dstA )
{
    warpRows( mapA, widthA, heightA, dstA,
              [ & ]( float sxA, float syA ) { return floatSample( srcA, srcWidthA, srcHeightA, sxA, syA ); } );
}

void eim_warpFloatPixels( const float* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA,
                          int32 widthA, int32 heightA, float* dstA )
{
    warpRows( mapA, widthA, heightA, dstA, [ & ]( float sxA, float syA ) {
        return sampleAt( srcA, srcWidthA, srcHeightA, sxA, syA, []( float vA ) { return vA; } );
    } );
}

void eim_warpFloat( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA, int32 widthA,
                    int32 heightA, uint8* dstA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() && int64( srcWidthA ) * srcHeightA >= 4 )
    {
        warpFloatBlocks( srcA, srcWidthA, srcHeightA, mapA, widthA, heightA, dstA,
                         [ srcA, srcWidthA, srcHeightA ]( const float* sxA, const float* syA, uint8* dA ) {
                             floatSamplesAvx2( srcA, srcWidthA, srcHeightA, sxA, syA, dA );
                         } );
        return;
    }
#elif defined( __ARM_NEON )
    warpFloatBlocks( srcA, srcWidthA, srcHeightA, mapA, widthA, heightA, dstA,
                     [ srcA, srcWidthA, srcHeightA ]( const float* sxA, const float* syA, uint8* dA ) {
                         floatSamplesNeon( srcA, srcWidthA, srcHeightA, sxA, syA, dA );
                     } );
    return;
#endif
    eim_warpFloatPortable( srcA, srcWidthA, srcHeightA, mapA, widthA, heightA, dstA );
}

eim_Image& eim_ByteImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA )
{
    const bool colourL = imageA.isA( ebs_classRow( eim_ID_RGB_BYTE_IMAGE ) );
    if( !imageA.isA( staticClassId() ) && !colourL )
        throw ert_Error( "warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument" );
    eim_checkSize( widthA, heightA,
                   "eim_Image& eim_ByteImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, "
                   "int32 heightA )" );
    // A colour source by its luminance; this image as a copy of itself.
    eim_ByteImage ownL;
    const eim_ByteImage* srcL = colourL ? nullptr : static_cast< const eim_ByteImage* >( &imageA );
    if( srcL == nullptr || srcL == this )
    {
        ownL = imageA;
        srcL = &ownL;
    }
    size( widthA, heightA );
    if( size() == 0 ) return *this;
    if( srcL->width() == 0 || srcL->height() == 0 )
    {
        fill( 0 );
        return *this;
    }
    ets_Float2DAlt inverseL( altA );
    inverseL.invert();
    eim_warpFloat( srcL->data(), srcL->width(), srcL->height(), inverseL, widthA, heightA, data() );
    return *this;
}

// ================================================================ fixed-point kernels

namespace
{

inline uint32 bilinear16( const uint8* r0A, const uint8* r1A, int64 ixA, uint32 fxA, uint32 fyA )
{
    const uint32 topL = ( ( 65536 - fxA ) * r0A[ ixA ] + 2048 + fxA * r0A[ ixA + 1 ] ) >> 12;
    const uint32 bottomL = ( ( 65536 - fxA ) * r1A[ ixA ] + 2048 + fxA * r1A[ ixA + 1 ] ) >> 12;
    return ( ( 65536 - fyA ) * topL + 0x80000 + fyA * bottomL ) >> 20;
}

// Columns firstA to widthA of every row, the portable way. Positions run as
// unsigned words: inside the source they are below 2^31, and a step past the
// last column may wrap without harm.
void bilinearInsideFrom( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 firstA, int32 widthA,
                         int32 heightA, uint8* dstA )
{
    const uint32 xxL = uint32( mapA.xx ), yxL = uint32( mapA.yx );
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        uint32 pxL = uint32( mapA.tx + rL * mapA.xy + firstA * mapA.xx );
        uint32 pyL = uint32( mapA.ty + rL * mapA.yy + firstA * mapA.yx );
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 cL = firstA; cL < widthA; ++cL, pxL += xxL, pyL += yxL )
        {
            const uint8* r0L = srcA + int64( pyL >> 16 ) * srcWidthA;
            dL[ cL ] = uint8( bilinear16( r0L, r0L + srcWidthA, pxL >> 16, pxL & 0xFFFF, pyL & 0xFFFF ) );
        }
    }
}

#if defined( __x86_64__ ) || defined( __i386__ )

// The 16.16 positions of columns 0 to 7 of row rA as 32-bit lanes (they
// wrap as the portable body's unsigned words).
__attribute__( ( target( "avx2" ) ) ) inline void rowPositionsAvx2( const eim_FixedMap& mapA, int32 rA, __m256i& pxA,
                                                                      __m256i& pyA )
{
    const __m256i columnsL = _mm256_setr_epi32( 0, 1, 2, 3, 4, 5, 6, 7 );
    pxA = _mm256_add_epi32( _mm256_set1_epi32( int32( uint32( mapA.tx + rA * mapA.xy ) ) ),
                            _mm256_mullo_epi32( columnsL, _mm256_set1_epi32( int32( uint32( mapA.xx ) ) ) ) );
    pyA = _mm256_add_epi32( _mm256_set1_epi32( int32( uint32( mapA.ty + rA * mapA.yy ) ) ),
                            _mm256_mullo_epi32( columnsL, _mm256_set1_epi32( int32( uint32( mapA.yx ) ) ) ) );
}

// 8 columns per step: the positions as 32-bit lanes, the two pixels of the
// upper row gathered as the low bytes of a word at the pixel, those of the
// lower row as the high bytes of a word two bytes before it (so that no
// word reaches past the source: the fast path keeps every pixel off the
// last row and column), then the same two-stage arithmetic in 32-bit lanes.
// Returns the columns done per row.
__attribute__( ( target( "avx2" ) ) ) int32 bilinearInsideAvx2( const uint8* srcA, int32 srcWidthA,
                                                                  const eim_FixedMap& mapA, int32 widthA, int32 heightA,
                                                                  uint8* dstA )
{
    const int32 blocksL = widthA / 8;
    if( blocksL == 0 ) return 0;
    const int* baseL = reinterpret_cast< const int* >( srcA );
    const __m256i stepXL = _mm256_set1_epi32( int32( uint32( mapA.xx ) * 8u ) );
    const __m256i stepYL = _mm256_set1_epi32( int32( uint32( mapA.yx ) * 8u ) );
    const __m256i widthL = _mm256_set1_epi32( srcWidthA );
    const __m256i belowL = _mm256_set1_epi32( srcWidthA - 2 );
    const __m256i fractionL = _mm256_set1_epi32( 0xFFFF );
    const __m256i byteL = _mm256_set1_epi32( 0xFF );
    const __m256i oneL = _mm256_set1_epi32( 65536 );
    const __m256i half12L = _mm256_set1_epi32( 2048 );
    const __m256i half20L = _mm256_set1_epi32( 0x80000 );
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        __m256i pxL, pyL;
        rowPositionsAvx2( mapA, rL, pxL, pyL );
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 bL = 0; bL < blocksL; ++bL )
        {
            const __m256i fxL = _mm256_and_si256( pxL, fractionL ), fyL = _mm256_and_si256( pyL, fractionL );
            const __m256i offsetL =
                _mm256_add_epi32( _mm256_mullo_epi32( _mm256_srli_epi32( pyL, 16 ), widthL ), _mm256_srli_epi32( pxL, 16 ) );
            const __m256i upperL = _mm256_i32gather_epi32( baseL, offsetL, 1 );
            const __m256i lowerL = _mm256_i32gather_epi32( baseL, _mm256_add_epi32( offsetL, belowL ), 1 );
            const __m256i aL = _mm256_and_si256( upperL, byteL );
            const __m256i bL2 = _mm256_and_si256( _mm256_srli_epi32( upperL, 8 ), byteL );
            const __m256i cL = _mm256_and_si256( _mm256_srli_epi32( lowerL, 16 ), byteL );
            const __m256i dL2 = _mm256_srli_epi32( lowerL, 24 );
            const __m256i gxL = _mm256_sub_epi32( oneL, fxL );
            const __m256i topL = _mm256_srli_epi32(
                _mm256_add_epi32( _mm256_add_epi32( _mm256_mullo_epi32( gxL, aL ), half12L ), _mm256_mullo_epi32( fxL, bL2 ) ),
                12 );
            const __m256i bottomL = _mm256_srli_epi32(
                _mm256_add_epi32( _mm256_add_epi32( _mm256_mullo_epi32( gxL, cL ), half12L ), _mm256_mullo_epi32( fxL, dL2 ) ),
                12 );
            const __m256i valueL = _mm256_srli_epi32(
                _mm256_add_epi32( _mm256_add_epi32( _mm256_mullo_epi32( _mm256_sub_epi32( oneL, fyL ), topL ), half20L ),
                                  _mm256_mullo_epi32( fyL, bottomL ) ),
                20 );
            storeEightBytesAvx2( valueL, dL + 8 * bL );
            pxL = _mm256_add_epi32( pxL, stepXL );
            pyL = _mm256_add_epi32( pyL, stepYL );
        }
    }
    return blocksL * 8;
}

// Nearest pixels of 8 columns per step: the rounded positions in 32-bit
// lanes, each pixel the byte of the word at it (or at the last word of the
// source, sizeA >= 4 bytes, shifted). Returns the columns done per row.
__attribute__( ( target( "avx2" ) ) ) int32 nearestInsideAvx2( const uint8* srcA, int32 srcWidthA, int32 sizeA,
                                                                 const eim_FixedMap& mapA, int32 widthA, int32 heightA,
                                                                 uint8* dstA )
{
    const int32 blocksL = widthA / 8;
    if( blocksL == 0 || sizeA < 4 ) return 0;
    const int* baseL = reinterpret_cast< const int* >( srcA );
    const __m256i stepXL = _mm256_set1_epi32( int32( uint32( mapA.xx ) * 8u ) );
    const __m256i stepYL = _mm256_set1_epi32( int32( uint32( mapA.yx ) * 8u ) );
    const __m256i widthL = _mm256_set1_epi32( srcWidthA );
    const __m256i lastWordL = _mm256_set1_epi32( sizeA - 4 );
    const __m256i oneL = _mm256_set1_epi32( 1 );
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        __m256i pxL, pyL;
        rowPositionsAvx2( mapA, rL, pxL, pyL );
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 bL = 0; bL < blocksL; ++bL )
        {
            const __m256i ixL = _mm256_srai_epi32( _mm256_add_epi32( _mm256_srai_epi32( pxL, 15 ), oneL ), 1 );
            const __m256i iyL = _mm256_srai_epi32( _mm256_add_epi32( _mm256_srai_epi32( pyL, 15 ), oneL ), 1 );
            const __m256i offsetL = _mm256_add_epi32( _mm256_mullo_epi32( iyL, widthL ), ixL );
            const __m256i startL = _mm256_min_epi32( offsetL, lastWordL );
            const __m256i wordsL = _mm256_i32gather_epi32( baseL, startL, 1 );
            const __m256i valueL = _mm256_and_si256(
                _mm256_srlv_epi32( wordsL, _mm256_slli_epi32( _mm256_sub_epi32( offsetL, startL ), 3 ) ),
                _mm256_set1_epi32( 0xFF ) );
            storeEightBytesAvx2( valueL, dL + 8 * bL );
            pxL = _mm256_add_epi32( pxL, stepXL );
            pyL = _mm256_add_epi32( pyL, stepYL );
        }
    }
    return blocksL * 8;
}

#elif defined( __ARM_NEON )

static_assert( __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the NEON warp bodies read pixel pairs as halfwords" );

// ( ( 65536 - f ) a + 2^( S - 1 ) + f b ) >> S per lane, as 65536 a - f a +
// f b (every term and sum below 2^32 for values below 2^12 and 16-bit
// fractions) with a rounding shift.
template< int S >
inline uint32x4_t blendFixed( uint16x4_t aA, uint16x4_t bA, uint16x4_t fA )
{
    return vrshrq_n_u32( vmlal_u16( vmlsl_u16( vshll_n_u16( aA, 16 ), fA, aA ), fA, bA ), S );
}

inline uint16x8_t blend12( uint16x8_t aA, uint16x8_t bA, uint16x8_t fA )
{
    return vcombine_u16( vmovn_u32( blendFixed< 12 >( vget_low_u16( aA ), vget_low_u16( bA ), vget_low_u16( fA ) ) ),
                         vmovn_u32( blendFixed< 12 >( vget_high_u16( aA ), vget_high_u16( bA ), vget_high_u16( fA ) ) ) );
}

// Calls blockA( px, py, dst ) for every 8 columns of every row of a widthA x
// heightA patch: px[ 0 ], py[ 0 ] the 16.16 positions of the block's first
// 4 columns, px[ 1 ], py[ 1 ] those of the next 4, as unsigned 32-bit lanes
// (they wrap as the portable body's words), dst the block's first output.
// Returns the columns done per row.
template< class Block >
int32 eachBlockNeon( const eim_FixedMap& mapA, int32 widthA, int32 heightA, uint8* dstA, Block blockA )
{
    const int32 blocksL = widthA / 8;
    static const uint32 columnsS[ 4 ] = { 0, 1, 2, 3 };
    const uint32x4_t columnsL = vld1q_u32( columnsS );
    const uint32x4_t stepXL = vdupq_n_u32( 4u * uint32( mapA.xx ) ), stepYL = vdupq_n_u32( 4u * uint32( mapA.yx ) );
    for( int32 rL = 0; rL < heightA && blocksL > 0; ++rL )
    {
        uint32x4_t pxL[ 2 ], pyL[ 2 ];
        pxL[ 0 ] = vmlaq_n_u32( vdupq_n_u32( uint32( mapA.tx + rL * mapA.xy ) ), columnsL, uint32( mapA.xx ) );
        pyL[ 0 ] = vmlaq_n_u32( vdupq_n_u32( uint32( mapA.ty + rL * mapA.yy ) ), columnsL, uint32( mapA.yx ) );
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 bL = 0; bL < blocksL; ++bL )
        {
            pxL[ 1 ] = vaddq_u32( pxL[ 0 ], stepXL );
            pyL[ 1 ] = vaddq_u32( pyL[ 0 ], stepYL );
            blockA( pxL, pyL, dL + 8 * bL );
            pxL[ 0 ] = vaddq_u32( pxL[ 1 ], stepXL );
            pyL[ 0 ] = vaddq_u32( pyL[ 1 ], stepYL );
        }
    }
    return blocksL * 8;
}

// 8 columns per step: the positions and offsets in 32-bit lanes, both
// pixels of each row loaded as one halfword per column, then the same
// two-stage arithmetic in 16-bit lanes widened to 32 bits. Returns the
// columns done per row.
int32 bilinearInsideNeon( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA, int32 heightA,
                          uint8* dstA )
{
    const uint32x4_t widthL = vdupq_n_u32( uint32( srcWidthA ) );
    const uint16x8_t byteL = vdupq_n_u16( 0xFF );
    return eachBlockNeon( mapA, widthA, heightA, dstA,
                          [ srcA, srcWidthA, widthL, byteL ]( const uint32x4_t* pxA, const uint32x4_t* pyA, uint8* dA ) {
        uint32 offsetsL[ 8 ];
        for( int32 hL = 0; hL < 2; ++hL )
            vst1q_u32( offsetsL + 4 * hL, vmlaq_u32( vshrq_n_u32( pxA[ hL ], 16 ), vshrq_n_u32( pyA[ hL ], 16 ), widthL ) );
        uint16 upperL[ 8 ], lowerL[ 8 ];
        for( int32 kL = 0; kL < 8; ++kL )
        {
            const uint8* pL = srcA + offsetsL[ kL ];
            std::memcpy( upperL + kL, pL, 2 );
            std::memcpy( lowerL + kL, pL + srcWidthA, 2 );
        }
        const uint16x8_t fxL = vcombine_u16( vmovn_u32( pxA[ 0 ] ), vmovn_u32( pxA[ 1 ] ) );
        const uint16x8_t fyL = vcombine_u16( vmovn_u32( pyA[ 0 ] ), vmovn_u32( pyA[ 1 ] ) );
        const uint16x8_t upL = vld1q_u16( upperL ), loL = vld1q_u16( lowerL );
        const uint16x8_t topL = blend12( vandq_u16( upL, byteL ), vshrq_n_u16( upL, 8 ), fxL );
        const uint16x8_t bottomL = blend12( vandq_u16( loL, byteL ), vshrq_n_u16( loL, 8 ), fxL );
        const uint32x4_t lowValuesL = blendFixed< 20 >( vget_low_u16( topL ), vget_low_u16( bottomL ), vget_low_u16( fyL ) );
        const uint32x4_t highValuesL = blendFixed< 20 >( vget_high_u16( topL ), vget_high_u16( bottomL ), vget_high_u16( fyL ) );
        vst1_u8( dA, vmovn_u16( vcombine_u16( vmovn_u32( lowValuesL ), vmovn_u32( highValuesL ) ) ) );
    } );
}

// Nearest pixels of 8 columns per step: the rounded positions (halves up)
// and their offsets in 32-bit lanes, the bytes loaded one by one. Returns
// the columns done per row.
int32 nearestInsideNeon( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA, int32 heightA,
                         uint8* dstA )
{
    const int32x4_t widthL = vdupq_n_s32( srcWidthA ), oneL = vdupq_n_s32( 1 );
    return eachBlockNeon( mapA, widthA, heightA, dstA,
                          [ srcA, widthL, oneL ]( const uint32x4_t* pxA, const uint32x4_t* pyA, uint8* dA ) {
        int32 atL[ 8 ];
        for( int32 hL = 0; hL < 2; ++hL )
        {
            const int32x4_t ixL = vshrq_n_s32( vaddq_s32( vshrq_n_s32( vreinterpretq_s32_u32( pxA[ hL ] ), 15 ), oneL ), 1 );
            const int32x4_t iyL = vshrq_n_s32( vaddq_s32( vshrq_n_s32( vreinterpretq_s32_u32( pyA[ hL ] ), 15 ), oneL ), 1 );
            vst1q_s32( atL + 4 * hL, vmlaq_s32( ixL, iyL, widthL ) );
        }
        for( int32 kL = 0; kL < 8; ++kL ) dA[ kL ] = srcA[ atL[ kL ] ];
    } );
}

#endif

// Nearest pixels of columns firstA to widthA; clampA sends every index
// through the clamping.
void nearestFrom( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA, int32 firstA,
                  int32 widthA, int32 heightA, bool clampA, uint8* dstA );

} // namespace

void eim_warpBilinearInsidePortable( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA,
                                     int32 heightA, uint8* dstA )
{
    bilinearInsideFrom( srcA, srcWidthA, mapA, 0, widthA, heightA, dstA );
}

void eim_warpBilinearInside( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA,
                             int32 heightA, uint8* dstA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = bilinearInsideAvx2( srcA, srcWidthA, mapA, widthA, heightA, dstA );
#elif defined( __ARM_NEON )
    doneL = bilinearInsideNeon( srcA, srcWidthA, mapA, widthA, heightA, dstA );
#endif
    if( doneL < widthA ) bilinearInsideFrom( srcA, srcWidthA, mapA, doneL, widthA, heightA, dstA );
}

void eim_warpNearestInsidePortable( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA,
                                    int32 widthA, int32 heightA, uint8* dstA )
{
    nearestFrom( srcA, srcWidthA, srcHeightA, mapA, 0, widthA, heightA, false, dstA );
}

void eim_warpNearestInside( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA,
                            int32 widthA, int32 heightA, uint8* dstA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() )
        doneL = nearestInsideAvx2( srcA, srcWidthA, srcWidthA * srcHeightA, mapA, widthA, heightA, dstA );
#elif defined( __ARM_NEON )
    doneL = nearestInsideNeon( srcA, srcWidthA, mapA, widthA, heightA, dstA );
#endif
    if( doneL < widthA ) nearestFrom( srcA, srcWidthA, srcHeightA, mapA, doneL, widthA, heightA, false, dstA );
}

namespace
{

// Every pixel with the border rules, in 64-bit positions: outside the source
// the edge rows and columns repeat.
void bilinearBorder( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA, int32 widthA,
                     int32 heightA, uint8* dstA )
{
    const int64 lastXL = srcWidthA - 1, lastYL = srcHeightA - 1;
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        int64 pxL = mapA.tx + rL * mapA.xy, pyL = mapA.ty + rL * mapA.yy;
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 cL = 0; cL < widthA; ++cL, pxL += mapA.xx, pyL += mapA.yx )
        {
            const int64 ixL = pxL >> 16, iyL = pyL >> 16;
            const uint32 fxL = uint32( pxL & 0xFFFF ), fyL = uint32( pyL & 0xFFFF );
            if( iyL < 0 || iyL >= lastYL )
            {
                const uint8* rowL = srcA + ( iyL < 0 ? 0 : lastYL ) * srcWidthA;
                if( ixL < 0 )
                    dL[ cL ] = rowL[ 0 ];
                else if( ixL >= lastXL )
                    dL[ cL ] = rowL[ lastXL ];
                else
                    dL[ cL ] = uint8( ( rowL[ ixL ] * ( 65536 - fxL ) + 32768 + fxL * rowL[ ixL + 1 ] ) >> 16 );
                continue;
            }
            const uint8* r0L = srcA + iyL * srcWidthA;
            const uint8* r1L = r0L + srcWidthA;
            if( ixL < 0 || ixL >= lastXL )
            {
                const int64 columnL = ixL < 0 ? 0 : lastXL;
                dL[ cL ] = uint8( ( r0L[ columnL ] * ( 65536 - fyL ) + 32768 + fyL * r1L[ columnL ] ) >> 16 );
                continue;
            }
            dL[ cL ] = uint8( bilinear16( r0L, r1L, ixL, fxL, fyL ) );
        }
    }
}

// The nearest index of a 16.16 position: halves round up.
inline int64 nearestIndex( int64 positionA )
{
    return ( ( positionA >> 15 ) + 1 ) >> 1;
}

void nearestFrom( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA, int32 firstA,
                  int32 widthA, int32 heightA, bool clampA, uint8* dstA )
{
    const int64 lastXL = srcWidthA - 1, lastYL = srcHeightA - 1;
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        int64 pxL = mapA.tx + rL * mapA.xy + firstA * mapA.xx, pyL = mapA.ty + rL * mapA.yy + firstA * mapA.yx;
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 cL = firstA; cL < widthA; ++cL, pxL += mapA.xx, pyL += mapA.yx )
        {
            int64 ixL = nearestIndex( pxL ), iyL = nearestIndex( pyL );
            if( clampA )
            {
                ixL = ixL < 0 ? 0 : ( ixL > lastXL ? lastXL : ixL );
                iyL = iyL < 0 ? 0 : ( iyL > lastYL ? lastYL : iyL );
            }
            dL[ cL ] = srcA[ iyL * srcWidthA + ixL ];
        }
    }
}

enum class Sampling
{
    bilinear,
    nearest,
};

// An inverse entry in 16.16: ( v 65536 + 0.5 ) as a float sum, truncated.
// Entries are kept within +-2^40 (a step of 2^24 pixels, far beyond any
// source), so that positions stay exact in 64 bits; false for a value that
// is not finite.
bool toFixed( float valueA, int64& fixedA )
{
    const float sumL = valueA * 65536.0f + 0.5f;
    if( !std::isfinite( sumL ) ) return false;
    constexpr float limitL = 1099511627776.0f; // 2^40
    fixedA = int64( sumL < -limitL ? -limitL : ( sumL > limitL ? limitL : sumL ) );
    return true;
}

void filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                 int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, bool coordAdjustA, Sampling samplingA,
                 const char* signatureA )
{
    // 1. The limits, in this order.
    if( srcImageA.width() > 32768 ) throw ert_Error( "%s:\nsrcImageA.width() (%i) > 32768", signatureA, srcImageA.width() );
    if( srcImageA.height() > 32768 )
        throw ert_Error( "%s:\nsrcImageA.height() (%i) > 32768", signatureA, srcImageA.height() );
    if( widthA > 32768 ) throw ert_Error( "%s:\nwidthA (%i) > 32768", signatureA, widthA );
    if( heightA > 32768 ) throw ert_Error( "%s:\nheightA (%i) > 32768", signatureA, heightA );
    eim_checkSize( widthA, heightA, signatureA );

    // 2. and 3. The inverse map in 16.16; a degenerate one gives zeros.
    ets_Float2DAlt inverseL( altA );
    inverseL.invert();
    eim_FixedMap mapL;
    const bool finiteL = toFixed( inverseL.matE.xxE, mapL.xx ) && toFixed( inverseL.matE.xyE, mapL.xy ) &&
                         toFixed( inverseL.matE.yxE, mapL.yx ) && toFixed( inverseL.matE.yyE, mapL.yy ) &&
                         toFixed( inverseL.vecE.xE, mapL.tx ) && toFixed( inverseL.vecE.yE, mapL.ty );
    int32 srcWidthL = srcImageA.width(), srcHeightL = srcImageA.height();
    if( srcWidthL == 0 || srcHeightL == 0 || altA.matE.det() == 0.0f || !finiteL )
    {
        dstImageA.size( widthA, heightA );
        dstImageA.fill( 0 );
        return;
    }
    if( coordAdjustA && samplingA == Sampling::bilinear )
    {
        mapL.tx += ( mapL.xx + mapL.xy - 65535 ) >> 1;
        mapL.ty += ( mapL.yx + mapL.yy - 65535 ) >> 1;
    }

    // 4. How often the covered region is halved first.
    int32 kL = 0;
    int64 x0L = 0, y0L = 0, regionWidthL = 0, regionHeightL = 0;
    if( scaleThresholdA > 0.0f )
    {
        const int64 aL = std::max( std::abs( mapL.xx ), std::abs( mapL.yx ) );
        const int64 bL = std::max( std::abs( mapL.xy ), std::abs( mapL.yy ) );
        const int64 sL = std::min( aL, bL );
        const int64 tL = eim_unsignedTruncation( scaleThresholdA * 65536.0f );
        while( ( sL >> kL ) > tL ) ++kL;
        while( kL > 0 && ( srcWidthL >> kL ) <= 1 ) --kL;
        while( kL > 0 && ( srcHeightL >> kL ) <= 1 ) --kL;
        if( kL > 0 )
        {
            // The region the patch's corners cover, plus two pixels.
            int64 minXL = INT64_MAX, maxXL = INT64_MIN, minYL = INT64_MAX, maxYL = INT64_MIN;
            for( int64 cL : { int64( 0 ), int64( widthA ) } )
                for( int64 rL : { int64( 0 ), int64( heightA ) } )
                {
                    const int64 xL = mapL.tx + cL * mapL.xx + rL * mapL.xy;
                    const int64 yL = mapL.ty + cL * mapL.yx + rL * mapL.yy;
                    minXL = std::min( minXL, xL ), maxXL = std::max( maxXL, xL );
                    minYL = std::min( minYL, yL ), maxYL = std::max( maxYL, yL );
                }
            x0L = std::clamp< int64 >( minXL >> 16, 0, srcWidthL );
            y0L = std::clamp< int64 >( minYL >> 16, 0, srcHeightL );
            const int64 x1L = std::max< int64 >( ( maxXL >> 16 ) + 2, 0 );
            const int64 y1L = std::max< int64 >( ( maxYL >> 16 ) + 2, 0 );
            regionWidthL = x1L > srcWidthL ? srcWidthL - x0L : x1L - x0L;
            regionHeightL = y1L > srcHeightL ? srcHeightL - y0L : y1L - y0L;
            while( kL > 0 && ( regionWidthL >> kL ) <= 1 ) --kL;
            while( kL > 0 && ( regionHeightL >> kL ) <= 1 ) --kL;
        }
    }

    // 5. and 6. The pixels to sample from.
    const uint8* pixelsL = srcImageA.data();
    if( kL > 0 )
    {
        int32 wL = int32( regionWidthL >> 1 ), hL = int32( regionHeightL >> 1 );
        bufA.size( wL * hL );
        eim_meanOf2x2( pixelsL + y0L * srcWidthL + x0L, srcWidthL, wL, hL, 1, bufA.data(), wL );
        for( int32 iL = 1; iL < kL; ++iL )
        {
            eim_meanOf2x2( bufA.data(), wL, wL >> 1, hL >> 1, 1, bufA.data(), wL >> 1 );
            wL >>= 1;
            hL >>= 1;
        }
        pixelsL = bufA.data();
        srcWidthL = wL;
        srcHeightL = hL;
        mapL.tx = ( mapL.tx - x0L * 65536 ) >> kL;
        mapL.ty = ( mapL.ty - y0L * 65536 ) >> kL;
        mapL.xx >>= kL, mapL.xy >>= kL, mapL.yx >>= kL, mapL.yy >>= kL;
    }
    else if( &dstImageA == &srcImageA )
    {
        bufA.size( srcImageA.size() );
        std::memcpy( bufA.data(), pixelsL, size_t( srcImageA.size() ) );
        pixelsL = bufA.data();
    }
    dstImageA.size( widthA, heightA );
    if( widthA == 0 || heightA == 0 ) return;

    // 7. One corner test for the patch.
    bool insideL = true;
    for( int64 cL : { int64( 0 ), int64( widthA - 1 ) } )
        for( int64 rL : { int64( 0 ), int64( heightA - 1 ) } )
        {
            const int64 xL = mapL.tx + cL * mapL.xx + rL * mapL.xy;
            const int64 yL = mapL.ty + cL * mapL.yx + rL * mapL.yy;
            if( samplingA == Sampling::bilinear )
                insideL = insideL && ( xL >> 16 ) >= 0 && ( xL >> 16 ) < srcWidthL - 1 && ( yL >> 16 ) >= 0 &&
                          ( yL >> 16 ) < srcHeightL - 1;
            else
                insideL = insideL && nearestIndex( xL ) >= 0 && nearestIndex( xL ) <= srcWidthL - 1 &&
                          nearestIndex( yL ) >= 0 && nearestIndex( yL ) <= srcHeightL - 1;
        }
    if( samplingA == Sampling::bilinear )
    {
        if( insideL )
            eim_warpBilinearInside( pixelsL, srcWidthL, mapL, widthA, heightA, dstImageA.data() );
        else
            bilinearBorder( pixelsL, srcWidthL, srcHeightL, mapL, widthA, heightA, dstImageA.data() );
    }
    else
    {
        if( insideL )
            eim_warpNearestInside( pixelsL, srcWidthL, srcHeightL, mapL, widthA, heightA, dstImageA.data() );
        else
            nearestFrom( pixelsL, srcWidthL, srcHeightL, mapL, 0, widthA, heightA, true, dstImageA.data() );
    }
}

} // namespace

void eim_filterWarpInterpolation( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA,
                                  int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA,
                                  bool coordAdjustA )
{
    filterWarp( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA, coordAdjustA, Sampling::bilinear,
                "void eim_filterWarpInterpolation( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const "
                "ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, bool "
                "coordAdjustA )" );
}

void eim_filterWarpPixelReplication( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA,
                                     const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA,
                                     float scaleThresholdA )
{
    filterWarp( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA, false, Sampling::nearest,
                "void eim_filterWarpPixelReplication( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const "
                "ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA )" );
}

void eim_filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                     int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, bool interpolateA, bool coordAdjustA )
{
    if( interpolateA )
        eim_filterWarpInterpolation( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA, coordAdjustA );
    else
        eim_filterWarpPixelReplication( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA );
}

void eim_filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                     int32 heightA, float scaleThresholdA, bool interpolateA, bool coordAdjustA )
{
    ebs_ByteArr bufferL;
    eim_filterWarp( dstImageA, srcImageA, altA, widthA, heightA, bufferL, scaleThresholdA, interpolateA, coordAdjustA );
}
