// The one-time initialisations of the detection framework and of the
// classifier, operator and landmark detection libraries, each case in a
// process of its own: nothing may have initialised the registries before
// (CTest runs every case in a fresh process).

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"
#include "v_Classifier/ClassRegistry.h"
#include "v_Detector/ClassRegistry.h"
#include "v_LandmarkDetector/ClassRegistry.h"
#include "v_LocalFeature/ClassRegistry.h"
#include "v_Operator/ClassRegistry.h"
#include "v_Tracker/ClassRegistry.h"

namespace
{

// A class of each library the framework's init registers, and of those it
// depends on.
const std::vector< const char* > everyLibrary = { "vde_Detector", "vcl_BinClassifier", "vop_ScriptSclOp",
                                                  "vtp_Detection", "vtr_Revisor", "vlf_TiledDetector",
                                                  "epi_Module", "egp_SpatialMap", "ets_ScalarOperator" };

void expectNothingRegistered()
{
    for( const char* nameL : everyLibrary )
        ASSERT_FALSE( ebs_findClassId( nameL ) ) << nameL << ": the registries were initialised before this test";
}

// Every library is there, bound to its own table, with the bases its rows
// name resolved.
void expectEveryLibrary()
{
    for( const char* nameL : everyLibrary ) EXPECT_TRUE( ebs_findClassId( nameL ) ) << nameL;
    EXPECT_EQ( &ebs_classIdEntry( 0x42C011 ), &ebs_classRow( vop_ID_SCRIPT_SCL_OP ) );
    EXPECT_EQ( &ebs_classIdEntry( 0x42F002 ), &ebs_classRow( vtp_ID_DETECTION ) );
    EXPECT_EQ( &ebs_classIdEntry( 0x42A008 ), &ebs_classRow( vcl_ID_MULTI_BIN_CLASSIFIER ) );
    EXPECT_EQ( &ebs_classIdEntry( 0x425022 ), &ebs_classRow( vlf_ID_TILED_DETECTOR ) );
    EXPECT_TRUE( ebs_classId( "vlf_BinClassifier" ).isA( ebs_classId( "vcl_BinClassifier" ) ) );
    EXPECT_TRUE( ebs_classId( "vlf_TracerRevisor" ).isA( ebs_classId( "vtr_Revisor" ) ) );
    EXPECT_TRUE( ebs_classId( "vop_EigenShapeMap" ).isA( ebs_classId( "egp_SpatialMap" ) ) );
    EXPECT_TRUE( ebs_classId( "vtp_LocalTopologyDetector" ).isA( ebs_classId( "vde_LocalDetector" ) ) );
    EXPECT_TRUE( ebs_classId( "vcl_ScorerModule" ).isA( ebs_classId( "epi_Module" ) ) );
}

} // namespace

TEST( LocalFeatureInitTest, TwiceRegistersEachLibraryOnce )
{
    expectNothingRegistered();
    vlf_init();
    expectEveryLibrary();
    // A second registration of a table would raise "attempt to initialize
    // library ... twice".
    EXPECT_NO_THROW( vlf_init() );
    EXPECT_NO_THROW( vlf_registerClasses() );
    expectEveryLibrary();
}

TEST( LocalFeatureInitTest, InitsOfTheLibrariesItUsesFirst )
{
    expectNothingRegistered();
    vop_init();
    vtp_init();
    vcl_init();
    vtr_init();
    vde_init();
    EXPECT_FALSE( ebs_findClassId( "vlf_TiledDetector" ) );
    vlf_init();
    vlf_init();
    expectEveryLibrary();
}

TEST( LocalFeatureInitTest, InitsOfTheLibrariesItUsesAfter )
{
    expectNothingRegistered();
    vlf_init();
    for( const auto& initL : std::vector< std::function< void() > >{ vcl_init, vop_init, vtp_init, vtr_init, vde_init,
                                                                     vcl_registerClasses, vop_registerClasses,
                                                                     vtp_registerClasses } )
        EXPECT_NO_THROW( initL() );
    expectEveryLibrary();
}

TEST( LocalFeatureInitTest, EachLibraryAloneRegistersWhatItsTableNames )
{
    expectNothingRegistered();
    // The operator library's table names two bases of the face-graph
    // library, which its init registers first.
    vop_init();
    EXPECT_TRUE( ebs_classId( "vop_InsertNodesGraphOp" ).isA( ebs_classId( "egp_GraphOperator" ) ) );
    EXPECT_TRUE( ebs_classId( "vop_LinSclMap" ).isA( ebs_classId( "ets_ScalarMap" ) ) );
    EXPECT_FALSE( ebs_findClassId( "vde_Detector" ) );
    vtp_init();
    EXPECT_TRUE( ebs_classId( "vtp_TopologyFit" ).isA( ebs_classId( "vde_PoseEstimator" ) ) );
    EXPECT_FALSE( ebs_findClassId( "vcl_Switch" ) );
    vcl_init();
    EXPECT_TRUE( ebs_classId( "vcl_BinSwitch" ).isA( ebs_classId( "vcl_Switch" ) ) );
    EXPECT_FALSE( ebs_findClassId( "vlf_TiledDetector" ) );
}

TEST( LocalFeatureInitTest, FirstCallsOnSeveralThreads )
{
    expectNothingRegistered();
    const std::vector< std::function< void() > > initsL = { vlf_init, vop_init, vtp_init, vcl_init, vlf_init, vtr_init };
    std::latch startL( int32( initsL.size() ) );
    std::vector< std::string > errorsL( initsL.size() );
    std::vector< std::thread > threadsL;
    for( size_t iL = 0; iL < initsL.size(); ++iL )
        threadsL.emplace_back( [ &, iL ] {
            startL.arrive_and_wait();
            try
            {
                initsL[ iL ]();
            }
            catch( const ert_Error& errorA )
            {
                errorsL[ iL ] = errorA.message();
            }
        } );
    for( std::thread& threadL : threadsL ) threadL.join();
    for( const std::string& errorL : errorsL ) EXPECT_EQ( errorL, "" );
    expectEveryLibrary();
}
