// The network library's class table, create function, registration and
// initialisation.

#include "v_IntNet/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Image/ClassRegistry.h"
#include "NeuralNet/ClassRegistry.h"
#include "Tensor/ClassRegistry.h"
#include "v_Basic/ClassRegistry.h"
#include "v_IntNet/BundledConvInt8Layer.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/Feature.h"
#include "v_IntNet/HmsTileMergeScanInt8Tracer.h"
#include "v_IntNet/HmsTracer.h"
#include "v_IntNet/Image.h"
#include "v_IntNet/Int8Image.h"
#include "v_IntNet/Int8Net.h"
#include "v_IntNet/Int8NetDetector.h"
#include "v_IntNet/Net.h"
#include "v_IntNet/NetStack.h"
#include "v_IntNet/NetTracer.h"
#include "v_IntNet/PoolNormFullInt8Layer.h"
#include "v_IntNet/PoolNormFullLayer.h"
#include "v_IntNet/TileMergeScanTracer.h"
#include "v_IntNet/TracerSequence.h"
#include "v_LocalFeature/ClassRegistry.h"

// The header declares the table from the same row list, so a new class needs one row there and its
// include above.
EBS_DEFINE_CLASS_TABLE( VIN_CLASSES, vin_ClassNumber, vin_create, vin_CLASS_COUNT );

namespace
{

// Two separate flags are needed: vin_init calls vin_registerClasses from inside initS's run, and a
// shared flag would be entered again while its first run is unfinished.
constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void vin_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

void vin_init()
{
    // A direct vin_registerClasses call beforehand does no harm: the other libraries are still
    // initialised here and only the repeated registration is skipped.
    initS.run(
        []
        {
            eim_init();
            enn_init();
            ets_init();
            vbs_init();
            vlf_init();
            vin_registerClasses();
        } );
}
