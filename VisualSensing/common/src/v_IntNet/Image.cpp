#include "v_IntNet/Image.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <utility>

#include "Basic/Dot.h"
#include "Basic/InStream.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectList.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Tensor/VecArr.h"
#include "v_IntNet/Int8Image.h"

namespace
{

constexpr int32 sizeVersion = 100;
constexpr int32 regionVersion = 100;
constexpr int32 imageArrVersion = 100;

// A vin_Image as a full binary object: the header (6 bytes), the version and
// width and height.
constexpr int64 binaryImageBytes = 6 + 4 + 8;

} // namespace

// ================================================================ stored forms

void vin_beginBlock( esm_OutStream& outA )
{
    outA.write( "{\n" );
    outA.incIndent();
}

void vin_endBlock( esm_OutStream& outA )
{
    outA.decIndent();
    outA.write( "}\n" );
}

void vin_writeField( esm_OutStream& outA, const char* labelA, int32 valueA )
{
    outA.write( labelA );
    outA.write( valueA );
    outA.write( "\n" );
}

void vin_writeField( esm_OutStream& outA, const char* labelA, const ets_Int2DVec& valueA )
{
    outA.write( labelA );
    outA << valueA;
    outA.write( "\n" );
}

void vin_writeObjectField( esm_OutStream& outA, const char* labelA, const ebs_Object& objectA )
{
    outA.write( labelA );
    outA << objectA;
}

bool vin_Labels::operator()( const char* labelA )
{
    if( !inE.accept( labelA ) ) return false;
    inE.expect( "=" );
    return true;
}

void vin_readObjectList( esm_InStream& inA, ebs_ObjectList& listA, const char* signatureA )
{
    inA.expect( "{" );
    esm_readList( inA, "}", signatureA, [ & ] { listA.append().read( inA ); } );
}

// ================================================================ vin_ImageSize

vin_ImageSize& vin_ImageSize::operator=( const vin_ImageSize& sizeA )
{
    wE = sizeA.wE;
    hE = sizeA.hE;
    return *this;
}

bool vin_ImageSize::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

esm_OutStream& vin_ImageSize::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), sizeVersion );
    if( !outA.ascii() )
    {
        outA.write( wE );
        outA.write( hE );
        return outA;
    }
    vin_beginBlock( outA );
    vin_writeField( outA, "w = ", wE );
    vin_writeField( outA, "h = ", hE );
    vin_endBlock( outA );
    return outA;
}

esm_InStream& vin_ImageSize::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), sizeVersion );
    if( !inA.ascii() )
    {
        inA.read( wE );
        inA.read( hE );
        return inA;
    }
    vin_readBlock( inA, [ & ]( vin_Labels& labelsA ) {
        if( labelsA( "w" ) )
            inA.read( wE );
        else if( labelsA( "h" ) )
            inA.read( hE );
        else
            return false;
        return true;
    } );
    return inA;
}

// ================================================================ vin_Region

vin_Region::vin_Region( const vin_Region& regionA )
    : ert_RefCounter(), ebs_Class(), offsetE( regionA.offsetE ), sizeE( regionA.sizeE )
{
}

vin_Region& vin_Region::operator=( const vin_Region& regionA )
{
    offsetE = regionA.offsetE;
    sizeE = regionA.sizeE;
    return *this;
}

bool vin_Region::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

esm_OutStream& vin_Region::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), regionVersion );
    if( !outA.ascii() )
    {
        outA << offsetE;
        outA << sizeE;
        return outA;
    }
    vin_beginBlock( outA );
    vin_writeField( outA, "offset = ", offsetE );
    vin_writeObjectField( outA, "size =   ", sizeE );
    vin_endBlock( outA );
    return outA;
}

esm_InStream& vin_Region::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), regionVersion );
    if( !inA.ascii() )
    {
        inA >> offsetE;
        inA >> sizeE;
        return inA;
    }
    vin_readBlock( inA, [ & ]( vin_Labels& labelsA ) {
        if( labelsA( "offset" ) )
            inA >> offsetE;
        else if( labelsA( "size" ) )
            inA >> sizeE;
        else
            return false;
        return true;
    } );
    return inA;
}

// ================================================================ vin_Image

vin_Image::vin_Image( const vin_ImageSize& sizeA )
{
    size( sizeA.wE, sizeA.hE );
}

vin_Image::vin_Image( const vin_ImageSize& sizeA, float valueA )
{
    init( sizeA.wE, sizeA.hE, valueA );
}

vin_Image& vin_Image::operator=( const vin_Image& imageA )
{
    eim_FloatImage::operator=( imageA );
    return *this;
}

ebs_Object& vin_Image::operator=( const ebs_Object& objectA )
{
    const eim_FloatImage* imageL = ebs_cast< eim_FloatImage >( &objectA );
    if( imageL == nullptr ) conversionError( assignSignature, objectA );
    static_cast< eim_Image& >( *this ) = static_cast< const eim_Image& >( *imageL );
    return *this;
}

bool vin_Image::operator==( const ebs_Object& objectA ) const
{
    const vin_Image* imageL = ebs_cast< vin_Image >( &objectA );
    return imageL != nullptr && sameElements( *imageL );
}

void vin_Image::init( int32 wA, int32 hA, float valueA )
{
    size( wA, hA );
    fill( valueA );
}

vin_Image& vin_Image::refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA )
{
    constexpr const char* signatureL = "vin_Image& vin_Image::refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA )";
    if( int64( vecA.size() ) != int64( wA ) * hA )
        throw ert_Error( "%s:\n vector size (%i) differs from required size (%ix%i)", signatureL, vecA.size(), wA, hA );
    // The view is only read through; the vector stays the owner.
    wrap( const_cast< float* >( vecA.data() ), wA, hA );
    return *this;
}

void vin_Image::toVec( ets_FloatVec& vecA ) const
{
    vecA.size( size() );
    std::copy( begin(), end(), vecA.data() );
}

void vin_checkWindow( const char* signatureA, const vin_Offset& offsetA, int64 wA, int64 hA, int32 imageWidthA,
                      int32 imageHeightA )
{
    if( offsetA.xE < 0 || offsetA.yE < 0 || wA < 0 || hA < 0 || offsetA.xE + wA > imageWidthA ||
        offsetA.yE + hA > imageHeightA )
        throw ert_Error( "%s:\noffset (%i,%i) and area (%lli,%lli) does not fit into image (%i,%i)", signatureA,
                         offsetA.xE, offsetA.yE, wA, hA, imageWidthA, imageHeightA );
}

void vin_checkGather( const char* signatureA, const vin_Offset& offsetA, const ets_Int2DVec& stepA,
                      const vin_ImageSize& sizeA, int32 xBundleA, int32 imageWidthA, int32 imageHeightA )
{
    const int64 windowWidthL = sizeA.wE > 0 ? int64( xBundleA ) * ( int64( stepA.xE ) * ( sizeA.wE - 1 ) + 1 ) : 0;
    const int64 windowHeightL = sizeA.hE > 0 ? int64( stepA.yE ) * ( sizeA.hE - 1 ) + 1 : 0;
    // A negative step passes the fit test and reads before the window.
    if( stepA.xE < 0 || stepA.yE < 0 || xBundleA < 0 || sizeA.wE < 0 || sizeA.hE < 0 )
        throw ert_Error( "%s:\noffset (%i,%i) and area (%lli,%lli) does not fit into image (%i,%i)", signatureA,
                         offsetA.xE, offsetA.yE, windowWidthL, windowHeightL, imageWidthA, imageHeightA );
    vin_checkWindow( signatureA, offsetA, windowWidthL, windowHeightL, imageWidthA, imageHeightA );
}

void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& imageA ) const
{
    vin_checkWindow( "void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& "
                     "imageA ) const",
                     offsetA, sizeA.wE, sizeA.hE, widthE, heightE );
    if( &imageA == this )
    {
        vin_Image windowL;
        getSubImage( offsetA, sizeA, windowL );
        imageA = windowL;
        return;
    }
    imageA.size( sizeA.wE, sizeA.hE );
    vin_copyWindow( data(), widthE, offsetA, sizeA, imageA.data() );
}

void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA,
                             int32 xBundleA, vin_Image& imageA ) const
{
    constexpr const char* signatureL = "void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& "
                                       "stepA, const vin_ImageSize& sizeA, int32 xBundleA, vin_Image& imageA ) const";
    vin_checkGather( signatureL, offsetA, stepA, sizeA, xBundleA, widthE, heightE );
    if( &imageA == this )
    {
        vin_Image windowL;
        getSubImage( offsetA, stepA, sizeA, xBundleA, windowL );
        imageA = windowL;
        return;
    }
    const int64 widthL = int64( xBundleA ) * sizeA.wE;
    eim_checkSize( widthL, sizeA.hE, signatureL );
    imageA.size( int32( widthL ), sizeA.hE );
    vin_gatherBundles( data(), widthE, offsetA, stepA, sizeA, xBundleA, imageA.data() );
}

float vin_Image::dot( const vin_Image& imageA ) const
{
    return ebs_dotFloat( data(), imageA.data(), size() );
}

float vin_Image::dotAt( const vin_Offset& offsetA, const vin_Image& weightsA ) const
{
    double sumL = 0.0;
    for( int32 rL = 0; rL < weightsA.height(); ++rL )
        sumL += ebs_dotFloat( weightsA.row( rL ), data() + ( offsetA.yE + int64( rL ) ) * widthE + offsetA.xE,
                              weightsA.width() );
    return float( sumL );
}

float vin_Image::maxAt( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA ) const
{
    float maxL = -FLT_MAX;
    for( int32 rL = 0; rL < sizeA.hE; ++rL )
    {
        const float* rowL = data() + ( offsetA.yE + int64( rL ) * stepA.yE ) * widthE + offsetA.xE;
        for( int32 cL = 0; cL < sizeA.wE; ++cL )
        {
            const float pL = rowL[ int64( cL ) * stepA.xE ];
            if( pL > maxL ) maxL = pL;
        }
    }
    return maxL;
}

bool vin_Image::hasNaN() const
{
    return std::any_of( begin(), end(), []( float pA ) { return pA != pA; } );
}

vin_Image& vin_Image::operator+=( const vin_Image& imageA )
{
    if( imageA.size() != size() )
        throw ert_Error( "%s:\nimages differ in size (%i vs. %i)", "vin_Image& operator+=( const vin_Image& imageA )", size(),
                         imageA.size() );
    const float* srcL = imageA.data();
    float* dstL = data();
    for( int32 iL = 0; iL < size(); ++iL ) dstL[ iL ] += srcL[ iL ];
    return *this;
}

vin_Image& vin_Image::operator-=( const vin_Image& imageA )
{
    if( imageA.size() != size() )
        throw ert_Error( "%s:\nimages differ in size (%i vs. %i)", "vin_Image& operator-=( const vin_Image& imageA )", size(),
                         imageA.size() );
    const float* srcL = imageA.data();
    float* dstL = data();
    for( int32 iL = 0; iL < size(); ++iL ) dstL[ iL ] -= srcL[ iL ];
    return *this;
}

// ================================================================ vin_ImageArr

vin_ImageArr& vin_ImageArr::operator=( const vin_ImageArr& arrA )
{
    ert_TmplArr< vin_Image >::operator=( arrA );
    return *this;
}

ebs_Object& vin_ImageArr::operator=( const ebs_Object& objectA )
{
    if( const vin_ImageArr* arrL = ebs_cast< vin_ImageArr >( &objectA ) ) return operator=( *arrL );
    const ebs_ObjectCollection* collectionL = ebs_cast< ebs_ObjectCollection >( &objectA );
    if( collectionL == nullptr ) conversionError( assignSignature, objectA );
    // Built aside, so that an entry of another class leaves the array as it was.
    ert_TmplArr< vin_Image > imagesL;
    imagesL.size( collectionL->size() );
    for( int32 iL = 0; iL < imagesL.size(); ++iL )
    {
        const ebs_ObjectPtr entryL = collectionL->objectPtr( iL );
        if( entryL.isNull() )
            imagesL[ iL ].free();
        else
            imagesL[ iL ] = *entryL;
    }
    ert_TmplArr< vin_Image >::operator=( std::move( imagesL ) );
    return *this;
}

bool vin_ImageArr::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( staticClassId() );
}

esm_OutStream& vin_ImageArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), imageArrVersion );
    vin_writeObjects( outA, *this );
    return outA;
}

esm_InStream& vin_ImageArr::read( esm_InStream& inA )
{
    constexpr const char* signatureL = "esm_InStream& vin_ImageArr::read( esm_InStream& inA )";
    ebs_Object::read( inA );
    ebs_version( inA, classId(), imageArrVersion );
    if( inA.ascii() )
    {
        ebs_ObjectList listL;
        vin_readObjectList( inA, listL, signatureL );
        operator=( static_cast< const ebs_Object& >( listL ) );
        return inA;
    }
    vin_readObjects( inA, *this, binaryImageBytes, signatureL );
    return inA;
}

float vin_ImageArr::min() const
{
    if( size() == 0 ) return 0.0f;
    float minL = FLT_MAX;
    for( const vin_Image& imageL : *this )
    {
        const float valueL = imageL.min();
        if( valueL < minL ) minL = valueL;
    }
    return minL;
}

float vin_ImageArr::max() const
{
    if( size() == 0 ) return 0.0f;
    float maxL = -FLT_MAX;
    for( const vin_Image& imageL : *this )
    {
        const float valueL = imageL.max();
        if( valueL > maxL ) maxL = valueL;
    }
    return maxL;
}

bool vin_ImageArr::hasNaN() const
{
    return std::any_of( begin(), end(), []( const vin_Image& imageA ) { return imageA.hasNaN(); } );
}

void vin_ImageArr::toInt8( vin_Int8ImageArr& arrA ) const
{
    // Quantised aside, so that an image without exponent leaves the target
    // as it was.
    ert_TmplArr< vin_Int8Image > imagesL;
    imagesL.size( size() );
    for( int32 iL = 0; iL < size(); ++iL ) imagesL[ iL ].import( ( *this )[ iL ] );
    static_cast< ert_TmplArr< vin_Int8Image >& >( arrA ) = std::move( imagesL );
}
