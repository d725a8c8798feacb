#ifndef VTR_CLASS_REGISTRY_H
#define VTR_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

class vtr_GaborFlow;
class vtr_KalmanScalarFilter;
class vtr_MultiTracker;
class vtr_RigidFilter;
class vtr_ScanRevisor;
class vtr_Range;
class vtr_RigidPlanarFilter;
class vtr_StdTrack;
class vtr_StdTracker;

// The tracking library's classes (branch 1, library 41, registered as 1065;
// ids 0x429000 + number). The interfaces (flow, filter, scalar filter,
// revisor, track) are not created by id; the corrector is a name without a
// class.
#define VTR_CLASSES( X ) \
    X(  0, vtr_ID_NO_CLASS, "vtr_NoClass", "vtr_NoClass", ebs_NotCreatable ) \
    X(  1, vtr_ID_FLOW, "vtr_Flow", "ebs_Object", ebs_NotCreatable ) \
    X(  2, vtr_ID_FILTER, "vtr_Filter", "ebs_Object", ebs_NotCreatable ) \
    X(  3, vtr_ID_STD_TRACKER, "vtr_StdTracker", "vde_Tracker", vtr_StdTracker ) \
    X(  4, vtr_ID_SCALAR_FILTER, "vtr_ScalarFilter", "ebs_Object", ebs_NotCreatable ) \
    X(  5, vtr_ID_KALMAN_SCALAR_FILTER, "vtr_KalmanScalarFilter", "vtr_ScalarFilter", vtr_KalmanScalarFilter ) \
    X(  6, vtr_ID_RIGID_FILTER, "vtr_RigidFilter", "vtr_Filter", vtr_RigidFilter ) \
    X(  7, vtr_ID_GABOR_FLOW, "vtr_GaborFlow", "vtr_Flow", vtr_GaborFlow ) \
    X(  8, vtr_ID_CORRECTOR, "vtr_Corrector", "ebs_Object", ebs_NotCreatable ) \
    X(  9, vtr_ID_REVISOR, "vtr_Revisor", "ebs_Object", ebs_NotCreatable ) \
    X( 10, vtr_ID_SCAN_REVISOR, "vtr_ScanRevisor", "vtr_Revisor", vtr_ScanRevisor ) \
    X( 11, vtr_ID_RANGE, "vtr_Range", "ebs_Object", vtr_Range ) \
    X( 12, vtr_ID_TRACK, "vtr_Track", "ebs_Object", ebs_NotCreatable ) \
    X( 13, vtr_ID_MULTI_TRACKER, "vtr_MultiTracker", "vde_Tracker", vtr_MultiTracker ) \
    X( 14, vtr_ID_STD_TRACK, "vtr_StdTrack", "vtr_Track", vtr_StdTrack ) \
    X( 15, vtr_ID_RIGID_PLANAR_FILTER, "vtr_RigidPlanarFilter", "vtr_Filter", vtr_RigidPlanarFilter )

EBS_DECLARE_CLASS_TABLE( VTR_CLASSES, vtr_ClassNumber, 1, 41, vtr_create, vtr_CLASS_COUNT );

// Registers library 1065 with its table and vtr_create; once per process.
void vtr_registerClasses();

// Tracking library initialisation, once per process and safe to call from
// several threads at once: the module framework, the Gabor and the
// detection libraries in this order, then its own registration.
void vtr_init();

#endif
