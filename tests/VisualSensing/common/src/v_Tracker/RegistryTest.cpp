/*
 * Checks the class table of the tracker library and the creation of objects from its ids. The
 * first test fixes the order, names and bases of the rows; the other two split these rows into
 * classes that vtr_create can build and rows that raise an error. Loading an object from text by
 * its class name is covered as well.
 */
#include "v_Tracker/ClassRegistry.h"

#include <cstring>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "TrackerTest.h"
#include "support/ErrorText.h"
#include "v_Tracker/Filter.h"
#include "v_Tracker/Flow.h"
#include "v_Tracker/MultiTracker.h"
#include "v_Tracker/Range.h"
#include "v_Tracker/Revisor.h"
#include "v_Tracker/ScalarFilter.h"
#include "v_Tracker/StdTracker.h"
#include "v_Tracker/Track.h"

namespace
{

using TrackerRegistryTest = TrackerTest;

std::string disabled( const char* nameA )
{
    return std::string( "ert_Error ebs_Object* vtr_create( uint32 classIdA ): creation of class '" ) + nameA +
           "' is disabled or not implemented";
}

} // namespace

TEST_F( TrackerRegistryTest, TableRowsNamesAndBases )
{
    // The position in this list is the row number, so the order matters: vtr_Range is at index 11
    // and must have id 0x42900B. A class put in the middle would shift the ids behind it.
    const std::vector< std::pair< const char*, const char* > > rowsL = {
        { "vtr_NoClass", nullptr },
        { "vtr_Flow", "ebs_Object" },
        { "vtr_Filter", "ebs_Object" },
        { "vtr_StdTracker", "vde_Tracker" },
        { "vtr_ScalarFilter", "ebs_Object" },
        { "vtr_KalmanScalarFilter", "vtr_ScalarFilter" },
        { "vtr_RigidFilter", "vtr_Filter" },
        { "vtr_GaborFlow", "vtr_Flow" },
        { "vtr_Corrector", "ebs_Object" },
        { "vtr_Revisor", "ebs_Object" },
        { "vtr_ScanRevisor", "vtr_Revisor" },
        { "vtr_Range", "ebs_Object" },
        { "vtr_Track", "ebs_Object" },
        { "vtr_MultiTracker", "vde_Tracker" },
        { "vtr_StdTrack", "vtr_Track" },
        { "vtr_RigidPlanarFilter", "vtr_Filter" },
    };
    ASSERT_EQ( vtr_CLASS_COUNT, 16 );
    for( uint32 iL = 0; iL < rowsL.size(); ++iL )
    {
        const ebs_ClassId& rowL = ebs_classRow( vtr_ClassNumber( 0x429000 + iL ) );
        EXPECT_EQ( rowL.id(), 0x429000 + iL );
        EXPECT_STREQ( rowL.name(), rowsL[ iL ].first );
        EXPECT_STREQ( rowL.lib()->name(), "Tracker" );
        // 1065 is 0x429, the upper part of the class ids: 1065 * 4096 + 11 = 0x42900B.
        EXPECT_EQ( rowL.lib()->id(), 1065u );
        // Row 0 stands for no class, so no base is looked up for it.
        if( rowsL[ iL ].second == nullptr ) continue;
        // Stops the test before a null base is dereferenced in the next check.
        ASSERT_NE( rowL.base(), nullptr ) << rowL.name();
        EXPECT_STREQ( rowL.base()->name(), rowsL[ iL ].second ) << rowL.name();
    }
}

TEST_F( TrackerRegistryTest, CreatesItsClassesById )
{
    struct Case
    {
        uint32 id;
        const ebs_ClassId& classId;
    };
    const std::vector< Case > casesL = {
        { 0x429005, vtr_KalmanScalarFilter::staticClassId() }, { 0x429006, vtr_RigidFilter::staticClassId() },
        { 0x42900A, vtr_ScanRevisor::staticClassId() },        { 0x42900B, vtr_Range::staticClassId() },
        { 0x42900F, vtr_RigidPlanarFilter::staticClassId() },  { 0x429007, vtr_GaborFlow::staticClassId() },
        { 0x42900E, vtr_StdTrack::staticClassId() },           { 0x429003, vtr_StdTracker::staticClassId() },
        { 0x42900D, vtr_MultiTracker::staticClassId() },
    };
    for( const Case& caseL : casesL )
    {
        ebs_ObjectPtr objectL;
        objectL.adopt( vtr_create( caseL.id ) );
        // Addresses are compared, not names: the object must return the very class id held by the
        // static function. The clone must keep the derived class too, although it is made through
        // the base interface.
        EXPECT_EQ( &objectL->classId(), &caseL.classId );
        EXPECT_EQ( &objectL->clone()->classId(), &caseL.classId );
    }
    // Model data name the classes.
    const char* textL = "vtr_Range 1.00 min = 0.25 max = 4";
    esm_InMemStream inL( textL, int64( std::strlen( textL ) ), esm_IO_AUTO );
    ebs_ObjectPtr rangeL;
    rangeL.load( inL );
    // The cast gives null for another class, so this must hold before maxE is read.
    ASSERT_NE( ebs_cast< vtr_Range >( &*rangeL ), nullptr );
    EXPECT_EQ( ebs_cast< vtr_Range >( &*rangeL )->maxE, 4.0f );
}

TEST_F( TrackerRegistryTest, OtherRowsRaiseTheCreationErrors )
{
    // These seven rows and the nine created above make up the 16 of the table. A class that
    // becomes creatable has to move from this list to the other.
    for( uint32 numberL : { 0u, 1u, 2u, 4u, 8u, 9u, 12u } )
        EXPECT_EQ( errorText( [ & ] { ( void )vtr_create( 0x429000 + numberL ); } ),
                   disabled( ebs_classRow( vtr_ClassNumber( 0x429000 + numberL ) ).name() ) );
    // The loop takes its names from the table itself; this literal ties one message to a name
    // written out by hand.
    EXPECT_EQ( errorText( [] { ( void )vtr_create( 0x429008 ); } ), disabled( "vtr_Corrector" ) );
    // Only the row number decides.
    for( uint32 idL : { 0x429010u, 0x429FFFu, 0x10u } )
        EXPECT_EQ( errorText( [ & ] { ( void )vtr_create( idL ); } ),
                   "ert_Error ebs_Object* vtr_create( uint32 classIdA ): cannot create class of type number '" +
                       std::to_string( idL ) + "' class is not registred" );
}
