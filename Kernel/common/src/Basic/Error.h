#ifndef ERT_ERROR_H
#define ERT_ERROR_H

#include <cstdarg>

#include "Basic/Types.h"

// The exception type of the whole library. Its message is the error class
// name, one blank and the formatted text; by custom the text starts with the
// full signature of the raising function, a colon and a line break. Errors are
// thrown by value and caught as 'const ert_Error&'.
class ert_Error
{
public:
    // An error with the empty message.
    ert_Error();
    // An independent copy of the other's message.
    ert_Error( const ert_Error& errorA );
    // Builds the message from a printf-style format (see msg).
    explicit ert_Error( const char* formatA, ... ) ERT_PRINTF( 2, 3 );

    // Frees the message and empties the last-error text.
    virtual ~ert_Error();
    virtual ert_Error& operator=( const ert_Error& errorA );
    // The class's own name: "ert_Error" here.
    virtual const char* className() const;

    // Replaces the message with className(), a blank and the formatted text.
    // The text is never cut, except when there is no memory for it: building
    // an error never throws. The message is also copied to the last-error
    // text.
    void msg( const char* formatA, va_list argsA );

    // The whole message; never null.
    const char* message() const { return messageE; }

protected:
    // For derived constructors, which must build their message themselves:
    // a virtual call from this base's constructor would name the base class.
    struct NoMessage {};
    explicit ert_Error( NoMessage );

private:
    void setMessage( const char* textA );
    void dropMessage() noexcept;
    char* messageE;
    // False for the empty text and the out-of-memory fallback.
    bool ownsMessageE;
};

// Raised by index and range checks.
class ert_RangeError : public ert_Error
{
public:
    ert_RangeError() = default;
    ert_RangeError( const ert_RangeError& ) = default;
    explicit ert_RangeError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual ert_RangeError& operator=( const ert_RangeError& errorA );
};

// Raised where a base class or a pixel type does not provide an operation.
class ert_NotImplementedError : public ert_Error
{
public:
    ert_NotImplementedError() = default;
    ert_NotImplementedError( const ert_NotImplementedError& ) = default;
    explicit ert_NotImplementedError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual ert_NotImplementedError& operator=( const ert_NotImplementedError& errorA );
};

// Raised when an invariant inside the library is broken: a fault of the
// library, never of its input. Fuzz targets treat it as a finding.
class ert_InternalError : public ert_Error
{
public:
    ert_InternalError() = default;
    ert_InternalError( const ert_InternalError& ) = default;
    explicit ert_InternalError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual ert_InternalError& operator=( const ert_InternalError& errorA );
};

// Size of the process-wide last-error text, terminator included.
constexpr int32 ert_LAST_ERROR_SIZE = 1024;

// Copies at most 1023 characters of textA (null counts as empty) into the
// last-error text.
void ert_setLastErrorText( const char* textA );
// The message of the most recently built error, until some error is destroyed.
const char* ert_lastErrorText();

// Receives the finished text of each warning.
typedef void ( *ert_WarningSink )( const char* textA );

// Formats a warning (at most 1022 characters, longer ones are cut) and hands
// it to the warning sink. Never throws.
void ert_warning( const char* formatA, ... ) ERT_PRINTF( 1, 2 );
// Installs a warning sink (null restores the standard-error sink) and returns
// the one it replaces. The library itself never calls this.
ert_WarningSink ert_setWarningSink( ert_WarningSink sinkA );

// One-time initialisation of the error module.
void ert_init();

#endif
