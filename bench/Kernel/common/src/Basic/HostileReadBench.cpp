// Reads of hostile model files, the worst cases of each kind that a read
// must bound: a count from a pipe that no element follows, copies of copies
// in nested interpreted sets, files that name files many times, one large
// file named many times, and the text forms of the keyed sets, the id set and
// the association with their keys in the worst order. Every input is below
// 1 MB; each case reports the time of one read and, as "peakMB", the most of
// the kernel's memory in use during it ("failed" is 1 when the read ended in
// an error, as hostile ones do). The orderly peers beside the keyed sets, the
// id set and the association read the same pairs sorted (the block form for
// the keyed sets): the ratio is what the order costs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Basic/ClassRegistry.h"
#include "Basic/FStream.h"
#include "Basic/Memory.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"

namespace
{

const bool initS = ( ebs_init(), ert_setWarningSink( []( const char* ) {} ), true );

std::string le32( uint32 valueA )
{
    return std::string( reinterpret_cast< const char* >( &valueA ), 4 );
}

// Reads one object from the bytes (through a pipe when asked) and reports
// whether it failed.
bool readOnce( const std::string& bytesA, bool pipeA )
{
    try
    {
        ebs_ObjectPtr objectL;
        if( !pipeA )
        {
            esm_InMemStream inL( bytesA.data(), int64( bytesA.size() ), esm_IO_AUTO );
            objectL.load( inL );
            return false;
        }
        int fdsL[ 2 ];
        if( ::pipe( fdsL ) != 0 ) std::abort();
        std::thread writerL( [ & ] {
            if( ::write( fdsL[ 1 ], bytesA.data(), bytesA.size() ) < 0 ) std::perror( "write" );
            ::close( fdsL[ 1 ] );
        } );
        bool failedL = false;
        try
        {
            esm_InFStream inL( fdsL[ 0 ], esm_IO_AUTO );
            objectL.load( inL );
        }
        catch( const ert_Error& )
        {
            failedL = true;
        }
        ::close( fdsL[ 0 ] );
        writerL.join();
        return failedL;
    }
    catch( const ert_Error& )
    {
        return true;
    }
}

void measure( benchmark::State& stateA, const std::string& bytesA, bool pipeA = false )
{
    double peakL = 0;
    bool failedL = false;
    for( auto _ : stateA )
    {
        const int64 baseL = ert_blockBytes();
        ert_resetPeakBlockBytes();
        failedL = readOnce( bytesA, pipeA );
        peakL = std::max( peakL, double( ert_peakBlockBytes() - baseL ) / double( 1 << 20 ) );
    }
    stateA.counters[ "peakMB" ] = peakL;
    stateA.counters[ "inputKB" ] = double( bytesA.size() ) / 1024.0;
    stateA.counters[ "failed" ] = failedL ? 1 : 0;
}

// A scratch directory with the files that the inputs name; it is the
// current directory while it lives.
class Files
{
public:
    Files()
    {
        std::string templL = ( std::filesystem::temp_directory_path() / "kmx_bench_XXXXXX" ).string();
        if( ::mkdtemp( templL.data() ) == nullptr ) std::abort();
        pathE = templL;
    }
    ~Files()
    {
        std::error_code errorL;
        std::filesystem::remove_all( pathE, errorL );
    }
    std::string put( const std::string& nameA, const std::string& contentA ) const
    {
        const std::string pathL = pathE + "/" + nameA;
        FILE* fileL = std::fopen( pathL.c_str(), "wb" );
        if( fileL == nullptr ) std::abort();
        std::fwrite( contentA.data(), 1, contentA.size(), fileL );
        std::fclose( fileL );
        return pathL;
    }

private:
    std::string pathE;
};

// ---------------------------------------------------------------- bounded work

void BM_CountFromAPipeWithoutElements( benchmark::State& stateA )
{
    // 10 bytes: an object array of 67108864 elements (1.5 GB before).
    measure( stateA, std::string( 1, '\0' ) + char( esm_IO_BINARY ) + le32( ebs_ID_OBJECT_ARR ) + le32( 0x4000000 ), true );
}
BENCHMARK( BM_CountFromAPipeWithoutElements )->Unit( benchmark::kMillisecond );

void BM_CopiesOfCopiesInNestedSets( benchmark::State& stateA )
{
    // 2713 bytes: 73^4 copies (4.4 GB before).
    std::string textL = "1";
    for( int dL = 0; dL < 4; ++dL )
    {
        std::string levelL = "ebs_ObjectSSet 1.00\ninterpret {\n\"a\" = " + textL + "\n";
        for( int iL = 0; iL < 72; ++iL ) levelL.append( "\"" ).append( std::to_string( iL ) ).append( "\"='a'\n" );
        textL = levelL + "}";
    }
    measure( stateA, textL );
}
BENCHMARK( BM_CopiesOfCopiesInNestedSets )->Unit( benchmark::kMillisecond );

void BM_FilesThatNameFilesManyTimes( benchmark::State& stateA )
{
    // Eleven small files, each naming the next four times: 4^10 loads.
    Files filesL;
    std::string nextL = filesL.put( "f10.txt", "ebs_IntObj 1\n" );
    for( int lL = 9; lL >= 0; --lL )
    {
        std::string textL = "ebs_ObjectArr size = 4\n";
        for( int iL = 0; iL < 4; ++iL ) textL += "\"" + nextL + "\"\n";
        nextL = filesL.put( std::string( "f" ).append( std::to_string( lL ) ).append( ".txt" ), textL );
    }
    measure( stateA, "ebs_ObjectArr size = 1\n\"" + nextL + "\"\n" );
}
BENCHMARK( BM_FilesThatNameFilesManyTimes )->Unit( benchmark::kMillisecond );

void BM_OneLargeFileNamedManyTimes( benchmark::State& stateA )
{
    // 2000 references to a 750 KB file (1.15 GB and 48 s before).
    Files filesL;
    std::string bigL = "ebs_IntArr size = 150000 (";
    for( int iL = 0; iL < 150000; ++iL ) bigL += ( iL > 0 ? ", " : " " ) + std::to_string( 100 + iL % 900 );
    const std::string pathL = filesL.put( "big.txt", bigL + " )\n" );
    std::string textL = "ebs_ObjectArr size = 2000\n";
    for( int iL = 0; iL < 2000; ++iL ) textL += "\"" + pathL + "\"\n";
    measure( stateA, textL );
}
BENCHMARK( BM_OneLargeFileNamedManyTimes )->Unit( benchmark::kMillisecond );

// ---------------------------------------------------------------- order of keys

const int32 keyCount = 60000;

// A key in its text form.
std::string key( bool stringsA, int32 kA )
{
    if( !stringsA ) return std::to_string( kA );
    std::string keyL = "\"";
    return keyL.append( std::to_string( 1000000 + kA ) ).append( "\"" );
}

// Keys keyCount, keyCount - 1, ... 1 in the braced form, with the fill merge
// size given (2147483647: the tail holds them all; 0: a merge each time).
std::string descendingSet( bool stringsA, const char* fillMergeSizeA )
{
    std::string textL = std::string( stringsA ? "ebs_ObjectSSet" : "ebs_ObjectISet" ) + " 1.00\nfill merge size = " +
                        fillMergeSizeA + "\n{\n";
    for( int32 kL = keyCount; kL > 0; --kL ) textL.append( key( stringsA, kL ) ).append( " = NULL\n" );
    return textL + "}\n";
}

// The same keys ascending in the block form: read in place, merged once.
std::string blockSet( bool stringsA )
{
    std::string textL = std::string( stringsA ? "ebs_ObjectSSet" : "ebs_ObjectISet" ) +
                        " 1.00\nfill merge size = 1024\nblock size = " + std::to_string( keyCount ) +
                        "\nsize = " + std::to_string( keyCount ) + "\n";
    for( int32 kL = 1; kL <= keyCount; ++kL ) textL.append( key( stringsA, kL ) ).append( " = NULL\n" );
    return textL;
}

void BM_ISetDescendingWholeTail( benchmark::State& stateA ) { measure( stateA, descendingSet( false, "2147483647" ) ); }
void BM_ISetDescendingMergeEach( benchmark::State& stateA ) { measure( stateA, descendingSet( false, "0" ) ); }
void BM_ISetSortedBlockPeer( benchmark::State& stateA ) { measure( stateA, blockSet( false ) ); }
void BM_SSetDescendingWholeTail( benchmark::State& stateA ) { measure( stateA, descendingSet( true, "2147483647" ) ); }
void BM_SSetSortedBlockPeer( benchmark::State& stateA ) { measure( stateA, blockSet( true ) ); }
BENCHMARK( BM_ISetDescendingWholeTail )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ISetDescendingMergeEach )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ISetSortedBlockPeer )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_SSetDescendingWholeTail )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_SSetSortedBlockPeer )->Unit( benchmark::kMillisecond );

std::vector< int32 > order( bool shuffledA )
{
    std::vector< int32 > orderL( keyCount );
    for( int32 iL = 0; iL < keyCount; ++iL ) orderL[ size_t( iL ) ] = iL;
    if( shuffledA ) std::shuffle( orderL.begin(), orderL.end(), std::mt19937( 1 ) );
    return orderL;
}

std::string association( bool shuffledA )
{
    std::string textL = "ebs_IntAssoc\n";
    for( int32 iL : order( shuffledA ) ) textL += std::to_string( iL ) + " = \"s" + std::to_string( 100000 + iL ) + "\"\n";
    return textL + "end_of_list\n";
}

std::string idSet( bool shuffledA )
{
    std::string textL = "ebs_ObjectSet {\n";
    for( int32 iL : order( shuffledA ) ) textL += "id = " + std::to_string( iL ) + " NULL\n";
    return textL + "}\n";
}

void BM_IntAssocShuffled( benchmark::State& stateA ) { measure( stateA, association( true ) ); }
void BM_IntAssocSortedPeer( benchmark::State& stateA ) { measure( stateA, association( false ) ); }
void BM_ObjectSetShuffled( benchmark::State& stateA ) { measure( stateA, idSet( true ) ); }
void BM_ObjectSetSortedPeer( benchmark::State& stateA ) { measure( stateA, idSet( false ) ); }
BENCHMARK( BM_IntAssocShuffled )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_IntAssocSortedPeer )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ObjectSetShuffled )->Unit( benchmark::kMillisecond );
BENCHMARK( BM_ObjectSetSortedPeer )->Unit( benchmark::kMillisecond );

} // namespace
