// The phase displacement that the tracker's Gabor flow runs once per kept
// jet and frame, on banks of three and five levels of eight directions,
// beside the plain amplitude similarity of the same jets.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "BenchRatios.h"
#include "GaborConv/ClassRegistry.h"
#include "GaborConv/JetCue.h"

namespace
{

// Builds one test jet: amplitudes fall as 1 / ( 1 + iL ), and each phase is a fixed pattern plus a
// turn linear in that kernel's k. Two jets from the same bank therefore differ only by the turn
// that dxA and dyA cause.
egc_APhCue makeJet( const egc_GaborParam& bankA, float dxA, float dyA )
{
    egc_APhCue jetL;
    jetL.bank( bankA );
    jetL.size( bankA.size() );
    for( int32 iL = 0; iL < bankA.size(); ++iL )
    {
        const double turnL = dxA * bankA.k( iL ).xE - dyA * bankA.k( iL ).yE;
        // Phases are counted with 32768 units to pi, so a full turn is 65536.
        const double unitsL = 5003.0 * iL + turnL * 32768.0 / std::numbers::pi;
        // The mask wraps whole turns away before the int16 cast: 40000 units become -25536, the
        // same angle one turn lower.
        jetL[ iL ] = ebs_AbsPhase( 1.0f / ( 1.0f + iL ), ebs_Phase( int16( uint16( std::lround( unitsL ) & 0xFFFF ) ) ) );
    }
    return jetL;
}

egc_GaborParam makeBank( int32 levelsA )
{
    egc_init();
    egc_GaborParam bankL;
    bankL.create( levelsA, 8, std::numbers::pi / 2, 1 / std::sqrt( 2.0 ), 2 * std::numbers::pi, 1.0 );
    return bankL;
}

void BM_DispSim( benchmark::State& stateA )
{
    const egc_GaborParam bankL = makeBank( int32( stateA.range( 0 ) ) / 8 );
    const egc_APhCue aL = makeJet( bankL, 1.3f, -0.4f );
    const egc_APhCue bL = makeJet( bankL, 0.0f, 0.0f );
    ets_Float2DVec vecL;
    for( auto _ : stateA ) benchmark::DoNotOptimize( aL.disp( bL, vecL ) );
    stateA.counters[ "elements" ] = 1;
}
// The arguments are kernel counts, divided by the eight directions inside: 24 gives three levels,
// 40 gives five.
BENCHMARK( BM_DispSim )->Arg( 24 )->Arg( 40 );

void BM_JetSim( benchmark::State& stateA )
{
    const egc_GaborParam bankL = makeBank( int32( stateA.range( 0 ) ) / 8 );
    const egc_APhCue aL = makeJet( bankL, 1.3f, -0.4f );
    const egc_APhCue bL = makeJet( bankL, 0.0f, 0.0f );
    for( auto _ : stateA ) benchmark::DoNotOptimize( aL.sim( bL ) );
    stateA.counters[ "elements" ] = 1;
}
BENCHMARK( BM_JetSim )->Arg( 24 )->Arg( 40 );

} // namespace

BENCH_RATIOS_MAIN( std::pair< std::string, std::string >{ "BM_DispSim", "BM_JetSim" } )
