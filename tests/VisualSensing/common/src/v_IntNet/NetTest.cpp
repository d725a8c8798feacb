/*
 * Checks the element-wise float layers (tanh, clamp to [-1, 1], rectifier, biased tanh and biased
 * fermi) through the interface they share as vin_Net. Small helpers build a layer from its r area
 * or its bias, and the tests take it through passes with offsets, the vector map, storing and
 * loading, assignment and conversion to an 8-bit twin. Fields can be set directly to a state that
 * does not fit together; reading, assignment and a pass are where this is caught. Many expected
 * values are compared as exact floats, so the order of rounding matters.
 */
#include "v_IntNet/Net.h"

#include <cmath>
#include <limits>
#include <string>

#include "IntNetTest.h"
#include "Tensor/ScalarOperator.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/WarningCapture.h"
#include "v_IntNet/Int8Net.h"

namespace
{

using NetTest = IntNetTest;

constexpr float nanS = std::numeric_limits< float >::quiet_NaN();

// Sets the r area, which is enough for a layer without a bias. A biased layer would be left with
// no bias to cover that area, so biasedOf sets both.
template< class L >
L layerOf( int32 wA, int32 hA )
{
    L layerL;
    layerL.rAreaE = vin_ImageSize( wA, hA );
    return layerL;
}

template< class L >
L biasedOf( const vin_Image& biasA )
{
    L layerL;
    layerL.rAreaE = biasA.imageSize();
    layerL.biasE = biasA;
    return layerL;
}

// The output of a layer on a 1 x 1 input.
float outputOf( const vin_Net& layerA, float xA )
{
    // fwdMap writes into an image that must already be large enough, so the output is made first.
    vin_Image outL( vin_ImageSize( 1, 1 ), 0.0f );
    layerA.fwdMap( vin_Offset(), vin_Offset(), imageOf( 1, 1, { xA } ), outL );
    return outL.data()[ 0 ];
}

// NaN compares unequal to itself, so a plain == would fail the cases where a NaN must pass
// through. 0 and -0 count as equal.
bool same( float aA, float bA )
{
    return ( std::isnan( aA ) && std::isnan( bA ) ) || aA == bA;
}

} // namespace

TEST_F( NetTest, ElementWiseOutputs )
{
    const vin_TanhLayer tanhL = layerOf< vin_TanhLayer >( 1, 1 );
    const vin_ClinActLayer clinL = layerOf< vin_ClinActLayer >( 1, 1 );
    const vin_RlinActLayer rlinL = layerOf< vin_RlinActLayer >( 1, 1 );
    const vin_BiasedTanhLayer biasedTanhL = biasedOf< vin_BiasedTanhLayer >( imageOf( 1, 1, { 0.25f } ) );
    const vin_BiasedFermiLayer fermiL = biasedOf< vin_BiasedFermiLayer >( imageOf( 1, 1, { -0.5f } ) );
    // Large inputs must saturate (tanh of 1000 is 1), tiny ones must keep their value, and a NaN
    // must leave the clamp and the rectifier as NaN, where a comparison written the other way
    // round could turn it into a bound. The bias is added first: fermi of 0.5 - 0.5 = 0 is 0.5.
    // For -20 the expected 1e-5 is the answer of the approximation; 1 / ( 1 + e^20.5 ) would be
    // about 1.25e-9.
    struct Case
    {
        const vin_Net* layer;
        float x;
        float y;
    } casesL[] = {
        { &tanhL, 0.5f, 0.46211716f },
        { &tanhL, 1000.0f, 1.0f },
        { &tanhL, -1e-30f, -1e-30f },
        { &tanhL, nanS, nanS },
        { &clinL, -3.0f, -1.0f },
        { &clinL, 0.25f, 0.25f },
        { &clinL, 7.0f, 1.0f },
        { &clinL, -1.0f, -1.0f },
        { &clinL, nanS, nanS },
        { &rlinL, -5.0f, 0.0f },
        { &rlinL, 2.5f, 2.5f },
        { &rlinL, nanS, nanS },
        { &biasedTanhL, 0.25f, float( std::tanh( 0.5 ) ) },
        { &biasedTanhL, -0.25f, 0.0f },
        { &fermiL, 0.5f, 0.5f },
        { &fermiL, 3.0f, fermiApprox( 2.5f ) },
        { &fermiL, -20.0f, 1e-5f },
    };
    for( const Case& caseL : casesL )
        EXPECT_TRUE( same( outputOf( *caseL.layer, caseL.x ), caseL.y ) )
            << caseL.layer->classId().name() << " of " << caseL.x << ": " << outputOf( *caseL.layer, caseL.x );
}

TEST_F( NetTest, OffsetsAndTheBiasPosition )
{
    // A 2 x 2 area read from ( 1, 1 ) and written to ( 2, 0 ); the bias at ( x, y ).
    vin_BiasedTanhLayer layerL = biasedOf< vin_BiasedTanhLayer >( imageOf( 3, 2, { 0.1f, 0.2f, 9, 0.3f, 0.4f, 9 } ) );
    // biasedOf made the area 3 x 2 like the bias. Narrowed to 2 x 2, it must leave the 9s in the
    // third bias column unread, while the bias keeps its row length of 3, so its second row starts
    // at 0.3.
    layerL.rAreaE = vin_ImageSize( 2, 2 );
    const vin_Image inL = imageOf( 3, 3, { 9, 9, 9, 9, 0.5f, -0.5f, 9, 1.0f, 2.0f } );
    vin_Image outL( vin_ImageSize( 4, 3 ), 7.0f );
    layerL.fwdMap( vin_Offset( 1, 1 ), vin_Offset( 2, 0 ), inL, outL );
    // The bias position counts from the corner of the area and follows neither offset: the first
    // output joins input ( 1, 1 ) with bias ( 0, 0 ), 0.5 + 0.1. The sum is rounded to float
    // before the tanh is taken in double.
    const float expectedL[] = { 7, 7, float( std::tanh( double( 0.5f + 0.1f ) ) ), float( std::tanh( double( -0.5f + 0.2f ) ) ),
                                7, 7, float( std::tanh( double( 1.0f + 0.3f ) ) ), float( std::tanh( double( 2.0f + 0.4f ) ) ),
                                7, 7, 7,                                             7 };
    for( int32 iL = 0; iL < 12; ++iL ) EXPECT_EQ( outL.data()[ iL ], expectedL[ iL ] ) << iL;
    // In place.
    vin_Image selfL = imageOf( 2, 1, { -2, 3 } );
    const vin_ClinActLayer clinL = layerOf< vin_ClinActLayer >( 2, 1 );
    // Input and output are the same image, so the layer has to read a value before it writes that
    // position.
    clinL.map( selfL, selfL );
    EXPECT_EQ( selfL.data()[ 0 ], -1.0f );
    EXPECT_EQ( selfL.data()[ 1 ], 1.0f );
}

TEST_F( NetTest, VectorMapAndActivity )
{
    // A vector is taken as a 3 x 2 image and so needs 6 values, here -2.5 to 2.5; the first
    // becomes 0, the last stays.
    const vin_RlinActLayer layerL = layerOf< vin_RlinActLayer >( 3, 2 );
    ets_FloatVec inL;
    inL.size( 6 );
    for( int32 iL = 0; iL < 6; ++iL ) inL[ iL ] = float( iL ) - 2.5f;
    const ets_FloatVec outL = layerL.map( inL );
    ASSERT_EQ( outL.size(), 6 );
    EXPECT_EQ( outL[ 0 ], 0.0f );
    EXPECT_EQ( outL[ 5 ], 2.5f );
    inL.size( 5 );
    ets_FloatVec keptL;
    // Five values do not fill 3 x 2. This vector still has 2 entries after the error, so the input
    // size is checked before the output is resized.
    keptL.size( 2 );
    EXPECT_EQ( errorText( [ & ] { layerL.map( inL, keptL ); } ),
               "ert_Error vin_Image& vin_Image::refFromVec( int32 wA, int32 hA, const ets_FloatVec& vecA ):\n vector size (5) "
               "differs from required size (3x2)" );
    EXPECT_EQ( keptL.size(), 2 );

    // The image is wider than the 1 x 1 area; the result is the first output, tanh( 0.5 ), and the
    // 3 has no part in it.
    EXPECT_EQ( layerOf< vin_TanhLayer >( 1, 1 ).activity( imageOf( 2, 1, { 0.5f, 3.0f } ) ), 0.46211716f );
    // An empty output has no first pixel.
    EXPECT_EQ( errorText( [] { layerOf< vin_TanhLayer >( 0, 0 ).activity( vin_Image() ); } ),
               "ert_Error float vin_Net::activity( const vin_Image& imageA ) const:\nthe output area is empty" );
}

TEST_F( NetTest, StoredForms )
{
    const vin_BiasedTanhLayer layerL = biasedOf< vin_BiasedTanhLayer >( imageOf( 2, 1, { 0.5f, -1 } ) );
    EXPECT_EQ( writeToString( layerL, esm_IO_ASCII ), "vin_BiasedTanhLayer 1.00\n"
                                                      "{\n"
                                                      "\tr area = vin_ImageSize 1.00\n"
                                                      "\t{\n"
                                                      "\t\tw = 2\n"
                                                      "\t\th = 1\n"
                                                      "\t}\n"
                                                      "\tbias =   vin_Image 1.00\n"
                                                      "\twidth = 2\n"
                                                      "\theight = 1\n"
                                                      "\t0.5, -1\n"
                                                      "}\n" );
    // Two nested objects, the layer and its area, each give a class header and a version; the
    // width and height follow as plain int32 values. They differ, 4 and 3, so a swap would show.
    EXPECT_EQ( writeToString( layerOf< vin_ClinActLayer >( 4, 3 ), esm_IO_BINARY ),
               header( 0x43200d ) + le( int32( 100 ) ) + header( 0x432001 ) + le( int32( 100 ) ) + le( int32( 4 ) ) +
                   le( int32( 3 ) ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vin_BiasedTanhLayer backL = roundTrip( layerL, modeL );
        EXPECT_EQ( backL.rAreaE.wE, 2 );
        EXPECT_TRUE( backL.biasE == layerL.biasE );
    }
    // Fields in any order; other labels refused.
    const ebs_ObjectPtr readL = loadFrom( "vin_BiasedFermiLayer 1.00 { bias = vin_Image 1.00 width = 1 height = 1 2 "
                                          "r area = vin_ImageSize 1.00 { w = 1 h = 1 } }" );
    ASSERT_NE( ebs_cast< vin_BiasedFermiLayer >( &*readL ), nullptr );
    EXPECT_EQ( ebs_cast< vin_BiasedFermiLayer >( &*readL )->biasE.data()[ 0 ], 2.0f );
    EXPECT_NE( errorText( [] { loadFrom( "vin_TanhLayer 1.00 { bias = vin_Image 1.00 width = 0 height = 0 }" ); } )
                   .find( "'}' expected" ),
               std::string::npos );
}

// The fields are checked where they come in and before each pass, and the
// areas of a pass against its images.
TEST_F( NetTest, FieldsAndAreasAreChecked )
{
    struct Case
    {
        const char* text;
        const char* error;
    } casesL[] = {
        { "vin_BiasedTanhLayer 1.00 { r area = vin_ImageSize 1.00 { w = 2 h = 2 } bias = vin_Image 1.00 width = 2 "
          "height = 1 1, 2 }",
          "esm_InStream& vin_BiasedTanhLayer::read( esm_InStream& inA ):\nbias (2 x 1) does not hold the r area (2 x 2)" },
        { "vin_RlinActLayer 1.00 { r area = vin_ImageSize 1.00 { w = -1 h = 2 } }",
          "esm_InStream& vin_RlinActLayer::read( esm_InStream& inA ):\n'r area' is negative (-1 x 2)" },
    };
    for( const Case& caseL : casesL )
    {
        const std::string errorL = errorText( [ & ] { loadFrom( caseL.text ); } );
        EXPECT_NE( errorL.find( caseL.error ), std::string::npos ) << errorL;
    }

    vin_BiasedTanhLayer goodL = biasedOf< vin_BiasedTanhLayer >( imageOf( 1, 1, { 1 } ) );
    vin_BiasedTanhLayer badL = goodL;
    // Setting the field makes no check, so badL can carry a 1 x 2 area over a 1 x 1 bias. The
    // assignment raises before it changes goodL, which keeps its height of 1. A pass with badL
    // raises too, although the images are large enough.
    badL.rAreaE = vin_ImageSize( 1, 2 );
    EXPECT_EQ( errorText( [ & ] { goodL = badL; } ),
               "ert_Error vin_BiasedTanhLayer& vin_BiasedTanhLayer::operator=( const vin_BiasedTanhLayer& layerA ):\nbias "
               "(1 x 1) does not hold the r area (1 x 2)" );
    EXPECT_EQ( goodL.rAreaE.hE, 1 );
    vin_Image outL( vin_ImageSize( 2, 2 ), 0.0f );
    EXPECT_EQ( errorText( [ & ] { badL.fwdMap( vin_Offset(), vin_Offset(), outL, outL ); } ),
               "ert_Error void vin_BiasedTanhLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
               "vin_Image& fImgA, vin_Image& rImgA ) const:\nbias (1 x 1) does not hold the r area (1 x 2)" );

    const vin_TanhLayer tanhL = layerOf< vin_TanhLayer >( 2, 2 );
    // Offset 1 plus width 2 is 3, beyond the image width of 2.
    EXPECT_EQ( errorText( [ & ] { tanhL.fwdMap( vin_Offset( 1, 0 ), vin_Offset(), outL, outL ); } ),
               "ert_Error void vin_TanhLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& "
               "fImgA, vin_Image& rImgA ) const:\ninput offset (1,0) and area (2,2) does not fit into image (2,2)" );
    vin_Image smallL( vin_ImageSize( 2, 1 ), 0.0f );
    // The input fits this time; the output has one row where the area needs two.
    EXPECT_EQ( errorText( [ & ] { tanhL.fwdMap( vin_Offset(), vin_Offset(), outL, smallL ); } ),
               "ert_Error void vin_TanhLayer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Image& "
               "fImgA, vin_Image& rImgA ) const:\noutput offset (0,0) and area (2,2) does not fit into image (2,1)" );
    // For a negative offset the wording is left open and just the kind of error is tested.
    EXPECT_EQ( errorText( [ & ] { tanhL.fwdMap( vin_Offset( 0, -1 ), vin_Offset(), outL, outL ); } ).substr( 0, 10 ),
               "ert_Error " );
}

TEST_F( NetTest, InterfaceOfEveryFloatNetwork )
{
    const vin_TanhLayer tanhL = layerOf< vin_TanhLayer >( 1, 1 );
    // Class and size both differ from tanhL, yet == answers true, so it cannot tell two layers
    // apart; the round-trip tests compare fields or bytes instead.
    vin_ClinActLayer clinL = layerOf< vin_ClinActLayer >( 3, 3 );
    // Equality of every vector map; assignment only from the own class.
    EXPECT_TRUE( tanhL == clinL );
    // The cast selects the assignment from any ebs_Object, which checks the class at run time. The
    // target keeps its width of 3 after the error.
    EXPECT_EQ( errorText( [ & ] { clinL = static_cast< const ebs_Object& >( tanhL ); } ),
               "ert_Error ebs_Object& vin_ClinActLayer::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vin_TanhLayer&' into 'vin_ClinActLayer&'" );
    EXPECT_EQ( clinL.rAreaE.wE, 3 );
    // Through a base reference the assignment still reaches the clamp layer's own, and as the
    // classes match, the area is taken over.
    ets_VectorMap& mapL = clinL;
    mapL = layerOf< vin_ClinActLayer >( 2, 1 );
    EXPECT_EQ( clinL.rAreaE.wE, 2 );

    // The weight range of the biased layers is their bias's.
    vin_BiasedFermiLayer fermiL = biasedOf< vin_BiasedFermiLayer >( imageOf( 3, 1, { 2, -4, 1 } ) );
    EXPECT_EQ( fermiL.minWeight(), -4.0f );
    EXPECT_EQ( fermiL.maxWeight(), 2.0f );
    EXPECT_FALSE( fermiL.hasNaN() );
    // Written straight into the bias; hasNaN() looks at the current values, so it sees the change
    // at once.
    fermiL.biasE.data()[ 2 ] = nanS;
    EXPECT_TRUE( fermiL.hasNaN() );
    EXPECT_EQ( tanhL.minWeight(), 0.0f );
    EXPECT_FALSE( tanhL.hasNaN() );
    {
        // A default layer has an empty bias, which has no maximum: the answer is 0 and one
        // warning. The block limits the capture to this call.
        WarningCapture warningsL;
        EXPECT_EQ( vin_BiasedTanhLayer().maxWeight(), 0.0f );
        EXPECT_EQ( warningsL.texts().size(), 1u );
    }
    fermiL.free();
    EXPECT_EQ( fermiL.biasE.size(), 0 );

    EXPECT_EQ( errorText( [ & ] { fermiL.convertToInt8(); } ),
               "ert_Error ebs_ObjectRef vin_Net::convertToInt8() const:\nfunction is not available in vin_BiasedFermiLayer" );
}

TEST_F( NetTest, ElementWiseLayersConvertToTheirTwins )
{
    // The twins are told apart by class id, and the area must carry over to both sides: width 3 at
    // the rear, height 2 at the front.
    struct Case
    {
        ebs_ObjectRef twin;
        uint32 id;
    } casesL[] = {
        { layerOf< vin_TanhLayer >( 3, 2 ).convertToInt8(), 0x43201f },
        { layerOf< vin_ClinActLayer >( 3, 2 ).convertToInt8(), 0x43201b },
        { layerOf< vin_RlinActLayer >( 3, 2 ).convertToInt8(), 0x43201e },
    };
    for( const Case& cL : casesL )
    {
        ASSERT_NE( cL.twin.objectPtr(), nullptr );
        EXPECT_EQ( cL.twin.objectPtr()->classId().id(), cL.id );
        const vin_Int8Net& netL = *ebs_cast< vin_Int8Net >( cL.twin.objectPtr() );
        EXPECT_EQ( netL.rArea().wE, 3 );
        EXPECT_EQ( netL.fArea().hE, 2 );
    }
    // The bias takes its automatic exponent: magnitude 1 gives -6.
    const vin_BiasedTanhLayer biasedL = biasedOf< vin_BiasedTanhLayer >( imageOf( 2, 1, { 0.5f, -1 } ) );
    const ebs_ObjectRef refL = biasedL.convertToInt8();
    const vin_BiasedTanhInt8Layer* twinL = ebs_cast< vin_BiasedTanhInt8Layer >( refL.objectPtr() );
    ASSERT_NE( twinL, nullptr );
    EXPECT_EQ( twinL->rAreaE.wE, 2 );
    // At exponent -6 the values are multiplied by 64, so 0.5 gives 32 and -1 gives -64. At -7 a
    // magnitude of 1 would need 128, one more than the largest int8.
    EXPECT_EQ( twinL->biasE.expE, -6 );
    EXPECT_EQ( twinL->biasE.data()[ 0 ], 32 );
    EXPECT_EQ( twinL->biasE.data()[ 1 ], -64 );
}
