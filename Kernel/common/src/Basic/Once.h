#ifndef EBS_ONCE_H
#define EBS_ONCE_H

#include <atomic>
#include <mutex>

// A one-time flag for the libraries' init functions. The first caller runs
// the work under a lock while concurrent callers wait for it; the flag is set
// only when the work returned, so work that raised runs again on the next
// call. After that a call costs one atomic load and locks nothing. For the
// thread that runs the work the flag counts as set from the start: a call of
// the same flag from inside the work (an init that its own dependency chain
// reaches again) returns at once instead of waiting for itself.
class ebs_Once
{
public:
    constexpr ebs_Once() = default;
    ebs_Once( const ebs_Once& ) = delete;
    ebs_Once& operator=( const ebs_Once& ) = delete;

    template< class Work >
    void run( Work&& workA )
    {
        if( doneE.load( std::memory_order_acquire ) ) return;
        if( runningHere() ) return;
        std::lock_guard< std::mutex > lockL( mutexE );
        if( doneE.load( std::memory_order_relaxed ) ) return;
        const Running runningL( this );
        workA();
        doneE.store( true, std::memory_order_release );
    }

    bool done() const { return doneE.load( std::memory_order_acquire ); }

private:
    // The flags whose work runs on this thread, innermost first.
    class Running
    {
    public:
        explicit Running( const ebs_Once* onceA ) : onceE( onceA ), outerE( innermostS ) { innermostS = this; }
        ~Running() { innermostS = outerE; }
        Running( const Running& ) = delete;
        Running& operator=( const Running& ) = delete;

        static bool holds( const ebs_Once* onceA )
        {
            for( const Running* rL = innermostS; rL != nullptr; rL = rL->outerE )
                if( rL->onceE == onceA ) return true;
            return false;
        }

    private:
        const ebs_Once* onceE;
        const Running* outerE;
        static inline thread_local const Running* innermostS = nullptr;
    };

    bool runningHere() const { return Running::holds( this ); }

    std::atomic< bool > doneE{ false };
    std::mutex mutexE;
};

#endif
