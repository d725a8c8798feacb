#ifndef TESTS_API_VTK_ERROR_TEXT_H
#define TESTS_API_VTK_ERROR_TEXT_H

#include <string>

#include "v_QKSDK/Error.h"

// The message of the vtk_Error a call raises, or "(no error)"; for the tests
// of the exported interface, which see only its public headers.
template< class F >
std::string vtkErrorText( F callA )
{
    try
    {
        callA();
    }
    catch( const vtk_Error& errorL )
    {
        return errorL.message();
    }
    return "(no error)";
}

#endif
