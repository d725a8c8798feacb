#ifndef ETS_VEC_ARR_H
#define ETS_VEC_ARR_H

#include "Basic/InStream.h"
#include "Basic/Object.h"
#include "Basic/OutStream.h"
#include "Basic/StreamLimits.h"
#include "Basic/TmplArr.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/Line.h"
#include "Tensor/Points.h"
#include "Tensor/Rect.h"
#include "Tensor/SmallMat.h"

// Reads countA elements into arrA, calling readA( element, index ) for each.
// The count is outside input: a negative one, or one whose elements (each
// at least minBytesA bytes) cannot be in what the stream has left, is the
// stream's parse error before anything is allocated. When the stream cannot
// tell its length the array grows while it is read, so the memory taken
// follows the bytes actually there. A failed element read leaves the
// elements read before it.
template< class T, class Read >
void ets_readElements( esm_InStream& inA, ert_TmplArr< T >& arrA, int32 countA, int64 minBytesA,
                       const char* signatureA, Read readA )
{
    esm_checkCount( inA, countA, minBytesA, signatureA );
    constexpr int32 firstBlockL = int32( 65536 / sizeof( T ) ) > 0 ? int32( 65536 / sizeof( T ) ) : 1;
    arrA.size( inA.bytesLeft() >= 0 || countA < firstBlockL ? countA : firstBlockL );
    int32 doneL = 0;
    try
    {
        for( ; doneL < countA; ++doneL )
        {
            if( doneL == arrA.size() ) arrA.size( doneL <= countA - doneL ? 2 * doneL : countA, true );
            readA( arrA[ doneL ], doneL );
        }
    }
    catch( ... )
    {
        arrA.size( doneL, true );
        throw;
    }
}

// The counted list form: text "size = " n, openA, the elements separated by
// separatorA, and closeA; binary the int32 count and the elements. Elements
// go through their stream operators.
template< class T >
void ets_writeCounted( esm_OutStream& outA, const ert_TmplArr< T >& arrA, const char* openA, const char* separatorA,
                       const char* closeA )
{
    const int32 nL = arrA.size();
    if( !outA.ascii() )
    {
        outA.write( nL );
        for( const T& elementL : arrA ) outA << elementL;
        return;
    }
    outA.write( "size = " );
    outA.write( nL );
    outA.write( openA );
    for( int32 iL = 0; iL < nL; ++iL )
    {
        if( iL > 0 ) outA.write( separatorA );
        outA << arrA[ iL ];
    }
    outA.write( closeA );
}

// Reads that form from the count on (whatever introduces the count is read
// by the caller): text n "(" elements separated by "," ")", binary the count
// and the elements; the count is checked as by ets_readElements.
template< class T >
void ets_readCounted( esm_InStream& inA, ert_TmplArr< T >& arrA, int64 minBytesA, const char* signatureA )
{
    const int32 nL = esm_readSize( inA, "count", signatureA );
    if( inA.ascii() ) inA.expect( "(" );
    ets_readElements( inA, arrA, nL, minBytesA, signatureA, [ &inA ]( T& elementA, int32 indexA ) {
        if( indexA > 0 && inA.ascii() ) inA.expect( "," );
        inA >> elementA;
    } );
    if( inA.ascii() ) inA.expect( ")" );
}

// The fields of every affine map after its class header (and version):
// text "mat = " and the matrix, a line feed, "vec = " and the vector, a line
// feed; binary the matrix and the vector. Each goes through its own stream
// operator (objects with their headers, points as raw coordinates).
template< class M, class V >
void ets_writeAffine( esm_OutStream& outA, const M& matA, const V& vecA )
{
    if( outA.ascii() ) outA.write( "mat = " );
    outA << matA;
    if( outA.ascii() ) outA.write( "\nvec = " );
    outA << vecA;
    if( outA.ascii() ) outA.write( "\n" );
}

template< class M, class V >
void ets_readAffine( esm_InStream& inA, M& matA, V& vecA )
{
    if( inA.ascii() ) inA.expect( "mat =" );
    inA >> matA;
    if( inA.ascii() ) inA.expect( "vec =" );
    inA >> vecA;
}

// The point and matrix arrays: the array part first, the object part
// second. Stored as the class header (no version), then
// - text "size = " n " ( " the points separated by ", " " )" (matrices: see
//   ets_Float3DMatArr);
// - binary the int32 count and the points' raw coordinates.
// An empty array is "size = 0 (  )" and reads back empty. Derived names its
// closing mark (closeMark) and its reader's signature (readSignature).
template< class Derived, class T, auto IdA >
class ets_PointArrBase : public ert_TmplArr< T >, public ebs_Class< Derived, IdA >
{
public:
    typedef T ElementType;

    // Resizes to the source's size without keeping and copies every element.
    Derived& operator=( const ert_TmplArr< T >& arrA )
    {
        ert_TmplArr< T >::operator=( arrA );
        return static_cast< Derived& >( *this );
    }
    using ebs_Class< Derived, IdA >::operator=;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    // The class header, "size =" and the points.
    esm_InStream& read( esm_InStream& inA ) override;
    // Releases the elements.
    void free() override { this->release(); }

    // Same size and every element equal by the element's own equality
    // (tolerant for float points and matrices, exact for integer points).
    bool sameElements( const Derived& arrA ) const
    {
        if( this->size() != arrA.size() ) return false;
        for( int32 iL = 0; iL < this->size(); ++iL )
            if( !( ( *this )[ iL ] == arrA[ iL ] ) ) return false;
        return true;
    }

protected:
    ets_PointArrBase() = default;
    ets_PointArrBase( const ets_PointArrBase& ) = default;
    ets_PointArrBase& operator=( const ets_PointArrBase& ) = default;
};

class ets_Float2DVecArr : public ets_PointArrBase< ets_Float2DVecArr, ets_Float2DVec, ets_ID_FLOAT_2D_VEC_ARR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Float2DVecArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ets_Float2DVecArr::read( esm_InStream& inA )";
    static constexpr const char* closeMark = " )";
    using ets_PointArrBase::operator=;

    ets_Float2DVecArr() = default;
    ets_Float2DVecArr( const ets_Float2DVecArr& ) = default;
    ets_Float2DVecArr& operator=( const ets_Float2DVecArr& ) = default;

    // Copies a 2D point array; converts an integer one (int32 to float);
    // takes (x, y) of every point of a 3D one; anything else raises.
    ebs_Object& operator=( const ebs_Object& objectA ) override;
};

// The text form ends with a line feed.
class ets_Float3DVecArr : public ets_PointArrBase< ets_Float3DVecArr, ets_Float3DVec, ets_ID_FLOAT_3D_VEC_ARR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Float3DVecArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ets_Float3DVecArr::read( esm_InStream& inA )";
    static constexpr const char* closeMark = " )\n";
    using ets_PointArrBase::operator=;

    ets_Float3DVecArr() = default;
    ets_Float3DVecArr( const ets_Float3DVecArr& ) = default;
    ets_Float3DVecArr& operator=( const ets_Float3DVecArr& ) = default;
};

// Also reads the legacy forms without class header: text starting with
// "Int2DVec array size = ", binary starting with an int32 0.
class ets_Int2DVecArr : public ets_PointArrBase< ets_Int2DVecArr, ets_Int2DVec, ets_ID_INT_2D_VEC_ARR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Int2DVecArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ets_Int2DVecArr::read( esm_InStream& inA )";
    static constexpr const char* closeMark = " )";
    using ets_PointArrBase::operator=;

    ets_Int2DVecArr() = default;
    ets_Int2DVecArr( const ets_Int2DVecArr& ) = default;
    ets_Int2DVecArr& operator=( const ets_Int2DVecArr& ) = default;

    esm_InStream& read( esm_InStream& inA ) override;
};

// Also reads the legacy forms: text "Int3DVec array size = ", binary int32 0.
class ets_Int3DVecArr : public ets_PointArrBase< ets_Int3DVecArr, ets_Int3DVec, ets_ID_INT_3D_VEC_ARR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Int3DVecArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ets_Int3DVecArr::read( esm_InStream& inA )";
    static constexpr const char* closeMark = " )";
    using ets_PointArrBase::operator=;

    ets_Int3DVecArr() = default;
    ets_Int3DVecArr( const ets_Int3DVecArr& ) = default;
    ets_Int3DVecArr& operator=( const ets_Int3DVecArr& ) = default;

    esm_InStream& read( esm_InStream& inA ) override;
};

// 3x3 matrices stored as complete objects: text "size = " n, a line feed,
// then each matrix and a line feed; binary the count and the matrices.
class ets_Float3DMatArr : public ets_PointArrBase< ets_Float3DMatArr, ets_Float3DMat, ets_ID_FLOAT_3D_MAT_ARR >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Float3DMatArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ets_Float3DMatArr::read( esm_InStream& inA )";
    static constexpr const char* closeMark = "";
    using ets_PointArrBase::operator=;

    ets_Float3DMatArr() = default;
    ets_Float3DMatArr( const ets_Float3DMatArr& ) = default;
    ets_Float3DMatArr& operator=( const ets_Float3DMatArr& ) = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
};

// The arrays are instantiated once, in VecArr.cpp.
extern template class ets_PointArrBase< ets_Float2DVecArr, ets_Float2DVec, ets_ID_FLOAT_2D_VEC_ARR >;
extern template class ets_PointArrBase< ets_Float3DVecArr, ets_Float3DVec, ets_ID_FLOAT_3D_VEC_ARR >;
extern template class ets_PointArrBase< ets_Int2DVecArr, ets_Int2DVec, ets_ID_INT_2D_VEC_ARR >;
extern template class ets_PointArrBase< ets_Int3DVecArr, ets_Int3DVec, ets_ID_INT_3D_VEC_ARR >;
extern template class ets_PointArrBase< ets_Float3DMatArr, ets_Float3DMat, ets_ID_FLOAT_3D_MAT_ARR >;

// Polygons: point arrays under their own class ids, assigned like their base
// arrays. Not created by id.
class ets_FloatPolygon : public ebs_Class< ets_FloatPolygon, ets_ID_FLOAT_POLYGON, ets_Float2DVecArr >
{
public:
    static constexpr const char* assignSignature = ets_Float2DVecArr::assignSignature;
    using ets_Float2DVecArr::operator=;

    ets_FloatPolygon() = default;
    ets_FloatPolygon( const ets_FloatPolygon& ) = default;
    ets_FloatPolygon& operator=( const ets_FloatPolygon& ) = default;

    ebs_Object& operator=( const ebs_Object& objectA ) override { return ets_Float2DVecArr::operator=( objectA ); }
};

class ets_IntPolygon : public ebs_Class< ets_IntPolygon, ets_ID_INT_POLYGON, ets_Int2DVecArr >
{
public:
    static constexpr const char* assignSignature = ets_Int2DVecArr::assignSignature;
    using ets_Int2DVecArr::operator=;

    ets_IntPolygon() = default;
    ets_IntPolygon( const ets_IntPolygon& ) = default;
    ets_IntPolygon& operator=( const ets_IntPolygon& ) = default;

    ebs_Object& operator=( const ebs_Object& objectA ) override { return ets_Int2DVecArr::operator=( objectA ); }
};

// Plain arrays without class id or stored form.
typedef ert_TmplArr< ets_IntRect > ets_IntRectArr;
typedef ert_TmplArr< ets_Double2DVec > ets_Double2DVecArr;
typedef ert_TmplArr< ets_Line > ets_LineArr;

#endif
