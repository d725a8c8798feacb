/*
 * Paints small bitmaps and compares the result with pictures or pixel lists worked out beforehand.
 * Painting tests start from a zeroed grey canvas, draw with value 1 or another small number, and
 * turn the pixels into rows of '#' and '.' so that a wrong shape is readable in the failure text.
 * The cases concentrate on shapes that reach past the clip, empty shapes and coordinates near the
 * int32 limits. Moves are checked by pixel value, because the order of copying matters there, and
 * bit masks by the warnings they raise.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "BitmapSupport.h"
#include "Graphics/Bitmap.h"

namespace
{

class BitmapPaintTest : public GraphicsTest
{
};

// A grey bitmap of the size, all 0.
egr_Bitmap canvas( int32 widthA, int32 heightA )
{
    egr_Bitmap bitmapL;
    // Exponent 2 pads each row to a multiple of 4 bytes, so a canvas 5 pixels wide has rows of 8
    // bytes.
    bitmapL.size( egr_BYTE_GRAY, widthA, heightA, 2 );
    return bitmapL;
}

// The pixels as rows of '#' (non-zero) and '.'.
std::string picture( const egr_Bitmap& bitmapA )
{
    std::string outL;
    for( int32 yL = 0; yL < bitmapA.height(); ++yL )
    {
        for( int32 xL = 0; xL < bitmapA.width(); ++xL ) outL += bitmapA.getPixel( xL, yL ) ? '#' : '.';
        outL += '\n';
    }
    return outL;
}

} // namespace

TEST_F( BitmapPaintTest, PixelsStayInsideTheClip )
{
    egr_Bitmap bitmapL = canvas( 5, 2 );
    bitmapL.drawPixel( 1, 1, 7 );
    EXPECT_EQ( bitmapL.data()[ 8 + 1 ], 7 ); // rows are 8 bytes apart
    // Each point lies outside in at least one direction. 5 and 2 are the width and height, the
    // first coordinates beyond the bitmap, since the upper bounds are exclusive.
    for( const auto& pL : std::vector< std::pair< int32, int32 > >{ { -1, 0 }, { 5, 0 }, { 0, 2 }, { INT_MIN, INT_MAX } } )
        bitmapL.drawPixel( pL.first, pL.second, 9 );
    // The arguments are xMin, yMin, xMax, yMax with exclusive maxima, so x = 1 is now outside. The
    // pixel drawn earlier at (1, 1) survives because clipping limits later painting and erases
    // nothing.
    bitmapL.clip( 2, 0, 5, 2 );
    bitmapL.drawPixel( 1, 0, 9 );
    EXPECT_EQ( picture( bitmapL ), ".....\n.#...\n" );
}

TEST_F( BitmapPaintTest, RectangleOutlines )
{
    struct Case
    {
        int32 x, y, w, h;
        const char* picture;
    };
    const Case casesL[] = {
        { 0, 0, 3, 3, "###\n#.#\n###\n" },
        { 1, 0, 3, 3, ".##\n.#.\n.##\n" },   // the right column lies outside
        { -1, -1, 3, 3, ".#.\n##.\n...\n" }, // only the bottom and right edges are inside
        { 5, 5, 2, 2, "...\n...\n...\n" },   // beside the clip: nothing, not the clip's corner
        { -5, 0, 2, 3, "...\n...\n...\n" },
        { 0, 0, 0, 3, "...\n...\n...\n" },   // an empty rectangle
    };
    for( const Case& cL : casesL )
    {
        egr_Bitmap bitmapL = canvas( 3, 3 );
        bitmapL.drawRect( cL.x, cL.y, cL.w, cL.h, 1 );
        EXPECT_EQ( picture( bitmapL ), cL.picture ) << cL.x << "," << cL.y << " " << cL.w << "x" << cL.h;
    }
    egr_Bitmap emptyClipL = canvas( 3, 3 );
    // xMin equals xMax, so the clip holds no column although it spans rows 1 and 2.
    emptyClipL.clip( 1, 1, 1, 3 );
    emptyClipL.drawRect( 0, 0, 3, 3, 1 );
    EXPECT_EQ( picture( emptyClipL ), "...\n...\n...\n" );
}

TEST_F( BitmapPaintTest, FilledRectanglesAtEveryDepth )
{
    for( egr_PixelType typeL : { egr_BYTE_GRAY, egr_SHORT_565_RGB, egr_LONG_ARGB } )
    {
        egr_Bitmap bitmapL;
        bitmapL.size( typeL, 4, 3, 2 );
        // The rectangle runs past both far edges and is cut to columns 1 to 3 and rows 1 and 2,
        // which gives the six painted pixels of the expected list.
        bitmapL.fillRect( 1, 1, 10, 10, 0x12345678 );
        bitmapL.fillRect( INT_MAX, 0, INT_MAX, 1, 1 ); // sums beyond int32 draw nothing
        // The fill value is cut to the pixel's width: 8 bits keep 0x78, 16 bits keep 0x5678. Bit
        // 15 of 0x5678 is clear, so the sign extension of 16-bit pixels does not show here.
        const uint32 vL = typeL == egr_BYTE_GRAY ? 0x78 : ( typeL == egr_LONG_ARGB ? 0x12345678 : 0x5678 );
        EXPECT_EQ( pixelsOf( bitmapL ), ( std::vector< uint32 >{ 0, 0, 0, 0, 0, vL, vL, vL, 0, vL, vL, vL } ) ) << typeL;
    }
}

TEST_F( BitmapPaintTest, LinesStepAlongTheLongerExtent )
{
    // x changes by 4 and y by 2, so x steps by 1 and y by 0.5: y runs 0, 0.5, 1, 1.5, 2 and rounds
    // to 0, 0, 1, 2, 2. Rounding halves to even makes the reversed line hit the same pixels.
    for( bool reversedL : { false, true } )
    {
        egr_Bitmap bitmapL = canvas( 5, 3 );
        if( reversedL )
            bitmapL.drawLine( 4, 2, 0, 0, 1 );
        else
            bitmapL.drawLine( 0, 0, 4, 2, 1 );
        // lrintf rounds 0.5 to 0 and 1.5 to 2.
        EXPECT_EQ( picture( bitmapL ), "##...\n..#..\n...##\n" );
    }
    struct Case
    {
        int32 x1, y1, x2, y2;
        const char* picture;
    };
    // A clipped line must keep the slope of the whole line. From (0, -2) to (2, 4) x grows by 1/3
    // per row, so row 0 has x = 0.67, rounded to 1; restarting at the clip's edge with x = 0 would
    // paint another column.
    const Case casesL[] = {
        { -3, 1, 9, 1, ".....\n#####\n.....\n" },
        { 3, 5, 3, -2, "...#.\n...#.\n...#.\n" },
        { 1, -2, 1, -1, ".....\n.....\n.....\n" },
        { 0, -2, 2, 4, ".#...\n.#...\n.#...\n" }, // steps along y from the clip's top
        { -2, 0, 2, 2, ".....\n#....\n.##..\n" }, // along x from the clip's left
        { INT_MIN, 0, INT_MAX, 0, "#####\n.....\n.....\n" },
    };
    for( const Case& cL : casesL )
    {
        egr_Bitmap bitmapL = canvas( 5, 3 );
        bitmapL.drawLine( cL.x1, cL.y1, cL.x2, cL.y2, 1 );
        EXPECT_EQ( picture( bitmapL ), cL.picture ) << cL.x1 << "," << cL.y1 << " " << cL.x2 << "," << cL.y2;
    }
    egr_Bitmap farL = canvas( 5, 3 );
    farL.drawLine( INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1 ); // no overflow, finishes at once
    // Three rows of five pixels plus a newline make 18 characters. Only the length is checked, so
    // the test does not fix which pixels such a line paints.
    EXPECT_EQ( picture( farL ).size(), 18u );
}

TEST_F( BitmapPaintTest, Ellipses )
{
    struct Case
    {
        int32 x, y, w, h;
        bool filled;
        const char* picture;
    };
    // The 4 x 4 oval leaves column 4 and row 4 free, so the extent counts pixels and excludes x +
    // width. The last oval spans -1000000 to 1000000 with its centre on pixel (0, 0); the square
    // of its radius is 10^12, far beyond int32.
    const Case casesL[] = {
        { 0, 0, 5, 5, true, ".###.\n#####\n#####\n#####\n.###.\n" },
        { 0, 0, 5, 5, false, ".###.\n#...#\n#...#\n#...#\n.###.\n" },
        { 0, 0, 4, 4, true, ".##..\n####.\n####.\n.##..\n.....\n" },
        { 1, 1, 3, 0, true, ".....\n.....\n.....\n.....\n.....\n" }, // height 0: nothing
        { 1, 1, 0, 3, false, ".....\n.....\n.....\n.....\n.....\n" },
        { -1000000, -1000000, 2000001, 2000001, true, "#####\n#####\n#####\n#####\n#####\n" },
    };
    for( const Case& cL : casesL )
    {
        egr_Bitmap bitmapL = canvas( 5, 5 );
        if( cL.filled )
            bitmapL.fillOval( cL.x, cL.y, cL.w, cL.h, 1 );
        else
            bitmapL.drawOval( cL.x, cL.y, cL.w, cL.h, 1 );
        EXPECT_EQ( picture( bitmapL ), cL.picture ) << cL.w << "x" << cL.h << ( cL.filled ? " filled" : "" );
    }
}

TEST_F( BitmapPaintTest, MoveDoesNotSmear )
{
    egr_Bitmap bitmapL = bitmapOf( egr_BYTE_GRAY, 4, { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } );
    // Source and target overlap at (1, 1). Copying from the top left would overwrite the 4 there
    // with 1 before it is read for (2, 2).
    bitmapL.move( 0, 0, 2, 2, 1, 1 );
    EXPECT_EQ( pixelsOf( bitmapL ), ( std::vector< uint32 >{ 1, 2, 0, 0, 3, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0 } ) );
    // The opposite direction needs the opposite copying order. Source pixels outside the target
    // keep their values, which is why row 2 still holds 3 and 4.
    bitmapL.move( 1, 1, 3, 2, -1, -1 );
    EXPECT_EQ( pixelsOf( bitmapL ), ( std::vector< uint32 >{ 1, 2, 0, 0, 3, 4, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0 } ) );
    bitmapL.move( 0, 1, 4, 1, 2, 0 ); // within one row, cut at the right
    EXPECT_EQ( pixelsOf( bitmapL ), ( std::vector< uint32 >{ 1, 2, 0, 0, 3, 4, 3, 4, 0, 3, 4, 0, 0, 0, 0, 0 } ) );
    egr_Bitmap wideL = bitmapOf( egr_LONG_RGB, 3, { 1, 2, 3 } );
    wideL.move( 0, 0, 3, 1, -1, 0 );
    EXPECT_EQ( pixelsOf( wideL ), ( std::vector< uint32 >{ 2, 3, 3 } ) );
    wideL.move( 0, 0, INT_MAX, INT_MAX, INT_MIN, 0 ); // nothing left to move
    EXPECT_EQ( pixelsOf( wideL ), ( std::vector< uint32 >{ 2, 3, 3 } ) );
}

TEST_F( BitmapPaintTest, BitMasksOnlyWarn )
{
    WarningCapture warningsL;
    egr_Bitmap maskL;
    maskL.size( egr_BIT_MASK, 8, 2, 0 );
    maskL.drawPixel( 0, 0, 1 );
    maskL.drawLine( 0, 0, 7, 1, 1 );
    maskL.drawRect( 0, 0, 8, 2, 1 );
    maskL.fillRect( 0, 0, 8, 2, 1 );
    maskL.drawOval( 0, 0, 8, 2, 1 );
    maskL.fillOval( 0, 0, 8, 2, 1 );
    maskL.move( 0, 0, 4, 1, 1, 0 );
    EXPECT_EQ( maskL.data()[ 0 ], 0 );
    // Seven calls give exactly seven texts, so a rectangle or oval warns once and not once per
    // edge or pixel. The indexes used below follow the order of the calls.
    ASSERT_EQ( WarningCapture::texts().size(), 7u );
    EXPECT_EQ( WarningCapture::texts()[ 0 ],
               "void egr_Bitmap::drawPixel( int32 xA, int32 yA ): drawing on 1 bit bitmaps not supported" );
    EXPECT_EQ( WarningCapture::texts()[ 1 ], "void egr_Bitmap::drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 "
                                             "fillA ): drawing on 1 bit bitmaps not supported" );
    EXPECT_EQ( WarningCapture::texts()[ 5 ], "void egr_Bitmap::fillOval( int32 xMinA, int32 yMinA, int32 widthA, int32 "
                                             "heightA, uint32 fillA ): drawing on 1 bit bitmaps not supported" );
    EXPECT_EQ( WarningCapture::texts()[ 6 ], "void egr_Bitmap::move( int32 xMinA, int32 yMinA, int32 widthA, int32 "
                                             "heightA, int32 deltaXA, int32 deltaYA ): moving on 1 bit bitmaps not "
                                             "supported" );
    // A line into an empty clip does not even warn.
    maskL.clip( 0, 0, 0, 0 );
    maskL.drawLine( 0, 0, 1, 1, 1 );
    EXPECT_EQ( WarningCapture::texts().size(), 7u );
}
