#ifndef BENCH_IMAGE_BENCH_PAIRS_H
#define BENCH_IMAGE_BENCH_PAIRS_H

#include <functional>
#include <string>
#include <vector>

#include "Basic/Types.h"

// A pair of timed calls, ours and the peer's (OpenCV's), each prepared and
// warmed up by its registration: both become Google Benchmark entries for
// the table, and after it bench_eim times them again in alternating bursts
// (so that both see the same load of the machine) for their ratio.
struct BenchPair
{
    std::string group; // the heading the pair is printed under
    std::string label; // the pair's line
    std::function< void() > ours;
    std::function< void() > peer;
};

// Registers both calls as benchmarks named oursNameA and peerNameA (ours
// with the kernel's allocations per call as the counter "allocs") and
// keeps the pair for the ratios (an empty name: a call registered with an
// earlier pair). itemsA is the number of pixels per call. Without a peer
// call (builds without OpenCV) only ours is registered.
void addBenchPair( const std::string& groupA, const std::string& labelA, const std::string& oursNameA,
                   const std::string& peerNameA, std::function< void() > oursA, std::function< void() > peerA,
                   int64 itemsA );

// The peer's side of a pair: left out where OpenCV is not installed (the
// target's build, whose benchmarks run once as a smoke test).
#if defined( KMX_BENCH_OPENCV )
#define BENCH_PEER( ... ) __VA_ARGS__
#else
#define BENCH_PEER( ... ) std::function< void() >()
#endif

// Lines printed after the ratios (what the results are checked against).
std::vector< std::string >& benchNotes();

// Each benchmark file registers its pairs.
void registerRescaleBenchmarks();
void registerFrameBenchmarks();
void registerFamilyBenchmarks();
void registerTrafoBenchmarks();

#endif
