// The affine warps of grey images: the general one of the byte image in
// float, and the fixed-point family of the scanning loops.

#include "Image/Warp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Image/Halving.h"
#include "Image/Resample.h"

#if defined( __x86_64__ ) || defined( __i386__ )
#include <immintrin.h>
#endif

// ================================================================ the byte image's warp

namespace
{

// The nearest integer to p - 0.49999 (ties to even), the subtraction in
// double rounded to float: the floor of p except just below an integer.
// Positions beyond a billion pixels (and NaN) are taken as that far out, so
// that the index stays a valid int32 and lands on an edge.
inline int32 warpIndex( float posA )
{
    float shiftedL = float( double( posA ) - 0.49999 );
    if( !( shiftedL > -1e9f ) ) shiftedL = -1e9f;
    if( shiftedL > 1e9f ) shiftedL = 1e9f;
    return int32( std::lrintf( shiftedL ) );
}

inline uint8 nearestByte( float valueA )
{
    return uint8( std::lrintf( valueA ) );
}

// The float warp: row y starts at ( tx + xy y, ty + yy y ) and moves by
// ( xx, yx ) per column.
void warpFloat( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const ets_Float2DAlt& mapA, int32 widthA,
                int32 heightA, uint8* dstA )
{
    const float xxL = mapA.matE.xxE, xyL = mapA.matE.xyE, yxL = mapA.matE.yxE, yyL = mapA.matE.yyE;
    const int32 lastXL = srcWidthA - 1, lastYL = srcHeightA - 1;
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        float sxL = mapA.vecE.xE + xyL * float( yL );
        float syL = mapA.vecE.yE + yyL * float( yL );
        uint8* dL = dstA + int64( yL ) * widthA;
        for( int32 xL = 0; xL < widthA; ++xL, sxL += xxL, syL += yxL )
        {
            const int32 ixL = warpIndex( sxL ), iyL = warpIndex( syL );
            const float fxL = sxL - float( ixL ), fyL = syL - float( iyL );
            if( iyL < 0 || iyL >= lastYL )
            {
                const uint8* rL = srcA + int64( iyL < 0 ? 0 : lastYL ) * srcWidthA;
                if( ixL < 0 )
                    dL[ xL ] = rL[ 0 ];
                else if( ixL >= lastXL )
                    dL[ xL ] = rL[ lastXL ];
                else
                    dL[ xL ] = nearestByte( float( rL[ ixL + 1 ] ) * fxL + float( rL[ ixL ] ) * ( 1.0f - fxL ) );
                continue;
            }
            const uint8* r0L = srcA + int64( iyL ) * srcWidthA;
            const uint8* r1L = r0L + srcWidthA;
            if( ixL < 0 || ixL >= lastXL )
            {
                const int32 cL = ixL < 0 ? 0 : lastXL;
                dL[ xL ] = nearestByte( float( r1L[ cL ] ) * fyL + float( r0L[ cL ] ) * ( 1.0f - fyL ) );
                continue;
            }
            const float bottomL = float( r1L[ ixL + 1 ] ) * fxL + float( r1L[ ixL ] ) * ( 1.0f - fxL );
            const float topL = float( r0L[ ixL + 1 ] ) * fxL + float( r0L[ ixL ] ) * ( 1.0f - fxL );
            dL[ xL ] = nearestByte( bottomL * fyL + topL * ( 1.0f - fyL ) );
        }
    }
}

} // namespace

eim_Image& eim_ByteImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA )
{
    const bool colourL = imageA.isA( ebs_classRow( eim_ID_RGB_BYTE_IMAGE ) );
    if( !imageA.isA( staticClassId() ) && !colourL )
        throw ert_Error( "warp: only eim_RGBByteImage or eim_ByteImage allowed as first argument" );
    eim_checkSize( widthA, heightA,
                   "eim_Image& eim_ByteImage::warp( const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, "
                   "int32 heightA )" );
    // A colour source by its luminance; this image as a copy of itself.
    eim_ByteImage ownL;
    const eim_ByteImage* srcL = colourL ? nullptr : static_cast< const eim_ByteImage* >( &imageA );
    if( srcL == nullptr || srcL == this )
    {
        ownL = imageA;
        srcL = &ownL;
    }
    size( widthA, heightA );
    if( srcL->width() == 0 || srcL->height() == 0 )
    {
        fill( 0 );
        return *this;
    }
    ets_Float2DAlt inverseL( altA );
    inverseL.invert();
    warpFloat( srcL->data(), srcL->width(), srcL->height(), inverseL, widthA, heightA, data() );
    return *this;
}

// ================================================================ fixed-point kernels

namespace
{

inline uint32 bilinear16( const uint8* r0A, const uint8* r1A, int64 ixA, uint32 fxA, uint32 fyA )
{
    const uint32 topL = ( ( 65536 - fxA ) * r0A[ ixA ] + 2048 + fxA * r0A[ ixA + 1 ] ) >> 12;
    const uint32 bottomL = ( ( 65536 - fxA ) * r1A[ ixA ] + 2048 + fxA * r1A[ ixA + 1 ] ) >> 12;
    return ( ( 65536 - fyA ) * topL + 0x80000 + fyA * bottomL ) >> 20;
}

// Columns firstA to widthA of every row, the portable way. Positions run as
// unsigned words: inside the source they are below 2^31, and a step past the
// last column may wrap without harm.
void bilinearInsideFrom( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 firstA, int32 widthA,
                         int32 heightA, uint8* dstA )
{
    const uint32 xxL = uint32( mapA.xx ), yxL = uint32( mapA.yx );
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        uint32 pxL = uint32( mapA.tx + rL * mapA.xy + firstA * mapA.xx );
        uint32 pyL = uint32( mapA.ty + rL * mapA.yy + firstA * mapA.yx );
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 cL = firstA; cL < widthA; ++cL, pxL += xxL, pyL += yxL )
        {
            const uint8* r0L = srcA + int64( pyL >> 16 ) * srcWidthA;
            dL[ cL ] = uint8( bilinear16( r0L, r0L + srcWidthA, pxL >> 16, pxL & 0xFFFF, pyL & 0xFFFF ) );
        }
    }
}

} // namespace

void eim_warpBilinearInsidePortable( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA,
                                     int32 heightA, uint8* dstA )
{
    bilinearInsideFrom( srcA, srcWidthA, mapA, 0, widthA, heightA, dstA );
}

void eim_warpBilinearInside( const uint8* srcA, int32 srcWidthA, const eim_FixedMap& mapA, int32 widthA,
                             int32 heightA, uint8* dstA )
{
    bilinearInsideFrom( srcA, srcWidthA, mapA, 0, widthA, heightA, dstA );
}

namespace
{

// Every pixel with the border rules, in 64-bit positions: outside the source
// the edge rows and columns repeat.
void bilinearBorder( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA, int32 widthA,
                     int32 heightA, uint8* dstA )
{
    const int64 lastXL = srcWidthA - 1, lastYL = srcHeightA - 1;
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        int64 pxL = mapA.tx + rL * mapA.xy, pyL = mapA.ty + rL * mapA.yy;
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 cL = 0; cL < widthA; ++cL, pxL += mapA.xx, pyL += mapA.yx )
        {
            const int64 ixL = pxL >> 16, iyL = pyL >> 16;
            const uint32 fxL = uint32( pxL & 0xFFFF ), fyL = uint32( pyL & 0xFFFF );
            if( iyL < 0 || iyL >= lastYL )
            {
                const uint8* rowL = srcA + ( iyL < 0 ? 0 : lastYL ) * srcWidthA;
                if( ixL < 0 )
                    dL[ cL ] = rowL[ 0 ];
                else if( ixL >= lastXL )
                    dL[ cL ] = rowL[ lastXL ];
                else
                    dL[ cL ] = uint8( ( rowL[ ixL ] * ( 65536 - fxL ) + 32768 + fxL * rowL[ ixL + 1 ] ) >> 16 );
                continue;
            }
            const uint8* r0L = srcA + iyL * srcWidthA;
            const uint8* r1L = r0L + srcWidthA;
            if( ixL < 0 || ixL >= lastXL )
            {
                const int64 columnL = ixL < 0 ? 0 : lastXL;
                dL[ cL ] = uint8( ( r0L[ columnL ] * ( 65536 - fyL ) + 32768 + fyL * r1L[ columnL ] ) >> 16 );
                continue;
            }
            dL[ cL ] = uint8( bilinear16( r0L, r1L, ixL, fxL, fyL ) );
        }
    }
}

// The nearest index of a 16.16 position: halves round up.
inline int64 nearestIndex( int64 positionA )
{
    return ( ( positionA >> 15 ) + 1 ) >> 1;
}

// Nearest pixels; clampA sends every index through the clamping.
void nearest( const uint8* srcA, int32 srcWidthA, int32 srcHeightA, const eim_FixedMap& mapA, int32 widthA,
              int32 heightA, bool clampA, uint8* dstA )
{
    const int64 lastXL = srcWidthA - 1, lastYL = srcHeightA - 1;
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        int64 pxL = mapA.tx + rL * mapA.xy, pyL = mapA.ty + rL * mapA.yy;
        uint8* dL = dstA + int64( rL ) * widthA;
        for( int32 cL = 0; cL < widthA; ++cL, pxL += mapA.xx, pyL += mapA.yx )
        {
            int64 ixL = nearestIndex( pxL ), iyL = nearestIndex( pyL );
            if( clampA )
            {
                ixL = ixL < 0 ? 0 : ( ixL > lastXL ? lastXL : ixL );
                iyL = iyL < 0 ? 0 : ( iyL > lastYL ? lastYL : iyL );
            }
            dL[ cL ] = srcA[ iyL * srcWidthA + ixL ];
        }
    }
}

enum class Sampling
{
    bilinear,
    nearest,
};

// An inverse entry in 16.16: ( v 65536 + 0.5 ) as a float sum, truncated.
// Entries are kept within +-2^40 (a step of 2^24 pixels, far beyond any
// source), so that positions stay exact in 64 bits; false for a value that
// is not finite.
bool toFixed( float valueA, int64& fixedA )
{
    const float sumL = valueA * 65536.0f + 0.5f;
    if( !std::isfinite( sumL ) ) return false;
    constexpr float limitL = 1099511627776.0f; // 2^40
    fixedA = int64( sumL < -limitL ? -limitL : ( sumL > limitL ? limitL : sumL ) );
    return true;
}

void filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                 int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, bool coordAdjustA, Sampling samplingA,
                 const char* signatureA )
{
    // 1. The limits, in this order.
    if( srcImageA.width() > 32768 ) throw ert_Error( "%s:\nsrcImageA.width() (%i) > 32768", signatureA, srcImageA.width() );
    if( srcImageA.height() > 32768 )
        throw ert_Error( "%s:\nsrcImageA.height() (%i) > 32768", signatureA, srcImageA.height() );
    if( widthA > 32768 ) throw ert_Error( "%s:\nwidthA (%i) > 32768", signatureA, widthA );
    if( heightA > 32768 ) throw ert_Error( "%s:\nheightA (%i) > 32768", signatureA, heightA );
    eim_checkSize( widthA, heightA, signatureA );

    // 2. and 3. The inverse map in 16.16; a degenerate one gives zeros.
    ets_Float2DAlt inverseL( altA );
    inverseL.invert();
    eim_FixedMap mapL;
    const bool finiteL = toFixed( inverseL.matE.xxE, mapL.xx ) && toFixed( inverseL.matE.xyE, mapL.xy ) &&
                         toFixed( inverseL.matE.yxE, mapL.yx ) && toFixed( inverseL.matE.yyE, mapL.yy ) &&
                         toFixed( inverseL.vecE.xE, mapL.tx ) && toFixed( inverseL.vecE.yE, mapL.ty );
    int32 srcWidthL = srcImageA.width(), srcHeightL = srcImageA.height();
    if( srcWidthL == 0 || srcHeightL == 0 || altA.matE.det() == 0.0f || !finiteL )
    {
        dstImageA.size( widthA, heightA );
        dstImageA.fill( 0 );
        return;
    }
    if( coordAdjustA && samplingA == Sampling::bilinear )
    {
        mapL.tx += ( mapL.xx + mapL.xy - 65535 ) >> 1;
        mapL.ty += ( mapL.yx + mapL.yy - 65535 ) >> 1;
    }

    // 4. How often the covered region is halved first.
    int32 kL = 0;
    int64 x0L = 0, y0L = 0, regionWidthL = 0, regionHeightL = 0;
    if( scaleThresholdA > 0.0f )
    {
        const int64 aL = std::max( std::abs( mapL.xx ), std::abs( mapL.yx ) );
        const int64 bL = std::max( std::abs( mapL.xy ), std::abs( mapL.yy ) );
        const int64 sL = std::min( aL, bL );
        const int64 tL = eim_unsignedTruncation( scaleThresholdA * 65536.0f );
        while( ( sL >> kL ) > tL ) ++kL;
        while( kL > 0 && ( srcWidthL >> kL ) <= 1 ) --kL;
        while( kL > 0 && ( srcHeightL >> kL ) <= 1 ) --kL;
        if( kL > 0 )
        {
            // The region the patch's corners cover, plus two pixels.
            int64 minXL = INT64_MAX, maxXL = INT64_MIN, minYL = INT64_MAX, maxYL = INT64_MIN;
            for( int64 cL : { int64( 0 ), int64( widthA ) } )
                for( int64 rL : { int64( 0 ), int64( heightA ) } )
                {
                    const int64 xL = mapL.tx + cL * mapL.xx + rL * mapL.xy;
                    const int64 yL = mapL.ty + cL * mapL.yx + rL * mapL.yy;
                    minXL = std::min( minXL, xL ), maxXL = std::max( maxXL, xL );
                    minYL = std::min( minYL, yL ), maxYL = std::max( maxYL, yL );
                }
            x0L = std::clamp< int64 >( minXL >> 16, 0, srcWidthL );
            y0L = std::clamp< int64 >( minYL >> 16, 0, srcHeightL );
            const int64 x1L = std::max< int64 >( ( maxXL >> 16 ) + 2, 0 );
            const int64 y1L = std::max< int64 >( ( maxYL >> 16 ) + 2, 0 );
            regionWidthL = x1L > srcWidthL ? srcWidthL - x0L : x1L - x0L;
            regionHeightL = y1L > srcHeightL ? srcHeightL - y0L : y1L - y0L;
            while( kL > 0 && ( regionWidthL >> kL ) <= 1 ) --kL;
            while( kL > 0 && ( regionHeightL >> kL ) <= 1 ) --kL;
        }
    }

    // 5. and 6. The pixels to sample from.
    const uint8* pixelsL = srcImageA.data();
    if( kL > 0 )
    {
        int32 wL = int32( regionWidthL >> 1 ), hL = int32( regionHeightL >> 1 );
        bufA.size( wL * hL );
        eim_meanOf2x2( pixelsL + y0L * srcWidthL + x0L, srcWidthL, wL, hL, 1, bufA.data(), wL );
        for( int32 iL = 1; iL < kL; ++iL )
        {
            eim_meanOf2x2( bufA.data(), wL, wL >> 1, hL >> 1, 1, bufA.data(), wL >> 1 );
            wL >>= 1;
            hL >>= 1;
        }
        pixelsL = bufA.data();
        srcWidthL = wL;
        srcHeightL = hL;
        mapL.tx = ( mapL.tx - x0L * 65536 ) >> kL;
        mapL.ty = ( mapL.ty - y0L * 65536 ) >> kL;
        mapL.xx >>= kL, mapL.xy >>= kL, mapL.yx >>= kL, mapL.yy >>= kL;
    }
    else if( &dstImageA == &srcImageA )
    {
        bufA.size( srcImageA.size() );
        std::memcpy( bufA.data(), pixelsL, size_t( srcImageA.size() ) );
        pixelsL = bufA.data();
    }
    dstImageA.size( widthA, heightA );
    if( widthA == 0 || heightA == 0 ) return;

    // 7. One corner test for the patch.
    bool insideL = true;
    for( int64 cL : { int64( 0 ), int64( widthA - 1 ) } )
        for( int64 rL : { int64( 0 ), int64( heightA - 1 ) } )
        {
            const int64 xL = mapL.tx + cL * mapL.xx + rL * mapL.xy;
            const int64 yL = mapL.ty + cL * mapL.yx + rL * mapL.yy;
            if( samplingA == Sampling::bilinear )
                insideL = insideL && ( xL >> 16 ) >= 0 && ( xL >> 16 ) < srcWidthL - 1 && ( yL >> 16 ) >= 0 &&
                          ( yL >> 16 ) < srcHeightL - 1;
            else
                insideL = insideL && nearestIndex( xL ) >= 0 && nearestIndex( xL ) <= srcWidthL - 1 &&
                          nearestIndex( yL ) >= 0 && nearestIndex( yL ) <= srcHeightL - 1;
        }
    if( samplingA == Sampling::bilinear )
    {
        if( insideL )
            eim_warpBilinearInside( pixelsL, srcWidthL, mapL, widthA, heightA, dstImageA.data() );
        else
            bilinearBorder( pixelsL, srcWidthL, srcHeightL, mapL, widthA, heightA, dstImageA.data() );
    }
    else
    {
        nearest( pixelsL, srcWidthL, srcHeightL, mapL, widthA, heightA, !insideL, dstImageA.data() );
    }
}

} // namespace

void eim_filterWarpInterpolation( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA,
                                  int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA,
                                  bool coordAdjustA )
{
    filterWarp( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA, coordAdjustA, Sampling::bilinear,
                "void eim_filterWarpInterpolation( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const "
                "ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, bool "
                "coordAdjustA )" );
}

void eim_filterWarpPixelReplication( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA,
                                     const ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA,
                                     float scaleThresholdA )
{
    filterWarp( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA, false, Sampling::nearest,
                "void eim_filterWarpPixelReplication( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const "
                "ets_Float2DAlt& altA, int32 widthA, int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA )" );
}

void eim_filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                     int32 heightA, ebs_ByteArr& bufA, float scaleThresholdA, bool interpolateA, bool coordAdjustA )
{
    if( interpolateA )
        eim_filterWarpInterpolation( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA, coordAdjustA );
    else
        eim_filterWarpPixelReplication( dstImageA, srcImageA, altA, widthA, heightA, bufA, scaleThresholdA );
}

void eim_filterWarp( eim_ByteImage& dstImageA, const eim_ByteImage& srcImageA, const ets_Float2DAlt& altA, int32 widthA,
                     int32 heightA, float scaleThresholdA, bool interpolateA, bool coordAdjustA )
{
    ebs_ByteArr bufferL;
    eim_filterWarp( dstImageA, srcImageA, altA, widthA, heightA, bufferL, scaleThresholdA, interpolateA, coordAdjustA );
}
