#ifndef ERT_REF_COUNTER_H
#define ERT_REF_COUNTER_H

#include "Basic/Types.h"

// A reference count, 1 at construction. The creator owns that first count;
// counting pointers add to it and take away from it. Counts are plain
// integers: an object and its pointers stay on one thread at a time.
class ert_RefCounter
{
public:
    ert_RefCounter() = default;
    // A copy is a new object with a count of its own.
    ert_RefCounter( const ert_RefCounter& ) {}
    ert_RefCounter& operator=( const ert_RefCounter& ) { return *this; }
    virtual ~ert_RefCounter() = default;

    int32 refCount() const { return refCountE; }
    void incRefCount() { ++refCountE; }
    // Lowers the count and returns the new value; deletes nothing.
    int32 decRefCount() { return --refCountE; }

private:
    int32 refCountE = 1;
};

#endif
