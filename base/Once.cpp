/*
 * Runs a function once per flag and makes concurrent callers wait for it. callOnce returns at once
 * on a finished flag; otherwise callOnceSlow tries to claim the word with one swap, and a caller
 * that loses goes to spinWait, which follows the transition table and backs off between reads.
 */
#include "base/Once.h"

namespace base
{

namespace
{

// Not started: this waiter runs the function after all. Running: mark that
// someone waits. Done: the wait is over.
constexpr WaitTransition kOnceTransitions[] = {
    { kOnceNotStarted, kOnceRunning, true },
    { kOnceRunning, kOnceRunningWithWaiters, false },
    { kOnceDone, kOnceDone, true },
};
constexpr int32 kOnceTransitionCount = int32( sizeof( kOnceTransitions ) / sizeof( kOnceTransitions[ 0 ] ) );

template< class Function >
void callOnceSlow( SchedulingMode modeA, OnceFlag& flagA, Function functionA )
{
    std::atomic< uint32 >& wordL = flagA.word();
    uint32 fromL = kOnceNotStarted;
    if( !wordL.compare_exchange_strong( fromL, kOnceRunning, std::memory_order_acquire ) )
        fromL = spinWait( &wordL, kOnceTransitionCount, kOnceTransitions, modeA );
    // kOnceNotStarted means that this thread moved the word to kOnceRunning, by the swap above or
    // inside spinWait, and so owes the call.
    if( fromL != kOnceNotStarted ) return;
    functionA();
    // Waiters that marked themselves poll in their back-off: nobody to wake.
    wordL.exchange( kOnceDone, std::memory_order_release );
}

}

uint32 spinWait( std::atomic< uint32 >* wordA, int32 countA, const WaitTransition* transitionsA, SchedulingMode modeA )
{
    int32 loopL = 0;
    uint32 valueL = wordA->load( std::memory_order_acquire );
    for( ;; )
    {
        int32 rowL = 0;
        while( rowL < countA && transitionsA[ rowL ].fromE != valueL ) ++rowL;
        if( rowL == countA )
        {
            // With the once table this is kOnceRunningWithWaiters, which has no row. loopL starts
            // at 0, so the first back-off returns at once, the second yields and later ones sleep.
            backOff( wordA, valueL, loopL++, modeA );
            valueL = wordA->load( std::memory_order_acquire );
            continue;
        }
        const WaitTransition& transitionL = transitionsA[ rowL ];
        // A failed swap stores the current value in valueL, so the lookup restarts without another
        // load.
        if( transitionL.toE != valueL
            && !wordA->compare_exchange_strong( valueL, transitionL.toE, std::memory_order_acquire ) )
            continue;
        if( transitionL.doneE ) return transitionL.fromE;
        valueL = transitionL.toE;
    }
}

void callOnce( OnceFlag& flagA, void ( *functionA )() )
{
    // The acquire load in done() pairs with the release exchange, which makes the results of
    // functionA visible here.
    if( flagA.done() ) return;
    callOnceSlow( SchedulingMode::kernelOnly, flagA, functionA );
}

void callOnce( OnceFlag& flagA, void ( *functionA )( void* ), void* argumentA )
{
    callOnce( SchedulingMode::kernelOnly, flagA, functionA, argumentA );
}

void callOnce( SchedulingMode modeA, OnceFlag& flagA, void ( *functionA )( void* ), void* argumentA )
{
    if( flagA.done() ) return;
    callOnceSlow( modeA, flagA, [ functionA, argumentA ] { functionA( argumentA ); } );
}

}
