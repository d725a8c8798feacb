/*
 * Compares, assigns and streams a triangle held as three points. Both stream directions handle the
 * object part first, then the version, then the points, so write and read must change together.
 * Binary relies on the fixed order p1E, p2E, p3E, while text finds each point by its key.
 */
#include "Tensor/Triangle3D.h"

#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// Written by write and handed to the version check in read, so both use the same number.
constexpr int32 triangleVersion = 100;

} // namespace

ets_Triangle3D& ets_Triangle3D::operator=( const ets_Triangle3D& triangleA )
{
    if( this == &triangleA ) return *this;
    p1E = triangleA.p1E;
    p2E = triangleA.p2E;
    p3E = triangleA.p3E;
    return *this;
}

// An object that is not a triangle gives a null cast and compares unequal. Points are compared
// position by position, so the same corners in another order are unequal.
bool ets_Triangle3D::operator==( const ebs_Object& objectA ) const
{
    const ets_Triangle3D* otherL = ebs_cast< ets_Triangle3D >( &objectA );
    return otherL != nullptr && p1E == otherL->p1E && p2E == otherL->p2E && p3E == otherL->p3E;
}

esm_OutStream& ets_Triangle3D::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), triangleVersion );
    if( !outA.ascii() )
    {
        outA << p1E << p2E << p3E;
        return outA;
    }
    outA.write( "{\n" );
    outA.incIndent();
    const struct
    {
        const char* label;
        const ets_Float3DVec& point;
    } pointsL[] = { { "p1 = ", p1E }, { "p2 = ", p2E }, { "p3 = ", p3E } };
    for( const auto& pointL : pointsL )
    {
        outA.write( pointL.label );
        outA << pointL.point;
        outA.write( "\n" );
    }
    outA.decIndent();
    outA.write( "}\n" );
    return outA;
}

esm_InStream& ets_Triangle3D::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), triangleVersion );
    if( !inA.ascii() )
    {
        inA >> p1E >> p2E >> p3E;
        return inA;
    }
    inA.expect( "{" );
    // A key left out keeps the point's previous value, and a repeated key overwrites the earlier
    // one.
    while( !inA.accept( "}" ) )
    {
        ets_Float3DVec* pointL = nullptr;
        if( inA.accept( "p1" ) )
            pointL = &p1E;
        else if( inA.accept( "p2" ) )
            pointL = &p2E;
        else if( inA.accept( "p3" ) )
            pointL = &p3E;
        else
            inA.parseError( "'}' expected" );
        // pointL is set here, because parseError raises for an unknown key.
        inA.expect( "=" );
        inA >> *pointL;
    }
    return inA;
}
