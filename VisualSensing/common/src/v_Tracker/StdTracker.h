#ifndef VTR_STD_TRACKER_H
#define VTR_STD_TRACKER_H

#include "Basic/ObjectRef.h"
#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Rect.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/Detector.h"
#include "v_Detector/Record.h"
#include "v_Detector/Tracker.h"
#include "v_Tracker/ClassRegistry.h"
#include "v_Tracker/Filter.h"
#include "v_Tracker/Flow.h"
#include "v_Tracker/Range.h"
#include "v_Tracker/Revisor.h"
#include "v_Tracker/Tracker.h"

// The tracker of one face: the parts of a track (revisor, flow, filter) and
// the detector, paced by the caller's clock in seconds. It reports at most
// one track, always with id 0, and takes no hardware rectangles.
//
// process( image, time stamp, infos ), step by step:
// 1. without a detector it returns 0; a detector that is not a vde_Detector
//    raises ert_Error "...:\nwrong detector (%s) attached";
// 2. clock: a negative time stamp (no time) advances it by 1 / frame rate;
//    one below the clock first resets the tracker, then becomes the clock;
// 3. thr = max + ( min - max ) smoothness of graph sim thr, the detection
//    and revision intervals max + ( min - max ) quality of their ranges; a
//    detection is due when the confidence is 0 or below or the detection
//    interval lies behind the last detection;
// 4. a positive confidence is followed by the flow; a flow that loses the
//    face (0 or below), or no flow, revises;
// 5. otherwise a revision is due when the revision interval lies behind the
//    last revision, else a due detection runs, else the step ends in 8;
// 6. revise: without a revisor or graph nodes the confidence becomes -1;
//    else the revisor (handed the detector when it needs one) gives the
//    confidence, and its graph, when positive, replaces the face's when
//    less similar than thr; the revision time becomes the clock;
// 7. detect, when due or the confidence is 0 or below: the filter is reset,
//    the detector runs on the region with the scale, roll, pan and tilt
//    windows and the sensitivity (plus its offset), and the detection of
//    greatest confidence (the earliest of equal ones; none when the first
//    is negative) gives the confidence; its graph, when positive, replaces
//    the face's when the face was lost or they are less similar than thr
//    (the revision time becomes the clock); the detection time becomes the
//    clock. After 6 or 7 a positive confidence restarts the flow;
// 8. with a positive confidence the filter's graph replaces the face's when
//    more similar than thr (else the filter is reset) and infos get the face
//    (id 0, the confidence); otherwise the filter is reset, the confidence
//    becomes 0 and infos are emptied. Returns their count.
// A graph is adopted only from a step whose confidence is above 0 (a failed
// revision or detection leaves its output graph untouched). Errors of the
// detector and the parts pass through.
//
// Configuration (stored; copied by the typed assignment with conf thresh,
// the references as clones; no state): detector, revisor, flow, filter,
// graph sim thr, detection interval, revision interval, region, scale range,
// roll, pan and tilt ranges, detector sensitivity and its offset, quality
// (1), smoothness (0, also handed to the filter), frame rate (30).
//
// Stored form (class header, version 1.00): text one field a line, the
// labels padded to 22 characters ("detector =            ", "revision
// interval =   ") but the two sensitivity labels, padded to 30 ("detector
// sensitivity =        "); read in order, "region =" may be absent (the
// region then stays); binary every field in order. Reading refuses a frame
// rate that is not positive and finite (the stream's parse error; the clock
// adds its inverse) and hands the filter the smoothness read.
class vtr_StdTracker : public vtr_ScanTracker< vtr_StdTracker, vtr_ID_STD_TRACKER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_StdTracker::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* processSignature = "int32 vtr_StdTracker::process( const eim_Image& imageA, double "
                                                    "timeStampA, vde_TrackInfoArr& infoArrA ) const";
    using ebs_Class::operator=;

    vtr_StdTracker() = default;
    // The configuration; a fresh state.
    vtr_StdTracker( const vtr_StdTracker& trackerA );
    // Copies the configuration and conf thresh; the state stays.
    virtual vtr_StdTracker& operator=( const vtr_StdTracker& trackerA );
    ~vtr_StdTracker() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Clock 0, no detection or revision yet, confidence -1, the filter
    // reset.
    void reset() override;
    // (The setters of the region, the scale range, the windows, the
    // sensitivity and conf thresh, which the detector never gets, are the
    // shared ones.)
    int32 process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const override;
    // In [0, 1], else ert_Error "...:\nsmoothness out of range (allowed
    // range is 0.0 ... 1.0)", changing nothing; handed to the filter.
    // Whether a filter took it.
    bool setSmoothness( float smoothnessA ) override;
    // In [0, 1], else ert_Error "...:\nquality out of range (allowed range is
    // 0.0 ... 1.0)".
    bool setQuality( float qualityA ) override;

    // The state, for inspection.
    double clock() const { return clockE; }
    double confidence() const { return confidenceE; }
    double lastDetectionTime() const { return lastDetectionTimeE; }
    double lastRevisionTime() const { return lastRevisionTimeE; }
    const egp_SpatialGraph& graph() const { return graphE; }

    ebs_ObjectRef detectorE;
    ebs_ObjectRef revisorE;
    ebs_ObjectRef flowE;
    ebs_ObjectRef filterE;
    vtr_Range graphSimThrE;
    vtr_Range detectionIntervalE;
    vtr_Range revisionIntervalE;
    // (region, scale, roll, pan and tilt ranges, detector sensitivity and
    // its offset, quality, smoothness, frame rate: the shared settings)

private:
    void clear() const;
    // The confidence of the detection that the detector finds, its graph in
    // the work graph (0 for none).
    double detect( vde_Detector& detectorA, const eim_Image& imageA ) const;
    // The configuration but the references.
    void assignValues( const vtr_StdTracker& trackerA );

    mutable double clockE = 0;
    mutable egp_SpatialGraph graphE;
    mutable double lastDetectionTimeE = -3.4028234663852886e38;
    mutable double lastRevisionTimeE = -3.4028234663852886e38;
    mutable double confidenceE = -1.0;
    mutable vde_DetInfoArr detectionsE;
    mutable egp_SpatialGraph workE;
};

#endif
