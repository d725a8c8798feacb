/*
 * Implements sets of 2D points that can be moved, scaled, rotated, mapped, painted and streamed,
 * with a variant that also gives each point a radius. The plain cluster is itself the array of its
 * points, and much of its work goes to helper templates called with that array. The ball cluster
 * keeps its radii in a second array, parallel to the points by index. Its methods handle the radii
 * themselves and leave the points to the base class version, so a change to the number or order of
 * points has to reach both arrays. Mutating methods return the cluster itself, which lets calls be
 * chained.
 */
#include "Geometry/Cluster2D.h"

#include <climits>
#include <cmath>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Geometry/Cluster3D.h"
#include "Geometry/ClusterSupport.h"
#include "Graphics/Graphics.h"
#include "Tensor/SmallMat.h"

namespace
{

constexpr int32 clusterVersion = 100;

const char* const rescaleSignatureS =
    "ege_Cluster2D::rescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 tgtWidthA, int32 "
    "tgtHeightA ): object2DA";
const char* const invRescaleSignatureS =
    "ege_Cluster2D::invRescale( const ege_Object2D& object2DA, const ets_FloatRect& sectionA, int32 srcWidthA, int32 "
    "srcHeightA ): object2DA";

// The plain difference of the corners, without an extra 1 for pixels: a section from 10 to 30 is
// 20 wide.
float sectionWidth( const ets_FloatRect& sectionA )
{
    return sectionA.vecMaxE.xE - sectionA.vecMinE.xE;
}

float sectionHeight( const ets_FloatRect& sectionA )
{
    return sectionA.vecMaxE.yE - sectionA.vecMinE.yE;
}

} // namespace

// The colour is set on a clone, so painting a cluster does not set it on the caller's own object.
// The clone lives as long as the returned pointer holds it.
egr_GraphicsPtr ege_paintTarget( const egr_Graphics& graphicsA )
{
    egr_GraphicsPtr targetL;
    targetL = graphicsA.clone();
    if( targetL.isNull() )
        throw ert_Error( "%s:\nthe painting target '%s' gave no clone",
                         "egr_GraphicsPtr ege_paintTarget( const egr_Graphics& graphicsA )",
                         graphicsA.classId().name() );
    targetL->setColor( 0, 255, 0 );
    return targetL;
}

// ================================================================ ege_Object2D

void ege_Object2D::paint( egr_Graphics&, int32, int32 ) const
{
    throw ert_NotImplementedError( "ege_Object2D::paint( egr_Graphics&, int32, int32 ): not implemented" );
}

void ege_Object2D::paint( egr_Graphics& graphicsA, const ets_Int2DVec& offsetA ) const
{
    // Both forms end in the int32 form, so that is the one a drawable class has to supply.
    paint( graphicsA, offsetA.xE, offsetA.yE );
}

// ================================================================ ege_Cluster2D

ege_Cluster2D::ege_Cluster2D( const ege_Cluster2D& clusterA ) : ert_RefCounter(), ebs_Class(), ert_TmplArr()
{
    // The array base starts empty and assign fills it. During construction a call to size()
    // resolves to this class, even when a ball cluster is being built.
    assign( clusterA );
}

// Projects along z by keeping only x and y: (1, 2, 3) becomes (1, 2). Points that differ only in z
// end up as duplicates, and order and count are kept.
ege_Cluster2D::ege_Cluster2D( const ege_Cluster3D& clusterA )
{
    resizePoints( clusterA.size() );
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = ets_Float2DVec( clusterA[ iL ].xE, clusterA[ iL ].yE );
}

ege_Cluster2D& ege_Cluster2D::operator=( const ege_Cluster2D& clusterA )
{
    return assign( clusterA );
}

ebs_Object& ege_Cluster2D::operator=( const ebs_Object& objectA )
{
    if( const ege_Cluster2D* clusterL = ebs_cast< ege_Cluster2D >( &objectA ) ) return assign( *clusterL );
    const ege_Cluster3D* cluster3L = ebs_cast< ege_Cluster3D >( &objectA );
    // conversionError must not return, because the pointer is dereferenced right after it.
    if( cluster3L == nullptr ) conversionError( assignSignature, objectA );
    size( cluster3L->size() );
    for( int32 iL = 0; iL < size(); ++iL )
        ( *this )[ iL ] = ets_Float2DVec( ( *cluster3L )[ iL ].xE, ( *cluster3L )[ iL ].yE );
    return *this;
}

bool ege_Cluster2D::operator==( const ebs_Object& objectA ) const
{
    return ege_sameCluster( *this, objectA );
}

esm_OutStream& ege_Cluster2D::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // read consumes the parts in this same order, object header, version, points, so the two
    // methods have to change together.
    ebs_writeVersion( outA, classId(), clusterVersion );
    ege_writePoints( outA, *this );
    return outA;
}

esm_InStream& ege_Cluster2D::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), clusterVersion );
    // Runs only after header and version were accepted; an exception from either of them leaves
    // the old points in place.
    clear();
    ege_readPoints( inA, *this, "esm_InStream& ege_Cluster2D::read( esm_InStream& inA )" );
    return inA;
}

ets_Float2DVec ege_Cluster2D::center() const
{
    return ege_centerOf( *this );
}

void ege_Cluster2D::paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    ege_markPoints( graphicsA, *this, xA, yA );
}

ege_Cluster2D& ege_Cluster2D::translate( const ets_Float2DVec& vecA )
{
    for( ets_Float2DVec& pointL : *this ) pointL += vecA;
    return *this;
}

ege_Cluster2D& ege_Cluster2D::scale( float factorA, const ets_Float2DVec& centerA )
{
    ege_scalePoints( *this, factorA, centerA );
    return *this;
}

ege_Cluster2D& ege_Cluster2D::rotate( float angleA, const ets_Float2DVec& centerA )
{
    // The angle is in radians, and the sums are formed in double and rounded once per coordinate.
    const double cosL = std::cos( double( angleA ) );
    const double sinL = std::sin( double( angleA ) );
    for( ets_Float2DVec& pointL : *this )
    {
        // The offset is saved before the point is written, since the new y still needs the old x.
        // Turning (2, 1) by a quarter turn about (1, 1) gives the offset (1, 0) and the result (1,
        // 2): a positive angle turns the x axis towards the y axis.
        const ets_Float2DVec dL = pointL - centerA;
        pointL.xE = float( centerA.xE + dL.xE * cosL - dL.yE * sinL );
        pointL.yE = float( centerA.yE + dL.xE * sinL + dL.yE * cosL );
    }
    return *this;
}

// Returns the object itself and not a copy, so callers have to reckon with the source being the
// cluster they write to.
const ege_Cluster2D& ege_Cluster2D::sourceCluster( const ege_Object2D& objectA, const char* signatureA ) const
{
    const ege_Cluster2D* clusterL = ebs_cast< ege_Cluster2D >( &objectA );
    if( clusterL == nullptr )
        throw ert_Error( "%s '%s' is not an ege_Cluster2D ", signatureA, objectA.classId().name() );
    return *clusterL;
}

ege_Cluster2D& ege_Cluster2D::rescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float tgtWidthA,
                                       float tgtHeightA )
{
    const ege_Cluster2D& srcL = sourceCluster( objectA, rescaleSignatureS );
    // Maps the section onto a target that starts at (0, 0), each axis with its own factor. With a
    // section from x = 10 to 30 and a target width of 100 the factor is 5, and x = 14 goes to 20.
    // The section needs a width and a height other than 0, as both are divisors. Points outside
    // the section are mapped too, not clipped.
    const float sxL = tgtWidthA / sectionWidth( sectionA );
    const float syL = tgtHeightA / sectionHeight( sectionA );
    // When the cluster rescales itself it already has the right size. The loop reads each point
    // into a local before overwriting it, so working in place is fine.
    if( &srcL != this ) size( srcL.size() );
    for( int32 iL = 0; iL < size(); ++iL )
    {
        const ets_Float2DVec qL = srcL[ iL ];
        ( *this )[ iL ] =
            ets_Float2DVec( ( qL.xE - sectionA.vecMinE.xE ) * sxL, ( qL.yE - sectionA.vecMinE.yE ) * syL );
    }
    return *this;
}

ege_Cluster2D& ege_Cluster2D::invRescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float srcWidthA,
                                          float srcHeightA )
{
    const ege_Cluster2D& srcL = sourceCluster( objectA, invRescaleSignatureS );
    // The reverse of rescale: the factor is applied first and the corner of the section added
    // afterwards. With the section from 10 to 30 and a source width of 100 the factor is 0.2, and
    // x = 20 returns to 10 + 4 = 14. Here the source width and height are the divisors and must
    // not be 0.
    const float fxL = sectionWidth( sectionA ) / srcWidthA;
    const float fyL = sectionHeight( sectionA ) / srcHeightA;
    if( &srcL != this ) size( srcL.size() );
    for( int32 iL = 0; iL < size(); ++iL )
    {
        const ets_Float2DVec qL = srcL[ iL ];
        ( *this )[ iL ] = ets_Float2DVec( sectionA.vecMinE.xE + qL.xE * fxL, sectionA.vecMinE.yE + qL.yE * fyL );
    }
    return *this;
}

ege_Cluster2D& ege_Cluster2D::transform( const ets_VectorMap2D& mapA )
{
    // The same point is passed as source and as target, so a map must not write one coordinate
    // while it still needs the old value of the other.
    for( ets_Float2DVec& pointL : *this ) mapA.map( pointL, pointL );
    return *this;
}

ege_Cluster2D& ege_Cluster2D::assign( const ege_Cluster2D& clusterA )
{
    // Self-assignment changes nothing, so it returns before the array is resized.
    if( &clusterA == this ) return *this;
    size( clusterA.size() );
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = clusterA[ iL ];
    return *this;
}

ege_Cluster2D& ege_Cluster2D::size( int32 nA )
{
    resizePoints( nA );
    return *this;
}

ege_Cluster2D& ege_Cluster2D::append( const ets_Float2DVec& pointA )
{
    ege_appendPoint< ets_Float2DVec >( *this, pointA,
                                       "ege_Cluster2D& ege_Cluster2D::append( const ets_Float2DVec& pointA )" );
    return *this;
}

ege_Cluster2D& ege_Cluster2D::append( const ege_Cluster2D& clusterA )
{
    // The count is fixed before the loop. When a cluster is appended to itself its size grows with
    // every step, and a loop that asked for the size again would never end.
    const int32 nL = clusterA.size();
    // Room for all new points is requested once, before the first is added. The total is formed in
    // 64 bits so that it cannot wrap before the helper sees it.
    ege_makeRoom< ets_Float2DVec >( *this, int64( size() ) + nL, false,
                                    "ege_Cluster2D& ege_Cluster2D::append( const ege_Cluster2D& clusterA )" );
    for( int32 iL = 0; iL < nL; ++iL ) append( clusterA[ iL ] );
    return *this;
}

ege_Cluster2D& ege_Cluster2D::setGrid( float x0A, float y0A, int32 nxA, int32 nyA, float dxA, float dyA )
{
    // The product is tested in 64 bits: 50000 x 50000 is 2.5 billion, which does not fit an int32
    // and is refused. A count of 0 is allowed and gives an empty cluster.
    if( nxA < 0 || nyA < 0 || int64( nxA ) * nyA > INT32_MAX )
        throw ert_RangeError(
            "%s:\na grid of %i x %i points cannot be made",
            "ege_Cluster2D& ege_Cluster2D::setGrid( float x0A, float y0A, int32 nxA, int32 nyA, float "
            "dxA, float dyA )",
            nxA, nyA );
    clear();
    size( nxA * nyA );
    // Points are stored row by row with x running fastest, so with nxA = 3 the point at iL = 2, jL
    // = 1 has index 5. Each coordinate is computed from the origin and not from its neighbour,
    // which keeps rounding errors from adding up along a row.
    for( int32 jL = 0; jL < nyA; ++jL )
        for( int32 iL = 0; iL < nxA; ++iL )
            ( *this )[ jL * nxA + iL ] = ets_Float2DVec( x0A + float( iL ) * dxA, y0A + float( jL ) * dyA );
    return *this;
}

ege_Cluster2D& ege_Cluster2D::setGrid( int32 nxA, int32 nyA, const ets_FloatRect& rectA )
{
    // The outermost points lie on the borders of the rectangle, so n points span n - 1 steps: 5
    // points over a width of 20 are 5 apart. A single column or row gets step 0, which avoids
    // dividing by 0 and places it on the minimum edge, not in the middle.
    const float dxL = nxA >= 2 ? sectionWidth( rectA ) / float( nxA - 1 ) : 0.0f;
    const float dyL = nyA >= 2 ? sectionHeight( rectA ) / float( nyA - 1 ) : 0.0f;
    return setGrid( rectA.vecMinE.xE, rectA.vecMinE.yE, nxA, nyA, dxL, dyL );
}

ege_Cluster2D& ege_Cluster2D::setGrid( float x0A, float y0A, int32 nxA, int32 nyA, float stepA )
{
    return setGrid( x0A, y0A, nxA, nyA, stepA, stepA );
}

ege_Cluster2D& ege_Cluster2D::setPoint( int32 iA, const ege_Cluster2D& clusterA, int32 jA )
{
    // Both indices are checked before anything is written, iA against this cluster and jA against
    // the source.
    ege_checkPoints( iA, size(), jA, clusterA.size(),
                     "ege_Cluster2D& ege_Cluster2D::setPoint( int32 iA, const ege_Cluster2D& clusterA, int32 jA )" );
    ( *this )[ iA ] = clusterA[ jA ];
    return *this;
}

void ege_Cluster2D::clear()
{
    release();
}

float ege_Cluster2D::rmsRadius() const
{
    return ege_rmsRadiusOf( *this );
}

// ================================================================ ege_BallCluster2D

ege_BallCluster2D::ege_BallCluster2D( const ege_BallCluster2D& clusterA ) : ert_RefCounter(), ebs_Class()
{
    assign( clusterA );
}

ege_BallCluster2D& ege_BallCluster2D::operator=( const ege_BallCluster2D& clusterA )
{
    return assign( clusterA );
}

ebs_Object& ege_BallCluster2D::operator=( const ebs_Object& objectA )
{
    // Takes any 2D cluster, with or without radii. A 3D cluster, which the base class would
    // project, is refused here.
    const ege_Cluster2D* clusterL = ebs_cast< ege_Cluster2D >( &objectA );
    if( clusterL == nullptr ) conversionError( assignSignature, objectA );
    return assign( *clusterL );
}

esm_OutStream& ege_BallCluster2D::write( esm_OutStream& outA ) const
{
    ege_Cluster2D::write( outA );
    // The radii form a section of their own after the complete base section, with a separate
    // version, so that read can check both layers one after the other.
    ebs_writeVersion( outA, staticClassId(), clusterVersion, false );
    // The label is written only in text form, and read expects it under the same condition.
    if( outA.ascii() ) outA.write( "radius arr = " );
    outA << radiusArrE;
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& ege_BallCluster2D::read( esm_InStream& inA )
{
    try
    {
        ege_Cluster2D::read( inA );
        ebs_version( inA, staticClassId(), clusterVersion, false );
        if( inA.ascii() ) inA.expect( "radius arr =" );
        inA >> radiusArrE;
        // The other methods pair points and radii by index, so a stream with differing counts is
        // rejected. The error is raised inside the try block and therefore empties the cluster as
        // well.
        if( radiusArrE.size() != size() )
            inA.parseError( "%s:\n%i radii for %i points", "esm_InStream& ege_BallCluster2D::read( esm_InStream& inA )",
                            radiusArrE.size(), size() );
    }
    catch( ... )
    {
        // Points may already have been read when the radii fail. Clearing both arrays keeps a
        // half-read cluster from being used.
        clear();
        throw;
    }
    return inA;
}

void ege_BallCluster2D::paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    const egr_GraphicsPtr targetL = ege_paintTarget( graphicsA );
    for( int32 iL = 0; iL < size(); ++iL )
    {
        // A point without a stored radius is drawn with radius 0 instead of reading past the end
        // of the array.
        const float radiusL = iL < radiusArrE.size() ? radiusArrE[ iL ] : 0.0f;
        targetL->drawCircle( ege_pixel( ( *this )[ iL ].xE, xA ), ege_pixel( ( *this )[ iL ].yE, yA ),
                             ebs_toInt32( radiusL ) );
    }
}

ege_BallCluster2D& ege_BallCluster2D::scale( float factorA, const ets_Float2DVec& centerA )
{
    scaleRadii( factorA );
    ege_Cluster2D::scale( factorA, centerA );
    return *this;
}

ege_BallCluster2D& ege_BallCluster2D::scale( float factorA )
{
    // center() returns by value and is evaluated before any point moves, so the whole cluster is
    // scaled about its original centre.
    return scale( factorA, center() );
}

ege_BallCluster2D& ege_BallCluster2D::rescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA,
                                               float tgtWidthA, float tgtHeightA )
{
    const ege_Cluster2D& srcL = sourceCluster( objectA, rescaleSignatureS );
    const ege_BallCluster2D* ballL = ebs_cast< ege_BallCluster2D >( &srcL );
    // The radii come from the source only when it has some and is another object. In place, the
    // cluster's own radii are scaled directly.
    if( ballL != nullptr && ballL != this ) radiusArrE = ballL->radiusArrE;
    // A ball has one radius for both axes, so it gets the mean of the two factors: 5 across and 3
    // down scale a radius of 2 by 4, to 8. The points below still use the separate factors.
    scaleRadii( ( tgtWidthA / sectionWidth( sectionA ) + tgtHeightA / sectionHeight( sectionA ) ) / 2 );
    ege_Cluster2D::rescale( srcL, sectionA, tgtWidthA, tgtHeightA );
    return *this;
}

ege_BallCluster2D& ege_BallCluster2D::invRescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA,
                                                  float srcWidthA, float srcHeightA )
{
    const ege_Cluster2D& srcL = sourceCluster( objectA, invRescaleSignatureS );
    const ege_BallCluster2D* ballL = ebs_cast< ege_BallCluster2D >( &srcL );
    if( ballL != nullptr && ballL != this ) radiusArrE = ballL->radiusArrE;
    // The mean of the two inverse factors, which is not the inverse of the mean in rescale: 5 and
    // 3 give 4 there and (1/5 + 1/3) / 2, about 0.267, here. Radii thus return to their old values
    // only when both axes scale alike.
    scaleRadii( ( sectionWidth( sectionA ) / srcWidthA + sectionHeight( sectionA ) / srcHeightA ) / 2 );
    ege_Cluster2D::invRescale( srcL, sectionA, srcWidthA, srcHeightA );
    return *this;
}

ege_BallCluster2D& ege_BallCluster2D::transform( const ets_VectorMap2D& mapA )
{
    // A linear map is its own matrix, and an affine one carries it in matE. For other maps the
    // pointer stays null and the radii are kept, as there is no single factor for the whole plane.
    // With a matrix, a radius grows by the square root of the area factor: stretching by 2 and by
    // 8 gives a determinant of 16 and a factor of 4.
    const ets_Float2DMat* matL = nullptr;
    if( const ets_Float2DAlt* altL = ebs_cast< ets_Float2DAlt >( &mapA ) )
        matL = &altL->matE;
    else
        matL = ebs_cast< ets_Float2DMat >( &mapA );
    // A mirroring map has a negative determinant; its area factor is |det|.
    if( matL != nullptr ) scaleRadii( float( std::sqrt( std::fabs( double( matL->det() ) ) ) ) );
    ege_Cluster2D::transform( mapA );
    return *this;
}

ege_BallCluster2D& ege_BallCluster2D::assign( const ege_Cluster2D& clusterA )
{
    if( &clusterA == this ) return *this;
    // A plain cluster has no radii to copy; only its points are taken over below.
    if( const ege_BallCluster2D* ballL = ebs_cast< ege_BallCluster2D >( &clusterA ) ) radiusArrE = ballL->radiusArrE;
    ege_Cluster2D::assign( clusterA );
    return *this;
}

ege_BallCluster2D& ege_BallCluster2D::size( int32 nA )
{
    resizePoints( nA );
    resizeRadii( nA );
    return *this;
}

void ege_BallCluster2D::resizeRadii( int32 nA )
{
    const int32 oldL = radiusArrE.size();
    // Foretells whether the resize stays in the present block, and so has to be worked out before
    // the size changes. If it stays, only the added elements are set to 0: growing from 3 to 5
    // within a capacity of 8 clears elements 3 and 4. If a new block is needed, as for 10, all
    // radii start at 0. Shrinking within the block clears nothing.
    const bool keptL = nA <= radiusArrE.capacity() && ( nA == radiusArrE.capacity() || !radiusArrE.exactSize() );
    radiusArrE.size( nA );
    // Elements that come back into use within the block were no radii.
    for( int32 iL = keptL ? oldL : 0; iL < nA; ++iL ) radiusArrE[ iL ] = 0;
}

void ege_BallCluster2D::scaleRadii( float factorA )
{
    for( float& radiusL : radiusArrE ) radiusL *= factorA;
}

ege_BallCluster2D& ege_BallCluster2D::append( const ets_Float2DVec& pointA )
{
    // Room for the radius is secured before the point is added. If either request fails, nothing
    // has been appended yet and the two arrays still match.
    ege_makeRoom( radiusArrE, int64( radiusArrE.size() ) + 1, true,
                  "ege_BallCluster2D& ege_BallCluster2D::append( const ets_Float2DVec& pointA )" );
    // Lets the size change within the reserved block, so the later size call needs no new memory.
    radiusArrE.exactSize( false );
    ege_Cluster2D::append( pointA );
    radiusArrE.size( radiusArrE.size() + 1 );
    radiusArrE[ radiusArrE.size() - 1 ] = 0;
    return *this;
}

ege_BallCluster2D& ege_BallCluster2D::append( const ege_Cluster2D& clusterA )
{
    const char* signatureL = "ege_BallCluster2D& ege_BallCluster2D::append( const ege_Cluster2D& clusterA )";
    const ege_BallCluster2D* ballL = ebs_cast< ege_BallCluster2D >( &clusterA );
    const int32 nL = clusterA.size();
    ege_makeRoom( radiusArrE, int64( radiusArrE.size() ) + nL, false, signatureL );
    radiusArrE.exactSize( false );
    // Both arrays get their full room before the loop, so running out of memory cannot leave
    // points without radii halfway through.
    ege_makeRoom< ets_Float2DVec >( *this, int64( size() ) + nL, false, signatureL );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        // Read before anything grows: the other may be this cluster.
        const float radiusL = ballL != nullptr && iL < ballL->radiusArrE.size() ? ballL->radiusArrE[ iL ] : 0.0f;
        ege_Cluster2D::append( clusterA[ iL ] );
        radiusArrE.size( radiusArrE.size() + 1 );
        radiusArrE[ radiusArrE.size() - 1 ] = radiusL;
    }
    return *this;
}

ege_BallCluster2D& ege_BallCluster2D::setPoint( int32 iA, const ege_Cluster2D& clusterA, int32 jA )
{
    // The base class checks both indices and raises before the radius is touched.
    ege_Cluster2D::setPoint( iA, clusterA, jA );
    const ege_BallCluster2D* ballL = ebs_cast< ege_BallCluster2D >( &clusterA );
    // A plain source has no radius to give, so the point moves and keeps its old one.
    if( ballL != nullptr && iA < radiusArrE.size() && jA < ballL->radiusArrE.size() )
        radiusArrE[ iA ] = ballL->radiusArrE[ jA ];
    return *this;
}

void ege_BallCluster2D::clear()
{
    ege_Cluster2D::clear();
    // The radii go together with the points, so that points added later do not pick up old radii.
    radiusArrE.release();
}

float ege_BallCluster2D::radius( int32 iA ) const
{
    // The limit is the number of radii, the array that is read here, not the number of points.
    if( iA < 0 || iA >= radiusArrE.size() )
        throw ert_RangeError( "%s:\npoint %i of %i does not exist", "float ege_BallCluster2D::radius( int32 iA ) const",
                              iA, radiusArrE.size() );
    return radiusArrE[ iA ];
}

void ege_BallCluster2D::radius( int32 iA, float radiusA )
{
    if( iA < 0 || iA >= radiusArrE.size() )
        throw ert_RangeError( "%s:\npoint %i of %i does not exist",
                              "void ege_BallCluster2D::radius( int32 iA, float radiusA )", iA, radiusArrE.size() );
    radiusArrE[ iA ] = radiusA;
}
