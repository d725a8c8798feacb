// The geometry library's class table, create function and initialisation.

#include "Geometry/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"
#include "Geometry/ClusterArr.h"
#include "Geometry/RBFMap.h"
#include "Tensor/ClassRegistry.h"

EBS_DEFINE_CLASS_TABLE( EGE_CLASSES, ege_ClassNumber, ege_create, ege_CLASS_COUNT );

namespace
{

// Constant-initialised, so it is ready before any dynamic initialiser runs.
constinit ebs_Once geometryInitS;

} // namespace

int32 ege_classCount()
{
    return ege_CLASS_COUNT;
}

void ege_init()
{
    geometryInitS.run(
        []
        {
            // Rows 11 and 14 name ets_VectorMap3D and ets_VectorMap2D as their parents, so the
            // library that owns those is initialised first.
            ets_init();
            registerClassTable( ebs_registerLib );
        } );
}
