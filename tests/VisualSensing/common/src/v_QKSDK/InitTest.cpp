// The public API library's one-time initialisation, in a process of its
// own: nothing may have initialised the registries before (CTest runs every
// case in a fresh process).

#include <gtest/gtest.h>

#include "Basic/ClassRegistry.h"
#include "support/AtOnce.h"
#include "v_QKSDK/ClassRegistry.h"

TEST( ApiInitTest, FirstCallsOnSeveralThreadsRegisterTheVisionLibraries )
{
    const char* const namesL[] = { "epi_Module",      "egc_GaborParam",  "vde_Detector",      "vtr_Range",
                                   "vlf_TiledDetector", "vop_ScriptSclOp", "vcl_BinClassifier", "vtp_Detection",
                                   "vin_Int8NetDetector", "enn_MlpNet", "vin_NetStack" };
    for( const char* nameL : namesL )
        ASSERT_FALSE( ebs_findClassId( nameL ) ) << nameL << ": the registries were initialised before this test";
    runAtOnce( 6, vtk_init );
    for( const char* nameL : namesL ) EXPECT_TRUE( ebs_findClassId( nameL ) ) << nameL;
    EXPECT_TRUE( ebs_classId( "vtr_MultiTracker" ).isA( ebs_classId( "vde_Tracker" ) ) );
    EXPECT_TRUE( ebs_classId( "vin_Int8NetDetector" ).isA( ebs_classId( "vtp_Detector" ) ) );
    EXPECT_TRUE( ebs_classId( "vin_NetTracer" ).isA( ebs_classId( "vlf_Tracer" ) ) );
    vtk_init(); // a later call does nothing
}
