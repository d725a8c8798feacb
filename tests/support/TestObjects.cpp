#include "support/TestObjects.h"

#include "Basic/ClassRegistry.h"

namespace
{

ebs_ClassId classTableS[] = {
    { ebs_classIdOf( 0, testLibNumber, 0 ), "ezq_NoClass", "ezq_NoClass" },
    { testPointId, "ezq_Point", "ebs_Object" },
    { testLabelId, "ezq_Label", "ezq_Point" },
    { testHolderId, "ezq_Holder", "ebs_Object" },
};

const ebs_ObjectMaker makersS[] = { nullptr, ebs_makeObject< ezq_Point >, ebs_makeObject< ezq_Label >,
                                    ebs_makeObject< ezq_Holder > };

ebs_Object* testCreate( uint32 classIdA )
{
    return ebs_createFromTable( classIdA, classTableS, makersS, 4, "ebs_Object* ezq_create( uint32 classIdA )" );
}

} // namespace

void testObjectsInit()
{
    static bool doneS = false;
    ebs_init();
    if( doneS ) return;
    ebs_registerLib( testLibNumber, classTableS, 4, testCreate );
    doneS = true;
}

// ---------------------------------------------------------------- ezq_Point

const ebs_ClassId& ezq_Point::staticClassId()
{
    return classTableS[ 1 ];
}

const ebs_ClassId& ezq_Point::classId() const
{
    return staticClassId();
}

ebs_Object& ezq_Point::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ezq_Point::operator=( const ebs_Object& objectA ):", objectA );
    const ezq_Point& otherL = static_cast< const ezq_Point& >( objectA );
    xE = otherL.xE;
    yE = otherL.yE;
    return *this;
}

bool ezq_Point::operator==( const ebs_Object& objectA ) const
{
    if( objectA.classId().id() != classId().id() ) return false;
    const ezq_Point& otherL = static_cast< const ezq_Point& >( objectA );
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
    inA.read( yE );
    return inA;
}

const ebs_ClassId& ezq_Label::staticClassId()
{
    return classTableS[ 2 ];
}

const ebs_ClassId& ezq_Label::classId() const
{
    return staticClassId();
}

// ---------------------------------------------------------------- ezq_Holder

const ebs_ClassId& ezq_Holder::staticClassId()
{
    return classTableS[ 3 ];
}

const ebs_ClassId& ezq_Holder::classId() const
{
    return staticClassId();
}

ebs_Object& ezq_Holder::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ezq_Holder::operator=( const ebs_Object& objectA ):", objectA );
    childE = static_cast< const ezq_Holder& >( objectA ).childE;
    return *this;
}

bool ezq_Holder::operator==( const ebs_Object& objectA ) const
{
    if( objectA.classId().id() != classId().id() ) return false;
    const ebs_ObjectFRef& otherL = static_cast< const ezq_Holder& >( objectA ).childE;
    const ebs_Object* aL = childE.objectPtr();
    const ebs_Object* bL = otherL.objectPtr();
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
