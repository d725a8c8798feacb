/*
 * Pins the class table of the geometry library to the ids, names and bases that stored data
 * depends on, and checks creation by id against it. A local copy of the table, indexed by id minus
 * 12288, drives both the table test and the creation test, so position is part of the contract: an
 * entry is retired in place and never taken out. The last test covers repeated registration. The
 * fixture has the libraries registered before each test, which the base class lookups need.
 */
#include "Geometry/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "GeometryTest.h"
#include "support/ErrorText.h"

namespace
{

using GeometryRegistryTest = GeometryTest;

// A base of "ege_NoClass" stands for no base at all. Rows that are not creatable are the abstract
// classes, the no-class entry and the removed ones.
struct Row
{
    const char* name;
    const char* base;
    bool creatable;
};

// The geometry library's table as stored models know it: entry n has id
// 12288 + n.
const Row rowsS[] = {
    { "ege_NoClass", "ege_NoClass", false },
    { "ege_Object2D", "ebs_Object", false },
    { "ege_Cluster2D", "ege_Object2D", true },
    { "removed", "ege_NoClass", false },
    { "ege_BallCluster2D", "ege_Cluster2D", true },
    { "ege_Object3D", "ebs_Object", false },
    { "ege_Cluster3D", "ege_Object3D", true },
    { "removed", "ege_NoClass", false },
    { "removed", "ege_NoClass", false },
    { "removed", "ege_NoClass", false },
    { "removed", "ege_NoClass", false },
    { "ege_RBFMap3D", "ets_VectorMap3D", true },
    { "ege_Cluster3DArr", "ebs_Object", true },
    { "ege_Cluster2DArr", "ebs_Object", true },
    { "ege_RBFMap2D", "ets_VectorMap2D", true },
};

} // namespace

TEST_F( GeometryRegistryTest, TableRowsAndBases )
{
    ASSERT_EQ( ege_classCount(), 15 );
    // The local table has to have the same length as the library's, since the loops index both up
    // to 15.
    ASSERT_EQ( int32( sizeof( rowsS ) / sizeof( rowsS[ 0 ] ) ), 15 );
    const ebs_LibId& libL = ebs_branchId( 0 ).libId( "ge" );
    EXPECT_STREQ( libL.name(), "Geometry" );
    EXPECT_EQ( libL.size(), 15 );
    for( int32 iL = 0; iL < 15; ++iL )
    {
        const ebs_ClassId& rowL = libL.classTable()[ iL ];
        EXPECT_EQ( rowL.id(), uint32( 12288 + iL ) );
        EXPECT_STREQ( rowL.name(), rowsS[ iL ].name ) << iL;
        EXPECT_STREQ( rowL.baseName(), rowsS[ iL ].base ) << iL;
        // For such rows the base name is still the text "ege_NoClass", but the base pointer must
        // be null and can't be followed.
        const bool noBaseL = std::strcmp( rowsS[ iL ].base, "ege_NoClass" ) == 0;
        EXPECT_EQ( rowL.base() == nullptr, noBaseL ) << rowsS[ iL ].name;
        if( !noBaseL )
        {
            // Some bases, such as ets_VectorMap2D, are not in this table, so the pointer has to
            // lead into another library's.
            EXPECT_STREQ( rowL.base()->name(), rowsS[ iL ].base );
        }
    }
    // The chains the fits and the maps rely on.
    EXPECT_TRUE( ebs_classIdEntry( ege_ID_BALL_CLUSTER_2D ).isA( ebs_classRow( ege_ID_OBJECT_2D ) ) );
    EXPECT_TRUE( ebs_classIdEntry( ege_ID_RBF_MAP_2D ).isA( ebs_classRow( ets_ID_VECTOR_MAP_2D ) ) );
    EXPECT_TRUE( ebs_classIdEntry( ege_ID_RBF_MAP_3D ).isA( ebs_classRow( ets_ID_VECTOR_MAP_3D ) ) );
    EXPECT_FALSE( ebs_classIdEntry( ege_ID_CLUSTER_3D ).isA( ebs_classRow( ege_ID_OBJECT_2D ) ) );
    // 0x300D is 12301, that is 12288 + 13, the row of ege_Cluster2DArr; lookup by name and by
    // position must agree.
    EXPECT_EQ( ebs_classId( "ege_Cluster2DArr" ).id(), 0x300Du );
}

TEST_F( GeometryRegistryTest, CreatesEveryCreatableRowAndRefusesTheOthers )
{
    for( int32 iL = 0; iL < 15; ++iL )
    {
        const uint32 idL = uint32( 12288 + iL );
        if( rowsS[ iL ].creatable )
        {
            ebs_ObjectPtr objectL;
            // ege_create hands over a bare pointer that the caller owns; adopt takes that
            // ownership, so the object is released with objectL.
            objectL.adopt( ege_create( idL ) );
            ASSERT_FALSE( objectL.isNull() ) << rowsS[ iL ].name;
            EXPECT_EQ( objectL->classId().id(), idL ) << rowsS[ iL ].name;
            // Compares a new object with its clone, so both work on an object that was given no
            // data.
            EXPECT_TRUE( *objectL->clone() == *objectL ) << rowsS[ iL ].name;
        }
        else
        {
            // The delete matters only if creation unexpectedly succeeds: the object is then freed
            // while the missing error text fails the test.
            EXPECT_EQ( errorText( [ & ] { delete ege_create( idL ); } ),
                       std::string( "ert_Error ebs_Object* ege_create( uint32 classIdA ): creation of class '" ) +
                           rowsS[ iL ].name + "' is disabled or not implemented" );
        }
    }
    EXPECT_EQ( errorText( [] { delete ege_create( 12291 ); } ),
               "ert_Error ebs_Object* ege_create( uint32 classIdA ): creation of class 'removed' is disabled or not "
               "implemented" );
    // 12303 is 12288 + 15, the first id past the table, and gets a different message from that of
    // a retired row.
    EXPECT_EQ(
        errorText( [] { delete ege_create( 12303 ); } ),
        "ert_Error ebs_Object* ege_create( uint32 classIdA ): cannot create class of type number '12303' class is "
        "not registred" );
    ebs_ObjectPtr byIdL;
    byIdL.create( ebs_classIdEntry( ege_ID_BALL_CLUSTER_2D ) );
    EXPECT_STREQ( byIdL->classId().name(), "ege_BallCluster2D" );
}

TEST_F( GeometryRegistryTest, InitRegistersOnceAfterTheVectorLibrary )
{
    // The fixture has already registered the library, so this second call must return without
    // registering it again.
    ege_init();
    EXPECT_TRUE( ebs_classIdValid( ets_ID_FLOAT_2D_ALT ) );
    EXPECT_TRUE( ebs_classIdValid( ege_ID_RBF_MAP_2D ) );
    EXPECT_FALSE( ebs_classIdValid( ege_ID_NO_CLASS ) );
    // Static, so the lambda below can use the table without capturing it. The direct call bypasses
    // ege_init, and the registry itself has to refuse the second registration.
    static ebs_ClassId againL[] = { { 12288, "ege_NoClass", "ege_NoClass" } };
    EXPECT_NE( errorText( [] { ebs_registerLib( 3, againL, 1, ege_create ); } ).find( "twice" ), std::string::npos );
}
