// The kernel benchmark's main: after Google Benchmark's table, each path's
// time per element beside its limit's, and their ratio, from the same run.

#include "BenchRatios.h"

// Expands to the program's main; each braced pair names the measured family first and its peer
// second. Matching is by text, so a row appears only for a size that both sides ran, and
// BM_GrowingStreamData does not pick up BM_GrowingStreamDataSmallWrites, because what follows the
// family must be empty or start with a slash. BM_ObjectSSetSetShuffled is listed twice and gets a
// row per peer. A ratio above 1 means more time per element than the peer.
BENCH_RATIOS_MAIN( { "BM_TextReadFloat", "BM_FromCharsFloat" }, { "BM_TextReadInt", "BM_FromCharsInt" },
                   { "BM_TextWriteFloat", "BM_ToCharsFloat" }, { "BM_TextWriteInt", "BM_ToCharsInt" },
                   { "BM_ObjectArrReadBinary", "BM_MinimalBinaryParser" },
                   { "BM_ObjectArrReadText", "BM_MinimalTextParser" },
                   { "BM_ObjectArrWriteBinary", "BM_PlainBinaryWriter" },
                   { "BM_ObjectSetObjectRef", "BM_ObjectSetPosition" },
                   { "BM_ObjectSetAddShuffled", "BM_StdMapIntShuffled" },
                   { "BM_ObjectSSetSetShuffled", "BM_StdMapStringShuffled" },
                   { "BM_ObjectSSetSetShuffled", "BM_UnorderedMapStringShuffled" },
                   { "BM_ObjectISetSetShuffled", "BM_StdMapInt64Shuffled" }, { "BM_DotInt8", "BM_DotInt8Avx2Peer" },
                   { "BM_GrowingStreamData", "BM_MemcpyFresh" }, { "BM_GrowingStreamDataSmallWrites", "BM_MemcpyFresh" },
                   { "BM_FileWriteLarge", "BM_PlainFileWrite" }, { "BM_ModelReadBinary", "BM_ModelMemcpyBinary" },
                   { "BM_ModelFileReadBinary", "BM_ModelMemcpyBinary" }, { "BM_ModelReadText", "BM_ModelMemcpyText" },
                   { "BM_ModelFileReadText", "BM_ModelMemcpyText" } )
