#ifndef TESTS_PIPES_H
#define TESTS_PIPES_H

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "Basic/FStream.h"

// Pipes for tests of sequential streams, which cannot tell how much is left.

class Pipe
{
public:
    Pipe()
    {
        if( ::pipe2( fdsE, O_CLOEXEC ) != 0 ) ADD_FAILURE() << "pipe failed";
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    int readEnd() const { return fdsE[ 0 ]; }
    int writeEnd() const { return fdsE[ 1 ]; }
    void closeRead()
    {
        if( fdsE[ 0 ] >= 0 ) ::close( fdsE[ 0 ] );
        fdsE[ 0 ] = -1;
    }
    void closeWrite()
    {
        if( fdsE[ 1 ] >= 0 ) ::close( fdsE[ 1 ] );
        fdsE[ 1 ] = -1;
    }
    // Writes everything and closes the write end; the pipe is made large
    // enough first, so no reader is needed at the same time.
    void fill( const std::string& bytesA )
    {
        if( ::fcntl( fdsE[ 1 ], F_GETPIPE_SZ ) < int( bytesA.size() ) )
            ::fcntl( fdsE[ 1 ], F_SETPIPE_SZ, int( bytesA.size() ) );
        ASSERT_EQ( ::write( fdsE[ 1 ], bytesA.data(), bytesA.size() ), ssize_t( bytesA.size() ) );
        closeWrite();
    }

private:
    int fdsE[ 2 ] = { -1, -1 };
};

// Blocks SIGPIPE on this thread while it lives and swallows one that a
// write to a closed pipe raised.
class SigPipeBlock
{
public:
    SigPipeBlock()
    {
        sigemptyset( &setE );
        sigaddset( &setE, SIGPIPE );
        pthread_sigmask( SIG_BLOCK, &setE, &oldE );
    }
    ~SigPipeBlock()
    {
        const timespec zeroL = { 0, 0 };
        while( sigtimedwait( &setE, nullptr, &zeroL ) == SIGPIPE )
        {
        }
        pthread_sigmask( SIG_SETMASK, &oldE, nullptr );
    }

private:
    sigset_t setE;
    sigset_t oldE;
};

// Writes the bytes into the pipe from a thread of its own (SIGPIPE blocked
// there) and closes the write end; when it goes, the read end is closed first
// so that the writer can never block.
class PipeWriter
{
public:
    PipeWriter( Pipe& pipeA, const std::string& bytesA )
        : pipeE( pipeA ), threadE( [ this, &bytesA ] {
              sigset_t setL;
              sigemptyset( &setL );
              sigaddset( &setL, SIGPIPE );
              pthread_sigmask( SIG_BLOCK, &setL, nullptr );
              size_t doneL = 0;
              while( doneL < bytesA.size() )
              {
                  const ssize_t nL = ::write( pipeE.writeEnd(), bytesA.data() + doneL, bytesA.size() - doneL );
                  if( nL <= 0 ) break;
                  doneL += size_t( nL );
              }
              pipeE.closeWrite();
          } )
    {
    }
    ~PipeWriter()
    {
        pipeE.closeRead();
        threadE.join();
    }

private:
    Pipe& pipeE;
    std::thread threadE;
};

// Collects what arrives at the pipe's read end until the write end is closed,
// which its destructor does at the latest.
class PipeReader
{
public:
    explicit PipeReader( Pipe& pipeA )
        : pipeE( pipeA ), threadE( [ this ] {
              char bufL[ 1000 ];
              for( ssize_t nL; ( nL = ::read( pipeE.readEnd(), bufL, sizeof( bufL ) ) ) > 0; )
                  receivedE.append( bufL, size_t( nL ) );
          } )
    {
    }
    ~PipeReader() { finish(); }
    const std::string& finish()
    {
        if( threadE.joinable() )
        {
            pipeE.closeWrite();
            threadE.join();
        }
        return receivedE;
    }

private:
    Pipe& pipeE;
    std::string receivedE;
    std::thread threadE;
};

// The bytes as a sequential stream: a pipe whose write end a thread of its
// own fills.
class PipeStream
{
public:
    explicit PipeStream( std::string bytesA, esm_IOType ioTypeA = esm_IO_AUTO )
        : bytesE( std::move( bytesA ) ), writerE( pipeE, bytesE ), streamE( pipeE.readEnd(), ioTypeA )
    {
    }
    esm_InFStream& operator*() { return streamE; }
    esm_InFStream* operator->() { return &streamE; }

private:
    std::string bytesE;
    Pipe pipeE;
    PipeWriter writerE;
    esm_InFStream streamE;
};

#endif
