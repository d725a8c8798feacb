// The library's start-up, run by its static initialiser when the library is
// loaded (the shared library links this file whole). The hook lists are
// filled already: they are constant-initialised.

#include <cstdlib>

#include "base/MallocHook.h"
#include "base/SyncEvents.h"
#include "base/SysInfo.h"

namespace base
{

namespace
{

// The static words that may carry an event record, torn down at exit.
void tearDownHookListLock() { tearDownSyncWord( &hookListLock().word() ); }
void tearDownInitialHooksOnce() { tearDownSyncWord( &MallocHook::initialHooksOnce().word() ); }
void tearDownSystemInfoOnce() { tearDownSyncWord( &systemInfo().onceFlag().word() ); }

struct StartUp
{
    StartUp()
    {
        std::atexit( &tearDownHookListLock );
        std::atexit( &tearDownInitialHooksOnce );
        std::atexit( &tearDownSystemInfoOnce );
        // Computes the frequency as well.
        initAdaptiveSpinCount( systemInfo() );
    }
};

StartUp startUpG;

}

}
