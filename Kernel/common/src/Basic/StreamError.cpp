/*
 * Defines the formatting constructor, className() and assignment of the stream error classes
 * through one macro. esm_Error derives from ert_Error and the others from esm_Error, so a handler
 * for esm_Error catches them all.
 */
#include "Basic/StreamError.h"

// The base is built with NoMessage and the text is formatted in the body, because a virtual
// className() call made there already reaches cls, while one made in a base constructor would
// reach the base's version. Assignment can go straight to ert_Error, since these classes add no
// data of their own.
#define ESM_ERROR_CLASS( cls, base )                                                                                   \
    cls::cls( const char* formatA, ... ) : base( NoMessage() )                                                        \
    {                                                                                                                  \
        va_list argsL;                                                                                                 \
        va_start( argsL, formatA );                                                                                    \
        msg( formatA, argsL );                                                                                         \
        va_end( argsL );                                                                                               \
    }                                                                                                                  \
    const char* cls::className() const { return #cls; }                                                                \
    cls& cls::operator=( const cls& errorA )                                                                           \
    {                                                                                                                  \
        ert_Error::operator=( errorA );                                                                                \
        return *this;                                                                                                  \
    }

// Must pass ert_Error as base; NoMessage travels down to it through esm_Error's protected
// constructor.
ESM_ERROR_CLASS( esm_Error, ert_Error )
ESM_ERROR_CLASS( esm_AccessError, esm_Error )
ESM_ERROR_CLASS( esm_HandleError, esm_Error )
ESM_ERROR_CLASS( esm_NotFoundError, esm_Error )
ESM_ERROR_CLASS( esm_BoundsError, esm_Error )
