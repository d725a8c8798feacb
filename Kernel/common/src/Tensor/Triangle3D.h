#ifndef ETS_TRIANGLE_3D_H
#define ETS_TRIANGLE_3D_H

#include "Basic/Object.h"
#include "Tensor/ClassRegistry.h"
#include "Tensor/Points.h"

// A triangle of three 3D points. Stored as the class header, version 1.00,
// then text a block "{" with "p1 = ", "p2 = ", "p3 = " lines and "}"
// (read with the keys in any order, each optional); binary the nine floats.
class ets_Triangle3D : public ebs_Class< ets_Triangle3D, ets_ID_TRIANGLE_3D >
{
public:
    static constexpr const char* assignSignature = "ebs_Object& ets_Triangle3D::operator=( const ebs_Object& objectA ) :";
    using ebs_Class::operator=;

    ets_Triangle3D() = default;
    ets_Triangle3D( const ets_Float3DVec& p1A, const ets_Float3DVec& p2A, const ets_Float3DVec& p3A )
        : p1E( p1A ), p2E( p2A ), p3E( p3A )
    {
    }
    ets_Triangle3D( const ets_Triangle3D& ) = default;
    virtual ets_Triangle3D& operator=( const ets_Triangle3D& triangleA );

    // The other is a triangle with the three points tolerantly equal.
    EBS_DECLARE_EQUALITY( ets_Triangle3D )
    esm_OutStream& write( esm_OutStream& outA ) const override;
    // A key other than p1, p2, p3 in the text block raises "'}' expected".
    esm_InStream& read( esm_InStream& inA ) override;

    ets_Float3DVec p1E;
    ets_Float3DVec p2E;
    ets_Float3DVec p3E;
};

#endif
