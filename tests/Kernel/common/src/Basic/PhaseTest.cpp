/*
 * Checks ebs_Phase, an angle held in an int16 where 65536 steps make a full turn: 16384 is a
 * quarter turn and -32768 a half turn. Sine, cosine and atan2 are compared with fixed values and
 * with the standard library, the latter within a tolerance. Further tests cover the text form in
 * multiples of PI, the two-byte binary form, and how values outside one turn are reduced. The
 * fixture initialises the library and the phase tables before each test.
 */
#include "Basic/Phase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "Basic/MemStream.h"
#include "Basic/ValueTypes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

namespace
{

constexpr double pi = 3.14159265358979323846;

class PhaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ebs_init();
        // The table values behind sine, cosine and atan2 have to be in place before a test body
        // uses them.
        ebs_initPhaseTables();
    }
};

int16 readText( const std::string& textA )
{
    esm_InMemStream inL( textA.data(), int64( textA.size() ), esm_IO_ASCII );
    // Starts at 77, a value the callers do not expect, so a read that stores nothing is noticed.
    ebs_Phase phaseL( 77 );
    phaseL.read( inL );
    return phaseL.value();
}

int16 atan2Of( float xA, float yA )
{
    ebs_Phase phaseL( 77 );
    return phaseL.atan2( xA, yA ).value();
}

// Distance of two phases around the circle.
int32 circularDistance( int32 aA, int32 bA )
{
    // The remainder keeps the sign, hence the abs. For 32767 and -32768 the difference is 65535,
    // which becomes 1: the two are neighbours on the circle.
    const int32 dL = std::abs( ( aA - bA ) % 65536 );
    return dL > 32768 ? 65536 - dL : dL;
}

} // namespace

TEST_F( PhaseTest, SineAndCosineAreTheTableValuesCorrectedFromTheCellCentre )
{
    // Exact float results, computed once outside the library from the table
    // definition (cell centres of 512 cells, linear correction in double).
    // At a cell's edge the correction overshoots: cos of phase 0 exceeds 1.
    const struct
    {
        int16 phase;
        float sin, cos;
    } casesL[] = {
        { 0, 7.70913857e-08f, 1.00001884f },
        { 16384, 1.00001884f, -7.70913857e-08f },
        { -32768, -7.70913857e-08f, -1.00001884f },
        { 8192, 0.70712018f, 0.707120001f },
        { 100, 0.00958727673f, 0.999960005f },
        { -1, -9.59490644e-05f, 1.00001824f },
    };
    for( const auto& caseL : casesL )
    {
        // Compared for exact equality on purpose, so a change in the table or in the order of
        // rounding shows even if it is tiny. Each cell spans 65536 / 512 = 128 phases, so phase 0
        // lies 64 steps from its cell's centre, the farthest possible.
        EXPECT_EQ( ebs_Phase( caseL.phase ).sin(), caseL.sin ) << caseL.phase;
        EXPECT_EQ( ebs_Phase( caseL.phase ).cos(), caseL.cos ) << caseL.phase;
    }
}

TEST_F( PhaseTest, SineAndCosineAreCloseToTheLibraryOnEveryPhase )
{
    // The linear correction leaves at most about (64 steps)^2 / 2 of error.
    for( int32 vL = -32768; vL <= 32767; ++vL )
    {
        // The counter is an int32 because an int16 could not pass 32767 to end the loop.
        const ebs_Phase phaseL( static_cast< int16 >( vL ) );
        const double angleL = vL * pi / 32768;
        // 64 steps are about 0.00614 radians, and half the square of that is about 1.9e-5, which
        // leaves a little room for float rounding.
        ASSERT_NEAR( phaseL.sin(), std::sin( angleL ), 2.5e-5 ) << vL;
        ASSERT_NEAR( phaseL.cos(), std::cos( angleL ), 2.5e-5 ) << vL;
    }
}

TEST_F( PhaseTest, Atan2Octants )
{
    struct Case
    {
        float x, y;
        int16 phase;
    };
    // atan( 0.5 ) is table entry 8192 = 4836.
    const Case casesL[] = {
        { 0, 0, 0 },          { 1, 0, 0 },          { 1, 1, 8192 },       { 0, 1, 16384 },
        { -1, 1, 24576 },     { -1, 0, -32768 },    { -1, -1, -24576 },   { 0, -1, -16384 },
        { 1, -1, -8192 },     { 2, 1, 4836 },       { 1, 2, 11548 },      { -1, 2, 21220 },
        { -2, 1, 27932 },     { -2, -1, -27932 },   { -1, -2, -21220 },   { 1, -2, -11548 },
        { 2, -1, -4836 },     { 5, 5, 8192 },       { -0.0f, 0, 0 },      { 0, -0.0f, 0 },
    };
    // The other octants follow from 4836 by symmetry: (1, 2) gives 16384 - 4836 = 11548, (-1, 2)
    // gives 16384 + 4836 = 21220, and (-2, 1) gives 32768 - 4836 = 27932. The zero vector gives 0
    // whatever the sign of its zeros.
    for( const Case& cL : casesL ) EXPECT_EQ( atan2Of( cL.x, cL.y ), cL.phase ) << cL.x << ", " << cL.y;
    EXPECT_EQ( ebs_Phase( ebs_Complex( 0, -1 ) ).value(), -16384 );
    EXPECT_EQ( ebs_Phase( ebs_Complex( -3, -3 ) ).value(), -24576 );
}

TEST_F( PhaseTest, Atan2AgreesWithTheLibraryWithinOneStep )
{
    // The fixed seed makes the sequence of random numbers the same in each run.
    std::mt19937 rngL( 12345 );
    std::uniform_real_distribution< float > angleL( -3.14159f, 3.14159f );
    // The angle must not depend on the length, so the radii run from very small to very large;
    // each is used for 800 of the 4000 angles.
    const float radiiL[] = { 1e-30f, 1e-3f, 1.0f, 77.0f, 1e30f };
    for( int32 iL = 0; iL < 4000; ++iL )
    {
        const float aL = angleL( rngL );
        const float rL = radiiL[ iL % 5 ];
        const float xL = rL * std::cos( aL );
        const float yL = rL * std::sin( aL );
        const double expectedL = std::atan2( double( yL ), double( xL ) ) * 32768 / pi;
        // Measured around the circle because the library may round to 32768 where the phase holds
        // -32768; both are the same angle.
        ASSERT_LE( circularDistance( atan2Of( xL, yL ), int32( std::lround( expectedL ) ) ), 1 ) << xL << ", " << yL;
    }
}

TEST_F( PhaseTest, Atan2OfNonFiniteInputsStaysInTheTable )
{
    const float infL = std::numeric_limits< float >::infinity();
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    struct Case
    {
        float x, y;
        int16 phase;
    };
    // A NaN in either argument gives 0. Two infinities count as equal in size and land on a
    // diagonal, while one infinity beside a finite value lands on its axis.
    const Case casesL[] = {
        { nanL, 1, 0 },          { 1, nanL, 0 },        { nanL, nanL, 0 },    { -nanL, -1, 0 },
        { infL, infL, 8192 },    { -infL, infL, 24576 }, { -infL, -infL, -24576 }, { infL, -infL, -8192 },
        { infL, 5, 0 },          { 5, infL, 16384 },    { -infL, 0, -32768 }, { 0, -infL, -16384 },
        { 1e-45f, 1e-45f, 8192 }, { 3e38f, 1e-45f, 0 },
    };
    for( const Case& cL : casesL ) EXPECT_EQ( atan2Of( cL.x, cL.y ), cL.phase ) << cL.x << ", " << cL.y;
}

TEST_F( PhaseTest, TextAndBinaryForms )
{
    EXPECT_EQ( writeToString( ebs_Phase( 16384 ), esm_IO_ASCII ), "0.5PI " );
    EXPECT_EQ( writeToString( ebs_Phase( -32768 ), esm_IO_ASCII ), "-1PI " );
    EXPECT_EQ( writeToString( ebs_Phase( 0 ), esm_IO_ASCII ), "0PI " );
    // The length is given explicitly because the first byte is zero and would otherwise end the
    // string.
    EXPECT_EQ( writeToString( ebs_Phase( 16384 ), esm_IO_BINARY ), std::string( "\x00\x40", 2 ) );
    EXPECT_EQ( writeToString( ebs_Phase( -2 ), esm_IO_BINARY ), std::string( "\xfe\xff", 2 ) );

    EXPECT_EQ( readText( "0.25PI" ), 8192 );
    EXPECT_EQ( readText( " -0.5 PI" ), -16384 );
    EXPECT_EQ( readText( "1PI" ), -32768 );
    // 2.5 * 32768 = 81920 steps, and taking away one full turn of 65536 leaves 16384.
    EXPECT_EQ( readText( "2.5PI" ), 16384 );

    // Low byte first this is 0xC000, which is -16384 as an int16.
    const std::string binL( "\x00\xc0", 2 );
    esm_InMemStream binInL( binL.data(), 2, esm_IO_BINARY );
    ebs_Phase phaseL;
    phaseL.read( binInL );
    EXPECT_EQ( phaseL.value(), -16384 );

    const std::string messageL = errorText( [] { readText( "0.25 rad" ); } );
    EXPECT_NE( messageL.find( "expected 'PI'" ), std::string::npos ) << messageL;
}

TEST_F( PhaseTest, EveryPhaseSurvivesTheTextForm )
{
    for( int32 vL = -32768; vL <= 32767; ++vL )
    {
        const ebs_Phase phaseL( static_cast< int16 >( vL ) );
        // Neighbouring phases differ by 1/32768, about 3.05e-5 in the text, so the written digits
        // must be fine enough to round back to the same step.
        ASSERT_EQ( readText( writeToString( phaseL, esm_IO_ASCII ) ), vL );
    }
}

TEST_F( PhaseTest, ReadingReducesAnyValueIntoOneTurn )
{
    // Rounding to nearest, ties to even, as lrintf does for values in range.
    EXPECT_EQ( ebs_Phase::fromPi( 1.5f / 32768 ).value(), 2 );
    EXPECT_EQ( ebs_Phase::fromPi( 2.5f / 32768 ).value(), 2 );
    EXPECT_EQ( ebs_Phase::fromPi( -1.5f / 32768 ).value(), -2 );
    EXPECT_EQ( ebs_Phase::fromPi( 0.49f / 32768 ).value(), 0 );
    // Three half turns are 98304 steps; less one turn that is 32768, which an int16 holds as
    // -32768.
    EXPECT_EQ( ebs_Phase::fromPi( 3.0f ).value(), -32768 );
    EXPECT_EQ( ebs_Phase::fromPi( -2.0f ).value(), 0 );

    // Beyond 32 and 64 bits the reduction is still exactly modulo 65536 (a
    // saturating or undefined conversion would give something else).
    for( float xL : { 100000.3f, -100000.3f, 65538.0f, 1e9f, -3e12f, 1e30f, -3e38f } )
    {
        const float stepsL = xL * 32768.0f;
        const double reducedL = std::fmod( double( stepsL ), 65536.0 ); // exact: stepsL is an integer
        const int16 expectedL = int16( uint16( int32( reducedL ) ) );
        EXPECT_EQ( ebs_Phase::fromPi( xL ).value(), expectedL ) << xL;
    }
    // As a float the input is 100000.296875, or 3276809728 steps. That exceeds an int32 but fits
    // an int64, and its low 16 bits are 9728.
    EXPECT_EQ( ebs_Phase::fromPi( 100000.3f ).value(), int16( uint16( int64( 100000.3f * 32768.0f ) & 0xffff ) ) );

    // Through the text reader: "1e40" is infinite as a float, "0e400" is NaN.
    EXPECT_EQ( readText( "1e40PI" ), 0 );
    EXPECT_EQ( readText( "-1e40PI" ), 0 );
    EXPECT_EQ( readText( "0e400PI" ), 0 );
    EXPECT_EQ( readText( "100000.3PI" ), ebs_Phase::fromPi( 100000.3f ).value() );
}

TEST_F( PhaseTest, ArithmeticWrapsAroundTheCircle )
{
    EXPECT_EQ( ( ebs_Phase( 32767 ) + ebs_Phase( 1 ) ).value(), -32768 );
    EXPECT_EQ( ( ebs_Phase( -32768 ) - ebs_Phase( 1 ) ).value(), 32767 );
    // A half turn is its own negative, since +32768 does not exist in an int16.
    EXPECT_EQ( ( -ebs_Phase( -32768 ) ).value(), -32768 );
    ebs_Phase phaseL( 30000 );
    phaseL += ebs_Phase( 30000 );
    EXPECT_EQ( phaseL.value(), 60000 - 65536 );
    // From -5536 this reaches -35536, which wraps back to 30000, so subtraction undoes an addition
    // that wrapped.
    phaseL -= ebs_Phase( 30000 );
    EXPECT_EQ( phaseL.value(), 30000 );
}
