/*
 * Converts the affine fit kinds to names and back, and carries out the 2D and 3D affine maps:
 * assignment across dimensions, comparison, streaming, application and, in 2D, inversion and
 * composition. Each map is a matrix and a vector that belong together, so methods that change one
 * must adjust the other to match. Object-typed assignment chooses the conversion at run time,
 * trying the map's own class first and then the other dimension. Streaming puts the object header
 * before the numbers, and reading follows the same order.
 */
#include "Tensor/Alt.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/VecArr.h"

namespace
{

// Entry i names the enumerator with value i + 1, so the order must follow ets_AltType.
const char* const altTypeNamesS[] = { "ets_IDENTITY", "ets_TRANS",         "ets_TRANS_SCALE",
                                      "ets_RIGID",    "ets_LINEAR",        "ets_TRANS_SCALE_XYZ",
                                      "ets_RIGID_MIRROR", "ets_RIGID_L2", "ets_RIGID_MIRROR_L2" };
constexpr int32 altTypeCount = int32( sizeof( altTypeNamesS ) / sizeof( altTypeNamesS[ 0 ] ) );

} // namespace

// ================================================================ ets_AltType

ets_AltType ets_altType( ebs_String stringA )
{
    // The value is the index plus one: "ets_RIGID" is found at index 3 and gives 4.
    for( int32 iL = 0; iL < altTypeCount; ++iL )
        if( stringA == altTypeNamesS[ iL ] ) return ets_AltType( iL + 1 );
    throw ert_Error( "ets_AltType ets_altType( ebs_String stringA ): invalid string '%s'", stringA.cStr() );
}

ebs_String ets_string( ets_AltType altTypeA )
{
    // Checked before the table is indexed: 0 would read entry -1 and 10 would read entry 9, both
    // outside the nine names.
    if( altTypeA < 1 || altTypeA > altTypeCount )
        throw ert_Error( "ebs_String ets_string( ets_AltType altTypeA ): invalid type number '%i'", int32( altTypeA ) );
    return ebs_String( altTypeNamesS[ altTypeA - 1 ] );
}

esm_OutStream& operator<<( esm_OutStream& outA, ets_AltType altTypeA )
{
    ets_string( altTypeA ).writePlain( outA );
    return outA;
}

esm_InStream& operator>>( esm_InStream& inA, ets_AltType& altTypeA )
{
    ebs_String wordL;
    wordL.readWord( inA );
    // The conversion comes before the assignment, so an unknown word raises and leaves altTypeA as
    // it was.
    altTypeA = ets_altType( wordL );
    return inA;
}

// ================================================================ ets_Float2DAlt

ets_Float2DAlt::ets_Float2DAlt( const ets_Float2DVec& vecA, const ets_Float2DMat& matA ) : matE( matA ), vecE( vecA ) {}

ets_Float2DAlt& ets_Float2DAlt::operator=( const ets_Float2DAlt& altA )
{
    if( this == &altA ) return *this;
    matE = altA.matE;
    vecE = altA.vecE;
    return *this;
}

ebs_Object& ets_Float2DAlt::operator=( const ebs_Object& objectA )
{
    if( const ets_Float2DAlt* altL = ebs_cast< ets_Float2DAlt >( &objectA ) ) return operator=( *altL );
    const ets_Float3DAlt* alt3L = ebs_cast< ets_Float3DAlt >( &objectA );
    // The error is raised here, so alt3L is not null below.
    if( alt3L == nullptr ) conversionError( assignSignature, objectA );
    const ets_Float3DMat& mL = alt3L->matE;
    matE = ets_Float2DMat( mL.xxE, mL.xyE, mL.yxE, mL.yyE );
    vecE = ets_Float2DVec( alt3L->vecE.xE, alt3L->vecE.yE );
    return *this;
}

ets_VectorMap2D& ets_Float2DAlt::operator=( const ets_VectorMap2D& mapA )
{
    copy( mapA );
    return *this;
}

bool ets_Float2DAlt::operator==( const ebs_Object& objectA ) const
{
    if( objectA.classId().id() != classId().id() ) return false;
    const ets_Float2DAlt* altL = ebs_cast< ets_Float2DAlt >( &objectA );
    return altL != nullptr && vecE == altL->vecE && matE == altL->matE;
}

esm_OutStream& ets_Float2DAlt::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ets_writeAffine( outA, matE, vecE );
    return outA;
}

esm_InStream& ets_Float2DAlt::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ets_readAffine( inA, matE, vecE );
    return inA;
}

ets_Float2DVec ets_Float2DAlt::map( const ets_Float2DVec& inVecA ) const
{
    return ets_Float2DVec( vecE.xE + matE.xxE * inVecA.xE + matE.xyE * inVecA.yE,
                           vecE.yE + matE.yxE * inVecA.xE + matE.yyE * inVecA.yE );
}

const ets_VectorMap2D& ets_Float2DAlt::map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const
{
    matE.map( inVecA, outVecA );
    outVecA += vecE;
    return *this;
}

ets_Float2DAlt& ets_Float2DAlt::setIdentity()
{
    matE.setIdentity();
    vecE = ets_Float2DVec();
    return *this;
}

ets_Float2DAlt& ets_Float2DAlt::invert()
{
    matE.invert();
    // Solving out = mat in + vec for in gives mat' out - mat' vec. The old vector is copied
    // because the first assignment overwrites the x that the second still needs. With mat = 2 *
    // identity and vec = (4, 6), mat' is 0.5 * identity and the new vec is (-2, -3).
    const ets_Float2DVec vL = vecE;
    vecE.xE = -( matE.xxE * vL.xE + matE.xyE * vL.yE );
    vecE.yE = -( matE.yxE * vL.xE + matE.yyE * vL.yE );
    return *this;
}

ets_Float2DAlt ets_Float2DAlt::operator*( const ets_Float2DAlt& altA ) const
{
    ets_Float2DAlt productL;
    productL.matE = matE * altA.matE;
    // Mapping altA's vector through this whole map gives both terms at once: if this map doubles
    // and shifts by (1, 0) and altA shifts by (3, 0), the product's vector is (7, 0).
    map( altA.vecE, productL.vecE );
    return productL;
}

// ================================================================ ets_Float3DAlt

ets_Float3DAlt::ets_Float3DAlt( const ets_Float2DAlt& altA )
{
    set( altA );
}

ets_Float3DAlt& ets_Float3DAlt::operator=( const ets_Float3DAlt& altA )
{
    if( this == &altA ) return *this;
    matE = altA.matE;
    vecE = altA.vecE;
    return *this;
}

// Unlike set, this leaves the z row, the z column and vec z alone. Assigned to a default 3D map it
// leaves zz at 0, so z maps to 0 instead of passing through.
ets_Float3DAlt& ets_Float3DAlt::operator=( const ets_Float2DAlt& altA )
{
    matE.xxE = altA.matE.xxE;
    matE.xyE = altA.matE.xyE;
    matE.yxE = altA.matE.yxE;
    matE.yyE = altA.matE.yyE;
    vecE.xE = altA.vecE.xE;
    vecE.yE = altA.vecE.yE;
    return *this;
}

ets_Float3DAlt& ets_Float3DAlt::set( const ets_Float2DAlt& altA )
{
    const ets_Float2DMat& mL = altA.matE;
    matE = ets_Float3DMat( mL.xxE, mL.xyE, 0, mL.yxE, mL.yyE, 0, 0, 0, 1 );
    vecE = ets_Float3DVec( altA.vecE.xE, altA.vecE.yE, 0 );
    return *this;
}

ebs_Object& ets_Float3DAlt::operator=( const ebs_Object& objectA )
{
    if( const ets_Float3DAlt* altL = ebs_cast< ets_Float3DAlt >( &objectA ) ) return operator=( *altL );
    const ets_Float2DAlt* alt2L = ebs_cast< ets_Float2DAlt >( &objectA );
    if( alt2L == nullptr ) conversionError( assignSignature, objectA );
    // A 2D map arriving as an ebs_Object is embedded fully, while one with static type
    // ets_Float2DAlt goes to the partial overload above.
    return set( *alt2L );
}

bool ets_Float3DAlt::operator==( const ebs_Object& objectA ) const
{
    if( objectA.classId().id() != classId().id() ) return false;
    const ets_Float3DAlt* altL = ebs_cast< ets_Float3DAlt >( &objectA );
    return altL != nullptr && vecE == altL->vecE && matE == altL->matE;
}

esm_OutStream& ets_Float3DAlt::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ets_writeAffine( outA, matE, vecE );
    return outA;
}

esm_InStream& ets_Float3DAlt::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    // The look-ahead decides between the two text forms before either is parsed; binary input goes
    // straight to the matrix and vector.
    if( inA.ascii() && inA.lookAhead( "center" ) )
    {
        ets_Float3DVec centerL;
        float scaleL = 0;
        inA.expect( "center =" );
        inA >> centerL;
        inA.expect( "scale =" );
        inA.read( scaleL );
        matE = ets_Float3DMat( scaleL, 0, 0, 0, scaleL, 0, 0, 0, scaleL );
        // The center must map to itself, so vec = c - s c, which needs matE set first. Center (10,
        // 0, 0) with scale 2 gives vec (-10, 0, 0), and (11, 0, 0) maps to (12, 0, 0).
        vecE = centerL - matE.map( centerL );
        return inA;
    }
    ets_readAffine( inA, matE, vecE );
    return inA;
}

ets_Float3DVec ets_Float3DAlt::map( const ets_Float3DVec& inVecA ) const
{
    return matE.map( inVecA ) + vecE;
}

const ets_VectorMap3D& ets_Float3DAlt::map( const ets_Float3DVec& inVecA, ets_Float3DVec& outVecA ) const
{
    matE.map( inVecA, outVecA );
    outVecA += vecE;
    return *this;
}

ets_Float3DAlt& ets_Float3DAlt::setIdentity()
{
    matE.setIdentity();
    vecE = ets_Float3DVec();
    return *this;
}
