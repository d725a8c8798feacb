#ifndef ERT_TMPL_PTR_H
#define ERT_TMPL_PTR_H

#include <utility>

#include "Basic/RefCounter.h"

// Counting pointer to an object that has ert_RefCounter as a base. The object
// is deleted when the last count goes; an object that keeps its creation
// count (a local or a member) is never deleted by the pointers borrowing it.
template< class T >
class ert_TmplPtr
{
public:
    ert_TmplPtr() = default;
    ert_TmplPtr( T* ptrA ) { assign( ptrA ); }
    ert_TmplPtr( const ert_TmplPtr& ptrA ) { assign( ptrA.ptrE ); }
    ert_TmplPtr( ert_TmplPtr&& ptrA ) noexcept : ptrE( ptrA.ptrE ) { ptrA.ptrE = nullptr; }
    virtual ~ert_TmplPtr() { release(); }

    ert_TmplPtr& operator=( const ert_TmplPtr& ptrA )
    {
        assign( ptrA.ptrE );
        return *this;
    }
    ert_TmplPtr& operator=( ert_TmplPtr&& ptrA ) noexcept
    {
        if( this != &ptrA )
        {
            release();
            ptrE = ptrA.ptrE;
            ptrA.ptrE = nullptr;
        }
        return *this;
    }

    // Takes a count on ptrA before releasing the held object, so that
    // assigning an alias of the held object is safe.
    void assign( T* ptrA )
    {
        if( ptrA == ptrE ) return;
        if( ptrA != nullptr ) counter( ptrA ).incRefCount();
        release();
        ptrE = ptrA;
    }

    // Takes a freshly created object (creation count 1) as its only owner:
    // the creation count passes to this pointer, so the object dies with the
    // last pointer.
    void adopt( T* ptrA )
    {
        if( ptrA != nullptr ) counter( ptrA ).decRefCount();
        assign( ptrA );
    }

    // Drops the held count; deletes the object when it was the last one.
    void release()
    {
        T* ptrL = ptrE;
        ptrE = nullptr;
        if( ptrL != nullptr && counter( ptrL ).decRefCount() == 0 ) delete ptrL;
    }

    T* ptr() const { return ptrE; }
    T* operator->() const { return ptrE; }
    T& operator*() const { return *ptrE; }
    bool isNull() const { return ptrE == nullptr; }
    explicit operator bool() const { return ptrE != nullptr; }

private:
    static ert_RefCounter& counter( T* ptrA ) { return *static_cast< ert_RefCounter* >( ptrA ); }
    T* ptrE = nullptr;
};

// Makes a new T( argsA... ) and holds it in ptrA as its only owner (see
// adopt); returns the new object.
template< class T, class Ptr, class... Args >
T& ert_holdNew( Ptr& ptrA, Args&&... argsA )
{
    T* objectL = new T( std::forward< Args >( argsA )... );
    ptrA.adopt( objectL );
    return *objectL;
}

#endif
