#ifndef VDE_LANDMARKER_MODULE_H
#define VDE_LANDMARKER_MODULE_H

#include "Basic/ObjectRef.h"
#include "Geometry/RBFMap.h"
#include "Image/SegmLCByteImage.h"
#include "Processing/Module.h"
#include "v_Detector/ClassRegistry.h"

// The module that refines the landmarks of a face a carrier already holds
// (45061, put there by a detector or tracker module or by the caller): its
// local detector moves the graph's nodes on the frame and gives their
// confidence; optional parts add pose, light and surface information, and a
// reference graph in the public node layout is warped onto the result. It
// works on the carrier it receives, whose items it shares with the caller:
// the caller's 45061 is changed in place.
//
// Parts (each an ebs_ObjectRef, null by default; LandmarkParts.h): local
// detector (vde_LocalDetector), graph operator (egp_GraphOperator), pose
// estimator (vde_PoseEstimator), light estimator (vde_LightEstimator),
// surface estimator (vde_SurfaceEstimator), conf map (an ets_ScalarOperator
// over the confidence), sdk graph (the reference egp_SpatialGraph) and box
// param (vde_BoxParam). A part of another class raises the reference's
// "cannot cast" error when it is used.
//
// in (the module protocol of epi_Module), on the working carrier:
//  1. the frame: with allow color set and 45058 present, a camera frame
//     joining 45057 and 45058 without copying; otherwise the image 45057;
//  2. without a local detector: "void vqk_VdeLandmarker::inProcess()
//     const:\ndetector is missing";
//  3. the graph is the carrier's 45061 object itself (a spatial graph);
//  4. c = the local detector's process( frame, graph, graph );
//  5. the graph operator processes the graph;
//  6. the pose estimator fills a zero matrix, which becomes the graph's
//     principal matrix;
//  7. 45084 becomes the light estimator's vector, 8. 45087 the surface
//     estimator's graph;
//  9. 45077 becomes an ets_FloatVec of (tilt, pan, roll) of the graph's
//     principal matrix (convention 1);
// 10. 45599 becomes a copy of the reference graph carried onto the graph
//     by the radial-basis warp fitted over their common nodes (rigid
//     pre-alignment, linear kernel, so a similarity image comes back by
//     the inverse similarity), every node of it mapped, with the graph's
//     principal matrix; with fewer than 4 pairs the rigid fit alone, reduced
//     to a translation and scale for 2 pairs, a translation for 1 and the
//     identity for none; more than ege_RBF_MAX_POINTS pairs raise the
//     warp's error. Without a reference graph 45599 becomes a copy of the
//     graph;
// 11. 45600 becomes the box parameters' rectangle of the 45599 graph;
// 12. c = conf map( c ); 13. the carrier's confidence becomes c (45074 and
//     the image information); 14. 45086 becomes (or stays) an ebs_ObjectSSet
//     whose "lm-conf" is an ebs_FloatObj of the confidence; 15. 45085 an
//     ebs_IntObj of the module id; 16. the carrier is approved.
// The carrier is marked not approved before step 1, so a failed in (a
// carrier without 45057 or 45061: the item set's "not contained"; a part
// of the wrong class; an error of a part, all wrapped by in) never hands out
// an approved carrier. A step whose part is null is skipped.
//
// The module has no commands (canExecute is false, execute raises epi_Module's
// "no function matches command") and no outProcess: the first out after in
// hands out the landmarked carrier, the next one a carrier that is not
// approved.
//
// Stored form (after the epi_Module part, version 1.03): text "{", then one
// line per field with its padded label, "allow color =       " and the
// bool, then the references in their text form, "local detector =    ",
// "graph operator =    ", "pose estimator =    ", "light estimator =   ",
// "surface estimator = ", "conf map =          ", "sdk graph =         ",
// "box param =         ", indented, then "}". Reading text takes the fields
// (keyword, "=" and value) in any order and any subset up to "}" (a pass that
// reads nothing raises "'}' expected"). Binary: the bool, then the
// references in the order above; the graph operator is stored from version
// 1.03 on, the light estimator from 1.01, the surface estimator from 1.02.
// Every field a stream does not hold reads as its default (false or null).
//
// Threads: one thread at a time, like every module.
class vde_LandmarkerModule : public ebs_Class< vde_LandmarkerModule, vde_ID_LANDMARKER_MODULE, epi_Module >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_LandmarkerModule::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    static constexpr int32 landmarkerModuleVersion = 103;

    vde_LandmarkerModule() = default;
    vde_LandmarkerModule( const vde_LandmarkerModule& moduleA );
    ~vde_LandmarkerModule() override = default;

    // The epi_Module part, clones of every part (or null) and allow color.
    vde_LandmarkerModule& operator=( const vde_LandmarkerModule& moduleA );
    epi_Module& operator=( const epi_Module& moduleA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // The parts' file references.
    void embed() override;

    void inProcess() const override;

    // Give the parts the camera frame when the carrier holds 45058.
    bool allowColorE = false;
    ebs_ObjectRef localDetectorE;
    ebs_ObjectRef graphOperatorE;
    ebs_ObjectRef poseEstimatorE;
    ebs_ObjectRef lightEstimatorE;
    ebs_ObjectRef surfaceEstimatorE;
    ebs_ObjectRef confMapE;
    ebs_ObjectRef sdkGraphE;
    ebs_ObjectRef boxParamE;

private:
    // The frame of the working carrier (the Y image or the camera frame).
    const eim_Image& frame() const;

    // The warp of the reference graph, fitted anew for each carrier.
    mutable ege_RBFMap3D rbfMapE;
    // The camera frame handed to the parts, joined anew for each carrier.
    mutable eim_SegmLCByteImage colourFrameE;
};

#endif
