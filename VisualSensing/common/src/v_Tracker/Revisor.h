#ifndef VTR_REVISOR_H
#define VTR_REVISOR_H

#include "GraphPoints/SpatialGraph.h"
#include "Image/Image.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/Detector.h"
#include "v_Detector/Record.h"
#include "v_Detector/RefDistance.h"
#include "v_Tracker/ClassRegistry.h"

// A revisor re-finds a tracked face when the frame-to-frame flow is not to
// be trusted: right after a track starts, when the flow loses the face, or
// when a tracker's revision interval has passed. The operations come in
// this order; the base answers that it needs no detector, has none, ignores
// a detector, a sensitivity and shared data. Its equality answers whether
// the other object is a revisor; its assignment copies nothing.
class vtr_Revisor : public vde_Kind< vtr_Revisor, vtr_ID_REVISOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_Revisor::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vtr_Revisor() override = default;
    vtr_Revisor& operator=( const vtr_Revisor& ) { return *this; }

    // Whether process runs the owner's detector (set with setDetector).
    virtual bool needsDetector() const;
    // The borrowed detector; null in the base.
    virtual vde_Detector* detector() const;
    // Replaces the borrowed detector (never owned, never deleted); the base
    // ignores it.
    virtual void setDetector( vde_Detector* detectorA );
    // Re-finds the face of inGraphA in the image. A positive result is the
    // confidence of the revised graph written to outGraphA; a negative one
    // means the face was not found and outGraphA is left as it was (-1:
    // rejected). A result of exactly 0 (an answer of no confidence) may
    // still have placed the graph. outGraphA may be inGraphA.
    virtual float process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                           egp_SpatialGraph& outGraphA ) const = 0;
    // Whether the revisor takes a sensitivity; the base answers false.
    virtual bool setSensitivity( float sensitivityA );
    // Shared objects (such as network scratch data) for the revisor's
    // parts; the base does nothing.
    virtual void attachSharedData( const ebs_Object& sharedA );
    virtual void detachSharedData( const ebs_Object& sharedA );

protected:
    vtr_Revisor() = default;
    vtr_Revisor( const vtr_Revisor& ) = default;
};

// The revisor that runs the owner's detector in a window around the tracked
// face, restricted to the face's size, roll and pan, and returns the best
// detection as the revised graph.
//
// Configuration (stored, copied by the typed assignment and so by clone):
// region, the box parameters that give the search window from a graph;
// ref distance, the node distance that measures the face size; size
// ratio, the size factor allowed around it (the distance range is
// [d / sqrt( ratio ), d sqrt( ratio )]); roll range and pan range, the
// widths in degrees of the angle windows centred on the graph's pose;
// sensitivity, stored only. The detector is borrowed: set by the owner,
// kept by the assignment, never stored; a clone has none.
//
// Stored form (class header, version 1.01): text "region =       " and
// "ref distance = " with the objects, "size ratio =   ", "roll range =   ",
// "pan range =    ", "sensitivity =  " with the floats, one line each, read
// in that order; binary the same fields. Data of version 1.00 has no ref
// distance, which then keeps its default (nodes 0 and 1).
//
// Threads: process fills a work list and configures the detector; one
// revisor and its detector serve one thread at a time.
class vtr_ScanRevisor : public vde_Kind< vtr_ScanRevisor, vtr_ID_SCAN_REVISOR, vtr_Revisor >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_ScanRevisor::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vtr_ScanRevisor() = default;
    // The configuration; no detector.
    vtr_ScanRevisor( const vtr_ScanRevisor& revisorA );
    // Copies the six stored fields; the detector stays.
    vtr_ScanRevisor& operator=( const vtr_ScanRevisor& revisorA );
    ~vtr_ScanRevisor() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // True.
    bool needsDetector() const override { return true; }
    vde_Detector* detector() const override { return detectorE; }
    void setDetector( vde_Detector* detectorA ) override { detectorE = detectorA; }
    // Runs the detector in the window of inGraphA's box (the region
    // parameters, truncated to integers), with the distance range of the
    // face size d (ref distance in inGraphA) over sqrt( size ratio ) to d
    // times it (double, passed as float), the roll and pan windows of the
    // given widths centred on the pose of inGraphA's principal matrix
    // (convention 1), every quadrant (-1); the tilt range and the
    // detector's other settings stay as the owner left them. Returns 0 when
    // the detector finds nothing, -1 when its first detection has a
    // negative confidence (a fallback entry), else the confidence that the
    // detector's detectionToGraph delivers for the detection of strictly
    // greatest confidence (the first of equal ones), turned into outGraphA
    // (0 when the detector cannot turn it into a graph).
    // Raises ert_Error "...:\nno detector specified" without a detector and
    // "...:\nsize ratio ... is not a positive finite number" otherwise, both
    // before the detector is touched (a ratio of 0, the default, would make
    // the range [inf, 0]). A face size that cannot be measured (a missing
    // node gives -1; any d that is not positive and finite) returns 0
    // without touching the detector. Only the detector's detectionToGraph
    // writes outGraphA. Errors of the detector pass through.
    float process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA ) const override;
    // Stores the value (process does not use it); true.
    bool setSensitivity( float sensitivityA ) override;

    vde_BoxParam regionE;
    vde_RefDistance refDistanceE;
    float sizeRatioE = 0;
    float rollRangeE = 0;
    float panRangeE = 0;
    float sensitivityE = 0;

private:
    vde_Detector* detectorE = nullptr;
    // The detector's answers of the last process.
    mutable vde_DetInfoArr detectionsE;
};

#endif
