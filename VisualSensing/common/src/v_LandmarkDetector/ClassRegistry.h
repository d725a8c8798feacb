#ifndef VTP_CLASS_REGISTRY_H
#define VTP_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

class vtp_Detection;

// The landmark detection library's classes (branch 1, library 47,
// registered as 1071; ids 0x42F000 + number). The detection record is
// created by id; the landmark detector interface is a base only, and the
// other rows keep their ids and names without a class, so that data naming
// them fail with the registry's creation error.
#define VTP_CLASSES( X ) \
    X(  0, vtp_ID_NO_CLASS, "vtp_NoClass", "vtp_NoClass", ebs_NotCreatable ) \
    X(  1, vtp_ID_TOPOLOGY, "vtp_Topology", "ebs_Object", ebs_NotCreatable ) \
    X(  2, vtp_ID_DETECTION, "vtp_Detection", "ebs_Object", vtp_Detection ) \
    X(  3, vtp_ID_TOPOLOGY_FIT, "vtp_TopologyFit", "vde_PoseEstimator", ebs_NotCreatable ) \
    X(  4, vtp_ID_MESH, "vtp_Mesh", "ebs_Object", ebs_NotCreatable ) \
    X(  5, vtp_ID_MODEL, "vtp_Model", "vtp_Mesh", ebs_NotCreatable ) \
    X(  6, vtp_ID_RENDERER, "vtp_Renderer", "ebs_Object", ebs_NotCreatable ) \
    X(  7, vtp_ID_RENDER_IMAGE_TRAFO, "vtp_RenderImageTrafo", "vde_ImageTrafo", ebs_NotCreatable ) \
    X(  8, vtp_ID_LIGHT_ESTIMATOR, "vtp_LightEstimator", "vde_LightEstimator", ebs_NotCreatable ) \
    X(  9, vtp_ID_DETECTOR, "vtp_Detector", "ebs_Object", ebs_NotCreatable ) \
    X( 10, vtp_ID_LOCAL_TOPOLOGY_DETECTOR, "vtp_LocalTopologyDetector", "vde_LocalDetector", ebs_NotCreatable )

// The library's slot among the vision branch's libraries.
constexpr uint32 vtp_LIB = 47;

EBS_DECLARE_CLASS_TABLE( VTP_CLASSES, vtp_ClassNumber, 1, vtp_LIB, vtp_create, vtp_CLASS_COUNT );

// Registers library 1071 with its table and vtp_create; once per process.
void vtp_registerClasses();

// Landmark detection library initialisation, once per process and safe to
// call from several threads at once: the face-graph library, the vision
// basic library and the detection library in this order, then its own
// registration.
void vtp_init();

#endif
