// The camera frame: its layout, joining planes, assignments, copies, mirrors
// and its colours against numpy.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Graphics/PixelAccess.h"
#include "Image/Colour.h"
#include "Image/SegmLCByteImage.h"
#include "Basic/TypedArr.h"
#include "ImageSupport.h"
#include "fixtures/FrameFixtures.h"

namespace
{

// Checks the camera frame class, which pairs a luminance plane with a chroma plane that may be
// coarser by a power of two, given by a ratio and two offsets. Small planes filled with counting
// values go into a frame by joining, assigning, copying or reading stored text, and the tests then
// compare exact pixels, pairs, layout numbers and error texts. Joined planes stay shared with
// their holder, so some tests change a plane through the holder afterwards and look at how the
// frame reacts. Colour results are compared with stored fixture values or with a few pairs worked
// out by hand. The anonymous namespace keeps the helpers local to this test program unit.
class FrameTest : public ImageTest
{
};

// The casts wrap modulo 256, so patterns may run past either end of a byte: p( 256, -1 ) is the
// pair (0, 255).
ebs_UVByte p( int uA, int vA )
{
    return ebs_UVByte( uint8( uA ), uint8( vA ) );
}

// A plane held by an object pointer, as a data carrier holds it.
template< class T >
ebs_ObjectPtr held( const T& imageA )
{
    // The pointer ends up with an image of its own built from imageA, so callers may pass a
    // temporary and still use the result afterwards.
    ebs_ObjectPtr ptrL;
    ert_holdNew< T >( ptrL, imageA );
    return ptrL;
}

// Values count up row by row from firstA, so a pixel's value tells where it came from: in a 6x4
// image row 1 starts at 6 and the pixel at (1, 1) holds 7. Beyond 255 the count starts again at 0,
// which the 640x480 planes do many times.
eim_ByteImage greyOfSize( int32 widthA, int32 heightA, int32 firstA = 0 )
{
    eim_ByteImage imageL;
    imageL.size( widthA, heightA );
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = uint8( firstA + iL );
    return imageL;
}

// Pair i is (firstA + i, 200 - i). One member rises while the other falls, so both a moved pair
// and a pair with its members exchanged show up; with firstA 0, index 2 gives (2, 198). The second
// member wraps to 255 once i exceeds 200.
eim_UVByteImage pairsOfSize( int32 widthA, int32 heightA, int32 firstA = 0 )
{
    eim_UVByteImage imageL;
    imageL.size( widthA, heightA );
    for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = p( firstA + iL, 200 - iL );
    return imageL;
}

TEST_F( FrameTest, NewFramesAndTheirState )
{
    eim_SegmLCByteImage frameL;
    EXPECT_EQ( frameL.imageType(), eim_SEGM_LC_BYTE_IMAGE );
    EXPECT_EQ( frameL.containerType(), 0 );
    EXPECT_EQ( frameL.width(), 0 );
    EXPECT_EQ( frameL.log2SizeRatio(), 0 );
    EXPECT_EQ( errorText( [ & ] { frameL.ownData(); } ),
               "ert_NotImplementedError bool eim_SegmLCByteImage::ownData() const: not implemented, use yOwnData() or "
               "uvOwnData() instead" );
    EXPECT_EQ( errorText( [ & ] { frameL.allocatedSize(); } ),
               "ert_NotImplementedError int32 eim_SegmLCByteImage::allocatedSize() const: not implemented, doesn't make "
               "much sense here" );
    // At ratio 0 the chroma plane is as wide as the luminance plane, hence 5 pairs for 5 pixels.
    // size() without arguments counts luminance pixels, 5 * 3 = 15, and leaves the pairs out.
    frameL.size( 5, 3 );
    EXPECT_EQ( frameL.size(), 15 );
    EXPECT_EQ( frameL.uvImage().width(), 5 );
    EXPECT_TRUE( frameL.yOwnData() && frameL.uvOwnData() );
    // One call on the frame has to reach both planes, so each is asked separately.
    frameL.exactSize( true );
    EXPECT_TRUE( frameL.yImage().exactSize() && frameL.uvImage().exactSize() );
    // The rest of the interface keeps its defaults.
    EXPECT_EQ( errorText( [ & ] { frameL.rotate( frameL, 0.5f, 0, 0 ); } ),
               "ert_NotImplementedError rotate( const eim_Image&, float, int32, int32 ) not implemented for "
               "'eim_SegmLCByteImage'" );
    EXPECT_EQ( errorText( [ & ] {
                   egr_Bitmap bitmapL;
                   frameL.convertTo( bitmapL );
               } ),
               "ert_NotImplementedError egr_Bitmap& eim_Image::convertTo( egr_Bitmap& bitmapA ) const: not implemented "
               "for 'eim_SegmLCByteImage'" );
}

TEST_F( FrameTest, RequiredChromaSizes )
{
    // The expected width is ( width + offset + 2^ratio - 1 ) >> ratio, rounding up so that a
    // partly covered pair still counts. For 13 pixels at ratio 2 and offset 3 that is 19 >> 2 = 4.
    // An empty row with an offset still needs a pair: ( 0 + 1 + 3 ) >> 2 = 1.
    const struct
    {
        int32 width, ratio, offset, pairs;
    } casesL[] = {
        { 641, 1, 0, 321 }, { 640, 1, 1, 321 }, { 640, 1, 0, 320 }, { 640, 0, 0, 640 }, { 13, 2, 3, 4 },
        { 12, 2, 3, 4 },    { 1, 3, 7, 1 },     { 0, 2, 1, 1 },     { 0, 0, 0, 0 },
    };
    for( const auto& caseL : casesL )
    {
        // A frame with the layout: a stored one.
        eim_SegmLCByteImage frameL;
        // The text carries empty planes, so what the frame takes from it is the ratio and the
        // offsets. The later call to size must keep these and derive the chroma width from them.
        readInto( frameL,
                  frameText( eim_ByteImage(), uvImageOf( nullptr, 0, 0 ), caseL.ratio, caseL.offset, caseL.offset ),
                  esm_IO_ASCII );
        // Sizing comes after reading, because the chroma plane is laid out from the ratio and
        // offset the frame has at that moment. The two checks below then compare the calculated
        // width with the width really given to the plane.
        frameL.size( caseL.width, 1 );
        EXPECT_EQ( frameL.requiredUVWidth(), caseL.pairs ) << caseL.width << " " << caseL.ratio << " " << caseL.offset;
        EXPECT_EQ( frameL.uvImage().width(), caseL.pairs );
    }
}

TEST_F( FrameTest, JoiningPlanesCopiesNoPixel )
{
    const struct
    {
        // In these rows each luminance side equals the chroma side times 2^ratio: 8x4 over 2x1
        // gives ratio 2, as 2 * 4 = 8 and 1 * 4 = 4. Sides of zero are accepted when both planes
        // agree, as in 4x0 over 1x0.
        int32 yWidth, yHeight, uvWidth, uvHeight, ratio;
    } consistentL[] = {
        { 640, 480, 320, 240, 1 }, { 640, 480, 640, 480, 0 }, { 8, 4, 2, 1, 2 },
        { 0, 0, 0, 0, 0 },         { 1, 1, 1, 1, 0 },         { 4, 0, 1, 0, 2 },
    };
    for( const auto& caseL : consistentL )
    {
        // The pointers are kept in named variables because their addresses and reference counts
        // are compared after the join.
        const ebs_ObjectPtr yL = held( greyOfSize( caseL.yWidth, caseL.yHeight ) );
        const ebs_ObjectPtr uvL = held( pairsOfSize( caseL.uvWidth, caseL.uvHeight ) );
        eim_SegmLCByteImage frameL;
        frameL.imagePtr( yL, uvL );
        EXPECT_EQ( frameL.log2SizeRatio(), caseL.ratio ) << caseL.yWidth << " " << caseL.uvWidth;
        EXPECT_EQ( frameL.uvOffsetX(), 0 );
        EXPECT_EQ( static_cast< const ebs_Object* >( &frameL.yImage() ), yL.ptr() );
        EXPECT_EQ( static_cast< const ebs_Object* >( &frameL.uvImage() ), uvL.ptr() );
        // One reference belongs to yL and the other to the frame, which shows that the plane is
        // shared and not duplicated.
        EXPECT_EQ( yL->refCount(), 2 );
    }
    const struct
    {
        // Width and height must lead to the same ratio. 641 over 320 misses by one column, and 480
        // over 241 fails although the widths alone would give ratio 1.
        int32 yWidth, yHeight, uvWidth, uvHeight;
    } inconsistentL[] = {
        { 641, 480, 320, 240 },
        { 640, 480, 320, 241 },
        // A chroma plane without columns has no ratio: raised at once.
        { 1, 1, 0, 1 },
        { 640, 480, 0, 0 },
        // Beyond the largest ratio.
        { 131072, 1, 1, 0 },
    };
    const std::string failL = "ert_Error eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr&, const ebs_ObjectPtr& ): ";
    for( const auto& caseL : inconsistentL )
    {
        eim_SegmLCByteImage frameL;
        // The address of the frame's own plane is noted before the attempt, so that the check
        // after it can tell that a failed join leaves the old plane in place.
        const eim_ByteImage* ownL = &frameL.yImage();
        EXPECT_EQ( errorText( [ & ] {
                       frameL.imagePtr( held( greyOfSize( caseL.yWidth, caseL.yHeight ) ),
                                        held( pairsOfSize( caseL.uvWidth, caseL.uvHeight ) ) );
                   } ),
                   failL + "failed to determine a consistent log2SizeRatio" )
            << caseL.yWidth << " " << caseL.uvWidth;
        EXPECT_EQ( &frameL.yImage(), ownL );
    }
    eim_SegmLCByteImage frameL;
    EXPECT_EQ( errorText( [ & ] { frameL.imagePtr( ebs_ObjectPtr(), held( pairsOfSize( 1, 1 ) ) ); } ),
               failL + "yImagePtrA is 0 or invalid" );
    // A plane of the wrong class gets the same message as a null pointer. The check covers the
    // luminance argument here and the chroma argument below.
    EXPECT_EQ( errorText( [ & ] { frameL.imagePtr( held( pairsOfSize( 1, 1 ) ), held( pairsOfSize( 1, 1 ) ) ); } ),
               failL + "yImagePtrA is 0 or invalid" );
    EXPECT_EQ( errorText( [ & ] { frameL.imagePtr( held( greyOfSize( 1, 1 ) ), held( greyOfSize( 1, 1 ) ) ); } ),
               failL + "uvImagePtrA is 0 or invalid" );

    // The joined frame works on the carrier's planes until free.
    const ebs_ObjectPtr yL = held( greyOfSize( 4, 2 ) );
    const ebs_ObjectPtr uvL = held( pairsOfSize( 2, 1 ) );
    frameL.imagePtr( yL, uvL );
    frameL.mirrorX();
    // The mirror was called on the frame but is read through the holder: row 0 1 2 3 became 3 2 1
    // 0 in the shared plane itself.
    EXPECT_EQ( pixelsOf( *ebs_cast< eim_ByteImage >( yL.ptr() ) ), ( std::vector< int >{ 3, 2, 1, 0, 7, 6, 5, 4 } ) );
    // Freeing drops the frame's reference, so the count falls from 2 to 1 and yL keeps its pixels.
    // The size goes back to 0, but the ratio of 1 found by the join stays.
    frameL.free();
    EXPECT_EQ( yL->refCount(), 1 );
    EXPECT_EQ( frameL.width(), 0 );
    EXPECT_EQ( frameL.log2SizeRatio(), 1 );
}

TEST_F( FrameTest, Assignments )
{
    eim_SegmLCByteImage frameL;
    // A grey image: its pixels and the neutral pair.
    frameL = byteImage( 2, { 10, 20, 30, 40 } );
    EXPECT_EQ( frameL.log2SizeRatio(), 0 );
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 10, 20, 30, 40 } ) );
    // A grey source has no colour, so each of the 4 pixels gets the pair (128, 128), the zero
    // point of both chroma values.
    EXPECT_EQ( pairsOf( frameL.uvImage() ), std::vector< ebs_UVByte >( 4, p( 128, 128 ) ) );
    // ... whose colours are grey again.
    eim_TmplImage< ebs_RGBByte > colourL;
    frameL.toRGB( colourL );
    EXPECT_EQ( colourL.data()[ 3 ], ebs_RGBByte( 40, 40, 40 ) );
    // A colour image at full chroma resolution.
    frameL = RGBStandIn( 2, { { 255, 0, 0 }, { 200, 100, 50 } } );
    // The usual luminance weights 0.299, 0.587 and 0.114 reproduce these numbers: 0.299 * 255 =
    // 76.2 gives 76, and 59.8 + 58.7 + 5.7 = 124.2 gives 124. In the pairs below, the second value
    // of pure red is held at 255, the top of the byte range.
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 76, 124 } ) );
    EXPECT_EQ( pairsOf( frameL.uvImage() ), ( std::vector< ebs_UVByte >{ p( 91, 255 ), p( 92, 195 ) } ) );
    // A frame: both planes, ratio and offsets; a deep copy.
    const eim_SegmLCByteImage sourceL = frameOf( greyOfSize( 3, 3 ), pairsOfSize( 2, 2 ), 1, 1, 0 );
    frameL = sourceL;
    EXPECT_TRUE( frameL == sourceL );
    EXPECT_EQ( frameL.uvOffsetX(), 1 );
    EXPECT_NE( &frameL.yImage(), &sourceL.yImage() );
    const eim_SegmLCByteImage copyL( sourceL );
    EXPECT_TRUE( copyL == sourceL );
    // Assigning a frame to itself must leave planes and layout as they were; releasing the target
    // before reading the source would lose them.
    frameL = frameL;
    EXPECT_TRUE( frameL == sourceL );
    // Equality looks at the layout too.
    EXPECT_FALSE( frameOf( greyOfSize( 3, 3 ), pairsOfSize( 2, 2 ), 1, 0, 0 ) == sourceL );
    // Other kinds are refused by class name.
    EXPECT_EQ( errorText( [ & ] { frameL = pairsOfSize( 1, 1 ); } ),
               "ert_Error eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA ): attempt to copy an "
               "unhandled type 'eim_UVByteImage'" );
    // The cast picks the assignment declared for ebs_Object. The call still arrives in the frame
    // class, whose own signature appears in the message.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( frameL ) = ebs_IntArr(); } ),
               "ert_Error ebs_Object& eim_SegmLCByteImage::operator=( const ebs_Object& objectA ):\ncannot convert "
               "ebs_IntArr into eim_SegmLCByteImage" );
    // A grey image takes a frame's luminance plane.
    eim_ByteImage greyL;
    greyL = sourceL;
    EXPECT_TRUE( greyL == sourceL.yImage() );
}

TEST_F( FrameTest, ColoursMatchNumpyAtEveryLayout )
{
    for( const fixtures::FrameToColour& caseL : fixtures::framesToColour )
    {
        const eim_SegmLCByteImage frameL =
            frameOf( byteImageOf( caseL.y, caseL.width, caseL.height ), uvImageOf( caseL.uv, caseL.uvWidth, caseL.uvHeight ),
                     caseL.ratio, caseL.offsetX, caseL.offsetY );
        eim_TmplImage< ebs_RGBByte > colourL;
        frameL.toRGB( colourL );
        // Both sizes are asserted first, since the loop uses colourL's pixel count to index the
        // fixture, which stores three bytes per pixel. Pixel 2 is read from rgb[ 6 ] to rgb[ 8 ].
        ASSERT_EQ( colourL.width(), caseL.width );
        ASSERT_EQ( colourL.height(), caseL.height );
        for( int32 iL = 0; iL < colourL.size(); ++iL )
            ASSERT_EQ( colourL.data()[ iL ], ebs_RGBByte( caseL.rgb[ 3 * iL ], caseL.rgb[ 3 * iL + 1 ], caseL.rgb[ 3 * iL + 2 ] ) )
                << caseL.width << "x" << caseL.height << " ratio " << caseL.ratio << " at " << iL;
    }
}

TEST_F( FrameTest, ChromaPlanesSmallerThanTheLayoutAreRefused )
{
    // The carrier may resize a joined plane behind the frame's back.
    const ebs_ObjectPtr yL = held( greyOfSize( 4, 4 ) );
    const ebs_ObjectPtr uvL = held( pairsOfSize( 2, 2 ) );
    eim_SegmLCByteImage frameL;
    frameL.imagePtr( yL, uvL );
    // The join was valid, 4x4 over 2x2 at ratio 1, and becomes too narrow only now. The conversion
    // therefore has to compare the plane sizes when it runs and cannot rely on the check made at
    // joining.
    ebs_cast< eim_UVByteImage >( uvL.ptr() )->size( 1, 2 );
    eim_TmplImage< ebs_RGBByte > colourL;
    EXPECT_EQ( errorText( [ & ] { frameL.toRGB( colourL ); } ),
               "ert_Error void eim_SegmLCByteImage::toRGB( eim_TmplImage< ebs_RGBByte >& pixelsA ) const:\nthe chroma plane "
               "of 1x2 pairs is smaller than the 2x2 that a frame of 4x4 at ratio 1 with offsets 0, 0 needs" );
}

// Stands in for a drawing target: it records bitmap draws and ignores the other operations it
// overrides, so a test can read what paint passed on.
class CountingGraphics : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;
    void drawBitmap( int32 xA, int32 yA, int32 wA, int32 hA, const egr_Bitmap& bitmapA, int32, int32, int32,
                     int32 ) const override
    {
        // Only the destination rectangle, the pixel type and the first 32 bits of row 0 are
        // stored. Those bits are taken during the call, so the record does not depend on the
        // bitmap living on.
        callsE.push_back( { xA, yA, wA, hA, int32( bitmapA.pixelType() ), egr_load32( bitmapA.row( 0 ), 0 ) } );
    }
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
    struct Call
    {
        int32 x, y, width, height, type;
        uint32 first;
    };
    // Mutable because drawBitmap is const and the test draws on a const object.
    mutable std::vector< Call > callsE;
};

TEST_F( FrameTest, PaintsAsAColourBitmap )
{
    const CountingGraphics graphicsL;
    // A frame without pixels must not reach drawBitmap at all; the recorder would otherwise read
    // row 0 of a bitmap that has none.
    eim_SegmLCByteImage().paint( graphicsL, 0, 0 );
    EXPECT_TRUE( graphicsL.callsE.empty() );
    eim_SegmLCByteImage frameL;
    frameL = RGBStandIn( 2, { { 200, 100, 50 }, { 0, 0, 0 } } );
    frameL.paint( graphicsL, ets_Int2DVec( 3, 4 ) );
    // Asserted rather than expected, because the lines below index the first call and would read
    // outside the vector if nothing had been drawn.
    ASSERT_EQ( graphicsL.callsE.size(), 1u );
    EXPECT_EQ( graphicsL.callsE[ 0 ].x, 3 );
    EXPECT_EQ( graphicsL.callsE[ 0 ].width, 2 );
    EXPECT_EQ( graphicsL.callsE[ 0 ].type, int32( egr_LONG_RGB ) );
    // (124, 92, 195) converts back to (200, 100, 51).
    EXPECT_EQ( graphicsL.callsE[ 0 ].first, 0xC86433u );
}

TEST_F( FrameTest, SectionCopies )
{
    // A frame at ratio 1: the offsets follow the section, the chroma is
    // taken over as it is.
    const eim_SegmLCByteImage sourceL = frameOf( greyOfSize( 6, 4 ), pairsOfSize( 3, 2 ), 1 );
    eim_SegmLCByteImage frameL;
    // The right and bottom edges are exclusive, so columns 1 to 4 and rows 1 to 3 give 4x3 pixels.
    // The start at (1, 1) lies inside the first pair, which makes both offsets 1, and ( 4 + 1 + 1
    // ) >> 1 = 3 pairs per row means the whole chroma row is still needed.
    frameL.copy( sourceL, ets_IntRect( 1, 1, 5, 4 ) );
    EXPECT_EQ( frameL.width(), 4 );
    EXPECT_EQ( frameL.height(), 3 );
    EXPECT_EQ( frameL.log2SizeRatio(), 1 );
    EXPECT_EQ( frameL.uvOffsetX(), 1 );
    EXPECT_EQ( frameL.uvOffsetY(), 1 );
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 7, 8, 9, 10, 13, 14, 15, 16, 19, 20, 21, 22 } ) );
    EXPECT_EQ( pairsOf( frameL.uvImage() ), pairsOf( pairsOfSize( 3, 2 ) ) );
    // Its colours are those of the same pixels of the source.
    eim_TmplImage< ebs_RGBByte > partL, wholeL;
    // Sections and source are converted separately, and pixel (x, y) of the part must equal pixel
    // (x + 1, y + 1) of the whole. A wrong offset would pair pixels with a neighbour's chroma and
    // show here even if both planes were copied correctly.
    frameL.toRGB( partL );
    sourceL.toRGB( wholeL );
    for( int32 yL = 0; yL < 3; ++yL )
        for( int32 xL = 0; xL < 4; ++xL ) EXPECT_EQ( partL.row( yL )[ xL ], wholeL.row( yL + 1 )[ xL + 1 ] );
    // The section is clipped to the source; outside it the frame is empty.
    frameL.copy( sourceL, ets_IntRect( 4, -3, 9, 2 ) );
    EXPECT_EQ( frameL.width(), 2 );
    EXPECT_EQ( frameL.height(), 2 );
    // Clipping leaves columns 4 and 5 and rows 0 and 1. Column 4 is even and so starts a new pair
    // at ratio 1, which brings the offset back to 0.
    EXPECT_EQ( frameL.uvOffsetX(), 0 );
    frameL.copy( sourceL, ets_IntRect( 10, 0, 12, 2 ) );
    EXPECT_EQ( frameL.size(), 0 );
    // Grey and colour images, and frames at ratio 0, at full resolution.
    frameL.copy( byteImage( 3, { 1, 2, 3, 4, 5, 6 } ), ets_IntRect( 1, 0, 3, 2 ) );
    // The frame had ratio 1 from the copies above; a grey source must reset it to 0.
    EXPECT_EQ( frameL.log2SizeRatio(), 0 );
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 2, 3, 5, 6 } ) );
    EXPECT_EQ( pairsOf( frameL.uvImage() ), std::vector< ebs_UVByte >( 4, p( 128, 128 ) ) );
    frameL.copy( RGBStandIn( 2, { { 0, 0, 0 }, { 200, 100, 50 } } ), ets_IntRect( 1, 0, 2, 1 ) );
    EXPECT_EQ( pairsOf( frameL.uvImage() ), ( std::vector< ebs_UVByte >{ p( 92, 195 ) } ) );
    // Refusals.
    EXPECT_EQ( errorText( [ & ] { frameL.copy( frameL, ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is "
               "the same image" );
    // A chroma plane that does not fit its frame (a joined plane resized).
    const ebs_ObjectPtr yL = held( greyOfSize( 4, 4 ) );
    const ebs_ObjectPtr uvL = held( pairsOfSize( 2, 2 ) );
    eim_SegmLCByteImage joinedL;
    joinedL.imagePtr( yL, uvL );
    // 4x4 at ratio 1 calls for 2x2 pairs. The section copy refuses a plane that is too wide as
    // well, not just one that is too small.
    ebs_cast< eim_UVByteImage >( uvL.ptr() )->size( 3, 2 );
    EXPECT_EQ( errorText( [ & ] { frameL.copy( joinedL, ets_IntRect( 0, 0, 2, 2 ) ); } ),
               "ert_Error eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& ): size of uvImage is not "
               "consistent with size of yImage: 3x2 versus 4x4" );
}

TEST_F( FrameTest, PositionedCopies )
{
    // The two blanks after the last colon belong to the expected text, as the comparison is exact.
    const std::string sigL =
        "ert_Error eim_SegmLCByteImage::copy( int32, int32, const eim_Image&, const ets_IntRect&, const "
        "eim_YuvSampleType& ):  ";
    eim_SegmLCByteImage frameL;
    frameL = byteImage( 3, { 0, 0, 0, 0, 0, 0 } );
    // Clipped to the source and to this frame.
    frameL.copy( 2, 1, byteImage( 2, { 7, 8, 9, 10 } ), ets_IntRect( 0, 0, 2, 2 ), eim_YUV_SAMPLE_BOX );
    // Source pixel (0, 0) lands at column 2 of row 1, index 1 * 3 + 2 = 5. The other three would
    // fall outside the 3x2 frame and are dropped.
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 0, 0, 0, 0, 0, 7 } ) );
    frameL.copy( -1, 0, RGBStandIn( 2, { { 255, 0, 0 }, { 200, 100, 50 } } ), ets_IntRect( 0, 0, 2, 1 ), eim_YUV_SAMPLE_BOX );
    // At target column -1 the red pixel is cut off, and the second source pixel moves to column 0
    // with its luminance 124 and its pair (92, 195).
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 124, 0, 0, 0, 0, 7 } ) );
    EXPECT_EQ( frameL.uvImage().data()[ 0 ], p( 92, 195 ) );
    eim_SegmLCByteImage otherL;
    otherL = RGBStandIn( 1, { { 255, 0, 0 } } );
    frameL.copy( 1, 1, otherL, ets_IntRect( 0, 0, 1, 1 ), eim_YUV_SAMPLE_BOX );
    // Target (1, 1) is index 1 * 3 + 1 = 4 in both planes, since they have equal sizes at ratio 0.
    EXPECT_EQ( frameL.yImage().data()[ 4 ], 76 );
    EXPECT_EQ( frameL.uvImage().data()[ 4 ], p( 91, 255 ) );
    // A source without pixels copies nothing.
    frameL.copy( 0, 0, eim_ByteImage(), ets_IntRect( 0, 0, 5, 5 ), eim_YUV_SAMPLE_BOX );
    const struct
    {
        std::string text;
        // The calls capture the frames by reference and run in the loop below, while those frames
        // still exist. Unlike the empty source above, a source with pixels that misses the target
        // completely is an error.
        std::function< void() > call;
    } refusalsL[] = {
        { sigL + "destination and source is the same image",
          [ & ] { frameL.copy( 0, 0, frameL, ets_IntRect( 0, 0, 1, 1 ), eim_YUV_SAMPLE_BOX ); } },
        { sigL + "no section shared by destination and source rectangle",
          [ & ] { frameL.copy( 5, 0, otherL, ets_IntRect( 0, 0, 1, 1 ), eim_YUV_SAMPLE_BOX ); } },
        { sigL + "instance of imageA 'eim_UVByteImage' is not handled",
          [ & ] { frameL.copy( 0, 0, pairsOfSize( 1, 1 ), ets_IntRect( 0, 0, 1, 1 ), eim_YUV_SAMPLE_BOX ); } },
        { sigL + "uvImage has different size than yImage: 1x1 versus 2x2",
          [ & ] { frameL.copy( 0, 0, frameOf( greyOfSize( 2, 2 ), pairsOfSize( 1, 1 ), 1 ), ets_IntRect( 0, 0, 1, 1 ), eim_YUV_SAMPLE_BOX ); } },
        { sigL + "log2SizeRatioE != 0, do 'log2SizeRatio( 0 )' first!",
          [ & ] {
              // Here the target has the coarser chroma. The source is at ratio 0, so the refusal
              // can come only from the target's ratio.
              eim_SegmLCByteImage halfL = frameOf( greyOfSize( 2, 2 ), pairsOfSize( 1, 1 ), 1 );
              halfL.copy( 0, 0, otherL, ets_IntRect( 0, 0, 1, 1 ), eim_YUV_SAMPLE_BOX );
          } },
    };
    for( const auto& rowL : refusalsL ) EXPECT_EQ( errorText( rowL.call ), rowL.text );
}

TEST_F( FrameTest, MirrorsTurnBothPlanes )
{
    eim_SegmLCByteImage frameL = frameOf( greyOfSize( 2, 2 ), pairsOfSize( 2, 2 ) );
    frameL.mirrorY();
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 2, 3, 0, 1 } ) );
    // The rows 0 1 and 2 3 change places, so pair 2, which is (2, 198), comes first. Checking the
    // chroma too shows that colours move along with their pixels.
    EXPECT_EQ( frameL.uvImage().data()[ 0 ], p( 2, 198 ) );
    frameL.mirrorX();
    EXPECT_EQ( pixelsOf( frameL.yImage() ), ( std::vector< int >{ 3, 2, 1, 0 } ) );
    // Mirroring the already turned frame in x brings pair 3, (3, 197), to the front; both turns
    // together reverse the 2x2 order.
    EXPECT_EQ( frameL.uvImage().data()[ 0 ], p( 3, 197 ) );
}

} // namespace
