// The landmark detection record and the landmark detector interface.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>
#include <vector>

#include "Image/ByteImage.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "support/TestDetectors.h"
#include "support/VisionTestLibs.h"
#include "v_LandmarkDetector/Detection.h"
#include "v_LandmarkDetector/Detector.h"

namespace
{

class LandmarkDetectorTest : public ::testing::Test
{
protected:
    // Runs before each test, so vlfTestInit can be called several times in one process and has to
    // allow that.
    void SetUp() override { vlfTestInit(); }
};

// A detection with the given node ids and one empty row per id.
vtp_Detection sized( const std::vector< int32 >& idsA )
{
    // Ids and rows are separate arrays that nothing here ties together, so both are sized from the
    // same list. The number of rows is what limits the index given to add.
    vtp_Detection detectionL;
    for( int32 idL : idsA ) detectionL.idArrE.append( idL );
    detectionL.detArrE.size( int32( idsA.size() ) );
    return detectionL;
}

// Copies the values, so the result stays valid when the detection changes and can be compared with
// a plain list.
std::vector< float > row( const vtp_Detection& detectionA, int32 indexA )
{
    const ets_FloatVec& rowL = detectionA.detArrE[ indexA ];
    return std::vector< float >( rowL.begin(), rowL.end() );
}

} // namespace

TEST_F( LandmarkDetectorTest, AddCountsCandidatesAndTheRowsThatHoldAny )
{
    const struct
    {
        std::vector< int32 > rows;
        // The second number grows only when a candidate enters an empty row. For rows 0, 2, 0, 2,
        // 1 there are five candidates, but only the first 0, the first 2 and the 1 open a row,
        // giving 3.
        int32 detections, positions;
    } casesL[] = {
        { {}, 0, 0 },
        { { 0 }, 1, 1 },
        { { 1, 1 }, 2, 1 },
        { { 0, 2, 0, 2, 1 }, 5, 3 },
        { { 2, 2, 2 }, 3, 1 },
    };
    for( const auto& caseL : casesL )
    {
        // Built anew for each case so that counts start at 0. Its three rows cover the indices 0
        // to 2 used above.
        vtp_Detection detectionL = sized( { 7, 9, 11 } );
        float valueL = 0;
        for( int32 rowL : caseL.rows )
        {
            detectionL.add( rowL, valueL, valueL + 1, valueL + 2, valueL + 3, valueL + 4 );
            valueL += 10;
        }
        EXPECT_EQ( detectionL.detectionsE, caseL.detections );
        EXPECT_EQ( detectionL.positionsE, caseL.positions );
    }
    // Candidates append their five values to their row, in order.
    vtp_Detection detectionL = sized( { 4, 5 } );
    detectionL.add( 1, 1, 2, 3, 4, 5 );
    detectionL.add( 1, -1, -2, 0.5f, 0, 0.25f );
    EXPECT_EQ( row( detectionL, 1 ), ( std::vector< float >{ 1, 2, 3, 4, 5, -1, -2, 0.5f, 0, 0.25f } ) );
    EXPECT_TRUE( row( detectionL, 0 ).empty() );
}

TEST_F( LandmarkDetectorTest, AddOutsideTheRowsChangesNothing )
{
    vtp_Detection detectionL = sized( { 4, 5 } );
    detectionL.add( 0, 1, 2, 3, 4, 5 );
    const vtp_Detection beforeL = detectionL;
    // One below the range, the first index past the two rows, and one far outside.
    for( int32 indexL : { -1, 2, 1000 } )
        EXPECT_EQ( errorText( [ & ] { detectionL.add( indexL, 1, 1, 1, 1, 1 ); } ),
                   "ert_RangeError void vtp_Detection::add( int32 indexA, float xA, float yA, float xxA, float xyA, float "
                   "yyA ):\nrow " +
                       std::to_string( indexL ) + " is outside det arr of 2 rows" );
    EXPECT_TRUE( detectionL == beforeL );
    // Counts read from data at their limit take no more candidates.
    for( const auto& [ detections, positions, row ] : { std::tuple{ INT32_MAX, 1, 0 }, std::tuple{ 1, INT32_MAX, 1 } } )
    {
        vtp_Detection fullL = beforeL;
        fullL.detectionsE = detections;
        fullL.positionsE = positions;
        const vtp_Detection keptL = fullL;
        EXPECT_EQ( errorText( [ & ] { fullL.add( row, 1, 1, 1, 1, 1 ); } ),
                   "ert_RangeError void vtp_Detection::add( int32 indexA, float xA, float yA, float xxA, float xyA, float "
                   "yyA ):\nrow " +
                       std::to_string( row ) + " or the counts cannot take another candidate" );
        EXPECT_TRUE( fullL == keptL );
    }
    // A full positions count still takes candidates for rows that hold some.
    vtp_Detection positionsL = beforeL;
    positionsL.positionsE = INT32_MAX;
    // Row 0 holds a candidate already, so the full count need not grow, and detections go from 1
    // to 2.
    positionsL.add( 0, 1, 1, 1, 1, 1 );
    EXPECT_EQ( positionsL.detectionsE, 2 );
    // More ids than rows: the ids alone size nothing.
    vtp_Detection shortL;
    shortL.idArrE.append( 3 );
    // One id but no rows, so even index 0 is out of range. Any error will do here, hence the
    // comparison with the text for none.
    EXPECT_NE( errorText( [ & ] { shortL.add( 0, 1, 1, 1, 1, 1 ); } ), "(no error)" );
    EXPECT_EQ( shortL.detectionsE, 0 );
}

TEST_F( LandmarkDetectorTest, DetectionStoredForms )
{
    vtp_Detection detectionL = sized( { 3, 8 } );
    // These values have exact float forms, so they print briefly and come back unchanged in both
    // modes. Row 0 stays empty to cover a row of size 0.
    detectionL.add( 1, 0.5f, -1, 2, 0, 4 );
    EXPECT_EQ( writeToString( detectionL, esm_IO_ASCII ),
               "vtp_Detection 1.00\n{\n\tid arr =     ebs_IntArr size = 2 ( 3, 8 )\n\tdet arr =    ets_FloatVecArr "
               "ets_FloatVecArr version = 1.00\n\tsize = 2 (\n\tets_FloatVec size = 0 (  ), \n\tets_FloatVec size = 5 ( "
               "0.5, -1, 2, 0, 4 ) )\n\tdetections = 1\n\tpositions =  1\n}\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        vtp_Detection backL;
        readInto( backL, writeToString( detectionL, modeL ), modeL );
        EXPECT_TRUE( backL == detectionL ) << modeL;
        EXPECT_EQ( row( backL, 1 ), ( std::vector< float >{ 0.5f, -1, 2, 0, 4 } ) ) << modeL;
    }
    // Fields in any order; absent ones keep what the object held.
    vtp_Detection readL;
    // The counts are taken as given, not derived from the rows: two detections are accepted beside
    // a row of only two values, although add appends five per candidate. Code using a detection
    // that was read cannot assume that they agree.
    readInto( readL,
              "vtp_Detection 1.00 { positions = 1 detections = 2\n"
              " det arr = ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 1 ( ets_FloatVec size = 2 ( 1, 2 ) )\n"
              " id arr = ebs_IntArr size = 1 ( 6 ) }",
              esm_IO_ASCII );
    EXPECT_EQ( readL.positionsE, 1 );
    EXPECT_EQ( readL.detectionsE, 2 );
    ASSERT_EQ( readL.idArrE.size(), 1 );
    EXPECT_EQ( readL.idArrE[ 0 ], 6 );
    EXPECT_EQ( row( readL, 0 ), ( std::vector< float >{ 1, 2 } ) );
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vtp_Detection 1.00 { detection = 1 }", esm_IO_ASCII ); } )
                   .find( "'}' expected" ),
               std::string::npos );

    // Equality and assignment cover all four fields.
    vtp_Detection otherL = detectionL;
    EXPECT_TRUE( otherL == detectionL );
    otherL.positionsE = 0;
    EXPECT_FALSE( otherL == detectionL );
    // Assigning through the base class uses the operator for any object. It must bring back the
    // positions changed above for the equality to hold again.
    static_cast< ebs_Object& >( otherL ) = detectionL;
    EXPECT_TRUE( otherL == detectionL );
    otherL.idArrE[ 0 ] = 4;
    EXPECT_FALSE( otherL == detectionL );
    EXPECT_EQ( errorText( [ & ] { static_cast< ebs_Object& >( otherL ) = ebs_IntArr(); } ),
               "ert_Error ebs_Object& vtp_Detection::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ebs_IntArr&' into 'vtp_Detection&'" );
}

TEST_F( LandmarkDetectorTest, DetectorDefaults )
{
    const vyp_PlainLandmarkDetector detectorL;
    EXPECT_FALSE( detectorL.allowMirroring() );
    vtp_Detection detectionL = sized( { 1 } );
    // The base class raises this error, but it names the class of the actual object, which shows
    // that the plain detector does not replace process.
    EXPECT_EQ( errorText( [ & ] { detectorL.process( eim_ByteImage( 4, 4 ), egp_SpatialGraph(), detectionL ); } ),
               "ert_Error float vtp_Detector::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
               "vtp_Detection& detectionA ) const:\nFunction is not available in vyp_PlainLandmarkDetector" );
    // Any landmark detector equals any other; nothing else does.
    EXPECT_TRUE( static_cast< const vtp_Detector& >( detectorL ) == vyp_PlainLandmarkDetector() );
    // The cast selects the comparison that takes any object, so a detection can be passed and must
    // compare unequal instead of raising an error.
    EXPECT_FALSE( static_cast< const vtp_Detector& >( detectorL ) == detectionL );
    // Stored as the class header alone.
    vyp_PlainLandmarkDetector backL;
    // There is no field to compare afterwards; the point is that a header without content can be
    // read without an error.
    readInto( backL, writeToString( detectorL, esm_IO_BINARY ), esm_IO_BINARY );
    EXPECT_EQ( writeToString( detectorL, esm_IO_ASCII ), "vyp_PlainLandmarkDetector " );
}
