// The network library's one-time initialisation, each case in a process of
// its own: nothing may have initialised the registries before (CTest runs
// every case in a fresh process).

#include <gtest/gtest.h>

#include "Basic/ClassRegistry.h"
#include "support/AtOnce.h"
#include "v_IntNet/ClassRegistry.h"
#include "v_LocalFeature/ClassRegistry.h"

namespace
{

// A class of each library the network library's init registers (the vision
// base library holds none), itself last.
const char* const everyLibrary[] = { "eim_ByteImage", "enn_MlpNet",        "ets_FloatAlt",       "vde_Detector",
                                     "vtp_Detection", "vlf_TiledDetector", "vin_Int8NetDetector" };

void expectNothingRegistered()
{
    for( const char* nameL : everyLibrary )
        ASSERT_FALSE( ebs_findClassId( nameL ) ) << nameL << ": the registries were initialised before this test";
}

// Every library is there, the network library bound to its own table with
// the bases its rows name resolved.
void expectEveryLibrary()
{
    for( const char* nameL : everyLibrary ) EXPECT_TRUE( ebs_findClassId( nameL ) ) << nameL;
    EXPECT_EQ( &ebs_classIdEntry( 0x432024 ), &ebs_classRow( vin_ID_INT8_NET_DETECTOR ) );
    EXPECT_TRUE( ebs_classId( "vin_Int8NetDetector" ).isA( ebs_classId( "vtp_Detector" ) ) );
    EXPECT_TRUE( ebs_classId( "vin_NetTracer" ).isA( ebs_classId( "vlf_Tracer" ) ) );
    EXPECT_TRUE( ebs_classId( "vin_Image" ).isA( ebs_classId( "eim_FloatImage" ) ) );
    EXPECT_TRUE( ebs_classId( "vin_BundledConvLayer" ).isA( ebs_classId( "ets_VectorMap" ) ) );
    EXPECT_TRUE( ebs_classId( "vin_Int8Feature" ).isA( ebs_classId( "vlf_Feature" ) ) );
}

} // namespace

// A second registration of a table would raise "attempt to initialize
// library ... twice": in either order the inits register each library once.
TEST( IntNetInitTest, NetworkLibraryFirst )
{
    expectNothingRegistered();
    vin_init();
    expectEveryLibrary();
    EXPECT_NO_THROW( vin_init() );
    EXPECT_NO_THROW( vlf_init() );
    EXPECT_NO_THROW( vlf_init() );
    EXPECT_NO_THROW( vin_registerClasses() );
    expectEveryLibrary();
}

TEST( IntNetInitTest, DetectionFrameworkFirst )
{
    expectNothingRegistered();
    vlf_init();
    vlf_init();
    EXPECT_TRUE( ebs_findClassId( "vlf_TiledDetector" ) );
    EXPECT_FALSE( ebs_findClassId( "vin_Int8NetDetector" ) );
    vin_init();
    vin_init();
    EXPECT_NO_THROW( vin_registerClasses() );
    expectEveryLibrary();
}

TEST( IntNetInitTest, FirstCallsOnSeveralThreads )
{
    expectNothingRegistered();
    runAtOnce( 6, vin_init );
    expectEveryLibrary();
}
