/*
 * Checks the int8 image, whose elements stand for element * 2^expE, together with its array and
 * the quantisation that fills it from float images. Expected elements come from fixture tables,
 * from small sums done by hand, or from a second, simpler calculation of the same result. The
 * automatic exponent is the thread through the file: import without an exponent, assignment from a
 * float image, array entries and toInt8 all depend on it. Stored data with bad sizes or counts has
 * to be refused before much memory is taken, and failing calls are followed by a look at the
 * target.
 */
#include "v_IntNet/Int8Image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Basic/FStream.h"
#include "Basic/Memory.h"
#include "Basic/ObjectCollection.h"
#include "IntNetTest.h"
#include "fixtures/QuantFixtures.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/Pipes.h"
#include "support/WarningCapture.h"

namespace
{

using Int8ImageTest = IntNetTest;

constexpr float nanS = std::numeric_limits< float >::quiet_NaN();
// Used as a pixel that no exponent can represent, as a quantisation factor, and as the expected
// result when a stored exponent exceeds the float range.
constexpr float infS = std::numeric_limits< float >::infinity();

// Puts a space after each element, the last one too, so the expected strings end in a space.
// std::to_string takes the int8 as an integer and so prints a number, not a character.
std::string elementsOf( const vin_Int8Image& imageA )
{
    std::string outL;
    for( int32 iL = 0; iL < imageA.size(); ++iL ) outL += std::to_string( imageA[ iL ] ) + " ";
    return outL;
}

// A wA x hA integer image of the values in row order.
vin_Int8Image int8Of( int32 wA, int32 hA, int32 expA, std::initializer_list< int > valuesA )
{
    vin_Int8Image imageL;
    // The arguments are width, height, fill value and exponent. With fewer values than elements
    // the rest stays 0; more than wA * hA values would write past the end.
    imageL.init( wA, hA, 0, expA );
    int32 iL = 0;
    for( int vL : valuesA ) imageL[ iL++ ] = int8( vL );
    return imageL;
}

} // namespace

// ================================================================ quantisation

TEST_F( Int8ImageTest, QuantisationMatchesNumpy )
{
    for( const fixtures::QuantCase& caseL : fixtures::quantCases )
    {
        SCOPED_TRACE( testing::Message() << caseL.width << " x " << caseL.height << ", exponent " << caseL.exp );
        vin_Image sourceL( vin_ImageSize( caseL.width, caseL.height ) );
        std::copy( caseL.pixels, caseL.pixels + sourceL.size(), sourceL.data() );
        // Checked for each case, even where the fixture then quantises with another exponent.
        EXPECT_EQ( vin_Int8Image::autoExp( sourceL ), caseL.autoExp );
        vin_Int8Image imageL;
        imageL.import( sourceL, caseL.exp );
        ASSERT_EQ( imageL.width(), caseL.width );
        ASSERT_EQ( imageL.height(), caseL.height );
        EXPECT_EQ( imageL.expE, caseL.exp );
        // Counts the differing elements, so a bad case gives one failure and not one for each
        // pixel.
        int32 differL = 0;
        for( int32 iL = 0; iL < imageL.size(); ++iL ) differL += imageL[ iL ] != caseL.elements[ iL ];
        EXPECT_EQ( differL, 0 );
        // Assignment has no way to pass an exponent and picks the automatic one, so it can match
        // the fixture only where the two exponents are the same.
        if( caseL.exp != caseL.autoExp ) continue;
        vin_Int8Image autoL;
        autoL = static_cast< const ebs_Object& >( sourceL );
        EXPECT_TRUE( autoL == imageL );
    }
}

TEST_F( Int8ImageTest, QuantisationRules )
{
    // Magnitude 1 gives -6: 0.5 is 32, -1 is -64.
    const vin_Image unitL = imageOf( 4, 1, { 0.5f, -1.0f, 0.25f, 1.0f } );
    vin_Int8Image imageL;
    imageL.import( unitL );
    EXPECT_EQ( imageL.expE, -6 );
    EXPECT_EQ( elementsOf( imageL ), "32 -64 16 64 " );
    // With -7: 128 saturates, half a step rounds to even.
    imageL.import( imageOf( 6, 1, { 1.0f, -1.0f, 0.00390625f, 0.01171875f, -0.00390625f, -1.5f } ), -7 );
    EXPECT_EQ( elementsOf( imageL ), "127 -128 0 2 0 -128 " );
    struct Largest
    {
        float magnitude;
        // Expected exponent. 63.5 doubled is exactly 127 and still fits, while 63.5001 doubled is
        // just above and needs 0. 200 is halved to 100. The last two come near the ends of the
        // float range: 1e-40 is below the normal numbers and 3e38 is close to the largest.
        int32 exp;
    } largestL[] = { { 127.0f, 0 }, { 200.0f, 1 }, { 63.5f, -1 }, { 63.5001f, 0 }, { 1e-40f, -139 }, { 3e38f, 121 } };
    // The magnitude is passed as a negative pixel beside 0, so an exponent taken from the maximum
    // alone would see nothing but 0.
    for( const Largest& caseL : largestL )
        EXPECT_EQ( vin_Int8Image::autoExp( imageOf( 2, 1, { 0.0f, -caseL.magnitude } ) ), caseL.exp ) << caseL.magnitude;

    ets_FloatVec valuesL;
    // Going back multiplies by 2^-7 = 0.0078125, so -128 returns as exactly -1.
    int8Of( 3, 1, -7, { -128, 1, 0 } ).toFloat( valuesL );
    ASSERT_EQ( valuesL.size(), 3 );
    EXPECT_EQ( valuesL[ 0 ], -1.0f );
    EXPECT_EQ( valuesL[ 1 ], 0.0078125f );
}

// The automatic exponent's search never ends for a zero or infinite
// magnitude, and NaN must not reach the rounding.
TEST_F( Int8ImageTest, ExponentsWithoutAnEnd )
{
    vin_Int8Image imageL;
    // With all pixels 0 any exponent would do. 0 is the fixed answer that spares the search.
    imageL.import( vin_Image( vin_ImageSize( 3, 2 ), 0.0f ) );
    EXPECT_EQ( imageL.expE, 0 );
    EXPECT_EQ( elementsOf( imageL ), "0 0 0 0 0 0 " );
    {
        WarningCapture warningsL;
        // An empty image is no error: it gives exponent 0 and no elements. The two warnings come
        // from looking for the range of an image without pixels.
        imageL.import( vin_Image() );
        EXPECT_EQ( imageL.expE, 0 );
        EXPECT_EQ( imageL.size(), 0 );
        ASSERT_EQ( warningsL.texts().size(), 2u );
        EXPECT_EQ( warningsL.texts()[ 0 ], "min: image is empty" );
    }
    // A known element of 5 that has to survive the two refused imports below.
    imageL.init( 1, 1, 5, 3 );
    EXPECT_EQ( errorText( [ & ] { imageL.import( imageOf( 2, 1, { 1.0f, -infS } ) ); } ),
               "ert_Error int32 vin_Int8Image::autoExp( const vin_Image& imageA ):\nno exponent for the largest magnitude inf" );
    // A NaN the float image's maximum ends on.
    EXPECT_EQ( errorText( [ & ] { imageL.import( imageOf( 2, 1, { 1.0f, nanS } ) ); } ),
               "ert_Error int32 vin_Int8Image::autoExp( const vin_Image& imageA ):\nno exponent for the largest magnitude nan" );
    EXPECT_EQ( elementsOf( imageL ), "5 " );
    // One it passes over: the exponent of the rest, the NaN as 0.
    imageL.import( imageOf( 3, 1, { nanS, 1.0f, -0.5f } ) );
    EXPECT_EQ( imageL.expE, -6 );
    EXPECT_EQ( elementsOf( imageL ), "0 64 -32 " );

    // Beyond the float range the factor is infinite (0 times it is NaN) or 0.
    imageL.import( imageOf( 4, 1, { 0.0f, 1e-30f, -1e-30f, nanS } ), -200 );
    EXPECT_EQ( elementsOf( imageL ), "0 127 -128 0 " );
    // The factor 2^-200 is below the smallest float and becomes 0, so even pixels near the float
    // limit vanish.
    imageL.import( imageOf( 2, 1, { 3e38f, -3e38f } ), 200 );
    EXPECT_EQ( elementsOf( imageL ), "0 0 " );
    // The factor needs the exponent with its sign turned, and -INT32_MIN does not fit in int32.
    // The extremes have to behave like -200 and 200 above.
    for( const int32 expL : { INT32_MIN, INT32_MAX } )
    {
        imageL.import( imageOf( 2, 1, { 0.0f, 2.0f } ), expL );
        EXPECT_EQ( elementsOf( imageL ), expL < 0 ? "0 127 " : "0 0 " );
    }
    ets_FloatVec valuesL;
    // 2^200 is infinite as a float. The element 1 may become infinity, but 0 has to stay 0, where
    // a plain product would give NaN.
    int8Of( 2, 1, 200, { 0, 1 } ).toFloat( valuesL );
    EXPECT_EQ( valuesL[ 0 ], 0.0f );
    EXPECT_EQ( valuesL[ 1 ], infS );
}

TEST_F( Int8ImageTest, VectorAndPortableQuantisationAgree )
{
    // Every kind of value, at every position of the vector bodies' blocks.
    std::mt19937 randomL( 9 );
    // Signed zeros, NaN and infinities, numbers below the normal range, exact halves for the
    // rounding, and values on both sides of the limits 127 and -128.
    std::vector< float > valuesL = { 0.0f, -0.0f, nanS, -nanS, infS, -infS, 1e-45f, -1e-45f, 1e-39f, 3e38f, -3e38f,
                                     0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 127.4f, 127.5f, -128.5f, -128.4f, 126.5f };
    std::uniform_real_distribution< float > valueL( -300.0f, 300.0f );
    while( valuesL.size() < 203 ) valuesL.push_back( valueL( randomL ) );
    // Adds 64 numbers scaled by 2^-160 to 2^-97. The factors around 2^125 bring some of them back
    // into the int8 range: 100 * 2^-125 times 2^125 is 100 again.
    for( size_t iL = 0; iL < 64; ++iL ) valuesL.push_back( std::ldexp( valueL( randomL ), int32( iL % 80 ) - 160 ) );
    for( const float factorL : { 1.0f, 0.5f, 0x1p-7f, 0x1p7f, 0x1p124f, 0x1p125f, 0x1p126f, 0x1p127f, infS, 0.0f } )
        for( const int32 startL : { 0, 1, 5 } )
        {
            // There are 203 + 64 = 267 values, so the three starts leave 267, 266 and 262. None of
            // these is a multiple of 8, so a remainder after full blocks is covered too, and the
            // shifted start moves each value to another place in its block.
            const int32 countL = int32( valuesL.size() ) - startL;
            // The two outputs start with different fillings, so an element that neither function
            // writes shows up as a difference instead of passing by chance.
            std::vector< int8 > vectorL( size_t( countL ), 99 ), portableL( size_t( countL ), 98 );
            vin_quantize( valuesL.data() + startL, countL, vectorL.data(), factorL );
            vin_quantizePortable( valuesL.data() + startL, countL, portableL.data(), factorL );
            for( int32 iL = 0; iL < countL; ++iL )
                ASSERT_EQ( vectorL[ size_t( iL ) ], portableL[ size_t( iL ) ] )
                    << valuesL[ size_t( startL + iL ) ] << " times " << factorL;
        }
}

// ================================================================ stored forms

TEST_F( Int8ImageTest, StoredForms )
{
    const vin_Int8Image imageL = int8Of( 3, 2, -6, { -7, 127, -128, 0, 5, -45 } );
    EXPECT_EQ( writeToString( imageL, esm_IO_ASCII ), "vin_Int8Image 1.00\n"
                                                      "{\n"
                                                      "\twidth =  3\n"
                                                      "\theight = 2\n"
                                                      "\texp =    -6\n"
                                                      "\t  -7  127 -128 \n"
                                                      "\t   0    5  -45 \n"
                                                      "}\n" );
    // After the header and the version 100 come width, height and exponent as 32 bit integers,
    // then one byte for each element in row order without padding. 0xF9 is -7 and 0xD3 is -45 in
    // two's complement.
    EXPECT_EQ( writeToString( imageL, esm_IO_BINARY ), header( 0x432012 ) + le( int32( 100 ) ) + le( int32( 3 ) ) +
                                                          le( int32( 2 ) ) + le( int32( -6 ) ) +
                                                          bytes( { 0xF9, 0x7F, 0x80, 0x00, 0x05, 0xD3 } ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } ) EXPECT_TRUE( roundTrip( imageL, modeL ) == imageL );

    struct Case
    {
        const char* text;
        // Expected result of elementsOf. 300 is 256 + 44 and keeps 44, and -129 + 256 gives 127:
        // stored numbers wrap, whereas quantised pixels saturate.
        const char* elements;
        // In the third case the width changes after a pixel was read, so the image is sized again
        // to 2 x 1 and both elements come from the numbers that follow.
        int32 width;
        int32 exp;
    } casesL[] = {
        // The exponent before the sizes; each element keeps its low 8 bits.
        { "{ exp = -3 width = 2 height = 1 300 -129 }", "44 127 ", 2, -3 },
        { "{ height = 1 width = 3 1 2 3 }", "1 2 3 ", 3, 0 },
        // A later pass reads again.
        { "{ width = 1 height = 1 4 width = 2 5 6 }", "5 6 ", 2, 0 },
        { "{ }", "", 0, 0 },
    };
    for( const Case& caseL : casesL )
    {
        // A new image for each case, so an exponent or size that the text leaves out shows the
        // default 0 and not the value of the case before.
        vin_Int8Image readL;
        readInto( readL, std::string( "vin_Int8Image 1.00 " ) + caseL.text, esm_IO_ASCII );
        EXPECT_EQ( elementsOf( readL ), caseL.elements ) << caseL.text;
        EXPECT_EQ( readL.width(), caseL.width ) << caseL.text;
        EXPECT_EQ( readL.expE, caseL.exp ) << caseL.text;
    }
}

TEST_F( Int8ImageTest, StoredSizesAreCheckedBeforeTheResize )
{
    const char* signatureL = "esm_InStream& vin_Int8Image::read( esm_InStream& inA )";
    struct Case
    {
        // Text or binary input. 65536 * 65536 is 2^32, which is 0 when cut to 32 bits, and -1 * -1
        // is 1, so a look at the product alone would let both of them pass.
        std::string data;
        // Part of the expected message. The binary case announces 100 * 100 = 10000 elements but
        // has 3 bytes left. Two elements with one number present pass the size check and fail
        // later, at the pixel that is absent.
        const char* error;
    } casesL[] = {
        { "vin_Int8Image 1.00 { width = -2 height = 1 }", "negative image size -2 x 1" },
        { "vin_Int8Image 1.00 { width = 65536 height = 65536 }", "65536" },
        { "vin_Int8Image 1.00 { width = 3000000000 }", "the width 3000000000 does not fit in int32" },
        { "vin_Int8Image 1.00 { width = 50 height = 1 1 2 3 }", "more than the" },
        { "vin_Int8Image 1.00 { width = 2 height = 1 1 }", "pixel ( 1, 0 ) is missing or unreadable" },
        { "vin_Int8Image 1.00 { exp = 1 depth = 2 }", "'}' expected" },
        { header( 0x432012 ) + le( int32( 100 ) ) + le( int32( 100 ) ) + le( int32( 100 ) ) + le( int32( 0 ) ) + "xyz",
          "more than the" },
        { header( 0x432012 ) + le( int32( 100 ) ) + le( int32( -1 ) ) + le( int32( -1 ) ) + le( int32( 0 ) ),
          "negative image size -1 x -1" },
    };
    for( const Case& caseL : casesL )
    {
        const int64 blocksL = ert_blockAllocations();
        const std::string errorL = errorText( [ & ] { loadFrom( caseL.data ); } );
        EXPECT_NE( errorL.find( caseL.error ), std::string::npos ) << errorL;
        // An unknown label is reported without the signature of read, so this one case is left out
        // of the signature check.
        if( std::string( caseL.error ) != "'}' expected" )
        {
            EXPECT_NE( errorL.find( signatureL ), std::string::npos ) << errorL;
        }
        // A size taken at face value would show here as extra allocations, so the bound ties the
        // refusal to a point before the pixels are stored.
        EXPECT_LT( ert_blockAllocations() - blocksL, 8 ) << caseL.data;
    }
}

// ================================================================ arrays

TEST_F( Int8ImageTest, ArrayEntriesAreImages )
{
    vin_Int8ImageArr arrL;
    // Entries go through the assignment of a single image, so a float image in the text is
    // accepted and quantised on the way in.
    readInto( arrL,
              "vin_Int8ImageArr 1.00 { vin_Int8Image 1.00 { width = 1 height = 1 exp = 2 9 } "
              "vin_Image 1.00 width = 2 height = 1 0.5, -1 }",
              esm_IO_ASCII );
    ASSERT_EQ( arrL.size(), 2 );
    EXPECT_EQ( elementsOf( arrL[ 0 ] ), "9 " );
    // The float image quantised with its own exponent.
    EXPECT_EQ( arrL[ 1 ].expE, -6 );
    EXPECT_EQ( elementsOf( arrL[ 1 ] ), "32 -64 " );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const vin_Int8ImageArr backL = roundTrip( arrL, modeL );
        ASSERT_EQ( backL.size(), 2 );
        EXPECT_TRUE( backL[ 1 ] == arrL[ 1 ] );
    }
    // The 64 bit count follows the 6 bytes of header and 4 bytes of version.
    EXPECT_EQ( writeToString( arrL, esm_IO_BINARY ).substr( 10, 8 ), le( int64( 2 ) ) );

    // An entry without object is refused, and the array stays.
    EXPECT_EQ( errorText( [ & ] {
                   // The float array turns NULL into an empty image, but here it is an error.
                   // Entries are counted from 0, so the message names the second one as entry 1.
                   readInto( arrL, "vin_Int8ImageArr 1.00 { vin_Int8Image 1.00 { } NULL }", esm_IO_ASCII );
               } ),
               "ert_Error ebs_Object& vin_Int8ImageArr::operator=( const ebs_Object& objectA ):\nentry 1 holds no object" );
    EXPECT_EQ( arrL.size(), 2 );
    eim_FloatImage floatL( 1, 1 );
    ebs_ObjectArr objectsL;
    objectsL.size( 1 );
    // A plain eim_FloatImage is refused although its derived class vin_Image is accepted, so the
    // conversion depends on the exact class and not on the pixels.
    objectsL.set( 0, floatL );
    EXPECT_EQ( errorText( [ & ] { arrL = static_cast< const ebs_Object& >( objectsL ); } ),
               "ert_Error ebs_Object& vin_Int8Image::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'eim_FloatImage&' into 'vin_Int8Image&'" );

    // The float array's conversion: each image with its own exponent.
    vin_ImageArr floatsL;
    floatsL.size( 2 );
    floatsL[ 0 ] = imageOf( 1, 1, { 200.0f } );
    floatsL[ 1 ] = imageOf( 2, 1, { 0.0f, 0.0f } );
    // 200 needs exponent 1 and becomes 100, while the image of zeros gets 0. The old contents of
    // the array are replaced.
    floatsL.toInt8( arrL );
    ASSERT_EQ( arrL.size(), 2 );
    EXPECT_EQ( arrL[ 0 ].expE, 1 );
    EXPECT_EQ( elementsOf( arrL[ 0 ] ), "100 " );
    EXPECT_EQ( arrL[ 1 ].expE, 0 );
    // One infinite pixel in the second image stops the conversion of the whole array with the
    // error of the automatic exponent.
    floatsL[ 1 ].data()[ 1 ] = infS;
    EXPECT_NE( errorText( [ & ] { floatsL.toInt8( arrL ); } ).find( "no exponent" ), std::string::npos );
    EXPECT_EQ( arrL[ 0 ].expE, 1 );
}

TEST_F( Int8ImageTest, ArrayCountsAreCheckedBeforeAllocation )
{
    const std::string startL = header( 0x432013 ) + le( int32( 100 ) );
    // An empty stored image takes 6 + 4 + 3 * 4 = 22 bytes, so two of them need 44 and cannot come
    // from the 30 that follow. With a known length, 2^40 is refused by the same comparison.
    for( const int64 countL : { int64( -5 ), int64( 1 ) << 40, int64( 2 ) } )
    {
        const int64 blocksL = ert_blockAllocations();
        const std::string errorL = errorText( [ & ] { loadFrom( startL + le( countL ) + std::string( 30, '\0' ) ); } );
        EXPECT_NE( errorL.find( countL < 0 ? "negative count -5" : "exceeds the 30 bytes left" ), std::string::npos )
            << errorL;
        EXPECT_LT( ert_blockAllocations() - blocksL, 8 );
    }
    Pipe pipeL;
    // 2^31 is one more than int32 can hold. A pipe has no known length, so the range check has to
    // catch it, and no image needs to follow.
    pipeL.fill( startL + le( int64( 1 ) << 31 ) );
    esm_InFStream inL( pipeL.readEnd(), esm_IO_BINARY );
    vin_Int8ImageArr arrL;
    EXPECT_NE( errorText( [ & ] { inL >> arrL; } ).find( "count 2147483648 does not fit in int32" ), std::string::npos );
}

// ================================================================ windows and products

TEST_F( Int8ImageTest, WindowsTakeTheExponent )
{
    vin_Int8Image imageL;
    imageL.init( 6, 3, 0, -4 );
    // Element i holds i - 9, so a value tells its place: ( x, y ) holds 6 * y + x - 9.
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL[ iL ] = int8( iL - 9 );
    vin_Int8Image windowL;
    // Takes elements 7, 8, 13 and 14. The exponent has to come along, since the elements mean
    // nothing without it.
    imageL.getSubImage( vin_Offset( 1, 1 ), vin_ImageSize( 2, 2 ), windowL );
    EXPECT_EQ( windowL.expE, -4 );
    EXPECT_EQ( elementsOf( windowL ), "-2 -1 4 5 " );
    // Bundles of 2 with step 2 span 2 * ( 2 + 1 ) = 6 columns and 3 rows, the whole image. Columns
    // 0, 1, 4 and 5 of rows 0 and 2 are copied and the bundle between them is skipped.
    imageL.getSubImage( vin_Offset( 0, 0 ), ets_Int2DVec( 2, 2 ), vin_ImageSize( 2, 2 ), 2, windowL );
    EXPECT_EQ( elementsOf( windowL ), "-9 -8 -5 -4 3 4 7 8 " );
    EXPECT_EQ( errorText( [ & ] { imageL.getSubImage( vin_Offset( 5, 0 ), vin_ImageSize( 2, 1 ), windowL ); } ),
               "ert_Error void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const vin_ImageSize& sizeA, "
               "vin_Int8Image& imageA ) const:\noffset (5,0) and area (2,1) does not fit into image (6,3)" );
    EXPECT_EQ( errorText( [ & ] {
                   // The width is 2 * ( 3 + 1 ) = 8 and the height -1 + 1 = 0. The negative step
                   // would lead to the row above the image.
                   imageL.getSubImage( vin_Offset( 0, 0 ), ets_Int2DVec( 3, -1 ), vin_ImageSize( 2, 2 ), 2, windowL );
               } ),
               "ert_Error void vin_Int8Image::getSubImage( const vin_Offset& offsetA, const ets_Int2DVec& stepA, const "
               "vin_ImageSize& sizeA, int32 xBundleA, vin_Int8Image& imageA ) const:\noffset (0,0) and area (8,0) does "
               "not fit into image (6,3)" );

    // Sixteen products of -128 and -128.
    vin_Int8Image blockL;
    blockL.init( 4, 4, -128, 0 );
    // Each product is 16384, so two of them already exceed 16 bits. The sum 16 * 16384 has to be
    // built in a wider type.
    EXPECT_EQ( blockL.dot( blockL ), 262144 );
}

TEST_F( Int8ImageTest, TheThreeWindowMaximaAgree )
{
    // A fixed seed gives the same image on each run, and the remainder shifted by -128 covers the
    // full int8 range.
    std::mt19937 randomL( 7 );
    vin_Int8Image imageL;
    imageL.init( 21, 5, 0, 0 );
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL[ iL ] = int8( int32( randomL() % 256 ) - 128 );
    for( const int32 bundleL : { 1, 2, 3 } )
        for( const int32 sideL : { 2, 3 } )
            for( int32 yL = 0; yL + sideL <= imageL.height(); ++yL )
                for( int32 xL = 0; xL + sideL * bundleL <= imageL.width(); xL += bundleL )
                {
                    // One maximum for each position within a bundle, 3 at most here: from the
                    // loops below, from the general function and from the fixed size one.
                    int8 plainL[ 3 ], generalL[ 3 ], directL[ 3 ];
                    for( int32 kL = 0; kL < bundleL; ++kL )
                    {
                        // The lowest int8 leaves the result to the pixels. Elements of the same
                        // position k lie bundleL columns apart, so the positions are not mixed.
                        plainL[ kL ] = -128;
                        for( int32 rL = 0; rL < sideL; ++rL )
                            for( int32 cL = 0; cL < sideL; ++cL )
                                plainL[ kL ] = std::max( plainL[ kL ], imageL.row( yL + rL )[ xL + cL * bundleL + kL ] );
                    }
                    // The loops run to the last window that fits at the right and bottom, where
                    // reading one bundle or row too many would leave the image.
                    imageL.maxAt( vin_Offset( xL, yL ), bundleL, vin_ImageSize( sideL, sideL ), generalL );
                    if( sideL == 2 )
                        imageL.maxAt2x2( vin_Offset( xL, yL ), bundleL, directL );
                    else
                        imageL.maxAt3x3( vin_Offset( xL, yL ), bundleL, directL );
                    for( int32 kL = 0; kL < bundleL; ++kL )
                    {
                        ASSERT_EQ( generalL[ kL ], plainL[ kL ] ) << xL << ", " << yL << " bundle " << bundleL;
                        ASSERT_EQ( directL[ kL ], plainL[ kL ] ) << xL << ", " << yL << " bundle " << bundleL;
                    }
                }
    vin_Int8Image lowL;
    lowL.init( 6, 3, -128, 0 );
    // The 5 must be overwritten with -128. A search that started from 0 or kept the old output
    // would give a larger number.
    int8 outL[ 2 ] = { 5, 5 };
    lowL.maxAt3x3( vin_Offset( 0, 0 ), 2, outL );
    EXPECT_EQ( outL[ 0 ], -128 );
    EXPECT_EQ( outL[ 1 ], -128 );
    // A 2 x 3 window.
    lowL[ 2 * 6 + 5 ] = 3;
    lowL.maxAt( vin_Offset( 2, 0 ), 2, vin_ImageSize( 2, 3 ), outL );
    EXPECT_EQ( outL[ 1 ], 3 );
}

TEST_F( Int8ImageTest, AssignmentAndEquality )
{
    vin_Int8Image imageL = int8Of( 2, 1, -3, { 1, 2 } );
    vin_Int8Image otherL = imageL;
    EXPECT_TRUE( otherL == imageL );
    // The elements still agree, but with another exponent they stand for other numbers, so the
    // images must not be equal.
    otherL.expE = -2;
    EXPECT_FALSE( otherL == imageL );
    otherL = imageL;
    // Writes to the copy alone. The last line of the test finds 1 and 2 in imageL, so the two
    // images do not share their elements.
    otherL[ 1 ] = 3;
    EXPECT_FALSE( otherL == imageL );
    // Sets the elements and the exponent together and keeps the size of 2 x 1.
    otherL.fill( 7, 1 );
    EXPECT_EQ( elementsOf( otherL ), "7 7 " );
    EXPECT_EQ( otherL.expE, 1 );
    EXPECT_EQ( errorText( [ & ] { imageL = static_cast< const ebs_Object& >( vin_ImageSize() ); } ),
               "ert_Error ebs_Object& vin_Int8Image::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vin_ImageSize&' into 'vin_Int8Image&'" );
    EXPECT_EQ( elementsOf( imageL ), "1 2 " );
}
