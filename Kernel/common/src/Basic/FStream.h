#ifndef ESM_F_STREAM_H
#define ESM_F_STREAM_H

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamError.h"
#include "Basic/String.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplPtr.h"

// Size of the input window and of the output buffer of the file streams.
constexpr int64 esm_FILE_BUFFER_SIZE = 16384;

// A file descriptor and whether its holder closes it. An owned descriptor is
// closed when the holder goes, so that no path out of an open, a failed one
// included, leaks it.
class esm_FileDescriptor
{
public:
    esm_FileDescriptor() = default;
    ~esm_FileDescriptor() { close(); }
    esm_FileDescriptor( const esm_FileDescriptor& ) = delete;
    esm_FileDescriptor& operator=( const esm_FileDescriptor& ) = delete;

    // Holds a descriptor that this holder closes (-1 holds nothing).
    void own( int32 descriptorA );
    // Holds a descriptor that somebody else closes.
    void borrow( int32 descriptorA );
    // Moves the other's descriptor here; the other holds nothing then.
    void take( esm_FileDescriptor& otherA );
    // Closes an owned descriptor and holds nothing; false when the platform
    // reports a failure of the close.
    bool close();

    int32 get() const { return descriptorE; }
    bool isOpen() const { return descriptorE != -1; }
    bool owned() const { return ownsE; }

private:
    int32 descriptorE = -1;
    bool ownsE = false;
};

// Input stream on a file descriptor, read through a window of at most 16384
// bytes that is positioned anywhere in the file. A named file must be a
// regular file (a FIFO, a device or standard input would block the caller or
// never end). Descriptors that cannot seek (a pipe on standard input,
// attached) are read sequentially; the window then keeps the last 16384
// bytes read so that push-back and short look-ahead still work; seeking back
// beyond them raises esm_Error. Reading ahead grows the window by doubling.
class esm_InFStream : public esm_InStream
{
public:
    esm_InFStream() = default;
    // Attaches to a descriptor (not owned).
    esm_InFStream( int32 descriptorA, esm_IOType ioTypeA );
    // Opens a file.
    esm_InFStream( const ert_String& fileA, esm_IOType ioTypeA );
    ~esm_InFStream() override;
    esm_InFStream( const esm_InFStream& ) = delete;
    esm_InFStream& operator=( const esm_InFStream& ) = delete;

    // Opens a regular file for reading without ever blocking; raises
    // esm_AccessError (permission, a directory or any other kind of file),
    // esm_HandleError, esm_NotFoundError or esm_Error.
    void open( const ert_String& fileA, esm_IOType ioTypeA );
    // Reads a descriptor that the caller keeps (and closes).
    void attach( int32 descriptorA, esm_IOType ioTypeA );
    void close();
    // The file length (for a sequential descriptor: read to its end first).
    int64 length();
    // Positions the window; true when it starts exactly as asked. A sizeA
    // beyond the int32 range raises ert_RangeError; a sequential window stays.
    bool setBuffer( int64 bufOffsetA, int64 bufIndexA, int64 bufSizeA );

    bool eof() const override;
    uint8 _get() override;
    uint8 _peek() override;
    void _putBack( uint8 byteA ) override;
    int64 _read( void* bufA, int64 sizeA ) override;
    int64 _peek( void* bufA, int64 sizeA ) override;
    bool isOpen() const override { return descriptorE.isOpen(); }
    const char* fileName() const override;
    const char* directory() const override;
    int32 handle() const override { return descriptorE.get(); }
    int64 seekg( int64 indexA, int32 seekTypeA ) override;
    int64 tellg() override { return windowOffsetE + windowIndex(); }
    // Unknown (-1) for a sequential descriptor before its end is reached.
    int64 bytesLeft() override;

private:
    // While the stream's own operations run, the read position is
    // windowIndexE alone; otherwise the view shows the window and its
    // position is the read position (see WindowUse in FStream.cpp).
    class WindowUse;
    int64 windowIndex() const { return viewStart() != nullptr ? viewPos() - viewStart() : windowIndexE; }
    void hideWindow();
    void showWindow();

    int64 position() const { return windowOffsetE + windowIndex(); }
    int64 windowSize() const { return windowE.size(); }
    bool inWindow() const { return windowIndex() >= 0 && windowIndex() < windowSize(); }
    void reloadAtPosition( const char* failureA );
    // Sequential descriptors: appends the next bytes; false at the end.
    bool fillSequential();
    bool ensureSequential( int64 endA );

    ebs_String fileNameE;
    ebs_String directoryE;
    ert_TmplArr< unsigned char > windowE;
    int64 windowOffsetE = 0;
    int64 windowIndexE = 0;
    int64 lengthE = 0;
    esm_FileDescriptor descriptorE;
    bool sequentialE = false;
    bool sequentialEndE = false;
    int32 windowUsesE = 0;
};

// Output stream on a file descriptor, collected in a buffer of 16384 bytes;
// the whole buffers of a larger block go to the descriptor directly. A
// failed or short system write raises esm_Error from sync and close.
class esm_OutFStream : public esm_OutStream
{
public:
    esm_OutFStream() = default;
    // Attaches to a descriptor (not owned).
    esm_OutFStream( int32 descriptorA, esm_IOType ioTypeA );
    // Closes; a failure to write the last bytes is only reported as a warning.
    ~esm_OutFStream() override;
    esm_OutFStream( const esm_OutFStream& ) = delete;
    esm_OutFStream& operator=( const esm_OutFStream& ) = delete;

    // Opens (creating with permission 0600, truncating when asked) a file.
    void open( const ert_String& fileA, esm_IOType ioTypeA, bool truncateA );
    void attach( int32 descriptorA, esm_IOType ioTypeA );
    // Flushes and closes.
    void close();
    // Moves the write position within [0, length]; esm_BoundsError beyond.
    void setBuffer( int64 indexA );
    // The write position; not available in text mode.
    int64 tell();
    // The larger of the write position and the known file end; not available
    // in text mode.
    int64 length();
    // Flushes, then moves the write position; not available in text mode.
    int64 seek( int64 indexA, int32 seekTypeA );

    void sync() override;
    bool _put( uint8 byteA ) override;
    int64 _write( const void* bufA, int64 sizeA ) override;
    using esm_OutStream::_write;
    bool isOpen() const override { return descriptorE.isOpen(); }
    const char* fileName() const override;
    const char* directory() const override;
    int32 handle() const override { return descriptorE.get(); }
    int64 seekp( int64 indexA, int32 seekTypeA ) override { return seek( indexA, seekTypeA ); }
    int64 tellp() override { return tell(); }

private:
    // Writes buffered bytes; returns the count written, raising on failure.
    int64 flush();
    void writeAll( const unsigned char* bytesA, int64 sizeA );
    // The bytes waiting in the buffer, the free rest of which is the view.
    int64 bufferFill() const { return bufferE.data() != nullptr ? viewPos() - bufferE.data() : 0; }
    void setBufferFill( int64 fillA );

    ebs_String fileNameE;
    ebs_String directoryE;
    ert_TmplArr< unsigned char > bufferE;
    int64 lengthE = 0;
    int64 bufferOffsetE = 0;
    esm_FileDescriptor descriptorE;
};

// A new input file stream on a file, held only by ptrA.
void esm_openInFile( ert_TmplPtr< esm_InStream >& ptrA, const ert_String& fileA, esm_IOType ioTypeA );
// A new output file stream on a file, held only by ptrA.
void esm_openOutFile( ert_TmplPtr< esm_OutStream >& ptrA, const ert_String& fileA, esm_IOType ioTypeA,
                      bool truncateA );
// The platform's access test on the name (backslashes read as '/').
bool esm_fileExists( const char* fileA, int32 modeA );
// The current directory; a warning and the empty string when it cannot be
// determined.
ert_String esm_currentDir();
void esm_currentDir( ert_String& dirA );

#endif
