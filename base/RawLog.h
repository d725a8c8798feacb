#ifndef BASE_RAW_LOG_H
#define BASE_RAW_LOG_H

#include "base/Types.h"

// The raw log: one line formatted into a fixed stack buffer and written to
// descriptor 2 with one write call. It allocates nothing and takes no lock,
// so it serves signal handlers, the arena allocator and the allocation hooks.

namespace base
{

enum LogSeverity : int32
{
    kLogInfo = 0,
    kLogWarning = 1,
    kLogError = 2,
    kLogFatal = 3,
};

// The buffer of one line, terminator included: a line is at most 2999
// characters.
constexpr int32 kRawLogBufferSize = 3000;
// What a cut message ends with.
constexpr const char* kRawLogTruncated = " ... (message truncated)\n";

// Writes "[<base name of fileA> : <lineA>] RAW: " and the formatted message,
// then a line feed. A message that does not fit, with its line feed, is cut
// and ends with kRawLogTruncated. Severity kLogFatal aborts the process after
// the write.
void rawLog( int32 severityA, const char* fileA, int32 lineA, const char* formatA, ... )
    __attribute__( ( format( printf, 4, 5 ) ) );

// The part of a path after its last '/' (the whole path when it has none).
const char* rawLogBaseName( const char* fileA );

}

// A fatal check of the base library: when conditionA is false the raw log
// writes "Check <textA> failed: <explanationA>" at fileA:lineA and aborts.
// The condition text is given, not stringified: it is part of the message.
#define BASE_RAW_CHECK( conditionA, fileA, lineA, textA, explanationA )                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if( !( conditionA ) )                                                                                          \
            ::base::rawLog( ::base::kLogFatal, fileA, lineA, "Check %s failed: %s", textA, explanationA );              \
    } while( 0 )

#endif
