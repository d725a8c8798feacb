/*
 * Runs a table of graph pairs through vtr_plainSim and compares the score with a value worked out
 * by hand. Nodes are paired by their place in the list, so ids and z are varied to show that they
 * have no effect. A last check expects an error for graphs of unequal size.
 */
#include "v_Tracker/PlainSim.h"

#include <cmath>
#include <limits>

#include "TrackerTest.h"
#include "support/ErrorText.h"

namespace
{

using PlainSimTest = TrackerTest;

} // namespace

TEST_F( PlainSimTest, PairsByListPosition )
{
    // The centre is ( 1, 0 ) and both nodes lie 1 from it, which gives the 1 in the expected
    // fractions: 1 / ( 1 + rd ).
    const egp_SpatialGraph pairL = graphOf( { { 0, 0, 0, 0 }, { 1, 2, 0, 0 } } );
    const float infL = std::numeric_limits< float >::infinity();
    const struct
    {
        const char* what;
        egp_SpatialGraph g1, g2;
        float expected;
    } casesL[] = {
        { "a graph with itself", pairL, pairL, 1 },
        { "no nodes", egp_SpatialGraph(), egp_SpatialGraph(), 0 },
        { "all nodes at one point", graphOf( { { 0, 3, 3, 0 }, { 1, 3, 3, 0 } } ),
          graphOf( { { 0, 3, 3, 0 }, { 1, 3, 3, 0 } } ), 0 },
        // Both nodes one up: r1 = r2 = 1, rd = 1.
        { "moved by one", pairL, graphOf( { { 0, 0, 1, 0 }, { 1, 2, 1, 0 } } ), 0.5f },
        // Twice the size: m = 1, rd = sqrt( 4 / 2 ).
        { "twice the size", pairL, graphOf( { { 0, 0, 0, 0 }, { 1, 4, 0, 0 } } ), float( 1 / ( 1 + std::sqrt( 2.0 ) ) ) },
        // The same nodes in the other order: rd = 2.
        { "the same nodes swapped", pairL, graphOf( { { 1, 2, 0, 0 }, { 0, 0, 0, 0 } } ), 1.0f / 3 },
        { "ids do not count", pairL, graphOf( { { 7, 0, 0, 0 }, { -3, 2, 0, 0 } } ), 1 },
        { "z does not count", pairL, graphOf( { { 0, 0, 0, 5 }, { 1, 2, 0, -9 } } ), 1 },
        { "an infinite position", pairL, graphOf( { { 0, 0, 0, 0 }, { 1, infL, 0, 0 } } ), 0 },
    };
    for( const auto& caseL : casesL )
    {
        // Swapping the arguments must not change the score. A NaN would fail here too, so the
        // infinite position has to yield a real 0.
        EXPECT_FLOAT_EQ( vtr_plainSim( caseL.g1, caseL.g2 ), caseL.expected ) << caseL.what;
        EXPECT_FLOAT_EQ( vtr_plainSim( caseL.g2, caseL.g1 ), caseL.expected ) << caseL.what;
    }
    EXPECT_EQ( errorText( [ & ] { vtr_plainSim( pairL, egp_SpatialGraph() ); } ),
               "ert_Error float vtr_plainSim( const egp_SpatialGraph& g1A, const egp_SpatialGraph& g2A ):\ngraphs "
               "differ in size" );
}
