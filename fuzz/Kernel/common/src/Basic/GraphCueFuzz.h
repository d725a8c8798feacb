#ifndef FUZZ_GRAPH_CUE_FUZZ_H
#define FUZZ_GRAPH_CUE_FUZZ_H

#include "Basic/Object.h"

// The work of the object target on graphs and cues read from the input:
// spatial graphs (object graphs too) are painted at an offset and into
// boxes and take depth from small images, object graphs are copied by
// assignment and deeply and grow nodes; cue graphs are related with a cue
// image that answers their own cues, and relators (the scanning one with
// its cache) compare a small graph with a synthetic image. Bad input may
// raise ert_Error, nothing else. True for cue graphs and graph-image
// relators; false for graphs, which the target moves and fits afterwards,
// and for every other class.
bool fuzzEvaluateGraphsAndCues( const ebs_Object& objectA );

#endif
