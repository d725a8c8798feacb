#ifndef BASE_ONCE_H
#define BASE_ONCE_H

#include <atomic>

#include "base/SpinLock.h"
#include "base/Types.h"

// One-time initialisation on one word, with the waiting scheme of the spin
// lock: the first caller runs the function, concurrent callers back off and
// poll until it is done. No heap, no thread library.

namespace base
{

// The states of a one-time flag.
constexpr uint32 kOnceNotStarted = 0;
constexpr uint32 kOnceRunning = 0x65C2937B;
constexpr uint32 kOnceRunningWithWaiters = 0x05A308D2;
constexpr uint32 kOnceDone = 0x3F2D8AB0;

class OnceFlag
{
public:
    constexpr OnceFlag() : wordE( kOnceNotStarted ) {}
    OnceFlag( const OnceFlag& ) = delete;
    OnceFlag& operator=( const OnceFlag& ) = delete;

    bool done() const { return wordE.load( std::memory_order_acquire ) == kOnceDone; }
    std::atomic< uint32 >& word() { return wordE; }

private:
    std::atomic< uint32 > wordE;
};

// One row of a waiting table: a word that reads fromE is swapped to toE (when
// they differ); doneE ends the wait.
struct WaitTransition
{
    uint32 fromE;
    uint32 toE;
    bool doneE;
};

// Waits on wordA by the table of countA rows: a value that matches a row's
// fromE is swapped to its toE (read again when the swap fails); a row marked
// done ends the wait and its fromE is returned; a value that matches no row
// backs off with a growing loop count and is read again.
uint32 spinWait( std::atomic< uint32 >* wordA, int32 countA, const WaitTransition* transitionsA, SchedulingMode modeA );

// Runs functionA once per flag; every caller returns only after it returned.
void callOnce( OnceFlag& flagA, void ( *functionA )() );
void callOnce( OnceFlag& flagA, void ( *functionA )( void* ), void* argumentA );
// The same, waiting in the given scheduling mode.
void callOnce( SchedulingMode modeA, OnceFlag& flagA, void ( *functionA )( void* ), void* argumentA );

}

#endif
