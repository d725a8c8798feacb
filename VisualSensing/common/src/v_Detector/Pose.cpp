#include "v_Detector/Pose.h"

#include <cmath>
#include <numbers>

#include "Basic/Error.h"

namespace
{

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double degreesPerRadian = 180.0 / std::numbers::pi;
// Below this an element counts as zero in the decomposition.
constexpr double vanishing = 1e-10;

ets_Float3DVec degrees( double tiltA, double panA, double rollA )
{
    return ets_Float3DVec( float( tiltA * degreesPerRadian ), float( panA * degreesPerRadian ),
                           float( rollA * degreesPerRadian ) );
}

} // namespace

ets_Float3DMat vde_poseMat( const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA )
{
    if( conventionA != vde_EULER_ROLL_PAN_TILT && conventionA != vde_EULER_ROLL_TILT_PAN )
        throw ert_Error( "%s:\nunhandled convention '%i'",
                         "ets_Float3DMat vde_poseMat( const ets_Float3DVec& poseVecA, vde_EulerConvention conventionA )",
                         int32( conventionA ) );
    double tL = double( poseVecA.xE ) * radiansPerDegree;
    double pL = double( poseVecA.yE ) * radiansPerDegree;
    const double rL = double( poseVecA.zE ) * radiansPerDegree;
    // The test on the tilt is signed: tilts beyond +-90 degrees shrink too.
    if( std::cos( tL ) < 0.0001 ) tL *= 0.9999;
    if( std::fabs( std::cos( pL ) ) < 0.0001 ) pL *= std::cos( pL ) < 0 ? 1.0001 : 0.9999;
    const double ctL = std::cos( tL ), stL = std::sin( tL );
    const double cpL = std::cos( pL ), spL = std::sin( pL );
    const double crL = std::cos( rL ), srL = std::sin( rL );
    if( conventionA == vde_EULER_ROLL_PAN_TILT )
        return ets_Float3DMat( float( cpL * crL ), float( stL * spL * crL - ctL * srL ),
                               float( -stL * srL - ctL * spL * crL ), float( cpL * srL ),
                               float( ctL * crL + stL * spL * srL ), float( stL * crL - ctL * spL * srL ), float( spL ),
                               float( -stL * cpL ), float( ctL * cpL ) );
    return ets_Float3DMat( float( cpL * crL - stL * spL * srL ), float( -ctL * srL ), float( -stL * cpL * srL - spL * crL ),
                           float( stL * spL * crL + cpL * srL ), float( ctL * crL ), float( stL * cpL * crL - spL * srL ),
                           float( ctL * spL ), float( -stL ), float( ctL * cpL ) );
}

ets_Float3DVec vde_poseVec( const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA )
{
    const double m00L = poseMatA.xxE, m01L = poseMatA.xyE;
    const double m10L = poseMatA.yxE, m11L = poseMatA.yyE;
    const double m20L = poseMatA.zxE, m21L = poseMatA.zyE, m22L = poseMatA.zzE;
    const double rightL = std::numbers::pi / 2;
    if( conventionA == vde_EULER_ROLL_PAN_TILT )
    {
        const double qL = m21L * m21L + m22L * m22L;
        if( std::fabs( m22L ) > vanishing )
        {
            const double sL = m22L >= 0 ? 1.0 : -1.0;
            return degrees( std::atan2( -sL * m21L, sL * m22L ), std::atan2( m20L, sL * std::sqrt( qL ) ),
                            std::atan2( sL * m10L, sL * m00L ) );
        }
        // The cosine of the tilt vanishes: the tilt is a right angle.
        if( qL > vanishing )
            return degrees( m21L >= 0 ? -rightL : rightL, std::atan2( m20L, std::sqrt( qL ) ), std::atan2( m10L, m00L ) );
        // The cosine of the pan vanishes: tilt and roll are locked together.
        return degrees( 0.0, m20L > 0 ? rightL : -rightL, std::atan2( -m01L, m11L ) );
    }
    if( conventionA == vde_EULER_ROLL_TILT_PAN )
    {
        const double qL = m20L * m20L + m22L * m22L;
        if( std::fabs( m22L ) > vanishing )
            return degrees( std::atan2( -m21L, std::sqrt( qL ) ), std::atan2( m20L, m22L ), std::atan2( -m01L, m11L ) );
        // The cosine of the pan vanishes: the pan is a right angle.
        if( qL > vanishing )
            return degrees( std::atan2( -m21L, std::sqrt( qL ) ), m20L > 0 ? rightL : -rightL, std::atan2( -m01L, m11L ) );
        // The cosine of the tilt vanishes: pan and roll are locked together
        // and the roll takes their combination from the first column, which
        // is then (cos, sin) of it.
        return degrees( m21L < 0 ? rightL : -rightL, 0.0, std::atan2( m10L, m00L ) );
    }
    throw ert_Error( "%s:\nunhandled convention '%i'",
                     "ets_Float3DVec vde_poseVec( const ets_Float3DMat& poseMatA, vde_EulerConvention conventionA )",
                     int32( conventionA ) );
}
