/*
 * Checks the 2D and 3D maps that multiply a point by a matrix and then add a vector. The tests
 * cover mapping, inversion, products, assignment between dimensions, comparison and the stored
 * text and binary forms. The last one covers the names and numbers of the fit kinds. Expected
 * values are mostly small whole numbers that can be worked out by hand.
 */
#include "Tensor/Alt.h"

#include <gtest/gtest.h>

#include <string>

#include "Basic/MemStream.h"
#include "Basic/ObjectPtr.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "TensorTest.h"

namespace
{

using AltTest = TensorTest;

// Builds a 3D map from nine matrix values given row by row and a vector. The list must hold at
// least nine values, because they are read through a bare pointer without a check of the length.
// The matrix comes first here, unlike in the constructor of the 2D map.
ets_Float3DAlt alt3( std::initializer_list< float > matA, const ets_Float3DVec& vecA )
{
    const float* mL = matA.begin();
    ets_Float3DAlt altL;
    altL.matE = ets_Float3DMat( mL[ 0 ], mL[ 1 ], mL[ 2 ], mL[ 3 ], mL[ 4 ], mL[ 5 ], mL[ 6 ], mL[ 7 ], mL[ 8 ] );
    altL.vecE = vecA;
    return altL;
}

} // namespace

TEST_F( AltTest, DefaultIdentityAndInverse )
{
    const ets_Float2DVec pointsL[] = { { 0, 0 }, { 3, -4 }, { 1e6f, 2.5f } };
    ets_Float2DAlt altL;
    // A default map is the zero map, not the identity: all points land on the origin until
    // setIdentity is called.
    for( const ets_Float2DVec& pL : pointsL ) EXPECT_TRUE( altL.map( pL ) == ets_Float2DVec( 0, 0 ) );
    altL.setIdentity();
    for( const ets_Float2DVec& pL : pointsL ) EXPECT_TRUE( altL.map( pL ) == pL );
    ets_Float3DAlt alt3L;
    EXPECT_TRUE( alt3L.map( ets_Float3DVec( 1, 2, 3 ) ) == ets_Float3DVec( 0, 0, 0 ) );
    alt3L.setIdentity();
    EXPECT_TRUE( alt3L( ets_Float3DVec( 1, 2, 3 ) ) == ets_Float3DVec( 1, 2, 3 ) );

    struct Case
    {
        ets_Float2DAlt in;
        ets_Float2DAlt out;
    };
    // The inverse has the inverted matrix and, as its vector, minus that matrix times the old
    // vector. In the first case 0.5 * (2, 4) negated gives (-1, -2). In the last case the
    // determinant is 1 * 4 - 2 * 2 = 0, and invert raises no error, so a caller has to recognise
    // the zero map.
    const Case casesL[] = {
        // Note the constructor's order: vector first.
        { { { 2, 4 }, { 2, 0, 0, 2 } }, { { -1, -2 }, { 0.5f, 0, 0, 0.5f } } },
        { { { 1, 1 }, { 0, -1, 1, 0 } }, { { -1, 1 }, { 0, 1, -1, 0 } } },
        { { { 5, 6 }, { 1, 2, 2, 4 } }, { { 0, 0 }, { 0, 0, 0, 0 } } }, // singular: the zero map
    };
    for( const Case& cL : casesL )
    {
        // invert changes the map in place, hence the copy of the constant case.
        ets_Float2DAlt invL = cL.in;
        invL.invert();
        EXPECT_TRUE( invL.matE == cL.out.matE );
        EXPECT_TRUE( invL.vecE == cL.out.vecE );
    }
    // Mapping through a map and its inverse gives the point back.
    ets_Float2DAlt mapL( ets_Float2DVec( 3, -1 ), ets_Float2DMat( 2, 1, 1, 3 ) );
    ets_Float2DAlt invL = mapL;
    invL.invert();
    // The way there is (2 * 0.5 + 7 + 3, 0.5 + 3 * 7 - 1) = (11, 20.5), and the inverse leads back
    // to (0.5, 7).
    const ets_Float2DVec backL = invL.map( mapL.map( ets_Float2DVec( 0.5f, 7 ) ) );
    EXPECT_TRUE( backL == ets_Float2DVec( 0.5f, 7 ) );
    // The two forms of map agree, also in place.
    ets_Float2DVec pL( 0.5f, 7 );
    // Source and target are the same vector, so both coordinates must be read before one is
    // written. If x were already 11 when y is computed, y would become 11 + 21 - 1 = 31 instead of
    // 20.5.
    mapL.map( pL, pL );
    EXPECT_TRUE( pL == mapL.map( ets_Float2DVec( 0.5f, 7 ) ) );
}

TEST_F( AltTest, ProductAppliesTheRightMapFirst )
{
    // a doubles, b moves by (1, 0): a * b maps p to 2 (p + (1, 0)), b * a to
    // 2 p + (1, 0).
    const ets_Float2DAlt aL( ets_Float2DVec( 0, 0 ), ets_Float2DMat( 2, 0, 0, 2 ) );
    const ets_Float2DAlt bL( ets_Float2DVec( 1, 0 ), ets_Float2DMat( 1, 0, 0, 1 ) );
    const ets_Float2DVec pL( 3, -1 );
    // By hand: (3, -1) moves to (4, -1) and doubles to (8, -2); in the other order it doubles to
    // (6, -2) and moves to (7, -2).
    EXPECT_TRUE( ( aL * bL ).map( pL ) == ets_Float2DVec( 8, -2 ) );
    EXPECT_TRUE( ( bL * aL ).map( pL ) == ets_Float2DVec( 7, -2 ) );
    // A quarter turn after a shear, against the two maps applied in turn.
    const ets_Float2DAlt turnL( ets_Float2DVec( 5, 6 ), ets_Float2DMat( 0, -1, 1, 0 ) );
    const ets_Float2DAlt shearL( ets_Float2DVec( -2, 1 ), ets_Float2DMat( 1, 3, 0, 1 ) );
    const ets_Float2DAlt bothL = turnL * shearL;
    EXPECT_TRUE( bothL.matE == ets_Float2DMat( 0, -1, 1, 3 ) );
    EXPECT_TRUE( bothL.map( pL ) == turnL.map( shearL.map( pL ) ) );
    // The vector of the product is the left map applied to the right map's vector: the turn takes
    // (-2, 1) to (-1, -2), and adding (5, 6) gives (4, 4).
    EXPECT_TRUE( bothL.vecE == ets_Float2DVec( 4, 4 ) );
}

TEST_F( AltTest, AssignmentChainBetweenTwoAndThreeDimensions )
{
    const ets_Float3DAlt sourceL = alt3( { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, ets_Float3DVec( 1, 2, 3 ) );
    ets_Float2DAlt flatL;
    // Going to 2D keeps the upper-left 2 x 2 part and the x and y of the vector; the rest of the
    // 3D map is lost.
    flatL = asObject( sourceL );
    EXPECT_TRUE( flatL.matE == ets_Float2DMat( 1, 2, 4, 5 ) );
    EXPECT_TRUE( flatL.vecE == ets_Float2DVec( 1, 2 ) );
    // From any object the 2D map is embedded fully.
    ets_Float3DAlt fullL = sourceL;
    fullL = asObject( flatL );
    EXPECT_TRUE( fullL.matE == ets_Float3DMat( 1, 2, 0, 4, 5, 0, 0, 0, 1 ) );
    EXPECT_TRUE( fullL.vecE == ets_Float3DVec( 1, 2, 0 ) );
    EXPECT_TRUE( ets_Float3DAlt( flatL ).matE == fullL.matE );
    // The typed assignment copies only the upper-left part.
    ets_Float3DAlt partL;
    partL = flatL;
    EXPECT_EQ( partL.matE.zzE, 0.0f );
    EXPECT_TRUE( partL.matE == ets_Float3DMat( 1, 2, 0, 4, 5, 0, 0, 0, 0 ) );
    // The third row and column and z = 3 stay, and the copied part equals what was there, so the
    // whole map looks unchanged.
    ets_Float3DAlt keepL = sourceL;
    keepL = flatL;
    EXPECT_TRUE( keepL.matE == ets_Float3DMat( 1, 2, 3, 4, 5, 6, 7, 8, 9 ) );
    EXPECT_TRUE( keepL.vecE == ets_Float3DVec( 1, 2, 3 ) );

    EXPECT_EQ( errorText( [ & ] { flatL = asObject( ets_Float2DMat() ); } ),
               "ert_Error ebs_Object& ets_Float2DAlt::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_Float2DMat&' into 'ets_Float2DAlt&'" );
    // A refused assignment must leave the target as it was.
    EXPECT_TRUE( flatL.matE == ets_Float2DMat( 1, 2, 4, 5 ) );
    EXPECT_EQ( errorText( [ & ] { fullL = asObject( ets_Float3DMat() ); } ),
               "ert_Error ebs_Object& ets_Float3DAlt::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_Float3DMat&' into 'ets_Float3DAlt&'" );
    // The 3D interface itself accepts any 3D map and changes nothing.
    ets_VectorMap3D& asMapL = fullL;
    // The qualified name calls the operator of ets_VectorMap3D itself, not that of ets_Float3DAlt,
    // which has just refused the same matrix.
    asMapL.ets_VectorMap3D::operator=( asObject( ets_Float3DMat() ) );
    EXPECT_TRUE( fullL.vecE == ets_Float3DVec( 1, 2, 0 ) );
    EXPECT_EQ( errorText( [ & ] { asMapL.ets_VectorMap3D::operator=( asObject( flatL ) ); } ),
               "ert_Error ebs_Object& ets_VectorMap3D::operator=( const ebs_Object& objectA ): cannot convert class "
               "'ets_Float2DAlt&' into 'ets_VectorMap3D&'" );
}

TEST_F( AltTest, EqualityIsExactIn2DAndTolerantIn3D )
{
    const ets_Float2DAlt aL( ets_Float2DVec( 1, 2 ), ets_Float2DMat( 1, 0, 0, 1 ) );
    ets_Float2DAlt bL = aL;
    EXPECT_TRUE( asObject( aL ) == asObject( bL ) );
    // A difference of 0.000001 in the matrix is enough to make 2D maps unequal, while the vector
    // below may be off by 0.00001.
    bL.matE.xyE = 1e-6f;
    EXPECT_FALSE( asObject( aL ) == asObject( bL ) );
    bL = aL;
    bL.vecE.xE = 1.00001f; // vectors compare tolerantly
    EXPECT_TRUE( asObject( aL ) == asObject( bL ) );

    ets_Float3DAlt cL = alt3( { 1, 0, 0, 0, 1, 0, 0, 0, 1 }, ets_Float3DVec( 1, 2, 3 ) );
    ets_Float3DAlt dL = cL;
    // The 3D matrix accepts this difference, which the 2D matrix does not, but a difference of
    // 0.001 is too much.
    dL.matE.xxE = 1 + 1e-6f;
    EXPECT_TRUE( asObject( cL ) == asObject( dL ) );
    dL.matE.xxE = 1.001f;
    EXPECT_FALSE( asObject( cL ) == asObject( dL ) );
    // Equal class ids are required.
    EXPECT_FALSE( asObject( aL ) == asObject( cL ) );
    EXPECT_FALSE( asObject( aL ) == asObject( aL.matE ) );
}

TEST_F( AltTest, StoredForms )
{
    const ets_Float2DAlt altL( ets_Float2DVec( 5, -6 ), ets_Float2DMat( 1, 2, 3, 4 ) );
    const std::string textL = writeToString( altL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ets_Float2DAlt mat = ets_Float2DMat ( ( 1, 2 ), ( 3, 4 ) )\nvec = ( 5, -6 )\n" );
    const std::string binL = writeToString( altL, esm_IO_BINARY );
    // The map and its matrix each have a class header, but the vector follows as two bare floats.
    // In the text form, too, the vector has no class name.
    EXPECT_EQ( binL, header( 4127 ) + header( 4106 ) + le( 1.0f ) + le( 2.0f ) + le( 3.0f ) + le( 4.0f ) + le( 5.0f ) +
                         le( -6.0f ) );
    for( const std::string& dataL : { textL, binL } )
    {
        // The stream has to find out by itself whether the data is text or binary, and load
        // creates the object from the class stored there.
        esm_InMemStream inL( dataL.data(), int64( dataL.size() ), esm_IO_AUTO );
        ebs_ObjectPtr objectL;
        objectL.load( inL );
        EXPECT_TRUE( *objectL == asObject( altL ) );
    }

    const ets_Float3DAlt alt3L = alt3( { 1, 0, 0, 0, 2, 0, 0, 0, 3 }, ets_Float3DVec( 0, 1, 0 ) );
    const std::string text3L = writeToString( alt3L, esm_IO_ASCII );
    EXPECT_EQ( text3L,
               "ets_Float3DAlt mat = ets_Float3DMat ( ( 1, 0, 0 ), ( 0, 2, 0 ), ( 0, 0, 3 ) )\nvec = ( 0, 1, 0 )\n" );
    // The last string shows that the reader is more lenient than the writer: the matrix may lack
    // its class name, and spacing and line breaks are free.
    for( const std::string& dataL : { text3L, writeToString( alt3L, esm_IO_BINARY ),
                                      std::string( "ets_Float3DAlt mat = ((1,0,0),(0,2,0),(0,0,3)) vec = (0,1,0)" ) } )
    {
        ets_Float3DAlt readL;
        // Text starts with a letter of the class name, so a first byte of 0 marks the binary form.
        readInto( readL, dataL, dataL[ 0 ] == 0 ? esm_IO_BINARY : esm_IO_ASCII );
        EXPECT_TRUE( asObject( readL ) == asObject( alt3L ) );
    }
}

TEST_F( AltTest, CentreAndScaleTextForm )
{
    ets_Float3DAlt altL;
    // Scaling about a centre c means s * p + (1 - s) * c. With s = 2 and c = (1, 1, 1) the vector
    // is (-1, -1, -1), the centre stays fixed and (2, 1, 1) goes to (3, 1, 1).
    readInto( altL, "ets_Float3DAlt center = ( 1, 1, 1 ) scale = 2", esm_IO_ASCII );
    EXPECT_TRUE( altL.map( ets_Float3DVec( 1, 1, 1 ) ) == ets_Float3DVec( 1, 1, 1 ) );
    EXPECT_TRUE( altL.map( ets_Float3DVec( 2, 1, 1 ) ) == ets_Float3DVec( 3, 1, 1 ) );
    EXPECT_TRUE( altL.matE == ets_Float3DMat( 2, 0, 0, 0, 2, 0, 0, 0, 2 ) );
    EXPECT_TRUE( altL.vecE == ets_Float3DVec( -1, -1, -1 ) );
    // Neither form: the reader wants "mat =".
    EXPECT_NE( errorText( [ & ] { readInto( altL, "ets_Float3DAlt centre = ( 1, 1, 1 )", esm_IO_ASCII ); } )
                   .find( "expected 'mat ='" ),
               std::string::npos );
}

TEST_F( AltTest, FitKindsByName )
{
    const char* const namesL[] = { "ets_IDENTITY",        "ets_TRANS",        "ets_TRANS_SCALE",
                                   "ets_RIGID",           "ets_LINEAR",       "ets_TRANS_SCALE_XYZ",
                                   "ets_RIGID_MIRROR",    "ets_RIGID_L2",     "ets_RIGID_MIRROR_L2" };
    // The numbers start at 1, so the position in the list is one less than the value; 0 is not a
    // valid kind.
    for( int32 iL = 0; iL < 9; ++iL )
    {
        EXPECT_EQ( int32( ets_altType( namesL[ iL ] ) ), iL + 1 );
        EXPECT_TRUE( ets_string( ets_AltType( iL + 1 ) ) == namesL[ iL ] );
    }
    // Names are compared with case: the lower-case spelling is refused.
    EXPECT_EQ( errorText( [] { ets_altType( "ets_rigid" ); } ),
               "ert_Error ets_AltType ets_altType( ebs_String stringA ): invalid string 'ets_rigid'" );
    // Tries the values just below and just above the valid range 1 to 9, and a negative one.
    for( int32 badL : { 0, 10, -1 } )
        EXPECT_EQ( errorText( [ & ] { ets_string( ets_AltType( badL ) ); } ),
                   "ert_Error ebs_String ets_string( ets_AltType altTypeA ): invalid type number '" +
                       std::to_string( badL ) + "'" );

    // Plain characters in every mode; read back as one word.
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        esm_OutMemStream outL( modeL );
        outL << ets_RIGID_L2;
        EXPECT_EQ( contents( outL ), "ets_RIGID_L2" );
    }
    esm_InMemStream inL = textStream( "  ets_LINEAR ets_TRANS\nrest" );
    // Starts with a kind that does not occur in the text, so the first comparison proves that the
    // read stored a value.
    ets_AltType typeL = ets_IDENTITY;
    inL >> typeL;
    EXPECT_EQ( typeL, ets_LINEAR );
    inL >> typeL;
    EXPECT_EQ( typeL, ets_TRANS );
    // Reading skips blanks before a word and stops right behind it, so the line break is still in
    // the stream for the next reader.
    EXPECT_EQ( rest( inL ), "\nrest" );
}
