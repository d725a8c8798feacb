/*
 * Checks maps that multiply an input by a matrix and then add a vector, with the matrix held in
 * dense, sparse or compact form. One small dense map is the starting point: the sparse map is
 * assigned from it, and the compact matrix is built from the sparse one, since the compact map
 * refuses a dense map by assignment. The tests compare the outputs of the three forms, follow
 * assignment and equality between them, and write them to text and binary and load them back.
 */
#include "Tensor/FloatAlt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "TensorTest.h"

namespace
{

using FloatAltTest = TensorTest;

ets_FloatMat mat( const std::vector< std::vector< float > >& rowsA )
{
    ets_FloatMat mL;
    // The qualified call sets just the number of rows; each row then takes its length from its own
    // vector.
    mL.ert_TmplArr< ets_FloatVec >::size( int32( rowsA.size() ) );
    for( size_t iL = 0; iL < rowsA.size(); ++iL ) mL[ int32( iL ) ] = vec( rowsA[ iL ] );
    return mL;
}

// out = [[1, 1, 0], [0, 0, -1]] in + (10, 20).
ets_FloatAlt denseAlt()
{
    // The input (1, 2, 3) gives 1 + 2 + 10 = 13 and -3 + 20 = 17, the result expected below of the
    // dense, the sparse and the compact map.
    ets_FloatAlt altL;
    altL.matE = mat( { { 1, 1, 0 }, { 0, 0, -1 } } );
    altL.vecE = vec( { 10, 20 } );
    return altL;
}

} // namespace

TEST_F( FloatAltTest, MapsAndTheirSizeRules )
{
    const ets_FloatVec xL = vec( { 1, 2, 3 } );
    const ets_FloatAlt altL = denseAlt();
    EXPECT_EQ( elements( altL.map( xL ) ), ( std::vector< float >{ 13, 17 } ) );
    ets_SparseAlt sparseL;
    sparseL = asObject( altL );
    EXPECT_EQ( elements( sparseL.map( xL ) ), ( std::vector< float >{ 13, 17 } ) );
    ets_CompactAlt compactL;
    compactL.matE.create( sparseL.matE, 8 );
    // Creating the compact matrix does not bring the vector along, so it is copied separately.
    compactL.vecE = altL.vecE;
    // 1 and -1 are the largest magnitudes of their rows: exact at any width.
    EXPECT_EQ( elements( compactL.map( xL ) ), ( std::vector< float >{ 13, 17 } ) );

    // An empty vector adds nothing; in place works.
    ets_FloatAlt linearL = altL;
    linearL.vecE = ets_FloatVec();
    // The output shrinks from three elements to two while it is also the input, so the product
    // must have read the whole input before the output is resized or written.
    ets_FloatVec inOutL = xL;
    linearL.map( inOutL, inOutL );
    EXPECT_EQ( elements( inOutL ), ( std::vector< float >{ 3, -3 } ) );
    // A vector of another size raises before the output is touched.
    ets_FloatAlt badL = altL;
    badL.vecE = vec( { 1, 2, 3 } );
    // The old content 7 is a marker: it would be gone if the product were written before the
    // addition failed.
    ets_FloatVec outL = vec( { 7 } );
    EXPECT_EQ( errorText( [ & ] { badL.map( xL, outL ); } ),
               "ert_Error ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA ):\nfloatVecA.sizeE (3) != "
               "sizeE (2)" );
    EXPECT_EQ( elements( outL ), ( std::vector< float >{ 7 } ) );
    // The matrices' own checks.
    EXPECT_NE( errorText( [ & ] { sparseL.map( vec( { 1 } ) ); } ).find( "inVecA has wrong size" ), std::string::npos );
    EXPECT_NE( errorText( [ & ] { compactL.map( vec( { 1 } ) ); } ).find( "inVecA has wrong size 1 - it should be 3" ),
               std::string::npos );
    EXPECT_NE( errorText( [ & ] { altL.map( vec( { 1 } ) ); } ).find( "the vector holds 1 elements" ), std::string::npos );
}

TEST_F( FloatAltTest, AssignmentChainAndEquality )
{
    const ets_FloatAlt altL = denseAlt();
    ets_SparseAlt sparseL;
    sparseL = asObject( altL );
    // Row 0 of the dense matrix has two non-zero elements, hence the offset 2 at index 1.
    EXPECT_EQ( sparseL.matE.offsets()[ 1 ], 2 );
    ets_CompactAlt compactL;
    compactL.matE.create( sparseL.matE, 4 );
    compactL.vecE = vec( { 1, 1 } );

    // Back to dense: the sparse matrix exactly, the compact one decoded.
    ets_FloatAlt fromSparseL;
    fromSparseL = asObject( sparseL );
    EXPECT_TRUE( asObject( fromSparseL ) == asObject( altL ) );
    ets_FloatAlt fromCompactL;
    fromCompactL = asObject( compactL );
    EXPECT_TRUE( fromCompactL.matE == compactL.matE.dense() );
    EXPECT_EQ( elements( fromCompactL.vecE ), ( std::vector< float >{ 1, 1 } ) );

    // Equality is tolerant in matrix and vector, and needs an affine map.
    ets_FloatAlt nearL = altL;
    // Differences of 0.00001 at 1 and of 0.0001 at 20 still count as equal; 0.01 at 20 does not.
    nearL.matE[ 0 ][ 1 ] = 1.00001f;
    nearL.vecE[ 1 ] = 20.0001f;
    EXPECT_TRUE( asObject( nearL ) == asObject( altL ) );
    nearL.vecE[ 1 ] = 20.01f;
    EXPECT_FALSE( asObject( nearL ) == asObject( altL ) );
    EXPECT_FALSE( asObject( altL ) == asObject( altL.matE ) );
    // The sparse and compact maps have the interface equality.
    EXPECT_TRUE( asObject( ets_CompactAlt() ) == asObject( sparseL ) );

    // A dense map accepts sparse and compact maps and a sparse map accepts a dense one, but a bare
    // matrix and the directions below raise an error that names both classes.
    EXPECT_EQ( errorText( [ & ] { fromSparseL = asObject( altL.matE ); } ),
               "ert_Error ebs_Object& ets_FloatAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatMat&' into 'ets_FloatAlt&'" );
    EXPECT_EQ( errorText( [ & ] { sparseL = asObject( compactL ); } ),
               "ert_Error ebs_Object& ets_SparseAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_CompactAlt&' into 'ets_SparseAlt&'" );
    EXPECT_EQ( errorText( [ & ] { compactL = asObject( altL ); } ),
               "ert_Error ebs_Object& ets_CompactAlt::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatAlt&' into 'ets_CompactAlt&'" );
    ets_CompactAlt copyL;
    copyL = asObject( compactL );
    EXPECT_TRUE( copyL.matE.dense() == compactL.matE.dense() );

    fromSparseL.free();
    EXPECT_EQ( fromSparseL.matE.height(), 0 );
    EXPECT_EQ( fromSparseL.vecE.size(), 0 );
    sparseL.free();
    EXPECT_EQ( sparseL.matE.height(), 0 );
}

TEST_F( FloatAltTest, StoredForms )
{
    ets_FloatAlt altL;
    altL.matE = mat( { { 1, 2 } } );
    altL.vecE = vec( { 3 } );
    const std::string textL = writeToString( altL, esm_IO_ASCII );
    EXPECT_EQ( textL, "ets_FloatAlt 1.00\nmat = ets_FloatMat ets_FloatVecArr version = 1.00\nsize = 1 (\nets_FloatVec size "
                      "= 2 ( 1, 2 ) )\nvec = ets_FloatVec size = 1 ( 3 )\n" );
    const std::string binL = writeToString( altL, esm_IO_BINARY );
    // The map's header and version come first, then the matrix with its header, version and row
    // count, then the row and the vector, each with a header and a length. 100 is the version that
    // the text form writes as 1.00.
    EXPECT_EQ( binL, header( 4123 ) + le( int32( 100 ) ) + header( 4113 ) + le( int32( 100 ) ) + le( int32( 1 ) ) +
                         header( 4116 ) + le( int32( 2 ) ) + le( 1.0f ) + le( 2.0f ) + header( 4116 ) + le( int32( 1 ) ) +
                         le( 3.0f ) );
    for( const std::string& dataL : { textL, binL,
                                      // The matrix in its bare form.
                                      std::string( "ets_FloatAlt 1.00 mat = size = 1 ( ets_FloatVec size = 2 ( 1, 2 ) ) "
                                                   "vec = ets_FloatVec size = 1 ( 3 )" ) } )
    {
        ebs_ObjectPtr backL = loadFrom( dataL );
        ASSERT_NE( ebs_cast< ets_FloatAlt >( backL.ptr() ), nullptr );
        EXPECT_TRUE( asObject( *backL ) == asObject( altL ) );
    }

    ets_SparseAlt sparseL;
    sparseL = asObject( altL );
    ets_CompactAlt compactL;
    compactL.matE.create( sparseL.matE, 8 );
    compactL.vecE = altL.vecE;
    EXPECT_EQ( writeToString( sparseL, esm_IO_ASCII ).substr( 0, 39 ), "ets_SparseAlt 1.00\nmat = ets_SparseMat " );
    // The casts give both pointers one type, which the braced list needs for the loop to deduce
    // its element type.
    for( const ets_VectorMap* mapL : { static_cast< const ets_VectorMap* >( &sparseL ),
                                       static_cast< const ets_VectorMap* >( &compactL ) } )
        for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
        {
            ebs_ObjectPtr backL = loadFrom( writeToString( *mapL, modeL ) );
            ASSERT_TRUE( backL->isA( mapL->classId() ) );
            // The input (2, 1) gives 2 + 2 + 3 = 7 in exact arithmetic, but the compact map may
            // round the 1, so the reloaded map is compared with the map it was written from and
            // not with 7.
            const ets_FloatVec backOutL = ebs_cast< ets_VectorMap >( backL.ptr() )->map( vec( { 2, 1 } ) );
            const ets_FloatVec outL = mapL->map( vec( { 2, 1 } ) );
            // Text keeps six digits of the compact backward factor.
            if( modeL == esm_IO_BINARY )
                EXPECT_EQ( elements( backOutL ), elements( outL ) );
            else
                EXPECT_TRUE( backOutL == outL );
        }
}
