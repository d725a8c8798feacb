#ifndef EGR_PIXEL_ACCESS_H
#define EGR_PIXEL_ACCESS_H

#include <cstring>

#include "Basic/Types.h"

// Pixel access within one bitmap row, shared by the bitmap's conversions,
// painting, stretching and file formats. Words are in the machine's byte
// order (little-endian on every target); rows need not be aligned.

inline uint32 egr_loadBit( const uint8* rowA, int32 xA )
{
    return ( rowA[ xA >> 3 ] >> ( 7 - ( xA & 7 ) ) ) & 1u;
}

inline void egr_storeBit( uint8* rowA, int32 xA, bool setA )
{
    const uint8 maskL = uint8( 0x80u >> ( xA & 7 ) );
    if( setA )
        rowA[ xA >> 3 ] |= maskL;
    else
        rowA[ xA >> 3 ] &= uint8( ~maskL );
}

inline uint16 egr_load16( const uint8* rowA, int32 xA )
{
    uint16 vL;
    std::memcpy( &vL, rowA + 2 * int64( xA ), 2 );
    return vL;
}

inline void egr_store16( uint8* rowA, int32 xA, uint16 valueA )
{
    std::memcpy( rowA + 2 * int64( xA ), &valueA, 2 );
}

inline uint32 egr_load32( const uint8* rowA, int32 xA )
{
    uint32 vL;
    std::memcpy( &vL, rowA + 4 * int64( xA ), 4 );
    return vL;
}

inline void egr_store32( uint8* rowA, int32 xA, uint32 valueA )
{
    std::memcpy( rowA + 4 * int64( xA ), &valueA, 4 );
}

// The stored value of pixel x at a depth of 1, 8, 16 or 32 bits (16-bit
// words are not sign-extended); 0 for other depths.
inline uint32 egr_loadPixel( const uint8* rowA, int32 xA, int32 bitsA )
{
    switch( bitsA )
    {
        case 1: return egr_loadBit( rowA, xA );
        case 8: return rowA[ xA ];
        case 16: return egr_load16( rowA, xA );
        case 32: return egr_load32( rowA, xA );
        default: return 0;
    }
}

// Stores the low bits of the value (1 bit: set for non-zero).
inline void egr_storePixel( uint8* rowA, int32 xA, int32 bitsA, uint32 valueA )
{
    switch( bitsA )
    {
        case 1: egr_storeBit( rowA, xA, valueA != 0 ); break;
        case 8: rowA[ xA ] = uint8( valueA ); break;
        case 16: egr_store16( rowA, xA, uint16( valueA ) ); break;
        case 32: egr_store32( rowA, xA, valueA ); break;
        default: break;
    }
}

#endif
