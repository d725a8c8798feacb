// The detection library's class table, create function and initialisation.

#include "v_Detector/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GraphPoints/ClassRegistry.h"
#include "Image/ClassRegistry.h"
#include "Processing/ClassRegistry.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/LandmarkerModule.h"
#include "v_Detector/TrackInfo.h"
#include "v_Detector/TrackerModule.h"

EBS_DEFINE_CLASS_TABLE( VDE_CLASSES, vde_ClassNumber, vde_create, vde_CLASS_COUNT );

namespace
{

// Kept apart from initS because vde_registerClasses can be called alone, and is also called while
// initS is still running its function.
constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void vde_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

void vde_init()
{
    initS.run(
        []
        {
            egp_init();
            eim_init();
            epi_init();
            vbs_init();
            // Comes last because registering goes through vbs_registerLib, and vbs_init has
            // brought up the kernel by then. It does nothing if the classes were registered
            // earlier.
            vde_registerClasses();
        } );
}
