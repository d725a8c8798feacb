/*
 * Scales byte planes by a factor of two: down by rounded 2 x 2 means, box or [1 2 1] filters and
 * pair averages, up by pixel repetition or linear interpolation. The public functions turn sizes
 * and strides into row or line pointers and pass these to the kernels in the unnamed namespaces,
 * which keep no state. Mean and box kernels take the channel count as a template argument, while
 * the filtered passes run over one channel at a time as a line with a byte step. Filtered scaling
 * of both dimensions takes two calls, one for rows and one for columns, with a plane of the
 * intermediate size between them.
 */
#include "Image/Halving.h"

#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

// ================================================================ rounded 2 x 2 means

namespace
{

// Outputs firstA to outWidthA of one row from its two input rows.
template< int32 C >
void meanOf2x2Row( const uint8* s0A, const uint8* s1A, int32 firstA, int32 outWidthA, uint8* dA )
{
    // Starting at firstA lets this loop finish a row whose first outputs a vector body has already
    // written; with firstA 0 it does the whole row.
    for( int32 iL = firstA; iL < outWidthA; ++iL )
        for( int32 cL = 0; cL < C; ++cL )
        {
            const int32 aL = 2 * C * iL + cL;
            // The sum is formed in int, so four bytes of 255 give 1022 >> 2 = 255 without
            // overflow. The added 2 rounds to nearest, halves upward: 1, 2, 2, 2 give 9 >> 2 = 2.
            dA[ C * iL + cL ] = uint8( ( s0A[ aL ] + s0A[ aL + C ] + s1A[ aL ] + s1A[ aL + C ] + 2 ) >> 2 );
        }
}

void meanOf2x2RowFrom( const uint8* s0A, const uint8* s1A, int32 firstA, int32 outWidthA, int32 channelsA, uint8* dA )
{
    // The fixed channel count lets the compiler unroll the inner loop. Any count other than 1 or 2
    // runs as 3, so callers must pass 1 to 3.
    switch( channelsA )
    {
        case 1: meanOf2x2Row< 1 >( s0A, s1A, firstA, outWidthA, dA ); break;
        case 2: meanOf2x2Row< 2 >( s0A, s1A, firstA, outWidthA, dA ); break;
        default: meanOf2x2Row< 3 >( s0A, s1A, firstA, outWidthA, dA ); break;
    }
}

#if defined( __x86_64__ ) || defined( __i386__ )

// 32 outputs of one row per step: the pair sums of both rows by
// multiply-adds with ones, then ( sum + 2 ) >> 2 in 16 bits. Each step loads
// before it stores, so an output over its input stays correct. Returns the
// outputs done.
__attribute__( ( target( "avx2" ) ) ) int32 meanOf2x2RowAvx2( const uint8* s0A, const uint8* s1A, int32 outWidthA,
                                                                uint8* dA )
{
    // Only whole blocks are done, which keeps the 64-byte loads inside the 2 * outWidthA input
    // bytes. For 70 outputs this is 2 blocks, 64 is returned and the caller computes the last 6.
    const int32 blocksL = outWidthA / 32;
    // The multiply-add takes its first operand as unsigned and its second as signed bytes, so the
    // pixels must come first and the ones second; swapped, pixels above 127 would count as
    // negative. A pair sum is at most 510, far from the 16-bit saturation.
    const __m256i onesL = _mm256_set1_epi8( 1 );
    const __m256i twoL = _mm256_set1_epi16( 2 );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        const __m256i a0L = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( s0A + 64 * bL ) );
        const __m256i a1L = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( s0A + 64 * bL + 32 ) );
        const __m256i b0L = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( s1A + 64 * bL ) );
        const __m256i b1L = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( s1A + 64 * bL + 32 ) );
        const __m256i lowL = _mm256_srli_epi16(
            _mm256_add_epi16( _mm256_add_epi16( _mm256_maddubs_epi16( a0L, onesL ), _mm256_maddubs_epi16( b0L, onesL ) ), twoL ),
            2 );
        const __m256i highL = _mm256_srli_epi16(
            _mm256_add_epi16( _mm256_add_epi16( _mm256_maddubs_epi16( a1L, onesL ), _mm256_maddubs_epi16( b1L, onesL ) ), twoL ),
            2 );
        // The pack interleaves the 128-bit lanes; the permutation puts them
        // back in order.
        const __m256i packedL = _mm256_permute4x64_epi64( _mm256_packus_epi16( lowL, highL ), 0xD8 );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( dA + 32 * bL ), packedL );
    }
    return blocksL * 32;
}

#elif defined( __ARM_NEON )

// 16 outputs of one row per step: pairwise widening sums of both rows, then
// the rounding narrowing shift ( sum + 2 ) >> 2.
int32 meanOf2x2RowNeon( const uint8* s0A, const uint8* s1A, int32 outWidthA, uint8* dA )
{
    const int32 blocksL = outWidthA / 16;
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        // Two pair sums reach at most 4 * 255 = 1020, which fits the 16-bit lanes. As in the AVX2
        // body, the outputs beyond the last whole block are left to the caller.
        const uint16x8_t lowL = vpadalq_u8( vpaddlq_u8( vld1q_u8( s0A + 32 * bL ) ), vld1q_u8( s1A + 32 * bL ) );
        const uint16x8_t highL = vpadalq_u8( vpaddlq_u8( vld1q_u8( s0A + 32 * bL + 16 ) ), vld1q_u8( s1A + 32 * bL + 16 ) );
        vst1q_u8( dA + 16 * bL, vcombine_u8( vrshrn_n_u16( lowL, 2 ), vrshrn_n_u16( highL, 2 ) ) );
    }
    return blocksL * 16;
}

#endif

} // namespace

void eim_meanOf2x2Portable( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 outHeightA, int32 channelsA,
                            uint8* dstA, int32 dstStrideA )
{
    for( int32 jL = 0; jL < outHeightA; ++jL )
    {
        // Output row j reads input rows 2j and 2j + 1, so the source must hold 2 * outHeightA
        // rows. The product with the stride is taken in 64 bits because a large plane's offset can
        // exceed int32.
        const uint8* s0L = srcA + int64( 2 * jL ) * srcStrideA;
        meanOf2x2RowFrom( s0L, s0L + srcStrideA, 0, outWidthA, channelsA, dstA + int64( jL ) * dstStrideA );
    }
}

void eim_meanOf2x2( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 outHeightA, int32 channelsA,
                    uint8* dstA, int32 dstStrideA )
{
#if defined( __x86_64__ ) || defined( __i386__ )
    // The AVX2 body is compiled for its own target, whatever the rest of the build assumes, so the
    // processor has to be asked at run time before it is called.
    const bool vectorL = channelsA == 1 && eim_haveAvx2();
#elif defined( __ARM_NEON )
    const bool vectorL = channelsA == 1;
#else
    // Without a vector body nothing reads the flag; the cast keeps the compiler from warning about
    // it.
    const bool vectorL = false;
    static_cast< void >( vectorL );
#endif
    // Row by row, so that an output over its input reads each input row
    // before it is overwritten.
    for( int32 jL = 0; jL < outHeightA; ++jL )
    {
        const uint8* s0L = srcA + int64( 2 * jL ) * srcStrideA;
        const uint8* s1L = s0L + srcStrideA;
        uint8* dL = dstA + int64( jL ) * dstStrideA;
        // Stays 0 when no vector body runs, so the scalar loop below then covers the full row.
        int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
        if( vectorL ) doneL = meanOf2x2RowAvx2( s0L, s1L, outWidthA, dL );
#elif defined( __ARM_NEON )
        if( vectorL ) doneL = meanOf2x2RowNeon( s0L, s1L, outWidthA, dL );
#endif
        if( doneL < outWidthA ) meanOf2x2RowFrom( s0L, s1L, doneL, outWidthA, channelsA, dL );
    }
}

// ================================================================ planes of a camera frame

namespace
{

// One output row of the box halving from one or two input rows (s1A null
// for an odd last row).
template< int32 C >
void boxHalveRow( const uint8* s0A, const uint8* s1A, int32 widthA, uint8* dA )
{
    // Counts the outputs that have two input columns; an odd width leaves one more output, written
    // after the loop.
    const int32 fullL = widthA / 2;
    for( int32 iL = 0; iL < fullL; ++iL )
        for( int32 cL = 0; cL < C; ++cL )
        {
            const int32 aL = 2 * C * iL + cL;
            // Truncates, unlike the rounded 2 x 2 mean: 1, 2, 2, 2 give 7 >> 2 = 1 here but 2
            // there. The two kernels are therefore not interchangeable.
            dA[ C * iL + cL ] = s1A != nullptr ? uint8( ( s0A[ aL ] + s0A[ aL + C ] + s1A[ aL ] + s1A[ aL + C ] ) >> 2 )
                                               : uint8( ( s0A[ aL ] + s0A[ aL + C ] ) >> 1 );
        }
    // With width 5 the loop writes outputs 0 and 1, and input column 4 alone gives output 2.
    // Without a second row the pixel is copied.
    if( widthA & 1 )
        for( int32 cL = 0; cL < C; ++cL )
        {
            const int32 aL = C * ( widthA - 1 ) + cL;
            dA[ C * fullL + cL ] = s1A != nullptr ? uint8( ( s0A[ aL ] + s1A[ aL ] ) >> 1 ) : s0A[ aL ];
        }
}

template< int32 C >
void boxHalve( const uint8* srcA, int32 widthA, int32 heightA, uint8* dstA )
{
    const int64 strideL = int64( widthA ) * C;
    const int64 outStrideL = int64( ( widthA + 1 ) / 2 ) * C;
    // Runs ( heightA + 1 ) / 2 times. For height 5 the last step has jL = 2, where row 5 does not
    // exist, so the null second row selects the one-row formulas.
    for( int32 jL = 0; 2 * jL < heightA; ++jL )
    {
        const uint8* s0L = srcA + 2 * jL * strideL;
        boxHalveRow< C >( s0L, 2 * jL + 1 < heightA ? s0L + strideL : nullptr, widthA, dstA + jL * outStrideL );
    }
}

template< int32 C >
void boxDouble( const uint8* srcA, int32 widthA, int32 heightA, uint8* dstA )
{
    // An output row has twice the pixels of an input row, and source row y fills the output rows
    // 2y and 2y + 1.
    const int64 outStrideL = 2 * int64( widthA ) * C;
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const uint8* sL = srcA + int64( yL ) * widthA * C;
        uint8* d0L = dstA + 2 * yL * outStrideL;
        uint8* d1L = d0L + outStrideL;
        for( int32 xL = 0; xL < widthA; ++xL )
            for( int32 cL = 0; cL < C; ++cL )
            {
                const uint8 vL = sL[ C * xL + cL ];
                d0L[ 2 * C * xL + cL ] = d0L[ 2 * C * xL + C + cL ] = vL;
                d1L[ 2 * C * xL + cL ] = d1L[ 2 * C * xL + C + cL ] = vL;
            }
    }
}

// The [1 2 1] / 4 halving along a line of n samples lying strideA bytes
// apart, into the output line (outStrideA apart).
inline void filterHalveLine( const uint8* sA, int64 strideA, int32 nA, uint8* dA, int64 outStrideA )
{
    // The loop leaves out the last output, since its third sample can lie past the end. With 6
    // samples it writes outputs 0 and 1 and reads up to index 4. At least one sample is required:
    // the ending below reads the last one, or the last two.
    const int32 outL = ( nA + 1 ) / 2;
    for( int32 iL = 0; iL + 1 < outL; ++iL )
        dA[ iL * outStrideA ] =
            uint8( ( sA[ 2 * iL * strideA ] + 2 * sA[ ( 2 * iL + 1 ) * strideA ] + sA[ ( 2 * iL + 2 ) * strideA ] ) >> 2 );
    // For an odd count the last output sits exactly on the last sample, so 5 samples end with a
    // copy of s[ 4 ].
    if( nA & 1 )
    {
        dA[ ( outL - 1 ) * outStrideA ] = sA[ ( nA - 1 ) * strideA ];
    }
    else
    {
        // Weights the last two samples by 1.5 and 2.5 in integers: 10 and 20 give ( 10 + 5 + 40 +
        // 10 ) >> 2 = 16. Both halves are truncated before the sum, so 255 and 255 give 1019 >> 2
        // = 254.
        const uint32 aL = sA[ ( nA - 2 ) * strideA ], bL = sA[ ( nA - 1 ) * strideA ];
        dA[ ( outL - 1 ) * outStrideA ] = uint8( ( aL + ( aL >> 1 ) + 2 * bL + ( bL >> 1 ) ) >> 2 );
    }
}

// The linear doubling along a line: outputs 0 and 1 are s[ 0 ], 2x + 1 is
// s[ x ], 2x (x >= 1) is ( s[ x - 1 ] + s[ x ] ) >> 1.
inline void filterDoubleLine( const uint8* sA, int64 strideA, int32 nA, uint8* dA, int64 outStrideA )
{
    // The samples 10, 20, 31 become 10, 10, 15, 20, 25, 31. The first sample has no predecessor
    // and is repeated instead; the means truncate.
    for( int32 xL = 0; xL < nA; ++xL )
    {
        const uint32 vL = sA[ xL * strideA ];
        dA[ ( 2 * xL ) * outStrideA ] = xL == 0 ? uint8( vL ) : uint8( ( sA[ ( xL - 1 ) * strideA ] + vL ) >> 1 );
        dA[ ( 2 * xL + 1 ) * outStrideA ] = uint8( vL );
    }
}

} // namespace

void eim_boxHalve( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA )
{
    // A count other than 1 runs as 2, so three-channel planes must not come here.
    if( channelsA == 1 )
        boxHalve< 1 >( srcA, widthA, heightA, dstA );
    else
        boxHalve< 2 >( srcA, widthA, heightA, dstA );
}

void eim_boxDouble( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA )
{
    if( channelsA == 1 )
        boxDouble< 1 >( srcA, widthA, heightA, dstA );
    else
        boxDouble< 2 >( srcA, widthA, heightA, dstA );
}

void eim_filterHalveRows( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA )
{
    const int64 strideL = int64( widthA ) * channelsA;
    const int64 outStrideL = int64( ( widthA + 1 ) / 2 ) * channelsA;
    // Channel c of a row is a line that starts at byte c and steps by channelsA, in the input as
    // in the output, so interleaved channels never mix.
    for( int32 yL = 0; yL < heightA; ++yL )
        for( int32 cL = 0; cL < channelsA; ++cL )
            filterHalveLine( srcA + yL * strideL + cL, channelsA, widthA, dstA + yL * outStrideL + cL, channelsA );
}

void eim_filterHalveColumns( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA )
{
    const int64 strideL = int64( widthA ) * channelsA;
    // A column pass needs no channel loop: the bytes one row stride apart belong to the same
    // column and channel. The width does not change, so input and output share the stride.
    for( int64 iL = 0; iL < strideL; ++iL ) filterHalveLine( srcA + iL, strideL, heightA, dstA + iL, strideL );
}

void eim_filterDoubleColumns( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA )
{
    const int64 strideL = int64( widthA ) * channelsA;
    for( int64 iL = 0; iL < strideL; ++iL ) filterDoubleLine( srcA + iL, strideL, heightA, dstA + iL, strideL );
}

void eim_filterDoubleRows( const uint8* srcA, int32 widthA, int32 heightA, int32 channelsA, uint8* dstA )
{
    const int64 strideL = int64( widthA ) * channelsA;
    // The output row is 2 * strideL bytes long, hence the doubled offset, while the step between
    // pixels of a channel stays channelsA.
    for( int32 yL = 0; yL < heightA; ++yL )
        for( int32 cL = 0; cL < channelsA; ++cL )
            filterDoubleLine( srcA + yL * strideL + cL, channelsA, widthA, dstA + 2 * yL * strideL + cL, channelsA );
}

void eim_pairMeanRows( const uint8* srcA, int32 srcStrideA, int32 outWidthA, int32 heightA, int32 channelsA,
                       uint8* dstA, int32 dstStrideA )
{
    // One channel goes to the shared width halving; the loop below takes the interleaved planes
    // and works for whatever count it is given.
    if( channelsA == 1 )
    {
        eim_halveWidth( srcA, srcStrideA, outWidthA, heightA, dstA, dstStrideA );
        return;
    }
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const uint8* sL = srcA + int64( yL ) * srcStrideA;
        uint8* dL = dstA + int64( yL ) * dstStrideA;
        for( int32 xL = 0; xL < outWidthA; ++xL )
            for( int32 cL = 0; cL < channelsA; ++cL )
            {
                const int32 aL = 2 * channelsA * xL + cL;
                // Rounds halves upward: 10 and 13 give 24 >> 1 = 12, where the truncating pair
                // mean of the box halving gives 11.
                dL[ channelsA * xL + cL ] = uint8( ( sL[ aL ] + sL[ aL + channelsA ] + 1 ) >> 1 );
            }
    }
}
