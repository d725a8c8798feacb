#ifndef VDE_DETECTOR_H
#define VDE_DETECTOR_H

#include "Basic/TmplList.h"
#include "GraphPoints/SpatialGraph.h"
#include "Image/ByteImage.h"
#include "Image/Image.h"
#include "Tensor/Rect.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/Record.h"

// The interface through which modules and trackers drive whatever detector
// a model attached. Every setter answers whether the setting took effect:
// the base answers false (not supported), so a caller may configure any
// detector with every setting. The operations come in this order.
//
// The two process forms with a region call each other here, and so do
// setScaleRange and setDistanceRange: a detector overrides at least one of
// each pair. One that overrides neither is incomplete, and the call raises
// "function is not implemented in <class>" instead of recursing. A class
// that overrides one process form writes "using vde_Detector::process;" to
// keep the others visible.
class vde_Detector : public vde_Kind< vde_Detector, vde_ID_DETECTOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_Detector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vde_Detector() override = default;
    // Copies nothing: the interface holds no state.
    vde_Detector& operator=( const vde_Detector& ) { return *this; }

    // The size in pixels of the patch that one detection covers at scale 1.
    virtual int32 patchWidth() const = 0;
    virtual int32 patchHeight() const = 0;
    // The reference landmark graph of a detection; the base raises.
    virtual const egp_SpatialGraph& refGraph() const;
    virtual egp_SpatialGraph& refGraph();
    // The base raises "Function is not available".
    virtual void createHeatMap( const eim_Image& inImageA, eim_Image& outImageA ) const;
    // Appends the detections found in the region of the image (0, 0, 0, 0:
    // the whole image) and returns their number. The base hands a byte
    // image to the byte-image form and raises "is not handled" for any
    // other image class.
    virtual int32 process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const;
    // The base calls the form above.
    virtual int32 process( const eim_ByteImage& imageA, const ets_IntRect& regionA, vde_DetInfoArr& infoArrA ) const;
    // The byte-image form over the whole image.
    virtual int32 process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) const;
    // The base calls setDistanceRange.
    virtual void setScaleRange( float minA, float maxA );
    // The range of face sizes to detect (a negative max: no upper limit).
    // The base calls setScaleRange and answers true.
    virtual bool setDistanceRange( float minA, float maxA );
    // In-plane, pan and tilt angles from start to start + width, degrees.
    virtual bool setRollRange( float startA, float widthA );
    virtual bool setPanRange( float startA, float widthA );
    virtual bool setTiltRange( float startA, float widthA );
    // A partial scan over the quarter turns; -1 scans everything.
    virtual bool setQuadrant( int32 quadrantA );
    // Face rectangles of a hardware detector with their roll angles.
    virtual bool setHwRegions( const ert_TmplList< ets_IntRect >& regionsA, const ert_TmplList< int32 >& rollsA );
    virtual bool setSensitivity( float sensitivityA );
    // The lowest confidence a reported detection may have.
    virtual bool setConfThresh( float threshA );
    virtual bool setMaxObjects( int32 maxObjectsA );
    // A region not to scan, and forgetting them all.
    virtual bool addExclusion( const ets_IntRect& regionA );
    virtual bool clearExclusions();
    // The class of the graphs detectionToGraph fills: egp_SpatialGraph.
    virtual const ebs_ClassId& graphClassId() const;
    // The landmark graph of one detection; the base answers false.
    virtual bool detectionToGraph( const vde_DetInfo& infoA, egp_SpatialGraph& graphA ) const;
    // The base calls the form above (the image is not used) and, when that
    // succeeds and confidenceA is not null, stores the detection's act there.
    virtual bool detectionToGraph( const vde_DetInfo& infoA, const eim_Image& imageA, egp_SpatialGraph& graphA,
                                   float* confidenceA ) const;
    // A confidence re-targeted from one sensitivity to another; the base
    // returns it unchanged.
    virtual float adjustConfidence( float confidenceA, float fromSensitivityA, float toSensitivityA ) const;
    // Shared objects (such as network scratch data) for the parts that use
    // them; the base does nothing.
    virtual void attachSharedData( const ebs_Object& sharedA );
    virtual void detachSharedData( const ebs_Object& sharedA );

protected:
    vde_Detector() = default;
    vde_Detector( const vde_Detector& ) = default;
};

#endif
