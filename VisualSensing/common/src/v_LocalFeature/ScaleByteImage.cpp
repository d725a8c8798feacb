#include "v_LocalFeature/ScaleByteImage.h"

#include <cmath>

#include "Basic/Error.h"
#include "Image/ByteImage.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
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

// 16 outputs per step in 32-bit lanes: 65536 a + fy ( b - a ) is the
// weighted sum exactly and stays below 2^24. Returns the outputs done.
__attribute__( ( target( "avx2" ) ) ) int32 scaleRowsAvx2( const uint8* r0A, const uint8* r1A, int32 widthA,
                                                             uint32 fyA, uint16* bufA )
{
    const int32 blocksL = widthA / 16;
    const __m256i fyL = _mm256_set1_epi32( int32( fyA ) );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        const __m128i aL = _mm_loadu_si128( reinterpret_cast< const __m128i* >( r0A + 16 * bL ) );
        const __m128i bBytesL = _mm_loadu_si128( reinterpret_cast< const __m128i* >( r1A + 16 * bL ) );
        const __m256i a0L = _mm256_cvtepu8_epi32( aL );
        const __m256i a1L = _mm256_cvtepu8_epi32( _mm_srli_si128( aL, 8 ) );
        const __m256i b0L = _mm256_cvtepu8_epi32( bBytesL );
        const __m256i b1L = _mm256_cvtepu8_epi32( _mm_srli_si128( bBytesL, 8 ) );
        const __m256i s0L = _mm256_srli_epi32(
            _mm256_add_epi32( _mm256_slli_epi32( a0L, 16 ), _mm256_mullo_epi32( fyL, _mm256_sub_epi32( b0L, a0L ) ) ), 10 );
        const __m256i s1L = _mm256_srli_epi32(
            _mm256_add_epi32( _mm256_slli_epi32( a1L, 16 ), _mm256_mullo_epi32( fyL, _mm256_sub_epi32( b1L, a1L ) ) ), 10 );
        // The pack interleaves the 128-bit lanes; the permutation puts them
        // back in order.
        const __m256i packedL = _mm256_permute4x64_epi64( _mm256_packus_epi32( s0L, s1L ), 0xD8 );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( bufA + 16 * bL ), packedL );
    }
    return blocksL * 16;
}

// 16 outputs per step: one gather of 32 bits at each tap's buffer position
// brings both neighbours, 65536 a + fx ( b - a ) stays below 2^30.
__attribute__( ( target( "avx2" ) ) ) int32 scaleColumnsAvx2( const uint16* bufA, const int32* indexA,
                                                                const int32* fractionA, int32 widthA, uint8* dstA )
{
    const int32 blocksL = widthA / 16;
    const __m256i lowMaskL = _mm256_set1_epi32( 0xFFFF );
    const int* baseL = reinterpret_cast< const int* >( bufA );
    for( int32 bL = 0; bL < blocksL; ++bL )
    {
        __m256i resultL[ 2 ];
        for( int32 hL = 0; hL < 2; ++hL )
        {
            const int32 offsetL = 16 * bL + 8 * hL;
            const __m256i indexL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( indexA + offsetL ) );
            const __m256i fL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( fractionA + offsetL ) );
            const __m256i pairL = _mm256_i32gather_epi32( baseL, indexL, 2 );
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
#endif
    scaleRowsFrom( r0A, r1A, doneL, widthA, fyA, bufA );
    bufA[ widthA ] = bufA[ widthA - 1 ];
}

void vlf_scaleColumnsPortable( const uint16* bufA, const int32* indexA, const int32* fractionA, int32 widthA,
                               uint8* dstA )
{
    scaleColumnsFrom( bufA, indexA, fractionA, 0, widthA, dstA );
}

void vlf_scaleColumns( const uint16* bufA, const int32* indexA, const int32* fractionA, int32 widthA, uint8* dstA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = scaleColumnsAvx2( bufA, indexA, fractionA, widthA, dstA );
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
    dstA.size( dstWidthL, dstHeightL );
    if( widthL == 0 || heightL == 0 || dstWidthL == 0 ) return;

    const uint8* srcL = srcA.data();
    uint16* bufL = scratchA.rowE.data();
    for( int32 yL = 0; yL < dstHeightL; ++yL )
    {
        const int64 qL = int64( yL ) * stepL;
        const int64 iyL = qL >> 16;
        const int64 r0L = iyL < heightL - 1 ? iyL : heightL - 1;
        const int64 r1L = iyL + 1 < heightL - 1 ? iyL + 1 : heightL - 1;
        vlf_scaleRows( srcL + r0L * widthL, srcL + r1L * widthL, widthL, uint32( qL & 0xFFFF ), bufL );
        vlf_scaleColumns( bufL, indexL, fractionL, dstWidthL, dstA.row( yL ) );
    }
}
