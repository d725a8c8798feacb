#ifndef ESM_STREAM_LIMITS_H
#define ESM_STREAM_LIMITS_H

#include "Basic/InStream.h"

// Checks on counts read from streams, which are outside input.

// Raises the stream's parse error when a count is negative, or when countA
// elements of at least minBytesA bytes each cannot be in what the stream has
// left (where it knows that).
void esm_checkCount( esm_InStream& inA, int64 countA, int64 minBytesA, const char* signatureA );

// An int32 field that sizes something (a count, a block size), read from the
// stream. In text a number that does not fit in int32 raises the parse error
// naming whatA, where the plain typed read keeps its low 32 bits.
int32 esm_readSize( esm_InStream& inA, const char* whatA, const char* signatureA );
// A count: esm_readSize, then esm_checkCount.
int32 esm_readCount( esm_InStream& inA, int64 minBytesA, const char* signatureA );

// What a reader allocates at once for a stream that cannot tell its length.
constexpr int64 esm_FIRST_BLOCK_BYTES = 65536;

// How many of countA elements of elementBytesA bytes each a reader allocates
// before it reads any: all of them when the stream knows its length (the
// count was checked against it), else at most 64 KiB of them, so that memory
// follows the bytes that really arrive; the rest grows as they do.
int32 esm_firstBlock( esm_InStream& inA, int32 countA, int64 elementBytesA );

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
