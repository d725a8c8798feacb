// The face-graph library's class table, create function and initialisation.

#include "GraphPoints/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Geometry/ClassRegistry.h"
#include "GraphPoints/GraphMetric.h"
#include "GraphPoints/Node.h"
#include "GraphPoints/ObjGraph.h"
#include "GraphPoints/RawGraph.h"
#include "GraphPoints/SpatialGraph.h"

// The rows name the creatable classes as types, so the headers of those classes are included
// above.
EBS_DEFINE_CLASS_TABLE( EGP_CLASSES, egp_ClassNumber, egp_create, egp_CLASS_COUNT );

namespace
{

// Constant-initialised, so it is ready even when egp_init is called from another file's static
// initialiser.
constinit ebs_Once graphInitS;

} // namespace

int32 egp_classCount()
{
    return egp_CLASS_COUNT;
}

void egp_init()
{
    graphInitS.run(
        []
        {
            ege_init();
            registerClassTable( ebs_registerLib );
        } );
}
