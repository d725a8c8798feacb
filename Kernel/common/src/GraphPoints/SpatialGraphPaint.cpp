// The painting of spatial graphs and the import of depth from images.

#include <algorithm>
#include <cmath>

#include "Basic/Error.h"
#include "Basic/Functions.h"
#include "Graphics/Graphics.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/FloatImage.h"
#include "Image/ImageTypes.h"

namespace
{

// The pixel of a coordinate: floor( v + 0.5 ) in double, converted as the
// library converts (truncation, saturation, NaN 0), plus the offset with
// wrap-around.
int32 pixel( double valueA, int32 offsetA )
{
    return int32( uint32( ebs_toInt32( ebs_round( valueA ) ) ) + uint32( offsetA ) );
}

struct Colour
{
    uint8 red;
    uint8 green;
    uint8 blue;
};

constexpr Colour edgeColourS = { 0, 64, 192 };

// A node's colour by its groups.
Colour nodeColour( ebs_BitField groupsA )
{
    const uint32 bitsL = groupsA.word();
    if( ( bitsL & 0x1u ) != 0 ) return { 255, 0, 0 };
    if( ( bitsL & 0x2u ) != 0 ) return { 255, 255, 0 };
    if( ( bitsL & 0x40000000u ) != 0 ) return { 255, 0, 255 };
    return { 0, 255, 0 };
}

// The working copy every line and marker is drawn through, colours
// included: the caller's target is const and keeps its colour.
egr_GraphicsPtr paintTarget( const egr_Graphics& graphicsA )
{
    egr_GraphicsPtr targetL;
    targetL = graphicsA.clone();
    if( targetL.isNull() )
        throw ert_Error( "%s:\nthe painting target '%s' gave no clone",
                         "void egp_SpatialGraph::paint( const egr_Graphics& graphicsA, ... ) const",
                         graphicsA.classId().name() );
    return targetL;
}

// The edges, then the nodes, each position placed by placeA as (x, y).
template< class Place >
void drawGraph( const egp_NodePtrArr& nodesA, const egp_EdgePtrArr& edgesA, egr_Graphics& targetA, int32 markerA,
                Place placeA )
{
    targetA.setColor( edgeColourS.red, edgeColourS.green, edgeColourS.blue );
    for( const egp_EdgePtr& edgeL : edgesA )
    {
        // The indices are the truth (linked pointers may be missing).
        const ets_Float3DVec& aL = static_cast< const egp_SpatialNode& >( *nodesA[ edgeL->i() ] ).positionE;
        const ets_Float3DVec& bL = static_cast< const egp_SpatialNode& >( *nodesA[ edgeL->j() ] ).positionE;
        int32 axL = 0, ayL = 0, bxL = 0, byL = 0;
        placeA( aL, axL, ayL );
        placeA( bL, bxL, byL );
        targetA.drawLine( axL, ayL, bxL, byL );
    }
    for( const egp_NodePtr& nodeL : nodesA )
    {
        const Colour colourL = nodeColour( nodeL->groupBFE );
        targetA.setColor( colourL.red, colourL.green, colourL.blue );
        int32 xL = 0, yL = 0;
        placeA( static_cast< const egp_SpatialNode& >( *nodeL ).positionE, xL, yL );
        targetA.markPoint( xL, yL, markerA );
    }
}

// The depth around (xA, yA) truncated toward zero: the non-zero pixels of
// square rings of radius 0, 1, 2 ..., each row of a ring from top to bottom
// (the whole row at the ring's top and bottom, its two ends on the rows
// between), until minA are found or a ring has no pixel inside the image.
// Only pixels inside are visited; the order, and so the float sum, is that
// of the whole ring. The sum over the count, or false when none was found.
template< class T >
bool ringMean( const T* pixelsA, int64 widthA, int64 heightA, const ets_Float3DVec& positionA, int32 minA,
               float& meanA )
{
    const int64 cxL = ebs_toInt32( positionA.xE );
    const int64 cyL = ebs_toInt32( positionA.yE );
    float sumL = 0.0f;
    int32 countL = 0;
    auto visitL = [ & ]( const T* rowA, int64 columnA ) {
        const float valueL = float( rowA[ columnA ] );
        if( valueL == 0.0f ) return;
        sumL += valueL;
        ++countL;
    };
    for( int64 rL = 0;; ++rL )
    {
        bool insideL = false;
        const int64 topL = std::max< int64 >( cyL - rL, 0 );
        const int64 bottomL = std::min< int64 >( cyL + rL, heightA - 1 );
        const int64 leftL = cxL - rL;
        const int64 rightL = cxL + rL;
        for( int64 yL = topL; yL <= bottomL; ++yL )
        {
            const T* rowL = pixelsA + yL * widthA;
            if( yL == cyL - rL || yL == cyL + rL )
            {
                const int64 fromL = std::max< int64 >( leftL, 0 );
                const int64 toL = std::min< int64 >( rightL, widthA - 1 );
                for( int64 xL = fromL; xL <= toL; ++xL ) visitL( rowL, xL );
                insideL = insideL || fromL <= toL;
                continue;
            }
            if( leftL >= 0 && leftL < widthA )
            {
                visitL( rowL, leftL );
                insideL = true;
            }
            if( rightL >= 0 && rightL < widthA )
            {
                visitL( rowL, rightL );
                insideL = true;
            }
        }
        if( countL >= minA || !insideL ) break;
    }
    if( countL == 0 ) return false;
    meanA = sumL / float( countL );
    return true;
}

} // namespace

void egp_SpatialGraph::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    const int32 nL = nodeCount();
    // No nodes: no box, no marker size (0 / 0), nothing to draw.
    if( nL == 0 ) return;
    const ets_FloatRect boxL = boundingBoxXY();
    const float areaL = ( boxL.vecMaxE.xE - boxL.vecMinE.xE ) * ( boxL.vecMaxE.yE - boxL.vecMinE.yE );
    // The integer part of the size, 0 made 1 and 2 or more made 2 (NaN 1).
    const double sizeL = 0.25 * std::sqrt( double( areaL / float( nL ) ) );
    const int32 markerL = sizeL >= 2.0 ? 2 : 1;
    const egr_GraphicsPtr targetL = paintTarget( graphicsA );
    drawGraph( nodeArr(), edgeArr(), *targetL, markerL, [ & ]( const ets_Float3DVec& pA, int32& xOutA, int32& yOutA ) {
        xOutA = pixel( pA.xE, xA );
        yOutA = pixel( pA.yE, yA );
    } );
}

void egp_SpatialGraph::paint( const egr_Graphics& graphicsA ) const
{
    paint( graphicsA, 0, 0 );
}

void egp_SpatialGraph::paint( const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA ) const
{
    const ets_IntRect boxL( boundingBoxXY() );
    const int32 wL = boxL.width();
    const int32 hL = boxL.height();
    if( wL < 2 || hL < 2 )
    {
        ert_warning( "egp_SpatialGraph::paint( const egr_Graphics&, int32, int32, int32, bool ): width (%d) or height "
                     "(%d) of bounding box illegal, unable to expand",
                     wL, hL );
        return;
    }
    const int32 markerL = widthA <= 64 ? 1 : 2;
    const double sxL = ( double( widthA ) - 1.0 ) / double( wL - 1 );
    const double syL = ( double( heightA ) - 1.0 ) / double( hL - 1 );
    const double minXL = boxL.vecMinE.xE;
    const double minYL = boxL.vecMinE.yE;
    const egr_GraphicsPtr targetL = paintTarget( graphicsA );
    drawGraph( nodeArr(), edgeArr(), *targetL, markerL, [ & ]( const ets_Float3DVec& pA, int32& xOutA, int32& yOutA ) {
        xOutA = pixel( sxL * ( double( pA.xE ) - minXL ), xA );
        yOutA = pixel( syL * ( double( pA.yE ) - minYL ), yA );
    } );
}

void egp_SpatialGraph::import( const eim_Image& imageA, float factorA, int32 minAveragePixelsA )
{
    if( minAveragePixelsA < 1 )
        throw ert_RangeError( "egp_SpatialGraph::import( const eim_Image&, float, int32 ): minAveragePixelsA < 1" );
    const eim_ByteImage* byteL = ebs_cast< eim_ByteImage >( &imageA );
    const eim_FloatImage* floatL = ebs_cast< eim_FloatImage >( &imageA );
    if( byteL == nullptr && floatL == nullptr )
        throw ert_Error( "egp_SpatialGraph::import( const eim_Image&, float, int32 ): unhandled image type: %s",
                         eim_string( imageA.imageType() ).cStr() );
    for( const egp_NodePtr& nodeL : nodeArr() )
    {
        ets_Float3DVec& pL = spatial( nodeL ).positionE;
        float meanL = 0.0f;
        const bool foundL =
            byteL != nullptr ? ringMean( byteL->data(), byteL->width(), byteL->height(), pL, minAveragePixelsA, meanL )
                             : ringMean( floatL->data(), floatL->width(), floatL->height(), pL, minAveragePixelsA, meanL );
        pL.zE = foundL ? meanL * factorA : 0.0f;
    }
}
