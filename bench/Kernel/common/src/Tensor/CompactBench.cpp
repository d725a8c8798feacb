// The compact weights on the networks' hot path, each beside a dense peer on
// the same data, single thread: ets_CompactVec::dot against the float dot
// product of the decoded weights, ets_CompactMat::map against an
// ets_FloatMat of the decoded rows, for every width from 2 to 16 bits; and
// fermiApprox against 1 / (1 + exp( -x )) over the same inputs. The table at
// the end gives nanoseconds per element and the ratios.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "BenchRatios.h"
#include "Basic/Dot.h"
#include "Tensor/CompactVec.h"
#include "Tensor/ScalarOperator.h"
#include "Tensor/SparseMat.h"

namespace
{

const bool initS = ( ets_init(), true );

constexpr int32 dotSizeS = 1024;
constexpr int32 mapWidthS = 512;
constexpr int32 mapHeightS = 64;
constexpr int32 fermiSizeS = 4096;

// Weights and inputs in [-1, 1) from a fixed sequence, no zero at the ends
// (spans keep their full width).
ets_FloatVec filled( int32 sizeA, uint32 seedA )
{
    ets_FloatVec vecL;
    vecL.size( sizeA );
    for( float& vL : vecL )
    {
        seedA = seedA * 1664525u + 1013904223u;
        vL = float( int32( seedA >> 8 ) - ( 1 << 23 ) ) / float( 1 << 23 );
    }
    vecL[ 0 ] = 0.75f;
    vecL[ sizeA - 1 ] = -0.5f;
    return vecL;
}

void elements( benchmark::State& stateA, int64 countA )
{
    stateA.counters[ "elements" ] = double( countA );
    stateA.SetItemsProcessed( stateA.iterations() * countA );
}

void BM_CompactDot( benchmark::State& stateA )
{
    const ets_CompactVec weightsL( filled( dotSizeS, 1 ), int32( stateA.range( 0 ) ) );
    const ets_FloatVec xL = filled( dotSizeS, 2 );
    for( auto _ : stateA ) benchmark::DoNotOptimize( weightsL.dot( xL.data() ) );
    elements( stateA, dotSizeS );
}
BENCHMARK( BM_CompactDot )->DenseRange( 2, 16 );

void BM_DecodedDot( benchmark::State& stateA )
{
    ets_FloatVec decodedL;
    decodedL = ets_CompactVec( filled( dotSizeS, 1 ), int32( stateA.range( 0 ) ) );
    const ets_FloatVec xL = filled( dotSizeS, 2 );
    for( auto _ : stateA ) benchmark::DoNotOptimize( ebs_dotFloat( decodedL.data(), xL.data(), dotSizeS ) );
    elements( stateA, dotSizeS );
}
BENCHMARK( BM_DecodedDot )->DenseRange( 2, 16 );

ets_SparseMat weightRows()
{
    ets_SparseMat rowsL;
    rowsL.size( mapWidthS, mapHeightS );
    for( int32 rL = 0; rL < mapHeightS; ++rL ) rowsL.row( rL, filled( mapWidthS, uint32( 10 + rL ) ) );
    return rowsL;
}

// Maps one input into the same output again and again.
void mapLoop( benchmark::State& stateA, const ets_VectorMap& mapA )
{
    const ets_FloatVec inL = filled( mapWidthS, 3 );
    ets_FloatVec outL;
    for( auto _ : stateA )
    {
        mapA.map( inL, outL );
        benchmark::DoNotOptimize( outL.data() );
    }
    elements( stateA, int64( mapWidthS ) * mapHeightS );
}

void BM_CompactMatMap( benchmark::State& stateA )
{
    ets_CompactMat matL;
    matL.create( weightRows(), int32( stateA.range( 0 ) ) );
    mapLoop( stateA, matL );
}
BENCHMARK( BM_CompactMatMap )->DenseRange( 2, 16 );

void BM_DecodedMatMap( benchmark::State& stateA )
{
    ets_CompactMat compactL;
    compactL.create( weightRows(), int32( stateA.range( 0 ) ) );
    mapLoop( stateA, compactL.dense() );
}
BENCHMARK( BM_DecodedMatMap )->DenseRange( 2, 16 );

std::vector< float > fermiInputs()
{
    const ets_FloatVec unitL = filled( fermiSizeS, 4 );
    std::vector< float > xL( unitL.begin(), unitL.end() );
    for( float& vL : xL ) vL *= 12.0f; // every segment and both saturations
    return xL;
}

void BM_FermiApprox( benchmark::State& stateA )
{
    const std::vector< float > xL = fermiInputs();
    std::vector< float > outL( xL.size() );
    for( auto _ : stateA )
    {
        for( size_t iL = 0; iL < xL.size(); ++iL ) outL[ iL ] = fermiApprox( xL[ iL ] );
        benchmark::DoNotOptimize( outL.data() );
    }
    elements( stateA, fermiSizeS );
}
BENCHMARK( BM_FermiApprox );

void BM_Logistic( benchmark::State& stateA )
{
    const std::vector< float > xL = fermiInputs();
    std::vector< float > outL( xL.size() );
    for( auto _ : stateA )
    {
        for( size_t iL = 0; iL < xL.size(); ++iL ) outL[ iL ] = 1.0f / ( 1.0f + std::exp( -xL[ iL ] ) );
        benchmark::DoNotOptimize( outL.data() );
    }
    elements( stateA, fermiSizeS );
}
BENCHMARK( BM_Logistic );

} // namespace

BENCH_RATIOS_MAIN( { "BM_CompactDot", "BM_DecodedDot" }, { "BM_CompactMatMap", "BM_DecodedMatMap" },
                   { "BM_FermiApprox", "BM_Logistic" }, { "BM_FloatMatMap", "BM_PlainMatVec" } )
