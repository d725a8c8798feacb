/*
 * Checks counts read from a stream before a reader allocates by them: esm_readCount reads a
 * number, then tests its sign and, where the stream knows its length, whether so many elements can
 * still follow. Where it does not, esm_firstBlock limits the first allocation instead.
 */
#include "Basic/StreamLimits.h"

#include <climits>

#include "Basic/Error.h"


void esm_checkCount( esm_InStream& inA, int64 countA, int64 minBytesA, const char* signatureA )
{
    if( countA < 0 ) inA.parseError( "%s:\nnegative count %lli", signatureA, countA );
    const int64 leftL = inA.bytesLeft();
    // Dividing avoids the overflow that countA * minBytesA could cause. With 10 bytes left and
    // 4-byte elements 10 / 4 is 2, so a count of 3 is refused.
    if( leftL >= 0 && minBytesA > 0 && countA > leftL / minBytesA )
        inA.parseError( "%s:\ncount %lli exceeds the %lli bytes left in the stream", signatureA, countA, leftL );
}

void esm_warnMissingEnd( esm_InStream& inA, const char* terminatorA, const char* signatureA )
{
    const char* nameL = inA.fileName();
    ert_warning( "%s:\n'%s' missing at the end of %s%s%s", signatureA, terminatorA, nameL ? "file '" : "the stream",
                 nameL ? nameL : "", nameL ? "'" : "" );
}

int32 esm_readSize( esm_InStream& inA, const char* whatA, const char* signatureA )
{
    if( !inA.ascii() )
    {
        int32 valueL = 0;
        inA.read( valueL );
        return valueL;
    }
    bool exactL = false;
    const int64 valueL = inA.readInt64Ascii( &exactL );
    if( !exactL ) inA.parseError( "%s:\nthe %s does not fit in int32", signatureA, whatA );
    if( valueL < INT32_MIN || valueL > INT32_MAX )
        inA.parseError( "%s:\nthe %s %lli does not fit in int32", signatureA, whatA, valueL );
    return int32( valueL );
}

int32 esm_readCount( esm_InStream& inA, int64 minBytesA, const char* signatureA )
{
    const int32 countL = esm_readSize( inA, "count", signatureA );
    esm_checkCount( inA, countL, minBytesA, signatureA );
    return countL;
}

int32 esm_firstBlock( esm_InStream& inA, int32 countA, int64 elementBytesA )
{
    if( inA.bytesLeft() >= 0 ) return countA;
    int64 firstL = esm_FIRST_BLOCK_BYTES / ( elementBytesA > 0 ? elementBytesA : 1 );
    // Elements above 64 KiB give 0 here; one is still granted. Elements of 8 bytes give 8192.
    if( firstL < 1 ) firstL = 1;
    return countA < firstL ? countA : int32( firstL );
}
