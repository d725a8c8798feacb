/*
 * Turns camera planes with free strides into tightly packed grey and chroma images. Both chroma
 * kernels look each sample up in one of two constant tables, chosen once per call, so converting
 * costs the same per pixel as copying. The kernels keep no changing state and check no pointers.
 */
#include "Processing/CameraPlanes.h"

#include <cstring>

namespace
{

// The chroma values as stored: the NV21 conversion or the identity, one
// table per component.
struct ChromaTables
{
    uint8 u[ 256 ];
    uint8 v[ 256 ];
};

// Runs at compile time for both tables, so they need no start-up step. Converted samples: U = 0
// gives 19, and V = 255 gives 281 before the clamp and 255 after it.
constexpr ChromaTables chromaTables( bool convertA )
{
    ChromaTables tablesL{};
    for( int32 cL = 0; cL < 256; ++cL )
    {
        tablesL.u[ cL ] = convertA ? epi_nv21U( cL ) : uint8( cL );
        tablesL.v[ cL ] = convertA ? epi_nv21V( cL ) : uint8( cL );
    }
    return tablesL;
}

constexpr ChromaTables convertedS = chromaTables( true );
constexpr ChromaTables nativeS = chromaTables( false );

const ChromaTables& tablesFor( bool convertA )
{
    return convertA ? convertedS : nativeS;
}

// Two equal pairs side by side, as one 32-bit store.
inline void putPairTwice( ebs_UVByte* dstA, uint8 uA, uint8 vA )
{
    // Relies on ebs_UVByte being two bytes, u before v, with no padding. The memcpy makes the
    // store valid at any alignment.
    const uint8 bytesL[ 4 ] = { uA, vA, uA, vA };
    std::memcpy( dstA, bytesL, 4 );
}

} // namespace

void epi_copyPlane( const uint8* srcA, int32 pixelStrideA, int32 rowStrideA, int32 widthA, int32 heightA, uint8* dstA )
{
    if( widthA <= 0 || heightA <= 0 ) return;
    // Rows with padding must not take this path: at width 640 and row stride 704, one block would
    // carry 64 padding bytes into each following row.
    if( pixelStrideA == 1 && rowStrideA == widthA )
    {
        std::memcpy( dstA, srcA, size_t( widthA ) * size_t( heightA ) );
        return;
    }
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const uint8* sL = srcA + int64( yL ) * rowStrideA;
        uint8* dL = dstA + int64( yL ) * widthA;
        if( pixelStrideA == 1 )
        {
            std::memcpy( dL, sL, size_t( widthA ) );
            continue;
        }
        for( int32 xL = 0; xL < widthA; ++xL ) dL[ xL ] = sL[ int64( xL ) * pixelStrideA ];
    }
}

void epi_chroma444( const uint8* uA, int32 uPixelStrideA, int32 uRowStrideA, const uint8* vA, int32 vPixelStrideA,
                    int32 vRowStrideA, int32 widthA, int32 heightA, bool convertA, ebs_UVByte* dstA )
{
    const ChromaTables& tL = tablesFor( convertA );
    for( int32 yL = 0; yL < heightA; ++yL )
    {
        const uint8* uRowL = uA + int64( yL ) * uRowStrideA;
        const uint8* vRowL = vA + int64( yL ) * vRowStrideA;
        ebs_UVByte* dL = dstA + int64( yL ) * widthA;
        for( int32 xL = 0; xL < widthA; ++xL )
        {
            // A uint8 index cannot leave the 256 entries, so no range check is needed.
            dL[ xL ].u = tL.u[ uRowL[ int64( xL ) * uPixelStrideA ] ];
            dL[ xL ].v = tL.v[ vRowL[ int64( xL ) * vPixelStrideA ] ];
        }
    }
}

void epi_chroma420( const uint8* uA, int32 uPixelStrideA, int32 uRowStrideA, const uint8* vA, int32 vPixelStrideA,
                    int32 vRowStrideA, int32 widthA, int32 heightA, bool convertA, ebs_UVByte* dstA )
{
    const ChromaTables& tL = tablesFor( convertA );
    const int32 samplesL = widthA / 2;
    for( int32 jL = 0; jL < heightA / 2; ++jL )
    {
        const uint8* uRowL = uA + int64( jL ) * uRowStrideA;
        const uint8* vRowL = vA + int64( jL ) * vRowStrideA;
        // With widthA = 6, chroma row 1 starts at pairs 12 and 18; its sample 2 fills pairs 4 and
        // 5 of image rows 2 and 3.
        ebs_UVByte* d0L = dstA + int64( 2 * jL ) * widthA;
        ebs_UVByte* d1L = d0L + widthA;
        for( int32 iL = 0; iL < samplesL; ++iL )
        {
            const uint8 uL = tL.u[ uRowL[ int64( iL ) * uPixelStrideA ] ];
            const uint8 vL = tL.v[ vRowL[ int64( iL ) * vPixelStrideA ] ];
            putPairTwice( d0L + 2 * iL, uL, vL );
            putPairTwice( d1L + 2 * iL, uL, vL );
        }
    }
}
