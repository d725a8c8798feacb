// Stretching a rectangle of one bitmap into a rectangle of another, by
// interpolation or by pixel replication, with pixel-type conversion.
// Positions are running sums of the step; every tap is kept inside the
// source rectangle, also for rectangles one pixel wide or high.

#include <cmath>
#include <cstring>

#include "Graphics/Bitmap.h"
#include "Graphics/PixelAccess.h"

namespace
{

// The count must be at least 1: a count of 0 would turn 0 into -1. Callers guarantee this by
// returning on an empty Cut first. The index comes in as int64 so that a caller can pass "index +
// 1" without overflow.
int32 clampIndex( int64 vA, int32 countA )
{
    return vA < 0 ? 0 : ( vA >= countA ? countA - 1 : int32( vA ) );
}

// ix of a position: lrintf of (x - 0.49999), the subtraction in double and
// rounded to single precision.
int64 nearestIndex( double xA )
{
    // With the default rounding mode this acts as a floor that forgives 0.00001: 0.5 gives 0.00001
    // and so 0, while 1.0 gives 0.50001 and so 1. A running sum that ends just short of a whole
    // number, such as 0.999995, still counts as having reached it.
    return int64( lrintf( float( xA - 0.49999 ) ) );
}

void checkCorners( const egr_Bitmap& dstA, int32 dstXA, int32 dstYA, const egr_Bitmap& srcA, int32 srcXA, int32 srcYA,
                   const char* signatureA )
{
    // A bitmap without pixels fails here for any corner, because 0 >= 0 holds. Once this has
    // passed, at least one column and one row remain to the right of and below each corner, which
    // the cutting of the sizes relies on.
    if( dstXA < 0 || dstYA < 0 || srcXA < 0 || srcYA < 0 || dstXA >= dstA.width() || dstYA >= dstA.height() ||
        srcXA >= srcA.width() || srcYA >= srcA.height() )
        throw ert_RangeError( "%s:\nrectangle corners (%i, %i) and (%i, %i) outside their bitmaps", signatureA, dstXA, dstYA,
                              srcXA, srcYA );
}

// The same-size row copy; the rectangles must lie inside their bitmaps.
void copyRows( egr_Bitmap& dstA, int32 dstXA, int32 dstYA, const egr_Bitmap& srcA, int32 srcXA, int32 srcYA,
               int32 widthA, int32 heightA, const char* signatureA )
{
    if( widthA <= 0 || heightA <= 0 ) return;
    // Unlike the scaled paths, which cut their rectangles, a copy that does not fit is refused
    // before any row is written. The sums are formed in 64 bits because a corner plus a large
    // width could overflow int32.
    if( int64( srcXA ) + widthA > srcA.width() || int64( srcYA ) + heightA > srcA.height() ||
        int64( dstXA ) + widthA > dstA.width() || int64( dstYA ) + heightA > dstA.height() )
        throw ert_RangeError( "%s:\na %i x %i copy does not fit its bitmaps", signatureA, widthA, heightA );
    // Both bitmaps have the same pixel type here, so the source's depth serves for both. One-bit
    // bitmaps must not come this way: 1 / 8 is 0 and nothing would be copied.
    const int64 pixelBytesL = srcA.bitsPerPixel() / 8;
    // memcpy needs separate memory; the callers replace a source that is the destination itself
    // with a copy before they get here.
    for( int32 iL = 0; iL < heightA; ++iL )
        std::memcpy( dstA.row( dstYA + iL ) + dstXA * pixelBytesL, srcA.row( srcYA + iL ) + srcXA * pixelBytesL,
                     size_t( pixelBytesL * widthA ) );
}

// The narrowing keeps the value because the callers pass a bitmap extent minus a corner that
// checkCorners has accepted, which lies between 1 and the extent.
int32 minOf( int32 aA, int64 bA )
{
    return bA < aA ? int32( bA ) : aA;
}

// The rectangles' sizes with their far edges cut to their bitmaps.
struct Cut
{
    int32 srcW, srcH, dstW, dstH;
    // The remaining extents are at least 1 after checkCorners, so a size is <= 0 here only if the
    // caller asked for that.
    bool empty() const { return srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0; }
};

// Each rectangle is cut on its own, and the steps are computed from the cut sizes, so cutting
// changes the scale. With a source 10 wide, corner 4 and width 8, 6 columns remain; stretched to
// 16 columns the step becomes 6/16 instead of 8/16.
Cut cutToBitmaps( const egr_Bitmap& dstA, int32 dstXA, int32 dstYA, int32 dstWidthA, int32 dstHeightA,
                  const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA )
{
    return { minOf( srcWidthA, int64( srcA.width() ) - srcXA ), minOf( srcHeightA, int64( srcA.height() ) - srcYA ),
             minOf( dstWidthA, int64( dstA.width() ) - dstXA ), minOf( dstHeightA, int64( dstA.height() ) - dstYA ) };
}

// ---------------------------------------------------------------- replication

// The stored value of a destination pixel from a source pixel, for the pairs
// that replication converts.
typedef uint32 ( *Conversion )( uint32 pA );

// Each 5-bit channel moves to the top of its byte and the low 3 bits stay 0, so full white 0x7FFF
// becomes 0xF8F8F8, not 0xFFFFFF.
uint32 rgbFrom555( uint32 pA )
{
    return ( pA & 0x7C00 ) << 9 | ( pA & 0x3E0 ) << 6 | ( pA & 0x1F ) << 3;
}
// Green keeps 6 bits and the others 5, so 0xFFFF becomes 0xF8FCF8.
uint32 rgbFrom565( uint32 pA )
{
    return ( pA & 0x1F ) << 3 | ( pA & 0x7E0 ) << 5 | ( pA & 0xF800 ) << 8;
}
// Keeps the top 5, 6 and 5 bits of red, green and blue without rounding: 0x123456 gives 0x1000 |
// 0x1A0 | 0xA = 0x11AA. The mask after the first shift also drops an alpha byte, so the same
// function serves egr_LONG_ARGB.
uint32 rgbTo565( uint32 pA )
{
    return ( ( pA >> 8 ) & 0xF800 ) | ( pA & 0xFC00 ) >> 5 | ( pA & 0xFF ) >> 3;
}
// The masks select the top 5 bits of each channel, which leaves bit 15 and any alpha out of the
// result.
uint32 rgbTo555( uint32 pA )
{
    return ( pA & 0xF80000 ) >> 9 | ( pA & 0xF800 ) >> 6 | ( pA & 0xFF ) >> 3;
}
uint32 same( uint32 pA )
{
    return pA;
}

// The conversion is chosen once per stretch and then called for each pixel, so the type switch
// stays out of the loops. The result is null for a pair that has no conversion, and the caller
// must test for it.
Conversion replicationConversion( egr_PixelType srcA, egr_PixelType dstA )
{
    switch( srcA )
    {
        case egr_BIT_MASK:
            switch( dstA )
            {
                case egr_BIT_MASK: return same;
                case egr_LONG_RGB: return []( uint32 pA ) -> uint32 { return pA ? 0xFFFFFF : 0; };
                case egr_SHORT_565_RGB: return []( uint32 pA ) -> uint32 { return pA ? 0xFFFF : 0; };
                case egr_BYTE_GRAY: return []( uint32 pA ) -> uint32 { return pA ? 0xFF : 0; };
                // Here the mask goes into the alpha: a set bit becomes opaque black and a clear
                // bit fully transparent, whereas the other colour types get white for a set bit.
                // The way back, from egr_LONG_ARGB to egr_BIT_MASK, tests the alpha accordingly.
                case egr_LONG_ARGB: return []( uint32 pA ) -> uint32 { return pA ? 0xFF000000 : 0; };
                case egr_SHORT_555_RGB: return []( uint32 pA ) -> uint32 { return pA ? 0x7FFF : 0; };
            }
            break;
        case egr_BYTE_GRAY:
            switch( dstA )
            {
                // The multiplication repeats the byte in all three channels: 0x80 becomes
                // 0x808080.
                case egr_LONG_RGB: return []( uint32 gA ) { return gA * 0x010101u; };
                // The same grey is cut to 6 bits for green and to 5 for red and blue: 0x80 gives
                // 0x400 | 0x8000 | 0x10 = 0x8410.
                case egr_SHORT_565_RGB: return []( uint32 gA ) { return ( gA & 0xFC ) << 3 | ( gA & 0xF8 ) << 8 | gA >> 3; };
                case egr_BYTE_GRAY: return same;
                case egr_LONG_ARGB: return []( uint32 gA ) { return 0xFF000000u | gA * 0x010101u; };
                case egr_SHORT_555_RGB: return []( uint32 gA ) { return ( gA & 0xF8 ) << 2 | ( gA & 0xF8 ) << 7 | gA >> 3; };
                case egr_BIT_MASK: return []( uint32 gA ) -> uint32 { return ( gA & 0x80 ) != 0; };
            }
            break;
        case egr_SHORT_555_RGB:
            switch( dstA )
            {
                case egr_LONG_RGB: return rgbFrom555;
                // Blue stays in place while red and green move up one bit together. The new lowest
                // green bit is 0, so 0x7FFF becomes 0xFFDF.
                case egr_SHORT_565_RGB: return []( uint32 pA ) { return ( pA & 0x1F ) | ( pA & 0x7FE0 ) << 1; };
                case egr_LONG_ARGB: return []( uint32 pA ) { return rgbFrom555( pA ) | 0xFF000000u; };
                case egr_SHORT_555_RGB: return same;
                default: break;
            }
            break;
        case egr_SHORT_565_RGB:
            switch( dstA )
            {
                case egr_LONG_RGB: return rgbFrom565;
                case egr_SHORT_565_RGB: return same;
                case egr_LONG_ARGB: return []( uint32 pA ) { return rgbFrom565( pA ) | 0xFF000000u; };
                // Shifting down by 6 and up by 5 drops the lowest green bit and moves red and the
                // rest of green down by one.
                case egr_SHORT_555_RGB: return []( uint32 pA ) { return ( ( pA & 0x1F ) | ( ( pA >> 6 ) << 5 ) ) & 0xFFFF; };
                default: break;
            }
            break;
        case egr_LONG_RGB:
            switch( dstA )
            {
                case egr_LONG_RGB: return same;
                case egr_SHORT_565_RGB: return rgbTo565;
                case egr_LONG_ARGB: return []( uint32 pA ) { return pA | 0xFF000000u; };
                case egr_SHORT_555_RGB: return rgbTo555;
                default: break;
            }
            break;
        case egr_LONG_ARGB:
            switch( dstA )
            {
                case egr_LONG_RGB: return []( uint32 pA ) { return pA & 0xFFFFFFu; };
                case egr_SHORT_565_RGB: return rgbTo565;
                case egr_LONG_ARGB: return []( uint32 pA ) { return pA | 0xFF000000u; };
                case egr_SHORT_555_RGB: return rgbTo555;
                // The colour is ignored; a pixel is set when its alpha is at least 128.
                case egr_BIT_MASK: return []( uint32 pA ) -> uint32 { return ( pA >> 24 ) >= 128; };
                default: break;
            }
            break;
    }
    return nullptr;
}

// ---------------------------------------------------------------- interpolation

struct Taps
{
    uint32 a, b, c, d; // row iy at ix and ix + 1, row iy + 1 at ix and ix + 1
    // Weights of the second column and the second row: fx = 0 takes column ix alone, fy = 0 takes
    // row iy alone.
    float fx, fy;
};

// The 565 channels blended with rounding.
uint32 blend565( const Taps& tA )
{
    uint32 outL = 0;
    const int32 shiftsL[ 3 ] = { 11, 5, 0 };
    const uint32 masksL[ 3 ] = { 0x1F, 0x3F, 0x1F };
    // Channels are blended one at a time, since arithmetic on the packed word would carry from one
    // channel into the next. Each row is blended and rounded first, then the two results: 10 and
    // 13 at fx 0.5 give 11.5, rounded to 12 in the default mode.
    for( int32 kL = 0; kL < 3; ++kL )
    {
        auto chL = [ & ]( uint32 pA ) { return float( ( pA >> shiftsL[ kL ] ) & masksL[ kL ] ); };
        const float upperL = float( lrintf( chL( tA.b ) * tA.fx + chL( tA.a ) * ( 1.0f - tA.fx ) ) );
        const float lowerL = float( lrintf( chL( tA.d ) * tA.fx + chL( tA.c ) * ( 1.0f - tA.fx ) ) );
        outL |= uint32( lrintf( lowerL * tA.fy + upperL * ( 1.0f - tA.fy ) ) ) << shiftsL[ kL ];
    }
    return outL & 0xFFFF;
}

// The 8-bit channels of a 32-bit pixel blended with truncation; alpha too
// when asked, else the top byte is 0.
uint32 blend32( const Taps& tA, bool alphaA )
{
    uint32 outL = 0;
    // Both stages cut off the fraction, so the result can lie below the exact blend. With a = 10,
    // b = 13, c = 20, d = 21 and both weights 0.5, the rows give 11 and 20, and the pixel 15 where
    // the exact value is 16.
    for( int32 shiftL = 0; shiftL < ( alphaA ? 32 : 24 ); shiftL += 8 )
    {
        auto chL = [ & ]( uint32 pA ) { return float( ( pA >> shiftL ) & 0xFF ); };
        const float upperL = float( int32( chL( tA.b ) * tA.fx + chL( tA.a ) * ( 1.0f - tA.fx ) ) );
        const float lowerL = float( int32( chL( tA.d ) * tA.fx + chL( tA.c ) * ( 1.0f - tA.fx ) ) );
        outL |= uint32( int32( lowerL * tA.fy + upperL * ( 1.0f - tA.fy ) ) ) << shiftL;
    }
    return outL;
}

// The grey rule: corner pixels of both rectangles correspond; the last
// column blends vertically, the last row horizontally, and the last pixel
// is the nearest one.
void interpolateGray( egr_Bitmap& dstA, int32 dstXA, int32 dstYA, int32 dstWA, int32 dstHA, const egr_Bitmap& srcA,
                      int32 srcXA, int32 srcYA, int32 srcWA, int32 srcHA )
{
    // Dividing by the count minus 1 makes the last positions meet: 3 source columns over 5 give
    // the step 0.5 and the positions 0, 0.5, 1, 1.5, 2. A single destination column gets step 0,
    // which avoids a division by zero.
    const float stepXL = dstWA > 1 ? float( srcWA - 1 ) / float( dstWA - 1 ) : 0.0f;
    const float stepYL = dstHA > 1 ? float( srcHA - 1 ) / float( dstHA - 1 ) : 0.0f;
    float yL = 0.0f;
    for( int32 rL = 0; rL < dstHA; ++rL, yL += stepYL )
    {
        const float truncYL = std::trunc( yL );
        const int32 iyL = clampIndex( int64( truncYL ), srcHA );
        // On the last source row there is no next one, so both taps fall on the same row and
        // nothing outside the rectangle is read.
        const int32 iy1L = clampIndex( int64( iyL ) + 1, srcHA );
        const float fyL = yL - truncYL;
        // One byte is one pixel here, so the source corner can be added to the pointer and the
        // column indices count from the rectangle's left edge.
        const uint8* row0L = srcA.row( srcYA + iyL ) + srcXA;
        const uint8* row1L = srcA.row( srcYA + iy1L ) + srcXA;
        uint8* outL = dstA.row( dstYA + rL ) + dstXA;
        const bool lastRowL = rL == dstHA - 1;
        float xL = 0.0f;
        for( int32 cL = 0; cL < dstWA; ++cL, xL += stepXL )
        {
            const bool lastColL = cL == dstWA - 1;
            const int32 ixL = clampIndex( int64( xL ), srcWA );
            const int32 ix1L = clampIndex( int64( ixL ) + 1, srcWA );
            const float fxL = xL - float( ixL );
            float valueL;
            if( !lastRowL && !lastColL )
                valueL = ( float( row1L[ ix1L ] ) * fxL + float( row1L[ ixL ] ) * ( 1.0f - fxL ) ) * fyL +
                         ( float( row0L[ ix1L ] ) * fxL + float( row0L[ ixL ] ) * ( 1.0f - fxL ) ) * ( 1.0f - fyL );
            else if( !lastRowL )
                valueL = float( row1L[ srcWA - 1 ] ) * fyL + float( row0L[ srcWA - 1 ] ) * ( 1.0f - fyL );
            else if( !lastColL )
                valueL = float( row0L[ ix1L ] ) * fxL + float( row0L[ ixL ] ) * ( 1.0f - fxL );
            else
                valueL = float( row0L[ clampIndex( lrintf( xL ), srcWA ) ] );
            // The blend is truncated. Source pixels 10 and 20 stretched to 3 columns of a single
            // row give 10, 15 and 20.
            outL[ cL ] = uint8( int32( valueL ) );
        }
    }
}

} // namespace

void egr_Bitmap::stretchInterpolation( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 dstHeightA,
                                       const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA,
                                       int32 srcHeightA )
{
    const char* signatureL = "void egr_Bitmap::stretchInterpolation( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 "
                             "dstHeightA, const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA, int32 "
                             "srcHeightA )";
    checkCorners( *this, dstXA, dstYA, srcA, srcXA, srcYA, signatureL );
    // The loops would read pixels they have already overwritten, so the bitmap is copied and the
    // call repeated. The repeated call sees a different source object and does not get here again.
    if( &srcA == this )
    {
        const egr_Bitmap copyL( srcA );
        stretchInterpolation( dstXA, dstYA, dstWidthA, dstHeightA, copyL, srcXA, srcYA, srcWidthA, srcHeightA );
        return;
    }
    // Only a destination corner of (0, 0) takes this shortcut. It copies exactly but raises when a
    // rectangle does not fit, where the path below would cut it.
    if( srcWidthA == dstWidthA && srcHeightA == dstHeightA && srcA.pixelTypeE == pixelTypeE &&
        pixelTypeE != egr_BIT_MASK && dstXA == 0 && dstYA == 0 )
    {
        copyRows( *this, 0, 0, srcA, srcXA, srcYA, srcWidthA, srcHeightA, signatureL );
        return;
    }
    const Cut cutL = cutToBitmaps( *this, dstXA, dstYA, dstWidthA, dstHeightA, srcA, srcXA, srcYA, srcWidthA, srcHeightA );
    if( cutL.empty() ) return;
    const int32 srcWL = cutL.srcW, srcHL = cutL.srcH, dstWL = cutL.dstW, dstHL = cutL.dstH;

    egr_Bitmap convertedL;
    const egr_Bitmap* fromL = &srcA;
    if( srcA.pixelTypeE != pixelTypeE )
    {
        // The whole source is converted, not just the rectangle, so the source coordinates stay
        // valid for the converted bitmap. It goes into a local bitmap, so a conversion that raises
        // leaves this one untouched.
        convertedL.import( srcA, pixelTypeE, alignmentExponentE,
                           srcA.pixelTypeE == egr_LONG_ARGB && pixelTypeE == egr_BIT_MASK );
        fromL = &convertedL;
    }
    if( pixelTypeE == egr_BYTE_GRAY )
    {
        interpolateGray( *this, dstXA, dstYA, dstWL, dstHL, *fromL, srcXA, srcYA, srcWL, srcHL );
        return;
    }
    if( pixelTypeE == egr_SHORT_555_RGB ) return; // no resampling for this type

    // Divided by the full destination count, unlike the grey rule, so the last position stays
    // short of the last source pixel: 4 columns over 8 give the step 0.375 and end at 2.625,
    // between pixels 2 and 3. A source one pixel wide gives step 0.
    const float stepXL = float( srcWL - 1 ) / float( dstWL );
    const float stepYL = float( srcHL - 1 ) / float( dstHL );
    const int32 bitsL = fromL->bitsPerPixelE;
    float yL = 0.0f;
    for( int32 rL = 0; rL < dstHL; ++rL, yL += stepYL )
    {
        const float truncYL = std::trunc( yL );
        const int32 iyL = clampIndex( int64( truncYL ), srcHL );
        const uint8* row0L = fromL->row( srcYA + iyL );
        const uint8* row1L = fromL->row( srcYA + clampIndex( int64( iyL ) + 1, srcHL ) );
        uint8* outL = row( dstYA + rL );
        float xL = 0.0f;
        for( int32 cL = 0; cL < dstWL; ++cL, xL += stepXL )
        {
            const int32 ixL = clampIndex( nearestIndex( xL ), srcWL );
            // Bits are not blended; the one at the chosen column of the upper row is taken.
            if( pixelTypeE == egr_BIT_MASK )
            {
                egr_storeBit( outL, dstXA + cL, egr_loadBit( row0L, srcXA + ixL ) != 0 );
                continue;
            }
            // Clamped to the rectangle, not the bitmap, so pixels beside the source rectangle do
            // not bleed into its edge.
            const int32 ix1L = clampIndex( int64( ixL ) + 1, srcWL );
            Taps tL;
            tL.a = egr_loadPixel( row0L, srcXA + ixL, bitsL );
            tL.b = egr_loadPixel( row0L, srcXA + ix1L, bitsL );
            tL.c = egr_loadPixel( row1L, srcXA + ixL, bitsL );
            tL.d = egr_loadPixel( row1L, srcXA + ix1L, bitsL );
            tL.fx = xL - float( ixL );
            tL.fy = yL - truncYL;
            // Only egr_SHORT_565_RGB, egr_LONG_RGB and egr_LONG_ARGB are left at this point; the
            // other types were dealt with above.
            const uint32 valueL = pixelTypeE == egr_SHORT_565_RGB ? blend565( tL ) : blend32( tL, pixelTypeE == egr_LONG_ARGB );
            egr_storePixel( outL, dstXA + cL, bitsPerPixelE, valueL );
        }
    }
}

void egr_Bitmap::stretchPixelReplication( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 dstHeightA,
                                          const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA,
                                          int32 srcHeightA )
{
    const char* signatureL = "void egr_Bitmap::stretchPixelReplication( int32 dstXA, int32 dstYA, int32 dstWidthA, int32 "
                             "dstHeightA, const egr_Bitmap& srcA, int32 srcXA, int32 srcYA, int32 srcWidthA, int32 "
                             "srcHeightA )";
    checkCorners( *this, dstXA, dstYA, srcA, srcXA, srcYA, signatureL );
    if( &srcA == this )
    {
        const egr_Bitmap copyL( srcA );
        stretchPixelReplication( dstXA, dstYA, dstWidthA, dstHeightA, copyL, srcXA, srcYA, srcWidthA, srcHeightA );
        return;
    }
    // The shortcut applies at any destination corner. Bitmaps of one bit go through the sampling
    // loop even at equal size, because their pixels need not start on a byte.
    if( srcWidthA == dstWidthA && srcHeightA == dstHeightA && srcA.pixelTypeE == pixelTypeE &&
        pixelTypeE != egr_BIT_MASK )
    {
        copyRows( *this, dstXA, dstYA, srcA, srcXA, srcYA, srcWidthA, srcHeightA, signatureL );
        return;
    }
    // Nothing to draw, or nothing to sample.
    const Cut cutL = cutToBitmaps( *this, dstXA, dstYA, dstWidthA, dstHeightA, srcA, srcXA, srcYA, srcWidthA, srcHeightA );
    // Comes before the lookup of the conversion, so an empty rectangle returns quietly even for a
    // pair that cannot be converted.
    if( cutL.empty() ) return;
    const int32 srcWL = cutL.srcW, srcHL = cutL.srcH, dstWL = cutL.dstW, dstHL = cutL.dstH;
    const Conversion convertL = replicationConversion( srcA.pixelTypeE, pixelTypeE );
    // Raised before the first store, so the destination is unchanged.
    if( convertL == nullptr )
        throw ert_Error( "Cannot convert from %s to %s", egr_string( srcA.pixelTypeE ).cStr(), egr_string( pixelTypeE ).cStr() );
    // Each source pixel covers an equal share of the destination: 2 columns over 4 give the
    // positions 0, 0.5, 1, 1.5 and the source columns 0, 0, 1, 1. Reducing 4 columns to 2 takes
    // columns 0 and 2.
    const double stepXL = double( srcWL ) / double( dstWL );
    const double stepYL = double( srcHL ) / double( dstHL );
    double yL = 0.0;
    for( int32 rL = 0; rL < dstHL; ++rL, yL += stepYL )
    {
        // Rows use the truncated position while columns use nearestIndex; the two differ where a
        // sum lies just below a whole number.
        const uint8* srcRowL = srcA.row( srcYA + clampIndex( int64( yL ), srcHL ) );
        uint8* outL = row( dstYA + rL );
        double xL = 0.0;
        for( int32 cL = 0; cL < dstWL; ++cL, xL += stepXL )
        {
            const int32 ixL = clampIndex( nearestIndex( xL ), srcWL );
            // The pixel is loaded at the source's depth and stored at this bitmap's, which may
            // differ.
            egr_storePixel( outL, dstXA + cL, bitsPerPixelE,
                            convertL( egr_loadPixel( srcRowL, srcXA + ixL, srcA.bitsPerPixelE ) ) );
        }
    }
}
