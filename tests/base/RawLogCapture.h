#ifndef TESTS_BASE_RAW_LOG_CAPTURE_H
#define TESTS_BASE_RAW_LOG_CAPTURE_H

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

// What the raw log writes to descriptor 2 while the object lives (up to the
// size of a pipe), and the regular expression of one exact line of it for
// death tests.

class StderrCapture
{
public:
    StderrCapture()
    {
        if( ::pipe2( fdsE, O_CLOEXEC ) != 0 ) ADD_FAILURE() << "pipe failed";
        savedE = ::dup( 2 );
        ::dup2( fdsE[ 1 ], 2 );
    }
    ~StderrCapture()
    {
        restore();
        ::close( fdsE[ 0 ] );
    }
    StderrCapture( const StderrCapture& ) = delete;
    StderrCapture& operator=( const StderrCapture& ) = delete;

    // Everything written since construction; stops the capture.
    std::string text()
    {
        restore();
        std::string textL;
        char bufferL[ 4096 ];
        for( ssize_t nL; ( nL = ::read( fdsE[ 0 ], bufferL, sizeof( bufferL ) ) ) > 0; )
            textL.append( bufferL, size_t( nL ) );
        return textL;
    }

private:
    void restore()
    {
        if( savedE < 0 ) return;
        ::dup2( savedE, 2 );
        ::close( savedE );
        ::close( fdsE[ 1 ] );
        savedE = -1;
    }

    int fdsE[ 2 ] = { -1, -1 };
    int savedE = -1;
};

// Matches lineA (which ends with its line feed) as a whole line of the
// output; what an emulator prints after an abort does not matter.
inline std::string wholeLine( const std::string& lineA )
{
    std::string patternL = "(^|\n)";
    for( const char cL : lineA )
    {
        if( std::string( "\\^$.|?*+()[]{}" ).find( cL ) != std::string::npos ) patternL += '\\';
        patternL += cL;
    }
    return patternL;
}

// The line of a failed check of the base library.
inline std::string checkLine( const std::string& fileA, int lineA, const std::string& conditionA,
                              const std::string& explanationA )
{
    return "[" + fileA + " : " + std::to_string( lineA ) + "] RAW: Check " + conditionA + " failed: " + explanationA
           + "\n";
}

#endif
