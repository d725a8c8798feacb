// The classifier library's class table, create function and initialisation.

#include "v_Classifier/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Processing/ClassRegistry.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Detector/ClassRegistry.h"

EBS_DEFINE_CLASS_TABLE( VCL_CLASSES, vcl_ClassNumber, vcl_create, vcl_CLASS_COUNT );

namespace
{

// Two objects are needed because vcl_init calls vcl_registerClasses from inside its own run; a
// shared one would be entered again while still running.
constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void vcl_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

void vcl_init()
{
    initS.run(
        []
        {
            epi_init();
            vde_init();
            // Already done by vde_init at this point, so its once guard makes this call pass
            // straight through.
            vbs_init();
            vcl_registerClasses();
        } );
}
