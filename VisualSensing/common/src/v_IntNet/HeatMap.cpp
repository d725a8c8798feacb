/*
 * Reads a network's output as heat maps, one per row, and turns them into coordinate estimates and
 * an activity. Both soft-argmax overloads run the same row loop and differ in how they make an
 * element a non-negative weight. The estimates then go through vin_scaleEstimates and the returned
 * total through vin_heatMapActivity. Scaling has to come first, because it can throw and the
 * activity step already changes the way point.
 */
#include "v_IntNet/HeatMap.h"

#include <cmath>

namespace
{

// One pass over the rows; valueA( row pointer, column ) gives the weight
// before the zero test.
template< class T, class Value >
double softArgmaxRows( const T* pixelsA, int32 widthA, int32 heightA, float groundActA, ets_FloatVec& resultA,
                       Value valueA )
{
    resultA.size( heightA );
    // The divisor is held at 1 or more, so a single column does not divide by zero. Width 5 gives
    // step 0.5 and the positions -1, -0.5, 0, 0.5, 1.
    const double stepL = 2.0 / double( widthA - 1 > 1 ? widthA - 1 : 1 );
    const double firstL = widthA >= 2 ? -1.0 : 0.0;
    double totalL = 0;
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        const T* rowL = pixelsA + int64( rL ) * widthA;
        double sumL = groundActA;
        double accL = 0;
        double tL = firstL;
        for( int32 cL = 0; cL < widthA; ++cL )
        {
            const double vL = valueA( rowL, cL );
            accL += tL * vL;
            sumL += vL;
            tL += stepL;
        }
        // Weights 1 and 3 in two columns with ground act 0 give (-1 + 3) / 4 = 0.5. The test
        // avoids a division by zero for a row without any weight.
        resultA[ rL ] = float( sumL > 0 ? accL / sumL : accL );
        totalL += sumL;
    }
    return totalL;
}

} // namespace

double vin_softArgmax( const vin_Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA )
{
    return softArgmaxRows( imageA.data(), imageA.width(), imageA.height(), groundActA, resultA,
                           [ zeroActA ]( const float* rowA, int32 cA ) {
                               const float vL = rowA[ cA ] - zeroActA;
                               return double( vL < 0.0f ? 0.0f : vL );
                           } );
}

double vin_softArgmax( const vin_Int8Image& imageA, float zeroActA, float groundActA, ets_FloatVec& resultA )
{
    const double scaleL = std::ldexp( 1.0, imageA.expE );
    const double zeroL = zeroActA;
    return softArgmaxRows( imageA.data(), imageA.width(), imageA.height(), groundActA, resultA,
                           [ scaleL, zeroL ]( const int8* rowA, int32 cA ) {
                               const double vL = double( rowA[ cA ] ) * scaleL - zeroL;
                               return vL < 0.0 ? 0.0 : vL;
                           } );
}

void vin_scaleEstimates( ets_FloatVec& estimatesA, const ets_FloatVec& diagA, const ets_FloatVec& offsA,
                         const char* signatureA )
{
    const int32 nL = estimatesA.size();
    // Arrays longer than the estimates are accepted and their surplus entries ignored.
    if( diagA.size() > 0 && diagA.size() < nL )
        throw ert_Error( "%s:\ndiag holds %i entries for %i estimates", signatureA, diagA.size(), nL );
    if( offsA.size() > 0 && offsA.size() < nL )
        throw ert_Error( "%s:\noffs holds %i entries for %i estimates", signatureA, offsA.size(), nL );
    float* eL = estimatesA.data();
    if( diagA.size() > 0 )
        for( int32 iL = 0; iL < nL; ++iL ) eL[ iL ] *= diagA[ iL ];
    if( offsA.size() > 0 )
        for( int32 iL = 0; iL < nL; ++iL ) eL[ iL ] += offsA[ iL ];
}

int32 vin_heatMapActivity( double totalA, float wpaSclA, float rejThrA, vlf_WayPoint& wayPointA )
{
    const double aL = double( wayPointA.activityE ) + totalA * double( wpaSclA );
    wayPointA.activityE = float( aL );
    wayPointA.statusE = aL > double( rejThrA ) ? 0 : -1;
    // Activity 3 against threshold 2 adds 1.5. A threshold of 0 or below cannot serve as divisor,
    // so such a stage adds 1.
    wayPointA.confidenceE = float( wayPointA.confidenceE + ( rejThrA > 0.0f ? aL / double( rejThrA ) : 1.0 ) );
    return wayPointA.statusE;
}
