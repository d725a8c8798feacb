#ifndef VDE_REF_DISTANCE_H
#define VDE_REF_DISTANCE_H

#include "GraphPoints/SpatialGraph.h"
#include "v_Detector/ClassRegistry.h"
#include "v_Detector/Record.h"

// A reference distance between two landmark nodes, by which scan
// specifications and the flow measure the size of a face graph.
//
// Stored form (class header, version 1.00): text "id1 =  ", "id2 =  ",
// "value = ", one line each; reading expects "id1 =", "id2 =", "value =".
// Binary: int32 id1, int32 id2, float value.
class vde_RefDistance : public vde_Kind< vde_RefDistance, vde_ID_REF_DISTANCE >
{
public:
    static constexpr const char* assignSignature =
        "ebs_Object& vde_RefDistance::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    vde_RefDistance() = default;
    vde_RefDistance( const vde_RefDistance& ) = default;
    vde_RefDistance& operator=( const vde_RefDistance& ) = default;
    ~vde_RefDistance() override = default;

    esm_OutStream& write( esm_OutStream& outA ) const override;
    esm_InStream& read( esm_InStream& inA ) override;

    void set( int32 id1A, int32 id2A, float valueA );

    // The 3D distance between the first node with id1 and the first other
    // node with id2 (each node is tested against id1 first, so with
    // id1 = id2 two nodes of that id are needed); -1 when either is missing.
    float distance( const egp_SpatialGraph& graphA ) const;

    int32 id1E = 0;
    int32 id2E = 1;
    float valueE = 0;
};

#endif
