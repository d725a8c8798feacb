#ifndef ERT_MEMORY_H
#define ERT_MEMORY_H

#include <cstddef>

#include "Basic/Types.h"

// The one place where the kernel takes memory: the blocks of every growable
// array, list elements and every reference-counted object (objects, strings,
// streams). It is the global heap underneath; it only counts, so that a test
// can tell that a repeated operation allocates nothing.

// A block of bytesA bytes aligned for alignA (a power of two); null when the
// memory is not there. Never throws.
void* ert_allocateBlock( size_t bytesA, size_t alignA = alignof( std::max_align_t ) ) noexcept;
// Gives back a block of ert_allocateBlock; null does nothing.
void ert_freeBlock( void* blockA ) noexcept;
// The number of blocks taken so far by the whole process (all threads).
int64 ert_blockAllocations() noexcept;

#endif
