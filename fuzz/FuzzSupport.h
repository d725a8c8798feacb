#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>

#include "Basic/Error.h"

// Every fuzz target catches ert_Error for bad input through here: an
// ert_InternalError is a broken invariant of the library, never the input's
// fault, so it is a finding and aborts.
inline void fuzzExpectBadInput( const ert_Error& errorA )
{
    if( dynamic_cast< const ert_InternalError* >( &errorA ) == nullptr ) return;
    std::fprintf( stderr, "internal error (a finding, not bad input):\n%s\n", errorA.message() );
    std::abort();
}

// Runs a call that bad input may make raise.
template< class F >
void fuzzMayRaise( F callA )
{
    try
    {
        callA();
    }
    catch( const ert_Error& errorL )
    {
        fuzzExpectBadInput( errorL );
    }
}

#endif
