/*
 * Trims, stores, applies and serialises matrices whose rows are kept as offset spans, once as
 * plain floats and once in quantised form. Both classes write and read the same field sequence
 * through shared helpers, and one layout check decides whether loaded data is accepted. Dense rows
 * are trimmed into float spans, those spans can be quantised into the compact matrix, and the way
 * back decodes to float spans and then pads with zeros. Mapping a vector takes one dot product per
 * row and relies on the span rule instead of testing bounds. Size a matrix before setting its
 * rows, since sizing empties the float rows and zeroes the offsets.
 */
#include "Tensor/SparseMat.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "Basic/Dot.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 spanMatVersion = 100;

// After the class header: the version, then text "width =    " w,
// "height =   " h, "vec arr =  " rows, "offs arr = " offsets, each on its
// own line; binary the same values without names.
void writeSpanFields( esm_OutStream& outA, const ebs_ClassId& classA, int32 widthA, int32 heightA,
                      const ebs_Object& rowsA, const ebs_IntArr& offsetsA )
{
    ebs_writeVersion( outA, classA, spanMatVersion );
    // Both branches emit the fields in the order in which readSpanFields takes them, so a change
    // here needs the same change there, for both matrices.
    if( !outA.ascii() )
    {
        outA.write( widthA );
        outA.write( heightA );
        outA << rowsA << offsetsA;
        return;
    }
    outA.write( "width =    " );
    outA.write( widthA );
    outA.write( "\nheight =   " );
    outA.write( heightA );
    outA.write( "\nvec arr =  " );
    outA << rowsA;
    outA.write( "\noffs arr = " );
    outA << offsetsA;
    outA.write( "\n" );
}

// Why a span layout is broken; empty when it holds.
struct LayoutFault
{
    // The message doubles as the flag: an untouched buffer starts with 0 and means no fault, so
    // every refusal must write some text.
    explicit operator bool() const { return textE[ 0 ] != 0; }
    char textE[ 192 ] = "";
};

// The layout rule of both matrices; lengthA( r ) is the length of row r's
// span, or -1 when row r is not a span of the matrix's kind.
template< class Length >
LayoutFault spanFault( int32 widthA, int32 heightA, int32 rowCountA, const ebs_IntArr& offsetsA, Length lengthA )
{
    LayoutFault faultL;
    if( widthA < 0 || heightA < 0 )
    {
        std::snprintf( faultL.textE, sizeof( faultL.textE ), "negative width %i or height %i", widthA, heightA );
        return faultL;
    }
    // Has to come before the loop, which indexes the rows and offsets up to heightA - 1 and would
    // run past a shorter array.
    if( rowCountA != heightA || offsetsA.size() != heightA )
    {
        std::snprintf( faultL.textE, sizeof( faultL.textE ), "%i rows and %i offsets for a height of %i", rowCountA,
                       offsetsA.size(), heightA );
        return faultL;
    }
    for( int32 rL = 0; rL < heightA; ++rL )
    {
        const int32 lengthL = lengthA( rL );
        if( lengthL < 0 )
        {
            std::snprintf( faultL.textE, sizeof( faultL.textE ), "row %i is not a compact vector", rL );
            return faultL;
        }
        // Summed in int64 because a stored offset near the int32 maximum would overflow and could
        // slip under the width. With width 10, offset 7 and length 3 give 10 and pass; offset 8
        // gives 11 and is refused. An empty span may start at the width itself.
        if( offsetsA[ rL ] < 0 || int64( offsetsA[ rL ] ) + lengthL > widthA )
        {
            std::snprintf( faultL.textE, sizeof( faultL.textE ),
                           "row %i spans %i elements from offset %i, outside the width %i", rL, lengthL, offsetsA[ rL ],
                           widthA );
            return faultL;
        }
    }
    return faultL;
}

// Reads straight into the caller's members, so an exception between two fields leaves new and old
// values mixed; readSpanMatrix clears them in that case.
void readSpanFields( esm_InStream& inA, int32& widthA, int32& heightA, ebs_Object& rowsA, ebs_IntArr& offsetsA )
{
    if( inA.ascii() ) inA.expect( "width =" );
    inA.read( widthA );
    if( inA.ascii() ) inA.expect( "height =" );
    inA.read( heightA );
    if( inA.ascii() ) inA.expect( "vec arr =" );
    inA >> rowsA;
    if( inA.ascii() ) inA.expect( "offs arr =" );
    inA >> offsetsA;
}

// The stored form after the class header: the version, the fields and the
// layout check. Refused data, or a read that fails halfway, leaves the
// matrix cleared by clearA.
template< class Rows, class Length, class Clear >
void readSpanMatrix( esm_InStream& inA, const ebs_ClassId& classA, int32& widthA, int32& heightA, Rows& rowsA,
                     ebs_IntArr& offsetsA, Length lengthA, Clear clearA, const char* signatureA )
{
    ebs_version( inA, classA, spanMatVersion );
    // Declared outside the try block so that the message is still there for parseError after the
    // matrix has been cleared.
    LayoutFault faultL;
    try
    {
        readSpanFields( inA, widthA, heightA, rowsA, offsetsA );
        faultL = spanFault( widthA, heightA, rowsA.size(), offsetsA, lengthA );
    }
    catch( ... )
    {
        clearA();
        throw;
    }
    if( !faultL ) return;
    // Clears before reporting, so that the fields that broke the rule are gone by the time the
    // error leaves. The text lives in faultL and does not depend on them.
    clearA();
    inA.parseError( "%s:\n%s", signatureA, faultL.textE );
}

// An output of heightA elements, or a temporary when it is the input: a
// large enough output keeps its block.
template< class Fill >
void mapInto( const ets_FloatVec& inVecA, ets_FloatVec& outVecA, int32 heightA, Fill fillA )
{
    // With one vector as input and output, resizing it or writing element 0 would destroy input
    // that later rows still need. The result is therefore built aside and moved in last.
    if( &inVecA == &outVecA )
    {
        ets_FloatVec resultL;
        resultL.size( heightA );
        fillA( resultL.data() );
        outVecA = std::move( resultL );
        return;
    }
    // The old contents are not reset, so fillA must write all heightA elements; the fills of both
    // map methods do.
    outVecA.size( heightA );
    fillA( outVecA.data() );
}

void checkDimensions( int32 widthA, int32 heightA, const char* signatureA )
{
    if( widthA < 0 || heightA < 0 )
        throw ert_RangeError( "%s:\nnegative width %i or height %i", signatureA, widthA, heightA );
}

} // namespace

// ================================================================ ets_SparseMat

ets_SparseMat& ets_SparseMat::operator=( const ets_FloatMat& matA )
{
    matA.checkRows( "ets_SparseMat& ets_SparseMat::operator=( const ets_FloatMat& matA )" );
    // Built in a local and moved over at the end, so an exception while a row is trimmed leaves
    // the current matrix as it was.
    ets_SparseMat sparseL;
    sparseL.size( matA.width(), matA.height() );
    for( int32 rL = 0; rL < matA.height(); ++rL ) sparseL.row( rL, matA[ rL ] );
    return *this = std::move( sparseL );
}

ebs_Object& ets_SparseMat::operator=( const ebs_Object& objectA )
{
    // The cast pointer selects the ets_FloatMat overload; passing objectA on unqualified would
    // call this same method again without end.
    if( const ets_FloatMat* denseL = ebs_cast< ets_FloatMat >( &objectA ) ) return operator=( *denseL );
    return ebs_Class::operator=( objectA );
}

ets_VectorMap& ets_SparseMat::operator=( const ets_VectorMap& mapA )
{
    copy( mapA );
    return *this;
}

esm_OutStream& ets_SparseMat::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeSpanFields( outA, classId(), widthE, heightE, rowsE, offsetsE );
    return outA;
}

esm_InStream& ets_SparseMat::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    // The lambdas refer to the matrix itself, so the length lambda sees the rows just read, and
    // spanFault calls it only once their count is known to equal the height.
    readSpanMatrix(
        inA, classId(), widthE, heightE, rowsE, offsetsE, [ & ]( int32 rA ) { return rowsE[ rA ].size(); },
        [ & ] { free(); }, "esm_InStream& ets_SparseMat::read( esm_InStream& inA )" );
    return inA;
}

void ets_SparseMat::free()
{
    rowsE.release();
    offsetsE.release();
    widthE = heightE = 0;
}

const ets_VectorMap& ets_SparseMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const
{
    if( inVecA.size() != widthE )
        throw ert_Error(
            "const ets_VectorMap& ets_SparseMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const:\ninVecA "
            "has wrong size" );
    // Row r reads inVecA from its offset for the length of its span, which stays inside because
    // the size was checked above and spans lie within the width. Example: span { 3, 4 } at offset
    // 2 and input { 1, 1, 2, 5, 9 } give 3 * 2 + 4 * 5 = 26.
    mapInto( inVecA, outVecA, heightE, [ & ]( float* outA ) {
        for( int32 rL = 0; rL < heightE; ++rL )
            outA[ rL ] = ebs_dotFloat( rowsE[ rL ].data(), inVecA.data() + offsetsE[ rL ], rowsE[ rL ].size() );
    } );
    return *this;
}

void ets_SparseMat::size( int32 widthA, int32 heightA )
{
    checkDimensions( widthA, heightA, "void ets_SparseMat::size( int32 widthA, int32 heightA )" );
    // Drops the old spans before resizing so that none survives into the new matrix. The offsets
    // are zeroed for the same reason: an old offset of 7 would break the layout rule for a new
    // width of 5, even with an empty row.
    rowsE.release();
    rowsE.size( heightA );
    offsetsE.size( heightA );
    offsetsE.fill( 0 );
    widthE = widthA;
    heightE = heightA;
}

void ets_SparseMat::row( int32 indexA, const ets_FloatVec& vecA )
{
    const char* const signatureL = "ets_FloatVec ets_SparseMat::row( int32 indexA, const ets_FloatVec& vecA )";
    if( indexA < 0 || indexA >= heightE ) throw ert_Error( "%s:\nindexA is out of range", signatureL );
    if( vecA.size() != widthE ) throw ert_Error( "%s:\nvecA has wrong size", signatureL );
    const int32 nL = vecA.size();
    const float lengthL = float( std::sqrt( double( ebs_dotFloat( vecA.data(), vecA.data(), nL ) ) ) );
    // Dividing by the root mean square makes the threshold relative to the row's own magnitude.
    // For { 0, 3e-6, 3, 4 } the length is 5 and the scale 2 / 5 = 0.4, so 3e-6 becomes 1.2e-6 and
    // is trimmed, while 3 becomes 1.2 and starts the span at offset 2. The zero case avoids a
    // division by 0 and leaves nothing significant.
    const float scaleL = lengthL != 0 ? float( std::sqrt( double( nL ) ) / double( lengthL ) ) : 0.0f;
    const auto significantL = [ & ]( int32 iA ) { return double( std::fabs( scaleL * vecA[ iA ] ) ) >= 1e-5; };
    int32 startL = 0;
    while( startL < nL && !significantL( startL ) ) ++startL;
    // Stops at startL at the latest, so a single significant element gives a span of length 1.
    // Small elements between the two ends are kept, as only the ends are searched.
    int32 endL = nL - 1;
    while( endL > startL && !significantL( endL ) ) --endL;
    ets_FloatVec& spanL = rowsE[ indexA ];
    if( startL == nL )
    {
        spanL.size( 0 );
        offsetsE[ indexA ] = 0;
        return;
    }
    spanL.size( endL - startL + 1 );
    // Stores the original values; the scale serves only to decide where the span ends.
    for( int32 iL = startL; iL <= endL; ++iL ) spanL[ iL - startL ] = vecA[ iL ];
    offsetsE[ indexA ] = startL;
}

ets_FloatVec ets_SparseMat::row( int32 indexA ) const
{
    if( indexA < 0 || indexA >= heightE )
        throw ert_RangeError( "%s:\nindexA is out of range", "ets_FloatVec ets_SparseMat::row( int32 indexA ) const" );
    ets_FloatVec rowL;
    rowL.size( widthE );
    // The zeros must be in place first, as the loop below writes only the span's positions.
    // Elements trimmed earlier therefore come back as 0.
    rowL.fill( 0 );
    const ets_FloatVec& spanL = rowsE[ indexA ];
    for( int32 iL = 0; iL < spanL.size(); ++iL ) rowL[ offsetsE[ indexA ] + iL ] = spanL[ iL ];
    return rowL;
}

ets_FloatMat ets_SparseMat::dense() const
{
    ets_FloatMat denseL;
    denseL.size( widthE, heightE );
    for( int32 rL = 0; rL < heightE; ++rL ) denseL[ rL ] = row( rL );
    return denseL;
}

// ================================================================ ets_CompactMat

ets_VectorMap& ets_CompactMat::operator=( const ets_VectorMap& mapA )
{
    copy( mapA );
    return *this;
}

esm_OutStream& ets_CompactMat::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeSpanFields( outA, classId(), widthE, heightE, rowsE, offsetsE );
    return outA;
}

esm_InStream& ets_CompactMat::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readSpanMatrix(
        inA, classId(), widthE, heightE, rowsE, offsetsE,
        [ & ]( int32 rA ) {
            // The object array may hold other classes after a read, so each element is tested
            // here; compactRow later casts without a test and depends on it. The -1 makes
            // spanFault refuse the row.
            const ets_CompactVec* vecL = ebs_cast< ets_CompactVec >( rowsE[ rA ].objectPtr() );
            return vecL != nullptr ? vecL->size() : -1;
        },
        [ & ] { clear(); }, "esm_InStream& ets_CompactMat::read( esm_InStream& inA )" );
    return inA;
}

void ets_CompactMat::clear()
{
    rowsE.free();
    offsetsE.release();
    widthE = heightE = 0;
}

const ets_VectorMap& ets_CompactMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const
{
    if( inVecA.size() != widthE )
        throw ert_Error( "const ets_VectorMap& ets_CompactMat::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                         "const:\ninVecA has wrong size %i - it should be %i",
                         inVecA.size(), widthE );
    mapInto( inVecA, outVecA, heightE, [ & ]( float* outA ) {
        // The dot product gets only a start pointer and no length, so the span rule checked by row
        // and read is what bounds its access to inVecA.
        for( int32 rL = 0; rL < heightE; ++rL ) outA[ rL ] = compactRow( rL ).dot( inVecA.data() + offsetsE[ rL ] );
    } );
    return *this;
}

void ets_CompactMat::size( int32 widthA, int32 heightA )
{
    checkDimensions( widthA, heightA, "void ets_CompactMat::size( int32 widthA, int32 heightA )" );
    rowsE.size( heightA );
    // Gives each row an ets_CompactVec at once, so that compactRow's unchecked cast also holds for
    // rows that are never set.
    rowsE.create( ets_CompactVec::staticClassId() );
    offsetsE.size( heightA );
    offsetsE.fill( 0 );
    widthE = widthA;
    heightE = heightA;
}

void ets_CompactMat::checkIndex( int32 indexA, const char* signatureA ) const
{
    if( indexA < 0 || indexA >= heightE )
        throw ert_RangeError( "%s:\nindex %i is out of range [0, %i)", signatureA, indexA, heightE );
}

void ets_CompactMat::row( int32 indexA, int32 offsetA, const ets_CompactVec& vecA )
{
    const char* const signatureL = "void ets_CompactMat::row( int32 indexA, int32 offsetA, const ets_CompactVec& vecA )";
    checkIndex( indexA, signatureL );
    // Applies the rule of spanFault to a single row, before anything is changed: at width 8, 3
    // elements fit from offset 5 but 4 do not. A refused call keeps the old row and offset.
    if( offsetA < 0 || int64( offsetA ) + vecA.size() > widthE )
        throw ert_RangeError( "%s:\n%i elements from offset %i do not fit the width %i", signatureL, vecA.size(), offsetA,
                              widthE );
    rowsE.set( indexA, vecA );
    offsetsE[ indexA ] = offsetA;
}

void ets_CompactMat::create( const ets_SparseMat& matA, int32 bitsA )
{
    if( bitsA > 16 || bitsA < 2 )
        throw ert_Error( "%s\nbitsA > 16 or bitsA < 2 not supported",
                         "void ets_CompactMat::create( const ets_SparseMat& matA, int32 bitsA )" );
    // As in the dense conversion, the work is done on a local, so a failure partway leaves this
    // matrix unchanged.
    ets_CompactMat compactL;
    compactL.size( matA.width(), matA.height() );
    for( int32 rL = 0; rL < matA.height(); ++rL )
    {
        // An empty span (a zero row) has nothing to quantise.
        const ets_FloatVec& spanL = matA.spans()[ rL ];
        // A skipped row keeps the empty vector and the offset 0 that size gave it.
        if( spanL.size() > 0 ) compactL.row( rL, matA.offsets()[ rL ], ets_CompactVec( spanL, bitsA ) );
    }
    *this = std::move( compactL );
}

const ets_CompactVec& ets_CompactMat::row( int32 indexA ) const
{
    // The reference returned below points into this matrix, so do not hold it across a call that
    // resizes, reloads or replaces rows.
    checkIndex( indexA, "const ets_CompactVec& ets_CompactMat::row( int32 indexA ) const" );
    return compactRow( indexA );
}

int32 ets_CompactMat::offset( int32 indexA ) const
{
    checkIndex( indexA, "int32 ets_CompactMat::offset( int32 indexA ) const" );
    return offsetsE[ indexA ];
}

ets_SparseMat ets_CompactMat::sparse() const
{
    ets_SparseMat sparseL;
    // Fills the members directly instead of calling the sparse row setter, which would trim again:
    // an end element that quantisation brought down to 0 would then shorten the span and shift its
    // offset.
    sparseL.widthE = widthE;
    sparseL.heightE = heightE;
    sparseL.rowsE.size( heightE );
    for( int32 rL = 0; rL < heightE; ++rL ) compactRow( rL ).decode( sparseL.rowsE[ rL ] );
    sparseL.offsetsE = offsetsE;
    return sparseL;
}

ets_FloatMat ets_CompactMat::dense() const
{
    // The decoded spans exist as a temporary beside the dense result, and the values carry the
    // quantisation error of the compact rows.
    return sparse().dense();
}
