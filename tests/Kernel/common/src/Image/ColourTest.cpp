// The colour conversions between RGB and Y+UV: against numpy's results of
// the integer formulas, colours worked by hand, the row kernels' vector and
// portable bodies against each other, and colour pixels of bitmaps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Graphics/Bitmap.h"
#include "Graphics/PixelAccess.h"
#include "Image/Colour.h"
#include "ImageSupport.h"
#include "fixtures/FrameFixtures.h"

namespace
{

class ColourTest : public ImageTest
{
};

// A deterministic pseudo-random byte sequence.
std::vector< uint8 > noiseBytes( size_t countA, uint32 seedA )
{
    std::vector< uint8 > bytesL( countA );
    for( uint8& bL : bytesL )
    {
        // A linear congruential step; the unsigned product wraps modulo 2^32 by definition, so a
        // seed gives the same bytes on every platform. The top byte is taken because the low bits
        // of such a generator repeat after short periods.
        seedA = seedA * 1664525u + 1013904223u;
        bL = uint8( seedA >> 24 );
    }
    return bytesL;
}

TEST_F( ColourTest, FormulasMatchNumpy )
{
    for( int32 iL = 0; iL < fixtures::colourCount; ++iL )
    {
        // The same three bytes serve twice: as r, g, b for the forward formulas and as y, u, v for
        // the way back. The backward results therefore also cover triples that no colour would
        // produce.
        const uint8* tL = fixtures::colourTriples + 3 * iL;
        EXPECT_EQ( eim_rgbToY( tL[ 0 ], tL[ 1 ], tL[ 2 ] ), fixtures::colourY[ iL ] ) << iL;
        const ebs_UVByte uvL = eim_rgbToUV( tL[ 0 ], tL[ 1 ], tL[ 2 ] );
        EXPECT_EQ( uvL.u, fixtures::colourU[ iL ] ) << iL;
        EXPECT_EQ( uvL.v, fixtures::colourV[ iL ] ) << iL;
        const ebs_RGBByte rgbL = eim_yuvToRgb( tL[ 0 ], tL[ 1 ], tL[ 2 ] );
        EXPECT_EQ( rgbL, ebs_RGBByte( fixtures::colourRGB[ 3 * iL ], fixtures::colourRGB[ 3 * iL + 1 ],
                                      fixtures::colourRGB[ 3 * iL + 2 ] ) )
            << iL;
    }
}

// Greys have the neutral chroma 128 and return exactly. Other colours need not: for red the
// clamped v costs 35 steps, 220 instead of 255, and even without clamping the last colour returns
// with blue 51 instead of 50, because each step rounds to whole bytes.
TEST_F( ColourTest, ColoursWorkedByHand )
{
    const struct
    {
        ebs_RGBByte colour;
        uint8 y, u, v;
        ebs_RGBByte back;
    } casesL[] = {
        { { 255, 255, 255 }, 255, 128, 128, { 255, 255, 255 } },
        { { 0, 0, 0 }, 0, 128, 128, { 0, 0, 0 } },
        { { 128, 128, 128 }, 128, 128, 128, { 128, 128, 128 } },
        // v = 157 + 128 is clamped; back, r = 76 + 144 and b = 76 - 76.
        { { 255, 0, 0 }, 76, 91, 255, { 220, 17, 0 } },
        { { 200, 100, 50 }, 124, 92, 195, { 200, 100, 51 } },
    };
    for( const auto& caseL : casesL )
    {
        const ebs_RGBByte& cL = caseL.colour;
        EXPECT_EQ( eim_rgbToY( cL.rE, cL.gE, cL.bE ), caseL.y );
        EXPECT_EQ( eim_rgbToUV( cL.rE, cL.gE, cL.bE ), ebs_UVByte( caseL.u, caseL.v ) );
        EXPECT_EQ( eim_yuvToRgb( caseL.y, caseL.u, caseL.v ), caseL.back );
    }
}

TEST_F( ColourTest, RowKernelsFollowTheFormulas )
{
    // Every ratio and offset the block loop knows, widths around the vector
    // blocks, rows sharing one chroma row; vector bodies against the
    // portable one and both against the per-pixel formula.
    for( int32 kL = 0; kL <= 3; ++kL )
        for( int32 offsetL = 0; offsetL < ( 1 << kL ); offsetL += kL > 1 ? 3 : 1 )
            for( int32 widthL : { 1, 2, 7, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 641 } )
            {
                // kL is the base-two logarithm of the block edge: 1 << kL neighbouring pixels
                // share a chroma pair across, and as many rows share the chroma row.
                const int32 rowsL = 1 << kL;
                // Rounds up to the blocks touched when the row starts offsetL pixels into the
                // first one. For width 7, offset 1 and kL 1 that is 9 >> 1 = 4 pairs, and the last
                // pixel uses pair (6 + 1) >> 1 = 3, so the buffer has none to spare.
                const int32 pairsL = ( widthL + offsetL + ( 1 << kL ) - 1 ) >> kL;
                const std::vector< uint8 > yL = noiseBytes( size_t( widthL ) * rowsL, uint32( widthL * 8 + kL ) );
                const std::vector< uint8 > uvBytesL = noiseBytes( 2 * size_t( pairsL ), uint32( widthL + 77 * kL ) );
                std::vector< ebs_UVByte > uvL( static_cast< size_t >( pairsL ) );
                for( int32 iL = 0; iL < pairsL; ++iL ) uvL[ size_t( iL ) ] = ebs_UVByte( uvBytesL[ 2 * iL ], uvBytesL[ 2 * iL + 1 ] );
                std::vector< ebs_RGBByte > fastL( size_t( widthL ) * rowsL ), plainL( fastL.size() );
                // Both bodies get identical input and write to separate buffers. The row steps
                // equal the width, so rows follow each other without gaps, which the index
                // computed below relies on.
                eim_yuvToRgbRows( yL.data(), widthL, uvL.data(), rowsL, widthL, kL, offsetL, fastL.data(), widthL );
                eim_yuvToRgbRowsPortable( yL.data(), widthL, uvL.data(), rowsL, widthL, kL, offsetL, plainL.data(), widthL );
                for( int32 rL = 0; rL < rowsL; ++rL )
                    for( int32 xL = 0; xL < widthL; ++xL )
                    {
                        const size_t iL = size_t( rL ) * widthL + xL;
                        // The offset shifts the block borders: with kL 2 and offset 3, pixel 0 is
                        // the last of block 0 and pixel 1 already starts block 1.
                        const ebs_UVByte& pL = uvL[ size_t( ( xL + offsetL ) >> kL ) ];
                        const ebs_RGBByte expectL = eim_yuvToRgb( yL[ iL ], pL.u, pL.v );
                        // The portable body is checked first, so a failure on the next line means
                        // that only the other one departs from the formula.
                        ASSERT_EQ( plainL[ iL ], expectL ) << kL << " " << offsetL << " " << widthL << " at " << xL;
                        ASSERT_EQ( fastL[ iL ], expectL ) << kL << " " << offsetL << " " << widthL << " at " << xL;
                    }
            }
    for( int32 widthL : { 1, 5, 15, 16, 17, 32, 47, 48, 49, 100, 640 } )
    {
        const std::vector< uint8 > bytesL = noiseBytes( 3 * size_t( widthL ), uint32( widthL ) );
        std::vector< ebs_RGBByte > rgbL( static_cast< size_t >( widthL ) );
        for( int32 iL = 0; iL < widthL; ++iL )
            rgbL[ size_t( iL ) ] = ebs_RGBByte( bytesL[ 3 * iL ], bytesL[ 3 * iL + 1 ], bytesL[ 3 * iL + 2 ] );
        std::vector< uint8 > yFastL( static_cast< size_t >( widthL ) ), yPlainL( yFastL.size() );
        std::vector< ebs_UVByte > uvFastL( yFastL.size() ), uvPlainL( yFastL.size() );
        // This direction does no subsampling: every pixel gets its own chroma pair, so both
        // outputs are as long as the row.
        eim_rgbToYuvRow( rgbL.data(), widthL, yFastL.data(), uvFastL.data() );
        eim_rgbToYuvRowPortable( rgbL.data(), widthL, yPlainL.data(), uvPlainL.data() );
        for( int32 iL = 0; iL < widthL; ++iL )
        {
            const ebs_RGBByte& cL = rgbL[ size_t( iL ) ];
            ASSERT_EQ( yPlainL[ size_t( iL ) ], eim_rgbToY( cL.rE, cL.gE, cL.bE ) ) << widthL;
            ASSERT_EQ( uvPlainL[ size_t( iL ) ], eim_rgbToUV( cL.rE, cL.gE, cL.bE ) ) << widthL;
            // The portable results have just been compared with the formulas, so agreeing with
            // them is enough here.
            ASSERT_EQ( yFastL[ size_t( iL ) ], yPlainL[ size_t( iL ) ] ) << widthL;
            ASSERT_EQ( uvFastL[ size_t( iL ) ], uvPlainL[ size_t( iL ) ] ) << widthL;
        }
        // The luminance alone, also written in place of nothing beyond the row.
        std::vector< uint8 > yOnlyL( yFastL.size() + 1, 77 ), yOnlyPlainL( yFastL.size() );
        eim_rgbToYRow( rgbL.data(), widthL, yOnlyL.data() );
        eim_rgbToYRowPortable( rgbL.data(), widthL, yOnlyPlainL.data() );
        // The extra last element is left out of the comparison; it must still hold its initial 77,
        // which a kernel storing a whole block past the row would overwrite.
        EXPECT_EQ( std::vector< uint8 >( yOnlyL.begin(), yOnlyL.end() - 1 ), yPlainL ) << widthL;
        EXPECT_EQ( yOnlyPlainL, yPlainL ) << widthL;
        EXPECT_EQ( yOnlyL.back(), 77 );
    }
}

TEST_F( ColourTest, ChromaTermsEqualTheFormulaForEveryPair )
{
    // The kernels add per-pair terms to the luminance; that equals the
    // formula for every pair and the luminance values at the edges of the
    // clamping.
    std::vector< ebs_UVByte > uvL( 256 * 256 );
    // The high byte of the index is u and the low byte v, so a failing index can be read directly:
    // 0x1234 is the pair u = 0x12, v = 0x34.
    for( int32 iL = 0; iL < 256 * 256; ++iL ) uvL[ size_t( iL ) ] = ebs_UVByte( uint8( iL >> 8 ), uint8( iL ) );
    for( int32 yValueL : { 0, 1, 16, 127, 128, 200, 254, 255 } )
    {
        const std::vector< uint8 > yL( uvL.size(), uint8( yValueL ) );
        std::vector< ebs_RGBByte > rgbL( uvL.size() );
        // All pairs form a single row with one pixel per pair (ratio 0, offset 0), so pixel iL
        // uses pair iL.
        eim_yuvToRgbRows( yL.data(), int32( yL.size() ), uvL.data(), 1, int32( yL.size() ), 0, 0, rgbL.data(),
                          int32( yL.size() ) );
        for( size_t iL = 0; iL < uvL.size(); ++iL )
            ASSERT_EQ( rgbL[ iL ], eim_yuvToRgb( yValueL, uvL[ iL ].u, uvL[ iL ].v ) ) << yValueL << " " << iL;
    }
}

// Grey fills all three channels. The 5- and 6-bit fields are moved to the top of their byte with
// zeros below, so full intensity reads 248 or 252, not 255, and the top byte of a 32-bit ARGB word
// is dropped.
TEST_F( ColourTest, ColourPixelsOfBitmaps )
{
    const struct
    {
        egr_PixelType type;
        uint32 value;
        ebs_RGBByte colour;
    } casesL[] = {
        { egr_BYTE_GRAY, 77, { 77, 77, 77 } },
        { egr_SHORT_555_RGB, 0x7FFF, { 248, 248, 248 } },
        { egr_SHORT_555_RGB, 0x7C00, { 248, 0, 0 } },
        { egr_SHORT_565_RGB, 0xFFFF, { 248, 252, 248 } },
        { egr_SHORT_565_RGB, 0x07E0, { 0, 252, 0 } },
        { egr_LONG_RGB, 0x00C86432, { 200, 100, 50 } },
        { egr_LONG_ARGB, 0xFF0A141E, { 10, 20, 30 } },
    };
    for( const auto& caseL : casesL )
    {
        egr_Bitmap bitmapL;
        bitmapL.size( caseL.type, 1, 1, 2 );
        bitmapL.setPixel( 0, 0, caseL.value );
        eim_TmplImage< ebs_RGBByte > pixelsL;
        eim_colourPixelsOf( bitmapL, pixelsL );
        ASSERT_EQ( pixelsL.size(), 1 );
        EXPECT_EQ( pixelsL.data()[ 0 ], caseL.colour ) << egr_string( caseL.type ).cStr();
    }
    // Mask bits from the most significant one: 0xA0 is white, black, white,
    // then black.
    egr_Bitmap maskL;
    // Eight mask pixels with exponent 0 fill exactly one byte, which is written directly to fix
    // the bit order without relying on setPixel.
    maskL.size( egr_BIT_MASK, 8, 1, 0 );
    maskL.data()[ 0 ] = 0xA0;
    eim_TmplImage< ebs_RGBByte > pixelsL;
    eim_colourPixelsOf( maskL, pixelsL );
    const ebs_RGBByte wL( 255, 255, 255 ), bL( 0, 0, 0 );
    EXPECT_EQ( std::vector< ebs_RGBByte >( pixelsL.begin(), pixelsL.end() ),
               ( std::vector< ebs_RGBByte >{ wL, bL, wL, bL, bL, bL, bL, bL } ) );

    // And back: words r << 16 | g << 8 | b in a new 32-bit bitmap.
    eim_TmplImage< ebs_RGBByte > colourL;
    colourL.size( 2, 1 );
    colourL.data()[ 0 ] = ebs_RGBByte( 1, 2, 3 );
    colourL.data()[ 1 ] = ebs_RGBByte( 255, 0, 128 );
    egr_Bitmap wordsL;
    // Starts with another type and size on purpose: the export must replace both, unlike the byte
    // image's convertTo, which keeps the bitmap's type.
    wordsL.size( egr_BYTE_GRAY, 5, 5, 0 );
    eim_colourBitmapOf( colourL, wordsL );
    EXPECT_EQ( wordsL.pixelType(), egr_LONG_RGB );
    EXPECT_EQ( wordsL.width(), 2 );
    // The index counts 32-bit words, not bytes. Comparing whole words also shows that the unused
    // top byte is written as zero.
    EXPECT_EQ( egr_load32( wordsL.row( 0 ), 0 ), 0x010203u );
    EXPECT_EQ( egr_load32( wordsL.row( 0 ), 1 ), 0xFF0080u );
}

} // namespace
