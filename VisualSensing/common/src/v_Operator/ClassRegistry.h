#ifndef VOP_CLASS_REGISTRY_H
#define VOP_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

class vop_LinInterpSclOp;
class vop_ScriptSclOp;

// The operator library's classes (branch 1, library 44, registered as 1068;
// ids 0x42C000 + number). Only the two scalar operators are built and
// created by id; the other rows keep their ids and names, so that data
// naming them fail with the registry's creation error.
#define VOP_CLASSES( X ) \
    X(  0, vop_ID_NO_CLASS, "vop_NoClass", "vop_NoClass", ebs_NotCreatable ) \
    X(  1, vop_ID_VEC_MAP_ARR_CHN_VEC_MAP, "vop_VecMapArrChnVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X(  2, vop_ID_SUB_VEC_MAP, "vop_SubVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X(  3, vop_ID_CUB_VEC_MAP, "vop_CubVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X(  4, vop_ID_SQU_VEC_MAP, "vop_SquVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X(  5, vop_ID_LIN_INTERP_SCL_OP, "vop_LinInterpSclOp", "ets_ScalarOperator", vop_LinInterpSclOp ) \
    X(  6, vop_ID_LOGIT_SCL_OP, "vop_LogitSclOp", "ets_ScalarOperator", ebs_NotCreatable ) \
    X(  7, vop_ID_VEC_MAP_PRL_ARR_VEC_MAP, "vop_VecMapPrlArrVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X(  8, vop_ID_PRJ_VEC_MAP, "vop_PrjVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X(  9, vop_ID_L2_NORM_VEC_MAP, "vop_L2NormVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X( 10, vop_ID_PAIR_AVG_VEC_MAP, "vop_PairAvgVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X( 11, vop_ID_ADD_VEC_MAP, "vop_AddVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X( 12, vop_ID_SCALE_VEC_MAP, "vop_ScaleVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X( 13, vop_ID_IDENTITY_VEC_MAP, "vop_IdentityVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X( 14, vop_ID_FD2_ABS_VEC_MAP, "vop_Fd2AbsVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X( 15, vop_ID_FOURIER32_IMG_VEC_MAP, "vop_Fourier32ImgVecMap", "ets_VectorMap", ebs_NotCreatable ) \
    X( 16, vop_ID_EIGEN_SHAPE_MAP, "vop_EigenShapeMap", "egp_SpatialMap", ebs_NotCreatable ) \
    X( 17, vop_ID_SCRIPT_SCL_OP, "vop_ScriptSclOp", "ets_ScalarOperator", vop_ScriptSclOp ) \
    X( 18, vop_ID_LIN_SCL_MAP, "vop_LinSclMap", "ets_ScalarMap", ebs_NotCreatable ) \
    X( 19, vop_ID_SCL_MAP_SCL_OP_CHN_SCL_MAP, "vop_SclMapSclOpChnSclMap", "ets_ScalarMap", ebs_NotCreatable ) \
    X( 20, vop_ID_THR_FLAG_OP, "vop_ThrFlagOp", "ets_FlagOperator", ebs_NotCreatable ) \
    X( 21, vop_ID_RANGE_FLAG_OP, "vop_RangeFlagOp", "ets_FlagOperator", ebs_NotCreatable ) \
    X( 22, vop_ID_INSERT_NODES_GRAPH_OP, "vop_InsertNodesGraphOp", "egp_GraphOperator", ebs_NotCreatable )

// The library's slot among the vision branch's libraries.
constexpr uint32 vop_LIB = 44;

EBS_DECLARE_CLASS_TABLE( VOP_CLASSES, vop_ClassNumber, 1, vop_LIB, vop_create, vop_CLASS_COUNT );

// Registers library 1068 with its table and vop_create; once per process.
void vop_registerClasses();

// Operator library initialisation, once per process and safe to call from
// several threads at once: the vision basic library and the vector library,
// then the face-graph library (two rows name its bases), then its own
// registration.
void vop_init();

#endif
