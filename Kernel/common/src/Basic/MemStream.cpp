#include "Basic/MemStream.h"

#include <cstdint>
#include <cstring>

#include "Basic/Functions.h"

namespace
{

constexpr int64 chunkSize = 4096;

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
    close();
    if( blockA == nullptr )
        throw ert_Error( "bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  ): blockA is NULL" );
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli",
                              "bool esm_InMemStream::open( const void* blockA, int64 sizeA, esm_IOType ioTypeA  )", sizeA );
    blockE = static_cast< const uint8* >( blockA );
    sizeE = sizeA;
    positionE = 0;
    setIOType( ioTypeA );
    return true;
}

void esm_InMemStream::close()
{
    blockE = nullptr;
    sizeE = positionE = 0;
}

uint8 esm_InMemStream::_get()
{
    if( positionE < sizeE ) return blockE[ positionE++ ];
    if( blockE == nullptr ) throw ert_Error( "uint8 esm_InMemStream::_get(): stream is closed" );
    return 0;
}

uint8 esm_InMemStream::_peek()
{
    if( positionE < sizeE ) return blockE[ positionE ];
    if( blockE == nullptr ) throw ert_Error( "uint8 esm_InMemStream::_peek(): stream is closed" );
    return 0;
}

void esm_InMemStream::_putBack( uint8 )
{
    seekg( -1, 1 );
}

int64 esm_InMemStream::_read( void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_InMemStream::_read( void* bufA, int64 sizeA )", sizeA );
    int64 takeL = positionE < sizeE ? sizeE - positionE : 0;
    if( takeL > sizeA ) takeL = sizeA;
    if( takeL > 0 ) std::memcpy( bufA, blockE + positionE, size_t( takeL ) );
    positionE += takeL;
    return takeL;
}

int64 esm_InMemStream::_peek( void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_InMemStream::_peek( void* bufA, int64 sizeA )", sizeA );
    int64 takeL = positionE < sizeE ? sizeE - positionE : 0;
    if( takeL > sizeA ) takeL = sizeA;
    if( takeL > 0 ) std::memcpy( bufA, blockE + positionE, size_t( takeL ) );
    return takeL;
}

int64 esm_InMemStream::seekg( int64 indexA, int32 seekTypeA )
{
    switch( seekTypeA )
    {
        case 0: positionE = indexA < 0 ? 0 : indexA; break;
        case 1: return seekg( ebs_saturatedAdd( positionE, indexA ), 0 );
        case 2: return seekg( ebs_saturatedAdd( sizeE, indexA ), 0 );
        default: break;
    }
    return positionE;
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
    positionE = 0;
    setIOType( ioTypeA );
    return true;
}

void esm_OutMemStream::close()
{
    blockE = nullptr;
    blockSizeE = positionE = fullChunksE = 0;
    chunksE.clear();
}

void esm_OutMemStream::addChunk( int64 sizeA )
{
    if( chunksE.count() > 0 ) fullChunksE += blockSizeE;
    Chunk& chunkL = chunksE.append();
    chunkL.size( int32( sizeA ) );
    blockE = chunkL.data();
    blockSizeE = sizeA;
    positionE = 0;
}

int64 esm_OutMemStream::size() const
{
    return chunksE.count() == 0 ? positionE : fullChunksE + positionE;
}

uint8* esm_OutMemStream::data()
{
    if( chunksE.count() <= 1 ) return blockE;
    const int64 totalL = fullChunksE + blockSizeE;
    if( totalL > INT32_MAX )
        throw ert_Error( "%s:\nFailed to allocate %lli units of %i bytes\n", "uint8* esm_OutMemStream::data()", totalL, 1 );
    const int32 oldCountL = chunksE.count();
    Chunk& joinedL = chunksE.append();
    joinedL.size( int32( totalL ) );
    int64 atL = 0;
    for( int32 iL = 0; iL < oldCountL; ++iL )
    {
        const Chunk& chunkL = chunksE[ iL ];
        std::memcpy( joinedL.data() + atL, chunkL.data(), size_t( chunkL.size() ) );
        atL += chunkL.size();
    }
    for( int32 iL = 0; iL < oldCountL; ++iL ) chunksE.remove( 0 );
    positionE += fullChunksE;
    fullChunksE = 0;
    blockE = joinedL.data();
    blockSizeE = totalL;
    return blockE;
}

bool esm_OutMemStream::_put( uint8 byteA )
{
    if( positionE < blockSizeE )
    {
        blockE[ positionE++ ] = byteA;
        return true;
    }
    if( blockE == nullptr ) throw ert_Error( "bool esm_OutMemStream::_put( uint8 byteA ): stream is closed" );
    if( chunksE.count() == 0 )
        throw esm_BoundsError( "bool esm_OutMemStream::_put( uint8 byteA ): attempt to write beyond end of stream" );
    addChunk( chunkSize );
    blockE[ positionE++ ] = byteA;
    return true;
}

int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA )
{
    if( sizeA < 0 )
        throw ert_RangeError( "%s:\nnegative size %lli", "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA )",
                              sizeA );
    const uint8* srcL = static_cast< const uint8* >( bufA );
    if( sizeA <= blockSizeE - positionE )
    {
        if( sizeA > 0 ) std::memcpy( blockE + positionE, srcL, size_t( sizeA ) );
        positionE += sizeA;
        return sizeA;
    }
    if( blockE == nullptr )
        throw ert_Error( "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): stream is closed" );
    int64 doneL = blockSizeE - positionE;
    if( doneL > 0 ) std::memcpy( blockE + positionE, srcL, size_t( doneL ) );
    positionE += doneL;
    if( chunksE.count() == 0 )
        throw esm_BoundsError( "int64 esm_OutMemStream::_write( const void* bufA, int64 sizeA ): attempt to write beyond end "
                               "of stream" );
    // Chunk after chunk (a large block gets one chunk of its own size).
    while( doneL < sizeA )
    {
        const int64 restL = sizeA - doneL;
        addChunk( restL > chunkSize ? ( restL < INT32_MAX ? restL : INT32_MAX ) : chunkSize );
        const int64 takeL = restL < blockSizeE ? restL : blockSizeE;
        std::memcpy( blockE, srcL + doneL, size_t( takeL ) );
        positionE = takeL;
        doneL += takeL;
    }
    return sizeA;
}

int64 esm_OutMemStream::seekp( int64, int32 )
{
    throw ert_NotImplementedError(
        "int64 esm_OutMemStream::seekp( int64, int32 ): the function is not available for output memory stream" );
}
