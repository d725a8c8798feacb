#ifndef ESM_STREAM_ERROR_H
#define ESM_STREAM_ERROR_H

#include "Basic/Error.h"

// Stream errors. Each builds its message in its own constructor so that the
// message names its own class.

// Other open failures, failed output positioning, a stream reference without
// a stream, the boolean word reader, unsupported bitmap io.
class esm_Error : public ert_Error
{
public:
    esm_Error() = default;
    esm_Error( const esm_Error& ) = default;
    explicit esm_Error( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual esm_Error& operator=( const esm_Error& errorA );

protected:
    explicit esm_Error( NoMessage noMessageA ) : ert_Error( noMessageA ) {}
};

// Permission denied, or the path is a directory.
class esm_AccessError : public esm_Error
{
public:
    esm_AccessError() = default;
    esm_AccessError( const esm_AccessError& ) = default;
    explicit esm_AccessError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual esm_AccessError& operator=( const esm_AccessError& errorA );
};

// No more file descriptors.
class esm_HandleError : public esm_Error
{
public:
    esm_HandleError() = default;
    esm_HandleError( const esm_HandleError& ) = default;
    explicit esm_HandleError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual esm_HandleError& operator=( const esm_HandleError& errorA );
};

// File or path not found.
class esm_NotFoundError : public esm_Error
{
public:
    esm_NotFoundError() = default;
    esm_NotFoundError( const esm_NotFoundError& ) = default;
    explicit esm_NotFoundError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual esm_NotFoundError& operator=( const esm_NotFoundError& errorA );
};

// A write position or a write beyond the allowed end.
class esm_BoundsError : public esm_Error
{
public:
    esm_BoundsError() = default;
    esm_BoundsError( const esm_BoundsError& ) = default;
    explicit esm_BoundsError( const char* formatA, ... ) ERT_PRINTF( 2, 3 );
    const char* className() const override;
    virtual esm_BoundsError& operator=( const esm_BoundsError& errorA );
};

#endif
