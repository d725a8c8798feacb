// The detection framework's class table, create function, registration and
// initialisation.

#include "v_LocalFeature/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Classifier/ClassRegistry.h"
#include "v_Detector/ClassRegistry.h"
#include "v_LandmarkDetector/ClassRegistry.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/Specs.h"
#include "v_LocalFeature/TiledDetector.h"
#include "v_LocalFeature/TracerRevisor.h"
#include "v_LocalFeature/WayPoint.h"
#include "v_Operator/ClassRegistry.h"
#include "v_Tracker/ClassRegistry.h"

EBS_DEFINE_CLASS_TABLE( VLF_CLASSES, vlf_ClassNumber, vlf_create, vlf_CLASS_COUNT );

namespace
{

constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void vlf_registerClasses()
{
    // A direct call and the one from vlf_init share this guard, so whichever comes first registers
    // the table.
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

void vlf_init()
{
    initS.run(
        []
        {
            // The table's rows derive from classes such as vde_Detector, vcl_BinClassifier and
            // vtr_Revisor, so their libraries are brought up before vlf_registerClasses. vtp_init
            // also calls vde_init itself.
            vde_init();
            vcl_init();
            vop_init();
            vtp_init();
            vtr_init();
            vlf_registerClasses();
        } );
}
