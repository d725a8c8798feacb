// The detection framework's class table, create function and registration.

#include "v_LocalFeature/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "v_Basic/ClassRegistry.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/TracerRevisor.h"
#include "v_LocalFeature/WayPoint.h"

EBS_DEFINE_CLASS_TABLE( VLF_CLASSES, vlf_ClassNumber, vlf_create, vlf_CLASS_COUNT );

namespace
{

constinit ebs_Once registerS;

} // namespace

void vlf_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}
