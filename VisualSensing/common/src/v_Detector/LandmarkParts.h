#ifndef VDE_LANDMARK_PARTS_H
#define VDE_LANDMARK_PARTS_H

#include "GraphPoints/SpatialGraph.h"
#include "Image/Image.h"
#include "Tensor/FloatVec.h"
#include "Tensor/SmallMat.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/Record.h"

// The exchangeable parts of the landmarker module (LandmarkerModule.h), one
// operation each. They are interfaces: no fields, stored as the class header
// alone, never created by id, equal to any object of their class or a class
// derived from it; the typed assignment copies nothing. The library holds
// no implementation of them: model data name a class that derives from one.

// Places the landmarks of a face: moves the nodes of a graph on the frame.
class vde_LocalDetector : public vde_Kind< vde_LocalDetector, vde_ID_LOCAL_DETECTOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_LocalDetector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vde_LocalDetector& operator=( const vde_LocalDetector& ) { return *this; }

    // Writes the placed landmarks of inGraphA into outGraphA and returns their
    // confidence. The two graphs may be one object (the module passes its
    // graph as both).
    virtual float process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                           egp_SpatialGraph& outGraphA ) const = 0;

protected:
    vde_LocalDetector() = default;
    vde_LocalDetector( const vde_LocalDetector& ) = default;
};

// Estimates the pose of a landmarked face.
class vde_PoseEstimator : public vde_Kind< vde_PoseEstimator, vde_ID_POSE_ESTIMATOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_PoseEstimator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vde_PoseEstimator& operator=( const vde_PoseEstimator& ) { return *this; }

    // Fills matA (handed in as the zero matrix) with the pose matrix of the
    // face of graphA on the frame.
    virtual void estimate( const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_Float3DMat& matA ) const = 0;

protected:
    vde_PoseEstimator() = default;
    vde_PoseEstimator( const vde_PoseEstimator& ) = default;
};

// Estimates the light falling on a landmarked face.
class vde_LightEstimator : public vde_Kind< vde_LightEstimator, vde_ID_LIGHT_ESTIMATOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_LightEstimator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vde_LightEstimator& operator=( const vde_LightEstimator& ) { return *this; }

    // The light parameters x, y, z (direction) and ambient.
    virtual ets_FloatVec estimate( const eim_Image& imageA, const egp_SpatialGraph& graphA ) const = 0;

protected:
    vde_LightEstimator() = default;
    vde_LightEstimator( const vde_LightEstimator& ) = default;
};

// Estimates the surface of a landmarked face.
class vde_SurfaceEstimator : public vde_Kind< vde_SurfaceEstimator, vde_ID_SURFACE_ESTIMATOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_SurfaceEstimator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vde_SurfaceEstimator& operator=( const vde_SurfaceEstimator& ) { return *this; }

    // A graph of the surface normals of the face of graphA.
    virtual egp_SpatialGraph estimate( const egp_SpatialGraph& graphA ) const = 0;

protected:
    vde_SurfaceEstimator() = default;
    vde_SurfaceEstimator( const vde_SurfaceEstimator& ) = default;
};

#endif
