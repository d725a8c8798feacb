/*
 * Byte streams over memory: the reader walks a borrowed block, and the writer fills either a
 * caller's fixed block or a list of chunks that it owns. Both keep their place in the view held by
 * the base class, so the position follows from the view's distance to blockE. An open writer with
 * an empty chunk list is on a fixed block, where running full is an error; with chunks it goes on
 * to addChunk. The join in data and the single-chunk shortcut in _write replace the current block,
 * so block, size and view must change together there.
 */
#include "Basic/MemStream.h"

#include <cstdint>
#include <cstring>

#include "Basic/Functions.h"

namespace
{

// The first chunk of a growing stream; each next one is twice the last, up
// to the largest step.
constexpr int64 chunkSize = 4096;
constexpr int64 largestChunkStep = int64( 16 ) << 20;

} // namespace

// ================================================================ esm_InMemStream

esm_InMemStream::esm_InMemStream( const void* blockA, int64 sizeA, esm_IOType ioTypeA )
{
    open( blockA, sizeA, ioTypeA );
}

esm_InMemStream::~esm_InMemStream()
{
    close();
}

bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA )
{
    // Closing first means that a rejected argument leaves the stream closed, not on its former
    // block.
    close();
    if( blockA == nullptr )
        throw ert_Error( "bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  ): blockA is NULL" );
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli",
                              "bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  )", sizeA );
    blockE = static_cast< const uint8* >( blockA );
    sizeE = sizeA;
    beyondE = 0;
    setView( blockE, blockE, blockE + sizeE );
    setIOType( ioTypeA );
    return true;
}

void esm_InMemStream::close()
{
    blockE = nullptr;
    sizeE = beyondE = 0;
    setView( nullptr, nullptr, nullptr );
    forgetPeekedHeader();
}

uint8 esm_InMemStream::_get()
{
    // At the end, or after a seek past it, the result is 0 without an error, just like a stored
    // zero byte, so callers need eof to tell them apart. A closed stream raises.
    if( beyondE == 0 && viewPos() < viewEnd() )
    {
        const uint8 byteL = *viewPos();
        setViewPos( viewPos() + 1 );
        return byteL;
    }
    if( blockE == nullptr ) throw ert_Error( "uint8 esm_InMemStream::_get(): stream is closed" );
    return 0;
}

uint8 esm_InMemStream::_peek()
{
    if( beyondE == 0 && viewPos() < viewEnd() ) return *viewPos();
    if( blockE == nullptr ) throw ert_Error( "uint8 esm_InMemStream::_peek(): stream is closed" );
    return 0;
}

void esm_InMemStream::_putBack( uint8 )
{
    // The byte passed in is ignored and the block stays as it is; at position 0 the seek is
    // clamped, so nothing moves.
    seekg( -1, 1 );
}

int64 esm_InMemStream::_read( void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_InMemStream::_read( void* bufA, int64 sizeA )", sizeA );
    // bytesLeft is 0 at the end, past it and on a closed stream, so the call then copies nothing
    // and returns 0 instead of raising.
    int64 takeL = bytesLeft();
    if( takeL > sizeA ) takeL = sizeA;
    if( takeL > 0 ) std::memcpy( bufA, viewPos(), size_t( takeL ) );
    setViewPos( viewPos() + takeL );
    return takeL;
}

int64 esm_InMemStream::_peek( void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_InMemStream::_peek( void* bufA, int64 sizeA )", sizeA );
    int64 takeL = bytesLeft();
    if( takeL > sizeA ) takeL = sizeA;
    if( takeL > 0 ) std::memcpy( bufA, viewPos(), size_t( takeL ) );
    return takeL;
}

int64 esm_InMemStream::seekg( int64 indexA, int32 seekTypeA )
{
    switch( seekTypeA )
    {
        case 0:
        {
            const int64 targetL = indexA < 0 ? 0 : indexA;
            // Beyond the end the view stands at the end and shows nothing
            // behind it, so that no step back goes through it.
            if( blockE == nullptr )
                beyondE = targetL;
            else if( targetL <= sizeE )
            {
                beyondE = 0;
                setView( blockE, blockE + targetL, blockE + sizeE );
            }
            else
            {
                // With a 10-byte block, a seek to 12 puts the view at byte 10 with beyondE 2, so
                // position still gives 12; a step of -1 from there gives beyondE 1.
                beyondE = targetL - sizeE;
                setView( blockE + sizeE, blockE + sizeE, blockE + sizeE );
            }
            break;
        }
        case 1: return seekg( ebs_saturatedAdd( position(), indexA ), 0 );
        case 2: return seekg( ebs_saturatedAdd( sizeE, indexA ), 0 );
        default: break;
    }
    return position();
}

// ================================================================ esm_OutMemStream

esm_OutMemStream::esm_OutMemStream( esm_IOType ioTypeA )
{
    addChunk( chunkSize );
    setIOType( ioTypeA );
}

esm_OutMemStream::esm_OutMemStream( void* blockA, int64 sizeA, esm_IOType ioTypeA )
{
    open( blockA, sizeA, ioTypeA );
}

esm_OutMemStream::~esm_OutMemStream()
{
    close();
}

bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA )
{
    close();
    if( blockA == nullptr && sizeA != 0 )
        throw ert_Error( "bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA ): blockA is NULL" );
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli",
                              "bool esm_OutMemStream::open( void* blockA, int64 sizeA, esm_IOType ioTypeA )", sizeA );
    blockE = static_cast< uint8* >( blockA );
    blockSizeE = sizeA;
    if( blockE != nullptr ) setFill( 0 );
    setIOType( ioTypeA );
    return true;
}

void esm_OutMemStream::close()
{
    blockE = nullptr;
    blockSizeE = fullChunksE = 0;
    givenOutE = false;
    setView( nullptr, nullptr );
    // This frees the chunks and with them a block given out by data; a fixed block stays with its
    // caller.
    chunksE.clear();
}

void esm_OutMemStream::addChunk( int64 sizeA )
{
    // Counts the current chunk as wholly used, so the caller must have filled it first. The first
    // chunk has none before it and adds nothing.
    if( chunksE.count() > 0 ) fullChunksE += blockSizeE;
    Chunk& chunkL = chunksE.append();
    chunkL.size( int32( sizeA ) );
    blockE = chunkL.data();
    blockSizeE = sizeA;
    setFill( 0 );
}

int64 esm_OutMemStream::nextChunkSize( int64 restA ) const
{
    // After a chunk of 4096 with 100 bytes to store the next one has 8192; with 100000 to store it
    // has 100000. The cap at INT32_MAX can give less than restA, which is why _write loops.
    int64 sizeL = blockSizeE < largestChunkStep ? 2 * blockSizeE : largestChunkStep;
    if( sizeL < chunkSize ) sizeL = chunkSize;
    if( sizeL < restA ) sizeL = restA;
    return sizeL < INT32_MAX ? sizeL : INT32_MAX;
}

int64 esm_OutMemStream::size() const
{
    return chunksE.count() == 0 ? fill() : fullChunksE + fill();
}

uint8* esm_OutMemStream::data()
{
    // From here on _write must not replace a lone chunk, because the caller holds its address.
    givenOutE = true;
    if( chunksE.count() <= 1 ) return blockE;
    const int64 totalL = size();
    if( totalL > INT32_MAX )
        throw ert_Error( "%s:\nFailed to allocate %lli units of %i bytes\n", "uint8* esm_OutMemStream::data()", totalL, 1 );
    const int32 oldCountL = chunksE.count();
    Chunk& joinedL = chunksE.append();
    joinedL.size( int32( totalL ) );
    int64 atL = 0;
    for( int32 iL = 0; iL < oldCountL; ++iL )
    {
        const Chunk& chunkL = chunksE[ iL ];
        // Older chunks are full, so their size is their content; fill still refers to the last
        // one, which is why blockE and the view change only after this loop.
        const int64 usedL = iL + 1 < oldCountL ? chunkL.size() : fill();
        std::memcpy( joinedL.data() + atL, chunkL.data(), size_t( usedL ) );
        atL += usedL;
    }
    for( int32 iL = 0; iL < oldCountL; ++iL ) chunksE.remove( 0 );
    fullChunksE = 0;
    blockE = joinedL.data();
    blockSizeE = totalL;
    // The joined block is exactly full, so the next byte opens a new chunk and the returned
    // pointer stays valid until another join or a close.
    setFill( totalL );
    return blockE;
}

bool esm_OutMemStream::_put( uint8 byteA )
{
    if( blockE == nullptr ) throw ert_Error( "bool esm_OutMemStream::_put( uint8 byteA ): stream is closed" );
    if( fill() >= blockSizeE )
    {
        if( chunksE.count() == 0 )
            throw esm_BoundsError( "bool esm_OutMemStream::_put( uint8 byteA ): attempt to write beyond end of stream" );
        addChunk( nextChunkSize( 1 ) );
    }
    uint8* posL = viewPos();
    *posL = byteA;
    setView( posL + 1, viewEnd() );
    return true;
}

int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA )",
                              sizeA );
    const uint8* srcL = static_cast< const uint8* >( bufA );
    const int64 fillL = fill();
    if( sizeA <= blockSizeE - fillL )
    {
        if( sizeA > 0 ) std::memcpy( blockE + fillL, srcL, size_t( sizeA ) );
        setFill( fillL + sizeA );
        return sizeA;
    }
    if( blockE == nullptr )
        throw ert_Error( "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): stream is closed" );
    // With 1000 bytes in a chunk of 4096, a write of 5000 makes one chunk of 6000, which data can
    // return without a copy. givenOutE rules this out, since the old chunk is freed.
    if( chunksE.count() == 1 && !givenOutE && fillL <= sizeA && fillL + sizeA <= INT32_MAX )
    {
        // A block larger than all written so far: one chunk for both, so
        // that the bytes stay in one chunk (copying the fewer ones again).
        Chunk& chunkL = chunksE.append();
        chunkL.size( int32( fillL + sizeA ) );
        if( fillL > 0 ) std::memcpy( chunkL.data(), blockE, size_t( fillL ) );
        std::memcpy( chunkL.data() + fillL, srcL, size_t( sizeA ) );
        chunksE.remove( 0 );
        blockE = chunkL.data();
        blockSizeE = fillL + sizeA;
        setFill( blockSizeE );
        return sizeA;
    }
    // Fills up the current block first, even a fixed one that then raises: with 8 of 10 bytes
    // used, a write of 5 stores 2 and leaves size at 10.
    int64 doneL = blockSizeE - fillL;
    if( doneL > 0 ) std::memcpy( blockE + fillL, srcL, size_t( doneL ) );
    setFill( blockSizeE );
    if( chunksE.count() == 0 )
        throw esm_BoundsError( "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): attempt to write beyond end "
                               "of stream" );
    // Chunk after chunk, each at least twice the last.
    while( doneL < sizeA )
    {
        // With 4000 of 4096 bytes used and 3000 to write, 96 went in above and a chunk of 8192
        // takes the other 2904. A further round comes only after a full chunk, as addChunk needs.
        const int64 restL = sizeA - doneL;
        addChunk( nextChunkSize( restL ) );
        const int64 takeL = restL < blockSizeE ? restL : blockSizeE;
        std::memcpy( blockE, srcL + doneL, size_t( takeL ) );
        setFill( takeL );
        doneL += takeL;
    }
    return sizeA;
}

int64 esm_OutMemStream::seekp( int64, int32 )
{
    throw ert_NotImplementedError(
        "int64 esm_OutMemStream::seekp( int64, int32 ): the function is not available for output memory stream" );
}
