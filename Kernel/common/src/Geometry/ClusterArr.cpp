/*
 * Compares, writes and reads arrays of whole clusters, with one body serving 2D and 3D. Reading
 * takes the parts in the order writing puts them: object part, version, then counted clusters.
 */
#include "Geometry/ClusterArr.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"
#include "Tensor/VecArr.h"

namespace
{

constexpr int32 arrVersion = 100;

} // namespace

template< class D, class C, auto IdA >
bool ege_ClusterArrBase< D, C, IdA >::operator==( const ebs_Object& objectA ) const
{
    if( !ebs_Object::operator==( objectA ) ) return false;
    // The base comparison has already matched the class ids, which this cast relies on.
    const D& otherL = *ebs_cast< D >( &objectA );
    // Checked before the loop, which indexes both arrays by this size; two empty arrays are equal.
    if( otherL.size() != this->size() ) return false;
    for( int32 iL = 0; iL < this->size(); ++iL )
        if( !( ( *this )[ iL ] == otherL[ iL ] ) ) return false;
    return true;
}

template< class D, class C, auto IdA >
esm_OutStream& ege_ClusterArrBase< D, C, IdA >::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, this->classId(), arrVersion, false );
    ets_writeCounted( outA, *this, " ( ", ", ", " )" );
    return outA;
}

template< class D, class C, auto IdA >
esm_InStream& ege_ClusterArrBase< D, C, IdA >::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, this->classId(), arrVersion, false );
    // Only the text form carries this label; the count follows it.
    if( inA.ascii() ) inA.expect( "size =" );
    // A lower bound of the bytes a cluster takes: text a class name, the
    // version and "size = 0"; binary a header and two int32.
    ets_readCounted( inA, *this, inA.ascii() ? 12 : 10, D::readSignature );
    return inA;
}

// The bodies are visible only here, so another array class needs its own instantiation.
template class ege_ClusterArrBase< ege_Cluster2DArr, ege_Cluster2D, ege_ID_CLUSTER_2D_ARR >;
template class ege_ClusterArrBase< ege_Cluster3DArr, ege_Cluster3D, ege_ID_CLUSTER_3D_ARR >;
