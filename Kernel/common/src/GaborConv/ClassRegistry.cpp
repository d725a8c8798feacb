// The Gabor library's class table, create function and initialisation.

#include "GaborConv/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GaborConv/GaborParam.h"
#include "GaborConv/HomCueArr.h"
#include "GaborConv/JetCue.h"
#include "GaborConv/SpcKernel.h"
#include "NeuralNet/ClassRegistry.h"
#include "VisualCue/ClassRegistry.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EGC_CLASSES );

constinit ebs_ClassId classTableS[] = { EGC_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EGC_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once gaborInitS;

} // namespace

const ebs_ClassId& ebs_classRow( egc_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* egc_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, egc_CLASS_COUNT,
                                "ebs_Object* egc_create( uint32 classIdA )" );
}

void egc_init()
{
    gaborInitS.run( [] {
        evc_init();
        enn_init();
        ebs_registerLib( 22, classTableS, egc_CLASS_COUNT, egc_create );
    } );
}
