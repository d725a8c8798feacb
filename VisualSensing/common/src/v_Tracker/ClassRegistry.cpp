// The tracking library's class table, create function and initialisation.

#include "v_Tracker/ClassRegistry.h"

#include "Basic/Once.h"
#include "GaborConv/ClassRegistry.h"
#include "Processing/ClassRegistry.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Tracker/Filter.h"
#include "v_Tracker/Flow.h"
#include "v_Tracker/MultiTracker.h"
#include "v_Tracker/Range.h"
#include "v_Tracker/Revisor.h"
#include "v_Tracker/ScalarFilter.h"
#include "v_Tracker/StdTracker.h"
#include "v_Tracker/Track.h"

EBS_DEFINE_CLASS_TABLE( VTR_CLASSES, vtr_ClassNumber, vtr_create, vtr_CLASS_COUNT );

namespace
{

// Constant initialisation makes both guards usable before the static constructors of other files
// run. They are separate because vtr_init calls vtr_registerClasses inside its own run, which
// would re-enter a shared guard.
constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void vtr_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

void vtr_init()
{
    initS.run(
        []
        {
            epi_init();
            egc_init();
            vde_init();
            // Runs under its own guard, so an earlier direct call of vtr_registerClasses does not
            // register the table twice.
            vtr_registerClasses();
        } );
}
