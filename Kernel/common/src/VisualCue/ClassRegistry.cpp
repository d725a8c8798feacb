// The cue library's class table, create function and initialisation.

#include "VisualCue/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GraphPoints/ClassRegistry.h"
#include "Image/ClassRegistry.h"
#include "VisualCue/Relator.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EVC_CLASSES );

constinit ebs_ClassId classTableS[] = { EVC_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EVC_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once cueInitS;

} // namespace

const ebs_ClassId& ebs_classRow( evc_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* evc_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, evc_CLASS_COUNT,
                                "ebs_Object* evc_create( uint32 classIdA )" );
}

void evc_init()
{
    cueInitS.run( [] {
        eim_init();
        egp_init();
        ebs_registerLib( 21, classTableS, evc_CLASS_COUNT, evc_create );
    } );
}
