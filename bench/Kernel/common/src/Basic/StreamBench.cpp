// Memory-stream throughput: 1M int32 and float values read and written in
// binary mode (one block, and one value at a time) and in text mode (values
// separated by ", "), beside a plain memcpy of the same bytes. Binary block
// reads should stay within a small factor of memcpy. The pairs at the end:
// a block written into a growing memory stream and taken out with data(),
// beside memcpy into fresh memory; a large block written to a file, beside
// one write() of it (elements are bytes).

#include <benchmark/benchmark.h>

#if defined( __GLIBC__ )
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <type_traits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Basic/Error.h"
#include "Basic/FStream.h"
#include "Basic/MemStream.h"
#include "Basic/Types.h"

namespace
{

constexpr int32 valueCount = 1 << 20;

#if defined( __GLIBC__ )
// Blocks of a few MiB are otherwise mapped fresh or trimmed away between
// iterations, depending on what ran before: the rates would then measure page
// faults, in an order-dependent way, instead of the streams.
const bool warmHeapS = [] {
    mallopt( M_MMAP_THRESHOLD, 64 << 20 );
    mallopt( M_TRIM_THRESHOLD, 256 << 20 );
    return true;
}();
#endif

// Deterministic values: int32 over the whole range, floats with fractions
// of both signs and a spread of magnitudes.
template< class T >
std::vector< T > makeValues()
{
    std::vector< T > valuesL( valueCount );
    uint32 stateL = 12345;
    for( T& vL : valuesL )
    {
        stateL = stateL * 1664525u + 1013904223u;
        if constexpr( std::is_integral_v< T > )
            vL = T( int32( stateL ) );
        else
            vL = T( int32( stateL >> 8 ) - ( 1 << 23 ) ) / T( 1 << ( stateL & 15 ) );
    }
    return valuesL;
}

template< class T >
const std::vector< T >& values()
{
    static const std::vector< T > valuesS = makeValues< T >();
    return valuesS;
}

constexpr int64 binaryBytes = int64( valueCount ) * 4;

// The values as the binary stream holds them.
template< class T >
std::vector< uint8 > binaryImage()
{
    std::vector< uint8 > bytesL( static_cast< size_t >( binaryBytes ) );
    std::memcpy( bytesL.data(), values< T >().data(), bytesL.size() );
    return bytesL;
}

// The values as text, written by the stream itself: "v, v, ..., v".
template< class T >
std::vector< uint8 > textImage()
{
    esm_OutMemStream outL( esm_IO_ASCII );
    const std::vector< T >& valuesL = values< T >();
    for( int32 iL = 0; iL < valueCount; ++iL )
    {
        if( iL > 0 ) outL.write( ", " );
        outL.write( valuesL[ size_t( iL ) ] );
    }
    const uint8* dataL = outL.data();
    return std::vector< uint8 >( dataL, dataL + outL.size() );
}

void Memcpy( benchmark::State& stateA )
{
    const std::vector< uint8 > srcL = binaryImage< int32 >();
    std::vector< uint8 > dstL( srcL.size() );
    for( auto _ : stateA )
    {
        std::memcpy( dstL.data(), srcL.data(), srcL.size() );
        benchmark::DoNotOptimize( dstL.data() );
        benchmark::ClobberMemory();
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
}
BENCHMARK( Memcpy );

// The same into freshly allocated memory, the baseline of the growing output
// stream: the system's cost of new pages is part of both.
void MemcpyFresh( benchmark::State& stateA )
{
    const std::vector< uint8 > srcL = binaryImage< int32 >();
    for( auto _ : stateA )
    {
        std::unique_ptr< uint8[] > dstL( new uint8[ srcL.size() ] );
        std::memcpy( dstL.get(), srcL.data(), srcL.size() );
        benchmark::DoNotOptimize( dstL.get() );
        benchmark::ClobberMemory();
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
}
BENCHMARK( MemcpyFresh );

template< class T >
void BinaryReadBlock( benchmark::State& stateA )
{
    const std::vector< uint8 > srcL = binaryImage< T >();
    std::vector< T > dstL( valueCount );
    for( auto _ : stateA )
    {
        esm_InMemStream inL( srcL.data(), int64( srcL.size() ), esm_IO_BINARY );
        if( inL.readRaw( dstL.data(), sizeof( T ), valueCount ) != binaryBytes ) stateA.SkipWithError( "short read" );
        benchmark::DoNotOptimize( dstL.data() );
        benchmark::ClobberMemory();
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
}
BENCHMARK_TEMPLATE( BinaryReadBlock, int32 );
BENCHMARK_TEMPLATE( BinaryReadBlock, float );

template< class T >
void BinaryReadEach( benchmark::State& stateA )
{
    const std::vector< uint8 > srcL = binaryImage< T >();
    std::vector< T > dstL( valueCount );
    for( auto _ : stateA )
    {
        esm_InMemStream inL( srcL.data(), int64( srcL.size() ), esm_IO_BINARY );
        for( T& vL : dstL ) inL.read( vL );
        benchmark::DoNotOptimize( dstL.data() );
        benchmark::ClobberMemory();
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
}
BENCHMARK_TEMPLATE( BinaryReadEach, int32 );
BENCHMARK_TEMPLATE( BinaryReadEach, float );

// Into a growing stream, joined into one block at the end as a memory image is.
template< class T >
void BinaryWriteBlock( benchmark::State& stateA )
{
    const std::vector< T >& srcL = values< T >();
    for( auto _ : stateA )
    {
        esm_OutMemStream outL( esm_IO_BINARY );
        outL.writeRaw( srcL.data(), sizeof( T ), valueCount );
        benchmark::DoNotOptimize( outL.data() );
        if( outL.size() != binaryBytes ) stateA.SkipWithError( "short write" );
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
}
BENCHMARK_TEMPLATE( BinaryWriteBlock, int32 );
BENCHMARK_TEMPLATE( BinaryWriteBlock, float );

// Into a fixed block of the caller's: the stream's own cost, without fresh
// memory for chunks and the join.
template< class T >
void BinaryWriteBlockFixed( benchmark::State& stateA )
{
    const std::vector< T >& srcL = values< T >();
    std::vector< uint8 > dstL( static_cast< size_t >( binaryBytes ) );
    for( auto _ : stateA )
    {
        esm_OutMemStream outL( dstL.data(), int64( dstL.size() ), esm_IO_BINARY );
        if( outL.writeRaw( srcL.data(), sizeof( T ), valueCount ) != binaryBytes ) stateA.SkipWithError( "short write" );
        benchmark::DoNotOptimize( dstL.data() );
        benchmark::ClobberMemory();
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
}
BENCHMARK_TEMPLATE( BinaryWriteBlockFixed, int32 );
BENCHMARK_TEMPLATE( BinaryWriteBlockFixed, float );

template< class T >
void BinaryWriteEach( benchmark::State& stateA )
{
    const std::vector< T >& srcL = values< T >();
    for( auto _ : stateA )
    {
        esm_OutMemStream outL( esm_IO_BINARY );
        for( const T vL : srcL ) outL.write( vL );
        benchmark::DoNotOptimize( outL.data() );
        if( outL.size() != binaryBytes ) stateA.SkipWithError( "short write" );
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
}
BENCHMARK_TEMPLATE( BinaryWriteEach, int32 );
BENCHMARK_TEMPLATE( BinaryWriteEach, float );

// Text rates count the text bytes; items are values.
template< class T >
void TextRead( benchmark::State& stateA )
{
    const std::vector< uint8 > srcL = textImage< T >();
    std::vector< T > dstL( valueCount );
    for( auto _ : stateA )
    {
        try
        {
            esm_InMemStream inL( srcL.data(), int64( srcL.size() ), esm_IO_ASCII );
            for( int32 iL = 0; iL < valueCount; ++iL )
            {
                if( iL > 0 ) inL.expect( "," );
                inL.read( dstL[ size_t( iL ) ] );
            }
        }
        catch( const ert_Error& errorA )
        {
            stateA.SkipWithError( errorA.message() );
            break;
        }
        benchmark::DoNotOptimize( dstL.data() );
        benchmark::ClobberMemory();
    }
    stateA.SetBytesProcessed( stateA.iterations() * int64( srcL.size() ) );
    stateA.SetItemsProcessed( stateA.iterations() * valueCount );
}
BENCHMARK_TEMPLATE( TextRead, int32 )->Unit( benchmark::kMillisecond );
BENCHMARK_TEMPLATE( TextRead, float )->Unit( benchmark::kMillisecond );

template< class T >
void TextWrite( benchmark::State& stateA )
{
    const std::vector< T >& srcL = values< T >();
    int64 bytesL = 0;
    for( auto _ : stateA )
    {
        esm_OutMemStream outL( esm_IO_ASCII );
        for( int32 iL = 0; iL < valueCount; ++iL )
        {
            if( iL > 0 ) outL.write( ", " );
            outL.write( srcL[ size_t( iL ) ] );
        }
        benchmark::DoNotOptimize( outL.data() );
        bytesL = outL.size();
    }
    stateA.SetBytesProcessed( stateA.iterations() * bytesL );
    stateA.SetItemsProcessed( stateA.iterations() * valueCount );
}
BENCHMARK_TEMPLATE( TextWrite, int32 )->Unit( benchmark::kMillisecond );
BENCHMARK_TEMPLATE( TextWrite, float )->Unit( benchmark::kMillisecond );

// ---------------------------------------------------------------- pairs

void BM_MemcpyFresh( benchmark::State& stateA )
{
    MemcpyFresh( stateA );
    stateA.counters[ "elements" ] = double( binaryBytes );
}
BENCHMARK( BM_MemcpyFresh );

// One block into a new growing stream, then data(): its bytes are in one
// chunk.
void BM_GrowingStreamData( benchmark::State& stateA )
{
    BinaryWriteBlock< int32 >( stateA );
    stateA.counters[ "elements" ] = double( binaryBytes );
}
BENCHMARK( BM_GrowingStreamData );

// The same bytes in 64-byte writes: the chunks grow, and data() joins them.
void BM_GrowingStreamDataSmallWrites( benchmark::State& stateA )
{
    const std::vector< uint8 > srcL = binaryImage< int32 >();
    for( auto _ : stateA )
    {
        esm_OutMemStream outL( esm_IO_BINARY );
        for( size_t iL = 0; iL < srcL.size(); iL += 64 ) outL.writeRaw( srcL.data() + iL, 1, 64 );
        benchmark::DoNotOptimize( outL.data() );
        if( outL.size() != binaryBytes ) stateA.SkipWithError( "short write" );
    }
    stateA.SetBytesProcessed( stateA.iterations() * binaryBytes );
    stateA.counters[ "elements" ] = double( binaryBytes );
}
BENCHMARK( BM_GrowingStreamDataSmallWrites );

// A file in the system's temporary directory, removed at the end.
class ScratchFile
{
public:
    ScratchFile() : pathE( ( std::filesystem::temp_directory_path() / "kmx_bench_write_XXXXXX" ).string() )
    {
        const int fdL = ::mkstemp( pathE.data() );
        if( fdL < 0 ) std::abort();
        ::close( fdL );
    }
    ~ScratchFile() { std::remove( pathE.c_str() ); }
    const std::string& path() const { return pathE; }

private:
    std::string pathE;
};

constexpr int64 fileBytes = int64( 16 ) << 20;

void BM_FileWriteLarge( benchmark::State& stateA )
{
    ScratchFile fileL;
    const std::vector< uint8 > srcL( size_t( fileBytes ), 0x5a );
    for( auto _ : stateA )
    {
        esm_OutFStream outL;
        outL.open( fileL.path().c_str(), esm_IO_BINARY, true );
        outL.writeBytes( srcL.data(), fileBytes );
        outL.close();
    }
    stateA.SetBytesProcessed( stateA.iterations() * fileBytes );
    stateA.counters[ "elements" ] = double( fileBytes );
}
BENCHMARK( BM_FileWriteLarge )->Unit( benchmark::kMillisecond );

void BM_PlainFileWrite( benchmark::State& stateA )
{
    ScratchFile fileL;
    const std::vector< uint8 > srcL( size_t( fileBytes ), 0x5a );
    for( auto _ : stateA )
    {
        const int fdL = ::open( fileL.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600 );
        if( fdL < 0 || ::write( fdL, srcL.data(), srcL.size() ) != ssize_t( srcL.size() ) ) stateA.SkipWithError( "write" );
        ::close( fdL );
    }
    stateA.SetBytesProcessed( stateA.iterations() * fileBytes );
    stateA.counters[ "elements" ] = double( fileBytes );
}
BENCHMARK( BM_PlainFileWrite )->Unit( benchmark::kMillisecond );

} // namespace
