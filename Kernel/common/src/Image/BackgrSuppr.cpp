/*
 * Fades pixels of byte and float images toward an average grey value, with weights that are powers
 * of the per-pixel factor. The average is taken before any pixel is overwritten, since the border
 * and rectangle forms then read and write the same image. The polygon form instead reads an
 * untouched source while it writes, because the bands of neighbouring edges can overlap. It
 * prepares the vertices, builds one band per edge from the points where its lines leave the image,
 * and tones each band row by row. The rectangle and polygon forms use member arrays as scratch
 * space, so two threads must not run them on one object at once.
 */
#include "Image/BackgrSuppr.h"

#include <algorithm>
#include <cmath>

#include "Basic/ClassId.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/Line.h"

namespace
{

constexpr int32 toneDownVersion = 100;
// ln 0.1: a pixel whose weight has fallen to 0.1 counts as faded.
constexpr double lnTenth = -2.3025850929940455;
// Turns the fading distance into the ring distance: for f = 0.8 the fading distance is 10.32, and
// 10.32 * 0.7071 = 7.30 puts the ring at 7.
constexpr double halfSqrt2 = 0.7071067811865476;
// Geometric comparisons of the polygon form, in pixels.
constexpr double tolerance = 0.1;
// Exclusive upper bound for line parameters: in effect no limit for a ray, yet infinity is still
// shut out.
constexpr double largestFloat = 3.4028234663852886e38;

// ---------------------------------------------------------------- pixels

inline void storePixel( uint8& pixelA, double valueA )
{
    pixelA = uint8( eim_unsignedTruncation( valueA ) );
}

inline void storePixel( float& pixelA, double valueA )
{
    pixelA = float( valueA );
}

// The pulled-down value ( 1 - t ) a + t v, evaluated as a + t ( v - a ):
// exact whenever the blend is (t = 0.8 takes 0 toward 100 to 20, not to
// 19.999999999999996, which a byte would truncate to 19).
inline double toned( double valueA, double weightA, double averageA )
{
    return averageA + weightA * ( valueA - averageA );
}

[[noreturn]] void unsupportedType( const char* prefixA, const eim_Image& imageA, const char* suffixA )
{
    throw ert_Error( "%s\"%s\"%s", prefixA, eim_string( imageA.imageType() ).cStr(), suffixA );
}

// Calls visitA with the image's pixel pointer, for byte and float images;
// other types raise prefixA "<name>" suffixA.
template< class Visit >
decltype( auto ) withPixels( const eim_Image& imageA, const char* prefixA, const char* suffixA, Visit visitA )
{
    // The constness is cast away so that one dispatcher serves both reading and writing. A visitor
    // handed a source image must therefore not write through its pointer. Both calls must return
    // the same type, here double or void.
    switch( imageA.imageType() )
    {
        case eim_BYTE_IMAGE: return visitA( const_cast< uint8* >( eim_pixelsOf< uint8 >( imageA ).data() ) );
        case eim_FLOAT_IMAGE: return visitA( const_cast< float* >( eim_pixelsOf< float >( imageA ).data() ) );
        default: unsupportedType( prefixA, imageA, suffixA );
    }
}

// The mean of the image's outermost rows and columns, the fallback of a
// ring without pixels (the first and last row and column, each over its
// whole length).
template< class T >
double borderMean( const T* pA, int64 wA, int64 hA )
{
    // The four corners enter twice, once through their row and once through their column. The
    // divisor 2 * ( w + h ) counts them the same way, so a uniform image still gives its own
    // value.
    double sumL = 0.0;
    for( int64 xL = 0; xL < wA; ++xL ) sumL += double( pA[ xL ] ) + double( pA[ ( hA - 1 ) * wA + xL ] );
    for( int64 yL = 0; yL < hA; ++yL ) sumL += double( pA[ yL * wA ] ) + double( pA[ yL * wA + wA - 1 ] );
    return sumL / double( 2 * ( wA + hA ) );
}

// The ring at distance dA from the border.
template< class T >
double borderRingMean( const T* pA, int64 wA, int64 hA, int64 dA )
{
    double sumL = 0.0;
    int64 countL = 0;
    for( int64 xL = dA; xL <= wA - dA - 2; ++xL, countL += 2 )
        sumL += double( pA[ dA * wA + xL ] ) + double( pA[ ( hA - dA - 1 ) * wA + xL ] );
    for( int64 yL = dA + 1; yL <= hA - dA - 3; ++yL, countL += 2 )
        sumL += double( pA[ yL * wA + dA ] ) + double( pA[ yL * wA + wA - dA - 1 ] );
    // A ring can be empty in a small image: with w = h = 2 and d = 1 both loops end before their
    // first step, and the division by zero is avoided by taking the border mean.
    return countL > 0 ? sumL / double( countL ) : borderMean( pA, wA, hA );
}

// The ring of the rectangle inset by dA, as far as it lies in the image.
template< class T >
double rectRingMean( const T* pA, int64 wA, int64 hA, const ets_IntRect& rectA, int64 dA )
{
    // The coordinates are widened before the inset is applied, so extreme rectangle values cannot
    // overflow int32. The callers' d is at most half of each side, which keeps x0L <= x1L and y0L
    // <= y1L.
    const int64 x0L = int64( rectA.vecMinE.xE ) + dA, x1L = int64( rectA.vecMaxE.xE ) - dA;
    const int64 y0L = int64( rectA.vecMinE.yE ) + dA, y1L = int64( rectA.vecMaxE.yE ) - dA;
    double sumL = 0.0;
    int64 countL = 0;
    // Sides that lie outside the image are skipped and the others are cut to it. Corners, and a
    // side whose two coordinates coincide, are visited more than once, but the sum and the count
    // grow together, so the result stays a weighted mean.
    for( const int64 yL : { y0L, y1L } )
    {
        if( yL < 0 || yL >= hA ) continue;
        for( int64 xL = std::max< int64 >( x0L, 0 ); xL <= std::min( x1L, wA - 1 ); ++xL, ++countL )
            sumL += double( pA[ yL * wA + xL ] );
    }
    for( const int64 xL : { x0L, x1L } )
    {
        if( xL < 0 || xL >= wA ) continue;
        for( int64 yL = std::max< int64 >( y0L, 0 ); yL <= std::min( y1L, hA - 1 ); ++yL, ++countL )
            sumL += double( pA[ yL * wA + xL ] );
    }
    return countL > 0 ? sumL / double( countL ) : borderMean( pA, wA, hA );
}

// ---------------------------------------------------------------- polygon geometry

struct Point
{
    double x, y;
};

Point operator-( Point aA, Point bA )
{
    return { aA.x - bA.x, aA.y - bA.y };
}

Point operator+( Point aA, Point bA )
{
    return { aA.x + bA.x, aA.y + bA.y };
}

// The argument must not be the zero vector, which would divide 0 by 0 and give NaN. Removing equal
// neighbours in prepareVertices is what keeps polygon edges from having length zero.
Point unit( Point pA )
{
    const double lengthL = std::sqrt( pA.x * pA.x + pA.y * pA.y );
    return { pA.x / lengthL, pA.y / lengthL };
}

// rotate( x, y ) = ( -y, x ): the outward normal of an edge direction.
Point rotated( Point pA )
{
    return { -pA.y, pA.x };
}

ets_Line lineOf( Point startA, Point directionA )
{
    return ets_Line( ets_Double2DVec( startA.x, startA.y ), ets_Double2DVec( directionA.x, directionA.y ) );
}

// The vertices with every run of equal neighbours (cyclically) kept once,
// in the order that puts the outside on the left of each edge's normal
// ( -e.y, e.x ): reversed when the sum of p.x e.y - p.y e.x is 0 or above.
void prepareVertices( const ert_TmplArr< ets_Int2DVec >& inA, ert_TmplArr< ets_Int2DVec >& outA )
{
    // The sum is twice the signed area. For (0,0), (10,0), (10,10), (0,10) it is 200, so the order
    // is reversed; the edge from (0,10) to (10,10) then has the direction (1,0) and the normal
    // (0,1), which points out of the square. An empty input skips both loops, so nothing is taken
    // modulo zero.
    const int32 nL = inA.size();
    double sumL = 0.0;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const ets_Int2DVec& pL = inA[ iL ];
        const ets_Int2DVec& qL = inA[ ( iL + 1 ) % nL ];
        sumL += double( pL.xE ) * ( double( qL.yE ) - pL.yE ) - double( pL.yE ) * ( double( qL.xE ) - pL.xE );
    }
    // The output is resized and filled while the input is still being read, in reverse order if
    // need be, so the two must be different arrays.
    outA.size( nL );
    int32 keptL = 0;
    for( int32 iL = 0; iL < nL; ++iL )
    {
        const ets_Int2DVec& pL = sumL >= 0.0 ? inA[ nL - 1 - iL ] : inA[ iL ];
        if( keptL > 0 && outA[ keptL - 1 ] == pL ) continue;
        outA[ keptL++ ] = pL;
    }
    while( keptL > 1 && outA[ keptL - 1 ] == outA[ 0 ] ) --keptL;
    // The loop above compares only neighbours in the list; the trailing check drops final vertices
    // equal to the first, as in a polygon that repeats its starting point to close itself. At
    // least one vertex of a non-empty input remains.
    outA.size( keptL, true );
}

Point vertex( const ert_TmplArr< ets_Int2DVec >& vA, int32 iA )
{
    const int32 nL = vA.size();
    // The index wraps in both directions, since % keeps the sign of a negative operand: with n =
    // 4, index -1 gives -1, then 3. The array must not be empty.
    const ets_Int2DVec& pL = vA[ ( ( iA % nL ) + nL ) % nL ];
    return { double( pL.xE ), double( pL.yE ) };
}

// Truncated to a column or row index within [ 0, lastA ].
int64 clampedIndex( double vA, int64 lastA )
{
    // The negated test also sends NaN to 0. Written as vA <= 0.0 it would let NaN through to the
    // integer cast, whose result is undefined.
    if( !( vA > 0.0 ) ) return 0;
    return vA >= double( lastA ) ? lastA : int64( vA );
}

// One edge's band: the edge from A to B with its two corner bisectors and
// the points where they leave the image.
struct EdgeBand
{
    // e is the unit vector from a to b, so a parameter on the edge line is a distance in pixels
    // and can be compared with length.
    Point a, b, e;
    double length;
    ets_Line start, edge, end;
    // Only the first count entries of points and kinds are set. The kinds are in ascending order,
    // which toneEdge relies on when it tests kinds[ 0 ] for the start bisector and kinds[ 1 ] for
    // the end bisector.
    Point points[ 2 ];
    int32 kinds[ 2 ];
    int32 count = 0;
};

// Kinds of the border points: 1 start bisector, 2 edge, 3 end bisector.
bool borderPoint( const ets_Line& lineA, bool isEdgeA, double lengthA, const ets_Line ( &bordersA )[ 4 ], int64 wA,
                  int64 hA, Point& pointA )
{
    for( const ets_Line& borderL : bordersA )
    {
        const double tL = lineA.intersect( borderL );
        // The edge counts only strictly between its end points. A bisector is a ray from its
        // vertex and also accepts 0, so a vertex lying on the image border is itself an exit
        // point.
        const bool aheadL = isEdgeA ? tL > 0.0 && tL < lengthA : tL >= 0.0;
        // Written as a negation so that a NaN parameter is refused together with one that is too
        // large. The first border in array order that passes the tests decides the point.
        if( !aheadL || !( tL < largestFloat ) ) continue;
        const Point pL = { lineA.startE.xE + tL * lineA.directionE.xE, lineA.startE.yE + tL * lineA.directionE.yE };
        // Truncated to integers, the point lies in the image.
        if( pL.x > -1.0 && pL.x < double( wA ) && pL.y > -1.0 && pL.y < double( hA ) )
        {
            pointA = pL;
            return true;
        }
    }
    return false;
}

// The x where the line crosses row yA, when the crossing parameter lies in
// [ lowA, highA ).
bool rowCrossing( const ets_Line& lineA, const ets_Line& rowA, double lowA, double highA, bool closedA, double& xA )
{
    // Both range tests are negated comparisons, so a NaN parameter counts as no crossing. The
    // output x is left alone when false is returned.
    const double tL = lineA.intersect( rowA );
    if( !( tL >= lowA ) || !( closedA ? tL <= highA : tL < highA ) ) return false;
    xA = lineA.startE.xE + tL * lineA.directionE.xE;
    return true;
}

// Tones the pixels of one edge's band. Each result is computed from srcA and stored in dstA, so a
// pixel that lies in two overlapping bands is overwritten by the later one and not toned twice.
template< class S, class D >
void toneEdge( const S* srcA, D* dstA, int64 wA, int64 hA, const EdgeBand& bandA, double factorA, double averageA )
{
    const int32 k0L = bandA.kinds[ 0 ], k1L = bandA.kinds[ 1 ];
    // The rows start from the span between the two exit points. The lines below widen it to vertex
    // a when the start bisector bounds the band and to vertex b when the end bisector does,
    // because a vertex can lie above or below both exit points.
    int64 y0L = int64( std::min( bandA.points[ 0 ].y, bandA.points[ 1 ].y ) );
    int64 y1L = int64( std::max( bandA.points[ 0 ].y, bandA.points[ 1 ].y ) );
    if( k0L == 1 && ( k1L == 2 || k1L == 3 ) ) y0L = std::min( y0L, int64( bandA.a.y ) ), y1L = std::max( y1L, int64( bandA.a.y ) );
    if( ( k0L == 1 || k0L == 2 ) && k1L == 3 ) y0L = std::min( y0L, int64( bandA.b.y ) ), y1L = std::max( y1L, int64( bandA.b.y ) );
    if( bandA.points[ 0 ].x < tolerance && bandA.points[ 1 ].x > double( wA - 1 ) - tolerance )
        y1L = hA - 1;
    else if( bandA.points[ 1 ].x < tolerance && bandA.points[ 0 ].x > double( wA ) - tolerance )
        y0L = 0;
    y0L = std::max< int64 >( y0L, 0 );
    y1L = std::min( y1L, hA - 1 );
    const bool useStartL = k0L == 1;
    const bool useEdgeL = ( k0L == 1 || k0L == 2 ) && ( k1L == 2 || k1L == 3 );
    const bool useEndL = k1L == 3;
    const Point normalL = rotated( bandA.e );
    for( int64 yL = y0L; yL <= y1L; ++yL )
    {
        const ets_Line rowL( ets_Double2DVec( 0.0, double( yL ) ), ets_Double2DVec( 1.0, 0.0 ) );
        // Each row begins with the full image width, and each bounding line that crosses it can
        // only narrow the span. A line that misses the row leaves its side open.
        double leftL = 0.0, rightL = double( wA - 1 ), xL = 0.0;
        // The lower limit of -tolerance keeps a row that passes through the vertex itself from
        // being lost to rounding. For an edge with direction (1,0) at a convex corner the start
        // bisector runs downward and bounds the span on the left.
        if( useStartL && rowCrossing( bandA.start, rowL, -tolerance, largestFloat, false, xL ) )
        {
            if( bandA.start.directionE.yE < 0.0 )
                rightL = std::min( rightL, xL );
            else if( xL >= 0.0 )
                leftL = xL;
        }
        // The outward normal is ( -e.y, e.x ). With e.y > 0 it points to the left, so the outside
        // lies left of the edge and the crossing is the right limit; otherwise it is the left
        // limit.
        if( useEdgeL && rowCrossing( bandA.edge, rowL, -tolerance, bandA.length + tolerance, true, xL ) )
        {
            if( bandA.e.y > 0.0 )
                rightL = std::min( rightL, xL );
            else
                leftL = std::max( leftL, xL );
        }
        // The mirror of the start bisector: for an edge with direction (1,0) a downward end
        // bisector closes the band on the right.
        if( useEndL && rowCrossing( bandA.end, rowL, -tolerance, largestFloat, false, xL ) )
        {
            if( bandA.end.directionE.yE > 0.0 )
                rightL = std::min( rightL, xL );
            else
                leftL = std::max( leftL, xL );
        }
        int64 firstL = clampedIndex( leftL, wA - 1 );
        const int64 lastL = clampedIndex( rightL, wA - 1 );
        if( firstL > lastL ) continue;
        // Signed distance from the edge line, positive outside.
        auto distanceL = [ & ]( int64 xA ) {
            return ( double( xA ) - bandA.a.x ) * normalL.x + ( double( yL ) - bandA.a.y ) * normalL.y;
        };
        const int64 lengthL = lastL - firstL;
        double e0L = distanceL( firstL );
        const double e1L = distanceL( lastL );
        // Truncating the left limit can land on a pixel just inside the polygon. Its negative
        // distance would give a weight above 1, such as 0.8^-0.5 = 1.12, and push the pixel away
        // from the average, so the span starts one pixel further on.
        if( e0L < 0.0 && lengthL > 0 ) e0L = distanceL( ++firstL );
        const double stepL = lengthL > 0 ? ( e1L - e0L ) / double( lengthL ) : 0.0;
        // The distance is linear in x, so the weight changes by a constant factor from pixel to
        // pixel and std::pow is needed only twice per row. Along a horizontal edge the step is 0:
        // a row 2 pixels outside has the weight 0.8^2 = 0.64 throughout.
        double weightL = std::pow( factorA, e0L );
        const double weightStepL = std::pow( factorA, stepL );
        const S* sL = srcA + yL * wA;
        D* dL = dstA + yL * wA;
        for( int64 iL = firstL; iL <= lastL; ++iL, weightL *= weightStepL )
            storePixel( dL[ iL ], toned( double( sL[ iL ] ), weightL, averageA ) );
    }
}

} // namespace

// ================================================================ eim_BackgrSuppr

double eim_BackgrSuppr::toneDecFactor() const
{
    throw ert_NotImplementedError( "double eim_BackgrSuppr::toneDecFactor(): not implemented" );
}

void eim_BackgrSuppr::toneDecFactor( double )
{
    throw ert_NotImplementedError( "void eim_BackgrSuppr::toneDecFactor( double ): not implemented" );
}

// ================================================================ settings and stored form

eim_ToneDownBckSpp::eim_ToneDownBckSpp( const eim_ToneDownBckSpp& suppressorA )
    : ert_RefCounter(), ebs_Class( suppressorA ), factorE( suppressorA.factorE ), pixelAvgTypeE( suppressorA.pixelAvgTypeE )
{
}

eim_ToneDownBckSpp& eim_ToneDownBckSpp::operator=( const eim_ToneDownBckSpp& suppressorA )
{
    factorE = suppressorA.factorE;
    pixelAvgTypeE = suppressorA.pixelAvgTypeE;
    return *this;
}

void eim_ToneDownBckSpp::toneDecFactor( double factorA )
{
    // ln f must be negative and finite for the fading distance to exist.
    if( !( factorA > 0.0 && factorA < 1.0 ) )
        throw ert_RangeError( "void eim_ToneDownBckSpp::toneDecFactor( double factorA ): factor %g is not between 0 and 1",
                              factorA );
    factorE = factorA;
}

esm_OutStream& eim_ToneDownBckSpp::write( esm_OutStream& outA ) const
{
    // The object header, the version, the factor and the average type must keep this order,
    // because read() takes them in the same sequence. The text labels must likewise agree with
    // those that read() expects.
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), toneDownVersion );
    if( !outA.ascii() )
    {
        outA.write( factorE );
        outA.write( int32( pixelAvgTypeE ) );
        return outA;
    }
    outA.write( "tone decrease factor per pixel = " );
    outA.write( factorE );
    outA.write( "\npixel average type = " );
    outA << pixelAvgTypeE;
    outA.write( "\n" );
    return outA;
}

esm_InStream& eim_ToneDownBckSpp::read( esm_InStream& inA )
{
    ebs_ClassId nextL;
    // Peeking looks at the class of the next object before anything is read, so a stream holding
    // something else can be handed back with the settings unchanged.
    if( nextL.peek( inA ) != classId() )
    {
        ert_warning( "esm_InStream& eim_ToneDownBckSpp::read( esm_InStream& inA ): old format detected" );
        return inA;
    }
    ebs_Object::read( inA );
    ebs_version( inA, classId(), toneDownVersion );
    // Both values go into locals first, so neither member changes before the factor has passed its
    // range test.
    double factorL = 0.0;
    eim_PixelAvgType typeL = eim_PIXEL_AVG_BACKGROUND;
    if( inA.ascii() ) inA.expect( "tone decrease factor per pixel =" );
    inA.read( factorL );
    if( inA.ascii() )
    {
        inA.expect( "pixel average type =" );
        inA >> typeL;
    }
    else
    {
        int32 valueL = 0;
        inA.read( valueL );
        // The number is not checked here. A value other than the two known types is refused by
        // averageAtVertices; the border and rectangle forms do not look at the type at all.
        typeL = eim_PixelAvgType( valueL );
    }
    if( !( factorL > 0.0 && factorL < 1.0 ) )
        inA.parseError( "esm_InStream& eim_ToneDownBckSpp::read( esm_InStream& inA ):\ntone decrease factor %g is not "
                        "between 0 and 1",
                        factorL );
    factorE = factorL;
    pixelAvgTypeE = typeL;
    return inA;
}

// ================================================================ border band

void eim_ToneDownBckSpp::suppress( eim_Image& imageA, int32 widthA )
{
    suppress( imageA, widthA, imageA );
}

void eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA )
{
    // Source and destination may be the same object, which is how the in-place form calls this;
    // the copy is then skipped.
    if( &srcImageA != &dstImageA ) dstImageA = srcImageA;
    const int64 wL = dstImageA.width(), hL = dstImageA.height();
    // Half of each side is the limit at which the bands from opposite borders meet. A 100 x 60
    // image with a width of 40 gives b = min( 40, 50, 30 ) = 30.
    const int64 bL = std::min( { int64( widthA ), wL >> 1, hL >> 1 } );
    // A zero or negative width or an empty image leaves the destination as a plain copy. The image
    // type has not been tested yet, so an unsupported type raises nothing here.
    if( bL <= 0 || wL * hL == 0 ) return;
    const double fadingL = lnTenth / std::log( factorE );
    const int64 dL = int64( std::clamp( fadingL * halfSqrt2, 0.0, double( bL ) ) );
    const double averageL = withPixels(
        dstImageA,
        "void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, int32 borderDistanceA ) const: "
        "unsupported image type ",
        "", [ & ]( auto* pA ) { return borderRingMean( pA, wL, hL, dL ); } );
    const double inverseL = 1.0 / factorE;
    // With f = 0.8 and b = 3 the outermost pixels get 0.8^3 = 0.512, the next 0.64, then 0.8; from
    // distance 3 on the pixels stay as they are.
    const double outerL = std::pow( factorE, double( bL ) );
    withPixels( dstImageA,
                "eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA ): image "
                "type ",
                " not supported", [ & ]( auto* pA ) {
                    // A pixel at distance k < b from the border gets f^( b - k ),
                    // reached from f^b by k multiplications with 1 / f.
                    for( int64 yL = 0; yL < hL; ++yL )
                    {
                        auto* rowL = pA + yL * wL;
                        const int64 rowDistanceL = std::min( yL, hL - 1 - yL );
                        // In a row near the top or bottom border the nearer side decides the
                        // distance only up to the row's own distance; from there to the mirrored
                        // column the row distance holds. As b is at most half the width, the left
                        // pixel and its mirror are different pixels and each is toned once.
                        const int64 sidesL = std::min( rowDistanceL, bL );
                        double weightL = outerL;
                        for( int64 kL = 0; kL < sidesL; ++kL, weightL *= inverseL )
                        {
                            storePixel( rowL[ kL ], toned( double( rowL[ kL ] ), weightL, averageL ) );
                            storePixel( rowL[ wL - 1 - kL ], toned( double( rowL[ wL - 1 - kL ] ), weightL, averageL ) );
                        }
                        // Rows at distance b or more are finished once their two ends are toned.
                        // In the others weightL has by now reached f^( b - rowDistance ), the
                        // weight of the whole middle run.
                        if( rowDistanceL >= bL ) continue;
                        for( int64 xL = rowDistanceL; xL <= wL - 1 - rowDistanceL; ++xL )
                            storePixel( rowL[ xL ], toned( double( rowL[ xL ] ), weightL, averageL ) );
                    }
                } );
}

// ================================================================ rectangle

void eim_ToneDownBckSpp::suppress( eim_Image& imageA, const ets_IntRect& rectA, int32 widthA )
{
    suppress( imageA, rectA, widthA, imageA );
}

void eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, const ets_IntRect& rectA, int32 widthA,
                                   eim_Image& dstImageA )
{
    if( &srcImageA != &dstImageA ) dstImageA = srcImageA;
    const int64 wL = dstImageA.width(), hL = dstImageA.height();
    const int64 xMinL = rectA.vecMinE.xE, yMinL = rectA.vecMinE.yE;
    const int64 xMaxL = rectA.vecMaxE.xE, yMaxL = rectA.vecMaxE.yE;
    // For the rectangle (10,10) to (30,20) and a width of 8 this is min( 5, 10, 8 ) = 5, so the
    // inner rectangle spans columns 15 to 25 and the single row 15. Half of each side as the limit
    // keeps the inner rectangle from turning inside out.
    const int64 bL = std::min( { ( yMaxL - yMinL ) >> 1, ( xMaxL - xMinL ) >> 1, int64( widthA ) } );
    if( bL <= 0 || wL * hL == 0 ) return;
    const double fadingL = lnTenth / std::log( factorE );
    const int64 dL = int64( std::clamp( fadingL * halfSqrt2, 0.0, double( bL ) ) );
    const double averageL = withPixels( dstImageA,
                                        "void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, "
                                        "const ets_IntRect& rectA, int32 distanceA ) const: unsupported image type ",
                                        "", [ & ]( auto* pA ) { return rectRingMean( pA, wL, hL, rectA, dL ); } );
    // The inner rectangle; a pixel on or outside it at row-or-column
    // distance k gets f^( k + 1 ). Only pixels of the image are visited, so
    // an inner rectangle beyond the image just gives larger distances.
    const int64 x0L = xMinL + bL, y0L = yMinL + bL, x1L = xMaxL - bL, y1L = yMaxL - bL;
    // Negative inside the interval, 0 on its ends and positive outside: for 15 to 25 the value 20
    // gives -5, 25 gives 0 and 12 gives 3.
    auto distanceL = []( int64 vA, int64 lowA, int64 highA ) { return std::max( lowA - vA, vA - highA ); };
    // Over the image the distances span at most max( W, H ) values: one
    // weight per value.
    const int64 kxLowL = std::min( { distanceL( 0, x0L, x1L ), distanceL( wL - 1, x0L, x1L ),
                                     distanceL( std::clamp( x0L, int64( 0 ), wL - 1 ), x0L, x1L ) } );
    const int64 kyLowL = std::min( { distanceL( 0, y0L, y1L ), distanceL( hL - 1, y0L, y1L ),
                                     distanceL( std::clamp( y0L, int64( 0 ), hL - 1 ), y0L, y1L ) } );
    // Negative distances are never looked up, so the table starts at 0 or, when the inner
    // rectangle lies beyond the image, at the smallest distance that occurs. This keeps the index
    // kL - kBaseL from going below zero.
    const int64 kBaseL = std::max( { kxLowL, kyLowL, int64( 0 ) } );
    // The distance is largest at an end of a row or column, so the four image limits give the
    // highest index. In a 100 x 100 image with the inner rectangle 15 to 25 by 15 to 15, kTopL is
    // 99 - 15 = 84 and the table holds 85 weights.
    const int64 kTopL = std::max( { distanceL( 0, x0L, x1L ), distanceL( wL - 1, x0L, x1L ), distanceL( 0, y0L, y1L ),
                                    distanceL( hL - 1, y0L, y1L ) } );
    // Every pixel lies strictly inside the inner rectangle, so there is nothing to tone.
    if( kTopL < kBaseL ) return;
    weightsE.size( int32( kTopL - kBaseL + 1 ) );
    for( int64 kL = kBaseL; kL <= kTopL; ++kL ) weightsE[ int32( kL - kBaseL ) ] = std::pow( factorE, double( kL + 1 ) );
    withPixels( dstImageA,
                "eim_ToneDownBckSpp::suppress( const eim_Image&, const ets_IntRect&, int32, eim_Image& ): image type ",
                " not supported", [ & ]( auto* pA ) {
                    for( int64 yL = 0; yL < hL; ++yL )
                    {
                        auto* rowL = pA + yL * wL;
                        const int64 kyL = distanceL( yL, y0L, y1L );
                        for( int64 xL = 0; xL < wL; ++xL )
                        {
                            // The larger of the row and column distances counts, so the lines of
                            // equal weight are rectangles around the inner one. A negative result
                            // means a pixel inside it, which is left alone.
                            const int64 kL = std::max( kyL, distanceL( xL, x0L, x1L ) );
                            if( kL < 0 ) continue;
                            storePixel( rowL[ xL ], toned( double( rowL[ xL ] ), weightsE[ int32( kL - kBaseL ) ], averageL ) );
                        }
                    }
                } );
}

// ================================================================ polygon

double eim_ToneDownBckSpp::compAvgGrayValue( const eim_Image& imageA, const ets_IntPolygon& polygonA ) const
{
    // Uses a local array because the method is const and cannot fill verticesE. The vertices are
    // prepared but not clamped, just as they are when the polygon form takes its average.
    ert_TmplArr< ets_Int2DVec > verticesL;
    prepareVertices( polygonA, verticesL );
    return averageAtVertices( imageA, verticesL );
}

double eim_ToneDownBckSpp::averageAtVertices( const eim_Image& imageA, const ert_TmplArr< ets_Int2DVec >& verticesA ) const
{
    const int64 wL = imageA.width(), hL = imageA.height();
    const int32 nL = verticesA.size();
    return withPixels(
        imageA, "eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image&, const ets_IntPolygon& ): image type ",
        " not supported", [ & ]( auto* pA ) {
            // Tested before the return for empty input, so an unknown average type raises even
            // when there is nothing to sample.
            if( pixelAvgTypeE != eim_PIXEL_AVG_BACKGROUND && pixelAvgTypeE != eim_PIXEL_AVG_NODES )
                throw ert_Error( "eim_ToneDownBckSpp::compAvgGrayValue( const eim_Image&, const ets_IntPolygon& ): cannot "
                                 "process pixel average type '%i'",
                                 int32( pixelAvgTypeE ) );
            double sumL = 0.0;
            int32 countL = 0;
            if( wL * hL == 0 || nL == 0 ) return 0.0;
            if( pixelAvgTypeE == eim_PIXEL_AVG_NODES )
            {
                // Vertices outside the image are left out of both the sum and the count; if none
                // lies inside, the average is 0.
                for( const ets_Int2DVec& vL : verticesA )
                    if( vL.xE >= 0 && vL.xE < wL && vL.yE >= 0 && vL.yE < hL ) sumL += double( pA[ vL.yE * wL + vL.xE ] ), ++countL;
                return countL > 0 ? sumL / countL : 0.0;
            }
            // One sample at the fading distance outside each vertex, along
            // the normal of the edge that ends there.
            const double fadingL = lnTenth / std::log( factorE );
            for( int32 iL = 0; iL < nL; ++iL )
            {
                const Point curL = vertex( verticesA, iL );
                const Point uL = rotated( unit( curL - vertex( verticesA, iL - 1 ) ) );
                // With f = 0.8 the vertex (10,10) at the end of an edge with direction (1,0) is
                // sampled at (10, 20.32), which is pixel (10,20). A sample beyond the image is
                // moved to its border, so every vertex contributes one value.
                const int64 xL = clampedIndex( curL.x + fadingL * uL.x, wL - 1 );
                const int64 yL = clampedIndex( curL.y + fadingL * uL.y, hL - 1 );
                sumL += double( pA[ yL * wL + xL ] );
            }
            return sumL / nL;
        } );
}

void eim_ToneDownBckSpp::suppress( eim_Image& imageA, const ets_IntPolygon& polygonA )
{
    if( imageA.imageType() != eim_BYTE_IMAGE )
        unsupportedType( "eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA ): image type ", imageA,
                         " not supported" );
    // The copy serves as the unchanged source that toneEdge needs while imageA is overwritten. It
    // is a byte image, which is why other types are refused first.
    workE = imageA;
    suppress( workE, polygonA, imageA );
}

void eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, const ets_IntPolygon& polygonA, eim_Image& dstImageA )
{
    if( &srcImageA == &dstImageA )
    {
        suppress( dstImageA, polygonA );
        return;
    }
    const int64 wL = srcImageA.width(), hL = srcImageA.height();
    ert_TmplArr< ets_Int2DVec >& verticesL = verticesE;
    prepareVertices( polygonA, verticesL );
    dstImageA = srcImageA;
    // toneEdge uses one width and height to index both images, so a destination of another size
    // would be addressed outside its pixels.
    if( dstImageA.width() != wL || dstImageA.height() != hL )
        throw ert_InternalError( "void eim_ToneDownBckSpp::suppress( const eim_Image&, const ets_IntPolygon&, eim_Image& "
                                 "):\nthe copy of the source has another size" );
    if( wL * hL == 0 || verticesL.size() < 3 ) return;
    // Taken from the vertices before they are clamped, so the value matches compAvgGrayValue for
    // the same polygon.
    const double averageL = averageAtVertices( srcImageA, verticesL );
    // The rule expects the vertices in the image: outside ones are moved to
    // its nearest pixel, and the polygon is prepared again.
    for( ets_Int2DVec& vL : verticesL )
    {
        vL.xE = int32( std::clamp< int64 >( vL.xE, 0, wL - 1 ) );
        vL.yE = int32( std::clamp< int64 >( vL.yE, 0, hL - 1 ) );
    }
    ert_TmplArr< ets_Int2DVec >& clampedL = clampedE;
    // Clamping can move neighbouring vertices onto the same pixel, which would give an edge
    // without a direction. Preparing them again removes such repeats and may leave fewer than
    // three vertices.
    prepareVertices( verticesL, clampedL );
    const int32 nL = clampedL.size();
    if( nL < 3 ) return;
    const ets_Line bordersL[ 4 ] = {
        ets_Line( ets_Double2DVec( 0.0, 0.0 ), ets_Double2DVec( 1.0, 0.0 ) ),
        ets_Line( ets_Double2DVec( 0.0, 0.0 ), ets_Double2DVec( 0.0, 1.0 ) ),
        ets_Line( ets_Double2DVec( 0.0, double( hL - 1 ) ), ets_Double2DVec( 1.0, 0.0 ) ),
        ets_Line( ets_Double2DVec( double( wL - 1 ), 0.0 ), ets_Double2DVec( 0.0, 1.0 ) ) };
    for( int32 iL = 0; iL < nL; ++iL )
    {
        EdgeBand bandL;
        bandL.a = vertex( clampedL, iL );
        bandL.b = vertex( clampedL, iL + 1 );
        const Point deltaL = bandL.b - bandL.a;
        bandL.length = std::sqrt( deltaL.x * deltaL.x + deltaL.y * deltaL.y );
        if( bandL.length == 0.0 ) continue;
        bandL.e = unit( deltaL );
        const Point inL = unit( bandL.a - vertex( clampedL, iL - 1 ) );
        const Point outL = unit( vertex( clampedL, iL + 2 ) - bandL.b );
        bandL.edge = lineOf( bandL.a, bandL.e );
        // The sum of the two unit directions, turned by 90 degrees, points outward along the
        // corner's bisector. With the incoming direction (0,1) and the edge (1,0) the sum (1,1)
        // becomes (-1,1), the diagonal away from a square's lower left corner.
        bandL.start = lineOf( bandL.a, rotated( inL + bandL.e ) );
        bandL.end = lineOf( bandL.b, rotated( bandL.e + outL ) );
        const ets_Line* linesL[ 3 ] = { &bandL.start, &bandL.edge, &bandL.end };
        // The lines are tried in the order start, edge, end until two exit points are found, so
        // the kinds come out ascending. An edge with fewer than two is skipped, as toneEdge reads
        // both.
        for( int32 kindL = 1; kindL <= 3 && bandL.count < 2; ++kindL )
            if( borderPoint( *linesL[ kindL - 1 ], kindL == 2, bandL.length, bordersL, wL, hL, bandL.points[ bandL.count ] ) )
                bandL.kinds[ bandL.count++ ] = kindL;
        if( bandL.count < 2 ) continue;
        // Source and destination types are resolved separately, so toneEdge is built for each
        // pairing of byte and float pixels.
        withPixels( srcImageA,
                    "eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, const ets_IntPolygon& polygonA, eim_Image& "
                    "dstImageA ): image type ",
                    " not supported", [ & ]( auto* sA ) {
                        withPixels( dstImageA,
                                    "eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, const ets_IntPolygon& "
                                    "polygonA, eim_Image& dstImageA ): image type ",
                                    " not supported",
                                    [ & ]( auto* dA ) { toneEdge( sA, dA, wL, hL, bandL, factorE, averageL ); } );
                    } );
    }
}
