// The library's Halide definition of the Gabor dot products: one patch of T
// int16 taps against 16 rows of int16 filter taps (eight complex kernels),
// 16 int32 sums. Built ahead of time; the generator never ships.
#include "Halide.h"

namespace
{

using namespace Halide;

class GaborDot : public Generator< GaborDot >
{
public:
    Input< Buffer< int16_t, 1 > > inputImage{ "inputImage" };
    Input< Buffer< int16_t, 2 > > inputFilter{ "inputFilter" };
    Output< Buffer< int32_t, 1 > > result{ "result" };

    void generate()
    {
        // T taps, counted from 0: the patch starts at 0 by contract.
        inputImage.dim( 0 ).set_min( 0 );
        RDom tL( 0, inputImage.dim( 0 ).extent(), "t" );

        // int32 products of int16 taps (exact: at most 2^30), summed with
        // wrap-around. Halide lets int32 sums assume they never overflow, so
        // they add as uint32, whose wrap is defined, and come out as the
        // same bits; the code is the same widening multiply-accumulate.
        dotE( xE ) = cast< uint32_t >( 0 );
        dotE( xE ) += cast< uint32_t >( cast< int32_t >( inputImage( tL ) ) * cast< int32_t >( inputFilter( xE, tL ) ) );
        result( xE ) = reinterpret< int32_t >( dotE( xE ) );
    }

    void schedule()
    {
        // Blocks of 16 outputs, each a 16-lane multiply-accumulate over the
        // taps; a last partial block moves back to end at the last output,
        // so nothing outside the result's range is read or written. Ranges
        // shorter than one block take single outputs.
        const Expr blocksL = result.dim( 0 ).extent() >= 16;
        result.specialize( blocksL ).split( xE, blockE, laneE, 16, TailStrategy::ShiftInwards ).vectorize( laneE );
        result.split( xE, blockE, laneE, 1 );
        dotE.compute_at( result, blockE );
        dotE.specialize( blocksL ).vectorize( xE, 16 );
        dotE.update().specialize( blocksL ).vectorize( xE, 16 );
    }

private:
    Var xE{ "x" }, blockE{ "block" }, laneE{ "lane" };
    Func dotE{ "dot" };
};

} // namespace

HALIDE_REGISTER_GENERATOR( GaborDot, egc_gaborDot )
