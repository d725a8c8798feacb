// The bitmap library's class table, create function and initialisation.

#include "Graphics/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Graphics/Bitmap.h"
#include "Tensor/ClassRegistry.h"

EBS_DEFINE_CLASS_TABLE( EGR_CLASSES, egr_ClassNumber, egr_create, egr_CLASS_COUNT );

namespace
{

constinit ebs_Once graphicsInitS;

} // namespace

void egr_init()
{
    graphicsInitS.run( [] {
        ets_init();
        registerClassTable( ebs_registerLib );
    } );
}
