#include "base/RawLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace base
{

namespace
{

// Formats at *posA into the *spaceA bytes left. A negative result, or one that
// leaves no room for the terminator, is a failure and moves nothing (the text
// was cut); otherwise the position moves on by the length written.
bool appendV( char** posA, int32* spaceA, const char* formatA, va_list argsA )
{
    const int nL = std::vsnprintf( *posA, size_t( *spaceA ), formatA, argsA );
    if( nL < 0 || nL >= *spaceA ) return false;
    *posA += nL;
    *spaceA -= nL;
    return true;
}

__attribute__( ( format( printf, 3, 4 ) ) ) bool append( char** posA, int32* spaceA, const char* formatA, ... )
{
    va_list argsL;
    va_start( argsL, formatA );
    const bool doneL = appendV( posA, spaceA, formatA, argsL );
    va_end( argsL );
    return doneL;
}

}

const char* rawLogBaseName( const char* fileA )
{
    const char* slashL = std::strrchr( fileA, '/' );
    return slashL != nullptr ? slashL + 1 : fileA;
}

void rawLog( int32 severityA, const char* fileA, int32 lineA, const char* formatA, ... )
{
    char bufferL[ kRawLogBufferSize ];
    bufferL[ 0 ] = 0;
    char* posL = bufferL;
    int32 spaceL = kRawLogBufferSize;
    append( &posL, &spaceL, "[%s : %d] RAW: ", rawLogBaseName( fileA ), lineA );

    va_list argsL;
    va_start( argsL, formatA );
    const int nL = std::vsnprintf( posL, size_t( spaceL ), formatA, argsL );
    va_end( argsL );
    // The message counts as fitting only together with its line feed: a
    // result equal to the space left would have lost its last character.
    if( nL >= 0 && nL + 1 < spaceL )
    {
        posL += nL;
        spaceL -= nL;
        append( &posL, &spaceL, "\n" );
    }
    else
    {
        // Keep what leaves exactly the marker and its terminator free.
        const int32 markerSpaceL = int32( std::strlen( kRawLogTruncated ) ) + 1;
        if( spaceL > markerSpaceL )
        {
            posL += spaceL - markerSpaceL;
            spaceL = markerSpaceL;
        }
        append( &posL, &spaceL, "%s", kRawLogTruncated );
    }

    // A short write is ignored: there is nowhere else to report it.
    [[maybe_unused]] const ssize_t writtenL = ::write( 2, bufferL, std::strlen( bufferL ) );
    if( severityA == kLogFatal ) std::abort();
}

}
