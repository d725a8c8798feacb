// The template image family: conversions between every pair of kinds,
// saturation and wrapping, arithmetic, equality and copies.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "FamilySupport.h"
#include "support/WarningCapture.h"

namespace
{

// Pins down how the image classes treat pixel values and wrong operands, by comparing small
// images, mostly one row or one pixel, with exact expected text. Images are built from a width and
// a pixel list, changed through the class under test, then turned into text again. Failures run
// through errorText, which yields the message or "(no error)", so the wording of a message and the
// order of checks behind it are part of what is tested. Several tests reuse one image from step to
// step, so each expected value depends on the operations before it.
class PixelFamilyTest : public ImageTest
{
};

constexpr float nanS = std::numeric_limits< float >::quiet_NaN();

// One pixel of every kind, and a camera frame of one pixel.
struct Sources
{
    // The values are picked to expose conversion rules: -2.7 shows truncation and loss of sign,
    // (3, 4) has the whole magnitude 5, 70000 does not fit into 16 bits, and -5 does not fit into
    // a byte.
    eim_ByteImage byteL = byteImage( 1, { 200 } );
    eim_FloatImage floatL = imageOf< eim_FloatImage >( 1, { -2.7f } );
    eim_ComplexImage complexL = imageOf< eim_ComplexImage >( 1, { ebs_Complex( 3, 4 ) } );
    eim_AbsPhaseImage polarL = imageOf< eim_AbsPhaseImage >( 1, { ebs_AbsPhase( 2, ebs_Phase( 16384 ) ) } );
    eim_RGBByteImage colourL = imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 255, 0, 0 ) } );
    eim_IntImage intL = imageOf< eim_IntImage >( 1, { 70000 } );
    eim_ShortImage shortL = imageOf< eim_ShortImage >( 1, { -5 } );
    // Both chroma values are 128, the neutral point, so the frame is plain grey and converts to
    // the colour pixel [77 77 77].
    eim_SegmLCByteImage frameL = frameOf( byteImage( 1, { 77 } ), uvImage( 1, { ebs_UVByte( 128, 128 ) } ) );

    // The order here is the column order of sourceNamesS and of the expected rows in
    // ConversionMatrix; the three have to change together. The pointers refer to this object's own
    // members, so a copied Sources would still point into the one it was copied from.
    const eim_Image* all[ 8 ] = { &byteL, &floatL, &complexL, &polarL, &colourL, &intL, &shortL, &frameL };
};

const char* const sourceNamesS[ 8 ] = { "byte", "float", "complex", "polar", "colour", "int", "short", "frame" };

// Builds one row of the matrix: for each source, the first pixel after assignment to a fresh I, or
// the error text if the assignment threw. A refused conversion thus fills its cell and the
// remaining sources are still tried.
template< class I >
std::vector< std::string > assignedFrom( const Sources& sourcesA )
{
    std::vector< std::string > resultL;
    for( const eim_Image* srcL : sourcesA.all )
    {
        I imageL;
        // The source is passed as a plain eim_Image, so the overload taking const eim_Image& is
        // chosen and has to find the kind at run time, even when source and destination are of the
        // same class.
        const std::string errorL = errorText( [ & ] { imageL = *srcL; } );
        resultL.push_back( errorL == "(no error)" ? pixelText( imageL.data()[ 0 ] ) : errorL );
    }
    return resultL;
}

// Builds the message shared by most destination classes; wordA exists because the colour image
// says "unhandled" where the others say "unknown".
std::string unknown( const char* classA, const char* wordA = "unknown" )
{
    return std::string( "ert_Error eim_Image& " ) + classA +
           "::operator=( const eim_Image& imageA ): attempt to copy an " + wordA + " type";
}

} // namespace

// Every destination kind assigned from every source kind.
TEST_F( PixelFamilyTest, ConversionMatrix )
{
    const Sources sourcesL;
    // The float image's text has no return type and no parameter name.
    const std::string fL = "ert_Error eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type",
                      iL = unknown( "eim_IntImage" ),
                      sL = unknown( "eim_ShortImage" ), cL = unknown( "eim_ComplexImage" ),
                      pL = unknown( "eim_AbsPhaseImage" ), rL = unknown( "eim_RGBByteImage", "unhandled" ),
                      bL = "ert_Error eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
                           "unknown type";
    // The expected phase comes from the library's own conversion, so the polar row only proves
    // that image assignment agrees with ebs_Phase. The closing comparison with atan2 checks the
    // number itself, about 9672.
    const std::string phase34L = std::to_string( ebs_Phase( ebs_Complex( 3, 4 ) ).value() );
    const ebs_Complex polarL( sourcesL.polarL.data()[ 0 ] );
    // byte, float, complex, polar, colour, int, short, frame
    const struct
    {
        // The kind only labels a failure. The short and byte rows keep low bits: 70000 gives 70000
        // - 65536 = 4464 as short and 70000 & 255 = 112 as byte, and -5 gives 251 as byte. The
        // float -2.7 becomes -2 as short, 0 as byte and magnitude 2.7 with phase 0 as polar. Red
        // gives the grey value 76, a weighted share of 255 and not a third of it.
        const char* kind;
        std::vector< std::string > got, expected;
    } rowsL[] = {
        { "float", assignedFrom< eim_FloatImage >( sourcesL ), { "200", "-2.70000005", "5", "2", fL, "70000", fL, fL } },
        { "int", assignedFrom< eim_IntImage >( sourcesL ), { "200", "-2", iL, iL, iL, "70000", iL, iL } },
        { "short", assignedFrom< eim_ShortImage >( sourcesL ), { "200", "-2", "5", sL, "76", "4464", "-5", "77" } },
        { "complex",
          assignedFrom< eim_ComplexImage >( sourcesL ),
          { "(200, 0)", "(-2.70000005, 0)", "(3, 4)", pixelText( polarL ), cL, cL, cL, cL } },
        { "polar",
          assignedFrom< eim_AbsPhaseImage >( sourcesL ),
          { "200@0", "2.70000005@0", "5@" + phase34L, "2@16384", pL, pL, pL, pL } },
        { "colour",
          assignedFrom< eim_RGBByteImage >( sourcesL ),
          { "[200 200 200]", rL, rL, rL, "[255 0 0]", rL, rL, "[77 77 77]" } },
        { "byte", assignedFrom< eim_ByteImage >( sourcesL ), { "200", "0", "5", bL, "76", "112", "251", "77" } },
    };
    for( const auto& rowL : rowsL )
        for( size_t jL = 0; jL < 8; ++jL )
            EXPECT_EQ( rowL.got[ jL ], rowL.expected[ jL ] ) << rowL.kind << " from " << sourceNamesS[ jL ];
    // The polar pixel converted by the phase tables: a quarter turn.
    EXPECT_NEAR( polarL.reE, 0.0f, 1e-4f );
    EXPECT_NEAR( polarL.imE, 2.0f, 1e-4f );
    // The table phase of (3, 4) against the maths library.
    EXPECT_NEAR( ebs_Phase( ebs_Complex( 3, 4 ) ).value(), std::atan2( 4.0, 3.0 ) / M_PI * 32768.0, 2.0 );
}

TEST_F( PixelFamilyTest, SaturationAndWrapping )
{
    // Both values lie above INT_MAX, which is 2147483647, so they exercise the limits of the
    // conversion to int.
    const float bigL = 3e9f, hugeL = std::numeric_limits< float >::infinity();
    const eim_FloatImage floatsL = imageOf< eim_FloatImage >( 1, { -2.7f, 3e9f, -3e9f, nanS, hugeL, 40000.7f, 65535.9f } );
    eim_IntImage intsL;
    intsL = floatsL;
    // Conversion to int truncates towards zero, clamps at both ends of the range and turns NaN
    // into 0.
    EXPECT_EQ( pixelsText( intsL ), "-2 2147483647 -2147483648 0 2147483647 40000 65535" );
    eim_ShortImage shortsL;
    shortsL = floatsL;
    // The short result is the low 16 bits of the clamped int: 3e9 clamps to 0x7fffffff and leaves
    // -1, -3e9 clamps to 0x80000000 and leaves 0, and 40000 becomes 40000 - 65536 = -25536.
    EXPECT_EQ( pixelsText( shortsL ), "-2 -1 0 0 -1 -25536 -1" );
    // The float nearest 2^24 + 1 is 2^24.
    eim_FloatImage fromIntL;
    fromIntL = imageOf< eim_IntImage >( 1, { 16777217 } );
    EXPECT_EQ( fromIntL.data()[ 0 ], 16777216.0f );

    // Integer sums and products wrap; float products saturate.
    eim_IntImage aL = imageOf< eim_IntImage >( 4, { INT_MAX, INT_MIN, 65536, 7 } );
    aL += imageOf< eim_IntImage >( 4, { 1, -1, 0, 0 } );
    EXPECT_EQ( pixelsText( aL ), "-2147483648 2147483647 65536 7" );
    // 65536 * 65536 is 2^32, whose low 32 bits are 0.
    aL *= imageOf< eim_IntImage >( 4, { 1, 1, 65536, 3 } );
    EXPECT_EQ( pixelsText( aL ), "-2147483648 2147483647 0 21" );
    // Each product is formed in floating point and then converted, so the first two clamp to
    // INT_MIN, 0 * NaN ends as 0, and 21 * -0.5 = -10.5 truncates to -10.
    aL *= imageOf< eim_FloatImage >( 4, { 2.0f, -bigL, nanS, -0.5f } );
    EXPECT_EQ( pixelsText( aL ), "-2147483648 -2147483648 0 -10" );
    // Subtraction converts the float pixel to int first and then wraps. 1.9 counts as 1, so
    // INT_MIN - 1 becomes INT_MAX, and 3e9 counts as 2147483647, so -10 minus it wraps to
    // 2147483639. Subtracting in float and clamping would leave INT_MIN in the first pixel.
    aL -= imageOf< eim_FloatImage >( 4, { 1.9f, 1.0f, -2.5f, bigL } );
    EXPECT_EQ( pixelsText( aL ), "2147483647 2147483647 2 2147483639" );

    eim_ShortImage sL = imageOf< eim_ShortImage >( 3, { 32767, -32768, 300 } );
    sL += imageOf< eim_IntImage >( 3, { 1, 65535, 0 } );
    EXPECT_EQ( pixelsText( sL ), "-32768 32767 300" );
    // 300 * 300 = 90000 wraps to 90000 - 65536 = 24464.
    sL *= imageOf< eim_ShortImage >( 3, { 1, 1, 300 } );
    EXPECT_EQ( pixelsText( sL ), "-32768 32767 24464" );
    // Unlike int images, short images wrap float products at their own range: 32767 * 3 = 98301
    // becomes 98301 - 65536 = 32765.
    sL *= imageOf< eim_FloatImage >( 3, { 1.0f, 3.0f, 0.5f } );
    EXPECT_EQ( pixelsText( sL ), "-32768 32765 12232" );
    sL -= byteImage( 3, { 1, 255, 2 } );
    EXPECT_EQ( pixelsText( sL ), "32767 32510 12230" );
}

// The vectorising form of a float's byte equals the low byte of the
// unsigned truncation for every kind of float.
TEST_F( PixelFamilyTest, ByteOfFloatIsTheTruncationsLowByte )
{
    // A fixed seed makes the run repeatable. The generator relies on uint32 wrapping, and its
    // constants give it the full period of 2^32, so the million bit patterns are all different.
    uint32 seedL = 99;
    for( int32 iL = 0; iL < 1000000; ++iL )
    {
        seedL = seedL * 1664525u + 1013904223u;
        float vL;
        // Copying the bits, not converting the number, spreads the samples over signs, exponents,
        // infinities and NaNs. ASSERT in the loop stops at the first mismatch instead of printing
        // up to a million.
        std::memcpy( &vL, &seedL, 4 );
        ASSERT_EQ( eim_byteOfFloat( vL ), uint8( eim_unsignedTruncation( vL ) ) ) << vL;
    }
    // Boundaries that random patterns would hardly hit: around 256, where the low byte starts
    // again at 0, and around 2^31 and 2^32. 2147483520 and 4294967040 are the largest floats below
    // those two powers.
    for( float vL : { 0.0f, -0.0f, 255.9f, 256.0f, 2147483520.0f, 2147483648.0f, 3e9f, 4294967040.0f, 4294967296.0f,
                      1e30f, -1e30f, nanS, std::numeric_limits< float >::infinity(),
                      -std::numeric_limits< float >::infinity() } )
        EXPECT_EQ( eim_byteOfFloat( vL ), uint8( eim_unsignedTruncation( vL ) ) ) << vL;
}

TEST_F( PixelFamilyTest, ArithmeticChecksSizesThenKinds )
{
    eim_FloatImage floatL = imageOf< eim_FloatImage >( 2, { 1, 2 } );
    EXPECT_EQ( errorText( [ & ] { floatL += imageOf< eim_FloatImage >( 3, { 1, 2, 3 } ); } ),
               "ert_RangeError eim_Image& eim_FloatImage::operator+=( const eim_Image& imageA ): sizes do not fit" );
    // The size 2 x 1 matches floatL, so the size check passes and the kind is what gets refused.
    EXPECT_EQ( errorText( [ & ] { floatL += eim_RGBByteImage( 2, 1 ); } ),
               "ert_Error eim_Image& eim_FloatImage::operator+=( const eim_Image& imageA ): attempt to add an unknown type" );
    EXPECT_EQ( errorText( [ & ] { floatL *= eim_ShortImage( 2, 1 ); } ),
               "ert_Error eim_Image& eim_FloatImage::operator*=( const eim_Image& imageA ): attempt to multiply with an "
               "unknown type" );
    // The three refused operations above left the pixels untouched; the checks come before any
    // pixel is written.
    EXPECT_EQ( pixelsText( floatL ), "1 2" );
    // A complex operand counts by its magnitude: 1 - 5 = -4 and 2 - 1 = 1.
    floatL -= imageOf< eim_ComplexImage >( 2, { ebs_Complex( 3, 4 ), ebs_Complex( 0, 1 ) } );
    EXPECT_EQ( pixelsText( floatL ), "-4 1" );
    floatL *= 2.5f;
    EXPECT_EQ( pixelsText( floatL ), "-10 2.5" );

    eim_IntImage intL( 1, 1 );
    EXPECT_EQ( errorText( [ & ] { intL -= eim_ShortImage( 1, 1 ); } ),
               "ert_Error eim_Image& eim_IntImage::operator-=( const eim_Image& imageA ): attempt to subtract an unknown "
               "type" );

    // Complex: a float cannot be added but is subtracted from the real
    // parts; products in float from the old values.
    eim_ComplexImage complexL = imageOf< eim_ComplexImage >( 1, { ebs_Complex( 1, 2 ) } );
    EXPECT_EQ( errorText( [ & ] { complexL += imageOf< eim_FloatImage >( 1, { 1 } ); } ),
               "ert_Error eim_Image& eim_ComplexImage::operator+=( const eim_Image& imageA ): attempt to add an unknown "
               "type" );
    complexL -= imageOf< eim_FloatImage >( 1, { 0.5f } );
    EXPECT_EQ( pixelsText( complexL ), "(0.5, 2)" );
    complexL += byteImage( 1, { 1 } );
    // The byte pixel was added to the real part, so this is (1.5, 2) * (2, 2) = (3 - 4, 3 + 4). If
    // the new real part -1 were stored before the imaginary part is computed, the latter would
    // come out as 2 instead of 7.
    complexL *= imageOf< eim_ComplexImage >( 1, { ebs_Complex( 2, 2 ) } );
    EXPECT_EQ( pixelsText( complexL ), "(-1, 7)" );
    complexL = imageOf< eim_ComplexImage >( 1, { ebs_Complex( 1, 2 ) } );
    complexL *= imageOf< eim_ComplexImage >( 1, { ebs_Complex( 3, 4 ) } );
    EXPECT_EQ( pixelsText( complexL ), "(-5, 10)" );
    // (-5, 10) * -2 gives (10, -20); the complex constant added next shifts both parts.
    complexL *= imageOf< eim_FloatImage >( 1, { -2 } );
    complexL += ebs_Complex( 1, 1 );
    EXPECT_EQ( pixelsText( complexL ), "(11, -19)" );

    // Polar: only multiplication; phases add modulo a full turn, real
    // factors keep the phase whatever their sign.
    eim_AbsPhaseImage polarL = imageOf< eim_AbsPhaseImage >( 1, { ebs_AbsPhase( 2, ebs_Phase( 30000 ) ) } );
    // Magnitudes multiply to 6, and the phase 30000 + 10000 = 40000 wraps in 16 bits to 40000 -
    // 65536 = -25536.
    polarL *= imageOf< eim_AbsPhaseImage >( 1, { ebs_AbsPhase( 3, ebs_Phase( 10000 ) ) } );
    EXPECT_EQ( pixelsText( polarL ), "6@-25536" );
    // Only the size of the factor counts: 6 * 0.5 = 3. A polar magnitude stays non-negative this
    // way.
    polarL *= imageOf< eim_FloatImage >( 1, { -0.5f } );
    EXPECT_EQ( pixelsText( polarL ), "3@-25536" );
    EXPECT_EQ( errorText( [ & ] { polarL += polarL; } ),
               "ert_NotImplementedError operator+=( const eim_Image& ) not implemented for 'eim_AbsPhaseImage'" );

    // Colour: channels saturate; the sizes are looked at before the kind.
    eim_RGBByteImage colourL = imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 200, 100, 50 ) } );
    colourL += imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 100, 200, 10 ) } );
    EXPECT_EQ( pixelsText( colourL ), "[255 255 60]" );
    colourL = imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 100, 50, 0 ) } );
    // 50 - 100 and 0 - 10 stop at 0 instead of wrapping to large channel values.
    colourL -= imageOf< eim_RGBByteImage >( 1, { ebs_RGBByte( 50, 100, 10 ) } );
    EXPECT_EQ( pixelsText( colourL ), "[50 0 0]" );
    // This operand is wrong in both size and kind, and the size error wins; the next call has a
    // fitting size and so reaches the kind error.
    EXPECT_EQ( errorText( [ & ] { colourL -= byteImage( 2, { 1, 2 } ); } ),
               "ert_RangeError eim_Image& eim_RGBByteImage::operator-=( const eim_Image& imageA ): sizes do not fit" );
    EXPECT_EQ( errorText( [ & ] { colourL += byteImage( 1, { 1 } ); } ),
               "ert_Error eim_Image& eim_RGBByteImage::operator+=( const eim_Image& imageA ): attempt to add an "
               "unhandled type" );
    EXPECT_EQ( errorText( [ & ] { colourL *= colourL; } ),
               "ert_NotImplementedError operator*=( const eim_Image& ) not implemented for 'eim_RGBByteImage'" );
}

TEST_F( PixelFamilyTest, Equality )
{
    // Complex pixels compare with a tolerance: a difference of 0.00001 at 1 passes, one of 0.001
    // does not.
    const auto complexL = []( float reA ) { return imageOf< eim_ComplexImage >( 1, { ebs_Complex( reA, 0 ) } ); };
    EXPECT_TRUE( complexL( 1.0f ) == complexL( 1.00001f ) );
    EXPECT_FALSE( complexL( 1.0f ) == complexL( 1.001f ) );
    const auto polarL = []( int16 phaseA ) {
        return imageOf< eim_AbsPhaseImage >( 1, { ebs_AbsPhase( 1, ebs_Phase( phaseA ) ) } );
    };
    // With equal magnitudes, phases up to 9 steps apart count as equal here and 10 steps do not.
    EXPECT_TRUE( polarL( 0 ) == polarL( 9 ) );
    EXPECT_FALSE( polarL( 0 ) == polarL( 10 ) );
    // The phase difference is taken around the circle: 32767 and -32768 are neighbours, one step
    // apart, although their plain difference is 65535.
    EXPECT_TRUE( polarL( 32767 ) == polarL( -32768 ) );
    // Floats compare exactly: NaN is unequal to itself.
    const eim_FloatImage nanL = imageOf< eim_FloatImage >( 1, { nanS } );
    EXPECT_FALSE( nanL == nanL );
    // Different kinds of the same size are unequal.
    EXPECT_FALSE( static_cast< const ebs_Object& >( eim_IntImage( 1, 1 ) ) ==
                  static_cast< const ebs_Object& >( eim_ShortImage( 1, 1 ) ) );
    EXPECT_TRUE( eim_ShortImage( 2, 1 ) == eim_ShortImage( 2, 1 ) );
}

TEST_F( PixelFamilyTest, CopiesReplicateTheEdges )
{
    // A section reaching two columns left of a row starting 7, 8.
    eim_FloatImage floatL( 4, 1 );
    // The rectangle holds left, top, right and bottom, with right and bottom exclusive. Columns -2
    // and -1 lie outside the source and take the value of column 0, hence 7 7 7 8.
    floatL.copy( 0, 0, imageOf< eim_FloatImage >( 2, { 7, 8 } ), ets_IntRect( -2, 0, 2, 1 ) );
    EXPECT_EQ( pixelsText( floatL ), "7 7 7 8" );
    // Three columns placed at -3 end at column -1, just left of the destination. The float image
    // throws for this, while the colour image further down only warns about a block that misses
    // it.
    EXPECT_EQ( errorText( [ & ] { floatL.copy( -3, 0, imageOf< eim_FloatImage >( 3, { 1, 2, 3 } ), ets_IntRect( 0, 0, 3, 1 ) ); } ),
               "ert_Error eim_FloatImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
               "source rectangle" );
    // A placement starting at the width copies nothing.
    floatL.copy( 4, 0, imageOf< eim_FloatImage >( 1, { 9 } ) );
    EXPECT_EQ( pixelsText( floatL ), "7 7 7 8" );
    // Source and destination must be different objects; even this copy of one pixel onto itself is
    // refused.
    EXPECT_EQ( errorText( [ & ] { floatL.copy( 0, 0, floatL, ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error eim_FloatImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and "
               "source is the same image" );
    // From an empty source: the positioned copy changes nothing, the sized
    // copy gives the section's size.
    floatL.copy( 0, 0, eim_FloatImage(), ets_IntRect( 0, 0, 4, 1 ) );
    EXPECT_EQ( pixelsText( floatL ), "7 7 7 8" );
    // The form without a position takes its size from the section, -> here 3 x 2, and not from the
    // source.
    floatL.copy( eim_FloatImage(), ets_IntRect( 0, 0, 3, 2 ) );
    EXPECT_EQ( floatL.width(), 3 );
    EXPECT_EQ( floatL.height(), 2 );
    // The sized copy's kind error comes after the sizing.
    EXPECT_EQ( errorText( [ & ] { floatL.copy( eim_IntImage( 1, 1 ), ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown" );
    // The width went from 3 to 1 although the call threw, so after a failed sized copy a caller
    // cannot count on the old size.
    EXPECT_EQ( floatL.width(), 1 );

    // An int copy whose section reaches two columns left of 1000.
    eim_IntImage intL;
    // The section spans columns -2 to 1, which makes the image 4 x 1. The edge value 1000 does not
    // fit into a byte, so repeating single bytes instead of whole pixels would show.
    intL.copy( imageOf< eim_IntImage >( 2, { 1000, 5 } ), ets_IntRect( -2, 0, 2, 1 ) );
    EXPECT_EQ( pixelsText( intL ), "1000 1000 1000 5" );
    // Complex sources repeat the complex value above the source.
    eim_ComplexImage complexL;
    // Row -1 lies above the source and repeats row 0, so the first value appears twice in the 1 x
    // 3 result.
    complexL.copy( imageOf< eim_ComplexImage >( 1, { ebs_Complex( 1, 2 ), ebs_Complex( 3, 4 ) } ), ets_IntRect( 0, -1, 1, 2 ) );
    EXPECT_EQ( pixelsText( complexL ), "(1, 2) (1, 2) (3, 4)" );
    // The colour image's block beside it is only a warning.
    eim_RGBByteImage colourL( 4, 4 );
    eim_RGBByteImage sourceL( 4, 4 );
    // Red holds the source index, row * 4 + column, so each copied pixel tells where it came from.
    for( int32 iL = 0; iL < 16; ++iL ) sourceL.data()[ iL ] = ebs_RGBByte( uint8( iL ), 0, 0 );
    {
        // The inner scope limits the capture to this one copy. The count is asserted first because
        // texts()[ 0 ] must exist before it is read.
        WarningCapture warningsL;
        colourL.copy( 5, 0, sourceL, ets_IntRect( 0, 0, 2, 2 ) );
        ASSERT_EQ( warningsL.texts().size(), 1u );
        EXPECT_EQ( warningsL.texts()[ 0 ], "eim_RGBByteImage::copy( int32, int32, const eim_Image& ): no section shared by "
                                           "destination and source rectangle" );
    }
    // The section (-2, -2, 2, 2) of a 4 x 4 source.
    colourL.copy( sourceL, ets_IntRect( -2, -2, 2, 2 ) );
    std::string redL;
    for( const ebs_RGBByte& pL : colourL ) redL += std::to_string( pL.rE ) + " ";
    // Rows and columns -2 and -1 clamp to 0, so the first three rows repeat source row 0 as 0 0 0
    // 1; the last row is source row 1, which starts at index 4.
    EXPECT_EQ( redL, "0 0 0 1 0 0 0 1 0 0 0 1 4 4 4 5 " );
    EXPECT_EQ( errorText( [ & ] { colourL.copy( 0, 0, byteImage( 1, { 1 } ), ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown" );
    // The short image's own texts.
    eim_ShortImage shortL( 2, 2 );
    EXPECT_EQ( errorText( [ & ] { shortL.copy( 0, 0, eim_IntImage( 1, 1 ), ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error void eim_ShortImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& "
               "sectionA ): source image type unknown" );
}

TEST_F( PixelFamilyTest, MirrorsAndTheirDefaults )
{
    eim_FloatImage floatL = imageOf< eim_FloatImage >( 3, { 1, 2, 3 } );
    // mirrorX reverses the columns within a row. The polar image below is one pixel wide and three
    // high, so mirrorY reverses its rows, and each magnitude must move together with its phase.
    floatL.mirrorX();
    EXPECT_EQ( pixelsText( floatL ), "3 2 1" );
    eim_AbsPhaseImage polarL = imageOf< eim_AbsPhaseImage >(
        1, { ebs_AbsPhase( 1, ebs_Phase( 5 ) ), ebs_AbsPhase( 2, ebs_Phase( 6 ) ), ebs_AbsPhase( 3, ebs_Phase( 7 ) ) } );
    polarL.mirrorY();
    EXPECT_EQ( pixelsText( polarL ), "3@7 2@6 1@5" );
    eim_ComplexImage complexL( 1, 1 );
    EXPECT_EQ( errorText( [ & ] { complexL.mirrorX(); } ),
               "ert_NotImplementedError mirrorX() not implemented for 'eim_ComplexImage'" );
    EXPECT_EQ( errorText( [ & ] { complexL.rescale( complexL, 1, 1 ); } ),
               "ert_Error rescale( const eim_Image&, int32, int32 ) not implementd for 'eim_ComplexImage'" );
    EXPECT_EQ( errorText( [ & ] { complexL.rescale( complexL, ets_IntRect( 0, 0, 1, 1 ), 1, 1 ); } ),
               "ert_Error rescale( const eim_Image&, const ets_IntRect&, int32, int32 ) not implementd for "
               "'eim_ComplexImage'" );
}

TEST_F( PixelFamilyTest, ShortImport )
{
    const eim_ComplexImage complexL = imageOf< eim_ComplexImage >( 1, { ebs_Complex( 3, 4 ) } );
    const eim_AbsPhaseImage polarL = imageOf< eim_AbsPhaseImage >( 1, { ebs_AbsPhase( 5, ebs_Phase( 0 ) ) } );
    eim_ShortImage shortL;
    // Complex pixels truncate (16383.5), polar ones round.
    EXPECT_EQ( shortL.import( complexL, ebs_CMPL_ABS, -10, 10 ).data()[ 0 ], 16383 );
    EXPECT_EQ( shortL.import( polarL, ebs_CMPL_ABS, -10, 10 ).data()[ 0 ], 16384 );
    // Values outside the range are not clamped: the imaginary part 4 in 0..1 maps to 229369, of
    // which the low 16 bits, 32761, are kept.
    EXPECT_EQ( shortL.import( complexL, ebs_CMPL_IMAG, 0, 1 ).data()[ 0 ], eim_low16( 65534 * 4 - 32767 ) );
    // The table cosine of phase 0 lies a little above 1.
    EXPECT_EQ( shortL.import( polarL, ebs_CMPL_REAL, -10, 10 ).data()[ 0 ], 16384 );
    const char* signatureL =
        "ert_Error eim_ShortImage& eim_ShortImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, float minA, "
        "float maxA ): ";
    EXPECT_EQ( errorText( [ & ] { shortL.import( byteImage( 2, { 1, 2 } ), ebs_CMPL_ABS, 0, 1 ); } ),
               std::string( signatureL ) + "only complex valued images allowed" );
    // The refused source is two pixels wide, so a width of 1 proves that the kind is checked
    // before the destination is resized.
    EXPECT_EQ( shortL.width(), 1 );
    // An empty range would scale by infinity.
    EXPECT_EQ( errorText( [ & ] { shortL.import( complexL, ebs_CMPL_ABS, 2, 2 ); } ),
               std::string( signatureL ) + "empty value range (maxA == minA == 2)" );
    eim_ComplexImage wideL( 3, 2 );
    EXPECT_EQ( errorText( [ & ] { shortL.import( wideL, ebs_CmplConvType( 4 ), 0, 1 ); } ),
               std::string( signatureL ) + "wrong conversion type" );
    // The conversion type is looked at only after resizing: the call threw, yet the image already
    // has the width of wideL.
    EXPECT_EQ( shortL.width(), 3 );
}

TEST_F( PixelFamilyTest, ByteImportOfShortImages )
{
    eim_ByteImage greyL;
    // The range 0..255 gives a scale of 1, which shows the two ends apart: -5 becomes 0, but 300
    // is not held at 255 and wraps to 300 - 256 = 44.
    greyL.import( imageOf< eim_ShortImage >( 4, { -5, 10, 300, 1000 } ), 0.0f, 255.0f );
    EXPECT_EQ( pixelsOf( greyL ), ( std::vector< int >{ 0, 10, 44, 1000 & 255 } ) );
    // The scale is 255 / 200 = 1.275, so 0 maps to 127.5 and truncates to 127, while the ends of
    // the range map to 0 and 255.
    greyL.import( imageOf< eim_ShortImage >( 3, { -100, 0, 100 } ), -100.0f, 100.0f );
    EXPECT_EQ( pixelsOf( greyL ), ( std::vector< int >{ 0, 127, 255 } ) );
    const char* signatureL = "ert_Error eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, float minA, float maxA ): ";
    EXPECT_EQ( errorText( [ & ] { greyL.import( eim_IntImage( 1, 1 ), 0.0f, 1.0f ); } ),
               std::string( signatureL ) + "only short images allowed" );
    EXPECT_EQ( errorText( [ & ] { greyL.import( eim_ShortImage( 1, 1 ), 3.0f, 3.0f ); } ),
               std::string( signatureL ) + "empty value range (maxA == minA == 3)" );
}

TEST_F( PixelFamilyTest, FloatExtremesAndPaint )
{
    // The capture has to exist before the calls on empty images, which warn and return 0 instead
    // of throwing. The whole list is compared, so an additional warning or a different order would
    // fail too.
    WarningCapture warningsL;
    EXPECT_EQ( eim_FloatImage().max(), 0.0f );
    EXPECT_EQ( eim_FloatImage().min(), 0.0f );
    EXPECT_EQ( warningsL.texts(), ( std::vector< std::string >{ "max: image is empty", "min: image is empty" } ) );
    const eim_FloatImage floatL = imageOf< eim_FloatImage >( 3, { 2, -1, 7 } );
    EXPECT_EQ( floatL.max(), 7.0f );
    EXPECT_EQ( floatL.min(), -1.0f );
    EXPECT_EQ( errorText( [ & ] { floatL.paint( KeepingGraphics(), 0, 0, 1, 1 ); } ),
               "ert_NotImplementedError eim_FloatImage::paint( egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
               "implemented" );
}
