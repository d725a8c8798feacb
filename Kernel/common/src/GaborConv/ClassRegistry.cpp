// The Gabor library's class table, create function and initialisation.

#include "GaborConv/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GaborConv/GaborParam.h"
#include "GaborConv/HomCueArr.h"
#include "GaborConv/JetCue.h"
#include "GaborConv/SpcCueImg.h"
#include "GaborConv/SpcKernel.h"
#include "GaborConv/SpcTrafo.h"
#include "NeuralNet/ClassRegistry.h"
#include "VisualCue/ClassRegistry.h"

// The same list and names as in the declaring macro of the header, so the two must change
// together.
EBS_DEFINE_CLASS_TABLE( EGC_CLASSES, egc_ClassNumber, egc_create, egc_CLASS_COUNT );

namespace
{

// Initialised at compile time, so a static constructor elsewhere that calls egc_init finds it
// ready.
constinit ebs_Once gaborInitS;

} // namespace

void egc_init()
{
    gaborInitS.run( [] {
        // Rows of the table name evc_ classes as bases.
        evc_init();
        enn_init();
        registerClassTable( ebs_registerLib );
    } );
}
