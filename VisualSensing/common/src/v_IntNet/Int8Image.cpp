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

namespace
{

constexpr int32 int8ImageVersion = 100;
constexpr int32 int8ImageArrVersion = 100;

// A vin_Int8Image as a full binary object: the header (6 bytes), the version,
// width, height and exponent.
constexpr int64 binaryInt8ImageBytes = 6 + 4 + 12;
// Text elements are at least a digit and a separator each.
constexpr int64 textElementBits = 16;

// 2^kA as a double; beyond the double range 0 or infinity (the clamp keeps
// every int32 exponent, negated, in ldexp's range and changes no result).
double pow2( int64 kA )
{
    return std::ldexp( 1.0, int32( std::clamp< int64 >( kA, -4000, 4000 ) ) );
}

// The quantisation of countA floats with the factor: y = v f in float,
// saturated to [-128, 127] and then rounded to the nearest integer in the
// current rounding mode (adding and taking away 1.5 2^23 rounds every value
// of magnitude below 2^22 as lrint does). A NaN y gives 0 (lrint has no
// value for it). Written without branches, so that the compiler vectorises it.
void quantize( const float* srcA, int8* dstA, int32 countA, float factorA )
{
    for( int32 iL = 0; iL < countA; ++iL )
    {
        float yL = srcA[ iL ] * factorA;
        yL = yL == yL ? yL : 0.0f;
        yL = yL < -128.0f ? -128.0f : yL;
        yL = yL > 127.0f ? 127.0f : yL;
        dstA[ iL ] = int8( int32( ( yL + 12582912.0f ) - 12582912.0f ) );
    }
}

// The largest magnitude's bit pattern with the sign cleared: for numbers it
// grows with the magnitude, infinity is 0x7F800000 and every NaN lies above.
// Integer maxima vectorise where float ones (NaN-sensitive) do not.
uint32 largestMagnitudeBits( const float* pixelsA, int32 countA )
{
    uint32 maxL = 0;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        uint32 bitsL;
        std::memcpy( &bitsL, pixelsA + iL, sizeof( bitsL ) );
        bitsL &= 0x7FFFFFFFu;
        maxL = bitsL > maxL ? bitsL : maxL;
    }
    return maxL;
}

} // namespace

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

ebs_Object& vin_Int8Image::operator=( const ebs_Object& objectA )
{
    if( const vin_Image* floatL = ebs_cast< vin_Image >( &objectA ) )
    {
        import( *floatL );
        return *this;
    }
    return ebs_Class::operator=( objectA );
}

bool vin_Int8Image::operator==( const ebs_Object& objectA ) const
{
    const vin_Int8Image* imageL = ebs_cast< vin_Int8Image >( &objectA );
    return imageL != nullptr && imageL->widthE == widthE && imageL->heightE == heightE && imageL->expE == expE &&
           std::equal( begin(), end(), imageL->begin() );
}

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
    vin_writeField( outA, "width =  ", widthE );
    vin_writeField( outA, "height = ", heightE );
    vin_writeField( outA, "exp =    ", expE );
    for( int32 yL = 0; yL < heightE && widthE > 0; ++yL )
    {
        const int8* rowL = row( yL );
        for( int32 xL = 0; xL < widthE; ++xL )
        {
            char textL[ 8 ];
            std::snprintf( textL, sizeof( textL ), "% 4i ", int32( rowL[ xL ] ) );
            outA.write( textL );
        }
        outA.write( "\n" );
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
        eim_checkSize( inA, widthL, heightL, 8, signatureL );
        size( widthL, heightL );
        expE = expL;
        if( inA.readRaw( data(), 1, size() ) != size() ) inA.parseError( "%s:\nthe elements end early", signatureL );
        return inA;
    }
    inA.expect( "{" );
    vin_Labels labelsL( inA );
    int32 widthL = 0, heightL = 0;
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
        for( int32 iL = 0; iL < size(); ++iL )
            elementsL[ iL ] = int8( uint8( eim_readTextPixel( inA, iL % widthL, iL / widthL, signatureL ) ) );
        if( !consumedL && size() == 0 ) inA.parseError( "'}' expected" );
    }
    return inA;
}

void vin_Int8Image::init( int32 wA, int32 hA, int8 valueA, int32 expA )
{
    size( wA, hA );
    fill( valueA, expA );
}

void vin_Int8Image::fill( int8 valueA, int32 expA )
{
    std::fill( begin(), end(), valueA );
    expE = expA;
}

void vin_Int8Image::import( const vin_Image& imageA, int32 expA )
{
    size( imageA.width(), imageA.height() );
    expE = expA;
    quantize( imageA.data(), data(), size(), float( pow2( -int64( expA ) ) ) );
}

void vin_Int8Image::import( const vin_Image& imageA )
{
    import( imageA, autoExp( imageA ) );
}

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

void vin_Int8Image::toFloat( ets_FloatVec& vecA ) const
{
    vecA.size( size() );
    const float factorL = float( pow2( expE ) );
    const int8* elementsL = data();
    float* valuesL = vecA.data();
    // 0 stays 0 where the factor is infinite.
    for( int32 iL = 0; iL < size(); ++iL ) valuesL[ iL ] = elementsL[ iL ] == 0 ? 0.0f : factorL * float( elementsL[ iL ] );
}

int32 vin_Int8Image::dot( const vin_Int8Image& imageA ) const
{
    return ebs_dotInt8( data(), imageA.data(), size() );
}

void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Int8Image& imageA ) const
{
    vin_checkWindow( "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, "
                     "vin_Int8Image& imageA ) const",
                     offsetA, sizeA.wE, sizeA.hE, widthE, heightE );
    if( &imageA == this )
    {
        vin_Int8Image windowL;
        getSubImage( offsetA, sizeA, windowL );
        imageA = windowL;
        return;
    }
    imageA.size( sizeA.wE, sizeA.hE );
    imageA.expE = expE;
    vin_copyWindow( data(), widthE, offsetA, sizeA, imageA.data() );
}

void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA,
                                 int32 xBundleA, vin_Int8Image& imageA ) const
{
    constexpr const char* signatureL = "void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                                       "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Int8Image& imageA ) const";
    vin_checkGather( signatureL, offsetA, stepA, sizeA, xBundleA, widthE, heightE );
    if( &imageA == this )
    {
        vin_Int8Image windowL;
        getSubImage( offsetA, stepA, sizeA, xBundleA, windowL );
        imageA = windowL;
        return;
    }
    const int64 widthL = int64( xBundleA ) * sizeA.wE;
    eim_checkSize( widthL, sizeA.hE, signatureL );
    imageA.size( int32( widthL ), sizeA.hE );
    imageA.expE = expE;
    vin_gatherBundles( data(), widthE, offsetA, stepA, sizeA, xBundleA, imageA.data() );
}

void vin_Int8Image::maxAt( const vin_Offset& offsetA, int32 bundleA, const vin_ImageSize& sizeA, int8* outA ) const
{
    std::fill( outA, outA + bundleA, int8( -128 ) );
    for( int32 rL = 0; rL < sizeA.hE; ++rL )
    {
        const int8* rowL = data() + ( offsetA.yE + int64( rL ) ) * widthE + offsetA.xE;
        for( int32 cL = 0; cL < sizeA.wE; ++cL )
        {
            const int8* bundleL = rowL + int64( cL ) * bundleA;
            for( int32 kL = 0; kL < bundleA; ++kL ) outA[ kL ] = std::max( outA[ kL ], bundleL[ kL ] );
        }
    }
}

void vin_Int8Image::maxAt2x2( const vin_Offset& offsetA, int32 bundleA, int8* outA ) const
{
    const int8* r0L = data() + int64( offsetA.yE ) * widthE + offsetA.xE;
    const int8* r1L = r0L + widthE;
    for( int32 kL = 0; kL < bundleA; ++kL )
        outA[ kL ] = std::max( std::max( r0L[ kL ], r0L[ bundleA + kL ] ), std::max( r1L[ kL ], r1L[ bundleA + kL ] ) );
}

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

// ================================================================ vin_Int8ImageArr

vin_Int8ImageArr& vin_Int8ImageArr::operator=( const vin_Int8ImageArr& arrA )
{
    ert_TmplArr< vin_Int8Image >::operator=( arrA );
    return *this;
}

ebs_Object& vin_Int8ImageArr::operator=( const ebs_Object& objectA )
{
    if( const vin_Int8ImageArr* arrL = ebs_cast< vin_Int8ImageArr >( &objectA ) ) return operator=( *arrL );
    const ebs_ObjectCollection* collectionL = ebs_cast< ebs_ObjectCollection >( &objectA );
    if( collectionL == nullptr ) conversionError( assignSignature, objectA );
    ert_TmplArr< vin_Int8Image > imagesL;
    imagesL.size( collectionL->size() );
    for( int32 iL = 0; iL < imagesL.size(); ++iL )
    {
        const ebs_ObjectPtr entryL = collectionL->objectPtr( iL );
        if( entryL.isNull() )
            throw ert_Error( "%s:\nentry %i holds no object",
                             "ebs_Object& vin_Int8ImageArr::operator=( const ebs_Object& objectA )", iL );
        imagesL[ iL ] = *entryL;
    }
    ert_TmplArr< vin_Int8Image >::operator=( std::move( imagesL ) );
    return *this;
}

bool vin_Int8ImageArr::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

esm_OutStream& vin_Int8ImageArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), int8ImageArrVersion );
    vin_writeObjects( outA, *this );
    return outA;
}

esm_InStream& vin_Int8ImageArr::read( esm_InStream& inA )
{
    constexpr const char* signatureL = "esm_InStream& vin_Int8ImageArr::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    ebs_version( inA, classId(), int8ImageArrVersion );
    if( inA.ascii() )
    {
        ebs_ObjectList listL;
        vin_readObjectList( inA, listL, signatureL );
        operator=( static_cast< const ebs_Object& >( listL ) );
        return inA;
    }
    vin_readObjects( inA, *this, binaryInt8ImageBytes, signatureL );
    return inA;
}
