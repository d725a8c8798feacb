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
    const __m256i valueL = _mm256_cvtps_epi32( _mm256_blendv_ps( innerL, outerL, rowEdgeF ) );
    const __m256i packedL = _mm256_packus_epi16( _mm256_packus_epi32( valueL, valueL ), valueL );
    const uint32 lowL = uint32( _mm256_extract_epi32( packedL, 0 ) ), highL = uint32( _mm256_extract_epi32( packedL, 4 ) );
    std::memcpy( dstA, &lowL, 4 );
    std::memcpy( dstA + 4, &highL, 4 );
}

#endif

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
        // The positions of a run of columns as the running sums, four rows
        // at a time (four independent chains of additions), then 8 samples
        // at a time.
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
                    for( ; iL + 8 <= countL; iL += 8 )
                        floatSamplesAvx2( srcA, srcWidthA, srcHeightA, sxsL[ gL ] + iL, sysL[ gL ] + iL, dL + iL );
                    for( ; iL < countL; ++iL )
                        dL[ iL ] = floatSample( srcA, srcWidthA, srcHeightA, sxsL[ gL ][ iL ], sysL[ gL ][ iL ] );
                }
                xL += countL;
            }
        }
        return;
    }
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
    const __m256i columnsL = _mm256_setr_epi32( 0, 1, 2, 3, 4, 5, 6, 7 );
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
        __m256i pxL = _mm256_add_epi32( _mm256_set1_epi32( int32( uint32( mapA.tx + rL * mapA.xy ) ) ),
                                        _mm256_mullo_epi32( columnsL, _mm256_set1_epi32( int32( uint32( mapA.xx ) ) ) ) );
        __m256i pyL = _mm256_add_epi32( _mm256_set1_epi32( int32( uint32( mapA.ty + rL * mapA.yy ) ) ),
                                        _mm256_mullo_epi32( columnsL, _mm256_set1_epi32( int32( uint32( mapA.yx ) ) ) ) );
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
            // Eight values below 256 into eight bytes.
            const __m256i packedL = _mm256_packus_epi16( _mm256_packus_epi32( valueL, valueL ), valueL );
            const uint32 lowL = uint32( _mm256_extract_epi32( packedL, 0 ) );
            const uint32 highL = uint32( _mm256_extract_epi32( packedL, 4 ) );
            std::memcpy( dL + 8 * bL, &lowL, 4 );
            std::memcpy( dL + 8 * bL + 4, &highL, 4 );
            pxL = _mm256_add_epi32( pxL, stepXL );
            pyL = _mm256_add_epi32( pyL, stepYL );
        }
    }
    return blocksL * 8;
}

#endif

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
#endif
    if( doneL < widthA ) bilinearInsideFrom( srcA, srcWidthA, mapA, doneL, widthA, heightA, dstA );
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

// Nearest pixels; clampA sends every index through the clamping.
void nearest( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA, int32 widthA,
              int32 heightA, bool clampA, uint8* dstA )
{
    const int64 lastXL = srcWidthA - 1, lastYL = srcHeightA - 1;
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        int64 pxL = mapA.tx + rL * mapA.xy, pyL = mapA.ty + rL * mapA.yy;
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 cL = 0; cL < widthA; ++cL, pxL += mapA.xx, pyL += mapA.yx )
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
        nearest( pixelsL, srcWidthL, srcHeightL, mapL, widthA, heightA, !insideL, dstImageA.data() );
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
