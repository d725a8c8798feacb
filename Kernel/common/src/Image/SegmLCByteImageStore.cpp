// The stored forms of the camera frame: text and binary with both planes as
// objects, and colour pictures in the image-file modes.

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Graphics/Bitmap.h"
#include "Image/Colour.h"
#include "Image/SegmLCByteImage.h"

namespace
{

// Stores a frame in one of two ways, chosen by the stream's I/O type. The image-file modes go
// through toRGB and a bitmap and come back through fromRGB, so the ratio and offsets are not kept
// there. Otherwise the object header and version come first, then the luminance plane, the three
// layout values and the chroma plane, and readObjectForm takes them in that same order. Reading
// fills the planes the frame currently holds, and the layout members are set only once the ratio
// and offsets have passed their range checks.
constexpr int32 frameVersion = 101;

// A plane stored as a complete object; its class header must name the
// plane's class.
void readPlane( esm_InStream& inA, eim_Image& planeA, const char* whatA )
{
    // The class header is peeked at, not consumed, because the extraction below reads the complete
    // object, header included.
    ebs_ClassId classL;
    if( !classL.peek( inA ).isA( planeA.classId() ) )
        inA.parseError( "%s:\nthe %s is stored as a '%s', not as a '%s'",
                        "esm_InStream& eim_SegmLCByteImage::read( esm_InStream& inA )", whatA, classL.name(),
                        planeA.classId().name() );
    inA >> planeA;
}

} // namespace

esm_OutStream& eim_SegmLCByteImage::write( esm_OutStream& outA ) const
{
    if( egr_isImageFileIOType( outA.ioType() ) )
    {
        // A colour picture.
        eim_TmplImage< ebs_RGBByte > colourL;
        toRGB( colourL );
        egr_Bitmap bitmapL;
        eim_colourBitmapOf( colourL, bitmapL );
        bitmapL.write( outA );
        return outA;
    }
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), frameVersion );
    if( outA.ascii() )
    {
        outA.write( "luminance image (y):\n" );
        yImagePtrE->write( outA );
        outA.write( "log2SizeRatio = " );
        outA.write( log2SizeRatioE );
        outA.write( "\nuvOffsetX = " );
        outA.write( uvOffsetXE );
        outA.write( "\nuvOffsetY = " );
        outA.write( uvOffsetYE );
        outA.write( "\nchrominance image (uv):\n" );
        uvImagePtrE->write( outA );
        return outA;
    }
    // Binary data carries no labels, so this order alone tells the reader which value is which.
    yImagePtrE->write( outA );
    outA.write( log2SizeRatioE );
    outA.write( uvOffsetXE );
    outA.write( uvOffsetYE );
    uvImagePtrE->write( outA );
    return outA;
}

esm_InStream& eim_SegmLCByteImage::read( esm_InStream& inA )
{
    if( egr_isImageFileIOType( inA.ioType() ) )
    {
        egr_Bitmap bitmapL;
        bitmapL.read( inA );
        eim_TmplImage< ebs_RGBByte > colourL;
        eim_colourPixelsOf( bitmapL, colourL );
        fromRGB( colourL );
        return inA;
    }
    ebs_Object::read( inA );
    readObjectForm( inA );
    return inA;
}

void eim_SegmLCByteImage::readObjectForm( esm_InStream& inA )
{
    const char* signatureL = "esm_InStream& eim_SegmLCByteImage::read( esm_InStream& inA )";
    const int32 versionL = ebs_version( inA, classId(), frameVersion );
    if( inA.ascii() ) inA.expect( "luminance image (y):" );
    readPlane( inA, *yImagePtrE, "luminance image" );
    // A version 100 stream has no layout values, so these zeros stand and pass the checks below.
    // They also give determineLog2SizeRatio offsets of 0 to work with.
    int32 ratioL = 0, offsetXL = 0, offsetYL = 0;
    if( versionL > 100 )
    {
        if( inA.ascii() )
        {
            inA.expect( "log2SizeRatio =" );
            inA.read( ratioL );
            inA.expect( "uvOffsetX =" );
            inA.read( offsetXL );
            inA.expect( "uvOffsetY =" );
            inA.read( offsetYL );
        }
        else
        {
            inA.read( ratioL );
            inA.read( offsetXL );
            inA.read( offsetYL );
        }
    }
    if( inA.ascii() ) inA.expect( "chrominance image (uv):" );
    readPlane( inA, *uvImagePtrE, "chrominance image" );
    // The layout drives every index into the chroma plane: it must be one.
    if( ratioL < 0 || ratioL > maxLog2SizeRatio )
        inA.parseError( "%s:\nlog2SizeRatio = %i is outside [ 0, %i ]", signatureL, ratioL, maxLog2SizeRatio );
    // The ratio is range-checked before it serves as a shift count here. At ratio 2 the offsets
    // may be 0 to 3.
    if( offsetXL < 0 || offsetXL >= ( 1 << ratioL ) || offsetYL < 0 || offsetYL >= ( 1 << ratioL ) )
        inA.parseError( "%s:\nthe offsets %i, %i are outside [ 0, %i ] at log2SizeRatio = %i", signatureL, offsetXL,
                        offsetYL, ( 1 << ratioL ) - 1, ratioL );
    // These must be set before the two steps below: determineLog2SizeRatio reads the offsets, and
    // the required chroma size depends on the ratio and both offsets.
    log2SizeRatioE = ratioL;
    uvOffsetXE = offsetXL;
    uvOffsetYE = offsetYL;
    // Older frames store no layout: the planes' sizes give the ratio.
    if( versionL <= 100 ) determineLog2SizeRatio();
    // A larger chroma plane is accepted, a smaller one is not. A width of 5 with offset 1 at ratio
    // 1 needs ceil( 6 / 2 ) = 3 pairs. A frame without luminance pixels skips the check.
    if( size() > 0 && ( uvImagePtrE->width() < requiredUVWidth() || uvImagePtrE->height() < requiredUVHeight() ) )
        inA.parseError( "%s:\nthe chrominance image of %ix%i pairs is smaller than the %ix%i that a frame of %ix%i at "
                        "log2SizeRatio = %i needs",
                        signatureL, uvImagePtrE->width(), uvImagePtrE->height(), requiredUVWidth(), requiredUVHeight(),
                        width(), height(), log2SizeRatioE );
}
