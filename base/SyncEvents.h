#ifndef BASE_SYNC_EVENTS_H
#define BASE_SYNC_EVENTS_H

#include <atomic>

#include "base/Types.h"

// The event table of synchronisation words: a word in cooperative mode (bit 1
// set) may have an event record here, which its teardown at exit removes.
// The table keeps no plain pointer to a word: records hold its address
// combined with a fixed mask.

namespace base
{

// Buckets of the table: a word's record lies in bucket address % 1031.
constexpr uint32 kEventBuckets = 1031;

// Registers an event record for wordA, or one more reference on the record
// it has. The record comes from the arena allocator's default arena.
void addEventRecord( std::atomic< uint32 >* wordA );
// The references on wordA's record; 0 when it has none.
int32 eventReferences( const std::atomic< uint32 >* wordA );

// The teardown of a synchronisation word: when its bit 1 is set, its record
// is unlinked and loses a reference (and is released when none is left), and
// bit 1 is cleared once the word's bit 0 reads clear.
void tearDownSyncWord( std::atomic< uint32 >* wordA );

}

#endif
