// The kernel library's class table, create function and initialisation.
// Every library has one file like this one: its class table (see
// EBS_DEFINE_CLASS_TABLE) and an init that first initialises the libraries
// it depends on and then registers the table.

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

EBS_DEFINE_CLASS_TABLE( EBS_CLASSES, ebs_ClassNumber, ebs_create, ebs_CLASS_COUNT );

namespace
{

constinit ebs_Once kernelInitS;

} // namespace

void ebs_init()
{
    kernelInitS.run( [] {
        esm_init();
        ebs_initPhaseTables();
        // Registration comes last: nothing after it can fail, so a retry
        // never registers twice.
        registerClassTable( ebs_registerLib );
    } );
}
