#ifndef EPI_CLASS_REGISTRY_H
#define EPI_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

class epi_CommonDCR;
class epi_GeneralModule;

// The module framework's classes (branch 0, library 11; ids 0xB000 +
// number). Rows named "removed" are retired numbers. The carrier and the
// general module are created by id; every other row raises the registry's
// creation error, while the names and bases resolve (the modules of the
// vision libraries derive from epi_Module).
#define EPI_CLASSES( X ) \
    X(  0, epi_ID_NO_CLASS, "epi_NoClass", "epi_NoClass", ebs_NotCreatable ) \
    X(  1, epi_ID_BCK_SUP_CNV, "epi_BckSupCnv", "epi_Module", ebs_NotCreatable ) \
    X(  2, epi_ID_COMMON_DCR, "epi_CommonDCR", "ebs_DataCarrier", epi_CommonDCR ) \
    X(  3, epi_ID_COPY_CNV, "epi_CopyCnv", "epi_Module", ebs_NotCreatable ) \
    X(  4, epi_ID_CRP_RSZ_CNV, "epi_CrpRszCnv", "epi_Module", ebs_NotCreatable ) \
    X(  5, epi_ID_DATA_CHANNEL, "epi_DataChannel", "epi_Module", ebs_NotCreatable ) \
    X(  6, epi_ID_REMOVED_6, "removed", "epi_NoClass", ebs_NotCreatable ) \
    X(  7, epi_ID_REMOVED_7, "removed", "epi_NoClass", ebs_NotCreatable ) \
    X(  8, epi_ID_REMOVED_8, "removed", "epi_NoClass", ebs_NotCreatable ) \
    X(  9, epi_ID_GENERAL_MODULE, "epi_GeneralModule", "epi_Module", epi_GeneralModule ) \
    X( 10, epi_ID_VISUAL_CUE_CNV, "epi_VisualCueCnv", "epi_Module", ebs_NotCreatable ) \
    X( 11, epi_ID_HST_EQU_CNV, "epi_HstEquCnv", "epi_Module", ebs_NotCreatable ) \
    X( 12, epi_ID_REMOVED_12, "removed", "epi_NoClass", ebs_NotCreatable ) \
    X( 13, epi_ID_REMOVED_13, "removed", "epi_NoClass", ebs_NotCreatable ) \
    X( 14, epi_ID_LANDMARKER, "epi_Landmarker", "epi_Module", ebs_NotCreatable ) \
    X( 15, epi_ID_MODULE, "epi_Module", "ebs_Object", ebs_NotCreatable ) \
    X( 16, epi_ID_MODULE_LIST, "epi_ModuleList", "epi_Module", ebs_NotCreatable ) \
    X( 17, epi_ID_MOTION_COR, "epi_MotionCor", "epi_Module", ebs_NotCreatable ) \
    X( 18, epi_ID_PLN_GRP_CNV, "epi_PlnGrpCnv", "epi_Module", ebs_NotCreatable ) \
    X( 19, epi_ID_POS_COR_CNV, "epi_PosCorCnv", "epi_Module", ebs_NotCreatable ) \
    X( 20, epi_ID_POSE_EST, "epi_PoseEst", "epi_Module", ebs_NotCreatable ) \
    X( 21, epi_ID_RF_OBJECT_FINDER, "epi_RFObjectFinder", "epi_Module", ebs_NotCreatable ) \
    X( 22, epi_ID_SPC_GRP_CNV, "epi_SpcGrpCnv", "epi_Module", ebs_NotCreatable ) \
    X( 23, epi_ID_STATUS_CNV, "epi_StatusCnv", "epi_Module", ebs_NotCreatable ) \
    X( 24, epi_ID_REMOVED_24, "removed", "epi_NoClass", ebs_NotCreatable ) \
    X( 25, epi_ID_VIDEO_SOURCE, "epi_VideoSource", "epi_Module", ebs_NotCreatable ) \
    X( 26, epi_ID_ADVANCED_LANDMARKER, "epi_AdvancedLandmarker", "epi_Module", ebs_NotCreatable ) \
    X( 27, epi_ID_MPEG_SOURCE, "epi_MPEGSource", "epi_Module", ebs_NotCreatable ) \
    X( 28, epi_ID_POI_SCANNER, "epi_PoiScanner", "epi_Module", ebs_NotCreatable ) \
    X( 29, epi_ID_ALT_CNV, "epi_AltCnv", "epi_Module", ebs_NotCreatable ) \
    X( 30, epi_ID_LOCAL_MARKER, "epi_LocalMarker", "epi_Module", ebs_NotCreatable ) \
    X( 31, epi_ID_ADVANCED_POI_SCANNER, "epi_AdvancedPoiScanner", "epi_Module", ebs_NotCreatable ) \
    X( 32, epi_ID_MULTI_CUE_EXTRACTOR, "epi_MultiCueExtractor", "epi_Module", ebs_NotCreatable ) \
    X( 33, epi_ID_MOTION_COR_STATE, "epi_MotionCorState", "ebs_Object", ebs_NotCreatable ) \
    X( 34, epi_ID_SHARED_ITEM, "epi_SharedItem", "ebs_Object", ebs_NotCreatable ) \
    X( 35, epi_ID_SHARED_ITEM_MANAGER, "epi_SharedItemManager", "ebs_Object", ebs_NotCreatable ) \
    X( 36, epi_ID_RF_LANDMARKER, "epi_RFLandmarker", "epi_Module", ebs_NotCreatable ) \
    X( 37, epi_ID_DETECTOR_TEST, "epi_DetectorTest", "ebs_Test", ebs_NotCreatable )

EBS_DECLARE_CLASS_TABLE( EPI_CLASSES, epi_ClassNumber, 0, 11, epi_create, epi_CLASS_COUNT );

// Registers library 11 with its table and epi_create; once per process.
void epi_registerClasses();

// Module framework initialisation, once per process and safe to call from
// several threads at once: the Gabor library (and every kernel library
// below it), then its own registration.
void epi_init();

#endif
