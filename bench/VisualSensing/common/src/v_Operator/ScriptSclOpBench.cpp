// A 60-character expression evaluated by the scripted scalar operator beside
// the same formula written in C++ (double, rounded to float once), over the
// same 1024 values of x. Both must give the same floats: the counter
// "mismatches" counts those that differ.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BenchRatios.h"
#include "v_Operator/ClassRegistry.h"
#include "v_Operator/ScriptSclOp.h"

namespace
{

constexpr const char* expression = "2.5*x*x - 3*x + exp(-x/4)*sin(x) + max(x, 0.5)/sqrt(1 + x*x)";
constexpr int32 count = 1024;

// The expression's grouping: products to the right, sums to the left, the
// sign over the whole product after it.
float formula( float valA )
{
    const double xL = valA;
    double maxL = xL;
    if( 0.5 > maxL ) maxL = 0.5;
    return float( 2.5 * ( xL * xL ) - 3 * xL + std::exp( -( xL / 4 ) ) * std::sin( xL ) + maxL / std::sqrt( 1 + xL * xL ) );
}

std::vector< float > inputs()
{
    std::vector< float > xL( count );
    for( int32 iL = 0; iL < count; ++iL ) xL[ size_t( iL ) ] = -4.0f + 8.0f * float( iL ) / float( count );
    return xL;
}

int32 mismatches( const vop_ScriptSclOp& opA, const std::vector< float >& xA )
{
    int32 nL = 0;
    for( float xL : xA )
    {
        const float aL = opA.map( xL );
        const float bL = formula( xL );
        nL += std::memcmp( &aL, &bL, sizeof( float ) ) != 0;
    }
    return nL;
}

void BM_ScriptSclOp( benchmark::State& stateA )
{
    vop_init();
    const vop_ScriptSclOp opL( expression );
    const std::vector< float > xL = inputs();
    for( auto _ : stateA )
        for( float vL : xL ) benchmark::DoNotOptimize( opL.map( vL ) );
    stateA.counters[ "elements" ] = double( count );
    stateA.counters[ "mismatches" ] = double( mismatches( opL, xL ) );
    stateA.counters[ "characters" ] = double( std::strlen( expression ) );
}
BENCHMARK( BM_ScriptSclOp );

void BM_CxxFormula( benchmark::State& stateA )
{
    const std::vector< float > xL = inputs();
    for( auto _ : stateA )
        for( float vL : xL )
        {
            benchmark::DoNotOptimize( vL );
            benchmark::DoNotOptimize( formula( vL ) );
        }
    stateA.counters[ "elements" ] = double( count );
}
BENCHMARK( BM_CxxFormula );

} // namespace

BENCH_RATIOS_MAIN( std::pair< std::string, std::string >{ "BM_ScriptSclOp", "BM_CxxFormula" } )
