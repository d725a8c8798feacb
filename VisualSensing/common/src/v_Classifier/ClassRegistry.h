#ifndef VCL_CLASS_REGISTRY_H
#define VCL_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The classifier library's classes (branch 1, library 42, registered as
// 1066; ids 0x42A000 + number). None of them is built in this system: the
// rows keep their ids and names, so that the detection framework's rows can
// name them as bases and data naming them fail with the registry's creation
// error.
#define VCL_CLASSES( X ) \
    X( 0, vcl_ID_NO_CLASS, "vcl_NoClass", "vcl_NoClass", ebs_NotCreatable ) \
    X( 1, vcl_ID_BIN_CLASSIFIER, "vcl_BinClassifier", "ebs_Object", ebs_NotCreatable ) \
    X( 2, vcl_ID_BIN_CLASSIFIER_MODULE, "vcl_BinClassifierModule", "epi_Module", ebs_NotCreatable ) \
    X( 3, vcl_ID_MULTI_CLASSIFIER, "vcl_MultiClassifier", "ebs_Object", ebs_NotCreatable ) \
    X( 4, vcl_ID_MULTI_CLASSIFIER_MODULE, "vcl_MultiClassifierModule", "epi_Module", ebs_NotCreatable ) \
    X( 5, vcl_ID_SWITCH, "vcl_Switch", "ebs_Object", ebs_NotCreatable ) \
    X( 6, vcl_ID_BIN_SWITCH, "vcl_BinSwitch", "vcl_Switch", ebs_NotCreatable ) \
    X( 7, vcl_ID_SCORER_MODULE, "vcl_ScorerModule", "epi_Module", ebs_NotCreatable ) \
    X( 8, vcl_ID_MULTI_BIN_CLASSIFIER, "vcl_MultiBinClassifier", "vcl_BinClassifier", ebs_NotCreatable )

// The library's slot among the vision branch's libraries.
constexpr uint32 vcl_LIB = 42;

EBS_DECLARE_CLASS_TABLE( VCL_CLASSES, vcl_ClassNumber, 1, vcl_LIB, vcl_create, vcl_CLASS_COUNT );

// Registers library 1066 with its table and vcl_create; once per process.
void vcl_registerClasses();

// Classifier library initialisation, once per process and safe to call from
// several threads at once: the module framework, the detection library and
// the vision basic library in this order, then its own registration.
void vcl_init();

#endif
