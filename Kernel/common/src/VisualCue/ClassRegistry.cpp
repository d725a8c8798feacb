// The cue library's class table, create function and initialisation.

#include "VisualCue/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GraphPoints/ClassRegistry.h"
#include "Image/ClassRegistry.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/CueArr.h"
#include "VisualCue/CueInfo.h"
#include "VisualCue/ExtCue.h"
#include "VisualCue/FloatCue.h"
#include "VisualCue/IdCue.h"
#include "VisualCue/CueCollectionRelator.h"
#include "VisualCue/CueGraph.h"
#include "VisualCue/GraphImageRelator.h"
#include "VisualCue/Relator.h"

EBS_DEFINE_CLASS_TABLE( EVC_CLASSES, evc_ClassNumber, evc_create, evc_CLASS_COUNT );

namespace
{

// Constant initialisation makes this ready before any dynamic initialiser runs, so evc_init may be
// called from one in another source.
constinit ebs_Once cueInitS;

} // namespace

void evc_init()
{
    // The image library comes before this table, whose evc_PreCue row names eim_PreImage as its
    // base class.
    cueInitS.run( [] {
        eim_init();
        egp_init();
        registerClassTable( ebs_registerLib );
    } );
}
