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

namespace
{

EBS_CHECK_CLASS_ORDER( ETS_CLASSES );

constinit ebs_ClassId classTableS[] = { ETS_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { ETS_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once tensorInitS;

} // namespace

const ebs_ClassId& ebs_classRow( ets_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* ets_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, ets_CLASS_COUNT,
                                "ebs_Object* ets_create( uint32 classIdA )" );
}

void ets_init()
{
    tensorInitS.run( [] {
        ebs_init();
        ebs_registerLib( 1, classTableS, ets_CLASS_COUNT, ets_create );
    } );
}
