#ifndef VDE_CLASS_REGISTRY_H
#define VDE_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

class vde_DetInfo;
class vde_DetInfoArr;
class vde_BoxParam;
class vde_TrackInfoArr;
class vde_TrackerModule;
class vde_LandmarkerModule;

// The detection library's classes (branch 1, library 31, registered as
// 1055; ids 0x41F000 + number). The rows of classes built
// elsewhere or not at all (local and pose detectors, estimators, image
// transforms, the graph merger) keep their ids so that stored class names
// resolve and class checks work. The tracker and landmarker modules are
// created by id; the detector module raises the registry's creation error
// like the other rows until it is built.
#define VDE_CLASSES( X ) \
    X(  0, vde_ID_NO_CLASS, "vde_NoClass", "vde_NoClass", ebs_NotCreatable ) \
    X(  1, vde_ID_DETECTOR, "vde_Detector", "ebs_Object", ebs_NotCreatable ) \
    X(  2, vde_ID_DET_INFO, "vde_DetInfo", "ebs_Object", vde_DetInfo ) \
    X(  3, vde_ID_DET_INFO_ARR, "vde_DetInfoArr", "ebs_Object", vde_DetInfoArr ) \
    X(  4, vde_ID_LOCAL_DETECTOR, "vde_LocalDetector", "ebs_Object", ebs_NotCreatable ) \
    X(  5, vde_ID_FACE_POSE, "vde_FacePose", "ebs_FloatArr", ebs_NotCreatable ) \
    X(  6, vde_ID_LOCAL_DETECTOR_SEQUENCE, "vde_LocalDetectorSequence", "vde_LocalDetector", ebs_NotCreatable ) \
    X(  7, vde_ID_LOCAL_DETECTOR_PRL_ARR, "vde_LocalDetectorPrlArr", "vde_LocalDetector", ebs_NotCreatable ) \
    X(  8, vde_ID_LOCAL_POSE_DETECTOR, "vde_LocalPoseDetector", "vde_LocalDetector", ebs_NotCreatable ) \
    X(  9, vde_ID_POSE_ESTIMATOR, "vde_PoseEstimator", "ebs_Object", ebs_NotCreatable ) \
    X( 10, vde_ID_LINEAR_POSE_ESTIMATOR, "vde_LinearPoseEstimator", "vde_PoseEstimator", ebs_NotCreatable ) \
    X( 11, vde_ID_DETECTOR_MODULE, "vde_DetectorModule", "epi_Module", ebs_NotCreatable ) \
    X( 12, vde_ID_BOX_PARAM, "vde_BoxParam", "ebs_Object", vde_BoxParam ) \
    X( 13, vde_ID_TRACKER, "vde_Tracker", "ebs_Object", ebs_NotCreatable ) \
    X( 14, vde_ID_TRACKER_MODULE, "vde_TrackerModule", "epi_Module", vde_TrackerModule ) \
    X( 15, vde_ID_TRACK_INFO, "vde_TrackInfo", "ebs_Object", ebs_NotCreatable ) \
    X( 16, vde_ID_TRACK_INFO_ARR, "vde_TrackInfoArr", "ebs_Object", vde_TrackInfoArr ) \
    X( 17, vde_ID_IMAGE_TRAFO, "vde_ImageTrafo", "ebs_Object", ebs_NotCreatable ) \
    X( 18, vde_ID_REF_DISTANCE, "vde_RefDistance", "ebs_Object", ebs_NotCreatable ) \
    X( 19, vde_ID_STD_GRAPH_MERGER, "vde_StdGraphMerger", "egp_GraphMerger", ebs_NotCreatable ) \
    X( 20, vde_ID_LANDMARKER_MODULE, "vde_LandmarkerModule", "epi_Module", vde_LandmarkerModule ) \
    X( 21, vde_ID_LIGHT_ESTIMATOR, "vde_LightEstimator", "ebs_Object", ebs_NotCreatable ) \
    X( 22, vde_ID_DOWNSCALE_IMAGE_TRAFO, "vde_DownscaleImageTrafo", "vde_ImageTrafo", ebs_NotCreatable ) \
    X( 23, vde_ID_SURFACE_ESTIMATOR, "vde_SurfaceEstimator", "ebs_Object", ebs_NotCreatable ) \
    X( 24, vde_ID_STD_SURFACE_ESTIMATOR, "vde_StdSurfaceEstimator", "vde_SurfaceEstimator", ebs_NotCreatable )

EBS_DECLARE_CLASS_TABLE( VDE_CLASSES, vde_ClassNumber, 1, 31, vde_create, vde_CLASS_COUNT );

// Registers library 1055 with its table and vde_create; once per process.
void vde_registerClasses();

// Detection library initialisation, once per process and safe to call from
// several threads at once: the graph, image, module framework and vision
// basic libraries, then its own registration.
void vde_init();

#endif
