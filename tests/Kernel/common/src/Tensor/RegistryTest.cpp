/*
 * Compares the tensor library's registered class table with a hand-kept copy, then uses that same
 * copy to drive object creation. The position of a row in the copy fixes the id it is checked
 * under, so inserting or reordering rows shifts the ids that follow. The flag in each row decides
 * whether creation by id must yield an object of exactly that class or raise an error naming it.
 * The last test repeats the initialisation and checks that a second registration of the library is
 * refused.
 */
#include "Tensor/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Basic/ClassRegistry.h"
#include "Basic/ObjectPtr.h"
#include "support/ErrorText.h"
#include "TensorTest.h"

namespace
{

using TensorRegistryTest = TensorTest;

// One expected table row. The id is not stored, because the loops derive it from the row's
// position: row 17 is checked as id 4113.
struct Row
{
    const char* name;
    // Text of the direct base only. Longer chains follow from row to row, as in ets_FloatMat,
    // ets_FloatVecArr, ets_VectorMap, ebs_Object.
    const char* base;
    // False does not imply a missing base: ets_FloatPolygon derives from ets_Float2DVecArr and
    // still cannot be created by id.
    bool creatable;
};

// The vector library's table as stored models know it: entry n has id
// 4096 + n.
const Row rowsS[] = {
    { "ets_NoClass", "ets_NoClass", false },       { "ets_AbsPhaseVec", "ebs_AbsPhaseArr", true },
    { "removed", "ets_NoClass", false },           { "ets_ComplexMat", "ets_NoClass", false },
    { "ets_ComplexVec", "ebs_ComplexArr", true },  { "ets_Double2DMat", "ets_NoClass", false },
    { "ets_Double2DVec", "ets_NoClass", false },   { "ets_Double3DMat", "ets_NoClass", false },
    { "ets_Double3DVec", "ets_NoClass", false },   { "ets_DoubleVec", "ebs_DoubleArr", true },
    { "ets_Float2DMat", "ets_VectorMap2D", true }, { "ets_Float2DVec", "ets_NoClass", false },
    { "ets_Float2DVecArr", "ebs_Object", true },   { "ets_Float3DMat", "ets_VectorMap3D", true },
    { "ets_Float3DMatArr", "ebs_Object", true },   { "ets_Float3DVec", "ets_NoClass", false },
    { "ets_Float3DVecArr", "ebs_Object", true },   { "ets_FloatMat", "ets_FloatVecArr", true },
    { "ets_FloatPolygon", "ets_Float2DVecArr", false }, { "ets_FloatRect", "ebs_Object", true },
    { "ets_FloatVec", "ebs_FloatArr", true },      { "ets_Int2DVec", "ets_NoClass", false },
    { "ets_Int2DVecArr", "ebs_Object", true },     { "ets_Int3DVec", "ets_NoClass", false },
    { "ets_Int3DVecArr", "ebs_Object", true },     { "ets_IntPolygon", "ets_Int2DVecArr", false },
    { "ets_IntRect", "ebs_Object", true },         { "ets_FloatAlt", "ets_VectorMap", true },
    { "ets_Line", "ets_NoClass", false },          { "ets_FloatVecArr", "ets_VectorMap", true },
    { "ets_FloatRectObj", "ebs_Object", true },    { "ets_Float2DAlt", "ets_VectorMap2D", true },
    { "ets_Float3DAlt", "ets_VectorMap3D", true }, { "ets_VectorMap2D", "ebs_Object", false },
    { "ets_VectorMap3D", "ebs_Object", false },    { "ets_VectorMap", "ebs_Object", false },
    { "ets_SparseMat", "ets_VectorMap", true },   { "ets_SparseAlt", "ets_VectorMap", true },
    { "ets_CompactVec", "ebs_Object", true },     { "ets_CompactMat", "ets_VectorMap", true },
    { "ets_CompactAlt", "ets_VectorMap", true },  { "ets_ScalarRelation", "ebs_Object", false },
    { "ets_Normalizer", "ets_VectorMap", true },  { "ets_VectorMapArr", "ets_VectorMap", true },
    { "ets_VectorMap2DArr", "ets_VectorMap2D", true }, { "ets_ScalarMap", "ebs_Object", false },
    { "ets_VectorRelation", "ebs_Object", false }, { "ets_DoubleVecArr", "ebs_Object", true },
    { "ets_DoubleMat", "ets_DoubleVecArr", true }, { "ets_ScalarOperator", "ebs_Object", false },
    { "ets_FlagOperator", "ebs_Object", false },   { "ets_Triangle3D", "ebs_Object", true },
};

} // namespace

TEST_F( TensorRegistryTest, TableRowsAndBases )
{
    // Both counts are asserted, not just expected, because the loop below indexes the two tables
    // up to 51 and must not start if either has another length.
    ASSERT_EQ( ets_CLASS_COUNT, 52 );
    ASSERT_EQ( int32( sizeof( rowsS ) / sizeof( rowsS[ 0 ] ) ), 52 );
    const ebs_LibId& libL = ebs_branchId( 0 ).libId( "ts" );
    EXPECT_STREQ( libL.name(), "Tensor" );
    EXPECT_EQ( libL.size(), 52 );
    for( int32 iL = 0; iL < 52; ++iL )
    {
        // The entry at index iL must itself report id 4096 + iL, so index and id stay
        // interchangeable.
        const ebs_ClassId& rowL = libL.classTable()[ iL ];
        EXPECT_EQ( rowL.id(), uint32( 4096 + iL ) );
        EXPECT_STREQ( rowL.name(), rowsS[ iL ].name ) << iL;
        EXPECT_STREQ( rowL.baseName(), rowsS[ iL ].base ) << iL;
        // Rows on "ets_NoClass" have no base; every other base is bound.
        const bool noBaseL = std::strcmp( rowsS[ iL ].base, "ets_NoClass" ) == 0;
        // The base name is plain text, while base() is the resolved link. Both are checked, since
        // a correct name could still go with an unresolved link.
        EXPECT_EQ( rowL.base() == nullptr, noBaseL ) << rowsS[ iL ].name;
        if( !noBaseL )
        {
            EXPECT_STREQ( rowL.base()->name(), rowsS[ iL ].base );
        }
    }
    // Lookups by name and the chains that every class test walks.
    EXPECT_EQ( ebs_classId( "ets_FloatMat" ).id(), 4113u );
    // Row 17 reaches ebs_Object in three steps, so isA has to follow the whole chain and not just
    // the direct base.
    EXPECT_TRUE( ebs_classIdEntry( 4113 ).isA( ebs_classRow( ebs_ID_OBJECT ) ) );
    EXPECT_TRUE( ebs_classIdEntry( 4113 ).isA( ebs_classRow( ets_ID_VECTOR_MAP ) ) );
    // Row 20, ets_FloatVec, has a base that is not in this table, so the link crosses into another
    // library's rows.
    EXPECT_TRUE( ebs_classIdEntry( 4116 ).isA( ebs_classRow( ebs_ID_FLOAT_ARR ) ) );
    // Row 47, ets_DoubleVecArr, sits directly on ebs_Object and so bypasses ets_VectorMap, unlike
    // ets_FloatVecArr.
    EXPECT_FALSE( ebs_classIdEntry( 4143 ).isA( ebs_classRow( ets_ID_VECTOR_MAP ) ) );
    EXPECT_FALSE( ebs_classIdEntry( 4107 ).isA( ebs_classRow( ebs_ID_OBJECT ) ) ); // a value type
}

TEST_F( TensorRegistryTest, CreatesEveryCreatableRowAndRefusesTheOthers )
{
    for( int32 iL = 0; iL < 52; ++iL )
    {
        const uint32 idL = uint32( 4096 + iL );
        if( rowsS[ iL ].creatable )
        {
            ebs_ObjectPtr objectL;
            objectL.adopt( ets_create( idL ) );
            // Stops the test here on a null object, because the next checks dereference it.
            ASSERT_FALSE( objectL.isNull() ) << rowsS[ iL ].name;
            EXPECT_EQ( objectL->classId().id(), idL ) << rowsS[ iL ].name;
            // A default object equals its own clone.
            EXPECT_TRUE( *objectL->clone() == *objectL ) << rowsS[ iL ].name;
        }
        else
        {
            // The message carries the row's own name, so even the placeholder rows 0 and 2 are
            // refused as 'ets_NoClass' and 'removed'.
            EXPECT_EQ( errorText( [ & ] { delete ets_create( idL ); } ),
                       std::string( "ert_Error ebs_Object* ets_create( uint32 classIdA ): creation of class '" ) +
                           rowsS[ iL ].name + "' is disabled or not implemented" );
        }
    }
    // 4148 is the first id past the table. It has no row and so no name, and the error reports the
    // number instead.
    EXPECT_EQ( errorText( [] { delete ets_create( 4096 + 52 ); } ),
               "ert_Error ebs_Object* ets_create( uint32 classIdA ): cannot create class of type number '4148' class is "
               "not registred" );
    // Through the registry by id, as model data is read.
    ebs_ObjectPtr byIdL;
    byIdL.create( ebs_classIdEntry( ets_ID_FLOAT_2D_ALT ) );
    EXPECT_STREQ( byIdL->classId().name(), "ets_Float2DAlt" );
}

TEST_F( TensorRegistryTest, InitRegistersOnce )
{
    ets_init();
    ets_init();
    EXPECT_TRUE( ebs_classIdValid( 22 ) ); // the kernel came first
    EXPECT_TRUE( ebs_classIdValid( ets_ID_TRIANGLE_3D ) );
    // The placeholder class has a table row but does not count as a valid id.
    EXPECT_FALSE( ebs_classIdValid( ets_ID_NO_CLASS ) );
    // The library slot holds the table; registering it again is refused.
    static ebs_ClassId againL[] = { { 4096, "ets_NoClass", "ets_NoClass" } };
    // If the registration went through, the text would lack "twice" and the check would fail. The
    // array is static so that the lambda can use it without a capture.
    EXPECT_NE( errorText( [] { ebs_registerLib( 1, againL, 1, ets_create ); } ).find( "twice" ), std::string::npos );
}
