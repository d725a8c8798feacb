// The detection framework's class table, create function and registration.

#include "v_LocalFeature/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "v_Basic/ClassRegistry.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/WayPoint.h"

namespace
{

EBS_CHECK_CLASS_ORDER( VLF_CLASSES );

constinit ebs_ClassId classTableS[] = { VLF_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { VLF_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once registerS;

} // namespace

const ebs_ClassId& ebs_classRow( vlf_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* vlf_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, vlf_CLASS_COUNT,
                                "ebs_Object* vlf_create( uint32 classIdA )" );
}

void vlf_registerClasses()
{
    registerS.run( [] { vbs_registerLib( 1024 + vlf_LIB, classTableS, vlf_CLASS_COUNT, vlf_create ); } );
}
