// The vector library's class table, create function and initialisation.

#include "Tensor/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "Tensor/Alt.h"
#include "Tensor/CompactVec.h"
#include "Tensor/FloatAlt.h"
#include "Tensor/FloatMat.h"
#include "Tensor/FloatVec.h"
#include "Tensor/Rect.h"
#include "Tensor/SmallMat.h"
#include "Tensor/SparseMat.h"
#include "Tensor/Triangle3D.h"
#include "Tensor/VecArr.h"
#include "Tensor/VectorMap.h"
#include "Tensor/VectorMapArr.h"

// The rows name the creatable classes as types, so the headers included above must define them.
EBS_DEFINE_CLASS_TABLE( ETS_CLASSES, ets_ClassNumber, ets_create, ets_CLASS_COUNT );

namespace
{

// Constant initialisation makes this ready before any dynamic initialiser runs, so ets_init can
// also be called from a static object's constructor.
constinit ebs_Once tensorInitS;

} // namespace

void ets_init()
{
    tensorInitS.run( [] {
        ebs_init();
        registerClassTable( ebs_registerLib );
    } );
}
