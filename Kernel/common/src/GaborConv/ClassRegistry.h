/*
 * Lists the Gabor library's classes once, as rows of an X macro, from which one macro declares the
 * class table here and another defines it in the source file. Each row carries a class number, an
 * id constant, the class name, the name of its base and the type to create, or ebs_NotCreatable
 * where the library knows the class but makes no object of it. Class headers include this one
 * first because they pass constants such as egc_ID_GABOR_PARAM as template arguments. Before
 * relying on the table, a program calls egc_init, which registers it after the libraries it builds
 * on.
 */
#ifndef EGC_CLASS_REGISTRY_H
#define EGC_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The Gabor library's classes (branch 0, library 22; ids 0x16000 + number).
// Transforms, cue images, network and bunch cues, graph relators and
// training records keep their rows, so that stored data naming them is
// recognised.
#define EGC_CLASSES( X ) \
    X(  0, egc_ID_NO_CLASS, "egc_NoClass", "egc_NoClass", ebs_NotCreatable ) \
    X(  1, egc_ID_GABOR_PARAM, "egc_GaborParam", "ebs_Object", egc_GaborParam ) \
    X(  2, egc_ID_SPC_TRAFO, "egc_SpcTrafo", "ebs_Object", egc_SpcTrafo ) \
    X(  3, egc_ID_FRQ_TRAFO, "egc_FrqTrafo", "ebs_Object", ebs_NotCreatable ) \
    X(  4, egc_ID_SPC_KERNEL, "egc_SpcKernel", "ebs_Object", egc_SpcKernel ) \
    X(  5, egc_ID_FRQ_KERNEL, "egc_FrqKernel", "ebs_Object", ebs_NotCreatable ) \
    X(  6, egc_ID_ABS_CUE, "egc_AbsCue", "evc_Cue", egc_AbsCue ) \
    X(  7, egc_ID_APH_CUE, "egc_APhCue", "evc_Cue", egc_APhCue ) \
    X(  8, egc_ID_ABS_HOM_CUE_ARR, "egc_AbsHomCueArr", "evc_CueCollection", egc_AbsHomCueArr ) \
    X(  9, egc_ID_APH_HOM_CUE_ARR, "egc_APhHomCueArr", "evc_CueCollection", egc_APhHomCueArr ) \
    X( 10, egc_ID_ABS_HOM_CUE_IMG, "egc_AbsHomCueImg", "evc_CueImage", ebs_NotCreatable ) \
    X( 11, egc_ID_APH_HOM_CUE_IMG, "egc_APhHomCueImg", "evc_CueImage", ebs_NotCreatable ) \
    X( 12, egc_ID_ABS_PYR_CUE_IMG, "egc_AbsPyrCueImg", "evc_CueImage", ebs_NotCreatable ) \
    X( 13, egc_ID_APH_PYR_CUE_IMG, "egc_APhPyrCueImg", "evc_CueImage", ebs_NotCreatable ) \
    X( 14, egc_ID_APH_SPC_CUE_IMG, "egc_APhSpcCueImg", "evc_CueImage", egc_APhSpcCueImg ) \
    X( 15, egc_ID_ABS_HOM_TRF, "egc_AbsHomTrf", "evc_Trafo", ebs_NotCreatable ) \
    X( 16, egc_ID_APH_HOM_TRF, "egc_APhHomTrf", "evc_Trafo", ebs_NotCreatable ) \
    X( 17, egc_ID_ABS_PYR_TRF, "egc_AbsPyrTrf", "evc_Trafo", ebs_NotCreatable ) \
    X( 18, egc_ID_APH_PYR_TRF, "egc_APhPyrTrf", "evc_Trafo", ebs_NotCreatable ) \
    X( 19, egc_ID_APH_SPC_TRF, "egc_APhSpcTrf", "evc_Trafo", ebs_NotCreatable ) \
    X( 20, egc_ID_ABS_NET_CUE, "egc_AbsNetCue", "evc_Cue", ebs_NotCreatable ) \
    X( 21, egc_ID_ABS_NET_CUE_ARR, "egc_AbsNetCueArr", "evc_CueCollection", ebs_NotCreatable ) \
    X( 22, egc_ID_ABS_NET_GRAPH, "egc_AbsNetGraph", "evc_CueGraph", ebs_NotCreatable ) \
    X( 23, egc_ID_APH_BUNCH_CUE, "egc_APhBunchCue", "egc_APhHomCueArr", ebs_NotCreatable ) \
    X( 24, egc_ID_APH_BUNCH_CUE_ARR, "egc_APhBunchCueArr", "evc_CueCollection", ebs_NotCreatable ) \
    X( 25, egc_ID_APH_BUNCH_GRAPH, "egc_APhBunchGraph", "evc_CueGraph", ebs_NotCreatable ) \
    X( 26, egc_ID_DISP_GRAPH_IMAGE_RELATOR, "egc_DispGraphImageRelator", "evc_GraphImageRelator", ebs_NotCreatable ) \
    X( 27, egc_ID_DISP_CUE_ARR_THR_RELATOR, "egc_DispCueArrThrRelator", "evc_DispSimRelator", ebs_NotCreatable ) \
    X( 28, egc_ID_DISP_CUE_ARR_THR_WGT_RELATOR, "egc_DispCueArrThrWgtRelator", "evc_DispSimRelator", \
       ebs_NotCreatable ) \
    X( 29, egc_ID_NET_INTEGRATOR, "egc_NetIntegrator", "evc_Integrator", ebs_NotCreatable ) \
    X( 30, egc_ID_TRAIN_DATA_PARAM, "egc_TrainDataParam", "ebs_Object", ebs_NotCreatable ) \
    X( 31, egc_ID_NET_GRAPH_TRAIN_PARAM, "egc_NetGraphTrainParam", "evc_GraphTrainParam", ebs_NotCreatable ) \
    X( 32, egc_ID_APH_COMPACT_CUE_ARR, "egc_APhCompactCueArr", "evc_CueCollection", ebs_NotCreatable ) \
    X( 33, egc_ID_APH_COMPACT_CUE_ARR_RELATOR, "egc_APhCompactCueArrRelator", "evc_Relator", ebs_NotCreatable ) \
    X( 34, egc_ID_APH_REDUCED_CUE_ARR, "egc_APhReducedCueArr", "evc_CueCollection", ebs_NotCreatable )

// The arguments 0 and 22 are the branch and the library. 22 is 0x16 and the number takes the three
// hexadecimal digits below it, so row 14, egc_APhSpcCueImg, has the id 0x16000 + 14 = 0x1600e. The
// row number therefore fixes the id: putting a row in the middle and renumbering the rest would
// give the later classes new ids. The rows run from 0 to 34 without a gap, so a further class
// takes 35 at the end.
EBS_DECLARE_CLASS_TABLE( EGC_CLASSES, egc_ClassNumber, 0, 22, egc_create, egc_CLASS_COUNT );

// Gabor library initialisation, once per process and safe to call from
// several threads at once: the cue and perceptron libraries, then its own
// registration.
void egc_init();

#endif
