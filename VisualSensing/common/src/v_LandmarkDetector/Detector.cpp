/*
 * Gives the landmark detector interface its defaults: mirroring is declined, and process throws
 * until a derived class overrides it.
 */
#include "v_LandmarkDetector/Detector.h"

bool vtp_Detector::allowMirroring() const
{
    return false;
}

float vtp_Detector::process( const eim_Image&, const egp_SpatialGraph&, vtp_Detection& ) const
{
    throw ert_Error( "%s:\nFunction is not available in %s",
                     "float vtp_Detector::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
                     "vtp_Detection& detectionA ) const",
                     classId().name() );
}
