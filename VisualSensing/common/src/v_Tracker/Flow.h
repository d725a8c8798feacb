#ifndef VTR_FLOW_H
#define VTR_FLOW_H

#include "Basic/ObjectRef.h"
#include "Basic/TypedArr.h"
#include "GaborConv/GaborParam.h"
#include "GaborConv/HomCueArr.h"
#include "GaborConv/SpcCueImg.h"
#include "Geometry/Cluster2D.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/Image.h"
#include "Tensor/Alt.h"
#include "v_Detector/Record.h"
#include "v_Detector/RefDistance.h"
#include "v_Tracker/ClassRegistry.h"

// A flow moves a face's landmark graph from one frame to the next: init
// takes the face's graph on its frame, each process the next frame and
// writes the graph moved along with the face. The state lives in the
// objects and the const operations change it (one flow serves one thread at
// a time). Its equality answers whether the other object is of the class or
// derived from it; its assignment copies nothing.
class vtr_Flow : public vde_Kind< vtr_Flow, vtr_ID_FLOW >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& vtr_Flow::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vtr_Flow() override = default;
    vtr_Flow& operator=( const vtr_Flow& ) { return *this; }

    // Starts following the face of inGraphA in the image.
    virtual void init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const = 0;
    // Follows the face into the image: outGraphA becomes the graph of init
    // moved by the motion since then; returns the confidence of the step
    // (0 or below: the face is lost).
    virtual float process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const = 0;
    // Shared objects (such as network scratch data); the base does nothing.
    virtual void attachSharedData( const ebs_Object& sharedA );
    virtual void detachSharedData( const ebs_Object& sharedA );

protected:
    vtr_Flow() = default;
    vtr_Flow( const vtr_Flow& ) = default;
};

// The flow by Gabor jets. init cuts an upright, normalised square patch of
// the face out of the frame (the work image: the reference graph, turned in
// depth like the face, scaled to the reference distance and centred at
// (h, h + y offs) with h = work width >> 1; the map from the frame is the
// mirror-allowing rigid fit of the face's graph onto it) and takes the jets
// at the init cluster's points. Each process warps the next frame into the
// patch with the current map, moves every point by its jet's displacement
// (disp iterations steps from the jets of the previous frame; a point whose
// last similarity reaches sim thr counts as found), fits a rigid motion to
// the found points (at least 3; else the identity) that carries the others,
// takes the new jets, and returns the mean similarity of the points to their
// jets of init plus conf offset (0 for an empty cluster). Then it folds the
// points back onto the init cluster (the fit of the track type) into the
// current map, and writes the graph of init mapped by the motion since init
// (current map^-1 after init map, z scaled by the root of the determinant,
// 0 for a negative one).
//
// Both operations take an eim_ByteImage or the luminance of an
// eim_SegmLCByteImage; any other image raises ert_Error "...:\neim_ByteImage
// or eim_SegmLCByteImage required" and changes nothing. init also raises,
// changing nothing, without a reference graph, for a work width below 1 and
// when the reference graph cannot be scaled to the reference distance (a
// scale of 0 or not finite: coincident nodes, a zero reference value; a
// missing node measures -1 and gives a negative scale, with which the flow
// proceeds). Errors of the fits, the warp and the jets (a work width that is
// not a multiple of 8 cannot be pyramided) pass through.
//
// Configuration (stored and copied by the typed assignment, so by clone):
// gabor param, ref graph, ref distance, work width, y offs, init cluster,
// disp iterations, sim thr, conf offset, track type, filter warp coord
// adjust. The work state is never stored or copied: a clone starts without
// one, and its process before the first init answers 0 (lost) and leaves the
// graph as it is, so a track started dormant revises first.
//
// Stored form (class header, version 1.02): text "gabor param =     ",
// "ref graph =       ", "ref distance =    ", "work width =      ",
// "y offs =          ", "init cluster =    ", "disp iterations = ",
// "sim thr =         ", "conf offset =     ", "track type =      " (the
// kind's name), "filter warp coord adjust = " (true or false), one field a
// line, read in that order; binary the objects, the int32 and float values,
// the track type as int32 and the flag as one byte. Version 1.01 has no
// flag, version 1.00 neither the track type and its ref distance is a bare
// float (between nodes 0 and 1); binary data of version 1.00 carries its
// version record twice. Reading refuses a work width below 1, a negative
// number of disp iterations and a track type outside 1 to 9 (the stream's
// parse error; the flow then stays as it was). The typed assignment
// refuses negative ones (ert_Error); the default width 0 marks a flow not
// configured yet, which init refuses.
//
// After the first frame neither operation allocates while the cluster and
// the bank stay the same.
class vtr_GaborFlow : public vde_Kind< vtr_GaborFlow, vtr_ID_GABOR_FLOW, vtr_Flow >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtr_GaborFlow::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vtr_GaborFlow() = default;
    // The configuration; no work state.
    vtr_GaborFlow( const vtr_GaborFlow& flowA );
    // Copies the configuration; the work state stays.
    vtr_GaborFlow& operator=( const vtr_GaborFlow& flowA );
    ~vtr_GaborFlow() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const override;
    float process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const override;

    // The work state, for inspection: the maps from frame to work image of
    // init and of now, the points' current places in the work image, the
    // work image of the last frame.
    const ets_Float2DAlt& initMap() const { return initMapE; }
    const ets_Float2DAlt& currentMap() const { return currentMapE; }
    const ege_Cluster2D& currentCluster() const { return currentClusterE; }
    const eim_ByteImage& workImage() const { return workImageE; }

    egc_GaborParam gaborParamE;
    ebs_ObjectRef refGraphE;
    vde_RefDistance refDistanceE;
    int32 workWidthE = 0;
    int32 yOffsE = 0;
    ege_Cluster2D initClusterE;
    int32 dispIterationsE = 0;
    float simThrE = 0;
    float confOffsetE = 0;
    ets_AltType trackTypeE = ets_RIGID;
    bool filterWarpCoordAdjustE = false;

private:
    // The frame's byte image (or its luminance); raises for other images.
    static const eim_ByteImage& frameOf( const eim_Image& imageA, const char* signatureA );
    // The work image and the cue image on it: the frame through the current
    // map.
    void warp( const eim_ByteImage& frameA ) const;

    mutable eim_ByteImage workImageE;
    mutable ebs_ByteArr warpBufferE;
    mutable egc_APhSpcCueImg cueImageE;
    mutable ets_Float2DAlt initMapE;
    mutable ets_Float2DAlt currentMapE;
    mutable egp_SpatialGraph inGraphE;
    mutable egc_APhHomCueArr referenceJetsE;
    mutable egc_APhHomCueArr currentJetsE;
    mutable ege_Cluster2D currentClusterE;
    mutable ege_Cluster2D oldMatchesE;
    mutable ege_Cluster2D newMatchesE;
    // Scratch: the patch-framed reference graph of init, each point's new
    // place and whether it was found.
    mutable egp_SpatialGraph patchGraphE;
    mutable ege_Cluster2D movedE;
    mutable ebs_BoolArr foundE;
    mutable bool initialisedE = false;
};

#endif
