/*
 * Maps a number through a table of key and value pairs, linear between neighbouring keys and
 * constant beyond both ends. The pairs lie in two parallel arrays that must have equal length and
 * keys that never fall. Reading fills the arrays and then checks both rules, while append checks
 * nothing, so code that appends should call checkConsistency before it relies on map.
 */
#include "v_Operator/LinInterpSclOp.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"

namespace
{

constexpr int32 linInterpVersion = 100;
constexpr const char* readSignature = "esm_InStream& vop_LinInterpSclOp::read( esm_InStream& inA )";
// The shortest text of one pair: "0-->0".
constexpr int64 minPairBytes = 5;

} // namespace

esm_OutStream& vop_LinInterpSclOp::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), linInterpVersion );
    if( !outA.ascii() )
    {
        outA << keysE;
        outA << valuesE;
        return outA;
    }
    // A table that failed its check is written as far as both arrays go.
    const int32 countL = keysE.size() < valuesE.size() ? keysE.size() : valuesE.size();
    outA.write( "size = " );
    outA.write( countL );
    outA.write( "\n" );
    for( int32 iL = 0; iL < countL; ++iL )
    {
        outA.write( keysE[ iL ] );
        outA.write( " --> " );
        outA.write( valuesE[ iL ] );
        outA.write( "\n" );
    }
    return outA;
}

esm_InStream& vop_LinInterpSclOp::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), linInterpVersion );
    if( !inA.ascii() )
    {
        // Each array brings its own length here, so the two can differ; the check that follows
        // catches this.
        inA >> keysE;
        inA >> valuesE;
        checkConsistency();
        return inA;
    }
    // Pairs are appended, so the old table has to go first. It is lost even if the parse then
    // fails.
    keysE.size( 0 );
    valuesE.size( 0 );
    const auto readPairL = [ & ] {
        float keyL = 0;
        float valueL = 0;
        inA.read( keyL );
        inA.expect( "-->" );
        inA.read( valueL );
        append( keyL, valueL );
    };
    // Two text forms are taken: "size = 2" followed by that many pairs, or pairs enclosed in
    // braces without a count.
    if( inA.accept( "size =" ) )
    {
        const int32 countL = esm_readCount( inA, minPairBytes, readSignature );
        // Only the first block is reserved up front; the loop still reads the full count and
        // append grows the arrays as needed.
        const int32 firstL = esm_firstBlock( inA, countL, int64( sizeof( float ) ) );
        keysE.reserve( firstL );
        valuesE.reserve( firstL );
        for( int32 iL = 0; iL < countL; ++iL ) readPairL();
    }
    else
    {
        inA.expect( "{" );
        esm_readList( inA, "}", readSignature, readPairL );
    }
    checkConsistency();
    return inA;
}

void vop_LinInterpSclOp::free()
{
    keysE.free();
    valuesE.free();
}

ets_ScalarOperator& vop_LinInterpSclOp::operator=( const ets_ScalarOperator& operatorA )
{
    // The cast picks the base overload that takes any object.
    ebs_Class::operator=( static_cast< const ebs_Object& >( operatorA ) );
    return *this;
}

float vop_LinInterpSclOp::map( float valA ) const
{
    const int32 nL = keysE.size();
    // Only the lengths are tested on each call; the order of the keys is taken for granted, as the
    // search depends on it.
    if( valuesE.size() != nL )
        throw ert_Error( "%s:\nsize mismatch (%i vs. %i)", "float vop_LinInterpSclOp::map( float valA ) const", nL,
                         valuesE.size() );
    if( nL == 0 ) return 0;
    if( nL == 1 ) return valuesE[ 0 ];
    const float* keysL = keysE.data();
    // The largest index whose key is at most valA, by falling powers of two.
    int32 stepL = 1;
    while( stepL <= ( nL - 1 ) / 2 ) stepL *= 2;
    int32 iL = 0;
    // With keys 0, 10, 20, 30, 40 and input 25 the steps are 4, 2, 1: 40 is too large, 20 fits and
    // moves the index to 2, 30 is too large. Among equal keys the last one wins.
    for( ; stepL > 0; stepL /= 2 )
        if( iL + stepL < nL && keysL[ iL + stepL ] <= valA ) iL += stepL;
    // Covers inputs at or beyond either end and exact hits, so the index plus one below stays
    // within the table.
    if( iL == nL - 1 || valA <= keysL[ iL ] ) return valuesE[ iL ];
    const double spanL = double( keysL[ iL + 1 ] ) - double( keysL[ iL ] );
    // For keys 20 and 30 and input 25 the weight is 0.5, giving the mean of the two values. The
    // guard prevents a division by zero.
    const double tL = spanL > 0 ? ( double( valA ) - double( keysL[ iL ] ) ) / spanL : 0.0;
    return float( tL * double( valuesE[ iL + 1 ] ) + ( 1.0 - tL ) * double( valuesE[ iL ] ) );
}

void vop_LinInterpSclOp::checkConsistency() const
{
    constexpr const char* signatureL = "void vop_LinInterpSclOp::checkConsistency() const";
    if( keysE.size() != valuesE.size() )
        throw ert_Error( "%s:\nsize mismatch (%i vs. %i)", signatureL, keysE.size(), valuesE.size() );
    // Equal neighbours pass, which allows a jump in the curve. The negated comparison also refuses
    // a NaN key.
    for( int32 iL = 1; iL < keysE.size(); ++iL )
        if( !( keysE[ iL - 1 ] <= keysE[ iL ] ) )
            throw ert_Error( "%s:\nkeys must be sorted in ascending manner", signatureL );
}

void vop_LinInterpSclOp::append( float keyA, float valueA )
{
    keysE.append( keyA );
    valuesE.append( valueA );
}
