// The public API library's one-time initialisation.

#include "v_QKSDK/ClassRegistry.h"

#include "Basic/Once.h"
#include "v_Basic/ClassRegistry.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_LocalFeature/ClassRegistry.h"
#include "v_Tracker/ClassRegistry.h"

namespace
{

// Constant-initialised, so it is ready before any constructor of a static object runs, even one
// that reaches vtk_init from another translation unit.
constinit ebs_Once initS;

} // namespace

void vtk_init()
{
    initS.run(
        []
        {
            vbs_init();
            vlf_init();
            vtr_init();
            vin_init();
        } );
}
