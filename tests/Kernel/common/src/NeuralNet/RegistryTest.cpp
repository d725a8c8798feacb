// The perceptron library's class table, creation by id and initialisation.

#include "NeuralNet/ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "NetTest.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"

using RegistryTest = NetTest;

// SetUp has already called enn_init, so the call here is a repeated one. The size check of 14
// further down therefore also shows that registering twice adds no rows.
TEST_F( RegistryTest, TableCreationAndInit )
{
    enn_init();
    struct Row
    {
        const char* name;
        const char* base;
    };
    // The position of a row gives its id, 0xD000 plus the index, so the order here is part of the
    // check. The row at index 5, enn_MlpNode, must have the id 0xD005. A new class needs its row
    // at the matching position and a new count below.
    const Row rowsL[] = {
        { "enn_NoClass", "enn_NoClass" },
        { "enn_Node", "enn_Net" },
        { "enn_Layer", "ebs_Object" },
        { "enn_Net", "ebs_Object" },
        { "enn_LearnParam", "ebs_Object" },
        { "enn_MlpNode", "enn_Node" },
        { "enn_MlpLayer", "enn_Layer" },
        { "enn_MlpNet", "enn_Net" },
        { "enn_MlpLearnParam", "enn_LearnParam" },
        { "enn_FastMlpNet", "enn_Net" },
        { "enn_TrainParam", "ebs_Object" },
        { "enn_ActivityScheme", "ebs_Object" },
        { "enn_BoostedClassifier", "enn_Net" },
        { "enn_AdaBoostParam", "ebs_Object" },
    };
    const ebs_LibId& libL = ebs_branchId( 0 ).libId( "nn" );
    // This has to be an ASSERT: the loop reads 14 rows of the table, and a shorter table must end
    // the test before that.
    ASSERT_EQ( libL.size(), 14 );
    EXPECT_STREQ( libL.name(), "NeuralNet" );
    for( int32 iL = 0; iL < 14; ++iL )
    {
        const ebs_ClassId& rowL = libL.classTable()[ iL ];
        EXPECT_EQ( rowL.id(), uint32( 0xD000 + iL ) );
        EXPECT_STREQ( rowL.name(), rowsL[ iL ].name );
        EXPECT_STREQ( rowL.baseName(), rowsL[ iL ].base );
        // The first five rows are the empty class and the four base classes, which enn_create
        // refuses. The rows from 5 on must yield an object that reports its own id and equals its
        // clone.
        if( iL >= 5 )
        {
            ebs_ObjectPtr objectL;
            objectL.adopt( enn_create( rowL.id() ) );
            EXPECT_EQ( objectL->classId().id(), rowL.id() );
            EXPECT_TRUE( *objectL->clone() == *objectL ) << rowL.name();
        }
        else
        {
            EXPECT_EQ( errorText( [ & ] { delete enn_create( rowL.id() ); } ),
                       std::string( "ert_Error ebs_Object* enn_create( uint32 classIdA ): creation of class '" ) +
                           rowsL[ iL ].name + "' is disabled or not implemented" );
        }
    }
    // 0xD00E is 53262, the first id past the table, whose last row is 0xD00D. An unknown id has a
    // message different from that of a known class that cannot be created.
    EXPECT_EQ( errorText( [] { delete enn_create( 0xD00E ); } ),
               "ert_Error ebs_Object* enn_create( uint32 classIdA ): cannot create class of type number '53262' class "
               "is not registred" );
    EXPECT_TRUE( ebs_classIdEntry( enn_ID_MLP_NODE ).isA( ebs_classRow( enn_ID_NET ) ) );
    EXPECT_TRUE( ebs_classIdEntry( enn_ID_MLP_LEARN_PARAM ).isA( ebs_classRow( enn_ID_LEARN_PARAM ) ) );
}

// Every creatable class, as created, is stored and read back by id in both
// modes, and its binary form is a fixed point.
TEST_F( RegistryTest, EveryCreatableClassReadsBackItsStoredForms )
{
    for( uint32 idL = 0xD005; idL <= 0xD00D; ++idL )
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            ebs_ObjectPtr objectL;
            objectL.adopt( enn_create( idL ) );
            const std::string firstL = writeToString( *objectL, modeL );
            // The reading stream is told to detect the mode by itself, so the stored form has to
            // identify itself as text or binary.
            esm_InMemStream inL( firstL.data(), int64( firstL.size() ), esm_IO_AUTO );
            ebs_ObjectPtr backL;
            backL.load( inL );
            EXPECT_EQ( backL->classId().id(), idL );
            EXPECT_EQ( writeToString( *backL, modeL ), firstL ) << objectL->classId().name();
        }
}
