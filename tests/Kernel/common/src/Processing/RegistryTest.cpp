/*
 * Checks the class table of the processing module: names lead to ids and base classes, and ids
 * lead to new objects where creation is supported. The table has 38 rows numbered from 0xB000, and
 * just 0xB002 and 0xB009 can be created; the other rows and a number past the end each give their
 * own error.
 */
#include "Processing/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "support/ErrorText.h"

TEST( ProcessingRegistryTest, TableResolvesNamesAndBasesAndCreatesTheCarrierAndTheGeneralModule )
{
    // The second call shows that initialising again is harmless: names and ids must still resolve
    // afterwards.
    epi_init();
    epi_init();
    ASSERT_EQ( epi_CLASS_COUNT, 38 );
    const ebs_ClassId& moduleL = ebs_classId( "epi_Module" );
    EXPECT_EQ( moduleL.id(), 0xB00Fu );
    EXPECT_STREQ( moduleL.base()->name(), "ebs_Object" );
    EXPECT_TRUE( ebs_classId( "epi_GeneralModule" ).isA( moduleL ) );
    EXPECT_STREQ( ebs_classId( "epi_CommonDCR" ).base()->name(), "ebs_DataCarrier" );
    EXPECT_STREQ( ebs_classId( "epi_DetectorTest" ).base()->name(), "ebs_Test" );
    // The carrier and the general module are created by id, every other row
    // is refused with its name.
    for( uint32 idL : { 0xB002u, 0xB009u } )
    {
        ebs_ObjectPtr objectL;
        objectL.create( ebs_classIdEntry( idL ) );
        EXPECT_EQ( objectL->classId().id(), idL );
        // A clone has to keep the concrete class, not fall back to a base.
        EXPECT_EQ( objectL->clone()->classId().id(), idL );
    }
    for( uint32 numberL = 0; numberL < 38; ++numberL )
    {
        if( numberL == 2 || numberL == 9 ) continue;
        EXPECT_EQ( errorText( [ & ] { ( void )epi_create( 0xB000 + numberL ); } ),
                   std::string( "ert_Error ebs_Object* epi_create( uint32 classIdA ): creation of class '" ) +
                       ebs_classRow( epi_ClassNumber( 0xB000 + numberL ) ).name() + "' is disabled or not implemented" );
    }
    EXPECT_EQ( errorText( [] { ( void )epi_create( 45071 ); } ),
               "ert_Error ebs_Object* epi_create( uint32 classIdA ): creation of class 'epi_Module' is disabled or not "
               "implemented" );
    // 0xB026 is 0xB000 + 38, the first number past the table, so the message can give just the
    // number, 45094, and no name.
    EXPECT_EQ( errorText( [] { ( void )epi_create( 0xB026 ); } ),
               "ert_Error ebs_Object* epi_create( uint32 classIdA ): cannot create class of type number '45094' class "
               "is not registred" );
}
