// The face-graph library's class table, create function and initialisation.

#include "GraphPoints/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Geometry/ClassRegistry.h"
#include "GraphPoints/GraphMetric.h"
#include "GraphPoints/Node.h"
#include "GraphPoints/RawGraph.h"
#include "GraphPoints/SpatialGraph.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EGP_CLASSES );

constinit ebs_ClassId classTableS[] = { EGP_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EGP_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once graphInitS;

} // namespace

const ebs_ClassId& ebs_classRow( egp_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

int32 egp_classCount()
{
    return egp_CLASS_COUNT;
}

ebs_Object* egp_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, egp_CLASS_COUNT,
                                "ebs_Object* egp_create( uint32 classIdA )" );
}

void egp_init()
{
    graphInitS.run(
        []
        {
            ege_init();
            ebs_registerLib( 7, classTableS, egp_CLASS_COUNT, egp_create );
        } );
}
