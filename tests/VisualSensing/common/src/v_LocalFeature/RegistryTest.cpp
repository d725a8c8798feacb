#include "v_LocalFeature/ClassRegistry.h"

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "LocalFeatureTest.h"
#include "support/ErrorText.h"
#include "v_LocalFeature/HitLogger.h"
#include "v_LocalFeature/WayPoint.h"

namespace
{

using RegistryTest = LocalFeatureTest;

// The rows that model data can create.
bool creatable( uint32 numberA )
{
    return numberA == 12 || numberA == 30 || numberA == 31 || numberA == 32 || numberA == 34 || numberA == 35;
}

} // namespace

TEST_F( RegistryTest, TableNamesAndBases )
{
    vlf_registerClasses(); // a second call does nothing
    struct Row
    {
        uint32 id;
        const char* name;
        const char* base;
    } rowsL[] = {
        { 0x425000, "vlf_NoClass", nullptr },
        { 0x425001, "vlf_Feature", "ebs_Object" },
        { 0x425005, "vlf_PatchSize", "ebs_Object" },
        { 0x42500C, "vlf_Specs", "ebs_Object" },
        { 0x42500D, "vlf_ChannelDetector", "vde_Detector" },
        { 0x425012, "vlf_BinClassifier", "vcl_BinClassifier" },
        { 0x425014, "vlf_MclRegSclMap", "ets_ScalarMap" },
        { 0x42501A, "vlf_SelectiveGraphMerger", "egp_GraphMerger" },
        { 0x42501E, "vlf_Hit", "ebs_Object" },
        { 0x42501F, "vlf_HitLogger", "ebs_Object" },
        { 0x425020, "vlf_WayPoint", "ebs_Object" },
        { 0x425021, "vlf_Tracer", "ebs_Object" },
        { 0x425022, "vlf_TiledDetector", "vde_Detector" },
        { 0x425023, "vlf_TracerRevisor", "vtr_Revisor" },
    };
    for( const Row& rowL : rowsL )
    {
        SCOPED_TRACE( rowL.name );
        const ebs_ClassId& cidL = ebs_classRow( vlf_ClassNumber( rowL.id ) );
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
        EXPECT_STREQ( cidL.lib()->name(), "LocalFeature" );
    }
    EXPECT_EQ( vlf_CLASS_COUNT, 36 );
    EXPECT_EQ( ebs_classRow( vlf_ID_TRACER_REVISOR ).id(), 0x425023u );
}

TEST_F( RegistryTest, CreateFunction )
{
    for( uint32 numberL = 0; numberL < 36; ++numberL )
    {
        const uint32 idL = 0x425000 + numberL;
        SCOPED_TRACE( numberL );
        if( creatable( numberL ) )
        {
            ebs_ObjectPtr objectL;
            objectL.adopt( vlf_create( idL ) );
            EXPECT_EQ( objectL->classId().id(), idL );
            continue;
        }
        EXPECT_EQ( errorText( [ & ] { vlf_create( idL ); } ),
                   std::string( "ert_Error ebs_Object* vlf_create( uint32 classIdA ): creation of class '" ) +
                       ebs_classRow( vlf_ClassNumber( idL ) ).name() + "' is disabled or not implemented" );
    }
    EXPECT_EQ( errorText( [] { vlf_create( 0x425005 ); } ),
               "ert_Error ebs_Object* vlf_create( uint32 classIdA ): creation of class 'vlf_PatchSize' is disabled or not "
               "implemented" );
    // Only the row number decides, whatever the library part of the id says.
    for( uint32 idL : { 0x425024u, 0x425FFFu, 0x24u } )
        EXPECT_EQ( errorText( [ & ] { vlf_create( idL ); } ),
                   "ert_Error ebs_Object* vlf_create( uint32 classIdA ): cannot create class of type number '" +
                       std::to_string( idL ) + "' class is not registred" );
    EXPECT_NE( errorText( [] { vlf_create( 0x123005 ); } ).find( "creation of class 'vlf_PatchSize'" ), std::string::npos );
    ebs_ObjectPtr specsL;
    specsL.adopt( vlf_create( 0x12300C ) );
    EXPECT_EQ( specsL->classId().id(), 0x42500Cu );

    // Model data name the classes.
    const char* textL = "vlf_HitLogger 1.00 { collect distance = 2 }";
    const ebs_ObjectPtr loggerL = loadFrom( textL );
    ASSERT_NE( ebs_cast< vlf_HitLogger >( &*loggerL ), nullptr );
    EXPECT_EQ( ebs_cast< vlf_HitLogger >( &*loggerL )->collectDistanceE, 2 );
}
