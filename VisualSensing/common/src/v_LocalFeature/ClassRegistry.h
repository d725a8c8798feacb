#ifndef VLF_CLASS_REGISTRY_H
#define VLF_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The detection framework's classes (branch 1, library 37, "LocalFeature";
// ids 0x425000 + number). Rows of classes that this system does not have keep their
// ids and names, so that data naming them fail with a clear message.
#define VLF_CLASSES( X ) \
    X(  0, vlf_ID_NO_CLASS, "vlf_NoClass", "vlf_NoClass", ebs_NotCreatable ) \
    X(  1, vlf_ID_FEATURE, "vlf_Feature", "ebs_Object", ebs_NotCreatable ) \
    X(  2, vlf_ID_PATCH, "vlf_Patch", "ebs_Object", ebs_NotCreatable ) \
    X(  3, vlf_ID_OPINION, "vlf_Opinion", "ebs_Object", ebs_NotCreatable ) \
    X(  4, vlf_ID_SEQUENCE, "vlf_Sequence", "vlf_Feature", ebs_NotCreatable ) \
    X(  5, vlf_ID_PATCH_SIZE, "vlf_PatchSize", "ebs_Object", ebs_NotCreatable ) \
    X(  6, vlf_ID_COMPACT_RECT_DATA, "vlf_CompactRectData", "vlf_NoClass", ebs_NotCreatable ) \
    X(  7, vlf_ID_COMPACT_RECT_FEATURE, "vlf_CompactRectFeature", "vlf_Feature", ebs_NotCreatable ) \
    X(  8, vlf_ID_COMPACT_QUAD_DATA, "vlf_CompactQuadData", "vlf_NoClass", ebs_NotCreatable ) \
    X(  9, vlf_ID_COMPACT_QUAD_FEATURE, "vlf_CompactQuadFeature", "vlf_Feature", ebs_NotCreatable ) \
    X( 10, vlf_ID_COMPACT_WAVE_DATA, "vlf_CompactWaveData", "vlf_NoClass", ebs_NotCreatable ) \
    X( 11, vlf_ID_COMPACT_WAVE_FEATURE, "vlf_CompactWaveFeature", "vlf_Feature", ebs_NotCreatable ) \
    X( 12, vlf_ID_SPECS, "vlf_Specs", "ebs_Object", vlf_Specs ) \
    X( 13, vlf_ID_CHANNEL_DETECTOR, "vlf_ChannelDetector", "vde_Detector", ebs_NotCreatable ) \
    X( 14, vlf_ID_ANGLE_MAP, "vlf_AngleMap", "ebs_Object", ebs_NotCreatable ) \
    X( 15, vlf_ID_LOCAL_DETECTOR, "vlf_LocalDetector", "vde_LocalDetector", ebs_NotCreatable ) \
    X( 16, vlf_ID_CHANNEL_ARR, "vlf_ChannelArr", "ebs_Object", ebs_NotCreatable ) \
    X( 17, vlf_ID_ADVANCED_DETECTOR, "vlf_AdvancedDetector", "vde_Detector", ebs_NotCreatable ) \
    X( 18, vlf_ID_BIN_CLASSIFIER, "vlf_BinClassifier", "vcl_BinClassifier", ebs_NotCreatable ) \
    X( 19, vlf_ID_BIN_SYM_CLASSIFIER, "vlf_BinSymClassifier", "vcl_BinClassifier", ebs_NotCreatable ) \
    X( 20, vlf_ID_MCL_REG_SCL_MAP, "vlf_MclRegSclMap", "ets_ScalarMap", ebs_NotCreatable ) \
    X( 21, vlf_ID_PATCH_IMAGE_TRAFO, "vlf_PatchImageTrafo", "vde_ImageTrafo", ebs_NotCreatable ) \
    X( 22, vlf_ID_MULTI_CLASSIFIER, "vlf_MultiClassifier", "vcl_MultiClassifier", ebs_NotCreatable ) \
    X( 23, vlf_ID_SINGLE_LOCAL_DETECTOR, "vlf_SingleLocalDetector", "vde_LocalDetector", ebs_NotCreatable ) \
    X( 24, vlf_ID_BRANCH, "vlf_Branch", "vlf_Feature", ebs_NotCreatable ) \
    X( 25, vlf_ID_TREE, "vlf_Tree", "vlf_Feature", ebs_NotCreatable ) \
    X( 26, vlf_ID_SELECTIVE_GRAPH_MERGER, "vlf_SelectiveGraphMerger", "egp_GraphMerger", ebs_NotCreatable ) \
    X( 27, vlf_ID_TWO_POINT_POSE_ESTIMATOR, "vlf_TwoPointPoseEstimator", "vde_PoseEstimator", ebs_NotCreatable ) \
    X( 28, vlf_ID_LOCAL_TOPOLOGY_LAYER, "vlf_LocalTopologyLayer", "ebs_Object", ebs_NotCreatable ) \
    X( 29, vlf_ID_LOCAL_TOPOLOGY_LAYER_DETECTOR, "vlf_LocalTopologyLayerDetector", "vde_LocalDetector", ebs_NotCreatable ) \
    X( 30, vlf_ID_HIT, "vlf_Hit", "ebs_Object", vlf_Hit ) \
    X( 31, vlf_ID_HIT_LOGGER, "vlf_HitLogger", "ebs_Object", vlf_HitLogger ) \
    X( 32, vlf_ID_WAY_POINT, "vlf_WayPoint", "ebs_Object", vlf_WayPoint ) \
    X( 33, vlf_ID_TRACER, "vlf_Tracer", "ebs_Object", ebs_NotCreatable ) \
    X( 34, vlf_ID_TILED_DETECTOR, "vlf_TiledDetector", "vde_Detector", vlf_TiledDetector ) \
    X( 35, vlf_ID_TRACER_REVISOR, "vlf_TracerRevisor", "vtr_Revisor", vlf_TracerRevisor )

// The library's slot among the vision branch's libraries.
constexpr uint32 vlf_LIB = 37;

EBS_DECLARE_CLASS_TABLE( VLF_CLASSES, vlf_ClassNumber, 1, vlf_LIB, vlf_create, vlf_CLASS_COUNT );

// Registers the table and the create function, once per process. The
// libraries that hold the rows' base classes must be registered first
// (vlf_init does so).
void vlf_registerClasses();

// Detection framework initialisation, once per process and safe to call
// from several threads at once: the detection, classifier, operator,
// landmark detection and tracking libraries in this order, then its own
// registration.
void vlf_init();

#endif
