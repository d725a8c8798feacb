// The public API library's one-time initialisation.

#include "v_QKSDK/ClassRegistry.h"

#include "Basic/Once.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Tracker/ClassRegistry.h"

namespace
{

constinit ebs_Once initS;

} // namespace

void vtk_init()
{
    initS.run(
        []
        {
            vbs_init();
            // Place of vlf_init(), the detection framework's init, once it has one.
            vtr_init();
            // Place of vin_init(), the network library's init, once it is built.
        } );
}
