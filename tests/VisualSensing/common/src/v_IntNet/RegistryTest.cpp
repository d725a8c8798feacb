#include "v_IntNet/ClassRegistry.h"

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "IntNetTest.h"
#include "support/ErrorText.h"
#include "v_IntNet/BundledConvLayer.h"
#include "v_IntNet/Int8Image.h"

namespace
{

using RegistryTest = IntNetTest;

// Rows 0, 5 and 20 are never created.
bool creatable( uint32 numberA )
{
    for( uint32 nL : { 0u, 5u, 20u } )
        if( nL == numberA ) return false;
    return true;
}

} // namespace

TEST_F( RegistryTest, TableNamesAndBases )
{
    vin_registerClasses(); // a second call does nothing
    struct Row
    {
        uint32 id;
        const char* name;
        const char* base;
    } rowsL[] = {
        { 0x432000, "vin_NoClass", nullptr },
        { 0x432001, "vin_ImageSize", "ebs_Object" },
        { 0x432003, "vin_Image", "eim_FloatImage" },
        { 0x432005, "vin_Net", "ets_VectorMap" },
        { 0x432006, "vin_NetStack", "vin_Net" },
        { 0x43200a, "vin_BundledConvPoolFwdLayer", "vin_Net" },
        { 0x432011, "vin_Feature", "vlf_Feature" },
        { 0x432012, "vin_Int8Image", "ebs_Object" },
        { 0x432014, "vin_Int8Net", "ebs_Object" },
        { 0x43201d, "vin_Int8Feature", "vlf_Feature" },
        { 0x432020, "vin_NetTracer", "vlf_Tracer" },
        { 0x432024, "vin_Int8NetDetector", "vtp_Detector" },
        { 0x432026, "vin_HmsTileMergeScanInt8Tracer", "vlf_Tracer" },
    };
    for( const Row& rowL : rowsL )
    {
        SCOPED_TRACE( rowL.name );
        const ebs_ClassId& cidL = ebs_classRow( vin_ClassNumber( rowL.id ) );
        EXPECT_EQ( cidL.id(), rowL.id );
        EXPECT_STREQ( cidL.name(), rowL.name );
        if( rowL.base == nullptr )
        {
            EXPECT_EQ( cidL.base(), nullptr );
        }
        else
        {
            ASSERT_NE( cidL.base(), nullptr );
            EXPECT_STREQ( cidL.base()->name(), rowL.base );
        }
        EXPECT_STREQ( cidL.lib()->name(), "IntNet" );
    }
    EXPECT_EQ( vin_classCount(), 39 );
    EXPECT_EQ( ebs_classRow( vin_ID_HMS_TILE_MERGE_SCAN_INT8_TRACER ).id(), 0x432026u );
    // The C++ classes agree with their rows' bases.
    vin_Image imageL;
    EXPECT_TRUE( imageL.isA( eim_FloatImage::staticClassId() ) );
    vin_BundledConvLayer convL;
    EXPECT_TRUE( convL.isA( ets_VectorMap::staticClassId() ) );
}

TEST_F( RegistryTest, CreateFunction )
{
    for( uint32 numberL = 0; numberL < 39; ++numberL )
    {
        const uint32 idL = 0x432000 + numberL;
        SCOPED_TRACE( numberL );
        if( creatable( numberL ) )
        {
            ebs_ObjectPtr objectL;
            objectL.adopt( vin_create( idL ) );
            EXPECT_EQ( objectL->classId().id(), idL );
            continue;
        }
        EXPECT_EQ( errorText( [ & ] { vin_create( idL ); } ),
                   std::string( "ert_Error ebs_Object* vin_create( uint32 classIdA ): creation of class '" ) +
                       ebs_classRow( vin_ClassNumber( idL ) ).name() + "' is disabled or not implemented" );
    }
    EXPECT_EQ( errorText( [] { vin_create( 0x432005 ); } ),
               "ert_Error ebs_Object* vin_create( uint32 classIdA ): creation of class 'vin_Net' is disabled or not "
               "implemented" );
    EXPECT_EQ( errorText( [] { vin_create( 0x432014 ); } ),
               "ert_Error ebs_Object* vin_create( uint32 classIdA ): creation of class 'vin_Int8Net' is disabled or not "
               "implemented" );
    EXPECT_EQ( errorText( [] { vin_create( 0x432027 ); } ),
               "ert_Error ebs_Object* vin_create( uint32 classIdA ): cannot create class of type number '4399143' class "
               "is not registred" );

    // Model data name the classes.
    const ebs_ObjectPtr sizeL = loadFrom( "vin_ImageSize 1.00 { h = 2 w = 3 }" );
    ASSERT_NE( ebs_cast< vin_ImageSize >( &*sizeL ), nullptr );
    EXPECT_EQ( ebs_cast< vin_ImageSize >( &*sizeL )->wE, 3 );
    EXPECT_EQ( ebs_cast< vin_ImageSize >( &*sizeL )->hE, 2 );
}
