/*
 * Computes jets, the complex answers of a bank of kernels at one image point, and checks them
 * against a slow direct sum in 64 bits and double. A bank and an image width go into create, which
 * builds the kernels; a jet call then takes a position and a pyramid, reads each group of eight
 * kernels from the pyramid level it shares, and wraps around the borders. computeJet works on
 * whole pixels, while jetAt also turns the phases by the sub-pixel offset and normalises the
 * amplitudes. The later tests run the same jets through the cue image, which keeps pyramid and
 * transform together, and through cue graphs and relators.
 */
#include "GaborConv/SpcTrafo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "Basic/Functions.h"
#include "Basic/Memory.h"
#include "GaborConv/HomCueArr.h"
#include "GaborConv/SpcCueImg.h"
#include "Geometry/Cluster2D.h"
#include "Image/ByteImage.h"
#include "VisualCue/CueArr.h"
#include "VisualCue/GraphImageRelator.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class SpcTrafoTest : public ::testing::Test
{
protected:
    void SetUp() override { egc_init(); }
};

constexpr double pi = std::numbers::pi;
// A phase is an int16 with 65536 steps to the full turn, so half a turn is 32768 steps and one
// step is about 9.6e-5 radians.
constexpr double unitsPerRadian = 32768.0 / pi;

// Three levels of eight directions from pi / 2 down by 1 / sqrt( 2 ): two
// groups at level 0, one at level 1.
egc_GaborParam typicalBank()
{
    // Three levels of eight make 24 kernels, the most the transform accepts. The last eight have
    // length pi / 4, which doubles to exactly pi / 2 and so moves them to level 1.
    egc_GaborParam bankL;
    bankL.create( 3, 8, pi / 2, 1 / std::sqrt( 2.0 ), 2 * pi, 1.0 );
    return bankL;
}

// The same seed gives the same image on each run, so exact comparisons between two transforms are
// repeatable.
eim_ByteImage randomImage( int32 widthA, int32 heightA, uint32 seedA )
{
    eim_ByteImage imageL( widthA, heightA );
    uint32 stateL = seedA;
    for( int32 yL = 0; yL < heightA; ++yL )
        for( int32 xL = 0; xL < widthA; ++xL )
        {
            // The unsigned state wraps modulo 2^32 by definition. The low bits of such a sequence
            // repeat after short periods, so the pixel is taken from the top eight.
            stateL = stateL * 1664525u + 1013904223u;
            imageL.row( yL )[ xL ] = uint8( stateL >> 24 );
        }
    return imageL;
}

eim_PyramidalImage pyramidOf( const eim_Image& imageA )
{
    eim_PyramidalImage pyramidL;
    // The depth has to be set before the image is assigned, as the assignment fills the levels.
    // Four levels, 0 to 3, match the limit of three halvings used with the transforms below.
    pyramidL.depth( 4 );
    pyramidL = imageA;
    return pyramidL;
}

// The phase difference a - b in radians, within half a turn.
double phaseGap( ebs_Phase aA, ebs_Phase bA )
{
    // Subtracting as uint16 wraps around the turn, and the cast to int16 picks the shorter way:
    // 32767 minus -32768 gives 65535, which becomes -1, one step instead of nearly a full turn.
    return int16( uint16( uint16( aA.value() ) - uint16( bA.value() ) ) ) / unitsPerRadian;
}

// Kernel i of the transform centred on (x, y) of level 0, computed directly:
// the int16 samples against the wrapped level pixels summed exactly in
// 64 bits, then scaled and phase-corrected in double.
std::complex< double > directResponse( const egc_SpcTrafo& trafoA, const eim_PyramidalImage& pyramidA, int32 iA,
                                       int32 xA, int32 yA )
{
    const egc_SpcKernel& kernelL = trafoA.kernel( iA );
    const int32 levelL = kernelL.level();
    // The size is odd, so nL / 2 pixels lie on each side of the centre.
    const int32 nL = kernelL.size();
    const eim_ByteImage& imageL = static_cast< const eim_ByteImage& >( pyramidA.image( levelL ) );
    const int32 wL = imageL.width(), hL = imageL.height();
    // The C++ remainder keeps the sign of the dividend, hence the added width and second
    // remainder: -3 at width 128 gives -3, then 125, then 125.
    const int32 x0L = ( ( xA % pyramidA.width() ) + pyramidA.width() ) % pyramidA.width();
    const int32 y0L = ( ( yA % pyramidA.height() ) + pyramidA.height() ) % pyramidA.height();
    // Sums are kept in integers until the end, so the reference has no rounding of its own before
    // the scale is applied.
    int64 reL = 0, imL = 0;
    for( int32 rL = 0; rL < nL; ++rL )
        for( int32 cL = 0; cL < nL; ++cL )
        {
            // The shift gives the level pixel that contains the point, and the wrap is repeated at
            // the width of that level. With x = 0 and an 11-pixel kernel, column 0 reads pixel -5,
            // which is 123 at width 128.
            const int32 pxL = ( ( ( x0L >> levelL ) - nL / 2 + cL ) % wL + wL ) % wL;
            const int32 pyL = ( ( ( y0L >> levelL ) - nL / 2 + rL ) % hL + hL ) % hL;
            const int64 pixelL = imageL.row( pyL )[ pxL ];
            reL += pixelL * kernelL.real()[ rL * nL + cL ];
            imL += pixelL * kernelL.imag()[ rL * nL + cL ];
        }
    // The mask keeps the low bits the shift dropped. At level 1, x = 125 reads around level pixel
    // 62 and has offset 125 & 1 = 1, so entry 1 of the table corrects the phase for that one
    // pixel.
    const int32 maskL = ( 1 << levelL ) - 1;
    const ebs_Complex& pxL = kernelL.xPhases()[ x0L & maskL ];
    const ebs_Complex& pyL = kernelL.yPhases()[ y0L & maskL ];
    return std::complex< double >( double( reL ), double( imL ) ) * double( kernelL.scale() ) *
           std::complex< double >( pxL.reE, pxL.imE ) * std::complex< double >( pyL.reE, pyL.imE );
}

// Exact equality is meant for jets that come from the same computation; answers checked against a
// reference use tolerances instead.
void expectJetsEqual( const egc_APhCue& aA, const egc_APhCue& bA )
{
    // A failed fatal check returns from this helper only; it keeps the loop from indexing the
    // shorter jet.
    ASSERT_EQ( aA.size(), bA.size() );
    for( int32 iL = 0; iL < aA.size(); ++iL )
    {
        EXPECT_EQ( aA[ iL ].amplitudeE, bA[ iL ].amplitudeE ) << iL;
        EXPECT_EQ( aA[ iL ].phaseE, bA[ iL ].phaseE ) << iL;
    }
}

// A collection of no jet kind.
class OtherCollection : public evc_CueCollection
{
public:
    // The class declares no class id of its own, so the refusal tested below reports it under the
    // name of its base, evc_CueCollection.
    ebs_Object& operator=( const ebs_Object& ) override { return *this; }
    int32 size() const override { return 0; }
    const evc_Cue& cue( int32 ) const override { throw ert_RangeError( "no cue" ); }
};

} // namespace

TEST_F( SpcTrafoTest, CutsPatchesWithWrapAround )
{
    eim_ByteImage imageL( 64, 64 );
    // The values wrap modulo 256, but right neighbours differ by 3 and lower ones by 7, so a patch
    // cut one pixel off does not match.
    for( int32 yL = 0; yL < 64; ++yL )
        for( int32 xL = 0; xL < 64; ++xL ) imageL.row( yL )[ xL ] = uint8( 3 * xL + 7 * yL + 200 );
    egc_SpcTrafo trafoL;
    const struct
    {
        int32 x, y, w, h;
    } casesL[] = { { 62, 62, 5, 5 }, { 0, 0, 64, 64 }, { 63, 0, 64, 1 }, { 10, 20, 3, 7 }, { 5, 5, 0, 0 } };
    // From (62, 62) a 5 x 5 patch takes columns and rows 62, 63, 0, 1, 2. The other cases take the
    // whole image, a full row starting at its last column, a patch clear of the borders, and an
    // empty patch, which is allowed.
    for( const auto& caseL : casesL )
    {
        trafoL.copyImageSection( imageL, caseL.x, caseL.y, caseL.w, caseL.h );
        ASSERT_EQ( trafoL.patchWidth(), caseL.w );
        ASSERT_EQ( trafoL.patchHeight(), caseL.h );
        for( int32 rL = 0; rL < caseL.h; ++rL )
            for( int32 cL = 0; cL < caseL.w; ++cL )
                ASSERT_EQ( trafoL.patch()[ rL * caseL.w + cL ],
                           imageL.row( ( caseL.y + rL ) % 64 )[ ( caseL.x + cL ) % 64 ] )
                    << caseL.x << "," << caseL.y << " at " << cL << "," << rL;
    }
    // Bytes are zero-extended.
    imageL.row( 0 )[ 0 ] = 255;
    // Pixel 255 read as a signed byte would arrive as -1.
    trafoL.copyImageSection( imageL, 0, 0, 1, 1 );
    EXPECT_EQ( trafoL.patch()[ 0 ], 255 );

    // A patch may cross the border but not exceed the image: 70 columns out of 64 would repeat
    // pixels.
    EXPECT_EQ( errorText( [ & ] { trafoL.copyImageSection( imageL, 0, 0, 70, 5 ); } ),
               "ert_Error egc_SpcTrafo::copyImageSection(): dstImage must not be larger than srcImage" );
    const struct
    {
        int32 x, y, w, h;
    } badL[] = { { -1, 0, 5, 5 }, { 64, 0, 5, 5 }, { 0, -1, 5, 5 }, { 0, 64, 5, 5 }, { 0, 0, -1, 5 },
                 { 0, 0, 5, -2 } };
    // The start must already lie in the image, so 64 is refused at width 64 instead of being
    // wrapped to 0. Callers have to wrap first.
    for( const auto& caseL : badL )
        EXPECT_THROW( trafoL.copyImageSection( imageL, caseL.x, caseL.y, caseL.w, caseL.h ), ert_RangeError )
            << caseL.x << "," << caseL.y << "," << caseL.w << "," << caseL.h;
}

TEST_F( SpcTrafoTest, JetsMatchADirectConvolution )
{
    const eim_PyramidalImage pyramidL = pyramidOf( randomImage( 128, 96, 7u ) );
    egc_SpcTrafo trafoL;
    trafoL.create( typicalBank(), 128, 3 );
    ASSERT_EQ( trafoL.kernelCount(), 24 );
    // Kernels are numbered level by level, eight to a group: 0 to 15 have the two longer wave
    // vectors and stay at level 0, 16 is the first one at level 1.
    EXPECT_EQ( trafoL.kernel( 0 ).level(), 0 );
    EXPECT_EQ( trafoL.kernel( 16 ).level(), 1 );
    // Corners, borders, wrapped and far-away positions, odd and even pixels.
    const int32 pointsL[][ 2 ] = { { 0, 0 },     { 127, 95 }, { 64, 48 },  { 1, 94 },   { -3, 5 },
                                   { 200, -50 }, { 33, 17 },  { 126, 1 }, { -128, -96 }, { 70001, 3 } };
    // The outside points wrap at 128 x 96: -3 becomes 125, (200, -50) becomes (72, 46), and 70001
    // becomes 113. Odd positions reach the second entry of the phase tables at level 1.
    for( const auto& pointL : pointsL )
    {
        const egc_APhCue& jetL = trafoL.computeJet( pointL[ 0 ], pointL[ 1 ], pyramidL, 0, 24 );
        ASSERT_EQ( jetL.size(), 24 );
        for( int32 iL = 0; iL < 24; ++iL )
        {
            const std::complex< double > refL = directResponse( trafoL, pyramidL, iL, pointL[ 0 ], pointL[ 1 ] );
            // Float products of an exact int32 sum: a few float ulps.
            EXPECT_NEAR( jetL[ iL ].amplitudeE, std::abs( refL ), 1e-5 * std::abs( refL ) + 1e-6 )
                << pointL[ 0 ] << "," << pointL[ 1 ] << " kernel " << iL;
            // The phase comes from the kernel's arctangent table.
            if( std::abs( refL ) > 1e-3 )
            {
                // The gap to phase 0 is the phase itself in radians; 3e-4 is about three of its
                // steps.
                EXPECT_NEAR( phaseGap( jetL[ iL ].phaseE, ebs_Phase( int16( 0 ) ) ), std::arg( refL ), 3e-4 )
                    << pointL[ 0 ] << "," << pointL[ 1 ] << " kernel " << iL;
            }
        }
    }
    // A partial jet computes its groups only; the rest is (0, 0).
    const egc_APhCue fullL = trafoL.computeJet( 33, 17, pyramidL, 0, 24 );
    // Twelve kernels from number 8 hold one full group, 8 to 15. The four left over, 16 to 19, are
    // dropped, and the jet still has all 24 entries.
    const egc_APhCue& partL = trafoL.computeJet( 33, 17, pyramidL, 8, 12 );
    for( int32 iL = 0; iL < 24; ++iL )
    {
        const bool computedL = iL >= 8 && iL < 16;
        EXPECT_EQ( partL[ iL ].amplitudeE, computedL ? fullL[ iL ].amplitudeE : 0.0f ) << iL;
        EXPECT_EQ( partL[ iL ].phaseE.value(), computedL ? fullL[ iL ].phaseE.value() : 0 ) << iL;
    }
}

TEST_F( SpcTrafoTest, KernelsBeyondTheLastFullGroupStayZero )
{
    const egc_GaborParam bankL = typicalBank();
    egc_GaborParam twelveL;
    twelveL.kernelCount( 12 );
    // The first twelve kernels of the typical bank all belong to level 0, so the incomplete second
    // group is the only thing that is special here.
    for( int32 iL = 0; iL < 12; ++iL )
        twelveL.kernel( iL, bankL.k( iL ), bankL.sigma( iL ), bankL.precision( iL ) );
    egc_SpcTrafo trafoL;
    trafoL.create( twelveL, 64, 3 );
    const egc_APhCue& jetL = trafoL.computeJet( 10, 10, pyramidOf( randomImage( 64, 64, 3u ) ), 0, 12 );
    ASSERT_EQ( jetL.size(), 12 );
    // Strictly positive amplitudes show that the first group was computed, as an entry left out
    // would be 0.
    for( int32 iL = 0; iL < 8; ++iL ) EXPECT_GT( jetL[ iL ].amplitudeE, 0.0f );
    for( int32 iL = 8; iL < 12; ++iL )
    {
        EXPECT_EQ( jetL[ iL ].amplitudeE, 0.0f );
        EXPECT_EQ( jetL[ iL ].phaseE.value(), 0 );
    }
}

TEST_F( SpcTrafoTest, JetAtTurnsPhasesByTheSubPixelOffsetAndNormalises )
{
    const eim_PyramidalImage pyramidL = pyramidOf( randomImage( 128, 96, 11u ) );
    egc_SpcTrafo trafoL;
    const egc_GaborParam bankL = typicalBank();
    trafoL.create( bankL, 128, 3 );
    // The unnormalised jet at the same whole pixel: its phases must come through jetAt unchanged,
    // as an offset of 0 turns nothing.
    const egc_APhCue rawL = trafoL.computeJet( 10, 20, pyramidL, 0, 24 );
    const egc_APhCue baseL = trafoL.jetAt( 10.0f, 20.0f, pyramidL );
    double sumL = 0;
    for( int32 iL = 0; iL < 24; ++iL )
    {
        EXPECT_EQ( baseL[ iL ].phaseE, rawL[ iL ].phaseE );
        sumL += double( baseL[ iL ].amplitudeE ) * baseL[ iL ].amplitudeE;
    }
    EXPECT_NEAR( sumL, 1.0, 1e-5 );

    // The position is rounded to the nearest pixel and fx, fy are what remains. Halves go to the
    // even pixel: both 9.5 and 10.5 round to 10, leaving -0.5 and 0.5. The last offsets are
    // written as float differences because 10.3f - 10.0f is not the same number as 0.3f.
    const struct
    {
        float x, y, fx, fy;
    } casesL[] = { { 10.25f, 20.0f, 0.25f, 0.0f },    { 10.0f, 19.75f, 0.0f, -0.25f },
                   { 9.5f, 20.0f, -0.5f, 0.0f },      { 10.5f, 20.5f, 0.5f, 0.5f },
                   { 10.3f, 19.6f, 10.3f - 10.0f, 19.6f - 20.0f } };
    for( const auto& caseL : casesL )
    {
        const egc_APhCue& jetL = trafoL.jetAt( caseL.x, caseL.y, pyramidL );
        for( int32 iL = 0; iL < 24; ++iL )
        {
            // The y term is subtracted because image rows count downwards while the wave vector's
            // y points up. Keeping the angle in float and rounding once makes the exact comparison
            // possible. With k = (pi / 2, 0), an offset of 0.25 is 0.3927 radians, or 4096 phase
            // steps.
            const float angleL = caseL.fx * bankL.k( iL ).xE - caseL.fy * bankL.k( iL ).yE;
            const int16 turnL = int16( std::lrint( double( angleL ) * 10430.378350470453 ) );
            // The phase sum wraps at the full turn, so no range check is needed after adding.
            EXPECT_EQ( jetL[ iL ].phaseE, baseL[ iL ].phaseE + ebs_Phase( turnL ) ) << caseL.x << " kernel " << iL;
            EXPECT_EQ( jetL[ iL ].amplitudeE, baseL[ iL ].amplitudeE );
        }
    }

    // Positions are taken modulo 2^16 before they wrap into the image.
    expectJetsEqual( egc_APhCue( trafoL.jetAt( 70000.0f, 20.0f, pyramidL ) ), trafoL.jetAt( 4464.0f, 20.0f, pyramidL ) );
    expectJetsEqual( egc_APhCue( trafoL.jetAt( -65526.0f, 20.0f, pyramidL ) ), baseL );
    // A float this large is a multiple of 65536, so the remainder is 0. Converting it straight to
    // an integer type would be out of range.
    expectJetsEqual( egc_APhCue( trafoL.jetAt( 1e30f, 20.0f, pyramidL ) ),
                     trafoL.jetAt( float( std::fmod( 1e30, 65536.0 ) ), 20.0f, pyramidL ) );

    // A flat image answers every kernel with 0, and normalising keeps it 0.
    eim_ByteImage flatL( 128, 96 );
    const egc_APhCue& zeroL = trafoL.jetAt( 10.0f, 20.0f, pyramidOf( flatL ) );
    // The jet's norm is 0 here, and a plain division would give NaN, which this comparison also
    // rejects.
    for( int32 iL = 0; iL < 24; ++iL ) EXPECT_EQ( zeroL[ iL ].amplitudeE, 0.0f );

    // Neither value has a pixel to round to. Negating it for y covers minus infinity as well.
    for( float badL : { std::numeric_limits< float >::quiet_NaN(), std::numeric_limits< float >::infinity() } )
    {
        EXPECT_THROW( trafoL.jetAt( badL, 1.0f, pyramidL ), ert_RangeError );
        EXPECT_THROW( trafoL.partialJetAt( 1.0f, -badL, pyramidL, 0, 8 ), ert_RangeError );
    }
}

TEST_F( SpcTrafoTest, AGratingPeaksAtItsKernelAndShiftsItsPhase )
{
    const egc_GaborParam bankL = typicalBank();
    // Two kernels of length pi / 2 and one of the next length, pi / 2 / sqrt( 2 ), so both
    // direction and wavelength have to be told apart.
    for( int32 matchedL : { 2, 5, 11 } )
    {
        SCOPED_TRACE( matchedL );
        const ets_Float2DVec kL = bankL.k( matchedL );
        eim_ByteImage imageL( 128, 128 );
        // The grating has the matched kernel's own wave vector, with the sign of y as in the
        // transform. Its values run from 28 to 228 and fit a byte without clipping, which would
        // add other frequencies.
        for( int32 yL = 0; yL < 128; ++yL )
            for( int32 xL = 0; xL < 128; ++xL )
                imageL.row( yL )[ xL ] = uint8( std::lrint( 128.0 + 100.0 * std::cos( kL.xE * xL - kL.yE * yL ) ) );
        const eim_PyramidalImage pyramidL = pyramidOf( imageL );
        egc_SpcTrafo trafoL;
        trafoL.create( bankL, 128, 3 );
        // The centre keeps away from the borders, where the wrapped grating need not continue
        // smoothly.
        const egc_APhCue jetL = trafoL.jetAt( 64.0f, 64.0f, pyramidL );
        int32 bestL = 0;
        for( int32 iL = 1; iL < 24; ++iL )
            if( jetL[ iL ].amplitudeE > jetL[ bestL ].amplitudeE ) bestL = iL;
        EXPECT_EQ( bestL, matchedL );
        // Moving the point by d turns the matched kernel by d.x k.x - d.y k.y.
        for( const ets_Float2DVec& dL : { ets_Float2DVec( 1, 0 ), ets_Float2DVec( 0, 2 ), ets_Float2DVec( -1, 1 ) } )
        {
            const egc_APhCue& movedL = trafoL.jetAt( 64.0f + dL.xE, 64.0f + dL.yE, pyramidL );
            // The remainder puts the expected turn into the half-turn range that phaseGap returns.
            // The largest step, 2 pixels at length pi / 2, turns by pi at most, so the direction
            // of the turn can still be told.
            const double expectedL = std::remainder( dL.xE * kL.xE - dL.yE * kL.yE, 2 * pi );
            // The pixels are rounded to bytes and the kernel to int16, so the turn is met only
            // approximately.
            EXPECT_NEAR( phaseGap( movedL[ matchedL ].phaseE, jetL[ matchedL ].phaseE ), expectedL, 0.05 )
                << dL.xE << "," << dL.yE;
        }
    }
}

TEST_F( SpcTrafoTest, RefusesBanksItCannotCompute )
{
    egc_SpcTrafo trafoL;
    egc_GaborParam wideL;
    wideL.create( 4, 8, pi / 2, 1 / std::sqrt( 2.0 ), 2 * pi, 1.0 );
    EXPECT_EQ( errorText( [ & ] { trafoL.create( wideL, 128, 3 ); } ),
               "ert_RangeError void egc_SpcTrafo::create( const egc_GaborParam& bankA, int32 imageWidthA, int32 maxHalvingsA ):\n"
               "the bank has 32 kernels, the transform computes at most 24" );
    // Two levels of four directions: one group of eight at two levels.
    egc_GaborParam mixedL;
    // Halving pi / 2 gives pi / 4, so the second four directions go to level 1 while the first
    // four stay at level 0. A group is read from one level, so such a bank cannot be computed.
    mixedL.create( 2, 4, pi / 2, 0.5, 2 * pi, 1.0 );
    // A successful create first gives the failing one something to discard.
    trafoL.create( typicalBank(), 128, 3 );
    EXPECT_THROW( trafoL.create( mixedL, 128, 3 ), ert_RangeError );
    // This differs from a single kernel, which keeps its old state when create is refused; here a
    // caller must create again before using the transform.
    EXPECT_EQ( trafoL.kernelCount(), 0 ); // a failed create leaves the transform empty
    EXPECT_EQ( trafoL.imageWidth(), 0 );
    // Even an empty range is refused once the transform holds no kernels.
    EXPECT_THROW( trafoL.computeJet( 0, 0, pyramidOf( randomImage( 128, 96, 1u ) ), 0, 0 ), ert_RangeError );
}

TEST_F( SpcTrafoTest, RefusesKernelRangesAndPyramidsOutsideWhatItHolds )
{
    egc_SpcTrafo trafoL;
    trafoL.create( typicalBank(), 128, 3 );
    const eim_PyramidalImage pyramidL = pyramidOf( randomImage( 128, 96, 5u ) );
    // Start and end must both lie within the 24 kernels: 16 + 16 ends at 32, and 25 is past the
    // end even with nothing to compute. With 2147483647 + 8 the sum overflows int32, so the range
    // cannot be checked by simply adding.
    const int32 rangesL[][ 2 ] = { { -1, 8 }, { 0, 32 }, { 16, 16 }, { 0, -1 }, { 25, 0 }, { 2147483647, 8 } };
    for( const auto& rangeL : rangesL )
        EXPECT_THROW( trafoL.partialJetAt( 1.0f, 1.0f, pyramidL, rangeL[ 0 ], rangeL[ 1 ] ), ert_RangeError )
            << rangeL[ 0 ] << "+" << rangeL[ 1 ];
    // A group that starts inside another mixes levels.
    EXPECT_THROW( trafoL.partialJetAt( 1.0f, 1.0f, pyramidL, 12, 8 ), ert_RangeError );

    eim_PyramidalImage shallowL;
    // No depth was set before this assignment. The group at level 1 therefore has no image to
    // read.
    shallowL = randomImage( 128, 96, 5u ); // one level: no level 1
    EXPECT_THROW( trafoL.jetAt( 1.0f, 1.0f, shallowL ), ert_RangeError );
    EXPECT_THROW( trafoL.jetAt( 1.0f, 1.0f, eim_PyramidalImage() ), ert_RangeError );
    // Kernels larger than the levels of a small image.
    EXPECT_THROW( trafoL.jetAt( 1.0f, 1.0f, pyramidOf( randomImage( 8, 8, 5u ) ) ), ert_Error );
}

TEST_F( SpcTrafoTest, ANewWidthLaysTheFiltersOutAgain )
{
    // At 16 pixels the kernels are clamped to the level widths, so each
    // width has its own sizes: filters kept from the other would be stale or
    // too short.
    const eim_ByteImage largeL = randomImage( 128, 96, 21u );
    const eim_ByteImage smallL = randomImage( 16, 16, 22u );
    egc_APhSpcCueImg reusedL;
    // Going back and forth checks both directions: growing after a small image and shrinking after
    // a large one. At width 16 a kernel has at most 15 pixels at level 0 and 7 at level 1.
    for( const eim_ByteImage* imageL : { &largeL, &smallL, &largeL, &smallL } )
    {
        reusedL.init( *imageL, typicalBank() );
        // A cue image without any history serves as the reference for the reused one.
        egc_APhSpcCueImg freshL;
        freshL.init( *imageL, typicalBank() );
        // The points take in the corner, a sub-pixel position, and one close enough to the far
        // border of the small image to wrap.
        for( const float pointL : { 0.0f, 5.5f, 13.0f } )
            expectJetsEqual( egc_APhCue( reusedL.jetAt( pointL, pointL ) ), freshL.jetAt( pointL, pointL ) );
    }
    // Another bank of the same sizes (the directions turned) at the same
    // width: the same sizes, other filters.
    egc_GaborParam turnedL = typicalBank();
    for( int32 iL = 0; iL < turnedL.size(); ++iL )
    {
        const ets_Float2DVec kL = turnedL.k( iL );
        // (-k.y, k.x) is a quarter turn of the vector and keeps its length, which leaves level and
        // size as they were.
        turnedL.kernel( iL, ets_Float2DVec( -kL.yE, kL.xE ), turnedL.sigma( iL ), turnedL.precision( iL ) );
    }
    const egc_GaborParam typicalL = typicalBank();
    // The first round changes width and bank together, as the small image was last. The second
    // repeats the same bank, and the third changes the bank alone, where comparing sizes would not
    // notice that the filters are stale.
    const egc_GaborParam* const banksL[] = { &turnedL, &turnedL, &typicalL };
    for( const egc_GaborParam* bankL : banksL )
    {
        reusedL.init( largeL, *bankL );
        egc_APhSpcCueImg freshL;
        freshL.init( largeL, *bankL );
        expectJetsEqual( egc_APhCue( reusedL.jetAt( 40.0f, 30.0f ) ), freshL.jetAt( 40.0f, 30.0f ) );
    }
    // The same for a copy of the transform.
    egc_SpcTrafo copyL( reusedL.transform() );
    // The copy is given the pyramid explicitly because a transform holds kernels, not an image.
    expectJetsEqual( egc_APhCue( copyL.jetAt( 3.0f, 4.0f, *reusedL.pyramid() ) ), reusedL.jetAt( 3.0f, 4.0f ) );
}

TEST_F( SpcTrafoTest, JetsAtATracksPointsAllocateNothingOnceWarm )
{
    egc_APhSpcCueImg cueImageL;
    cueImageL.init( randomImage( 640, 480, 9u ), typicalBank() );
    ege_Cluster2D pointsL;
    // A grid of eight columns and five rows with fractional steps, so rounding and phase turning
    // vary from point to point.
    for( int32 iL = 0; iL < 40; ++iL )
        pointsL.append( ets_Float2DVec( 280.0f + 7.3f * float( iL % 8 ), 200.0f + 11.7f * float( iL / 8 ) ) );
    // The first full jet may allocate working memory. It covers all 24 kernels, so the partial
    // jets below need no more.
    cueImageL.jetAt( pointsL[ 0 ] );
    const int64 beforeL = ert_blockAllocations();
    // 3 frames of 40 points with two jets each make 240 calls, and the block count must not move
    // by even one.
    for( int32 frameL = 0; frameL < 3; ++frameL )
        for( int32 iL = 0; iL < pointsL.size(); ++iL )
        {
            cueImageL.jetAt( pointsL[ iL ] );
            cueImageL.partialJetAt( pointsL[ iL ], 8, 16 );
        }
    EXPECT_EQ( ert_blockAllocations(), beforeL );
}

TEST_F( SpcTrafoTest, CueImageExtractsJetsIntoBothArrays )
{
    egc_APhSpcCueImg cueImageL;
    // Without init there is no pyramid to read, and the call has to raise instead of using an
    // empty one.
    EXPECT_THROW( cueImageL.jetAt( 1.0f, 1.0f ), ert_Error ); // before init
    cueImageL.init( randomImage( 128, 96, 31u ), typicalBank() );
    EXPECT_EQ( cueImageL.width(), 128 );
    EXPECT_EQ( cueImageL.height(), 96 );
    EXPECT_EQ( cueImageL.pyramid()->depth(), 4 );
    EXPECT_TRUE( cueImageL.acceptsCueClass( egc_APhCue::staticClassId() ) );
    EXPECT_FALSE( cueImageL.acceptsCueClass( egc_AbsCue::staticClassId() ) );
    // Class ids are compared by address, so this must be the registered entry itself and not an
    // equal copy.
    EXPECT_EQ( &cueImageL.collectionClass(), &egc_APhHomCueArr::staticClassId() );

    ege_Cluster2D pointsL;
    // The points include sub-pixel offsets and one in the last column, whose kernels wrap around
    // the border.
    for( const ets_Float2DVec& pointL : { ets_Float2DVec( 3.5f, 4.0f ), ets_Float2DVec( 127.0f, 0.25f ),
                                         ets_Float2DVec( 60.0f, 50.0f ) } )
        pointsL.append( pointL );
    egc_APhHomCueArr phasesL;
    egc_AbsHomCueArr amplitudesL;
    cueImageL.extractCues( pointsL, phasesL );
    // The same points go into an array that keeps amplitudes only; they must be the normalised
    // ones jetAt gives.
    cueImageL.extractCues( pointsL, amplitudesL );
    ASSERT_EQ( phasesL.size(), 3 );
    ASSERT_EQ( amplitudesL.size(), 3 );
    for( int32 iL = 0; iL < 3; ++iL )
    {
        const egc_APhCue jetL = cueImageL.jetAt( pointsL[ iL ] );
        expectJetsEqual( phasesL.jet( iL ), jetL );
        ASSERT_EQ( amplitudesL.jet( iL ).size(), 24 );
        for( int32 jL = 0; jL < 24; ++jL ) EXPECT_EQ( amplitudesL.jet( iL )[ jL ], jetL[ jL ].amplitudeE );
        // A jet compared with itself has similarity 1, which shows that cue answers the same jet
        // through the general interface.
        EXPECT_FLOAT_EQ( cueImageL.cue( pointsL[ iL ].xE, pointsL[ iL ].yE ).sim( jetL ), 1.0f );
    }
    // Every jet form answers the same jet.
    const egc_APhCue fullL = cueImageL.jetAt( 3.5f, 4.0f );
    // The forms with a further last argument must give the same jet; that argument does not affect
    // the result here.
    expectJetsEqual( egc_APhCue( cueImageL.jetAt( 3.5f, 4.0f, 7 ) ), fullL );
    expectJetsEqual( egc_APhCue( cueImageL.jetAt( ets_Float2DVec( 3.5f, 4.0f ), 7 ) ), fullL );
    const egc_APhCue partL = cueImageL.partialJetAt( 3.5f, 4.0f, 16, 8 );
    expectJetsEqual( egc_APhCue( cueImageL.partialJetAt( 3.5f, 4.0f, 16, 8, 7 ) ), partL );
    expectJetsEqual( egc_APhCue( cueImageL.partialJetAt( ets_Float2DVec( 3.5f, 4.0f ), 16, 8 ) ), partL );
    expectJetsEqual( egc_APhCue( cueImageL.partialJetAt( ets_Float2DVec( 3.5f, 4.0f ), 16, 8, 7 ) ), partL );

    OtherCollection otherL;
    EXPECT_EQ( errorText( [ & ] { cueImageL.extractCues( pointsL, otherL ); } ),
               "ert_Error evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
               "outCueCollectionA ) const: cannot store cues in 'evc_CueCollection'" );
    // A general cue array is refused as well: being a cue collection is not enough, it has to be
    // one of the two jet arrays.
    evc_CueArr cueArrL;
    EXPECT_EQ( errorText( [ & ] { cueImageL.extractCues( pointsL, cueArrL ); } ),
               "ert_Error evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
               "outCueCollectionA ) const: cannot store cues in 'evc_CueArr'" );
}

TEST_F( SpcTrafoTest, CueImageStoresOnlyItsVersion )
{
    egc_APhSpcCueImg cueImageL;
    cueImageL.init( randomImage( 64, 64, 1u ), typicalBank() );
    EXPECT_EQ( writeToString( cueImageL, esm_IO_ASCII ), "egc_APhSpcCueImg 1.00\n" );
    const std::string binaryL = writeToString( cueImageL, esm_IO_BINARY );
    // The length is given because the data begins with a zero byte; built from the pointer alone,
    // the string would be empty.
    EXPECT_EQ( binaryL, std::string( "\x00\x03\x0e\x60\x01\x00\x64\x00\x00\x00", 10 ) );
    egc_APhSpcCueImg readL;
    readInto( readL, binaryL, esm_IO_BINARY );
    readInto( readL, "egc_APhSpcCueImg 1.00\n", esm_IO_ASCII );
    // Neither the pixels nor the bank are in the stream, so a cue image that was read has to be
    // initialised before it can answer.
    EXPECT_EQ( readL.width(), 0 );
    // The header differs from the accepted one in the version number only.
    EXPECT_THROW( readInto( readL, "egc_APhSpcCueImg 1.01\n", esm_IO_ASCII ), ert_Error );
    // Assignment changes nothing; free drops the image.
    readL = static_cast< const ebs_Object& >( cueImageL );
    EXPECT_EQ( readL.width(), 0 );
    cueImageL.free();
    EXPECT_EQ( cueImageL.width(), 0 );
    // free also drops the pyramid, so callers must not keep using a pointer obtained from
    // pyramid() earlier.
    EXPECT_EQ( cueImageL.pyramid(), nullptr );
    EXPECT_THROW( cueImageL.jetAt( 1.0f, 1.0f ), ert_Error );

    // The transform is not streamable.
    egc_SpcTrafo trafoL;
    EXPECT_EQ( errorText( [ & ] { writeToString( trafoL, esm_IO_ASCII ); } ),
               "ert_NotImplementedError esm_OutStream& egc_SpcTrafo::write( esm_OutStream& ) const: function is not available" );
}

TEST_F( SpcTrafoTest, CueGraphsOfJetsRelateToTheirImage )
{
    // A graph of the jets at two points of an image: there the image answers
    // the same jets, a scan from elsewhere finds the points again, and the
    // graph keeps its jets through copies and its stored forms.
    evc_CueImagePtr imagePtrL;
    egc_APhSpcCueImg* const cueImageL = new egc_APhSpcCueImg();
    // The pointer object takes over the new image; the raw pointer stays useful only as long as
    // imagePtrL holds it, and is needed for calls specific to this class.
    imagePtrL.adopt( cueImageL );
    cueImageL->init( randomImage( 128, 96, 5u ), typicalBank() );
    ege_Cluster2D pointsL;
    pointsL.append( ets_Float2DVec( 40, 30 ) );
    pointsL.append( ets_Float2DVec( 70.5f, 50 ) );
    egc_APhHomCueArr jetsL;
    cueImageL->extractCues( pointsL, jetsL );
    evc_CueGraphPtr graphL;
    graphL.adopt( new evc_CueGraph() );
    // Points and jets are matched by index, so the graph needs the same cluster the jets were
    // extracted from.
    graphL->clusterRefE = pointsL;
    graphL->cueCollectionRefE = jetsL;

    evc_GraphImageRelator relatorL;
    // Each jet meets itself at its own point, so the mean similarity is 1 up to float rounding.
    EXPECT_NEAR( relatorL.sim( *graphL, *imagePtrL ), 1.0f, 1e-5 );
    // From two pixels right and one up, a window 4 wide holds the points.
    evc_ScanDispGraphImageRelator scanL;
    // A window 4 wide in steps of 1 tries offsets from -2 to 2, so the wanted -2 lies on its edge
    // and a narrower window would miss it.
    scanL.setScan( 4, 1 );
    scanL.setUseCache( true );
    scanL.setGraph( graphL );
    scanL.setImage( imagePtrL );
    // Setting the same image again must not disturb the results of the two scans below.
    scanL.setImage( imagePtrL );
    ege_Cluster2D movedL( pointsL );
    // The displacement found has to undo this shift, so (2, -1) must come back as (-2, 1).
    movedL.translate( ets_Float2DVec( 2, -1 ) );
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    for( int32 callL = 0; callL < 2; ++callL ) // the second from the cache
    {
        EXPECT_NEAR( scanL.disp( movedL, dispsL, simsL ), 1.0f, 1e-5 );
        for( int32 iL = 0; iL < 2; ++iL )
        {
            // The steps are whole pixels and the best one hits the original point, so no tolerance
            // is needed.
            EXPECT_EQ( dispsL[ iL ].xE, -2.0f ) << iL;
            EXPECT_EQ( dispsL[ iL ].yE, 1.0f ) << iL;
        }
    }
    // The jets' own displacement estimate from 1.5 pixels to the left.
    ege_Cluster2D leftL( pointsL );
    leftL.translate( ets_Float2DVec( -1.5f, 0 ) );
    // Here the shift is estimated from phase differences. The shortest wavelength in the bank is 2
    // pi / (pi / 2) = 4 pixels, so 1.5 pixels stay below half a turn and the estimate is
    // unambiguous. A quarter of a pixel is allowed for the jets changing between the two places.
    relatorL.disp( *graphL, leftL, *imagePtrL, dispsL, simsL );
    for( int32 iL = 0; iL < 2; ++iL )
    {
        EXPECT_NEAR( dispsL[ iL ].xE, 1.5f, 0.25f ) << iL;
        EXPECT_NEAR( dispsL[ iL ].yE, 0.0f, 0.25f ) << iL;
    }

    const evc_CueGraph copyL( *graphL );
    EXPECT_TRUE( copyL == *graphL );
    // The copy must own its jets: equal contents, but a different object, so changing one graph's
    // jets cannot change the other's.
    EXPECT_NE( copyL.cueCollectionRefE.objectPtr(), graphL->cueCollectionRefE.objectPtr() );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        evc_CueGraph readL;
        readInto( readL, writeToString( *graphL, modeL ), modeL );
        EXPECT_TRUE( readL == *graphL ) << modeL;
        // Relating the graph that was read to the image shows that its points and jets still
        // belong together, beyond comparing equal.
        EXPECT_NEAR( relatorL.sim( readL, *imagePtrL ), 1.0f, 1e-4 ) << modeL;
    }
}
