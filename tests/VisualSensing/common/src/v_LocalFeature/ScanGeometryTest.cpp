/*
 * Checks the integer and angle arithmetic of the scan against hand-worked tables and brute-force
 * pixel loops: which quarter turns an angle range selects, how regions grow and turn, and how
 * images are halved and turned. The parts are checked against each other, since a scan chains
 * them: pixels are turned first, then points, exclusions and regions are mapped and must land on
 * those same pixels. Rectangles are half-open throughout, and the tests share no state.
 */
#include "v_LocalFeature/ScanGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <vector>

#include "Basic/Memory.h"
#include "Image/ByteImage.h"
#include "ScanImages.h"
#include "support/ErrorText.h"

namespace
{

using Flags = std::array< bool, 4 >;

// The array is deliberately left uninitialised, so a table comparison also depends on
// vlf_quarterFlags() writing all four elements, the false ones included.
Flags flagsOf( float startA, float widthA )
{
    Flags flagsL;
    vlf_quarterFlags( startA, widthA, flagsL.data() );
    return flagsL;
}

Flags rollFlags( int32 rollA )
{
    Flags flagsL;
    vlf_hwRegionFlags( rollA, flagsL.data() );
    return flagsL;
}

// Uses EXPECT rather than ASSERT, so that one wrong edge does not hide the other three. That helps
// to tell a shifted rectangle from one with a wrong size.
void expectRect( const ets_IntRect& rectA, int32 x0A, int32 y0A, int32 x1A, int32 y1A )
{
    EXPECT_EQ( rectA.vecMinE.xE, x0A );
    EXPECT_EQ( rectA.vecMinE.yE, y0A );
    EXPECT_EQ( rectA.vecMaxE.xE, x1A );
    EXPECT_EQ( rectA.vecMaxE.yE, y1A );
}

TEST( ScanGeometryTest, QuarterFlagsOfAngleRanges )
{
    struct Case
    {
        float start, width;
        Flags flags;
    };
    // A turn has 256 steps of 1.40625 degrees. Quarter 0 holds steps 224 to 31 through the wrap,
    // quarter 3 steps 32 to 95, quarter 2 steps 96 to 159 and quarter 1 steps 160 to 223, so the
    // quarter numbers run against the angle. For example, { 45, 90 } starts at 45 / 1.40625 = 32
    // and counts 64 steps, exactly quarter 3. The start 360045 gives step 256032, which is 1000
    // turns plus 32, hence the same answer.
    const Case casesL[] = {
        { 0, 360, { true, true, true, true } },
        { -180, 360, { true, true, true, true } },
        { -45, 90, { true, false, false, false } },
        // 43 steps from step 235, all in quarter 0.
        { -30, 60, { true, false, false, false } },
        // 7 steps, below the threshold: quarter 0 by the largest count.
        { -20, 10, { true, false, false, false } },
        { 45, 90, { false, false, false, true } },
        { -135, 90, { false, true, false, false } },
        { 135, 90, { false, false, true, false } },
        // Steps 25 to 38: 7 in quarter 0, 7 in quarter 3; the tie keeps 0.
        { 35, 20, { true, false, false, false } },
        // Steps 26 to 39: 6 against 8.
        { 36, 20, { false, false, false, true } },
        // Steps 11 to 53: 21 in quarter 0, 22 in quarter 3.
        { 15, 60, { true, false, false, true } },
        // No steps at all: quarter 0.
        { 90, 0, { true, false, false, false } },
        { 90, -40, { true, false, false, false } },
        // Around the wrap from step 255 to 0.
        { 350, 20, { true, false, false, false } },
        // A width beyond a turn counts 256 steps.
        { 10, 1e30f, { true, true, true, true } },
        // Far starts reduce modulo 256 steps, rounded in 64 bits.
        { 360045, 90, { false, false, false, true } },
        { -359955, 90, { false, false, false, true } },
        { 1e10f, 30, { true, false, false, false } },
        { -1e30f, 30, { true, false, false, false } },
    };
    for( const Case& caseL : casesL )
        EXPECT_EQ( flagsOf( caseL.start, caseL.width ), caseL.flags ) << caseL.start << " " << caseL.width;

    // The overload returning an array must agree with the pointer form: this is the third range of
    // the table. The size is asserted because the next lines index the elements.
    const ebs_BoolArr arrL = vlf_quarterFlags( -45, 90 );
    ASSERT_EQ( arrL.size(), 4 );
    EXPECT_TRUE( arrL[ 0 ] );
    EXPECT_FALSE( arrL[ 1 ] || arrL[ 2 ] || arrL[ 3 ] );

    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    // Either value alone must cause the refusal. An infinite negative width is refused too,
    // although the finite width -40 in the table is accepted as a range without steps.
    for( const auto& rangeL : { std::pair< float, float >{ nanL, 10 }, { 0, nanL }, { infL, 10 }, { 0, -infL } } )
        EXPECT_NE( errorText( [ & ] { flagsOf( rangeL.first, rangeL.second ); } ).find( "is not finite" ), std::string::npos );
}

TEST( ScanGeometryTest, HardwareRegionsInTheFrame )
{
    struct Case
    {
        ets_IntRect rect;
        bool present;
        int32 x0, y0, x1, y1;
    };
    // The region keeps the centre, doubles the sides and is then cut to the 640 x 480 frame: 300
    // to 340 has centre 320 and width 40, which gives 280 to 360. The last rectangle is 2^32 - 1
    // wide, more than an int32 holds, so its result depends on computing sides and sums in a wider
    // type.
    const Case casesL[] = {
        { ets_IntRect( 300, 200, 340, 240 ), true, 280, 180, 360, 260 },
        // Clipped at the corners of the frame.
        { ets_IntRect( 0, 0, 40, 40 ), true, 0, 0, 60, 60 },
        { ets_IntRect( 620, 460, 640, 480 ), true, 610, 450, 640, 480 },
        { ets_IntRect( 600, 400, 900, 700 ), true, 450, 250, 640, 480 },
        // The centre rounds toward minus infinity: (-1.5, 1) becomes (-2, 1).
        { ets_IntRect( -3, 0, 0, 2 ), true, 0, 0, 1, 3 },
        // Empty, inverted, beyond the frame.
        { ets_IntRect( 5, 5, 5, 10 ), false, 0, 0, 0, 0 },
        { ets_IntRect( 10, 10, 5, 20 ), false, 0, 0, 0, 0 },
        { ets_IntRect( 1000, 1000, 1010, 1010 ), false, 0, 0, 0, 0 },
        { ets_IntRect( -50, 10, -20, 40 ), false, 0, 0, 0, 0 },
        { ets_IntRect( INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX ), true, 0, 0, 640, 480 },
    };
    for( const Case& caseL : casesL )
    {
        // The sevens are a sentinel. When vlf_hwRegion() returns false it must leave the output
        // rectangle as it was, so a caller may keep an earlier value there.
        ets_IntRect regionL( 7, 7, 7, 7 );
        EXPECT_EQ( vlf_hwRegion( caseL.rect, regionL ), caseL.present );
        if( caseL.present )
            expectRect( regionL, caseL.x0, caseL.y0, caseL.x1, caseL.y1 );
        else
            expectRect( regionL, 7, 7, 7, 7 );
    }

    // The extra parentheses around the expected flags are needed: without them the preprocessor
    // would split the macro's arguments at the commas inside the braces.
    EXPECT_EQ( rollFlags( 0 ), ( Flags{ true, false, false, false } ) );
    // 200 is -160: the range -180 ... -130, 36 steps from step 128.
    EXPECT_EQ( rollFlags( 200 ), ( Flags{ false, false, true, false } ) );
    EXPECT_EQ( rollFlags( 180 ), ( Flags{ false, false, true, false } ) );
    EXPECT_EQ( rollFlags( 90 ), ( Flags{ false, false, false, true } ) );
    EXPECT_EQ( rollFlags( -90 ), ( Flags{ false, true, false, false } ) );
    EXPECT_EQ( rollFlags( 45 ), ( Flags{ true, false, false, true } ) );
    // Both ends of the int32 range must give an answer without overflowing. Quarter 0 is expected,
    // the same answer the angle table has for a range without steps.
    EXPECT_EQ( rollFlags( INT32_MIN ), ( Flags{ true, false, false, false } ) );
    EXPECT_EQ( rollFlags( INT32_MAX ), ( Flags{ true, false, false, false } ) );
}

TEST( ScanGeometryTest, HalvingInPlaceAveragesBlocksAndAllocatesNothing )
{
    // With odd sides the last column and the last row have no partner and are dropped: 5 x 3
    // becomes 2 x 1, and the 7s at the right and the row of 5s do not enter the averages.
    eim_ByteImage smallL( 5, 3 );
    const uint8 pixelsL[] = { 0, 1, 9, 9, 7, 1, 1, 9, 8, 7, 5, 5, 5, 5, 5 };
    std::copy( pixelsL, pixelsL + 15, smallL.data() );
    vlf_halveInPlace( smallL );
    EXPECT_EQ( smallL.width(), 2 );
    EXPECT_EQ( smallL.height(), 1 );
    // ( 0 + 1 + 1 + 1 + 2 ) / 4 and ( 9 + 9 + 9 + 8 + 2 ) / 4.
    EXPECT_EQ( pixelsOf( smallL ), ( std::vector< int32 >{ 1, 9 } ) );

    // The sizes cover odd sides, the full frame, a width of 1 that halves to an image without
    // pixels (0 x 3), and the smallest image that still yields one pixel.
    for( const auto& sizeL : { std::pair< int32, int32 >{ 67, 45 }, { 640, 480 }, { 1, 7 }, { 2, 2 } } )
    {
        eim_ByteImage imageL = randomImage( sizeL.first, sizeL.second, 11 );
        // Halving overwrites its own input, so the expected averages need this copy. It is made
        // before the allocation counter is read, otherwise its own block would count against
        // vlf_halveInPlace().
        const eim_ByteImage sourceL( imageL );
        const uint8* blockL = imageL.data();
        const int32 capacityL = imageL.allocatedSize();
        const int64 beforeL = ert_blockAllocations();
        vlf_halveInPlace( imageL );
        EXPECT_EQ( ert_blockAllocations(), beforeL );
        ASSERT_EQ( imageL.width(), sizeL.first / 2 );
        ASSERT_EQ( imageL.height(), sizeL.second / 2 );
        EXPECT_EQ( imageL.allocatedSize(), capacityL );
        // The 1 x 7 image ends with no pixels; for it the block address is not compared, while the
        // capacity above still has to be unchanged.
        if( imageL.size() > 0 )
        {
            EXPECT_EQ( imageL.data(), blockL );
        }
        for( int32 yL = 0; yL < imageL.height(); ++yL )
            for( int32 xL = 0; xL < imageL.width(); ++xL )
            {
                const uint8* sL = sourceL.row( 2 * yL ) + 2 * xL;
                // Indexing by the width reaches the pixel below, which relies on rows lying next
                // to each other without padding. Adding 2 before the division by 4 rounds to the
                // nearest value, halves upward: a sum of 6 gives 2, a sum of 5 gives 1.
                const int32 sumL = sL[ 0 ] + sL[ 1 ] + sL[ sourceL.width() ] + sL[ sourceL.width() + 1 ];
                ASSERT_EQ( imageL.row( yL )[ xL ], ( sumL + 2 ) / 4 ) << xL << ", " << yL;
            }
    }
}

TEST( ScanGeometryTest, QuarterTurnsMovePixels )
{
    eim_ByteImage smallL( 3, 2 );
    for( int32 iL = 0; iL < 6; ++iL ) smallL.data()[ iL ] = uint8( iL + 1 );
    // Quarter 1 is a clockwise turn: the source rows 1 2 3 and 4 5 6 become 4 1, 5 2 and 6 3. Odd
    // quarters swap width and height. The sides differ, so a swapped size cannot pass unnoticed.
    const struct
    {
        int32 quarter, width, height;
        std::vector< int32 > pixels;
    } casesL[] = {
        { 0, 3, 2, { 1, 2, 3, 4, 5, 6 } },
        { 1, 2, 3, { 4, 1, 5, 2, 6, 3 } },
        { 2, 3, 2, { 6, 5, 4, 3, 2, 1 } },
        { 3, 2, 3, { 3, 6, 2, 5, 1, 4 } },
    };
    for( const auto& caseL : casesL )
    {
        eim_ByteImage turnedL;
        vlf_turnQuarter( smallL, caseL.quarter, turnedL );
        EXPECT_EQ( turnedL.width(), caseL.width );
        EXPECT_EQ( turnedL.height(), caseL.height );
        EXPECT_EQ( pixelsOf( turnedL ), caseL.pixels ) << caseL.quarter;
    }

    // Larger than one block of the transposing loops, with ragged edges.
    const eim_ByteImage srcL = randomImage( 71, 45, 12 );
    const int32 wL = srcL.width();
    const int32 hL = srcL.height();
    for( int32 qL = 0; qL < 4; ++qL )
    {
        eim_ByteImage turnedL;
        vlf_turnQuarter( srcL, qL, turnedL );
        for( int32 yL = 0; yL < hL; ++yL )
            for( int32 xL = 0; xL < wL; ++xL )
            {
                // Target position of source pixel (x, y). In quarter 1 it is (h - 1 - y, x): in
                // the small image above, the 4 at (0, 1) with h = 2 goes to (0, 0). The mapping is
                // one to one, so walking the source also visits each target pixel once.
                const int32 txL = qL == 0 ? xL : qL == 1 ? hL - 1 - yL : qL == 2 ? wL - 1 - xL : yL;
                const int32 tyL = qL == 0 ? yL : qL == 1 ? xL : qL == 2 ? hL - 1 - yL : wL - 1 - xL;
                ASSERT_EQ( turnedL.row( tyL )[ txL ], srcL.row( yL )[ xL ] ) << qL;
            }
    }

    eim_ByteImage turnedL;
    EXPECT_NE( errorText( [ & ] { vlf_turnQuarter( srcL, 4, turnedL ); } ).find( "quarter 4 is not one of 0 to 3" ),
               std::string::npos );
    // Source and target must be different images, since a turn cannot read pixels it has already
    // overwritten. The check applies to the object's identity, whatever it contains.
    EXPECT_NE( errorText( [ & ] { vlf_turnQuarter( turnedL, 1, turnedL ); } ).find( "the same image" ), std::string::npos );
}

TEST( ScanGeometryTest, MappingBackUndoesTheTurn )
{
    // The turned image's corner (Wr, 0) of quarter 1 is the source's origin.
    const ets_Float2DVec originL = vlf_mapBack( ets_Float2DVec( 48, 0 ), 1, 48, 64, 1.0f );
    EXPECT_EQ( originL.xE, 0.0f );
    EXPECT_EQ( originL.yE, 0.0f );

    // The centre of every turned pixel maps back to the centre of its source
    // pixel, times the factor.
    const int32 wL = 7, hL = 5;
    for( int32 qL = 0; qL < 4; ++qL )
    {
        // vlf_mapBack() takes the size of the turned image, not of the source, so the sides are
        // swapped for the odd quarters.
        const int32 wrL = qL % 2 == 0 ? wL : hL;
        const int32 hrL = qL % 2 == 0 ? hL : wL;
        for( int32 yL = 0; yL < hL; ++yL )
            for( int32 xL = 0; xL < wL; ++xL )
            {
                const int32 txL = qL == 0 ? xL : qL == 1 ? hL - 1 - yL : qL == 2 ? wL - 1 - xL : yL;
                const int32 tyL = qL == 0 ? yL : qL == 1 ? xL : qL == 2 ? hL - 1 - yL : wL - 1 - xL;
                // The half pixel makes this a centre. Source pixel (0, 0) in quarter 1 sits at (4,
                // 0); its centre (4.5, 0.5) maps back to (0.5, 5 - 4.5) and doubles to (1, 1).
                // These values are exact in a float, which is why plain equality works.
                const ets_Float2DVec backL =
                    vlf_mapBack( ets_Float2DVec( float( txL ) + 0.5f, float( tyL ) + 0.5f ), qL, wrL, hrL, 2.0f );
                EXPECT_EQ( backL.xE, 2.0f * ( float( xL ) + 0.5f ) );
                EXPECT_EQ( backL.yE, 2.0f * ( float( yL ) + 0.5f ) );
            }
    }
}

TEST( ScanGeometryTest, ExclusionsMapIntoTheTurnedReducedRegion )
{
    const ets_IntRect regionL( 10, 20, 110, 220 );
    const ets_IntRect exclusionsL[] = {
        ets_IntRect( 0, 0, 5, 5 ),         // outside
        ets_IntRect( 100, 200, 200, 300 ), // overlap (100, 200, 110, 220)
        ets_IntRect( 110, 20, 120, 30 ),   // touches the edge only
    };
    // The overlap, relative to the region's origin, is (90, 180, 100, 200); divided by the factor
    // 2 it is (45, 90, 50, 100) in a 50 x 100 image, the result for quarter 0. Quarter 1 then
    // takes x from 100 - y, that is 0 to 10, and keeps 45 to 50 as y.
    const struct
    {
        int32 quarter, x0, y0, x1, y1;
    } casesL[] = {
        { 0, 45, 90, 50, 100 }, { 1, 0, 45, 10, 50 }, { 2, 0, 0, 5, 10 }, { 3, 90, 0, 100, 5 },
    };
    ert_TmplArr< ets_IntRect > mappedL;
    for( const auto& caseL : casesL )
    {
        EXPECT_TRUE( vlf_mapExclusions( exclusionsL, 3, regionL, 2.0f, caseL.quarter, mappedL ) );
        ASSERT_EQ( mappedL.size(), 1 );
        expectRect( mappedL[ 0 ], caseL.x0, caseL.y0, caseL.x1, caseL.y1 );
    }
    // The count of 1 passes just the outside rectangle. The array still holds the last result of
    // the loop, so size 0 shows that the call empties it, and the row functions below have to cope
    // with no rectangles.
    EXPECT_FALSE( vlf_mapExclusions( exclusionsL, 1, regionL, 2.0f, 0, mappedL ) );
    EXPECT_EQ( mappedL.size(), 0 );
    ert_TmplArr< int32 > intervalsL;
    vlf_rowIntervals( mappedL.data(), mappedL.size(), 0, intervalsL );
    EXPECT_EQ( intervalsL.size(), 0 );
    EXPECT_FALSE( vlf_inIntervals( intervalsL, 0 ) );

    // With factor 1 the mapped rectangles cover exactly the turned pixels
    // that the exclusions cover.
    const int32 wL = 37, hL = 23;
    const ets_IntRect wholeL( 0, 0, wL, hL );
    // The second rectangle reaches past the right edge (40 against a width of 37), so clipping is
    // part of the comparison with the turned marks.
    const ets_IntRect marksL[] = { ets_IntRect( 3, 4, 10, 9 ), ets_IntRect( 30, 0, 40, 5 ) };
    eim_ByteImage markedL( wL, hL );
    for( int32 yL = 0; yL < hL; ++yL )
        for( int32 xL = 0; xL < wL; ++xL )
            markedL.row( yL )[ xL ] = uint8( marksL[ 0 ].contains( xL, yL ) || marksL[ 1 ].contains( xL, yL ) );
    for( int32 qL = 0; qL < 4; ++qL )
    {
        eim_ByteImage turnedL;
        vlf_turnQuarter( markedL, qL, turnedL );
        ASSERT_TRUE( vlf_mapExclusions( marksL, 2, wholeL, 1.0f, qL, mappedL ) );
        for( int32 yL = 0; yL < turnedL.height(); ++yL )
        {
            vlf_rowIntervals( mappedL.data(), mappedL.size(), yL, intervalsL );
            for( int32 xL = 0; xL < turnedL.width(); ++xL )
                ASSERT_EQ( vlf_inIntervals( intervalsL, xL ), turnedL.row( yL )[ xL ] == 1 ) << qL << ": " << xL << ", " << yL;
        }
    }
}

TEST( ScanGeometryTest, RowIntervalsInArrayOrder )
{
    const ets_IntRect mappedL[] = { ets_IntRect( 0, 0, 5, 10 ), ets_IntRect( 3, 5, 8, 20 ) };
    ert_TmplArr< int32 > intervalsL;
    // A row lists the x range of each rectangle that covers it, unsorted and unmerged: row 7 gives
    // 0 to 5 and then 3 to 8 although they overlap. The lower edge is exclusive, so row 20 is
    // already empty.
    const struct
    {
        int32 row;
        std::vector< int32 > pairs;
    } casesL[] = { { 0, { 0, 5 } }, { 7, { 0, 5, 3, 8 } }, { 15, { 3, 8 } }, { 20, {} }, { -1, {} } };
    for( const auto& caseL : casesL )
    {
        vlf_rowIntervals( mappedL, 2, caseL.row, intervalsL );
        EXPECT_EQ( std::vector< int32 >( intervalsL.data(), intervalsL.data() + intervalsL.size() ), caseL.pairs );
    }
    // The last case left the intervals of row -1, so row 7 is built again. Membership is
    // half-open: 7 belongs to 3 to 8, while 8 does not.
    vlf_rowIntervals( mappedL, 2, 7, intervalsL );
    EXPECT_TRUE( vlf_inIntervals( intervalsL, 0 ) );
    EXPECT_TRUE( vlf_inIntervals( intervalsL, 7 ) );
    EXPECT_FALSE( vlf_inIntervals( intervalsL, 8 ) );
    EXPECT_FALSE( vlf_inIntervals( intervalsL, -1 ) );
}

TEST( ScanGeometryTest, TurnedRegionsOfInterest )
{
    const ets_IntRect regionL( 280, 180, 360, 260 );
    // The turn happens within the 640 x 480 frame, before the division: quarter 1 takes x from 480
    // - 260 = 220 to 480 - 180 = 300. Fractions are cut off, so with factor 3 the edges 280 and
    // 260 become 93 and 86.
    const struct
    {
        int32 quarter;
        float factor;
        int32 x0, y0, x1, y1;
    } casesL[] = {
        { 0, 1.0f, 280, 180, 360, 260 }, { 1, 1.0f, 220, 280, 300, 360 }, { 2, 1.0f, 280, 220, 360, 300 },
        { 3, 1.0f, 180, 280, 260, 360 }, { 0, 2.0f, 140, 90, 180, 130 },  { 0, 3.0f, 93, 60, 120, 86 },
    };
    for( const auto& caseL : casesL )
        expectRect( vlf_turnedRegion( regionL, caseL.quarter, caseL.factor ), caseL.x0, caseL.y0, caseL.x1, caseL.y1 );

    // The turned region covers the turned pixels of the frame.
    eim_ByteImage frameL( vlf_HW_FRAME_WIDTH, vlf_HW_FRAME_HEIGHT );
    // Close to the right edge and not square, so that a wrong turn or swapped sides would move the
    // rectangle off the marked pixels.
    const ets_IntRect smallL( 600, 10, 630, 50 );
    for( int32 yL = smallL.vecMinE.yE; yL < smallL.vecMaxE.yE; ++yL )
        for( int32 xL = smallL.vecMinE.xE; xL < smallL.vecMaxE.xE; ++xL ) frameL.row( yL )[ xL ] = 1;
    for( int32 qL = 0; qL < 4; ++qL )
    {
        eim_ByteImage turnedL;
        vlf_turnQuarter( frameL, qL, turnedL );
        const ets_IntRect turnedRegionL = vlf_turnedRegion( smallL, qL, 1.0f );
        int32 insideL = 0, outsideL = 0;
        for( int32 yL = 0; yL < turnedL.height(); ++yL )
            for( int32 xL = 0; xL < turnedL.width(); ++xL )
                if( turnedL.row( yL )[ xL ] == 1 ) ( turnedRegionL.contains( xL, yL ) ? insideL : outsideL )++;
        // The three checks together prove equality: 1200 marked pixels lie inside, none outside,
        // and the rectangle has an area of exactly 1200, so it contains no unmarked pixel either.
        EXPECT_EQ( insideL, 30 * 40 ) << qL;
        EXPECT_EQ( outsideL, 0 ) << qL;
        EXPECT_EQ( turnedRegionL.width() * turnedRegionL.height(), 30 * 40 ) << qL;
    }
}

} // namespace
