// Record similarity of the template cues: a probe record against a gallery
// of 1000 records of 512 values, at 4, 8 and 16 bits, beside OpenCV's
// cv::Mat::dot of the same values unpacked into int16 vectors (the work a
// caller without packed records would do), and the raw correlation's vector
// body beside its portable word-wise body. Single thread.

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatios.h"
#include "VisualCue/CompactCue.h"
#include "VisualCue/RawCorrl.h"
#if defined( KMX_BENCH_OPENCV )
#include "OpenCVDotPeer.h"
#endif

namespace
{

constexpr int32 galleryCount = 1000;
constexpr uint32 valueCount = 512;

// The records lie one after another in one block, as a template store
// holds them; the peer's vectors are the rows of one matrix.
struct Gallery
{
    std::vector< uint32 > probe;
    std::vector< uint32 > records;
    int32 recordWords = 0;
    std::vector< short > probeValues;
    std::vector< short > values;
};

// A record of random values of bitsA bits; its values into valuesA.
std::vector< uint32 > randomRecord( std::mt19937& randomA, uint32 bitsA, std::vector< short >& valuesA )
{
    std::uniform_int_distribution< int32 > valueL( -( 1 << ( bitsA - 1 ) ), ( 1 << ( bitsA - 1 ) ) - 1 );
    std::vector< int32 > packedL( valueCount );
    valuesA.resize( valueCount );
    for( uint32 iL = 0; iL < valueCount; ++iL )
    {
        packedL[ iL ] = valueL( randomA );
        valuesA[ iL ] = short( packedL[ iL ] );
    }
    evc_CompactCue cueL;
    cueL.pack( packedL.data(), valueCount, bitsA );
    cueL.invNorm( 1.0f / float( valueCount << ( 16 - bitsA ) ) );
    std::vector< uint32 > recordL( size_t( cueL.exportSize() ) );
    cueL.exportArr( recordL.data(), int32( recordL.size() ) );
    return recordL;
}

const Gallery& gallery( uint32 bitsA )
{
    static Gallery galleriesS[ 17 ];
    Gallery& galleryL = galleriesS[ bitsA ];
    if( galleryL.records.empty() )
    {
        evc_init();
        std::mt19937 randomL( bitsA );
        galleryL.probe = randomRecord( randomL, bitsA, galleryL.probeValues );
        galleryL.recordWords = int32( galleryL.probe.size() );
        std::vector< short > valuesL;
        for( int32 iL = 0; iL < galleryCount; ++iL )
        {
            const std::vector< uint32 > recordL = randomRecord( randomL, bitsA, valuesL );
            galleryL.records.insert( galleryL.records.end(), recordL.begin(), recordL.end() );
            galleryL.values.insert( galleryL.values.end(), valuesL.begin(), valuesL.end() );
        }
    }
    return galleryL;
}

// The probe's similarity to every record of the gallery, summed.
float simAll( const Gallery& galleryA )
{
    const int32 wordsL = galleryA.recordWords;
    float sumL = 0.0f;
    for( int32 iL = 0; iL < galleryCount; ++iL )
        sumL += evc_CompactCue::sim( galleryA.probe.data(), wordsL,
                                     galleryA.records.data() + size_t( iL ) * size_t( wordsL ), wordsL );
    return sumL;
}

void BM_RecordSim( benchmark::State& stateA )
{
    const Gallery& galleryL = gallery( uint32( stateA.range( 0 ) ) );
    for( auto _ : stateA ) benchmark::DoNotOptimize( simAll( galleryL ) );
    stateA.counters[ "elements" ] = double( galleryCount ) * valueCount;
}

#if defined( KMX_BENCH_OPENCV )
void BM_OpenCVDot( benchmark::State& stateA )
{
    const Gallery& galleryL = gallery( uint32( stateA.range( 0 ) ) );
    const OpenCVDotPeer peerL( galleryL.probeValues, galleryL.values, galleryCount );
    for( auto _ : stateA ) benchmark::DoNotOptimize( peerL.dotAll() );
    stateA.counters[ "elements" ] = double( galleryCount ) * valueCount;
}
BENCHMARK( BM_OpenCVDot )->Arg( 4 )->Arg( 8 )->Arg( 16 );

// Seconds of countA calls.
template< class Call >
double burst( Call callA, int32 countA )
{
    const auto startL = std::chrono::steady_clock::now();
    for( int32 iL = 0; iL < countA; ++iL ) callA();
    return std::chrono::duration< double >( std::chrono::steady_clock::now() - startL ).count();
}

// The record similarity's time over OpenCV's from 200 rounds of bursts of
// about a millisecond of each in turn, so that both see the same load of
// the shared machine: the counter "ratio".
void BM_AlternatingRatio( benchmark::State& stateA )
{
    const Gallery& galleryL = gallery( uint32( stateA.range( 0 ) ) );
    const OpenCVDotPeer peerL( galleryL.probeValues, galleryL.values, galleryCount );
    const auto oursL = [ & ] { benchmark::DoNotOptimize( simAll( galleryL ) ); };
    const auto theirsL = [ & ] { benchmark::DoNotOptimize( peerL.dotAll() ); };
    int32 callsL = 1;
    while( burst( oursL, callsL ) < 1e-3 ) callsL *= 2;
    double oursSecondsL = 0.0, theirSecondsL = 0.0;
    for( auto _ : stateA )
        for( int32 roundL = 0; roundL < 200; ++roundL )
        {
            oursSecondsL += burst( oursL, callsL );
            theirSecondsL += burst( theirsL, callsL );
        }
    stateA.counters[ "ratio" ] = oursSecondsL / theirSecondsL;
}
BENCHMARK( BM_AlternatingRatio )->Arg( 4 )->Arg( 8 )->Arg( 16 )->Iterations( 1 )->Unit( benchmark::kMillisecond );
#endif

template< int32 ( *Kernel )( const uint16*, const uint16*, uint32, uint32 ) >
void rawCorrlOverGallery( benchmark::State& stateA )
{
    const uint32 bitsL = uint32( stateA.range( 0 ) );
    const Gallery& galleryL = gallery( bitsL );
    const uint16* probeL = reinterpret_cast< const uint16* >( galleryL.probe.data() + 10 );
    for( auto _ : stateA )
    {
        uint32 sumL = 0;
        for( int32 iL = 0; iL < galleryCount; ++iL )
            sumL += uint32( Kernel( probeL,
                                    reinterpret_cast< const uint16* >( galleryL.records.data() +
                                                                       size_t( iL ) * size_t( galleryL.recordWords ) + 10 ),
                                    bitsL, valueCount ) );
        benchmark::DoNotOptimize( sumL );
    }
    stateA.counters[ "elements" ] = double( galleryCount ) * valueCount;
}

void BM_RawCorrlFast( benchmark::State& stateA )
{
    rawCorrlOverGallery< evc_rawCorrlFast >( stateA );
}

void BM_RawCorrlWords( benchmark::State& stateA )
{
    rawCorrlOverGallery< evc_rawCorrlWords >( stateA );
}

} // namespace

BENCHMARK( BM_RecordSim )->Arg( 4 )->Arg( 8 )->Arg( 16 );
BENCHMARK( BM_RawCorrlFast )->Arg( 4 )->Arg( 8 )->Arg( 16 );
BENCHMARK( BM_RawCorrlWords )->Arg( 4 )->Arg( 8 )->Arg( 16 );

BENCH_RATIOS_MAIN( std::pair< std::string, std::string >{ "BM_RecordSim", "BM_OpenCVDot" },
                   std::pair< std::string, std::string >{ "BM_RawCorrlFast", "BM_RawCorrlWords" } )
