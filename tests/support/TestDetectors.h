#ifndef TESTS_TEST_DETECTORS_H
#define TESTS_TEST_DETECTORS_H

#include <string>
#include <vector>

#include "support/TestTracers.h"
#include "v_Detector/Detector.h"
#include "v_Detector/Tracker.h"
#include "v_Tracker/ScalarFilter.h"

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

#endif
