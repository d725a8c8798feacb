/*
 * Scores how closely two equally long landmark graphs coincide in the image plane, by weighing the
 * displacement of paired nodes against the smaller graph's spread. Nothing is aligned first, so a
 * shift or a change of scale lowers the score.
 */
#include "v_Tracker/PlainSim.h"

#include <cmath>

float vtr_plainSim( const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A )
{
    if( g1A.nodeCount() != g2A.nodeCount() )
        throw ert_Error( "%s:\ngraphs differ in size",
                         "float vtr_plainSim( const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A )" );
    const int32 nL = g1A.nodeCount();
    if( nL == 0 ) return 0;
    const ets_Float3DVec c1L = g1A.center();
    const ets_Float3DVec c2L = g2A.center();
    float aL = 0, bL = 0, dL = 0;
    const auto squareL = []( float xA, float yA ) { return xA * xA + yA * yA; };
    for( int32 kL = 0; kL < nL; ++kL )
    {
        const ets_Float3DVec& p1L = g1A.position( kL );
        const ets_Float3DVec& p2L = g2A.position( kL );
        aL += squareL( p1L.xE - c1L.xE, p1L.yE - c1L.yE );
        bL += squareL( p2L.xE - c2L.xE, p2L.yE - c2L.yE );
        dL += squareL( p1L.xE - p2L.xE, p1L.yE - p2L.yE );
    }
    const float r1L = std::sqrt( aL / float( nL ) );
    const float r2L = std::sqrt( bL / float( nL ) );
    const float rdL = std::sqrt( dL / float( nL ) );
    // Nodes (0,0), (2,0) against (1,0), (3,0) give spreads of 1 and a displacement of 1, hence 1 /
    // (1 + 1) = 0.5.
    const float mL = r1L < r2L ? r1L : r2L;
    // Written as a negation so that a NaN sum also returns 0.
    if( !( mL + rdL > 0 ) ) return 0;
    const float simL = mL / ( mL + rdL );
    // Infinite positions give inf / inf.
    return simL >= 0 && simL <= 1 ? simL : 0;
}
