#include "v_LocalFeature/ScaleByteImage.h"

#include <cmath>
#include <cstring>

#include "Basic/Error.h"
#include "Image/ByteImage.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

namespace
{

constexpr const char* scaleSignatureS = "void vlf_scaleByteImage( const eim_ByteImage& srcA, double factorA, eim_ByteImage& dstA )";

void scaleRowsFrom( const uint8* r0A, const uint8* r1A, int32 firstA, int32 widthA, uint32 fyA, uint16* bufA )
{
    const uint32 w0L = 65536u - fyA;
    for( int32 xL = firstA; xL < widthA; ++xL )
        bufA[ xL ] = uint16( ( w0L * r0A[ xL ] + fyA * r1A[ xL ] ) >> 10 );
}

void scaleColumnsFrom( const uint16* bufA, const int32* indexA, const int32* fractionA, int32 firstA, int32 widthA,
                       uint8* dstA )
{
    for( int32 xL = firstA; xL < widthA; ++xL )
    {
        const uint16* pL = bufA + indexA[ xL ];
        const uint32 fL = uint32( fractionA[ xL ] );
        dstA[ xL ] = uint8( ( ( 65536u - fL ) * pL[ 0 ] + fL * pL[ 1 ] ) >> 22 );
    }
}

#if defined( __x86_64__ ) || defined( __i386__ )

// 16 outputs per step in 16-bit lanes. The sum is 65536 a + fy d (d = b -
// a), so the output is 64 a + floor( fy ( 64 d ) / 65536 ): the high half of
// 64 d times fy, taken unsigned and corrected by fy where 64 d is negative.
// Returns the outputs done.
__attribute__( ( target( "avx2" ) ) ) int32 scaleRowsAvx2( const uint8* r0A, const uint8* r1A, int32 widthA,
                                                             uint32 fyA, uint16* bufA )
{
    const int32 blocksL = widthA / 16;
    const __m256i fyL = _mm256_set1_epi16( int16( uint16( fyA ) ) );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        const __m256i aL = _mm256_cvtepu8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( r0A + 16 * bL ) ) );
        const __m256i bWordsL = _mm256_cvtepu8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( r1A + 16 * bL ) ) );
        const __m256i dL = _mm256_slli_epi16( _mm256_sub_epi16( bWordsL, aL ), 6 );
        const __m256i highL =
            _mm256_sub_epi16( _mm256_mulhi_epu16( dL, fyL ), _mm256_and_si256( _mm256_srai_epi16( dL, 15 ), fyL ) );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( bufA + 16 * bL ),
                             _mm256_add_epi16( _mm256_slli_epi16( aL, 6 ), highL ) );
    }
    return blocksL * 16;
}

// The pairs ( buf[ i ], buf[ i + 1 ] ) as one word each, for i < widthA
// (the buffer holds widthA + 1 values).
__attribute__( ( target( "avx2" ) ) ) void pairWordsAvx2( const uint16* bufA, int32 widthA, uint32* pairsA )
{
    int32 iL = 0;
    for( ; iL + 16 <= widthA; iL += 16 )
    {
        const __m256i aL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( bufA + iL ) );
        const __m256i bL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( bufA + iL + 1 ) );
        const __m256i lowL = _mm256_unpacklo_epi16( aL, bL );
        const __m256i highL = _mm256_unpackhi_epi16( aL, bL );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( pairsA + iL ), _mm256_permute2x128_si256( lowL, highL, 0x20 ) );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( pairsA + iL + 8 ), _mm256_permute2x128_si256( lowL, highL, 0x31 ) );
    }
    for( ; iL < widthA; ++iL ) pairsA[ iL ] = uint32( bufA[ iL ] ) | ( uint32( bufA[ iL + 1 ] ) << 16 );
}

// The pair words of 8 outputs: from the 32 words at the first tap's
// position by four lane permutations when the taps lie within them, else
// by a gather.
__attribute__( ( target( "avx2" ) ) ) inline __m256i tapPairsAvx2( const uint32* pairsA, const int32* indexA )
{
    const int32 baseL = indexA[ 0 ];
    const int32 spanL = indexA[ 7 ] - baseL;
    const __m256i indexL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( indexA ) );
    if( spanL > 31 ) return _mm256_i32gather_epi32( reinterpret_cast< const int* >( pairsA ), indexL, 4 );
    const uint32* pL = pairsA + baseL;
    const __m256i offsetL = _mm256_sub_epi32( indexL, _mm256_set1_epi32( baseL ) );
    const __m256i p0L = _mm256_permutevar8x32_epi32( _mm256_loadu_si256( reinterpret_cast< const __m256i* >( pL ) ), offsetL );
    // Enlargements keep 8 taps within 8 words.
    if( spanL < 8 ) return p0L;
    const __m256i p1L = _mm256_permutevar8x32_epi32( _mm256_loadu_si256( reinterpret_cast< const __m256i* >( pL + 8 ) ), offsetL );
    if( spanL < 16 ) return _mm256_blendv_epi8( p0L, p1L, _mm256_cmpgt_epi32( offsetL, _mm256_set1_epi32( 7 ) ) );
    const __m256i p2L = _mm256_permutevar8x32_epi32( _mm256_loadu_si256( reinterpret_cast< const __m256i* >( pL + 16 ) ), offsetL );
    const __m256i p3L = _mm256_permutevar8x32_epi32( _mm256_loadu_si256( reinterpret_cast< const __m256i* >( pL + 24 ) ), offsetL );
    __m256i vL = _mm256_blendv_epi8( p0L, p1L, _mm256_cmpgt_epi32( offsetL, _mm256_set1_epi32( 7 ) ) );
    vL = _mm256_blendv_epi8( vL, p2L, _mm256_cmpgt_epi32( offsetL, _mm256_set1_epi32( 15 ) ) );
    return _mm256_blendv_epi8( vL, p3L, _mm256_cmpgt_epi32( offsetL, _mm256_set1_epi32( 23 ) ) );
}

// 16 outputs per step from the pair words: 65536 a + fx ( b - a ) stays
// below 2^30. Returns the outputs done.
__attribute__( ( target( "avx2" ) ) ) int32 scaleColumnsAvx2( const uint32* pairsA, const int32* indexA,
                                                                const int32* fractionA, int32 widthA, uint8* dstA )
{
    const int32 blocksL = widthA / 16;
    const __m256i lowMaskL = _mm256_set1_epi32( 0xFFFF );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        __m256i resultL[ 2 ];
        for( int32 hL = 0; hL < 2; ++hL )
        {
            const int32 offsetL = 16 * bL + 8 * hL;
            const __m256i pairL = tapPairsAvx2( pairsA, indexA + offsetL );
            const __m256i fL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( fractionA + offsetL ) );
            const __m256i aL = _mm256_and_si256( pairL, lowMaskL );
            const __m256i bL2 = _mm256_srli_epi32( pairL, 16 );
            resultL[ hL ] = _mm256_srli_epi32(
                _mm256_add_epi32( _mm256_slli_epi32( aL, 16 ), _mm256_mullo_epi32( fL, _mm256_sub_epi32( bL2, aL ) ) ), 22 );
        }
        const __m256i wordsL = _mm256_permute4x64_epi64( _mm256_packus_epi32( resultL[ 0 ], resultL[ 1 ] ), 0xD8 );
        const __m256i bytesL = _mm256_permute4x64_epi64( _mm256_packus_epi16( wordsL, wordsL ), 0xD8 );
        _mm_storeu_si128( reinterpret_cast< __m128i* >( dstA + 16 * bL ), _mm256_castsi256_si128( bytesL ) );
    }
    return blocksL * 16;
}

#elif defined( __ARM_NEON )

// 8 outputs per step in 16-bit lanes, as the AVX2 body: 64 a plus the high
// half of 64 d times fy, corrected by fy where 64 d is negative. Returns the
// outputs done.
int32 scaleRowsNeon( const uint8* r0A, const uint8* r1A, int32 widthA, uint32 fyA, uint16* bufA )
{
    const int32 blocksL = widthA / 8;
    const uint16x4_t fyL = vdup_n_u16( uint16( fyA ) );
    const uint16x8_t fyWideL = vdupq_n_u16( uint16( fyA ) );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        const uint16x8_t aL = vmovl_u8( vld1_u8( r0A + 8 * bL ) );
        const uint16x8_t bWordsL = vmovl_u8( vld1_u8( r1A + 8 * bL ) );
        const int16x8_t dL = vshlq_n_s16( vreinterpretq_s16_u16( vsubq_u16( bWordsL, aL ) ), 6 );
        const uint16x8_t dBitsL = vreinterpretq_u16_s16( dL );
        const uint16x8_t productL = vcombine_u16( vshrn_n_u32( vmull_u16( vget_low_u16( dBitsL ), fyL ), 16 ),
                                                  vshrn_n_u32( vmull_u16( vget_high_u16( dBitsL ), fyL ), 16 ) );
        const uint16x8_t negativeL = vreinterpretq_u16_s16( vshrq_n_s16( dL, 15 ) );
        const uint16x8_t highL = vsubq_u16( productL, vandq_u16( negativeL, fyWideL ) );
        vst1q_u16( bufA + 8 * bL, vaddq_u16( vshlq_n_u16( aL, 6 ), highL ) );
    }
    return blocksL * 8;
}

static_assert( __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the NEON column taps read values as bytes" );

// The taps a = buf[ i ] and b = buf[ i + 1 ] of 4 outputs (i = indexA[ k ]):
// by two table lookups in the 16 values from the first tap when the taps
// lie within them (shrinks by up to 4 and every enlargement), else value by
// value.
inline void quadTapsNeon( const uint16* bufA, int32 bufWidthA, const int32* indexA, uint16x4_t& aA, uint16x4_t& bA )
{
    const int32 baseL = indexA[ 0 ];
    if( indexA[ 3 ] - baseL < 15 && baseL + 16 <= bufWidthA + 1 )
    {
        const uint8* tL = reinterpret_cast< const uint8* >( bufA + baseL );
        const uint8x8x4_t tableL = { { vld1_u8( tL ), vld1_u8( tL + 8 ), vld1_u8( tL + 16 ), vld1_u8( tL + 24 ) } };
        // Lane k of a holds bytes 2r and 2r + 1 of the table (r the tap's
        // place in it), lane k of b the next two.
        const uint16x4_t twiceL =
            vshl_n_u16( vmovn_u32( vreinterpretq_u32_s32( vsubq_s32( vld1q_s32( indexA ), vdupq_n_s32( baseL ) ) ) ), 1 );
        const uint16x4_t bytesL = vorr_u16( twiceL, vshl_n_u16( vadd_u16( twiceL, vdup_n_u16( 1 ) ), 8 ) );
        aA = vreinterpret_u16_u8( vtbl4_u8( tableL, vreinterpret_u8_u16( bytesL ) ) );
        bA = vreinterpret_u16_u8( vtbl4_u8( tableL, vreinterpret_u8_u16( vadd_u16( bytesL, vdup_n_u16( 0x0202 ) ) ) ) );
        return;
    }
    aA = vld1_lane_u16( bufA + indexA[ 0 ], vdup_n_u16( 0 ), 0 );
    bA = vld1_lane_u16( bufA + indexA[ 0 ] + 1, vdup_n_u16( 0 ), 0 );
    aA = vld1_lane_u16( bufA + indexA[ 1 ], aA, 1 );
    bA = vld1_lane_u16( bufA + indexA[ 1 ] + 1, bA, 1 );
    aA = vld1_lane_u16( bufA + indexA[ 2 ], aA, 2 );
    bA = vld1_lane_u16( bufA + indexA[ 2 ] + 1, bA, 2 );
    aA = vld1_lane_u16( bufA + indexA[ 3 ], aA, 3 );
    bA = vld1_lane_u16( bufA + indexA[ 3 ] + 1, bA, 3 );
}

// ( ( 65536 - f ) a + f b ) >> 22 of 4 outputs, as 65536 a - f a + f b
// (below 2^30 for values below 2^14).
inline uint16x4_t columnBlendNeon( uint16x4_t aA, uint16x4_t bA, uint16x4_t fA )
{
    return vshrn_n_u32( vshrq_n_u32( vmlal_u16( vmlsl_u16( vshll_n_u16( aA, 16 ), fA, aA ), fA, bA ), 6 ), 16 );
}

// 8 outputs per step. Returns the outputs done.
int32 scaleColumnsNeon( const uint16* bufA, int32 bufWidthA, const int32* indexA, const int32* fractionA, int32 widthA,
                        uint8* dstA )
{
    const int32 blocksL = widthA / 8;
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        const int32* iL = indexA + 8 * bL;
        const int32* fL = fractionA + 8 * bL;
        uint16x4_t a0L, b0L, a1L, b1L;
        quadTapsNeon( bufA, bufWidthA, iL, a0L, b0L );
        quadTapsNeon( bufA, bufWidthA, iL + 4, a1L, b1L );
        const uint16x4_t f0L = vmovn_u32( vreinterpretq_u32_s32( vld1q_s32( fL ) ) );
        const uint16x4_t f1L = vmovn_u32( vreinterpretq_u32_s32( vld1q_s32( fL + 4 ) ) );
        vst1_u8( dstA + 8 * bL,
                 vmovn_u16( vcombine_u16( columnBlendNeon( a0L, b0L, f0L ), columnBlendNeon( a1L, b1L, f1L ) ) ) );
    }
    return blocksL * 8;
}

#endif

} // namespace

void vlf_scaleRowsPortable( const uint8* r0A, const uint8* r1A, int32 widthA, uint32 fyA, uint16* bufA )
{
    scaleRowsFrom( r0A, r1A, 0, widthA, fyA, bufA );
    bufA[ widthA ] = bufA[ widthA - 1 ];
}

void vlf_scaleRows( const uint8* r0A, const uint8* r1A, int32 widthA, uint32 fyA, uint16* bufA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = scaleRowsAvx2( r0A, r1A, widthA, fyA, bufA );
#elif defined( __ARM_NEON )
    doneL = scaleRowsNeon( r0A, r1A, widthA, fyA, bufA );
#endif
    scaleRowsFrom( r0A, r1A, doneL, widthA, fyA, bufA );
    bufA[ widthA ] = bufA[ widthA - 1 ];
}

void vlf_scaleColumnsPortable( const uint16* bufA, const int32* indexA, const int32* fractionA, int32 widthA,
                               uint8* dstA )
{
    scaleColumnsFrom( bufA, indexA, fractionA, 0, widthA, dstA );
}

void vlf_scaleColumns( const uint16* bufA, int32 bufWidthA, const int32* indexA, const int32* fractionA, int32 widthA,
                       uint32* pairsA, uint8* dstA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() && widthA >= 16 )
    {
        pairWordsAvx2( bufA, bufWidthA, pairsA );
        doneL = scaleColumnsAvx2( pairsA, indexA, fractionA, widthA, dstA );
    }
#elif defined( __ARM_NEON )
    static_cast< void >( pairsA );
    doneL = scaleColumnsNeon( bufA, bufWidthA, indexA, fractionA, widthA, dstA );
#else
    static_cast< void >( bufWidthA );
    static_cast< void >( pairsA );
#endif
    scaleColumnsFrom( bufA, indexA, fractionA, doneL, widthA, dstA );
}

void vlf_scaleByteImage( const eim_ByteImage& srcA, double factorA, eim_ByteImage& dstA )
{
    vlf_ScaleScratch scratchL;
    vlf_scaleByteImage( srcA, factorA, dstA, scratchL );
}

void vlf_scaleByteImage( const eim_ByteImage& srcA, double factorA, eim_ByteImage& dstA, vlf_ScaleScratch& scratchA )
{
    if( &srcA == &dstA ) throw ert_Error( "%s:\nsource and destination are the same image", scaleSignatureS );
    if( !std::isfinite( factorA ) || !( factorA > 0.0 ) )
        throw ert_Error( "%s:\nfactor %g is not a finite value above 0", scaleSignatureS, factorA );
    // Beyond 2^62 every output size is 0 (sources are below 2^31 pixels a
    // side), so the step saturates there instead of overflowing.
    const double stepValueL = factorA * 65536.0;
    const int64 stepL = stepValueL >= 4611686018427387904.0 ? int64( 1 ) << 62 : int64( stepValueL );
    if( stepL == 0 ) throw ert_Error( "%s:\nfactor %g gives a step of 0", scaleSignatureS, factorA );

    const int32 widthL = srcA.width();
    const int32 heightL = srcA.height();
    const uint64 outWidthL = ( uint64( widthL ) << 16 ) / uint64( stepL );
    const uint64 outHeightL = ( uint64( heightL ) << 16 ) / uint64( stepL );
    eim_checkSize( int64( outWidthL ), int64( outHeightL ), scaleSignatureS );
    const int32 dstWidthL = int32( outWidthL );
    const int32 dstHeightL = int32( outHeightL );
    // No pixels in or out: no tables either, whatever the other side's size.
    if( int64( widthL ) * heightL == 0 || int64( dstWidthL ) * dstHeightL == 0 )
    {
        dstA.size( dstWidthL, dstHeightL );
        return;
    }

    // The column positions in 64 bits: step x x leaves 32 bits from outputs
    // 65536 wide.
    scratchA.indexE.size( dstWidthL );
    scratchA.fractionE.size( dstWidthL );
    int32* indexL = scratchA.indexE.data();
    int32* fractionL = scratchA.fractionE.data();
    for( int32 xL = 0; xL < dstWidthL; ++xL )
    {
        const int64 pL = stepL * xL;
        indexL[ xL ] = int32( pL >> 16 );
        fractionL[ xL ] = int32( pL & 0xFFFF );
    }
    scratchA.rowE.size( widthL + 1 );
    if( scratchA.pairsE.size() < widthL + vlf_PAIR_PADDING )
    {
        scratchA.pairsE.size( widthL + vlf_PAIR_PADDING );
        std::memset( scratchA.pairsE.data(), 0, size_t( scratchA.pairsE.size() ) * sizeof( uint32 ) );
    }
    dstA.size( dstWidthL, dstHeightL );
    if( widthL == 0 || heightL == 0 || dstWidthL == 0 ) return;

    const uint8* srcL = srcA.data();
    // A whole step: every fraction is 0, so each output is the source pixel
    // at its position ( 64 p, then >> 6 ).
    if( stepL % 65536 == 0 )
    {
        const int64 strideL = stepL >> 16;
        for( int32 yL = 0; yL < dstHeightL; ++yL )
        {
            const int64 rowL = int64( yL ) * strideL < heightL - 1 ? int64( yL ) * strideL : heightL - 1;
            const uint8* sL = srcL + rowL * widthL;
            uint8* dL = dstA.row( yL );
            if( strideL == 2 )
                for( int32 xL = 0; xL < dstWidthL; ++xL ) dL[ xL ] = sL[ 2 * xL ];
            else
                for( int32 xL = 0; xL < dstWidthL; ++xL ) dL[ xL ] = sL[ indexL[ xL ] ];
        }
        return;
    }
    uint16* bufL = scratchA.rowE.data();
    uint32* pairsL = scratchA.pairsE.data();
    for( int32 yL = 0; yL < dstHeightL; ++yL )
    {
        const int64 qL = int64( yL ) * stepL;
        const int64 iyL = qL >> 16;
        const int64 r0L = iyL < heightL - 1 ? iyL : heightL - 1;
        const int64 r1L = iyL + 1 < heightL - 1 ? iyL + 1 : heightL - 1;
        vlf_scaleRows( srcL + r0L * widthL, srcL + r1L * widthL, widthL, uint32( qL & 0xFFFF ), bufL );
        vlf_scaleColumns( bufL, widthL, indexL, fractionL, dstWidthL, pairsL, dstA.row( yL ) );
    }
}
