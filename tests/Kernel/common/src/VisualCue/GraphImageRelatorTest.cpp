// Graph-image relators against a synthetic cue image (tests/support): the
// cue at (x, y) is the point itself, a node's cue peaks at a point of its
// own, and the image counts and logs the cues it is asked for.

#include "VisualCue/GraphImageRelator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/ValueObj.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/PeakCues.h"
#include "support/WarningCapture.h"

namespace
{

class GraphImageRelatorTest : public ::testing::Test
{
protected:
    void SetUp() override { evc_init(); }
};

ege_Cluster2D points( std::initializer_list< ets_Float2DVec > pointsA )
{
    ege_Cluster2D clusterL;
    for( const ets_Float2DVec& pL : pointsA ) clusterL.append( pL );
    return clusterL;
}

// A held graph of the peaks, at the given node positions.
evc_CueGraphPtr peakGraph( std::vector< PeakCue > peaksA, const ege_Cluster2D& positionsA )
{
    evc_CueGraphPtr graphL;
    graphL.adopt( new evc_CueGraph() );
    graphL->clusterRefE = positionsA;
    ebs_ObjectPtr cuesL;
    cuesL.adopt( new PeakCollection( std::move( peaksA ) ) );
    graphL->cueCollectionRefE.ptr() = cuesL; // shared: the test collection is no registered class
    return graphL;
}

evc_CueImagePtr pointImage( PointImage*& imageA )
{
    evc_CueImagePtr ptrL;
    imageA = new PointImage();
    ptrL.adopt( imageA );
    return ptrL;
}

std::vector< float > values( const ebs_FloatArr& arrA )
{
    return std::vector< float >( arrA.begin(), arrA.end() );
}

std::vector< float > coordinates( const ets_Float2DVecArr& vecsA )
{
    std::vector< float > outL;
    for( const ets_Float2DVec& vL : vecsA ) outL.insert( outL.end(), { vL.xE, vL.yE } );
    return outL;
}

} // namespace

TEST_F( GraphImageRelatorTest, SimilarityAndDisplacementAtPositions )
{
    const evc_CueGraphPtr graphL =
        peakGraph( { PeakCue( 10, 20 ), PeakCue( 30, 5, 50 ), PeakCue( 7, 7 ) }, points( { { 10, 20 }, { 30, 5 }, { 7, 7 } } ) );
    PointImage* imageL = nullptr;
    const evc_CueImagePtr imagePtrL = pointImage( imageL );
    evc_GraphImageRelator relatorL;
    // At the graph's own positions: 100, 50, 100.
    EXPECT_FLOAT_EQ( relatorL.sim( *graphL, *imagePtrL ), 250.0f / 3.0f );
    EXPECT_EQ( values( relatorL.simArr() ), ( std::vector< float >{ 100, 50, 100 } ) );
    // Elsewhere: distances 1, 2 and (3, 4).
    const ege_Cluster2D movedL = points( { { 11, 20 }, { 30, 7 }, { 10, 11 } } );
    EXPECT_FLOAT_EQ( relatorL.sim( *graphL, movedL, *imagePtrL ), ( 99.0f + 46.0f + 75.0f ) / 3.0f );
    EXPECT_EQ( values( relatorL.simArr() ), ( std::vector< float >{ 99, 46, 75 } ) );
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    EXPECT_FLOAT_EQ( relatorL.disp( *graphL, movedL, *imagePtrL, dispsL, simsL ), 220.0f / 3.0f );
    EXPECT_EQ( coordinates( dispsL ), ( std::vector< float >{ -1, 0, 0, -2, -3, -4 } ) );
    EXPECT_EQ( values( simsL ), ( std::vector< float >{ 99, 46, 75 } ) );
    // Fewer positions than nodes compare the first nodes.
    EXPECT_FLOAT_EQ( relatorL.sim( *graphL, points( { { 10, 21 } } ), *imagePtrL ), 99.0f );
    // The same through the held graph and image.
    relatorL.setGraph( graphL );
    relatorL.setImage( imagePtrL );
    EXPECT_FLOAT_EQ( relatorL.sim( movedL ), 220.0f / 3.0f );
    EXPECT_FLOAT_EQ( relatorL.disp( movedL, dispsL, simsL ), 220.0f / 3.0f );
    EXPECT_FLOAT_EQ( relatorL.disp( dispsL, simsL ), 250.0f / 3.0f );
    EXPECT_EQ( coordinates( dispsL ), std::vector< float >( 6, 0.0f ) );
    EXPECT_EQ( relatorL.sim( 1, ets_Float2DVec( 31, 5 ) ), 49.0f );
    ets_Float2DVec vecL;
    EXPECT_EQ( relatorL.disp( 2, ets_Float2DVec( 8, 7 ), vecL ), 99.0f );
    EXPECT_EQ( vecL.xE, -1.0f );
    // The relator interface: graphs first, images second.
    EXPECT_TRUE( relatorL.acceptsFirst( evc_CueGraph::staticClassId() ) );
    EXPECT_FALSE( relatorL.acceptsFirst( evc_CueImage::staticClassId() ) );
    EXPECT_TRUE( relatorL.acceptsSecond( evc_CueImage::staticClassId() ) );
    EXPECT_FALSE( relatorL.acceptsSecond( evc_CueGraph::staticClassId() ) );
    // The graph's transform is its collection's at precision 0.
    EXPECT_FALSE( graphL->trafo( 3 ).isNull() );

    // No positions: the mean of nothing is 0, with the array's warning.
    WarningCapture warningsL;
    EXPECT_EQ( relatorL.sim( ege_Cluster2D() ), 0.0f );
    EXPECT_EQ( warningsL.texts(), std::vector< std::string >{ "float ebs_FloatArr::mean() const: array is empty" } );
    EXPECT_EQ( relatorL.disp( ege_Cluster2D(), dispsL, simsL ), 0.0f );
    EXPECT_EQ( dispsL.size(), 0 );
}

TEST_F( GraphImageRelatorTest, RefusesMissingCuesAndUnheldOperands )
{
    const evc_CueGraphPtr graphL = peakGraph( { PeakCue( 1, 1 ) }, points( { { 1, 1 } } ) );
    PointImage* imageL = nullptr;
    const evc_CueImagePtr imagePtrL = pointImage( imageL );
    evc_ScanDispGraphImageRelator scanL;
    evc_GraphImageRelator plainL;
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    simsL.append( 5 );
    const ege_Cluster2D twoL = points( { { 1, 1 }, { 2, 2 } } );
    // A collection shorter than the positions: refused, nothing read past.
    EXPECT_EQ( errorText( [ & ] { plainL.disp( *graphL, twoL, *imagePtrL, dispsL, simsL ); } ),
               "ert_Error float evc_GraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA, "
               "const evc_CueImage& imageA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) const:\nthe graph's cue "
               "collection holds 1 cues for 2 positions" );
    EXPECT_EQ( errorText( [ & ] { scanL.disp( *graphL, twoL, *imagePtrL, dispsL, simsL ); } ),
               "ert_Error float evc_ScanDispGraphImageRelator::disp( const evc_CueGraph& graphA, const ege_Cluster2D& "
               "positionsA, const evc_CueImage& imageA, ets_Float2DVecArr& dispsA, ebs_FloatArr& simsA ) const:\nthe "
               "graph's cue collection holds 1 cues for 2 positions" );
    EXPECT_EQ( errorText( [ & ] { plainL.sim( *graphL, twoL, *imagePtrL ); } ),
               "ert_Error float evc_GraphImageRelator::sim( const evc_CueGraph& graphA, const ege_Cluster2D& positionsA, "
               "const evc_CueImage& imageA ) const:\nthe graph's cue collection holds 1 cues for 2 positions" );
    EXPECT_EQ( values( simsL ), std::vector< float >{ 5 } );
    EXPECT_EQ( imageL->queriesE, 0 );
    // Nothing held, or only the graph.
    EXPECT_EQ( errorText( [ & ] { plainL.sim( twoL ); } ),
               "ert_Error float evc_GraphImageRelator::sim( const ege_Cluster2D& positionsA ) const:\nno cue graph is set" );
    scanL.setGraph( graphL );
    EXPECT_EQ( errorText( [ & ] { scanL.disp( twoL, dispsL, simsL ); } ),
               "ert_Error float evc_ScanDispGraphImageRelator::disp( const ege_Cluster2D& positionsA, ets_Float2DVecArr& "
               "dispsA, ebs_FloatArr& simsA ):\nno cue image is set" );
    scanL.setImage( imagePtrL );
    ets_Float2DVec vecL;
    EXPECT_EQ( errorText( [ & ] { scanL.disp( 1, ets_Float2DVec(), vecL ); } ),
               "ert_RangeError float evc_ScanDispGraphImageRelator::disp( int32 nodeA, const ets_Float2DVec& positionA, "
               "ets_Float2DVec& dispA ) const:\nnode 1 has no cue; the graph's collection holds 1" );
    // The relator form wants a graph and an image.
    EXPECT_EQ( errorText( [ & ] { plainL.sim( *imagePtrL, *graphL ); } ),
               "ert_Error float evc_GraphImageRelator::sim( const evc_Cue& graphA, const evc_Cue& imageA ) const:\nthe "
               "first cue is a 'evc_CueImage', not an evc_CueGraph" );
    EXPECT_EQ( errorText( [ & ] { plainL.sim( *graphL, *graphL ); } ),
               "ert_Error float evc_GraphImageRelator::sim( const evc_Cue& graphA, const evc_Cue& imageA ) const:\nthe "
               "second cue is a 'evc_CueGraph', not an evc_CueImage" );
}

TEST_F( GraphImageRelatorTest, ScanVisitsTheWindowAndKeepsTheFirstBest )
{
    // Node at p = (10, 20), width 3, step 1: p first, then x and y in
    // { p - 1.5, p - 0.5, p + 0.5 }, row by row.
    const std::vector< std::pair< float, float > > visitsL = {
        { 10, 20 }, { 8.5f, 18.5f }, { 9.5f, 18.5f }, { 10.5f, 18.5f }, { 8.5f, 19.5f },
        { 9.5f, 19.5f }, { 10.5f, 19.5f }, { 8.5f, 20.5f }, { 9.5f, 20.5f }, { 10.5f, 20.5f } };
    struct Case
    {
        const char* name;
        PeakCue peak;
        float width;
        float sim;
        float dx, dy;
        int32 queries;
    };
    const Case casesL[] = {
        { "the peak on a window position", PeakCue( 10.5f, 20.5f ), 3, 100, 0.5f, 0.5f, 10 },
        // p and (9.5, 20.5) and (10.5, 20.5) all give 99.75: p stays.
        { "a tie with the node's position", PeakCue( 10, 20.5f ), 3, 99.75f, 0, 0, 10 },
        // (9.5, 20.5) and (10.5, 20.5) give 98.75, p 97.75: the first wins.
        { "a tie inside the window", PeakCue( 10, 21.5f ), 3, 98.75f, -0.5f, 0.5f, 10 },
        { "width 0: the position alone", PeakCue( 10.5f, 20.5f ), 0, 99.5f, 0, 0, 1 },
        // 2.5 wide: from p - 1.25 while below p + 1.25, 8.75 9.75 10.75.
        { "a fractional width", PeakCue( 10.75f, 18.75f ), 2.5f, 100, 0.75f, -1.25f, 10 },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        const evc_CueGraphPtr graphL = peakGraph( { caseL.peak }, points( { { 10, 20 } } ) );
        PointImage* imageL = nullptr;
        const evc_CueImagePtr imagePtrL = pointImage( imageL );
        evc_ScanDispGraphImageRelator relatorL;
        relatorL.setScan( caseL.width, 1 );
        ets_Float2DVecArr dispsL;
        ebs_FloatArr simsL;
        EXPECT_EQ( relatorL.disp( *graphL, graphL->cluster(), *imagePtrL, dispsL, simsL ), caseL.sim );
        EXPECT_EQ( coordinates( dispsL ), ( std::vector< float >{ caseL.dx, caseL.dy } ) );
        EXPECT_EQ( imageL->queriesE, caseL.queries );
        if( caseL.width == 3 )
        {
            EXPECT_EQ( imageL->askedE, visitsL );
        }
        // One node through the held graph and image.
        relatorL.setGraph( graphL );
        relatorL.setImage( imagePtrL );
        ets_Float2DVec vecL;
        EXPECT_EQ( relatorL.disp( 0, ets_Float2DVec( 10, 20 ), vecL ), caseL.sim );
        EXPECT_EQ( vecL.xE, caseL.dx );
        EXPECT_EQ( vecL.yE, caseL.dy );
    }
}

TEST_F( GraphImageRelatorTest, ScanStepsThatWouldNotEnd )
{
    evc_ScanDispGraphImageRelator relatorL;
    struct Case
    {
        float width, step;
        const char* refusal; // null: accepted
    };
    const Case casesL[] = {
        { 0, 0, nullptr },
        { -2, -1, nullptr },
        { 3, 0.25f, nullptr },
        { 3, 0, "scan step 0 must be above 0 for the scan width 3" },
        { 3, -1, "scan step -1 must be above 0 for the scan width 3" },
        { 0.5f, std::numeric_limits< float >::quiet_NaN(), "scan step nan must be above 0 for the scan width 0.5" },
        { std::numeric_limits< float >::infinity(), 1, "scan width inf is not finite" },
    };
    for( const Case& caseL : casesL )
    {
        const std::string errorL = errorText( [ & ] { relatorL.setScan( caseL.width, caseL.step ); } );
        if( caseL.refusal == nullptr )
        {
            EXPECT_EQ( errorL, "(no error)" );
            EXPECT_EQ( relatorL.scanWidth(), caseL.width );
            continue;
        }
        EXPECT_EQ( errorL, std::string( "ert_RangeError void evc_ScanDispGraphImageRelator::setScan( float widthA, "
                                        "float stepA ):\n" ) +
                               caseL.refusal );
        EXPECT_EQ( relatorL.scanStep(), 0.25f ); // unchanged
    }
    evc_ScanDispGraphImageRelator readL;
    EXPECT_EQ( errorText( [ & ] {
                   readInto( readL,
                             "evc_ScanDispGraphImageRelator 1.00\n1.01\nscan width = 3\nscan step =  0\nuse cache = "
                             "true\n",
                             esm_IO_ASCII );
               } ),
               "ert_Error esm_InStream parse error in line 5:\nesm_InStream& evc_ScanDispGraphImageRelator::read( "
               "esm_InStream& inA ):\nscan step 0 must be above 0 for the scan width 3\n" );
    EXPECT_EQ( readL.scanWidth(), 0.0f );
    // A step below the resolution of the coordinates ends the scan: around
    // 1e8 floats are 8 apart, so 1e8 - 10 + 1 is 1e8 - 10 again; the node's
    // position and one cell are asked for.
    const evc_CueGraphPtr graphL = peakGraph( { PeakCue( 0, 0 ) }, points( { { 1e8f, 1e8f } } ) );
    PointImage* imageL = nullptr;
    const evc_CueImagePtr imagePtrL = pointImage( imageL );
    relatorL.setScan( 20, 1 );
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    relatorL.disp( *graphL, graphL->cluster(), *imagePtrL, dispsL, simsL );
    EXPECT_EQ( imageL->queriesE, 2 );
}

namespace
{

// A scanning relator with use cache set, holding the graph and the image,
// the cache active.
struct CachedScan
{
    CachedScan( std::vector< PeakCue > peaksA, const ege_Cluster2D& positionsA, float widthA = 3 )
        : graphE( peakGraph( std::move( peaksA ), positionsA ) ), imagePtrE( pointImage( imageE ) )
    {
        relatorE.setScan( widthA, 1 );
        relatorE.setUseCache( true );
        relatorE.setGraph( graphE );
        relatorE.setImage( imagePtrE );
        EXPECT_FALSE( relatorE.cacheActive() ); // the image was not held before
        relatorE.setImage( imagePtrE );
        EXPECT_TRUE( relatorE.cacheActive() );
    }
    evc_CueGraphPtr graphE;
    PointImage* imageE = nullptr;
    evc_CueImagePtr imagePtrE;
    evc_ScanDispGraphImageRelator relatorE;
};

// The uncached scan of the same graph at the positions.
std::pair< std::vector< float >, std::vector< float > > plainScan( const CachedScan& scanA, const ege_Cluster2D& positionsA )
{
    evc_ScanDispGraphImageRelator plainL;
    plainL.setScan( scanA.relatorE.scanWidth(), 1 );
    PointImage imageL;
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    plainL.disp( *scanA.graphE, positionsA, imageL, dispsL, simsL );
    return { coordinates( dispsL ), values( simsL ) };
}

} // namespace

TEST_F( GraphImageRelatorTest, CacheAsksNothingAtAnUnchangedOrigin )
{
    // Origins p - 1.5 at (8.75, 18.75) and (28.75, 3.75): rounded 9, 19 and
    // 29, 4. Best cells (10.75, 20.75) with 100 and (30.75, 3.75) with 99.75.
    const ege_Cluster2D positionsL = points( { { 10.25f, 20.25f }, { 30.25f, 5.25f } } );
    CachedScan scanL( { PeakCue( 10.75f, 20.75f ), PeakCue( 31.25f, 3.75f ) }, positionsL );
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    EXPECT_EQ( scanL.relatorE.disp( positionsL, dispsL, simsL ), 99.875f );
    EXPECT_EQ( coordinates( dispsL ), ( std::vector< float >{ 0.5f, 0.5f, 0.5f, -1.5f } ) );
    EXPECT_EQ( values( simsL ), ( std::vector< float >{ 100, 99.75f } ) );
    EXPECT_EQ( scanL.imageE->queriesE, 20 );
    EXPECT_EQ( std::pair( coordinates( dispsL ), values( simsL ) ), plainScan( scanL, positionsL ) );
    // Unchanged: the previous answers, no cue asked.
    scanL.imageE->queriesE = 0;
    dispsL.size( 0 );
    EXPECT_EQ( scanL.relatorE.disp( positionsL, dispsL, simsL ), 99.875f );
    EXPECT_EQ( scanL.imageE->queriesE, 0 );
    EXPECT_EQ( coordinates( dispsL ), ( std::vector< float >{ 0.5f, 0.5f, 0.5f, -1.5f } ) );
    // Moved by fractions that round the origins alike: still the previous
    // answers.
    scanL.relatorE.disp( points( { { 10.45f, 20.25f }, { 30.25f, 5.4f } } ), dispsL, simsL );
    EXPECT_EQ( scanL.imageE->queriesE, 0 );
    EXPECT_EQ( coordinates( dispsL ), ( std::vector< float >{ 0.5f, 0.5f, 0.5f, -1.5f } ) );
    // One pixel right, one pixel down: the two cells each window shares with
    // the last are reused, the new column or row of three and the position
    // itself are asked for.
    const ege_Cluster2D movedL = points( { { 11.25f, 20.25f }, { 30.25f, 6.25f } } );
    scanL.relatorE.disp( movedL, dispsL, simsL );
    EXPECT_EQ( scanL.imageE->queriesE, 8 );
    EXPECT_EQ( std::pair( coordinates( dispsL ), values( simsL ) ), plainScan( scanL, movedL ) );
    // At the held graph's own positions, back by one: through the cache too.
    scanL.imageE->queriesE = 0;
    EXPECT_EQ( scanL.relatorE.disp( dispsL, simsL ), 99.875f );
    EXPECT_EQ( scanL.imageE->queriesE, 8 );
    // Setting the image again starts over, and allocates nothing once the
    // cache has held as many nodes (the test image logs into the heap, not
    // into the library's blocks).
    const int64 blocksL = ert_blockAllocations();
    scanL.relatorE.setImage( scanL.imagePtrE );
    scanL.imageE->queriesE = 0;
    scanL.relatorE.disp( positionsL, dispsL, simsL );
    EXPECT_EQ( scanL.imageE->queriesE, 20 );
    EXPECT_EQ( ert_blockAllocations(), blocksL );
}

TEST_F( GraphImageRelatorTest, CacheFitsFractionalWidthsAndMorePositions )
{
    // 2.5 wide: windows of 3 x 3 cells (more than the 6 of int( w^2 )), and
    // more positions than the graph had points when the cache was made.
    CachedScan scanL( { PeakCue( 10.75f, 18.75f ), PeakCue( 3, 3 ), PeakCue( 40, 1 ) }, points( { { 10, 20 } } ), 2.5f );
    const ege_Cluster2D positionsL = points( { { 10, 20 }, { 3.5f, 2 }, { 41, 1 } } );
    ets_Float2DVecArr dispsL;
    ebs_FloatArr simsL;
    scanL.relatorE.disp( positionsL, dispsL, simsL );
    EXPECT_EQ( scanL.imageE->queriesE, 30 );
    EXPECT_EQ( std::pair( coordinates( dispsL ), values( simsL ) ), plainScan( scanL, positionsL ) );
    EXPECT_TRUE( scanL.relatorE.cacheActive() );
    scanL.imageE->queriesE = 0;
    scanL.relatorE.disp( positionsL, dispsL, simsL );
    EXPECT_EQ( scanL.imageE->queriesE, 0 );
    // Fewer positions again: prepared anew.
    scanL.relatorE.disp( points( { { 10, 20 } } ), dispsL, simsL );
    EXPECT_EQ( scanL.imageE->queriesE, 10 );
    EXPECT_EQ( coordinates( dispsL ), ( std::vector< float >{ 0.75f, -1.25f } ) );
}

TEST_F( GraphImageRelatorTest, CacheStaysOffUnlessEveryConditionHolds )
{
    struct Case
    {
        const char* name;
        float width, step;
        bool useCache;
        int32 veto;
    };
    const Case casesL[] = {
        { "use cache not set", 3, 1, false, 0 },
        { "a step other than 1", 3, 0.5f, true, 0 },
        { "width 0", 0, 1, true, 0 },
        { "the image vetoes", 3, 1, true, 1 },
    };
    for( const Case& caseL : casesL )
    {
        SCOPED_TRACE( caseL.name );
        const evc_CueGraphPtr graphL = peakGraph( { PeakCue( 10, 20 ) }, points( { { 10, 20 } } ) );
        PointImage* imageL = nullptr;
        const evc_CueImagePtr imagePtrL = pointImage( imageL );
        imageL->vetoE = caseL.veto;
        evc_ScanDispGraphImageRelator relatorL;
        relatorL.setScan( caseL.width, caseL.step );
        relatorL.setUseCache( caseL.useCache );
        relatorL.setGraph( graphL );
        relatorL.setImage( imagePtrL );
        relatorL.setImage( imagePtrL );
        EXPECT_FALSE( relatorL.cacheActive() );
        ets_Float2DVecArr dispsL;
        ebs_FloatArr simsL;
        relatorL.disp( graphL->cluster(), dispsL, simsL );
        const int32 firstL = imageL->queriesE;
        relatorL.disp( graphL->cluster(), dispsL, simsL );
        EXPECT_EQ( imageL->queriesE, 2 * firstL ); // asked again
    }
    // Changing the scan drops an active cache until the next graph or image.
    CachedScan scanL( { PeakCue( 10, 20 ) }, points( { { 10, 20 } } ) );
    scanL.relatorE.setScan( 5, 1 );
    EXPECT_FALSE( scanL.relatorE.cacheActive() );
    scanL.relatorE.setGraph( scanL.graphE );
    EXPECT_TRUE( scanL.relatorE.cacheActive() );
    scanL.relatorE.setUseCache( false );
    EXPECT_FALSE( scanL.relatorE.cacheActive() );
}

TEST_F( GraphImageRelatorTest, StoredFormsAndCopies )
{
    evc_ScanDispGraphImageRelator relatorL;
    relatorL.setScan( 3, 0.5f );
    relatorL.setUseCache( true );
    const char* const textL = "evc_ScanDispGraphImageRelator 1.00\n1.01\nscan width = 3\nscan step =  0.5\nuse cache = "
                              "true\n";
    EXPECT_EQ( writeToString( relatorL, esm_IO_ASCII ), textL );
    const std::string binaryL = header( 0x1500E ) + le( int32( 100 ) ) + le( int32( 101 ) ) + le( 3.0f ) + le( 0.5f ) +
                                bytes( { 1 } );
    EXPECT_EQ( writeToString( relatorL, esm_IO_BINARY ), binaryL );
    for( const auto& [ dataL, modeL ] : { std::pair( std::string( textL ), esm_IO_ASCII ), std::pair( binaryL, esm_IO_BINARY ) } )
    {
        evc_ScanDispGraphImageRelator backL;
        readInto( backL, dataL, modeL );
        EXPECT_EQ( backL.scanWidth(), 3.0f );
        EXPECT_EQ( backL.scanStep(), 0.5f );
        EXPECT_TRUE( backL.useCache() );
    }
    // Version 1.00 has no use cache flag.
    evc_ScanDispGraphImageRelator oldL;
    oldL.setUseCache( true );
    readInto( oldL, "evc_ScanDispGraphImageRelator 1.00\n1.00\nscan width = 2\nscan step =  1\n", esm_IO_ASCII );
    EXPECT_EQ( oldL.scanWidth(), 2.0f );
    EXPECT_FALSE( oldL.useCache() );
    readInto( oldL, header( 0x1500E ) + le( int32( 100 ) ) + le( int32( 100 ) ) + le( 4.0f ) + le( 1.0f ), esm_IO_BINARY );
    EXPECT_EQ( oldL.scanWidth(), 4.0f );

    const evc_GraphImageRelator plainL;
    EXPECT_EQ( writeToString( plainL, esm_IO_ASCII ), "evc_GraphImageRelator 1.00\n" );
    EXPECT_EQ( writeToString( plainL, esm_IO_BINARY ), header( 0x15008 ) + le( int32( 100 ) ) );

    // Copies take the scan parameters and nothing held; a plain relator
    // assigned changes nothing; strangers are refused.
    const evc_CueGraphPtr graphL = peakGraph( { PeakCue( 1, 1 ) }, points( { { 1, 1 } } ) );
    relatorL.setGraph( graphL );
    const ebs_ObjectPtr cloneL = relatorL.clone();
    const evc_ScanDispGraphImageRelator& copyL = static_cast< const evc_ScanDispGraphImageRelator& >( *cloneL );
    EXPECT_EQ( copyL.scanStep(), 0.5f );
    EXPECT_TRUE( copyL.useCache() );
    EXPECT_TRUE( copyL.graph().isNull() );
    evc_ScanDispGraphImageRelator otherL;
    otherL = static_cast< const ebs_Object& >( plainL );
    EXPECT_EQ( otherL.scanWidth(), 0.0f );
    EXPECT_EQ( errorText( [ & ] { otherL = ebs_IntObj( 1 ); } ),
               "ert_Error ebs_Object& evc_GraphImageRelator::operator=( const ebs_Object& objectA ) : cannot convert "
               "class 'ebs_IntObj&' into 'evc_ScanDispGraphImageRelator&'" );
}
