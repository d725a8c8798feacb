/*
 * Converts, stores and combines axis-aligned rectangles with integer or float corners. Object
 * assignment tries the source classes one after another by cast and raises a conversion error when
 * none fits. Both plain rectangle classes store themselves as the class header followed by the
 * corners, and share writeCorners and readCorners so that the two directions keep one format. The
 * wrapper class adds a header of its own and leaves the rest to the rectangle inside it.
 */
#include "Tensor/Rect.h"

#include "Basic/Functions.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

template< class P >
void writeCorners( esm_OutStream& outA, const P& vecMinA, const P& vecMaxA )
{
    if( outA.ascii() ) outA.write( "vecMin = " );
    outA << vecMinA;
    if( outA.ascii() ) outA.write( " vecMax = " );
    outA << vecMaxA;
    if( outA.ascii() ) outA.write( " " );
}

// Both corners or neither: the rectangle keeps its state when a read fails.
template< class P >
void readCorners( esm_InStream& inA, P& vecMinA, P& vecMaxA )
{
    P minL;
    P maxL;
    // The expected words leave out the blanks that writeCorners puts around them; the words
    // themselves and their order must stay the same in both functions.
    if( inA.ascii() ) inA.expect( "vecMin =" );
    inA >> minL;
    if( inA.ascii() ) inA.expect( "vecMax =" );
    inA >> maxL;
    vecMinA = minL;
    vecMaxA = maxL;
}

template< class T >
T smaller( T aA, T bA )
{
    return aA < bA ? aA : bA;
}

template< class T >
T larger( T aA, T bA )
{
    return aA > bA ? aA : bA;
}

} // namespace

// ================================================================ ets_IntRect

ets_IntRect::ets_IntRect( const ets_FloatRect& rectA )
    : vecMinE( ebs_toInt32( rectA.vecMinE.xE ), ebs_toInt32( rectA.vecMinE.yE ) ),
      vecMaxE( ebs_toInt32( rectA.vecMaxE.xE ), ebs_toInt32( rectA.vecMaxE.yE ) )
{
}

ebs_Object& ets_IntRect::operator=( const ebs_Object& objectA )
{
    // The exact class is tried first, so an integer source is copied without any conversion.
    if( const ets_IntRect* rectL = ebs_cast< ets_IntRect >( &objectA ) ) return operator=( *rectL );
    const ets_FloatRect* floatL = ebs_cast< ets_FloatRect >( &objectA );
    // conversionError has to leave by an exception, because the next line dereferences floatL.
    if( floatL == nullptr ) conversionError( assignSignature, objectA );
    // Goes through the truncating constructor: a corner at 2.9 becomes 2 and one at -2.9 becomes
    // -2.
    return operator=( ets_IntRect( *floatL ) );
}

esm_OutStream& ets_IntRect::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writeCorners( outA, vecMinE, vecMaxE );
    return outA;
}

esm_InStream& ets_IntRect::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    readCorners( inA, vecMinE, vecMaxE );
    return inA;
}

ets_IntRect& ets_IntRect::set( int32 minXA, int32 minYA, int32 maxXA, int32 maxYA )
{
    vecMinE = ets_Int2DVec( minXA, minYA );
    vecMaxE = ets_Int2DVec( maxXA, maxYA );
    return *this;
}

// The corners are copied one after the other, so vecMaxA must not refer to this rectangle's own
// vecMinE, which is overwritten first.
ets_IntRect& ets_IntRect::set( const ets_Int2DVec& vecMinA, const ets_Int2DVec& vecMaxA )
{
    vecMinE = vecMinA;
    vecMaxE = vecMaxA;
    return *this;
}

ets_IntRect& ets_IntRect::intersection( const ets_IntRect& aA, const ets_IntRect& bA )
{
    // All four results are held in locals before set stores them, so aA or bA may be this
    // rectangle itself.
    const int32 minXL = larger( aA.vecMinE.xE, bA.vecMinE.xE );
    const int32 minYL = larger( aA.vecMinE.yE, bA.vecMinE.yE );
    // Raising the maximum to the minimum gives disjoint inputs a zero size: x ranges 0 to 4 and 6
    // to 9 give minimum 6 and maximum 4, which is lifted to 6.
    const int32 maxXL = larger( minXL, smaller( aA.vecMaxE.xE, bA.vecMaxE.xE ) );
    const int32 maxYL = larger( minYL, smaller( aA.vecMaxE.yE, bA.vecMaxE.yE ) );
    return set( minXL, minYL, maxXL, maxYL );
}

ets_IntRect& ets_IntRect::unite( const ets_IntRect& aA, const ets_IntRect& bA )
{
    // An empty input still counts: uniting 0, 0, 0, 0 with 5, 5, 8, 8 gives 0, 0, 8, 8.
    return set( smaller( aA.vecMinE.xE, bA.vecMinE.xE ), smaller( aA.vecMinE.yE, bA.vecMinE.yE ),
                larger( aA.vecMaxE.xE, bA.vecMaxE.xE ), larger( aA.vecMaxE.yE, bA.vecMaxE.yE ) );
}

// ================================================================ ets_FloatRect

ets_FloatRect::ets_FloatRect( const ets_Float2DVec& centerA, float widthA, float heightA )
    : vecMinE( float( double( centerA.xE ) - double( widthA ) / 2 ), float( double( centerA.yE ) - double( heightA ) / 2 ) ),
      vecMaxE( float( double( centerA.xE ) + double( widthA ) / 2 ), float( double( centerA.yE ) + double( heightA ) / 2 ) )
{
}

ebs_Object& ets_FloatRect::operator=( const ebs_Object& objectA )
{
    if( const ets_FloatRect* rectL = ebs_cast< ets_FloatRect >( &objectA ) ) return operator=( *rectL );
    if( const ets_IntRect* intL = ebs_cast< ets_IntRect >( &objectA ) )
    {
        // A float has 24 significant bits, so large integer coordinates can be rounded: 16777217
        // becomes 16777216.
        vecMinE = intL->vecMinE;
        vecMaxE = intL->vecMaxE;
        return *this;
    }
    const ets_FloatRectObj* objL = ebs_cast< ets_FloatRectObj >( &objectA );
    if( objL == nullptr ) conversionError( assignSignature, objectA );
    return operator=( objL->rectE );
}

esm_OutStream& ets_FloatRect::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    return writeFields( outA );
}

esm_InStream& ets_FloatRect::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    return readFields( inA );
}

esm_OutStream& ets_FloatRect::writeFields( esm_OutStream& outA ) const
{
    writeCorners( outA, vecMinE, vecMaxE );
    return outA;
}

esm_InStream& ets_FloatRect::readFields( esm_InStream& inA )
{
    readCorners( inA, vecMinE, vecMaxE );
    return inA;
}

// ================================================================ ets_FloatRectObj

esm_OutStream& ets_FloatRectObj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    // Streams the whole rectangle instead of calling writeFields, so a second class header
    // precedes the corners; read relies on it.
    return outA << rectE;
}

esm_InStream& ets_FloatRectObj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    return inA >> rectE;
}
