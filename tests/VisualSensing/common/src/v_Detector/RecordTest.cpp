/*
 * Checks the detection, track and reference-distance records and their arrays against exact text
 * and binary forms, and covers assignment, array growth, sorting and the refusal of bad counts.
 * Most tests write a record with writeToString, read it back with readInto and compare whole
 * strings, so a change in field order, label or padding shows at once. Binary expectations are put
 * together by hand from header and le, with the written form of inner records nested inside. The
 * detection helper fixes all fields but the activity, so the activity tells array elements apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "support/Bytes.h"
#include "DetectorTest.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/RefDistance.h"
#include "v_Detector/TrackInfo.h"

namespace
{

class DetectionRecordTest : public DetectorTest
{
};

// Serves both as the expected output and as input to read back. The padding after the equals signs
// lines the values up in one column and is part of the written form.
const char* const defaultDetInfoText = "vde_DetInfo 1.00\n"
                                       "uls =  ( 0, 0, 0 )\n"
                                       "tilt = 0\n"
                                       "pan =  0\n"
                                       "roll = 0\n"
                                       "act =  0\n"
                                       "gdx =  0\n"
                                       "hit =  1\n";

// The constructor takes the activity before the angles: 5, -10, 30 become tilt, pan and roll, and
// 2, 3 become gdx and hit. Tests rely on hit being 3 here, which differs from the default of 1.
vde_DetInfo detection( float actA )
{
    return vde_DetInfo( ets_Float3DVec( 10, 20, 1.5f ), actA, 5, -10, 30, 2, 3 );
}

// Keeps the given order, so element i has the i-th activity. The array grows by append, hence its
// capacity can be larger than its size.
vde_DetInfoArr detections( std::initializer_list< float > actsA )
{
    vde_DetInfoArr arrL;
    for( float actL : actsA ) arrL.append( detection( actL ) );
    return arrL;
}

// Copies into a standard vector so that an index list can be compared with a braced expectation in
// one step.
std::vector< int32 > values( const ebs_IntArr& arrA )
{
    return std::vector< int32 >( arrA.begin(), arrA.end() );
}

} // namespace

TEST_F( DetectionRecordTest, DefaultDetectionHasHitOneAndItsTextFormReadsBackSo )
{
    const vde_DetInfo defaultL;
    EXPECT_EQ( writeToString( defaultL, esm_IO_ASCII ), defaultDetInfoText );
    // Starts from a filled record so that a field the reader left alone would show: tilt has to go
    // from 5 to 0 and hit from 3 to 1.
    vde_DetInfo readL = detection( 0.5f );
    readInto( readL, defaultDetInfoText, esm_IO_ASCII );
    EXPECT_EQ( readL.ulsE.xE, 0 );
    EXPECT_EQ( readL.ulsE.zE, 0 );
    EXPECT_EQ( readL.tiltE, 0 );
    EXPECT_EQ( readL.actE, 0 );
    EXPECT_EQ( readL.gdxE, 0 );
    EXPECT_EQ( readL.hitE, 1 );
}

TEST_F( DetectionRecordTest, DetectionStoredFormsByteForByte )
{
    const vde_DetInfo infoL( ets_Float3DVec( 10, 20, 1.5f ), 0.75f, 5, -10, 30, 2, 3 );
    EXPECT_EQ( writeToString( infoL, esm_IO_ASCII ), "vde_DetInfo 1.00\n"
                                                     "uls =  ( 10, 20, 1.5 )\n"
                                                     "tilt = 5\n"
                                                     "pan =  -10\n"
                                                     "roll = 30\n"
                                                     "act =  0.75\n"
                                                     "gdx =  2\n"
                                                     "hit =  3\n" );
    // The binary order is not the constructor's: the angles 5, -10, 30 come before the activity
    // 0.75. Version 1.00 is stored as the integer 100, directly after the header.
    const std::string binaryL = header( 0x41F002 ) + le< int32 >( 100 ) + le( 10.0f ) + le( 20.0f ) + le( 1.5f ) +
                                le( 5.0f ) + le( -10.0f ) + le( 30.0f ) + le( 0.75f ) + le< int32 >( 2 ) + le< int32 >( 3 );
    EXPECT_EQ( writeToString( infoL, esm_IO_BINARY ), binaryL );
    // The binary form has no part of variable length, so the constant has to equal the size of
    // this full record. Adding a stored field means changing both.
    EXPECT_EQ( int64( binaryL.size() ), vde_DetInfo::minStoredBytes );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        vde_DetInfo readL;
        readInto( readL, writeToString( infoL, modeL ), modeL );
        // Comparing the binary form covers all stored fields at once, also after the pass through
        // text, because the values used here survive being printed and parsed.
        EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), binaryL );
    }
}

TEST_F( DetectionRecordTest, TextLabelsAreRequiredInOrderAndBlanksAreSkipped )
{
    vde_DetInfo readL;
    // Puts several fields on one line and drops the blanks inside the parentheses, so reading must
    // not depend on the layout the writer produces.
    readInto( readL, "vde_DetInfo 1.00 uls = (1,2,3) tilt = 4\n  pan = 5 roll = 6 act = 7 gdx = 8 hit = 9", esm_IO_ASCII );
    EXPECT_EQ( readL.ulsE.yE, 2 );
    EXPECT_EQ( readL.hitE, 9 );
    // The tilt field is left out, and the reader complains at pan instead of skipping ahead to a
    // label it knows.
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vde_DetInfo 1.00 uls = ( 1, 2, 3 ) pan = 5", esm_IO_ASCII ); } )
                   .find( "expected 'tilt ='" ),
               std::string::npos );
    // Version 1.01 counts as 101, which is above the 100 this class reads, so the record is
    // refused on its version and not for the fields it lacks.
    EXPECT_NE( errorText( [ & ] { readInto( readL, "vde_DetInfo 1.01 uls = ( 1, 2, 3 )", esm_IO_ASCII ); } )
                   .find( "newer than version number '100'" ),
               std::string::npos );
}

TEST_F( DetectionRecordTest, RecordAssignmentAcceptsItsOwnClassOnly )
{
    vde_DetInfo infoL;
    // Binding the temporary to a const reference keeps it alive to the end of the test. The base
    // type makes the next line use the assignment that checks the class at run time.
    const ebs_Object& otherL = vde_DetInfo( detection( 0.25f ) );
    infoL = otherL;
    EXPECT_EQ( infoL.actE, 0.25f );
    EXPECT_EQ( infoL.hitE, 3 );
    // Equality answers the kind only.
    EXPECT_TRUE( infoL == vde_DetInfo() );
    // The record holds activity 0.25 and hit 3 by now and still equaled a default one above; only
    // the different class makes the comparison fail.
    EXPECT_FALSE( infoL == vde_RefDistance() );
    const vde_RefDistance distanceL;
    // The cast to the base class selects the run-time check; the message then names the real class
    // of the source, not the type of the reference.
    EXPECT_EQ( errorText( [ & ] { infoL = static_cast< const ebs_Object& >( distanceL ); } ),
               "ert_Error ebs_Object& vde_DetInfo::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vde_RefDistance&' into 'vde_DetInfo&'" );
    vde_TrackInfo trackL;
    EXPECT_EQ( errorText( [ & ] { trackL = static_cast< const ebs_Object& >( infoL ); } ),
               "ert_Error ebs_Object& vde_TrackInfo::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'vde_DetInfo&' into 'vde_TrackInfo&'" );
}

TEST_F( DetectionRecordTest, DetectionArrayStoredFormsAndCopies )
{
    const vde_DetInfoArr arrL = detections( { 0.5f, 0.25f } );
    // The text of an element already ends in a line break and the array adds one more, so an empty
    // line follows each element.
    const std::string elementL = writeToString( arrL[ 0 ], esm_IO_ASCII );
    EXPECT_EQ( writeToString( arrL, esm_IO_ASCII ),
               "vde_DetInfoArr 1.00\nsize = 2\n" + elementL + "\n" + writeToString( arrL[ 1 ], esm_IO_ASCII ) + "\n" );
    // After its own header, version and count, the array stores complete elements, each with a
    // header and version of its own.
    EXPECT_EQ( writeToString( arrL, esm_IO_BINARY ), header( 0x41F003 ) + le< int32 >( 100 ) + le< int32 >( 2 ) +
                                                         writeToString( arrL[ 0 ], esm_IO_BINARY ) +
                                                         writeToString( arrL[ 1 ], esm_IO_BINARY ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        // Begins with three elements so that the size of 2 afterwards shows that reading replaces
        // the content; appending would give 5.
        vde_DetInfoArr readL = detections( { 1, 2, 3 } );
        readInto( readL, writeToString( arrL, modeL ), modeL );
        ASSERT_EQ( readL.size(), 2 );
        EXPECT_EQ( readL[ 1 ].actE, 0.25f );
    }
    vde_DetInfoArr copyL;
    copyL = static_cast< const ebs_Object& >( arrL );
    ASSERT_EQ( copyL.size(), 2 );
    EXPECT_EQ( copyL[ 0 ].actE, 0.5f );
    // Unlike merely setting the size to zero, free also gives up the storage, which is why the
    // capacity is checked too.
    copyL.free();
    EXPECT_EQ( copyL.size(), 0 );
    EXPECT_EQ( copyL.capacity(), 0 );
}

TEST_F( DetectionRecordTest, AppendDoublesTheCapacityUnlessExactSize )
{
    vde_DetInfoArr arrL;
    std::vector< int32 > capacitiesL;
    for( int32 iL = 0; iL < 5; ++iL )
    {
        arrL.append( detection( float( iL ) ) );
        capacitiesL.push_back( arrL.capacity() );
    }
    // Growth happens only when the array is full: at sizes 1, 2 and 4 the next append doubles the
    // capacity, while the fourth element still fits into 4.
    EXPECT_EQ( capacitiesL, ( std::vector< int32 >{ 1, 2, 4, 4, 8 } ) );
    // An element of the array itself may be appended.
    arrL.append( arrL[ 0 ] );
    EXPECT_EQ( arrL[ 5 ].actE, 0 );
    vde_DetInfoArr exactL;
    // Has to be set before the appends. Three elements then leave a capacity of 3, where doubling
    // would have reached 4.
    exactL.exactSize( true );
    exactL.append( detection( 1 ) );
    exactL.append( detection( 2 ) );
    exactL.append( detection( 3 ) );
    EXPECT_EQ( exactL.capacity(), 3 );
    EXPECT_EQ( exactL[ 2 ].actE, 3 );
}

TEST_F( DetectionRecordTest, SortedIndicesByActivity )
{
    struct Case
    {
        std::vector< float > acts;
        int32 order;
        // Positions in the unsorted array, listed in sorted order; not the rank of each element.
        std::vector< int32 > indices;
    };
    // Order 0 sorts upwards, 1 downwards, and the other values tried, 2 and -1, keep the array
    // order. For 0.3, 0.9, 0.1, 0.5 upwards, the smallest value 0.1 sits at index 2, then 0.3 at
    // 0, 0.5 at 3 and 0.9 at 1. An empty array gives an empty list.
    const std::vector< Case > casesL = {
        { {}, 1, {} },
        { {}, 0, {} },
        { { 0.5f }, 1, { 0 } },
        { { 0.3f, 0.9f, 0.1f, 0.5f }, 0, { 2, 0, 3, 1 } },
        { { 0.3f, 0.9f, 0.1f, 0.5f }, 1, { 1, 3, 0, 2 } },
        { { 0.3f, 0.9f, 0.1f, 0.5f }, 2, { 0, 1, 2, 3 } },
        { { 0.3f, 0.9f, 0.1f, 0.5f }, -1, { 0, 1, 2, 3 } },
    };
    for( const Case& caseL : casesL )
    {
        vde_DetInfoArr arrL;
        for( float actL : caseL.acts ) arrL.append( detection( actL ) );
        EXPECT_EQ( values( arrL.sortedIndices( caseL.order ) ), caseL.indices ) << "order " << caseL.order;
    }
    // Equal activities: every index once, the activities in order.
    const vde_DetInfoArr tiesL = detections( { 0.5f, 0.2f, 0.5f, 0.2f, 0.5f } );
    const std::vector< int32 > orderL = values( tiesL.sortedIndices( 1 ) );
    ASSERT_EQ( orderL.size(), 5u );
    // The order among equal activities is left open, so the first three entries are checked
    // through the activities they point to and not by index.
    for( size_t iL = 0; iL < 3; ++iL ) EXPECT_EQ( tiesL[ orderL[ iL ] ].actE, 0.5f );
    // The two activities of 0.2 sit at indices 1 and 3, and either order of them is accepted.
    EXPECT_EQ( std::vector< int32 >( { orderL[ 3 ], orderL[ 4 ] } ) == std::vector< int32 >( { 1, 3 } ) ||
                   std::vector< int32 >( { orderL[ 3 ], orderL[ 4 ] } ) == std::vector< int32 >( { 3, 1 } ),
               true );
}

TEST_F( DetectionRecordTest, ArrayCountsAreCheckedBeforeSizing )
{
    struct Case
    {
        const char* what;
        // Selects the target: a track array when true, otherwise a detection array.
        bool tracks;
        std::string data;
        esm_IOType mode;
    };
    const std::string detHeadL = header( 0x41F003 ) + le< int32 >( 100 );
    // The counts are negative, as large as an int32 can be, or more than the data holds, such as 2
    // with a single element following. The text count 4294967297 is 2 to the 32nd plus 1; cut to
    // 32 bits it would become a harmless-looking 1, so it has to be refused before it is narrowed.
    const std::vector< Case > casesL = {
        { "negative binary", false, detHeadL + le< int32 >( -1 ), esm_IO_BINARY },
        { "huge binary", false, detHeadL + le< int32 >( 0x7FFFFFFF ), esm_IO_BINARY },
        { "beyond the bytes left", false, detHeadL + le< int32 >( 2 ) + writeToString( detection( 1 ), esm_IO_BINARY ),
          esm_IO_BINARY },
        { "negative text", false, "vde_DetInfoArr 1.00\nsize = -3\n", esm_IO_ASCII },
        { "huge text", false, "vde_DetInfoArr 1.00\nsize = 4294967297\n", esm_IO_ASCII },
        { "tracks", true, header( 0x41F010 ) + le< int32 >( 100 ) + le< int32 >( 1000000 ), esm_IO_BINARY },
        { "negative tracks", true, "vde_TrackInfoArr 1.00\nsize = -1\n", esm_IO_ASCII },
    };
    for( const Case& caseL : casesL )
    {
        vde_DetInfoArr detL;
        vde_TrackInfoArr trackL;
        // Both branches are cast to the common base because the conditional needs one type, and
        // readInto works on either array through it.
        ebs_Object& targetL = caseL.tracks ? static_cast< ebs_Object& >( trackL ) : static_cast< ebs_Object& >( detL );
        // Comes after the targets are built and before the base value is taken, so the difference
        // below is the extra memory that reading needed at its highest point.
        ert_resetPeakBlockBytes();
        const int64 beforeL = ert_blockBytes();
        EXPECT_NE( errorText( [ & ] { readInto( targetL, caseL.data, caseL.mode ); } ), "(no error)" ) << caseL.what;
        // The count must be refused before storage is sized by it: room for a million tracks would
        // go far beyond 4096 bytes. The limit leaves space for building the error text.
        EXPECT_LT( ert_peakBlockBytes() - beforeL, 4096 ) << caseL.what;
    }
}

TEST_F( DetectionRecordTest, TrackStoredFormsAndCopies )
{
    vde_TrackInfo trackL;
    // Each node is given as id, x, y, z, so the second one has id 4 and lies at ( 5, 6, 0 ).
    trackL.graphE = graphOf( { { 3, 1, 2, 0 }, { 4, 5, 6, 0 } } );
    trackL.idE = 7;
    trackL.confE = 0.5f;
    // The graph is nested with its complete text form directly behind its label, and a line break
    // separates it from the id.
    EXPECT_EQ( writeToString( trackL, esm_IO_ASCII ), "vde_TrackInfo 1.00\ngraph = " +
                                                          writeToString( trackL.graphE, esm_IO_ASCII ) +
                                                          "\nid =    7\nconf = 0.5\n" );
    EXPECT_EQ( writeToString( trackL, esm_IO_BINARY ), header( 0x41F00F ) + le< int32 >( 100 ) +
                                                           writeToString( trackL.graphE, esm_IO_BINARY ) +
                                                           le< int32 >( 7 ) + le( 0.5f ) );
    vde_TrackInfoArr arrL;
    arrL.append( trackL );
    // A default track has an empty graph; behind a filled one it shows that the reader finds the
    // element boundary and does not carry nodes over.
    arrL.append( vde_TrackInfo() );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        vde_TrackInfoArr readL;
        readInto( readL, writeToString( arrL, modeL ), modeL );
        ASSERT_EQ( readL.size(), 2 );
        EXPECT_EQ( readL[ 0 ].idE, 7 );
        EXPECT_EQ( readL[ 0 ].graphE.nodeCount(), 2 );
        EXPECT_EQ( readL[ 0 ].graphE.position( 1 ).yE, 6 );
        EXPECT_EQ( readL[ 1 ].graphE.nodeCount(), 0 );
        EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), writeToString( arrL, esm_IO_BINARY ) );
    }
    vde_TrackInfo copyL;
    // Assignment through the base reference has to bring the graph along with the plain fields.
    copyL = static_cast< const ebs_Object& >( trackL );
    EXPECT_EQ( copyL.graphE.nodeCount(), 2 );
    EXPECT_EQ( copyL.confE, 0.5f );
}

TEST_F( DetectionRecordTest, RefDistanceStoredFormsAndSet )
{
    vde_RefDistance distanceL;
    // The default ids are 0 and 1, so a default record already names two different nodes.
    EXPECT_EQ( writeToString( distanceL, esm_IO_ASCII ), "vde_RefDistance 1.00\nid1 =  0\nid2 =  1\nvalue = 0\n" );
    distanceL.set( 4, 9, 62.5f );
    EXPECT_EQ( writeToString( distanceL, esm_IO_BINARY ),
               header( 0x41F012 ) + le< int32 >( 100 ) + le< int32 >( 4 ) + le< int32 >( 9 ) + le( 62.5f ) );
    vde_RefDistance readL;
    readInto( readL, "vde_RefDistance 1.00 id1 = 4 id2 = 9 value = 62.5", esm_IO_ASCII );
    EXPECT_EQ( writeToString( readL, esm_IO_BINARY ), writeToString( distanceL, esm_IO_BINARY ) );
}

TEST_F( DetectionRecordTest, RefDistanceFindsFirstNodesTestingId1First )
{
    struct Case
    {
        int32 id1, id2;
        float distance;
    };
    // Id 2 occurs twice, at ( 3, 4, 0 ) and ( 30, 40, 0 ), so the cases can tell the first match
    // from a later one.
    const egp_SpatialGraph graphL = graphOf( { { 5, 0, 0, 0 }, { 2, 3, 4, 0 }, { 2, 30, 40, 0 }, { 7, 0, 0, 12 } } );
    // A node can fill only one of the two places, and id1 is tested first; -1 means that a place
    // stayed empty. For 2, 2 the nodes differ by 27 and 36, which gives the root of 729 + 1296, or
    // 45.
    const std::vector< Case > casesL = {
        { 5, 2, 5 },     // the first node with id 2
        { 2, 5, 5 },     // order of the ids does not matter
        { 5, 7, 12 },    // z counts
        { 5, 5, -1 },    // one node of the id: only A is found
        { 2, 2, 45 },    // two nodes of the id: the first is A, the second B
        { 5, 8, -1 },    // missing node
        { 8, 5, -1 },
    };
    for( const Case& caseL : casesL )
    {
        vde_RefDistance distanceL;
        // The stored value is set to 0 and plays no part: the distances expected below come from
        // the node positions alone.
        distanceL.set( caseL.id1, caseL.id2, 0 );
        EXPECT_FLOAT_EQ( distanceL.distance( graphL ), caseL.distance ) << caseL.id1 << ", " << caseL.id2;
    }
    EXPECT_EQ( vde_RefDistance().distance( egp_SpatialGraph() ), -1.0f );
}
