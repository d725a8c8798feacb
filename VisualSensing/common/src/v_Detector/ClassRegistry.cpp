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
#include "v_Detector/TrackInfo.h"

namespace
{

EBS_CHECK_CLASS_ORDER( VDE_CLASSES );

constinit ebs_ClassId classTableS[] = { VDE_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { VDE_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

const ebs_ClassId& ebs_classRow( vde_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* vde_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, vde_CLASS_COUNT,
                                "ebs_Object* vde_create( uint32 classIdA )" );
}

void vde_registerClasses()
{
    registerS.run( [] { vbs_registerLib( 1024 + 31, classTableS, vde_CLASS_COUNT, vde_create ); } );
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
            vde_registerClasses();
        } );
}
