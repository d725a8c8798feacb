/*
 * Implements chains that hold a reference to a collection of maps and apply its elements one after
 * another. Assignment and reading both run the collection through the same check, which lets the
 * accessors treat the held object as a collection without testing it again. Mapping then fetches
 * one element at a time, checks its class once more and feeds the result so far into it.
 */
#include "Tensor/VectorMapArr.h"

#include <cstdio>
#include <utility>

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

constexpr int32 chainVersion = 100;

// Why an object cannot be a chain's collection of Map elements; empty when
// it can.
struct ChainFault
{
    // The text doubles as the flag: an empty string means no fault was found.
    explicit operator bool() const { return textE[ 0 ] != 0; }
    char textE[ 192 ] = "";
};

// Stops at the first fault, so the text names the lowest bad index: if elements 1 and 3 are both
// foreign, only "element 1" is reported. An empty collection passes and gives a chain that maps
// each input to itself.
template< class Map >
ChainFault chainFault( const ebs_Object& objectA )
{
    ChainFault faultL;
    const ebs_ObjectCollection* collectionL = ebs_cast< ebs_ObjectCollection >( &objectA );
    if( collectionL == nullptr )
    {
        std::snprintf( faultL.textE, sizeof( faultL.textE ), "a '%s' is not an object collection",
                       objectA.classId().name() );
        return faultL;
    }
    for( int32 iL = 0; iL < collectionL->size(); ++iL )
    {
        const ebs_ObjectPtr elementL = collectionL->objectPtr( iL );
        if( elementL.isNull() )
        {
            std::snprintf( faultL.textE, sizeof( faultL.textE ), "element %i holds no object", iL );
            return faultL;
        }
        if( ebs_cast< Map >( elementL.ptr() ) == nullptr )
        {
            std::snprintf( faultL.textE, sizeof( faultL.textE ), "element %i is a '%s', not a '%s'", iL,
                           elementL->classId().name(), Map::staticClassId().name() );
            return faultL;
        }
    }
    return faultL;
}

} // namespace

// ================================================================ ets_MapChainBase

template< class D, auto IdA, class M >
ebs_Object& ets_MapChainBase< D, IdA, M >::operator=( const ebs_Object& objectA )
{
    // A chain of the same class is tried first and takes the inherited assignment; only other
    // objects are examined as bare collections.
    if( ebs_cast< D >( &objectA ) != nullptr ) return ebs_Class< D, IdA, M >::operator=( objectA );
    if( ebs_cast< ebs_ObjectCollection >( &objectA ) == nullptr ) this->conversionError( D::assignSignature, objectA );
    // Checked before mapArrRefE is touched, so a refused collection leaves the chain with the one
    // it had.
    const ChainFault faultL = chainFault< M >( objectA );
    if( faultL ) throw ert_Error( "%s\n%s", D::assignSignature, faultL.textE );
    mapArrRefE = objectA;
    return *this;
}

template< class D, auto IdA, class M >
M& ets_MapChainBase< D, IdA, M >::operator=( const M& mapA )
{
    this->copy( mapA );
    return *this;
}

template< class D, auto IdA, class M >
esm_OutStream& ets_MapChainBase< D, IdA, M >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, this->classId(), chainVersion );
    if( outA.ascii() ) outA.write( "map arr ref = " );
    mapArrRefE.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

template< class D, auto IdA, class M >
esm_InStream& ets_MapChainBase< D, IdA, M >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, this->classId(), chainVersion );
    if( inA.ascii() ) inA.expect( "map arr ref =" );
    // Declared outside the try block because the fault is reported after it, once the reference
    // has been cleared. A null reference skips the check and is accepted.
    ChainFault faultL;
    try
    {
        mapArrRefE.read( inA );
        if( !mapArrRefE.isNull() ) faultL = chainFault< M >( *mapArrRefE.objectPtr() );
    }
    catch( ... )
    {
        // An exception may come after the reference was already filled, so it is emptied before
        // the error is passed on.
        mapArrRefE.clear();
        throw;
    }
    if( !faultL ) return inA;
    mapArrRefE.clear();
    inA.parseError( "%s:\n%s", D::readSignature, faultL.textE );
}

template< class D, auto IdA, class M >
void ets_MapChainBase< D, IdA, M >::embed()
{
    if( ebs_Object* objectL = mapArrRefE.objectPtr() ) objectL->embed();
}

template< class D, auto IdA, class M >
void ets_MapChainBase< D, IdA, M >::free()
{
    mapArrRefE.clear();
}

template< class D, auto IdA, class M >
const ebs_ObjectCollection* ets_MapChainBase< D, IdA, M >::maps() const
{
    // Only collections are ever held.
    return static_cast< const ebs_ObjectCollection* >( mapArrRefE.objectPtr() );
}

template< class D, auto IdA, class M >
int32 ets_MapChainBase< D, IdA, M >::mapCount() const
{
    return maps() != nullptr ? maps()->size() : 0;
}

template< class D, auto IdA, class M >
const M& ets_MapChainBase< D, IdA, M >::mapAt( int32 indexA, ebs_ObjectPtr& holdA ) const
{
    // The index must be below mapCount(), which also rules out a null collection here. The
    // returned reference relies on holdA, so reusing the same holder for the next element ends its
    // guarantee for the previous one.
    holdA = maps()->objectPtr( indexA );
    const M* mapL = ebs_cast< M >( holdA.ptr() );
    if( mapL == nullptr )
        throw ert_Error( "%s:\nelement %i of the chain is not a '%s'", D::mapSignature, indexA, M::staticClassId().name() );
    return *mapL;
}

// The member templates are defined only in this source and the header declares these
// instantiations extern, so a further chain class needs a line in both places.
template class ets_MapChainBase< ets_VectorMapArr, ets_ID_VECTOR_MAP_ARR, ets_VectorMap >;
template class ets_MapChainBase< ets_VectorMap2DArr, ets_ID_VECTOR_MAP_2D_ARR, ets_VectorMap2D >;

// ================================================================ ets_VectorMapArr

const ets_VectorMap& ets_VectorMapArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) const
{
    outVecA = inVecA;
    ebs_ObjectPtr holdL;
    // With two maps A and B the result is B( A( inVecA ) ). The by-value form finishes each result
    // before outVecA is overwritten. If element 1 raises, outVecA keeps the result of element 0.
    for( int32 iL = 0; iL < mapCount(); ++iL ) outVecA = mapAt( iL, holdL ).map( outVecA );
    return *this;
}

// ================================================================ ets_VectorMap2DArr

const ets_VectorMap2D& ets_VectorMap2DArr::map( const ets_Float2DVec& inVecA, ets_Float2DVec& outVecA ) const
{
    outVecA = inVecA;
    ebs_ObjectPtr holdL;
    // Calls mapped directly, so an element class that overrides only the one-argument map does not
    // have that override used in a chain.
    for( int32 iL = 0; iL < mapCount(); ++iL ) outVecA = mapAt( iL, holdL ).mapped( outVecA );
    return *this;
}
