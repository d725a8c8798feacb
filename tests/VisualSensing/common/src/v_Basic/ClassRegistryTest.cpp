/*
 * Checks that vbs_init sets up the kernel's classes along with its own branch, and that vbs_create
 * and vbs_registerLib report bad ids and indexes with exact texts. Two tests register small tables
 * of their own through vbs_registerLib. Each test calls vbs_init first, so none depends on another
 * having run.
 */
#include "v_Basic/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/Error.h"

namespace
{

// Takes a plain function pointer, so a lambda passed here cannot capture anything. Exceptions
// other than ert_Error pass through and fail the test.
std::string messageOf( void ( *callA )() )
{
    try
    {
        callA();
    }
    catch( const ert_Error& errorL )
    {
        return errorL.message();
    }
    return "(no error)";
}

ebs_Object* noCreate( uint32 )
{
    return nullptr;
}

} // namespace

TEST( VisionBasicRegistryTest, InitRegistersKernelAndVisionBasic )
{
    vbs_init();
    // The second call must change nothing and raise nothing.
    vbs_init();
    EXPECT_TRUE( ebs_classIdValid( 22 ) ); // the kernel came first
    EXPECT_TRUE( ebs_branchRegistered( 1 ) );
    EXPECT_FALSE( ebs_classIdValid( 0x400000 ) ); // the no-class row
    EXPECT_FALSE( ebs_findClassId( "vbs_NoClass" ) );
    // Lookup by name still returns the no-class row, although ebs_findClassId and ebs_classIdValid
    // do not count it as a class.
    const ebs_ClassId& rowL = ebs_classId( "vbs_NoClass" );
    EXPECT_EQ( rowL.id(), 0x400000u );
    EXPECT_STREQ( rowL.lib()->name(), "Basic" );
    EXPECT_STREQ( rowL.lib()->branch()->name(), "VisualSensing" );
}

TEST( VisionBasicRegistryTest, CreateFunctionErrors )
{
    vbs_init();
    EXPECT_EQ( messageOf( [] { vbs_create( 0x400000 ); } ),
               "ert_Error ebs_Object* vbs_create( uint32 classIdA ): creation of class 'vbs_NoClass' is disabled or not "
               "implemented" );
    EXPECT_EQ( messageOf( [] { vbs_create( 0x400001 ); } ),
               "ert_Error ebs_Object* vbs_create( uint32 classIdA ): cannot create class of type number '4194305' class "
               "is not registred" );
}

TEST( VisionBasicRegistryTest, LibraryIndexOutOfRange )
{
    vbs_init();
    // Static, because the lambda below captures nothing and could not use an automatic table.
    static ebs_ClassId tableL[] = { { 0, "vbs_NoClass", "vbs_NoClass" } };
    EXPECT_EQ( messageOf( [] { vbs_registerLib( 1024 + 51, tableL, 1, noCreate ); } ),
               "ert_Error void vbs_registerLib( ebs_LibType libTypeA, ebs_ClassId* classIdArrA, int32 sizeA, "
               "ebs_CreateFPtr createFPtrA ): lib index number '51' is out of range [0, 50]" );
}

TEST( VisionBasicRegistryTest, VisionLibraryFindsKernelBase )
{
    vbs_init();
    // The library type 1024 + 49 and ebs_classIdOf( 1, 49, ... ) must name the same place: branch
    // 1, library 49.
    static ebs_ClassId tableL[] = { { ebs_classIdOf( 1, 49, 0 ), "vyq_NoClass", "vyq_NoClass" },
                                    { ebs_classIdOf( 1, 49, 1 ), "vyq_Thing", "ebs_ObjectArr" } };
    vbs_registerLib( 1024 + 49, tableL, 2, noCreate );
    uint32 idL = 0;
    ASSERT_TRUE( ebs_findClassId( "vyq_Thing", &idL ) );
    EXPECT_EQ( idL, 1u << 22 | 49u << 12 | 1u );
    EXPECT_TRUE( ebs_classIdEntry( idL ).isA( ebs_classRow( ebs_ID_OBJECT ) ) );
    // No tag is passed at registration, yet the library has one: the prefix of its class names
    // without the leading v.
    EXPECT_STREQ( ebs_classIdEntry( idL ).lib()->tag(), "yq" );
}
