#ifndef EGE_CLUSTER_SUPPORT_H
#define EGE_CLUSTER_SUPPORT_H

#include <cmath>
#include <type_traits>

#include "Basic/Functions.h"
#include "Basic/InStream.h"
#include "Basic/Object.h"
#include "Basic/OutStream.h"
#include "Basic/TmplArr.h"
#include "Graphics/Graphics.h"
#include "Tensor/Points.h"
#include "Tensor/VecArr.h"

// What the 2D and 3D clusters share: their centre, the growth of their
// blocks, the stored form of their points and their painting.

// The coordinates summed in float, each sum times 1 / n (the reciprocal in
// double, rounded to float); (0, 0) or (0, 0, 0) for no points.
template< class P >
P ege_centerOf( const ert_TmplArr< P >& pointsA )
{
    P sumL;
    for( const P& pointL : pointsA ) sumL += pointL;
    if( pointsA.size() > 0 ) sumL *= float( 1.0 / pointsA.size() );
    return sumL;
}

// 0 for fewer than 2 points; else the square root (in double) of the mean
// squared distance from the centre, summed and divided in float.
template< class P >
float ege_rmsRadiusOf( const ert_TmplArr< P >& pointsA )
{
    if( pointsA.size() < 2 ) return 0;
    const P centerL = ege_centerOf( pointsA );
    float sumL = 0;
    for( const P& pointL : pointsA )
    {
        const P dL = pointL - centerL;
        sumL += dL.dot( dL );
    }
    return float( std::sqrt( double( sumL / float( pointsA.size() ) ) ) );
}

// Equal class ids, as many points, each tolerantly equal to its
// counterpart.
template< class C >
bool ege_sameCluster( const C& clusterA, const ebs_Object& objectA )
{
    if( !clusterA.ebs_Object::operator==( objectA ) ) return false;
    const C& otherL = *ebs_cast< C >( &objectA );
    if( otherL.size() != clusterA.size() ) return false;
    for( int32 iL = 0; iL < clusterA.size(); ++iL )
        if( !( clusterA[ iL ] == otherL[ iL ] ) ) return false;
    return true;
}

// Every point p becomes c + (p - c) f, in float.
template< class P >
void ege_scalePoints( ert_TmplArr< P >& pointsA, float factorA, const P& centerA )
{
    for( P& pointL : pointsA )
    {
        P offsetL = pointL - centerA;
        offsetL *= factorA;
        pointL = centerA + offsetL;
    }
}

// Raises ert_RangeError naming signatureA unless point iA of sizeA and point
// jA of otherSizeA both exist.
inline void ege_checkPoints( int32 iA, int32 sizeA, int32 jA, int32 otherSizeA, const char* signatureA )
{
    if( iA < 0 || iA >= sizeA || jA < 0 || jA >= otherSizeA )
        throw ert_RangeError( "%s:\npoint %i of %i or point %i of %i does not exist", signatureA, iA, sizeA, jA,
                              otherSizeA );
}

// Room for neededA elements with the elements in use kept: a block that is
// too small is replaced by one that doubles the capacity (at least 1 and at
// least neededA) when doublingA is set, or holds exactly neededA otherwise;
// the array then leaves exact-size mode. Plain elements beyond the size
// start at zero, so a later resize within the block never shows stale
// memory. A need beyond int32 raises ert_RangeError naming signatureA.
template< class T >
void ege_makeRoom( ert_TmplArr< T >& arrA, int64 neededA, bool doublingA, const char* signatureA )
{
    if( neededA <= arrA.capacity() ) return;
    const int32 capacityL =
        ert_grownCapacity( doublingA ? arrA.capacity() : 0, neededA, doublingA ? 1 : 0, signatureA );
    arrA.exactSize( false );
    arrA.reserve( capacityL );
    if constexpr( ert_isPlainElement< T > )
    {
        const int32 sizeL = arrA.size();
        arrA.size( capacityL );
        for( int32 iL = sizeL; iL < capacityL; ++iL ) arrA[ iL ] = T();
        arrA.size( sizeL );
    }
}

// Adds the point last: a full block doubles its capacity (1 when empty),
// and the points are kept in exact-size mode too. The point is copied
// first, since it may be one of the points, which can move.
template< class P >
void ege_appendPoint( ert_TmplArr< P >& pointsA, const P& pointA, const char* signatureA )
{
    const P pointL = pointA;
    const int32 nL = pointsA.size();
    ege_makeRoom( pointsA, int64( nL ) + 1, true, signatureA );
    pointsA.size( nL + 1, true );
    pointsA[ nL ] = pointL;
}

// The points after a cluster's version records: text "size = " n, a line
// feed and each point followed by a line feed; binary the int32 count and
// the points' raw coordinates.
template< class P >
void ege_writePoints( esm_OutStream& outA, const ert_TmplArr< P >& pointsA )
{
    if( !outA.ascii() )
    {
        outA.write( pointsA.size() );
        for( const P& pointL : pointsA ) outA << pointL;
        return;
    }
    outA.write( "size = " );
    outA.write( pointsA.size() );
    outA.write( "\n" );
    for( const P& pointL : pointsA )
    {
        outA << pointL;
        outA.write( "\n" );
    }
}

// Reads that form ("size =", the count, the points). The count is outside
// input: checked against what the stream has left before anything is
// allocated (ets_readElements).
template< class P >
void ege_readPoints( esm_InStream& inA, ert_TmplArr< P >& pointsA, const char* signatureA )
{
    constexpr int64 dimensionsL = std::is_same_v< P, ets_Float3DVec > ? 3 : 2;
    if( inA.ascii() ) inA.expect( "size =" );
    int32 nL = 0;
    inA.read( nL );
    // The fewest bytes a point takes: text "(0,0)", binary its floats.
    const int64 minBytesL = inA.ascii() ? 2 * dimensionsL + 1 : 4 * dimensionsL;
    ets_readElements( inA, pointsA, nL, minBytesL, signatureA, [ &inA ]( P& pointA, int32 ) { inA >> pointA; } );
}

// The pixel of a coordinate: floor( v + 0.5 ) in double, converted as the
// library converts (truncation, saturation), plus the offset (wrapping).
inline int32 ege_pixel( float valueA, int32 offsetA )
{
    return int32( uint32( ebs_toInt32( ebs_round( valueA ) ) ) + uint32( offsetA ) );
}

// The working copy of a painting target that the clusters draw on: its
// clone, which must be an egr_Graphics (else the pointer's conversion
// error), with the colour set to green.
egr_GraphicsPtr ege_paintTarget( const egr_Graphics& graphicsA );

// Marks x and y of every point, shifted by (xA, yA), with a marker of size 2
// on the working copy.
template< class P >
void ege_markPoints( const egr_Graphics& graphicsA, const ert_TmplArr< P >& pointsA, int32 xA, int32 yA )
{
    const egr_GraphicsPtr targetL = ege_paintTarget( graphicsA );
    for( const P& pointL : pointsA ) targetL->markPoint( ege_pixel( pointL.xE, xA ), ege_pixel( pointL.yE, yA ), 2 );
}

#endif
