// The landmark detection library's class table, create function and
// initialisation.

#include "v_LandmarkDetector/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GraphPoints/ClassRegistry.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Detector/ClassRegistry.h"
#include "v_LandmarkDetector/Detection.h"

EBS_DEFINE_CLASS_TABLE( VTP_CLASSES, vtp_ClassNumber, vtp_create, vtp_CLASS_COUNT );

namespace
{

// Two guards are needed because vtp_init enters registerS while initS is still running.
constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void vtp_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

void vtp_init()
{
    initS.run(
        []
        {
            // The table names base classes of the detection library, such as vde_PoseEstimator, so
            // these calls must stay ahead of vtp_registerClasses.
            egp_init();
            vbs_init();
            vde_init();
            vtp_registerClasses();
        } );
}
