#ifndef VTR_MULTI_TRACKER_H
#define VTR_MULTI_TRACKER_H

#include "Basic/ObjectPtr.h"
#include "Basic/ObjectRef.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplList.h"
#include "GraphPoints/SpatialGraph.h"
#include "Tensor/Rect.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/Detector.h"
#include "v_Detector/Tracker.h"
#include "v_Tracker/ClassRegistry.h"
#include "v_Tracker/Range.h"
#include "v_Tracker/Track.h"
#include "v_Tracker/Tracker.h"

// The tracker of any number of faces: each face is a track cloned from the
// prototype track, and the detector runs only where the camera's hardware
// face detector reports a face that no track covers.
//
// process( image, time stamp, infos ), step by step:
// 1. without a detector it returns 0 and changes nothing; a detector that is
//    not a vde_Detector raises ert_Error "...:\nwrong detector (%s)
//    attached";
// 2. clock: a time stamp >= 0 below the clock first resets the tracker, then
//    becomes the clock; a negative one (no time) advances it by 1/15 s;
// 3. the frame counter advances (frame 0 first) and every track steps with
//    the frame number as its time;
// 4. coverage, with hardware rectangles and a blind region: each track of
//    confidence() above 0 covers the rectangle (first best, counted once)
//    whose overlap with the core of its face box (0.6 of its width and
//    height about its centre) over their bounding rectangle is largest
//    above 0.2; without a blind region nothing is covered;
// 5. schedule: no run while every rectangle is covered; a whole run
//    (quadrant -1) when it is urgent (fewer than 5 covered, or an uncovered
//    rectangle larger than the smallest covered one) and the last run lies
//    more than 4 frames back; otherwise a run of quadrant (frame / 4) mod 4
//    on every fourth frame;
// 6. set-up, in this order: setHwRegions with the uncovered rectangles and
//    their rolls, setDistanceRange from their widths (the largest; the
//    smallest / 4, at least 20), setQuadrant, setRollRange, setPanRange and
//    setTiltRange (min, max - min), setSensitivity (sensitivity + offset),
//    setConfThresh; then, with a blind region and when clearExclusions
//    answers true, addExclusion for each live track's face box and, when
//    something is covered, for each cell of the scan that stays away from
//    the uncovered rectangles (the run then counts as one with exclusions);
// 7. the run on the region; afterwards setHwRegions with empty lists and
//    clearExclusions;
// 8. the detections become graphs (detectionToGraph; none when the first
//    detection is negative; a detection without a graph takes no part);
//    they are matched to the tracks greedily by egp_graphSim (largest pair
//    first, ties to the earlier detection and track, nothing at or below 0
//    and nothing below match graph sim thr) and injected, at the frame
//    number; unmatched tracks are deleted after a run without exclusions,
//    else only those of confidence() below 0; every unmatched detection
//    starts a clone of the prototype with the next id (wrapping from
//    2147483647 to 0), which gets the shared data;
// 9. of two tracks whose graphs have as many nodes and a plain similarity
//    above identity graph sim thr the later one is deleted; infos get each
//    track's trackInfo and the count is returned; without tracks, infos get
//    the detections of the last run (id -1, graph and confidence from
//    detectionToGraph) and 1 is returned.
// Errors of the tracks and the detector pass through and leave the step
// incomplete.
//
// Configuration (stored; copied by the typed assignment with conf thresh,
// references as clones): detector, track (the prototype), match graph sim
// thr, identity graph sim thr, detection interval (stored only), region,
// blind region (a vde_BoxParam), scale range (set only), roll, pan and
// tilt ranges, detector sensitivity and its offset, quality and smoothness
// (handed to the prototype), frame rate (stored only). The typed
// assignment resets the tracker (its tracks borrow the detector it
// replaces).
//
// Stored form (class header, version 1.00): text one field a line, each
// label padded to 30 characters ("detector =                    ",
// "detector sensitivity offset = "), read in order; "region =" may be
// absent (the region then stays); binary every field in order. Reading
// refuses a model without a prototype track and then hands it quality and
// smoothness. A tracker made by vtr_create has none: its setters skip it,
// and a frame that would start a track raises ert_Error "...:\nno prototype
// track".
//
// After its first frames a frame without a detector run allocates nothing
// when the tracks allocate nothing and the caller's list keeps its records.
class vtr_MultiTracker : public vtr_ScanTracker< vtr_MultiTracker, vtr_ID_MULTI_TRACKER >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_MultiTracker::operator=( const ebs_Object& objectA ) :";
    static constexpr const char* processSignature = "int32 vtr_MultiTracker::process( const eim_Image& imageA, double "
                                                    "timeStampA, vde_TrackInfoArr& infoArrA ) const";
    using ebs_Class::operator=;

    vtr_MultiTracker() = default;
    // The configuration; no state.
    vtr_MultiTracker( const vtr_MultiTracker& trackerA );
    // Copies the configuration and conf thresh, then resets.
    virtual vtr_MultiTracker& operator=( const vtr_MultiTracker& trackerA );
    ~vtr_MultiTracker() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Clock 0, every track deleted, ids from 0; the frame counter runs on.
    void reset() override;
    int32 process( const eim_Image& imageA, double timeStampA, vde_TrackInfoArr& infoArrA ) const override;
    // Replaces the hardware rectangles: element 1 holds the count of values
    // (a count that is not finite, negative or beyond int32 gives none),
    // eight a rectangle from element 2 (xMin, yMin, xMax, yMax, roll, three
    // unread), each truncated toward zero; a rectangle with a value that is
    // not finite or beyond int32, or that is empty or inverted, is dropped.
    // Null clears them. The block is read during the call only.
    bool setHwResult( const float* blockA ) override;
    // In [0, 1], else ert_Error "...:\nsmoothness out of range (allowed
    // range is 0.0 ... 1.0)" (quality likewise), changing nothing; handed to
    // the prototype.
    bool setSmoothness( float smoothnessA ) override;
    bool setQuality( float qualityA ) override;
    // Forwarded to the detector and the prototype; remembered for new
    // tracks (detach forgets it when it is the one remembered).
    void attachSharedData( const ebs_Object& sharedA ) override;
    void detachSharedData( const ebs_Object& sharedA ) override;

    // The state, for inspection.
    int32 trackCount() const { return tracksE.count(); }
    const vtr_Track& track( int32 indexA ) const;
    int32 frameCounter() const { return frameCounterE; }
    int32 lastDetectionFrame() const { return lastDetectionFrameE; }
    double clock() const { return clockE; }
    int32 nextId() const { return nextIdE; }
    const vde_DetInfoArr& detections() const { return detectionsE; }
    const ert_TmplArr< ets_IntRect >& hwRects() const { return hwRectsE; }
    const ert_TmplArr< int32 >& hwRolls() const { return hwRollsE; }
    // The ids of the next tracks start here (the ids wrap to 0 after
    // 2147483647).
    void nextId( int32 idA ) { nextIdE = idA; }

    ebs_ObjectRef detectorE;
    ebs_ObjectRef trackE;
    float matchGraphSimThrE = 0;
    float identityGraphSimThrE = 0;
    vtr_Range detectionIntervalE;
    // (region: the shared settings)
    ebs_ObjectRef blindRegionE;
    // (scale, roll, pan and tilt ranges, detector sensitivity and its
    // offset, quality, smoothness, frame rate: the shared settings)

    // The cells of rectA that stay away from the hardware rectangles not
    // marked covered: quadrants (top left, top right, bottom left, bottom
    // right about the centre, (min + max) >> 1) that meet such a rectangle
    // are split again, and dropped once narrower or lower than 50; appended
    // to cellsA in order.
    static void scanRegions( const ert_TmplArr< ets_IntRect >& hwRectsA, const ert_TmplArr< bool >& coveredA,
                             const ets_IntRect& rectA, ert_TmplArr< ets_IntRect >& cellsA );

private:
    // The configuration but the references.
    void assignValues( const vtr_MultiTracker& trackerA );
    // The prototype (null when none).
    vtr_Track* prototype() const;
    // The blind region (null when none).
    const vde_BoxParam* blindRegion() const;
    vtr_Track& trackAt( int32 indexA ) const;
    void clear() const;
    // The face box of a graph under the blind region.
    ets_IntRect faceBox( const vde_BoxParam& blindA, const egp_SpatialGraph& graphA ) const;
    // Marks the covered rectangles; returns their count.
    int32 cover() const;
    // The quadrant of this frame's run, -2 for none.
    int32 schedule( int32 coveredA ) const;
    // Sets up the detector and runs it; true when the run had exclusions.
    bool run( vde_Detector& detectorA, const eim_Image& imageA, int32 quadrantA, int32 coveredA ) const;
    // Matching, deletion and new tracks after a run.
    void update( vde_Detector& detectorA, const eim_Image& imageA, bool exclusionsA ) const;
    void removeDuplicates() const;
    void report( vde_Detector& detectorA, const eim_Image& imageA, vde_TrackInfoArr& infoArrA ) const;

    mutable int32 frameCounterE = -1;
    mutable int32 lastDetectionFrameE = -5;
    mutable double clockE = 0;
    mutable vde_DetInfoArr detectionsE;
    mutable ert_TmplList< ebs_ObjectPtr > tracksE;
    mutable int32 nextIdE = 0;
    const ebs_Object* sharedE = nullptr;
    ert_TmplArr< ets_IntRect > hwRectsE;
    ert_TmplArr< int32 > hwRollsE;
    // Scratch of the frames, kept so that they allocate nothing.
    mutable ert_TmplArr< bool > coveredE;
    mutable ert_TmplArr< ets_IntRect > cellsE;
    mutable ert_TmplArr< egp_SpatialGraph > graphsE;
    mutable ert_TmplArr< float > confidencesE;
    mutable ert_TmplArr< bool > usableE;
    mutable ert_TmplArr< bool > matchedE;
    mutable ert_TmplArr< float > simsE;
};

#endif
