/*
 * Checks the stored forms of vde_BoxParam and the rectangle it computes for a graph. The
 * parameters are written and read as text and binary, including version 1.00, which has no pose
 * offset, and refused input must leave the target as it was. The box tests start from graphs small
 * enough to work out by hand and end with a table of precomputed rectangles. From the node
 * positions come a mean and a radius r; scale, aspect ratio and the two offsets then size and
 * shift the box around that mean.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/Bytes.h"
#include "DetectorTest.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "fixtures/BoxFixtures.h"
#include "v_Detector/BoxParam.h"

namespace
{

class BoxParamTest : public DetectorTest
{
};

// The bounds of tolA are inclusive, so a tolerance of 0 asks for exact equality.
void expectRect( const ets_FloatRect& rectA, double minXA, double minYA, double maxXA, double maxYA, double tolA )
{
    EXPECT_NEAR( rectA.vecMinE.xE, minXA, tolA );
    EXPECT_NEAR( rectA.vecMinE.yE, minYA, tolA );
    EXPECT_NEAR( rectA.vecMaxE.xE, maxXA, tolA );
    EXPECT_NEAR( rectA.vecMaxE.yE, maxYA, tolA );
}

// Goes through the setters, so an aspect ratio that the setter refuses raises its error here
// already.
vde_BoxParam params( float ratioA, float scaleA, ets_Float2DVec offsetA, ets_Float3DVec poseOffsetA )
{
    vde_BoxParam paramL;
    paramL.aspectRatio( ratioA );
    paramL.scale( scaleA );
    paramL.offset( offsetA );
    paramL.poseOffset( poseOffsetA );
    return paramL;
}

} // namespace

TEST_F( BoxParamTest, StoredFormsByteForByte )
{
    const vde_BoxParam paramL = params( 0.8f, 1.25f, ets_Float2DVec( 0.5f, -0.25f ), ets_Float3DVec( 0, 0.125f, 1 ) );
    EXPECT_EQ( writeToString( paramL, esm_IO_ASCII ), "vde_BoxParam 1.01\n"
                                                      "aspect ratio = 0.8\n"
                                                      "scale =        1.25\n"
                                                      "offset =       ( 0.5, -0.25 )\n"
                                                      "pose offset =  ( 0, 0.125, 1 )\n" );
    // After the header come the version as an integer, 1.01 being stored as 101, and seven floats:
    // aspect ratio, scale, two for the offset and three for the pose offset.
    const std::string binaryL = header( 0x41F00C ) + le< int32 >( 101 ) + le( 0.8f ) + le( 1.25f ) + le( 0.5f ) +
                                le( -0.25f ) + le( 0.0f ) + le( 0.125f ) + le( 1.0f );
    EXPECT_EQ( writeToString( paramL, esm_IO_BINARY ), binaryL );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        vde_BoxParam readL;
        readInto( readL, writeToString( paramL, modeL ), modeL );
        // Both modes are compared in binary. 0.8 has no exact float form, so this also shows that
        // the text form brings back the same bits.
        EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), binaryL );
    }
}

TEST_F( BoxParamTest, ReadsBracesOptionalPoseOffsetAndVersion100 )
{
    // poseOffsetZ is the value expected after reading: 4 where the data holds a pose offset, 0
    // where it does not.
    struct Case
    {
        const char* what;
        std::string data;
        esm_IOType mode;
        float poseOffsetZ;
    };
    const std::vector< Case > casesL = {
        { "braces", "vde_BoxParam 1.01 { aspect ratio = 2 scale = 3 offset = ( 1, 1 ) pose offset = ( 0, 0, 4 ) }",
          esm_IO_ASCII, 4 },
        { "no pose offset", "vde_BoxParam 1.01 aspect ratio = 2 scale = 3 offset = ( 1, 1 )", esm_IO_ASCII, 0 },
        { "text 1.00", "vde_BoxParam 1.00 { aspect ratio = 2 scale = 3 offset = ( 1, 1 ) }", esm_IO_ASCII, 0 },
        { "binary 1.00", header( 0x41F00C ) + le< int32 >( 100 ) + le( 2.0f ) + le( 3.0f ) + le( 1.0f ) + le( 1.0f ),
          esm_IO_BINARY, 0 },
    };
    for( const Case& caseL : casesL )
    {
        // Filled with fives so that a field the reader skips shows up. A missing pose offset must
        // become zero and not keep the earlier 5.
        vde_BoxParam readL = params( 5, 5, ets_Float2DVec( 5, 5 ), ets_Float3DVec( 5, 5, 5 ) );
        readInto( readL, caseL.data, caseL.mode );
        EXPECT_EQ( readL.aspectRatio(), 2 ) << caseL.what;
        EXPECT_EQ( readL.scale(), 3 ) << caseL.what;
        EXPECT_EQ( readL.offset().yE, 1 ) << caseL.what;
        EXPECT_EQ( readL.poseOffset().zE, caseL.poseOffsetZ ) << caseL.what;
        EXPECT_EQ( readL.poseOffset().xE, 0 ) << caseL.what;
    }
    vde_BoxParam readL;
    // An opening brace makes the closing one mandatory; the same fields without braces are
    // accepted above.
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vde_BoxParam 1.01 { aspect ratio = 2 scale = 3 offset = ( 1, 1 )",
                                            esm_IO_ASCII ); } ),
               "(no error)" );
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vde_BoxParam 1.01 aspect ratio = 2 offset = ( 1, 1 )",
                                            esm_IO_ASCII ); } )
                   .find( "expected 'scale ='" ),
               std::string::npos );
}

TEST_F( BoxParamTest, AspectRatioMustBePositiveAndFinite )
{
    const float nanL = std::numeric_limits< float >::quiet_NaN();
    const float infL = std::numeric_limits< float >::infinity();
    // NaN compares false with everything, so a check for values at or below zero would let it
    // pass, and infinity needs a check of its own. Negative zero equals zero and is refused like
    // it.
    for( float ratioL : { 0.0f, -0.0f, -1.0f, nanL, infL, -infL } )
    {
        vde_BoxParam paramL = params( 2, 3, ets_Float2DVec( 1, 1 ), ets_Float3DVec( 1, 1, 1 ) );
        EXPECT_NE( errorText( [ & ] { paramL.aspectRatio( ratioL ); } ).find( "is not a positive finite number" ),
                   std::string::npos )
            << ratioL;
        // Only the aspect ratio is bad in this record. The other fields are valid and mostly
        // differ from those in paramL, so a reader that stored them before checking would be
        // noticed below.
        const std::string binaryL = header( 0x41F00C ) + le< int32 >( 101 ) + le( ratioL ) + le( 1.0f ) + le( 0.0f ) +
                                    le( 0.0f ) + le( 0.0f ) + le( 0.0f ) + le( 0.0f );
        EXPECT_NE( errorText( [ & ] { readInto( paramL, binaryL, esm_IO_BINARY ); } ).find( "aspect ratio" ),
                   std::string::npos )
            << ratioL;
        // Refused data changes nothing.
        EXPECT_EQ( paramL.aspectRatio(), 2 );
        // The refused record holds scale 1 and pose offset 0, so 3 and 1 are the values from
        // before the read.
        EXPECT_EQ( paramL.scale(), 3 );
        EXPECT_EQ( paramL.poseOffset().zE, 1 );
    }
    vde_BoxParam paramL;
    EXPECT_NE( errorText( [ & ] { readInto( paramL, "vde_BoxParam 1.01 aspect ratio = 0 scale = 1 offset = ( 0, 0 )",
                                            esm_IO_ASCII ); } ),
               "(no error)" );
}

TEST_F( BoxParamTest, BoxesOfSmallGraphs )
{
    // No nodes: the empty rectangle at the origin.
    expectRect( params( 2, 3, ets_Float2DVec( 1, 1 ), ets_Float3DVec( 1, 1, 1 ) ).box( egp_SpatialGraph() ), 0, 0, 0,
                0, 0 );
    // One node: r = 0, a rectangle without size at the node.
    expectRect( params( 2, 3, ets_Float2DVec( 1, 1 ), ets_Float3DVec( 1, 1, 1 ) ).box( graphOf( { { 0, 7, -4, 9 } } ) ), 7,
                -4, 7, -4, 0 );
    // Default parameters: a square of side r around the node mean. Nodes at
    // (0, 0, 0), (6, 0, 0), (0, 6, 0), (6, 6, 0): mean (3, 3), r = sqrt(18).
    const egp_SpatialGraph squareL = graphOf( { { 0, 0, 0, 0 }, { 1, 6, 0, 0 }, { 2, 0, 6, 0 }, { 3, 6, 6, 0 } } );
    // Each node lies sqrt( 9 + 9 ), about 4.243, from the mean. The default box therefore runs
    // from 0.879 to 5.121 on both axes.
    const double rL = std::sqrt( 18.0 );
    expectRect( vde_BoxParam().box( squareL ), 3 - rL / 2, 3 - rL / 2, 3 + rL / 2, 3 + rL / 2, 1e-5 );
    // Aspect ratio 2, scale 2, offset (0.5, 0): s = 2r, width 4r, height r,
    // centre moved right by r.
    expectRect( params( 2, 2, ets_Float2DVec( 0.5f, 0 ), ets_Float3DVec() ).box( squareL ), 3 + rL - 2 * rL,
                3 - rL / 2, 3 + rL + 2 * rL, 3 + rL / 2, 1e-5 );
    // The pose offset turns with the principal matrix: a quarter turn about
    // z maps (0.5, 0, 0) to (0, 0.5, 0).
    egp_SpatialGraph turnedL = squareL;
    // A copy is turned, so squareL keeps its own matrix. The nine values are given row by row.
    turnedL.principalMatE = ets_Float3DMat( 0, -1, 0, 1, 0, 0, 0, 0, 1 );
    // The turned offset moves the centre up by r / 2, so y runs from 3 to about 7.243 while x
    // stays as in the default box. The z offset of 7 must have no effect.
    expectRect( params( 1, 1, ets_Float2DVec(), ets_Float3DVec( 0.5f, 0, 7 ) ).box( turnedL ), 3 - rL / 2,
                3 + rL / 2 - rL / 2, 3 + rL / 2, 3 + rL / 2 + rL / 2, 1e-5 );
}

TEST_F( BoxParamTest, BoxesMatchNumpyOnRandomGraphs )
{
    for( const vde_BoxFixture& fixtureL : boxFixtures )
    {
        egp_SpatialGraph graphL;
        // Positions lie flat in the fixture, three floats to a node: node 2 starts at index 6.
        for( int32 iL = 0; iL < fixtureL.nodes; ++iL )
            graphL.newNode().positionE = ets_Float3DVec( fixtureL.positions[ 3 * iL ], fixtureL.positions[ 3 * iL + 1 ],
                                                         fixtureL.positions[ 3 * iL + 2 ] );
        const float* pL = fixtureL.principal;
        graphL.principalMatE = ets_Float3DMat( pL[ 0 ], pL[ 1 ], pL[ 2 ], pL[ 3 ], pL[ 4 ], pL[ 5 ], pL[ 6 ], pL[ 7 ], pL[ 8 ] );
        // Set through the same setters as in the other tests, so a fixture needs a positive finite
        // aspect ratio.
        const vde_BoxParam paramL =
            params( fixtureL.aspect, fixtureL.scale, ets_Float2DVec( fixtureL.offset[ 0 ], fixtureL.offset[ 1 ] ),
                    ets_Float3DVec( fixtureL.poseOffset[ 0 ], fixtureL.poseOffset[ 1 ], fixtureL.poseOffset[ 2 ] ) );
        // Sums in float over coordinates of a few hundred pixels.
        expectRect( paramL.box( graphL ), fixtureL.rect[ 0 ], fixtureL.rect[ 1 ], fixtureL.rect[ 2 ], fixtureL.rect[ 3 ],
                    2e-3 );
    }
}
