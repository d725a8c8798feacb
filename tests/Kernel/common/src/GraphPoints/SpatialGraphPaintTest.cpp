// Painting of spatial graphs through a recording target, and the import of
// depth against a ring walk written here.

#include "GraphPoints/SpatialGraph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Basic/TypedArr.h"
#include "GraphPoints/ObjGraph.h"
#include "GraphTest.h"
#include "Image/ByteImage.h"
#include "Image/ClassRegistry.h"
#include "Image/FloatImage.h"
#include "Image/RGBByteImage.h"
#include "support/ErrorText.h"
#include "support/RecordingGraphics.h"
#include "support/WarningCapture.h"

namespace
{

// gtest calls SetUp before each test, so eim_init runs once per test in the same process and must
// bear being called again. The base set-up goes first.
class SpatialGraphPaintTest : public GraphTest
{
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        eim_init();
    }
};

using Log = std::vector< std::string >;

// A target whose clone is not a painting target.
class OddGraphics : public RecordingTestGraphics
{
public:
    // The pointer takes over an integer array, which is an object but not an egr_Graphics. A
    // caller that needs a painting target therefore fails when it converts the result, and the
    // error names 'ebs_IntArr*'.
    ebs_ObjectPtr clone() const override
    {
        ebs_ObjectPtr ptrL;
        ptrL.adopt( new ebs_IntArr() );
        return ptrL;
    }
};

// The log of one painting of a graph.
Log painted( const std::function< void( const egr_Graphics& ) >& paintA )
{
    // Only the original target is asked for its log, yet the expected entries end in "on clone 1".
    // The log of the original therefore also holds what its clones record, in the order of the
    // calls.
    RecordingTestGraphics graphicsL;
    paintA( graphicsL );
    return graphicsL.log();
}

// Four nodes on the corners of a 16 x 16 square, one of each colour (bit
// 0x1 wins over 0x2), joined around three sides.
egp_SpatialGraph colouredSquare()
{
    // The first node carries both 0x1 and 0x2 to pin down which bit decides. In node order the
    // colours come out red, yellow, magenta and green. The side between nodes 0 and 2 stays open,
    // so a drawn fourth line would show as an error.
    return spatialGraph( { { 1, 0, 0, 0, 0x3u },
                           { 2, 16, 0, 0, 0x2u },
                           { 3, 0, 16, 0, 0xC0000000u },
                           { 4, 16, 16, 0, 0x80000000u } },
                         { { 0, 1 }, { 1, 3 }, { 3, 2 } } );
}

// This doubles as a printf format: the two %d take the truncated width and height of the bounding
// box. Its wording must match the warning exactly, because the captured text is compared as a
// whole.
const char* const degenerateS = "egp_SpatialGraph::paint( const egr_Graphics&, int32, int32, int32, bool ): width (%d) "
                                "or height (%d) of bounding box illegal, unable to expand";

std::string degenerate( int32 wA, int32 hA )
{
    char textL[ 256 ];
    std::snprintf( textL, sizeof( textL ), degenerateS, wA, hA );
    return textL;
}

} // namespace

// Each expected log is the complete sequence of calls, so an extra, missing or reordered call
// fails the case.
TEST_F( SpatialGraphPaintTest, PaintsEdgesThenNodesOnTheCloneInTheirColours )
{
    // Worked by hand. The line's area is 0: markers of size 1; floor( v +
    // 0.5 ) takes -2.5 to -2 and 7.5 to 8. The square's area over its four
    // nodes is 64: 0.25 sqrt( 64 ) = 2. One node: size 1, -0.5 goes to 0.
    const egp_SpatialGraph lineL = spatialGraph( { { 1, -2.5f, 5, 0 }, { 2, 7.5f, 5, 0 } }, { { 0, 1 } } );
    // The group word holds 0x40000000 as well as 0x1, and the mark is red, so 0x1 wins here too.
    // The x of 3.5 goes to floor( 4.0 ) = 4; with the offset ( -4, 2 ) the mark lands on ( 0, 2 ).
    const egp_SpatialGraph oneL = spatialGraph( { { 9, 3.5f, -0.5f, 7, 0x40000001u } } );
    const egp_SpatialGraph squareL = colouredSquare();
    // The callable picks the overload under test, so one table covers the offset, vector, box and
    // rectangle forms. The lambdas hold references to the graphs above, which must outlive the
    // table.
    struct Case
    {
        const char* name;
        std::function< void( const egr_Graphics& ) > paint;
        Log log;
    };
    // The order is fixed: clone, line colour, all edges, then for each node its colour followed by
    // its mark. The line colour is set even when there are no edges, and the node colour is set
    // again when it has not changed. In the rectangle case the width is 59 - ( -5 ) = 64, and the
    // height of 16 gives a vertical scale of 15 / 15 = 1, so y stays 16.
    const Case casesL[] = {
        { "horizontal line at (10, 20)",
          [ & ]( const egr_Graphics& gA ) { lineL.paint( gA, 10, 20 ); },
          { "clone 1 of original", "color 0 64 192 on clone 1", "line 8 25 18 25 in 0 64 192 on clone 1",
            "color 0 255 0 on clone 1", "mark 8 25 1 in 0 255 0 on clone 1", "color 0 255 0 on clone 1",
            "mark 18 25 1 in 0 255 0 on clone 1" } },
        { "one node at its own place",
          [ & ]( const egr_Graphics& gA ) { oneL.paint( gA ); },
          { "clone 1 of original", "color 0 64 192 on clone 1", "color 255 0 0 on clone 1",
            "mark 4 0 1 in 255 0 0 on clone 1" } },
        { "one node at an offset vector",
          [ & ]( const egr_Graphics& gA ) { oneL.paint( gA, ets_Int2DVec( -4, 2 ) ); },
          { "clone 1 of original", "color 0 64 192 on clone 1", "color 255 0 0 on clone 1",
            "mark 0 2 1 in 255 0 0 on clone 1" } },
        { "groups in their colours",
          [ & ]( const egr_Graphics& gA ) { squareL.paint( gA, 0, 0 ); },
          { "clone 1 of original", "color 0 64 192 on clone 1", "line 0 0 16 0 in 0 64 192 on clone 1",
            "line 16 0 16 16 in 0 64 192 on clone 1", "line 16 16 0 16 in 0 64 192 on clone 1",
            "color 255 0 0 on clone 1", "mark 0 0 2 in 255 0 0 on clone 1", "color 255 255 0 on clone 1",
            "mark 16 0 2 in 255 255 0 on clone 1", "color 255 0 255 on clone 1", "mark 0 16 2 in 255 0 255 on clone 1",
            "color 0 255 0 on clone 1", "mark 16 16 2 in 0 255 0 on clone 1" } },
        // Into a box of 65 x 33 at (100, 200): scales 64 / 15 and 32 / 15, so
        // 16 goes to 68.27 and 34.13; markers of size 2.
        { "groups into a box 65 wide",
          [ & ]( const egr_Graphics& gA ) { squareL.paint( gA, 100, 200, 65, 33 ); },
          { "clone 1 of original", "color 0 64 192 on clone 1", "line 100 200 168 200 in 0 64 192 on clone 1",
            "line 168 200 168 234 in 0 64 192 on clone 1", "line 168 234 100 234 in 0 64 192 on clone 1",
            "color 255 0 0 on clone 1", "mark 100 200 2 in 255 0 0 on clone 1", "color 255 255 0 on clone 1",
            "mark 168 200 2 in 255 255 0 on clone 1", "color 255 0 255 on clone 1",
            "mark 100 234 2 in 255 0 255 on clone 1", "color 0 255 0 on clone 1",
            "mark 168 234 2 in 0 255 0 on clone 1" } },
        // 64 wide: scale 63 / 15, 16 goes to 67.2; markers of size 1. The
        // rectangle form forwards corner and size.
        { "groups into a box 64 wide",
          [ & ]( const egr_Graphics& gA ) { squareL.paint( gA, ets_IntRect( -5, 0, 59, 16 ) ); },
          { "clone 1 of original", "color 0 64 192 on clone 1", "line -5 0 62 0 in 0 64 192 on clone 1",
            "line 62 0 62 16 in 0 64 192 on clone 1", "line 62 16 -5 16 in 0 64 192 on clone 1",
            "color 255 0 0 on clone 1", "mark -5 0 1 in 255 0 0 on clone 1", "color 255 255 0 on clone 1",
            "mark 62 0 1 in 255 255 0 on clone 1", "color 255 0 255 on clone 1", "mark -5 16 1 in 255 0 255 on clone 1",
            "color 0 255 0 on clone 1", "mark 62 16 1 in 0 255 0 on clone 1" } },
        // No nodes: no marker size to compute, no clone, nothing drawn.
        { "empty graph", []( const egr_Graphics& gA ) { egp_SpatialGraph().paint( gA, 3, 4 ); }, {} },
    };
    // The capture lives for one pass of the loop, so a warning is charged to the case that caused
    // it. None of these paintings may warn, not even that of the empty graph.
    for( const Case& caseL : casesL )
    {
        WarningCapture warningsL;
        EXPECT_EQ( painted( caseL.paint ), caseL.log ) << caseL.name;
        EXPECT_TRUE( warningsL.texts().empty() ) << caseL.name;
    }
}

// The box form scales by ( wanted size - 1 ) / ( own size - 1 ), so an own width or height of 1
// would divide by zero and is refused just like 0. Refusal here means a warning with the truncated
// sizes, not an error.
TEST_F( SpatialGraphPaintTest, BoxPaintingOfAFlatGraphWarnsAndDrawsNothing )
{
    struct Case
    {
        const char* name;
        egp_SpatialGraph graph;
        std::string warning;
    };
    // For the horizontal line the heights 5 and 5.9 both truncate to 5, which gives 0, while the
    // width is 7 - ( -2 ) = 9. The graph without nodes warns here with 0 and 0, although painting
    // it at an offset is silent.
    const Case casesL[] = {
        // The box truncated toward zero: -2.5 to -2, 7.5 to 7.
        { "horizontal line", spatialGraph( { { 1, -2.5f, 5, 0 }, { 2, 7.5f, 5.9f, 0 } } ), degenerate( 9, 0 ) },
        { "vertical pair one apart", spatialGraph( { { 1, 0, 0, 0 }, { 2, 1, 30, 0 } } ), degenerate( 1, 30 ) },
        { "one node", spatialGraph( { { 1, 3, 4, 0 } } ), degenerate( 0, 0 ) },
        { "no nodes", egp_SpatialGraph(), degenerate( 0, 0 ) },
    };
    for( const Case& caseL : casesL )
    {
        WarningCapture warningsL;
        // An empty log means that not even a clone was made: the size check comes before the
        // target is touched.
        EXPECT_EQ( painted( [ & ]( const egr_Graphics& gA ) { caseL.graph.paint( gA, 0, 0, 100, 100 ); } ), Log{} )
            << caseL.name;
        // Comparing with a list of one text also proves that the warning is given once, not once
        // per direction.
        EXPECT_EQ( warningsL.texts(), Log{ caseL.warning } ) << caseL.name;
    }
}

TEST_F( SpatialGraphPaintTest, TargetsThatCannotBeClonedAndObjectGraphs )
{
    OddGraphics oddL;
    const egp_SpatialGraph squareL = colouredSquare();
    // The refusal arises where the clone is assigned to a graphics pointer, so the text names that
    // operator and not paint. Both the offset and the box form must get this far, which needs a
    // graph with nodes and a box that can be expanded.
    const std::string refusalL = "ert_Error egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): "
                                 "cannot convert class 'ebs_IntArr*' to 'egr_Graphics*'";
    EXPECT_EQ( errorText( [ & ] { squareL.paint( oddL, 0, 0 ); } ), refusalL );
    EXPECT_EQ( errorText( [ & ] { squareL.paint( oddL, 0, 0, 10, 10 ); } ), refusalL );
    EXPECT_TRUE( oddL.log().empty() );

    // An object graph paints as a spatial graph at an offset; into a box it
    // cannot.
    egp_ObjGraph objL;
    // The object graph takes over the nodes and edges of the square, so both graphs must leave
    // identical logs at the same offset.
    objL = squareL;
    EXPECT_EQ( painted( [ & ]( const egr_Graphics& gA ) { objL.paint( gA, 1, 2 ); } ),
               painted( [ & ]( const egr_Graphics& gA ) { squareL.paint( gA, 1, 2 ); } ) );
    RecordingTestGraphics graphicsL;
    // Both calls expect the error of the form with four integers, which shows that the rectangle
    // form ends up there for an object graph as well.
    for( auto paintL : { std::function< void() >( [ & ] { objL.paint( graphicsL, 0, 0, 50, 50 ); } ),
                         std::function< void() >( [ & ] { objL.paint( graphicsL, ets_IntRect( 0, 0, 50, 50 ) ); } ) } )
        EXPECT_EQ( errorText( paintL ),
                   "ert_NotImplementedError egp_ObjGraph::paint( const egr_Graphics&, int32, int32, int32, int32 ): not "
                   "implemented" );
    EXPECT_TRUE( graphicsL.log().empty() );
}

namespace
{

// The depth at a node as the ring walk defines it, visiting every pixel of
// every ring whether inside or not.
template< class Image >
float ringWalk( const Image& imageA, float xA, float yA, float factorA, int32 minA )
{
    // The centre is held in 64 bits, so adding ring offsets to it cannot overflow for nodes near
    // the image.
    const int64 cxL = int64( xA ); // toward zero
    const int64 cyL = int64( yA );
    float sumL = 0.0f;
    int32 countL = 0;
    // The loop has no upper bound of its own. It ends when enough pixels are found or when a whole
    // ring lies outside. A centre outside the image already ends it at ring 0 with the result 0,
    // even if pixels are close by.
    for( int64 rL = 0;; ++rL )
    {
        bool insideL = false;
        // Pixels are taken row by row, left to right. Float sums depend on the order of adding,
        // and the tests compare for exact equality, so this order matters.
        for( int64 dyL = -rL; dyL <= rL; ++dyL )
            for( int64 dxL = -rL; dxL <= rL; ++dxL )
            {
                // For ring 0 the single offset equals -rL and passes, so the centre pixel itself
                // is counted.
                if( dyL != -rL && dyL != rL && dxL != -rL && dxL != rL ) continue; // not on the ring
                const int64 xL = cxL + dxL;
                const int64 yL = cyL + dyL;
                if( xL < 0 || xL >= imageA.width() || yL < 0 || yL >= imageA.height() ) continue;
                // This is set before the value is looked at: a ring of zeros inside the image must
                // not stop the search, only a ring with no pixel inside.
                insideL = true;
                const float vL = float( imageA.row( int32( yL ) )[ xL ] );
                if( vL == 0.0f ) continue;
                sumL += vL;
                ++countL;
            }
        // The count is checked only after a full ring, so more pixels than asked for may enter the
        // mean. With a minimum of 1 and two non-zero pixels on the same ring, both are averaged.
        if( countL >= minA || !insideL ) break;
    }
    // The early 0 avoids 0 / 0 and also keeps the factor out, since zero times infinity would be
    // NaN.
    return countL == 0 ? 0.0f : ( sumL / float( countL ) ) * factorA;
}

// A random graph of nodes in and around a w x h image.
egp_SpatialGraph nodesAround( std::mt19937& randomA, int32 wA, int32 hA, int32 countA )
{
    // The margin of 3 on each side puts some nodes outside the image, where the expected depth is
    // 0. Nodes start with a z of -1, so a depth that was not written does not pass for such a 0.
    std::uniform_real_distribution< float > xL( -3.0f, float( wA ) + 3.0f );
    std::uniform_real_distribution< float > yL( -3.0f, float( hA ) + 3.0f );
    egp_SpatialGraph graphL;
    for( int32 iL = 0; iL < countA; ++iL ) graphL.newNode().positionE = ets_Float3DVec( xL( randomA ), yL( randomA ), -1 );
    return graphL;
}

} // namespace

// The fixed seed repeats the same rounds on every run with a given library. Sixty rounds of 8
// nodes give 480 comparisons for each of the two image types.
TEST_F( SpatialGraphPaintTest, DepthImportMatchesTheRingWalkOnSparseImages )
{
    std::mt19937 randomL( 20240611 );
    std::uniform_int_distribution< int32 > sideL( 1, 19 );
    std::uniform_int_distribution< int32 > minL( 1, 12 );
    std::uniform_real_distribution< float > densityL( 0.0f, 0.3f );
    std::uniform_real_distribution< float > unitL( 0.0f, 1.0f );
    int32 nonZeroL = 0;
    for( int32 roundL = 0; roundL < 60; ++roundL )
    {
        const int32 wL = sideL( randomL );
        const int32 hL = sideL( randomL );
        const float densityValueL = densityL( randomL );
        eim_ByteImage byteL( wL, hL );
        eim_FloatImage floatL( wL, hL );
        for( int32 yL = 0; yL < hL; ++yL )
            for( int32 xL = 0; xL < wL; ++xL )
            {
                // One draw decides for both images, so they have the same non-zero pixels but
                // unrelated values.
                const bool setL = unitL( randomL ) < densityValueL;
                // A set pixel is at least 1, because a 0 would count as empty. The scaled draw
                // adds at most 254, so the sum fits a byte.
                byteL.row( yL )[ xL ] = uint8( setL ? 1 + int32( unitL( randomL ) * 254.0f ) : 0 );
                // Values run from -20 to 80, so negative pixels have to count as non-zero too and
                // may cancel others in the sum.
                floatL.row( yL )[ xL ] = setL ? unitL( randomL ) * 100.0f - 20.0f : 0.0f;
            }
        const int32 minCountL = minL( randomL );
        const float factorL = roundL % 2 == 0 ? 0.5f : -3.0f;
        egp_SpatialGraph graphL = nodesAround( randomL, wL, hL, 8 );
        // The copy is taken before the first import, so both graphs start from the same positions.
        egp_SpatialGraph floatGraphL( graphL );
        graphL.import( byteL, factorL, minCountL );
        floatGraphL.import( floatL, factorL, minCountL );
        for( int32 iL = 0; iL < graphL.nodeCount(); ++iL )
        {
            const ets_Float3DVec& pL = graphL.position( iL );
            SCOPED_TRACE( "round " + std::to_string( roundL ) + " node " + std::to_string( iL ) );
            // The walk starts from the x and y read back after the import, and the floats are
            // compared exactly, without a tolerance.
            EXPECT_EQ( pL.zE, ringWalk( byteL, pL.xE, pL.yE, factorL, minCountL ) );
            EXPECT_EQ( floatGraphL.position( iL ).zE, ringWalk( floatL, pL.xE, pL.yE, factorL, minCountL ) );
            EXPECT_EQ( floatGraphL.position( iL ).xE, pL.xE ); // x and y stay
            nonZeroL += pL.zE != 0.0f ? 1 : 0;
        }
    }
    EXPECT_GT( nonZeroL, 100 ); // the images are not all empty
}

TEST_F( SpatialGraphPaintTest, DepthImportCasesAndRefusals )
{
    // 5 x 4 bytes: one pixel 200 at (1, 1), 40 and 60 on ring 2 of (3, 2).
    eim_ByteImage imageL( 5, 4 );
    for( int32 yL = 0; yL < 4; ++yL )
        for( int32 xL = 0; xL < 5; ++xL ) imageL.row( yL )[ xL ] = 0;
    imageL.row( 1 )[ 1 ] = 200;
    imageL.row( 0 )[ 4 ] = 40;
    imageL.row( 3 )[ 0 ] = 60;
    struct Case
    {
        const char* name;
        float x, y;
        int32 minCount;
        float z;
    };
    // The expected z includes the factor 0.5. From ( 3, 2 ) with a minimum of 2 it is ( 40 + 200 )
    // / 2 * 0.5 = 60; with 9 the 60 joins in and it is 300 / 3 * 0.5 = 50, although only three
    // pixels were found. An x of 5 is the first column beyond the width.
    const Case casesL[] = {
        { "over a non-zero pixel", 1.9f, 1.2f, 1, 100.0f },
        // Toward zero: -0.7 is column 0, ring 1 holds (1, 1).
        { "truncated toward zero", -0.7f, 0.3f, 1, 100.0f },
        // Ring 1 of (3, 2) is empty, ring 2 holds 40 and 200: enough for 2;
        // for 9 ring 3 adds 60 and ring 4 lies outside.
        { "stops once enough are found", 3.0f, 2.0f, 2, 60.0f },
        { "gathers to the border", 3.0f, 2.0f, 9, 50.0f },
        { "outside: ring 0 is outside", 5.0f, 1.0f, 1, 0.0f },
        { "outside above", 2.0f, -1.0f, 1, 0.0f },
    };
    for( const Case& caseL : casesL )
    {
        // The node starts at z = 7, so an expected 0 shows that the import writes the depth of
        // nodes outside the image as well.
        egp_SpatialGraph graphL = spatialGraph( { { 0, caseL.x, caseL.y, 7 } } );
        graphL.import( imageL, 0.5f, caseL.minCount );
        EXPECT_EQ( graphL.position( 0 ).zE, caseL.z ) << caseL.name;
        // This ties the ring walk to the numbers worked by hand, so the random test above does not
        // lean on an unchecked reference.
        EXPECT_EQ( graphL.position( 0 ).zE, ringWalk( imageL, caseL.x, caseL.y, 0.5f, caseL.minCount ) ) << caseL.name;
    }
    // An all-zero neighbourhood gives 0 whatever the factor.
    eim_FloatImage zeroL( 3, 3 );
    zeroL.fill( 0.0f );
    egp_SpatialGraph graphL = spatialGraph( { { 0, 1, 1, 7 } } );
    // Multiplying a zero mean by infinity would give NaN, which compares unequal to 0. The import
    // must leave the factor out when no pixel was found.
    graphL.import( zeroL, std::numeric_limits< float >::infinity(), 1 );
    EXPECT_EQ( graphL.position( 0 ).zE, 0.0f );

    // The node sits on the pixel of value 200, so an import that went ahead would leave 200
    // instead of the 0 checked at the end.
    EXPECT_EQ( errorText( [ & ] { graphL.import( imageL, 1.0f, 0 ); } ),
               "ert_RangeError egp_SpatialGraph::import( const eim_Image&, float, int32 ): minAveragePixelsA < 1" );
    eim_RGBByteImage rgbL;
    EXPECT_EQ( errorText( [ & ] { graphL.import( rgbL, 1.0f, 1 ); } ),
               "ert_Error egp_SpatialGraph::import( const eim_Image&, float, int32 ): unhandled image type: RGBByteImage" );
    EXPECT_EQ( graphL.position( 0 ).zE, 0.0f ); // unchanged
}
