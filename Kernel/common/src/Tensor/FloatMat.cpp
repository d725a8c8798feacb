/*
 * Stores, converts, multiplies and inverts dense matrices built as arrays of row vectors. Rows are
 * separately sized, so nothing in the type forces equal lengths; operations that index by the
 * width therefore call checkRows first, and the matrix readers refuse uneven rows. Shared
 * templates read and write both the float and the double arrays, which gives them one stored form.
 * Products come down to ebs_dotFloat over contiguous rows. solve and inverse copy the matrix into
 * a flat block with squareBlock and let gaussJordan reduce it together with the right-hand side,
 * so the source matrix stays untouched.
 */
#include "Tensor/FloatMat.h"

#include <cmath>
#include <climits>
#include <utility>

#include "Basic/Dot.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/SparseMat.h"
#include "Tensor/VecArr.h"

namespace
{

constexpr int32 vecArrVersion = 100;

// A vector as a complete object takes at least a short class name and "()"
// in text, the six-byte header and the count in binary.
int64 vectorBytes( const esm_InStream& inA )
{
    // The binary figure is the 6 header bytes plus 4 for the int32 count.
    return inA.ascii() ? 4 : 10;
}

// The class header, the version record in its long form naming
// versionClassA, then "size = " n " (\n", the vectors separated by ", \n",
// " )"; binary the version, n and the vectors.
template< class V >
void writeVecArr( esm_OutStream& outA, const ebs_Object& objectA, const ert_TmplArr< V >& arrA,
                  const ebs_ClassId& versionClassA )
{
    // The qualified call bypasses virtual dispatch. A plain objectA.write would select
    // ets_VecArrBase::write, which calls this function again without end.
    objectA.ebs_Object::write( outA );
    ebs_writeVersion( outA, versionClassA, vecArrVersion, false );
    ets_writeCounted( outA, arrA, " (\n", ", \n", " )" );
}

// The vectors alone, from "size =" on.
template< class V >
void readVectors( esm_InStream& inA, ert_TmplArr< V >& arrA, const char* signatureA )
{
    // Only text carries the label; binary data starts directly with the count.
    if( inA.ascii() ) inA.expect( "size =" );
    ets_readCounted( inA, arrA, vectorBytes( inA ), signatureA );
}

template< class V >
void readVecArr( esm_InStream& inA, ebs_Object& objectA, ert_TmplArr< V >& arrA, const ebs_ClassId& versionClassA,
                 const char* signatureA )
{
    // Reads the class header itself, so a caller that wants to look at the header first must peek
    // at it, as readMatrix does.
    objectA.ebs_Object::read( inA );
    ebs_version( inA, versionClassA, vecArrVersion, false );
    readVectors( inA, arrA, signatureA );
}

// A matrix: the full form when the header names the matrix's own class, else
// the bare form; rows of unequal length are refused and leave no rows.
// The first row whose length differs from row 0's, or 0 when all agree.
template< class M >
int32 unevenRow( const M& matA )
{
    // Row 0 cannot differ from itself, which frees 0 to mean that all agree. Lengths 3, 3, 2 give
    // 2. With no rows or one row the loop does not run, so matA[ 0 ] is not touched on an empty
    // matrix.
    for( int32 iL = 1; iL < matA.size(); ++iL )
        if( matA[ iL ].size() != matA[ 0 ].size() ) return iL;
    return 0;
}

template< class M >
void readMatrix( esm_InStream& inA, M& matA, const ebs_ClassId& versionClassA, const char* signatureA )
{
    // The header is peeked at and left in the stream, because readVecArr reads it again and the
    // bare form has none to skip.
    ebs_ClassId headerL;
    if( headerL.peek( inA ).id() == matA.classId().id() )
        readVecArr( inA, matA, matA, versionClassA, signatureA );
    else
        readVectors( inA, matA, signatureA );
    const int32 rowL = unevenRow( matA );
    if( rowL == 0 ) return;
    // Both lengths are saved for the message before release discards the rows they come from.
    const int32 rowSizeL = matA[ rowL ].size();
    const int32 widthL = matA[ 0 ].size();
    matA.release();
    inA.parseError( "%s:\nrow %i holds %i elements, row 0 holds %i", signatureA, rowL, rowSizeL, widthL );
}

template< class M >
void checkMatrixRows( const M& matA, const char* signatureA )
{
    // Unlike readMatrix, this leaves the matrix as it is and raises an ordinary ert_Error, since
    // no stream is involved.
    const int32 rowL = unevenRow( matA );
    if( rowL != 0 )
        throw ert_Error( "%s:\nrow %i holds %i elements, row 0 holds %i", signatureA, rowL, matA[ rowL ].size(),
                         matA[ 0 ].size() );
}

// heightA rows of widthA elements each; contents are not kept.
template< class M >
void sizeRows( M& matA, int32 widthA, int32 heightA, const char* signatureA )
{
    // The width is tested before the first resize, so a negative one leaves the matrix unchanged.
    // With heightA 0 there is no row to hold the width, and width() then gives 0 whatever widthA
    // was.
    if( widthA < 0 ) throw ert_RangeError( "%s:\nnegative width %i", signatureA, widthA );
    matA.size( heightA );
    for( auto& rowL : matA ) rowL.size( widthA );
}

template< class A >
bool equalVectors( const A& aA, const A& bA )
{
    // Comparing the sizes first keeps the loop from indexing past the end of bA. Two empty arrays
    // are equal.
    if( aA.size() != bA.size() ) return false;
    for( int32 iL = 0; iL < aA.size(); ++iL )
        if( !( aA[ iL ] == bA[ iL ] ) ) return false;
    return true;
}

// Gauss-Jordan elimination with full pivoting on the nA x nA block aA (row
// major), applied alongside to the nA x mA block bA. Pivots are searched
// over the rows not yet used and the columns not yet pivoted, rows then
// columns ascending, a later candidate winning only when strictly larger.
// False when no non-zero pivot is left; the blocks are then partly reduced.
bool gaussJordan( float* aA, float* bA, int32 nA, int32 mA )
{
    // pivotsL[ k ] becomes 1 once column k has its pivot. The pivot row is moved to index k at the
    // same time, so the one mark also says that row k is used.
    ert_TmplArr< int32 > pivotsL;
    pivotsL.size( nA );
    for( int32& pivotL : pivotsL ) pivotL = 0;
    // For rows ( 0, 2 ), ( 4, 1 ) and right side ( 2, 6 ), step 0 picks 4 in row 1, column 0,
    // swaps the rows and scales to ( 1, 0.25 ) with 1.5. Step 1 picks 2 in row 1, column 1, scales
    // it to ( 0, 1 ) with 1, and clears 0.25 from row 0. The right side ends as ( 1.25, 1 ), the
    // solution.
    for( int32 stepL = 0; stepL < nA; ++stepL )
    {
        // Starting from 0 with a strict comparison means that a zero element never becomes a
        // pivot; rowL then stays -1 and reports the singular case.
        float bigL = 0;
        int32 rowL = -1;
        int32 colL = -1;
        for( int32 jL = 0; jL < nA; ++jL )
        {
            if( pivotsL[ jL ] == 1 ) continue;
            for( int32 kL = 0; kL < nA; ++kL )
            {
                if( pivotsL[ kL ] == 0 )
                {
                    const float absL = std::fabs( aA[ jL * nA + kL ] );
                    if( absL > bigL )
                    {
                        bigL = absL;
                        rowL = jL;
                        colL = kL;
                    }
                }
                else if( pivotsL[ kL ] > 1 )
                {
                    return false;
                }
            }
        }
        if( rowL < 0 ) return false;
        ++pivotsL[ colL ];
        // Moving the pivot onto the diagonal, in both blocks, leaves the solution in its natural
        // order, so no column exchanges have to be undone at the end.
        if( rowL != colL )
        {
            for( int32 kL = 0; kL < nA; ++kL ) std::swap( aA[ rowL * nA + kL ], aA[ colL * nA + kL ] );
            for( int32 kL = 0; kL < mA; ++kL ) std::swap( bA[ rowL * mA + kL ], bA[ colL * mA + kL ] );
        }
        float* pivotRowL = aA + colL * nA;
        float* pivotRhsL = bA + colL * mA;
        // Taken before the scaling, which overwrites the pivot element itself.
        const float inverseL = 1.0f / pivotRowL[ colL ];
        for( int32 kL = 0; kL < nA; ++kL ) pivotRowL[ kL ] *= inverseL;
        for( int32 kL = 0; kL < mA; ++kL ) pivotRhsL[ kL ] *= inverseL;
        // Rows above and below the pivot are both cleared, so the block ends as the identity and
        // no back substitution is needed.
        for( int32 lL = 0; lL < nA; ++lL )
        {
            if( lL == colL ) continue;
            float* rowPtrL = aA + lL * nA;
            float* rhsPtrL = bA + lL * mA;
            // Copied first because the next loop changes this element when kL reaches colL; the
            // right-hand side still needs the old factor afterwards.
            const float dL = rowPtrL[ colL ];
            for( int32 kL = 0; kL < nA; ++kL ) rowPtrL[ kL ] -= dL * pivotRowL[ kL ];
            for( int32 kL = 0; kL < mA; ++kL ) rhsPtrL[ kL ] -= dL * pivotRhsL[ kL ];
        }
    }
    return true;
}

// The elements of a square matrix in row order; raises the errors of solve
// and inverse (signatureA names the caller). The block's indices stay within
// int32.
ert_TmplArr< float > squareBlock( const ets_FloatMat& matA, const char* signatureA )
{
    // Equal row lengths must be established before width() can stand for every row in the copy
    // below.
    matA.checkRows( signatureA );
    const int32 nL = matA.width();
    if( nL != matA.height() ) throw ert_Error( "%s: not a square matrix", signatureA );
    if( nL < 1 ) throw ert_Error( "%s: matrix size is zero", signatureA );
    // The product is formed in int64 so that the test itself cannot overflow. Size 46340 passes
    // with 2147395600 elements; 46341 would need 2147488281, above INT32_MAX. inverse relies on
    // the same bound for its own nL * nL block.
    if( int64( nL ) * nL > INT32_MAX ) throw ert_Error( "%s: matrix size %i is too large", signatureA, nL );
    ert_TmplArr< float > blockL;
    blockL.size( nL * nL );
    for( int32 iL = 0; iL < nL; ++iL )
        for( int32 jL = 0; jL < nL; ++jL ) blockL[ iL * nL + jL ] = matA[ iL ][ jL ];
    return blockL;
}

} // namespace

// ================================================================ ets_VecArrBase

template< class D, class V, auto IdA, class B >
bool ets_VecArrBase< D, V, IdA, B >::operator==( const ebs_Object& objectA ) const
{
    const D* otherL = ebs_cast< D >( &objectA );
    // The template argument is spelled out because *this and *otherL have different static types,
    // from which the compiler could not deduce a single one.
    return otherL != nullptr && equalVectors< ert_TmplArr< V > >( *this, *otherL );
}

template< class D, class V, auto IdA, class B >
esm_OutStream& ets_VecArrBase< D, V, IdA, B >::write( esm_OutStream& outA ) const
{
    // The object is passed twice, once as the object part and once as the array of vectors. IdA
    // belongs to the array class, so a matrix that inherits this method writes the version record
    // of its base array, which is the class its reader passes on as well.
    writeVecArr( outA, *this, *this, ebs_classRow( IdA ) );
    return outA;
}

template< class D, class V, auto IdA, class B >
esm_InStream& ets_VecArrBase< D, V, IdA, B >::read( esm_InStream& inA )
{
    // D::readSignature puts the concrete class's reader into error messages.
    readVecArr( inA, *this, *this, ebs_classRow( IdA ), D::readSignature );
    return inA;
}

// These instantiations supply the bodies that the header's extern template lines promise to other
// users.
template class ets_VecArrBase< ets_FloatVecArr, ets_FloatVec, ets_ID_FLOAT_VEC_ARR, ets_VectorMap >;
template class ets_VecArrBase< ets_DoubleVecArr, ets_DoubleVec, ets_ID_DOUBLE_VEC_ARR, ebs_Object >;

// ================================================================ ets_FloatVecArr

ets_VectorMap& ets_FloatVecArr::operator=( const ets_VectorMap& mapA )
{
    copy( mapA );
    return *this;
}

const ets_VectorMap& ets_FloatVecArr::map( const ets_FloatVec&, ets_FloatVec& ) const
{
    throw ert_Error( "const ets_VectorMap& ets_FloatVecArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                     "const:\nFunction is not available in %s",
                     classId().name() );
}

// ================================================================ ets_FloatMat

ets_FloatMat::ets_FloatMat( int32 widthA, int32 heightA )
{
    // size leaves new elements unset, so the zeros come from fill.
    size( widthA, heightA );
    fill( 0 );
}

ebs_Object& ets_FloatMat::operator=( const ebs_Object& objectA )
{
    if( const ets_FloatMat* matL = ebs_cast< ets_FloatMat >( &objectA ) )
    {
        if( matL == this ) return *this;
        // The rows are checked before anything is copied, so a refused source leaves this matrix
        // unchanged.
        matL->checkRows( assignSignature );
        // The argument's static type is ets_FloatMat, which selects the defaulted copy assignment
        // and not this override again.
        return operator=( *matL );
    }
    if( const ets_SparseMat* sparseL = ebs_cast< ets_SparseMat >( &objectA ) ) return *this = sparseL->dense();
    if( const ets_CompactMat* compactL = ebs_cast< ets_CompactMat >( &objectA ) ) return *this = compactL->dense();
    const ets_DoubleMat* doubleL = ebs_cast< ets_DoubleMat >( &objectA );
    // The lines below dereference doubleL, so they depend on conversionError raising and not
    // returning.
    if( doubleL == nullptr ) conversionError( assignSignature, objectA );
    doubleL->checkRows( assignSignature );
    size( doubleL->width(), doubleL->height() );
    for( int32 iL = 0; iL < height(); ++iL ) ( *this )[ iL ].import( ( *doubleL )[ iL ] );
    return *this;
}

esm_InStream& ets_FloatMat::read( esm_InStream& inA )
{
    readMatrix( inA, *this, ets_FloatVecArr::staticClassId(), "esm_InStream& ets_FloatMat::read( esm_InStream& inA )" );
    return inA;
}

ets_FloatMat& ets_FloatMat::size( int32 widthA, int32 heightA )
{
    sizeRows( *this, widthA, heightA, "ets_FloatMat& ets_FloatMat::size( int32 widthA, int32 heightA )" );
    return *this;
}

ets_FloatMat& ets_FloatMat::setIdentity( int32 nA )
{
    // A negative nA is refused here, before any element is written.
    size( nA, nA );
    fill( 0 );
    for( int32 iL = 0; iL < nA; ++iL ) ( *this )[ iL ][ iL ] = 1;
    return *this;
}

ets_FloatMat& ets_FloatMat::fill( float valueA )
{
    for( ets_FloatVec& rowL : *this ) rowL.fill( valueA );
    return *this;
}

void ets_FloatMat::checkRows( const char* signatureA ) const
{
    checkMatrixRows( *this, signatureA );
}

ets_FloatVec ets_FloatMat::column( int32 indexA ) const
{
    const char* const signatureL = "ets_FloatVec ets_FloatMat::column( int32 indexA ) const";
    checkRows( signatureL );
    // Without rows the width is 0, so every index is refused.
    if( indexA < 0 || indexA >= width() )
        throw ert_RangeError( "%s: index '%i' out of range [0, %i]", signatureL, indexA, width() );
    ets_FloatVec columnL;
    columnL.size( height() );
    for( int32 iL = 0; iL < height(); ++iL ) columnL[ iL ] = ( *this )[ iL ][ indexA ];
    return columnL;
}

void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA )
{
    const char* const signatureL = "void ets_FloatMat::column( int32 indexA, const ebs_FloatArr& colA )";
    checkRows( signatureL );
    if( indexA < 0 || indexA >= width() )
        throw ert_RangeError( "%s: index '%i' out of range [0, %i]", signatureL, indexA, width() );
    // The last of the checks. All of them come before the first write, so an error leaves the
    // matrix unchanged.
    if( colA.size() != height() )
        throw ert_RangeError( "%s: colA.size() '%i' and height() '%i' differ", signatureL, colA.size(), height() );
    for( int32 iL = 0; iL < height(); ++iL ) ( *this )[ iL ][ indexA ] = colA[ iL ];
}

ets_FloatMat ets_FloatMat::operator*( const ets_FloatMat& floatMatA ) const
{
    const char* const signatureL = "ets_FloatMat ets_FloatMat::operator*( const ets_FloatMat& floatMatA ) const";
    checkRows( signatureL );
    floatMatA.checkRows( signatureL );
    if( width() != floatMatA.height() )
        throw ert_Error( "%s: matrix multiplication is not possible due to wrong matrix dimensions: this matrix is %d x "
                         "%d, given matrix is %d x %d",
                         signatureL, height(), width(), floatMatA.height(), floatMatA.width() );
    // Columns of the other as rows, so that each element is one dot product
    // over contiguous floats in element order.
    const ets_FloatMat columnsL = floatMatA.transpose();
    const int32 nL = width();
    ets_FloatMat productL;
    // The width comes first in size: a matrix of 2 rows of 3 times one of 3 rows of 4 gives 2 rows
    // of 4, with columnsL holding 4 rows of 3.
    productL.size( floatMatA.width(), height() );
    for( int32 iL = 0; iL < height(); ++iL )
        for( int32 jL = 0; jL < productL.width(); ++jL )
            productL[ iL ][ jL ] = ebs_dotFloat( ( *this )[ iL ].data(), columnsL[ jL ].data(), nL );
    return productL;
}

void ets_FloatMat::multiply( const ets_FloatVec& floatVecA, ets_FloatVec& outA, const char* signatureA ) const
{
    checkRows( signatureA );
    // Only a shorter vector is refused; elements beyond the width are ignored. The check precedes
    // any change to outA, so a failure leaves the output as it was.
    if( floatVecA.size() < width() )
        throw ert_Error( "%s:\nthe vector holds %i elements, the matrix is %i wide", signatureA, floatVecA.size(), width() );
    // Writing in place would overwrite input elements that later rows still read. The recursive
    // call gets a separate output, so it does not enter this branch again.
    if( &floatVecA == &outA )
    {
        ets_FloatVec resultL;
        multiply( floatVecA, resultL, signatureA );
        outA = std::move( resultL );
        return;
    }
    // An output that is large enough keeps its block: mapping into the same
    // vector again allocates nothing.
    outA.size( height() );
    for( int32 iL = 0; iL < height(); ++iL )
        outA[ iL ] = ebs_dotFloat( ( *this )[ iL ].data(), floatVecA.data(), ( *this )[ iL ].size() );
}

ets_FloatVec ets_FloatMat::operator*( const ets_FloatVec& floatVecA ) const
{
    ets_FloatVec productL;
    multiply( floatVecA, productL, "ets_FloatVec ets_FloatMat::operator*( const ets_FloatVec& floatVecA ) const" );
    return productL;
}

const ets_VectorMap& ets_FloatMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const
{
    multiply( inVecA, outVecA,
              "const ets_VectorMap& ets_FloatMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const" );
    return *this;
}

ets_FloatMat ets_FloatMat::transpose() const
{
    checkRows( "ets_FloatMat ets_FloatMat::transpose() const" );
    ets_FloatMat transposedL;
    // Width and height trade places, so 2 rows of 3 become 3 rows of 2. Rows of length 0 give a
    // result without rows, and transposing that again does not bring them back.
    transposedL.size( height(), width() );
    for( int32 iL = 0; iL < height(); ++iL )
        for( int32 jL = 0; jL < width(); ++jL ) transposedL[ jL ][ iL ] = ( *this )[ iL ][ jL ];
    return transposedL;
}

ets_FloatVec ets_FloatMat::solve( const ets_FloatVec& vecA, bool* successPtrA ) const
{
    const char* const signatureL = "ets_FloatVec ets_FloatMat::solve( const ets_FloatVec& vecA, bool* successPtrA ) const";
    ert_TmplArr< float > aL = squareBlock( *this, signatureL );
    const int32 nL = width();
    if( vecA.size() != nL ) throw ert_Error( "%s: matrix size differs from vector size", signatureL );
    // A copy of the right-hand side that the elimination turns into the solution in place, as a
    // block one column wide.
    ets_FloatVec bL( vecA );
    const bool successL = gaussJordan( aL.data(), bL.data(), nL, 1 );
    if( successPtrA != nullptr ) *successPtrA = successL;
    return bL;
}

ets_FloatMat ets_FloatMat::inverse( bool* successPtrA ) const
{
    ert_TmplArr< float > aL = squareBlock( *this, "ets_FloatMat ets_FloatMat::inverse( bool* successPtrA ) const" );
    const int32 nL = width();
    ert_TmplArr< float > bL;
    bL.size( nL * nL );
    // In row order the diagonal elements lie nL + 1 apart: for nL = 3 they are 0, 4 and 8.
    // Elimination turns this identity into the inverse.
    for( int32 iL = 0; iL < nL * nL; ++iL ) bL[ iL ] = iL % ( nL + 1 ) == 0 ? 1.0f : 0.0f;
    const bool successL = gaussJordan( aL.data(), bL.data(), nL, nL );
    if( successPtrA != nullptr ) *successPtrA = successL;
    // Filled even when elimination failed, so the result counts as an inverse only if the flag is
    // true.
    ets_FloatMat inverseL;
    inverseL.size( nL, nL );
    for( int32 iL = 0; iL < nL; ++iL )
        for( int32 jL = 0; jL < nL; ++jL ) inverseL[ iL ][ jL ] = bL[ iL * nL + jL ];
    return inverseL;
}

ets_FloatMat& ets_FloatMat::invert( bool* successPtrA )
{
    // A local flag is used because successPtrA may be null, while the decision to replace the
    // matrix needs the outcome in any case.
    bool successL = false;
    ets_FloatMat inverseL = inverse( &successL );
    if( successL ) *this = inverseL;
    if( successPtrA != nullptr ) *successPtrA = successL;
    return *this;
}

bool ets_FloatMat::sameElements( const ets_FloatMat& matA ) const
{
    // Compares the plain arrays of rows, so no class is checked and uneven rows are accepted as
    // long as they match their counterparts.
    return equalVectors< ert_TmplArr< ets_FloatVec > >( *this, matA );
}

// ================================================================ ets_DoubleMat

ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA )
{
    const ets_DoubleMat* matL = ebs_cast< ets_DoubleMat >( &objectA );
    // No other matrix class is converted here, in contrast to ets_FloatMat, which accepts a double
    // matrix.
    if( matL == nullptr ) conversionError( assignSignature, objectA );
    if( matL == this ) return *this;
    matL->checkRows( assignSignature );
    return operator=( *matL );
}

esm_InStream& ets_DoubleMat::read( esm_InStream& inA )
{
    // The version record is checked against the array class, matching what the inherited write
    // stores.
    readMatrix( inA, *this, ets_DoubleVecArr::staticClassId(), "esm_InStream& ets_DoubleMat::read( esm_InStream& inA )" );
    return inA;
}

ets_DoubleMat& ets_DoubleMat::size( int32 widthA, int32 heightA )
{
    sizeRows( *this, widthA, heightA, "ets_DoubleMat& ets_DoubleMat::size( int32 widthA, int32 heightA )" );
    return *this;
}

void ets_DoubleMat::checkRows( const char* signatureA ) const
{
    checkMatrixRows( *this, signatureA );
}
