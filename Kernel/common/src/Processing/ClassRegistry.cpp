// The module framework's class table, create function and initialisation.

#include "Processing/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GaborConv/ClassRegistry.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EPI_CLASSES );

constinit ebs_ClassId classTableS[] = { EPI_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EPI_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

const ebs_ClassId& ebs_classRow( epi_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* epi_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, epi_CLASS_COUNT,
                                "ebs_Object* epi_create( uint32 classIdA )" );
}

void epi_registerClasses()
{
    registerS.run( [] { ebs_registerLib( 11, classTableS, epi_CLASS_COUNT, epi_create ); } );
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
