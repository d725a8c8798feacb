#ifndef EBS_ONCE_H
#define EBS_ONCE_H

#include <atomic>
#include <mutex>

// A one-time flag for the libraries' init functions. The first caller runs
// the work under a lock while concurrent callers wait for it; the flag is set
// only when the work returned, so work that raised runs again on the next
// call. After that a call costs one atomic load and locks nothing. Work must
// not run the same flag again (that would wait for itself).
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
        std::lock_guard< std::mutex > lockL( mutexE );
        if( doneE.load( std::memory_order_relaxed ) ) return;
        workA();
        doneE.store( true, std::memory_order_release );
    }

    bool done() const { return doneE.load( std::memory_order_acquire ); }

private:
    std::atomic< bool > doneE{ false };
    std::mutex mutexE;
};

#endif
