#include "Basic/StreamLimits.h"

#include "Basic/Error.h"

void esm_checkCount( esm_InStream& inA, int64 countA, int64 minBytesA, const char* signatureA )
{
    if( countA < 0 ) inA.parseError( "%s:\nnegative count %lli", signatureA, countA );
    const int64 leftL = inA.bytesLeft();
    if( leftL >= 0 && minBytesA > 0 && countA > leftL / minBytesA )
        inA.parseError( "%s:\ncount %lli exceeds the %lli bytes left in the stream", signatureA, countA, leftL );
}

void esm_warnMissingEnd( esm_InStream& inA, const char* terminatorA, const char* signatureA )
{
    const char* nameL = inA.fileName();
    ert_warning( "%s:\n'%s' missing at the end of %s%s%s", signatureA, terminatorA, nameL ? "file '" : "the stream",
                 nameL ? nameL : "", nameL ? "'" : "" );
}
