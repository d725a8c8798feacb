#ifndef VTK_ERROR_H
#define VTK_ERROR_H

#include <cstdarg>

#include "v_QKSDK/Types.h"

// The exception of the exported interface: no error of the library's inside
// leaves an exported method but as a vtk_Error. Its message is the class
// name, one blank and the printf-style formatted text, cut to a 1024-byte
// buffer (at most 1022 characters); the text of a wrapped error is the
// method's signature, a colon, a line break and the inner error's message.
// It is unrelated to the library's internal error class: catch it as
// 'const vtk_Error&'. Building one never throws.
class VTK_EXPORT vtk_Error
{
public:
    // The empty message.
    vtk_Error();
    // An independent copy of the other's message.
    vtk_Error( const vtk_Error& errorA );
    // The message from a printf-style format (see msg).
    explicit vtk_Error( const char* formatA, ... ) VTK_PRINTF( 2, 3 );

    // Frees the message and empties the library's last-error text.
    virtual ~vtk_Error();
    // Unless it is self-assignment: a copy of the other's message.
    virtual vtk_Error& operator=( const vtk_Error& errorA );
    // The class's own name: "vtk_Error" here.
    virtual const char* className() const;

    // Replace the message with className(), a blank and the formatted text,
    // cut to fit the buffer; a format that the platform cannot format gives
    // the fixed text "(message could not be formatted)". The caller's
    // argument list stays usable. The message is also copied to the
    // library's last-error text. Without memory for the buffer the message
    // is empty.
    void msg( const char* formatA, ... ) VTK_PRINTF( 2, 3 );
    void msg( const char* formatA, va_list argsA );

    // The whole message; never null.
    const char* message() const { return msgE; }

private:
    char* msgE;
};

// An error of an index or size out of bounds; the same as its base but for
// the class name "vtk_BoundsError".
class VTK_EXPORT vtk_BoundsError : public vtk_Error
{
public:
    vtk_BoundsError();
    vtk_BoundsError( const vtk_BoundsError& errorA );
    explicit vtk_BoundsError( const char* formatA, ... ) VTK_PRINTF( 2, 3 );
    ~vtk_BoundsError() override;

    vtk_Error& operator=( const vtk_Error& errorA ) override;
    vtk_BoundsError& operator=( const vtk_BoundsError& errorA );
    const char* className() const override;
};

#endif
