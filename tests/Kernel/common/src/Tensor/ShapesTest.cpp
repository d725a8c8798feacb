/*
 * Exercises the rectangles, point and matrix arrays, polygons, lines and triangles of the tensor
 * library: their geometry, their conversions and their stored forms. Most storage tests follow one
 * path: write an object as text and as binary, compare the result with an exact expected string,
 * then read it back and compare the values. Conversions go through the common object base, so the
 * runtime class of the source decides whether an assignment is accepted or refused with a fixed
 * message. Malformed input is fed in as well, to pin down both the error and what the target holds
 * afterwards.
 */
#include "Tensor/Rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/StreamRef.h"
#include "Tensor/Line.h"
#include "Tensor/Triangle3D.h"
#include "Tensor/VecArr.h"
#include "fixtures/LinalgFixtures.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "TensorTest.h"

namespace
{

using ShapesTest = TensorTest;

// Compares the corners as stored, without sorting them, so that a reversed rectangle such as ( 0,
// 1 ) to ( 3, -2 ) can be expected too.
void expectRect( const ets_IntRect& rectA, int32 minXA, int32 minYA, int32 maxXA, int32 maxYA )
{
    EXPECT_EQ( rectA.vecMinE, ets_Int2DVec( minXA, minYA ) );
    EXPECT_EQ( rectA.vecMaxE, ets_Int2DVec( maxXA, maxYA ) );
}

// Builds an array from a list by sizing it first and then filling it by index, which keeps the
// list's order. The array type must be named by the caller, since it cannot be deduced from its
// nested ElementType.
template< class A >
A pointsOf( std::initializer_list< typename A::ElementType > pointsA )
{
    A arrL;
    arrL.size( int32( pointsA.size() ) );
    int32 iL = 0;
    for( const auto& pL : pointsA ) arrL[ iL++ ] = pL;
    return arrL;
}

} // namespace

// The minimum edges belong to the rectangle and the maximum edges do not: with corners 0 and 10,
// the point ( 9, 9 ) is inside and ( 10, 5 ) is outside. Rectangles that share an edge therefore
// never both contain a point on it.
TEST_F( ShapesTest, ContainmentIsHalfOpen )
{
    const ets_IntRect rectL( 0, 0, 10, 10 );
    struct Case
    {
        int32 x, y;
        bool inside;
    };
    const Case casesL[] = { { 0, 0, true },   { 9, 9, true },  { 10, 5, false }, { 5, 10, false },
                            { -1, 5, false }, { 5, -1, false }, { 9, 0, true },  { 10, 10, false } };
    for( const Case& cL : casesL ) EXPECT_EQ( rectL.contains( cL.x, cL.y ), cL.inside ) << cL.x << ", " << cL.y;
    EXPECT_FALSE( rectL.isEmpty() );
    // Equal coordinates on one axis are enough to make a rectangle empty, whatever its extent on
    // the other.
    EXPECT_TRUE( ets_IntRect( 3, 0, 3, 10 ).isEmpty() );
    EXPECT_TRUE( ets_IntRect( 0, 7, 10, 7 ).isEmpty() );
    EXPECT_FALSE( ets_IntRect( 5, 5, 1, 1 ).isEmpty() ); // reversed is not empty by this test
    EXPECT_EQ( ets_IntRect( -2, 3, 8, 4 ).width(), 10 );
    EXPECT_EQ( ets_IntRect( -2, 3, 8, 4 ).height(), 1 );
    // The width is the maximum minus the minimum with its sign kept, here 1 - 5 = -4.
    EXPECT_EQ( ets_IntRect( 5, 5, 1, 1 ).width(), -4 );
    // The true difference is 2^32 - 1, which is -1 in 32 bits.
    EXPECT_EQ( ets_IntRect( INT32_MIN, 0, INT32_MAX, 0 ).width(), -1 ); // wraps like the sums
}

// The overlap takes the larger minimum and the smaller maximum on each axis. The union is the
// bounding box, so it also covers the gap between separate rectangles.
TEST_F( ShapesTest, IntersectionAndUnion )
{
    struct Case
    {
        ets_IntRect a, b, overlap, unite;
    };
    // Disjoint pairs must collapse to an empty rectangle and not a reversed one. In the first row
    // the larger minimum is 20 and the smaller maximum is 10, so the maximum is raised to 20 and
    // all four coordinates become 20.
    const Case casesL[] = {
        { { 0, 0, 10, 10 }, { 20, 20, 30, 30 }, { 20, 20, 20, 20 }, { 0, 0, 30, 30 } },
        { { 0, 0, 10, 10 }, { 5, -5, 15, 5 }, { 5, 0, 10, 5 }, { 0, -5, 15, 10 } },
        { { 0, 0, 1, 1 }, { 5, 5, 6, 6 }, { 5, 5, 5, 5 }, { 0, 0, 6, 6 } },
        { { 0, 0, 10, 10 }, { 2, 3, 4, 5 }, { 2, 3, 4, 5 }, { 0, 0, 10, 10 } },
        { { -10, -10, -5, -5 }, { -7, -20, 0, -8 }, { -7, -10, -5, -8 }, { -10, -20, 0, -5 } },
    };
    for( const Case& cL : casesL )
    {
        ets_IntRect rL;
        rL.intersection( cL.a, cL.b );
        expectRect( rL, cL.overlap.vecMinE.xE, cL.overlap.vecMinE.yE, cL.overlap.vecMaxE.xE, cL.overlap.vecMaxE.yE );
        // Swapping the arguments must not change the overlap. The same target is reused, so
        // leftovers from the previous call would show as well.
        rL.intersection( cL.b, cL.a );
        expectRect( rL, cL.overlap.vecMinE.xE, cL.overlap.vecMinE.yE, cL.overlap.vecMaxE.xE, cL.overlap.vecMaxE.yE );
        rL.unite( cL.a, cL.b );
        expectRect( rL, cL.unite.vecMinE.xE, cL.unite.vecMinE.yE, cL.unite.vecMaxE.xE, cL.unite.vecMaxE.yE );
    }
    // The target may be one of the arguments.
    ets_IntRect aL( 0, 0, 10, 10 );
    // The larger minimum is 5 and the smaller maximum is 10. The result must not depend on a
    // corner of aL that has already been overwritten.
    aL.intersection( aL, ets_IntRect( 5, 5, 20, 20 ) );
    expectRect( aL, 5, 5, 10, 10 );
}

TEST_F( ShapesTest, RectangleConversions )
{
    // Conversion truncates towards zero: -0.5 becomes 0 and -2.5 becomes -2, where rounding down
    // would give -1 and -3.
    expectRect( ets_IntRect( ets_FloatRect( -0.5f, 1.9f, 3.99f, -2.5f ) ), 0, 1, 3, -2 );
    // Values beyond the int32 range are clamped to its ends and NaN becomes 0. A plain cast would
    // be undefined behaviour for these inputs.
    expectRect( ets_IntRect( ets_FloatRect( 3e9f, -3e9f, NAN, 0 ) ), INT32_MAX, INT32_MIN, 0, 0 );
    ets_IntRect fromObjectL;
    fromObjectL = asObject( ets_FloatRect( 1.5f, 2.5f, -3.5f, 4.5f ) );
    expectRect( fromObjectL, 1, 2, -3, 4 );

    // This constructor takes the centre, the width and the height, so x runs from 10 - 4 / 2 = 8
    // to 12 and y from 10 - 2 / 2 = 9 to 11.
    const ets_FloatRect centredL( ets_Float2DVec( 10, 10 ), 4, 2 );
    EXPECT_TRUE( centredL == ets_FloatRect( 8, 9, 12, 11 ) );
    ets_FloatRect floatL;
    floatL = asObject( ets_IntRect( 1, 2, 3, 4 ) );
    EXPECT_TRUE( floatL == ets_FloatRect( 1, 2, 3, 4 ) );
    // The wrapper object is accepted as a source for the plain rectangle. The opposite assignment
    // is refused at the end of this test.
    floatL = asObject( ets_FloatRectObj( ets_FloatRect( 5, 6, 7, 8 ) ) );
    EXPECT_TRUE( floatL == ets_FloatRect( 5, 6, 7, 8 ) );
    EXPECT_FALSE( floatL == ets_FloatRect( 5, 6, 7, 8.01f ) );

    EXPECT_EQ( errorText( [ & ] { floatL = asObject( ets_Float2DMat() ); } ),
               "ert_Error ebs_Object& ets_FloatRect::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_Float2DMat&' into 'ets_FloatRect&'" );
    // ets_IntRect accepts an ets_FloatRect but not its wrapper, so the two float classes are not
    // interchangeable as sources.
    EXPECT_EQ( errorText( [ & ] { fromObjectL = asObject( ets_FloatRectObj() ); } ),
               "ert_Error ebs_Object& ets_IntRect::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatRectObj&' into 'ets_IntRect&'" );
    // The refused assignment must leave the earlier values in place.
    expectRect( fromObjectL, 1, 2, -3, 4 );
    ets_FloatRectObj objL;
    EXPECT_EQ( errorText( [ & ] { objL = asObject( floatL ); } ),
               "ert_Error ebs_Object& ets_FloatRectObj::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatRect&' into 'ets_FloatRectObj&'" );
}

// Pins the exact text and bytes of both rectangle classes, including the trailing blank in the
// text form. A change here means that data already stored may no longer match.
TEST_F( ShapesTest, RectangleStoredForms )
{
    const ets_IntRect intL( -1, 2, 30, 40 );
    const std::string intTextL = writeToString( intL, esm_IO_ASCII );
    EXPECT_EQ( intTextL, "ets_IntRect vecMin = ( -1, 2 ) vecMax = ( 30, 40 ) " );
    // The id in the header is the class's table id, 4096 + 26 = 4122. The corners follow as four
    // integers, x before y and minimum before maximum.
    EXPECT_EQ( writeToString( intL, esm_IO_BINARY ),
               header( 4122 ) + le( int32( -1 ) ) + le( int32( 2 ) ) + le( int32( 30 ) ) + le( int32( 40 ) ) );
    const ets_FloatRectObj objL( ets_FloatRect( 0.5f, 1, 2, 3 ) );
    const std::string objTextL = writeToString( objL, esm_IO_ASCII );
    EXPECT_EQ( objTextL, "ets_FloatRectObj ets_FloatRect vecMin = ( 0.5, 1 ) vecMax = ( 2, 3 ) " );
    // The wrapper writes its own header and then the complete stored form of the inner rectangle,
    // header included. The text form nests the two class names in the same way.
    EXPECT_EQ( writeToString( objL, esm_IO_BINARY ),
               header( 4126 ) + header( 4115 ) + le( 0.5f ) + le( 1.0f ) + le( 2.0f ) + le( 3.0f ) );
    // loadFrom is given no target type, so the class has to come from the data itself. The cast
    // then confirms that the right class was built, and the assertion guards the dereference after
    // it.
    for( const std::string& dataL : { intTextL, writeToString( intL, esm_IO_BINARY ) } )
    {
        const ebs_ObjectPtr objectL = loadFrom( dataL );
        const ets_IntRect* readL = ebs_cast< ets_IntRect >( objectL.ptr() );
        ASSERT_NE( readL, nullptr );
        expectRect( *readL, -1, 2, 30, 40 );
    }
    for( const std::string& dataL : { objTextL, writeToString( objL, esm_IO_BINARY ) } )
    {
        ebs_ObjectPtr readL = loadFrom( dataL );
        ASSERT_NE( ebs_cast< ets_FloatRectObj >( readL.ptr() ), nullptr );
        EXPECT_TRUE( ebs_cast< ets_FloatRectObj >( readL.ptr() )->rectE == objL.rectE );
    }
    // A rectangle whose second corner is cut off keeps both old corners.
    ets_IntRect keptL( 1, 1, 2, 2 );
    // The first corner is complete and readable, and only the second breaks off. The reader
    // therefore may not store a corner before both have been read.
    EXPECT_NE( errorText( [ & ] { readInto( keptL, "ets_IntRect vecMin = ( 5, 5 ) vecMax = ( 6", esm_IO_ASCII ); } ),
               "(no error)" );
    expectRect( keptL, 1, 1, 2, 2 );
}

// Covers the stored forms of the arrays: a count followed by the elements. The expected strings
// fix small differences between the classes, such as the newline that ends ets_Float3DVecArr but
// not ets_Int3DVecArr.
TEST_F( ShapesTest, PointArrayStoredForms )
{
    const ets_Float2DVecArr arrL = pointsOf< ets_Float2DVecArr >( { { 1, 2 }, { -0.5f, 3 } } );
    const std::string textL = writeToString( arrL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ets_Float2DVecArr size = 2 ( ( 1, 2 ), ( -0.5, 3 ) )" );
    // Point elements have no header of their own. After the array's header and count come just the
    // bare components.
    EXPECT_EQ( writeToString( arrL, esm_IO_BINARY ),
               header( 4108 ) + le( int32( 2 ) ) + le( 1.0f ) + le( 2.0f ) + le( -0.5f ) + le( 3.0f ) );
    // An empty array still writes both parentheses, with two blanks between them.
    EXPECT_EQ( writeToString( ets_Float2DVecArr(), esm_IO_ASCII ), "ets_Float2DVecArr size = 0 (  )" );
    EXPECT_EQ( writeToString( pointsOf< ets_Float3DVecArr >( { { 1, 2, 3 } } ), esm_IO_ASCII ),
               "ets_Float3DVecArr size = 1 ( ( 1, 2, 3 ) )\n" );
    EXPECT_EQ( writeToString( pointsOf< ets_Int3DVecArr >( { { 1, 2, 3 }, { 4, 5, 6 } } ), esm_IO_ASCII ),
               "ets_Int3DVecArr size = 2 ( ( 1, 2, 3 ), ( 4, 5, 6 ) )" );

    // Just the first matrix is set. The expected text shows the second one as zeros, so size() has
    // to deliver zeroed elements.
    ets_Float3DMatArr matsL;
    matsL.size( 2 );
    matsL[ 0 ].setIdentity();
    const std::string matsTextL = writeToString( matsL, esm_IO_ASCII );
    // Unlike points, matrices are written with their class name in front of each element.
    EXPECT_EQ( matsTextL, "ets_Float3DMatArr size = 2\nets_Float3DMat ( ( 1, 0, 0 ), ( 0, 1, 0 ), ( 0, 0, 1 ) )\n"
                          "ets_Float3DMat ( ( 0, 0, 0 ), ( 0, 0, 0 ), ( 0, 0, 0 ) )\n" );

    // Every array reads back from both forms, also through a stream that
    // cannot tell its length.
    const ets_Int2DVecArr intsL = pointsOf< ets_Int2DVecArr >( { { 1, 2 }, { 3, 4 }, { -5, 6 } } );
    const ets_Float3DVecArr points3L = pointsOf< ets_Float3DVecArr >( { { 1, 2, 3 }, { 0.25f, 0, -1 } } );
    // Writes an array in the given mode and reads it into a fresh one, first directly and then
    // through the stream without a known length. remove_cvref_t is needed because the parameter is
    // a const reference, which could not serve as a read target.
    const auto roundTripL = []( const auto& arrA, esm_IOType modeA ) {
        for( bool throughRefL : { false, true } )
        {
            std::remove_cvref_t< decltype( arrA ) > backL;
            const std::string dataL = writeToString( arrA, modeA );
            if( throughRefL )
                readThroughRef( backL, dataL, modeA );
            else
                readInto( backL, dataL, modeA );
            EXPECT_TRUE( backL == arrA ) << dataL;
        }
    };
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        roundTripL( arrL, modeL );
        roundTripL( intsL, modeL );
        roundTripL( points3L, modeL );
        roundTripL( matsL, modeL );
        roundTripL( ets_Float2DVecArr(), modeL );
        // Starts from two points, so reading a zero count has to remove them. The round trip above
        // cannot show this, because its target is empty from the start.
        ets_Float2DVecArr emptiedL = arrL;
        readInto( emptiedL, writeToString( ets_Float2DVecArr(), modeL ), modeL );
        EXPECT_EQ( emptiedL.size(), 0 );
    }
    // The matrix elements may come without their class names.
    ets_Float3DMatArr bareL;
    // Without the name in front of each matrix, the reader must tell from the opening parenthesis
    // that the components start at once.
    readInto( bareL, "ets_Float3DMatArr size = 1 ((1,2,3),(4,5,6),(7,8,9))", esm_IO_ASCII );
    ASSERT_EQ( bareL.size(), 1 );
    EXPECT_EQ( bareL[ 0 ].zzE, 9.0f );
}

// The integer arrays accept an older form beside the current one. In text it starts with "Int2DVec
// array" in place of the class name, and in binary with an integer 0 in place of the class header.
TEST_F( ShapesTest, IntegerArraysReadTheLegacyForms )
{
    struct Case
    {
        std::string data;
        esm_IOType mode;
    };
    // Old and current form alternate, and each entry encodes the same two points, so a single
    // check after the read serves for the four of them.
    const Case casesL[] = {
        { "Int2DVec array size = 2 ( ( 1, 2 ), ( 3, 4 ) )", esm_IO_ASCII },
        { "ets_Int2DVecArr size = 2 ( ( 1, 2 ), ( 3, 4 ) )", esm_IO_ASCII },
        { le( int32( 0 ) ) + le( int32( 2 ) ) + le( int32( 1 ) ) + le( int32( 2 ) ) + le( int32( 3 ) ) + le( int32( 4 ) ),
          esm_IO_BINARY },
        { header( 4118 ) + le( int32( 2 ) ) + le( int32( 1 ) ) + le( int32( 2 ) ) + le( int32( 3 ) ) + le( int32( 4 ) ),
          esm_IO_BINARY },
    };
    for( const Case& cL : casesL )
    {
        ets_Int2DVecArr arrL;
        readInto( arrL, cL.data, cL.mode );
        ASSERT_EQ( arrL.size(), 2 );
        EXPECT_EQ( arrL[ 1 ], ets_Int2DVec( 3, 4 ) );
    }
    ets_Int3DVecArr arr3L;
    readInto( arr3L, "Int3DVec array size = 1 ( ( 7, 8, 9 ) )", esm_IO_ASCII );
    ASSERT_EQ( arr3L.size(), 1 );
    EXPECT_EQ( arr3L[ 0 ], ets_Int3DVec( 7, 8, 9 ) );
    // Reads into an array that already holds ( 7, 8, 9 ), so the old point must be replaced and
    // not kept or appended to.
    readInto( arr3L, le( int32( 0 ) ) + le( int32( 1 ) ) + le( int32( -1 ) ) + le( int32( -2 ) ) + le( int32( -3 ) ),
              esm_IO_BINARY );
    EXPECT_EQ( arr3L[ 0 ], ets_Int3DVec( -1, -2, -3 ) );
}

// A count is checked against the data that is really there before elements are read, so a damaged
// count gives a clear error and no huge allocation.
TEST_F( ShapesTest, ArraysRefuseBadCounts )
{
    struct Case
    {
        // Class id of the array to read into. It lets one loop cover several array types through
        // ets_create and the common object base.
        uint32 target;
        std::string data;
        esm_IOType mode;
        // Just a fragment of the expected error, which is searched for in the full message.
        const char* message;
    };
    // The limits follow from the element size. Two matrices of nine floats need 72 bytes, so 40
    // bytes are refused for a count of 2 although one matrix would fit. The count 0x7FFFFFFF is
    // followed by a single float, which is not even one point.
    const Case casesL[] = {
        { ets_ID_FLOAT_2D_VEC_ARR, "ets_Float2DVecArr size = -1 ( )", esm_IO_ASCII, "negative count -1" },
        { ets_ID_FLOAT_2D_VEC_ARR, "ets_Float2DVecArr size = 3 ( ( 1, 2 ) )", esm_IO_ASCII, "count 3 exceeds" },
        { ets_ID_FLOAT_2D_VEC_ARR, header( 4108 ) + le( int32( 0x7FFFFFFF ) ) + le( 1.0f ), esm_IO_BINARY,
          "count 2147483647 exceeds" },
        { ets_ID_FLOAT_3D_MAT_ARR, header( 4110 ) + le( int32( 2 ) ) + std::string( 40, '\0' ), esm_IO_BINARY,
          "count 2 exceeds" },
        { ets_ID_INT_2D_VEC_ARR, le( int32( 0 ) ) + le( int32( -7 ) ), esm_IO_BINARY, "negative count -7" },
        { ets_ID_INT_3D_VEC_ARR, "Int3DVec array size = 9 ( )", esm_IO_ASCII, "count 9 exceeds" },
        { ets_ID_FLOAT_2D_VEC_ARR, "ets_Float2DVecArr size = 2 ( ( 1, 2 ) ( 3, 4 ) )", esm_IO_ASCII, "expected ','" },
        // A count that does not fit in int32 would wrap to 1 and read one point.
        { ets_ID_FLOAT_2D_VEC_ARR, "ets_Float2DVecArr size = 4294967297 ( ( 1, 2 ) )", esm_IO_ASCII, "the count 4294967297 does not fit in int32" },
        { ets_ID_FLOAT_3D_MAT_ARR, "ets_Float3DMatArr size = 4294967297", esm_IO_ASCII, "the count 4294967297 does not fit in int32" },
    };
    for( const Case& cL : casesL )
    {
        ebs_ObjectPtr objectL;
        objectL.adopt( ets_create( cL.target ) );
        const std::string messageL = errorText( [ & ] { readInto( *objectL, cL.data, cL.mode ); } );
        EXPECT_NE( messageL.find( cL.message ), std::string::npos ) << messageL;
    }
    // Over a stream that cannot tell its length a huge count only takes the
    // memory that the elements actually there need, then fails.
    ets_Float2DVecArr arrL;
    // The data holds exactly one point after the huge count, so the first element is read and the
    // second one fails.
    const std::string hugeL = header( 4108 ) + le( int32( 0x7FFFFFFF ) ) + le( 1.0f ) + le( 2.0f );
    EXPECT_NE( errorText( [ & ] { readThroughRef( arrL, hugeL, esm_IO_BINARY ); } ), "(no error)" );
    // The point read before the failure stays in the array. Unlike the rectangle with a cut-off
    // corner, an array is not restored when reading fails.
    ASSERT_EQ( arrL.size(), 1 );
    EXPECT_TRUE( arrL[ 0 ] == ets_Float2DVec( 1, 2 ) );
}

// Shows which point arrays convert into which: 3D float and 2D integer points become 2D float
// points, while 3D integer points are refused. Polygons follow the rules of the array they derive
// from.
TEST_F( ShapesTest, PointArrayConversionsAndPolygons )
{
    const ets_Float3DVecArr points3L = pointsOf< ets_Float3DVecArr >( { { 1, 2, 3 }, { 4, 5, 6 } } );
    ets_Float2DVecArr flatL;
    // The third component is dropped, so ( 1, 2, 3 ) becomes ( 1, 2 ).
    flatL = asObject( points3L );
    EXPECT_TRUE( flatL == pointsOf< ets_Float2DVecArr >( { { 1, 2 }, { 4, 5 } } ) );
    flatL = asObject( pointsOf< ets_Int2DVecArr >( { { -3, 7 } } ) );
    EXPECT_TRUE( flatL == pointsOf< ets_Float2DVecArr >( { { -3, 7 } } ) );
    // The common first point is equal, so it is the differing length that makes the arrays
    // unequal.
    EXPECT_FALSE( flatL == pointsOf< ets_Float2DVecArr >( { { -3, 7 }, { 0, 0 } } ) );
    EXPECT_EQ( errorText( [ & ] { flatL = asObject( ets_Int3DVecArr() ); } ),
               "ert_Error ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_Int3DVecArr&' into 'ets_Float2DVecArr&'" );
    // There is no way back from 2D to 3D, as the third component would be missing.
    ets_Float3DVecArr target3L;
    EXPECT_EQ( errorText( [ & ] { target3L = asObject( flatL ); } ),
               "ert_Error ebs_Object& ets_Float3DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_Float2DVecArr&' into 'ets_Float3DVecArr&'" );

    // Polygons: the base array's behaviour under their own class ids.
    ets_FloatPolygon polygonL;
    // The polygon takes the 3D points through the conversion of its base array and drops the third
    // component likewise.
    polygonL = asObject( points3L );
    EXPECT_EQ( polygonL.size(), 2 );
    const std::string polyTextL = writeToString( polygonL, esm_IO_ASCII );
    EXPECT_EQ( polyTextL, "ets_FloatPolygon size = 2 ( ( 1, 2 ), ( 4, 5 ) )" );
    // The class header takes the first six bytes. Its id must be the polygon's own, 4114, and not
    // the 4108 of the base array.
    EXPECT_EQ( writeToString( polygonL, esm_IO_BINARY ).substr( 0, 6 ), header( 4114 ) );
    ets_FloatPolygon backL;
    readInto( backL, polyTextL, esm_IO_ASCII );
    EXPECT_TRUE( backL == polygonL );
    // The message names the base array's operator but the polygon as target, so the target name
    // comes from the object's runtime class.
    EXPECT_EQ( errorText( [ & ] { polygonL = asObject( ets_Int3DVecArr() ); } ),
               "ert_Error ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_Int3DVecArr&' into 'ets_FloatPolygon&'" );
    ets_IntPolygon intPolygonL;
    // Assigns once from the typed array and once through the object base. The second assignment
    // has a single point and must replace the earlier two.
    intPolygonL = pointsOf< ets_Int2DVecArr >( { { 1, 1 }, { 2, 2 } } );
    intPolygonL = asObject( pointsOf< ets_Int2DVecArr >( { { 9, 9 } } ) );
    EXPECT_EQ( intPolygonL.size(), 1 );
    // Assignment copies the points but not the class, so the polygon keeps its own id.
    EXPECT_STREQ( intPolygonL.classId().name(), "ets_IntPolygon" );
    // A polygon can be declared and read directly, but creation by id is disabled for it, matching
    // its row in the class table.
    EXPECT_NE( errorText( [] { delete ets_create( ets_ID_FLOAT_POLYGON ); } ).find( "disabled" ), std::string::npos );
    // A polygon is a point array for every class test.
    EXPECT_NE( ebs_cast< ets_Float2DVecArr >( &polygonL ), nullptr );
    polygonL.free();
    EXPECT_EQ( polygonL.size(), 0 );
}

TEST_F( ShapesTest, LineIntersections )
{
    struct Case
    {
        ets_Line a, b;
        double t;
    };
    // Returned in place of a parameter when the lines have no single meeting point. Callers have
    // to compare with it before using the result.
    const double parallelL = 3.4028234663852886e+38;
    // Opposite directions and a zero direction vector count as parallel too. The last two rows lie
    // on either side of the limit: 2.9e-39 gives the parallel value, while 3e-39 still gives a
    // real parameter of about -3.3e38.
    const Case casesL[] = {
        { { { 0, 0 }, { 1, 0 } }, { { 5, -1 }, { 0, 1 } }, 5 },
        { { { 0, 0 }, { 2, 0 } }, { { 5, -1 }, { 0, 1 } }, 2.5 },
        { { { 1, 1 }, { 1, 1 } }, { { 0, 4 }, { 1, -1 } }, 1 },
        { { { 0, 0 }, { 1, 0 } }, { { 0, 1 }, { 1, 0 } }, parallelL },
        { { { 0, 0 }, { 1, 2 } }, { { 3, 3 }, { -2, -4 } }, parallelL },
        { { { 0, 0 }, { 0, 0 } }, { { 3, 3 }, { 1, 0 } }, parallelL },
        // Below the limit of 2.938736052218037e-39 the lines count as parallel.
        { { { 0, 0 }, { 1, 0 } }, { { 0, 1 }, { 1, 2.9e-39 } }, parallelL },
        { { { 0, 0 }, { 1, 0 } }, { { 0, 1 }, { 1, 3e-39 } }, 1 - 1 / 3e-39 },
    };
    for( const Case& cL : casesL ) EXPECT_DOUBLE_EQ( cL.a.intersect( cL.b ), cL.t );
    EXPECT_EQ( ets_Line::parallelLimit, 2.938736052218037e-39 );
    // Well-conditioned intersections against LAPACK: double arithmetic with
    // a handful of roundings, each relative 2^-53, amplified at most by the
    // condition number of the direction system.
    for( const linalg::LineCase& cL : linalg::lineCases )
    {
        const ets_Line aL( { cL.start1[ 0 ], cL.start1[ 1 ] }, { cL.direction1[ 0 ], cL.direction1[ 1 ] } );
        const ets_Line bL( { cL.start2[ 0 ], cL.start2[ 1 ] }, { cL.direction2[ 0 ], cL.direction2[ 1 ] } );
        // The factor 1 + |t| makes the tolerance relative for large t and keeps it above zero when
        // t is close to 0.
        EXPECT_NEAR( aL.intersect( bL ), cL.t, 1e-13 * cL.cond * ( 1 + std::fabs( cL.t ) ) );
    }
}

// A line is stored without a class name or header, in contrast to the rectangles and arrays, so
// the reader must already know that a line comes next.
TEST_F( ShapesTest, LineStoredForms )
{
    const ets_Line lineL( { 1, -2 }, { 0.5, 4 } );
    const std::string textL = writeToString( lineL, esm_IO_ASCII );
    EXPECT_EQ( textL, "start = ( 1, -2 )\ndirection = ( 0.5, 4 )\n" );
    // The components are doubles, which makes 32 bytes for the four of them.
    EXPECT_EQ( writeToString( lineL, esm_IO_BINARY ), le( 1.0 ) + le( -2.0 ) + le( 0.5 ) + le( 4.0 ) );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        const std::string dataL = writeToString( lineL, modeL );
        // The stream is given a pointer and a length, so dataL has to stay alive until the read is
        // done.
        esm_InMemStream inL( dataL.data(), int64( dataL.size() ), modeL );
        ets_Line backL;
        // Reads into an existing line, because the data names no class from which an object could
        // be created.
        inL >> backL;
        EXPECT_EQ( backL.startE.yE, -2.0 );
        EXPECT_EQ( backL.directionE.xE, 0.5 );
    }
    EXPECT_EQ( lineL.classId().id(), 4124u );
    ets_LineArr linesL;
    linesL.size( 2 );
    linesL[ 1 ] = lineL;
    EXPECT_EQ( linesL[ 1 ].directionE.yE, 4.0 );
}

// The text form is a versioned block with one key per corner. The binary form has the version and
// the nine floats but no keys, so there the order alone tells the corners apart.
TEST_F( ShapesTest, TriangleBlocks )
{
    const ets_Triangle3D triangleL( { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } );
    const std::string textL = writeToString( triangleL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ets_Triangle3D 1.00\n{\n\tp1 = ( 1, 2, 3 )\n\tp2 = ( 4, 5, 6 )\n\tp3 = ( 7, 8, 9 )\n}\n" );
    const std::string binL = writeToString( triangleL, esm_IO_BINARY );
    // The version 1.00 of the text is stored as the integer 100.
    std::string expectedL = header( 4147 ) + le( int32( 100 ) );
    for( float vL : { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f } ) expectedL += le( vL );
    EXPECT_EQ( binL, expectedL );
    for( const std::string& dataL : { textL, binL } ) EXPECT_TRUE( *loadFrom( dataL ) == asObject( triangleL ) );

    // Keys in any order, each optional.
    ets_Triangle3D onlyL = triangleL;
    readInto( onlyL, "ets_Triangle3D 1.00 { p2 = ( 0, 0, 0 ) }", esm_IO_ASCII );
    EXPECT_TRUE( onlyL.p1E == triangleL.p1E );
    EXPECT_TRUE( onlyL.p2E == ets_Float3DVec( 0, 0, 0 ) );
    EXPECT_TRUE( onlyL.p3E == triangleL.p3E );
    readInto( onlyL, "ets_Triangle3D 1.00 { p3 = (1,1,1) p1 = (2,2,2) }", esm_IO_ASCII );
    EXPECT_TRUE( onlyL.p1E == ets_Float3DVec( 2, 2, 2 ) );
    EXPECT_TRUE( onlyL.p3E == ets_Float3DVec( 1, 1, 1 ) );

    // An unknown key ends the list of keys, and the reader then looks for the closing brace. That
    // is why this error reads the same as the one for a block that is cut off.
    EXPECT_NE( errorText( [ & ] { readInto( onlyL, "ets_Triangle3D 1.00 { p4 = ( 0, 0, 0 ) }", esm_IO_ASCII ); } )
                   .find( "'}' expected" ),
               std::string::npos );
    EXPECT_NE( errorText( [ & ] { readInto( onlyL, "ets_Triangle3D 1.00 { p1 = ( 0, 0, 0 )", esm_IO_ASCII ); } )
                   .find( "'}' expected" ),
               std::string::npos );
    // 1.01 is read as 101, which is above the supported 100. The block is refused even though it
    // is empty.
    EXPECT_NE( errorText( [ & ] { readInto( onlyL, "ets_Triangle3D 1.01 { }", esm_IO_ASCII ); } )
                   .find( "version number '101' of stream data is newer than version number '100'" ),
               std::string::npos );

    EXPECT_FALSE( asObject( triangleL ) == asObject( ets_Triangle3D() ) );
    // One component differs by 0.0001 and the triangles still compare as equal, so the comparison
    // allows a small tolerance. For rectangles, the 0.01 tested above is already a difference.
    ets_Triangle3D nearL( { 1, 2, 3.0001f }, { 4, 5, 6 }, { 7, 8, 9 } );
    EXPECT_TRUE( asObject( triangleL ) == asObject( nearL ) );
    EXPECT_EQ( errorText( [ & ] { nearL = asObject( ets_IntRect() ); } ),
               "ert_Error ebs_Object& ets_Triangle3D::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_IntRect&' into 'ets_Triangle3D&'" );
}
