/*
 * Stores image sizes, regions, float images and image arrays as text or binary, and gives the
 * float image its window checks, windowed reads and element arithmetic. A size or region hands out
 * its members as a list of vin_Field entries, and vin_writeFields and vin_readFields both walk
 * that list, so binary data agree on order and text on labels. The image arrays share one
 * template, in which text input and collections of other classes pass through the same converting
 * assignment. The pixel loops check no bounds themselves, so a window has to be tested first,
 * which is what vin_checkWindow and vin_checkGather are for.
 */
#include "v_IntNet/Image.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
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

// Each constant goes into both the write and the read of its class, so a changed value affects the
// two together.
constexpr int32 sizeVersion = 100;
constexpr int32 regionVersion = 100;
constexpr int32 imageArrVersion = 100;


} // namespace

// ================================================================ stored forms

void vin_beginBlock( esm_OutStream& outA )
{
    outA.write( "{\n" );
    outA.incIndent();
}

void vin_endBlock( esm_OutStream& outA )
{
    // The indent drops before the brace is written, so that "}" lines up with the text around the
    // block and not with its contents.
    outA.decIndent();
    outA.write( "}\n" );
}

// The first pointer that is set decides the type of the value, and objectE is dereferenced when
// none of the others is, so a field must have a target. The label goes out in text form only;
// binary data hold the bare value.
void vin_Field::write( esm_OutStream& outA ) const
{
    if( outA.ascii() ) outA.write( lineE );
    if( intE != nullptr )
        outA.write( *intE );
    else if( floatE != nullptr )
        outA.write( *floatE );
    else if( boolE != nullptr )
        outA.write( *boolE );
    else if( pointE != nullptr )
        outA << *pointE;
    else if( refE != nullptr )
        refE->write( outA );
    else
        outA << *objectE;
    // Plain values and references always end their line here. An object does so only when endLineE
    // asks for it.
    if( outA.ascii() && ( objectE == nullptr || endLineE ) ) outA.write( "\n" );
}

// Tests the pointers in the same order as write, so both pick the same target. The label has been
// consumed by vin_readFields before this runs.
void vin_Field::read( esm_InStream& inA ) const
{
    if( intE != nullptr )
        inA.read( *intE );
    else if( floatE != nullptr )
        inA.read( *floatE );
    else if( boolE != nullptr )
        inA.read( *boolE );
    else if( pointE != nullptr )
        inA >> *pointE;
    else if( refE != nullptr )
        refE->read( inA );
    else
        inA >> *objectE;
}

void vin_writeFields( esm_OutStream& outA, const vin_Field* fieldsA, int32 countA )
{
    if( outA.ascii() ) vin_beginBlock( outA );
    for( int32 iL = 0; iL < countA; ++iL ) fieldsA[ iL ].write( outA );
    if( outA.ascii() ) vin_endBlock( outA );
}

void vin_readFields( esm_InStream& inA, const vin_Field* fieldsA, int32 countA )
{
    if( !inA.ascii() )
    {
        // Binary data carry no labels or count, so the fields must come in exactly the order and
        // number in which vin_writeFields put them out.
        for( int32 iL = 0; iL < countA; ++iL ) fieldsA[ iL ].read( inA );
        return;
    }
    // Longer labels are tried first: a label is accepted without a word
    // boundary, and "steps" begins with "step".
    constexpr int32 mostFieldsL = 24;
    // The sorting array below has a fixed length, so the count is tested before anything is stored
    // in it.
    if( countA > mostFieldsL ) throw ert_InternalError( "%s:\n%i fields", "void vin_readFields( ... )", countA );
    const vin_Field* orderL[ mostFieldsL ];
    for( int32 iL = 0; iL < countA; ++iL ) orderL[ iL ] = fieldsA + iL;
    // Stable, so labels of equal length keep the order of the field list.
    std::stable_sort( orderL, orderL + countA, []( const vin_Field* aA, const vin_Field* bA ) {
        return std::strlen( aA->label() ) > std::strlen( bA->label() );
    } );
    inA.expect( "{" );
    vin_Labels labelsL( inA );
    // Labels may come in any order. Nothing records which were seen: a repeated label reads its
    // field again and the last value stays, while a label that is absent leaves its field as it
    // was.
    while( !inA.accept( "}" ) )
    {
        const vin_Field* const* fieldL =
            std::find_if( orderL, orderL + countA, [ & ]( const vin_Field* fA ) { return labelsL( fA->label() ); } );
        // parseError must not return, since the next statement would dereference the end of the
        // list.
        if( fieldL == orderL + countA ) inA.parseError( "'}' expected" );
        ( *fieldL )->read( inA );
    }
}

// Accepting a label commits to it: a missing "=" is then an error and no other label is tried.
// With "step" tried before "steps", the text "steps = 2" would fail at the remaining "s".
bool vin_Labels::operator()( const char* labelA )
{
    if( !inE.accept( labelA ) ) return false;
    inE.expect( "=" );
    return true;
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
    // The version goes between the base data and the fields, where read expects it.
    ebs_writeVersion( outA, classId(), sizeVersion );
    // Writing only reads the fields.
    vin_writeFields( outA, const_cast< vin_ImageSize& >( *this ).fields() );
    return outA;
}

esm_InStream& vin_ImageSize::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), sizeVersion );
    vin_readFields( inA, fields() );
    return inA;
}

// ================================================================ vin_Region

vin_Region::vin_Region( const vin_Region& regionA )
    : ert_RefCounter(), ebs_Class(), offsetE( regionA.offsetE ), sizeE( regionA.sizeE )
{
}

// Takes over offset and size only. The reference counter base is not assigned, so the count of
// this object's holders stays its own.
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
    vin_writeFields( outA, const_cast< vin_Region& >( *this ).fields() );
    return outA;
}

esm_InStream& vin_Region::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), regionVersion );
    vin_readFields( inA, fields() );
    return inA;
}

// ================================================================ vin_Image

vin_Image::vin_Image( const vin_ImageSize& sizeA )
{
    size( sizeA.wE, sizeA.hE );
}

// Sizes and fills through init, whereas the constructor above sets the dimensions without writing
// a value itself.
vin_Image::vin_Image( const vin_ImageSize& sizeA, float valueA )
{
    init( sizeA.wE, sizeA.hE, valueA );
}

vin_Image& vin_Image::operator=( const vin_Image& imageA )
{
    eim_FloatImage::operator=( imageA );
    return *this;
}

// Accepts any eim_FloatImage, not just a vin_Image. conversionError must not return, because the
// pointer is dereferenced right after it. The casts to eim_Image select that base's assignment
// instead of an overload of this class.
ebs_Object& vin_Image::operator=( const ebs_Object& objectA )
{
    const eim_FloatImage* imageL = ebs_cast< eim_FloatImage >( &objectA );
    if( imageL == nullptr ) conversionError( assignSignature, objectA );
    static_cast< eim_Image& >( *this ) = static_cast< const eim_Image& >( *imageL );
    return *this;
}

// An object that is no vin_Image gives a null cast and compares unequal.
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

// Makes this image a view of the vector's memory, without a copy. The vector must outlive the view
// and keep its storage; toVec is the way to get independent values.
vin_Image& vin_Image::refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA )
{
    constexpr const char* signatureL = "vin_Image& vin_Image::refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA )";
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty
    // vector.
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
    // The sums are 64-bit because the extents are, so a large offset cannot wrap past the test. In
    // an image 10 wide, offset 10 with width 0 passes, while offset 10 with width 1 gives 11 and
    // raises.
    if( offsetA.xE < 0 || offsetA.yE < 0 || wA < 0 || hA < 0 || offsetA.xE + wA > imageWidthA ||
        offsetA.yE + hA > imageHeightA )
        throw ert_Error( "%s:\noffset (%i,%i) and area (%lli,%lli) does not fit into image (%i,%i)", signatureA,
                         offsetA.xE, offsetA.yE, wA, hA, imageWidthA, imageHeightA );
}

// Turns a stepped gather into the plain window it spans and leaves the fit test to
// vin_checkWindow. The span ends at the last sample, not a full step after it: 3 columns at step 2
// span 2 * 2 + 1 = 5, and with a bundle of 4 the window is 20 elements wide. A size of 0 spans
// nothing.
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
    vin_getSubImage( *this, offsetA, sizeA, imageA,
                     "void vin_Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, vin_Image& "
                     "imageA ) const" );
}

void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA,
                             int32 xBundleA, vin_Image& imageA ) const
{
    vin_getSubImage( *this, offsetA, stepA, sizeA, xBundleA, imageA,
                     "void vin_Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const "
                     "vin_ImageSize& sizeA, int32 xBundleA, vin_Image& imageA ) const" );
}

// Only this image's element count is passed on, so the other image must hold at least as many
// elements.
float vin_Image::dot( const vin_Image& imageA ) const
{
    return ebs_dotFloat( data(), imageA.data(), size() );
}

// Correlates the weights with the window of their size at the offset. The window must lie inside
// the image, as nothing is tested here. Row products are summed in double, which limits the
// rounding loss over many rows.
float vin_Image::dotAt( const vin_Offset& offsetA, const vin_Image& weightsA ) const
{
    double sumL = 0.0;
    for( int32 rL = 0; rL < weightsA.height(); ++rL )
        sumL += ebs_dotFloat( weightsA.row( rL ), data() + ( offsetA.yE + int64( rL ) ) * widthE + offsetA.xE,
                              weightsA.width() );
    return float( sumL );
}

// Returns -FLT_MAX for an empty size. NaN elements are skipped, since a comparison with NaN is
// false. The samples must lie inside the image.
float vin_Image::maxAt( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const vin_ImageSize& sizeA ) const
{
    float maxL = -FLT_MAX;
    for( int32 rL = 0; rL < sizeA.hE; ++rL )
    {
        // Row and column steps count in elements of this image. With width 8, offset (1,0) and
        // step (2,3), row 1 starts at 3 * 8 + 1 = 25 and its column 2 is element 25 + 4 = 29.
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
    // NaN is the one value unequal to itself, so this test relies on the compiler keeping IEEE
    // comparison rules.
    return std::any_of( begin(), end(), []( float pA ) { return pA != pA; } );
}

vin_Image& vin_Image::operator+=( const vin_Image& imageA )
{
    // The element counts are compared, not width and height, and the elements are then paired by
    // index.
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

// ================================================================ the image arrays

template< class D, class T, auto I >
ebs_Object& vin_ImageArrBase< D, T, I >::operator=( const ebs_Object& objectA )
{
    // An array of the same class is copied by its own assignment; anything else must be a
    // collection, whose entries are converted one at a time.
    if( const D* arrL = ebs_cast< D >( &objectA ) ) return static_cast< D& >( *this ) = *arrL;
    const ebs_ObjectCollection* collectionL = ebs_cast< ebs_ObjectCollection >( &objectA );
    if( collectionL == nullptr ) this->conversionError( D::assignSignature, objectA );
    // Built aside, so that a refused entry leaves the array as it was.
    ert_TmplArr< T > imagesL;
    imagesL.size( collectionL->size() );
    for( int32 iL = 0; iL < imagesL.size(); ++iL )
    {
        // An entry goes through the image's assignment from a general object, which decides what
        // classes it takes. For an empty entry, entriesRequired settles at compile time whether
        // the array class raises an error or stores a freed image.
        const ebs_ObjectPtr entryL = collectionL->objectPtr( iL );
        if( !entryL.isNull() )
            imagesL[ iL ] = *entryL;
        else if constexpr( D::entriesRequired )
            throw ert_Error( "%s:\nentry %i holds no object", D::entrySignature, iL );
        else
            imagesL[ iL ].free();
    }
    ert_TmplArr< T >::operator=( std::move( imagesL ) );
    return *this;
}

template< class D, class T, auto I >
bool vin_ImageArrBase< D, T, I >::operator==( const ebs_Object& objectA ) const
{
    return objectA.isA( D::staticClassId() );
}

template< class D, class T, auto I >
esm_OutStream& vin_ImageArrBase< D, T, I >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, this->classId(), imageArrVersion );
    // Binary data start with a 64-bit count that read needs to size the array. Text has no count;
    // the closing brace ends the list.
    if( !outA.ascii() )
    {
        outA.write( int64( size() ) );
        for( const T& imageL : *this ) outA << imageL;
        return outA;
    }
    vin_beginBlock( outA );
    for( const T& imageL : *this )
    {
        outA << imageL;
        outA.write( "\n" );
    }
    vin_endBlock( outA );
    return outA;
}

template< class D, class T, auto I >
esm_InStream& vin_ImageArrBase< D, T, I >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, this->classId(), imageArrVersion );
    if( inA.ascii() )
    {
        // The entries are read as general objects and then assigned as a collection, so text input
        // follows the same rules for classes and empty entries as that assignment. The cast
        // selects the converting overload.
        ebs_ObjectList listL;
        inA.expect( "{" );
        esm_readList( inA, "}", D::readSignature, [ & ] { listL.append().read( inA ); } );
        operator=( static_cast< const ebs_Object& >( listL ) );
        return inA;
    }
    int64 countL = 0;
    inA.read( countL );
    // The count comes from the stream, so it is checked before any element is read.
    esm_checkCount( inA, countL, D::elementBytes, D::readSignature );
    // Must precede the cast below, which would cut a count of 4294967297 down to 1.
    if( countL > INT32_MAX ) inA.parseError( "%s:\ncount %lli does not fit in int32", D::readSignature, countL );
    ets_readElements( inA, *this, int32( countL ), D::elementBytes, D::readSignature,
                      [ &inA ]( T& imageA, int32 ) { inA >> imageA; } );
    return inA;
}

// The template bodies stand in this source file, so a further array class needs its own
// instantiation here to link.
template class vin_ImageArrBase< vin_ImageArr, vin_Image, vin_ID_IMAGE_ARR >;
template class vin_ImageArrBase< vin_Int8ImageArr, vin_Int8Image, vin_ID_INT8_IMAGE_ARR >;

// An empty array gives 0, not the FLT_MAX the search starts from. An image whose minimum is NaN
// does not change the result, as the comparison is then false.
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

// Mirrors min: 0 for an empty array, and a NaN maximum is passed over.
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
    // Assigns through the base array type, which takes over the finished images as a whole once
    // every import has succeeded.
    static_cast< ert_TmplArr< vin_Int8Image >& >( arrA ) = std::move( imagesL );
}
