#include "Basic/Error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The empty message, held without a block of its own.
char emptyText[] = "";

// Messages whose block could not be allocated are formatted here instead
// (cut to the buffer), so that building an error never throws; a later such
// message on the same thread replaces the text.
thread_local char fallbackTextS[ ert_LAST_ERROR_SIZE ];

// A heap copy of the text, or null when the memory is not there.
char* copyText( const char* textA )
{
    const size_t sizeL = std::strlen( textA ) + 1;
    char* copyL = static_cast< char* >( std::malloc( sizeL ) );
    if( copyL != nullptr ) std::memcpy( copyL, textA, sizeL );
    return copyL;
}

} // namespace

ert_Error::ert_Error() : messageE( emptyText ), ownsMessageE( false ) {}

ert_Error::ert_Error( NoMessage ) : messageE( emptyText ), ownsMessageE( false ) {}

ert_Error::ert_Error( const ert_Error& errorA ) : messageE( emptyText ), ownsMessageE( false )
{
    operator=( errorA );
}

ert_Error::ert_Error( const char* formatA, ... ) : messageE( emptyText ), ownsMessageE( false )
{
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

ert_Error::~ert_Error()
{
    dropMessage();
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

void ert_Error::dropMessage() noexcept
{
    if( ownsMessageE ) std::free( messageE );
    messageE = emptyText;
    ownsMessageE = false;
}

void ert_Error::setMessage( const char* textA )
{
    if( textA[ 0 ] == 0 )
    {
        dropMessage();
        return;
    }
    char* copyL = copyText( textA );
    if( copyL == nullptr )
    {
        // Out of memory: the fallback text, unless it already is the text.
        if( textA != fallbackTextS ) std::snprintf( fallbackTextS, sizeof( fallbackTextS ), "%s", textA );
        dropMessage();
        messageE = fallbackTextS;
        return;
    }
    dropMessage();
    messageE = copyL;
    ownsMessageE = true;
}

void ert_Error::msg( const char* formatA, va_list argsA )
{
    const char* nameL = className();
    const size_t nameSizeL = std::strlen( nameL ) + 1; // name and blank
    size_t sizeL = 1024;
    for( ;; )
    {
        if( sizeL < nameSizeL + 64 ) sizeL = nameSizeL + 64;
        char* bufL = static_cast< char* >( std::malloc( sizeL ) );
        bool ownedL = true;
        if( bufL == nullptr )
        {
            // Out of memory: the message is cut to the fallback buffer.
            bufL = fallbackTextS;
            sizeL = sizeof( fallbackTextS );
            ownedL = false;
        }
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
        else if( ownedL && size_t( writtenL ) >= roomL - 1 )
        {
            std::free( bufL );
            sizeL = 2 * sizeL > nameSizeL + size_t( writtenL ) + 2 ? 2 * sizeL : nameSizeL + size_t( writtenL ) + 2;
            continue;
        }
        dropMessage();
        messageE = bufL;
        ownsMessageE = ownedL;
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
