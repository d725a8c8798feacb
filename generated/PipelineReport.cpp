#include "generated/PipelineReport.h"

#include <cstring>

#include <HalideRuntime.h>

namespace
{

// Pipelines run on the caller's thread, so each thread keeps its own report.
thread_local char reportS[ egc_PIPELINE_REPORT_SIZE ];

} // namespace

const char* egc_pipelineReport()
{
    return reportS;
}

void egc_clearPipelineReport()
{
    reportS[ 0 ] = '\0';
}

// These replace the runtime's own (weak) definitions, which print to
// standard error.
extern "C" void halide_error( void* /*userContext*/, const char* messageA )
{
    if( messageA == nullptr ) messageA = "";
    std::size_t sizeL = std::strlen( messageA );
    if( sizeL > 0 && messageA[ sizeL - 1 ] == '\n' ) --sizeL;
    if( sizeL > std::size_t( egc_PIPELINE_REPORT_SIZE - 1 ) ) sizeL = egc_PIPELINE_REPORT_SIZE - 1;
    std::memcpy( reportS, messageA, sizeL );
    reportS[ sizeL ] = '\0';
}

extern "C" void halide_print( void* /*userContext*/, const char* /*messageA*/ )
{
}
