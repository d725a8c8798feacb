/*
 * Runs the integer arithmetic of the 8-bit networks: dot products of int8 patches with int8
 * kernels, reduction of the int32 sums to int8 by a rounding power-of-two shift, and element-wise
 * layers with a cached tanh table. vin_Int8Kernels::prepare has to run before sums, because it
 * stores the kernel pointer and, with AVX2, may widen the kernels into the caller's array that
 * sums then reads. The sums go through vin_requantize with shifts that vin_requantShift derives
 * from the three exponents. Vector bodies and portable loops share one rounding rule. Layers enter
 * through fwdMap, which map and activity call, and put aliased inputs on the object stack.
 */
#include "v_IntNet/Int8Net.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Basic/Dot.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

namespace
{

#if defined( __x86_64__ ) || defined( __i386__ )

// The kernels widened to 16 bits for the AVX2 sums: for each group of eight
// kernels and each block of 16, the eight kernels' blocks one after the other
// (missing kernels of the last group zero).
constexpr int32 kernelGroup = 8;

int32 groupCount( int32 kernelsA )
{
    // Rounds up, so a partly filled last group counts: 8 kernels give 1 group, 9 give 2.
    return ( kernelsA + kernelGroup - 1 ) / kernelGroup;
}

// For a patch of one block the kernels are laid out in pairs instead: for
// each group and pair i of elements ( 2i, 2i + 1 ), the eight kernels' pairs
// side by side, so that a product with the patch's pair i broadcast gives
// eight kernels' partial sums at once, without a sum across lanes.
__attribute__( ( target( "avx2" ) ) ) void widenKernelsAvx2( const vin_Int8Image* kernelsA, int32 countA, int32 lengthA,
                                                             int16* wideA )
{
    // Only whole blocks of 16 are widened, so a length that is a multiple of 16 is needed for
    // complete sums.
    const int32 blocksL = lengthA / 16;
    for( int32 gL = 0; gL < groupCount( countA ); ++gL )
        for( int32 bL = 0; bL < blocksL; ++bL )
        {
            __m256i wordsL[ kernelGroup ];
            for( int32 laneL = 0; laneL < kernelGroup; ++laneL )
            {
                // Lanes past the last kernel are zeroed instead of read: with 10 kernels, group 1
                // has lanes 0 and 1 filled and lanes 2 to 7 zero.
                const int32 kL = gL * kernelGroup + laneL;
                wordsL[ laneL ] = kL < countA ? _mm256_cvtepi8_epi16( _mm_loadu_si128(
                                                    reinterpret_cast< const __m128i* >( kernelsA[ kL ].data() + 16 * bL ) ) )
                                              : _mm256_setzero_si256();
            }
            if( blocksL == 1 )
            {
                // Row laneL holds one kernel's 16 words seen as eight 32-bit pairs; the loops
                // below write this 8 x 8 table transposed, pair index outermost.
                alignas( 32 ) int32 pairsL[ kernelGroup ][ kernelGroup ];
                for( int32 laneL = 0; laneL < kernelGroup; ++laneL )
                    _mm256_store_si256( reinterpret_cast< __m256i* >( pairsL[ laneL ] ), wordsL[ laneL ] );
                int32* outL = reinterpret_cast< int32* >( wideA );
                // Word 2i + p of kernel lane l lands at wideA[ 16 i + 2 l + p ], so one 32-byte
                // load gives pair i of all eight kernels.
                for( int32 iL = 0; iL < kernelGroup; ++iL )
                    for( int32 laneL = 0; laneL < kernelGroup; ++laneL ) std::memcpy( outL++, &pairsL[ laneL ][ iL ], 4 );
            }
            else
            {
                for( int32 laneL = 0; laneL < kernelGroup; ++laneL )
                    _mm256_storeu_si256( reinterpret_cast< __m256i* >( wideA + 16 * laneL ), wordsL[ laneL ] );
            }
            // Both layouts take 128 words per group and block, which is the size prepare reserves
            // and the stride the readers step by.
            wideA += kernelGroup * 16;
        }
}

// One patch of one block times each group of eight kernels in pairs: each
// pair of the patch broadcast, times the eight kernels' pairs.
__attribute__( ( target( "avx2" ) ) ) void blockSumsAvx2( const int8* patchA, const int16* wideA, int32 countA, int32* sumsA )
{
    const __m256i patchL = _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( patchA ) ) );
    // The 32-bit shuffle works inside each 128-bit half, so the patch's words 0 to 7 and 8 to 15
    // are first copied into both halves.
    const __m256i lowL = _mm256_permute2x128_si256( patchL, patchL, 0x00 ), highL = _mm256_permute2x128_si256( patchL, patchL, 0x11 );
    // The selectors 0x00, 0x55, 0xaa and 0xff repeat 32-bit element 0, 1, 2 or 3, so pairsL[ i ]
    // is the patch's elements 2i and 2i + 1 eight times over.
    const __m256i pairsL[ kernelGroup ] = { _mm256_shuffle_epi32( lowL, 0x00 ),  _mm256_shuffle_epi32( lowL, 0x55 ),
                                            _mm256_shuffle_epi32( lowL, 0xaa ),  _mm256_shuffle_epi32( lowL, 0xff ),
                                            _mm256_shuffle_epi32( highL, 0x00 ), _mm256_shuffle_epi32( highL, 0x55 ),
                                            _mm256_shuffle_epi32( highL, 0xaa ), _mm256_shuffle_epi32( highL, 0xff ) };
    for( int32 gL = 0; gL < groupCount( countA ); ++gL, wideA += kernelGroup * 16 )
    {
        const __m256i* kernelL = reinterpret_cast< const __m256i* >( wideA );
        // Each lane adds two products of at most 16384, so a step adds at most 32768, which needs
        // the 32-bit lane.
        __m256i accL = _mm256_madd_epi16( pairsL[ 0 ], _mm256_loadu_si256( kernelL ) );
        for( int32 iL = 1; iL < kernelGroup; ++iL )
            accL = _mm256_add_epi32( accL, _mm256_madd_epi16( pairsL[ iL ], _mm256_loadu_si256( kernelL + iL ) ) );
        // The last group may be short: 10 kernels leave 2 valid lanes in group 1.
        const int32 validL = std::min( kernelGroup, countA - gL * kernelGroup );
        if( validL == kernelGroup )
        {
            _mm256_storeu_si256( reinterpret_cast< __m256i* >( sumsA + gL * kernelGroup ), accL );
        }
        else
        {
            // A full 8-lane store would run past this patch's countA sums, into the next patch's
            // row or beyond the array, so only the valid lanes are copied out.
            alignas( 32 ) int32 lastL[ kernelGroup ];
            _mm256_store_si256( reinterpret_cast< __m256i* >( lastL ), accL );
            std::copy( lastL, lastL + validL, sumsA + gL * kernelGroup );
        }
    }
}

// Eight vectors of eight 32-bit lanes to the eight lane sums, in order.
__attribute__( ( target( "avx2" ) ) ) inline __m256i laneSumsAvx2( const __m256i* accA )
{
    // Horizontal adds stay inside each 128-bit half, so after two rounds g0L holds the half sums
    // of accumulators 0 to 3 and g1L those of 4 to 7.
    const __m256i h0L = _mm256_hadd_epi32( accA[ 0 ], accA[ 1 ] ), h1L = _mm256_hadd_epi32( accA[ 2 ], accA[ 3 ] );
    const __m256i h2L = _mm256_hadd_epi32( accA[ 4 ], accA[ 5 ] ), h3L = _mm256_hadd_epi32( accA[ 6 ], accA[ 7 ] );
    const __m256i g0L = _mm256_hadd_epi32( h0L, h1L ), g1L = _mm256_hadd_epi32( h2L, h3L );
    // Selector 0x20 collects the two low halves and 0x31 the two high halves; adding them
    // completes the sums in the order 0 to 7.
    return _mm256_add_epi32( _mm256_permute2x128_si256( g0L, g1L, 0x20 ), _mm256_permute2x128_si256( g0L, g1L, 0x31 ) );
}

// One patch times each group of eight kernels widened as they are read (for
// kernels that serve one patch, where widening them ahead costs as much as
// the sums).
__attribute__( ( target( "avx2" ) ) ) void patchSumsDirectAvx2( const int8* patchA, const vin_Int8Image* kernelsA, int32 countA,
                                                                int32 blocksA, int32* sumsA )
{
    for( int32 gL = 0; gL < groupCount( countA ); ++gL )
    {
        const int32 validL = std::min( kernelGroup, countA - gL * kernelGroup );
        const int8* kernelL[ kernelGroup ];
        // Only validL pointers are set, and the block loop below uses the same limit, so the unset
        // ones are not read; their accumulators stay zero for the lane sum.
        for( int32 laneL = 0; laneL < validL; ++laneL ) kernelL[ laneL ] = kernelsA[ gL * kernelGroup + laneL ].data();
        __m256i accL[ kernelGroup ];
        for( int32 laneL = 0; laneL < kernelGroup; ++laneL ) accL[ laneL ] = _mm256_setzero_si256();
        for( int32 bL = 0; bL < blocksA; ++bL )
        {
            const __m256i patchL =
                _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( patchA + 16 * bL ) ) );
            for( int32 laneL = 0; laneL < validL; ++laneL )
                accL[ laneL ] = _mm256_add_epi32(
                    accL[ laneL ], _mm256_madd_epi16( patchL, _mm256_cvtepi8_epi16( _mm_loadu_si128(
                                                                  reinterpret_cast< const __m128i* >( kernelL[ laneL ] + 16 * bL ) ) ) ) );
        }
        alignas( 32 ) int32 groupSumsL[ kernelGroup ];
        _mm256_store_si256( reinterpret_cast< __m256i* >( groupSumsL ), laneSumsAvx2( accL ) );
        std::copy( groupSumsL, groupSumsL + validL, sumsA + gL * kernelGroup );
    }
}

// One patch times each group of eight widened kernels: per block the patch's
// 16 bytes sign-extended to 16 bits, multiplied with each kernel's and added
// pairwise into eight 32-bit lanes.
__attribute__( ( target( "avx2" ) ) ) void patchSumsAvx2( const int8* patchA, const int16* wideA, int32 countA,
                                                          int32 blocksA, int32* sumsA )
{
    for( int32 gL = 0; gL < groupCount( countA ); ++gL )
    {
        __m256i accL[ kernelGroup ];
        for( int32 laneL = 0; laneL < kernelGroup; ++laneL ) accL[ laneL ] = _mm256_setzero_si256();
        // A group starts after gL * blocksA * 128 words, the order in which widenKernelsAvx2 wrote
        // them: with 3 blocks, group 2 starts at word 768.
        const int16* kernelL = wideA + int64( gL ) * blocksA * kernelGroup * 16;
        for( int32 bL = 0; bL < blocksA; ++bL, kernelL += kernelGroup * 16 )
        {
            const __m256i patchL =
                _mm256_cvtepi8_epi16( _mm_loadu_si128( reinterpret_cast< const __m128i* >( patchA + 16 * bL ) ) );
            for( int32 laneL = 0; laneL < kernelGroup; ++laneL )
                accL[ laneL ] = _mm256_add_epi32(
                    accL[ laneL ],
                    _mm256_madd_epi16( patchL, _mm256_loadu_si256( reinterpret_cast< const __m256i* >( kernelL + 16 * laneL ) ) ) );
        }
        const __m256i sumsL = laneSumsAvx2( accL );
        const int32 validL = std::min( kernelGroup, countA - gL * kernelGroup );
        if( validL == kernelGroup )
        {
            _mm256_storeu_si256( reinterpret_cast< __m256i* >( sumsA + gL * kernelGroup ), sumsL );
        }
        else
        {
            alignas( 32 ) int32 lastL[ kernelGroup ];
            _mm256_store_si256( reinterpret_cast< __m256i* >( lastL ), sumsL );
            std::copy( lastL, lastL + validL, sumsA + gL * kernelGroup );
        }
    }
}

// Eight sums: the shift's right form (s at least 0) is ( acc >> s ) plus bit
// s - 1 of acc, which is floor( ( acc + 2^(s - 1) ) / 2^s ) without the
// addition's overflow (shifts above 31 fill with the sign, giving 0); the
// left form limits acc to [-129, 128] first, beyond which every left shift
// saturates. The packs saturate to [-128, 127].
__attribute__( ( target( "avx2" ) ) ) int32 requantizeAvx2( const int32* accA, const int32* shiftsA, int32 countA, int8* outA )
{
    const __m256i zeroL = _mm256_setzero_si256(), oneL = _mm256_set1_epi32( 1 );
    int32 iL = 0;
    for( ; countA - iL >= 8; iL += 8 )
    {
        const __m256i accL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( accA + iL ) );
        const __m256i shiftL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( shiftsA + iL ) );
        // Bit s - 1 is the rounding half. The max keeps the count from going negative at s = 0,
        // and the mask drops the bit for s of 0 or less, where nothing is rounded.
        const __m256i halfBitL = _mm256_and_si256(
            _mm256_srav_epi32( accL, _mm256_max_epi32( _mm256_sub_epi32( shiftL, oneL ), zeroL ) ),
            _mm256_and_si256( _mm256_cmpgt_epi32( shiftL, zeroL ), oneL ) );
        // Ties go towards plus infinity: for s = 1, acc = 5 gives 2 + 1 = 3 and acc = -5 gives -3
        // + 1 = -2. Lanes with a negative shift hold a meaningless value here that the blend
        // discards.
        const __m256i rightL = _mm256_add_epi32( _mm256_srav_epi32( accL, shiftL ), halfBitL );
        // With the smallest left shift, 128 becomes 256 and -129 becomes -258, both already
        // outside int8, so the limit does not change the saturated result.
        const __m256i limitedL = _mm256_min_epi32( _mm256_max_epi32( accL, _mm256_set1_epi32( -129 ) ), _mm256_set1_epi32( 128 ) );
        // A left shift of 8 already takes every nonzero value out of the int8 range, and 0 stays
        // 0. Together with the limit above, the largest magnitude is 129 * 256 = 33024, so no lane
        // overflows.
        const __m256i leftL =
            _mm256_sllv_epi32( limitedL, _mm256_min_epi32( _mm256_sub_epi32( zeroL, shiftL ), _mm256_set1_epi32( 8 ) ) );
        const __m256i valueL = _mm256_blendv_epi8( rightL, leftL, _mm256_cmpgt_epi32( zeroL, shiftL ) );
        const __m256i wordsL = _mm256_packs_epi32( valueL, valueL );
        const __m256i bytesL = _mm256_packs_epi16( wordsL, wordsL );
        // The packs work per 128-bit half, leaving results 0 to 3 at the start of the low half and
        // 4 to 7 at the start of the high half; the unpack joins them into 8 consecutive bytes.
        const __m128i lowL = _mm256_castsi256_si128( bytesL ), highL = _mm256_extracti128_si256( bytesL, 1 );
        _mm_storel_epi64( reinterpret_cast< __m128i* >( outA + iL ), _mm_unpacklo_epi32( lowL, highL ) );
    }
    // The count done is a multiple of 8; the caller has to finish the remaining 0 to 7 elements.
    return iL;
}

#elif defined( __ARM_NEON )

// O patches times G kernels over blocksA blocks of 16: each half block is
// multiplied into 16-bit lanes and added pairwise into 32-bit lanes at once,
// so no lane ever holds two products.
template< int32 O, int32 G >
void blockSumsNeon( const int8* const* patchesA, const int8* const* kernelsA, int32 blocksA, int32* sumsA,
                    int32 kernelCountA )
{
    int32x4_t accL[ O ][ G ];
    for( int32 jL = 0; jL < O; ++jL )
        for( int32 gL = 0; gL < G; ++gL ) accL[ jL ][ gL ] = vdupq_n_s32( 0 );
    for( int32 bL = 0; bL < blocksA; ++bL )
    {
        int8x16_t patchL[ O ];
        for( int32 jL = 0; jL < O; ++jL ) patchL[ jL ] = vld1q_s8( patchesA[ jL ] + 16 * bL );
        for( int32 gL = 0; gL < G; ++gL )
        {
            const int8x16_t kernelL = vld1q_s8( kernelsA[ gL ] + 16 * bL );
            for( int32 jL = 0; jL < O; ++jL )
            {
                // One product can reach 16384, and two of them would exceed the 16-bit maximum of
                // 32767, hence the widening add after every multiplication.
                accL[ jL ][ gL ] =
                    vpadalq_s16( accL[ jL ][ gL ], vmull_s8( vget_low_s8( patchL[ jL ] ), vget_low_s8( kernelL ) ) );
                accL[ jL ][ gL ] =
                    vpadalq_s16( accL[ jL ][ gL ], vmull_s8( vget_high_s8( patchL[ jL ] ), vget_high_s8( kernelL ) ) );
            }
        }
    }
    for( int32 jL = 0; jL < O; ++jL )
        for( int32 gL = 0; gL < G; ++gL )
        {
            const int32x2_t pairL = vadd_s32( vget_low_s32( accL[ jL ][ gL ] ), vget_high_s32( accL[ jL ][ gL ] ) );
            // Rows are kernelCountA apart, not G, because one call fills only G columns of each
            // patch's row.
            sumsA[ jL * kernelCountA + gL ] = vget_lane_s32( vpadd_s32( pairL, pairL ), 0 );
        }
}

// Takes the kernels two at a time and an odd last one alone, so 5 kernels run as 2, 2 and 1. Each
// call gets sumsA + kL as its first column and the full kernel count as the row stride.
template< int32 O >
void kernelPairsNeon( const int8* const* patchesA, const vin_Int8Image* kernelsA, int32 kernelCountA, int32 blocksA,
                      int32* sumsA )
{
    int32 kL = 0;
    for( ; kernelCountA - kL >= 2; kL += 2 )
    {
        const int8* pairL[ 2 ] = { kernelsA[ kL ].data(), kernelsA[ kL + 1 ].data() };
        blockSumsNeon< O, 2 >( patchesA, pairL, blocksA, sumsA + kL, kernelCountA );
    }
    if( kL < kernelCountA )
    {
        const int8* lastL[ 1 ] = { kernelsA[ kL ].data() };
        blockSumsNeon< O, 1 >( patchesA, lastL, blocksA, sumsA + kL, kernelCountA );
    }
}

// Four sums as the AVX2 body computes them, right shifts by negative
// counts (vshl) and shifts above 31 set to 0.
inline int16x4_t requantize4Neon( const int32* accA, const int32* shiftsA )
{
    const int32x4_t accL = vld1q_s32( accA ), shiftL = vld1q_s32( shiftsA );
    const int32x4_t zeroL = vdupq_n_s32( 0 ), oneL = vdupq_n_s32( 1 );
    // The count is capped at 31 because the vector shift looks only at the low byte of each count;
    // lanes with a larger shift are replaced by 0 below.
    const int32x4_t rightShiftL = vminq_s32( shiftL, vdupq_n_s32( 31 ) );
    const int32x4_t halfBitL =
        vandq_s32( vshlq_s32( accL, vnegq_s32( vmaxq_s32( vsubq_s32( rightShiftL, oneL ), zeroL ) ) ),
                   vandq_s32( vreinterpretq_s32_u32( vcgtq_s32( shiftL, zeroL ) ), oneL ) );
    int32x4_t rightL = vaddq_s32( vshlq_s32( accL, vnegq_s32( rightShiftL ) ), halfBitL );
    // Capping alone would not do: at a count of 31 a large sum could still round to 1 or -1, while
    // the scalar rule gives 0 above 31.
    rightL = vbslq_s32( vcgtq_s32( shiftL, vdupq_n_s32( 31 ) ), zeroL, rightL );
    const int32x4_t limitedL = vminq_s32( vmaxq_s32( accL, vdupq_n_s32( -129 ) ), vdupq_n_s32( 128 ) );
    const int32x4_t leftL = vshlq_s32( limitedL, vminq_s32( vnegq_s32( shiftL ), vdupq_n_s32( 8 ) ) );
    // Narrows with saturation to 16 bits; the caller's second saturating narrowing brings the
    // value into [-128, 127].
    return vqmovn_s32( vbslq_s32( vcltq_s32( shiftL, zeroL ), leftL, rightL ) );
}

int32 requantizeNeon( const int32* accA, const int32* shiftsA, int32 countA, int8* outA )
{
    int32 iL = 0;
    for( ; countA - iL >= 8; iL += 8 )
        vst1_s8( outA + iL, vqmovn_s16( vcombine_s16( requantize4Neon( accA + iL, shiftsA + iL ),
                                                      requantize4Neon( accA + iL + 4, shiftsA + iL + 4 ) ) ) );
    return iL;
}

#endif

} // namespace

// ================================================================ vin_Int8Net

bool vin_Int8Net::operator==( const ebs_Object& objectA ) const
{
    // Only the class of the other object decides; no field is compared at this level.
    return objectA.isA( staticClassId() );
}

// The default for layers that do not provide this pass: it raises an error naming the class, and
// map and activity end here too unless fwdMap is overridden.
void vin_Int8Net::fwdMap( const vin_Offset&, const vin_Offset&, const vin_Int8Image&, vin_Int8Image&, ebs_ObjectStack& ) const
{
    throw ert_Error( "%s:Function is not available in %s\n",
                     "void vin_Int8Net::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA, "
                     "vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const",
                     classId().name() );
}

void vin_Int8Net::map( const vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    fwdMap( vin_Offset(), vin_Offset(), fImgA, rImgA, stackA );
}

// Runs the layer on a private result image and object stack and returns only the first output
// element as a real number; further outputs are computed but ignored.
float vin_Int8Net::activity( const vin_Int8Image& imageA ) const
{
    vin_Int8Image resultL;
    resultL.init( rArea().wE, rArea().hE, 0, 0 );
    ebs_ObjectStack stackL;
    fwdMap( vin_Offset(), vin_Offset(), imageA, resultL, stackL );
    // Has to come before the read of element 0, which does not exist for an empty output area.
    if( resultL.size() == 0 )
        throw ert_Error( "%s:\nthe output area is empty", "float vin_Int8Net::activity( const vin_Int8Image& imageA ) const" );
    const int8 qL = resultL.data()[ 0 ];
    // The value is q 2^e, so q = -64 with e = -7 gives -0.5. Zero is handled apart because 0 times
    // an infinite power would be NaN.
    return float( qL == 0 ? 0.0 : qL * vin_pow2( resultL.expE ) );
}

// ================================================================ sums and requantisation

int32 vin_requantShift( int32 rExpA, int32 fExpA, int32 wExpA )
{
    // A sum has exponent fExpA + wExpA, so reaching rExpA takes a right shift by the difference:
    // -7 - (-7) - (-8) = 8 divides by 256. The 64-bit difference cannot overflow, and clamping at
    // 40 changes no result, since shifts above 31 give 0 and left shifts of 8 or more saturate
    // every nonzero sum.
    return int32( std::clamp< int64 >( int64( rExpA ) - fExpA - wExpA, -40, 40 ) );
}

// The scalar rule the vector bodies must match: add half the divisor, then shift right, so 5 and
// -5 with shift 1 give 3 and -2. The 64-bit type holds both the rounding addition and the left
// form, whose largest magnitude is 2^31 * 2^31 = 2^62.
int8 vin_requantize( int32 accA, int32 shiftA )
{
    int64 qL;
    // Even the largest magnitude, 2^31, divided by 2^32 is only a half, and the rounding rule
    // turns the whole int32 range into 0.
    if( shiftA > 31 )
        return 0;
    else if( shiftA >= 0 )
        qL = ( int64( accA ) + ( shiftA >= 1 ? int64( 1 ) << ( shiftA - 1 ) : 0 ) ) >> shiftA;
    else
        qL = int64( accA ) * ( int64( 1 ) << std::min( -shiftA, 31 ) );
    return int8( std::clamp< int64 >( qL, -128, 127 ) );
}

void vin_requantizePortable( const int32* accA, const int32* shiftsA, int32 countA, int8* outA )
{
    for( int32 iL = 0; iL < countA; ++iL ) outA[ iL ] = vin_requantize( accA[ iL ], shiftsA[ iL ] );
}

void vin_requantize( const int32* accA, const int32* shiftsA, int32 countA, int8* outA )
{
    // Stays 0 when no vector body runs, and the portable loop then does everything. Of 19 sums a
    // vector body does 16 and the portable loop the last 3.
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = requantizeAvx2( accA, shiftsA, countA, outA );
#elif defined( __ARM_NEON )
    doneL = requantizeNeon( accA, shiftsA, countA, outA );
#endif
    vin_requantizePortable( accA + doneL, shiftsA + doneL, countA - doneL, outA + doneL );
}

// Selects the form in which sums will read the kernels. Nothing is copied except the optional
// widened form, so kernelsA, and wideA when used, must stay alive and unchanged until the last
// call of sums.
void vin_Int8Kernels::prepare( const vin_Int8Image* kernelsA, int32 countA, int32 lengthA, vin_KernelMode modeA,
                               ebs_ShortArr* wideA )
{
    kernelsE = kernelsA;
    countE = countA;
    lengthE = lengthA;
    modeE = modeA;
    // Cleared first, so that a second prepare that does not widen cannot leave sums reading the
    // previous kernels.
    wideE = nullptr;
#if defined( __x86_64__ ) || defined( __i386__ )
    // Kernels beyond what an array holds once widened are widened as read.
    const int64 wideSizeL = int64( groupCount( countA ) ) * ( lengthA / 16 ) * kernelGroup * 16;
    // Without an array from the caller the kernels are not widened here, and sums then widens them
    // on each use. Ten kernels of length 32 need 2 * 2 * 128 = 512 words.
    if( modeA == vin_VECTOR_KERNEL && wideA != nullptr && eim_haveAvx2() && wideSizeL <= INT32_MAX )
    {
        wideA->size( int32( wideSizeL ) );
        widenKernelsAvx2( kernelsA, countA, lengthA, wideA->data() );
        // Taken after the resize, which may move the storage; a later resize of the array by the
        // caller would leave this pointer stale.
        wideE = wideA->data();
    }
#else
    (void)wideA;
#endif
}

// Writes patchCountA rows of countE sums: patch j with kernel k goes to sumsA[ j * countE + k ],
// whichever branch runs.
void vin_Int8Kernels::sums( const int8* const* patchesA, int32 patchCountA, int32* sumsA ) const
{
#if defined( __x86_64__ ) || defined( __i386__ )
    if( wideE != nullptr )
    {
        // A patch of exactly one block has its own shorter loop.
        if( lengthE == 16 )
            for( int32 jL = 0; jL < patchCountA; ++jL ) blockSumsAvx2( patchesA[ jL ], wideE, countE, sumsA + int64( jL ) * countE );
        else
            for( int32 jL = 0; jL < patchCountA; ++jL )
                patchSumsAvx2( patchesA[ jL ], wideE, countE, lengthE / 16, sumsA + int64( jL ) * countE );
        return;
    }
    // Reached in vector mode when prepare got no array or the widened size was too large for one.
    if( modeE == vin_VECTOR_KERNEL && eim_haveAvx2() )
    {
        for( int32 jL = 0; jL < patchCountA; ++jL )
            patchSumsDirectAvx2( patchesA[ jL ], kernelsE, countE, lengthE / 16, sumsA + int64( jL ) * countE );
        return;
    }
#elif defined( __ARM_NEON )
    if( modeE == vin_VECTOR_KERNEL )
    {
        const int32 blocksL = lengthE / 16;
        // The patch count is a template argument, so this branch expects 1 to 4 patches; the
        // default case reads four patch pointers.
        switch( patchCountA )
        {
        case 1: kernelPairsNeon< 1 >( patchesA, kernelsE, countE, blocksL, sumsA ); return;
        case 2: kernelPairsNeon< 2 >( patchesA, kernelsE, countE, blocksL, sumsA ); return;
        case 3: kernelPairsNeon< 3 >( patchesA, kernelsE, countE, blocksL, sumsA ); return;
        default: kernelPairsNeon< 4 >( patchesA, kernelsE, countE, blocksL, sumsA ); return;
        }
    }
#endif
    // The portable path covers all lengthE elements, so it has no need for whole blocks of 16.
    for( int32 jL = 0; jL < patchCountA; ++jL )
        for( int32 kL = 0; kL < countE; ++kL )
            sumsA[ int64( jL ) * countE + kL ] = ebs_dotInt8( patchesA[ jL ], kernelsE[ kL ].data(), lengthE );
}

// ================================================================ temporaries

vin_StackTemps::~vin_StackTemps()
{
    // Whatever was pushed since, also by a push that raised half-way.
    if( stackE.size() > sizeE ) stackE.pop( stackE.size() - sizeE );
}

const vin_Int8Image& vin_StackTemps::inputOf( const vin_Int8Image& fImgA, const vin_Int8Image& rImgA )
{
    // Aliasing is judged by the address of the image object. Distinct images need no copy, as
    // writing one leaves the other's elements alone.
    if( &fImgA != &rImgA ) return fImgA;
    // The copy lives on the object stack and is popped by the destructor, so the returned
    // reference must not outlive this vin_StackTemps.
    vin_Int8Image& copyL = take< vin_Int8Image >();
    copyL = fImgA;
    return copyL;
}

// ================================================================ element-wise layers

int8 vin_tanhInt8( double xA )
{
    // The result counts in steps of 1/128, an exponent of -7: x = 0.5 gives 59.15 and so 59. A
    // tanh of 1 would give 128, which is cut to 127, while -1 fits as -128.
    const double tL = 128.0 * std::tanh( xA );
    // Only a NaN differs from itself; it must be caught before lrint, whose result for it is
    // unspecified.
    if( tL != tL ) return 0;
    if( tL < -128.0 ) return -128;
    if( tL > 127.0 ) return 127;
    return int8( std::lrint( tL ) );
}

namespace
{

// A direct-mapped cache of tanh rows (about 140 kB per thread): a row
// evicted by another key is made again, so a miss costs time, never a
// wrong value.
struct TanhRowCache
{
    static constexpr uint32 slotsS = 512;
    struct Slot
    {
        // Tells an unused slot from a row whose key happens to be all zeros.
        bool validE = false;
        int8 biasE = 0;
        int32 biasExpE = 0, expE = 0, roundE = 0;
        int8 valuesE[ 256 ] = {};
    };
    Slot slotsE[ slotsS ];
};

} // namespace

// Returns 256 values, the one for element q at index q + 128. The pointer leads into a per-thread
// cache and holds only until the same thread asks for another key that falls into the same slot,
// so a caller must not keep it across further calls.
const int8* vin_tanhRow( int8 bA, int32 ebA, int32 eA, int32 roundA )
{
    thread_local TanhRowCache cacheL;
    // Unsigned arithmetic lets the products wrap. The hash only picks the slot; the full key is
    // compared below, so a collision cannot return another key's row.
    const uint32 hashL = ( uint32( eA ) * 73856093u ) ^ ( uint32( ebA ) * 19349663u ) ^ ( uint32( uint8( bA ) ) * 83492791u ) ^
                         uint32( roundA );
    TanhRowCache::Slot& slotL = cacheL.slotsE[ ( hashL ^ ( hashL >> 15 ) ) % TanhRowCache::slotsS ];
    if( !slotL.validE || slotL.biasE != bA || slotL.biasExpE != ebA || slotL.expE != eA || slotL.roundE != roundA )
    {
        const double factorL = vin_pow2( eA );
        // A zero bias or element is taken as 0 outright, because 0 times an infinite power of two
        // would turn the sum into NaN.
        const double biasL = bA == 0 ? 0.0 : bA * vin_pow2( ebA );
        // With bias 64 at exponent -7 and q = 32 at exponent -6 the argument is 0.5 + 0.5 = 1,
        // giving 97.48 and so 97 at index 160. Rounding follows the mode in force now, so roundA
        // has to name that mode for the key to be right.
        for( int32 qL = -128; qL < 128; ++qL ) slotL.valuesE[ qL + 128 ] = vin_tanhInt8( biasL + ( qL == 0 ? 0.0 : qL * factorL ) );
        slotL.validE = true;
        slotL.biasE = bA;
        slotL.biasExpE = ebA;
        slotL.expE = eA;
        slotL.roundE = roundA;
    }
    return slotL.valuesE;
}

template< class D, auto I >
vin_Int8ElementLayer< D, I >& vin_Int8ElementLayer< D, I >::operator=( const vin_Int8ElementLayer& layerA )
{
    // Comes before the assignment, so a source that is refused with an error leaves this layer
    // unchanged.
    this->checkSource( static_cast< const D& >( layerA ) );
    rAreaE = layerA.rAreaE;
    return *this;
}

// Applies the layer's rule to each element of an area of the r size, reading at fOffA and writing
// at rOffA. Both areas are checked against their images before anything is written.
template< class D, auto I >
void vin_Int8ElementLayer< D, I >::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& fImgA,
                                           vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const
{
    const D& layerL = static_cast< const D& >( *this );
    this->checkAtPass( vin_INT8_PASS );
    vin_checkArea( *this, "input", fOffA, rAreaE.wE, rAreaE.hE, fImgA.width(), fImgA.height(), vin_INT8_PASS );
    vin_checkArea( *this, "output", rOffA, rAreaE.wE, rAreaE.hE, rImgA.width(), rImgA.height(), vin_INT8_PASS );
    // Read before the output exponent is set, since both arguments may be the same image and the
    // rule needs the input's exponent.
    const int32 expL = fImgA.expE;
    const auto ruleL = layerL.rule( expL );
    // Element by element in place, read before written; from a copy where
    // the output area lies elsewhere in the input.
    vin_StackTemps tempsL( stackA );
    // With one image and an output shifted right by 1, the write for x = 0 would overwrite the
    // input for x = 1; the copy prevents this. Equal offsets need none.
    const vin_Int8Image& inL =
        fOffA.xE == rOffA.xE && fOffA.yE == rOffA.yE ? fImgA : tempsL.inputOf( fImgA, rImgA );
    // The exponent belongs to the whole image, while only the output area gets new elements; those
    // outside keep their bytes and are then read with the new exponent.
    rImgA.expE = D::outputExp( expL );
    if( rAreaE.wE == 0 ) return;
    for( int32 yL = 0; yL < rAreaE.hE; ++yL )
    {
        const int8* fromL = inL.row( fOffA.yE + yL ) + fOffA.xE;
        int8* toL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        // The rule gets coordinates relative to the area, not to either image, so its result does
        // not depend on the offsets.
        for( int32 xL = 0; xL < rAreaE.wE; ++xL ) toL[ xL ] = ruleL( fromL[ xL ], xL, yL );
    }
}

void vin_BiasedTanhInt8Layer::checkFields( vin_FieldCheck& checkA ) const
{
    vin_Int8ElementLayer::checkFields( checkA );
    // The bias image may be larger than the r area but not smaller in either direction.
    if( biasE.width() < rAreaE.wE || biasE.height() < rAreaE.hE )
        checkA.fail( "bias (%i x %i) does not hold the r area (%i x %i)", biasE.width(), biasE.height(), rAreaE.wE, rAreaE.hE );
}

// The member templates are defined in this source file, so each layer type has to be instantiated
// here; a new one without its line would fail to link where these members are used.
template class vin_Int8ElementLayer< vin_TanhInt8Layer, vin_ID_TANH_INT8_LAYER >;
template class vin_Int8ElementLayer< vin_BiasedTanhInt8Layer, vin_ID_BIASED_TANH_INT8_LAYER >;
template class vin_Int8ElementLayer< vin_ClinActInt8Layer, vin_ID_CLIN_ACT_INT8_LAYER >;
template class vin_Int8ElementLayer< vin_RlinActInt8Layer, vin_ID_RLIN_ACT_INT8_LAYER >;
