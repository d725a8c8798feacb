/*
 * Checks the 8-bit layers from the bottom up: first the rounding and the sums they rest on, then
 * single elements, then whole layers read from text fixtures. An image holds int8 elements q and
 * one exponent e, and an element stands for q * 2^e, so the tests check exponents as well as
 * elements. Fast paths are compared with slower ones that must give equal results, and whole
 * layers with stored numpy outputs. Passes take an object stack from the caller, and several tests
 * expect it to be empty again afterwards.
 */
#include "v_IntNet/Int8Net.h"

#include <algorithm>
#include <cfenv>
#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "IntNetTest.h"
#include "fixtures/Int8Fixtures.h"
#include "support/ErrorText.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"

namespace
{

using Int8NetTest = IntNetTest;

// The output of an element-wise layer of area 1 x 1 for one element.
int8 outputOf( const vin_Int8Net& layerA, int8 qA, int32 expA, int32* outExpA = nullptr )
{
    // The output starts at exponent 0, so the exponent handed back through outExpA is the one the
    // pass set, unless that is 0 as well.
    vin_Int8Image inL, outL;
    inL.init( 1, 1, qA, expA );
    outL.init( 1, 1, 0, 0 );
    ebs_ObjectStack stackL;
    layerA.fwdMap( vin_Offset(), vin_Offset(), inL, outL, stackL );
    if( outExpA != nullptr ) *outExpA = outL.expE;
    return outL.data()[ 0 ];
}

// Sets the r area alone; whatever else the layer has stays as its default constructor left it.
template< class L >
L layerOf( int32 wA, int32 hA )
{
    L layerL;
    layerL.rAreaE = vin_ImageSize( wA, hA );
    return layerL;
}

// The bias is one element worth biasA * 2^expA, which just covers the 1 x 1 area. Widening rAreaE
// afterwards leaves the bias too small, and the checks further down rely on that.
vin_BiasedTanhInt8Layer biasedOf( int8 biasA, int32 expA )
{
    vin_BiasedTanhInt8Layer layerL = layerOf< vin_BiasedTanhInt8Layer >( 1, 1 );
    layerL.biasE.init( 1, 1, biasA, expA );
    return layerL;
}

// A network of no class of its own: the interface's pass.
class BareInt8Net : public vin_Int8Net
{
public:
    static constexpr const char* assignSignature = nullptr;
    // Both areas are the same member, and fwdMap is not overridden, so a pass on this class
    // reaches the one in vin_Int8Net.
    const vin_ImageSize& fArea() const override { return sizeE; }
    const vin_ImageSize& rArea() const override { return sizeE; }
    vin_ImageSize sizeE;
};

// The kernel mode of the layers that have one.
vin_KernelMode* kernelModeOf( ebs_Object& layerA )
{
    // The result points into the layer itself, so writing through it switches the path of later
    // passes. It is valid only as long as the layer lives.
    if( auto* convL = ebs_cast< vin_BundledConvInt8Layer >( &layerA ) ) return &convL->kernelModeE;
    if( auto* poolL = ebs_cast< vin_BundledConvPoolInt8Layer >( &layerA ) ) return &poolL->kernelModeE;
    if( auto* fullL = ebs_cast< vin_FullInt8Layer >( &layerA ) ) return &fullL->kernelModeE;
    // Layers of other classes, such as the element-wise ones, give null; a caller must test for it
    // unless it knows the class.
    return nullptr;
}

} // namespace

// ================================================================ requantisation

TEST_F( Int8NetTest, RequantisationRoundsHalvesUpAndSaturates )
{
    // The rule is floor( ( acc + 2^(s - 1) ) / 2^s ), then clamping to -128..127. So 24 at shift 4
    // is 32 / 16 = 2, while -24 is -16 / 16 = -1: a half goes up, not away from zero. 4000 at
    // shift 4 is 250 and becomes 127. A shift of 0 only clamps.
    struct Case
    {
        int32 acc, shift;
        int8 q;
    } casesL[] = {
        { 24, 4, 2 },   { -24, 4, -1 },  { 4000, 4, 127 }, { -3, 1, -1 },     { 3, 1, 2 },
        { -16, 4, -1 }, { 16, 4, 1 },    { 7, 0, 7 },      { -200, 0, -128 }, { 262144, 12, 64 },
        { 262144, 10, 127 }, { -262144, 12, -64 },
        // In 64 bits: acc + 2^(s - 1) overflows an int32 here.
        { INT32_MAX, 31, 1 }, { INT32_MIN, 31, -1 }, { INT32_MAX - 5, 25, 64 }, { 1 << 30, 31, 1 }, { ( 1 << 30 ) - 1, 31, 0 },
        // Beyond 31 every sum rounds to 0; negative shifts multiply.
        { INT32_MAX, 32, 0 }, { INT32_MIN, 32, 0 }, { INT32_MIN, 40, 0 }, { 5, 100, 0 },
        { 3, -1, 6 }, { -64, -1, -128 }, { 63, -1, 126 }, { 64, -1, 127 }, { 1, -7, 127 }, { -1, -7, -128 },
        { 0, -40, 0 }, { 1, -40, 127 }, { INT32_MIN, -31, -128 }, { INT32_MAX, -100, 127 },
    };
    // The same cases are collected for the array overload, in which each element has a shift of
    // its own.
    std::vector< int32 > accL, shiftL;
    std::vector< int8 > expectedL;
    for( const Case& cL : casesL )
    {
        EXPECT_EQ( vin_requantize( cL.acc, cL.shift ), cL.q ) << cL.acc << " >> " << cL.shift;
        accL.push_back( cL.acc );
        shiftL.push_back( cL.shift );
        expectedL.push_back( cL.q );
    }
    // 99 is none of the expected results, so an element that is never written shows up as a
    // difference.
    std::vector< int8 > vectorL( accL.size(), 99 );
    vin_requantize( accL.data(), shiftL.data(), int32( accL.size() ), vectorL.data() );
    EXPECT_EQ( vectorL, expectedL );

    // s = er - ef - ew: -6 - (-7) - (-8) = 9; in 64 bits, kept within -40 and 40.
    EXPECT_EQ( vin_requantShift( -6, -7, -8 ), 9 );
    // The exact value is far above what an int32 holds, hence the 64 bits. The limit of 40 loses
    // nothing: from shift 32 on, any int32 rounds to 0, and from -7 down, any value but 0 already
    // saturates.
    EXPECT_EQ( vin_requantShift( INT32_MAX, INT32_MIN, INT32_MIN ), 40 );
    EXPECT_EQ( vin_requantShift( INT32_MIN, 1, INT32_MAX ), -40 );
}

TEST_F( Int8NetTest, VectorRequantisationEqualsThePortableOne )
{
    // The fixed seed gives the same numbers in every run, so a failure can be repeated.
    std::mt19937 randomL( 31 );
    const int32 specialsL[] = { 0, 1, -1, INT32_MAX, INT32_MIN, 1 << 30, -( 1 << 30 ), 262144, -262144, 127, -128, 128, -129 };
    std::vector< int32 > accL, shiftL;
    for( int32 shiftL0 = -40; shiftL0 <= 40; ++shiftL0 )
        for( int32 iL = 0; iL < 40; ++iL )
        {
            // For each shift from -40 to 40 the first 13 values are the special ones and the other
            // 27 are random. Shifting those right by 0 to 30 bits varies their size; without it
            // nearly all would be huge and would saturate or round to 0 at most shifts.
            const int32 aL = iL < 13 ? specialsL[ iL ] : int32( randomL() ) >> ( randomL() % 31 );
            accL.push_back( aL );
            shiftL.push_back( shiftL0 );
        }
    std::vector< int8 > vectorL( accL.size() ), portableL( accL.size() );
    // An odd count leaves a tail to the portable loop.
    const int32 countL = int32( accL.size() ) - 3;
    // There are 81 * 40 = 3240 pairs, so 3237 are converted, which is no multiple of 2, 4, 8 or
    // 16. The last three results are neither computed nor compared.
    vin_requantize( accL.data(), shiftL.data(), countL, vectorL.data() );
    vin_requantizePortable( accL.data(), shiftL.data(), countL, portableL.data() );
    for( int32 iL = 0; iL < countL; ++iL )
        ASSERT_EQ( vectorL[ iL ], portableL[ iL ] ) << accL[ iL ] << " >> " << shiftL[ iL ];
}

// ================================================================ sums

// Both paths give the exact sums: random blocks, and blocks of -128 times
// -128, whose products two at a time overflow a 16-bit lane (32768).
TEST_F( Int8NetTest, VectorAndGeneralSumsAgree )
{
    std::mt19937 randomL( 32 );
    for( const int32 lengthL : { 0, 16, 32, 48, 144, 512, 528, 1040 } )
        for( const bool extremeL : { false, true } )
        {
            // The patches lie one after another, patch j starting at j * lengthL; rowsL below
            // holds those starts.
            std::vector< int8 > patchesL( size_t( vin_INT8_PATCHES * lengthL ) );
            for( int8& pL : patchesL ) pL = extremeL ? int8( -128 ) : int8( randomL() );
            vin_Int8ImageArr kernelsL;
            kernelsL.size( 9 );
            for( vin_Int8Image& kL : kernelsL )
            {
                // One element more than the length, which the sums must not read.
                kL.init( lengthL + 1, 1, 0, 0 );
                // Kernel elements stop at lengthL. The 100 behind them would change a sum if it
                // were read, by 100 * -128 = -12800 against a patch element of -128.
                for( int32 iL = 0; iL < lengthL; ++iL ) kL.data()[ iL ] = extremeL ? int8( -128 ) : int8( randomL() );
                kL.data()[ lengthL ] = 100;
            }
            const int8* rowsL[ vin_INT8_PATCHES ];
            for( int32 jL = 0; jL < vin_INT8_PATCHES; ++jL ) rowsL[ jL ] = patchesL.data() + jL * lengthL;
            for( int32 countL = 1; countL <= vin_INT8_PATCHES; ++countL )
                for( int32 kernelsCountL = 1; kernelsCountL <= 9; ++kernelsCountL )
                {
                    // Kernels widened ahead and as they are read.
                    ebs_ShortArr wideL;
                    // wideL is declared before the kernels and so destroyed after them; the
                    // storage handed to prepare outlives its user. Passing null instead selects
                    // widening during the sums.
                    vin_Int8Kernels vectorKernelsL, directKernelsL, generalKernelsL;
                    vectorKernelsL.prepare( kernelsL.data(), kernelsCountL, lengthL, vin_VECTOR_KERNEL, &wideL );
                    directKernelsL.prepare( kernelsL.data(), kernelsCountL, lengthL, vin_VECTOR_KERNEL, nullptr );
                    generalKernelsL.prepare( kernelsL.data(), kernelsCountL, lengthL, vin_GENERAL_KERNEL, nullptr );
                    // The sums start at 7, not 0, so that at length 0 each path must still write
                    // its zeros.
                    std::vector< int32 > vectorL( size_t( countL * kernelsCountL ), 7 ), directL = vectorL, generalL = vectorL;
                    vectorKernelsL.sums( rowsL, countL, vectorL.data() );
                    directKernelsL.sums( rowsL, countL, directL.data() );
                    generalKernelsL.sums( rowsL, countL, generalL.data() );
                    ASSERT_EQ( vectorL, generalL ) << "length " << lengthL << ", patches " << countL << ", kernels " << kernelsCountL;
                    ASSERT_EQ( directL, generalL ) << "length " << lengthL << ", patches " << countL << ", kernels " << kernelsCountL;
                    if( extremeL )
                    {
                        // Agreement alone would miss an error that all paths share, so one sum is
                        // checked against its exact value: each product is -128 * -128 = 16384. At
                        // length 1040 that makes 17039360, well inside an int32. Entry 0 is the
                        // first patch with the first kernel, whichever index runs faster.
                        ASSERT_EQ( vectorL[ 0 ], 16384 * lengthL );
                    }
                }
        }
}

// ================================================================ the interface

TEST_F( Int8NetTest, InterfaceOfEveryInt8Network )
{
    // The two layers differ in class and in area and still compare equal, while an image size,
    // which is no network, does not.
    vin_TanhInt8Layer tanhL = layerOf< vin_TanhInt8Layer >( 1, 1 );
    vin_ClinActInt8Layer clinL = layerOf< vin_ClinActInt8Layer >( 3, 2 );
    EXPECT_TRUE( tanhL == clinL );
    EXPECT_FALSE( tanhL == vin_ImageSize() );
    // The cast to the base class selects the assignment from any object, which must refuse another
    // class. The width of 3 checked afterwards shows that the refused assignment left the target
    // alone.
    EXPECT_EQ( errorText( [ & ] { clinL = static_cast< const ebs_Object& >( tanhL ); } ),
               "ert_Error ebs_Object& vin_ClinActInt8Layer::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vin_TanhInt8Layer&' into 'vin_ClinActInt8Layer&'" );
    EXPECT_EQ( clinL.rAreaE.wE, 3 );

    BareInt8Net bareL;
    vin_Int8Image imageL;
    ebs_ObjectStack stackL;
    EXPECT_EQ( errorText( [ & ] { bareL.fwdMap( vin_Offset(), vin_Offset(), imageL, imageL, stackL ); } ),
               "ert_Error void vin_Int8Net::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const vin_Int8Image& "
               "fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const:Function is not available in vin_Int8Net\n" );

    // The first element of the output times 2^e: 32 at -7 is 0.25.
    vin_Int8Image inL;
    // The input is wider than the 1 x 1 layer, and the result still comes from the first element
    // only: 32 * 2^-7 = 0.25, which this layer passes on because it is not negative.
    inL.init( 2, 1, 32, -7 );
    EXPECT_EQ( layerOf< vin_RlinActInt8Layer >( 1, 1 ).activity( inL ), 0.25f );
    EXPECT_EQ( errorText( [] { layerOf< vin_RlinActInt8Layer >( 0, 0 ).activity( vin_Int8Image() ); } ),
               "ert_Error float vin_Int8Net::activity( const vin_Int8Image& imageA ) const:\nthe output area is empty" );
    vin_Int8Image outL;
    // The element 5 and the exponent 3 are leftovers that map must replace: 128 * tanh( 0.25 ) is
    // 31.35, giving 31 at exponent -7.
    outL.init( 1, 1, 5, 3 );
    layerOf< vin_TanhInt8Layer >( 1, 1 ).map( inL, outL, stackL );
    EXPECT_EQ( outL.data()[ 0 ], 31 ); // round( 128 tanh( 0.25 ) )
    EXPECT_EQ( outL.expE, -7 );
    EXPECT_EQ( stackL.size(), 0 );
}

TEST_F( Int8NetTest, ElementWiseOutputs )
{
    const vin_TanhInt8Layer tanhL = layerOf< vin_TanhInt8Layer >( 1, 1 );
    const vin_ClinActInt8Layer clinL = layerOf< vin_ClinActInt8Layer >( 1, 1 );
    const vin_RlinActInt8Layer rlinL = layerOf< vin_RlinActInt8Layer >( 1, 1 );
    // A zero bias adds nothing, so this layer must saturate just as the plain tanh does.
    const vin_BiasedTanhInt8Layer biased0L = biasedOf( 0, 0 );
    // Infinite products of opposite signs: their sum has no tanh.
    const vin_BiasedTanhInt8Layer hugeL = biasedOf( -1, 2000 );
    // The tanh layers always answer at exponent -7, whereas the clin and rlin layers keep the
    // input's exponent. For clin the limit of 1.0 is therefore 2^-e in units of q: 64 at -6, so
    // 100 becomes 64, and 128 at -7, so 100 passes. At exponent 1 the limit is half a unit, and 3
    // becomes 0.
    struct Case
    {
        const vin_Int8Net* layer;
        int8 q;
        int32 exp;
        int8 out;
        int32 outExp;
    } casesL[] = {
        { &tanhL, 64, -6, 97, -7 },     // round( 128 tanh( 1 ) )
        { &tanhL, -128, 0, -128, -7 },  { &tanhL, 127, 0, 127, -7 }, { &tanhL, 0, 5000, 0, -7 },
        { &tanhL, 1, -5000, 0, -7 },
        { &biased0L, 127, 0, 127, -7 }, { &biased0L, -128, 0, -128, -7 },
        { &hugeL, 1, 2000, 0, -7 },     { &hugeL, -1, 2000, -128, -7 },
        { &clinL, 100, -6, 64, -6 },    { &clinL, -100, -6, -64, -6 }, { &clinL, 100, -7, 100, -7 },
        { &clinL, -128, -7, -128, -7 }, { &clinL, 3, 0, 1, 0 },        { &clinL, 3, 1, 0, 1 },
        // 2^40 in an int32 overflows; the limit 128 is taken in double.
        { &clinL, -128, -40, -128, -40 }, { &clinL, 127, -31, 127, -31 },
        { &rlinL, -5, -3, 0, -3 },      { &rlinL, 9, 4, 9, 4 },
    };
    for( const Case& cL : casesL )
    {
        int32 expL = 0;
        // The element is widened for the message because an int8 would be printed as a character.
        EXPECT_EQ( outputOf( *cL.layer, cL.q, cL.exp, &expL ), cL.out ) << cL.layer->classId().name() << " of " << int32( cL.q )
                                                                        << " at " << cL.exp;
        EXPECT_EQ( expL, cL.outExp );
    }
}

// The remembered tanh rows hold the tanh rule's values for every key, also
// after many other keys took their slots, and a row made in another
// rounding mode is not taken for this one's.
TEST_F( Int8NetTest, TanhRowsAreTheTanhRule )
{
    const auto expectRowL = []( int8 bA, int32 ebA, int32 eA ) {
        // The row is compared at once, before a request for another key can take its slot.
        const int8* rowL = vin_tanhRow( bA, ebA, eA, std::fegetround() );
        int32 wrongL = 0;
        // The counter is an int32, since an int8 can never reach 128 and the loop would not end.
        // Entry q + 128 of the row belongs to input q, so -128 is entry 0.
        for( int32 qL = -128; qL < 128; ++qL )
        {
            // Zero factors are handled apart because 2^e may be infinite, and 0 times infinity is
            // not a number. With q = 0 and e = 5000 the term must be 0.
            const double xL = ( bA == 0 ? 0.0 : bA * std::ldexp( 1.0, ebA ) ) + ( qL == 0 ? 0.0 : qL * std::ldexp( 1.0, eA ) );
            // Mismatches are counted, so a wrong row reports one failure instead of up to 256.
            wrongL += rowL[ qL + 128 ] != vin_tanhInt8( xL );
        }
        EXPECT_EQ( wrongL, 0 ) << int32( bA ) << " 2^" << ebA << ", q 2^" << eA;
    };
    // More keys than the cache has slots, each asked twice, far apart.
    for( int32 roundL = 0; roundL < 2; ++roundL )
        for( int32 eL = -12; eL <= 2; ++eL )
            for( int32 bL = -128; bL < 128; bL += 5 ) expectRowL( int8( bL ), -7, eL );
    expectRowL( -1, 2000, 2000 );  // infinite terms of opposite signs
    // The zero bias stays zero at any exponent, while each input but 0 becomes infinite and must
    // saturate.
    expectRowL( 0, -5000, 5000 );
    // 128 tanh( 64 2^-6 ) = 97.48: 97 to nearest, 98 upward.
    EXPECT_EQ( vin_tanhRow( 0, 0, -6, std::fegetround() )[ 128 + 64 ], 97 );
    // The rounding mode belongs to the thread and would leak into later tests, so it is set back
    // below. EXPECT rather than ASSERT in between matters: a failing ASSERT would return before
    // the reset.
    std::fesetround( FE_UPWARD );
    EXPECT_EQ( vin_tanhRow( 0, 0, -6, std::fegetround() )[ 128 + 64 ], 98 );
    std::fesetround( FE_TONEAREST );
    // The same key as two steps before, asked again after its upward row was made: the answer must
    // be 97, not the 98 just remembered.
    EXPECT_EQ( vin_tanhRow( 0, 0, -6, std::fegetround() )[ 128 + 64 ], 97 );
}

TEST_F( Int8NetTest, ElementWiseChecksAndOffsets )
{
    vin_BiasedTanhInt8Layer layerL = biasedOf( 3, -7 );
    // Changing the area after the bias was set makes the layer inconsistent, with two rows wanted
    // and one there. The pass must notice this itself, because writing the public member checks
    // nothing.
    layerL.rAreaE = vin_ImageSize( 1, 2 );
    vin_Int8Image imageL;
    imageL.init( 2, 2, 1, -7 );
    ebs_ObjectStack stackL;
    EXPECT_EQ( errorText( [ & ] { layerL.fwdMap( vin_Offset(), vin_Offset(), imageL, imageL, stackL ); } ),
               "ert_Error void vin_BiasedTanhInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
               "vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const:\nbias (1 x 1) does not hold the "
               "r area (1 x 2)" );
    // Assignment applies the same check to its source, so an inconsistent layer cannot be copied
    // into a good one.
    vin_BiasedTanhInt8Layer goodL = biasedOf( 3, -7 );
    EXPECT_EQ( errorText( [ & ] { goodL = layerL; } ),
               "ert_Error vin_BiasedTanhInt8Layer& vin_BiasedTanhInt8Layer::operator=( const vin_BiasedTanhInt8Layer& layerA "
               "):\nbias (1 x 1) does not hold the r area (1 x 2)" );
    // Only part of the message is looked for here, whereas the other errors are compared as a
    // whole.
    EXPECT_NE( errorText( [] {
                   loadFrom( "vin_RlinActInt8Layer 1.00 { r area = vin_ImageSize 1.00 { w = 2 h = -1 } }" );
               } ).find( "esm_InStream& vin_RlinActInt8Layer::read( esm_InStream& inA ):\n'r area' is negative (2 x -1)" ),
               std::string::npos );
    // Two rows from row 1 on would need three, and the image has two.
    const vin_ClinActInt8Layer clinL = layerOf< vin_ClinActInt8Layer >( 2, 2 );
    EXPECT_EQ( errorText( [ & ] { clinL.fwdMap( vin_Offset( 0, 1 ), vin_Offset(), imageL, imageL, stackL ); } ),
               "ert_Error void vin_ClinActInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
               "vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const:\ninput offset (0,1) and area "
               "(2,2) does not fit into image (2,2)" );

    // In place at another offset: the input as it was.
    vin_Int8Image shiftedL;
    shiftedL.init( 3, 1, 0, -6 );
    shiftedL.data()[ 0 ] = 100;
    shiftedL.data()[ 1 ] = -100;
    shiftedL.data()[ 2 ] = 7;
    // The layer reads columns 0 and 1 and writes columns 1 and 2 of the same image. The limit at
    // exponent -6 is 64, so 100 and -100 become 64 and -64. Written straight into the image, the
    // first result would replace the -100 before it was read, and column 2 would end as 64.
    layerOf< vin_ClinActInt8Layer >( 2, 1 ).fwdMap( vin_Offset(), vin_Offset( 1, 0 ), shiftedL, shiftedL, stackL );
    EXPECT_EQ( shiftedL.data()[ 1 ], 64 );
    EXPECT_EQ( shiftedL.data()[ 2 ], -64 );
    EXPECT_EQ( stackL.size(), 0 );
}

// ================================================================ the oracle

// Every 8-bit layer of the numpy fixtures: read from its text form (which
// the library writes back unchanged), run at the fixture's offsets into an
// image of the sentinel, equal to numpy's output element for element and in
// its exponent, on both paths where the layer has two.
TEST_F( Int8NetTest, EveryLayerAgreesWithNumpy )
{
    ebs_ObjectStack stackL;
    for( const fixtures::Int8Case& cL : fixtures::int8Cases )
    {
        SCOPED_TRACE( cL.name );
        ebs_ObjectPtr layerL;
        // Errors while reading are caught as text, so a fixture that cannot be read fails with its
        // message under the name given by the trace.
        const std::string readErrorL = errorText( [ & ] { layerL = loadFrom( cL.layer ); } );
        ASSERT_EQ( readErrorL, "(no error)" );
        const vin_Int8Net* netL = ebs_cast< vin_Int8Net >( &*layerL );
        ASSERT_NE( netL, nullptr );
        EXPECT_EQ( writeToString( *netL, esm_IO_ASCII ), cL.layer );
        // The binary form is read back and written as text, which compares both forms with the one
        // fixture string.
        EXPECT_EQ( writeToString( *loadFrom( writeToString( *netL, esm_IO_BINARY ) ), esm_IO_ASCII ), cL.layer );
        const ebs_ObjectPtr inL = loadFrom( cL.input ), expectedL = loadFrom( cL.output );
        const vin_Int8Image& inputL = *ebs_cast< vin_Int8Image >( &*inL );
        const vin_Int8Image& wantedL = *ebs_cast< vin_Int8Image >( &*expectedL );
        // Points into layerL, so a mode set through it acts on the passes made through netL.
        vin_KernelMode* modeL = kernelModeOf( *layerL );
        // The first round leaves the mode as reading the layer derived it, even though its loop
        // value is called vector; only the second round sets a mode. A layer whose derived mode is
        // general thus runs that path twice, and one without a mode runs once.
        for( const vin_KernelMode forcedL : { vin_VECTOR_KERNEL, vin_GENERAL_KERNEL } )
        {
            if( modeL == nullptr && forcedL == vin_GENERAL_KERNEL ) continue;
            if( modeL != nullptr && forcedL == vin_GENERAL_KERNEL ) *modeL = vin_GENERAL_KERNEL;
            vin_Int8Image outL;
            // 99 is the sentinel: elements outside the r area at its offset must keep it, so a
            // pass that writes too far differs from the wanted image.
            outL.init( wantedL.width(), wantedL.height(), 99, 0 );
            netL->fwdMap( vin_Offset( cL.fOffX, cL.fOffY ), vin_Offset( cL.rOffX, cL.rOffY ), inputL, outL, stackL );
            EXPECT_TRUE( outL == wantedL ) << ( forcedL == vin_GENERAL_KERNEL ? "general path" : "derived path" ) << "\n"
                                           << writeToString( outL, esm_IO_ASCII );
        }
    }
    EXPECT_EQ( stackL.size(), 0 );
}

// Every 8-bit layer takes its temporaries from the caller's stack: once the
// stack is warm, no pass allocates, in place or not.
TEST_F( Int8NetTest, WarmStacksAllocateNothing )
{
    std::vector< ebs_ObjectPtr > layersL, inputsL;
    std::vector< vin_Int8Image > outputsL;
    for( const fixtures::Int8Case& cL : fixtures::int8Cases )
    {
        layersL.push_back( loadFrom( cL.layer ) );
        inputsL.push_back( loadFrom( cL.input ) );
        // The image is copied out, since the object it was read into goes away at the end of the
        // statement. It serves only as a target of the right size, and its elements are
        // overwritten.
        outputsL.push_back( *ebs_cast< vin_Int8Image >( &*loadFrom( cL.output ) ) );
    }
    // Images that hold both the input and the output.
    std::vector< vin_Int8Image > selvesL;
    // Taking the larger width and the larger height makes room for the fixture's input area and
    // its output area at their offsets, as each of them fits its own image.
    for( size_t iL = 0; iL < layersL.size(); ++iL )
    {
        const vin_Int8Image& inL = *ebs_cast< vin_Int8Image >( &*inputsL[ iL ] );
        vin_Int8Image selfL;
        selfL.init( std::max( inL.width(), outputsL[ iL ].width() ), std::max( inL.height(), outputsL[ iL ].height() ), 1,
                    inL.expE );
        // Copied row by row, because the two images may differ in width; elements beyond the input
        // stay 1.
        for( int32 yL = 0; yL < inL.height(); ++yL ) std::copy( inL.row( yL ), inL.row( yL ) + inL.width(), selfL.row( yL ) );
        selvesL.push_back( selfL );
    }
    // One stack serves all layers in turn, so it must keep what it has for the next one's
    // temporaries.
    ebs_ObjectStack stackL;
    const auto runL = [ & ] {
        for( size_t iL = 0; iL < layersL.size(); ++iL )
        {
            // The vectors were filled in fixture order, so one index finds the layer, its images
            // and its offsets.
            const fixtures::Int8Case& cL = fixtures::int8Cases[ iL ];
            const vin_Int8Net& netL = *ebs_cast< vin_Int8Net >( &*layersL[ iL ] );
            netL.fwdMap( vin_Offset( cL.fOffX, cL.fOffY ), vin_Offset( cL.rOffX, cL.rOffY ),
                         *ebs_cast< vin_Int8Image >( &*inputsL[ iL ] ), outputsL[ iL ], stackL );
            // This pass overwrites its own input, so the second round computes on other elements
            // than the first. That does no harm here, as only allocations are compared and not
            // results.
            netL.fwdMap( vin_Offset( cL.fOffX, cL.fOffY ), vin_Offset( cL.rOffX, cL.rOffY ), selvesL[ iL ], selvesL[ iL ],
                         stackL );
        }
    };
    runL();
    // The count is read after a full first round, in which the stack and the images may still
    // allocate; the second round repeats the same passes and must leave the count as it is.
    const int64 blocksL = ert_blockAllocations();
    runL();
    EXPECT_EQ( ert_blockAllocations(), blocksL );
    EXPECT_EQ( stackL.size(), 0 );
}

// The kernel mode follows the patch: vector for lengths that are multiples
// of 16 in plain windows, general otherwise.
TEST_F( Int8NetTest, KernelModesOfTheFixtures )
{
    const std::pair< const char*, vin_KernelMode > modesL[] = {
        { "conv3x3", vin_GENERAL_KERNEL },    { "conv4x4", vin_VECTOR_KERNEL },   { "conv2b4x4", vin_VECTOR_KERNEL },
        { "conv16b3x3", vin_VECTOR_KERNEL },  { "spaced2b2x2", vin_GENERAL_KERNEL }, { "spaced4b2x2", vin_GENERAL_KERNEL },
        { "pool4x4", vin_VECTOR_KERNEL },     { "pool3b1x3", vin_GENERAL_KERNEL }, { "pool16b3x3", vin_VECTOR_KERNEL },
        { "full32", vin_VECTOR_KERNEL },      { "full5x5", vin_GENERAL_KERNEL },
    };
    for( const auto& [ nameL, modeL ] : modesL )
        for( const fixtures::Int8Case& cL : fixtures::int8Cases )
        {
            // Fixtures are found by name, so renaming one there means renaming it here too.
            if( std::string( cL.name ) != nameL ) continue;
            ebs_ObjectPtr layerL = loadFrom( cL.layer );
            // The mode is read straight after loading, so it is the one the layer derived itself.
            // The pointer is used without a test for null, so the names above must belong to
            // layers that have a mode.
            EXPECT_EQ( *kernelModeOf( *layerL ), modeL ) << nameL;
        }
}
