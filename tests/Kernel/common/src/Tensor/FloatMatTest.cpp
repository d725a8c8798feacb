/*
 * Checks dense vectors, arrays of vectors and matrices: their arithmetic, conversions, tolerant
 * equality, stored text and binary forms, and the solving and inverting of square systems. A
 * matrix is an array of row vectors, so rows of unequal length can be built by hand, and several
 * tests rely on that to see such a matrix refused. Small cases are worked by hand and compared
 * exactly, while larger ones come from reference tables and are compared within rounding bounds
 * derived from the matrix sizes. Failing calls are checked for their message and, in several
 * cases, for leaving their target as it was.
 */
#include "Tensor/FloatMat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "Basic/StreamRef.h"
#include "fixtures/LinalgFixtures.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "TensorTest.h"

namespace
{

using FloatMatTest = TensorTest;

// A matrix from its rows.
ets_FloatMat mat( std::initializer_list< std::initializer_list< float > > rowsA )
{
    ets_FloatMat mL;
    // The qualified call reaches the base array's size, which sets the number of rows and no
    // width. Rows therefore keep the lengths they are given, and a call such as mat( { { 1, 2 }, {
    // 3 } } ) builds an uneven matrix on purpose.
    mL.ert_TmplArr< ets_FloatVec >::size( int32( rowsA.size() ) );
    int32 iL = 0;
    for( const auto& rowL : rowsA ) mL[ iL++ ] = vec( rowL );
    return mL;
}

// An n x m matrix from row-major elements.
ets_FloatMat mat( int32 rowsA, int32 colsA, const float* valuesA )
{
    // The constructor takes the width first and the height second, the reverse of this function's
    // own order.
    ets_FloatMat mL( colsA, rowsA );
    for( int32 iL = 0; iL < rowsA; ++iL )
        for( int32 jL = 0; jL < colsA; ++jL ) mL[ iL ][ jL ] = valuesA[ iL * colsA + jL ];
    return mL;
}

} // namespace

TEST_F( FloatMatTest, VectorArithmetic )
{
    // Empty operands: an empty argument changes nothing, an empty target
    // becomes the argument or its negation.
    ets_FloatVec aL = vec( { 1, 2 } );
    aL += ets_FloatVec();
    aL -= ets_FloatVec();
    EXPECT_EQ( elements( aL ), ( std::vector< float >{ 1, 2 } ) );
    ets_FloatVec emptyL;
    emptyL -= vec( { 1, -2 } );
    EXPECT_EQ( elements( emptyL ), ( std::vector< float >{ -1, 2 } ) );
    ets_FloatVec empty2L;
    empty2L += vec( { 3 } );
    EXPECT_EQ( elements( empty2L ), ( std::vector< float >{ 3 } ) );
    // Target and argument are the same vector here: each element must be doubled once, giving 1 +
    // 1 and 2 + 2.
    aL += aL;
    EXPECT_EQ( elements( aL ), ( std::vector< float >{ 2, 4 } ) );

    EXPECT_EQ( errorText( [ & ] { aL += vec( { 1, 2, 3 } ); } ),
               "ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) "
               "!= sizeE (2)" );
    EXPECT_EQ( errorText( [ & ] { aL -= vec( { 1, 2, 3 } ); } ),
               "ert_Error ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) "
               "!= sizeE (2)" );
    // Both refused operations must leave the target alone, so the sizes have to be compared before
    // the first element changes.
    EXPECT_EQ( elements( aL ), ( std::vector< float >{ 2, 4 } ) );

    EXPECT_EQ( elements( vec( { 1, 2 } ) + vec( { 10, 20 } ) ), ( std::vector< float >{ 11, 22 } ) );
    EXPECT_EQ( elements( vec( { 1, 2 } ) - vec( { 10, 20 } ) ), ( std::vector< float >{ -9, -18 } ) );
    EXPECT_EQ( elements( -vec( { 1, -2 } ) ), ( std::vector< float >{ -1, 2 } ) );
    EXPECT_EQ( elements( vec( { 1, -2 } ) * 0.5f ), ( std::vector< float >{ 0.5f, -1 } ) );
    EXPECT_EQ( elements( ets_FloatVec( ets_Float3DVec( 1, 2, 3 ) ) ), ( std::vector< float >{ 1, 2, 3 } ) );

    // A zero vector has no length to divide by; it stays zero instead of turning into NaN.
    ets_FloatVec zeroL = vec( { 0, 0, 0 } );
    zeroL.normalize();
    EXPECT_EQ( elements( zeroL ), ( std::vector< float >{ 0, 0, 0 } ) );
    // The length is sqrt( 9 + 0 + 16 ) = 5. The expected values multiply by 1 / 5 rather than
    // divide by 5, because the comparison is exact and the two can differ in the last bit.
    ets_FloatVec unitL = vec( { 3, 0, -4 } );
    unitL.normalize();
    EXPECT_EQ( elements( unitL ), ( std::vector< float >{ 3 * ( 1.0f / 5 ), 0, -4 * ( 1.0f / 5 ) } ) );
    ets_DoubleVec doubleL;
    doubleL = asObject( vec( { 0, 3, 4 } ) );
    doubleL.normalize();
    // In double the order of operations shows: 3 * ( 1.0 / 5 ) is 0.6000000000000001, while 3.0 /
    // 5 is 0.6.
    EXPECT_EQ( doubleL[ 1 ], 3 * ( 1.0 / 5 ) ); // scaled by 1 / length
    EXPECT_EQ( doubleL[ 2 ], 4 * ( 1.0 / 5 ) );
}

TEST_F( FloatMatTest, VectorConversions )
{
    ets_DoubleVec doubleL;
    doubleL.size( 2 );
    doubleL[ 0 ] = 0.1;
    // The magnitude lies beyond the float range of about 3.4e38, so the conversion gives an
    // infinity and raises no error.
    doubleL[ 1 ] = -1e40;
    ets_FloatVec floatL;
    floatL = asObject( doubleL );
    EXPECT_EQ( floatL[ 0 ], 0.1f );
    EXPECT_TRUE( std::isinf( floatL[ 1 ] ) );
    ets_ComplexVec complexL;
    complexL.size( 1 );
    // A complex element becomes its magnitude, sqrt( 9 + 16 ) = 5, for the float vector as well as
    // the double one.
    complexL[ 0 ] = ebs_Complex( 3, 4 );
    floatL = asObject( complexL );
    EXPECT_EQ( elements( floatL ), ( std::vector< float >{ 5 } ) );
    doubleL = asObject( complexL );
    EXPECT_EQ( doubleL[ 0 ], 5.0 );
    ets_AbsPhaseVec absPhaseL;
    absPhaseL.size( 1 );
    // The conversion keeps the magnitude 2.5 and drops the phase.
    absPhaseL[ 0 ] = ebs_AbsPhase( 2.5f, ebs_Phase() );
    floatL = asObject( absPhaseL );
    EXPECT_EQ( elements( floatL ), ( std::vector< float >{ 2.5f } ) );
    // At this point doubleL holds the single 5 taken from the complex vector.
    const ets_FloatVec fromObjectL( asObject( doubleL ) );
    EXPECT_EQ( elements( fromObjectL ), ( std::vector< float >{ 5 } ) );

    // Plain arrays are not vectors.
    EXPECT_EQ( errorText( [ & ] { floatL = asObject( ebs_DoubleArr() ); } ),
               "ert_Error ets_FloatVec& ets_FloatVec::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_DoubleArr&' into 'ets_FloatVec&'" );
    EXPECT_EQ( errorText( [ & ] { doubleL = asObject( ebs_FloatArr() ); } ),
               "ert_Error ets_DoubleVec& ets_DoubleVec::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ebs_FloatArr&' into 'ets_DoubleVec&'" );
    EXPECT_EQ( errorText( [ & ] { doubleL = asObject( ets_DoubleVecArr() ); } ),
               "ert_Error ets_DoubleVec& ets_DoubleVec::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_DoubleVecArr&' into 'ets_DoubleVec&'" );
    // The complex vector assigns like its base array.
    complexL = asObject( ebs_ComplexArr() );
    EXPECT_EQ( complexL.size(), 0 );

    // The vectors keep their base arrays' stored forms under their own ids.
    const ets_FloatVec threeL = vec( { 1, 2.5f, -3 } );
    EXPECT_EQ( writeToString( threeL, esm_IO_ASCII ), "ets_FloatVec size = 3 ( 1, 2.5, -3 )" );
    EXPECT_EQ( writeToString( threeL, esm_IO_BINARY ),
               header( 4116 ) + le( int32( 3 ) ) + le( 1.0f ) + le( 2.5f ) + le( -3.0f ) );
    // The class header takes the first six bytes of the binary form, so comparing these is enough
    // to tell the ids apart.
    EXPECT_EQ( writeToString( doubleL, esm_IO_BINARY ).substr( 0, 6 ), header( 4105 ) );
    EXPECT_EQ( writeToString( complexL, esm_IO_BINARY ).substr( 0, 6 ), header( 4100 ) );
    EXPECT_EQ( writeToString( absPhaseL, esm_IO_BINARY ).substr( 0, 6 ), header( 4097 ) );
}

TEST_F( FloatMatTest, VectorArraysAndTheirEquality )
{
    ets_FloatVecArr twoL;
    twoL.size( 2 );
    twoL[ 0 ] = vec( { 1, 2 } );
    twoL[ 1 ] = vec( { 3 } );
    ets_FloatVecArr threeL;
    threeL = asObject( twoL );
    EXPECT_TRUE( asObject( threeL ) == asObject( twoL ) );
    // The number of vectors now differs, which alone makes the arrays unequal.
    threeL.size( 3, true );
    EXPECT_FALSE( asObject( threeL ) == asObject( twoL ) );
    // The copy has elements of its own: if it shared them with twoL, the later change to 3.002
    // would show on both sides and the arrays would still compare equal.
    ets_FloatVecArr nearL = twoL;
    // A difference of 0.0002 at 3 is within the tolerance, one of 0.002 is not.
    nearL[ 1 ][ 0 ] = 3.0002f;
    EXPECT_TRUE( asObject( nearL ) == asObject( twoL ) );
    nearL[ 1 ][ 0 ] = 3.002f;
    EXPECT_FALSE( asObject( nearL ) == asObject( twoL ) );
    EXPECT_FALSE( asObject( twoL ) == asObject( ets_DoubleVecArr() ) );

    // An array of vectors carries the map interface but defines no product, so a call raises an
    // error instead of returning an empty result.
    EXPECT_EQ( errorText( [ & ] { twoL.map( vec( { 1 } ) ); } ),
               "ert_Error const ets_VectorMap& ets_FloatVecArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
               "const:\nFunction is not available in ets_FloatVecArr" );
    EXPECT_EQ( errorText( [ & ] { twoL = asObject( ets_FloatVec() ); } ),
               "ert_Error ebs_Object& ets_FloatVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_FloatVec&' into 'ets_FloatVecArr&'" );
    // Through the map interface the assignment copies (with the class check).
    ets_FloatVecArr viaMapL;
    ets_VectorMap& asMapL = viaMapL;
    // The cast makes this an assignment between two interface references. The elements belong to
    // the derived class, so they arrive only if the interface's assignment passes on to the
    // derived one.
    asMapL = static_cast< const ets_VectorMap& >( twoL );
    EXPECT_TRUE( asObject( viaMapL ) == asObject( twoL ) );
    // A vector map compares equal to every vector map.
    ets_FloatMat matL;
    EXPECT_TRUE( asObject( matL ) == asObject( matL ) );
    twoL.free();
    EXPECT_EQ( twoL.size(), 0 );

    ets_DoubleVecArr doublesL;
    doublesL.size( 1 );
    // The float vector is converted to double as it is assigned to the element.
    doublesL[ 0 ] = asObject( vec( { 1, 2 } ) );
    ets_DoubleVecArr copyL;
    copyL = asObject( doublesL );
    EXPECT_TRUE( asObject( copyL ) == asObject( doublesL ) );
    EXPECT_EQ( errorText( [ & ] { copyL = asObject( ets_FloatVecArr() ); } ),
               "ert_Error ebs_Object& ets_DoubleVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_FloatVecArr&' into 'ets_DoubleVecArr&'" );
}

TEST_F( FloatMatTest, VectorArrayStoredForms )
{
    const ets_FloatMat matL = mat( { { 1, 2 }, { 3, 4 } } );
    const std::string textL = writeToString( matL, esm_IO_ASCII );
    // The text names the matrix class and then the array class whose version follows; the binary
    // form below has one header, that of the matrix, before the version.
    EXPECT_EQ( textL, "ets_FloatMat ets_FloatVecArr version = 1.00\nsize = 2 (\nets_FloatVec size = 2 ( 1, 2 ), \n"
                      "ets_FloatVec size = 2 ( 3, 4 ) )" );
    const std::string binL = writeToString( matL, esm_IO_BINARY );
    EXPECT_EQ( binL, header( 4113 ) + le( int32( 100 ) ) + le( int32( 2 ) ) + header( 4116 ) + le( int32( 2 ) ) +
                         le( 1.0f ) + le( 2.0f ) + header( 4116 ) + le( int32( 2 ) ) + le( 3.0f ) + le( 4.0f ) );
    for( const std::string& dataL : { textL, binL } )
    {
        // One stream mode serves both forms here, so the stream has to find out from the data
        // whether it is text or binary. The object's class comes from the stored header.
        esm_InMemStream inL( dataL.data(), int64( dataL.size() ), esm_IO_AUTO );
        ebs_ObjectPtr readL;
        readL.load( inL );
        ASSERT_NE( ebs_cast< ets_FloatMat >( readL.ptr() ), nullptr );
        EXPECT_TRUE( *ebs_cast< ets_FloatMat >( readL.ptr() ) == matL );
    }
    // The bare form without class header and version, text and binary, also
    // over a stream that cannot tell its length.
    const std::string bareTextL = "size = 2 ( ets_FloatVec size = 2 ( 1, 2 ), ebs_FloatArr size = 2 ( 3, 4 ) )";
    // Skips the first 14 bytes, which are 6 of header, 4 of version and 4 of row count, and then
    // puts the row count back in front. The rows keep their own headers.
    const std::string bareBinL = le( int32( 2 ) ) + binL.substr( 14 );
    for( const auto& [ dataL, modeL ] : { std::pair{ bareTextL, esm_IO_ASCII }, std::pair{ bareBinL, esm_IO_BINARY } } )
    {
        ets_FloatMat readL;
        readThroughRef( readL, dataL, modeL );
        EXPECT_TRUE( readL == matL );
    }
    // The vector array itself always has its header and version.
    ets_FloatVecArr arrL;
    // The array shares its row format with the matrix, yet the bare text that the matrix accepts
    // fails here at the class id.
    EXPECT_NE( errorText( [ & ] { readInto( arrL, bareTextL, esm_IO_ASCII ); } ).find( "Error reading class id" ),
               std::string::npos );
    EXPECT_EQ( writeToString( ets_FloatVecArr(), esm_IO_ASCII ), "ets_FloatVecArr ets_FloatVecArr version = 1.00\nsize = 0 (\n )" );
    // Data with a version above the class's own is refused: 1.01 is read as 101 and compared with
    // 100.
    EXPECT_EQ( errorText( [ & ] {
                   readInto( arrL, "ets_FloatVecArr ets_FloatVecArr version = 1.01\nsize = 0 ( )", esm_IO_ASCII );
               } ),
               "ert_Error int32 ebs_version( ebs_InStream& inA, const ebs_ClassId& cidA, int32 versionA ):\nreading stream "
               "data into class 'ets_FloatVecArr'\nversion number '101' of stream data is newer than version number '100' "
               "of class" );

    ets_DoubleMat doubleL;
    doubleL.size( 1, 1 );
    doubleL[ 0 ][ 0 ] = 0.5;
    const std::string doubleTextL = writeToString( doubleL, esm_IO_ASCII );
    EXPECT_EQ( doubleTextL, "ets_DoubleMat ets_DoubleVecArr version = 1.00\nsize = 1 (\nets_DoubleVec size = 1 ( 0.5 ) )" );
    for( const std::string& dataL : { doubleTextL, std::string( "size = 1 ( ets_DoubleVec size = 1 ( 0.5 ) )" ),
                                      writeToString( doubleL, esm_IO_BINARY ) } )
    {
        ets_DoubleMat readL;
        // The text forms start with a letter, so a leading zero byte marks the binary one.
        readInto( readL, dataL, dataL[ 0 ] == 0 ? esm_IO_BINARY : esm_IO_ASCII );
        ASSERT_EQ( readL.height(), 1 );
        EXPECT_EQ( readL[ 0 ][ 0 ], 0.5 );
    }
    EXPECT_EQ( writeToString( ets_DoubleVecArr(), esm_IO_BINARY ),
               header( 4143 ) + le( int32( 100 ) ) + le( int32( 0 ) ) );
    ets_FloatMat fromDoubleL;
    // Conversion between the matrix types goes from double to float; the opposite direction is
    // refused just below, although single vectors convert both ways.
    fromDoubleL = asObject( doubleL );
    EXPECT_EQ( fromDoubleL.width(), 1 );
    EXPECT_EQ( fromDoubleL[ 0 ][ 0 ], 0.5f );
    EXPECT_EQ( errorText( [ & ] { doubleL = asObject( matL ); } ),
               "ert_Error ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatMat&' into 'ets_DoubleMat&'" );
    // A matrix is a vector array, but a vector array is not accepted as a matrix, not even an
    // empty one.
    EXPECT_EQ( errorText( [ & ] { fromDoubleL = asObject( ets_FloatVecArr() ); } ),
               "ert_Error ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatVecArr&' into 'ets_FloatMat&'" );
}

TEST_F( FloatMatTest, RowsOfUnequalLengthAreRefused )
{
    // Stored matrices: every later operation indexes by the width.
    struct Case
    {
        // The class id of the object to create and read into, which lets one loop cover float and
        // double matrices.
        uint32 target;
        std::string data;
        esm_IOType mode;
    };
    const std::string shortRowL = header( 4116 ) + le( int32( 1 ) ) + le( 1.0f );
    const std::string longRowL = header( 4116 ) + le( int32( 2 ) ) + le( 1.0f ) + le( 2.0f );
    // The cases vary the form (text or binary, with or without header) and whether row 1 is longer
    // or shorter than row 0. Row 0 sets the width, so row 1 is the one reported each time.
    const Case casesL[] = {
        { ets_ID_FLOAT_MAT, "ets_FloatMat ets_FloatVecArr version = 1.00 size = 2 ( ets_FloatVec size = 1 ( 1 ), "
                            "ets_FloatVec size = 2 ( 1, 2 ) )",
          esm_IO_ASCII },
        { ets_ID_FLOAT_MAT, "size = 2 ( ets_FloatVec size = 2 ( 1, 2 ), ets_FloatVec size = 0 ( ) )", esm_IO_ASCII },
        { ets_ID_FLOAT_MAT, le( int32( 2 ) ) + longRowL + shortRowL, esm_IO_BINARY },
        { ets_ID_FLOAT_MAT, header( 4113 ) + le( int32( 100 ) ) + le( int32( 2 ) ) + shortRowL + longRowL, esm_IO_BINARY },
        { ets_ID_DOUBLE_MAT, "size = 2 ( ets_DoubleVec size = 1 ( 1 ), ets_DoubleVec size = 2 ( 1, 2 ) )", esm_IO_ASCII },
    };
    for( const Case& cL : casesL )
    {
        ebs_ObjectPtr objectL;
        objectL.adopt( ets_create( cL.target ) );
        const std::string messageL = errorText( [ & ] { readInto( *objectL, cL.data, cL.mode ); } );
        EXPECT_NE( messageL.find( "row 1 holds" ), std::string::npos ) << messageL;
        // A refused read leaves the matrix empty, not half filled. The cast gives null for the
        // other element type, so the test picks whichever array class fits.
        EXPECT_EQ( ebs_cast< ets_FloatVecArr >( objectL.ptr() ) ? ebs_cast< ets_FloatVecArr >( objectL.ptr() )->size()
                                                                : ebs_cast< ets_DoubleVecArr >( objectL.ptr() )->size(),
                   0 );
    }
    // A vector array may hold vectors of any sizes.
    ets_FloatVecArr arrL;
    readInto( arrL, "ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 2 ( ets_FloatVec size = 1 ( 1 ), "
                    "ets_FloatVec size = 2 ( 1, 2 ) )",
              esm_IO_ASCII );
    EXPECT_EQ( arrL.size(), 2 );

    // A matrix made uneven by hand is refused by assignment and by every
    // operation that indexes by the width.
    ets_FloatMat unevenL = mat( { { 1, 2 }, { 3 } } );
    // The single 9 is a marker: the rows must be checked before the target is resized or
    // overwritten.
    ets_FloatMat targetL = mat( { { 9 } } );
    EXPECT_EQ( errorText( [ & ] { targetL = asObject( unevenL ); } ),
               "ert_Error ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA ) ::\nrow 1 holds 1 elements, "
               "row 0 holds 2" );
    EXPECT_EQ( targetL[ 0 ][ 0 ], 9.0f );
    ets_DoubleMat unevenDoubleL;
    unevenDoubleL.ert_TmplArr< ets_DoubleVec >::size( 2 );
    // Only row 0 gets elements; row 1 keeps its initial length of zero.
    unevenDoubleL[ 0 ].size( 2 );
    EXPECT_NE( errorText( [ & ] { targetL = asObject( unevenDoubleL ); } ).find( "row 1 holds 0 elements" ),
               std::string::npos );
    ets_DoubleMat doubleTargetL;
    EXPECT_NE( errorText( [ & ] { doubleTargetL = asObject( unevenDoubleL ); } ).find( "row 1 holds 0 elements" ),
               std::string::npos );
    // The other operands fit the uneven matrix if its width is taken from row 0: it then counts as
    // 2 x 2, so vectors of two elements and the matrices { { 1 }, { 1 } } and { { 1, 1 } } pass
    // the ordinary size checks. What remains to be refused is the short row itself, and each
    // operation has to look for it.
    const std::string signaturesL[] = {
        errorText( [ & ] { unevenL* vec( { 1, 1 } ); } ),
        errorText( [ & ] { unevenL.map( vec( { 1, 1 } ) ); } ),
        errorText( [ & ] { unevenL* mat( { { 1 }, { 1 } } ); } ),
        errorText( [ & ] { mat( { { 1, 1 } } ) * unevenL; } ),
        errorText( [ & ] { unevenL.transpose(); } ),
        errorText( [ & ] { unevenL.column( 1 ); } ),
        errorText( [ & ] { unevenL.column( 0, vec( { 1, 1 } ) ); } ),
        errorText( [ & ] { unevenL.solve( vec( { 1, 1 } ) ); } ),
        errorText( [ & ] { unevenL.inverse(); } ),
    };
    for( const std::string& messageL : signaturesL )
        EXPECT_NE( messageL.find( "row 1 holds 1 elements, row 0 holds 2" ), std::string::npos ) << messageL;
}

TEST_F( FloatMatTest, ProductsNeedMatchingSizes )
{
    const ets_FloatMat twoByThreeL = mat( { { 1, 2, 3 }, { 4, 5, 6 } } );
    // The left matrix is 3 wide and the right one 2 high, so rows and columns do not pair up. The
    // message gives the height before the width.
    EXPECT_EQ( errorText( [ & ] { twoByThreeL* twoByThreeL; } ),
               "ert_Error ets_FloatMat ets_FloatMat::operator*( const ets_FloatMat& floatMatA ) const: matrix "
               "multiplication is not possible due to wrong matrix dimensions: this matrix is 2 x 3, given matrix is 2 x 3" );
    // A vector shorter than a row is refused instead of read past; a longer
    // one is read over the row's length.
    EXPECT_EQ( errorText( [ & ] { twoByThreeL* vec( { 1, 1 } ); } ),
               "ert_Error ets_FloatVec ets_FloatMat::operator*( const ets_FloatVec& floatVecA ) const:\nthe vector holds 2 "
               "elements, the matrix is 3 wide" );
    ets_FloatVec outL = vec( { 7 } );
    EXPECT_EQ( errorText( [ & ] { twoByThreeL.map( vec( { 1 } ), outL ); } ),
               "ert_Error const ets_VectorMap& ets_FloatMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
               "const:\nthe vector holds 1 elements, the matrix is 3 wide" );
    EXPECT_EQ( elements( outL ), ( std::vector< float >{ 7 } ) );
    // The fourth element, 100, has no column and does not count: 1 - 3 = -2 and 4 - 6 = -2.
    EXPECT_EQ( elements( twoByThreeL * vec( { 1, 0, -1, 100 } ) ), ( std::vector< float >{ -2, -2 } ) );
    // Input and output are one vector, and the result is shorter than the input. Both row sums, 1
    // + 2 + 3 = 6 and 4 + 5 + 6 = 15, need the input as it was before the call.
    ets_FloatVec inPlaceL = vec( { 1, 1, 1 } );
    twoByThreeL.map( inPlaceL, inPlaceL );
    EXPECT_EQ( elements( inPlaceL ), ( std::vector< float >{ 6, 15 } ) );
    // Mapping into the same output again keeps its block.
    ets_FloatVec reusedL;
    twoByThreeL.map( vec( { 1, 1, 1 } ), reusedL );
    // The address is kept to show that a second result of the same length does not allocate again,
    // which matters to callers that map in a loop.
    const float* blockL = reusedL.data();
    twoByThreeL.map( vec( { 0, 0, 2 } ), reusedL );
    EXPECT_EQ( reusedL.data(), blockL );
    EXPECT_EQ( elements( reusedL ), ( std::vector< float >{ 6, 12 } ) );
    // The same product called through the interface, with the result returned by value; the input
    // (0, 1, 0) picks out column 1.
    EXPECT_EQ( elements( static_cast< const ets_VectorMap& >( twoByThreeL ).map( vec( { 0, 1, 0 } ) ) ),
               ( std::vector< float >{ 2, 5 } ) );
    // An empty matrix maps anything to the empty vector.
    EXPECT_EQ( ( ets_FloatMat() * vec( { 1 } ) ).size(), 0 );

    const ets_FloatMat transposedL = twoByThreeL.transpose();
    EXPECT_EQ( transposedL.width(), 2 );
    EXPECT_EQ( transposedL.height(), 3 );
    EXPECT_TRUE( transposedL == mat( { { 1, 4 }, { 2, 5 }, { 3, 6 } } ) );
    // The elements are the dot products of the rows with each other: 1 + 4 + 9 = 14, 4 + 10 + 18 =
    // 32 and 16 + 25 + 36 = 77.
    EXPECT_TRUE( twoByThreeL * transposedL == mat( { { 14, 32 }, { 32, 77 } } ) );
}

TEST_F( FloatMatTest, ProductsAgainstLapack )
{
    // Each element is one float dot product of k terms added in order:
    // |c - exact| <= gamma_k * sum |a_il| |b_lj| (gamma_k = k u / (1 - k u)),
    // the bound for recursive summation of rounded products. The reference
    // is exact to double precision.
    for( const linalg::ProductCase& cL : linalg::productCases )
    {
        // The inner size k is the width of the left matrix and the height of the right one, and it
        // is also the number of terms that sets the error bound. The tiny 1e-300 keeps the bound
        // above zero where the scale is zero.
        const ets_FloatMat productL = mat( cL.m, cL.k, cL.a ) * mat( cL.k, cL.n, cL.b );
        ASSERT_EQ( productL.height(), cL.m );
        ASSERT_EQ( productL.width(), cL.n );
        for( int32 iL = 0; iL < cL.m; ++iL )
            for( int32 jL = 0; jL < cL.n; ++jL )
                EXPECT_NEAR( productL[ iL ][ jL ], cL.c[ iL * cL.n + jL ], gamma( cL.k ) * cL.scale[ iL * cL.n + jL ] + 1e-300 )
                    << cL.m << "x" << cL.k << "x" << cL.n << " (" << iL << ", " << jL << ")";
        // The matrix times a vector is the same dot product.
        ets_FloatVec columnL = mat( cL.k, cL.n, cL.b ).column( 0 );
        const ets_FloatVec mappedL = mat( cL.m, cL.k, cL.a ) * columnL;
        // Compared exactly, with no bound: both products must add the same terms in the same
        // order, so a change to the summation in just one of them fails here.
        for( int32 iL = 0; iL < cL.m; ++iL ) EXPECT_EQ( mappedL[ iL ], productL[ iL ][ 0 ] );
    }
}

TEST_F( FloatMatTest, ShapeAndColumns )
{
    // Width 3 and height 2, with the elements starting at zero.
    ets_FloatMat matL( 3, 2 );
    EXPECT_EQ( matL.width(), 3 );
    EXPECT_EQ( matL.height(), 2 );
    EXPECT_TRUE( matL == mat( { { 0, 0, 0 }, { 0, 0, 0 } } ) );
    matL.fill( 1.5f );
    EXPECT_TRUE( matL == mat( { { 1.5f, 1.5f, 1.5f }, { 1.5f, 1.5f, 1.5f } } ) );
    matL.column( 1, vec( { 7, 8 } ) );
    EXPECT_EQ( elements( matL.column( 1 ) ), ( std::vector< float >{ 7, 8 } ) );
    // Setting column 1 must leave its neighbours alone, so row 1 has 8 between two elements of
    // 1.5.
    EXPECT_EQ( elements( matL[ 1 ] ), ( std::vector< float >{ 1.5f, 8, 1.5f } ) );
    // The valid columns here are 0 to 2: 3 is the first past the end and -1 the last before the
    // start. Reading and writing a column are checked alike.
    for( int32 badL : { 3, -1 } )
    {
        EXPECT_EQ( errorText( [ & ] { matL.column( badL ); } ),
                   "ert_RangeError ets_FloatVec ets_FloatMat::column( int32 indexA ) const: index '" + std::to_string( badL ) +
                       "' out of range [0, 3]" );
        EXPECT_EQ( errorText( [ & ] { matL.column( badL, vec( { 1, 2 } ) ); } ),
                   "ert_RangeError void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA ): index '" +
                       std::to_string( badL ) + "' out of range [0, 3]" );
    }
    // A column has one element for each row, so three values cannot fill a height of two.
    EXPECT_EQ( errorText( [ & ] { matL.column( 0, vec( { 1, 2, 3 } ) ); } ),
               "ert_RangeError void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA ): colA.size() '3' and "
               "height() '2' differ" );
    // The identity replaces the shape as well as the elements: the matrix was 3 wide and 2 high
    // and becomes 2 x 2.
    matL.setIdentity( 2 );
    EXPECT_TRUE( matL == mat( { { 1, 0 }, { 0, 1 } } ) );
    EXPECT_FALSE( matL == mat( { { 1, 0 } } ) );
    // The tolerance lies between the two cases: a difference of 0.001 at 1 is unequal, one of
    // 0.00001 is equal. A different shape is unequal whatever the elements.
    EXPECT_FALSE( matL == mat( { { 1, 0 }, { 0, 1.001f } } ) );
    EXPECT_TRUE( matL == mat( { { 1, 0 }, { 0, 1.00001f } } ) );
    // The width belongs to the rows, so a matrix without rows has to report 0 rather than look at
    // row 0.
    EXPECT_EQ( ets_FloatMat().width(), 0 );
    EXPECT_NE( errorText( [ & ] { matL.size( -1, 2 ); } ).find( "negative width -1" ), std::string::npos );
    EXPECT_NE( errorText( [ & ] { matL.size( 2, -1 ); } ).find( "negative size -1" ), std::string::npos );
}

TEST_F( FloatMatTest, SolveAndInverseErrorsAndEdges )
{
    bool successL = false;
    // The first diagonal element is zero, so the system cannot be solved without exchanging rows
    // or columns. Row 0 says x1 = 2 and row 1 says x0 = 3, hence (3, 2).
    const ets_FloatVec xL = mat( { { 0, 1 }, { 1, 0 } } ).solve( vec( { 2, 3 } ), &successL );
    EXPECT_TRUE( successL );
    EXPECT_EQ( elements( xL ), ( std::vector< float >{ 3, 2 } ) );
    // The second row is twice the first and the determinant is 1 * 4 - 2 * 2 = 0. A singular
    // system is reported through the flag and raises no error, even when no flag is passed as in
    // the call below.
    mat( { { 1, 2 }, { 2, 4 } } ).solve( vec( { 1, 1 } ), &successL );
    EXPECT_FALSE( successL );
    mat( { { 1, 2 }, { 2, 4 } } ).solve( vec( { 1, 1 } ) ); // no flag asked for

    // A wrong shape, unlike a singular matrix, is an error. These are the common beginnings of the
    // messages.
    const char* const solveL = "ert_Error ets_FloatVec ets_FloatMat::solve( const ets_FloatVec& vecA, bool* successPtrA ) const: ";
    const char* const inverseL = "ert_Error ets_FloatMat ets_FloatMat::inverse( bool* successPtrA ) const: ";
    const ets_FloatMat twoByThreeL = mat( { { 1, 2, 3 }, { 4, 5, 6 } } );
    EXPECT_EQ( errorText( [ & ] { twoByThreeL.solve( vec( { 1, 2 } ) ); } ), std::string( solveL ) + "not a square matrix" );
    EXPECT_EQ( errorText( [ & ] { ets_FloatMat().solve( ets_FloatVec() ); } ), std::string( solveL ) + "matrix size is zero" );
    EXPECT_EQ( errorText( [ & ] { mat( { { 1 } } ).solve( vec( { 1, 2 } ) ); } ),
               std::string( solveL ) + "matrix size differs from vector size" );
    EXPECT_EQ( errorText( [ & ] { twoByThreeL.inverse(); } ), std::string( inverseL ) + "not a square matrix" );
    EXPECT_EQ( errorText( [ & ] { ets_FloatMat().inverse(); } ), std::string( inverseL ) + "matrix size is zero" );

    // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is ( 6, -7; -2, 4 ) / 10.
    const ets_FloatMat invL = mat( { { 4, 7 }, { 2, 6 } } ).inverse( &successL );
    EXPECT_TRUE( successL );
    EXPECT_TRUE( invL == mat( { { 0.6f, -0.7f }, { -0.2f, 0.4f } } ) );
    ets_FloatMat singularL = mat( { { 1, 2 }, { 2, 4 } } );
    // The flag is set to true first, so that false afterwards can only come from the call.
    successL = true;
    singularL.invert( &successL );
    EXPECT_FALSE( successL );
    // Inverting in place must not leave a half reduced matrix behind: on failure the elements are
    // those from before the call.
    EXPECT_TRUE( singularL == mat( { { 1, 2 }, { 2, 4 } } ) );
    ets_FloatMat regularL = mat( { { 2, 0 }, { 0, 4 } } );
    regularL.invert( &successL );
    EXPECT_TRUE( successL );
    EXPECT_TRUE( regularL == mat( { { 0.5f, 0 }, { 0, 0.25f } } ) );
}

TEST_F( FloatMatTest, PivotOrderShowsInPartlyReducedResults )
{
    // A singular system stops the elimination; the vector reduced so far
    // shows which pivots were taken (worked by hand): the largest element,
    // the first of equal ones (rows, then columns, ascending), with the rows
    // swapped into the pivot's column.
    struct Case
    {
        ets_FloatMat a;
        ets_FloatVec b;
        std::vector< float > partial;
    };
    // The last case in full: the pivot 5 is at (0, 2), so rows 0 and 2 swap and b becomes (4, 3,
    // 10). Scaling gives b2 = 10 / 5 = 2. Clearing column 2 gives b0 = 4 - 2 * 2 = 0 and b1 = 3 -
    // 1 * 2 = 1. Columns 0 and 1 hold zeros only, so the elimination stops at (0, 1, 2).
    const Case casesL[] = {
        // Pivot 4 at (1, 1): b = (1 - 2 * 0.25, 0.25).
        { mat( { { 1, 2 }, { 2, 4 } } ), vec( { 1, 1 } ), { 0.5f, 0.25f } },
        // Four equal candidates: (0, 0) wins; the last one would give (-2, 1.5).
        { mat( { { 2, 2 }, { 2, 2 } } ), vec( { 1, 3 } ), { 0.5f, 2 } },
        // Pivot at (0, 1): rows 0 and 1 swap before the scaling.
        { mat( { { 0, 3 }, { 0, 0 } } ), vec( { 6, 1 } ), { 1, 2 } },
        { mat( { { 1, 1, 1 }, { 1, 1, 1 }, { 1, 1, 1 } } ), vec( { 1, 2, 3 } ), { 1, 1, 2 } },
        // (0, 2) then no non-zero element is left among rows 1, 2 and
        // columns 0, 1.
        { mat( { { 0, 0, 5 }, { 0, 0, 1 }, { 0, 0, 2 } } ), vec( { 10, 3, 4 } ), { 0, 1, 2 } },
    };
    for( const Case& cL : casesL )
    {
        bool successL = true;
        const ets_FloatVec partialL = cL.a.solve( cL.b, &successL );
        EXPECT_FALSE( successL );
        // The comparison is exact, which works because the expected values are small multiples of
        // powers of two. A new case with a pivot such as 3 needs a right-hand side that divides
        // evenly, as 6 does above.
        EXPECT_EQ( elements( partialL ), cL.partial );
    }
}

TEST_F( FloatMatTest, SingularVerdictsOnIntegerMatrices )
{
    // Exactly singular or not by rational arithmetic; the matrices keep the
    // elimination in small dyadic numbers, so float decides the same way.
    for( const linalg::VerdictCase& cL : linalg::verdictCases )
    {
        const ets_FloatMat aL = mat( cL.n, cL.n, cL.a );
        ets_FloatVec bL;
        bL.size( cL.n );
        // The right-hand side 1, 2, ..., n is arbitrary here, as only the verdict of the solver is
        // checked and not its solution.
        for( int32 iL = 0; iL < cL.n; ++iL ) bL[ iL ] = float( iL + 1 );
        bool solvedL = !cL.singular;
        aL.solve( bL, &solvedL );
        EXPECT_EQ( solvedL, !cL.singular ) << "n = " << cL.n << ", first " << cL.a[ 0 ];
        bool invertedL = !cL.singular;
        const ets_FloatMat invL = aL.inverse( &invertedL );
        EXPECT_EQ( invertedL, !cL.singular );
        if( !cL.singular )
        {
            ets_FloatMat identityL;
            identityL.setIdentity( cL.n );
            // The product is compared with the tolerant matrix equality, since the inverse may
            // hold values that float has to round.
            EXPECT_TRUE( aL * invL == identityL );
        }
    }
}

TEST_F( FloatMatTest, SolveAndInverseAgainstLapack )
{
    // Elimination with pivoting is backward stable: the float result solves a
    // system perturbed by |dA| <= gamma_3n |L| |U|, and with full pivoting
    // (growth about 1) || |L| |U| || <= n ||A||; the back elimination of
    // Gauss-Jordan at most doubles that. The forward error relative to the
    // solution is then below 2 gamma_3n n cond(A), about 6 n^2 u cond(A)
    // (the inputs have cond < 50; the worst case uses 13 % of the bound).
    for( const linalg::SolveCase& cL : linalg::solveCases )
    {
        const int32 nL = cL.n;
        const ets_FloatMat aL = mat( nL, nL, cL.a );
        ets_FloatVec bL;
        bL.size( nL );
        std::copy( cL.b, cL.b + nL, bL.begin() );
        bool successL = false;
        const ets_FloatVec xL = aL.solve( bL, &successL );
        ASSERT_TRUE( successL );
        // The bound from above in code. For n = 3, gamma( 9 ) is about 9 u, so the factor is about
        // 2 * 9 * 3 = 54 u cond(A), which agrees with 6 n^2 u cond(A).
        const double boundL = 2 * gamma( 3 * nL ) * nL * cL.cond;
        double xNormL = 0;
        // The error is measured against the largest element of the reference solution. The theory
        // bounds the error of the vector as a whole, so a small element may be off by more than
        // its own size would suggest.
        for( int32 iL = 0; iL < nL; ++iL ) xNormL = std::max( xNormL, std::fabs( cL.x[ iL ] ) );
        for( int32 iL = 0; iL < nL; ++iL ) EXPECT_NEAR( xL[ iL ], cL.x[ iL ], boundL * xNormL ) << "n = " << nL;

        const ets_FloatMat invL = aL.inverse( &successL );
        ASSERT_TRUE( successL );
        double invNormL = 0;
        // The inverse uses the same bound, scaled by the largest element of the reference inverse.
        for( int32 iL = 0; iL < nL * nL; ++iL ) invNormL = std::max( invNormL, std::fabs( cL.inverse[ iL ] ) );
        for( int32 iL = 0; iL < nL; ++iL )
            for( int32 jL = 0; jL < nL; ++jL )
                EXPECT_NEAR( invL[ iL ][ jL ], cL.inverse[ iL * nL + jL ], boundL * invNormL ) << "n = " << nL;
        // Inverting a copy in place must give the same matrix as the call that returns a new one.
        ets_FloatMat invertedL = aL;
        invertedL.invert( &successL );
        EXPECT_TRUE( successL );
        EXPECT_TRUE( invertedL == invL );
    }
}
