// The byte image's section copy, rescaling and rotation: against a plain
// reference written here pixel by pixel from the rules (not from the
// library's kernels), against numpy's results for the halving and numpy's
// rot90 for quarter turns, and the kernels' own edge cases.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Image/ByteImage.h"
#include "Image/Resample.h"
#include "ImageSupport.h"
#include "fixtures/ResampleFixtures.h"

namespace
{

// Inputs are short lists, fixture arrays or noise from fixed seeds, so a failure repeats. greyOf
// and imageOf carry pixels between the library's image and the plain Grey that the reference
// functions work on. Results are compared exactly, with no tolerance, so a reference has to keep
// the same order of roundings and float operations as the library, not just an equivalent formula.
class ResampleTest : public ImageTest
{
};

// ---------------------------------------------------------------- reference

struct Grey
{
    // Rows lie one after the other without padding, so pixels must hold width * height bytes. The
    // default is an empty 0 x 0 image.
    int32 width = 0, height = 0;
    std::vector< uint8 > pixels;
    // There is no range check: callers clamp or wrap the coordinates first. The cast to size_t
    // comes before the product, so the index is not computed in 32 bits.
    uint8 at( int32 xA, int32 yA ) const { return pixels[ size_t( yA ) * width + xA ]; }
};

// Pixels as numbers, for readable failures.
std::vector< int > ints( const std::vector< uint8 >& pixelsA )
{
    return std::vector< int >( pixelsA.begin(), pixelsA.end() );
}

std::vector< int > ints( const uint8* pixelsA, int32 countA )
{
    return std::vector< int >( pixelsA, pixelsA + countA );
}

// Takes its own copy of the pixels. The section copy test relies on this: the expected image is
// computed from the destination as it was before the library writes to it.
Grey greyOf( const eim_ByteImage& imageA )
{
    return Grey{ imageA.width(), imageA.height(), std::vector< uint8 >( imageA.data(), imageA.data() + imageA.size() ) };
}

eim_ByteImage imageOf( const Grey& greyA )
{
    eim_ByteImage imageL;
    imageL.size( greyA.width, greyA.height );
    // An empty vector may return a null pointer from data(), and memcpy must not be given one even
    // for a length of 0.
    if( imageL.size() > 0 ) std::memcpy( imageL.data(), greyA.pixels.data(), greyA.pixels.size() );
    return imageL;
}

eim_ByteImage imageOf( const uint8* pixelsA, int32 widthA, int32 heightA )
{
    // The array must hold at least widthA * heightA bytes in row order, since its length cannot be
    // checked here.
    return imageOf( Grey{ widthA, heightA, std::vector< uint8 >( pixelsA, pixelsA + widthA * heightA ) } );
}

// A deterministic pseudo-random image.
Grey noise( int32 widthA, int32 heightA, uint32 seedA )
{
    Grey gL{ widthA, heightA, std::vector< uint8 >( size_t( widthA ) * heightA ) };
    for( uint8& pL : gL.pixels )
    {
        // A linear congruential step that wraps modulo 2^32. The pixel is the top byte because the
        // low bits of such a generator repeat after short periods. Seed 0, for example, steps to
        // 1013904223, whose top byte is 60.
        seedA = seedA * 1664525u + 1013904223u;
        pL = uint8( seedA >> 24 );
    }
    return gL;
}

int64 clampTo( int64 vA, int32 nA )
{
    // With 5 pixels, -3 becomes 0 and 7 becomes 4, which is what repeats the edge. With 0 pixels
    // there is no valid answer: position 0 would give -1, so callers must rule out an empty source
    // first.
    return vA < 0 ? 0 : ( vA >= nA ? nA - 1 : vA );
}

// The section copy to (x, y): every destination pixel inside the moved
// section takes the source pixel at its position moved back, clamped into
// the source.
Grey referenceCopy( Grey dstA, const Grey& srcA, int32 xA, int32 yA, const ets_IntRect& sectionA )
{
    // Must come before the loops: clamping into an empty source yields an index that does not
    // exist. The destination is returned unchanged.
    if( srcA.width == 0 || srcA.height == 0 ) return dstA;
    for( int32 dyL = 0; dyL < dstA.height; ++dyL )
        for( int32 dxL = 0; dxL < dstA.width; ++dxL )
        {
            // 64 bits are needed for the extreme cases of the test. With xA at INT32_MAX and the
            // section starting at INT32_MIN, column 0 maps to -4294967295, which an int32 cannot
            // hold. With both at INT32_MIN the offsets cancel and column 0 maps to 0.
            const int64 sxL = int64( dxL ) - xA + sectionA.vecMinE.xE;
            const int64 syL = int64( dyL ) - yA + sectionA.vecMinE.yE;
            // The section is half open and is tested before clamping, so pixels outside it keep
            // their old value instead of taking an edge pixel. An empty or inverted section, such
            // as 2 to 1, lets no position through.
            if( sxL < sectionA.vecMinE.xE || sxL >= sectionA.vecMaxE.xE || syL < sectionA.vecMinE.yE ||
                syL >= sectionA.vecMaxE.yE )
                continue;
            dstA.pixels[ size_t( dyL ) * dstA.width + dxL ] =
                srcA.at( int32( clampTo( sxL, srcA.width ) ), int32( clampTo( syL, srcA.height ) ) );
        }
    return dstA;
}

// The tap of one output position: index and weight of the next pixel.
void referenceTap( float posA, int32 srcSizeA, int32& i0A, int32& i1A, float& fA )
{
    // Positions start at 0 and only grow, so truncation is the same as rounding down here.
    i0A = int32( posA );
    fA = posA - float( i0A );
    // At or past the last pixel the pair moves back by one and the last pixel gets the whole
    // weight. For 2 pixels and position 1.0 the taps become 0 and 1 with weight 1. Without this
    // i1A would be 2, past the end. It also catches positions that float rounding has pushed
    // slightly too far.
    if( i0A >= srcSizeA - 1 )
    {
        i0A = srcSizeA - 2;
        fA = 1.0f;
    }
    i1A = i0A + 1;
    // A source one pixel wide uses that pixel alone.
    if( srcSizeA == 1 ) i0A = i1A = 0;
}

// Enlarging maps the first and last pixels onto each other: 2 to 3 gives step 1 / 2 and positions
// 0, 0.5 and 1. Shrinking divides the sizes instead: 5 to 2 gives 2.5 and positions 0 and 2.5. The
// divisor dstA - 1 cannot be 0, because dstA is above a source size of at least 1.
float referenceStep( int32 srcA, int32 dstA )
{
    if( dstA < srcA ) return float( srcA ) / float( dstA );
    if( dstA > srcA ) return float( srcA - 1 ) / float( dstA - 1 );
    return 1.0f;
}

// The rescale: section copy, halvings of the width, then of the height, then
// bilinear sampling with the float formula.
Grey referenceRescale( const Grey& srcA, const ets_IntRect& sectionA, int32 widthA, int32 heightA,
                       ets_IntRect& coveredA )
{
    // Starts as the whole section and loses a strip at the right or bottom whenever a halving
    // drops an odd column or row, so the caller learns which part of the source the result shows.
    coveredA = sectionA;
    const int32 swL = sectionA.vecMaxE.xE - sectionA.vecMinE.xE;
    const int32 shL = sectionA.vecMaxE.yE - sectionA.vecMinE.yE;
    // The order of these two tests matters: an empty section gives a black image of the target
    // size, even if the target has no area. The second test also keeps a target of 0 out of the
    // halving loops, where 0 >= 2 * 0 would hold forever.
    if( swL == 0 || shL == 0 ) return Grey{ widthA, heightA, std::vector< uint8 >( size_t( widthA ) * heightA, 0 ) };
    if( widthA == 0 || heightA == 0 ) return Grey{};
    Grey workL{ swL, shL, std::vector< uint8 >( size_t( swL ) * shL, 0 ) };
    // Parts of the section outside the source are filled with repeated edge pixels here, so the
    // later steps only see an image of the section's size. If the source is empty, the work image
    // stays black.
    workL = referenceCopy( workL, srcA, 0, 0, sectionA );
    if( widthA < workL.width )
        for( int32 kL = 0; workL.width >= 2 * widthA; ++kL )
        {
            // After kL halvings one column stands for 2^kL source columns, so that many are lost.
            // From 13 to 3: 13 is odd and drops 1 column, giving 6; 6 is even and gives 3, where
            // the loop ends because 3 < 6. The covered width is 12.
            if( workL.width % 2 ) coveredA.vecMaxE.xE -= 1 << kL;
            Grey halfL{ workL.width / 2, workL.height, {} };
            for( int32 yL = 0; yL < halfL.height; ++yL )
                for( int32 xL = 0; xL < halfL.width; ++xL )
                    halfL.pixels.push_back( uint8( ( workL.at( 2 * xL, yL ) + workL.at( 2 * xL + 1, yL ) + 1 ) >> 1 ) );
            workL = halfL;
        }
    // The height is halved from columns already rounded by the width pass, and swapping the passes
    // can change pixels. The block 2, 1 / 0, 1 gives 2 and 1, then 2, with the width first, but 1
    // and 1, then 1, with the height first.
    if( heightA < workL.height )
        for( int32 kL = 0; workL.height >= 2 * heightA; ++kL )
        {
            if( workL.height % 2 ) coveredA.vecMaxE.yE -= 1 << kL;
            Grey halfL{ workL.width, workL.height / 2, {} };
            for( int32 yL = 0; yL < halfL.height; ++yL )
                for( int32 xL = 0; xL < halfL.width; ++xL )
                    halfL.pixels.push_back( uint8( ( workL.at( xL, 2 * yL ) + workL.at( xL, 2 * yL + 1 ) + 1 ) >> 1 ) );
            workL = halfL;
        }
    // Reached without sampling when halving alone hits the target, as with 40 x 30 to 20 x 15, or
    // when no scaling was asked for.
    if( workL.width == widthA && workL.height == heightA ) return workL;
    Grey outL{ widthA, heightA, std::vector< uint8 >( size_t( widthA ) * heightA ) };
    const float stepXL = referenceStep( workL.width, widthA );
    const float stepYL = referenceStep( workL.height, heightA );
    float pyL = 0.0f;
    // The position is summed step by step rather than computed as jL * stepYL. The two can differ
    // in their last float bits, and after truncation that could change a pixel, so the exact
    // comparison depends on this form. The columns below follow the same rule.
    for( int32 jL = 0; jL < heightA; ++jL, pyL += stepYL )
    {
        int32 iy0L, iy1L;
        float fyL;
        referenceTap( pyL, workL.height, iy0L, iy1L, fyL );
        float pxL = 0.0f;
        for( int32 iL = 0; iL < widthA; ++iL, pxL += stepXL )
        {
            int32 ix0L, ix1L;
            float fxL;
            referenceTap( pxL, workL.width, ix0L, ix1L, fxL );
            // Blends along each row first, then between the two rows, and truncates at the end
            // without rounding. For the centre of 0, 101 / 200, 51 enlarged to 3 x 3, the rows
            // give 50.5 and 125.5, their mean is 88, and that is stored.
            const float vL = ( workL.at( ix1L, iy1L ) * fxL + workL.at( ix0L, iy1L ) * ( 1 - fxL ) ) * fyL +
                             ( workL.at( ix1L, iy0L ) * fxL + workL.at( ix0L, iy0L ) * ( 1 - fxL ) ) * ( 1 - fyL );
            outL.pixels[ size_t( jL ) * widthA + iL ] = uint8( uint32( vL ) );
        }
    }
    return outL;
}

void expectSameRect( const ets_IntRect& aA, const ets_IntRect& bA, const std::string& whatA )
{
    EXPECT_EQ( aA.vecMinE.xE, bA.vecMinE.xE ) << whatA;
    EXPECT_EQ( aA.vecMinE.yE, bA.vecMinE.yE ) << whatA;
    EXPECT_EQ( aA.vecMaxE.xE, bA.vecMaxE.xE ) << whatA;
    EXPECT_EQ( aA.vecMaxE.yE, bA.vecMaxE.yE ) << whatA;
}

// ---------------------------------------------------------------- section copy

TEST_F( ResampleTest, SectionCopyRepeatsTheEdges )
{
    const Grey srcL = noise( 5, 4, 7 );
    const eim_ByteImage sourceL = imageOf( srcL );
    // The destination is 7 x 6 and the source 5 x 4. The list holds sections within and across the
    // source's edges, a position below the destination, an empty and an inverted section, and one
    // far to the upper right of the source, where every pixel becomes the source's top right
    // pixel. The last two would overflow 32-bit offsets.
    const struct
    {
        int32 x, y;
        ets_IntRect section;
    } casesL[] = {
        { 0, 0, ets_IntRect( 0, 0, 5, 4 ) },      { 1, 2, ets_IntRect( 0, 0, 5, 4 ) },
        { 0, 0, ets_IntRect( -3, -2, 8, 9 ) },    { 2, 1, ets_IntRect( 3, 2, 9, 7 ) },
        { -2, -1, ets_IntRect( -6, -6, 2, 2 ) },  { 6, 6, ets_IntRect( 0, 0, 5, 4 ) },
        { 0, 0, ets_IntRect( 4, 3, 4, 9 ) },      { 3, 3, ets_IntRect( 2, 2, 1, 1 ) },
        { 0, 0, ets_IntRect( 100, -100, 120, -90 ) },
        { INT32_MAX, INT32_MAX, ets_IntRect( INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX ) },
        { INT32_MIN, INT32_MIN, ets_IntRect( INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX ) },
    };
    for( const auto& caseL : casesL )
    {
        // Filled with noise of another seed, so a pixel that is wrongly written or wrongly left
        // alone shows up. The expected image has to be computed before the copy overwrites dstL.
        eim_ByteImage dstL = imageOf( noise( 7, 6, 3 ) );
        const Grey expectL = referenceCopy( greyOf( dstL ), srcL, caseL.x, caseL.y, caseL.section );
        dstL.copy( caseL.x, caseL.y, sourceL, caseL.section );
        EXPECT_EQ( pixelsOf( dstL ), ints( expectL.pixels ) ) << caseL.x << " " << caseL.y;
    }
    // Float pixels are stored as their unsigned truncation.
    eim_ByteImage dstL = byteImage( 3, { 9, 9, 9 } );
    dstL.copy( 0, 0, FloatStandIn( 2, { -1.5f, 300.7f } ), ets_IntRect( 0, 0, 3, 1 ) );
    // -1.5 ends as 0, and 300.7 is cut to 300, of which the low byte is 300 - 256 = 44. The third
    // pixel lies beyond the 2-pixel source and repeats its edge.
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int >{ 0, 44, 44 } ) );
    // Copying from itself goes through a copy of itself.
    eim_ByteImage selfL = byteImage( 3, { 1, 2, 3 } );
    selfL.copy( 1, 0, selfL );
    // Copying left to right in place would read pixels already overwritten and give 1, 1, 1.
    EXPECT_EQ( pixelsOf( selfL ), ( std::vector< int >{ 1, 1, 2 } ) );
}

TEST_F( ResampleTest, SectionCopyFormsAndRefusals )
{
    const eim_ByteImage sourceL = byteImage( 3, { 1, 2, 3, 4, 5, 6 } );
    eim_ByteImage imageL;
    // Without a position, the image takes the section's size, here 3 x 2. Column -1 repeats column
    // 0, and row 2 repeats row 1, the source's last, so both rows read 4, 4, 5.
    imageL.copy( sourceL, ets_IntRect( -1, 1, 2, 3 ) );
    EXPECT_EQ( imageL.width(), 3 );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 4, 4, 5, 4, 4, 5 } ) );
    // With a position, the image keeps its size and the source is cut off at its border: only 1, 2
    // and 4, 5 fit to the right of column 0.
    imageL.copy( ets_Int2DVec( 1, 0 ), sourceL );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 4, 1, 2, 4, 4, 5 } ) );
    imageL.copy( ets_Int2DVec( 0, 1 ), sourceL, ets_IntRect( 2, 0, 3, 1 ) );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 4, 1, 2, 3, 4, 5 } ) );

    // Only the form that sizes the destination refuses its own image; the copy to a position
    // accepts it.
    EXPECT_EQ( errorText( [ & ] { imageL.copy( imageL, ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA ): destination "
               "and source is the same image" );
    const ShortStandIn shortL( 1, { 5 } );
    EXPECT_EQ( errorText( [ & ] { imageL.copy( 0, 0, shortL, ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_NotImplementedError void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
               "ets_IntRect& sectionA ): cannot copy from 'eim_ShortImage'" );
    // A section that misses this image copies nothing, whatever the source.
    imageL.copy( 5, 5, shortL, ets_IntRect( 0, 0, 1, 1 ) );
    EXPECT_EQ( errorText( [ & ] { imageL.copy( sourceL, ets_IntRect( 0, 0, -1, 1 ) ); } ),
               "ert_RangeError void eim_ByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA ):\nnegative "
               "image size -1 x 1" );
    // The refused and the missed copies above have left the pixels as they were.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 4, 1, 2, 3, 4, 5 } ) );
}

TEST_F( ResampleTest, CopyFromAnEmptySourceCopiesNothing )
{
    // The edge of an empty source does not exist: nothing may be read.
    const eim_ByteImage emptyL;
    eim_ByteImage imageL = byteImage( 1, { 7 } );
    imageL.copy( 0, 0, emptyL, ets_IntRect( 0, 0, 1, 1 ) );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 7 } ) );
    eim_ByteImage sizedL = byteImage( 2, { 7, 7 } );
    sizedL.copy( emptyL, ets_IntRect( 0, 0, 2, 1 ) ); // sized, nothing to copy: black
    EXPECT_EQ( pixelsOf( sizedL ), ( std::vector< int >{ 0, 0 } ) );
    eim_ByteImage rescaledL;
    // The section of an empty source is a black 1 x 1 image, which is then enlarged to the target
    // size.
    rescaledL.rescale( emptyL, ets_IntRect( 0, 0, 1, 1 ), 2, 2 );
    EXPECT_EQ( pixelsOf( rescaledL ), ( std::vector< int >{ 0, 0, 0, 0 } ) );
}

// ---------------------------------------------------------------- rescale

TEST_F( ResampleTest, RescaleMatchesTheReference )
{
    // The sizes reach each path of the rescale: halving alone (40 x 30 to 20 x 15), interpolation
    // alone (to 29 x 21), and both at once. For 40 x 30 to 7 x 40, the width goes 40, 20, 10 by
    // halving and then to 7 by sampling, while the height is enlarged. Others have sources one
    // pixel wide or high, or sections across the edges.
    const struct
    {
        int32 width, height;
        ets_IntRect section;
        int32 targetWidth, targetHeight;
    } casesL[] = {
        { 13, 5, ets_IntRect( 0, 0, 13, 5 ), 3, 5 },      { 2, 2, ets_IntRect( 0, 0, 2, 2 ), 3, 3 },
        { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 29, 21 },  { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 55, 41 },
        { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 20, 15 },  { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 7, 40 },
        { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 40, 30 },  { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 1, 1 },
        { 40, 30, ets_IntRect( 5, 3, 33, 29 ), 11, 9 },   { 40, 30, ets_IntRect( -7, -4, 47, 31 ), 17, 13 },
        { 40, 30, ets_IntRect( 35, 25, 45, 35 ), 4, 23 }, { 64, 48, ets_IntRect( 0, 0, 64, 48 ), 46, 35 },
        { 64, 48, ets_IntRect( 0, 0, 64, 48 ), 88, 66 },  { 64, 48, ets_IntRect( 0, 0, 64, 48 ), 5, 3 },
        { 1, 1, ets_IntRect( 0, 0, 1, 1 ), 3, 2 },        { 1, 7, ets_IntRect( 0, 0, 1, 7 ), 4, 3 },
        { 7, 1, ets_IntRect( 0, 0, 7, 1 ), 2, 5 },        { 3, 3, ets_IntRect( 0, 0, 3, 3 ), 1, 9 },
        { 97, 3, ets_IntRect( 0, 0, 97, 3 ), 24, 2 },     { 5, 5, ets_IntRect( 2, 2, 3, 3 ), 6, 6 },
    };
    for( const auto& caseL : casesL )
    {
        // The target width is part of the seed, so cases with the same source size but different
        // target widths get different pixels.
        const Grey srcL = noise( caseL.width, caseL.height, uint32( caseL.width * 31 + caseL.targetWidth ) );
        ets_IntRect coveredL;
        const Grey expectL = referenceRescale( srcL, caseL.section, caseL.targetWidth, caseL.targetHeight, coveredL );
        eim_ByteImage imageL;
        const ets_IntRect resultL = imageL.rescale( imageOf( srcL ), caseL.section, caseL.targetWidth, caseL.targetHeight );
        const std::string whatL = std::to_string( caseL.width ) + "x" + std::to_string( caseL.height ) + " to " +
                                  std::to_string( caseL.targetWidth ) + "x" + std::to_string( caseL.targetHeight );
        EXPECT_EQ( imageL.width(), caseL.targetWidth ) << whatL;
        EXPECT_EQ( imageL.height(), caseL.targetHeight ) << whatL;
        EXPECT_EQ( pixelsOf( imageL ), ints( expectL.pixels ) ) << whatL;
        expectSameRect( resultL, coveredL, whatL );
    }
}

TEST_F( ResampleTest, RescaleEdgeCasesByHand )
{
    // 13 columns to 3: 13 -> 6 drops one column, 6 -> 3 none.
    eim_ByteImage imageL;
    ets_IntRect coveredL = imageL.rescale( imageOf( noise( 13, 1, 1 ) ), ets_IntRect( 2, 0, 15, 1 ), 3, 1 );
    // The covered section is in source coordinates: it ran from 2 to 15, and the dropped column
    // moves its end to 14, not to the 12 columns that remain.
    EXPECT_EQ( coveredL.vecMaxE.xE, 14 );
    // 2 x 2 to 3 x 3 with step 0.5: corners unchanged, the rest averages,
    // truncated.
    imageL.rescale( byteImage( 2, { 0, 101, 200, 51 } ), 3, 3 );
    // The middle of the top row is 50.5 and of the bottom row 125.5, stored as 50 and 125.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 0, 50, 101, 100, 88, 76, 200, 125, 51 } ) );
    // The halving rounds each pair average, the width first: the block
    // 1, 0 / 0, 0 gives 1 where the rounded mean of the four would give 0.
    imageL.rescale( byteImage( 2, { 1, 0, 0, 0 } ), 1, 1 );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1 } ) );
    imageL.rescale( byteImage( 2, { 1, 0, 1, 0 } ), 1, 1 );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1 } ) );
    // A source one pixel wide (or high) uses that pixel alone.
    imageL.rescale( byteImage( 1, { 77 } ), 3, 2 );
    EXPECT_EQ( pixelsOf( imageL ), std::vector< int >( 6, 77 ) );
    imageL.rescale( byteImage( 1, { 10, 20 } ), 2, 3 );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 10, 10, 15, 15, 20, 20 } ) );
    // An empty section: the target size, black; a target without area: 0 x 0.
    coveredL = imageL.rescale( byteImage( 2, { 1, 2 } ), ets_IntRect( 1, 0, 1, 1 ), 2, 1 );
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 0, 0 } ) );
    // No halving takes place for an empty section, so it comes back unchanged.
    EXPECT_EQ( coveredL.vecMaxE.xE, 1 );
    imageL.rescale( byteImage( 2, { 1, 2 } ), 0, 5 );
    EXPECT_EQ( imageL.width(), 0 );
    EXPECT_EQ( imageL.height(), 0 );
    // Float sources go through the section copy's truncation.
    imageL.rescale( FloatStandIn( 2, { 10.9f, 20.2f, 30.5f, 40.0f } ), 1, 1 );
    // The floats become 10, 20, 30 and 40 first. The rows then halve to 15 and 35, and these to
    // 25.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 25 } ) );
    // Rescaling itself.
    eim_ByteImage selfL = byteImage( 2, { 10, 20, 30, 40 } );
    selfL.rescale( selfL, 1, 2 );
    EXPECT_EQ( pixelsOf( selfL ), ( std::vector< int >{ 15, 35 } ) );
}

TEST_F( ResampleTest, RescaleRefusesNegativeTargets )
{
    // The halving loop runs while the width is at least twice the target:
    // a negative target would never end it.
    eim_ByteImage imageL = byteImage( 2, { 1, 2 } );
    const char* sigL = "ert_RangeError ets_IntRect eim_ByteImage::rescale( const eim_Image& imageA, const ets_IntRect& "
                       "sectionA, int32 widthA, int32 heightA ):\n";
    EXPECT_EQ( errorText( [ & ] { imageL.rescale( byteImage( 2, { 1, 2 } ), -1, 1 ); } ),
               std::string( sigL ) + "negative image size -1 x 1" );
    EXPECT_EQ( errorText( [ & ] { imageL.rescale( byteImage( 2, { 1, 2 } ), 1, -3 ); } ),
               std::string( sigL ) + "negative image size 1 x -3" );
    EXPECT_EQ( errorText( [ & ] { imageL.rescale( byteImage( 2, { 1, 2 } ), ets_IntRect( 2, 0, 0, 1 ), 1, 1 ); } ),
               std::string( sigL ) + "negative image size -2 x 1" );
    // The refusals so far come before any change to the image. The check stands ahead of the next
    // call, so it says nothing about the image after a source of an unsupported kind.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 2 } ) );
    // The message names copy, not rescale: the section is fetched through the section copy, and
    // its refusal passes through to the caller.
    EXPECT_EQ( errorText( [ & ] { imageL.rescale( ShortStandIn( 1, { 1 } ), 2, 2 ); } ),
               "ert_NotImplementedError void eim_ByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const "
               "ets_IntRect& sectionA ): cannot copy from 'eim_ShortImage'" );
}

// Here the expected pixels and covered sections come from the fixtures and not from
// referenceRescale, so a mistake shared by the library and that reference would still be found.
TEST_F( ResampleTest, HalvingMatchesNumpy )
{
    for( const fixtures::Halving& caseL : fixtures::halvings )
    {
        const ets_IntRect sectionL( caseL.section[ 0 ], caseL.section[ 1 ], caseL.section[ 2 ], caseL.section[ 3 ] );
        eim_ByteImage imageL;
        const ets_IntRect coveredL =
            imageL.rescale( imageOf( caseL.pixels, caseL.width, caseL.height ), sectionL, caseL.targetWidth,
                            caseL.targetHeight );
        const std::string whatL = std::to_string( caseL.width ) + "x" + std::to_string( caseL.height ) + " to " +
                                  std::to_string( caseL.targetWidth ) + "x" + std::to_string( caseL.targetHeight );
        ASSERT_EQ( imageL.width(), caseL.targetWidth ) << whatL;
        ASSERT_EQ( imageL.height(), caseL.targetHeight ) << whatL;
        EXPECT_EQ( pixelsOf( imageL ), ints( caseL.expected, caseL.targetWidth * caseL.targetHeight ) ) << whatL;
        expectSameRect( coveredL,
                        ets_IntRect( caseL.covered[ 0 ], caseL.covered[ 1 ], caseL.covered[ 2 ], caseL.covered[ 3 ] ),
                        whatL );
    }
}

TEST_F( ResampleTest, RepeatedRescalesAllocateNothing )
{
    const eim_ByteImage sourceL = imageOf( noise( 64, 48, 5 ) );
    eim_ByteImage imageL;
    const struct
    {
        int32 width, height;
    } targetsL[] = { { 46, 35 }, { 32, 24 }, { 88, 66 }, { 9, 7 } };
    // The first round lets the image and the work buffers grow to their largest size. In the
    // second the same targets, larger and smaller in turn, must fit into that memory, so a buffer
    // released on shrinking would make the count rise.
    for( int32 roundL = 0; roundL < 2; ++roundL )
    {
        const int64 beforeL = ert_blockAllocations();
        for( const auto& targetL : targetsL ) imageL.rescale( sourceL, targetL.width, targetL.height );
        // Sections outside the source go through the work image.
        imageL.rescale( sourceL, ets_IntRect( -4, -4, 60, 50 ), 20, 30 );
        if( roundL == 1 )
        {
            EXPECT_EQ( ert_blockAllocations(), beforeL );
        }
    }
}

// ---------------------------------------------------------------- kernels

TEST_F( ResampleTest, HalvingKernelsAgree )
{
    // The fused halving is the width halving followed by the height halving.
    const Grey srcL = noise( 67, 9, 11 );
    // 67 columns give 33 pairs and 9 rows give 4, so the last column and the last row are dropped.
    // The width pass still writes all 9 rows, of which the height pass reads 8. The fused kernel
    // has to round twice, like the two passes, to match.
    std::vector< uint8 > wideL( 33 * 9 ), bothL( 33 * 4 ), fusedL( 33 * 4 );
    eim_halveWidth( srcL.pixels.data(), 67, 33, 9, wideL.data(), 33 );
    eim_halveHeight( wideL.data(), 33, 33, 4, bothL.data(), 33 );
    eim_halveBoth( srcL.pixels.data(), 67, 33, 4, fusedL.data(), 33 );
    EXPECT_EQ( fusedL, bothL );
    EXPECT_EQ( wideL[ 0 ], uint8( ( srcL.pixels[ 0 ] + srcL.pixels[ 1 ] + 1 ) >> 1 ) );
}

TEST_F( ResampleTest, BilinearTapsTakeTheLastPixelWhole )
{
    const struct
    {
        int32 src, dst;
        std::vector< int32 > i0, i1;
        std::vector< float > w1;
    } casesL[] = {
        // Enlarging 2 to 3: step 0.5; position 1.0 is at the last pixel.
        { 2, 3, { 0, 0, 0 }, { 1, 1, 1 }, { 0.0f, 0.5f, 1.0f } },
        // Shrinking 5 to 2: step 2.5.
        { 5, 2, { 0, 2 }, { 1, 3 }, { 0.0f, 0.5f } },
        // One source pixel: both taps are it.
        { 1, 3, { 0, 0, 0 }, { 0, 0, 0 }, { 1.0f, 1.0f, 1.0f } },
        { 1, 1, { 0 }, { 0 }, { 1.0f } },
        // Equal sizes: step 1, the last pixel whole.
        { 3, 3, { 0, 1, 1 }, { 1, 2, 2 }, { 0.0f, 0.0f, 1.0f } },
    };
    for( const auto& caseL : casesL )
    {
        std::vector< int32 > i0L( size_t( caseL.dst ) ), i1L( size_t( caseL.dst ) );
        std::vector< float > w0L( size_t( caseL.dst ) ), w1L( size_t( caseL.dst ) );
        eim_bilinearTaps( caseL.src, caseL.dst, i0L.data(), i1L.data(), w0L.data(), w1L.data() );
        EXPECT_EQ( i0L, caseL.i0 ) << caseL.src << " to " << caseL.dst;
        EXPECT_EQ( i1L, caseL.i1 ) << caseL.src << " to " << caseL.dst;
        EXPECT_EQ( w1L, caseL.w1 ) << caseL.src << " to " << caseL.dst;
        // The weights must add up exactly, so w0 is compared with 1 - w1 without tolerance.
        for( int32 iL = 0; iL < caseL.dst; ++iL ) EXPECT_EQ( w0L[ size_t( iL ) ], 1.0f - w1L[ size_t( iL ) ] );
    }
}

TEST_F( ResampleTest, VectorAndPlainBodiesAgree )
{
    // The vector bodies (AVX2 where the processor has it, NEON on the
    // target) against the plain ones, over rows of many scales, the edge
    // blocks that the vector bodies leave to the plain one included.
    const int32 sizesL[] = { 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 64, 100, 467, 640, 877 };
    for( int32 srcL : sizesL )
        for( int32 dstL : sizesL )
        {
            const Grey rowL = noise( srcL, 1, uint32( srcL * 1000 + dstL ) );
            const size_t nL = size_t( dstL );
            std::vector< int32 > x0L( nL ), x1L( nL ), baseL( nL );
            std::vector< float > w0L( nL ), w1L( nL ), fastL( nL ), plainL( nL );
            std::vector< uint8 > maskL( nL * 2 + 16 );
            std::vector< uint16 > pairsL( nL );
            eim_bilinearTaps( srcL, dstL, x0L.data(), x1L.data(), w0L.data(), w1L.data() );
            // tapsL only points into the vectors above, which must outlive it. The order is fixed:
            // eim_bilinearTaps fills the indices and weights, then eim_tapBlocks derives the block
            // data from the indices and returns the count, which is 0 until then. The row kernels
            // need all of it.
            eim_RowTaps tapsL{ srcL, dstL, x0L.data(), w0L.data(), w1L.data(), 0, baseL.data(), maskL.data() };
            tapsL.blocks = eim_tapBlocks( srcL, x0L.data(), dstL, baseL.data(), maskL.data() );
            eim_bilinearRow( rowL.pixels.data(), tapsL, pairsL.data(), fastL.data() );
            eim_bilinearRowPortable( rowL.pixels.data(), tapsL, pairsL.data(), plainL.data() );
            ASSERT_EQ( fastL, plainL ) << srcL << " to " << dstL;
            // Rows of 16 pixels and more at scales the halving leaves (more
            // than half the width) reach the vector body.
            if( srcL >= 16 && dstL >= eim_TAP_BLOCK && 2 * dstL > srcL )
            {
                // If no blocks were found, the row could be computed without the vector body and
                // the comparison above would prove nothing about it.
                EXPECT_GT( tapsL.blocks, 0 ) << srcL << " to " << dstL;
            }

            std::vector< uint8 > blendFastL( nL ), blendPlainL( nL );
            for( float wL : { 0.0f, 0.25f, 0.3333f, 0.999f, 1.0f } )
            {
                // The weights 0 and 1 take one row whole, while 0.3333 and 0.999 have no exact
                // float value, so a body that rounds differently can show up in the truncated
                // result.
                eim_bilinearBlend( plainL.data(), fastL.data(), 1.0f - wL, wL, dstL, blendFastL.data() );
                eim_bilinearBlendPortable( plainL.data(), fastL.data(), 1.0f - wL, wL, dstL, blendPlainL.data() );
                ASSERT_EQ( blendFastL, blendPlainL ) << srcL << " to " << dstL;
            }
        }
}

// ---------------------------------------------------------------- rotation

TEST_F( ResampleTest, QuarterTurnsMatchRot90 )
{
    // The turned image keeps the source's width and height even for a quarter turn, so the
    // expected array holds width * height pixels, with positions outside wrapped around.
    for( const fixtures::Rotation& caseL : fixtures::rotations )
    {
        eim_ByteImage imageL;
        imageL.rotate( imageOf( caseL.pixels, caseL.width, caseL.height ), caseL.angle, caseL.centerX, caseL.centerY );
        EXPECT_EQ( pixelsOf( imageL ), ints( caseL.expected, caseL.width * caseL.height ) )
            << caseL.width << "x" << caseL.height << " about " << caseL.centerX << "," << caseL.centerY << " by "
            << caseL.angle;
    }
}

// The rotation sampled pixel by pixel: one period added below 0, then a
// full periodic wrap, the blend in double.
Grey referenceRotate( const Grey& srcA, float angleA, int32 cxA, int32 cyA )
{
    const float cL = std::cos( angleA ), sL = std::sin( angleA );
    const int32 wL = srcA.width, hL = srcA.height;
    Grey outL{ wL, hL, std::vector< uint8 >( size_t( wL ) * hL ) };
    auto tapL = []( float pA, int32 nA, int32& i0A, int32& i1A, float& fA ) {
        // The period is added in float before rounding down, as this affects the fraction. For 3
        // pixels, -0.25 becomes 2.75, which blends pixels 2 and 0 with weight 0.75 on pixel 0. A
        // tiny negative position can round up to exactly 3, which the modulo below turns into 0.
        if( pA < 0 ) pA += float( nA );
        const double floorL = std::floor( double( pA ) );
        fA = float( double( pA ) - floorL );
        // C++ keeps the sign of the left side in a remainder, so nA is added before the second
        // modulo. Position -39 with 2 pixels is -37 after the added period; -37 % 2 is -1, and
        // that ends as index 1.
        i0A = int32( ( int64( floorL ) % nA + nA ) % nA );
        i1A = ( i0A + 1 ) % nA;
    };
    for( int32 yL = 0; yL < hL; ++yL )
        for( int32 xL = 0; xL < wL; ++xL )
        {
            // Works backwards: for each output pixel it finds the source position. At the centre
            // the terms cancel and the position is the centre itself. A quarter turn gives (cx +
            // cy - y, cy - cx + x). The terms are summed in float, so regrouping them could change
            // the fraction.
            const float sxL = sL * cyA + ( 1 - cL ) * cxA - sL * yL + cL * xL;
            const float syL = ( 1 - cL ) * cyA - sL * cxA + cL * yL + sL * xL;
            int32 ix0L, ix1L, iy0L, iy1L;
            float fxL, fyL;
            tapL( sxL, wL, ix0L, ix1L, fxL );
            tapL( syL, hL, iy0L, iy1L, fyL );
            const double fxD = fxL, fyD = fyL;
            const double vL = fyD * ( fxD * srcA.at( ix1L, iy1L ) + ( 1 - fxD ) * srcA.at( ix0L, iy1L ) ) +
                              ( 1 - fyD ) * ( fxD * srcA.at( ix1L, iy0L ) + ( 1 - fxD ) * srcA.at( ix0L, iy0L ) );
            outL.pixels[ size_t( yL ) * wL + xL ] = uint8( uint32( vL ) );
        }
    return outL;
}

TEST_F( ResampleTest, RotationMatchesTheReference )
{
    // The centres include corners and edges, and the long narrow shapes reach beyond the image by
    // more than one period. In the 1 x 1 image both taps wrap to the same pixel.
    const struct
    {
        int32 width, height;
        float angle;
        int32 cx, cy;
    } casesL[] = {
        { 9, 9, 0.3f, 4, 4 },   { 9, 9, -2.0f, 1, 7 },  { 16, 5, 0.7f, 8, 2 }, { 5, 16, 2.5f, 0, 15 },
        { 31, 3, 1.0f, 15, 1 }, { 3, 31, -0.9f, 1, 1 }, { 1, 1, 0.4f, 0, 0 },  { 2, 1, 3.0f, 1, 0 },
    };
    for( const auto& caseL : casesL )
    {
        const Grey srcL = noise( caseL.width, caseL.height, uint32( caseL.width + 7 * caseL.height ) );
        eim_ByteImage imageL;
        imageL.rotate( imageOf( srcL ), caseL.angle, ets_Int2DVec( caseL.cx, caseL.cy ) );
        EXPECT_EQ( pixelsOf( imageL ), ints( referenceRotate( srcL, caseL.angle, caseL.cx, caseL.cy ).pixels ) )
            << caseL.width << "x" << caseL.height << " by " << caseL.angle;
    }
}

TEST_F( ResampleTest, RotationEdgeCases )
{
    const eim_ByteImage sourceL = imageOf( noise( 6, 4, 9 ) );
    eim_ByteImage imageL;
    // By 0: an exact copy.
    imageL.rotate( sourceL, 0.0f, 2, 2 );
    EXPECT_TRUE( imageL == sourceL );
    // A centre outside is moved to the nearest edge pixel.
    eim_ByteImage clampedL, edgeL;
    // Each axis is clamped on its own: in the 6 x 4 image, -5 becomes 0 and 40 becomes 3.
    clampedL.rotate( sourceL, 0.6f, -5, 40 );
    edgeL.rotate( sourceL, 0.6f, 0, 3 );
    EXPECT_TRUE( clampedL == edgeL );
    // Positions below 0 sample the opposite side: half a turn about the
    // corner (0, 0) maps (x, y) to (-x, -y).
    imageL.rotate( byteImage( 3, { 1, 2, 3 } ), 3.14159274f, 0, 0 );
    // Columns 0, 1 and 2 read positions 0, -1 and -2, which wrap to 0, 2 and 1. The image has a
    // single row, so both row taps are that row and the small error in the sine has no effect.
    EXPECT_EQ( pixelsOf( imageL ), ( std::vector< int >{ 1, 3, 2 } ) );
    // A strongly non-square image turned a quarter reaches several periods
    // outside: the full modulo keeps every tap inside.
    const Grey longL = noise( 40, 2, 3 );
    imageL.rotate( imageOf( longL ), 1.57079637f, 39, 0 );
    // The source position is (39 - y, x - 39). 80 is a multiple of both 40 and 2, so adding it
    // makes the value non-negative without changing the remainder: x = 0 gives 41 % 2 = 1.
    for( int32 yL = 0; yL < 2; ++yL )
        for( int32 xL = 0; xL < 40; ++xL )
            ASSERT_EQ( imageL.data()[ yL * 40 + xL ], longL.at( ( 39 - yL + 80 ) % 40, ( xL - 39 + 80 ) % 2 ) ) << xL;
    // Rotating itself, and refusals.
    eim_ByteImage selfL = byteImage( 3, { 1, 2, 3 } );
    selfL.rotate( selfL, 3.14159274f, 0, 0 );
    // The same result as with a separate destination, so the source pixels are still intact when
    // they are read.
    EXPECT_EQ( pixelsOf( selfL ), ( std::vector< int >{ 1, 3, 2 } ) );
    EXPECT_EQ( errorText( [ & ] { imageL.rotate( FloatStandIn( 1, { 1.0f } ), 0.5f, 0, 0 ); } ),
               "ert_Error rotate: only eim_ByteImage allowed as first argument" );
    // An empty source has no edge pixel to move the centre to and no period to wrap by. The result
    // is empty too, though imageL held 40 x 2 pixels before.
    imageL.rotate( eim_ByteImage(), 0.5f, 3, 3 );
    EXPECT_EQ( imageL.size(), 0 );
    // A NaN angle samples nothing outside the image.
    imageL.rotate( sourceL, std::nanf( "" ), 1, 1 );
    // NaN fails every ordered comparison, so a test such as position < 0 does not catch it. The
    // pixel values are left unchecked; the image must only come back with the source's width.
    EXPECT_EQ( imageL.width(), 6 );
}

} // namespace
