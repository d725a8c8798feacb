/*
 * Resamples pixel planes: section copies that repeat the edges, halvings by rounded means,
 * bilinear scaling, and rotation that wraps around the borders. Scaling runs in stages:
 * eim_bilinear computes source positions and weights for both axes, groups the horizontal ones
 * into blocks for SIMD, turns source rows into float rows and blends two of them into each output
 * row. Its working arrays belong to the caller's scratch object and are resized on each call. The
 * SIMD bodies repeat the float operations of the plain ones in the same order, so a change to one
 * must be made in the other too.
 */
#include "Image/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "Image/Image.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

#if defined( __x86_64__ ) || defined( __i386__ )

// The processor is asked once, on the first call. The AVX2 body is compiled for that instruction
// set regardless of the build's target, so it may run only where this returns true.
bool eim_haveAvx2()
{
    static const bool haveS = __builtin_cpu_supports( "avx2" );
    return haveS;
}

#endif

// ================================================================ section copy

namespace
{

// Needs nA of at least 1. The index is 64-bit so that a far offset plus a row number does not
// overflow before it is clamped.
int64 clampIndex( int64 vA, int32 nA )
{
    return vA < 0 ? 0 : ( vA >= nA ? nA - 1 : vA );
}

// The toPixel overloads let one copyRow body serve bytes, floats and ebs_UVByte pixels; only the
// float one converts.
inline uint8 toPixel( uint8 vA )
{
    return vA;
}

inline uint8 toPixel( float vA )
{
    return uint8( eim_unsignedTruncation( vA ) );
}

inline ebs_UVByte toPixel( const ebs_UVByte& vA )
{
    return vA;
}

// One destination row from one source row: the columns left of the source
// repeat its first pixel, those right of it its last, the rest are copied.
template< class T, class D >
void copyRow( const T* srcRowA, int32 srcWidthA, int64 srcXA, int32 widthA, D* dstA )
{
    // Splits the row into three runs. With a source of 4 pixels, srcXA = -2 and a width of 8,
    // leftL is 2 and insideEndL is 6: two copies of the first pixel, four source pixels, two
    // copies of the last.
    const int64 leftL = srcXA < 0 ? ( -srcXA < widthA ? -srcXA : widthA ) : 0;
    int64 insideEndL = int64( srcWidthA ) - srcXA; // first destination column beyond the source
    if( insideEndL > widthA ) insideEndL = widthA;
    // A section wholly to the right of the source gives a negative end, which is raised to leftL
    // so that the last pixel fills the whole row.
    if( insideEndL < leftL ) insideEndL = leftL;
    // Both edge pixels are read even if neither is repeated, so the source needs at least one
    // column.
    const D firstL = toPixel( srcRowA[ 0 ] );
    const D lastL = toPixel( srcRowA[ srcWidthA - 1 ] );
    for( int64 iL = 0; iL < leftL; ++iL ) dstA[ iL ] = firstL;
    const T* fromL = srcRowA + ( srcXA + leftL );
    if constexpr( std::is_same_v< T, D > )
    {
        // Equal pixel types are copied as raw bytes, so source and destination must not overlap.
        if( insideEndL > leftL ) std::memcpy( dstA + leftL, fromL, size_t( insideEndL - leftL ) * sizeof( T ) );
    }
    else
    {
        for( int64 iL = leftL; iL < insideEndL; ++iL ) dstA[ iL ] = toPixel( fromL[ iL - leftL ] );
    }
    for( int64 iL = insideEndL; iL < widthA; ++iL ) dstA[ iL ] = lastL;
}

// Clamping the row number repeats the top and bottom rows, just as copyRow repeats the columns.
// The source is packed, each row following the last after srcWidthA pixels; only the destination
// has a stride of its own.
template< class T, class D >
void copyReplicated( const T* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA, int32 widthA,
                     int32 heightA, D* dstA, int32 dstStrideA )
{
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const T* srcRowL = srcA + clampIndex( srcYA + yL, srcHeightA ) * srcWidthA;
        copyRow( srcRowL, srcWidthA, srcXA, widthA, dstA + int64( yL ) * dstStrideA );
    }
}

} // namespace

void eim_copyReplicated( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA,
                         int32 widthA, int32 heightA, uint8* dstA, int32 dstStrideA )
{
    copyReplicated( srcA, srcWidthA, srcHeightA, srcXA, srcYA, widthA, heightA, dstA, dstStrideA );
}

void eim_copyReplicated( const float* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA,
                         int32 widthA, int32 heightA, uint8* dstA, int32 dstStrideA )
{
    copyReplicated( srcA, srcWidthA, srcHeightA, srcXA, srcYA, widthA, heightA, dstA, dstStrideA );
}

// Positions, widths and the stride count ebs_UVByte elements here, not bytes.
void eim_copyReplicated( const ebs_UVByte* srcA, int32 srcWidthA, int32 srcHeightA, int64 srcXA, int64 srcYA,
                         int32 widthA, int32 heightA, ebs_UVByte* dstA, int32 dstStrideA )
{
    copyReplicated( srcA, srcWidthA, srcHeightA, srcXA, srcYA, widthA, heightA, dstA, dstStrideA );
}

// ================================================================ halving

namespace
{

// Halves round up: 3 and 4 give 4. The sum is formed in 32 bits, so 255 + 255 + 1 does not wrap.
inline uint8 average( uint32 aA, uint32 bA )
{
    return uint8( ( aA + bA + 1 ) >> 1 );
}

} // namespace

// Reads 2 * outWidthA pixels of each row; with an outWidthA of half an odd width, rounded down,
// the last source column is ignored.
void eim_halveWidth( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 heightA, uint8* dstA,
                     int32 dstStrideA )
{
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        // The restrict qualifiers promise that source and destination rows do not overlap, which
        // lets the loop vectorise. A halving in place would break that promise.
        const uint8* __restrict sL = srcA + int64( yL ) * srcStrideA;
        uint8* __restrict dL = dstA + int64( yL ) * dstStrideA;
        for( int32 xL = 0; xL < outWidthA; ++xL ) dL[ xL ] = average( sL[ 2 * xL ], sL[ 2 * xL + 1 ] );
    }
}

// Averages rows 2y and 2y + 1, so the source must hold 2 * outHeightA rows.
void eim_halveHeight( const uint8* srcA, int32 srcStrideA, int32 widthA, int32 outHeightA, uint8* dstA,
                      int32 dstStrideA )
{
    for( int32 yL = 0; yL < outHeightA; ++yL )
    {
        const uint8* __restrict s0L = srcA + int64( 2 * yL ) * srcStrideA;
        const uint8* __restrict s1L = s0L + srcStrideA;
        uint8* __restrict dL = dstA + int64( yL ) * dstStrideA;
        for( int32 xL = 0; xL < widthA; ++xL ) dL[ xL ] = average( s0L[ xL ], s1L[ xL ] );
    }
}

// Rounds twice, first along each row and then between the two rows, so the result can exceed a
// single rounded mean of four. The rows 0, 1 and 0, 0 give 1 and 0 and then 1, whereas ( 0 + 1 + 0
// + 0 + 2 ) >> 2 is 0.
void eim_halveBoth( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 outHeightA, uint8* dstA,
                    int32 dstStrideA )
{
    for( int32 yL = 0; yL < outHeightA; ++yL )
    {
        const uint8* __restrict s0L = srcA + int64( 2 * yL ) * srcStrideA;
        const uint8* __restrict s1L = s0L + srcStrideA;
        uint8* __restrict dL = dstA + int64( yL ) * dstStrideA;
        for( int32 xL = 0; xL < outWidthA; ++xL )
            dL[ xL ] = average( average( s0L[ 2 * xL ], s0L[ 2 * xL + 1 ] ), average( s1L[ 2 * xL ], s1L[ 2 * xL + 1 ] ) );
    }
}

// ================================================================ bilinear

void eim_bilinearTaps( int32 srcSizeA, int32 dstSizeA, int32* i0A, int32* i1A, float* w0A, float* w1A )
{
    // Shrinking steps by the size ratio: 8 to 4 samples pixels 0, 2, 4 and 6. Enlarging maps the
    // last output onto the last source pixel: 3 to 5 steps by 2 / 4 and samples 0, 0.5, 1, 1.5 and
    // 2. An enlarged size is at least 2, so its divisor is not zero.
    float stepL = 1.0f;
    if( dstSizeA < srcSizeA )
        stepL = float( srcSizeA ) / float( dstSizeA );
    else if( dstSizeA > srcSizeA )
        stepL = float( srcSizeA - 1 ) / float( dstSizeA - 1 );
    // Positions are summed up step by step; computing iL * stepL instead would round differently
    // and could change pixels.
    float posL = 0.0f;
    for( int32 iL = 0; iL < dstSizeA; ++iL, posL += stepL )
    {
        int32 ipL = int32( posL );
        float fL = posL - float( ipL );
        // Also catches positions that float drift has carried past the end. In the 3 to 5 case
        // position 2 becomes taps 1 and 2 with weights 0 and 1.
        if( ipL >= srcSizeA - 1 )
        {
            // The last pixel is taken whole; a source of one pixel has no
            // second tap, so both taps are that pixel.
            ipL = srcSizeA >= 2 ? srcSizeA - 2 : 0;
            fL = 1.0f;
        }
        i0A[ iL ] = ipL;
        // For sources of two or more pixels the second tap directly follows the first. The row
        // kernels receive only the first taps and depend on this.
        i1A[ iL ] = srcSizeA >= 2 ? ipL + 1 : 0;
        w1A[ iL ] = fL;
        w0A[ iL ] = 1.0f - fL;
    }
}

// Describes as many leading outputs as possible in blocks and returns their number. It stops at
// the first block that does not fit, so the caller hands everything after that to the plain body.
int32 eim_tapBlocks( int32 srcWidthA, const int32* x0A, int32 widthA, int32* baseA, uint8* maskA )
{
    if( srcWidthA < 2 ) return 0;
    const int32 blocksL = widthA / eim_TAP_BLOCK;
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        // The span limit decides which scales qualify. With steps of 2 a block's first taps run
        // from 0 to 14 and the last second tap is 15, which just fits; with steps of 2.5 it would
        // be 18, and the block is refused.
        const int32* xL = x0A + bL * eim_TAP_BLOCK;
        // The taps only grow; the block must fit 16 bytes inside the row.
        if( int64( xL[ 0 ] ) + 16 > srcWidthA || xL[ eim_TAP_BLOCK - 1 ] + 1 - xL[ 0 ] > 15 ) return bL;
        baseA[ bL ] = xL[ 0 ];
        uint8* mL = maskA + 16 * bL;
        for( int32 kL = 0; kL < eim_TAP_BLOCK; ++kL )
        {
            // Offsets are relative to the block's first tap: taps 5, 5, 6 are stored as 0, 0, 1
            // and their second taps as 1, 1, 2.
            mL[ kL ] = uint8( xL[ kL ] - xL[ 0 ] );
            mL[ eim_TAP_BLOCK + kL ] = uint8( xL[ kL ] + 1 - xL[ 0 ] );
        }
    }
    return blocksL;
}

namespace
{

// Outputs from firstA on, the plain way.
void bilinearRowFrom( const uint8* rowA, const eim_RowTaps& tapsA, int32 firstA, uint16* pairsA, float* outA )
{
    // pairsA is indexed like the output, so it needs room for the full width even when firstA is
    // greater than 0.
    const int32 widthL = tapsA.width;
    const float* __restrict w0L = tapsA.w0;
    const float* __restrict w1L = tapsA.w1;
    float* __restrict oL = outA;
    // With a single source pixel the pair read below would run past the row, so both weights apply
    // to the one value.
    if( tapsA.srcWidth == 1 )
    {
        const float vL = rowA[ 0 ];
        for( int32 iL = firstA; iL < widthL; ++iL ) oL[ iL ] = vL * w1L[ iL ] + vL * w0L[ iL ];
        return;
    }
    // The gather of both taps as one 16-bit value (first tap low), then the
    // arithmetic over contiguous arrays, which vectorises.
    const int32* __restrict xL = tapsA.x0;
    uint16* __restrict pL = pairsA;
    for( int32 iL = firstA; iL < widthL; ++iL )
    {
        const uint8* tapL = rowA + xL[ iL ];
        // Taps 10 and 20 are packed as 0x140A; the loop below takes the high byte for the second
        // weight and the low byte for the first.
        pL[ iL ] = uint16( tapL[ 0 ] | tapL[ 1 ] << 8 );
    }
    for( int32 iL = firstA; iL < widthL; ++iL )
        oL[ iL ] = float( pL[ iL ] >> 8 ) * w1L[ iL ] + float( pL[ iL ] & 0xFF ) * w0L[ iL ];
}

#if defined( __x86_64__ ) || defined( __i386__ )

// Each block: one unaligned 16-byte load, one byte shuffle that puts the
// first taps into bytes 0 to 7 and the second taps into bytes 8 to 15, and
// the same float products and sum as the plain body (no fused operations).
__attribute__( ( target( "avx2" ) ) ) void bilinearBlocksAvx2( const uint8* rowA, const eim_RowTaps& tapsA,
                                                                float* outA )
{
    for( int32 bL = 0; bL < tapsA.blocks; ++bL )
    {
        const int32 iL = bL * eim_TAP_BLOCK;
        // The load takes 16 bytes whatever the block needs; eim_tapBlocks admitted only blocks for
        // which these lie inside the row.
        const __m128i srcL = _mm_loadu_si128( reinterpret_cast< const __m128i* >( rowA + tapsA.base[ bL ] ) );
        const __m128i tapsL =
            _mm_shuffle_epi8( srcL, _mm_loadu_si128( reinterpret_cast< const __m128i* >( tapsA.mask + 16 * bL ) ) );
        const __m256 firstL = _mm256_cvtepi32_ps( _mm256_cvtepu8_epi32( tapsL ) );
        // The widening reads just the low eight bytes, so the second taps are first shifted down
        // from the upper half.
        const __m256 secondL = _mm256_cvtepi32_ps( _mm256_cvtepu8_epi32( _mm_srli_si128( tapsL, 8 ) ) );
        const __m256 valueL = _mm256_add_ps( _mm256_mul_ps( secondL, _mm256_loadu_ps( tapsA.w1 + iL ) ),
                                             _mm256_mul_ps( firstL, _mm256_loadu_ps( tapsA.w0 + iL ) ) );
        _mm256_storeu_ps( outA + iL, valueL );
    }
}

#elif defined( __ARM_NEON )

// The same with NEON: a table lookup in the 16 source bytes for each half.
// NEON flushes denormals, which these products of bytes and weights never
// are, and rounds like the plain body otherwise.
void bilinearBlocksNeon( const uint8* rowA, const eim_RowTaps& tapsA, float* outA )
{
    for( int32 bL = 0; bL < tapsA.blocks; ++bL )
    {
        const int32 iL = bL * eim_TAP_BLOCK;
        const uint8* srcL = rowA + tapsA.base[ bL ];
        // Two 8-byte registers form one 16-entry table. The mask offsets are at most 15, so no
        // lookup falls outside it, where the instruction would return 0.
        const uint8x8x2_t tableL = { { vld1_u8( srcL ), vld1_u8( srcL + 8 ) } };
        const uint16x8_t firstL = vmovl_u8( vtbl2_u8( tableL, vld1_u8( tapsA.mask + 16 * bL ) ) );
        const uint16x8_t secondL = vmovl_u8( vtbl2_u8( tableL, vld1_u8( tapsA.mask + 16 * bL + 8 ) ) );
        // Eight 16-bit values make two groups of four floats, so each half is converted, weighted
        // and stored separately.
        for( int32 hL = 0; hL < 2; ++hL )
        {
            const float32x4_t f0L = vcvtq_f32_u32( vmovl_u16( hL == 0 ? vget_low_u16( firstL ) : vget_high_u16( firstL ) ) );
            const float32x4_t f1L =
                vcvtq_f32_u32( vmovl_u16( hL == 0 ? vget_low_u16( secondL ) : vget_high_u16( secondL ) ) );
            const float32x4_t valueL = vaddq_f32( vmulq_f32( f1L, vld1q_f32( tapsA.w1 + iL + 4 * hL ) ),
                                                  vmulq_f32( f0L, vld1q_f32( tapsA.w0 + iL + 4 * hL ) ) );
            vst1q_f32( outA + iL + 4 * hL, valueL );
        }
    }
}

#endif

} // namespace

// Ignores the block fields of tapsA, so blocks, base and mask need not be filled in for this call.
void eim_bilinearRowPortable( const uint8* rowA, const eim_RowTaps& tapsA, uint16* pairsA, float* outA )
{
    bilinearRowFrom( rowA, tapsA, 0, pairsA, outA );
}

void eim_bilinearRow( const uint8* rowA, const eim_RowTaps& tapsA, uint16* pairsA, float* outA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    // Without blocks or without AVX2, control falls through to the plain body at the end, which
    // then covers the whole row.
    if( tapsA.blocks > 0 && eim_haveAvx2() )
    {
        bilinearBlocksAvx2( rowA, tapsA, outA );
        // Continues at the first output outside the blocks: a width of 20 with two blocks leaves
        // outputs 16 to 19.
        bilinearRowFrom( rowA, tapsA, tapsA.blocks * eim_TAP_BLOCK, pairsA, outA );
        return;
    }
#elif defined( __ARM_NEON )
    if( tapsA.blocks > 0 )
    {
        bilinearBlocksNeon( rowA, tapsA, outA );
        bilinearRowFrom( rowA, tapsA, tapsA.blocks * eim_TAP_BLOCK, pairsA, outA );
        return;
    }
#endif
    bilinearRowFrom( rowA, tapsA, 0, pairsA, outA );
}

// The fraction is dropped, not rounded: 10 and 11 with equal weights give 10.5 and are stored as
// 10.
void eim_bilinearBlendPortable( const float* row0A, const float* row1A, float w0A, float w1A, int32 widthA,
                                uint8* dstA )
{
    const float* __restrict r0L = row0A;
    const float* __restrict r1L = row1A;
    uint8* __restrict dL = dstA;
    // The values lie in [0, 256): the int32 truncation is the unsigned one.
    for( int32 iL = 0; iL < widthA; ++iL ) dL[ iL ] = uint8( int32( r1L[ iL ] * w1A + r0L[ iL ] * w0A ) );
}

void eim_bilinearBlend( const float* row0A, const float* row1A, float w0A, float w1A, int32 widthA, uint8* dstA )
{
#if defined( __ARM_NEON )
    // The compiler leaves float loops to the scalar unit here (NEON is not
    // IEEE for denormals, which these values never are).
    const float32x4_t w0L = vdupq_n_f32( w0A ), w1L = vdupq_n_f32( w1A );
    int32 iL = 0;
    for( ; iL + 8 <= widthA; iL += 8 )
    {
        const uint32x4_t loL = vcvtq_u32_f32( vaddq_f32( vmulq_f32( vld1q_f32( row1A + iL ), w1L ),
                                                        vmulq_f32( vld1q_f32( row0A + iL ), w0L ) ) );
        const uint32x4_t hiL = vcvtq_u32_f32( vaddq_f32( vmulq_f32( vld1q_f32( row1A + iL + 4 ), w1L ),
                                                        vmulq_f32( vld1q_f32( row0A + iL + 4 ), w0L ) ) );
        // Each narrowing step keeps only the low half of the bits, which loses nothing because the
        // values are below 256.
        vst1_u8( dstA + iL, vmovn_u16( vcombine_u16( vmovn_u32( loL ), vmovn_u32( hiL ) ) ) );
    }
    // Finishes the up to seven pixels left over, with all pointers moved on; a remaining width of
    // 0 does nothing.
    eim_bilinearBlendPortable( row0A + iL, row1A + iL, w0A, w1A, widthA - iL, dstA + iL );
#else
    eim_bilinearBlendPortable( row0A, row1A, w0A, w1A, widthA, dstA );
#endif
}

void eim_bilinear( const uint8* srcA, int32 srcStrideA, int32 srcWidthA, int32 srcHeightA, uint8* dstA,
                   int32 dstWidthA, int32 dstHeightA, eim_ResampleScratch& scratchA )
{
    // All arrays get their sizes before any of their pointers is taken, since a later resize could
    // move the storage.
    for( ert_TmplArr< int32 >* arrL : { &scratchA.x0E, &scratchA.x1E } ) arrL->size( dstWidthA );
    for( ert_TmplArr< int32 >* arrL : { &scratchA.y0E, &scratchA.y1E } ) arrL->size( dstHeightA );
    for( ert_TmplArr< float >* arrL : { &scratchA.wx0E, &scratchA.wx1E, &scratchA.row0E, &scratchA.row1E } )
        arrL->size( dstWidthA );
    for( ert_TmplArr< float >* arrL : { &scratchA.wy0E, &scratchA.wy1E } ) arrL->size( dstHeightA );
    scratchA.pairsE.size( dstWidthA );
    scratchA.baseE.size( dstWidthA / eim_TAP_BLOCK );
    // Sixteen mask bytes per block, eight for the first taps and eight for the second.
    scratchA.maskE.size( dstWidthA / eim_TAP_BLOCK * 16 );
    const int32* y0L = scratchA.y0E.data();
    const int32* y1L = scratchA.y1E.data();
    const float* wy0L = scratchA.wy0E.data();
    const float* wy1L = scratchA.wy1E.data();
    // The horizontal taps must exist before eim_tapBlocks reads them further down. The vertical
    // axis uses the same rule with the heights.
    eim_bilinearTaps( srcWidthA, dstWidthA, scratchA.x0E.data(), scratchA.x1E.data(), scratchA.wx0E.data(),
                      scratchA.wx1E.data() );
    eim_bilinearTaps( srcHeightA, dstHeightA, scratchA.y0E.data(), scratchA.y1E.data(), scratchA.wy0E.data(),
                      scratchA.wy1E.data() );
    eim_RowTaps tapsL;
    tapsL.srcWidth = srcWidthA;
    tapsL.width = dstWidthA;
    tapsL.x0 = scratchA.x0E.data();
    tapsL.w0 = scratchA.wx0E.data();
    tapsL.w1 = scratchA.wx1E.data();
    tapsL.base = scratchA.baseE.data();
    tapsL.mask = scratchA.maskE.data();
    tapsL.blocks = eim_tapBlocks( srcWidthA, tapsL.x0, dstWidthA, scratchA.baseE.data(), scratchA.maskE.data() );

    // Two horizontally resampled source rows, each computed once.
    float* rowL[ 2 ] = { scratchA.row0E.data(), scratchA.row1E.data() };
    // The value -1 marks an empty slot and is lower than any row, so empty slots are filled before
    // a stored row is replaced. Enlarging three rows to five asks for the pairs 0-1, 0-1, 1-2,
    // 1-2, 1-2 and resamples each source row once.
    int32 rowOfL[ 2 ] = { -1, -1 };
    auto horizontalL = [ & ]( int32 srcRowA ) -> const float* {
        if( rowOfL[ 0 ] == srcRowA ) return rowL[ 0 ];
        if( rowOfL[ 1 ] == srcRowA ) return rowL[ 1 ];
        // Replace the row that the next output rows no longer need: the
        // lower one (source rows only grow).
        const int32 slotL = rowOfL[ 0 ] < rowOfL[ 1 ] ? 0 : 1;
        eim_bilinearRow( srcA + int64( srcRowA ) * srcStrideA, tapsL, scratchA.pairsE.data(), rowL[ slotL ] );
        rowOfL[ slotL ] = srcRowA;
        return rowL[ slotL ];
    };
    for( int32 jL = 0; jL < dstHeightA; ++jL )
    {
        const float* r0L = horizontalL( y0L[ jL ] );
        // This call cannot overwrite r0L: if its row is missing, the other slot holds a lower row
        // or none and is the one replaced. For a source of one row both pointers are the same.
        const float* r1L = horizontalL( y1L[ jL ] );
        // Output rows are packed, with dstWidthA as their stride.
        eim_bilinearBlend( r0L, r1L, wy0L[ jL ], wy1L[ jL ], dstWidthA, dstA + int64( jL ) * dstWidthA );
    }
}

// ================================================================ rotation

void eim_periodicTaps( float sA, int32 nA, int32& i0A, int32& i1A, float& fA )
{
    // One added period covers positions just left of the border: with nA = 10, -0.25 becomes 9.75,
    // giving taps 9 and 0 with fraction 0.75.
    if( sA < 0.0f ) sA += float( nA );
    int64 iL;
    if( sA >= 0.0f && sA < 2147483648.0f )
    {
        iL = int64( sA );
        fA = sA - float( iL );
    }
    else if( std::isfinite( sA ) )
    {
        // Handles positions still negative or too large for the short path. With nA = 10, -12.5
        // arrives as -2.5: the floor is -3, the fraction 0.5, and the wrap below turns -3 into tap
        // 7.
        const double floorL = std::floor( double( sA ) );
        fA = float( double( sA ) - floorL );
        iL = int64( std::fmod( floorL, double( nA ) ) );
    }
    else
    {
        // Infinities and NaN have no defined integer conversion, so they take pixel 0 with no
        // share of its neighbour.
        iL = 0;
        fA = 0.0f;
    }
    iL %= nA;
    // The remainder has the sign of the dividend, so a negative index needs one more period to
    // land in 0 to nA - 1.
    if( iL < 0 ) iL += nA;
    i0A = int32( iL );
    // The neighbour of the last pixel is the first; with nA = 1 both taps are 0.
    i1A = i0A + 1 == nA ? 0 : i0A + 1;
}

void eim_snapQuarterTurn( float angleA, float& cosA, float& sinA )
{
    // Within one unit in the last place of the angle from 0 (for angles of
    // a few turns, whose last place is small).
    const float magnitudeL = std::fabs( angleA );
    // The float nearest a quarter turn has a cosine of about -4.4e-8, while the spacing of floats
    // there is about 1.2e-7, so it snaps to 0. Above 64 the tolerance is 0 and only an exact zero
    // matches.
    const float ulpL = magnitudeL <= 64.0f ? std::nextafter( magnitudeL, INFINITY ) - magnitudeL : 0.0f;
    if( std::fabs( cosA ) <= ulpL )
    {
        cosA = 0.0f;
        // With one of the pair at 0 the other must be exactly 1 or -1, so just its sign is kept.
        sinA = sinA > 0.0f ? 1.0f : -1.0f;
    }
    else if( std::fabs( sinA ) <= ulpL )
    {
        sinA = 0.0f;
        cosA = cosA > 0.0f ? 1.0f : -1.0f;
    }
}

// Works backwards: each destination pixel is turned about the centre to find its source position.
// With cosine 0, sine 1 and centre (2, 2), destination (3, 2) reads source (2, 3). Source and
// destination are packed and equal in size, and they must not overlap, since any source pixel may
// still be needed after earlier rows are written.
void eim_rotate( const uint8* srcA, int32 widthA, int32 heightA, float cosA, float sinA, int32 centerXA,
                 int32 centerYA, uint8* dstA )
{
    const float cxL = float( centerXA );
    const float cyL = float( centerYA );
    // The parts of both formulas that only depend on the row, summed in the
    // formulas' own order.
    const float xBaseL = sinA * cyL + ( 1.0f - cosA ) * cxL;
    const float yBaseL = ( 1.0f - cosA ) * cyL - sinA * cxL;
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const float yfL = float( yL );
        const float xRowL = xBaseL - sinA * yfL;
        const float yRowL = yBaseL + cosA * yfL;
        uint8* dL = dstA + int64( yL ) * widthA;
        for( int32 xL = 0; xL < widthA; ++xL )
        {
            const float xfL = float( xL );
            int32 ix0L, ix1L, iy0L, iy1L;
            float fxL, fyL;
            // Positions beyond a border re-enter on the opposite side, so the corners show wrapped
            // image content and not a fill value.
            eim_periodicTaps( xRowL + cosA * xfL, widthA, ix0L, ix1L, fxL );
            eim_periodicTaps( yRowL + sinA * xfL, heightA, iy0L, iy1L, fyL );
            const uint8* r0L = srcA + int64( iy0L ) * widthA;
            const uint8* r1L = srcA + int64( iy1L ) * widthA;
            const double fxD = fxL, fyD = fyL;
            // Blends along x within both rows first, then along y. The weights are widened to
            // double, so 1 - fraction and the products are not rounded to float.
            const double valueL = fyD * ( fxD * r1L[ ix1L ] + ( 1.0 - fxD ) * r1L[ ix0L ] ) +
                                  ( 1.0 - fyD ) * ( fxD * r0L[ ix1L ] + ( 1.0 - fxD ) * r0L[ ix0L ] );
            dL[ xL ] = uint8( eim_unsignedTruncation( valueL ) );
        }
    }
}

// ================================================================ the family's bilinear taps

void eim_familyTaps( int32 srcSizeA, int32 dstSizeA, int32* i0A, int32* i1A, float* wA )
{
    // The shrinking step is the reciprocal of a rounded ratio, which can differ in the last bits
    // from the direct quotient in eim_bilinearTaps. The two tap functions are therefore not
    // interchangeable.
    const float ratioL = float( dstSizeA ) / float( srcSizeA );
    const float stepL = ratioL < 1.0f   ? 1.0f / ratioL
                        : ratioL > 1.0f ? float( srcSizeA - 1 ) / float( dstSizeA - 1 )
                                        : 1.0f;
    const int64 lastL = int64( srcSizeA ) - 1;
    float posL = 0.0f;
    for( int32 iL = 0; iL < dstSizeA; ++iL, posL += stepL )
    {
        int64 tapL = int64( posL );
        const int64 nextL = int64( posL + 1.0f );
        // The weight of the second tap is the fraction left after adding 1, with whatever rounding
        // that addition brings. The two indices are equal only where floats are too coarse to hold
        // the added 1, from 2^24 on, and the weight is then 0.
        float weightL = nextL == tapL ? 0.0f : ( posL + 1.0f ) - float( nextL );
        // At or past the last pixel the pair moves back by one and the second tap takes full
        // weight. For 3 to 5 pixels, position 2 gives taps 1 and 2 with weight 1.
        if( nextL >= srcSizeA && tapL >= lastL )
        {
            --tapL;
            weightL = 1.0f;
        }
        // The rule's step back from the last pixel would leave a source of
        // one pixel (and float drift past the end) outside the source: both
        // taps stay inside it.
        i0A[ iL ] = int32( std::clamp< int64 >( tapL, 0, lastL ) );
        i1A[ iL ] = int32( std::clamp< int64 >( tapL + 1, 0, lastL ) );
        wA[ iL ] = weightL;
    }
}
