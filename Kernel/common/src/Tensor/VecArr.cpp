#include "Tensor/VecArr.h"

#include "Basic/OutStream.h"

namespace
{

// The fewest bytes one stored element takes: text "(0,0)" and the like,
// binary the raw coordinates.
template< class T >
struct ElementBytes;
template<>
struct ElementBytes< ets_Float2DVec >
{
    static constexpr int64 text = 5, binary = 8;
};
template<>
struct ElementBytes< ets_Float3DVec >
{
    static constexpr int64 text = 7, binary = 12;
};
template<>
struct ElementBytes< ets_Int2DVec >
{
    static constexpr int64 text = 5, binary = 8;
};
template<>
struct ElementBytes< ets_Int3DVec >
{
    static constexpr int64 text = 7, binary = 12;
};
// A matrix may come without its class header.
template<>
struct ElementBytes< ets_Float3DMat >
{
    static constexpr int64 text = 25, binary = 36;
};

template< class T >
int64 elementBytes( const esm_InStream& inA )
{
    return inA.ascii() ? ElementBytes< T >::text : ElementBytes< T >::binary;
}

// "size = " n " ( " p ", " p " )" and then endA; binary n and the points.
template< class T >
void writePoints( esm_OutStream& outA, const ert_TmplArr< T >& arrA, const char* endA )
{
    const int32 nL = arrA.size();
    if( !outA.ascii() )
    {
        outA.write( nL );
        for( const T& pointL : arrA ) outA << pointL;
        return;
    }
    outA.write( "size = " );
    outA.write( nL );
    outA.write( " ( " );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        if( iL > 0 ) outA.write( ", " );
        outA << arrA[ iL ];
    }
    outA.write( " )" );
    outA.write( endA );
}

// n "(" p "," p ")" in text (after whatever introduces the count); binary n
// and the points.
template< class T >
void readPoints( esm_InStream& inA, ert_TmplArr< T >& arrA, const char* signatureA )
{
    int32 nL = 0;
    inA.read( nL );
    if( inA.ascii() ) inA.expect( "(" );
    ets_readElements( inA, arrA, nL, elementBytes< T >( inA ), signatureA, [ &inA ]( T& pointA, int32 indexA ) {
        if( indexA > 0 && inA.ascii() ) inA.expect( "," );
        inA >> pointA;
    } );
    if( inA.ascii() ) inA.expect( ")" );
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
        arrA.ebs_Object::read( inA );
        inA.expect( "size =" );
        return;
    }
    uint8 bytesL[ 4 ];
    int32 nL = 0;
    for( int32 cL = 0; nL < 4 && ( cL = inA.getOrEnd() ) >= 0; ) bytesL[ nL++ ] = uint8( cL );
    for( int32 iL = nL; iL > 0; --iL ) inA.putBack( bytesL[ iL - 1 ] );
    if( nL == 4 && ( bytesL[ 0 ] | bytesL[ 1 ] | bytesL[ 2 ] | bytesL[ 3 ] ) == 0 )
    {
        int32 zeroL = 0;
        inA.read( zeroL );
        return;
    }
    arrA.ebs_Object::read( inA );
}

} // namespace

// ================================================================ ets_Float2DVecArr

ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA )
{
    if( const ets_Float2DVecArr* arrL = ebs_cast< ets_Float2DVecArr >( &objectA ) ) return operator=( *arrL );
    if( const ets_Int2DVecArr* intL = ebs_cast< ets_Int2DVecArr >( &objectA ) )
    {
        size( intL->size() );
        for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = ( *intL )[ iL ];
        return *this;
    }
    const ets_Float3DVecArr* arr3L = ebs_cast< ets_Float3DVecArr >( &objectA );
    if( arr3L == nullptr ) conversionError( assignSignature, objectA );
    size( arr3L->size() );
    for( int32 iL = 0; iL < size(); ++iL ) ( *this )[ iL ] = ets_Float2DVec( ( *arr3L )[ iL ].xE, ( *arr3L )[ iL ].yE );
    return *this;
}

esm_OutStream& ets_Float2DVecArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writePoints( outA, *this, "" );
    return outA;
}

esm_InStream& ets_Float2DVecArr::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() ) inA.expect( "size =" );
    readPoints( inA, *this, "esm_InStream& ets_Float2DVecArr::read( esm_InStream& inA )" );
    return inA;
}

// ================================================================ ets_Float3DVecArr

esm_OutStream& ets_Float3DVecArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writePoints( outA, *this, "\n" );
    return outA;
}

esm_InStream& ets_Float3DVecArr::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() ) inA.expect( "size =" );
    readPoints( inA, *this, "esm_InStream& ets_Float3DVecArr::read( esm_InStream& inA )" );
    return inA;
}

// ================================================================ ets_Int2DVecArr

esm_OutStream& ets_Int2DVecArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writePoints( outA, *this, "" );
    return outA;
}

esm_InStream& ets_Int2DVecArr::read( esm_InStream& inA )
{
    readIntArrHead( inA, *this, "Int2DVec", "Int2DVec array size =" );
    readPoints( inA, *this, "esm_InStream& ets_Int2DVecArr::read( esm_InStream& inA )" );
    return inA;
}

// ================================================================ ets_Int3DVecArr

esm_OutStream& ets_Int3DVecArr::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    writePoints( outA, *this, "" );
    return outA;
}

esm_InStream& ets_Int3DVecArr::read( esm_InStream& inA )
{
    readIntArrHead( inA, *this, "Int3DVec", "Int3DVec array size =" );
    readPoints( inA, *this, "esm_InStream& ets_Int3DVecArr::read( esm_InStream& inA )" );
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
    int32 nL = 0;
    inA.read( nL );
    ets_readElements( inA, *this, nL, elementBytes< ets_Float3DMat >( inA ),
                      "esm_InStream& ets_Float3DMatArr::read( esm_InStream& inA )",
                      [ &inA ]( ets_Float3DMat& matA, int32 ) { inA >> matA; } );
    return inA;
}
