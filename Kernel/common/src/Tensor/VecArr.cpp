/*
 * Reads and writes the point and matrix arrays and converts other point arrays to 2D float points.
 * The shared template handles the class header and passes the counted list to the helpers in the
 * header file. The integer arrays replace only the reading of the head, so that older data still
 * loads, and the matrix array replaces both directions because its elements have no brackets or
 * commas around them. In each reader the stream must stand at the count before the elements are
 * read.
 */
#include "Tensor/VecArr.h"

#include <type_traits>

namespace
{

// The fewest bytes one stored element takes: text "(0,0)" or "(0,0,0)",
// binary the raw 4-byte coordinates; a matrix may come without its class
// header.
template< class T >
int64 elementBytes( const esm_InStream& inA )
{
    // The result must stay a lower bound: ets_readElements rejects a count whose elements would
    // need more bytes than the stream has left, so too large a value would refuse valid input.
    if constexpr( std::is_same_v< T, ets_Float3DMat > )
    {
        return inA.ascii() ? 25 : 36;
    }
    else
    {
        constexpr int64 dimensionsL = std::is_same_v< T, ets_Float3DVec > || std::is_same_v< T, ets_Int3DVec > ? 3 : 2;
        // For three dimensions text needs 2 * 3 + 1 = 7 characters (three digits, two commas, two
        // parentheses) and binary 4 * 3 = 12 bytes.
        return inA.ascii() ? 2 * dimensionsL + 1 : 4 * dimensionsL;
    }
}

// The class header and "size =", or the legacy form without header: text
// legacyA ("Int2DVec array size ="), binary a leading int32 0.
void readIntArrHead( esm_InStream& inA, ebs_Object& arrA, const char* legacyWordA, const char* legacyA )
{
    if( inA.ascii() )
    {
        if( inA.lookAhead( legacyWordA ) )
        {
            inA.expect( legacyA );
            return;
        }
        // The qualified call reads just the object part. A virtual call would enter the array's
        // own read, which calls this function again.
        arrA.ebs_Object::read( inA );
        inA.expect( "size =" );
        return;
    }
    // Looks at up to four bytes and puts them back last first, so the stream is as before. With
    // fewer than four bytes left nL stays below 4 and the normal header read follows.
    uint8 bytesL[ 4 ];
    int32 nL = 0;
    for( int32 cL = 0; nL < 4 && ( cL = inA.getOrEnd() ) >= 0; ) bytesL[ nL++ ] = uint8( cL );
    for( int32 iL = nL; iL > 0; --iL ) inA.putBack( bytesL[ iL - 1 ] );
    // The OR is 0 only if all four bytes are 0, which holds in either byte order. The zero is then
    // consumed, leaving the stream at the count.
    if( nL == 4 && ( bytesL[ 0 ] | bytesL[ 1 ] | bytesL[ 2 ] | bytesL[ 3 ] ) == 0 )
    {
        int32 zeroL = 0;
        inA.read( zeroL );
        return;
    }
    arrA.ebs_Object::read( inA );
}

} // namespace

// ================================================================ ets_PointArrBase

template< class D, class T, auto IdA >
esm_OutStream& ets_PointArrBase< D, T, IdA >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ets_writeCounted( outA, *this, " ( ", ", ", D::closeMark );
    return outA;
}

template< class D, class T, auto IdA >
esm_InStream& ets_PointArrBase< D, T, IdA >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() ) inA.expect( "size =" );
    ets_readCounted( inA, *this, elementBytes< T >( inA ), D::readSignature );
    return inA;
}

// The header declares these instantiations extern and the bodies of write and read are visible
// only here, so a new array type needs a line in both places.
template class ets_PointArrBase< ets_Float2DVecArr, ets_Float2DVec, ets_ID_FLOAT_2D_VEC_ARR >;
template class ets_PointArrBase< ets_Float3DVecArr, ets_Float3DVec, ets_ID_FLOAT_3D_VEC_ARR >;
template class ets_PointArrBase< ets_Int2DVecArr, ets_Int2DVec, ets_ID_INT_2D_VEC_ARR >;
template class ets_PointArrBase< ets_Int3DVecArr, ets_Int3DVec, ets_ID_INT_3D_VEC_ARR >;
template class ets_PointArrBase< ets_Float3DMatArr, ets_Float3DMat, ets_ID_FLOAT_3D_MAT_ARR >;

// ================================================================ ets_Float2DVecArr

ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA )
{
    if( const ets_Float2DVecArr* arrL = ebs_cast< ets_Float2DVecArr >( &objectA ) ) return operator=( *arrL );
    if( const ets_Int2DVecArr* intL = ebs_cast< ets_Int2DVecArr >( &objectA ) )
    {
        // Sizing comes first, since the loop takes its bound from this array's new size.
        size( intL->size() );
        for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = ( *intL )[ iL ];
        return *this;
    }
    const ets_Float3DVecArr* arr3L = ebs_cast< ets_Float3DVecArr >( &objectA );
    // conversionError raises, so arr3L is not null below.
    if( arr3L == nullptr ) conversionError( assignSignature, objectA );
    size( arr3L->size() );
    // The z coordinate is dropped: (1, 2, 3) becomes (1, 2).
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = ets_Float2DVec( ( *arr3L )[ iL ].xE, ( *arr3L )[ iL ].yE );
    return *this;
}

// ================================================================ ets_Int2DVecArr

esm_InStream& ets_Int2DVecArr::read( esm_InStream& inA )
{
    readIntArrHead( inA, *this, "Int2DVec", "Int2DVec array size =" );
    ets_readCounted( inA, *this, elementBytes< ets_Int2DVec >( inA ), readSignature );
    return inA;
}

// ================================================================ ets_Int3DVecArr

esm_InStream& ets_Int3DVecArr::read( esm_InStream& inA )
{
    readIntArrHead( inA, *this, "Int3DVec", "Int3DVec array size =" );
    ets_readCounted( inA, *this, elementBytes< ets_Int3DVec >( inA ), readSignature );
    return inA;
}

// ================================================================ ets_Float3DMatArr

esm_OutStream& ets_Float3DMatArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    if( outA.ascii() )
    {
        outA.write( "size = " );
        outA.write( size() );
        outA.write( "\n" );
    }
    else
    {
        outA.write( size() );
    }
    // A matrix is written as a complete object, and in text a line feed ends each one in place of
    // a separator.
    for( const ets_Float3DMat& matL : *this )
    {
        outA << matL;
        if( outA.ascii() ) outA.write( "\n" );
    }
    return outA;
}

esm_InStream& ets_Float3DMatArr::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() ) inA.expect( "size =" );
    // Calls ets_readElements directly, because ets_readCounted would expect "(" and "," in text,
    // which write does not produce here.
    const int32 nL = esm_readSize( inA, "count", readSignature );
    ets_readElements( inA, *this, nL, elementBytes< ets_Float3DMat >( inA ), readSignature,
                      [ &inA ]( ets_Float3DMat& matA, int32 ) { inA >> matA; } );
    return inA;
}
