// The bitmap library's class table, create function and initialisation.

#include "Graphics/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Graphics/Bitmap.h"
#include "Tensor/ClassRegistry.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EGR_CLASSES );

constinit ebs_ClassId classTableS[] = { EGR_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EGR_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once graphicsInitS;

} // namespace

const ebs_ClassId& ebs_classRow( egr_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* egr_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, egr_CLASS_COUNT,
                                "ebs_Object* egr_create( uint32 classIdA )" );
}

void egr_init()
{
    graphicsInitS.run( [] {
        ets_init();
        ebs_registerLib( 2, classTableS, egr_CLASS_COUNT, egr_create );
    } );
}
