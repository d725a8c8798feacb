/*
 * Equalises the grey values of byte images and supplies the default behaviour of image transforms.
 * Equalising runs in three steps: count the pixel values, turn the counts into a 256-entry map,
 * then send each pixel through that map. The map is finished before the first pixel is written,
 * which is what allows an image to be processed in place. The mapping has a vector path and scalar
 * loops that finish what it leaves, with equal results. A transform stores no fields of its own
 * beyond header and version.
 */
#include "Image/ImageTrafo.h"

#include <cstring>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/Version.h"
#include "Image/ByteImage.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#endif

namespace
{

constexpr int32 histEqualizationVersion = 100;

} // namespace

// ================================================================ eim_ImageTrafo

bool eim_ImageTrafo::accepts( const eim_Image&, const eim_Image& ) const
{
    // A derived transform that does not override this refuses every pair.
    return false;
}

ebs_ObjectRef eim_ImageTrafo::process( const eim_Image& inImageA ) const
{
    // The new image has the input's class but is not sized here; the two-argument process has to
    // do that. The cast is used without a test, which relies on the class id naming an image
    // class.
    ebs_ObjectRef refL( inImageA.classId() );
    process( inImageA, *ebs_cast< eim_Image >( refL.objectPtr() ) );
    return refL;
}

// ================================================================ equalisation kernels

void eim_histogram( const uint8* pixelsA, int32 countA, uint32* histogramA )
{
    // Four tables, so that runs of one value do not wait on their own
    // increments; eight pixels per load.
    uint32 binsL[ 4 ][ 256 ] = {};
    int32 iL = 0;
    // With 19 pixels, two loads cover 0 to 15 and the loop below counts 16 to 18. A count of 0
    // skips both loops and leaves all bins 0.
    for( ; iL + 8 <= countA; iL += 8 )
    {
        uint64 wL;
        // memcpy allows a load from any address, whatever its alignment.
        std::memcpy( &wL, pixelsA + iL, 8 );
        // Byte k of the word goes to table k mod 4. Byte order changes only which table counts a
        // pixel, not the sum over the tables.
        ++binsL[ 0 ][ uint8( wL ) ];
        ++binsL[ 1 ][ uint8( wL >> 8 ) ];
        ++binsL[ 2 ][ uint8( wL >> 16 ) ];
        ++binsL[ 3 ][ uint8( wL >> 24 ) ];
        ++binsL[ 0 ][ uint8( wL >> 32 ) ];
        ++binsL[ 1 ][ uint8( wL >> 40 ) ];
        ++binsL[ 2 ][ uint8( wL >> 48 ) ];
        ++binsL[ 3 ][ uint8( wL >> 56 ) ];
    }
    for( ; iL < countA; ++iL ) ++binsL[ 0 ][ pixelsA[ iL ] ];
    for( int32 bL = 0; bL < 256; ++bL ) histogramA[ bL ] = binsL[ 0 ][ bL ] + binsL[ 1 ][ bL ] + binsL[ 2 ][ bL ] + binsL[ 3 ][ bL ];
}

void eim_equalizationMap( const uint32* histogramA, uint8* mapA )
{
    int64 totalL = 0;
    for( int32 iL = 0; iL < 256; ++iL ) totalL += histogramA[ iL ];
    // Without pixels the division below would be by zero.
    if( totalL == 0 )
    {
        std::memset( mapA, 0, 256 );
        return;
    }
    int64 cumL = 0;
    for( int32 iL = 0; iL < 256; ++iL )
    {
        cumL += histogramA[ iL ];
        // cumL never exceeds totalL, so the result stays within 0 to 255 and never falls as iL
        // grows. With one pixel of value 10 and three of value 20, entries 0 to 9 become 0, 10 to
        // 19 become 255 / 4 = 63, and 20 onwards 255. From 16,843,010 pixels on, the product would
        // no longer fit 32 unsigned bits.
        mapA[ iL ] = uint8( cumL * 255 / totalL );
    }
}

namespace
{

#if defined( __x86_64__ ) || defined( __i386__ )

// 32 pixels per step through the 16 rows of 16 entries of the map: a byte
// shuffle per row, where the pixel's high nibble xor the row's is 0 (the
// saturating add sends the other pixels' indices past 0x7F, which the
// shuffle maps to 0). Returns the pixels done.
__attribute__( ( target( "avx2" ) ) ) int32 mapBytesAvx2( const uint8* srcA, int32 countA, const uint8* mapA,
                                                          uint8* dstA )
{
    __m256i rowsL[ 16 ];
    // The 256-bit shuffle looks up within each 128-bit half separately, so both halves need the
    // same 16 entries.
    for( int32 rL = 0; rL < 16; ++rL )
        rowsL[ rL ] = _mm256_broadcastsi128_si256( _mm_loadu_si128( reinterpret_cast< const __m128i* >( mapA + 16 * rL ) ) );
    const __m256i pushL = _mm256_set1_epi8( 0x70 );
    int32 iL = 0;
    for( ; iL + 32 <= countA; iL += 32 )
    {
        const __m256i vL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( srcA + iL ) );
        __m256i outL = _mm256_setzero_si256();
        for( int32 rL = 0; rL < 16; ++rL )
        {
            // Pixel 0x35 in row 3 gives 0x05, then 0x75: the top bit is clear and the low nibble
            // picks entry 5. In row 2 it gives 0x15, then 0x85, and the set top bit yields 0.
            // Saturation matters for 0xF5 in row 0, where a wrapping add would give 0x65 and pick
            // an entry. One row answers per pixel, so OR can merge them.
            const __m256i indexL = _mm256_adds_epu8( _mm256_xor_si256( vL, _mm256_set1_epi8( char( 16 * rL ) ) ), pushL );
            outL = _mm256_or_si256( outL, _mm256_shuffle_epi8( rowsL[ rL ], indexL ) );
        }
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( dstA + iL ), outL );
    }
    return iL;
}

#endif

} // namespace

void eim_mapBytesPortable( const uint8* srcA, int32 countA, const uint8* mapA, uint8* dstA )
{
    for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = mapA[ srcA[ iL ] ];
}

void eim_mapBytes( const uint8* srcA, int32 countA, const uint8* mapA, uint8* dstA )
{
    int32 iL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    // Tested at run time, because the binary may run on processors without AVX2. Of 45 bytes the
    // vector path does 32, the word loop 8 and the last loop 5.
    if( eim_haveAvx2() ) iL = mapBytesAvx2( srcA, countA, mapA, dstA );
#endif
    // Eight pixels per load and store (the bytes of a word in memory order
    // on either endianness).
    for( ; iL + 8 <= countA; iL += 8 )
    {
        uint8 inL[ 8 ], outL[ 8 ];
        std::memcpy( inL, srcA + iL, 8 );
        for( int32 jL = 0; jL < 8; ++jL ) outL[ jL ] = mapA[ inL[ jL ] ];
        std::memcpy( dstA + iL, outL, 8 );
    }
    for( ; iL < countA; ++iL ) dstA[ iL ] = mapA[ srcA[ iL ] ];
}

// ================================================================ eim_HistEqualization

bool eim_HistEqualization::accepts( const eim_Image& inImageA, const eim_Image& outImageA ) const
{
    // This goes by class, while equalize tests the reported image type and does not call accepts.
    return inImageA.isA( eim_ByteImage::staticClassId() ) && outImageA.isA( eim_ByteImage::staticClassId() );
}

void eim_HistEqualization::equalize( const eim_Image& inImageA, eim_Image& outImageA ) const
{
    if( inImageA.imageType() != eim_BYTE_IMAGE || outImageA.imageType() != eim_BYTE_IMAGE )
        throw ert_Error( "eim_HistEqualization::equalize( const eim_Image&, eim_Image& ): image type \"%s\" not supported",
                         eim_string( inImageA.imageType() ).cStr() );
    const eim_TmplImage< uint8 >& inL = eim_pixelsOf< uint8 >( inImageA );
    eim_TmplImage< uint8 >& outL = const_cast< eim_TmplImage< uint8 >& >( eim_pixelsOf< uint8 >( outImageA ) );
    // The whole histogram is taken before any output pixel is written, so
    // the output may be the input.
    uint32 histogramL[ 256 ];
    eim_histogram( inL.data(), inL.size(), histogramL );
    uint8 mapL[ 256 ];
    eim_equalizationMap( histogramL, mapL );
    // In place the size is already right, and the pixels are still needed as input. For another
    // image the sizing has to come before outL.data() is taken, as it may change the pixel
    // storage.
    if( &inImageA != &outImageA ) outImageA.size( inImageA.width(), inImageA.height() );
    eim_mapBytes( inL.data(), inL.size(), mapL, outL.data() );
}

esm_OutStream& eim_HistEqualization::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_Version( histEqualizationVersion ).write( outA );
    return outA;
}

esm_InStream& eim_HistEqualization::read( esm_InStream& inA )
{
    // The version carries no choice of layout here, but it has to be consumed so that the stream
    // stands at the next object.
    ebs_Object::read( inA );
    ebs_Version versionL;
    versionL.read( inA );
    ebs_Version( histEqualizationVersion ).checkNewer( versionL, classId() );
    return inA;
}
