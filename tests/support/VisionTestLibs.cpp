#include "support/VisionTestLibs.h"

#include "Basic/Once.h"
#include "support/TestTracers.h"
#include "v_LocalFeature/ClassRegistry.h"

namespace
{

constinit ebs_Once initS;

} // namespace

void vlfTestInit()
{
    initS.run( [] {
        vlf_init();
        testTracersRegister();
    } );
}
