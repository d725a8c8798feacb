// The dot products that the vector, matrix and network code runs in its
// inner loops: int8 (NEON on the target) and float, lengths 16 to 4096.

#include <benchmark/benchmark.h>

#include <vector>

#include "Basic/Dot.h"
#include "Basic/Types.h"

namespace
{

template< class T >
std::vector< T > makeVector( int32 sizeA, uint32 seedA )
{
    std::vector< T > valuesL( static_cast< size_t >( sizeA ) );
    for( T& vL : valuesL )
    {
        seedA = seedA * 1664525u + 1013904223u;
        vL = T( int32( seedA >> 24 ) - 128 );
    }
    return valuesL;
}

void BM_DotInt8( benchmark::State& stateA )
{
    const int32 sizeL = int32( stateA.range( 0 ) );
    const std::vector< int8 > aL = makeVector< int8 >( sizeL, 1 );
    const std::vector< int8 > bL = makeVector< int8 >( sizeL, 2 );
    for( auto _ : stateA ) benchmark::DoNotOptimize( ebs_dotInt8( aL.data(), bL.data(), sizeL ) );
    stateA.SetItemsProcessed( stateA.iterations() * sizeL );
}
BENCHMARK( BM_DotInt8 )->RangeMultiplier( 4 )->Range( 16, 4096 );

void BM_DotInt8Portable( benchmark::State& stateA )
{
    const int32 sizeL = int32( stateA.range( 0 ) );
    const std::vector< int8 > aL = makeVector< int8 >( sizeL, 1 );
    const std::vector< int8 > bL = makeVector< int8 >( sizeL, 2 );
    for( auto _ : stateA ) benchmark::DoNotOptimize( ebs_dotInt8Portable( aL.data(), bL.data(), sizeL ) );
    stateA.SetItemsProcessed( stateA.iterations() * sizeL );
}
BENCHMARK( BM_DotInt8Portable )->RangeMultiplier( 4 )->Range( 16, 4096 );

void BM_DotFloat( benchmark::State& stateA )
{
    const int32 sizeL = int32( stateA.range( 0 ) );
    const std::vector< float > aL = makeVector< float >( sizeL, 3 );
    const std::vector< float > bL = makeVector< float >( sizeL, 4 );
    for( auto _ : stateA ) benchmark::DoNotOptimize( ebs_dotFloat( aL.data(), bL.data(), sizeL ) );
    stateA.SetItemsProcessed( stateA.iterations() * sizeL );
}
BENCHMARK( BM_DotFloat )->RangeMultiplier( 4 )->Range( 16, 4096 );

} // namespace
