/*
 * Compares, streams and registers a small set of test classes. Each write emits the base part,
 * version 100 and then the fields, and the matching read takes them back in that order; text
 * streams also carry labels that read expects, so the two must change together. Equality looks at
 * class ids before contents.
 */
#include "support/TestObjects.h"

#include "Basic/ClassRegistry.h"
#include "Basic/Once.h"

EBS_DEFINE_CLASS_TABLE( EZQ_CLASSES, ezq_ClassNumber, ezq_create, ezq_CLASS_COUNT );

namespace
{

constinit ebs_Once testInitS;

} // namespace

void testObjectsInit()
{
    testInitS.run( [] {
        ebs_init();
        registerClassTable( ebs_registerLib );
    } );
}

// ---------------------------------------------------------------- ezq_Point

bool ezq_Point::operator==( const ebs_Object& objectA ) const
{
    // The ids must match exactly, and the dereference below relies on it: a label and a point with
    // equal coordinates differ.
    if( objectA.classId().id() != classId().id() ) return false;
    const ezq_Point& otherL = *ebs_cast< ezq_Point >( &objectA );
    return xE == otherL.xE && yE == otherL.yE;
}

esm_OutStream& ezq_Point::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), 100 );
    if( outA.ascii() )
    {
        outA.write( "x = " );
        outA.write( xE );
        outA.write( "\n" );
        outA.write( "y = " );
        outA.write( yE );
        outA.write( "\n" );
    }
    else
    {
        outA.write( xE );
        outA.write( yE );
    }
    return outA;
}

esm_InStream& ezq_Point::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), 100 );
    if( inA.ascii() ) inA.expect( "x =" );
    inA.read( xE );
    if( inA.ascii() ) inA.expect( "y =" );
    // Binary data has no labels, so only the order tells y from x.
    inA.read( yE );
    return inA;
}

// ---------------------------------------------------------------- ezq_Holder

bool ezq_Holder::operator==( const ebs_Object& objectA ) const
{
    if( objectA.classId().id() != classId().id() ) return false;
    const ebs_ObjectFRef& otherL = ebs_cast< ezq_Holder >( &objectA )->childE;
    const ebs_Object* aL = childE.objectPtr();
    const ebs_Object* bL = otherL.objectPtr();
    // Two empty references are equal, an empty and a filled one are not. The nested object's own
    // equality runs only when both exist.
    if( aL == nullptr || bL == nullptr ) return aL == bL;
    return *aL == *bL;
}

esm_OutStream& ezq_Holder::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    ebs_writeVersion( outA, classId(), 100 );
    if( outA.ascii() ) outA.write( "child = " );
    childE.write( outA );
    if( outA.ascii() ) outA.write( "\n" );
    return outA;
}

esm_InStream& ezq_Holder::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    ebs_version( inA, classId(), 100 );
    if( inA.ascii() ) inA.expect( "child =" );
    childE.read( inA );
    return inA;
}

void ezq_Holder::embed()
{
    childE.frPtr().embed();
}
