#ifndef TESTS_TEST_DETECTORS_H
#define TESTS_TEST_DETECTORS_H

#include <string>
#include <vector>

#include "support/TestTracers.h"
#include "v_Detector/Detector.h"
#include "v_LandmarkDetector/Detector.h"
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

#endif
