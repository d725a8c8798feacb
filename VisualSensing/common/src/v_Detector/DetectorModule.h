#ifndef VDE_DETECTOR_MODULE_H
#define VDE_DETECTOR_MODULE_H

#include "Basic/ObjectRef.h"
#include "Basic/ObjectSet.h"
#include "Basic/TypedArr.h"
#include "Image/SegmLCByteImage.h"
#include "Processing/Module.h"
#include "Tensor/Rect.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/ModuleCommand.h"

// The module of a still-image face detector: for each carrier it runs its
// vde_Detector on the carrier's image within its scan region, orders the
// detections by confidence and hands out one carrier per detection with
// its landmark graph, face rectangle, pose angles and confidence. It keeps
// nothing from one frame to the next but its configuration and assigns no
// track ids.
//
// in (the module protocol of epi_Module): the items of the carrier without
// the detection results of an earlier pass (removeDetectionData) become the
// module's private set; the frame is the Y image 45057, or, with pass color
// image set and 45058 present, a camera frame joining 45057 and 45058
// without copying; the detector's process( frame, scan region, list ) fills
// the detection list, which is handed out in descending order of act. When
// the best detection has act < 0 (a detector's "nothing found" entry) only
// that one is handed out. Without a detector inProcess raises "void
// vde_DetectorModule::inProcess() const:\ndetector is missing", with an
// object of another class "...:\nincorrect detector attached (<class>);
// must be vde_Detector"; a carrier without 45057 stops with the item set's
// "not contained" message.
//
// Each out hands out the next detection d: the working carrier takes the
// private set's items; 45600 becomes the box from d's upper-left corner
// (uls x, y) to that corner plus the patch size times d's scale (uls z);
// the detector's detectionToGraph places a new graph of its graphClassId
// (false raises "void vde_DetectorModule::outProcess() const:\ndetector
// could not create graph", a class that is not a spatial graph "...:\ngraph
// class '<class>' is not a egp_SpatialGraph") and answers a confidence c,
// which becomes (c + 1) / 2 (45074 and the image information); 45077 an
// ebs_FloatArr of d's (tilt, pan, roll); 45061 and 45599 copies of the
// graph. The carrier is approved exactly when d's act is above 0. After the
// last detection the carrier is not approved (its other items stay).
//
// Commands (execute returns null; the detector's answer is ignored):
//   "set range", "set scale range" (floats a, b)   setDistanceRange( a, max( a, b ) )
//   "set roll" (float r)             allow roll     setRollRange( -r, max( r, -r ) + r )
//   "set roll range" (floats lo, hi) allow roll     setRollRange( lo, max( hi, lo ) - lo )
//   "set pan range", "set tilt range" (lo, hi)      the same, allow pan / allow tilt
//   "set region" (int32 xMin, yMin, xMax, yMax)     the module's scan region; xMin > xMax
//                                    or yMin > yMax raises "...:\nInvalid scan region: xMin = ..."
//   "set sensitivity" (float)        allow sensitivity   setSensitivity
//   "set max objects" (int32)        allow max objects   setMaxObjects
// A command that is not listed or whose flag is off raises epi_Module's "no
// function matches command"; a null argument block raises "...:\nargPtrA ==
// NULL"; without a detector of the interface's class every command but "set
// region" (which changes only the module) raises "...:\ndetector is
// missing", all behind "const void* vde_DetectorModule::execute( const
// ebs_String& commandA, const void* argPtrA )". Nothing reaches the
// detector when a check fails.
//
// Stored form (after the epi_Module part, version 1.02): text, one line per
// field with its padded label: "detector =", "shared data =" and "scan
// region =" (the rectangle as a complete object; both optional when read),
// the flags "pass color image =", "allow roll change =", "allow pan change
// =", "allow tilt change =", "allow sensitivity change =" and, from version
// 1.01 on, "allow max objects change ="; binary the detector reference, the
// shared-data reference (from version 1.02 on), the region and the bools
// likewise. Absent optional fields read as their defaults. After reading and
// after an assignment the shared data is handed to the detector
// (attachSharedData) when both are there.
//
// Threads: one thread at a time, like every module.
class vde_Detector;

class vde_DetectorModule : public ebs_Class< vde_DetectorModule, vde_ID_DETECTOR_MODULE, epi_Module >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_DetectorModule::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    static constexpr int32 detectorModuleVersion = 102;

    vde_DetectorModule() = default;
    vde_DetectorModule( const vde_DetectorModule& moduleA );
    ~vde_DetectorModule() override = default;

    // The epi_Module part, clones of the detector and the shared data, the
    // scan region and the flags; then the shared data is attached.
    vde_DetectorModule& operator=( const vde_DetectorModule& moduleA );
    epi_Module& operator=( const epi_Module& moduleA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // The detector's file references.
    void embed() override;

    void inProcess() const override;
    void outProcess() const override;
    using epi_Module::execute;
    const void* execute( const ebs_String& commandA, const void* argPtrA ) override;
    bool canExecute( const ebs_String& commandA ) const override;

    // ---- the model's parts
    const ebs_ObjectRef& detector() const { return linkE.processorE; }
    // Holds a clone of the detector (and attaches the shared data).
    void detector( const ebs_Object& detectorA );
    const ebs_ObjectRef& sharedData() const { return linkE.sharedDataE; }
    void sharedData( const ebs_Object& sharedA );
    // The rectangle scanned; (0, 0, 0, 0) scans the whole image.
    const ets_IntRect& scanRegion() const { return scanRegionE; }
    void scanRegion( const ets_IntRect& regionA ) { scanRegionE = regionA; }
    // The detections of the last in, as the detector listed them, and the
    // order in which out hands them out.
    const vde_DetInfoArr& detections() const { return detectionsE; }
    const ebs_IntArr& order() const { return orderE; }

    bool passColorImageE = false;
    bool allowRollChangeE = false;
    bool allowPanChangeE = false;
    bool allowTiltChangeE = false;
    bool allowSensitivityChangeE = false;
    bool allowMaxObjectsChangeE = false;

private:
    const eim_Image& frame() const;

    vde_ProcessorLink< vde_Detector > linkE;
    ets_IntRect scanRegionE;

    mutable vde_DetInfoArr detectionsE;
    mutable ebs_IntArr orderE;
    mutable int32 cursorE = 0;
    mutable ebs_ObjectSet privateItemsE;
    // The camera frame handed to the detector, joined anew for each frame.
    mutable eim_SegmLCByteImage colourFrameE;
};

#endif
