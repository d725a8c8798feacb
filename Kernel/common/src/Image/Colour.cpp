/*
 * Converts rows of pixels between RGB and luminance with chroma pairs, and copies bitmaps of
 * several pixel types into colour pixels and back. A row conversion gives as many whole blocks as
 * it can to a vector version, 32 pixels at a time with AVX2 or 16 with NEON, which returns the
 * number of pixels done; the portable loop finishes the rest. The versions have to agree to the
 * last bit, or colours would shift where the blocks end, so a coefficient changed in one must
 * change in the others.
 */
#include "Image/Colour.h"

#include "Graphics/Bitmap.h"
#include "Graphics/PixelAccess.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

// ================================================================ Y+UV to RGB

namespace
{

// The chroma terms of one pair. Y 65536 is a multiple of 65536, so
// ( Y 65536 + t + 32768 ) >> 16 = Y + ( ( t + 32768 ) >> 16 ): a colour
// channel is its luminance plus a term of the pair alone, clamped.
struct ChromaTerms
{
    // The terms exceed a byte: red runs from -145 to 144, green from -124 to 125, blue from -261
    // to 259. They stay signed and unclamped until the luminance is added; the vector versions
    // hold them in 16 bits for the same reason.
    int32 red, green, blue;

    explicit ChromaTerms( const ebs_UVByte& pairA )
    {
        // 128 stands for no colour: a pair of 128, 128 gives three terms of 0 and so a grey pixel.
        // For v = 228, vL is 100 and the terms are red 114, green -58, blue 0; luminance 100 then
        // becomes 214, 42, 100.
        const int32 uL = int32( pairA.u ) - 128, vL = int32( pairA.v ) - 128;
        red = ( 74442 * vL + 32768 ) >> 16;
        green = ( -25947 * uL - 37899 * vL + 32768 ) >> 16;
        blue = ( 133770 * uL + 32768 ) >> 16;
    }

    ebs_RGBByte colour( int32 yA ) const
    {
        // Clamping comes after the sum, as a term alone may be out of range: luminance 200 with a
        // red term of 114 gives 314, stored as 255.
        return ebs_RGBByte( eim_clampToByte( yA + red ), eim_clampToByte( yA + green ), eim_clampToByte( yA + blue ) );
    }
};

} // namespace

// The rowsA luminance rows share the single chroma row uvA. yStrideA counts bytes and dstStrideA
// counts colours. offsetXA is the number of pixels by which the row starts inside the first pair;
// it must not exceed 2^k, or the first run would end left of pixel 0.
void eim_yuvToRgbRowsPortable( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA, int32 rowsA, int32 widthA,
                               int32 log2RatioA, int32 offsetXA, ebs_RGBByte* dstA, int32 dstStrideA )
{
    // The block loop: the run of luminance pixels of chroma pair c is
    // [ c 2^k - offset, ( c + 1 ) 2^k - offset ) within the row.
    const int64 stepL = int64( 1 ) << log2RatioA;
    int64 xL = 0;
    // The loop ends by pixels, not by pairs, so uvA must reach as far as the runs do. With k = 1,
    // an offset of 1 and a width of 6 the runs are [0, 1), [1, 3), [3, 5) and [5, 6), which takes
    // 4 pairs.
    for( int64 cL = 0; xL < widthA; ++cL )
    {
        // The last run is cut at the row's end when the width stops inside a pair.
        const int64 endL = ( cL + 1 ) * stepL - offsetXA < widthA ? ( cL + 1 ) * stepL - offsetXA : widthA;
        // The pair loop is the outer one so that the multiplications are done once per pair and
        // serve its pixels in every row.
        const ChromaTerms termsL( uvA[ cL ] );
        for( int32 rL = 0; rL < rowsA; ++rL )
        {
            const uint8* yRowL = yA + int64( rL ) * yStrideA;
            ebs_RGBByte* dstRowL = dstA + int64( rL ) * dstStrideA;
            for( int64 iL = xL; iL < endL; ++iL ) dstRowL[ iL ] = termsL.colour( yRowL[ iL ] );
        }
        xL = endL;
    }
}

#if defined( __x86_64__ ) || defined( __i386__ )

namespace
{

// Byte shuffles between three channel vectors of 16 pixels and their 48
// interleaved bytes r, g, b, r, g, b, ... (the same in both 128-bit lanes).
struct InterleaveMasks
{
    // The byte shuffle works within each 128-bit lane, hence the 16 indices are repeated for the
    // upper lane. An index of 0x80 yields a zero byte, which lets the three shuffled channels be
    // joined by a plain OR.
    alignas( 32 ) uint8 store[ 3 ][ 3 ][ 32 ]; // [ output block ][ channel ]
    alignas( 32 ) uint8 load[ 3 ][ 3 ][ 32 ];  // [ channel ][ input block ]

    constexpr InterleaveMasks() : store(), load()
    {
        for( int32 sL = 0; sL < 3; ++sL )
            for( int32 cL = 0; cL < 3; ++cL )
                for( int32 jL = 0; jL < 32; ++jL )
                {
                    // Output byte k = 16 s + j is channel k % 3 of pixel k / 3.
                    const int32 kL = 16 * sL + jL % 16;
                    // For block 1 and j = 0, k is 16: 16 % 3 = 1 and 16 / 3 = 5, so the byte is
                    // the green of pixel 5. The red and blue masks hold 0x80 at that place.
                    store[ sL ][ cL ][ jL ] = uint8( kL % 3 == cL ? kL / 3 : 0x80 );
                    // Pixel p = j of channel c lies at byte 3 p + c of block s.
                    const int32 bL = 3 * ( jL % 16 ) + cL - 16 * sL;
                    // The inverse mapping: green of pixel 5 is byte 3 x 5 + 1 = 16, so block 1
                    // delivers it from its byte 0, while blocks 0 and 2 get 16 and -16, both
                    // outside the range, and deliver zero.
                    load[ cL ][ sL ][ jL ] = uint8( bL >= 0 && bL < 16 ? bL : 0x80 );
                }
    }
};

constexpr InterleaveMasks masksS;

// The target attribute allows AVX2 in these functions without building the whole file for it. They
// may therefore run only after eim_haveAvx2() has said yes. maskA must be aligned to 32 bytes for
// the aligned load, which the alignas of the tables ensures.
__attribute__( ( target( "avx2" ) ) ) inline __m256i maskOf( const uint8* maskA )
{
    return _mm256_load_si256( reinterpret_cast< const __m256i* >( maskA ) );
}

// Stores 32 pixels of three channel vectors as 96 interleaved bytes.
__attribute__( ( target( "avx2" ) ) ) inline void storeInterleaved( __m256i rA, __m256i gA, __m256i bA, uint8* dstA )
{
    __m256i outL[ 3 ];
    // After this loop the lower lane of outL[ s ] holds bytes 16 s to 16 s + 15 of pixels 0-15,
    // and the upper lane the same bytes of pixels 16-31.
    for( int32 sL = 0; sL < 3; ++sL )
        outL[ sL ] = _mm256_or_si256( _mm256_or_si256( _mm256_shuffle_epi8( rA, maskOf( masksS.store[ sL ][ 0 ] ) ),
                                                        _mm256_shuffle_epi8( gA, maskOf( masksS.store[ sL ][ 1 ] ) ) ),
                                       _mm256_shuffle_epi8( bA, maskOf( masksS.store[ sL ][ 2 ] ) ) );
    // Each lane holds 16 pixels: lane 0 the first 48 bytes, lane 1 the next.
    _mm256_storeu_si256( reinterpret_cast< __m256i* >( dstA ), _mm256_permute2x128_si256( outL[ 0 ], outL[ 1 ], 0x20 ) );
    // 0x30 takes the lower lane of the first operand and the upper lane of the second: the last 16
    // bytes of pixels 0-15, then the first 16 of pixels 16-31.
    _mm256_storeu_si256( reinterpret_cast< __m256i* >( dstA + 32 ), _mm256_permute2x128_si256( outL[ 2 ], outL[ 0 ], 0x30 ) );
    _mm256_storeu_si256( reinterpret_cast< __m256i* >( dstA + 64 ), _mm256_permute2x128_si256( outL[ 1 ], outL[ 2 ], 0x31 ) );
}

// Loads 32 pixels of 96 interleaved bytes into three channel vectors.
__attribute__( ( target( "avx2" ) ) ) inline void loadInterleaved( const uint8* srcA, __m256i* channelsA )
{
    __m256i inL[ 3 ];
    // The upper lane is loaded from 48 bytes further on, so that each lane covers 16 whole pixels
    // and the same masks fit both. Exactly 96 bytes are read, none past the block.
    for( int32 sL = 0; sL < 3; ++sL )
        inL[ sL ] = _mm256_inserti128_si256(
            _mm256_castsi128_si256( _mm_loadu_si128( reinterpret_cast< const __m128i* >( srcA + 16 * sL ) ) ),
            _mm_loadu_si128( reinterpret_cast< const __m128i* >( srcA + 48 + 16 * sL ) ), 1 );
    for( int32 cL = 0; cL < 3; ++cL )
        channelsA[ cL ] = _mm256_or_si256( _mm256_or_si256( _mm256_shuffle_epi8( inL[ 0 ], maskOf( masksS.load[ cL ][ 0 ] ) ),
                                                             _mm256_shuffle_epi8( inL[ 1 ], maskOf( masksS.load[ cL ][ 1 ] ) ) ),
                                            _mm256_shuffle_epi8( inL[ 2 ], maskOf( masksS.load[ cL ][ 2 ] ) ) );
}

// The chroma terms of 16 pairs (32 bytes u, v, ...) as 16-bit lanes in pair
// order: red = v' + ( ( 8906 v' + 32768 ) >> 16 ), blue = 2 u' + ( ( 2698 u' +
// 32768 ) >> 16 ) (both rounding multiplies by half the constant), green =
// -v' + ( ( -25947 u' + 27637 v' + 32768 ) >> 16 ) by multiply-adds of the
// pairs: the terms of ChromaTerms exactly.
__attribute__( ( target( "avx2" ) ) ) inline void chromaTerms( const uint8* uvA, __m256i& redA, __m256i& greenA,
                                                                 __m256i& blueA )
{
    const __m256i pairsL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( uvA ) );
    const __m256i biasL = _mm256_set1_epi16( 128 );
    // In each little-endian 16-bit lane u is the low byte and v the high byte, so a mask and a
    // shift separate them without changing the pair order.
    const __m256i uL = _mm256_sub_epi16( _mm256_and_si256( pairsL, _mm256_set1_epi16( 0xFF ) ), biasL );
    const __m256i vL = _mm256_sub_epi16( _mm256_srli_epi16( pairsL, 8 ), biasL );
    // The full factor 74442 does not fit a signed 16-bit lane, so its whole part 65536 becomes the
    // plain vL and the rest, 8906, the multiply. The instruction computes ( a b + 16384 ) >> 15,
    // hence the halved 4453: vL = 100 gives 14, and with vL itself 114, as in ChromaTerms.
    redA = _mm256_add_epi16( vL, _mm256_mulhrs_epi16( vL, _mm256_set1_epi16( 4453 ) ) );
    blueA = _mm256_add_epi16( _mm256_add_epi16( uL, uL ), _mm256_mulhrs_epi16( uL, _mm256_set1_epi16( 1349 ) ) );
    const __m256i zeroL = _mm256_setzero_si256();
    // The multiply-add pairs u with the low half and v with the high half. The true factor of v,
    // -37899, is too large for 16 bits; it is split into 27637 - 65536, and the last line
    // subtracts vL for the second part.
    const __m256i coefficientsL = _mm256_set1_epi32( int32( ( uint32( 27637 ) << 16 ) | uint16( -25947 ) ) );
    const __m256i roundL = _mm256_set1_epi32( 32768 );
    const __m256i lowL = _mm256_srai_epi32(
        _mm256_add_epi32( _mm256_madd_epi16( _mm256_sub_epi16( _mm256_unpacklo_epi8( pairsL, zeroL ), biasL ), coefficientsL ),
                          roundL ),
        16 );
    const __m256i highL = _mm256_srai_epi32(
        _mm256_add_epi32( _mm256_madd_epi16( _mm256_sub_epi16( _mm256_unpackhi_epi8( pairsL, zeroL ), biasL ), coefficientsL ),
                          roundL ),
        16 );
    // The unpacks and this pack both work per lane, so the pairs return to their order. The values
    // stay within about 105 either way, so the pack does not saturate.
    greenA = _mm256_sub_epi16( _mm256_packs_epi32( lowL, highL ), vL );
}

// Rows of full or half chroma resolution without offset, 32 luminance
// pixels per step; returns the pixels done per row.
__attribute__( ( target( "avx2" ) ) ) int32 yuvToRgbRowsAvx2( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA,
                                                                int32 rowsA, int32 widthA, int32 log2RatioA,
                                                                ebs_RGBByte* dstA, int32 dstStrideA )
{
    // Pixels beyond the last whole block are left to the caller, who gets the count below; a row
    // narrower than 32 returns 0.
    const int32 blocksL = widthA / 32;
    const uint8* uvBytesL = reinterpret_cast< const uint8* >( uvA );
    const __m256i zeroL = _mm256_setzero_si256();
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        // The terms of each luminance pixel of the block, low and high
        // halves as the byte unpacks of the luminance order them.
        __m256i termsL[ 3 ][ 2 ];
        // At half resolution 16 pairs (32 bytes) serve 32 pixels; the other branch is full
        // resolution and reads 32 pairs. Other ratios must not reach this function.
        if( log2RatioA == 1 )
        {
            __m256i tL[ 3 ];
            chromaTerms( uvBytesL + 32 * bL, tL[ 0 ], tL[ 1 ], tL[ 2 ] );
            for( int32 cL = 0; cL < 3; ++cL )
            {
                // Unpacking a vector with itself repeats each term for the two pixels of its pair.
                // Working per lane, the low half covers pixels 0-7 and 16-23, the same order as
                // the byte unpack of the luminance below.
                termsL[ cL ][ 0 ] = _mm256_unpacklo_epi16( tL[ cL ], tL[ cL ] );
                termsL[ cL ][ 1 ] = _mm256_unpackhi_epi16( tL[ cL ], tL[ cL ] );
            }
        }
        else
        {
            __m256i t0L[ 3 ], t1L[ 3 ];
            chromaTerms( uvBytesL + 64 * bL, t0L[ 0 ], t0L[ 1 ], t0L[ 2 ] );
            chromaTerms( uvBytesL + 64 * bL + 32, t1L[ 0 ], t1L[ 1 ], t1L[ 2 ] );
            // Pixels 0-7 | 16-23 and 8-15 | 24-31, the unpacks' order.
            for( int32 cL = 0; cL < 3; ++cL )
            {
                termsL[ cL ][ 0 ] = _mm256_permute2x128_si256( t0L[ cL ], t1L[ cL ], 0x20 );
                termsL[ cL ][ 1 ] = _mm256_permute2x128_si256( t0L[ cL ], t1L[ cL ], 0x31 );
            }
        }
        // The terms stay in registers while the rows that share this chroma are done, so the
        // chroma work does not grow with rowsA.
        for( int32 rL = 0; rL < rowsA; ++rL )
        {
            const __m256i yL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( yA + int64( rL ) * yStrideA + 32 * bL ) );
            __m256i yHalvesL[ 2 ];
            if( log2RatioA == 1 )
            {
                yHalvesL[ 0 ] = _mm256_unpacklo_epi8( yL, zeroL );
                yHalvesL[ 1 ] = _mm256_unpackhi_epi8( yL, zeroL );
            }
            else
            {
                // Pixels 0-7 | 16-23 and 8-15 | 24-31 as the terms are.
                const __m256i lowL = _mm256_cvtepu8_epi16( _mm256_castsi256_si128( yL ) );
                const __m256i highL = _mm256_cvtepu8_epi16( _mm256_extracti128_si256( yL, 1 ) );
                yHalvesL[ 0 ] = _mm256_permute2x128_si256( lowL, highL, 0x20 );
                yHalvesL[ 1 ] = _mm256_permute2x128_si256( lowL, highL, 0x31 );
            }
            __m256i channelsL[ 3 ];
            // The sums lie between -261 and 514, so they cannot overflow 16 bits. The unsigned
            // pack clamps them to 0..255 and, being per lane as well, puts the halves back into
            // pixel order.
            for( int32 cL = 0; cL < 3; ++cL )
                channelsL[ cL ] = _mm256_packus_epi16( _mm256_add_epi16( yHalvesL[ 0 ], termsL[ cL ][ 0 ] ),
                                                       _mm256_add_epi16( yHalvesL[ 1 ], termsL[ cL ][ 1 ] ) );
            storeInterleaved( channelsL[ 0 ], channelsL[ 1 ], channelsL[ 2 ],
                              reinterpret_cast< uint8* >( dstA + int64( rL ) * dstStrideA + 32 * bL ) );
        }
    }
    return blocksL * 32;
}

// 32 colours into luminance and chroma per step, in 16-bit multiply-adds of
// the pairs (r, g) and (b, g): Y = 19596 r + 19235 g + 19234 g + 7471 b,
// u = -9568 r - 18874 g + 28443 b, v = 20218 r - 16942 g + 20218 r - 16941 g
// - 6554 b, each plus 32768 and shifted by 16; returns the pixels done.
// Without ChromaA only the luminance (uvA unused).
template< bool ChromaA >
__attribute__( ( target( "avx2" ) ) ) int32 rgbToYuvRowAvx2( const ebs_RGBByte* srcA, int32 widthA, uint8* yA,
                                                               ebs_UVByte* uvA )
{
    // srcA is read and yA and uvA are written for whole blocks of 32 only; the caller converts the
    // remaining pixels.
    const int32 blocksL = widthA / 32;
    const __m256i zeroL = _mm256_setzero_si256();
    // Two 16-bit coefficients, the first for the low element of each pair.
    auto pairL = []( int32 firstA, int32 secondA ) { return int32( ( uint32( uint16( secondA ) ) << 16 ) | uint16( firstA ) ); };
    // The luminance factor of green, 38469, exceeds a signed 16-bit value and is split over the
    // two pairs as 19235 + 19234. The factors add up to 65536, so a grey pixel keeps its value as
    // luminance.
    const __m256i yRgL = _mm256_set1_epi32( pairL( 19596, 19235 ) ), yBgL = _mm256_set1_epi32( pairL( 7471, 19234 ) );
    const __m256i uRgL = _mm256_set1_epi32( pairL( -9568, -18874 ) ), uBgL = _mm256_set1_epi32( pairL( 28443, 0 ) );
    // The v factors 40436 for red and -33883 for green are too large as well, so the red-green
    // pair is multiplied twice, with about half of each.
    const __m256i vRg0L = _mm256_set1_epi32( pairL( 20218, -16942 ) ), vRg1L = _mm256_set1_epi32( pairL( 20218, -16941 ) );
    const __m256i vBgL = _mm256_set1_epi32( pairL( -6554, 0 ) );
    const __m256i roundL = _mm256_set1_epi32( 32768 );
    const __m256i biasL = _mm256_set1_epi32( 128 );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        __m256i cL[ 3 ];
        loadInterleaved( reinterpret_cast< const uint8* >( srcA + 32 * bL ), cL );
        // Widening to 16 bits takes pixels 0-7 and 16-23 into the first half and 8-15 and 24-31
        // into the second; the packs at the end undo this.
        const __m256i rHalvesL[ 2 ] = { _mm256_unpacklo_epi8( cL[ 0 ], zeroL ), _mm256_unpackhi_epi8( cL[ 0 ], zeroL ) };
        const __m256i gHalvesL[ 2 ] = { _mm256_unpacklo_epi8( cL[ 1 ], zeroL ), _mm256_unpackhi_epi8( cL[ 1 ], zeroL ) };
        const __m256i bHalvesL[ 2 ] = { _mm256_unpacklo_epi8( cL[ 2 ], zeroL ), _mm256_unpackhi_epi8( cL[ 2 ], zeroL ) };
        __m256i y16L[ 2 ], u16L[ 2 ], v16L[ 2 ];
        for( int32 hL = 0; hL < 2; ++hL )
        {
            __m256i yL[ 2 ], uL[ 2 ], vL[ 2 ];
            // Each half is widened once more into two quarters, because the products need 32 bits.
            for( int32 qL = 0; qL < 2; ++qL )
            {
                const __m256i rgL = qL == 0 ? _mm256_unpacklo_epi16( rHalvesL[ hL ], gHalvesL[ hL ] )
                                            : _mm256_unpackhi_epi16( rHalvesL[ hL ], gHalvesL[ hL ] );
                const __m256i bgL = qL == 0 ? _mm256_unpacklo_epi16( bHalvesL[ hL ], gHalvesL[ hL ] )
                                            : _mm256_unpackhi_epi16( bHalvesL[ hL ], gHalvesL[ hL ] );
                yL[ qL ] = _mm256_srai_epi32(
                    _mm256_add_epi32( _mm256_add_epi32( _mm256_madd_epi16( rgL, yRgL ), _mm256_madd_epi16( bgL, yBgL ) ), roundL ),
                    16 );
                // The luminance version leaves uL and vL unset here; they are used below only
                // under ChromaA.
                if constexpr( !ChromaA ) continue;
                // The bias of 128 is added after the shift, while the values are still signed;
                // grey gives 0 before it and so 128.
                uL[ qL ] = _mm256_add_epi32(
                    _mm256_srai_epi32(
                        _mm256_add_epi32( _mm256_add_epi32( _mm256_madd_epi16( rgL, uRgL ), _mm256_madd_epi16( bgL, uBgL ) ),
                                          roundL ),
                        16 ),
                    biasL );
                // The sum may leave the byte range: pure red gives 157 + 128 = 285, which the
                // final pack turns into 255.
                vL[ qL ] = _mm256_add_epi32(
                    _mm256_srai_epi32(
                        _mm256_add_epi32( _mm256_add_epi32( _mm256_add_epi32( _mm256_madd_epi16( rgL, vRg0L ),
                                                                              _mm256_madd_epi16( rgL, vRg1L ) ),
                                                            _mm256_madd_epi16( bgL, vBgL ) ),
                                          roundL ),
                        16 ),
                    biasL );
            }
            y16L[ hL ] = _mm256_packs_epi32( yL[ 0 ], yL[ 1 ] );
            if constexpr( ChromaA )
            {
                u16L[ hL ] = _mm256_packs_epi32( uL[ 0 ], uL[ 1 ] );
                v16L[ hL ] = _mm256_packs_epi32( vL[ 0 ], vL[ 1 ] );
            }
        }
        // The packs restore the pixel order; saturation is the clamping.
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( yA + 32 * bL ), _mm256_packus_epi16( y16L[ 0 ], y16L[ 1 ] ) );
        // Ends the step before uvA is touched, which is what allows a null uvA in the luminance
        // version.
        if constexpr( !ChromaA ) continue;
        const __m256i u8L = _mm256_packus_epi16( u16L[ 0 ], u16L[ 1 ] );
        const __m256i v8L = _mm256_packus_epi16( v16L[ 0 ], v16L[ 1 ] );
        // The per-lane unpacks put pairs 0-7 and 16-23 into one vector and 8-15 and 24-31 into the
        // other; the two permutes below store them in ascending order.
        const __m256i lowL = _mm256_unpacklo_epi8( u8L, v8L ), highL = _mm256_unpackhi_epi8( u8L, v8L );
        uint8* uvBytesL = reinterpret_cast< uint8* >( uvA + 32 * bL );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( uvBytesL ), _mm256_permute2x128_si256( lowL, highL, 0x20 ) );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( uvBytesL + 32 ), _mm256_permute2x128_si256( lowL, highL, 0x31 ) );
    }
    return blocksL * 32;
}

} // namespace

#elif defined( __ARM_NEON )

namespace
{

// The chroma terms of 8 pairs as in ChromaTerms: red and blue by rounding
// doubling multiplies with half the constant's fraction, green by a
// widening multiply-add and a rounding narrowing shift.
inline void chromaTermsNeon( uint8x8_t uA, uint8x8_t vA, int16x8_t& redA, int16x8_t& greenA, int16x8_t& blueA )
{
    const int16x8_t uL = vsubq_s16( vreinterpretq_s16_u16( vmovl_u8( uA ) ), vdupq_n_s16( 128 ) );
    const int16x8_t vL = vsubq_s16( vreinterpretq_s16_u16( vmovl_u8( vA ) ), vdupq_n_s16( 128 ) );
    // The instruction computes ( 2 a b + 32768 ) >> 16, so 4453 acts as 8906, the part of 74442
    // above 65536; the added vL is that whole part.
    redA = vaddq_s16( vL, vqrdmulhq_n_s16( vL, 4453 ) );
    blueA = vaddq_s16( vaddq_s16( uL, uL ), vqrdmulhq_n_s16( uL, 1349 ) );
    // The products need 32 bits. The rounding shift in the next step adds the 32768 itself, so it
    // does not appear here.
    const int32x4_t lowL = vmlal_n_s16( vmull_n_s16( vget_low_s16( uL ), -25947 ), vget_low_s16( vL ), 27637 );
    const int32x4_t highL = vmlal_n_s16( vmull_n_s16( vget_high_s16( uL ), -25947 ), vget_high_s16( vL ), 27637 );
    greenA = vsubq_s16( vcombine_s16( vrshrn_n_s32( lowL, 16 ), vrshrn_n_s32( highL, 16 ) ), vL );
}

// The first eight pixels take lowA, the last eight highA. The saturating narrowing clamps the
// signed sums to 0..255, so no separate clamp is needed.
inline uint8x16_t addTerms( uint8x16_t yA, int16x8_t lowA, int16x8_t highA )
{
    return vcombine_u8( vqmovun_s16( vaddq_s16( vreinterpretq_s16_u16( vmovl_u8( vget_low_u8( yA ) ) ), lowA ) ),
                        vqmovun_s16( vaddq_s16( vreinterpretq_s16_u16( vmovl_u8( vget_high_u8( yA ) ) ), highA ) ) );
}

// 16 luminance pixels per step at full or half chroma resolution without
// offset; returns the pixels done per row.
int32 yuvToRgbRowsNeon( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA, int32 rowsA, int32 widthA,
                        int32 log2RatioA, ebs_RGBByte* dstA, int32 dstStrideA )
{
    const int32 blocksL = widthA / 16;
    const uint8* uvBytesL = reinterpret_cast< const uint8* >( uvA );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        int16x8_t termsL[ 3 ][ 2 ];
        if( log2RatioA == 1 )
        {
            // The load separates u and v: 8 pairs for 16 pixels at half resolution, against 16
            // pairs in the other branch.
            const uint8x8x2_t pairsL = vld2_u8( uvBytesL + 16 * bL );
            int16x8_t tL[ 3 ];
            chromaTermsNeon( pairsL.val[ 0 ], pairsL.val[ 1 ], tL[ 0 ], tL[ 1 ], tL[ 2 ] );
            for( int32 cL = 0; cL < 3; ++cL )
            {
                // Zipping a vector with itself repeats each term for both pixels of its pair, in
                // pixel order across the two results.
                const int16x8x2_t twiceL = vzipq_s16( tL[ cL ], tL[ cL ] );
                termsL[ cL ][ 0 ] = twiceL.val[ 0 ];
                termsL[ cL ][ 1 ] = twiceL.val[ 1 ];
            }
        }
        else
        {
            const uint8x16x2_t pairsL = vld2q_u8( uvBytesL + 32 * bL );
            chromaTermsNeon( vget_low_u8( pairsL.val[ 0 ] ), vget_low_u8( pairsL.val[ 1 ] ), termsL[ 0 ][ 0 ], termsL[ 1 ][ 0 ],
                             termsL[ 2 ][ 0 ] );
            chromaTermsNeon( vget_high_u8( pairsL.val[ 0 ] ), vget_high_u8( pairsL.val[ 1 ] ), termsL[ 0 ][ 1 ],
                             termsL[ 1 ][ 1 ], termsL[ 2 ][ 1 ] );
        }
        for( int32 rL = 0; rL < rowsA; ++rL )
        {
            const uint8x16_t yL = vld1q_u8( yA + int64( rL ) * yStrideA + 16 * bL );
            uint8x16x3_t rgbL;
            // The channel order red, green, blue of termsL is the byte order in which the store
            // below interleaves the three vectors.
            for( int32 cL = 0; cL < 3; ++cL ) rgbL.val[ cL ] = addTerms( yL, termsL[ cL ][ 0 ], termsL[ cL ][ 1 ] );
            vst3q_u8( reinterpret_cast< uint8* >( dstA + int64( rL ) * dstStrideA + 16 * bL ), rgbL );
        }
    }
    return blocksL * 16;
}

// One channel's sum c0 r + c1 g + c2 b + 32768 of 8 colours, shifted by 16
// (the coefficients may exceed 16 bits: widening multiplies in 32 bits).
inline int16x8_t weightedNeon( uint16x8_t rA, uint16x8_t gA, uint16x8_t bA, int32 c0A, int32 c1A, int32 c2A )
{
    int32x4_t sumL[ 2 ];
    for( int32 hL = 0; hL < 2; ++hL )
    {
        const int32x4_t rL = vreinterpretq_s32_u32( vmovl_u16( hL == 0 ? vget_low_u16( rA ) : vget_high_u16( rA ) ) );
        const int32x4_t gL = vreinterpretq_s32_u32( vmovl_u16( hL == 0 ? vget_low_u16( gA ) : vget_high_u16( gA ) ) );
        const int32x4_t bL = vreinterpretq_s32_u32( vmovl_u16( hL == 0 ? vget_low_u16( bA ) : vget_high_u16( bA ) ) );
        // The products are added in 32 bits: even 255 times the luminance factors, which sum to
        // 65536, stays far below the limit. No splitting of large factors is needed, unlike in the
        // AVX2 version.
        sumL[ hL ] = vmlaq_n_s32( vmlaq_n_s32( vmulq_n_s32( rL, c0A ), gL, c1A ), bL, c2A );
    }
    // The rounding shift adds the 32768. The narrowed results fit 16 bits because the factors keep
    // them within a few hundred.
    return vcombine_s16( vrshrn_n_s32( sumL[ 0 ], 16 ), vrshrn_n_s32( sumL[ 1 ], 16 ) );
}

// 16 colours per step; returns the pixels done.
template< bool ChromaA >
int32 rgbToYuvRowNeon( const ebs_RGBByte* srcA, int32 widthA, uint8* yA, ebs_UVByte* uvA )
{
    const int32 blocksL = widthA / 16;
    const int16x8_t biasL = vdupq_n_s16( 128 );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        const uint8x16x3_t rgbL = vld3q_u8( reinterpret_cast< const uint8* >( srcA + 16 * bL ) );
        uint8x8_t yL[ 2 ], uL[ 2 ], vL[ 2 ];
        for( int32 hL = 0; hL < 2; ++hL )
        {
            const uint16x8_t rL = vmovl_u8( hL == 0 ? vget_low_u8( rgbL.val[ 0 ] ) : vget_high_u8( rgbL.val[ 0 ] ) );
            const uint16x8_t gL = vmovl_u8( hL == 0 ? vget_low_u8( rgbL.val[ 1 ] ) : vget_high_u8( rgbL.val[ 1 ] ) );
            const uint16x8_t b8L = vmovl_u8( hL == 0 ? vget_low_u8( rgbL.val[ 2 ] ) : vget_high_u8( rgbL.val[ 2 ] ) );
            yL[ hL ] = vqmovun_s16( weightedNeon( rL, gL, b8L, 19596, 38469, 7471 ) );
            // The luminance version stops here and at the second test below, so uvA is not used
            // and may be null.
            if constexpr( !ChromaA ) continue;
            // The bias is added before the unsigned narrowing, since negative chroma would
            // otherwise be clamped to 0.
            uL[ hL ] = vqmovun_s16( vaddq_s16( weightedNeon( rL, gL, b8L, -9568, -18874, 28443 ), biasL ) );
            vL[ hL ] = vqmovun_s16( vaddq_s16( weightedNeon( rL, gL, b8L, 40436, -33883, -6554 ), biasL ) );
        }
        vst1q_u8( yA + 16 * bL, vcombine_u8( yL[ 0 ], yL[ 1 ] ) );
        if constexpr( !ChromaA ) continue;
        const uint8x16x2_t uvL = { { vcombine_u8( uL[ 0 ], uL[ 1 ] ), vcombine_u8( vL[ 0 ], vL[ 1 ] ) } };
        vst2q_u8( reinterpret_cast< uint8* >( uvA + 16 * bL ), uvL );
    }
    return blocksL * 16;
}

} // namespace

#endif

void eim_yuvToRgbRows( const uint8* yA, int32 yStrideA, const ebs_UVByte* uvA, int32 rowsA, int32 widthA,
                       int32 log2RatioA, int32 offsetXA, ebs_RGBByte* dstA, int32 dstStrideA )
{
    int32 doneL = 0;
    // The vector versions know only ratios 1 and 2 and take no offset, as their blocks must start
    // at the first pixel of a pair. In other cases doneL stays 0 and the portable loop does the
    // whole width.
    if( log2RatioA <= 1 && offsetXA == 0 )
    {
#if defined( __x86_64__ ) || defined( __i386__ )
        if( eim_haveAvx2() )
            doneL = yuvToRgbRowsAvx2( yA, yStrideA, uvA, rowsA, widthA, log2RatioA, dstA, dstStrideA );
#elif defined( __ARM_NEON )
        doneL = yuvToRgbRowsNeon( yA, yStrideA, uvA, rowsA, widthA, log2RatioA, dstA, dstStrideA );
#endif
    }
    // doneL is a multiple of 16 or 32 and so ends on a whole pair: with AVX2 and a width of 70 at
    // half resolution, 64 pixels are done and the tail starts at pair 32. The offset can be passed
    // on because it is 0 whenever doneL is not.
    if( doneL < widthA )
        eim_yuvToRgbRowsPortable( yA + doneL, yStrideA, uvA + ( doneL >> log2RatioA ), rowsA, widthA - doneL, log2RatioA,
                                  offsetXA, dstA + doneL, dstStrideA );
}

// ================================================================ RGB to Y+UV

void eim_rgbToYuvRowPortable( const ebs_RGBByte* srcA, int32 widthA, uint8* yA, ebs_UVByte* uvA )
{
    for( int32 iL = 0; iL < widthA; ++iL )
    {
        const int32 rL = srcA[ iL ].rE, gL = srcA[ iL ].gE, bL = srcA[ iL ].bE;
        yA[ iL ] = eim_rgbToY( rL, gL, bL );
        // There is one pair per pixel at this stage; the function does no averaging of
        // neighbouring chroma.
        uvA[ iL ] = eim_rgbToUV( rL, gL, bL );
    }
}

void eim_rgbToYuvRow( const ebs_RGBByte* srcA, int32 widthA, uint8* yA, ebs_UVByte* uvA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = rgbToYuvRowAvx2< true >( srcA, widthA, yA, uvA );
#elif defined( __ARM_NEON )
    doneL = rgbToYuvRowNeon< true >( srcA, widthA, yA, uvA );
#endif
    // Luminance and chroma advance by the same count, since both have full resolution. uvA needs
    // room for widthA pairs.
    if( doneL < widthA ) eim_rgbToYuvRowPortable( srcA + doneL, widthA - doneL, yA + doneL, uvA + doneL );
}

void eim_rgbToYRowPortable( const ebs_RGBByte* srcA, int32 widthA, uint8* yA )
{
    for( int32 iL = 0; iL < widthA; ++iL ) yA[ iL ] = eim_rgbToY( srcA[ iL ].rE, srcA[ iL ].gE, srcA[ iL ].bE );
}

void eim_rgbToYRow( const ebs_RGBByte* srcA, int32 widthA, uint8* yA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    // Passing null is possible only because the false version never reaches its chroma stores.
    if( eim_haveAvx2() ) doneL = rgbToYuvRowAvx2< false >( srcA, widthA, yA, nullptr );
#elif defined( __ARM_NEON )
    doneL = rgbToYuvRowNeon< false >( srcA, widthA, yA, nullptr );
#endif
    if( doneL < widthA ) eim_rgbToYRowPortable( srcA + doneL, widthA - doneL, yA + doneL );
}

// ================================================================ bitmaps

void eim_colourPixelsOf( const egr_Bitmap& bitmapA, eim_TmplImage< ebs_RGBByte >& pixelsA )
{
    pixelsA.size( bitmapA.width(), bitmapA.height() );
    // Returns before the row pointers of an empty image or bitmap are asked for; pixelsA then has
    // the bitmap's size and no pixels.
    if( pixelsA.size() == 0 ) return;
    const int32 widthL = bitmapA.width();
    for( int32 yL = 0; yL < bitmapA.height(); ++yL )
    {
        const uint8* srcL = bitmapA.row( yL );
        ebs_RGBByte* dstL = pixelsA.row( yL );
        switch( bitmapA.pixelType() )
        {
            case egr_BIT_MASK:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    // A set bit becomes full white and a clear one black, so that masks use the
                    // whole byte range.
                    const uint8 vL = egr_loadBit( srcL, xL ) != 0 ? 255 : 0;
                    dstL[ xL ] = ebs_RGBByte( vL, vL, vL );
                }
                break;
            case egr_BYTE_GRAY:
                for( int32 xL = 0; xL < widthL; ++xL ) dstL[ xL ] = ebs_RGBByte( srcL[ xL ], srcL[ xL ], srcL[ xL ] );
                break;
            case egr_SHORT_555_RGB:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    const uint32 pL = egr_load16( srcL, xL );
                    // Each 5-bit channel moves to the top of its byte and the low 3 bits stay 0:
                    // 0x7FFF gives 248, 248, 248, not 255. The cast of the shifted blue drops the
                    // bits of the other channels.
                    dstL[ xL ] = ebs_RGBByte( uint8( ( pL & 0x7C00 ) >> 7 ), uint8( ( pL & 0x3E0 ) >> 2 ), uint8( pL << 3 ) );
                }
                break;
            case egr_SHORT_565_RGB:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    const uint32 pL = egr_load16( srcL, xL );
                    // Green has 6 bits here and keeps one more: 0xFFFF gives 248, 252, 248.
                    dstL[ xL ] = ebs_RGBByte( uint8( ( pL & 0xF800 ) >> 8 ), uint8( ( pL & 0x7E0 ) >> 3 ), uint8( pL << 3 ) );
                }
                break;
            // The remaining pixel types are read as 32-bit values with red in bits 16-23, green in
            // 8-15 and blue in 0-7; the top byte is ignored. A new type with another layout needs
            // its own case.
            default:
                for( int32 xL = 0; xL < widthL; ++xL )
                {
                    const uint32 pL = egr_load32( srcL, xL );
                    dstL[ xL ] = ebs_RGBByte( uint8( pL >> 16 ), uint8( pL >> 8 ), uint8( pL ) );
                }
                break;
        }
    }
}

void eim_colourBitmapOf( const eim_TmplImage< ebs_RGBByte >& pixelsA, egr_Bitmap& bitmapA )
{
    // The bitmap gets its type and size here whatever it held before, including for an empty
    // image, which then returns without touching a row.
    bitmapA.size( egr_LONG_RGB, pixelsA.width(), pixelsA.height(), 2 );
    if( pixelsA.size() == 0 ) return;
    for( int32 yL = 0; yL < pixelsA.height(); ++yL )
    {
        const ebs_RGBByte* srcL = pixelsA.row( yL );
        uint8* dstL = bitmapA.row( yL );
        for( int32 xL = 0; xL < pixelsA.width(); ++xL )
            egr_store32( dstL, xL, uint32( srcL[ xL ].rE ) << 16 | uint32( srcL[ xL ].gE ) << 8 | srcL[ xL ].bE );
    }
}
