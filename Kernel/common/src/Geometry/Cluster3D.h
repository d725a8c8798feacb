#ifndef EGE_CLUSTER_3D_H
#define EGE_CLUSTER_3D_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "Geometry/ClassRegistry.h"
#include "Tensor/Alt.h"
#include "Tensor/Points.h"
#include "Tensor/VectorMap2D.h"

class egr_Graphics;
class ege_Cluster2D;

// The abstract 3D geometric object: no fields. Stored as its class header
// and text "ege_Object3D version = 1.00" and a line feed (binary the int32
// version 100). It accepts any 3D object in assignment and copies nothing.
class ege_Object3D : public ebs_Class< ege_Object3D, ege_ID_OBJECT_3D >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ege_Object3D::operator=( const ebs_Object& objectA ):";
    using ebs_Class::operator=;

    ege_Object3D& operator=( const ege_Object3D& ) { return *this; }

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    virtual ets_Float3DVec center() const = 0;
    // Draws x and y of the object shifted by (x, y). Here: raises
    // ert_NotImplementedError.
    virtual void paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const;
    virtual void paint( egr_Graphics& graphicsA, const ets_Int2DVec& offsetA ) const;
    virtual ege_Object3D& translate( const ets_Float3DVec& vecA ) = 0;
    // Every point p becomes c + (p - c) f.
    virtual ege_Object3D& scale( float factorA, const ets_Float3DVec& centerA ) = 0;
    // Every point passed through the map, in order.
    virtual ege_Object3D& transform( const ets_VectorMap3D& mapA ) = 0;

protected:
    ege_Object3D() = default;
    ege_Object3D( const ege_Object3D& ) : ert_RefCounter(), ebs_Class() {}
};

// An ordered set of 3D float points, with the same growth rules as the 2D
// cluster. Stored form: the 3D object's, then text "version nr. of
// ege_Cluster3D = 1.00", a line feed, "size = " n, a line feed and each
// point "( x, y, z )" followed by a line feed; binary the int32 version
// 100, the int32 count and the raw coordinates.
class ege_Cluster3D : public ebs_Class< ege_Cluster3D, ege_ID_CLUSTER_3D, ege_Object3D >,
                      public ert_TmplArr< ets_Float3DVec >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ege_Cluster3D::operator=( const ebs_Object& objectA ):";

    ege_Cluster3D() = default;
    ege_Cluster3D( const ege_Cluster3D& clusterA );
    ege_Cluster3D& operator=( const ege_Cluster3D& clusterA );

    // Accepts a 3D cluster (assign) and a 2D cluster of any kind (x, y, 0);
    // anything else raises "cannot convert class" and changes nothing.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
    // The same class, as many points, each tolerantly equal.
    EBS_DECLARE_EQUALITY( ege_Cluster3D )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void free() override { clear(); }

    ets_Float3DVec center() const override;
    // As the 2D cluster: markers of size 2 at x and y of each point, on a
    // green clone of the target.
    void paint( egr_Graphics& graphicsA, int32 xA, int32 yA ) const override;
    using ege_Object3D::paint;
    ege_Cluster3D& translate( const ets_Float3DVec& vecA ) override;
    ege_Cluster3D& scale( float factorA, const ets_Float3DVec& centerA ) override;
    ege_Cluster3D& transform( const ets_VectorMap3D& mapA ) override;

    int32 size() const { return ert_TmplArr::size(); }
    // The array's resize rule (see ege_Cluster2D::size).
    virtual ege_Cluster3D& size( int32 nA );
    // Adds the point last, doubling a full cluster's capacity.
    virtual ege_Cluster3D& append( const ets_Float3DVec& pointA );
    // Appends the other's points; the capacity grows to exactly the sum.
    virtual ege_Cluster3D& append( const ege_Cluster3D& clusterA );
    // nx * ny * nz points, z outermost: point (k ny + j) nx + i is
    // (x0 + i dx, y0 + j dy, z0 + k dz). Negative counts, or a product
    // beyond int32, raise ert_RangeError.
    virtual ege_Cluster3D& setGrid( float x0A, float y0A, float z0A, int32 nxA, int32 nyA, int32 nzA, float dxA,
                                    float dyA, float dzA );
    virtual ege_Cluster3D& setGrid( float x0A, float y0A, float z0A, int32 nxA, int32 nyA, int32 nzA, float stepA );
    // Point iA becomes the other's point jA; an index outside its cluster
    // raises ert_RangeError.
    virtual ege_Cluster3D& setPoint( int32 iA, const ege_Cluster3D& clusterA, int32 jA );
    virtual void clear();

    // Nothing for the cluster itself; else resizes and copies every point.
    ege_Cluster3D& assign( const ege_Cluster3D& clusterA );

    // The affine map of the given kind that carries this cluster's points
    // onto clusterA's. Different sizes raise ert_Error; so do the kinds the
    // 3D fit does not handle (ets_RIGID_MIRROR, ets_RIGID_L2,
    // ets_RIGID_MIRROR_L2, numbers outside 1..9) unless both are empty.
    // ets_RIGID gives s R, R = U V^T from the decomposition of the cross
    // covariance C = sum b a^T, always orthogonal: det R = -1 only when C has
    // full rank and det C < 0 (a 3D cluster onto a mirror image); where C
    // has rank below 3 (either cluster flat, as graphs measured in an image
    // are, or collinear) R is a rotation (det R = +1): a flat mirror image is
    // reached by turning the plane over. A flat cluster's R is the best
    // rotation and unique; a collinear cluster's leaves the turn about its
    // line free (U is completed from V, so a cluster onto itself gives the
    // identity whatever its rank).
    ets_Float3DAlt alt( const ege_Cluster3D& clusterA, ets_AltType altTypeA ) const;
    // 0 for fewer than 2 points; else the square root of the mean squared
    // distance from the centre (float sums), as for the 2D cluster.
    float rmsRadius() const;
};

#endif
