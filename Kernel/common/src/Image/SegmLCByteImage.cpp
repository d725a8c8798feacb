// The camera frame: layout, joining planes, assignments, copies, mirrors
// and colour conversions.

#include "Image/SegmLCByteImage.h"

#include "Image/RGBByteImage.h"

#include <algorithm>
#include <cstring>

#include "Graphics/Bitmap.h"
#include "Graphics/Graphics.h"
#include "Image/Colour.h"

namespace
{

// ceil( ( sizeA + offsetA ) / 2^k ), the chroma pairs along one axis.
int32 requiredPairs( int32 sizeA, int32 offsetA, int32 kA )
{
    // The sum is taken in 64 bits so that a size near the int32 limit plus an offset cannot
    // overflow. With size 6, offset 1 and k = 1 the sum is 7, the shift gives 3, and since 3 << 1
    // = 6 is below 7 the result becomes 4; with size 5 the sum 6 divides evenly and stays at 3.
    const int64 aL = int64( sizeA ) + offsetA;
    int64 qL = aL >> kA;
    if( ( qL << kA ) < aL ) ++qL;
    return int32( qL );
}

// Null stands for "not a frame", and the callers branch on it. The type tag is compared first, so
// the dynamic cast is tried only on images that report themselves as frames.
const eim_SegmLCByteImage* frameOf( const eim_Image& imageA )
{
    return imageA.imageType() == eim_SEGM_LC_BYTE_IMAGE ? dynamic_cast< const eim_SegmLCByteImage* >( &imageA ) : nullptr;
}

} // namespace

// ================================================================ construction

eim_SegmLCByteImage::eim_SegmLCByteImage() = default;

// The bases are default constructed, so the reference counter is not taken over from the source.
// The assignment in the body dereferences both plane pointers, which therefore must already hold
// images when it runs.
eim_SegmLCByteImage::eim_SegmLCByteImage( const eim_SegmLCByteImage& imageA ) : ert_RefCounter(), ebs_Class()
{
    operator=( static_cast< const eim_Image& >( imageA ) );
}

eim_SegmLCByteImage::eim_SegmLCByteImage( const eim_Image& imageA )
{
    operator=( imageA );
}

eim_SegmLCByteImage& eim_SegmLCByteImage::operator=( const eim_SegmLCByteImage& imageA )
{
    // The cast selects the eim_Image overload, which does the work; without it this operator would
    // call itself without end.
    operator=( static_cast< const eim_Image& >( imageA ) );
    return *this;
}

// Both planes are replaced by new images and the offsets return to 0, but the ratio stays, so a
// later size() still lays the chroma out at that ratio.
void eim_SegmLCByteImage::free()
{
    ert_holdNew< eim_ByteImage >( yImagePtrE );
    ert_holdNew< eim_UVByteImage >( uvImagePtrE );
    uvOffsetXE = uvOffsetYE = 0;
}

bool eim_SegmLCByteImage::ownData() const
{
    throw ert_NotImplementedError( "bool eim_SegmLCByteImage::ownData() const: not implemented, use yOwnData() or "
                                   "uvOwnData() instead" );
}

int32 eim_SegmLCByteImage::allocatedSize() const
{
    throw ert_NotImplementedError( "int32 eim_SegmLCByteImage::allocatedSize() const: not implemented, doesn't make much "
                                   "sense here" );
}

// The work frame is created on first use, or when the pointer holds an image of another type, and
// is reused after that. It comes back with the size, layout and pixels its last use left, so a
// caller has to set what it needs. The type test is what makes the static cast below valid.
eim_SegmLCByteImage& eim_SegmLCByteImage::workFrame()
{
    if( workImagePtrE.isNull() || workImagePtrE->imageType() != eim_SEGM_LC_BYTE_IMAGE )
        ert_holdNew< eim_SegmLCByteImage >( workImagePtrE );
    return static_cast< eim_SegmLCByteImage& >( *workImagePtrE );
}

// ================================================================ layout

int32 eim_SegmLCByteImage::requiredUVWidth() const
{
    return requiredPairs( width(), uvOffsetXE, log2SizeRatioE );
}

int32 eim_SegmLCByteImage::requiredUVHeight() const
{
    return requiredPairs( height(), uvOffsetYE, log2SizeRatioE );
}

// Only the three layout numbers change here; the chroma plane keeps its old dimensions until a
// size() call follows.
void eim_SegmLCByteImage::resetLayout()
{
    log2SizeRatioE = uvOffsetXE = uvOffsetYE = 0;
}

// The luminance plane is sized first because the pair counts are worked out from width() and
// height(). The ratio and offsets must already be set as well: 7x5 at ratio 1 with offsets 1, 0
// gives ceil( 8 / 2 ) = 4 by ceil( 5 / 2 ) = 3 pairs.
void eim_SegmLCByteImage::size( int32 widthA, int32 heightA )
{
    yImagePtrE->size( widthA, heightA );
    uvImagePtrE->size( requiredUVWidth(), requiredUVHeight() );
}

void eim_SegmLCByteImage::exactSize( bool exactA )
{
    yImagePtrE->exactSize( exactA );
    uvImagePtrE->exactSize( exactA );
}

// A chroma plane larger than needed passes; only one too small to serve the last row or column
// throws. signatureA names the calling method in the message.
void eim_SegmLCByteImage::checkLayout( const char* signatureA ) const
{
    // A frame without pixels reads no pair.
    if( size() == 0 ) return;
    const int32 needXL = requiredUVWidth(), needYL = requiredUVHeight();
    if( uvImagePtrE->width() < needXL || uvImagePtrE->height() < needYL )
        throw ert_Error( "%s:\nthe chroma plane of %ix%i pairs is smaller than the %ix%i that a frame of %ix%i at ratio %i "
                         "with offsets %i, %i needs",
                         signatureA, uvImagePtrE->width(), uvImagePtrE->height(), needXL, needYL, width(), height(),
                         log2SizeRatioE, uvOffsetXE, uvOffsetYE );
}

// Demands one chroma pair per pixel, in two steps: first the layout numbers must all be 0, then,
// if planesA is set, the plane dimensions must agree. textA is itself the format string and
// receives signatureA as its one argument, so it needs exactly one string placeholder.
void eim_SegmLCByteImage::checkFullChroma( const char* signatureA, const char* textA, bool planesA ) const
{
    if( log2SizeRatioE != 0 || uvOffsetXE != 0 || uvOffsetYE != 0 ) throw ert_Error( textA, signatureA );
    if( planesA && ( uvImagePtrE->width() != width() || uvImagePtrE->height() != height() ) )
        throw ert_Error( "%s:\nuvImage has different size than yImage: %dx%d versus %dx%d", signatureA,
                         uvImagePtrE->width(), uvImagePtrE->height(), width(), height() );
}

// Members are touched only after both casts and the ratio test have succeeded, so a throw from
// those leaves the frame as it was.
void eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr& yImagePtrA, const ebs_ObjectPtr& uvImagePtrA )
{
    const char* prefixL = "eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr&, const ebs_ObjectPtr& ): ";
    eim_ByteImage* yL = ebs_cast< eim_ByteImage >( yImagePtrA.ptr() );
    if( yL == nullptr ) throw ert_Error( "%syImagePtrA is 0 or invalid", prefixL );
    eim_UVByteImage* uvL = ebs_cast< eim_UVByteImage >( uvImagePtrA.ptr() );
    if( uvL == nullptr ) throw ert_Error( "%suvImagePtrA is 0 or invalid", prefixL );
    // The ratio grows while the chroma plane is narrower than the frame; a
    // plane without columns has no ratio at all, and none goes beyond the
    // largest one.
    int32 kL = 0;
    while( kL < maxLog2SizeRatio && ( int64( uvL->width() ) << kL ) < yL->width() ) ++kL;
    // The loop looks at the widths alone, so the exact match of both axes is tested here. Planes
    // of 640x480 and 320x240 stop at ratio 1 and fit. A width of 5 with 3 pairs also stops at 1,
    // but 3 << 1 = 6 differs from 5 and throws, so a plane rounded up for an odd size is not
    // accepted.
    if( int64( yL->width() ) != ( int64( uvL->width() ) << kL ) || int64( yL->height() ) != ( int64( uvL->height() ) << kL ) )
        throw ert_Error( "%sfailed to determine a consistent log2SizeRatio", prefixL );
    yImagePtrE.assign( yL );
    uvImagePtrE.assign( uvL );
    log2SizeRatioE = kL;
    uvOffsetXE = uvOffsetYE = 0;
}

// ================================================================ assignment and equality

ebs_Object& eim_SegmLCByteImage::operator=( const ebs_Object& objectA )
{
    if( eim_assignImage( *this, objectA ) ) return *this;
    throw ert_Error( "%s:\ncannot convert %s into %s",
                     "ebs_Object& eim_SegmLCByteImage::operator=( const ebs_Object& objectA )", objectA.classId().name(),
                     "eim_SegmLCByteImage" );
}

// A frame is taken over with its layout unchanged, while byte and RGB images produce a frame at
// ratio 0 without offsets. Any other type throws before this frame is modified.
eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA )
{
    if( &imageA == this ) return *this;
    if( const eim_SegmLCByteImage* frameL = frameOf( imageA ) )
    {
        *yImagePtrE = *frameL->yImagePtrE;
        *uvImagePtrE = *frameL->uvImagePtrE;
        // The planes were assigned whole, dimensions included, so the layout numbers must come
        // from the same source; no size() call is needed to bring them into line.
        log2SizeRatioE = frameL->log2SizeRatioE;
        uvOffsetXE = frameL->uvOffsetXE;
        uvOffsetYE = frameL->uvOffsetYE;
        return *this;
    }
    switch( imageA.imageType() )
    {
        case eim_BYTE_IMAGE:
            // The reset comes before size() so that the chroma plane gets one pair per pixel
            // instead of following the previous ratio.
            resetLayout();
            size( imageA.width(), imageA.height() );
            *yImagePtrE = imageA;
            // 128 is the zero point of both chroma components, so the grey values stay without
            // colour.
            uvImagePtrE->fill( ebs_UVByte( 128, 128 ) );
            return *this;
        case eim_RGB_BYTE_IMAGE: fromRGB( eim_pixelsOf< ebs_RGBByte >( imageA ) ); return *this;
        default: break;
    }
    throw ert_Error( "eim_Image& eim_SegmLCByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
                     "type '%s'",
                     imageA.classId().name() );
}

// Equality covers the layout as well as the pixels: two frames showing the same picture at
// different ratios or offsets are unequal. The cheap number comparisons run before the planes are
// walked.
bool eim_SegmLCByteImage::sameElements( const eim_Image& imageA ) const
{
    if( !eim_Image::sameElements( imageA ) ) return false;
    const eim_SegmLCByteImage* frameL = frameOf( imageA );
    return frameL != nullptr && log2SizeRatioE == frameL->log2SizeRatioE && uvOffsetXE == frameL->uvOffsetXE &&
           uvOffsetYE == frameL->uvOffsetYE && yImagePtrE->sameElements( *frameL->yImagePtrE ) &&
           uvImagePtrE->sameElements( *frameL->uvImagePtrE );
}

// ================================================================ colours

void eim_SegmLCByteImage::toRGB( eim_TmplImage< ebs_RGBByte >& pixelsA ) const
{
    // The check comes before any output is touched: the loop below computes chroma rows from the
    // layout numbers and would read past a plane that is too small.
    checkLayout( "void eim_SegmLCByteImage::toRGB( eim_TmplImage< ebs_RGBByte >& pixelsA ) const" );
    const int32 widthL = width(), heightL = height();
    pixelsA.size( widthL, heightL );
    if( pixelsA.size() == 0 ) return;
    const int64 stepL = int64( 1 ) << log2SizeRatioE;
    // The luminance rows of one chroma row at a time.
    for( int32 yL = 0; yL < heightL; )
    {
        // With ratio 1, vertical offset 1 and height 4, row 0 uses chroma row 0 and ends at 1 * 2
        // - 1 = 1; rows 1 and 2 use chroma row 1 and end at 3; row 3 uses chroma row 2, its end of
        // 5 cut to the height 4. The end always lies beyond yL, so the loop advances.
        const int64 chromaRowL = ( int64( yL ) + uvOffsetYE ) >> log2SizeRatioE;
        const int32 endL = int32( std::min< int64 >( heightL, ( chromaRowL + 1 ) * stepL - uvOffsetYE ) );
        eim_yuvToRgbRows( yImagePtrE->row( yL ), widthL, uvImagePtrE->row( int32( chromaRowL ) ), endL - yL, widthL,
                          log2SizeRatioE, uvOffsetXE, pixelsA.row( yL ), widthL );
        yL = endL;
    }
}

// The previous ratio and offsets are dropped. At ratio 0 luminance row and chroma row share one
// index, which the loop relies on.
void eim_SegmLCByteImage::fromRGB( const eim_TmplImage< ebs_RGBByte >& pixelsA )
{
    resetLayout();
    size( pixelsA.width(), pixelsA.height() );
    if( size() == 0 ) return;
    for( int32 yL = 0; yL < pixelsA.height(); ++yL )
        eim_rgbToYuvRow( pixelsA.row( yL ), pixelsA.width(), yImagePtrE->row( yL ), uvImagePtrE->row( yL ) );
}

// Painting goes through a temporary RGB image of the whole frame, built anew for each call.
void eim_SegmLCByteImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    eim_RGBByteImage( *this ).paint( graphicsA, xA, yA );
}

void eim_SegmLCByteImage::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    eim_RGBByteImage( *this ).paint( graphicsA, xA, yA, widthA, heightA );
}

// ================================================================ mirrors

void eim_SegmLCByteImage::mirrorX()
{
    yImagePtrE->mirrorX();
    uvImagePtrE->mirrorX();
}

void eim_SegmLCByteImage::mirrorY()
{
    yImagePtrE->mirrorY();
    uvImagePtrE->mirrorY();
}

// ================================================================ copies

void eim_SegmLCByteImage::copy( const eim_Image& imageA, const ets_IntRect& sectionA )
{
    const char* signatureL = "eim_SegmLCByteImage::copy( const eim_Image&, const ets_IntRect& )";
    // The destination is resized before the source is read, so copying a frame onto itself would
    // destroy its own input.
    if( &imageA == this ) throw ert_Error( "%s: destination and source is the same image", signatureL );
    ets_IntRect sectionL;
    sectionL.intersection( sectionA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ) );
    const int32 widthL = sectionL.vecMaxE.xE - sectionL.vecMinE.xE;
    const int32 heightL = sectionL.vecMaxE.yE - sectionL.vecMinE.yE;
    resetLayout();
    const eim_SegmLCByteImage* frameL = frameOf( imageA );
    // A section outside the source gives a frame without pixels.
    if( sectionL.isEmpty() )
    {
        size( widthL, heightL );
        return;
    }
    // Images that are not frames, and frames at ratio 0, go through the positioned copy. It
    // insists on ratio 0 and on planes of equal size, which resetLayout() and size() have just
    // established.
    if( frameL == nullptr || frameL->log2SizeRatioE == 0 )
    {
        size( widthL, heightL );
        copy( 0, 0, imageA, sectionL, eim_YUV_SAMPLE_BOX );
        return;
    }
    // The chroma is taken over as it is: the offsets follow the section.
    const int32 kL = frameL->log2SizeRatioE;
    // The low bits of a position tell where it falls within its chroma pair, the remaining bits
    // which pair it is. At ratio 1 with source offset 0, a section over columns 3 to 7 gets offset
    // 3 & 1 = 1 and starts at pair 3 >> 1 = 1; its width of 5 then needs ceil( 6 / 2 ) = 3 pairs,
    // source pairs 1 to 3.
    const int32 maskL = ( 1 << kL ) - 1;
    log2SizeRatioE = kL;
    const int64 firstXL = int64( frameL->uvOffsetXE ) + sectionL.vecMinE.xE;
    const int64 firstYL = int64( frameL->uvOffsetYE ) + sectionL.vecMinE.yE;
    uvOffsetXE = int32( firstXL & maskL );
    uvOffsetYE = int32( firstYL & maskL );
    // This has to follow the ratio and both offsets, because they decide how many pairs the chroma
    // plane receives.
    size( widthL, heightL );
    const eim_ByteImage& srcYL = *frameL->yImagePtrE;
    for( int32 yL = 0; yL < heightL; ++yL )
        std::memcpy( yImagePtrE->row( yL ), srcYL.row( sectionL.vecMinE.yE + yL ) + sectionL.vecMinE.xE, size_t( widthL ) );
    const eim_UVByteImage& srcUVL = *frameL->uvImagePtrE;
    // The chroma loop below has no bounds test of its own. A source plane of exactly the required
    // size guarantees that the pairs of a clipped section lie inside it.
    if( srcUVL.width() != frameL->requiredUVWidth() || srcUVL.height() != frameL->requiredUVHeight() )
        throw ert_Error( "%s: size of uvImage is not consistent with size of yImage: %dx%d versus %dx%d", signatureL,
                         srcUVL.width(), srcUVL.height(), frameL->width(), frameL->height() );
    const int32 uvXL = int32( firstXL >> kL ), uvYL = int32( firstYL >> kL );
    eim_UVByteImage& uvL = *uvImagePtrE;
    for( int32 yL = 0; yL < uvL.height(); ++yL )
        std::memcpy( static_cast< void* >( uvL.row( yL ) ), srcUVL.row( uvYL + yL ) + uvXL,
                     size_t( uvL.width() ) * sizeof( ebs_UVByte ) );
}

void eim_SegmLCByteImage::copy( int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA,
                                const eim_YuvSampleType& )
{
    const char* signatureL = "copy( int32, int32, const eim_Image&, const ets_IntRect&, const eim_YuvSampleType& ): ";
    // An empty source is accepted silently, ahead of all other checks, whereas a section that
    // misses the source or this frame throws further down.
    if( imageA.width() == 0 || imageA.height() == 0 ) return;
    if( &imageA == this ) throw ert_Error( "eim_SegmLCByteImage::%s destination and source is the same image", signatureL );
    if( log2SizeRatioE != 0 )
        throw ert_Error( "eim_SegmLCByteImage::%s log2SizeRatioE != 0, do 'log2SizeRatio( 0 )' first!", signatureL );
    // The loop addresses both planes with the same row and column, so they must have equal
    // dimensions.
    if( uvImagePtrE->width() != width() || uvImagePtrE->height() != height() )
        throw ert_Error( "eim_SegmLCByteImage::%s uvImage has different size than yImage: %dx%d versus %dx%d", signatureL,
                         uvImagePtrE->width(), uvImagePtrE->height(), width(), height() );
    // The source section: inside the source, and inside this frame once
    // moved by the offset.
    const int64 offsetXL = int64( xA ) - sectionA.vecMinE.xE;
    const int64 offsetYL = int64( yA ) - sectionA.vecMinE.yE;
    // A source position plus the offset is the destination position, so -offsetXL is the first
    // source column that lands inside this frame and width() - offsetXL the end. Copying section
    // columns 2 to 7 of a source 8 wide to xA = 6 in a frame 10 wide gives offset 4, x0L = 2 and
    // x1L = min( 8, 8, 6 ) = 6: four columns, stored at 6 to 9.
    const int64 x0L = std::max< int64 >( { sectionA.vecMinE.xE, 0, -offsetXL } );
    const int64 y0L = std::max< int64 >( { sectionA.vecMinE.yE, 0, -offsetYL } );
    const int64 x1L = std::min< int64 >( { sectionA.vecMaxE.xE, imageA.width(), width() - offsetXL } );
    const int64 y1L = std::min< int64 >( { sectionA.vecMaxE.yE, imageA.height(), height() - offsetYL } );
    if( x1L <= x0L || y1L <= y0L )
        throw ert_Error( "eim_SegmLCByteImage::%s no section shared by destination and source rectangle", signatureL );
    const int32 wL = int32( x1L - x0L );
    const int32 dstXL = int32( x0L + offsetXL );
    // The range holds at least one row here, so an unhandled source type or a mismatched source
    // chroma plane is noticed on the first row, before a pixel is written.
    for( int64 yL = y0L; yL < y1L; ++yL )
    {
        const int32 dstYL = int32( yL + offsetYL );
        uint8* yRowL = yImagePtrE->row( dstYL ) + dstXL;
        ebs_UVByte* uvRowL = uvImagePtrE->row( dstYL ) + dstXL;
        switch( imageA.imageType() )
        {
            case eim_BYTE_IMAGE:
                std::memcpy( yRowL, eim_pixelsOf< uint8 >( imageA ).row( int32( yL ) ) + x0L, size_t( wL ) );
                std::fill( uvRowL, uvRowL + wL, ebs_UVByte( 128, 128 ) );
                // This continues the row loop, not the switch, and so skips the frame branch
                // below.
                continue;
            case eim_RGB_BYTE_IMAGE:
                eim_rgbToYuvRow( eim_pixelsOf< ebs_RGBByte >( imageA ).row( int32( yL ) ) + x0L, wL, yRowL, uvRowL );
                continue;
            default: break;
        }
        const eim_SegmLCByteImage* frameL = frameOf( imageA );
        if( frameL == nullptr )
            throw ert_Error( "eim_SegmLCByteImage::%s instance of imageA '%s' is not handled", signatureL,
                             imageA.classId().name() );
        // Source chroma is read at the luminance position x0L and yL, without scaling, so the
        // source plane must hold one pair per pixel; a subsampled one is refused here.
        if( frameL->uvImagePtrE->width() != frameL->width() || frameL->uvImagePtrE->height() != frameL->height() )
            throw ert_Error( "eim_SegmLCByteImage::%s uvImage has different size than yImage: %dx%d versus %dx%d",
                             signatureL, frameL->uvImagePtrE->width(), frameL->uvImagePtrE->height(), frameL->width(),
                             frameL->height() );
        std::memcpy( yRowL, frameL->yImagePtrE->row( int32( yL ) ) + x0L, size_t( wL ) );
        std::memcpy( static_cast< void* >( uvRowL ), frameL->uvImagePtrE->row( int32( yL ) ) + x0L,
                     size_t( wL ) * sizeof( ebs_UVByte ) );
    }
}
