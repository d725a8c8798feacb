/*
 * Checks three 8-bit layers on small images with known results: normalisation in bundles, max
 * pooling and the fully connected layer. The elements are integers that share one power-of-two
 * exponent per image, so the tests check the exponent of a result along with its bytes. Expected
 * values come from hand calculation, from a plain reference loop or from a second run in another
 * mode. Beside results they cover refused fields, output written into the input and an object
 * stack that is empty afterwards.
 */
#include "v_IntNet/PoolNormFullInt8Layer.h"

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "Basic/Memory.h"
#include "IntNetTest.h"
#include "support/ErrorText.h"

namespace
{

using PoolNormFullInt8LayerTest = IntNetTest;

// Outputs are filled with this value beforehand, so an element that a layer fails to write shows
// up as 99.
constexpr int8 sentinelS = 99;

// Values are given row by row. Elements beyond the list stay 0, so an empty list makes a zero
// image, but the list must not be longer than wA * hA because the copy has no bound of its own.
vin_Int8Image int8Of( int32 wA, int32 hA, int32 expA, std::initializer_list< int32 > valuesA )
{
    vin_Int8Image imageL;
    imageL.init( wA, hA, 0, expA );
    int32 iL = 0;
    for( int32 vL : valuesA ) imageL.data()[ iL++ ] = int8( vL );
    return imageL;
}

vin_Int8Image filled( int32 wA, int32 hA, int8 valueA, int32 expA = 0 )
{
    vin_Int8Image imageL;
    imageL.init( wA, hA, valueA, expA );
    return imageL;
}

// The r area is one row that holds the bundles side by side, so its width has to be the product of
// both counts.
vin_BundledNormInt8Layer normOf( int32 bundleA, int32 bundlesA, float groundA )
{
    vin_BundledNormInt8Layer layerL;
    layerL.fBundleE = bundleA;
    layerL.xBundlesE = bundlesA;
    layerL.groundE = groundA;
    layerL.rAreaE = vin_ImageSize( bundleA * bundlesA, 1 );
    return layerL;
}

// The outputs of a one-row normalisation.
vin_Int8Image normalised( const vin_BundledNormInt8Layer& layerA, const vin_Int8Image& inA )
{
    vin_Int8Image outL = filled( inA.width(), 1, sentinelS );
    ebs_ObjectStack stackL;
    layerA.map( inA, outL, stackL );
    return outL;
}

// Output i has all its weights equal to i + 1 and the result exponent is 0. With integer inputs it
// is therefore ( i + 1 ) times the input sum, which makes expected values easy to see.
vin_FullInt8Layer fullOf( const vin_ImageSize& fAreaA, int32 outputsA )
{
    vin_FullInt8Layer layerL;
    layerL.fAreaE = fAreaA;
    layerL.rAreaE = vin_ImageSize( outputsA, 1 );
    layerL.rExpE = 0;
    layerL.weightImageArrE.size( outputsA );
    for( int32 iL = 0; iL < outputsA; ++iL ) layerL.weightImageArrE[ iL ] = filled( fAreaA.wE, fAreaA.hE, int8( iL + 1 ) );
    // This runs last, when areas, exponent and weight images are set.
    layerL.deriveValues();
    return layerL;
}

// The cases that call map() expect this prefix as well, since map() reports its errors from
// fwdMap().
const char* fullPassS = "ert_Error void vin_FullInt8Layer::fwdMap( const vin_Offset& fOffA, const vin_Offset& rOffA, const "
                        "vin_Int8Image& fImgA, vin_Int8Image& rImgA, ebs_ObjectStack& stackA ) const:\n";

} // namespace

// ================================================================ normalisation

TEST_F( PoolNormFullInt8LayerTest, NormalisationOfSmallBundles )
{
    // (96, 0) at -7, ground 0.01: S = 9216, t = 0.5725, scale 86615: 127 and 0.
    const vin_BundledNormInt8Layer layerL = normOf( 2, 1, 0.01f );
    // gL = 2^-14 is the square of the input unit 2^-7, so t = 9216 / 16384 + 0.01 = 0.5725. The
    // scale is hL / sqrt( t ) = 65536 / 0.75664 = 86615, and 96 * 86615 / 65536 = 126.9 rounds to
    // 127.
    const float gL = float( std::ldexp( 1.0, -14 ) ), hL = float( std::ldexp( 1.0, 16 ) );
    EXPECT_EQ( layerL.scaleOf( 9216, gL, hL ), 86615 );
    vin_Int8Image outL = normalised( layerL, int8Of( 2, 1, -7, { 96, 0 } ) );
    EXPECT_EQ( outL.data()[ 0 ], 127 );
    EXPECT_EQ( outL.data()[ 1 ], 0 );
    EXPECT_EQ( outL.expE, -7 );
    // A zero bundle is no special case while the ground is positive: t is 0.01, the scale is
    // finite and the products are 0.
    outL = normalised( layerL, int8Of( 2, 1, -7, { 0, 0 } ) );
    EXPECT_EQ( outL.data()[ 0 ], 0 );

    // Where t is no positive finite number the bundle gives zeros, never
    // lrint of infinity or of a NaN: ground 0 on a zero bundle, a negative
    // ground, an infinite g (exponent 100), a NaN ground.
    struct Case
    {
        // The rows give t = 0, t = 1 - 1 = 0, 25 times infinity, 0 times infinity, which is a NaN,
        // and a sum with a NaN. Exponent 100 makes g = 2^200, beyond the range of a float.
        float ground;
        int32 exp;
        int32 q;
    } zerosL[] = {
        { 0.0f, -7, 0 }, { -1.0f, 0, 1 }, { 0.01f, 100, 5 }, { 0.01f, 100, 0 }, { std::numeric_limits< float >::quiet_NaN(), -7, 64 },
    };
    for( const Case& cL : zerosL )
    {
        const vin_Int8Image zeroL = normalised( normOf( 1, 1, cL.ground ), int8Of( 1, 1, cL.exp, { cL.q } ) );
        EXPECT_EQ( zeroL.data()[ 0 ], 0 ) << cL.ground << " " << cL.exp << " " << cL.q;
        EXPECT_EQ( zeroL.expE, -7 );
    }

    // A tiny positive t: the scale 2^23 / sqrt( 1.19e-7 ) exceeds an int32 and
    // is limited to its largest, and q scale is taken in 64 bits.
    const vin_BundledNormInt8Layer tinyL = normOf( 1, 2, -0.9999999f );
    // t is 2^-23, so the unlimited scale would be 2^34.5, about 2.4e10, against the int32 maximum
    // of about 2.1e9.
    EXPECT_EQ( tinyL.scaleOf( 1, 1.0f, float( 1 << 23 ) ), INT32_MAX );
    // Each element is a bundle of its own. 1 times the limited scale is still about 32768 after
    // division by 2^16, so the outputs are limited to 127 and -128.
    outL = normalised( tinyL, int8Of( 2, 1, 0, { 1, -1 } ) );
    EXPECT_EQ( outL.data()[ 0 ], 127 );
    EXPECT_EQ( outL.data()[ 1 ], -128 );

    // Bundles longer than an exact int32 sum of squares are refused.
    vin_BundledNormInt8Layer longL = normOf( 131072, 1, 0.01f );
    // 131072 squares of -128 make 2^31, one more than an int32 holds. The layer can be written but
    // is refused on reading.
    EXPECT_NE( errorText( [ & ] { loadFrom( writeToString( longL, esm_IO_BINARY ) ); } )
                   .find( "esm_InStream& vin_BundledNormInt8Layer::read( esm_InStream& inA ):\nthe bundle (131072) exceeds 131071" ),
               std::string::npos );
}

// ================================================================ max pooling

TEST_F( PoolNormFullInt8LayerTest, MaxPoolingKeepsTheExponent )
{
    // The fixed seed gives the same inputs in each run, so a failure can be repeated.
    std::mt19937 randomL( 51 );
    for( const vin_ImageSize& poolL : { vin_ImageSize( 2, 2 ), vin_ImageSize( 3, 3 ), vin_ImageSize( 2, 3 ), vin_ImageSize( 1, 4 ) } )
    {
        vin_BundledMaxPoolInt8Layer layerL;
        layerL.fBundleE = 2;
        layerL.poolAreaE = poolL;
        layerL.stepE = ets_Int2DVec( 1, 1 );
        layerL.stepsE = vin_ImageSize( 3, 2 );
        layerL.rAreaE = vin_ImageSize( 6, 2 );
        // The input is just as large as the layer says it needs. For a 2 x 2 pool the loop below
        // reads up to column 2 * 2 + 2 * 1 + 1 = 7 and row 2, so the area must be at least 8 x 3.
        layerL.fAreaE = vin_ImageSize( int32( layerL.extentW() ), int32( layerL.extentH() ) );
        vin_Int8Image inL = filled( layerL.fAreaE.wE, layerL.fAreaE.hE, 0, -5 );
        // The cast keeps the low 8 bits, which covers negative values down to -128.
        for( int8& qL : inL ) qL = int8( randomL() );
        vin_Int8Image outL = filled( 6, 2, sentinelS );
        ebs_ObjectStack stackL;
        layerL.map( inL, outL, stackL );
        EXPECT_EQ( outL.expE, -5 );
        for( int32 yL = 0; yL < 2; ++yL )
            for( int32 xL = 0; xL < 3; ++xL )
                for( int32 kL = 0; kL < 2; ++kL )
                {
                    // The search starts at the lowest int8, so a window full of -128 also gives
                    // the right maximum. The pool moves in bundles of 2, and kL keeps the two
                    // elements of a bundle apart: they are never compared with each other.
                    int8 maxL = -128;
                    for( int32 rL = 0; rL < poolL.hE; ++rL )
                        for( int32 cL = 0; cL < poolL.wE; ++cL ) maxL = std::max( maxL, inL.row( yL + rL )[ 2 * xL + 2 * cL + kL ] );
                    EXPECT_EQ( outL.row( yL )[ 2 * xL + kL ], maxL ) << poolL.wE << " x " << poolL.hE;
                }
        // Into its own input: the input as it was.
        vin_Int8Image selfL = inL, expectedL = inL;
        // Both targets start as copies of the input. They have the same size, and whole images can
        // be compared although the outputs cover only 6 x 2 elements.
        layerL.map( inL, expectedL, stackL );
        layerL.map( selfL, selfL, stackL );
        EXPECT_TRUE( selfL == expectedL );
        EXPECT_EQ( stackL.size(), 0 );
    }
}

// ================================================================ fully connected

TEST_F( PoolNormFullInt8LayerTest, FullyConnectedInputRun )
{
    ebs_ObjectStack stackL;
    // A run of one row may start anywhere inside its row.
    const vin_FullInt8Layer rowL = fullOf( vin_ImageSize( 2, 1 ), 2 );
    vin_Int8Image outL = filled( 2, 1, sentinelS );
    // Offset ( 1, 1 ) picks 1 and 2 from the second row 9, 1, 2. The sum 3 with weights 1 and 2
    // gives 3 and 6, while a wrong start would bring in the 9.
    rowL.fwdMap( vin_Offset( 1, 1 ), vin_Offset(), int8Of( 3, 2, 0, { 0, 0, 0, 9, 1, 2 } ), outL, stackL );
    EXPECT_EQ( outL.data()[ 0 ], 3 );
    EXPECT_EQ( outL.data()[ 1 ], 6 );
    EXPECT_EQ( outL.expE, 0 );

    // Over several rows the input must be exactly f area.w wide, else rows
    // would mix.
    const vin_FullInt8Layer squareL = fullOf( vin_ImageSize( 2, 2 ), 1 );
    const vin_Int8Image wideL = int8Of( 3, 2, 0, { 1, 2, 3, 4, 5, 6 } );
    EXPECT_EQ( errorText( [ & ] { squareL.map( wideL, outL, stackL ); } ),
               std::string( fullPassS ) + "input width (3) differs from the f area's (2)" );
    EXPECT_EQ( errorText( [ & ] { squareL.fwdMap( vin_Offset( 0, 1 ), vin_Offset(), int8Of( 2, 2, 0, {} ), outL, stackL ); } ),
               std::string( fullPassS ) + "input offset (0,1) and area (2,2) does not fit into image (2,2)" );
    EXPECT_EQ( errorText( [ & ] { rowL.fwdMap( vin_Offset( 2, 0 ), vin_Offset(), int8Of( 3, 1, 0, {} ), outL, stackL ); } ),
               std::string( fullPassS ) + "input offset (2,0) and area (2,1) does not fit into image (3,1)" );
    // The three refusals left the earlier output untouched, so the checks come before anything is
    // written.
    EXPECT_EQ( outL.data()[ 0 ], 3 );
    // Extra rows are allowed where extra columns are not: the run takes the first two rows, 1 + 2
    // + 3 + 4 = 10, and ignores 5 and 6.
    squareL.map( int8Of( 2, 3, 0, { 1, 2, 3, 4, 5, 6 } ), outL, stackL );
    EXPECT_EQ( outL.data()[ 0 ], 10 );

    // The warm stack allocates nothing, also into the input itself.
    vin_FullInt8Layer bigL = fullOf( vin_ImageSize( 256, 1 ), 12 );
    vin_Int8Image inL = filled( 256, 1, 1, -7 ), bigOutL = filled( 12, 1, 0 );
    bigL.map( inL, bigOutL, stackL );
    const int64 blocksL = ert_blockAllocations();
    bigL.map( inL, bigOutL, stackL );
    EXPECT_EQ( ert_blockAllocations(), blocksL );
    EXPECT_EQ( bigOutL.expE, 0 );
    EXPECT_EQ( bigOutL.data()[ 0 ], 2 ); // 256 2^-7
    // The general kernel has to agree bit for bit with the kernel used before.
    bigL.kernelModeE = vin_GENERAL_KERNEL;
    vin_Int8Image generalL = bigOutL;
    bigL.map( inL, generalL, stackL );
    EXPECT_TRUE( generalL == bigOutL );
    // This comes last because it overwrites the front of the input with the 12 outputs. Only those
    // 12 elements are compared.
    bigL.map( inL, inL, stackL );
    EXPECT_TRUE( std::equal( bigOutL.begin(), bigOutL.end(), inL.begin() ) );
    EXPECT_EQ( stackL.size(), 0 );
}

TEST_F( PoolNormFullInt8LayerTest, FullyConnectedFieldsAreChecked )
{
    struct Case
    {
        // The field is changed after the layer was completed, so the layer has to find the
        // contradiction itself. One problem text must appear on reading, on assignment and in a
        // pass.
        void ( *spoil )( vin_FullInt8Layer& );
        const char* problem;
    } casesL[] = {
        { []( vin_FullInt8Layer& lA ) { lA.weightImageArrE.size( 2, true ); }, "2 weight images for 3 outputs" },
        { []( vin_FullInt8Layer& lA ) { lA.weightImageArrE[ 2 ].size( 3, 1 ); },
          "weight image 2 holds 3 values, the input (2 x 2) 4" },
        { []( vin_FullInt8Layer& lA ) { lA.rAreaE = vin_ImageSize( -3, 1 ); }, "'r area' is negative (-3 x 1)" },
        // 131072 products of -128 -128 overflow an int32 sum.
        { []( vin_FullInt8Layer& lA ) {
             // 2^17 products of 2^14 reach 2^31, while 131071 of them stay at 2147467264 and fit.
             // The weight images still hold 4 values each, yet the length is the problem named, so
             // it is checked before them.
             lA.fAreaE = vin_ImageSize( 131072, 1 );
             lA.rAreaE = vin_ImageSize();
         },
          "the input length (131072) exceeds 131071, the most products of 8-bit elements an int32 sum holds exactly" },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.problem );
        vin_FullInt8Layer badL = fullOf( vin_ImageSize( 2, 2 ), 3 );
        caseL.spoil( badL );
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            // A layer with bad fields can still be written in both forms, and the error arises on
            // reading. The text is searched and not compared whole, unlike the two checks below.
            const std::string errorL = errorText( [ & ] { loadFrom( writeToString( badL, modeL ) ); } );
            EXPECT_NE( errorL.find( std::string( "esm_InStream& vin_FullInt8Layer::read( esm_InStream& inA ):\n" ) + caseL.problem ),
                       std::string::npos )
                << errorL;
        }
        vin_FullInt8Layer targetL = fullOf( vin_ImageSize( 2, 2 ), 3 );
        EXPECT_EQ( errorText( [ & ] { targetL = badL; } ),
                   std::string( "ert_Error vin_FullInt8Layer& vin_FullInt8Layer::operator=( const vin_FullInt8Layer& layerA ):\n" ) +
                       caseL.problem );
        // The pass checks the fields again by itself, because they are public and can change after
        // reading or assignment.
        vin_Int8Image inL = filled( 2, 2, 1 ), outL = filled( 3, 1, sentinelS );
        ebs_ObjectStack stackL;
        EXPECT_EQ( errorText( [ & ] { badL.map( inL, outL, stackL ); } ), fullPassS + std::string( caseL.problem ) );
    }
    // The default result exponent is -6, and it is stored before the areas.
    EXPECT_NE( writeToString( vin_FullInt8Layer(), esm_IO_ASCII ).find( "{\n\tr exp =            -6\n\tf area =           " ),
               std::string::npos );
}
