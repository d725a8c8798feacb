// Painting on bitmaps: pixels, lines, rectangles, ellipses and block moves.
// Coordinates are the caller's; every sum of them is formed in 64 bits and
// everything is cut to the clipping rectangle before a byte is touched.

#include <cmath>
#include <cstring>

#include "Graphics/Bitmap.h"
#include "Graphics/PixelAccess.h"

namespace
{

int64 max64( int64 aA, int64 bA )
{
    return aA > bA ? aA : bA;
}

int64 min64( int64 aA, int64 bA )
{
    return aA < bA ? aA : bA;
}

// Writes the fill value into the pixels [x0A, x1A] of a row at 8, 16 or 32
// bits per pixel; the span lies inside the row.
void fillSpan( uint8* rowA, int32 bitsA, int64 x0A, int64 x1A, uint32 fillA )
{
    if( x0A > x1A ) return;
    switch( bitsA )
    {
        case 8: std::memset( rowA + x0A, int( uint8( fillA ) ), size_t( x1A - x0A + 1 ) ); break;
        case 16:
            for( int64 xL = x0A; xL <= x1A; ++xL ) egr_store16( rowA, int32( xL ), uint16( fillA ) );
            break;
        default:
            for( int64 xL = x0A; xL <= x1A; ++xL ) egr_store32( rowA, int32( xL ), fillA );
            break;
    }
}

// The inset of ellipse row i from the side of the bounding box.
int64 ovalInset( int64 iA, float aA, float bA, float invA )
{
    const float tL = ( float( iA + 1 ) - bA ) * invA;
    const float t2L = tL * tL;
    const float rootL = float( std::sqrt( double( 1.0f - t2L ) ) );
    const float productL = ( 1.0f - rootL ) * aA;
    return int64( lrintf( productL ) );
}

} // namespace

bool egr_Bitmap::paintDepthSupported( const char* signatureA ) const
{
    if( bitsPerPixelE == 8 || bitsPerPixelE == 16 || bitsPerPixelE == 32 ) return true;
    ert_warning( "%s: drawing on %i bit bitmaps not supported", signatureA, bitsPerPixelE );
    return false;
}

namespace
{

// A run of one row, cut to the clip.
struct Painter
{
    egr_Bitmap& bitmap;
    uint32 fill;

    void run( int64 yA, int64 x0A, int64 x1A ) const
    {
        if( yA < bitmap.clipYMin() || yA >= bitmap.clipYMax() ) return;
        x0A = max64( x0A, bitmap.clipXMin() );
        x1A = min64( x1A, int64( bitmap.clipXMax() ) - 1 );
        fillSpan( bitmap.row( int32( yA ) ), bitmap.bitsPerPixel(), x0A, x1A, fill );
    }
    void column( int64 xA, int64 y0A, int64 y1A ) const
    {
        if( xA < bitmap.clipXMin() || xA >= bitmap.clipXMax() ) return;
        y0A = max64( y0A, bitmap.clipYMin() );
        y1A = min64( y1A, int64( bitmap.clipYMax() ) - 1 );
        for( int64 yL = y0A; yL <= y1A; ++yL ) fillSpan( bitmap.row( int32( yL ) ), bitmap.bitsPerPixel(), xA, xA, fill );
    }
    void pixel( int64 xA, int64 yA ) const { run( yA, xA, xA ); }
};

} // namespace

void egr_Bitmap::drawPixel( int32 xA, int32 yA, uint32 fillA )
{
    if( !paintDepthSupported( "void egr_Bitmap::drawPixel( int32 xA, int32 yA )" ) ) return;
    Painter{ *this, fillA }.pixel( xA, yA );
}

void egr_Bitmap::drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA )
{
    if( clipXMaxE <= clipXMinE || clipYMaxE <= clipYMinE ) return;
    if( !paintDepthSupported( "void egr_Bitmap::drawLine( int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA )" ) )
        return;
    const Painter painterL{ *this, fillA };
    if( y1A == y2A )
    {
        painterL.run( y1A, min64( x1A, x2A ), max64( x1A, x2A ) );
        return;
    }
    if( x1A == x2A )
    {
        painterL.column( x1A, min64( y1A, y2A ), max64( y1A, y2A ) );
        return;
    }
    // From the end with the smaller x + y, along the longer extent.
    const bool firstL = int64( x1A ) + y1A <= int64( x2A ) + y2A;
    const int64 sxL = firstL ? x1A : x2A, syL = firstL ? y1A : y2A;
    const int64 exL = firstL ? x2A : x1A, eyL = firstL ? y2A : y1A;
    const int64 dxL = exL - sxL, dyL = eyL - syL;
    if( dxL < dyL )
    {
        const float stepL = float( dxL ) / float( dyL );
        float xL = float( sxL );
        int64 yL = syL;
        if( yL < clipYMinE )
        {
            xL += stepL * float( clipYMinE - yL );
            yL = clipYMinE;
        }
        for( const int64 lastL = min64( eyL, int64( clipYMaxE ) - 1 ); yL <= lastL; ++yL, xL += stepL )
        {
            const long columnL = lrintf( xL );
            if( columnL >= clipXMinE && columnL < clipXMaxE ) painterL.pixel( columnL, yL );
        }
        return;
    }
    const float stepL = float( dyL ) / float( dxL );
    float yL = float( syL );
    int64 xL = sxL;
    if( xL < clipXMinE )
    {
        yL += stepL * float( clipXMinE - xL );
        xL = clipXMinE;
    }
    for( const int64 lastL = min64( exL, int64( clipXMaxE ) - 1 ); xL <= lastL; ++xL, yL += stepL )
    {
        const long rowL = lrintf( yL );
        if( rowL >= clipYMinE && rowL < clipYMaxE ) painterL.pixel( xL, rowL );
    }
}

void egr_Bitmap::drawRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )
{
    if( !paintDepthSupported( "void egr_Bitmap::drawRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 "
                              "fillA )" ) )
        return;
    const int64 x1L = int64( xMinA ) + widthA - 1, y1L = int64( yMinA ) + heightA - 1;
    // An empty rectangle, an empty clip or a rectangle beside the clip draws
    // nothing (the edges would otherwise be pulled onto the clip's border).
    if( widthA <= 0 || heightA <= 0 || clipXMaxE <= clipXMinE || clipYMaxE <= clipYMinE || x1L < clipXMinE ||
        xMinA >= clipXMaxE || y1L < clipYMinE || yMinA >= clipYMaxE )
        return;
    const int64 leftL = min64( max64( xMinA, clipXMinE ), clipXMaxE - 1 );
    const int64 rightL = max64( min64( x1L, clipXMaxE - 1 ), clipXMinE );
    int64 topL = min64( max64( yMinA, clipYMinE ), clipYMaxE - 1 );
    int64 bottomL = max64( min64( y1L, clipYMaxE - 1 ), clipYMinE );
    const Painter painterL{ *this, fillA };
    if( topL == yMinA ) painterL.run( topL++, leftL, rightL );
    if( bottomL == y1L ) painterL.run( bottomL--, leftL, rightL );
    if( leftL == xMinA ) painterL.column( leftL, topL, bottomL );
    if( rightL == x1L ) painterL.column( rightL, topL, bottomL );
}

void egr_Bitmap::fillRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )
{
    if( !paintDepthSupported( "void egr_Bitmap::fillRect( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 "
                              "fillA )" ) )
        return;
    const int64 x0L = max64( xMinA, clipXMinE ), x1L = min64( int64( xMinA ) + widthA, clipXMaxE ) - 1;
    const int64 y0L = max64( yMinA, clipYMinE ), y1L = min64( int64( yMinA ) + heightA, clipYMaxE );
    if( x1L < x0L ) return;
    for( int64 yL = y0L; yL < y1L; ++yL ) fillSpan( row( int32( yL ) ), bitsPerPixelE, x0L, x1L, fillA );
}

namespace
{

// Both ellipse operations: the rows of the upper and lower half meet in the
// middle; between one row's inset and the next the outline stays connected.
void paintOval( egr_Bitmap& bitmapA, int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA, bool filledA )
{
    // An empty clip paints nothing, however many rows it spans.
    if( widthA <= 0 || heightA <= 0 || bitmapA.clipXMax() <= bitmapA.clipXMin() ||
        bitmapA.clipYMax() <= bitmapA.clipYMin() )
        return;
    const Painter painterL{ bitmapA, fillA };
    const int64 x0L = xMinA, x1L = int64( xMinA ) + widthA - 1;
    const int64 y0L = yMinA, y1L = int64( yMinA ) + heightA - 1;
    const float aL = float( double( widthA ) * 0.5 );
    const float bL = float( double( heightA ) * 0.5 );
    const float invL = 1.0f / bL;
    // Rows i = 0 .. n - 1 with i < b; the inset of row i - 1 is "prev".
    const int64 nL = int64( std::ceil( double( bL ) ) );
    auto prevOfL = [ & ]( int64 iA ) { return iA == 0 ? int64( lrintf( aL ) ) : ovalInset( iA - 1, aL, bL, invL ); };
    auto rowL = [ & ]( int64 iA ) {
        const int64 prevL = prevOfL( iA );
        const int64 insetL = ovalInset( iA, aL, bL, invL );
        const int64 mL = min64( insetL + 1, prevL );
        for( const int64 yL : { y0L + iA, y1L - iA } )
        {
            if( filledA )
            {
                painterL.run( yL, x0L + mL, x1L - mL );
            }
            else
            {
                painterL.run( yL, x0L + mL, x0L + prevL );
                painterL.run( yL, x1L - prevL, x1L - mL );
            }
        }
    };
    // Only the rows inside the clip are visited: those of the upper half,
    // then those of the lower half that the upper ones did not cover.
    const int64 cy0L = bitmapA.clipYMin(), cy1L = int64( bitmapA.clipYMax() ) - 1;
    const int64 upperFromL = max64( 0, cy0L - y0L ), upperToL = min64( nL - 1, cy1L - y0L );
    const int64 lowerFromL = max64( 0, y1L - cy1L ), lowerToL = min64( nL - 1, y1L - cy0L );
    for( int64 iL = upperFromL; iL <= upperToL; ++iL ) rowL( iL );
    for( int64 iL = lowerFromL; iL <= lowerToL; ++iL )
        if( iL < upperFromL || iL > upperToL ) rowL( iL );
    if( float( nL ) == bL )
    {
        // An even height: the middle row joins the two halves.
        const int64 prevL = prevOfL( nL );
        const int64 insetL = ovalInset( nL, aL, bL, invL );
        if( filledA )
        {
            painterL.run( y0L + nL, x0L + prevL, x1L - prevL );
        }
        else
        {
            painterL.run( y0L + nL, x0L + prevL, x0L + insetL );
            painterL.run( y0L + nL, x1L - insetL, x1L - prevL );
        }
    }
}

} // namespace

void egr_Bitmap::drawOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )
{
    if( !paintDepthSupported( "void egr_Bitmap::drawOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 "
                              "fillA )" ) )
        return;
    paintOval( *this, xMinA, yMinA, widthA, heightA, fillA, false );
}

void egr_Bitmap::fillOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA )
{
    if( !paintDepthSupported( "void egr_Bitmap::fillOval( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 "
                              "fillA )" ) )
        return;
    paintOval( *this, xMinA, yMinA, widthA, heightA, fillA, true );
}

void egr_Bitmap::move( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 deltaXA, int32 deltaYA )
{
    if( bitsPerPixelE % 8 != 0 )
    {
        ert_warning( "void egr_Bitmap::move( int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 deltaXA, int32 "
                     "deltaYA ): moving on %i bit bitmaps not supported",
                     bitsPerPixelE );
        return;
    }
    // Both the block and its destination lie in the clip.
    const int64 x0L = max64( max64( xMinA, clipXMinE ), int64( clipXMinE ) - deltaXA );
    const int64 x1L = min64( min64( int64( xMinA ) + widthA, clipXMaxE ), int64( clipXMaxE ) - deltaXA );
    const int64 y0L = max64( max64( yMinA, clipYMinE ), int64( clipYMinE ) - deltaYA );
    const int64 y1L = min64( min64( int64( yMinA ) + heightA, clipYMaxE ), int64( clipYMaxE ) - deltaYA );
    if( x1L <= x0L || y1L <= y0L || ( deltaXA == 0 && deltaYA == 0 ) ) return;
    const int64 pixelBytesL = bitsPerPixelE / 8;
    const size_t bytesL = size_t( ( x1L - x0L ) * pixelBytesL );
    auto moveRowL = [ & ]( int64 yA ) {
        std::memmove( row( int32( yA + deltaYA ) ) + ( x0L + deltaXA ) * pixelBytesL, row( int32( yA ) ) + x0L * pixelBytesL,
                      bytesL );
    };
    // No source row is overwritten before it is copied.
    if( deltaYA > 0 )
        for( int64 yL = y1L - 1; yL >= y0L; --yL ) moveRowL( yL );
    else
        for( int64 yL = y0L; yL < y1L; ++yL ) moveRowL( yL );
}
