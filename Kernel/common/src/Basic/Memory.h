#ifndef ERT_MEMORY_H
#define ERT_MEMORY_H

#include <cstddef>

#include "Basic/Types.h"

// The one place where the kernel takes memory: the blocks of every growable
// array, list elements and every reference-counted object (objects, strings,
// streams). It is the global heap underneath; it counts, so that a test can
// tell that a repeated operation allocates nothing, and it charges the read
// in progress on the calling thread, whose budget bounds what a read takes.

// A block of bytesA bytes aligned for alignA (a power of two); null when the
// memory is not there. Never throws; charges nothing.
void* ert_allocateBlock( size_t bytesA, size_t alignA = alignof( std::max_align_t ) ) noexcept;
// Gives back a block of ert_allocateBlock or ert_takeBlock; null does nothing.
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

// What the read in progress on the calling thread has taken in blocks; the
// kernel's read budget (Basic/ReadBudget.h) installs one per read.
class ert_BlockMeter
{
public:
    // Blocks from this size on are checked before they are taken; smaller
    // ones only count, and the read checks them at its own safe points (they
    // are taken in destructors too, which must not raise).
    static constexpr int64 CHECKED_BLOCK = 65536;

    // Counts a block about to be taken; raises ert_Error when a large block
    // would go beyond what the read may take.
    void charge( int64 bytesA )
    {
        bytesE += bytesA;
        if( bytesA >= CHECKED_BLOCK && bytesE > checkAtE ) check();
    }
    int64 bytes() const { return bytesE; }

protected:
    ert_BlockMeter() = default;
    ert_BlockMeter( const ert_BlockMeter& ) = default;
    ert_BlockMeter& operator=( const ert_BlockMeter& ) = default;
    ~ert_BlockMeter() = default;
    // Raises, or moves checkAtE to the next point worth a look.
    virtual void check() = 0;

    int64 bytesE = 0;
    int64 checkAtE = 0;
};

// The meter of the calling thread (null: no read is in progress).
ert_BlockMeter* ert_blockMeter() noexcept;
void ert_setBlockMeter( ert_BlockMeter* meterA ) noexcept;

// A block for the library's own structures: charged to the read in progress
// first (which may raise its budget error), then ert_allocateBlock (null when
// the memory is not there; the caller raises its "Failed to allocate").
void* ert_takeBlock( size_t bytesA, size_t alignA = alignof( std::max_align_t ) );

#endif
