/*
 * Checks the class table of the detector library and the creation of objects from it. One test
 * compares the rows with a list of names and bases, one creates records from their numbers and
 * clones them, and one checks the error texts for rows and numbers that cannot be created. Class
 * numbers start at 0x41F000 and the offset from there is the row, so the order of the rows is
 * fixed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "DetectorTest.h"
#include "support/ErrorText.h"
#include "v_Detector/BoxParam.h"
#include "v_Detector/DetInfo.h"
#include "v_Detector/LandmarkerModule.h"
#include "v_Detector/TrackInfo.h"
#include "v_Detector/TrackerModule.h"

namespace
{

class DetectorRegistryTest : public DetectorTest
{
};

// Builds the whole error text for a row that exists but cannot be created by id; a number outside
// the table gets a different text.
std::string disabled( const char* nameA )
{
    return std::string( "ert_Error ebs_Object* vde_create( uint32 classIdA ): creation of class '" ) + nameA +
           "' is disabled or not implemented";
}

} // namespace

TEST_F( DetectorRegistryTest, TableRowsNamesAndBases )
{
    vde_init(); // a second call changes nothing
    // The position in this list is the offset of the class number: vde_TrackerModule is entry 14
    // and so has number 0x41F00E. A new class belongs at the end, since inserting one would shift
    // the numbers after it.
    const std::vector< std::pair< const char*, const char* > > rowsL = {
        { "vde_NoClass", nullptr },
        { "vde_Detector", "ebs_Object" },
        { "vde_DetInfo", "ebs_Object" },
        { "vde_DetInfoArr", "ebs_Object" },
        { "vde_LocalDetector", "ebs_Object" },
        { "vde_FacePose", "ebs_FloatArr" },
        { "vde_LocalDetectorSequence", "vde_LocalDetector" },
        { "vde_LocalDetectorPrlArr", "vde_LocalDetector" },
        { "vde_LocalPoseDetector", "vde_LocalDetector" },
        { "vde_PoseEstimator", "ebs_Object" },
        { "vde_LinearPoseEstimator", "vde_PoseEstimator" },
        { "vde_DetectorModule", "epi_Module" },
        { "vde_BoxParam", "ebs_Object" },
        { "vde_Tracker", "ebs_Object" },
        { "vde_TrackerModule", "epi_Module" },
        { "vde_TrackInfo", "ebs_Object" },
        { "vde_TrackInfoArr", "ebs_Object" },
        { "vde_ImageTrafo", "ebs_Object" },
        { "vde_RefDistance", "ebs_Object" },
        { "vde_StdGraphMerger", "egp_GraphMerger" },
        { "vde_LandmarkerModule", "epi_Module" },
        { "vde_LightEstimator", "ebs_Object" },
        { "vde_DownscaleImageTrafo", "vde_ImageTrafo" },
        { "vde_SurfaceEstimator", "ebs_Object" },
        { "vde_StdSurfaceEstimator", "vde_SurfaceEstimator" },
    };
    // The loop below runs over the list and not over the table, so this keeps a row added to the
    // table from going unnoticed.
    ASSERT_EQ( vde_CLASS_COUNT, 25 );
    for( uint32 iL = 0; iL < rowsL.size(); ++iL )
    {
        const ebs_ClassId& rowL = ebs_classRow( vde_ClassNumber( 0x41F000 + iL ) );
        EXPECT_EQ( rowL.id(), 0x41F000 + iL );
        EXPECT_STREQ( rowL.name(), rowsL[ iL ].first );
        // Only row 0 has no expected base; its base and library are left unchecked.
        if( rowsL[ iL ].second == nullptr ) continue;
        // Stops the test here, because the next line would follow a null pointer.
        ASSERT_NE( rowL.base(), nullptr ) << rowL.name();
        EXPECT_STREQ( rowL.base()->name(), rowsL[ iL ].second ) << rowL.name();
        EXPECT_STREQ( rowL.lib()->name(), "Detector" );
        // 1055 is 0x41F, the leading digits of the class numbers from 0x41F000 on.
        EXPECT_EQ( rowL.lib()->id(), 1055u );
    }
    // The base belongs to another library, so this also checks that the link between the two
    // tables can be followed after a lookup by name.
    EXPECT_TRUE( ebs_classId( "vde_TrackerModule" ).isA( ebs_classId( "epi_Module" ) ) );
}

TEST_F( DetectorRegistryTest, CreatesTheRecordsById )
{
    struct Case
    {
        uint32 id;
        // A reference, not a copy, because the test compares addresses.
        const ebs_ClassId& classId;
    };
    const std::vector< Case > casesL = {
        { 0x41F002, vde_DetInfo::staticClassId() },
        { 0x41F003, vde_DetInfoArr::staticClassId() },
        { 0x41F00C, vde_BoxParam::staticClassId() },
        { 0x41F00E, vde_TrackerModule::staticClassId() },
        { 0x41F010, vde_TrackInfoArr::staticClassId() },
        { 0x41F014, vde_LandmarkerModule::staticClassId() },
    };
    for( const Case& caseL : casesL )
    {
        ebs_ObjectPtr objectL;
        objectL.create( ebs_classIdEntry( caseL.id ) );
        // Class ids are compared by address: the created object must report the very same class id
        // object as the static function of its class.
        EXPECT_EQ( &objectL->classId(), &caseL.classId );
        // clone creates by id, then assigns.
        EXPECT_EQ( &objectL->clone()->classId(), &caseL.classId );
    }
}

TEST_F( DetectorRegistryTest, OtherRowsRaiseTheCreationErrors )
{
    // The detector module row is created once the module exists; until then
    // it is refused like the rows that are never created by id.
    const std::vector< uint32 > stubbedL = { 11 };
    for( uint32 numberL : stubbedL )
        EXPECT_EQ( errorText( [ & ] { ( void )vde_create( 0x41F000 + numberL ); } ),
                   disabled( ebs_classRow( vde_ClassNumber( 0x41F000 + numberL ) ).name() ) );
    // The name comes from the table, so these checks hold the message to the row; the names
    // themselves are checked in the table test.
    for( uint32 numberL : { 0u, 1u, 4u, 5u, 13u, 15u, 18u, 19u, 24u } )
        EXPECT_EQ( errorText( [ & ] { ( void )vde_create( 0x41F000 + numberL ); } ),
                   disabled( ebs_classRow( vde_ClassNumber( 0x41F000 + numberL ) ).name() ) );
    // Rows 15 and 18 are written out with number and name, which ties the two without going
    // through the table. The array of tracks, row 16, can be created although the single track
    // cannot.
    EXPECT_EQ( errorText( [] { ( void )vde_create( 0x41F00F ); } ), disabled( "vde_TrackInfo" ) );
    EXPECT_EQ( errorText( [] { ( void )vde_create( 0x41F012 ); } ), disabled( "vde_RefDistance" ) );
    // 0x41F019 is row 25, the first number past the last row 24, and tests the edge of the range.
    // The message gives the number in decimal, here 4321305.
    for( uint32 idL : { 0x41F019u, 0x41FFFFu } )
        EXPECT_EQ( errorText( [ & ] { ( void )vde_create( idL ); } ),
                   "ert_Error ebs_Object* vde_create( uint32 classIdA ): cannot create class of type number '" +
                       std::to_string( idL ) + "' class is not registred" );
}
