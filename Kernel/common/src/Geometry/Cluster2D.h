#ifndef EGE_CLUSTER_2D_H
#define EGE_CLUSTER_2D_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "Geometry/ClassRegistry.h"
#include "Tensor/Alt.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Points.h"
#include "Tensor/Rect.h"
#include "Tensor/VectorMap2D.h"

class egr_Graphics;
class ege_Cluster3D;

// The abstract 2D geometric object: no fields, stored as its class header
// alone. It accepts any 2D object in assignment and copies nothing.
// Operations that change the object return it.
class ege_Object2D : public ebs_Class< ege_Object2D, ege_ID_OBJECT_2D >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ege_Object2D::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    ege_Object2D& operator=( const ege_Object2D& ) { return *this; }

    virtual ets_Float2DVec center() const = 0;
    // Draws the object into the painting target, shifted by (x, y). Here:
    // raises ert_NotImplementedError.
    virtual void paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const;
    // The same shifted by the offset's x and y.
    virtual void paint( egr_Graphics& graphicsA, const ets_Int2DVec& offsetA ) const;
    virtual ege_Object2D& translate( const ets_Float2DVec& vecA ) = 0;
    // Every point p becomes c + (p - c) f.
    virtual ege_Object2D& scale( float factorA, const ets_Float2DVec& centerA ) = 0;
    // Turns about the centre by angleA radians (counter-clockwise for y up).
    virtual ege_Object2D& rotate( float angleA, const ets_Float2DVec& centerA ) = 0;
    // Becomes objectA with the section mapped onto a frame of tgtWidthA x
    // tgtHeightA; objectA may be this object.
    virtual ege_Object2D& rescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float tgtWidthA,
                                   float tgtHeightA ) = 0;
    // The inverse: objectA's frame of srcWidthA x srcHeightA mapped onto the
    // section.
    virtual ege_Object2D& invRescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float srcWidthA,
                                      float srcHeightA ) = 0;
    // Every point passed through the map, in order.
    virtual ege_Object2D& transform( const ets_VectorMap2D& mapA ) = 0;

protected:
    ege_Object2D() = default;
    ege_Object2D( const ege_Object2D& ) : ert_RefCounter(), ebs_Class() {}
};

// An ordered set of 2D float points, the common currency of the fits, the
// warps and the face graphs. The points are the array part; default
// clusters are empty.
//
// Stored form after the class header: text the version ("1.00"), a line
// feed, "size = " n, a line feed and each point "( x, y )" followed by a
// line feed; binary the int32 version 100, the int32 count and the raw
// coordinates. Newer versions are refused; counts are checked against what
// the stream has left.
class ege_Cluster2D : public ebs_Class< ege_Cluster2D, ege_ID_CLUSTER_2D, ege_Object2D >,
                      public ert_TmplArr< ets_Float2DVec >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ege_Cluster2D::operator=( const ebs_Object& objectA ):";

    ege_Cluster2D() = default;
    // Empty, then assign.
    ege_Cluster2D( const ege_Cluster2D& clusterA );
    // x and y of every point; z is dropped.
    explicit ege_Cluster2D( const ege_Cluster3D& clusterA );
    // assign (the virtual one: a ball cluster keeps its radii in step).
    ege_Cluster2D& operator=( const ege_Cluster2D& clusterA );

    // Accepts a 2D cluster of any kind (assign) and a 3D cluster (x and y of
    // each point); anything else raises "cannot convert class" and changes
    // nothing.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The same class, as many points, each tolerantly equal to its
    // counterpart.
    EBS_DECLARE_EQUALITY( ege_Cluster2D )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // Empties the cluster, then reads the version, the count and the points.
    esm_InStream& read( esm_InStream& inA ) override;
    // clear.
    void free() override { clear(); }

    // The sums of the coordinates times 1 / n; (0, 0) when empty.
    ets_Float2DVec center() const override;
    // Clones the target (its class must be an egr_Graphics, else the
    // pointer's conversion error), sets the clone's colour to (0, 255, 0) and
    // marks each point (floor( x + 0.5 ) + xA, floor( y + 0.5 ) + yA) on the
    // clone with a marker of size 2. The caller's target keeps its colour.
    void paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    using ege_Object2D::paint;
    ege_Cluster2D& translate( const ets_Float2DVec& vecA ) override;
    ege_Cluster2D& scale( float factorA, const ets_Float2DVec& centerA ) override;
    // With d = p - c: (c.x + d.x cos a - d.y sin a, c.y + d.x sin a +
    // d.y cos a), in double, stored as float.
    ege_Cluster2D& rotate( float angleA, const ets_Float2DVec& centerA ) override;
    // Point i becomes ((q.x - min.x) w / (max.x - min.x), (q.y - min.y) h /
    // (max.y - min.y)) of objectA's point q, which must be an ege_Cluster2D
    // (else ert_Error naming its class, nothing changed).
    ege_Cluster2D& rescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float tgtWidthA,
                            float tgtHeightA ) override;
    // Point i becomes (min.x + q.x (max.x - min.x) / w, min.y + q.y
    // (max.y - min.y) / h).
    ege_Cluster2D& invRescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float srcWidthA,
                               float srcHeightA ) override;
    ege_Cluster2D& transform( const ets_VectorMap2D& mapA ) override;

    // Nothing for the cluster itself; else resizes (the virtual size) and
    // copies every point.
    virtual ege_Cluster2D& assign( const ege_Cluster2D& clusterA );
    int32 size() const { return ert_TmplArr::size(); }
    // The array's resize rule: within the capacity (and not in exact-size
    // mode, or exactly the capacity) the points are kept; otherwise nA new
    // points (0, 0) replace them. A negative size raises ert_RangeError.
    virtual ege_Cluster2D& size( int32 nA );
    // Adds the point last; a full cluster leaves exact-size mode and doubles
    // its capacity (1 when empty), keeping its points.
    virtual ege_Cluster2D& append( const ets_Float2DVec& pointA );
    // Appends the other's points in order (the cluster itself too); the
    // capacity grows to exactly the sum of both sizes when it is smaller.
    virtual ege_Cluster2D& append( const ege_Cluster2D& clusterA );
    // Empties the cluster, then nx * ny points row by row: point j nx + i is
    // (x0 + i dx, y0 + j dy). Negative counts, or a product beyond int32,
    // raise ert_RangeError.
    virtual ege_Cluster2D& setGrid( float x0A, float y0A, int32 nxA, int32 nyA, float dxA, float dyA );
    // The grid over the rectangle: dx = width / (nx - 1) (0 for nx < 2), dy
    // likewise, from the rectangle's vecMin.
    virtual ege_Cluster2D& setGrid( int32 nxA, int32 nyA, const ets_FloatRect& rectA );
    virtual ege_Cluster2D& setGrid( float x0A, float y0A, int32 nxA, int32 nyA, float stepA );
    // Point iA becomes the other's point jA; an index outside its cluster
    // raises ert_RangeError.
    virtual ege_Cluster2D& setPoint( int32 iA, const ege_Cluster2D& clusterA, int32 jA );
    // Releases the points: the cluster is empty.
    virtual void clear();

    // The affine map of the given kind that carries this cluster's points
    // onto clusterA's (point i onto point i). Different sizes raise
    // ert_Error; so do the kinds the 2D fit does not handle
    // (ets_TRANS_SCALE_XYZ, numbers outside 1..9) unless both are empty.
    ets_Float2DAlt alt( const ege_Cluster2D& clusterA, ets_AltType altTypeA ) const;
    // 0 for fewer than 2 points; else the square root of the mean squared
    // distance from the centre (float sums).
    float rmsRadius() const;

protected:
    // Resizes the point array alone (no radii).
    void resizePoints( int32 nA ) { ert_TmplArr::size( nA ); }
    // Raises the conversion error of rescale or invRescale when objectA is
    // not a 2D cluster.
    const ege_Cluster2D& sourceCluster( const ege_Object2D& objectA, const char* signatureA ) const;
};

// A 2D cluster with one radius per point, kept in step with the points: a
// resize within the radii's capacity keeps them, otherwise they start at 0;
// appended points get radius 0, or the appended ball cluster's radii;
// scaling, rescaling and transforming scale the radii with the points. Its
// equality is the cluster's (radii are not compared).
//
// Stored form: the cluster's, then text "ege_BallCluster2D version = 1.00",
// a line feed, "radius arr = " and the radii as an ets_FloatVec object, a
// line feed; binary the int32 version 100 and the radius object. A radius
// array whose size is not the point count is refused.
class ege_BallCluster2D : public ebs_Class< ege_BallCluster2D, ege_ID_BALL_CLUSTER_2D, ege_Cluster2D >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ege_BallCluster2D::operator=( const ebs_Object& objectA ):";

    ege_BallCluster2D() = default;
    ege_BallCluster2D( const ege_BallCluster2D& clusterA );
    ege_BallCluster2D& operator=( const ege_BallCluster2D& clusterA );

    // Accepts a ball cluster (its radii and points) and any other 2D cluster
    // (its points; the radii follow the resize); anything else raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // On failure the cluster is left empty.
    esm_InStream& read( esm_InStream& inA ) override;

    // As the cluster's, but each point is a circle of its radius (truncated
    // toward zero) on the clone.
    void paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    using ege_Object2D::paint;
    // Radii times the factor, then the points.
    ege_BallCluster2D& scale( float factorA, const ets_Float2DVec& centerA ) override;
    // The same about the cluster's own centre.
    virtual ege_BallCluster2D& scale( float factorA );
    // Radii times (w / section width + h / section height) / 2. Rescaling
    // another ball cluster takes its radii first.
    ege_BallCluster2D& rescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float tgtWidthA,
                                float tgtHeightA ) override;
    // Radii times (section width / w + section height / h) / 2.
    ege_BallCluster2D& invRescale( const ege_Object2D& objectA, const ets_FloatRect& sectionA, float srcWidthA,
                                   float srcHeightA ) override;
    // A 2D affine map or a 2x2 matrix scales the radii by the square root of
    // |det| of its matrix (a mirroring map too); other maps keep them. Then
    // the points are mapped.
    ege_BallCluster2D& transform( const ets_VectorMap2D& mapA ) override;

    // A ball cluster's radii are copied first; then the points.
    ege_BallCluster2D& assign( const ege_Cluster2D& clusterA ) override;
    ege_BallCluster2D& size( int32 nA ) override;
    using ege_Cluster2D::size;
    // Radius 0 for the new point.
    ege_BallCluster2D& append( const ets_Float2DVec& pointA ) override;
    // A ball cluster's radii come along, else radius 0 per point.
    ege_BallCluster2D& append( const ege_Cluster2D& clusterA ) override;
    // Also copies the radius when the other is a ball cluster.
    ege_BallCluster2D& setPoint( int32 iA, const ege_Cluster2D& clusterA, int32 jA ) override;
    void clear() override;

    // The radii, one per point.
    const ets_FloatVec& radiusArr() const { return radiusArrE; }
    // Radius of point iA; an index outside the cluster raises ert_RangeError.
    float radius( int32 iA ) const;
    void radius( int32 iA, float radiusA );

private:
    // The radii resized to nA: kept within their capacity, else all 0.
    void resizeRadii( int32 nA );
    void scaleRadii( float factorA );

    ets_FloatVec radiusArrE;
};

#endif
