// The camera frame's resampling: the halving and doubling of planes against
// numpy, changes of the chroma ratio, halving whole frames, the repeated
// halving and the rescale against a reference written here from the rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Image/Colour.h"
#include "Image/SegmLCByteImage.h"
#include "ImageSupport.h"
#include "fixtures/FrameFixtures.h"

namespace
{

class FrameResampleTest : public ImageTest
{
};

// Takes ints so that tests can write plain literals; the casts keep only the low eight bits of
// each value.
ebs_UVByte p( int uA, int vA )
{
    return ebs_UVByte( uint8( uA ), uint8( vA ) );
}

// Widens the bytes to int so that a failed comparison prints numbers and not characters. The
// pointer must have at least countA readable bytes behind it.
std::vector< int > bytesOf( const uint8* bytesA, size_t countA )
{
    return std::vector< int >( bytesA, bytesA + countA );
}

std::vector< int > bytesOf( const eim_UVByteImage& imageA )
{
    // Views the pairs as a flat run of bytes, two for each pair. This relies on ebs_UVByte being
    // exactly two bytes without padding; otherwise the count in the next line would not fit the
    // buffer.
    const uint8* bytesL = reinterpret_cast< const uint8* >( imageA.data() );
    return bytesOf( bytesL, 2 * size_t( imageA.size() ) );
}

std::vector< int > bytesOf( const eim_ByteImage& imageA )
{
    return bytesOf( imageA.data(), size_t( imageA.size() ) );
}

// Fills a plane from a linear congruential generator, so the same seed gives the same pixels on
// each run. The sequence is carried in seedA, which is a copy, and the caller's value stays as it
// was. A plane without pixels skips the loop.
eim_UVByteImage noisePairs( int32 widthA, int32 heightA, uint32 seedA )
{
    eim_UVByteImage imageL;
    imageL.size( widthA, heightA );
    for( ebs_UVByte& pL : imageL )
    {
        // Unsigned arithmetic wraps at 32 bits by definition, which the generator needs. The two
        // bytes of a pair come from the top half of the state, because the low bits of such a
        // generator repeat after short periods.
        seedA = seedA * 1664525u + 1013904223u;
        pL = p( int( seedA >> 24 ), int( ( seedA >> 16 ) & 255 ) );
    }
    return imageL;
}

TEST_F( FrameResampleTest, PlanesMatchNumpy )
{
    for( const fixtures::PlaneCase& caseL : fixtures::planes )
    {
        const int32 wL = caseL.width, hL = caseL.height;
        // Halved sizes round up, doubled ones are exact. A 3 x 3 plane of two channels expects 2 *
        // 2 * 2 = 8 bytes after halving and 4 * 3 * 3 * 2 = 72 after doubling. The counts must
        // match the fixture arrays, which are read through bare pointers.
        const size_t halfL = size_t( ( wL + 1 ) / 2 ) * ( ( hL + 1 ) / 2 ) * caseL.channels;
        const size_t doubleL = size_t( 4 ) * wL * hL * caseL.channels;
        const std::string whatL = std::to_string( wL ) + "x" + std::to_string( hL ) + " of " + std::to_string( caseL.channels );
        for( eim_YuvSampleType typeL : { eim_YUV_SAMPLE_BOX, eim_YUV_SAMPLE_FILTER } )
        {
            const uint8* expectL = typeL == eim_YUV_SAMPLE_BOX ? caseL.boxHalved : caseL.filterHalved;
            // Planes of one channel are checked for halving only and leave through the continue;
            // the doubling below is called on pairs.
            if( caseL.channels == 1 )
            {
                const eim_ByteImage srcL = byteImageOf( caseL.pixels, wL, hL );
                eim_ByteImage dstL;
                eim_SegmLCByteImage::downsampleBy2( srcL, dstL, typeL );
                EXPECT_EQ( dstL.width(), ( wL + 1 ) / 2 ) << whatL;
                EXPECT_EQ( bytesOf( dstL ), bytesOf( expectL, halfL ) ) << whatL << " type " << typeL;
                continue;
            }
            const eim_UVByteImage srcL = uvImageOf( caseL.pixels, wL, hL );
            eim_UVByteImage dstL;
            eim_SegmLCByteImage::downsampleBy2( srcL, dstL, typeL );
            EXPECT_EQ( bytesOf( dstL ), bytesOf( expectL, halfL ) ) << whatL << " type " << typeL;
            // Doubling writes to a plane of its own, because the box form refuses to work in
            // place, as PlaneRefusals checks.
            eim_UVByteImage upL;
            eim_SegmLCByteImage::upsampleBy2( srcL, upL, typeL );
            EXPECT_EQ( upL.width(), 2 * wL );
            EXPECT_EQ( bytesOf( upL ),
                       bytesOf( typeL == eim_YUV_SAMPLE_BOX ? caseL.boxDoubled : caseL.filterDoubled, doubleL ) )
                << whatL << " type " << typeL;
        }
        // The filtered forms work in place.
        if( caseL.channels == 2 )
        {
            eim_UVByteImage planeL = uvImageOf( caseL.pixels, wL, hL );
            eim_SegmLCByteImage::downsampleBy2( planeL, planeL, eim_YUV_SAMPLE_FILTER );
            EXPECT_EQ( bytesOf( planeL ), bytesOf( caseL.filterHalved, halfL ) ) << whatL;
            // The plane is built afresh, since the halving in place has just overwritten it with
            // fewer pairs.
            planeL = uvImageOf( caseL.pixels, wL, hL );
            eim_SegmLCByteImage::upsampleBy2( planeL, planeL, eim_YUV_SAMPLE_FILTER );
            EXPECT_EQ( bytesOf( planeL ), bytesOf( caseL.filterDoubled, doubleL ) ) << whatL;
        }
    }
}

TEST_F( FrameResampleTest, HalvingByHand )
{
    // Box halving of 3 x 3: a mean of four, two pair means, the corner.
    eim_ByteImage halfL;
    eim_SegmLCByteImage::downsampleBy2( byteImage( 3, { 1, 2, 10, 3, 5, 20, 7, 9, 100 } ), halfL, eim_YUV_SAMPLE_BOX );
    // The mean of four is cut and not rounded: 1 + 2 + 3 + 5 = 11 gives 2, although 11 / 4 is
    // 2.75. The pairs are 10 and 20 giving 15, and 7 and 9 giving 8; the corner 100 has no
    // neighbour left.
    EXPECT_EQ( pixelsOf( halfL ), ( std::vector< int >{ 2, 15, 8, 100 } ) );
    // Filtered halving of 10, 20, 30, 40 gives 20 and 36; of an odd row the
    // last output is the last input.
    eim_SegmLCByteImage::downsampleBy2( byteImage( 4, { 10, 20, 30, 40 } ), halfL, eim_YUV_SAMPLE_FILTER );
    // The same destination held 2 x 2 pixels before, so two values here also show that the call
    // sets its size anew.
    EXPECT_EQ( pixelsOf( halfL ), ( std::vector< int >{ 20, 36 } ) );
    eim_SegmLCByteImage::downsampleBy2( byteImage( 3, { 10, 20, 30 } ), halfL, eim_YUV_SAMPLE_FILTER );
    EXPECT_EQ( pixelsOf( halfL ), ( std::vector< int >{ 20, 30 } ) );
    // Box doubling then box halving gives the plane back.
    const eim_UVByteImage planeL = noisePairs( 5, 3, 9 );
    eim_UVByteImage upL, backL;
    eim_SegmLCByteImage::upsampleBy2( planeL, upL, eim_YUV_SAMPLE_BOX );
    eim_SegmLCByteImage::downsampleBy2( upL, backL, eim_YUV_SAMPLE_BOX );
    // The 5 x 3 plane doubles to 10 x 6, even both ways, so the halving meets only full blocks of
    // four. Equality needs each block to average back to its source pair without loss from the
    // cut.
    EXPECT_TRUE( backL == planeL );
    // Planes with one dimension 0 stay without pixels.
    eim_SegmLCByteImage::downsampleBy2( eim_UVByteImage( 0, 3 ), backL, eim_YUV_SAMPLE_FILTER );
    // The sizes are still computed when there is nothing to filter: 0 x 3 becomes 0 x 2, with the
    // height rounded up.
    EXPECT_EQ( backL.width(), 0 );
    EXPECT_EQ( backL.height(), 2 );
    eim_SegmLCByteImage::upsampleBy2( eim_UVByteImage( 3, 0 ), backL, eim_YUV_SAMPLE_FILTER );
    // In the same way 3 x 0 becomes 6 x 0, which must not lead to a read of a first row.
    EXPECT_EQ( backL.width(), 6 );
    EXPECT_EQ( backL.size(), 0 );
}

TEST_F( FrameResampleTest, PlaneRefusals )
{
    eim_UVByteImage planeL = noisePairs( 2, 2, 3 );
    eim_ByteImage greyL = byteImage( 2, { 1, 2 } );
    const std::string byteSigL =
        "ert_Error eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage&, eim_ByteImage&, const eim_YuvSampleType& ): ";
    const std::string uvSigL =
        "ert_Error eim_SegmLCByteImage::downsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const "
        "eim_YuvSampleType& ): ";
    const std::string upSigL =
        "ert_Error eim_SegmLCByteImage::upsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const "
        "eim_YuvSampleType& ): ";
    // The last three rows break two rules at once, with one image as source and destination and an
    // undefined type. They expect the complaint about the type, which fixes the order of the
    // checks: first the type, then the identity. The lambdas hold references, so they must run
    // while greyL and planeL live.
    const struct
    {
        std::string text;
        std::function< void() > call;
    } casesL[] = {
        { byteSigL + "dst and src image are identical",
          [ & ] { eim_SegmLCByteImage::downsampleBy2( greyL, greyL, eim_YUV_SAMPLE_BOX ); } },
        { uvSigL + "dst and src image are identical",
          [ & ] { eim_SegmLCByteImage::downsampleBy2( planeL, planeL, eim_YUV_SAMPLE_BOX ); } },
        { upSigL + "dst and src image are identical",
          [ & ] { eim_SegmLCByteImage::upsampleBy2( planeL, planeL, eim_YUV_SAMPLE_BOX ); } },
        { byteSigL + "undefined UV sample type",
          [ & ] { eim_SegmLCByteImage::downsampleBy2( greyL, greyL, eim_YuvSampleType( 3 ) ); } },
        { uvSigL + "undefined UV sample type",
          [ & ] { eim_SegmLCByteImage::downsampleBy2( planeL, planeL, eim_YuvSampleType( 0 ) ); } },
        { upSigL + "undefined UV sample type",
          [ & ] { eim_SegmLCByteImage::upsampleBy2( planeL, planeL, eim_YuvSampleType( 7 ) ); } },
    };
    for( const auto& caseL : casesL ) EXPECT_EQ( errorText( caseL.call ), caseL.text );
    // A plane wrapped over another's pixels is the same buffer.
    eim_ByteImage viewL;
    // The view is a different image object on greyL's memory, so comparing the addresses of the
    // objects would not find the overlap; the pixels have to be compared. greyL must not be
    // resized or destroyed while the view is in use.
    viewL.wrap( greyL.data(), 2, 1 );
    EXPECT_EQ( errorText( [ & ] { eim_SegmLCByteImage::downsampleBy2( greyL, viewL, eim_YUV_SAMPLE_BOX ); } ),
               byteSigL + "dst and src image are identical" );
    // The refusals must come before the first write, so the grey plane still has its values after
    // all the calls above.
    EXPECT_EQ( pixelsOf( greyL ), ( std::vector< int >{ 1, 2 } ) );
}

TEST_F( FrameResampleTest, DeterminingTheRatio )
{
    // The rows fit one rule: the ratio is the smallest at which the chroma plane covers the frame
    // in both directions. For 8 x 8 beside 2 x 4, ratio 1 would need 4 columns, so the answer is 2
    // although the height already fits at 1. For 5 x 5 with offsets of 1, ratio 1 needs (5 + 1) /
    // 2 = 3 columns and ratio 2 needs 6 / 4 rounded up, which is 2. A plane that is too large, as
    // 7 x 7 beside 4 x 4, stays at 0.
    const struct
    {
        int32 yWidth, yHeight, uvWidth, uvHeight, offsetX, offsetY, ratio;
    } casesL[] = {
        { 64, 48, 32, 24, 0, 0, 1 },     { 64, 48, 64, 48, 0, 0, 0 },     { 65, 48, 33, 24, 0, 0, 1 },
        { 8, 8, 2, 4, 0, 0, 2 },         { 5, 5, 2, 2, 1, 1, 2 },         { 0, 0, 0, 0, 0, 0, 0 },
        { 4, 4, 7, 7, 0, 0, 0 },
    };
    for( const auto& caseL : casesL )
    {
        // The frame starts at ratio 4, which no row expects, so a call that left the ratio alone
        // would fail.
        eim_SegmLCByteImage frameL = frameOf( noiseImage( caseL.yWidth, caseL.yHeight, 1 ),
                                              noisePairs( caseL.uvWidth, caseL.uvHeight, 2 ), 4, caseL.offsetX, caseL.offsetY );
        frameL.determineLog2SizeRatio();
        EXPECT_EQ( frameL.log2SizeRatio(), caseL.ratio ) << caseL.yWidth << " " << caseL.uvWidth;
    }
    // A chroma plane without pixels beside pixels, and offsets that no ratio
    // up to 16 reaches (the search would not end), are inconsistent.
    const struct
    {
        int32 yWidth, yHeight, uvWidth, uvHeight, ratio, offsetX;
    } refusedL[] = { { 4, 4, 0, 4, 0, 0 }, { 0, 0, 0, 0, 4, 5 } };
    for( const auto& caseL : refusedL )
    {
        // The frame is first made with a chroma plane of the luminance size; the bad size from the
        // row is set only afterwards, through the reference that uvImage() gives.
        eim_SegmLCByteImage frameL =
            frameOf( noiseImage( caseL.yWidth, caseL.yHeight, 1 ), noisePairs( caseL.yWidth, caseL.yHeight, 2 ),
                     caseL.ratio, caseL.offsetX, 0 );
        // The chroma plane changed behind the frame (a joined plane, say).
        frameL.uvImage().size( caseL.uvWidth, caseL.uvHeight );
        // The message gives both sizes as they are at the call, so the expected text is put
        // together from the row and not from the planes the frame was made with.
        EXPECT_EQ( errorText( [ & ] { frameL.determineLog2SizeRatio(); } ),
                   "ert_Error void eim_SegmLCByteImage::determineLog2SizeRatio(): Y image size " +
                       std::to_string( caseL.yWidth ) + "x" + std::to_string( caseL.yHeight ) + " / UV image size " +
                       std::to_string( caseL.uvWidth ) + "x" + std::to_string( caseL.uvHeight ) + " is inconsistent" );
    }
}

TEST_F( FrameResampleTest, ChangingTheRatio )
{
    // Halvings and doublings against the plane functions.
    const eim_ByteImage yL = noiseImage( 16, 8, 4 );
    const eim_UVByteImage uvL = noisePairs( 16, 8, 5 );
    for( eim_YuvSampleType typeL : { eim_YUV_SAMPLE_BOX, eim_YUV_SAMPLE_FILTER } )
    {
        // Both planes are 16 x 8 and no ratio is passed, so the frame starts at full chroma
        // resolution.
        eim_SegmLCByteImage frameL = frameOf( yL, uvL );
        frameL.log2SizeRatio( 1, typeL );
        eim_UVByteImage expectL;
        eim_SegmLCByteImage::downsampleBy2( uvL, expectL, typeL );
        EXPECT_EQ( frameL.log2SizeRatio(), 1 );
        EXPECT_TRUE( frameL.uvImage() == expectL ) << typeL;
        // Three steps: the first and the last by the type, the middle one box.
        frameL = frameOf( yL, uvL );
        frameL.log2SizeRatio( 3, typeL );
        // Two planes take turns as source and destination, because the box step may not write to
        // its own source. The sizes run 16 x 8, 8 x 4, 4 x 2 and 2 x 1, and the final result lands
        // in aL again.
        eim_UVByteImage aL, bL;
        eim_SegmLCByteImage::downsampleBy2( uvL, aL, typeL );
        eim_SegmLCByteImage::downsampleBy2( aL, bL, eim_YUV_SAMPLE_BOX );
        eim_SegmLCByteImage::downsampleBy2( bL, aL, typeL );
        EXPECT_TRUE( frameL.uvImage() == aL ) << typeL;
        // Back to full resolution the same way with doublings.
        const eim_UVByteImage quarterL( frameL.uvImage() );
        // The copy in quarterL has to be taken before this call, which replaces the frame's chroma
        // plane. The expected result is then built from the copy in three doublings, from 2 x 1
        // back to 16 x 8.
        frameL.log2SizeRatio( 0, typeL );
        eim_SegmLCByteImage::upsampleBy2( quarterL, aL, typeL );
        eim_SegmLCByteImage::upsampleBy2( aL, bL, eim_YUV_SAMPLE_BOX );
        eim_SegmLCByteImage::upsampleBy2( bL, aL, typeL );
        EXPECT_TRUE( frameL.uvImage() == aL ) << typeL;
        EXPECT_EQ( frameL.log2SizeRatio(), 0 );
    }
    // With offsets the doubled plane is cut where the frame starts: every
    // luminance pixel keeps its pair under box doubling.
    const eim_SegmLCByteImage shiftedL = frameOf( noiseImage( 5, 3, 6 ), noisePairs( 2, 2, 7 ), 2, 3, 1 );
    // Works on a copy, because shiftedL has to keep its old planes for the comparison of colours
    // below.
    eim_SegmLCByteImage frameL = shiftedL;
    // The offset of 3 counts luminance pixels in blocks of four. After one doubling the blocks are
    // two wide, so one whole column is cut and 3 - 2 = 1 remains as the offset. The doubled plane
    // has 4 columns, of which 3 are kept, just what (5 + 1) / 2 needs. Luminance pixel 1 shows it:
    // before, (1 + 3) / 4 is column 1; now (1 + 1) / 2 is column 1 of the cut plane, a copy of the
    // old column 1.
    frameL.log2SizeRatio( 1, eim_YUV_SAMPLE_BOX );
    EXPECT_EQ( frameL.uvOffsetX(), 1 );
    EXPECT_EQ( frameL.uvOffsetY(), 1 );
    EXPECT_EQ( frameL.uvImage().width(), 3 );
    // Comparing colours tests the pairing as a whole: the luminance does not change, so equal
    // colours mean that the pixels still find matching pairs in spite of the new plane size and
    // offsets.
    eim_TmplImage< ebs_RGBByte > beforeL, afterL;
    shiftedL.toRGB( beforeL );
    frameL.toRGB( afterL );
    EXPECT_EQ( std::vector< ebs_RGBByte >( beforeL.begin(), beforeL.end() ),
               std::vector< ebs_RGBByte >( afterL.begin(), afterL.end() ) );
    // The second doubling uses up the rest of the offset: 2 * 3 = 6 columns less the one before
    // the frame's start leaves 5, the luminance width.
    frameL.log2SizeRatio( 0, eim_YUV_SAMPLE_BOX );
    frameL.toRGB( afterL );
    EXPECT_EQ( std::vector< ebs_RGBByte >( beforeL.begin(), beforeL.end() ),
               std::vector< ebs_RGBByte >( afterL.begin(), afterL.end() ) );
    EXPECT_EQ( frameL.uvImage().width(), 5 );

    // An empty plane only records the ratio; negative ratios and ratios
    // beyond 16 are refused on every frame; undefined types are refused.
    eim_SegmLCByteImage emptyL;
    emptyL.log2SizeRatio( 3 );
    EXPECT_EQ( emptyL.log2SizeRatio(), 3 );
    // One frame is empty and the other has pixels, so the range check has to come before the
    // shortcut for empty planes.
    for( eim_SegmLCByteImage* targetL : { &emptyL, &frameL } )
    {
        EXPECT_EQ( errorText( [ & ] { targetL->log2SizeRatio( -1 ); } ),
                   "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32 ): log2( size ratio ) must be >= 0" );
        EXPECT_EQ( errorText( [ & ] { targetL->log2SizeRatio( 17 ); } ),
                   "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32 ): log2( size ratio ) must be at most 16" );
    }
    // The frame is at ratio 0 and has pixels, so going to 1 would need a real halving of the
    // undefined type.
    EXPECT_EQ( errorText( [ & ] { frameL.log2SizeRatio( 1, eim_YuvSampleType( 9 ) ); } ),
               "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32, const eim_YuvSampleType& ): undefined UV sample "
               "type" );
    // A chroma plane larger than the frame needs cannot go down by a halving.
    frameL = frameOf( noiseImage( 4, 4, 1 ), noisePairs( 7, 7, 2 ) );
    // determineLog2SizeRatio accepts 7 x 7 beside 4 x 4 as ratio 0, but the change of ratio
    // compares the halved plane with the size needed: 7 halves to 4 rounded up, while 4 luminance
    // pixels at ratio 1 need 2.
    EXPECT_EQ( errorText( [ & ] { frameL.log2SizeRatio( 1 ); } ),
               "ert_Error eim_SegmLCByteImage::log2SizeRatio( int32 ): downsampled uv image size 4x4 is different from "
               "2x2 : something is wrong " );
}

TEST_F( FrameResampleTest, HalvingWholeFrames )
{
    // Without offsets both planes halve.
    const eim_SegmLCByteImage sourceL = frameOf( noiseImage( 8, 6, 1 ), noisePairs( 4, 3, 2 ), 1 );
    eim_SegmLCByteImage halfL;
    halfL.downsampleBy2( sourceL, eim_YUV_SAMPLE_BOX );
    eim_ByteImage yL;
    eim_UVByteImage uvL;
    eim_SegmLCByteImage::downsampleBy2( sourceL.yImage(), yL, eim_YUV_SAMPLE_BOX );
    eim_SegmLCByteImage::downsampleBy2( sourceL.uvImage(), uvL, eim_YUV_SAMPLE_BOX );
    // Halving both planes leaves their relation alone: luminance goes from 8 x 6 to 4 x 3, chroma
    // from 4 x 3 to 2 x 2, and 4 x 3 at ratio 1 needs just 2 x 2.
    EXPECT_EQ( halfL.log2SizeRatio(), 1 );
    EXPECT_TRUE( halfL.yImage() == yL );
    EXPECT_TRUE( halfL.uvImage() == uvL );
    // The text names the function for byte planes, so a frame halved into itself is refused by the
    // luminance step and not by a check of the whole frame.
    EXPECT_EQ( errorText( [ & ] { halfL.downsampleBy2( halfL, eim_YUV_SAMPLE_BOX ); } ),
               "ert_Error eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage&, eim_ByteImage&, const "
               "eim_YuvSampleType& ): dst and src image are identical" );
    // With offsets through full resolution; the source stays as it was.
    const eim_SegmLCByteImage shiftedL = frameOf( noiseImage( 7, 5, 3 ), noisePairs( 4, 3, 4 ), 1, 1, 1 );
    // A copy to compare with afterwards: the way through full resolution changes a chroma plane,
    // and that must not be the one of the source.
    const eim_SegmLCByteImage keptL( shiftedL );
    // halfL still holds the result of the first halving, so its old sizes must not show in the new
    // one: 7 x 5 rounds up to 4 x 3.
    halfL.downsampleBy2( shiftedL, eim_YUV_SAMPLE_FILTER );
    EXPECT_TRUE( shiftedL == keptL );
    EXPECT_EQ( halfL.width(), 4 );
    EXPECT_EQ( halfL.height(), 3 );
    EXPECT_EQ( halfL.log2SizeRatio(), 1 );
    EXPECT_EQ( halfL.uvImage().width(), halfL.requiredUVWidth() );
    EXPECT_EQ( errorText( [ & ] { halfL.downsampleBy2( shiftedL, eim_YuvSampleType( 4 ) ); } ),
               "ert_Error eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage&, eim_ByteImage&, const "
               "eim_YuvSampleType& ): undefined UV sample type" );
}

// ---------------------------------------------------------------- rescale

struct Planes
{
    // This size holds for all three channels, so a frame can be put in this form only at full
    // chroma resolution.
    int32 width = 0, height = 0;
    // Each channel is a flat run of rows without gaps, width values to a row. They are ints so
    // that sums of pixels need no casts.
    std::vector< int > channels[ 3 ]; // Y, u, v
    // Reads row by row without a range check: in a plane 5 wide, column 2 of row 1 is index 7.
    // Callers keep the position inside.
    int at( int32 cA, int32 xA, int32 yA ) const { return channels[ cA ][ size_t( yA ) * width + xA ]; }
};

// Splits the pairs into two channels in the order in which the plane is walked. The frame must
// have as many pairs as luminance pixels; with fewer, later reads by luminance position would run
// past the end of u and v.
Planes planesOf( const eim_SegmLCByteImage& frameA )
{
    Planes pL{ frameA.width(), frameA.height(), {} };
    pL.channels[ 0 ] = pixelsOf( frameA.yImage() );
    for( const ebs_UVByte& qL : frameA.uvImage() )
    {
        pL.channels[ 1 ].push_back( qL.u );
        pL.channels[ 2 ].push_back( qL.v );
    }
    return pL;
}

// The rescale of a frame at full chroma resolution, from the rules: the
// section clipped to the source, pair averages while at least twice the
// target, then the bilinear rule with running float positions.
Planes referenceRescale( const Planes& srcA, const ets_IntRect& sectionA, int32 widthA, int32 heightA, int32& lostXA,
                         int32& lostYA )
{
    // The upper corner is exclusive, so sizes are plain differences. The section from (-5, -5) to
    // (30, 50) in a 40 x 30 source becomes (0, 0) to (30, 30). The section must overlap the source
    // and the target must be at least 1 x 1; nothing here handles other input.
    ets_IntRect sL;
    sL.intersection( sectionA, ets_IntRect( 0, 0, srcA.width, srcA.height ) );
    Planes wL{ sL.vecMaxE.xE - sL.vecMinE.xE, sL.vecMaxE.yE - sL.vecMinE.yE, {} };
    for( int32 cL = 0; cL < 3; ++cL )
        for( int32 yL = 0; yL < wL.height; ++yL )
            for( int32 xL = 0; xL < wL.width; ++xL )
                wL.channels[ cL ].push_back( srcA.at( cL, sL.vecMinE.xE + xL, sL.vecMinE.yE + yL ) );
    lostXA = lostYA = 0;
    // The size compared with twice the target is that of the clipped section, while the second
    // condition takes the section as the caller gave it. A target width of 0 would keep this loop
    // running forever, since 0 >= 0 holds.
    for( int32 iL = 0; wL.width >= 2 * widthA && sectionA.vecMaxE.xE - sectionA.vecMinE.xE > widthA; ++iL )
    {
        // An odd width loses its last column, which after iL halvings stands for 1 << iL source
        // columns. With 35 columns and a target of 7, 35 goes to 17 and loses 1, then 17 goes to 8
        // and loses 2: together 3, and 8 * 4 + 3 = 35.
        if( wL.width % 2 ) lostXA += 1 << iL;
        Planes hL{ wL.width / 2, wL.height, {} };
        // Each pair average rounds a half upwards, and it does so at each step. The axes therefore
        // cannot be swapped: the block 0 0 over 1 3 gives 1 with the width halved first, but 2
        // with the height first.
        for( int32 cL = 0; cL < 3; ++cL )
            for( int32 yL = 0; yL < hL.height; ++yL )
                for( int32 xL = 0; xL < hL.width; ++xL )
                    hL.channels[ cL ].push_back( ( wL.at( cL, 2 * xL, yL ) + wL.at( cL, 2 * xL + 1, yL ) + 1 ) >> 1 );
        wL = hL;
    }
    // Rows follow only when the width is done, on the planes the first loop left, with the same
    // conditions and the same count of lost rows.
    for( int32 iL = 0; wL.height >= 2 * heightA && sectionA.vecMaxE.yE - sectionA.vecMinE.yE > heightA; ++iL )
    {
        if( wL.height % 2 ) lostYA += 1 << iL;
        Planes hL{ wL.width, wL.height / 2, {} };
        for( int32 cL = 0; cL < 3; ++cL )
            for( int32 yL = 0; yL < hL.height; ++yL )
                for( int32 xL = 0; xL < hL.width; ++xL )
                    hL.channels[ cL ].push_back( ( wL.at( cL, xL, 2 * yL ) + wL.at( cL, xL, 2 * yL + 1 ) + 1 ) >> 1 );
        wL = hL;
    }
    // The halvings alone can reach the target, as in 13 x 5 to 3 x 5 by way of 6 columns; then
    // nothing is interpolated.
    if( wL.width == widthA && wL.height == heightA ) return wL;
    // Distance between two samples on the source axis, for nA source and mA target pixels.
    // Shrinking takes the reciprocal of the factor. Enlarging spreads the samples from the first
    // to the last pixel: 2 to 3 gives 1 / 2, so positions 0, 0.5 and 1. In that case mA is at
    // least 2, so the divisor is not 0.
    auto stepL = []( int32 nA, int32 mA ) {
        const float fL = float( mA ) / float( nA );
        return fL < 1.0f ? 1.0f / fL : ( fL > 1.0f ? float( nA - 1 ) / float( mA - 1 ) : 1.0f );
    };
    // One axis: index and weight of the next pixel.
    auto tapL = []( float sA, int32 nA, int32& iA, float& wA ) {
        // The cast cuts the position to the left pixel, and the weight is what remains: position
        // 0.5 gives pixel 0 and 1.5 - 1 = 0.5 for its neighbour.
        iA = int32( sA );
        const int32 i1L = int32( sA + 1.0f );
        wA = i1L == iA ? 0.0f : ( sA + 1.0f ) - float( i1L );
        // On the last pixel there is no right neighbour. Stepping back by one and giving the
        // neighbour the full weight reads the same pixel without leaving the plane: with 2 pixels,
        // position 1 becomes index 0 and weight 1. With a single pixel the index becomes -1, which
        // the sampling loop replaces by 0.
        if( i1L >= nA && iA >= nA - 1 )
        {
            iA -= 1;
            wA = 1.0f;
        }
    };
    Planes oL{ widthA, heightA, {} };
    for( int32 cL = 0; cL < 3; ++cL ) oL.channels[ cL ].resize( size_t( widthA ) * heightA );
    float syL = 0.0f;
    // Positions are summed up step by step and not computed as index times step. Float rounding
    // builds up differently in the two ways, and the comparison with the frame's own rescale is
    // exact. The column position starts again at 0 for each row.
    for( int32 jL = 0; jL < heightA; ++jL, syL += stepL( wL.height, heightA ) )
    {
        int32 iyL;
        float wyL;
        tapL( syL, wL.height, iyL, wyL );
        float sxL = 0.0f;
        for( int32 iL = 0; iL < widthA; ++iL, sxL += stepL( wL.width, widthA ) )
        {
            int32 ixL;
            float wxL;
            tapL( sxL, wL.width, ixL, wxL );
            // A frame one pixel wide (high) uses that pixel alone.
            const int32 x0L = wL.width == 1 ? 0 : ixL, x1L = wL.width == 1 ? 0 : ixL + 1;
            const int32 y0L = wL.height == 1 ? 0 : iyL, y1L = wL.height == 1 ? 0 : iyL + 1;
            for( int32 cL = 0; cL < 3; ++cL )
            {
                // Blends along the row first, in both rows, and then between the rows.
                const float topL = float( wL.at( cL, x0L, y0L ) ) * ( 1.0f - wxL ) + float( wL.at( cL, x1L, y0L ) ) * wxL;
                const float bottomL =
                    float( wL.at( cL, x0L, y1L ) ) * ( 1.0f - wxL ) + float( wL.at( cL, x1L, y1L ) ) * wxL;
                // The cast cuts the fraction: halfway between 10 and 21 the result is 15. Rounding
                // here would make many pixels differ by one.
                const int32 vL = int32( bottomL * wyL + topL * ( 1.0f - wyL ) );
                oL.channels[ cL ][ size_t( jL ) * widthA + iL ] = vL < 0 ? 0 : ( vL > 255 ? 255 : vL );
            }
        }
    }
    return oL;
}

TEST_F( FrameResampleTest, RescaleMatchesTheReference )
{
    // The rows cover halving alone (13 to 3, 40 x 30 to 20 x 15), enlarging, shrinking one axis
    // while the other grows (35 x 25 to 7 x 40), a section that reaches beyond the source, and
    // sources one pixel wide or high.
    const struct
    {
        int32 width, height;
        ets_IntRect section;
        int32 targetWidth, targetHeight;
    } casesL[] = {
        { 13, 5, ets_IntRect( 0, 0, 13, 5 ), 3, 5 },    { 2, 2, ets_IntRect( 0, 0, 2, 2 ), 3, 3 },
        { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 29, 21 }, { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 55, 41 },
        { 40, 30, ets_IntRect( 0, 0, 40, 30 ), 20, 15 }, { 40, 30, ets_IntRect( 3, 2, 38, 27 ), 7, 40 },
        { 40, 30, ets_IntRect( -5, -5, 30, 50 ), 11, 9 }, { 1, 1, ets_IntRect( 0, 0, 1, 1 ), 3, 2 },
        { 1, 7, ets_IntRect( 0, 0, 1, 7 ), 4, 3 },       { 7, 1, ets_IntRect( 0, 0, 7, 1 ), 2, 5 },
        { 401, 3, ets_IntRect( 0, 0, 401, 3 ), 100, 3 },
    };
    for( const auto& caseL : casesL )
    {
        // Both planes get the full size, as planesOf needs, and different seeds, so channels that
        // were mixed up would show.
        const eim_SegmLCByteImage sourceL =
            frameOf( noiseImage( caseL.width, caseL.height, uint32( caseL.width ) ),
                     noisePairs( caseL.width, caseL.height, uint32( caseL.height + 3 ) ) );
        int32 lostXL = 0, lostYL = 0;
        const Planes expectL =
            referenceRescale( planesOf( sourceL ), caseL.section, caseL.targetWidth, caseL.targetHeight, lostXL, lostYL );
        eim_SegmLCByteImage frameL;
        const ets_IntRect coveredL = frameL.rescale( sourceL, caseL.section, caseL.targetWidth, caseL.targetHeight );
        const std::string whatL = std::to_string( caseL.width ) + "x" + std::to_string( caseL.height ) + " to " +
                                  std::to_string( caseL.targetWidth ) + "x" + std::to_string( caseL.targetHeight );
        const Planes gotL = planesOf( frameL );
        // The sizes are asserted, since comparing channels of different shapes would tell nothing
        // useful.
        ASSERT_EQ( gotL.width, caseL.targetWidth ) << whatL;
        ASSERT_EQ( gotL.height, caseL.targetHeight ) << whatL;
        for( int32 cL = 0; cL < 3; ++cL ) EXPECT_EQ( gotL.channels[ cL ], expectL.channels[ cL ] ) << whatL << " " << cL;
        // The covered rectangle is the requested section less the lost columns and rows, and it is
        // not clipped: for the section down to 50 in a source 30 high, 50 is expected, because 30
        // rows halve to 15 without loss.
        EXPECT_EQ( coveredL.vecMaxE.xE, caseL.section.vecMaxE.xE - lostXL ) << whatL;
        EXPECT_EQ( coveredL.vecMaxE.yE, caseL.section.vecMaxE.yE - lostYL ) << whatL;
        EXPECT_EQ( frameL.log2SizeRatio(), 0 );
    }
}

TEST_F( FrameResampleTest, RescaleTraps )
{
    const char* sigL = "eim_SegmLCByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 )";
    // A source at ratio 1: brought to full resolution first (its chroma plane
    // has a quarter of the pixels the luminance indices would read).
    const eim_SegmLCByteImage halfL = frameOf( noiseImage( 8, 8, 1 ), noisePairs( 4, 4, 2 ), 1 );
    eim_SegmLCByteImage fullL( halfL );
    // The expected result fixes the box type for this step: rescaling the doubled copy must give
    // what rescaling the ratio 1 frame gives.
    fullL.log2SizeRatio( 0, eim_YUV_SAMPLE_BOX );
    eim_SegmLCByteImage aL, bL;
    aL.rescale( halfL, 5, 3 );
    bL.rescale( fullL, 5, 3 );
    EXPECT_TRUE( aL == bL );
    // This frame at ratio 1 is written at ratio 0, and rescaling itself
    // works.
    eim_SegmLCByteImage selfL( halfL );
    // Source and destination are one object here, so the source pixels must be read or kept before
    // the destination gets its new size.
    selfL.rescale( selfL, 5, 3 );
    EXPECT_TRUE( selfL == bL );
    // A target without area gives an empty frame (the halving would never
    // end); negative targets raise; only frames are taken.
    aL.rescale( halfL, 0, 5 );
    EXPECT_EQ( aL.size(), 0 );
    // This section has height but no width, as its left and right edges are both 2; the target of
    // 3 x 3 is not filled.
    aL.rescale( halfL, ets_IntRect( 2, 2, 2, 4 ), 3, 3 );
    EXPECT_EQ( aL.size(), 0 );
    EXPECT_EQ( errorText( [ & ] { aL.rescale( halfL, -1, 5 ); } ),
               std::string( "ert_RangeError " ) + sigL + ":\nnegative image size -1 x 5" );
    EXPECT_EQ( errorText( [ & ] { aL.rescale( byteImage( 1, { 1 } ), 1, 1 ); } ),
               std::string( "ert_Error " ) + sigL + ": only color image types are supported" );
    // A section beside the source: black without colour.
    aL.rescale( halfL, ets_IntRect( 20, 0, 24, 4 ), 2, 1 );
    // The section starts at column 20 of a source 8 wide, so no pixel overlaps, yet the frame
    // still gets the 2 x 1 target size.
    EXPECT_EQ( pixelsOf( aL.yImage() ), ( std::vector< int >{ 0, 0 } ) );
    EXPECT_EQ( pairsOf( aL.uvImage() ), ( std::vector< ebs_UVByte >{ p( 128, 128 ), p( 128, 128 ) } ) );
}

TEST_F( FrameResampleTest, RepeatedHalving )
{
    // 401 -> 200 -> 100 drops one column; the result ends in the work frame
    // (seen through rescale to the same width).
    const eim_SegmLCByteImage sourceL = frameOf( noiseImage( 401, 2, 3 ), noisePairs( 401, 2, 4 ) );
    eim_SegmLCByteImage frameL;
    const ets_IntRect coveredL = frameL.rescale( sourceL, 100, 2 );
    // 401 is odd at the first halving and 200 is even at the second, so just one column is lost
    // from the right edge.
    EXPECT_EQ( coveredL.vecMaxE.xE, 400 );
    EXPECT_EQ( frameL.width(), 100 );
    // The step refuses frames below full chroma resolution and unsized
    // destinations.
    eim_SegmLCByteImage halfL = frameOf( noiseImage( 4, 4, 1 ), noisePairs( 2, 2, 2 ), 1 );
    eim_SegmLCByteImage fullL = frameOf( noiseImage( 4, 4, 1 ), noisePairs( 4, 4, 2 ) );
    eim_SegmLCByteImage dstL;
    EXPECT_EQ( errorText( [ & ] { halfL.sampleWidthDown( 2 ); } ),
               "ert_Error eim_SegmLCByteImage::sampleWidthDown( int32 ): uvOffsets and logSizeRatio must be zero\n" );
    // The call goes through a frame at full resolution, and the refusal concerns the source passed
    // in, so the check is on the argument.
    EXPECT_EQ( errorText( [ & ] { fullL.sampleHeightDownBy2( halfL, dstL ); } ),
               "ert_Error eim_SegmLCByteImage::sampleHeightDownBy2( const eim_SegmLCByteImage&, eim_SegmLCByteImage& ): "
               "uvOffsets and logSizeRatio must be zero\n" );
    // The step does not size its destination: the caller must give it half the width and the same
    // height beforehand, as the size( 2, 4 ) further down does.
    EXPECT_EQ( errorText( [ & ] { fullL.sampleWidthDownBy2( fullL, dstL ); } ),
               "ert_Error eim_SegmLCByteImage::sampleWidthDownBy2( const eim_SegmLCByteImage&, eim_SegmLCByteImage& ):\nthe "
               "destination of 0x0 pixels is not sized to 2x4" );
    EXPECT_EQ( errorText( [ & ] { fullL.sampleWidthDown( 0 ); } ),
               "ert_RangeError eim_SegmLCByteImage::sampleWidthDown( int32 ):\nwidthA = 0 must be at least 1" );
    dstL.size( 2, 4 );
    fullL.sampleWidthDownBy2( fullL, dstL );
    // The same pair average as in the reference, with halves rounded upwards. The pair at index 1
    // of the destination comes from source pairs 2 and 3.
    EXPECT_EQ( dstL.yImage().data()[ 0 ], uint8( ( fullL.yImage().data()[ 0 ] + fullL.yImage().data()[ 1 ] + 1 ) >> 1 ) );
    EXPECT_EQ( dstL.uvImage().data()[ 1 ].v,
               uint8( ( fullL.uvImage().data()[ 2 ].v + fullL.uvImage().data()[ 3 ].v + 1 ) >> 1 ) );
}

} // namespace
