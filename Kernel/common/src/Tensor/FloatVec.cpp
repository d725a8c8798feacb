/*
 * Converts between the dense vector classes and does element-wise arithmetic on them. Assignment
 * from a general object finds the source's class at run time and picks the matching conversion.
 * The compound operators work in place; binary plus, binary minus and scaling copy their left
 * operand and apply the compound operator to the copy. Normalizing takes the length from the dot
 * product of the vector with itself and scales through operator*=.
 */
#include "Tensor/FloatVec.h"

#include <cmath>

#include "Basic/Dot.h"
#include "Tensor/CompactVec.h"

// ================================================================ ets_FloatVec

ets_FloatVec::ets_FloatVec( const ets_Float3DVec& vecA )
{
    size( 3 );
    ( *this )[ 0 ] = vecA.xE;
    ( *this )[ 1 ] = vecA.yE;
    ( *this )[ 2 ] = vecA.zE;
}

ebs_Object& ets_FloatVec::operator=( const ebs_Object& objectA )
{
    if( const ets_FloatVec* vecL = ebs_cast< ets_FloatVec >( &objectA ) )
        assign( *vecL );
    else if( const ets_DoubleVec* doubleL = ebs_cast< ets_DoubleVec >( &objectA ) )
        import( *doubleL );
    else if( const ets_ComplexVec* complexL = ebs_cast< ets_ComplexVec >( &objectA ) )
        import( *complexL );
    else if( const ets_AbsPhaseVec* absPhaseL = ebs_cast< ets_AbsPhaseVec >( &objectA ) )
        import( *absPhaseL );
    else if( const ets_CompactVec* compactL = ebs_cast< ets_CompactVec >( &objectA ) )
        compactL->decode( *this );
    else
        conversionError( assignSignature, objectA );
    return *this;
}

ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )
{
    if( floatVecA.size() == 0 ) return *this;
    // Lets a sum start from a default vector: empty += (1, 2) gives (1, 2).
    if( size() == 0 ) return operator=( floatVecA );
    // Sizes are compared before the first element is written, so a mismatch leaves the target
    // unchanged.
    if( floatVecA.size() != size() )
        throw ert_Error( "%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                         "ets_FloatVec& ets_FloatVec::operator+=( const ets_FloatVec& floatVecA )", floatVecA.size(), size() );
    float* dstL = data();
    const float* srcL = floatVecA.data();
    for( int32 iL = 0; iL < size(); ++iL ) dstL[ iL ] += srcL[ iL ];
    return *this;
}

ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA )
{
    if( floatVecA.size() == 0 ) return *this;
    // Empty counts as zero here, so empty -= (1, 2) gives (-1, -2); the negated temporary goes to
    // the move assignment.
    if( size() == 0 ) return operator=( -floatVecA );
    if( floatVecA.size() != size() )
        throw ert_Error( "%s:\nfloatVecA.sizeE (%i) != sizeE (%i)",
                         "ets_FloatVec& ets_FloatVec::operator-=( const ets_FloatVec& floatVecA )", floatVecA.size(), size() );
    float* dstL = data();
    const float* srcL = floatVecA.data();
    for( int32 iL = 0; iL < size(); ++iL ) dstL[ iL ] -= srcL[ iL ];
    return *this;
}

ets_FloatVec& ets_FloatVec::operator*=( float factorA )
{
    for( float& vL : *this ) vL *= factorA;
    return *this;
}

ets_FloatVec& ets_FloatVec::normalize()
{
    const float lengthL = float( std::sqrt( double( ebs_dotFloat( data(), data(), size() ) ) ) );
    // Without this exit a zero vector would be scaled by infinity and turn into NaN. Otherwise (3,
    // 4) has length 5 and is scaled by 0.2 to about (0.6, 0.8).
    if( lengthL == 0 ) return *this;
    return operator*=( 1.0f / lengthL );
}

ets_FloatVec operator+( const ets_FloatVec& aA, const ets_FloatVec& bA )
{
    ets_FloatVec sumL( aA );
    sumL += bA;
    return sumL;
}

ets_FloatVec operator-( const ets_FloatVec& aA, const ets_FloatVec& bA )
{
    ets_FloatVec differenceL( aA );
    differenceL -= bA;
    return differenceL;
}

ets_FloatVec operator-( const ets_FloatVec& vecA )
{
    ets_FloatVec negatedL;
    // The result starts empty and must be sized before the indexed writes; an empty argument gives
    // an empty result.
    negatedL.size( vecA.size() );
    for( int32 iL = 0; iL < vecA.size(); ++iL ) negatedL[ iL ] = -vecA[ iL ];
    return negatedL;
}

ets_FloatVec operator*( const ets_FloatVec& vecA, float factorA )
{
    ets_FloatVec productL( vecA );
    productL *= factorA;
    return productL;
}

// ================================================================ ets_DoubleVec

ets_DoubleVec& ets_DoubleVec::operator=( const ebs_ComplexArr& arrA )
{
    // The cast selects the base's object overload, and the qualified name bypasses this class's
    // own object assignment, whose check accepts only the vector classes. A plain ebs_ComplexArr
    // therefore gets past that check.
    ebs_DoubleArr::operator=( static_cast< const ebs_Object& >( arrA ) );
    return *this;
}

ets_DoubleVec& ets_DoubleVec::operator=( const ebs_AbsPhaseArr& arrA )
{
    ebs_DoubleArr::operator=( static_cast< const ebs_Object& >( arrA ) );
    return *this;
}

ebs_Object& ets_DoubleVec::operator=( const ebs_Object& objectA )
{
    // The double array converts each of the accepted classes.
    if( ebs_cast< ets_DoubleVec >( &objectA ) == nullptr && ebs_cast< ets_FloatVec >( &objectA ) == nullptr &&
        ebs_cast< ets_ComplexVec >( &objectA ) == nullptr && ebs_cast< ets_AbsPhaseVec >( &objectA ) == nullptr )
        conversionError( assignSignature, objectA );
    // Qualified, because a virtual call would come back to this method and recurse without end.
    return ebs_DoubleArr::operator=( objectA );
}

ets_DoubleVec& ets_DoubleVec::operator*=( double factorA )
{
    for( double& vL : *this ) vL *= factorA;
    return *this;
}

ets_DoubleVec& ets_DoubleVec::normalize()
{
    const double lengthL = std::sqrt( ebs_dotDouble( data(), data(), size() ) );
    if( lengthL == 0 ) return *this;
    return operator*=( 1.0 / lengthL );
}
