// The module framework's class table, create function and initialisation.

#include "Processing/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GaborConv/ClassRegistry.h"
#include "Processing/CommonDCR.h"
#include "Processing/GeneralModule.h"

EBS_DEFINE_CLASS_TABLE( EPI_CLASSES, epi_ClassNumber, epi_create, epi_CLASS_COUNT );

namespace
{

constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void epi_registerClasses()
{
    registerS.run( [] { registerClassTable( ebs_registerLib ); } );
}

void epi_init()
{
    initS.run(
        []
        {
            // Modules hold Gabor kernels and jets in their model data.
            egc_init();
            epi_registerClasses();
        } );
}
