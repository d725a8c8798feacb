#ifndef ERT_MEMORY_H
#define ERT_MEMORY_H

#include <cstddef>

#include "Basic/Types.h"

// The one place where the kernel takes memory: the blocks of every growable
// array, list elements and every reference-counted object (objects, strings,
// streams). It is the global heap underneath; it counts, so that a test can
// tell that a repeated operation allocates nothing or how much it took.

// A block of bytesA bytes aligned for alignA (a power of two); null when the
// memory is not there. Never throws.
void* ert_allocateBlock( size_t bytesA, size_t alignA = alignof( std::max_align_t ) ) noexcept;
// Gives back a block of ert_allocateBlock; null does nothing.
void ert_freeBlock( void* blockA ) noexcept;
// The number of blocks taken so far by the whole process (all threads).
int64 ert_blockAllocations() noexcept;
// The bytes of the blocks in use (as the heap sized them), and the most
// there were since the last reset of the peak; the whole process.
int64 ert_blockBytes() noexcept;
int64 ert_peakBlockBytes() noexcept;
void ert_resetPeakBlockBytes() noexcept;

// For tests of running out of memory: after countA more blocks every block
// fails (null, as when the heap is exhausted) until this is called with a
// negative count, which ends the failures.
void ert_failBlocksAfter( int64 countA ) noexcept;

#endif
