#ifndef EIM_CLASS_REGISTRY_H
#define EIM_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The image library's classes (branch 0, library 4; ids 16384 + number).
// Rows named eim_NoClass and the reserved rows 14 and 20 only keep their ids.
// Image kinds and tools that are not built yet keep their rows, so that
// stored data naming them is recognised, and cannot be created.
#define EIM_CLASSES( X ) \
    X(  0, eim_ID_NO_CLASS, "eim_NoClass", "eim_NoClass", ebs_NotCreatable ) \
    X(  1, eim_ID_ABS_PHASE_IMAGE, "eim_AbsPhaseImage", "eim_Image", eim_AbsPhaseImage ) \
    X(  2, eim_ID_ABS_PHS_IMG_ARR, "eim_AbsPhsImgArr", "eim_ImgPtrArr", ebs_NotCreatable ) \
    X(  3, eim_ID_BACKGR_SUPPR, "eim_BackgrSuppr", "ebs_Object", ebs_NotCreatable ) \
    X(  4, eim_ID_IMAGE_TRAFO, "eim_ImageTrafo", "ebs_Object", ebs_NotCreatable ) \
    X(  5, eim_ID_BYTE_IMAGE, "eim_ByteImage", "eim_Image", eim_ByteImage ) \
    X(  6, eim_ID_CAMERA, "eim_Camera", "ebs_Object", eim_Camera ) \
    X(  7, eim_ID_CMPL_IMG_ARR, "eim_CmplImgArr", "eim_ImgPtrArr", ebs_NotCreatable ) \
    X(  8, eim_ID_COMPLEX_IMAGE, "eim_ComplexImage", "eim_Image", eim_ComplexImage ) \
    X(  9, eim_ID_FLOAT_IMAGE, "eim_FloatImage", "eim_Image", eim_FloatImage ) \
    X( 10, eim_ID_FLT_IMG_ARR, "eim_FltImgArr", "eim_ImgPtrArr", ebs_NotCreatable ) \
    X( 11, eim_ID_HIST_EQUALIZATION, "eim_HistEqualization", "eim_ImageTrafo", eim_HistEqualization ) \
    X( 12, eim_ID_IMAGE, "eim_Image", "ebs_Object", ebs_NotCreatable ) \
    X( 13, eim_ID_IMAGE_INFO, "eim_ImageInfo", "ebs_Object", eim_ImageInfo ) \
    X( 14, eim_ID_RESERVED_14, "eim_Reserved14", "eim_NoClass", ebs_NotCreatable ) \
    X( 15, eim_ID_IMG_PTR_ARR, "eim_ImgPtrArr", "eim_NoClass", ebs_NotCreatable ) \
    X( 16, eim_ID_INT_IMAGE, "eim_IntImage", "eim_Image", eim_IntImage ) \
    X( 17, eim_ID_NO_CLASS_17, "eim_NoClass", "eim_NoClass", ebs_NotCreatable ) \
    X( 18, eim_ID_PYRAMIDAL_IMAGE, "eim_PyramidalImage", "eim_Image", eim_PyramidalImage ) \
    X( 19, eim_ID_RGB_BYTE_IMAGE, "eim_RGBByteImage", "eim_Image", eim_RGBByteImage ) \
    X( 20, eim_ID_RESERVED_20, "eim_Reserved20", "eim_NoClass", ebs_NotCreatable ) \
    X( 21, eim_ID_SEGM_LC_BYTE_IMAGE, "eim_SegmLCByteImage", "eim_Image", eim_SegmLCByteImage ) \
    X( 22, eim_ID_SHORT_IMAGE, "eim_ShortImage", "eim_Image", eim_ShortImage ) \
    X( 23, eim_ID_STEREO_IMAGE, "eim_StereoImage", "eim_Image", eim_StereoImage ) \
    X( 24, eim_ID_NO_CLASS_24, "eim_NoClass", "eim_NoClass", ebs_NotCreatable ) \
    X( 25, eim_ID_TONE_DOWN_BCK_SPP, "eim_ToneDownBckSpp", "eim_BackgrSuppr", eim_ToneDownBckSpp ) \
    X( 26, eim_ID_UV_BYTE_IMAGE, "eim_UVByteImage", "eim_Image", eim_UVByteImage ) \
    X( 27, eim_ID_NO_CLASS_27, "eim_NoClass", "eim_NoClass", ebs_NotCreatable ) \
    X( 28, eim_ID_BOUNDARY_EXTRACTOR, "eim_BoundaryExtractor", "ebs_Object", eim_BoundaryExtractor ) \
    X( 29, eim_ID_SEP_2D_CONVOLUTION, "eim_Sep2DConvolution", "eim_ImageTrafo", eim_Sep2DConvolution ) \
    X( 30, eim_ID_IMAGE_VEC_MAP, "eim_ImageVecMap", "ebs_Object", ebs_NotCreatable ) \
    X( 31, eim_ID_PRE_IMAGE, "eim_PreImage", "ebs_Object", ebs_NotCreatable ) \
    X( 32, eim_ID_PRE_IMAGE_CREATOR, "eim_PreImageCreator", "ebs_Object", ebs_NotCreatable )

EBS_DECLARE_CLASS_TABLE( EIM_CLASSES, eim_ClassNumber, 0, 4, eim_create, eim_CLASS_COUNT );

// Image library initialisation, once per process and safe to call from
// several threads at once: the vector and bitmap libraries, then its own
// registration.
void eim_init();

#endif
