#ifndef EGE_CLUSTER_ARR_H
#define EGE_CLUSTER_ARR_H

#include "Basic/Object.h"
#include "Basic/TmplArr.h"
#include "Geometry/ClassRegistry.h"
#include "Geometry/Cluster2D.h"
#include "Geometry/Cluster3D.h"

// Arrays of whole clusters: the array part first, the object part second.
// Stored form after the class header: text "<class> version = 1.00", a line
// feed, "size = " n " ( ", the clusters as complete objects separated by
// ", ", and " )" (an empty array is "size = 0 (  )"); binary the int32
// version 100, the int32 count and the clusters with their headers. Counts
// are checked against what the stream has left. Assignment, copies and
// clones copy every cluster; clear empties the array.
template< class Derived, class C, auto IdA >
class ege_ClusterArrBase : public ert_TmplArr< C >, public ebs_Class< Derived, IdA >
{
public:
    typedef C ElementType;
    using ebs_Class< Derived, IdA >::operator=;

    // Resizes to the other's size without keeping and copies each cluster.
    Derived& operator=( const ert_TmplArr< C >& arrA )
    {
        ert_TmplArr< C >::operator=( arrA );
        return static_cast< Derived& >( *this );
    }

    // The other is of this array class, has as many clusters, and each
    // equals its counterpart.
    EBS_DECLARE_EQUALITY( ege_ClusterArrBase )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;
    void free() override { clear(); }

    // Releases the clusters: the array is empty.
    void clear() { this->release(); }

protected:
    ege_ClusterArrBase() = default;
    ege_ClusterArrBase( const ege_ClusterArrBase& ) = default;
    ege_ClusterArrBase& operator=( const ege_ClusterArrBase& ) = default;
};

class ege_Cluster2DArr : public ege_ClusterArrBase< ege_Cluster2DArr, ege_Cluster2D, ege_ID_CLUSTER_2D_ARR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ege_Cluster2DArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ege_Cluster2DArr::read( esm_InStream& inA )";
    using ege_ClusterArrBase::operator=;

    ege_Cluster2DArr() = default;
    ege_Cluster2DArr( const ege_Cluster2DArr& ) = default;
    ege_Cluster2DArr& operator=( const ege_Cluster2DArr& ) = default;
};

class ege_Cluster3DArr : public ege_ClusterArrBase< ege_Cluster3DArr, ege_Cluster3D, ege_ID_CLUSTER_3D_ARR >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& ege_Cluster3DArr::operator=( const ebs_Object& objectA ):";
    static constexpr const char* readSignature = "esm_InStream& ege_Cluster3DArr::read( esm_InStream& inA )";
    using ege_ClusterArrBase::operator=;

    ege_Cluster3DArr() = default;
    ege_Cluster3DArr( const ege_Cluster3DArr& ) = default;
    ege_Cluster3DArr& operator=( const ege_Cluster3DArr& ) = default;
};

// The arrays are instantiated once, in ClusterArr.cpp.
extern template class ege_ClusterArrBase< ege_Cluster2DArr, ege_Cluster2D, ege_ID_CLUSTER_2D_ARR >;
extern template class ege_ClusterArrBase< ege_Cluster3DArr, ege_Cluster3D, ege_ID_CLUSTER_3D_ARR >;

#endif
