// The tracking library's one-time initialisation, in a process of its own:
// nothing may have initialised the registries before (CTest runs every case
// in a fresh process).

#include <gtest/gtest.h>

#include "Basic/ClassRegistry.h"
#include "support/AtOnce.h"
#include "v_Tracker/ClassRegistry.h"

TEST( TrackerInitTest, FirstCallsOnSeveralThreadsRegisterTheLibrariesItNeedsFirst )
{
    for( const char* nameL : { "epi_Module", "egc_GaborParam", "vde_Detector", "vtr_Range" } )
        ASSERT_FALSE( ebs_findClassId( nameL ) ) << nameL << ": the registries were initialised before this test";
    runAtOnce( 6, vtr_init );
    // The module framework, the Gabor and the detection libraries, and the
    // bases the table names resolve.
    for( const char* nameL : { "epi_Module", "egc_GaborParam", "vde_Detector", "vde_Tracker", "vtr_Range" } )
        EXPECT_TRUE( ebs_findClassId( nameL ) ) << nameL;
    EXPECT_TRUE( ebs_classId( "vtr_MultiTracker" ).isA( ebs_classId( "vde_Tracker" ) ) );
    EXPECT_TRUE( ebs_classId( "vtr_RigidPlanarFilter" ).isA( ebs_classId( "vtr_Filter" ) ) );
    vtr_init(); // a later call does nothing
    EXPECT_STREQ( ebs_classIdEntry( 0x42900B ).name(), "vtr_Range" );
}
