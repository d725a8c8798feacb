/*
 * Implements the storage, streaming and in-place editing of an ordered 3D point set, together with
 * the small stored header of its abstract base. The points live in the array base, and point loops
 * that a 2D cluster needs too go to shared templates. Copying, assigning and grid building all set
 * the size first and then overwrite each point, so it does not matter whether the resize kept old
 * values. Streaming runs from base to derived: object header, base version, cluster version,
 * points, and reading must follow the same order.
 */
#include "Geometry/Cluster3D.h"

#include <climits>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/ClusterSupport.h"
#include "Graphics/Graphics.h"

namespace
{

constexpr int32 clusterVersion = 100;

} // namespace

// ================================================================ ege_Object3D

esm_OutStream& ege_Object3D::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // Uses the static class id, so the base part is labelled ege_Object3D even when a derived
    // cluster is being written.
    ebs_writeVersion( outA, staticClassId(), clusterVersion, false );
    return outA;
}

esm_InStream& ege_Object3D::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, staticClassId(), clusterVersion, false );
    return inA;
}

void ege_Object3D::paint( egr_Graphics&, int32, int32 ) const
{
    throw ert_NotImplementedError( "ege_Object3D::paint( egr_Graphics&, int32, int32 ): not implemented" );
}

void ege_Object3D::paint( egr_Graphics& graphicsA, const ets_Int2DVec& offsetA ) const
{
    // Goes through the virtual overload, so a derived class that overrides the version with two
    // integers gets this one too.
    paint( graphicsA, offsetA.xE, offsetA.yE );
}

// ================================================================ ege_Cluster3D

ege_Cluster3D::ege_Cluster3D( const ege_Cluster3D& clusterA ) : ert_RefCounter(), ebs_Class(), ert_TmplArr()
{
    // The bases start out default-constructed, so the copy has its own reference count and an
    // empty array for assign to fill.
    assign( clusterA );
}

ege_Cluster3D& ege_Cluster3D::operator=( const ege_Cluster3D& clusterA )
{
    return assign( clusterA );
}

ebs_Object& ege_Cluster3D::operator=( const ebs_Object& objectA )
{
    if( const ege_Cluster3D* clusterL = ebs_cast< ege_Cluster3D >( &objectA ) ) return assign( *clusterL );
    const ege_Cluster2D* cluster2L = ebs_cast< ege_Cluster2D >( &objectA );
    // Raises before the resize below, which keeps the points unchanged for a foreign object and
    // the pointer non-null from here on.
    if( cluster2L == nullptr ) conversionError( assignSignature, objectA );
    size( cluster2L->size() );
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = ets_Float3DVec( ( *cluster2L )[ iL ] );
    return *this;
}

bool ege_Cluster3D::operator==( const ebs_Object& objectA ) const
{
    return ege_sameCluster( *this, objectA );
}

esm_OutStream& ege_Cluster3D::write( esm_OutStream& outA ) const
{
    ege_Object3D::write( outA );
    if( outA.ascii() ) outA.write( "version nr. of ege_Cluster3D = " );
    ebs_writeVersion( outA, classId(), clusterVersion );
    ege_writePoints( outA, *this );
    return outA;
}

esm_InStream& ege_Cluster3D::read( esm_InStream& inA )
{
    ege_Object3D::read( inA );
    // The label exists only in text form and must match the one in write, apart from the space
    // before the number.
    if( inA.ascii() ) inA.expect( "version nr. of ege_Cluster3D =" );
    ebs_version( inA, classId(), clusterVersion );
    ege_readPoints( inA, *this, "esm_InStream& ege_Cluster3D::read( esm_InStream& inA )" );
    return inA;
}

ets_Float3DVec ege_Cluster3D::center() const
{
    return ege_centerOf( *this );
}

float ege_Cluster3D::rmsRadius() const
{
    return ege_rmsRadiusOf( *this );
}

void ege_Cluster3D::paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const
{
    ege_markPoints( graphicsA, *this, xA, yA );
}

ege_Cluster3D& ege_Cluster3D::translate( const ets_Float3DVec& vecA )
{
    for( ets_Float3DVec& pointL : *this ) pointL += vecA;
    return *this;
}

ege_Cluster3D& ege_Cluster3D::scale( float factorA, const ets_Float3DVec& centerA )
{
    ege_scalePoints( *this, factorA, centerA );
    return *this;
}

ege_Cluster3D& ege_Cluster3D::transform( const ets_VectorMap3D& mapA )
{
    // Source and destination are the same point, so a map has to cope with writing over its own
    // input.
    for( ets_Float3DVec& pointL : *this ) mapA.map( pointL, pointL );
    return *this;
}

ege_Cluster3D& ege_Cluster3D::size( int32 nA )
{
    ert_TmplArr::size( nA );
    return *this;
}

ege_Cluster3D& ege_Cluster3D::append( const ets_Float3DVec& pointA )
{
    ege_appendPoint< ets_Float3DVec >( *this, pointA,
                                       "ege_Cluster3D& ege_Cluster3D::append( const ets_Float3DVec& pointA )" );
    return *this;
}

ege_Cluster3D& ege_Cluster3D::append( const ege_Cluster3D& clusterA )
{
    // Taken before anything is added, because clusterA may be this cluster: with 3 points, indices
    // 0 to 2 are read while 3 to 5 are written, and the loop ends.
    const int32 nL = clusterA.size();
    // Room for the sum is made up front, so the appends below need not grow the array while
    // holding a reference into it. The sum is formed in 64 bits since two int32 sizes can exceed
    // int32.
    ege_makeRoom< ets_Float3DVec >( *this, int64( size() ) + nL, false,
                                    "ege_Cluster3D& ege_Cluster3D::append( const ege_Cluster3D& clusterA )" );
    for( int32 iL = 0; iL < nL; ++iL ) append( clusterA[ iL ] );
    return *this;
}

ege_Cluster3D& ege_Cluster3D::setGrid( float x0A, float y0A, float z0A, int32 nxA, int32 nyA, int32 nzA, float dxA,
                                       float dyA, float dzA )
{
    if( nxA < 0 || nyA < 0 || nzA < 0 || int64( nxA ) * nyA * nzA > INT32_MAX )
        throw ert_RangeError(
            "%s:\na grid of %i x %i x %i points cannot be made",
            "ege_Cluster3D& ege_Cluster3D::setGrid( float x0A, float y0A, float z0A, int32 nxA, int32 "
            "nyA, int32 nzA, float dxA, float dyA, float dzA )",
            nxA, nyA, nzA );
    // Old points are dropped only after the counts pass the check; a count of zero leaves the
    // cluster empty.
    clear();
    size( nxA * nyA * nzA );
    // x runs fastest. For 2 x 3 x 2 points, i = 1, j = 2, k = 1 gives (1 * 3 + 2) * 2 + 1 = 11,
    // the last of 12. Coordinates are multiplied out from the origin, so rounding does not build
    // up along a row.
    for( int32 kL = 0; kL < nzA; ++kL )
        for( int32 jL = 0; jL < nyA; ++jL )
            for( int32 iL = 0; iL < nxA; ++iL )
                ( *this )[ ( kL * nyA + jL ) * nxA + iL ] =
                    ets_Float3DVec( x0A + float( iL ) * dxA, y0A + float( jL ) * dyA, z0A + float( kL ) * dzA );
    return *this;
}

ege_Cluster3D& ege_Cluster3D::setGrid( float x0A, float y0A, float z0A, int32 nxA, int32 nyA, int32 nzA, float stepA )
{
    return setGrid( x0A, y0A, z0A, nxA, nyA, nzA, stepA, stepA, stepA );
}

ege_Cluster3D& ege_Cluster3D::setPoint( int32 iA, const ege_Cluster3D& clusterA, int32 jA )
{
    // Both indices are checked before the write, so a bad one changes nothing.
    ege_checkPoints( iA, size(), jA, clusterA.size(),
                     "ege_Cluster3D& ege_Cluster3D::setPoint( int32 iA, const ege_Cluster3D& clusterA, int32 jA )" );
    ( *this )[ iA ] = clusterA[ jA ];
    return *this;
}

void ege_Cluster3D::clear()
{
    release();
}

ege_Cluster3D& ege_Cluster3D::assign( const ege_Cluster3D& clusterA )
{
    if( &clusterA == this ) return *this;
    size( clusterA.size() );
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = clusterA[ iL ];
    return *this;
}
