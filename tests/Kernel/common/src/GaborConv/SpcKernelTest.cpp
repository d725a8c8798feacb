/*
 * Builds spatial kernels from a wave vector, sigma, precision, image width and halving limit, and
 * checks what create derives from them: the pyramid level, the odd size, the int16 samples with
 * their common scale, and the phase tables. Stored fixtures give exact values, while hand-computed
 * cases cover the level choice, the sample targets and the clamping to the image width. The
 * remaining tests fix the life cycle: a refused create leaves the old kernel intact, an identical
 * one keeps the images, free returns to the default state, and streaming is refused.
 */
#include "GaborConv/SpcKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "Basic/ValueTypes.h"
#include "fixtures/KernelFixtures.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

class SpcKernelTest : public ::testing::Test
{
protected:
    // Runs before each test, so egc_init is repeated within one process and has to tolerate that.
    void SetUp() override { egc_init(); }
};

constexpr float pi = std::numbers::pi_v< float >;

} // namespace

TEST_F( SpcKernelTest, AgreesWithTheReferenceKernels )
{
    for( const egc_KernelFixture& fixtureL : egc_kernelFixtures() )
    {
        SCOPED_TRACE( fixtureL.name );
        egc_SpcKernel kernelL;
        kernelL.create( ets_Float2DVec( fixtureL.kx, fixtureL.ky ), fixtureL.sigma, fixtureL.precision,
                        fixtureL.width, fixtureL.maxHalvings );
        EXPECT_EQ( kernelL.level(), fixtureL.level );
        // Fatal, because the loops below index the kernel and the fixture by this size.
        ASSERT_EQ( kernelL.size(), fixtureL.size );
        EXPECT_EQ( kernelL.size() % 2, 1 );
        // The kernel is applied to the image of its own level, whose width is halved once per
        // level: 64 pixels at level 2 leave 64 >> 2 = 16, so the largest odd size there is 15.
        EXPECT_LE( kernelL.size(), fixtureL.width >> fixtureL.level );
        EXPECT_EQ( kernelL.scale(), fixtureL.scale );
        const int32 countL = fixtureL.size * fixtureL.size;
        for( int32 iL = 0; iL < countL; ++iL )
        {
            // Compared without tolerance, so a change in rounding or in the order of the float
            // operations can fail here even if the kernel is as accurate as before.
            EXPECT_EQ( kernelL.real()[ iL ], fixtureL.real[ size_t( iL ) ] ) << iL;
            EXPECT_EQ( kernelL.imag()[ iL ], fixtureL.imag[ size_t( iL ) ] ) << iL;
        }
        // The centre real sample quantises to the target or one less.
        const int16 centreL = kernelL.real()[ fixtureL.size / 2 * fixtureL.size + fixtureL.size / 2 ];
        EXPECT_GE( centreL, fixtureL.target - 1 );
        EXPECT_LE( centreL, fixtureL.target );
        // One level pixel covers 2^level pixels of level 0 along each axis, and each of these
        // offsets has its own phase factor: level 2 needs entries 0 to 3.
        const int32 entriesL = 1 << fixtureL.level;
        ASSERT_EQ( kernelL.xPhases().size(), entriesL );
        ASSERT_EQ( kernelL.yPhases().size(), entriesL );
        for( int32 iL = 0; iL < entriesL; ++iL )
        {
            // The fixture stores each complex factor as two neighbouring numbers, real before
            // imaginary, so entry 3 is found at 6 and 7.
            EXPECT_EQ( kernelL.xPhases()[ iL ].reE, fixtureL.xPhases[ size_t( 2 * iL ) ] ) << iL;
            EXPECT_EQ( kernelL.xPhases()[ iL ].imE, fixtureL.xPhases[ size_t( 2 * iL + 1 ) ] ) << iL;
            EXPECT_EQ( kernelL.yPhases()[ iL ].reE, fixtureL.yPhases[ size_t( 2 * iL ) ] ) << iL;
            EXPECT_EQ( kernelL.yPhases()[ iL ].imE, fixtureL.yPhases[ size_t( 2 * iL + 1 ) ] ) << iL;
        }
    }
}

TEST_F( SpcKernelTest, LevelSelectionAndQuantisationTargets )
{
    struct Case
    {
        float length;
        int32 maxHalvings;
        int32 level;
    };
    // A level is added while the doubled wave vector stays within (pi / 2)^2 = 2.467, up to the
    // margin. For 0.5 the squares are 1 and then 4, so it stops at level 1. For pi / 32 a fourth
    // doubling would still reach just pi / 2, so there the limit of 3 decides. A negative limit
    // acts like 0.
    const Case casesL[] = {
        { 0.5f, 3, 1 },       // |2k|^2 = 1 moves up once, |4k|^2 = 4 stops
        { 0.5f, 0, 0 },       // no halving allowed
        { pi / 2, 3, 0 },     // |2k|^2 = pi^2
        { pi / 4, 3, 1 },     // |2k|^2 = (pi / 2)^2, within the 1.0001 margin
        { pi / 32, 3, 3 },    // capped by the halvings
        { pi / 16, -2, 0 },   //
    };
    for( const Case& caseL : casesL )
    {
        egc_SpcKernel kernelL;
        kernelL.create( ets_Float2DVec( caseL.length, 0.0f ), 2 * pi, 1.0f, 256, caseL.maxHalvings );
        EXPECT_EQ( kernelL.level(), caseL.level ) << caseL.length << " " << caseL.maxHalvings;
    }
    // Quantisation targets: 32767 for n = 11, 8388608 / n^2 for 17 and 31.
    struct Target
    {
        float precision;
        int32 size;
        int32 target;
    };
    // With n^2 samples of at most 8388608 / n^2, a sum over pixels up to 255 is at most 255 *
    // 8388608, which is below 2^31. For n = 11 the quotient is 69327, too large for int16, hence
    // 32767; 17 gives 8388608 / 289 = 29026 and 31 gives 8388608 / 961 = 8729.
    for( const Target& targetL : { Target{ 2.3f, 11, 32767 }, Target{ 3.7f, 17, 29026 }, Target{ 6.9f, 31, 8729 } } )
    {
        egc_SpcKernel kernelL;
        kernelL.create( ets_Float2DVec( pi / 2, 0.0f ), 2 * pi, targetL.precision, 64, 3 );
        ASSERT_EQ( kernelL.size(), targetL.size );
        // For odd n, n * n / 2 is the centre: 121 / 2 = 60 is row 5, column 5 of an 11 x 11
        // kernel.
        const int16 centreL = kernelL.real()[ targetL.size * targetL.size / 2 ];
        EXPECT_TRUE( centreL == targetL.target || centreL == targetL.target - 1 ) << centreL;
    }
}

TEST_F( SpcKernelTest, LevelZeroTablesAndClampedSize )
{
    egc_SpcKernel kernelL;
    // Precision 100 asks for far more than the image holds, so the width limits the size. The
    // level stays 0 because doubling (1, 1) gives a squared length of 8.
    kernelL.create( ets_Float2DVec( 1.0f, 1.0f ), 2 * pi, 100.0f, 9, 3 );
    EXPECT_EQ( kernelL.level(), 0 );
    EXPECT_EQ( kernelL.size(), 9 ); // 8, made odd, still within the width
    ASSERT_EQ( kernelL.xPhases().size(), 1 );
    // At level 0 no pixel offset is lost, so the single factor is 1 and leaves a response
    // unchanged.
    EXPECT_EQ( kernelL.xPhases()[ 0 ].reE, 1.0f );
    EXPECT_EQ( kernelL.xPhases()[ 0 ].imE, 0.0f );
    EXPECT_EQ( kernelL.yPhases()[ 0 ].reE, 1.0f );
    EXPECT_EQ( kernelL.yPhases()[ 0 ].imE, 0.0f );
    // Width 10 is even, so the largest odd size that fits is 9 again.
    kernelL.create( ets_Float2DVec( 1.0f, 1.0f ), 2 * pi, 100.0f, 10, 3 );
    EXPECT_EQ( kernelL.size(), 9 );
}

TEST_F( SpcKernelTest, RefusesImproperArgumentsBeforeStoringThem )
{
    const std::string headL = "ert_RangeError void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32, "
                              "int32 ): ";
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    struct Case
    {
        ets_Float2DVec k;
        float sigma;
        float precision;
        int32 width;
        std::string error;
    };
    const Case casesL[] = {
        { ets_Float2DVec( 1.0f, 0.0f ), 0.0f, 1.0f, 64,
          "ert_RangeError void egc_SpcKernel::create( const ets_Float2DVec&, float sigmaA, float, int32, int32 ): "
          "sigma^2 = 0 (approx)" },
        { ets_Float2DVec( 0.0f, 0.0f ), 1.0f, 1.0f, 64, headL + "k^2 = 0 (approx)" },
        { ets_Float2DVec( 1.0f, 0.0f ), 6.0f, 1.0f, 0,
          "ert_RangeError void egc_SpcKernel::create( const ets_Float2DVec&, float, float, int32 imageWidthA, int32 ): "
          "improper value of imageWidthA: 0" },
        { ets_Float2DVec( nanL, 0.0f ), 6.0f, 1.0f, 64, headL + "k, sigma and precision must be finite" },
        { ets_Float2DVec( 1.0f, 0.0f ), infL, 1.0f, 64, headL + "k, sigma and precision must be finite" },
        { ets_Float2DVec( 1.0f, 0.0f ), 6.0f, nanL, 64, headL + "k, sigma and precision must be finite" },
        // Three halvings of a 4-pixel image leave no pixel.
        { ets_Float2DVec( 0.1f, 0.0f ), 6.0f, 1.0f, 4, headL + "image width 4 has no pixel at level 3" },
        { ets_Float2DVec( 1.0f, 0.0f ), 6.0f, -10.0f, 64, headL + "precision -10 gives no kernel size" },
        // A one-pixel kernel is all mean.
        { ets_Float2DVec( 1.0f, 0.0f ), 6.0f, 1.0f, 2,
          headL + "the 1 x 1 kernel keeps no positive centre once its mean is removed" },
    };
    // Each case starts from a valid kernel, so that there is a state the refused call could
    // damage.
    for( const Case& caseL : casesL )
    {
        egc_SpcKernel kernelL;
        kernelL.create( ets_Float2DVec( pi / 2, 0.0f ), 2 * pi, 1.0f, 64, 3 );
        const egc_SpcKernel beforeL( kernelL );
        // The samples are copied out by value; a pointer kept from real() would show the
        // overwritten data and prove nothing.
        const std::vector< int16 > realL( kernelL.real(), kernelL.real() + kernelL.size() * kernelL.size() );
        const auto callL = [ & ] {
            kernelL.create( caseL.k, caseL.sigma, caseL.precision, caseL.width, 3 );
        };
        EXPECT_EQ( errorText( callL ), caseL.error );
        // Nothing was stored, so the same call fails again instead of
        // returning early with the old images.
        EXPECT_EQ( errorText( callL ), caseL.error );
        EXPECT_TRUE( kernelL == beforeL );
        EXPECT_EQ( std::vector< int16 >( kernelL.real(), kernelL.real() + kernelL.size() * kernelL.size() ), realL );
    }
}

TEST_F( SpcKernelTest, RepeatedCreationIsFreeAndCopiesAreUsable )
{
    egc_SpcKernel kernelL;
    kernelL.create( ets_Float2DVec( 0.3f, 0.2f ), 2 * pi, 1.0f, 64, 3 );
    const int16* realL = kernelL.real();
    kernelL.create( ets_Float2DVec( 0.3f, 0.2f ), 2 * pi, 1.0f, 64, 3 );
    EXPECT_EQ( kernelL.real(), realL ); // the same images, not rebuilt

    egc_SpcKernel copyL;
    copyL = kernelL;
    EXPECT_TRUE( copyL == kernelL );
    ASSERT_EQ( copyL.size(), kernelL.size() );
    EXPECT_EQ( copyL.real()[ 3 ], kernelL.real()[ 3 ] );
    EXPECT_EQ( copyL.xPhases().size(), kernelL.xPhases().size() );

    egc_SpcKernel otherL;
    // Only the image width differs from kernelL, and that alone must make the two unequal.
    otherL.create( ets_Float2DVec( 0.3f, 0.2f ), 2 * pi, 1.0f, 128, 3 );
    EXPECT_FALSE( otherL == kernelL );
    otherL.free();
    EXPECT_EQ( otherL.size(), 0 );
    EXPECT_EQ( otherL.imageWidth(), 0 );
    // After free the kernel compares equal to one that was never created, so no creation argument
    // may survive it.
    EXPECT_TRUE( otherL == egc_SpcKernel() );
}

TEST_F( SpcKernelTest, IsNeverStored )
{
    const egc_SpcKernel kernelL;
    EXPECT_EQ( errorText( [ & ] { writeToString( kernelL, esm_IO_ASCII ); } ),
               "ert_NotImplementedError esm_OutStream& egc_SpcKernel::write( esm_OutStream& ) const: function is not "
               "available" );
    egc_SpcKernel targetL;
    EXPECT_EQ( errorText( [ & ] { readInto( targetL, "egc_SpcKernel", esm_IO_ASCII ); } ),
               "ert_NotImplementedError esm_InStream& egc_SpcKernel::read( esm_InStream& ): function is not available" );
    const ebs_FloatArr notAKernelL;
    // The cast makes the call go through the virtual assignment of ebs_Object, where the source
    // class is known only at run time and has to be checked there.
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( targetL ) = notAKernelL; } ),
               "ert_Error ebs_Object& egc_SpcKernel::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_FloatArr&' into 'egc_SpcKernel&'" );
}
