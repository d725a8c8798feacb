/*
 * Runs the file streams against real files, pipes and devices: opening and its errors, the movable
 * input window of 16384 bytes, sequential pipes, and buffered output with its positions. Helpers
 * make recognisable byte patterns, change a file behind an open stream and spell the expected
 * message prefixes, so that whole error texts can be compared. Several tests change state of the
 * whole process, such as the working directory, the descriptor limit, standard input or the alarm
 * timer, and put it back before they end. Such tests must not run beside others in the same
 * process.
 */
#include "Basic/FStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <dirent.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "Basic/ClassRegistry.h"
#include "Basic/MemStream.h"
#include "Basic/Memory.h"
#include "Basic/ObjectCollection.h"
#include "Basic/ObjectPtr.h"
#include "Basic/ObjectRef.h"
#include "Basic/StreamError.h"
#include "support/ErrorText.h"
#include "support/Pipes.h"
#include "support/ScratchDir.h"
#include "support/TestObjects.h"
#include "support/WarningCapture.h"

namespace
{

std::string pattern( size_t sizeA, uint8 maskA = 0 )
{
    std::string bytesL( sizeA, '\0' );
    // The period of 251 does not divide the buffer size: 16384 % 251 is 69, so data shifted by one
    // buffer shows up as wrong bytes. A mask of 0xFF flips all bits, so each byte differs from the
    // unmasked pattern.
    for( size_t iL = 0; iL < sizeA; ++iL ) bytesL[ iL ] = char( uint8( iL % 251 ) ^ maskA );
    return bytesL;
}

std::string readFile( const std::string& pathA )
{
    std::string bytesL;
    FILE* fileL = std::fopen( pathA.c_str(), "rb" );
    // The marker keeps a file that cannot be opened apart from an empty one.
    if( fileL == nullptr ) return "<missing>";
    char bufL[ 4096 ];
    for( size_t nL; ( nL = std::fread( bufL, 1, sizeof( bufL ), fileL ) ) > 0; ) bytesL.append( bufL, nL );
    std::fclose( fileL );
    return bytesL;
}

int64 sizeOnDisk( const std::string& pathA )
{
    struct stat statL;
    // -1 stands for a failed stat, since 0 is the size of an empty file.
    return ::stat( pathA.c_str(), &statL ) == 0 ? int64( statL.st_size ) : -1;
}

// Rewrites a file in place with other bytes of the same length, so that a
// read shows whether it came from the window or from the file.
void overwrite( const std::string& pathA, const std::string& bytesA )
{
    // There is no O_TRUNC here, because a stream that is already open must find the same file with
    // its length unchanged.
    const int fdL = ::open( pathA.c_str(), O_WRONLY );
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_GE( fdL, 0 );
    ASSERT_EQ( ::pwrite( fdL, bytesA.data(), bytesA.size(), 0 ), ssize_t( bytesA.size() ) );
    ::close( fdL );
}

std::string inOpen( const std::string& nameA )
{
    // The signature is part of the message text, so it must match what the stream puts in,
    // character by character.
    return "void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): (File '" + nameA + "') ";
}

std::string outOpen( const std::string& nameA )
{
    return "void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA ): (File '" + nameA + "') ";
}

// Interrupts this thread's blocking calls with SIGALRM every 200 us while it
// lives (the handler does nothing and does not restart calls). Threads
// started through spawn have it blocked, and SIGPIPE as well.
class AlarmStorm
{
public:
    AlarmStorm()
    {
        struct sigaction actionL = {};
        actionL.sa_handler = []( int ) {};
        sigemptyset( &actionL.sa_mask );
        // Without SA_RESTART a blocked read or write returns with EINTR, which is the case the
        // streams have to handle.
        actionL.sa_flags = 0;
        sigaction( SIGALRM, &actionL, &oldActionE );
        // The first pair is the interval and the second the first expiry. A zero expiry would
        // leave the timer off, and a zero interval would fire it only once.
        const itimerval timerL = { { 0, 200 }, { 0, 200 } };
        setitimer( ITIMER_REAL, &timerL, nullptr );
    }
    // The order matters. The timer stops first, then SIGALRM is blocked and pending ones are taken
    // out, and only then does the old handler return. A late alarm that met the default action
    // would end the process.
    ~AlarmStorm()
    {
        const itimerval stopL = {};
        setitimer( ITIMER_REAL, &stopL, nullptr );
        sigset_t setL;
        sigemptyset( &setL );
        sigaddset( &setL, SIGALRM );
        sigset_t oldL;
        pthread_sigmask( SIG_BLOCK, &setL, &oldL );
        const timespec zeroL = { 0, 0 };
        // With a zero timeout the wait only polls, so the loop ends as soon as no alarm is
        // pending.
        while( sigtimedwait( &setL, nullptr, &zeroL ) == SIGALRM )
        {
        }
        sigaction( SIGALRM, &oldActionE, nullptr );
        pthread_sigmask( SIG_SETMASK, &oldL, nullptr );
    }
    // A new thread inherits the signal mask of its creator. The signals are therefore blocked
    // before the thread starts and the caller's mask is put back after, so no alarm can reach the
    // new thread in between, and the timer's signals go to threads that leave SIGALRM open.
    static std::thread spawn( std::function< void() > bodyA )
    {
        sigset_t setL;
        sigemptyset( &setL );
        sigaddset( &setL, SIGALRM );
        sigaddset( &setL, SIGPIPE );
        sigset_t oldL;
        pthread_sigmask( SIG_BLOCK, &setL, &oldL );
        std::thread threadL( std::move( bodyA ) );
        pthread_sigmask( SIG_SETMASK, &oldL, nullptr );
        return threadL;
    }

private:
    struct sigaction oldActionE;
};

// Runs an action when it goes, also when a test fails by an exception.
class AtExit
{
public:
    explicit AtExit( std::function< void() > actionA ) : actionE( std::move( actionA ) ) {}
    ~AtExit() { actionE(); }
    // A copy would run the action a second time, for example joining a thread twice.
    AtExit( const AtExit& ) = delete;
    AtExit& operator=( const AtExit& ) = delete;

private:
    std::function< void() > actionE;
};

// Runs the body in the given directory and comes back.
class InDirectory
{
public:
    // The old directory is read in the initialiser, before the body changes it.
    explicit InDirectory( const std::string& pathA ) : oldE( std::filesystem::current_path() )
    {
        std::filesystem::current_path( pathA );
    }
    ~InDirectory() { std::filesystem::current_path( oldE ); }

private:
    std::filesystem::path oldE;
};

} // namespace

// ---------------------------------------------------------------- opening

TEST( FStreamTest, InputOpenErrors )
{
    ScratchDir dirL;
    const std::string missingL = dirL.name( "missing.txt" );
    esm_InFStream inL;
    try
    {
        inL.open( missingL.c_str(), esm_IO_AUTO );
        // Reached only when open returns without raising.
        ADD_FAILURE();
    }
    catch( const esm_NotFoundError& errorL )
    {
        EXPECT_EQ( std::string( errorL.message() ), "esm_NotFoundError " + inOpen( missingL ) + "File not found" );
    }
    // A failed open leaves the stream closed, and the same object is used for the next attempt.
    EXPECT_FALSE( inL.isOpen() );

    try
    {
        inL.open( dirL.path().c_str(), esm_IO_AUTO );
        ADD_FAILURE();
    }
    catch( const esm_AccessError& errorL )
    {
        EXPECT_EQ( std::string( errorL.message() ),
                   "esm_AccessError " + inOpen( dirL.path() ) + "Read permission denied or given path is directory" );
    }
    EXPECT_FALSE( inL.isOpen() );

    // A path through a file is none of the named cases.
    const std::string fileL = dirL.put( "plain", "x" );
    // The system reports ENOTDIR here, which falls to the general esm_Error with another wording.
    EXPECT_EQ( errorText( [ & ] { inL.open( ( fileL + "/below" ).c_str(), esm_IO_AUTO ); } ),
               "esm_Error void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA ): could not open file '" +
                   fileL + "/below'" );

    // Root passes over permission bits and could open the file, so the case is checked for other
    // users only.
    if( ::geteuid() != 0 )
    {
        const std::string lockedL = dirL.put( "locked", "x" );
        ::chmod( lockedL.c_str(), 0 );
        EXPECT_THROW( inL.open( lockedL.c_str(), esm_IO_AUTO ), esm_AccessError );
    }
}

TEST( FStreamTest, OutputOpenErrors )
{
    ScratchDir dirL;
    // Creating a file does not create its directory, so even an output open can fail with not
    // found; the text then says path instead of file.
    const std::string missingL = dirL.name( "no/such.txt" );
    esm_OutFStream outL;
    try
    {
        outL.open( missingL.c_str(), esm_IO_BINARY, true );
        ADD_FAILURE();
    }
    catch( const esm_NotFoundError& errorL )
    {
        EXPECT_EQ( std::string( errorL.message() ), "esm_NotFoundError " + outOpen( missingL ) + "Path not found" );
    }
    try
    {
        outL.open( dirL.path().c_str(), esm_IO_BINARY, true );
        ADD_FAILURE();
    }
    catch( const esm_AccessError& errorL )
    {
        EXPECT_EQ( std::string( errorL.message() ),
                   "esm_AccessError " + outOpen( dirL.path() ) + "Write permission denied or given path is directory" );
    }
    const std::string fileL = dirL.put( "plain", "x" );
    EXPECT_EQ( errorText( [ & ] { outL.open( ( fileL + "/below" ).c_str(), esm_IO_BINARY, true ); } ),
               "esm_Error void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA ): could not open file '" +
                   fileL + "/below'" );
    EXPECT_FALSE( outL.isOpen() );
}

TEST( FStreamTest, OpenWithoutFreeDescriptorsRaisesHandleError )
{
#if defined( __SANITIZE_ADDRESS__ )
    // The sanitizers' own checks open descriptors and fail without them.
    GTEST_SKIP() << "needs a build without sanitizers";
#endif
    ScratchDir dirL;
    const std::string fileL = dirL.put( "a.txt", "x" );
    rlimit oldL;
    ASSERT_EQ( ::getrlimit( RLIMIT_NOFILE, &oldL ), 0 );
    // dup returns the lowest free descriptor, which is the number the next open would get.
    const int probeL = ::dup( 0 );
    ASSERT_GE( probeL, 0 );
    ::close( probeL );
    rlimit lowL = oldL;
    // The limit is one more than the highest number allowed. If the probe gave 5, only 0 to 4
    // remain, and those are all in use.
    lowL.rlim_cur = rlim_t( probeL ); // the lowest free descriptor is out of reach
    ASSERT_EQ( ::setrlimit( RLIMIT_NOFILE, &lowL ), 0 );
    esm_InFStream inL;
    esm_OutFStream outL;
    const std::string inTextL = errorText( [ & ] { inL.open( fileL.c_str(), esm_IO_AUTO ); } );
    const std::string outTextL = errorText( [ & ] { outL.open( fileL.c_str(), esm_IO_BINARY, false ); } );
    // The limit goes back up before the texts are compared, so that reporting a failure can open
    // files again.
    ASSERT_EQ( ::setrlimit( RLIMIT_NOFILE, &oldL ), 0 );
    EXPECT_EQ( inTextL, "esm_HandleError " + inOpen( fileL ) + "No more file handles available (too many open files)" );
    EXPECT_EQ( outTextL, "esm_HandleError " + outOpen( fileL ) + "No more file handles available (too many open files)" );
}

TEST( FStreamTest, OpenedDescriptorsCloseOnExec )
{
    ScratchDir dirL;
    const std::string fileL = dirL.put( "a.txt", "x" );
    esm_InFStream inL( fileL.c_str(), esm_IO_AUTO );
    esm_OutFStream outL;
    outL.open( dirL.name( "b.bin" ).c_str(), esm_IO_BINARY, true );
    // F_GETFD reads the flags of the descriptor itself. Without FD_CLOEXEC a program started by
    // exec would inherit the open file.
    EXPECT_NE( ::fcntl( inL.handle(), F_GETFD ) & FD_CLOEXEC, 0 );
    EXPECT_NE( ::fcntl( outL.handle(), F_GETFD ) & FD_CLOEXEC, 0 );
}

TEST( FStreamTest, NamesAreStoredWithForwardSlashes )
{
    ScratchDir dirL;
    ::mkdir( dirL.name( "sub" ).c_str(), 0700 );
    const std::string fileL = dirL.put( "sub/f.txt", "42" );
    // On this platform a backslash is an ordinary character in a file name, so the open succeeds
    // only if the name is converted first.
    const std::string backslashedL = dirL.path() + "\\sub\\f.txt";
    esm_InFStream inL( backslashedL.c_str(), esm_IO_AUTO );
    EXPECT_STREQ( inL.fileName(), fileL.c_str() );
    EXPECT_EQ( std::string( inL.directory() ), dirL.name( "sub" ) );
    int32 valueL = 0;
    inL.read( valueL );
    EXPECT_EQ( valueL, 42 );
    // The existence check converts names in the same way, or it would not find this file.
    EXPECT_TRUE( esm_fileExists( backslashedL.c_str(), R_OK ) );
    EXPECT_FALSE( esm_fileExists( dirL.name( "sub\\g.txt" ).c_str(), F_OK ) );
}

TEST( FStreamTest, DirectoryOfTheFileName )
{
    ScratchDir dirL;
    InDirectory hereL( dirL.path() );
    // Here "C:" is just a directory name, created below the scratch directory, which is why the
    // working directory was changed first.
    std::filesystem::create_directories( "C:/data" );
    const struct
    {
        const char* name;
        const char* directory; // null: none
    } casesL[] = {
        { "C:/data/x.bin", "C:/data" },
        { "C:\\data\\x.bin", "C:/data" },
        { "C:/x.bin", "C:/" }, // a drive prefix keeps its slash
        { "C:x.bin", "C:" },   // a ':' found first ends the directory after it
        { "x.bin", nullptr },
        { "./x.bin", "." },
    };
    for( const auto& caseL : casesL )
    {
        esm_OutFStream outL;
        // The output stream creates the file that the input stream then opens, so both must derive
        // the same directory from one name.
        outL.open( caseL.name, esm_IO_BINARY, true );
        esm_InFStream inL( caseL.name, esm_IO_BINARY );
        for( const char* directoryL : { outL.directory(), inL.directory() } )
        {
            if( caseL.directory == nullptr )
                EXPECT_EQ( directoryL, nullptr ) << caseL.name;
            else
                EXPECT_STREQ( directoryL, caseL.directory ) << caseL.name;
        }
    }
    // An absolute name: everything before its last slash.
    esm_InFStream absoluteL( ( dirL.path() + "/x.bin" ).c_str(), esm_IO_BINARY );
    EXPECT_EQ( std::string( absoluteL.directory() ), dirL.path() );
    absoluteL.close();
    // Closing drops the name and the directory, and both read as null afterwards.
    EXPECT_EQ( absoluteL.fileName(), nullptr );
    EXPECT_EQ( absoluteL.directory(), nullptr );
}

// ---------------------------------------------------------------- the input window

TEST( FStreamTest, WindowMovesThroughAFortyThousandByteFile )
{
    ScratchDir dirL;
    const std::string oldL = pattern( 40000 );
    const std::string newL = pattern( 40000, 0xFF );
    const std::string fileL = dirL.put( "big.bin", oldL );
    esm_InFStream inL( fileL.c_str(), esm_IO_BINARY );
    // Seeking and reading go together because the read is what shows whether the byte came from
    // the window or from the file.
    auto getL = [ & ]( int64 positionA ) {
        inL.seekg( positionA, 0 );
        return char( inL.get() );
    };

    // These reads stay within the first window, so rewriting the file afterwards cannot change
    // what has been loaded.
    for( int64 iL = 0; iL < 16384; ++iL ) ASSERT_EQ( char( inL.get() ), oldL[ size_t( iL ) ] ) << iL;
    overwrite( fileL, newL );
    // The window moves to 16384 and reads the new bytes; later changes stay unseen.
    ASSERT_EQ( char( inL.get() ), newL[ 16384 ] );
    overwrite( fileL, oldL );
    for( int64 iL = 16385; iL < 32768; ++iL ) ASSERT_EQ( char( inL.get() ), newL[ size_t( iL ) ] ) << iL;
    // At 32768 the window holds the last 16384 bytes, from 23616 on.
    ASSERT_EQ( char( inL.get() ), oldL[ 32768 ] );
    overwrite( fileL, newL );
    for( int64 iL = 32769; iL < 40000; ++iL ) ASSERT_EQ( char( inL.get() ), oldL[ size_t( iL ) ] ) << iL;
    EXPECT_TRUE( inL.eof() );
    // The end gives 0 just like a real zero byte, and the position does not advance; only eof
    // tells the two apart.
    EXPECT_EQ( inL.get(), 0 );
    EXPECT_EQ( inL.tellg(), 40000 );
    // 40000 - 16384 = 23616 is the first byte of the current window, so the old value is still
    // seen.
    EXPECT_EQ( getL( 23616 ), oldL[ 23616 ] );
    EXPECT_EQ( getL( 23615 ), newL[ 23615 ] ); // before the window: reloaded
    // Back to the start.
    EXPECT_EQ( getL( 0 ), newL[ 0 ] );
    overwrite( fileL, oldL );
    // 16383 is the last byte of the window loaded at 0 and keeps the masked value. 16384 lies just
    // outside and is read fresh from the rewritten file.
    EXPECT_EQ( getL( 16383 ), newL[ 16383 ] );
    EXPECT_EQ( getL( 16384 ), oldL[ 16384 ] );
}

TEST( FStreamTest, SetBufferPlacesTheWindow )
{
    ScratchDir dirL;
    const std::string bytesL = pattern( 40000 );
    const std::string fileL = dirL.put( "big.bin", bytesL );
    esm_InFStream inL( fileL.c_str(), esm_IO_BINARY );
    EXPECT_EQ( inL.length(), 40000 );
    EXPECT_TRUE( inL.setBuffer( 100, 5, 1000 ) );
    // The position is the window offset plus the index: 100 + 5 = 105.
    EXPECT_EQ( inL.tellg(), 105 );
    EXPECT_EQ( char( inL.get() ), bytesL[ 105 ] );
    // Past the end the window is moved back; the position stays.
    EXPECT_FALSE( inL.setBuffer( 39900, 0, 16384 ) );
    EXPECT_EQ( inL.tellg(), 39900 );
    EXPECT_EQ( char( inL.get() ), bytesL[ 39900 ] );
    // One more than the int32 maximum is refused as a window size, even though the parameter has
    // 64 bits.
    EXPECT_THROW( inL.setBuffer( 0, 0, int64( INT32_MAX ) + 1 ), ert_RangeError );
}

TEST( FStreamTest, ShrunkFileIsInconsistent )
{
    ScratchDir dirL;
    const std::string fileL = dirL.put( "big.bin", pattern( 40000 ) );
    esm_InFStream inL( fileL.c_str(), esm_IO_BINARY );
    // This read loads the first window while the file is still whole; the pattern starts with 0.
    EXPECT_EQ( inL.get(), 0 );
    ASSERT_EQ( ::truncate( fileL.c_str(), 100 ), 0 );
    // The seek is accepted although the file has shrunk. The error comes with the next read, when
    // the window has to be loaded at 20000.
    inL.seekg( 20000, 0 );
    EXPECT_EQ( errorText( [ & ] { inL.get(); } ),
               "ert_Error bool esm_InFStream::setBuffer( int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA ): file is "
               "inconsistent" );
}

TEST( FStreamTest, PeekLimits )
{
    ScratchDir dirL;
    const std::string smallL = pattern( 100 );
    esm_InFStream inL( dirL.put( "small.bin", smallL ).c_str(), esm_IO_BINARY );
    std::vector< char > bufL( 20000 );
    // A request past the end returns the bytes there are, and the position does not move.
    EXPECT_EQ( inL._peek( bufL.data(), 200 ), 100 );
    EXPECT_EQ( std::string( bufL.data(), 100 ), smallL );
    EXPECT_EQ( inL.tellg(), 0 );
    // The request is measured against the buffer size, not the file, so 20000 raises although the
    // file has only 100 bytes.
    EXPECT_EQ( errorText( [ & ] { inL._peek( bufL.data(), 20000 ); } ),
               "ert_Error int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): sizeA '20000' is larger than buffer size "
               "'16384'" );
    EXPECT_THROW( inL._peek( bufL.data(), -1 ), ert_RangeError );
    inL.seekg( 150, 0 );
    // Beyond the end there is nothing to look at, which is a count of 0 and no error.
    EXPECT_EQ( inL._peek( bufL.data(), 10 ), 0 );

    const std::string bigL = pattern( 40000 );
    esm_InFStream bigInL( dirL.put( "big.bin", bigL ).c_str(), esm_IO_BINARY );
    EXPECT_EQ( bigInL._peek( bufL.data(), 16384 ), 16384 );
    bigInL.seekg( 20000, 0 );
    // 20000 + 16384 = 36384 is still inside the file, so the full amount comes back although the
    // first window ended at 16384.
    EXPECT_EQ( bigInL._peek( bufL.data(), 16384 ), 16384 );
    EXPECT_EQ( std::string( bufL.data(), 16384 ), bigL.substr( 20000, 16384 ) );
    bigInL.seekg( 30000, 0 );
    // Only 40000 - 30000 = 10000 bytes are left here.
    EXPECT_EQ( bigInL._peek( bufL.data(), 16384 ), 10000 );
    EXPECT_EQ( std::string( bufL.data(), 10000 ), bigL.substr( 30000 ) );
    // Before the window.
    bigInL.seekg( 5, 0 );
    EXPECT_EQ( bigInL._peek( bufL.data(), 3 ), 3 );
    EXPECT_EQ( std::string( bufL.data(), 3 ), bigL.substr( 5, 3 ) );
    EXPECT_EQ( bigInL.tellg(), 5 );
}

TEST( FStreamTest, BlockReadsAcrossAndBeyondTheWindow )
{
    ScratchDir dirL;
    const std::string bytesL = pattern( 40000 );
    esm_InFStream inL( dirL.put( "big.bin", bytesL ).c_str(), esm_IO_BINARY );
    std::vector< char > bufL( 50000 );
    EXPECT_EQ( inL._read( bufL.data(), 100 ), 100 );
    EXPECT_EQ( inL._read( bufL.data(), 39000 ), 39000 ); // straight into the caller's memory
    EXPECT_EQ( std::string( bufL.data(), 39000 ), bytesL.substr( 100, 39000 ) );
    // After 100 + 39000 bytes, 900 remain. A short count marks the end, and the next read returns
    // 0.
    EXPECT_EQ( inL._read( bufL.data(), 5000 ), 900 );
    EXPECT_EQ( std::string( bufL.data(), 900 ), bytesL.substr( 39100 ) );
    EXPECT_EQ( inL._read( bufL.data(), 5000 ), 0 );
    // Back before the window, and a read of a window and a half.
    inL.seekg( 10, 0 );
    // The return value counts bytes, not units: 6000 units of 4 bytes are 24000.
    EXPECT_EQ( inL.readRaw( bufL.data(), 4, 6000 ), 24000 );
    EXPECT_EQ( std::string( bufL.data(), 24000 ), bytesL.substr( 10, 24000 ) );
    // The block read and the single-byte read share one position, now 10 + 24000.
    EXPECT_EQ( char( inL.get() ), bytesL[ 24010 ] );
    EXPECT_THROW( inL._read( bufL.data(), -1 ), ert_RangeError );
    // Far positions neither overflow nor read.
    EXPECT_EQ( inL.seekg( INT64_MAX, 0 ), INT64_MAX );
    EXPECT_EQ( inL._read( bufL.data(), 10 ), 0 );
    EXPECT_EQ( inL._peek( bufL.data(), 10 ), 0 );
    // One step further from the largest position stays there; a wrapping addition would turn it
    // negative.
    EXPECT_EQ( inL.seekg( 1, 1 ), INT64_MAX );
    EXPECT_TRUE( inL.eof() );
}

TEST( FStreamTest, SeekTypes )
{
    ScratchDir dirL;
    esm_InFStream inL( dirL.put( "f.txt", "0123456789" ).c_str(), esm_IO_BINARY );
    // Type 0 counts from the start, 1 from the current position and 2 from the end: 3, then 3 + 2
    // = 5, then 10 - 1 = 9.
    EXPECT_EQ( inL.seekg( 3, 0 ), 3 );
    EXPECT_EQ( inL.seekg( 2, 1 ), 5 );
    EXPECT_EQ( inL.seekg( -1, 2 ), 9 );
    EXPECT_EQ( inL.get(), '9' );
    // The read before left the position at 10, and 10 - 20 is held at 0.
    EXPECT_EQ( inL.seekg( -20, 1 ), 0 );
    EXPECT_EQ( inL.seekg( 4, 9 ), 0 ); // unknown type
    // Unlike the lower bound, the end is no limit: 25 is kept in a file of 10 bytes, and reading
    // there gives 0 without moving.
    EXPECT_EQ( inL.seekg( 25, 0 ), 25 );
    EXPECT_TRUE( inL.eof() );
    EXPECT_EQ( inL.get(), 0 );
    EXPECT_EQ( inL.tellg(), 25 );
}

TEST( FStreamTest, PushBackAtTheStart )
{
    ScratchDir dirL;
    esm_InFStream inL( dirL.put( "f.txt", "ab" ).c_str(), esm_IO_BINARY );
    // At position 0 there is nothing to step back over, so the call changes nothing and raises
    // nothing.
    inL.putBack( 'x' );
    EXPECT_EQ( inL.tellg(), 0 );
    EXPECT_EQ( inL.get(), 'a' );
    inL.putBack( 'a' );
    EXPECT_EQ( inL.get(), 'a' ); // the byte is not stored: the file's byte comes back

    esm_InFStream emptyL( dirL.put( "empty", "" ).c_str(), esm_IO_AUTO );
    // With no byte to judge by, automatic detection settles on text.
    EXPECT_EQ( emptyL.ioType(), esm_IO_ASCII );
    EXPECT_EQ( errorText( [ & ] { emptyL.putBack( 'x' ); } ),
               "ert_Error void esm_InFStream::_putBack( uint8 /*byteA*/ ): file length is zero" );
    // Token reads on an empty file push nothing back.
    int32 valueL = 7;
    // The number reader must not push back at the end of an empty file, because putBack raises
    // there. The old value 7 is replaced by 0.
    emptyL.read( valueL );
    EXPECT_EQ( valueL, 0 );
    EXPECT_FALSE( emptyL.accept( "key" ) );
    bool flagL = true;
    // A bool has no such default: with no text to read, the call raises.
    EXPECT_THROW( emptyL.readBoolAscii( flagL ), esm_Error );

    esm_InFStream closedL;
    EXPECT_EQ( errorText( [ & ] { closedL.putBack( 'x' ); } ),
               "ert_Error void esm_InFStream::_putBack( uint8 /*byteA*/ ): file is closed" );
}

// ---------------------------------------------------------------- pipes

TEST( FStreamTest, PipesAreReadSequentially )
{
    const std::string bytesL = pattern( 50000 );
    Pipe pipeL;
    pipeL.fill( bytesL );
    esm_InFStream inL( pipeL.readEnd(), esm_IO_BINARY );
    EXPECT_TRUE( inL.isOpen() );
    EXPECT_FALSE( inL.eof() );
    std::vector< char > bufL( 20000 );
    EXPECT_EQ( inL._read( bufL.data(), 100 ), 100 );
    EXPECT_EQ( std::string( bufL.data(), 100 ), bytesL.substr( 0, 100 ) );
    // Single reads after a block read must continue at the byte where the block ended.
    for( size_t iL = 100; iL < 20000; ++iL ) ASSERT_EQ( char( inL.get() ), bytesL[ iL ] ) << iL;
    // The argument is not looked at; each call only steps back by one, from 20000 to 19998.
    inL.putBack( 0 );
    inL.putBack( 0 );
    EXPECT_EQ( inL.tellg(), 19998 );
    EXPECT_EQ( inL._peek( bufL.data(), 16384 ), 16384 );
    EXPECT_EQ( std::string( bufL.data(), 16384 ), bytesL.substr( 19998, 16384 ) );
    // The last 16384 bytes stay reachable; older ones are gone.
    EXPECT_EQ( inL.seekg( 20000 - 16384, 0 ), 20000 - 16384 );
    EXPECT_EQ( char( inL.get() ), bytesL[ 20000 - 16384 ] );
    // A pipe cannot be read again, so a position before the held bytes raises. The stream stays
    // usable, as the following seek shows.
    EXPECT_THROW( inL.seekg( 10, 0 ), esm_Error );
    inL.seekg( 20000, 0 );
    EXPECT_EQ( inL._read( bufL.data(), 20000 ), 20000 );
    EXPECT_EQ( std::string( bufL.data(), 20000 ), bytesL.substr( 20000, 20000 ) );
    // Skipping forward, then the rest.
    EXPECT_EQ( inL.seekg( 5000, 1 ), 45000 );
    EXPECT_EQ( inL._read( bufL.data(), 20000 ), 5000 );
    EXPECT_EQ( std::string( bufL.data(), 5000 ), bytesL.substr( 45000 ) );
    EXPECT_TRUE( inL.eof() );
    EXPECT_EQ( inL.get(), 0 );
    EXPECT_EQ( inL.tellg(), 50000 );
    // The length of a pipe is known only once its end was reached, and it counts every byte that
    // came through.
    EXPECT_EQ( inL.length(), 50000 );
}

TEST( FStreamTest, PipesCarryTextAndDetection )
{
    Pipe textL;
    textL.fill( "width = 5\nflag = true\n" );
    // Detection has to look at the first bytes without using them up, because the text is then
    // parsed from its first character.
    esm_InFStream inL( textL.readEnd(), esm_IO_AUTO );
    EXPECT_EQ( inL.ioType(), esm_IO_ASCII );
    inL.expect( "width =" );
    int32 widthL = 0;
    inL.read( widthL );
    inL.expect( "flag =" );
    bool flagL = false;
    inL.read( flagL );
    EXPECT_EQ( widthL, 5 );
    EXPECT_TRUE( flagL );
    inL.skipSpace();
    EXPECT_TRUE( inL.eof() );

    Pipe binaryL;
    // The explicit length is needed because the bytes contain zeros, at which a plain C string
    // would end.
    binaryL.fill( std::string( "\0\4\x2A\0\0\0", 6 ) );
    esm_InFStream binInL( binaryL.readEnd(), esm_IO_AUTO );
    EXPECT_EQ( binInL.ioType(), esm_IO_BINARY_2 );
    // The two leading bytes are still unread after detection, so the test steps over them itself
    // before it reads the number.
    EXPECT_EQ( binInL.tellg(), 0 );
    binInL.seekg( 2, 0 );
    int32 valueL = 0;
    binInL.read( valueL );
    EXPECT_EQ( valueL, 42 );

    Pipe emptyL;
    emptyL.closeWrite();
    esm_InFStream emptyInL( emptyL.readEnd(), esm_IO_AUTO );
    EXPECT_TRUE( emptyInL.eof() );
    EXPECT_EQ( emptyInL.get(), 0 );
    // valueL still holds 42 from the read before, so the 0 shows that an empty pipe overwrites it.
    emptyInL.read( valueL );
    EXPECT_EQ( valueL, 0 );
}

TEST( FStreamTest, PipeSkippingFarAheadKeepsTheWindowSmall )
{
    // A writer thread: more data than a pipe holds.
    const std::string bytesL = pattern( 1000000 );
    Pipe pipeL;
    // Writing a million bytes from this thread would block as soon as the pipe is full, because
    // nobody would be reading yet.
    PipeWriter writerL( pipeL, bytesL );
    esm_InFStream inL( pipeL.readEnd(), esm_IO_BINARY );
    EXPECT_EQ( inL.seekg( 999000, 0 ), 999000 );
    EXPECT_EQ( char( inL.get() ), bytesL[ 999000 ] );
    // One byte was read after the skip, so the position was 999001 and the oldest byte held is
    // 982617.
    EXPECT_EQ( inL.seekg( 999001 - 16384, 0 ), 999001 - 16384 );
    EXPECT_THROW( inL.seekg( 900000, 0 ), esm_Error );
    // To find the end of a pipe the stream must read all the rest, up to byte 1000000.
    EXPECT_EQ( inL.seekg( 0, 2 ), 1000000 );
}

// ---------------------------------------------------------------- named files

namespace
{

// The descriptors open in this process.
int openDescriptors()
{
    // The count includes the entries "." and ".." and the descriptor of this listing itself. Only
    // the difference between two counts means something.
    int countL = 0;
    DIR* dirL = ::opendir( "/proc/self/fd" );
    if( dirL == nullptr ) return -1;
    while( ::readdir( dirL ) != nullptr ) ++countL;
    ::closedir( dirL );
    return countL;
}

// A sysfs file reports 4096 bytes and delivers fewer; null when the machine
// has none.
const char* shortSysfsFile()
{
    const char* pathL = "/sys/devices/system/cpu/online";
    struct stat statL;
    // Null also covers a file that exists with another reported size, so callers must test the
    // result before using it.
    return ::stat( pathL, &statL ) == 0 && S_ISREG( statL.st_mode ) && statL.st_size == 4096 ? pathL : nullptr;
}

} // namespace

TEST( FStreamTest, NamedFilesMustBeRegularAndNeverBlock )
{
    ScratchDir dirL;
    const std::string fifoL = dirL.name( "fifo" );
    ASSERT_EQ( ::mkfifo( fifoL.c_str(), 0600 ), 0 );
    // Standard input as a pipe without a writer would block a reader forever.
    Pipe stdinL;
    // The real standard input is kept in savedL and put back after the loop, since later tests use
    // the same descriptor 0.
    const int savedL = ::dup( 0 );
    ASSERT_GE( savedL, 0 );
    ASSERT_EQ( ::dup2( stdinL.readEnd(), 0 ), 0 );
    // A plain blocking open of a fifo without a writer waits for one, so a regression here could
    // hang the test instead of failing it.
    for( const std::string& nameL : { fifoL, std::string( "/dev/stdin" ), std::string( "/dev/null" ) } )
    {
        esm_InFStream inL;
        EXPECT_EQ( errorText( [ & ] { inL.open( nameL.c_str(), esm_IO_AUTO ); } ),
                   "esm_AccessError " + inOpen( nameL ) + "is not a regular file" );
        EXPECT_FALSE( inL.isOpen() );
        EXPECT_THROW( esm_InFStream( nameL.c_str(), esm_IO_AUTO ), esm_AccessError );
    }
    ::dup2( savedL, 0 );
    ::close( savedL );
    // Model files name files the same way.
    testObjectsInit();
    ebs_ObjectPtr objectL;
    // The array has one element given as a quoted file name, so loading it opens the fifo through
    // the object reader rather than through a direct call.
    const std::string modelL = "ebs_ObjectArr size = 1\n\"" + fifoL + "\"\n";
    esm_InMemStream modelInL( modelL.data(), int64( modelL.size() ), esm_IO_AUTO );
    EXPECT_THROW( objectL.load( modelInL ), esm_AccessError );
}

TEST( FStreamTest, AThousandFailedReadsLeaveNoDescriptorOpen )
{
    testObjectsInit();
    ScratchDir dirL;
    const std::string fifoL = dirL.name( "fifo" );
    ASSERT_EQ( ::mkfifo( fifoL.c_str(), 0600 ), 0 );
    const std::string garbageL = dirL.put( "garbage.txt", "no object here\n" );
    // This file opens and starts well, and the failure comes from the nested file it names. At
    // that moment two files are open.
    const std::string refL = dirL.put( "ref.txt", "ebs_ObjectArr size = 2\n\"" + garbageL + "\"\n" );
    std::vector< std::string > namesL = { dirL.name( "missing.txt" ), dirL.path(), fifoL, garbageL, refL };
    const char* sysfsL = shortSysfsFile();
    if( sysfsL != nullptr )
    {
        // The constructor raises after the open succeeded.
        EXPECT_NE( errorText( [ & ] { esm_InFStream inL( sysfsL, esm_IO_AUTO ); } ).find( "file is inconsistent" ),
                   std::string::npos );
        namesL.push_back( sysfsL );
    }
    else
    {
        std::printf( "no sysfs file that reports more bytes than it holds: that case is left out\n" );
    }
    // The count is taken after all the setup, so descriptors that setup leaves open are in both
    // numbers.
    const int beforeL = openDescriptors();
    ASSERT_GT( beforeL, 0 );
    for( int32 iL = 0; iL < 1000; ++iL )
    {
        // The names are used in turn, so each kind of failure comes up at least 166 times. Even a
        // leak in one kind alone changes the final count.
        const std::string& nameL = namesL[ size_t( iL ) % namesL.size() ];
        try
        {
            esm_InFStream inL( nameL.c_str(), esm_IO_AUTO );
            ebs_ObjectPtr objectL;
            objectL.load( inL );
            ADD_FAILURE() << nameL;
        }
        catch( const ert_Error& )
        {
        }
        ebs_ObjectRef objectRefL;
        // Each name also goes through the two readFile paths, which open the file on their own and
        // must close it when loading fails.
        EXPECT_THROW( objectRefL.readFile( nameL.c_str() ), ert_Error );
        ebs_ObjectArr arrL;
        EXPECT_THROW( arrL.readFile( nameL.c_str() ), ert_Error );
    }
    EXPECT_EQ( openDescriptors(), beforeL );
}

TEST( FStreamTest, ReadingAPipeToItsEndDoublesTheWindow )
{
    // Growing the window one buffer at a time copied it once per buffer.
    const std::string bytesL = pattern( 1 << 20 );
    Pipe pipeL;
    PipeWriter writerL( pipeL, bytesL );
    esm_InFStream inL( pipeL.readEnd(), esm_IO_BINARY );
    const int64 beforeL = ert_blockAllocations();
    EXPECT_EQ( inL.length(), int64( bytesL.size() ) );
    // 1 MiB is 64 buffers of 16384 bytes. Doubling gets there in 6 steps, while adding one buffer
    // at a time would take about 63.
    EXPECT_LE( ert_blockAllocations() - beforeL, 8 );
    std::string readL( bytesL.size(), '\0' );
    // Asking for the length must not use up any bytes: the whole content is still readable from
    // the start.
    EXPECT_EQ( inL._read( readL.data(), int64( readL.size() ) ), int64( bytesL.size() ) );
    EXPECT_EQ( readL, bytesL );
}

// ---------------------------------------------------------------- output

TEST( FStreamTest, LargeWriteFlushesWholeBuffers )
{
    ScratchDir dirL;
    const std::string fileL = dirL.name( "out.bin" );
    const std::string bytesL = pattern( 20000 );
    esm_OutFStream outL;
    outL.open( fileL.c_str(), esm_IO_BINARY, true );
    EXPECT_EQ( outL._write( bytesL.data(), 20000 ), 20000 );
    EXPECT_EQ( sizeOnDisk( fileL ), 16384 ); // 3616 bytes wait in the buffer
    // The position includes the bytes still waiting in the buffer, so it runs ahead of the size on
    // disk.
    EXPECT_EQ( outL.tellp(), 20000 );
    outL.sync();
    EXPECT_EQ( sizeOnDisk( fileL ), 20000 );
    const std::string moreL = pattern( 40000, 1 );
    EXPECT_EQ( outL.writeBytes( moreL.data(), 40000 ), 40000 );
    outL.close();
    EXPECT_FALSE( outL.isOpen() );
    EXPECT_EQ( readFile( fileL ), bytesL + moreL );
}

TEST( FStreamTest, OutputPositions )
{
    ScratchDir dirL;
    const std::string fileL = dirL.name( "out.bin" );
    esm_OutFStream outL;
    outL.open( fileL.c_str(), esm_IO_BINARY, true );
    EXPECT_EQ( outL.writeBytes( "abcdefghij", 10 ), 10 );
    EXPECT_EQ( outL.length(), 10 );
    // The end itself is a valid write position, so with 10 bytes written the first refused index
    // is 11.
    EXPECT_EQ( errorText( [ & ] { outL.seekp( 11, 0 ); } ),
               "esm_BoundsError void esm_OutFStream::setBuffer( int64 indexA ): attempt to set write index '11' beyond file "
               "boundaries [0,10]" );
    EXPECT_EQ( errorText( [ & ] { outL.seekp( -1, 0 ); } ),
               "esm_BoundsError void esm_OutFStream::setBuffer( int64 indexA ): attempt to set write index '-1' beyond file "
               "boundaries [0,10]" );
    EXPECT_EQ( outL.seekp( 3, 0 ), 3 );
    outL.writeBytes( "XY", 2 );
    // After "XY" at 3 the position is 5, and one back is 4, so the next byte replaces the Y and
    // the file reads abcXZfghij.
    EXPECT_EQ( outL.seekp( -1, 1 ), 4 ); // the pending bytes are written first
    outL.writeBytes( "Z", 1 );
    EXPECT_EQ( outL.seekp( 0, 2 ), 10 );
    outL.writeBytes( "++", 2 );
    // The offset is ignored along with the unknown type, and the current position comes back.
    EXPECT_EQ( outL.seekp( 0, 5 ), 12 ); // unknown type
    EXPECT_EQ( outL.length(), 12 );
    // Setting the index to the length is allowed and writes nothing.
    outL.setBuffer( 12 );
    outL.close();
    EXPECT_EQ( readFile( fileL ), "abcXZfghij++" );

    // Without truncation the old bytes stay and are overwritten from the start.
    outL.open( fileL.c_str(), esm_IO_BINARY, false );
    EXPECT_EQ( outL.length(), 12 );
    outL.writeBytes( "__", 2 );
    EXPECT_EQ( outL.seekp( 0, 2 ), 12 );
    outL.close();
    EXPECT_EQ( readFile( fileL ), "__cXZfghij++" );
    struct stat statL;
    ASSERT_EQ( ::stat( fileL.c_str(), &statL ), 0 );
    // New files are created readable and writable for the owner only.
    EXPECT_EQ( statL.st_mode & 0777, 0600u );
}

TEST( FStreamTest, TextOutputHasNoPositions )
{
    ScratchDir dirL;
    esm_OutFStream outL;
    outL.open( dirL.name( "out.txt" ).c_str(), esm_IO_ASCII, true );
    // The message names an inner function, tell, although the call was tellp; the same holds for
    // seek and seekp below.
    EXPECT_EQ( errorText( [ & ] { outL.tellp(); } ),
               "ert_NotImplementedError int64 esm_OutFStream::tell(): function is not available in ascii mode" );
    EXPECT_EQ( errorText( [ & ] { outL.length(); } ),
               "ert_NotImplementedError int64 esm_OutFStream::length(): function is not available in ascii mode" );
    EXPECT_EQ( errorText( [ & ] { outL.seekp( 0, 0 ); } ),
               "ert_NotImplementedError int64 esm_OutFStream::seek( int64 indexA, int32 seekTypeA ): function is not "
               "available in ascii mode" );
}

TEST( FStreamTest, ClosedOutputRaises )
{
    esm_OutFStream outL;
    EXPECT_FALSE( outL.isOpen() );
    EXPECT_EQ( errorText( [ & ] { outL.put( 'x' ); } ), "ert_Error bool esm_OutFStream::_put( uint8 byteA ): file is closed" );
    EXPECT_EQ( errorText( [ & ] { outL.writeBytes( "x", 1 ); } ),
               "ert_Error int64 esm_OutFStream::_write( const void* bufA, int64 sizeA ): file is closed" );
    // The size is checked before the open state: a negative size gives the range error even on a
    // closed stream.
    EXPECT_THROW( outL.writeBytes( "x", -1 ), ert_RangeError );
    // With nothing open, sync and close do nothing, so cleanup code can call them without asking
    // first.
    outL.sync();
    outL.close();
}

TEST( FStreamTest, AttachedDescriptorsStayOpen )
{
    ScratchDir dirL;
    const std::string fileL = dirL.name( "out.txt" );
    const int fdL = ::open( fileL.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600 );
    ASSERT_GE( fdL, 0 );
    {
        // A stream built on a descriptor only borrows it and knows no name. The inner scope ends
        // it, so that its destructor writes out the buffer before the file is read.
        esm_OutFStream outL( fdL, esm_IO_ASCII );
        EXPECT_EQ( outL.handle(), fdL );
        EXPECT_EQ( outL.fileName(), nullptr );
        outL.write( "7 8" );
    }
    EXPECT_EQ( readFile( fileL ), "7 8" ); // flushed by the destructor
    {
        ::lseek( fdL, 0, SEEK_SET );
        // Both streams share the file offset of one descriptor. It stood behind the three written
        // bytes, so it had to be set back to 0 for the input to see them.
        esm_InFStream inL( fdL, esm_IO_AUTO );
        int32 aL = 0;
        int32 bL = 0;
        inL.read( aL );
        inL.read( bL );
        EXPECT_EQ( aL, 7 );
        EXPECT_EQ( bL, 8 );
        EXPECT_EQ( inL.length(), 3 );
    }
    // F_GETFD fails on a closed descriptor, so this shows that neither destructor closed it.
    EXPECT_NE( ::fcntl( fdL, F_GETFD ), -1 );
    ::close( fdL );
}

TEST( FStreamTest, FailedWritesAreReported )
{
    if( ::access( "/dev/full", W_OK ) != 0 ) GTEST_SKIP() << "no /dev/full";
    esm_OutFStream outL;
    outL.open( "/dev/full", esm_IO_BINARY, true );
    // Every write to /dev/full fails for lack of space, but ten bytes only go to the buffer, so
    // the error appears at sync.
    outL.writeBytes( "0123456789", 10 );
    EXPECT_EQ( errorText( [ & ] { outL.sync(); } ),
               "esm_Error void esm_OutFStream::sync(): could not write 10 bytes to file '/dev/full'" );
    outL.writeBytes( "abc", 3 );
    // Close reports the lost bytes and still closes. The second close below must therefore find
    // nothing left to write or to report.
    EXPECT_THROW( outL.close(), esm_Error );
    EXPECT_FALSE( outL.isOpen() );
    outL.close();

    // A write that does not fit the buffer fails at once.
    outL.open( "/dev/full", esm_IO_BINARY, true );
    const std::string bytesL = pattern( 20000 );
    // 20000 bytes exceed the 16384-byte buffer, so part of them goes to the device during the call
    // itself.
    EXPECT_THROW( outL.writeBytes( bytesL.data(), 20000 ), esm_Error );
    outL.close();

    // The destructor cannot raise: it warns.
    WarningCapture warningsL;
    {
        // The stream sits in an inner scope so that its destructor has run, and its warning has
        // arrived, before the count is checked.
        esm_OutFStream lostL;
        lostL.open( "/dev/full", esm_IO_ASCII, true );
        lostL.write( "lost" );
    }
    ASSERT_EQ( warningsL.texts().size(), 1u );
    EXPECT_EQ( warningsL.texts()[ 0 ], "esm_Error void esm_OutFStream::sync(): could not write 4 bytes to file '/dev/full'" );
}

TEST( FStreamTest, WritesToAClosedPipeFail )
{
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. The
    // signal has to be held off for the write to fail with an error instead.
    SigPipeBlock blockL;
    Pipe pipeL;
    pipeL.closeRead();
    esm_OutFStream outL( pipeL.writeEnd(), esm_IO_BINARY );
    outL.writeBytes( "abc", 3 );
    // An attached stream has no file name, so the message gives the descriptor number.
    EXPECT_EQ( errorText( [ & ] { outL.sync(); } ),
               "esm_Error void esm_OutFStream::sync(): could not write 3 bytes to descriptor " +
                   std::to_string( pipeL.writeEnd() ) );
}

TEST( FStreamTest, PipeWritesArriveWhole )
{
    const std::string bytesL = pattern( 300000 );
    Pipe pipeL;
    // The data exceeds what a pipe holds by default, so something must drain it while this thread
    // writes.
    PipeReader readerL( pipeL );
    {
        esm_OutFStream outL( pipeL.writeEnd(), esm_IO_BINARY );
        // The first 100 bytes are still in the buffer when the large block follows, so the order
        // of the two is tested as well.
        outL.writeBytes( bytesL.data(), 100 );
        outL.writeBytes( bytesL.data() + 100, int64( bytesL.size() ) - 100 );
        outL.close();
    }
    EXPECT_EQ( readerL.finish(), bytesL );
}

TEST( FStreamTest, InterruptedTransfersArriveWhole )
{
    const std::string bytesL = pattern( 2000000 );
    {
        // Writing: a slow reader keeps the pipe full, so writes block and are
        // interrupted, with or without a part written.
        Pipe pipeL;
        std::string receivedL;
        // The reader has the alarm blocked, so the interruptions hit the thread that runs the
        // stream under test.
        std::thread readerL = AlarmStorm::spawn( [ & ] {
            char bufL[ 4096 ];
            for( ;; )
            {
                const ssize_t nL = ::read( pipeL.readEnd(), bufL, sizeof( bufL ) );
                if( nL < 0 && errno == EINTR ) continue;
                if( nL <= 0 ) break;
                receivedL.append( bufL, size_t( nL ) );
                ::usleep( 20 );
            }
        } );
        {
            // Declared before the storm and the stream, this runs after both are gone. Closing the
            // write end lets the reader see the end and finish. The join must happen on every
            // path, because destroying a thread that was not joined ends the process.
            AtExit joinL( [ & ] {
                pipeL.closeWrite();
                readerL.join();
            } );
            AlarmStorm stormL;
            esm_OutFStream outL( pipeL.writeEnd(), esm_IO_BINARY );
            EXPECT_NO_THROW( outL.writeBytes( bytesL.data(), int64( bytesL.size() ) ) );
            EXPECT_NO_THROW( outL.close() );
        }
        // Comparing inside EXPECT_TRUE keeps a failure from printing two megabytes of bytes. The
        // string may be read here because the reader has been joined.
        EXPECT_TRUE( receivedL == bytesL );
    }
    {
        // Reading: a slow writer keeps the pipe empty, so reads block.
        Pipe pipeL;
        std::thread writerL = AlarmStorm::spawn( [ & ] {
            for( size_t doneL = 0; doneL < bytesL.size(); )
            {
                const ssize_t nL = ::write( pipeL.writeEnd(), bytesL.data() + doneL,
                                            std::min< size_t >( 4096, bytesL.size() - doneL ) );
                if( nL < 0 && errno == EINTR ) continue;
                // When the reading end is gone the write fails with EPIPE, since SIGPIPE is
                // blocked in this thread, and the loop ends.
                if( nL <= 0 ) break;
                doneL += size_t( nL );
                ::usleep( 20 );
            }
            pipeL.closeWrite();
        } );
        // Ten bytes more than are sent: the read can finish only by reaching the end of the pipe,
        // not by filling its buffer.
        std::string receivedL( bytesL.size() + 10, '\0' );
        int64 gotL = 0;
        {
            // Closing the reading end first frees a writer that is still blocked on a full pipe,
            // so the join returns even when the read stopped early.
            AtExit joinL( [ & ] {
                pipeL.closeRead();
                writerL.join();
            } );
            AlarmStorm stormL;
            esm_InFStream inL( pipeL.readEnd(), esm_IO_BINARY );
            gotL = inL._read( receivedL.data(), int64( receivedL.size() ) );
        }
        EXPECT_EQ( gotL, int64( bytesL.size() ) );
        // A negative count would turn into a huge size in the conversion, so it is cut to 0.
        receivedL.resize( size_t( gotL > 0 ? gotL : 0 ) );
        EXPECT_TRUE( receivedL == bytesL );
    }
}

// ---------------------------------------------------------------- free functions

TEST( FStreamTest, OpenFunctionsGiveTheOnlyCount )
{
    ScratchDir dirL;
    const std::string fileL = dirL.name( "f.bin" );
    ert_TmplPtr< esm_OutStream > outL;
    esm_openOutFile( outL, fileL.c_str(), esm_IO_BINARY, true );
    // The stream comes back owned by outL alone; an extra count would keep it alive after the
    // release.
    EXPECT_EQ( outL->refCount(), 1 );
    outL->write( int32( 99 ) );
    // Dropping the last reference flushes and closes the file, which the following open relies on
    // to find the four bytes.
    outL.release();

    ert_TmplPtr< esm_InStream > inL;
    esm_openInFile( inL, fileL.c_str(), esm_IO_AUTO );
    EXPECT_EQ( inL->refCount(), 1 );
    EXPECT_EQ( inL->ioType(), esm_IO_ASCII ); // the bytes 99 0 0 0 read as text
    EXPECT_EQ( inL->seekg( 0, 2 ), 4 );
    EXPECT_THROW( esm_openInFile( inL, dirL.name( "none" ).c_str(), esm_IO_AUTO ), esm_NotFoundError );
}

TEST( FStreamTest, CurrentDirectory )
{
    ScratchDir dirL;
    InDirectory hereL( dirL.path() );
    // The expected name is asked from the system after the change, because the scratch path could
    // contain symbolic links that the current directory shows resolved.
    const std::string expectedL = std::filesystem::current_path().string();
    EXPECT_STREQ( esm_currentDir().cStr(), expectedL.c_str() );
    ert_String dirOutL;
    esm_currentDir( dirOutL );
    EXPECT_STREQ( dirOutL.cStr(), expectedL.c_str() );
}

// A file beyond 2 GiB (sparse, so it takes no space) opens with its real
// length and is readable at its end, on the 32-bit target too.
TEST( FStreamTest, FilesBeyondTwoGigabytesOpenWithTheirLength )
{
    const ScratchDir dirL;
    const std::string fileL = dirL.name( "large.bin" );
    // 3221225472 bytes, more than a signed 32-bit number holds. The value is widened before the
    // shift, since 3 << 30 does not fit an int.
    constexpr int64 sizeL = int64( 3 ) << 30;
    const int fdL = ::open( fileL.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600 );
    ASSERT_GE( fdL, 0 );
    const int64 markL = 0x0123456789abcdefLL;
    // The file is extended as a hole and only its last 8 bytes are written, which gives the read
    // at the end something to recognise.
    if( ::ftruncate( fdL, off_t( sizeL ) ) != 0 ||
        ::pwrite( fdL, &markL, sizeof( markL ), off_t( sizeL - 8 ) ) != ssize_t( sizeof( markL ) ) )
    {
        ::close( fdL );
        GTEST_SKIP() << "the file system takes no sparse file of 3 GiB";
    }
    ::close( fdL );

    esm_InFStream inL( fileL.c_str(), esm_IO_BINARY );
    EXPECT_EQ( inL.length(), sizeL );
    EXPECT_EQ( inL.bytesLeft(), sizeL );
    EXPECT_EQ( inL.seekg( sizeL - 8, 0 ), sizeL - 8 );
    int64 readL = 0;
    inL.read( readL );
    EXPECT_EQ( readL, markL );
    // The 8 bytes read were the last ones, so the position now equals the length.
    EXPECT_TRUE( inL.eof() );

    esm_OutFStream outL;
    outL.open( fileL.c_str(), esm_IO_BINARY, false );
    EXPECT_EQ( outL.length(), sizeL );
    // Opening without truncation starts at 0, so the index is moved to the end first. The int32 is
    // then appended and the size grows by 4.
    outL.setBuffer( sizeL );
    outL.write( int32( 7 ) );
    outL.close();
    EXPECT_EQ( std::filesystem::file_size( fileL ), uintmax_t( sizeL + 4 ) );
}
