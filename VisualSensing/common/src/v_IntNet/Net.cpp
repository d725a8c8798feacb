/*
 * Applies element-wise activations to a window of a float image and converts layers that have an
 * 8-bit twin. Field checks write their first problem into a vin_FieldCheck, and vin_refuseFields
 * turns it into an exception worded for the operation at hand. The vector form of map and activity
 * create zeroed output images and hand them to the virtual fwdMap. For the layers here, that pass
 * checks the fields first, then the input and output windows, and only then writes pixels, so a
 * refused pass leaves the output image untouched.
 */
#include "v_IntNet/Net.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/ScalarOperator.h"
#include "v_IntNet/Int8Net.h"

namespace
{

// Suits only layers whose whole state is the r area; anything else a layer holds, such as a bias,
// would be lost in the twin.
template< class T >
ebs_ObjectRef elementTwin( const vin_Net& layerA )
{
    return vin_convertedTwin< T >( layerA, [ & ]( T& twinA ) { twinA.rAreaE = layerA.rArea(); } );
}

} // namespace

// ================================================================ checks

void vin_FieldCheck::fail( const char* formatA, ... )
{
    // Checking goes on after a failure, so a later problem, often a consequence of the first, must
    // not overwrite it.
    if( failed() ) return;
    va_list argsL;
    va_start( argsL, formatA );
    // Longer text is cut to 159 characters plus the terminating zero. failed() looks at the first
    // character, so a message must not format to an empty text.
    std::vsnprintf( textE, sizeof( textE ), formatA, argsL );
    va_end( argsL );
}

void vin_FieldCheck::nonNegative( const char* nameA, int64 valueA )
{
    if( valueA < 0 ) fail( "'%s' is negative (%lli)", nameA, valueA );
}

void vin_FieldCheck::nonNegative( const char* nameA, const vin_ImageSize& sizeA )
{
    if( sizeA.wE < 0 || sizeA.hE < 0 ) fail( "'%s' is negative (%i x %i)", nameA, sizeA.wE, sizeA.hE );
}

void vin_FieldCheck::nonNegative( const char* nameA, const ets_Int2DVec& vecA )
{
    if( vecA.xE < 0 || vecA.yE < 0 ) fail( "'%s' is negative (%i, %i)", nameA, vecA.xE, vecA.yE );
}

void vin_checkSumLength( vin_FieldCheck& checkA, const char* whatA, int64 lengthA )
{
    // The largest product is -128 * -128 = 16384: 131071 of them give 2147467264, which fits an
    // int32, while one more gives 2^31, one above its maximum.
    if( lengthA > vin_INT8_LONGEST_SUM )
        checkA.fail( "%s (%lli) exceeds %lli, the most products of 8-bit elements an int32 sum holds exactly", whatA,
                     lengthA, vin_INT8_LONGEST_SUM );
}

// Returns only if no problem was recorded. A case that leaves the switch reaches the throw at the
// end, so a read check without a stream still raises, under the signature in passA.
void vin_refuseFields( const vin_FieldCheck& checkA, vin_CheckPoint pointA, const ebs_Object& layerA, esm_InStream* inA,
                       const char* passA )
{
    if( !checkA.failed() ) return;
    const char* nameL = layerA.classId().name();
    switch( pointA )
    {
    case vin_AFTER_READ:
        if( inA != nullptr )
            inA->parseError( "esm_InStream& %s::read( esm_InStream& inA ):\n%s", nameL, checkA.text() );
        break;
    case vin_AT_ASSIGNMENT:
        throw ert_Error( "%s& %s::operator=( const %s& layerA ):\n%s", nameL, nameL, nameL, checkA.text() );
    case vin_AT_CONVERSION:
        throw ert_Error( "ebs_ObjectRef %s::convertToInt8() const:\n%s", nameL, checkA.text() );
    case vin_AT_FORWARD_PASS:
        break;
    }
    // passA is itself a format with one "%s" for the class name, so it is expanded first and then
    // passed on as an argument.
    const ebs_String signatureL = ebs_format( passA, nameL );
    throw ert_Error( "%s:\n%s", signatureL.cStr(), checkA.text() );
}

void vin_checkArea( const ebs_Object& layerA, const char* whatA, const vin_Offset& offsetA, int64 wA, int64 hA,
                    int32 imageWidthA, int32 imageHeightA, const char* passA )
{
    // The sums are formed in int64, so a large offset plus a large size cannot wrap round and
    // pass. In an image 10 wide, offset 2 with width 8 fits (10), offset 3 does not (11).
    if( offsetA.xE >= 0 && offsetA.yE >= 0 && wA >= 0 && hA >= 0 && offsetA.xE + wA <= imageWidthA &&
        offsetA.yE + hA <= imageHeightA )
        return;
    const ebs_String signatureL = ebs_format( passA, layerA.classId().name() );
    throw ert_Error( "%s:\n%s offset (%i,%i) and area (%lli,%lli) does not fit into image (%i,%i)", signatureL.cStr(), whatA,
                     offsetA.xE, offsetA.yE, wA, hA, imageWidthA, imageHeightA );
}

// ================================================================ vin_Net

ets_VectorMap& vin_Net::operator=( const ets_VectorMap& mapA )
{
    // The cast selects the ebs_Object overload; without it this operator would call itself without
    // end.
    operator=( static_cast< const ebs_Object& >( mapA ) );
    return *this;
}

const ets_VectorMap& vin_Net::map( const ets_FloatVec& inA, ets_FloatVec& outA ) const
{
    const vin_ImageSize& fAreaL = fArea();
    vin_Image inputL;
    inputL.refFromVec( fAreaL.wE, fAreaL.hE, inA );
    vin_Image resultL( rArea(), 0.0f );
    fwdMap( vin_Offset(), vin_Offset(), inputL, resultL );
    // outA is written only after the pass has succeeded, so an exception from fwdMap leaves it as
    // it was.
    resultL.toVec( outA );
    return *this;
}

float vin_Net::activity( const vin_Image& imageA ) const
{
    vin_Image resultL( rArea(), 0.0f );
    fwdMap( vin_Offset(), vin_Offset(), imageA, resultL );
    if( resultL.size() == 0 )
        throw ert_Error( "%s:\nthe output area is empty", "float vin_Net::activity( const vin_Image& imageA ) const" );
    return resultL.data()[ 0 ];
}

void vin_Net::map( const vin_Image& fImgA, vin_Image& rImgA ) const
{
    fwdMap( vin_Offset(), vin_Offset(), fImgA, rImgA );
}

ebs_ObjectRef vin_Net::convertToInt8() const
{
    throw ert_Error( "%s:\nfunction is not available in %s", "ebs_ObjectRef vin_Net::convertToInt8() const",
                     classId().name() );
}

// ================================================================ element-wise layers

template< class D, auto I >
vin_ElementLayer< D, I >& vin_ElementLayer< D, I >::operator=( const vin_ElementLayer& layerA )
{
    // Runs D's own checkFields, which for a biased layer includes the bias. The derived assignment
    // copies the bias after this base part, so a refused source changes neither area nor bias.
    this->checkSource( static_cast< const D& >( layerA ) );
    rAreaE = layerA.rAreaE;
    return *this;
}

template< class D, auto I >
void vin_ElementLayer< D, I >::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& fImgA,
                                       vin_Image& rImgA ) const
{
    const D& layerL = static_cast< const D& >( *this );
    // Must precede the loop: for biased layers it ensures that the bias has a value for every
    // position outputOf reads.
    this->checkAtPass( vin_FLOAT_PASS );
    vin_checkArea( *this, "input", fOffA, rAreaE.wE, rAreaE.hE, fImgA.width(), fImgA.height() );
    vin_checkArea( *this, "output", rOffA, rAreaE.wE, rAreaE.hE, rImgA.width(), rImgA.height() );
    // Rows without values are no work, however many the fields say.
    if( rAreaE.wE == 0 ) return;
    // Row by row in order, so that a pass in place reads each value before
    // it writes it.
    for( int32 yL = 0; yL < rAreaE.hE; ++yL )
    {
        const float* inL = fImgA.row( fOffA.yE + yL ) + fOffA.xE;
        float* outL = rImgA.row( rOffA.yE + yL ) + rOffA.xE;
        // outputOf is resolved through D at compile time, so a biased layer's version, which adds
        // the bias at (x, y), hides the plain one. The bias is indexed by position in the area,
        // without the image offsets.
        for( int32 xL = 0; xL < rAreaE.wE; ++xL ) outL[ xL ] = layerL.outputOf( inL[ xL ], xL, yL );
    }
}

template< class D, auto I >
void vin_BiasedLayer< D, I >::checkFields( vin_FieldCheck& checkA ) const
{
    vin_ElementLayer< D, I >::checkFields( checkA );
    // A larger bias is accepted and its surplus ignored by the pass: for a 4 x 3 area, 5 x 3
    // passes and 3 x 3 fails.
    if( biasE.width() < this->rAreaE.wE || biasE.height() < this->rAreaE.hE )
        checkA.fail( "bias (%i x %i) does not hold the r area (%i x %i)", biasE.width(), biasE.height(), this->rAreaE.wE,
                     this->rAreaE.hE );
}

// The member templates are defined only in this source and declared extern in the header, so a new
// layer class needs its instantiation here too, or linking fails.
template class vin_ElementLayer< vin_TanhLayer, vin_ID_TANH_LAYER >;
template class vin_ElementLayer< vin_ClinActLayer, vin_ID_CLIN_ACT_LAYER >;
template class vin_ElementLayer< vin_RlinActLayer, vin_ID_RLIN_ACT_LAYER >;
template class vin_ElementLayer< vin_BiasedFermiLayer, vin_ID_BIASED_FERMI_LAYER >;
template class vin_ElementLayer< vin_BiasedTanhLayer, vin_ID_BIASED_TANH_LAYER >;
template class vin_BiasedLayer< vin_BiasedFermiLayer, vin_ID_BIASED_FERMI_LAYER >;
template class vin_BiasedLayer< vin_BiasedTanhLayer, vin_ID_BIASED_TANH_LAYER >;

float vin_BiasedFermiLayer::apply( float xA )
{
    return fermiApprox( xA );
}

float vin_BiasedTanhLayer::apply( float xA )
{
    return float( std::tanh( double( xA ) ) );
}

float vin_TanhLayer::apply( float xA )
{
    return float( std::tanh( double( xA ) ) );
}

ebs_ObjectRef vin_BiasedTanhLayer::convertToInt8() const
{
    // Sets the bias as well as the area, which is why elementTwin is not enough here.
    return vin_convertedTwin< vin_BiasedTanhInt8Layer >( *this, [ this ]( vin_BiasedTanhInt8Layer& twinA ) {
        twinA.rAreaE = rArea();
        twinA.biasE.import( biasE );
    } );
}

ebs_ObjectRef vin_TanhLayer::convertToInt8() const
{
    return elementTwin< vin_TanhInt8Layer >( *this );
}

ebs_ObjectRef vin_ClinActLayer::convertToInt8() const
{
    return elementTwin< vin_ClinActInt8Layer >( *this );
}

ebs_ObjectRef vin_RlinActLayer::convertToInt8() const
{
    return elementTwin< vin_RlinActInt8Layer >( *this );
}
