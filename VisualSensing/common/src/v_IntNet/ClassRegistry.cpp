// The network library's class table, create function and registration.

#include "v_IntNet/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "v_Basic/ClassRegistry.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Net.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"
#include "v_IntNet/PoolNormFullLayer.h"

EBS_DEFINE_CLASS_TABLE( VIN_CLASSES, vin_ClassNumber, vin_create, vin_CLASS_COUNT );

namespace
{

constinit ebs_Once registerS;

} // namespace

void vin_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}
