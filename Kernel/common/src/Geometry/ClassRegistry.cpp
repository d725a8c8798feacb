// The geometry library's class table, create function and initialisation.

#include "Geometry/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "Geometry/ClusterArr.h"
#include "Geometry/RBFMap.h"
#include "Tensor/ClassRegistry.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EGE_CLASSES );

constinit ebs_ClassId classTableS[] = { EGE_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EGE_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once geometryInitS;

} // namespace

const ebs_ClassId& ebs_classRow( ege_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

int32 ege_classCount()
{
    return ege_CLASS_COUNT;
}

ebs_Object* ege_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, ege_CLASS_COUNT,
                                "ebs_Object* ege_create( uint32 classIdA )" );
}

void ege_init()
{
    geometryInitS.run(
        []
        {
            ets_init();
            ebs_registerLib( 3, classTableS, ege_CLASS_COUNT, ege_create );
        } );
}
