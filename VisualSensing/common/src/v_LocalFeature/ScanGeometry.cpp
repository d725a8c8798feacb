/*
 * Decides which quarter turns an angle range calls for, turns byte images by them, and carries
 * rectangles and points between a frame and its reduced, turned copy. An angle range becomes four
 * flags, whose index is a quarter number. The pixel turns, the rectangle turns and vlf_mapBack
 * each write out the same convention, so a change to one must be made in all: quarter 1 makes
 * source column x, read bottom up, into row x, and quarter 3 is its inverse. Exclusion rectangles
 * go through vlf_mapExclusions first, then per row through vlf_rowIntervals, whose pairs
 * vlf_inIntervals tests. Nothing is kept between calls; results go to the caller's arguments or
 * the return value.
 */
#include "v_LocalFeature/ScanGeometry.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Basic/Error.h"
#include "Image/ByteImage.h"
#include "Image/Halving.h"

#if defined( __SSE2__ )
#include <emmintrin.h>
#elif defined( __ARM_NEON )
#include <arm_neon.h>
#endif

namespace
{

// Truncates toward zero, so -1.5 gives -1. The limits are tested before the cast because
// converting an out-of-range double to an integer is undefined in C++.
int32 saturatedInt32( double valueA )
{
    if( !( valueA == valueA ) ) return 0;
    if( valueA >= 2147483647.0 ) return INT32_MAX;
    if( valueA <= -2147483648.0 ) return INT32_MIN;
    return int32( valueA );
}

// Rounded to the nearest integer (ties to even), saturated to int32.
int32 roundedInt32( float valueA )
{
    // NaN fails both limit tests below and would reach llrint, so it is caught first.
    if( !( valueA == valueA ) ) return 0;
    // As a float this constant is 2^31, one above INT32_MAX. The largest float below it is
    // 2147483520, which fits, so nothing that passes both tests can overflow the cast.
    if( valueA >= 2147483647.0f ) return INT32_MAX;
    if( valueA <= -2147483648.0f ) return INT32_MIN;
    return int32( std::llrint( double( valueA ) ) );
}

int64 clamp64( int64 valueA, int64 lowA, int64 highA )
{
    return valueA < lowA ? lowA : ( valueA > highA ? highA : valueA );
}

} // namespace

// ================================================================ quarter turns of angle ranges

void vlf_quarterFlags( float startA, float widthA, bool flagsA[ 4 ] )
{
    // Infinity or NaN would make the step counts below meaningless, so both are refused before any
    // flag is written.
    if( !std::isfinite( startA ) || !std::isfinite( widthA ) )
        throw ert_Error( "%s:\nangle range ( %g, %g ) is not finite",
                         "void vlf_quarterFlags( float startA, float widthA, bool flagsA[ 4 ] )", double( startA ),
                         double( widthA ) );
    // Quantised in float, rounded in 64 bits: a 32-bit long would saturate
    // large angles. Floats from 2^62 on are multiples of 256 steps.
    const float startStepsL = startA * 256 / 360;
    // The double remainder brings negative angles into 0 to 255: -30 degrees is -21.33 steps,
    // rounds to -21 and becomes 235. A start so large that the multiplication by 256 overflows to
    // infinity also takes the 0 branch and never reaches llrint.
    const int64 firstL =
        std::fabs( startStepsL ) >= 4.6116860e18f ? 0 : ( ( std::llrint( double( startStepsL ) ) % 256 ) + 256 ) % 256;
    const float widthStepsL = widthA * 256 / 360;
    // A full circle or more counts as 256 steps, so each direction is visited once. A zero or
    // negative width gives no steps, all counts stay 0, and the fallback at the end then sets flag
    // 0 whatever the start is.
    const int32 stepsL = widthStepsL >= 256.0f ? 256 : ( widthStepsL <= 0.0f ? 0 : int32( std::llrint( double( widthStepsL ) ) ) );

    // Counts how many steps of the range fall in each of four 64-step sectors, which together
    // cover the circle without overlap.
    int32 countL[ 4 ] = { 0, 0, 0, 0 };
    for( int32 kL = 0; kL < stepsL; ++kL )
    {
        const int32 tL = int32( ( firstL + kL ) % 256 );
        // Sector 0 is centred on 0 degrees: steps 224 to 255 and 0 to 31. The added 32 moves the
        // wrap-around out of the sector, so one comparison is enough.
        if( ( tL + 32 ) % 256 < 64 ) ++countL[ 0 ];
        // Steps 160 to 223, centred on 270 degrees. Flag 1 therefore stands for 270 and flag 3 for
        // 90, not the other way round.
        if( ( tL + 96 ) % 256 < 64 ) ++countL[ 1 ];
        // Steps 96 to 159, centred on 180 degrees.
        if( ( tL + 96 ) % 256 >= 192 ) ++countL[ 2 ];
        if( tL >= 32 && tL <= 95 ) ++countL[ 3 ];
    }
    bool anyL = false;
    for( int32 qL = 0; qL < 4; ++qL )
    {
        // A sector needs at least 17 of its 64 steps, a little under 24 degrees. Start 15 with
        // width 60 gives steps 11 to 53: 21 in sector 0 and 22 in sector 3, so both flags are set.
        flagsA[ qL ] = countL[ qL ] > 16;
        anyL = anyL || flagsA[ qL ];
    }
    if( anyL ) return;
    // A narrow range across a sector border may reach 17 nowhere; the fullest sector then wins, so
    // at least one flag is set. Start 30 with width 30 covers steps 21 to 41, 11 in sector 0 and
    // 10 in sector 3, and sets flag 0. The comparisons are strict, so a tie goes to the lower
    // index.
    int32 bestL = countL[ 1 ] > countL[ 0 ] ? 1 : 0;
    if( countL[ bestL ] < countL[ 2 ] ) bestL = 2;
    if( countL[ bestL ] < countL[ 3 ] ) bestL = 3;
    flagsA[ bestL ] = true;
}

ebs_BoolArr vlf_quarterFlags( float startA, float widthA )
{
    bool flagsL[ 4 ];
    vlf_quarterFlags( startA, widthA, flagsL );
    ebs_BoolArr arrL;
    arrL.size( 4 );
    for( int32 qL = 0; qL < 4; ++qL ) arrL[ qL ] = flagsL[ qL ];
    return arrL;
}

// ================================================================ hardware regions

bool vlf_hwRegion( const ets_IntRect& rectA, ets_IntRect& regionA )
{
    // Differences and sums of int32 coordinates can exceed int32, so all of the arithmetic stays
    // in 64 bits until the values are clamped to the frame.
    const int64 widthL = int64( rectA.vecMaxE.xE ) - rectA.vecMinE.xE;
    const int64 heightL = int64( rectA.vecMaxE.yE ) - rectA.vecMinE.yE;
    if( widthL <= 0 || heightL <= 0 ) return false;
    // An arithmetic shift rounds toward minus infinity.
    const int64 cxL = ( int64( rectA.vecMinE.xE ) + rectA.vecMaxE.xE ) >> 1;
    const int64 cyL = ( int64( rectA.vecMinE.yE ) + rectA.vecMaxE.yE ) >> 1;
    // A full width or height on either side of the centre doubles the rectangle: x from 100 to 140
    // has centre 120 and gives 80 to 160. Clamping cuts off what leaves the frame without moving
    // the rest.
    const int64 x0L = clamp64( cxL - widthL, 0, vlf_HW_FRAME_WIDTH );
    const int64 y0L = clamp64( cyL - heightL, 0, vlf_HW_FRAME_HEIGHT );
    const int64 x1L = clamp64( cxL + widthL, 0, vlf_HW_FRAME_WIDTH );
    const int64 y1L = clamp64( cyL + heightL, 0, vlf_HW_FRAME_HEIGHT );
    // Nothing of the enlarged rectangle lies in the frame. As with an empty input, regionA keeps
    // its old value. A rectangle outside the frame still succeeds if its enlargement reaches in.
    if( x1L <= x0L || y1L <= y0L ) return false;
    regionA.set( int32( x0L ), int32( y0L ), int32( x1L ), int32( y1L ) );
    return true;
}

void vlf_hwRegionFlags( int32 rollA, bool flagsA[ 4 ] )
{
    // One turn is subtracted at most, so rolls from -180 to 359 land in -180 to 179. The window of
    // 30 degrees either side is then cut at -180 and 180, not wrapped: roll 180 becomes -180 with
    // the range -180 to -150, which is steps 128 to 148 and sets flag 2 alone.
    const int64 rollL = rollA >= 180 ? int64( rollA ) - 360 : int64( rollA );
    const int64 lowL = rollL - 30 > -180 ? rollL - 30 : -180;
    const int64 highL = rollL + 30 < 180 ? rollL + 30 : 180;
    vlf_quarterFlags( float( lowL ), float( highL - lowL ), flagsA );
}

// ================================================================ byte-image transforms

void vlf_halveInPlace( eim_ByteImage& imageA )
{
    // Integer division drops an odd last column or row: 7 x 5 becomes 3 x 2, and a side of 1
    // leaves an empty image.
    const int32 widthL = imageA.width() / 2;
    const int32 heightL = imageA.height() / 2;
    imageA.exactSize( false );
    if( widthL > 0 && heightL > 0 )
        eim_meanOf2x2( imageA.data(), imageA.width(), widthL, heightL, 1, imageA.data(), widthL );
    // Resizing has to come last, since the averaging addresses the source rows by the old width.
    // No pixel is written afterwards, so the result depends on this call keeping the bytes already
    // at the front of the buffer.
    imageA.size( widthL, heightL );
}

namespace
{

// Blocks of the transposing turns, so that the rows read and written in one
// block stay in the cache.
constexpr int32 turnBlockS = 32;

// Quarters 1 and 3 of the rows y0A .. y1A and columns x0A .. x1A: the result
// is hA wide; its row Y is a source column, read bottom up (1: column Y) or
// top down (3: column W - 1 - Y).
void turnBlock( const uint8* srcA, int64 wA, int64 hA, int32 quarterA, int64 x0A, int64 x1A, int64 y0A, int64 y1A,
                uint8* dstA )
{
    for( int64 xL = x0A; xL < x1A; ++xL )
    {
        if( quarterA == 1 )
        {
            // Points at the last pixel of result row x, so source row y lands in column hA - 1 -
            // y. For rows "abc" and "def", quarter 1 gives "da", "eb", "fc" and quarter 3 gives
            // "cf", "be", "ad".
            uint8* dL = dstA + xL * hA + hA - 1;
            for( int64 yL = y0A; yL < y1A; ++yL ) dL[ -yL ] = srcA[ yL * wA + xL ];
        }
        else
        {
            uint8* dL = dstA + ( wA - 1 - xL ) * hA;
            for( int64 yL = y0A; yL < y1A; ++yL ) dL[ yL ] = srcA[ yL * wA + xL ];
        }
    }
}

#if defined( __SSE2__ )

// 16 x 16 blocks transposed in registers: rows in, columns out. Quarter 1
// reads the rows bottom up, so each column comes out bottom up. Returns the
// rows and columns done (multiples of 16).
void turnBlocksSse2( const uint8* srcA, int64 wA, int64 hA, int32 quarterA, uint8* dstA, int64& rowsA, int64& columnsA )
{
    // Both counts are rounded down, so no load or store passes the image edge;
    // vlf_turnQuarterPixels finishes the rest from the returned counts.
    rowsA = hA / 16 * 16;
    columnsA = wA / 16 * 16;
    for( int64 y0L = 0; y0L < rowsA; y0L += 16 )
        for( int64 x0L = 0; x0L < columnsA; x0L += 16 )
        {
            __m128i rL[ 16 ];
            for( int32 iL = 0; iL < 16; ++iL )
            {
                const int64 yL = quarterA == 1 ? y0L + 15 - iL : y0L + iL;
                rL[ iL ] = _mm_loadu_si128( reinterpret_cast< const __m128i* >( srcA + yL * wA + x0L ) );
            }
            // Four rounds of interleaving: bytes, words, double words, quad words.
            __m128i tL[ 16 ];
            // Registers 0 to 7 receive columns 0 to 7 of a row pair each, registers 8 to 15
            // columns 8 to 15. Each later round doubles the rows a register holds and halves its
            // columns, from 2 rows by 8 columns here to 16 rows by 1 column at the end.
            for( int32 iL = 0; iL < 8; ++iL )
            {
                tL[ iL ] = _mm_unpacklo_epi8( rL[ 2 * iL ], rL[ 2 * iL + 1 ] );
                tL[ iL + 8 ] = _mm_unpackhi_epi8( rL[ 2 * iL ], rL[ 2 * iL + 1 ] );
            }
            for( int32 hL = 0; hL < 2; ++hL )
                for( int32 iL = 0; iL < 4; ++iL )
                {
                    rL[ 8 * hL + iL ] = _mm_unpacklo_epi16( tL[ 8 * hL + 2 * iL ], tL[ 8 * hL + 2 * iL + 1 ] );
                    rL[ 8 * hL + iL + 4 ] = _mm_unpackhi_epi16( tL[ 8 * hL + 2 * iL ], tL[ 8 * hL + 2 * iL + 1 ] );
                }
            for( int32 qL = 0; qL < 4; ++qL )
                for( int32 iL = 0; iL < 2; ++iL )
                {
                    tL[ 4 * qL + iL ] = _mm_unpacklo_epi32( rL[ 4 * qL + 2 * iL ], rL[ 4 * qL + 2 * iL + 1 ] );
                    tL[ 4 * qL + iL + 2 ] = _mm_unpackhi_epi32( rL[ 4 * qL + 2 * iL ], rL[ 4 * qL + 2 * iL + 1 ] );
                }
            for( int32 iL = 0; iL < 8; ++iL )
            {
                rL[ 2 * iL ] = _mm_unpacklo_epi64( tL[ 2 * iL ], tL[ 2 * iL + 1 ] );
                rL[ 2 * iL + 1 ] = _mm_unpackhi_epi64( tL[ 2 * iL ], tL[ 2 * iL + 1 ] );
            }
            // Register k now holds source column k of the block.
            for( int32 kL = 0; kL < 16; ++kL )
            {
                const int64 xL = x0L + kL;
                // Quarter 1 mirrors the row position, so the block starts at column hA - 16 - y0L:
                // with height 40, source rows 16 to 31 fill columns 8 to 23, row 31 going to
                // column 8.
                uint8* dL = quarterA == 1 ? dstA + xL * hA + ( hA - 16 - y0L ) : dstA + ( wA - 1 - xL ) * hA + y0L;
                _mm_storeu_si128( reinterpret_cast< __m128i* >( dL ), rL[ kL ] );
            }
        }
}

#elif defined( __ARM_NEON )

// 8 x 8 blocks transposed in registers by three rounds of lane swaps (bytes,
// half words, words); quarter 1 reads the rows bottom up. Returns the rows
// and columns done (multiples of 8).
void turnBlocksNeon( const uint8* srcA, int64 wA, int64 hA, int32 quarterA, uint8* dstA, int64& rowsA, int64& columnsA )
{
    rowsA = hA / 8 * 8;
    columnsA = wA / 8 * 8;
    for( int64 y0L = 0; y0L < rowsA; y0L += 8 )
        for( int64 x0L = 0; x0L < columnsA; x0L += 8 )
        {
            uint8x8_t rL[ 8 ];
            for( int32 iL = 0; iL < 8; ++iL )
            {
                const int64 yL = quarterA == 1 ? y0L + 7 - iL : y0L + iL;
                rL[ iL ] = vld1_u8( srcA + yL * wA + x0L );
            }
            uint16x4x2_t uL[ 4 ];
            for( int32 pL = 0; pL < 2; ++pL )
            {
                // A lane swap pairs even columns in val[ 0 ] and odd columns in val[ 1 ]. The
                // half-word swap then separates 0 and 4 from 2 and 6, and 1 and 5 from 3 and 7,
                // which is why the table below picks its inputs in that crossed order.
                const uint8x8x2_t aL = vtrn_u8( rL[ 4 * pL ], rL[ 4 * pL + 1 ] );
                const uint8x8x2_t bL = vtrn_u8( rL[ 4 * pL + 2 ], rL[ 4 * pL + 3 ] );
                uL[ 2 * pL ] = vtrn_u16( vreinterpret_u16_u8( aL.val[ 0 ] ), vreinterpret_u16_u8( bL.val[ 0 ] ) );
                uL[ 2 * pL + 1 ] = vtrn_u16( vreinterpret_u16_u8( aL.val[ 1 ] ), vreinterpret_u16_u8( bL.val[ 1 ] ) );
            }
            // Columns 0 and 4, 1 and 5, 2 and 6, 3 and 7.
            const uint32x2x2_t cL[ 4 ] = {
                vtrn_u32( vreinterpret_u32_u16( uL[ 0 ].val[ 0 ] ), vreinterpret_u32_u16( uL[ 2 ].val[ 0 ] ) ),
                vtrn_u32( vreinterpret_u32_u16( uL[ 1 ].val[ 0 ] ), vreinterpret_u32_u16( uL[ 3 ].val[ 0 ] ) ),
                vtrn_u32( vreinterpret_u32_u16( uL[ 0 ].val[ 1 ] ), vreinterpret_u32_u16( uL[ 2 ].val[ 1 ] ) ),
                vtrn_u32( vreinterpret_u32_u16( uL[ 1 ].val[ 1 ] ), vreinterpret_u32_u16( uL[ 3 ].val[ 1 ] ) ),
            };
            for( int32 kL = 0; kL < 8; ++kL )
            {
                const int64 xL = x0L + kL;
                uint8* dL = quarterA == 1 ? dstA + xL * hA + ( hA - 8 - y0L ) : dstA + ( wA - 1 - xL ) * hA + y0L;
                // Column k sits in entry k % 4, half k / 4: column 6 is the second half of entry
                // 2.
                vst1_u8( dL, vreinterpret_u8_u32( cL[ kL % 4 ].val[ kL / 4 ] ) );
            }
        }
}

#endif

} // namespace

// Expects tightly packed rows and buffers that do not overlap. The quarter is not checked here:
// any value other than 0, 1 and 2 is turned as quarter 3.
void vlf_turnQuarterPixels( const uint8* srcA, int32 widthA, int32 heightA, int32 quarterA, uint8* dstA )
{
    const int64 wL = widthA;
    const int64 hL = heightA;
    switch( quarterA )
    {
        case 0:
            // The test keeps memcpy from being called for an empty image, whose pointers may not
            // be valid.
            if( wL * hL > 0 ) std::memcpy( dstA, srcA, size_t( wL * hL ) );
            return;
        case 2:
            for( int64 yL = 0; yL < hL; ++yL )
            {
                // A half turn reverses the whole pixel sequence, so each output row reads a source
                // row backwards from its last pixel.
                const uint8* sL = srcA + ( hL - 1 - yL ) * wL + wL - 1;
                uint8* dL = dstA + yL * wL;
                for( int64 xL = 0; xL < wL; ++xL ) dL[ xL ] = sL[ -xL ];
            }
            return;
        default:
            break;
    }
    // Both stay 0 when neither instruction set is compiled in, and the loops below then turn the
    // whole image. With SSE2, an image 40 wide and 20 high comes back with 16 rows and 32 columns
    // done, leaving columns 32 to 39 of those rows and then rows 16 to 19 in full.
    int64 rowsL = 0, columnsL = 0;
#if defined( __SSE2__ )
    turnBlocksSse2( srcA, wL, hL, quarterA, dstA, rowsL, columnsL );
#elif defined( __ARM_NEON )
    turnBlocksNeon( srcA, wL, hL, quarterA, dstA, rowsL, columnsL );
#endif
    // What the blocks left: the right columns of their rows, then the
    // bottom rows, in cache-sized blocks.
    for( int64 y0L = 0; y0L < rowsL; y0L += turnBlockS )
        turnBlock( srcA, wL, hL, quarterA, columnsL, wL, y0L, y0L + turnBlockS < rowsL ? y0L + turnBlockS : rowsL, dstA );
    for( int64 y0L = rowsL; y0L < hL; y0L += turnBlockS )
        for( int64 x0L = 0; x0L < wL; x0L += turnBlockS )
            turnBlock( srcA, wL, hL, quarterA, x0L, x0L + turnBlockS < wL ? x0L + turnBlockS : wL, y0L,
                       y0L + turnBlockS < hL ? y0L + turnBlockS : hL, dstA );
}

void vlf_turnQuarter( const eim_ByteImage& srcA, int32 quarterA, eim_ByteImage& dstA )
{
    constexpr const char* signatureL = "void vlf_turnQuarter( const eim_ByteImage& srcA, int32 quarterA, eim_ByteImage& dstA )";
    // Both checks come before dstA is resized, so a refused call leaves it as it was. Resizing
    // would also destroy the source if both were one image.
    if( quarterA < 0 || quarterA > 3 ) throw ert_Error( "%s:\nquarter %i is not one of 0 to 3", signatureL, quarterA );
    if( &srcA == &dstA ) throw ert_Error( "%s:\nsource and destination are the same image", signatureL );
    const int32 widthL = srcA.width();
    const int32 heightL = srcA.height();
    if( quarterA % 2 == 0 )
        dstA.size( widthL, heightL );
    else
        dstA.size( heightL, widthL );
    if( dstA.size() > 0 ) vlf_turnQuarterPixels( srcA.data(), widthL, heightL, quarterA, dstA.data() );
}

// ================================================================ coordinates

ets_Float2DVec vlf_mapBack( const ets_Float2DVec& pointA, int32 quarterA, int32 turnedWidthA, int32 turnedHeightA,
                            float factorA )
{
    // Undoes the turn first, using the size of the turned image, then scales by the factor.
    // Coordinates are measured from pixel edges, so the mirror is w - x without the 1 that pixel
    // indices need. For quarter 1 in a turned image 480 wide, ( 100, 50 ) goes to ( 50, 380 ), and
    // factor 2 makes that ( 100, 760 ).
    const float xL = pointA.xE;
    const float yL = pointA.yE;
    const float wL = float( turnedWidthA );
    const float hL = float( turnedHeightA );
    switch( quarterA )
    {
        case 1: return ets_Float2DVec( yL * factorA, ( wL - xL ) * factorA );
        case 2: return ets_Float2DVec( ( wL - xL ) * factorA, ( hL - yL ) * factorA );
        case 3: return ets_Float2DVec( ( hL - yL ) * factorA, xL * factorA );
        default: return ets_Float2DVec( xL * factorA, yL * factorA );
    }
}

namespace
{

// A rectangle turned by a quarter within a frame of widthA x heightA, in 64
// bits and saturated, so that extreme coordinates cannot wrap.
ets_IntRect turnedInFrame( int64 x0A, int64 y0A, int64 x1A, int64 y1A, int32 quarterA, int64 widthA, int64 heightA )
{
    // A mirrored axis swaps its two edges, so the old maximum yields the new minimum and the
    // rectangle stays ordered. Maximum edges are exclusive, hence no 1 is subtracted. widthA and
    // heightA are the frame's sizes before the turn.
    const auto sL = []( int64 valueA ) { return int32( clamp64( valueA, INT32_MIN, INT32_MAX ) ); };
    switch( quarterA )
    {
        case 1: return ets_IntRect( sL( heightA - y1A ), sL( x0A ), sL( heightA - y0A ), sL( x1A ) );
        case 2: return ets_IntRect( sL( widthA - x1A ), sL( heightA - y1A ), sL( widthA - x0A ), sL( heightA - y0A ) );
        case 3: return ets_IntRect( sL( y0A ), sL( widthA - x1A ), sL( y1A ), sL( widthA - x0A ) );
        default: return ets_IntRect( sL( x0A ), sL( y0A ), sL( x1A ), sL( y1A ) );
    }
}

} // namespace

bool vlf_mapExclusions( const ets_IntRect* exclusionsA, int32 countA, const ets_IntRect& regionA, float factorA,
                        int32 quarterA, ert_TmplArr< ets_IntRect >& mappedA )
{
    // A factor not above 0 gives scale 0: the mapped rectangles all collapse to empty ones at the
    // origin, though the return value still reports the overlaps.
    const float kL = factorA > 0.0f ? float( 1.0 / double( factorA ) ) : 0.0f;
    const int32 scanWidthL = roundedInt32( float( regionA.width() ) * kL );
    const int32 scanHeightL = roundedInt32( float( regionA.height() ) * kL );

    // Counts first, so that mappedA is sized once and exactly; the second loop must apply the same
    // overlap test or the entries would not match that size.
    int32 overlapsL = 0;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        ets_IntRect overlapL;
        overlapL.intersection( exclusionsA[ iL ], regionA );
        if( overlapL.width() > 0 && overlapL.height() > 0 ) ++overlapsL;
    }
    mappedA.size( overlapsL );
    int32 nextL = 0;
    for( int32 iL = 0; iL < countA; ++iL )
    {
        ets_IntRect overlapL;
        overlapL.intersection( exclusionsA[ iL ], regionA );
        if( overlapL.width() <= 0 || overlapL.height() <= 0 ) continue;
        const auto scaledL = [ & ]( int32 valueA, int32 originA ) {
            return roundedInt32( float( int64( valueA ) - originA ) * kL );
        };
        // Edges are taken relative to the region, scaled, then turned within the reduced region.
        // Region x 100 to 740, y 50 to 530 at factor 2 scans as 320 x 240; an exclusion x 60 to
        // 200, y 100 to 150 is cut to x 100 to 200, scales to x 0 to 50, y 25 to 50, and quarter 1
        // makes it x 190 to 215, y 0 to 50.
        mappedA[ nextL++ ] = turnedInFrame( scaledL( overlapL.vecMinE.xE, regionA.vecMinE.xE ),
                                            scaledL( overlapL.vecMinE.yE, regionA.vecMinE.yE ),
                                            scaledL( overlapL.vecMaxE.xE, regionA.vecMinE.xE ),
                                            scaledL( overlapL.vecMaxE.yE, regionA.vecMinE.yE ), quarterA, scanWidthL,
                                            scanHeightL );
    }
    return overlapsL > 0;
}

// Collects the x ranges of the rectangles that cross row yA as consecutive start and end values,
// the end exclusive. They keep the order of the rectangles and are neither sorted nor merged, so
// they may overlap or repeat.
void vlf_rowIntervals( const ets_IntRect* mappedA, int32 countA, int32 yA, ert_TmplArr< int32 >& intervalsA )
{
    int32 pairsL = 0;
    for( int32 iL = 0; iL < countA; ++iL )
        if( mappedA[ iL ].vecMinE.yE <= yA && yA < mappedA[ iL ].vecMaxE.yE ) ++pairsL;
    intervalsA.size( 2 * pairsL );
    int32 nextL = 0;
    for( int32 iL = 0; iL < countA; ++iL )
        if( mappedA[ iL ].vecMinE.yE <= yA && yA < mappedA[ iL ].vecMaxE.yE )
        {
            intervalsA[ nextL++ ] = mappedA[ iL ].vecMinE.xE;
            intervalsA[ nextL++ ] = mappedA[ iL ].vecMaxE.xE;
        }
}

// The pairs are unsorted, so each is tried until one contains xA. An empty array, or a pair whose
// ends are equal, contains nothing.
bool vlf_inIntervals( const ert_TmplArr< int32 >& intervalsA, int32 xA )
{
    for( int32 iL = 0; iL + 1 < intervalsA.size(); iL += 2 )
        if( intervalsA[ iL ] <= xA && xA < intervalsA[ iL + 1 ] ) return true;
    return false;
}

ets_IntRect vlf_turnedRegion( const ets_IntRect& regionA, int32 quarterA, float factorA )
{
    // The turn is made within the full frame, whereas vlf_mapExclusions turns within the region
    // itself, so these results are positions in the turned frame.
    const ets_IntRect turnedL = turnedInFrame( regionA.vecMinE.xE, regionA.vecMinE.yE, regionA.vecMaxE.xE,
                                               regionA.vecMaxE.yE, quarterA, vlf_HW_FRAME_WIDTH, vlf_HW_FRAME_HEIGHT );
    // Truncates where vlf_mapExclusions rounds: 103 at factor 2 is 51.5 and gives 51 here but 52
    // there. Quotients outside int32 saturate, and NaN becomes 0.
    const auto reducedL = [ & ]( int32 valueA ) { return saturatedInt32( double( float( valueA ) / factorA ) ); };
    return ets_IntRect( reducedL( turnedL.vecMinE.xE ), reducedL( turnedL.vecMinE.yE ), reducedL( turnedL.vecMaxE.xE ),
                        reducedL( turnedL.vecMaxE.yE ) );
}
