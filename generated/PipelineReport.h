#ifndef EGC_PIPELINE_REPORT_H
#define EGC_PIPELINE_REPORT_H

#include "Basic/Types.h"

// The Halide runtime's reports. The library prints nothing: every message
// that the runtime's error reporting hands over is kept for the calling
// thread (cut to egc_PIPELINE_REPORT_SIZE - 1 characters, without a
// trailing line break) in place of being printed, and the runtime's other
// printing is dropped. Every program that links a generated pipeline links
// this capture with it.

// Size of a thread's report, terminator included.
constexpr int32 egc_PIPELINE_REPORT_SIZE = 1024;

// The runtime's last report on the calling thread since the last clear;
// "" when there is none. Valid until the thread's next pipeline run.
const char* egc_pipelineReport();

// Empties the calling thread's report.
void egc_clearPipelineReport();

#endif
