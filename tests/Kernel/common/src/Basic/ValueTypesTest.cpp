/*
 * Checks the text and binary forms of the plain value types, along with the arithmetic that
 * belongs to them: complex numbers, amplitude with phase, byte colours and bit fields. Their
 * streams hold the fields alone, with no class name or id in front. Values travel through
 * writeToString and back through the local readFrom, and malformed or short input is wrapped in
 * errorText to inspect the raised error.
 */
#include "Basic/ValueTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Basic/TmplArr.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class ValueTypesTest : public ::testing::Test
{
protected:
    // Both calls run before each test, so both have to bear repetition within one process.
    void SetUp() override
    {
        ebs_init();
        ebs_initPhaseTables();
    }
};

// Reads over its own copy of valueA and returns that copy, so the caller chooses the starting
// value and can notice a field that was not overwritten. The size is passed explicitly because
// binary data may contain zero bytes.
template< class T >
T readFrom( const std::string& dataA, esm_IOType ioTypeA, T valueA )
{
    esm_InMemStream inL( dataA.data(), int64( dataA.size() ), ioTypeA );
    valueA.read( inL );
    return valueA;
}

} // namespace

static_assert( ert_isPlainElement< ebs_Complex >, "complex arrays are raw memory" );

TEST_F( ValueTypesTest, ComplexForms )
{
    EXPECT_EQ( writeToString( ebs_Complex( 1, 2 ), esm_IO_ASCII ), "( 1 + i2 )" );
    // The separator stays "+ i" for a negative imaginary part; the minus sign follows the i.
    EXPECT_EQ( writeToString( ebs_Complex( 1.5f, -2 ), esm_IO_ASCII ), "( 1.5 + i-2 )" );
    EXPECT_EQ( writeToString( ebs_Complex( 1, -2 ), esm_IO_BINARY ), bytes( { 0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0 } ) );

    const struct
    {
        float re, im;
    } casesL[] = { { 1, 2 }, { 1.5f, -2 }, { -0.25f, 1e-7f }, { 0, 0 } };
    for( const auto& cL : casesL )
        for( esm_IOType typeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            // No case contains a 9, so a component that the read skipped would show up, even for
            // the { 0, 0 } row.
            const ebs_Complex backL = readFrom( writeToString( ebs_Complex( cL.re, cL.im ), typeL ), typeL, ebs_Complex( 9, 9 ) );
            EXPECT_EQ( backL.reE, cL.re ) << typeL;
            EXPECT_EQ( backL.imE, cL.im ) << typeL;
        }

    // A minus in the separator is refused: this number has to be written "( 1 + i-2 )".
    const std::string messageL = errorText( [] { readFrom( "( 1 - i2 )", esm_IO_ASCII, ebs_Complex( 0, 0 ) ); } );
    EXPECT_NE( messageL.find( "expected '+ i'" ), std::string::npos ) << messageL;
    EXPECT_EQ( errorText( [] { readFrom( bytes( { 0, 0, 0x80 } ), esm_IO_BINARY, ebs_Complex( 0, 0 ) ); } ),
               "ert_Error esm_InStream parse error:\nvoid esm_InStream::read( float& floatA ): could not read binary value\n" );
}

TEST_F( ValueTypesTest, ComplexFromAmplitudeAndPhaseAndMagnitude )
{
    // A phase of 32768 steps would be PI, so 16384 is 0.5 PI, where the cosine is 0 and the sine
    // 1.
    const ebs_Phase quarterL( 16384 );
    const ebs_Complex cL( ebs_AbsPhase( 2, quarterL ) );
    EXPECT_EQ( cL.reE, 2 * quarterL.cos() );
    EXPECT_EQ( cL.imE, 2 * quarterL.sin() );
    // The exact checks above only tie the result to ebs_Phase; these bound the error of its sine
    // and cosine. With amplitude 2, a tolerance of 5e-5 allows the sine to be off by 2.5e-5.
    EXPECT_NEAR( cL.reE, 0, 1e-5 );
    EXPECT_NEAR( cL.imE, 2, 5e-5 );

    EXPECT_EQ( ebs_Complex( 3, 4 ).abs(), 5.0f );
    // The squares overflow a float; the magnitude does not.
    EXPECT_EQ( ebs_Complex( 3e30f, -4e30f ).abs(), 5e30f );
}

TEST_F( ValueTypesTest, AbsPhaseForms )
{
    const ebs_AbsPhase valueL( 2, ebs_Phase( 16384 ) );
    EXPECT_EQ( writeToString( valueL, esm_IO_ASCII ), "2 exp( 0.5PI i ) " );
    // Four bytes hold the float 2, then two bytes hold the phase, low byte first: 0, 0x40 is
    // 0x4000, or 16384.
    EXPECT_EQ( writeToString( valueL, esm_IO_BINARY ), bytes( { 0, 0, 0, 0x40, 0, 0x40 } ) );
    for( esm_IOType typeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const ebs_AbsPhase backL = readFrom( writeToString( valueL, typeL ), typeL, ebs_AbsPhase() );
        EXPECT_EQ( backL.amplitudeE, 2.0f );
        EXPECT_EQ( backL.phaseE.value(), 16384 );
    }
    const ebs_AbsPhase fromTextL = readFrom( "0.5 exp( -0.25PI i )", esm_IO_ASCII, ebs_AbsPhase() );
    EXPECT_EQ( fromTextL.amplitudeE, 0.5f );
    // -0.25 times 32768 steps gives -8192, so negative angles keep their sign.
    EXPECT_EQ( fromTextL.phaseE.value(), -8192 );
    const std::string messageL = errorText( [] { readFrom( "2 ( 0.5PI i )", esm_IO_ASCII, ebs_AbsPhase() ); } );
    EXPECT_NE( messageL.find( "expected 'exp( '" ), std::string::npos ) << messageL;
}

TEST_F( ValueTypesTest, RGBByteForms )
{
    const ebs_RGBByte blackL;
    EXPECT_EQ( blackL, ebs_RGBByte( 0, 0, 0 ) );
    EXPECT_EQ( writeToString( ebs_RGBByte( 1, 2, 255 ), esm_IO_ASCII ), "[r = 1, g = 2, b = 255]" );
    EXPECT_EQ( writeToString( ebs_RGBByte( 1, 2, 255 ), esm_IO_BINARY ), bytes( { 1, 2, 255 } ) );

    // Out-of-range components wrap without an error: 256 is 0x100 and leaves 0, 511 is 0x1FF and
    // leaves 255, and -1 has all bits set and also leaves 255.
    const struct
    {
        const char* text;
        ebs_RGBByte rgb;
    } casesL[] = {
        { "[r = 1, g = 2, b = 255]", ebs_RGBByte( 1, 2, 255 ) },
        { "[r = 256, g = 2, b = 3]", ebs_RGBByte( 0, 2, 3 ) }, // the low byte only
        { "[r = -1, g = 511, b = 0]", ebs_RGBByte( 255, 255, 0 ) },
    };
    for( const auto& cL : casesL ) EXPECT_EQ( readFrom( cL.text, esm_IO_ASCII, ebs_RGBByte() ), cL.rgb ) << cL.text;
    EXPECT_EQ( readFrom( bytes( { 7, 8, 9 } ), esm_IO_BINARY, ebs_RGBByte() ), ebs_RGBByte( 7, 8, 9 ) );
    EXPECT_EQ( errorText( [] { readFrom( bytes( { 7, 8 } ), esm_IO_BINARY, ebs_RGBByte() ); } ),
               "ert_Error esm_InStream parse error:\nesm_InStream& ebs_RGBByte::read( esm_InStream& inA ):\ncould not "
               "read binary value\n" );

    float rgbL[ 3 ] = {};
    // The components keep their 0 to 255 scale and are not normalised to 1.
    ebs_RGBByte( 10, 0, 255 ).toFloat( rgbL );
    EXPECT_EQ( rgbL[ 0 ], 10.0f );
    EXPECT_EQ( rgbL[ 1 ], 0.0f );
    EXPECT_EQ( rgbL[ 2 ], 255.0f );
}

TEST_F( ValueTypesTest, BitFieldSetAndForms )
{
    // Switching on ORs the mask in and switching off clears its bits, leaving the others alone:
    // 0x0F without 0x3 is 0x0C, and 0x0C with 0x30 is 0x3C. An empty mask changes nothing, and the
    // last two rows cover the top bit.
    const struct
    {
        uint32 before, mask;
        bool on;
        uint32 after;
    } casesL[] = {
        { 0x0F, 0x3, false, 0x0C },
        { 0x0C, 0x30, true, 0x3C },
        { 0x3C, 0x0, true, 0x3C },
        { 0xFFFFFFFF, 0x80000000, false, 0x7FFFFFFF },
        { 0, 0x80000000, true, 0x80000000 },
    };
    for( const auto& cL : casesL )
    {
        ebs_BitField fieldL( cL.before );
        fieldL.set( cL.mask, cL.on );
        EXPECT_EQ( fieldL.word(), cL.after ) << cL.before << " " << cL.mask;
    }

    EXPECT_EQ( writeToString( ebs_BitField( 0x3C ), esm_IO_ASCII ), "0X3C" );
    EXPECT_EQ( writeToString( ebs_BitField( 0x80000001 ), esm_IO_BINARY ), bytes( { 1, 0, 0, 0x80 } ) );
    EXPECT_EQ( readFrom( "0X3C", esm_IO_ASCII, ebs_BitField() ).word(), 0x3Cu );
    // Without the 0X prefix the digits are read as decimal, so 60 gives the same word as 0X3C.
    EXPECT_EQ( readFrom( "60", esm_IO_ASCII, ebs_BitField() ).word(), 60u );
    // This exceeds INT32_MAX, so the text reader must cover the full unsigned range.
    EXPECT_EQ( readFrom( "0XFFFFFFFE", esm_IO_ASCII, ebs_BitField() ).word(), 0xFFFFFFFEu );
    EXPECT_EQ( readFrom( bytes( { 1, 0, 0, 0x80 } ), esm_IO_BINARY, ebs_BitField() ).word(), 0x80000001u );
}
