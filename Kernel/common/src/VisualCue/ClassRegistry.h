#ifndef EVC_CLASS_REGISTRY_H
#define EVC_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The cue library's classes (branch 0, library 21; ids 0x15000 + number).
// Rows of classes the library does not hold keep their ids, so that stored
// data naming them is recognised; they raise the registry's creation error.
#define EVC_CLASSES( X ) \
    X(  0, evc_ID_NO_CLASS, "evc_NoClass", "evc_NoClass", ebs_NotCreatable ) \
    X(  1, evc_ID_CUE, "evc_Cue", "ebs_Object", ebs_NotCreatable ) \
    X(  2, evc_ID_CUE_IMAGE, "evc_CueImage", "evc_Cue", ebs_NotCreatable ) \
    X(  3, evc_ID_TRAFO, "evc_Trafo", "ebs_Object", ebs_NotCreatable ) \
    X(  4, evc_ID_RELATOR, "evc_Relator", "ebs_Object", evc_Relator ) \
    X(  5, evc_ID_CUE_COLLECTION, "evc_CueCollection", "evc_Cue", ebs_NotCreatable ) \
    X(  6, evc_ID_CUE_GRAPH, "evc_CueGraph", "evc_Cue", evc_CueGraph ) \
    X(  7, evc_ID_CUE_ARR, "evc_CueArr", "evc_CueCollection", evc_CueArr ) \
    X(  8, evc_ID_GRAPH_IMAGE_RELATOR, "evc_GraphImageRelator", "evc_Relator", evc_GraphImageRelator ) \
    X(  9, evc_ID_ID_CUE, "evc_IdCue", "evc_Cue", evc_IdCue ) \
    X( 10, evc_ID_CUE_COLLECTION_RELATOR, "evc_CueCollectionRelator", "evc_Relator", evc_CueCollectionRelator ) \
    X( 11, evc_ID_DISP_SIM_RELATOR, "evc_DispSimRelator", "evc_Relator", evc_DispSimRelator ) \
    X( 12, evc_ID_INTEGRATOR, "evc_Integrator", "ebs_Object", ebs_NotCreatable ) \
    X( 13, evc_ID_GRAPH_TRAIN_PARAM, "evc_GraphTrainParam", "ebs_Object", ebs_NotCreatable ) \
    X( 14, evc_ID_SCAN_DISP_GRAPH_IMAGE_RELATOR, "evc_ScanDispGraphImageRelator", "evc_GraphImageRelator", \
        evc_ScanDispGraphImageRelator ) \
    X( 15, evc_ID_FLOAT_CUE, "evc_FloatCue", "evc_Cue", evc_FloatCue ) \
    X( 16, evc_ID_COMPACT_CUE, "evc_CompactCue", "evc_Cue", evc_CompactCue ) \
    X( 17, evc_ID_COMPACT_CUE_RELATOR, "evc_CompactCueRelator", "evc_Relator", evc_CompactCueRelator ) \
    X( 18, evc_ID_OBJECT_CUE, "evc_ObjectCue", "evc_Cue", evc_ObjectCue ) \
    X( 19, evc_ID_ARR_RELATOR, "evc_ArrRelator", "ebs_Object", evc_ArrRelator ) \
    X( 20, evc_ID_EXT_CUE, "evc_ExtCue", "evc_Cue", evc_ExtCue ) \
    X( 21, evc_ID_EXT_RELATOR, "evc_ExtRelator", "evc_Relator", evc_ExtRelator ) \
    X( 22, evc_ID_CLUSTERER, "evc_Clusterer", "ebs_Object", ebs_NotCreatable ) \
    X( 23, evc_ID_CLUSTER_RELATOR, "evc_ClusterRelator", "ebs_Object", ebs_NotCreatable ) \
    X( 24, evc_ID_SEARCHER, "evc_Searcher", "ebs_Object", ebs_NotCreatable ) \
    X( 25, evc_ID_PRE_CUE, "evc_PreCue", "eim_PreImage", ebs_NotCreatable ) \
    X( 26, evc_ID_PRE_CUE_CREATOR, "evc_PreCueCreator", "ebs_Object", ebs_NotCreatable ) \
    X( 27, evc_ID_CUE_INFO, "evc_CueInfo", "ebs_Object", evc_CueInfo ) \
    X( 28, evc_ID_CUE_INFO_ARR, "evc_CueInfoArr", "ebs_Object", evc_CueInfoArr )

EBS_DECLARE_CLASS_TABLE( EVC_CLASSES, evc_ClassNumber, 0, 21, evc_create, evc_CLASS_COUNT );

// Cue library initialisation, once per process and safe to call from several
// threads at once: the image and face-graph libraries, then its own
// registration.
void evc_init();

#endif
