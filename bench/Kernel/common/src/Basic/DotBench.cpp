// The dot products that the vector, matrix and network code runs in its
// inner loops: int8 (NEON on the target) and float, lengths 16 to 4096. On
// x86-64 the int8 product runs beside an AVX2 multiply-add loop (16-bit
// products added pairwise into 32-bit lanes, exact in any order), chosen at
// run time where the processor has AVX2; elements are products.

#include <benchmark/benchmark.h>

#include <vector>

#if defined( __x86_64__ )
#include <immintrin.h>
#endif

#include "Basic/Dot.h"
#include "Basic/Types.h"

namespace
{

// Times int8 and float dot products on repeatable pseudo-random vectors. The operands are filled
// from fixed seeds before the timed loop, so the three int8 variants multiply identical data and
// differ only in the routine. The two that form a ratio pair also set the "elements" counter; the
// portable and float ones report only items per second and stay out of the ratio table.
template< class T >
std::vector< T > makeVector( int32 sizeA, uint32 seedA )
{
    std::vector< T > valuesL( static_cast< size_t >( sizeA ) );
    for( T& vL : valuesL )
    {
        seedA = seedA * 1664525u + 1013904223u;
        // The top byte, 0 to 255, shifts to -128 to 127, the full int8 range. Seed 1 first becomes
        // 1015568748, whose top byte 60 gives -68.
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
    stateA.counters[ "elements" ] = sizeL;
}
BENCHMARK( BM_DotInt8 )->RangeMultiplier( 4 )->Range( 16, 4096 );

#if defined( __x86_64__ )
// The attribute allows AVX2 in this function alone, whatever the build targets, so the caller must
// check the processor first.
__attribute__( ( target( "avx2" ) ) ) int32 dotInt8Avx2( const int8* aA, const int8* bA, int32 sizeA )
{
    __m256i sumL = _mm256_setzero_si256();
    int32 iL = 0;
    // Length 16 never enters this loop and is summed by the scalar one below; the other registered
    // lengths are multiples of 32 and leave it nothing.
    for( ; sizeA - iL >= 32; iL += 32 )
    {
        const __m256i aL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( aA + iL ) );
        const __m256i bL = _mm256_loadu_si256( reinterpret_cast< const __m256i* >( bA + iL ) );
        const __m256i aLowL = _mm256_cvtepi8_epi16( _mm256_castsi256_si128( aL ) );
        const __m256i bLowL = _mm256_cvtepi8_epi16( _mm256_castsi256_si128( bL ) );
        const __m256i aHighL = _mm256_cvtepi8_epi16( _mm256_extracti128_si256( aL, 1 ) );
        const __m256i bHighL = _mm256_cvtepi8_epi16( _mm256_extracti128_si256( bL, 1 ) );
        // Two products reach at most 2 * 16384 = 32768, which needs the 32-bit lane. At 4096
        // elements a lane gathers 512 products, at most 8388608.
        sumL = _mm256_add_epi32( sumL, _mm256_madd_epi16( aLowL, bLowL ) );
        sumL = _mm256_add_epi32( sumL, _mm256_madd_epi16( aHighL, bHighL ) );
    }
    // Eight lanes fold to four, then two, then one, each step adding a swapped copy.
    const __m128i halfL = _mm_add_epi32( _mm256_castsi256_si128( sumL ), _mm256_extracti128_si256( sumL, 1 ) );
    const __m128i pairL = _mm_add_epi32( halfL, _mm_shuffle_epi32( halfL, 0x4e ) );
    uint32 totalL = uint32( _mm_cvtsi128_si32( _mm_add_epi32( pairL, _mm_shuffle_epi32( pairL, 0xb1 ) ) ) );
    // Unsigned addition wraps without undefined behaviour: products -6 and 10 add as 4294967290 +
    // 10, which wraps to 4.
    for( ; iL < sizeA; ++iL ) totalL += uint32( int32( aA[ iL ] ) * int32( bA[ iL ] ) );
    return int32( totalL );
}

void BM_DotInt8Avx2Peer( benchmark::State& stateA )
{
    if( !__builtin_cpu_supports( "avx2" ) )
    {
        stateA.SkipWithError( "no AVX2" );
        return;
    }
    const int32 sizeL = int32( stateA.range( 0 ) );
    const std::vector< int8 > aL = makeVector< int8 >( sizeL, 1 );
    const std::vector< int8 > bL = makeVector< int8 >( sizeL, 2 );
    // A wrong peer must not yield a ratio: after SkipWithError the timed loop runs no iteration,
    // and the ratio reporter passes over runs with an error.
    if( dotInt8Avx2( aL.data(), bL.data(), sizeL ) != ebs_dotInt8Portable( aL.data(), bL.data(), sizeL ) )
        stateA.SkipWithError( "the peer's sum differs" );
    for( auto _ : stateA ) benchmark::DoNotOptimize( dotInt8Avx2( aL.data(), bL.data(), sizeL ) );
    stateA.SetItemsProcessed( stateA.iterations() * sizeL );
    stateA.counters[ "elements" ] = sizeL;
}
BENCHMARK( BM_DotInt8Avx2Peer )->RangeMultiplier( 4 )->Range( 16, 4096 );
#endif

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
