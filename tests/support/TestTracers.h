#ifndef TESTS_TEST_TRACERS_H
#define TESTS_TEST_TRACERS_H

#include <vector>

#include "Tensor/Rect.h"
#include "v_Basic/ClassRegistry.h"
#include "v_LocalFeature/Feature.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/Tracer.h"

// Tracers and features that stand in for the networks in tests, and a
// detector, a scalar filter and a tracker that record how they are driven,
// scripted parts of a track, a landmark detector with the interface's
// defaults and stand-ins for the landmarker module's parts
// (support/TestDetectors.h), in the
// vision branch's test slot (vbs_TEST_LIB, tag "yp"); vlfTestInit registers
// them, so model data can name them.
#define VYP_CLASSES( X ) \
    X( 0, vyp_ID_NO_CLASS, "vyp_NoClass", "vyp_NoClass", ebs_NotCreatable ) \
    X( 1, vyp_ID_RECORDING_TRACER, "vyp_RecordingTracer", "vlf_Tracer", vyp_RecordingTracer ) \
    X( 2, vyp_ID_BLOB_TRACER, "vyp_BlobTracer", "vlf_Tracer", vyp_BlobTracer ) \
    X( 3, vyp_ID_MEAN_FEATURE, "vyp_MeanFeature", "vlf_Feature", vyp_MeanFeature ) \
    X( 4, vyp_ID_SPECS_FEATURE, "vyp_SpecsFeature", "vyp_MeanFeature", vyp_SpecsFeature ) \
    X( 5, vyp_ID_RECORDING_DETECTOR, "vyp_RecordingDetector", "vde_Detector", vyp_RecordingDetector ) \
    X( 6, vyp_ID_RECORDING_SCALAR_FILTER, "vyp_RecordingScalarFilter", "vtr_ScalarFilter", vyp_RecordingScalarFilter ) \
    X( 7, vyp_ID_RECORDING_TRACKER, "vyp_RecordingTracker", "vde_Tracker", vyp_RecordingTracker ) \
    X( 8, vyp_ID_SCRIPTED_FLOW, "vyp_ScriptedFlow", "vtr_Flow", vyp_ScriptedFlow ) \
    X( 9, vyp_ID_SCRIPTED_REVISOR, "vyp_ScriptedRevisor", "vtr_Revisor", vyp_ScriptedRevisor ) \
    X( 10, vyp_ID_SCRIPTED_FILTER, "vyp_ScriptedFilter", "vtr_Filter", vyp_ScriptedFilter ) \
    X( 11, vyp_ID_RECORDING_TRACK, "vyp_RecordingTrack", "vtr_Track", vyp_RecordingTrack ) \
    X( 12, vyp_ID_PLAIN_LANDMARK_DETECTOR, "vyp_PlainLandmarkDetector", "vtp_Detector", vyp_PlainLandmarkDetector ) \
    X( 13, vyp_ID_SHIFT_LOCAL_DETECTOR, "vyp_ShiftLocalDetector", "vde_LocalDetector", vyp_ShiftLocalDetector ) \
    X( 14, vyp_ID_SCALE_GRAPH_OPERATOR, "vyp_ScaleGraphOperator", "egp_GraphOperator", vyp_ScaleGraphOperator ) \
    X( 15, vyp_ID_FIXED_POSE_ESTIMATOR, "vyp_FixedPoseEstimator", "vde_PoseEstimator", vyp_FixedPoseEstimator ) \
    X( 16, vyp_ID_CENTRE_LIGHT_ESTIMATOR, "vyp_CentreLightEstimator", "vde_LightEstimator", vyp_CentreLightEstimator ) \
    X( 17, vyp_ID_NORMAL_SURFACE_ESTIMATOR, "vyp_NormalSurfaceEstimator", "vde_SurfaceEstimator", vyp_NormalSurfaceEstimator )

EBS_DECLARE_CLASS_TABLE( VYP_CLASSES, vyp_ClassNumber, 1, vbs_TEST_LIB, vyp_create, vyp_CLASS_COUNT );

// Registers the test tracers (vlfTestInit calls it).
void testTracersRegister();

// Answers every position with a fixed status and records what it was asked:
// each initTiling call, each evaluated position with the image size and the
// shared data handed over and taken back. Stored after the class header and
// version 1.00: text "status = " and the int32, binary the int32. Only
// evaluate, the tiling and the shared-data calls are provided, so every
// other optional operation keeps the interface's behaviour.
class vyp_RecordingTracer : public ebs_Class< vyp_RecordingTracer, vyp_ID_RECORDING_TRACER, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_RecordingTracer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    struct Tiling
    {
        int32 width, height;
        int32 x0, y0, xStep, yStep, xSteps, ySteps, flag;
        std::vector< ets_IntRect > regions;
    };
    struct Evaluation
    {
        ets_Float2DVec pos;
        int32 width, height;
    };

    vyp_RecordingTracer() = default;
    // The status; the logs start empty.
    vyp_RecordingTracer( const vyp_RecordingTracer& tracerA );
    vyp_RecordingTracer& operator=( const vyp_RecordingTracer& tracerA );

    EBS_DECLARE_EQUALITY( vyp_RecordingTracer )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Records the call, borrows an object from the way point's pool and
    // gives it back, and answers statusE (stage 1 and confidence 1 when it
    // accepts).
    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;
    void initTiling( const eim_ByteImage& srcA, int32 x0A, int32 y0A, int32 xStepA, int32 yStepA, int32 xStepsA,
                     int32 yStepsA, int32 flagA, const ets_IntRectArr& regionsA ) override;
    void attachSharedData( const ebs_Object& sharedDataA ) override { attachedE.push_back( &sharedDataA ); }
    void detachSharedData( const ebs_Object& sharedDataA ) override { detachedE.push_back( &sharedDataA ); }

    int32 statusE = 0;
    mutable std::vector< Tiling > tilingsE;
    mutable std::vector< Evaluation > evaluationsE;
    std::vector< const ebs_Object* > attachedE, detachedE;
};

// Finds a bright square (pixels at or above the threshold) with a dark notch
// in the middle of one side, near the way point: within searchRadiusE pixels
// of pos, at most maxSearchRadius (a stand-in bounds its own work, so that
// model data reach the costs of the library, not of the test tracer). It moves pos to the square's centre (the centroid of its bright
// pixels), sets l scale to log10( side / patch width ) with the side taken
// from the bright area and the notch, and roll to the direction of the
// notch in degrees: 0 with the notch up (towards -y), 90 with the notch
// towards +x. Fewer than minPixelsE bright pixels reject the position (-1).
// Its specs: trans dev searchRadiusE / 2, the reference distance
// between nodes 0 and 1 half the patch width; its reference graph those two
// nodes at a quarter and three quarters of the patch width, half-way down.
// Stored after the class header and version 1.00: text "patch size = " (the
// patch size object), "threshold = ", "search radius = ", "min pixels = ";
// binary the same in order.
class vyp_BlobTracer : public ebs_Class< vyp_BlobTracer, vyp_ID_BLOB_TRACER, vlf_Tracer >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vyp_BlobTracer::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_BlobTracer() = default;
    vyp_BlobTracer( const vyp_BlobTracer& ) = default;
    vyp_BlobTracer& operator=( const vyp_BlobTracer& ) = default;

    EBS_DECLARE_EQUALITY( vyp_BlobTracer )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    int32 evaluate( const eim_ByteImage& imageA, vlf_WayPoint& wayPointA ) const override;
    void getRefGraph( egp_SpatialGraph& graphA ) const override;
    void getSpecs( vlf_Specs& specsA ) const override;
    vlf_PatchSize sampleSize() const override { return patchSizeE; }

    static constexpr int32 maxSearchRadius = 24;

    vlf_PatchSize patchSizeE = vlf_PatchSize( 16, 16 );
    int32 thresholdE = 128;
    int32 searchRadiusE = 12;
    int32 minPixelsE = 8;
};

// A one-stage feature that accepts a patch whose mean grey value is at least
// half of 255: activity and confidence are that mean over 255. Only the
// operations a feature must have are provided; roll and mirror record their
// angle. Stored after the class header and version 1.00, no fields.
class vyp_MeanFeature : public ebs_Class< vyp_MeanFeature, vyp_ID_MEAN_FEATURE, vlf_Feature >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vyp_MeanFeature::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_MeanFeature() = default;
    vyp_MeanFeature( const vyp_MeanFeature& ) = default;
    vyp_MeanFeature& operator=( const vyp_MeanFeature& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    using vlf_Feature::opinion;
    float activity( const vlf_Patch& patchA ) const override;
    int32 opinion( const vlf_Patch& patchA, vlf_Opinion& opinionA ) const override;
    void roll( float angleA ) override { rollE = angleA; }
    void mirror( float angleA ) override { mirrorE = angleA; }

    float rollE = 0;
    float mirrorE = 0;
};

// The mean feature with pose specs of its own (specs() answers
// it; the setter keeps the interface's refusal). Stored after the class
// header and version 1.00: text "specs = " and the specs object,
// binary the object.
class vyp_SpecsFeature : public ebs_Class< vyp_SpecsFeature, vyp_ID_SPECS_FEATURE, vyp_MeanFeature >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vyp_SpecsFeature::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_SpecsFeature() = default;
    vyp_SpecsFeature( const vyp_SpecsFeature& ) = default;
    vyp_SpecsFeature& operator=( const vyp_SpecsFeature& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    using vlf_Feature::specs;
    const vlf_Specs& specs() const override { return specsE; }

    vlf_Specs specsE;
};

#endif
