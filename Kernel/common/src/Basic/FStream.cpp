/*
 * Buffered reading and writing of files on POSIX descriptors, which are either opened by name and
 * owned or attached and merely borrowed. The input stream keeps a window of file bytes, its offset
 * in the file and a read index relative to it; a seekable file can have its window placed
 * anywhere, while a sequential descriptor appends to the window as reads move forward. Input
 * operations first take the index out of the view and put it back at the end, so helpers called in
 * between rely on the index alone. The output stream collects bytes in one buffer and writes them
 * at its tracked file offset when the buffer fills, on seeking, flushing or closing. Failures are
 * thrown, except in the output destructor, which turns them into a warning.
 */
#include "Basic/FStream.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Basic/Functions.h"
#include "Basic/ReadBudget.h"

// Files beyond 2 GiB on the 32-bit target: the build sets _FILE_OFFSET_BITS
// to 64, so positions are int64 everywhere.
static_assert( sizeof( off_t ) == sizeof( int64 ), "file offsets must be 64 bits wide (_FILE_OFFSET_BITS=64)" );

namespace
{

// The end of a file opened by name; -1 for a descriptor that cannot seek (a
// FIFO). A size that the platform cannot report is an error, not an empty
// sequential stream.
int64 fileEnd( int fdA, const char* signatureA, const char* nameA )
{
    // Leaves the descriptor's offset at the end of the file, so both callers seek back to 0
    // afterwards.
    const off_t endL = ::lseek( fdA, 0, SEEK_END );
    if( endL >= 0 ) return int64( endL );
    if( errno == ESPIPE ) return -1;
    if( errno == EOVERFLOW )
        throw esm_Error( "%s: (File '%s') the file size cannot be represented", signatureA, nameA );
    throw esm_Error( "%s: (File '%s') cannot find the end of the file", signatureA, nameA );
}

const char inOpenSignature[] = "void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA )";
const char outOpenSignature[] = "void esm_OutFStream::open( const char* fileA, esm_IOType ioTypeA )";

// The directory of a stored file name: up to the last separator, keeping the
// separator of a drive prefix ("C:/"); up to and including a ':' found first.
ebs_String directoryOf( const ebs_String& nameA )
{
    // Scans from the right, so the last separator decides: "a/b/c.txt" gives "a/b", and a plain
    // "c.txt" runs through the loop and gives the empty string.
    for( int32 iL = nameA.length() - 1; iL >= 0; --iL )
    {
        const char cL = nameA[ iL ];
        if( cL == '/' || cL == '\\' )
        {
            // For "C:/x" the slash is at index 2 and a colon precedes it, so three characters are
            // kept and the result is "C:/"; without the slash, "C:" would mean the drive's current
            // directory instead of its root.
            if( iL >= 2 && nameA[ iL - 1 ] == ':' ) return nameA.subString( 0, iL + 1 );
            return nameA.subString( 0, iL );
        }
        if( cL == ':' ) return nameA.subString( 0, iL + 1 );
    }
    return ebs_String();
}

// read() until sizeA bytes arrived, the end of the data or a real failure.
int64 readFully( int32 descriptorA, unsigned char* bufA, int64 sizeA )
{
    int64 doneL = 0;
    while( doneL < sizeA )
    {
        // One read() may deliver fewer bytes than asked for, so each round asks for the remainder
        // behind the bytes already stored.
        const ssize_t gotL = ::read( descriptorA, bufA + doneL, size_t( sizeA - doneL ) );
        if( gotL < 0 && errno == EINTR ) continue;
        if( gotL <= 0 ) break;
        doneL += gotL;
    }
    // A count below sizeA does not tell the end of the data from a failure; callers that need
    // every byte must compare it with the size they asked for.
    return doneL;
}

} // namespace

// ================================================================ esm_FileDescriptor

void esm_FileDescriptor::own( int32 descriptorA )
{
    // The descriptor held so far is closed first if it was owned; the result of that close is
    // dropped.
    close();
    descriptorE = descriptorA;
    // -1, the result of a failed open(), is stored without ownership, so the caller can pass the
    // result straight in and test isOpen() afterwards.
    ownsE = descriptorA != -1;
}

// The caller stays responsible for closing the descriptor: close() will only forget it.
void esm_FileDescriptor::borrow( int32 descriptorA )
{
    close();
    descriptorE = descriptorA;
    ownsE = false;
}

void esm_FileDescriptor::take( esm_FileDescriptor& otherA )
{
    // Without this test, taking from itself would close the descriptor and then keep -1.
    if( &otherA == this ) return;
    close();
    descriptorE = otherA.descriptorE;
    // The ownership flag moves along with the number, so a borrowed descriptor stays borrowed, and
    // the emptied source cannot close what it gave away.
    ownsE = otherA.ownsE;
    otherA.descriptorE = -1;
    otherA.ownsE = false;
}

// True when there was nothing to close or the close succeeded; false only if closing an owned
// descriptor failed.
bool esm_FileDescriptor::close()
{
    // The members are cleared before the system call, so a second close() finds nothing to do even
    // if this one fails, and a number the system has since reused is not closed by mistake.
    const int32 descriptorL = descriptorE;
    const bool ownedL = ownsE;
    descriptorE = -1;
    ownsE = false;
    // EINTR leaves the descriptor closed on Linux: no failure, no retry.
    return !ownedL || descriptorL == -1 || ::close( descriptorL ) == 0 || errno == EINTR;
}

// ================================================================ esm_InFStream

// The window in use by the stream's own operations: the first of them takes
// the read position out of the view, so that they all work on windowIndexE
// alone, and the last one shows the window as the view again.
class esm_InFStream::WindowUse
{
public:
    // The const_cast lets const queries such as eof() use the guard too. Uses nest, for example
    // when open() calls close(): the counter makes only the outermost guard hide and show the
    // window.
    explicit WindowUse( const esm_InFStream& streamA ) : streamE( const_cast< esm_InFStream& >( streamA ) )
    {
        if( streamE.windowUsesE++ == 0 ) streamE.hideWindow();
    }
    ~WindowUse()
    {
        // Being a destructor, this also runs when an operation throws, so the view matches the
        // window again after an error.
        if( --streamE.windowUsesE == 0 ) streamE.showWindow();
    }
    WindowUse( const WindowUse& ) = delete;
    WindowUse& operator=( const WindowUse& ) = delete;

private:
    esm_InFStream& streamE;
};

// The index must be read from the view before the view is cleared, since reads made through the
// view have moved it there.
void esm_InFStream::hideWindow()
{
    windowIndexE = windowIndex();
    setView( nullptr, nullptr, nullptr );
}

void esm_InFStream::showWindow()
{
    // An index outside the window, as left by a seek that has not loaded anything yet, cannot be
    // expressed as a pointer into it. The view then stays empty and windowIndexE alone carries the
    // position. An index equal to the window size is allowed: it gives a view with nothing left to
    // read.
    if( windowSize() > 0 && windowIndexE >= 0 && windowIndexE <= windowSize() )
        setView( windowE.data(), windowE.data() + windowIndexE, windowE.data() + windowSize() );
    else
        setView( nullptr, nullptr, nullptr );
}

esm_InFStream::esm_InFStream( int32 descriptorA, esm_IOType ioTypeA )
{
    attach( descriptorA, ioTypeA );
}

esm_InFStream::esm_InFStream( const ert_String& fileA, esm_IOType ioTypeA )
{
    open( fileA, ioTypeA );
}

esm_InFStream::~esm_InFStream()
{
    close();
}

void esm_InFStream::open( const ert_String& fileA, esm_IOType ioTypeA )
{
    // Must come before close(), whose own guard then nests inside this one; the view is rebuilt
    // once, after all members describe the new file.
    const WindowUse useL( *this );
    close();
    ebs_String nameL( fileA );
    nameL.normalisePathSeparators();
    // Without blocking: opening a FIFO that has no writer would wait for one.
    // O_NONBLOCK changes nothing for the regular files that are read.
    esm_FileDescriptor fdL;
    // The local object owns the descriptor until take() below, so each throw in between closes it
    // and leaves the stream closed.
    fdL.own( ::open( nameL.cStr(), O_RDONLY | O_CLOEXEC | O_NONBLOCK ) );
    if( !fdL.isOpen() )
    {
        switch( errno )
        {
            case EACCES:
                throw esm_AccessError( "%s: (File '%s') Read permission denied or given path is directory", inOpenSignature,
                                       nameL.cStr() );
            case EMFILE:
                throw esm_HandleError( "%s: (File '%s') No more file handles available (too many open files)",
                                       inOpenSignature, nameL.cStr() );
            case ENOENT: throw esm_NotFoundError( "%s: (File '%s') File not found", inOpenSignature, nameL.cStr() );
            default: throw esm_Error( "%s: could not open file '%s'", inOpenSignature, nameL.cStr() );
        }
    }
    struct stat statL;
    // Checks the opened descriptor and not the path, so the answer is about the very file that
    // will be read, even if the name is replaced meanwhile.
    if( ::fstat( fdL.get(), &statL ) != 0 ) throw esm_Error( "%s: could not open file '%s'", inOpenSignature, nameL.cStr() );
    // Linux opens a directory for reading; it is no file to read.
    if( S_ISDIR( statL.st_mode ) )
        throw esm_AccessError( "%s: (File '%s') Read permission denied or given path is directory", inOpenSignature,
                               nameL.cStr() );
    // A FIFO, a device or a socket (standard input among them) may block or
    // never end: a named model or image file is a regular file.
    if( !S_ISREG( statL.st_mode ) )
        throw esm_AccessError( "%s: (File '%s') is not a regular file", inOpenSignature, nameL.cStr() );
    const int64 endL = fileEnd( fdL.get(), inOpenSignature, nameL.cStr() );
    ::lseek( fdL.get(), 0, SEEK_SET );
    fileNameE = nameL;
    directoryE = directoryOf( fileNameE );
    // From here on the stream owns the descriptor: a failure of the mode
    // detection below closes it with the stream (the constructor too).
    descriptorE.take( fdL );
    windowE.size( 0 );
    windowOffsetE = windowIndexE = 0;
    sequentialE = false;
    sequentialEndE = false;
    lengthE = endL;
    // Device and inode identify the file independently of the name it was opened under.
    ebs_ReadBudget::fileOpened( int64( statL.st_dev ), int64( statL.st_ino ), endL );
    // Comes last because detecting the mode may read from the stream, which needs the descriptor,
    // the length and the empty window in place.
    setIOType( ioTypeA );
}

void esm_InFStream::attach( int32 descriptorA, esm_IOType ioTypeA )
{
    const WindowUse useL( *this );
    close();
    descriptorE.borrow( descriptorA );
    fileNameE.clear();
    directoryE.clear();
    windowE.size( 0 );
    windowOffsetE = windowIndexE = 0;
    // -1 marks the length as unknown: length() then asks a seekable descriptor at each call, and a
    // sequential one gets its length when its end is reached.
    lengthE = -1;
    // A descriptor that cannot report its offset, such as a pipe or a terminal, is read
    // sequentially. Positions start at 0 in either case, so a seekable descriptor is read from the
    // start of its file and not from where its offset stood.
    sequentialE = descriptorA != -1 && ::lseek( descriptorA, 0, SEEK_CUR ) < 0;
    sequentialEndE = false;
    if( descriptorA != -1 ) setIOType( ioTypeA );
}

void esm_InFStream::close()
{
    const WindowUse useL( *this );
    // Done even for a closed stream, before the early return, so that no header peeked earlier
    // outlives the data it came from.
    forgetPeekedHeader();
    if( !descriptorE.isOpen() ) return;
    descriptorE.close();
    windowE.release();
    fileNameE.clear();
    directoryE.clear();
    windowOffsetE = windowIndexE = lengthE = 0;
    sequentialE = sequentialEndE = false;
}

int64 esm_InFStream::length()
{
    const WindowUse useL( *this );
    if( sequentialE )
    {
        // Reads to the end of the data, which may block until the writer closes. The read index
        // does not move, so all unread bytes stay in the window and can still be read afterwards.
        ensureSequential( INT64_MAX );
        return lengthE;
    }
    if( lengthE != -1 ) return lengthE;
    const off_t hereL = ::lseek( descriptorE.get(), 0, SEEK_CUR );
    const off_t endL = ::lseek( descriptorE.get(), 0, SEEK_END );
    // Puts the offset back where it was, since asking for the end has moved it.
    if( hereL >= 0 ) ::lseek( descriptorE.get(), hereL, SEEK_SET );
    return endL < 0 ? 0 : int64( endL );
}

// Places the window at bufOffsetA with the read index bufIndexA in it, clipping both offset and
// size to the file. Returns true only if the window could be placed exactly as asked; after a
// false result the read position bufOffsetA + bufIndexA still holds, but split differently.
bool esm_InFStream::setBuffer( int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA )
{
    const WindowUse useL( *this );
    // A sequential window follows the reads; it cannot be placed.
    if( sequentialE )
        return bufOffsetA == windowOffsetE && bufIndexA == windowIndexE && bufSizeA == windowSize();
    // The window's size is an int32, so a larger request could not be stored.
    if( bufSizeA > INT32_MAX )
        throw ert_RangeError( "%s:\nwindow of %lli bytes is too large",
                              "bool esm_InFStream::setBuffer( int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA )",
                              bufSizeA );
    const int64 lengthL = length();
    int64 sizeL = bufSizeA > lengthL ? lengthL : bufSizeA;
    if( sizeL < 0 ) sizeL = 0;
    int64 offsetL = bufOffsetA;
    int64 indexL = bufIndexA;
    // Keep offset + index while the window is moved inside the file.
    if( offsetL > lengthL - sizeL )
    {
        // With a file of 100 bytes, a request for offset 90, index 0 and size 40 becomes offset 60
        // and index 30: the window holds the last 40 bytes and the position is still 90.
        indexL += offsetL - ( lengthL - sizeL );
        offsetL = lengthL - sizeL;
    }
    if( offsetL < 0 )
    {
        // Offset -5 with index 10 becomes offset 0 with index 5, again position 5.
        indexL += offsetL;
        offsetL = 0;
    }
    // If the window already covers this range, only the index changes and the file is not read
    // again.
    if( offsetL != windowOffsetE || sizeL != windowSize() )
    {
        windowE.size( int32( sizeL ) );
        const bool placedL = ::lseek( descriptorE.get(), off_t( offsetL ), SEEK_SET ) >= 0;
        if( !placedL || readFully( descriptorE.get(), windowE.data(), sizeL ) < sizeL )
        {
            // The window's bytes are unusable now. An empty window at the wanted position keeps
            // position() right for a caller that catches the error.
            windowE.size( 0 );
            windowOffsetE = offsetL + indexL;
            windowIndexE = 0;
            throw ert_Error( "bool esm_InFStream::setBuffer( int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA ): file is "
                             "inconsistent" );
        }
    }
    windowOffsetE = offsetL;
    windowIndexE = indexL;
    return offsetL == bufOffsetA && sizeL == bufSizeA && indexL == bufIndexA;
}

void esm_InFStream::reloadAtPosition( const char* failureA )
{
    // The window must hold the read position; near the end of the file it
    // holds the last bytes, with the position inside.
    setBuffer( position(), 0, esm_FILE_BUFFER_SIZE );
    // An index behind the window is accepted when the position is at or past the end of the file,
    // since there is no byte to load. Anywhere else it would make the caller read outside the
    // window.
    if( windowIndexE < 0 || ( windowIndexE >= windowSize() && position() < length() ) ) throw ert_Error( "%s", failureA );
}

// Appends one read() of at most a buffer to the window and returns whether bytes arrived. The
// callers hold a WindowUse, because the window may move in memory here and the index is changed.
bool esm_InFStream::fillSequential()
{
    if( sequentialEndE || !descriptorE.isOpen() ) return false;
    // Keep up to one buffer of bytes before the read position for push-back.
    int64 dropL = windowIndexE - esm_FILE_BUFFER_SIZE;
    // After a seek past the window's end the index may exceed its size; no more can be dropped
    // than is there.
    if( dropL > windowSize() ) dropL = windowSize();
    if( dropL > 0 )
    {
        std::memmove( windowE.data(), windowE.data() + dropL, size_t( windowSize() - dropL ) );
        windowE.size( int32( windowSize() - dropL ) );
        windowOffsetE += dropL;
        // Offset and index change by the same amount in opposite directions, so position() stays
        // the same. An index three buffers into the window drops two of them and becomes one
        // buffer.
        windowIndexE -= dropL;
    }
    const int64 oldL = windowSize();
    const char* signatureL = "bool esm_InFStream::fillSequential()";
    // Keeps oldL plus one buffer within int32, the type of the window's size.
    if( oldL > INT32_MAX - esm_FILE_BUFFER_SIZE )
        throw ert_Error( "%s:\nmore than %i bytes ahead of the read position", signatureL,
                         INT32_MAX - int32( esm_FILE_BUFFER_SIZE ) );
    // Reading far ahead (to the end, for the length) doubles the window
    // instead of copying it once per buffer.
    const int64 neededL = oldL + esm_FILE_BUFFER_SIZE;
    if( neededL > windowE.capacity() )
        windowE.reserve( ert_grownCapacity( windowE.capacity(), neededL, int32( esm_FILE_BUFFER_SIZE ), signatureL ) );
    // Makes room before reading; the size is cut back below to what really arrived.
    windowE.size( int32( neededL ) );
    ssize_t gotL;
    do
        gotL = ::read( descriptorE.get(), windowE.data() + oldL, size_t( esm_FILE_BUFFER_SIZE ) );
    while( gotL < 0 && errno == EINTR );
    if( gotL <= 0 )
    {
        // The end of the data and a failed read both end the stream here. The flag stops later
        // calls from reading again, and the total length is now known: the window's offset plus
        // its size.
        windowE.size( int32( oldL ) );
        sequentialEndE = true;
        lengthE = windowOffsetE + oldL;
        return false;
    }
    windowE.size( int32( oldL + gotL ) );
    return true;
}

// Fills the window until it reaches the file position endA, and returns false if the data ended
// before that. To have the byte at the read position, callers pass position() + 1.
bool esm_InFStream::ensureSequential( int64 endA )
{
    while( windowOffsetE + windowSize() < endA )
        if( !fillSequential() ) break;
    return windowOffsetE + windowSize() >= endA;
}

bool esm_InFStream::eof() const
{
    const WindowUse useL( *this );
    // A byte in the window answers the question without touching the descriptor.
    if( inWindow() ) return false;
    // Finding the end of a sequential descriptor means reading on; the window
    // is a cache, so this stays a query.
    esm_InFStream* selfL = const_cast< esm_InFStream* >( this );
    // The saturated addition keeps a position at the top of int64 from overflowing into a negative
    // target, which would count as already reached.
    if( sequentialE ) return !selfL->ensureSequential( ebs_saturatedAdd( position(), 1 ) );
    return position() >= selfL->length();
}

// Returns 0 at the end of the data, which a caller cannot tell from a zero byte in the file except
// through eof().
uint8 esm_InFStream::_get()
{
    const WindowUse useL( *this );
    if( inWindow() ) return windowE[ int32( windowIndexE++ ) ];
    if( sequentialE )
    {
        // A negative index means the byte lies before the window; a sequential descriptor cannot
        // go back for it.
        if( windowIndexE < 0 || !ensureSequential( ebs_saturatedAdd( position(), 1 ) ) ) return 0;
        return windowE[ int32( windowIndexE++ ) ];
    }
    if( position() >= length() ) return 0;
    reloadAtPosition( "uint8 esm_InFStream::_get(): could not reload buffer" );
    return windowE[ int32( windowIndexE++ ) ];
}

// Works as _get() does, reloading the window if necessary, but leaves the index on the byte.
uint8 esm_InFStream::_peek()
{
    const WindowUse useL( *this );
    if( inWindow() ) return windowE[ int32( windowIndexE ) ];
    if( sequentialE )
    {
        if( windowIndexE < 0 || !ensureSequential( ebs_saturatedAdd( position(), 1 ) ) ) return 0;
        return windowE[ int32( windowIndexE ) ];
    }
    if( position() >= length() ) return 0;
    reloadAtPosition( "uint8 esm_InFStream::_peek(): could not reload buffer" );
    return windowE[ int32( windowIndexE ) ];
}

// The byte passed in is ignored: the position steps back by one, so the next read gives what the
// file holds there. At the start of a non-empty file nothing happens.
void esm_InFStream::_putBack( uint8 )
{
    const WindowUse useL( *this );
    if( position() <= 0 )
    {
        if( !descriptorE.isOpen() ) throw ert_Error( "void esm_InFStream::_putBack( uint8 /*byteA*/ ): file is closed" );
        if( !sequentialE && length() == 0 )
            throw ert_Error( "void esm_InFStream::_putBack( uint8 /*byteA*/ ): file length is zero" );
        return;
    }
    // For a sequential stream this works as far back as the window still reaches, and seekg()
    // throws beyond that.
    seekg( -1, 1 );
}

// Returns the number of bytes copied, which is less than sizeA when the data ends first. The
// position moves on by that number.
int64 esm_InFStream::_read( void* bufA, int64 sizeA )
{
    const WindowUse useL( *this );
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_InFStream::_read( void* bufA, int64 sizeA )", sizeA );
    unsigned char* dstL = static_cast< unsigned char* >( bufA );
    if( sequentialE )
    {
        int64 copiedL = 0;
        while( copiedL < sizeA )
        {
            // Asks for just one more byte, so whatever a single read() delivers is copied at once
            // instead of first collecting the whole request in the window.
            if( !inWindow() && ( windowIndexE < 0 || !ensureSequential( ebs_saturatedAdd( position(), 1 ) ) ) ) break;
            int64 takeL = windowSize() - windowIndexE;
            if( takeL > sizeA - copiedL ) takeL = sizeA - copiedL;
            std::memcpy( dstL + copiedL, windowE.data() + windowIndexE, size_t( takeL ) );
            windowIndexE += takeL;
            copiedL += takeL;
        }
        return copiedL;
    }
    // A seek backwards leaves a negative index, which would make the copies below start in front
    // of the window.
    if( windowIndexE < 0 ) reloadAtPosition( "int64 esm_InFStream::_read( void* bufA, int64 sizeA ): could not reload buffer" );
    if( sizeA <= windowSize() - windowIndexE )
    {
        if( sizeA > 0 ) std::memcpy( dstL, windowE.data() + windowIndexE, size_t( sizeA ) );
        windowIndexE += sizeA;
        return sizeA;
    }
    int64 leftL = length() - position();
    // A seek may put the position past the end; nothing is left to read there.
    if( leftL < 0 ) leftL = 0;
    const int64 wantL = sizeA < leftL ? sizeA : leftL;
    int64 copiedL = 0;
    // First uses up the bytes already in the window, so that the loop below starts at a position
    // the window no longer covers.
    if( windowIndexE < windowSize() )
    {
        copiedL = windowSize() - windowIndexE;
        if( copiedL > wantL ) copiedL = wantL;
        std::memcpy( dstL, windowE.data() + windowIndexE, size_t( copiedL ) );
        windowIndexE += copiedL;
    }
    while( copiedL < wantL )
    {
        const int64 missingL = wantL - copiedL;
        if( missingL >= esm_FILE_BUFFER_SIZE )
        {
            // Large blocks go straight into the caller's memory.
            const int64 posL = position();
            if( ::lseek( descriptorE.get(), off_t( posL ), SEEK_SET ) < 0 ) break;
            const int64 gotL = readFully( descriptorE.get(), dstL + copiedL, missingL );
            if( gotL <= 0 ) break;
            copiedL += gotL;
            // The window did not take part in this read. Emptying it at the position behind the
            // bytes read keeps position() right and makes the next access load afresh.
            windowE.size( 0 );
            windowOffsetE = posL + gotL;
            windowIndexE = 0;
            continue;
        }
        // Near the end of the file the window is moved back to hold the last bytes, so the index
        // may be above 0 and the copy starts there.
        setBuffer( position(), 0, esm_FILE_BUFFER_SIZE );
        int64 takeL = windowSize() - windowIndexE;
        if( takeL > missingL ) takeL = missingL;
        if( takeL <= 0 ) break;
        std::memcpy( dstL + copiedL, windowE.data() + windowIndexE, size_t( takeL ) );
        windowIndexE += takeL;
        copiedL += takeL;
    }
    return copiedL;
}

int64 esm_InFStream::_peek( void* bufA, int64 sizeA )
{
    const WindowUse useL( *this );
    // The bytes must lie in the window together, and a reload provides one buffer at most.
    if( sizeA > esm_FILE_BUFFER_SIZE )
        throw ert_Error( "int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): sizeA '%lli' is larger than buffer size "
                         "'%lli'",
                         sizeA, esm_FILE_BUFFER_SIZE );
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_InFStream::_peek( void* bufA, int64 sizeA )", sizeA );
    int64 nL = sizeA;
    if( sequentialE )
    {
        if( windowIndexE < 0 ) return 0;
        ensureSequential( ebs_saturatedAdd( position(), nL ) );
        const int64 availL = windowSize() - windowIndexE;
        // The data may have ended early, or the position may lie past its end, where the
        // difference is negative.
        if( nL > availL ) nL = availL < 0 ? 0 : availL;
    }
    else
    {
        if( windowIndexE < 0 )
            reloadAtPosition( "int64 esm_InFStream::_peek( void* bufA, int64 sizeA ): could not reload buffer" );
        int64 leftL = length() - position();
        if( leftL < 0 ) leftL = 0;
        if( nL > leftL ) nL = leftL;
        // Reloads when the window ends before the last wanted byte. Since nL was cut to what the
        // file has left, the new window holds all of them.
        if( windowIndexE + nL > windowSize() ) setBuffer( position(), 0, esm_FILE_BUFFER_SIZE );
    }
    if( nL > 0 ) std::memcpy( bufA, windowE.data() + windowIndexE, size_t( nL ) );
    return nL;
}

int64 esm_InFStream::bytesLeft()
{
    const WindowUse useL( *this );
    if( !descriptorE.isOpen() ) return 0;
    // -1 means not known yet: finding out would mean reading to the end, which a query should not
    // wait for.
    if( sequentialE && !sequentialEndE ) return -1;
    const int64 leftL = length() - position();
    return leftL < 0 ? 0 : leftL;
}

// Null for an attached or closed stream. The pointer refers to the stream's own string, so it must
// not be used after the next open(), attach() or close().
const char* esm_InFStream::fileName() const
{
    return fileNameE.empty() ? nullptr : fileNameE.cStr();
}

const char* esm_InFStream::directory() const
{
    return directoryE.empty() ? nullptr : directoryE.cStr();
}

// Type 0 counts from the start, 1 from the read position and 2 from the end; any other value only
// returns the position. Targets before the start become 0, those past the end are kept.
int64 esm_InFStream::seekg( int64 indexA, int32 seekTypeA )
{
    const WindowUse useL( *this );
    switch( seekTypeA )
    {
        case 0:
        {
            const int64 targetL = indexA < 0 ? 0 : indexA;
            if( sequentialE )
            {
                if( targetL < windowOffsetE )
                    throw esm_Error( "%s: position %lli of a sequential stream is no longer available",
                                     "int64 esm_InFStream::seekg( int64 indexA, int32 seekTypeA )", targetL );
                // Skipping forward consumes the bytes in between, so the
                // window keeps only the last of them.
                while( windowOffsetE + windowSize() < targetL )
                {
                    // Moving the index to the window's end marks these bytes as consumed, so
                    // fillSequential() may drop them; otherwise a long skip would hold everything
                    // in memory.
                    if( windowIndexE < windowSize() ) windowIndexE = windowSize();
                    if( !fillSequential() ) break;
                }
            }
            // For a seekable file this is all that happens: the index may now be negative or
            // behind the window, and the next read reloads it. Short seeks inside the window
            // therefore cost no system call.
            windowIndexE = targetL - windowOffsetE;
            return position();
        }
        case 1: return seekg( ebs_saturatedAdd( position(), indexA ), 0 );
        // On a sequential stream, length() first reads everything into the window.
        case 2: return seekg( ebs_saturatedAdd( length(), indexA ), 0 );
        default: return position();
    }
}

// ================================================================ esm_OutFStream

esm_OutFStream::esm_OutFStream( int32 descriptorA, esm_IOType ioTypeA )
{
    attach( descriptorA, ioTypeA );
}

esm_OutFStream::~esm_OutFStream()
{
    // An exception leaving a destructor would end the program, so a failed last flush becomes a
    // warning. Callers that must know whether the data was written call close() themselves.
    try
    {
        close();
    }
    catch( const ert_Error& errorL )
    {
        ert_warning( "%s", errorL.message() );
    }
}

void esm_OutFStream::open( const ert_String& fileA, esm_IOType ioTypeA, bool truncateA )
{
    close();
    ebs_String nameL( fileA );
    nameL.normalisePathSeparators();
    esm_FileDescriptor fdL;
    // A new file is readable and writable for its owner only. Without truncateA the old content
    // stays and is overwritten from the start.
    fdL.own( ::open( nameL.cStr(), O_WRONLY | O_CREAT | O_CLOEXEC | ( truncateA ? O_TRUNC : 0 ), 0600 ) );
    if( !fdL.isOpen() )
    {
        switch( errno )
        {
            case EACCES:
            case EISDIR:
                throw esm_AccessError( "%s: (File '%s') Write permission denied or given path is directory",
                                       outOpenSignature, nameL.cStr() );
            case EMFILE:
                throw esm_HandleError( "%s: (File '%s') No more file handles available (too many open files)",
                                       outOpenSignature, nameL.cStr() );
            case ENOENT: throw esm_NotFoundError( "%s: (File '%s') Path not found", outOpenSignature, nameL.cStr() );
            default: throw esm_Error( "%s: could not open file '%s'", outOpenSignature, nameL.cStr() );
        }
    }
    const int64 endL = fileEnd( fdL.get(), outOpenSignature, nameL.cStr() );
    ::lseek( fdL.get(), 0, SEEK_SET );
    fileNameE = nameL;
    directoryE = directoryOf( fileNameE );
    descriptorE.take( fdL );
    setIOType( ioTypeA );
    bufferE.size( int32( esm_FILE_BUFFER_SIZE ) );
    // A descriptor that cannot seek reports -1 and counts as empty.
    lengthE = endL < 0 ? 0 : endL;
    bufferOffsetE = 0;
    setBufferFill( 0 );
}

void esm_OutFStream::attach( int32 descriptorA, esm_IOType ioTypeA )
{
    close();
    descriptorE.borrow( descriptorA );
    fileNameE.clear();
    directoryE.clear();
    setIOType( ioTypeA );
    bufferE.size( int32( esm_FILE_BUFFER_SIZE ) );
    // The descriptor's current offset is taken as position 0, so positions and length count only
    // what goes through this stream.
    lengthE = bufferOffsetE = 0;
    setBufferFill( 0 );
}

void esm_OutFStream::close()
{
    if( !descriptorE.isOpen() ) return;
    esm_Error failureL;
    bool flushFailedL = false;
    // A failed flush must not keep the descriptor open, so the error is held back until everything
    // has been released.
    try
    {
        flush();
    }
    catch( const esm_Error& errorL )
    {
        failureL = errorL;
        flushFailedL = true;
    }
    // The result matters because some file systems report a failed write only when the file is
    // closed.
    const bool closeFailedL = !descriptorE.close();
    // Copied because the member is cleared before the error message needs it.
    const ebs_String nameL = fileNameE;
    bufferE.release();
    setView( nullptr, nullptr );
    fileNameE.clear();
    directoryE.clear();
    lengthE = bufferOffsetE = 0;
    // The flush error takes precedence, being the earlier failure.
    if( flushFailedL ) throw failureL;
    if( closeFailedL )
        throw esm_Error( "%s: could not close file '%s'", "void esm_OutFStream::close()", nameL.cStr() );
}

// Writes at the descriptor's current offset and repeats after partial writes; it throws unless all
// bytes were accepted.
void esm_OutFStream::writeAll( const unsigned char* bytesA, int64 sizeA )
{
    int64 doneL = 0;
    while( doneL < sizeA )
    {
        const ssize_t wroteL = ::write( descriptorE.get(), bytesA + doneL, size_t( sizeA - doneL ) );
        if( wroteL < 0 && errno == EINTR ) continue;
        if( wroteL <= 0 ) break;
        doneL += wroteL;
    }
    // Counted before a possible throw, so that bufferOffsetE matches the descriptor's offset even
    // after a partial write.
    bufferOffsetE += doneL;
    if( bufferOffsetE > lengthE ) lengthE = bufferOffsetE;
    if( doneL < sizeA )
    {
        if( fileNameE.empty() )
            throw esm_Error( "%s: could not write %lli bytes to descriptor %i", "void esm_OutFStream::sync()",
                             sizeA - doneL, descriptorE.get() );
        throw esm_Error( "%s: could not write %lli bytes to file '%s'", "void esm_OutFStream::sync()", sizeA - doneL,
                         fileNameE.cStr() );
    }
}

int64 esm_OutFStream::flush()
{
    const int64 fillL = bufferFill();
    if( fillL == 0 ) return 0;
    // If writeAll() throws, the waiting bytes are given up; kept, they would be written again by
    // the next flush, behind the part that already got through.
    setBufferFill( 0 ); // emptied in any case
    writeAll( bufferE.data(), fillL );
    return fillL;
}

void esm_OutFStream::sync()
{
    flush();
}

// The fill is kept as the start of the view, which spans the free rest of the buffer. It must be
// set again whenever the buffer is resized, since the view points into it.
void esm_OutFStream::setBufferFill( int64 fillA )
{
    setView( bufferE.data() + fillA, bufferE.data() + bufferE.size() );
}

bool esm_OutFStream::_put( uint8 byteA )
{
    // close() releases the buffer, so its size is 0 and a closed stream also gets here and is
    // reported.
    if( bufferFill() >= bufferE.size() )
    {
        if( !descriptorE.isOpen() ) throw ert_Error( "bool esm_OutFStream::_put( uint8 byteA ): file is closed" );
        flush();
    }
    const int64 fillL = bufferFill();
    bufferE[ int32( fillL ) ] = byteA;
    setBufferFill( fillL + 1 );
    return true;
}

int64 esm_OutFStream::_write( const void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_OutFStream::_write( const void* bufA, int64 sizeA )",
                              sizeA );
    const unsigned char* srcL = static_cast< const unsigned char* >( bufA );
    const int64 fillL = bufferFill();
    const int64 roomL = bufferE.size() - fillL;
    // A request that exactly fills the buffer stays here too; the buffer is written when the next
    // byte needs room.
    if( sizeA <= roomL )
    {
        if( sizeA > 0 ) std::memcpy( bufferE.data() + fillL, srcL, size_t( sizeA ) );
        setBufferFill( fillL + sizeA );
        return sizeA;
    }
    if( !descriptorE.isOpen() )
        throw ert_Error( "int64 esm_OutFStream::_write( const void* bufA, int64 sizeA ): file is closed" );
    // The file gets what whole buffers would give it: bytes waiting complete
    // the buffer, which goes first; the whole buffers of the rest go to the
    // descriptor directly, in one write; the tail waits in the buffer.
    int64 doneL = 0;
    if( fillL > 0 )
    {
        std::memcpy( bufferE.data() + fillL, srcL, size_t( roomL ) );
        setBufferFill( bufferE.size() );
        doneL = roomL;
        flush();
    }
    // With a buffer of 4 bytes, 3 of them waiting and 10 to write, 1 byte completes the buffer; of
    // the 9 left, 9 / 4 * 4 = 8 go out directly and 1 waits.
    const int64 wholeL = ( sizeA - doneL ) / esm_FILE_BUFFER_SIZE * esm_FILE_BUFFER_SIZE;
    if( wholeL > 0 ) writeAll( srcL + doneL, wholeL );
    doneL += wholeL;
    if( sizeA > doneL ) std::memcpy( bufferE.data(), srcL + doneL, size_t( sizeA - doneL ) );
    // The buffer is empty at this point, so the tail starts at its beginning and is shorter than
    // one buffer.
    setBufferFill( sizeA - doneL );
    return sizeA;
}

void esm_OutFStream::setBuffer( int64 indexA )
{
    flush(); // bytes waiting belong to the old position
    const int64 lengthL = bufferOffsetE > lengthE ? bufferOffsetE : lengthE;
    // The end itself is allowed, for appending; going further would leave a gap in the file.
    if( indexA < 0 || indexA > lengthL )
        throw esm_BoundsError( "void esm_OutFStream::setBuffer( int64 indexA ): attempt to set write index '%lli' beyond "
                               "file boundaries [0,%lli]",
                               indexA, lengthL );
    // No seek is needed here, so this also works on a descriptor that cannot seek.
    if( indexA == bufferOffsetE ) return;
    if( ::lseek( descriptorE.get(), off_t( indexA ), SEEK_SET ) < 0 )
        throw esm_Error( "void esm_OutFStream::setBuffer( int64 indexA ): could not set write pointer" );
    bufferOffsetE = indexA;
}

int64 esm_OutFStream::tell()
{
    if( ascii() ) throw ert_NotImplementedError( "int64 esm_OutFStream::tell(): function is not available in ascii mode" );
    // Includes the bytes still waiting in the buffer, which the descriptor has not seen yet.
    return bufferOffsetE + bufferFill();
}

int64 esm_OutFStream::length()
{
    if( ascii() ) throw ert_NotImplementedError( "int64 esm_OutFStream::length(): function is not available in ascii mode" );
    const int64 tellL = bufferOffsetE + bufferFill();
    // Overwriting inside a file does not shorten it: with 100 bytes in the file and the position
    // at 30 the length is 100, and at 110 it is 110.
    return tellL > lengthE ? tellL : lengthE;
}

int64 esm_OutFStream::seek( int64 indexA, int32 seekTypeA )
{
    if( ascii() )
        throw ert_NotImplementedError(
            "int64 esm_OutFStream::seek( int64 indexA, int32 seekTypeA ): function is not available in ascii mode" );
    switch( seekTypeA )
    {
        case 0:
            flush();
            setBuffer( indexA );
            break;
        // tell() and length() include the waiting bytes, so the target is right although the flush
        // comes only in the nested call.
        case 1: return seek( ebs_saturatedAdd( tell(), indexA ), 0 );
        case 2: return seek( ebs_saturatedAdd( length(), indexA ), 0 );
        default: break;
    }
    return tell();
}

const char* esm_OutFStream::fileName() const
{
    return fileNameE.empty() ? nullptr : fileNameE.cStr();
}

const char* esm_OutFStream::directory() const
{
    return directoryE.empty() ? nullptr : directoryE.cStr();
}

// ================================================================ free functions

void esm_openInFile( ert_TmplPtr< esm_InStream >& ptrA, const ert_String& fileA, esm_IOType ioTypeA )
{
    // The file is opened after construction, so open() reports its errors from an existing stream,
    // not from a constructor.
    ert_holdNew< esm_InFStream >( ptrA ).open( fileA, ioTypeA );
}

void esm_openOutFile( ert_TmplPtr< esm_OutStream >& ptrA, const ert_String& fileA, esm_IOType ioTypeA, bool truncateA )
{
    ert_holdNew< esm_OutFStream >( ptrA ).open( fileA, ioTypeA, truncateA );
}

// modeA is passed to access(), so true means that the file exists and grants the access asked for.
// The answer may be outdated by the time the file is opened.
bool esm_fileExists( const char* fileA, int32 modeA )
{
    ebs_String nameL( fileA );
    nameL.normalisePathSeparators();
    return ::access( nameL.cStr(), modeA ) == 0;
}

void esm_currentDir( ert_String& dirA )
{
    ert_TmplArr< char > bufL;
    int32 sizeL = 32;
    for( ;; )
    {
        bufL.size( sizeL );
        if( ::getcwd( bufL.data(), size_t( sizeL ) ) != nullptr )
        {
            dirA.assign( bufL.data() );
            return;
        }
        // ERANGE means the path did not fit, so the buffer doubles: 32, 64, 128 and so on. Other
        // errors would not go away with more room, and the size test keeps the doubling within
        // int32.
        if( errno != ERANGE || sizeL > INT32_MAX / 2 ) break;
        sizeL *= 2;
    }
    ert_warning( "ert_String esm_currentDir(): cannot determine current directory" );
    // The caller gets an empty string on failure, not the previous content of dirA.
    dirA.clear();
}

ert_String esm_currentDir()
{
    ert_String dirL;
    esm_currentDir( dirL );
    return dirL;
}
