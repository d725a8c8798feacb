#ifndef VLF_TRACER_REVISOR_H
#define VLF_TRACER_REVISOR_H

#include "Basic/ObjectRef.h"
#include "Basic/TmplArr.h"
#include "Basic/TypedArr.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "v_LocalFeature/ClassRegistry.h"
#include "v_LocalFeature/WayPoint.h"
#include "v_Tracker/Revisor.h"

class vlf_Tracer;

// The revisor that re-checks a tracked face with tracers: it aligns the
// main tracer's reference graph to the tracked graph, warps the image into
// the tracer's sample with that alignment, lets the main tracer (and, when
// it accepts, the post tracer) evaluate a way point at the sample's centre
// and maps the answer back into the image. It needs no detector.
//
// Configuration (stored; the typed assignment clones both tracers and
// copies min stage): main tracer ref, the vlf_Tracer that decides and
// places; post tracer ref, an optional vlf_Tracer run after an accepted
// main answer; min stage, the stage from which a rejected main answer still
// counts as accepted (-1: never).
//
// Stored form (class header, version 1.00): text a "{" block of
// "main tracer ref = ", "post tracer ref = " (references) and
// "min stage =       " (int32), read in any order (any other key raises
// "'}' expected"); binary the two references and the int32 in that order.
// A refused read leaves the revisor as it was.
//
// Equality is the revisor interface's (any revisor). The sample, the way
// point and the graphs of a run are kept for the next one, so a warm revisor
// allocates nothing of its own; process is const but uses them: one revisor
// serves one thread at a time.
class vlf_TracerRevisor : public ebs_Class< vlf_TracerRevisor, vlf_ID_TRACER_REVISOR, vtr_Revisor >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vlf_TracerRevisor::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vlf_TracerRevisor() = default;
    // The configuration (the tracers cloned); the scratch starts empty.
    vlf_TracerRevisor( const vlf_TracerRevisor& revisorA );
    // Clones both tracers and copies min stage; the scratch stays.
    vlf_TracerRevisor& operator=( const vlf_TracerRevisor& revisorA );
    ~vlf_TracerRevisor() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    // Re-checks the face of inGraphA in imageA, which must be an
    // eim_ByteImage:
    // 1. the pose prior is the tilt and pan of inGraphA's principal matrix
    //    (convention 1), roll 0; the main tracer's reference graph is turned
    //    by it about its centre;
    // 2. A is the rigid fit (ets_RIGID) of inGraphA's common nodes onto the
    //    turned reference, moved by ( w / 2, h / 2 ) of the main tracer's
    //    sample size w x h: image pixels to sample pixels, the reference's
    //    origin at the sample's centre;
    // 3. the sample is the bilinear warp of the image through A (scale
    //    threshold 2), and a fresh way point at ( w / 2, h / 2 ) is
    //    evaluated by the main tracer;
    // 4. an answer with status 0, or one that reached min stage when min
    //    stage is not -1, is accepted, with the score q = confidence -
    //    stage; the post tracer, when set, then evaluates the same way
    //    point, its verdict ignored;
    // 5. outGraphA becomes the reference graph with every node p mapped to
    //    s R1 p + ( pos, 0 ), s = 10^l scale and R1 the pose of the way
    //    point's angles (convention 1), then back into the image by A's
    //    inverse [[a, b], [c, d]] with z scaled by sqrt( ad - bc ); its
    //    principal matrix becomes R1.
    // Returns q / ( q + 1 ), in [0, 1). Returns -1 with outGraphA
    // untouched when the answer is not accepted, when q is negative or not
    // finite, when A is singular or not finite (the reference's common
    // nodes coincide) or inGraphA's common nodes (two or more) coincide,
    // and when the placed graph is not finite.
    // Raises ert_Error "float vtr_Revisor::process( ... ) const:imageA
    // (<class>) must be eim_ByteImage\n" for another image, the reference's
    // error for a missing main tracer or a tracer of another class, and
    // "...:\nthe main tracer's sample size w x h is not positive"; errors of
    // the tracers, the fit and the warp pass through. outGraphA may be
    // inGraphA; it is written only at the end.
    float process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                   egp_SpatialGraph& outGraphA ) const override;
    // Handed to the main and the post tracer, each when its reference holds
    // an object (which must be a vlf_Tracer, else the reference's error).
    void attachSharedData( const ebs_Object& sharedA ) override;
    void detachSharedData( const ebs_Object& sharedA ) override;

    ebs_ObjectRef mainTracerRefE;
    ebs_ObjectRef postTracerRefE;
    int32 minStageE = -1;

private:
    // The scratch of process, kept for the next run.
    mutable egp_SpatialGraph refE;
    mutable egp_SpatialGraph turnedE;
    mutable ert_TmplArr< int32 > inIndicesE;
    mutable ert_TmplArr< int32 > refIndicesE;
    mutable eim_ByteImage sampleE;
    mutable ebs_ByteArr warpBufferE;
    mutable vlf_WayPoint wayPointE;
};

#endif
