#include "Basic/Phase.h"

#include <cmath>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/ValueTypes.h"

namespace
{

constexpr int32 trigSize = 512;
constexpr int32 atanSteps = 16384;
constexpr double pi = 3.14159265358979323846;
// One phase step in radians.
constexpr double radPerStep = pi / 32768.0;

// The tables, filled on first use (a function-local static: once, even when
// threads race), so that a phase is right before any initialisation ran.
struct Tables
{
    float sin[ trigSize ];
    float cos[ trigSize ];
    uint16 atan[ atanSteps + 1 ];

    Tables()
    {
        const double cellL = 2.0 * pi / trigSize;
        for( int32 iL = 0; iL < trigSize; ++iL )
        {
            const double angleL = ( iL + 0.5 ) * cellL;
            sin[ iL ] = float( std::sin( angleL ) );
            cos[ iL ] = float( std::cos( angleL ) );
        }
        const double stepsPerRadL = 32768.0 / pi;
        for( int32 iL = 0; iL <= atanSteps; ++iL )
            atan[ iL ] = uint16( std::floor( 0.5 + std::atan( iL / double( atanSteps ) ) * stepsPerRadL ) );
    }
};

const Tables& tables()
{
    static const Tables tablesS;
    return tablesS;
}

// The arctangent table entry of a ratio in [0, 1]. The index is the ratio
// times 16384 in float, rounded to nearest; whatever the inputs were, it
// stays inside the table (NaN counts as 0).
int32 atanOf( float ratioA )
{
    const float scaledL = ratioA * float( atanSteps );
    const uint16* atanL = tables().atan;
    if( !( scaledL > 0.0f ) ) return atanL[ 0 ];
    if( scaledL >= float( atanSteps ) ) return atanL[ atanSteps ];
    return atanL[ std::lrint( double( scaledL ) ) ];
}

} // namespace

void ebs_initPhaseTables()
{
    tables();
}

ebs_Phase::ebs_Phase( const ebs_Complex& complexA )
{
    atan2( complexA.reE, complexA.imE );
}

ebs_Phase ebs_Phase::fromPi( float piUnitsA )
{
    const float stepsL = piUnitsA * 32768.0f;
    if( !std::isfinite( stepsL ) ) return ebs_Phase();
    // lrintf would be undefined or saturate (32-bit long) for large values;
    // rounding and reducing in double is exact and the same on every target.
    const double turnsL = std::fmod( std::rint( double( stepsL ) ), 65536.0 );
    return ebs_Phase( wrap( uint32( int32( turnsL ) ) ) );
}

float ebs_Phase::sin() const
{
    const uint32 uL = uint16( valueE );
    const int32 iL = int32( uL >> 7 );
    const int32 dL = int32( uL & 127 ) - 64;
    const Tables& tablesL = tables();
    const float tL = float( dL ) * tablesL.cos[ iL ];
    return float( double( tablesL.sin[ iL ] ) + double( tL ) * radPerStep );
}

float ebs_Phase::cos() const
{
    const uint32 uL = uint16( valueE );
    const int32 iL = int32( uL >> 7 );
    const int32 dL = int32( uL & 127 ) - 64;
    const Tables& tablesL = tables();
    const float tL = float( dL ) * tablesL.sin[ iL ];
    return float( double( tablesL.cos[ iL ] ) - double( tL ) * radPerStep );
}

ebs_Phase& ebs_Phase::atan2( float xA, float yA )
{
    if( std::isnan( xA ) || std::isnan( yA ) )
    {
        valueE = 0;
        return *this;
    }
    // Two infinities point along a diagonal; their ratio would be NaN.
    if( std::isinf( xA ) && std::isinf( yA ) )
    {
        xA = std::copysign( 1.0f, xA );
        yA = std::copysign( 1.0f, yA );
    }
    int32 phaseL = 0;
    if( xA < 0 )
    {
        const float axL = -xA;
        if( yA < 0 )
        {
            const float ayL = -yA;
            phaseL = axL > ayL ? atanOf( ayL / axL ) - 32768 : 49152 - atanOf( axL / ayL );
        }
        else if( axL > yA )
            phaseL = 32768 - atanOf( yA / axL );
        else if( yA != 0 )
            phaseL = 16384 + atanOf( axL / yA );
    }
    else
    {
        if( yA < 0 )
        {
            const float ayL = -yA;
            phaseL = xA > ayL ? -atanOf( ayL / xA ) : atanOf( xA / ayL ) - 16384;
        }
        else if( xA > yA )
            phaseL = atanOf( yA / xA );
        else if( yA != 0 )
            phaseL = 16384 - atanOf( xA / yA );
    }
    valueE = wrap( uint32( phaseL ) );
    return *this;
}

esm_OutStream& ebs_Phase::write( esm_OutStream& outA ) const
{
    if( outA.ascii() )
    {
        outA.write( double( valueE ) / 32768.0 );
        outA.write( "PI " );
    }
    else
    {
        outA.write( valueE );
    }
    return outA;
}

esm_InStream& ebs_Phase::read( esm_InStream& inA )
{
    if( inA.ascii() )
    {
        float xL = 0;
        inA.read( xL );
        inA.expect( "PI" );
        *this = fromPi( xL );
    }
    else
    {
        inA.read( valueE );
    }
    return inA;
}
