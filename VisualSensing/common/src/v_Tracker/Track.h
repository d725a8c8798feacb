#ifndef VTR_TRACK_H
#define VTR_TRACK_H

#include "Basic/ObjectRef.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/Image.h"
#include "v_Detector/Detector.h"
#include "v_Detector/Record.h"
#include "v_Detector/TrackInfo.h"
#include "v_Tracker/ClassRegistry.h"
#include "v_Tracker/Filter.h"
#include "v_Tracker/Flow.h"
#include "v_Tracker/Range.h"
#include "v_Tracker/Revisor.h"

// A track follows one face from frame to frame for the multi-face tracker.
// Every operation of the interface raises ert_Error "...:\nfunction is not
// implemented in <class>" with its own signature, but the shared-data
// operations, which do nothing. Its equality answers whether the other
// object is a track; its assignment copies nothing. The operations come in
// this order.
class vtr_Track : public vde_Kind< vtr_Track, vtr_ID_TRACK >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vtr_Track::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vtr_Track() override = default;
    vtr_Track& operator=( const vtr_Track& ) { return *this; }

    // The current landmark graph.
    virtual const egp_SpatialGraph& graph() const;
    // The confidence as the tracker weighs it: above 0 while the face is
    // followed, else -1.
    virtual float confidence() const;
    // The time of the last start.
    virtual float timestamp() const;
    virtual int32 trackId() const;
    // The graph, the id and the confidence of the last step.
    virtual vde_TrackInfo trackInfo() const;
    virtual void quality( float qualityA );
    virtual void smoothness( float smoothnessA );
    virtual void timestamp( float timeA );
    // Starts the track on a detection with its confidence, at timeA (the
    // owner's unit), with the id; the detector is borrowed.
    virtual void init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                       float confidenceA, double timeA, int32 idA );
    // The same without following the face yet.
    virtual void initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                              float confidenceA, double timeA, int32 idA );
    // One step on the next frame; returns the confidence of the step.
    virtual float process( const eim_Image& imageA, double timeA );
    // A detection of the face, which may restart the track.
    virtual void inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double timeA );
    // Shared objects for the track's parts; nothing here.
    virtual void attachSharedData( const ebs_Object& sharedA );
    virtual void detachSharedData( const ebs_Object& sharedA );
    // trackInfo into an existing record, whose graph keeps its nodes when
    // the structure stays (so a tracker's frames need not allocate); the
    // base assigns trackInfo().
    virtual void trackInfo( vde_TrackInfo& infoA ) const;

protected:
    vtr_Track() = default;
    vtr_Track( const vtr_Track& ) = default;
};

// The track of three exchangeable parts: a revisor that re-finds the face
// with the owner's detector, a flow that moves the graph between frames and
// an optional filter that smooths it. It compares graphs by egp_graphSim
// against thr = max + ( min - max ) smoothness of graph sim thr (smoothness
// 0: the upper bound).
//
// process( image, t ), step by step (t in the owner's unit; the multi-face
// tracker counts frames):
// 1. no detector pointer (never started): ert_Error "...:\nno detector
//    pointer set";
// 2. while the current confidence is above 0 the flow moves the graph; its
//    result f (a value that is not finite counts as 0) leaves the current
//    confidence at the base confidence when above 0, else makes it base f;
// 3. the revisor runs when the flow ran and the confidence fell to 0 or
//    below, or when t - the start time <= 2.0 (double); its result r > 0
//    restores the current confidence to the base one, and its graph
//    replaces the track's (and restarts the flow) when their similarity is
//    below thr; r <= 0 becomes both confidences;
// 4. with a confidence above 0 the filter's graph replaces the track's when
//    their similarity is above thr, else the filter is reset; with one of 0
//    or below the filter is reset;
// 5. the current confidence is returned.
//
// init starts the track: the revisor gets the detector, the start time, the
// graph, both confidences and the id are set and the flow starts on the
// graph; initDormant leaves the flow alone. inject is ignored while the
// current confidence is not negative and the injected graph's similarity is
// at least thr; otherwise it restarts the track on it without a new id or
// detector and resets the filter. All three raise ert_Error "...:\nno
// revisor\n" and "...:\nno flow\n" (their own signatures; inject needs only
// the flow) before they change anything; so does process when a step needs
// a part that is missing. A part of another class raises the reference's
// "cannot cast" error.
//
// confidence() is the base confidence while the current one is above 0,
// else -1; trackInfo() reports the current one unclamped (0 for a fresh
// track). Configuration (stored, copied by the typed assignment and so by
// clone): revisor, flow, filter (each reference a clone), graph sim thr,
// revision interval and quality (stored only), smoothness (also handed to
// the filter). The state (start time -FLT_MAX, detector, graph, both
// confidences, id) is never stored or copied: a clone is a fresh track.
//
// Stored form (class header, version 1.01): text "revisor =           ",
// "flow =              ", "filter =            " (references),
// "graph sim thr =     ", "revision interval = " (ranges), "quality =
// ", "smoothness =        ", each value in column 21 and each field a line,
// read in that order; binary the same fields. Binary data of version 1.00
// carries the version record twice. After reading the filter, when present,
// gets the smoothness read.
//
// After its first steps a track without a revision and with a filter that
// allocates nothing allocates nothing per frame; the parts' work graphs are
// kept in the track.
class vtr_StdTrack : public vde_Kind< vtr_StdTrack, vtr_ID_STD_TRACK, vtr_Track >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vtr_StdTrack::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vtr_StdTrack() = default;
    // The configuration; a fresh state.
    vtr_StdTrack( const vtr_StdTrack& trackA );
    // Copies the configuration; the state stays.
    virtual vtr_StdTrack& operator=( const vtr_StdTrack& trackA );
    ~vtr_StdTrack() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    const egp_SpatialGraph& graph() const override { return graphE; }
    float confidence() const override { return currentConfidenceE > 0 ? baseConfidenceE : -1.0f; }
    float timestamp() const override { return float( initTimeE ); }
    int32 trackId() const override { return idE; }
    vde_TrackInfo trackInfo() const override;
    void trackInfo( vde_TrackInfo& infoA ) const override;
    void quality( float qualityA ) override { qualityE = qualityA; }
    // Stores the smoothness and hands it to the filter when present.
    void smoothness( float smoothnessA ) override;
    void timestamp( float timeA ) override { initTimeE = double( timeA ); }
    void init( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA,
               double timeA, int32 idA ) override;
    void initDormant( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                      float confidenceA, double timeA, int32 idA ) override;
    float process( const eim_Image& imageA, double timeA ) override;
    void inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float confidenceA, double timeA ) override;
    // Forwarded to the revisor and the flow, each when present.
    void attachSharedData( const ebs_Object& sharedA ) override;
    void detachSharedData( const ebs_Object& sharedA ) override;

    // The state, for inspection.
    float baseConfidence() const { return baseConfidenceE; }
    float currentConfidence() const { return currentConfidenceE; }
    double initTime() const { return initTimeE; }
    vde_Detector* detector() const { return detectorE; }
    // The similarity threshold of the current smoothness.
    float threshold() const { return graphSimThrE.between( smoothnessE ); }

    ebs_ObjectRef revisorE;
    ebs_ObjectRef flowE;
    ebs_ObjectRef filterE;
    vtr_Range graphSimThrE;
    vtr_Range revisionIntervalE;
    float qualityE = 0.5f;
    float smoothnessE = 0.1f;

private:
    // The parts: null when the reference is empty; another class raises the
    // reference's "cannot cast".
    vtr_Revisor* revisor() const;
    vtr_Flow* flow() const;
    vtr_Filter* filter() const;
    // The parts a start needs, or the errors that name signatureA.
    vtr_Revisor& neededRevisor( const char* signatureA ) const;
    vtr_Flow& neededFlow( const char* signatureA ) const;
    // init and initDormant.
    void start( vde_Detector* detectorPtrA, const eim_Image& imageA, const egp_SpatialGraph& graphA,
                float confidenceA, double timeA, int32 idA, bool followA, const char* signatureA );

    double initTimeE = -3.4028234663852886e38;
    vde_Detector* detectorE = nullptr;
    egp_SpatialGraph graphE;
    float baseConfidenceE = 0;
    float currentConfidenceE = 0;
    int32 idE = 0;
    // What the revisor and the filter write.
    egp_SpatialGraph workE;
};

#endif
