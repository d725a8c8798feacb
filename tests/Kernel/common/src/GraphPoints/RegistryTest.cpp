/*
 * Compares the registry of the face-graph library with a fixed table of names, bases and creatable
 * classes, and then creates objects through it. The position in the table gives the class id, so
 * the order of the rows is as much a part of the check as their content. The same table decides
 * which ids egp_create must serve and which it must refuse. Further tests cover the node pointer,
 * which accepts only node classes, and the refusal to register a library twice.
 */
#include "GraphPoints/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "Geometry/ClassRegistry.h"
#include "GraphPoints/Node.h"
#include "GraphTest.h"
#include "support/ErrorText.h"

namespace
{

using GraphRegistryTest = GraphTest;

struct Row
{
    const char* name;
    // Name of the direct base class, where "egp_NoClass" stands for none.
    const char* base;
    // Whether egp_create returns an object for this row; for the others it raises an error.
    bool creatable;
};

// The face-graph library's table as stored models know it: entry n has id
// 0x7000 + n.
const Row rowsS[] = {
    { "egp_NoClass", "egp_NoClass", false },
    { "egp_BunchGraph", "egp_JetGraph", false },
    { "egp_BunchNode", "egp_JetNode", false },
    { "egp_Edge", "egp_NoClass", false },
    { "egp_Graph", "ebs_Object", false },
    { "egp_JetGraph", "egp_SpatialGraph", false },
    { "egp_JetNode", "egp_SpatialNode", false },
    { "egp_ObjGraph", "egp_SpatialGraph", true },
    { "egp_ObjNode", "egp_SpatialNode", true },
    { "egp_PlainGraph", "egp_JetGraph", false },
    { "egp_PlainGraphList", "egp_NoClass", false },
    { "egp_PlainNode", "egp_JetNode", false },
    { "egp_RawGraph", "egp_Graph", true },
    { "egp_RawNode", "ebs_Object", true },
    { "egp_SpatialGraph", "egp_RawGraph", true },
    { "egp_SpatialNode", "egp_RawNode", true },
    { "egp_JetNetGraph", "egp_JetGraph", false },
    { "egp_JetNetNode", "egp_JetNode", false },
    { "egp_SpatialMap", "ebs_Object", false },
    { "egp_VectorMap2DCreator", "ebs_Object", false },
    { "egp_GraphMetric", "ebs_Object", false },
    { "egp_StdGraphMetric", "egp_GraphMetric", true },
    { "egp_GraphMerger", "ebs_Object", false },
    { "egp_GraphOperator", "ebs_Object", false },
    { "egp_RigidFit", "ebs_Object", false },
    { "egp_StdRigidFit", "egp_RigidFit", true },
};

// The message expected for a row that is registered but cannot be created.
std::string disabled( const std::string& nameA )
{
    return "ert_Error ebs_Object* egp_create( uint32 classIdA ): creation of class '" + nameA +
           "' is disabled or not implemented";
}

} // namespace

TEST_F( GraphRegistryTest, TableRowsAndBases )
{
    ASSERT_EQ( egp_classCount(), 26 );
    // The loops run to 26 and index this table, so its size is asserted before they start.
    ASSERT_EQ( int32( sizeof( rowsS ) / sizeof( rowsS[ 0 ] ) ), 26 );
    const ebs_LibId& libL = ebs_branchId( 0 ).libId( "gp" );
    EXPECT_STREQ( libL.name(), "GraphPoints" );
    EXPECT_EQ( libL.size(), 26 );
    for( int32 iL = 0; iL < 26; ++iL )
    {
        const ebs_ClassId& rowL = libL.classTable()[ iL ];
        EXPECT_EQ( rowL.id(), uint32( 0x7000 + iL ) );
        EXPECT_STREQ( rowL.name(), rowsS[ iL ].name ) << iL;
        EXPECT_STREQ( rowL.baseName(), rowsS[ iL ].base ) << iL;
        // For these rows base() must be null, although baseName() still gives the name
        // "egp_NoClass".
        const bool noBaseL = std::strcmp( rowsS[ iL ].base, "egp_NoClass" ) == 0;
        EXPECT_EQ( rowL.base() == nullptr, noBaseL ) << rowsS[ iL ].name;
        if( !noBaseL )
        {
            EXPECT_STREQ( rowL.base()->name(), rowsS[ iL ].base );
        }
    }
    // The chains that stored class names and node creation rely on, forward
    // references within the table included.
    EXPECT_TRUE( ebs_classIdEntry( egp_ID_BUNCH_GRAPH ).isA( ebs_classRow( egp_ID_RAW_GRAPH ) ) );
    // The chain runs from egp_PlainNode over egp_JetNode and egp_SpatialNode to egp_RawNode, that
    // is through rows 11, 6, 15 and 13, so a base may stand before or after its derived class.
    EXPECT_TRUE( ebs_classIdEntry( egp_ID_PLAIN_NODE ).isA( ebs_classRow( egp_ID_RAW_NODE ) ) );
    EXPECT_TRUE( ebs_classIdEntry( egp_ID_SPATIAL_GRAPH ).isA( ebs_classRow( egp_ID_GRAPH ) ) );
    // Nodes and graphs meet only in ebs_Object, so a node class never counts as a graph.
    EXPECT_FALSE( ebs_classIdEntry( egp_ID_SPATIAL_NODE ).isA( ebs_classRow( egp_ID_GRAPH ) ) );
    // 0x7019 is 0x7000 + 25, the last row.
    EXPECT_EQ( ebs_classId( "egp_StdRigidFit" ).id(), 0x7019u );
}

TEST_F( GraphRegistryTest, CreatesEveryCreatableRowAndRefusesTheOthers )
{
    int32 creatableL = 0;
    for( int32 iL = 0; iL < 26; ++iL )
    {
        const uint32 idL = uint32( 0x7000 + iL );
        creatableL += rowsS[ iL ].creatable ? 1 : 0;
        if( rowsS[ iL ].creatable )
        {
            ebs_ObjectPtr objectL;
            // The pointer takes over the new object and frees it at the end of the pass.
            objectL.adopt( egp_create( idL ) );
            ASSERT_FALSE( objectL.isNull() ) << rowsS[ iL ].name;
            EXPECT_EQ( objectL->classId().id(), idL ) << rowsS[ iL ].name;
            EXPECT_TRUE( *objectL->clone() == *objectL ) << rowsS[ iL ].name;
        }
        else
        {
            EXPECT_EQ( errorText( [ & ] { delete egp_create( idL ); } ), disabled( rowsS[ iL ].name ) );
        }
    }
    // Guards the table itself: a flag changed by mistake would alter this count.
    EXPECT_EQ( creatableL, 8 );
    // 0x701A is 28698, the first id behind the 26 rows.
    EXPECT_EQ( errorText( [] { delete egp_create( 0x701A ); } ),
               "ert_Error ebs_Object* egp_create( uint32 classIdA ): cannot create class of type number '28698' class is "
               "not registred" );
}

TEST_F( GraphRegistryTest, NodePointersCreateOnlyNodes )
{
    egp_NodePtr nodeL;
    nodeL.create( ebs_classIdEntry( egp_ID_SPATIAL_NODE ) );
    ASSERT_FALSE( nodeL.isNull() );
    EXPECT_STREQ( nodeL->classId().name(), "egp_SpatialNode" );
    // The pointer is the only owner of the node it created.
    EXPECT_EQ( nodeL->refCount(), 1 );
    EXPECT_EQ( nodeL->groupBFE.word(), 0x80000000u );
    // The registry could create this class, so the refusal comes from the pointer's own check that
    // the class is derived from egp_RawNode.
    EXPECT_EQ( errorText( [ & ] { nodeL.create( ebs_classIdEntry( egp_ID_SPATIAL_GRAPH ) ); } ),
               "ert_Error egp_NodePtr::create( const ebs_ClassId& classIdA ): request to create a class "
               "'egp_SpatialGraph' that is not derived from egp_RawNode" );
    // A node class that is only a row raises the registry's error.
    EXPECT_EQ( errorText( [ & ] { nodeL.create( ebs_classIdEntry( egp_ID_JET_NODE ) ); } ), disabled( "egp_JetNode" ) );
    // Both failed calls leave the node held before in place.
    EXPECT_STREQ( nodeL->classId().name(), "egp_SpatialNode" ); // unchanged
}

TEST_F( GraphRegistryTest, InitRegistersOnceAfterTheGeometryLibrary )
{
    egp_init();
    EXPECT_TRUE( ebs_classIdValid( ege_ID_CLUSTER_3D ) );
    EXPECT_TRUE( ebs_classIdValid( egp_ID_STD_RIGID_FIT ) );
    // Row 0 has an entry in the table but does not count as a valid class.
    EXPECT_FALSE( ebs_classIdValid( egp_ID_NO_CLASS ) );
    // Being static, the array can be used in the lambda without a capture and outlives the call.
    static ebs_ClassId againL[] = { { 0x7000, "egp_NoClass", "egp_NoClass" } };
    EXPECT_NE( errorText( [] { ebs_registerLib( 7, againL, 1, egp_create ); } ).find( "twice" ), std::string::npos );
}
