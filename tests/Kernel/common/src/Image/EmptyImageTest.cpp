// Images without pixels whose other side is huge (0 x 2e9 and 2e9 x 0), as
// files and stored forms make them: every kind, reader and operation works
// on them in the time of their pixels, that is at once. A regression shows
// as a run of seconds to minutes (a loop over empty rows), and under the
// sanitizers as a copy from the null rows of a bitmap without pixels.

#include <string>
#include <vector>

#include "Graphics/Bitmap.h"
#include "Image/FloatImage.h"
#include "Image/ImageTrafo.h"
#include "Image/PyramidalImage.h"
#include "Image/RGBByteImage.h"
#include "Image/Sep2DConvolution.h"
#include "Image/StereoImage.h"
#include "Image/Warp.h"
#include "ImageSupport.h"
#include "Tensor/Alt.h"

namespace
{

using EmptyImageTest = ImageTest;

// A multiple of 8 below the int32 limit of 2147483647, so it halves three times without a
// remainder: 1000000000, 500000000, 250000000. The pyramid and downsampling checks divide it and
// rely on that.
constexpr int32 hugeS = 2000000000;

struct Shape
{
    int32 width, height;
};
// Both products are 0, but the first shape has two billion rows of no pixels and the second has no
// row at all, so a loop over rows and a loop over columns are each put to the test.
constexpr Shape shapesS[] = { { 0, hugeS }, { hugeS, 0 } };

// Writes the object through a memory stream in the given mode and returns what the stream holds.
// It is a template so that bitmaps and images share it; readInto takes the result back with the
// same mode.
template< class T >
std::string bytesIn( const T& objectA, esm_IOType modeA )
{
    esm_OutMemStream outL( modeA );
    objectA.write( outL );
    return contents( outL );
}

// An image of the kind (an image type; the chroma plane by its class).
eim_ImagePtr imageOf( eim_ImageType typeA, int32 widthA, int32 heightA )
{
    eim_ImagePtr imageL;
    if( typeA == eim_UV_BYTE_IMAGE )
        imageL.create( eim_UVByteImage::staticClassId() );
    else
        imageL.create( typeA );
    imageL->size( widthA, heightA );
    return imageL;
}

// The operation test uses this list for sources and for targets, so its 12 entries make 144
// assignments for each shape.
const eim_ImageType kindsS[] = { eim_BYTE_IMAGE,       eim_FLOAT_IMAGE, eim_COMPLEX_IMAGE,        eim_ABS_PHASE_IMAGE,
                                 eim_RGB_BYTE_IMAGE,   eim_UV_BYTE_IMAGE, eim_SEGM_LC_BYTE_IMAGE, eim_INT_IMAGE,
                                 eim_SHORT_IMAGE,      eim_ImageType( 257 ), eim_ImageType( 513 ), eim_ImageType( 520 ) };

// Runs an operation that a kind may not provide: either it works, or it
// raises the library's error (whose text says what it does not do).
template< class F >
bool works( F callA )
{
    // A raised error gives false and does not fail the test. Checks that hold only after success
    // therefore belong inside an if on the result; where the result is dropped, the call only has
    // to come to an end.
    return errorText( callA ) == "(no error)";
}

// Checks the pixel count apart from the sides, since a width of 0 must not hide a lost height. The
// expectations do not stop the test, so the caller's trace tells which case failed.
void expectSize( const eim_Image& imageA, int32 widthA, int32 heightA )
{
    EXPECT_EQ( imageA.width(), widthA );
    EXPECT_EQ( imageA.height(), heightA );
    EXPECT_EQ( imageA.size(), 0 );
}

} // namespace

TEST_F( EmptyImageTest, FilesWithoutPixelsReadAsEveryKind )
{
    // PGM headers of 11 and 20 bytes; BMP and TIFF files of the engine's own
    // writing, 0 pixels wide.
    egr_Bitmap tallL;
    tallL.size( egr_BYTE_GRAY, 0, hugeS, 2 );
    const struct
    {
        // A std::string keeps its length, so zero bytes inside the BMP and TIFF data do not cut it
        // short.
        std::string bytes;
        esm_IOType mode;
        int32 height;
    } filesL[] = {
        { "P5\n0 1\n255\n", esm_IO_PGM, 1 },
        { "P5\n0 2000000000\n255\n", esm_IO_PGM, hugeS },
        { bytesIn( tallL, esm_IO_BMP ), esm_IO_BMP, hugeS },
        { bytesIn( tallL, esm_IO_TIFF ), esm_IO_TIFF, hugeS },
    };
    for( const auto& fileL : filesL )
    {
        // The first two bytes name the format; the height tells the two PGM entries apart, as both
        // begin with P5.
        SCOPED_TRACE( fileL.bytes.substr( 0, 2 ) + " " + std::to_string( fileL.height ) );
        eim_ByteImage greyL;
        readInto( greyL, fileL.bytes, fileL.mode );
        expectSize( greyL, 0, fileL.height );
        eim_RGBByteImage colourL;
        readInto( colourL, fileL.bytes, fileL.mode );
        expectSize( colourL, 0, fileL.height );
        eim_SegmLCByteImage frameL;
        readInto( frameL, fileL.bytes, fileL.mode );
        expectSize( frameL, 0, fileL.height );
        // The chroma plane is expected at the full height of the frame, not at a reduced one.
        expectSize( frameL.uvImage(), 0, fileL.height );

        // Back into files, as the image-file modes write them.
        for( esm_IOType modeL : { esm_IO_BMP, esm_IO_TIFF, esm_IO_PGM } )
        {
            // A new image for each mode, so that a size left by the previous mode cannot satisfy
            // the check.
            eim_ByteImage backL;
            readInto( backL, bytesIn( greyL, modeL ), modeL );
            expectSize( backL, 0, fileL.height );
        }
        // Colour images and frames go through PPM where the grey image went through PGM.
        for( esm_IOType modeL : { esm_IO_BMP, esm_IO_TIFF, esm_IO_PPM } )
        {
            eim_RGBByteImage backL;
            readInto( backL, bytesIn( colourL, modeL ), modeL );
            expectSize( backL, 0, fileL.height );
            eim_SegmLCByteImage frameBackL;
            readInto( frameBackL, bytesIn( frameL, modeL ), modeL );
            expectSize( frameBackL, 0, fileL.height );
        }
        // Height 1 leaves a remainder of 1 and is skipped; 2000000000 leaves 0 and goes on to the
        // pyramids.
        if( fileL.height % 8 != 0 ) continue;
        // Pyramids of 4 levels of each kind.
        for( const eim_Image* levelL : { static_cast< const eim_Image* >( &greyL ), static_cast< const eim_Image* >( &colourL ),
                                         static_cast< const eim_Image* >( &frameL ) } )
        {
            eim_PyramidalImage pyramidL;
            // The depth is set before the assignment that fills the levels. Level 3 is the last of
            // the four, halved three times: 2000000000 / 8 = 250000000 rows.
            pyramidL.depth( 4 );
            pyramidL = *levelL;
            expectSize( pyramidL.image( 3 ), 0, fileL.height / 8 );
        }
    }
}

TEST_F( EmptyImageTest, StoredFormsWithoutPixels )
{
    ebs_ObjectPtr floatL;
    {
        // No pixel values follow the height, because 0 x 2000000000 has none to store. The text is
        // declared before the stream that reads from it, so it outlives the stream.
        const std::string textL = "eim_FloatImage 1.00 width = 0 height = 2000000000";
        esm_InMemStream inL( textL.data(), int64( textL.size() ), esm_IO_AUTO );
        floatL.load( inL );
    }
    // The cast is unchecked and rests on the class name in the text above; another class there
    // would need another cast.
    const eim_Image& floatImageL = static_cast< const eim_Image& >( *floatL );
    expectSize( floatImageL, 0, hugeS );
    eim_ByteImage greyL( floatImageL );
    expectSize( greyL, 0, hugeS );
    eim_FloatImage smoothedL;
    eim_Sep2DConvolution convolutionL;
    convolutionL.xKernel().size( 3 );
    convolutionL.xKernel().fill( 1.0f );
    convolutionL.yKernel() = convolutionL.xKernel();
    convolutionL.process( floatImageL, smoothedL );
    expectSize( smoothedL, 0, hugeS );

    // A camera frame of 0-wide planes, read back in every object form, its
    // chroma ratio changed, halved and turned into colours.
    eim_SegmLCByteImage frameL;
    frameL.size( 0, hugeS );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        SCOPED_TRACE( modeL );
        eim_SegmLCByteImage readL;
        readInto( readL, bytesIn( frameL, modeL ), modeL );
        expectSize( readL, 0, hugeS );
        // The ratio is a base 2 logarithm: 2 stands for a factor of 4, 0 for equal sizes. Ending
        // on 0 means the halving and the colour conversion below start from a chroma plane of full
        // size.
        for( int32 ratioL : { 2, 0 } )
        {
            readL.log2SizeRatio( ratioL, eim_YUV_SAMPLE_FILTER );
            EXPECT_EQ( readL.log2SizeRatio(), ratioL );
        }
        for( eim_YuvSampleType sampleL : { eim_YUV_SAMPLE_BOX, eim_YUV_SAMPLE_FILTER } )
        {
            eim_SegmLCByteImage halfL;
            halfL.downsampleBy2( readL, sampleL );
            expectSize( halfL, 0, hugeS / 2 );
        }
        eim_TmplImage< ebs_RGBByte > coloursL;
        readL.toRGB( coloursL );
        EXPECT_EQ( coloursL.height(), hugeS );
        eim_SegmLCByteImage fromColoursL;
        fromColoursL.fromRGB( coloursL );
        expectSize( fromColoursL, 0, hugeS );
    }
}

TEST_F( EmptyImageTest, EveryOperationTakesTheTimeOfItsPixels )
{
    ets_Float2DAlt shiftL;
    shiftL.setIdentity();
    // The shift is fractional in x and whole in y, so positions fall between columns but on rows.
    shiftL.vecE = ets_Float2DVec( 1.5f, -2 );
    for( const Shape& shapeL : shapesS )
        for( eim_ImageType kindL : kindsS )
        {
            SCOPED_TRACE( std::to_string( shapeL.width ) + " x " + std::to_string( shapeL.height ) + " " +
                          eim_string( kindL ).cStr() );
            const eim_ImagePtr srcL = imageOf( kindL, shapeL.width, shapeL.height );
            expectSize( *srcL, shapeL.width, shapeL.height );
            // Into every kind that takes it.
            for( eim_ImageType toL : kindsS )
            {
                // The target starts at 0 x 0, so the expected sides can only come from the
                // assignment.
                eim_ImagePtr dstL = imageOf( toL, 0, 0 );
                if( works( [ & ] { *dstL = *srcL; } ) ) expectSize( *dstL, shapeL.width, shapeL.height );
            }
            // This target is reused by the rescale, copy, rotate and warp calls below, so after a
            // refused call it still holds the result of an earlier one.
            eim_ImagePtr dstL = imageOf( kindL, 0, 0 );
            // Empty sections give 8 x 8 black or nothing, by kind.
            if( works( [ & ] { dstL->rescale( *srcL, 8, 8 ); } ) )
            {
                EXPECT_TRUE( dstL->size() == 0 || dstL->size() == 64 ) << dstL->size();
            }
            works( [ & ] { dstL->rescale( *srcL, shapeL.width, shapeL.height ); } );
            // Checked even if the call was refused: a kind that gave 64 pixels above must accept
            // this rescale, or the old pixels would still be counted.
            EXPECT_EQ( dstL->size(), 0 );
            const eim_ImagePtr smallL = imageOf( kindL, 16, 16 );
            // The opposite direction: 256 real pixels are scaled to a target without any, with one
            // side growing from 16 to 2000000000.
            if( works( [ & ] { dstL->rescale( *smallL, shapeL.width, shapeL.height ); } ) )
            {
                EXPECT_EQ( dstL->size(), 0 );
            }
            if( works( [ & ] { dstL->copy( *srcL, ets_IntRect( 0, 0, shapeL.width, shapeL.height ) ); } ) )
                expectSize( *dstL, shapeL.width, shapeL.height );
            eim_ImagePtr wideL = imageOf( kindL, shapeL.width, shapeL.height );
            // Nothing of the 16 x 16 source fits into an image without pixels.
            works( [ & ] { wideL->copy( 0, 0, *smallL ); } );
            works( [ & ] { dstL->rotate( *srcL, 0.3f, 0, 0 ); } );
            // The angle is a quarter turn in radians, beside the oblique 0.3 above; neither may
            // give the target pixels.
            works( [ & ] { dstL->rotate( *srcL, 1.5707964f, 0, 0 ); } );
            EXPECT_EQ( dstL->size(), 0 );
            if( works( [ & ] { dstL->warp( *smallL, shiftL, shapeL.width, shapeL.height ); } ) )
                expectSize( *dstL, shapeL.width, shapeL.height );
            // Here the target has pixels and the source has none, so the warp must still deliver
            // the width asked for.
            if( works( [ & ] { dstL->warp( *srcL, shiftL, 8, 8 ); } ) )
            {
                EXPECT_EQ( dstL->width(), 8 );
            }
            works( [ & ] { wideL->mirrorX(); } );
            works( [ & ] { wideL->mirrorY(); } );
            works( [ & ] { *wideL += *srcL; } );
            works( [ & ] { *wideL -= *srcL; } );
            works( [ & ] { *wideL *= *srcL; } );
            // Starts as false so that only a comparison that ran can set it. Two images of one
            // shape without pixels have nothing to differ in.
            bool equalL = false;
            if( works( [ & ] { equalL = *wideL == *srcL; } ) )
            {
                EXPECT_TRUE( equalL );
            }
            egr_Bitmap bitmapL;
            if( works( [ & ] { srcL->convertTo( bitmapL ); } ) )
            {
                EXPECT_EQ( bitmapL.height(), shapeL.height );
            }
            for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY, esm_IO_BINARY_2, esm_IO_BMP, esm_IO_TIFF, esm_IO_PGM,
                                      esm_IO_PPM } )
            {
                std::string bytesL;
                // A kind that cannot be written in this mode leaves no bytes to read, so the mode
                // is skipped. Reading may be refused separately below.
                if( !works( [ & ] { bytesL = bytesIn( *srcL, modeL ); } ) ) continue;
                eim_ImagePtr backL = imageOf( kindL, 0, 0 );
                if( works( [ & ] { readInto( *backL, bytesL, modeL ); } ) )
                    expectSize( *backL, shapeL.width, shapeL.height );
            }
        }
}

TEST_F( EmptyImageTest, ToolsOfTheLibraryOnImagesWithoutPixels )
{
    for( const Shape& shapeL : shapesS )
    {
        SCOPED_TRACE( shapeL.width );
        eim_ByteImage greyL;
        greyL.size( shapeL.width, shapeL.height );
        eim_ByteImage outL;
        eim_HistEqualization().process( greyL, outL );
        expectSize( outL, shapeL.width, shapeL.height );
        ets_Float2DAlt scaleL;
        scaleL.setIdentity();
        scaleL.matE = ets_Float2DMat( 0.25f, 0, 0, 0.25f );
        // Sources wider than 32768 pixels are refused.
        for( bool interpolateL : { true, false } )
            if( works( [ & ] { eim_filterWarp( outL, greyL, scaleL, 8, 8, 1.0f, interpolateL, true ); } ) )
            {
                EXPECT_EQ( outL.size(), 64 );
            }
        // The bitmaps of every pixel type, each way.
        for( egr_PixelType typeL : { egr_BIT_MASK, egr_BYTE_GRAY, egr_SHORT_555_RGB, egr_SHORT_565_RGB, egr_LONG_RGB,
                                     egr_LONG_ARGB } )
        {
            egr_Bitmap bitmapL;
            // A bitmap type may refuse the shape. Once it accepts, the conversions below run
            // outside works, so an error in them is not tolerated.
            if( !works( [ & ] { bitmapL.size( typeL, shapeL.width, shapeL.height, 0 ); } ) ) continue;
            eim_ByteImage fromBitmapL;
            fromBitmapL = bitmapL;
            expectSize( fromBitmapL, shapeL.width, shapeL.height );
            eim_RGBByteImage colourL;
            colourL = bitmapL;
            expectSize( colourL, shapeL.width, shapeL.height );
            fromBitmapL.convertTo( bitmapL );
            // The colour image is not converted for the bit mask type; there the height check sees
            // the result of the grey image alone.
            if( typeL != egr_BIT_MASK ) colourL.convertTo( bitmapL );
            EXPECT_EQ( bitmapL.height(), shapeL.height );
        }
    }
}
