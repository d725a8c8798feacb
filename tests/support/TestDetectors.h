#ifndef TESTS_TEST_DETECTORS_H
#define TESTS_TEST_DETECTORS_H

#include <string>
#include <utility>
#include <vector>

#include "support/TestTracers.h"
#include "GraphPoints/GraphMetric.h"
#include "v_Detector/Detector.h"
#include "v_Detector/LandmarkParts.h"
#include "v_Detector/Tracker.h"
#include "v_Tracker/Filter.h"
#include "v_Tracker/Flow.h"
#include "v_Tracker/Revisor.h"
#include "v_LandmarkDetector/Detector.h"
#include "v_Tracker/ScalarFilter.h"
#include "v_Tracker/Track.h"

// A detector that records every call made to it, in order, with its
// arguments, and answers with a fixed list of detections: process appends
// answersE; detectionToGraph places two nodes (ids 0 and 1) at the
// detection's upper-left corner and 16 times its scale to the right of it,
// with the pose of its angles (convention 1) as the principal matrix, and
// succeeds unless refuseGraphsE is set. Every setter answers true. Stored
// after the class header and version 1.00: text "answers = " and the
// detection array object, binary the object. The call log is not stored or
// copied.
class vyp_RecordingDetector : public ebs_Class< vyp_RecordingDetector, vyp_ID_RECORDING_DETECTOR, vde_Detector >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_RecordingDetector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    // One call: the operation's name and its arguments as numbers (a region
    // as xMin, yMin, xMax, yMax; an image as its width and height; a
    // detection as uls x, y, z and act).
    struct Call
    {
        std::string name;
        std::vector< double > args;
        bool operator==( const Call& ) const = default;
    };

    vyp_RecordingDetector() = default;
    vyp_RecordingDetector( const vyp_RecordingDetector& detectorA );
    vyp_RecordingDetector& operator=( const vyp_RecordingDetector& detectorA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    int32 patchWidth() const override { return 16; }
    int32 patchHeight() const override { return 16; }
    using vde_Detector::process;
    int32 process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const override;
    bool setDistanceRange( float minA, float maxA ) override;
    bool setRollRange( float startA, float widthA ) override;
    bool setPanRange( float startA, float widthA ) override;
    bool setTiltRange( float startA, float widthA ) override;
    bool setQuadrant( int32 quadrantA ) override;
    bool setHwRegions( const ert_TmplList< ets_IntRect >& regionsA, const ert_TmplList< int32 >& rollsA ) override;
    bool setSensitivity( float sensitivityA ) override;
    bool setConfThresh( float threshA ) override;
    bool setMaxObjects( int32 maxObjectsA ) override;
    bool addExclusion( const ets_IntRect& regionA ) override;
    bool clearExclusions() override;
    using vde_Detector::detectionToGraph;
    bool detectionToGraph( const vde_DetInfo& infoA, egp_SpatialGraph& graphA ) const override;

    vde_DetInfoArr answersE;
    bool refuseGraphsE = false;
    mutable std::vector< Call > callsE;
};

// A scalar filter that passes its measurements through and logs every call
// in one log that all of them share (tests run on one thread): reset,
// update (the time, the value and the weight; the two-argument form logs
// the base's forwarding, weight 1) and predict, each with the filter's tag.
// update returns the value plus offsetE, predict the last value plus
// offsetE. Stored after the class header and version 1.00: text "tag = "
// and "offset = ", binary the int32 and the float; the typed assignment
// copies both.
class vyp_RecordingScalarFilter
    : public ebs_Class< vyp_RecordingScalarFilter, vyp_ID_RECORDING_SCALAR_FILTER, vtr_ScalarFilter >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_RecordingScalarFilter::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    struct Entry
    {
        int32 tag;
        std::string call;
        double time;
        float value, weight;
    };
    static std::vector< Entry >& log();

    vyp_RecordingScalarFilter() = default;
    explicit vyp_RecordingScalarFilter( int32 tagA, float offsetA = 0 ) : tagE( tagA ), offsetE( offsetA ) {}
    vyp_RecordingScalarFilter( const vyp_RecordingScalarFilter& filterA );
    vyp_RecordingScalarFilter& operator=( const vyp_RecordingScalarFilter& filterA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void reset() override;
    float update( double timeA, float valueA ) override;
    float update( double timeA, float valueA, float weightA ) override;
    float predict( double timeA ) const override;

    int32 tagE = 0;
    float offsetE = 0;
    float lastE = 0;
};

// A tracker that answers scripted track lists and records how it is
// driven: the k-th call of process (counted from 0, reset starts again)
// answers script k modulo the number of scripts (no tracks without
// scripts). A scripted track is an id, a confidence, a centre (x, y) and a
// roll in degrees; its graph holds nodes 0 and 1 at (x - 8, y) and (x + 8,
// y), with the pose (0, 0, roll) of convention 1 as its principal matrix.
// Every call is logged in order with its arguments: process with the
// image's width, height and image type and the time stamp; each setter with
// its numbers (a region as xMin, yMin, xMax, yMax); setHwResult with the
// block's count and the values it announces, at most 800 (no numbers for a
// null block); attachSharedData and detachSharedData with the object's class
// id. Every setter answers true. Stored after the class header and version
// 1.00: text "frames = " and the count, then per script "tracks = " and the
// count and per track "track = id conf x y roll", one line each; binary
// the same numbers (int32 counts and ids, floats). The log and the frame
// count are neither stored nor copied.
class vyp_RecordingTracker : public ebs_Class< vyp_RecordingTracker, vyp_ID_RECORDING_TRACKER, vde_Tracker >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_RecordingTracker::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;
    using Call = vyp_RecordingDetector::Call;

    struct Track
    {
        int32 id;
        float conf, x, y, roll;
    };

    vyp_RecordingTracker() = default;
    vyp_RecordingTracker( const vyp_RecordingTracker& trackerA );
    vyp_RecordingTracker& operator=( const vyp_RecordingTracker& trackerA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void reset() override;
    int32 process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const override;
    bool setRegion( const ets_IntRect& regionA ) override;
    bool setDistanceRange( float minA, float maxA ) override;
    bool setRollRange( float startA, float widthA ) override;
    bool setPanRange( float startA, float widthA ) override;
    bool setTiltRange( float startA, float widthA ) override;
    bool setSensitivity( float sensitivityA ) override;
    bool setConfThresh( float threshA ) override;
    bool setHwResult( const float* blockA ) override;
    bool setSmoothness( float smoothnessA ) override;
    bool setQuality( float qualityA ) override;
    void attachSharedData( const ebs_Object& sharedA ) override;
    void detachSharedData( const ebs_Object& sharedA ) override;

    std::vector< std::vector< Track > > scriptsE;
    mutable int32 framesE = 0;
    mutable std::vector< Call > callsE;
};

// Stand-ins for a track's parts that answer by script and log every call in
// one log that all of them share (tests run on one thread): "flow.init"
// with the first node's x, "flow.process", "revisor.setDetector" (1 for a
// detector, 0 for none), "revisor.process", "filter.process" with the
// confidence and the time, "filter.reset", "filter.smoothness" with the
// value. The script (answers and shifts) is copied by the typed
// assignment, so clones answer alike; the answer counters are not. Stored
// after the class header and version 1.00 alone.
struct vyp_PartCall
{
    std::string call;
    std::vector< double > args;
    bool operator==( const vyp_PartCall& ) const = default;
};
std::vector< vyp_PartCall >& vyp_partLog();

// Answers resultsE one after the other (the last one again after the end;
// 1 when there are none) and writes the graph of init shifted in x by
// shiftE times the number of steps since init, first step 1; before its
// first init it leaves the graph as it is.
class vyp_ScriptedFlow : public ebs_Class< vyp_ScriptedFlow, vyp_ID_SCRIPTED_FLOW, vtr_Flow >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vyp_ScriptedFlow::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_ScriptedFlow() = default;
    vyp_ScriptedFlow( const vyp_ScriptedFlow& flowA );
    vyp_ScriptedFlow& operator=( const vyp_ScriptedFlow& flowA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const override;
    float process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const override;

    std::vector< float > resultsE;
    float shiftE = 1;

private:
    mutable egp_SpatialGraph startE;
    mutable bool startedE = false;
    mutable int32 stepsE = 0;
    mutable size_t answeredE = 0;
};

// Answers resultsE one after the other (the last again after the end; 1
// without any); a positive answer writes the input graph shifted in x by
// shiftE. It needs a detector when needsDetectorE is set.
class vyp_ScriptedRevisor : public ebs_Class< vyp_ScriptedRevisor, vyp_ID_SCRIPTED_REVISOR, vtr_Revisor >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_ScriptedRevisor::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_ScriptedRevisor() = default;
    vyp_ScriptedRevisor( const vyp_ScriptedRevisor& revisorA );
    vyp_ScriptedRevisor& operator=( const vyp_ScriptedRevisor& revisorA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    bool needsDetector() const override { return needsDetectorE; }
    void setDetector( vde_Detector* detectorA ) override;
    vde_Detector* detector() const override { return detectorE; }
    float process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA ) const override;

    std::vector< float > resultsE;
    float shiftE = 0;
    bool needsDetectorE = false;

private:
    vde_Detector* detectorE = nullptr;
    mutable size_t answeredE = 0;
};

// Writes the input graph shifted in x by shiftE and answers the confidence.
class vyp_ScriptedFilter : public ebs_Class< vyp_ScriptedFilter, vyp_ID_SCRIPTED_FILTER, vtr_Filter >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_ScriptedFilter::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_ScriptedFilter() = default;
    vyp_ScriptedFilter( const vyp_ScriptedFilter& filterA );
    vyp_ScriptedFilter& operator=( const vyp_ScriptedFilter& filterA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void reset() override;
    float process( float confidenceA, double timeStampA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA ) const override;
    float predict( double timeA, egp_SpatialGraph& outGraphA ) const override;
    void smoothness( float smoothnessA ) override;

    float shiftE = 0;
};

// A track for the trackers' tests: init, initDormant and inject take the
// graph and the confidence (inject always), process moves the graph by
// shiftE in x and keeps the confidence unless script() names one for the
// track's id (the value is then taken, and stays). confidence() is the
// confidence when above 0, else -1; trackInfo reports it unclamped. Every
// call goes to the shared log with the id, the time, the confidence and the
// first node's x (quality and smoothness with their value as the
// confidence). Stored after the class header and version 1.00; the typed
// assignment copies shiftE.
class vyp_RecordingTrack : public ebs_Class< vyp_RecordingTrack, vyp_ID_RECORDING_TRACK, vtr_Track >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_RecordingTrack::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    struct Entry
    {
        std::string call;
        int32 id;
        double time;
        float confidence, x;
        bool operator==( const Entry& ) const = default;
    };
    static std::vector< Entry >& log();
    // The confidence that the next process of a track gives, by id.
    static std::vector< std::pair< int32, float > >& script();

    vyp_RecordingTrack() = default;
    vyp_RecordingTrack( const vyp_RecordingTrack& trackA );
    vyp_RecordingTrack& operator=( const vyp_RecordingTrack& trackA );

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    const egp_SpatialGraph& graph() const override { return graphE; }
    float confidence() const override { return confidenceE > 0 ? confidenceE : -1.0f; }
    float timestamp() const override { return float( timeE ); }
    int32 trackId() const override { return idE; }
    vde_TrackInfo trackInfo() const override;
    void trackInfo( vde_TrackInfo& infoA ) const override;
    void quality( float qualityA ) override;
    void smoothness( float smoothnessA ) override;
    void timestamp( float timeA ) override { timeE = timeA; }
    void init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA,
               double timeA, int32 idA ) override;
    void initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                      float confidenceA, double timeA, int32 idA ) override;
    float process( const eim_Image& imageA, double timeA ) override;
    void inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double timeA ) override;
    void attachSharedData( const ebs_Object& sharedA ) override;
    void detachSharedData( const ebs_Object& sharedA ) override;

    float shiftE = 0;

private:
    void note( const char* callA, double timeA ) const;

    egp_SpatialGraph graphE;
    float confidenceE = 0;
    double timeE = 0;
    int32 idE = 0;
    vde_Detector* detectorE = nullptr;
};

// A landmark detector that provides nothing of its own: every operation
// keeps the interface's default, with the messages naming this class.
class vyp_PlainLandmarkDetector
    : public ebs_Class< vyp_PlainLandmarkDetector, vyp_ID_PLAIN_LANDMARK_DETECTOR, vtp_Detector >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_PlainLandmarkDetector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;
};

// Stand-ins for the parts of the landmarker module, one operation each. Each
// call goes to the shared part log (vyp_partLog) with its numbers, so the
// order of the parts shows; the typed assignments copy the fields below.

// Writes the input graph moved by shiftE into the output graph and answers
// confidenceE. Logs "local.process" with the frame's width, height and image
// type and 1 when the two graphs are one object. Stored after the class
// header and version 1.00: text "shift = " and the vector, "confidence = "
// and the float, one line each; binary the three floats and the float.
class vyp_ShiftLocalDetector : public ebs_Class< vyp_ShiftLocalDetector, vyp_ID_SHIFT_LOCAL_DETECTOR, vde_LocalDetector >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_ShiftLocalDetector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_ShiftLocalDetector() = default;
    vyp_ShiftLocalDetector( const ets_Float3DVec& shiftA, float confidenceA ) : shiftE( shiftA ), confidenceE( confidenceA ) {}
    vyp_ShiftLocalDetector( const vyp_ShiftLocalDetector& ) = default;
    vyp_ShiftLocalDetector& operator=( const vyp_ShiftLocalDetector& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    float process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA ) const override;

    ets_Float3DVec shiftE;
    float confidenceE = 0;
};

// Scales every node position by scaleE about the origin. Logs
// "operator.process" with the node count. Stored after the class header
// and version 1.00: text "scale = " and the float, binary the float.
class vyp_ScaleGraphOperator : public ebs_Class< vyp_ScaleGraphOperator, vyp_ID_SCALE_GRAPH_OPERATOR, egp_GraphOperator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_ScaleGraphOperator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_ScaleGraphOperator() = default;
    explicit vyp_ScaleGraphOperator( float scaleA ) : scaleE( scaleA ) {}
    vyp_ScaleGraphOperator( const vyp_ScaleGraphOperator& ) = default;
    vyp_ScaleGraphOperator& operator=( const vyp_ScaleGraphOperator& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void process( egp_SpatialGraph& graphA ) const override;

    float scaleE = 1;
};

// Fills the matrix with matE. Logs "pose.estimate" with the nine elements of
// the matrix handed in, then the first node's x. Stored after the class
// header and version 1.00: text "matrix = " and the matrix object, binary
// the object.
class vyp_FixedPoseEstimator : public ebs_Class< vyp_FixedPoseEstimator, vyp_ID_FIXED_POSE_ESTIMATOR, vde_PoseEstimator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_FixedPoseEstimator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_FixedPoseEstimator() = default;
    explicit vyp_FixedPoseEstimator( const ets_Float3DMat& matA ) : matE( matA ) {}
    vyp_FixedPoseEstimator( const vyp_FixedPoseEstimator& ) = default;
    vyp_FixedPoseEstimator& operator=( const vyp_FixedPoseEstimator& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void estimate( const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_Float3DMat& matA ) const override;

    ets_Float3DMat matE;
};

// Answers ( centre x, centre y, frame width, ambientE ), the centre that of
// all nodes. Logs "light.estimate" with the first node's x. Stored after the
// class header and version 1.00: text "ambient = " and the float, binary the
// float.
class vyp_CentreLightEstimator
    : public ebs_Class< vyp_CentreLightEstimator, vyp_ID_CENTRE_LIGHT_ESTIMATOR, vde_LightEstimator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_CentreLightEstimator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_CentreLightEstimator() = default;
    explicit vyp_CentreLightEstimator( float ambientA ) : ambientE( ambientA ) {}
    vyp_CentreLightEstimator( const vyp_CentreLightEstimator& ) = default;
    vyp_CentreLightEstimator& operator=( const vyp_CentreLightEstimator& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    ets_FloatVec estimate( const eim_Image& imageA, const egp_SpatialGraph& graphA ) const override;

    float ambientE = 0;
};

// Answers a copy of the graph with every node at ( 0, 0, 1 ). Logs
// "surface.estimate" with the first node's x. Stored after the class header
// and version 1.00 alone.
class vyp_NormalSurfaceEstimator
    : public ebs_Class< vyp_NormalSurfaceEstimator, vyp_ID_NORMAL_SURFACE_ESTIMATOR, vde_SurfaceEstimator >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vyp_NormalSurfaceEstimator::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vyp_NormalSurfaceEstimator() = default;
    vyp_NormalSurfaceEstimator( const vyp_NormalSurfaceEstimator& ) = default;
    vyp_NormalSurfaceEstimator& operator=( const vyp_NormalSurfaceEstimator& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    egp_SpatialGraph estimate( const egp_SpatialGraph& graphA ) const override;
};

#endif
