#ifndef ENN_CLASS_REGISTRY_H
#define ENN_CLASS_REGISTRY_H

#include "Basic/ClassRegistry.h"

// The perceptron library's classes (branch 0, library 13; ids 0xD000 +
// number). The abstract interfaces and the learn parameter base are not
// created by id.
#define ENN_CLASSES( X ) \
    X(  0, enn_ID_NO_CLASS, "enn_NoClass", "enn_NoClass", ebs_NotCreatable ) \
    X(  1, enn_ID_NODE, "enn_Node", "enn_Net", ebs_NotCreatable ) \
    X(  2, enn_ID_LAYER, "enn_Layer", "ebs_Object", ebs_NotCreatable ) \
    X(  3, enn_ID_NET, "enn_Net", "ebs_Object", ebs_NotCreatable ) \
    X(  4, enn_ID_LEARN_PARAM, "enn_LearnParam", "ebs_Object", ebs_NotCreatable ) \
    X(  5, enn_ID_MLP_NODE, "enn_MlpNode", "enn_Node", enn_MlpNode ) \
    X(  6, enn_ID_MLP_LAYER, "enn_MlpLayer", "enn_Layer", enn_MlpLayer ) \
    X(  7, enn_ID_MLP_NET, "enn_MlpNet", "enn_Net", enn_MlpNet ) \
    X(  8, enn_ID_MLP_LEARN_PARAM, "enn_MlpLearnParam", "enn_LearnParam", enn_MlpLearnParam ) \
    X(  9, enn_ID_FAST_MLP_NET, "enn_FastMlpNet", "enn_Net", enn_FastMlpNet ) \
    X( 10, enn_ID_TRAIN_PARAM, "enn_TrainParam", "ebs_Object", enn_TrainParam ) \
    X( 11, enn_ID_ACTIVITY_SCHEME, "enn_ActivityScheme", "ebs_Object", enn_ActivityScheme ) \
    X( 12, enn_ID_BOOSTED_CLASSIFIER, "enn_BoostedClassifier", "enn_Net", enn_BoostedClassifier ) \
    X( 13, enn_ID_ADA_BOOST_PARAM, "enn_AdaBoostParam", "ebs_Object", enn_AdaBoostParam )

EBS_DECLARE_CLASS_TABLE( ENN_CLASSES, enn_ClassNumber, 0, 13, enn_create, enn_CLASS_COUNT );

// Perceptron library initialisation, once per process and safe to call from
// several threads at once: the vector library first, then its own
// registration. The network and Gabor libraries run it from theirs.
void enn_init();

#endif
