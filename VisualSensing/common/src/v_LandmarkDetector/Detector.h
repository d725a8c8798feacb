#ifndef VTP_DETECTOR_H
#define VTP_DETECTOR_H

#include "GraphPoints/SpatialGraph.h"
#include "Image/Image.h"
#include "v_Detector/Record.h"
#include "v_LandmarkDetector/ClassRegistry.h"
#include "v_LandmarkDetector/Detection.h"

// The landmark detector interface: given an image and a graph that roughly
// locates the face, a detector fills a detection with candidate positions
// per node of interest and returns its score. It holds no data, is stored
// as the class header alone and is never created by id; it equals any
// object of its class or a derived class.
class vtp_Detector : public vde_Kind< vtp_Detector, vtp_ID_DETECTOR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vtp_Detector::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ~vtp_Detector() override = default;
    // Copies nothing: the interface holds no state.
    vtp_Detector& operator=( const vtp_Detector& ) { return *this; }

    // Whether the detector may also evaluate the mirrored face; the base
    // answers false.
    virtual bool allowMirroring() const;
    // Fills detectionA (sized by the caller, one row per node id) and
    // returns the score. The base raises "Function is not available in
    // <class>", naming the object's class.
    virtual float process( const eim_Image& imageA, const egp_SpatialGraph& graphA, vtp_Detection& detectionA ) const;

protected:
    vtp_Detector() = default;
    vtp_Detector( const vtp_Detector& ) = default;
};

#endif
