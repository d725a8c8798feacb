/*
 * Turns float images into 8-bit ones and back, with one power-of-two exponent per image: a pixel v
 * stands for v times 2^expE. On import, autoExp picks the exponent from the largest magnitude, and
 * vin_quantize scales by 2^-expE, clamps and rounds, with vector code for the bulk and a scalar
 * loop for the rest. Copies, windows and the stored forms carry the exponent along with the
 * pixels. The dot product and the window maxima work on the bare integers and leave the exponent
 * out of their results.
 */
#include "v_IntNet/Int8Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Basic/Dot.h"
#include "Basic/InStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectList.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

namespace
{

constexpr int32 int8ImageVersion = 100;
// Text elements are at least a digit and a separator each.
constexpr int64 textElementBits = 16;

// Handles the index range from fromA up to but not including toA, so a vector routine can do the
// front and leave the tail to this loop. With rounding to nearest, ties go to the even integer: a
// product of 2.5 gives 2, one of 3.5 gives 4.
void quantizeFrom( const float* srcA, int32 fromA, int32 toA, int8* dstA, float factorA )
{
    for( int32 iL = fromA; iL < toA; ++iL )
    {
        float yL = srcA[ iL ] * factorA;
        // lrint has no value for NaN.
        if( yL != yL ) yL = 0.0f;
        // The clamp must come before the rounding: it keeps the magnitude far below the 2^22 limit
        // of the step below and the result within int8. A product of 300 becomes 127, one of -130
        // becomes -128.
        if( yL < -128.0f )
            yL = -128.0f;
        else if( yL > 127.0f )
            yL = 127.0f;
        // Adding and taking away 1.5 2^23 rounds every value of magnitude
        // below 2^22 to an integer in the current rounding mode, as lrint.
        dstA[ iL ] = int8( int32( ( yL + 12582912.0f ) - 12582912.0f ) );
    }
}

#if defined( __x86_64__ ) || defined( __i386__ )

// 8 elements as int32: NaN products masked to 0, the top clamped in float,
// the conversion rounding in the current rounding mode as lrint; values
// below -128 (the conversion gives the lowest int32 for those beyond its
// range) saturate in the packs that follow.
__attribute__( ( target( "avx2" ) ) ) inline __m256i quantize8Avx2( const float* srcA, __m256 factorA )
{
    const __m256 yL = _mm256_mul_ps( _mm256_loadu_ps( srcA ), factorA );
    const __m256 numberL = _mm256_and_ps( yL, _mm256_cmp_ps( yL, yL, _CMP_ORD_Q ) );
    // Without the clamp in float, a product such as 3e9 would convert to the lowest int32 and end
    // up as -128 instead of 127.
    return _mm256_cvtps_epi32( _mm256_min_ps( numberL, _mm256_set1_ps( 127.0f ) ) );
}

// Returns how many elements were done, a multiple of 32; the caller finishes the others. For 70
// elements it returns 64 and leaves 6.
__attribute__( ( target( "avx2" ) ) ) int32 quantizeAvx2( const float* srcA, int32 countA, int8* dstA, float factorA )
{
    const __m256 factorL = _mm256_set1_ps( factorA );
    int32 iL = 0;
    // Comparing the remaining count, rather than iL + 32 with countA, cannot overflow for counts
    // near the int32 limit.
    for( ; countA - iL >= 32; iL += 32 )
    {
        // Number the groups of four input elements 0 to 7. This pack holds groups 0, 2 | 1, 3 and
        // the next 4, 6 | 5, 7; packing both to bytes gives 0, 2, 4, 6 | 1, 3, 5, 7, which the
        // permutation puts back in ascending order.
        const __m256i q01L = _mm256_packs_epi32( quantize8Avx2( srcA + iL, factorL ), quantize8Avx2( srcA + iL + 8, factorL ) );
        const __m256i q23L =
            _mm256_packs_epi32( quantize8Avx2( srcA + iL + 16, factorL ), quantize8Avx2( srcA + iL + 24, factorL ) );
        // The packs work per 128-bit lane: put the groups of four back in order.
        const __m256i bytesL =
            _mm256_permutevar8x32_epi32( _mm256_packs_epi16( q01L, q23L ), _mm256_setr_epi32( 0, 4, 1, 5, 2, 6, 3, 7 ) );
        _mm256_storeu_si256( reinterpret_cast< __m256i* >( dstA + iL ), bytesL );
    }
    return iL;
}

#elif defined( __ARM_NEON )

// NEON flushes denormal inputs to zero: with a factor below 2^125 such an
// input's product is below 0.5 and rounds to 0 in the portable body too.
constexpr float neonLargestFactor = 0x1p125f;

inline int32x4_t quantize4Neon( const float* srcA, float32x4_t factorA )
{
    const float32x4_t yL = vmulq_f32( vld1q_f32( srcA ), factorA );
    const uint32x4_t numberL = vceqq_f32( yL, yL );
    const float32x4_t clampedL = vminq_f32( vmaxq_f32( yL, vdupq_n_f32( -128.0f ) ), vdupq_n_f32( 127.0f ) );
    const float32x4_t magicL = vdupq_n_f32( 12582912.0f );
    const float32x4_t roundedL = vsubq_f32( vaddq_f32( clampedL, magicL ), magicL );
    return vandq_s32( vcvtq_s32_f32( roundedL ), vreinterpretq_s32_u32( numberL ) );
}

int32 quantizeNeon( const float* srcA, int32 countA, int8* dstA, float factorA )
{
    const float32x4_t factorL = vdupq_n_f32( factorA );
    int32 iL = 0;
    for( ; countA - iL >= 8; iL += 8 )
    {
        // These narrowing moves keep the low bits and do not saturate; they lose nothing because
        // quantize4Neon has already clamped to -128..127.
        const int16x8_t halvesL =
            vcombine_s16( vmovn_s32( quantize4Neon( srcA + iL, factorL ) ), vmovn_s32( quantize4Neon( srcA + iL + 4, factorL ) ) );
        vst1_s8( dstA + iL, vmovn_s16( halvesL ) );
    }
    return iL;
}

#endif

// The largest magnitude's bit pattern with the sign cleared: for numbers it
// grows with the magnitude, infinity is 0x7F800000 and every NaN lies above.
// Integer maxima vectorise where float ones (NaN-sensitive) do not.
uint32 largestMagnitudeBits( const float* pixelsA, int32 countA )
{
    uint32 maxL = 0;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        uint32 bitsL;
        // Copying the bytes reads the float's pattern without breaking the aliasing rules, as a
        // pointer cast would.
        std::memcpy( &bitsL, pixelsA + iL, sizeof( bitsL ) );
        bitsL &= 0x7FFFFFFFu;
        maxL = bitsL > maxL ? bitsL : maxL;
    }
    return maxL;
}

} // namespace

// ================================================================ kernels

double vin_pow2( int64 kA )
{
    // The clamp keeps every int32 exponent, negated or doubled, in ldexp's
    // range and changes no result.
    return std::ldexp( 1.0, int32( std::clamp< int64 >( kA, -4000, 4000 ) ) );
}

void vin_quantizePortable( const float* srcA, int32 countA, int8* dstA, float factorA )
{
    quantizeFrom( srcA, 0, countA, dstA, factorA );
}

void vin_quantize( const float* srcA, int32 countA, int8* dstA, float factorA )
{
    int32 doneL = 0;
#if defined( __x86_64__ ) || defined( __i386__ )
    if( eim_haveAvx2() ) doneL = quantizeAvx2( srcA, countA, dstA, factorA );
#elif defined( __ARM_NEON )
    // From a factor of 2^125 on, doneL stays 0 and the scalar loop does the whole image. With
    // 2^126, for instance, the largest denormals have products just below 1, which must round to 1
    // and not be flushed to 0.
    if( factorA < neonLargestFactor ) doneL = quantizeNeon( srcA, countA, dstA, factorA );
#endif
    quantizeFrom( srcA, doneL, countA, dstA, factorA );
}

// ================================================================ vin_Int8Image

vin_Int8Image::vin_Int8Image( const vin_Int8Image& imageA ) : ert_RefCounter(), ebs_Class(), eim_TmplImage< int8 >()
{
    operator=( imageA );
}

vin_Int8Image& vin_Int8Image::operator=( const vin_Int8Image& imageA )
{
    if( &imageA == this ) return *this;
    size( imageA.widthE, imageA.heightE );
    std::copy( imageA.begin(), imageA.end(), begin() );
    expE = imageA.expE;
    return *this;
}

// A float image is quantised with an automatically chosen exponent; any other object is left to
// the base class.
ebs_Object& vin_Int8Image::operator=( const ebs_Object& objectA )
{
    if( const vin_Image* floatL = ebs_cast< vin_Image >( &objectA ) )
    {
        import( *floatL );
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

// Compares the stored form, not the numbers it stands for: pixel 1 with exponent 1 and pixel 2
// with exponent 0 both mean 2 but are unequal. The sizes are tested first because std::equal reads
// as many pixels from the other image as this one has.
bool vin_Int8Image::operator==( const ebs_Object& objectA ) const
{
    const vin_Int8Image* imageL = ebs_cast< vin_Int8Image >( &objectA );
    return imageL != nullptr && imageL->widthE == widthE && imageL->heightE == heightE && imageL->expE == expE &&
           std::equal( begin(), end(), imageL->begin() );
}

// The binary order of width, height, exponent and raw pixels has to match read, which takes them
// without labels.
esm_OutStream& vin_Int8Image::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), int8ImageVersion );
    if( !outA.ascii() )
    {
        outA.write( widthE );
        outA.write( heightE );
        outA.write( expE );
        if( outA.writeRaw( data(), 1, size() ) != size() )
            throw ert_Error( "esm_OutStream& vin_Int8Image::write( esm_OutStream& outA ) const:\ncould not write %i elements",
                             size() );
        return outA;
    }
    vin_beginBlock( outA );
    const std::pair< const char*, int32 > fieldsL[] = { { "width =  ", widthE }, { "height = ", heightE }, { "exp =    ", expE } };
    for( const auto& [ lineL, valueL ] : fieldsL )
    {
        outA.write( lineL );
        outA.write( valueL );
        outA.write( "\n" );
    }
    // Each element is at most 5 characters; rows go out in pieces.
    char textL[ 272 ];
    // The width test keeps an image of width 0 from writing a blank line per row.
    for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
    {
        const int8* rowL = row( yL );
        int32 usedL = 0;
        for( int32 xL = 0; xL < widthE; ++xL )
        {
            usedL += std::snprintf( textL + usedL, 8, "% 4i ", int32( rowL[ xL ] ) );
            // Each element takes exactly 5 characters, so a piece goes out after 52 elements, at
            // 260 characters. Otherwise usedL is at most 255, and the next write of up to 8 bytes,
            // terminator included, still fits the 272.
            if( usedL < 256 ) continue;
            outA.write( textL );
            usedL = 0;
        }
        std::snprintf( textL + usedL, 8, "\n" );
        outA.write( textL );
    }
    vin_endBlock( outA );
    return outA;
}

esm_InStream& vin_Int8Image::read( esm_InStream& inA )
{
    constexpr const char* signatureL = "esm_InStream& vin_Int8Image::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    ebs_version( inA, classId(), int8ImageVersion );
    if( !inA.ascii() )
    {
        const int32 widthL = esm_readSize( inA, "width", signatureL );
        const int32 heightL = esm_readSize( inA, "height", signatureL );
        int32 expL = 0;
        inA.read( expL );
        // The size is checked at 8 bits per pixel before any storage is requested, and expE is set
        // only afterwards, so a size refused here leaves the image as it was.
        eim_checkSize( inA, widthL, heightL, 8, signatureL );
        size( widthL, heightL );
        expE = expL;
        if( inA.readRaw( data(), 1, size() ) != size() ) inA.parseError( "%s:\nthe elements end early", signatureL );
        return inA;
    }
    inA.expect( "{" );
    vin_Labels labelsL( inA );
    int32 widthL = 0, heightL = 0;
    // The labels may come in any order, but the pixels must follow once both dimensions are known.
    // Until then one dimension is 0, size() is 0 and the element loop does nothing.
    while( !inA.accept( "}" ) )
    {
        bool consumedL = false;
        if( labelsL( "width" ) )
        {
            widthL = esm_readSize( inA, "width", signatureL );
            consumedL = true;
        }
        if( labelsL( "height" ) )
        {
            heightL = esm_readSize( inA, "height", signatureL );
            consumedL = true;
        }
        eim_checkSize( inA, widthL, heightL, textElementBits, signatureL );
        size( widthL, heightL );
        if( labelsL( "exp" ) )
        {
            inA.read( expE );
            consumedL = true;
        }
        int8* elementsL = data();
        // The remainder and quotient give the column and row of the element: with width 3, element
        // 4 is at (1, 1). The division by widthL is only reached when size() is above 0, so widthL
        // is not 0.
        for( int32 iL = 0; iL < size(); ++iL )
            elementsL[ iL ] = int8( uint8( eim_readTextPixel( inA, iL % widthL, iL / widthL, signatureL ) ) );
        // A pass that took no label and has no pixels to read would repeat forever on the same
        // input, so it ends in an error.
        if( !consumedL && size() == 0 ) inA.parseError( "'}' expected" );
    }
    return inA;
}

void vin_Int8Image::init( int32 wA, int32 hA, int8 valueA, int32 expA )
{
    size( wA, hA );
    fill( valueA, expA );
}

// valueA is the stored integer, not the number it stands for: 64 with exponent -6 fills the image
// with 1.0.
void vin_Int8Image::fill( int8 valueA, int32 expA )
{
    std::fill( begin(), end(), valueA );
    expE = expA;
}

void vin_Int8Image::import( const vin_Image& imageA, int32 expA )
{
    size( imageA.width(), imageA.height() );
    expE = expA;
    // With exponent -6 the factor is 64, so 1.5 is stored as 96. The exponent is widened before
    // the negation because the lowest int32 has no positive counterpart. Where the factor is
    // infinite as a float, a zero pixel gives a NaN product, which the quantiser turns into 0.
    vin_quantize( imageA.data(), size(), data(), float( vin_pow2( -int64( expA ) ) ) );
}

// The exponent is found before the target is touched, so an image that has none raises the error
// and leaves this one unchanged.
void vin_Int8Image::import( const vin_Image& imageA )
{
    import( imageA, autoExp( imageA ) );
}

// Finds the smallest exponent that brings the largest magnitude to at most 127, so that it lands
// above 63.5 and uses the int8 range well. For 1.5, seven doublings give 192 and one halving gives
// 96, hence -6; for 1000, three halvings give 125, hence 3.
int32 vin_Int8Image::autoExp( const vin_Image& imageA )
{
    float mL;
    const uint32 bitsL = largestMagnitudeBits( imageA.data(), imageA.size() );
    if( imageA.size() == 0 || bitsL > 0x7F800000u )
    {
        // Empty (the minimum and maximum warn) or holding a NaN: the larger of
        // -min and max as the float image gives them, NaN where they meet one.
        const float minL = imageA.min(), maxL = imageA.max();
        mL = -minL > maxL ? -minL : maxL;
        // Comparisons with NaN are false, so the line above would pick maxL when minL is NaN; a
        // NaN in maxL already comes through by itself.
        if( minL != minL ) mL = minL;
    }
    else
    {
        std::memcpy( &mL, &bitsL, sizeof( mL ) );
    }
    // The doubling never ends for 0, the halving never for infinity.
    if( !std::isfinite( mL ) )
        throw ert_Error( "%s:\nno exponent for the largest magnitude %g", "int32 vin_Int8Image::autoExp( const vin_Image& imageA )",
                         double( mL ) );
    int32 expL = 0;
    if( mL == 0.0f ) return expL;
    while( mL < 127.0f )
    {
        mL = mL + mL;
        --expL;
    }
    while( mL > 127.0f )
    {
        mL = mL * 0.5f;
        ++expL;
    }
    return expL;
}

// The inverse of import up to rounding and clamping: 96 with exponent -6 gives 1.5 again. The
// vector receives the pixels in row order without the width and height.
void vin_Int8Image::toFloat( ets_FloatVec& vecA ) const
{
    vecA.size( size() );
    const float factorL = float( vin_pow2( expE ) );
    const int8* elementsL = data();
    float* valuesL = vecA.data();
    // 0 stays 0 where the factor is infinite.
    for( int32 iL = 0; iL < size(); ++iL ) valuesL[ iL ] = elementsL[ iL ] == 0 ? 0.0f : factorL * float( elementsL[ iL ] );
}

// The sum stands for a number scaled by 2 to the sum of both exponents, which the caller has to
// apply. The length is this image's pixel count, so imageA must hold at least as many. A product
// is at most 16384, so sums of up to 131071 pixels fit int32.
int32 vin_Int8Image::dot( const vin_Int8Image& imageA ) const
{
    return ebs_dotInt8( data(), imageA.data(), size() );
}

void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Int8Image& imageA ) const
{
    vin_getSubImage( *this, offsetA, sizeA, imageA,
                     "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, "
                     "vin_Int8Image& imageA ) const" );
}

// Offsets count values while steps count bundles: with bundles of 4, an x offset of 8, an x step
// of 2 and a width of 3, each row takes the values 8..11, 16..19 and 24..27 and becomes 12 wide.
void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA,
                                 int32 xBundleA, vin_Int8Image& imageA ) const
{
    vin_getSubImage( *this, offsetA, stepA, sizeA, xBundleA, imageA,
                     "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const "
                     "vin_ImageSize& sizeA, int32 xBundleA, vin_Int8Image& imageA ) const" );
}

// Takes the maximum per channel over a window of adjacent bundles and writes bundleA values to
// outA. Comparing the integers is enough because all pixels share one exponent. There is no range
// check, and an empty window leaves -128 in every channel.
void vin_Int8Image::maxAt( const vin_Offset& offsetA, int32 bundleA, const vin_ImageSize& sizeA, int8* outA ) const
{
    std::fill( outA, outA + bundleA, int8( -128 ) );
    for( int32 rL = 0; rL < sizeA.hE; ++rL )
    {
        // The row position is computed in 64 bits, since row times width can exceed int32 in a
        // large image.
        const int8* rowL = data() + ( offsetA.yE + int64( rL ) ) * widthE + offsetA.xE;
        for( int32 cL = 0; cL < sizeA.wE; ++cL )
        {
            const int8* bundleL = rowL + int64( cL ) * bundleA;
            for( int32 kL = 0; kL < bundleA; ++kL ) outA[ kL ] = std::max( outA[ kL ], bundleL[ kL ] );
        }
    }
}

// Gives the same result as maxAt for a 2 x 2 window, with the four positions written out in one
// loop over the channels. The window, 2 bundleA values wide and 2 rows high, must lie inside the
// image; nothing checks it.
void vin_Int8Image::maxAt2x2( const vin_Offset& offsetA, int32 bundleA, int8* outA ) const
{
    const int8* r0L = data() + int64( offsetA.yE ) * widthE + offsetA.xE;
    const int8* r1L = r0L + widthE;
    for( int32 kL = 0; kL < bundleA; ++kL )
        outA[ kL ] = std::max( std::max( r0L[ kL ], r0L[ bundleA + kL ] ), std::max( r1L[ kL ], r1L[ bundleA + kL ] ) );
}

// The 3 x 3 counterpart, which needs 3 bundleA values in each of 3 rows. With bundles of 2,
// channel 1 is the largest of the values at x + 1, x + 3 and x + 5 in the three rows.
void vin_Int8Image::maxAt3x3( const vin_Offset& offsetA, int32 bundleA, int8* outA ) const
{
    const int8* r0L = data() + int64( offsetA.yE ) * widthE + offsetA.xE;
    const int8* r1L = r0L + widthE;
    const int8* r2L = r1L + widthE;
    const int64 b2L = 2 * int64( bundleA );
    for( int32 kL = 0; kL < bundleA; ++kL )
    {
        const int8 m0L = std::max( std::max( r0L[ kL ], r0L[ bundleA + kL ] ), r0L[ b2L + kL ] );
        const int8 m1L = std::max( std::max( r1L[ kL ], r1L[ bundleA + kL ] ), r1L[ b2L + kL ] );
        const int8 m2L = std::max( std::max( r2L[ kL ], r2L[ bundleA + kL ] ), r2L[ b2L + kL ] );
        outA[ kL ] = std::max( std::max( m0L, m1L ), m2L );
    }
}
