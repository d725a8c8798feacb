/*
 * Exercises two matrices that keep a row as the span between its first and last significant
 * element plus an offset: one holding floats, one holding rows quantized to a few bits. Matrices
 * are built from dense rows, checked through their spans, their products with vectors and their
 * dense forms, then written as text or binary and read back. Hand-written text feeds the readers
 * spans, offsets and counts that disagree, and the captured error text is compared. Sizes are
 * given as width, then height, while elements are addressed by row, then column.
 */
#include "Tensor/SparseMat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Basic/Memory.h"
#include "Basic/ObjectCollection.h"
#include "support/Bytes.h"
#include "support/ErrorText.h"
#include "support/MemStreams.h"
#include "TensorTest.h"

namespace
{

using SparseMatTest = TensorTest;

// The matrix of the worked example: row 0 from (0, 0, 3, 0, 4, 0), row 1
// from a zero vector.
ets_SparseMat example()
{
    ets_SparseMat matL;
    // Width comes first: six columns and two rows. The size has to be set before the rows, because
    // row() checks both the index and the vector length against it.
    matL.size( 6, 2 );
    matL.row( 0, vec( { 0, 0, 3, 0, 4, 0 } ) );
    matL.row( 1, vec( { 0, 0, 0, 0, 0, 0 } ) );
    return matL;
}

} // namespace

TEST_F( SparseMatTest, RowsKeepTheirSignificantSpan )
{
    const ets_SparseMat matL = example();
    EXPECT_EQ( elements( matL.spans()[ 0 ] ), ( std::vector< float >{ 3, 0, 4 } ) );
    EXPECT_EQ( matL.offsets()[ 0 ], 2 );
    EXPECT_EQ( elements( matL.row( 0 ) ), ( std::vector< float >{ 0, 0, 3, 0, 4, 0 } ) );
    EXPECT_EQ( matL.spans()[ 1 ].size(), 0 );
    EXPECT_EQ( elements( matL.row( 1 ) ), ( std::vector< float >{ 0, 0, 0, 0, 0, 0 } ) );
    // Row 0 gives 3 + 0 + 4 = 7. Row 1 has an empty span, so its result is 0, yet it still takes a
    // place in the output.
    EXPECT_EQ( elements( matL.map( vec( { 1, 1, 1, 1, 1, 1 } ) ) ), ( std::vector< float >{ 7, 0 } ) );

    // Significance is relative: |v| sqrt( n ) / |vector| >= 1e-5 (here
    // sqrt( 5 / 2 ) = 1.58: 1e-7 falls short at the start, 7e-6 passes at
    // the end), the same at any scale, and zeros inside the span stay.
    struct Case
    {
        std::vector< float > dense;
        std::vector< float > span;
        int32 offset;
    };
    // In the third case 5e-6 * 1.58 = 7.9e-6 is below the limit, so the span ends one element
    // earlier than in the first, where 7e-6 * 1.58 = 1.1e-5 passes. The last two put one element
    // at either edge; -2 counts by its magnitude.
    const Case casesL[] = {
        { { 1e-7f, 1, 0, 1, 7e-6f }, { 1, 0, 1, 7e-6f }, 1 },
        { { 1e-4f, 1000, 0, 1000, 7e-3f }, { 1000, 0, 1000, 7e-3f }, 1 },
        { { 1e-7f, 1, 0, 1, 5e-6f }, { 1, 0, 1 }, 1 },
        { { 5, 0, 0, 0, 0 }, { 5 }, 0 },
        { { 0, 0, 0, 0, -2 }, { -2 }, 4 },
    };
    for( const Case& cL : casesL )
    {
        ets_SparseMat oneL;
        oneL.size( 5, 1 );
        oneL.row( 0, vec( cL.dense ) );
        EXPECT_EQ( elements( oneL.spans()[ 0 ] ), cL.span );
        EXPECT_EQ( oneL.offsets()[ 0 ], cL.offset );
    }

    // This matrix goes through several refused calls and is then mapped below, where 7 and 0 show
    // that no refusal changed its rows.
    ets_SparseMat badL = example();
    // The two indices next to the valid range [0, 2), one on each side.
    for( int32 indexL : { -1, 2 } )
        EXPECT_EQ( errorText( [ & ] { badL.row( indexL, vec( { 0, 0, 0, 0, 0, 0 } ) ); } ),
                   "ert_Error ets_FloatVec ets_SparseMat::row( int32 indexA, const ets_FloatVec& vecA ):\nindexA is out of "
                   "range" );
    EXPECT_EQ( errorText( [ & ] { badL.row( 0, vec( { 1 } ) ); } ),
               "ert_Error ets_FloatVec ets_SparseMat::row( int32 indexA, const ets_FloatVec& vecA ):\nvecA has wrong size" );
    // Reading a row out of range raises a different error class from setting one, so the search is
    // for the class name.
    EXPECT_NE( errorText( [ & ] { badL.row( 2 ); } ).find( "ert_RangeError" ), std::string::npos );
    EXPECT_EQ( errorText( [ & ] { badL.map( vec( { 1 } ) ); } ),
               "ert_Error const ets_VectorMap& ets_SparseMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
               "const:\ninVecA has wrong size" );
    // Mapping in place, and into the same output again without allocating.
    ets_FloatVec inOutL = vec( { 1, 1, 1, 1, 1, 1 } );
    // The same vector is input with six elements and output with two. Resizing or overwriting it
    // before the input has been used would spoil the result.
    badL.map( inOutL, inOutL );
    EXPECT_EQ( elements( inOutL ), ( std::vector< float >{ 7, 0 } ) );
    ets_FloatVec outL;
    // The first call gives outL its size; the count below starts after it, so it covers the reuse
    // of that storage.
    badL.map( vec( { 1, 1, 1, 1, 1, 1 } ), outL );
    // Built ahead of the counter reading, since creating the vector inside the measured call would
    // count as an allocation of its own.
    const ets_FloatVec onesL = vec( { 1, 1, 1, 1, 1, 1 } );
    const int64 beforeL = ert_blockAllocations();
    badL.map( onesL, outL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
    // The interface equality: any two vector maps are equal.
    EXPECT_TRUE( asObject( ets_SparseMat() ) == asObject( matL ) );
    badL.free();
    EXPECT_EQ( badL.width(), 0 );
    EXPECT_EQ( badL.height(), 0 );
}

TEST_F( SparseMatTest, DenseConversions )
{
    // Three columns and two rows. The elements not set below are expected to be zero, as the spans
    // checked further down show.
    ets_FloatMat denseL( 3, 2 );
    denseL[ 0 ][ 1 ] = 2;
    denseL[ 1 ][ 0 ] = -1;
    denseL[ 1 ][ 2 ] = 5;
    ets_SparseMat sparseL;
    // Going through the object interface selects the assignment that looks at the class of its
    // source and converts, here from dense to sparse.
    sparseL = asObject( denseL );
    EXPECT_EQ( sparseL.width(), 3 );
    EXPECT_EQ( sparseL.height(), 2 );
    EXPECT_EQ( elements( sparseL.spans()[ 0 ] ), ( std::vector< float >{ 2 } ) );
    EXPECT_EQ( elements( sparseL.spans()[ 1 ] ), ( std::vector< float >{ -1, 0, 5 } ) );
    ets_FloatMat backL;
    backL = asObject( sparseL );
    EXPECT_TRUE( backL == denseL );
    ets_SparseMat copyL;
    copyL = asObject( sparseL );
    EXPECT_TRUE( copyL.dense() == denseL );
    const ets_FloatVec xL = vec( { 1, 2, 3 } );
    // Exact comparison works because the values are small integers: row 0 gives 2 * 2 = 4 and row
    // 1 gives -1 + 5 * 3 = 14 in both forms.
    EXPECT_EQ( elements( sparseL.map( xL ) ), elements( denseL.map( xL ) ) );

    EXPECT_EQ( errorText( [ & ] { sparseL = asObject( ets_FloatVec() ); } ),
               "ert_Error ebs_Object& ets_SparseMat::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_FloatVec&' into 'ets_SparseMat&'" );
    ets_FloatMat unevenL( 2, 2 );
    // Shortens one row behind the matrix's back, so that its length no longer agrees with the
    // width of 2.
    unevenL[ 1 ].size( 1 );
    EXPECT_NE( errorText( [ & ] { sparseL = asObject( unevenL ); } ).find( "row 1 holds 1 elements" ), std::string::npos );
    // Still the width from the first conversion: neither refused assignment resized the target.
    // Reading from a stream differs, as a refusal there empties the matrix.
    EXPECT_EQ( sparseL.width(), 3 );
    // Through the map interface the assignment copies, with its class check.
    ets_VectorMap& asMapL = copyL;
    // The target is named by its interface type, so the assignment has to find the real class
    // itself. The width going from 3 to 6 shows that the contents were replaced.
    asMapL = static_cast< const ets_VectorMap& >( example() );
    EXPECT_EQ( copyL.width(), 6 );
}

TEST_F( SparseMatTest, StoredForms )
{
    const ets_SparseMat matL = example();
    const std::string textL = writeToString( matL, esm_IO_ASCII );
    // The spans are stored trimmed, with the offsets in an array of their own after them. An empty
    // row keeps an entry in both arrays, with size 0 and offset 0.
    EXPECT_EQ( textL, "ets_SparseMat 1.00\nwidth =    6\nheight =   2\nvec arr =  ets_FloatVecArr ets_FloatVecArr version = "
                      "1.00\nsize = 2 (\nets_FloatVec size = 3 ( 3, 0, 4 ), \nets_FloatVec size = 0 (  ) )\noffs arr = "
                      "ebs_IntArr size = 2 ( 2, 0 )\n" );
    const std::string binL = writeToString( matL, esm_IO_BINARY );
    // The fields follow the order of the text form, with the version 1.00 as the integer 100. A
    // change of order or integer width would make existing binary data unreadable.
    EXPECT_EQ( binL, header( 4132 ) + le( int32( 100 ) ) + le( int32( 6 ) ) + le( int32( 2 ) ) + header( 4125 ) +
                         le( int32( 100 ) ) + le( int32( 2 ) ) + header( 4116 ) + le( int32( 3 ) ) + le( 3.0f ) +
                         le( 0.0f ) + le( 4.0f ) + header( 4116 ) + le( int32( 0 ) ) + header( ebs_ID_INT_ARR ) +
                         le( int32( 2 ) ) + le( int32( 2 ) ) + le( int32( 0 ) ) );
    for( const std::string& dataL : { textL, binL } )
    {
        // No mode is passed, so the loader must recognize text and binary from the data and create
        // the object from the class stored there.
        ebs_ObjectPtr backL = loadFrom( dataL );
        const ets_SparseMat* readL = ebs_cast< ets_SparseMat >( backL.ptr() );
        ASSERT_NE( readL, nullptr );
        EXPECT_TRUE( readL->dense() == matL.dense() );
        EXPECT_EQ( readL->offsets()[ 0 ], 2 );
    }
}

TEST_F( SparseMatTest, StoredSpansMustFitTheWidth )
{
    // Every refusal leaves the matrix empty.
    struct Case
    {
        // Holds the placeholder %s where the rows go. It must be present, since the replacement
        // below throws when the search finds nothing.
        const char* fields;
        // Part of the expected message, or null where the read must succeed.
        const char* fault;
    };
    const char* const twoRowsL = "vec arr = ets_FloatVecArr ets_FloatVecArr version = 1.00 size = 2 ( ets_FloatVec size "
                                 "= 2 ( 1, 2 ), ets_FloatVec size = 1 ( 3 ) ) ";
    // A span fits when offset + size <= width: 1 + 2 = 3 and 2 + 1 = 3 just fit, while 2 + 2 = 4
    // does not. Offset 2147483647 plus one element exceeds the int32 range, so a plain 32-bit sum
    // could not be relied on to refuse it.
    const Case casesL[] = {
        { "width = 3 height = 2 %s offs arr = ebs_IntArr size = 2 ( 1, 2 )", nullptr },
        { "width = 3 height = 2 %s offs arr = ebs_IntArr size = 2 ( 2, 0 )",
          "row 0 spans 2 elements from offset 2, outside the width 3" },
        { "width = 3 height = 2 %s offs arr = ebs_IntArr size = 2 ( 0, -1 )",
          "row 1 spans 1 elements from offset -1, outside the width 3" },
        { "width = 3 height = 2 %s offs arr = ebs_IntArr size = 2 ( 0, 2147483647 )",
          "row 1 spans 1 elements from offset 2147483647, outside the width 3" },
        { "width = 3 height = 3 %s offs arr = ebs_IntArr size = 3 ( 0, 0, 0 )", "2 rows and 3 offsets for a height of 3" },
        { "width = 3 height = 2 %s offs arr = ebs_IntArr size = 1 ( 0 )", "2 rows and 1 offsets for a height of 2" },
        { "width = -3 height = 2 %s offs arr = ebs_IntArr size = 2 ( 0, 0 )", "negative width -3 or height 2" },
    };
    for( const Case& cL : casesL )
    {
        std::string fieldsL = cL.fields;
        fieldsL.replace( fieldsL.find( "%s" ), 2, twoRowsL );
        // Starts out filled, so that the empty state after a refusal shows that the old rows are
        // gone too.
        ets_SparseMat matL = example();
        const std::string messageL =
            errorText( [ & ] { readInto( matL, "ets_SparseMat 1.00 " + fieldsL, esm_IO_ASCII ); } );
        if( cL.fault == nullptr )
        {
            EXPECT_EQ( messageL, "(no error)" );
            // Row 0 covers columns 1 and 2: 1 * 10 + 2 * 100 = 210. Row 1 covers column 2: 3 * 100
            // = 300.
            EXPECT_EQ( elements( matL.map( vec( { 1, 10, 100 } ) ) ), ( std::vector< float >{ 210, 300 } ) );
            continue;
        }
        EXPECT_NE( messageL.find( cL.fault ), std::string::npos ) << messageL;
        EXPECT_EQ( matL.height(), 0 );
        EXPECT_EQ( matL.spans().size(), 0 );
    }
}

TEST_F( SparseMatTest, CompactRowsAreEvaluatedPacked )
{
    ets_FloatMat denseL( 5, 3 );
    const float valuesL[ 3 ][ 5 ] = { { 0, 1, -2, 0.5f, 0 }, { 0, 0, 0, 0, 0 }, { 3, 0, 0, 0, -1 } };
    for( int32 iL = 0; iL < 3; ++iL )
        for( int32 jL = 0; jL < 5; ++jL ) denseL[ iL ][ jL ] = valuesL[ iL ][ jL ];
    ets_CompactMat compactL;
    // The rows pass through the sparse form first, so the compact rows take over its trimming: row
    // 0 becomes { 1, -2, 0.5 } at offset 1, and row 1 is empty.
    compactL.create( ets_SparseMat( denseL ), 8 );
    EXPECT_EQ( compactL.width(), 5 );
    EXPECT_EQ( compactL.height(), 3 );
    EXPECT_EQ( compactL.offset( 0 ), 1 );
    EXPECT_EQ( compactL.row( 0 ).size(), 3 );
    EXPECT_EQ( compactL.row( 1 ).size(), 0 );
    const ets_FloatVec xL = vec( { 1, 2, 3, 4, 5 } );
    const ets_FloatVec outL = compactL.map( xL );
    ASSERT_EQ( outL.size(), 3 );
    // dot() takes a bare pointer, which must point at the input element of the row's offset. The
    // match is exact: the matrix product has to give the same bits as the row-by-row one.
    for( int32 rL = 0; rL < 3; ++rL )
        EXPECT_EQ( outL[ rL ], compactL.row( rL ).dot( xL.data() + compactL.offset( rL ) ) );
    // Without quantization the sum is 1 * 2 - 2 * 3 + 0.5 * 4 = -2. The tolerance is four steps of
    // 2 / 127, about 0.063, with 2 the row's largest magnitude.
    EXPECT_NEAR( outL[ 0 ], 2 - 6 + 2, 4 * 2.0f / 127 );
    EXPECT_EQ( outL[ 1 ], 0 );
    // The dense form is the decoded rows at their offsets.
    ets_FloatMat backL;
    backL = asObject( compactL );
    ets_FloatVec decodedL;
    // Row 2 starts at offset 0, so indices in the decoded vector are also column numbers.
    decodedL = asObject( compactL.row( 2 ) );
    EXPECT_EQ( backL[ 2 ][ 0 ], decodedL[ 0 ] );
    EXPECT_EQ( backL[ 2 ][ 4 ], decodedL[ 4 ] );
    EXPECT_EQ( backL[ 0 ][ 0 ], 0 );
    EXPECT_TRUE( compactL.sparse().dense() == backL );

    EXPECT_EQ( errorText( [ & ] { compactL.map( vec( { 1, 2 } ) ); } ),
               "ert_Error const ets_VectorMap& ets_CompactMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
               "const:\ninVecA has wrong size 2 - it should be 5" );
    // Mapping into the same output again allocates nothing.
    ets_FloatVec reusedL;
    compactL.map( xL, reusedL );
    const int64 beforeL = ert_blockAllocations();
    compactL.map( xL, reusedL );
    EXPECT_EQ( ert_blockAllocations(), beforeL );
    // The vector shrinks from five elements to three while serving as both input and output.
    ets_FloatVec inPlaceL = xL;
    compactL.map( inPlaceL, inPlaceL );
    EXPECT_EQ( elements( inPlaceL ), elements( outL ) );

    // Rows are set only where they fit.
    const ets_CompactVec threeL( vec( { 1, 2, 3 } ), 4 );
    // 3 + 3 = 6 exceeds the width 5, whereas offset 2 below ends exactly at it.
    EXPECT_NE( errorText( [ & ] { compactL.row( 0, 3, threeL ); } ).find( "3 elements from offset 3 do not fit the width 5" ),
               std::string::npos );
    EXPECT_NE( errorText( [ & ] { compactL.row( 3, 0, threeL ); } ).find( "index 3 is out of range [0, 3)" ),
               std::string::npos );
    compactL.row( 1, 2, threeL );
    // The matrix was mapped before this row was set. A packed form left over from then would still
    // give 0 for row 1, so setting a row has to reach what map() evaluates.
    EXPECT_EQ( compactL.map( xL )[ 1 ], threeL.dot( xL.data() + 2 ) );
    // The matrix is empty, so the bit count is checked even when there is no row to quantize.
    EXPECT_EQ( errorText( [ & ] { compactL.create( ets_SparseMat(), 1 ); } ),
               "ert_Error void ets_CompactMat::create( const ets_SparseMat& matA, int32 bitsA )\nbitsA > 16 or bitsA < 2 not "
               "supported" );
    // A sparse matrix carries no bit count; create() takes one as its second argument.
    EXPECT_EQ( errorText( [ & ] { compactL = asObject( ets_SparseMat() ); } ),
               "ert_Error ebs_Object& ets_CompactMat::operator=( const ebs_Object& objectA ) : cannot convert class "
               "'ets_SparseMat&' into 'ets_CompactMat&'" );
}

TEST_F( SparseMatTest, StoredCompactRowsMustBeCompactVectors )
{
    ets_CompactMat matL;
    matL.size( 4, 2 );
    matL.row( 0, 1, ets_CompactVec( vec( { 1, -1 } ), 2 ) );
    const std::string textL = writeToString( matL, esm_IO_ASCII );
    // Two-bit fields fill the short from its low end: 13 = 1 + 3 * 4 holds 1 and 3, and 3 means
    // -1. A field of 1 stands for 16384 times the factor, here 16384 * 6.10352e-05 = 1. Row 1 was
    // not set and is stored as an empty compact vector.
    EXPECT_EQ( textL, "ets_CompactMat 1.00\nwidth =    4\nheight =   2\nvec arr =  ebs_ObjectArr size = 2\n"
                      "ebs_ObjectRef to ets_CompactVec 1.00\nsize =       2\nbits =       2\nbwd factor = 6.10352e-05\n"
                      "data arr =   ebs_ShortArr size = 1 ( 13 )\n\nebs_ObjectRef to ets_CompactVec 1.00\nsize =       0\n"
                      "bits =       8\nbwd factor = 0\ndata arr =   ebs_ShortArr size = 0 (  )\n\n\n"
                      "offs arr = ebs_IntArr size = 2 ( 1, 0 )\n" );
    for( esm_IOType modeL : { esm_IO_ASCII, esm_IO_BINARY } )
    {
        ebs_ObjectPtr backL = loadFrom( writeToString( matL, modeL ) );
        const ets_CompactMat* readL = ebs_cast< ets_CompactMat >( backL.ptr() );
        ASSERT_NE( readL, nullptr );
        EXPECT_TRUE( readL->dense() == matL.dense() );
    }

    const std::string compactRowL = "ebs_ObjectRef to ets_CompactVec 1.00 size = 2 bits = 2 bwd factor = 1 data arr = "
                                    "ebs_ShortArr size = 1 ( 7 ) ";
    struct Case
    {
        // Includes the element count, so a case can disagree with the height; the offsets are
        // written with a count of 2 in each case.
        std::string rows;
        std::string offsets;
        const char* fault;
    };
    // Offset 2 with two elements ends exactly at the width 4, and offset 3 runs past it. The rows
    // are stored as references to objects of any class, so another class and a null reference both
    // have to be refused.
    const Case casesL[] = {
        { "size = 2 " + compactRowL + compactRowL, "( 0, 2 )", nullptr },
        { "size = 2 " + compactRowL + "ebs_ObjectRef to ebs_FloatArr size = 2 ( 1, 2 )", "( 0, 0 )",
          "row 1 is not a compact vector" },
        { "size = 2 " + compactRowL + "ebs_ObjectRef to NULL ", "( 0, 0 )", "row 1 is not a compact vector" },
        { "size = 2 " + compactRowL + compactRowL, "( 0, 3 )", "row 1 spans 2 elements from offset 3, outside the width 4" },
        { "size = 1 " + compactRowL, "( 0, 0 )", "1 rows and 2 offsets for a height of 2" },
    };
    for( const Case& cL : casesL )
    {
        ets_CompactMat readL = matL;
        const std::string dataL = "ets_CompactMat 1.00 width = 4 height = 2 vec arr = ebs_ObjectArr " + cL.rows +
                                  " offs arr = ebs_IntArr size = 2 " + cL.offsets;
        const std::string messageL = errorText( [ & ] { readInto( readL, dataL, esm_IO_ASCII ); } );
        if( cL.fault == nullptr )
        {
            EXPECT_EQ( messageL, "(no error)" );
            // Fields 3, 1 (bits 11 10 11 ... of 7): 3 is -1 in two bits.
            EXPECT_EQ( elements( readL.map( vec( { 1, 10, 100, 1000 } ) ) ),
                       ( std::vector< float >{ ( -16384.0f + 10 * 16384.0f ), ( -1638400.0f + 16384000.0f ) } ) );
            continue;
        }
        EXPECT_NE( messageL.find( cL.fault ), std::string::npos ) << messageL;
        EXPECT_EQ( readL.height(), 0 );
        // The emptied matrix remains usable: its width is 0 as well, so an empty input passes the
        // size check and gives an empty output.
        EXPECT_EQ( readL.map( ets_FloatVec() ).size(), 0 );
    }
}
