/*
 * Keeps reference-counted records for words in a table of chained buckets under one lock. Adding,
 * counting and teardown find a record through findLink; teardown also clears the word's bit 1
 * before it lets go of the table. Records are allocated and released outside the table lock.
 */
#include "base/SyncEvents.h"

#include <cstdint>

#include "base/LowLevelAlloc.h"
#include "base/SpinLock.h"

namespace base
{

namespace
{

struct EventRecord
{
    int32 referencesE;
    EventRecord* nextE;
    // The word's address XOR kWordMask.
    uintptr_t maskedWordE;
};

// Applied on storing and on comparing alike, so equal masked values mean equal addresses.
constexpr uintptr_t kWordMask = 0x5A17C3E9u;

constinit SpinLock tableLockG;
constinit EventRecord* bucketsG[ kEventBuckets ] = {};

uintptr_t maskedWord( const std::atomic< uint32 >* wordA ) { return reinterpret_cast< uintptr_t >( wordA ) ^ kWordMask; }

EventRecord** bucketOf( const std::atomic< uint32 >* wordA )
{
    return &bucketsG[ reinterpret_cast< uintptr_t >( wordA ) % kEventBuckets ];
}

// The link that points at wordA's record (null at the end of its chain).
// Under the table lock.
EventRecord** findLink( const std::atomic< uint32 >* wordA )
{
    EventRecord** linkL = bucketOf( wordA );
    while( *linkL != nullptr && ( *linkL )->maskedWordE != maskedWord( wordA ) ) linkL = &( *linkL )->nextE;
    // Returning the link, not the record, lets the caller unlink a first or a later record in the
    // same way.
    return linkL;
}

}

void addEventRecord( std::atomic< uint32 >* wordA )
{
    // Allocated outside the table lock: the allocator runs its hooks.
    EventRecord* newL = static_cast< EventRecord* >( LowLevelAlloc::allocate( sizeof( EventRecord ) ) );
    {
        SpinLockHolder holderL( tableLockG );
        EventRecord** linkL = findLink( wordA );
        if( *linkL != nullptr )
            ++( *linkL )->referencesE;
        else
        {
            *newL = EventRecord{ 1, *bucketOf( wordA ), maskedWord( wordA ) };
            *bucketOf( wordA ) = newL;
            newL = nullptr;
        }
    }
    // Null when the new record went into the table; otherwise the spare one, as wordA had a record
    // already.
    LowLevelAlloc::Free( newL );
}

int32 eventReferences( const std::atomic< uint32 >* wordA )
{
    SpinLockHolder holderL( tableLockG );
    const EventRecord* recordL = *findLink( wordA );
    return recordL != nullptr ? recordL->referencesE : 0;
}

void tearDownSyncWord( std::atomic< uint32 >* wordA )
{
    // A finished once flag returns here, since kOnceDone has bit 1 clear.
    if( ( wordA->load( std::memory_order_relaxed ) & SpinLock::kCooperative ) == 0 ) return;
    EventRecord* releaseL = nullptr;
    tableLockG.lock();
    EventRecord** linkL = findLink( wordA );
    if( EventRecord* recordL = *linkL )
    {
        *linkL = recordL->nextE;
        if( --recordL->referencesE == 0 ) releaseL = recordL;
    }
    uint32 valueL = wordA->load( std::memory_order_relaxed );
    for( ;; )
    {
        // The table lock is held during this wait for bit 0, so the holder of wordA must release
        // it without entering this table. A failed swap reloads valueL, and bit 0 is tested again.
        if( ( valueL & SpinLock::kHeld ) != 0 )
            valueL = wordA->load( std::memory_order_relaxed );
        else if( wordA->compare_exchange_weak( valueL, valueL & ~SpinLock::kCooperative, std::memory_order_relaxed ) )
            break;
    }
    tableLockG.unlock();
    LowLevelAlloc::Free( releaseL );
}

}
