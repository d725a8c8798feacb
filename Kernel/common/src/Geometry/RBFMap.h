#ifndef EGE_RBF_MAP_H
#define EGE_RBF_MAP_H

#include "Basic/String.h"
#include "Basic/TypedArr.h"
#include "Geometry/ClassRegistry.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "Tensor/Alt.h"
#include "Tensor/VectorMap2D.h"

// The kernels of the radial-basis-function warps, stored as int32 and
// written by name. phi( r ) of the distance r to a source point:
enum ege_RBFType : int32
{
    ege_RBF_IDENTITY = 1,              // none: the affine part alone
    ege_RBF_LINEAR = 2,                // r
    ege_RBF_THIN_PLATE_SPLINE = 3,     // r^2 ln r (0 at r = 0)
    ege_RBF_GAUSSIAN = 4,              // exp( -r^2 / sigma^2 )
    ege_RBF_GAUSSIAN_AUTO = 5,         // the same, sigma^2 the smallest squared distance of two source points
    ege_RBF_GAUSSIAN_AUTO_LOCAL = 6,   // exp( -r^2 / s_i ), s_i a squared width per source point
    ege_RBF_TRANS_FUNC = 7,            // u = r / sigma: 1 - u^2 (3 - 2u) up to sigma, then 0
    ege_RBF_ONE_SIDE_CUBIC_SPLINE = 8, // 1 + 6u^2 (u - 1) to sigma / 2, 2 (1 - u)^3 to sigma, then 0
    ege_RBF_HAIRY = 9,                 // sqrt( r^2 + sigma^2 )
    ege_RBF_HAIRY_AUTO = 10,           // the same, sigma chosen as for 5
    ege_RBF_HAIRY_AUTO_LOCAL = 11,     // sqrt( r^2 + s_i )
};

// The kernel whose name ("ege_RBF_LINEAR" ...) equals the string exactly;
// others raise "ege_RBFType( ebs_String stringA ): invalid string '%s'".
ege_RBFType ege_rbfType( ebs_String stringA );
// The name of a kernel; values outside 1..11 raise "invalid type number".
ebs_String ets_string( ege_RBFType typeA );
// The name as plain characters, in every mode.
esm_OutStream& operator<<( esm_OutStream& outA, ege_RBFType typeA );
// One word, converted by ege_rbfType.
esm_InStream& operator>>( esm_InStream& inA, ege_RBFType& typeA );

// The most point pairs a warp with a kernel part fits: a 3D warp of 512
// pairs fits in about 0.4 s, one of 1400 took 8 s.
constexpr int32 ege_RBF_MAX_POINTS = 512;

// A warp that carries the source cluster onto the destination cluster (of
// the same size) and maps any point: the affine fit of kind altTypeE from
// source to destination, plus the kernel interpolation of what the fit
// leaves over, so that source points land on their destinations (except for
// the local kernels 6 and 11, whose matrix uses the width of each pair's
// later point) and the space between bends smoothly.
//
// Fitting (init): the affine part first; the kernel part only with at least
// MinPointsA point pairs and a kernel other than ege_RBF_IDENTITY, and with
// at most ege_RBF_MAX_POINTS of them: its system is solved by elimination,
// whose work grows as the cube of the points, so more raise before anything
// changes. The
// automatic kernels choose their widths (5 and 10 store sigma). A singular
// kernel matrix warns "init: matrix inversion failed for xCoeffs.\n" (y, z)
// and keeps the solver's result. Source points that coincide (a zero width
// or a zero distance) warn and leave the affine part alone. A kernel that
// divides by sigma (4, 7, 8) refuses a sigma that is not positive.
//
// The warp fits itself before mapping when it is not fitted: after
// construction, reading and (2D) assignment, and whenever the source
// cluster's size, the kernel or the affine kind differ from those of the
// last fit; call init after changing the clusters' points or sigma.
//
// Stored form after the class header (version 1.01): text "<class> version
// = 1.01", a line feed, "src cluster = " the source cluster object, a line
// feed, "dst cluster = " the destination cluster, a line feed, "type = " the
// kernel's name, a line feed, "alt type = " the fit kind's name, a line
// feed, "sigma = " sigma, a line feed; binary the int32 version, both
// clusters with their headers, the kernel and the kind as int32 (numbers
// outside their ranges are refused) and sigma as float. Coefficients, widths
// and the affine part are not stored.
template< class Derived, class C, class AltT, class MapBase, auto IdA, int32 DimsA, int32 MinPointsA >
class ege_RBFMapBase : public ebs_Class< Derived, IdA, MapBase >
{
public:
    // The base comparison, equal kernels and kinds, exactly equal sigma and
    // equal clusters.
    EBS_DECLARE_EQUALITY( ege_RBFMapBase )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void free() override { clear(); }

    // Fits the warp to the clusters. Clusters of different sizes raise
    // "<init>: source and destination clusters have incompatible size '%d'
    // '%d'", more than ege_RBF_MAX_POINTS pairs for a kernel part "<init>:\n%i
    // point pairs are more than the %i a warp fits", kernels outside 1..11
    // "estimateRBFTransform: undefined radial basis function type '%d'" (the
    // affine part is replaced already), the affine fit its own errors.
    void init() const;
    // Empties both clusters, the coefficients and the widths; the affine part
    // stays and maps on its own.
    void clear();
    // True when the coefficients belong to the clusters' size and the kinds.
    bool fitted() const;

    const AltT& affinePart() const { return altE; }
    // The squared width of each source point (kernels 6 and 11).
    const ebs_FloatArr& localWidths() const { return localWidthsE; }
    // The kernel coefficients of output axis axisA (0 x, 1 y, 2 z).
    const ebs_FloatArr& coefficients( int32 axisA ) const { return coeffsE[ axisA ]; }

    ege_RBFType typeE = ege_RBF_LINEAR;
    ets_AltType altTypeE = ets_LINEAR;
    C srcClusterE;
    C dstClusterE;
    // The kernel width; kernels 5 and 10 overwrite it when fitted.
    mutable float sigmaE = 1.0f;

protected:
    ege_RBFMapBase() { altE.setIdentity(); }
    ege_RBFMapBase( const ege_RBFMapBase& ) = default;
    ege_RBFMapBase& operator=( const ege_RBFMapBase& ) = delete;

    // Copies clusters, kernel, kind and sigma, and marks the warp not fitted.
    void copyFields( const ege_RBFMapBase& otherA );
    // The affine part applied to inA, plus the kernel sum; fits first when
    // not fitted. outA may be inA.
    template< class P >
    void mapPoint( const P& inA, P& outA ) const;

private:
    void unfit() const { fitSizeE = -1; }

    mutable ebs_FloatArr localWidthsE;
    mutable ebs_FloatArr coeffsE[ DimsA ];
    mutable AltT altE;
    // What the coefficients were fitted for: the source size (-1: nothing),
    // the kernel and the kind; whether the kernel part takes part.
    mutable int32 fitSizeE = -1;
    mutable ege_RBFType fitTypeE = ege_RBF_LINEAR;
    mutable ets_AltType fitAltTypeE = ets_LINEAR;
    mutable bool kernelE = false;
};

// The 2D warp between two 2D clusters (at least 3 pairs for the kernel
// part). Assignment copies clusters, kinds and sigma and leaves the warp to
// fit itself on its next map.
class ege_RBFMap2D
    : public ege_RBFMapBase< ege_RBFMap2D, ege_Cluster2D, ets_Float2DAlt, ets_VectorMap2D, ege_ID_RBF_MAP_2D, 2, 3 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ege_RBFMap2D::operator=( const ebs_Object& objectA ):";
    static constexpr const char* initSignature = "void ege_RBFMap2D::init() const";
    static constexpr const char* readSignature = "esm_InStream& ege_RBFMap2D::read( esm_InStream& inA )";
    static constexpr const char* mapSignature = "ege_RBFMap2D::project";
    using ebs_Class::operator=;

    ege_RBFMap2D() = default;
    ege_RBFMap2D( const ege_RBFMap2D& ) = default;
    ege_RBFMap2D& operator=( const ege_RBFMap2D& mapA );
    // The object copy (a foreign map raises "cannot convert class").
    ets_VectorMap2D& operator=( const ets_VectorMap2D& mapA ) override;

    using ets_VectorMap2D::map;
    // project.
    const ets_VectorMap2D& map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const override;
    // The warped point (outVecA may be inVecA).
    const ets_VectorMap2D& project( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const;
};

// The 3D warp between two 3D clusters (at least 4 pairs for the kernel
// part). Assignment copies clusters, kinds and sigma and fits at once (so
// it raises what init raises).
class ege_RBFMap3D
    : public ege_RBFMapBase< ege_RBFMap3D, ege_Cluster3D, ets_Float3DAlt, ets_VectorMap3D, ege_ID_RBF_MAP_3D, 3, 4 >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ege_RBFMap3D::operator=( const ebs_Object& objectA ):";
    static constexpr const char* initSignature = "void ege_RBFMap3D::init() const";
    static constexpr const char* readSignature = "esm_InStream& ege_RBFMap3D::read( esm_InStream& inA )";
    static constexpr const char* mapSignature = "ege_RBFMap3D::map";
    using ebs_Class::operator=;

    ege_RBFMap3D() = default;
    ege_RBFMap3D( const ege_RBFMap3D& ) = default;
    ege_RBFMap3D& operator=( const ege_RBFMap3D& mapA );

    using ets_VectorMap3D::map;
    // The warped point (outVecA may be inVecA).
    const ets_VectorMap3D& map( const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA ) const override;
};

extern template class ege_RBFMapBase< ege_RBFMap2D, ege_Cluster2D, ets_Float2DAlt, ets_VectorMap2D, ege_ID_RBF_MAP_2D,
                                      2, 3 >;
extern template class ege_RBFMapBase< ege_RBFMap3D, ege_Cluster3D, ets_Float3DAlt, ets_VectorMap3D, ege_ID_RBF_MAP_3D,
                                      3, 4 >;

#endif
