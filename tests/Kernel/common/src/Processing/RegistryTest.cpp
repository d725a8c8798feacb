#include "Processing/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "support/ErrorText.h"

TEST( ProcessingRegistryTest, TableResolvesNamesAndBasesAndCreatesNothingYet )
{
    epi_init();
    epi_init();
    ASSERT_EQ( epi_CLASS_COUNT, 38 );
    const ebs_ClassId& moduleL = ebs_classId( "epi_Module" );
    EXPECT_EQ( moduleL.id(), 0xB00Fu );
    EXPECT_STREQ( moduleL.base()->name(), "ebs_Object" );
    EXPECT_TRUE( ebs_classId( "epi_GeneralModule" ).isA( moduleL ) );
    EXPECT_STREQ( ebs_classId( "epi_CommonDCR" ).base()->name(), "ebs_DataCarrier" );
    EXPECT_STREQ( ebs_classId( "epi_DetectorTest" ).base()->name(), "ebs_Test" );
    // The carrier and the general module are created by id once they exist.
    for( uint32 idL : { 0xB002u, 0xB009u, 0xB00Fu } )
        EXPECT_EQ( errorText( [ & ] { ( void )epi_create( idL ); } ),
                   std::string( "ert_Error ebs_Object* epi_create( uint32 classIdA ): creation of class '" ) +
                       ebs_classRow( epi_ClassNumber( idL ) ).name() + "' is disabled or not implemented" );
    EXPECT_EQ( errorText( [] { ( void )epi_create( 0xB026 ); } ),
               "ert_Error ebs_Object* epi_create( uint32 classIdA ): cannot create class of type number '45094' class "
               "is not registred" );
}
