#ifndef TESTS_ERROR_TEXT_H
#define TESTS_ERROR_TEXT_H

#include <string>

#include "Basic/Error.h"

// The message of the ert_Error a call raises, or "(no error)".
template< class F >
std::string errorText( F callA )
{
    try
    {
        callA();
    }
    catch( const ert_Error& errorL )
    {
        return errorL.message();
    }
    return "(no error)";
}

#endif
