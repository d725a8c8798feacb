#ifndef VIN_CLASS_REGISTRY_H
#define VIN_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The network library's classes (branch 1, library 50, "IntNet"; ids
// 0x432000 + number): network images, float and 8-bit layers, stacks,
// features, tracers and the landmark detector. Rows of classes that are not
// built yet keep their ids and names, so that data naming them fail with the
// registry's "disabled or not implemented".
#define VIN_CLASSES( X ) \
    X(  0, vin_ID_NO_CLASS, "vin_NoClass", "vin_NoClass", ebs_NotCreatable ) \
    X(  1, vin_ID_IMAGE_SIZE, "vin_ImageSize", "ebs_Object", vin_ImageSize ) \
    X(  2, vin_ID_REGION, "vin_Region", "ebs_Object", vin_Region ) \
    X(  3, vin_ID_IMAGE, "vin_Image", "eim_FloatImage", vin_Image ) \
    X(  4, vin_ID_IMAGE_ARR, "vin_ImageArr", "ebs_Object", vin_ImageArr ) \
    X(  5, vin_ID_NET, "vin_Net", "ets_VectorMap", ebs_NotCreatable ) \
    X(  6, vin_ID_NET_STACK, "vin_NetStack", "vin_Net", vin_NetStack ) \
    X(  7, vin_ID_BIASED_FERMI_LAYER, "vin_BiasedFermiLayer", "vin_Net", vin_BiasedFermiLayer ) \
    X(  8, vin_ID_BIASED_TANH_LAYER, "vin_BiasedTanhLayer", "vin_Net", vin_BiasedTanhLayer ) \
    X(  9, vin_ID_BUNDLED_CONV_LAYER, "vin_BundledConvLayer", "vin_Net", vin_BundledConvLayer ) \
    X( 10, vin_ID_BUNDLED_CONV_POOL_FWD_LAYER, "vin_BundledConvPoolFwdLayer", "vin_Net", vin_BundledConvPoolFwdLayer ) \
    X( 11, vin_ID_BUNDLED_MAX_POOL_LAYER, "vin_BundledMaxPoolLayer", "vin_Net", vin_BundledMaxPoolLayer ) \
    X( 12, vin_ID_BUNDLED_NORM_LAYER, "vin_BundledNormLayer", "vin_Net", vin_BundledNormLayer ) \
    X( 13, vin_ID_CLIN_ACT_LAYER, "vin_ClinActLayer", "vin_Net", vin_ClinActLayer ) \
    X( 14, vin_ID_FULL_LAYER, "vin_FullLayer", "vin_Net", vin_FullLayer ) \
    X( 15, vin_ID_RLIN_ACT_LAYER, "vin_RlinActLayer", "vin_Net", vin_RlinActLayer ) \
    X( 16, vin_ID_TANH_LAYER, "vin_TanhLayer", "vin_Net", vin_TanhLayer ) \
    X( 17, vin_ID_FEATURE, "vin_Feature", "vlf_Feature", vin_Feature ) \
    X( 18, vin_ID_INT8_IMAGE, "vin_Int8Image", "ebs_Object", vin_Int8Image ) \
    X( 19, vin_ID_INT8_IMAGE_ARR, "vin_Int8ImageArr", "ebs_Object", vin_Int8ImageArr ) \
    X( 20, vin_ID_INT8_NET, "vin_Int8Net", "ebs_Object", ebs_NotCreatable ) \
    X( 21, vin_ID_INT8_NET_STACK, "vin_Int8NetStack", "vin_Int8Net", vin_Int8NetStack ) \
    X( 22, vin_ID_BIASED_TANH_INT8_LAYER, "vin_BiasedTanhInt8Layer", "vin_Int8Net", vin_BiasedTanhInt8Layer ) \
    X( 23, vin_ID_BUNDLED_CONV_INT8_LAYER, "vin_BundledConvInt8Layer", "vin_Int8Net", vin_BundledConvInt8Layer ) \
    X( 24, vin_ID_BUNDLED_CONV_POOL_INT8_LAYER, "vin_BundledConvPoolInt8Layer", "vin_Int8Net", vin_BundledConvPoolInt8Layer ) \
    X( 25, vin_ID_BUNDLED_MAX_POOL_INT8_LAYER, "vin_BundledMaxPoolInt8Layer", "vin_Int8Net", vin_BundledMaxPoolInt8Layer ) \
    X( 26, vin_ID_BUNDLED_NORM_INT8_LAYER, "vin_BundledNormInt8Layer", "vin_Int8Net", vin_BundledNormInt8Layer ) \
    X( 27, vin_ID_CLIN_ACT_INT8_LAYER, "vin_ClinActInt8Layer", "vin_Int8Net", vin_ClinActInt8Layer ) \
    X( 28, vin_ID_FULL_INT8_LAYER, "vin_FullInt8Layer", "vin_Int8Net", vin_FullInt8Layer ) \
    X( 29, vin_ID_INT8_FEATURE, "vin_Int8Feature", "vlf_Feature", vin_Int8Feature ) \
    X( 30, vin_ID_RLIN_ACT_INT8_LAYER, "vin_RlinActInt8Layer", "vin_Int8Net", vin_RlinActInt8Layer ) \
    X( 31, vin_ID_TANH_INT8_LAYER, "vin_TanhInt8Layer", "vin_Int8Net", vin_TanhInt8Layer ) \
    X( 32, vin_ID_NET_TRACER, "vin_NetTracer", "vlf_Tracer", vin_NetTracer ) \
    X( 33, vin_ID_TRACER_SEQUENCE, "vin_TracerSequence", "vlf_Tracer", vin_TracerSequence ) \
    X( 34, vin_ID_TILE_MERGE_SCAN_TRACER, "vin_TileMergeScanTracer", "vlf_Tracer", vin_TileMergeScanTracer ) \
    X( 35, vin_ID_TILE_MERGE_SCAN_INT8_TRACER, "vin_TileMergeScanInt8Tracer", "vlf_Tracer", vin_TileMergeScanInt8Tracer ) \
    X( 36, vin_ID_INT8_NET_DETECTOR, "vin_Int8NetDetector", "vtp_Detector", vin_Int8NetDetector ) \
    X( 37, vin_ID_HMS_TRACER, "vin_HmsTracer", "vlf_Tracer", vin_HmsTracer ) \
    X( 38, vin_ID_HMS_TILE_MERGE_SCAN_INT8_TRACER, "vin_HmsTileMergeScanInt8Tracer", "vlf_Tracer", vin_HmsTileMergeScanInt8Tracer )

// The library's slot among the vision branch's libraries.
constexpr uint32 vin_LIB = 50;

EBS_DECLARE_CLASS_TABLE( VIN_CLASSES, vin_ClassNumber, 1, vin_LIB, vin_create, vin_CLASS_COUNT );

// The number of rows of the table.
inline int32 vin_classCount()
{
    return vin_CLASS_COUNT;
}

// Registers the table and the create function, once per process (safe on
// several threads at once). The rows' bases are resolved by name, so the
// libraries that hold them (images, vector maps, the detection framework
// and the landmark detection library) must be registered first (vin_init
// does so).
void vin_registerClasses();

// Network library initialisation, once per process and safe to call from
// several threads at once: the image, perceptron, vector, vision base and
// detection framework libraries in this order, then its own registration.
void vin_init();

#endif
