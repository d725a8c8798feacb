// The kernel library's class table, create function and initialisation.
// Every library has one file like this one: the class table and maker table
// expanded from the library's class list, the create function, and an init
// that first initialises the libraries it depends on and then registers the
// table.

#include "Basic/ClassRegistry.h"

#include "Basic/DataCarrier.h"
#include "Basic/Error.h"
#include "Basic/IntAssoc.h"
#include "Basic/KeyedSet.h"
#include "Basic/ObjectList.h"
#include "Basic/ObjectSet.h"
#include "Basic/ObjectStack.h"
#include "Basic/Once.h"
#include "Basic/Phase.h"
#include "Basic/Processor.h"
#include "Basic/StreamRef.h"
#include "Basic/StringList.h"
#include "Basic/TypedArr.h"
#include "Basic/ValueObj.h"

namespace
{

EBS_CHECK_CLASS_ORDER( EBS_CLASSES );

constinit ebs_ClassId classTableS[] = { EBS_CLASSES( EBS_CLASS_ROW ) };
constexpr ebs_ObjectMaker makerTableS[] = { EBS_CLASSES( EBS_CLASS_MAKER ) };

constinit ebs_Once kernelInitS;

} // namespace

const ebs_ClassId& ebs_classRow( ebs_ClassNumber numberA )
{
    return ebs_tableRow( classTableS, numberA );
}

ebs_Object* ebs_create( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makerTableS, ebs_CLASS_COUNT,
                                "ebs_Object* ebs_create( uint32 classIdA )" );
}

void ebs_init()
{
    kernelInitS.run( [] {
        esm_init();
        ebs_initPhaseTables();
        // Registration comes last: nothing after it can fail, so a retry
        // never registers twice.
        ebs_registerLib( 0, classTableS, ebs_CLASS_COUNT, ebs_create );
    } );
}
