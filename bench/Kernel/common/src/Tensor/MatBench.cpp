// The dense matrix on its repeated paths: a matrix times a vector (the inner
// loop of a dense layer) beside a plain loop over one contiguous row-major
// block, which is the fastest order-keeping form of the same sums; and the
// Gauss-Jordan solver for small systems.

#include <benchmark/benchmark.h>

#include <vector>

#include "Tensor/FloatMat.h"

namespace
{

const bool initS = ( ets_init(), true );

constexpr int32 heightS = 64;

ets_FloatMat filledMat( int32 widthA, int32 heightA )
{
    ets_FloatMat matL( widthA, heightA );
    for( int32 iL = 0; iL < heightA; ++iL )
        for( int32 jL = 0; jL < widthA; ++jL ) matL[ iL ][ jL ] = float( ( iL * 31 + jL * 17 ) % 13 ) - 6.0f;
    return matL;
}

ets_FloatVec filledVec( int32 sizeA )
{
    ets_FloatVec vecL;
    vecL.size( sizeA );
    for( int32 iL = 0; iL < sizeA; ++iL ) vecL[ iL ] = float( iL % 7 ) * 0.25f;
    return vecL;
}

void BM_FloatMatMap( benchmark::State& stateA )
{
    const int32 widthL = int32( stateA.range( 0 ) );
    const ets_FloatMat matL = filledMat( widthL, heightS );
    const ets_FloatVec inL = filledVec( widthL );
    ets_FloatVec outL;
    for( auto _ : stateA )
    {
        matL.map( inL, outL );
        benchmark::DoNotOptimize( outL.data() );
    }
    stateA.counters[ "elements" ] = double( int64( widthL ) * heightS );
    stateA.SetItemsProcessed( stateA.iterations() * int64( widthL ) * heightS );
}
BENCHMARK( BM_FloatMatMap )->RangeMultiplier( 4 )->Range( 16, 1024 );

// The peer: the same products added in the same order, over one block.
void BM_PlainMatVec( benchmark::State& stateA )
{
    const int32 widthL = int32( stateA.range( 0 ) );
    const ets_FloatMat matL = filledMat( widthL, heightS );
    std::vector< float > blockL;
    for( int32 iL = 0; iL < heightS; ++iL ) blockL.insert( blockL.end(), matL[ iL ].begin(), matL[ iL ].end() );
    const ets_FloatVec inL = filledVec( widthL );
    std::vector< float > outL( heightS );
    for( auto _ : stateA )
    {
        for( int32 iL = 0; iL < heightS; ++iL )
        {
            const float* rowL = blockL.data() + iL * widthL;
            float sumL = 0;
            for( int32 jL = 0; jL < widthL; ++jL ) sumL = sumL + rowL[ jL ] * inL[ jL ];
            outL[ iL ] = sumL;
        }
        benchmark::DoNotOptimize( outL.data() );
    }
    stateA.counters[ "elements" ] = double( int64( widthL ) * heightS );
    stateA.SetItemsProcessed( stateA.iterations() * int64( widthL ) * heightS );
}
BENCHMARK( BM_PlainMatVec )->RangeMultiplier( 4 )->Range( 16, 1024 );

void BM_FloatMatSolve( benchmark::State& stateA )
{
    const int32 nL = int32( stateA.range( 0 ) );
    ets_FloatMat matL = filledMat( nL, nL );
    for( int32 iL = 0; iL < nL; ++iL ) matL[ iL ][ iL ] += float( 4 * nL ); // diagonally dominant
    const ets_FloatVec bL = filledVec( nL );
    bool solvedL = false;
    for( auto _ : stateA )
    {
        benchmark::DoNotOptimize( matL.solve( bL, &solvedL ).data() );
    }
    if( !solvedL ) stateA.SkipWithError( "singular" );
}
BENCHMARK( BM_FloatMatSolve )->RangeMultiplier( 2 )->Range( 4, 64 );

} // namespace
