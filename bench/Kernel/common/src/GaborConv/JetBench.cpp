// Gabor jets of a three-level, eight-direction bank at 50 points of a
// 640 x 480 frame, as the tracker's Gabor flow takes them each frame: the
// transform (generated dot products) beside the same int16 sums in a plain
// C++ loop and, where OpenCV is installed, beside OpenCV computing the
// responses of same-size Gabor kernels on each point's patch.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/Phase.h"
#include "Basic/ValueTypes.h"
#include "GaborConv/SpcCueImg.h"
#include "Image/ByteImage.h"

#if defined( KMX_BENCH_OPENCV )
#include "OpenCVJetPeer.h"
#endif

namespace
{

constexpr int32 pointCount = 50;

// The input shared by all the jet benchmarks, so that they work on the same pixels, bank and
// points.
struct Frame
{
    egc_APhSpcCueImg cueImageE;
    std::vector< ets_Float2DVec > pointsE;

    Frame()
    {
        egc_init();
        eim_ByteImage imageL( 640, 480 );
        // A fixed seed gives the same noise, and so the same frame, in every run.
        uint32 stateL = 12345u;
        for( int32 yL = 0; yL < 480; ++yL )
            for( int32 xL = 0; xL < 640; ++xL )
            {
                stateL = stateL * 1664525u + 1013904223u;
                // A smooth scene with noise, like a face-sized region.
                const double smoothL = 128.0 + 60.0 * std::sin( 0.05 * xL ) * std::cos( 0.07 * yL );
                // The smooth part stays within 68 to 188 and the top four bits of the state add -8
                // to 7, so the sum fits a byte without clamping.
                imageL.row( yL )[ xL ] = uint8( std::lrint( smoothL + double( stateL >> 28 ) - 8.0 ) );
            }
        egc_GaborParam bankL;
        bankL.create( 3, 8, std::numbers::pi / 2, 1 / std::sqrt( 2.0 ), 2 * std::numbers::pi, 1.0 );
        cueImageE.init( imageL, bankL );
        // Ten columns by five rows, from ( 260, 180 ) to about ( 370.7, 266.8 ): well inside the
        // frame, because the patch loops below do no border checks. The fractional steps make the
        // rounding to pixels matter.
        for( int32 iL = 0; iL < pointCount; ++iL )
            pointsE.push_back( ets_Float2DVec( 260.0f + 12.3f * float( iL % 10 ), 180.0f + 21.7f * float( iL / 10 ) ) );
    }
};

// Built on the first call and kept until the program ends, so the setup runs once and pointers
// into its pyramid stay valid for the benchmarks.
Frame& frame()
{
    static Frame frameS;
    return frameS;
}

void BM_Jets( benchmark::State& stateA )
{
    const Frame& frameL = frame();
    // One jet is taken before the counter is read, so allocations made only on first use are not
    // charged to the loop.
    frameL.cueImageE.jetAt( frameL.pointsE[ 0 ] );
    const int64 allocationsL = ert_blockAllocations();
    for( auto _ : stateA )
        for( const ets_Float2DVec& pointL : frameL.pointsE )
            benchmark::DoNotOptimize( frameL.cueImageE.jetAt( pointL )[ 0 ].amplitudeE );
    stateA.counters[ "elements" ] = pointCount;
    // This is the total over the whole timed loop, not a mean per iteration.
    stateA.counters[ "allocs" ] = double( ert_blockAllocations() - allocationsL );
}
BENCHMARK( BM_Jets );

// The same int16 sums one kernel at a time over a plainly cut patch, then
// the same scale, phase correction, amplitude and phase.
void BM_PlainJets( benchmark::State& stateA )
{
    const Frame& frameL = frame();
    const egc_SpcTrafo& trafoL = frameL.cueImageE.transform();
    const eim_PyramidalImage& pyramidL = *frameL.cueImageE.pyramid();
    std::vector< int16 > patchL;
    // Sized once outside the loop, so the timed part overwrites the same elements and does not
    // allocate for them.
    std::vector< ebs_AbsPhase > jetL( trafoL.kernelCount() );
    for( auto _ : stateA )
        for( const ets_Float2DVec& pointL : frameL.pointsE )
        {
            // The jet is taken at the nearest whole pixel of level 0: 284.6 becomes 285.
            const int32 x0L = int32( std::lrint( pointL.xE ) );
            const int32 y0L = int32( std::lrint( pointL.yE ) );
            for( int32 iL = 0; iL < trafoL.kernelCount(); ++iL )
            {
                const egc_SpcKernel& kernelL = trafoL.kernel( iL );
                const int32 levelL = kernelL.level();
                const int32 nL = kernelL.size();
                // The cast is unchecked, so the pyramid must hold byte images, as it does when
                // built from the grey frame above.
                const eim_ByteImage& imageL = static_cast< const eim_ByteImage& >( pyramidL.image( levelL ) );
                // The shift takes the point to the kernel's level and nL / 2 moves to the patch's
                // first column. At level 2, x 285 becomes 71, and a kernel of size n starts at 71
                // - n / 2.
                const int32 cxL = ( x0L >> levelL ) - nL / 2;
                const int32 cyL = ( y0L >> levelL ) - nL / 2;
                int32 reL = 0, imL = 0;
                for( int32 rL = 0; rL < nL; ++rL )
                {
                    const uint8* rowL = imageL.row( cyL + rL ) + cxL;
                    // Kernel weights are stored row after row without gaps, so row rL begins at rL
                    // * nL.
                    const int16* realL = kernelL.real() + rL * nL;
                    const int16* imagL = kernelL.imag() + rL * nL;
                    for( int32 cL = 0; cL < nL; ++cL )
                    {
                        reL += int32( rowL[ cL ] ) * realL[ cL ];
                        imL += int32( rowL[ cL ] ) * imagL[ cL ];
                    }
                }
                // The mask keeps the low bits that the shift to the level dropped. For x 285 at
                // level 2 these are 285 & 3 = 1, so entry 1 of the phase table makes up for the
                // one level-0 pixel lost.
                const int32 maskL = ( 1 << levelL ) - 1;
                const ebs_Complex& pxL = kernelL.xPhases()[ x0L & maskL ];
                const ebs_Complex& pyL = kernelL.yPhases()[ y0L & maskL ];
                const float reS = float( reL ) * kernelL.scale(), imS = float( imL ) * kernelL.scale();
                // Two complex products in turn, first with the x phase and then with the y phase.
                // They rotate the response for the dropped bits in each direction.
                const float re1L = reS * pxL.reE - imS * pxL.imE, im1L = reS * pxL.imE + imS * pxL.reE;
                const ebs_Complex valueL( re1L * pyL.reE - im1L * pyL.imE, re1L * pyL.imE + im1L * pyL.reE );
                jetL[ iL ] = ebs_AbsPhase( valueL.abs(), ebs_Phase( valueL ) );
            }
            // Handing over the buffer keeps the compiler from dropping the sums as unused.
            benchmark::DoNotOptimize( jetL.data() );
        }
    stateA.counters[ "elements" ] = pointCount;
}
BENCHMARK( BM_PlainJets );

#if defined( KMX_BENCH_OPENCV )
// Gives the peer the same levels, kernel sizes and rounded points as the transform uses. All
// conversion into plain types happens before the timed loop, which leaves only the calls to jet().
void BM_OpenCVJets( benchmark::State& stateA )
{
    const Frame& frameL = frame();
    const egc_SpcTrafo& trafoL = frameL.cueImageE.transform();
    const eim_PyramidalImage& pyramidL = *frameL.cueImageE.pyramid();
    std::vector< OpenCVJetKernel > kernelsL;
    for( int32 iL = 0; iL < trafoL.kernelCount(); ++iL )
    {
        const egc_SpcKernel& kernelL = trafoL.kernel( iL );
        // A wave vector per level-0 pixel grows by 2^level when measured per pixel of the level:
        // at level 2 both components are multiplied by 4.
        const double scaleL = double( 1 << kernelL.level() );
        kernelsL.push_back( { kernelL.level(), kernelL.size(), kernelL.sigma(), kernelL.k().xE * scaleL,
                              kernelL.k().yE * scaleL } );
    }
    std::vector< OpenCVJetLevel > levelsL;
    for( int32 levelL = 0; levelL < pyramidL.depth(); ++levelL )
    {
        const eim_ByteImage& imageL = static_cast< const eim_ByteImage& >( pyramidL.image( levelL ) );
        // Only the first row's pointer and the dimensions are passed, with no row stride, so the
        // rows must follow each other without padding. The pixels stay owned by the static frame's
        // pyramid, which outlives the peer.
        levelsL.push_back( { imageL.row( 0 ), imageL.width(), imageL.height() } );
    }
    OpenCVJetPeer peerL( kernelsL, levelsL );
    // The points are rounded here with the same lrint as in the plain loop, so both cut their
    // patches at the same places.
    std::vector< int > xsL, ysL;
    for( const ets_Float2DVec& pointL : frameL.pointsE )
    {
        xsL.push_back( int( std::lrint( pointL.xE ) ) );
        ysL.push_back( int( std::lrint( pointL.yE ) ) );
    }
    // jet() writes one entry per kernel through raw pointers, so both buffers need the full kernel
    // count.
    std::vector< float > amplitudesL( kernelsL.size() );
    std::vector< double > phasesL( kernelsL.size() );
    for( auto _ : stateA )
        for( std::size_t iL = 0; iL < xsL.size(); ++iL )
        {
            peerL.jet( xsL[ iL ], ysL[ iL ], amplitudesL.data(), phasesL.data() );
            benchmark::DoNotOptimize( amplitudesL.data() );
        }
    stateA.counters[ "elements" ] = pointCount;
}
BENCHMARK( BM_OpenCVJets );
#endif

} // namespace
