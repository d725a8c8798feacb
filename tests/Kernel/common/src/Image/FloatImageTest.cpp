// The float image: conversions, arithmetic, copies with border extension,
// rescaling, rotation, warps, mirrors, painting and stored forms, against
// values worked out by hand from the image rules.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/ObjectPtr.h"
#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Image/FloatImage.h"
#include "Image/UVByteImage.h"
#include "ImageSupport.h"
#include "Tensor/Alt.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/Pipes.h"
#include "support/WarningCapture.h"

namespace
{

class FloatImageTest : public ImageTest
{
};

// Fills the image row by row, the height being the pixel count divided by the width. The width
// must not be 0, and the count must be a multiple of it.
eim_FloatImage floatImage( int32 widthA, std::initializer_list< float > pixelsA )
{
    eim_FloatImage imageL;
    imageL.size( widthA, int32( pixelsA.size() ) / widthA );
    int32 iL = 0;
    for( float pL : pixelsA ) imageL.data()[ iL++ ] = pL;
    return imageL;
}

// A vector can be compared exactly with a list of values and is printed in full when a test fails.
std::vector< float > floatsOf( const eim_FloatImage& imageA )
{
    return std::vector< float >( imageA.begin(), imageA.end() );
}

// For results of interpolation, where rounding rules out exact comparison. The size is asserted
// first so that the loop stays inside both sequences. A failed assertion leaves this helper but
// not the test that called it.
void expectNear( const eim_FloatImage& imageA, const std::vector< float >& expectedA, float tolA )
{
    ASSERT_EQ( imageA.size(), int32( expectedA.size() ) );
    for( size_t iL = 0; iL < expectedA.size(); ++iL ) EXPECT_NEAR( imageA.data()[ iL ], expectedA[ iL ], tolA ) << iL;
}

// Keeps the pixels of the last bitmap painted, widened to int so that failures print numbers and
// not characters. The target place and the source rectangle are ignored.
class GreyRecorder : public egr_Graphics
{
public:
    static constexpr const char* assignSignature = nullptr;
    void drawBitmap( int32, int32, int32, int32, const egr_Bitmap& bitmapA, int32, int32, int32, int32 ) const override
    {
        pixelsE.assign( bitmapA.data(), bitmapA.data() + bitmapA.size() );
    }
    void setColor( uint8, uint8, uint8 ) override {}
    void markPoint( int32, int32, int32 ) const override {}
    void drawCircle( int32, int32, int32 ) const override {}
    mutable std::vector< int > pixelsE;
};

} // namespace

TEST_F( FloatImageTest, AssignmentConvertsAndArithmeticChecksSizesThenTypes )
{
    eim_FloatImage imageL;
    // The cast selects the assignment from a general image, which has to find out the pixel type
    // at run time.
    imageL = static_cast< const eim_Image& >( byteImage( 2, { 0, 255, 7, 9 } ) );
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 0, 255, 7, 9 } ) );
    imageL += floatImage( 2, { 0.5f, 0.5f, 1, 1 } );
    imageL *= static_cast< const eim_Image& >( byteImage( 2, { 2, 2, 2, 2 } ) );
    imageL -= floatImage( 2, { 1, 1, 1, 1 } );
    // The first pixel goes 0, 0.5, 1, 0 through the three steps and the third 7, 8, 16, 15.
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 0, 510, 15, 19 } ) );
    imageL *= 0.5f;
    EXPECT_EQ( imageL.max(), 255 );
    EXPECT_EQ( imageL.min(), 0 );

    // Kept to show at the end that none of the refused operations has changed the image.
    const eim_FloatImage beforeL = imageL;
    EXPECT_EQ( errorText( [ & ] { imageL += floatImage( 3, { 1, 2, 3, 4, 5, 6 } ); } ),
               "ert_RangeError eim_Image& eim_FloatImage::operator+=( const eim_Image& imageA ): sizes do not fit" );
    // Has the same 2 x 2 size as imageL, so the size check passes and the pixel type is what gets
    // refused.
    const eim_UVByteImage uvL = uvImage( 2, { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 } } );
    EXPECT_EQ( errorText( [ & ] { imageL += uvL; } ),
               "ert_Error eim_Image& eim_FloatImage::operator+=( const eim_Image& imageA ): attempt to add an unknown type" );
    EXPECT_EQ( errorText( [ & ] { imageL *= static_cast< const eim_Image& >( uvL ); } ),
               "ert_Error eim_Image& eim_FloatImage::operator*=( const eim_Image& imageA ): attempt to multiply with an "
               "unknown type" );
    EXPECT_EQ( errorText( [ & ] { imageL = static_cast< const eim_Image& >( uvL ); } ),
               "ert_Error eim_FloatImage::operator=( const eim_Image& ): attempt to copy an unknown type" );
    EXPECT_TRUE( imageL == beforeL );
    // Equality by float ==: a NaN is unequal to itself.
    eim_FloatImage nanL = floatImage( 1, { std::nanf( "" ) } );
    // The copy holds the same NaN, so the inequality comes from the comparison and not from
    // different contents.
    EXPECT_FALSE( nanL == eim_FloatImage( nanL ) );
    EXPECT_FALSE( static_cast< const ebs_Object& >( imageL ) == byteImage( 2, { 0, 255, 7, 9 } ) );
}

TEST_F( FloatImageTest, CopiesExtendTheSourceAtItsBorders )
{
    const eim_FloatImage srcL = floatImage( 2, { 7, 8, 9, 10 } );
    eim_FloatImage imageL = floatImage( 5, { 0, 0, 0, 0, 0 } );
    // The right and lower edges of a rectangle are exclusive, so this one covers columns -2 to 1.
    // The columns -2 and -1 take the edge pixel 7, then 7 and 8 follow. The fifth target pixel is
    // not covered and stays 0.
    imageL.copy( 0, 0, srcL, ets_IntRect( -2, 0, 2, 1 ) );
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 7, 7, 7, 8, 0 } ) );
    // Outside on every side the nearest edge pixel, corners included.
    eim_FloatImage sectionL;
    // This form sizes the target to the rectangle, here 4 x 4, reaching one pixel beyond the 2 x 2
    // source on each side.
    sectionL.copy( srcL, ets_IntRect( -1, -1, 3, 3 ) );
    EXPECT_EQ( floatsOf( sectionL ), ( std::vector< float >{ 7, 7, 8, 8, 7, 7, 8, 8, 9, 9, 10, 10, 9, 9, 10, 10 } ) );
    // Three pixels starting at -3 end before column 0. This is an error, whereas a start just past
    // the right edge, as in the next call, is accepted and copies nothing.
    EXPECT_EQ( errorText( [ & ] { imageL.copy( -3, 0, srcL, ets_IntRect( 0, 0, 3, 1 ) ); } ),
               "ert_Error eim_FloatImage::copy( int32, int32, const eim_Image& ): no section shared by destination and "
               "source rectangle" );
    imageL.copy( 5, 0, srcL, ets_IntRect( 0, 0, 3, 1 ) ); // starts at the width: nothing
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 7, 7, 7, 8, 0 } ) );
    // An empty source has no edge pixel to extend, so the target keeps its contents.
    imageL.copy( 0, 0, eim_FloatImage(), ets_IntRect( 0, 0, 3, 1 ) );
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 7, 7, 7, 8, 0 } ) );
    eim_FloatImage fromEmptyL;
    // With an empty source the section still takes the size of the rectangle.
    fromEmptyL.copy( eim_FloatImage(), ets_IntRect( 0, 0, 3, 2 ) );
    EXPECT_EQ( fromEmptyL.width(), 3 );
    EXPECT_EQ( fromEmptyL.height(), 2 );
    EXPECT_EQ( errorText( [ & ] { imageL.copy( imageL, ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): destination and source is the "
               "same image" );
    EXPECT_EQ( errorText( [ & ] { imageL.copy( 0, 0, uvImage( 1, { { 1, 2 } } ), ets_IntRect( 0, 0, 1, 1 ) ); } ),
               "ert_Error eim_FloatImage::copy( const eim_Image&, const ets_IntRect& ): source image type unknown" );
}

TEST_F( FloatImageTest, RescaleHalvesThenInterpolates )
{
    // 11 -> 5 -> 2 by pair averages: 0.5 2.5 4.5 6.5 8.5, then 1.5 5.5; the
    // odd sizes drop 1 + 2 source columns.
    const eim_FloatImage rampL = floatImage( 11, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } );
    eim_FloatImage imageL;
    // Returns the part of the source that was used. Columns 8 to 10 are dropped by the two
    // halvings, which leaves the exclusive right edge at 8.
    const ets_IntRect usedL = imageL.rescale( rampL, ets_IntRect( 0, 0, 11, 1 ), 2, 1 );
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 1.5f, 5.5f } ) );
    EXPECT_EQ( usedL.vecMaxE.xE, 8 );
    EXPECT_EQ( usedL.vecMaxE.yE, 1 );
    // Upscaling steps by (2 - 1) / (3 - 1).
    imageL.rescale( floatImage( 2, { 0, 1 } ), 3, 1 );
    // The three columns sample the source at 0, 0.5 and 1, so both end pixels are kept exactly.
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 0, 0.5f, 1 } ) );
    // A single column is only ever read where it is.
    imageL.rescale( floatImage( 1, { 4, 6 } ), 3, 3 );
    // Down the rows the step is ( 2 - 1 ) / ( 3 - 1 ) = 0.5, giving 4, 5 and 6, while the columns
    // repeat the one there is.
    expectNear( imageL, { 4, 4, 4, 5, 5, 5, 6, 6, 6 }, 1e-6f );
    // The source rectangle has equal left and right edges and so holds no pixels. The result still
    // gets its size and is filled with zeros.
    imageL.rescale( rampL, ets_IntRect( 2, 0, 2, 1 ), 3, 2 );
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >( 6, 0.0f ) ) );
    imageL.rescale( rampL, 0, 4 );
    EXPECT_EQ( imageL.size(), 0 );
    // From itself, and without allocating once warmed up.
    eim_FloatImage selfL = rampL;
    // Source and target are the same object, so the source must not be overwritten or resized
    // before it has been read.
    selfL.rescale( selfL, ets_IntRect( 0, 0, 11, 1 ), 2, 1 );
    EXPECT_EQ( floatsOf( selfL ), ( std::vector< float >{ 1.5f, 5.5f } ) );
    eim_FloatImage framesL;
    const eim_FloatImage bigL = [] {
        eim_FloatImage imageL;
        imageL.size( 64, 48 );
        for( int32 iL = 0; iL < imageL.size(); ++iL ) imageL.data()[ iL ] = float( iL % 17 );
        return imageL;
    }();
    // The first call may allocate. The counter is read after it, so the five repeats at the same
    // sizes have to manage with the memory already there.
    framesL.rescale( bigL, 20, 15 );
    const int64 beforeL = ert_blockAllocations();
    for( int32 iL = 0; iL < 5; ++iL ) framesL.rescale( bigL, 20, 15 );
    EXPECT_EQ( ert_blockAllocations() - beforeL, 0 );
}

TEST_F( FloatImageTest, RotationTurnsAboutTheClampedCentre )
{
    const eim_FloatImage srcL = floatImage( 3, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } );
    eim_FloatImage imageL;
    // An angle of 0 has to give back the source exactly, with no rounding from interpolation.
    imageL.rotate( srcL, 0, 1, 1 );
    EXPECT_TRUE( imageL == srcL );
    // A quarter turn about (1, 1): output (x, y) samples (2 - y, x).
    imageL.rotate( srcL, float( std::numbers::pi / 2 ), 1, 1 );
    // Output ( 0, 0 ) samples ( 2, 0 ), which is 3, and output ( 1, 0 ) samples ( 2, 1 ), which is
    // 6. The tolerance is needed because pi / 2 is not exact in float.
    expectNear( imageL, { 3, 6, 9, 2, 5, 8, 1, 4, 7 }, 1e-5f );
    eim_FloatImage clampedL, cornerL;
    // The centre is limited to the pixels of the 3 x 3 source, so ( -5, 1000 ) acts as ( 0, 2 ).
    clampedL.rotate( srcL, 0.3f, -5, 1000 );
    cornerL.rotate( srcL, 0.3f, 0, 2 );
    EXPECT_TRUE( clampedL == cornerL );
    // Rotating an image into itself works from a copy.
    eim_FloatImage selfL = srcL;
    selfL.rotate( selfL, float( std::numbers::pi / 2 ), 1, 1 );
    // imageL still holds the quarter turn made above from a separate source. The same calculation
    // must give the same floats, so no tolerance is used.
    EXPECT_TRUE( selfL == imageL );
    EXPECT_EQ( errorText( [ & ] { imageL.rotate( byteImage( 1, { 1 } ), 0, 0, 0 ); } ),
               "ert_Error rotate: only eim_FloatImage allowed as first argument" );
}

TEST_F( FloatImageTest, WarpSamplesTheInverseMap )
{
    const eim_FloatImage srcL = floatImage( 3, { 0, 10, 20, 30, 40, 50 } );
    eim_FloatImage imageL;
    ets_Float2DAlt identityL;
    identityL.setIdentity();
    // The identity samples the source at whole pixel positions, so the result is exact.
    imageL.warp( srcL, identityL, 3, 2 );
    EXPECT_TRUE( imageL == srcL );
    // Moved right by half a pixel: x samples x - 0.5, the left edge pixel
    // before the first column.
    imageL.warp( floatImage( 3, { 0, 10, 20 } ), ets_Float2DAlt( ets_Float2DVec( 0.5f, 0 ), ets_Float2DMat( 1, 0, 0, 1 ) ),
                 3, 1 );
    // The columns sample -0.5, 0.5 and 1.5. The first is held at the edge pixel 0, the others are
    // the averages 5 and 15.
    expectNear( imageL, { 0, 5, 15 }, 1e-3f );
    // A map without inverse sends every pixel to the top-left one.
    imageL.warp( floatImage( 2, { 7, 1, 2, 3 } ), ets_Float2DAlt( ets_Float2DVec( 4, 4 ), ets_Float2DMat( 0, 0, 0, 0 ) ),
                 2, 2 );
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >( 4, 7.0f ) ) );
    // With nothing to sample, the result has the requested size and is zero.
    imageL.warp( eim_FloatImage(), identityL, 2, 1 );
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >( 2, 0.0f ) ) );
    EXPECT_EQ( errorText( [ & ] { imageL.warp( byteImage( 1, { 1 } ), ets_Float2DAlt(), 1, 1 ); } ),
               "ert_Error warp: only eim_FloatImage allowed as first argument" );
}

TEST_F( FloatImageTest, MirrorsPaintingAndExtremes )
{
    eim_FloatImage imageL = floatImage( 3, { 1, 2, 3, 4, 5, 6 } );
    imageL.mirrorX();
    // mirrorX reverses the pixels within each row and leaves the rows in place.
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 3, 2, 1, 6, 5, 4 } ) );
    imageL.mirrorY();
    // mirrorY then swaps the two rows. Both together give the original pixels in reverse order.
    EXPECT_EQ( floatsOf( imageL ), ( std::vector< float >{ 6, 5, 4, 3, 2, 1 } ) );
    GreyRecorder graphicsL;
    floatImage( 2, { 5, 5, 5, 5 } ).paint( graphicsL, 0, 0 );
    // Equal pixels span no range, so they are painted as 0 and not divided by zero.
    EXPECT_EQ( graphicsL.pixelsE, ( std::vector< int >{ 0, 0, 0, 0 } ) );
    floatImage( 3, { -1, 0, 1 } ).paint( graphicsL, 0, 0 );
    // The range of 2 maps to 255, so the middle value becomes 127.5 and is cut to 127.
    EXPECT_EQ( graphicsL.pixelsE, ( std::vector< int >{ 0, 127, 255 } ) );
    // Painting to a given target size is refused for this class, even with a filled image.
    EXPECT_EQ( errorText( [ & ] { imageL.paint( graphicsL, 0, 0, 4, 4 ); } ),
               "ert_NotImplementedError eim_FloatImage::paint( egr_Graphics& graphicsA, int32, int32,int32, int32 ) not "
               "implemented" );
    // Has to exist before the calls whose warnings it collects. An empty image gives 0 with a
    // warning, not an error.
    WarningCapture warningsL;
    EXPECT_EQ( eim_FloatImage().max(), 0 );
    EXPECT_EQ( eim_FloatImage().min(), 0 );
    EXPECT_EQ( warningsL.texts(), ( std::vector< std::string >{ "max: image is empty", "min: image is empty" } ) );
}

TEST_F( FloatImageTest, StoredFormsByteForByte )
{
    const eim_FloatImage imageL = floatImage( 2, { 1, 2.5f, -3, 4 } );
    EXPECT_EQ( writeToString( floatImage( 2, { 1, 2 } ), esm_IO_ASCII ),
               "eim_FloatImage 1.00 width = 2\nheight = 1\n1, 2\n" );
    // The bytes are put together by hand, so a change to the format shows even if writer and
    // reader change together. After the class header come three int32 and four floats, 12 + 16 =
    // 28 bytes.
    const std::string binaryL = header( 16393 ) + le< int32 >( 100 ) + le< int32 >( 2 ) + le< int32 >( 2 ) + le( 1.0f ) +
                                le( 2.5f ) + le( -3.0f ) + le( 4.0f );
    EXPECT_EQ( writeToString( imageL, esm_IO_BINARY ), binaryL );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        eim_FloatImage readL;
        readInto( readL, writeToString( imageL, modeL ), modeL );
        EXPECT_TRUE( readL == imageL );
    }
    eim_FloatImage readL;
    EXPECT_NE( errorText( [ & ] { readInto( readL, "eim_FloatImage 1.01 width = 1\nheight = 1\n1\n", esm_IO_ASCII ); } )
                   .find( "Detected data block with higher version number '1.01'" ),
               std::string::npos );
    // 3000 x 3000 floats would take 36000000 bytes, while 4 follow the sizes.
    EXPECT_NE( errorText( [ & ] { readInto( readL, header( 16393 ) + le< int32 >( 100 ) + le< int32 >( 3000 ) +
                                                       le< int32 >( 3000 ) + le( 1.0f ),
                                            esm_IO_BINARY ); } )
                   .find( "bytes left in the stream" ),
               std::string::npos );
    // A pipe cannot tell how many bytes are left, so the large height is not refused in advance.
    // Reading gets the single pixel of row 0 and fails on the next one, at ( 0, 1 ).
    PipeStream pipeL( "eim_FloatImage 1.00 width = 1\nheight = 100000 1\n", esm_IO_ASCII );
    EXPECT_NE( errorText( [ & ] { readL.read( *pipeL ); } ).find( "pixel ( 0, 1 ) is missing or unreadable" ),
               std::string::npos );
    // Created by id and by image type.
    ebs_ObjectPtr objectL;
    // Creating through the registered class id yields an object that reports the same id, the
    // number also used in the binary header above.
    objectL.create( ebs_classIdEntry( 16393 ) );
    EXPECT_EQ( objectL->classId().id(), 16393u );
    eim_ImagePtr imagePtrL;
    // The image pointer finds the class by image type instead of class id.
    imagePtrL.create( eim_FLOAT_IMAGE );
    EXPECT_EQ( imagePtrL->imageType(), eim_FLOAT_IMAGE );
}
