#ifndef VTK_WRAP_H
#define VTK_WRAP_H

#include "Basic/Error.h"
#include "v_QKSDK/Error.h"

// The error wrapping of every exported method: runs bodyA, the method's
// work, and returns what it returns. An ert_Error (or an error derived from
// it) raised inside becomes a vtk_Error whose text is formatA with argsA
// and, as the last argument, the inner error's whole message (which begins
// with the inner class name). A vtk_Error of the method's own checks, and
// every other exception, pass unchanged.
//
// An exported method is one call: the body, then its wrapping format and the
// format's arguments before the inner message:
//
//     return vtk_wrap( [ & ] { return dcrE->trackID(); }, "int32 vtk_DCR::trackID() const:\n%s" );
//     return vtk_wrap( [ & ] { ... }, "%s:\nInternal Error\n%s", signatureL );
template< class Body, class... Args >
decltype( auto ) vtk_wrap( Body&& bodyA, const char* formatA, const Args&... argsA )
{
    try
    {
        return bodyA();
    }
    catch( const ert_Error& errorA )
    {
        throw vtk_Error( formatA, argsA..., errorA.message() );
    }
}

#endif
