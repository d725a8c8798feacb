// The byte image's conversions from other image kinds and from bitmaps, its
// export into bitmaps, its pixel arithmetic, mirrors, fill and painting.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Basic/Phase.h"
#include "Basic/TypedArr.h"
#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Image/ByteImage.h"
#include "FamilySupport.h"
#include "Image/UVByteImage.h"
#include "ImageSupport.h"

namespace
{

class ByteImageTest : public ImageTest
{
};

// Converting a NaN to an integer is undefined in plain C++, so the float conversion needs a
// defined result for it; the first check below expects 0.
const float nanS = std::numeric_limits< float >::quiet_NaN();

TEST_F( ByteImageTest, AssignmentConvertsEveryKind )
{
    eim_ByteImage imageL;
    // The real classes of the family as sources; the float row is long
    // enough for the conversion's vector body to take part.
    imageL = imageOf< eim_FloatImage >( 7, { -3.0f, 0.5f, 255.9f, 256.0f, 300.0f, 1e10f, nanS } );
    // Negative values and NaN give 0, while values past 255 wrap instead of clamping: 256 gives 0
    // and 300 gives 300 - 256 = 44. The 255 for 1e10 is the low byte of the largest int32,
    // 0x7FFFFFFF; the low byte of 1e10 itself would be 0.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 0, 0, 255, 0, 44, 255, 0 } ) );
    EXPECT_EQ( imageL.width(), 7 );
    eim_FloatImage floatsL;
    floatsL.size( 7, 9 );
    // The ramp runs from -300 to 62 * 37.25 - 300 = 2009.5. It covers nine negative values, the
    // range 0 to 255 and several wraps, and its 63 pixels are no multiple of a power-of-two block,
    // so leftover pixels are converted too.
    for( int32 iL = 0; iL < floatsL.size(); ++iL ) floatsL.data()[ iL ] = float( iL ) * 37.25f - 300.0f;
    imageL = floatsL;
    // The expected value comes from the scalar truncation of each pixel, so the conversion of a
    // whole image must agree with it bit for bit. ASSERT stops at the first differing index, which
    // the message gives.
    for( int32 iL = 0; iL < floatsL.size(); ++iL )
        ASSERT_EQ( imageL.data()[ iL ], uint8( eim_unsignedTruncation( floatsL.data()[ iL ] ) ) ) << iL;
    // Integer sources keep their low 8 bits: -1 is all ones and gives 255, 256 gives 0 and 511
    // gives 255.
    imageL = imageOf< eim_IntImage >( 3, { -1, 256, 511 } );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 255, 0, 255 } ) );
    // Two pixels at width 1 make two rows, so the target, three pixels in one row before, has to
    // take over the shape as well as the values.
    imageL = imageOf< eim_ShortImage >( 1, { -1, 300 } );
    EXPECT_EQ( imageL.height(), 2 );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 255, 44 } ) );
    // (19596 r + 38469 g + 7471 b + 32768) >> 16, worked by hand.
    imageL = imageOf< eim_RGBByteImage >( 4, { { 255, 255, 255 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } } );
    // The three weights add up to 65536, so white stays exactly 255. Pure red is (19596 * 255 +
    // 32768) >> 16 = 76; the exact quotient is about 76.7, as the added half is already in it.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 255, 76, 150, 29 } ) );
    // The magnitude, truncated; no clamping.
    imageL = imageOf< eim_ComplexImage >( 3, { { 3.0f, 4.0f }, { 0.5f, 0.0f }, { 0.0f, -300.0f } } );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 5, 0, 44 } ) );

    eim_ByteImage sourceL = byteImage( 2, { 1, 2 } );
    // Set explicitly on the source so that the check below shows the compression type travelling
    // with the pixels.
    sourceL.compressionType( eim_UNCOMPRESSED );
    imageL = sourceL;
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 2 } ) );
    EXPECT_EQ( imageL.compressionType(), eim_UNCOMPRESSED );
    // Self-assignment must leave size and pixels alone; an operator that resized or released the
    // target before reading the source would lose them here.
    imageL = imageL;
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 2 } ) );

    // Both kinds below belong to the image family, but the byte image has no conversion for them.
    // The casts to the common base give the braced list a single element type and leave the kind
    // to be found at run time.
    const eim_AbsPhaseImage polarL = imageOf< eim_AbsPhaseImage >( 1, { ebs_AbsPhase( 1.0f, ebs_Phase() ) } );
    eim_UVByteImage uvL;
    uvL.size( 1, 1 );
    for( const eim_Image* otherL : { static_cast< const eim_Image* >( &polarL ), static_cast< const eim_Image* >( &uvL ) } )
        EXPECT_EQ( errorText( [ & ] { imageL = *otherL; } ),
                   "ert_Error eim_Image& eim_ByteImage::operator=( const eim_Image& imageA ): attempt to copy an unknown "
                   "type" );
    // Refused before anything changes.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 2 } ) );
}

// Each operator is applied to the pixels 0, 10, 10, and the result column holds what must remain
// in them. Only the low 8 bits survive: 10 * 30 = 300 gives 44, and 0 - 1 gives 255. Float
// operands of + and - are truncated before they are used, so 10 - 22.5 is 10 - 22 = -12, which is
// 244; for * the product is truncated instead, so 10 * 2.5 gives 25, not 20.
TEST_F( ByteImageTest, ArithmeticWrapsModulo256 )
{
    const struct
    {
        const char* what;
        std::vector< int > result;
        std::function< void( eim_ByteImage& ) > apply;
    } casesL[] = {
        { "+ byte", { 1, 44, 255 }, []( eim_ByteImage& iA ) { iA += byteImage( 3, { 1, 34, 245 } ); } },
        { "- byte", { 255, 246, 0 }, []( eim_ByteImage& iA ) { iA -= byteImage( 3, { 1, 20, 10 } ); } },
        { "* byte", { 0, 160, 44 }, []( eim_ByteImage& iA ) { iA *= byteImage( 3, { 7, 16, 30 } ); } },
        { "+ int", { 255, 11, 110 }, []( eim_ByteImage& iA ) { iA += IntStandIn( 3, { -1, 257, 100 } ); } },
        { "* int", { 0, 10, 0 }, []( eim_ByteImage& iA ) { iA *= IntStandIn( 3, { 5, 257, 256 } ); } },
        // A negative float truncates to 0; 300.0 adds 300 mod 256 = 44.
        { "+ float", { 0, 54, 10 }, []( eim_ByteImage& iA ) { iA += FloatStandIn( 3, { -3.0f, 300.0f, 0.99f } ); } },
        { "- float", { 0, 244, 9 }, []( eim_ByteImage& iA ) { iA -= FloatStandIn( 3, { -3.0f, 22.5f, 1.0f } ); } },
        // p becomes the truncation of the float product.
        { "* float", { 0, 25, 0 }, []( eim_ByteImage& iA ) { iA *= FloatStandIn( 3, { 100.0f, 2.5f, -1.0f } ); } },
    };
    for( const auto& caseL : casesL )
    {
        // The operators change their left side in place, so every case needs a fresh start image.
        eim_ByteImage imageL = byteImage( 3, { 0, 10, 10 } );
        caseL.apply( imageL );
        EXPECT_EQ( pixelsOf( imageL ), caseL.result ) << caseL.what;
    }

    eim_ByteImage imageL = byteImage( 2, { 1, 2 } );
    // Both images hold two pixels, but one is 2 by 1 and the other 1 by 2. Equal pixel counts are
    // not enough; the shapes must match.
    EXPECT_EQ( errorText( [ & ] { imageL += byteImage( 1, { 1, 2 } ); } ),
               "ert_RangeError eim_Image& eim_ByteImage::operator+=( const eim_Image& imageA ): sizes do not fit" );
    EXPECT_EQ( errorText( [ & ] { imageL -= byteImage( 3, { 1, 2, 3 } ); } ),
               "ert_RangeError eim_Image& eim_ByteImage::operator-=( const eim_Image& imageA ): sizes do not fit" );
    EXPECT_EQ( errorText( [ & ] { imageL *= eim_ByteImage(); } ),
               "ert_RangeError eim_Image& eim_ByteImage::operator*=( const eim_Image& imageA ): sizes do not fit" );
    // The size fits here, so the refusal is due to the kind alone. Short images can be assigned to
    // a byte image, as the test above does, but they are no operands for its arithmetic.
    const ShortStandIn shortL( 2, { 1, 2 } );
    EXPECT_EQ( errorText( [ & ] { imageL += shortL; } ),
               "ert_Error eim_Image& eim_ByteImage::operator+=( const eim_Image& imageA ): attempt to add an unknown type" );
    EXPECT_EQ( errorText( [ & ] { imageL -= shortL; } ),
               "ert_Error eim_Image& eim_ByteImage::operator-=( const eim_Image& imageA ): attempt to subtract an unknown "
               "type" );
    EXPECT_EQ( errorText( [ & ] { imageL *= shortL; } ),
               "ert_Error eim_Image& eim_ByteImage::operator*=( const eim_Image& imageA ): attempt to multiply with an "
               "unknown type" );
    // All six refused operations must have left the pixels untouched, so size and kind have to be
    // checked before the first write.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 2 } ) );
}

// A pixel becomes the truncation of ( value - minA ) * 255 / ( maxA - minA ), where the conversion
// type picks the real part, the imaginary part or the magnitude. Negative products give 0, while
// products past 255 wrap and are not clamped.
TEST_F( ByteImageTest, ImportScalesComplexValues )
{
    const ComplexStandIn complexL( 4, { { 3.0f, 4.0f }, { -1.0f, 2.0f }, { 10.0f, 0.0f }, { 20.0f, 1.0f } } );
    eim_ByteImage imageL;
    // scale 255 / (10 - 0) = 25.5
    imageL.import( complexL, ebs_CMPL_REAL, 0.0f, 10.0f );
    // 3 * 25.5 = 76.5 is cut to 76, and -1 lies below the range and gives 0. The upper bound 10
    // maps to exactly 255, and 20, twice the bound, wraps from 510 to 254.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 76, 0, 255, 510 % 256 } ) );
    imageL.import( complexL, ebs_CMPL_IMAG, 0.0f, 10.0f );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 102, 51, 0, 25 } ) );
    // A range of 0 to 255 has scale 1, so the truncated magnitudes appear directly: 5, the root of
    // 5 as 2, 10, and the root of 401 as 20.
    imageL.import( complexL, ebs_CMPL_ABS, 0.0f, 255.0f );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 5, 2, 10, 20 } ) );
    // An inverted range is a negative scale: values above it give 0.
    imageL.import( complexL, ebs_CMPL_REAL, 10.0f, 0.0f );
    // (-1 - 10) * -25.5 = 280.5 keeps its low 8 bits.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 178, 280 % 256, 0, 0 } ) );

    // Amplitude and phase at phase 0: a cos (about a), a sin (about 0), a.
    const AbsPhaseStandIn polarL( 2, { ebs_AbsPhase( 8.5f, ebs_Phase() ), ebs_AbsPhase( 3.5f, ebs_Phase() ) } );
    imageL.import( polarL, ebs_CMPL_REAL, 0.0f, 255.0f );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 8, 3 } ) );
    imageL.import( polarL, ebs_CMPL_IMAG, 0.0f, 255.0f );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 0, 0 } ) );
    // scale 127.5: 6.5 * 127.5 = 828.75, 1.5 * 127.5 = 191.25
    imageL.import( polarL, ebs_CMPL_ABS, 2.0f, 4.0f );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 828 % 256, 191 } ) );

    // The three refusals share this signature and differ only in the text after it.
    const char* sigL = "ert_Error eim_ByteImage& eim_ByteImage::import( const eim_Image& imageA, ebs_CmplConvType typeA, "
                       "float minA, float maxA ): ";
    // The cast makes a value other than the three conversion types used above; it must be refused
    // rather than fall through to one of them.
    EXPECT_EQ( errorText( [ & ] { imageL.import( complexL, ebs_CmplConvType( 4 ), 0.0f, 1.0f ); } ),
               std::string( sigL ) + "wrong conversion type" );
    EXPECT_EQ( errorText( [ & ] { imageL.import( byteImage( 1, { 1 } ), ebs_CMPL_REAL, 0.0f, 1.0f ); } ),
               std::string( sigL ) + "only complex valued images allowed" );
    // An empty range has no scale (255 / 0).
    EXPECT_EQ( errorText( [ & ] { imageL.import( complexL, ebs_CMPL_ABS, 5.0f, 5.0f ); } ),
               std::string( sigL ) + "empty value range (maxA == minA == 5)" );
    // The pixels are still those of the last successful import, 60 and 191, so a refused import
    // writes nothing.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 828 % 256, 191 } ) );
}

// mirrorX reverses the pixels within each row and mirrorY reverses the order of the rows. Six
// pixels at widths 3, 2 and 1 give heights 2, 3 and 6, so odd and even extents occur in both
// directions; a middle column or row must stay in place, and at width 1 mirrorX changes nothing.
TEST_F( ByteImageTest, MirrorsAndFill )
{
    const struct
    {
        int32 width;
        std::vector< int > x, y;
    } casesL[] = {
        { 3, { 3, 2, 1, 6, 5, 4 }, { 4, 5, 6, 1, 2, 3 } },
        { 2, { 2, 1, 4, 3, 6, 5 }, { 5, 6, 3, 4, 1, 2 } },
        { 1, { 1, 2, 3, 4, 5, 6 }, { 6, 5, 4, 3, 2, 1 } },
    };
    for( const auto& caseL : casesL )
    {
        eim_ByteImage xL;
        xL.size( caseL.width, 6 / caseL.width );
        for( int32 iL = 0; iL < 6; ++iL ) xL.data()[ iL ] = uint8( iL + 1 );
        // Copied before either mirror runs, so that both start from the pixels 1 to 6.
        eim_ByteImage yL( xL );
        xL.mirrorX();
        yL.mirrorY();
        EXPECT_EQ( pixelsOf( xL ), caseL.x ) << caseL.width;
        EXPECT_EQ( pixelsOf( yL ), caseL.y ) << caseL.width;
    }
    // An image without pixels has no first or last row to start from; the calls only have to
    // return.
    eim_ByteImage emptyL;
    emptyL.mirrorX();
    emptyL.mirrorY();
    emptyL.fill( 3 );
    eim_ByteImage imageL( 3, 2, true );
    EXPECT_TRUE( imageL.exactSize() );
    EXPECT_EQ( pixelsOf( imageL ), std::vector< int >( 6, 0 ) );
    imageL.fill( 200 );
    EXPECT_EQ( pixelsOf( imageL ), std::vector< int >( 6, 200 ) );
}

// Builds a bitmap from pixel words listed row by row. The number of words must be a multiple of
// widthA, since the height is their quotient and a remainder would be set in a row past the last.
// exponentA is the power of two to which rows are padded in bytes: 2 means multiples of four.
egr_Bitmap bitmapWith( egr_PixelType typeA, int32 widthA, std::initializer_list< uint32 > pixelsA, int32 exponentA = 2 )
{
    egr_Bitmap bitmapL;
    bitmapL.size( typeA, widthA, int32( pixelsA.size() ) / widthA, exponentA );
    int32 iL = 0;
    for( uint32 pL : pixelsA )
    {
        bitmapL.setPixel( iL % widthA, iL / widthA, pL );
        ++iL;
    }
    return bitmapL;
}

// With the default exponent the three-pixel grey rows occupy four bytes, so the conversion must
// skip the padding at each row end. Fields of 16-bit pixels are shifted up with zero low bits, 31
// to 248 and 63 to 252, before the grey formula is applied: blue 0x001F gives (7471 * 248 + 32768)
// >> 16 = 28.
TEST_F( ByteImageTest, FromBitmapsOfEveryPixelType )
{
    const struct
    {
        egr_Bitmap bitmap;
        std::vector< int > grey;
    } casesL[] = {
        // Bits from the most significant first; 9 pixels span two bytes.
        { bitmapWith( egr_BIT_MASK, 9, { 1, 0, 0, 0, 0, 0, 0, 1, 1 }, 0 ), { 255, 0, 0, 0, 0, 0, 0, 255, 255 } },
        { bitmapWith( egr_BYTE_GRAY, 3, { 0, 17, 255, 1, 2, 3 } ), { 0, 17, 255, 1, 2, 3 } },
        // 555 0x7FFF: r = g = b = 248; 0x7C00: pure red 248 gives 74.
        { bitmapWith( egr_SHORT_555_RGB, 3, { 0x7FFF, 0x7C00, 0x001F } ), { 248, 74, 28 } },
        // 565 0xF800: red 248; 0x07E0: green 252 gives 148; 0xFFFF: 248, 252, 248.
        { bitmapWith( egr_SHORT_565_RGB, 3, { 0xF800, 0x07E0, 0xFFFF } ), { 74, 148, 250 } },
        { bitmapWith( egr_LONG_RGB, 2, { 0xFF0000, 0x00FF00 } ), { 76, 150 } },
        // The alpha byte is ignored.
        { bitmapWith( egr_LONG_ARGB, 2, { 0x120000FF, 0xFFFFFFFF } ), { 29, 255 } },
    };
    for( const auto& caseL : casesL )
    {
        eim_ByteImage imageL;
        imageL = caseL.bitmap;
        EXPECT_EQ( imageL.width(), caseL.bitmap.width() );
        EXPECT_EQ( pixelsOf( imageL ), caseL.grey ) << egr_string( caseL.bitmap.pixelType() ).cStr();
    }
}

TEST_F( ByteImageTest, ExportIntoBitmapsOfEveryPixelType )
{
    // The middle value 200 has its low three bits clear, so it survives the 5-bit fields
    // unchanged, whereas 255 loses bits there.
    const eim_ByteImage imageL = byteImage( 3, { 0, 200, 255 } );
    const struct
    {
        egr_PixelType type;
        std::vector< uint32 > words; // as getPixel gives them
    } casesL[] = {
        { egr_BIT_MASK, { 0, 1, 1 } },
        { egr_BYTE_GRAY, { 0, 200, 255 } },
        // h = g & 0xF8: h * 132 | h >> 3; 200 gives 0x6739.
        { egr_SHORT_555_RGB, { 0, 0x6739, 0x7FFF } },
        // 200 gives 0xCE59; 16-bit words read back sign-extended.
        { egr_SHORT_565_RGB, { 0, 0xFFFFCE59u, 0xFFFFFFFFu } },
        { egr_LONG_RGB, { 0, 0xC8C8C8, 0xFFFFFF } },
        { egr_LONG_ARGB, { 0xFF000000u, 0xFFC8C8C8u, 0xFFFFFFFFu } },
    };
    for( const auto& caseL : casesL )
    {
        egr_Bitmap bitmapL;
        // Only the type and the exponent of this 1 by 1 bitmap matter: convertTo has to enlarge it
        // to three pixels and keep both.
        bitmapL.size( caseL.type, 1, 1, 0 );
        imageL.convertTo( bitmapL ); // resized with its own type and exponent
        EXPECT_EQ( bitmapL.width(), 3 );
        EXPECT_EQ( bitmapL.alignmentExponent(), 0 );
        std::vector< uint32 > wordsL;
        for( int32 xL = 0; xL < 3; ++xL ) wordsL.push_back( bitmapL.getPixel( xL, 0 ) );
        EXPECT_EQ( wordsL, caseL.words ) << egr_string( caseL.type ).cStr();
        // Grey and colour bitmaps come back as the image.
        if( caseL.type != egr_BIT_MASK && caseL.type != egr_SHORT_555_RGB && caseL.type != egr_SHORT_565_RGB )
        {
            // Mask and 16-bit bitmaps are left out because they cannot return every value: 200
            // would come back from a mask as 255, and 255 from a 555 pixel as 248.
            eim_ByteImage backL;
            backL = bitmapL;
            EXPECT_TRUE( backL == imageL ) << egr_string( caseL.type ).cStr();
        }
    }
    // Mask bits beyond the image stay as they were.
    egr_Bitmap maskL;
    maskL.size( egr_BIT_MASK, 3, 1, 0 );
    // With all bits set beforehand, 0x7F shows that just the first bit was cleared, for pixel 0.
    // The next two bits are set by 200 and 255, and the last five lie outside the width of 3.
    maskL.data()[ 0 ] = 0xFF;
    imageL.convertTo( maskL );
    EXPECT_EQ( maskL.data()[ 0 ], 0x7F );
    // Padded grey rows are written row by row.
    egr_Bitmap paddedL;
    // Exponent 3 pads the three bytes of a row to eight, so the second row starts at byte 8.
    // Copying the six pixels in one run would put the 4 into the padding of the first row.
    paddedL.size( egr_BYTE_GRAY, 3, 2, 3 );
    byteImage( 3, { 1, 2, 3, 4, 5, 6 } ).convertTo( paddedL );
    EXPECT_EQ( paddedL.bytesPerLine(), 8 );
    EXPECT_EQ( paddedL.getPixel( 0, 1 ), 4u );
}

// A painting target that records what it is asked to draw.
class RecordingGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;
    void drawBitmap( int32 dxA, int32 dyA, int32 dwA, int32 dhA, const egr_Bitmap& bitmapA, int32 sxA, int32 syA,
                     int32 swA, int32 shA ) const override
    {
        // The eight numbers are the target position and size followed by the source position and
        // size; the tests compare them in this order.
        callsE.push_back( { dxA, dyA, dwA, dhA, sxA, syA, swA, shA } );
        // Copied because the bitmap is only a reference for the duration of the call, and the
        // tests look at the pixels after paint has returned.
        pixelsE.assign( bitmapA.data(), bitmapA.data() + bitmapA.size() );
        typeE = bitmapA.pixelType();
        lineE = bitmapA.bytesPerLine();
    }
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}

    // The fields are mutable because drawBitmap is const. The initial type is one that paint is
    // not expected to use, so a missing call cannot look like a grey one.
    mutable std::vector< std::vector< int32 > > callsE;
    mutable std::vector< int > pixelsE;
    mutable egr_PixelType typeE = egr_BIT_MASK;
    mutable int32 lineE = 0;
};

TEST_F( ByteImageTest, PaintsAsAGreyBitmap )
{
    RecordingGraphics graphicsL;
    // Neither form may reach drawBitmap for an empty image, not even when a target size is given.
    eim_ByteImage().paint( graphicsL, 1, 2 );
    eim_ByteImage().paint( graphicsL, 1, 2, 5, 5 );
    EXPECT_TRUE( graphicsL.callsE.empty() );

    const eim_ByteImage imageL = byteImage( 3, { 1, 2, 3, 4, 5, 6 } );
    imageL.paint( graphicsL, ets_Int2DVec( 7, 8 ) );
    ASSERT_EQ( graphicsL.callsE.size(), 1u );
    EXPECT_EQ( graphicsL.callsE[ 0 ], ( std::vector< int32 >{ 7, 8, 3, 2, 0, 0, 3, 2 } ) );
    EXPECT_EQ( graphicsL.typeE, egr_BYTE_GRAY );
    EXPECT_EQ( graphicsL.lineE, 3 ); // the pixels themselves, unpadded
    EXPECT_EQ( graphicsL.pixelsE, pixelsOf( imageL ) );
    // With a size: a rescaled copy (here halved in both directions).
    imageL.paint( graphicsL, ets_IntRect( 1, 1, 2, 2 ) );
    ASSERT_EQ( graphicsL.callsE.size(), 2u );
    // The rectangle's last two numbers are the far corner, not a size: from 1 to 2 leaves one
    // pixel in each direction. Each average rounds halves up, so 1.5, 4.5 and 3.5 become 2, 5 and
    // 4, while the exact mean of the four pixels is 3. The third column takes no part.
    EXPECT_EQ( graphicsL.callsE[ 1 ], ( std::vector< int32 >{ 1, 1, 1, 1, 0, 0, 1, 1 } ) );
    // avg( avg( 1, 2 ), avg( 4, 5 ) ) = avg( 2, 5 ) = 4
    EXPECT_EQ( graphicsL.pixelsE, ( std::vector< int >{ 4 } ) );
}

// An object that fills images.
class Gradient : public eim_PreImage
{
public:
    static constexpr const char* assignSignature = nullptr;
    void produce( eim_Image& imageA ) const override
    {
        // The cast to a reference throws std::bad_cast for an image of another kind, so this
        // object can fill byte images only. It also has to size the target itself before writing.
        eim_ByteImage& byteL = dynamic_cast< eim_ByteImage& >( imageA );
        byteL.size( 3, 1 );
        for( int32 iL = 0; iL < 3; ++iL ) byteL.data()[ iL ] = uint8( 10 * iL );
    }
};

// Assigning through the base reference selects the operator that takes any object, which must find
// out the source's class at run time: another image, a bitmap object, an object that produces
// images, or something it refuses by naming both classes.
TEST_F( ByteImageTest, ObjectAssignment )
{
    eim_ByteImage imageL;
    ebs_Object& objectL = imageL;
    objectL = static_cast< const ebs_Object& >( byteImage( 2, { 4, 5 } ) );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 4, 5 } ) );
    // One pixel wide with rows padded to four bytes, so the 8 is found only if the row length is
    // respected.
    const egr_BitmapObj bitmapL( bitmapWith( egr_BYTE_GRAY, 1, { 9, 8 } ) );
    objectL = bitmapL;
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 9, 8 } ) );
    objectL = Gradient();
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 0, 10, 20 } ) );
    EXPECT_EQ( errorText( [ & ] { objectL = ebs_IntArr(); } ),
               "ert_Error ebs_Object& eim_ByteImage::operator=( const ebs_Object& objectA ):\ncannot convert ebs_IntArr "
               "into eim_ByteImage" );
    // A clone is a distinct, equal image.
    const ebs_ObjectPtr cloneL = imageL.clone();
    EXPECT_NE( cloneL.ptr(), &objectL );
    EXPECT_TRUE( *cloneL == imageL );
}

} // namespace
