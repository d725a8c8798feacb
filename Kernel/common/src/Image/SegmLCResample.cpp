// The camera frame's resampling: halving and doubling of planes, changes of
// the chroma ratio, halving whole frames, and rescaling.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Image/Colour.h"
#include "Image/Halving.h"
#include "Image/Resample.h"
#include "Image/SegmLCByteImage.h"

namespace
{

// The bytes of a plane of one or two channels.
uint8* bytesOf( eim_ByteImage& planeA )
{
    return planeA.data();
}

const uint8* bytesOf( const eim_ByteImage& planeA )
{
    return planeA.data();
}

uint8* bytesOf( eim_UVByteImage& planeA )
{
    // Chroma pairs are viewed as a flat run of bytes u, v, u, v, so the byte routines serve both
    // kinds of plane when told the number of channels.
    return reinterpret_cast< uint8* >( planeA.data() );
}

const uint8* bytesOf( const eim_UVByteImage& planeA )
{
    return reinterpret_cast< const uint8* >( planeA.data() );
}

template< class Plane >
bool sharesPixels( const Plane& srcA, const Plane& dstA )
{
    // Two plane objects can refer to the same pixels, so the data pointers are compared as well as
    // the addresses. Empty planes are left out, since equal pointers mean nothing without pixels.
    return &srcA == &dstA || ( srcA.size() > 0 && srcA.data() == dstA.data() );
}

// ceil( nA / 2 ).
int32 halfUp( int32 nA )
{
    // Written without nA + 1, which would overflow at the largest int32. For 5 this gives 2 + 1 =
    // 3.
    return ( nA >> 1 ) + ( nA & 1 );
}

// A plane halved into dstA (the checks are the caller's).
template< class Plane >
void halvePlane( const Plane& srcA, Plane& dstA, eim_YuvSampleType sampleTypeA, int32 channelsA,
                 const char* signatureA )
{
    const int32 wL = srcA.width(), hL = srcA.height();
    if( sampleTypeA == eim_YUV_SAMPLE_BOX )
    {
        // The box form sizes dstA and then reads srcA, so a shared plane would lose its source
        // before it is read.
        if( sharesPixels( srcA, dstA ) ) throw ert_Error( "%s: dst and src image are identical", signatureA );
        dstA.size( halfUp( wL ), halfUp( hL ) );
        if( dstA.size() > 0 ) eim_boxHalve( bytesOf( srcA ), wL, hL, channelsA, bytesOf( dstA ) );
        return;
    }
    if( sampleTypeA != eim_YUV_SAMPLE_FILTER ) throw ert_Error( "%s: undefined UV sample type", signatureA );
    // A plane without pixels has nothing to filter (a dimension of 0 stays 0).
    if( wL == 0 || hL == 0 )
    {
        dstA.size( halfUp( wL ), halfUp( hL ) );
        return;
    }
    // Through a temporary of half the width, so that dstA may be srcA.
    ert_TmplArr< uint8 > rowsL;
    // The temporary keeps the full height, since only the width is halved so far. The product is
    // formed in 64 bits before the size check. A plane of 5 x 3 pairs needs 3 * 2 * 3 = 18 bytes.
    rowsL.size( eim_checkSize( int64( halfUp( wL ) ) * channelsA, hL, signatureA ) );
    eim_filterHalveRows( bytesOf( srcA ), wL, hL, channelsA, rowsL.data() );
    // dstA is resized only now that the source has been read to the end. When both are one plane,
    // an earlier resize would discard the pixels still to be filtered.
    dstA.size( halfUp( wL ), halfUp( hL ) );
    eim_filterHalveColumns( rowsL.data(), halfUp( wL ), hL, channelsA, bytesOf( dstA ) );
}

} // namespace

// ================================================================ planes

void eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage& srcA, eim_ByteImage& dstA,
                                         const eim_YuvSampleType& sampleTypeA )
{
    halvePlane( srcA, dstA, sampleTypeA, 1,
                "eim_SegmLCByteImage::downsampleBy2( const eim_ByteImage&, eim_ByteImage&, const eim_YuvSampleType& )" );
}

void eim_SegmLCByteImage::downsampleBy2( const eim_UVByteImage& srcA, eim_UVByteImage& dstA,
                                         const eim_YuvSampleType& sampleTypeA )
{
    halvePlane( srcA, dstA, sampleTypeA, 2,
                "eim_SegmLCByteImage::downsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const eim_YuvSampleType& )" );
}

void eim_SegmLCByteImage::upsampleBy2( const eim_UVByteImage& srcA, eim_UVByteImage& dstA,
                                       const eim_YuvSampleType& sampleTypeA )
{
    const char* signatureL =
        "eim_SegmLCByteImage::upsampleBy2( const eim_UVByteImage&, eim_UVByteImage&, const eim_YuvSampleType& )";
    const int32 wL = srcA.width(), hL = srcA.height();
    // Checked in 64 bits before 2 * wL and 2 * hL are formed as int32 below.
    eim_checkSize( 2 * int64( wL ), 2 * int64( hL ), signatureL );
    if( sampleTypeA == eim_YUV_SAMPLE_BOX )
    {
        if( sharesPixels( srcA, dstA ) ) throw ert_Error( "%s: dst and src image are identical", signatureL );
        dstA.size( 2 * wL, 2 * hL );
        if( dstA.size() > 0 ) eim_boxDouble( bytesOf( srcA ), wL, hL, 2, bytesOf( dstA ) );
        return;
    }
    if( sampleTypeA != eim_YUV_SAMPLE_FILTER ) throw ert_Error( "%s: undefined UV sample type", signatureL );
    if( wL == 0 || hL == 0 )
    {
        dstA.size( 2 * wL, 2 * hL );
        return;
    }
    ert_TmplArr< uint8 > rowsL;
    // The factors mean different things: wL pairs of two bytes make a row, and the rows are
    // already doubled. For 3 x 2 pairs this is 6 * 4 = 24 bytes, half of what the finished 6 x 4
    // plane holds.
    rowsL.size( eim_checkSize( 2 * int64( wL ), 2 * int64( hL ), signatureL ) );
    eim_filterDoubleColumns( bytesOf( srcA ), wL, hL, 2, rowsL.data() );
    // As with halving, the destination changes size only after the source has been used up, which
    // lets the filter form work in place.
    dstA.size( 2 * wL, 2 * hL );
    eim_filterDoubleRows( rowsL.data(), wL, 2 * hL, 2, bytesOf( dstA ) );
}

// ================================================================ the chroma ratio

namespace
{

// The smallest k in [ 0, 16 ] with offset + size <= pairs x 2^k and offset
// < 2^k (so that the offset stays a position inside one pair); -1 when
// there is none.
int32 smallestRatio( int32 sizeA, int32 offsetA, int32 pairsA )
{
    // For size 7, offset 1 and 4 pairs, k = 0 fails because 8 > 4, and k = 1 fits because 8 <= 8
    // and the offset is below 2. The 64-bit sums and shifts keep large planes from overflowing.
    for( int32 kL = 0; kL <= eim_SegmLCByteImage::maxLog2SizeRatio; ++kL )
        if( int64( offsetA ) + sizeA <= ( int64( pairsA ) << kL ) && offsetA < ( 1 << kL ) ) return kL;
    return -1;
}

// One halving (doubling) of a chroma plane into itself: box through a copy,
// the filter in place; another type raises typeErrorA.
void stepInPlace( eim_UVByteImage& planeA, eim_YuvSampleType sampleTypeA, bool upA, const char* typeErrorA )
{
    if( sampleTypeA == eim_YUV_SAMPLE_BOX )
    {
        // The box forms refuse planes that share pixels, so the source has to be a separate copy.
        const eim_UVByteImage copyL( planeA );
        if( upA )
            eim_SegmLCByteImage::upsampleBy2( copyL, planeA, eim_YUV_SAMPLE_BOX );
        else
            eim_SegmLCByteImage::downsampleBy2( copyL, planeA, eim_YUV_SAMPLE_BOX );
    }
    else if( sampleTypeA == eim_YUV_SAMPLE_FILTER )
    {
        if( upA )
            eim_SegmLCByteImage::upsampleBy2( planeA, planeA, eim_YUV_SAMPLE_FILTER );
        else
            eim_SegmLCByteImage::downsampleBy2( planeA, planeA, eim_YUV_SAMPLE_FILTER );
    }
    else
    {
        throw ert_Error( "%s", typeErrorA );
    }
}

// stepsA halvings (doublings) of a chroma plane: one step in place, or a
// chain whose first and last steps take the sample type and those between
// box.
void chain( eim_UVByteImage& planeA, int32 stepsA, eim_YuvSampleType sampleTypeA, bool upA, const char* typeErrorA )
{
    // stepsA must be at least 1, which both callers ensure by passing a positive difference of
    // ratios. typeErrorA is used for a single step only; in a longer chain the plane functions
    // raise their own message for an unknown type.
    if( stepsA == 1 )
    {
        stepInPlace( planeA, sampleTypeA, upA, typeErrorA );
        return;
    }
    std::vector< eim_UVByteImage > temporariesL( size_t( stepsA - 1 ) );
    const eim_UVByteImage* fromL = &planeA;
    for( int32 iL = 0; iL < stepsA; ++iL )
    {
        // With three steps the data runs from planeA to temporary 0, to temporary 1 and back into
        // planeA. Source and destination thus differ at each step, as the box form demands.
        eim_UVByteImage& toL = iL + 1 < stepsA ? temporariesL[ size_t( iL ) ] : planeA;
        // Three filter steps become filter, box, filter; two steps both use the given type.
        const eim_YuvSampleType typeL = iL == 0 || iL + 1 == stepsA ? sampleTypeA : eim_YUV_SAMPLE_BOX;
        if( upA )
            eim_SegmLCByteImage::upsampleBy2( *fromL, toL, typeL );
        else
            eim_SegmLCByteImage::downsampleBy2( *fromL, toL, typeL );
        fromL = &toL;
    }
}

} // namespace

void eim_SegmLCByteImage::determineLog2SizeRatio()
{
    const int32 ywL = width(), yhL = height();
    const int32 uwL = uvImagePtrE->width(), uhL = uvImagePtrE->height();
    const int32 kxL = ywL > 0 && uwL < 1 ? -1 : smallestRatio( ywL, uvOffsetXE, uwL );
    const int32 kyL = yhL > 0 && uhL < 1 ? -1 : smallestRatio( yhL, uvOffsetYE, uhL );
    // Raised before the ratio is assigned, so a failure leaves the old one in place.
    if( kxL < 0 || kyL < 0 )
        throw ert_Error( "void eim_SegmLCByteImage::determineLog2SizeRatio(): Y image size %dx%d / UV image size %dx%d is "
                         "inconsistent",
                         ywL, yhL, uwL, uhL );
    // Both conditions in smallestRatio keep holding as k grows, so the larger result suits both
    // directions. A 640 x 480 frame with 320 x 120 pairs gives 1 for the width and 2 for the
    // height, hence 2.
    log2SizeRatioE = std::max( kxL, kyL );
}

void eim_SegmLCByteImage::log2SizeRatio( int32 kA, const eim_YuvSampleType& sampleTypeA )
{
    if( kA < 0 ) throw ert_Error( "eim_SegmLCByteImage::log2SizeRatio( int32 ): log2( size ratio ) must be >= 0" );
    if( kA > maxLog2SizeRatio )
        throw ert_Error( "eim_SegmLCByteImage::log2SizeRatio( int32 ): log2( size ratio ) must be at most %i",
                         maxLog2SizeRatio );
    eim_UVByteImage& uvL = *uvImagePtrE;
    if( size() == 0 || uvL.size() == 0 )
    {
        // Nothing to resample; the offsets stay within one pair.
        log2SizeRatioE = kA;
        // The mask keeps the position inside a pair of the new size: offset 3 at ratio 1 becomes
        // 1.
        uvOffsetXE &= ( 1 << kA ) - 1;
        uvOffsetYE &= ( 1 << kA ) - 1;
        return;
    }
    // The starting ratio comes from the actual plane sizes and not from the stored member, because
    // other owners may have resized the planes. This raises when no ratio fits them.
    determineLog2SizeRatio();
    const int32 cL = log2SizeRatioE;
    if( kA == cL ) return;
    // Set before the resampling because requiredUVWidth and requiredUVHeight, used below, work
    // from the member.
    log2SizeRatioE = kA;
    const char* typeErrorL = "eim_SegmLCByteImage::log2SizeRatio( int32, const eim_YuvSampleType& ): undefined UV sample "
                             "type";
    const int32 uwL = uvL.width(), uhL = uvL.height();
    if( kA > cL )
    {
        // The offsets can stay as they are when the ratio rises, since they were already below the
        // smaller pair size. A width of 7 with offset 1 has 4 pairs at ratio 1; one halving leaves
        // 2, which matches ceil( 8 / 4 ) at ratio 2.
        chain( uvL, kA - cL, sampleTypeA, false, typeErrorL );
        if( uvL.width() != requiredUVWidth() || uvL.height() != requiredUVHeight() )
            throw ert_Error( "eim_SegmLCByteImage::log2SizeRatio( int32 ): downsampled uv image size %dx%d is different "
                             "from %dx%d : something is wrong ",
                             uvL.width(), uvL.height(), requiredUVWidth(), requiredUVHeight() );
        return;
    }
    const int32 dL = cL - kA;
    const char* upErrorL = "eim_SegmLCByteImage::log2SizeRatio( int32 ): upsampled uv image size %dx%d is different from "
                           "%dx%d : something is wrong ";
    // The pairs cover the frame exactly, so doubling gives the final plane with nothing to cut
    // away. A width of 640 with 320 pairs at ratio 1 qualifies; a width of 5 with 3 pairs does
    // not, as doubling yields 6.
    if( uvOffsetXE == 0 && uvOffsetYE == 0 && ( int64( uwL ) << cL ) == width() && ( int64( uhL ) << cL ) == height() )
    {
        chain( uvL, dL, sampleTypeA, true, typeErrorL );
        if( int64( uvL.width() ) != ( int64( uwL ) << dL ) || int64( uvL.height() ) != ( int64( uhL ) << dL ) )
            throw ert_Error( upErrorL, uvL.width(), uvL.height(), uwL << dL, uhL << dL );
        return;
    }
    // With offsets (or a plane larger than the frame): the doublings go to a
    // temporary, and the new plane is cut out of it where the frame starts.
    eim_UVByteImage doubledL( uvL );
    // Unlike chain, this loop uses the given sample type for each doubling, the middle ones
    // included.
    for( int32 iL = 0; iL < dL; ++iL )
    {
        const eim_UVByteImage fromL( doubledL );
        upsampleBy2( fromL, doubledL, sampleTypeA );
    }
    if( int64( doubledL.width() ) != ( int64( uwL ) << dL ) || int64( doubledL.height() ) != ( int64( uhL ) << dL ) )
        throw ert_Error( upErrorL, doubledL.width(), doubledL.height(), uwL << dL, uhL << dL );
    // The old offset splits into whole new pairs to skip and a remainder within one pair, so both
    // starts must be taken before the offsets are masked. Offset 3 going from ratio 2 to 1 skips 1
    // pair and leaves offset 1.
    const int32 firstXL = uvOffsetXE >> kA, firstYL = uvOffsetYE >> kA;
    uvOffsetXE &= ( 1 << kA ) - 1;
    uvOffsetYE &= ( 1 << kA ) - 1;
    // The required size depends on the masked offsets. In the example above, a width of 5 had 2
    // pairs, doubled to 4; it now needs ceil( 6 / 2 ) = 3, and 1 skipped plus 3 copied uses just
    // those 4.
    uvL.size( requiredUVWidth(), requiredUVHeight() );
    for( int32 yL = 0; yL < uvL.height(); ++yL )
        std::memcpy( static_cast< void* >( uvL.row( yL ) ), doubledL.row( firstYL + yL ) + firstXL,
                     size_t( uvL.width() ) * sizeof( ebs_UVByte ) );
}

// ================================================================ halving frames

void eim_SegmLCByteImage::downsampleBy2( const eim_SegmLCByteImage& srcA, const eim_YuvSampleType& sampleTypeA )
{
    // Kept in a local because log2SizeRatio( 0 ) below overwrites this frame's member, and the
    // ratio is needed again at the end.
    const int32 ratioL = srcA.log2SizeRatioE;
    log2SizeRatioE = ratioL;
    uvOffsetXE = srcA.uvOffsetXE;
    uvOffsetYE = srcA.uvOffsetYE;
    // Without offsets the pair grid starts at the first pixel, so halving each plane by itself
    // keeps the ratio. A width of 6 with 3 pairs becomes 3 with 2, which is what ratio 1 needs.
    if( uvOffsetXE == 0 && uvOffsetYE == 0 )
    {
        downsampleBy2( *srcA.yImagePtrE, *yImagePtrE, sampleTypeA );
        downsampleBy2( *srcA.uvImagePtrE, *uvImagePtrE, sampleTypeA );
        return;
    }
    // The chroma goes to full resolution, is halved with the luminance and
    // goes back to the ratio.
    *yImagePtrE = *srcA.yImagePtrE;
    *uvImagePtrE = *srcA.uvImagePtrE;
    // The planes had to be copied first, since the change of ratio measures the chroma against
    // this frame's own luminance. It also cuts the chroma at the first pixel, which leaves both
    // offsets at 0.
    log2SizeRatio( 0, eim_YUV_SAMPLE_BOX );
    downsampleBy2( *srcA.yImagePtrE, *yImagePtrE, sampleTypeA );
    // Chroma and luminance are now of one size and both round up, so they still match after this
    // halving.
    stepInPlace( *uvImagePtrE, sampleTypeA, false,
                 "eim_SegmLCByteImage::downsampleBy2( const eim_SegmLCByteImage&, const eim_YuvSampleType& ): "
                 "undefined UV sample type" );
    // The ratio is restored but the offsets remain 0. A width of 5 with offset 1 at ratio 1 goes
    // from 3 pairs to 5, then 3 with the halved luminance, and ends with 2.
    log2SizeRatio( ratioL, eim_YUV_SAMPLE_BOX );
}

// ================================================================ repeated halving

void eim_SegmLCByteImage::halvingStep( const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA, bool widthA,
                                       const char* signatureA ) const
{
    const char* zeroL = "%s: uvOffsets and logSizeRatio must be zero\n";
    // This frame is tested for ratio and offsets only, while the two arguments must also have
    // planes of equal size, because one set of dimensions drives both planes below.
    checkFullChroma( signatureA, zeroL, false );
    srcA.checkFullChroma( signatureA, zeroL, true );
    dstA.checkFullChroma( signatureA, zeroL, true );
    const int32 widthL = srcA.width(), heightL = srcA.height();
    // The shift drops an odd last column or row: 7 becomes 3. halveRepeatedly counts what is lost
    // this way.
    const int32 outWidthL = widthA ? widthL >> 1 : widthL, outHeightL = widthA ? heightL : heightL >> 1;
    // dstA is sized by the caller; the steps write it in place.
    if( dstA.width() != outWidthL || dstA.height() != outHeightL )
        throw ert_Error( "%s:\nthe destination of %ix%i pixels is not sized to %ix%i", signatureA, dstA.width(),
                         dstA.height(), outWidthL, outHeightL );
    if( dstA.size() == 0 ) return;
    // The first pass handles luminance with one byte per pixel, the second chroma with two. Row
    // lengths are therefore given in bytes: a chroma row of 6 pixels is 12 bytes long.
    for( int32 channelsL = 1; channelsL <= 2; ++channelsL )
    {
        const uint8* fromL = channelsL == 1 ? bytesOf( *srcA.yImagePtrE ) : bytesOf( *srcA.uvImagePtrE );
        uint8* toL = channelsL == 1 ? bytesOf( *dstA.yImagePtrE ) : bytesOf( *dstA.uvImagePtrE );
        if( widthA )
            eim_pairMeanRows( fromL, channelsL * widthL, outWidthL, heightL, channelsL, toL, channelsL * outWidthL );
        else
            eim_halveHeight( fromL, channelsL * widthL, channelsL * widthL, outHeightL, toL, channelsL * widthL );
    }
}

void eim_SegmLCByteImage::sampleWidthDownBy2( const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA )
{
    halvingStep( srcA, dstA, true,
                 "eim_SegmLCByteImage::sampleWidthDownBy2( const eim_SegmLCByteImage&, eim_SegmLCByteImage& )" );
}

void eim_SegmLCByteImage::sampleHeightDownBy2( const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA )
{
    halvingStep( srcA, dstA, false,
                 "eim_SegmLCByteImage::sampleHeightDownBy2( const eim_SegmLCByteImage&, eim_SegmLCByteImage& )" );
}

namespace
{

// The halving loop of sampleWidthDown and sampleHeightDown along one axis.
template< class Step >
int32 halveRepeatedly( eim_SegmLCByteImage& thisA, eim_SegmLCByteImage& workA, int32 targetA, bool widthA,
                       Step stepA )
{
    int32 sizeL = widthA ? workA.width() : workA.height();
    const int32 otherL = widthA ? workA.height() : workA.width();
    int64 lostL = 0;
    int32 iL = 0;
    // targetA must be at least 1, or the loop would not end. It stops with a size below twice the
    // target, and the 64-bit product keeps large targets from overflowing.
    while( sizeL >= 2 * int64( targetA ) )
    {
        // A column dropped at step i stands for 2^i source columns. From 15 to a target of 3, the
        // sizes run 15, 7, 3 with losses of 1 and 2, and the remaining 3 columns cover 15 - 3 = 12
        // source columns.
        if( sizeL & 1 ) lostL += int64( 1 ) << iL;
        sizeL >>= 1;
        // The work frame is the source on even steps and this frame on odd ones. As soon as one
        // step runs, the former contents of this frame are gone.
        eim_SegmLCByteImage& toL = iL % 2 == 0 ? thisA : workA;
        const eim_SegmLCByteImage& fromL = iL % 2 == 0 ? workA : thisA;
        // halvingStep does not size its destination and raises on a wrong size, so this comes
        // first.
        toL.size( widthA ? sizeL : otherL, widthA ? otherL : sizeL );
        stepA( fromL, toL );
        ++iL;
    }
    // The result always ends in the work frame.
    if( iL % 2 == 1 ) workA = thisA;
    // The sum equals the low bits shifted out of the original size, so it cannot exceed that size
    // and fits an int32.
    return int32( lostL );
}

} // namespace

// The work frame must already hold the picture at full chroma resolution. This frame serves as
// scratch space, and the caller picks up the result from the work frame, not from here.
int32 eim_SegmLCByteImage::sampleWidthDown( int32 widthA )
{
    const char* signatureL = "eim_SegmLCByteImage::sampleWidthDown( int32 )";
    checkFullChroma( signatureL, "%s: uvOffsets and logSizeRatio must be zero\n", false );
    // A target below 1 would never end the halving.
    if( widthA < 1 ) throw ert_RangeError( "%s:\nwidthA = %i must be at least 1", signatureL, widthA );
    return halveRepeatedly( *this, workFrame(), widthA, true,
                            [ this ]( const eim_SegmLCByteImage& fromA, eim_SegmLCByteImage& toA ) {
                                sampleWidthDownBy2( fromA, toA );
                            } );
}

int32 eim_SegmLCByteImage::sampleHeightDown( int32 heightA )
{
    const char* signatureL = "eim_SegmLCByteImage::sampleHeightDown( int32 )";
    checkFullChroma( signatureL, "%s: uvOffsets and logSizeRatio must be zero\n", false );
    if( heightA < 1 ) throw ert_RangeError( "%s:\nheightA = %i must be at least 1", signatureL, heightA );
    // The width is carried through unchanged, so rescale can run this on the work frame that
    // sampleWidthDown left behind.
    return halveRepeatedly( *this, workFrame(), heightA, false,
                            [ this ]( const eim_SegmLCByteImage& fromA, eim_SegmLCByteImage& toA ) {
                                sampleHeightDownBy2( fromA, toA );
                            } );
}

// ================================================================ rescale

namespace
{

// The taps of one axis of the frame's bilinear resampling from srcA to dstA
// pixels (srcA at least 1): running float positions, the fraction taken from
// position + 1, the last pixel taken whole.
void frameTaps( int32 srcA, int32 dstA, int32* tapA, float* weightA )
{
    const float factorL = float( dstA ) / float( srcA );
    float stepL = 1.0f;
    // Shrinking steps by the size ratio, while enlarging maps the first and last pixels onto each
    // other. From 3 to 5 pixels the step is 2 / 4 = 0.5. The divisor cannot be 0, since dstA is
    // above srcA there and so at least 2.
    if( factorL < 1.0f )
        stepL = 1.0f / factorL;
    else if( factorL > 1.0f )
        stepL = float( srcA - 1 ) / float( dstA - 1 );
    float posL = 0.0f;
    for( int32 iL = 0; iL < dstA; ++iL, posL += stepL )
    {
        int32 i0L = int32( posL );
        const int32 i1L = int32( posL + 1.0f );
        // The fraction is how far the position lies past its pixel: 1.5 gives tap 1 and weight
        // 0.5. The two indices can agree only from about 2^24 on, where adding 1 may vanish in
        // float rounding.
        float wL = i1L == i0L ? 0.0f : ( posL + 1.0f ) - float( i1L );
        if( srcA == 1 )
        {
            // One pixel: both taps are it (the rule would step before it).
            i0L = 0;
        }
        else if( i0L > srcA - 2 )
        {
            // At or beyond the last pixel: it is taken whole.
            i0L = srcA - 2;
            // The tap is moved back by one so that the pixel after it still exists, and weight 1
            // selects that pixel. In the 3 to 5 example, position 2 becomes tap 1 with weight 1.
            wL = 1.0f;
        }
        tapA[ iL ] = i0L;
        weightA[ iL ] = wL;
    }
}

inline uint8 frameSample( float a00A, float a10A, float a01A, float a11A, float wxA, float wyA )
{
    const float topL = a00A * ( 1.0f - wxA ) + a10A * wxA;
    const float bottomL = a01A * ( 1.0f - wxA ) + a11A * wxA;
    // The conversion cuts off the fraction instead of rounding: 10 and 13 at weight 0.5 make 11.5,
    // stored as 11.
    const int32 valueL = int32( bottomL * wyA + topL * ( 1.0f - wyA ) );
    return eim_clampToByte( valueL );
}

} // namespace

ets_IntRect eim_SegmLCByteImage::rescale( const eim_Image& imageA, int32 widthA, int32 heightA )
{
    return rescale( imageA, ets_IntRect( 0, 0, imageA.width(), imageA.height() ), widthA, heightA );
}

ets_IntRect eim_SegmLCByteImage::rescale( const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA,
                                          int32 heightA )
{
    const char* signatureL = "eim_SegmLCByteImage::rescale( const eim_Image&, const ets_IntRect&, int32, int32 )";
    if( imageA.imageType() != eim_SEGM_LC_BYTE_IMAGE )
        throw ert_Error( "%s: only color image types are supported", signatureL );
    // Negative targets would never end the halving.
    eim_checkSize( widthA, heightA, signatureL );
    if( sectionA.isEmpty() || widthA == 0 || heightA == 0 )
    {
        // The layout is cleared before sizing because size derives the chroma plane from the ratio
        // and offsets.
        resetLayout();
        size( 0, 0 );
        return sectionA;
    }
    eim_SegmLCByteImage& workL = workFrame();
    // The section is copied out before this frame is changed, and imageA is not read afterwards,
    // so the source may be this frame itself.
    workL.copy( imageA, sectionA );
    // The work frame is halved and sampled with the luminance indices, and
    // the result is written with them: both at full chroma resolution.
    workL.log2SizeRatio( 0, eim_YUV_SAMPLE_BOX );
    resetLayout();
    ets_IntRect resultL( sectionA );
    // A section without source pixels still yields a frame of the requested size, with luminance 0
    // and neutral chroma.
    if( workL.size() == 0 )
    {
        size( widthA, heightA );
        yImagePtrE->fill( 0 );
        uvImagePtrE->fill( ebs_UVByte( 128, 128 ) );
        return resultL;
    }
    // The corner difference is taken in 64 bits. A section 125 wide for a target of 30 is halved
    // to 62 and then 31, dropping 1 source column, so the returned right edge moves in by 1. The
    // call overwrites this frame and leaves its result in the work frame.
    if( int64( sectionA.vecMaxE.xE ) - sectionA.vecMinE.xE > widthA ) resultL.vecMaxE.xE -= sampleWidthDown( widthA );
    if( int64( sectionA.vecMaxE.yE ) - sectionA.vecMinE.yE > heightA ) resultL.vecMaxE.yE -= sampleHeightDown( heightA );
    // Halving alone may reach the target, as 640 does for 160 by way of 320; no interpolation is
    // needed then.
    if( workL.width() == widthA && workL.height() == heightA )
    {
        *this = workL;
        return resultL;
    }
    const int32 srcWidthL = workL.width(), srcHeightL = workL.height();
    size( widthA, heightA );
    // One array holds the taps of both axes, the columns first and the rows from index widthA on;
    // the weights are laid out the same way. The pointers are fetched after sizing.
    tapsE.size( widthA + heightA );
    weightsE.size( widthA + heightA );
    int32* xTapsL = tapsE.data();
    int32* yTapsL = xTapsL + widthA;
    float* xWeightsL = weightsE.data();
    float* yWeightsL = xWeightsL + widthA;
    frameTaps( srcWidthL, widthA, xTapsL, xWeightsL );
    frameTaps( srcHeightL, heightA, yTapsL, yWeightsL );
    // The second tap is the next pixel, or the same one in a frame one pixel
    // wide (high).
    const int32 nextXL = srcWidthL > 1 ? 1 : 0;
    // Moving down one row means advancing by a full source width, as the source pixels are indexed
    // as one continuous run.
    const int64 nextYL = srcHeightL > 1 ? srcWidthL : 0;
    const uint8* srcYL = workL.yImagePtrE->data();
    const ebs_UVByte* srcUVL = workL.uvImagePtrE->data();
    for( int32 jL = 0; jL < heightA; ++jL )
    {
        const int64 rowL = int64( yTapsL[ jL ] ) * srcWidthL;
        const float wyL = yWeightsL[ jL ];
        uint8* yOutL = yImagePtrE->row( jL );
        ebs_UVByte* uvOutL = uvImagePtrE->row( jL );
        for( int32 iL = 0; iL < widthA; ++iL )
        {
            // The four neighbours are top left, top right, bottom left and bottom right. The same
            // indices address luminance and chroma, which holds only because the work frame was
            // brought to ratio 0.
            const int64 p00L = rowL + xTapsL[ iL ], p10L = p00L + nextXL, p01L = p00L + nextYL, p11L = p01L + nextXL;
            const float wxL = xWeightsL[ iL ];
            yOutL[ iL ] = frameSample( srcYL[ p00L ], srcYL[ p10L ], srcYL[ p01L ], srcYL[ p11L ], wxL, wyL );
            // The two chroma components are interpolated separately with the weights used for the
            // luminance, so colour and brightness stay aligned.
            uvOutL[ iL ] = ebs_UVByte(
                frameSample( srcUVL[ p00L ].u, srcUVL[ p10L ].u, srcUVL[ p01L ].u, srcUVL[ p11L ].u, wxL, wyL ),
                frameSample( srcUVL[ p00L ].v, srcUVL[ p10L ].v, srcUVL[ p01L ].v, srcUVL[ p11L ].v, wxL, wyL ) );
        }
    }
    return resultL;
}
