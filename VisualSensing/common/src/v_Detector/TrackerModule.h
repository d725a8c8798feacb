#ifndef VDE_TRACKER_MODULE_H
#define VDE_TRACKER_MODULE_H

#include "Basic/ObjectRef.h"
#include "Basic/ObjectSet.h"
#include "Image/SegmLCByteImage.h"
#include "Processing/Module.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/ModuleCommand.h"
#include "v_Detector/TrackInfo.h"

// The module a tracking model holds: it passes each frame of the carrier it
// receives to its vde_Tracker with the frame's acquisition time, then hands
// out one carrier per current track with its graph, id, confidence, face
// rectangle and pose, and translates the named commands into the tracker's
// setters, most of them gated by an allow-change flag of the model.
//
// in (the module protocol of epi_Module): the items of the carrier without
// the detection results of an earlier pass (removeDetectionData) become the
// module's private set; the frame is the Y image 45057, or, with pass color
// image set and 45058 present, a camera frame joining 45057 and 45058
// without copying; the time is 45075 when the carrier holds one, else -1;
// the tracker fills the result list. Without a tracker inProcess raises
// "void vde_TrackerModule::inProcess() const:\ndetector is missing", with
// an object of another class "...:\nincorrect tracker attached (<class>);
// must be vde_Tracker"; a carrier without 45057 stops with the item set's
// "not contained" message.
//
// Each out hands out the next track: the working carrier takes the private
// set's items, its confidence becomes the track's (45074 and the image
// information), 45600 the box parameters' rectangle of the track's graph,
// 45061 and 45599 copies of the graph, 45079 the track id, 45077 an
// ebs_FloatArr of (tilt, pan, roll) of its principal matrix (convention 1);
// the carrier is approved exactly when the confidence is above 0. After the
// last track the carrier is not approved and its confidence is 0.
//
// Commands (execute returns null; the tracker's answer is ignored):
//   "set range", "set scale range" (floats a, b)   setDistanceRange( a, max( a, b ) )
//   "set roll" (float r)             allow roll     setRollRange( -r, max( r, -r ) + r )
//   "set roll range" (floats lo, hi) allow roll     setRollRange( lo, max( hi, lo ) - lo )
//   "set pan range", "set tilt range" (lo, hi)      the same, allow pan / allow tilt
//   "set region" (int32 xMin, yMin, xMax, yMax)     allow region: setRegion; xMin > xMax or
//                                    yMin > yMax raises "...:\nInvalid scan region: xMin = ..."
//   "set sensitivity" (float)        allow sensitivity  setSensitivity
//   "set conf thresh" (float)                       setConfThresh
//   "set hw result" (float block)                   setHwResult with the block (null too)
//   "set smoothness", "set quality" (float)         allow smoothness / quality
// A command that is not listed or whose flag is off raises epi_Module's "no
// function matches command"; a null argument block (but for "set hw result")
// raises "...:\nargPtrA == NULL"; without a tracker of the interface's
// class execute raises "...:\ndetector is missing", all behind "const void*
// vde_TrackerModule::execute( const ebs_String& commandA, const void*
// argPtrA )". Nothing reaches the tracker when a check fails.
//
// Stored form (after the epi_Module part, version 1.02): text, one line per
// field with its padded label: "tracker =", "shared data =" (optional when
// read), the flags "pass color image =", "allow region change =", "allow
// roll change =", "allow pan change =", "allow tilt change =", "allow
// sensitivity change =", "allow smoothness change =", "allow quality change
// =", and "box param =" with the complete object; binary the two
// references (the shared data from version 1.02 on), the eight bools and the
// box parameters. After reading and after an assignment the shared data is
// handed to the tracker (attachSharedData) when both are there.
//
// Threads: one thread at a time, like every module.
class vde_Tracker;

class vde_TrackerModule : public ebs_Class< vde_TrackerModule, vde_ID_TRACKER_MODULE, epi_Module >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_TrackerModule::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    static constexpr int32 trackerModuleVersion = 102;

    vde_TrackerModule() = default;
    vde_TrackerModule( const vde_TrackerModule& moduleA );
    ~vde_TrackerModule() override = default;

    // The epi_Module part, clones of the tracker and the shared data, the
    // flags and the box parameters; then the shared data is attached.
    vde_TrackerModule& operator=( const vde_TrackerModule& moduleA );
    epi_Module& operator=( const epi_Module& moduleA ) override;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    // The tracker's file references.
    void embed() override;

    void inProcess() const override;
    void outProcess() const override;
    using epi_Module::execute;
    const void* execute( const ebs_String& commandA, const void* argPtrA ) override;
    bool canExecute( const ebs_String& commandA ) const override;

    // ---- the model's parts
    const ebs_ObjectRef& tracker() const { return linkE.processorE; }
    // Holds a clone of the tracker (and attaches the shared data).
    void tracker( const ebs_Object& trackerA );
    const ebs_ObjectRef& sharedData() const { return linkE.sharedDataE; }
    void sharedData( const ebs_Object& sharedA );
    const vde_BoxParam& boxParam() const { return boxParamE; }
    void boxParam( const vde_BoxParam& paramA ) { boxParamE = paramA; }
    // The results of the last in.
    const vde_TrackInfoArr& results() const { return resultsE; }

    bool passColorImageE = false;
    bool allowRegionChangeE = false;
    bool allowRollChangeE = false;
    bool allowPanChangeE = false;
    bool allowTiltChangeE = false;
    bool allowSensitivityChangeE = false;
    bool allowSmoothnessChangeE = false;
    bool allowQualityChangeE = false;

private:
    // The frame of the working carrier (the Y image or the camera frame).
    const eim_Image& frame() const;

    vde_ProcessorLink< vde_Tracker > linkE;
    vde_BoxParam boxParamE;

    mutable vde_TrackInfoArr resultsE;
    mutable int32 cursorE = 0;
    mutable ebs_ObjectSet privateItemsE;
    // The camera frame handed to the tracker, joined anew for each frame.
    mutable eim_SegmLCByteImage colourFrameE;
};

#endif
