#include "v_QKSDK/Error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Basic/Error.h"

namespace
{

// The buffer a message is formatted into, terminator included.
constexpr size_t messageBufferSize = 1024;

// Text used when the platform cannot format a message at all.
const char formatFailedText[] = "(message could not be formatted)";

// The empty message, held without a block of its own (never freed).
char emptyTextS[] = "";

void dropText( char*& textA )
{
    if( textA != emptyTextS ) std::free( textA );
    textA = emptyTextS;
}

// A heap copy of the text: the empty text when it is empty or when there is
// no memory for it.
char* copyText( const char* textA )
{
    const size_t sizeL = std::strlen( textA ) + 1;
    if( sizeL == 1 ) return emptyTextS;
    char* copyL = static_cast< char* >( std::malloc( sizeL ) );
    if( copyL == nullptr ) return emptyTextS;
    std::memcpy( copyL, textA, sizeL );
    return copyL;
}

} // namespace

vtk_Error::vtk_Error() : msgE( emptyTextS ) {}

vtk_Error::vtk_Error( const vtk_Error& errorA ) : msgE( emptyTextS )
{
    operator=( errorA );
}

vtk_Error::vtk_Error( const char* formatA, ... ) : msgE( emptyTextS )
{
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

vtk_Error::~vtk_Error()
{
    dropText( msgE );
    ert_setLastErrorText( "" );
}

vtk_Error& vtk_Error::operator=( const vtk_Error& errorA )
{
    if( this != &errorA )
    {
        char* copyL = copyText( errorA.msgE );
        dropText( msgE );
        msgE = copyL;
    }
    return *this;
}

const char* vtk_Error::className() const
{
    return "vtk_Error";
}

void vtk_Error::msg( const char* formatA, ... )
{
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

void vtk_Error::msg( const char* formatA, va_list argsA )
{
    dropText( msgE );
    char* bufL = static_cast< char* >( std::malloc( messageBufferSize ) );
    if( bufL == nullptr )
    {
        ert_setLastErrorText( "" );
        return;
    }
    // Name and blank, then the text in what is left but the last byte. A
    // derived class's name that would fill the buffer is cut.
    size_t nameLengthL = std::strlen( className() );
    if( nameLengthL > messageBufferSize - 3 ) nameLengthL = messageBufferSize - 3;
    std::memcpy( bufL, className(), nameLengthL );
    bufL[ nameLengthL ] = ' ';
    char* textL = bufL + nameLengthL + 1;
    const size_t roomL = messageBufferSize - 1 - ( nameLengthL + 1 );
    // A copy, so that the caller's list stays usable.
    va_list copyL;
    va_copy( copyL, argsA );
    const int writtenL = std::vsnprintf( textL, roomL, formatA ? formatA : "", copyL );
    va_end( copyL );
    // A formatting error stays one: a larger buffer would not end it.
    if( writtenL < 0 ) std::snprintf( textL, roomL, "%s", formatFailedText );
    msgE = bufL;
    ert_setLastErrorText( msgE );
}

vtk_BoundsError::vtk_BoundsError() = default;

vtk_BoundsError::vtk_BoundsError( const vtk_BoundsError& errorA ) : vtk_Error( errorA ) {}

vtk_BoundsError::vtk_BoundsError( const char* formatA, ... )
{
    // Formatted here, not by the base constructor: there the class name
    // would still be the base's.
    va_list argsL;
    va_start( argsL, formatA );
    msg( formatA, argsL );
    va_end( argsL );
}

vtk_BoundsError::~vtk_BoundsError() = default;

vtk_Error& vtk_BoundsError::operator=( const vtk_Error& errorA )
{
    return vtk_Error::operator=( errorA );
}

vtk_BoundsError& vtk_BoundsError::operator=( const vtk_BoundsError& errorA )
{
    vtk_Error::operator=( errorA );
    return *this;
}

const char* vtk_BoundsError::className() const
{
    return "vtk_BoundsError";
}
