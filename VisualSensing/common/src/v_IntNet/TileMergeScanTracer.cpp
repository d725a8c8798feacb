#include "v_IntNet/TileMergeScanTracer.h"

#include <cstring>

#include "Image/Warp.h"
#include "Tensor/Alt.h"

namespace
{

bool inside( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA )
{
    return xA >= 0 && yA >= 0 && xA + wA <= imageA.width() && yA + hA <= imageA.height();
}

int64 clamped( int64 vA, int32 sizeA )
{
    return vA < 0 ? 0 : vA >= sizeA ? sizeA - 1 : vA;
}

// Bytes to signed values about 128.
void centre( const uint8* srcA, int32 countA, int8* dstA )
{
    for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = int8( uint8( srcA[ iL ] ^ 0x80u ) );
}

void toFloat( const uint8* srcA, int32 countA, float* dstA )
{
    for( int32 iL = 0; iL < countA; ++iL ) dstA[ iL ] = ( float( srcA[ iL ] ) - 128.0f ) * 0.0078f;
}

} // namespace

void vin_cutFloatTile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Image& tileA,
                       eim_ByteImage& warpA, ebs_ByteArr& bufA )
{
    tileA.size( wA, hA );
    if( inside( imageA, xA, yA, wA, hA ) )
    {
        for( int32 yL = 0; yL < hA; ++yL ) toFloat( imageA.row( int32( yA + yL ) ) + xA, wA, tileA.row( yL ) );
        return;
    }
    const ets_Float2DAlt altL( ets_Float2DVec( float( -xA ), float( -yA ) ), ets_Float2DMat( 1, 0, 0, 1 ) );
    eim_filterWarp( warpA, imageA, altL, wA, hA, bufA, 2.0f, true, false );
    for( int32 yL = 0; yL < hA; ++yL ) toFloat( warpA.row( yL ), wA, tileA.row( yL ) );
}

void vin_cutInt8Tile( const eim_ByteImage& imageA, int64 xA, int64 yA, int32 wA, int32 hA, vin_Int8Image& tileA )
{
    tileA.size( wA, hA );
    tileA.expE = -7;
    const int32 widthL = imageA.width();
    const int32 heightL = imageA.height();
    if( widthL <= 0 || heightL <= 0 )
    {
        if( tileA.size() > 0 ) std::memset( tileA.data(), 0, size_t( tileA.size() ) );
        return;
    }
    const bool rowsInsideL = xA >= 0 && xA + wA <= widthL;
    for( int32 yL = 0; yL < hA; ++yL )
    {
        const uint8* srcL = imageA.row( int32( clamped( yA + yL, heightL ) ) );
        int8* dstL = tileA.row( yL );
        if( rowsInsideL )
        {
            centre( srcL + xA, wA, dstL );
            continue;
        }
        for( int32 xL = 0; xL < wA; ++xL ) dstL[ xL ] = int8( uint8( srcL[ clamped( xA + xL, widthL ) ] ^ 0x80u ) );
    }
}
