#include "Basic/ValueObj.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Basic/ClassRegistry.h"
#include "Basic/InStream.h"
#include "Basic/OutStream.h"

namespace
{

// Exactly the same class: a derived class does not compare equal.
bool sameClass( const ebs_Object& aA, const ebs_Object& bA )
{
    return aA.classId().id() == bA.classId().id();
}

// Truncation toward zero into int64, saturated at its range; NaN gives 0.
// A plain conversion of an out-of-range float is undefined.
int64 truncToInt64( float valueA )
{
    constexpr float limitL = 9223372036854775808.0f; // 2^63
    if( std::isnan( valueA ) ) return 0;
    if( valueA >= limitL ) return INT64_MAX;
    if( valueA < -limitL ) return INT64_MIN;
    return int64( valueA );
}

} // namespace

// ================================================================ ebs_BoolObj

ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ebs_BoolObj::operator=( const ebs_Object& objectA ):", objectA );
    valueE = static_cast< const ebs_BoolObj& >( objectA ).valueE;
    return *this;
}

bool ebs_BoolObj::operator==( const ebs_Object& objectA ) const
{
    return sameClass( *this, objectA ) && valueE == static_cast< const ebs_BoolObj& >( objectA ).valueE;
}

const ebs_ClassId& ebs_BoolObj::staticClassId()
{
    return ebs_classRow( ebs_ID_BOOL_OBJ );
}

const ebs_ClassId& ebs_BoolObj::classId() const
{
    return staticClassId();
}

esm_OutStream& ebs_BoolObj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    outA.write( valueE );
    return outA;
}

esm_InStream& ebs_BoolObj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    if( inA.ascii() )
    {
        inA.read( valueE );
        return inA;
    }
    // The stream's byte reader gives 0 at the end of the data; a cut value
    // must not read as false.
    uint8 byteL = 0;
    if( inA.readBytes( &byteL, 1 ) < 1 )
        inA.parseError( "%s", "esm_InStream& ebs_BoolObj::read( esm_InStream& inA ):\ncould not read binary value" );
    valueE = byteL != 0;
    return inA;
}

// ================================================================ ebs_IntObj

ebs_Object& ebs_IntObj::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ebs_IntObj::operator=( const ebs_Object& objectA ):", objectA );
    valueE = static_cast< const ebs_IntObj& >( objectA ).valueE;
    return *this;
}

bool ebs_IntObj::operator==( const ebs_Object& objectA ) const
{
    return sameClass( *this, objectA ) && valueE == static_cast< const ebs_IntObj& >( objectA ).valueE;
}

const ebs_ClassId& ebs_IntObj::staticClassId()
{
    return ebs_classRow( ebs_ID_INT_OBJ );
}

const ebs_ClassId& ebs_IntObj::classId() const
{
    return staticClassId();
}

esm_OutStream& ebs_IntObj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    outA.write( valueE );
    if( outA.ascii() ) outA.write( " " );
    return outA;
}

esm_InStream& ebs_IntObj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    inA.read( valueE );
    return inA;
}

// ================================================================ ebs_Int64Obj

ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA )
{
    if( objectA.isA( staticClassId() ) )
        valueE = static_cast< const ebs_Int64Obj& >( objectA ).valueE;
    else if( objectA.isA( ebs_IntObj::staticClassId() ) )
        valueE = static_cast< const ebs_IntObj& >( objectA ).value();
    else if( objectA.isA( ebs_FloatObj::staticClassId() ) )
        valueE = truncToInt64( static_cast< const ebs_FloatObj& >( objectA ).value() );
    else
        conversionError( "ebs_Object& ebs_Int64Obj::operator=( const ebs_Object& objectA ):", objectA );
    return *this;
}

bool ebs_Int64Obj::operator==( const ebs_Object& objectA ) const
{
    return sameClass( *this, objectA ) && valueE == static_cast< const ebs_Int64Obj& >( objectA ).valueE;
}

const ebs_ClassId& ebs_Int64Obj::staticClassId()
{
    return ebs_classRow( ebs_ID_INT64_OBJ );
}

const ebs_ClassId& ebs_Int64Obj::classId() const
{
    return staticClassId();
}

esm_OutStream& ebs_Int64Obj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    outA.write( valueE );
    if( outA.ascii() ) outA.write( " " );
    return outA;
}

esm_InStream& ebs_Int64Obj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    inA.read( valueE );
    return inA;
}

// ================================================================ ebs_FloatObj

ebs_Object& ebs_FloatObj::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ebs_FloatObj::operator=( const ebs_Object& objectA ):", objectA );
    valueE = static_cast< const ebs_FloatObj& >( objectA ).valueE;
    return *this;
}

bool ebs_FloatObj::operator==( const ebs_Object& objectA ) const
{
    return sameClass( *this, objectA ) && valueE == static_cast< const ebs_FloatObj& >( objectA ).valueE;
}

const ebs_ClassId& ebs_FloatObj::staticClassId()
{
    return ebs_classRow( ebs_ID_FLOAT_OBJ );
}

const ebs_ClassId& ebs_FloatObj::classId() const
{
    return staticClassId();
}

esm_OutStream& ebs_FloatObj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    outA.write( valueE );
    if( outA.ascii() ) outA.write( " " );
    return outA;
}

esm_InStream& ebs_FloatObj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    inA.read( valueE );
    return inA;
}

// ================================================================ ebs_DoubleObj

ebs_Object& ebs_DoubleObj::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ebs_DoubleObj::operator=( const ebs_Object& objectA ):", objectA );
    valueE = static_cast< const ebs_DoubleObj& >( objectA ).valueE;
    return *this;
}

bool ebs_DoubleObj::operator==( const ebs_Object& objectA ) const
{
    return sameClass( *this, objectA ) && valueE == static_cast< const ebs_DoubleObj& >( objectA ).valueE;
}

const ebs_ClassId& ebs_DoubleObj::staticClassId()
{
    return ebs_classRow( ebs_ID_DOUBLE_OBJ );
}

const ebs_ClassId& ebs_DoubleObj::classId() const
{
    return staticClassId();
}

esm_OutStream& ebs_DoubleObj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    outA.write( valueE );
    if( outA.ascii() ) outA.write( " " );
    return outA;
}

esm_InStream& ebs_DoubleObj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    inA.read( valueE );
    return inA;
}

// ================================================================ ebs_StringObj

ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA )
{
    if( !objectA.isA( staticClassId() ) )
        conversionError( "ebs_Object& ebs_StringObj::operator=( const ebs_Object& objectA ) :", objectA );
    const ebs_StringObj& otherL = static_cast< const ebs_StringObj& >( objectA );
    if( &otherL != this ) valueE = otherL.valueE;
    return *this;
}

bool ebs_StringObj::operator==( const ebs_Object& objectA ) const
{
    if( !sameClass( *this, objectA ) ) return false;
    const ebs_String& otherL = static_cast< const ebs_StringObj& >( objectA ).valueE;
    return valueE.length() == otherL.length() &&
           std::memcmp( valueE.cStr(), otherL.cStr(), size_t( valueE.length() ) ) == 0;
}

const ebs_ClassId& ebs_StringObj::staticClassId()
{
    return ebs_classRow( ebs_ID_STRING_OBJ );
}

const ebs_ClassId& ebs_StringObj::classId() const
{
    return staticClassId();
}

esm_OutStream& ebs_StringObj::write( esm_OutStream& outA ) const
{
    ebs_Object::write( outA );
    valueE.writeQuoted( outA );
    return outA;
}

esm_InStream& ebs_StringObj::read( esm_InStream& inA )
{
    ebs_Object::read( inA );
    valueE.readQuoted( inA );
    return inA;
}

void ebs_StringObj::free()
{
    valueE.clear();
}
