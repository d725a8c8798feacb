#ifndef BENCH_RATIOS_H
#define BENCH_RATIOS_H

#include <string>
#include <vector>

// The pairs of benchmarks whose times bench_eim compares after its table:
// ours and the peer's (OpenCV's), by their registered names.
struct BenchRatio
{
    std::string group; // the heading the pair is printed under
    std::string label; // the pair's line
    std::string ours;
    std::string peer;
};

std::vector< BenchRatio >& benchRatios();
// Lines printed after the ratios (what the results are checked against).
std::vector< std::string >& benchNotes();

// Each benchmark file registers its benchmarks and their pairs.
void registerRescaleBenchmarks();
void registerFrameBenchmarks();

#endif
