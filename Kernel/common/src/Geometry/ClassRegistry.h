#ifndef EGE_CLASS_REGISTRY_H
#define EGE_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The geometry library's classes (branch 0, library 3; ids 12288 + number).
// The "removed" rows only keep their ids.
#define EGE_CLASSES( X ) \
    X(  0, ege_ID_NO_CLASS, "ege_NoClass", "ege_NoClass", ebs_NotCreatable ) \
    X(  1, ege_ID_OBJECT_2D, "ege_Object2D", "ebs_Object", ebs_NotCreatable ) \
    X(  2, ege_ID_CLUSTER_2D, "ege_Cluster2D", "ege_Object2D", ege_Cluster2D ) \
    X(  3, ege_ID_REMOVED_3, "removed", "ege_NoClass", ebs_NotCreatable ) \
    X(  4, ege_ID_BALL_CLUSTER_2D, "ege_BallCluster2D", "ege_Cluster2D", ege_BallCluster2D ) \
    X(  5, ege_ID_OBJECT_3D, "ege_Object3D", "ebs_Object", ebs_NotCreatable ) \
    X(  6, ege_ID_CLUSTER_3D, "ege_Cluster3D", "ege_Object3D", ege_Cluster3D ) \
    X(  7, ege_ID_REMOVED_7, "removed", "ege_NoClass", ebs_NotCreatable ) \
    X(  8, ege_ID_REMOVED_8, "removed", "ege_NoClass", ebs_NotCreatable ) \
    X(  9, ege_ID_REMOVED_9, "removed", "ege_NoClass", ebs_NotCreatable ) \
    X( 10, ege_ID_REMOVED_10, "removed", "ege_NoClass", ebs_NotCreatable ) \
    X( 11, ege_ID_RBF_MAP_3D, "ege_RBFMap3D", "ets_VectorMap3D", ege_RBFMap3D ) \
    X( 12, ege_ID_CLUSTER_3D_ARR, "ege_Cluster3DArr", "ebs_Object", ege_Cluster3DArr ) \
    X( 13, ege_ID_CLUSTER_2D_ARR, "ege_Cluster2DArr", "ebs_Object", ege_Cluster2DArr ) \
    X( 14, ege_ID_RBF_MAP_2D, "ege_RBFMap2D", "ets_VectorMap2D", ege_RBFMap2D )

EBS_DECLARE_CLASS_TABLE( EGE_CLASSES, ege_ClassNumber, 0, 3, ege_create, ege_CLASS_COUNT );

// The number of rows of the class table: 15.
int32 ege_classCount();

// Geometry library initialisation, once per process and safe to call from
// several threads at once: the vector library first, then its own
// registration.
void ege_init();

#endif
