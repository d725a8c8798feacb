/*
 * Checks the bilinear rescale of byte images, which works in fixed point with 16 fraction bits:
 * first between two rows, then between two columns, truncating after each pass. Small results are
 * worked out by hand, larger ones are compared with a plain reference, and the fast row and column
 * kernels are compared with their portable versions. The remaining tests cover refused arguments,
 * which must leave the destination as it was, empty images, and block allocations, which must stay
 * at zero once the scratch and destination have been used.
 */
#include "v_LocalFeature/ScaleByteImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "Basic/Memory.h"
#include "Image/ByteImage.h"
#include "ScanImages.h"
#include "support/ErrorText.h"

namespace
{

// Fills the image row by row. The list must hold at least width times height values, and each is
// cut to its low 8 bits.
eim_ByteImage imageOf( int32 widthA, int32 heightA, const std::vector< int32 >& pixelsA )
{
    eim_ByteImage imageL( widthA, heightA );
    for( int32 iL = 0; iL < widthA * heightA; ++iL ) imageL.data()[ iL ] = uint8( pixelsA[ size_t( iL ) ] );
    return imageL;
}

// The rescale written pixel by pixel from its rules, in 64 bits, without the
// kernels' tables and row buffer: the right neighbour of the last column is
// the last column itself.
std::vector< int32 > referenceScale( const eim_ByteImage& srcA, double factorA, int32& widthA, int32& heightA )
{
    // Source pixels per output pixel, times 65536 and truncated: 1.37 gives 89784. The factor must
    // make this at least 1, because the sizes are divided by it.
    const int64 stepL = int64( factorA * 65536.0 );
    const int64 wL = srcA.width();
    const int64 hL = srcA.height();
    // Only whole steps that fit into the source count: 7 columns at 1.37 give 458752 / 89784 = 5.
    widthA = int32( uint64( wL * 65536 ) / uint64( stepL ) );
    heightA = int32( uint64( hL * 65536 ) / uint64( stepL ) );
    const auto pixelL = [ & ]( int64 xA, int64 yA ) { return int64( srcA.data()[ yA * wL + xA ] ); };
    std::vector< int32 > outL;
    for( int64 yL = 0; yL < heightA; ++yL )
    {
        // The row position in the source splits into a whole row and a fraction out of 65536. The
        // row below is held at the last row, so the bottom edge mixes that row with itself.
        const int64 qL = yL * stepL;
        const int64 fyL = qL % 65536;
        const int64 r0L = std::min( qL / 65536, hL - 1 );
        const int64 r1L = std::min( qL / 65536 + 1, hL - 1 );
        for( int64 xL = 0; xL < widthA; ++xL )
        {
            const int64 pL = xL * stepL;
            const int64 fxL = pL % 65536;
            // Needs no limit: the last output starts at least one step before the source's end, so
            // the column is at most wL - 1. Only its right neighbour can fall outside.
            const int64 c0L = pL / 65536;
            const int64 c1L = std::min( c0L + 1, wL - 1 );
            // The mix carries 16 fraction bits and the division by 1024 leaves 6, so the largest
            // value is 255 * 64 = 16320 and fits the kernels' 16-bit rows. Truncating here, before
            // the columns are mixed, is part of the rule; swapping the passes could change
            // results.
            const int64 leftL = ( ( 65536 - fyL ) * pixelL( c0L, r0L ) + fyL * pixelL( c0L, r1L ) ) / 1024;
            const int64 rightL = ( ( 65536 - fyL ) * pixelL( c1L, r0L ) + fyL * pixelL( c1L, r1L ) ) / 1024;
            // 6 bits from the rows and 16 from the column fraction make the 22 removed here. With
            // 0, 200 over 100, 50 and both fractions 32768, left is 3200 and right 8000, which
            // gives 87.5 and so 87.
            outL.push_back( int32( ( ( 65536 - fxL ) * leftL + fxL * rightL ) / ( int64( 1 ) << 22 ) ) );
        }
    }
    return outL;
}

TEST( ScaleByteImageTest, SmallCasesByHand )
{
    eim_ByteImage dstL;

    // The fraction is 0 at factor 2: every output is the source pixel at
    // (2x, 2y).
    std::vector< int32 > fiveL( 25 );
    for( int32 iL = 0; iL < 25; ++iL ) fiveL[ size_t( iL ) ] = 10 * iL;
    vlf_scaleByteImage( imageOf( 5, 5, fiveL ), 2.0, dstL );
    EXPECT_EQ( dstL.width(), 2 );
    EXPECT_EQ( dstL.height(), 2 );
    // Output 3 is source pixel ( 2, 2 ), number 12, so 120. The fifth row and column are not
    // reached, since 5 / 2 gives 2 outputs.
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int32 >{ 0, 20, 100, 120 } ) );

    // Mixing 0 and 255 half and half truncates, across and down.
    vlf_scaleByteImage( imageOf( 2, 1, { 0, 255 } ), 0.5, dstL );
    // The result is 4 x 2. The single source row is its own lower neighbour, so both output rows
    // are equal.
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int32 >{ 0, 127, 255, 255, 0, 127, 255, 255 } ) );
    vlf_scaleByteImage( imageOf( 1, 2, { 255, 0 } ), 0.5, dstL );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int32 >{ 255, 255, 127, 127, 0, 0, 0, 0 } ) );

    // Factor 1.5 on three equal rows: output 1 is halfway between 100 and
    // 201, 150.5 truncated.
    vlf_scaleByteImage( imageOf( 3, 3, { 0, 100, 201, 0, 100, 201, 0, 100, 201 } ), 1.5, dstL );
    EXPECT_EQ( pixelsOf( dstL ), ( std::vector< int32 >{ 0, 150, 0, 150 } ) );

    // Doubling a 2 x 2 image: the last row and column repeat the source's
    // last ones; the vertical pass keeps 6 fraction bits (87.5 -> 87).
    vlf_scaleByteImage( imageOf( 2, 2, { 0, 200, 100, 50 } ), 0.5, dstL );
    EXPECT_EQ( dstL.width(), 4 );
    EXPECT_EQ( dstL.height(), 4 );
    EXPECT_EQ( pixelsOf( dstL ),
               ( std::vector< int32 >{ 0, 100, 200, 200, 50, 87, 125, 125, 100, 75, 50, 50, 100, 75, 50, 50 } ) );
}

TEST( ScaleByteImageTest, SizesFollowTheStep )
{
    // Sizes are truncated, not rounded: 640 / 3.5 is 182.86 and gives 182. A side below one whole
    // step becomes 0 without an error, as with 1 x 1 at 1.0001, and so does a factor as large as
    // 1e300, whose step would not fit 64 bits.
    struct Case
    {
        int32 width, height;
        double factor;
        int32 outWidth, outHeight;
    };
    const Case casesL[] = {
        { 640, 480, 3.5, 182, 137 }, { 640, 480, 1.0, 640, 480 },  { 640, 480, 2.0, 320, 240 },
        { 640, 480, 0.5, 1280, 960 }, { 7, 3, 1.37, 5, 2 },        { 1, 1, 1.0001, 0, 0 },
        { 3, 1, 1e300, 0, 0 },       { 640, 480, 0.9 * std::sqrt( 2.0 ), 502, 377 },
    };
    for( const Case& caseL : casesL )
    {
        eim_ByteImage dstL;
        vlf_scaleByteImage( eim_ByteImage( caseL.width, caseL.height ), caseL.factor, dstL );
        EXPECT_EQ( dstL.width(), caseL.outWidth ) << caseL.factor;
        EXPECT_EQ( dstL.height(), caseL.outHeight ) << caseL.factor;
    }
}

TEST( ScaleByteImageTest, FactorOneReproducesTheImage )
{
    const eim_ByteImage srcL = randomImage( 37, 23, 5 );
    eim_ByteImage dstL;
    // The step is exactly 65536, so all fractions are 0 and each pixel is only scaled by 64 and
    // back, with nothing lost.
    vlf_scaleByteImage( srcL, 1.0, dstL );
    EXPECT_EQ( pixelsOf( dstL ), pixelsOf( srcL ) );
}

TEST( ScaleByteImageTest, EqualsTheRulesPixelByPixel )
{
    // Factors such as 1 / 3 have a step that is cut: 21845, so output 3 lies at 65535, still in
    // column 0 with the largest fraction, and not at column 1.
    const double factorsL[] = { 1.37, 2.0, 3.5, 0.5, 0.73, 1.0, 0.9 * std::sqrt( 2.0 ), 0.9 * std::pow( 2.0, 5.0 / 3.0 ),
                                3.4999, 1.0 / 3.0 };
    // Single rows and columns make every neighbour along that side the pixel itself; the odd sizes
    // leave remainders.
    const int32 sizesL[][ 2 ] = { { 640, 480 }, { 33, 17 }, { 1, 9 }, { 9, 1 }, { 2, 2 }, { 100, 3 } };
    uint32 seedL = 1;
    for( const auto& sizeL : sizesL )
        for( double factorL : factorsL )
        {
            const eim_ByteImage srcL = randomImage( sizeL[ 0 ], sizeL[ 1 ], seedL++ );
            int32 wL = 0, hL = 0;
            const std::vector< int32 > expectedL = referenceScale( srcL, factorL, wL, hL );
            eim_ByteImage dstL;
            vlf_scaleByteImage( srcL, factorL, dstL );
            // The sizes must match first, since the pixel lists can only be compared position by
            // position on the same grid.
            ASSERT_EQ( dstL.width(), wL );
            ASSERT_EQ( dstL.height(), hL );
            EXPECT_EQ( pixelsOf( dstL ), expectedL ) << sizeL[ 0 ] << " x " << sizeL[ 1 ] << " by " << factorL;
        }
}

// At column 65536 the position is 65536 * 65536 = 2^32, which is 0 in 32 bits and would start
// again at column 0. The 70000 columns put 4464 of them in that range.
TEST( ScaleByteImageTest, ColumnPositionsDoNotWrapOnWideImages )
{
    // step x x leaves 32 bits from column 65536 on at factor 1.
    const eim_ByteImage srcL = randomImage( 70000, 1, 9 );
    eim_ByteImage dstL;
    vlf_scaleByteImage( srcL, 1.0, dstL );
    EXPECT_EQ( pixelsOf( dstL ), pixelsOf( srcL ) );
}

TEST( ScaleByteImageTest, VectorAndPortableKernelsAgree )
{
    // The fixed seed repeats the same rows, fractions and columns on each run.
    std::mt19937 rngL( 3 );
    // Random rows, white ones (the largest sums) and stripes of 0 and 255.
    for( int32 widthL : { 1, 15, 16, 17, 640, 1001 } )
    {
        for( int32 kindL : { 0, 1, 2 } )
        {
            std::vector< uint8 > r0L( static_cast< size_t >( widthL ) ), r1L( static_cast< size_t >( widthL ) );
            for( int32 xL = 0; xL < widthL; ++xL )
            {
                // Kind 0 is random, 1 is white and 2 striped. Stripes of period 2 in one row and 3
                // in the other bring all four pairings of 0 and 255 within the first four columns.
                r0L[ size_t( xL ) ] = kindL == 0 ? uint8( rngL() ) : ( kindL == 1 || xL % 2 == 0 ? 255 : 0 );
                r1L[ size_t( xL ) ] = kindL == 0 ? uint8( rngL() ) : ( kindL == 1 || xL % 3 == 0 ? 255 : 0 );
            }
            for( uint32 fyL : { 0u, 1u, 32768u, 65535u, uint32( rngL() & 0xFFFF ) } )
            {
                // One slot more than the width, for the right neighbour of the last column. The
                // comparison covers it too, so both kernels must leave the same value there.
                std::vector< uint16 > fastL( size_t( widthL ) + 1 ), plainL( size_t( widthL ) + 1 );
                vlf_scaleRows( r0L.data(), r1L.data(), widthL, fyL, fastL.data() );
                vlf_scaleRowsPortable( r0L.data(), r1L.data(), widthL, fyL, plainL.data() );
                EXPECT_EQ( fastL, plainL ) << widthL << " " << fyL;

                // Rising columns with steps from 0 to 9 (taps within the vector
                // body's window and beyond it), fractions of the whole range.
                std::vector< int32 > indexL, fractionL;
                for( int32 xL = 0; xL < widthL; xL += int32( rngL() % 10 ) )
                {
                    // The first column is 0, so there is at least one output, and the loop
                    // condition keeps each index below the width. A step of 0 repeats a column, as
                    // enlarging does.
                    indexL.push_back( xL );
                    const uint32 pickL = rngL();
                    // A quarter of the fractions are the largest value, a quarter are 0, and the
                    // rest come from the upper 16 bits of the draw.
                    fractionL.push_back( pickL % 4 == 0 ? 65535 : ( pickL % 4 == 1 ? 0 : int32( pickL >> 16 ) ) );
                }
                const int32 outL = int32( indexL.size() );
                // Working space for the fast kernel only; it must be longer than the row by
                // vlf_PAIR_PADDING.
                std::vector< uint32 > pairsL( size_t( widthL + vlf_PAIR_PADDING ) );
                std::vector< uint8 > fastOutL( static_cast< size_t >( outL ) ), plainOutL( static_cast< size_t >( outL ) );
                // Both column kernels read the portable row, so a difference in the row pass
                // cannot show up as one here.
                vlf_scaleColumns( plainL.data(), widthL, indexL.data(), fractionL.data(), outL, pairsL.data(), fastOutL.data() );
                vlf_scaleColumnsPortable( plainL.data(), indexL.data(), fractionL.data(), outL, plainOutL.data() );
                EXPECT_EQ( fastOutL, plainOutL ) << widthL << " " << fyL;
            }
        }
    }
}

TEST( ScaleByteImageTest, BadFactorsAndOversizedResultsRaiseAndLeaveTheDestination )
{
    struct Case
    {
        int32 width;
        double factor;
        const char* text;
    };
    const double nanL = std::numeric_limits< double >::quiet_NaN();
    const double infL = std::numeric_limits< double >::infinity();
    // The step decides which error comes: 1e-6 * 65536 is 0.07 and truncates to 0, while 2e-5 *
    // 65536 is 1.3 and truncates to 1, which is valid but asks for more columns than an int32 can
    // count.
    const Case casesL[] = {
        { 4, nanL, "is not a finite value above 0" },  { 4, infL, "is not a finite value above 0" },
        { 4, -infL, "is not a finite value above 0" }, { 4, 0.0, "is not a finite value above 0" },
        { 4, -1.0, "is not a finite value above 0" },  { 4, 1e-6, "gives a step of 0" },
        // A step of 1 on 40000 columns: 2621440000 outputs.
        { 40000, 2e-5, "has more than" },
    };
    for( const Case& caseL : casesL )
    {
        // Starts with known pixels, so that a resize or write before the arguments are checked
        // would be noticed.
        eim_ByteImage dstL = randomImage( 3, 2, 1 );
        const std::vector< int32 > beforeL = pixelsOf( dstL );
        const std::string textL = errorText( [ & ] { vlf_scaleByteImage( eim_ByteImage( caseL.width, 1 ), caseL.factor, dstL ); } );
        EXPECT_NE( textL.find( "vlf_scaleByteImage" ), std::string::npos ) << textL;
        EXPECT_NE( textL.find( caseL.text ), std::string::npos ) << textL;
        EXPECT_EQ( dstL.width(), 3 );
        EXPECT_EQ( pixelsOf( dstL ), beforeL );
    }

    // Scaling in place is refused, as the output would replace pixels that are still to be read.
    eim_ByteImage sameL = randomImage( 4, 4, 2 );
    EXPECT_NE( errorText( [ & ] { vlf_scaleByteImage( sameL, 2.0, sameL ); } ).find( "source and destination are the same image" ),
               std::string::npos );
}

TEST( ScaleByteImageTest, AnEmptySourceGivesAnEmptyResult )
{
    for( const auto& sizeL : { std::pair< int32, int32 >{ 0, 5 }, { 5, 0 }, { 0, 0 } } )
    {
        // The destination starts with 9 pixels, so a call that merely returned early would fail.
        eim_ByteImage dstL = randomImage( 3, 3, 4 );
        vlf_scaleByteImage( eim_ByteImage( sizeL.first, sizeL.second ), 0.5, dstL );
        EXPECT_EQ( dstL.size(), 0 );
    }
}

TEST( ScaleByteImageTest, AHugeSideWithoutPixelsTakesNoTables )
{
    // 2e9 x 0 by 1.37: the 1.46e9 column taps and the row of 2e9 values were
    // made for no output row (seconds, and gigabytes); now nothing is
    // allocated and the result keeps the other side.
    for( const auto& caseL : { std::pair< int32, int32 >{ 2000000000, 0 }, { 0, 2000000000 } } )
    {
        eim_ByteImage srcL;
        // Sets the two sides only; their product is 0, so no pixel memory of that length is
        // needed.
        srcL.size( caseL.first, caseL.second );
        eim_ByteImage dstL;
        vlf_ScaleScratch scratchL;
        // Read after the images and scratch exist, so the difference counts the rescale alone.
        const int64 beforeL = ert_blockAllocations();
        vlf_scaleByteImage( srcL, 1.37, dstL, scratchL );
        EXPECT_EQ( ert_blockAllocations(), beforeL );
        // The shift is done in 64 bits because 2000000000 * 65536 is far beyond 32. The quotient,
        // about 1.46e9, fits an int32 again, and the empty side stays 0.
        EXPECT_EQ( dstL.width(), int32( ( uint64( caseL.first ) << 16 ) / uint64( 1.37 * 65536 ) ) );
        EXPECT_EQ( dstL.height(), int32( ( uint64( caseL.second ) << 16 ) / uint64( 1.37 * 65536 ) ) );
    }
}

TEST( ScaleByteImageTest, RepeatedCallsWithScratchAllocateNothing )
{
    const eim_ByteImage srcL = randomImage( 64, 48, 6 );
    eim_ByteImage dstL;
    vlf_ScaleScratch scratchL;
    // The first call may allocate: it brings the scratch and the 46 x 35 destination to size.
    // Counting starts after it.
    vlf_scaleByteImage( srcL, 1.37, dstL, scratchL );
    const int64 beforeL = ert_blockAllocations();
    vlf_scaleByteImage( srcL, 1.37, dstL, scratchL );
    // Factor 2 gives 32 x 24, smaller than before, so the memory already held must be reused
    // rather than replaced.
    vlf_scaleByteImage( srcL, 2.0, dstL, scratchL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}

} // namespace
