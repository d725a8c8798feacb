#ifndef BENCH_ALLOCATION_COUNTER_H
#define BENCH_ALLOCATION_COUNTER_H

// The number of global allocations (operator new) made by the program so far.
long long benchAllocations();

#endif
