#ifndef ESM_STREAM_LIMITS_H
#define ESM_STREAM_LIMITS_H

#include "Basic/InStream.h"

// Checks on counts read from streams, which are outside input.

// Raises the stream's parse error when a count is negative, or when countA
// elements of at least minBytesA bytes each cannot be in what the stream has
// left (where it knows that).
void esm_checkCount( esm_InStream& inA, int64 countA, int64 minBytesA, const char* signatureA );

// Reports, as a warning, a text list whose terminator is missing at the end
// of the stream.
void esm_warnMissingEnd( esm_InStream& inA, const char* terminatorA, const char* signatureA );

// Reads the elements of a text list with readA until terminatorA is
// accepted; a list that the end of the stream cuts short ends there, with
// the warning above.
template< class Read >
void esm_readList( esm_InStream& inA, const char* terminatorA, const char* signatureA, Read readA )
{
    for( ;; )
    {
        if( inA.accept( terminatorA ) ) return;
        if( inA.eof() )
        {
            esm_warnMissingEnd( inA, terminatorA, signatureA );
            return;
        }
        readA();
    }
}

#endif
