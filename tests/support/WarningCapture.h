/*
 * Installs a static sink that appends each warning to one shared list and puts the previous sink
 * back on destruction. Constructing a capture empties that list, so nested captures share it and
 * the inner one discards earlier texts.
 */
#ifndef TESTS_WARNING_CAPTURE_H
#define TESTS_WARNING_CAPTURE_H

#include <string>
#include <vector>

#include "Basic/Error.h"

// Collects the warnings issued while it lives, instead of printing them.
class WarningCapture
{
public:
    WarningCapture() : previousE( ert_setWarningSink( &WarningCapture::sink ) ) { texts().clear(); }
    ~WarningCapture() { ert_setWarningSink( previousE ); }
    WarningCapture( const WarningCapture& ) = delete;
    WarningCapture& operator=( const WarningCapture& ) = delete;

    static std::vector< std::string >& texts()
    {
        static std::vector< std::string > textsS;
        return textsS;
    }

private:
    static void sink( const char* textA ) { texts().push_back( textA ); }
    ert_WarningSink previousE;
};

#endif
