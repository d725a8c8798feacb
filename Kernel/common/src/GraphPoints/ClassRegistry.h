#ifndef EGP_CLASS_REGISTRY_H
#define EGP_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The face-graph library's classes (branch 0, library 7; ids 0x7000 +
// number). Rows of classes the library does not hold (jet, bunch, plain and
// net graphs, maps, mergers, operators) keep their ids, so that stored class
// names resolve and inheritance tests work.
#define EGP_CLASSES( X ) \
    X(  0, egp_ID_NO_CLASS, "egp_NoClass", "egp_NoClass", ebs_NotCreatable ) \
    X(  1, egp_ID_BUNCH_GRAPH, "egp_BunchGraph", "egp_JetGraph", ebs_NotCreatable ) \
    X(  2, egp_ID_BUNCH_NODE, "egp_BunchNode", "egp_JetNode", ebs_NotCreatable ) \
    X(  3, egp_ID_EDGE, "egp_Edge", "egp_NoClass", ebs_NotCreatable ) \
    X(  4, egp_ID_GRAPH, "egp_Graph", "ebs_Object", ebs_NotCreatable ) \
    X(  5, egp_ID_JET_GRAPH, "egp_JetGraph", "egp_SpatialGraph", ebs_NotCreatable ) \
    X(  6, egp_ID_JET_NODE, "egp_JetNode", "egp_SpatialNode", ebs_NotCreatable ) \
    X(  7, egp_ID_OBJ_GRAPH, "egp_ObjGraph", "egp_SpatialGraph", egp_ObjGraph ) \
    X(  8, egp_ID_OBJ_NODE, "egp_ObjNode", "egp_SpatialNode", egp_ObjNode ) \
    X(  9, egp_ID_PLAIN_GRAPH, "egp_PlainGraph", "egp_JetGraph", ebs_NotCreatable ) \
    X( 10, egp_ID_PLAIN_GRAPH_LIST, "egp_PlainGraphList", "egp_NoClass", ebs_NotCreatable ) \
    X( 11, egp_ID_PLAIN_NODE, "egp_PlainNode", "egp_JetNode", ebs_NotCreatable ) \
    X( 12, egp_ID_RAW_GRAPH, "egp_RawGraph", "egp_Graph", egp_RawGraph ) \
    X( 13, egp_ID_RAW_NODE, "egp_RawNode", "ebs_Object", egp_RawNode ) \
    X( 14, egp_ID_SPATIAL_GRAPH, "egp_SpatialGraph", "egp_RawGraph", egp_SpatialGraph ) \
    X( 15, egp_ID_SPATIAL_NODE, "egp_SpatialNode", "egp_RawNode", egp_SpatialNode ) \
    X( 16, egp_ID_JET_NET_GRAPH, "egp_JetNetGraph", "egp_JetGraph", ebs_NotCreatable ) \
    X( 17, egp_ID_JET_NET_NODE, "egp_JetNetNode", "egp_JetNode", ebs_NotCreatable ) \
    X( 18, egp_ID_SPATIAL_MAP, "egp_SpatialMap", "ebs_Object", ebs_NotCreatable ) \
    X( 19, egp_ID_VECTOR_MAP_2D_CREATOR, "egp_VectorMap2DCreator", "ebs_Object", ebs_NotCreatable ) \
    X( 20, egp_ID_GRAPH_METRIC, "egp_GraphMetric", "ebs_Object", ebs_NotCreatable ) \
    X( 21, egp_ID_STD_GRAPH_METRIC, "egp_StdGraphMetric", "egp_GraphMetric", egp_StdGraphMetric ) \
    X( 22, egp_ID_GRAPH_MERGER, "egp_GraphMerger", "ebs_Object", ebs_NotCreatable ) \
    X( 23, egp_ID_GRAPH_OPERATOR, "egp_GraphOperator", "ebs_Object", ebs_NotCreatable ) \
    X( 24, egp_ID_RIGID_FIT, "egp_RigidFit", "ebs_Object", ebs_NotCreatable ) \
    X( 25, egp_ID_STD_RIGID_FIT, "egp_StdRigidFit", "egp_RigidFit", egp_StdRigidFit )

EBS_DECLARE_CLASS_TABLE( EGP_CLASSES, egp_ClassNumber, 0, 7, egp_create, egp_CLASS_COUNT );

// The number of rows of the class table: 26.
int32 egp_classCount();

// Face-graph library initialisation, once per process and safe to call from
// several threads at once: the geometry library first, then its own
// registration. Graphs create their nodes by class id, so they need it.
void egp_init();

#endif
