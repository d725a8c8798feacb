// The operator library's class table, create function and initialisation.

#include "v_Operator/ClassRegistry.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"
#include "GraphPoints/ClassRegistry.h"
#include "Tensor/ClassRegistry.h"
#include "v_Basic/ClassRegistry.h"
#include "v_Operator/LinInterpSclOp.h"
#include "v_Operator/ScriptSclOp.h"

EBS_DEFINE_CLASS_TABLE( VOP_CLASSES, vop_ClassNumber, vop_create, vop_CLASS_COUNT );

namespace
{

constinit ebs_Once registerS;
constinit ebs_Once initS;

} // namespace

void vop_registerClasses()
{
    registerS.run( [] { registerClassTable( vbs_registerLib ); } );
}

void vop_init()
{
    initS.run(
        []
        {
            vbs_init();
            ets_init();
            // The eigen shape map and the node-inserting graph operator name
            // bases of the face-graph library, which must be registered
            // before this table.
            egp_init();
            vop_registerClasses();
        } );
}
