#ifndef ESM_MEM_STREAM_H
#define ESM_MEM_STREAM_H

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamError.h"
#include "Basic/TmplArr.h"
#include "Basic/TmplList.h"

// Input stream over a caller's memory block, which is borrowed (never
// copied or freed): the caller keeps it alive while the stream reads. The
// whole block is the stream's view.
class esm_InMemStream : public esm_InStream
{
public:
    esm_InMemStream() = default;
    esm_InMemStream( const void* blockA, int64 sizeA, esm_IOType ioTypeA );
    ~esm_InMemStream() override;
    esm_InMemStream( const esm_InMemStream& ) = delete;
    esm_InMemStream& operator=( const esm_InMemStream& ) = delete;

    // Raises ert_Error for a null block, ert_RangeError for a negative size.
    bool open( const void* blockA, int64 sizeA, esm_IOType ioTypeA );
    void close();

    bool eof() const override { return beyondE > 0 || viewPos() >= viewEnd(); }
    uint8 _get() override;
    uint8 _peek() override;
    void _putBack( uint8 byteA ) override;
    int64 _read( void* bufA, int64 sizeA ) override;
    int64 _peek( void* bufA, int64 sizeA ) override;
    bool isOpen() const override { return blockE != nullptr; }
    int64 seekg( int64 indexA, int32 seekTypeA ) override;
    int64 tellg() override { return position(); }
    int64 bytesLeft() override { return beyondE > 0 ? 0 : viewEnd() - viewPos(); }

private:
    int64 position() const { return ( viewPos() - blockE ) + beyondE; }

    const uint8* blockE = nullptr;
    int64 sizeE = 0;
    // How far a seek went beyond the end (the view then stands at the end).
    int64 beyondE = 0;
};

// Output stream into a fixed block of the caller's, or into a list of chunks
// that grows as needed and is joined into one block by data. The free part
// of the block or of the last chunk is the stream's view.
class esm_OutMemStream : public esm_OutStream
{
public:
    // A growing stream.
    explicit esm_OutMemStream( esm_IOType ioTypeA );
    // A stream on a fixed block; writing past its end raises esm_BoundsError.
    esm_OutMemStream( void* blockA, int64 sizeA, esm_IOType ioTypeA );
    ~esm_OutMemStream() override;
    esm_OutMemStream( const esm_OutMemStream& ) = delete;
    esm_OutMemStream& operator=( const esm_OutMemStream& ) = delete;

    // A fixed block; a null block of size 0 gives a stream that is not open.
    bool open( void* blockA, int64 sizeA, esm_IOType ioTypeA );
    void close();

    // The number of bytes written.
    int64 size() const;
    // All bytes written, as one block owned by the stream (valid until the
    // stream is closed, destroyed or joins again). Bytes already in one
    // chunk are not copied.
    uint8* data();

    void sync() override {}
    bool _put( uint8 byteA ) override;
    int64 _write( const void* bufA, int64 sizeA ) override;
    using esm_OutStream::_write;
    bool isOpen() const override { return blockE != nullptr; }
    int64 seekp( int64, int32 ) override;
    int64 tellp() override { return size(); }

private:
    typedef ert_TmplArr< unsigned char > Chunk;
    // Bytes written into the current block or chunk.
    int64 fill() const { return blockE != nullptr ? viewPos() - blockE : 0; }
    void setFill( int64 fillA ) { setView( blockE + fillA, blockE + blockSizeE ); }
    void addChunk( int64 sizeA );
    // The size of the chunk after the current one, for at least restA bytes.
    int64 nextChunkSize( int64 restA ) const;

    uint8* blockE = nullptr;
    int64 blockSizeE = 0;
    ert_TmplList< Chunk > chunksE;
    // Bytes in every chunk but the current one.
    int64 fullChunksE = 0;
    // data() gave the current block out: it stays until the next join.
    bool givenOutE = false;
};

#endif
