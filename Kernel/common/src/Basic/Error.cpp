#include "Basic/Error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

namespace
{

char lastErrorTextS[ ert_LAST_ERROR_SIZE ] = "";

void standardErrorSink( const char* textA )
{
    // Straight to the descriptor: warnings may come before the stream module
    // is initialised, and a failed write must not throw.
    size_t lengthL = std::strlen( textA );
    while( lengthL > 0 )
    {
        ssize_t writtenL = ::write( 2, textA, lengthL );
        if( writtenL <= 0 ) return;
        textA += writtenL;
        lengthL -= size_t( writtenL );
    }
    if( ::write( 2, "\n", 1 ) < 0 ) return;
}

ert_WarningSink warningSinkS = standardErrorSink;

// Set by ert_init; callers may race, so it is atomic.
std::atomic< bool > errorModuleInitS{ false };

// Text used when the platform cannot format a message at all.
const char formatFailedText[] = "(message could not be formatted)";

char* copyText( const char* textA )
{
    size_t sizeL = std::strlen( textA ) + 1;
    char* copyL = new char[ sizeL ];
    std::memcpy( copyL, textA, sizeL );
    return copyL;
}

} // namespace

ert_Error::ert_Error() : messageE( copyText( "" ) ) {}

ert_Error::ert_Error( NoMessage ) : messageE( copyText( "" ) ) {}

ert_Error::ert_Error( const ert_Error& errorA ) : messageE( copyText( "" ) )
{
    operator=( errorA );
}

ert_Error::ert_Error( const char* formatA, ... ) : messageE( copyText( "" ) )
{
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

ert_Error::~ert_Error()
{
    delete[] messageE;
    lastErrorTextS[ 0 ] = 0;
}

ert_Error& ert_Error::operator=( const ert_Error& errorA )
{
    if( this != &errorA ) setMessage( errorA.messageE );
    return *this;
}

const char* ert_Error::className() const
{
    return "ert_Error";
}

void ert_Error::setMessage( const char* textA )
{
    char* copyL = copyText( textA );
    delete[] messageE;
    messageE = copyL;
}

void ert_Error::msg( const char* formatA, va_list argsA )
{
    const char* nameL = className();
    const size_t nameSizeL = std::strlen( nameL ) + 1; // name and blank
    size_t sizeL = 1024;
    for( ;; )
    {
        if( sizeL < nameSizeL + 64 ) sizeL = nameSizeL + 64;
        char* bufL = new char[ sizeL ];
        std::memcpy( bufL, nameL, nameSizeL - 1 );
        bufL[ nameSizeL - 1 ] = ' ';
        va_list copyL;
        va_copy( copyL, argsA );
        const size_t roomL = sizeL - nameSizeL;
        const int writtenL = std::vsnprintf( bufL + nameSizeL, roomL - 1, formatA ? formatA : "", copyL );
        va_end( copyL );
        if( writtenL < 0 )
        {
            // The platform reports a formatting error: doubling would never end.
            std::snprintf( bufL + nameSizeL, roomL, "%s", formatFailedText );
        }
        else if( size_t( writtenL ) >= roomL - 1 )
        {
            delete[] bufL;
            sizeL = 2 * sizeL > nameSizeL + size_t( writtenL ) + 2 ? 2 * sizeL : nameSizeL + size_t( writtenL ) + 2;
            continue;
        }
        delete[] messageE;
        messageE = bufL;
        ert_setLastErrorText( messageE );
        return;
    }
}

ert_RangeError::ert_RangeError( const char* formatA, ... ) : ert_Error( NoMessage() )
{
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

const char* ert_RangeError::className() const
{
    return "ert_RangeError";
}

ert_RangeError& ert_RangeError::operator=( const ert_RangeError& errorA )
{
    ert_Error::operator=( errorA );
    return *this;
}

ert_NotImplementedError::ert_NotImplementedError( const char* formatA, ... ) : ert_Error( NoMessage() )
{
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

const char* ert_NotImplementedError::className() const
{
    return "ert_NotImplementedError";
}

ert_NotImplementedError& ert_NotImplementedError::operator=( const ert_NotImplementedError& errorA )
{
    ert_Error::operator=( errorA );
    return *this;
}

ert_InternalError::ert_InternalError( const char* formatA, ... ) : ert_Error( NoMessage() )
{
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

const char* ert_InternalError::className() const
{
    return "ert_InternalError";
}

ert_InternalError& ert_InternalError::operator=( const ert_InternalError& errorA )
{
    ert_Error::operator=( errorA );
    return *this;
}

void ert_setLastErrorText( const char* textA )
{
    if( textA == nullptr ) textA = "";
    size_t lengthL = std::strlen( textA );
    if( lengthL > size_t( ert_LAST_ERROR_SIZE - 1 ) ) lengthL = ert_LAST_ERROR_SIZE - 1;
    std::memmove( lastErrorTextS, textA, lengthL );
    lastErrorTextS[ lengthL ] = 0;
}

const char* ert_lastErrorText()
{
    return lastErrorTextS;
}

void ert_warning( const char* formatA, ... )
{
    char bufL[ 1024 ];
    va_list argsL;
    va_start( argsL, formatA );
    const int writtenL = std::vsnprintf( bufL, sizeof( bufL ) - 1, formatA ? formatA : "", argsL );
    va_end( argsL );
    if( writtenL < 0 ) std::snprintf( bufL, sizeof( bufL ), "%s", formatFailedText );
    warningSinkS( bufL );
}

ert_WarningSink ert_setWarningSink( ert_WarningSink sinkA )
{
    ert_WarningSink oldL = warningSinkS;
    warningSinkS = sinkA ? sinkA : standardErrorSink;
    return oldL;
}

void ert_init()
{
    errorModuleInitS = true;
}
