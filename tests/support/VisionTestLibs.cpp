/*
 * Sets up the vision libraries for tests, each once; vinTestInit goes through vlfTestInit, so the
 * test tracers are registered before vin_init runs.
 */
#include "support/VisionTestLibs.h"

#include "Basic/Once.h"
#include "support/TestTracers.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_LocalFeature/ClassRegistry.h"

namespace
{

constinit ebs_Once initS;
constinit ebs_Once networkInitS;

} // namespace

void vlfTestInit()
{
    initS.run( [] {
        vlf_init();
        testTracersRegister();
    } );
}

void vinTestInit()
{
    networkInitS.run( [] {
        vlfTestInit();
        vin_init();
    } );
}
